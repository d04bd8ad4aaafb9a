// The path family's commands written as language rows (command_rows.h).
#pragma once

#include <vector>

#include "app/interpreter/command_block.h"

// In the order the family tries them.
const std::vector<PhraseRow>& Path_Rows();
