// The interface, virtual-key and miscellaneous families' commands written as
// language rows (command_rows.h).
#pragma once

#include <vector>

#include "app/interpreter/command_block.h"

// The three dialogs, run by the command block; the interface family tries
// them before its widgets.
const std::vector<BlockRow>& Dialog_Rows();
// The widget commands, in the order the interface family tries them.
const std::vector<PhraseRow>& Widget_Rows();
// In the order the virtual-key family tries them.
const std::vector<PhraseRow>& VirtualKey_Rows();
// In the order the miscellaneous family tries them.
const std::vector<PhraseRow>& Miscellaneous_Rows();
