// The statement walk's guard (see statements_state.h): how long the walks
// of a frame have run, and whether they have to stop. Every element runs its
// code as a walk of its own, so the time is counted from the first outermost
// walk of the frame, and a stop holds for every walk until the frame ends;
// outside the frame loop each outermost walk is counted on its own.
#include <string>
#include <utility>

#include "app/interpreter/run_messages.h"
#include "app/interpreter/statements_state.h"
#include "platform/quit_signal.h"
#include "platform/window.h"
#include "runtime/core/timing.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/world/run_state.h"

namespace {

struct WalkState {
    int depth = 0;
    int64_t frame = -1;      // the frame whose walks are counted (-1: none)
    int64_t start = 0;       // the first outermost walk's start on the runtime's clock
    int64_t modalAtStart = 0;
    bool stopped = false;
    CInstance* self = nullptr;  // the outermost walk's instance, which reports
    CInstance* innermost = nullptr;  // the innermost walk's instance
    int64_t nextLook = 0;       // when the walks next look at the window's queue
    // The clock is read at one call of Stmt_WalkGoesOn in `stride` (see
    // below); `unread` calls are still to pass before the next reading.
    int64_t lastReading = 0;
    uint32_t stride = 1;
    uint32_t unread = 0;
    bool hostToldBefore = false;  // the drawing's failures were told by us before the outermost walk
    int64_t drawingFailuresTold = 0;
};
WalkState g_walk;

const char kDrawingMemoryMessage[] =
    "Esecuzione fermata! La memoria per disegnare è finita: il programma disegna troppo in un fotogramma, molto "
    "probabilmente in un ciclo che ha troppi passaggi o non termina mai. Controlla il tuo codice e riprova!";

// Walks that hold the frame still hear the window: about ten times a second
// of their clock they look at what waits in the queue. A close request, or
// Escape in the run room, stops them at once; the frame then ends and the
// next one handles the message as it would have between frames (back to the
// editor, the close question). A look costs a system call; the clock is read
// far more often anyway.
constexpr int64_t kLookEveryMicroseconds = 100000;

// Reading the clock costs about as much as a short statement's whole walk,
// so it is read at one call in `stride`. The stride doubles, up to
// kMostStride, while the calls since the last reading took less than
// kShortStretch all together, and falls back to 1 as soon as they took
// longer: statements that take their time are timed one by one, as are the
// first ones of every frame. So a limit passed is seen at most kMostStride
// calls late, and that only where a stretch of quick statements gives way
// to slow ones; the window is looked at no less often.
constexpr uint32_t kMostStride = 32;
constexpr int64_t kShortStretch = 50;

bool StopAskedByTheWindow(int64_t now) {
    if (now < g_walk.nextLook) return false;
    g_walk.nextLook = now + kLookEveryMicroseconds;
    const PlatStopWaiting waiting = PlatMsg_StopWaiting();
    return waiting.close || (waiting.escape && g_CurrentRoomIndex == kRoomMain);
}

void ReportStop(CInstance* self, const std::string& message) {
    Stmt_Builtin(g_fn_show_message, self, {Stmt_Text(message)});
    Stmt_Builtin(g_fn_room_goto, self, {RValue(kRoomEditor)});
}

}  // namespace

StmtWalkScope::StmtWalkScope(CInstance* self) : m_outerWalker(g_walk.innermost) {
    g_walk.innermost = self;
    if (g_walk.depth++ != 0) return;
    // The walk running reports: an earlier walker may be gone by now.
    g_walk.self = self;
    // While statements run, a drawing the device had no memory for is ours
    // to tell, in the program's words, and once: the runtime's own box
    // would come at every flush of a loop that goes on drawing.
    g_walk.hostToldBefore = std::exchange(g_RingFailuresToldByHost, true);
    const int64_t frame = Run_CurrentFrame();
    if (frame >= 0 && frame == g_walk.frame) return;
    g_walk.frame = frame;
    g_walk.start = Timing_Now();
    g_walk.lastReading = g_walk.start;
    g_walk.stride = 1;
    g_walk.unread = 0;
    g_walk.nextLook = g_walk.start + kLookEveryMicroseconds;
    g_walk.modalAtStart = Timing_ModalWaitTotal();
    g_walk.stopped = false;
}

StmtWalkScope::~StmtWalkScope() {
    g_walk.innermost = m_outerWalker;
    if (--g_walk.depth != 0) return;
    g_walk.self = nullptr;
    g_RingFailuresToldByHost = g_walk.hostToldBefore;
    if (g_walk.frame < 0) g_walk.stopped = false;
}

CInstance* Stmt_Walker() { return g_walk.innermost; }

void Stmt_StopWalks() { g_walk.stopped = true; }

void Stmt_StopRun(CInstance* self, const std::string& message) {
    // Stopped before the report: its message box must not find the walk
    // still going if anything in it walks statements.
    const bool already = g_walk.stopped;
    g_walk.stopped = true;
    if (!already && Stmt_TakeRunEnd()) ReportStop(self, message);
}

bool Stmt_WalkGoesOnUnread() {
    if (g_walk.stopped || g_walk.depth == 0 || g_walk.unread == 0 || PlatSignal_QuitRequested() ||
        g_RingFailuresForHost != g_walk.drawingFailuresTold)
        return false;
    --g_walk.unread;
    return true;
}

bool Stmt_WalkGoesOn() {
    if (g_walk.stopped) return false;
    if (PlatSignal_QuitRequested()) {
        g_walk.stopped = true;
        return false;
    }
    if (g_walk.depth == 0) return true;
    // A failure the last walk's last statement met is told by the next walk.
    if (g_RingFailuresForHost != g_walk.drawingFailuresTold) {
        g_walk.drawingFailuresTold = g_RingFailuresForHost;
        Stmt_StopRun(g_walk.self, kDrawingMemoryMessage);
        return false;
    }
    if (g_walk.unread != 0) {
        --g_walk.unread;
        return true;
    }
    const int64_t now = Timing_Now();
    if (now - g_walk.lastReading >= kShortStretch) g_walk.stride = 1;
    else if (g_walk.stride < kMostStride) g_walk.stride *= 2;
    g_walk.lastReading = now;
    g_walk.unread = g_walk.stride - 1;
    if (StopAskedByTheWindow(now)) {
        g_walk.stopped = true;
        return false;
    }
    const int64_t spent = now - g_walk.start - (Timing_ModalWaitTotal() - g_walk.modalAtStart);
    if (spent <= kWalkLimitMicroseconds) return true;
    Stmt_StopRun(g_walk.self,
                 "Esecuzione fermata! Il programma non ha finito un fotogramma dopo 10 secondi: molto probabilmente "
                 "un ciclo ha troppi passaggi o non termina mai. Controlla il tuo codice e riprova!");
    return false;
}
