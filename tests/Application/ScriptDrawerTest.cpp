/*
 * Builds sliding side drawers and checks their geometry, preferences, drag handling and drawing.
 * Most tests put temporary shell defaults in place, make a drawer for an edge and width, then read
 * the results back through its window, its slide controller and its background view. The drawing
 * tests leave the drawer out: they park a lone background view at an edge, render it into a bitmap
 * and probe pixels. The defaults come first in those tests because a drawer reads preferences
 * while it is being made, and because they then outlive the drawer.
 */
#include "Application/ScriptDrawer.h"

#include "Application/DrawerBackgroundView.h"
#include "Application/ScriptTableController.h"
#include "ApplicationTestSupport.h"
#include "PixelTestSupport.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Units/Cocoa/Application.h"
#include "Units/Cocoa/Controls/NSTransparentWindow.h"
#include "Units/Cocoa/Controls/USlideWindowController.h"

#include <gtest/gtest.h>

using namespace ApplicationTest;

namespace {

CGFloat screenHeight()
{
    return NSScreen::mainScreen()->frame().size.height;
}

// Compares exactly, without a tolerance, so an expected frame has to come from the same
// whole-number steps as the real one.
bool sameRect(NSRect a, NSRect b)
{
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
        a.size.height == b.size.height;
}

// sameRect yields only a bool, so a failing check streams this text to show the rectangle that was
// actually found.
std::string describe(NSRect r)
{
    return "(" + std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y) + ", " + std::to_string(r.size.width) +
        ", " + std::to_string(r.size.height) + ")";
}

// A drawer owned by the test; its list reads "sideBarScripts" as it is made.
struct Drawer {
    // The factory's reference belongs to this struct and is given back in the destructor, so the
    // drawer lives exactly as long as the enclosing scope, even when an ASSERT leaves a test
    // early.
    Drawer(NSInteger edge, NSInteger width) : drawer(TScriptDrawer::slidingDrawerForEdge(edge, width)) {}
    ~Drawer()
    {
        // A pool of its own lets objects autoreleased during the teardown go here instead of
        // waiting for some outer pool.
        NSAutoreleaseScope pool;
        drawer->release();
    }
    // A copy would hold the same pointer and release the drawer a second time.
    Drawer(const Drawer&) = delete;
    Drawer& operator=(const Drawer&) = delete;
    TDrawerBackgroundView* view() const { return drawer->backgroundView(); }

    TScriptDrawer* drawer;
};

}   // namespace

// The height is worked out from the screen and must survive later changes of width and edge, so it
// is checked again after each setter. The window also has to stay alive when closed, since the
// drawer goes on using it.
TEST(ScriptDrawerTest, WindowIsAsHighAsTheMainScreenLessTheMenuBarWhateverItsWidthOrEdge)
{
    ScopedShellDefaults defaults;
    Drawer built(0, 300);
    NSWindow* window = built.drawer->window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->frame().size.width, 300);
    EXPECT_EQ(window->frame().size.height, screenHeight() - NSMenu::menuBarHeight());
    // One level below utility windows, so those stay in front of the drawer.
    EXPECT_EQ(window->level(), CGWindowLevelForKey(kCGUtilityWindowLevelKey) - 1);
    EXPECT_FALSE(window->isReleasedWhenClosed());
    // The same 12 points return in the frames and parking positions below: they are the strip that
    // stays on the screen and holds the shadow.
    EXPECT_EQ(built.drawer->slideWindow()->exposedEdge(), 12);
    EXPECT_EQ(built.drawer->slideWindow()->delegate(), built.drawer->tableController());
    EXPECT_EQ(built.view()->slideWindow(), built.drawer->slideWindow());

    built.drawer->setWidth(260);
    EXPECT_EQ(window->frame().size.width, 260);
    EXPECT_EQ(window->frame().size.height, screenHeight() - NSMenu::menuBarHeight());
    built.drawer->setEdge(1);
    EXPECT_EQ(built.drawer->slideWindow()->slideEdge(), 1);
    EXPECT_EQ(window->frame().size.height, screenHeight() - NSMenu::menuBarHeight());
}

// The background gives up a 12 point strip on the side that faces the screen. At width 300, edge 0
// keeps x from 0 to 288 and edge 1 keeps 12 to 300. Edge 2 moves up by 12 instead and keeps its
// full size, while 7, which matches no edge, fills everything.
TEST(ScriptDrawerTest, BackgroundAndContentFramesFollowTheEdge)
{
    ScopedShellDefaults defaults;
    const CGFloat h = screenHeight() - NSMenu::menuBarHeight();
    struct Case {
        NSInteger edge;
        NSRect background;
    };
    const Case cases[] = {
        {0, NSMakeRect(0, 0, 288, h)},
        {1, NSMakeRect(12, 0, 288, h)},
        {2, NSMakeRect(0, 12, 300, h)},
        {7, NSMakeRect(0, 0, 300, h)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("edge " + std::to_string(c.edge));
        Drawer built(c.edge, 300);
        TDrawerBackgroundView* view = built.view();
        ASSERT_TRUE(view);
        EXPECT_TRUE(sameRect(view->backgroundFrame(), c.background)) << describe(view->backgroundFrame());
        // The content lies 24 points inside the background on all sides, so it follows whatever
        // shift the edge causes.
        EXPECT_TRUE(sameRect(view->contentFrame(), NSInsetRect(c.background, 24, 24)))
            << describe(view->contentFrame());
    }
    Drawer left(0, 300);
    // Spelled out once in plain numbers: 300 - 12 leaves 288 for the background, and 288 - 2 * 24
    // leaves 240 for the list.
    EXPECT_TRUE(sameRect(left.view()->contentFrame(), NSMakeRect(24, 24, 240, h - 48)));
    NSView* list = left.drawer->tableController()->view();
    EXPECT_EQ(list->superview(), left.view());
    EXPECT_TRUE(sameRect(list->frame(), left.view()->contentFrame())) << describe(list->frame());
}

// A parked drawer keeps 12 points on the screen. On the left, a 300 wide window therefore starts
// at 12 - 300 = -288. On the right it starts 12 before the screen's far side, for example at 1428
// on a screen that ends at 1440.
TEST(ScriptDrawerTest, ParksAtItsOwnEdgeWithTheShadowShowing)
{
    ScopedShellDefaults defaults;
    const NSRect screen = static_cast<NSScreen*>(NSScreen::screens()->objectAtIndex(0))->frame();
    Drawer left(0, 300);
    EXPECT_EQ(left.drawer->window()->frame().origin.x, -288);
    Drawer right(1, 300);
    EXPECT_EQ(right.drawer->window()->frame().origin.x, NSMaxX(screen) - 12);
}

// A stored image path decides alone: once it is there the colour is ignored, even if the picture
// can't be loaded. The second case guards this, as falling back to the colour there would make
// hasColour true.
TEST(ScriptDrawerTest, BackgroundComesFromTheImageElseTheColourPreference)
{
    ScopedShellDefaults defaults;
    TPreferenceHandler* prefs = TApplication::Prefs();
    const std::string image = TestEnvironment::fixturePath("drawing/background-view-styled.png");
    struct Case {
        const char* name;
        const char* imagePath;
        bool colour;
        bool hasImage;
        bool hasColour;
    };
    const Case cases[] = {
        {"image and colour: the image wins", image.c_str(), true, true, false},
        {"an unreadable image leaves it clear", "/nonexistent/picture.png", true, false, false},
        {"colour alone", nullptr, true, false, true},
        {"neither", nullptr, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both keys are cleared on each pass, since a value left by the previous case would change
        // what the next drawer reads.
        prefs->RemoveValue("scriptDrawerBackgroundImage");
        prefs->RemoveValue("scriptDrawerBackgroundColor");
        if (c.imagePath)
            prefs->SetTypeValue("scriptDrawerBackgroundImage", ns(c.imagePath));
        if (c.colour) {
            // The colour counts only when its key itself is stored.
            prefs->SetBooleanValue("scriptDrawerBackgroundColor", true);
            prefs->SetColorValue("scriptDrawerBackgroundColor", {0.2f, 0.4f, 0.6f, 1.0f});
        }
        Drawer built(0, 300);
        EXPECT_EQ(built.view()->backgroundImage() != nullptr, c.hasImage);
        EXPECT_EQ(built.view()->backgroundColor() != nullptr, c.hasColour);
        if (c.hasColour) {
            // The component is narrowed to float because 0.6 has no exact binary form, and the
            // stored value was a float as well.
            EXPECT_FLOAT_EQ(float(built.view()->backgroundColor()->blueComponent()), 0.6f);
        }
    }
}

// Without a stored value the transparency is 1, not 0, so an image shows fully by default. A
// stored 0.4 reaches a newly made drawer, and the setter then replaces it on the live view.
TEST(ScriptDrawerTest, ATiledImageIsOpaqueUnlessATransparencyIsStored)
{
    ScopedShellDefaults defaults;
    {
        Drawer built(0, 300);
        EXPECT_FLOAT_EQ(built.view()->backgroundTransparency(), 1.0f);
    }
    TApplication::Prefs()->SetFloatValue("scriptDrawerBackgroundTransparency", 0.4f);
    Drawer built(0, 300);
    EXPECT_FLOAT_EQ(built.view()->backgroundTransparency(), 0.4f);
    built.drawer->setBackgroundTransparency(0.7f);
    EXPECT_FLOAT_EQ(built.view()->backgroundTransparency(), 0.7f);
}

// The entry delay is read twice from the same view, with the preference stored in between. It
// moves from 0 to 0.5 without a new drawer, so it must not be fixed when the view is made. The
// exit delay is one second without any preference set.
TEST(ScriptDrawerTest, HoverDelaysComeFromThePreferenceAndOneSecond)
{
    ScopedShellDefaults defaults;
    Drawer built(0, 300);
    EXPECT_EQ(built.view()->mouseEnteredDelay(), 0);
    EXPECT_EQ(built.view()->mouseExitedDelay(), 1.0);
    TApplication::Prefs()->SetFloatValue("mouseHoverDelay", 0.5f);
    // An exact comparison works here because 0.5 is the same number as a float and as a double.
    EXPECT_EQ(built.view()->mouseEnteredDelay(), 0.5);
}

// The mixed drags come in both orders, so a check that looks only at the first or only at the last
// item fails one of them. The empty drag needs its own refusal, because "every item is a bundle"
// holds trivially for no items.
TEST(ScriptDrawerTest, ADragIsTakenOnlyWhenEveryItemIsABundle)
{
    ScopedShellDefaults defaults;
    const std::string a = makeScriptBundle("A", "echo a");
    const std::string b = makeScriptBundle("B", "echo b");
    const std::string text = TestEnvironment::makeRealTemporaryFolder("files") + "/notes.txt";
    TestEnvironment::writeFile(text, "notes");
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        NSDragOperation answer;
    };
    const Case cases[] = {
        {"two bundles", {a, b}, NSDragOperationGeneric},
        {"a bundle and a text file", {a, text}, NSDragOperationNone},
        {"a text file and a bundle", {text, a}, NSDragOperationNone},
        {"no items", {}, NSDragOperationNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new drawer for each case keeps a timer armed by one drag from being seen in the next.
        Drawer built(0, 300);
        NSDraggingInfo* drag = newFileDrag(c.paths);
        EXPECT_EQ(built.view()->draggingEntered(drag), c.answer);
        // Taking the drag arms the slide-out; a refused one slides nothing.
        EXPECT_EQ(built.view()->hasPendingTimer(), c.answer != NSDragOperationNone);
        // Ends the drag on the view while the dragging info is still alive; the test's own
        // reference to it is dropped just after.
        built.view()->draggingExited(drag);
        drag->release();
    }
}

// A drawer made with plain new has neither window nor script data. The calls after the two checks
// assert nothing: the test passes by getting through them, so each has to cope with the missing
// window.
TEST(ScriptDrawerTest, WithoutAWindowEveryOperationDoesNothing)
{
    NSAutoreleaseScope pool;
    auto* drawer = new TScriptDrawer;
    EXPECT_EQ(drawer->window(), nullptr);
    EXPECT_EQ(drawer->scriptData(), nullptr);
    drawer->open();
    drawer->close();
    drawer->setEdge(1);
    drawer->setWidth(200);
    drawer->setRowSpacing(4);
    drawer->setBackgroundTransparency(0.5f);
    drawer->reposition();
    drawer->release();
}

TEST(ScriptDrawerTest, AnInterfaceFileMakesACompleteDrawerAtTheStoredEdge)
{
    ScopedShellDefaults defaults;
    NSAutoreleaseScope pool;
    // The interface file below sets only the width, so the edge can come only from this
    // preference, which must be stored before loading.
    TApplication::Prefs()->SetIntegerValue("scriptDrawerEdge", 1);
    const std::string file = TestEnvironment::makeRealTemporaryFolder("nib") + "/Drawer.plist";
    TestEnvironment::writeFile(file,
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                               "<key>objects</key><array><dict><key>id</key><string>drawer</string>"
                               "<key>class</key><string>TScriptDrawer</string><key>properties</key>"
                               "<dict><key>width</key><integer>280</integer></dict></dict></array>"
                               "</dict></plist>\n");
    NSArray* objects = nullptr;
    ASSERT_TRUE(NSBundleNibLoading::loadNibFile(ns(file), "Drawer"_ns, nullptr, &objects));
    ASSERT_EQ(objects->count(), 1u);
    // The array hands back a general object; the cast gives null if the loader made anything other
    // than a drawer.
    auto* drawer = dynamic_cast<TScriptDrawer*>(objects->objectAtIndex(0));
    ASSERT_TRUE(drawer);
    ASSERT_TRUE(drawer->window());
    EXPECT_EQ(drawer->window()->frame().size.width, 280);
    EXPECT_EQ(drawer->slideWindow()->slideEdge(), 1);
    EXPECT_TRUE(drawer->tableController());
}

// --- Drawing

namespace {

// A background view alone in a window parked at the edge, drawn into a bitmap.
struct Background {
    // Holds one reference each to the window, the view and the slide controller, all dropped in
    // the destructor. The edge is set before the view learns of the controller, so the view never
    // sees it without one.
    Background(SInt32 edge, NSSize size)
    {
        window = NSRetain(NSTransparentWindow::windowOfSize(size));
        view = new TDrawerBackgroundView(NSMakeRect(0, 0, size.width, size.height));
        window->setContentView(view);
        slide = new NSSlideWindowController(window);
        slide->setSlideEdge(edge);
        view->setSlideWindow(slide);
    }
    ~Background()
    {
        // Detaches the view first, so that it no longer refers to the controller when that is
        // released.
        view->setSlideWindow(nullptr);
        slide->release();
        view->release();
        window->release();
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // +1.
    CGContextRef render() const
    {
        // One pixel per point: an 80 by 60 view gives an 80 by 60 bitmap, so the tests can use
        // view coordinates as pixel positions. The caller owns the returned context and adopts it.
        const NSRect bounds = view->bounds();
        CGContextRef context = PixelTest::makeContext(size_t(bounds.size.width), size_t(bounds.size.height));
        auto image = CFRef<CGImageRef>::adopt(view->copyImageOfRect(bounds));
        CGContextDrawImage(context, bounds, image);
        return context;
    }

    NSWindow* window;
    TDrawerBackgroundView* view;
    NSSlideWindowController* slide;
};

}   // namespace

TEST(ScriptDrawerTest, LeftEdgeBackgroundMatchesItsReference)
{
    ScopedShellDefaults defaults;
    NSAutoreleaseScope pool;
    Background left(0, NSMakeSize(80, 60));
    left.view->setBackgroundColor(NSColor::colorWithCalibratedRed(0.3f, 0.45f, 0.7f, 1));
    auto context = CFRef<CGContextRef>::adopt(left.render());
    PixelTest::expectMatchesReference(context, "drawer-background-left.png", 3);
}

// At edge 1 the background starts at x = 12. The probes at 2 and 10 therefore fall in the shadow
// strip, 13 is just inside the background and 70 is far from the shading. White fill makes any
// darkening show up as a lower red value.
TEST(ScriptDrawerTest, EachEdgeShadesTheSideThatFacesTheScreen)
{
    ScopedShellDefaults defaults;
    NSAutoreleaseScope pool;
    using PixelTest::pixel;
    {
        Background right(1, NSMakeSize(80, 60));
        right.view->setBackgroundColor(NSColor::colorWithCalibratedRed(1, 1, 1, 1));
        auto context = CFRef<CGContextRef>::adopt(right.render());
        EXPECT_EQ(pixel(context, 70, 58).a, 255) << "the fill lies right of the shadow";
        EXPECT_LT(pixel(context, 2, 30).a, 64) << "the outer shadow is faint at the outer side";
        EXPECT_GT(pixel(context, 10, 30).a, pixel(context, 2, 30).a) << "and darker next to the background";
        EXPECT_LT(pixel(context, 13, 58).r, pixel(context, 70, 58).r) << "the inner band darkens the left side";
    }
    {
        Background top(2, NSMakeSize(80, 60));
        top.view->setBackgroundColor(NSColor::colorWithCalibratedRed(1, 1, 1, 1));
        auto context = CFRef<CGContextRef>::adopt(top.render());
        // The colour is set here too, yet nothing may be filled above the shadow strip, which ends
        // at y = 12.
        EXPECT_EQ(pixel(context, 40, 40).a, 0) << "the top edge draws no fill";
        EXPECT_GT(pixel(context, 40, 10).a, pixel(context, 40, 1).a) << "only the shadow below, darkest at its top";
    }
    {
        // 5 matches no edge, and the view then has to stay fully clear in spite of its colour.
        Background none(5, NSMakeSize(80, 60));
        none.view->setBackgroundColor(NSColor::colorWithCalibratedRed(1, 1, 1, 1));
        auto context = CFRef<CGContextRef>::adopt(none.render());
        EXPECT_EQ(pixel(context, 40, 30).a, 0) << "no edge, no drawing";
    }
}

// Renders the same view three times, changing one setting in between, so each setter has to affect
// the next drawing. The probe at x = 20 lies within the background, which ends at 80 - 12 = 68.
TEST(ScriptDrawerTest, ATiledImageTakesTheTransparencyAndNothingDrawsWhenSwitchedOff)
{
    ScopedShellDefaults defaults;
    NSAutoreleaseScope pool;
    NSImage* tile = DrawerBackgroundView::SidebarImage();
    ASSERT_TRUE(tile) << "start-up loads sidebar.png";
    Background left(0, NSMakeSize(80, 60));
    left.view->setBackgroundImage(tile);
    auto opaque = CFRef<CGContextRef>::adopt(left.render());
    EXPECT_EQ(PixelTest::pixel(opaque, 20, 58).a, 255);
    left.view->setBackgroundTransparency(0.5f);
    auto half = CFRef<CGContextRef>::adopt(left.render());
    // Half of 255 is 127.5; the margin of 4 leaves room for rounding while blending.
    EXPECT_NEAR(PixelTest::pixel(half, 20, 58).a, 128, 4);
    left.view->setDrawsBackground(NO);
    auto none = CFRef<CGContextRef>::adopt(left.render());
    EXPECT_EQ(PixelTest::pixel(none, 20, 58).a, 0);
}
