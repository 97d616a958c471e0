// NSMenuItem: one entry of a menu. The target is not retained; the
// represented object, submenu, image and attributed title are. An item with
// an attributed title shows that text in the font of its first character
// (NSFontAttributeName), where Qt's menus allow a font per item. An item
// with a view (retained) shows the view as its row in place of its title,
// image and key equivalent; the view takes the row's clicks, and the
// item's action is not sent for them.
#pragma once

#include "Platform/CoreFoundation/NSObject.h"
#include "Platform/CoreFoundation/NSString.h"

class NSAttributedString;
class NSImage;
class NSMenu;
class NSView;

using NSControlStateValue = NSInteger;
inline constexpr NSControlStateValue NSControlStateValueMixed = -1;
inline constexpr NSControlStateValue NSControlStateValueOff = 0;
inline constexpr NSControlStateValue NSControlStateValueOn = 1;
inline constexpr NSControlStateValue NSMixedState = NSControlStateValueMixed;
inline constexpr NSControlStateValue NSOffState = NSControlStateValueOff;
inline constexpr NSControlStateValue NSOnState = NSControlStateValueOn;

class NSMenuItem : public NSObject {
    NS_DECLARE_CLASS(NSMenuItem, NSObject)
public:
    // initWithTitle:action:keyEquivalent: (nil strings count as empty).
    NSMenuItem(const NSString* title, SEL action, const NSString* keyEquivalent);
    static NSMenuItem* separatorItem();   // autoreleased

    NSString* title() const { return m_title; }
    void setTitle(const NSString* title);
    NSAttributedString* attributedTitle() const { return m_attributedTitle; }
    void setAttributedTitle(NSAttributedString* title);   // retained
    SEL action() const { return m_action; }
    void setAction(SEL action) { m_action = action; }
    id target() const { return m_target; }
    void setTarget(id target) { m_target = target; }
    // A key and the modifiers (Command by default), shown beside the title;
    // the main menu's key equivalents also work as shortcuts.
    NSString* keyEquivalent() const { return m_keyEquivalent; }
    void setKeyEquivalent(const NSString* key);
    NSUInteger keyEquivalentModifierMask() const { return m_keyModifiers; }
    void setKeyEquivalentModifierMask(NSUInteger mask) { m_keyModifiers = mask; }
    NSInteger tag() const { return m_tag; }
    void setTag(NSInteger tag) { m_tag = tag; }
    NSControlStateValue state() const { return m_state; }
    void setState(NSControlStateValue state) { m_state = state; }
    id representedObject() const { return m_representedObject; }
    void setRepresentedObject(id object);
    NSMenu* submenu() const { return m_submenu; }
    void setSubmenu(NSMenu* menu);
    BOOL hasSubmenu() const { return m_submenu != nullptr; }
    BOOL isEnabled() const { return m_enabled; }
    void setEnabled(BOOL flag) { m_enabled = flag; }
    BOOL isHidden() const { return m_hidden; }
    void setHidden(BOOL flag) { m_hidden = flag; }
    BOOL isSeparatorItem() const { return m_separator; }
    NSImage* image() const { return m_image; }
    void setImage(NSImage* image);
    NSInteger indentationLevel() const { return m_indentation; }
    void setIndentationLevel(NSInteger level) { m_indentation = level < 0 ? 0 : (level > 15 ? 15 : level); }
    NSString* toolTip() const { return m_toolTip; }
    void setToolTip(const NSString* tip);
    NSView* view() const { return m_view; }
    void setView(NSView* view);
    // Whether the mouse is over the item's row in an open menu (for a
    // view that draws its own highlight).
    BOOL isHighlighted() const { return m_highlighted; }
    void setHighlighted(BOOL flag) { m_highlighted = flag; }
    // The menu that holds the item; not retained.
    NSMenu* menu() const { return m_menu; }
    void setMenu(NSMenu* menu) { m_menu = menu; }

    NSString* copyDescription() const override;

protected:
    ~NSMenuItem() override;

private:
    NSString* m_title;
    NSAttributedString* m_attributedTitle = nullptr;
    SEL m_action;
    id m_target = nullptr;
    NSString* m_keyEquivalent;
    NSUInteger m_keyModifiers;
    NSInteger m_tag = 0;
    NSControlStateValue m_state = NSControlStateValueOff;
    id m_representedObject = nullptr;
    NSMenu* m_submenu = nullptr;
    NSImage* m_image = nullptr;
    NSString* m_toolTip = nullptr;
    NSMenu* m_menu = nullptr;
    NSView* m_view = nullptr;
    NSInteger m_indentation = 0;
    BOOL m_enabled = YES;
    BOOL m_hidden = NO;
    BOOL m_separator = NO;
    BOOL m_highlighted = NO;
};
