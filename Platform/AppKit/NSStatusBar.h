// NSStatusBar and NSStatusItem: an icon in the desktop's tray (a
// QSystemTrayIcon) that opens its menu on a click.
//
// The menu opens as our own popup menu at the icon, not as a menu handed to
// the tray: menus a tray shows for a program over D-Bus cannot hold views,
// and the status menu's rows do. Where the desktop has no tray, isAvailable
// answers NO and the item shows nowhere; it keeps its settings and shows
// once a tray appears.
//
// Knowingly different: the length is kept but the tray decides the icon's
// size; a title shows as the tool tip's first line where no image is set,
// since a tray icon has no text. Main thread only.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/CoreFoundation/NSObject.h"
#include "Platform/CoreFoundation/NSString.h"

#include <functional>

class NSImage;
class NSMenu;
class NSStatusBar;

inline constexpr CGFloat NSVariableStatusItemLength = -1;
inline constexpr CGFloat NSSquareStatusItemLength = -2;

class NSStatusItem : public NSObject {
    NS_DECLARE_CLASS(NSStatusItem, NSObject)
public:
    // The bar that made it; nil once removed.
    NSStatusBar* statusBar() const { return m_statusBar; }
    CGFloat length() const { return m_length; }
    void setLength(CGFloat length) { m_length = length; }

    // Retained. A click on the icon opens it (popUpStatusItemMenu); with no
    // menu a click sends the action.
    NSMenu* menu() const { return m_menu; }
    void setMenu(NSMenu* menu);
    SEL action() const { return m_action; }
    void setAction(SEL action) { m_action = action; }
    id target() const { return m_target; }   // not retained
    void setTarget(id target) { m_target = target; }

    // Retained. With highlight mode on, the alternate image shows while the
    // menu is open.
    NSImage* image() const { return m_image; }
    void setImage(NSImage* image);
    NSImage* alternateImage() const { return m_alternateImage; }
    void setAlternateImage(NSImage* image);
    BOOL highlightMode() const { return m_highlightMode; }
    void setHighlightMode(BOOL flag) { m_highlightMode = flag; }
    // A disabled item ignores clicks.
    BOOL isEnabled() const { return m_enabled; }
    void setEnabled(BOOL flag) { m_enabled = flag; }
    NSString* toolTip() const { return m_toolTip; }
    void setToolTip(const NSString* toolTip);
    NSString* title() const { return m_title; }
    void setTitle(const NSString* title);

    // Whether the desktop has a tray to show the item in.
    BOOL isAvailable() const;
    // Whether the item shows in a tray now.
    BOOL isVisible() const;
    // Opens the menu below (or, near the bottom of the screen, above) the
    // icon, runs it and sends the chosen item's action. Returns when the
    // menu has closed.
    void popUpStatusItemMenu(NSMenu* menu);

    // Not platform calls. The icon's frame on the screen (screen
    // coordinates, origin bottom left); NSZeroRect when it shows nowhere.
    NSRect screenFrame() const;
    // What a click on the icon does (tests, and the tray's own signal).
    void performClick(id sender);
    // Whether the menu is open now (the alternate image shows).
    BOOL isHighlighted() const { return m_highlighted; }

    // The bar's bookkeeping.
    void detachFromStatusBar();

protected:
    ~NSStatusItem() override;

private:
    friend class NSStatusBar;
    explicit NSStatusItem(NSStatusBar* bar, CGFloat length);
    void refreshIcon();

    NSStatusBar* m_statusBar;
    CGFloat m_length;
    NSMenu* m_menu = nullptr;
    SEL m_action = nullptr;
    id m_target = nullptr;
    NSImage* m_image = nullptr;
    NSImage* m_alternateImage = nullptr;
    NSString* m_toolTip = nullptr;
    NSString* m_title = nullptr;
    BOOL m_highlightMode = NO;
    BOOL m_enabled = YES;
    BOOL m_highlighted = NO;
    void* m_icon = nullptr;   // the QSystemTrayIcon
};

class NSStatusBar : public NSObject {
    NS_DECLARE_CLASS(NSStatusBar, NSObject)
public:
    static NSStatusBar* systemStatusBar();   // immortal

    // A new item (autoreleased: the caller retains it for as long as it
    // should show; the bar does not). It shows at once where there is a tray.
    NSStatusItem* statusItemWithLength(CGFloat length);
    // Takes the item out of the tray; it shows no more.
    void removeStatusItem(NSStatusItem* item);
    // Whether the desktop has a tray (QSystemTrayIcon::isSystemTrayAvailable).
    BOOL isAvailable() const;
    CGFloat thickness() const { return 22; }
    BOOL isVertical() const { return NO; }

    // Not platform calls, for tests: what isAvailable answers instead of the
    // desktop (an empty function puts the desktop back).
    static void setAvailabilityForTesting(std::function<BOOL()> available);
    // The bar's bookkeeping (items are not retained).
    void itemGone(NSStatusItem* item);

private:
    NSStatusBar() = default;
};
