// NSMenu: a list of items shown as a QMenu when it pops up.
//
// An item's action goes to its target, or with a nil target along the
// responder chain (NSApplication::sendAction; a menu a view opens starts at
// that view's window's first responder). With autoenablesItems (the
// default), each item is enabled when its action has a receiver that does
// not refuse it through validateMenuItem:; an item without an action is
// enabled when it has a submenu. The delegate (not retained) is sent
// menuNeedsUpdate:, menuWillOpen: and menuDidClose: by name. The action of
// the chosen item is sent after the menu closed. Main thread only.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/CoreFoundation/NSArray.h"

#include <functional>

class NSEvent;
class NSFont;
class NSView;

class NSMenu : public NSObject {
    NS_DECLARE_CLASS(NSMenu, NSObject)
public:
    explicit NSMenu(const NSString* title);   // initWithTitle: (nil: empty)
    NSMenu() : NSMenu(nullptr) {}

    NSString* title() const { return m_title; }
    void setTitle(const NSString* title);

    // The menu retains its items; an item belongs to one menu at a time.
    void addItem(NSMenuItem* item);
    void insertItem(NSMenuItem* item, NSInteger index);
    // A new item (retained by the menu, not by the caller).
    NSMenuItem* addItemWithTitle(const NSString* title, SEL action, const NSString* keyEquivalent);
    NSMenuItem* insertItemWithTitle(const NSString* title, SEL action, const NSString* keyEquivalent, NSInteger index);
    void removeItem(NSMenuItem* item);
    void removeItemAtIndex(NSInteger index);
    void removeAllItems();
    NSInteger numberOfItems() const;
    NSArray* itemArray() const { return m_items; }
    // nil outside the list.
    NSMenuItem* itemAtIndex(NSInteger index) const;
    NSMenuItem* itemWithTitle(const NSString* title) const;
    NSMenuItem* itemWithTag(NSInteger tag) const;
    // -1 when absent.
    NSInteger indexOfItem(const NSMenuItem* item) const;
    NSInteger indexOfItemWithTitle(const NSString* title) const;
    NSInteger indexOfItemWithTag(NSInteger tag) const;
    NSInteger indexOfItemWithRepresentedObject(const NSObject* object) const;
    NSInteger indexOfItemWithSubmenu(const NSMenu* submenu) const;
    NSMenu* supermenu() const { return m_supermenu; }
    void setSupermenu(NSMenu* menu) { m_supermenu = menu; }

    BOOL autoenablesItems() const { return m_autoenables; }
    void setAutoenablesItems(BOOL flag) { m_autoenables = flag; }
    // With autoenablesItems, enables and disables the items as above.
    void update();
    // Retained; the items' text is drawn in it.
    NSFont* font() const { return m_font; }
    void setFont(NSFont* font);
    CGFloat minimumWidth() const { return m_minimumWidth; }
    void setMinimumWidth(CGFloat width) { m_minimumWidth = width; }
    id delegate() const { return m_delegate; }
    void setDelegate(id delegate) { m_delegate = delegate; }

    // Finds an enabled item whose key equivalent the key event types (in
    // submenus too) and sends its action; YES when one did.
    BOOL performKeyEquivalent(NSEvent* event);
    // Sends the item's action as a click of it would.
    void performActionForItemAtIndex(NSInteger index);
    // Shows the menu at the event's location in the view (the pointer when
    // the event has none), runs it, then sends the chosen item's action.
    static void popUpContextMenu(NSMenu* menu, NSEvent* event, NSView* view);
    static void popUpContextMenu(NSMenu* menu, NSEvent* event, NSView* view, NSFont* font);
    // Shows the menu with the item at the location (in the view; nil: the
    // screen); YES when an item was chosen.
    BOOL popUpMenuPositioningItem(NSMenuItem* item, NSPoint location, NSView* view);
    void cancelTracking();
    // Not a platform call: closes every menu that is open, innermost first,
    // so that the loops they track the pointer in return.
    static void cancelAllTracking();
    // There is no menu bar on the desktops this runs on.
    static CGFloat menuBarHeight() { return 0; }

    // Not a platform call: tests answer popups in place of a user. The
    // presenter gets the menu and the screen location and answers the
    // chosen item (nil: dismissed). nil restores the real menus.
    using Presenter = std::function<NSMenuItem*(NSMenu* menu, NSPoint screenLocation)>;
    static void setPresenterForTesting(Presenter presenter);

protected:
    ~NSMenu() override;

private:
    BOOL popUp(NSPoint screenLocation, NSView* view, NSFont* font);
    void sendActionOfItem(NSMenuItem* item, NSView* view);

    NSString* m_title;
    NSMutableArray* m_items;
    NSMenu* m_supermenu = nullptr;
    NSFont* m_font = nullptr;
    id m_delegate = nullptr;
    CGFloat m_minimumWidth = 0;
    BOOL m_autoenables = YES;
    void* m_tracking = nullptr;   // the QMenu while it runs
};
