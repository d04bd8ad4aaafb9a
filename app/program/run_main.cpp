// orvena-run: one ORVENA program run headless, its message boxes written
// out, for scripts and tests. It wires the runtime as the program does. The
// process ends with the run: the run's end completes what outlives it and
// leaves the rest to the process's exit. A run ended by a quit signal ends,
// once tidied up, of that signal. Under a leak checker the run takes the
// whole shutdown instead, so the checker sees what the run itself left.
#include <signal.h>

#include <cstdio>

#include "app/compiled_code.h"
#include "app/program/run_driver.h"
#include "platform/quit_signal.h"
#include "runtime/host/runner.h"
#include "runtime/host/runtime_install.h"
#include "runtime/script/compiled_code.h"

#if defined(ORVENA_LEAK_CHECK)
#include <sanitizer/lsan_interface.h>

#include <cstdlib>
#include <thread>
constexpr bool kFullShutdown = true;
#else
constexpr bool kFullShutdown = false;
#endif

namespace {

// Under a leak checker, a run started with "ORVENA_LEAK_PROBE" in its
// environment leaves one block behind on purpose: the checker's own test
// sees it found whichever way the run ends. A thread that is gone makes it,
// so no stale copy of its address stays on a stack the checker reads.
void LeaveABlockWhenProbed() {
#if defined(ORVENA_LEAK_CHECK)
    if (!std::getenv("ORVENA_LEAK_PROBE")) return;
    std::thread([] {
        char* volatile block = new char[64];
        block[0] = 1;
        block = nullptr;
    }).join();
#endif
}

// A process that ends of a signal runs no exit handlers, the leak checker's
// among them: under a checker the leaks are looked for before the signal.
void CheckLeaksBeforeTheSignal() {
#if defined(ORVENA_LEAK_CHECK)
    __lsan_do_leak_check();
#endif
}

}  // namespace

int main(int argc, char** argv) {
    Code_SetCompiledCode(App_CompiledCode());
    Runtime_InstallAll();
    Runner_SetProcessEndsWithRun(!kFullShutdown);
    LeaveABlockWhenProbed();
    const int code = Program_RunMain(argc, argv);
    if (const int quit = PlatSignal_QuitSignal()) {
        std::fflush(nullptr);
        CheckLeaksBeforeTheSignal();
        signal(quit, SIG_DFL);
        raise(quit);
    }
    if (kFullShutdown) return code;
    Runner_ExitProcess(code);
}
