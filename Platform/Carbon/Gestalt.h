// Gestalt's system version selectors. Linux has no system version of the
// platform's kind: the selectors answer the running kernel's release
// (uname), major, minor and patch level, so that versions still compare in
// order on one machine.
#pragma once

#include "Platform/Carbon/CarbonEventHandlers.h"

constexpr OSType gestaltSystemVersionMajor = CarbonFourCC("sys1");
constexpr OSType gestaltSystemVersionMinor = CarbonFourCC("sys2");
constexpr OSType gestaltSystemVersionBugFix = CarbonFourCC("sys3");
constexpr OSErr gestaltUndefSelectorErr = -5551;

// gestaltUndefSelectorErr for another selector; paramErr for a nil response.
OSErr Gestalt(OSType selector, SInt32* response);
