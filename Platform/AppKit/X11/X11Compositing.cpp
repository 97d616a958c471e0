// The compositing manager and the desktop picture, heard on a connection of
// our own: XFixes tells of every change of the selection's owner, and a
// property change on the root window of a new desktop picture.
#include "Platform/AppKit/X11/X11Compositing.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace X11Compositing {

namespace {

bool onXcb()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::platformName() == "xcb";
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

struct Display {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t selection = XCB_ATOM_NONE;   // _NET_WM_CM_S<screen>
    xcb_atom_t rootPicture = XCB_ATOM_NONE;   // _XROOTPMAP_ID
    uint8_t fixesEvent = 0;   // XFixes' first event, 0 without it
    bool compositing = true;
    QSocketNotifier* notifier = nullptr;
    std::function<void()> observer;
};

bool ownerPresent(const Display& d)
{
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(d.connection, xcb_get_selection_owner(d.connection, d.selection), nullptr);
    const bool present = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return present;
}

void readEvents(Display& d)
{
    bool changed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(d.connection)) {
        const uint8_t type = event->response_type & 0x7f;
        if (d.fixesEvent && type == d.fixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            // From the event itself: as its owner's connection closes, the
            // selection may still name the owner for a moment.
            const auto* notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
            const bool now =
                notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify->owner != XCB_WINDOW_NONE;
            changed = changed || now != d.compositing;
            d.compositing = now;
        } else if (type == XCB_PROPERTY_NOTIFY &&
                   reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == d.rootPicture) {
            changed = true;
        }
        std::free(event);
    }
    if (changed && d.observer)
        d.observer();
}

// The display, connected on first use; nil off xcb or without a server.
Display* display()
{
    static Display* instance = []() -> Display* {
        if (!onXcb())
            return nullptr;
        auto* d = new Display;
        int screen = 0;
        d->connection = xcb_connect(nullptr, &screen);
        if (!d->connection || xcb_connection_has_error(d->connection)) {
            if (d->connection)
                xcb_disconnect(d->connection);
            delete d;
            return nullptr;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(d->connection));
        for (int i = 0; i < screen && it.rem; ++i)
            xcb_screen_next(&it);
        d->root = it.data->root;
        d->selection = internAtom(d->connection, ("_NET_WM_CM_S" + std::to_string(screen)).c_str());
        d->rootPicture = internAtom(d->connection, "_XROOTPMAP_ID");
        const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(d->connection, &xcb_xfixes_id);
        if (fixes && fixes->present) {
            std::free(xcb_xfixes_query_version_reply(
                d->connection, xcb_xfixes_query_version(d->connection, XCB_XFIXES_MAJOR_VERSION, 0), nullptr));
            d->fixesEvent = fixes->first_event;
            xcb_xfixes_select_selection_input(d->connection, d->root, d->selection,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        }
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(d->connection, d->root, XCB_CW_EVENT_MASK, &mask);
        d->compositing = ownerPresent(*d);
        xcb_flush(d->connection);
        d->notifier = new QSocketNotifier(xcb_get_file_descriptor(d->connection), QSocketNotifier::Read);
        QObject::connect(d->notifier, &QSocketNotifier::activated, [d] { readEvents(*d); });
        return d;
    }();
    return instance;
}

// The pixels of a drawable's area as an opaque image; null unless the
// drawable is 24 or 32 bits deep at 32 bits a pixel.
QImage imageOf(xcb_connection_t* connection, xcb_drawable_t drawable, const QRect& area)
{
    if (area.isEmpty())
        return {};
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(area.x()),
                                          int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), ~0U),
                            nullptr);
    if (!reply)
        return {};
    QImage image;
    const int length = xcb_get_image_data_length(reply);
    if ((reply->depth == 24 || reply->depth == 32) && length >= area.width() * area.height() * 4) {
        image = QImage(area.size(), QImage::Format_RGB32);
        const uint8_t* data = xcb_get_image_data(reply);
        const int stride = length / area.height();
        for (int y = 0; y < area.height(); ++y) {
            auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
            std::memcpy(line, data + y * stride, size_t(area.width()) * 4);
            for (int x = 0; x < area.width(); ++x)
                line[x] |= 0xFF000000U;
        }
    }
    std::free(reply);
    return image;
}

QRect rootArea(const Display& d)
{
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(d.connection, xcb_get_geometry(d.connection, d.root), nullptr);
    const QRect area = geometry ? QRect(0, 0, geometry->width, geometry->height) : QRect();
    std::free(geometry);
    return area;
}

// The image of `part` placed in one of `area`, black where it has none.
QImage placed(const QImage& image, const QRect& area, const QRect& part)
{
    if (image.isNull() || part == area)
        return image;
    QImage whole(area.size(), QImage::Format_RGB32);
    whole.fill(Qt::black);
    QPainter painter(&whole);
    painter.drawImage(part.topLeft() - area.topLeft(), image);
    return whole;
}

}   // namespace

bool compositing()
{
    Display* d = display();
    return !d || d->compositing;
}

void setObserver(std::function<void()> changed)
{
    if (Display* d = display())
        d->observer = std::move(changed);
}

QImage desktopPicture(const QRect& area)
{
    Display* d = display();
    if (!d || area.isEmpty())
        return {};
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        d->connection, xcb_get_property(d->connection, 0, d->root, d->rootPicture, XCB_ATOM_PIXMAP, 0, 1), nullptr);
    xcb_pixmap_t pixmap = XCB_PIXMAP_NONE;
    if (property && property->format == 32 && xcb_get_property_value_length(property) >= 4)
        std::memcpy(&pixmap, xcb_get_property_value(property), 4);
    std::free(property);
    if (pixmap == XCB_PIXMAP_NONE)
        return {};
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(d->connection, xcb_get_geometry(d->connection, pixmap), nullptr);
    if (!geometry)
        return {};   // the pixmap is gone
    const QRect whole(0, 0, geometry->width, geometry->height);
    std::free(geometry);
    if (whole.contains(area))
        return imageOf(d->connection, pixmap, area);
    if (whole.contains(rootArea(*d)))
        return placed(imageOf(d->connection, pixmap, area & whole), area, area & whole);
    // A smaller picture is tiled over the root window, as the root shows it.
    const QImage tile = imageOf(d->connection, pixmap, whole);
    if (tile.isNull())
        return {};
    QImage image(area.size(), QImage::Format_RGB32);
    QPainter painter(&image);
    painter.drawTiledPixmap(QRect(QPoint(0, 0), area.size()), QPixmap::fromImage(tile),
                            QPoint(area.x() % whole.width(), area.y() % whole.height()));
    return image;
}

QImage screenContents(const QRect& area)
{
    Display* d = display();
    if (!d)
        return {};
    // What Qt has asked of the server (the unmap of a window that wants
    // to read what lies beneath it) is done before the screen is read.
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        std::free(xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()), nullptr));
    const QRect visible = area & rootArea(*d);
    return placed(imageOf(d->connection, d->root, visible), area, visible);
}

uint32_t topLevelOf(uint32_t window)
{
    Display* d = display();
    if (!d)
        return window;
    for (int depth = 0; depth < 16; ++depth) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(d->connection, xcb_query_tree(d->connection, window), nullptr);
        if (!tree)
            return window;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == d->root || parent == XCB_WINDOW_NONE)
            return window;
        window = parent;
    }
    return window;
}

void awaitUnmapped(uint32_t topLevel)
{
    Display* d = display();
    if (!d)
        return;
    for (int i = 0; i < 40; ++i) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(d->connection, xcb_get_window_attributes(d->connection, topLevel), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (!viewable)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}   // namespace X11Compositing
