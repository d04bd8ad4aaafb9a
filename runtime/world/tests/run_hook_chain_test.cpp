// The links several areas list for one entry of the run world: which work
// runs, in which order, however often the row that lists them is installed.
#include <gtest/gtest.h>

#include <string>

#include "runtime/world/run_world.h"

namespace {

std::string g_trace;
void (*g_entry)() = nullptr;
void (*g_roomEntry)(CRoom*) = nullptr;

void Base() { g_trace += "base "; }
void Before() { g_trace += "before "; }
void After() { g_trace += "after "; }
void RoomLink(CRoom* room) { g_trace += room ? "room " : "no room "; }

std::string Traced(void (*entry)()) {
    g_entry = entry;
    g_trace.clear();
    g_entry();
    return g_trace;
}

TEST(RunHookChain, EachLinkRunsOnceInTheOrderItsRowLists) {
    struct Case {
        const char* name;
        void (*entry)();
        const char* trace;
    };
    const Case cases[] = {
        {"one link", Run_Links<Base>, "base "},
        {"a link before the base", Run_Links<Before, Base>, "before base "},
        {"a link after the base", Run_Links<Base, After>, "base after "},
        {"links on both sides", Run_Links<Before, Base, After>, "before base after "},
        {"the same links listed otherwise", Run_Links<After, Base, Before>, "after base before "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Traced(c.entry), c.trace);
        // Installing the row again writes the same entry: no link runs twice.
        EXPECT_EQ(Traced(c.entry), c.trace);
    }
}

TEST(RunHookChain, EveryLinkIsHandedTheEntrysArguments) {
    CRoom* const room = reinterpret_cast<CRoom*>(&g_trace);  // only compared with null
    g_roomEntry = Run_Links<RoomLink, RoomLink>;
    g_trace.clear();
    g_roomEntry(room);
    g_roomEntry(nullptr);
    EXPECT_EQ(g_trace, "room room no room no room ");
}

}  // namespace
