/*
 * Paints the backdrop of a window attached to a screen edge and decides which drags may slide that
 * window out. Drawing goes through one geometry step: the slide edge selects the part of the
 * bounds left beside the outer shadow, and the fill, the shading and the hint's content frame are
 * all derived from that rectangle. The hint is drawn last, by a free function that works on any
 * current view. Initialize must run before SidebarImage returns an image.
 */
#include "Application/DrawerBackgroundView.h"

#include "Application/BundlePasteboard.h"
#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/AppKit/NSStringDrawing.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Units/Cocoa/Application.h"
#include "Units/Cocoa/CGUtilitiesContexts.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"
#include "Units/Cocoa/NSColorUtilities.h"
#include "Units/Cocoa/NSImageUtilities.h"
#include "Units/Cocoa/NSViewUtilities.h"

#include <algorithm>

NS_DEFINE_CLASS(TDrawerBackgroundView, NSSlideWindowBackgroundView)

namespace {

// Shared by the whole process and not released here; it stays null until Initialize loads it.
NSImage* g_sidebarImage = nullptr;

ATSURGBAlphaColor black(CGFloat alpha)
{
    return CGUtilities::CGRGBColorMake(0, 0, 0, alpha);
}

void fill(CGContextRef context, CGRect rect, ATSURGBAlphaColor color)
{
    CGContextSetRGBFillColor(context, color.red, color.green, color.blue, color.alpha);
    CGContextFillRect(context, rect);
}

}   // namespace

// The transparency preference is read once, here, so a later change of it reaches an existing view
// only through setBackgroundTransparency.
TDrawerBackgroundView::TDrawerBackgroundView(NSRect frame) : NSSlideWindowBackgroundView(frame)
{
    m_drawsBackground = YES;
    TPreferenceHandler* prefs = TApplication::Prefs();
    m_backgroundTransparency = prefs->ContainsValue("scriptDrawerBackgroundTransparency")
        ? prefs->GetFloatValue("scriptDrawerBackgroundTransparency")
        : 1.0f;
    // Without this registration the view gets no drag messages, and draggingEntered would not run.
    registerForDraggedTypes(NSArray::arrayWithObject(NSPasteboardTypeFileURL));
}

TDrawerBackgroundView::~TDrawerBackgroundView()
{
    NSRelease(m_hint);
    NSRelease(m_backgroundImage);
    NSRelease(m_backgroundColor);
}

void TDrawerBackgroundView::setBackgroundColor(NSColor* color)
{
    // Retaining first keeps the object alive when the same colour is set again; releasing first
    // could free it.
    NSRetain(color);
    NSRelease(m_backgroundColor);
    m_backgroundColor = color;
}

void TDrawerBackgroundView::setBackgroundImage(NSImage* image)
{
    NSRetain(image);
    NSRelease(m_backgroundImage);
    m_backgroundImage = image;
}

// Read from the preferences at every call, so a changed delay applies without rebuilding the view.
double TDrawerBackgroundView::mouseEnteredDelay()
{
    return TApplication::Prefs()->GetFloatValue("mouseHoverDelay");
}

// With bounds 200 wide from x 0, edge 0 gives x 0 to 188 and leaves 188 to 200 for the shadow,
// while edge 1 gives 12 to 200. Any other value than 0, 1 or 2 returns the full bounds.
NSRect TDrawerBackgroundView::backgroundFrameForEdge(SInt32 edge) const
{
    NSRect frame = bounds();
    switch (edge) {
    case 0:
        frame.size.width -= kShadowWidth;
        break;
    case 1:
        frame.origin.x += kShadowWidth;
        frame.size.width -= kShadowWidth;
        break;
    case 2:
        frame.origin.y += kShadowWidth;
        break;
    default:
        break;
    }
    return frame;
}

NSRect TDrawerBackgroundView::backgroundFrame() const
{
    return backgroundFrameForEdge(edge());
}

NSRect TDrawerBackgroundView::contentFrame() const
{
    return NSInsetRect(backgroundFrame(), kContentInset, kContentInset);
}

NSDragOperation TDrawerBackgroundView::draggingEntered(NSDraggingInfo* sender)
{
    // All items are looked at before anything slides.
    if (!sender || !BundlePasteboard::AllItemsAreBundles(sender->draggingPasteboard()))
        return NSDragOperationNone;
    // The base class's answer is dropped; the call is made for its sliding, and the view reports a
    // generic operation itself.
    NSSlideWindowBackgroundView::draggingEntered(sender);
    return NSDragOperationGeneric;
}

void TDrawerBackgroundView::setHint(NSString* hint)
{
    // The pointer test also covers nil replacing nil, and isEqualToString is reached only with two
    // strings. An unchanged hint thus costs no redraw.
    if (hint == m_hint || (hint && m_hint && hint->isEqualToString(m_hint)))
        return;
    NSRetain(hint);
    NSRelease(m_hint);
    m_hint = hint;
    setNeedsDisplay(YES);
}

// The dirty rectangle is ignored and the whole layout painted each time. For an edge outside 0 to
// 2 the background is skipped, but a hint is still drawn.
void TDrawerBackgroundView::drawRect(NSRect)
{
    drawForEdge(edge());
    if (m_hint && m_drawsBackground)
        DrawerBackgroundView::DrawHint(m_hint, contentFrame(), NSColor::whiteColor(), NO);
}

void TDrawerBackgroundView::drawForEdge(SInt32 edge)
{
    if (!m_drawsBackground || edge < 0 || edge > 2)
        return;
    CGContextRef context = NSViewUtilities::CGContext(this);
    if (!context)
        return;
    const NSRect b = backgroundFrameForEdge(edge);
    const NSRect bounds = this->bounds();
    const ATSURGBAlphaColor clear = black(0);
    const CGFloat s = kShadowWidth;
    if (edge == 2) {
        // Only the shadow, along the bottom of the background.
        CGUtilities::CGContextFillRectWithGradient(context, NSMakeRect(NSMinX(b), NSMinY(b) - s, b.size.width, s),
                                                   clear, black(0.25f), false);
        return;
    }
    // A colour wins over an image when both are set. This fill has to come first, because the
    // shading below is translucent and laid over it.
    if (m_backgroundColor) {
        fill(context, b, ColorUtilities::cgRGB(m_backgroundColor));
    } else if (m_backgroundImage) {
        if (CGImageRef image = NSImageUtilities::CGImage(m_backgroundImage)) {
            CGContextSetAlpha(context, m_backgroundTransparency);
            CGUtilities::CGContextFillRectWithPattern(context, b, m_backgroundImage->size(), image);
            // The alpha belongs to the context, so leaving it lowered would also fade the shading
            // and shadow drawn next.
            CGContextSetAlpha(context, 1.0f);
        }
    }
    if (edge == 0) {
        CGUtilities::CGContextFillRectWithGradient(
            context, NSMakeRect(NSMaxX(b) - kEdgeBandWidth, NSMinY(b), kEdgeBandWidth, b.size.height), clear,
            black(0.35f), true);
        fill(context, NSMakeRect(NSMaxX(b) - 1, NSMinY(b), 1, b.size.height), black(0.2f));
        CGUtilities::CGContextFillRectWithGradient(context, b, black(0.55f), clear, false);
        // A faint white line in the first column outside the background; the shadow strip starts
        // at the same column and is painted over it.
        fill(context, NSMakeRect(NSMaxX(b), NSMinY(b), 1, b.size.height), CGUtilities::CGRGBColorMake(1, 0.25f));
        CGUtilities::CGContextFillRectWithGradient(context, NSMakeRect(NSMaxX(b), NSMinY(b), s, b.size.height),
                                                   black(0.25f), clear, true);
    } else {
        CGUtilities::CGContextFillRectWithGradient(
            context, NSMakeRect(NSMinX(b), NSMinY(b), kEdgeBandWidth, b.size.height), black(0.35f), clear, true);
        fill(context, NSMakeRect(NSMinX(b), NSMinY(b), 1, b.size.height), black(0.2f));
        CGUtilities::CGContextFillRectWithGradient(context, b, black(0.55f), clear, false);
        // The mirror of the left layout: the background starts at x 12 when the bounds start at 0,
        // so the light line falls in column 11, the last of the shadow strip.
        fill(context, NSMakeRect(s - 1, NSMinY(b), 1, b.size.height), CGUtilities::CGRGBColorMake(1, 0.25f));
        CGUtilities::CGContextFillRectWithGradient(context, NSMakeRect(NSMinX(bounds), NSMinY(b), s, b.size.height),
                                                   clear, black(0.25f), true);
    }
}

namespace DrawerBackgroundView {

void Initialize()
{
    // A failed load leaves the pointer null, so a later call tries again.
    if (!g_sidebarImage)
        g_sidebarImage = NSImageUtilities::initWithResource("sidebar.png");
}

NSImage* SidebarImage()
{
    return g_sidebarImage;
}

NSString* EmptyHint()
{
    return "Drag pendrels here from the browser"_ns;
}

void DrawHint(NSString* hint, NSRect rect, NSColor* color, BOOL dark)
{
    if (!hint || NSIsEmptyRect(rect))
        return;
    auto* attributes = NSMutableDictionary::dictionary();
    attributes->setObject(NSFont::systemFontOfSize(13), NSFontAttributeName);
    const NSSize size = NSStringDrawing::sizeWithAttributes(hint, attributes);
    // Centred both ways: the same point whichever way the view is flipped.
    const NSPoint at =
        NSMakePoint(std::max(NSMinX(rect), NSMidX(rect) - size.width / 2), NSMidY(rect) - size.height / 2);
    attributes->setObject(NSColor::colorWithCalibratedWhite(dark ? 1 : 0, 0.6f), NSForegroundColorAttributeName);
    // The shadow goes first, one unit off in both directions, so that the text covers it; the same
    // dictionary then takes the real colour for the second pass.
    NSStringDrawing::drawAtPoint(hint, NSMakePoint(at.x + 1, at.y + 1), attributes);
    attributes->setObject(color, NSForegroundColorAttributeName);
    NSStringDrawing::drawAtPoint(hint, at, attributes);
}

}   // namespace DrawerBackgroundView
