// The status item in a real tray: trayer, started here, is the tray host
// (icewm brings a tray of its own, which is used instead).
#include "X11TestSupport.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSStatusBar.h"
#include "Platform/AppKit/NSStringDrawing.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidgetAction>

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Puts a status item with a menu in the tray, clicks its icon through the X server and checks
// where the menu opens and what receives a click inside it. Clicks counts the "clicked:" messages,
// which two menu items and the button in the view row all send to the same object. The item is
// made before the tray is started, and its icon has to hold still before its position is used. The
// menu runs its own loop, so a QTimer started before the click inspects it, clicks the button and
// closes it.
class Clicks : public NSObject {
    NS_DECLARE_CLASS(Clicks, NSObject)
public:
    int count = 0;
    void clicked(id) { ++count; }
};

// Registers the method under the selector name that the test passes to sel_registerName; the two
// strings have to match for a click to be counted.
NS_DEFINE_CLASS(Clicks, NSObject, NS_METHOD(Clicks, "clicked:", clicked))

// A row as the instance menu has: a name, and a control that takes clicks.
class RowView : public NSView {
public:
    using NSView::NSView;
    // The square spans x 8 to 20 and the text starts at 28, to the left of the button that the
    // test adds at 170.
    void drawRect(NSRect) override
    {
        CGContextRef port = NSGraphicsContext::currentContext()->graphicsPort();
        CGContextSetRGBFillColor(port, 0.20, 0.45, 0.85, 1);
        CGContextFillRect(port, NSMakeRect(8, 6, 12, 12));
        NSStringDrawing::drawAtPoint("Clock widget"_ns, NSMakePoint(28, 5), nullptr);
    }
};

bool trayOwned(X11Test::Display& display)
{
    // A tray host announces itself by owning this selection, whose S0 stands for screen 0. A
    // failed request gives no reply and counts as no tray.
    xcb_connection_t* connection = display.connection();
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, display.atom("_NET_SYSTEM_TRAY_S0")), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

class StatusItemX11Test : public X11Test::DisplayTest {
protected:
    void TearDown() override
    {
        // The item goes first, then its menu and the clicks' target, then the tray process; the
        // base class comes last because it set up the display. After an early skip, menu and
        // clicks are still null.
        NSRelease(item);
        NSRelease(menu);
        NSRelease(clicks);
        tray.reset();   // ends it
        X11Test::DisplayTest::TearDown();
    }
    bool startTray()
    {
        // With a host already running, tray stays null and TearDown has no process to end.
        if (trayOwned(*display))
            return true;
        tray = std::make_unique<TestEnvironment::ChildProcess>(
            std::vector<std::string>{"trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                                     "--height", "24", "--SetDockType", "true"},
            std::vector<std::string>{}, TestEnvironment::makeTemporaryFolder("tray") + "/trayer.log");
        if (!tray->started())
            return false;
        // The wait also ends when trayer exits early, so ownership is asked once more to tell
        // success from that exit.
        return X11Test::settle([this] { return trayOwned(*display) || tray->finished(); }, 10) && trayOwned(*display);
    }
    // The icon in Qt's screen coordinates (top left, y down).
    QRect iconRect() const
    {
        // The item's frame has its origin at the bottom left. On a primary screen at 0,0 and 768
        // high, an icon at y 744 and 24 high gets the top 768 - 744 - 24 = 0.
        const NSRect frame = item->screenFrame();
        const QRect primary = QGuiApplication::primaryScreen()->geometry();
        return QRect(int(frame.origin.x) + primary.x(),
                     primary.y() + primary.height() - int(frame.origin.y) - int(frame.size.height),
                     int(frame.size.width), int(frame.size.height));
    }

    std::unique_ptr<TestEnvironment::ChildProcess> tray;
    NSStatusItem* item = nullptr;
    NSMenu* menu = nullptr;
    Clicks* clicks = nullptr;
};

}   // namespace

TEST_F(StatusItemX11Test, ItsMenuOpensAtTheIconInATrayWithAViewRow)
{
    // Read before the item is made: the checks for an unavailable item hold only when no tray was
    // there to take it.
    const bool hadTray = trayOwned(*display);
    // Retained because the test did not create the item with new; TearDown gives this reference
    // back.
    item = NSRetain(NSStatusBar::systemStatusBar()->statusItemWithLength(NSVariableStatusItemLength));
    if (!hadTray) {
        EXPECT_FALSE(item->isAvailable()) << "no tray runs yet";
        EXPECT_FALSE(item->isVisible());
    }
    if (!startTray())
        GTEST_SKIP() << "trayer is not installed (scripts/install-deps installs it)";
    // The item was made before any trayer started here, so this also checks that it notices a tray
    // arriving later.
    ASSERT_TRUE(X11Test::settle([this] { return item->isAvailable(); }, 10));

    const std::string resources = TestEnvironment::fixturePath("../../Resources/");
    item->setImage(
        NSImage::imageWithContentsOfFile(NSString::stringWithUTF8String((resources + "status.png").c_str())));
    item->setAlternateImage(
        NSImage::imageWithContentsOfFile(NSString::stringWithUTF8String((resources + "status_selected.png").c_str())));
    item->setHighlightMode(YES);
    clicks = new Clicks;
    menu = new NSMenu("status"_ns);
    menu->addItemWithTitle("Edit Mode"_ns, sel_registerName("clicked:"), nullptr)->setTarget(clicks);
    menu->addItem(NSMenuItem::separatorItem());
    // The probe recognises this row by its width of 240, and computes its click from the button's
    // frame below.
    auto* row = new RowView(NSMakeRect(0, 0, 240, 24));
    auto* button = new NSButton(NSMakeRect(170, 2, 62, 20));
    button->setTitle("Refresh"_ns);
    button->setTarget(clicks);
    button->setAction(sel_registerName("clicked:"));
    row->addSubview(button);
    NSMenuItem* rowItem = menu->addItemWithTitle("Clock widget"_ns, nullptr, nullptr);
    rowItem->setView(row);
    menu->addItem(NSMenuItem::separatorItem());
    menu->addItemWithTitle("Quit Pendrels"_ns, sel_registerName("clicked:"), nullptr)->setTarget(clicks);
    item->setMenu(menu);
    // These give up only the references from new; the row and its button are still used through
    // the menu.
    button->release();
    row->release();

    // Until the tray has embedded it, the icon's window stands at the origin; while the tray
    // lays itself out it passes through places off the screen. Wait for one that holds still.
    QRect previous;
    // Restarted whenever the rectangle changes, so the wait succeeds only after 300 ms in one
    // place that is on the screen and not at the origin.
    QElapsedTimer unchanged;
    unchanged.start();
    ASSERT_TRUE(X11Test::settle(
        [this, &previous, &unchanged] {
            const NSRect frame = item->screenFrame();
            const QRect now = iconRect();
            if (now != previous) {
                previous = now;
                unchanged.restart();
            }
            return item->isVisible() && frame.size.width > 0 && now.topLeft() != QPoint(0, 0) && now.top() >= 0 &&
                now.left() >= 0 && unchanged.elapsed() >= 300;
        },
        10))
        << "the icon is embedded in the tray";
    const QRect icon = iconRect();

    // Copied while the menu is open, since the popup is closed by the time the expectations run.
    struct Seen {
        bool open = false;
        bool highlighted = false;
        bool viewRow = false;
        QRect menu;
    } seen;
    // Looked at while the menu runs its own loop; then a click on the row's
    // button, then the menu goes.
    QTimer probe;
    probe.setInterval(100);
    // One counter serves both waits. At 100 ms a tick, the probe gives up after about 10 s with no
    // popup; an open popup is closed once the count passes 50, ticks before it opened included.
    int rounds = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup) {
            if (++rounds > 100)
                probe.stop();
            return;
        }
        if (!seen.open) {
            // Set before the pause below, so a tick arriving during it would not look and click a
            // second time.
            seen.open = true;
            seen.highlighted = item->isHighlighted();
            seen.menu = popup->geometry();
            for (QAction* action : popup->actions())
                if (auto* widgetAction = qobject_cast<QWidgetAction*>(action)) {
                    QWidget* shown = widgetAction->defaultWidget();
                    seen.viewRow = shown && shown->isVisible() && shown->width() == 240;
                    if (shown) {
                        // The button's centre: 170 + 62 / 2 = 201 across and 2 + 20 / 2 = 12 down.
                        // In a row 24 high, 12 is the middle, so the direction of y makes no
                        // difference.
                        const QPoint centre = shown->mapToGlobal(QPoint(170 + 31, 12));
                        X11Test::pause(0.3);
                        // PENDRELS_SHOTS_PREFIX: where to keep a screenshot to look at.
                        if (const char* shots = std::getenv("PENDRELS_SHOTS_PREFIX"))
                            QGuiApplication::primaryScreen()->grabWindow(0).save(
                                QString::fromUtf8(shots) + "status-menu-" + QString::fromStdString(wm) + ".png");
                        display->click(centre.x(), centre.y());
                    }
                }
            return;
        }
        // Reached from the tick after the click onwards: closes the menu once the click is
        // counted, or without it when the rounds run out, so the menu's loop cannot hang the test.
        if (clicks->count > 0 || ++rounds > 50) {
            popup->close();
            probe.stop();
        }
    });
    // Started before the click, since the menu's loop may already be running before the click
    // returns.
    probe.start();
    display->click(icon.center().x(), icon.center().y());
    X11Test::settle([&] { return !probe.isActive(); }, 15);

    EXPECT_TRUE(seen.open) << "a click on the icon opens the menu";
    EXPECT_TRUE(seen.highlighted) << "with the alternate image";
    EXPECT_FALSE(item->isHighlighted());
    EXPECT_TRUE(seen.viewRow) << "the row shows its view";
    // Zero would mean the button missed the click; two would mean that a menu item sent its action
    // as well.
    EXPECT_EQ(clicks->count, 1) << "the row's button took the click, and no item's action went";
    // At the icon: the menu's top left is at the icon's bottom left, or its
    // bottom at the icon's top where the tray is at the bottom; it does not
    // cover the icon.
    EXPECT_LE(std::abs(seen.menu.left() - icon.left()), 300)
        << "menu " << seen.menu.x() << "," << seen.menu.y() << " icon " << icon.x() << "," << icon.y();
    EXPECT_FALSE(seen.menu.intersects(icon));
    // QRect's bottom() is top + height - 1, so an icon at 0 and 24 high ends at 23, and a menu
    // directly below starts at 24, a difference of 1.
    EXPECT_TRUE(std::abs(seen.menu.top() - icon.bottom()) <= 2 || std::abs(seen.menu.bottom() - icon.top()) <= 2)
        << "menu " << seen.menu.y() << "-" << seen.menu.bottom() << " icon " << icon.y() << "-" << icon.bottom();
}
