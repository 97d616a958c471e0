// ScriptPaneView: TScriptPaneView, one row of the drawer list: the host of
// one placed instance, drawn in the widget's own background style and sized
// to its output's natural height.
//
// Ownership: the pane makes its instance, loads it, becomes its delegate and
// gives up its own reference at once; the instance lives through its
// widget-model copy (which retains it) and retains the pane, until `unload`
// ends both links. The pane refers to its instance and to its list without
// retaining either.
//
// Refreshes are gated by the drawer: the first run always happens, later
// runs only while the drawer is slid out; a run declined while it is parked
// runs once when it next slides out. Main thread only.
#pragma once

#include "Runtime/ScriptBackgroundView.h"
#include "Runtime/ScriptInstanceProtocol.h"

class NSDictionary;
class NSNumber;
class NSTableView;
class TDesktopScript;
class TScriptInstance;
class TScriptTableController;
class WebView;

class TScriptPaneView : public TScriptBackgroundView, public TScriptInstanceDelegate {
    NS_DECLARE_CLASS(TScriptPaneView, TScriptBackgroundView)
public:
    // initWithData:controller: the instance of the script details; a pane
    // whose details name no bundle that can be had has no instance.
    TScriptPaneView(const NSDictionary* details, TScriptTableController* controller);

    TScriptInstance* instance() const { return m_instance; }
    // The instance's widget-model copy; nil without an instance.
    TDesktopScript* script() const;
    NSTableView* tableView() const;
    TScriptTableController* controller() const { return m_controller; }
    NSView* contentView() const { return m_contentView; }
    BOOL refreshAfterDrawerExpands() const { return m_refreshAfterDrawerExpands; }
    BOOL refreshedFirstTime() const { return m_refreshedFirstTime; }

    // Unloads the instance; the pane has none afterwards.
    void unload();
    // Runs the refresh declined while the drawer was parked.
    void drawerWillExpand();

    BOOL acceptsFirstMouse(NSEvent*) override { return YES; }

    // --- Instance and output delegate
    BOOL scriptInstanceShouldRefresh() override;
    void scriptInstanceOutputChanged(NSView* view);
    void scriptInstanceInactivityChanged(NSNumber* hide);
    void scriptInstanceNetworkReachabilityChanged(NSNumber* reachable);
    void scriptOutputLoadedMainFrame(WebView* webView);

protected:
    ~TScriptPaneView() override;

private:
    // The width the output may take: the table's, less the horizontal insets.
    NSSize maximumContentSize() const;
    void placeContentView(NSView* view, NSRect frame);

    TScriptInstance* m_instance = nullptr;   // not owned
    TScriptTableController* m_controller = nullptr;   // not retained
    NSView* m_contentView = nullptr;   // a subview once added
    NSRect m_previousFrame = CGRectNull;
    NSRect m_restoreFrame{};
    BOOL m_addedContentView = NO;
    BOOL m_refreshAfterDrawerExpands = NO;
    BOOL m_refreshedFirstTime = NO;
};
