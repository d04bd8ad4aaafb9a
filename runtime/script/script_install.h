// The script runtime's part of the program's wiring (called by the
// composition root): the object model's questions it answers (variable slots,
// property handlers, disposers, interpreted calls).
#pragma once

void Script_Install();
