// The ORVENA program: hands its compiled code to the runtime, wires every
// area of the runtime together once, and runs it on the game data file
// beside the executable.
#include "app/compiled_code.h"
#include "runtime/host/runner.h"
#include "runtime/host/runtime_install.h"

int main(int argc, char** argv) {
    Code_SetCompiledCode(App_CompiledCode());
    Runtime_InstallAll();
    return Runner_Main(argc, argv);
}
