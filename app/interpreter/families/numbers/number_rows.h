// The number families' commands written as language rows (command_rows.h).
#pragma once

#include <vector>

#include "app/interpreter/command_block.h"

const std::vector<BlockRow>& Trigonometry_Rows();
const std::vector<BlockRow>& Maths_Rows();
const std::vector<BlockRow>& Randomness_Rows();
// The randomness family's statement command, which the family runs itself.
const CommandRow& Randomize_Row();
const std::vector<BlockRow>& Logic_Rows();
