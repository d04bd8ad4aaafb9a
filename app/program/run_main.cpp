// orvena-run: one ORVENA program run headless, its message boxes written
// out, for scripts and tests. It wires the runtime as the program does.
#include "app/compiled_code.h"
#include "app/program/run_driver.h"
#include "runtime/host/runtime_install.h"
#include "runtime/script/compiled_code.h"

int main(int argc, char** argv) {
    Code_SetCompiledCode(App_CompiledCode());
    Runtime_InstallAll();
    return Program_RunMain(argc, argv);
}
