// One reduction pass over a condition text. A pass spaces the operators out,
// cuts the text into pieces (a text value stays one piece: its content is
// sealed for the pass, so no spacing, cut or letter test sees inside it and
// it is compared exactly as it reads), evaluates every comparison, turns the remaining numbers into truth
// values, applies each "n" to the value after it and the logic letters from
// left to right with equal rank, and lets a bracket around a single truth
// value fall away. Comparisons go first, then "n", then the logic letters;
// an inner bracket group is reduced in one pass and what surrounds it in a
// later one.
//
// Every list of a pass reads as the empty text past its end and grows when
// written past it. An operator whose operand is missing (at either end of
// the text, or beside a bracket for a logic letter's left) is not applied:
// the text then reaches no truth value, and Cond_Reduce reports it instead
// of passing over it for ever, where reading the missing operand as 0 would
// have given a truth value the program never wrote.
#include <string>
#include <vector>

#include "app/interpreter/conditions.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/expressions_internal.h"
#include "app/interpreter/tokenizer_text.h"

namespace {

// Passes a condition may take before it counts as one that never settles;
// a condition with n levels of brackets takes about n + 1.
constexpr int kMaxPasses = 1000;

constexpr TokRule kSpacing[] = {
    {"[", "[ "}, {"]", " ]"}, {"e", " e "}, {"o", " o "}, {"x", " x "}, {"=", " = "}, {">", " > "},
    {"<", " < "}, {"#", " # "}, {"@", " @ "}, {"ù", " ù "}, {"n", " n "}, {"\" ", "\""},
};

constexpr TokRule kUnwrap[] = {{"[0]", "0"}, {"[1]", "1"}};

bool IsComparison(const std::string& piece) {
    return piece == ">" || piece == "<" || piece == "#" || piece == "@" || piece == "=" || piece == "ù";
}

bool IsLogic(const std::string& piece) { return piece == "e" || piece == "o" || piece == "x"; }

// Entries that keep their text when the numbers become truth values.
bool KeepsText(const std::string& entry) {
    return entry.empty() || IsComparison(entry) || IsLogic(entry) || entry == "n" || entry == "[" ||
           entry == "]" || Expr_Contains(entry, "\"");
}

const std::string& At(const std::vector<std::string>& list, size_t i) {
    static const std::string empty;
    return i < list.size() ? list[i] : empty;
}

void Put(std::vector<std::string>& list, size_t i, std::string text) {
    if (i >= list.size()) list.resize(i + 1);
    list[i] = std::move(text);
}

int Quotes(const std::string& text) {
    int count = 0;
    for (char c : text) count += c == '"';
    return count;
}

std::vector<std::string> Pieces(const std::string& spaced) {
    std::vector<std::string> pieces(2);
    size_t k = 0;
    for (char c : spaced) {
        if (k >= pieces.size()) pieces.resize(k + 1);
        pieces[k] += c;
        if (c == ' ' && pieces[k][0] != '"') {
            Expr_RemoveChar(pieces[k], ' ');
            Put(pieces, k + 1, "");
            ++k;
        }
        if (k < pieces.size() && !pieces[k].empty() && pieces[k][0] == '"' && c == '"' && Quotes(pieces[k]) == 2) {
            Expr_RemoveChar(pieces[k], ' ');
            ++k;
        }
    }
    return pieces;
}

std::string TextOperand(CInstance* self, CInstance* other, const std::string& sealed) {
    const std::string operand = Tok_Unsealed(sealed);
    if (Expr_Contains(operand, "\"")) return Expr_FillInText(self, other, operand);
    std::string value;
    Expr_CalculateString(self, other, operand, &value);
    return value;
}

double Number(const std::string& sealed) { return Expr_StringIsReal(Tok_Unsealed(sealed)); }

bool Holds(CInstance* self, CInstance* other, const std::string& left, const std::string& op,
           const std::string& right) {
    if ((op == "=" || op == "ù") && (Expr_Contains(left, "\"") || Expr_Contains(right, "\""))) {
        const bool equal = TextOperand(self, other, left) == TextOperand(self, other, right);
        return op == "=" ? equal : !equal;
    }
    const double d = Number(left) - Number(right);
    if (op == "=") return d >= -kExprTolerance && d <= kExprTolerance;
    if (op == "ù") return !(d >= -kExprTolerance && d <= kExprTolerance);
    if (op == ">") return d > kExprTolerance;
    if (op == "<") return d < -kExprTolerance;
    if (op == "#") return d >= -kExprTolerance;
    return d <= kExprTolerance;
}

std::vector<std::string> Comparisons(CInstance* self, CInstance* other, const std::vector<std::string>& pieces) {
    const size_t count = pieces.size();
    std::vector<std::string> list(count);
    std::vector<char> consumed(count + 1, 0);
    size_t w = 0;
    for (size_t t = 0; t < count; ++t) {
        if (IsComparison(pieces[t]) && t > 0 && !pieces[t - 1].empty() && !At(pieces, t + 1).empty()) {
            const bool holds = Holds(self, other, pieces[t - 1], pieces[t], pieces[t + 1]);
            Put(list, w, holds ? "1" : "0");
            consumed[t - 1] = consumed[t] = consumed[t + 1] = 1;
            ++w;
            ++t;
        }
        if (t < count && !consumed[t]) {
            ++w;
            Put(list, w, pieces[t]);
        }
    }
    if (list.size() <= w) list.resize(w + 1);
    // Close up the empty entries in front of the last one written.
    for (size_t j = 0; j + 1 < w; ++j)
        if (list[j].empty())
            for (size_t i = j; i + 2 <= w; ++i) {
                list[i] = std::move(list[i + 1]);
                list[i + 1].clear();
            }
    return list;
}

// A text value is true unless it is the empty text; anything else is true
// above 0.5.
bool Truth(const std::string& operand) {
    if (!operand.empty() && operand[0] == '"') return operand.size() < 2 || operand[1] != '"';
    return Number(operand) > 0.5;
}

}  // namespace

std::string Cond_ReducePass(CInstance* self, CInstance* other, const std::string& input) {
    if (input == "1" || input == "0") return input;
    std::string text = Tok_SealedQuotes(input);
    if (text.find_first_of("eoxn") == std::string::npos) {
        Expr_RemoveChar(text, '[');
        Expr_RemoveChar(text, ']');
    }
    Tok_ApplyRules(text, kSpacing);
    const std::vector<std::string> pieces = Pieces(text);

    const bool compares = text.find_first_of("><=#@") != std::string::npos || Expr_Contains(text, "ù");
    std::vector<std::string> list = compares ? Comparisons(self, other, pieces) : pieces;

    std::string joined;
    for (std::string& entry : list) {
        if (!KeepsText(entry)) entry = Number(entry) - 0.5 >= -kExprTolerance ? "1" : "0";
        joined += entry;
    }
    if (joined == "1" || joined == "0") return joined;

    // An "n" before a bracket waits until the bracket is one value; one
    // before an empty entry waits for the next pass, where the empty entry
    // is gone; an "n" with nothing after it never acts.
    for (size_t t = 0; t < list.size(); ++t) {
        if (!Expr_Contains(list[t], "n") || Expr_Contains(list[t], "\"") || At(list, t + 1).empty() ||
            list[t + 1] == "[")
            continue;
        list[t] = Number(list[t + 1]) <= 0.5 ? "1" : "0";
        list.erase(list.begin() + std::ptrdiff_t(t + 1));
        list.emplace_back();
    }

    std::vector<std::string> output(pieces.size());
    std::vector<char> consumed(list.size() + 1, 0);
    size_t v = 0;
    for (size_t t = 1; t < list.size(); ++t) {
        const std::string& right = At(list, t + 1);
        const std::string& leftEntry = list[t - 1];
        if (IsLogic(list[t]) && !leftEntry.empty() && leftEntry != "]" && leftEntry != "[" && right != "[" &&
            right != "n" && !right.empty()) {
            consumed[t - 1] = consumed[t] = consumed[t + 1] = 1;
            const bool left = Truth(list[t - 1]);
            bool holds;
            if (list[t] == "e")
                holds = left && Truth(right);
            else if (list[t] == "o")
                holds = left || Truth(right);
            else
                holds = left != Truth(right);
            ++v;
            Put(output, v, holds ? "1" : "0");
            list[t + 1] = holds ? "1" : "0";
            output[v - 1].clear();
        }
        if (t == 1 && !consumed[0]) {
            ++v;
            Put(output, v, list[0]);
        }
        if (!consumed[t]) {
            ++v;
            Put(output, v, list[t]);
        }
    }

    std::string result;
    for (size_t i = 1; i < output.size(); ++i) result += output[i];
    Tok_ApplyRules(result, kUnwrap);
    return Tok_Unsealed(result);
}

std::string Cond_Reduce(CInstance* self, CInstance* other, std::string text) {
    // A text value that is never closed takes in the rest of the condition
    // and grows by the spacing of every pass.
    if (Quotes(text) % 2 != 0) return "error";
    for (int pass = 0; text != "1" && text != "0"; ++pass) {
        if (pass >= kMaxPasses) return "error";
        std::string next = Cond_ReducePass(self, other, text);
        // A pass never lengthens a text it can reduce: only the blanks that
        // a text value left unclosed keeps make one grow, pass after pass.
        if (next == text || next.size() > text.size()) return "error";
        text = std::move(next);
    }
    return text;
}
