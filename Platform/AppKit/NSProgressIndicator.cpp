/*
 * Keeps a value within its limits and draws it as a bar, or draws a spinner or moving band from a
 * step counter. A repeating timer advances the counter and requests a redraw; drawRect only reads
 * the state. Holding the timer is what counts as animating, so starting and stopping both turn on
 * m_timer.
 */
#include "Platform/AppKit/NSProgressIndicator.h"

#include "Platform/AppKit/ControlDrawing.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/Foundation/NSTimer.h"

#include <algorithm>
#include <cmath>

NS_DEFINE_CLASS(NSProgressIndicator, NSView, NS_METHOD(NSProgressIndicator, "startAnimation:", startAnimation),
                NS_METHOD(NSProgressIndicator, "stopAnimation:", stopAnimation),
                NS_METHOD(NSProgressIndicator, "animate:", animate))

NSProgressIndicator::NSProgressIndicator() : NSProgressIndicator(NSZeroRect) {}

NSProgressIndicator::NSProgressIndicator(NSRect frame) : NSView(frame) {}

// The timer targets this view, so it must be stopped before the view goes. It comes before
// NSView::dealloc because stopping also requests a redraw.
void NSProgressIndicator::dealloc()
{
    stopAnimation(nullptr);
    NSView::dealloc();
}

NSProgressIndicator::~NSProgressIndicator() = default;

void NSProgressIndicator::setStyle(NSProgressIndicatorStyle style)
{
    m_style = style;
    setNeedsDisplay(YES);
}

void NSProgressIndicator::setIndeterminate(BOOL flag)
{
    m_indeterminate = flag;
    setNeedsDisplay(YES);
}

void NSProgressIndicator::setDoubleValue(double value)
{
    // NaN would pass through std::clamp unchanged, since its comparisons are all false.
    if (std::isnan(value))
        value = m_minValue;
    // The limits are put in order because std::clamp needs low <= high, and they may be crossed
    // while being changed one at a time. From 0 to 100 with value 50, a minimum of 200 clamps to
    // 100..200 and gives 100; a maximum of 300 then gives 200.
    value = std::clamp(value, std::min(m_minValue, m_maxValue), std::max(m_minValue, m_maxValue));
    if (value == m_value)
        return;
    m_value = value;
    setNeedsDisplay(YES);
}

void NSProgressIndicator::setMinValue(double value)
{
    m_minValue = value;
    setDoubleValue(m_value);
    // Needed even if the value stays: at 50 of 0 to 100, raising the minimum to 25 moves the fill
    // from 1/2 to 1/3.
    setNeedsDisplay(YES);
}

void NSProgressIndicator::setMaxValue(double value)
{
    m_maxValue = value;
    setDoubleValue(m_value);
    setNeedsDisplay(YES);
}

void NSProgressIndicator::setDisplayedWhenStopped(BOOL flag)
{
    m_displayedWhenStopped = flag;
    setNeedsDisplay(YES);
}

void NSProgressIndicator::startAnimation(id sender)
{
    (void)sender;
    // A second start keeps the running timer. The step is not reset, so the animation resumes
    // where it stopped.
    if (m_timer)
        return;
    // Twelve steps a second, a turn of the wheel each second.
    m_timer =
        NSRetain(NSTimer::scheduledTimerWithTimeInterval(1.0 / 12, this, sel_registerName("animate:"), nullptr, YES));
    setNeedsDisplay(YES);
}

void NSProgressIndicator::stopAnimation(id sender)
{
    (void)sender;
    if (!m_timer)
        return;
    NSTimer* timer = m_timer;
    // Cleared first so isAnimating() is already NO during the rest; the local keeps the reference
    // until the timer is invalidated.
    m_timer = nullptr;
    timer->invalidate();
    timer->release();
    setNeedsDisplay(YES);
}

void NSProgressIndicator::animate(id timer)
{
    (void)timer;
    m_step = (m_step + 1) % 12;
    setNeedsDisplay(YES);
}

void NSProgressIndicator::sizeToFit()
{
    if (m_style == NSProgressIndicatorSpinningStyle)
        setFrameSize(m_controlSize == 1 ? NSMakeSize(16, 16) : NSMakeSize(32, 32));
    else
        setFrameSize(NSMakeSize(frame().size.width, m_controlSize == 1 ? 12 : 20));
}

void NSProgressIndicator::drawRect(NSRect dirtyRect)
{
    (void)dirtyRect;
    const NSRect b = bounds();
    if (m_style == NSProgressIndicatorSpinningStyle) {
        if (!isAnimating() && !m_displayedWhenStopped)
            return;
        ControlDrawing::spinner(b, m_step);
        return;
    }
    ControlDrawing::State look;
    if (!m_indeterminate) {
        const double span = m_maxValue - m_minValue;
        // An empty or reversed range draws an empty bar instead of dividing by zero or less.
        ControlDrawing::progressBar(b, span > 0 ? (m_value - m_minValue) / span : 0, look);
        return;
    }
    ControlDrawing::progressBar(b, 0, look);
    if (!isAnimating())
        return;
    // A band a quarter of the bar wide that travels along it.
    NSGraphicsContext* context = NSGraphicsContext::currentContext();
    if (!context)
        return;
    const CGFloat band = b.size.width / 4;
    // The band starts and ends just outside the bar: with width 100 and band 25, x runs from -25
    // at step 0 to 100 at step 11. The intersection below cuts off what sticks out.
    const CGFloat x = CGFloat(b.origin.x - band + (b.size.width + band) * (m_step / 11.0));
    NSColor::alternateSelectedControlColor()->setFill();
    CGContextFillRect(context->graphicsPort(),
                      CGRectIntersection(NSMakeRect(x, b.origin.y + 3, band, b.size.height - 6), NSInsetRect(b, 2, 0)));
}
