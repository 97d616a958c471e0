// A window for a test, in the style the test asks for (titled, so it can take
// key status, unless told otherwise); the test releases it.
#pragma once

#include "Platform/AppKit/NSWindow.h"

namespace WindowTest {

inline NSWindow* makeWindow(NSRect frame, NSWindowStyleMask style = NSWindowStyleMaskTitled)
{
    auto* window = new NSWindow(frame, style, NSBackingStoreBuffered, NO);
    window->setReleasedWhenClosed(NO);
    return window;
}

}   // namespace WindowTest
