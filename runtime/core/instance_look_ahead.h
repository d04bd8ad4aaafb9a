// Fetching ahead in a walk over a linked list of records.
//
// A walk along links waits on every record in turn: the next address is
// known only once the record holding it has arrived, so a list of records
// that no longer fit the caches costs one memory latency per record. Records
// made one after another mostly lie one after another at one distance, or at
// distances that repeat (an aligned record's padding in the allocator's
// blocks comes round every few blocks), so the records Ahead links on lie
// about as far ahead as those Ahead links back lie behind. The walk fetches
// the lines there without waiting for the links. A wrong guess costs a
// wasted fetch, never a fault: prefetches never fault. What the walk visits,
// and in what order, does not change.
#pragma once

#include <cstddef>
#include <cstdint>

// Ahead: how many links on the guess reaches (a power of two); MaxLines:
// the most cache lines the fetched bytes may span.
template <int Ahead, int MaxLines>
class StrideLookAhead {
    static_assert((Ahead & (Ahead - 1)) == 0, "the ring of addresses wraps by a mask");

public:
    // Fetches the lines holding [from, from + bytes) of the record the guess
    // puts Ahead links after this one. Inlined where it is called, with the
    // range known there: as a function of its own the compiler takes it for
    // one without effects and drops the call.
    [[gnu::always_inline]] void Visit(const void* record, ptrdiff_t from, ptrdiff_t bytes) {
        uintptr_t at = reinterpret_cast<uintptr_t>(record);
        uintptr_t back = m_seen[m_next];
        m_seen[m_next] = at;
        m_next = (m_next + 1) & (Ahead - 1);
        if (!back) return;
        // Computed on integers: a guess may point outside any object.
        const char* first = reinterpret_cast<const char*>(at + (at - back) + uintptr_t(from));
        for (int line = 0; line < MaxLines; ++line)
            if (64 * line < bytes) __builtin_prefetch(first + 64 * line);
        __builtin_prefetch(first + bytes - 1);
    }

private:
    uintptr_t m_seen[Ahead] = {};
    unsigned m_next = 0;
};
