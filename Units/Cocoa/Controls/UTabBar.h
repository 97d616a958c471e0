// UTabBar: an item bar whose items stand for the tabs of a tab view.
// Clicking an item selects the tab view item with the same identifier; the
// selection lives in the tab view alone, and the bar looks it up each time.
// The plain kind draws a translucent dark strip with white text on the
// selected tab. Main thread only.
#pragma once

#include "Units/Cocoa/Controls/UItemBar.h"

class NSTabView;
class NSTabBarItem;

class NSTabBar : public NSItemBar {
    NS_DECLARE_CLASS(NSTabBar, NSItemBar)
public:
    NSTabBar();
    // Made in code: margin 8 (4 points between tabs) and no animation.
    explicit NSTabBar(NSRect frame);
    // From an interface file: the item bar's defaults; the owner sets margin and offset.
    NSTabBar(NSRect frame, bool fromInterfaceFile);

    NSTabView* tabView() const { return m_tabView; }
    void setTabView(NSTabView* tabView);   // retained

    // The first item whose identifier equals the string; nil when none does.
    NSTabBarItem* itemWithIdentifier(const NSString* identifier) const;
    // The item of the tab view's selected tab; nil without one (or without a tab view).
    NSTabBarItem* selectedItem() const;
    // Selects the item's tab, then tells the previous item (also when it is
    // the same one) and the new one selectionChanged and redraws them.
    void selectItem(NSTabBarItem* item);
    // Nothing when no item has the identifier.
    void selectItemWithIdentifier(const NSString* identifier);

    void drawRect(NSRect dirtyRect) override;

protected:
    ~NSTabBar() override;

private:
    NSTabView* m_tabView = nullptr;
};

// A tab: text only, at most 128 points of it, 8 points in from each side.
// Subclasses that change the text's font re-run adjustWidth in their own
// constructor (the base one measures with the base font).
class NSTabBarItem : public NSImageAndTextBarItem {
    NS_DECLARE_CLASS(NSTabBarItem, NSImageAndTextBarItem)
public:
    // initWithTitle:identifier:
    NSTabBarItem(const NSString* title, const NSString* identifier);
    static NSTabBarItem* itemWithTitle(const NSString* title, const NSString* identifier);   // autoreleased

    NSString* tabIdentifier() const { return m_tabIdentifier; }
    // The item's bar when it is a tab bar.
    NSTabBar* tabBar() const;
    BOOL isSelected() const;
    // Hook, sent by the bar when the selection moves to or from the item.
    virtual void selectionChanged() {}

    NSRect contentFrame() override;
    void adjustWidth() override;
    NSFont* textFont() override;
    NSColor* textColor() override;
    void mouseDown(NSEvent* event) override;

protected:
    ~NSTabBarItem() override;

private:
    NSString* m_tabIdentifier;   // retained
};
