/*
 * Draws a scroller as two rounded gradient bars in configurable colours. All construction paths
 * run setUp(), so a scroller has both colours and no arrows before a caller changes anything. The
 * factories build on one another: the coloured ones take a sized scroller and replace its white
 * defaults. drawRect() then reads the colours, opacity, inset and control size afresh each time.
 */
#include "Units/Cocoa/Controls/UGradientScroller.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/CoreFoundation/RetainedSlot.h"
#include "Units/Cocoa/CGUtilitiesContexts.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"
#include "Units/Cocoa/CGUtilitiesShapes.h"
#include "Units/Cocoa/NSColorUtilities.h"

NS_DEFINE_CLASS(TGradientScroller, NSScroller);

namespace {

NSColor* calibrated(NSColor* color)
{
    // A colour that has no calibrated RGB form is kept as it is rather than lost; null stays null.
    NSColor* converted = color ? color->colorUsingColorSpaceName(NSCalibratedRGBColorSpace) : nullptr;
    return converted ? converted : color;
}

}   // namespace

TGradientScroller::TGradientScroller()
{
    setUp();
}

TGradientScroller::TGradientScroller(NSRect frame) : NSScroller(frame)
{
    setUp();
}

TGradientScroller::~TGradientScroller()
{
    NSRelease(m_sliderColor);
    NSRelease(m_backgroundColor);
}

// The colours go through the setters so that they are converted and retained like those of a
// caller, which the releases in the destructor rely on.
void TGradientScroller::setUp()
{
    m_opacity = 1.0f;
    setSliderColor(NSColor::whiteColor());
    setBackgroundColor(NSColor::whiteColor());
    m_knobInset = 2;
    setArrowsPosition(NSScrollerArrowsNone);
}

TGradientScroller* TGradientScroller::scroller()
{
    return NSAutorelease(new TGradientScroller(NSZeroRect));
}

TGradientScroller* TGradientScroller::scrollerOfSize(NSRect frame, NSControlSize size)
{
    auto* made = NSAutorelease(new TGradientScroller(frame));
    made->setControlSize(size);
    return made;
}

TGradientScroller* TGradientScroller::horizontalScroller(NSControlSize size)
{
    return scrollerOfSize(NSMakeRect(0, 0, 1, 0), size);
}

TGradientScroller* TGradientScroller::verticalScroller(NSControlSize size)
{
    return scrollerOfSize(NSMakeRect(0, 0, 0, 1), size);
}

TGradientScroller* TGradientScroller::horizontalScroller(NSControlSize size, NSColor* sliderColor,
                                                         NSColor* backgroundColor)
{
    return horizontalScroller(size)->withColors(sliderColor, backgroundColor);
}

TGradientScroller* TGradientScroller::verticalScroller(NSControlSize size, NSColor* sliderColor,
                                                       NSColor* backgroundColor)
{
    return verticalScroller(size)->withColors(sliderColor, backgroundColor);
}

// Returns the same object to allow chaining; it adds no retain, so the result is still
// autoreleased.
TGradientScroller* TGradientScroller::withColors(NSColor* sliderColor, NSColor* backgroundColor)
{
    setSliderColor(sliderColor);
    setBackgroundColor(backgroundColor);
    return this;
}

void TGradientScroller::setSliderColor(NSColor* color)
{
    assignRetained(m_sliderColor, calibrated(color));
}

void TGradientScroller::setBackgroundColor(NSColor* color)
{
    assignRetained(m_backgroundColor, calibrated(color));
}

CGFloat TGradientScroller::cornerRadius() const
{
    switch (controlSize()) {
    case NSRegularControlSize:
        return 8;
    case NSSmallControlSize:
        return 6;
    case NSMiniControlSize:
        return 4;
    }
    // Reached only for a control size outside the three cases; the corners are then square.
    return 0;
}

void TGradientScroller::drawRect(NSRect dirtyRect)
{
    (void)dirtyRect;
    NSGraphicsContext* current = NSGraphicsContext::currentContext();
    if (!current)
        return;
    CGContextRef context = current->CGContext();
    const CGFloat radius = cornerRadius();
    const bool vertical = isVertical();
    CGContextSaveGState(context);
    // The 0.5 of a disabled scroller replaces m_opacity and is not multiplied with it. The alpha
    // applies to track and knob alike until the outer state is restored.
    CGContextSetAlpha(context, isEnabled() ? CGFloat(m_opacity) : CGFloat(0.5));

    // The track.
    const NSRect track = bounds();
    const ATSURGBAlphaColor background = ColorUtilities::cgRGB(m_backgroundColor);
    const ATSURGBAlphaColor start = CGUtilities::CGRGBColorAdjustValues(background, -0.5f);
    ATSURGBAlphaColor end = CGUtilities::CGRGBColorAdjustValues(background, -0.3f);
    // A pale background would leave the end colour too bright, so it is darkened in steps of 0.01
    // until its luminosity is 0.55 or less. The loop ends because each step lowers the luminosity.
    while (CGUtilities::CGRGBColorGetLuminosity(end) > 0.55f)
        end = CGUtilities::CGRGBColorAdjustValues(end, -0.01f);
    // A clip can only be undone by restoring the state, so track and knob each get their own save
    // and restore. Otherwise the knob would also be clipped to the track's outline.
    CGContextSaveGState(context);
    CGContextBeginPath(context);
    CGUtilities::CGContextAddRoundedRect(context, track, radius);
    CGContextClip(context);
    CGUtilities::CGContextDrawRGBGradient(context, track, start, end, vertical);
    CGContextRestoreGState(context);

    // The knob, kept off the long edges.
    NSRect knob = rectForPart(NSScrollerKnob);
    const auto inset = CGFloat(m_knobInset);
    // The inset comes off both long edges: a vertical knob 15 wide with an inset of 2 becomes 11
    // wide, and its length is unchanged. On a very thin bar nothing is left, and the check below
    // skips the knob.
    knob = vertical ? NSInsetRect(knob, inset, 0) : NSInsetRect(knob, 0, inset);
    if (knob.size.width > 0 && knob.size.height > 0) {
        const ATSURGBAlphaColor slider = ColorUtilities::cgRGBWithOpacity(m_sliderColor, 1);
        CGContextSaveGState(context);
        CGContextBeginPath(context);
        // Taking the inset off the radius keeps the knob's corners parallel to the track's: 8 - 2
        // = 6 at the regular size, 4 - 2 = 2 at the mini size.
        CGUtilities::CGContextAddRoundedRect(context, knob, radius - inset);
        CGContextClip(context);
        // The fade from 1 to 0.5 is combined with the context's alpha: at an opacity of 0.8 the
        // knob runs from 0.8 to 0.4.
        CGUtilities::CGContextDrawRGBGradient(context, knob, slider, CGUtilities::CGRGBColorSetAlpha(slider, 0.5f),
                                              vertical);
        CGContextRestoreGState(context);
    }
    CGContextRestoreGState(context);
}
