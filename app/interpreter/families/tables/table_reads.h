// What the table cell reads keep on the compiled walk (table_reads.cpp), as
// the run host lets it go.
#pragma once

#include <cstdint>

#include "runtime/core/value.h"

class CInstance;
struct RValueArray;
class StmtProgram;

// What the reads keep outside the compiled programs (the tables found by
// name, Table_LastNamedKept) let go: a new run's instances are others. Each
// statement's record goes with its program.
void Table_ForgetReads();

// A cell read `v = ottieni dato da tabella --> ...` at j taken by the walk
// itself, as a quick assignment is, in two steps: found, which only reads
// (false, with nothing done, where the statement must take its whole step:
// no record made by its whole step yet, a row or column the evaluator must
// take, no table of the name, a cell that is not a text, a target with no
// entry of its own), then written, leaving what the whole step leaves.
// `controller` is Stmt_Controller(), `tokens` self's `tok` and `program`
// Stmt_ProgramOf(self) as they are now; nothing of the program's may be
// written between the two steps.
struct TableQuickRead {
    // The handlers' answers for the statement's tokens, kept beside its
    // record for the walk (kUnknownAnswers until then).
    uint32_t* answers = nullptr;
    int entry = -1;
    RValue count;   // the count of triples its first step takes
    RValue output;  // the cell
};
bool Table_ReadQuickValue(CInstance* self, CInstance* other, CInstance* controller, const StmtProgram* program,
                          int j, TableQuickRead* found);
void Table_ReadQuickWrite(CInstance* self, const TableQuickRead& found);

// The command word of such a read, at i, which the walk takes for a
// statement start of its own: the answers kept for its tokens where the
// table family's handler runs nothing for it (the read's record made and
// holding), for the walk to pass it as its whole step would (nothing run,
// the walk's members written); null otherwise.
uint32_t* Table_ReadWordQuick(CInstance* self, const StmtProgram* program, int i);
