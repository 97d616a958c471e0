// The session-bus leg of the distributed notification centre
// (CFNotificationCenter.h gives the signal and the dbus-send line). The only
// files of CoreFoundation that include QtDBus.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

class NSDictionary;
using CFDictionaryRef = const NSDictionary*;

namespace CFDistributedNotificationTransport {

// Joins the session bus the first time it is called while a QCoreApplication
// exists; later calls do nothing. Without a bus it writes one "Warning: " line
// and stays local. Safe from any thread; the signals of other processes are
// handed to CFNotificationCenterDetail::deliverReceived on the main loop.
void connect();

// Sends one notification when joined; nothing otherwise. `object` and
// `userInfo` may be nil.
void send(CFStringRef name, CFStringRef object, CFDictionaryRef userInfo);

}   // namespace CFDistributedNotificationTransport
