/*
 * Runs drags out of this process and delivers drags that arrive over its windows. runSession
 * blocks in QDrag::exec, and during that time the window's Qt events come in through dragMove,
 * dragLeave and drop, which find a destination view and pass its answer back to Qt. Two globals
 * join the halves: g_session describes our own running drag, and g_tracking the window, info and
 * target currently under the pointer. A serial number in the mime data tells our own drag from
 * another program's. Tracking for our own drag ends when runSession finishes, for a foreign one at
 * its leave or drop.
 */
#include "Platform/AppKit/Qt/NSDraggingQt.h"

#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/Qt/AppKitQt.h"
#include "Platform/AppKit/Qt/NSPasteboardQt.h"
#include "Platform/AppKit/Qt/NSViewQt.h"
#include "Platform/CoreGraphics/CGQtBridge.h"

#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// The drag this process runs, while QDrag::exec runs.
struct Session {
    NSDraggingSession* session = nullptr;   // retained
    id sourceObject = nullptr;   // retained
    // The same object as sourceObject seen through the protocol; null if it does not implement it.
    NSDraggingSource* source = nullptr;
    NSImage* image = nullptr;   // retained: pools drain in the drag's own loop
    quint64 serial = 0;
    NSDragOperation mask = NSDragOperationNone;
    // Set by drop when a destination in this process did the work; otherwise it stays None and
    // runSession may ask Qt's result.
    NSDragOperation performed = NSDragOperationNone;
    // Set even when the drop was refused, so that runSession does not take Qt's result for a
    // success.
    bool droppedHere = false;
    NSPoint lastPoint{};
};
// Points at a local of runSession, so it is set only while that call runs. It also keeps a second
// drag from starting inside the first.
Session* g_session = nullptr;
NSInteger g_sequence = 0;

// The drag over one of our windows: its info and the destination under the pointer.
struct Tracking {
    NSWindow* window = nullptr;   // not retained: windowClosing clears it
    NSDraggingInfo* info = nullptr;   // retained
    NSView* target = nullptr;   // retained
    // The target's latest answer, not yet limited to what the source allows.
    NSDragOperation operation = NSDragOperationNone;
    std::vector<NSView*> entered;   // retained: each gets draggingEnded
};
Tracking g_tracking;

NSDraggingDestination* destinationOf(NSView* view)
{
    return view ? dynamic_cast<NSDraggingDestination*>(view) : nullptr;
}

NSArray* offeredTypes(NSPasteboard* pasteboard)
{
    // Collects the pasteboard's own types and those of its items without duplicates, in a new
    // array so that the pasteboard's list is not altered.
    NSMutableArray* types = NSMutableArray::arrayWithArray(pasteboard->types());
    for (id item : *pasteboard->pasteboardItems())
        for (id type : *static_cast<NSPasteboardItem*>(item)->types())
            if (!types->containsObject(type))
                types->addObject(type);
    return types;
}

// The deepest registered destination under the location that takes one of the types.
NSView* targetAt(NSWindow* window, NSPoint location, NSArray* types)
{
    NSView* content = window->contentView();
    // Starts at the view that was hit and climbs through its superviews, so a plain view inside a
    // registered one still leads to a destination.
    for (NSView* view = content ? content->hitTest(location) : nullptr; view; view = view->superview()) {
        if (!destinationOf(view))
            continue;
        for (id type : *view->registeredDraggedTypes())
            if (types->containsObject(type))
                return view;
    }
    return nullptr;
}

// One operation out of several, as the platform settles on one.
NSDragOperation oneOperation(NSDragOperation operations)
{
    // The order of the list is the priority: Copy and Move together give Copy.
    for (NSDragOperation bit : {NSDragOperationCopy, NSDragOperationLink, NSDragOperationGeneric,
                                NSDragOperationPrivate, NSDragOperationMove, NSDragOperationDelete})
        if (operations & bit)
            return bit;
    return NSDragOperationNone;
}

Qt::DropActions qtActions(NSDragOperation mask)
{
    Qt::DropActions actions;
    if (mask & NSDragOperationCopy)
        actions |= Qt::CopyAction;
    // Qt has no action for Generic, Private or Delete, so they travel as Move.
    if (mask & (NSDragOperationMove | NSDragOperationGeneric | NSDragOperationPrivate | NSDragOperationDelete))
        actions |= Qt::MoveAction;
    if (mask & NSDragOperationLink)
        actions |= Qt::LinkAction;
    return actions;
}

NSDragOperation operationsOf(Qt::DropActions actions)
{
    NSDragOperation mask = NSDragOperationNone;
    if (actions & Qt::CopyAction)
        mask |= NSDragOperationCopy;
    // Move is widened again to the operations that qtActions folds into it, apart from Delete. A
    // source that allows only Generic thus gets Generic back once the result is masked with what
    // it allows.
    if (actions & Qt::MoveAction)
        mask |= NSDragOperationMove | NSDragOperationGeneric | NSDragOperationPrivate;
    if (actions & Qt::LinkAction)
        mask |= NSDragOperationLink;
    return mask;
}

// Tells Qt what the destination answered.
void answer(QDropEvent* event, NSDragOperation operation)
{
    // What the destination wants counts only if the drag offers it too; with nothing in common the
    // event is refused. If several actions remain, Move is taken before Copy and Copy before Link.
    const Qt::DropActions wanted = qtActions(operation) & event->possibleActions();
    if (operation == NSDragOperationNone || !wanted) {
        event->ignore();
        return;
    }
    const Qt::DropAction action = wanted & Qt::MoveAction ? Qt::MoveAction
        : wanted & Qt::CopyAction                         ? Qt::CopyAction
                                                          : Qt::LinkAction;
    event->setDropAction(action);
    event->accept();
}

void movedTo(NSPoint screenPoint)
{
    // Called from both the timer and dragMove, so an unchanged point is dropped and the source
    // hears of each position once.
    if (!g_session || (screenPoint.x == g_session->lastPoint.x && screenPoint.y == g_session->lastPoint.y))
        return;
    g_session->lastPoint = screenPoint;
    g_session->session->setDraggingLocation(screenPoint);
    if (g_session->source)
        g_session->source->draggingSessionMovedToPoint(g_session->session, screenPoint);
}

NSPoint pointerOnScreen()
{
    return AppKitQt::fromQtScreenPoint(QPointF(QCursor::pos()));
}

void leaveTarget()
{
    // draggingExited needs the info, so this has to run before endTracking releases it.
    if (g_tracking.target) {
        if (NSDraggingDestination* destination = destinationOf(g_tracking.target))
            destination->draggingExited(g_tracking.info);
        NSRelease(g_tracking.target);
        g_tracking.target = nullptr;
    }
    g_tracking.operation = NSDragOperationNone;
}

void endTracking()
{
    leaveTarget();
    // Sent once the drag is over, to each destination it entered.
    std::vector<NSView*> entered;
    // The shared list is emptied before the callbacks run, so a nested call does not notify the
    // same views again.
    entered.swap(g_tracking.entered);
    for (NSView* view : entered) {
        if (NSDraggingDestination* destination = destinationOf(view))
            destination->draggingEnded(g_tracking.info);
        view->release();
    }
    NSRelease(g_tracking.info);
    g_tracking.info = nullptr;
    g_tracking.window = nullptr;
}

// The info for a drag reaching `window`: the session's own pasteboard, or
// the drag pasteboard filled from another program's data.
NSDraggingInfo* infoFor(NSWindow* window, const QMimeData* data)
{
    // One info serves the whole stay over a window. When the drag reaches another window, the old
    // tracking is ended first, which tells its destinations.
    if (g_tracking.info && g_tracking.window == window)
        return g_tracking.info;
    if (g_tracking.info)
        endTracking();
    const quint64 serial = NSPasteboardQt::ownSerial(data);
    NSDraggingInfo* info = nullptr;
    if (g_session && serial == g_session->serial) {
        info = new NSDraggingInfo(g_session->session->draggingPasteboard(), g_session->sourceObject, g_session->mask,
                                  g_session->session->draggingSequenceNumber());
        info->setDraggedImage(g_session->image);
    } else {
        NSPasteboard* board = NSPasteboard::pasteboardWithName(NSPasteboardNameDrag);
        board->setItemsFromOutside(NSPasteboardQt::itemsFromMimeData(data));
        // A foreign drag has no source object here, and its operations are taken as copy, move or
        // link.
        info = new NSDraggingInfo(board, nullptr, NSDragOperationCopy | NSDragOperationMove | NSDragOperationLink,
                                  ++g_sequence);
    }
    // Tracking owns the new info and endTracking releases it; callers only borrow the pointer.
    g_tracking.info = info;
    g_tracking.window = window;
    return info;
}

// Notes an Escape that cancels the drag. Installed once the drag runs, so
// it sees the key before Qt's drag filter (the last one installed is asked
// first), which takes the key and ends the drag without telling why.
class CancelWatch : public QObject {
public:
    bool cancelled = false;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            cancelled = true;
        // The base class returns false, so the key travels on to Qt's own filter.
        return QObject::eventFilter(object, event);
    }
};

}   // namespace

void NSDraggingQt::dragMove(NSWindow* window, QDragMoveEvent* event, NSPoint location)
{
    NSDraggingInfo* info = infoFor(window, event->mimeData());
    info->setDestination(window, location);
    if (g_session && NSPasteboardQt::ownSerial(event->mimeData()) == g_session->serial)
        movedTo(pointerOnScreen());
    NSView* target = targetAt(window, location, offeredTypes(info->draggingPasteboard()));
    // The old target hears draggingExited before the new one hears draggingEntered. With no new
    // target the operation stays None and the answer to Qt is a refusal.
    if (target != g_tracking.target) {
        leaveTarget();
        if (target) {
            // Retained twice, once as the target and once in the entered list, because the two are
            // released at different times.
            g_tracking.target = NSRetain(target);
            // Going from view A to B and back to A enters A twice but lists it once, so it gets a
            // single draggingEnded.
            if (std::find(g_tracking.entered.begin(), g_tracking.entered.end(), target) == g_tracking.entered.end())
                g_tracking.entered.push_back(NSRetain(target));
            const NSDragOperation operation = destinationOf(target)->draggingEntered(info);
            info->setEnteredOperation(operation);
            g_tracking.operation = operation;
        }
    } else if (target) {
        g_tracking.operation = destinationOf(target)->draggingUpdated(info);
    }
    const NSDragOperation allowed = g_tracking.operation & info->draggingSourceOperationMask();
    if (event->type() == QEvent::DragEnter) {
        // Taken whatever the answer, so that moves keep coming while the
        // pointer crosses to another view of the window.
        answer(event, allowed);
        event->accept();
        return;
    }
    answer(event, allowed);
}

void NSDraggingQt::dragLeave(NSWindow* window)
{
    // A late leave from a window the drag has already left for another must not end the tracking
    // of the new one.
    if (g_tracking.window != window)
        return;
    leaveTarget();
    // Another program's drag may never come back: it ends here for us.
    if (!g_session)
        endTracking();
}

void NSDraggingQt::drop(NSWindow* window, QDropEvent* event, NSPoint location)
{
    NSDraggingInfo* info = infoFor(window, event->mimeData());
    info->setDestination(window, location);
    NSView* target = g_tracking.target;
    // The target answered during the last move; drop does not look for it again. The answer is cut
    // down to one operation that the source also allows.
    const NSDragOperation allowed = oneOperation(g_tracking.operation & info->draggingSourceOperationMask());
    NSDraggingDestination* destination = destinationOf(target);
    bool performed = false;
    if (destination && allowed != NSDragOperationNone) {
        // The destination's code may close the window or otherwise end the tracking, so the view
        // is held for the length of the calls.
        NSRetain(target);
        if (destination->prepareForDragOperation(info) && destination->performDragOperation(info)) {
            destination->concludeDragOperation(info);
            performed = true;
        }
        // A target that was asked to take the drop gets no draggingExited, even if it declined:
        // with the pointer cleared, leaveTarget below only resets the operation. A target whose
        // operation was not allowed is still set and does hear it.
        NSRelease(g_tracking.target);
        g_tracking.target = nullptr;
        target->release();
    }
    if (g_session && NSPasteboardQt::ownSerial(event->mimeData()) == g_session->serial)
        g_session->droppedHere = true;
    if (performed) {
        if (g_session && info->draggingSource() == g_session->sourceObject)
            g_session->performed = allowed;
        answer(event, allowed);
    } else {
        leaveTarget();
        event->ignore();
    }
    // For our own drag, runSession ends the tracking after exec returns.
    if (!g_session)
        endTracking();
}

void NSDraggingQt::windowClosing(NSWindow* window)
{
    // The window pointer is not retained, so it has to be dropped before the window is gone.
    if (g_tracking.window == window)
        endTracking();
}

void NSDraggingQt::runSession(NSView* view, NSImage* image, NSPoint at, NSEvent* event, NSPasteboard* pasteboard,
                              id source, BOOL slideBack)
{
    if (!view || !pasteboard || g_session)
        return;
    Session state;
    state.session = new NSDraggingSession(pasteboard, ++g_sequence);
    state.session->setAnimatesToStartingPositionsOnCancelOrFail(slideBack);
    state.sourceObject = NSRetain(source);
    state.source = source ? dynamic_cast<NSDraggingSource*>(source) : nullptr;
    state.image = NSRetain(image);
    state.serial = NSPasteboardQt::nextSerial();
    // Without a source that can answer, every operation is allowed.
    state.mask = state.source ? state.source->draggingSessionSourceOperationMaskForDraggingContext(
                                    state.session, NSDraggingContextWithinApplication)
                              : NSDragOperationEvery;
    g_session = &state;

    NSWindow* window = view->window();
    const NSPoint inWindow = event ? event->locationInWindow() : NSPoint{};
    // Without an event or a window there is no point to convert, so the current mouse position is
    // used.
    const NSPoint start = event && window ? window->convertPointToScreen(inWindow) : NSEvent::mouseLocation();
    state.lastPoint = start;
    state.session->setDraggingLocation(start);
    if (state.source)
        state.source->draggingSessionWillBeginAtPoint(state.session, start);

    auto* drag = new QDrag(view->impl()->widget);
    drag->setMimeData(NSPasteboardQt::createMimeData(pasteboard->pasteboardItems(), state.serial));
    if (image) {
        const QImage pixels = CGImageGetQImage(image->CGImageForProposedRect(nullptr, nullptr, nullptr));
        if (!pixels.isNull()) {
            drag->setPixmap(QPixmap::fromImage(pixels));
            const NSPoint inView = view->convertPoint(inWindow, nullptr);
            const CGFloat height = CGFloat(pixels.height());
            // The image's lower edge lies at at.y. Qt wants the hot spot from the top: in a
            // flipped view with at.y 100, height 40 and the pointer at 70, top is 60 and the
            // result 10. In an unflipped view this holds the lower edge, so a pointer at 110 gives
            // 40 - 10 = 30.
            const CGFloat top = view->isFlipped() ? at.y - height : at.y;
            const CGFloat fromTop = view->isFlipped() ? inView.y - top : height - (inView.y - top);
            drag->setHotSpot(QPoint(int(inView.x - at.x), int(fromTop)));
        }
    }
    // Qt tells the source nothing of the pointer's moves while it drags.
    QTimer follow;
    follow.setInterval(15);
    CancelWatch watch;
    bool watching = false;
    // Runs in the event loop inside exec, so the first tick is the moment when the drag is under
    // way and the watch can be installed.
    QObject::connect(&follow, &QTimer::timeout, [&] {
        if (!watching && QCoreApplication::instance()) {
            QCoreApplication::instance()->installEventFilter(&watch);
            watching = true;
        }
        movedTo(pointerOnScreen());
    });
    follow.start();
    // Qt needs at least one action to offer, so a mask that maps to none becomes Copy.
    const Qt::DropActions actions = qtActions(state.mask) ? qtActions(state.mask) : Qt::CopyAction;
    const Qt::DropAction result = drag->exec(actions,
                                             actions & Qt::MoveAction       ? Qt::MoveAction
                                                 : actions & Qt::CopyAction ? Qt::CopyAction
                                                                            : Qt::LinkAction);
    follow.stop();
    if (watching)
        QCoreApplication::instance()->removeEventFilter(&watch);
    delete drag;
    // Both are needed: a drop that was refused without Escape failed but was not cancelled.
    state.session->setCancelled(watch.cancelled && result == Qt::IgnoreAction);

    // A drop in this process says what it performed; one in another
    // program says it through Qt.
    NSDragOperation operation = state.performed;
    // With Copy and Link allowed, a Copy reported from another program gives Copy. A drop refused
    // in one of our own windows stays None.
    if (operation == NSDragOperationNone && result != Qt::IgnoreAction && !state.droppedHere)
        operation = oneOperation(operationsOf(result) & state.mask);
    // Cleared before the closing callbacks, so that a destination or the source may start a new
    // drag from them. Destinations hear the end before the source does.
    g_session = nullptr;
    endTracking();
    const NSPoint end = QGuiApplication::instance() ? pointerOnScreen() : state.lastPoint;
    state.session->setDraggingLocation(end);
    if (state.source)
        state.source->draggingSessionEndedAtPoint(state.session, end, operation);
    // Released last, since the callback above still uses the session and its source.
    state.session->release();
    NSRelease(state.sourceObject);
    NSRelease(state.image);
}
