// The command block: the one frame every command family runs a command in.
//
// A statement reaches a family in one of two forms (positions from j, the
// index of its first token):
//
//   value form      target  f=   command  -->  (LABEL: value ) (LABEL: value ) ...
//   statement form  command -->  (LABEL: value ) ...
//
// A block counts the statement's triples (`conta_argomenti`, which keeps the
// count per statement in `mem_argn`), writes each argument slot's default
// text, walks the triples putting each known label's value text, as
// written, into its slot (a label given twice keeps the later value, an
// unknown one is skipped but still counted), then evaluates, operates and,
// in the value form, stores `output_result` into the target through
// `aggiorna_variabile_tramite_funzione` (which also turns the window names
// into window changes).
//
// What must hold: the walk visits exactly the statement's `arg_count`
// triples and never a token past them. A wider walk would read the next
// statement's tokens, whose labels would overwrite this statement's values,
// and a position past the end of `tok` must count as no label at all.
//
// Block_WalkLabels is the walk alone, for families whose commands read
// their labels in their own way (the drawing and element families);
// Block_Run is the whole frame over one row of a family's command table.
//
// The walk hands each label over as a BlockLabelToken, so that a check can
// know the labels a command reads (labels_read.h).
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/interpreter/command_rows.h"
#include "app/interpreter/labels_read.h"
#include "app/interpreter/statements_state.h"
#include "runtime/core/value.h"

class CInstance;

enum class BlockForm { Statement, Value };

// `conta_argomenti(j)`, then the count it left in `arg_count`.
int Block_Count(CInstance* self, CInstance* other, int j);

// The index in `tok` of the first triple's label.
constexpr int Block_FirstLabel(int j, BlockForm form) { return j + (form == BlockForm::Value ? 4 : 2); }

// The walk over `count` triples counted already (Block_Count), as
// Block_WalkLabels walks them.
template <class Visit>
void Block_WalkCountedLabels(CInstance* self, int j, BlockForm form, int count, Visit&& visit) {
    const int first = Block_FirstLabel(j, form);
    for (int n = 0; n < count; ++n) visit(BlockLabelToken(Stmt_Tok(self, first + 3 * n)), first + 3 * n + 1);
}
// Counts the triples and calls visit(label, valueAt) for each of them in
// order: the label token and the index in `tok` of its value token.
// Returns the count. The label texts stay valid while `tok` is unchanged.
template <class Visit>
int Block_WalkLabels(CInstance* self, CInstance* other, int j, BlockForm form, Visit&& visit) {
    const int count = Block_Count(self, other, j);
    Block_WalkCountedLabels(self, j, form, count, visit);
    return count;
}

// The value of the statement at j's argument that holds two values, a
// blank between them outside any text in quotes ("50 30": the tokenizer
// keeps a group's values in one token, Tokenizer_OneValueAGroup); empty
// when every argument holds one.
std::string_view Block_TwoValues(CInstance* self, int j);

// `fai` as the label loop leaves it after `count` triples.
constexpr int Block_FaiAfter(int count, BlockForm form) { return (form == BlockForm::Value ? 3 : 2) + 3 * count; }

// ---------------------------------------------------------------------------
// Command tables.

// One label of a command: its token as it reaches the family ("(VALORE_1:"),
// the argument slot it fills (arg1 ... arg15) and the default text written
// into the slot before the walk.
struct BlockLabel {
    const char* label;
    int slot;
    const char* defaultText;
};

// How a command finds its labels: by the walk over every triple, (the
// two rounding commands) only as the first triple's label, or (commands
// without arguments) not at all; the last two take no count and leave
// `arg_count` and `fai` as they were.
enum class BlockReading { Walk, FirstTripleOnly, None };

// What `output_result` holds once the operation is done: `string` of the
// result (an integral number without decimals, any other with two), the
// number itself (which the storing step writes with thirty decimals), or a
// text the operation made that is stored as it is; or nothing at all, the
// target keeping its value (a command that found nothing to give).
enum class BlockResult { String, Number, Text, Kept };

class BlockArgs;
struct BlockOutcome {
    RValue value;
    BlockResult form;
};
using BlockOperation = BlockOutcome (*)(const BlockArgs&);

// One row of a family's table: phrase, labels with slots and defaults, how
// the labels are read, the operation that evaluates and computes, and the
// statement form (a statement command's outcome is not stored).
struct BlockCommand {
    std::string phrase;
    std::vector<BlockLabel> labels;
    BlockOperation operate;
    BlockReading reading = BlockReading::Walk;
    BlockForm form = BlockForm::Value;
};

// A command written as its language row (command_rows.h) and its
// operation: the block runs the row's token and labels.
struct BlockRow {
    CommandRow row;
    BlockOperation operate;
    BlockReading reading = BlockReading::Walk;
    BlockForm form = BlockForm::Value;
};
// The blocks of a table of rows, in the rows' order.
std::vector<BlockCommand> Block_Commands(const std::vector<BlockRow>& rows);

// ---------------------------------------------------------------------------
// Arguments evaluated by the expressions their statement keeps.
//
// A command in a loop meets the same argument texts at every pass, and their
// evaluation by the general evaluator is most of what a command costs. So on
// the compiled walk each argument a family evaluates keeps an expression of
// its own (ExprKept, expressions_compiled.h) in the compiled program of the
// statement's code (`owner`'s: the program or an element), by the
// statement's start and a key the family gives the argument: its slot's
// number, or any other number it keeps apart from those for the texts it
// evaluates beside its slots. The value is exactly the evaluator's for the
// text (calculate_string's, the outermost call), its errors and messages
// too: where the compiled run gives up, the evaluator runs. A number written
// out (a default, say) is the compiled literal, read with no evaluation. A
// key holds the text it was last given, compared at each use: another text
// (a token written, a text the command made from parts) is compiled in its
// place, so nothing grows as the code runs. A code without a program, and
// the reference walk, keep nothing and run the evaluator as ever.
//
// calculate_string of `text` as `self`, `other` (a text held in a cell is
// handed over as it lies).
RValue Block_Evaluate(CInstance* owner, int j, int key, CInstance* self, CInstance* other, const RValue& text);
RValue Block_EvaluateText(CInstance* owner, int j, int key, CInstance* self, CInstance* other, std::string_view text);
// The keys the families give beyond the sixteen argument slots start here.
inline constexpr int kBlockKeysPastSlots = 16;
// Where an argument's kept expression is, for a family that hands it on:
// the statement at j of owner's code and the family's key; the default keeps
// nothing.
struct BlockArgument {
    CInstance* owner = nullptr;
    int j = -1;
    int key = 0;
};
inline RValue Block_EvaluateText(const BlockArgument& at, CInstance* self, CInstance* other, std::string_view text) {
    return Block_EvaluateText(at.owner, at.j, at.key, self, other, text);
}
inline RValue Block_Evaluate(const BlockArgument& at, CInstance* self, CInstance* other, const RValue& text) {
    return Block_Evaluate(at.owner, at.j, at.key, self, other, text);
}

// The running command, as its operation reads its arguments.
class BlockArgs {
public:
    BlockArgs(CInstance* self, CInstance* other, int j) : self(self), other(other), j(j) {}
    CInstance* self;
    CInstance* other;
    int j;

    // The slot's text as written (a default or the value token).
    RValue Text(int slot) const;
    // `calculate_string` of the slot's text, by the statement's kept
    // expression for the slot (Block_Evaluate).
    RValue Evaluate(int slot) const;
    // `string_is_real` of an evaluated text.
    double Convert(const RValue& evaluated) const;
    // The number argument: evaluated, then converted.
    double Number(int slot) const { return Convert(Evaluate(slot)); }
    // Every slot evaluated first, in order, then every result converted.
    std::vector<double> Numbers(std::initializer_list<int> slots) const;
    // A builtin of the runtime called with numbers, or with values.
    RValue Call(const NameIdRecord& builtin, std::initializer_list<double> numbers) const;
    RValue CallWith(const NameIdRecord& builtin, std::vector<RValue> values) const;
    // `arg_count` as the count left it.
    int Count() const;
};

// The frame over one command: (count,) defaults, labels, operation and, in
// the value form, the result stored into `tok[j]`.
void Block_Run(const BlockCommand& command, CInstance* self, CInstance* other, int j);

// The value form's command guard over a family's table, tried in table
// order: `tok[j+1]` is "f=" and `tok[j+2]` the row's phrase. The first
// matching row, or null.
const BlockCommand* Block_ValueCommand(const std::vector<BlockCommand>& table, const StmtHead& head);
// Runs the row Block_ValueCommand finds and returns true; false, touching
// nothing, when none matches.
bool Block_RunValueCommand(const std::vector<BlockCommand>& table, CInstance* self, CInstance* other, int j);

// The statement form's command guard over a family's table: `tok[j]` is
// the row's phrase.
bool Block_RunStatementCommand(const std::vector<BlockCommand>& table, CInstance* self, CInstance* other, int j);

// The family guard most families share: "ottieni" stands somewhere in
// `tok[j+2]`, and the value form names a row of the table.
bool Block_AsksForValue(const std::vector<BlockCommand>& table, const StmtHead& head);

// A command a family runs in its own way, named by its phrase: the value
// form's phrase after "f=", or the statement form's command token.
struct PhraseCommand {
    BlockForm form;
    std::string_view phrase;
    void (*run)(CInstance* self, CInstance* other, int j);
};
// The first of `commands` the statement names, or null.
const PhraseCommand* Block_FindPhrase(std::span<const PhraseCommand> commands, const StmtHead& head);

// A command a family runs in its own way, written as its language row
// (command_rows.h): the row's token is its phrase, and the run reads the
// row's labels and defaults as its family reads labels.
struct PhraseRow {
    CommandRow row;
    void (*run)(const CommandRow& row, CInstance* self, CInstance* other, int j);
    BlockForm form = BlockForm::Statement;
};
// The first of `rows` the statement names, or null.
const PhraseRow* Block_FindRow(const std::vector<PhraseRow>& rows, CInstance* self, int j);
// The same, from the statement's head (a family's guard has only that).
const PhraseRow* Block_FindRow(const std::vector<PhraseRow>& rows, const StmtHead& head);

// `string` of a value, as results are written.
RValue Block_String(CInstance* self, const RValue& value);

// The family's one argument j, as the dispatcher passes it.
int Block_StatementIndex(int argc, RValue** args);
