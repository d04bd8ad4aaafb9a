// The program's table of variables as the run host reaches it: the lookup
// of a name, indexed for the program's own table, and the note every write
// to an instance variable gives that index (see variables.cpp).
#pragma once

#include <cstdint>
#include <string_view>

class CInstance;
struct NameIdRecord;

// The first entry of the table named `name` (a text) with from <= index <
// size, or -1; the program's table is looked up through an index.
int Stmt_FindVariable(CInstance* table, std::string_view name, int from, int size);
// Every write to an instance variable through the interpreter's and the run
// host's helpers tells the index of the program's table (index -1: the
// whole value was replaced).
void Stmt_NoteVariableWrite(CInstance* self, const NameIdRecord& variable, int index);
// A count that moves with every write to any table's names or size: what
// was found by name in the tables holds while it stays.
uint32_t Stmt_TablesGeneration();

// What a look through the tables found holds while these read as they did:
// the run controller whose table holds the program's variables, the count
// of writes to any table's names or size, and the count of member cells
// given back (an instance gone, and another may be made at its address).
// The plans that keep what a text resolves to keep these beside it.
struct StmtTableFacts {
    CInstance* controller = nullptr;
    uint32_t tables = 0;
    uint32_t freed = 0;

    bool operator==(const StmtTableFacts&) const = default;
};
// The facts as they are now, for the run controller the caller found.
StmtTableFacts Stmt_TableFactsNow(CInstance* controller);

// The one rule by which anything compiled from a text for an instance stays
// valid (the plans of texts, the compiled expressions and assignments): the
// same scope the names were resolved in, of the same object, and the tables'
// facts as they were. The scope is the interpreting instance's, or for
// elements of one code whose tables hold the same names its code's
// (Stmt_FactsScope, statement_records.h): what their names resolve to is
// the same for all of them. Values are never kept under it; each run reads
// the cells anew.
struct ExprFacts {
    uintptr_t scope = 0;
    int object = -1;
    StmtTableFacts tables;

    bool operator==(const ExprFacts&) const = default;
};
ExprFacts Expr_FactsNow(CInstance* self, CInstance* controller);
