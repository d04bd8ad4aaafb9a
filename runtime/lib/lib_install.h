// The builtin library's part of the program's wiring (called by the
// composition root): its builtin modules.
#pragma once

void Lib_Install();
