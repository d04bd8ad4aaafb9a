// The direction game's commands written as language rows (command_rows.h).
#pragma once

#include <vector>

struct CommandRow;

// The start of the game, the four moves and the two colourings.
const std::vector<const CommandRow*>& DirectionGame_Rows();
