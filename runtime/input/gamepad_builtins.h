// The gamepad builtins: scripts reach the pad slots by index.
#pragma once

#include "runtime/script/builtin_registry.h"

// Registers the builtins, then builds the mapping database: the built-in
// lines, "gamecontrollerdb.txt" (its lines win) and SDL_GAMECONTROLLERCONFIG.
void Gamepad_Register();
