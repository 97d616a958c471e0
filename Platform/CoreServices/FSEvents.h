// File-system event streams, on inotify.
//
// A stream watches each of its folders recursively: every sub-folder is
// watched, and sub-folders made, or moved in, after the start are added as
// they appear. Changes are coalesced by the stream's latency on the main loop:
// the first change after a quiet spell arms a timer of `latency` seconds, and
// everything that changes until it fires is reported in one callback, each
// path once, in the order of its first change. Paths are the folders in which
// something changed, with a trailing "/" (with kFSEventStreamCreateFlagFileEvents:
// the changed items themselves, without it, and with item flags).
//
// Differs from the platform:
// - Since-now only: there is no event history, so any `sinceWhen` means now.
// - A path that does not exist yet is waited for through the nearest existing
//   folder above it; when it appears it is reported (as a change of itself,
//   or with kFSEventStreamEventFlagRootChanged under WatchRoot) and watched.
// - Paths are reported under the watched path as given, not resolved.
// - Streams run on the main loop only. Each running stream holds one inotify
//   instance (the kernel allows 128 per user by default) and one watch per
//   folder (fs.inotify.max_user_watches); a tree beyond that limit is watched
//   in part, after one "Warning: " line on standard output.
// - kFSEventStreamCreateFlagIgnoreSelf is accepted and ignored.
#pragma once

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFRunLoop.h"

#include <cstddef>

struct FSEventStream;
using FSEventStreamRef = FSEventStream*;
using ConstFSEventStreamRef = const FSEventStream*;

using FSEventStreamEventId = UInt64;
using FSEventStreamCreateFlags = UInt32;
using FSEventStreamEventFlags = UInt32;

constexpr FSEventStreamEventId kFSEventStreamEventIdSinceNow = 0xFFFFFFFFFFFFFFFFULL;

enum : FSEventStreamCreateFlags {
    kFSEventStreamCreateFlagNone = 0x00000000,
    kFSEventStreamCreateFlagUseCFTypes = 0x00000001,
    kFSEventStreamCreateFlagNoDefer = 0x00000002,
    kFSEventStreamCreateFlagWatchRoot = 0x00000004,
    kFSEventStreamCreateFlagIgnoreSelf = 0x00000008,
    kFSEventStreamCreateFlagFileEvents = 0x00000010,
};

enum : FSEventStreamEventFlags {
    kFSEventStreamEventFlagNone = 0x00000000,
    kFSEventStreamEventFlagMustScanSubDirs = 0x00000001,
    kFSEventStreamEventFlagUserDropped = 0x00000002,
    kFSEventStreamEventFlagKernelDropped = 0x00000004,
    kFSEventStreamEventFlagEventIdsWrapped = 0x00000008,
    kFSEventStreamEventFlagHistoryDone = 0x00000010,
    kFSEventStreamEventFlagRootChanged = 0x00000020,
    kFSEventStreamEventFlagMount = 0x00000040,
    kFSEventStreamEventFlagUnmount = 0x00000080,
    kFSEventStreamEventFlagItemCreated = 0x00000100,
    kFSEventStreamEventFlagItemRemoved = 0x00000200,
    kFSEventStreamEventFlagItemInodeMetaMod = 0x00000400,
    kFSEventStreamEventFlagItemRenamed = 0x00000800,
    kFSEventStreamEventFlagItemModified = 0x00001000,
    kFSEventStreamEventFlagItemFinderInfoMod = 0x00002000,
    kFSEventStreamEventFlagItemChangeOwner = 0x00004000,
    kFSEventStreamEventFlagItemXattrMod = 0x00008000,
    kFSEventStreamEventFlagItemIsFile = 0x00010000,
    kFSEventStreamEventFlagItemIsDir = 0x00020000,
    kFSEventStreamEventFlagItemIsSymlink = 0x00040000,
};

struct FSEventStreamContext {
    CFIndex version;
    void* info;
    const void* (*retain)(const void* info);
    void (*release)(const void* info);
    CFStringRef (*copyDescription)(const void* info);
};

// `eventPaths` is a CFArrayRef of CFStringRef with kFSEventStreamCreateFlagUseCFTypes,
// else a `char**` of UTF-8 paths; both, and the flag and id arrays, are valid
// during the call only.
using FSEventStreamCallback = void (*)(ConstFSEventStreamRef streamRef, void* clientCallBackInfo, size_t numEvents,
                                       void* eventPaths, const FSEventStreamEventFlags eventFlags[],
                                       const FSEventStreamEventId eventIds[]);

// +1 (FSEventStreamRelease). nil when no path is given or no path is a
// string. The paths are copied; `context` is copied and its info retained
// through its retain callback.
FSEventStreamRef FSEventStreamCreate(CFAllocatorRef allocator, FSEventStreamCallback callback,
                                     FSEventStreamContext* context, CFArrayRef pathsToWatch,
                                     FSEventStreamEventId sinceWhen, CFTimeInterval latency,
                                     FSEventStreamCreateFlags flags);
void FSEventStreamRetain(FSEventStreamRef stream);
// The last release stops and invalidates the stream and releases the context info.
void FSEventStreamRelease(FSEventStreamRef stream);

// The main loop is the only one that runs (CFRunLoop.h); the mode is ignored.
void FSEventStreamScheduleWithRunLoop(FSEventStreamRef stream, CFRunLoopRef runLoop, CFStringRef runLoopMode);
void FSEventStreamUnscheduleFromRunLoop(FSEventStreamRef stream, CFRunLoopRef runLoop, CFStringRef runLoopMode);
// Starts watching from now. False when the stream is not scheduled, already
// started, invalidated, or inotify cannot be had.
Boolean FSEventStreamStart(FSEventStreamRef stream);
// No callback follows a stop; changes not yet reported are dropped. A stopped
// stream may be started again.
void FSEventStreamStop(FSEventStreamRef stream);
// Stops and unschedules for good.
void FSEventStreamInvalidate(FSEventStreamRef stream);

// The highest id delivered so far; kFSEventStreamEventIdSinceNow before the first.
FSEventStreamEventId FSEventStreamGetLatestEventId(ConstFSEventStreamRef stream);
