// The facts about the running program that every operand of one expression
// shares (is the interpreter an element, which run controller holds the
// program variables, does any element exist), looked up once per expression
// and only when an operand needs them. Private to app/interpreter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/interpreter/expressions.h"

class CInstance;

struct OperandScope {
    OperandScope(CInstance* self_, CInstance* other_) : self(self_), other(other_) {}

    CInstance* self;
    CInstance* other;

    bool SelfIsElement();
    // The run controller, or null while none exists.
    CInstance* Controller();
    bool ElementExists();

private:
    int m_selfIsElement = -1;
    int m_elementExists = -1;
    bool m_controllerKnown = false;
    CInstance* m_controller = nullptr;
};

// One operand resolved with the scope's facts; false for the empty operand.
bool Expr_ResolveIn(OperandScope& scope, const std::string& operand, std::string* value);

// How one operand resolves, found by the same rules in the same order as
// Expr_ResolveIn, so that an expression met again resolves its operands
// without searching the variable tables. A rule holds only while what it was
// found from is as it was: the interpreting instance and its object, the run
// controller, and the names in the variable tables (see expressions_plan.h).
// Values are never kept: every use reads the entry, the property or the
// named value anew.
struct OperandRule {
    enum class Kind : uint8_t {
        Search,        // everything again, as Expr_ResolveIn does (element forms, no controller)
        AsWritten,     // an operator or a number form: the operand itself
        Property,      // the interpreting element's property (index: its row)
        OwnEntry,      // the interpreting instance's own table (index: the entry)
        ProgramEntry,  // the run controller's table (index: the entry)
        Named,         // no table has the name: the named values
    };
    Kind kind = Kind::Search;
    int index = 0;
};
OperandRule Expr_RuleOf(OperandScope& scope, const std::string& operand);
bool Expr_ResolveBy(OperandScope& scope, const OperandRule& rule, const std::string& operand, std::string* value);

// The splitter's cut of a text before any piece is resolved (see
// expressions_tokens.cpp): the cells of its token array and the pieces that
// fill cells 1 .. k. A text holding a line break has no piece.
struct ExprPieces {
    size_t cellCount = 6;
    std::vector<std::string> pieces;
};
ExprPieces Expr_Pieces(const std::string& text);
// Cells 1 .. k of tokens (empty, as many as the cut's cellCount) take the
// pieces' values, each by its rule (rules null: Expr_ResolveIn), and a lone
// minus then becomes the addition of the negated operand.
void Expr_ResolvePieces(OperandScope& scope, const std::vector<std::string>& pieces, const OperandRule* rules,
                        ExprTokens& tokens);
