// DesktopWindowController: the borderless window that shows one placed
// instance on the desktop, and its controller, which is the instance's host.
//
// Two modes, switched for every window at once by the "editingModeEnabled"
// preference: in desktop mode the window lies just below the desktop icons
// and lets every click through to what is beneath (transparent for input);
// in edit mode it is a normal window over a full-screen clear canvas, shows
// a frame and a button bar when the pointer enters it (EditingView.h), and
// can be dragged, resized and snapped to the grid.
//
// Ownership: the instance retains the controller as its delegate; the
// controller refers back without retaining. The window belongs to the
// controller. Main thread only.
//
// Kept safe where a plain reading would not be:
// - A grid size of 0 or less means no snapping (it is a divisor).
// - keepOnScreen keeps the window on its own screen (the one holding most of
//   it), not on the main one, and shrinks it to that screen first.
// - A screen change with no stored frame for the new screen keeps the frame.
// - windowWillClose: keeps the controller alive to the end of the loop pass,
//   although unloading the instance drops its last reference.
// - A host that takes over from the window Load made detaches it: it closes
//   without unloading the instance.
// - Showing again after the network came back or after inactivity keeps a
//   widget hidden that the user hid.
#pragma once

#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Runtime/ScriptInstanceProtocol.h"

#include <vector>

class NSBarItem;
class NSItemBar;
class NSNotification;
class NSNumber;
class NSPopover;
class NSPopoverController;
class NSViewController;
class TDesktopScript;
class TEditingView;
class TFailureMarkView;
class TScriptBackgroundView;

// "DesktopWindowEditModeChangedNotification".
extern NSString* const TDesktopWindowEditModeChangedNotification;

class TDesktopWindow : public NSWindow {
    NS_DECLARE_CLASS(TDesktopWindow, NSWindow)
public:
    TDesktopWindow(NSRect contentRect, NSWindowStyleMask style, NSBackingStoreType backing, BOOL defer)
        : NSWindow(contentRect, style, backing, defer)
    {
    }
    BOOL canBecomeKeyWindow() const override { return YES; }

protected:
    ~TDesktopWindow() override = default;
};

// The grid and screen arithmetic of the window, apart so that it can be
// checked without a window.
namespace DesktopWindowGeometry {

// round(v / grid) × grid, half to even, the product in 64 bits; v itself
// when grid <= 0.
CGFloat RoundToGrid(CGFloat value, NSInteger grid);
// The frame moved to the origin, then width, height, x and y rounded.
NSRect AlignToGrid(NSRect frame, NSPoint origin, NSInteger grid);
NSSize SnapSize(NSSize size, NSInteger grid);
// The frame moved inside the screen frame, after shrinking it to fit.
NSRect KeepOnScreen(NSRect frame, NSRect screen);
// The frame of the screen that holds the largest part of the frame; the
// main screen's when none does.
NSRect ScreenFrameFor(NSRect frame);
// Where a new window of the frame's size goes in the area (a screen's
// visible frame) so that it covers none of the taken frames, with a gap
// around each: the first free place row by row from the top left. With no
// free place, the middle of the area, stepped down and right past the
// windows already there, and *found (may be nullptr) false.
NSRect FreeFrame(NSSize size, NSRect area, const std::vector<NSRect>& taken, bool* found = nullptr);

}   // namespace DesktopWindowGeometry

class TDesktopWindowController : public NSWindowController, public NSWindowDelegate, public TScriptInstanceDelegate {
    NS_DECLARE_CLASS(TDesktopWindowController, NSWindowController)
public:
    // initWithWindow: ignores its argument and builds the window and views.
    explicit TDesktopWindowController(NSWindow* ignored);
    // initWithInstance: also places the window for the instance.
    explicit TDesktopWindowController(TScriptInstanceProtocol* instance);

    // Shows or closes the edit canvas, posts the edit-mode notification and
    // has the pendspace re-order its windows.
    static void changeEditMode(BOOL editing);
    // The canvas while edit mode is on; nil otherwise.
    static NSWindow* editCanvas();

    TScriptInstanceProtocol* instance() const { return m_instance; }
    // Forgets the instance and closes the window without unloading it.
    void detachInstance();

    void setDesktopMode(BOOL desktop);
    void setHidden(BOOL hidden, float duration);
    BOOL isHidden();
    BOOL isEditing() const;
    void alignToGrid(NSPoint origin);
    void keepOnScreen();
    NSInteger gridSize() const;
    NSRect contentFrame();
    NSRect toolbarFrame() const { return NSMakeRect(4, 4, 0, 32); }
    NSItemBar* itemBar() const { return m_itemBar; }
    NSBarItem* refreshButton() const { return m_refreshButton; }
    TScriptBackgroundView* backgroundView() const { return m_backgroundView; }
    TEditingView* editingView() const { return m_editingView; }
    BOOL outputLoaded() const { return m_outputLoaded; }
    TDesktopScript* script();
    void requestClose(id sender);
    void setScriptRunning(BOOL running);
    // Fills the button bar. The bar's dozen views per window are made the
    // first time it is needed (loadItemBar), not with every window: most
    // widgets are never edited.
    void reloadItemBar();
    void loadItemBar();

    // --- TScriptInstanceDelegate
    BOOL scriptInstanceShouldRefresh() override { return YES; }
    void scriptInstanceWillRun(id);
    void scriptInstanceTerminated(id);
    void scriptInstanceOutputChanged(NSView* view);
    void scriptInstanceDidSave(id);
    void scriptInstanceInactivityChanged(NSNumber* hide);
    void scriptInstanceNetworkReachabilityChanged(NSNumber* reachable);
    // The widget's last run failed (why, shown as a mark and a tool tip) or
    // ran well again (nil).
    void scriptInstanceFailureChanged(NSString* failure);
    TFailureMarkView* failureMark() const { return m_failureMark; }
    // The bundle was saved: its parameters decide the bar, its look the background.
    void scriptInstanceBundleReloaded(id);
    // The editing view goes back on top of the window's views.
    void raiseEditingView();

    // --- Window delegate and notifications
    NSSize windowWillResizeToSize(NSWindow* sender, NSSize frameSize) override;
    void windowDidResize(NSNotification* notification);
    void windowDidMove(NSNotification* notification);
    void windowWillClose(NSNotification* notification);
    void screenParametersChanged(NSNotification* notification);
    void editModeChangedNotification(NSNotification* notification);
    void applicationDidBecomeActiveNotification(NSNotification*) {}
    void applicationDidResignActiveNotification(NSNotification*) {}

    // --- Commands of the button bar (DesktopWindowCommands.cpp)
    void edit(id sender);
    void style(id sender);
    void help(id sender);
    void refresh(id sender);
    void duplicate(id sender);
    void openBundle(id sender);
    void moveForward(id sender);
    void moveBehind(id sender);
    void exportInstance(id sender);   // export:
    void addFavorite(id sender);
    // The style popover's delegate.
    BOOL popoverControllerShouldClose(NSPopoverController* controller);
    void popoverControllerDidClose(NSPopoverController* controller);

protected:
    ~TDesktopWindowController() override;

private:
    void placeForInstance();
    // Shows the popover content; answers the popover shown, nil when none.
    NSPopover* showPopover(NSViewController* content, id sender, id delegate);
    // Keeps the popover shown from the bar, so that the end of edit mode and
    // a second click on its button can close it.
    void rememberPopover(NSPopover* popover, SEL opener);
    // Closes the popover of the bar, if one is shown; whether one was.
    bool closePopover();
    // A click on the button of the popover shown (or closed a moment ago by
    // that very click) closes it: true, and the command shows nothing.
    bool closedByItsButton(SEL opener);

public:
    void popoverDidCloseNotification(NSNotification* notification);

private:
    TScriptInstanceProtocol* m_instance = nullptr;   // not retained
    NSItemBar* m_itemBar = nullptr;   // kept by its superview
    NSBarItem* m_refreshButton = nullptr;   // kept by the bar
    TScriptBackgroundView* m_backgroundView = nullptr;   // kept by its superview
    TEditingView* m_editingView = nullptr;   // retained
    TFailureMarkView* m_failureMark = nullptr;   // kept by its superview while shown; nil otherwise
    BOOL m_outputLoaded = NO;
    BOOL m_itemBarLoaded = NO;
    BOOL m_scriptRunning = NO;
    NSPopover* m_popover = nullptr;   // retained: the last popover of the bar
    SEL m_popoverOpener = nullptr;   // the command that showed it
    double m_popoverClosedAt = 0;   // when it closed, on the absolute clock
};
