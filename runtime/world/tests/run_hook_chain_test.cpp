// The links several areas join to one entry of the run world: which work
// runs, in which order, after every way the rows can join them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/world/run_world.h"

namespace {

std::string g_trace;
void (*g_entry)() = nullptr;
void (*g_beforeNext)() = nullptr;
void (*g_afterNext)() = nullptr;

void Base() { g_trace += "base "; }
// A link that does its work first, as the particles' pass does.
void Before() {
    g_trace += "before ";
    g_beforeNext();
}
// A link that lets the next run first, as the collisions' room start does.
void After() {
    g_afterNext();
    g_trace += "after ";
}

struct JoinCase {
    const char* name;
    std::vector<void (*)()> joins;
    const char* trace;
};

TEST(RunHookChain, EachLinkRunsOnceInTheOrderItsRowJoined) {
    const JoinCase cases[] = {
        {"nothing joined", {}, "base "},
        {"one link", {Before}, "before base "},
        {"a link that runs the next first", {After}, "base after "},
        {"two links", {Before, After}, "before base after "},
        {"joined twice in a row", {Before, Before}, "before base "},
        {"the head joined again", {Before, After, After}, "before base after "},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_entry = Base;
        g_beforeNext = g_afterNext = Run_NoPass;
        for (void (*link)() : c.joins) Run_JoinHook(g_entry, link, link == Before ? g_beforeNext : g_afterNext);
        g_trace.clear();
        g_entry();
        EXPECT_EQ(g_trace, c.trace);
    }
}

}  // namespace
