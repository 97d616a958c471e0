// NSTabView: tab view items of which one is selected; its view fills the
// content rectangle. Tabs are drawn on top (or not at all, for the
// tabless types that tab bars drive). The delegate gets, by selector,
// tabView:willSelectTabViewItem: and tabView:didSelectTabViewItem:, and
// tabViewDidChangeNumberOfTabViewItems:; tabView:shouldSelectTabViewItem:
// answers a BOOL and is the C++ interface below.
#pragma once

#include "Platform/AppKit/NSTabViewItem.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/CoreFoundation/NSArray.h"

class NSFont;
class NSTabView;

enum NSTabViewType : NSUInteger {
    NSTopTabsBezelBorder = 0,
    NSLeftTabsBezelBorder = 1,
    NSBottomTabsBezelBorder = 2,
    NSRightTabsBezelBorder = 3,
    NSNoTabsBezelBorder = 4,
    NSNoTabsLineBorder = 5,
    NSNoTabsNoBorder = 6,
};

class NSTabViewDelegate {
public:
    virtual ~NSTabViewDelegate() = default;
    virtual BOOL tabViewShouldSelectTabViewItem(NSTabView* tabView, NSTabViewItem* item)
    {
        (void)tabView;
        (void)item;
        return YES;
    }
};

class NSTabView : public NSView {
    NS_DECLARE_CLASS(NSTabView, NSView)
public:
    NSTabView();
    explicit NSTabView(NSRect frame);

    NSArray* tabViewItems() const { return m_items; }
    NSInteger numberOfTabViewItems() const { return NSInteger(m_items->count()); }
    void addTabViewItem(NSTabViewItem* item);   // retained
    void insertTabViewItem(NSTabViewItem* item, NSInteger index);
    void removeTabViewItem(NSTabViewItem* item);
    NSTabViewItem* tabViewItemAtIndex(NSInteger index) const;
    NSInteger indexOfTabViewItem(const NSTabViewItem* item) const;
    // NSNotFound when no item has the identifier.
    NSInteger indexOfTabViewItemWithIdentifier(const NSObject* identifier) const;
    NSTabViewItem* selectedTabViewItem() const { return m_selected; }
    void selectTabViewItem(NSTabViewItem* item);
    void selectTabViewItemAtIndex(NSInteger index);
    void selectTabViewItemWithIdentifier(const NSObject* identifier);
    void selectFirstTabViewItem(id sender);
    void selectLastTabViewItem(id sender);
    void selectNextTabViewItem(id sender);
    void selectPreviousTabViewItem(id sender);
    // The item whose tab is under a point of the view; nil when none.
    NSTabViewItem* tabViewItemAtPoint(NSPoint point) const;

    NSTabViewType tabViewType() const { return m_type; }
    void setTabViewType(NSTabViewType type);
    BOOL drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(BOOL flag);
    NSFont* font() const;
    void setFont(NSFont* font);
    id delegate() const { return m_delegate; }
    void setDelegate(id delegate);   // not retained
    // Where the selected item's view goes.
    NSRect contentRect() const;
    NSRect rectOfTabAtIndex(NSInteger index) const;

    BOOL isFlipped() const override { return YES; }
    void setFrame(NSRect frame) override;
    void drawRect(NSRect dirtyRect) override;
    void mouseDown(NSEvent* event) override;

protected:
    ~NSTabView() override;

private:
    void showSelected(NSTabViewItem* previous);
    void tellDelegate(const char* selector, id argument);
    BOOL hasTabs() const { return m_type <= NSRightTabsBezelBorder; }
    NSMutableArray* m_items;   // retained NSTabViewItems
    NSTabViewItem* m_selected = nullptr;   // one of the items
    NSFont* m_font = nullptr;
    id m_delegate = nullptr;
    NSTabViewDelegate* m_delegateInterface = nullptr;
    NSTabViewType m_type = NSTopTabsBezelBorder;
    BOOL m_drawsBackground = YES;
};
