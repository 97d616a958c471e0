// NSWindow: a top-level window and the root of a view hierarchy.
//
// Each window owns one top-level QWidget (Qt/NSWindowQt.h), made with an
// ARGB visual so that a window that is not opaque, with a clear background,
// shows what lies behind it. On X11 that needs a compositing manager; while
// none runs (X11/X11Compositing.cpp) a clear window paints what lies beneath
// it instead: a desktop-level window the desktop picture (the root window's
// pixmap, followed when it changes), any other what the screen showed there
// as it came up (not followed while it is shown).
//
// Frames are in screen coordinates, origin at the bottom left of the primary
// screen, y up; the frame is the client area, since title bars and borders
// belong to the window manager (frame and content rectangles are the same). A frame is kept exactly as set; the
// widget gets it rounded to whole pixels. A borderless window the window
// manager moves as it maps it goes back to its frame.
//
// Window levels on X11 (Qt flags and EWMH hints, X11/X11WindowLevels.cpp):
// - below kCGBackstopMenuLevel (the desktop and desktop-icon levels):
//   frameless, translucent, unmanaged by the window manager (override
//   redirect), so it is on every workspace, in no taskbar or pager, and stays
//   when the user clicks the desktop or shows the desktop; it is kept at the
//   bottom of the stack, just above any desktop window of the desktop
//   environment, and restacked whenever the stack changes.
// - from kCGBackstopMenuLevel up to below kCGNormalWindowLevel: kept below
//   normal windows (_NET_WM_STATE_BELOW).
// - kCGNormalWindowLevel: a normal window.
// - above it (floating, utility, pop-up...): kept above (_NET_WM_STATE_ABOVE).
// Among this process's windows, ordering a window front also keeps every
// visible window of a higher level above it.
//
// Delegate messages with object arguments go by selector name (windowDidMove:,
// windowWillClose:, windowShouldClose:...); the delegate is also sent
// windowWillResize:toSize: when it derives from NSWindowDelegate. Windows
// are released when closed unless told otherwise, as on the platform
// (here: autoreleased). Main thread only.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/AppKit/NSResponder.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreGraphics/CGWindowLevel.h"

#include <functional>
#include <memory>

class NSColor;
class NSScreen;
class QObject;
class NSWindow;
class NSWindowController;
struct OpaqueWindowPtr;

extern NSString* const NSWindowDidBecomeKeyNotification;
extern NSString* const NSWindowDidResignKeyNotification;
extern NSString* const NSWindowDidBecomeMainNotification;
extern NSString* const NSWindowDidResignMainNotification;
extern NSString* const NSWindowWillCloseNotification;
extern NSString* const NSWindowDidMoveNotification;
extern NSString* const NSWindowDidResizeNotification;
extern NSString* const NSWindowDidChangeScreenNotification;
extern NSString* const NSWindowWillBeginSheetNotification;
extern NSString* const NSWindowDidEndSheetNotification;
extern NSString* const NSWindowDidExposeNotification;

using NSWindowStyleMask = NSUInteger;
enum : NSWindowStyleMask {
    NSWindowStyleMaskBorderless = 0,
    NSWindowStyleMaskTitled = 1u << 0,
    NSWindowStyleMaskClosable = 1u << 1,
    NSWindowStyleMaskMiniaturizable = 1u << 2,
    NSWindowStyleMaskResizable = 1u << 3,
    NSWindowStyleMaskUtilityWindow = 1u << 4,
    NSWindowStyleMaskDocModalWindow = 1u << 6,
    NSWindowStyleMaskNonactivatingPanel = 1u << 7,
    NSWindowStyleMaskTexturedBackground = 1u << 8,
    NSWindowStyleMaskHUDWindow = 1u << 13,
    NSBorderlessWindowMask = NSWindowStyleMaskBorderless,
    NSTitledWindowMask = NSWindowStyleMaskTitled,
    NSClosableWindowMask = NSWindowStyleMaskClosable,
    NSMiniaturizableWindowMask = NSWindowStyleMaskMiniaturizable,
    NSResizableWindowMask = NSWindowStyleMaskResizable,
};

enum NSBackingStoreType : NSUInteger {
    NSBackingStoreRetained = 0,
    NSBackingStoreNonretained = 1,
    NSBackingStoreBuffered = 2,
};

using NSWindowLevel = NSInteger;
inline constexpr NSWindowLevel NSNormalWindowLevel = kCGNormalWindowLevel;
inline constexpr NSWindowLevel NSFloatingWindowLevel = kCGFloatingWindowLevel;
inline constexpr NSWindowLevel NSSubmenuWindowLevel = kCGTornOffMenuWindowLevel;
inline constexpr NSWindowLevel NSTornOffMenuWindowLevel = kCGTornOffMenuWindowLevel;
inline constexpr NSWindowLevel NSMainMenuWindowLevel = kCGMainMenuWindowLevel;
inline constexpr NSWindowLevel NSStatusWindowLevel = kCGStatusWindowLevel;
inline constexpr NSWindowLevel NSModalPanelWindowLevel = kCGModalPanelWindowLevel;
inline constexpr NSWindowLevel NSPopUpMenuWindowLevel = kCGPopUpMenuWindowLevel;
inline constexpr NSWindowLevel NSScreenSaverWindowLevel = kCGScreenSaverWindowLevel;

using NSWindowCollectionBehavior = NSUInteger;
enum : NSWindowCollectionBehavior {
    NSWindowCollectionBehaviorDefault = 0,
    NSWindowCollectionBehaviorCanJoinAllSpaces = 1u << 0,
    NSWindowCollectionBehaviorMoveToActiveSpace = 1u << 1,
    NSWindowCollectionBehaviorManaged = 1u << 2,
    NSWindowCollectionBehaviorTransient = 1u << 3,
    NSWindowCollectionBehaviorStationary = 1u << 4,
    NSWindowCollectionBehaviorIgnoresCycle = 1u << 6,
};

using NSModalResponse = NSInteger;
inline constexpr NSModalResponse NSModalResponseOK = 1;
inline constexpr NSModalResponse NSModalResponseCancel = 0;
inline constexpr NSModalResponse NSModalResponseStop = -1000;
inline constexpr NSModalResponse NSModalResponseAbort = -1001;
inline constexpr NSModalResponse NSModalResponseContinue = -1002;

// Between the two (they nest), the changes to the order of windows reach
// the screen together as the last NSEnableScreenUpdates comes: on X11 the
// desktop-level windows are restacked once then, rather than once a change.
void NSDisableScreenUpdates();
void NSEnableScreenUpdates();

// The delegate methods whose arguments are not objects. Every method is
// optional: the defaults do what the platform does without a delegate.
class NSWindowDelegate {
public:
    virtual ~NSWindowDelegate() = default;
    virtual NSSize windowWillResizeToSize(NSWindow* sender, NSSize frameSize) { return frameSize; }
};

// What `animator` answers for a window: the setters animated with the
// window's animation for the key ("frame", "alphaValue").
class NSWindowAnimator {
public:
    explicit NSWindowAnimator(NSWindow* window) : m_window(window) {}
    void setFrame(NSRect frame, BOOL display);
    void setFrameOrigin(NSPoint origin);
    void setAlphaValue(CGFloat alpha);

private:
    NSWindow* m_window;
};

class NSWindow : public NSResponder {
    NS_DECLARE_CLASS(NSWindow, NSResponder)
public:
    // initWithContentRect:styleMask:backing:defer: (the screen form places the
    // rectangle relative to that screen's origin).
    NSWindow(NSRect contentRect, NSWindowStyleMask style, NSBackingStoreType backing, BOOL defer);
    NSWindow(NSRect contentRect, NSWindowStyleMask style, NSBackingStoreType backing, BOOL defer, NSScreen* screen);

    // --- Frame
    NSRect frame() const { return m_frame; }
    void setFrame(NSRect frame, BOOL display);
    // With animate, the frame moves over animationResizeTime: to the new one.
    void setFrame(NSRect frame, BOOL display, BOOL animate);
    void setFrameOrigin(NSPoint origin);
    void setFrameTopLeftPoint(NSPoint point);
    void setContentSize(NSSize size);
    void center();
    virtual NSTimeInterval animationResizeTime(NSRect newFrame) { return 0.2; }
    NSRect contentRectForFrameRect(NSRect frame) const { return frame; }
    NSRect frameRectForContentRect(NSRect content) const { return content; }
    static NSRect frameRectForContentRect(NSRect content, NSWindowStyleMask) { return content; }
    static NSRect contentRectForFrameRect(NSRect frame, NSWindowStyleMask) { return frame; }
    NSSize minSize() const { return m_minSize; }
    void setMinSize(NSSize size);
    NSSize maxSize() const { return m_maxSize; }
    void setMaxSize(NSSize size);
    void setContentMinSize(NSSize size) { setMinSize(size); }
    void setContentMaxSize(NSSize size) { setMaxSize(size); }
    // Not a platform call: the window manager resizes the window from the
    // given edges as the pointer moves with the button held, as it does from
    // a frame's edges (_NET_WM_MOVERESIZE on X11); false where it cannot.
    enum ResizeEdge : unsigned { ResizeLeft = 1, ResizeRight = 2, ResizeTop = 4, ResizeBottom = 8 };
    bool performWindowResize(unsigned edges);
    // The screen that holds most of the window; nil when it is on none.
    NSScreen* screen() const;

    // --- The remembered frame: the user default "NSWindow Frame NAME",
    // the frame as NSStringFromRect writes it.
    // Naming it takes the frame stored under the name, when there is one,
    // and stores every later move and resize. Knowingly different: several
    // windows may share a name (the platform refuses a second one), the one
    // that changed last is remembered. nil or empty forgets the name; YES.
    BOOL setFrameAutosaveName(const NSString* name);
    NSString* frameAutosaveName() const { return m_frameAutosaveName; }
    void saveFrameUsingName(const NSString* name);
    // YES when a frame is stored under the name; the window takes it.
    BOOL setFrameUsingName(const NSString* name);

    // --- Content
    NSView* contentView() const { return m_contentView; }
    // Retained; its frame becomes the content rectangle (origin 0, 0).
    void setContentView(NSView* view);
    NSString* title() const { return m_title; }
    void setTitle(const NSString* title);
    // The edited mark of a document's window: the desktop's (an asterisk
    // after the title) rather than the platform's dot in the close button.
    BOOL isDocumentEdited() const { return m_documentEdited; }
    void setDocumentEdited(BOOL flag);
    NSColor* backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(NSColor* color);   // retained
    BOOL isOpaque() const { return m_opaque; }
    void setOpaque(BOOL opaque);
    BOOL hasShadow() const { return m_hasShadow; }
    // Kept as a flag: shadows of windows are the compositing manager's.
    void setHasShadow(BOOL flag) { m_hasShadow = flag; }
    void invalidateShadow() {}
    CGFloat alphaValue() const { return m_alpha; }
    void setAlphaValue(CGFloat alpha);
    NSWindowStyleMask styleMask() const { return m_styleMask; }
    void setStyleMask(NSWindowStyleMask mask);
    NSWindowLevel level() const { return m_level; }
    void setLevel(NSWindowLevel level);
    NSWindowCollectionBehavior collectionBehavior() const { return m_collectionBehavior; }
    void setCollectionBehavior(NSWindowCollectionBehavior behavior);
    // Click-through: pointer events pass to what lies below.
    BOOL ignoresMouseEvents() const { return m_ignoresMouseEvents; }
    void setIgnoresMouseEvents(BOOL flag);
    BOOL isMovableByWindowBackground() const { return m_movableByBackground; }
    void setMovableByWindowBackground(BOOL flag) { m_movableByBackground = flag; }
    BOOL isMovable() const { return m_movable; }
    void setMovable(BOOL flag) { m_movable = flag; }
    BOOL isReleasedWhenClosed() const { return m_releasedWhenClosed; }
    void setReleasedWhenClosed(BOOL flag) { m_releasedWhenClosed = flag; }
    BOOL isExcludedFromWindowsMenu() const { return m_excludedFromWindowsMenu; }
    void setExcludedFromWindowsMenu(BOOL flag) { m_excludedFromWindowsMenu = flag; }
    BOOL hidesOnDeactivate() const { return m_hidesOnDeactivate; }
    void setHidesOnDeactivate(BOOL flag) { m_hidesOnDeactivate = flag; }
    BOOL acceptsMouseMovedEvents() const { return m_acceptsMouseMoved; }
    void setAcceptsMouseMovedEvents(BOOL flag) { m_acceptsMouseMoved = flag; }
    BOOL showsResizeIndicator() const { return NO; }
    void setShowsResizeIndicator(BOOL) {}
    void setOneShot(BOOL) {}

    // --- Ordering and state
    void orderFront(id sender);
    void orderFrontRegardless() { orderFront(nullptr); }
    void orderBack(id sender);
    void orderOut(id sender);
    // Above or below the window of that number (0: all of its level).
    void orderWindow(NSWindowOrderingMode place, NSInteger otherWindowNumber);
    void makeKeyAndOrderFront(id sender);
    void makeKeyWindow();
    void makeMainWindow();
    // Sends windowShouldClose: to the delegate (and the window itself); for
    // the window of a document's controller the document may ask first
    // (NSDocument::shouldCloseWindowController); then close.
    void performClose(id sender);
    // Orders out, posts NSWindowWillCloseNotification (the delegate is told
    // first), and releases the window when it is released when closed.
    virtual void close();
    BOOL isVisible() const { return m_visible; }
    BOOL isKeyWindow() const;
    BOOL isMainWindow() const;
    // YES for titled and resizable windows, NO for borderless ones.
    virtual BOOL canBecomeKeyWindow() const;
    virtual BOOL canBecomeMainWindow() const;
    virtual void becomeKeyWindow();
    virtual void resignKeyWindow();
    virtual void becomeMainWindow();
    virtual void resignMainWindow();
    BOOL isOnActiveSpace() const { return YES; }
    BOOL isMiniaturized() const;
    // A positive number, unique in the process for the window's life.
    NSInteger windowNumber() const { return m_windowNumber; }
    // The window's key for the Carbon event handlers: mouse events in the
    // window are also sent to GetWindowEventTarget of it.
    OpaqueWindowPtr* windowRef() const;

    // --- Responders and events
    NSResponder* firstResponder() const { return m_firstResponder; }
    // The current first responder resigns, the new one becomes; nil makes
    // the window its own first responder. NO when either refuses.
    BOOL makeFirstResponder(NSResponder* responder);
    // Dispatches the event: mouse downs to the hit view, drags and ups to the
    // view that took the down, keys to the first responder (key equivalents
    // to the main menu first), tracking areas and cursor rectangles updated.
    virtual void sendEvent(NSEvent* event);
    BOOL tryToPerform(SEL action, id object) override;
    // The pointer now, in the window's base coordinates.
    NSPoint mouseLocationOutsideOfEventStream() const;
    NSRect convertRectToScreen(NSRect rect) const;
    NSRect convertRectFromScreen(NSRect rect) const;
    NSPoint convertPointToScreen(NSPoint point) const;
    NSPoint convertPointFromScreen(NSPoint point) const;
    NSPoint convertBaseToScreen(NSPoint point) const { return convertPointToScreen(point); }
    NSPoint convertScreenToBase(NSPoint point) const { return convertPointFromScreen(point); }
    void invalidateCursorRectsForView(NSView* view);
    void resetCursorRects();

    // --- Drawing
    void display();
    void displayIfNeeded();
    void setViewsNeedDisplay(BOOL flag);
    BOOL viewsNeedDisplay() const;
    // Holding back what reaches the screen, nested: each disable wants its
    // enable. While held the window's widgets do not repaint; the enable
    // that ends the hold lets them paint what changed since.
    void disableFlushWindow();
    void enableFlushWindow();
    BOOL isFlushWindowDisabled() const { return m_flushDisableCount > 0; }
    void flushWindow();
    void flushWindowIfNeeded();

    // --- Delegate and controller (neither retained)
    id delegate() const { return m_delegate; }
    void setDelegate(id delegate) { m_delegate = delegate; }
    NSWindowController* windowController() const { return m_windowController; }
    void setWindowController(NSWindowController* controller);

    // --- Child windows and sheets. A child window moves with its parent and
    // is kept above (or below) it.
    void addChildWindow(NSWindow* child, NSWindowOrderingMode place);
    void removeChildWindow(NSWindow* child);
    NSArray* childWindows() const;   // autoreleased
    NSWindow* parentWindow() const { return m_parentWindow; }
    // The sheet shows at the top of the window, modal to it; the window posts
    // NSWindowWillBeginSheetNotification, and NSWindowDidEndSheetNotification
    // when endSheet: ends it (the handler gets the code first).
    void beginSheet(NSWindow* sheet, std::function<void(NSModalResponse)> handler);
    void endSheet(NSWindow* sheet, NSModalResponse code = NSModalResponseStop);
    NSWindow* attachedSheet() const { return m_attachedSheet; }
    BOOL isSheet() const { return m_sheetParent != nullptr; }
    NSWindow* sheetParent() const { return m_sheetParent; }

    // --- Animation (the animator proxy's dictionary: key -> CAAnimation)
    NSWindowAnimator* animator() { return &m_animator; }
    NSDictionary* animations() const { return m_animations; }
    void setAnimations(const NSDictionary* animations);
    CAAnimation* animationForKey(const NSString* key) const;
    static CAAnimation* defaultAnimationForKey(const NSString* key);

    // Not platform calls.
    struct Impl;
    Impl* impl() const { return m_impl.get(); }
    // The level's band on X11 (see the top of this file).
    enum class LevelBand { Desktop, Below, Normal, Above };
    static LevelBand bandOfLevel(NSWindowLevel level);
    // The view the current mouse down went to, while the button is held.
    NSView* mouseDownView() const { return m_mouseDownView; }
    // Applies a frame the window manager gave the widget.
    void frameChangedOutside(NSRect frame);
    void visibilityChangedOutside(bool visible);
    void pointerLeftWindow() { updateTrackingAreas(nullptr, true); }
    // The top-level widget, for tests that hand it Qt's input events.
    QObject* backingWidget() const;

protected:
    ~NSWindow() override;
    void dealloc() override;

private:
    friend class NSWindowAnimator;
    void applyFrame(NSRect frame, bool display, bool fromOutside);
    void applyFlags();
    void orderAmongOwnWindows();
    void postNotification(NSString* name);
    void tellDelegate(const char* selector, NSString* notificationName);
    void dispatchMouse(NSEvent* event);
    // Tab and Shift+Tab from a text field: the next (previous) editable
    // field or text view of the window, in reading order, all of its text
    // selected. YES when the key was taken.
    BOOL tabToNextKeyView(NSEvent* event);
    void updateTrackingAreas(NSEvent* event, bool leftWindow);
    void applyCursorAt(NSPoint point);
    void showAsSheet(bool sheet);
    void placeContentView();

    NSRect m_frame{};
    NSSize m_minSize{0, 0};
    NSSize m_maxSize{CGFLOAT_MAX_VALUE, CGFLOAT_MAX_VALUE};
    NSView* m_contentView = nullptr;   // retained
    NSString* m_title;   // retained
    NSString* m_frameAutosaveName = nullptr;   // retained
    NSColor* m_backgroundColor;   // retained
    NSResponder* m_firstResponder = nullptr;
    id m_delegate = nullptr;
    NSWindowController* m_windowController = nullptr;
    NSWindow* m_parentWindow = nullptr;
    NSWindowOrderingMode m_childPlace = NSWindowAbove;
    NSMutableArray* m_childWindows;   // retained; parent's order: above, below by mode
    NSWindow* m_attachedSheet = nullptr;   // retained while shown
    NSWindow* m_sheetParent = nullptr;
    std::function<void(NSModalResponse)> m_sheetHandler;
    NSDictionary* m_animations = nullptr;   // retained
    NSView* m_mouseDownView = nullptr;   // retained while the button is held
    NSPoint m_dragStart{};   // screen point of a background drag
    NSPoint m_dragOrigin{};
    bool m_draggingWindow = false;
    NSWindowStyleMask m_styleMask;
    NSWindowLevel m_level = NSNormalWindowLevel;
    NSWindowCollectionBehavior m_collectionBehavior = NSWindowCollectionBehaviorDefault;
    NSInteger m_windowNumber;
    CGFloat m_alpha = 1;
    BOOL m_opaque = YES;
    BOOL m_hasShadow = YES;
    BOOL m_visible = NO;
    BOOL m_ignoresMouseEvents = NO;
    BOOL m_movableByBackground = NO;
    BOOL m_movable = YES;
    BOOL m_releasedWhenClosed = YES;
    BOOL m_excludedFromWindowsMenu = NO;
    BOOL m_hidesOnDeactivate = NO;
    BOOL m_acceptsMouseMoved = NO;
    BOOL m_closing = NO;
    BOOL m_documentEdited = NO;
    // Once a document's: the title holds the desktop's edited mark.
    BOOL m_marksEdited = NO;
    int m_flushDisableCount = 0;
    NSWindowAnimator m_animator{this};
    std::unique_ptr<Impl> m_impl;
};
