// The compositing manager and the desktop, heard on a connection of our
// own: XFixes tells of every change of the selection's owner, a property
// change on the root window of a new desktop picture, the root window's
// children of a desktop window that comes or goes, and Damage of what that
// window draws.
#include "Platform/AppKit/X11/X11Compositing.h"

#include "Platform/AppKit/X11/X11WindowLevels.h"

#include <QAbstractEventDispatcher>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace X11CompositingKWin {

// KWin suspends compositing (for a full-screen game, at the user's shortcut)
// some seconds before it gives up the selection: its own signal on the
// session bus says so at once.
class KWinCompositing : public QObject {
    Q_OBJECT
public:
    bool suspended = false;
    std::function<void()> changed;

public Q_SLOTS:
    void toggled(bool active)
    {
        if (suspended == !active)
            return;
        suspended = !active;
        if (changed)
            changed();
    }
};

}   // namespace X11CompositingKWin

namespace X11Compositing {

using X11CompositingKWin::KWinCompositing;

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
    xcb_atom_t clientList = XCB_ATOM_NONE;   // _NET_CLIENT_LIST
    xcb_atom_t windowType = XCB_ATOM_NONE;   // _NET_WM_WINDOW_TYPE
    xcb_atom_t desktopType = XCB_ATOM_NONE;   // _NET_WM_WINDOW_TYPE_DESKTOP
    xcb_atom_t pidAtom = XCB_ATOM_NONE;   // _NET_WM_PID
    uint8_t fixesEvent = 0;   // XFixes' first event, 0 without it
    uint8_t damageEvent = 0;   // Damage's first event, 0 without it
    bool composite = false;   // the Composite extension, 0.2 or later
    bool compositing = true;
    // The desktop manager's desktop window (the topmost), the child of the
    // root that holds it, and where it lies.
    xcb_window_t desktop = XCB_WINDOW_NONE;
    xcb_window_t desktopTop = XCB_WINDOW_NONE;
    QRect desktopArea;
    xcb_damage_damage_t damage = 0;
    bool desktopDirty = false;   // redrawn since the observer was last told
    QSocketNotifier* notifier = nullptr;
    // Each reply waited for reads the events that came before it off the
    // socket into xcb's queue, where the notifier never hears of them: the
    // loop looks there before it waits, and hands the one it took out to
    // the next read.
    xcb_generic_event_t* held = nullptr;
    QTimer* queued = nullptr;
    QTimer* drawn = nullptr;   // tells of a redrawn desktop, once a burst
    // The desktop window is looked for again at most every kSearchSpacing:
    // each search asks about every window on the screen, and a program
    // that maps many windows sends a burst of changes.
    QElapsedTimer searched;
    QTimer* search = nullptr;   // the search put off in a burst
    KWinCompositing* kwin = nullptr;
    std::function<void()> observer;
};

using X11WindowLevels::cardinals;

std::vector<xcb_window_t> rootChildren(const Display& d)
{
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(d.connection, xcb_query_tree(d.connection, d.root), nullptr);
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree);
    std::vector<xcb_window_t> stack(children, children + xcb_query_tree_children_length(tree));
    std::free(tree);
    return stack;
}

xcb_window_t topLevelIn(const Display& d, xcb_window_t window)
{
    for (int depth = 0; depth < 16 && window != XCB_WINDOW_NONE; ++depth) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(d.connection, xcb_query_tree(d.connection, window), nullptr);
        if (!tree)
            return XCB_WINDOW_NONE;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == d.root || parent == XCB_WINDOW_NONE)
            return window;
        window = parent;
    }
    return XCB_WINDOW_NONE;
}

bool viewable(const Display& d, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(d.connection, xcb_get_window_attributes(d.connection, window), nullptr);
    const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return shown;
}

QRect areaOf(const Display& d, xcb_window_t window)
{
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(d.connection, xcb_get_geometry(d.connection, window), nullptr);
    if (!geometry)
        return {};
    const QSize size(geometry->width, geometry->height);
    std::free(geometry);
    xcb_translate_coordinates_reply_t* where = xcb_translate_coordinates_reply(
        d.connection, xcb_translate_coordinates(d.connection, window, d.root, 0, 0), nullptr);
    if (!where)
        return {};
    const QRect area(QPoint(where->dst_x, where->dst_y), size);
    std::free(where);
    return area;
}

// The topmost viewable window of the desktop type that is not this
// process's: among the window manager's clients, or among the root's
// children (and theirs) where no manager keeps a list.
void findDesktop(Display& d)
{
    std::vector<xcb_window_t> candidates = cardinals(d.connection, d.root, d.clientList, XCB_ATOM_WINDOW);
    const std::vector<xcb_window_t> stack = rootChildren(d);
    if (candidates.empty())
        candidates = stack;
    const uint32_t self = uint32_t(::getpid());
    xcb_window_t best = XCB_WINDOW_NONE, bestTop = XCB_WINDOW_NONE;
    long bestIndex = -1;
    // Every candidate's type asked at once: one round trip, however many
    // windows the screen has, rather than one for each at every map.
    std::vector<xcb_get_property_cookie_t> typeCookies;
    typeCookies.reserve(candidates.size());
    for (xcb_window_t window : candidates)
        typeCookies.push_back(xcb_get_property(d.connection, 0, window, d.windowType, XCB_ATOM_ATOM, 0, 4096));
    std::vector<xcb_window_t> desktops;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const std::vector<uint32_t> types =
            X11WindowLevels::valuesOf(xcb_get_property_reply(d.connection, typeCookies[i], nullptr));
        if (std::find(types.begin(), types.end(), d.desktopType) != types.end())
            desktops.push_back(candidates[i]);
    }
    for (xcb_window_t window : desktops) {
        const std::vector<uint32_t> pid = cardinals(d.connection, window, d.pidAtom, XCB_ATOM_CARDINAL);
        if (!pid.empty() && pid.front() == self)
            continue;
        if (!viewable(d, window))
            continue;
        const xcb_window_t top = topLevelIn(d, window);
        const auto at = std::find(stack.begin(), stack.end(), top);
        const long index = at == stack.end() ? -1 : long(at - stack.begin());
        if (index >= bestIndex) {
            best = window;
            bestTop = top;
            bestIndex = index;
        }
    }
    const QRect area = best ? areaOf(d, best) : QRect();
    if (best == d.desktop && area == d.desktopArea)
        return;
    if (best != d.desktop || !d.damage) {
        if (d.damage) {
            xcb_damage_destroy(d.connection, d.damage);
            d.damage = 0;
        }
        if (best && d.composite) {
            // Its own pixmap holds what it draws whatever covers it; the
            // server still shows it as before.
            xcb_composite_redirect_window(d.connection, best, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
            if (d.damageEvent) {
                d.damage = xcb_generate_id(d.connection);
                xcb_damage_create(d.connection, d.damage, best, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            }
        }
        xcb_flush(d.connection);
    }
    d.desktop = best;
    d.desktopTop = bestTop;
    d.desktopArea = area;
    d.desktopDirty = true;
}

bool ownerPresent(const Display& d)
{
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(d.connection, xcb_get_selection_owner(d.connection, d.selection), nullptr);
    const bool present = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return present;
}

constexpr int kSearchSpacing = 100;   // ms

void search(Display& d)
{
    d.searched.start();
    findDesktop(d);
}

// Whether to look for the desktop window now; if not, it is done once the
// spacing since the last search has passed.
bool searchNow(Display& d)
{
    if (d.search->isActive())
        return false;
    const qint64 since = d.searched.isValid() ? d.searched.elapsed() : kSearchSpacing;
    if (since < kSearchSpacing) {
        d.search->start(int(kSearchSpacing - since));
        return false;
    }
    return true;
}

// A search put off is done before what it finds is used; the observer is
// told as after a redraw.
void catchUp(Display& d)
{
    if (!d.search->isActive())
        return;
    d.search->stop();
    search(d);
    if (d.desktopDirty)
        d.drawn->start();
}

void readEvents(Display& d)
{
    bool changed = false, desktopMayHaveChanged = false, redrawn = false;
    while (xcb_generic_event_t* event = d.held ? std::exchange(d.held, nullptr) : xcb_poll_for_event(d.connection)) {
        const uint8_t type = event->response_type & 0x7f;
        if (d.damageEvent && type == d.damageEvent + XCB_DAMAGE_NOTIFY) {
            const auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
            if (notify->damage == d.damage) {
                xcb_damage_subtract(d.connection, d.damage, XCB_NONE, XCB_NONE);
                redrawn = true;
            }
        } else if (type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY ||
                   type == XCB_REPARENT_NOTIFY) {
            desktopMayHaveChanged = true;
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const xcb_window_t window = reinterpret_cast<xcb_configure_notify_event_t*>(event)->window;
            desktopMayHaveChanged = desktopMayHaveChanged || window == d.desktopTop || window == d.desktop;
        } else if (type == XCB_PROPERTY_NOTIFY &&
                   reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == d.clientList) {
            desktopMayHaveChanged = true;
        } else if (d.fixesEvent && type == d.fixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            // From the event itself: as its owner's connection closes, the
            // selection may still name the owner for a moment.
            const auto* notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
            const bool now =
                notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify->owner != XCB_WINDOW_NONE;
            if (now != d.compositing) {
                changed = true;
                // A compositor that comes or goes redirects the desktop
                // window anew: its pixmap and what it reports change; it is
                // followed afresh.
                desktopMayHaveChanged = true;
                d.desktop = XCB_WINDOW_NONE;
            }
            d.compositing = now;
        } else if (type == XCB_PROPERTY_NOTIFY &&
                   reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == d.rootPicture) {
            changed = true;
        }
        std::free(event);
    }
    if (desktopMayHaveChanged && searchNow(d)) {
        search(d);
        changed = changed || d.desktopDirty;
    }
    if (redrawn && !changed) {
        // A desktop redraws in bursts (a wallpaper fading in, icons one
        // by one): told once the burst is over.
        d.desktopDirty = true;
        d.drawn->start();
    }
    xcb_flush(d.connection);
    if (changed) {
        d.desktopDirty = false;
        d.drawn->stop();
        if (d.observer)
            d.observer();
    }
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
        d->clientList = internAtom(d->connection, "_NET_CLIENT_LIST");
        d->windowType = internAtom(d->connection, "_NET_WM_WINDOW_TYPE");
        d->desktopType = internAtom(d->connection, "_NET_WM_WINDOW_TYPE_DESKTOP");
        d->pidAtom = internAtom(d->connection, "_NET_WM_PID");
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
        const xcb_query_extension_reply_t* composite = xcb_get_extension_data(d->connection, &xcb_composite_id);
        if (composite && composite->present) {
            xcb_composite_query_version_reply_t* version = xcb_composite_query_version_reply(
                d->connection, xcb_composite_query_version(d->connection, 0, 4), nullptr);
            d->composite = version && (version->major_version > 0 || version->minor_version >= 2);
            std::free(version);
        }
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(d->connection, &xcb_damage_id);
        if (d->composite && damage && damage->present) {
            std::free(
                xcb_damage_query_version_reply(d->connection, xcb_damage_query_version(d->connection, 1, 1), nullptr));
            d->damageEvent = damage->first_event;
        }
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(d->connection, d->root, XCB_CW_EVENT_MASK, &mask);
        d->compositing = ownerPresent(*d);
        d->drawn = new QTimer;
        d->drawn->setSingleShot(true);
        d->drawn->setInterval(60);
        QObject::connect(d->drawn, &QTimer::timeout, [d] {
            d->desktopDirty = false;
            if (d->observer)
                d->observer();
        });
        d->search = new QTimer;
        d->search->setSingleShot(true);
        QObject::connect(d->search, &QTimer::timeout, [d] {
            search(*d);
            if (d->desktopDirty) {
                d->desktopDirty = false;
                d->drawn->stop();
                if (d->observer)
                    d->observer();
            }
        });
        findDesktop(*d);
        d->desktopDirty = false;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered("org.kde.KWin")) {
            d->kwin = new KWinCompositing;
            bus.connect("org.kde.KWin", "/Compositor", "org.kde.kwin.Compositing", "compositingToggled", d->kwin,
                        SLOT(toggled(bool)));
            QDBusInterface compositor("org.kde.KWin", "/Compositor", "org.kde.kwin.Compositing", bus);
            const QVariant active = compositor.property("active");
            d->kwin->suspended = active.isValid() && !active.toBool();
            d->kwin->changed = [d] {
                if (d->observer)
                    d->observer();
            };
        }
        xcb_flush(d->connection);
        d->notifier = new QSocketNotifier(xcb_get_file_descriptor(d->connection), QSocketNotifier::Read);
        QObject::connect(d->notifier, &QSocketNotifier::activated, [d] { readEvents(*d); });
        d->queued = new QTimer;
        d->queued->setSingleShot(true);
        d->queued->setInterval(0);
        QObject::connect(d->queued, &QTimer::timeout, [d] { readEvents(*d); });
        if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance(qGuiApp->thread()))
            QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, d->queued, [d] {
                if (!d->held)
                    d->held = xcb_poll_for_queued_event(d->connection);
                if (d->held && !d->queued->isActive())
                    d->queued->start();
            });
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
    return !d || (d->compositing && !(d->kwin && d->kwin->suspended));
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

QImage desktopContents(const QRect& area)
{
    Display* d = display();
    if (!d || area.isEmpty())
        return {};
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    const QImage picture = desktopPicture(area);
    if (!picture.isNull())
        painter.drawImage(0, 0, picture);
    catchUp(*d);
    const QRect part = area & d->desktopArea;
    if (d->desktop && d->composite && !part.isEmpty()) {
        const xcb_pixmap_t pixmap = xcb_generate_id(d->connection);
        xcb_generic_error_t* error = xcb_request_check(
            d->connection, xcb_composite_name_window_pixmap_checked(d->connection, d->desktop, pixmap));
        if (!error) {
            const QImage shown = imageOf(d->connection, pixmap, part.translated(-d->desktopArea.topLeft()));
            if (!shown.isNull())
                painter.drawImage(part.topLeft() - area.topLeft(), shown);
            xcb_free_pixmap(d->connection, pixmap);
        }
        std::free(error);
        xcb_flush(d->connection);
    }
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

#include "X11Compositing.moc"
