// SCNetworkReachability: whether a host or address can be reached, from the
// kernel's routing table (rtnetlink), and callbacks when that changes.
//
// A target is reachable when a route to it exists; nothing is ever sent.
// - An address target asks the kernel for its route, as `ip route get` does.
//   A local address (loopback, or one of this machine's) answers
//   Reachable | IsLocalAddress | IsDirect; an on-link one (no gateway)
//   Reachable | IsDirect; one behind a gateway Reachable; no route, an
//   unreachable, prohibit or blackhole route, or a route over a link without
//   carrier answers 0.
// - The zero address (0.0.0.0 or ::) stands for "the network": Reachable when
//   a default route exists, IPv4 or IPv6.
// - A name target does no DNS (which could block the main thread): a numeric
//   name is taken as that address, "localhost" as 127.0.0.1, and any other
//   name is Reachable when a default route exists, IPv4 or IPv6.
// Scheduled targets are watched through one netlink socket on the main loop
// (route, link and address groups); changes are coalesced for 200 ms, the
// flags recomputed, and a target's callback runs, on the main loop, only when
// its flags changed. Scheduling takes no first reading to the callback.
//
// Differs from the platform: socket addresses are Linux's (sockaddr_in with
// sin_family, no length byte; sockaddr_in6); only the main loop runs (the
// loop and mode arguments are accepted, not kept apart); no connection on
// demand or WWAN flags are ever set.
#pragma once

#include "Platform/CoreFoundation/CFRunLoop.h"

#include <functional>
#include <memory>
#include <string>

struct sockaddr;

using SCNetworkReachabilityFlags = UInt32;

// Plain constants rather than an enum, so that flag arithmetic stays in the flag type.
constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsTransientConnection = 1u << 0;
constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsReachable = 1u << 1;
constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsConnectionRequired = 1u << 2;
constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsConnectionOnTraffic = 1u << 3;
constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsInterventionRequired = 1u << 4;
constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsConnectionOnDemand = 1u << 5;
constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsIsLocalAddress = 1u << 16;
constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsIsDirect = 1u << 17;

class SCNetworkReachability : public NSObject {
    NS_DECLARE_CLASS(SCNetworkReachability, NSObject)
public:
    struct State;   // the target, its callback and what was last reported
    explicit SCNetworkReachability(std::unique_ptr<State> state);
    State& state() const { return *m_state; }

protected:
    ~SCNetworkReachability() override;

private:
    std::unique_ptr<State> m_state;
};

using SCNetworkReachabilityRef = SCNetworkReachability*;

struct SCNetworkReachabilityContext {
    CFIndex version;
    void* info;
    const void* (*retain)(const void* info);
    void (*release)(const void* info);
    CFStringRef (*copyDescription)(const void* info);
};

using SCNetworkReachabilityCallBack = void (*)(SCNetworkReachabilityRef target, SCNetworkReachabilityFlags flags,
                                               void* info);

// +1. Nil for a nil address or one that is neither AF_INET nor AF_INET6.
SCNetworkReachabilityRef SCNetworkReachabilityCreateWithAddress(CFAllocatorRef allocator,
                                                                const struct sockaddr* address);
// +1. Nil for a nil or empty name.
SCNetworkReachabilityRef SCNetworkReachabilityCreateWithName(CFAllocatorRef allocator, const char* nodename);

// The target's flags now. False (flags untouched) for a nil target or
// arguments, or when the routing table cannot be read.
Boolean SCNetworkReachabilityGetFlags(SCNetworkReachabilityRef target, SCNetworkReachabilityFlags* flags);

// Replaces the callback; a nil callout removes it. The context is copied and
// its info retained through its retain callback, and released when replaced
// or when the target goes away.
Boolean SCNetworkReachabilitySetCallback(SCNetworkReachabilityRef target, SCNetworkReachabilityCallBack callout,
                                         SCNetworkReachabilityContext* context);

// The loop holds a scheduled target. Scheduling twice keeps one watch. False
// for a nil target or loop, or when the routing table cannot be watched;
// unscheduling answers false when the target was not scheduled.
Boolean SCNetworkReachabilityScheduleWithRunLoop(SCNetworkReachabilityRef target, CFRunLoopRef runLoop,
                                                 CFStringRef runLoopMode);
Boolean SCNetworkReachabilityUnscheduleFromRunLoop(SCNetworkReachabilityRef target, CFRunLoopRef runLoop,
                                                   CFStringRef runLoopMode);

namespace SCNetworkReachabilityDetail {

// Not platform calls: a stand-in for the routing table, for tests.

// What is asked about: the name as given, or the numeric form of the address
// ("0.0.0.0", "::1", "198.51.100.7").
struct Query {
    bool byName;
    std::string host;
};
using Oracle = std::function<SCNetworkReachabilityFlags(const Query& query)>;

// While set, every target's flags come from the oracle, scheduling opens no
// netlink socket, and changes are only those announced below. Nil restores the
// kernel's routing table.
void setOracleForTesting(Oracle oracle);
// As a burst of netlink change messages would: after the coalescing delay the
// scheduled targets' flags are read again and changed ones called back.
void announceChangeForTesting();

}   // namespace SCNetworkReachabilityDetail
