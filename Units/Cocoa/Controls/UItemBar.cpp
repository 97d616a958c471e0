/*
 * Keeps an ordered list of item views, places them from left to right and offers a contextual menu
 * that can add a separator. insertItem, moveItem and removeItem change the list and call the
 * delegate but place nothing, so their caller follows with arrangeItems; reloadData and
 * addSeparatorItem do both steps themselves. The layout shares the drop index and indicator width
 * with the drag handling and opens a gap from them. An animated pass records its time in
 * m_arrangeTime, and a request that comes too soon after it is put off to runDeferredArrange.
 */
#include "Units/Cocoa/Controls/UItemBar.h"

#include "Platform/AppKit/NSAnimationContext.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/CoreFoundation/NSDate.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSTimer.h"
#include "Platform/QuartzCore/CAAnimation.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"
#include "Units/Cocoa/Controls/ControlsNib.h"
#include "Units/Cocoa/NSEventUtilities.h"
#include "Units/Cocoa/NSMenuItemUtilities.h"

#include <cmath>

NS_DEFINE_CLASS(NSItemBar, NSView, NS_METHOD(NSItemBar, "frameChanged:", frameChanged),
                NS_METHOD(NSItemBar, "addSeparatorItem:", addSeparatorItem),
                NS_METHOD(NSItemBar, "dragTrackingTimer:", dragTrackingTimer),
                NS_METHOD(NSItemBar, "animationDidStop:finished:", animationDidStopFinished),
                NS_METHOD(NSItemBar, "runDeferredArrange:", runDeferredArrange))

NSString* const NSPasteboardTypeBarItem = "NSBarItem.pasteboardType"_ns;

NSBarItem* NSItemBarDelegate::itemBarAddItemForPasteboardItem(NSItemBar*, NSPasteboardItem*)
{
    return nullptr;
}

BOOL NSItemBarDelegate::itemBarWillPopupContextualMenu(NSItemBar*, NSMenu*)
{
    return YES;
}

BOOL NSItemBarDataSource::itemBarInsertObjectForPasteboardItem(NSItemBar*, NSPasteboardItem*, NSInteger)
{
    return NO;
}

BOOL NSItemBarDataSource::itemBarInsertObjectForIdentifier(NSItemBar*, const NSString*, NSInteger)
{
    return NO;
}

namespace {

// Exact equality is what lets a repeated layout pass leave an item alone that already has its
// place, without starting another slide.
bool sameRect(NSRect a, NSRect b)
{
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
        a.size.height == b.size.height;
}

// Stands for the frame change: setting it through the animator also ends a
// slide still running towards an older place.
void placeItem(NSView* item, NSRect frame, double duration)
{
    NSAnimationContext::beginGrouping();
    NSAnimationContext::currentContext()->setDuration(duration);
    item->animator()->setFrame(frame);
    NSAnimationContext::endGrouping();
}

}   // namespace

NSItemBar::NSItemBar() : NSItemBar(NSRect{}) {}

NSItemBar::NSItemBar(NSRect frame) : NSView(frame)
{
    setup();
}

NSItemBar::NSItemBar(NSRect frame, bool) : NSView(frame)
{
    setup();
}

void NSItemBar::setup()
{
    m_items = new NSMutableArray;
    // arrangeItems adds its animations to the bar's own layer, so the bar needs one.
    setWantsLayer(YES);
    registerForDraggedTypes(dragTypes());
    // Passing the bar as the object limits this to its own frame changes; those of other views do
    // not arrive.
    NSNotificationCenter::defaultCenter()->addObserver(this, sel_registerName("frameChanged:"),
                                                       NSViewFrameDidChangeNotification, this);
}

NSItemBar::~NSItemBar() = default;

void NSItemBar::dealloc()
{
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    // The items outlive the bar only if someone else holds them: they must
    // not point at it then.
    for (id object : *m_items)
        static_cast<NSBarItem*>(object)->m_itemBar = nullptr;
    NSRelease(m_items);
    m_items = nullptr;
    // The run loop holds its own reference, so releasing the timer would not stop it; it has to be
    // invalidated first.
    if (m_dragTimer) {
        m_dragTimer->invalidate();
        NSRelease(m_dragTimer);
        m_dragTimer = nullptr;
    }
    NSRelease(m_dragInfo);
    NSRelease(m_delegate);
    NSRelease(m_dataSource);
    NSView::dealloc();
}

NSArray* NSItemBar::dragTypes()
{
    return NSArray::arrayWithObjects({NSStringPboardType, NSFilenamesPboardType, NSPasteboardTypeBarItem});
}

NSArray* NSItemBar::representedObjects() const
{
    NSMutableArray* objects = NSMutableArray::array();
    // Items without a represented object are left out, so an index in this array need not match
    // one in items().
    for (id object : *m_items)
        if (id represented = static_cast<NSBarItem*>(object)->representedObject())
            objects->addObject(represented);
    return objects;
}

void NSItemBar::setDelegate(id delegate)
{
    // Retaining before releasing keeps the object alive when the same delegate is set again and
    // the bar holds the last reference.
    NSRetain(delegate);
    NSRelease(m_delegate);
    m_delegate = delegate;
}

void NSItemBar::setDataSource(id dataSource)
{
    NSRetain(dataSource);
    NSRelease(m_dataSource);
    m_dataSource = dataSource;
}

NSItemBarDelegate* NSItemBar::delegateInterface() const
{
    // An object that does not implement the interface gives null here, so callers treat it like no
    // delegate at all.
    return m_delegate ? dynamic_cast<NSItemBarDelegate*>(m_delegate) : nullptr;
}

NSItemBarDataSource* NSItemBar::dataSourceInterface() const
{
    return m_dataSource ? dynamic_cast<NSItemBarDataSource*>(m_dataSource) : nullptr;
}

// --- The list

void NSItemBar::addItem(NSBarItem* item)
{
    insertItem(item, NSInteger(m_items->count()));
}

void NSItemBar::insertItem(NSBarItem* item, NSInteger index)
{
    // The test is by identity. An item already in the list stays where it is and no callback is
    // sent; changing its place takes moveItem.
    if (!item || m_items->indexOfObjectIdenticalTo(item) != NSNotFound)
        return;
    const NSInteger count = NSInteger(m_items->count());
    // With three items, -1 becomes 0 and 9 becomes 3, which appends.
    index = index < 0 ? 0 : index > count ? count : index;
    NSItemBarDelegate* delegate = delegateInterface();
    if (delegate)
        delegate->itemBarWillAddItemToBar(this, item);
    m_items->insertObject(item, NSUInteger(index));
    item->setItemBar(this);
    // The delegate is looked up again because the callback above may have replaced it, which could
    // leave the earlier pointer dangling.
    if ((delegate = delegateInterface())) {
        delegate->itemBarDidAddItemToBar(this, item);
        delegate->itemBarItemsChanged(this);
    }
}

// The delegate sees a move as an addition only, since the item is taken out of its old list
// without the removal callbacks. The index counts in the list after that removal: moving A to 2 in
// A, B, C gives B, C, A.
void NSItemBar::moveItem(NSBarItem* item, NSInteger index)
{
    if (!item)
        return;
    item->invalidate();
    // The lists may hold the only references, so the item is kept alive between leaving one and
    // entering the other.
    NSRetain(item);
    // An item from another bar leaves that bar's list too, so no bar keeps
    // an item that sits in another.
    if (NSItemBar* other = item->itemBar(); other && other != this)
        other->m_items->removeObjectIdenticalTo(item);
    m_items->removeObjectIdenticalTo(item);
    insertItem(item, index);
    item->release();
}

void NSItemBar::removeItem(NSBarItem* item)
{
    if (!item || m_items->indexOfObjectIdenticalTo(item) == NSNotFound)
        return;
    if (NSItemBarDelegate* delegate = delegateInterface())
        delegate->itemBarWillRemoveItemFromBar(this, item);
    // Keeps the item valid for the callbacks that follow its removal from the list.
    NSRetain(item);
    item->setItemBar(nullptr);
    m_items->removeObjectIdenticalTo(item);
    if (NSItemBarDelegate* delegate = delegateInterface()) {
        delegate->itemBarDidRemoveItemFromBar(this, item);
        delegate->itemBarItemsChanged(this);
    }
    item->release();
}

void NSItemBar::removeAllItems()
{
    // Taking the first item each time avoids walking a list that shrinks, and removeItem sends the
    // delegate its callbacks for each one.
    while (m_items->count() > 0)
        removeItem(static_cast<NSBarItem*>(m_items->objectAtIndex(0)));
}

NSBarItem* NSItemBar::itemAtIndex(NSInteger index) const
{
    // Caught before the cast below would turn a negative index into a huge unsigned one. Past the
    // end, objectAtIndex raises by itself.
    if (index < 0)
        NSException::raise(NSRangeException, "index %ld beyond bounds", long(index));
    return static_cast<NSBarItem*>(m_items->objectAtIndex(NSUInteger(index)));
}

NSInteger NSItemBar::indexOfItem(const NSBarItem* item) const
{
    const NSUInteger index = m_items->indexOfObjectIdenticalTo(item);
    return index == NSNotFound ? NSInteger(NSNotFound) : NSInteger(index);
}

void NSItemBar::reloadData()
{
    NSItemBarDataSource* source = dataSourceInterface();
    // Checked before anything changes, so a bar without a data source keeps its items when this
    // raises.
    if (!source)
        NSException::raise(NSInternalInconsistencyException, "NSItemBar has no data source.");
    // Stays set through the additions and the layout, so a delegate called from them can tell a
    // reload from a single change.
    m_reloadingData = YES;
    // The old items leave quietly, but they do leave: one still being
    // dragged must not find its way back into this bar.
    NSMutableArray* old = m_items;
    // The new list is in place before the old items are unlinked, so code reached from setItemBar
    // finds an empty bar and not a half-cleared one. The delegate gets no removal callbacks for
    // the old items, but does get those for the additions.
    m_items = new NSMutableArray;
    for (id object : *old)
        static_cast<NSBarItem*>(object)->setItemBar(nullptr);
    old->release();
    const NSInteger count = source->itemBarItemCount(this);
    for (NSInteger i = 0; i < count; ++i)
        if (NSBarItem* item = source->itemBarCreatetem(this, i))
            addItem(item);
    arrangeItems();
    m_reloadingData = NO;
}

// --- Layout

void NSItemBar::arrangeItems()
{
    const double now = CFAbsoluteTimeGetCurrent();
    // A pass animated at 10.00 makes a request at 10.10 wait the remaining 0.15 seconds. Only
    // animated passes record their time, so one without animation holds up nothing after it,
    // though it may itself have to wait.
    if (m_arrangeTime > 0 && now - m_arrangeTime < kArrangeInterval) {
        // The slide still runs: this request waits for its end rather than
        // being lost (tabs shown or hidden just after a pass would stay
        // misplaced otherwise).
        m_deferredDuration = m_animationDuration;
        // One call is scheduled however many requests come in; each of them overwrites the
        // duration, so the last one's counts.
        if (!m_arrangeDeferred) {
            m_arrangeDeferred = YES;
            performSelector(sel_registerName("runDeferredArrange:"), nullptr, kArrangeInterval - (now - m_arrangeTime));
        }
        return;
    }
    if (m_animationDuration > 0)
        m_arrangeTime = now;
    NSRect rect{m_itemOffset, NSMakeSize(0, bounds().size.height)};
    double total = 0;
    const NSUInteger count = m_items->count();
    for (NSUInteger i = 0; i < count; ++i) {
        auto* item = static_cast<NSBarItem*>(m_items->objectAtIndex(i));
        if (item->isHidden())
            continue;
        rect.size.width = item->frame().size.width;
        // Opens the gap for a drop: with margin 4 and an indicator 64 wide, this item and those
        // after it move 68 points right. It comes before the superview test so that a dragged
        // item, which is out of the view, still opens the gap at its own index.
        if (NSInteger(i) == m_dropTrackingIndex)
            rect.origin.x += m_itemMargin + m_dropIndicatorWidth;
        if (item->superview() != this)
            continue;
        rect = CGUtilities::CGRectTruncate(rect);
        // Collects the width for m_resizeToWidth: three items 64 wide with margin 4 give 3 x 66 =
        // 198. The item offset and the drop gap are not counted.
        total += item->frame().size.width + m_itemMargin / 2;
        if (!sameRect(item->frame(), rect)) {
            // Height 0 is the mark invalidate leaves on an item: it goes straight to its place
            // instead of sliding there from an old one.
            if (m_animationDuration > 0 && item->frame().size.height > 0) {
                // This animation is given no start or end values and moves nothing itself;
                // placeItem does that. With the bar as its delegate, its end is reported through
                // animationDidStop:finished:.
                CABasicAnimation* animation = CABasicAnimation::animation();
                animation->setDelegate(this);
                animation->setDuration(m_animationDuration);
                animation->setBeginTime(0);
                layer()->addAnimation(animation, "frame"_ns);
                placeItem(item, rect, m_animationDuration);
            } else {
                placeItem(item, rect, 0);
            }
        }
        item->m_itemIndex = int32_t(i);
        // Half the margin separates neighbours: with margin 4, items 64 wide start at 0, 66 and
        // 132. A margin of 0 or less is taken whole, so -6 makes them overlap by 6 points.
        rect.origin.x +=
            item->frame().size.width + (m_itemMargin > 0 ? std::nearbyint(m_itemMargin / 2) : m_itemMargin);
    }
    // The bar keeps its width while a drag is tracked, and neither the size nor the delegate's
    // resize callback follows until a later pass.
    if (m_resizeToWidth && !m_trackingDrag) {
        setFrameSize(NSMakeSize(CGFloat(std::nearbyint(total)), frame().size.height));
        if (NSItemBarDelegate* delegate = delegateInterface())
            delegate->itemBarResized(this);
    }
}

void NSItemBar::runDeferredArrange(id)
{
    if (!m_arrangeDeferred)
        return;
    // Cleared before the pass, so that arrangeItems can schedule another call if the interval has
    // not quite run out.
    m_arrangeDeferred = NO;
    const float saved = m_animationDuration;
    // The duration of the put-off request applies to this pass only; the bar's own setting comes
    // back afterwards.
    m_animationDuration = m_deferredDuration;
    arrangeItems();
    m_animationDuration = saved;
}

void NSItemBar::arrangeItemsWithDuration(float duration)
{
    // With an empty list nothing runs, so a bar that resizes to its width keeps its size here,
    // whereas arrangeItems would shrink it to 0.
    if (m_items->count() == 0)
        return;
    const float saved = m_animationDuration;
    // Swapped in for this call only. If the pass is put off, arrangeItems has already saved this
    // duration in m_deferredDuration, so restoring the old one loses nothing.
    m_animationDuration = duration;
    arrangeItems();
    m_animationDuration = saved;
}

// Items follow the bar's height but keep their positions and widths, so no layout pass is needed
// here.
void NSItemBar::frameChanged(NSNotification*)
{
    const CGFloat height = frame().size.height;
    for (id object : *m_items) {
        auto* item = static_cast<NSBarItem*>(object);
        item->setFrameSize(NSMakeSize(item->frame().size.width, height));
    }
}

// --- Contextual menu

NSFont* NSItemBar::contextualMenuFont()
{
    return NSFont::systemFontOfSize(11);
}

void NSItemBar::popupContextualMenu(NSEvent* event)
{
    auto* menu = NSAutorelease(new NSMenu(""_ns));
    if (NSItemBarDelegate* delegate = delegateInterface())
        if (!delegate->itemBarWillPopupContextualMenu(this, menu))
            return;
    // The dividing line is added only when the delegate put entries in the menu; otherwise it
    // would stand at the top.
    if (menu->numberOfItems() > 0)
        menu->addItem(NSMenuItem::separatorItem());
    menu->addItem(NSMenuItemUtilities::itemWithTitle("Add Separator"_ns, sel_registerName("addSeparatorItem:"), this));
    NSMenu::popUpContextMenu(menu, event, this, contextualMenuFont());
}

void NSItemBar::addSeparatorItem(id)
{
    NSItemBarDataSource* source = dataSourceInterface();
    if (!source)
        return;
    // The data source is asked first, with the index the separator will get at the end of the
    // list. The bar adds its item only on YES, which keeps the two in step.
    if (source->itemBarInsertObjectForIdentifier(this, NSSeparatorBarItem::stringValue(),
                                                 NSInteger(m_items->count()))) {
        addItem(NSSeparatorBarItem::separator());
        arrangeItems();
    }
}

void NSItemBar::mouseDown(NSEvent* event)
{
    // Control is the Super key here and Command the Ctrl key, so a
    // Super-click opens the menu and Command-drags stay free for arranging.
    if (event && NSEventUtilities::isControlKeyDown(event))
        popupContextualMenu(event);
    NSView::mouseDown(event);
}

void NSItemBar::rightMouseDown(NSEvent* event)
{
    popupContextualMenu(event);
    NSView::rightMouseDown(event);
}

// Registers how an interface file creates a bar: by class name, with the frame read from its
// properties.
NS_NIB_CLASS(NSItemBar,
             {"NSItemBar",
              [](const NSDictionary* properties) -> id {
                  return new NSItemBar(ControlsNib::frameOf(properties), true);
              },
              {}});
