// NSRulerView: a strip beside a scroll view's clip view (the vertical
// ruler at the left, the horizontal one on top) that scrolls with the
// client view. Subclasses draw marks and labels in
// drawHashMarksAndLabelsInRect: (a line-number ruler draws numbers); the
// base draws the background and its dividing line. Knowingly different
// from the platform: no markers and no units; the thickness is the rule
// thickness alone.
#pragma once

#include "Platform/AppKit/NSView.h"

class NSScrollView;

enum NSRulerOrientation : NSUInteger { NSHorizontalRuler = 0, NSVerticalRuler = 1 };

class NSRulerView : public NSView {
    NS_DECLARE_CLASS(NSRulerView, NSView)
public:
    NSRulerView(NSScrollView* scrollView, NSRulerOrientation orientation);   // initWithScrollView:orientation:

    NSScrollView* scrollView() const { return m_scrollView; }
    void setScrollView(NSScrollView* scrollView) { m_scrollView = scrollView; }
    NSRulerOrientation orientation() const { return m_orientation; }
    void setOrientation(NSRulerOrientation orientation) { m_orientation = orientation; }
    // Not retained: the view the ruler measures (the document view).
    NSView* clientView() const { return m_clientView; }
    void setClientView(NSView* view);
    CGFloat ruleThickness() const { return m_ruleThickness; }
    void setRuleThickness(CGFloat thickness);
    CGFloat reservedThicknessForMarkers() const { return 0; }
    void setReservedThicknessForMarkers(CGFloat) {}
    CGFloat requiredThickness() const { return m_ruleThickness; }

    BOOL isFlipped() const override { return YES; }
    void drawRect(NSRect dirtyRect) override;
    // What a ruler shows; the rectangle is in the ruler's coordinates.
    virtual void drawHashMarksAndLabelsInRect(NSRect rect) { (void)rect; }
    // The client view scrolled or changed: redraw.
    void invalidateHashMarks() { setNeedsDisplay(YES); }

private:
    NSScrollView* m_scrollView;   // not retained
    NSView* m_clientView = nullptr;
    NSRulerOrientation m_orientation;
    CGFloat m_ruleThickness = 16;
};
