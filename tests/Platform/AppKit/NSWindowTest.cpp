/*
 * Drives windows with synthetic input and checks who receives it, then covers frames, child
 * windows, sheets, closing and window levels. Input enters either as an event handed to sendEvent
 * or as a Qt event sent to the backing widget, and ends up as a line in the log that the recording
 * views share. Order matters in those logs, so they are compared whole. The application, the
 * notification center, the defaults and the menu presenter outlive a single test, so a test that
 * changes one of them puts it back before its objects go.
 */
#include "Platform/AppKit/NSWindow.h"

#include "AppKitTestSupport.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSGeometryStrings.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/AppKit/NSTrackingArea.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/Foundation/NSNotification.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSUserDefaults.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

using AppKitTest::mouse;
using AppKitTest::RecordingView;

namespace {

// A 200 x 100 window split into two recording views: x below 100 belongs to left, the rest to
// right. Both write "name:event" lines to the same log, so one comparison shows both the receiver
// and the order.
class WindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The content view takes its own references to the two views; the ones from new stay with
        // the test until TearDown.
        window = AppKitTest::makeWindow(NSMakeRect(50, 60, 200, 100));
        left = new RecordingView(NSMakeRect(0, 0, 100, 100), &log, "left");
        right = new RecordingView(NSMakeRect(100, 0, 100, 100), &log, "right");
        window->contentView()->addSubview(left);
        window->contentView()->addSubview(right);
    }
    void TearDown() override
    {
        // Taken off the screen before the references go. The views write to log through a pointer,
        // and log is a member, so it is still there while they are released.
        window->orderOut(nullptr);
        left->release();
        right->release();
        window->release();
    }
    NSWindow* window = nullptr;
    RecordingView* left = nullptr;
    RecordingView* right = nullptr;
    std::vector<std::string> log;
};

}   // namespace

TEST_F(WindowTest, DragsAndTheUpGoToTheViewThatTookTheDown)
{
    // Key from the start, so the first press is an ordinary click and not one that activates the
    // window.
    window->makeKeyAndOrderFront(nullptr);
    window->sendEvent(mouse(NSEventTypeLeftMouseDown, window, NSMakePoint(20, 20)));
    // x 150 is over right, but the press at x 20 tied the drag and the release to left. The scroll
    // event is not part of the drag and goes to the view under the pointer.
    window->sendEvent(mouse(NSEventTypeLeftMouseDragged, window, NSMakePoint(150, 20)));
    window->sendEvent(mouse(NSEventTypeLeftMouseUp, window, NSMakePoint(150, 20)));
    window->sendEvent(mouse(NSEventTypeScrollWheel, window, NSMakePoint(150, 50)));
    EXPECT_EQ(log, (std::vector<std::string>{"left:down", "left:dragged", "left:up", "right:scroll"}));
}

TEST_F(WindowTest, QtInputBecomesEventsWithTheMappedModifiers)
{
    window->makeKeyAndOrderFront(nullptr);
    // Events are sent to the widget itself, so the translation from Qt is tested along with the
    // delivery.
    QObject* widget = window->backingWidget();
    struct Case {
        Qt::KeyboardModifiers qt;
        NSEventModifierFlags cocoa;
    };
    // Qt's Control stands for Command and Qt's Meta for Control. The last row shows that flags
    // combine.
    const Case cases[] = {
        {Qt::ControlModifier, NSEventModifierFlagCommand},
        {Qt::AltModifier, NSEventModifierFlagOption},
        {Qt::MetaModifier, NSEventModifierFlagControl},
        {Qt::ShiftModifier, NSEventModifierFlagShift},
        {Qt::ControlModifier | Qt::ShiftModifier, NSEventModifierFlagCommand | NSEventModifierFlagShift},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.cocoa));
        log.clear();
        // Qt's y counts from the top: y 80 is base y 20 in a window 100 high.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(150, 80), QPointF(150, 80), Qt::LeftButton, Qt::LeftButton,
                          c.qt);
        // Qt reports the buttons still held after the event, so a release names the left button
        // but has none down.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(150, 80), QPointF(150, 80), Qt::LeftButton,
                            Qt::NoButton, c.qt);
        QCoreApplication::sendEvent(widget, &press);
        ASSERT_EQ(log, (std::vector<std::string>{"right:down"}));
        ASSERT_NE(right->lastEvent, nullptr);
        // The mask drops device-dependent bits, which may differ without the modifiers being
        // wrong.
        EXPECT_EQ(right->lastEvent->modifierFlags() & NSEventModifierFlagDeviceIndependentFlagsMask, c.cocoa);
        EXPECT_FLOAT_EQ(right->lastEvent->locationInWindow().y, 20);
        // Ends the press, so the next turn begins with a fresh click. The line it logs is cleared
        // there.
        QCoreApplication::sendEvent(widget, &release);
    }

    // Keys go to the first responder with the platform's characters.
    right->m_acceptsFirstResponder = true;
    ASSERT_TRUE(window->makeFirstResponder(right));
    // One key press as Qt describes it, then what the event must report: characters(),
    // charactersIgnoringModifiers() and the key code.
    struct Key {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        UniChar character;
        UniChar ignoring;
        unsigned short code;
    };
    // Qt's text is often not the expected character. Control-A carries "\x01" but must read as
    // 'a', Backspace carries "\b" but must give 0x7F, and the left arrow carries no text at all.
    // Shift is not ignored, so 'A' stays 'A'. Return and the keypad's Enter share "\r" but differ
    // as 13 and 3.
    const Key keys[] = {
        {Qt::Key_A, Qt::NoModifier, "a", 'a', 'a', 0x00},
        {Qt::Key_A, Qt::ControlModifier, "\x01", 'a', 'a', 0x00},
        {Qt::Key_A, Qt::ShiftModifier, "A", 'A', 'A', 0x00},
        {Qt::Key_Return, Qt::NoModifier, "\r", 13, 13, 0x24},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", 3, 3, 0x4C},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", 0x7F, 0x7F, 0x33},
        {Qt::Key_Delete, Qt::NoModifier, "\x7f", NSDeleteFunctionKey, NSDeleteFunctionKey, 0x75},
        {Qt::Key_Left, Qt::NoModifier, "", NSLeftArrowFunctionKey, NSLeftArrowFunctionKey, 0x7B},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(k.text);
        log.clear();
        QKeyEvent press(QEvent::KeyPress, k.qtKey, k.modifiers, QString::fromUtf8(k.text));
        QCoreApplication::sendEvent(widget, &press);
        ASSERT_EQ(log, (std::vector<std::string>{"right:key"}));
        NSEvent* event = right->lastEvent;
        // The string must have a character before index 0 can be read.
        ASSERT_GT(event->charactersIgnoringModifiers()->length(), 0u);
        EXPECT_EQ(event->charactersIgnoringModifiers()->characterAtIndex(0), k.ignoring);
        // The Control row is judged by the unmodified character and the key code alone.
        if (k.modifiers == Qt::NoModifier || k.modifiers == Qt::ShiftModifier || k.modifiers == Qt::KeypadModifier) {
            EXPECT_EQ(event->characters()->characterAtIndex(0), k.character);
        }
        EXPECT_EQ(event->keyCode(), k.code);
    }
}

TEST_F(WindowTest, RightClicksAndControlClicksOpenTheViewsMenu)
{
    auto* menu = new NSMenu("Context"_ns);
    menu->addItemWithTitle("Only"_ns, nullptr, nullptr);
    left->setMenu(menu);
    int shown = 0;
    // Stands in for the real menu, which would wait for the user. It counts the call and returns
    // null, as if no item had been chosen.
    NSMenu::setPresenterForTesting([&shown](NSMenu*, NSPoint) {
        ++shown;
        return static_cast<NSMenuItem*>(nullptr);
    });
    window->makeKeyAndOrderFront(nullptr);
    window->sendEvent(mouse(NSEventTypeRightMouseDown, window, NSMakePoint(20, 20)));
    EXPECT_EQ(shown, 1);
    // NSView's own mouseDown: opens the menu for a Control-click.
    auto* plain = new NSView(NSMakeRect(0, 0, 50, 50));
    plain->setMenu(menu);
    left->addSubview(plain);
    window->sendEvent(mouse(NSEventTypeLeftMouseDown, window, NSMakePoint(10, 10), NSEventModifierFlagControl));
    // Completes the click, so the next press is not taken as part of it.
    window->sendEvent(mouse(NSEventTypeLeftMouseUp, window, NSMakePoint(10, 10)));
    EXPECT_EQ(shown, 2);
    window->sendEvent(mouse(NSEventTypeLeftMouseDown, window, NSMakePoint(10, 10)));
    window->sendEvent(mouse(NSEventTypeLeftMouseUp, window, NSMakePoint(10, 10)));
    EXPECT_EQ(shown, 2) << "a plain click opens nothing";
    // The presenter refers to the local counter, so it must be removed before the test returns.
    NSMenu::setPresenterForTesting(nullptr);
    plain->release();
    menu->release();
}

TEST_F(WindowTest, TheFirstClickOfAnInactiveWindowReachesOnlyViewsThatAcceptIt)
{
    auto* shy = new NSView(NSMakeRect(0, 0, 50, 50));   // acceptsFirstMouse: NO
    // Counts the presses it gets and otherwise keeps NSView's behaviour, including its refusal of
    // the first click.
    struct Counting : NSView {
        using NSView::NSView;
        int downs = 0;
        void mouseDown(NSEvent*) override { ++downs; }
    };
    // Fills shy completely, so it is the view hit at (10, 10), with shy right behind it.
    auto* counting = new Counting(NSMakeRect(0, 0, 50, 50));
    shy->addSubview(counting);
    left->addSubview(shy);
    window->orderFront(nullptr);
    // A precondition: in a window that is already key the first press would be delivered and the
    // test would prove nothing.
    ASSERT_FALSE(window->isKeyWindow());
    window->sendEvent(mouse(NSEventTypeLeftMouseDown, window, NSMakePoint(10, 10)));
    window->sendEvent(mouse(NSEventTypeLeftMouseUp, window, NSMakePoint(10, 10)));
    EXPECT_TRUE(window->isKeyWindow()) << "the click makes the window key";
    EXPECT_EQ(counting->downs, 0);
    // The same press at the same point. The only difference is that the window is now key.
    window->sendEvent(mouse(NSEventTypeLeftMouseDown, window, NSMakePoint(10, 10)));
    EXPECT_EQ(counting->downs, 1);
    counting->release();
    shy->release();
}

TEST_F(WindowTest, TrackingAreasReportEnteringMovingAndLeaving)
{
    // Covers 10 to 40 on both axes. It is active always, because the window is only ordered front
    // here and not made key.
    auto* area = new NSTrackingArea(NSMakeRect(10, 10, 30, 30),
                                    NSTrackingMouseEnteredAndExited | NSTrackingMouseMoved | NSTrackingActiveAlways,
                                    left, nullptr);
    left->addTrackingArea(area);
    // With NSTrackingInVisibleRect the area follows the visible part of the view, so the empty
    // rectangle does not matter. It does not ask for moves.
    auto* visible = new NSTrackingArea(
        NSZeroRect, NSTrackingMouseEnteredAndExited | NSTrackingInVisibleRect | NSTrackingActiveAlways, right, nullptr);
    right->addTrackingArea(visible);
    window->orderFront(nullptr);
    // (5, 5) is outside the area and logs nothing, (20, 20) enters, (25, 25) moves. (150, 50)
    // leaves left before it enters right, and (160, 50) stays silent because right's area reports
    // no moves.
    const NSPoint path[] = {{5, 5}, {20, 20}, {25, 25}, {150, 50}, {160, 50}};
    for (NSPoint p : path)
        window->sendEvent(mouse(NSEventTypeMouseMoved, window, p));
    // No further move arrives once the pointer is outside the window, so this call has to produce
    // the last exit.
    window->pointerLeftWindow();
    EXPECT_EQ(log,
              (std::vector<std::string>{"left:entered", "left:moved", "left:exited", "right:entered", "right:exited"}));
    area->release();
    visible->release();
}

TEST_F(WindowTest, ActionsWithoutATargetWalkTheResponderChain)
{
    // first responder -> its superviews -> window -> controller ... then the
    // window's delegate, the application, the application's delegate.
    struct Handler : NSResponder {
        explicit Handler(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
        void act(id) { log->push_back(name); }
        Class getClass() const override
        {
            static const NSClass cls("ChainHandler", NSResponder::classObject(), {NS_METHOD(Handler, "act:", act)});
            return &cls;
        }
        std::vector<std::string>* log;
        std::string name;
    };
    const SEL act = sel_registerName("act:");
    auto* controllerHandler = new Handler(&log, "controller");
    auto* delegate = new Handler(&log, "window delegate");
    auto* appDelegate = new Handler(&log, "app delegate");
    NSApplication* app = NSApplication::sharedApplication();
    // The application is shared with other tests, so its delegate is kept and restored at the end.
    id previousDelegate = app->delegate();
    app->setDelegate(appDelegate);
    right->m_acceptsFirstResponder = true;
    window->makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(window->makeFirstResponder(right));
    ASSERT_EQ(app->keyWindow(), window);

    // A null target starts the search. Handlers are added from the far end inwards, and each new
    // one must win over those already in place.
    EXPECT_TRUE(app->sendAction(act, nullptr, nullptr));
    EXPECT_EQ(log.back(), "app delegate") << "nothing nearer answers";
    window->setDelegate(delegate);
    EXPECT_TRUE(app->sendAction(act, nullptr, nullptr));
    EXPECT_EQ(log.back(), "window delegate");
    // Puts the handler behind the window in the responder chain, where a window controller would
    // stand.
    window->setNextResponder(controllerHandler);
    EXPECT_TRUE(app->sendAction(act, nullptr, nullptr));
    EXPECT_EQ(log.back(), "controller") << "the chain comes before the delegate";
    // Asks the chain directly from the view, without the application's part of the search.
    EXPECT_TRUE(right->tryToPerform(act, nullptr));
    EXPECT_EQ(log.back(), "controller");
    EXPECT_FALSE(right->tryToPerform(sel_registerName("noSuchAction:"), nullptr));
    EXPECT_FALSE(app->sendAction(sel_registerName("noSuchAction:"), nullptr, nullptr));
    // The controller would win a search, so this answer shows that a given target is called
    // without one.
    EXPECT_TRUE(app->sendAction(act, delegate, nullptr));
    EXPECT_EQ(log.back(), "window delegate") << "an explicit target";

    // The window and the application outlive the handlers, so they must let go of them before the
    // releases below.
    window->setNextResponder(nullptr);
    window->setDelegate(nullptr);
    app->setDelegate(previousDelegate);
    controllerHandler->release();
    delegate->release();
    appDelegate->release();
}

TEST_F(WindowTest, FramesAreScreenCoordinatesWithTheOriginAtTheBottomLeft)
{
    NSScreen* screen = NSScreen::mainScreen();
    ASSERT_NE(screen, nullptr);
    const NSRect screenFrame = screen->frame();
    EXPECT_EQ(screenFrame.origin.x, 0);
    EXPECT_EQ(screenFrame.origin.y, 0);
    window->setFrame(NSMakeRect(10, 20, 120, 80), NO);
    EXPECT_TRUE(CGRectEqualToRect(window->frame(), NSMakeRect(10, 20, 120, 80)));
    // The content view is as large as the frame: no space is taken off for a title bar.
    EXPECT_TRUE(CGRectEqualToRect(window->contentView()->frame(), NSMakeRect(0, 0, 120, 80)));
    // The top edge goes to y 300. At a height of 80 the origin is then y 220.
    window->setFrameTopLeftPoint(NSMakePoint(30, 300));
    EXPECT_TRUE(CGRectEqualToRect(window->frame(), NSMakeRect(30, 220, 120, 80)));
    // Fractions are kept as set.
    window->setFrameOrigin(NSMakePoint(10.25f, 20.5f));
    EXPECT_FLOAT_EQ(window->frame().origin.x, 10.25f);
}

TEST_F(WindowTest, ANamedFrameIsRememberedAndTakenByTheNextWindowOfThatName)
{
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults();
    // The key under which the frame is stored: a fixed prefix followed by the autosave name.
    const NSString* key = "NSWindow Frame remembered.one"_ns;
    // A value left by an earlier run would make the first check fail.
    defaults->setObject(nullptr, key);
    EXPECT_FALSE(window->setFrameUsingName("remembered.one"_ns)) << "nothing stored yet";
    // Setting the name also looks for a stored frame. There is none yet, so the window stays where
    // it is.
    EXPECT_TRUE(window->setFrameAutosaveName("remembered.one"_ns));
    EXPECT_STREQ(window->frameAutosaveName()->UTF8String(), "remembered.one");
    EXPECT_TRUE(CGRectEqualToRect(window->frame(), NSMakeRect(50, 60, 200, 100))) << "no stored frame to take";
    // With the name set, changing the frame is enough to store it; no explicit save is needed.
    window->setFrame(NSMakeRect(70, 80, 260, 140), NO);
    ASSERT_NE(defaults->stringForKey(key), nullptr) << "a move is stored";
    EXPECT_TRUE(CGRectEqualToRect(NSRectFromString(defaults->stringForKey(key)), NSMakeRect(70, 80, 260, 140)));

    NSWindow* next = AppKitTest::makeWindow(NSMakeRect(0, 0, 100, 100));
    // The same call on a second window finds a stored frame this time and replaces (0, 0, 100,
    // 100) with it.
    EXPECT_TRUE(next->setFrameAutosaveName("remembered.one"_ns));
    EXPECT_TRUE(CGRectEqualToRect(next->frame(), NSMakeRect(70, 80, 260, 140))) << "the stored frame is taken";
    // Without the name, the change to (5, 5, 50, 50) must leave the stored value alone.
    next->setFrameAutosaveName(nullptr);
    EXPECT_EQ(next->frameAutosaveName(), nullptr);
    next->setFrame(NSMakeRect(5, 5, 50, 50), NO);
    EXPECT_TRUE(CGRectEqualToRect(NSRectFromString(defaults->stringForKey(key)), NSMakeRect(70, 80, 260, 140)))
        << "a window without the name stores nothing";
    next->release();

    // A stored frame without area is none.
    defaults->setObject("{{1, 2}, {0, 0}}"_ns, "NSWindow Frame empty"_ns);
    EXPECT_FALSE(window->setFrameUsingName("empty"_ns));
    // The name goes before the stored value, so a later change of this window's frame cannot write
    // it again.
    window->setFrameAutosaveName(nullptr);
    defaults->setObject(nullptr, key);
}

TEST_F(WindowTest, ChildWindowsMoveWithTheirParent)
{
    // Placed 20 right of and 20 above the parent's origin (50, 60).
    NSWindow* child = AppKitTest::makeWindow(NSMakeRect(70, 80, 20, 20), NSWindowStyleMaskBorderless);
    window->addChildWindow(child, NSWindowAbove);
    window->orderFront(nullptr);
    EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(child->parentWindow(), window);
    // The parent moves by 100 on both axes, so the child goes from (70, 80) to (170, 180) and
    // keeps its offset.
    window->setFrameOrigin(NSMakePoint(150, 160));
    EXPECT_TRUE(CGRectEqualToRect(child->frame(), NSMakeRect(170, 180, 20, 20)));
    window->orderOut(nullptr);
    EXPECT_FALSE(child->isVisible());
    // The link is undone before the test gives up its reference to the child.
    window->removeChildWindow(child);
    EXPECT_EQ(child->parentWindow(), nullptr);
    child->release();
}

TEST_F(WindowTest, SheetsPostTheirNotificationsAndAnswerTheirHandler)
{
    std::vector<std::string> events;
    // Appends notification names to the vector that the sheet's handler also writes to, which
    // makes their relative order testable.
    struct Observer : NSObject {
        std::vector<std::string>* events;
        explicit Observer(std::vector<std::string>* e) : events(e) {}
        void seen(NSNotification* n) { events->push_back(n->name()->UTF8String()); }
        Class getClass() const override
        {
            static const NSClass cls("SheetObserver", NSObject::classObject(), {NS_METHOD(Observer, "seen:", seen)});
            return &cls;
        }
    };
    auto* observer = new Observer(&events);
    // The sender asked for is the parent window, not the sheet.
    for (NSString* name : {NSWindowWillBeginSheetNotification, NSWindowDidEndSheetNotification})
        NSNotificationCenter::defaultCenter()->addObserver(observer, sel_registerName("seen:"), name, window);
    NSWindow* sheet = AppKitTest::makeWindow(NSMakeRect(0, 0, 100, 40));
    window->orderFront(nullptr);
    window->beginSheet(sheet, [&events](NSModalResponse code) { events.push_back("handler " + std::to_string(code)); });
    EXPECT_EQ(window->attachedSheet(), sheet);
    EXPECT_TRUE(sheet->isSheet());
    EXPECT_TRUE(sheet->isVisible());
    window->endSheet(sheet, NSModalResponseOK);
    EXPECT_FALSE(sheet->isVisible());
    // NSModalResponseOK is 1. The handler runs between the two notifications, so code waiting for
    // the end of the sheet sees its result already handled.
    EXPECT_EQ(events,
              (std::vector<std::string>{"NSWindowWillBeginSheetNotification", "handler 1",
                                        "NSWindowDidEndSheetNotification"}));
    NSNotificationCenter::defaultCenter()->removeObserver(observer);
    observer->release();
    sheet->release();
}

TEST_F(WindowTest, ClosingAsksTheDelegateAndReleasesAWindowReleasedWhenClosed)
{
    // Answers the question whether to close with a flag the test can change, and counts the closes
    // that really happen.
    struct Delegate : NSObject {
        BOOL allow = NO;
        int willClose = 0;
        BOOL shouldClose(NSWindow*) { return allow; }
        void closing(NSNotification*) { ++willClose; }
        Class getClass() const override
        {
            static const NSClass cls("CloseDelegate", NSObject::classObject(),
                                     {NS_METHOD(Delegate, "windowShouldClose:", shouldClose),
                                      NS_METHOD(Delegate, "windowWillClose:", closing)});
            return &cls;
        }
    };
    auto* delegate = new Delegate;
    window->setDelegate(delegate);
    window->orderFront(nullptr);
    // Only asks. The refusal leaves the window up, and the count of 1 further down shows that no
    // closing notice was sent for it.
    window->performClose(nullptr);
    EXPECT_TRUE(window->isVisible()) << "the delegate said no";
    delegate->allow = YES;
    window->performClose(nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(delegate->willClose, 1);
    // The window lives on until TearDown, so it must forget the delegate before that is released.
    window->setDelegate(nullptr);
    delegate->release();

    // Released when closed: the window goes at the end of the pass.
    auto* pool = new NSAutoreleasePool;
    // Built directly, so it closes with the default setting of a new window.
    auto* transient = new NSWindow(NSMakeRect(0, 0, 10, 10), NSWindowStyleMaskTitled, NSBackingStoreBuffered, NO);
    // Raises the count to two. close gives up one when the pool drains, and the other keeps the
    // object alive so that its count can still be read.
    transient->retain();
    transient->close();
    pool->drain();
    EXPECT_EQ(transient->retainCount(), 1u) << "the autorelease of close was its own reference";
    transient->release();
}

TEST_F(WindowTest, AKeyWindowFreedWhileShownLeavesNoNotificationNamingIt)
{
    {
        // The window goes as this pool drains its notifications; the widget's
        // deactivation then must not add one naming the freed window.
        NSAutoreleaseScope pool;
        auto* shown = AppKitTest::makeWindow(NSMakeRect(300, 60, 120, 80));
        shown->makeKeyAndOrderFront(nullptr);
        auto* widget = qobject_cast<QWidget*>(shown->backingWidget());
        // Activation arrives through Qt's event queue, so events are processed until it shows, for
        // at most 50 rounds.
        for (int i = 0; i < 50 && QApplication::activeWindow() != widget; ++i)
            QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), widget);
        ASSERT_EQ(NSApp->keyWindow(), shown);
        // Released while still on screen and key, without ordering it out first. That is the case
        // under test.
        shown->release();
    }
    // A pointer left here would name a window that no longer exists.
    EXPECT_EQ(NSApp->keyWindow(), nullptr);
    EXPECT_EQ(NSApp->mainWindow(), nullptr);
}

TEST(NSWindowLevelTest, LevelsFallInTheirX11Bands)
{
    struct Case {
        NSWindowLevel level;
        NSWindow::LevelBand band;
    };
    // The rows sit at the edges of the bands: the icon level itself still counts as Desktop, -1 is
    // already Below, and only the normal level is Normal.
    const Case cases[] = {
        {kCGDesktopWindowLevel, NSWindow::LevelBand::Desktop},
        {kCGDesktopIconWindowLevel - 1, NSWindow::LevelBand::Desktop},
        {kCGDesktopIconWindowLevel, NSWindow::LevelBand::Desktop},
        {-1, NSWindow::LevelBand::Below},
        {NSNormalWindowLevel, NSWindow::LevelBand::Normal},
        {NSFloatingWindowLevel, NSWindow::LevelBand::Above},
        {kCGUtilityWindowLevel - 1, NSWindow::LevelBand::Above},
        {NSPopUpMenuWindowLevel, NSWindow::LevelBand::Above},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(NSWindow::bandOfLevel(c.level), c.band);
    }
    EXPECT_EQ(CGWindowLevelForKey(kCGDesktopIconWindowLevelKey), kCGDesktopIconWindowLevel);
    EXPECT_EQ(CGWindowLevelForKey(kCGNormalWindowLevelKey), 0);
    EXPECT_EQ(CGWindowLevelForKey(kCGUtilityWindowLevelKey), 19);
    // A key outside the known range falls back to the normal level.
    EXPECT_EQ(CGWindowLevelForKey(static_cast<CGWindowLevelKey>(99)), kCGNormalWindowLevel);
}

TEST(NSWindowControllerTest, ShowsAndClosesItsWindowAndFollowsIt)
{
    NSWindow* window = AppKitTest::makeWindow(NSMakeRect(0, 0, 50, 50));
    // Turned on beforehand, so the check below shows that the controller switched it off.
    window->setReleasedWhenClosed(YES);
    auto* controller = new NSWindowController(window);
    EXPECT_EQ(window->windowController(), controller);
    // The controller follows the window in the responder chain, so actions the window does not
    // handle can reach it.
    EXPECT_EQ(window->nextResponder(), controller);
    EXPECT_FALSE(window->isReleasedWhenClosed()) << "the controller keeps it";
    controller->showWindow(nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isKeyWindow());
    // The window must outlast its closing, since it is still read and released below.
    controller->close();
    EXPECT_FALSE(window->isVisible());
    controller->release();
    window->release();
}
