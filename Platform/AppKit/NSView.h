// NSView: a rectangle of a window that draws itself and takes events.
//
// Each view owns one private backing QWidget (Qt/NSViewQt.h) that paints by
// calling drawRect: and sits inside its superview's widget. The view
// hierarchy owns lifetime: a superview retains its subviews and no Qt parent
// ever deletes a view (a view's widget is taken out of its parent's before
// the parent goes). Frames are in the superview's coordinates, y up unless
// the superview isFlipped; bounds have the frame's size (setBoundsOrigin
// scrolls; bounds are never scaled). drawRect: gets the current graphics
// context over the widget, its CTM mapping the view's bounds, so a
// non-flipped view draws y-up and a flipped one y-down.
//
// Events reach views through their window (NSWindow::sendEvent): a mouse
// down goes to the view hitTest: finds, drags and the mouse up to that same
// view. A right click, or a Control-click that the view passes on, opens the
// view's menuForEvent:. Layer backing is a flag only: views draw through
// their widgets either way. Main thread only.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/AppKit/NSResponder.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreGraphics/CGAffineTransform.h"

#include <memory>
#include <vector>

class CALayer;
class CGContext;
class CGImage;
class CAAnimation;
class NSBitmapImageRep;
class NSCursor;
class NSGraphicsContext;
class NSImage;
class NSPasteboard;
class NSScreen;
class NSScrollView;
class NSTrackingArea;
class NSWindow;
class NSView;

extern NSString* const NSViewFrameDidChangeNotification;
extern NSString* const NSViewBoundsDidChangeNotification;

using NSAutoresizingMaskOptions = NSUInteger;
enum : NSAutoresizingMaskOptions {
    NSViewNotSizable = 0,
    NSViewMinXMargin = 1,
    NSViewWidthSizable = 2,
    NSViewMaxXMargin = 4,
    NSViewMinYMargin = 8,
    NSViewHeightSizable = 16,
    NSViewMaxYMargin = 32,
};

using NSWindowOrderingMode = NSInteger;
enum : NSWindowOrderingMode { NSWindowBelow = -1, NSWindowOut = 0, NSWindowAbove = 1 };

// What `animator` answers for a view: the same setters, animated with the
// view's animation for the key ("frame", "frameOrigin", "frameSize",
// "alphaValue"), else the default one, in the current NSAnimationContext.
class NSViewAnimator {
public:
    explicit NSViewAnimator(NSView* view) : m_view(view) {}
    void setFrame(NSRect frame);
    void setFrameOrigin(NSPoint origin);
    void setFrameSize(NSSize size);
    void setAlphaValue(CGFloat alpha);

private:
    NSView* m_view;
};

class NSView : public NSResponder {
    NS_DECLARE_CLASS(NSView, NSResponder)
public:
    NSView();   // init: the zero frame
    explicit NSView(NSRect frame);   // initWithFrame:
    static NSView* view();   // autoreleased, plain init

    // --- Geometry
    NSRect frame() const { return m_frame; }
    virtual void setFrame(NSRect frame);
    void setFrameOrigin(NSPoint origin);
    void setFrameSize(NSSize size);
    NSRect bounds() const { return NSRect{m_boundsOrigin, m_frame.size}; }
    void setBoundsOrigin(NSPoint origin);
    virtual BOOL isFlipped() const { return NO; }
    // The part of the bounds not clipped by the superviews.
    NSRect visibleRect() const;
    NSUInteger autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(NSUInteger mask) { m_autoresizingMask = mask; }
    BOOL autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(BOOL flag) { m_autoresizesSubviews = flag; }
    virtual void resizeSubviewsWithOldSize(NSSize oldSize);
    virtual void resizeWithOldSuperviewSize(NSSize oldSize);
    BOOL postsFrameChangedNotifications() const { return m_postsFrameChanged; }
    void setPostsFrameChangedNotifications(BOOL flag) { m_postsFrameChanged = flag; }

    // --- Hierarchy (subviews retained, back to front)
    NSView* superview() const { return m_superview; }
    NSArray* subviews() const;   // autoreleased snapshot
    NSWindow* window() const { return m_window; }
    void addSubview(NSView* view);
    void addSubview(NSView* view, NSWindowOrderingMode place, NSView* relativeTo);
    void removeFromSuperview();
    void replaceSubview(NSView* oldView, NSView* newView);
    BOOL isDescendantOf(const NSView* view) const;
    NSView* ancestorSharedWithView(NSView* view) const;
    // Hooks around moving between superviews and windows.
    virtual void viewWillMoveToSuperview(NSView* newSuperview) {}
    virtual void viewDidMoveToSuperview() {}
    virtual void viewWillMoveToWindow(NSWindow* newWindow) {}
    virtual void viewDidMoveToWindow() {}
    virtual void didAddSubview(NSView* subview) {}
    virtual void willRemoveSubview(NSView* subview) {}

    // --- State
    BOOL isHidden() const { return m_hidden; }
    virtual void setHidden(BOOL hidden);
    // Hidden itself or inside a hidden superview.
    BOOL isHiddenOrHasHiddenAncestor() const;
    CGFloat alphaValue() const { return m_alpha; }
    void setAlphaValue(CGFloat alpha);
    BOOL wantsLayer() const { return m_wantsLayer; }
    void setWantsLayer(BOOL flag);
    // Made when layer backing is turned on; nil before.
    CALayer* layer() const { return m_layer; }
    virtual BOOL isOpaque() const { return NO; }
    NSInteger tag() const { return m_tag; }
    void setTag(NSInteger tag) { m_tag = tag; }
    NSString* toolTip() const { return m_toolTip; }
    void setToolTip(const NSString* toolTip);
    // Not a platform call: the tip shown at the point (in the view's
    // coordinates), where a view has several; the base answers toolTip.
    virtual NSString* toolTipAtPoint(NSPoint point)
    {
        (void)point;
        return m_toolTip;
    }

    // --- Drawing
    virtual void drawRect(NSRect dirtyRect) {}
    // Not a platform call: YES while drawRect: would draw nothing, so that
    // the backing widget skips the paint (its subviews still paint). A
    // view that overrides drawRect: and may draw nothing says when.
    virtual BOOL drawsNothing() const { return NO; }
    void setNeedsDisplay(BOOL flag);
    void setNeedsDisplayInRect(NSRect rect);
    BOOL needsDisplay() const { return m_needsDisplay; }
    // Draws now (the backing widget repaints at once).
    void display();
    void displayIfNeeded();
    // Draws the view and its subviews into the context: the context's CTM
    // maps the view's bounds to its user space as drawRect: expects, the
    // view's flippedness included. Hidden views are left out.
    void displayRectIgnoringOpacity(NSRect rect, NSGraphicsContext* context);
    // Not a platform call: a new image (+1) of the rectangle of the bounds
    // with the subviews, clear where nothing was drawn, at one pixel per
    // point. nil for an empty rectangle.
    const CGImage* copyImageOfRect(NSRect rect);
    // Not a platform call: a new image (+1) of what the backing widget and
    // those inside it paint, as they reach the screen; nil for an empty view.
    const CGImage* copyRenderedImage();
    BOOL canDraw() const;
    // The current context was made for this view (inside drawRect:).
    void lockFocus();
    void unlockFocus();

    // --- Conversions (nil: the window's base coordinates)
    NSPoint convertPoint(NSPoint point, const NSView* from) const;   // convertPoint:fromView:
    NSPoint convertPointToView(NSPoint point, const NSView* to) const;   // convertPoint:toView:
    NSRect convertRect(NSRect rect, const NSView* from) const;   // convertRect:fromView:
    NSRect convertRectToView(NSRect rect, const NSView* to) const;   // convertRect:toView:
    NSSize convertSize(NSSize size, const NSView* from) const;
    NSSize convertSizeToView(NSSize size, const NSView* to) const;

    // --- Scrolling (NSScrollView.cpp)
    // The nearest scroll view above the receiver, or nil.
    NSScrollView* enclosingScrollView() const;
    // Scrolls the nearest clip view above as little as needed to show the
    // rectangle (of the receiver's bounds); NO when nothing moved.
    BOOL scrollRectToVisible(NSRect rect);
    // Scrolls the nearest clip view above so the point is at its origin.
    void scrollPoint(NSPoint point);

    // --- Events
    // The deepest subview (or the receiver) that contains the point, given
    // in the superview's coordinates; nil outside. Hidden views are skipped.
    virtual NSView* hitTest(NSPoint point);
    BOOL mouseInRect(NSPoint point, NSRect rect) const;   // mouse:inRect:
    virtual BOOL acceptsFirstMouse(NSEvent* event) { return NO; }
    // YES for a view that is not opaque, as on the platform.
    virtual BOOL mouseDownCanMoveWindow() { return !isOpaque(); }
    // The menu to show for a right click or Control-click: menu() by default.
    virtual NSMenu* menuForEvent(NSEvent* event);
    // Opens menuForEvent: for a Control-click, else passes the event on.
    void mouseDown(NSEvent* event) override;
    // Opens menuForEvent:, else passes the event on.
    void rightMouseDown(NSEvent* event) override;

    // --- Tracking areas (retained) and cursor rectangles
    void addTrackingArea(NSTrackingArea* area);
    void removeTrackingArea(NSTrackingArea* area);
    NSArray* trackingAreas() const;   // autoreleased
    // Called when the view's geometry or window changes; replace areas here.
    virtual void updateTrackingAreas() {}
    void addCursorRect(NSRect rect, NSCursor* cursor);   // the cursor is retained
    void removeCursorRect(NSRect rect, NSCursor* cursor);
    void discardCursorRects();
    // Called when the window rebuilds its cursor rectangles.
    virtual void resetCursorRects() {}

    // --- Drag and drop (NSDragging.h)
    // The types a drop on this view may carry (copied); a view that also
    // implements NSDraggingDestination then receives drags of those types.
    void registerForDraggedTypes(const NSArray* types);
    void unregisterDraggedTypes();
    NSArray* registeredDraggedTypes() const;   // autoreleased; empty when none
    // dragImage:at:offset:event:pasteboard:source:slideBack: runs a drag of the
    // pasteboard's items with the image, its origin at `at` in this view,
    // from the mouse event; returns when the drag is over. The source gets
    // the draggingSession: callbacks of NSDraggingSource when it implements it.
    void dragImage(NSImage* image, NSPoint at, NSSize offset, NSEvent* event, NSPasteboard* pasteboard, id source,
                   BOOL slideBack);

    // --- Animation (the animator proxy's dictionary: key -> CAAnimation)
    NSViewAnimator* animator() { return &m_animator; }
    NSDictionary* animations() const { return m_animations; }
    void setAnimations(const NSDictionary* animations);
    // The view's own animation for the key, else the default one.
    CAAnimation* animationForKey(const NSString* key) const;
    // A basic animation for the keys a view animates ("frame",
    // "frameOrigin", "frameSize", "alphaValue"); nil for others.
    static CAAnimation* defaultAnimationForKey(const NSString* key);

    // Not platform calls: the layers above AppKit never use them.
    struct Impl;
    Impl* impl() const { return m_impl.get(); }
    // Sets the window of the view and its subviews (NSWindow's content view).
    void setWindowOfHierarchy(NSWindow* window);
    void cursorRectsInWindow(void (*visit)(void* context, NSRect rectInWindow, NSCursor* cursor), void* context);

protected:
    ~NSView() override;
    void dealloc() override;

private:
    friend class NSViewAnimator;
    friend class NSWindow;
    void placeWidget();
    void placeSubviewWidgets();
    void frameChanged(NSSize oldSize, bool moved);
    void detachWidget();
    void insertSubview(NSView* view, NSUInteger index);
    NSUInteger indexOfSubview(const NSView* view) const;
    // From this view's bounds to its superview's (the window's base
    // coordinates for a content view or a view without a superview).
    CGAffineTransform transformToSuperview() const;
    CGAffineTransform transformToBase() const;
    void drawHierarchy(NSRect rect, CGContext* context);

    NSRect m_frame{};
    NSPoint m_boundsOrigin{};
    NSView* m_superview = nullptr;
    NSWindow* m_window = nullptr;
    NSMutableArray* m_subviews;   // retained
    NSMutableArray* m_trackingAreas;   // retained
    struct CursorRect {
        NSRect rect;
        NSCursor* cursor;   // retained
    };
    std::vector<CursorRect> m_cursorRects;
    NSDictionary* m_animations = nullptr;   // retained
    CALayer* m_layer = nullptr;   // retained
    NSString* m_toolTip = nullptr;   // retained
    NSArray* m_draggedTypes = nullptr;   // retained
    NSUInteger m_autoresizingMask = NSViewNotSizable;
    NSInteger m_tag = 0;
    CGFloat m_alpha = 1;
    BOOL m_hidden = NO;
    BOOL m_autoresizesSubviews = YES;
    BOOL m_postsFrameChanged = YES;
    BOOL m_wantsLayer = NO;
    BOOL m_needsDisplay = NO;
    NSViewAnimator m_animator{this};
    std::unique_ptr<Impl> m_impl;
};
