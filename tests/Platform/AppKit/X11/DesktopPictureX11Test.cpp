// The desktop picture of a plain X session: set as the root window's
// pixmap, drawn on every monitor as the options say, found again by what
// this program recorded beside it, and kept as a copy when another setter
// left it.
#include "Platform/AppKit/NSWorkspace.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSImageCell.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSError.h"
#include "ScopedEnvironment.h"
#include "TestEnvironment.h"
#include "X11TestSupport.h"

#include <QImage>
#include <QPainter>

namespace {

NSString* ns(const std::string& text)
{
    return NSString::stringWithUTF8String(text.c_str());
}

// A picture of four quadrants: red, green above; blue, yellow below.
std::string quadrants(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(255, 0, 0));
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(0, 255, 0));
    painter.fillRect(0, height / 2, width / 2, height - height / 2, QColor(0, 0, 255));
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, QColor(255, 255, 0));
    painter.end();
    const std::string path = TestEnvironment::makeRealTemporaryFolder("picture") + "/quadrants.png";
    image.save(QString::fromStdString(path));
    return path;
}

NSDictionary* options(NSImageScaling scaling, bool clipping, NSColor* fill = nullptr)
{
    auto* made = NSMutableDictionary::dictionary();
    made->setObject(NSNumber::numberWithUnsignedInteger(scaling), NSWorkspaceDesktopImageScalingKey);
    made->setObject(NSNumber::numberWithBool(clipping), NSWorkspaceDesktopImageAllowClippingKey);
    if (fill)
        made->setObject(fill, NSWorkspaceDesktopImageFillColorKey);
    return made;
}

class DesktopPictureX11Test : public X11Test::DisplayTest {
protected:
    void SetUp() override
    {
        X11Test::DisplayTest::SetUp();
        if (IsSkipped())
            return;
        // A plain X session: the root window's picture.
        m_desktop.set("XDG_CURRENT_DESKTOP", nullptr);
        screen = NSScreen::mainScreen();
        ASSERT_NE(screen, nullptr);
    }

    xcb_pixmap_t rootPixmap(const char* property = "_XROOTPMAP_ID") const
    {
        const std::vector<uint32_t> values = display->cardinals(display->root(), property, XCB_ATOM_PIXMAP);
        return values.empty() ? xcb_pixmap_t(XCB_PIXMAP_NONE) : values[0];
    }
    // The pixmap's pixel as 0xRRGGBB; ~0 when it cannot be read.
    uint32_t pixel(xcb_pixmap_t pixmap, int x, int y) const
    {
        xcb_connection_t* c = display->connection();
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, int16_t(x), int16_t(y), 1, 1, ~0U), nullptr);
        uint32_t value = ~0U;
        if (image && xcb_get_image_data_length(image) >= 4) {
            std::memcpy(&value, xcb_get_image_data(image), 4);
            value &= 0xFFFFFF;
        }
        std::free(image);
        return value;
    }
    bool pixmapExists(xcb_pixmap_t pixmap) const
    {
        xcb_connection_t* c = display->connection();
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap), nullptr);
        std::free(geometry);
        return geometry != nullptr;
    }
    static std::vector<QRect> monitors()
    {
        std::vector<QRect> found;
        for (QScreen* qt : QGuiApplication::screens())
            found.push_back(qt->geometry());
        return found;
    }
    bool set(const std::string& path, NSDictionary* given, std::string* reason = nullptr)
    {
        NSError* error = nullptr;
        const BOOL ok =
            NSWorkspace::sharedWorkspace()->setDesktopImageURL(NSURL::fileURLWithPath(ns(path)), screen, given, &error);
        if (reason && error)
            *reason = error->localizedDescription()->UTF8String();
        return ok;
    }

    NSScreen* screen = nullptr;

private:
    ScopedEnvironment m_desktop;
};

}   // namespace

TEST_F(DesktopPictureX11Test, ThePictureBecomesTheRootWindowsPixmapOnEveryMonitor)
{
    const std::string picture = quadrants(320, 240);
    std::string reason;
    ASSERT_TRUE(set(picture, options(NSImageScaleAxesIndependently, false), &reason)) << reason;
    const xcb_pixmap_t pixmap = rootPixmap();
    ASSERT_NE(pixmap, XCB_PIXMAP_NONE) << wm;
    EXPECT_EQ(rootPixmap("ESETROOT_PMAP_ID"), pixmap) << "found by every setter's successor";
    for (const QRect& monitor : monitors()) {
        SCOPED_TRACE(monitor.x());
        const int left = monitor.x() + monitor.width() / 4;
        const int right = monitor.x() + monitor.width() * 3 / 4;
        const int top = monitor.y() + monitor.height() / 4;
        const int bottom = monitor.y() + monitor.height() * 3 / 4;
        EXPECT_EQ(pixel(pixmap, left, top), 0xFF0000U);
        EXPECT_EQ(pixel(pixmap, right, top), 0x00FF00U);
        EXPECT_EQ(pixel(pixmap, left, bottom), 0x0000FFU);
        EXPECT_EQ(pixel(pixmap, right, bottom), 0xFFFF00U);
    }
    NSURL* read = NSWorkspace::sharedWorkspace()->desktopImageURLForScreen(screen);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::string(read->path()->UTF8String()), picture);
    NSDictionary* readOptions = NSWorkspace::sharedWorkspace()->desktopImageOptionsForScreen(screen);
    ASSERT_NE(readOptions, nullptr);
    EXPECT_TRUE(readOptions->objectForKey(NSWorkspaceDesktopImageScalingKey)
                    ->isEqual(NSNumber::numberWithUnsignedInteger(NSImageScaleAxesIndependently)));

    // Centred at its own size on a fill colour; the previous pixmap is freed.
    ASSERT_TRUE(set(picture, options(NSImageScaleNone, false, NSColor::colorWithDeviceRed(1, 0, 1, 1)), &reason))
        << reason;
    const xcb_pixmap_t second = rootPixmap();
    ASSERT_NE(second, pixmap);
    EXPECT_TRUE(X11Test::settle([&] { return !pixmapExists(pixmap); }, 2)) << "the old pixmap is gone";
    const QRect first = monitors().front();
    const QPoint centre = first.center();
    EXPECT_EQ(pixel(second, first.x() + 2, first.y() + 2), 0xFF00FFU) << "the fill colour in the corner";
    EXPECT_EQ(pixel(second, centre.x() - 80, centre.y() - 60), 0xFF0000U);
    EXPECT_EQ(pixel(second, centre.x() + 80, centre.y() + 60), 0xFFFF00U);
    auto* fill =
        dynamic_cast<NSColor*>(NSWorkspace::sharedWorkspace()->desktopImageOptionsForScreen(screen)->objectForKey(
            NSWorkspaceDesktopImageFillColorKey));
    ASSERT_NE(fill, nullptr);
    EXPECT_FLOAT_EQ(float(fill->blueComponent()), 1.0F);
}

// Another program's picture (feh's, a session's): its file is not known, so
// a copy of its pixels is kept and named, and setting that copy back shows
// the same picture again after another one.
TEST_F(DesktopPictureX11Test, APictureSetByAnotherProgramIsKeptAsACopyAndComesBack)
{
    ASSERT_TRUE(set(quadrants(64, 48), nullptr));
    ASSERT_NE(NSWorkspace::sharedWorkspace()->desktopImageURLForScreen(screen), nullptr);
    xcb_connection_t* c = display->connection();
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // Theirs: an 8 x 8 tile, teal on the left half and orange on the right,
    // which the root repeats.
    const xcb_pixmap_t theirs = xcb_generate_id(c);
    xcb_create_pixmap(c, root->root_depth, theirs, display->root(), 8, 8);
    QImage tile(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            tile.setPixel(x, y, x < 4 ? qRgb(0, 128, 128) : qRgb(255, 140, 0));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, theirs, 0, nullptr);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, theirs, gc, 8, 8, 0, 0, 0, root->root_depth, 8 * 8 * 4,
                  tile.constBits());
    xcb_free_gc(c, gc);
    // Named as the root's picture only: a setter's kept pixmap would make our
    // next set kill its client, this test's own connection.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, display->root(), display->atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP, 32,
                        1, &theirs);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    NSURL* kept = NSWorkspace::sharedWorkspace()->desktopImageURLForScreen(screen);
    ASSERT_NE(kept, nullptr);
    const std::string copy = kept->path()->UTF8String();
    EXPECT_NE(copy.find("/Pendrels/Desktop Pictures/"), std::string::npos) << copy;
    const QImage saved(QString::fromStdString(copy));
    ASSERT_FALSE(saved.isNull()) << copy;
    EXPECT_EQ(saved.size(), QSize(root->width_in_pixels, root->height_in_pixels)) << "tiled over the root";
    EXPECT_EQ(saved.pixel(10, 3) & 0xFFFFFF, 0x008080u);
    EXPECT_EQ(saved.pixel(14, 3) & 0xFFFFFF, 0xFF8C00u);
    NSDictionary* keptOptions = NSWorkspace::sharedWorkspace()->desktopImageOptionsForScreen(screen);
    ASSERT_NE(keptOptions, nullptr);
    // Read again, the same copy is named.
    EXPECT_EQ(std::string(NSWorkspace::sharedWorkspace()->desktopImageURLForScreen(screen)->path()->UTF8String()),
              copy);

    // Another picture of ours, then the copy: the picture comes back.
    ASSERT_TRUE(set(quadrants(64, 48), nullptr));
    EXPECT_EQ(pixel(rootPixmap(), 10, 3), 0xFF0000u);
    xcb_free_pixmap(c, theirs);
    xcb_flush(c);
    ASSERT_TRUE(set(copy, keptOptions));
    EXPECT_EQ(pixel(rootPixmap(), 10, 3), 0x008080u);
    EXPECT_EQ(pixel(rootPixmap(), 14, 3), 0xFF8C00u);

    // A file that is no picture is refused, and the picture stays.
    const xcb_pixmap_t shown = rootPixmap();
    const std::string text = TestEnvironment::makeRealTemporaryFolder("text") + "/notes.png";
    TestEnvironment::writeFile(text, "not a picture");
    std::string reason;
    EXPECT_FALSE(set(text, nullptr, &reason));
    EXPECT_NE(reason.find("not a picture that can be read"), std::string::npos) << reason;
    EXPECT_EQ(rootPixmap(), shown);
}
