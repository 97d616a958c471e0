// The test's own view of the X server, on a connection of its own: the
// stack of top-level windows, map states, EWMH properties, other clients'
// windows (a plain application window, a desktop environment's desktop
// window) and synthetic clicks through XTEST.
#pragma once

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/CFRunLoop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include "MainLoopTestSupport.h"
#include "X11SkipReason.h"
#include <algorithm>
#include <cstdlib>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace X11Test {

class Display {
public:
    Display() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    }
    ~Display()
    {
        for (xcb_window_t window : m_own)
            xcb_destroy_window(m_connection, window);
        xcb_flush(m_connection);
        xcb_disconnect(m_connection);
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    xcb_connection_t* connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }

    xcb_atom_t atom(const char* name) const
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    std::vector<uint32_t> cardinals(xcb_window_t window, const char* property, xcb_atom_t type) const
    {
        std::vector<uint32_t> values;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, atom(property), type, 0, 4096), nullptr);
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }

    bool supports(const char* hint) const
    {
        const std::vector<uint32_t> supported = cardinals(m_root, "_NET_SUPPORTED", XCB_ATOM_ATOM);
        return std::find(supported.begin(), supported.end(), atom(hint)) != supported.end();
    }

    // The root's children, bottom first.
    std::vector<xcb_window_t> stack() const
    {
        std::vector<xcb_window_t> children;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (tree) {
            const xcb_window_t* list = xcb_query_tree_children(tree);
            children.assign(list, list + xcb_query_tree_children_length(tree));
        }
        std::free(tree);
        return children;
    }

    // The child of the root that holds the window (its frame when managed).
    xcb_window_t topLevel(xcb_window_t window) const
    {
        for (int depth = 0; depth < 16; ++depth) {
            xcb_query_tree_reply_t* tree =
                xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
            if (!tree)
                return XCB_WINDOW_NONE;
            const xcb_window_t parent = tree->parent;
            std::free(tree);
            if (parent == m_root)
                return window;
            window = parent;
        }
        return XCB_WINDOW_NONE;
    }

    // -1 when absent.
    int stackIndex(xcb_window_t window) const
    {
        const std::vector<xcb_window_t> children = stack();
        auto it = std::find(children.begin(), children.end(), topLevel(window));
        return it == children.end() ? -1 : int(it - children.begin());
    }

    bool isViewable(xcb_window_t window) const
    {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return viewable;
    }

    bool isManaged(xcb_window_t window) const
    {
        const std::vector<uint32_t> clients = cardinals(m_root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
        return std::find(clients.begin(), clients.end(), window) != clients.end();
    }

    // A window of another client: managed, filled with the colour; a
    // desktop window when `desktopType`.
    xcb_window_t createWindow(int x, int y, int width, int height, uint32_t color, bool desktopType = false)
    {
        const xcb_window_t window = xcb_generate_id(m_connection);
        const uint32_t values[] = {color, XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, int16_t(x), int16_t(y), uint16_t(width),
                          uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        // Placed where asked, as a program that knows its place asks.
        uint32_t hints[18] = {};
        hints[0] = 1 | 2 | 4 | 8;   // user position and size, program position and size
        hints[1] = uint32_t(x);
        hints[2] = uint32_t(y);
        hints[3] = uint32_t(width);
        hints[4] = uint32_t(height);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        if (desktopType) {
            const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                                32, 1, &type);
        }
        xcb_map_window(m_connection, window);
        xcb_flush(m_connection);
        m_own.push_back(window);
        return window;
    }

    void raise(xcb_window_t window)
    {
        // As a pager asks: through the window manager.
        sendToRoot(window, "_NET_ACTIVE_WINDOW", 2, XCB_CURRENT_TIME, 0);
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_flush(m_connection);
    }

    void click(int x, int y)
    {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(x), int16_t(y), 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
    }

    void sendToRoot(xcb_window_t window, const char* type, uint32_t d0, uint32_t d1 = 0, uint32_t d2 = 0)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom(type);
        message.data.data32[0] = d0;
        message.data.data32[1] = d1;
        message.data.data32[2] = d2;
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(m_connection);
    }

    // The pixel of the root window at (x, y), as 0xRRGGBB.
    uint32_t pixelAt(int x, int y) const
    {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(x), int16_t(y), 1, 1, ~0u), nullptr);
        uint32_t value = 0;
        if (image && xcb_get_image_data_length(image) >= 4)
            std::memcpy(&value, xcb_get_image_data(image), 4);
        std::free(image);
        return value & 0xFFFFFF;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    xcb_screen_t* m_screen;
    std::vector<xcb_window_t> m_own;
};

// The X window of one of our windows.
inline uint32_t xid(NSWindow* window)
{
    // The window's own: Qt makes a new one when a shown window's level changes.
    auto* widget = qobject_cast<QWidget*>(window->backingWidget());
    return uint32_t(widget->windowHandle() ? widget->windowHandle()->winId() : widget->winId());
}

// Cocoa screen coordinates of a rectangle given in X's (top left, y down)
// on a virtual desktop whose primary screen is the first.
inline NSRect fromX(int x, int y, int width, int height)
{
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    return NSMakeRect(CGFloat(x - primary.x()), CGFloat(primary.y() + primary.height() - y - height), CGFloat(width),
                      CGFloat(height));
}

// Runs the loop (and so Qt's and our X traffic) until `done`, at most `seconds`.
inline bool settle(const std::function<bool()>& done, double seconds = 5)
{
    return MainLoopTest::runUntil(done, seconds);
}

// A pause for the window manager and compositor to catch up.
inline void pause(double seconds)
{
    MainLoopTest::runFor(seconds);
}

// A test on the X server: skips, naming why, where there is none, and holds
// the test's own connection to it and the window manager's name.
class DisplayTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string reason = skipReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        display = std::make_unique<Display>();
        const char* manager = std::getenv("PENDRELS_X11_WM");
        wm = manager ? manager : "";
    }
    void TearDown() override { display.reset(); }

    std::unique_ptr<Display> display;
    std::string wm;
};

}   // namespace X11Test
