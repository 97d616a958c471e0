// The menu, event, screen and application groups.
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "ScopedEnvironment.h"
#include "TestEnvironment.h"
#include "Units/Cocoa/NSApplicationUtilities.h"
#include "Units/Cocoa/NSEventUtilities.h"
#include "Units/Cocoa/NSMenuItemUtilities.h"
#include "Units/Cocoa/NSMenuUtilities.h"
#include "Units/Cocoa/NSRunningApplicationUtilities.h"
#include "Units/Cocoa/NSScreenUtilities.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {

// Passes the same text with and without modifiers, so a test behaves the same whichever of the two
// the code reads.
NSEvent* key(const char* characters, NSEventModifierFlags flags = 0)
{
    NSString* text = NSString::stringWithUTF8String(characters);
    return NSEvent::keyEventWithType(NSEventTypeKeyDown, NSZeroPoint, flags, 0, 0, nullptr, text, text, NO, 0);
}

// Compares exactly; the screen frames here are whole numbers, so no tolerance is needed.
bool sameRect(NSRect a, NSRect b)
{
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
        a.size.height == b.size.height;
}

}   // namespace

TEST(NSMenuItemUtilitiesTest, ItemsMadeInOneCall)
{
    const SEL open = sel_registerName("open:");
    NSMenuItem* plain = NSMenuItemUtilities::itemWithTitle("Open"_ns, open, nullptr);
    EXPECT_EQ(plain->target(), nullptr) << "a nil target leaves the action to the responder chain";
    EXPECT_EQ(plain->action(), open);
    EXPECT_EQ(plain->keyEquivalent()->length(), 0u);
    // The autorelease pool still owns this one reference, so the test must not release the item.
    // The objects made with new below are released by hand.
    EXPECT_EQ(plain->retainCount(), 1u) << "autoreleased";
    auto* target = new NSObject;
    EXPECT_EQ(NSMenuItemUtilities::itemWithTitle("Open"_ns, open, target)->target(), target);
    // The casts choose the overload: an NSInteger becomes the tag, an id the represented object.
    EXPECT_EQ(NSMenuItemUtilities::itemWithTitle("Tagged"_ns, open, nullptr, NSInteger(9))->tag(), 9);
    EXPECT_EQ(NSMenuItemUtilities::itemWithTitle("Object"_ns, open, nullptr, id(target))->representedObject(), target);
    auto* submenu = new NSMenu("Sub"_ns);
    NSMenuItem* parent = NSMenuItemUtilities::itemWithTitle("More"_ns, submenu);
    EXPECT_EQ(parent->submenu(), submenu);
    EXPECT_EQ(parent->action(), nullptr);

    NSMenuItemUtilities::setChecked(plain, YES);
    EXPECT_EQ(plain->state(), NSControlStateValueOn);
    EXPECT_TRUE(NSMenuItemUtilities::checkedState(plain));
    // Mixed is neither on nor off, so a test for "not off" would wrongly report it as checked.
    plain->setState(NSControlStateValueMixed);
    EXPECT_FALSE(NSMenuItemUtilities::checkedState(plain)) << "only the on state counts";

    auto* menu = new NSMenu(nullptr);
    menu->addItem(plain);
    NSMenuUtilities::setMenuItemChecked(menu, NO, 0);
    EXPECT_EQ(plain->state(), NSControlStateValueOff);
    // NSMenu raises an exception for an index out of range, so the helper has to check both ends
    // itself before it asks for the item.
    NSMenuUtilities::setMenuItemChecked(menu, YES, 5);   // no such item: nothing
    NSMenuUtilities::setMenuItemChecked(menu, YES, -1);
    menu->release();
    submenu->release();
    target->release();
}

TEST(NSEventUtilitiesTest, ModifierTestsAndKeys)
{
    // Two modifiers at once show that a single flag is tested and the flags aren't compared as a
    // whole.
    NSEvent* commandShift = key("s", NSEventModifierFlagCommand | NSEventModifierFlagShift);
    EXPECT_TRUE(NSEventUtilities::isCommandKeyDown(commandShift)) << "whatever else is held";
    EXPECT_TRUE(NSEventUtilities::isShiftKeyDown(commandShift));
    EXPECT_FALSE(NSEventUtilities::isOptionKeyDown(commandShift));
    EXPECT_FALSE(NSEventUtilities::isControlKeyDown(commandShift));
    EXPECT_TRUE(NSEventUtilities::isControlKeyDown(key("a", NSEventModifierFlagControl)));
    EXPECT_TRUE(NSEventUtilities::isOptionKeyDown(key("a", NSEventModifierFlagOption)));

    struct Case {
        const char* text;
        UniChar unicode;
        unsigned char byte;
        bool isReturn;
    };
    // Character 3 is what the Enter key of the keypad sends, so it counts as return just like 13.
    // An empty string gives 0 for both values instead of reading past its end. The accented letter
    // would fit in a byte as 0xE9, yet 0 is expected.
    const Case cases[] = {
        {"a", 'a', 'a', false},
        {"\r", 13, 13, true},
        {"\x03", 3, 3, true},
        {"", 0, 0, false},
        {"\xC3\xA9", 0xE9, 0, false},   // é: no single byte of its own
        {"\xE2\x82\xAC", 0x20AC, 0, false},   // €
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NSEvent* event = key(c.text);
        EXPECT_EQ(NSEventUtilities::keyUnicode(event), c.unicode);
        EXPECT_EQ(NSEventUtilities::keyChar(event), c.byte);
        EXPECT_EQ(NSEventUtilities::isReturnKey(event), c.isReturn ? YES : NO);
    }
    // The time depends on the machine, so only its sign can be checked.
    EXPECT_GE(NSEventUtilities::timeSinceLastEvent(), 0);
}

TEST(NSEventUtilitiesTest, LocationsInViewsAndMouseEventsFromTheCurrentEvent)
{
    auto* window = new NSWindow(NSMakeRect(0, 0, 100, 100), NSWindowStyleMaskTitled, NSBackingStoreBuffered, NO);
    // Keeps closing from releasing the window, as the test does that itself at the end.
    window->setReleasedWhenClosed(NO);
    auto* view = new NSView(NSMakeRect(10, 20, 50, 50));
    window->contentView()->addSubview(view);
    // Shift, the time 5 and a click count of 2 are set on purpose, so that it shows below which
    // values a new event takes over from this one.
    NSEvent* click = NSEvent::mouseEventWithType(NSEventTypeLeftMouseDown, NSMakePoint(30, 40),
                                                 NSEventModifierFlagShift, 5, window->windowNumber(), nullptr, 3, 2, 1);
    // The view starts at (10, 20) in the window, so (30, 40) becomes (20, 20) inside it.
    const NSPoint local = NSEventUtilities::locationInView(click, view);
    EXPECT_EQ(local.x, 20);
    EXPECT_EQ(local.y, 20);

    // Made inside the dispatch of the click, as a view would.
    struct Recorder : NSView {
        using NSView::NSView;
        NSEvent* made = nullptr;
        void mouseDown(NSEvent*) override
        {
            // The new event is autoreleased and would not be sure to outlive the dispatch, so it
            // is retained here and released near the end of the test.
            made = NSRetain(NSEventUtilities::mouseEventWithType(NSEventTypeLeftMouseDragged));
        }
    };
    // Covers the content area and is added last, so it lies above the first view and receives the
    // click at (30, 40).
    auto* recorder = new Recorder(NSMakeRect(0, 0, 100, 100));
    window->contentView()->addSubview(recorder);
    window->makeKeyAndOrderFront(nullptr);
    // While the application dispatches the click it is the current event, and the helper takes
    // location and window from there. Called outside a dispatch, it would have no click to start
    // from.
    NSApplication::sharedApplication()->sendEvent(click);
    ASSERT_NE(recorder->made, nullptr);
    EXPECT_EQ(recorder->made->type(), NSEventTypeLeftMouseDragged);
    EXPECT_EQ(recorder->made->locationInWindow().x, 30);
    EXPECT_EQ(recorder->made->windowNumber(), window->windowNumber());
    // The click had Shift and a count of 2, so zeros here show that modifiers and click count are
    // not copied.
    EXPECT_EQ(recorder->made->modifierFlags(), 0u);
    EXPECT_EQ(recorder->made->clickCount(), 0);
    EXPECT_GT(recorder->made->timestamp(), 0);
    recorder->made->release();
    window->orderOut(nullptr);
    recorder->release();
    view->release();
    window->release();
}

TEST(NSApplicationUtilitiesTest, NameSandboxAndFolders)
{
    NSApplication* app = NSApplication::sharedApplication();
    // The tests' main bundle is the fixture folder "Images".
    EXPECT_STREQ(NSApplicationUtilities::name(app)->UTF8String(), "Images");
    {
        // The answer depends on whether this variable is set. Both cases run in the same process,
        // so a result remembered from the first call would fail the second.
        ScopedEnvironment none{{"APP_SANDBOX_CONTAINER_ID", nullptr}};
        EXPECT_FALSE(NSApplicationUtilities::isSandboxed(app));
    }
    {
        ScopedEnvironment set{{"APP_SANDBOX_CONTAINER_ID", "com.example.box"}};
        EXPECT_TRUE(NSApplicationUtilities::isSandboxed(app));
    }
    const std::string support = std::string(std::getenv("XDG_DATA_HOME")) + "/Images";
    EXPECT_EQ(std::string(NSApplicationUtilities::sharedSupportFolder(app)->UTF8String()), support);
    EXPECT_NE(NSApplicationUtilities::libraryFolder(app), nullptr);
    auto* delegate = new NSObject;
    // The application object is shared by the whole process, and it doesn't retain its delegate.
    // The old one is therefore put back before the temporary one is released, or a dangling
    // pointer would remain.
    id previous = app->delegate();
    app->setDelegate(delegate);
    EXPECT_EQ(NSApplicationUtilities::controller(app), delegate);
    app->setDelegate(previous);
    delegate->release();
}

TEST(NSApplicationUtilitiesTest, OpenFilesReachesTheDelegateOfThisApplication)
{
    // Stands in for an application delegate and records the paths in the order they arrive.
    struct Opener : NSObject {
        std::vector<std::string> paths;
        void openFiles(NSApplication*, NSArray* list)
        {
            for (id path : *list)
                paths.push_back(static_cast<NSString*>(path)->UTF8String());
        }
        // The delegate is called by selector, so the class has to list application:openFiles: with
        // the method that answers it. Being static, the class object is made once and stays valid
        // for later calls.
        Class getClass() const override
        {
            static const NSClass cls("FileOpener", NSObject::classObject(),
                                     {NS_METHOD(Opener, "application:openFiles:", openFiles)});
            return &cls;
        }
    };
    NSApplication* app = NSApplication::sharedApplication();
    auto* opener = new Opener;
    id previous = app->delegate();
    app->setDelegate(opener);
    // The second name holds a space, which shows that paths travel as separate strings and aren't
    // split or joined on the way.
    NSApplicationUtilities::openFiles(app, NSArray::arrayWithObjects({"/tmp/a.pendrel"_ns, "/tmp/b c.pendspace"_ns}));
    EXPECT_TRUE(opener->paths.empty()) << "delivered at the next pass, as an event";
    // Delivery needs a running loop, so it is turned until the paths arrive or the limit of 5 is
    // reached. Without the limit a lost event would hang the test.
    ASSERT_TRUE(CFRunLoopRunUntil([opener] { return !opener->paths.empty(); }, 5));
    EXPECT_EQ(opener->paths, (std::vector<std::string>{"/tmp/a.pendrel", "/tmp/b c.pendspace"}));
    app->setDelegate(previous);
    opener->release();
}

TEST(NSRunningApplicationUtilitiesTest, BundlePathAndSerialNumber)
{
    NSRunningApplication* current = NSRunningApplication::currentApplication();
    EXPECT_STREQ(NSRunningApplicationUtilities::bundlePath(current)->UTF8String(),
                 NSBundle::mainBundle()->bundlePath()->UTF8String());
    // The process id is carried in the low half of the serial number and the high half stays 0; a
    // null application gives a low half of 0.
    const ProcessSerialNumber psn = NSRunningApplicationUtilities::process(current);
    EXPECT_EQ(psn.highLongOfPSN, 0u);
    EXPECT_EQ(psn.lowLongOfPSN, UInt32(getpid()));
    const ProcessSerialNumber none = NSRunningApplicationUtilities::process(nullptr);
    EXPECT_EQ(none.lowLongOfPSN, 0u);
}

TEST(NSScreenUtilitiesTest, TheOneScreenIsTheBaseScreen)
{
    NSScreen* base = NSScreenUtilities::baseScreen();
    ASSERT_NE(base, nullptr);
    const NSRect frame = base->frame();
    // The menu bar takes 22 units off the top. In y-up coordinates the origin stays at 0 and only
    // the height shrinks. The local frame counts from the top, so there the origin moves to 22
    // with the same height.
    EXPECT_TRUE(sameRect(NSScreenUtilities::frameExcludingMenuBar(base),
                         NSMakeRect(0, 0, frame.size.width, frame.size.height - 22)));
    EXPECT_TRUE(
        sameRect(NSScreenUtilities::localFrame(base), NSMakeRect(0, 22, frame.size.width, frame.size.height - 22)));
    EXPECT_TRUE(sameRect(NSScreenUtilities::boundingFrameForDevices(), frame));
    const CGDirectDisplayID id = NSScreenUtilities::displayID(base);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(NSScreenUtilities::screenForDisplay(id), base);
    // With a single screen the next number belongs to no display, so null is expected and not the
    // base screen as a fallback.
    EXPECT_EQ(NSScreenUtilities::screenForDisplay(id + 1), nullptr);
    const NSRect bounds = NSScreenUtilities::availablePositioningBounds(base);
    EXPECT_GT(bounds.size.width, 0);
}

// Runs in a child with two offscreen screens: the main one at (0, 0, 1440,
// 900) and a second at (1440, 100, 1024, 768) in screen coordinates, which
// is Qt's (1440, 32) since Qt counts from the top.
TEST(NSScreenUtilitiesTwoScreensTest, FramesOfTwoScreens)
{
    // Needs two screens, which an ordinary run doesn't have, so it steps aside unless the parent
    // has set the variable.
    if (!std::getenv("PENDRELS_TEST_SCREENS"))
        GTEST_SKIP() << "runs in the child that NSScreenUtilitiesTest.TwoScreens starts";
    NSArray* screens = NSScreen::screens();
    // Stops unless there are two screens, since the next lines index the array directly.
    ASSERT_EQ(screens->count(), 2u);
    auto* main = static_cast<NSScreen*>(screens->objectAtIndex(0));
    auto* second = static_cast<NSScreen*>(screens->objectAtIndex(1));
    EXPECT_TRUE(sameRect(main->frame(), NSMakeRect(0, 0, 1440, 900)));
    EXPECT_TRUE(sameRect(second->frame(), NSMakeRect(1440, 100, 1024, 768)));
    EXPECT_EQ(NSScreenUtilities::baseScreen(), main);
    EXPECT_TRUE(sameRect(NSScreenUtilities::frameExcludingMenuBar(main), NSMakeRect(0, 0, 1440, 878)));
    EXPECT_TRUE(sameRect(NSScreenUtilities::localFrame(main), NSMakeRect(0, 22, 1440, 878)));
    // The top of the second screen is at 100 + 768 = 868, which is 900 - 868 = 32 below the top of
    // the main one. It has no menu bar, so its height stays whole.
    EXPECT_TRUE(sameRect(NSScreenUtilities::localFrame(second), NSMakeRect(1440, 32, 1024, 768)));
    EXPECT_TRUE(sameRect(NSScreenUtilities::frameExcludingMenuBar(second), second->frame()));
    // The union of both: 1440 + 1024 = 2464 wide, and 900 high because the second screen ends
    // lower, at 868.
    EXPECT_TRUE(sameRect(NSScreenUtilities::boundingFrameForDevices(), NSMakeRect(0, 0, 2464, 900)));
    EXPECT_NE(NSScreenUtilities::displayID(main), NSScreenUtilities::displayID(second));
    EXPECT_EQ(NSScreenUtilities::screenForDisplay(NSScreenUtilities::displayID(second)), second);
}

TEST(NSScreenUtilitiesTest, TwoScreens)
{
    std::string log;
    // The screen setup belongs to a process, so the two-screen test runs in a child started from
    // this same program, with a filter that picks just that test.
    const int status = TestEnvironment::runSelfOnTwoScreens("NSScreenUtilitiesTwoScreensTest.*", log);
    EXPECT_EQ(status, 0) << log;
    // A skipped test still exits with 0, so the status alone would pass if the child never got its
    // variable. Searching the log makes sure that the checks really ran.
    EXPECT_EQ(log.find("[  SKIPPED ]"), std::string::npos) << log;
}
