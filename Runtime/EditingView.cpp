/*
 * Draws the edit frame over a desktop window and turns pointer events into showing the button bar,
 * moving or resizing. setEditing is the single switch: entering turns it on, while leaving, a
 * timer tick, the end of a drag or a closing popover can turn it off. The enter, exit, timer and
 * drag-end paths first ask hoverMayChange, which refuses during a drag, under a popover's lock or
 * while the window is not fully opaque. A press either goes to the window's own resizing or stores
 * a drag origin that later drag events use.
 */
#include "Runtime/EditingView.h"

#include "Platform/AppKit/NSCursor.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSTrackingArea.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSTimer.h"
#include "Runtime/DesktopWindowController.h"
#include "Units/Cocoa/Application.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"
#include "Units/Cocoa/Controls/NSPopover.h"
#include "Units/Cocoa/Controls/UItemBar.h"
#include "Units/Cocoa/NSObjectUtilities.h"
#include "Units/Cocoa/NSViewUtilities.h"

namespace {

// How often a shown bar looks whether the pointer is still over its window.
constexpr double kPointerCheckInterval = 0.25;

}   // namespace

// These stay null until LoadButtonImages runs, and one whose picture is not found is null
// afterwards too.
NSImage* ScriptInstanceEditImage = nullptr;
NSImage* ScriptInstanceArgumentsImage = nullptr;
NSImage* ScriptInstanceCloseImage = nullptr;
NSImage* ScriptInstanceRefreshImage = nullptr;
NSImage* ScriptInstanceStyleImage = nullptr;
NSImage* ScriptInstanceHelpImage = nullptr;
NSImage* ScriptInstanceActionsImage = nullptr;
NSImage* ScriptInstanceBookmarksImage = nullptr;

// Can be run again: each old image is released before its slot is filled anew. The slots own their
// images, so they outlive the autorelease pool, which takes the temporary strings.
void EditingViewUnit::LoadButtonImages()
{
    struct Row {
        NSImage** image;
        const char* name;
        CGFloat width;
        CGFloat height;
    };
    const Row rows[] = {
        {&ScriptInstanceEditImage, "Edit", 16, 16},       {&ScriptInstanceArgumentsImage, "Terminal", 16, 16},
        {&ScriptInstanceCloseImage, "Stop", 16, 16},      {&ScriptInstanceRefreshImage, "Reload", 16, 16},
        {&ScriptInstanceStyleImage, "Palette", 16, 16},   {&ScriptInstanceHelpImage, "Help", 16, 16},
        {&ScriptInstanceActionsImage, "Actions", 16, 16}, {&ScriptInstanceBookmarksImage, "Bookmark", 9, 16},
    };
    NSAutoreleaseScope pool;
    for (const Row& row : rows) {
        NSRelease(*row.image);
        NSString* path = NSBundle::mainBundle()->pathForResource(NSString::stringWithUTF8String(row.name), "png"_ns);
        *row.image = path ? NSImage::initWithContentsOfFile(path) : nullptr;
    }
    // Template images are drawn from their shape alone. The size is set in points, whatever the
    // file's pixel size, and rows without an image are skipped.
    for (const Row& row : rows)
        if (NSImage* image = *row.image) {
            image->setTemplate(YES);
            image->setSize(NSMakeSize(row.width, row.height));
        }
}

NS_DEFINE_CLASS(TEditingView, NSView, NS_METHOD(TEditingView, "popoverWillShow:", popoverWillShow),
                NS_METHOD(TEditingView, "popoverDidClose:", popoverDidClose),
                NS_METHOD(TEditingView, "checkPointer:", checkPointer))
NS_DEFINE_CLASS(TEditingCanvasView, NSView)

TEditingView::TEditingView(NSRect frame) : NSView(frame)
{
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    // The null object means popovers of any sender are heard, so one popover locks every editing
    // view, not just the one it was opened from.
    center->addObserver(this, sel_registerName("popoverWillShow:"), NSPopoverWillShowNotification, nullptr);
    center->addObserver(this, sel_registerName("popoverDidClose:"), NSPopoverDidCloseNotification, nullptr);
}

// The timer and the notification center both refer to this view, so both must let go of it before
// its memory does.
TEditingView::~TEditingView()
{
    if (NSTimer* timer = m_pointerTimer) {
        m_pointerTimer = nullptr;
        timer->invalidate();
    }
    NSObjectUtilities::stopObservingNotifications(this);
    NSRelease(m_trackingArea);
}

// The view comes back autoreleased, so the caller has to retain it or add it to a superview. The
// controller is stored without a retain.
TEditingView* TEditingView::viewWithController(TDesktopWindowController* controller)
{
    auto* view = NSAutorelease(new TEditingView(NSZeroRect));
    view->m_controller = controller;
    return view;
}

// A call that changes nothing returns at once, so callers need not check the state first. The
// timer exists just while editing is on.
void TEditingView::setEditing(BOOL editing)
{
    if (editing == m_editing)
        return;
    m_editing = editing;
    if (editing && !m_pointerTimer) {
        m_pointerTimer = NSTimer::scheduledTimerWithTimeInterval(kPointerCheckInterval, this,
                                                                 sel_registerName("checkPointer:"), nullptr, YES);
    } else if (!editing && m_pointerTimer) {
        NSTimer* timer = m_pointerTimer;
        m_pointerTimer = nullptr;
        timer->invalidate();
    }
    if (m_controller) {
        // The bar is filled before it is unhidden, since its items are not made until first
        // needed.
        if (editing)
            m_controller->loadItemBar();
        if (NSItemBar* bar = m_controller->itemBar())
            bar->setHidden(!editing);
    }
    NSViewUtilities::setNeedsDisplay(this);
    if (window())
        window()->invalidateCursorRectsForView(this);
}

// A zero origin stands for "no drag", so mouseUp ends a drag by resetting the point.
BOOL TEditingView::dragging() const
{
    return !CGUtilities::CGPointIsZero(m_dragOrigin);
}

bool TEditingView::hoverMayChange() const
{
    return !dragging() && !m_editingLocked && window() && window()->alphaValue() == 1;
}

void TEditingView::mouseEntered(NSEvent*)
{
    // The preference is checked on entering but not on leaving, so a bar still showing when edit
    // mode ends can go away.
    if (hoverMayChange() && TApplication::Prefs()->GetBooleanValue("editingModeEnabled"))
        setEditing(YES);
}

void TEditingView::mouseExited(NSEvent*)
{
    if (hoverMayChange())
        setEditing(NO);
}

namespace {

// How far in from an edge a press resizes, and the corner handle's size.
constexpr CGFloat kResizeEdge = 5;
constexpr CGFloat kResizeHandle = 14;

}   // namespace

// Takes a point in view coordinates with y growing upwards. In a 200 by 100 box at the origin,
// (190, 10) lies in the corner handle and gives right and bottom, (3, 97) gives left and top, and
// (100, 50) gives 0, which means a drag.
unsigned TEditingView::resizeEdgesAt(NSPoint point) const
{
    const NSRect box = bounds();
    if (!m_editing || !NSPointInRect(point, box))
        return 0;
    // The handle in the bottom right corner, then the edges.
    if (point.x >= NSMaxX(box) - kResizeHandle && point.y < NSMinY(box) + kResizeHandle)
        return NSWindow::ResizeRight | NSWindow::ResizeBottom;
    unsigned edges = 0;
    if (point.x < NSMinX(box) + kResizeEdge)
        edges |= NSWindow::ResizeLeft;
    else if (point.x >= NSMaxX(box) - kResizeEdge)
        edges |= NSWindow::ResizeRight;
    if (point.y < NSMinY(box) + kResizeEdge)
        edges |= NSWindow::ResizeBottom;
    else if (point.y >= NSMaxY(box) - kResizeEdge)
        edges |= NSWindow::ResizeTop;
    return edges;
}

void TEditingView::mouseDown(NSEvent* event)
{
    const NSPoint where = convertPoint(event->locationInWindow(), nullptr);
    // At an edge the window manager resizes the window, as from a frame;
    // the window hears each size and snaps it to the grid.
    if (const unsigned edges = resizeEdgesAt(where))
        if (window() && window()->performWindowResize(edges))
            return;
    // Also reached at an edge when the window did not take up the resize; the press then moves the
    // window.
    m_dragOrigin = where;
}

void TEditingView::resetCursorRects()
{
    if (!m_editing)
        return;
    const NSRect box = bounds();
    const CGFloat w = box.size.width, h = box.size.height;
    // These strips use the same distances as resizeEdgesAt, so the cursor shows what a press would
    // do; change both together.
    addCursorRect(NSMakeRect(box.origin.x, box.origin.y, kResizeEdge, h), NSCursor::resizeLeftRightCursor());
    addCursorRect(NSMakeRect(NSMaxX(box) - kResizeEdge, box.origin.y, kResizeEdge, h),
                  NSCursor::resizeLeftRightCursor());
    addCursorRect(NSMakeRect(box.origin.x, box.origin.y, w, kResizeEdge), NSCursor::resizeUpDownCursor());
    addCursorRect(NSMakeRect(box.origin.x, NSMaxY(box) - kResizeEdge, w, kResizeEdge), NSCursor::resizeUpDownCursor());
    addCursorRect(NSMakeRect(NSMaxX(box) - kResizeHandle, box.origin.y, kResizeHandle, kResizeHandle),
                  NSCursor::crosshairCursor());
}

void TEditingView::mouseDragged(NSEvent*)
{
    if (!dragging() || !window())
        return;
    // The screen position is used because the window moves under the pointer, which would shift
    // window coordinates. The press point serves as the offset from the window's corner: pressed
    // at (20, 10) with the mouse now at (500, 400), the origin becomes (480, 390).
    const NSPoint mouse = NSEvent::mouseLocation();
    const NSPoint origin = NSMakePoint(mouse.x - m_dragOrigin.x, mouse.y - m_dragOrigin.y);
    if (m_controller && TApplication::Prefs()->GetBooleanValue("snapToGrid"))
        m_controller->alignToGrid(origin);
    else
        window()->setFrameOrigin(origin);
}

void TEditingView::mouseUp(NSEvent*)
{
    // Read before the reset, and the reset comes before hoverMayChange, which would otherwise
    // still see a drag and refuse.
    const bool dragged = dragging();
    m_dragOrigin = NSMakePoint(0, 0);
    // Leaving during the drag changed nothing: see where the pointer is now.
    if (dragged && m_editing && hoverMayChange() && !pointerInside())
        setEditing(NO);
}

bool TEditingView::pointerInside() const
{
    NSWindow* shown = window();
    return shown && NSPointInRect(NSEvent::mouseLocation(), shown->frame());
}

// Catches a pointer that left while the exit was refused or went unreported; the bar then goes at
// the next tick on which hoverMayChange agrees.
void TEditingView::checkPointer(NSTimer*)
{
    if (m_editing && hoverMayChange() && !pointerInside())
        setEditing(NO);
}

void TEditingView::updateTrackingAreas()
{
    // A tracking area keeps the rectangle it was made with, so it is replaced when the view's
    // geometry changes.
    if (m_trackingArea) {
        removeTrackingArea(m_trackingArea);
        NSRelease(m_trackingArea);
    }
    m_trackingArea =
        new NSTrackingArea(bounds(), NSTrackingMouseEnteredAndExited | NSTrackingActiveAlways, this, nullptr);
    addTrackingArea(m_trackingArea);
}

void TEditingView::drawRect(NSRect)
{
    if (!m_editing)
        return;
    CGContextRef context = NSViewUtilities::CGContext(this);
    if (!context)
        return;
    const NSRect box = bounds();
    CGContextSetRGBStrokeColor(context, 1, 1, 1, 0.8f);
    CGContextSetLineWidth(context, 2);
    CGContextStrokeRect(context, CGRectInset(box, 1, 1));
    CGContextSetRGBFillColor(context, 1, 1, 1, 0.8f);
    const CGFloat strip = m_controller ? m_controller->toolbarFrame().size.height : 32;
    CGContextFillRect(context, CGRectInset(CGRectMake(box.origin.x, box.origin.y, box.size.width, strip), 2, 2));
    // The resize handle: three short diagonal lines in the bottom right corner.
    CGContextSetRGBStrokeColor(context, 0.25f, 0.25f, 0.25f, 0.9f);
    CGContextSetLineWidth(context, 1);
    // With the right edge at 100 and the bottom at 0, the lines run from (96, 2) to (98, 4), (92,
    // 2) to (98, 8) and (88, 2) to (98, 12), all within the corner that resizeEdgesAt tests.
    for (CGFloat inset = 4; inset <= 12; inset += 4) {
        CGContextMoveToPoint(context, NSMaxX(box) - inset, NSMinY(box) + 2);
        CGContextAddLineToPoint(context, NSMaxX(box) - 2, NSMinY(box) + inset);
    }
    CGContextStrokePath(context);
}

void TEditingView::popoverWillShow(NSNotification*)
{
    m_editingLocked = YES;
}

void TEditingView::popoverDidClose(NSNotification*)
{
    // Unlocked before the early return, because views that are not editing were locked as well.
    m_editingLocked = NO;
    if (!m_editing || !window())
        return;
    // Exits were ignored during the lock, so the pointer's present place decides whether editing
    // goes on.
    const NSPoint inside = convertPoint(window()->mouseLocationOutsideOfEventStream(), nullptr);
    setEditing(NSPointInRect(inside, bounds()));
}
