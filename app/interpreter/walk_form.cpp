// The walk form chosen as the process starts (see walk_form.h).
#include "app/interpreter/walk_form.h"

#include <cstdlib>

namespace {

StmtWalkForm Initial() {
#if defined(ORVENA_REFERENCE_WALK)
    StmtWalkForm form = StmtWalkForm::Reference;
#else
    StmtWalkForm form = StmtWalkForm::Compiled;
#endif
    if (const char* chosen = std::getenv("ORVENA_WALK")) Stmt_ParseWalkForm(chosen, &form);
    return form;
}

}  // namespace

StmtWalkForm g_stmtWalkForm = Initial();
uint64_t g_stmtFastForms = 0;

void Stmt_SetWalkForm(StmtWalkForm form) {
    g_stmtWalkForm = form;
}

bool Stmt_ParseWalkForm(std::string_view text, StmtWalkForm* form) {
    if (text == "reference")
        *form = StmtWalkForm::Reference;
    else if (text == "compiled")
        *form = StmtWalkForm::Compiled;
    else
        return false;
    return true;
}
