// The table family: named grids of cell texts that a program creates, fills,
// changes, reads, draws, exports to a CSV file, imports from one and
// destroys. A table is an instance of the object `tabella`, whose `nome` is
// the name exactly as the program wrote it and whose `arr[row][column]`
// holds the cells: 200 rows of 16 columns at creation, used from row 1 and
// column 1. A command acts on every table of its name.
#pragma once

#include <string>
#include <vector>

#include "app/interpreter/command_block.h"
#include "gamedata/asset_indices.h"

class CInstance;

constexpr int kObjectTabella = game_object::tabella;
// A table grows as far as a program writes, by rows and by columns. The one
// bound is on a single write: the row (or a row's cells) it reaches must
// fit one array the runtime can allocate without taking the machine's
// memory, about 256 MB of cells; a write past it is refused with a message.
constexpr int kTableIndexLimit = 1 << 24;

// The statement being run, as a command reads its arguments: each label's
// value token as written, or the default, by slot (1 ...).
struct TableArgs {
    CInstance* self;
    CInstance* other;
    int j;
    std::vector<std::string> slot;
};

// The tables of a name, in the order a with-statement over `tabella`
// visits them; collected first, so a command may destroy the one it visits.
std::vector<CInstance*> Table_Named(const std::string& name);
// The last of them, null where no table has the name.
CInstance* Table_LastNamed(const std::string& name);
// The same, with the walk over the tables kept from one call to the next
// while nothing made, destroyed, deactivated, activated or changed the object
// of an instance and no table's name was written: for the compiled walk's
// reads, which meet the same tables pass after pass. Where `rows` is given it
// gets the member cell of the table's rows as kept beside it (for
// Table_CellIn), null where the table has none or the lookup keeps nothing.
CInstance* Table_LastNamedKept(const std::string& name, const RValue** rows = nullptr);
// What the kept lookup holds let go: a new run's instances are others.
void Table_ForgetKeptTables();
// A new, empty table of the name, as the table object's create event makes it.
CInstance* Table_Create(CInstance* self, CInstance* other, double x, double y, const std::string& name);

// The number of rows of the table's cell array, and of cells in one row (0
// for a row a write past the end left as a number).
int Table_Rows(CInstance* table);
int Table_Columns(CInstance* table, int row);
// The cell, or null where the table has none.
const RValue* Table_Cell(CInstance* table, int row, int column);
// The same, of the table whose rows' member cell is `rows`.
const RValue* Table_CellIn(const RValue* rows, int row, int column);
// Writes the cell, growing the row or the table; a negative row or column,
// or one at the bound or past it, changes nothing.
void Table_SetCell(CInstance* table, int row, int column, const RValue& value);
// The message of a write refused at the bound: "riga" or "colonna".
std::string Table_RefusedMessage(const std::string& name, const char* what, double index);

// A command of the family: its language row (command_rows.h), the form of
// its statements and what it does.
struct TableRow {
    CommandRow row;
    BlockForm form;
    void (*operate)(const TableArgs&);
};
// The family's rows, in the order its commands are tried.
const std::vector<TableRow>& Tables_CommandRows();

// The evaluator run on the text of the argument in `slot` as self, other
// (a table, where each table evaluates it), by the statement's kept
// expression for the slot (Block_Evaluate); false, as Expr_CalculateString
// tells it, after it reported a malformed expression.
bool Table_Evaluate(const TableArgs& a, int slot, CInstance* self, CInstance* other, std::string* value);

// The commands in other files.
void Table_Read(const TableArgs& a);
// Whether the family's handler runs a command for the statement at j (its
// guard lets it look and one of its rows matches); where not, it does nothing.
bool Tables_CommandAt(CInstance* self, int j);
// The cell read at j whose `count` triples are counted, taken whole by the
// statement's record on the compiled walk; false, with nothing done, where
// the general road must take it (labels: the command's row's).
bool Table_ReadKept(CInstance* self, CInstance* other, int j, int count, const std::vector<CommandArg>& labels);
void Table_Draw(const TableArgs& a);
void Table_Export(const TableArgs& a);
void Table_Import(const TableArgs& a);
