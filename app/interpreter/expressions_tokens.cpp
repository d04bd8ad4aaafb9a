// The token array of an arithmetic text, and the reading of value texts as
// numbers.
//
// Cut rule: a text is cut between two neighbouring characters exactly when
// one is an operator character and the other is not. "*", "/", "^" and "+"
// always are; "-" is one unless it opens the text or follows "+", "*" or "/",
// where it is the sign of its operand. So «3*-4» is «3», "*", «-4» and «3--4»
// is «3», «--», «4».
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

bool IsOperatorAt(const std::string& text, size_t i) {
    if (i >= text.size()) return false;
    switch (text[i]) {
    case '*':
    case '/':
    case '^':
    case '+': return true;
    case '-': {
        if (i == 0) return false;
        const char before = text[i - 1];
        return before != '+' && before != '*' && before != '/';
    }
    default: return false;
    }
}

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

ExprPieces Expr_Pieces(const std::string& text) {
    int brackets = 0, operators = 0;
    for (char c : text) {
        if (c == '[' || c == ']') ++brackets;
        if (c == '/' || c == '*' || c == '+' || c == '-' || c == '^') ++operators;
    }
    ExprPieces cut;
    cut.cellCount = size_t(std::max(6, brackets + 3 * operators));
    // A line break kept in the text makes no expression: one empty piece.
    if (Expr_Contains(text, "/carriage_return/")) return cut;

    cut.pieces.emplace_back();
    for (size_t i = 0; i < text.size(); ++i) {
        cut.pieces.back() += text[i];
        if (IsOperatorAt(text, i) != IsOperatorAt(text, i + 1)) cut.pieces.emplace_back();
    }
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
    int cuts = 0;
    for (size_t p = 0; p < joined.size(); ++p)
        if (IsOperatorAt(joined, p) != IsOperatorAt(joined, p + 1)) ++cuts;
    return 1 + cuts;
}

std::vector<std::string> Expr_RemoveEmptyCells(const std::vector<std::string>& cells) {
    std::vector<std::string> kept;
    kept.reserve(cells.size());
    for (const std::string& cell : cells)
        if (!cell.empty()) kept.push_back(cell);
    return kept;
}
