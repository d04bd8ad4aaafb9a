// "esporta tabella" and "importa tabella": tables to and from CSV files of
// the save area. Export writes each cell followed by ";", with no quoting,
// every line ended by carriage return and line feed. Import reads ";" or
// ",": it turns every ";" into "," in a copy, "temp_tab.csv", that the
// runtime's CSV reader parses, and destroys the old tables of the name
// before it looks at the file. A path a program gives is used as written;
// a "/" stays a "/" (the file layer takes "\" and "/" alike).
#include <algorithm>
#include <string>

#include "app/interpreter/families/files/text_files.h"
#include "app/interpreter/families/tables/table_commands.h"
#include "app/interpreter/run_messages.h"
#include "runtime/core/convert.h"
#include "runtime/core/object.h"
#include "runtime/script/builtin_variable.h"

namespace {

constexpr char kTemporary[] = "temp_tab.csv";

std::string WithExtension(std::string path) {
    if (!Stmt_Contains(path, ".csv")) path += ".csv";
    return path;
}

bool Exists(CInstance* self, const std::string& name) {
    const RValue found = Stmt_Builtin(g_fn_file_exists, self, {Stmt_Text(name)});
    return RValue_ToBool(&found);
}

// The interpreting instance's position, where the new table is made.
double Builtin(CInstance* self, const NameIdRecord& variable) {
    RValue value;
    Variable_BuiltIn_Get(self, variable.id, ARRAY_INDEX_NONE, &value);
    return RValue_ToReal(&value);
}

// A field that does not begin with a digit is kept as a text literal: in
// double quotes, the empty field included. A cell a short line lacks holds
// the number 0 and stays a number.
RValue Cell(CInstance* self, const RValue& field) {
    if (field.Kind() != VALUE_STRING) return field;
    const std::string text = Files_TextOf(self, field);
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') return field;
    return Stmt_Text("\"" + text + "\"");
}

}  // namespace

// One file per table of the name, the one visited last kept; rows and
// columns from 1, as far as each row goes.
void Table_Export(const TableArgs& a) {
    const std::string name = Files_WithoutQuotes(WithExtension(a.slot[2]));
    for (CInstance* table : Table_Named(a.slot[1])) {
        const bool written = Files_WriteText(a.self, name, g_fn_file_text_open_write, [&](int file) {
            const int rows = Table_Rows(table);
            for (int row = 1; row < rows; ++row) {
                std::string line;
                const int columns = Table_Columns(table, row);
                for (int column = 1; column < columns; ++column)
                    line += Files_TextOf(a.self, *Table_Cell(table, row, column)) + ";";
                Stmt_Builtin(g_fn_file_text_write_string, a.self, {RValue(file), Stmt_Text(line)});
                Stmt_Builtin(g_fn_file_text_writeln, a.self, {RValue(file)});
            }
        });
        if (!written) return;
    }
}

// Shows the path, destroys the tables of the name and makes one new table
// under it, filled from the file when there is one: line i, field k goes to
// row i + 1, column k + 1.
void Table_Import(const TableArgs& a) {
    const std::string shown = WithExtension(a.slot[2]);
    const std::string path = Files_WithoutQuotes(shown);
    if (!Files_NameAllowed(path)) return Files_ReportFault(a.self, path, FileFault::Refused);
    Stmt_Builtin(g_fn_show_message, a.self, {Stmt_Text(shown)});
    for (CInstance* table : Table_Named(a.slot[1])) Stmt_Builtin(g_fn_instance_destroy, table, {});
    CInstance* table =
        Table_Create(a.self, a.other, Builtin(a.self, g_var_x), Builtin(a.self, g_var_y), a.slot[1]);
    if (!table) return;
    const std::string folder = Files_WorkingDirectory(a.self);
    const bool here = Exists(a.self, path);
    if (!here && !Exists(a.self, folder + path)) {
        Stmt_TellOnce(a.self,
                      "ATTENZIONE: Il file .csv specificato nella funzione importa tabella (" + path + ") non esiste!");
        return;
    }
    const int file = Files_Open(a.self, g_fn_file_text_open_read, here ? path : folder + path);
    if (file < 0) return Files_ReportFault(a.self, path, FileFault::NotFound);
    std::string text;
    while (!Files_AtEnd(a.self, file)) {
        text += Files_ReadString(a.self, file) + "\n";
        Stmt_Builtin(g_fn_file_text_readln, a.self, {RValue(file)});
    }
    Stmt_Builtin(g_fn_file_text_close, a.self, {RValue(file)});
    const int copy = Files_Open(a.self, g_fn_file_text_open_write, kTemporary);
    if (copy < 0) return Files_ReportFault(a.self, kTemporary, FileFault::NotWritten);
    Stmt_Builtin(g_fn_file_text_write_string, a.self,
                 {RValue(copy), Stmt_Text(Stmt_ReplaceAll(text, ";", ","))});
    Stmt_Builtin(g_fn_file_text_close, a.self, {RValue(copy)});
    // A file of no line gives no grid: the new table stays empty.
    const RValue grid = Stmt_Builtin(g_fn_load_csv, table, {Stmt_Text(kTemporary)});
    if (RValue_ToReal(&grid) >= 0) {
        const RValue width = Stmt_Builtin(g_fn_ds_grid_width, table, {grid});
        const RValue height = Stmt_Builtin(g_fn_ds_grid_height, table, {grid});
        const int fields = std::min(int(RValue_ToReal(&width)), kTableIndexLimit - 1);
        const int lines = std::min(int(RValue_ToReal(&height)), kTableIndexLimit - 1);
        for (int i = 0; i < lines; ++i)
            for (int k = 0; k < fields; ++k)
                Table_SetCell(
                    table, i + 1, k + 1,
                    Cell(a.self, Stmt_Builtin(g_fn_ds_grid_get, table, {grid, RValue(k), RValue(i)})));
        Stmt_Builtin(g_fn_ds_grid_destroy, table, {grid});
    }
    Stmt_Builtin(g_fn_file_delete, a.self, {Stmt_Text(folder + kTemporary)});
}
