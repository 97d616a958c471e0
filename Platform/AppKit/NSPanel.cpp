/*
 * Implements the panel as a window preset to hide on deactivation and survive closing, with its
 * floating state held as the window level.
 */
#include "Platform/AppKit/NSPanel.h"

NS_DEFINE_CLASS(NSPanel, NSWindow)

NSPanel::NSPanel(NSRect contentRect, NSWindowStyleMask style, NSBackingStoreType backing, BOOL defer)
    : NSWindow(contentRect, style, backing, defer)
{
    setHidesOnDeactivate(YES);
    setReleasedWhenClosed(NO);
}

NSPanel::~NSPanel() = default;

void NSPanel::setFloatingPanel(BOOL flag)
{
    setLevel(flag ? NSFloatingWindowLevel : NSNormalWindowLevel);
}
