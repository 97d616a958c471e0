// Clear windows on X11 without a compositing manager. Only a compositing
// manager blends a window's alpha with what lies beneath it; with none, the
// clear parts of a window show as black. Whether one runs is whether the
// _NET_WM_CM_S<screen> selection has an owner, followed while running
// (XFixes selection events). What lies beneath the desktop's windows is the
// desktop itself: the desktop manager's own desktop window where one runs
// (its content read from its own pixmap, which the Composite extension
// keeps apart from whatever covers it, and followed through Damage), else
// the root window's pixmap named by _XROOTPMAP_ID, followed too.
// Everything here does nothing when Qt does not run on xcb (compositing()
// then answers true: there is nothing to fall back from).
#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
#include <functional>

namespace X11Compositing {

// A compositing manager runs on the display (true off xcb).
bool compositing();

// Called on the main thread whenever compositing starts or stops, or the
// desktop (its picture, its desktop window or what that window shows)
// changes; one callback, set once by the window layer.
void setObserver(std::function<void()> changed);

// The part of the desktop picture under the area (root-window pixels); a
// null image when the root window names none.
QImage desktopPicture(const QRect& area);

// The desktop in the area (root-window pixels): the desktop manager's
// desktop window where it covers the area, the desktop picture elsewhere,
// black where neither is known. Never another window's pixels. A null
// image off xcb.
QImage desktopContents(const QRect& area);

// What the screen shows in the area now (root-window pixels); a null image
// off xcb.
QImage screenContents(const QRect& area);

// The child of the root window that holds the window: the window manager's
// frame around it, or the window itself.
uint32_t topLevelOf(uint32_t window);
// Waits (a few tenths of a second at most) until that window is no longer
// viewable: a window manager unmaps its frame only once it has heard of
// the window's own unmap.
void awaitUnmapped(uint32_t topLevel);

}   // namespace X11Compositing
