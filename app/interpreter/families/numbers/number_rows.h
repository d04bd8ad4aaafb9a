// The number families' commands written as language rows (command_rows.h).
#pragma once

#include <vector>

#include "app/interpreter/command_block.h"

const std::vector<BlockRow>& Trigonometry_Rows();
