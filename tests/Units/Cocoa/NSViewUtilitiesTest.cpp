// The view, fading, graphics-context, paragraph and window groups.
#include "Units/Cocoa/NSViewUtilities.h"

#include "WindowTestSupport.h"

#include "Platform/AppKit/NSBox.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreGraphics/CGBitmapContext.h"
#include "Platform/QuartzCore/CAAnimation.h"
#include "Units/Cocoa/NSGraphicsContextUtilities.h"
#include "Units/Cocoa/NSParagraphStyleUtilities.h"
#include "Units/Cocoa/NSScreenUtilities.h"
#include "Units/Cocoa/NSWindowUtilities.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A view that fills its bounds with one colour.
class FilledView : public NSView {
public:
    using NSView::NSView;
    // Fills the bounds rather than the rectangle passed in, so each pixel of the view is opaque
    // and alpha differences come from the opacity under test.
    void drawRect(NSRect) override
    {
        NSColor::colorWithCalibratedRed(0, 0, 1, 1)->setFill();
        CGContextFillRect(NSGraphicsContext::currentContext()->graphicsPort(), bounds());
    }
};

using WindowTest::makeWindow;

// The alpha of the image's pixel at (x, y) from the top.
int alphaAt(NSImage* image, size_t x, size_t y)
{
    // The image is not owned here and must not be released. It is redrawn into a bitmap of known
    // layout, as its own pixel format may differ.
    CGImageRef cg = image->CGImageForProposedRect(nullptr, nullptr, nullptr);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // Null data and a row size of 0 let the context allocate its memory and choose the row length,
    // which may include padding.
    CGContextRef context = CGBitmapContextCreate(nullptr, CGImageGetWidth(cg), CGImageGetHeight(cg), 8, 0, space,
                                                 kCGImageAlphaPremultipliedLast);
    CGColorSpaceRelease(space);
    CGContextDrawImage(context, CGRectMake(0, 0, CGFloat(CGImageGetWidth(cg)), CGFloat(CGImageGetHeight(cg))), cg);
    const auto* data = static_cast<const uint8_t*>(CGBitmapContextGetData(context));
    // Four bytes per pixel with alpha last put it at offset 3, and rows are stepped by the
    // context's own row length. The memory belongs to the context, so it is read before the
    // release.
    const int alpha = data[y * CGBitmapContextGetBytesPerRow(context) + x * 4 + 3];
    CGContextRelease(context);
    return alpha;
}

}   // namespace

TEST(NSGraphicsContextUtilitiesTest, FlipsAboutTheRectangle)
{
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef context = CGBitmapContextCreate(nullptr, 100, 100, 8, 0, space, kCGImageAlphaPremultipliedLast);
    CGColorSpaceRelease(space);
    // Saved before the bitmap becomes current, so that the restore below undoes both the flip and
    // the change of context.
    NSGraphicsContext::saveCurrentGraphicsState();
    NSGraphicsContext::setCurrentContext(NSGraphicsContext::graphicsContextWithGraphicsPort(context, NO));
    CGContextRef flipped = NSGraphicsContextUtilities::flippedContext(NSMakeRect(0, 10, 100, 40));
    EXPECT_EQ(flipped, context);
    const CGAffineTransform ctm = CGContextGetCTM(context);
    // The flip maps y to 10 + 50 - y, the sum of the rectangle's edges: 10 becomes 50 and 50
    // becomes 10, so the rectangle stays in place.
    EXPECT_FLOAT_EQ(CGPointApplyAffineTransform(CGPointMake(0, 10), ctm).y, 50);
    EXPECT_FLOAT_EQ(CGPointApplyAffineTransform(CGPointMake(0, 50), ctm).y, 10);
    NSGraphicsContext::restoreCurrentGraphicsState();
    CGContextRelease(context);
    // Makes sure no context is current, for which the helper answers null.
    NSGraphicsContext::setCurrentContext(nullptr);
    EXPECT_EQ(NSGraphicsContextUtilities::flippedContext(NSMakeRect(0, 0, 1, 1)), nullptr);

    NSMutableParagraphStyle* style = NSParagraphStyleUtilities::paragraphWithAlignment(NSCenterTextAlignment);
    EXPECT_EQ(style->alignment(), NSCenterTextAlignment);
}

TEST(NSViewUtilitiesTest, AncestorsOfExactlyTheClassAndTheFirstResponder)
{
    // The chain is outer, box, the box's content view, inner. The content view is a plain NSView,
    // so it is found first from inner.
    NSView* outer = NSViewUtilities::view<NSView>();
    auto* box = NSAutorelease(new NSBox(NSMakeRect(0, 0, 100, 100)));
    NSView* inner = NSViewUtilities::view<NSView>();
    outer->addSubview(box);
    box->contentView()->addSubview(inner);
    EXPECT_EQ(NSViewUtilities::superviewOfClass(inner, NSView::classObject()), box->contentView());
    // The search starts at the superview: the content view is itself of the class but is not its
    // own answer.
    EXPECT_EQ(NSViewUtilities::superviewOfClass(box->contentView(), NSView::classObject()), outer)
        << "the box, a subclass, does not count";
    EXPECT_EQ(NSViewUtilities::superviewOfClass(inner, NSBox::classObject()), box);
    EXPECT_EQ(NSViewUtilities::superviewOfClass(outer, NSView::classObject()), nullptr);

    // Without a window the call only prints a warning, so the output has to be captured to be
    // checked.
    testing::internal::CaptureStdout();
    NSViewUtilities::makeFirstResponder(inner);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning: view can't become first responder until a window is set.\n");
    EXPECT_FALSE(NSViewUtilities::isFirstResponder(inner));

    // A plain NSView refuses the first responder status, so the test needs a view that accepts it.
    class Focusable : public NSView {
    public:
        using NSView::NSView;
        BOOL acceptsFirstResponder() const override { return YES; }
    };
    NSWindow* window = makeWindow(NSMakeRect(200, 200, 100, 100));
    auto* focusable = NSAutorelease(new Focusable(NSMakeRect(0, 0, 10, 10)));
    window->contentView()->addSubview(focusable);
    NSViewUtilities::makeFirstResponder(focusable);
    EXPECT_TRUE(NSViewUtilities::isFirstResponder(focusable));
    NSWindowUtilities::makeWindowFirstResponder(window);
    // The window becomes its own first responder, which takes the focus away from the view.
    EXPECT_EQ(window->firstResponder(), window);
    window->release();
}

TEST(NSViewUtilitiesTest, ImagesCarryTheOpacity)
{
    auto* view = NSAutorelease(new FilledView(NSMakeRect(0, 0, 20, 10)));
    // The caller owns the copy and releases it below.
    CGImageRef cached = NSViewUtilities::copyCGImage(view);
    ASSERT_NE(cached, nullptr);
    // One pixel per point, which also lets the pixel positions below be given in view coordinates.
    EXPECT_EQ(CGImageGetWidth(cached), 20u);
    EXPECT_EQ(CGImageGetHeight(cached), 10u);
    CGImageRelease(cached);
    NSImage* opaque = NSViewUtilities::viewImage(view, 1);
    ASSERT_NE(opaque, nullptr);
    EXPECT_EQ(opaque->size().width, 20);
    EXPECT_EQ(alphaAt(opaque, 5, 5), 255) << "opacity 1 leaves the cached display";
    NSImage* half = NSViewUtilities::viewImage(view, 0.5f);
    // Half of 255 is 127.5; the tolerance covers rounding while drawing and premultiplying.
    EXPECT_NEAR(alphaAt(half, 5, 5), 128, 2);
    // An empty rectangle has no pixels, so there is no image.
    EXPECT_EQ(NSViewUtilities::copyCGImage(view, NSZeroRect), nullptr);
}

TEST(NSViewUtilitiesTest, ScreenConversionsGoThroughTheWindow)
{
    NSWindow* window = makeWindow(NSMakeRect(200, 300, 100, 100));
    auto* view = NSAutorelease(new NSView(NSMakeRect(10, 20, 50, 50)));
    window->contentView()->addSubview(view);
    const NSRect onScreen = NSViewUtilities::convertRectToScreen(view, NSMakeRect(1, 2, 3, 4));
    // Window, view and point offsets add up: 200 + 10 + 1 = 211 and 300 + 20 + 2 = 322. This holds
    // because the content view starts at the window's corner.
    EXPECT_EQ(onScreen.origin.x, 211);
    EXPECT_EQ(onScreen.origin.y, 322);
    EXPECT_EQ(onScreen.size.width, 3);
    const NSPoint back = NSViewUtilities::convertPointFromScreen(view, NSMakePoint(211, 322));
    EXPECT_EQ(back.x, 1);
    EXPECT_EQ(back.y, 2);
    NSWindow* other = makeWindow(NSMakeRect(150, 250, 100, 100));
    // The way leads through the screen: the view's origin is at (210, 320), and less the other
    // window's (150, 250) that is (60, 70).
    const NSRect inOther = NSViewUtilities::convertRectToWindow(view, NSMakeRect(0, 0, 5, 5), other);
    EXPECT_EQ(inOther.origin.x, 60);
    EXPECT_EQ(inOther.origin.y, 70);

    // Content sizes take the other side from the frame.
    NSWindowUtilities::setContentWidth(window, 180);
    EXPECT_EQ(window->frame().size.width, 180);
    // The height was not given, so it must keep its old value; the width stays likewise when the
    // height is set.
    EXPECT_EQ(window->frame().size.height, 100);
    NSWindowUtilities::setContentHeight(window, 90);
    EXPECT_EQ(window->frame().size.height, 90);
    // Full screen: the main screen's frame without the menu bar, also for
    // a display no screen has.
    NSWindowUtilities::makeFullScreenInDisplay(window, 0xDEADBEEF);
    const NSRect full = NSScreenUtilities::frameExcludingMenuBar(NSScreen::mainScreen());
    EXPECT_TRUE(CGRectEqualToRect(window->frame(), full));
    other->release();
    window->release();
}

TEST(NSViewFadingTest, FadesAnimateTheAlphaWithTheViewsOwnAnimation)
{
    NSWindow* window = makeWindow(NSMakeRect(200, 200, 100, 100));
    auto* view = NSAutorelease(new FilledView(NSMakeRect(0, 0, 50, 50)));
    window->contentView()->addSubview(view);
    // Starting from a partial alpha shows that the fade runs from the current value, and that
    // fading in later ends at 1 rather than back at 0.3.
    view->setAlphaValue(0.3f);
    NSViewFading::fadeOut(view);
    EXPECT_TRUE(view->wantsLayer());
    // The fade stores its animation on the view under the property's name, where its duration can
    // be read.
    auto* animation = static_cast<CAAnimation*>(view->animations()->objectForKey("alphaValue"_ns));
    ASSERT_NE(animation, nullptr);
    EXPECT_DOUBLE_EQ(animation->duration(), 0.5);
    // The animation advances only while the run loop runs. Waiting for 0 also finishes this fade
    // before the next one starts; after three seconds the wait gives up and the check fails.
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return view->alphaValue() == 0; }, 3));

    NSViewFading::fadeIn(view, nullptr, 0.1f);
    // The expected value is the float 0.1f widened to double, which differs from the double 0.1.
    EXPECT_DOUBLE_EQ(static_cast<CAAnimation*>(view->animations()->objectForKey("alphaValue"_ns))->duration(), 0.1f);
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return view->alphaValue() == 1; }, 3));
    window->release();
}
