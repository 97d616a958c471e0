// PopupTabBarItem: a theme tab whose selected state offers a contextual
// menu: a click on the selected tab pops the menu up over it (11-point
// system font), the selected tab is 12 points wider and draws a small
// disclosure triangle at its right, and a recessed bevel while the pointer
// is over it. Nothing in the program makes one yet; an interface file may.
// Main thread only.
#pragma once

#include "Units/Cocoa/Controls/UThemeTabBar.h"

class NSMenu;

class NSPopupTabBarItem : public NSThemeTabBarItem {
    NS_DECLARE_CLASS(NSPopupTabBarItem, NSThemeTabBarItem)
public:
    NSPopupTabBarItem(const NSString* title, const NSString* identifier);

    NSMenu* contextualMenu() const { return m_contextualMenu; }
    void setContextualMenu(NSMenu* menu);   // retained
    NSFont* contextualMenuFont();
    bool isMouseHovering() const { return m_mouseHovering; }

    void adjustWidth() override;
    void selectionChanged() override;
    void mouseDown(NSEvent* event) override;
    void mouseEntered(NSEvent* event) override;
    void mouseExited(NSEvent* event) override;
    void drawRect(NSRect dirtyRect) override;

protected:
    ~NSPopupTabBarItem() override;

private:
    NSMenu* m_contextualMenu = nullptr;
    bool m_mouseHovering = false;
};
