// NSClipView: the content view of a scroll view, showing part of its one
// document view. Scrolling moves the clip view's bounds origin over the
// document; the clip view is flipped when its document view is, so the
// origin of a flipped document is its top.
#pragma once

#include "Platform/AppKit/NSView.h"

class NSColor;
class NSNotification;

class NSClipView : public NSView {
    NS_DECLARE_CLASS(NSClipView, NSView)
public:
    NSClipView();
    explicit NSClipView(NSRect frame);

    NSView* documentView() const { return m_documentView; }
    // Retained as the one subview; nil removes it.
    void setDocumentView(NSView* view);
    // The document's frame, and the part of it shown, in the document's
    // coordinates.
    NSRect documentRect() const;
    NSRect documentVisibleRect() const;
    // Scrolls to the point of the document, kept inside it.
    void scrollToPoint(NSPoint point);
    NSPoint constrainScrollPoint(NSPoint point) const;
    NSColor* backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(NSColor* color);   // retained
    BOOL drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(BOOL flag);

    BOOL isFlipped() const override;
    BOOL isOpaque() const override { return m_drawsBackground; }
    void drawRect(NSRect dirtyRect) override;
    BOOL drawsNothing() const override { return !m_drawsBackground || !m_backgroundColor; }
    void setFrame(NSRect frame) override;
    // The document view's frame changed (its frame notification).
    void documentFrameChanged(NSNotification* notification);

protected:
    ~NSClipView() override;
    void dealloc() override;

private:
    void tellScrollView();
    NSView* m_documentView = nullptr;   // a subview, so retained by the hierarchy
    NSColor* m_backgroundColor = nullptr;
    BOOL m_drawsBackground = YES;
};
