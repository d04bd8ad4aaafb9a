// The builtin library's part of the program's wiring (called by the
// composition root): the data structures' services, JSON's value conversion
// and the date variables.
#pragma once

void Lib_Install();
