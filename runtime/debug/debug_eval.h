// Expressions the tool compiled (watches and breakpoint conditions): a block
// of interpreter code with the fix-ups that bind it to this program's
// variables, functions and strings. Every fix-up offset is checked against
// the code's bytes, and the code itself instruction by instruction
// (vm_verify.h): a block with a fix-up outside the code or an instruction the
// check refuses is refused whole, before any of it runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class WireReader;
struct RValue;

struct CompiledExpression {
    std::vector<uint8_t> code;
    std::vector<std::string> strings;
    bool ok = false;  // read whole, every fix-up inside the code
};

// Reads one block from the request (the reader fails on a short request).
CompiledExpression Debug_ReadExpression(WireReader& in);
// Runs the expression with errors suppressed, in a frame of its own, as the
// current interpreter frame's self, other and locals when there is one (a
// stand-alone instance of the evaluations' own stands in for a self or other
// there is not); false (result unset) when the block was refused or the
// evaluation raised an error.
bool Debug_EvaluateCode(const CompiledExpression& expression, RValue* result);
// The run ends: the evaluations' own instance goes with it.
void Debug_ForgetEvaluationSelf();
// A breakpoint condition's bytes: true when it holds or cannot be evaluated.
bool Debug_EvaluateCondition(const uint8_t* bytes, int32_t length, double* value);
