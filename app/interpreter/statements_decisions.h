// What a statement's first three tokens decide, worked out once per
// statement start. The dispatcher offers every statement to each of its
// handlers in turn, and a handler's guard reads only tok[j], tok[j+1] and
// tok[j+2] (family_guards.h); a loop body runs the same statements again and
// again, so the answers are kept beside the index they were found at. A code
// with a compiled program keeps them in its program instead
// (statement_records.h); these entries serve every other code on the
// compiled walk, whose tokens the text walk's marks write.
//
// Why this is sound: an entry holds the very texts its answer was decided
// from, and is used only after they are found equal to the tokens now at j.
// Whoever wrote the tokens in between (the if-skip and while marks, the
// drawing default, the rewriters, the next program's tokens in the same
// instance, an instance made at a freed one's address) needs to tell no one:
// different texts are decided anew, equal texts give the answer they gave
// before. Nothing but those texts enters a decision (a handler whose guard
// reads other state is offered every statement without one), so nothing
// else can make an answer stale.
//
// The texts are held as the token values themselves, each holding a count of
// its shared text record. A record's text never changes once it is made, and
// one that is counted is never freed, so no other text can take its address:
// a token whose record is the one held reads the same text without being
// compared. A token with another record (a mark put on and taken off again
// makes a new one) is compared by its text, and a match keeps that record.
#pragma once

#include <cstddef>
#include <cstdint>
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
    // still hold. Inline where the entry holds the very records at j, as
    // for every statement met again.
    uint32_t At(CInstance* self, int j) {
        if (self == m_lastSelf && m_last && j >= 0 && size_t(j) < m_last->size()) {
            const Entry& entry = (*m_last)[size_t(j)];
            const RValue* tok = Stmt_Member(self, g_var_tok);
            if (entry.known && tok && tok->Kind() == VALUE_ARRAY && tok->pArray &&
                size_t(j) + 2 < size_t(Array_Length(tok->pArray))) {
                const RValue* cells = Array_ElementAt(tok->pArray, j);
                if (Holds(entry, cells, 0) && Holds(entry, cells, 1) && Holds(entry, cells, 2)) return entry.answer;
            }
        }
        return Decided(self, j);
    }
    // The entries hold counts of texts, which the memory manager must still
    // be there to give back: the table is made once and lives as long as the
    // process, never destroyed at its exit.
    static StmtDecisions& Made(Decide decide) { return *new StmtDecisions(decide); }

private:
    struct Entry {
        RValue tokens[3];  // tok[j], tok[j+1] and tok[j+2] as they were; undefined past the end
        uint32_t answer = 0;
        bool known = false;
    };
    // Positions kept over all instances (an entry is about fifty bytes): past
    // it every entry is dropped, and an instance with more tokens than this
    // keeps none.
    static constexpr size_t kMostPositions = size_t(1) << 18;

    // The token at cells[k] still holds the text record the entry holds.
    static bool Holds(const Entry& entry, const RValue* cells, int k) {
        const RValue& held = entry.tokens[k];
        const RValue& cell = cells[k];
        return cell.Kind() == VALUE_STRING && cell.pRefString && held.Kind() == VALUE_STRING &&
               held.pRefString == cell.pRefString;
    }
    uint32_t Decided(CInstance* self, int j);
    std::vector<Entry>* EntriesOf(CInstance* self, int j);

    Decide m_decide;
    std::unordered_map<const CInstance*, std::vector<Entry>> m_entries;
    const CInstance* m_lastSelf = nullptr;
    std::vector<Entry>* m_last = nullptr;
    size_t m_positions = 0;
};
