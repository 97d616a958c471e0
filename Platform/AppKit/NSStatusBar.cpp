// The portable part of status items: their settings and the bar's list. The
// tray icon is in Qt/NSStatusBarQt.cpp.
#include "Platform/AppKit/NSStatusBar.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSMenu.h"

NS_DEFINE_CLASS(NSStatusItem, NSObject, NS_METHOD(NSStatusItem, "performClick:", performClick))
NS_DEFINE_CLASS(NSStatusBar, NSObject)

NSStatusItem::~NSStatusItem()
{
    // The item leaves the bar first, while its menu, images and strings are still held. The target
    // is not retained and so not released here.
    detachFromStatusBar();
    NSRelease(m_menu);
    NSRelease(m_image);
    NSRelease(m_alternateImage);
    NSRelease(m_toolTip);
    NSRelease(m_title);
}

void NSStatusItem::setMenu(NSMenu* menu)
{
    // Retained before the old menu is released, so that setting the same menu again cannot free
    // it. The icon needs no refresh, as performClick reads the menu at the click.
    NSRetain(menu);
    NSRelease(m_menu);
    m_menu = menu;
}

void NSStatusItem::setImage(NSImage* image)
{
    NSRetain(image);
    NSRelease(m_image);
    m_image = image;
    refreshIcon();
}

void NSStatusItem::setAlternateImage(NSImage* image)
{
    NSRetain(image);
    NSRelease(m_alternateImage);
    m_alternateImage = image;
    refreshIcon();
}

void NSStatusItem::setToolTip(const NSString* toolTip)
{
    // Copied before the old string is released, since the caller may pass this item's own tool
    // tip.
    NSString* copy = toolTip ? toolTip->copy() : nullptr;
    NSRelease(m_toolTip);
    m_toolTip = copy;
    refreshIcon();
}

void NSStatusItem::setTitle(const NSString* title)
{
    NSString* copy = title ? title->copy() : nullptr;
    NSRelease(m_title);
    m_title = copy;
    refreshIcon();
}

void NSStatusItem::performClick(id)
{
    if (!m_enabled || !m_statusBar)
        return;
    // A menu takes precedence: while one is set, the action is not sent from here.
    if (m_menu) {
        popUpStatusItemMenu(m_menu);
        return;
    }
    if (m_action && NSApp)
        NSApp->sendAction(m_action, m_target, this);
}

NSStatusBar* NSStatusBar::systemStatusBar()
{
    static NSStatusBar* bar = new NSStatusBar;
    return bar;
}

NSStatusItem* NSStatusBar::statusItemWithLength(CGFloat length)
{
    auto* item = new NSStatusItem(this, length);
    return NSAutorelease(item);
}

void NSStatusBar::removeStatusItem(NSStatusItem* item)
{
    // An item already removed has no bar, so a second call does nothing.
    if (item && item->statusBar() == this)
        item->detachFromStatusBar();
}

// The bar stores no items, so there is nothing to take out.
void NSStatusBar::itemGone(NSStatusItem*) {}
