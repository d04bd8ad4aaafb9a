#include "platform/quit_signal.h"

#include <signal.h>

#include <SDL.h>

namespace {

volatile sig_atomic_t g_quitSignal = 0;

void RecordQuit(int signal) { g_quitSignal = signal; }

}  // namespace

void PlatSignal_InstallQuitHandlers() {
    // SDL would turn the signals into a quit event that nothing reads while
    // a long statement walk runs; ours is read there too.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action {};
    action.sa_handler = RecordQuit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool PlatSignal_QuitRequested() { return g_quitSignal != 0; }

int PlatSignal_QuitSignal() { return g_quitSignal; }

void PlatSignal_ClearQuit() { g_quitSignal = 0; }
