// The labels of a command written as a language row (command_rows.h) whose
// family reads them by their names, as the element commands do.
#pragma once

#include <string>
#include <string_view>

#include "app/interpreter/command_rows.h"
#include "app/interpreter/families/elements/element_commands.h"

// The statement's labels: a label it leaves out reads as its row's default.
class ElemRowArguments {
public:
    ElemRowArguments(const CommandRow& row, CInstance* self, CInstance* other, int j, bool valueForm)
        : m_row(row), m_given(Elem_ReadArguments(self, other, j, valueForm)) {}
    std::string Get(std::string_view label) const { return m_given.Get(label, Default(label)); }
    const char* Default(std::string_view label) const { return Command_Default(m_row, label); }

private:
    const CommandRow& m_row;
    ElemArguments m_given;
};
