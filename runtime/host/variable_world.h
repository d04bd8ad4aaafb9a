// Connects the builtin variables and the variable builtins of the script
// runtime to the host's state: the current room and room order, the game
// clock and frame counters, the running event, the error state, the game
// header and the folders. Called once at start-up, before any game runs.
#pragma once

void VariableWorld_Install();
