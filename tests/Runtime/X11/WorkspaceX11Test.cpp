// Pendspaces on a real desktop: loading one places its widgets in their
// saved stacking order and frames; switching pendspaces changes the root
// window's picture and brings the first one back. With
// PENDRELS_X11_SCREENSHOTS naming a folder, the loaded pendspace is saved
// there as a screenshot for each window manager.
#include "Runtime/Workspace.h"

#include "Platform/AppKit/NSGeometryStrings.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWorkspace.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/DesktopWindowController.h"
#include "Runtime/Globals.h"
#include "Runtime/ScriptInstance.h"
#include "Runtime/ScriptOutputController.h"
#include "ScopedEnvironment.h"
#include "TestEnvironment.h"
#include "Units/Cocoa/Application.h"
#include "X11TestSupport.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <sys/stat.h>

namespace {

NSString* ns(const std::string& text)
{
    return NSString::stringWithUTF8String(text.c_str());
}

// A null text becomes an empty string, so a missing path or bundle shows up as a failed comparison
// in the tests instead of a null dereference.
std::string str(const NSString* text)
{
    return text ? text->UTF8String() : "";
}

using X11Test::fromX;
using X11Test::xid;

// An installed bundle that prints its name.
std::string cardBundle(const std::string& name)
{
    // The name serves as file name, plist text and shell text alike. It goes into the XML and the
    // single-quoted echo unescaped, so it must hold no markup characters, slashes or single
    // quotes; spaces, as in "Evening Clock", are fine.
    const std::string bundle = TestEnvironment::makeRealTemporaryFolder("x11") + "/" + name + ".pendrel";
    ::mkdir(bundle.c_str(), 0755);
    TestEnvironment::writeFile(bundle + "/info.plist",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                               "<key>name</key><string>" +
                                   name +
                                   "</string><key>script</key><string>script.sh</string>"
                                   "<key>output</key><integer>2</integer>\n</dict>\n</plist>\n");
    TestEnvironment::writeFile(bundle + "/script.sh", "#!/bin/sh\necho '" + name + "'\n");
    // The bundle has to be registered before a pendspace that names it is loaded, so the tests
    // make their cards first and write the entries afterwards.
    TQuorvaneApplication::addInstalledScript(NSApp, ns(bundle));
    return bundle;
}

// Components run from 0 to 1 in the order red, green, blue, alpha.
NSArray* rgba(double r, double g, double b, double a)
{
    return NSArray::arrayWithObjects({NSNumber::numberWithDouble(r), NSNumber::numberWithDouble(g),
                                      NSNumber::numberWithDouble(b), NSNumber::numberWithDouble(a)});
}

// A picture of a soft diagonal gradient in the colour, with a lighter disc.
void writePicture(const std::string& path, QColor from, QColor to)
{
    // The disc has its centre at (560, 180) and a radius of 110, so it covers x 450 to 670 and y
    // 70 to 290. The top left corner therefore keeps the plain start colour, which is the spot the
    // tests sample.
    QImage image(800, 500, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 800, 500);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(from.lighter(130));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(560, 180), 110, 110);
    // The painter must let go of the image before it is saved.
    painter.end();
    image.save(QString::fromStdString(path));
}

// An entry as a save writes it: the frame and the instance's style (white
// text on a card of the colour).
NSDictionary* entryFor(const std::string& bundle, NSRect frame, NSArray* card)
{
    // The frame is stored as a string, while the colours are arrays of four numbers. The card's
    // alpha is passed through unchanged, so a caller can ask for a translucent card, as the
    // evening widgets do with 0.55 and 0.8.
    NSDictionary* properties = NSDictionary::dictionary({{"windowFrame"_ns, NSStringFromRect(frame)},
                                                         {"transparency"_ns, NSNumber::numberWithFloat(1)},
                                                         {"padding"_ns, NSNumber::numberWithInt(12)},
                                                         {"backgroundRadius"_ns, NSNumber::numberWithInt(10)},
                                                         {"textColor"_ns, rgba(1, 1, 1, 1)},
                                                         {"backgroundColor"_ns, card}});
    return NSDictionary::dictionary({{"bundle"_ns, ns(bundle)}, {"properties"_ns, properties}});
}

// The folder may exist already: mkdir then fails without harm and the plist is still written.
// ASSERT_TRUE returns from this helper only, so after a failed write the calling test is marked
// failed but runs on.
void writeInfo(const std::string& folder, NSDictionary* info)
{
    ::mkdir(folder.c_str(), 0755);
    ASSERT_TRUE(NSPropertyListWriteToFile(info, ns(folder + "/info.plist"), YES));
}

// Index 0 is the bottom of the stack and the last index the top, the order in which the entries
// stand in the plist.
TScriptInstance* instanceAt(TWorkspace* workspace, SInt32 index)
{
    return dynamic_cast<TScriptInstance*>(static_cast<TObject*>(workspace->GetInstances()->GetValue(index)));
}

// True once every instance's window has its output, no script is running and no instance is
// pending. The pending count is needed as well, because the loop sees only instances already in
// the list; for a pendspace without widgets it is the whole condition.
bool allShown(TWorkspace* workspace)
{
    for (SInt32 i = 0; i < workspace->GetInstances()->Count(); ++i) {
        TScriptInstance* instance = instanceAt(workspace, i);
        auto* host = dynamic_cast<TDesktopWindowController*>(static_cast<NSObject*>(instance->GetDelegate()));
        if (!host || !host->outputLoaded() || instance->GetScript()->IsRunning())
            return false;
    }
    return workspace->GetPendingCount() == 0;
}

// Drives whole pendspaces through load, save and switch, and reads the results back from the X
// server. The display and the window manager's name come from the base fixture; this one adds the
// workspaces a test made and ways to look at the root picture.
class WorkspaceX11Test : public X11Test::DisplayTest {
protected:
    void SetUp() override
    {
        X11Test::DisplayTest::SetUp();
        // A skip in the base SetUp returns from that function only, so it has to be asked about
        // here before the preferences are touched.
        if (IsSkipped())
            return;
        m_environment.set("XDG_CURRENT_DESKTOP", nullptr);
        // Values left behind by an earlier test would change how loading behaves, so both keys go
        // back to their defaults.
        for (const char* key : {"editingModeEnabled", "askChangeDesktopPicture"})
            TApplication::Prefs()->RemoveValue(key);
    }
    void TearDown() override
    {
        NSAutoreleaseScope pool;
        // The active workspace is closed before the references are dropped, and both happen before
        // the base fixture's own clean-up. After a skipped test TearDown still runs, with m_made
        // empty.
        if (TWorkspace* active = TWorkspace::SharedWorkspace())
            active->Close();
        for (TWorkspace* workspace : m_made)
            workspace->Release();
        X11Test::DisplayTest::TearDown();
    }
    TWorkspace* loaded(const std::string& path)
    {
        TWorkspace* workspace = TWorkspace::Create(ns(path));
        // Recorded before Load, so that TearDown releases the workspace even when loading fails.
        // The checks below are EXPECTs because ASSERT cannot be used in a function that returns a
        // value.
        m_made.push_back(workspace);
        EXPECT_TRUE(workspace->Load());
        EXPECT_TRUE(X11Test::settle([&] { return allShown(workspace); }, 15)) << wm;
        X11Test::pause(0.3);
        return workspace;
    }
    xcb_pixmap_t rootPixmap() const
    {
        // _XROOTPMAP_ID is the root window property by which X clients conventionally publish the
        // wallpaper's pixmap. An absent property gives XCB_PIXMAP_NONE.
        const std::vector<uint32_t> values = display->cardinals(display->root(), "_XROOTPMAP_ID", XCB_ATOM_PIXMAP);
        return values.empty() ? xcb_pixmap_t(XCB_PIXMAP_NONE) : values[0];
    }
    // The root picture's pixel as 0xRRGGBB.
    uint32_t picturePixel(int x, int y) const
    {
        xcb_connection_t* c = display->connection();
        // Reads the published pixmap and not the screen, so widgets and windows lying over the
        // spot do not matter. On an X error the reply is null.
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, rootPixmap(), int16_t(x), int16_t(y), 1, 1, ~0U), nullptr);
        // All bits set marks a failed read. A pixel that was read has its top byte masked off
        // below, so it can never equal this value.
        uint32_t value = ~0U;
        if (image && xcb_get_image_data_length(image) >= 4) {
            std::memcpy(&value, xcb_get_image_data(image), 4);
            value &= 0xFFFFFF;
        }
        std::free(image);
        return value;
    }
    void screenshot(const std::string& name) const
    {
        const char* folder = std::getenv("PENDRELS_X11_SCREENSHOTS");
        if (!folder)
            return;
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        shot.save(QString::fromStdString(std::string(folder) + "/" + name + "-" + wm + ".png"));
    }

private:
    ScopedEnvironment m_environment;
    // Holds the reference each Create returned; TearDown releases them, so a test must not do so
    // itself.
    std::vector<TWorkspace*> m_made;
};

// Compares each channel by itself and ignores the top byte. Against (40, 30, 110) a pixel
// 0x342070, which is (52, 32, 112), still passes with red off by 12; a red of 53 would fail.
bool near(uint32_t pixel, QColor expected, int tolerance = 12)
{
    const int r = int(pixel >> 16) & 0xFF, g = int(pixel >> 8) & 0xFF, b = int(pixel) & 0xFF;
    return std::abs(r - expected.red()) <= tolerance && std::abs(g - expected.green()) <= tolerance &&
        std::abs(b - expected.blue()) <= tolerance;
}

}   // namespace

TEST_F(WorkspaceX11Test, LoadingPlacesTheWidgetsInTheirOrderAndFrames)
{
    const std::string path = TestEnvironment::makeRealTemporaryFolder("pendspace") + "/Cards.pendspace";
    const std::string red = cardBundle("Bottom");
    const std::string green = cardBundle("Middle");
    const std::string blue = cardBundle("Top");
    // Overlapping, so that only the stacking order decides what shows.
    const NSRect frames[] = {fromX(120, 120, 260, 150), fromX(200, 170, 260, 150), fromX(280, 220, 260, 150)};
    NSArray* entries = NSArray::arrayWithObjects({entryFor(red, frames[0], rgba(0.7, 0.15, 0.1, 1)),
                                                  entryFor(green, frames[1], rgba(0.1, 0.5, 0.2, 1)),
                                                  entryFor(blue, frames[2], rgba(0.1, 0.2, 0.7, 1))});
    writeInfo(path, NSDictionary::dictionary({{"instances"_ns, entries}}));
    TWorkspace* workspace = loaded(path);
    ASSERT_EQ(workspace->GetInstances()->Count(), 3);
    std::vector<uint32_t> windows;
    for (SInt32 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        NSWindow* window = instanceAt(workspace, i)->GetWindow();
        const NSRect frame = window->frame();
        EXPECT_EQ(frame.origin.x, frames[i].origin.x) << wm;
        EXPECT_EQ(frame.origin.y, frames[i].origin.y) << wm;
        EXPECT_EQ(frame.size.width, frames[i].size.width) << wm;
        windows.push_back(xid(window));
        ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(windows.back()); })) << wm;
    }
    // Takes window ids from the bottom up and wants strictly rising stack indices. Other windows
    // may lie between them, since only the relative order counts.
    auto stackedInOrder = [&](std::vector<uint32_t> order) {
        for (size_t i = 1; i < order.size(); ++i)
            if (display->stackIndex(order[i - 1]) >= display->stackIndex(order[i]))
                return false;
        return true;
    };
    EXPECT_TRUE(X11Test::settle([&] { return stackedInOrder(windows); })) << wm;

    // Raised one place: the X stack follows.
    workspace->MoveForward(instanceAt(workspace, 0));
    // Bottom changes places with its next neighbour only, giving Middle, Bottom, Top.
    EXPECT_TRUE(X11Test::settle([&] { return stackedInOrder({windows[1], windows[0], windows[2]}); })) << wm;

    // Saved outside edit mode: a preview of the screen at a quarter size.
    workspace->Save();
    auto* info = dynamic_cast<NSDictionary*>(
        static_cast<NSObject*>(NSPropertyListReadFromFile(ns(path + "/info.plist"), kCFPropertyListImmutable)));
    ASSERT_NE(info, nullptr);
    auto* preview = dynamic_cast<NSData*>(info->objectForKey("preview"_ns));
    ASSERT_NE(preview, nullptr) << wm;
    // Data that is not a JPEG decodes to a null image of width 0, which fails the size checks
    // below.
    const QImage decoded =
        QImage::fromData(static_cast<const uchar*>(preview->bytes()), int(preview->length()), "JPEG");
    // The preview spans the union of all screens, not just the primary one. A single 1024 by 768
    // screen gives 256 by 192.
    QRect desktop;
    for (QScreen* screen : QGuiApplication::screens())
        desktop |= screen->geometry();
    EXPECT_EQ(decoded.width(), desktop.width() / 4) << wm;
    EXPECT_EQ(decoded.height(), desktop.height() / 4) << wm;

    // Loaded again: the same order (the new one) and frames.
    TWorkspace* again = loaded(path);
    ASSERT_EQ(again->GetInstances()->Count(), 3);
    EXPECT_EQ(str(instanceAt(again, 0)->GetBundle()), green);
    EXPECT_EQ(str(instanceAt(again, 1)->GetBundle()), red);
    EXPECT_EQ(str(instanceAt(again, 2)->GetBundle()), blue);
    // The second load made new windows, so their ids have to be collected afresh.
    std::vector<uint32_t> reloaded;
    for (SInt32 i = 0; i < 3; ++i)
        reloaded.push_back(xid(instanceAt(again, i)->GetWindow()));
    // Bottom now stands at index 1 but keeps the first frame: restacking changes the order and
    // leaves the positions alone.
    EXPECT_EQ(instanceAt(again, 1)->GetWindow()->frame().origin.x, frames[0].origin.x);
    EXPECT_TRUE(X11Test::settle([&] { return stackedInOrder(reloaded); })) << wm;
}

TEST_F(WorkspaceX11Test, SwitchingPendspacesChangesTheRootPictureAndBringsItBack)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("pendspaces");
    const std::string evening = folder + "/Evening.pendspace";
    const std::string morning = folder + "/Morning.pendspace";
    const QColor eveningColor(40, 30, 110), morningColor(230, 150, 60);
    ::mkdir(evening.c_str(), 0755);
    // This picture lies inside its pendspace's folder and is named by file name alone in the
    // plist; the morning one lies outside and is named by its full path. Both ways of finding a
    // picture are thus covered.
    writePicture(evening + "/evening.png", eveningColor, QColor(150, 60, 120));
    const std::string morningPicture = folder + "/morning.png";
    writePicture(morningPicture, morningColor, QColor(250, 220, 120));
    const std::string clock = cardBundle("Evening Clock");
    const std::string notes = cardBundle("Evening Notes");
    NSArray* entries =
        NSArray::arrayWithObjects({entryFor(clock, fromX(60, 80, 300, 90), rgba(0, 0, 0, 0.55)),
                                   entryFor(notes, fromX(420, 260, 340, 120), rgba(0.2, 0.1, 0.4, 0.8))});
    writeInfo(evening, NSDictionary::dictionary({{"desktopPicture"_ns, "evening.png"_ns}, {"instances"_ns, entries}}));
    // No instances key at all: this pendspace only changes the picture.
    writeInfo(morning, NSDictionary::dictionary({{"desktopPicture"_ns, ns(morningPicture)}}));

    TWorkspace* first = loaded(evening);
    ASSERT_NE(rootPixmap(), XCB_PIXMAP_NONE) << wm;
    // The primary screen need not start at the root window's origin, so the sample is offset by
    // its corner. Two pixels in, the gradient has moved by less than one colour step, well within
    // the tolerance.
    const QRect main = QGuiApplication::primaryScreen()->geometry();
    // The picture's top left corner, scaled to cover the screen.
    EXPECT_TRUE(near(picturePixel(main.x() + 2, main.y() + 2), eveningColor)) << std::hex << picturePixel(2, 2);
    NSURL* shown = NSWorkspace::sharedWorkspace()->desktopImageURLForScreen(first->GetScreen());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(str(shown->path()), evening + "/evening.png");
    X11Test::pause(0.5);
    screenshot("pendspace-evening");

    TWorkspace* second = loaded(morning);
    EXPECT_TRUE(second->IsActive());
    EXPECT_TRUE(near(picturePixel(main.x() + 2, main.y() + 2), morningColor)) << std::hex << picturePixel(2, 2);
    EXPECT_EQ(first->GetInstances()->Count(), 0) << "the widgets went with their pendspace";

    // The capture must begin before the load that prints the message and be collected straight
    // after it, as googletest allows one stdout capture at a time.
    testing::internal::CaptureStdout();
    // A fresh workspace read from the same folder, not the first object activated again, so both
    // widgets come from the plist.
    TWorkspace* back = loaded(evening);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Restored desktop picture to evening.png\n"), std::string::npos) << printed;
    EXPECT_TRUE(near(picturePixel(main.x() + 2, main.y() + 2), eveningColor)) << std::hex << picturePixel(2, 2);
    EXPECT_EQ(back->GetInstances()->Count(), 2);
    // Saved with its picture named by its file name: it lies in the folder.
    back->Save();
    auto* info = dynamic_cast<NSDictionary*>(
        static_cast<NSObject*>(NSPropertyListReadFromFile(ns(evening + "/info.plist"), kCFPropertyListImmutable)));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->objectForKey("desktopPicture"_ns)->isEqual("evening.png"_ns));
}
