// Widgets on a real desktop: an X server, a window manager and a compositor
// that scripts/run-x11-tests started, another client's windows beside ours,
// and clicks and drags through XTEST.
#include "Runtime/DesktopWindowController.h"

#include "Platform/AppKit/NSScreen.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/EditingView.h"
#include "Runtime/Globals.h"
#include "Runtime/ScriptInstance.h"
#include "Runtime/ScriptOutputController.h"
#include "TestEnvironment.h"
#include "Units/Cocoa/Application.h"
#include "X11TestSupport.h"

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <sys/stat.h>

namespace {

NSString* ns(const std::string& text)
{
    return NSString::stringWithUTF8String(text.c_str());
}

using X11Test::fromX;
using X11Test::xid;

std::string makeBundle(const std::string& name, const std::string& keys, const std::string& script)
{
    const std::string bundle = TestEnvironment::makeRealTemporaryFolder("x11") + "/" + name + ".pendrel";
    ::mkdir(bundle.c_str(), 0755);
    TestEnvironment::writeFile(bundle + "/info.plist",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                               "<key>name</key><string>" +
                                   name + "</string><key>script</key><string>script.sh</string>" + keys +
                                   "\n</dict>\n</plist>\n");
    TestEnvironment::writeFile(bundle + "/script.sh", "#!/bin/sh\n" + script + "\n");
    return bundle;
}

// A desktop environment's desktop: a window of the desktop type, painted
// from a picture (a diagonal gradient with a few discs) held in its
// background, so that the server repaints it without our help. It selects
// button presses, so the test sees the clicks that reach it.
xcb_window_t desktopPicture(X11Test::Display& display, int width, int height)
{
    xcb_connection_t* c = display.connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int t = (x + y) * 255 / (width + height);
            int r = 40 + t / 2, g = 90 + t / 3, b = 160 - t / 4;
            for (const auto& [cx, cy, radius] : {std::tuple{200, 560, 120}, {760, 200, 90}, {880, 620, 60}})
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < radius * radius) {
                    r = std::min(255, r + 60);
                    g = std::min(255, g + 50);
                }
            picture.setPixel(x, y, qRgb(r, g, b));
        }
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, display.root(), uint16_t(width), uint16_t(height));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    const int rows = 32;
    for (int y = 0; y < height; y += rows) {
        const int count = std::min(rows, height - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(width), uint16_t(count), 0, int16_t(y), 0,
                      screen->root_depth, uint32_t(width * count * 4), picture.constScanLine(y));
    }
    xcb_free_gc(c, gc);
    const xcb_window_t window = display.createWindow(0, 0, width, height, 0x808080, true);
    const uint32_t values[] = {pixmap, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
    xcb_clear_area(c, 0, window, 0, 0, 0, 0);
    xcb_free_pixmap(c, pixmap);
    xcb_flush(c);
    return window;
}

// Button presses that reached the window since the last call.
int pressesOn(X11Test::Display& display, xcb_window_t window)
{
    int presses = 0;
    while (xcb_generic_event_t* event = xcb_poll_for_event(display.connection())) {
        if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS &&
            reinterpret_cast<xcb_button_press_event_t*>(event)->event == window)
            ++presses;
        std::free(event);
    }
    return presses;
}

class DesktopWidgetX11Test : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string reason = X11Test::skipReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        display = std::make_unique<X11Test::Display>();
        wm = std::getenv("PENDRELS_X11_WM");
        for (const char* key : {"editingModeEnabled", "snapToGrid", "gridSize"})
            TApplication::Prefs()->RemoveValue(key);
    }
    void TearDown() override
    {
        NSAutoreleaseScope pool;
        for (TScriptInstance* instance : instances) {
            instance->Unload();
            instance->Release();
        }
        instances.clear();
        TApplication::Prefs()->SetBooleanValue("editingModeEnabled", false);
        TDesktopWindowController::changeEditMode(NO);
        display.reset();
    }
    // A widget of the bundle, loaded, at the X rectangle; its first run awaited.
    TDesktopWindowController* place(const std::string& bundle, int x, int y, int width, int height)
    {
        NSAutoreleaseScope pool;
        TDesktopScript* model = TDesktopScript::Create(ns(bundle));
        auto* instance = TScriptInstance::Create();
        instance->Load(model);
        model->Release();
        instances.push_back(instance);
        auto* controller = dynamic_cast<TDesktopWindowController*>(instance->GetDelegate());
        controller->window()->setFrame(fromX(x, y, width, height), YES);
        X11Test::settle([&] { return controller->outputLoaded() && !instance->GetScript()->IsRunning(); }, 10);
        return controller;
    }
    TScriptInstance* instanceOf(TDesktopWindowController* controller)
    {
        return static_cast<TScriptInstance*>(controller->instance());
    }

    std::unique_ptr<X11Test::Display> display;
    std::string wm;
    std::vector<TScriptInstance*> instances;
};

}   // namespace

TEST_F(DesktopWidgetX11Test, ShowsItsTextOnTheDesktopAndLetsClicksThrough)
{
    const xcb_window_t desktop = desktopPicture(*display, 1024, 768);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(desktop); })) << wm;
    TDesktopWindowController* widget =
        place(makeBundle("Hello",
                         "<key>output</key><integer>2</integer><key>textColor</key><array><real>0</real>"
                         "<real>0</real><real>0</real><real>1</real></array>",
                         "echo 'Hello, desktop'"),
              100, 100, 240, 80);
    ASSERT_TRUE(widget->outputLoaded()) << wm;
    EXPECT_EQ(std::string(instanceOf(widget)->GetOutputController()->textContent()->UTF8String()), "Hello, desktop\n");
    const uint32_t ours = xid(widget->window());
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(ours); })) << wm;
    EXPECT_TRUE(X11Test::settle([&] { return display->stackIndex(ours) > display->stackIndex(desktop); })) << wm;
    X11Test::pause(0.5);

    // The picture beneath has no dark pixels: dark ones are the text.
    // Without a compositor the clear parts are black, so only count with one.
    if (std::getenv("PENDRELS_X11_COMPOSITOR")) {
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        int text = 0;
        for (int y = 100; y < 180; ++y)
            for (int x = 100; x < 340; ++x)
                text += qGray(shot.pixel(x, y)) < 40;
        EXPECT_GT(text, 20) << wm << ": dark text pixels over the picture";
    }

    // Desktop mode is transparent for input: the desktop beneath gets the click.
    pressesOn(*display, desktop);
    display->click(150, 130);
    EXPECT_TRUE(X11Test::settle([&] { return pressesOn(*display, desktop) > 0; }, 3)) << wm;
    EXPECT_FALSE(widget->editingView()->dragging()) << "the widget saw no press";
}

TEST_F(DesktopWidgetX11Test, StaysBelowANormalWindowAndThroughShowDesktop)
{
    TDesktopWindowController* widget =
        place(makeBundle("Below", "<key>output</key><integer>2</integer>", "echo below"), 100, 100, 300, 200);
    const uint32_t ours = xid(widget->window());
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(ours); })) << wm;
    const xcb_window_t other = display->createWindow(250, 150, 300, 200, 0x3050c0);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(other) && display->isManaged(other); })) << wm;
    display->raise(other);
    display->click(400, 250);
    display->click(150, 130);
    X11Test::pause(0.3);
    EXPECT_LT(display->stackIndex(ours), display->stackIndex(other)) << wm;
    EXPECT_TRUE(display->isViewable(ours));

    if (!display->supports("_NET_SHOWING_DESKTOP"))
        return;
    display->sendToRoot(display->root(), "_NET_SHOWING_DESKTOP", 1);
    EXPECT_TRUE(X11Test::settle([&] { return !display->isViewable(other); })) << wm << " hides normal windows";
    EXPECT_TRUE(display->isViewable(ours)) << wm << ": the widget stays";
    display->sendToRoot(display->root(), "_NET_SHOWING_DESKTOP", 0);
    X11Test::settle([&] { return display->isViewable(other); });
    EXPECT_TRUE(display->isViewable(ours));
}

// In edit mode the widget takes the pointer: a drag moves it onto the grid,
// and a save stores the frame it ended at.
TEST_F(DesktopWidgetX11Test, EditModeDragSnapsAndTheSaveKeepsTheFrame)
{
    if (wm == "fluxbox")
        GTEST_SKIP()
            << "under fluxbox the widget hears the pointer move but not the button press (not yet looked into)";
    TApplication::Prefs()->SetBooleanValue("editingModeEnabled", true);
    TApplication::Prefs()->SetBooleanValue("snapToGrid", true);
    TApplication::Prefs()->SetIntegerValue("gridSize", 20);
    TDesktopWindowController* widget =
        place(makeBundle("Dragged", "<key>output</key><integer>2</integer>", "echo drag"), 300, 300, 200, 160);
    TDesktopWindowController::changeEditMode(YES);
    const uint32_t ours = xid(widget->window());
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(ours); })) << wm;
    X11Test::pause(0.3);

    xcb_connection_t* c = display->connection();
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, display->root(), 330, 340, 0);
    xcb_flush(c);
    X11Test::pause(0.2);
    EXPECT_TRUE(widget->isEditing()) << wm << ": the frame shows under the pointer";
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
    X11Test::pause(0.1);
    for (int step = 1; step <= 10; ++step) {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, display->root(), int16_t(330 + 7 * step),
                            int16_t(340 + 9 * step), 0);
        xcb_flush(c);
        X11Test::pause(0.03);
    }
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
    X11Test::pause(0.3);

    const NSRect frame = widget->window()->frame();
    EXPECT_NE(frame.origin.x, fromX(300, 300, 200, 160).origin.x) << wm << ": it moved";
    EXPECT_EQ(std::fmod(frame.origin.x, 20.0), 0) << wm;
    EXPECT_EQ(std::fmod(frame.origin.y, 20.0), 0) << wm;

    TScriptInstance* instance = instanceOf(widget);
    instance->Save();
    NSAutoreleaseScope pool;
    // Read back as a pendspace's entry is: of a bundle the user has installed.
    TQuorvaneApplication::addInstalledScript(NSApp, instance->GetScript()->GetBundle());
    TDesktopScript* stored = TDesktopScript::ScriptWithDetails(instance->GetDetails(nullptr));
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(NSEqualRects(stored->GetWindowFrame(widget->window()), frame)) << wm;
}

// Three widgets on a desktop picture: text, HTML and an image. The shot is
// kept where PENDRELS_KEEP_TEST_IMAGES names a folder.
TEST_F(DesktopWidgetX11Test, ThreeWidgetsOnADesktopPicture)
{
    const char* keep = std::getenv("PENDRELS_KEEP_TEST_IMAGES");
    if (!keep)
        GTEST_SKIP() << "a picture to look at: set PENDRELS_KEEP_TEST_IMAGES to a folder";
    const xcb_window_t desktop = desktopPicture(*display, 1024, 768);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(desktop); }));
    const std::string style = "<key>backgroundColor</key><array><real>0</real><real>0</real><real>0</real>"
                              "<real>0.45</real></array><key>backgroundRadius</key><integer>10</integer>"
                              "<key>padding</key><integer>8</integer>"
                              "<key>textColor</key><array><real>1</real><real>1</real><real>1</real><real>1</real>"
                              "</array>";
    place(makeBundle("Uptime", "<key>output</key><integer>2</integer>" + style,
                     "printf 'Text widget\\nload: 0.42 0.37 0.30\\n'"),
          60, 60, 260, 90);
    place(makeBundle("Page", "<key>output</key><integer>1</integer>" + style,
                     "echo '<div style=\"font:bold 22px sans-serif;color:#fff;text-shadow:0 1px 3px #000\">"
                     "HTML widget</div><div style=\"color:#ffd75e;font:16px sans-serif\">styled &amp; shadowed"
                     "</div>'"),
          380, 60, 300, 110);
    const std::string image = TestEnvironment::makeRealTemporaryFolder("x11image") + "/picture.png";
    QImage drawn(160, 120, QImage::Format_ARGB32);
    drawn.fill(qRgba(0, 0, 0, 0));
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            if ((x - 80) * (x - 80) + (y - 60) * (y - 60) < 55 * 55)
                drawn.setPixel(x, y, qRgba(230, 80 + y, 60, 255));
    drawn.save(QString::fromStdString(image));
    const std::string imageKeys = "<key>output</key><integer>3</integer><key>parameters</key><array/>";
    {
        NSAutoreleaseScope pool;
        TDesktopScript* model = TDesktopScript::Create(ns(makeBundle("Picture", imageKeys, "true")));
        model->AddParameter(TScriptTextParameter::Parameter("File", "file", ns(image)));
        auto* instance = TScriptInstance::Create();
        instance->Load(model);
        model->Release();
        instances.push_back(instance);
        auto* controller = dynamic_cast<TDesktopWindowController*>(instance->GetDelegate());
        controller->window()->setFrame(fromX(740, 60, 200, 160), YES);
    }
    X11Test::pause(3);
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    shot.save(QString::fromStdString(std::string(keep) + "/three-widgets-" + wm + ".png"));
}

// Without a compositing manager a widget paints the desktop picture beneath
// it, its translucent background over it as a compositor would blend them;
// with one the screen shows the same blend.
TEST_F(DesktopWidgetX11Test, ATranslucentWidgetShowsTheDesktopPictureBeneathIt)
{
    xcb_connection_t* c = display->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const QRgb orange = qRgb(200, 120, 40);
    QImage tile(32, 32, QImage::Format_RGB32);
    tile.fill(orange);
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, display->root(), 32, 32);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, 32, 32, 0, 0, 0, screen->root_depth, 32 * 32 * 4,
                  tile.constBits());
    xcb_free_gc(c, gc);
    const uint32_t background[] = {pixmap};
    xcb_change_window_attributes(c, display->root(), XCB_CW_BACK_PIXMAP, background);
    xcb_clear_area(c, 0, display->root(), 0, 0, 0, 0);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 13, "_XROOTPMAP_ID"), nullptr);
    ASSERT_NE(atom, nullptr);
    const xcb_atom_t rootPicture = atom->atom;
    std::free(atom);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, display->root(), rootPicture, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    xcb_flush(c);
    X11Test::pause(0.3);

    place(makeBundle("Dim",
                     "<key>output</key><integer>2</integer><key>backgroundColor</key><array><real>0</real>"
                     "<real>0</real><real>0</real><real>0.5</real></array><key>backgroundRadius</key>"
                     "<integer>10</integer>",
                     "echo dim"),
          200, 200, 240, 120);
    X11Test::pause(1);
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    // Below the text, inside the rounded background: half the picture.
    const QRgb inside = shot.pixel(320, 290);
    EXPECT_NEAR(qRed(inside), 100, 16) << wm;
    EXPECT_NEAR(qGreen(inside), 60, 16) << wm;
    EXPECT_NEAR(qBlue(inside), 20, 16) << wm;
    // Outside the rounded corner: the picture itself.
    const QRgb corner = shot.pixel(201, 201);
    EXPECT_NEAR(qRed(corner), 200, 16) << wm;
    EXPECT_NEAR(qGreen(corner), 120, 16) << wm;

    xcb_delete_property(c, display->root(), rootPicture);
    const uint32_t none[] = {XCB_BACK_PIXMAP_NONE};
    xcb_change_window_attributes(c, display->root(), XCB_CW_BACK_PIXMAP, none);
    xcb_clear_area(c, 0, display->root(), 0, 0, 0, 0);
    xcb_free_pixmap(c, pixmap);
    xcb_flush(c);
}

// A widget that refreshes every second stays on the screen while edit mode
// comes and goes over its runs: the switch changes its level and whether it
// takes clicks, and the window manager must not be left with it withdrawn.
TEST_F(DesktopWidgetX11Test, ARefreshingWidgetStaysShownAcrossEditModeSwitches)
{
    TDesktopWindowController* ticking =
        place(makeBundle("Ticking",
                         "<key>output</key><integer>2</integer><key>refreshKind</key><integer>1</integer>"
                         "<key>refresh</key><integer>1</integer>",
                         "date +%T"),
              40, 160, 260, 100);
    const uint32_t ours = xid(ticking->window());
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(ours); })) << wm;
    xcb_connection_t* c = display->connection();
    const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, ours, XCB_CW_EVENT_MASK, &structure);
    xcb_flush(c);
    // Unmaps of our window heard since the last call.
    const auto unmapsSince = [&] {
        int unmaps = 0;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_UNMAP_NOTIFY &&
                reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window == ours)
                ++unmaps;
            std::free(event);
        }
        return unmaps;
    };
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const BOOL editing = round % 2 == 0;
        TApplication::Prefs()->SetBooleanValue("editingModeEnabled", editing);
        unmapsSince();
        TDesktopWindowController::changeEditMode(editing);
        X11Test::pause(0.1);
        // Only the change of who manages the window needs it off the screen,
        // once; each more unmap is one more race with the window manager.
        const int unmaps = unmapsSince();
        EXPECT_LE(unmaps, 1) << wm;
        // Apart by a little more each round, so that the switches meet the
        // runs at different points.
        X11Test::pause(0.1 + 0.13 * round);
        EXPECT_TRUE(ticking->window()->isVisible()) << wm;
        EXPECT_TRUE(X11Test::settle([&] { return display->isViewable(ours); }, 2)) << wm;
    }
}

// Hidden from the status menu (or for inactivity) the widget leaves the
// desktop as it is beneath it, with or without a compositor to honour its
// opacity; shown again, it is back.
TEST_F(DesktopWidgetX11Test, AHiddenWidgetShowsTheDesktopBeneathIt)
{
    const xcb_window_t desktop = desktopPicture(*display, 1024, 768);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(desktop); })) << wm;
    TDesktopWindowController* widget =
        place(makeBundle("Hidden",
                         "<key>output</key><integer>2</integer><key>backgroundColor</key><array><real>0</real>"
                         "<real>0</real><real>0</real><real>0.8</real></array>",
                         "echo hidden"),
              500, 300, 240, 120);
    ASSERT_TRUE(X11Test::settle([&] { return display->isViewable(xid(widget->window())); })) << wm;
    // The desktop's pixel there, unmistakably darkened while shown.
    ASSERT_TRUE(X11Test::settle([&] { return qGray(QRgb(display->pixelAt(700, 400))) < 60; }, 5))
        << wm << ": the widget's dark background shows";
    const uint32_t shownPixel = display->pixelAt(700, 400);
    widget->setHidden(YES, 0);
    EXPECT_TRUE(widget->isHidden());
    // The desktop picture beneath (its gradient and a disc): bright, not the
    // widget's dark background.
    EXPECT_TRUE(
        X11Test::settle([&] { return qGray(QRgb(display->pixelAt(700, 400))) > qGray(QRgb(shownPixel)) + 40; }, 10))
        << wm << ": still " << std::hex << display->pixelAt(700, 400) << " where the widget was";
    widget->setHidden(NO, 0);
    EXPECT_TRUE(X11Test::settle(
        [&] { return std::abs(qGray(QRgb(display->pixelAt(700, 400))) - qGray(QRgb(shownPixel))) <= 12; }, 3))
        << wm << ": shown again, " << std::hex << display->pixelAt(700, 400) << " against " << shownPixel;
}
