/*
 * Keeps a menu item's contents and the references to them. The title and key equivalent are stored
 * as copies, with nil turned into an empty string, so code here reads them without a nil check.
 * The retaining setters take the new reference before they drop the old one, so setting the
 * current value again cannot free it.
 */
#include "Platform/AppKit/NSMenuItem.h"

#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSView.h"

NS_DEFINE_CLASS(NSMenuItem, NSObject)

NSMenuItem::NSMenuItem(const NSString* title, SEL action, const NSString* keyEquivalent)
    : m_title(title ? title->copy() : NSString::string()->copy()),
      m_action(action),
      m_keyEquivalent(keyEquivalent ? keyEquivalent->copy() : NSString::string()->copy()),
      m_keyModifiers(NSEventModifierFlagCommand)
{
}

NSMenuItem::~NSMenuItem()
{
    NSRelease(m_title);
    NSRelease(reinterpret_cast<NSObject*>(m_attributedTitle));
    NSRelease(m_keyEquivalent);
    NSRelease(m_representedObject);
    if (m_submenu) {
        // The submenu can outlive the item if something else retains it, so it must not keep
        // pointing at a menu it no longer hangs from.
        m_submenu->setSupermenu(nullptr);
        m_submenu->release();
    }
    NSRelease(m_image);
    NSRelease(m_toolTip);
    NSRelease(m_view);
}

void NSMenuItem::setView(NSView* view)
{
    NSRetain(view);
    NSRelease(m_view);
    m_view = view;
}

NSMenuItem* NSMenuItem::separatorItem()
{
    auto* item = new NSMenuItem(nullptr, nullptr, nullptr);
    item->m_separator = YES;
    item->m_enabled = NO;
    return NSAutorelease(item);
}

void NSMenuItem::setTitle(const NSString* title)
{
    NSString* copy = title ? title->copy() : NSString::string()->copy();
    NSRelease(m_title);
    m_title = copy;
}

void NSMenuItem::setAttributedTitle(NSAttributedString* title)
{
    auto* object = reinterpret_cast<NSObject*>(title);
    NSRetain(object);
    NSRelease(reinterpret_cast<NSObject*>(m_attributedTitle));
    m_attributedTitle = title;
}

void NSMenuItem::setKeyEquivalent(const NSString* key)
{
    NSString* copy = key ? key->copy() : NSString::string()->copy();
    NSRelease(m_keyEquivalent);
    m_keyEquivalent = copy;
}

void NSMenuItem::setRepresentedObject(id object)
{
    NSRetain(object);
    NSRelease(m_representedObject);
    m_representedObject = object;
}

// The old submenu's back pointer is cleared before the new one is set, so passing the current
// submenu again leaves the pointer set. An item in no menu passes on nil.
void NSMenuItem::setSubmenu(NSMenu* menu)
{
    NSRetain(menu);
    if (m_submenu) {
        m_submenu->setSupermenu(nullptr);
        m_submenu->release();
    }
    m_submenu = menu;
    if (menu)
        menu->setSupermenu(m_menu);
}

void NSMenuItem::setImage(NSImage* image)
{
    NSRetain(image);
    NSRelease(m_image);
    m_image = image;
}

void NSMenuItem::setToolTip(const NSString* tip)
{
    // Unlike the title, a nil tip stays nil, so "no tip" and an empty tip remain distinct.
    NSString* copy = tip ? tip->copy() : nullptr;
    NSRelease(m_toolTip);
    m_toolTip = copy;
}

NSString* NSMenuItem::copyDescription() const
{
    return NSRetain(NSString::stringWithFormat("<NSMenuItem: %s, action %s, tag %ld>", m_title->UTF8String(),
                                               sel_getName(m_action), static_cast<long>(m_tag)));
}
