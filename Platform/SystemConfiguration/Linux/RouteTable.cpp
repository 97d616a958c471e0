/*
 * Asks the kernel over netlink which route serves an address and whether a default route is up,
 * and turns the answers into plain results. A query fills a Request, exchange sends it on a
 * short-lived socket and hands the route messages to a callback, and parse reduces a message to
 * the few facts that flagsOf or the default-route check needs. The change socket is separate: it
 * stays open with its caller, learns only that something changed, and leaves the asking to a new
 * query. An empty optional means no answer was had, which is not the same as 0, no usable route.
 */
#include "Platform/SystemConfiguration/Linux/RouteTable.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <sys/time.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace RouteTable {

namespace {

// RTM_F_FIB_MATCH (Linux 4.13) answers the routing-table entry itself, with
// its next hops' link-down and dead flags, rather than the cached route.
#ifndef RTM_F_FIB_MATCH
#define RTM_F_FIB_MATCH 0x2000
#endif

constexpr SCNetworkReachabilityFlags kLocal = kSCNetworkReachabilityFlagsReachable |
    kSCNetworkReachabilityFlagsIsLocalAddress | kSCNetworkReachabilityFlagsIsDirect;
// Either bit rules a next hop out. parse tests the same bits in rtm_flags when the route has a
// single hop.
constexpr unsigned kUnusable = RTNH_F_DEAD | RTNH_F_LINKDOWN;

// Owns a descriptor, so every early return closes it. Copying is off because two owners would
// close the same number; release leaves -1 behind, which the destructor skips.
class Socket {
public:
    explicit Socket(int flags = 0) : m_fd(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | flags, NETLINK_ROUTE)) {}
    ~Socket()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// Laid out as the kernel reads it: header, route message, then attributes. The largest request
// built here uses 28 of the 64 attribute bytes: 20 for an IPv6 destination and 8 for a link index.
// Another attribute must fit in what is left.
struct Request {
    nlmsghdr header;
    rtmsg route;
    char attributes[64];
};

// Appends at the aligned end of the message and moves nlmsg_len past it, so nlmsg_len must already
// cover the fixed part. For IPv4 that is 16 + 12 = 28 bytes; a 4-byte address makes an attribute
// of 8, and the length becomes 36.
void addAttribute(Request& request, unsigned short type, const void* data, size_t length)
{
    auto* attribute =
        reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&request) + NLMSG_ALIGN(request.header.nlmsg_len));
    attribute->rta_type = type;
    attribute->rta_len = static_cast<unsigned short>(RTA_LENGTH(length));
    std::memcpy(RTA_DATA(attribute), data, length);
    request.header.nlmsg_len = NLMSG_ALIGN(request.header.nlmsg_len) + RTA_ALIGN(attribute->rta_len);
}

// Sends the request and hands each route message of the answer to `onRoute`.
// Answers 0, the kernel's negative errno, or nullopt when netlink fails.
std::optional<int> exchange(Request& request, const std::function<void(const nlmsghdr&)>& onRoute)
{
    Socket socket;
    if (socket.fd() < 0)
        return std::nullopt;
    timeval limit{2, 0};   // the kernel answers at once; this only guards against a stuck socket
    setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    static uint32_t lastSequence = 0;
    // Answers carry the sequence number of their request, so the loop below can skip messages that
    // belong to something else.
    request.header.nlmsg_seq = ++lastSequence;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(socket.fd(), &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) < 0)
        return std::nullopt;

    // A dump can span many messages and several reads, and ends with NLMSG_DONE. A single lookup
    // has no such end mark, so it returns after its first answer.
    bool dump = request.header.nlmsg_flags & NLM_F_DUMP;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        ssize_t got = recv(socket.fd(), buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR)
            continue;
        // An expired receive limit also ends here, as EAGAIN, so a silent socket gives nullopt and
        // not an endless wait.
        if (got <= 0)
            return std::nullopt;
        size_t left = static_cast<size_t>(got);
        for (auto* message = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(message, left);
             message = NLMSG_NEXT(message, left)) {
            if (message->nlmsg_seq != request.header.nlmsg_seq)
                continue;
            if (message->nlmsg_type == NLMSG_DONE)
                return 0;
            if (message->nlmsg_type == NLMSG_ERROR) {
                auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(message));
                return error->error;
            }
            if (message->nlmsg_type == RTM_NEWROUTE)
                onRoute(*message);
            if (!dump)
                return 0;
        }
    }
}

struct Route {
    unsigned char family = 0;
    unsigned char type = RTN_UNSPEC;
    unsigned char prefixLength = 0;
    uint32_t table = 0;
    bool usable = false;   // some next hop is neither dead nor without carrier
    bool gateway = false;   // a usable next hop goes through a gateway
};

// Expects an RTM_NEWROUTE message. Whether the route has one hop or several shows only while
// walking the attributes, so the single-hop result is settled after the loop.
Route parse(const nlmsghdr& message)
{
    auto* header = static_cast<const rtmsg*>(NLMSG_DATA(&message));
    Route route;
    route.family = header->rtm_family;
    route.type = header->rtm_type;
    route.prefixLength = header->rtm_dst_len;
    route.table = header->rtm_table;
    bool multipath = false;
    bool singleGateway = false;
    int length = static_cast<int>(RTM_PAYLOAD(&message));
    for (auto* attribute = RTM_RTA(header); RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
        switch (attribute->rta_type) {
        // The header's table field has only 8 bits. The attribute holds the full number, such as
        // 1000, and replaces it when present.
        case RTA_TABLE:
            route.table = *static_cast<const uint32_t*>(RTA_DATA(attribute));
            break;
        case RTA_GATEWAY:
        case RTA_VIA:
            singleGateway = true;
            break;
        case RTA_MULTIPATH: {
            multipath = true;
            auto* hop = static_cast<const rtnexthop*>(RTA_DATA(attribute));
            int hopsLeft = static_cast<int>(RTA_PAYLOAD(attribute));
            while (RTNH_OK(hop, hopsLeft)) {
                // Only usable hops count towards the gateway flag. With a dead hop through a
                // gateway beside a live one without, the route ends up usable with gateway false,
                // so flagsOf calls it direct.
                if (!(hop->rtnh_flags & kUnusable)) {
                    route.usable = true;
                    // rtnh_len covers the 8-byte hop header and the attributes nested behind it. A
                    // length of 16 leaves 8 bytes, room for one IPv4 gateway attribute.
                    int hopLength = hop->rtnh_len - static_cast<int>(sizeof(rtnexthop));
                    for (auto* a = RTNH_DATA(hop); RTA_OK(a, hopLength); a = RTA_NEXT(a, hopLength)) {
                        if (a->rta_type == RTA_GATEWAY || a->rta_type == RTA_VIA)
                            route.gateway = true;
                    }
                }
                // Must come before hop moves on, since it needs the length of the hop just read.
                hopsLeft -= RTNH_ALIGN(hop->rtnh_len);
                hop = RTNH_NEXT(hop);
            }
            break;
        }
        default:
            break;
        }
    }
    if (!multipath) {
        route.usable = !(header->rtm_flags & kUnusable);
        route.gateway = singleGateway;
    }
    return route;
}

SCNetworkReachabilityFlags flagsOf(const Route& route)
{
    switch (route.type) {
    case RTN_LOCAL:
        return kLocal;
    case RTN_UNICAST:
        if (!route.usable)
            return 0;
        return kSCNetworkReachabilityFlagsReachable | (route.gateway ? 0 : kSCNetworkReachabilityFlagsIsDirect);
    case RTN_BROADCAST:
    case RTN_ANYCAST:
    case RTN_MULTICAST:
        return kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsDirect;
    default:   // unreachable, prohibit, blackhole, throw
        return 0;
    }
}

// Puts one route question for the full address, hence prefix length 32 or 128. A kernel error
// means nullopt with fibMatch, so that the caller asks again, but 0 without it, where the error is
// taken as having no route.
std::optional<SCNetworkReachabilityFlags> lookUp(const sockaddr_storage& address, bool fibMatch)
{
    Request request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.route.rtm_family = static_cast<unsigned char>(address.ss_family);
    request.route.rtm_flags = fibMatch ? RTM_F_FIB_MATCH : 0;
    if (address.ss_family == AF_INET) {
        auto& in = reinterpret_cast<const sockaddr_in&>(address);
        request.route.rtm_dst_len = 32;
        addAttribute(request, RTA_DST, &in.sin_addr, sizeof in.sin_addr);
    } else {
        auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
        request.route.rtm_dst_len = 128;
        addAttribute(request, RTA_DST, &in6.sin6_addr, sizeof in6.sin6_addr);
        if (in6.sin6_scope_id) {
            // A link-local address names its link.
            uint32_t link = in6.sin6_scope_id;
            addAttribute(request, RTA_OIF, &link, sizeof link);
        }
    }
    std::optional<SCNetworkReachabilityFlags> flags;
    std::optional<int> status = exchange(request, [&](const nlmsghdr& message) { flags = flagsOf(parse(message)); });
    if (!status)
        return std::nullopt;
    if (*status < 0)
        return fibMatch ? std::nullopt : std::optional<SCNetworkReachabilityFlags>(0);
    return flags.value_or(0);
}

}   // namespace

std::optional<SCNetworkReachabilityFlags> flagsForAddress(const sockaddr_storage& address)
{
    // Other families stop here because lookUp reads anything but AF_INET as IPv6. The first lookup
    // is tested for presence, not value: an answer of 0, as for a route with no usable hop, is
    // returned without a second question.
    if (address.ss_family != AF_INET && address.ss_family != AF_INET6)
        return std::nullopt;
    // Without a route the kernel answers an error either way; asked once more
    // without the table match, a kernel that predates it still answers.
    if (auto flags = lookUp(address, true))
        return flags;
    return lookUp(address, false);
}

std::optional<bool> hasDefaultRoute()
{
    Request request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    // One dump covers all address families, so the callback has to pick out IPv4 and IPv6 itself.
    request.route.rtm_family = AF_UNSPEC;
    bool found = false;
    std::optional<int> status = exchange(request, [&](const nlmsghdr& message) {
        Route route = parse(message);
        // Prefix length 0 marks a default route. The type test keeps out an unreachable or
        // blackhole default, which has the same prefix length but leads nowhere.
        if ((route.family == AF_INET || route.family == AF_INET6) && route.prefixLength == 0 &&
            route.type == RTN_UNICAST && route.table != RT_TABLE_LOCAL && route.usable)
            found = true;
    });
    // An error during the dump gives nullopt even if a default route was already seen.
    if (!status || *status < 0)
        return std::nullopt;
    return found;
}

int openChangeSocket()
{
    // Closes itself if bind fails; on success release hands the descriptor to the caller.
    Socket socket(SOCK_NONBLOCK);
    if (socket.fd() < 0)
        return -1;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE | RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    // Binding is what joins the groups. Changes made before it are not delivered, so state read
    // earlier may already be out of date.
    if (bind(socket.fd(), reinterpret_cast<sockaddr*>(&local), sizeof local) < 0)
        return -1;
    return socket.release();
}

// Needs a non-blocking descriptor, since the loop ends only when recv has nothing more to give.
// The contents are never looked at: a message longer than the buffer is cut short without loss, as
// only its arrival counts.
bool drainChanges(int fd)
{
    bool changed = false;
    char buffer[16 * 1024];
    for (;;) {
        ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            changed = true;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // ENOBUFS: the kernel dropped messages, so something changed unseen.
        if (got < 0 && errno == ENOBUFS) {
            changed = true;
            continue;
        }
        return changed;
    }
}

}   // namespace RouteTable
