// NSAlertUtilities: an alert with one message, as a sheet on a window or
// application-modal.
#pragma once

#include "Platform/AppKit/NSAlert.h"

namespace NSAlertUtilities {

// An autoreleased alert whose message is the text. With a window it begins
// as a sheet on it (the window as modal delegate, no end selector, no
// context) and returns at once; without one it runs application-modal and
// returns once the user has answered.
NSAlert* alertWithMessage(const NSString* message, NSWindow* window);

}   // namespace NSAlertUtilities
