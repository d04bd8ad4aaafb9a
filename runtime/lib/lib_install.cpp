/*
 * Runs the library's install steps in turn: data structures, JSON, dates.
 */
#include "runtime/lib/lib_install.h"

#include "runtime/lib/date_time.h"
#include "runtime/lib/ds.h"
#include "runtime/lib/ds_json.h"

void Lib_Install() {
    DsFunctions_Install();
    Json_Install();
    Date_BindVariables();
}
