// The facts about the running program that every operand of one expression
// shares (is the interpreter an element, which run controller holds the
// program variables, does any element exist), looked up once per expression
// and only when an operand needs them. Private to app/interpreter.
#pragma once

#include <string>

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
