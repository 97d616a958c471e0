// NSPopupBackgroundView: the content view of every popup window. It holds
// the popup's content view, relates the content size to its own size
// (content inset and arrow inset), places the arrow next to the target and
// draws the nine-part frame image with the arrow image under one drop
// shadow. It draws in a context flipped about its bounds, so the rectangles
// it draws with are mirrored vertically when shown; the arrow rectangle and
// the content view's frame are computed to suit that.
//
// Arrow edges: 0 none, 1 left, 2 right, 3 top, 4 bottom. Main thread only.
#pragma once

#include "Platform/AppKit/NSView.h"
#include "Platform/CoreGraphics/CGContext.h"
#include "Units/Cocoa/HICommonThemes.h"

class NSPopupWindow;

class NSPopupBackgroundView : public NSView {
    NS_DECLARE_CLASS(NSPopupBackgroundView, NSView)
public:
    // initWithFrame: layer-backed, content inset (-32, -32), draws its background.
    explicit NSPopupBackgroundView(NSRect frame);
    // initWithContentSize: the empty frame, then setContentSize:.
    explicit NSPopupBackgroundView(NSSize contentSize);
    // Autoreleased, content size (0, 0), owned by the popup (not retained).
    static NSPopupBackgroundView* backgroundViewForPopupWindow(NSPopupWindow* popup);

    NSPopupWindow* popupWindow() const { return m_popupWindow; }
    void setPopupWindow(NSPopupWindow* popup) { m_popupWindow = popup; }
    BOOL drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(BOOL flag) { m_drawsBackground = flag; }
    NSRect targetFrame() const { return m_targetFrame; }
    void setTargetFrame(NSRect frame) { m_targetFrame = frame; }
    SInt32 arrowEdge() const { return m_arrowEdge; }
    void setArrowEdge(SInt32 edge) { m_arrowEdge = edge; }
    NSSize contentInset() const { return m_contentInset; }
    void setContentInset(NSSize inset) { m_contentInset = inset; }
    NSSize contentSize() const { return m_contentSize; }

    CGFloat arrowInset() const { return 10; }
    CGFloat backgroundOffset() const { return 10; }
    CGFloat cornerLimit() const { return 22; }
    CGFloat shadowSize() const { return 12; }
    // The pixel size of the current edge's arrow image; (24, 24) without an
    // arrow, or when the image has no width or height.
    NSSize arrowSize() const;

    // The images, loaded once (UPopupWindow::Initialize).
    static const HICommonThemes::HITheme9PartImage& backgroundImage();
    // Edges 1 to 4; nil for any other.
    static CGImageRef arrowImageForEdge(SInt32 edge);

    NSSize boundingSizeForContentSize(NSSize size) const;
    NSSize contentSizeForBoundingSize(NSSize size) const;
    // Stores the size and sizes the view to its bounding size.
    void setContentSize(NSSize size);
    // Sets the frame and stores the content size that fits it.
    void setFrameAndContentSize(NSRect frame);

    NSRect backgroundFrame();
    NSRect contentFrame();
    // The content rectangle mirrored in the bounds: the content view's frame.
    NSRect flippedContentFrame();
    // The arrow rectangle in the view's drawing space for the background
    // rectangle, a target in screen coordinates and an edge; the zero
    // rectangle when the arrow would come too close to a corner.
    NSRect arrowFrameForRect(NSRect rect, NSRect target, SInt32 edge) const;

    void drawRect(NSRect dirtyRect) override;
    void drawBackground(CGContextRef context);
    void drawArrow(CGContextRef context);

    BOOL acceptsFirstResponder() const override { return YES; }
    BOOL becomeFirstResponder() override { return YES; }
    BOOL resignFirstResponder() override { return YES; }

protected:
    ~NSPopupBackgroundView() override;

private:
    NSRect currentArrowFrame();

    NSPopupWindow* m_popupWindow = nullptr;
    BOOL m_drawsBackground = YES;
    NSRect m_targetFrame{};
    SInt32 m_arrowEdge = 0;
    NSSize m_contentInset{-32, -32};
    NSSize m_contentSize{0, 0};
};
