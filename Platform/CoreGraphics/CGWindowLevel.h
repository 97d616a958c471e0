// Window levels: the stacking bands windows are ordered in, lowest first.
// The numbers are the platform's, so levels computed by arithmetic on them
// (the desktop-icon level minus one) order as they do there. What a level
// means on an X11 desktop is the window layer's business (AppKit's NSWindow).
#pragma once

#include "Platform/CoreFoundation/MacTypes.h"

#include <climits>
#include <cstdint>

using CGWindowLevel = int32_t;

enum CGWindowLevelKey : int32_t {
    kCGBaseWindowLevelKey = 0,
    kCGMinimumWindowLevelKey,
    kCGDesktopWindowLevelKey,
    kCGBackstopMenuLevelKey,
    kCGNormalWindowLevelKey,
    kCGFloatingWindowLevelKey,
    kCGTornOffMenuWindowLevelKey,
    kCGDockWindowLevelKey,
    kCGMainMenuWindowLevelKey,
    kCGStatusWindowLevelKey,
    kCGModalPanelWindowLevelKey,
    kCGPopUpMenuWindowLevelKey,
    kCGDraggingWindowLevelKey,
    kCGScreenSaverWindowLevelKey,
    kCGMaximumWindowLevelKey,
    kCGOverlayWindowLevelKey,
    kCGHelpWindowLevelKey,
    kCGUtilityWindowLevelKey,
    kCGDesktopIconWindowLevelKey,
    kCGCursorWindowLevelKey,
    kCGAssistiveTechHighWindowLevelKey,
    kCGNumberOfWindowLevelKeys
};

inline constexpr CGWindowLevel kCGBaseWindowLevel = INT32_MIN;
inline constexpr CGWindowLevel kCGMinimumWindowLevel = INT32_MIN + 1;
inline constexpr CGWindowLevel kCGMaximumWindowLevel = INT32_MAX - 16;
inline constexpr CGWindowLevel kCGDesktopWindowLevel = kCGMinimumWindowLevel + 20;
inline constexpr CGWindowLevel kCGDesktopIconWindowLevel = kCGDesktopWindowLevel + 20;
inline constexpr CGWindowLevel kCGBackstopMenuLevel = -20;
inline constexpr CGWindowLevel kCGNormalWindowLevel = 0;
inline constexpr CGWindowLevel kCGFloatingWindowLevel = 3;
inline constexpr CGWindowLevel kCGTornOffMenuWindowLevel = 3;
inline constexpr CGWindowLevel kCGModalPanelWindowLevel = 8;
inline constexpr CGWindowLevel kCGUtilityWindowLevel = 19;
inline constexpr CGWindowLevel kCGDockWindowLevel = 20;
inline constexpr CGWindowLevel kCGMainMenuWindowLevel = 24;
inline constexpr CGWindowLevel kCGStatusWindowLevel = 25;
inline constexpr CGWindowLevel kCGPopUpMenuWindowLevel = 101;
inline constexpr CGWindowLevel kCGOverlayWindowLevel = 102;
inline constexpr CGWindowLevel kCGHelpWindowLevel = 200;
inline constexpr CGWindowLevel kCGDraggingWindowLevel = 500;
inline constexpr CGWindowLevel kCGScreenSaverWindowLevel = 1000;
inline constexpr CGWindowLevel kCGAssistiveTechHighWindowLevel = 1500;
inline constexpr CGWindowLevel kCGCursorWindowLevel = kCGMaximumWindowLevel - 1;

// The level of a key; kCGNormalWindowLevel for a key outside the table.
CGWindowLevel CGWindowLevelForKey(CGWindowLevelKey key);
