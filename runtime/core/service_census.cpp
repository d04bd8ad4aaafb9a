#include "runtime/core/service_census.h"

#include <cstring>

namespace {

std::vector<ServiceTableView>& Tables() {
    static std::vector<ServiceTableView> tables;
    return tables;
}

}  // namespace

void ServiceCensus_AddTable(const ServiceTableView& view) {
    for (ServiceTableView& listed : Tables()) {
        if (listed.live != view.live) continue;
        listed = view;
        return;
    }
    Tables().push_back(view);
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
