// What the evaluator can work out once for an expression text and use on
// every later pass: the edits of its first step, how the splitter cuts it,
// and how each piece resolves. Private to app/interpreter.
//
// Plans are kept by the text itself, never by the token that held it. A
// token rewritten at run time (a rewriter, the skip marks of `se`, the rest
// marks of a loop) holds another text and so meets another plan; what the
// text decides (its edits, its cut) cannot go stale. What the variable tables
// decide (which rule finds each name, whether the text names a program
// variable) is kept with the facts it was found from: the interpreting
// instance and its object, and the tables' facts (StmtTableFacts: the run
// controller, the count of writes to any table's names or size and the
// count of member cells given back, which moves when an instance goes). Any
// of them changed, the rules are found again before the plan is used.
#pragma once

#include <string>
#include <vector>

#include "app/interpreter/expressions_scope.h"

struct ExprPlan {
    std::string prepared;  // the text after the evaluator's first edits
    bool grouped = false;  // prepared holds a "[" group
    bool bracketsPair = true;  // prepared holds as many "]" as "["
    bool extraOperator = false;  // prepared holds an operator too many (Expr_HasExtraOperator)
    ExprPieces cut;        // prepared's pieces
    std::vector<OperandRule> rules;
    std::vector<int> entries;  // the program's entries the text itself names, in order
};

// The plan of `text` as the evaluator's outermost call meets it for
// scope.self, found again where the tables changed; null for a text too
// long to keep. `prepare` is the evaluator's first step, a function of the
// text alone.
const ExprPlan* Expr_PlanOf(OperandScope& scope, const std::string& text, std::string (*prepare)(std::string));

// Cells 1 .. k of tokens take the values of the plan's pieces, each by its
// rule, as Expr_Tokenize would give them for the prepared text.
void Expr_ResolvePlanned(OperandScope& scope, const ExprPlan& plan, ExprTokens& tokens);
