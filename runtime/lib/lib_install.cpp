#include "runtime/lib/lib_install.h"

#include "runtime/lib/csv_grid.h"
#include "runtime/lib/date_time.h"
#include "runtime/lib/ds.h"
#include "runtime/lib/ds_json.h"
#include "runtime/lib/math_builtins.h"

void Lib_Install() {
    Math_InstallBuiltins();
    DsFunctions_Install();
    // JSON before load_csv: each chains itself after the file module's builtins.
    Json_Install();
    CsvGrid_InstallBuiltin();
    Date_BindVariables();
}
