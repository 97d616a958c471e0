// The base bar item and the item made from an interface file.
#include "Units/Cocoa/Controls/UItemBar.h"

#include "Platform/AppKit/NSControl.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSTrackingArea.h"
#include "Platform/QuartzCore/CAAnimation.h"
#include "Units/Cocoa/NSEventUtilities.h"

#include <string>

NS_DEFINE_CLASS(NSBarItem, NSView)
NS_DEFINE_CLASS(NSNIBBarItem, NSBarItem, NS_METHOD(NSNIBBarItem, "setBaseView:", setBaseView))

NSBarItem::NSBarItem() : NSBarItem(NSRect{}) {}

NSBarItem::NSBarItem(NSRect frame) : NSView(frame)
{
    // Lets items accept the same drags as the bar, whose static list is used so that no bar need
    // exist yet.
    registerForDraggedTypes(NSItemBar::dragTypes());
}

NSBarItem::NSBarItem(CGFloat width) : NSBarItem(NSMakeRect(0, 0, width, 0)) {}

NSBarItem::NSBarItem(NSView* view) : NSView(view ? view->bounds() : NSRect{})
{
    if (view) {
        // The item starts at the view's own size, and the mask makes the view follow when the item
        // is resized.
        view->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
        addSubview(view);
    }
}

NSBarItem::~NSBarItem() = default;

void NSBarItem::dealloc()
{
    NSRelease(m_representedObject);
    m_representedObject = nullptr;
    // The bar is not retained by the item, so the pointer is cleared without a release.
    m_itemBar = nullptr;
    if (m_trackingArea) {
        removeTrackingArea(m_trackingArea);
        NSRelease(m_trackingArea);
        m_trackingArea = nullptr;
    }
    NSView::dealloc();
}

void NSBarItem::setItemBar(NSItemBar* bar)
{
    m_itemBar = bar;
    if (!bar) {
        if (superview())
            removeFromSuperview();
        return;
    }
    // Leaving the old superview drops its hold on the item, which may be the last one; this retain
    // keeps the item alive until the new bar has it and is balanced at the end.
    NSRetain(this);
    if (superview())
        removeFromSuperview();
    const float duration = bar->animationDuration();
    if (duration > 0) {
        // Made invisible before it is added, so that it does not flash at full strength ahead of
        // the fade.
        setAlphaValue(0);
        bar->addSubview(this);
        CABasicAnimation* fade = CABasicAnimation::animation();
        fade->setDuration(duration);
        // The key must be the property's name: the animator looks the animation up under it when
        // alphaValue is set, and so uses the bar's duration.
        setAnimations(NSDictionary::dictionaryWithObject(fade, "alphaValue"_ns));
        animator()->setAlphaValue(1);
    } else {
        bar->addSubview(this);
    }
    release();
}

void NSBarItem::setRepresentedObject(id object)
{
    // Retained before the old object is released, since both may be the same one.
    NSRetain(object);
    NSRelease(m_representedObject);
    m_representedObject = object;
}

void NSBarItem::setEnabled(BOOL flag)
{
    m_enabled = flag;
    // Reaches direct subviews that are controls; controls nested deeper keep their state.
    for (id view : *subviews())
        if (view->isKindOfClass(NSControl::classObject()))
            static_cast<NSControl*>(view)->setEnabled(flag);
}

void NSBarItem::setWidth(CGFloat width)
{
    setFrameSize(NSMakeSize(width, frame().size.height));
}

NSRect NSBarItem::boundingFrame() const
{
    if (!m_itemBar)
        return frame();
    const CGFloat margin = m_itemBar->itemMargin();
    // A negative inset enlarges: with a margin of 2, the frame (10, 0, 50, 20) becomes (8, -2, 54,
    // 24).
    return NSInsetRect(frame(), -margin, -margin);
}

void NSBarItem::invalidate()
{
    setFrameSize(NSMakeSize(frame().size.width, 0));
}

void NSBarItem::mouseDown(NSEvent* event)
{
    m_mouseDownLocation = convertPoint(event->locationInWindow(), nullptr);
}

BOOL NSBarItem::mouseDraggedShouldArrange(NSEvent* event)
{
    if (!m_itemBar)
        return YES;
    // A bar that needs edit mode refuses here whatever keys are down; the Command key matters only
    // for the other bars.
    if (m_itemBar->arrangingRequiresEditMode())
        return NO;
    return !m_itemBar->arrangingRequiresCommandKey() || NSEventUtilities::isCommandKeyDown(event);
}

void NSBarItem::updateTrackingAreas()
{
    const NSTrackingAreaOptions flags = trackingActivityFlags();
    if (flags == 0)
        return;
    if (m_trackingArea) {
        removeTrackingArea(m_trackingArea);
        m_trackingArea->release();
    }
    // A tracking area keeps the rectangle it was made with, so a new one is built for the current
    // bounds. The option is added, not or-ed, so trackingActivityFlags must not contain it
    // already: 1 + 1 would give 2, a different option.
    m_trackingArea = new NSTrackingArea(bounds(), flags + NSTrackingMouseEnteredAndExited, this, nullptr);
    addTrackingArea(m_trackingArea);
}

// --- NSNIBBarItem

NSNIBBarItem::NSNIBBarItem(CGFloat width) : NSBarItem(width) {}

NSNIBBarItem* NSNIBBarItem::newWithNibName(const NSString* nibName, CGFloat width)
{
    auto* item = new NSNIBBarItem(width);
    // The file's objects live in the autoreleased list; the outlet keeps its own.
    NSArray* topLevelObjects = nullptr;
    // The item is the nib's owner, so loading connects the outlet through setBaseView, which
    // retains the view.
    NSBundleNibLoading::loadNibNamed(nullptr, nibName, item, &topLevelObjects);
    NSView* base = item->m_baseView;
    if (!base) {
        // The caller gets no item when this throws, so the reference made above is given up here.
        // On success the caller owns the returned item.
        item->release();
        const std::string name = nibName ? nibName->UTF8String() : "";
        throw NSException(NSInternalInconsistencyException,
                          "NSBundle could not connect the IBOutlet \"baseView\" from the NIB " + name + ".");
    }
    base->setFrame(item->bounds());
    base->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    item->addSubview(base);
    return item;
}

NSNIBBarItem::~NSNIBBarItem()
{
    NSRelease(m_baseView);
}

void NSNIBBarItem::setBaseView(NSView* view)
{
    NSRetain(view);
    NSRelease(m_baseView);
    m_baseView = view;
}
