/*
 * Keeps one process-wide list of service tables, identified by the address of the live table.
 * Adding a listed table again replaces its record in place, so the order of first listing holds.
 * The check for defaults reads the live table when asked, so it also sees entries filled after the
 * listing.
 */
#include "runtime/core/service_census.h"

#include <cstring>

namespace {

std::vector<ServiceTableView>& Tables() {
    // Built on first use, so modules can list tables from their own static initialisers in
    // whatever order those run.
    static std::vector<ServiceTableView> tables;
    return tables;
}

const char* g_lister = nullptr;

}  // namespace

void ServiceCensus_SetLister(const char* row) {
    g_lister = row;
}

void ServiceCensus_AddTable(const ServiceTableView& view) {
    ServiceTableView named = view;
    named.listedBy = g_lister ? g_lister : "";
    for (ServiceTableView& listed : Tables()) {
        if (listed.live != view.live) continue;
        // Listed again outside the root: the row that installed it stays named.
        if (!g_lister) named.listedBy = listed.listedBy;
        listed = named;
        return;
    }
    Tables().push_back(named);
}

const std::vector<ServiceTableView>& ServiceCensus_Tables() {
    return Tables();
}

std::vector<size_t> ServiceCensus_EntriesAtDefault(const ServiceTableView& view) {
    std::vector<size_t> positions;
    const auto* live = static_cast<const unsigned char*>(view.live);
    const auto* defaults = static_cast<const unsigned char*>(view.defaults);
    for (size_t i = 0; i < view.entries; ++i) {
        size_t at = i * sizeof(ServiceEntry);
        if (std::memcmp(live + at, defaults + at, sizeof(ServiceEntry)) == 0) positions.push_back(i);
    }
    return positions;
}
