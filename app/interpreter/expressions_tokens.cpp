// The token array of an arithmetic text, and the reading of value texts as
// numbers.
//
// Cut rule: ExprCut (expressions_internal.h). So «3*-4» is «3», "*", «-4»,
// «3--4» is «3», "-", «-4» and «3+*4» is «3», «+*», «4».
#include <algorithm>
#include <cstring>
#include <string>

#include "app/interpreter/expressions.h"
#include "app/interpreter/expressions_internal.h"
#include "app/interpreter/expressions_scope.h"
#include "app/interpreter/program_table.h"
#include "runtime/core/member_cells.h"
#include "runtime/core/convert.h"

namespace {

// The runtime's `real` of a text, when it can read one.
bool ReadReal(const std::string& text, double* number) { return Text_ToReal(text.c_str(), number); }

}  // namespace

double Expr_StringIsReal(const std::string& text) {
    if (text.empty()) return 0;
    bool digit = false;
    for (char c : text)
        if (Expr_IsDigit(c)) {
            digit = true;
            break;
        }
    if (!digit) return 0;
    std::string plain;
    const std::string* reading = &text;
    if (size_t reference = text.find("ref instance "); reference != std::string::npos) {
        plain = text;
        plain.erase(reference, 13);
        reading = &plain;
    }
    const bool point = Expr_Contains(*reading, ".");
    const bool quote = Expr_Contains(*reading, "\"");
    if (point || quote) {
        if (quote) return 0;
        for (char c : *reading)
            if (Expr_IsLetter(c)) return 0;
    }
    double number = 0;
    if (!ReadReal(*reading, &number) || number != number) return 0;
    return number;
}

double Expr_StringIsReal(const RValue& value) {
    switch (value.Kind()) {
    case VALUE_STRING: return Expr_StringIsReal(std::string(value.CStrOrEmpty()));
    case VALUE_NUMBER: {
        const double number = value.val;
        // Not-a-number and the infinities write no digit.
        return number == number && number - number == 0 ? number : 0;
    }
    case VALUE_UNSET:
    case VALUE_UNDEFINED: return 0;
    default: return Expr_StringIsReal(Expr_ValueText(value));
    }
}

bool Expr_HasExtraOperator(std::string_view text) {
    // Operators alone hold no operand to have one too many: such a text is
    // a mark the families write for a value not given ("***"), read as no value.
    if (text.find_first_not_of("+-*/^") == std::string_view::npos) return false;
    enum class Last { Start, Operator, Sign, Operand };
    ExprCut cut;
    Last last = Last::Start;
    for (char c : text) {
        const bool op = cut.Take(c);
        // A minus the cut takes for no operator, outside quotes, signs what follows.
        const bool sign = !op && c == '-' && (last != Last::Operand);
        if (op && last != Last::Operand) return true;
        if (sign && last == Last::Sign) return true;
        last = op ? Last::Operator : sign ? Last::Sign : Last::Operand;
    }
    return last == Last::Operator || last == Last::Sign;
}

ExprPieces Expr_Pieces(const std::string& text) {
    int brackets = 0, operators = 0;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '[' || c == ']') ++brackets;
        if (c == '/' || c == '*' || c == '+' || c == '-' || c == '^') ++operators;
    }
    ExprPieces cut;
    cut.cellCount = size_t(std::max(6, brackets + 3 * operators));
    // A line break kept in the text makes no expression: one empty piece.
    if (Expr_Contains(text, "/carriage_return/")) return cut;

    cut.pieces.emplace_back();
    ExprCut marks;
    bool before = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool op = marks.Take(text[i]);
        if (i > 0 && op != before) cut.pieces.emplace_back();
        cut.pieces.back() += text[i];
        before = op;
    }
    if (before) cut.pieces.emplace_back();
    // Cell 0 stays empty: the pieces fill cells 1 .. k.
    cut.cellCount = std::max(cut.cellCount, cut.pieces.size() + 1);
    return cut;
}

void Expr_NegateSubtrahends(ExprTokens& tokens, size_t k) {
    // A lone minus between operands becomes an addition of the negated
    // operand. An operand that `real` cannot read is negated as the
    // evaluators read it (a text value as 0); the value-less piece after a
    // trailing minus stays without a value.
    for (size_t i = 1; i + 1 <= k; ++i) {
        if (tokens.cells[i] != "-" || tokens.IsUndefined(int(i))) continue;
        // A text is not negated: the subtraction stays for the reduction,
        // which tells it cannot take a text.
        if (tokens.cells[i + 1].starts_with('"')) continue;
        tokens.cells[i] = "+";
        if (tokens.IsUndefined(int(i + 1))) continue;
        double number;
        if (!ReadReal(tokens.cells[i + 1], &number)) number = Expr_StringIsReal(tokens.cells[i + 1]);
        tokens.cells[i + 1] = Expr_NumberText(0 - number);
    }
}

void Expr_ResolvePieces(OperandScope& scope, const std::vector<std::string>& pieces, const OperandRule* rules,
                        ExprTokens& tokens) {
    // Rules hold while the tables are as they were found; a piece whose
    // value wrote a table's names leaves the next pieces to be searched.
    const uint32_t tables = Stmt_TablesGeneration(), freed = MemberCells_FreedCount();
    for (size_t i = 1; i <= pieces.size(); ++i) {
        const std::string& piece = pieces[i - 1];
        std::string& cell = tokens.cells[i];
        if (rules && (tables != Stmt_TablesGeneration() || freed != MemberCells_FreedCount())) rules = nullptr;
        const bool resolved =
            rules ? Expr_ResolveBy(scope, rules[i - 1], piece, &cell) : Expr_ResolveIn(scope, piece, &cell);
        if (!resolved) {
            cell.clear();
            tokens.undefinedCell = int(i);
        }
    }
    Expr_NegateSubtrahends(tokens, pieces.size());
}

ExprTokens Expr_Tokenize(CInstance* self, CInstance* other, const std::string& text) {
    const ExprPieces cut = Expr_Pieces(text);
    ExprTokens tokens;
    tokens.cells.assign(cut.cellCount, std::string());
    OperandScope scope{self, other};
    Expr_ResolvePieces(scope, cut.pieces, nullptr, tokens);
    return tokens;
}

int Expr_CountPieces(const std::vector<std::string>& cells) {
    std::string joined;
    for (const std::string& cell : cells) joined += cell;
    return Expr_PiecesIn(joined);
}

std::vector<std::string> Expr_RemoveEmptyCells(const std::vector<std::string>& cells) {
    std::vector<std::string> kept;
    kept.reserve(cells.size());
    for (const std::string& cell : cells)
        if (!cell.empty()) kept.push_back(cell);
    return kept;
}
