// The older condition evaluator: a chain of comparisons joined by the logic
// words "e", "o" and "o_esclusivamente", without brackets or "non", held in
// the interpreter's list `tb` (its last index in `maxx`). Each round
// evaluates every comparison, applies the first logic word to the results
// around it and folds the first three items into one comparison that
// restates that result, until a single comparison is left: the logic words
// apply from left to right. Results per position are kept in `r`.
#include <algorithm>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/interpreter/conditions.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/expressions_internal.h"
#include "app/interpreter/tokenizer_text.h"
#include "runtime/core/array.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/script/variable_access.h"

namespace {

// Decides a condition by copying three members of the instance into a local working copy, reducing
// that copy in place and writing it back. Cond_EvaluateChain loads the copy and hands it to
// Evaluate, which alternates between comparing operands and folding the front of the list.
// Positions carry the meaning: a comparison's truth is stored at its operator's index, so a logic
// word finds its two sides two places to its left and right. The caller therefore gets back the
// reduced list and its smaller last index, not the condition it supplied.
struct Chain {
    std::vector<std::string> tb;
    std::vector<double> r;
    int maxx = 0;

    // Reading outside the list gives the empty text, which lets Evaluate look at neighbours such
    // as z - 1 or z + 4 without bounds checks.
    std::string Entry(int i) const { return i >= 0 && size_t(i) < tb.size() ? tb[size_t(i)] : std::string(); }
    void SetEntry(int i, std::string text) {
        if (i < 0) return;
        if (size_t(i) >= tb.size()) tb.resize(size_t(i) + 1);
        tb[size_t(i)] = std::move(text);
    }
    double Result(int i) const { return i >= 0 && size_t(i) < r.size() ? r[size_t(i)] : 0; }
    void SetResult(int i, double value) {
        if (i < 0) return;
        if (size_t(i) >= r.size()) r.resize(size_t(i) + 1, 0);
        r[size_t(i)] = value;
    }
};

// ">=" and "<=" are caught by their first character; a lone "=" is not an operator here.
bool IsOperator(const std::string& entry) {
    return Expr_Contains(entry, ">") || Expr_Contains(entry, "<") || Expr_Contains(entry, "==") ||
           Expr_Contains(entry, "!=");
}

bool Compare(CInstance* self, CInstance* other, const std::string& left, const std::string& op,
             const std::string& right) {
    const bool quoted = Expr_Contains(left, "\"") || Expr_Contains(right, "\"");
    // Quotes matter only for equality; with an ordering operator, quoted operands still go through
    // the numeric path below.
    if (quoted && (op == "==" || op == "!=")) {
        auto text = [&](const std::string& operand) {
            if (Expr_Contains(operand, "\"")) return Expr_FillInText(self, other, operand);
            std::string value;
            Expr_CalculateString(self, other, operand, &value);
            return value;
        };
        const bool equal = text(left) == text(right);
        return op == "==" ? equal : !equal;
    }
    auto number = [&](const std::string& operand) {
        std::string value;
        Expr_CalculateString(self, other, operand, &value);
        return Expr_StringIsReal(value);
    };
    const double d = number(left) - number(right);
    if (op == "==") return d >= -kExprTolerance && d <= kExprTolerance;
    if (op == "!=") return !(d >= -kExprTolerance && d <= kExprTolerance);
    // Ordering shares its tolerance with equality, so two numbers that count as equal are neither
    // greater nor less than each other.
    if (op == ">") return d > kExprTolerance;
    if (op == "<") return d < -kExprTolerance;
    if (op == ">=") return d >= -kExprTolerance;
    if (op == "<=") return d <= kExprTolerance;
    return false;
}

int Evaluate(CInstance* self, CInstance* other, Chain& chain, int k) {
    for (;;) {
        for (int z = k; z <= chain.maxx; ++z) {
            std::string entry = chain.Entry(z);
            Tok_ReplaceFirst(entry, "<--d-->", "");
            chain.SetEntry(z, entry);
            if (!IsOperator(entry)) continue;
            std::string op = entry;
            // Compare matches the operator exactly, so blanks around it must go first.
            Expr_RemoveChar(op, ' ');
            chain.SetResult(z, Compare(self, other, chain.Entry(z - 1), op, chain.Entry(z + 1)) ? 1 : 0);
        }
        for (int z = k + 1; z <= chain.maxx; ++z) {
            std::string check = chain.Entry(z);
            if (std::count(check.begin(), check.end(), '"') != 2) Expr_RemoveChar(check, ' ');
            Tok_ReplaceAll(check, "<--d-->", "");
            Tok_ReplaceAll(check, "<--w-->", "");
            if (check != "e" && check != "o" && check != "o_esclusivamente") continue;
            const bool a = chain.Result(z - 2) == 1, b = chain.Result(z + 2) == 1;
            const bool holds = check == "e" ? a && b : check == "o" ? a || b : a != b;
            chain.SetResult(z, holds ? 1 : 0);
            // Only the first logic word is applied per round, which gives the left-to-right order:
            // "a o b e c" is decided as (a o b) e c.
            break;
        }
        if (chain.maxx == 0) return -1;
        // If no operator stands at k + 1, this returns whatever `r` already held there.
        if (chain.maxx <= 3) return int(chain.Result(k + 1));
        // The fold takes its result from k + 3, so the first logic word must stand there. With k =
        // 1, the entries 2 > 1 e 3 == 4 give r[2] = 1, r[6] = 0 and r[4] = 0; they become 0 == 1
        // with `maxx` going from 7 to 3, and the next round returns 0.
        chain.SetEntry(k, Expr_NumberText(chain.Result(k + 3)));
        chain.SetEntry(k + 1, "==");
        chain.SetEntry(k + 2, "1");
        for (int i = 3; i <= 6; ++i) chain.SetEntry(k + i, "|");
        chain.maxx -= 4;
        // The bound is the already reduced `maxx`, so z + 4 stops at the old last entry: with k =
        // 1 and `maxx` going from 11 to 7, entries 8 to 11 move to 4 to 7.
        for (int z = k + 3; z <= chain.maxx; ++z) chain.SetEntry(z, chain.Entry(z + 4));
        for (int i = 0; i < 4; ++i) chain.SetEntry(k + chain.maxx + i, "");
    }
}

}  // namespace

int Cond_EvaluateChain(CInstance* self, CInstance* other, int k) {
    Chain chain;
    {
        const RValue tb = Expr_Member(self, g_var_tb);
        for (int i = 0; i < Expr_ArrayLength(tb); ++i) {
            std::string text;
            Expr_ElementText(tb, i, &text);
            chain.tb.push_back(std::move(text));
        }
        const RValue r = Expr_Member(self, g_var_r);
        for (int i = 0; i < Expr_ArrayLength(r); ++i) chain.r.push_back(RValue_ToReal(RValue_ArrayElementPtr(&r, i)));
        chain.maxx = int(Expr_StringIsReal(Expr_Member(self, g_var_maxx)));
    }
    const int result = Evaluate(self, other, chain, k);

    // The list is replaced whole, so changes made to the member while operands were evaluated do
    // not survive.
    RValue tb = Expr_TextArray(chain.tb);
    Variable_SetValueDirect(self, g_var_tb.id, ARRAY_INDEX_NONE, &tb);
    RValue maxx(chain.maxx);
    Variable_SetValueDirect(self, g_var_maxx.id, ARRAY_INDEX_NONE, &maxx);
    for (size_t i = 0; i < chain.r.size(); ++i) {
        RValue value(chain.r[i]);
        Variable_SetValueDirect(self, g_var_r.id, int(i), &value);
    }
    return result;
}
