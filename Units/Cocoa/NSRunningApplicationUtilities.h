// NSRunningApplicationUtilities: a running application's bundle path and
// its Process Manager serial number.
#pragma once

#include "Platform/AppKit/NSRunningApplication.h"
#include "Platform/Carbon/CarbonEventHandlers.h"

namespace NSRunningApplicationUtilities {

// The path of the bundle URL; nil when it has none.
NSString* bundlePath(const NSRunningApplication* self);
// All zeros when the process has no serial number.
ProcessSerialNumber process(const NSRunningApplication* self);

}   // namespace NSRunningApplicationUtilities
