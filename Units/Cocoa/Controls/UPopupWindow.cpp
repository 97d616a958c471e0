/*
 * Shows a view in a borderless window beside a target rectangle and picks the side and arrow that
 * fit the screen. The placement helpers compute candidates as plain values; reposition takes one,
 * resizes the background, moves the window and stores the arrow edge. The background view has to
 * exist before content can be sized, and popupInView has to supply a target before a content
 * change moves the window. Popups share a close-all notification that each instance observes, and
 * one global pointer to the popup last shown, which the view controller helpers at the end work
 * through.
 */
#include "Units/Cocoa/Controls/UPopupWindow.h"

#include "Platform/AppKit/NSScreen.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"
#include "Units/Cocoa/CGUtilitiesImages.h"
#include "Units/Cocoa/NSObjectUtilities.h"
#include "Units/Cocoa/NSViewUtilities.h"
#include "Units/Utilities/FSUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// The fade hooks post the show and hide names with the popup's window as object, so an observer
// matches on the window and not on the controller. The close-all name is posted with no object.
NSString* const NSPopupWindowWillShowNotification = "NSPopupWindowWillShowNotification"_ns;
NSString* const NSPopupWindowDidShowNotification = "NSPopupWindowDidShowNotification"_ns;
NSString* const NSPopupWindowWillHideNotification = "NSPopupWindowWillHideNotification"_ns;
NSString* const NSPopupWindowDidHideNotification = "NSPopupWindowDidHideNotification"_ns;
NSString* const NSPopupWindowCloseAllNotification = "NSPopupWindowCloseAllNotification"_ns;

// Methods reached by selector, from a notification or the delayed close, have to be listed here
// under the same strings that setUp, setContentView and closeAfterDelay register.
NS_DEFINE_CLASS(NSPopupWindow, NSContextualWindowController,
                NS_METHOD(NSPopupWindow, "closeAll:", closeAllNotification), NS_METHOD(NSPopupWindow, "close", close),
                NS_METHOD(NSPopupWindow, "contentViewFrameChanged:", contentViewFrameChanged))

namespace {

// Not retained, so the destructor has to clear it. Hiding a popup leaves it set, which is why
// isOpen also asks whether the window is visible.
NSPopupWindow* g_sharedController = nullptr;
constexpr CGFloat kScreenInset = 8;

UPopupWindow::Images& imageStore()
{
    static UPopupWindow::Images images;
    return images;
}

bool g_imagesLoaded = false;

bool contains(NSRect outer, NSRect inner)
{
    // Touching the border counts as inside, so a frame that constrainFrame has moved flush to the
    // screen edge passes.
    return CGRectContainsRect(outer, inner);
}

}   // namespace

namespace UPopupWindow {

void Initialize()
{
    if (g_imagesLoaded)
        return;
    // Set before loading, so an image that fails to load is not tried again on later calls.
    g_imagesLoaded = true;
    Images& store = imageStore();
    store.frame =
        HICommonThemes::HIThemeLoad9PartImage(FSUtilities::FSGetResourceFileWithPath("Images/ContextualWindowFrame"));
    // The index is the arrow edge minus one: arrow edge 3, the popup's top, uses index 2 and so
    // up.png.
    const char* names[] = {"left.png", "right.png", "up.png", "down.png"};
    for (int i = 0; i < 4; ++i)
        store.arrows[i] = CGUtilities::CGImageLoadFromResource(names[i], "Images/ContextualWindowFrame/Arrows");
}

const Images& images()
{
    Initialize();
    return imageStore();
}

}   // namespace UPopupWindow

// --- Creation and content

NSPopupWindow::NSPopupWindow()
{
    setUp();
}

NSPopupWindow::NSPopupWindow(Private) : m_shareable(NO)
{
    setUp();
}

NSPopupWindow::NSPopupWindow(NSView* contentView) : NSPopupWindow()
{
    // No target exists yet, so this only installs the view; the first popupInView places the
    // window. A null view gives an empty content area.
    setContentView(contentView, contentView ? contentView->frame().size : NSMakeSize(0, 0));
}

NSPopupWindow::NSPopupWindow(NSViewController* controller)
    : NSPopupWindow(controller ? controller->view() : static_cast<NSView*>(nullptr))
{
    // Set directly, because the delegated constructor has already installed the controller's view;
    // setContentViewController would install it a second time.
    m_contentViewController = NSRetain(controller);
}

void NSPopupWindow::setUp()
{
    m_adjustArrowInset = YES;
    m_stickyPreferredEdge = YES;
    loadBackgroundView();
    m_didLoadBackgroundView = YES;
    // The destructor ends this registration; otherwise a later close-all would be sent to a
    // destroyed popup.
    NSNotificationCenter::defaultCenter()->addObserver(this, sel_registerName("closeAll:"),
                                                       NSPopupWindowCloseAllNotification, nullptr);
    setFadeDuration(0.15f);
    setReleasedWhenClosed(YES);
}

NSPopupWindow::~NSPopupWindow()
{
    // The background view may be retained elsewhere and outlive the popup, so its back pointer is
    // cleared.
    if (NSPopupBackgroundView* background = backgroundView())
        background->setPopupWindow(nullptr);
    NSRelease(m_contentView);
    NSRelease(m_targetView);
    NSRelease(m_contentViewController);
    if (g_sharedController == this)
        g_sharedController = nullptr;
    NSObjectUtilities::stopObservingNotifications(this);
}

void NSPopupWindow::loadBackgroundView()
{
    if (NSWindow* own = window())
        own->setContentView(NSPopupBackgroundView::backgroundViewForPopupWindow(this));
}

NSPopupBackgroundView* NSPopupWindow::backgroundView()
{
    // In AppKit, window() on a controller whose window is not loaded loads it, so that is asked
    // first. The result is null while the window's content view is not a popup background.
    NSWindow* own = isWindowLoaded() ? window() : nullptr;
    return own ? dynamic_cast<NSPopupBackgroundView*>(own->contentView()) : nullptr;
}

void NSPopupWindow::setContentView(NSView* view, NSSize size)
{
    if (!m_didLoadBackgroundView) {
        loadBackgroundView();
        m_didLoadBackgroundView = YES;
    }
    // Asks the next placement to grow the window by the arrow inset again; reposition clears the
    // flag once that growth is part of the background's size.
    m_adjustArrowInset = YES;
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    if (m_contentView) {
        // Observer and superview are tied to the old view, so both are undone while the reference
        // still keeps it alive.
        center->removeObserver(this, NSViewFrameDidChangeNotification, m_contentView);
        m_contentView->removeFromSuperview();
        NSRelease(m_contentView);
    }
    m_contentView = NSRetain(view);
    NSPopupBackgroundView* background = backgroundView();
    if (background)
        background->setContentSize(size);
    if (view) {
        if (background)
            background->addSubview(view);
        center->addObserver(this, sel_registerName("contentViewFrameChanged:"), NSViewFrameDidChangeNotification, view);
    }
    // Only a popup already bound to a target has a place to move to; before that, popupInView does
    // the placing.
    if (m_targetView)
        reposition();
}

void NSPopupWindow::setContentViewController(NSViewController* controller)
{
    setContentViewController(controller, controller ? controller->view()->frame().size : NSMakeSize(0, 0));
}

void NSPopupWindow::setContentViewController(NSViewController* controller, NSSize contentSize)
{
    // Autoreleased, not released: setContentView still has to take the old view out of the window,
    // and passing the same controller again must not destroy it before the retain.
    NSAutorelease(m_contentViewController);
    m_contentViewController = NSRetain(controller);
    setContentView(controller ? controller->view() : nullptr, contentSize);
}

void NSPopupWindow::setContentSize(NSSize size)
{
    NSPopupBackgroundView* background = backgroundView();
    // raise throws, so the lines after it can rely on background being there.
    if (!background)
        NSException::raise(NSInternalInconsistencyException,
                           "NSPopupWindow.setContentSize failed. NSPopupWindow content view did not yet load.");
    m_adjustArrowInset = YES;
    background->setContentSize(size);
    if (m_targetView)
        reposition();
}

void NSPopupWindow::setContentInset(NSSize inset)
{
    NSPopupBackgroundView* background = backgroundView();
    if (!background)
        NSException::raise(NSInternalInconsistencyException,
                           "setContentInset failed. NSPopupWindow content view did not yet load.");
    background->setContentInset(inset);
    // Setting the content size to its present value lets the background apply the new inset. The
    // window itself stays as it is until the next reposition.
    background->setContentSize(background->contentSize());
}

BOOL NSPopupWindow::isVisible()
{
    NSWindow* own = isWindowLoaded() ? window() : nullptr;
    return own && own->isVisible();
}

BOOL NSPopupWindow::isTargetEmpty() const
{
    return NSIsEmptyRect(m_targetFrame);
}

// --- Screens

NSRect NSPopupWindow::screenFrameForTarget(NSRect target)
{
    // The screen the popup will show on: the one holding the target's
    // middle, else the one the window is on, else the main screen.
    NSScreen* screen = nullptr;
    // The middle decides for a target that spans two screens. An empty target, as before the first
    // popupInView, skips the search.
    if (!NSIsEmptyRect(target)) {
        const NSPoint middle = NSMakePoint(NSMidX(target), NSMidY(target));
        NSArray* screens = NSScreen::screens();
        for (NSUInteger i = 0; i < screens->count() && !screen; ++i) {
            auto* candidate = static_cast<NSScreen*>(screens->objectAtIndex(i));
            if (NSPointInRect(middle, candidate->frame()))
                screen = candidate;
        }
    }
    if (!screen && isWindowLoaded() && window())
        screen = window()->screen();
    if (!screen)
        screen = NSScreen::mainScreen();
    // visibleFrame leaves out the menu bar and the Dock.
    const NSRect visible = screen ? screen->visibleFrame() : NSMakeRect(0, 0, 0, 0);
    return NSInsetRect(visible, kScreenInset, kScreenInset);
}

NSRect NSPopupWindow::availableScreenFrame()
{
    return screenFrameForTarget(m_targetFrame);
}

// --- Showing and closing

void NSPopupWindow::popupInView(NSView* view, NSRect rect, SInt32 edge)
{
    // Another view is refused before any state changes, while the same view or null goes on and
    // moves the popup.
    if (view && m_targetView && view != m_targetView) {
        std::printf("Warning: attempted to change NSPopupWindow view.\n");
        std::fflush(stdout);
        return;
    }
    m_preferredEdge = edge;
    const NSRect screenRect = view ? NSViewUtilities::convertRectToScreen(view, rect) : rect;
    // The rectangle is passed in because m_targetFrame still holds the old target. The side found
    // replaces -2, so later repositions start from it and do not choose afresh.
    if (m_preferredEdge == -2)
        m_preferredEdge = mostAvailableEdgeForRect(screenRect);
    // A popup at the normal level would open behind a target window that floats, so it takes over
    // that window's level.
    if (view && view->window())
        window()->setLevel(view->window()->level());
    m_targetFrame = screenRect;
    if (view && !m_targetView) {
        m_targetView = NSRetain(view);
        // Placed before showWindow, so the window does not appear at an old position first.
        reposition();
        if (m_shareable)
            g_sharedController = this;
        showWindow(nullptr);
        // Given back by the release when the window closes.
        retain();
        return;
    }
    // Later calls, and calls with a null view, only move the window; they neither show it nor add
    // a reference.
    reposition();
}

void NSPopupWindow::closeAllNotification(NSNotification*)
{
    // Hidden popups observe the notification too, and have nothing to close.
    if (isVisible())
        close();
}

void NSPopupWindow::closeAll()
{
    NSNotificationCenter::defaultCenter()->postNotificationName(NSPopupWindowCloseAllNotification, nullptr);
}

void NSPopupWindow::closeAfterDelay(float seconds)
{
    // The check is made now, not when the delay ends.
    if (!isClosing())
        performSelector(sel_registerName("close"), nullptr, double(seconds));
}

NSPopupWindow* NSPopupWindow::sharedController()
{
    return g_sharedController;
}

BOOL NSPopupWindow::isOpen()
{
    return g_sharedController && g_sharedController->isVisible();
}

// --- Fade hooks

void NSPopupWindow::windowWillFadeIn()
{
    NSContextualWindowController::windowWillFadeIn();
    NSNotificationCenter::defaultCenter()->postNotificationName(NSPopupWindowWillShowNotification, window());
}

void NSPopupWindow::windowWillFadeOut()
{
    NSContextualWindowController::windowWillFadeOut();
    NSNotificationCenter::defaultCenter()->postNotificationName(NSPopupWindowWillHideNotification, window());
}

void NSPopupWindow::windowDidFadeOut()
{
    // The base hook may let go of the last reference as the window closes. The extra one keeps
    // window() usable for the notification, and nothing may touch the popup after the release.
    NSRetain(this);
    NSContextualWindowController::windowDidFadeOut();
    NSNotificationCenter::defaultCenter()->postNotificationName(NSPopupWindowDidHideNotification, window());
    NSRelease(this);
}

void NSPopupWindow::windowDidFadeIn()
{
    NSRetain(this);
    NSContextualWindowController::windowDidFadeIn();
    // The fade-in's end may have closed the window (it lost key status
    // while fading in): a closed window is no child of anything.
    NSWindow* own = window();
    // A child window moves with its parent, so the popup stays beside its target when the target's
    // window is dragged.
    if (own && own->isVisible() && m_targetView && m_targetView->window())
        m_targetView->window()->addChildWindow(own, NSWindowAbove);
    NSNotificationCenter::defaultCenter()->postNotificationName(NSPopupWindowDidShowNotification, own);
    NSRelease(this);
}

BOOL NSPopupWindow::drawBackground(NSRect, NSRect, NSRect, SInt32)
{
    return YES;
}

// --- Placement

SInt32 NSPopupWindow::mostAvailableEdgeForRect(NSRect target)
{
    const NSRect s = screenFrameForTarget(target);
    // Mirrored within the screen rectangle, its own minimum y included.
    NSRect t = target;
    // After mirroring, the distance from the screen's bottom to the middle of t is the room above
    // the target. With a screen from 0 to 800 and a target from 590 to 610, the origin becomes 190
    // and the middle 200, the space above 600.
    t.origin.y = NSMinY(s) + NSMaxY(s) - NSMaxY(target);
    // Indexed by side. On a 1000 by 800 screen with the target's middle at (300, 600): above 1000
    // * 200 = 200000, left 300 * 800 = 240000, right 700 * 800 = 560000, below 1000 * 600 =
    // 600000, so side 3 wins.
    const double areas[4] = {
        double(s.size.width) * (double(NSMidY(t)) - NSMinY(s)),
        (double(NSMidX(t)) - NSMinX(s)) * s.size.height,
        (double(NSMaxX(s)) - NSMidX(t)) * s.size.height,
        double(s.size.width) * (double(NSMaxY(s)) - NSMidY(t)),
    };
    SInt32 side = 0;
    double best = 0;
    // A tie keeps the lower side, and with no area above zero the answer stays 0.
    for (SInt32 i = 0; i < 4; ++i)
        if (areas[i] > best) {
            best = areas[i];
            side = i;
        }
    return side;
}

NSPopupWindow::Placement NSPopupWindow::placementForEdge(SInt32 side)
{
    Placement result;
    result.arrowEdge = m_arrowEdge;
    NSPopupBackgroundView* background = backgroundView();
    NSSize b = background ? background->frame().size : NSMakeSize(0, 0);
    result.backgroundHeight = b.height;
    // No side to place on: the frame stays empty, and arrow edge and height are the present ones.
    if (side < 0 || side > 3)
        return result;
    // The shortest background that still holds an empty content area.
    const CGFloat lowest = background ? background->boundingSizeForContentSize(NSMakeSize(0, 0)).height : 0;
    const NSRect v = availableScreenFrame();
    const CGFloat a = background ? background->arrowInset() : 10;
    const CGFloat o = CGFloat(targetOffset());
    const NSRect t = m_targetFrame;
    NSRect frame{};
    switch (side) {
    case 3: {
        frame = NSMakeRect(NSMidX(t) - b.width / 2, NSMinY(t) - o - b.height, b.width, b.height);
        // Takes off the part below the screen plus o, which leaves a margin for the arrow inset.
        // Target bottom 100, height 150, o 10, screen bottom 8: the origin is -60 and d is 68, so
        // the height becomes 72 and the origin 18, which is 8 + 10. If lowest stops the shrinking,
        // the frame can still stick out, and availablePlacement has to deal with it.
        if (m_shortensToFitScreen && frame.origin.y < NSMinY(v)) {
            const CGFloat d = NSMinY(v) - frame.origin.y;
            b.height = std::max(lowest, CGFloat(b.height - d - o));
            frame = NSMakeRect(NSMidX(t) - b.width / 2, NSMinY(t) - o - b.height, b.width, b.height);
        }
        // Done for placements after a content change only: the frame grows by a on all four sides,
        // so by 2a in width and in height.
        if (m_adjustArrowInset)
            frame = NSInsetRect(frame, -a, -a);
        result.arrowEdge = 3;
        break;
    }
    case 0: {
        frame = NSMakeRect(NSMidX(t) - b.width / 2, NSMaxY(t) + o, b.width, b.height);
        // The same rule at the top. Target top 700, height 200, o 10, screen top 792: the frame
        // ends at 910 and d is 118, so the height becomes 72 and the frame ends at 782.
        if (m_shortensToFitScreen && NSMaxY(frame) > NSMaxY(v)) {
            const CGFloat d = NSMaxY(frame) - NSMaxY(v);
            b.height = std::max(lowest, CGFloat(b.height - d - o));
            frame = NSMakeRect(NSMidX(t) - b.width / 2, NSMaxY(t) + o, b.width, b.height);
        }
        // Growing moves the bottom edge down by a and the shift moves it back up, so the window
        // still starts o above the target. Sides 1 and 2 do the same along x.
        if (m_adjustArrowInset)
            frame = NSOffsetRect(NSInsetRect(frame, -a, -a), 0, a);
        result.arrowEdge = 4;
        break;
    }
    case 1:
        frame = NSMakeRect(NSMinX(t) - o - b.width, NSMidY(t) - b.height / 2, b.width, b.height);
        if (m_adjustArrowInset)
            frame = NSOffsetRect(NSInsetRect(frame, -a, -a), -a, 0);
        result.arrowEdge = 2;
        break;
    case 2:
        frame = NSMakeRect(NSMaxX(t) + o, NSMidY(t) - b.height / 2, b.width, b.height);
        if (m_adjustArrowInset)
            frame = NSOffsetRect(NSInsetRect(frame, -a, -a), a, 0);
        result.arrowEdge = 1;
        break;
    }
    result.frame = frame;
    // The height without the arrow growth, which reposition compares with the background's own
    // height to see whether it has to shorten it.
    result.backgroundHeight = b.height;
    return result;
}

NSRect NSPopupWindow::frameForEdge(SInt32 side, BOOL adjustEdge)
{
    const Placement placement = placementForEdge(side);
    // With NO the call is a trial that leaves the stored arrow edge as it was.
    if (adjustEdge && side >= 0 && side <= 3)
        m_arrowEdge = placement.arrowEdge;
    return placement.frame;
}

NSRect NSPopupWindow::constrainFrame(NSRect frame, NSRect s)
{
    // The order decides for a frame larger than the screen: left is corrected after right and top
    // after bottom, so left and top win. A frame 900 high on a screen from 8 to 792 ends at 792
    // and starts at -108, which reposition looks for.
    if (NSMaxX(frame) > NSMaxX(s))
        frame.origin.x -= NSMaxX(frame) - NSMaxX(s);
    if (NSMinX(frame) < NSMinX(s))
        frame.origin.x += NSMinX(s) - NSMinX(frame);
    if (NSMinY(frame) < NSMinY(s))
        frame.origin.y += NSMinY(s) - NSMinY(frame);
    if (NSMaxY(frame) > NSMaxY(s))
        frame.origin.y -= NSMaxY(frame) - NSMaxY(s);
    return frame;
}

// Goes from the least change to the greatest: the first placement as it is, the same one pushed
// into the screen, the opposite side, all four sides, and last the one that leastOverlapPlacement
// picks.
NSPopupWindow::Placement NSPopupWindow::availablePlacement(const Placement& first, NSRect s)
{
    if (contains(s, first.frame))
        return first;
    SInt32 e = m_preferredEdge;
    Placement constrained = first;
    constrained.frame = constrainFrame(first.frame, s);
    // Pushing a frame into the screen can slide it over the target; in that case another side is
    // tried.
    if (contains(s, constrained.frame) && !NSIntersectsRect(constrained.frame, m_targetFrame))
        return constrained;
    struct Alternative {
        SInt32 appliesTo;
        SInt32 side;
    };
    // Each row pairs a preferred side with its opposite. A preferred edge outside -1 to 3 matches
    // no row and goes straight to the last resort, so reposition maps such values to -1
    // beforehand.
    constexpr Alternative kAlternatives[] = {{1, 2}, {2, 1}, {3, 0}, {0, 3}};
    // At most two passes. With preferred edge 3 the first tries side 0 alone; if that fails, e
    // becomes -1 and the second tries 2, 1, 0 and 3. With e at -1 nothing asks for another
    // restart.
    for (;;) {
        bool restart = false;
        for (const Alternative& alternative : kAlternatives) {
            if (e != alternative.appliesTo && e != -1)
                continue;
            Placement p = placementForEdge(alternative.side);
            p.frame = constrainFrame(p.frame, s);
            bool accepted = false;
            // constrainFrame has already run, so side 2 fails here for a frame wider than the
            // screen and side 0 for one taller than it. The intersection test below catches frames
            // pushed onto the target.
            switch (alternative.side) {
            case 2:
                accepted = NSMaxX(p.frame) <= NSMaxX(s);
                break;
            case 1:
                accepted = NSMinX(p.frame) >= NSMinX(s);
                break;
            case 0:
                accepted = NSMinY(p.frame) >= NSMinY(s);
                break;
            case 3:
                accepted = NSMaxY(p.frame) <= NSMaxY(s);
                break;
            }
            if (accepted && !NSIntersectsRect(p.frame, m_targetFrame))
                return p;
            if (e != -1) {
                e = -1;
                restart = true;
                break;
            }
        }
        if (!restart)
            break;
    }
    Placement least = leastOverlapPlacement(s);
    // None of the sides was accepted, so the popup shows without an arrow.
    least.arrowEdge = 0;
    return least;
}

NSRect NSPopupWindow::availableFrame(NSRect frame, NSRect s)
{
    Placement first;
    first.frame = frame;
    // The caller has only a frame, so the arrow edge and height come from the present state. The
    // arrow edge stays as it is if the frame already fits.
    first.arrowEdge = m_arrowEdge;
    NSPopupBackgroundView* background = backgroundView();
    first.backgroundHeight = background ? background->frame().size.height : 0;
    const Placement chosen = availablePlacement(first, s);
    m_arrowEdge = chosen.arrowEdge;
    return chosen.frame;
}

NSPopupWindow::Placement NSPopupWindow::leastOverlapPlacement(NSRect s)
{
    constexpr SInt32 kSides[] = {2, 1, 0, 3};
    Placement best;
    double bestMeasure = 2147483648.0;
    for (SInt32 side : kSides) {
        const Placement p = placementForEdge(side);
        double measure = 0;
        switch (side) {
        case 2:
            measure = double(NSMaxX(p.frame)) - NSMaxX(s);
            break;
        case 1:
            measure = std::fabs(double(NSMinX(p.frame)) - NSMinX(s));
            break;
        case 0:
            measure = std::fabs(double(NSMinY(p.frame)) - NSMinY(s));
            break;
        case 3:
            measure = double(NSMaxY(p.frame)) - NSMaxY(s);
            break;
        }
        // Strictly less, so equal measures keep the earlier side in the order 2, 1, 0, 3.
        if (measure < bestMeasure) {
            bestMeasure = measure;
            best = p;
        }
    }
    return best;
}

NSRect NSPopupWindow::frameWithLeastOverlap(NSRect s)
{
    const Placement best = leastOverlapPlacement(s);
    m_arrowEdge = best.arrowEdge;
    return best.frame;
}

BOOL NSPopupWindow::isEdgeAvailable(SInt32 side, NSRect s)
{
    // With m_shortensToFitScreen set, sides 0 and 3 are judged by their shortened frames, so a
    // side can count as available although the full height does not fit there.
    return contains(s, frameForEdge(side, NO));
}

NSArray* NSPopupWindow::availableEdgesInScreenFrame(NSRect s)
{
    NSMutableArray* sides = NSMutableArray::array();
    for (SInt32 side = 0; side <= 3; ++side)
        if (isEdgeAvailable(side, s))
            sides->addObject(NSNumber::numberWithInt(side));
    return sides;
}

// Puts a placement into effect. It reads the target frame, the preferred edge and the background's
// size, so these have to be set before the call.
void NSPopupWindow::reposition()
{
    NSPopupBackgroundView* background = backgroundView();
    NSWindow* own = window();
    if (!background || !own)
        return;
    const NSRect s = availableScreenFrame();
    Placement placement;
    // Used as it stands when the target is empty: the window keeps its size, and constrainFrame
    // moves it onto the usable screen.
    placement.frame = NSRect{NSMakePoint(0, 0), background->frame().size};
    placement.arrowEdge = m_arrowEdge;
    placement.backgroundHeight = background->frame().size.height;
    // A side outside the known ones places as "none".
    const SInt32 preferred = m_preferredEdge >= -1 && m_preferredEdge <= 3 ? m_preferredEdge : -1;
    if (!isTargetEmpty()) {
        // availablePlacement reads m_preferredEdge itself, so the mapped value is stored for the
        // length of the call and the old one put back.
        const SInt32 saved = m_preferredEdge;
        m_preferredEdge = preferred;
        placement = placementForEdge(preferred);
        placement = availablePlacement(placement, s);
        m_preferredEdge = saved;
    }
    m_arrowEdge = placement.arrowEdge;
    // Only the side taken shortens the background.
    if (placement.backgroundHeight != background->frame().size.height) {
        NSRect shortened = background->frame();
        shortened.size.height = placement.backgroundHeight;
        background->setFrameAndContentSize(shortened);
    }
    NSRect frame = constrainFrame(placement.frame, s);
    // The push into the screen can bring the frame over the target, and the arrow is dropped then.
    if (NSIntersectsRect(frame, m_targetFrame))
        m_arrowEdge = 0;
    // constrainFrame favours the top edge, so a bottom that is still too low means a frame taller
    // than the screen. It gets the full usable height, which a subclass may change in
    // shouldResize, and the content height follows, held at zero or more.
    if (NSMinY(frame) < NSMinY(s)) {
        frame.origin.y = NSMinY(s);
        frame.size.height = s.size.height;
        frame.size = shouldResize(NSMakeSize(frame.size.width, s.size.height));
        const NSSize content = background->contentSize();
        const CGFloat height = std::max(CGFloat(0), CGFloat(frame.size.height + 2 * background->contentInset().height));
        background->setContentSize(NSMakeSize(content.width, height));
    }
    background->setTargetFrame(m_targetFrame);
    background->setArrowEdge(m_arrowEdge);
    frame = CGUtilities::CGRectTruncate(frame);
    // The background is the window's content view, so its origin is zero wherever the window
    // stands.
    background->setFrame(NSMakeRect(0, 0, frame.size.width, frame.size.height));
    if (m_contentView)
        m_contentView->setFrame(background->flippedContentFrame());
    NSViewUtilities::setNeedsDisplay(background);
    own->setFrame(frame, YES);
    // Makes the side taken the preferred one, so a later reposition starts there and does not jump
    // back. A popup with preferred edge 3 that had to open above has arrow edge 4, so its
    // preference becomes 0. Without an arrow the preference stays.
    if (m_stickyPreferredEdge) {
        switch (m_arrowEdge) {
        case 1:
            m_preferredEdge = 2;
            break;
        case 2:
            m_preferredEdge = 1;
            break;
        case 3:
            m_preferredEdge = 3;
            break;
        case 4:
            m_preferredEdge = 0;
            break;
        default:
            break;
        }
    }
    // The background now has the grown size; growing it again would make the window 2a wider and
    // higher at each reposition.
    m_adjustArrowInset = NO;
}

// --- NSViewController(NSPopupViewControllerUtilities)

namespace NSPopupViewControllerUtilities {

BOOL isPopupOpen(NSViewController* self)
{
    NSPopupWindow* shared = NSPopupWindow::sharedController();
    // isViewLoaded comes before view(), which would otherwise load the view just to compare it.
    // The match is on the view, so a popup made from the bare view counts too.
    return shared && self && self->isViewLoaded() && shared->contentView() == self->view();
}

void setPopupWindowContentSize(NSViewController* self, NSSize size)
{
    // The shared popup may be showing another controller's view, whose size must not change.
    if (isPopupOpen(self))
        NSPopupWindow::sharedController()->setContentSize(size);
}

void repositionPopupWindow(NSViewController* self)
{
    // Takes over the view's present size; setContentSize then repositions the window as well.
    if (self)
        setPopupWindowContentSize(self, self->view()->frame().size);
}

void closePopupWindow(NSViewController* self)
{
    if (isPopupOpen(self))
        NSPopupWindow::sharedController()->close();
}

}   // namespace NSPopupViewControllerUtilities
