#include "runtime/lib/lib_install.h"

#include "runtime/lib/csv_grid.h"
#include "runtime/lib/ds.h"
#include "runtime/lib/math_builtins.h"

void Lib_Install() {
    Math_InstallBuiltins();
    DsFunctions_Install();
    CsvGrid_InstallBuiltin();
}
