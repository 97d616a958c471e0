// NSShowAnimationEffect: the short puff of smoke shown where something the
// user dragged away vanishes. It plays on a small frameless, clear window
// of its own that goes when the puff is over (about a third of a second);
// then the delegate, when given, is sent the selector by name (with no
// argument: the context pointer is no object). Under Qt's offscreen
// platform nothing is shown and the delegate is told at the next loop pass.
// Main thread only.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/CoreFoundation/NSObject.h"

enum NSAnimationEffect : NSUInteger {
    NSAnimationEffectDisappearingItemDefault = 0,
    NSAnimationEffectPoof = 10,
};

// A zero size gives the default size of the puff.
void NSShowAnimationEffect(NSAnimationEffect effect, NSPoint centerLocation, NSSize size, id delegate,
                           SEL didEndSelector, void* contextInfo);
