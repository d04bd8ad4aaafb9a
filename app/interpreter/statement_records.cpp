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
// The code compiled last for each row of the run controller's block tables,
// which the next element of the row shares where its tokens are the same.
auto& g_codes = *new std::unordered_map<int, std::shared_ptr<StmtCode>>;
uint64_t g_scopes = 0;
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

struct StmtCode {
    std::shared_ptr<const StmtShape> shape;
    std::vector<StmtBlockRecord> blocks;  // by `at`, ascending
    std::vector<uint8_t> bytes;           // the marks' bytes as the code was compiled
    std::vector<uint32_t> offers;         // a slot a token, as many as `bytes`
    StmtRecords records;
    // A code its row's elements share: the row, the tokens before the
    // code's own (an element's start section), and the code's tokens from
    // there on, held, whose very text records tell the same code.
    int row = -1;
    int header = 0;
    std::vector<RValue> tokens;
    // The scope its elements' facts name (odd: no instance's address), and
    // the names their tables held, in order, under `layoutFacts`.
    uintptr_t scope = 0;
    bool layoutKnown = false;
    StmtTableFacts layoutFacts;
    std::vector<RValue> layout;
    double layoutSize = 0, layoutLength = 0;
};

const StmtBlockRecord* StmtProgram::At(int j) const {
    const std::vector<StmtBlockRecord>& blocks = m_code->blocks;
    const auto it = std::lower_bound(blocks.begin(), blocks.end(), j,
                                     [](const StmtBlockRecord& record, int at) { return record.at < at; });
    return it != blocks.end() && it->at == j ? &*it : nullptr;
}

CondKeptPtr& StmtProgram::Condition(const StmtBlockRecord* block) {
    return RecordsFor(block->at).Condition(size_t(block - m_code->blocks.data()));
}

const StmtShape* StmtProgram::Shape() const { return m_code->shape.get(); }

void StmtProgram::Mark(int from, int to, uint8_t mark) {
    for (int i = std::max(from, 0); i <= to && size_t(i) < m_marks.size(); ++i) m_marks[size_t(i)] |= mark;
}

void StmtProgram::Unmark(int from, int to, uint8_t mark) {
    for (int i = std::max(from, 0); i <= to && size_t(i) < m_marks.size(); ++i)
        m_marks[size_t(i)] &= uint8_t(~mark);
}

const StmtRecords::AssignmentSlot StmtRecords::kNoAssignments[1] = {};

bool StmtProgram::AssignmentRunsOn(int j) {
    // An element's start section runs once.
    if (j < 0 || j < m_ownFrom || size_t(j) >= m_marks.size()) return false;
    // A code its elements share counts the runs of all of them: what one
    // keeps, the others take.
    uint8_t& byte = m_code->row >= 0 ? m_code->bytes[size_t(j)] : m_marks[size_t(j)];
    const int runs = (byte & kRunsMask) >> kRunsShift;
    if (runs + 1 >= kRunsToKeep) return true;
    byte = uint8_t((byte & ~kRunsMask) | ((runs + 1) << kRunsShift));
    return false;
}

StmtAssignment* StmtRecords::KeepAssignment(int j, StmtAssignmentPtr record) {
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

void StmtRecords::StaleAssignments() {
    for (AssignmentSlot& slot : m_assignmentTable)
        if (slot.record) Stmt_AssignmentStale(slot.record.get());
}

std::unique_ptr<StmtFamilyRecord>& StmtRecords::WalkRecord(int j) {
    if (size_t(j) >= m_walkRecords.size()) m_walkRecords.resize(size_t(j) + 1);
    return m_walkRecords[size_t(j)];
}

namespace {

bool SameBlocks(const std::vector<StmtBlockRecord>& a, const std::vector<StmtBlockRecord>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const StmtBlockRecord& x, const StmtBlockRecord& y) {
        return x.at == y.at && x.kind == y.kind && x.open == y.open && x.close == y.close;
    });
}

// The bytes alike but for the runs counted in them (AssignmentRunsOn).
bool SameBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    constexpr uint8_t kMarks = uint8_t(~StmtProgram::kRunsMask);
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](uint8_t x, uint8_t y) { return (x & kMarks) == (y & kMarks); });
}

// Whether `code`, just compiled for the element self, is the one its row's
// last compiled code is: then `code` becomes that one, shared. Where it is
// another (the first element of its row, or the row's code tokenized again),
// it is kept for the row's next elements. False for an instance that runs
// no row's code, or a code that cannot be shared: one whose tokens from the
// element's start section on are not all texts, or with a block statement
// within that section.
bool ShareCode(CInstance* self, std::shared_ptr<StmtCode>& code, int length) {
    if (!Stmt_IsElement(self)) return false;
    const RValue* index = Stmt_Member(self, g_var_code_index);
    const int header = Stmt_ElementHeaderTokens();
    if (!index || index->Kind() != VALUE_NUMBER || index->val < 0 || length <= header ||
        Stmt_Tok(self, header - 1) != "CICLO_CONTINUO" || (!code->blocks.empty() && code->blocks.front().at < header))
        return false;
    const RValue* tok = Stmt_Member(self, g_var_tok);
    if (!tok || tok->Kind() != VALUE_ARRAY || !tok->pArray || Array_Length(tok->pArray) != length) return false;
    const RValue* cells = Array_ElementAt(tok->pArray, 0);
    for (int k = header; k < length; ++k)
        if (cells[k].Kind() != VALUE_STRING || !cells[k].pRefString) return false;
    const int row = int(index->val);
    std::shared_ptr<StmtCode>& kept = g_codes[row];
    const bool same = kept && kept->header == header && int(kept->tokens.size()) == length - header &&
                      SameBytes(kept->bytes, code->bytes) && SameBlocks(kept->blocks, code->blocks) &&
                      std::equal(kept->tokens.begin(), kept->tokens.end(), cells + header,
                                 [](const RValue& a, const RValue& b) { return a.pRefString == b.pRefString; });
    if (same) {
        code = kept;
        return true;
    }
    code->row = row;
    code->header = header;
    code->tokens.assign(cells + header, cells + length);
    // Odd, as no instance's address is.
    code->scope = uintptr_t(++g_scopes) << 1 | 1;
    kept = code;
    return true;
}

}  // namespace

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

    auto code = std::make_shared<StmtCode>();
    code->shape = std::move(shape);
    std::vector<StmtBlockRecord>& blocks = code->blocks;
    for (int j = 0; j < length; ++j) {
        const std::string_view first = Stmt_Tok(self, j);
        if (first == "se") {
            const int b = FirstOpeningAfter(self, braces, j);
            if (b >= 0 && ReadsInto(self, starts, b, j)) return;
            blocks.push_back({j, StmtBlockKind::If, b, b >= 0 ? closing[b] : -1});
            continue;
        }
        const bool loop = first == "finche" || (first == "ripeti" && Stmt_Tok(self, j + 1) == "per");
        if (!loop) continue;
        // The body is taken from j + 4 on: its opening brace must lie there,
        // or the loop's own scans see a body of another shape.
        const int b = FirstBraceAfter(braces, j);
        if (b < j + 4 || Stmt_Tok(self, b) != "{" || closing[b] >= total) return;
        if (first == "finche" && ReadsInto(self, starts, j + 4)) return;
        blocks.push_back({j, first == "finche" ? StmtBlockKind::While : StmtBlockKind::Repeat, -1, closing[b]});
    }
    const int cells = Array_Length(starts);
    // The walk reads a start from the bytes alone, never the cell: a cell
    // that is no number, which the text walk reads by the runtime's
    // conversion, keeps the code from compiling. The tokenizer writes none.
    for (int i = 0; i < cells; ++i)
        if (Array_ElementAt(const_cast<RValueArray*>(starts), i)->Kind() != VALUE_NUMBER) return;
    std::vector<uint8_t>& bytes = code->bytes;
    bytes.assign(size_t(std::max(length, cells)), 0);
    for (int i = 0; i < cells; ++i)
        if (StartsAt(starts, i)) {
            const bool section = Stmt_IsSectionWord(Stmt_Tok(self, i), Stmt_Tok(self, i + 1));
            bytes[size_t(i)] = StmtProgram::kStart | (section ? StmtProgram::kSectionWord : 0);
        }
    for (const StmtBlockRecord& block : blocks)
        if (block.kind == StmtBlockKind::If) bytes[size_t(block.at)] |= StmtProgram::kIfRecord;

    auto program = std::make_unique<StmtProgram>();
    program->m_starts = starts;
    program->m_startCells = cells;
    program->m_serial = ++g_serials;
    if (ShareCode(self, code, length)) program->m_ownOffers.assign(size_t(code->header), StmtProgram::kUnknownOffers);
    program->m_marks = code->bytes;
    for (uint8_t& byte : program->m_marks) byte &= uint8_t(~StmtProgram::kRunsMask);
    if (code->offers.empty()) code->offers.assign(code->bytes.size(), StmtProgram::kUnknownOffers);
    program->m_ownFrom = code->row >= 0 ? code->header : 0;
    program->m_offers = code->offers.data();
    program->m_offersCount = code->offers.size();
    program->m_records = &code->records;
    program->m_code = std::move(code);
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

// Whether the names `names` holds are, in order, those of `layout`: the very
// texts, or texts of the same letters.
bool SameNames(const RValue* names, const std::vector<RValue>& layout) {
    const RValueArray* array = names && names->Kind() == VALUE_ARRAY ? names->pArray : nullptr;
    if (!array || size_t(Array_Length(array)) != layout.size()) return false;
    const RValue* cells = layout.empty() ? nullptr : Array_ElementAt(const_cast<RValueArray*>(array), 0);
    for (size_t k = 0; k < layout.size(); ++k) {
        const RValue& now = cells[k];
        const RValue& was = layout[k];
        if (now.Kind() != was.Kind()) return false;
        if (now.Kind() == VALUE_STRING) {
            if (now.pRefString != was.pRefString && Stmt_TextOf(&now) != Stmt_TextOf(&was)) return false;
        } else if (now.Kind() != VALUE_NUMBER || now.val != was.val) {
            return false;
        }
    }
    return true;
}

}  // namespace

uintptr_t DecideScope(CInstance* self, StmtProgram& program, const StmtTableFacts& now) {
    StmtCode& code = *program.m_code;
    program.m_scopeFacts = now;
    program.m_scopeKnown = true;
    const RValue* names = Stmt_Member(self, g_var_vari);
    const double size = Stmt_Number(self, g_var_vari_size);
    const double length = Stmt_Number(self, g_var_vlen);
    bool same = false;
    if (!code.layoutKnown || !(code.layoutFacts == now)) {
        // The first of the code's elements to ask under these facts names
        // the layout the others are held to.
        code.layout.clear();
        if (names && names->Kind() == VALUE_ARRAY && names->pArray) {
            const RValueArray* array = names->pArray;
            for (int k = 0; k < Array_Length(array); ++k)
                code.layout.push_back(*Array_ElementAt(const_cast<RValueArray*>(array), k));
        }
        code.layoutKnown = names && names->Kind() == VALUE_ARRAY && names->pArray;
        code.layoutFacts = now;
        code.layoutSize = size;
        code.layoutLength = length;
        same = code.layoutKnown;
    } else {
        same = size == code.layoutSize && length == code.layoutLength && SameNames(names, code.layout);
    }
    if (same) {
        program.m_scope = code.scope;
        program.m_records = &code.records;
    } else {
        if (!program.m_ownRecords) program.m_ownRecords = std::make_unique<StmtRecords>();
        program.m_scope = uintptr_t(self);
        program.m_records = program.m_ownRecords.get();
    }
    return program.m_scope;
}

uintptr_t Stmt_FactsScope(CInstance* self, const StmtTableFacts& now) {
    // The reference walk keeps no program.
    StmtProgram* program = HeldProgramOf(self);
    if (!program || program->m_code->row < 0) return uintptr_t(self);
    if (program->m_scopeKnown && program->m_scopeFacts == now) return program->m_scope;
    return DecideScope(self, *program, now);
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
    const StmtRecords& records = *program->m_records;
    gathered ^= uint64_t(records.m_assignmentsKept) << 16;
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
        const int own = std::min(to, int(program->m_ownOffers.size()));
        if (from < own) AddLines(ahead, program->m_ownOffers.data() + from, size_t(own - from) * sizeof(uint32_t));
        const int shared = std::max(from, own), end = std::min(to, int(program->m_offersCount));
        if (shared < end) AddLines(ahead, program->m_offers + shared, size_t(end - shared) * sizeof(uint32_t));
    }
    for (int k = 0; k < kept.count; ++k) AddLines(ahead, kept.cells[k], sizeof(RValue));
    const RValue* values = RoundCell(self, g_var_val);
    const RValue* names = RoundCell(self, g_var_vari);
    AddArrayLines(ahead, tok, from, to);
    AddArrayLines(ahead, values, 0, 0);
    AddArrayLines(ahead, names, 0, 0);
    if (records.m_assignmentsKept > 0) {
        AddLines(ahead, records.m_assignmentSlots,
                 size_t(records.m_assignmentMask + 1) * sizeof(*records.m_assignmentSlots));
        for (uint32_t k = 0; k <= records.m_assignmentMask; ++k)
            if (const StmtAssignment* record = records.m_assignmentSlots[k].record.get()) {
                AddLines(ahead, record, 128);
                // Its operands, then the entries it names, each one's name and
                // value and the value's text: loads one after the other in
                // its run, the text's two lines behind the value's.
                const StmtAssignmentReads reads = Stmt_AssignmentReadsOf(*record);
                AddLines(ahead, reads.operands, reads.operandBytes);
                for (int e = 0; e < reads.entryCount; ++e) AddEntryLines(ahead, names, values, reads.entries[e]);
            }
    }
}

void Stmt_ForgetPrograms() {
    Stmt_ForgetShapes();
    g_codes.clear();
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
        // A walk still running the dropped code holds a pointer to it: its
        // records are its own from now on, compiled again at their next
        // run, and those of its code are left to the code's other elements.
        StmtProgram& dropped = *it->second;
        dropped.m_head.StaleAssignments();
        if (dropped.m_ownRecords) dropped.m_ownRecords->StaleAssignments();
        dropped.m_ownFrom = INT32_MAX;
        g_dropped.push_back(std::move(it->second));
        g_programs.erase(it);
    }
    if (!Stmt_Walker()) g_dropped.clear();
    ForgetLast();
}
