// The composition root: the one place where the program's areas are wired
// together, in two tables. Each row installs one area's services (the
// entries it fills in the service tables of the areas below it, its hooks);
// the program runs every row once, before its first run cycle, and nothing
// else installs services. Rows run in the order the start-up brings the areas
// up, so a row may rely on what the rows above it installed.
//
// Installing is pure wiring: a row sets function pointers,
// allocates nothing that shutdown frees, and may run again with the same
// effect. What a run cycle builds and frees (tables, the window, the device)
// belongs to the start-up steps of runner.cpp.
#pragma once

#include <string>
#include <vector>

#include "runtime/script/builtin_modules.h"

struct RuntimeInstallRow {
    const char* name;
    void (*install)();
};

// The rows, in the order they run.
const std::vector<RuntimeInstallRow>& Runtime_InstallRows();
// Runs every row in order and records each as it runs.
void Runtime_InstallAll();
// The rows the last Runtime_InstallAll ran, in the order they ran.
const std::vector<std::string>& Runtime_InstalledRows();

// The other table: every builtin's registration in the order that gives each
// its index (builtin_order.cpp), which the start-up's registration pass runs.
const BuiltinOrder& Runtime_BuiltinOrder();
