// A token of a code rewritten between two passes, as an edit tokenized
// again would leave it: no run writes a code's tokens, so a test that wants
// a statement's tokens to say something else writes the cell and compiles
// the code again, as the tokenizer does after it writes the tokens. Every
// token stays where it was, and the statement starts with it.
#pragma once

#include "app/compiled_code.h"
#include "app/interpreter/statement_records.h"
#include "runtime/core/value.h"
#include "runtime/core/instance.h"
#include "runtime/script/variable_access.h"

inline void Test_RewriteToken(CInstance* self, int index, RValue value) {
    Variable_SetValueDirect(self, g_var_tok.id, index, &value);
    Stmt_CompileProgram(self);
}
