// The one conversion of our colours to Qt's, seen where the kit hands colours
// to Qt widgets: the colour panel's dialog and a window's background.
#include "Platform/AppKit/NSColor.h"

#include "AppKitTestSupport.h"
#include "Platform/AppKit/NSColorPanel.h"
#include "Platform/AppKit/NSImage.h"

#include <QColorDialog>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Sends a colour through the shared panel and reads it back from Qt's dialog. Alpha is switched on
// here, so the result does not depend on what an earlier test left set.
QColor panelColour(NSColor* color)
{
    NSColorPanel* panel = NSColorPanel::sharedColorPanel();
    panel->setShowsAlpha(YES);
    panel->setColor(color);
    auto* dialog = static_cast<QWidget*>(panel->backingWidget())->findChild<QColorDialog*>();
    // Without a dialog this is an invalid colour, which the caller's isValid check turns into a
    // test failure.
    return dialog ? dialog->currentColor() : QColor();
}

}   // namespace

TEST(NSColorQtTest, EverySpaceComesOutAsItsDrawingColourClamped)
{
    NSApplication::sharedApplication();
    struct Case {
        const char* name;
        NSColor* color;
        float rgba[4];
    };
    NSImage* tile = NSAutorelease(new NSImage(NSMakeSize(2, 2)));
    // For cmyk, full cyan takes out red and half black leaves 0.5 of green and blue. Out of range,
    // 1.4 becomes 1, -0.3 becomes 0 and an alpha of 2 becomes 1.
    const Case cases[] = {
        {"rgb", NSColor::colorWithCalibratedRed(0.2, 0.4, 0.6, 0.8), {0.2f, 0.4f, 0.6f, 0.8f}},
        {"grey", NSColor::colorWithCalibratedWhite(0.25, 1), {0.25f, 0.25f, 0.25f, 1}},
        {"cmyk", NSColor::colorWithDeviceCyan(1, 0, 0, 0.5, 1), {0, 0.5f, 0.5f, 1}},
        {"out of range", NSColor::colorWithCalibratedRed(1.4, -0.3, 0.5, 2), {1, 0, 0.5f, 1}},
        {"pattern: black", NSColor::colorWithPatternImage(tile), {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QColor qt = panelColour(c.color);
        ASSERT_TRUE(qt.isValid());
        // The tolerance covers rounding to 8 bits a channel, where one step is about 0.004.
        EXPECT_NEAR(qt.redF(), c.rgba[0], 0.01);
        EXPECT_NEAR(qt.greenF(), c.rgba[1], 0.01);
        EXPECT_NEAR(qt.blueF(), c.rgba[2], 0.01);
        EXPECT_NEAR(qt.alphaF(), c.rgba[3], 0.01);
    }
}

// nil draws nothing: a window without a background colour shows through.
TEST(NSColorQtTest, NilComesOutTransparent)
{
    NSApplication::sharedApplication();
    NSWindow* window = AppKitTest::makeWindow(NSMakeRect(0, 0, 40, 30), NSWindowStyleMaskBorderless);
    // The window must not be opaque, or the missing background could not show as transparency.
    window->setOpaque(NO);
    auto* widget = static_cast<QWidget*>(window->backingWidget());

    window->setBackgroundColor(NSColor::colorWithCalibratedRed(1, 0, 0, 1));
    QImage painted = widget->grab().toImage();
    ASSERT_FALSE(painted.isNull());
    // Proves first that the grabbed image does show the background, so that alpha 0 below comes
    // from clearing it.
    EXPECT_EQ(painted.pixelColor(5, 5), QColor(255, 0, 0));

    window->setBackgroundColor(nullptr);
    painted = widget->grab().toImage();
    EXPECT_EQ(painted.pixelColor(5, 5).alpha(), 0);
    window->close();
    window->release();
}
