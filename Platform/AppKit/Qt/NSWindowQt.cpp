/*
 * Puts AppKit-style windows on Qt: an NSWindow holds frame, level, order and key state, while its
 * WindowWidget shows them and turns Qt events into NSEvents and Carbon events. Frames set by the
 * program go to the widget with applyingFrame raised; those made by the user or window manager
 * return through geometryChangedOutside and frameChangedOutside. Both sides share one process-wide
 * stack of visible windows, bottom first. Without a compositor, see-through windows paint over an
 * image of what lies beneath; paints, moves, hides and restacking queue a refresh of those images.
 * Window flags are applied before a window is first shown.
 */
#include "Platform/AppKit/Qt/NSWindowQt.h"

#include "Platform/AppKit/ArrayOf.h"

#include "Platform/AppKit/AppKitAnimation.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSCursor.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/AppKit/Qt/AppKitQt.h"
#include "Platform/AppKit/Qt/NSColorQt.h"
#include "Platform/AppKit/Qt/NSDraggingQt.h"
#include "Platform/AppKit/Qt/NSViewQt.h"
#include "Platform/AppKit/X11/X11Compositing.h"
#include "Platform/AppKit/X11/X11WindowLevels.h"
#include "Platform/Carbon/CarbonEventHandlers.h"
#include "Platform/CoreGraphics/CGQtBridge.h"
#include "Platform/CoreGraphics/CGWindow.h"
#include "Platform/QuartzCore/CAAnimation.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <vector>

NS_DEFINE_CLASS(NSWindow, NSResponder, NS_METHOD(NSWindow, "performClose:", performClose),
                NS_METHOD(NSWindow, "orderFront:", orderFront), NS_METHOD(NSWindow, "orderOut:", orderOut),
                NS_METHOD(NSWindow, "makeKeyAndOrderFront:", makeKeyAndOrderFront),
                NS_METHOD(NSWindow, "orderBack:", orderBack), NS_METHOD(NSWindow, "setDelegate:", setDelegate))

namespace {

// Incremented before use, so the first window gets number 1 and 0 stays free to mean "no window",
// as orderWindow takes it.
NSInteger g_nextWindowNumber = 0;

// This process's visible windows, bottom first, as this process ordered them.
std::vector<NSWindow*>& ownStack()
{
    // Allocated once and never deleted, so the stack can still be used while other static objects
    // are being destroyed at exit. It holds plain pointers without retaining them, which is why
    // dealloc must take a visible window out.
    static auto* stack = new std::vector<NSWindow*>;
    return *stack;
}

void scheduleBackdropRefresh();

void removeFromStack(NSWindow* window)
{
    auto& stack = ownStack();
    // A window that is not in the stack is no error: nothing is erased, but the refresh is still
    // scheduled. orderFront relies on this when it adds a window for the first time.
    stack.erase(std::remove(stack.begin(), stack.end(), window), stack.end());
    // Each change of the order is a removal first: backdrops that composed
    // windows now above them are stale.
    scheduleBackdropRefresh();
}

// The window's X window now. Qt makes a new one when a shown window's level
// hints change, and the widget's own winId() keeps the first.
uint32_t xidOf(QWidget* widget)
{
    QWindow* handle = widget->windowHandle();
    return uint32_t(handle ? handle->winId() : widget->winId());
}

std::vector<uint32_t> desktopWindowIds()
{
    std::vector<NSWindow*> desktop;
    for (NSWindow* window : ownStack())
        if (NSWindow::bandOfLevel(window->level()) == NSWindow::LevelBand::Desktop)
            desktop.push_back(window);
    // Stable, so windows of equal level keep the order of the stack. With A at level 5, B at 3 and
    // C at 5 in the stack, the ids come out as B, A, C.
    std::stable_sort(desktop.begin(), desktop.end(), [](NSWindow* a, NSWindow* b) { return a->level() < b->level(); });
    std::vector<uint32_t> ids;
    for (NSWindow* window : desktop)
        ids.push_back(xidOf(window->impl()->widget));
    return ids;
}

// The window manager's hints: the desktop's windows are on every workspace
// and in no taskbar, pager or window switcher; other windows as they ask.
X11WindowLevels::Hints hintsOf(const NSWindow* window)
{
    const bool desktop = NSWindow::bandOfLevel(window->level()) == NSWindow::LevelBand::Desktop;
    const NSWindowCollectionBehavior behavior = window->collectionBehavior();
    return {desktop || window->isExcludedFromWindowsMenu(),
            desktop || (behavior & NSWindowCollectionBehaviorCanJoinAllSpaces),
            desktop || (behavior & NSWindowCollectionBehaviorIgnoresCycle)};
}

// This process's shown windows, bottom first as the screen stacks them: by
// the level's band, then in this process's order.
std::vector<NSWindow*> shownStack()
{
    // Being in ownStack is not enough to count as shown: applyFlags and recreate hide a widget for
    // a moment while its window keeps its place in the stack.
    std::vector<NSWindow*> stack;
    for (NSWindow* window : ownStack())
        if (window->impl()->widget->isVisible())
            stack.push_back(window);
    std::stable_sort(stack.begin(), stack.end(), [](NSWindow* a, NSWindow* b) {
        // The cast makes the order of LevelBand's enumerators significant: they have to be
        // declared from the bottom band to the top one. Reordering them would change every capture
        // and backdrop.
        return int(NSWindow::bandOfLevel(a->level())) < int(NSWindow::bandOfLevel(b->level()));
    });
    return stack;
}

// A process-wide count raised by renderOwn. While it is not zero, capture returns a null image and
// beneathChanged ignores reports, so drawing code that itself asks for a capture cannot recurse
// into another round of rendering.
int g_rendering = 0;   // windows rendering their own pixels, for a capture or a backdrop

// The desktop in the area (root-window pixels) with the windows over it,
// bottom first, each from its own pixels at its own alpha. Without the
// desktop (off X11) the windows are over transparency.
QImage compose(const QRect& area, const std::vector<NSWindow*>& windows, bool withDesktop)
{
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (withDesktop) {
        const QImage desktop = X11Compositing::desktopContents(area);
        if (!desktop.isNull())
            painter.drawImage(0, 0, desktop);
    }
    for (NSWindow* window : windows) {
        WindowWidget* widget = window->impl()->widget;
        const QRect place = widget->nativeArea();
        // Skipping windows that are fully transparent or outside the area spares a complete
        // rendering of their views, the costly part of this loop.
        if (window->alphaValue() <= 0 || !place.intersects(area))
            continue;
        const QImage own = widget->renderOwn();
        painter.setOpacity(double(window->alphaValue()));
        // Both rectangles are in native pixels, so the difference of their corners is the place in
        // the image. With an area at (100, 50) and a window at (130, 70), the window is drawn at
        // (30, 20), and at its own size, so nothing is scaled.
        painter.drawImage(QRect(place.topLeft() - area.topLeft(), own.size()), own);
    }
    return image;
}

// What a capture shows (CGWindowListCreateImage): the desktop and the
// windows of ours the option chooses. The area is in Qt's virtual-desktop
// coordinates.
QImage capture(const QRect& logicalArea, CGWindowListOption option, CGWindowID reference)
{
    if (g_rendering)
        return {};
    const std::vector<NSWindow*> stack = shownStack();
    std::vector<NSWindow*> chosen;
    const bool below = option & kCGWindowListOptionOnScreenBelowWindow;
    const bool above = option & kCGWindowListOptionOnScreenAboveWindow;
    if (reference != kCGNullWindowID) {
        // The reference has to be one of this process's shown windows; with any other number the
        // capture is a null image rather than a picture of the desktop alone.
        const auto at = std::find_if(stack.begin(), stack.end(),
                                     [reference](NSWindow* w) { return CGWindowID(w->windowNumber()) == reference; });
        if (at == stack.end())
            return {};
        // The three parts are added in stack order, so the choice stays bottom first, as compose
        // needs it. With a stack of A, B, C and reference B, below plus including gives A, B, and
        // above alone gives C.
        if (below)
            chosen.assign(stack.begin(), at);
        if (option & kCGWindowListOptionIncludingWindow)
            chosen.push_back(*at);
        if (above)
            chosen.insert(chosen.end(), at + 1, stack.end());
    } else if (below) {
        // Below no window in particular: beneath every window a user works
        // in, that is the desktop's own windows.
        for (NSWindow* window : stack)
            if (NSWindow::bandOfLevel(window->level()) == NSWindow::LevelBand::Desktop)
                chosen.push_back(window);
    } else if (!above) {
        // Reached with neither below nor above and no reference: every shown window. Asking for
        // the windows above no window in particular chooses none, and the image stays transparent.
        chosen = stack;
    }
    // The desktop lies under every window, so it has no place in a picture of what is above one.
    const bool withDesktop = !above && !(option & kCGWindowListExcludeDesktopElements);
    QScreen* primary = QGuiApplication::primaryScreen();
    const qreal ratio = primary ? primary->devicePixelRatio() : 1;
    // Position and size are scaled and rounded separately. At a ratio of 1.5, an area at x 10 that
    // is 101 wide starts at pixel 15 and is 152 pixels wide.
    const QRect area(QPoint(qRound(logicalArea.x() * ratio), qRound(logicalArea.y() * ratio)),
                     QSize(qRound(logicalArea.width() * ratio), qRound(logicalArea.height() * ratio)));
    return compose(area, chosen, withDesktop);
}

struct BeneathChange {
    NSWindow* window;   // compared only: it may be gone
    // Noted when the change is queued, because a window that is gone by the time of the refresh
    // can no longer be asked for its level.
    int band;
    // In native pixels, the same unit as nativeArea, so that the two can be tested for overlap
    // directly.
    QRect area;
};

std::vector<BeneathChange>& beneathChanges()
{
    static auto* changes = new std::vector<BeneathChange>;
    return *changes;
}

// True from the start of the timer until refreshBackdrops begins. It is cleared first thing there,
// so a change that comes up during a refresh starts another pass instead of being lost.
bool g_refreshPending = false;

// The windows above each changed one whose backdrops it lies in take them
// afresh and repaint; their own paints then reach the windows above them.
// So does every window whose backdrop shows other windows than those
// beneath it now: one raised above it (the widgets over the edit canvas)
// would leave a copy there.
void refreshBackdrops()
{
    g_refreshPending = false;
    std::vector<BeneathChange> changes;
    // Swapping empties the shared list before any work is done, so later reports collect for the
    // next pass. It comes before the compositor test so that old entries are dropped even when no
    // backdrops are in use.
    changes.swap(beneathChanges());
    if (X11Compositing::compositing())
        return;
    const std::vector<NSWindow*> stack = shownStack();
    // Whether each window above a change keeps a backdrop, and where it
    // lies, read at most once however many windows beneath it changed.
    struct Shown {
        bool read = false;
        bool keepsBackdrop = false;
        QRect area;
        bool stale = false;
    };
    std::vector<Shown> shown(stack.size());
    // Where each window lies, read once: the check below compares every
    // window with every one beneath it.
    std::vector<QRect> areas;
    areas.reserve(stack.size());
    for (NSWindow* window : stack)
        areas.push_back(window->impl()->widget->nativeArea());
    for (size_t i = 0; i < stack.size(); ++i) {
        WindowWidget* widget = stack[i]->impl()->widget;
        // A backdrop read from the screen has no list of windows it was composed from, so there is
        // nothing to compare. Those windows can still become stale through the reported changes
        // further down.
        if (widget->backdrop().isNull() || !widget->composedBackdrop())
            continue;
        // Whether the windows beneath it in its backdrop are still those
        // it was composed from, in the same order.
        const std::vector<NSWindow*>& kept = widget->backdropWindows();
        const QRect area = widget->backdropArea();
        // Walks the overlapping windows beneath and the kept list side by side. If A and B were
        // kept and A, C, B now lie there, C fails against B. If only A is left, the walk agrees
        // but matched is 1 against 2 kept, which also counts as stale. Kept pointers are only
        // compared, so a window destroyed since then does no harm here.
        size_t matched = 0;
        bool same = true;
        for (size_t j = 0; j < i && same; ++j) {
            if (!areas[j].intersects(area))
                continue;
            same = matched < kept.size() && kept[matched] == stack[j];
            ++matched;
        }
        if (!same || matched != kept.size())
            shown[i].stale = true;
    }
    for (const BeneathChange& change : changes) {
        auto from = std::find(stack.begin(), stack.end(), change.window);
        if (from == stack.end()) {
            // Gone from the screen: every window of its band or above.
            from = std::find_if(stack.begin(), stack.end(), [&change](NSWindow* w) {
                return int(NSWindow::bandOfLevel(w->level())) >= change.band;
            });
        } else {
            ++from;
        }
        // Only windows above the changed one are looked at, since a backdrop shows nothing but
        // what lies beneath its window.
        for (size_t i = size_t(from - stack.begin()); i < stack.size(); ++i) {
            Shown& above = shown[i];
            if (!above.read) {
                WindowWidget* widget = stack[i]->impl()->widget;
                above.read = true;
                above.keepsBackdrop = widget->keepsBackdrop();
                above.area = areas[i];
            }
            if (above.keepsBackdrop && above.area.intersects(change.area))
                above.stale = true;
        }
    }
    for (size_t i = 0; i < stack.size(); ++i) {
        if (!shown[i].stale)
            continue;
        WindowWidget* widget = stack[i]->impl()->widget;
        // A window of the Above band keeps its old image here, because takeBackdrop cannot read
        // the screen under a window that is covering it. Other bands compose a new image from the
        // stack as it is now.
        widget->takeBackdrop(false);
        widget->update();
    }
}

void scheduleBackdropRefresh()
{
    // However many changes one pass of the event loop brings, they cost a single refresh. Under a
    // compositor no backdrops are kept, so there is nothing to schedule.
    if (g_refreshPending || X11Compositing::compositing())
        return;
    g_refreshPending = true;
    // On the next pass, once every change of this one is known.
    static QTimer* const timer = [] {
        auto* made = new QTimer;
        made->setSingleShot(true);
        made->setInterval(0);
        QObject::connect(made, &QTimer::timeout, refreshBackdrops);
        return made;
    }();
    timer->start();
}

}   // namespace

// --- Creation

NSWindow::NSWindow(NSRect contentRect, NSWindowStyleMask style, NSBackingStoreType backing, BOOL defer)
    : NSWindow(contentRect, style, backing, defer, nullptr)
{
}

// The backing type and the defer flag are accepted but have no effect. With a screen given,
// contentRect is relative to that screen's origin: x 100 on a screen that starts at 1920 becomes
// 2020. The widget must exist before setContentView is called, which makes the content's widget a
// child of it.
NSWindow::NSWindow(NSRect contentRect, NSWindowStyleMask style, NSBackingStoreType, BOOL, NSScreen* screen)
    : m_title(NSString::string()->copy()),
      m_backgroundColor(NSRetain(NSColor::colorWithCalibratedWhite(0.93f, 1))),
      m_childWindows(new NSMutableArray),
      m_styleMask(style),
      m_windowNumber(++g_nextWindowNumber),
      m_impl(std::make_unique<Impl>())
{
    NSApplication::sharedApplication()->windowCreated(this);
    if (screen) {
        const NSRect screenFrame = screen->frame();
        contentRect.origin.x += screenFrame.origin.x;
        contentRect.origin.y += screenFrame.origin.y;
    }
    m_frame = contentRect;
    auto* widget = new WindowWidget(this);
    m_impl->widget = widget;
    m_firstResponder = this;
    auto* content = new NSView(NSRect{{0, 0}, contentRect.size});
    setContentView(content);
    // setContentView has retained the view, so this gives up the reference from its creation and
    // leaves the window as the owner.
    content->release();
    // While this is set, geometryChangedOutside ignores the move and resize events that
    // setGeometry causes. Without it the program's own frame could come back as if the user had
    // made it. Every place that sets the geometry from m_frame follows the same pattern.
    widget->applyingFrame = true;
    widget->setGeometry(AppKitQt::toQtScreenPixels(m_frame));
    widget->applyingFrame = false;
    placeContentView();
    // The callbacks belong to the process, not to a window: they are registered once, by the first
    // window created while X11WindowLevels is available.
    static bool watching = false;
    if (!watching && X11WindowLevels::available()) {
        watching = true;
        X11WindowLevels::setDesktopWindows(desktopWindowIds);
        // Another window manager: the desktop's windows become managed or
        // unmanaged as it needs.
        X11WindowLevels::setManagerObserver([] {
            // Goes through a copy, so that a change of the stack while flags are applied cannot
            // invalidate the loop.
            for (NSWindow* window : std::vector<NSWindow*>(ownStack()))
                if (bandOfLevel(window->level()) == LevelBand::Desktop)
                    window->applyFlags();
        });
    }
}

void NSWindow::dealloc()
{
    // Comes first because a running frame animation holds a bare pointer to this window and would
    // call setFrame on it after it is gone.
    AppKitAnimation::stopAll(this);
    if (m_attachedSheet)
        endSheet(m_attachedSheet, NSModalResponseAbort);
    if (m_parentWindow)
        m_parentWindow->removeChildWindow(this);
    for (NSWindow* child : arrayOf<NSWindow>(childWindows()))
        removeChildWindow(child);
    // Forgotten as key and main window before the widget hides: its
    // deactivation would otherwise post a resignation naming this window,
    // and the notification would outlive it.
    if (NSApp)
        NSApp->windowDestroyed(this);
    if (m_visible) {
        m_visible = NO;
        // The stack does not own its windows. One left in it would be followed by the next
        // capture, refresh or ordering after its memory is freed.
        removeFromStack(this);
        m_impl->widget->hide();
    }
    // Detaches the content's widget while the window is still whole. The destructor deletes the
    // window's widget, and a Qt parent deletes the children it still has.
    setContentView(nullptr);
    NSResponder::dealloc();
}

NSWindow::~NSWindow()
{
    NSRelease(m_mouseDownView);
    NSRelease(m_title);
    NSRelease(m_frameAutosaveName);
    NSRelease(m_backgroundColor);
    NSRelease(m_animations);
    m_childWindows->release();
    // The widget's destructor still passes this window to NSDraggingQt, so it runs here, inside
    // the window's own destructor, and not later.
    delete m_impl->widget;
}

// --- Content

void NSWindow::setContentView(NSView* view)
{
    if (view == m_contentView)
        return;
    // Retained before anything is let go: the new view may be held only by its superview, or by
    // the old content view's hierarchy, and either reference is dropped below.
    NSRetain(view);
    if (NSView* old = m_contentView) {
        // Cleared before the old view is taken apart, so that code called on the way which asks
        // this window for its content view finds none instead of a half-detached one.
        m_contentView = nullptr;
        old->m_impl->isContentWidget = false;
        old->detachWidget();
        old->setNextResponder(nullptr);
        old->setWindowOfHierarchy(nullptr);
        old->release();
    }
    if (!view)
        return;
    view->removeFromSuperview();
    m_contentView = view;
    view->m_impl->isContentWidget = true;
    ViewWidget* widget = view->m_impl->widget;
    widget->setParent(m_impl->widget);
    widget->setVisible(!view->isHidden());
    // The line above follows only the view's own hidden flag. This also takes the window's alpha
    // into account, which without a compositor decides whether the content is shown.
    m_impl->widget->showContent();
    view->setNextResponder(this);
    placeContentView();
    view->setWindowOfHierarchy(this);
}

void NSWindow::placeContentView()
{
    if (!m_contentView)
        return;
    // The Qt child takes the widget's size in whole units, while the view takes the size in
    // m_frame, which may have a fraction. Using one for both would either leave a gap at the edge
    // or lose the exact frame.
    const QSize size = m_impl->widget->size();
    m_contentView->m_impl->widget->setGeometry(0, 0, size.width(), size.height());
    m_contentView->setFrame(NSRect{{0, 0}, m_frame.size});
}

void NSWindow::setTitle(const NSString* title)
{
    // Copied before the old title is released, because the argument can be m_title itself, as it
    // is when setDocumentEdited calls. A null title becomes an empty one.
    NSString* copy = title ? title->copy() : NSString::string()->copy();
    NSRelease(m_title);
    m_title = copy;
    QString shown = QString::fromUtf8(m_title->UTF8String());
    // Qt's placeholder for the edited mark; a "[*]" of the title's own is doubled.
    if (m_marksEdited)
        shown = shown.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")) + QStringLiteral("[*]");
    m_impl->widget->setWindowTitle(shown);
}

void NSWindow::setDocumentEdited(BOOL flag)
{
    m_documentEdited = flag;
    // Once a window has used the edited mark, its title carries the placeholder for good. The
    // title is set again before setWindowModified, since Qt warns about a modified window whose
    // title has no placeholder.
    if (!m_marksEdited) {
        m_marksEdited = YES;
        setTitle(m_title);
    }
    m_impl->widget->setWindowModified(flag);
}

void NSWindow::setBackgroundColor(NSColor* color)
{
    // Retaining before releasing keeps the colour alive when it is the one already set.
    NSRetain(color);
    NSRelease(m_backgroundColor);
    m_backgroundColor = color;
    // Whether a window needs a backdrop depends on the colour's alpha, so a new colour can call
    // for one or make the present one needless. A hidden window waits until orderFront takes it.
    if (m_visible)
        m_impl->widget->takeBackdrop(false);
    m_impl->widget->update();
}

void NSWindow::setOpaque(BOOL opaque)
{
    m_opaque = opaque;
    if (m_visible)
        m_impl->widget->takeBackdrop(false);
    m_impl->widget->update();
}

void NSWindow::setAlphaValue(CGFloat alpha)
{
    const CGFloat before = m_alpha;
    m_alpha = std::clamp(alpha, CGFloat(0), CGFloat(1));
    m_impl->widget->setWindowOpacity(m_alpha);
    // Without a compositor the content is hidden at alpha 0, so passing 0 in either direction has
    // to switch it.
    m_impl->widget->showContent();
    // Windows above may hold a backdrop that was composed with this window at its old alpha.
    if (m_alpha != before && m_visible)
        WindowWidget::beneathChanged(this, m_impl->widget->nativeArea());
}

void NSWindow::setStyleMask(NSWindowStyleMask mask)
{
    if (mask == m_styleMask)
        return;
    m_styleMask = mask;
    applyFlags();
}

void NSWindow::setLevel(NSWindowLevel level)
{
    if (level == m_level)
        return;
    const LevelBand before = bandOfLevel(m_level);
    m_level = level;
    // The flags depend on the band alone, so a new level within the same band changes only the
    // order, which orderAmongOwnWindows handles.
    if (bandOfLevel(level) != before)
        applyFlags();
    if (m_visible)
        orderAmongOwnWindows();
}

void NSWindow::setCollectionBehavior(NSWindowCollectionBehavior behavior)
{
    m_collectionBehavior = behavior;
    // Before the widget has an X window, xidOf would create one too early through winId(). The
    // stored behaviour is not lost: orderFront passes the hints on when it shows the window.
    if (m_impl->flagsApplied && m_impl->widget->testAttribute(Qt::WA_WState_Created))
        X11WindowLevels::applyHints(xidOf(m_impl->widget), hintsOf(this), m_visible);
}

void NSWindow::setIgnoresMouseEvents(BOOL flag)
{
    if (flag == m_ignoresMouseEvents)
        return;
    m_ignoresMouseEvents = flag;
    applyFlags();
}

// Works out the Qt flags from style, level band, mouse and key settings, then takes the mildest
// way to apply them: nothing if they are unchanged, a change in place on a mapped window, or
// hiding, setting and showing again when the window manager's control of the window changes.
// Calling it again with the same state is cheap.
void NSWindow::applyFlags()
{
    WindowWidget* widget = m_impl->widget;
    const LevelBand band = bandOfLevel(m_level);
    Qt::WindowFlags flags = Qt::Window;
    if (!(m_styleMask & NSWindowStyleMaskTitled) || band == LevelBand::Desktop) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
        if (m_styleMask & NSWindowStyleMaskClosable)
            flags |= Qt::WindowCloseButtonHint;
        if (m_styleMask & NSWindowStyleMaskMiniaturizable)
            flags |= Qt::WindowMinimizeButtonHint;
        if (m_styleMask & NSWindowStyleMaskResizable)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    switch (band) {
    case LevelBand::Desktop:
        // Managed and kept below where the manager would paint an unmanaged
        // window over the user's windows (X11WindowLevels.h).
        flags |=
            X11WindowLevels::desktopWindowsManaged() ? Qt::WindowStaysOnBottomHint : Qt::X11BypassWindowManagerHint;
        break;
    case LevelBand::Below:
        flags |= Qt::WindowStaysOnBottomHint;
        break;
    case LevelBand::Above:
        flags |= Qt::WindowStaysOnTopHint;
        break;
    case LevelBand::Normal:
        break;
    }
    if (m_ignoresMouseEvents)
        flags |= Qt::WindowTransparentForInput;
    if (!canBecomeKeyWindow())
        flags |= Qt::WindowDoesNotAcceptFocus;
    // The first call must go through even if the computed flags equal those the widget was born
    // with, because the geometry below is part of the setup. orderFront tests flagsApplied to make
    // that call before a first show.
    const bool wasApplied = m_impl->flagsApplied;
    m_impl->flagsApplied = true;
    const Qt::WindowFlags before = widget->windowFlags();
    if (wasApplied && before == flags)
        return;
    const bool shown = m_visible && widget->isVisible();
    const bool bypassChanges = (before ^ flags).testFlag(Qt::X11BypassWindowManagerHint);
    if (shown && !bypassChanges && widget->windowHandle()) {
        // Changed on the mapped window: an unmap and map straight after one
        // another race the window manager's withdrawal, and can leave the
        // window unmapped for good.
        widget->overrideWindowFlags(flags);
        widget->windowHandle()->setFlags(flags);
        return;
    }
    // Whether the window manager handles the window takes effect at the next
    // map only: it must come off the screen, and out of a manager's frame.
    const uint32_t managedFrame =
        shown && !before.testFlag(Qt::X11BypassWindowManagerHint) ? X11Compositing::topLevelOf(xidOf(widget)) : 0;
    // The manager's frame was looked up before this, because once hidden the window may no longer
    // be inside it.
    if (shown)
        widget->hide();
    // Waits until the old frame has left the screen. Otherwise takeBackdrop, which reads the
    // screen for windows of the Above band, could pick up this window's own picture.
    if (managedFrame && managedFrame != xidOf(widget))
        X11Compositing::awaitUnmapped(managedFrame);
    // Qt hides a widget whose flags are set this way, so the show below is needed, but only for a
    // window that was on the screen before. The geometry is set again from m_frame, which stays
    // the authority.
    widget->setWindowFlags(flags);
    widget->applyingFrame = true;
    widget->setGeometry(AppKitQt::toQtScreenPixels(m_frame));
    widget->applyingFrame = false;
    if (shown) {
        X11WindowLevels::applyHints(xidOf(widget), hintsOf(this), false);
        widget->takeBackdrop(true);
        widget->show();
        if (band == LevelBand::Desktop) {
            // A window that has just become managed: its states again,
            // through the manager, on the new X window Qt made for it as
            // it showed it (the one the states were set on is gone).
            if (!flags.testFlag(Qt::X11BypassWindowManagerHint))
                X11WindowLevels::applyHints(xidOf(widget), hintsOf(this), true);
            X11WindowLevels::restackDesktopWindows();
        }
    }
}

// --- Frame

void NSWindow::setFrame(NSRect frame, BOOL display)
{
    applyFrame(frame, display, false);
}

void NSWindow::setFrame(NSRect frame, BOOL display, BOOL animate)
{
    if (!animate) {
        setFrame(frame, display);
        return;
    }
    // Each step of the animation goes through the plain setFrame, so child windows follow and the
    // delegate hears of moves and resizes at every step, not just at the end.
    CABasicAnimation* animation = CABasicAnimation::animationWithKeyPath("frame"_ns);
    animation->setDuration(animationResizeTime(frame));
    const NSRect from = m_frame;
    AppKitAnimation::animate(
        this, "frame", animation, {from.origin.x, from.origin.y, from.size.width, from.size.height},
        {frame.origin.x, frame.origin.y, frame.size.width, frame.size.height},
        [this, display](const AppKitAnimation::Values& v) {
            setFrame(NSMakeRect(CGFloat(v[0]), CGFloat(v[1]), CGFloat(v[2]), CGFloat(v[3])), display);
        });
}

void NSWindow::setFrameOrigin(NSPoint origin)
{
    setFrame(NSRect{origin, m_frame.size}, NO);
}

void NSWindow::setFrameTopLeftPoint(NSPoint point)
{
    // Frames have their origin at the bottom left, so the height is taken off: a top edge at 500
    // with a height of 200 gives an origin of 300.
    setFrame(NSRect{{point.x, CGFloat(double(point.y) - m_frame.size.height)}, m_frame.size}, NO);
}

// With the origin at y 100 and a height of 300, a new height of 200 moves the origin to 200, and
// the top edge is at 400 before and after.
void NSWindow::setContentSize(NSSize size)
{
    // The top edge stays, as the platform keeps it.
    setFrame(NSRect{{m_frame.origin.x, CGFloat(double(m_frame.origin.y) + m_frame.size.height - size.height)}, size},
             YES);
}

void NSWindow::setMinSize(NSSize size)
{
    m_minSize = size;
    m_impl->widget->setMinimumSize(int(std::lround(std::max(0.f, size.width))),
                                   int(std::lround(std::max(0.f, size.height))));
}

void NSWindow::setMaxSize(NSSize size)
{
    m_maxSize = size;
    // QWIDGETSIZE_MAX is Qt's value for "no limit". Comparing before rounding keeps a huge float,
    // the usual way to ask for no limit, from overflowing an int.
    auto clampToWidget = [](CGFloat v) {
        return v >= CGFloat(QWIDGETSIZE_MAX) ? QWIDGETSIZE_MAX : int(std::lround(v));
    };
    m_impl->widget->setMaximumSize(clampToWidget(size.width), clampToWidget(size.height));
}

bool NSWindow::performWindowResize(unsigned edges)
{
    QWindow* handle = m_impl->widget->windowHandle();
    // False means that no resize was started: the window has no native handle, is not shown, or no
    // edge was named. Otherwise the window manager runs the drag, and the new sizes come back
    // through resizeEvent.
    if (!handle || !m_visible || !edges)
        return false;
    Qt::Edges qtEdges;
    if (edges & ResizeLeft)
        qtEdges |= Qt::LeftEdge;
    if (edges & ResizeRight)
        qtEdges |= Qt::RightEdge;
    if (edges & ResizeTop)
        qtEdges |= Qt::TopEdge;
    if (edges & ResizeBottom)
        qtEdges |= Qt::BottomEdge;
    return handle->startSystemResize(qtEdges);
}

void NSWindow::center()
{
    // A window that overlaps no screen has none of its own and is centred on the main one.
    NSScreen* target = screen() ? screen() : NSScreen::mainScreen();
    if (!target)
        return;
    // Two thirds of the spare height go below the window. On a visible height of 900, a window 300
    // high has 600 to spare and sits 400 above the bottom and 200 under the top.
    const NSRect visible = target->visibleFrame();
    // Centred across, and a little above the middle, as the platform places it.
    setFrameOrigin(
        NSMakePoint(CGFloat(std::floor(visible.origin.x + (visible.size.width - m_frame.size.width) / 2)),
                    CGFloat(std::floor(visible.origin.y + (visible.size.height - m_frame.size.height) * 2 / 3))));
}

NSScreen* NSWindow::screen() const
{
    // The screen with the largest overlap wins. The comparison is strict, so of two equal overlaps
    // the earlier screen is kept, and the result is null when the window lies on none.
    NSScreen* best = nullptr;
    double bestArea = 0;
    for (NSScreen* candidate : arrayOf<NSScreen>(NSScreen::screens())) {
        const NSRect overlap = CGRectIntersection(candidate->frame(), m_frame);
        const double area = CGRectIsNull(overlap) ? 0 : double(overlap.size.width) * overlap.size.height;
        if (area > bestArea) {
            bestArea = area;
            best = candidate;
        }
    }
    return best;
}

// The one place where an existing window's frame changes. With fromOutside set, the widget already
// has the geometry and must not be given it again. m_frame is updated first and the content is
// placed before the delegate is told, so whoever is notified sees the new frame and layout.
void NSWindow::applyFrame(NSRect frame, bool display, bool fromOutside)
{
    const NSRect old = m_frame;
    m_frame = frame;
    WindowWidget* widget = m_impl->widget;
    if (!fromOutside) {
        widget->applyingFrame = true;
        widget->setGeometry(AppKitQt::toQtScreenPixels(frame));
        widget->applyingFrame = false;
    }
    const bool moved = old.origin.x != frame.origin.x || old.origin.y != frame.origin.y;
    const bool resized = old.size.width != frame.size.width || old.size.height != frame.size.height;
    if (resized)
        placeContentView();
    if (moved) {
        // Child windows keep their place relative to this one.
        const CGFloat dx = frame.origin.x - old.origin.x, dy = frame.origin.y - old.origin.y;
        // Moves each child by the same distance: if this window goes from x 10 to 30, a child at
        // 50 goes to 70. The child's own applyFrame carries on to its children.
        for (NSWindow* child : arrayOf<NSWindow>(childWindows()))
            child->setFrameOrigin(NSMakePoint(child->m_frame.origin.x + dx, child->m_frame.origin.y + dy));
        tellDelegate("windowDidMove:", NSWindowDidMoveNotification);
    }
    if (resized)
        tellDelegate("windowDidResize:", NSWindowDidResizeNotification);
    if ((moved || resized) && m_frameAutosaveName)
        saveFrameUsingName(m_frameAutosaveName);
    if (display)
        displayIfNeeded();
}

void NSWindow::frameChangedOutside(NSRect frame)
{
    if (frame.size.width != m_frame.size.width || frame.size.height != m_frame.size.height)
        if (auto* delegate = dynamic_cast<NSWindowDelegate*>(m_delegate)) {
            // The delegate is asked only when the size differs, and may answer with another. If
            // the user makes a window at y 100 it 400 high and the delegate wants 300, the origin
            // becomes 200 and the top stays at 500. That frame is then imposed on the widget,
            // hence the false for fromOutside.
            const NSSize wanted = delegate->windowWillResizeToSize(this, frame.size);
            if (wanted.width != frame.size.width || wanted.height != frame.size.height) {
                // Keep the top edge where the user left it.
                frame.origin.y = CGFloat(double(frame.origin.y) + frame.size.height - wanted.height);
                frame.size = wanted;
                applyFrame(frame, true, false);
                return;
            }
        }
    applyFrame(frame, true, true);
}

void NSWindow::visibilityChangedOutside(bool visible)
{
    // m_visible stays as it is, because the program did not order the window out; only the key
    // state is given up. The application forgets the key window before resignKeyWindow runs, so
    // code called from there does not find this window still named as key.
    if (!visible && m_visible && isKeyWindow() && NSApp) {
        NSApp->setKeyWindow(nullptr);
        resignKeyWindow();
    }
}

// --- Ordering

void NSWindow::orderFront(id)
{
    WindowWidget* widget = m_impl->widget;
    const LevelBand band = bandOfLevel(m_level);
    if (!m_impl->flagsApplied)
        applyFlags();
    if (!m_visible) {
        m_visible = YES;
        // Hints and backdrop both come before the show: the manager reads the hints as the window
        // is mapped, and the screen beneath can be read only while the window does not cover it.
        X11WindowLevels::applyHints(xidOf(widget), hintsOf(this), false);
        widget->takeBackdrop(true);
        widget->show();
    } else if (band != LevelBand::Desktop) {
        widget->raise();
    }
    // Taking the window out before adding it keeps it in the stack once and puts it on top.
    // Desktop windows, which are not raised above, get their place on the screen from the restack
    // in orderAmongOwnWindows.
    removeFromStack(this);
    ownStack().push_back(this);
    // Child windows come in with their parent.
    for (NSWindow* child : arrayOf<NSWindow>(childWindows()))
        if (!child->m_visible)
            child->orderFront(nullptr);
    orderAmongOwnWindows();
}

void NSWindow::orderBack(id)
{
    orderWindow(NSWindowBelow, 0);
}

void NSDisableScreenUpdates()
{
    X11WindowLevels::holdRestacks();
}

void NSEnableScreenUpdates()
{
    X11WindowLevels::releaseRestacks();
}

void NSWindow::orderWindow(NSWindowOrderingMode place, NSInteger otherWindowNumber)
{
    if (place == NSWindowOut) {
        orderOut(nullptr);
        return;
    }
    NSWindow* other = NSApp && otherWindowNumber ? NSApp->windowWithWindowNumber(otherWindowNumber) : nullptr;
    if (place == NSWindowAbove && (!other || other->isVisible())) {
        orderFront(nullptr);
        return;
    }
    // Below: show it, then put it under the other window (or under every
    // window of its level) in this process's order.
    if (!m_visible)
        orderFront(nullptr);
    auto& stack = ownStack();
    removeFromStack(this);
    // Looked up only after the removal, since erasing from the vector invalidates iterators into
    // it.
    auto at = stack.begin();
    if (other) {
        at = std::find(stack.begin(), stack.end(), other);
    } else {
        // Without another window it goes before the first one of its own level or higher. A window
        // of level 0 put into a stack with levels -1, 0, 0, 3 lands right after the -1.
        at = std::find_if(stack.begin(), stack.end(), [this](NSWindow* w) { return w->level() >= m_level; });
    }
    stack.insert(at, this);
    // Qt raises top-level windows only: raise the ones that belong above.
    bool above = false;
    // Raising every window above this one, from the bottom up, rebuilds the order on the screen:
    // for a stack of A, this, B, C, raising B and then C leaves both above it in that order.
    // Desktop windows are left to the restack at the end.
    for (NSWindow* window : std::vector<NSWindow*>(stack)) {
        if (window == this) {
            above = true;
            continue;
        }
        if (above && bandOfLevel(window->level()) != LevelBand::Desktop)
            window->m_impl->widget->raise();
    }
    if (bandOfLevel(m_level) == LevelBand::Desktop)
        X11WindowLevels::restackDesktopWindows();
}

void NSWindow::orderAmongOwnWindows()
{
    // Windows of higher levels stay above this one, in their own order;
    // child windows ordered above their parent stay above it.
    std::vector<NSWindow*> raise;
    // Collected first and raised in a second loop, because raising changes the stack that is being
    // walked here.
    for (NSWindow* window : ownStack())
        if (window != this && window->m_level > m_level && bandOfLevel(window->m_level) != LevelBand::Desktop)
            raise.push_back(window);
    for (NSWindow* child : arrayOf<NSWindow>(m_childWindows))
        if (child->m_visible && child->m_childPlace == NSWindowAbove &&
            std::find(raise.begin(), raise.end(), child) == raise.end())
            raise.push_back(child);
    // A child counts as having this window's level, whatever its own is, so it stays above its
    // parent but below windows of higher levels. With this window at 0, a child and a panel at
    // level 3, the child is raised first and the panel ends on top.
    std::stable_sort(raise.begin(), raise.end(), [this](NSWindow* a, NSWindow* b) {
        const bool aChild = a->m_parentWindow == this, bChild = b->m_parentWindow == this;
        const NSWindowLevel la = aChild ? m_level : a->m_level, lb = bChild ? m_level : b->m_level;
        return la < lb;
    });
    for (NSWindow* window : raise) {
        window->m_impl->widget->raise();
        // The stack is changed along with the raise, so that its order keeps matching the screen.
        removeFromStack(window);
        ownStack().push_back(window);
    }
    bool desktop = false;
    for (NSWindow* window : ownStack())
        desktop = desktop || bandOfLevel(window->m_level) == LevelBand::Desktop;
    if (desktop)
        X11WindowLevels::restackDesktopWindows();
}

void NSWindow::orderOut(id)
{
    // Runs before the test below, so that children still on the screen go out even when this
    // window is already hidden.
    for (NSWindow* child : arrayOf<NSWindow>(childWindows()))
        child->orderOut(nullptr);
    if (!m_visible)
        return;
    m_visible = NO;
    removeFromStack(this);
    m_impl->widget->hide();
    // Tested only after the hide, which may already have led to a resignation through changeEvent;
    // the window then does not resign twice.
    if (isKeyWindow()) {
        NSApp->setKeyWindow(nullptr);
        resignKeyWindow();
    }
    if (isMainWindow()) {
        NSApp->setMainWindow(nullptr);
        resignMainWindow();
    }
}

void NSWindow::makeKeyWindow()
{
    if (!canBecomeKeyWindow() || !NSApp)
        return;
    NSWindow* previous = NSApp->keyWindow();
    if (previous != this) {
        // The application names the new key window before the old one resigns, so code run by the
        // resignation already sees the new one. Main status follows key status.
        NSApp->setKeyWindow(this);
        if (previous)
            previous->resignKeyWindow();
        becomeKeyWindow();
        makeMainWindow();
    }
    // Activation comes back through changeEvent, which finds this window already key and does
    // nothing, so the two do not call each other in a loop.
    if (m_visible && !m_impl->widget->isActiveWindow())
        m_impl->widget->activateWindow();
}

void NSWindow::close()
{
    // The delegate or the window controller may call close again while being told of it; the flag
    // ends such a call at once. It is cleared at the end, so a window that is shown again can be
    // closed again.
    if (m_closing)
        return;
    m_closing = YES;
    // Keeps the window alive through the calls below, any of which may drop the last other
    // reference.
    NSRetain(this);
    tellDelegate("windowWillClose:", NSWindowWillCloseNotification);
    if (m_windowController)
        m_windowController->windowWillCloseForController();
    orderOut(nullptr);
    if (m_parentWindow)
        m_parentWindow->removeChildWindow(this);
    m_closing = NO;
    // Released through the pool and not at once, so that callers further up the stack can still
    // use the window until the pool is drained.
    if (m_releasedWhenClosed)
        autorelease();
    NSRelease(this);
}

QObject* NSWindow::backingWidget() const
{
    return m_impl->widget;
}

BOOL NSWindow::isMiniaturized() const
{
    return m_impl->widget->isMinimized();
}

NSPoint NSWindow::mouseLocationOutsideOfEventStream() const
{
    return convertPointFromScreen(NSEvent::mouseLocation());
}

void NSWindow::showAsSheet(bool sheet)
{
    QWindow* handle = m_impl->widget->windowHandle();
    if (!handle) {
        // Asking for the id makes Qt create the native window, without which there is no handle.
        // The parent gets the same treatment below, since a transient parent has to be a QWindow.
        m_impl->widget->winId();
        handle = m_impl->widget->windowHandle();
    }
    if (handle && m_sheetParent) {
        m_sheetParent->m_impl->widget->winId();
        handle->setTransientParent(sheet ? m_sheetParent->m_impl->widget->windowHandle() : nullptr);
    }
}

namespace {

struct CursorSearch {
    NSPoint point;
    NSCursor* found = nullptr;
};

// Called for the cursor rectangles of the content's hierarchy. A later match replaces an earlier
// one, so where rectangles overlap the last reported wins. The far edges are outside: a rectangle
// at x 10 that is 5 wide covers 10 up to, but not including, 15.
void findCursor(void* context, NSRect rect, NSCursor* cursor)
{
    auto* search = static_cast<CursorSearch*>(context);
    const NSPoint p = search->point;
    if (p.x >= rect.origin.x && p.x < rect.origin.x + rect.size.width && p.y >= rect.origin.y &&
        p.y < rect.origin.y + rect.size.height)
        search->found = cursor;
}

}   // namespace

void NSWindow::applyCursorAt(NSPoint point)
{
    if (!m_contentView)
        return;
    CursorSearch search{point};
    m_contentView->cursorRectsInWindow(findCursor, &search);
    if (search.found)
        m_impl->widget->setCursor(AppKitQt::toQCursor(search.found));
    else
        m_impl->widget->setCursor(AppKitQt::toQCursor(NSCursor::currentCursor()));
}

// --- The widget

WindowWidget::WindowWidget(NSWindow* window) : m_window(window)
{
    // Every window can show through: opaque ones paint their background.
    setAttribute(Qt::WA_TranslucentBackground);
    // Ordering a window front does not make it key.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Tool tips also where the window is not the active one, as the desktop
    // widgets in edit mode never are.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // The NSWindow owns the widget and deletes it in its destructor; Qt deleting it on close would
    // leave a dangling pointer.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Without tracking, Qt reports moves only while a button is held, and no mouse-moved events
    // would be sent.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // A static initializer, so capture and the observer are registered once, with the first widget
    // made.
    static const bool observing = [] {
        // A compositor that starts or stops, or a new desktop picture: every
        // shown window takes what lies beneath it afresh.
        CGWindowSetCaptureSource(capture);
        X11Compositing::setObserver([] {
            // Some compositing managers (xfwm4's) draw only the unmanaged
            // windows made after they started: ours get new ones.
            static bool composited = X11Compositing::compositing();
            // The static remembers the state at the last notice, so only the change from no
            // compositor to one counts as a start; a new desktop picture does not recreate any
            // window.
            const bool started = X11Compositing::compositing() && !composited;
            composited = X11Compositing::compositing();
            for (NSWindow* shown : shownStack()) {
                WindowWidget* widget = shown->impl()->widget;
                if (started && widget->windowFlags().testFlag(Qt::X11BypassWindowManagerHint))
                    widget->recreate();
                widget->showContent();
                // False comes back for a shown window of the Above band that has no image of the
                // right size. Hidden windows are not in this loop and get their backdrop when they
                // are next shown.
                if (!widget->takeBackdrop(false) && widget->isVisible()) {
                    // The screen beneath a shown window cannot be read:
                    // unmapped for the moment it takes.
                    const uint32_t topLevel = X11Compositing::topLevelOf(xidOf(widget));
                    widget->hide();
                    X11Compositing::awaitUnmapped(topLevel);
                    widget->takeBackdrop(true);
                    widget->show();
                }
                widget->update();
            }
        });
        return true;
    }();
    (void)observing;
}

// Stores what lies beneath the window, or clears it when none is needed. Windows of the Above band
// read it from the screen, as other programs' windows may be under them; the rest compose it from
// the desktop and this process's windows. Pass true just before a show. False is returned only
// when a covered screen cannot be read and no image of the right size is kept.
bool WindowWidget::takeBackdrop(bool showing)
{
    CGFloat rgba[4] = {0, 0, 0, 0};
    // A missing colour, or one that cannot be turned into RGBA, counts as see-through, as does any
    // alpha below 1, even if the window calls itself opaque.
    const bool clear = !m_window->isOpaque() || !m_window->backgroundColor() ||
        !m_window->backgroundColor()->getDrawingRGBA(rgba) || rgba[3] < 1;
    if (!clear || X11Compositing::compositing()) {
        m_backdrop = QImage();
        m_backdropArea = QRect();
        m_backdropWindows.clear();
        return true;
    }
    const qreal ratio = devicePixelRatioF();
    // Before the window is on the screen only the requested geometry is known; afterwards its real
    // position is asked for.
    const QPoint origin = showing || !isVisible() ? geometry().topLeft() : mapToGlobal(QPoint(0, 0));
    const QRect area(QPoint(qRound(origin.x() * ratio), qRound(origin.y() * ratio)),
                     QSize(qRound(width() * ratio), qRound(height() * ratio)));
    // A size no screen has (a window manager's passing geometry): no
    // backdrop until it has one it keeps.
    QRect screens;
    for (QScreen* screen : QGuiApplication::screens())
        screens |= screen->geometry();
    // The limit is twice the joint size of all screens. With two screens of 1920 side by side, and
    // a ratio of 1, a width over 7680 is refused before an image of that size is allocated.
    if (area.width() > 2 * qRound(screens.width() * ratio) || area.height() > 2 * qRound(screens.height() * ratio)) {
        m_backdrop = QImage();
        m_backdropArea = QRect();
        m_backdropWindows.clear();
        return true;
    }
    QImage image;
    std::vector<NSWindow*> composed;
    const NSWindow::LevelBand band = NSWindow::bandOfLevel(m_window->level());
    if (band != NSWindow::LevelBand::Above) {
        // The desktop and our windows beneath: those before this one in the
        // stack, or, for a window still to come up, those of its band and
        // below (it comes up on top of its band).
        const std::vector<NSWindow*> stack = shownStack();
        std::vector<NSWindow*> beneath;
        const bool shown = std::find(stack.begin(), stack.end(), m_window) != stack.end() && !showing;
        // A shown window takes everything before itself in the stack. One about to be shown is not
        // in it yet, so the band decides: over a desktop, a normal and an above window, a new
        // normal window takes the first two.
        for (NSWindow* window : stack) {
            if (window == m_window)
                break;
            if (shown || int(NSWindow::bandOfLevel(window->level())) <= int(band))
                beneath.push_back(window);
        }
        image = compose(area, beneath, true);
        // refreshBackdrops later compares this list with the windows then beneath. Both sides test
        // only whether nativeArea overlaps; a further condition on one side alone, such as alpha,
        // would make the lists differ and the backdrop look stale at every refresh.
        composed = overlapping(beneath, area);
    } else if (showing || !isVisible()) {
        // The screen beneath can only be read while the window does not cover it.
        image = X11Compositing::screenContents(area);
    } else {
        // Moved while shown, the last one is the nearest there is.
        return !m_backdrop.isNull() && area.size() == m_backdropArea.size();
    }
    // Lets paintEvent draw the image at (0, 0) in logical units: at a ratio of 2, an image 800
    // pixels wide covers 400 units of the widget.
    image.setDevicePixelRatio(ratio);
    m_backdrop = image;
    m_backdropArea = area;
    m_composedBackdrop = band != NSWindow::LevelBand::Above;
    m_backdropWindows = composed;
    return true;
}

void WindowWidget::recreate()
{
    // Hiding and showing can bring move and resize events that are not the user's, so they are
    // kept from reaching the frame.
    applyingFrame = true;
    const QRect place = geometry();
    hide();
    destroy(true, true);
    setGeometry(place);
    show();
    applyingFrame = false;
    // The new X window has another id and another place among its siblings than the one destroyed,
    // so the desktop's order has to be set again.
    if (NSWindow::bandOfLevel(m_window->level()) == NSWindow::LevelBand::Desktop)
        X11WindowLevels::restackDesktopWindows();
}

QImage WindowWidget::renderOwn()
{
    const qreal ratio = devicePixelRatioF();
    QImage image(QSize(qRound(width() * ratio), qRound(height() * ratio)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    // The count holds off captures and change reports in the whole process, while m_rendering
    // makes this widget paint without its backdrop. Both are needed: an image that included the
    // backdrop would bring the windows beneath in twice when it is composed over them.
    ++g_rendering;
    m_rendering = true;
    render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    m_rendering = false;
    --g_rendering;
    // compose works in native pixels; with the ratio left on, the painter would treat the image as
    // smaller than it is.
    image.setDevicePixelRatio(1);
    return image;
}

void WindowWidget::showContent()
{
    NSView* content = m_window->contentView();
    if (!content)
        return;
    QWidget* widget = content->impl()->widget;
    // On X11 it is the compositor that applies a window's opacity. Without one, an alpha of 0 has
    // no effect by itself, so the content is hidden instead.
    const bool shown = !content->isHidden() && (m_window->alphaValue() > 0 || X11Compositing::compositing());
    // isVisibleTo asks whether the content would show if this window did, so the comparison also
    // holds while the window is hidden.
    if (widget && widget->isVisibleTo(this) != shown)
        widget->setVisible(shown);
}

qreal WindowWidget::screenRatio() const
{
    // Kept: the backdrops' checks ask every window for it at each paint.
    if (m_ratio > 0)
        return m_ratio;
    if (const QWindow* handle = windowHandle())
        if (const QScreen* screen = handle->screen())
            return m_ratio = screen->devicePixelRatio();
    return devicePixelRatioF();
}

bool WindowWidget::keepsBackdrop() const
{
    // The same conditions under which backdrop() returns an image, so the two must be changed
    // together.
    return !m_backdrop.isNull() && !m_rendering && !X11Compositing::compositing();
}

QRect WindowWidget::nativeArea() const
{
    const qreal ratio = screenRatio();
    const QRect place = geometry();
    // At a ratio of 1.5, a geometry at (10, 20) of 100 by 50 becomes (15, 30) and 150 by 75.
    return {QPoint(qRound(place.x() * ratio), qRound(place.y() * ratio)),
            QSize(qRound(place.width() * ratio), qRound(place.height() * ratio))};
}

void WindowWidget::beneathChanged(NSWindow* window, const QRect& area)
{
    // Composing a backdrop renders other windows; reports from that rendering could queue another
    // refresh, and so on without end.
    if (area.isEmpty() || g_rendering || X11Compositing::compositing())
        return;
    scheduleBackdropRefresh();
    beneathChanges().push_back({window, int(NSWindow::bandOfLevel(window->level())), area});
}

WindowWidget::~WindowWidget()
{
    NSDraggingQt::windowClosing(m_window);
}

void WindowWidget::dragEnterEvent(QDragEnterEvent* event)
{
    NSDraggingQt::dragMove(m_window, event, baseLocation(event->position()));
}

void WindowWidget::dragMoveEvent(QDragMoveEvent* event)
{
    NSDraggingQt::dragMove(m_window, event, baseLocation(event->position()));
}

void WindowWidget::dragLeaveEvent(QDragLeaveEvent*)
{
    NSDraggingQt::dragLeave(m_window);
}

void WindowWidget::dropEvent(QDropEvent* event)
{
    NSDraggingQt::drop(m_window, event, baseLocation(event->position()));
}

NSPoint WindowWidget::baseLocation(const QPointF& position) const
{
    // Qt counts y from the top and AppKit from the bottom: in a window 300 high, y 20 becomes 280.
    return NSMakePoint(CGFloat(position.x()), CGFloat(height() - position.y()));
}

bool WindowWidget::event(QEvent* event)
{
    if (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::WinIdChange)
        m_ratio = 0;
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        NSView* content = m_window->contentView();
        const NSPoint base = baseLocation(help->pos());
        NSView* hit = content ? content->hitTest(base) : nullptr;
        // Starts at the innermost view under the pointer and climbs, so a view's own tip wins over
        // that of the views around it.
        for (NSView* view = hit; view; view = view->superview())
            if (NSString* tip = view->toolTipAtPoint(view->convertPoint(base, nullptr))) {
                QToolTip::showText(help->globalPos(), QString::fromUtf8(tip->UTF8String()), this);
                return true;
            }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

std::vector<NSWindow*> WindowWidget::overlapping(std::span<NSWindow* const> windows, const QRect& area)
{
    std::vector<NSWindow*> found;
    for (NSWindow* window : windows)
        if (window->impl()->widget->nativeArea().intersects(area))
            found.push_back(window);
    return found;
}

QImage WindowWidget::backdrop() const
{
    return m_rendering || X11Compositing::compositing() ? QImage() : m_backdrop;
}

void WindowWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Source mode replaces what was in the window, alpha included, so a translucent background
    // does not build up over earlier paints. With a backdrop, the image replaces the old pixels
    // and the colour is then blended over it.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QImage beneath = backdrop();
    if (!beneath.isNull()) {
        painter.drawImage(QPoint(0, 0), beneath);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.fillRect(event->rect(), NSColorQt::qColor(m_window->backgroundColor()));
    if (!m_rendering) {
        // What this window shows changed for the windows of ours above it.
        const qreal ratio = screenRatio();
        // The repainted part is reported in native pixels. At a ratio of 2, with the window at
        // (100, 100), a dirty part at (10, 5) of 20 by 10 is reported at (120, 110) as 40 by 20.
        const QRect dirty = event->rect();
        const QRect place = nativeArea();
        beneathChanged(m_window,
                       QRect(place.topLeft() + QPoint(qRound(dirty.x() * ratio), qRound(dirty.y() * ratio)),
                             QSize(qRound(dirty.width() * ratio), qRound(dirty.height() * ratio))));
        // Remembers where the window was last painted, so that a move or hide can report the place
        // it leaves as well.
        m_shownArea = place;
    }
}

void WindowWidget::sendToCarbon(UInt32 kind, QMouseEvent* event, int clickCount)
{
    EventRef carbon = nullptr;
    if (CreateEvent(nullptr, kEventClassMouse, kind, NSEventCurrentTimestamp(), 0, &carbon) != noErr)
        return;
    // Carbon's window coordinates count from the top left of the content.
    const HIPoint where{float(event->position().x()), float(event->position().y())};
    SetEventParameter(carbon, kEventParamWindowMouseLocation, typeHIPoint, sizeof where, &where);
    if (kind == kEventMouseDown || kind == kEventMouseUp) {
        const EventMouseButton button = event->button() == Qt::RightButton ? kEventMouseButtonSecondary
            : event->button() == Qt::MiddleButton                          ? kEventMouseButtonTertiary
                                                                           : kEventMouseButtonPrimary;
        const UInt32 clicks = UInt32(clickCount);
        SetEventParameter(carbon, kEventParamMouseButton, typeMouseButton, sizeof button, &button);
        SetEventParameter(carbon, kEventParamClickCount, typeUInt32, sizeof clicks, &clicks);
    }
    SendEventToEventTarget(carbon, GetWindowEventTarget(m_window->windowRef()));
    ReleaseEvent(carbon);
}

void WindowWidget::mouseButton(QMouseEvent* event, bool down)
{
    const Qt::MouseButton button = event->button();
    const NSEventType type = button == Qt::RightButton ? (down ? NSEventTypeRightMouseDown : NSEventTypeRightMouseUp)
        : button == Qt::LeftButton                     ? (down ? NSEventTypeLeftMouseDown : NSEventTypeLeftMouseUp)
                                                       : (down ? NSEventTypeOtherMouseDown : NSEventTypeOtherMouseUp);
    if (down) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const QPointF delta = event->position() - m_lastPress;
        // A press continues a series if it is the same button, within Qt's double-click time and
        // at most 4 units from the previous press on each axis. Presses at x 100, 103 and 110 in
        // quick succession count 1, 2, 1, because the last is 7 away. A release carries the count
        // of its press.
        const bool repeat = button == m_lastButton &&
            now - m_lastPressTime <= QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
            std::abs(delta.x()) <= 4 && std::abs(delta.y()) <= 4;
        m_clickCount = repeat ? m_clickCount + 1 : 1;
        m_lastPress = event->position();
        m_lastPressTime = now;
        m_lastButton = button;
    }
    NSEvent* ns = NSEvent::mouseEventWithType(type, baseLocation(event->position()),
                                              AppKitQt::modifierFlags(event->modifiers()), NSEventCurrentTimestamp(),
                                              m_window->windowNumber(), nullptr, 0, m_clickCount, down ? 1.f : 0.f);
    if (button != Qt::LeftButton && button != Qt::RightButton)
        ns->setButtonNumber(button == Qt::MiddleButton ? 2 : 3);
    NSApplication::sharedApplication()->sendEvent(ns);
    sendToCarbon(down ? kEventMouseDown : kEventMouseUp, event, m_clickCount);
}

void WindowWidget::mousePressEvent(QMouseEvent* event)
{
    mouseButton(event, true);
}

void WindowWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press of a double click as this event.
    mouseButton(event, true);
}

void WindowWidget::mouseReleaseEvent(QMouseEvent* event)
{
    mouseButton(event, false);
}

void WindowWidget::mouseMoveEvent(QMouseEvent* event)
{
    const Qt::MouseButtons buttons = event->buttons();
    // With several buttons held, the left one decides the kind of drag, then the right one.
    const NSEventType type = buttons & Qt::LeftButton ? NSEventTypeLeftMouseDragged
        : buttons & Qt::RightButton                   ? NSEventTypeRightMouseDragged
        : buttons                                     ? NSEventTypeOtherMouseDragged
                                                      : NSEventTypeMouseMoved;
    NSEvent* ns =
        NSEvent::mouseEventWithType(type, baseLocation(event->position()), AppKitQt::modifierFlags(event->modifiers()),
                                    NSEventCurrentTimestamp(), m_window->windowNumber(), nullptr, 0, 0, 0);
    NSApplication::sharedApplication()->sendEvent(ns);
    sendToCarbon(type == NSEventTypeMouseMoved ? kEventMouseMoved : kEventMouseDragged, event, 0);
}

void WindowWidget::wheelEvent(QWheelEvent* event)
{
    // Lines of 15 degrees, as most mice click; positive up and left.
    const QPoint angle = event->angleDelta();
    // Qt reports eighths of a degree, so 15 degrees are 120: an angle of 240 gives a delta of 2,
    // and finer devices give fractions.
    NSEvent* ns = NSEvent::scrollEventWithDeltas(
        baseLocation(event->position()), AppKitQt::modifierFlags(event->modifiers()), NSEventCurrentTimestamp(),
        m_window->windowNumber(), CGFloat(angle.x() / 120.0), CGFloat(angle.y() / 120.0));
    NSApplication::sharedApplication()->sendEvent(ns);
    event->accept();
}

void WindowWidget::keyEvent(QKeyEvent* event, bool down)
{
    const NSEventModifierFlags flags = AppKitQt::modifierFlags(event->modifiers());
    const int key = event->key();
    const bool modifierKey = key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
        key == Qt::Key_Meta || key == Qt::Key_Super_L || key == Qt::Key_Super_R;
    NSEvent* ns = nullptr;
    // Pressing and releasing a modifier both send the same kind of event, and which of the two it
    // was is not passed on.
    if (modifierKey) {
        ns = NSEvent::keyEventWithType(NSEventTypeFlagsChanged, NSZeroPoint, flags, NSEventCurrentTimestamp(),
                                       m_window->windowNumber(), nullptr, nullptr, nullptr, NO,
                                       AppKitQt::macKeyCode(key));
    } else {
        const QString characters = AppKitQt::keyCharacters(key, event->modifiers(), event->text(), false);
        const QString ignoring = AppKitQt::keyCharacters(key, event->modifiers(), event->text(), true);
        // Qt's key events have no position, so the pointer's present place is used.
        ns = NSEvent::keyEventWithType(down ? NSEventTypeKeyDown : NSEventTypeKeyUp,
                                       baseLocation(mapFromGlobal(QCursor::pos())), flags, NSEventCurrentTimestamp(),
                                       m_window->windowNumber(), nullptr,
                                       NSString::stringWithUTF8String(characters.toUtf8().constData()),
                                       NSString::stringWithUTF8String(ignoring.toUtf8().constData()),
                                       event->isAutoRepeat(), AppKitQt::macKeyCode(key));
    }
    NSApplication::sharedApplication()->sendEvent(ns);
}

void WindowWidget::keyPressEvent(QKeyEvent* event)
{
    keyEvent(event, true);
}

void WindowWidget::keyReleaseEvent(QKeyEvent* event)
{
    keyEvent(event, false);
}

void WindowWidget::leaveEvent(QEvent*)
{
    m_window->pointerLeftWindow();
}

void WindowWidget::geometryChangedOutside()
{
    // Moves and resizes that this code makes itself end here. The rest are compared with the frame
    // as the widget would hold it, so an event that brings nothing new does not replace m_frame
    // with its rounded copy.
    if (applyingFrame)
        return;
    const QRect expected = AppKitQt::toQtScreenPixels(m_window->frame());
    if (geometry() == expected)
        return;
    // A borderless window has nothing the user could move it by: a move
    // the window manager makes as it maps one is its own placement (fluxbox
    // puts some at the screen's top left whatever their hints say), and
    // the window goes back where it was asked to be.
    if (!(m_window->styleMask() & NSWindowStyleMaskTitled) && geometry().size() == expected.size() &&
        QDateTime::currentMSecsSinceEpoch() - m_shownAt < 1000) {
        // Applies only within 1000 ms of the show and when the size is as asked for. Later, or
        // with another size, the change is accepted as the window's new frame.
        applyingFrame = true;
        move(expected.topLeft());
        applyingFrame = false;
        return;
    }
    m_window->frameChangedOutside(AppKitQt::fromQtScreenRect(QRectF(geometry())));
}

void WindowWidget::moveEvent(QMoveEvent*)
{
    if (!m_backdrop.isNull())
        takeBackdrop(false);
    // The old and new places are joined: windows above have to lose the copy at the one and gain
    // it at the other. Until the next paint, m_shownArea still holds the old place.
    if (isVisible())
        beneathChanged(m_window, m_shownArea | nativeArea());
    geometryChangedOutside();
}

void WindowWidget::resizeEvent(QResizeEvent*)
{
    if (!m_backdrop.isNull())
        takeBackdrop(false);
    if (isVisible())
        beneathChanged(m_window, m_shownArea | nativeArea());
    geometryChangedOutside();
}

void WindowWidget::closeEvent(QCloseEvent* event)
{
    // The window manager's close button: the window decides.
    event->ignore();
    // With the event ignored, Qt does not hide the widget itself. If the window does close,
    // close() hides it through orderOut, which keeps m_visible and the stack in step.
    m_window->performClose(nullptr);
}

void WindowWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && NSApp) {
        if (isActiveWindow()) {
            if (NSApp->keyWindow() != m_window && m_window->canBecomeKeyWindow())
                m_window->makeKeyWindow();
        } else if (NSApp->keyWindow() == m_window && !QApplication::activeWindow()) {
            NSApp->setKeyWindow(nullptr);
            m_window->resignKeyWindow();
        }
    }
    QWidget::changeEvent(event);
}

void WindowWidget::hideEvent(QHideEvent* event)
{
    // Reported for every kind of hide, since the windows above may still show this one in their
    // backdrops.
    beneathChanged(m_window, m_shownArea | nativeArea());
    if (event->spontaneous())
        m_window->visibilityChangedOutside(false);
    QWidget::hideEvent(event);
}

void WindowWidget::showEvent(QShowEvent* event)
{
    // Starts the one-second period in which geometryChangedOutside undoes a placement by the
    // window manager.
    m_shownAt = QDateTime::currentMSecsSinceEpoch();
    if (event->spontaneous())
        m_window->visibilityChangedOutside(true);
    QWidget::showEvent(event);
}
