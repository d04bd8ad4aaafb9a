// orvena-run: one ORVENA program run headless, its message boxes written
// out, for scripts and tests. It wires the runtime as the program does. The
// process ends with the run: the run's end completes what outlives it and
// leaves the rest to the process's exit.
#include "app/compiled_code.h"
#include "app/program/run_driver.h"
#include "runtime/host/runner.h"
#include "runtime/host/runtime_install.h"
#include "runtime/script/compiled_code.h"

int main(int argc, char** argv) {
    Code_SetCompiledCode(App_CompiledCode());
    Runtime_InstallAll();
    Runner_SetProcessEndsWithRun(true);
    Runner_ExitProcess(Program_RunMain(argc, argv));
}
