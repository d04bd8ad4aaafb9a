// What a statement's first three tokens decide, worked out once per
// statement start. The dispatcher offers every statement to each of its
// handlers in turn, and a handler's guard reads only tok[j], tok[j+1] and
// tok[j+2] (family_guards.h); a loop body runs the same statements again and
// again, so the answers are kept beside the index they were found at.
//
// Why this is sound: an entry holds the very texts its answer was decided
// from, and is used only after they compare equal to the tokens now at j.
// Whoever wrote the tokens in between (the if-skip and while marks, the
// drawing default, the rewriters, the next program's tokens in the same
// instance, an instance made at a freed one's address) needs to tell no one:
// different texts are decided anew, equal texts give the answer they gave
// before. Nothing but those texts enters a decision (a handler whose guard
// reads other state is offered every statement without one), so nothing
// else can make an answer stale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/interpreter/statements_state.h"

class StmtDecisions {
public:
    // A pure function of the three tokens: it reads nothing else and has no
    // effect.
    using Decide = uint32_t (*)(const StmtHead& head);
    explicit StmtDecisions(Decide decide) : m_decide(decide) {}

    // decide(Stmt_Head(self, j)), taken from the entry at j where its texts
    // still hold.
    uint32_t At(CInstance* self, int j);

private:
    struct Entry {
        std::string texts;  // tok[j], tok[j+1] and tok[j+2], one after the other
        uint32_t firstLength = 0;
        uint32_t secondLength = 0;
        uint32_t answer = 0;
        bool known = false;
    };
    // Positions kept over all instances (an entry is about fifty bytes): past
    // it every entry is dropped, and an instance with more tokens than this
    // keeps none.
    static constexpr size_t kMostPositions = size_t(1) << 18;

    std::vector<Entry>* EntriesOf(CInstance* self, int j);

    Decide m_decide;
    std::unordered_map<const CInstance*, std::vector<Entry>> m_entries;
    const CInstance* m_lastSelf = nullptr;
    std::vector<Entry>* m_last = nullptr;
    size_t m_positions = 0;
};
