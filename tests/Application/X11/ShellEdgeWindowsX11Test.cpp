// The drawer and the script bar on a real desktop: an X server, a window
// manager and (under openbox and icewm) a compositor that
// scripts/run-x11-tests started; the pointer is moved and clicked through
// XTEST. PENDRELS_KEEP_TEST_IMAGES=<folder> keeps a screenshot of each.
#include "Application/ScriptBarController.h"

#include "Application/ScriptBarItem.h"
#include "Application/ScriptDrawer.h"
#include "Application/ScriptPopupWindow.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSTextView.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/Globals.h"
#include "Runtime/ScriptInstance.h"
#include "Runtime/ScriptOutputController.h"
#include "TestEnvironment.h"
#include "Units/Cocoa/Application.h"
#include "Units/Cocoa/NSViewUtilities.h"
#include "X11TestSupport.h"

#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <sys/stat.h>

namespace {

using X11Test::settle;
using X11Test::xid;

// Converts as UTF-8 and stops at the first NUL byte.
NSString* ns(const std::string& text)
{
    return NSString::stringWithUTF8String(text.c_str());
}

// Writes a small widget bundle, an info.plist and a shell script, and returns its path. The keys
// argument is raw plist XML placed inside the dictionary, and the name goes in unescaped, so both
// must already be valid XML. The script argument is the body that follows the #! line.
std::string makeBundle(const std::string& name, const std::string& script, const std::string& keys = "")
{
    const std::string bundle = TestEnvironment::makeRealTemporaryFolder("x11") + "/" + name + ".pendrel";
    ::mkdir(bundle.c_str(), 0755);
    TestEnvironment::writeFile(bundle + "/info.plist",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                               "<key>name</key><string>" +
                                   name +
                                   "</string><key>script</key><string>script.sh</string>"
                                   "<key>output</key><integer>2</integer>" +
                                   keys + "\n</dict>\n</plist>\n");
    TestEnvironment::writeFile(bundle + "/script.sh", "#!/bin/sh\n" + script + "\n");
    ::chmod((bundle + "/script.sh").c_str(), 0755);
    // Comes last, when the plist and the executable script are both in place.
    TQuorvaneApplication::addInstalledScript(NSApp, ns(bundle));
    return bundle;
}

// Replaces the whole list stored under the key with one dictionary per bundle, in the order given.
// The tests call it before they make the bar or drawer that is to show those widgets.
void storeScripts(const char* key, const std::vector<std::string>& bundles)
{
    auto* entries = NSMutableArray::array();
    for (const std::string& bundle : bundles)
        entries->addObject(NSDictionary::dictionary({{"bundle"_ns, ns(bundle)}}));
    NSUserDefaults::standardUserDefaults()->setObject(entries, ns(key));
}

// Gives the tests a real screen, known bar preferences and a pointer they can move. Two coordinate
// systems meet here: the pointer and pixel reads use X coordinates, with y growing downwards,
// while window frames have y growing upwards.
class ShellEdgeWindowsX11Test : public X11Test::DisplayTest {
protected:
    void SetUp() override
    {
        X11Test::DisplayTest::SetUp();
        // A skip in the base class returns from that function alone, so without this check the
        // lines below would still run.
        if (IsSkipped())
            return;
        primary = QGuiApplication::primaryScreen()->geometry();
        // Set before each test, which also undoes the bar style that another test leaves behind.
        // The hover delay is kept short because the tests rest the pointer and wait for a window
        // to slide out.
        TPreferenceHandler* prefs = TApplication::Prefs();
        prefs->SetFloatValue("mouseHoverDelay", 0.3f);
        prefs->SetIntegerValue("scriptBarSize", 30);
        prefs->SetIntegerValue("scriptBarStyle", 0);
        prefs->SetIntegerValue("scriptBarMode", 0);
    }

    // The pointer where a user would move it, in X coordinates.
    void movePointer(int x, int y)
    {
        // A detail of 0 makes the motion absolute, measured from the root window's corner. The
        // flush matters: without it the request could sit in the connection's buffer while the
        // test waits for its effect.
        xcb_test_fake_input(display->connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, display->root(), int16_t(x),
                            int16_t(y), 0);
        xcb_flush(display->connection());
    }

    // Does nothing unless the variable names a folder. The window manager's name is part of the
    // file name, so runs under different managers do not overwrite each other's pictures.
    void screenshot(const std::string& name) const
    {
        const char* folder = std::getenv("PENDRELS_KEEP_TEST_IMAGES");
        if (!folder)
            return;
        QGuiApplication::primaryScreen()->grabWindow(0).toImage().save(
            QString::fromStdString(std::string(folder) + "/" + name + "-" + wm + ".png"));
    }

    // A bar from "barScripts", shown; let go with its holds broken.
    TScriptBarController* showBar()
    {
        // The caller owns this reference and gives it up through releaseBar().
        auto* bar = new TScriptBarController(nullptr);
        bar->showWindow(nullptr);
        // An EXPECT, because ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(settle([&] { return display->isViewable(xid(bar->window())); }));
        return bar;
    }
    static void releaseBar(TScriptBarController* bar)
    {
        // The timer, the delegate and the background view's link to the slide window are cut
        // before the window closes and showBar()'s reference is dropped.
        bar->invalidateTimer();
        bar->setDelegate(nullptr);
        bar->backgroundView()->setSlideWindow(nullptr);
        bar->close();
        bar->release();
    }
    // A missing script counts as idle. The result is false if the script is still running when the
    // wait gives up.
    static bool idle(TDesktopScript* script)
    {
        return settle([&] { return !script || !script->IsRunning(); }, 10);
    }

    // The primary screen in X coordinates; it need not start at (0, 0), so the tests add its
    // origin to every position.
    QRect primary;
};

}   // namespace

TEST_F(ShellEdgeWindowsX11Test, TheDrawerSlidesOutAtItsEdgeAndBack)
{
    if (wm == "fluxbox")
        GTEST_SKIP() << "under fluxbox the parked strip never hears the resting pointer, as the edge window's own test";
    // Holds the autoreleased strings, arrays and dictionaries made along the way until the test
    // ends.
    NSAutoreleaseScope pool;
    // White text on half-transparent black, with 6 points of padding, shared by both widgets.
    const std::string look = "<key>textColor</key><array><real>1</real><real>1</real><real>1</real><real>1</real>"
                             "</array><key>backgroundColor</key><array><real>0</real><real>0</real><real>0</real>"
                             "<real>0.5</real></array><key>padding</key><integer>6</integer>";
    storeScripts(
        "sideBarScripts",
        {makeBundle("Uptime", "echo 'up 3 days, 4:12'", look), makeBundle("Disks", "df -h / | tail -1", look)});
    TApplication::Prefs()->SetBooleanValue("scriptDrawerBackgroundColor", true);
    TApplication::Prefs()->SetColorValue("scriptDrawerBackgroundColor", {0.22f, 0.27f, 0.33f, 1});
    TScriptDrawer* drawer = TScriptDrawer::slidingDrawerForEdge(0, 240);
    NSWindow* window = drawer->window();
    drawer->open();
    ASSERT_TRUE(settle([&] { return display->isViewable(xid(window)); }));
    // Leaves the window manager time to move the newly mapped window, so that reposition() has the
    // last word.
    X11Test::pause(0.5);
    // A window manager may pull a window that maps mostly off screen back in.
    drawer->slideWindow()->reposition();
    // The drawer is 240 wide, so at x = -228 a strip of 240 - 228 = 12 points stays on the screen.
    ASSERT_TRUE(settle([&] { return window->frame().origin.x == -228; }, 3)) << wm << " " << window->frame().origin.x;

    const int middle = primary.y() + primary.height() / 2;
    // Starts well outside the drawer, so the next move is a fresh entry into the strip; x = 3 is
    // inside its 12 points.
    movePointer(primary.x() + 300, middle);
    X11Test::pause(0.3);
    movePointer(primary.x() + 3, middle);
    EXPECT_TRUE(settle([&] { return drawer->slideWindow()->isExpanded(); }, 10)) << wm << ": resting slides it out";
    EXPECT_EQ(window->frame().origin.x, 0) << wm;
    X11Test::pause(0.5);
    screenshot("drawer");

    movePointer(primary.x() + 500, middle);
    // Waits for the animation to end as well, or the position read below could be one from the
    // middle of the slide.
    EXPECT_TRUE(
        settle([&] { return drawer->slideWindow()->isCollapsed() && !drawer->slideWindow()->isAnimating(); }, 10))
        << wm << ": leaving slides it back";
    X11Test::pause(0.3);
    // openbox keeps a moved window 24 pixels on screen.
    EXPECT_LE(window->frame().origin.x, -204) << wm;

    drawer->close();
    EXPECT_TRUE(settle([&] { return !display->isViewable(xid(window)); }));
    drawer->release();
    // Preferences outlast the drawer, so the colour is removed for the tests that follow.
    TApplication::Prefs()->RemoveValue("scriptDrawerBackgroundColor");
}

TEST_F(ShellEdgeWindowsX11Test, TheBarHidesAtTheTopAndComesOutWhenThePointerRestsThere)
{
    if (wm == "fluxbox")
        GTEST_SKIP() << "under fluxbox the parked strip never hears the resting pointer, as the edge window's own test";
    NSAutoreleaseScope pool;
    storeScripts("barScripts", {makeBundle("Load", "printf ' 0.42 \\n'", "<key>defaultFont</key><true/>")});
    TScriptBarController* bar = showBar();
    NSWindow* window = bar->window();
    X11Test::pause(0.5);
    bar->reposition();
    const CGFloat top = NSMaxY(NSScreen::mainScreen()->frame());
    // Frames are measured from the bottom, so this is the bar's lower edge: 8 points below the
    // menu bar's height, with the rest of the bar reaching up from there. The pointer's resting
    // place, 4 pixels from the top, is above that edge.
    ASSERT_TRUE(settle([&] { return window->frame().origin.y == top - NSMenu::menuBarHeight() - 8; }, 3)) << wm;
    EXPECT_TRUE(bar->isCollapsed());

    movePointer(primary.x() + 300, primary.y() + 200);
    X11Test::pause(0.3);
    movePointer(primary.x() + 300, primary.y() + 4);
    EXPECT_TRUE(settle([&] { return bar->isExpanded(); }, 10)) << wm << ": resting on the strip slides it out";
    // Slid out, the bar's upper edge meets the bottom of the menu bar and its full height shows.
    EXPECT_EQ(window->frame().origin.y, top - NSMenu::menuBarHeight() - window->frame().size.height) << wm;
    EXPECT_TRUE(bar->itemBar()->isVisible());

    // Far below the slid-out bar, so the pointer has clearly left it.
    movePointer(primary.x() + 300, primary.y() + 400);
    EXPECT_TRUE(settle([&] { return bar->isCollapsed() && !bar->isAnimating(); }, 10)) << wm << ": leaving hides it";

    // The bar's command hides and shows the window itself.
    bar->close();
    EXPECT_TRUE(settle([&] { return !display->isViewable(xid(window)); })) << wm;
    bar->showWindow(nullptr);
    EXPECT_TRUE(settle([&] { return display->isViewable(xid(window)); })) << wm;
    releaseBar(bar);
}

TEST_F(ShellEdgeWindowsX11Test, ABarItemsPopupShowsItsWidgetsText)
{
    NSAutoreleaseScope pool;
    // Only the output shows in the popup, in the widget's own colours.
    storeScripts("barScripts",
                 {makeBundle("Greeting", "echo 'Hello from the widget'",
                             "<key>barKind</key><integer>1</integer><key>textColor</key><array>"
                             "<real>1</real><real>0.9</real><real>0.3</real><real>1</real></array>")});
    TScriptBarController* bar = showBar();
    // Without an animation the bar is out as soon as slideOut() returns, which the next assertion
    // relies on.
    bar->setAnimationDuration(0);
    bar->slideOut();
    ASSERT_TRUE(bar->isExpanded());
    auto* item = static_cast<NSScriptBarItem*>(bar->itemBar()->itemAtIndex(0));
    // The script must have finished, or the popup could open before there is any text to compare.
    ASSERT_TRUE(idle(item->script()));
    X11Test::pause(0.5);

    const NSRect onScreen = NSViewUtilities::convertRectToScreen(item, item->bounds());
    const int x = primary.x() + int(NSMidX(onScreen));
    // Turns a height measured from the bottom into one from the top: on a screen 800 high, a
    // middle at 785 becomes y = 15.
    const int y = primary.y() + primary.height() - int(NSMidY(onScreen));
    display->click(x, y);
    ASSERT_TRUE(settle([&] { return item->isOpen(); })) << wm << ": the click opens the popup";
    TScriptOutputController* output = item->instance()->GetOutputController();
    // The popup window is tested first because it may not exist yet. Its content must be the very
    // view of the widget's output controller, and the X server must report the window as viewable.
    ASSERT_TRUE(settle([&] {
        return item->popupWindow() && item->popupWindow()->contentView() == output->view() &&
            display->isViewable(xid(item->popupWindow()->window()));
    })) << wm;
    ASSERT_TRUE(output->textView());
    // The line break is the one echo adds.
    EXPECT_EQ(std::string(output->textView()->string()->UTF8String()), "Hello from the widget\n");
    EXPECT_FALSE(bar->slideWindowShouldClose(nullptr)) << "the bar stays out while the popup shows";
    X11Test::pause(0.5);
    screenshot("bar-popup");

    // Closes the popup's own window and not the item, which must then notice by itself that it is
    // no longer open.
    item->popupWindow()->close();
    EXPECT_TRUE(settle([&] { return !item->isOpen(); })) << wm;
    releaseBar(bar);
}

TEST_F(ShellEdgeWindowsX11Test, EachStyleDrawsTheBarOnTheDesktop)
{
    NSAutoreleaseScope pool;
    // Something to see through the blurred style: a coloured window under the bar.
    display->createWindow(primary.x(), primary.y(), 700, 140, 0x3a7bd5);
    X11Test::pause(0.5);
    storeScripts("barScripts",
                 {makeBundle("Mail", "echo m", "<key>barKind</key><integer>1</integer>"),
                  makeBundle("Load", "printf ' 0.42 \\n'", "<key>defaultFont</key><true/>"),
                  makeBundle("Clock", "echo 12:34", "<key>barKind</key><integer>1</integer>")});
    TScriptBarController* bar = showBar();
    bar->setAnimationDuration(0);
    // With the scripts finished, no late output can change an item's width between the layout and
    // the pixel check.
    for (id item : *bar->itemBar()->items())
        ASSERT_TRUE(idle(static_cast<NSScriptBarItem*>(item)->script()));
    for (const SInt32 style : {0, 1, 3, 2}) {
        SCOPED_TRACE("style " + std::to_string(style));
        // The blurred style captures the screen once, under the parked bar.
        bar->slideIn();
        // The style is changed while the bar is parked, then applied, laid out and positioned
        // before the bar slides out again. The layout follows the update because a style can
        // change the bar's width, as the tabs do.
        TApplication::Prefs()->SetIntegerValue("scriptBarStyle", style);
        bar->update();
        bar->arrangeItems();
        bar->reposition();
        X11Test::pause(0.8);
        bar->slideOut();
        X11Test::pause(0.8);
        screenshot("bar-style-" + std::to_string(style));
        const NSRect frame = bar->window()->frame();
        // Converts the bar's upper edge to X coordinates and goes 15 pixels down, half the bar
        // size set in SetUp(). The sample is taken 30 pixels in from the right end, away from the
        // items.
        const int barY = primary.y() + primary.height() - int(NSMaxY(frame)) + 15;
        const uint32_t beside = display->pixelAt(primary.x() + int(frame.size.width) - 30, barY);
        // Reads the pixel as 0xRRGGBB: the window beneath, 0x3a7bd5, gives 0x3a, the value the
        // blurred style has to exceed.
        const int red = int(beside >> 16);
        if (style == 0)
            EXPECT_LT(red, 0x60) << wm << ": a dark bar";
        else if (style == 1)
            EXPECT_GT(red, 0xc0) << wm << ": a light bar";
        else if (style == 2)
            EXPECT_GT(red, 0x3a) << wm << ": the blue beneath, lightened";
        else
            EXPECT_LT(NSInteger(frame.size.width), NSInteger(primary.width()))
                << wm << ": tabs are as wide as they are";
    }
    releaseBar(bar);
}
