// ScriptBarItem: NSScriptBarItem, one item of the script bar and the host of
// one placed instance, shown by the widget's "barKind": 1 a titled item that
// opens a bubble popup with the output when clicked, 2 the output itself
// drawn into the bar as a picture, anything else a plain titled item (a
// widget with "defaultFont" on shows its text output as the title). Also
// DrawTab, the tab shape of the bar's tab style, and
// TLoadingProgressController, what a popup shows until the output arrives.
//
// Refreshes: the first one asked always runs; then a visual item runs only
// while the bar is out (one declined while it is in runs when it next slides
// out), a popup item only while its popup is open, a plain item never again.
//
// Kept safe where a plain reading would not be:
// - The item holds its own reference to its instance until it unloads it,
//   so nothing that unloads the instance elsewhere leaves it pointing at a
//   freed one.
// - Output that arrives for a popup item whose popup has closed (a run the
//   close could not stop in time, a page that loads late) is ignored: no
//   popup to fill and no note about its size.
// - A popup shows the output already there when it opens: the refresh it
//   starts hands on only output that changed.
// - A popup closed while it still fades in is let go too, though no
//   fade-out tells of it, so the bar is not held out for good.
// - details has the instance save first, so argument edits are stored.
// Main thread only.
#pragma once

#include "Platform/AppKit/NSViewController.h"
#include "Runtime/ScriptInstanceProtocol.h"
#include "Units/Cocoa/Controls/UItemBar.h"

class NSColor;
class NSNotification;
class NSNumber;
class NSPopover;
class NSProgressIndicator;
class TDesktopScript;
class TScriptInstance;
class TScriptInstanceParametersController;
class TScriptPopupWindow;
class WebView;

namespace ScriptBarItem {

// The tab shape over the rectangle, into the current graphics context: a
// gradient from the first colour at the top to the second, rounded at the
// bottom, with an outer and an inner shadow and a one-point stroke.
void DrawTab(NSRect rect, NSColor* firstFill, NSColor* secondFill, NSColor* stroke);
// The tab rectangle DrawTab fills, inside the item's rectangle.
NSRect TabRect(NSRect rect);

}   // namespace ScriptBarItem

// The spinning placeholder of an item's popup ("LoadingProgress").
class TLoadingProgressController : public NSViewController {
    NS_DECLARE_CLASS(TLoadingProgressController, NSViewController)
public:
    TLoadingProgressController() : NSViewController("LoadingProgress"_ns, nullptr) {}
    NSProgressIndicator* progressIndicator() const { return m_progressIndicator; }
    void setProgressIndicator(NSProgressIndicator* indicator) { m_progressIndicator = indicator; }   // outlet
    // Starts the indicator.
    void awakeFromNib();

protected:
    ~TLoadingProgressController() override = default;

private:
    NSProgressIndicator* m_progressIndicator = nullptr;   // kept by the view
};

class NSScriptBarItem : public NSImageAndTextBarItem,
                        public TScriptInstanceDelegate,
                        public TScriptInstanceContextualMenuActions {
    NS_DECLARE_CLASS(NSScriptBarItem, NSImageAndTextBarItem)
public:
    static constexpr CGFloat kMaximumTitleWidth = 192;
    static constexpr CGFloat kPopupContentLimit = 600;

    // initWithScript: the item and its instance of the model (the caller
    // keeps its own reference to the model).
    explicit NSScriptBarItem(TDesktopScript* script);

    TScriptInstance* instance() const { return m_instance; }
    TScriptPopupWindow* popupWindow() const { return m_popupWindow; }
    NSImage* outputImage() const { return m_outputImage; }
    TScriptInstanceParametersController* parametersController() const { return m_parametersController; }
    BOOL refreshAfterBarExpands() const { return m_refreshAfterBarExpands; }
    BOOL refreshedFirstTime() const { return m_refreshedFirstTime; }

    // Unloads the instance; sent before the item leaves the bar.
    void unload();
    // The instance's widget-model copy; nil without an instance.
    TDesktopScript* script() const;
    // What the bar stores: the instance's script details (autoreleased).
    NSMutableDictionary* details();
    // Runs the refresh declined while the bar was in.
    void barWillExpand();

    BOOL isPopup() const;
    BOOL isVisual() const;
    static BOOL isTab();
    BOOL isOpen() const { return m_popupWindow != nullptr; }
    BOOL isPopoverOpen() const { return m_parametersController != nullptr || m_styleController != nullptr; }

    // --- Geometry and drawing
    NSSize contentInset() const;
    NSSize imageSize() override { return NSMakeSize(16, 16); }
    NSFont* textFont() override;
    NSRect textFrame() override;
    void adjustWidth() override;
    void drawTitle(const NSString* title) override;
    void drawRect(NSRect dirtyRect) override;

    // --- Instance and output delegate
    BOOL scriptInstanceShouldRefresh() override;
    void scriptInstanceOutputChanged(NSView* view);
    void scriptInstanceInactivityChanged(NSNumber* hide);
    void scriptInstanceNetworkReachabilityChanged(NSNumber* reachable);
    void scriptOutputLoadedMainFrame(WebView* webView);

    // --- Contextual-menu actions
    void refresh(id sender);
    void openBundle(id sender) override;
    void editArguments(id sender) override;
    void editStyle(id sender) override {}
    void showHelp(id sender) override;
    void remove(id sender) override;

    // --- Popup fades and popovers
    void windowWillFadeOut(id window);
    void windowDidFadeOut(id window);
    // The popup's window closes (also without a fade-out).
    void popupWindowWillClose(NSNotification* notification);
    void popoverDidCloseNotification(NSNotification* notification);

    // --- Events
    void mouseDown(NSEvent* event) override;
    void rightMouseDown(NSEvent* event) override;
    void openPopup();
    void popupContextualMenu(NSEvent* event);

protected:
    ~NSScriptBarItem() override;

private:
    void showPicture(NSView* view, NSSize size);
    // The popup takes the view, or the note says the output has no size.
    void showInPopup(NSView* view, NSSize size);
    void tellBarOfFocus();
    // Lets the popup go; a run still going for it is ended.
    void forgetPopup();

    TScriptPopupWindow* m_popupWindow = nullptr;   // retained
    TScriptInstance* m_instance = nullptr;   // retained until unloaded
    NSImage* m_outputImage = nullptr;   // retained
    TScriptInstanceParametersController* m_parametersController = nullptr;   // not retained
    const NSPopover* m_parametersPopover = nullptr;   // compared only, never used
    NSViewController* m_styleController = nullptr;   // never set
    BOOL m_refreshAfterBarExpands = NO;
    BOOL m_refreshedFirstTime = NO;
};
