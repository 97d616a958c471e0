// NSSplitView: its subviews side by side (vertical dividers) or stacked
// (horizontal ones, the default), with a divider between each pair that
// the user drags. Divider i lies at the end of subview i: its position is
// that subview's maximum x (or y, the view being flipped).
//
// Knowingly different from the platform: a pane that setPosition:ofDivider
// AtIndex: squeezes to nothing at the divider's minimum or maximum position
// is collapsed (hidden) unless the delegate's
// splitViewCanCollapseSubview answers NO; moving the divider back shows it.
#pragma once

#include "Platform/AppKit/NSView.h"

class NSSplitView;

extern NSString* const NSSplitViewWillResizeSubviewsNotification;
extern NSString* const NSSplitViewDidResizeSubviewsNotification;

enum NSSplitViewDividerStyle : NSInteger {
    NSSplitViewDividerStyleThick = 1,
    NSSplitViewDividerStyleThin = 2,
    NSSplitViewDividerStylePaneSplitter = 3,
};

// The delegate methods whose arguments are not all objects.
class NSSplitViewDelegate {
public:
    virtual ~NSSplitViewDelegate() = default;
    virtual BOOL splitViewCanCollapseSubview(NSSplitView* splitView, NSView* subview)
    {
        (void)splitView;
        (void)subview;
        return YES;
    }
    // splitView:constrainMinCoordinate:ofSubviewAt: and its max twin.
    virtual CGFloat splitViewConstrainMinCoordinate(NSSplitView* splitView, CGFloat proposed, NSInteger divider)
    {
        (void)splitView;
        (void)divider;
        return proposed;
    }
    virtual CGFloat splitViewConstrainMaxCoordinate(NSSplitView* splitView, CGFloat proposed, NSInteger divider)
    {
        (void)splitView;
        (void)divider;
        return proposed;
    }
};

class NSSplitView : public NSView {
    NS_DECLARE_CLASS(NSSplitView, NSView)
public:
    NSSplitView();
    explicit NSSplitView(NSRect frame);

    BOOL isVertical() const { return m_vertical; }
    void setVertical(BOOL flag);
    NSSplitViewDividerStyle dividerStyle() const { return m_dividerStyle; }
    void setDividerStyle(NSSplitViewDividerStyle style);
    CGFloat dividerThickness() const;
    id delegate() const { return m_delegate; }
    void setDelegate(id delegate);   // not retained

    // Lays the subviews out to fill the view, keeping their proportions.
    void adjustSubviews();
    BOOL isSubviewCollapsed(NSView* subview) const;
    void setPosition(CGFloat position, NSInteger dividerIndex);   // setPosition:ofDividerAtIndex:
    CGFloat minPossiblePositionOfDividerAtIndex(NSInteger dividerIndex) const;
    CGFloat maxPossiblePositionOfDividerAtIndex(NSInteger dividerIndex) const;
    // The divider's rectangle; the zero rectangle for a missing one.
    NSRect rectOfDividerAtIndex(NSInteger dividerIndex) const;

    BOOL isFlipped() const override { return YES; }
    void drawRect(NSRect dirtyRect) override;
    virtual void drawDividerInRect(NSRect rect);
    void didAddSubview(NSView* subview) override;
    void setFrame(NSRect frame) override;
    void mouseDown(NSEvent* event) override;
    void mouseDragged(NSEvent* event) override;
    void mouseUp(NSEvent* event) override;
    NSView* hitTest(NSPoint point) override;

private:
    NSView* pane(NSInteger index) const;
    NSInteger paneCount() const;
    CGFloat start(const NSView* view) const;
    CGFloat length(const NSView* view) const;
    void setSpan(NSView* view, CGFloat from, CGFloat size);
    void tellDelegateResized();
    id m_delegate = nullptr;
    NSSplitViewDelegate* m_delegateInterface = nullptr;
    NSSplitViewDividerStyle m_dividerStyle = NSSplitViewDividerStyleThick;
    NSInteger m_draggedDivider = -1;
    BOOL m_vertical = NO;
};
