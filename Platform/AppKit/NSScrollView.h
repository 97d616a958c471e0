// NSScrollView: a clip view over a document view, with scrollers and
// optional rulers, tiled inside the scroll view's bounds. The wheel
// scrolls by lines (the line scroll, 10 points by default); scrollers
// follow the clip view's position and move it when dragged.
//
// Knowingly different from the platform: the scrollers are our own
// NSScroller views (never overlay ones) and always take their room when
// shown; autohiding hides one whose knob would fill its slot.
#pragma once

#include "Platform/AppKit/NSClipView.h"
#include "Platform/AppKit/NSScroller.h"

class NSRulerView;

enum NSBorderType : NSUInteger { NSNoBorder = 0, NSLineBorder = 1, NSBezelBorder = 2, NSGrooveBorder = 3 };

class NSScrollView : public NSView {
    NS_DECLARE_CLASS(NSScrollView, NSView)
public:
    NSScrollView();
    explicit NSScrollView(NSRect frame);

    NSClipView* contentView() const { return m_clipView; }
    void setContentView(NSClipView* clipView);
    NSView* documentView() const { return m_clipView->documentView(); }
    void setDocumentView(NSView* view) { m_clipView->setDocumentView(view); }
    NSRect documentVisibleRect() const { return m_clipView->documentVisibleRect(); }
    // The size the clip view has with the scroll view's scrollers shown.
    NSSize contentSize() const { return m_clipView->frame().size; }

    BOOL hasVerticalScroller() const { return m_hasVerticalScroller; }
    void setHasVerticalScroller(BOOL flag);
    BOOL hasHorizontalScroller() const { return m_hasHorizontalScroller; }
    void setHasHorizontalScroller(BOOL flag);
    BOOL autohidesScrollers() const { return m_autohidesScrollers; }
    void setAutohidesScrollers(BOOL flag);
    NSScroller* verticalScroller() const { return m_verticalScroller; }
    // Retained; the scroll view becomes its target.
    void setVerticalScroller(NSScroller* scroller);
    NSScroller* horizontalScroller() const { return m_horizontalScroller; }
    void setHorizontalScroller(NSScroller* scroller);
    NSBorderType borderType() const { return m_borderType; }
    void setBorderType(NSBorderType type);
    BOOL drawsBackground() const { return m_clipView->drawsBackground(); }
    void setDrawsBackground(BOOL flag) { m_clipView->setDrawsBackground(flag); }
    NSColor* backgroundColor() const { return m_clipView->backgroundColor(); }
    void setBackgroundColor(NSColor* color) { m_clipView->setBackgroundColor(color); }
    CGFloat lineScroll() const { return m_lineScroll; }
    void setLineScroll(CGFloat value) { m_lineScroll = value; }
    CGFloat verticalLineScroll() const { return m_lineScroll; }
    void setVerticalLineScroll(CGFloat value) { m_lineScroll = value; }
    CGFloat pageScroll() const { return m_pageScroll; }
    void setPageScroll(CGFloat value) { m_pageScroll = value; }
    NSScrollerStyle scrollerStyle() const { return NSScrollerStyleLegacy; }
    void setScrollerStyle(NSScrollerStyle) {}

    // --- Rulers
    BOOL hasVerticalRuler() const { return m_hasVerticalRuler; }
    void setHasVerticalRuler(BOOL flag);
    BOOL hasHorizontalRuler() const { return m_hasHorizontalRuler; }
    void setHasHorizontalRuler(BOOL flag);
    NSRulerView* verticalRulerView() const;
    void setVerticalRulerView(NSRulerView* ruler);   // retained
    NSRulerView* horizontalRulerView() const;
    void setHorizontalRulerView(NSRulerView* ruler);
    BOOL rulersVisible() const { return m_rulersVisible; }
    void setRulersVisible(BOOL flag);

    // Lays out clip view, scrollers and rulers in the bounds.
    virtual void tile();
    // Brings the scrollers in line with the clip view's position.
    virtual void reflectScrolledClipView(NSClipView* clipView);
    void setFrame(NSRect frame) override;
    void scrollWheel(NSEvent* event) override;
    void drawRect(NSRect dirtyRect) override;
    BOOL drawsNothing() const override { return m_borderType == NSNoBorder; }
    BOOL isOpaque() const override { return NO; }
    // The scrollers' action.
    void scrollerMoved(id sender);

protected:
    ~NSScrollView() override;

private:
    NSClipView* m_clipView = nullptr;   // a subview
    NSScroller* m_verticalScroller = nullptr;   // retained (a subview when shown)
    NSScroller* m_horizontalScroller = nullptr;
    NSRulerView* m_verticalRuler = nullptr;   // retained
    NSRulerView* m_horizontalRuler = nullptr;
    NSBorderType m_borderType = NSNoBorder;
    CGFloat m_lineScroll = 10;
    CGFloat m_pageScroll = 10;
    BOOL m_hasVerticalScroller = NO;
    BOOL m_hasHorizontalScroller = NO;
    BOOL m_autohidesScrollers = NO;
    BOOL m_hasVerticalRuler = NO;
    BOOL m_hasHorizontalRuler = NO;
    BOOL m_rulersVisible = NO;
    BOOL m_tiling = NO;
};
