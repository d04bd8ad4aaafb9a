// The program's variable table as a walk test compares it between the two
// walks: each entry's name and value, a text in quotes, any other value in
// its text form.
#pragma once

#include <string>

#include "app/interpreter/statements_state.h"
#include "runtime/core/value_print.h"

inline std::string Test_ValueText(const RValue* value) {
    if (!value) return "<none>";
    if (value->Kind() == VALUE_STRING) return "\"" + std::string(Stmt_TextOf(value)) + "\"";
    return RValue_ToText(value);
}

// "name = value" a line, for the table's first vari_size entries.
inline std::string Test_TableText(CInstance* table) {
    std::string text;
    const int size = int(Stmt_Number(table, g_var_vari_size));
    for (int v = 0; v < size; ++v)
        text += Test_ValueText(Stmt_ElementAt(table, g_var_vari, v)) + " = " +
                Test_ValueText(Stmt_ElementAt(table, g_var_val, v)) + "\n";
    return text;
}
