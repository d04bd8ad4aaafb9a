// Expressions of ORVENA programs: the values of operands, the token array of
// an arithmetic text, number reading of value texts, the permissive
// evaluator and the parts written between "<" and ">" inside texts.
//
// Values are texts throughout: a number is its decimal text, a text value
// keeps its double quotes. Every function here runs on the interpreting
// instance (self), whose variables and properties the operands may name, and
// is called for each operand of each statement: they work on std::string and
// read the runtime once per value they need, never per character.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CInstance;
struct RValue;

// The number an argument text stands for; every other value reads as 0 and
// nothing makes the reading fail. A number value comes back as it is (0 for
// not-a-number and the infinities).
double Expr_StringIsReal(const RValue& value);
double Expr_StringIsReal(const std::string& text);

// The runtime's text of a number: whole numbers as their digits, any other
// number with exactly two decimals, "NaN", "inf", "-inf".
std::string Expr_NumberText(double value);
// A value's text as the runtime's `string` writes it ("undefined" for the
// undefined value).
std::string Expr_ValueText(const RValue& value);

// A script's argument as the interpreter's scripts read it: one that is
// missing reads as undefined; the text form is Expr_ValueText of it.
const RValue& Expr_Argument(int argc, RValue** args, int i);
std::string Expr_TextArgument(int argc, RValue** args, int i);

// The value text of one operand: the interpreting element's properties,
// operators and number forms as written, another element's property or local
// variable ("|x_del_palla", "punti_del_palla"), program variables, and last
// the named values (truth words, random values, window and mouse values, key
// states, notes, constants). False for the empty operand, which has no value.
bool Expr_ResolveOperand(CInstance* self, CInstance* other, const std::string& operand, std::string* value);
// The named values alone; "0" for a non-empty text that names nothing.
bool Expr_NamedValue(CInstance* self, CInstance* other, const std::string& operand, std::string* value);
// The row of the vocabulary a compiled expression reads the operand's value
// from at each run (Expr_NamedRowValue, the very text Expr_NamedValue gives);
// -1 for a text that names nothing and for the values drawn at random,
// which a run that gave up after reading would draw again.
int Expr_NamedRowOf(std::string_view operand);
void Expr_NamedRowValue(CInstance* self, int row, std::string* value);
// Whether the operand is a name of that vocabulary (a key's state among
// them), and each of its names but the keys' states, for the checks before
// a run.
bool Expr_IsNamed(std::string_view operand);
std::vector<std::string_view> Expr_FixedNames();

// The token array of an expression text: cell 0 empty, the resolved pieces
// from cell 1 on (operators in cells of their own, a subtraction carried as
// "+" and the negated operand), spare cells empty. A text ending in an
// operator has one more piece that resolved to no value: undefinedCell names
// it (0 when every cell holds a text; its text is empty).
struct ExprTokens {
    std::vector<std::string> cells;
    int undefinedCell = 0;

    bool IsUndefined(int index) const { return index == undefinedCell && index != 0; }
};
ExprTokens Expr_Tokenize(CInstance* self, CInstance* other, const std::string& text);
// The number of pieces the splitter finds in the joined text of the cells.
int Expr_CountPieces(const std::vector<std::string>& cells);
// The cells that hold a non-empty text, in their order.
std::vector<std::string> Expr_RemoveEmptyCells(const std::vector<std::string>& cells);

// Evaluates an arithmetic text without ever stopping the run: a malformed
// expression gives a quoted failure text instead.
std::string Expr_EvaluatePermissive(CInstance* self, CInstance* other, const std::string& text);

// The text with every part written between "<" and ">" filled in with its
// value; a text carrying the cipher mark only loses the mark.
std::string Expr_FillInText(CInstance* self, CInstance* other, const std::string& text);
// While one stands, the parts filled in are a statement's argument's: each
// part's evaluation goes by the statement's kept expression for it
// (Block_Evaluate, command_block.h), keyed from `key` on in the order the
// parts are met, which a statement's text keeps from run to run. The parts'
// values are those of the general road.
struct ExprKeptParts {
    ExprKeptParts(CInstance* owner, int j, int key);
    ~ExprKeptParts();
    ExprKeptParts(const ExprKeptParts&) = delete;
    ExprKeptParts& operator=(const ExprKeptParts&) = delete;
    CInstance* owner;
    int j;
    int key;
    ExprKeptParts* outer;
};

// The strict evaluator and the variable lookup of the statement executor,
// called as the scripts they are. The evaluator's value text, or false when
// it gave no value; the variable's value text, or "no var".
bool Expr_CalculateString(CInstance* self, CInstance* other, const std::string& text, std::string* value);
// The evaluator's report of a text whose operators and values do not
// alternate (an operator too many, two values with only blanks between):
// the box, then the run ends as the evaluator's own report ends it.
void Expr_ReportShape(CInstance* self, const std::string& text);
// The evaluator's report of a text and a number, or two texts, that the
// runtime cannot compute together (a text minus a number): the box, then
// the run ends.
void Expr_ReportMixture(CInstance* self, const std::string& text);
std::string Expr_CalculateVar(CInstance* self, CInstance* other, const std::string& name);
