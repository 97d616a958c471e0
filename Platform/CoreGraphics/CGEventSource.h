// Event sources: how long the user has been idle.
//
// The HID system and combined session states answer the desktop's idle time:
// on X11, from the server's screen-saver extension (input to any window of
// the display counts). Where Qt is not on X11 (Wayland, offscreen), and for
// the private state, the time counts from the last input event this process
// received (the window layer reports each one), or before the first from
// the first time it was asked. Event types are not told apart.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

using CFTimeInterval = double;
using CGEventSourceStateID = int32_t;
using CGEventType = uint32_t;

inline constexpr CGEventSourceStateID kCGEventSourceStatePrivate = -1;
inline constexpr CGEventSourceStateID kCGEventSourceStateCombinedSessionState = 0;
inline constexpr CGEventSourceStateID kCGEventSourceStateHIDSystemState = 1;
inline constexpr CGEventType kCGAnyInputEventType = 0xFFFFFFFF;

// Seconds since the last input event, never negative.
CFTimeInterval CGEventSourceSecondsSinceLastEventType(CGEventSourceStateID stateID, CGEventType eventType);

namespace CGEventSourceDetail {
// Not a platform call: an input event arrived now.
void noteInputEvent();
}   // namespace CGEventSourceDetail
