// The program's variables: a table of names (`vari`) and value texts (`val`)
// on the interpreting instance, `vari_size` entries in use. The run
// controller's table is the program's; an element keeps its own table for
// the names only its code uses, and its assignments reach the program's
// table too. Entries are never removed during a run.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/interpreter/element_properties.h"
#include "app/interpreter/expressions_compiled.h"
#include "app/interpreter/statement_records.h"
#include "app/interpreter/statements_state.h"
#include "app/interpreter/walk_form.h"
#include "runtime/core/array.h"
#include "runtime/core/instance.h"
#include "runtime/core/member_cells.h"
#include "runtime/core/stack_trace.h"
#include "runtime/core/value_print.h"
#include "runtime/lib/string_ops.h"
#include "runtime/script/js_exception.h"
#include "runtime/script/script_world.h"

namespace {

RValue Arg(int argc, RValue** args, int k) {
    RValue value;
    if (k < argc && args[k]) value = *args[k];
    else value.SetUndefinedNoRelease();
    return value;
}

bool IsMissing(const RValue& value) { return value.Kind() == VALUE_UNDEFINED || value.Kind() == VALUE_UNSET; }

// The text a name is compared as: a text itself, any other value its text form.
std::string NameText(const RValue& name) {
    if (name.Kind() == VALUE_STRING) return std::string(Stmt_TextOf(&name));
    return RValue_ToText(&name);
}

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Where each name stands in the program's table (the run controller's).
// Every read of a program variable looks a name up, and every element made
// adds its name to this table, so a walk over the table per lookup made
// runs with many elements quadratic. The index follows the table through
// the writes to `vari` (Stmt_NoteVariableWrite, called by the variable-write
// helpers): entries written at or past its end are taken in at the next
// lookup; any other write, a new array or another controller drops it, and
// the next lookup builds it again. Elements' own tables are short and are
// walked.
struct TableIndex {
    const CInstance* owner = nullptr;
    const RValueArray* names = nullptr;
    int indexed = 0;  // entries 0 .. indexed - 1 are in positions
    std::unordered_map<std::string, std::vector<int>, TextHash, std::equal_to<>> positions;  // ascending
};
TableIndex g_index;

uint32_t g_tablesGeneration = 0;

// The index of the controller's current `vari`, brought up to date; null
// for any other table or one that is no array.
const TableIndex* IndexOf(CInstance* table) {
    if (!table || Stmt_ReferenceWalk() || table != Stmt_Controller()) return nullptr;
    const RValue* member = Stmt_Member(table, g_var_vari);
    if (!member || member->Kind() != VALUE_ARRAY || !member->pArray) return nullptr;
    const RValueArray* names = member->pArray;
    const int length = Array_Length(names);
    if (g_index.owner != table || g_index.names != names || g_index.indexed > length) {
        g_index.positions.clear();
        g_index.owner = table;
        g_index.names = names;
        g_index.indexed = 0;
    }
    for (; g_index.indexed < length; ++g_index.indexed) {
        const RValue* entry = Array_ElementAt(const_cast<RValueArray*>(names), g_index.indexed);
        if (entry->Kind() != VALUE_STRING) continue;
        const std::string_view name = Stmt_TextOf(entry);
        auto found = g_index.positions.find(name);
        if (found == g_index.positions.end()) found = g_index.positions.emplace(std::string(name), std::vector<int>()).first;
        found->second.push_back(g_index.indexed);
    }
    return &g_index;
}

// The index of the first entry named `name` from `from` among the first
// `size` of the instance's table, or -1.
int FindEntry(CInstance* table, std::string_view name, int from, int size) {
    if (from < 0) from = 0;
    if (const TableIndex* index = IndexOf(table)) {
        auto found = index->positions.find(name);
        if (found == index->positions.end()) return -1;
        const std::vector<int>& at = found->second;
        auto k = std::lower_bound(at.begin(), at.end(), from);
        return k != at.end() && *k < size ? *k : -1;
    }
    // The names' array is looked up once: every read of a variable walks it.
    const RValue* names = Stmt_Member(table, g_var_vari);
    if (!names || names->Kind() != VALUE_ARRAY || !names->pArray) return -1;
    const int length = Array_Length(names->pArray);
    if (size > length) size = length;
    for (int k = from; k < size; ++k) {
        const RValue* entry = Array_ElementAt(names->pArray, k);
        if (entry && entry->Kind() == VALUE_STRING && Stmt_TextOf(entry) == name) return k;
    }
    return -1;
}

RValue Evaluate(CInstance* self, CInstance* other, const RValue& text) {
    return Stmt_CallReading(kxl_Script_calculate_string, self, other, {&text});
}

RValue IsReal(CInstance* self, CInstance* other, const RValue& value) {
    return Stmt_Call(kxl_Script_string_is_real, self, other, {value});
}

enum class WindowName { None, Width, Height, Background, Caption };

WindowName WindowNameOf(std::string_view name) {
    if (name == "larghezza_finestra") return WindowName::Width;
    if (name == "altezza_finestra") return WindowName::Height;
    if (name == "colore_sfondo") return WindowName::Background;
    if (name == "nome_finestra") return WindowName::Caption;
    return WindowName::None;
}

const ElementProperty* PropertyOf(std::string_view name) {
    const ElementProperty* property = ElementProperty_Of(name);
    return property && property->assigned ? property : nullptr;
}

// A value that spells no number leaves the property as it was: the
// runtime's conversion would end the whole run for a program's typo.
void SetProperty(CInstance* self, const ElementProperty* property, const RValue& value) {
    if (!property) return;
    double number = 0;
    if (!Stmt_TryReal(value, &number)) return;
    if (property->Steps()) Stmt_Set(self, property->Followed(), RValue(number * kElementStepsPerSecond));
    else Stmt_SetBuiltin(self, property->Followed(), number);
}

void SetCaption(CInstance* self, const RValue& roomCaption, const std::string& windowCaption) {
    RValue caption = roomCaption;
    Stmt_Set(self, g_var_room_caption, caption);
    Stmt_Builtin(g_fn_window_set_caption, self, {Stmt_Text(windowCaption)});
}

// The window action of an assignment; `holder` keeps the window variables
// (the run controller when an element assigns).
void AssignWindow(CInstance* self, CInstance* other, CInstance* holder, WindowName window, int j) {
    const RValue token = Stmt_TokValue(self, j + 2);
    const std::string_view value = Stmt_TextOf(&token);
    switch (window) {
    case WindowName::Width:
        Stmt_Set(holder, g_var_larghezza_finestra, IsReal(self, other, Evaluate(self, other, token)));
        break;
    case WindowName::Height:
        Stmt_Set(holder, g_var_altezza_finestra, IsReal(self, other, Evaluate(self, other, token)));
        break;
    case WindowName::Background:
        if (value == "-1") break;
        Stmt_Call(kxl_Script___background_set_colour, self, other, {IsReal(self, other, Evaluate(self, other, token))});
        Stmt_Set(holder, g_var_griglia_visibile, RValue(0));
        break;
    case WindowName::Caption:
        SetCaption(self, Stmt_Text(value), Stmt_ReplaceAll(value, "\"", ""));
        break;
    case WindowName::None:
        break;
    }
}

// One entry named `name` takes the assignment's value.
void AssignEntry(CInstance* self, CInstance* other, CInstance* table, const ElementProperty* property, int j, int k) {
    RValue value;
    const RValue token = Stmt_TokValue(self, j + 2);
    if (Stmt_TextOf(&token) == "non") {
        RValue operand = Evaluate(self, other, Stmt_TokValue(self, j + 3));
        value = !RValue_ToBool(&operand);
    } else {
        value = Evaluate(self, other, token);
    }
    Stmt_SetElement(table, g_var_val, k, value);
    SetProperty(self, property, value);
}

// Where an assignment's name stands in a table: every entry of the name
// among the table's first vari_size, in order, and the element property the
// name stands for. An assignment runs again and again with the same name,
// and its entries stay where they are until a table's names or size are
// written (Stmt_TablesGeneration) or an instance goes (its cells given back),
// so they are found once per table and name and kept until then.
struct NameEntries {
    uint32_t tables = 0;
    uint32_t freed = 0;
    bool found = false;
    std::vector<int> at;
    const ElementProperty* property = nullptr;
};
using TableEntries = std::unordered_map<std::string, NameEntries, TextHash, std::equal_to<>>;
std::unordered_map<const CInstance*, TableEntries> g_entries;

// Where the records of the names lately assigned lie, by the assignment's
// statement index: a loop's body assigns the same few names again and again.
// A record stays where it is in its map until that map is cleared, which
// forgets these too; what a record holds is checked as before.
struct RecentEntry {
    const CInstance* table = nullptr;
    std::string name;
    NameEntries* entries = nullptr;
};
constexpr size_t kRecentEntries = 64;
RecentEntry g_recent[kRecentEntries];

void ForgetRecent() {
    for (RecentEntry& recent : g_recent) recent.entries = nullptr;
}

NameEntries& RecordOf(CInstance* table, std::string_view name, int j) {
    RecentEntry& recent = g_recent[size_t(j) % kRecentEntries];
    if (recent.entries && recent.table == table && recent.name == name) return *recent.entries;
    // Every element is a table of its own: the tables of elements long gone
    // are let go now and then.
    if (g_entries.size() >= 4096) {
        g_entries.clear();
        ForgetRecent();
    }
    TableEntries& names = g_entries[table];
    auto found = names.find(name);
    if (found == names.end()) {
        // A program assigns a bounded set of names; texts made at run time
        // as targets would not be.
        if (names.size() >= 4096) {
            names.clear();
            ForgetRecent();
        }
        found = names.emplace(std::string(name), NameEntries()).first;
        found->second.property = PropertyOf(name);
    }
    recent.table = table;
    recent.name.assign(name);
    recent.entries = &found->second;
    return found->second;
}

const NameEntries& EntriesOf(CInstance* table, std::string_view name, int j) {
    NameEntries& entries = RecordOf(table, name, j);
    if (!entries.found || Stmt_ReferenceWalk() || entries.tables != g_tablesGeneration || entries.freed != MemberCells_FreedCount()) {
        entries.at.clear();
        const int size = int(Stmt_Number(table, g_var_vari_size));
        for (int k = FindEntry(table, name, 0, size); k >= 0; k = FindEntry(table, name, k + 1, size))
            entries.at.push_back(k);
        entries.tables = g_tablesGeneration;
        entries.freed = MemberCells_FreedCount();
        entries.found = true;
    }
    return entries;
}

// One pass of an assignment over the table of `table`.
void AssignInTable(CInstance* self, CInstance* other, CInstance* table, std::string_view name, int j) {
    const WindowName window = WindowNameOf(name);
    bool windowDone = false;
    if (window == WindowName::None) {
        // Every entry of the name, in order. A value that wrote a table's
        // names or size may have moved the entries after it: those are
        // found again.
        const NameEntries& entries = EntriesOf(table, name, j);
        const uint32_t tables = g_tablesGeneration;
        const ElementProperty* property = entries.property;
        // The positions are read before any value is: a value may write the
        // tables, and the kept entries with them.
        int few[8];
        std::vector<int> many;
        const size_t count = entries.at.size();
        const int* at = few;
        if (count <= std::size(few)) std::copy(entries.at.begin(), entries.at.end(), few);
        else at = (many = entries.at).data();
        for (size_t e = 0; e < count; ++e) {
            AssignEntry(self, other, table, property, j, at[e]);
            if (g_tablesGeneration == tables) continue;
            const int size = int(Stmt_Number(table, g_var_vari_size));
            for (int k = FindEntry(table, name, at[e] + 1, size); k >= 0; k = FindEntry(table, name, k + 1, size))
                AssignEntry(self, other, table, property, j, k);
            return;
        }
        return;
    }
    const int size = int(Stmt_Number(table, g_var_vari_size));
    // The names' array is looked up again only after a step that may have
    // written to the instance (which can move its members).
    const RValue* names = nullptr;
    for (int k = 0; k < size; ++k) {
        if (!names) names = Stmt_Member(table, g_var_vari);
        const RValue* entry = names && names->Kind() == VALUE_ARRAY && names->pArray && k < Array_Length(names->pArray)
                                  ? Array_ElementAt(names->pArray, k)
                                  : nullptr;
        if (entry && entry->Kind() == VALUE_STRING && Stmt_TextOf(entry) == name) {
            names = nullptr;
            AssignEntry(self, other, table, nullptr, j, k);
        } else if (window != WindowName::None && !windowDone) {
            // Repeating the action for further entries would change nothing.
            windowDone = true;
            names = nullptr;
            AssignWindow(self, other, table, window, j);
        }
    }
}

// An assignment compiled beside its statement: the entries its value goes
// to and its value's compiled form (expressions_compiled.h), so that a pass
// over a loop's body reads its operands' cells, reduces numbers and writes
// the value's text into its entry, with no plan looked up by its text, no
// operand's text copied and, where the entry alone holds its old text, no
// text made or given back.
//
// Where it is kept: a code with a compiled program keeps it in the program,
// by statement start (StmtProgram::AssignmentAt), made on the statement's
// third run and kept with the program; the two runs before, and any code
// without a program, take a side table of slots by instance and statement
// index, where two statements that share a slot take each other's place.
// So the many statements a program runs once or twice (its start, a loop of
// two passes) keep nothing beyond the slots, and a statement that runs on
// keeps a place no other takes.
//
// Why this is sound: an entry is used only while the tokens at j to j + 2
// hold the very texts it was compiled from, while the interpreting
// instance, its object and the run controller are those it was compiled
// for, and while no table's names or size were written
// (Stmt_TablesGeneration) and no member cell was given back: the very facts
// the kept entries and the plans are checked against. In the side table the
// tokens are compared at every pass (whoever rewrote a token, ran another
// program in the same instance or made an instance at a freed one's address
// needs to tell no one); in a program they are not, as no run writes a
// compiled code's tokens, and the code tokenized again, or its instance
// gone, takes the program (a walk still running it finds every record to
// compile again, Stmt_AssignmentStale).
// A statement whose target is a window name or a name with several entries,
// or whose value is "non ...", is left to the general path, as is any pass
// whose cells the compiled value cannot take; a general pass starts only
// where nothing of the compiled one was done.
struct CompiledAssignment {
    ExprFacts facts;
    bool taken = false;  // false: every pass takes the general path
    // An entry of self's own table or of the controller's: a record may
    // serve every element of a code (ExprFacts::scope), so it names the
    // table by its role, not the instance.
    struct Target {
        bool own = false;
        int entry = 0;
    };
    Target targets[2];  // at most one entry of each table: self's, then the controller's
    int targetCount = 0;
    // What the walk's handlers answered for the three tokens, a function of
    // their texts alone (kUnknownAnswers until asked), for a statement the
    // walk takes whole (Stmt_AssignQuickValue).
    uint32_t answers = kUnknownAnswers;
    const ElementProperty* property = nullptr;  // the element property the name stands for
    ExprCompiled expression;
};

// A slot of the side table: the compiled form, and what it was compiled
// from.
struct SideAssignment {
    int j = -1;
    // The texts of tok[j] and tok[j + 2] as they were, each with a count of
    // its own: while a token holds the very same text, no other text can
    // have taken its place, and no text held twice is ever changed in place.
    RValue name;
    RValue value;
    // For a statement the walk takes whole: tok[j + 1] as it was when it was
    // found to be "=" with a name that is no step statement's word, which
    // the answers were given for.
    RValue next;
    CompiledAssignment compiled;
};

}  // namespace

// A compiled program's record of an assignment: its compiled form, of the
// tokens it reads, which stand with the program.
struct StmtAssignment {
    CompiledAssignment compiled;
    // tok[j + 1] was found to be "=" with a name that is no step
    // statement's word, for a statement the walk takes whole.
    bool nextFound = false;
};

void StmtAssignmentFree::operator()(StmtAssignment* record) const { delete record; }

StmtAssignmentReads Stmt_AssignmentReadsOf(const StmtAssignment& record) {
    StmtAssignmentReads reads;
    const CompiledAssignment& compiled = record.compiled;
    const std::vector<ExprCompiled::Operand>& operands = compiled.expression.operands;
    reads.operands = operands.data();
    reads.operandBytes = operands.size() * sizeof(ExprCompiled::Operand);
    const auto add = [&](int entry) {
        for (int k = 0; k < reads.entryCount; ++k)
            if (reads.entries[k] == entry) return;
        if (reads.entryCount < StmtAssignmentReads::kMost) reads.entries[reads.entryCount++] = entry;
    };
    for (int k = 0; k < compiled.targetCount && k < 2; ++k)
        if (compiled.targets[k].own) add(compiled.targets[k].entry);
    for (const ExprCompiled::Operand& operand : operands)
        if (operand.kind == ExprCompiled::Operand::Kind::Own) add(operand.index);
    return reads;
}

void Stmt_AssignmentStale(StmtAssignment* record) {
    // No facts name the scope 0.
    record->compiled.facts = ExprFacts();
    record->nextFound = false;
}

namespace {

uint64_t g_assignmentsCompiled = 0;

// The one text record of each name the tables are given: the elements of a
// code then hold their entries' names as the very same texts, which is what
// a record compiled for one of them checks an entry by (ExprCompiled's
// operands) when another runs it. Never given back (texts of the memory
// manager); a program that makes names without end starts the set afresh.
RValue InternedName(std::string_view name) {
    static auto& interned = *new std::unordered_map<std::string, RValue>;
    if (const auto it = interned.find(std::string(name)); it != interned.end()) return it->second;
    if (interned.size() >= 8192) interned.clear();
    return interned.emplace(std::string(name), Stmt_Text(name)).first->second;
}

constexpr size_t kCompiledAssignments = 256;
// The side table. Never given back: its values hold texts of the memory
// manager, which must not be freed after the manager has gone at exit.
SideAssignment* const g_compiled = new SideAssignment[kCompiledAssignments];

// The record of a text value; null for any other value or none.
const RefCountedString* RecordOf(const RValue* value) {
    return value && value->Kind() == VALUE_STRING ? value->pRefString : nullptr;
}

void CompileAssignment(CInstance* self, CInstance* other, CInstance* controller, const RValue& nameArg,
                       const RValue* valueToken, int j, CompiledAssignment& compiled) {
    const std::string_view name = Stmt_TextOf(&nameArg), value = Stmt_TextOf(valueToken);
    ++g_assignmentsCompiled;
    compiled.facts = Expr_FactsNow(self, controller);
    compiled.taken = false;
    compiled.answers = kUnknownAnswers;
    compiled.targetCount = 0;
    compiled.property = nullptr;
    compiled.expression = ExprCompiled();
    if (!RecordOf(&nameArg) || !RecordOf(valueToken) || value == "non" || WindowNameOf(name) != WindowName::None) return;
    CInstance* tables[2] = {self, Stmt_IsElement(self) ? controller : nullptr};
    for (CInstance* table : tables) {
        if (!table) continue;
        const NameEntries& entries = EntriesOf(table, name, j);
        if (entries.at.size() > 1) return;
        if (entries.at.size() == 1) compiled.targets[compiled.targetCount++] = {table == self, entries.at[0]};
        compiled.property = entries.property;
    }
    // The entries are found before the value is compiled, as every pass reads them first.
    if (!(compiled.facts == Expr_FactsNow(self, controller))) return;
    Expr_Compile(self, other, std::string(value), &compiled.expression);
    // Compiling finds the plan, which may look names up but writes no table.
    compiled.taken = compiled.facts == Expr_FactsNow(self, controller);
}

// The side table's record for the assignment at j of self, for a code
// without a compiled program: kept by instance and index, as many elements
// run the same code at the same indexes and would take each other's places
// by index alone.
[[gnu::always_inline]] inline SideAssignment& SlotOf(CInstance* self, int j) {
    return g_compiled[(size_t(j) ^ (reinterpret_cast<uintptr_t>(self) >> 6) * 0x9E3779B1u) % kCompiledAssignments];
}

// Whether the slot was compiled from the facts that stand now: this
// statement, the facts every compiled text holds by (ExprFacts), and the
// very name and value tokens. Inlined: every quick assignment asks, and the
// call alone cost a twentieth of its time.
[[gnu::always_inline]] inline bool StillHolds(const SideAssignment& slot, CInstance* self, int j,
                                              CInstance* controller, const RValue& nameArg, const RValue* valueToken) {
    return slot.j == j && slot.compiled.facts == Expr_FactsNow(self, controller) &&
           RecordOf(&slot.name) == RecordOf(&nameArg) && RecordOf(&slot.value) == RecordOf(valueToken);
}

// The side table's compiled form of the assignment at j, compiled again
// where what it was made from no longer stands.
CompiledAssignment& SideFor(CInstance* self, CInstance* other, CInstance* controller, const RValue& nameArg, int j) {
    const RValue* valueToken = Stmt_ElementAt(self, g_var_tok, j + 2);
    SideAssignment& slot = SlotOf(self, j);
    if (!StillHolds(slot, self, j, controller, nameArg, valueToken)) {
        slot.j = j;
        slot.name = nameArg;
        slot.value = valueToken ? *valueToken : RValue();
        slot.next = RValue();
        CompileAssignment(self, other, controller, nameArg, valueToken, j, slot.compiled);
    }
    return slot.compiled;
}

// The program's compiled form of the assignment at j, made on the
// statement's third run (taken whole from the side table's slot where that
// still holds it) and compiled again where its facts moved or its program
// was dropped; null where the side table serves the statement: its earlier
// runs, and a name that is not the text of tok[j].
CompiledAssignment* KeptFor(CInstance* self, CInstance* other, CInstance* controller, StmtProgram& program,
                            const RValue& nameArg, int j) {
    const RValue* member = Stmt_Member(self, g_var_tok);
    if (!member || member->Kind() != VALUE_ARRAY || !member->pArray || j + 2 >= Array_Length(member->pArray))
        return nullptr;
    const RValue* cells = Array_ElementAt(member->pArray, j);
    // The record stands for the tokens: the name is the call's argument.
    if (RecordOf(&nameArg) != RecordOf(&cells[0])) return nullptr;
    StmtAssignment* record = program.AssignmentAt(j);
    if (record && record->compiled.facts == Expr_FactsNow(self, controller)) return &record->compiled;
    if (!record) {
        if (!program.AssignmentRunsOn(j)) return nullptr;
        record = program.KeepAssignment(j, StmtAssignmentPtr(new StmtAssignment));
        if (SideAssignment& slot = SlotOf(self, j); StillHolds(slot, self, j, controller, nameArg, &cells[2])) {
            record->compiled = std::move(slot.compiled);
            record->nextFound = RecordOf(&slot.next) && RecordOf(&slot.next) == RecordOf(&cells[1]);
            if (!record->nextFound) record->compiled.answers = kUnknownAnswers;
            // The slot is free for another statement.
            slot = SideAssignment();
            return &record->compiled;
        }
    }
    CompileAssignment(self, other, controller, nameArg, &cells[2], j, record->compiled);
    record->nextFound = false;
    return &record->compiled;
}

// The assignment at j by its compiled form; false, with nothing done, where
// the general path takes the whole statement.
bool AssignCompiled(CInstance* self, CInstance* other, const RValue& nameArg, int j) {
    if (Stmt_ReferenceWalk() || !self || j < 0 || nameArg.Kind() != VALUE_STRING) return false;
    CInstance* controller = Stmt_Controller();
    CompiledAssignment* kept = nullptr;
    if (StmtProgram* program = Stmt_ProgramOf(self)) kept = KeptFor(self, other, controller, *program, nameArg, j);
    const CompiledAssignment& compiled = kept ? *kept : SideFor(self, other, controller, nameArg, j);
    if (!compiled.taken) return false;
    Stmt_NoteFastForm();
    for (int t = 0; t < compiled.targetCount; ++t) {
        const CompiledAssignment::Target target = compiled.targets[t];
        CInstance* table = target.own ? self : controller;
        ExprQuickValue quick;
        if (!Expr_RunCompiled(self, controller, compiled.expression, &quick)) {
            if (target.own) return false;
            // Self's entry has its value: the controller's takes the general path.
            AssignInTable(self, other, table, std::string(Stmt_TextOf(&nameArg)), j);
            return true;
        }
        if (quick.shared) {
            Stmt_SetElement(table, g_var_val, target.entry, *quick.shared);
            SetProperty(self, compiled.property, *quick.shared);
        } else {
            const std::string_view text(quick.text, quick.length);
            Stmt_SetElementText(table, g_var_val, target.entry, text);
            if (compiled.property) SetProperty(self, compiled.property, Stmt_Text(text));
        }
    }
    return true;
}

// Whether the name and the next token let the walk take the statement
// whole: the step statements run before the assignment of the same
// statement.
bool TakenWhole(const RValue* cells) {
    const std::string_view name = Stmt_TextOf(&cells[0]);
    return Stmt_TextOf(&cells[1]) == "=" && name != "aumenta" && name != "diminuisci";
}

// The value of a compiled form that holds, found for the walk.
[[gnu::always_inline]] inline bool QuickFound(CInstance* self, CInstance* controller, CompiledAssignment& compiled,
                                              StmtQuickAssignment* found) {
    found->answers = &compiled.answers;
    found->entry = -1;
    if (compiled.targetCount == 0) return true;
    const CompiledAssignment::Target target = compiled.targets[0];
    if (compiled.targetCount != 1 || !target.own) return false;
    if (!Expr_RunCompiled(self, controller, compiled.expression, &found->value)) return false;
    found->entry = target.entry;
    return true;
}

// The assignment at j where its compiled form takes the pass whole and its
// value goes into self's own entry in place: the write the runtime's element
// write comes down to, with no frame of its own and nothing made or given
// back. The value is found first (Stmt_AssignQuickValue), which does nothing
// but read; false there for anything else (not yet compiled, kept facts that
// no longer hold, an element property, the controller's entry of an element,
// a value the compiled form gives up on), which the statement's whole path
// then takes.
bool QuickValue(CInstance* self, CInstance* controller, const RValue* cells, int j, StmtQuickAssignment* found) {
    const RValue& nameArg = cells[0];
    // The reference walk never asks (RunQuick).
    if (!self || j < 0 || nameArg.Kind() != VALUE_STRING || g_ManagedWriteCheck.check) return false;
    SideAssignment& slot = SlotOf(self, j);
    CompiledAssignment& compiled = slot.compiled;
    if (!compiled.taken || compiled.property || !StillHolds(slot, self, j, controller, nameArg, &cells[2]))
        return false;
    if (RecordOf(&slot.next) != RecordOf(&cells[1]) || !RecordOf(&cells[1])) {
        if (!TakenWhole(cells)) return false;
        slot.next = cells[1];
        compiled.answers = kUnknownAnswers;
    }
    return QuickFound(self, controller, compiled, found);
}

// The same for a code whose compiled program keeps its assignments: the
// record stands for the tokens, which no run writes, so only its facts are
// checked.
bool QuickValueKept(CInstance* self, CInstance* controller, const StmtProgram& program, const RValue* cells, int j,
                    StmtQuickAssignment* found) {
    if (g_ManagedWriteCheck.check) return false;
    StmtAssignment* record = program.AssignmentAt(j);
    if (!record) return false;
    CompiledAssignment& compiled = record->compiled;
    if (!compiled.taken || compiled.property || !(compiled.facts == Expr_FactsNow(self, controller))) return false;
    if (!record->nextFound) {
        if (!TakenWhole(cells)) return false;
        record->nextFound = true;
        compiled.answers = kUnknownAnswers;
    }
    return QuickFound(self, controller, compiled, found);
}

// The result of a value command stored under a window name.
void StoreWindow(CInstance* self, CInstance* other, WindowName window, const RValue& result) {
    switch (window) {
    case WindowName::Width:
    case WindowName::Height: {
        // A result below 1, or one that spells no number, gives the least size.
        double number = 0;
        RValue size = result;
        if (!Stmt_TryReal(result, &number) || number < 1) size = RValue(1);
        Stmt_Set(self, window == WindowName::Width ? g_var_larghezza_finestra : g_var_altezza_finestra, size);
        break;
    }
    case WindowName::Background:
        Stmt_Call(kxl_Script___background_set_colour, self, other, {IsReal(self, other, result)});
        Stmt_Set(self, g_var_griglia_visibile, RValue(0));
        break;
    case WindowName::Caption:
        SetCaption(self, result,
                   result.Kind() == VALUE_STRING ? Stmt_ReplaceAll(Stmt_TextOf(&result), "\"", "") : std::string());
        break;
    case WindowName::None:
        break;
    }
}

struct Declared {
    std::string name;
    std::string first;  // the token after "=", or "|not_set|"
};

}  // namespace

// Declares every variable of the instance's token array from index `first`
// on: the names in reverse order of their first declaring token, their
// first values evaluated; a name known to this instance or to the program
// is not declared again.
RValue& kxl_Script_var_inizialization(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_var_inizialization", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const RValue firstArg = Arg(argc, args, 0);
    const int first = IsMissing(firstArg) ? 0 : RValue_ToInt32(&firstArg);
    const int total = int(Stmt_Number(self, g_var_totale_tok));
    const int disegna = int(Stmt_Number(self, g_var_DISEGNA));

    CInstance* controller = Stmt_Controller();
    std::string entered(Stmt_TextOf(Stmt_Member(self, g_var_entered_vari)));
    const std::string program =
        controller && controller != self ? std::string(Stmt_TextOf(Stmt_Member(controller, g_var_entered_vari))) : std::string();

    std::vector<Declared> declared;
    std::unordered_map<std::string, size_t> seen;
    for (int i = 1; i < total; ++i) {
        const std::string_view token = Stmt_Tok(self, i);
        const bool assigned = token == "=";
        if (!assigned && token != "f=") continue;
        std::string name(Stmt_Tok(self, i - 1));
        const std::string barred = "|" + name + "|";
        if (seen.count(name) || Stmt_Contains(entered, barred) || Stmt_Contains(program, barred)) continue;
        seen.emplace(name, declared.size());
        declared.push_back({name, assigned ? std::string(Stmt_Tok(self, i + 1)) : std::string("|not_set|")});
        entered += barred;
    }
    Stmt_Set(self, g_var_entered_vari, Stmt_Text(entered));

    const int n = int(declared.size());
    Stmt_Set(self, g_var_vari_size, RValue(n));
    for (int k = 0; k < n; ++k) {
        const Declared& entry = declared[size_t(n - 1 - k)];
        Stmt_SetElement(self, g_var_vari, first + k, InternedName(entry.name));
        Stmt_SetElement(self, g_var_val, first + k, Stmt_Text(entry.first));
    }
    // The first values are worked out inside the frame's walk: a value that
    // names itself and grows at every pass ("n = n + 1 * x ^ 5.5") is stopped
    // by the frame's ten seconds, with its message, rather than holding the
    // program before its first statement for as long as it grows.
    StmtWalkScope walk(self);
    for (int k = first; k < first + n; ++k) {
        const Declared& entry = declared[size_t(n - 1 - (k - first))];
        if (!entry.first.empty() && entry.first[0] == '"') continue;
        RValue value;
        try {
            value = Evaluate(self, other, Stmt_Text(entry.first));
        } catch (const QVKXLException&) {
            value = RValue(1);
        }
        Stmt_SetElement(self, g_var_val, k, value);
    }
    // Every name assigned with "=" anywhere starts as the token of its last
    // assignment, or "0" in a token array whose loop section lies before its
    // end (as every tokenizer builds it).
    for (int t = 1; t < total; ++t) {
        if (Stmt_Tok(self, t) != "=") continue;
        auto found = seen.find(std::string(Stmt_Tok(self, t - 1)));
        if (found == seen.end()) continue;
        const int k = first + (n - 1 - int(found->second));
        Stmt_SetElement(self, g_var_val, k, total < disegna ? Stmt_Text(Stmt_Tok(self, t + 1)) : Stmt_Text("0"));
    }
    Stmt_Set(self, g_var_vari_size, RValue(first + n));
    return result;
}

const RValue* Stmt_ProgramValue(std::string_view name) {
    CInstance* controller = Stmt_Controller();
    if (!controller) return nullptr;
    const int size = int(Stmt_Number(controller, g_var_vari_size));
    for (int k = FindEntry(controller, name, 0, size); k >= 0; k = FindEntry(controller, name, k + 1, size))
        if (const RValue* value = Stmt_ElementAt(controller, g_var_val, k); value && !IsMissing(*value)) return value;
    return nullptr;
}

const RValue* Stmt_ProgramValueAmong(CInstance* controller, const std::vector<int>& entries) {
    for (int k : entries)
        if (const RValue* value = Stmt_ElementAt(controller, g_var_val, k); value && !IsMissing(*value)) return value;
    return nullptr;
}

// The program variable's value as text ("1" for the number 1, a quoted text
// with its quotes), or "no var".
RValue& kxl_Script_calculate_var(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_calculate_var", 0);
    const RValue name = Arg(argc, args, 0);
    CInstance* controller = Stmt_Controller();
    if (IsMissing(name) || !controller) {
        RValue_SetString(&result, "no var");
        return result;
    }
    const RValue* value = Stmt_ProgramValue(NameText(name));
    if (!value) RValue_SetString(&result, "no var");
    else if (value->Kind() == VALUE_STRING) result = *value;
    else result = Stmt_Builtin(g_fn_string, controller, {*value});
    return result;
}

// The program variable's value exactly as stored, or "no var".
RValue& kxl_Script_calculate_var_image(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_calculate_var_image", 0);
    const RValue name = Arg(argc, args, 0);
    CInstance* controller = Stmt_Controller();
    const int size = controller ? int(Stmt_Number(controller, g_var_vari_size)) : 0;
    const int k = controller && !IsMissing(name) ? FindEntry(controller, NameText(name), 0, size) : -1;
    const RValue* value = k >= 0 ? Stmt_ElementAt(controller, g_var_val, k) : nullptr;
    if (k < 0) RValue_SetString(&result, "no var");
    else if (value) result = *value;
    else result.SetUndefined();
    return result;
}

// The assignment `name = value` (or `name = non value`) of the statement at j.
RValue& kxl_Script_var_update_direct(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_var_update_direct", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    // The arguments are read where they lie: every assignment comes here.
    const RValue* nameArg = argc > 0 ? args[0] : nullptr;
    const RValue* jArg = argc > 1 ? args[1] : nullptr;
    if (!nameArg || !jArg || IsMissing(*nameArg) || IsMissing(*jArg)) return result;
    const int j = RValue_ToInt32(jArg);
    if (AssignCompiled(self, other, *nameArg, j)) return result;
    const std::string name = NameText(*nameArg);
    AssignInTable(self, other, self, name, j);
    if (Stmt_IsElement(self)) {
        if (CInstance* controller = Stmt_Controller()) AssignInTable(self, other, controller, name, j);
    }
    return result;
}

bool Stmt_AssignQuickValue(CInstance* self, CInstance* controller, const StmtProgram* program, const RValue* cells,
                           int j, StmtQuickAssignment* found) {
    return program ? QuickValueKept(self, controller, *program, cells, j, found)
                   : QuickValue(self, controller, cells, j, found);
}

uint64_t Stmt_AssignmentsCompiled() { return g_assignmentsCompiled; }

bool Stmt_AssignQuickWrite(CInstance* self, const StmtQuickAssignment& found) {
    if (found.entry < 0) return true;
    if (g_ManagedWriteCheck.check) return false;
    RValue* values = Stmt_Member(self, g_var_val);
    const ExprQuickValue& value = found.value;
    if (value.shared ? !Stmt_SetPlainCellElement(values, found.entry, *value.shared)
                     : !values || !RValue_SetPlainElementTextInPlace(values, value.text, value.length, found.entry))
        return false;
    if (value.readable) Expr_NoteWrittenNumber(Array_ElementAt(values->pArray, found.entry)->pRefString, value);
    Stmt_NoteVariableWrite(self, g_var_val, found.entry);
    return true;
}

// Stores a value command's `output_result` under the target tok[j]: into its
// entry, into a new entry, or, for the window names, into the window.
RValue& kxl_Script_aggiorna_variabile_tramite_funzione(CInstance* self, CInstance* other, RValue& result, int argc,
                                                        RValue** args) {
    StackTraceFrame frame("kxl_Script_aggiorna_variabile_tramite_funzione", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const RValue jArg = Arg(argc, args, 0);
    const int j = IsMissing(jArg) ? 0 : RValue_ToInt32(&jArg);
    RValue output;
    if (const RValue* held = Stmt_Member(self, g_var_output_result)) output = *held;
    Stmt_StoreValueResult(self, other, Stmt_Tok(self, j), output);
    return result;
}

void Stmt_StoreValueResult(CInstance* self, CInstance* other, std::string_view name, RValue output) {
    const std::string target(name);  // the name may be a view of a token the writes below replace
    if (output.Kind() != VALUE_STRING) {
        double number = 0;
        Stmt_TryReal(output, &number);
        output = Stmt_Text(String_FormatNumber(number, -1, 30));
    }
    Stmt_Set(self, g_var_output_result, output);
    Stmt_Set(self, g_var_aggiorna_variabile, RValue(0));

    // The search walks `vux` over the entries it passes: it is left at the
    // entry found, at the first for a window name, at the last where none is.
    const WindowName window = WindowNameOf(target);
    const int size = int(Stmt_Number(self, g_var_vari_size));
    const int found = Stmt_ValueResultEntry(self, target);
    if (size > 0) Stmt_Set(self, g_var_vux, RValue(window != WindowName::None ? 0 : found >= 0 ? found : size - 1));
    if (size > 0 && window != WindowName::None) {
        StoreWindow(self, other, window, output);
        return;
    }
    if (found >= 0) {
        Stmt_SetElement(self, g_var_val, found, output);
        Stmt_Set(self, g_var_aggiorna_variabile, RValue(1));
        return;
    }
    Stmt_SetElement(self, g_var_vari, size, InternedName(target));
    Stmt_SetElement(self, g_var_val, size, output);
    Stmt_Set(self, g_var_vari_size, RValue(size + 1));
    Stmt_Set(self, g_var_output_result, RValue(0));
}

int Stmt_ValueResultEntry(CInstance* self, std::string_view name) {
    if (WindowNameOf(name) != WindowName::None) return -1;
    return FindEntry(self, name, 0, int(Stmt_Number(self, g_var_vari_size)));
}

void Stmt_NoteVariableWrite(CInstance* self, const NameIdRecord& variable, int index) {
    if (variable.id == g_var_vari.id || variable.id == g_var_vari_size.id) ++g_tablesGeneration;
    if (variable.id != g_var_vari.id || self != g_index.owner) return;
    // A write at or past the index's end is read in at the next lookup.
    if (index < 0 || index < g_index.indexed) g_index.owner = nullptr;
}

uint32_t Stmt_TablesGeneration() { return g_tablesGeneration; }

StmtTableFacts Stmt_TableFactsNow(CInstance* controller) {
    return {controller, g_tablesGeneration, MemberCells_FreedCount()};
}

ExprFacts Expr_FactsNow(CInstance* self, CInstance* controller) {
    const StmtTableFacts tables = Stmt_TableFactsNow(controller);
    // Only an element's scope may be its code's: every other instance's is its own.
    const bool element = self && self->m_objectIndex == kObjectEsemplare;
    return {element ? Stmt_FactsScope(self, tables) : uintptr_t(self), self ? self->m_objectIndex : -1, tables};
}

int Stmt_FindVariable(CInstance* table, std::string_view name, int from, int size) {
    return FindEntry(table, name, from, size);
}
