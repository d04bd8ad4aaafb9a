// The table family's frame (guard, the order its blocks are tried in, the
// label walk into slots), the table record's cells, and the commands that
// create, change, fill and destroy tables. The cell read is in
// table_reads.cpp, drawing in table_drawing.cpp, export and import in
// table_csv.cpp.
#include "app/interpreter/families/tables/table_commands.h"
#include "app/interpreter/family_guards.h"

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "app/interpreter/expressions.h"
#include "app/interpreter/families/files/text_files.h"
#include "app/interpreter/run_messages.h"
#include "runtime/core/array.h"
#include "runtime/core/chash.h"
#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/stack_trace.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/vm_exec.h"

namespace {

std::string RandomName(CInstance* self) {
    const RValue text = Block_String(self, Stmt_Builtin(g_fn_random, self, {RValue(9999)}));
    return "senza nome " + std::string(Stmt_TextOf(&text));
}

}  // namespace

bool Table_Evaluate(const TableArgs& a, int slot, CInstance* self, CInstance* other, std::string* value) {
    const RValue result = Block_EvaluateText(a.self, a.j, slot, self, other, a.slot[size_t(slot)]);
    if (result.Kind() == VALUE_UNDEFINED || result.Kind() == VALUE_UNSET) return false;
    *value = Expr_ValueText(result);
    return true;
}

namespace {

void Create(const TableArgs& a) {
    CInstance* table = Table_Create(a.self, a.other, 0, 0, a.slot[1]);
    if (!table) return;
    // Kept as written; nothing reads them.
    Stmt_Set(table, g_var_righe, Stmt_Text(a.slot[2]));
    Stmt_Set(table, g_var_colonne, Stmt_Text(a.slot[3]));
}

// Every table of the name evaluates the arguments itself, value first.
void Change(const TableArgs& a) {
    for (CInstance* table : Table_Named(a.slot[1])) {
        std::string value, row, column;
        if (!Table_Evaluate(a, 4, table, a.self, &value) || !Table_Evaluate(a, 3, table, a.self, &row) ||
            !Table_Evaluate(a, 2, table, a.self, &column))
            return;
        value = Expr_FillInText(table, a.self, value);
        const double r = std::trunc(Expr_StringIsReal(row)), c = std::trunc(Expr_StringIsReal(column));
        if (!(r >= 0 && c >= 0)) continue;  // no cell before the first
        const std::string name(Stmt_TextOf(Stmt_Member(table, g_var_nome)));
        if (r >= kTableIndexLimit)
            Stmt_TellOnce(a.self, Table_RefusedMessage(name, "riga", r));
        else if (c >= kTableIndexLimit)
            Stmt_TellOnce(a.self, Table_RefusedMessage(name, "colonna", c));
        else
            Table_SetCell(table, int(r), int(c), Stmt_Text(value));
    }
}

void Destroy(const TableArgs& a) {
    for (CInstance* table : Table_Named(a.slot[1])) Stmt_Builtin(g_fn_instance_destroy, table, {});
}

// Columns 1 to 15 from row 1 down: each value is stored only when a "|"
// follows it, so "5|7" stores the 5 and drops the 7. A column whose text is
// "0" was not given.
void Fill(const TableArgs& a) {
    const std::vector<CInstance*> tables = Table_Named(a.slot[1]);
    for (int column = 1; column <= 15; ++column) {
        const std::string text = Files_WithoutQuotes(a.slot[size_t(column) + 1]);
        if (text == "0") continue;
        std::vector<std::string> pieces(1);
        for (char c : text) {
            if (c == '|')
                pieces.emplace_back();
            else
                pieces.back().push_back(c);
        }
        pieces.pop_back();  // the text after the last "|"
        for (CInstance* table : tables)
            for (size_t n = 0; n < pieces.size() && int(n) + 1 < kTableIndexLimit; ++n)
                Table_SetCell(table, int(n) + 1, column, Stmt_Text(pieces[n]));
    }
}

std::vector<CommandArg> FillLabels() {
    static const char* const kColumns[15] = {
        "(COLONNA_1:",  "(COLONNA_2:",  "(COLONNA_3:",  "(COLONNA_4:",  "(COLONNA_5:",
        "(COLONNA_6:",  "(COLONNA_7:",  "(COLONNA_8:",  "(COLONNA_9:",  "(COLONNA_10:",
        "(COLONNA_11:", "(COLONNA_12:", "(COLONNA_13:", "(COLONNA_14:", "(COLONNA_15:"};
    std::vector<CommandArg> labels = {{"(NOME:", 1, "senza nome", ArgKind::Text}};
    for (int n = 1; n <= 15; ++n) labels.push_back({kColumns[n - 1], n + 1, "0", ArgKind::Text});
    return labels;
}

// A row with the token its statements hold.
struct TableCommand {
    const TableRow* row;
    std::string phrase;
};

const std::vector<TableCommand>& Tables() {
    static const std::vector<TableCommand> kCommands = [] {
        std::vector<TableCommand> commands;
        for (const TableRow& row : Tables_CommandRows()) commands.push_back({&row, Command_Token(row.row)});
        return commands;
    }();
    return kCommands;
}

bool Matches(const TableCommand& command, CInstance* self, int j) {
    if (command.row->form == BlockForm::Statement) return Stmt_Tok(self, j) == command.phrase;
    return Stmt_Tok(self, j + 1) == "f=" && Stmt_Tok(self, j + 2) == command.phrase;
}

// No default text (a table's NOME where it is made or drawn) means "senza
// nome " and a random number, the name a table gets when the program gives
// none.
void Run(const TableCommand& command, CInstance* self, CInstance* other, int j) {
    const std::vector<CommandArg>& labels = command.row->row.args;
    // The cell read, whose every label has a default, counts its triples
    // first: on the compiled walk its statement's record may take it whole.
    const bool read = command.row->operate == Table_Read;
    const int count = read ? Block_Count(self, other, j) : 0;
    if (read && Table_ReadKept(self, other, j, count, labels)) return;
    TableArgs a{self, other, j, std::vector<std::string>(17)};
    for (const CommandArg& label : labels)
        a.slot[size_t(label.arg)] = label.defaultText ? label.defaultText : RandomName(self);
    // The values are taken as written: each command evaluates what it needs.
    const auto give = [&](BlockLabelToken token, int at) {
        for (const CommandArg& label : labels)
            if (token == label.label) a.slot[size_t(label.arg)] = std::string(Stmt_Tok(self, at));
    };
    if (read)
        Block_WalkCountedLabels(self, j, command.row->form, count, give);
    else
        Block_WalkLabels(self, other, j, command.row->form, give);
    command.row->operate(a);
}

}  // namespace

// words, labels (slot, default, kind), hint, hint key, palette text, keyword
// place, colouring step and form | statement form | operation, in the order
// the blocks are tried.
const std::vector<TableRow>& Tables_CommandRows() {
    constexpr ArgKind N = ArgKind::Number, T = ArgKind::Text, C = ArgKind::Colour;
    constexpr WordColour Red = WordColour::Red;
    constexpr BlockForm Statement = BlockForm::Statement;
    static const std::vector<TableRow> kRows = {
        {{cmd::CreaTabella, {{"(NOME:", 1, nullptr, T}, {"(RIGHE:", 2, "150", N}, {"(COLONNE:", 3, "100", N}},
          "crea tabella --> (NOME:)", nullptr, "crea tabella --> (NOME: )", Red},
         Statement, Create},
        {{cmd::DisegnaTabella,
          {{"(NOME:", 1, nullptr, T}, {"(X:", 2, "150", N}, {"(Y:", 3, "100", N}, {"(RIGHE:", 4, "10", N},
           {"(COLONNE:", 5, "1", N}, {"(COLORE_SFONDO:", 6, "16777215", C}, {"(COLORE_TESTO:", 7, "32768", C},
           {"(COLORE_LINEE:", 8, "8421504", C}},
          "disegna tabella --> (NOME:) (X:) (Y:) (RIGHE:) (COLONNE:) (COLORE SFONDO:) (COLORE TESTO:) (COLORE LINEE:)",
          nullptr, "disegna tabella --> (NOME: )", Red},
         Statement, Table_Draw},
        {{cmd::ModificaTabella,
          {{"(NOME:", 1, "senza nome", T}, {"(RIGA:", 3, "1", N}, {"(COLONNA:", 2, "1", N},
           {"(NUOVO_VALORE:", 4, "10", T}},
          "modifica tabella --> (NOME:) (RIGA:) (COLONNA:) (NUOVO VALORE:)", nullptr, "modifica tabella --> (NOME: )", Red},
         Statement, Change},
        {{cmd::DistruggiTabella, {{"(NOME:", 1, "senza nome", T}}, "distruggi tabella --> (NOME:)", nullptr,
          "distruggi tabella --> (NOME: )", Red},
         Statement, Destroy},
        {{cmd::OttieniDatoDaTabella, {{"(NOME:", 1, "senza nome", T}, {"(RIGA:", 3, "0", N}, {"(COLONNA:", 2, "0", N}},
          "nome_variabile = ottieni dato da tabella --> (NOME:) (RIGA:) (COLONNA:)", nullptr,
          "variabile = ottieni dato da tabella --> (NOME: ) (RIGA: ) (COLONNA: )", Red},
         BlockForm::Value, Table_Read},
        {{cmd::RiempiTabella, FillLabels(), "riempi tabella --> (NOME:) (COLONNA 1:) (COLONNA 2:)", nullptr,
          "riempi tabella --> (NOME: ) (COLONNA 1: )", Red},
         Statement, Fill},
        {{cmd::EsportaTabella, {{"(NOME:", 1, "senza nome", T}, {"(PERCORSO:", 2, "1", T}},
          "esporta tabella --> (NOME:) (PERCORSO:)", nullptr, "esporta tabella --> (NOME: )", Red},
         Statement, Table_Export},
        {{cmd::ImportaTabella, {{"(NOME:", 1, "senza nome", T}, {"(PERCORSO:", 2, "1", T}},
          "importa_tabella --> (NOME:) (PERCORSO:)", nullptr, "importa tabella --> (NOME: ) (PERCORSO: )",
          Red},
         Statement, Table_Import},
    };
    return kRows;
}

namespace {

// Calls visit(table) for each table, in the order a with-statement over
// `tabella` visits them.
template <class Visit>
void VisitTables(Visit&& visit) {
    CInstance* visited = nullptr;
    CInstance* previous = nullptr;
    RValue target{double(kObjectTabella)};
    WithIterator iterator;
    if (VM_WithBegin(&iterator, &visited, &previous, &target) > 0) {
        do {
            visit(visited);
        } while (VM_WithNext(&iterator, &visited));
    }
    VM_WithEnd(&iterator, &visited, &previous);
}

// The same for each table of the name.
template <class Visit>
void VisitNamed(const std::string& name, Visit&& visit) {
    VisitTables([&](CInstance* table) {
        if (Stmt_TextOf(Stmt_Member(table, g_var_nome)) == name) visit(table);
    });
}

}  // namespace

std::vector<CInstance*> Table_Named(const std::string& name) {
    std::vector<CInstance*> tables;
    VisitNamed(name, [&](CInstance* table) { tables.push_back(table); });
    return tables;
}

CInstance* Table_LastNamed(const std::string& name) {
    CInstance* last = nullptr;
    VisitNamed(name, [&](CInstance* table) { last = table; });
    return last;
}

namespace {

// Every table a walk over `tabella` meets, in its order, each with its name's
// cell as the walk found it, held so that no other text takes its address.
// It stands while the runtime's count of changes to the instance lists
// stands and every table's name is still that very text record (a text
// never changes in place, so a rename of any kind writes another). Beside
// them, each table's members that hold its name and its rows, the cells
// themselves: a member's cell stays where it is until the count of member
// cells given back moves (statements_state.cpp), so while that count stands
// too they are read without the runtime's lookup.
struct KeptTables {
    uint64_t listChanges = 0;
    uint32_t freed = 0;
    bool made = false;
    // A name no text: the walk reads it as the empty text, which a held
    // record cannot stand for; the kept lookup is not made then.
    bool keepable = false;
    std::vector<CInstance*> tables;
    std::vector<RValue> names;
    std::vector<const RValue*> nameCells;
    std::vector<const RValue*> rowCells;  // null for a table whose rows were never written
};
// Never torn down: the texts it holds are let go with the process.
KeptTables& g_keptTables = *new KeptTables;

bool IsTextRecord(const RValue* value) {
    return value && value->Kind() == VALUE_STRING && value->pRefString;
}

// Read only where the kept tables are keepable: every name's cell was found.
bool KeptNamesHold(const KeptTables& kept) {
    for (size_t n = 0; n < kept.tables.size(); ++n)
        if (const RValue* now = kept.nameCells[n]; !IsTextRecord(now) || now->pRefString != kept.names[n].pRefString)
            return false;
    return true;
}

void KeepTables(KeptTables* kept) {
    kept->tables.clear();
    kept->names.clear();
    kept->nameCells.clear();
    kept->rowCells.clear();
    kept->keepable = true;
    VisitTables([&](CInstance* table) {
        const RValue* name = Stmt_Member(table, g_var_nome);
        if (!IsTextRecord(name)) kept->keepable = false;
        kept->tables.push_back(table);
        kept->names.push_back(IsTextRecord(name) ? *name : RValue());
        kept->nameCells.push_back(name);
        kept->rowCells.push_back(Stmt_Member(table, g_var_arr));
    });
    kept->listChanges = g_InstanceListChanges;
    kept->freed = MemberCells_FreedCount();
    kept->made = true;
}

}  // namespace

void Table_ForgetKeptTables() {
    g_keptTables.made = false;
    g_keptTables.tables.clear();
    g_keptTables.names.clear();
    g_keptTables.nameCells.clear();
    g_keptTables.rowCells.clear();
}

CInstance* Table_LastNamedKept(const std::string& name, const RValue** rows) {
    KeptTables& kept = g_keptTables;
    if (!kept.made || kept.listChanges != g_InstanceListChanges || kept.freed != MemberCells_FreedCount() ||
        (kept.keepable && !KeptNamesHold(kept)))
        KeepTables(&kept);
    if (rows) *rows = nullptr;
    if (!kept.keepable) return Table_LastNamed(name);
    for (size_t n = kept.tables.size(); n-- > 0;)
        if (Stmt_TextOf(&kept.names[n]) == name) {
            if (rows) *rows = kept.rowCells[n];
            return kept.tables[n];
        }
    return nullptr;
}

CInstance* Table_Create(CInstance* self, CInstance* other, double x, double y, const std::string& name) {
    const RValue id = Stmt_Call(kxl_Script_instance_create, self, other,
                                {RValue(x), RValue(y), RValue(double(kObjectTabella))});
    CInstance* table = Instance_FindById(RValue_ToInt32(&id));
    if (table) Stmt_Set(table, g_var_nome, Stmt_Text(name));
    return table;
}

std::string Table_RefusedMessage(const std::string& name, const char* what, double index) {
    return "Errore: la tabella " + Files_WithoutQuotes(name) + " non può arrivare alla " + what + " " +
           Stmt_NumberText(index) + ": una tabella ha al massimo " + Stmt_NumberText(kTableIndexLimit - 1) + " " +
           (std::string(what) == "riga" ? "righe" : "colonne") + ".";
}

int Table_Rows(CInstance* table) {
    return Stmt_ArrayLength(table, g_var_arr);
}

int Table_Columns(CInstance* table, int row) {
    const RValue* line = Stmt_ElementAt(table, g_var_arr, row);
    return line && line->Kind() == VALUE_ARRAY && line->pArray ? Array_Length(line->pArray) : 0;
}

const RValue* Table_Cell(CInstance* table, int row, int column) {
    return Table_CellIn(Stmt_Member(table, g_var_arr), row, column);
}

const RValue* Table_CellIn(const RValue* rows, int row, int column) {
    if (!rows || rows->Kind() != VALUE_ARRAY || !rows->pArray || row < 0 || row >= Array_Length(rows->pArray))
        return nullptr;
    const RValue* line = Array_ElementAt(rows->pArray, row);
    return line ? RValue_ArrayElementPtr(line, column) : nullptr;
}

void Table_SetCell(CInstance* table, int row, int column, const RValue& value) {
    if (row < 0 || row >= kTableIndexLimit || column < 0 || column >= kTableIndexLimit) return;
    RValue line;
    if (const RValue* held = Stmt_ElementAt(table, g_var_arr, row); held && held->Kind() == VALUE_ARRAY)
        line = *held;
    // The runtime's element write: copy on write, the cells skipped hold 0.
    RValue_SetArrayElement(&line, &value, nullptr, column);
    Stmt_SetElement(table, g_var_arr, row, line);
}

bool Tables_Takes(const StmtHead& head) { return Guard_Mentions(head, "tabella"); }

bool Tables_CommandAt(CInstance* self, int j) {
    if (!Tables_Takes(Stmt_Head(self, j))) return false;
    for (const TableCommand& command : Tables())
        if (Matches(command, self, j)) return true;
    return false;
}

RValue& kxl_Script_funzioni_sulle_tabelle(CInstance* self, CInstance* other, RValue& result, int argc,
                                          RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_sulle_tabelle", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = Block_StatementIndex(argc, args);
    if (!Tables_Takes(Stmt_Head(self, j))) return result;
    for (const TableCommand& command : Tables())
        if (Matches(command, self, j)) {
            Run(command, self, other, j);
            break;
        }
    return result;
}
