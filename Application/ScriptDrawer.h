// ScriptDrawer: TScriptDrawer, the drawer the application controller holds:
// a tall transparent edge window on the main screen (the menu bar's 22
// points left free) whose content is a TDrawerBackgroundView holding the
// drawer list (ScriptTableController.h). The edge window's sliding belongs
// to NSSlideWindowController.
//
// A drawer made with init alone has neither window nor list, and every
// operation then does nothing for the missing part; slidingDrawerForEdge
// builds a complete one. An interface file's TScriptDrawer is a complete
// drawer at the stored edge ("scriptDrawerEdge") and the file's "width"
// (300 points when it gives none), since nothing else would give the
// application's drawer its window.
//
// The window stays as high as the main screen on every screen change.
// Going away ends the list (and its instances) and the window. Main thread only.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/CoreFoundation/NSObject.h"

class NSArray;
class NSNotification;
class NSSlideWindowController;
class NSWindow;
class TDrawerBackgroundView;
class TScriptTableController;

class TScriptDrawer : public NSObject {
    NS_DECLARE_CLASS(TScriptDrawer, NSObject)
public:
    static constexpr NSInteger kDefaultWidth = 300;

    // init: observes screen changes.
    TScriptDrawer();
    // +1: a drawer with its window, background and list, slid in at the edge.
    static TScriptDrawer* slidingDrawerForEdge(NSInteger edge, NSInteger width);

    NSSlideWindowController* slideWindow() const { return m_slideWindow; }
    TScriptTableController* tableController() const { return m_tableController; }
    NSWindow* window() const;
    TDrawerBackgroundView* backgroundView() const;

    // The list's script details, what is stored as "sideBarScripts";
    // autoreleased, nil without a list.
    NSArray* scriptData();

    void open();
    void close();
    // Slides in, then moves to the edge (0 left, 1 right, 2 top).
    void setEdge(NSInteger edge);
    void setWidth(NSInteger width);
    void setRowSpacing(NSInteger spacing);
    void setBackgroundTransparency(float value);
    // The window as high as the main screen, less the menu bar.
    void reposition();
    void screenParametersChanged(NSNotification* notification);

protected:
    ~TScriptDrawer() override;

private:
    NSSlideWindowController* m_slideWindow = nullptr;   // retained
    TScriptTableController* m_tableController = nullptr;   // retained
};
