/*
 * Gives a running application's bundle path and its Process Manager serial number.
 */
#include "Units/Cocoa/NSRunningApplicationUtilities.h"

#include "Platform/Carbon/Processes.h"

namespace NSRunningApplicationUtilities {

NSString* bundlePath(const NSRunningApplication* self)
{
    NSURL* url = self ? self->bundleURL() : nullptr;
    return url ? url->path() : nullptr;
}

ProcessSerialNumber process(const NSRunningApplication* self)
{
    ProcessSerialNumber psn{0, 0};
    // Failure returns a fresh zero value, so anything the call left in psn is not passed on.
    if (!self || GetProcessForPID(self->processIdentifier(), &psn) != noErr)
        return ProcessSerialNumber{0, 0};
    return psn;
}

}   // namespace NSRunningApplicationUtilities
