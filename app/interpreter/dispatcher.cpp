// The statement dispatcher: walks a range of the interpreting instance's
// token array, runs the increase and decrease statements itself, hands an
// assignment to var_update_direct and offers every statement start, without
// early exit, to the handlers of one ordered table. There is no central
// command table: each handler recognises its own words at j.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/interpreter/command_block.h"
#include "app/interpreter/element_properties.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/expressions_compiled.h"
#include "app/interpreter/families/tables/table_reads.h"
#include "app/interpreter/family_guards.h"
#include "app/interpreter/fixed_ten.h"
#include "app/interpreter/statement_records.h"
#include "app/interpreter/statements_decisions.h"
#include "app/interpreter/statements_state.h"
#include "app/interpreter/untaken_statements.h"
#include "app/interpreter/walk_form.h"
#include "runtime/core/convert.h"
#include "runtime/core/member_cells.h"
#include "runtime/core/stack_trace.h"
#include "runtime/core/value_print.h"

namespace {

struct Handler {
    const char* name;
    StmtScript script;
    // The handler's own first step (family_guards.h); null for one whose
    // guard reads more than the statement's tokens: the external functions
    // compare it with the declarations the program has made so far.
    bool (*takes)(const StmtHead& head);
    // For a handler without a guard: whether, with the program's state as it
    // is now, it would do nothing at all (asked anew at each offer, never
    // kept); null where no such answer is known.
    bool (*idle)(CInstance* self) = nullptr;
};

// The handlers in the order every statement is offered to them. A command
// family is added as a row; the order is part of the language (a later
// handler sees what an earlier one changed, `j` included).
const Handler kHandlers[] = {
    {"funzioni_di_disegno", kxl_Script_funzioni_di_disegno, Draw_Takes},
    {"funzioni_sul_suono", kxl_Script_funzioni_sul_suono, Sound_Takes},
    {"funzioni_sui_tasti_virtuali", kxl_Script_funzioni_sui_tasti_virtuali, VirtualKeys_Takes},
    {"funzioni_sulle_interfacce", kxl_Script_funzioni_sulle_interfacce, Interface_Takes},
    {"funzioni_sulle_stringhe", kxl_Script_funzioni_sulle_stringhe, Strings_Takes},
    {"funzioni_di_casualita", kxl_Script_funzioni_di_casualita, Randomness_Takes},
    {"funzioni_matematiche", kxl_Script_funzioni_matematiche, Maths_Takes},
    {"funzioni_trigonometriche_e_vettoriali", kxl_Script_funzioni_trigonometriche_e_vettoriali, Trigonometry_Takes},
    {"funzioni_sui_percorsi", kxl_Script_funzioni_sui_percorsi, Paths_Takes},
    {"funzioni_miste", kxl_Script_funzioni_miste, Miscellaneous_Takes},
    {"funzioni_sulle_date", kxl_Script_funzioni_sulle_date, Dates_Takes},
    {"funzioni_giochi_extra", kxl_Script_funzioni_giochi_extra, DirectionGame_Takes},
    {"funzioni_sui_file_di_testo", kxl_Script_funzioni_sui_file_di_testo, TextFiles_Takes},
    {"funzioni_crittografiche", kxl_Script_funzioni_crittografiche, Ciphers_Takes},
    {"funzioni_arduino", kxl_Script_funzioni_arduino, Arduino_Takes},
    {"funzioni_particelle", kxl_Script_funzioni_particelle, Particles_Takes},
    {"funzioni_sulle_tabelle", kxl_Script_funzioni_sulle_tabelle, Tables_Takes},
    {"funzioni_logiche", kxl_Script_funzioni_logiche, Logic_Takes},
    {"funzioni_esterne", kxl_Script_funzioni_esterne, nullptr, External_Idle},
    {"debug_function", kxl_Script_debug_function, Debug_Takes},
    {"funzioni_sugli_oggetti", kxl_Script_funzioni_sugli_oggetti, Elements_Takes},
    {"funzioni_pixelart", kxl_Script_funzioni_pixelart, PixelArt_Takes},
    {"execute_while_ext", kxl_Script_execute_while_ext, While_Takes},
    {"execute_repeat_ext", kxl_Script_execute_repeat_ext, Repeat_Takes},
    {"execute_if_ext", kxl_Script_execute_if_ext, If_Takes},
};
constexpr int kHandlerCount = sizeof kHandlers / sizeof kHandlers[0];
static_assert(kHandlerCount == 25 && kHandlerCount < 32);
constexpr uint32_t kAllHandlers = (uint32_t(1) << kHandlerCount) - 1;

// Bit k: handler k's guard lets it look at the statement.
uint32_t Offered(const StmtHead& head) {
    uint32_t offered = 0;
    for (int k = 0; k < kHandlerCount; ++k)
        if (!kHandlers[k].takes || kHandlers[k].takes(head)) offered |= uint32_t(1) << k;
    return offered;
}

StmtDecisions& g_decisions = StmtDecisions::Made(Offered);

// The guards' answers for the statement at j: the compiled program's slot
// where the code has one that reaches j, else the entry kept by the tokens'
// texts.
uint32_t OfferedAt(CInstance* self, StmtProgram* program, int j) {
    if (uint32_t* slot = program ? program->OffersAt(j) : nullptr) {
        if (*slot == StmtProgram::kUnknownOffers) *slot = Offered(Stmt_Head(self, j));
        return *slot;
    }
    return g_decisions.At(self, j);
}

// The statement index `j` holds, as every handler reads it; -1 for a value
// that is no whole number in range, which each handler then reads its own way.
int IndexIn(const RValue& j) {
    if (j.Kind() != VALUE_NUMBER || !(j.val >= 0) || j.val >= 2147483647.0 || j.val != double(int(j.val))) return -1;
    return int(j.val);
}

int IntArg(int argc, RValue** args, int k) {
    if (k >= argc || !args[k] || args[k]->Kind() == VALUE_UNDEFINED || args[k]->Kind() == VALUE_UNSET) return 0;
    // A whole number in range, as the loops pass their bounds, is that
    // integer under any reading.
    const RValue& arg = *args[k];
    if (arg.Kind() == VALUE_NUMBER && arg.val >= -2147483648.0 && arg.val <= 2147483647.0 &&
        arg.val == double(int(arg.val)))
        return int(arg.val);
    return RValue_ToInt32(args[k]);
}

// A section bound that holds no value (a program without the loop-section
// token leaves its index unassigned) compares with no index: the range holds
// no statement, rather than reading as 0 and stretching the loop section
// over the whole program.
bool HasBound(int argc, RValue** args, int k) {
    return k < argc && args[k] && args[k]->Kind() != VALUE_UNDEFINED && args[k]->Kind() != VALUE_UNSET;
}

// A value as `real` reads it; false for a text that spells no number.
bool StepNumber(const RValue& value, double* number) {
    if (value.Kind() != VALUE_STRING) {
        *number = RValue_ToReal(&value);
        return true;
    }
    return Text_ToReal(value.CStrOrEmpty(), number);
}

// What aumenta / diminuisci keeps in a compiled program, by its statement's
// start (StmtProgram::WalkRecord): its amount's expression, compiled, and,
// for the walk to take the statement itself (RunQuickStep), where its name
// stands in self's table. It stands for the tokens it holds, compared at
// every run; a code tokenized again has a new program.
struct StepRecord : StmtFamilyRecord {
    static constexpr StmtFamilyKind kKind = StmtFamilyKind::Step;
    StepRecord() : StmtFamilyRecord(kKind) {}
    RValue word, name, amountToken;  // tok[j], tok[j + 1] and tok[j + 3] as it was made from them
    ExprKept amount{std::string()};
    ExprFacts facts;  // what `entry` was found for
    int entry = -1;   // the one entry of the name among self's first `vlen`; -1 for none or several
    const ElementProperty* property = nullptr;  // the stepped property the name is, if any
    uint32_t answers = kUnknownAnswers;         // the handlers' answers for the statement
};

bool SameText(const RValue& kept, const RValue& cell) {
    return cell.Kind() == VALUE_STRING && cell.pRefString && kept.pRefString == cell.pRefString;
}

// The record of the step statement at j of self's compiled program, made
// anew where the tokens are other texts; null for a code without one.
StepRecord* StepRecordOf(CInstance* self, StmtProgram* program, int j) {
    const RValue* tok = Stmt_Member(self, g_var_tok);
    if (!program || j < 0 || !tok || tok->Kind() != VALUE_ARRAY || !tok->pArray || j + 3 >= Array_Length(tok->pArray))
        return nullptr;
    const RValue* cells = Array_ElementAt(tok->pArray, j);
    if (cells[3].Kind() != VALUE_STRING || !cells[3].pRefString) return nullptr;
    StepRecord& record = Stmt_FamilyRecordIn<StepRecord>(program->WalkRecord(j));
    if (!SameText(record.word, cells[0]) || !SameText(record.name, cells[1]) || !SameText(record.amountToken, cells[3])) {
        record.word = cells[0];
        record.name = cells[1];
        record.amountToken = cells[3];
        record.amount = ExprKept(std::string(Stmt_TextOf(&cells[3])));
        record.facts = ExprFacts();
        record.entry = -1;
        record.answers = kUnknownAnswers;
    }
    return &record;
}

// A step's amount as the evaluator gives it: by the compiled form its record keeps, where it has one.
RValue StepAmount(CInstance* self, CInstance* other, StepRecord* record, int j) {
    if (record) return Expr_EvaluateKept(self, other, record->amount);
    return Stmt_Call(kxl_Script_calculate_string, self, other, {Stmt_TokValue(self, j + 3)});
}

// aumenta / diminuisci over the first `vlen` entries of `table`'s variables:
// every entry of the name changes, none is created.
void Step(CInstance* self, CInstance* other, CInstance* table, int j, double sign, bool propertyStep) {
    const std::string name(Stmt_Tok(self, j + 1));
    const int vlen = int(Stmt_Number(table, g_var_vlen));
    StepRecord* record = Stmt_ReferenceWalk() ? nullptr : StepRecordOf(self, Stmt_ProgramOf(self), j);
    for (int v = 0; v < vlen; ++v) {
        const RValue* entry = Stmt_ElementAt(table, g_var_vari, v);
        if (!entry || entry->Kind() != VALUE_STRING || Stmt_TextOf(entry) != name) continue;
        const RValue* held = Stmt_ElementAt(table, g_var_val, v);
        if (held && held->Kind() == VALUE_STRING && Stmt_TextOf(held) == "|not_set|")
            Stmt_SetElement(table, g_var_val, v, RValue(0));
        RValue amount = StepAmount(self, other, record, j);
        // An amount of no value is a malformed expression the evaluator has
        // told in Italian, ending the run, or one a stopped run left: the
        // step changes nothing, rather than raise the runtime's own
        // conversion error in English over a run already ended.
        if (amount.Kind() == VALUE_UNDEFINED) continue;
        RValue current;
        if (const RValue* now = Stmt_ElementAt(table, g_var_val, v)) current = *now;
        // A value or amount that spells no number (a text) is a mixture the
        // runtime cannot compute: told in Italian as the evaluator tells
        // one, and nothing changes.
        double was = 0, by = 0;
        if (!StepNumber(current, &was) || !StepNumber(amount, &by)) {
            Expr_ReportMixture(self, name + (sign > 0 ? "+" : "-") + RValue_ToText(&amount));
            return;
        }
        const double value = was + sign * by;
        const std::string text = Stmt_NumberText(value);
        Stmt_SetElement(table, g_var_val, v, Stmt_Text(text));
        if (!propertyStep) continue;
        for (const ElementProperty& property : kElementProperties)
            if (property.stepped && property.label == name)
                Stmt_SetBuiltin(self, property.Followed(), std::strtod(text.c_str(), nullptr));
    }
}

// Statements taken, counted as the families note them; the dispatcher
// compares the count around each statement's offers.
uint64_t g_taken = 0;

}  // namespace

void Stmt_NoteTaken() { ++g_taken; }

uint32_t Stmt_Offers(const StmtHead& head) { return Offered(head); }

uint32_t Stmt_OffersKept(CInstance* self, int j) { return OfferedAt(self, Stmt_ProgramOf(self), j); }

namespace {

// The walk's index as `j` holds it, written where a reader can see it. An
// index where no statement starts runs nothing, so no one reads `j` there:
// it is written only once a statement starts at a later index, or when the
// walk ends, and `j` holds what it would have held had every index been
// written as it was passed.
class WalkIndex {
public:
    explicit WalkIndex(CInstance* self) : m_self(self) {}
    ~WalkIndex() { Flush(); }
    WalkIndex(const WalkIndex&) = delete;
    WalkIndex& operator=(const WalkIndex&) = delete;
    void Passed(int i) { m_unwritten = i; }
    void Starts(int i) {
        m_unwritten = -1;
        Stmt_SetNumber(m_self, g_var_j, i);
    }
    // Whether `j` was written.
    bool Flush() {
        if (m_unwritten < 0) return false;
        const int i = m_unwritten;
        m_unwritten = -1;
        // A loop's body walked again ends where it ended before: `j` holds
        // the index already, and writing it again would change nothing.
        const RValue* j = Stmt_Member(m_self, g_var_j);
        if (j && j->kind == VALUE_NUMBER && j->flags == 0 && j->val == i) return false;
        Stmt_SetNumber(m_self, g_var_j, i);
        return true;
    }

private:
    CInstance* m_self;
    int m_unwritten = -1;
};

// The walk's statement members `tkk` and `exx`, as a run of quick
// assignments leaves them. Every statement writes its first token into
// `tkk` and 0 into `exx` before it runs; an assignment taken whole by its
// compiled form (Stmt_AssignQuick) reads neither, and nothing else runs
// between two of them, so within such a run no one can see them: they are
// written, as the last one would have left them, before any other statement
// starts and when the walk ends.
class QuickMembers {
public:
    QuickMembers(CInstance* self, WalkIndex& index) : m_self(self), m_index(index) {}
    ~QuickMembers() { Flush(); }
    QuickMembers(const QuickMembers&) = delete;
    QuickMembers& operator=(const QuickMembers&) = delete;
    void Ran(int i) {
        m_index.Passed(i);
        m_statement = i;
        m_hidden = -1;
    }
    // A statement start at i that a `se` block's marks alone hide, passed
    // over with nothing run: the text walk meets it as a start of its own,
    // its token carrying the block's mark, and writes that text into `tkk`
    // and 0 into `exx` as no handler takes it.
    void Hidden(int i) {
        m_statement = -1;
        m_hidden = i;
    }
    // Whether any member was written.
    bool Flush() {
        bool wrote = m_index.Flush();
        m_wrote = true;
        if (m_hidden >= 0) {
            const int i = m_hidden;
            m_hidden = -1;
            const std::string marked = std::string(kIfSkipMark) + std::string(Stmt_Tok(m_self, i));
            const RValue* tkk = Stmt_Member(m_self, g_var_tkk);
            if (!tkk || tkk->Kind() != VALUE_STRING || Stmt_TextOf(tkk) != marked) {
                Stmt_Set(m_self, g_var_tkk, Stmt_Text(marked));
                wrote = true;
            }
            return WriteNoFault() || wrote;
        }
        if (m_statement < 0) return wrote;
        const int i = m_statement;
        m_statement = -1;
        // A member that holds the very value already (the same token's text,
        // the number 0) is left as it is: the write would change nothing.
        const RValue* token = Stmt_ElementAt(m_self, g_var_tok, i);
        const RValue* tkk = Stmt_Member(m_self, g_var_tkk);
        if (!token || !tkk || token->Kind() != VALUE_STRING || !token->pRefString || tkk->kind != token->kind ||
            tkk->flags != token->flags || tkk->pRefString != token->pRefString) {
            Stmt_Set(m_self, g_var_tkk, Stmt_TokValue(m_self, i));
            wrote = true;
        }
        return WriteNoFault() || wrote;
    }
    // Whether a flush may have written since asked last.
    bool Wrote() {
        const bool wrote = m_wrote;
        m_wrote = false;
        return wrote;
    }

private:
    // `exx` set to 0 where it does not hold that very number; whether it was written.
    bool WriteNoFault() {
        const RValue* exx = Stmt_Member(m_self, g_var_exx);
        if (exx && exx->kind == VALUE_NUMBER && exx->flags == 0 && exx->val == 0 && !std::signbit(exx->val))
            return false;
        Stmt_SetNumber(m_self, g_var_exx, 0);
        return true;
    }

    CInstance* m_self;
    WalkIndex& m_index;
    int m_statement = -1;
    int m_hidden = -1;
    bool m_wrote = false;
};

// The handlers that have an idle answer instead of a guard. Worked out as
// the program starts, not by the compiler: with the undefined-behaviour
// checks compiled in, GCC takes whether another file's function has an
// address for no constant.
uint32_t IdleAsked() {
    uint32_t asked = 0;
    for (int k = 0; k < kHandlerCount; ++k)
        if (kHandlers[k].idle) asked |= uint32_t(1) << k;
    return asked;
}
const uint32_t kIdleAsked = IdleAsked();

// The bit of the `se` statement's handler.
uint32_t IfHandler() {
    for (int k = 0; k < kHandlerCount; ++k)
        if (kHandlers[k].script == kxl_Script_execute_if_ext) return uint32_t(1) << k;
    return 0;
}
const uint32_t kIfHandler = IfHandler();

// The bit of the table family's handler.
uint32_t TablesHandler() {
    for (int k = 0; k < kHandlerCount; ++k)
        if (kHandlers[k].script == kxl_Script_funzioni_sulle_tabelle) return uint32_t(1) << k;
    return 0;
}
const uint32_t kTablesHandler = TablesHandler();

// What quick statements find as they start, looked up once for a stretch of
// them: nothing between two of them makes or destroys an instance or writes
// a member but a table's value in place and the members a value command
// leaves (its count, its result and the store's marks).
struct Stretch : StmtWalkFacts {
    // The handlers asked for an idle answer that give it, once asked.
    uint32_t idle = 0;
    bool idleAsked = false;
};

bool Unset(CInstance* table, const NameIdRecord& variable) {
    const RValue* member = table ? Stmt_Member(table, variable) : nullptr;
    return member && member->Kind() == VALUE_UNSET;
}

// Whether the statement at i is offered to no handler that would run but
// those of `runs`: every other guard answers no for its tokens, and every
// other handler asked is idle. An assignment's answers are kept beside its
// compiled form.
bool NoHandlerRuns(CInstance* self, int i, uint32_t* kept, Stretch& stretch, uint32_t runs = 0) {
    if (*kept == kUnknownAnswers) *kept = OfferedAt(self, stretch.program, i);
    const uint32_t answers = *kept & ~runs;
    if ((answers & ~kIdleAsked) != 0) return false;
    if (answers == 0) return true;
    if (!stretch.idleAsked) {
        for (uint32_t left = kIdleAsked; left != 0; left &= left - 1)
            if (const int k = std::countr_zero(left); kHandlers[k].idle(self)) stretch.idle |= uint32_t(1) << k;
        stretch.idleAsked = true;
    }
    return (answers & ~stretch.idle) == 0;
}

// What became of a statement offered to RunQuick.
enum class Quick {
    Not,      // nothing done: the statement takes the walk's whole step
    Ran,      // run whole
    Guarded,  // the guard was asked and lets the walk go on; nothing else done
    Stopped,  // the guard was asked and stops the walk
};

// A quick statement's one call of the guard: counted off, or, where the
// guard reads its clock, made whole with `j` and the members written first.
// False where it stops the walk.
bool GuardLetsOn(int i, WalkIndex& index, QuickMembers& members) {
    if (Stmt_WalkGoesOnUnread()) return true;
    members.Flush();
    index.Starts(i);
    return Stmt_WalkGoesOn();
}

// The statement at i run as the walk's whole step would run it, where that
// step comes down to the assignment's compiled form: no handler runs and the
// statement's scope of kept cells would keep the walk's own. Where the guard
// reads its clock, `j` and the members hold what the whole step would have
// written by then.
Quick RunQuickIf(CInstance* self, CInstance* other, Stretch& stretch, int i, WalkIndex& index,
                 QuickMembers& members);
Quick RunQuickValue(CInstance* self, CInstance* other, Stretch& stretch, int i, WalkIndex& index,
                    QuickMembers& members);
Quick RunQuickWord(CInstance* self, Stretch& stretch, int i, WalkIndex& index, QuickMembers& members);
Quick RunQuickSection(CInstance* self, Stretch& stretch, int i, WalkIndex& index, QuickMembers& members);
Quick RunQuickStep(CInstance* self, CInstance* other, Stretch& stretch, StepRecord& record, int i, WalkIndex& index,
                   QuickMembers& members);

Quick RunQuick(CInstance* self, CInstance* other, Stretch& stretch, int i, WalkIndex& index, QuickMembers& members) {
    const StmtMemberMemo& memo = g_stmtMemberMemo;
    if (Stmt_ReferenceWalk() || self != memo.self || MemberCells_FreedCount() != memo.freed) return Quick::Not;
    const StmtProgram* program = stretch.program;
    // A compiled code tells its `se` records and its section words by the
    // statement's byte, one test for both, with no text read.
    if (const uint8_t byte = program ? program->Bytes()[i] : 0;
        byte & (StmtProgram::kIfRecord | StmtProgram::kSectionWord)) {
        if (byte & StmtProgram::kIfRecord) return RunQuickIf(self, other, stretch, i, index, members);
        return RunQuickSection(self, stretch, i, index, members);
    }
    RValueArray* tok = stretch.tok;
    if (!tok || !stretch.tablesSet || i + 2 >= Array_Length(tok)) return Quick::Not;
    StmtQuickAssignment found;
    // A code with a compiled program keeps its assignments there.
    if (!Stmt_AssignQuickValue(self, stretch.controller, program, Array_ElementAt(tok, i), i, &found)) {
        // A value command, or its command word: asked only of what is no
        // quick assignment, which a loop meets most.
        if (StmtFamilyRecord* record = program ? program->WalkRecordAt(i) : nullptr;
            record && record->kind == StepRecord::kKind && i + 3 < Array_Length(tok))
            return RunQuickStep(self, other, stretch, static_cast<StepRecord&>(*record), i, index, members);
        const RValue* cells = Array_ElementAt(tok, i);
        if (Stmt_TextOf(cells + 1) == "f=") return RunQuickValue(self, other, stretch, i, index, members);
        if (i >= 1 && Stmt_TextOf(cells - 1) == "f=") return RunQuickWord(self, stretch, i, index, members);
        if (Stmt_IsSectionWord(Stmt_TextOf(cells), Stmt_TextOf(cells + 1))) return RunQuickSection(self, stretch, i, index, members);
        return Quick::Not;
    }
    if (!NoHandlerRuns(self, i, found.answers, stretch)) return Quick::Not;
    if (!GuardLetsOn(i, index, members)) return Quick::Stopped;
    if (!Stmt_AssignQuickWrite(self, found)) return Quick::Guarded;
    Stmt_NoteFastForm();
    Stmt_NoteTaken();
    return Quick::Ran;
}

// The `se` statement at i the same way, where its handler alone runs and
// its record's compiled condition decides it at once. Its condition reads
// none of the walk's members, so `j`, `tkk` and `exx` wait as they do for
// a quick assignment.
Quick RunQuickIf(CInstance* self, CInstance* other, Stretch& stretch, int i, WalkIndex& index,
                 QuickMembers& members) {
    StmtProgram* program = stretch.program;
    const StmtBlockRecord* block = program->At(i);
    uint32_t answers = kUnknownAnswers;
    if (!block || !stretch.tok || !NoHandlerRuns(self, i, &answers, stretch, kIfHandler) ||
        !(answers & kIfHandler))
        return Quick::Not;
    bool holds = false;
    int entries = 0;
    if (!Stmt_IfQuickDecide(self, other, stretch.controller, program, block, &holds, &entries)) return Quick::Not;
    if (!GuardLetsOn(i, index, members)) return Quick::Stopped;
    Stmt_IfQuickWrite(self, program, block, holds, entries);
    return Quick::Ran;
}

// A value command at i the same way, where the table family's handler alone
// runs and the walk can take its cell read whole (Table_ReadQuickValue): the
// read looks at none of the walk's members, so they wait as they do for a
// quick assignment.
Quick RunQuickValue(CInstance* self, CInstance* other, Stretch& stretch, int i, WalkIndex& index,
                    QuickMembers& members) {
    TableQuickRead found;
    if (!Table_ReadQuickValue(self, other, stretch.controller, stretch.program, i, &found) ||
        !NoHandlerRuns(self, i, found.answers, stretch, kTablesHandler) || !(*found.answers & kTablesHandler))
        return Quick::Not;
    if (!GuardLetsOn(i, index, members)) return Quick::Stopped;
    Table_ReadQuickWrite(self, found);
    Stmt_NoteTaken();
    return Quick::Ran;
}

// The command word of a value command, which the walk meets as a start of
// its own after the command ran: where no handler runs anything for it, its
// whole step comes down to the guard and the walk's members, which wait.
Quick RunQuickWord(CInstance* self, Stretch& stretch, int i, WalkIndex& index, QuickMembers& members) {
    uint32_t* answers = Table_ReadWordQuick(self, stretch.program, i);
    if (!answers || !NoHandlerRuns(self, i, answers, stretch, kTablesHandler)) return Quick::Not;
    if (!GuardLetsOn(i, index, members)) return Quick::Stopped;
    return Quick::Ran;
}

// A section word the same way, where no handler runs for it: its whole step
// comes down to the guard and the walk's members, as a quick assignment's,
// and no family takes it, which is told of no section word.
Quick RunQuickSection(CInstance* self, Stretch& stretch, int i, WalkIndex& index, QuickMembers& members) {
    uint32_t answers = kUnknownAnswers;
    if (!NoHandlerRuns(self, i, &answers, stretch)) return Quick::Not;
    if (!GuardLetsOn(i, index, members)) return Quick::Stopped;
    Stmt_NoteFastForm();
    return Quick::Ran;
}

// A step statement at i the same way, where no handler runs for it, self
// is no element (whose step moves the program's entry too), its name has
// one entry among self's first `vlen`, which holds a number, and its
// amount's compiled form gives one: the entry takes the sum's text as the
// statement's whole step writes it, and the property the name is, if any,
// its number.
Quick RunQuickStep(CInstance* self, CInstance* other, Stretch& stretch, StepRecord& record, int i, WalkIndex& index,
                   QuickMembers& members) {
    const RValue* cells = Array_ElementAt(stretch.tok, i);
    if (!SameText(record.word, cells[0]) || !SameText(record.name, cells[1]) ||
        !SameText(record.amountToken, cells[3]) || Stmt_IsElement(self))
        return Quick::Not;
    const std::string_view word = Stmt_TextOf(&cells[0]);
    const double sign = word == "aumenta" ? 1 : word == "diminuisci" ? -1 : 0;
    if (sign == 0) return Quick::Not;
    const ExprFacts now = Expr_FactsNow(self, stretch.controller);
    if (!(record.facts == now)) {
        const std::string_view name = Stmt_TextOf(&cells[1]);
        const int vlen = int(Stmt_Number(self, g_var_vlen));
        record.entry = -1;
        for (int v = 0, found = 0; v < vlen; ++v) {
            const RValue* entry = Stmt_ElementAt(self, g_var_vari, v);
            if (!entry || entry->Kind() != VALUE_STRING || Stmt_TextOf(entry) != name) continue;
            record.entry = ++found == 1 ? v : -1;
            if (found > 1) break;
        }
        record.property = nullptr;
        for (const ElementProperty& property : kElementProperties)
            if (property.stepped && property.label == name) record.property = &property;
        record.facts = Expr_FactsNow(self, stretch.controller);
        if (!(record.facts == now)) return Quick::Not;
    }
    if (record.entry < 0 || !NoHandlerRuns(self, i, &record.answers, stretch)) return Quick::Not;
    // The value and the amount as `real` reads them: a plain number's text
    // by its written-number note or its digits, any other by the conversion.
    const RValue* held = Stmt_ElementAt(self, g_var_val, record.entry);
    double was = 0, by = 0;
    if (!held || (held->Kind() == VALUE_STRING && Stmt_TextOf(held) == "|not_set|")) return Quick::Not;
    if (ExprQuickValue cell; !(cell.shared = held, Expr_QuickNumber(cell, &was)) && !StepNumber(*held, &was))
        return Quick::Not;
    ExprQuickValue amount;
    if (Expr_KeptNumber(stretch.controller, now, record.amount, &by)) {
    } else if (!Expr_RunKept(self, other, stretch.controller, now, record.amount, &amount)) {
        return Quick::Not;
    } else if (Expr_QuickNumber(amount, &by)) {
    } else if (amount.shared) {
        if (!StepNumber(*amount.shared, &by)) return Quick::Not;
    } else {
        char text[sizeof amount.text + 1];
        std::memcpy(text, amount.text, amount.length);
        text[amount.length] = 0;
        if (!Text_ToReal(text, &by)) return Quick::Not;
    }
    const double sum = was + sign * by;
    if (!std::isfinite(sum)) return Quick::Not;
    if (!GuardLetsOn(i, index, members)) return Quick::Stopped;
    // Stmt_NumberText's bytes: the fixed text with ten decimals, its zeros
    // after the point and a point left bare dropped.
    StmtQuickAssignment found;
    found.entry = record.entry;
    char fixed[kFixedTenMost];
    size_t length = FixedTen_Write(sum, fixed, &found.value.number);
    if (std::memchr(fixed, '.', length)) {
        while (fixed[length - 1] == '0') --length;
        if (fixed[length - 1] == '.') --length;
    }
    if (length <= sizeof found.value.text) {
        std::memcpy(found.value.text, fixed, length);
        found.value.length = length;
        found.value.readable = true;
    }
    if (!found.value.readable || !Stmt_AssignQuickWrite(self, found))
        Stmt_SetElementText(self, g_var_val, record.entry, std::string_view(fixed, length));
    if (record.property) Stmt_SetBuiltin(self, record.property->Followed(), found.value.number);
    Stmt_NoteFastForm();
    Stmt_NoteTaken();
    return Quick::Ran;
}

// The member cells of a walk that opens its instance's round: those its last
// walk found are taken as it starts, and those it found handed on as it ends
// (Stmt_TakeMemberCells), in the instance's compiled program. A walk within
// the round (a loop's body, a nested walk of the same instance) hands on
// nothing: the walk around it does.
class HandedOnCells {
public:
    HandedOnCells(CInstance* self, bool opens, int from, int to)
        : m_self(opens ? self : nullptr), m_from(from), m_to(to) {
        if (!m_self) return;
        // Taken before the program is asked for: asking reads a member.
        if (const StmtKeptCells* kept = Stmt_KeptCellsOf(m_self)) Stmt_TakeMemberCells(m_self, *kept);
    }
    ~HandedOnCells() {
        if (!m_self || Stmt_InstanceGone(m_self)) return;
        if (StmtProgram* program = Stmt_ProgramOf(m_self)) {
            Stmt_KeepMemberCells(m_self, program->KeptCells());
            Stmt_WalkEnds(m_self, program, m_from, m_to);
        }
    }
    HandedOnCells(const HandedOnCells&) = delete;
    HandedOnCells& operator=(const HandedOnCells&) = delete;

private:
    CInstance* m_self;
    int m_from, m_to;
};

// Whether tok_ok marks a statement start at the cell.
bool MarksAStart(const RValue* start) {
    return start && (start->Kind() == VALUE_NUMBER ? start->val == 1 : RValue_ToReal(start) == 1);
}

}  // namespace

// Runs every statement that starts at an index from <= j < to, in order.
RValue& kxl_Script_execute_function_ext(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    result.SetUndefined();
    if (HasBound(argc, args, 0) && HasBound(argc, args, 1))
        Stmt_Walk(self, other, IntArg(argc, args, 0), IntArg(argc, args, 1), nullptr);
    return result;
}

void Stmt_Walk(CInstance* self, CInstance* other, int from, int to, StmtWalkCarry* carry) {
    StackTraceFrame frame("kxl_Script_execute_function_ext", 0);
    ArrayOwnerScope owner;
    const bool element = Stmt_IsElement(self);
    StmtWalkScope walk(self);
    const StmtMemberMemo& memo = g_stmtMemberMemo;
    const bool opens = self != memo.self || MemberCells_FreedCount() != memo.freed;
    // The indices where nothing starts are read with this instance's cells
    // kept; each statement then keeps them in a scope of its own.
    StmtStatementScope passing(self);
    // Declared before the walk's index and members, whose writes at the
    // walk's end look cells up too.
    HandedOnCells handed(self, opens, from, to);
    WalkIndex index(self);
    QuickMembers quick(self, index);
    Stretch stretch;
    bool found = false;
    // The reference walk carries nothing from one pass to the next.
    if (carry && Stmt_ReferenceWalk()) carry = nullptr;
    if (carry && carry->held && carry->self == self) {
        Stmt_NoteFastForm();
        static_cast<StmtWalkFacts&>(stretch) = carry->facts;
        found = true;
    }
    if (carry) carry->held = false;
    // What stands as the walk ends goes to the next pass; anything else that
    // ran since the facts were found leaves nothing carried.
    const auto handOn = [&] {
        if (!carry) return;
        carry->held = !quick.Flush() && found;
        carry->self = self;
        carry->facts = stretch;
    };
    // A pass that ends with the facts standing may run the body again at
    // once, the loop's own step between two passes taken by the loop's
    // answer; the walk then starts over at its first index.
    const int first = from < 0 ? 0 : from;
    // How many times the facts were found, and how many when the loop last
    // ran the body again: the same count tells the facts stood since.
    int finds = 0, findsAgain = -1;
    const auto againAtOnce = [&] {
        using Again = StmtWalkCarry::Again;
        if (!found || first >= to || !carry || !carry->again) return false;
        const bool stood = finds == findsAgain;
        Again answer = carry->again(carry->loop, stretch.controller, stood, false);
        if (answer == Again::Reading) {
            // The step's guard reads its clock with the members as the walk's
            // end writes them; what that wrote is looked up anew next pass.
            if (quick.Flush()) found = false;
            answer = carry->again(carry->loop, stretch.controller, stood, true);
        }
        if (answer != Again::Yes) return false;
        findsAgain = finds;
        return true;
    };
    for (int i = first; i < to || (againAtOnce() && (i = first, true)); ++i) {
        if (!found) {
            ++finds;
            stretch = Stretch();
            stretch.controller = Stmt_Controller();
            stretch.program = Stmt_ProgramOf(self);
            const RValue* marks = Stmt_Member(self, g_var_tok_ok);
            const RValue* tok = Stmt_Member(self, g_var_tok);
            stretch.marks = marks && marks->Kind() == VALUE_ARRAY ? marks->pArray : nullptr;
            stretch.tok = tok && tok->Kind() == VALUE_ARRAY ? tok->pArray : nullptr;
            stretch.tablesSet = !Unset(self, g_var_vari) && !Unset(self, g_var_val) &&
                                !Unset(stretch.controller, g_var_vari) && !Unset(stretch.controller, g_var_val);
            found = true;
        }
        RValueArray* marks = stretch.marks;
        // On a compiled code the cells of tok_ok are not read: the program's
        // bytes were made from them, in the very array the program serves,
        // whose cells are numbers that nothing writes once it is made
        // (Stmt_CompileProgram). So the walk reads neither the array's
        // length nor a start's cell, which an element's walk would wait on,
        // each its own line, at every frame.
        const int cells = !marks ? 0 : stretch.program ? stretch.program->StartCells() : Array_Length(marks);
        if (marks) {
            // The indices where no statement starts, a number other than 1,
            // only pass: their last one is what `j` would hold.
            const int end = to < cells ? to : cells;
            int passed = i;
            if (const StmtProgram* program = stretch.program) {
                // The same cells read from the compiled program's bytes, where
                // a start its block marks hide only passes too.
                const uint8_t* bytes = program->Bytes();
                int hidden = -1;
                while (passed < end && (bytes[passed] & StmtProgram::kShownStartMask) != StmtProgram::kStart) {
                    if (bytes[passed] & StmtProgram::kStart) hidden = passed;
                    ++passed;
                }
                // What the text walk leaves in `tkk` where its last start
                // met is a hidden one (a skipped block's last statement);
                // a start a loop's rest mark hides is passed as before.
                if (hidden >= 0 && (bytes[hidden] & StmtProgram::kShownStartMask) ==
                                       (StmtProgram::kStart | StmtProgram::kSkipMark))
                    quick.Hidden(hidden);
            } else {
                const RValue* cells = Array_ElementAt(marks, 0);
                while (passed < end && cells[passed].Kind() == VALUE_NUMBER && cells[passed].val != 1) ++passed;
            }
            if (passed != i) {
                index.Passed(passed - 1);
                i = passed;
                // The pass ends here: the loop's step follows, as after its last statement.
                if (i >= to) {
                    --i;
                    continue;
                }
            }
        }
        // A compiled code's start here is one its byte shows (the bytes
        // passed every other index), a cell that holds the number 1.
        static const RValue kStartCell(1);
        const RValue* start = i >= cells ? nullptr : stretch.program ? &kStartCell : Array_ElementAt(marks, i);
        // The guard was asked for the statement already, by RunQuick.
        bool guarded = false;
        if (start && start->Kind() == VALUE_NUMBER && start->val == 1) {
            const Quick ran = RunQuick(self, other, stretch, i, index, quick);
            // The guard's reading wrote the walk's members.
            if (ran != Quick::Ran || quick.Wrote()) found = false;
            switch (ran) {
            case Quick::Ran:
                g_stmtWalkCounts.compiled += stretch.program != nullptr;
                quick.Ran(i);
                if (element && Stmt_InstanceGone(self)) return;
                continue;
            case Quick::Stopped: return;
            case Quick::Guarded: guarded = true; break;
            case Quick::Not: break;
            }
        }
        // A mark that is no number is read by the runtime's conversion, which
        // may raise: `j` holds the index by then.
        if (start && start->Kind() != VALUE_NUMBER) {
            quick.Flush();
            index.Starts(i);
            found = false;
        }
        if (!MarksAStart(start)) {
            index.Passed(i);
            continue;
        }
        quick.Flush();
        found = false;
        StmtStatementScope statement(self);
        index.Starts(i);
        // A walk held too long, or a quit signal, runs no further statement.
        if (!guarded && !Stmt_WalkGoesOn()) return;
        g_stmtWalkCounts.compiled += stretch.program != nullptr;
        const RValue tkkValue = Stmt_TokValue(self, i);
        const std::string_view tkk = Stmt_TextOf(&tkkValue);
        Stmt_Set(self, g_var_tkk, tkkValue);
        Stmt_SetNumber(self, g_var_exx, 0);
        const uint64_t takenBefore = g_taken;
        StmtLabelsRead labels(self, i);
        // An argument holding two values runs nothing of its statement: it is
        // refused as the evaluator refuses two values with no operator between.
        if (const std::string_view twoValues = Block_TwoValues(self, i); !twoValues.empty()) {
            Expr_ReportShape(self, std::string(twoValues));
            return;
        }
        const double sign = tkk == "aumenta" ? 1 : tkk == "diminuisci" ? -1 : 0;
        if (sign != 0) {
            Stmt_NoteTaken();
            Step(self, other, self, i, sign, true);
            if (element)
                if (CInstance* controller = Stmt_Controller()) Step(self, other, controller, i, sign, false);
        }
        if (Stmt_Tok(self, i + 1) == "=") {
            Stmt_NoteTaken();
            const RValue at(i);
            Stmt_CallReading(kxl_Script_var_update_direct, self, other, {&tkkValue, &at});
        }
        // A handler whose guard answers no for the tokens at j does nothing at
        // all, so it is not called, and the next handler sees what it would
        // have seen; so too a handler that tells it is idle now. The answers
        // are those kept for j while its tokens read the same
        // (statement_records.h, statements_decisions.h for a code without a
        // compiled program); j and the answers are read anew after
        // every handler that ran: it may have written tokens or moved j. A
        // handler not called changed nothing, so they hold after it.
        uint32_t pending = kAllHandlers;
        const bool reference = Stmt_ReferenceWalk();
        RValue j;
        uint32_t answers = 0;
        bool read = false;
        while (pending != 0) {
            if (!read) {
                j = RValue();
                if (const RValue* held = Stmt_Member(self, g_var_j)) j = *held;
                const int at = IndexIn(j);
                // The reference walk offers the statement to every handler:
                // each one's own first step is its guard.
                answers = kAllHandlers;
                if (at >= 0 && !reference) {
                    Stmt_NoteFastForm();
                    answers = OfferedAt(self, Stmt_ProgramOf(self), at);
                }
                read = true;
            }
            const uint32_t next = pending & answers;
            if (next == 0) break;
            const int k = std::countr_zero(next);
            pending &= ~((uint32_t(2) << k) - 1);
            if (!reference && kHandlers[k].idle && kHandlers[k].idle(self)) continue;
            RValue* argument = &j;
            RValue ignored;
            kHandlers[k].script(self, other, ignored, 1, &argument);
            read = false;
        }
        // A family that reports through `exx` took the statement as well.
        if (g_taken == takenBefore && Stmt_Number(self, g_var_exx) != 1) Stmt_NoteUntaken(self, i);
        else labels.Taken();
        // An element that destroyed itself runs no more of its code.
        if (element && Stmt_InstanceGone(self)) return;
    }
    handOn();
}

bool Debug_Takes(const StmtHead& head) { return head.first == "debug"; }

// `debug value`: shows the value's text, embedded expressions of a text
// value evaluated, without double quotes.
RValue& kxl_Script_debug_function(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_debug_function", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = IntArg(argc, args, 0);
    if (!Debug_Takes(Stmt_Head(self, j))) return result;
    Stmt_NoteTaken();
    const RValue argument = Stmt_TokValue(self, j + 1);
    RValue value = Stmt_Call(kxl_Script_calculate_string, self, other, {argument});
    const bool text = Stmt_TextOf(&value).substr(0, 1) == "\"";
    value = Stmt_Call(kxl_Script_calculate_string, self, other, {argument});
    if (text) value = Stmt_Call(kxl_Script_calculate_expression_in_string, self, other, {value});
    const std::string shown = value.Kind() == VALUE_STRING ? std::string(Stmt_TextOf(&value)) : RValue_ToText(&value);
    Stmt_Builtin(g_fn_show_message, self, {Stmt_Text(Stmt_ReplaceAll(shown, "\"", ""))});
    return result;
}
