// NSTransparentWindow: a borderless, clear, shadowless window that can
// become key and main: the canvas of edit mode and the window of the edge
// bars. Its pixels show what lies behind it where nothing is drawn.
#pragma once

#include "Platform/AppKit/NSWindow.h"

class NSTransparentWindow : public NSWindow {
    NS_DECLARE_CLASS(NSTransparentWindow, NSWindow)
public:
    // initWithContentRect: borderless, buffered, not deferred, then setUp.
    explicit NSTransparentWindow(NSRect contentRect);
    // Autoreleased, with the empty rectangle: the caller gives it its frame.
    static NSTransparentWindow* fullScreenWindow();
    // Autoreleased, with the rectangle (0, 0, width, height).
    static NSTransparentWindow* windowOfSize(NSSize size);

    BOOL canBecomeKeyWindow() const override { return YES; }
    BOOL canBecomeMainWindow() const override { return YES; }

    // The set-up shared with the contextual windows: not movable by its
    // background, clear background, not opaque, no shadow, excluded from the
    // Windows menu.
    static void setUp(NSWindow* window);

protected:
    ~NSTransparentWindow() override = default;
};
