// Conditions of `se` blocks and `ripeti finche` loops. The tokens between a
// statement's keyword and the next "{" become one condition text of value
// texts, one-letter operators and square brackets:
//   comparisons  "=" equal, ">" greater, "<" less, "#" greater or equal,
//                "@" less or equal, "ù" not equal
//   logic        "n" not, "e" and, "o" or, "x" exclusive or
// which passes of the evaluator reduce to "1" or "0".
#pragma once

#include <memory>
#include <string>
#include <vector>

class CInstance;
struct RValue;

// The condition of the statement whose keyword is token j of the
// interpreter's `tok`: "1", "0", or "error" once the fault has been shown
// and the return to the editor asked for (no "{" after the condition, or a
// condition that no pass can reduce).
std::string Cond_Evaluate(CInstance* self, CInstance* other, int j);

// A block statement's condition compiled once (its operands kept as compiled
// values, its comparisons and logic words as steps), for the statement that
// keeps it. Its operands hold texts of the runtime's memory manager: the
// keeper lets it go while the manager stands.
struct CondKept;
struct CondKeptFree {
    void operator()(CondKept* kept) const;
};
using CondKeptPtr = std::unique_ptr<CondKept, CondKeptFree>;
// Exactly what Cond_Evaluate gives for the statement at j, its messages and
// the members it writes too, by the compiled form `kept` holds (made at the
// first call, and again whenever the condition's tokens are other texts or
// the statement another): each operand by its compiled value, and the
// outcome of the atoms' classes by the condition's table of outcomes, for
// every shape whose pieces stand where they stand whatever the values (the
// reasons are above CondKept, conditions.cpp). Any other condition, or a
// pass with a value that is no plain number or plain text, is read by
// Cond_Evaluate whole. The reference walk runs Cond_Evaluate itself.
std::string Cond_EvaluateKept(CInstance* self, CInstance* other, int j, CondKeptPtr& kept);
// The same condition decided by the compiled form alone, which only reads:
// its truth and its count of entries (what Cond_Evaluate writes into
// `pre_maxx`), or false, with nothing written, where any operand or value
// needs the evaluator or the reduction (and on the reference walk).
// `controller` is Stmt_Controller() as it is now, which a walk finds once
// for a stretch of statements that make and destroy no instance.
bool Cond_DecideKept(CInstance* self, CInstance* other, CInstance* controller, int j, CondKeptPtr& kept, bool* holds,
                     int* entries);
// The same where the last call decided this very condition and neither the
// token array nor the program's count of tokens was written since: the
// tokens are not checked again.
bool Cond_DecideKeptAgain(CInstance* self, CInstance* other, CInstance* controller, int j, CondKeptPtr& kept,
                          bool* holds, int* entries);
// What Cond_Evaluate writes for a condition so decided: `iff` and `pre_maxx`.
void Cond_NoteDecided(CInstance* self, int j, int entries);
// The count of the `ripeti per` at j, tok[j + 2], as calculate_string gives
// it, by the compiled form the block's `kept` holds (made at the first call,
// and again where the token is another text); the reference walk calls the
// evaluator itself.
RValue Cond_RepeatCountKept(CInstance* self, CInstance* other, int j, CondKeptPtr& kept);

// The condition decided at once from its entries as Cond_Evaluate gathers
// them (tb[0] unused, then each token's entry, an operand's as its value's
// text): a chain of comparisons, each of two plain numbers or of two plain
// texts (equal or not), perhaps after "non", joined by logic words, as the
// reduction decides it. False, with nothing decided, for any other.
bool Cond_DecideAtOnce(const std::vector<std::string>& tb, bool* holds);

// One reduction pass over a condition text; "1" and "0" are final. A text
// that a pass gives back unchanged can never reach a truth value.
std::string Cond_ReducePass(CInstance* self, CInstance* other, const std::string& text);

// Repeats passes until the text is "1" or "0"; "error" for a text that
// stops changing (an empty condition, a lone text value, two values without
// an operator) or that has not settled after a bounded number of passes.
std::string Cond_Reduce(CInstance* self, CInstance* other, std::string text);

// Puts the body of a finished `ripeti finche` loop back to sleep: every token
// from j + 4 up to, not including, end gets the "<--w-->" mark once.
void Cond_DeactivateWhile(CInstance* self, int j, int end);

// The older evaluator of a chain of comparisons joined by logic words, on
// the interpreter's `tb`, `maxx` and `r`; 1, 0, or -1 for an empty chain.
int Cond_EvaluateChain(CInstance* self, CInstance* other, int k);
