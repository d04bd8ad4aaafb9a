// The statement walk's guard (see statements_state.h): how long the
// outermost walk of a frame has run, and whether it has to stop.
#include "app/interpreter/statements_state.h"
#include "platform/quit_signal.h"
#include "runtime/core/timing.h"

namespace {

struct WalkState {
    int depth = 0;
    int64_t start = 0;       // the outermost walk's start on the runtime's clock
    int64_t modalAtStart = 0;
    bool stopped = false;
    CInstance* self = nullptr;  // the outermost walk's instance, which reports
};
WalkState g_walk;

void ReportLimit() {
    Stmt_Builtin(g_fn_show_message, g_walk.self,
                 {Stmt_Text("Esecuzione fermata! Il programma non ha finito un fotogramma dopo 10 secondi: molto "
                            "probabilmente un ciclo ha troppi passaggi o non termina mai. Controlla il tuo codice e "
                            "riprova!")});
    Stmt_Builtin(g_fn_room_goto, g_walk.self, {RValue(kRoomEditor)});
}

}  // namespace

StmtWalkScope::StmtWalkScope(CInstance* self) {
    if (g_walk.depth++ != 0) return;
    g_walk.start = Timing_Now();
    g_walk.modalAtStart = Timing_ModalWaitTotal();
    g_walk.stopped = false;
    g_walk.self = self;
}

StmtWalkScope::~StmtWalkScope() {
    if (--g_walk.depth != 0) return;
    g_walk.stopped = false;
    g_walk.self = nullptr;
}

bool Stmt_WalkGoesOn() {
    if (g_walk.stopped) return false;
    if (PlatSignal_QuitRequested()) {
        g_walk.stopped = true;
        return false;
    }
    if (g_walk.depth == 0) return true;
    const int64_t spent = Timing_Now() - g_walk.start - (Timing_ModalWaitTotal() - g_walk.modalAtStart);
    if (spent <= kWalkLimitMicroseconds) return true;
    // Stopped before the report: its message box must not find the walk
    // still going if anything in it walks statements.
    g_walk.stopped = true;
    ReportLimit();
    return false;
}
