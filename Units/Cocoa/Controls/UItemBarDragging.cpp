// Dragging items of an item bar: an item as drag source, the bar (and its
// items, on its behalf) as drop target.
#include "Units/Cocoa/Controls/UItemBar.h"

#include "Platform/AppKit/NSAnimationEffect.h"
#include "Platform/AppKit/NSCursor.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSDate.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSTimer.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"
#include "Units/Cocoa/NSPasteboardUtilities.h"
#include "Units/Cocoa/NSViewUtilities.h"

#include <cmath>

namespace {

const ShortString kBarItemType("NSBarItem.pasteboardType");

// How far the mouse must move from where it went down before a drag starts.
constexpr CGFloat kDragThreshold = 3;

// The bar item a pasteboard item names, when it names the drag's own source.
NSBarItem* itemNamedBy(NSPasteboardItem* pasteboardItem, NSDraggingInfo* info)
{
    NSObject* object = nullptr;
    if (!NSPasteboardItemCommonTypes::getPointer(pasteboardItem, &object, kBarItemType))
        return nullptr;
    if (!object || object != info->draggingSource() || !object->isKindOfClass(NSBarItem::classObject()))
        return nullptr;
    auto* item = static_cast<NSBarItem*>(object);
    // An item its bar let go of (a reload) belongs nowhere: it carries nothing.
    return item->itemBar() ? item : nullptr;
}

}   // namespace

// --- The item as drag source

void NSBarItem::mouseDragged(NSEvent* event)
{
    const NSPoint location = convertPoint(event->locationInWindow(), nullptr);
    if (!m_itemBar || !mouseDraggedShouldArrange(event))
        return;
    const bool far = std::fabs(location.x - m_mouseDownLocation.x) >= kDragThreshold ||
        std::fabs(location.y - m_mouseDownLocation.y) >= kDragThreshold;
    if (!far || !(m_mouseDownLocation.x > 0 && m_mouseDownLocation.y > 0))
        return;
    NSPasteboard* board = NSPasteboard::pasteboardWithName(NSDragPboard);
    board->clearContents();
    addItemsToPasteboard(board);
    m_dragging = YES;
    setNeedsDisplay(YES);
    NSImage* image = NSViewUtilities::viewImage(this, 0.5f);
    const BOOL slideBack = !m_itemBar->allowDraggingOffItems();
    // The drag runs to its end inside this call, and its end may take the
    // item out of its bar (and so free it) before it returns.
    NSRetain(this);
    dragImage(image, NSMakePoint(0, 0), NSMakeSize(0, 0), event, board, this, slideBack);
    // The button went up inside the drag: the next drag needs a new press.
    m_mouseDownLocation = NSMakePoint(0, 0);
    release();
}

void NSBarItem::addItemsToPasteboard(NSPasteboard* pasteboard)
{
    NSObject* self = this;
    NSPasteboardCommonTypes::setPointerAddress(pasteboard, &self, kBarItemType, m_itemBar);
}

void NSBarItem::draggingSessionWillBeginAtPoint(NSDraggingSession*, NSPoint)
{
    NSItemBar* bar = m_itemBar;
    if (!bar)
        return;
    NSRetain(this);
    removeFromSuperview();
    bar->setTrackingDrag(YES);
    bar->arrangeItems();
    release();
}

void NSBarItem::draggingSessionMovedToPoint(NSDraggingSession*, NSPoint screenPoint)
{
    NSItemBar* bar = m_itemBar;
    if (!bar || !bar->window())
        return;
    const NSRect inWindow = bar->window()->convertRectFromScreen(NSMakeRect(screenPoint.x, screenPoint.y, 1, 1));
    const NSRect inBar = bar->convertRect(inWindow, nullptr);
    if (NSPointInRect(inBar.origin, bar->bounds()))
        NSCursor::arrowCursor()->set();
    else
        NSCursor::disappearingItemCursor()->set();
}

void NSBarItem::draggingSessionEndedAtPoint(NSDraggingSession* session, NSPoint screenPoint, NSDragOperation operation)
{
    m_dragging = NO;
    NSItemBar* bar = m_itemBar;
    // The bar went, or let the item go while it was away: nothing to put back.
    if (!bar)
        return;
    bar->setTrackingDrag(NO);
    NSRetain(this);
    NSRetain(bar);
    // Escape gives the same operation as a drop outside every bar, but a
    // cancelled drag changes nothing.
    const bool cancelled = session && session->wasCancelled();
    if (operation == NSDragOperationNone) {
        if (bar->allowDraggingOffItems() && !cancelled) {
            NSShowAnimationEffect(NSAnimationEffectPoof, screenPoint, NSMakeSize(0, 0), nullptr, nullptr, nullptr);
            bar->removeItem(this);
        } else if (superview() != bar) {
            bar->addSubview(this);
        }
        bar->arrangeItems();
    } else if (operation == NSDragOperationDelete) {
        bar->removeItem(this);
        bar->arrangeItems();
    } else if (m_itemBar == bar && superview() != bar && bar->indexOfItem(this) != NSInteger(NSNotFound)) {
        // Dropped on something else that took it without moving it (a
        // copy to another program): the item stays in its bar.
        bar->addSubview(this);
        bar->arrangeItems();
    }
    bar->release();
    release();
}

// --- The item as drop target: on behalf of its bar

NSDragOperation NSBarItem::draggingEntered(NSDraggingInfo* sender)
{
    return m_itemBar ? m_itemBar->draggingEntered(sender) : NSDragOperationNone;
}

NSDragOperation NSBarItem::draggingUpdated(NSDraggingInfo* sender)
{
    return m_itemBar ? m_itemBar->draggingUpdated(sender) : NSDragOperationNone;
}

void NSBarItem::draggingExited(NSDraggingInfo* sender)
{
    if (m_itemBar)
        m_itemBar->draggingExited(sender);
}

BOOL NSBarItem::performDragOperation(NSDraggingInfo* sender)
{
    return m_itemBar ? m_itemBar->performDragOperation(sender) : NO;
}

// Passed on too: a drag that only ever met the items must still stop the
// bar's tracking timer.
void NSBarItem::draggingEnded(NSDraggingInfo* sender)
{
    if (m_itemBar)
        m_itemBar->draggingEnded(sender);
}

// --- The bar as drop target

NSDragOperation NSItemBar::dragOperationForPasteboard(NSPasteboard* pasteboard)
{
    return NSPasteboardUtilities::containsType(pasteboard, NSPasteboardTypeBarItem) ? NSDragOperationMove
                                                                                    : NSDragOperationCopy;
}

NSBarItem* NSItemBar::draggedItem(NSDraggingInfo* info) const
{
    NSPasteboard* board = info ? info->draggingPasteboard() : nullptr;
    if (!board)
        return nullptr;
    for (id object : *board->pasteboardItems())
        if (NSBarItem* item = itemNamedBy(static_cast<NSPasteboardItem*>(object), info))
            return item;
    return nullptr;
}

int32_t NSItemBar::dropIndexForDrag(NSDraggingInfo* info)
{
    const NSPoint location = convertPoint(info->draggingLocation(), nullptr);
    int32_t index = m_dropTrackingIndex;
    const NSUInteger count = m_items->count();
    for (NSUInteger i = 0; i < count; ++i) {
        auto* item = static_cast<NSBarItem*>(m_items->objectAtIndex(i));
        if (item->superview() != this)
            continue;
        const NSRect bounding = item->boundingFrame();
        if (location.x > NSMinX(bounding) && location.x < NSMidX(bounding))
            index = int32_t(i);
        else if (location.x >= NSMidX(bounding) && location.x < NSMaxX(bounding))
            index = int32_t(i + 1);
    }
    return index;
}

NSDragOperation NSItemBar::draggingEntered(NSDraggingInfo* sender)
{
    m_dragTime = CFAbsoluteTimeGetCurrent();
    m_trackingDrag = YES;
    if (!m_dragTimer)
        m_dragTimer = NSRetain(NSTimer::scheduledTimerWithTimeInterval(
            kArrangeInterval, this, sel_registerName("dragTrackingTimer:"), nullptr, YES));
    NSRetain(sender);
    NSRelease(m_dragInfo);
    m_dragInfo = sender;
    NSBarItem* item = draggedItem(sender);
    m_dropIndicatorWidth = item ? item->frame().size.width : defaultItemWidth();
    return dragOperationForPasteboard(sender->draggingPasteboard());
}

NSDragOperation NSItemBar::draggingUpdated(NSDraggingInfo* sender)
{
    const int32_t index = dropIndexForDrag(sender);
    const NSPoint location = convertPoint(sender->draggingLocation(), nullptr);
    double now = CFAbsoluteTimeGetCurrent();
    if (!CGUtilities::CGPointCompare(location, m_draggingLocation))
        m_dragTime = now;
    m_draggingLocation = location;
    // With animations the gap follows only a pointer that has rested.
    if (now - m_dragTime > kArrangeInterval || m_animationDuration == 0) {
        if (index != m_dropTrackingIndex) {
            m_dropTrackingIndex = index;
            arrangeItems();
        }
        m_dragTime = now;
    }
    return dragOperationForPasteboard(sender->draggingPasteboard());
}

void NSItemBar::draggingExited(NSDraggingInfo* sender)
{
    const NSPoint location = convertPoint(sender->draggingLocation(), nullptr);
    NSRelease(m_dragInfo);
    m_dragInfo = nullptr;
    if (!NSPointInRect(location, bounds()))
        clearDropPosition();
}

void NSItemBar::draggingEnded(NSDraggingInfo*)
{
    if (m_dragTimer) {
        m_dragTimer->invalidate();
        NSRelease(m_dragTimer);
        m_dragTimer = nullptr;
    }
    NSRelease(m_dragInfo);
    m_dragInfo = nullptr;
    m_trackingDrag = NO;
    // A drag cancelled over the bar leaves no gap behind.
    if (m_dropTrackingIndex != kNoDropIndex)
        clearDropPosition();
}

void NSItemBar::clearDropPosition()
{
    m_dropTrackingIndex = kNoDropIndex;
    arrangeItems();
}

BOOL NSItemBar::performDragOperation(NSDraggingInfo* sender)
{
    NSRetain(this);
    BOOL result = NO;
    const bool positioned = m_dropTrackingIndex != kNoDropIndex;
    // Several items dropped at one place keep their order: each goes after
    // the one inserted before it.
    NSInteger inserted = 0;
    NSArray* pasteboardItems = sender->draggingPasteboard()->pasteboardItems();
    for (id object : *pasteboardItems) {
        auto* pasteboardItem = static_cast<NSPasteboardItem*>(object);
        if (NSBarItem* item = itemNamedBy(pasteboardItem, sender)) {
            NSInteger index = NSInteger(m_items->count());
            if (positioned) {
                // The item still sits at its old index in this bar's list.
                const bool ownItem = item->itemBar() == this;
                index =
                    ownItem && m_dropTrackingIndex >= item->itemIndex() ? m_dropTrackingIndex - 1 : m_dropTrackingIndex;
            }
            moveItem(item, index);
            result = YES;
            continue;
        }
        const NSInteger count = NSInteger(m_items->count());
        NSInteger index = positioned ? NSInteger(m_dropTrackingIndex) + inserted : count;
        index = index < 0 ? 0 : index > count ? count : index;
        NSItemBarDelegate* delegate = delegateInterface();
        if (NSBarItem* created = delegate ? delegate->itemBarAddItemForPasteboardItem(this, pasteboardItem) : nullptr) {
            insertItem(created, index);
            ++inserted;
            result = YES;
            continue;
        }
        if (NSItemBarDataSource* source = dataSourceInterface()) {
            if (source->itemBarInsertObjectForPasteboardItem(this, pasteboardItem, index)) {
                if (NSBarItem* created = source->itemBarCreatetem(this, index))
                    insertItem(created, index);
                ++inserted;
                result = YES;
            }
        }
    }
    // The drop ends this bar's part in the drag: the timer must not reopen the gap.
    NSRelease(m_dragInfo);
    m_dragInfo = nullptr;
    m_dropTrackingIndex = kNoDropIndex;
    m_arrangeTime = 0;
    arrangeItems();
    release();
    return result;
}

void NSItemBar::dragTrackingTimer(NSTimer*)
{
    updateDropTrackingOutsideOfEventStream();
    // Qt sends no moves while the pointer rests, where the platform keeps
    // sending updates: the timer stands in for them, so a rested pointer
    // still opens the gap.
    if (m_dragInfo && window()) {
        const NSPoint pointer = convertPoint(window()->mouseLocationOutsideOfEventStream(), nullptr);
        if (NSPointInRect(pointer, bounds()))
            draggingUpdated(m_dragInfo);
    }
}

void NSItemBar::updateDropTrackingOutsideOfEventStream()
{
    if (!window() || m_dropTrackingIndex == kNoDropIndex)
        return;
    const NSPoint pointer = convertPoint(window()->mouseLocationOutsideOfEventStream(), nullptr);
    if (!NSPointInRect(pointer, bounds()))
        clearDropPosition();
}

void NSItemBar::animationDidStopFinished(CAAnimation*, NSNumber* finished)
{
    if (finished && finished->boolValue())
        updateDropTrackingOutsideOfEventStream();
}
