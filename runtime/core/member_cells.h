// A count of member cells given back, for code that keeps a member's cell
// pointer for a while (the interpreter does, for the members a statement
// reads again and again). A member's cell stays where it is for as long as
// the member exists; it is given back only when the member is removed or its
// object's members are released, and each of those moves this count on.
// The collector thread releases members of unreachable objects too, so the
// count is atomic.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<uint32_t> g_MemberCellsFreed;

inline uint32_t MemberCells_FreedCount() { return g_MemberCellsFreed.load(std::memory_order_relaxed); }
