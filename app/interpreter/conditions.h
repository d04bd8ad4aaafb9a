// Conditions of `se` blocks and `ripeti finche` loops. The tokens between a
// statement's keyword and the next "{" become one condition text of value
// texts, one-letter operators and square brackets:
//   comparisons  "=" equal, ">" greater, "<" less, "#" greater or equal,
//                "@" less or equal, "ù" not equal
//   logic        "n" not, "e" and, "o" or, "x" exclusive or
// which passes of the evaluator reduce to "1" or "0".
#pragma once

#include <string>

class CInstance;

// The condition of the statement whose keyword is token j of the
// interpreter's `tok`: "1", "0", or "error" once the fault has been shown
// and the return to the editor asked for (no "{" after the condition, or a
// condition that no pass can reduce).
std::string Cond_Evaluate(CInstance* self, CInstance* other, int j);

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
