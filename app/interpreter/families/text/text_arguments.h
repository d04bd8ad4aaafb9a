// The text commands' arguments read by expressions kept for them.
//
// A command in a loop meets the same argument texts at every pass, and the
// evaluation of a name through the general evaluator is most of what a
// position or a text costs. So on the compiled walk each argument text keeps
// an expression of its own (ExprKept, expressions_compiled.h), whose value is
// exactly the evaluator's for the text (the outermost call); where its
// compiled run gives up, the caller runs the evaluator as ever. The
// reference walk keeps nothing.
#pragma once

#include <string_view>

#include "runtime/core/value.h"

class CInstance;

// The value calculate_string gives `text` as a command's argument, by its
// kept compiled form: false, with nothing done, where the evaluator must run.
bool TextArg_KeptValue(CInstance* self, CInstance* other, std::string_view text, RValue* value);
// Every kept expression let go: a new run's program starts with none.
void TextArg_ForgetKept();
