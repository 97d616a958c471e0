// The presenter of alerts and file panels on Qt's dialogs: QMessageBox and
// QFileDialog (Qt's own, not the desktop's, so the panel delegate can filter
// and validate what is chosen).
#include "Platform/AppKit/PanelPresenter.h"

#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSSavePanel.h"
#include "Platform/AppKit/Qt/AppKitQt.h"
#include "Platform/AppKit/Qt/DialogButtonOrderQt.h"
#include "Platform/AppKit/Qt/NSWindowQt.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreGraphics/CGQtBridge.h"
#include "Platform/CoreServices/UTType.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <map>

namespace AppKitDetail {

namespace {

// Shows an alert or file panel as a Qt dialog without blocking, and passes the result to a
// callback when the dialog's finished signal arrives. Settings are read from the alert or panel
// while the dialog is built; a file panel's delegate is also asked while the user browses and
// again on acceptance. The callback sits in a shared holder that is emptied before the call, so it
// runs at most once. runModally() makes a blocking call of this by running a nested event loop
// until the callback fires. The presenter is a child of the application object, while a dialog
// deletes itself after finishing.
QWidget* widgetOf(NSWindow* window)
{
    return window && window->impl() ? window->impl()->widget : nullptr;
}

QString qText(const NSString* text)
{
    return text ? text->qString() : QString();
}

NSURL* urlOf(const QString& path)
{
    return NSURL::fileURLWithPath(NSString::stringWithQString(path));
}

// The warning style and any value not listed share the warning icon.
QMessageBox::Icon styleIcon(NSAlertStyle style)
{
    switch (style) {
    case NSAlertStyleCritical:
        return QMessageBox::Critical;
    case NSAlertStyleInformational:
        return QMessageBox::Information;
    default:
        return QMessageBox::Warning;
    }
}

// Without a "Cancel" button Escape does nothing, as on the platform (Qt
// would take it as a click on some button).
class SwallowEscape final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        // A close request from the window manager is refused too, or the alert could end with no
        // button chosen. The event must be ignored explicitly: a close event starts out accepted,
        // and Qt would go on to hide the box.
        if (event->type() == QEvent::Close && watched == parent()) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Shows only what the panel allows: folders always (to move about), files of
// the allowed types that the delegate enables.
class PanelFilter final : public QSortFilterProxyModel {
public:
    PanelFilter(NSSavePanel* panel, QObject* parent) : QSortFilterProxyModel(parent), m_panel(panel) {}
    // Once the dialog has answered, its delegate may be gone: nothing is asked any more.
    void detach() { m_panel = nullptr; }

protected:
    // The row and parent belong to the source model, so the index is made by the file system
    // model, not by this proxy.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        // With the panel detached or another kind of source model there is nothing to ask, and the
        // row stays visible.
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!files || !m_panel)
            return true;
        const QModelIndex index = files->index(row, 0, parent);
        // This comes before the type test, so a folder stays visible even when its name matches no
        // allowed type.
        if (files->isDir(index))
            return true;
        NSString* path = NSString::stringWithQString(files->filePath(index));
        if (!m_panel->allowsPath(path))
            return false;
        // The type test runs first, so the delegate is asked only about files the panel already
        // allows.
        if (auto* delegate = m_panel->panelDelegate())
            return delegate->panelShouldEnableURL(m_panel, NSURL::fileURLWithPath(path));
        return true;
    }

private:
    NSSavePanel* m_panel;   // the dialog's, retained by it; nil once answered
};

// The filter box names what the panel takes: a filter per allowed type
// ("Widget (*.pendrel)"), after one of them all when there are several.
QStringList namedFilters(const NSArray* types)
{
    QStringList filters, everyPattern, everyName;
    // An empty list makes the dialog keep its own name filter.
    if (!types)
        return filters;
    for (id item : *types) {
        auto* type = dynamic_cast<NSString*>(item);
        if (!type || type->length() == 0)
            continue;
        std::vector<std::string> extensions;
        CFRef<CFStringRef> identifier;
        // A dot marks a type identifier, which may stand for several extensions; "public.png" goes
        // this way. Text without a dot, such as "png", is itself the one extension, and its
        // identifier is looked up only to find a description.
        if (type->qString().contains(u'.')) {
            // The array still owns this string, so it is retained here; the identifier created in
            // the other branch already belongs to us and is adopted. Swapping the two would
            // unbalance the reference count.
            identifier = CFRef<CFStringRef>::retain(type);
            extensions = UTTypeDetail::extensionsConformingTo(type->UTF8String());
        } else {
            identifier = CFRef<CFStringRef>::adopt(
                UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, type, nullptr));
            extensions.emplace_back(type->UTF8String());
        }
        // An identifier with no known extension adds no entry, as it would have no pattern to
        // show.
        if (extensions.empty())
            continue;
        // Without a description the name comes from the first extension: "pendrel" gives "PENDREL
        // File (*.pendrel)".
        auto description = CFRef<CFStringRef>::adopt(identifier ? UTTypeCopyDescription(identifier) : nullptr);
        const QString name = description
            ? description->qString()
            : QStringLiteral("%1 File").arg(QString::fromStdString(extensions.front()).toUpper());
        QStringList patterns;
        for (const std::string& extension : extensions)
            patterns << QStringLiteral("*.") + QString::fromStdString(extension);
        filters << QStringLiteral("%1 (%2)").arg(name, patterns.join(u' '));
        everyName << name;
        everyPattern << patterns;
    }
    // Two entries "A (*.a)" and "B (*.b)" get "A, B (*.a *.b)" in front of them. Qt selects the
    // first filter, so the dialog opens showing all allowed types together.
    if (filters.size() > 1)
        filters.prepend(QStringLiteral("%1 (%2)").arg(everyName.join(QStringLiteral(", ")), everyPattern.join(u' ')));
    return filters;
}

// The dialog retains its panel, so the panel stays valid until the dialog is deleted, even if the
// caller lets go of it earlier.
class PanelDialog final : public QFileDialog {
public:
    PanelDialog(NSSavePanel* panel, QWidget* parent) : QFileDialog(parent), m_panel(CFRef<NSSavePanel*>::retain(panel))
    {
        // The proxy model and the grid layout used further down belong to Qt's widget dialog, so
        // the native one is ruled out first.
        setOption(QFileDialog::DontUseNativeDialog);
        if (panel->title()->length())
            setWindowTitle(qText(panel->title()));
        if (panel->prompt())
            setLabelText(QFileDialog::Accept, qText(panel->prompt()));
        if (NSURL* folder = panel->directoryURL(); folder && folder->isFileURL())
            setDirectory(qText(folder->path()));
        if (panel->showsHiddenFiles())
            setFilter(filter() | QDir::Hidden);
        // ReadOnly disables the new-folder button, and also renaming and deleting in the file
        // list.
        setOption(QFileDialog::ReadOnly, !panel->canCreateDirectories());
        auto* open = dynamic_cast<NSOpenPanel*>(panel);
        if (open) {
            setAcceptMode(QFileDialog::AcceptOpen);
            // A panel for folders only lists no files. One that takes both files and folders uses
            // a file mode here, and accept() deals with a chosen folder.
            if (!open->canChooseFiles()) {
                setFileMode(QFileDialog::Directory);
                setOption(QFileDialog::ShowDirsOnly, true);
            } else {
                setFileMode(open->allowsMultipleSelection() ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
            }
        } else {
            setAcceptMode(QFileDialog::AcceptSave);
            setFileMode(QFileDialog::AnyFile);
            // The suffix is added to a typed name that has none: with "txt", "notes" becomes
            // "notes.txt".
            if (NSString* extension = panel->preferredExtension())
                setDefaultSuffix(qText(extension));
            if (panel->nameFieldStringValue()->length())
                selectFile(qText(panel->nameFieldStringValue()));
        }
        // setProxyModel() makes the dialog's file system model the source of this filter, which is
        // what the filter's cast relies on.
        m_filter = new PanelFilter(panel, this);
        setProxyModel(m_filter);
        if (const QStringList filters = namedFilters(panel->allowedFileTypes()); !filters.isEmpty())
            setNameFilters(filters);
        if (panel->message()->length()) {
            auto* label = new QLabel(qText(panel->message()), this);
            label->setWordWrap(true);
            // rowCount() is the index of the first free row, so the message goes below the
            // existing widgets and spans the full width.
            if (auto* grid = qobject_cast<QGridLayout*>(layout()))
                grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
        }
        connect(this, &QFileDialog::directoryEntered, this, [this](const QString& folder) {
            if (m_answered)
                return;
            if (auto* delegate = m_panel->panelDelegate())
                delegate->panelDidChangeToDirectoryURL(m_panel, urlOf(folder));
        });
    }

    NSSavePanel* panel() const { return m_panel; }
    // The answer is given: the panel's delegate is not asked again.
    void answered()
    {
        // The flag silences folder changes and detach() silences the row filter. Both are needed,
        // because the dialog lives on until its deferred deletion and may still filter rows.
        m_answered = true;
        m_filter->detach();
    }
    const QStringList& chosen() const { return m_chosen; }

    // Brings the dialog to the folder set on the panel. A folder already shown is not set again,
    // and a URL that is not a file URL is ignored.
    void followPanelFolder()
    {
        NSURL* folder = m_panel->directoryURL();
        if (folder && folder->isFileURL() && directory().absolutePath() != qText(folder->path()))
            setDirectory(qText(folder->path()));
    }

    // Runs when the user confirms. The delegate checks the selection first, and only then does the
    // base class close the dialog; returning early leaves it open with the selection intact.
    void accept() override
    {
        const QStringList files = selectedFiles();
        auto* open = dynamic_cast<NSOpenPanel*>(m_panel.get());
        // Files and folders in one panel: a chosen folder ends the dialog
        // instead of being entered.
        const bool folderChosen = open && open->canChooseFiles() && open->canChooseDirectories() && !files.isEmpty() &&
            QFileInfo(files.first()).isDir();
        // A package (a folder of an allowed type, as a bundle is) is chosen
        // like a file, unless the panel treats packages as folders.
        const bool packageChosen = open && open->canChooseFiles() && !open->treatsFilePackagesAsDirectories() &&
            open->allowedFileTypes() && files.size() == 1 && QFileInfo(files.first()).isDir() &&
            open->allowsPath(NSString::stringWithQString(files.first()));
        if (auto* delegate = m_panel->panelDelegate()) {
            for (const QString& file : files) {
                NSError* error = nullptr;
                // The first refused file stops the whole selection, so a multiple choice is
                // accepted completely or not at all.
                if (!delegate->panelValidateURL(m_panel, urlOf(file), &error))
                    return;
            }
        }
        // QFileDialog::accept() may still keep the dialog open, for instance when the user
        // declines to overwrite a file. The list then stays set until the next attempt replaces
        // it, so it counts only once the dialog has finished as accepted.
        m_chosen = files;
        // The file dialog's own accept would open the folder instead of choosing it.
        if (folderChosen || packageChosen)
            QDialog::accept();   // NOLINT(bugprone-parent-virtual-call)
        else
            QFileDialog::accept();
    }

private:
    CFRef<NSSavePanel*> m_panel;
    PanelFilter* m_filter;   // a child of the dialog
    QStringList m_chosen;
    bool m_answered = false;
};

class PanelPresenterQt final : public QObject, public PanelPresenter {
public:
    explicit PanelPresenterQt(QObject* parent) : QObject(parent) {}
    ~PanelPresenterQt() override
    {
        // Clears the global pointer before it dangles, but leaves alone another presenter
        // installed in the meantime.
        if (&panelPresenter() == this)
            setPanelPresenter(nullptr);
    }

    // Returns as soon as the box is shown. The answer later gets NSAlertFirstButtonReturn plus the
    // index of the clicked button, or NSModalResponseAbort.
    void presentAlert(NSAlert* alert, NSWindow* sheetOn, PanelAnswer answer) override
    {
        auto* box = new QMessageBox(widgetOf(sheetOn));
        // A sheet blocks only its own window; without one the whole application waits.
        box->setWindowModality(sheetOn ? Qt::WindowModal : Qt::ApplicationModal);
        box->setWindowTitle(AppKitQt::applicationTitle());
        // Texts given by the program are never read as markup; the message
        // stands out in bold over the informative text, as on the platform.
        box->setTextFormat(Qt::PlainText);
        box->setText(qText(alert->messageText()));
        if (alert->informativeText()->length())
            box->setInformativeText(qText(alert->informativeText()));
        // The labels are found by Qt's internal object names, so a missing one is tolerated. The
        // informative label exists only after setInformativeText(), hence the search after that
        // call.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
        }
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
        QPixmap icon;
        // The image is fitted into 64 by 64 with its proportions kept: 128 by 64 becomes 64 by 32.
        // With no image or no pixels the pixmap stays null and the style's icon is used.
        if (NSImage* image = alert->icon()) {
            if (CGImageRef pixels = image->CGImageForProposedRect(nullptr, nullptr, nullptr))
                icon = QPixmap::fromImage(CGImageGetQImage(pixels))
                           .scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        if (!icon.isNull())
            box->setIconPixmap(icon);
        else
            box->setIcon(styleIcon(alert->alertStyle()));

        auto* order = new PlatformButtonOrder(QApplication::style()->name());
        // setStyle() takes no ownership, so the box is made the parent and frees the style.
        order->setParent(box);
        if (auto* buttons = box->findChild<QDialogButtonBox*>())
            buttons->setStyle(order);
        std::vector<QAbstractButton*> buttons;
        QAbstractButton* cancel = nullptr;
        NSArray* titles = alert->buttonTitles();
        for (NSUInteger i = 0; i < titles->count(); ++i) {
            const QString title = qText(static_cast<NSString*>(titles->objectAtIndex(i)));
            // The role affects where Qt places the button, not the answer. "Save", "Cancel",
            // "Delete" become accept, reject and action.
            const auto role = i == 0 ? QMessageBox::AcceptRole
                : i == 1             ? QMessageBox::RejectRole
                                     : QMessageBox::ActionRole;
            QPushButton* button = box->addButton(title, role);
            buttons.push_back(button);
            if (!cancel && title == QStringLiteral("Cancel"))
                cancel = button;
        }
        // The alert must supply at least one title, since front() on an empty vector is undefined.
        // Return presses this first button.
        box->setDefaultButton(static_cast<QPushButton*>(buttons.front()));
        if (cancel)
            box->setEscapeButton(cancel);
        else
            box->installEventFilter(new SwallowEscape(box));

        // The connected lambda is copyable and captures by value, so the answer is held through a
        // shared pointer: emptying it in one copy empties it for all.
        auto shared = std::make_shared<PanelAnswer>(std::move(answer));
        m_answers.emplace(box, shared);
        // The presenter may be destroyed while the box is still up. The pointer is then null, and
        // the answer is still delivered without touching the map.
        QPointer<PanelPresenterQt> self(this);
        connect(box, &QDialog::finished, box, [=] {
            // Stays in force when the box finishes without a click on one of these buttons. A
            // click on the third gives i = 2, so NSAlertFirstButtonReturn + 2.
            NSModalResponse response = NSModalResponseAbort;
            for (size_t i = 0; i < buttons.size(); ++i) {
                if (box->clickedButton() == buttons[i])
                    response = NSAlertFirstButtonReturn + NSModalResponse(i);
            }
            if (self)
                self->m_answers.erase(box);
            // The box is still emitting its signal here, so deletion has to wait for the event
            // loop.
            box->deleteLater();
            // Qt delivers the answer outside any pass of the main loop: what
            // the answer autoreleases (a save's, a quit's) goes with it.
            NSAutoreleaseScope pool;
            // The holder is emptied before the call, so a second finished signal, even one raised
            // from inside the answer, finds nothing to run.
            if (PanelAnswer done = std::exchange(*shared, nullptr))
                done(response);
        });
        box->show();
    }

    // Works as presentAlert() does, and also records the dialog under its panel so that
    // panelDirectoryChanged() can reach it.
    void presentPanel(NSSavePanel* panel, NSWindow* sheetOn, PanelAnswer answer) override
    {
        auto* dialog = new PanelDialog(panel, widgetOf(sheetOn));
        dialog->setWindowModality(sheetOn ? Qt::WindowModal : Qt::ApplicationModal);
        auto shared = std::make_shared<PanelAnswer>(std::move(answer));
        m_answers.emplace(dialog, shared);
        m_dialogs[panel] = dialog;
        QPointer<PanelPresenterQt> self(this);
        connect(dialog, &QDialog::finished, dialog, [=](int result) {
            // Comes first, so the delegate is left alone during everything that follows, including
            // the answer itself.
            dialog->answered();
            NSModalResponse response = NSModalResponseCancel;
            if (result == QDialog::Accepted) {
                QStringList files = dialog->chosen();
                // Covers a dialog that finished as accepted without accept() having stored a list.
                if (files.isEmpty())
                    files = dialog->selectedFiles();
                NSMutableArray* urls = NSMutableArray::array();
                for (const QString& file : files)
                    urls->addObject(urlOf(file));
                // The URLs are stored before the answer runs, so the answer can read them from the
                // panel. On cancel the panel's URLs are left as they were.
                panel->setChosenURLs(urls);
                response = NSModalResponseOK;
            }
            if (self) {
                self->m_answers.erase(dialog);
                self->m_dialogs.erase(panel);
            }
            dialog->deleteLater();
            // Qt delivers the answer outside any pass of the main loop: what
            // the answer autoreleases (a save's, a quit's) goes with it.
            NSAutoreleaseScope pool;
            if (PanelAnswer done = std::exchange(*shared, nullptr))
                done(response);
        });
        dialog->show();
    }

    void panelDirectoryChanged(NSSavePanel* panel) override
    {
        // A panel with no dialog up is ignored, as is one whose dialog was destroyed without
        // finishing, which leaves a null pointer in the map.
        auto found = m_dialogs.find(panel);
        if (found != m_dialogs.end() && found->second)
            found->second->followPanelFolder();
    }

private:
    std::map<QDialog*, std::shared_ptr<PanelAnswer>> m_answers;
    std::map<NSSavePanel*, QPointer<PanelDialog>> m_dialogs;
};

}   // namespace

// Creates the presenter on first use. The application owns it, and the static pointer turns null
// when the application is destroyed, so a later application gets a new one. Without a QApplication
// there can be no widgets, and the result is null.
PanelPresenter* defaultPanelPresenter()
{
    static QPointer<PanelPresenterQt> presenter;
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application)
        return nullptr;
    if (!presenter)
        presenter = new PanelPresenterQt(application);
    return presenter;
}

// Blocks until the answer arrives and returns it. The state is shared with the callback, which may
// outlive this call if the loop ends for another reason.
NSModalResponse runModally(const std::function<void(PanelAnswer)>& present)
{
    struct Wait {
        bool answered = false;
        NSModalResponse response = NSModalResponseCancel;
        QEventLoop* loop = nullptr;
    };
    auto wait = std::make_shared<Wait>();
    CFRunLoopDetail::beginModalSession();
    present([wait](NSModalResponse response) {
        // Only the first answer counts; later ones change nothing.
        if (std::exchange(wait->answered, true))
            return;
        wait->response = response;
        // The loop is still null when the answer comes from within present().
        if (wait->loop)
            wait->loop->quit();
    });
    // An answer already given must skip the loop: a quit() before exec() has no effect, and the
    // wait would not end. Without an application no loop can run, so the response stays
    // NSModalResponseCancel.
    if (!wait->answered && QCoreApplication::instance()) {
        QEventLoop loop;
        wait->loop = &loop;
        loop.exec();
        // The loop is a local about to be destroyed, and a late answer must not reach it.
        wait->loop = nullptr;
    }
    CFRunLoopDetail::endModalSession();
    return wait->response;
}

}   // namespace AppKitDetail
