/*
 * Puts one widget on the desktop: a transparent window holding a background with the script's
 * output, an editing view and a button bar. The constructor builds the window, and
 * placeForInstance gives it a frame, the background and the current mode. From then on the
 * instance reports runs, output and failures through the methods registered by name below. Edit
 * mode is common to all the windows: changeEditMode opens or closes one canvas and posts a
 * notification, on which the controllers read the preference again. The instance is held without a
 * retain and set to null on closing or detaching, so methods must expect it to be missing.
 */
#include "Runtime/DesktopWindowController.h"

#include "Platform/AppKit/ArrayOf.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreGraphics/CGWindowLevel.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/QuartzCore/CAAnimation.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/EditingView.h"
#include "Runtime/FailureMarkView.h"
#include "Runtime/Globals.h"
#include "Runtime/ScriptBackgroundView.h"
#include "Runtime/Workspace.h"
#include "Units/Cocoa/Application.h"
#include "Units/Cocoa/Controls/NSPopover.h"
#include "Units/Cocoa/Controls/NSTransparentWindow.h"
#include "Units/Cocoa/Controls/UItemBar.h"
#include "Units/Cocoa/Controls/UPopoverController.h"
#include "Units/Cocoa/NSObjectUtilities.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"
#include "Units/Cocoa/NSWindowUtilities.h"
#include "Units/TUserNotificationUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Carries no state: it is posted without an object, and the receivers read the
// "editingModeEnabled" preference themselves.
NSString* const TDesktopWindowEditModeChangedNotification = "DesktopWindowEditModeChangedNotification"_ns;

NS_DEFINE_CLASS(TDesktopWindow, NSWindow)

NS_DEFINE_CLASS(
    TDesktopWindowController, NSWindowController,
    NS_METHOD(TDesktopWindowController, "scriptInstanceWillRun", scriptInstanceWillRun),
    NS_METHOD(TDesktopWindowController, "scriptInstanceTerminated", scriptInstanceTerminated),
    NS_METHOD(TDesktopWindowController, "scriptInstanceOutputChanged:", scriptInstanceOutputChanged),
    NS_METHOD(TDesktopWindowController, "scriptInstanceDidSave", scriptInstanceDidSave),
    NS_METHOD(TDesktopWindowController, "scriptInstanceInactivityChanged:", scriptInstanceInactivityChanged),
    NS_METHOD(TDesktopWindowController,
              "scriptInstanceNetworkReachabilityChanged:", scriptInstanceNetworkReachabilityChanged),
    NS_METHOD(TDesktopWindowController, "scriptInstanceFailureChanged:", scriptInstanceFailureChanged),
    NS_METHOD(TDesktopWindowController, "scriptInstanceBundleReloaded", scriptInstanceBundleReloaded),
    NS_METHOD(TDesktopWindowController, "windowDidResize:", windowDidResize),
    NS_METHOD(TDesktopWindowController, "windowDidMove:", windowDidMove),
    NS_METHOD(TDesktopWindowController, "windowWillClose:", windowWillClose),
    NS_METHOD(TDesktopWindowController, "screenParametersChanged:", screenParametersChanged),
    NS_METHOD(TDesktopWindowController, "editModeChangedNotification:", editModeChangedNotification),
    NS_METHOD(TDesktopWindowController,
              "applicationDidBecomeActiveNotification:", applicationDidBecomeActiveNotification),
    NS_METHOD(TDesktopWindowController,
              "applicationDidResignActiveNotification:", applicationDidResignActiveNotification),
    NS_METHOD(TDesktopWindowController, "edit:", edit), NS_METHOD(TDesktopWindowController, "style:", style),
    NS_METHOD(TDesktopWindowController, "help:", help), NS_METHOD(TDesktopWindowController, "refresh:", refresh),
    NS_METHOD(TDesktopWindowController, "duplicate:", duplicate),
    NS_METHOD(TDesktopWindowController, "openBundle:", openBundle),
    NS_METHOD(TDesktopWindowController, "moveForward:", moveForward),
    NS_METHOD(TDesktopWindowController, "moveBehind:", moveBehind),
    NS_METHOD(TDesktopWindowController, "export:", exportInstance),
    NS_METHOD(TDesktopWindowController, "addFavorite:", addFavorite),
    NS_METHOD(TDesktopWindowController, "requestClose:", requestClose),
    NS_METHOD(TDesktopWindowController, "popoverControllerShouldClose:", popoverControllerShouldClose),
    NS_METHOD(TDesktopWindowController, "popoverControllerDidClose:", popoverControllerDidClose),
    NS_METHOD(TDesktopWindowController, "popoverDidCloseNotification:", popoverDidCloseNotification))

// --- Geometry

namespace DesktopWindowGeometry {

// Rounds to the nearest multiple of the grid; a grid of 0 or less turns the rounding off. With a
// grid of 20, 130 is 6.5 steps and goes to 6, giving 120, while 150 is 7.5 steps and goes to 8,
// giving 160.
CGFloat RoundToGrid(CGFloat value, NSInteger grid)
{
    if (grid <= 0)
        return value;
    // nearbyint rounds half to even in the default rounding mode.
    const int64_t steps = int64_t(std::nearbyint(double(value) / double(grid)));
    return CGFloat(steps * int64_t(grid));
}

// The given origin replaces the frame's own before rounding. With a grid of 20, an origin of (33,
// 47) and a size of 205 by 98 give (40, 40) and 200 by 100.
NSRect AlignToGrid(NSRect frame, NSPoint origin, NSInteger grid)
{
    frame.origin = origin;
    frame.size.width = RoundToGrid(frame.size.width, grid);
    frame.size.height = RoundToGrid(frame.size.height, grid);
    frame.origin.x = RoundToGrid(frame.origin.x, grid);
    frame.origin.y = RoundToGrid(frame.origin.y, grid);
    return frame;
}

// Rounds the size alone, for use while the user is resizing.
NSSize SnapSize(NSSize size, NSInteger grid)
{
    return NSMakeSize(RoundToGrid(size.width, grid), RoundToGrid(size.height, grid));
}

// The size is cut first; only then can both edges fit, and the later shift from the right or top
// cannot push the opposite edge out again. On a screen from 0 to 1000, a frame at 900 that is 300
// wide ends at 1200 and moves back by 200, to 700.
NSRect KeepOnScreen(NSRect frame, NSRect screen)
{
    if (frame.size.width > screen.size.width)
        frame.size.width = screen.size.width;
    if (frame.size.height > screen.size.height)
        frame.size.height = screen.size.height;
    if (NSMinX(frame) < NSMinX(screen))
        frame.origin.x = NSMinX(screen);
    if (NSMinY(frame) < NSMinY(screen))
        frame.origin.y = NSMinY(screen);
    if (NSMaxX(frame) > NSMaxX(screen))
        frame.origin.x -= NSMaxX(frame) - NSMaxX(screen);
    if (NSMaxY(frame) > NSMaxY(screen))
        frame.origin.y -= NSMaxY(frame) - NSMaxY(screen);
    return frame;
}

// Picks the screen that shows the largest part of the frame; on a tie the earlier one stays. A
// frame that touches no screen goes to the main one. With no screen at all the frame itself is
// returned, which makes KeepOnScreen leave it unchanged.
NSRect ScreenFrameFor(NSRect frame)
{
    NSScreen* best = nullptr;
    double bestArea = 0;
    for (NSScreen* candidate : arrayOf<NSScreen>(NSScreen::screens())) {
        const NSRect overlap = CGRectIntersection(candidate->frame(), frame);
        // The intersection of rectangles that lie apart is the null rectangle, counted here as no
        // area.
        const double area = CGRectIsNull(overlap) ? 0 : double(overlap.size.width) * overlap.size.height;
        if (area > bestArea) {
            bestArea = area;
            best = candidate;
        }
    }
    if (!best)
        best = NSScreen::mainScreen();
    return best ? best->frame() : frame;
}

// Looks for a free place from the top left, row by row, in steps of 10. In an empty area of 1000
// by 800, a window of 200 by 100 lands at (10, 690), its top at 790. A null found pointer is
// allowed; false through it means the frame may overlap others.
NSRect FreeFrame(NSSize size, NSRect area, const std::vector<NSRect>& taken, bool* found)
{
    if (found)
        *found = true;
    constexpr CGFloat kGap = 10;
    constexpr CGFloat kStep = 10;
    const NSRect inner = CGRectInset(area, kGap, kGap);
    const auto isFree = [&taken](NSRect candidate) {
        // Grown by 9, one less than the gap, so that a distance of exactly 10 counts as free.
        // Beside a window ending at 210, a left edge of 210 reaches back to 201 and is refused,
        // while 220 reaches back to 211 and passes.
        const NSRect padded = CGRectInset(candidate, -kGap + 1, -kGap + 1);
        for (const NSRect& other : taken)
            if (CGRectIntersectsRect(padded, other))
                return false;
        return true;
    };
    // A size that does not fit inside the margins goes straight to the cascade.
    if (size.width <= inner.size.width && size.height <= inner.size.height) {
        for (CGFloat top = NSMaxY(inner); top - size.height >= NSMinY(inner); top -= kStep)
            for (CGFloat left = NSMinX(inner); left + size.width <= NSMaxX(inner); left += kStep) {
                const NSRect candidate = NSMakeRect(left, top - size.height, size.width, size.height);
                if (isFree(candidate))
                    return candidate;
            }
    }
    // Full: a cascade from the middle, so that it is still seen as new.
    if (found)
        *found = false;
    NSRect frame = NSMakeRect(NSMidX(area) - size.width / 2, NSMidY(area) - size.height / 2, size.width, size.height);
    // Top left corners are compared, as windows of different sizes in a cascade are told apart
    // there; less than 4 points on both axes counts as the same place. Each hit moves the frame 24
    // right and 24 down, and the limit of 64 ends the search when those places are taken too.
    for (int step = 0; step < 64; ++step) {
        const bool same = std::any_of(taken.begin(), taken.end(), [&frame](const NSRect& other) {
            return std::fabs(double(other.origin.x - frame.origin.x)) < 4 &&
                std::fabs(double(NSMaxY(other) - NSMaxY(frame))) < 4;
        });
        if (!same)
            break;
        frame.origin.x += 24;
        frame.origin.y -= 24;
    }
    // The cascade may have run past the edge, and a window too large for the area is cut to it
    // here.
    return KeepOnScreen(frame, area);
}

}   // namespace DesktopWindowGeometry

// --- Class state

namespace {

// One canvas for all the controllers, retained while edit mode is on and null otherwise.
NSTransparentWindow* s_canvas = nullptr;

bool preference(const char* key)
{
    return TApplication::Prefs()->GetBooleanValue(key);
}

}   // namespace

NSWindow* TDesktopWindowController::editCanvas()
{
    return s_canvas;
}

// Asking for the state already in force leaves the canvas as it is, but still notifies and
// arranges. The preference is not written here, though the receivers of the notification read it,
// so it has to be set before this call.
void TDesktopWindowController::changeEditMode(BOOL editing)
{
    if (editing && !s_canvas) {
        s_canvas = NSRetain(NSTransparentWindow::fullScreenWindow());
        auto* canvas = new TEditingCanvasView(NSZeroRect);
        s_canvas->setContentView(canvas);
        canvas->release();
        NSWindowUtilities::makeFullScreen(s_canvas);
        // One below the normal level that setDesktopMode gives the widgets in edit mode, so the
        // canvas lies behind them.
        s_canvas->setLevel(-1);
        s_canvas->makeKeyAndOrderFront(nullptr);
    } else if (!editing && s_canvas) {
        NSWindow* canvas = s_canvas;
        // Cleared before the close, so that editCanvas no longer hands out a window that is going
        // away.
        s_canvas = nullptr;
        // Otherwise closing would release the window once, and the release below a second time.
        canvas->setReleasedWhenClosed(NO);
        canvas->close();
        canvas->release();
    }
    // Posting is synchronous, so the windows have changed their level by the time the workspace
    // arranges them.
    NSNotificationCenter::defaultCenter()->postNotificationName(TDesktopWindowEditModeChangedNotification, nullptr);
    if (TWorkspace* active = TWorkspace::SharedWorkspace())
        active->ArrangeInstances();
}

// --- Creation

TDesktopWindowController::TDesktopWindowController(NSWindow*) : NSWindowController(static_cast<NSWindow*>(nullptr))
{
    // Without a title bar, and with no size yet: placeForInstance sets the frame.
    auto* window = new TDesktopWindow(NSZeroRect, NSWindowStyleMaskResizable, NSBackingStoreBuffered, NO);
    setWindow(window);
    window->release();
    // The controller owns the window; closing it must not free it under us.
    window->setReleasedWhenClosed(NO);

    m_itemBar = new NSItemBar(NSMakeRect(4, 4, 0, 22));
    window->setContentMinSize(NSMakeSize(50, 50));
    NSView* content = window->contentView();
    // Retained besides the content view's hold, because raiseEditingView takes the view out of its
    // parent for a moment and the destructor still uses it.
    m_editingView = NSRetain(TEditingView::viewWithController(this));
    m_editingView->setFrame(content->bounds());
    m_editingView->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    content->addSubview(m_editingView);
    m_itemBar->setAutoresizingMask(NSViewWidthSizable);
    m_itemBar->setAnimationDuration(0);
    m_itemBar->setArrangingRequiresEditMode(YES);
    // Shown only in the edit state, which a new window is not in yet.
    m_itemBar->setHidden(YES);
    m_editingView->addSubview(m_itemBar);
    // From here the editing view owns the bar; m_itemBar is a borrowed pointer that is good as
    // long as that view lives.
    m_itemBar->release();

    window->setDelegate(this);
    window->setMovableByWindowBackground(NO);
    window->setShowsResizeIndicator(NO);
    // A widget is part of the desktop in edit mode too: on every workspace,
    // in no taskbar, pager or window switcher.
    window->setExcludedFromWindowsMenu(YES);
    window->setCollectionBehavior(NSWindowCollectionBehaviorCanJoinAllSpaces | NSWindowCollectionBehaviorIgnoresCycle);

    // A null object means notifications from any sender. The destructor must take these
    // registrations back, or a later notification would go to a freed controller.
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    center->addObserver(this, sel_registerName("screenParametersChanged:"),
                        NSApplicationDidChangeScreenParametersNotification, nullptr);
    center->addObserver(this, sel_registerName("editModeChangedNotification:"),
                        TDesktopWindowEditModeChangedNotification, nullptr);
    center->addObserver(this, sel_registerName("applicationDidBecomeActiveNotification:"),
                        NSApplicationDidBecomeActiveNotification, nullptr);
    center->addObserver(this, sel_registerName("applicationDidResignActiveNotification:"),
                        NSApplicationDidResignActiveNotification, nullptr);
    center->addObserver(this, sel_registerName("popoverDidCloseNotification:"), NSPopoverDidCloseNotification, nullptr);
}

TDesktopWindowController::TDesktopWindowController(TScriptInstanceProtocol* instance)
    : TDesktopWindowController(static_cast<NSWindow*>(nullptr))
{
    // Set before placing, because script() finds the model through it.
    m_instance = instance;
    placeForInstance();
}

TDesktopWindowController::~TDesktopWindowController()
{
    // First of all, so that nothing posted during the teardown reaches a controller that is half
    // gone.
    NSObjectUtilities::stopObservingNotifications(this);
    if (NSWindow* shown = window()) {
        if (shown->delegate() == this)
            shown->setDelegate(nullptr);
        // Taken off the screen while it is whole: what hiding it posts names
        // the window, and must not do so while it is being freed.
        if (shown->isVisible())
            shown->orderOut(nullptr);
    }
    if (m_editingView) {
        // Its pointer timer holds it while the bar is shown.
        m_editingView->setEditing(NO);
        // The view may outlive this object if something else holds it, so its pointer back is cut.
        m_editingView->setController(nullptr);
    }
    NSRelease(m_editingView);
    NSRelease(m_popover);
}

// A stored frame is pulled back onto a screen, since the screens may have changed after it was
// saved. An empty one means there is none: the model's default frame is centred, or 200 by 200
// without a model.
void TDesktopWindowController::placeForInstance()
{
    NSWindow* shown = window();
    TDesktopScript* model = script();
    const NSRect stored = model ? model->GetWindowFrame(shown) : NSZeroRect;
    if (!NSIsEmptyRect(stored)) {
        shown->setFrame(stored, YES);
        keepOnScreen();
    } else {
        shown->setFrame(model ? model->GetDefaultFrame() : NSMakeRect(0, 0, 200, 200), YES);
        shown->center();
    }
    // Made only after the window has its frame, so that the background starts at the full content
    // size.
    m_backgroundView = new TScriptBackgroundView(contentFrame());
    m_backgroundView->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    m_backgroundView->setLoading(YES);
    // Above the editing view for now; raiseEditingView puts that one back on top at the first
    // output, or when a run ends without any.
    shown->contentView()->addSubview(m_backgroundView, NSWindowAbove, m_editingView);
    m_backgroundView->release();
    m_backgroundView->setScript(model);
    setDesktopMode(!preference("editingModeEnabled"));
}

// Cuts the tie without unloading the instance, unlike windowWillClose. The delegate is cleared
// before the window is taken off the screen, so hiding it calls nothing here.
void TDesktopWindowController::detachInstance()
{
    m_instance = nullptr;
    NSWindow* shown = window();
    if (!shown)
        return;
    shown->setDelegate(nullptr);
    shown->orderOut(nullptr);
}

// --- Modes and looks

void TDesktopWindowController::setDesktopMode(BOOL desktop)
{
    NSWindow* shown = window();
    if (desktop) {
        m_itemBar->setHidden(YES);
        // One below the desktop's icons, which therefore stay visible over the widgets.
        shown->setLevel(CGWindowLevelForKey(kCGDesktopIconWindowLevelKey) - 1);
        // Clicks go through to the desktop beneath.
        shown->setIgnoresMouseEvents(YES);
    } else {
        shown->setLevel(CGWindowLevelForKey(kCGNormalWindowLevelKey));
        shown->setIgnoresMouseEvents(NO);
    }
    // A window shows what lies behind it only when its colour is clear and it is also declared not
    // opaque.
    shown->setBackgroundColor(NSColor::clearColor());
    shown->setOpaque(NO);
    shown->setHasShadow(NO);
    if (desktop) {
        // What the bar opened belongs to edit mode.
        closePopover();
        m_editingView->setEditing(NO);
    }
    shown->display();
}

// Hides by transparency and not by ordering out, so the window keeps its place among the others
// and isHidden can read the state from the alpha value.
void TDesktopWindowController::setHidden(BOOL hidden, float duration)
{
    NSWindow* shown = window();
    if (!shown)
        return;
    const CGFloat target = hidden ? 0 : 1;
    if (duration <= 0) {
        // An animation left from an earlier fade is removed, so that the change takes effect at
        // once.
        shown->setAnimations(nullptr);
        shown->setAlphaValue(target);
        return;
    }
    CABasicAnimation* animation = CABasicAnimation::animationWithKeyPath("alphaValue"_ns);
    animation->setDuration(duration);
    shown->setAnimations(NSDictionary::dictionaryWithObject(animation, "alphaValue"_ns));
    shown->animator()->setAlphaValue(target);
}

// Only an alpha of exactly 0 counts as hidden; a window that is partly transparent is still shown.
BOOL TDesktopWindowController::isHidden()
{
    NSWindow* shown = window();
    return shown && shown->alphaValue() == 0;
}

BOOL TDesktopWindowController::isEditing() const
{
    return m_editingView && m_editingView->isEditing();
}

NSInteger TDesktopWindowController::gridSize() const
{
    return TApplication::Prefs()->GetIntegerValue("gridSize");
}

// The caller gives the origin; only the size is taken from the window. A grid size of 0 or less
// moves the window there without rounding.
void TDesktopWindowController::alignToGrid(NSPoint origin)
{
    NSWindow* shown = window();
    shown->setFrame(DesktopWindowGeometry::AlignToGrid(shown->frame(), origin, gridSize()), YES);
}

void TDesktopWindowController::keepOnScreen()
{
    NSWindow* shown = window();
    const NSRect frame = shown->frame();
    shown->setFrame(DesktopWindowGeometry::KeepOnScreen(frame, DesktopWindowGeometry::ScreenFrameFor(frame)), YES);
}

// The content's bounds in its own coordinates, not a position on the screen; empty when there is
// no window or content.
NSRect TDesktopWindowController::contentFrame()
{
    NSWindow* shown = window();
    return shown && shown->contentView() ? shown->contentView()->bounds() : NSZeroRect;
}

TDesktopScript* TDesktopWindowController::script()
{
    if (!m_instance)
        return nullptr;
    // The result of a call by name has no useful type, so it is first taken as a TObject, and the
    // dynamic_cast then yields null for a script of another class.
    return dynamic_cast<TDesktopScript*>(static_cast<TObject*>(m_instance->InvokeMethod("GetScript")));
}

// The state is kept even while there is no button; reloadItemBar applies it to the one it creates.
void TDesktopWindowController::setScriptRunning(BOOL running)
{
    m_scriptRunning = running;
    if (m_refreshButton)
        m_refreshButton->setEnabled(!running);
}

void TDesktopWindowController::loadItemBar()
{
    // Built on first need, so a widget that is never edited goes without its buttons.
    if (!m_itemBarLoaded)
        reloadItemBar();
}

void TDesktopWindowController::requestClose(id)
{
    TDesktopScript* model = script();
    NSString* name = model ? model->GetDisplayName() : nullptr;
    // One counted string, so cut at 255 bytes.
    const ShortString header = ShortString("Are you sure you want to close the script \"") +
        NSStringShortStringUtilities::shortUTF8String(name) + ShortString("\"?");
    NSString* headerText = NSStringShortStringUtilities::stringWithShortString(header);
    // The question warns that closing cannot be taken back.
    TUserNotification* question =
        TUserNotification::CreateWithQuestion(headerText, "This action cannot be undone."_ns, "Close"_ns, "Cancel"_ns);
    // If no question could be created, the answer is no and the window stays open.
    const bool close = question && question->GetQuestionResponse();
    if (question)
        question->Release();
    // The local variable hides the method of the same name, hence the "this". Closing leads to
    // windowWillClose, which unloads the instance.
    if (close)
        this->close();
}

// --- Instance delegate

void TDesktopWindowController::scriptInstanceWillRun(id)
{
    setScriptRunning(YES);
}

void TDesktopWindowController::scriptInstanceTerminated(id)
{
    setScriptRunning(NO);
    // A run that ended without output (a failure, said by the mark) leaves
    // no "Loading" behind.
    if (!m_outputLoaded && m_backgroundView) {
        m_backgroundView->setLoading(NO);
        // The background was placed above the editing view, and without output nothing else would
        // bring that view to the front.
        raiseEditingView();
    }
}

void TDesktopWindowController::scriptInstanceOutputChanged(NSView* view)
{
    if (!view || !m_backgroundView)
        return;
    // While the widget is being edited, the output already shown stays; only a first output is let
    // in.
    if (m_editingView->isEditing() && m_outputLoaded)
        return;
    if (!m_outputLoaded)
        m_backgroundView->setLoading(NO);
    // The same view again (its content changed in place, as it does at
    // most refreshes) keeps its place: moving it would rebuild its widgets.
    if (view->superview() != m_backgroundView) {
        // Leaving its old parent may drop the last reference to the view; this one carries it
        // across to the new parent.
        NSRetain(view);
        view->removeFromSuperview();
        m_backgroundView->addSubview(view);
        view->release();
    }
    // Done for a view that stayed in place too, as the background's inner frame may have changed
    // since the last output.
    view->setFrame(m_backgroundView->contentFrame());
    m_backgroundView->setNeedsDisplay(YES);
    raiseEditingView();
    m_outputLoaded = YES;
}

void TDesktopWindowController::raiseEditingView()
{
    // Above the background and the output, so that it takes the pointer (and
    // shows the tool tip) in edit mode.
    NSView* content = window()->contentView();
    // The last subview is the frontmost. When it is already the editing view, nothing is taken out
    // and put back.
    if (content->subviews()->lastObject() != m_editingView) {
        NSRetain(m_editingView);
        m_editingView->removeFromSuperview();
        content->addSubview(m_editingView);
        m_editingView->release();
    }
}

// A null text means the failure is over and removes both tool tip and mark. A second failure in a
// row keeps the mark and changes only its text.
void TDesktopWindowController::scriptInstanceFailureChanged(NSString* failure)
{
    NSWindow* shown = window();
    if (!shown || !m_editingView || !m_backgroundView)
        return;
    // On the editing view, which covers the window and takes the pointer in
    // edit mode, so hovering anywhere on the widget tells why.
    m_editingView->setToolTip(failure);
    if (!failure) {
        if (m_failureMark) {
            m_failureMark->removeFromSuperview();
            // The parent held the only reference, so the pointer is no longer good once the mark
            // is removed.
            m_failureMark = nullptr;
        }
        return;
    }
    NSView* content = shown->contentView();
    if (!m_failureMark) {
        m_failureMark = new TFailureMarkView(TFailureMarkView::frameInBounds(content->bounds()));
        // Over the output (the editing view goes back on top with the next output).
        content->addSubview(m_failureMark, NSWindowAbove, m_backgroundView);
        m_failureMark->release();
    }
    m_failureMark->setToolTip(failure);
}

void TDesktopWindowController::scriptInstanceBundleReloaded(id)
{
    // A bar not built yet needs nothing: loadItemBar will build it from the new bundle.
    if (m_itemBarLoaded)
        reloadItemBar();
    if (m_backgroundView)
        m_backgroundView->setNeedsDisplay(YES);
}

void TDesktopWindowController::scriptInstanceDidSave(id)
{
    // The window's position reaches the model only here, at a save, so moving a widget does not
    // store anything by itself.
    if (TDesktopScript* model = script())
        model->SetWindowFrame(window()->frame(), window());
}

void TDesktopWindowController::scriptInstanceInactivityChanged(NSNumber* hide)
{
    const BOOL hidden = hide && hide->boolValue();
    TDesktopScript* model = script();
    // The model's own hidden state counts as well, so a widget hidden by its model does not appear
    // when the inactivity ends. A null number reads as active.
    setHidden(hidden || (model && model->IsHidden()), TApplication::Prefs()->GetFloatValue("activationFadingDuration"));
}

void TDesktopWindowController::scriptInstanceNetworkReachabilityChanged(NSNumber* reachable)
{
    // The other way round from inactivity: a null number reads as unreachable and hides the
    // widget.
    const BOOL hidden = !(reachable && reachable->boolValue());
    TDesktopScript* model = script();
    setHidden(hidden || (model && model->IsHidden()), TApplication::Prefs()->GetFloatValue("activationFadingDuration"));
}

// --- Window delegate

NSSize TDesktopWindowController::windowWillResizeToSize(NSWindow*, NSSize frameSize)
{
    // With a grid of 20, a drag to 205 by 113 is answered with 200 by 120.
    if (!preference("snapToGrid"))
        return frameSize;
    return DesktopWindowGeometry::SnapSize(frameSize, gridSize());
}

void TDesktopWindowController::windowDidResize(NSNotification*)
{
    TQuorvaneApplication::instancesChanged(NSApp);
}

void TDesktopWindowController::windowDidMove(NSNotification*)
{
    TQuorvaneApplication::instancesChanged(NSApp);
}

void TDesktopWindowController::windowWillClose(NSNotification*)
{
    TScriptInstanceProtocol* closing = m_instance;
    if (!closing)
        return;
    // Cleared before the unloading, so that a second close on the way finds no instance and
    // returns above.
    m_instance = nullptr;
    // Unloading drops the instance's hold on this controller, often the
    // last: keep it to the end of this pass of the loop.
    NSAutorelease(NSRetain(this));
    if (TWorkspace* active = TWorkspace::SharedWorkspace()) {
        active->Unload(closing);
    } else {
        // Without a workspace the instance is unloaded directly, and retained so that it lasts
        // until its own Unload has returned.
        closing->Retain();
        closing->Unload();
        closing->Release();
    }
}

void TDesktopWindowController::screenParametersChanged(NSNotification*)
{
    TDesktopScript* model = script();
    if (!model)
        return;
    // The model is asked again because the frame it returns depends on the screen the window is on
    // now.
    const NSRect frame = model->GetWindowFrame(window());
    // No frame stored for this screen yet: the window stays where it is.
    if (NSIsEmptyRect(frame))
        return;
    window()->setFrame(frame, YES);
}

void TDesktopWindowController::editModeChangedNotification(NSNotification*)
{
    setDesktopMode(!preference("editingModeEnabled"));
}
