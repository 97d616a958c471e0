// NSProcessInfo: facts about this process. One shared object.
#pragma once

#include "Platform/CoreFoundation/MacTypes.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"

class NSProcessInfo : public NSObject {
    NS_DECLARE_CLASS(NSProcessInfo, NSObject)
public:
    static NSProcessInfo* processInfo();

    // The environment as it is now (a fresh, autoreleased dictionary each
    // call, so setenv is seen). Entries without "=" are skipped.
    NSDictionary* environment() const;
    // The command line this process was started with, argv[0] first (from
    // /proc/self/cmdline, read once).
    NSArray* arguments() const;
    int processIdentifier() const;
    // The program's file name (argv[0] without its folder).
    NSString* processName() const;
    // gethostname(2); not resolved to a fully qualified name.
    NSString* hostName() const;
    // Autoreleased; unique across processes and calls: a random UUID, the pid
    // and a per-process counter, as the platform forms it.
    NSString* globallyUniqueString() const;
    // Seconds since boot on the monotonic clock (time asleep not counted, as
    // on the platform).
    NSTimeInterval systemUptime() const;

private:
    NSProcessInfo() { makeImmortal(); }
};
