/*
 * Runs alerts in two settings. The tests under ScopedHeadlessPanels take the answer from a
 * responder or from answerPending and look at what was recorded; the tests of the fixture at the
 * end let a real QMessageBox appear and press its buttons. Since runModal returns only with an
 * answer, the responder or the dialog callback has to be in place before that call. A sheet
 * returns at once instead, so its test can look at the open state first and answer afterwards.
 */
#include "Platform/AppKit/NSAlert.h"

#include "AppKitTestSupport.h"
#include "DialogTestSupport.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/PanelPresenter.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSNotification.h"
#include "Platform/Foundation/NSNotificationCenter.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using AppKitDetail::ScopedHeadlessPanels;

namespace {

// Copies the titles into C++ strings so that a whole list compares in one EXPECT_EQ and prints
// readably when it differs. The cast is unchecked and relies on buttonTitles holding strings.
std::vector<std::string> titles(NSAlert* alert)
{
    std::vector<std::string> found;
    for (id title : *alert->buttonTitles())
        found.push_back(static_cast<NSString*>(title)->UTF8String());
    return found;
}

// A box that exists but is hidden counts as none, because openDialog asks isVisible.
// EscapeAnswersTheCancelButtonOnly uses that to tell whether the key closed the box.
QMessageBox* openBox()
{
    return DialogTest::openDialog<QMessageBox>();
}

// Only starts a timer, so it has to be called before runModal, whose event loop then delivers the
// ticks. The callback runs at most once, and what it captures by reference must live until then.
void whenShown(std::function<void(QMessageBox*)> act)
{
    DialogTest::whenShown<QMessageBox>(std::move(act));
}

// The title has to match exactly. The result is null when no button has it, so callers that click
// it directly depend on the alert having that button.
QAbstractButton* buttonTitled(QMessageBox* box, const QString& title)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

// Writes notifications and the end callback into one list, which lets a test check their order
// relative to each other. The list is borrowed and must outlive the observer.
struct Observer : NSObject {
    std::vector<std::string>* events;
    explicit Observer(std::vector<std::string>* e) : events(e) {}
    void seen(NSNotification* n) { events->push_back(n->name()->UTF8String()); }
    // Answer 1000 to an alert saying "Saved" is stored as "ended 1000 Saved", so one entry shows
    // both the code and the alert it came from.
    void ended(NSAlert* alert, NSNumber* code)
    {
        events->push_back("ended " + std::to_string(code->integerValue()) + " " + alert->messageText()->UTF8String());
    }
    Class getClass() const override
    {
        // Messages reach the methods through these selector strings, so they must equal the ones
        // the test passes to sel_registerName. The table is static because the returned pointer
        // has to stay valid after the call.
        static const NSClass cls(
            "AlertObserver", NSObject::classObject(),
            {NS_METHOD(Observer, "seen:", seen), NS_METHOD(Observer, "alertDidEnd:returnCode:contextInfo:", ended)});
        return &cls;
    }
};

}   // namespace

// The answer is 1000 plus the button's index in the order of adding: with three buttons, choosing
// index 2 gives 1002. The row without buttons checks that running the alert supplies an OK button,
// which then answers 1000.
TEST(NSAlertTest, ButtonsAnswerInTheOrderTheyWereAdded)
{
    ScopedHeadlessPanels panels;
    struct Case {
        int buttons;
        int chosen;
        NSModalResponse expected;
    };
    for (const Case& c : {Case{0, 0, 1000}, Case{2, 1, 1001}, Case{3, 2, 1002}}) {
        SCOPED_TRACE(c.buttons);
        NSAlert* alert = NSAlert::alert();
        alert->setMessageText("Delete?"_ns);
        for (const char* title : {"Delete", "Cancel", "Later"}) {
            // The count is read again for each title, so adding stops at the wanted number: for 2,
            // "Delete" and "Cancel" go in and "Later" is passed over.
            if (int(alert->buttonTitles()->count()) < c.buttons)
                alert->addButtonWithTitle(NSString::stringWithUTF8String(title));
        }
        // Set anew in each pass because it refers to that pass's row, which is gone once the loop
        // moves on.
        panels->setAlertResponder([&](NSAlert*) { return NSAlertFirstButtonReturn + c.chosen; });
        EXPECT_EQ(alert->runModal(), c.expected);
        if (c.buttons == 0) {
            EXPECT_EQ(titles(alert), (std::vector<std::string>{"OK"})) << "an alert always has a button";
        }
    }
    // One alert was recorded per row, and the first has no window, as runModal shows no sheet.
    EXPECT_EQ(panels->alerts().size(), 3u);
    EXPECT_EQ(panels->shown().front().sheetOn.get(), nullptr);
}

TEST(NSAlertTest, ButtonsAreButtonsTaggedWithTheirResponses)
{
    ScopedHeadlessPanels panels;
    NSAlert* alert = NSAlert::alert();
    NSButton* save = alert->addButtonWithTitle("Save"_ns);
    NSButton* cancel = alert->addButtonWithTitle("Cancel"_ns);
    NSButton* later = alert->addButtonWithTitle("Later"_ns);
    ASSERT_TRUE(save && cancel && later);
    EXPECT_EQ(alert->buttons()->count(), 3u);
    EXPECT_EQ(alert->buttons()->objectAtIndex(1), cancel);
    EXPECT_EQ(save->tag(), NSAlertFirstButtonReturn);
    EXPECT_EQ(cancel->tag(), NSAlertSecondButtonReturn);
    EXPECT_EQ(later->tag(), NSAlertThirdButtonReturn);
    // The first button takes Return and the Cancel button Escape. The third has no key, which may
    // show as a null string or as an empty one.
    EXPECT_STREQ(save->keyEquivalent()->UTF8String(), "\r");
    EXPECT_STREQ(cancel->keyEquivalent()->UTF8String(), "\x1b");
    EXPECT_TRUE(!later->keyEquivalent() || later->keyEquivalent()->length() == 0);

    // A button retitled after it was added shows its new title.
    later->setTitle("Don't Save"_ns);
    // The titles are read while the alert is being asked, so this sees what a user would be
    // offered and not the state at the time of adding.
    std::vector<std::string> shown;
    panels->setAlertResponder([&](NSAlert* asked) {
        shown = titles(asked);
        return NSAlertThirdButtonReturn;
    });
    EXPECT_EQ(alert->runModal(), NSAlertThirdButtonReturn);
    EXPECT_EQ(shown, (std::vector<std::string>{"Save", "Cancel", "Don't Save"}));
}

TEST(NSAlertTest, FromAnErrorTakesItsTextsAndRecoveryOptions)
{
    // Without a recovery suggestion the failure reason becomes the informative text.
    auto* info = NSDictionary::dictionary({{NSLocalizedDescriptionKey, "The file could not be saved."_ns},
                                           {NSLocalizedFailureReasonErrorKey, "The disk is full."_ns}});
    NSAlert* alert = NSAlert::alertWithError(NSError::errorWithDomain(NSCocoaErrorDomain, 640, info));
    EXPECT_STREQ(alert->messageText()->UTF8String(), "The file could not be saved.");
    EXPECT_STREQ(alert->informativeText()->UTF8String(), "The disk is full.");
    EXPECT_TRUE(titles(alert).empty()) << "OK is added when it runs";

    // Holds both a suggestion and a reason, so that the result shows which of them wins, and
    // options, which become the buttons in their order.
    auto* withOptions = NSDictionary::dictionary(
        {{NSLocalizedRecoverySuggestionErrorKey, "Free some space and try again."_ns},
         {NSLocalizedFailureReasonErrorKey, "The disk is full."_ns},
         {NSLocalizedRecoveryOptionsErrorKey, NSArray::arrayWithObjects({"Try Again"_ns, "Cancel"_ns})}});
    alert = NSAlert::alertWithError(NSError::errorWithDomain(NSCocoaErrorDomain, 640, withOptions));
    EXPECT_STREQ(alert->informativeText()->UTF8String(), "Free some space and try again.")
        << "the suggestion comes before the reason";
    EXPECT_EQ(titles(alert), (std::vector<std::string>{"Try Again", "Cancel"}));

    // With no user info the message has to come from the domain and code: POSIX error 2 is ENOENT.
    alert = NSAlert::alertWithError(NSError::errorWithDomain(NSPOSIXErrorDomain, 2, nullptr));
    EXPECT_STREQ(alert->messageText()->UTF8String(), "No such file or directory");
}

TEST(NSAlertTest, SheetsTellTheirWindowAndTheirHandler)
{
    ScopedHeadlessPanels panels;
    std::vector<std::string> events;
    auto* observer = new Observer(&events);
    NSWindow* window = AppKitTest::makeWindow(NSMakeRect(0, 0, 300, 200));
    // Registering with the window as the object limits the observer to notifications about this
    // window.
    for (NSString* name : {NSWindowWillBeginSheetNotification, NSWindowDidEndSheetNotification})
        NSNotificationCenter::defaultCenter()->addObserver(observer, sel_registerName("seen:"), name, window);
    // Returning nullopt leaves the sheet unanswered, which gives the test a chance to check the
    // state between its beginning and answerPending.
    panels->setAlertResponder([](NSAlert*) { return std::nullopt; });

    NSAlert* alert = NSAlert::alert();
    alert->setMessageText("Replace?"_ns);
    alert->addButtonWithTitle("Replace"_ns);
    alert->addButtonWithTitle("Cancel"_ns);
    alert->beginSheetModalForWindow(window,
                                    [&](NSModalResponse code) { events.push_back("handler " + std::to_string(code)); });
    EXPECT_EQ(alert->sheetWindow(), window);
    ASSERT_EQ(panels->shown().size(), 1u);
    EXPECT_EQ(panels->shown().front().sheetOn.get(), window);
    EXPECT_EQ(events, (std::vector<std::string>{"NSWindowWillBeginSheetNotification"})) << "returns before the answer";
    // The second button answers 1001. The handler runs inside this call and before the did-end
    // notification, so the list can be compared straight away.
    EXPECT_TRUE(panels->answerPending(NSAlertSecondButtonReturn));
    EXPECT_EQ(events,
              (std::vector<std::string>{"NSWindowWillBeginSheetNotification", "handler 1001",
                                        "NSWindowDidEndSheetNotification"}));
    EXPECT_EQ(alert->sheetWindow(), nullptr);

    // The delegate form, as the alert utilities use it.
    events.clear();
    // No button is added here, yet the first button's answer, 1000, is still valid for it.
    alert = NSAlert::alert();
    alert->setMessageText("Saved"_ns);
    alert->beginSheetModalForWindow(window, observer, sel_registerName("alertDidEnd:returnCode:contextInfo:"), nullptr);
    EXPECT_TRUE(panels->answerPending(NSAlertFirstButtonReturn));
    EXPECT_EQ(events,
              (std::vector<std::string>{"NSWindowWillBeginSheetNotification", "ended 1000 Saved",
                                        "NSWindowDidEndSheetNotification"}));
    events.clear();
    // The window stands in as delegate with a null selector, so nothing may be sent to it; the two
    // events are the begin and end notifications.
    NSAlert::alert()->beginSheetModalForWindow(window, window, nullptr, nullptr);
    EXPECT_TRUE(panels->answerPending(NSAlertFirstButtonReturn)) << "no end selector: only the notifications";
    EXPECT_EQ(events.size(), 2u);

    // Unregistered before its release, so that releasing the window or a later test cannot send it
    // a notification.
    NSNotificationCenter::defaultCenter()->removeObserver(observer);
    observer->release();
    window->release();
}

// Shows real dialogs, so it checks after each test that none is left to confuse the next one's
// search for an open box.
class NSAlertDialogTest : public testing::Test {
protected:
    void TearDown() override
    {
        // Objects given to deleteLater wait for an event loop, and none runs here. Sending their
        // events now destroys them before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(openBox(), nullptr) << "an alert was left on screen";
    }
};

TEST_F(NSAlertDialogTest, ShowsItsTextsWithTheFirstButtonAtTheRight)
{
    NSAlert* alert = NSAlert::alert();
    alert->setMessageText("Do you want to keep the new file?"_ns);
    alert->setInformativeText("The old one is moved to the trash."_ns);
    alert->addButtonWithTitle("Keep"_ns);
    alert->addButtonWithTitle("Cancel"_ns);
    alert->addButtonWithTitle("Show Both"_ns);
    // Set near the end of the callback. A failed ASSERT inside the lambda leaves only the lambda,
    // so this flag is what shows that the checks were passed through.
    bool checked = false;
    whenShown([&](QMessageBox* box) {
        EXPECT_EQ(box->text(), "Do you want to keep the new file?");
        EXPECT_EQ(box->informativeText(), "The old one is moved to the trash.");
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        QAbstractButton* keep = buttonTitled(box, "Keep");
        QAbstractButton* cancel = buttonTitled(box, "Cancel");
        QAbstractButton* both = buttonTitled(box, "Show Both");
        ASSERT_TRUE(keep && cancel && both);
        EXPECT_EQ(box->defaultButton(), keep);
        // Global positions compare correctly whatever widget each button sits in. From the right
        // the order is Keep, Cancel, Show Both, the order of adding.
        EXPECT_GT(keep->mapToGlobal(QPoint()).x(), cancel->mapToGlobal(QPoint()).x());
        EXPECT_GT(cancel->mapToGlobal(QPoint()).x(), both->mapToGlobal(QPoint()).x());
        // With this variable set to something non-empty, a picture of the box is left in the
        // temporary folder to look at.
        if (const char* keepImage = std::getenv("PENDRELS_KEEP_TEST_FILES"); keepImage && *keepImage)
            box->grab().save(QDir::temp().filePath("alert.png"));
        checked = true;
        // Comes last because the click answers the alert and ends the modal run.
        both->click();
    });
    EXPECT_EQ(alert->runModal(), NSAlertThirdButtonReturn);
    EXPECT_TRUE(checked);
}

TEST_F(NSAlertDialogTest, EscapeAnswersTheCancelButtonOnly)
{
    for (bool withCancel : {true, false}) {
        SCOPED_TRACE(withCancel);
        NSAlert* alert = NSAlert::alert();
        alert->setMessageText("Quit?"_ns);
        alert->addButtonWithTitle("Quit"_ns);
        alert->addButtonWithTitle(withCancel ? "Cancel"_ns : "Stay"_ns);
        whenShown([&](QMessageBox* box) {
            // Sent straight to the box, so the test does not depend on which window has the
            // keyboard focus.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &escape);
            // Still up without a Cancel button: answer with the first one.
            if (QMessageBox* still = openBox(); still && !withCancel)
                buttonTitled(still, "Quit")->click();
        });
        // With Cancel, Escape alone gives 1001. With "Stay" the key must leave the box up, and the
        // click on "Quit" gives 1000.
        EXPECT_EQ(alert->runModal(), withCancel ? NSAlertSecondButtonReturn : NSAlertFirstButtonReturn);
    }
}

TEST_F(NSAlertDialogTest, ASheetIsModalToItsWindow)
{
    NSWindow* window = AppKitTest::makeWindow(NSMakeRect(100, 100, 400, 300));
    window->orderFront(nullptr);
    NSAlert* alert = NSAlert::alert();
    alert->setMessageText("Close the window?"_ns);
    NSModalResponse answered = 0;
    // Returns with the box already showing, so openBox can be asked directly and no timer is
    // needed.
    alert->beginSheetModalForWindow(window, [&](NSModalResponse code) { answered = code; });
    QMessageBox* box = openBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    // Qt's window modality blocks the parent window of the dialog, so the box must be a child of
    // the widget behind this window.
    EXPECT_EQ(box->parentWidget(), window->backingWidget());
    // "OK" is there although the test added no button, as for a modal run. The handler has run by
    // the time click returns.
    buttonTitled(box, "OK")->click();
    EXPECT_EQ(answered, NSAlertFirstButtonReturn);
    window->orderOut(nullptr);
    window->release();
}
