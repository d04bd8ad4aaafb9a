// The text commands' arguments read by expressions kept for them.
//
// A command in a loop meets the same argument texts at every pass, and the
// evaluation of a name through the general evaluator is most of what a
// position or a text costs. So on the compiled walk each argument a
// statement writes keeps an expression of its own (ExprKept,
// expressions_compiled.h) in its code's compiled program, by the
// statement's start and the argument's slot; its value is exactly the
// evaluator's for the text (the outermost call); where its compiled run
// gives up, the caller runs the evaluator as ever. A code without a program,
// and the reference walk, keep nothing.
#pragma once

#include <string_view>

#include "runtime/core/value.h"

class CInstance;

// The value calculate_string gives `text`, the argument slot `slot` of the
// command at j, by its kept compiled form: false, with nothing done, where
// the evaluator must run.
bool TextArg_KeptValue(CInstance* self, CInstance* other, int j, int slot, std::string_view text, RValue* value);
