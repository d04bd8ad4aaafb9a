// The walk form chosen as the process starts (see walk_form.h).
#include "app/interpreter/walk_form.h"

#include <cstdlib>

namespace {

// Settles the walk form during static initialisation: the build's default stands unless
// ORVENA_WALK names a form, and a text that names none is kept here for Stmt_RefusedWalkForm.
const char* g_refused = nullptr;

StmtWalkForm Initial() {
#if defined(ORVENA_REFERENCE_WALK)
    StmtWalkForm form = StmtWalkForm::Reference;
#else
    StmtWalkForm form = StmtWalkForm::Compiled;
#endif
    // A failed parse leaves `form` untouched. The match is exact, so "Compiled" is refused and the
    // default returned.
    if (const char* chosen = std::getenv("ORVENA_WALK"); chosen && !Stmt_ParseWalkForm(chosen, &form))
        g_refused = chosen;
    return form;
}

}  // namespace

StmtWalkForm g_stmtWalkForm = Initial();
uint64_t g_stmtFastForms = 0;
StmtWalkCounts g_stmtWalkCounts;

const char* Stmt_RefusedWalkForm() { return g_refused; }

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
