// NSScreen: a display of the desktop, one per QScreen. Frames are in screen
// coordinates: origin at the bottom left of the primary screen (the one Qt
// calls primary, the desktop's own choice), y up. visibleFrame leaves out
// the panels and docks (the work area the window manager announces).
// deviceDescription holds "NSScreenNumber" (the display id of
// CGDirectDisplay.h, stable across sessions), "NSDeviceSize" (an NSValue of
// the size), "NSDeviceResolution" (an NSValue of the dots per inch as a
// size) and "NSDeviceIsScreen" ("YES"). Screens that come and go are seen at
// once; NSApplicationDidChangeScreenParametersNotification tells of it.
// Main thread only.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreGraphics/CGDirectDisplay.h"

class NSScreen : public NSObject {
    NS_DECLARE_CLASS(NSScreen, NSObject)
public:
    // Autoreleased; the primary screen first. Empty without a GUI application.
    static NSArray* screens();
    // The screen of the key window, else the first screen; nil when there is none.
    static NSScreen* mainScreen();
    static NSScreen* deepestScreen() { return mainScreen(); }

    // CGRectZero once the display is gone.
    NSRect frame() const;
    NSRect visibleFrame() const;
    NSDictionary* deviceDescription() const;   // autoreleased
    CGFloat backingScaleFactor() const;
    NSString* localizedName() const;   // autoreleased
    CGDirectDisplayID displayID() const { return m_display; }

    BOOL isEqual(const NSObject* other) const override;
    NSUInteger hash() const override;

    // Not a platform call: the screen object of a display (one per display
    // for as long as it is connected); nil for an unknown id.
    static NSScreen* screenWithDisplayID(CGDirectDisplayID display);

protected:
    ~NSScreen() override;

private:
    explicit NSScreen(CGDirectDisplayID display);
    CGDirectDisplayID m_display;
};
