// The runtime reads of the expression and condition scripts, made the way
// compiled code makes them: variables by slot, builtins by their index.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/expressions_internal.h"
#include "runtime/core/array.h"
#include "runtime/core/instance.h"
#include "runtime/core/value_print.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/variable_access.h"

// A null instance skips the read and gives back the default-constructed value, so callers need no
// null check of their own.
RValue Expr_Member(CInstance* instance, const NameIdRecord& variable) {
    RValue value;
    if (instance) Variable_GetValueDirect(instance, variable.id, ARRAY_INDEX_NONE, &value, false, false);
    return value;
}

RValue Expr_Builtin(CInstance* instance, const NameIdRecord& variable, int arrayIndex) {
    RValue value;
    Variable_BuiltIn_Get(instance, variable.id, arrayIndex, &value);
    return value;
}

RValue Expr_Call(CInstance* self, CInstance* other, const NameIdRecord& function, std::initializer_list<RValue> args) {
    // An initializer_list holds its elements const, while the call takes a pointer to values it
    // may write; the vector gives it its own copies, which live until the call returns.
    std::vector<RValue> copies(args);
    RValue result;
    Builtin_Call(function.id, result, self, other, int(copies.size()), copies.data());
    return result;
}

RValue Expr_Text(std::string_view text) {
    RValue value;
    // A string_view need not end in a zero, so the text goes through a std::string first; a zero
    // inside the text ends the value there.
    RValue_SetString(&value, std::string(text).c_str());
    return value;
}

RValue Expr_TextArray(const std::vector<std::string>& cells, int undefinedCell) {
    RValue array;
    array.pArray = Array_New();
    array.pArray->m_ownerToken = g_CurrentArrayOwner;
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    // From the last cell down, so the cells are allocated once.
    for (int i = int(cells.size()) - 1; i >= 0; --i) {
        RValue cell;
        // Cell 0 is never made undefined, so an undefinedCell of 0 marks no cell and every cell is
        // stored as text.
        if (i != 0 && i == undefinedCell)
            cell.SetUndefinedNoRelease();
        else
            RValue_SetString(&cell, cells[size_t(i)].c_str());
        RValue_StoreArrayElement(&array, &cell, nullptr, i);
    }
    return array;
}

int Expr_ArrayLength(const RValue& value) {
    if (value.Kind() != VALUE_ARRAY || !value.pArray) return 0;
    return Array_Length(value.pArray);
}

// Returns false and leaves *text untouched when the array gives no element at i; otherwise a
// string is copied as it is and any other kind is written by Expr_ValueText.
bool Expr_ElementText(const RValue& array, int i, std::string* text) {
    const RValue* element = RValue_ArrayElementPtr(&array, i);
    if (!element) return false;
    if (element->Kind() == VALUE_STRING)
        text->assign(element->CStrOrEmpty());
    else
        *text = Expr_ValueText(*element);
    return true;
}

void Expr_RemoveChar(std::string& text, char c) {
    text.erase(std::remove(text.begin(), text.end(), c), text.end());
}

// Whole numbers print without a point and others with two decimals: 3.0 gives "3", 2.346 gives
// "2.35", 0.001 gives "0.00". The range is tested before the cast because casting a double outside
// int64_t is undefined; the upper bound is strict since 2^63 itself does not fit. The buffer holds
// the longest case, a 309-digit double with sign, point and decimals.
std::string Expr_NumberText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[400];
    char* end;
    if (value >= -9223372036854775808.0 && value < 9223372036854775808.0 && value == double(int64_t(value)))
        end = std::to_chars(text, text + sizeof text, int64_t(value)).ptr;
    else
        end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2).ptr;
    return std::string(text, end);
}

std::string Expr_ValueText(const RValue& value) {
    switch (value.Kind()) {
    case VALUE_STRING: return value.CStrOrEmpty();
    case VALUE_NUMBER: return Expr_NumberText(value.val);
    case VALUE_UNSET:
    case VALUE_UNDEFINED: return "undefined";
    default: return RValue_ToText(&value);
    }
}

bool Expr_CalculateString(CInstance* self, CInstance* other, const std::string& text, std::string* value) {
    RValue argument = Expr_Text(text);
    RValue* args[] = {&argument};
    RValue result;
    // Undefined beforehand, so a script that leaves the result alone counts as giving no value.
    result.SetUndefinedNoRelease();
    kxl_Script_calculate_string(self, other, result, 1, args);
    // On false *value keeps what it held, so the caller must test the return before reading it.
    if (result.Kind() == VALUE_UNDEFINED || result.Kind() == VALUE_UNSET) return false;
    *value = Expr_ValueText(result);
    return true;
}

std::string Expr_CalculateVar(CInstance* self, CInstance* other, const std::string& name) {
    RValue argument = Expr_Text(name);
    RValue* args[] = {&argument};
    RValue result;
    result.SetUndefinedNoRelease();
    kxl_Script_calculate_var(self, other, result, 1, args);
    // Here a missing value comes back as the text "no var", not as a false return as in
    // Expr_CalculateString.
    if (result.Kind() == VALUE_UNDEFINED || result.Kind() == VALUE_UNSET) return "no var";
    return Expr_ValueText(result);
}
