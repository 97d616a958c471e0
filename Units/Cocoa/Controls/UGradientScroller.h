// TGradientScroller: a scroller without arrows that draws its track and
// knob as rounded, shaded bars: the track a gradient from the background
// colour darkened by 0.5 to the same darkened by 0.3 (and further until its
// luminosity is at most 0.55), the knob from the slider colour to the same
// at half opacity, both across the bar (left to right on a vertical one,
// bottom to top on a horizontal one). Corners are 8, 6 or 4 points for the
// regular, small and mini sizes; the knob keeps `knobInset` from the long
// edges. A disabled scroller draws at half opacity. Main thread only.
#pragma once

#include "Platform/AppKit/NSScroller.h"

class NSColor;

class TGradientScroller : public NSScroller {
    NS_DECLARE_CLASS(TGradientScroller, NSScroller)
public:
    TGradientScroller();
    explicit TGradientScroller(NSRect frame);   // initWithFrame:

    // Autoreleased. A horizontal one starts 1 point wide and 0 high, a
    // vertical one 0 wide and 1 high, so each is of its kind before its
    // scroll view sizes it.
    static TGradientScroller* scroller();
    static TGradientScroller* horizontalScroller(NSControlSize size);
    static TGradientScroller* verticalScroller(NSControlSize size);
    static TGradientScroller* horizontalScroller(NSControlSize size, NSColor* sliderColor, NSColor* backgroundColor);
    static TGradientScroller* verticalScroller(NSControlSize size, NSColor* sliderColor, NSColor* backgroundColor);

    NSColor* sliderColor() const { return m_sliderColor; }
    NSColor* backgroundColor() const { return m_backgroundColor; }
    // Stored as calibrated RGB (retained).
    void setSliderColor(NSColor* color);
    void setBackgroundColor(NSColor* color);
    float opacity() const { return m_opacity; }
    void setOpacity(float opacity) { m_opacity = opacity; }
    SInt32 knobInset() const { return m_knobInset; }
    void setKnobInset(SInt32 inset) { m_knobInset = inset; }

    // The corner radius of the control size: 8, 6, 4 (0 for any other).
    CGFloat cornerRadius() const;

    void drawRect(NSRect dirtyRect) override;

protected:
    ~TGradientScroller() override;

private:
    void setUp();
    static TGradientScroller* scrollerOfSize(NSRect frame, NSControlSize size);
    TGradientScroller* withColors(NSColor* sliderColor, NSColor* backgroundColor);

    NSColor* m_sliderColor = nullptr;
    NSColor* m_backgroundColor = nullptr;
    float m_opacity = 1.0f;
    SInt32 m_knobInset = 2;
};
