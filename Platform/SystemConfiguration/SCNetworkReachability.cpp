/*
 * Answers whether a target can be reached and calls back scheduled targets when their flags
 * change. Both direct reads and the watch get flags from evaluate, which asks the test oracle if
 * one is set and RouteTable otherwise. Scheduled targets share one Watch: its socket turns
 * readable, changed arms the timer, and the timer runs recompute over the targets. Unscheduling
 * the last target closes the socket. The shared state has no lock and relies on everything running
 * on the main loop.
 */
#include "Platform/SystemConfiguration/SCNetworkReachability.h"

#include "Platform/SystemConfiguration/Linux/RouteTable.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <optional>
#include <strings.h>
#include <unistd.h>
#include <vector>

using SCNetworkReachabilityDetail::Oracle;
using SCNetworkReachabilityDetail::Query;

NS_DEFINE_CLASS(SCNetworkReachability, NSObject)

struct SCNetworkReachability::State {
    Query query;
    sockaddr_storage address{};
    bool network = false;   // the zero address or a name: asks for a default route
    SCNetworkReachabilityCallBack callout = nullptr;
    SCNetworkReachabilityContext context{};
    bool scheduled = false;
    // The flags recompute compares with: read at scheduling, then moved on with each change found,
    // even when no callback is set.
    SCNetworkReachabilityFlags reported = 0;

    // Clearing the context after the release makes a second call do nothing, so info is released
    // once however often this runs.
    void dropContext()
    {
        if (context.release && context.info)
            context.release(context.info);
        context = {};
    }
};

SCNetworkReachability::SCNetworkReachability(std::unique_ptr<State> state) : m_state(std::move(state)) {}

SCNetworkReachability::~SCNetworkReachability()
{
    m_state->dropContext();
}

namespace {

constexpr CFTimeInterval kCoalescing = 0.2;

Oracle& oracle()
{
    static Oracle* o = new Oracle;
    return *o;
}

// What is scheduled, and the one netlink socket that watches for them all.
struct Watch {
    std::vector<SCNetworkReachability*> targets;   // retained
    int fd = -1;
    CFRunLoopSourceRef source = nullptr;
    CFRunLoopTimerRef timer = nullptr;
    // True from arming the timer until recompute starts or the watch closes; further changes are
    // ignored meanwhile.
    bool pending = false;
};

Watch& watch()
{
    static Watch* w = new Watch;   // lives as long as the main loop may call it
    return *w;
}

std::optional<SCNetworkReachabilityFlags> evaluate(const SCNetworkReachability::State& state)
{
    if (oracle())
        return oracle()(state.query);
    if (state.network) {
        std::optional<bool> route = RouteTable::hasDefaultRoute();
        if (!route)
            return std::nullopt;
        return *route ? kSCNetworkReachabilityFlagsReachable : 0;
    }
    return RouteTable::flagsForAddress(state.address);
}

// Any family but AF_INET is read as IPv6, so the family must be settled before the call.
bool isZero(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr == htonl(INADDR_ANY);
    return IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr);
}

std::string numericForm(const sockaddr_storage& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
    else
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
    return text;
}

// A numeric name, or "localhost", as its address; no resolver is asked.
bool parseName(const char* name, sockaddr_storage& address)
{
    // Both names view the same storage. The family is set only on a match, so it also records
    // which view is valid.
    auto& in = reinterpret_cast<sockaddr_in&>(address);
    auto& in6 = reinterpret_cast<sockaddr_in6&>(address);
    if (inet_pton(AF_INET, name, &in.sin_addr) == 1) {
        in.sin_family = AF_INET;
        return true;
    }
    if (inet_pton(AF_INET6, name, &in6.sin6_addr) == 1) {
        in6.sin6_family = AF_INET6;
        return true;
    }
    if (strcasecmp(name, "localhost") == 0) {
        in.sin_family = AF_INET;
        in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return true;
    }
    return false;
}

void recompute()
{
    auto& w = watch();
    // Cleared before the callbacks run, so a change that arrives during them arms a new round.
    w.pending = false;
    // A callback may unschedule or release any target, itself included.
    std::vector<SCNetworkReachability*> targets = w.targets;
    for (auto* target : targets)
        target->retain();
    for (auto* target : targets) {
        auto& state = target->state();
        // The list is a copy, so it can still hold a target that an earlier callback has just
        // unscheduled.
        if (!state.scheduled)
            continue;
        std::optional<SCNetworkReachabilityFlags> flags = evaluate(state);
        // A table that cannot be read is not taken as a lost network: the old flags stay, and the
        // next change compares with them.
        if (!flags || *flags == state.reported)
            continue;
        // Stored before the callback, so code run from it already sees these flags as reported.
        state.reported = *flags;
        if (state.callout)
            state.callout(target, *flags, state.context.info);
    }
    for (auto* target : targets)
        target->release();
}

// The first change after a quiet spell arms the timer; the rest of the burst
// rides on it.
void changed()
{
    auto& w = watch();
    if (w.targets.empty() || w.pending)
        return;
    if (!w.timer) {
        w.timer = new CFRunLoopTimer(
            CFRunLoopTimer::kNever, 0, [](CFRunLoopTimerRef) { recompute(); }, false);
        w.timer->schedule();
    }
    w.pending = true;
    // Later messages return early and do not push the date back. Changes at 0, 50 and 150 ms give
    // one recompute at about 200 ms; one at 250 ms starts a new wait, to about 450 ms.
    w.timer->setNextFireDate(CFAbsoluteTimeGetCurrent() + kCoalescing);
}

bool openWatch()
{
    auto& w = watch();
    // With an oracle set this succeeds without a socket; setOracleForTesting opens one if the
    // oracle is removed while targets are scheduled.
    if (w.fd >= 0 || oracle())
        return true;
    w.fd = RouteTable::openChangeSocket();
    if (w.fd < 0)
        return false;
    int fd = w.fd;
    w.source = CFRunLoopSourceCreateForReadableFileDescriptor(fd, [fd] {
        if (RouteTable::drainChanges(fd))
            changed();
    });
    return true;
}

// The source goes before the descriptor it watches, as a closed number can be reused for another
// file. The timer is kept for the next watch and only put off. pending must be cleared too: the
// timer that would reset it no longer fires, and changed would ignore every later message.
void closeWatch()
{
    auto& w = watch();
    if (w.source) {
        CFRunLoopSourceInvalidate(w.source);
        CFRelease(w.source);
        w.source = nullptr;
    }
    if (w.fd >= 0) {
        close(w.fd);
        w.fd = -1;
    }
    if (w.timer)
        w.timer->setNextFireDate(CFRunLoopTimer::kNever);
    w.pending = false;
}

}   // namespace

SCNetworkReachabilityRef SCNetworkReachabilityCreateWithAddress(CFAllocatorRef, const struct sockaddr* address)
{
    if (!address)
        return nullptr;
    auto state = std::make_unique<SCNetworkReachability::State>();
    // Copies only the size of the family's own struct, since the caller's object need not be as
    // large as sockaddr_storage.
    if (address->sa_family == AF_INET)
        std::memcpy(&state->address, address, sizeof(sockaddr_in));
    else if (address->sa_family == AF_INET6)
        std::memcpy(&state->address, address, sizeof(sockaddr_in6));
    else
        return nullptr;
    state->network = isZero(state->address);
    state->query = Query{false, numericForm(state->address)};
    return new SCNetworkReachability(std::move(state));
}

SCNetworkReachabilityRef SCNetworkReachabilityCreateWithName(CFAllocatorRef, const char* nodename)
{
    if (!nodename || !*nodename)
        return nullptr;
    auto state = std::make_unique<SCNetworkReachability::State>();
    state->network = !parseName(nodename, state->address) || isZero(state->address);
    state->query = Query{true, nodename};
    return new SCNetworkReachability(std::move(state));
}

Boolean SCNetworkReachabilityGetFlags(SCNetworkReachabilityRef target, SCNetworkReachabilityFlags* flags)
{
    if (!target || !flags)
        return false;
    std::optional<SCNetworkReachabilityFlags> now = evaluate(target->state());
    if (!now)
        return false;
    *flags = *now;
    return true;
}

Boolean SCNetworkReachabilitySetCallback(SCNetworkReachabilityRef target, SCNetworkReachabilityCallBack callout,
                                         SCNetworkReachabilityContext* context)
{
    if (!target)
        return false;
    auto& state = target->state();
    state.dropContext();
    state.callout = callout;
    // Without a callout the context is ignored and nothing is retained.
    if (callout && context) {
        state.context = *context;
        // The pointer that retain returns is the one kept, passed to the callback and later
        // released, as it may differ from the one given.
        if (state.context.retain && state.context.info)
            state.context.info = const_cast<void*>(state.context.retain(state.context.info));
    }
    return true;
}

Boolean SCNetworkReachabilityScheduleWithRunLoop(SCNetworkReachabilityRef target, CFRunLoopRef runLoop, CFStringRef)
{
    if (!target || !runLoop)
        return false;
    auto& state = target->state();
    if (state.scheduled)
        return true;
    // The watch opens before the flags are read, so a change between the two steps waits on the
    // socket and is not missed.
    if (!openWatch())
        return false;
    // Changes are reported against the flags at scheduling time.
    state.reported = evaluate(state).value_or(0);
    state.scheduled = true;
    target->retain();
    watch().targets.push_back(target);
    return true;
}

Boolean SCNetworkReachabilityUnscheduleFromRunLoop(SCNetworkReachabilityRef target, CFRunLoopRef, CFStringRef)
{
    if (!target || !target->state().scheduled)
        return false;
    auto& w = watch();
    target->state().scheduled = false;
    // The scheduled flag and the place in this list are set and cleared together, so find has a
    // match here; erase must not be given end().
    w.targets.erase(std::find(w.targets.begin(), w.targets.end(), target));
    if (w.targets.empty())
        closeWatch();
    // Comes last because it may free the target.
    target->release();
    return true;
}

void SCNetworkReachabilityDetail::setOracleForTesting(Oracle replacement)
{
    oracle() = std::move(replacement);
    if (!oracle() && !watch().targets.empty())
        openWatch();
}

void SCNetworkReachabilityDetail::announceChangeForTesting()
{
    changed();
}
