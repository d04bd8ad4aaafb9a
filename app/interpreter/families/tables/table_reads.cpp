// The table family's value command, `v = ottieni dato da tabella --> (NOME:)
// (RIGA:) (COLONNA:)`, and what a statement of it keeps on the compiled walk.
//
// A loop reads the same cell statement again and again; every pass walks its
// triples into slots, evaluates the row and the column from their texts and
// turns the cell into a text with the runtime's `string`. The record of a
// statement keeps what its tokens decide: the slots' texts as the walk leaves
// them, and the row and the column as expressions of their own (ExprKept,
// whose value is exactly the evaluator's for the text). The record lives in
// the compiled program of the statement's code, reached by the statement's
// start as an index (StmtProgram::WalkRecordAt), and goes with it: no run
// writes a compiled code's tokens, so what they decided stands as long as
// the program, and only the count of triples, which the command's first
// step takes, is checked to be the one it was made for. A code without a
// program, and the reference walk, keep none and take the general road.
//
// A loop's read can also be taken by the walk itself, as a quick assignment
// is (Table_ReadQuickValue, then Table_ReadQuickWrite): the record found by
// the statement's start, its row and column compiled values that need no
// evaluator, the cell a text, the target's entry found once while the
// variable tables' facts stand. Everything the whole step would write stands
// written as it would leave it; anything else takes the whole step.
//
// What it leaves out changes nothing anyone sees: the slots are the
// statement's own (no member holds them), `string` of a text without a NUL
// byte is that text, and a plain row or column of digits is the whole number
// the runtime reads from it.
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/interpreter/expressions.h"
#include "app/interpreter/expressions_compiled.h"
#include "app/interpreter/families/tables/table_commands.h"
#include "app/interpreter/families/tables/table_reads.h"
#include "app/interpreter/statement_records.h"
#include "app/interpreter/walk_form.h"
#include "runtime/core/array.h"
#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/script/script_world.h"

namespace {

// A row or column read as the runtime reads an index from a text: its
// leading whole number ("2.7" is 2); false for a text that begins with none.
// Up to nine digits alone are that number under any reading.
bool LeadingWhole(std::string_view text, int* index) {
    if (!text.empty() && text.size() <= 9) {
        int whole = 0;
        bool digits = true;
        for (char c : text) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            whole = whole * 10 + (c - '0');
        }
        if (digits) {
            *index = whole;
            return true;
        }
    }
    const RValue value = Stmt_Text(text);
    ErrorSuppressScope quiet;
    const int whole = RValue_ToInt32(&value);
    if (quiet.Pending()) return false;
    *index = whole;
    return true;
}

// Whether the text holds a NUL byte. Cells, rows and columns are mostly a
// few bytes, for which a call of memchr costs more than the bytes; a pass of
// a loop's read asks it three times.
bool HoldsNul(std::string_view text) {
    if (text.size() > 32) return std::memchr(text.data(), 0, text.size()) != nullptr;
    for (char c : text)
        if (c == '\0') return true;
    return false;
}

// What the command reads once its row and column are evaluated: the cell as
// held, or the number 0 when no table has the name (CellRead); a cell the
// table does not have, or an index that reads as none, reads as the empty
// text. The last table of the name gives the value: the compiled walk's
// reads find it by the kept lookup, the reference walk's by the walk over
// the tables.
RValue CellAt(CInstance* self, CInstance* table, bool indexed, int r, int c, const RValue* rows = nullptr) {
    const RValue* cell = !indexed ? nullptr : rows ? Table_CellIn(rows, r, c) : Table_Cell(table, r, c);
    if (!cell) return Stmt_Text("");
    if (cell->Kind() == VALUE_STRING && cell->pRefString && !HoldsNul(Stmt_TextOf(cell))) return *cell;
    return Block_String(self, *cell);
}

RValue CellRead(CInstance* self, const std::string& name, std::string_view row, std::string_view column) {
    CInstance* table = Stmt_ReferenceWalk() ? Table_LastNamed(name) : Table_LastNamedKept(name);
    if (!table) return RValue(0.0);
    int r = 0, c = 0;
    const bool indexed = LeadingWhole(row, &r) && LeadingWhole(column, &c);
    return CellAt(self, table, indexed, r, c);
}

// A row or column written as up to nine digits alone: the whole number any
// evaluation of it reads as an index (the evaluator's value of the digits is
// that number, and LeadingWhole of its text that whole); -1 for any other.
int WrittenWhole(std::string_view text) {
    if (text.empty() || text.size() > 9) return -1;
    int whole = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        whole = whole * 10 + (c - '0');
    }
    return whole;
}

void ReadCell(CInstance* self, CInstance* other, int j, const std::string& name, const std::string& row,
              const std::string& column) {
    Stmt_Set(self, g_var_output_result, CellRead(self, name, row, column));
    Stmt_Call(kxl_Script_aggiorna_variabile_tramite_funzione, self, other, {RValue(j)});
}

struct ReadRecord final : StmtFamilyRecord {
    static constexpr StmtFamilyKind kKind = StmtFamilyKind::TableRead;
    ReadRecord() : StmtFamilyRecord(kKind) {}
    // The count of triples it was made for; -1 before it is made, or where
    // the general road takes the statement.
    int count = -1;
    std::string name;
    std::unique_ptr<ExprKept> row, column;
    // The row and column where written as digits alone (WrittenWhole), else -1.
    int rowWhole = -1, columnWhole = -1;
    bool busy = false;  // a read of it is running (its evaluation may run another statement)
    // The statement's whole step ran through this record: the handlers'
    // answers for its tokens and the command they match stand, as the
    // tokens do, with the program. The target's name, tok[j].
    bool headKept = false;
    std::string target;
    uint32_t answers = kUnknownAnswers;
    // The command word at j + 2 is a statement start of its own to the walk,
    // which the table family's handler runs nothing for where `wordIdle`;
    // the handlers' answers for its tokens.
    bool wordIdle = false;
    uint32_t wordAnswers = kUnknownAnswers;
    // The target's entry in self's table (-1: the window's or a new one),
    // with the facts it was found under.
    int entry = -1;
    ExprFacts entryFacts;
    bool entryFound = false;
};

// The record the statement at j keeps in self's compiled program, made
// where it has none; null where the code has no program, or the statement's
// read is running (its evaluation ran it again).
ReadRecord* RecordOf(CInstance* self, int j) {
    if (j < 0 || Stmt_ReferenceWalk() || g_blockLabelsKept) return nullptr;
    StmtProgram* program = Stmt_ProgramOf(self);
    if (!program) return nullptr;
    ReadRecord& read = Stmt_FamilyRecordIn<ReadRecord>(program->WalkRecord(j));
    return read.busy ? nullptr : &read;
}

const RValue* TokenAt(RValueArray* tokens, int index) {
    return tokens && index >= 0 && index < Array_Length(tokens) ? Array_ElementAt(tokens, index) : nullptr;
}

// The `count` cells of the array from `first` on, where they all lie in it.
const RValue* CellsAt(RValueArray* tokens, int first, int count) {
    return tokens && first >= 0 && count <= Array_Length(tokens) - first ? Array_ElementAt(tokens, first) : nullptr;
}

// After the record is made for the statement's tokens.
void KeepHead(ReadRecord* record, CInstance* self, RValueArray* tokens, int j) {
    if (record->headKept) return;
    // The statement's four tokens lie in the array: its whole step read them.
    if (!CellsAt(tokens, j, 4)) return;
    record->target = std::string(Stmt_TextOf(TokenAt(tokens, j)));
    record->answers = kUnknownAnswers;
    record->wordIdle = !Tables_CommandAt(self, j + 2);
    record->wordAnswers = kUnknownAnswers;
    record->entryFound = false;
    record->headKept = true;
}

// Made from the statement's tokens as the walk reads them; false where a
// token is no text or a slot's text holds a NUL byte (which the general road
// reads cut short), for the general road to take.
bool MakeRecord(ReadRecord* record, CInstance* self, RValueArray* tokens, int j, int first, int count,
                const std::vector<CommandArg>& labels) {
    record->count = -1;
    std::vector<std::string> slot(4);
    for (const CommandArg& label : labels) slot[size_t(label.arg)] = label.defaultText;
    for (int n = 0; n < 2 * count; ++n) {
        const RValue* now = TokenAt(tokens, first + 3 * (n / 2) + n % 2);
        if (!now || now->Kind() != VALUE_STRING || !now->pRefString) return false;
    }
    Block_WalkCountedLabels(self, j, BlockForm::Value, count, [&](BlockLabelToken token, int at) {
        for (const CommandArg& label : labels)
            if (token == label.label) slot[size_t(label.arg)] = std::string(Stmt_Tok(self, at));
    });
    for (const std::string& text : slot)
        if (text.find('\0') != std::string::npos) return false;
    record->name = slot[1];
    record->column = std::make_unique<ExprKept>(slot[2]);
    record->row = std::make_unique<ExprKept>(slot[3]);
    record->columnWhole = WrittenWhole(slot[2]);
    record->rowWhole = WrittenWhole(slot[3]);
    record->count = count;
    // The command word's answers read the first label too: asked anew.
    record->headKept = false;
    return true;
}

// An evaluation's text, false where the evaluator reported a malformed
// expression (as Expr_CalculateString tells it).
bool Evaluated(CInstance* self, CInstance* other, ExprKept& kept, std::string* text) {
    const RValue value = Expr_EvaluateKept(self, other, kept);
    if (value.Kind() == VALUE_UNDEFINED || value.Kind() == VALUE_UNSET) return false;
    *text = Expr_ValueText(value);
    return true;
}

class Reading {
public:
    explicit Reading(ReadRecord* record) : m_record(record) { record->busy = true; }
    ~Reading() { m_record->busy = false; }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

private:
    ReadRecord* m_record;
};

}  // namespace

void Table_Read(const TableArgs& a) {
    std::string column, row;
    if (!Expr_CalculateString(a.self, a.other, a.slot[2], &column) ||
        !Expr_CalculateString(a.self, a.other, a.slot[3], &row))
        return;
    ReadCell(a.self, a.other, a.j, a.slot[1], row, column);
}

bool Table_ReadKept(CInstance* self, CInstance* other, int j, int count, const std::vector<CommandArg>& labels) {
    ReadRecord* record = RecordOf(self, j);
    if (!record) return false;
    for (const CommandArg& label : labels)
        if (label.arg < 1 || label.arg > 3) return false;
    const RValue* tokCell = Stmt_Member(self, g_var_tok);
    RValueArray* tokens = tokCell && tokCell->Kind() == VALUE_ARRAY ? tokCell->pArray : nullptr;
    const int first = Block_FirstLabel(j, BlockForm::Value);
    if (record->count != count && !MakeRecord(record, self, tokens, j, first, count, labels)) return false;
    KeepHead(record, self, tokens, j);
    Stmt_NoteFastForm();
    Reading reading(record);
    std::string column, row;
    if (!Evaluated(self, other, *record->column, &column) || !Evaluated(self, other, *record->row, &row)) return true;
    ReadCell(self, other, j, record->name, row, column);
    return true;
}

namespace {

// A row or column's text by its compiled value alone, as the whole step
// reads it; false where the evaluator would have to run. The text lies in
// `value` or in the cell it shares.
bool QuickText(CInstance* self, CInstance* other, CInstance* controller, const ExprFacts& now, ExprKept& kept,
               ExprQuickValue* value, std::string_view* text) {
    if (!Expr_RunKept(self, other, controller, now, kept, value)) return false;
    if (value->shared && (value->shared->Kind() != VALUE_STRING || !value->shared->pRefString)) return false;
    *text = value->shared ? Stmt_TextOf(value->shared) : std::string_view(value->text, value->length);
    // The whole step reads the text up to a NUL byte.
    return !HoldsNul(*text);
}

// The record the statement at j keeps in the program, by index; null where
// it keeps none.
ReadRecord* RecordAt(const StmtProgram* program, int j) {
    StmtFamilyRecord* record = program ? program->WalkRecordAt(j) : nullptr;
    return record && record->kind == ReadRecord::kKind ? static_cast<ReadRecord*>(record) : nullptr;
}

// An instance's own member written as the runtime's write leaves it.
void SetMember(CInstance* self, const NameIdRecord& variable, const RValue& value) {
    if (Stmt_SetPlainCell(Stmt_Member(self, variable), value)) Stmt_NoteVariableWrite(self, variable, -1);
    else Stmt_Set(self, variable, value);
}

}  // namespace

bool Table_ReadQuickValue(CInstance* self, CInstance* other, CInstance* controller, const StmtProgram* program,
                          int j, TableQuickRead* found) {
    if (!self || Stmt_ReferenceWalk() || g_blockLabelsKept || g_ManagedWriteCheck.check) return false;
    ReadRecord* record = RecordAt(program, j);
    if (!record || record->busy || record->count <= 0 || !record->headKept) return false;
    // The count the command's first step takes: the one remembered for j.
    const RValue* remembered = Stmt_ElementAt(self, g_var_mem_argn, j);
    if (!remembered || remembered->Kind() != VALUE_NUMBER || remembered->val != record->count) return false;
    const ExprFacts now = Expr_FactsNow(self, controller);
    int r = record->rowWhole, c = record->columnWhole;
    bool indexed = true;
    if (c < 0 || r < 0) {
        ExprQuickValue columnValue, rowValue;
        std::string_view column, row;
        if (!QuickText(self, other, controller, now, *record->column, &columnValue, &column) ||
            !QuickText(self, other, controller, now, *record->row, &rowValue, &row))
            return false;
        indexed = LeadingWhole(column, &c) && LeadingWhole(row, &r);
    }
    // No table of the name: the number the store turns into a text its own way.
    const RValue* rows = nullptr;
    CInstance* table = Table_LastNamedKept(record->name, &rows);
    if (!table) return false;
    RValue output = CellAt(self, table, indexed, r, c, rows);
    if (output.Kind() != VALUE_STRING) return false;
    if (!record->entryFound || !(record->entryFacts == now)) {
        // The walk runs its own step statements before any handler: a target
        // of their names takes the whole step.
        const std::string_view target = record->target;
        record->entry = target == "aumenta" || target == "diminuisci" ? -1 : Stmt_ValueResultEntry(self, target);
        record->entryFacts = now;
        record->entryFound = true;
    }
    if (record->entry < 0) return false;
    found->answers = &record->answers;
    found->entry = record->entry;
    found->count = *remembered;
    found->output = std::move(output);
    Stmt_NoteFastForm();
    return true;
}

uint32_t* Table_ReadWordQuick(CInstance* self, const StmtProgram* program, int i) {
    if (!self || Stmt_ReferenceWalk() || g_blockLabelsKept) return nullptr;
    // What the word's answers and the handler read: tok[i] to tok[i + 2], the
    // last of them the first label.
    ReadRecord* record = RecordAt(program, i - 2);
    if (!record || record->count <= 0 || !record->headKept || !record->wordIdle) return nullptr;
    Stmt_NoteFastForm();
    return &record->wordAnswers;
}

void Table_ReadQuickWrite(CInstance* self, const TableQuickRead& found) {
    // What the command's count, its read and the store leave, in the end.
    SetMember(self, g_var_arg_count, found.count);
    SetMember(self, g_var_output_result, found.output);
    SetMember(self, g_var_aggiorna_variabile, RValue(1));
    SetMember(self, g_var_vux, RValue(found.entry));
    if (Stmt_SetPlainCellElement(Stmt_Member(self, g_var_val), found.entry, found.output))
        Stmt_NoteVariableWrite(self, g_var_val, found.entry);
    else
        Stmt_SetElement(self, g_var_val, found.entry, found.output);
}

void Table_ForgetReads() {
    Table_ForgetKeptTables();
}
