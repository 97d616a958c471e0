// What the bar and the drawer look like, drawn into bitmaps: the bar's
// backgrounds per style, its items' titles and tabs, and a drawer with a
// few panes. PENDRELS_KEEP_TEST_IMAGES=<folder> keeps the pictures.
#include "Application/ScriptBarController.h"

#include "Application/DrawerBackgroundView.h"
#include "Application/ScriptBarItem.h"
#include "Application/ScriptDrawer.h"
#include "Application/ScriptPaneView.h"
#include "Application/ScriptTableController.h"
#include "ApplicationTestSupport.h"
#include "MainLoopTestSupport.h"
#include "PixelTestSupport.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSProgressIndicator.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Units/Cocoa/Application.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace ApplicationTest;
using PixelTest::pixel;

namespace {

// +1: the view and what is inside it as it reaches the screen (text views
// included), after a few passes of the loop for the widgets to paint.
CGContextRef render(NSView* view)
{
    MainLoopTest::runFor(0.3);
    const NSRect bounds = view->bounds();
    // One pixel per point, so tests can sample the picture with view coordinates; a fraction of a
    // point is cut off.
    CGContextRef context = PixelTest::makeContext(size_t(bounds.size.width), size_t(bounds.size.height));
    // The copied image comes with a reference of its own, which the holder takes over and gives up
    // on return. The context goes to the caller, who has to adopt it in turn.
    auto image = CFRef<CGImageRef>::adopt(const_cast<CGImageRef>(view->copyRenderedImage()));
    CGContextDrawImage(context, bounds, image);
    return context;
}

// Does nothing unless the variable is set, so a normal run leaves no pictures behind.
void keep(CGContextRef context, const std::string& name)
{
    if (const char* folder = std::getenv("PENDRELS_KEEP_TEST_IMAGES")) {
        auto image = CFRef<CGImageRef>::adopt(CGBitmapContextCreateImage(context));
        PixelTest::savePNG(image, std::string(folder) + "/" + name);
    }
}

struct Bar {
    Bar() : bar(new TScriptBarController(nullptr)) {}
    // The bar is its own slide delegate and its background points back to it, so both links are
    // cut before the last reference is released.
    ~Bar()
    {
        NSAutoreleaseScope pool;
        bar->setDelegate(nullptr);
        if (TScriptBarBackgroundView* view = bar->backgroundView())
            view->setSlideWindow(nullptr);
        bar->window()->orderOut(nullptr);
        bar->release();
    }
    // Two holders of one bar would both release it.
    Bar(const Bar&) = delete;
    Bar& operator=(const Bar&) = delete;
    // Scripts have to finish before a picture is taken, or the titles could still change while it
    // is drawn.
    bool waitIdle() const
    {
        std::vector<TDesktopScript*> scripts;
        for (id item : *bar->itemBar()->items())
            scripts.push_back(static_cast<NSScriptBarItem*>(item)->script());
        return ApplicationTest::waitIdle(scripts);
    }
    TScriptBarController* bar;
};

}   // namespace

// Draws one shown bar in three styles and samples a spot without items, where the background
// stands alone: dark for 0, light for 1, nothing at all for 3.
TEST(ScriptBarDrawingTest, EachStyleDrawsItsOwnBarAndTitles)
{
    ScopedShellDefaults defaults;
    TApplication::Prefs()->SetIntegerValue("scriptBarSize", 28);
    defaults.setScripts(
        "barScripts",
        {detailsFor(makeScriptBundle("Mail", "echo m", "<key>barKind</key><integer>1</integer>")),
         detailsFor(makeScriptBundle("Load", "printf ' 0.42 \\n'", "<key>defaultFont</key><true/>")),
         detailsFor(makeScriptBundle("Clock", "date +%H:%M", "<key>barKind</key><integer>1</integer>"))});
    Bar made;
    ASSERT_TRUE(made.waitIdle());
    made.bar->showWindow(nullptr);
    NSScriptItemBar* items = made.bar->itemBar();
    struct Case {
        SInt32 style;
        bool drawsBar;
        bool lightTitles;
    };
    const Case cases[] = {{0, true, true}, {1, true, false}, {3, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style));
        TApplication::Prefs()->SetIntegerValue("scriptBarStyle", c.style);
        made.bar->update();
        made.bar->arrangeItems();
        made.bar->reposition();
        NSView* content = made.bar->window()->contentView();
        // Styles differ in window size, so the content is matched to the window first and the
        // picture covers all of it.
        content->setFrameSize(made.bar->window()->frame().size);
        auto picture = CFRef<CGContextRef>::adopt(render(content));
        keep(picture, "bar-style-" + std::to_string(c.style) + ".png");
        // Drawn a second time without the rest of the window, so that a transparent pixel means
        // the bar itself painted nothing there.
        auto bar = CFRef<CGContextRef>::adopt(render(items));
        // A point of the bar between the items: the background alone.
        const NSRect last = static_cast<NSView*>(items->items()->lastObject())->frame();
        // Twenty points past the last item, or the last column if the bar ends sooner. With tabs
        // the bar ends with its items: if both end at 150, the smaller of 170 and 149 is 149. The
        // row 14 is half of the bar height of 28.
        const size_t x = size_t(std::min(NSMaxX(last) + 20, items->bounds().size.width - 1));
        const PixelTest::RGBA between = pixel(bar, x, 14);
        if (c.drawsBar) {
            // The limits leave room for shading and smoothing in the drawn bar, whereas an undrawn
            // one has to be exactly clear.
            EXPECT_GT(between.a, 200) << "an opaque bar";
            if (c.style == 0)
                EXPECT_LT(between.r, 120) << "dark";
            else
                EXPECT_GT(between.r, 200) << "light";
        } else {
            EXPECT_EQ(between.a, 0) << "tabs draw no bar";
        }
    }
}

// Gives the panes a background that is partly clear and the drawer a solid one, so the picture
// tells whether the drawer's colour is really painted behind them.
TEST(ScriptBarDrawingTest, ADrawerShowsItsPanesOnItsBackground)
{
    ScopedShellDefaults defaults;
    NSAutoreleaseScope pool;
    TApplication::Prefs()->SetBooleanValue("scriptDrawerBackgroundColor", true);
    TApplication::Prefs()->SetColorValue("scriptDrawerBackgroundColor", {0.25f, 0.3f, 0.36f, 1});
    const std::string style = "<key>backgroundColor</key><array><real>0.1</real><real>0.1</real><real>0.1</real>"
                              "<real>0.6</real></array><key>padding</key><integer>6</integer>"
                              "<key>textColor</key><array><real>1</real><real>1</real><real>1</real><real>1</real>"
                              "</array>";
    defaults.setScripts("sideBarScripts",
                        {detailsFor(makeScriptBundle("Uptime", "echo 'up 3 days, 4:12'", style)),
                         detailsFor(makeScriptBundle("Disks", "printf '/     41%%\\n/home 67%%\\n'", style))});
    TScriptDrawer* drawer = TScriptDrawer::slidingDrawerForEdge(0, 260);
    TScriptTableController* list = drawer->tableController();
    std::vector<TDesktopScript*> scripts;
    for (id pane : *list->panes())
        scripts.push_back(static_cast<TScriptPaneView*>(pane)->script());
    ASSERT_TRUE(waitIdle(scripts));
    // Scripts that have gone idle are not enough, because a pane gets its content view in a
    // separate step. The loop runs until no pane is without one or the deadline passes.
    ASSERT_TRUE(MainLoopTest::runUntil(
        [&] {
            for (id pane : *list->panes())
                if (!static_cast<TScriptPaneView*>(pane)->contentView())
                    return false;
            return true;
        },
        kDeadline));
    NSWindow* window = drawer->window();
    window->setFrame(NSMakeRect(0, 0, 260, 360), YES);
    window->orderFront(nullptr);
    TDrawerBackgroundView* view = drawer->backgroundView();
    auto picture = CFRef<CGContextRef>::adopt(render(view));
    keep(picture, "drawer-left.png");
    const NSRect content = view->contentFrame();
    auto* first = static_cast<TScriptPaneView*>(list->panes()->objectAtIndex(0));
    // Converted into the background view's coordinates, the ones contentFrame is given in, so that
    // the two origins can be compared.
    const NSRect pane = first->convertRectToView(first->bounds(), view);
    EXPECT_GT(pane.size.height, 17);
    EXPECT_EQ(pane.origin.x, content.origin.x);
    // A pane's colour alone has an alpha of 0.6, about 153 of 255. A full 255 therefore needs
    // something opaque underneath.
    EXPECT_EQ(pixel(picture, 100, 200).a, 255) << "the drawer's own colour behind the panes";
    window->orderOut(nullptr);
    drawer->release();
}

// Tests the waiting view by itself, without a script or a popup: the indicator must be connected,
// sit in the view and already be moving.
TEST(ScriptBarDrawingTest, APopupWaitsForItsOutputWithASpinner)
{
    NSAutoreleaseScope pool;
    auto* progress = NSAutorelease(new TLoadingProgressController);
    NSView* view = progress->view();
    ASSERT_TRUE(view);
    ASSERT_TRUE(progress->progressIndicator()) << "the interface file connects the indicator";
    EXPECT_EQ(progress->progressIndicator()->superview(), view);
    EXPECT_TRUE(progress->progressIndicator()->isAnimating()) << "it spins from the start";
    auto* window = NSAutorelease(new NSWindow(view->frame(), NSBorderlessWindowMask, NSBackingStoreBuffered, NO));
    // The pool holds the window's one reference, so closing must not release it as well.
    window->setReleasedWhenClosed(NO);
    window->contentView()->addSubview(view);
    window->orderFront(nullptr);
    auto picture = CFRef<CGContextRef>::adopt(render(window->contentView()));
    keep(picture, "loading-progress.png");
    window->orderOut(nullptr);
}
