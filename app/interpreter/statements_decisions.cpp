// The dispatcher's decisions kept per statement start (see the header for
// why an entry can be trusted).
#include "app/interpreter/statements_decisions.h"

#include <string_view>

#include "runtime/core/array.h"

namespace {

// A token's cell, or null past the end of the array or before its start.
const RValue* CellAt(RValueArray* array, int index) {
    if (!array || index < 0 || index >= Array_Length(array)) return nullptr;
    return Array_ElementAt(array, index);
}

// The held value shares the cell's text record: the same text, uncompared.
bool SameRecord(const RValue& held, const RValue* cell) {
    return cell && cell->Kind() == VALUE_STRING && cell->pRefString && held.Kind() == VALUE_STRING &&
           held.pRefString == cell->pRefString;
}

RValue HeldOf(const RValue* cell) {
    RValue held;
    if (cell && cell->Kind() == VALUE_STRING) held = *cell;
    return held;
}

bool SameTexts(const RValue (&tokens)[3], const StmtHead& head) {
    return Stmt_TextOf(&tokens[0]) == head.first && Stmt_TextOf(&tokens[1]) == head.second &&
           Stmt_TextOf(&tokens[2]) == head.phrase;
}

}  // namespace

std::vector<StmtDecisions::Entry>* StmtDecisions::EntriesOf(CInstance* self, int j) {
    const size_t wanted = size_t(j) + 1;
    if (wanted > kMostPositions) return nullptr;
    if (self != m_lastSelf || !m_last) {
        m_last = &m_entries[self];
        m_lastSelf = self;
    }
    if (m_last->size() >= wanted) return m_last;
    // Grown to the whole token array at once, so a walk does not grow it
    // statement by statement.
    const size_t length = size_t(Stmt_ArrayLength(self, g_var_tok));
    const size_t size = length > wanted && length <= kMostPositions ? length : wanted;
    if (m_positions + size - m_last->size() > kMostPositions) {
        m_entries.clear();
        m_positions = 0;
        m_last = &m_entries[self];
    }
    m_positions += size - m_last->size();
    m_last->resize(size);
    return m_last;
}

uint32_t StmtDecisions::Decided(CInstance* self, int j) {
    std::vector<Entry>* entries = j >= 0 ? EntriesOf(self, j) : nullptr;
    if (!entries) return m_decide(Stmt_Head(self, j));
    Entry& entry = (*entries)[size_t(j)];
    const RValue* tok = Stmt_Member(self, g_var_tok);
    RValueArray* array = tok && tok->Kind() == VALUE_ARRAY ? tok->pArray : nullptr;
    const RValue* cells[3] = {CellAt(array, j), CellAt(array, j + 1), CellAt(array, j + 2)};
    if (entry.known && SameRecord(entry.tokens[0], cells[0]) && SameRecord(entry.tokens[1], cells[1]) &&
        SameRecord(entry.tokens[2], cells[2]))
        return entry.answer;
    const StmtHead head = Stmt_Head(self, j);
    if (!entry.known || !SameTexts(entry.tokens, head)) {
        entry.answer = m_decide(head);
        entry.known = true;
    }
    // The records now at j are held, so the next look finds them the same.
    for (int k = 0; k < 3; ++k) entry.tokens[k] = HeldOf(cells[k]);
    return entry.answer;
}
