/*
 * Checks the script bar against its preferences and its stored list "barScripts": window level,
 * frame, items, drops, and when the bar may slide in. A test sets the defaults first, then makes a
 * Bar, because the controller builds its items as it is constructed. Items run scripts, so the
 * tests wait for them to go idle before they look at results or end. What the bar would store is
 * read from scriptData, which also lists bundles that have no item.
 */
#include "Application/ScriptBarController.h"

#include "Application/ScriptBarItem.h"
#include "Application/ScriptPopupWindow.h"
#include "ApplicationTestSupport.h"
#include "MainLoopTestSupport.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreGraphics/CGWindowLevel.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/ScriptInstance.h"
#include "Runtime/ScriptInstanceParametersController.h"
#include "Runtime/ScriptParameters.h"
#include "TestEnvironment.h"
#include "Units/Cocoa/Application.h"
#include "Units/Cocoa/Controls/NSPopover.h"
#include "Units/Cocoa/NSPasteboardUtilities.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace ApplicationTest;

namespace {

// A bar made from "barScripts" as the test set it, let go with the holder:
// its hold on itself (its own slide delegate) and its background's hold on
// it are broken first.
struct Bar {
    Bar() : bar(new TScriptBarController(nullptr)) {}
    // Stops the timer before anything else, so that it cannot fire on a bar being taken apart. The
    // release comes last, and the pool drains after it.
    ~Bar()
    {
        NSAutoreleaseScope pool;
        bar->invalidateTimer();
        bar->setDelegate(nullptr);
        if (TScriptBarBackgroundView* view = bar->backgroundView())
            view->setSlideWindow(nullptr);
        bar->window()->orderOut(nullptr);
        bar->release();
    }
    // A copy would release the same controller twice.
    Bar(const Bar&) = delete;
    Bar& operator=(const Bar&) = delete;

    NSScriptItemBar* items() const { return bar->itemBar(); }
    NSInteger count() const { return NSInteger(items()->items()->count()); }
    // The cast is unchecked, so the index has to be below count().
    NSScriptBarItem* item(NSInteger index) const { return static_cast<NSScriptBarItem*>(items()->itemAtIndex(index)); }
    std::vector<std::string> names() const
    {
        std::vector<std::string> all;
        for (NSInteger i = 0; i < count(); ++i)
            all.push_back(str(item(i)->script()->GetName()));
        return all;
    }
    // Collects the scripts of the items now in the bar and hands them to the shared helper. The
    // call is qualified because this member hides the function of the same name.
    bool waitIdle() const
    {
        std::vector<TDesktopScript*> scripts;
        for (NSInteger i = 0; i < count(); ++i)
            scripts.push_back(item(i)->script());
        return ApplicationTest::waitIdle(scripts);
    }
    // The "bundle" entries of what the bar would store.
    std::vector<std::string> storedBundles() const
    {
        std::vector<std::string> all;
        for (id entry : *bar->scriptData())
            all.push_back(str(static_cast<NSString*>(static_cast<NSDictionary*>(entry)->objectForKey("bundle"_ns))
                                  ->stringByExpandingTildeInPath()));
        return all;
    }

    TScriptBarController* bar;
};

CGFloat screenWidth()
{
    return NSScreen::mainScreen()->frame().size.width;
}

// Wraps a path the way a dragged file arrives, as a file URL. The path need not exist, which the
// refused drops rely on.
NSPasteboardItem* fileItem(const std::string& path)
{
    return NSPasteboardItemCommonTypes::itemWithFileURL(NSURL::fileURLWithPath(ns(path)));
}

}   // namespace

// Runs the modes in turn on one bar, since update has to move an existing window from level to
// level.
TEST(ScriptBarControllerTest, ModesSetTheWindowLevel)
{
    ScopedShellDefaults defaults;
    Bar made;
    NSWindow* window = made.bar->window();
    struct Case {
        SInt32 mode;
        NSWindowLevel level;
    };
    // Mode 5 is not one the bar gives a level to, so the level found must stay. The final 0 shows
    // that update still sets the level after that.
    const Case cases[] = {
        {0, CGWindowLevelForKey(kCGUtilityWindowLevelKey)},
        {1, CGWindowLevelForKey(kCGDesktopIconWindowLevelKey)},
        {5, NSFloatingWindowLevel},
        {0, CGWindowLevelForKey(kCGUtilityWindowLevelKey)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        // Puts the window on a level that neither other mode uses, so an untouched level can be
        // told from one that was set.
        if (c.mode == 5)
            window->setLevel(NSFloatingWindowLevel);
        TApplication::Prefs()->SetIntegerValue("scriptBarMode", c.mode);
        made.bar->update();
        EXPECT_EQ(window->level(), c.level);
    }
}

// Switches one bar through the styles and compares its measures. Style 3 is the one with tabs: the
// bar is as wide as its items, while the other styles span the screen.
TEST(ScriptBarControllerTest, StylesSetEdgeMarginAndWidth)
{
    ScopedShellDefaults defaults;
    TApplication::Prefs()->SetIntegerValue("scriptBarSize", 30);
    defaults.setScripts("barScripts",
                        {detailsFor(makeScriptBundle("One", "echo 1")), detailsFor(makeScriptBundle("Two", "echo 2"))});
    Bar made;
    ASSERT_EQ(made.count(), 2);
    ASSERT_TRUE(made.waitIdle());
    struct Case {
        SInt32 style;
        float exposedEdge;
        CGFloat margin;
        BOOL resizes;
        bool tabs;
    };
    // Style 7 behaves like 0 and comes straight after 3, so the row also shows that the margin,
    // width and edge of the tabs are undone again.
    const Case cases[] = {
        {0, 8, 12, NO, false},  {1, 8, 12, NO, false}, {2, 8, 12, NO, false},
        {3, 12, -2, YES, true}, {7, 8, 12, NO, false}, {0, 8, 12, NO, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style));
        TApplication::Prefs()->SetIntegerValue("scriptBarStyle", c.style);
        made.bar->update();
        // The new style is read first, then the items are laid out, and the window is fitted last,
        // so that the frames compared below all belong to the same style.
        made.bar->arrangeItems();
        made.bar->reposition();
        EXPECT_EQ(TScriptBarController::isTabs(), c.tabs);
        EXPECT_EQ(made.bar->exposedEdge(), c.exposedEdge);
        EXPECT_EQ(made.items()->itemMargin(), c.margin);
        EXPECT_EQ(made.items()->resizeToWidth(), c.resizes);
        // A bar that takes its width from its tabs must not be stretched along with the window.
        EXPECT_EQ(made.items()->autoresizingMask(), c.tabs ? NSViewNotSizable : NSViewWidthSizable);
        const NSRect frame = made.bar->window()->frame();
        const NSRect bar = made.items()->frame();
        EXPECT_EQ(bar.size.height, 30);
        if (c.tabs) {
            EXPECT_EQ(frame.size.width, bar.size.width) << "as wide as the tabs";
            EXPECT_LT(frame.size.width, screenWidth());
            // With tabs the window is 30 + 12 - 8 = 34 high and the bar starts at 4; otherwise it
            // is 38 high and the bar starts at 8. Either way the bar, 30 high, ends at the top of
            // the window: 4 + 30 = 34 and 8 + 30 = 38.
            EXPECT_EQ(frame.size.height, 30 + 12 - 8);
            EXPECT_EQ(bar.origin.y, 12 - 8);
        } else {
            EXPECT_EQ(frame.size.width, screenWidth());
            EXPECT_EQ(frame.size.height, 30 + 8);
            EXPECT_EQ(bar.origin.y, 8);
        }
    }
}

// Without a stored size the bar falls back to its default height instead of zero. The first bar is
// gone before the size is stored, so the second shows the stored value being read as a bar is
// made.
TEST(ScriptBarControllerTest, TheBarHasAHeightEvenWithoutAStoredSize)
{
    ScopedShellDefaults defaults;
    {
        Bar made;
        EXPECT_EQ(made.bar->barHeight(), TScriptBarController::kDefaultBarHeight);
        EXPECT_EQ(made.items()->frame().size.height, TScriptBarController::kDefaultBarHeight);
    }
    TApplication::Prefs()->SetIntegerValue("scriptBarSize", 44);
    Bar made;
    EXPECT_EQ(made.bar->barHeight(), 44);
    EXPECT_EQ(made.bar->window()->frame().size.height, 44 + 8);
    EXPECT_EQ(made.bar->slideEdge(), 2);
    EXPECT_EQ(made.bar->delegate(), made.bar);
    EXPECT_FALSE(made.bar->window()->isReleasedWhenClosed());
    EXPECT_FALSE(made.bar->window()->isVisible()) << "made, not shown";
}

// A bundle that cannot be found, say on a volume that is not mounted, gets no item but must
// survive the next save.
TEST(ScriptBarControllerTest, ItemsComeFromTheStoredDetailsAndAMissingBundleIsKept)
{
    ScopedShellDefaults defaults;
    {
        Bar empty;
        EXPECT_EQ(empty.count(), 0) << "no \"barScripts\"";
    }
    const std::string a = makeScriptBundle("Alpha", "echo a");
    const std::string b = makeScriptBundle("Beta", "echo b");
    const std::string gone = "/nonexistent/Unmounted.pendrel";
    // The absent bundle comes first, so item and entry indexes differ: Alpha is item 0 but entry
    // 1. Storing by item index alone would lose or move the absent one.
    defaults.setScripts("barScripts", {detailsFor(gone), detailsFor(a), detailsFor(b)});
    Bar made;
    ASSERT_TRUE(made.waitIdle());
    EXPECT_EQ(made.names(), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(made.storedBundles(), (std::vector<std::string>{gone, a, b})) << "the absent bundle keeps its place";
}

// The stored name wins over the bundle's own: the bundle is "Plain", the item reads "Renamed".
TEST(ScriptBarControllerTest, StoredPropertiesAreReadBack)
{
    ScopedShellDefaults defaults;
    const std::string a = makeScriptBundle("Plain", "echo a");
    NSMutableDictionary* properties = NSMutableDictionary::dictionary();
    properties->setObject(ns("Renamed"), "name"_ns);
    properties->setObject(ns("script.sh"), "script"_ns);
    properties->setObject(NSNumber::numberWithInt(2), "output"_ns);
    defaults.setScripts("barScripts",
                        {NSDictionary::dictionary({{"bundle"_ns, ns(a)}, {"properties"_ns, properties}})});
    Bar made;
    ASSERT_EQ(made.count(), 1);
    EXPECT_EQ(str(made.item(0)->text()), "Renamed");
    ASSERT_TRUE(made.waitIdle());
}

// Offers three files and expects one to be taken. The refused ones must leave the stored list
// alone, which the count of 1 confirms.
TEST(ScriptBarControllerTest, ADroppedBundleIsStoredWithItsPathAbbreviated)
{
    ScopedShellDefaults defaults;
    Bar made;
    const std::string home = std::getenv("HOME");
    const std::string folder = home + "/Widgets";
    TestEnvironment::runCommand({"mkdir", "-p", folder});
    const std::string made_ = makeScriptBundle("Dropped", "echo d");
    const std::string bundle = folder + "/Dropped.pendrel";
    // The bundle is made elsewhere and copied below the home folder, since only a path under it
    // can be shortened with a tilde.
    TestEnvironment::runCommand({"cp", "-R", made_, bundle});
    struct Case {
        std::string path;
        BOOL taken;
    };
    const Case cases[] = {
        {bundle, YES},
        {"/tmp/x.Pendrel", NO},
        {home + "/notes.txt", NO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(made.bar->itemBarInsertObjectForPasteboardItem(made.items(), fileItem(c.path), 0), c.taken);
    }
    NSArray* stored = NSUserDefaults::standardUserDefaults()->arrayForKey("barScripts"_ns);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->count(), 1u);
    auto* entry = static_cast<NSDictionary*>(stored->objectAtIndex(0));
    // A fresh drop stores its path and nothing else; there are no properties yet.
    EXPECT_EQ(entry->count(), 1u);
    EXPECT_EQ(str(static_cast<NSString*>(entry->objectForKey("bundle"_ns))), "~/Widgets/Dropped.pendrel");
    // The bar then makes the item at that index.
    NSBarItem* item = made.bar->itemBarCreatetem(made.items(), 0);
    ASSERT_TRUE(item);
    // Taking the drop stores an entry, and creating the item reads that entry; the item is in the
    // bar once it is inserted. The three steps go in this order with the same index.
    made.items()->insertItem(item, 0);
    EXPECT_EQ(made.names(), (std::vector<std::string>{"Dropped"}));
    ASSERT_TRUE(made.waitIdle());
}

// Follows one list through a drop, a move and a removal, and checks after each step that what
// would be stored has the order of the bar.
TEST(ScriptBarControllerTest, ItemsAddedMovedAndRemovedAreStoredInBarOrder)
{
    ScopedShellDefaults defaults;
    const std::string a = makeScriptBundle("A", "echo a");
    const std::string b = makeScriptBundle("B", "echo b");
    const std::string c = makeScriptBundle("C", "echo c");
    defaults.setScripts("barScripts", {detailsFor(a), detailsFor(b)});
    Bar made;
    ASSERT_TRUE(made.waitIdle());

    // Added by a drop at the front.
    ASSERT_TRUE(made.bar->itemBarInsertObjectForPasteboardItem(made.items(), fileItem(c), 0));
    made.items()->insertItem(made.bar->itemBarCreatetem(made.items(), 0), 0);
    EXPECT_EQ(made.storedBundles(), (std::vector<std::string>{c, a, b}));

    // Moved behind the others.
    made.items()->moveItem(made.item(0), 2);
    EXPECT_EQ(made.storedBundles(), (std::vector<std::string>{a, b, c}));

    // Removed through its menu: its instance is unloaded first.
    NSScriptBarItem* removed = NSRetain(made.item(1));
    TScriptInstance* instance = removed->instance();
    ASSERT_TRUE(instance);
    // The unload shows in the printed output, so the capture has to start before the removal and
    // end right after it.
    testing::internal::CaptureStdout();
    removed->remove(nullptr);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("- unload: B"), std::string::npos);
    EXPECT_EQ(removed->instance(), nullptr);
    EXPECT_EQ(removed->itemBar(), nullptr);
    EXPECT_EQ(made.storedBundles(), (std::vector<std::string>{a, c}));
    removed->release();
    ASSERT_TRUE(made.waitIdle());
}

// The bar must not slide in under an open popup, and must be free to do so again once the popup
// has closed, whether it closed fully shown or halfway through its fade.
TEST(ScriptBarControllerTest, TheBarStaysOutWhileAnItemShowsItsPopup)
{
    ScopedShellDefaults defaults;
    defaults.setScripts("barScripts",
                        {detailsFor(makeScriptBundle("Pop", "echo pop", "<key>barKind</key><integer>1</integer>"))});
    Bar made;
    ASSERT_TRUE(made.waitIdle());
    EXPECT_TRUE(made.bar->slideWindowShouldClose(nullptr));
    NSScriptBarItem* item = made.item(0);
    for (const bool fadedIn : {true, false}) {
        SCOPED_TRACE(fadedIn ? "closed once shown" : "closed while it fades in");
        item->openPopup();
        EXPECT_TRUE(item->isOpen());
        EXPECT_FALSE(made.bar->slideWindowShouldClose(nullptr));
        EXPECT_FALSE(made.bar->shouldClose()) << "so leaving it does not slide it in";
        if (fadedIn) {
            ASSERT_TRUE(MainLoopTest::runUntil([&] { return item->popupWindow()->isFadedIn(); }, kDeadline));
            ASSERT_TRUE(made.waitIdle());
        } else {
            // Nothing has run the main loop since the popup opened, so the fade cannot have
            // finished and the close below interrupts it.
            EXPECT_FALSE(item->popupWindow()->isFadedIn());
        }
        item->popupWindow()->close();
        // The item learns of the close while the loop runs, so its state is waited for and not
        // checked at once.
        ASSERT_TRUE(MainLoopTest::runUntil([&] { return !item->isOpen(); }, kDeadline));
        EXPECT_TRUE(made.bar->slideWindowShouldClose(nullptr));
    }
}

// A refresh refused while the bar is in is remembered, not dropped. Sliding out clears the note
// and starts the run.
TEST(ScriptBarControllerTest, SlidingOutRunsTheRefreshesDeclinedWhileIn)
{
    ScopedShellDefaults defaults;
    defaults.setScripts("barScripts",
                        {detailsFor(makeScriptBundle("Picture", "echo p", "<key>barKind</key><integer>2</integer>"))});
    Bar made;
    ASSERT_TRUE(made.waitIdle());
    NSScriptBarItem* item = made.item(0);
    EXPECT_FALSE(made.items()->isVisible());
    // With no animation time the bar is out when slideOut returns, and the checks after it need no
    // loop.
    made.bar->setAnimationDuration(0);
    item->scriptInstanceShouldRefresh();   // the first question, whatever it was
    EXPECT_FALSE(item->scriptInstanceShouldRefresh()) << "the bar is in";
    EXPECT_TRUE(item->refreshAfterBarExpands());
    made.bar->slideOut();
    EXPECT_TRUE(made.items()->isVisible());
    EXPECT_FALSE(item->refreshAfterBarExpands());
    EXPECT_TRUE(item->script()->IsRunning()) << "the declined refresh runs as the bar comes out";
    EXPECT_TRUE(item->scriptInstanceShouldRefresh()) << "out, it may run";
    ASSERT_TRUE(made.waitIdle());
}

// Posts the notification by hand to show that the bar gives the focus back even when the popover
// that closed was not one of its items'.
TEST(ScriptBarControllerTest, AClosedPopupOrPopoverHandsTheFocusBack)
{
    ScopedShellDefaults defaults;
    defaults.setScripts("barScripts", {detailsFor(makeScriptBundle("Any", "echo a"))});
    Bar made;
    ASSERT_TRUE(made.waitIdle());
    made.bar->setAnimationDuration(0);
    made.bar->slideOut();
    ASSERT_TRUE(made.bar->isExpanded());
    // The real pointer may be anywhere on the screen, so the expected result depends on it. It is
    // read before the notification, because the bar's window may move after that.
    const bool pointerOver = NSPointInRect(NSEvent::mouseLocation(), made.bar->window()->frame());
    testing::internal::CaptureStdout();
    // Any popover of the application that closes, while the item has none open.
    NSNotificationCenter::defaultCenter()->postNotificationName(NSPopoverDidCloseNotification, made.bar);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("barItemRelinquishedFocus\n"), std::string::npos);
    EXPECT_EQ(made.bar->isCollapsed(), !pointerOver) << "slid in unless the pointer is over it";
}

// Takes the real way through an item's argument popover: as long as it is open the bar may not
// slide in, and closing it has to end in the same handover of the focus.
TEST(ScriptBarControllerTest, AnOpenArgumentPopoverKeepsTheBarOutAndHandsTheFocusBackWhenItCloses)
{
    ScopedShellDefaults defaults;
    defaults.setScripts("barScripts", {detailsFor(makeScriptBundle("Args", "echo a"))});
    Bar made;
    ASSERT_TRUE(made.waitIdle());
    made.bar->showWindow(nullptr);
    made.bar->setAnimationDuration(0);
    made.bar->slideOut();
    NSScriptBarItem* item = made.item(0);
    item->editArguments(nullptr);
    ASSERT_TRUE(item->isPopoverOpen());
    EXPECT_TRUE(item->parametersController()->isShown());
    EXPECT_FALSE(made.bar->slideWindowShouldClose(nullptr));

    testing::internal::CaptureStdout();
    bool closed = false;
    {
        // The closed controller goes here, and the refresh it starts as it goes
        // is waited for below, not left running past the end of the test.
        NSAutoreleaseScope pool;
        item->parametersController()->close();
        closed = MainLoopTest::runUntil([&] { return !item->isPopoverOpen(); }, kDeadline);
    }
    const std::string output = testing::internal::GetCapturedStdout();
    // Asserted after the captured output has been fetched. A failed assertion returns from the
    // test, and doing so earlier would leave the capture running for the tests that follow.
    ASSERT_TRUE(closed);
    EXPECT_NE(output.find("barItemRelinquishedFocus\n"), std::string::npos);
    EXPECT_TRUE(made.bar->slideWindowShouldClose(nullptr));
    ASSERT_TRUE(made.waitIdle());
    // Undoes showWindow before the holder takes the bar apart.
    made.bar->close();
}

// The parameter is added to the model in memory and is not in the bundle on disk, so the second
// bar can know it only from the stored list.
TEST(ScriptBarControllerTest, ArgumentsEditedSinceLaunchAreStoredAndReadBack)
{
    ScopedShellDefaults defaults;
    defaults.setScripts("barScripts", {detailsFor(makeScriptBundle("Weather", "echo w"))});
    NSArray* stored = nullptr;
    {
        Bar made;
        ASSERT_TRUE(made.waitIdle());
        TDesktopScript* model = made.item(0)->script();
        model->AddParameter(TScriptTextParameter::Parameter("City", "city", ns("Paris")));
        // Differs from the value the parameter was made with, so reading "Oslo" later proves that
        // the edit was stored and not the first value.
        model->GetParameter(0)->SetValue(ns("Oslo"));
        // Retained because it is used after the bar that made it has gone.
        stored = NSRetain(made.bar->scriptData());
    }
    NSUserDefaults::standardUserDefaults()->setObject(stored, "barScripts"_ns);
    stored->release();
    Bar again;
    ASSERT_EQ(again.count(), 1);
    ASSERT_TRUE(again.item(0)->script()->GetParameter(0));
    EXPECT_EQ(str(again.item(0)->script()->GetParameter(0)->GetStringValue()), "Oslo");
    ASSERT_TRUE(again.waitIdle());
}
