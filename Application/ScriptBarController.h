// ScriptBarController: the script bar, a strip of placed instances hanging
// from the top of the main screen in a transparent edge window that slides
// out when the pointer rests on its exposed edge. Its content is
// NSScriptItemBar, an item bar of one NSScriptBarItem per entry of the user
// default "barScripts", on a TScriptBarBackgroundView.
//
// Preferences: "scriptBarSize" (the bar's height, read once), "scriptBarMode"
// (0 the utility window level, 1 the desktop-icon level, any other leaves the
// level alone) and "scriptBarStyle" (0 dark, 1 light, 2 the blurred screen
// beneath, 3 tabs as wide as their items), applied by update.
//
// Kept safe where a plain reading would not be:
// - A "barScripts" entry whose bundle cannot be found (a disk not mounted
//   now) makes no item but stays in scriptData at about its place, so its
//   widget comes back with its bundle instead of being dropped at quit.
// - Entries are read back with their argument values and screen positions,
//   not only the bundle's own.
// - With no stored "scriptBarSize" the bar is kDefaultBarHeight high: no
//   command stores one, and a bar of no height could show nothing.
// - Going away unloads the items' instances.
//
// The controller lives as long as the application: it is its own slide
// delegate and its background view's slide window. Main thread only.
#pragma once

#include "Application/DrawerBackgroundView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Units/Cocoa/Controls/UItemBar.h"
#include "Units/Cocoa/Controls/USlideWindowController.h"

#include <vector>

class CIImage;
class NSNotification;
class NSScriptBarItem;
class TScriptBarController;

class NSScriptItemBar : public NSItemBar {
    NS_DECLARE_CLASS(NSScriptItemBar, NSItemBar)
public:
    explicit NSScriptItemBar(NSRect frame) : NSItemBar(frame) {}

    TScriptBarController* controller() const { return m_controller; }
    void setController(TScriptBarController* controller) { m_controller = controller; }   // not retained
    // The bar is slid out: the items refresh only then.
    BOOL isVisible() const;
    // The blurred capture of style 2; nil until the first drawing makes one.
    CIImage* screenImage() const { return m_screenImage; }
    void drawRect(NSRect dirtyRect) override;

protected:
    ~NSScriptItemBar() override;

private:
    // Captures and blurs the strip under the bar once; NO when it cannot.
    BOOL makeScreenImage();

    CIImage* m_screenImage = nullptr;   // retained
    TScriptBarController* m_controller = nullptr;
};

class TScriptBarBackgroundView : public TDrawerBackgroundView {
    NS_DECLARE_CLASS(TScriptBarBackgroundView, TDrawerBackgroundView)
public:
    explicit TScriptBarBackgroundView(NSRect frame) : TDrawerBackgroundView(frame) {}
    // Nothing in tab style; otherwise the drawer's background for the top edge.
    void drawRect(NSRect dirtyRect) override;

protected:
    ~TScriptBarBackgroundView() override = default;
};

class TScriptBarController : public NSSlideWindowController,
                             public NSWindowDelegate,
                             public NSItemBarDataSource,
                             public NSItemBarDelegate {
    NS_DECLARE_CLASS(TScriptBarController, NSSlideWindowController)
public:
    static constexpr SInt32 kTabStyle = 3;
    static constexpr SInt32 kTabsExposedMargin = 8;
    static constexpr SInt32 kDefaultBarHeight = 32;
    static constexpr float kAnimationDuration = 0.25f;

    // initWithWindow: (the argument is ignored): a new full-screen
    // transparent window with the bar in it, at the top edge, not shown.
    explicit TScriptBarController(NSWindow* ignored);

    NSScriptItemBar* itemBar() const { return m_itemBar; }
    TScriptBarBackgroundView* backgroundView();

    // Applies "scriptBarMode" and "scriptBarStyle".
    void update();
    void reposition() override;
    // Fits the window to the bar.
    void adjustWidth();
    // Re-fits the items that are not pictures and lays the bar out at once.
    void arrangeItems();
    SInt32 barHeight() const { return m_barHeight; }
    void setBarHeight(SInt32 height) { m_barHeight = height; }
    SInt32 tabsExposedMargin() const { return kTabsExposedMargin; }
    static BOOL isTabs();
    // Autoreleased: the details of every item in bar order, with the entries
    // whose bundles were missing at their places.
    NSArray* scriptData();
    // An item's popup or popover has closed.
    void barItemRelinquishedFocus();
    void screenParametersChanged(NSNotification* notification);

    // --- Data source of the bar
    NSInteger itemBarItemCount(NSItemBar* bar) override;
    NSBarItem* itemBarCreatetem(NSItemBar* bar, NSInteger index) override;
    BOOL itemBarInsertObjectForPasteboardItem(NSItemBar* bar, NSPasteboardItem* item, NSInteger index) override;

    // --- Delegate of the bar
    void itemBarWillRemoveItemFromBar(NSItemBar* bar, NSBarItem* item) override;
    BOOL itemBarWillPopupContextualMenu(NSItemBar*, NSMenu*) override { return NO; }
    void itemBarResized(NSItemBar* bar) override;

    // --- Delegate of the edge window
    void slideWindowWillExpand(id window);
    void slideWindowDidExpand(id window);
    void slideWindowDidCollapse(id window);
    BOOL slideWindowShouldClose(id window);

protected:
    ~TScriptBarController() override;

private:
    std::vector<NSScriptBarItem*> scriptItems() const;

    NSScriptItemBar* m_itemBar = nullptr;   // kept by the window's views
    SInt32 m_barHeight = 0;
    // The entries that made no item, and how many items came before each.
    NSMutableArray* m_unavailable = nullptr;   // owned
    std::vector<NSUInteger> m_unavailablePlaces;
};
