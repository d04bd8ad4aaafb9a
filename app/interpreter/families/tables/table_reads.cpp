// The table family's value command, `v = ottieni dato da tabella --> (NOME:)
// (RIGA:) (COLONNA:)`, and what a statement of it keeps on the compiled walk.
//
// A loop reads the same cell statement again and again; every pass walks its
// triples into slots, evaluates the row and the column from their texts and
// turns the cell into a text with the runtime's `string`. The record of a
// statement keeps what its tokens decide: the slots' texts as the walk leaves
// them, and the row and the column as expressions of their own (ExprKept,
// whose value is exactly the evaluator's for the text). It holds the label
// and value tokens it was made from, with a count of their own, so none can
// be freed and another text made at its address: while the statement's
// tokens are those very texts (texts never change in place) and the count of
// triples is the one it was made for, the slots read as they did. Anything
// else makes it anew from the tokens; the reference walk keeps none.
//
// What it leaves out changes nothing anyone sees: the slots are the
// statement's own (no member holds them), `string` of a text without a NUL
// byte is that text, and a plain row or column of digits is the whole number
// the runtime reads from it.
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/interpreter/expressions.h"
#include "app/interpreter/expressions_compiled.h"
#include "app/interpreter/families/tables/table_commands.h"
#include "app/interpreter/families/tables/table_reads.h"
#include "app/interpreter/walk_form.h"
#include "runtime/core/array.h"
#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"

namespace {

// A row or column read as the runtime reads an index from a text: its
// leading whole number ("2.7" is 2); false for a text that begins with none.
// Up to nine digits alone are that number under any reading.
bool LeadingWhole(const std::string& text, int* index) {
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

// What the command reads once its row and column are evaluated: the cell as
// held, or the number 0 when no table has the name; a cell the table does not
// have reads as the empty text. The last table of the name gives the value.
void ReadCell(CInstance* self, CInstance* other, int j, const std::string& name, const std::string& row,
              const std::string& column) {
    RValue output(0.0);
    if (CInstance* table = Table_LastNamed(name)) {
        int r = 0, c = 0;
        const RValue* cell = LeadingWhole(row, &r) && LeadingWhole(column, &c) ? Table_Cell(table, r, c) : nullptr;
        if (!cell)
            output = Stmt_Text("");
        else if (cell->Kind() == VALUE_STRING && cell->pRefString &&
                 !std::memchr(Stmt_TextOf(cell).data(), 0, Stmt_TextOf(cell).size()))
            output = *cell;
        else
            output = Block_String(self, *cell);
    }
    Stmt_Set(self, g_var_output_result, output);
    Stmt_Call(kxl_Script_aggiorna_variabile_tramite_funzione, self, other, {RValue(j)});
}

struct ReadRecord {
    int count = -1;
    // tok[first + 3n] and tok[first + 3n + 1] for each triple n, held.
    std::vector<RValue> tokens;
    std::string name;
    std::unique_ptr<ExprKept> row, column;
    bool busy = false;  // a read of it is running (its evaluation may run another statement)
};

// Statements kept over all instances; past it every record goes, at a read
// that runs inside no other.
constexpr size_t kMostRecords = 4096;
using Records = std::vector<std::unique_ptr<ReadRecord>>;
// Never torn down: the texts the records hold are let go with the process.
std::unordered_map<const CInstance*, Records>& g_records = *new std::unordered_map<const CInstance*, Records>;
size_t g_recordCount = 0;
int g_reading = 0;
// The instance read last and its records: a loop reads in one instance.
const CInstance* g_lastSelf = nullptr;
Records* g_last = nullptr;

void Forget() {
    g_records.clear();
    g_recordCount = 0;
    g_lastSelf = nullptr;
    g_last = nullptr;
}

ReadRecord* RecordOf(CInstance* self, int j) {
    if (j < 0 || Stmt_ReferenceWalk() || g_blockLabelsKept) return nullptr;
    if (g_recordCount >= kMostRecords && g_reading == 0) Forget();
    if (self != g_lastSelf || !g_last) {
        g_last = &g_records[self];
        g_lastSelf = self;
    }
    Records& records = *g_last;
    if (size_t(j) >= records.size()) records.resize(size_t(j) + 1);
    std::unique_ptr<ReadRecord>& record = records[size_t(j)];
    if (!record) {
        if (g_recordCount >= kMostRecords) return nullptr;
        record = std::make_unique<ReadRecord>();
        ++g_recordCount;
    }
    return record->busy ? nullptr : record.get();
}

const RValue* TokenAt(RValueArray* tokens, int index) {
    return tokens && index >= 0 && index < Array_Length(tokens) ? Array_ElementAt(tokens, index) : nullptr;
}

bool HoldsTokens(const ReadRecord& record, RValueArray* tokens, int first, int count) {
    if (record.count != count) return false;
    for (int n = 0; n < 2 * count; ++n) {
        const RValue* now = TokenAt(tokens, first + 3 * (n / 2) + n % 2);
        if (!now || now->Kind() != VALUE_STRING || now->pRefString != record.tokens[size_t(n)].pRefString)
            return false;
    }
    return true;
}

// Made from the statement's tokens as the walk reads them; false where a
// token is no text or a slot's text holds a NUL byte (which the general road
// reads cut short), for the general road to take.
bool MakeRecord(ReadRecord* record, CInstance* self, RValueArray* tokens, int j, int first, int count,
                const std::vector<CommandArg>& labels) {
    record->count = -1;
    record->tokens.clear();
    std::vector<std::string> slot(4);
    for (const CommandArg& label : labels) slot[size_t(label.arg)] = label.defaultText;
    for (int n = 0; n < 2 * count; ++n) {
        const RValue* now = TokenAt(tokens, first + 3 * (n / 2) + n % 2);
        if (!now || now->Kind() != VALUE_STRING || !now->pRefString) return false;
        record->tokens.push_back(*now);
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
    record->count = count;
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
    explicit Reading(ReadRecord* record) : m_record(record) {
        record->busy = true;
        ++g_reading;
    }
    ~Reading() {
        m_record->busy = false;
        --g_reading;
    }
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
    if (!HoldsTokens(*record, tokens, first, count) && !MakeRecord(record, self, tokens, j, first, count, labels))
        return false;
    Stmt_NoteFastForm();
    Reading reading(record);
    std::string column, row;
    if (!Evaluated(self, other, *record->column, &column) || !Evaluated(self, other, *record->row, &row)) return true;
    ReadCell(self, other, j, record->name, row, column);
    return true;
}

void Table_ForgetReads() {
    if (g_reading == 0) Forget();
}
