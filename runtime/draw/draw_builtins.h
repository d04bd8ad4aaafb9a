// The graphics builtin module's slot: the drawing builtins built so far.
#pragma once

void DrawBuiltins_Install();
