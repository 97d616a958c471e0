// Event sources: how long the user has been idle.
//
// Knowingly different: the time counts from the last input event this
// process received (the window layer reports each one), not from the last
// one the whole desktop saw; before the first, from the process's start.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

using CFTimeInterval = double;
using CGEventSourceStateID = int32_t;
using CGEventType = uint32_t;

inline constexpr CGEventSourceStateID kCGEventSourceStatePrivate = -1;
inline constexpr CGEventSourceStateID kCGEventSourceStateCombinedSessionState = 0;
inline constexpr CGEventSourceStateID kCGEventSourceStateHIDSystemState = 1;
inline constexpr CGEventType kCGAnyInputEventType = 0xFFFFFFFF;

// Seconds since the last input event; the state and type are not told apart.
CFTimeInterval CGEventSourceSecondsSinceLastEventType(CGEventSourceStateID stateID, CGEventType eventType);

namespace CGEventSourceDetail {
// Not a platform call: an input event arrived now.
void noteInputEvent();
}   // namespace CGEventSourceDetail
