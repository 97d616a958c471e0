// NSTabViewItem: one tab of a tab view: an identifier, a label and the
// view shown while the tab is selected.
#pragma once

#include "Platform/CoreFoundation/NSObject.h"
#include "Platform/CoreFoundation/NSString.h"

class NSTabView;
class NSView;

enum NSTabState : NSUInteger { NSSelectedTab = 0, NSBackgroundTab = 1, NSPressedTab = 2 };

class NSTabViewItem : public NSObject {
    NS_DECLARE_CLASS(NSTabViewItem, NSObject)
public:
    explicit NSTabViewItem(id identifier);   // initWithIdentifier:

    id identifier() const { return m_identifier; }
    void setIdentifier(id identifier);   // retained
    NSString* label() const { return m_label; }
    void setLabel(const NSString* label);
    NSString* toolTip() const { return m_toolTip; }
    void setToolTip(const NSString* toolTip);
    // Retained; shown in the tab view's content rectangle while selected.
    NSView* view() const { return m_view; }
    void setView(NSView* view);
    id initialFirstResponder() const { return m_initialFirstResponder; }
    void setInitialFirstResponder(id responder) { m_initialFirstResponder = responder; }
    // Not retained: the tab view the item is in.
    NSTabView* tabView() const { return m_tabView; }
    void setTabView(NSTabView* tabView) { m_tabView = tabView; }
    NSTabState tabState() const;

protected:
    ~NSTabViewItem() override;

private:
    id m_identifier = nullptr;
    NSString* m_label;
    NSString* m_toolTip = nullptr;
    NSView* m_view = nullptr;
    id m_initialFirstResponder = nullptr;
    NSTabView* m_tabView = nullptr;
};
