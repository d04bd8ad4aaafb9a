// The boxes a run shows of its program's faults (see run_messages.h).
// A box waits for the student, and the time it waits is not the program's:
// a statement that reported once per phrase of its line, or once per frame,
// would bury the student under boxes and never reach the walk's time limit.
// So a fault that ends the run is told once, and whatever the statements
// still running until the room changes report after it is not shown (the
// loops stop repeating once the room change is asked for); a fault after
// which the run goes on is told once for each statement.
#include <string>
#include <utility>
#include <vector>

#include "app/interpreter/run_messages.h"
#include "app/interpreter/statements_state.h"
#include "app/interpreter/untaken_statements.h"
#include "runtime/core/instance.h"

namespace {

bool g_ended = false;

// What was told of a statement: the walking instance's object and the
// statement's index in its token array, and the text.
struct Told {
    int object;
    double statement;
    std::string text;
};
std::vector<Told> g_told;

}  // namespace

bool Stmt_RunEnded() { return g_ended; }

bool Stmt_TakeRunEnd() { return !std::exchange(g_ended, true); }

void Stmt_ReportRunError(CInstance* self, const std::string& message, int room) {
    if (!Stmt_TakeRunEnd()) return;
    Stmt_Builtin(g_fn_audio_play_sound, self, {RValue(kSoundError), RValue(1), RValue(false)});
    Stmt_Builtin(g_fn_show_message, self, {Stmt_Text(message)});
    RValue off(false), ignored;
    RValue* args[1] = {&off};
    kxl_Script_ex_patch_window_close_capture(self, self, ignored, 1, args);
    Stmt_Builtin(g_fn_audio_stop_all, self, {});
    Stmt_Builtin(g_fn_room_goto, self, {RValue(room)});
}

void Stmt_TellOnce(CInstance* self, const std::string& message) {
    if (g_ended) return;
    CInstance* walker = Stmt_Walker();
    const Told told{walker ? walker->m_objectIndex : -1, walker ? Stmt_Number(walker, g_var_j) : -1, message};
    for (const Told& known : g_told)
        if (known.object == told.object && known.statement == told.statement && known.text == told.text) return;
    g_told.push_back(told);
    Stmt_Builtin(g_fn_show_message, self, {Stmt_Text(message)});
}

void Stmt_RunStarts() {
    g_ended = false;
    g_told.clear();
    Stmt_ClearUntaken();
}
