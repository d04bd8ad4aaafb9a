// The interpreting instance's state as the statement scripts touch it: the
// token array, the variable table and the statement protocol all live in
// instance variables of the run controller or of an element, so the command
// families written as scripts read the same values. These helpers read a
// member without copying its text and write through the runtime's variable
// write, which keeps arrays' copy-on-write and the collector's barrier.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/compiled_code.h"
#include "app/interpreter/program_table.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/array.h"
#include "runtime/core/member_cells.h"
#include "runtime/core/value.h"

class CInstance;

// Objects and rooms as the game data numbers them.
constexpr int kObjectMainCodeCtrl = game_object::main_code_ctrl;
constexpr int kObjectEsemplare = game_object::esemplare;
constexpr int kRoomIntro = game_room::Intro;
constexpr int kRoomEditor = game_room::Editor;
constexpr int kRoomMain = game_room::main_room;
// The sound every run-time error report starts with.
constexpr int kSoundError = game_sound::suono_errore;

// Block marks, which the text walk writes into the tokens of a code not
// compiled: a marked token equals no statement or command word.
inline constexpr std::string_view kIfSkipMark = "<--d-->";
inline constexpr std::string_view kWhileMark = "<--w-->";

// Whether the token, its block marks aside, is a quoted text. A text is a
// value and nothing else: no scan for statements, braces or words looks
// inside it, whatever it holds.
inline bool Stmt_IsText(std::string_view token) {
    for (bool marked = true; marked;) {
        marked = false;
        for (std::string_view mark : {kIfSkipMark, kWhileMark})
            if (token.starts_with(mark)) {
                token.remove_prefix(mark.size());
                marked = true;
            }
    }
    return !token.empty() && token.front() == '"';
}

// The member cells kept for the instance whose statements run (see
// statements_state.cpp): every family reads the same members again and
// again, so a kept cell is read here, inline.
struct StmtMemberMemo {
    static constexpr int kSlots = 4096;
    static constexpr int kFirstSlot = 100000;  // VARIABLE_SLOT_BASE, instance variables' first id
    CInstance* self = nullptr;
    uint32_t freed = 0;
    uint32_t round = 1;
    uint32_t stamps[kSlots] = {};
    RValue* cells[kSlots] = {};
    // The slots this round found, in the order found, up to kFoundMost:
    // what a walk hands on to its instance's next walk (StmtKeptCells,
    // statement_records.h).
    static constexpr int kFoundMost = 24;
    int foundCount = 0;
    uint16_t found[kFoundMost] = {};
};
extern StmtMemberMemo g_stmtMemberMemo;
// The kept cells of an instance's walk for its next walk (statement_records.h).
struct StmtKeptCells;
// The cells the round of `self` found, kept; nothing where the round is
// another instance's, or the reference walk's.
void Stmt_KeepMemberCells(CInstance* self, StmtKeptCells& kept);
// The kept cells taken into the round of `self` where they still hold.
void Stmt_TakeMemberCells(CInstance* self, const StmtKeptCells& kept);
// An instance whose owed writes (QVInlineMembers::due) are marked with this
// value owes them only to members its next walk's kept cells do not hold, as
// its owner found when it put them off (Stmt_KeptCellsHoldNone): that walk
// takes its kept cells all the same, and the first lookup of any other
// member still makes the writes first. The kept cells change only as a walk
// ends, to those its round took and found, and any it found by a lookup made
// the writes: so while the mark stands they still hold none of them.
constexpr uint32_t kStmtDueBesideKeptCells = 2;
// Members by their slots, as Stmt_KeptCellsHoldNone asks about them: made
// once the members' ids are given.
struct StmtMemberSlots {
    uint64_t bits[StmtMemberMemo::kSlots / 64] = {};
    const NameIdRecord* const* members = nullptr;
    int count = 0;
};
StmtMemberSlots Stmt_MemberSlots(const NameIdRecord* const* members, int count);
// Whether the next walk of `self` will take kept cells as it opens its round
// (they are there and still hold) and none of them is a cell of `slots`.
bool Stmt_KeptCellsHoldNone(CInstance* self, const StmtMemberSlots& slots);
// Stmt_Member where no kept cell answers: the runtime's lookup, kept.
RValue* Stmt_MemberLookedUp(CInstance* self, const NameIdRecord& variable);
// The own member of the instance, or null when it was never written.
inline RValue* Stmt_Member(CInstance* self, const NameIdRecord& variable) {
    const StmtMemberMemo& memo = g_stmtMemberMemo;
    const uint32_t at = uint32_t(variable.id) - uint32_t(StmtMemberMemo::kFirstSlot);
    if (self && self == memo.self && at < uint32_t(StmtMemberMemo::kSlots) && memo.stamps[at] == memo.round &&
        MemberCells_FreedCount() == memo.freed)
        return memo.cells[at];
    return Stmt_MemberLookedUp(self, variable);
}
// The kept cells dropped: a new round for `self` starts with none.
void Stmt_StartMemberRound(CInstance* self);
// While statements of `self` run, the member cells their reads find are kept
// from one statement to the next (see statements_state.cpp); scopes nest
// with the statements, and a statement of another instance starts afresh.
class StmtStatementScope {
public:
    explicit StmtStatementScope(CInstance* self) : m_outer(g_stmtMemberMemo.self) { Start(self); }
    // The enclosing statement goes on with its own instance's cells.
    ~StmtStatementScope() { Start(m_outer); }
    StmtStatementScope(const StmtStatementScope&) = delete;
    StmtStatementScope& operator=(const StmtStatementScope&) = delete;

private:
    // A statement of `self` starts: the cells kept serve on where they are
    // still this instance's; anything else starts a new round.
    static void Start(CInstance* self) {
        const StmtMemberMemo& memo = g_stmtMemberMemo;
        if (self && self == memo.self && MemberCells_FreedCount() == memo.freed) return;
        Stmt_StartMemberRound(self);
    }

    CInstance* m_outer;
};
// An element of an array member; null when the member is no array or the
// index lies outside it. Reads past the end are how the statement scans end.
// Inline: the walk reads tok_ok at every index and tok at every statement.
inline const RValue* Stmt_ElementAt(CInstance* self, const NameIdRecord& variable, int index) {
    const RValue* member = Stmt_Member(self, variable);
    if (!member || member->Kind() != VALUE_ARRAY || !member->pArray) return nullptr;
    if (index < 0 || index >= Array_Length(member->pArray)) return nullptr;
    return Array_ElementAt(member->pArray, index);
}
int Stmt_ArrayLength(CInstance* self, const NameIdRecord& variable);
// A value's text without a copy; the empty text for any other kind.
inline std::string_view Stmt_TextOf(const RValue* value) {
    if (!value || value->Kind() != VALUE_STRING || !value->pRefString) return {};
    return {value->pRefString->m_text, value->pRefString->Length()};
}
// tok[index] (or another text array's element) as text, "" past the end.
std::string_view Stmt_TextAt(CInstance* self, const NameIdRecord& variable, int index);
inline std::string_view Stmt_Tok(CInstance* self, int index) { return Stmt_TextAt(self, g_var_tok, index); }
// What a family's command guard compares, read once for its whole table:
// tok[j], tok[j+1] and whether it is "f=" (the value form), and tok[j+2]. The
// views hold while the tokens are not written, as through a guard's
// comparisons.
struct StmtHead {
    std::string_view first;
    bool valueForm;
    std::string_view phrase;
    std::string_view second;
};
StmtHead Stmt_Head(CInstance* self, int j);
// tok[index] as a value sharing the token's text (no copy), "" past the end.
RValue Stmt_TokValue(CInstance* self, int index);
// A member read as a number (the runtime's conversion; 0 when unset).
double Stmt_Number(CInstance* self, const NameIdRecord& variable);

RValue Stmt_Text(std::string_view text);
// A text value over a literal that lives as long as the program: no copy
// of the text is made.
RValue Stmt_Literal(const char* literal);
// The runtime's write of an instance variable where it comes down to a copy
// into the member's own cell: the cell holds a number or a text and takes
// one, and no managed instance's writes are checked. True with the copy
// made; false, with nothing done, where the caller must take the full write
// (and for a null cell). The caller still owes the write its note.
bool Stmt_SetPlainCell(RValue* cell, const RValue& value);
// The same for an element of the array a member's cell holds: the runtime's
// element write where it comes down to a copy (RValue_SetPlainElementInPlace).
bool Stmt_SetPlainCellElement(RValue* member, int index, const RValue& value);
void Stmt_Set(CInstance* self, const NameIdRecord& variable, const RValue& value);
// Stmt_Set of a number: the walk's counters (j, exx, a loop's pass) take one
// at every statement.
void Stmt_SetNumber(CInstance* self, const NameIdRecord& variable, double number);
void Stmt_SetElement(CInstance* self, const NameIdRecord& variable, int index, RValue value);
// Stmt_SetElement of a text given by its bytes: written over the element's
// own text where the runtime's element write comes down to a copy and no one
// else holds that text (RValue_SetPlainElementTextInPlace), else a text value
// made of them and written.
void Stmt_SetElementText(CInstance* self, const NameIdRecord& variable, int index, std::string_view text);
// The element's own text grown where it lies, `piece` put in at byte `at`,
// on the same terms, in a buffer the caller knows to hold `capacity` bytes
// (RValue_GrowPlainElementTextInPlace); false, with nothing done, otherwise.
// The caller still owes the element its write.
bool Stmt_GrowElementText(CInstance* self, const NameIdRecord& variable, int index, size_t at, std::string_view piece,
                          size_t capacity);
// A builtin instance variable (x, image_alpha, ...) set as a number.
void Stmt_SetBuiltin(CInstance* self, const NameIdRecord& variable, double value);

// The stored value of the program variable `name` as calculate_var finds it
// (the first entry of the name whose value is not undefined); null for none.
const RValue* Stmt_ProgramValue(std::string_view name);
// The same among the controller's entries of the name, found before.
const RValue* Stmt_ProgramValueAmong(CInstance* controller, const std::vector<int>& entries);

// What aggiorna_variabile_tramite_funzione does with a value command's
// result, for a target named outright: the entry of that name in self's
// table takes it (a number as thirty decimals), or a new entry, or, for the
// window names, the window.
void Stmt_StoreValueResult(CInstance* self, CInstance* other, std::string_view name, RValue output);
// The index in self's table of the entry that result takes, -1 where it goes
// to the window or to a new entry.
int Stmt_ValueResultEntry(CInstance* self, std::string_view name);

// The program's own table lives on the single run controller; null when
// the room has none.
CInstance* Stmt_Controller();
bool Stmt_IsElement(CInstance* self);
// An instance destroyed while its code runs: the rest of that code is not run.
bool Stmt_InstanceGone(const CInstance* self);

// A script of the interpreter called as compiled code calls another.
using StmtScript = RValue& (*)(CInstance*, CInstance*, RValue&, int, RValue**);
RValue Stmt_Call(StmtScript script, CInstance* self, CInstance* other, std::initializer_list<RValue> args);
// The same call with the caller's own values as the arguments, not copies of
// them: for a script that only reads its arguments, on the hot paths (an
// assignment, its value), where every copy of a text costs its count twice.
// The values must stay as they are until the call returns.
RValue Stmt_CallReading(StmtScript script, CInstance* self, CInstance* other, std::initializer_list<const RValue*> args);
// A builtin by its record, with self as both instances.
RValue Stmt_Builtin(const NameIdRecord& function, CInstance* self, std::initializer_list<RValue> args);

// A function of the program found by name (a builtin, or a script the game
// data declares) called with self as both instances; false, with nothing
// done, where the game has none. Services that lie outside the interpreter,
// such as the window-close capture, are reached this way.
bool Stmt_CallByName(CInstance* self, const char* name, std::initializer_list<RValue> args);
// A function of a native extension the game data declares, called by its
// name as compiled code calls one; the number 0 where the game has none.
RValue Stmt_CallExtension(CInstance* self, const char* name, std::initializer_list<RValue> args);
// The runtime's number reading of a value, without its error: false for a
// text that spells no number.
bool Stmt_TryReal(const RValue& value, double* number);

// A number as the interpreter writes results: fixed with ten decimals, then
// trailing zeros and a trailing point dropped (7, 0.3, 0.6666666667).
std::string Stmt_NumberText(double value);
// The same fixed text with its ten decimals kept (6.0000000000).
std::string Stmt_FixedText(double value);

// A run-time error of the program (run_messages.h), in the order the user meets it: the
// error sound, the modal message, the window-close capture told false, all
// sounds stopped, and the room asked for (it changes after this event).
// A run that has ended so shows nothing more, whatever the statements still
// running until its room changes report.
void Stmt_ReportRunError(CInstance* self, const std::string& message, int room);
// The statement walk's guard. Statements never give the frame back while
// they run (a loop runs all its passes within one frame), and the run shares
// the process with the editor, so the walk watches three things itself: a
// walk that has held one frame for kWalkLimitMicroseconds of the runtime's
// clock (the time modal boxes waited for their answers left out), counted
// over all the walks of the frame (the program's and every element's), ends
// the run with a message and the Editor room; so does a drawing the device
// had no memory for (told once, in Italian, instead of the runtime's box at
// every flush); and a quit signal stops it at once so the frame loop can end
// the program in order. Once any of them happened, every walk and loop
// running returns, and every walk of the same frame returns at once; a
// StmtWalkScope per walk marks the outermost ones.
constexpr int64_t kWalkLimitMicroseconds = 10000000;
class StmtWalkScope {
public:
    StmtWalkScope(CInstance* self);
    ~StmtWalkScope();
    StmtWalkScope(const StmtWalkScope&) = delete;
    StmtWalkScope& operator=(const StmtWalkScope&) = delete;

private:
    CInstance* m_outerWalker;
};
// The instance whose statements the innermost walk running runs (the run
// controller, or an element running its own code); null outside every walk.
// A family that evaluates its arguments with another instance as self (a
// table, an element it changes) still runs a statement of this one.
CInstance* Stmt_Walker();
// False once the running walk must stop (reported, when it is the limit,
// the first time it is seen).
bool Stmt_WalkGoesOn();
// Stmt_WalkGoesOn where it would answer true with no more done than
// counting one call off its stride (no clock read, no look at the window):
// true with that done; false, with nothing done, where the call must be made.
bool Stmt_WalkGoesOnUnread();
// Ends the run as the limit does: every walk stops for the rest of the
// frame, the message is shown (once: not when a stop came first, nor when
// the run ended with a report) and the Editor room follows.
void Stmt_StopRun(CInstance* self, const std::string& message);
// The same stop without a message, for a caller that has reported why.
void Stmt_StopWalks();

// The statement walk (the script execute_function_ext) over from <= j < to,
// for a loop that walks one body pass after pass. A repeat loop runs nothing
// of its own between two passes that a walk could notice, so what a pass's
// walk found of the instance's token arrays and of the run controller, where
// it still stood as the walk ended, is carried to the next pass in `carry`
// (null: nothing carried); a carry serves the walks of one body only.
class StmtProgram;
struct StmtWalkFacts {
    CInstance* controller = nullptr;
    // The code's compiled program (statement_records.h), null for none.
    StmtProgram* program = nullptr;
    RValueArray* marks = nullptr;  // tok_ok
    RValueArray* tok = nullptr;
    // No variable table's member is unset: reading one is an error, which
    // is reported from within the assignment's own frame on its whole path.
    bool tablesSet = false;
};
struct StmtWalkCarry {
    CInstance* self = nullptr;
    StmtWalkFacts facts;
    bool held = false;
    // A pass that ends with its facts standing, every statement run by the
    // walk itself, asks the loop whether the body runs again at once, in the
    // same walk: `again` answers Yes with what the loop does between two
    // passes done (the walk's members `j`, `tkk` and `exx`, which none of
    // that reads, wait as they do within a pass), or No, with nothing
    // done, where the loop's own path takes the step once the walk has
    // ended. Where its step's call of the guard would read the clock, it
    // answers Reading, with nothing done: the walk then writes its members
    // as its end would leave them and asks again with `written`, and the
    // step makes that call whole (a stop it meets answers No). `controller`
    // is the walk's, as Stmt_Controller() gives it now; `stood`: only
    // statements the walk runs itself, which write no token, ran since it
    // last answered Yes. Null: every pass is a walk of its own.
    enum class Again : uint8_t { No, Yes, Reading };
    Again (*again)(void* loop, CInstance* controller, bool stood, bool written) = nullptr;
    void* loop = nullptr;
};
void Stmt_Walk(CInstance* self, CInstance* other, int from, int to, StmtWalkCarry* carry);

// Whether some family took the statement the dispatcher offers: a family
// that runs one of its commands notes it (the command frame does so for
// every family that counts its arguments). See untaken_statements.h.
void Stmt_NoteTaken();
// The handlers the dispatcher offers a statement to, a bit each in the order
// of its table: worked out from the three tokens `head` holds, and as the
// compiled walk finds it kept for the statement at j.
uint32_t Stmt_Offers(const StmtHead& head);
uint32_t Stmt_OffersKept(CInstance* self, int j);

// A line of 71 underscores, which frames the offending text of a report.
const std::string& Stmt_Rule();

// Small text edits the scripts share (positions as the string builtins'
// leftmost-occurrence rules).
std::string Stmt_ReplaceAll(std::string_view text, std::string_view what, std::string_view with);
std::string Stmt_ReplaceFirst(std::string_view text, std::string_view what, std::string_view with);
// The address a program's "internet/" text names, for a picture or a sound.
// The tokenizer writes a blank after every colon, inside quoted texts too,
// so an address with a port arrives as "host: port"; no address holds a
// blank of its own, so the blanks and the quotes go.
std::string Stmt_WebAddress(std::string_view text);
inline bool Stmt_Contains(std::string_view text, std::string_view what) {
    return text.find(what) != std::string_view::npos;
}
