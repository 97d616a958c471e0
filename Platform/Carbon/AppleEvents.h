// The few Apple events this system sends: the quit event to a process named
// by its pid. An event is a class, an ID and a target; parameters are not
// kept. Sending a quit event to another process sends it SIGTERM, the
// request to quit that Linux programs handle; sending it to this process
// delivers a Carbon event (kEventClassAppleEvent, kind kAEQuitApplication)
// to the application target at the next pass of the main loop.
#pragma once

#include "Platform/Carbon/CarbonEventHandlers.h"

using AEEventClass = OSType;
using AEEventID = OSType;
using DescType = OSType;
using AEReturnID = SInt16;
using AETransactionID = SInt32;
using AESendMode = SInt32;

constexpr AEEventClass kCoreEventClass = CarbonFourCC("aevt");
constexpr AEEventID kAEQuitApplication = CarbonFourCC("quit");
constexpr DescType typeKernelProcessID = CarbonFourCC("kpid");
constexpr DescType typeNull = CarbonFourCC("null");
constexpr AEReturnID kAutoGenerateReturnID = -1;
constexpr AETransactionID kAnyTransactionID = 0;
constexpr AESendMode kAENoReply = 0x00000001;
constexpr SInt32 kAEDefaultTimeout = -1;

constexpr OSErr errAEEventNotHandled = -1708;
constexpr OSErr errAEUnknownAddressType = -1716;
constexpr OSErr connectionInvalid = -609;

struct AEDesc {
    DescType descriptorType = typeNull;
    void* dataHandle = nullptr;   // our record of the event
};
using AppleEvent = AEDesc;

// Builds an event addressed by the descriptor (only typeKernelProcessID, a
// 4-byte pid, is known). The parameter format is not read: pass nil.
// errAEUnknownAddressType for another address type or a wrong size.
OSStatus AEBuildAppleEvent(AEEventClass theClass, AEEventID theID, DescType addressType, const void* addressData,
                           size_t addressLength, AEReturnID returnID, AETransactionID transactionID, AppleEvent* result,
                           void* error, const char* paramsFmt);
OSErr AEDisposeDesc(AEDesc* desc);
// Only kAENoReply is supported (a reply is never awaited). procNotFound
// when the process is gone, connectionInvalid when it may not be signalled,
// errAEEventNotHandled for an event other than quit.
OSStatus AESendMessage(const AppleEvent* event, AppleEvent* reply, AESendMode sendMode, SInt32 timeOutInTicks);
