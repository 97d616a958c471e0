/*
 * Draws a tab that, once selected, widens to make room for a disclosure triangle and answers a
 * click with its menu. A change of selection measures the tab again and has the bar lay out its
 * items; the hover flag set by mouseEntered decides whether drawRect adds the bevel.
 */
#include "Application/PopupTabBarItem.h"

#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSMenu.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"
#include "Units/Cocoa/NSDrawingThemes.h"

NS_DEFINE_CLASS(NSPopupTabBarItem, NSThemeTabBarItem)

NSPopupTabBarItem::NSPopupTabBarItem(const NSString* title, const NSString* identifier)
    : NSThemeTabBarItem(title, identifier)
{
}

NSPopupTabBarItem::~NSPopupTabBarItem()
{
    NSRelease(m_contextualMenu);
}

void NSPopupTabBarItem::setContextualMenu(NSMenu* menu)
{
    // Retained before the old one is released, so setting the menu the tab already has cannot
    // destroy it.
    NSRetain(menu);
    NSRelease(m_contextualMenu);
    m_contextualMenu = menu;
}

NSFont* NSPopupTabBarItem::contextualMenuFont()
{
    return NSFont::systemFontOfSize(11);
}

void NSPopupTabBarItem::adjustWidth()
{
    NSThemeTabBarItem::adjustWidth();
    if (isSelected())
        setWidth(frame().size.width + 12);
}

void NSPopupTabBarItem::selectionChanged()
{
    adjustWidth();
    if (NSTabBar* bar = tabBar())
        bar->arrangeItems();
}

void NSPopupTabBarItem::mouseDown(NSEvent* event)
{
    if (isSelected() && m_contextualMenu) {
        NSMenu::popUpContextMenu(m_contextualMenu, event, this, contextualMenuFont());
        return;
    }
    NSThemeTabBarItem::mouseDown(event);
}

void NSPopupTabBarItem::mouseEntered(NSEvent* event)
{
    NSThemeTabBarItem::mouseEntered(event);
    if (isSelected()) {
        m_mouseHovering = true;
        setNeedsDisplay(YES);
    }
}

void NSPopupTabBarItem::mouseExited(NSEvent* event)
{
    // Tests the flag, not the selection: a tab deselected under the pointer still loses its hover
    // state.
    if (m_mouseHovering) {
        m_mouseHovering = false;
        setNeedsDisplay(YES);
    }
    NSThemeTabBarItem::mouseExited(event);
}

void NSPopupTabBarItem::drawRect(NSRect dirtyRect)
{
    NSThemeTabBarItem::drawRect(dirtyRect);
    if (!isSelected())
        return;
    if (m_mouseHovering)
        NSDrawingThemes::NSDrawRecessedBevel(NSInsetRect(bounds(), 0, 2), 0);
    const NSRect content = contentFrame();
    // With the content ending at x 90 the triangle spans 82 to 88, leaving 2 points free.
    NSRect triangle = NSMakeRect(NSMaxX(content) - 2 - 6, 0, 6, 6);
    triangle = CGUtilities::CGRectCenterY(triangle, bounds());
    NSDrawingThemes::NSDrawRecessedDiscolsureTriangle(triangle, 0);
}
