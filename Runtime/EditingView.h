// EditingView: the clear view that lies over a desktop window's content in
// edit mode and takes its clicks: it shows the white edit frame and the
// button bar while the pointer is over the window, and drags the window by
// any point of it, onto the grid when "snapToGrid" is on, or has the window
// manager resize it from its edges and its corner handle. Also the empty
// content view of the edit canvas, and the button images of the bar.
//
// The view refers to its window's controller without retaining it. Main
// thread only.
#pragma once

#include "Platform/AppKit/NSView.h"

class NSImage;
class NSNotification;
class NSTrackingArea;
class NSTimer;
class TDesktopWindowController;

// The bar's images, loaded once at start-up (LoadButtonImages), each a
// template; a missing resource leaves its variable nil.
extern NSImage* ScriptInstanceEditImage;
extern NSImage* ScriptInstanceArgumentsImage;
extern NSImage* ScriptInstanceCloseImage;
extern NSImage* ScriptInstanceRefreshImage;
extern NSImage* ScriptInstanceStyleImage;
extern NSImage* ScriptInstanceHelpImage;
extern NSImage* ScriptInstanceActionsImage;
extern NSImage* ScriptInstanceBookmarksImage;

namespace EditingViewUnit {

// "Edit.png", "Terminal.png", "Stop.png", "Reload.png", "Palette.png",
// "Help.png", "Actions.png" (16 × 16) and "Bookmark.png" (9 × 16) from the
// main bundle's resources; a second call loads them again.
void LoadButtonImages();

}   // namespace EditingViewUnit

class TEditingView : public NSView {
    NS_DECLARE_CLASS(TEditingView, NSView)
public:
    // initWithFrame: observes the popovers showing and closing.
    explicit TEditingView(NSRect frame);
    // An autoreleased view with an empty frame, outside the edit state.
    static TEditingView* viewWithController(TDesktopWindowController* controller);

    TDesktopWindowController* controller() const { return m_controller; }
    void setController(TDesktopWindowController* controller) { m_controller = controller; }
    BOOL isEditing() const { return m_editing; }
    // Shows the bar when editing and hides it otherwise, and redraws; nothing
    // when the state does not change.
    void setEditing(BOOL editing);
    // A drag runs: the grabbed point is not (0, 0).
    BOOL dragging() const;
    BOOL isEditingLocked() const { return m_editingLocked; }
    NSPoint dragOrigin() const { return m_dragOrigin; }
    // In the edit state, the window edges a press at the point (view
    // coordinates) resizes from: within a few points of an edge, or on the
    // handle in the bottom right corner (NSWindow::ResizeEdge flags); 0
    // elsewhere, where a press drags the window.
    unsigned resizeEdgesAt(NSPoint point) const;

    void mouseEntered(NSEvent* event) override;
    void mouseExited(NSEvent* event) override;
    void mouseDown(NSEvent* event) override;
    void mouseDragged(NSEvent* event) override;
    void mouseUp(NSEvent* event) override;
    void updateTrackingAreas() override;
    void resetCursorRects() override;
    void drawRect(NSRect dirtyRect) override;
    BOOL drawsNothing() const override { return !m_editing; }
    BOOL isFlipped() const override { return NO; }

    void popoverWillShow(NSNotification* notification);
    void popoverDidClose(NSNotification* notification);
    // While in the edit state: leaves it when the pointer is no longer over
    // the window, for the leave the window system does not tell (after a
    // drag moved the window under the pointer, or a pointer that left fast).
    void checkPointer(NSTimer* timer);
    // Whether the pointer lies inside the view now.
    bool pointerInside() const;

protected:
    ~TEditingView() override;

private:
    // A drag has not begun, no popover is shown and the window is fully shown.
    bool hoverMayChange() const;

    TDesktopWindowController* m_controller = nullptr;   // not retained
    NSTrackingArea* m_trackingArea = nullptr;   // retained
    BOOL m_editing = NO;
    NSPoint m_dragOrigin = {0, 0};
    BOOL m_editingLocked = NO;
    NSTimer* m_pointerTimer = nullptr;   // the run loop holds it; nil outside the edit state
};

// The edit canvas's content: draws nothing.
class TEditingCanvasView : public NSView {
    NS_DECLARE_CLASS(TEditingCanvasView, NSView)
public:
    using NSView::NSView;
    void drawRect(NSRect) override {}
    BOOL drawsNothing() const override { return YES; }

protected:
    ~TEditingCanvasView() override = default;
};
