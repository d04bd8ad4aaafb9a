#include "runtime/core/service_census.h"

#include <gtest/gtest.h>

namespace {

int Zero() { return 0; }
int One() { return 1; }

// A table whose second entry has a working default other than null.
struct FakeServices {
    void (*first)() = nullptr;
    int (*second)() = Zero;
    int (*third)() = nullptr;
};

TEST(ServiceCensus, ListsTheEntriesStillAtTheirDefaultsByPosition) {
    static FakeServices live;
    live = {};
    ServiceCensus_Add("FakeServices", live);
    ServiceCensus_Add("FakeServices", live);  // listed again: kept once
    size_t listed = 0;
    const ServiceTableView* view = nullptr;
    for (const ServiceTableView& table : ServiceCensus_Tables())
        if (table.live == &live) ++listed, view = &table;
    ASSERT_EQ(listed, 1u);
    EXPECT_EQ(ServiceCensus_EntriesAtDefault(*view), (std::vector<size_t>{0, 1, 2}));

    live.second = One;  // a non-null default replaced counts as installed
    live.third = One;
    EXPECT_EQ(ServiceCensus_EntriesAtDefault(*view), (std::vector<size_t>{0}));
    EXPECT_STREQ(view->listedBy, "");  // listed outside the composition root
    ServiceCensus_SetLister("fake row");
    ServiceCensus_Add("FakeServices", live);
    ServiceCensus_SetLister(nullptr);
    ServiceCensus_Add("FakeServices", live);  // listed again by its module: the row stays named
    EXPECT_STREQ(view->listedBy, "fake row");
    EXPECT_EQ(ServiceCensus_Position(&FakeServices::first), 0u);
    EXPECT_EQ(ServiceCensus_Position(&FakeServices::third), 2u);
}

}  // namespace
