// The block statements' records and the marks held apart (see
// statement_records.h).
//
// Why the scans can be answered once. On a code whose braces are tokens of
// their own and pair off, a `se` block's state changes only as whole blocks:
// its statement marks every token from its opening brace to the matching
// closing one, and unmarks the same range. So a marked opening brace has
// every token of its block marked (an inner `se` cannot run while an outer
// block hides its first token), and an unmarked one has only whole inner
// blocks marked, whose braces pair off among themselves: both of the text
// walk's brace scans stop at the brace that matches the opening one, in
// every state the marks can be in. A loop's body end is read with no regard
// to marks, and its closing-brace check always finds the loop's own closing
// brace unmarked when the loop runs (the brace shares the enclosing blocks
// of the loop's first token). What the marks in the text do beyond the
// scans, they do to the first token of a statement (no handler recognises
// it) and to the tokens a running statement reads; the second is left out
// by refusing codes where a statement that starts just before a range that
// gets marked reads into it.
#include "app/interpreter/statement_records.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "app/interpreter/statement_once.h"
#include "app/interpreter/statements_state.h"
#include "app/interpreter/walk_form.h"

namespace {

// Never given back at exit: a program's compiled conditions hold texts of
// the memory manager, which must not be freed after the manager has gone.
auto& g_programs = *new std::unordered_map<CInstance*, std::unique_ptr<StmtProgram>>;
// Programs dropped while a walk may still hold them (an element destroyed,
// or tokenized again, by a statement of its own loop): freed once no walk
// runs.
auto& g_dropped = *new std::vector<std::unique_ptr<StmtProgram>>;
// The last instance asked for and what it had: the walk asks at every pass.
CInstance* g_lastSelf = nullptr;
StmtProgram* g_lastProgram = nullptr;
uint64_t g_serials = 0;
// The program whose walk ended last, which the next walk's lines are left
// with; null once it is dropped.
StmtProgram* g_lastWalked = nullptr;

void ForgetLast() {
    g_lastSelf = nullptr;
    g_lastProgram = nullptr;
}

bool StartsAt(const RValueArray* starts, int i) {
    if (i < 0 || i >= Array_Length(starts)) return false;
    const RValue* cell = Array_ElementAt(const_cast<RValueArray*>(starts), i);
    return cell->Kind() == VALUE_NUMBER ? cell->val == 1 : RValue_ToReal(cell) == 1;
}

// Whether a statement that starts in the three tokens before `range` (the
// first index the marks reach) reads a token of it. An assignment three
// before reads its name, "=" and one value token; one whose value is "non"
// reads the next. A section word three before is a statement no family
// takes, whose guards read its first three tokens alone (a loop section's
// first `se` with a condition of one token stands there). The block's own
// `se` (at `owner`) reads its condition up to the opening brace, and the
// brace through the scans its record answers, wherever it stands: a
// condition of one or two tokens brings it this close. Anything else so
// close may read past its head.
bool ReadsInto(CInstance* self, const RValueArray* starts, int range, int owner = -1) {
    for (int s = range - 3; s < range; ++s) {
        if (s < 0 || s == owner || !StartsAt(starts, s)) continue;
        if (s == range - 3 && Stmt_Tok(self, s + 1) == "=" && Stmt_Tok(self, range - 1) != "non") continue;
        if (s == range - 3 && Stmt_IsSectionWord(Stmt_Tok(self, s), Stmt_Tok(self, s + 1))) continue;
        return true;
    }
    return false;
}

// The first brace token after j, or -1.
int FirstBraceAfter(const std::vector<int32_t>& braces, int j) {
    const auto it = std::upper_bound(braces.begin(), braces.end(), j);
    return it == braces.end() ? -1 : *it;
}

// The first opening brace after j, or -1.
int FirstOpeningAfter(CInstance* self, const std::vector<int32_t>& braces, int j) {
    for (auto it = std::upper_bound(braces.begin(), braces.end(), j); it != braces.end(); ++it)
        if (Stmt_Tok(self, *it) == "{") return *it;
    return -1;
}

}  // namespace

const StmtBlockRecord* StmtProgram::At(int j) const {
    const auto it = std::lower_bound(m_blocks.begin(), m_blocks.end(), j,
                                     [](const StmtBlockRecord& record, int at) { return record.at < at; });
    return it != m_blocks.end() && it->at == j ? &*it : nullptr;
}

void StmtProgram::Mark(int from, int to, uint8_t mark) {
    for (int i = std::max(from, 0); i <= to && size_t(i) < m_marks.size(); ++i) m_marks[size_t(i)] |= mark;
}

void StmtProgram::Unmark(int from, int to, uint8_t mark) {
    for (int i = std::max(from, 0); i <= to && size_t(i) < m_marks.size(); ++i)
        m_marks[size_t(i)] &= uint8_t(~mark);
}

const StmtProgram::AssignmentSlot StmtProgram::kNoAssignments[1] = {};

bool StmtProgram::AssignmentRunsOn(int j) {
    if (j < 0 || size_t(j) >= m_marks.size()) return false;
    uint8_t& byte = m_marks[size_t(j)];
    const int runs = (byte & kRunsMask) >> kRunsShift;
    if (runs + 1 >= kRunsToKeep) return true;
    byte = uint8_t((byte & ~kRunsMask) | ((runs + 1) << kRunsShift));
    return false;
}

StmtAssignment* StmtProgram::KeepAssignment(int j, StmtAssignmentPtr record) {
    const size_t kept = m_assignmentsKept + 1;
    // At most half full; and grown while j's own slot is taken, up to eight
    // slots a record, so that a loop body's statements, a few hundred
    // tokens apart at most, each find theirs at the first slot read.
    const auto ownTaken = [&] { return m_assignmentTable[uint32_t(j) & m_assignmentMask].at >= 0; };
    while (m_assignmentTable.size() < 2 * kept || (ownTaken() && m_assignmentTable.size() < 8 * kept)) {
        // Twice the slots, each kept record placed again.
        std::vector<AssignmentSlot> grown(m_assignmentTable.empty() ? 4 : m_assignmentTable.size() * 2);
        const uint32_t mask = uint32_t(grown.size() - 1);
        for (AssignmentSlot& slot : m_assignmentTable) {
            if (slot.at < 0) continue;
            uint32_t k = uint32_t(slot.at) & mask;
            while (grown[k].at >= 0) k = (k + 1) & mask;
            grown[k] = std::move(slot);
        }
        m_assignmentTable = std::move(grown);
        m_assignmentSlots = m_assignmentTable.data();
        m_assignmentMask = mask;
    }
    uint32_t k = uint32_t(j) & m_assignmentMask;
    while (m_assignmentTable[k].at >= 0) k = (k + 1) & m_assignmentMask;
    m_assignmentTable[k].at = j;
    m_assignmentTable[k].record = std::move(record);
    ++m_assignmentsKept;
    return m_assignmentTable[k].record.get();
}

std::unique_ptr<StmtFamilyRecord>& StmtProgram::WalkRecord(int j) {
    if (size_t(j) >= m_walkRecords.size()) m_walkRecords.resize(size_t(j) + 1);
    return m_walkRecords[size_t(j)];
}

void Stmt_CompileProgram(CInstance* self) {
    Stmt_ForgetProgram(self);
    if (!self) return;
    // Both walks classify the code; only the compiled one makes records.
    std::shared_ptr<const StmtShape> shape = Stmt_ShapeCode(self);
    if (Stmt_ReferenceWalk()) return;
    const RValue* startsMember = Stmt_Member(self, g_var_tok_ok);
    if (!startsMember || startsMember->Kind() != VALUE_ARRAY || !startsMember->pArray) return;
    const RValueArray* starts = startsMember->pArray;
    const int length = Stmt_ArrayLength(self, g_var_tok);
    const int total = int(Stmt_Number(self, g_var_totale_tok));
    // Every brace token in order, and the closing brace of each opening one.
    std::vector<int32_t> braces, open;
    std::unordered_map<int32_t, int32_t> closing;
    for (int i = 0; i < length; ++i) {
        const std::string_view text = Stmt_Tok(self, i);
        if (Stmt_Contains(text, kIfSkipMark) || Stmt_Contains(text, kWhileMark)) return;
        if (Stmt_IsText(text)) continue;
        const bool opens = Stmt_Contains(text, "{"), closes = Stmt_Contains(text, "}");
        if (!opens && !closes) continue;
        // A brace may close a `se` block as the code's final token (an
        // element's code ends so where its last statement is a `se`): the
        // `se` scans the whole array for its closing brace. A loop's scans
        // stop before the final token, so its braces must lie before it.
        if (text != "{" && text != "}") return;
        braces.push_back(i);
        if (opens) {
            open.push_back(i);
            continue;
        }
        if (open.empty()) return;
        closing[open.back()] = i;
        open.pop_back();
    }
    if (!open.empty()) return;

    auto program = std::make_unique<StmtProgram>();
    program->m_self = self;
    program->m_shape = std::move(shape);
    program->m_starts = starts;
    program->m_serial = ++g_serials;
    for (int j = 0; j < length; ++j) {
        const std::string_view first = Stmt_Tok(self, j);
        if (first == "se") {
            const int b = FirstOpeningAfter(self, braces, j);
            if (b >= 0 && ReadsInto(self, starts, b, j)) return;
            program->m_blocks.push_back({j, StmtBlockKind::If, b, b >= 0 ? closing[b] : -1});
            continue;
        }
        const bool loop = first == "finche" || (first == "ripeti" && Stmt_Tok(self, j + 1) == "per");
        if (!loop) continue;
        // The body is taken from j + 4 on: its opening brace must lie there,
        // or the loop's own scans see a body of another shape.
        const int b = FirstBraceAfter(braces, j);
        if (b < j + 4 || Stmt_Tok(self, b) != "{" || closing[b] >= total) return;
        if (first == "finche" && ReadsInto(self, starts, j + 4)) return;
        program->m_blocks.push_back({j, first == "finche" ? StmtBlockKind::While : StmtBlockKind::Repeat, -1, closing[b]});
    }
    program->m_conditions.resize(program->m_blocks.size());
    const int cells = Array_Length(starts);
    // The walk reads a start from the bytes alone, never the cell: a cell
    // that is no number, which the text walk reads by the runtime's
    // conversion, keeps the code from compiling. The tokenizer writes none.
    for (int i = 0; i < cells; ++i)
        if (Array_ElementAt(const_cast<RValueArray*>(starts), i)->Kind() != VALUE_NUMBER) return;
    program->m_startCells = cells;
    program->m_marks.assign(size_t(std::max(length, cells)), 0);
    program->m_offers.assign(program->m_marks.size(), StmtProgram::kUnknownOffers);
    for (int i = 0; i < cells; ++i)
        if (StartsAt(starts, i)) {
            const bool section = Stmt_IsSectionWord(Stmt_Tok(self, i), Stmt_Tok(self, i + 1));
            program->m_marks[size_t(i)] = StmtProgram::kStart | (section ? StmtProgram::kSectionWord : 0);
        }
    for (const StmtBlockRecord& block : program->m_blocks)
        if (block.kind == StmtBlockKind::If) program->m_marks[size_t(block.at)] |= StmtProgram::kIfRecord;
    g_programs[self] = std::move(program);
}

namespace {

// The program kept for self, which may no longer serve its code.
StmtProgram* HeldProgramOf(CInstance* self) {
    if (self != g_lastSelf) {
        const auto it = g_programs.find(self);
        g_lastSelf = self;
        g_lastProgram = it == g_programs.end() ? nullptr : it->second.get();
    }
    return g_lastProgram;
}

}  // namespace

const StmtKeptCells* Stmt_KeptCellsOf(CInstance* self) {
    if (Stmt_ReferenceWalk()) return nullptr;
    const StmtProgram* program = HeldProgramOf(self);
    return program ? &program->m_keptCells : nullptr;
}

uint64_t Stmt_SerialServing(CInstance* self, const RValue* starts) {
    if (Stmt_ReferenceWalk() || !starts || starts->Kind() != VALUE_ARRAY || !starts->pArray) return 0;
    const StmtProgram* program = HeldProgramOf(self);
    return program && program->m_starts == starts->pArray ? program->m_serial : 0;
}

StmtProgram* Stmt_ProgramOf(CInstance* self) {
    if (Stmt_ReferenceWalk()) return nullptr;
    StmtProgram* program = HeldProgramOf(self);
    if (!program) return nullptr;
    const RValue* starts = Stmt_Member(self, g_var_tok_ok);
    if (!starts || starts->Kind() != VALUE_ARRAY || starts->pArray != program->m_starts) return nullptr;
    return program;
}

namespace {

// The cache lines of `bytes` bytes from `from` added to `ahead`, as many as
// it has room for, each once: many of an element's member cells share a
// line, and every line asked for twice takes one more of the few requests
// the memory holds in flight, which its end waits on.
void AddLines(StmtProgram::FetchAhead& ahead, const void* from, size_t bytes) {
    if (!from) return;
    const uintptr_t first = reinterpret_cast<uintptr_t>(from) & ~uintptr_t(63);
    const uintptr_t end = reinterpret_cast<uintptr_t>(from) + bytes;
    for (uintptr_t line = first; line < end && ahead.count < StmtProgram::FetchAhead::kMost; line += 64) {
        const void* address = reinterpret_cast<const void*>(line);
        if (std::find(ahead.lines, ahead.lines + ahead.count, address) == ahead.lines + ahead.count)
            ahead.lines[ahead.count++] = address;
    }
}

// An array member's record and its values from `from` to before `to`.
void AddArrayLines(StmtProgram::FetchAhead& ahead, const RValue* member, int from, int to) {
    if (!member || member->Kind() != VALUE_ARRAY || !member->pArray) return;
    const RValueArray* array = member->pArray;
    AddLines(ahead, array, sizeof(RValueArray));
    from = std::max(from, 0);
    to = std::min(to, array->m_length);
    if (array->m_elements && from < to)
        AddLines(ahead, array->m_elements + from, size_t(to - from) * sizeof(RValue));
}

// Entry `entry` of the table whose names and values are those members: its
// name's and value's cells, and a text value's record and bytes.
void AddEntryLines(StmtProgram::FetchAhead& ahead, const RValue* names, const RValue* values, int entry) {
    for (const RValue* member : {names, values}) {
        if (!member || member->Kind() != VALUE_ARRAY || !member->pArray) continue;
        const RValueArray* array = member->pArray;
        if (entry < 0 || entry >= array->m_length || !array->m_elements) continue;
        const RValue* cell = array->m_elements + entry;
        AddLines(ahead, cell, sizeof(RValue));
        if (member != values || cell->Kind() != VALUE_STRING || !cell->pRefString) continue;
        AddLines(ahead, cell->pRefString, sizeof(RefCountedString));
        AddLines(ahead, cell->pRefString->m_text, cell->pRefString->Length());
    }
}

// The member's cell where the round of self's walk holds it, else null: no
// lookup, which may make a write an instance put off (QVInlineMembers::due).
const RValue* RoundCell(CInstance* self, const NameIdRecord& variable) {
    const StmtMemberMemo& memo = g_stmtMemberMemo;
    const uint32_t at = uint32_t(variable.id) - uint32_t(StmtMemberMemo::kFirstSlot);
    if (self != memo.self || at >= uint32_t(StmtMemberMemo::kSlots) || memo.stamps[at] != memo.round ||
        MemberCells_FreedCount() != memo.freed)
        return nullptr;
    return memo.cells[at];
}

}  // namespace

void Stmt_WalkEnds(CInstance* self, StmtProgram* program, int from, int to) {
    StmtProgram* before = std::exchange(g_lastWalked, program);
    if (before == program) return;
    for (int k = 0; k < program->m_ahead.count; ++k) __builtin_prefetch(program->m_ahead.lines[k]);
    if (!before) return;
    // What this walk read, about in the order it read it, while it is at hand.
    StmtProgram::FetchAhead& ahead = before->m_ahead;
    const RValue* tok = RoundCell(self, g_var_tok);
    const RValueArray* tokens = tok && tok->Kind() == VALUE_ARRAY ? tok->pArray : nullptr;
    const StmtKeptCells& kept = program->m_keptCells;
    uint64_t gathered = uint64_t(reinterpret_cast<uintptr_t>(program));
    gathered ^= uint64_t(reinterpret_cast<uintptr_t>(tokens)) << 7;
    gathered ^= uint64_t(kept.freed) << 32 ^ uint64_t(kept.count) << 24;
    gathered ^= uint64_t(program->m_assignmentsKept) << 16;
    gathered ^= uint64_t(uint32_t(from)) << 40 ^ uint64_t(uint32_t(to)) << 52;
    if (ahead.count > 0 && ahead.from == gathered) return;
    ahead.from = gathered;
    ahead.count = 0;
    // The program's fields its walk reads, which lie first, up to the kept
    // cells in use, and the lines its own end asks for (their list itself).
    const char* head = reinterpret_cast<const char*>(program);
    AddLines(ahead, head,
             size_t(reinterpret_cast<const char*>(&kept) - head) + offsetof(StmtKeptCells, at) +
                 size_t(kept.count) * sizeof(kept.at[0]));
    AddLines(ahead, kept.cells, size_t(kept.count) * sizeof(kept.cells[0]));
    const StmtProgram::FetchAhead& own = program->m_ahead;
    AddLines(ahead, &own, offsetof(StmtProgram::FetchAhead, lines) + size_t(own.count) * sizeof(own.lines[0]));
    from = std::max(from, 0);
    to = std::min(to, int(program->m_marks.size()));
    if (from < to) {
        AddLines(ahead, program->m_marks.data() + from, size_t(to - from));
        AddLines(ahead, program->m_offers.data() + from, size_t(to - from) * sizeof(uint32_t));
    }
    for (int k = 0; k < kept.count; ++k) AddLines(ahead, kept.cells[k], sizeof(RValue));
    const RValue* values = RoundCell(self, g_var_val);
    const RValue* names = RoundCell(self, g_var_vari);
    AddArrayLines(ahead, tok, from, to);
    AddArrayLines(ahead, values, 0, 0);
    AddArrayLines(ahead, names, 0, 0);
    if (program->m_assignmentsKept > 0) {
        AddLines(ahead, program->m_assignmentSlots,
                 size_t(program->m_assignmentMask + 1) * sizeof(*program->m_assignmentSlots));
        for (uint32_t k = 0; k <= program->m_assignmentMask; ++k)
            if (const StmtAssignment* record = program->m_assignmentSlots[k].record.get()) {
                AddLines(ahead, record, 128);
                // Its operands, then the entries it names, each one's name and
                // value and the value's text: loads one after the other in
                // its run, the text's two lines behind the value's.
                const StmtAssignmentReads reads = Stmt_AssignmentReadsOf(*record, self);
                AddLines(ahead, reads.operands, reads.operandBytes);
                for (int e = 0; e < reads.entryCount; ++e) AddEntryLines(ahead, names, values, reads.entries[e]);
            }
    }
}

void Stmt_ForgetPrograms() {
    Stmt_ForgetShapes();
    Stmt_ForgetAllDoneOnce();
    g_lastWalked = nullptr;
    g_programs.clear();
    g_dropped.clear();
    ForgetLast();
}

void Stmt_ForgetProgram(CInstance* self) {
    Stmt_ForgetShape(self);
    Stmt_ForgetDoneOnce(self);
    if (const auto it = g_programs.find(self); it != g_programs.end()) {
        if (g_lastWalked == it->second.get()) g_lastWalked = nullptr;
        // A walk still running the dropped code holds a pointer to it.
        for (StmtProgram::AssignmentSlot& slot : it->second->m_assignmentTable)
            if (slot.record) Stmt_AssignmentStale(slot.record.get());
        g_dropped.push_back(std::move(it->second));
        g_programs.erase(it);
    }
    if (!Stmt_Walker()) g_dropped.clear();
    ForgetLast();
}
