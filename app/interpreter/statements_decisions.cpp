// The dispatcher's decisions kept per statement start (see the header for
// why an entry can be trusted).
#include "app/interpreter/statements_decisions.h"

#include <string_view>

namespace {

bool Holds(std::string_view texts, uint32_t firstLength, uint32_t secondLength, const StmtHead& head) {
    return firstLength == head.first.size() && secondLength == head.second.size() &&
           texts.size() == firstLength + secondLength + head.phrase.size() && texts.substr(0, firstLength) == head.first &&
           texts.substr(firstLength, secondLength) == head.second &&
           texts.substr(firstLength + secondLength) == head.phrase;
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

uint32_t StmtDecisions::At(CInstance* self, int j) {
    const StmtHead head = Stmt_Head(self, j);
    std::vector<Entry>* entries = j >= 0 ? EntriesOf(self, j) : nullptr;
    if (!entries) return m_decide(head);
    Entry& entry = (*entries)[size_t(j)];
    if (entry.known && Holds(entry.texts, entry.firstLength, entry.secondLength, head)) return entry.answer;
    entry.answer = m_decide(head);
    entry.texts.assign(head.first);
    entry.texts.append(head.second);
    entry.texts.append(head.phrase);
    entry.firstLength = uint32_t(head.first.size());
    entry.secondLength = uint32_t(head.second.size());
    entry.known = true;
    return entry.answer;
}
