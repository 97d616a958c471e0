/*
 * Hosts the output of one widget instance as a table row and fits the row to that output. The
 * constructor builds and loads the instance and becomes its delegate; output then arrives through
 * scriptInstanceOutputChanged or, for web pages, scriptOutputLoadedMainFrame. Both measure the
 * view, resize the pane, place the view and reload the table only when the size has changed.
 * Refreshes are granted or put off according to the controller's drawer state. unload must be
 * called to end the pane, because the instance holds a reference to it.
 */
#include "Application/ScriptPaneView.h"

#include "Application/ScriptTableController.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSTableView.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/WebKit/WebView.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/ScriptInstance.h"
#include "Runtime/ScriptOutputController.h"

#include <cstdio>

NS_DEFINE_CLASS(TScriptPaneView, TScriptBackgroundView,
                NS_METHOD(TScriptPaneView, "scriptInstanceOutputChanged:", scriptInstanceOutputChanged),
                NS_METHOD(TScriptPaneView, "scriptInstanceInactivityChanged:", scriptInstanceInactivityChanged),
                NS_METHOD(TScriptPaneView,
                          "scriptInstanceNetworkReachabilityChanged:", scriptInstanceNetworkReachabilityChanged),
                NS_METHOD(TScriptPaneView, "scriptOutputLoadedMainFrame:", scriptOutputLoadedMainFrame))

namespace {

// The height the natural size of an output is measured within: 2^31.
constexpr CGFloat kUnboundedHeight = 2147483648.0f;

}   // namespace

TScriptPaneView::TScriptPaneView(const NSDictionary* details, TScriptTableController* controller)
    : TScriptBackgroundView(NSZeroRect),
      m_controller(controller)
{
    // Missing details, or details that give no model, leave the pane without an instance; callers
    // test instance() and drop such a pane.
    TDesktopScript* model = details ? TDesktopScript::ScriptWithDetails(details) : nullptr;
    if (!model)
        return;
    m_instance = TScriptInstance::Create();
    m_instance->Load(model);
    // The background draws in the widget's own style.
    setScript(m_instance->GetScript());
    // Set after Load, so nothing that happens during loading is reported to this pane.
    m_instance->SetDelegate(this);
    // The model copy keeps the instance from here on.
    m_instance->Release();
}

TScriptPaneView::~TScriptPaneView()
{
    std::printf("TScriptPaneView.dealloc\n");
    std::fflush(stdout);
}

TDesktopScript* TScriptPaneView::script() const
{
    return m_instance ? m_instance->GetScript() : nullptr;
}

NSTableView* TScriptPaneView::tableView() const
{
    return m_controller ? m_controller->scriptTableView() : nullptr;
}

void TScriptPaneView::unload()
{
    TScriptInstance* instance = m_instance;
    if (!instance)
        return;
    // Cleared before Unload, so a call that comes back meanwhile finds no instance and a second
    // unload returns early.
    m_instance = nullptr;
    // Unloading drops the instance's last reference, and with it the
    // instance's hold on this pane.
    NSRetain(this);
    instance->Unload();
    NSRelease(this);
}

void TScriptPaneView::drawerWillExpand()
{
    if (m_refreshAfterDrawerExpands && m_instance)
        m_instance->Refresh();
}

// Example with a parked drawer: the first call answers YES because m_refreshedFirstTime is still
// NO; the second answers NO and sets m_refreshAfterDrawerExpands. Once the drawer is out,
// drawerWillExpand refreshes, the answer is YES again and the flag is cleared.
BOOL TScriptPaneView::scriptInstanceShouldRefresh()
{
    const BOOL allowed = (m_controller && m_controller->drawerState() == TScriptTableController::kDrawerExpanded) ||
        !m_refreshedFirstTime;
    m_refreshedFirstTime = YES;
    m_refreshAfterDrawerExpands = !allowed;
    return allowed;
}

// A table 300 points wide with a horizontal inset of 10 leaves 300 - 2 * 10 = 280 for the output.
NSSize TScriptPaneView::maximumContentSize() const
{
    NSTableView* table = tableView();
    const CGFloat width = table ? table->bounds().size.width : 0;
    return NSMakeSize(width - 2 * contentInset().width, kUnboundedHeight);
}

void TScriptPaneView::placeContentView(NSView* view, NSRect frame)
{
    // A widget whose output changes kind gets a new view: it replaces the old one.
    if (view->superview() != this) {
        // Only a view that is still a child of this pane is removed; one that has moved elsewhere
        // is left alone.
        if (m_contentView && m_contentView != view && m_contentView->superview() == this)
            m_contentView->removeFromSuperview();
        addSubview(view);
    }
    m_addedContentView = YES;
    m_contentView = view;
    view->setAutoresizingMask(NSViewNotSizable);
    view->setFrame(frame);
}

void TScriptPaneView::scriptInstanceOutputChanged(NSView* view)
{
    if (!view)
        return;
    // Web output is sized once its page has loaded.
    if (view->getClass() != NSScrollView::classObject()) {
        // The zero frame keeps the page from showing at a stale size until
        // scriptOutputLoadedMainFrame measures it.
        view->setFrame(NSZeroRect);
        return;
    }
    NSTableView* table = tableView();
    const CGFloat tableWidth = table ? table->bounds().size.width : 0;
    const NSSize natural = TScriptOutputController::contentSize(view, maximumContentSize());
    NSRect frame = frameForContentSize(natural);
    // Only the height follows the output; the pane takes the table's full width, so narrow output
    // still gets a full row.
    frame.size.width = tableWidth;
    setFrame(frame);
    setHidden(NO);
    setNeedsDisplay(YES);
    placeContentView(view, contentFrame());
    // Reloading makes the table ask for row heights again. After 280 by 50, another 280 by 50
    // skips it, while 280 by 80 triggers it. The remembered frame starts as the null rectangle,
    // whose size is zero, so the first non-empty output reloads.
    if (!CGSizeEqualToSize(view->frame().size, m_previousFrame.size) && table)
        table->reloadData();
    m_previousFrame = view->frame();
}

void TScriptPaneView::scriptOutputLoadedMainFrame(WebView* webView)
{
    if (!webView)
        return;
    NSTableView* table = tableView();
    const CGFloat tableWidth = table ? table->bounds().size.width : 0;
    const NSSize natural = TScriptOutputController::contentSize(webView, maximumContentSize());
    // An empty page still gets a square pane.
    const NSRect frame = NSMakeRect(0, 0, tableWidth, natural.height == 0 ? tableWidth : natural.height);
    setFrame(frame);
    setHidden(NO);
    placeContentView(webView, frame);
    if (!CGSizeEqualToSize(webView->frame().size, m_previousFrame.size) && table)
        table->reloadData();
    m_previousFrame = webView->frame();
}

// Hiding saves the frame and showing puts it back. The reload is needed in both cases, since the
// controller gives a hidden pane's row a height of 1 point.
void TScriptPaneView::scriptInstanceInactivityChanged(NSNumber* hide)
{
    const BOOL hidden = hide && hide->boolValue();
    setHidden(hidden);
    if (hidden)
        m_restoreFrame = frame();
    else
        setFrame(m_restoreFrame);
    if (NSTableView* table = tableView())
        table->reloadData();
}

void TScriptPaneView::scriptInstanceNetworkReachabilityChanged(NSNumber* reachable)
{
    // A null number counts as unreachable and hides the pane.
    setHidden(!(reachable && reachable->boolValue()));
    if (NSTableView* table = tableView())
        table->reloadData();
}
