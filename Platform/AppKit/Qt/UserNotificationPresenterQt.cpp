/*
 * Shows notification alerts as application-modal Qt message boxes without blocking the caller, and
 * reports the chosen button through a callback. present() files the box and its responder under
 * the alert's id and returns once the box is shown; the box's finished handler later translates
 * the click, drops the entry and answers. withdraw() and the destructor empty that shared
 * responder first, so the handler has nothing left to call. A single presenter, a child of the
 * application, is created on demand by the install function and deleted by the remove function.
 */
#include "Platform/AppKit/Qt/UserNotificationPresenterQt.h"

#include "Platform/AppKit/Qt/AppKitQt.h"
#include "Platform/AppKit/Qt/DialogButtonOrderQt.h"
#include "Platform/AppKit/UserNotificationPresenter.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>

using namespace CFUserNotificationDetail;

namespace AppKitDetail {

namespace {

QString text(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QPixmap iconAt(const std::optional<std::string>& url)
{
    // No URL, a URL that isn't a file URL (a bare path has no scheme) and an unreadable image all
    // give a null pixmap, on which present() uses the level's icon.
    if (!url)
        return {};
    QUrl location(text(*url));
    if (!location.isLocalFile())
        return {};
    QPixmap pixmap(location.toLocalFile());
    if (pixmap.isNull())
        return {};
    // Fits the image into 64 by 64 with its proportions kept: 128 by 32 becomes 64 by 16, and a
    // smaller image is enlarged.
    return pixmap.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QMessageBox::Icon levelIcon(CFOptionFlags level)
{
    switch (level) {
    case kCFUserNotificationStopAlertLevel:
        return QMessageBox::Critical;
    case kCFUserNotificationNoteAlertLevel:
        return QMessageBox::Information;
    case kCFUserNotificationCautionAlertLevel:
        return QMessageBox::Warning;
    default:
        return QMessageBox::NoIcon;
    }
}

// The QPointer clears itself when the application deletes its child, so a later removal deletes
// null and a later install makes a new presenter.
QPointer<UserNotificationPresenterQt>& installed()
{
    static QPointer<UserNotificationPresenterQt> presenter;
    return presenter;
}

}   // namespace

UserNotificationPresenterQt::UserNotificationPresenterQt(QObject* parent) : QObject(parent) {}

UserNotificationPresenterQt::~UserNotificationPresenterQt()
{
    if (&CFUserNotificationDetail::presenter() == this)
        setPresenter(nullptr);
    // While the application itself goes away its widgets are past deleting.
    bool closing = QCoreApplication::closingDown();
    for (auto& [id, open] : m_open) {
        // Deleting a dialog doesn't emit finished, so the handler won't answer for it; the loop
        // does, with Cancel.
        Respond respond = std::exchange(*open.respond, nullptr);
        if (open.box && !closing)
            delete open.box.data();
        if (respond)
            respond(kCFUserNotificationCancelResponse);
    }
}

void UserNotificationPresenterQt::present(const Alert& alert, Respond respond)
{
    auto* box = new QMessageBox;
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowTitle(AppKitQt::applicationTitle());
    if (alert.header) {
        box->setText(text(*alert.header));
        if (alert.message)
            box->setInformativeText(text(*alert.message));
    } else if (alert.message) {
        box->setText(text(*alert.message));
    }
    QPixmap icon = iconAt(alert.iconURL);
    if (!icon.isNull())
        box->setIconPixmap(icon);
    else
        box->setIcon(levelIcon(alert.level()));

    // Created after the button box, so destroyed after it too.
    auto* order = new PlatformButtonOrder(QApplication::style()->name());
    order->setParent(box);
    if (auto* buttons = box->findChild<QDialogButtonBox*>())
        buttons->setStyle(order);

    QString defaultTitle = alert.defaultButton ? text(*alert.defaultButton) : QMessageBox::tr("OK");
    QPushButton* defaultButton = box->addButton(defaultTitle, QMessageBox::AcceptRole);
    // QMessageBox takes a lone RejectRole button as its escape button, so Escape answers Alternate
    // when this button exists.
    QPushButton* alternateButton =
        alert.alternateButton ? box->addButton(text(*alert.alternateButton), QMessageBox::RejectRole) : nullptr;
    QPushButton* otherButton =
        alert.otherButton ? box->addButton(text(*alert.otherButton), QMessageBox::ActionRole) : nullptr;
    box->setDefaultButton(defaultButton);

    auto shared = std::make_shared<Respond>(std::move(respond));
    uint64_t id = alert.id;
    m_open[id] = Open{box, shared};
    QPointer<UserNotificationPresenterQt> self(this);
    // Every way the box ends (a click, Escape, a withdrawal) finishes it.
    connect(box, &QDialog::finished, box, [=] {
        QAbstractButton* clicked = box->clickedButton();
        CFOptionFlags response = kCFUserNotificationCancelResponse;
        if (clicked && clicked == defaultButton)
            response = kCFUserNotificationDefaultResponse;
        else if (clicked && clicked == alternateButton)
            response = kCFUserNotificationAlternateResponse;
        else if (clicked && clicked == otherButton)
            response = kCFUserNotificationOtherResponse;
        // Erased before answering, so the responder finds this alert already gone if it calls back
        // into the presenter.
        if (self)
            self->m_open.erase(id);
        // Deferred, because this runs inside the box's own signal.
        box->deleteLater();
        if (Respond answer = std::exchange(*shared, nullptr))
            answer(response);
    });
    box->show();
}

void UserNotificationPresenterQt::withdraw(uint64_t id)
{
    auto found = m_open.find(id);
    if (found == m_open.end())
        return;
    // Copied out, unfiled and emptied before done(), whose finished signal runs the handler at
    // once: it then has nothing to erase or answer, and a withdrawn alert stays silent.
    Open open = found->second;
    m_open.erase(found);
    *open.respond = nullptr;
    if (open.box)
        open.box->done(QDialog::Rejected);
}

bool installUserNotificationPresenter()
{
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application)
        return false;
    if (!installed())
        installed() = new UserNotificationPresenterQt(application);
    setPresenter(installed());
    return true;
}

void removeUserNotificationPresenter()
{
    delete installed().data();
}

}   // namespace AppKitDetail
