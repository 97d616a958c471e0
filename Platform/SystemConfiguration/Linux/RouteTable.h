// The kernel's routing table over rtnetlink (rtnetlink(7)): route lookups,
// the default-route check and the change subscription behind reachability.
// Every query opens a socket of its own and sends nothing on the network.
#pragma once

#include "Platform/SystemConfiguration/SCNetworkReachability.h"

#include <optional>
#include <sys/socket.h>

namespace RouteTable {

// Reachability flags of the kernel's route to an AF_INET or AF_INET6 address;
// nullopt when the table cannot be asked.
std::optional<SCNetworkReachabilityFlags> flagsForAddress(const sockaddr_storage& address);
// Whether a usable default route (IPv4 or IPv6) exists; nullopt when the
// table cannot be read.
std::optional<bool> hasDefaultRoute();

// A non-blocking socket subscribed to route, link and address changes; -1
// when netlink cannot be had. The caller closes it.
int openChangeSocket();
// Reads every message waiting; true when any arrived (or some were lost).
bool drainChanges(int fd);

}   // namespace RouteTable
