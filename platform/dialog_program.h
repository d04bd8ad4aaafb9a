// The desktop's dialog program (zenity or kdialog) run as a child process.
// A dialog is started without waiting and polled until it ends, so a caller
// decides itself whether to wait (a modal dialog) or to go on (an
// asynchronous one). The child reads nothing: its standard input is
// /dev/null; its standard output is the answer.
#pragma once

#include <string>
#include <vector>

enum class DialogProgramKind { None, Zenity, Kdialog };

struct DialogProgram {
    DialogProgramKind kind = DialogProgramKind::None;
    std::string path;
};

// The first of zenity and kdialog found in the folders of $PATH.
DialogProgram DialogProgram_Find();
// A desktop session to show a window in: $DISPLAY or $WAYLAND_DISPLAY set,
// and no offscreen or dummy video driver asked for ($SDL_VIDEODRIVER).
bool DialogProgram_DisplayPresent();

struct DialogProcess {
    int pid = -1;
    int output = -1;   // read end of the child's standard output
    std::string text;  // what the child wrote so far
    int status = -1;   // exit status once ended (a signal gives 128 + its number)
};

// Starts argv[0] with the arguments; false when the child cannot be made.
bool DialogProcess_Start(DialogProcess* process, const std::vector<std::string>& argv);
// True once the child has ended (its output read whole and status set).
bool DialogProcess_Poll(DialogProcess* process);
// Ends a child still running (kill and reap) and closes its pipe.
void DialogProcess_Cancel(DialogProcess* process);
