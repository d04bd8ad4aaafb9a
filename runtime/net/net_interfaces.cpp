/*
 * Keeps the set of interface indexes that carry an IPv6 link-local address and tells the
 * networking step when that set was rebuilt. Socket_WatchInterfaces fills it when watching starts.
 * From then on Socket_RefreshInterfaces compares a timed scan with the stored set, and a
 * difference travels through the same atomic flag that Socket_OnInterfaceChange raises. The
 * refresh that takes the flag down stores the new set and answers true. Before watching starts and
 * after a reset, a refresh answers false without scanning.
 */
#include "runtime/net/net_interfaces.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <atomic>
#include <limits>

#include "runtime/core/timing.h"

namespace {

constexpr int64_t kNever = std::numeric_limits<int64_t>::min();

std::atomic<bool> g_interfacesChanged{true};
InterfaceSet g_interfaces;
int64_t g_lastScan = kNever;
bool g_watching = false;
NetLinkHooks g_linkHooks;

int64_t Now() {
    return g_linkHooks.now ? g_linkHooks.now() : Timing_Now();
}

bool Scan(InterfaceSet* out) {
    out->clear();
    return g_linkHooks.scan ? g_linkHooks.scan(out) : Socket_ScanInterfaces(out);
}

}  // namespace

NetLinkHooks& Net_LinkHooks() {
    return g_linkHooks;
}

bool Socket_ScanInterfaces(InterfaceSet* out) {
    out->clear();
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) return false;
    for (const ifaddrs* a = all; a; a = a->ifa_next) {
        // getifaddrs gives a null ifa_addr for an interface without an address, so the pointer is
        // tested before the family is read.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET6 || !a->ifa_name) continue;
        const sockaddr_in6* address = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
        if (!IN6_IS_ADDR_LINKLOCAL(&address->sin6_addr)) continue;
        // if_nametoindex answers 0 when the name no longer exists, so an interface that vanished
        // during the walk is left out.
        if (const unsigned index = if_nametoindex(a->ifa_name)) out->insert(uint32_t(index));
    }
    freeifaddrs(all);
    return true;
}

void Socket_OnInterfaceChange() {
    g_interfacesChanged.store(true);
}

bool Socket_RefreshInterfaces() {
    if (!g_watching) return false;
    const int64_t now = Now();
    InterfaceSet scanned;
    bool haveScan = false;
    // kNever is tested first because subtracting the smallest int64 from now would overflow. After
    // a scan at 0, a step at 1999999 skips the scan and one at 2000000 scans.
    if (g_lastScan == kNever || now - g_lastScan >= kInterfaceRescanPeriod) {
        g_lastScan = now;
        haveScan = Scan(&scanned);
        if (haveScan && scanned != g_interfaces) Socket_OnInterfaceChange();
    }
    if (!g_interfacesChanged.exchange(false)) return false;
    // A scan made above is used again. With the flag raised between two timed scans a fresh one is
    // made here, and if that fails the set becomes empty.
    if (!haveScan && !Scan(&scanned)) scanned.clear();
    g_interfaces = std::move(scanned);
    return true;
}

const InterfaceSet& Socket_GetInterfaceSet() {
    return g_interfaces;
}

void Socket_WatchInterfaces() {
    if (g_watching) return;
    g_watching = true;
    // The set is there for a socket that joins before the first step; the
    // flag stays raised, so that step still brings every socket in line.
    g_lastScan = Now();
    if (!Scan(&g_interfaces)) g_interfaces.clear();
}

void Socket_ResetInterfaces() {
    g_watching = false;
    g_interfaces.clear();
    g_lastScan = kNever;
    g_interfacesChanged.store(true);
}
