/*
 * Tests the presenter that shows Core Foundation user notifications as Qt message boxes. Each test
 * posts a notification, which puts the box on screen, and compares the response flags with what
 * was done to the box. Receiving the response blocks in a nested loop, so whatever clicks a button
 * meanwhile is set up beforehand on a Qt timer. Answered boxes are deleted later through Qt's
 * event queue, so the tests flush those deletions before they look for leftovers.
 */
#include "Platform/AppKit/UserNotificationPresenter.h"

#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/CFURL.h"
#include "Platform/CoreFoundation/CFUserNotification.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Returns the first visible box, which is enough as the tests show one at a time. Hidden ones are
// passed over, since an answered box may live on until its deletion is handled.
QMessageBox* openBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Compares the whole text, and gives null when no button has that title, so callers check before
// they click.
QPushButton* buttonTitled(QMessageBox* box, const QString& title)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == title)
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

// Acts on the alert as soon as it is on screen, from inside the wait for its
// answer; gives up (and the test fails) after a few seconds.
class WhenShown {
public:
    // Has to be made before the wait for the response starts, since that wait does not return to
    // the test. The timer then polls from inside it.
    explicit WhenShown(std::function<void(QMessageBox*)> act) : m_act(std::move(act))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QMessageBox* box = openBox();
            // Counts only the polls that find no box: 500 of them at 10 ms make about 5 seconds.
            // That is below the 10 seconds the tests wait for a response, so ran() tells a box
            // that never came.
            if (!box && ++m_ticks < 500)
                return;
            // Stopped before acting, so a loop started by the action cannot bring a second tick
            // that acts again.
            m_timer.stop();
            m_ran = box != nullptr;
            if (box)
                m_act(box);
        });
        m_timer.start();
    }
    bool ran() const { return m_ran; }

private:
    std::function<void(QMessageBox*)> m_act;
    QTimer m_timer;
    int m_ticks = 0;
    bool m_ran = false;
};

// A null field leaves its key out of the notification, which is how the tests reach the
// presenter's defaults.
struct Texts {
    const char* header;
    const char* message;
    const char* defaultTitle;
    const char* alternateTitle;
    const char* otherTitle;
    const char* iconURL;
};

CFRef<CFUserNotificationRef> post(const Texts& t, CFOptionFlags level = kCFUserNotificationCautionAlertLevel,
                                  CFTimeInterval timeout = 0)
{
    auto dictionary = CFRef<CFMutableDictionaryRef>::adopt(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // The dictionary retains what it is given, so the string made here may be released as soon as
    // it is stored.
    auto put = [&](CFStringRef key, const char* value) {
        if (value)
            CFDictionarySetValue(
                dictionary, key,
                CFRef<CFStringRef>::adopt(CFStringCreateWithCString(nullptr, value, kCFStringEncodingUTF8)).get());
    };
    put(kCFUserNotificationAlertHeaderKey, t.header);
    put(kCFUserNotificationAlertMessageKey, t.message);
    put(kCFUserNotificationDefaultButtonTitleKey, t.defaultTitle);
    put(kCFUserNotificationAlternateButtonTitleKey, t.alternateTitle);
    put(kCFUserNotificationOtherButtonTitleKey, t.otherTitle);
    // The icon's key takes a URL object and not a string, so it cannot go through put.
    if (t.iconURL) {
        auto url = CFRef<CFURLRef>::adopt(CFURLCreateWithString(
            nullptr, CFRef<CFStringRef>::adopt(CFStringCreateWithCString(nullptr, t.iconURL, kCFStringEncodingUTF8)),
            nullptr));
        CFDictionarySetValue(dictionary, kCFUserNotificationIconURLKey, url.get());
    }
    // The caller owns the result. A timeout of 0, the default here, means that the notification
    // does not expire.
    return CFRef<CFUserNotificationRef>::adopt(CFUserNotificationCreate(nullptr, timeout, level, nullptr, dictionary));
}

class UserNotificationPresenterTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(AppKitDetail::installUserNotificationPresenter()); }
    void TearDown() override
    {
        // One test has already removed the presenter by itself, so this has to bear a second call.
        AppKitDetail::removeUserNotificationPresenter();
        // Boxes waiting for their deletion go now, so the check that follows sees only those
        // really left open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(openBox(), nullptr) << "an alert was left on screen";
        // The headless presenter is shared, so what it recorded must not reach the next test.
        CFUserNotificationDetail::HeadlessPresenter::shared().reset();
    }
};

}   // namespace

TEST_F(UserNotificationPresenterTest, ShowsTextsAndButtonsInThePlatformOrder)
{
    auto notification =
        post({"Delete the workspace “Work”?", "This action is undoable.", "Remove", "Cancel", "Delete", nullptr});
    WhenShown check([](QMessageBox* box) {
        EXPECT_EQ(box->text(), QString::fromUtf8("Delete the workspace “Work”?"));
        EXPECT_EQ(box->informativeText(), "This action is undoable.");
        EXPECT_EQ(box->icon(), QMessageBox::Warning) << "caution level";
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        QPushButton* remove = buttonTitled(box, "Remove");
        QPushButton* cancel = buttonTitled(box, "Cancel");
        QPushButton* del = buttonTitled(box, "Delete");
        // On failure this leaves only the lambda, without a click; the wait then ends by its time
        // limit and the flags give the failure away as well.
        ASSERT_TRUE(remove && cancel && del);
        EXPECT_EQ(box->buttons().size(), 3);
        EXPECT_EQ(box->defaultButton(), remove);
        // Positions are taken in the coordinates of the box, as the buttons may sit in a container
        // of their own. From left to right the order must be Delete, Cancel, Remove.
        int removeX = remove->mapTo(box, QPoint()).x();
        int cancelX = cancel->mapTo(box, QPoint()).x();
        int deleteX = del->mapTo(box, QPoint()).x();
        EXPECT_LT(deleteX, cancelX) << "the other button stands at the left";
        EXPECT_LT(cancelX, removeX) << "the default button stands at the right";
        cancel->click();
    });
    // No response has this value. The default response is 0, so a start at 0 would hide flags that
    // were never written.
    CFOptionFlags flags = 99;
    EXPECT_EQ(CFUserNotificationReceiveResponse(notification, 10.0, &flags), 0);
    EXPECT_TRUE(check.ran());
    EXPECT_EQ(flags, kCFUserNotificationAlternateResponse);
}

TEST_F(UserNotificationPresenterTest, EachButtonAnswersItsResponse)
{
    struct Case {
        const char* click;
        CFOptionFlags response;
    };
    for (const Case& c :
         {Case{"Yes", kCFUserNotificationDefaultResponse}, Case{"No", kCFUserNotificationAlternateResponse},
          Case{"Later", kCFUserNotificationOtherResponse}}) {
        SCOPED_TRACE(c.click);
        auto notification = post({"Install the script?", nullptr, "Yes", "No", "Later", nullptr});
        WhenShown click([&](QMessageBox* box) {
            QPushButton* button = buttonTitled(box, c.click);
            ASSERT_TRUE(button);
            button->click();
        });
        CFOptionFlags flags = 99;
        EXPECT_EQ(CFUserNotificationReceiveResponse(notification, 10.0, &flags), 0);
        EXPECT_TRUE(click.ran());
        EXPECT_EQ(flags, c.response);
        // Clears the answered box before the next round, so openBox cannot come upon the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(openBox(), nullptr) << "an answered alert goes away";
    }
}

TEST_F(UserNotificationPresenterTest, IconFromTheURLOrTheLevel)
{
    std::string folder = TestEnvironment::makeTemporaryFolder("icon");
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(folder + "/app.png")));
    std::string goodURL = "file://" + folder + "/app.png";
    std::string missingURL = "file://" + folder + "/missing.icns";

    struct Case {
        const char* name;
        const char* url;
        CFOptionFlags level;
        bool pixmapFromFile;
        QMessageBox::Icon icon;
    };
    // A picture that loads wins over the level, so the note level shows no icon of its own there.
    // A file that cannot be loaded falls back to the level, as a missing URL does: stop gives
    // Critical, note gives Information and plain gives none.
    const Case cases[] = {
        {"loads", goodURL.c_str(), kCFUserNotificationNoteAlertLevel, true, QMessageBox::NoIcon},
        {"missing file", missingURL.c_str(), kCFUserNotificationStopAlertLevel, false, QMessageBox::Critical},
        {"no URL, note", nullptr, kCFUserNotificationNoteAlertLevel, false, QMessageBox::Information},
        {"no URL, plain", nullptr, kCFUserNotificationPlainAlertLevel, false, QMessageBox::NoIcon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto notification = post({"Header", nullptr, nullptr, nullptr, nullptr, c.url}, c.level);
        WhenShown check([&](QMessageBox* box) {
            if (c.pixmapFromFile) {
                QImage shown = box->iconPixmap().toImage();
                // The 16 by 16 picture comes out scaled to 64 by 64, so the pixel at 32, 32 lies
                // in its middle, away from any blending at the edges.
                EXPECT_EQ(shown.size(), QSize(64, 64));
                EXPECT_EQ(QColor(shown.pixel(32, 32)), QColor(Qt::red));
            } else {
                EXPECT_EQ(box->icon(), c.icon);
            }
            ASSERT_EQ(box->buttons().size(), 1) << "no titles: the presenter's own default button";
            EXPECT_EQ(box->buttons().front()->text(), QMessageBox::tr("OK"));
            box->buttons().front()->click();
        });
        CFOptionFlags flags = 99;
        EXPECT_EQ(CFUserNotificationReceiveResponse(notification, 10.0, &flags), 0);
        EXPECT_TRUE(check.ran());
        EXPECT_EQ(flags, kCFUserNotificationDefaultResponse);
    }
}

TEST_F(UserNotificationPresenterTest, TimersWaitWhileTheDialogIsOpen)
{
    bool fired = false;
    // Starts as true, so the test fails too if the Qt timer below never gets to write it.
    bool firedWhileOpen = true;
    // Due at once and, with an interval of 0, firing a single time.
    auto timer = CFRef<CFRunLoopTimerRef>::adopt(CFRunLoopTimerCreateWithHandler(
        nullptr, CFAbsoluteTimeGetCurrent(), 0, 0, 0, [&](CFRunLoopTimerRef) { fired = true; }));
    CFRunLoopAddTimer(CFRunLoopGetMain(), timer, kCFRunLoopDefaultMode);

    auto notification = post({"Change the desktop picture?", nullptr, "Yes", "No", nullptr, nullptr});
    // Let the dialog's loop spin a while before answering, so a due timer had its chance.
    QTimer::singleShot(100, [&] {
        // Read before the click, because the held timer may fire as soon as the dialog is closed.
        firedWhileOpen = fired;
        if (QMessageBox* box = openBox())
            buttonTitled(box, "Yes")->click();
    });
    CFOptionFlags flags = 99;
    EXPECT_EQ(CFUserNotificationReceiveResponse(notification, 10.0, &flags), 0);
    EXPECT_EQ(flags, kCFUserNotificationDefaultResponse);
    EXPECT_FALSE(firedWhileOpen) << "a due CF timer fired inside the dialog's loop";
    // The timer was held back and not lost: once the main loop turns again, it fires.
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return fired; }, 2.0)) << "the held timer fires after the answer";
}

TEST_F(UserNotificationPresenterTest, AnAlertNobodyWaitsForStaysUntilAnswered)
{
    // The returned reference is dropped at the end of this statement, so nobody holds the
    // notification any more.
    post({"Could not open the file.", nullptr, nullptr, nullptr, nullptr, nullptr}, kCFUserNotificationStopAlertLevel);
    // Lets the loop turn for a moment, so a withdrawal that came late would show before the check.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.05, false);
    QMessageBox* box = openBox();
    ASSERT_NE(box, nullptr) << "releasing the notification does not withdraw the alert";
    box->buttons().front()->click();   // the answer goes nowhere
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openBox(), nullptr);
}

TEST_F(UserNotificationPresenterTest, TimeoutTakesTheDialogDown)
{
    auto notification =
        post({"Brief", nullptr, nullptr, nullptr, nullptr, nullptr}, kCFUserNotificationNoteAlertLevel, 0.1);
    // The box is up as soon as the notification is made, before any loop has turned.
    ASSERT_NE(openBox(), nullptr);
    CFOptionFlags flags = 99;
    // The notification's own 0.1 seconds run out long before the 10 of this wait, so the call
    // succeeds and the flags say cancelled.
    EXPECT_EQ(CFUserNotificationReceiveResponse(notification, 10.0, &flags), 0);
    EXPECT_EQ(flags, kCFUserNotificationCancelResponse);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openBox(), nullptr);
}

TEST_F(UserNotificationPresenterTest, RemovingThePresenterCancelsOpenAlerts)
{
    auto notification = post({"Pending", nullptr, nullptr, nullptr, nullptr, nullptr});
    ASSERT_NE(openBox(), nullptr);
    AppKitDetail::removeUserNotificationPresenter();
    // No deletions are flushed in between: removal itself must take the box off the screen.
    EXPECT_EQ(openBox(), nullptr);
    CFOptionFlags flags = 99;
    // The alert was cancelled before anybody waited, and the answer is kept, so a late wait still
    // gets it.
    EXPECT_EQ(CFUserNotificationReceiveResponse(notification, 1.0, &flags), 0);
    EXPECT_EQ(flags, kCFUserNotificationCancelResponse);

    auto& headless = CFUserNotificationDetail::HeadlessPresenter::shared();
    // Emptied first, so the count below covers only the notification posted after the removal.
    headless.reset();
    auto later = post({"Headless now", nullptr, nullptr, nullptr, nullptr, nullptr});
    // With the Qt presenter gone, new notifications fall to the headless one and no box appears.
    EXPECT_EQ(headless.shown().size(), 1u);
    EXPECT_EQ(openBox(), nullptr);
}
