// What the particle family's files share: reading a command's arguments,
// evaluating them, the run's particle system and the family's error report.
#pragma once

#include <string>
#include <string_view>

#include "app/interpreter/command_block.h"
#include "app/interpreter/families/elements/element_row_arguments.h"
#include "app/interpreter/statements_state.h"
#include "runtime/core/value.h"

class CInstance;

// The text evaluated as an expression of the program (`calculate_string`),
// with `self` as the current instance.
RValue Part_Evaluate(CInstance* self, CInstance* other, const std::string& text);
// The evaluated text made a number; 0 for one that is not a number.
double Part_Number(CInstance* self, CInstance* other, const std::string& text);
// The number that the digits of the evaluated text form, in order; false
// when the text holds no digit (a sign and a decimal point are dropped, so
// -3 gives 3 and 2.5 gives 25).
bool Part_Digits(CInstance* self, CInstance* other, const std::string& text, double* number);

// The run's particle system. A pause ends the run's particles with the
// room, so a run that comes back from one finds none: the first command
// that needs one then makes it again where the run made the first.
RValue Part_System(CInstance* self);

// The family's report of a program's fault: the error sound, the message,
// and the return to the Editor room (which happens at the end of the frame).
void Part_Report(CInstance* self, const std::string& message);

// The value command's result stored into the target variable at tok[j].
void Part_Store(CInstance* self, CInstance* other, int j, const RValue& text);

// A global array's cell written.
void Part_SetGlobalCell(const NameIdRecord& variable, int index, const RValue& value);

// The commands of the other files, run as their rows say.
void Part_Type(const CommandRow& row, CInstance* self, CInstance* other, int j);
void Part_Generator(const CommandRow& row, CInstance* self, CInstance* other, int j);
void Part_Stream(const CommandRow& row, CInstance* self, CInstance* other, int j);
void Part_Burst(const CommandRow& row, CInstance* self, CInstance* other, int j);
void Part_Direct(const CommandRow& row, CInstance* self, CInstance* other, int j);
