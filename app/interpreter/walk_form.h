// Which form runs a program's statements. The walk over the token array with
// the general evaluator is the language's meaning, the reference; the fast
// forms beside it (the compiled assignments and values, the kept decisions,
// plans, cells and entries) must give exactly what it gives. The reference
// form runs every statement on the general road with nothing kept from one
// statement or pass to the next, so the two can be run on the same program
// and compared (the differential test does, and CI runs the interpreter's
// and the run host's suites both ways).
//
// Chosen once per process before the first statement runs: orvena-run's
// --walk ("reference" or "compiled"), else ORVENA_WALK in the environment,
// else the build's default (CMake's ORVENA_REFERENCE_WALK). A test may
// switch between two runs; never while statements run, as the kept facts of
// the fast forms would be stale.
#pragma once

#include <cstdint>
#include <string_view>

enum class StmtWalkForm : uint8_t { Reference, Compiled };

extern StmtWalkForm g_stmtWalkForm;
inline bool Stmt_ReferenceWalk() {
    return g_stmtWalkForm == StmtWalkForm::Reference;
}
void Stmt_SetWalkForm(StmtWalkForm form);
// Counts the statements and steps a fast form ran (a compiled program's block
// statement, a quick assignment, a kept guard answer, a comparison decided
// at once, a carried pass): the reference walk must leave it where it was.
extern uint64_t g_stmtFastForms;
inline void Stmt_NoteFastForm() { ++g_stmtFastForms; }
// What a run's statements took, as orvena-run --walk-stats tells it: the
// statements the walk ran from a compiled program (found by its bytes,
// whether a quick form or the whole step ran them), and the evaluations
// that went to the text walk (an expression's text the general evaluator
// took, outermost calls only, and a condition's text reduced). A plain
// count each, so the walk's own loop pays one add a statement.
struct StmtWalkCounts {
    uint64_t compiled = 0;
    uint64_t text = 0;
};
extern StmtWalkCounts g_stmtWalkCounts;
// "reference" or "compiled"; false, with nothing written, for any other text.
bool Stmt_ParseWalkForm(std::string_view text, StmtWalkForm* form);
// The text ORVENA_WALK held where it named no walk form (the process then
// starts on the build's default, which a program that reads the variable
// must refuse rather than run on in silence); null where it named one or
// was not set.
const char* Stmt_RefusedWalkForm();
