// The ORVENA program: hands its compiled code to the runtime and runs it on
// the game data file beside the executable.
#include "app/compiled_code.h"
#include "runtime/host/runner.h"

int main(int argc, char** argv) {
    Code_SetCompiledCode(App_CompiledCode());
    return Runner_Main(argc, argv);
}
