// The link-local interface set: the IPv6 interfaces that carry a link-local
// (fe80::/10) unicast address, which multicast sockets join FF02::1 on.
//
// Linux has no interface-change callback short of a netlink socket; the
// networking step rescans with getifaddrs every kInterfaceRescanPeriod and
// raises the interface-change flag when the set differs. The flag is raised
// at start as well, so the first step after networking started builds the
// set. Socket_OnInterfaceChange raises it from any thread.
#pragma once

#include <cstdint>
#include <set>

using InterfaceSet = std::set<uint32_t>;

constexpr int64_t kInterfaceRescanPeriod = 2 * 1000000LL;  // microseconds

// First thing in every networking step once networking has started: rebuilds
// the set when the flag was raised (by a rescan that found a change, or by
// Socket_OnInterfaceChange) and answers whether it did.
bool Socket_RefreshInterfaces();
const InterfaceSet& Socket_GetInterfaceSet();
void Socket_OnInterfaceChange();
// The machine's link-local interfaces now; false when they cannot be read.
bool Socket_ScanInterfaces(InterfaceSet* out);
// Starts the watching (Socket_Startup) and forgets everything (the end of a run).
void Socket_WatchInterfaces();
void Socket_ResetInterfaces();

// What tests replace: the rescan's clock, the scan itself, and the IPv4
// broadcast address (the limited broadcast, 255.255.255.255, by default).
struct NetLinkHooks {
    int64_t (*now)() = nullptr;                 // null: Timing_Now
    bool (*scan)(InterfaceSet* out) = nullptr;  // null: Socket_ScanInterfaces
    uint32_t broadcastAddress = 0xFFFFFFFFu;    // host order
};
NetLinkHooks& Net_LinkHooks();
