#include "Platform/CoreGraphics/CGWindow.h"

#include "PixelTestSupport.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreGraphics/CGBitmapContext.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

// A window of two colours: red on its left half, blue on its right.
class TwoColourWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width() / 2, height()), Qt::red);
        painter.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), Qt::blue);
    }
};

PixelTest::RGBA pixelOf(CGImageRef image, size_t x, size_t yFromTop)
{
    CGContextRef context = PixelTest::makeContext(CGImageGetWidth(image), CGImageGetHeight(image));
    CGContextDrawImage(context, CGRectMake(0, 0, CGFloat(CGImageGetWidth(image)), CGFloat(CGImageGetHeight(image))),
                       image);
    const PixelTest::RGBA p = PixelTest::pixel(context, x, CGImageGetHeight(image) - 1 - yFromTop);
    CGContextRelease(context);
    return p;
}

}   // namespace

TEST(CGWindowTest, CapturesWhatTheScreenShowsInTheRectangle)
{
    if (QGuiApplication::primaryScreen()->devicePixelRatio() != 1)
        GTEST_SKIP() << "the pixel positions below assume one pixel per point";
    TwoColourWindow window;
    window.setFlag(Qt::FramelessWindowHint);
    window.setGeometry(QGuiApplication::primaryScreen()->geometry().topLeft().x() + 40,
                       QGuiApplication::primaryScreen()->geometry().topLeft().y() + 30, 100, 60);
    window.show();
    ASSERT_TRUE(CFRunLoopRunUntil([&] { return window.isExposed(); }, 5));
    CFRunLoopRunUntil([] { return false; }, 0.05);   // the first paint

    // Global display coordinates: from the top left of the main display, y down.
    auto image = CFRef<CGImageRef>::adopt(CGWindowListCreateImage(
        CGRectMake(60, 40, 60, 20), kCGWindowListOptionOnScreenBelowWindow, kCGNullWindowID, kCGWindowImageDefault));
    ASSERT_TRUE(image);
    EXPECT_EQ(CGImageGetWidth(image), 60u);
    EXPECT_EQ(CGImageGetHeight(image), 20u);
    EXPECT_TRUE(PixelTest::near(pixelOf(image, 5, 5), {255, 0, 0, 255}, 2)) << pixelOf(image, 5, 5);
    EXPECT_TRUE(PixelTest::near(pixelOf(image, 55, 15), {0, 0, 255, 255}, 2)) << pixelOf(image, 55, 15);

    struct Case {
        const char* what;
        CGRect rect;
    };
    const Case nothing[] = {
        {"empty", CGRectMake(60, 40, 0, 20)},
        {"null", CGRectNull},
    };
    for (const Case& c : nothing) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(
            CGWindowListCreateImage(c.rect, kCGWindowListOptionOnScreenOnly, kCGNullWindowID, kCGWindowImageDefault),
            nullptr);
    }
    window.close();
}
