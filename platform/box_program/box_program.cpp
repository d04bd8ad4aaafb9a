// orvena-box: the platform's own message box (SDL's) as a program of its
// own, which the program starts as it starts the desktop's dialog program.
//
//   orvena-box PARENT KIND CAPTION TEXT (ID KEYS LABEL)...
//
// PARENT is the X11 window the box is modal to (0: none), KIND one of
// "information", "warning", "error"; each button has its id, the keys that
// press it ("r" Return, "e" Escape, both or neither) and its label. It writes
// the id of the button pressed, -1 for a box closed without one, and exits
// with 0; 1 when no box could be shown, 2 on arguments it cannot read.
//
// Why a program: SDL draws its box in a child process it forks, and a fork
// copies every lock of the process as it stands. Forked from the program, a
// process of many threads (frames, the GPU's, audio), the child could start
// with a lock of Xlib or of the allocator held by a thread it does not have,
// and wait for it for ever: a box asked for and never shown. This process
// has one thread when SDL forks it.
#include <SDL.h>
#include <SDL_syswm.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Button {
    int id = 0;
    Uint32 keys = 0;
    std::string label;
};

bool Number(const char* text, long long& value) {
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return *text && end && !*end;
}

// The box is drawn by SDL's child, which shares this process's group: taken
// away (the program cancels it, or the program is gone), the group goes.
void EndGroup(int) { kill(0, SIGKILL); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || (argc - 5) % 3 != 0) return 2;
    long long parent = 0;
    if (!Number(argv[1], parent)) return 2;
    const std::string kind = argv[2];
    Uint32 flags = kind == "information" ? SDL_MESSAGEBOX_INFORMATION
                   : kind == "warning"   ? SDL_MESSAGEBOX_WARNING
                   : kind == "error"     ? SDL_MESSAGEBOX_ERROR
                                         : 0;
    if (!flags) return 2;
    std::vector<Button> buttons;
    for (int k = 5; k < argc; k += 3) {
        long long id = 0;
        if (!Number(argv[k], id)) return 2;
        Button b{int(id), 0, argv[k + 2]};
        for (const char* key = argv[k + 1]; *key; ++key) {
            if (*key == 'r') b.keys |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            else if (*key == 'e') b.keys |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            else return 2;
        }
        buttons.push_back(b);
    }

    setpgid(0, 0);
    signal(SIGTERM, EndGroup);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() == 1) return 1;  // the program went before the line above

    // The parent as a window of SDL's, so the box is modal to it and stands
    // over it; where it cannot be had, the box stands alone.
    SDL_Window* over = nullptr;
    if (parent && SDL_Init(SDL_INIT_VIDEO) == 0) over = SDL_CreateWindowFrom(reinterpret_cast<void*>(parent));

    std::vector<SDL_MessageBoxButtonData> data;
    for (const Button& b : buttons) data.push_back({b.keys, b.id, b.label.c_str()});
    const SDL_MessageBoxData box{flags, over, argv[3], argv[4], int(data.size()), data.data(), nullptr};
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) return 1;
    std::printf("%d\n", pressed < 0 ? -1 : pressed);
    std::fflush(stdout);
    // Nothing to tidy: the box is gone, and the server lets go of the rest.
    _exit(0);
}
