// The host's builtin variables bound to the host's state: the current room
// and room order, the game clock and frame counters, the error state, the
// game header and the folders. A row of the composition root.
#pragma once

void VariableWorld_Install();
