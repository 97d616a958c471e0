// Popups under a real X server and window manager: a framed popup and a
// bubble opened above and below a button land where their placement put
// them, and stay there once the window manager has mapped them.
#include "Units/Cocoa/Controls/BubblePopupWindow.h"
#include "Units/Cocoa/Controls/UPopupWindow.h"
#include "X11SkipReason.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSViewController.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <xcb/xcb.h>

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

using X11Test::skipReason;

// Where the X server has the window: its top left corner on the root.
struct Placed {
    bool viewable = false;
    int x = 0, y = 0;
};

Placed placedOf(NSWindow* window)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto id = xcb_window_t(qobject_cast<QWidget*>(window->backingWidget())->winId());
    Placed placed;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr);
    placed.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    xcb_translate_coordinates_reply_t* at =
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
    if (at) {
        placed.x = at->dst_x;
        placed.y = at->dst_y;
    }
    std::free(at);
    xcb_disconnect(connection);
    return placed;
}

// X's top left corner of a Cocoa frame on the primary screen.
QPoint xOrigin(NSRect frame)
{
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    return {primary.x() + int(frame.origin.x),
            primary.y() + primary.height() - int(frame.origin.y + frame.size.height)};
}

NSViewController* controllerWithViewOfSize(CGFloat width, CGFloat height)
{
    auto* controller = NSAutorelease(new NSViewController);
    controller->setView(NSAutorelease(new NSView(NSMakeRect(0, 0, width, height))));
    return controller;
}

}   // namespace

TEST(PopupX11Test, PopupsOpenAboveAndBelowTheirTargetWhereTheyArePlaced)
{
    const std::string reason = skipReason();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    const std::string wm = std::getenv("PENDRELS_X11_WM");
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        const char* name;
        bool bubble;
        SInt32 side;
    };
    const Case cases[] = {
        {"framed above", false, 0}, {"framed below", false, 3}, {"bubble above", true, 0}, {"bubble below", true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(wm + ", " + c.name);
        NSAutoreleaseScope pool;
        // The button's window in the middle of the screen, the button in its middle.
        auto* owner = new NSWindow(NSMakeRect(primary.width() / 2.0 - 150, primary.height() / 2.0 - 60, 300, 120),
                                   NSWindowStyleMaskBorderless, NSBackingStoreBuffered, NO);
        owner->setReleasedWhenClosed(NO);
        owner->setBackgroundColor(NSColor::whiteColor());
        owner->orderFront(nullptr);
        // A popup closes when it loses key status: the owner's own mapping
        // and focus must be over before it opens, or a window manager slowed
        // by a loaded machine hands the focus back to the owner afterwards.
        ASSERT_TRUE(CFRunLoopRunUntil([&] { return placedOf(owner).viewable; }, 10)) << "owner mapped";
        CFRunLoopRunUntil([] { return false; }, 0.3);
        NSView* button = owner->contentView();
        NSPopupWindow* popup = c.bubble
            ? static_cast<NSPopupWindow*>(new NSBubblePopupWindow(controllerWithViewOfSize(160, 60)))
            : new NSPopupWindow(NSAutorelease(new NSView(NSMakeRect(0, 0, 160, 60))));
        popup->popupInView(button, NSMakeRect(120, 50, 60, 20), c.side);
        NSWindow* window = popup->window();
        const NSRect asked = window->frame();
        const NSRect target = popup->targetFrame();
        if (c.side == 0)
            EXPECT_GT(asked.origin.y, NSMaxY(target)) << "placed above";
        else
            EXPECT_LE(NSMaxY(asked), target.origin.y) << "placed below";
        const QPoint wanted = xOrigin(asked);
        const bool mapped = CFRunLoopRunUntil([&] { return placedOf(window).viewable; }, 10);
        ASSERT_TRUE(mapped) << "visible " << int(window->isVisible()) << " frame " << window->frame().origin.x << ", "
                            << window->frame().origin.y << " x " << placedOf(window).x << ", " << placedOf(window).y;
        // The window manager may move it as it maps it; give it time to.
        CFRunLoopRunUntil([] { return false; }, 0.5);
        const Placed placed = placedOf(window);
        EXPECT_EQ(placed.x, wanted.x());
        EXPECT_EQ(placed.y, wanted.y());
        EXPECT_TRUE(NSEqualRects(window->frame(), asked))
            << window->frame().origin.x << ", " << window->frame().origin.y;
        popup->close();
        popup->release();
        CFRunLoopRunUntil([] { return false; }, 0.3);
        owner->orderOut(nullptr);
        owner->release();
    }
}
