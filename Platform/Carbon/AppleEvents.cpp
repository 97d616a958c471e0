/*
 * Builds, sends and frees the quit request addressed to a pid. AEBuildAppleEvent puts the class,
 * ID and pid into a heap record that the descriptor points to, and AESendMessage reads that record
 * to choose between a signal and a queued Carbon event. Sending does not consume the record, so a
 * built event must still go to AEDisposeDesc.
 */
#include "Platform/Carbon/AppleEvents.h"

#include "Platform/CoreFoundation/CFRunLoop.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

struct Event {
    AEEventClass eventClass;
    AEEventID eventID;
    pid_t target;
};

// Null for a nil or empty descriptor, so callers need a single test before using the record.
const Event* eventOf(const AEDesc* desc)
{
    return desc && desc->descriptorType != typeNull ? static_cast<const Event*>(desc->dataHandle) : nullptr;
}

void deliverQuitToSelf()
{
    // Queued rather than sent in place, so AESendMessage returns to its caller before the handlers
    // run on the main loop.
    CFRunLoopPerformBlock(CFRunLoopGetMain(), kCFRunLoopDefaultMode, [] {
        EventRef event = nullptr;
        // A handler has to be installed for class "eppc" with the event ID as its kind to receive
        // this.
        if (CreateEvent(nullptr, CarbonFourCC("eppc"), kAEQuitApplication, 0, 0, &event) == noErr) {
            SendEventToEventTarget(event, GetApplicationEventTarget());
            ReleaseEvent(event);
        }
    });
}

}   // namespace

OSStatus AEBuildAppleEvent(AEEventClass theClass, AEEventID theID, DescType addressType, const void* addressData,
                           size_t addressLength, AEReturnID, AETransactionID, AppleEvent* result, void*, const char*)
{
    if (!result)
        return paramErr;
    *result = AEDesc{};
    // The result is already empty here, so a refused address leaves a descriptor that
    // AEDisposeDesc accepts. An event still held in it is overwritten, not freed: dispose of it
    // before reuse.
    if (addressType != typeKernelProcessID || addressLength != sizeof(SInt32) || !addressData)
        return errAEUnknownAddressType;
    SInt32 pid = 0;
    // Copied bytewise because addressData carries no promise of alignment.
    std::memcpy(&pid, addressData, sizeof pid);
    *result = AEDesc{CarbonFourCC("aevt"), new Event{theClass, theID, pid_t(pid)}};
    return noErr;
}

OSErr AEDisposeDesc(AEDesc* desc)
{
    if (!desc)
        return paramErr;
    // Emptying the descriptor afterwards makes a second call delete null. A copy of the descriptor
    // shares the record and must not be disposed of as well.
    delete static_cast<Event*>(eventOf(desc) ? desc->dataHandle : nullptr);
    *desc = AEDesc{};
    return noErr;
}

OSStatus AESendMessage(const AppleEvent* event, AppleEvent* reply, AESendMode sendMode, SInt32)
{
    if (reply)
        *reply = AEDesc{};
    const Event* record = eventOf(event);
    if (!record || !(sendMode & kAENoReply))
        return paramErr;
    if (record->eventClass != kCoreEventClass || record->eventID != kAEQuitApplication)
        return errAEEventNotHandled;
    // kill takes 0 and negative numbers as process groups or as every process it may signal, so
    // they must not get that far.
    if (record->target <= 0)
        return procNotFound;
    if (record->target == getpid()) {
        deliverQuitToSelf();
        return noErr;
    }
    // Success means the signal was accepted, not that the process has quit.
    if (kill(record->target, SIGTERM) == 0)
        return noErr;
    return errno == ESRCH ? OSStatus(procNotFound) : OSStatus(connectionInvalid);
}
