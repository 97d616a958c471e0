/*
 * Draws through NSGraphicsContext into small bitmaps and reads pixels back to see what took
 * effect. The tests share one piece of state, the current context of the running thread: it is set
 * and cleared by hand in the first two, and by locking focus on an image in the third.
 */
#include "Platform/AppKit/NSGraphicsContext.h"
#include "PixelTestSupport.h"
#include "Platform/AppKit/NSImage.h"

#include <gtest/gtest.h>

#include <thread>

using PixelTest::pixel;
using PixelTest::RGBA;

TEST(NSGraphicsContextTest, CurrentContextIsPerThreadAndRetained)
{
    auto port = CFRef<CGContextRef>::adopt(PixelTest::makeContext(4, 4));
    NSGraphicsContext* context = NSGraphicsContext::graphicsContextWithGraphicsPort(port, YES);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->graphicsPort(), port.get());
    EXPECT_EQ(context->CGContext(), port.get());
    EXPECT_TRUE(context->isFlipped());
    EXPECT_EQ(NSGraphicsContext::graphicsContextWithGraphicsPort(nullptr, NO), nullptr);

    NSGraphicsContext::setCurrentContext(context);
    EXPECT_EQ(NSGraphicsContext::currentContext(), context);
    EXPECT_EQ(context->retainCount(), 2u) << "the current slot holds a reference";
    // Starts as the context, so that a null afterwards can come only from the thread's own write;
    // join makes sure that write is finished before the read.
    NSGraphicsContext* seen = context;
    std::thread([&seen] { seen = NSGraphicsContext::currentContext(); }).join();
    EXPECT_EQ(seen, nullptr) << "another thread has none";
    NSGraphicsContext::setCurrentContext(nullptr);
    EXPECT_EQ(context->retainCount(), 1u);
}

TEST(NSGraphicsContextTest, SavesShareThePortsStateStack)
{
    auto port = CFRef<CGContextRef>::adopt(PixelTest::makeContext(4, 4));
    NSGraphicsContext* context = NSGraphicsContext::graphicsContextWithGraphicsPort(port, NO);
    CGContextSetRGBFillColor(port, 0, 0, 1, 1);
    // Blue is saved, red is set on the port itself, and the restore brings blue back, which shows
    // that wrapper and port use one stack.
    context->saveGraphicsState();
    CGContextSetRGBFillColor(port, 1, 0, 0, 1);
    context->restoreGraphicsState();
    CGContextFillRect(port, CGRectMake(0, 0, 1, 1));
    EXPECT_EQ(pixel(port, 0, 0), (RGBA{0, 0, 255, 255}));

    // The class save remembers which context was current.
    NSGraphicsContext::setCurrentContext(context);
    NSGraphicsContext::saveCurrentGraphicsState();
    NSGraphicsContext::setCurrentContext(nullptr);
    NSGraphicsContext::saveCurrentGraphicsState();
    // The context is set again so that the restore has something to change: the first one brings
    // back the null of the second save, the next the context of the first save.
    NSGraphicsContext::setCurrentContext(context);
    NSGraphicsContext::restoreCurrentGraphicsState();
    EXPECT_EQ(NSGraphicsContext::currentContext(), nullptr);
    NSGraphicsContext::restoreCurrentGraphicsState();
    EXPECT_EQ(NSGraphicsContext::currentContext(), context);
    NSGraphicsContext::restoreCurrentGraphicsState();   // nothing saved: nothing happens
    EXPECT_EQ(NSGraphicsContext::currentContext(), context);
    NSGraphicsContext::setCurrentContext(nullptr);
}

TEST(NSGraphicsContextTest, ImagesTakeWhatIsDrawnWhileFocused)
{
    auto* image = NSAutorelease(new NSImage(NSMakeSize(6.5F, 4)));
    CGImageRef blank = image->CGImageForProposedRect(nullptr, nullptr, nullptr);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(CGImageGetWidth(blank), 7u) << "rounded up to whole pixels";

    for (BOOL flipped : {NO, YES}) {
        SCOPED_TRACE(flipped);
        auto* canvas = NSAutorelease(new NSImage(NSMakeSize(4, 4)));
        // Cleared so that the null expected after unlockFocus is what was current before the lock.
        NSGraphicsContext::setCurrentContext(nullptr);
        canvas->lockFocusFlipped(flipped);
        NSGraphicsContext* focus = NSGraphicsContext::currentContext();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->isFlipped(), flipped);
        CGContextSetRGBFillColor(focus->graphicsPort(), 1, 0, 0, 1);
        // Fills the row from y = 0 to 1. The check bitmap is unflipped with rows counted from the
        // bottom, so this lands in row 0, or in row 3 of 0 to 3 when flipped.
        CGContextFillRect(focus->graphicsPort(), CGRectMake(0, 0, 4, 1));
        canvas->unlockFocus();
        EXPECT_EQ(NSGraphicsContext::currentContext(), nullptr) << "the previous context is back";
        CGImageRef drawn = canvas->CGImageForProposedRect(nullptr, nullptr, nullptr);
        auto check = CFRef<CGContextRef>::adopt(PixelTest::makeContext(4, 4));
        CGContextDrawImage(check, CGRectMake(0, 0, 4, 4), drawn);
        EXPECT_EQ(pixel(check, 0, flipped ? 3 : 0), (RGBA{255, 0, 0, 255})) << "y = 0 is the top when flipped";
        EXPECT_EQ(pixel(check, 0, flipped ? 0 : 3).a, 0);
    }
}
