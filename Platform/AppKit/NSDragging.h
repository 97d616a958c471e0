// Drag and drop: drag operations, the dragging session and dragging info,
// and the source and destination protocols.
//
// A drag runs on QDrag (Qt/NSDraggingQt.cpp): NSView::dragImage starts it
// with the pasteboard's items as MIME data (NSPasteboard.h) and blocks until
// it ends, as the platform's does. The source's draggingSession: callbacks
// are emulated around it, in this order: will begin (at the mouse-down's
// screen point), moved to point (each time the pointer moves while the drag
// runs), ended at point with the operation the destination performed (none
// when the drop was refused or cancelled).
//
// Destinations are views registered for dragged types
// (NSView::registerForDraggedTypes) that implement NSDraggingDestination:
// the window finds the deepest such view under the pointer that accepts one
// of the drag's types and sends it entered, updated, exited, and on a drop
// prepare, perform and conclude; every destination the drag entered gets
// draggingEnded when the drag is over. A drag that started in this process
// hands the destination the source's own pasteboard and source object;
// one from another program gets the drag pasteboard filled from its data
// (its items foreign) and no source.
//
// Protocols whose methods take no object return values (operations,
// booleans, points) are C++ interfaces found with dynamic_cast, as the
// window delegate is. The three draggingSession: selectors share a first
// part and a signature, so their methods carry the second part in the name.
// Main thread only.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/CoreFoundation/NSObject.h"

#include <climits>

class NSImage;
class NSPasteboard;
class NSView;
class NSWindow;

using NSDragOperation = NSUInteger;
enum : NSDragOperation {
    NSDragOperationNone = 0,
    NSDragOperationCopy = 1,
    NSDragOperationLink = 2,
    NSDragOperationGeneric = 4,
    NSDragOperationPrivate = 8,
    NSDragOperationMove = 16,
    NSDragOperationDelete = 32,
    NSDragOperationEvery = ~NSDragOperation(0),
};

using NSDraggingContext = NSInteger;
enum : NSDraggingContext { NSDraggingContextOutsideApplication = 0, NSDraggingContextWithinApplication = 1 };

// One drag: its pasteboard and where the pointer is.
class NSDraggingSession : public NSObject {
    NS_DECLARE_CLASS(NSDraggingSession, NSObject)
public:
    NSDraggingSession(NSPasteboard* pasteboard, NSInteger sequenceNumber);
    NSPasteboard* draggingPasteboard() const { return m_pasteboard; }
    NSInteger draggingSequenceNumber() const { return m_sequenceNumber; }
    // Screen coordinates.
    NSPoint draggingLocation() const { return m_location; }
    void setDraggingLocation(NSPoint point) { m_location = point; }
    BOOL animatesToStartingPositionsOnCancelOrFail() const { return m_slideBack; }
    void setAnimatesToStartingPositionsOnCancelOrFail(BOOL flag) { m_slideBack = flag; }
    // Not platform calls: the user cancelled the drag (Escape) rather than
    // letting it go somewhere. Both end with the operation none; sources
    // that remove what is dropped nowhere keep it on a cancel.
    BOOL wasCancelled() const { return m_cancelled; }
    void setCancelled(BOOL flag) { m_cancelled = flag; }

private:
    NSPasteboard* m_pasteboard;   // the named pasteboards live for the process
    NSInteger m_sequenceNumber;
    NSPoint m_location{};
    BOOL m_slideBack = YES;
    BOOL m_cancelled = NO;
};

// What a destination learns of the drag (the platform's NSDraggingInfo).
class NSDraggingInfo : public NSObject {
    NS_DECLARE_CLASS(NSDraggingInfo, NSObject)
public:
    NSDraggingInfo(NSPasteboard* pasteboard, id source, NSDragOperation sourceMask, NSInteger sequenceNumber);

    NSPasteboard* draggingPasteboard() const { return m_pasteboard; }
    // The object that started the drag in this process; nil for another program's.
    id draggingSource() const { return m_source; }
    NSDragOperation draggingSourceOperationMask() const { return m_sourceMask; }
    NSInteger draggingSequenceNumber() const { return m_sequenceNumber; }
    NSWindow* draggingDestinationWindow() const { return m_window; }
    // In the destination window's base coordinates.
    NSPoint draggingLocation() const { return m_location; }
    NSImage* draggedImage() const { return m_image; }

    // Not platform calls: set by the window that carries the drag.
    void setDestination(NSWindow* window, NSPoint location);
    void setDraggedImage(NSImage* image);   // retained
    // The last answer of draggingEntered: (what an unimplemented
    // draggingUpdated: answers again).
    NSDragOperation enteredOperation() const { return m_entered; }
    void setEnteredOperation(NSDragOperation operation) { m_entered = operation; }

protected:
    ~NSDraggingInfo() override;

private:
    NSPasteboard* m_pasteboard;
    id m_source;   // retained
    NSDragOperation m_sourceMask;
    NSInteger m_sequenceNumber;
    NSWindow* m_window = nullptr;
    NSPoint m_location{};
    NSImage* m_image = nullptr;
    NSDragOperation m_entered = NSDragOperationNone;
};

class NSDraggingSource {
public:
    // draggingSession:sourceOperationMaskForDraggingContext: (every operation
    // within the application, copy outside it).
    virtual NSDragOperation draggingSessionSourceOperationMaskForDraggingContext(NSDraggingSession* session,
                                                                                 NSDraggingContext context);
    // draggingSession:willBeginAtPoint: (screen point).
    virtual void draggingSessionWillBeginAtPoint(NSDraggingSession* session, NSPoint screenPoint) {}
    // draggingSession:movedToPoint:
    virtual void draggingSessionMovedToPoint(NSDraggingSession* session, NSPoint screenPoint) {}
    // draggingSession:endedAtPoint:operation:
    virtual void draggingSessionEndedAtPoint(NSDraggingSession* session, NSPoint screenPoint, NSDragOperation operation)
    {
    }

protected:
    ~NSDraggingSource() = default;
};

class NSDraggingDestination {
public:
    virtual NSDragOperation draggingEntered(NSDraggingInfo* sender) { return NSDragOperationNone; }
    // Answers what draggingEntered: answered unless overridden.
    virtual NSDragOperation draggingUpdated(NSDraggingInfo* sender) { return sender->enteredOperation(); }
    virtual void draggingExited(NSDraggingInfo* sender) {}
    virtual BOOL prepareForDragOperation(NSDraggingInfo* sender) { return YES; }
    virtual BOOL performDragOperation(NSDraggingInfo* sender) { return NO; }
    virtual void concludeDragOperation(NSDraggingInfo* sender) {}
    virtual void draggingEnded(NSDraggingInfo* sender) {}

protected:
    ~NSDraggingDestination() = default;
};
