// The desktop picture of a plain X session: the root window's pixmap.
//
// Set as desktop setters (Esetroot, feh, hsetroot) do, so that window
// managers, compositing managers and clear windows all find it: the picture
// is drawn into a new pixmap the size of the root window, on a connection
// of its own; the pixmap becomes the root window's background and is named
// by _XROOTPMAP_ID and ESETROOT_PMAP_ID; the connection closes with its
// resources kept (RetainPermanent), and the previous setter's resources are
// freed (KillClient on the old ESETROOT_PMAP_ID, when it is also the one
// _XROOTPMAP_ID names).
//
// A pixmap does not say which file it was drawn from, so each set also
// writes a record on the root window, _PENDRELS_DESKTOP_PICTURE: a property
// list naming the pixmap, the file and the options. The current picture is
// known only while _XROOTPMAP_ID still names that pixmap. A picture another
// setter left (feh, hsetroot, a session's own) has no record: the first
// read keeps a copy of its pixels as a file of ours (in the data folder's
// "Desktop Pictures") and records that, so that it can be named, stored and
// put back once a set has freed the setter's pixmap.
#include "Platform/AppKit/DesktopPictureBackend.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace DesktopPicture {

namespace {

constexpr const char* kRecordName = "_PENDRELS_DESKTOP_PICTURE";

struct Connection {
    Connection()
    {
        connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            connection = nullptr;
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        screen = it.data;
    }
    ~Connection()
    {
        if (connection)
            xcb_disconnect(connection);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_atom_t atom(const char* name) const
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }
    // The pixmap a root-window property names; none when it names none.
    xcb_pixmap_t pixmapProperty(xcb_atom_t property) const
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, screen->root, property, XCB_ATOM_PIXMAP, 0, 1), nullptr);
        xcb_pixmap_t pixmap = XCB_PIXMAP_NONE;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
            std::memcpy(&pixmap, xcb_get_property_value(reply), 4);
        std::free(reply);
        return pixmap;
    }

    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    int screenNumber = 0;
};

// The root visual, when its pixels are 32-bit words of 8-bit red, green and
// blue, as a QImage::Format_RGB32 image lays them out on this machine.
bool hasPlainPixels(const Connection& x)
{
    const xcb_setup_t* setup = xcb_get_setup(x.connection);
    if (x.screen->root_depth != 24 && x.screen->root_depth != 32)
        return false;
    const uint16_t one = 1;
    const bool littleEndian = *reinterpret_cast<const uint8_t*>(&one) == 1;
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian)
        return false;
    bool bitsPerPixel = false;
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == x.screen->root_depth)
            bitsPerPixel = f.data->bits_per_pixel == 32;
    if (!bitsPerPixel)
        return false;
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(x.screen); d.rem; xcb_depth_next(&d))
        for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == x.screen->root_visual)
                return v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
    return false;
}

// Where the monitors lie on the root window: Qt's screens on xcb, else the
// whole root.
std::vector<QRect> monitors(const QRect& root)
{
    std::vector<QRect> found;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::platformName() == "xcb")
        for (QScreen* screen : QGuiApplication::screens()) {
            const qreal ratio = screen->devicePixelRatio();
            const QRect g = screen->geometry();
            const QRect native(QPoint(int(g.x() * ratio), int(g.y() * ratio)),
                               QSize(int(g.width() * ratio), int(g.height() * ratio)));
            if (const QRect part = native & root; !part.isEmpty())
                found.push_back(part);
        }
    if (found.empty())
        found.push_back(root);
    return found;
}

// The picture drawn into the area as the options say.
void drawInto(QPainter& painter, const QImage& picture, const QRect& area, const Options& options)
{
    const double sx = double(area.width()) / picture.width();
    const double sy = double(area.height()) / picture.height();
    QRectF target;
    switch (options.scaling) {
    case 1:
        target = area;
        break;
    case 2:
        target = QRectF(0, 0, picture.width(), picture.height());
        break;
    case 0: {
        const double scale = std::min(1.0, std::min(sx, sy));
        target = QRectF(0, 0, picture.width() * scale, picture.height() * scale);
        break;
    }
    default: {
        const double scale = options.allowClipping ? std::max(sx, sy) : std::min(sx, sy);
        target = QRectF(0, 0, picture.width() * scale, picture.height() * scale);
        break;
    }
    }
    if (options.scaling != 1)
        target.moveCenter(QRectF(area).center());
    painter.save();
    painter.setClipRect(area);
    painter.drawImage(target, picture);
    painter.restore();
}

NSData* recordOf(xcb_pixmap_t pixmap, const Setting& setting)
{
    auto* record = NSMutableDictionary::dictionary();
    record->setObject(NSNumber::numberWithUnsignedInt(pixmap), "pixmap"_ns);
    record->setObject(NSString::stringWithUTF8String(setting.path.c_str()), "path"_ns);
    record->setObject(NSNumber::numberWithUnsignedInt(setting.options.scaling), "scaling"_ns);
    record->setObject(NSNumber::numberWithBool(setting.options.allowClipping), "clipping"_ns);
    if (setting.options.hasFill) {
        auto* fill = NSMutableArray::array();
        for (double component : setting.options.fill)
            fill->addObject(NSNumber::numberWithDouble(component));
        record->setObject(fill, "fill"_ns);
    }
    return const_cast<NSData*>(NSAutorelease(CFPropertyListCreateXMLData(nullptr, record)));
}

std::optional<Setting> settingOf(const std::string& bytes, xcb_pixmap_t shown)
{
    auto data = CFRef<NSData*>::adopt(new NSData(bytes.data(), bytes.size()));
    auto plist = CFRef<CFPropertyListRef>::adopt(
        CFPropertyListCreateWithData(nullptr, data.get(), kCFPropertyListImmutable, nullptr, nullptr));
    auto* record = dynamic_cast<const NSDictionary*>(static_cast<const NSObject*>(plist.get()));
    if (!record)
        return std::nullopt;
    auto* pixmap = dynamic_cast<NSNumber*>(record->objectForKey("pixmap"_ns));
    auto* path = dynamic_cast<NSString*>(record->objectForKey("path"_ns));
    if (!pixmap || !path || pixmap->unsignedIntValue() != shown)
        return std::nullopt;
    Setting setting{path->UTF8String(), {}};
    if (auto* scaling = dynamic_cast<NSNumber*>(record->objectForKey("scaling"_ns)))
        setting.options.scaling = std::min(3U, scaling->unsignedIntValue());
    if (auto* clipping = dynamic_cast<NSNumber*>(record->objectForKey("clipping"_ns)))
        setting.options.allowClipping = clipping->boolValue();
    if (auto* fill = dynamic_cast<NSArray*>(record->objectForKey("fill"_ns)); fill && fill->count() == 4) {
        setting.options.hasFill = true;
        for (NSUInteger i = 0; i < 4; ++i)
            if (auto* component = dynamic_cast<NSNumber*>(fill->objectAtIndex(i)))
                setting.options.fill[i] = component->doubleValue();
    }
    return setting;
}

// The pixels of a root picture pixmap, tiled over the root as the root
// shows a smaller one; null when they cannot be read.
QImage pixelsOf(const Connection& x, xcb_pixmap_t pixmap)
{
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(x.connection, xcb_get_geometry(x.connection, pixmap), nullptr);
    if (!geometry)
        return {};
    const QSize size(geometry->width, geometry->height);
    const uint8_t depth = geometry->depth;
    std::free(geometry);
    if ((depth != 24 && depth != 32) || size.isEmpty() || !hasPlainPixels(x))
        return {};
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(x.connection,
                            xcb_get_image(x.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0, uint16_t(size.width()),
                                          uint16_t(size.height()), ~0U),
                            nullptr);
    if (!reply)
        return {};
    QImage tile;
    const int length = xcb_get_image_data_length(reply);
    if (length >= size.width() * size.height() * 4) {
        tile = QImage(size, QImage::Format_RGB32);
        const int stride = length / size.height();
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(tile.scanLine(y), xcb_get_image_data(reply) + y * stride, size_t(size.width()) * 4);
    }
    std::free(reply);
    const QSize root(x.screen->width_in_pixels, x.screen->height_in_pixels);
    if (tile.isNull() || (size.width() >= root.width() && size.height() >= root.height()))
        return tile.isNull() ? tile : tile.copy(QRect(QPoint(0, 0), root));
    QImage whole(root, QImage::Format_RGB32);
    QPainter painter(&whole);
    for (int y = 0; y < root.height(); y += size.height())
        for (int x0 = 0; x0 < root.width(); x0 += size.width())
            painter.drawImage(x0, y, tile);
    return whole;
}

// A copy of a picture another setter left, as a file of ours, recorded as
// the picture the pixmap shows; nullopt when it cannot be read or kept.
std::optional<Setting> keepCopyOf(const Connection& x, xcb_pixmap_t shown)
{
    const QImage pixels = pixelsOf(x, shown);
    if (pixels.isNull())
        return std::nullopt;
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    QString folder = data && *data == '/' ? QString::fromLocal8Bit(data)
        : home && *home                   ? QString::fromLocal8Bit(home) + "/.local/share"
                                          : QString();
    if (folder.isEmpty())
        return std::nullopt;
    folder += "/Pendrels/Desktop Pictures";
    if (!QDir().mkpath(folder))
        return std::nullopt;
    const QByteArray bytes(reinterpret_cast<const char*>(pixels.constBits()), int(pixels.sizeInBytes()));
    const QString file =
        folder + "/Desktop " + QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(12) + ".png";
    if (!QFileInfo::exists(file) && !pixels.save(file, "PNG"))
        return std::nullopt;
    // The copy is the size of the root: stretched over it, it is the picture.
    Setting setting{file.toStdString(), {}};
    setting.options.scaling = 1;
    setting.options.allowClipping = false;
    if (NSData* record = recordOf(shown, setting))
        xcb_change_property(x.connection, XCB_PROP_MODE_REPLACE, x.screen->root, x.atom(kRecordName),
                            x.atom("UTF8_STRING"), 8, uint32_t(record->length()), record->bytes());
    std::free(xcb_get_input_focus_reply(x.connection, xcb_get_input_focus(x.connection), nullptr));
    return setting;
}

class RootWindowBackend final : public Backend {
public:
    std::optional<Setting> current() override
    {
        Connection x;
        if (!x.connection)
            return std::nullopt;
        const xcb_pixmap_t shown = x.pixmapProperty(x.atom("_XROOTPMAP_ID"));
        if (shown == XCB_PIXMAP_NONE)
            return std::nullopt;
        const xcb_atom_t name = x.atom(kRecordName);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            x.connection, xcb_get_property(x.connection, 0, x.screen->root, name, XCB_ATOM_ANY, 0, 1 << 16), nullptr);
        std::string bytes;
        if (reply && reply->format == 8)
            bytes.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         size_t(xcb_get_property_value_length(reply)));
        std::free(reply);
        if (std::optional<Setting> recorded = bytes.empty() ? std::nullopt : settingOf(bytes, shown))
            return recorded;
        return keepCopyOf(x, shown);
    }

    bool set(const Setting& setting, std::string& error) override
    {
        Connection x;
        if (!x.connection) {
            error = "there is no X display to show it on.";
            return false;
        }
        if (!hasPlainPixels(x)) {
            error = "the X display's pixels are not 24-bit colour.";
            return false;
        }
        QImageReader reader(QString::fromStdString(setting.path));
        reader.setAutoTransform(true);
        const QImage picture = reader.read();
        if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
            error = setting.path + " is not a picture that can be read.";
            return false;
        }
        const QRect root(0, 0, x.screen->width_in_pixels, x.screen->height_in_pixels);
        QImage composed(root.size(), QImage::Format_RGB32);
        const Options& options = setting.options;
        composed.fill(options.hasFill
                          ? QColor::fromRgbF(float(options.fill[0]), float(options.fill[1]), float(options.fill[2]))
                          : QColor(Qt::black));
        {
            QPainter painter(&composed);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // A picture the size of the root, stretched, covers it as one:
            // the copy of a root picture another setter left.
            const bool wholeRoot = options.scaling == 1 && picture.size() == root.size();
            for (const QRect& monitor : wholeRoot ? std::vector<QRect>{root} : monitors(root))
                drawInto(painter, picture, monitor, options);
        }

        xcb_connection_t* c = x.connection;
        const xcb_window_t rootWindow = x.screen->root;
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_pixmap(c, x.screen->root_depth, pixmap, rootWindow, uint16_t(root.width()), uint16_t(root.height()));
        xcb_create_gc(c, gc, pixmap, 0, nullptr);
        // Rows in requests the server takes (its limit counts 4-byte units).
        const size_t limit = size_t(xcb_get_maximum_request_length(c)) * 4;
        const size_t rowBytes = size_t(root.width()) * 4;
        const int rows = int(std::clamp<size_t>((limit - 64) / rowBytes, 1, 256));
        for (int y = 0; y < root.height(); y += rows) {
            const int count = std::min(rows, root.height() - y);
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(root.width()), uint16_t(count), 0,
                          int16_t(y), 0, x.screen->root_depth, uint32_t(rowBytes * size_t(count)),
                          composed.constScanLine(y));
        }
        xcb_free_gc(c, gc);

        const xcb_atom_t rootPicture = x.atom("_XROOTPMAP_ID");
        const xcb_atom_t setterPicture = x.atom("ESETROOT_PMAP_ID");
        const xcb_pixmap_t previous = x.pixmapProperty(rootPicture);
        const xcb_pixmap_t previousSetter = x.pixmapProperty(setterPicture);

        const uint32_t background[] = {pixmap};
        xcb_change_window_attributes(c, rootWindow, XCB_CW_BACK_PIXMAP, background);
        xcb_clear_area(c, 0, rootWindow, 0, 0, 0, 0);
        for (const xcb_atom_t property : {rootPicture, setterPicture})
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, rootWindow, property, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
        NSData* record = recordOf(pixmap, setting);
        if (record)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, rootWindow, x.atom(kRecordName), x.atom("UTF8_STRING"), 8,
                                uint32_t(record->length()), record->bytes());
        // The previous setter's pixmap (and its other kept resources) go,
        // as Esetroot frees them; a pixmap a live program keeps is left.
        // That pixmap may be gone already, which is no failure of ours.
        const bool killing = previous != XCB_PIXMAP_NONE && previous == previousSetter;
        const xcb_void_cookie_t kill = killing ? xcb_kill_client_checked(c, previous) : xcb_void_cookie_t{};
        if (killing)
            std::free(xcb_request_check(c, kill));
        xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
        // Everything asked is done (and any error is in) before the
        // connection closes.
        xcb_generic_error_t* failure = nullptr;
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), &failure));
        const bool ok = !failure && !xcb_connection_has_error(c);
        std::free(failure);
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if (event->response_type == 0) {
                error = "the X server refused the picture.";
                std::free(event);
                return false;
            }
            std::free(event);
        }
        if (!ok)
            error = "the X server refused the picture.";
        return ok;
    }
};

}   // namespace

std::unique_ptr<Backend> makeRootWindowBackend()
{
    return std::make_unique<RootWindowBackend>();
}

}   // namespace DesktopPicture
