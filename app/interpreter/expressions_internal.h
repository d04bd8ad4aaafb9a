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

// Tolerance of the comparisons of conditions and of the evaluators' zero test.
constexpr double kExprTolerance = 0.00001;
