// NSProgressIndicator: a bar filled to the value between the minimum and
// the maximum, or a spinning wheel; indeterminate ones animate between
// startAnimation: and stopAnimation: on a main-loop timer (the bar shows a
// moving band). A spinner that is not animating is hidden unless it is
// displayed when stopped.
#pragma once

#include "Platform/AppKit/NSView.h"

class NSTimer;

enum NSProgressIndicatorStyle : NSUInteger {
    NSProgressIndicatorBarStyle = 0,
    NSProgressIndicatorSpinningStyle = 1,
};
inline constexpr NSProgressIndicatorStyle NSProgressIndicatorStyleBar = NSProgressIndicatorBarStyle;
inline constexpr NSProgressIndicatorStyle NSProgressIndicatorStyleSpinning = NSProgressIndicatorSpinningStyle;

class NSProgressIndicator : public NSView {
    NS_DECLARE_CLASS(NSProgressIndicator, NSView)
public:
    NSProgressIndicator();
    explicit NSProgressIndicator(NSRect frame);

    NSProgressIndicatorStyle style() const { return m_style; }
    void setStyle(NSProgressIndicatorStyle style);
    BOOL isIndeterminate() const { return m_indeterminate; }
    void setIndeterminate(BOOL flag);
    double doubleValue() const { return m_value; }
    // Kept between the minimum and the maximum.
    void setDoubleValue(double value);
    void incrementBy(double delta) { setDoubleValue(m_value + delta); }
    double minValue() const { return m_minValue; }
    void setMinValue(double value);
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double value);
    BOOL isDisplayedWhenStopped() const { return m_displayedWhenStopped; }
    void setDisplayedWhenStopped(BOOL flag);
    BOOL usesThreadedAnimation() const { return NO; }
    void setUsesThreadedAnimation(BOOL) {}
    NSUInteger controlSize() const { return m_controlSize; }
    void setControlSize(NSUInteger size) { m_controlSize = size; }
    BOOL isBezeled() const { return YES; }
    void setBezeled(BOOL) {}

    void startAnimation(id sender);
    void stopAnimation(id sender);
    BOOL isAnimating() const { return m_timer != nullptr; }
    // One step of the animation (the timer's).
    void animate(id timer);
    // The step the animation is at (0-11).
    int animationStep() const { return m_step; }

    BOOL isFlipped() const override { return YES; }
    void drawRect(NSRect dirtyRect) override;
    void sizeToFit();

protected:
    ~NSProgressIndicator() override;
    void dealloc() override;

private:
    void showOrHide();
    NSTimer* m_timer = nullptr;   // retained while animating
    double m_value = 0;
    double m_minValue = 0;
    double m_maxValue = 100;
    NSUInteger m_controlSize = 0;
    NSProgressIndicatorStyle m_style = NSProgressIndicatorBarStyle;
    int m_step = 0;
    BOOL m_indeterminate = YES;
    BOOL m_displayedWhenStopped = YES;
};
