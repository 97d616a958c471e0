/*
 * Turns a window level key into its level by a table lookup.
 */
#include "Platform/CoreGraphics/CGWindowLevel.h"

CGWindowLevel CGWindowLevelForKey(CGWindowLevelKey key)
{
    // Indexed by key, so the entries must keep the enum's order, which is not stacking order: key
    // 7 (dock) gives 20, key 17 (utility) gives 19.
    static constexpr CGWindowLevel kLevels[kCGNumberOfWindowLevelKeys] = {
        kCGBaseWindowLevel,        kCGMinimumWindowLevel,     kCGDesktopWindowLevel,
        kCGBackstopMenuLevel,      kCGNormalWindowLevel,      kCGFloatingWindowLevel,
        kCGTornOffMenuWindowLevel, kCGDockWindowLevel,        kCGMainMenuWindowLevel,
        kCGStatusWindowLevel,      kCGModalPanelWindowLevel,  kCGPopUpMenuWindowLevel,
        kCGDraggingWindowLevel,    kCGScreenSaverWindowLevel, kCGMaximumWindowLevel,
        kCGOverlayWindowLevel,     kCGHelpWindowLevel,        kCGUtilityWindowLevel,
        kCGDesktopIconWindowLevel, kCGCursorWindowLevel,      kCGAssistiveTechHighWindowLevel,
    };
    // A cast can put another integer in the enum, hence both bounds.
    if (key < 0 || key >= kCGNumberOfWindowLevelKeys)
        return kCGNormalWindowLevel;
    return kLevels[key];
}
