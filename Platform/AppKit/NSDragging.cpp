/*
 * Carries the state behind a drag and keeps each view's list of accepted types. The session and
 * the info both hold the pasteboard without retaining it, while the info owns the source object
 * and the dragged image until it is destroyed. Starting a drag goes straight to
 * NSDraggingQt::runSession, with the view itself as the origin.
 */
#include "Platform/AppKit/NSDragging.h"

#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/Qt/NSDraggingQt.h"

NS_DEFINE_CLASS(NSDraggingSession, NSObject)
NS_DEFINE_CLASS(NSDraggingInfo, NSObject)

NSDraggingSession::NSDraggingSession(NSPasteboard* pasteboard, NSInteger sequenceNumber)
    : m_pasteboard(pasteboard),
      m_sequenceNumber(sequenceNumber)
{
}

NSDraggingInfo::NSDraggingInfo(NSPasteboard* pasteboard, id source, NSDragOperation sourceMask,
                               NSInteger sequenceNumber)
    : m_pasteboard(pasteboard),
      m_source(NSRetain(source)),
      m_sourceMask(sourceMask),
      m_sequenceNumber(sequenceNumber)
{
}

NSDraggingInfo::~NSDraggingInfo()
{
    NSRelease(m_source);
    NSRelease(m_image);
}

void NSDraggingInfo::setDestination(NSWindow* window, NSPoint location)
{
    m_window = window;
    m_location = location;
}

void NSDraggingInfo::setDraggedImage(NSImage* image)
{
    // The new image is retained before the old one is released, so setting the same image twice
    // cannot free it in between.
    NSRetain(image);
    NSRelease(m_image);
    m_image = image;
}

NSDragOperation NSDraggingSource::draggingSessionSourceOperationMaskForDraggingContext(NSDraggingSession*,
                                                                                       NSDraggingContext context)
{
    return context == NSDraggingContextWithinApplication ? NSDragOperationEvery : NSDragOperationCopy;
}

void NSView::registerForDraggedTypes(const NSArray* types)
{
    // Registration adds to the earlier types: A, B followed by B, C leaves A, B, C. A nil argument
    // adds nothing.
    NSMutableArray* merged = NSMutableArray::arrayWithArray(m_draggedTypes);
    if (types)
        for (id type : *types)
            if (!merged->containsObject(type))
                merged->addObject(type);
    NSRelease(m_draggedTypes);
    // The merged array is autoreleased, so the view takes its own reference.
    m_draggedTypes = NSRetain(static_cast<NSArray*>(merged));
}

void NSView::unregisterDraggedTypes()
{
    NSRelease(m_draggedTypes);
    m_draggedTypes = nullptr;
}

NSArray* NSView::registeredDraggedTypes() const
{
    return NSArray::arrayWithArray(m_draggedTypes);
}

void NSView::dragImage(NSImage* image, NSPoint at, NSSize offset, NSEvent* event, NSPasteboard* pasteboard, id source,
                       BOOL slideBack)
{
    (void)offset;   // unused on the platform too since the drag image follows the pointer
    NSDraggingQt::runSession(this, image, at, event, pasteboard, source, slideBack);
}
