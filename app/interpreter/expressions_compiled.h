// A statement's value text compiled once into what its evaluation comes to
// when every operand holds a plain number: the operands' cells and the
// operators in order, the sums and products then made on numbers rather than
// on texts read and written back. Private to app/interpreter.
//
// The compiled form holds only what the text and the variable tables decide
// (the plan's cut and the rule of each piece, expressions_plan.h); it is
// valid exactly while the facts a plan is checked against stand (the
// interpreting instance and its object, the run controller, the tables'
// generation, the count of freed member cells), which its keeper checks
// before each use. Values are never kept: each run reads the cells anew, and
// any cell that is not what the compiled form expects (no text, a text that
// is no plain number, an entry that no longer holds the very text of its
// name it held, which the form keeps a count of so that no other text can
// take its place) makes the run give up with nothing done, for the evaluator
// to take the text as ever.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/interpreter/program_table.h"
#include "runtime/core/value.h"

class CInstance;
class StmtProgram;

struct ExprCompiled {
    enum class Shape : uint8_t {
        None,     // the evaluator takes every pass
        Literal,  // one piece written as it is: its text is the value
        Entry,    // one variable: its text is the value
        Named,    // one named value (a key's state, the mouse's place, the loop's count): its text is the value
        Linear,   // operands and operators, no group
        Grouped,  // operands and operators around bracket groups of them, side by side
    };
    struct Operand {
        // Group: the value of groups[index] as its own text gives it, put
        // in the group's place and read back. Repetition: the named value
        // "ripetizione", the walking program's loop counter, read anew.
        // Named: the named value of row `index` (Expr_NamedRowOf), read anew.
        enum class Kind : uint8_t { Number, Own, Program, Group, Repetition, Named };
        Kind kind = Kind::Number;
        bool negated = false;  // a lone minus before it: added, negated
        char op = 0;           // the operator after it (a minus as "+"), 0 for the last
        int index = 0;         // the entry, for Own and Program; the group, for Group
        double number = 0;     // the value, for Number
        RValue name;           // the entry's name as its table held it, for Own and Program
    };
    Shape shape = Shape::None;
    std::vector<Operand> operands;
    std::vector<std::vector<Operand>> groups;  // Grouped: each group's own operands, a linear text
    RValue literal;            // Literal: the text
    // Literal: the text is a plain number's, read as `literalNumber`.
    bool literalReadable = false;
    double literalNumber = 0;
    std::vector<int> entries;  // the controller's entries the whole text names
    bool plainName = false;    // the text is a name alone
    bool readsOwn = false, readsProgram = false;  // an operand, in a group or not, reads that table
};

// The compiled form of `text` for self as calculate_string would evaluate
// it as a statement's value (the outermost call); shape None where no pass
// can be taken without the evaluator.
void Expr_Compile(CInstance* self, CInstance* other, const std::string& text, ExprCompiled* compiled);

// The value of one run: a value text shared from a cell or the literal, or
// a number's text written into `text`.
struct ExprQuickValue {
    const RValue* shared = nullptr;
    char text[64];
    size_t length = 0;
    // The text (the shared cell's, where there is one), a plain number,
    // reads as `number` (the reductions' reading).
    bool readable = false;
    double number = 0;
};
// One run of a compiled form whose facts hold; false, with nothing read into
// anything and nothing done, where the evaluator must take the text.
bool Expr_RunCompiled(CInstance* self, CInstance* controller, const ExprCompiled& compiled, ExprQuickValue* value);

// The one entry for whatever keeps an expression of its own (a statement's
// record, a command's argument): the text as the statement holds it,
// compiled at its first evaluation and again whenever the facts it was
// compiled from (ExprFacts) no longer stand. Its value is exactly the
// evaluator's for the text (calculate_string's, the outermost call), its
// errors and messages too: where the compiled form gives up, the evaluator
// runs. The reference walk always runs the evaluator. Its compiled form
// holds texts of the runtime's memory manager: whatever keeps one lets it
// go while the manager stands (with the program it belongs to), never in a
// destructor that runs at exit.
struct ExprKept {
    explicit ExprKept(std::string text_) : text(std::move(text_)) {}
    std::string text;
    ExprFacts facts;
    bool compiled = false;
    ExprCompiled form;
};
RValue Expr_EvaluateKept(CInstance* self, CInstance* other, ExprKept& kept);
// The compiled run alone of what Expr_EvaluateKept evaluates, `controller`
// and `now` as Stmt_Controller() and Expr_FactsNow give them now (one
// reading serves every expression of a statement): false, with nothing done,
// where the evaluator must take the text (always, on the reference walk).
bool Expr_RunKept(CInstance* self, CInstance* other, CInstance* controller, const ExprFacts& now, ExprKept& kept,
                  ExprQuickValue* value);
// The number Expr_RunKept's value would read as, where the kept text is a
// number written out whose compiled form stands for `now`: true with it,
// false, with nothing done, for any other (the caller then runs it).
bool Expr_KeptNumber(CInstance* controller, const ExprFacts& now, const ExprKept& kept, double* number);
// The number a run's value reads as, where it is a plain number's text.
bool Expr_QuickNumber(const ExprQuickValue& value, double* number);
// A value's text just written in place into `record`: while the record holds
// those very bytes, a compiled run reads it as the number they spell.
void Expr_NoteWrittenNumber(const RefCountedString* record, const ExprQuickValue& value);

// An assignment `name = ...` at j taken whole by its compiled form, its value
// going in place into self's own entry, in two steps: its value found, which
// only reads (false, with nothing done, where the statement must take its
// whole path; `cells` are tok[j], tok[j + 1] and tok[j + 2], `controller` is
// Stmt_Controller() as it is now, `program` self's compiled program or
// null), then written (false, with nothing done, where the write is no plain
// copy into the entry's cell). Nothing of the program's may be written
// between the two.
inline constexpr uint32_t kUnknownAnswers = ~uint32_t(0);
struct StmtQuickAssignment {
    int entry = -1;  // -1: the name has no entry to take the value
    ExprQuickValue value;
    // Kept beside the statement's compiled form while its three tokens hold
    // the texts they held: what the walk's handlers answer for them, for
    // the walk to keep (kUnknownAnswers until then).
    uint32_t* answers = nullptr;
};
bool Stmt_AssignQuickValue(CInstance* self, CInstance* controller, const StmtProgram* program, const RValue* cells,
                           int j, StmtQuickAssignment* found);
bool Stmt_AssignQuickWrite(CInstance* self, const StmtQuickAssignment& found);
// How many times an assignment was compiled (its entries found and its value
// compiled) since the process began.
uint64_t Stmt_AssignmentsCompiled();
