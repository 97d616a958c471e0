#include "Runtime/FailureMarkView.h"

#include "Platform/CoreGraphics/CGContext.h"
#include "Units/Cocoa/NSViewUtilities.h"

NS_DEFINE_CLASS(TFailureMarkView, NSView)

TFailureMarkView::TFailureMarkView(NSRect frame) : NSView(frame)
{
    // Stays in the top right corner as the window is resized.
    setAutoresizingMask(NSViewMinXMargin | NSViewMinYMargin);
}

NSRect TFailureMarkView::frameInBounds(NSRect bounds)
{
    return NSMakeRect(NSMaxX(bounds) - kInset - kSize, NSMaxY(bounds) - kInset - kSize, kSize, kSize);
}

void TFailureMarkView::drawRect(NSRect)
{
    CGContextRef context = NSViewUtilities::CGContext(this);
    if (!context)
        return;
    const CGRect box = CGRectInset(bounds(), 0.5f, 0.5f);
    // A thin white ring keeps the disc apart from a red or dark background.
    CGContextSetRGBFillColor(context, 1, 1, 1, 0.9f);
    CGContextFillEllipseInRect(context, box);
    CGContextSetRGBFillColor(context, 0.85f, 0.1f, 0.1f, 1);
    CGContextFillEllipseInRect(context, CGRectInset(box, 1.5f, 1.5f));
    // The "!": a bar above a dot, in a y-up view.
    const CGFloat w = bounds().size.width;
    const CGFloat h = bounds().size.height;
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    CGContextFillRect(context, CGRectMake(w / 2 - 1, h * 0.40f, 2, h * 0.38f));
    CGContextFillRect(context, CGRectMake(w / 2 - 1, h * 0.20f, 2, 2));
}
