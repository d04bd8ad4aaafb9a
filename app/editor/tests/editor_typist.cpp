// A user at the editor, in a process of its own for the tests that kill it:
// `editor_typist GAME LINES` starts the editor on the game data file, types
// LINES numbered lines with Enter between them and then idles until it is
// killed. The save area is the one XDG_DATA_HOME names.
#include <SDL.h>

#include <cstdlib>
#include <string>

#include "app/compiled_code.h"
#include "app/program/run_driver.h"
#include "platform/tests/pushed_events.h"
#include "runtime/host/runtime_install.h"
#include "runtime/script/compiled_code.h"
#include "runtime/window/game_window.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const int lines = std::atoi(argv[2]);
    Code_SetCompiledCode(App_CompiledCode());
    Runtime_InstallAll();
    ProgramRunOptions options;
    options.editor = true;
    options.frames = 1 << 30;
    options.out = stderr;
    options.runnerArguments = {"-game", argv[1]};
    // From frame 10 on: a line every third frame, Enter a frame later.
    options.beforeFrame = [lines](int frame) {
        const int k = (frame - 10) / 3, phase = (frame - 10) % 3;
        if (frame < 10 || k >= lines) return;
        if (phase == 0) PushedEvents_Text(g_hWnd, ("// riga " + std::to_string(k + 1)).c_str());
        if (phase == 1 && k + 1 < lines) PushedEvents_Key(g_hWnd, SDL_SCANCODE_RETURN, true);
        if (phase == 2) PushedEvents_Key(g_hWnd, SDL_SCANCODE_RETURN, false);
    };
    Program_Run(options);
    return 0;
}
