// The portable part of windows: responders, event dispatch, tracking areas,
// cursor rectangles, notifications, child windows, sheets and animation.
// The widget's side is in Qt/NSWindowQt.cpp.
#include "Platform/AppKit/NSWindow.h"

#include "Platform/AppKit/ArrayOf.h"

#include "Platform/AppKit/AppKitAnimation.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSCursor.h"
#include "Platform/AppKit/NSDocument.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSGeometryStrings.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSTextView.h"
#include "Platform/AppKit/NSTrackingArea.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSNotification.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/QuartzCore/CAAnimation.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Turns what happens to a window into calls on views, responders, delegates and observers. Events
// enter at sendEvent, which passes pointer events to dispatchMouse and keys to the main menu, the
// Tab search or the first responder. A mouse down picks its view by hit testing and keeps it in
// m_mouseDownView; drags and the up follow that pointer, and the tracking pass reads it to know
// that a button is held. Changes of the main window or the sheet are recorded before anyone is
// told, so a callback that asks sees the new state. Coordinate conversion, sheet placement and the
// remembered frame all work from m_frame.
NSString* const NSWindowDidBecomeKeyNotification = "NSWindowDidBecomeKeyNotification"_ns;
NSString* const NSWindowDidResignKeyNotification = "NSWindowDidResignKeyNotification"_ns;
NSString* const NSWindowDidBecomeMainNotification = "NSWindowDidBecomeMainNotification"_ns;
NSString* const NSWindowDidResignMainNotification = "NSWindowDidResignMainNotification"_ns;
NSString* const NSWindowWillCloseNotification = "NSWindowWillCloseNotification"_ns;
NSString* const NSWindowDidMoveNotification = "NSWindowDidMoveNotification"_ns;
NSString* const NSWindowDidResizeNotification = "NSWindowDidResizeNotification"_ns;
NSString* const NSWindowDidChangeScreenNotification = "NSWindowDidChangeScreenNotification"_ns;
NSString* const NSWindowWillBeginSheetNotification = "NSWindowWillBeginSheetNotification"_ns;
NSString* const NSWindowDidEndSheetNotification = "NSWindowDidEndSheetNotification"_ns;
NSString* const NSWindowDidExposeNotification = "NSWindowDidExposeNotification"_ns;

// The tests run upwards and each relies on the one before having failed, so their order matters.
// Only the exact normal level is Normal: one step below it is Below, one step above it is Above.
NSWindow::LevelBand NSWindow::bandOfLevel(NSWindowLevel level)
{
    if (level < kCGBackstopMenuLevel)
        return LevelBand::Desktop;
    if (level < kCGNormalWindowLevel)
        return LevelBand::Below;
    if (level == kCGNormalWindowLevel)
        return LevelBand::Normal;
    return LevelBand::Above;
}

// The handle is the window's own address under another type. Nothing is allocated or retained, so
// it is good only as long as the window lives.
OpaqueWindowPtr* NSWindow::windowRef() const
{
    return reinterpret_cast<OpaqueWindowPtr*>(const_cast<NSWindow*>(this));
}

// Either bit is enough: a mask of 8 (resizable alone) gives YES, a mask of 2 (closable alone)
// gives NO. dispatchMouse asks this before a click makes the window key.
BOOL NSWindow::canBecomeKeyWindow() const
{
    return (m_styleMask & (NSWindowStyleMaskTitled | NSWindowStyleMaskResizable)) != 0;
}

// A sheet may take the keys while its parent stays the main window. The key test is a virtual
// call, so a subclass that overrides canBecomeKeyWindow changes this answer too.
BOOL NSWindow::canBecomeMainWindow() const
{
    return canBecomeKeyWindow() && !isSheet();
}

// The application object holds which window is key, not the window; before NSApp exists the answer
// is NO.
BOOL NSWindow::isKeyWindow() const
{
    return NSApp && NSApp->keyWindow() == this;
}

BOOL NSWindow::isMainWindow() const
{
    return NSApp && NSApp->mainWindow() == this;
}

void NSWindow::setWindowController(NSWindowController* controller)
{
    // The controller also becomes the next responder, so what the window leaves unhandled goes on
    // to it. Passing nil clears both links, which matters because neither keeps the controller
    // alive.
    m_windowController = controller;
    setNextResponder(controller);
}

// --- Notifications

void NSWindow::tellDelegate(const char* selector, NSString* notificationName)
{
    // One notification object serves both: the delegate gets it first, by a direct call if it has
    // the method, then the observers through the default centre.
    NSNotification* notification = NSNotification::notificationWithName(notificationName, this);
    const SEL sel = sel_registerName(selector);
    if (m_delegate && m_delegate->respondsToSelector(sel))
        m_delegate->performSelector(sel, notification);
    NSNotificationCenter::defaultCenter()->postNotification(notification);
}

void NSWindow::postNotification(NSString* name)
{
    NSNotificationCenter::defaultCenter()->postNotificationName(name, this);
}

void NSWindow::becomeKeyWindow()
{
    tellDelegate("windowDidBecomeKey:", NSWindowDidBecomeKeyNotification);
}

void NSWindow::resignKeyWindow()
{
    tellDelegate("windowDidResignKey:", NSWindowDidResignKeyNotification);
}

void NSWindow::becomeMainWindow()
{
    tellDelegate("windowDidBecomeMain:", NSWindowDidBecomeMainNotification);
}

void NSWindow::resignMainWindow()
{
    tellDelegate("windowDidResignMain:", NSWindowDidResignMainNotification);
}

void NSWindow::makeMainWindow()
{
    if (!canBecomeMainWindow() || !NSApp || NSApp->mainWindow() == this)
        return;
    // The old main window is read before NSApp is changed, and told only afterwards. Both
    // callbacks therefore find this window in NSApp->mainWindow(), with the resign coming before
    // the become.
    NSWindow* previous = NSApp->mainWindow();
    NSApp->setMainWindow(this);
    if (previous)
        previous->resignMainWindow();
    becomeMainWindow();
}

void NSWindow::makeKeyAndOrderFront(id sender)
{
    orderFront(sender);
    makeKeyWindow();
}

void NSWindow::performClose(id)
{
    static const SEL kShouldClose = sel_registerName("windowShouldClose:");
    // Just one object is asked: the delegate if it has the method, otherwise the window if a
    // subclass has it. With neither, closing goes ahead.
    id asked = m_delegate && m_delegate->respondsToSelector(kShouldClose) ? m_delegate
        : respondsToSelector(kShouldClose)                                ? this
                                                                          : nullptr;
    // performSelector hands the BOOL back in an id, so it is read as an integer and never used as
    // an object: zero means the window must stay open.
    if (asked && !reinterpret_cast<intptr_t>(asked->performSelector(kShouldClose, this))) {
        NSBeep();
        return;
    }
    if (NSDocument* document = m_windowController ? m_windowController->document() : nullptr) {
        // The answer may come later, from a sheet on this window.
        auto window = CFRef<NSWindow*>::retain(this);
        // The captured reference keeps the window alive for as long as the callback is held. The
        // method returns without closing, so for a document's window only a YES from the document
        // closes it.
        document->shouldCloseWindowController(m_windowController, [window](BOOL shouldClose) {
            if (shouldClose)
                window->close();
        });
        return;
    }
    close();
}

// --- Responders

BOOL NSWindow::makeFirstResponder(NSResponder* responder)
{
    // nil stands for the window itself, which is not asked whether it accepts or resigns.
    NSResponder* target = responder ? responder : this;
    if (target == m_firstResponder)
        return YES;
    // A refusal here leaves everything as it was, since nothing has been changed yet.
    if (m_firstResponder && m_firstResponder != this && !m_firstResponder->resignFirstResponder())
        return NO;
    // By now the old responder has resigned and cannot simply stay. If the new one refuses, the
    // window takes the role, so NO may still mean that the first responder changed.
    if (target != this && (!target->acceptsFirstResponder() || !target->becomeFirstResponder())) {
        m_firstResponder = this;
        return NO;
    }
    m_firstResponder = target;
    return YES;
}

BOOL NSWindow::tryToPerform(SEL action, id object)
{
    // The chain first, then the delegate, as actions are sent.
    return tryToPerformWithDelegate(action, object, m_delegate);
}

// --- Event dispatch

void NSWindow::sendEvent(NSEvent* event)
{
    if (!event)
        return;
    // A handler may close the window and so drop its last reference. This one holds it until the
    // release at the end, which is why the cases below leave by break and not by return.
    NSRetain(this);
    switch (event->type()) {
    case NSEventTypeLeftMouseDown:
    case NSEventTypeRightMouseDown:
    case NSEventTypeOtherMouseDown:
    case NSEventTypeLeftMouseUp:
    case NSEventTypeRightMouseUp:
    case NSEventTypeOtherMouseUp:
    case NSEventTypeLeftMouseDragged:
    case NSEventTypeRightMouseDragged:
    case NSEventTypeOtherMouseDragged:
    case NSEventTypeMouseMoved:
    case NSEventTypeScrollWheel:
        if (!m_ignoresMouseEvents)
            dispatchMouse(event);
        break;
    case NSEventTypeKeyDown:
        // The order decides who gets a key: a Command key the main menu takes goes no further,
        // then Tab may move between fields, and only what is left reaches the first responder.
        if ((event->modifierFlags() & NSEventModifierFlagCommand) && NSApp && NSApp->mainMenu() &&
            NSApp->mainMenu()->performKeyEquivalent(event))
            break;
        if (tabToNextKeyView(event))
            break;
        (m_firstResponder ? m_firstResponder : this)->keyDown(event);
        break;
    case NSEventTypeKeyUp:
        (m_firstResponder ? m_firstResponder : this)->keyUp(event);
        break;
    case NSEventTypeFlagsChanged:
        (m_firstResponder ? m_firstResponder : this)->flagsChanged(event);
        break;
    case NSEventTypeMouseEntered:
    case NSEventTypeMouseExited:
        // updateTrackingAreas calls deliver directly, so this branch serves entered and exited
        // events handed to sendEvent itself. It calls the owner only when that is a responder.
        if (NSTrackingArea* area = event->trackingArea()) {
            auto* owner = dynamic_cast<NSResponder*>(area->owner());
            if (owner) {
                if (event->type() == NSEventTypeMouseEntered)
                    owner->mouseEntered(event);
                else
                    owner->mouseExited(event);
            }
        }
        break;
    default:
        break;
    }
    NSRelease(this);
}

namespace {

// The views Tab moves between: the editable text fields and text views, not
// hidden, in reading order (top to bottom, then left to right).
void collectKeyViews(NSView* view, std::vector<NSView*>& into)
{
    // A hidden view is skipped with everything inside it. Fields and text views end the descent
    // whether or not they qualify, so views nested in them are not offered as separate stops.
    for (NSView* sub : arrayOf<NSView>(view->subviews())) {
        if (sub->isHidden())
            continue;
        if (auto* field = dynamic_cast<NSTextField*>(sub)) {
            if (field->isEditable() && field->isEnabled() && field->acceptsFirstResponder())
                into.push_back(field);
            continue;
        }
        if (auto* text = dynamic_cast<NSText*>(sub)) {
            if (text->isEditable())
                into.push_back(text);
            continue;
        }
        collectKeyViews(sub, into);
    }
}

}   // namespace

BOOL NSWindow::tabToNextKeyView(NSEvent* event)
{
    NSString* typed = event->charactersIgnoringModifiers();
    const NSEventModifierFlags held = event->modifierFlags();
    // Shift is left out of the refused modifiers because it chooses the direction further down.
    if (!typed || typed->length() != 1 || typed->characterAtIndex(0) != NSTabCharacter ||
        (held & (NSEventModifierFlagCommand | NSEventModifierFlagOption | NSEventModifierFlagControl)))
        return NO;
    // Only from a text field, or from no view: a view of its own (a table)
    // has its own use for Tab.
    auto* first = dynamic_cast<NSView*>(m_firstResponder);
    // When the window is its own first responder the cast gives null and the search goes on. A
    // text view can be reached by Tab, but once it is first responder it fails this test and
    // receives Tab as an ordinary key.
    if (first && !dynamic_cast<NSTextField*>(first))
        return NO;
    if (!m_contentView)
        return NO;
    std::vector<NSView*> views;
    collectKeyViews(m_contentView, views);
    if (views.empty())
        return NO;
    // The key is the top edge in window coordinates, in steps of 4 points and negated because y
    // grows upwards, then the left edge. Tops of 301 and 299 both give -75, so those fields count
    // as one row and sort by x; a top of 310 gives -78 and comes earlier. The rounding keeps
    // slightly misaligned fields in one row.
    auto topLeft = [](NSView* view) {
        const NSRect r = view->convertRectToView(view->bounds(), nullptr);
        return std::pair<CGFloat, CGFloat>(-std::round(NSMaxY(r) / 4), NSMinX(r));
    };
    // Views with equal keys keep the order in which the tree was walked, so Tab goes round the
    // same way each time.
    std::stable_sort(views.begin(), views.end(), [&](NSView* a, NSView* b) { return topLeft(a) < topLeft(b); });
    const bool backwards = held & NSEventModifierFlagShift;
    const auto at = first ? std::find(views.begin(), views.end(), first) : views.end();
    size_t next = 0;
    // With no current view, or one that is not in the list, the search starts at an end: the last
    // view for Shift+Tab, otherwise the first.
    if (at == views.end())
        next = backwards ? views.size() - 1 : 0;
    else {
        const size_t index = size_t(at - views.begin());
        // Adding the size before subtracting keeps the unsigned index from going below zero. With
        // three views, going back from 0 gives (0 + 3 - 1) % 3 = 2, and going on from 2 gives 3 %
        // 3 = 0.
        next = backwards ? (index + views.size() - 1) % views.size() : (index + 1) % views.size();
    }
    NSView* chosen = views[next];
    if (auto* field = dynamic_cast<NSTextField*>(chosen))
        field->selectText(this);
    else
        makeFirstResponder(chosen);
    // The key counts as taken even if the chosen view declined, so the Tab is not also sent on as
    // a key down.
    return YES;
}

void NSWindow::dispatchMouse(NSEvent* event)
{
    const NSEventType type = event->type();
    const bool down =
        type == NSEventTypeLeftMouseDown || type == NSEventTypeRightMouseDown || type == NSEventTypeOtherMouseDown;
    const bool up =
        type == NSEventTypeLeftMouseUp || type == NSEventTypeRightMouseUp || type == NSEventTypeOtherMouseUp;
    const bool dragged = type == NSEventTypeLeftMouseDragged || type == NSEventTypeRightMouseDragged ||
        type == NSEventTypeOtherMouseDragged;

    // Tracking areas and the cursor are brought up to date before the view hears of the move.
    // Downs, ups and scrolls do not refresh them.
    if (type == NSEventTypeMouseMoved || dragged) {
        updateTrackingAreas(event, false);
        applyCursorAt(event->locationInWindow());
    }
    if (down) {
        NSView* hit = m_contentView ? m_contentView->hitTest(event->locationInWindow()) : nullptr;
        // Read before makeKeyWindow changes it; the first-click test below needs to know whether
        // the window was key before this click. A click that hits no view still makes the window
        // key.
        const bool wasKey = isKeyWindow();
        if (!wasKey && canBecomeKeyWindow())
            makeKeyWindow();
        if (!hit)
            return;
        // The click that brings a window forward reaches the view only when
        // the view takes first clicks.
        if (!wasKey && canBecomeKeyWindow() && type == NSEventTypeLeftMouseDown && !hit->acceptsFirstMouse(event))
            return;
        if (type == NSEventTypeLeftMouseDown && hit->acceptsFirstResponder() && hit != m_firstResponder)
            makeFirstResponder(hit);
        NSRelease(m_mouseDownView);
        // Retained because the view may be taken out of the window by its own mouse down handler,
        // yet still has to get the drags and the up. A down of another button while one is held
        // puts its own view here instead.
        m_mouseDownView = NSRetain(hit);
        m_draggingWindow = false;
        // A background drag belongs to the window: the hit view gets neither the down nor the
        // drags nor the up.
        if (type == NSEventTypeLeftMouseDown && m_movableByBackground && m_movable && hit->mouseDownCanMoveWindow()) {
            m_draggingWindow = true;
            // The start is kept in screen coordinates because the window moves under the pointer,
            // which would shift any point measured from the window.
            m_dragStart = convertPointToScreen(event->locationInWindow());
            m_dragOrigin = m_frame.origin;
            return;
        }
        switch (type) {
        case NSEventTypeLeftMouseDown:
            hit->mouseDown(event);
            break;
        case NSEventTypeRightMouseDown:
            hit->rightMouseDown(event);
            break;
        default:
            hit->otherMouseDown(event);
            break;
        }
        return;
    }
    if (dragged) {
        if (m_draggingWindow) {
            // The new origin is worked out from the start of the drag, not from the last event, so
            // errors do not add up. A drag begun at (500, 400) with the window at (100, 100) and
            // now at (530, 390) puts it at (130, 90).
            const NSPoint now = convertPointToScreen(event->locationInWindow());
            setFrameOrigin(
                NSMakePoint(m_dragOrigin.x + (now.x - m_dragStart.x), m_dragOrigin.y + (now.y - m_dragStart.y)));
            return;
        }
        // No view took the down, for instance because the click only brought the window forward,
        // so its drags go nowhere.
        if (!m_mouseDownView)
            return;
        switch (type) {
        case NSEventTypeLeftMouseDragged:
            m_mouseDownView->mouseDragged(event);
            break;
        case NSEventTypeRightMouseDragged:
            m_mouseDownView->rightMouseDragged(event);
            break;
        default:
            m_mouseDownView->otherMouseDragged(event);
            break;
        }
        return;
    }
    if (up) {
        // The members are cleared before the view is called, so code run from mouseUp sees no
        // button held and may start afresh. The local pointer carries the reference until the
        // release below.
        NSView* view = m_mouseDownView;
        m_mouseDownView = nullptr;
        const bool draggingWindow = m_draggingWindow;
        m_draggingWindow = false;
        if (view && !draggingWindow) {
            switch (type) {
            case NSEventTypeLeftMouseUp:
                view->mouseUp(event);
                break;
            case NSEventTypeRightMouseUp:
                view->rightMouseUp(event);
                break;
            default:
                view->otherMouseUp(event);
                break;
            }
        }
        NSRelease(view);
        return;
    }
    if (type == NSEventTypeMouseMoved) {
        // Plain moves reach the first responder only when the window asked for them; tracking
        // areas that want moves were served at the top of this method.
        if (m_acceptsMouseMoved)
            (m_firstResponder ? m_firstResponder : this)->mouseMoved(event);
        return;
    }
    if (type == NSEventTypeScrollWheel) {
        // Scrolling goes to the view under the pointer, whatever the first responder is, and
        // changes neither focus nor key window.
        NSView* hit = m_contentView ? m_contentView->hitTest(event->locationInWindow()) : nullptr;
        if (hit)
            hit->scrollWheel(event);
    }
}

namespace {

struct TrackingCall {
    NSTrackingArea* area;   // retained
    NSEventType type;
};

// A hidden view drops out along with its subviews. A view's own areas come before those of its
// subviews, which is also the order in which the calls are later made.
void collectAreas(NSView* view, std::vector<NSTrackingArea*>& areas)
{
    if (view->isHidden())
        return;
    for (NSTrackingArea* area : arrayOf<NSTrackingArea>(view->trackingAreas()))
        areas.push_back(area);
    for (NSView* subview : arrayOf<NSView>(view->subviews()))
        collectAreas(subview, areas);
}

bool isActive(NSTrackingArea* area, NSWindow* window)
{
    // The first flag found decides, from the widest condition to the narrowest. An area with none
    // of the four flags is never active and so never counts as entered.
    const NSTrackingAreaOptions options = area->options();
    if (options & NSTrackingActiveAlways)
        return true;
    if (options & NSTrackingActiveInActiveApp)
        return NSApp && NSApp->isActive();
    if (options & NSTrackingActiveInKeyWindow)
        return window->isKeyWindow();
    if (options & NSTrackingActiveWhenFirstResponder)
        return window->isKeyWindow() && window->firstResponder() == area->view();
    return false;
}

void deliver(NSTrackingArea* area, NSEvent* event)
{
    // An owner that is a responder is called through its virtual method; any other object is
    // called by selector, and only if it has the method.
    id owner = area->owner();
    auto* responder = dynamic_cast<NSResponder*>(owner);
    const char* selector = nullptr;
    switch (event->type()) {
    case NSEventTypeMouseEntered:
        selector = "mouseEntered:";
        if (responder)
            responder->mouseEntered(event);
        break;
    case NSEventTypeMouseExited:
        selector = "mouseExited:";
        if (responder)
            responder->mouseExited(event);
        break;
    case NSEventTypeCursorUpdate:
        selector = "cursorUpdate:";
        if (responder)
            responder->cursorUpdate(event);
        break;
    default:
        selector = "mouseMoved:";
        if (responder)
            responder->mouseMoved(event);
        break;
    }
    if (!responder && owner) {
        const SEL sel = sel_registerName(selector);
        if (owner->respondsToSelector(sel))
            owner->performSelector(sel, event);
    }
}

}   // namespace

void NSWindow::updateTrackingAreas(NSEvent* event, bool leftWindow)
{
    if (!m_contentView)
        return;
    std::vector<NSTrackingArea*> areas;
    collectAreas(m_contentView, areas);
    // There is no event when the pointer left the window. The current pointer position stands in
    // for it, while leftWindow makes every area checked count as outside.
    const NSPoint location = event ? event->locationInWindow() : mouseLocationOutsideOfEventStream();
    const bool dragging = m_mouseDownView != nullptr;
    std::vector<std::pair<NSTrackingArea*, NSEventType>> calls;
    for (NSTrackingArea* area : areas) {
        NSView* view = area->view();
        if (!view)
            continue;
        // While a button is held, an area without the drag option keeps its old inside flag. Its
        // enter or exit is worked out by the first pass after the button is up.
        if (dragging && !(area->options() & NSTrackingEnabledDuringMouseDrag))
            continue;
        // With NSTrackingInVisibleRect the area's own rectangle is ignored and the visible part of
        // the view is used, so it follows scrolling and resizing.
        const NSRect local = (area->options() & NSTrackingInVisibleRect) ? view->visibleRect() : area->rect();
        const NSPoint point = view->convertPoint(location, nullptr);
        const bool inside = !leftWindow && isActive(area, this) && view->mouseInRect(point, local);
        const NSTrackingAreaOptions options = area->options();
        // A crossing and a move exclude each other in one pass. For an area starting at x = 10,
        // going from 9 to 11 queues the enter and the cursor update; the next move, to 12, queues
        // the first mouse moved. The flag is stored even if the area wants no enter or exit, since
        // moves depend on it.
        if (inside != area->isInside()) {
            area->setInside(inside);
            // Each queued call holds its own reference, as one area may be queued twice and an
            // earlier owner may remove it before its turn. The delivery loop releases one per
            // call.
            if (options & NSTrackingMouseEnteredAndExited)
                calls.emplace_back(NSRetain(area), inside ? NSEventTypeMouseEntered : NSEventTypeMouseExited);
            if (inside && (options & NSTrackingCursorUpdate))
                calls.emplace_back(NSRetain(area), NSEventTypeCursorUpdate);
        } else if (inside && (options & NSTrackingMouseMoved) && event &&
                   (event->type() == NSEventTypeMouseMoved || dragging)) {
            calls.emplace_back(NSRetain(area), NSEventTypeMouseMoved);
        }
    }
    // The owners may change views and areas: everything was decided first.
    for (auto& [area, type] : calls) {
        NSEvent* tracking = NSEvent::enterExitEventWithType(type, location, event ? event->modifierFlags() : 0,
                                                            event ? event->timestamp() : NSEventCurrentTimestamp(),
                                                            m_windowNumber, nullptr, 0, area);
        deliver(area, tracking);
        NSRelease(area);
    }
}

void NSWindow::resetCursorRects()
{
    if (!m_contentView)
        return;
    // The vector serves as a queue, so parents are handled before their subviews. The loop goes by
    // index because adding to the vector may move its storage.
    std::vector<NSView*> views{m_contentView};
    for (size_t i = 0; i < views.size(); ++i) {
        views[i]->discardCursorRects();
        views[i]->resetCursorRects();
        for (NSView* subview : arrayOf<NSView>(views[i]->subviews()))
            views.push_back(subview);
    }
}

void NSWindow::invalidateCursorRectsForView(NSView* view)
{
    if (!view)
        return;
    // Old rectangles go first, so that the view's resetCursorRects does not add to what is already
    // there. Subviews are left as they are.
    view->discardCursorRects();
    view->resetCursorRects();
}

// --- Child windows and sheets

void NSWindow::addChildWindow(NSWindow* child, NSWindowOrderingMode place)
{
    // Adding a window that is already a child changes nothing, not even its place above or below.
    if (!child || child == this || child->m_parentWindow == this)
        return;
    // A window has at most one parent, so it leaves the old one before joining the new.
    if (child->m_parentWindow)
        child->m_parentWindow->removeChildWindow(child);
    m_childWindows->addObject(child);
    child->m_parentWindow = this;
    child->m_childPlace = place;
    // A visible parent brings the child on screen at once; under a hidden parent only the stacking
    // order is updated.
    if (m_visible)
        child->orderFront(nullptr);
    else
        orderAmongOwnWindows();
}

void NSWindow::removeChildWindow(NSWindow* child)
{
    if (!child || child->m_parentWindow != this)
        return;
    // Only the tie is cut: the window stays on screen if it was there. endSheet orders its sheet
    // out itself.
    child->m_parentWindow = nullptr;
    m_childWindows->removeObjectIdenticalTo(child);
}

NSArray* NSWindow::childWindows() const
{
    // The caller gets a separate array, so it can add or remove children while going through it.
    return NSArray::arrayWithArray(m_childWindows);
}

void NSWindow::beginSheet(NSWindow* sheet, std::function<void(NSModalResponse)> handler)
{
    // One sheet at a time: while one is attached, a further call does nothing and its handler is
    // not kept.
    if (!sheet || m_attachedSheet)
        return;
    m_attachedSheet = NSRetain(sheet);
    // Set before the sheet is shown, so isSheet already holds and canBecomeMainWindow says NO when
    // the sheet becomes key.
    sheet->m_sheetParent = this;
    sheet->m_sheetHandler = std::move(handler);
    postNotification(NSWindowWillBeginSheetNotification);
    // At the top of the window, centred, as the platform shows sheets.
    const NSRect sheetFrame = sheet->frame();
    // For a window at (100, 100) of 800 by 600 and a sheet of 400 by 200, x is 100 + 400 / 2 = 300
    // and y is 100 + 600 - 200 = 500, so both top edges lie at 700.
    sheet->setFrameOrigin(NSMakePoint(m_frame.origin.x + (m_frame.size.width - sheetFrame.size.width) / 2,
                                      m_frame.origin.y + m_frame.size.height - sheetFrame.size.height));
    addChildWindow(sheet, NSWindowAbove);
    sheet->showAsSheet(true);
    sheet->makeKeyAndOrderFront(nullptr);
}

void NSWindow::endSheet(NSWindow* sheet, NSModalResponse code)
{
    if (!sheet || sheet != m_attachedSheet)
        return;
    // The handler is moved out and the member emptied, so it runs once and what it captured is not
    // kept by the sheet.
    std::function<void(NSModalResponse)> handler = std::move(sheet->m_sheetHandler);
    sheet->m_sheetHandler = nullptr;
    removeChildWindow(sheet);
    sheet->showAsSheet(false);
    sheet->orderOut(nullptr);
    sheet->m_sheetParent = nullptr;
    // Cleared before the handler runs, so the handler may begin another sheet on this window. The
    // reference taken in beginSheet is given up last, which keeps the sheet alive through the
    // handler and the notification.
    m_attachedSheet = nullptr;
    if (handler)
        handler(code);
    postNotification(NSWindowDidEndSheetNotification);
    NSRelease(sheet);
}

// --- Conversions

NSRect NSWindow::convertRectToScreen(NSRect rect) const
{
    // Frame and content rectangle are the same here, so conversion is a plain shift with no title
    // bar to allow for: in a window at (100, 50) the point (10, 20) is (110, 70) on screen.
    return CGRectOffset(rect, m_frame.origin.x, m_frame.origin.y);
}

NSRect NSWindow::convertRectFromScreen(NSRect rect) const
{
    return CGRectOffset(rect, -m_frame.origin.x, -m_frame.origin.y);
}

NSPoint NSWindow::convertPointToScreen(NSPoint point) const
{
    return NSMakePoint(point.x + m_frame.origin.x, point.y + m_frame.origin.y);
}

NSPoint NSWindow::convertPointFromScreen(NSPoint point) const
{
    return NSMakePoint(point.x - m_frame.origin.x, point.y - m_frame.origin.y);
}

// --- Drawing

void NSWindow::display()
{
    if (m_contentView)
        m_contentView->display();
}

void NSWindow::displayIfNeeded()
{
    if (m_contentView)
        m_contentView->displayIfNeeded();
}

void NSWindow::setViewsNeedDisplay(BOOL flag)
{
    if (m_contentView)
        m_contentView->setNeedsDisplay(flag);
}

BOOL NSWindow::viewsNeedDisplay() const
{
    return m_contentView && m_contentView->needsDisplay();
}

// --- Animation

void NSWindow::setAnimations(const NSDictionary* animations)
{
    AppKitAnimation::setAnimations(m_animations, animations);
}

CAAnimation* NSWindow::animationForKey(const NSString* key) const
{
    return AppKitAnimation::animationForKey(m_animations, key, {"frame", "frameOrigin", "alphaValue"});
}

CAAnimation* NSWindow::defaultAnimationForKey(const NSString* key)
{
    // Being static, it has no window whose own animations could be looked up, so it passes no
    // dictionary.
    return AppKitAnimation::animationForKey(nullptr, key, {"frame", "frameOrigin", "alphaValue"});
}

void NSWindowAnimator::setFrame(NSRect frame, BOOL display)
{
    NSWindow* window = m_window;
    const NSRect from = window->frame();
    // The start and end lists and the values given to each step share one order: x, y, width,
    // height. Changing it in one place means changing it in all three.
    AppKitAnimation::animate(window, "frame", window->animationForKey("frame"_ns),
                             {from.origin.x, from.origin.y, from.size.width, from.size.height},
                             {frame.origin.x, frame.origin.y, frame.size.width, frame.size.height},
                             [window, display](const AppKitAnimation::Values& v) {
                                 window->setFrame(
                                     NSMakeRect(CGFloat(v[0]), CGFloat(v[1]), CGFloat(v[2]), CGFloat(v[3])), display);
                             });
}

void NSWindowAnimator::setFrameOrigin(NSPoint origin)
{
    // A move is animated as a change of frame, with the animation for "frame"; the target size is
    // the one the window has at the time of the call.
    setFrame(NSRect{origin, m_window->frame().size}, YES);
}

void NSWindowAnimator::setAlphaValue(CGFloat alpha)
{
    NSWindow* window = m_window;
    AppKitAnimation::animate(window, "alphaValue", window->animationForKey("alphaValue"_ns), {window->alphaValue()},
                             {alpha},
                             [window](const AppKitAnimation::Values& v) { window->setAlphaValue(CGFloat(v[0])); });
}

// --- The remembered frame

namespace {

NSString* frameDefaultsKey(const NSString* name)
{
    return "NSWindow Frame "_ns->stringByAppendingString(name);
}

}   // namespace

BOOL NSWindow::setFrameAutosaveName(const NSString* name)
{
    // Copied before the old name is released, since the caller may pass in the very string that
    // frameAutosaveName returned.
    NSString* copy = name && name->length() > 0 ? name->copy() : nullptr;
    NSRelease(m_frameAutosaveName);
    m_frameAutosaveName = nullptr;
    // The stored frame first: taking it must not store the current one over it.
    if (copy)
        setFrameUsingName(copy);
    m_frameAutosaveName = copy;
    return YES;
}

void NSWindow::saveFrameUsingName(const NSString* name)
{
    if (name && name->length() > 0)
        NSUserDefaults::standardUserDefaults()->setObject(NSStringFromRect(m_frame), frameDefaultsKey(name));
}

// Whenever the answer is NO, the window's frame has not been touched: setFrame is reached only
// with a stored rectangle of positive width and height.
BOOL NSWindow::setFrameUsingName(const NSString* name)
{
    if (!name || name->length() == 0)
        return NO;
    NSString* stored = NSUserDefaults::standardUserDefaults()->stringForKey(frameDefaultsKey(name));
    if (!stored)
        return NO;
    const NSRect frame = NSRectFromString(stored);
    // A stored frame with no area is no frame to open at.
    if (frame.size.width <= 0 || frame.size.height <= 0)
        return NO;
    setFrame(frame, YES);
    return YES;
}
