// What the expression and condition files share: the runtime reads they make
// (members and builtin variables of an instance, builtin calls) and the small
// text tests of their algorithms. Private to app/interpreter.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/value.h"

class CInstance;
struct NameIdRecord;

// A member (program variable) of an instance; unset when it has none.
RValue Expr_Member(CInstance* instance, const NameIdRecord& variable);
// A builtin variable as seen by an instance; arrayIndex for alarm and the like.
RValue Expr_Builtin(CInstance* instance, const NameIdRecord& variable, int arrayIndex = INT32_MIN);
// Calls a builtin as compiled code does, self as both instances.
RValue Expr_Call(CInstance* self, CInstance* other, const NameIdRecord& function, std::initializer_list<RValue> args);
// A text value.
RValue Expr_Text(std::string_view text);
// A new array of texts; the cell undefinedCell (when not 0) holds the
// undefined value instead.
RValue Expr_TextArray(const std::vector<std::string>& cells, int undefinedCell = 0);

// Element i of an array value as a text (the runtime's `string`), false when
// the value is no array or i lies outside it.
bool Expr_ElementText(const RValue& array, int i, std::string* text);
int Expr_ArrayLength(const RValue& value);

inline bool Expr_Contains(std::string_view text, std::string_view piece) {
    return text.find(piece) != std::string_view::npos;
}
inline bool Expr_IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool Expr_IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Every occurrence of c removed.
void Expr_RemoveChar(std::string& text, char c);
// A decimal number as fixed text writes it: an optional minus, digits, and
// a point followed by digits or nothing more.
inline bool Expr_IsPlainNumber(std::string_view text) {
    size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
    const size_t digits = at;
    while (at < text.size() && Expr_IsDigit(text[at])) ++at;
    if (at == digits) return false;
    if (at == text.size()) return true;
    if (text[at] != '.' || ++at == text.size()) return false;
    while (at < text.size() && Expr_IsDigit(text[at])) ++at;
    return at == text.size();
}

// The splitter's cut rule, read one character after another: "*", "/", "^"
// and "+" are operator characters; "-" is one unless it opens the text or
// follows an operator character, where it is the sign of its operand (so
// "2^-1", "5--1" and "3*-4" each have a negative operand, and "3---4" an
// operand of two signs); nothing between double quotes is one ("a+b" in
// quotes is a text). A text is cut wherever an operator character meets
// any other.
class ExprCut {
public:
    // Whether c, the next character of the text, is an operator character.
    bool Take(char c) {
        bool op = false;
        if (m_quoted) m_quoted = c != '"';
        else if (c == '"') m_quoted = true;
        else if (c == '-') op = m_before != 0 && !IsOperatorChar(m_before);
        else op = IsOperatorChar(c);
        m_before = c;
        return op;
    }
    static bool IsOperatorChar(char c) { return c == '+' || c == '-' || c == '*' || c == '/' || c == '^'; }

private:
    bool m_quoted = false;
    char m_before = 0;
};

// The number of pieces the splitter cuts the text into.
inline int Expr_PiecesIn(std::string_view text) {
    ExprCut cut;
    int count = 1;
    bool before = false;
    for (size_t p = 0; p < text.size(); ++p) {
        const bool op = cut.Take(text[p]);
        if (p > 0 && op != before) ++count;
        before = op;
    }
    return count + (before ? 1 : 0);
}

// Whether the text holds an operator too many: an operator that opens it
// (a minus apart, the sign of the first operand), two operators side by
// side ("3+*2", "3**2", "2*/3"; an operator and the minus that signs the
// operand after it are no pair: "3*-4"), an operand of two signs ("3---4")
// or an operator at its end. Texts in double quotes hold no operator, and
// a text of operators alone is none of these (it holds no operand).
bool Expr_HasExtraOperator(std::string_view text);

// Tolerance of the comparisons of conditions and of the evaluators' zero test.
constexpr double kExprTolerance = 0.00001;
