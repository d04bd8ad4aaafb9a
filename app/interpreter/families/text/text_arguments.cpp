// Argument texts kept as expressions of their own (see the header).
//
// The kept expression is the statement's, in the program of the code it
// belongs to: a program is its instance's alone, and whatever an expression
// compiled from depends on beyond its text (its object, the tables) is in
// its facts, which the kept run checks before each use and compiles again
// when they moved. Its text is the slot's as the statement last gave it,
// compared at each use: a token written while the code runs gives the slot
// another text, which is compiled in its place. A code tokenized again has
// a new program, which keeps nothing yet. Nothing here holds a value from
// one run to the next.
#include "app/interpreter/families/text/text_arguments.h"

#include "app/interpreter/expressions_compiled.h"
#include "app/interpreter/statement_records.h"
#include "app/interpreter/statements_state.h"
#include "app/interpreter/walk_form.h"

bool TextArg_KeptValue(CInstance* self, CInstance* other, int j, int slot, std::string_view text, RValue* value) {
    if (Stmt_ReferenceWalk() || !self) return false;
    StmtProgram* program = Stmt_ProgramOf(self);
    if (!program) return false;
    CInstance* controller = Stmt_Controller();
    ExprQuickValue quick;
    if (!Expr_RunKept(self, other, controller, Expr_FactsNow(self, controller), program->ArgumentKept(j, slot, text),
                      &quick))
        return false;
    *value = quick.shared ? *quick.shared : Stmt_Text(std::string_view(quick.text, quick.length));
    Stmt_NoteFastForm();
    return true;
}
