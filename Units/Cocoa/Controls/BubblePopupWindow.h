// NSBubblePopupWindow: an arrow popup that draws a vector speech bubble in
// its background colour instead of the frame image. Made from a view
// controller, it starts black at alpha 0.7 with a content inset of
// (-24, -24); made from a view, it has no colour and draws no background.
#pragma once

#include "Platform/AppKit/NSColor.h"
#include "Units/Cocoa/Controls/UPopupWindow.h"

namespace BubblePopupWindow {

// Builds the bubble in the rectangle with the arrow at the edge (0 none,
// 1 left, 2 right, 3 top, 4 bottom of a y-down context) inside the arrow
// rectangle, fills it in the colour under an outer shadow, paints an inner
// highlight and strokes it, in the current graphics context. An arrow
// rectangle of no width draws the plain body.
void DrawPopupBubble(NSRect rect, SInt32 arrowEdge, NSRect arrowRect, NSColor* color);

}   // namespace BubblePopupWindow

class NSBubblePopupWindow : public NSPopupWindow {
    NS_DECLARE_CLASS(NSBubblePopupWindow, NSPopupWindow)
public:
    NSBubblePopupWindow() = default;
    explicit NSBubblePopupWindow(NSView* contentView) : NSPopupWindow(contentView) {}
    explicit NSBubblePopupWindow(NSViewController* controller);

    NSColor* backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(NSColor* color);

    BOOL drawBackground(NSRect backgroundFrame, NSRect contentFrame, NSRect arrowFrame, SInt32 arrowEdge) override;
    void adjustBackgrondFrame(NSRect* frame, CGFloat backgroundOffset, SInt32 arrowEdge) override;
    void adjustContentFrame(NSRect* frame, SInt32 arrowEdge) override;

protected:
    ~NSBubblePopupWindow() override;

private:
    NSColor* m_backgroundColor = nullptr;   // retained
};
