// The debugger link (see debug_link.h): its state, the service of its
// server, pausing and stepping, the breakpoint request and the replies.
#include "runtime/debug/debug_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_set>

#include "runtime/core/array.h"
#include "runtime/core/instance.h"
#include "runtime/core/profiler.h"
#include "runtime/core/runner_thread.h"
#include "runtime/core/service_census.h"
#include "runtime/core/timing.h"
#include "runtime/core/value.h"
#include "runtime/data/game_image.h"
#include "runtime/debug/debug_dumps.h"
#include "runtime/debug/debug_eval.h"
#include "runtime/debug/debug_inspect.h"
#include "runtime/debug/debug_wire.h"
#include "runtime/input/io_state.h"
#include "runtime/net/net_server.h"
#include "runtime/net/net_socket.h"
#include "runtime/script/code.h"
#include "runtime/script/console.h"
#include "runtime/script/debug_log.h"
#include "runtime/script/vm_buffer.h"
#include "runtime/script/vm_interp.h"
#include "runtime/window/view_mapping.h"
#include "runtime/world/collision.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

// Keeps the session of one connected tool in g_link and turns its numbered requests into pauses,
// steps, breakpoints and replies. The server's Process runs from the main loop's poll, from the
// paused loop or from the debugger thread, and OnRequest sorts what arrives. Pausing, resuming and
// stepping only set state in g_link and g_VMDebugLink, which the waiting loop then finds changed;
// inspection commands fill g_link.reply and send it as one message. Debug_OpenLinkForTests has to
// succeed first, since polling and waiting return at once without a server. Debug_CloseLink drops
// the tool and resets the session.
DebugLinkServices g_DebugLinkServices;
// The comma expression runs the registration during static initialization and yields true. It
// stands after g_DebugLinkServices because objects in one source file are initialized in order, so
// the defaults are in place before the census gets the object.
static const bool g_linkServicesListed = (ServiceCensus_Add("DebugLinkServices", g_DebugLinkServices), true);

namespace {

// First word of each reply built here; the word after it, at byte 4, is the total length, patched
// in once the body is complete.
constexpr uint32_t kMagic = 0xBE11C0DEu;

// Debug_CloseLink resets the session by assigning a fresh LinkState, so a field added here needs
// an initializer that means "link closed".
struct LinkState {
    qvServer* server = nullptr;
    qvSocket* tool = nullptr;  // the connected tool, null when none
    bool connected = false;
    bool paused = false;
    bool quitRequested = false;
    bool breakpointsReceived = false;
    int32_t mouseInstance = -1;
    bool mouseHeld = false;  // the left button as the last pick saw it
    // Sampled by Debug_NetworkPoll only while the program is not paused, so a long pause does not
    // count as slow frames.
    DebugFrameRateSamples frameRates;
    int64_t lastPollTime = 0;
    // One buffer for all replies: OnRequest clears it for each request, which keeps its capacity,
    // and the inspection contexts are given that capacity.
    std::vector<uint8_t> reply;
    std::string pendingError;  // the runtime error that holds the program paused
    // Code objects whose bytes' address a reply gave the tool.
    std::unordered_set<const CCode*> reported;
};
LinkState g_link;

// Without a tool, or with nothing to send, this does nothing, so callers need not check for a
// connection.
void Send(const std::vector<uint8_t>& bytes) {
    if (g_link.tool && !bytes.empty()) g_link.tool->Send(bytes.data(), int(bytes.size()));
}

// The live code object, among those reported, whose bytes hold the address.
const CCode* ReportedCodeHolding(const uint8_t* address) {
    // Walks the live code list and uses the reported set only to compare pointers. A code object
    // that has gone may still be in the set, but its stale pointer is never followed.
    for (const CCode* code = g_pFirstCode; code; code = code->m_pNext) {
        const VMBuffer* vm = code->m_pVM;
        if (!vm || !vm->m_code || !g_link.reported.count(code)) continue;
        if (address >= vm->m_code && address < vm->m_code + vm->m_size) return code;
    }
    return nullptr;
}

// Clearing paused is what ends Debug_WaitWhilePaused, which then answers false. The step's line
// and code go too, so no old starting point outlives the resume.
void Resume() {
    g_Profiler.SetPaused(false);
    g_link.paused = false;
    g_VMDebugLink.stepCode = nullptr;
    g_VMDebugLink.stepLine = -1;
    g_DebugLinkServices.setPaused(false);
    g_DebugLinkServices.bringToFront();
}

void Pause() {
    g_Profiler.SetPaused(true);
    g_link.paused = true;
    g_VMDebugLink.stepCode = nullptr;
    g_VMDebugLink.stepLine = -1;
    g_DebugLinkServices.setPaused(true);
}

// Request 6: the step starts from the current frame's line, code and depth.
void Step(int32_t mode) {
    // A mode outside the range leaves everything as it was: a paused program stays paused.
    if (mode < VM_STEP_INTO || mode > VM_STEP_OUT) return;
    const VMFrame* frame = g_VMCurrentFrame;
    // Without a current frame the step starts from line -1, no code and depth 0.
    g_VMDebugLink.stepLine = frame ? VM_SourceLine(frame, frame->currentInstruction) : -1;
    g_VMDebugLink.stepCode = frame ? frame->code : nullptr;
    g_VMDebugLink.stepDepth = frame ? VM_TotalCallDepth() : 0;
    g_link.paused = false;
    g_DebugLinkServices.setPaused(false);
    // A stepMode of 0 or more is the paused loop's sign that it ended for a step; with paused
    // cleared alone, the loop would report a plain resume.
    g_VMDebugLink.stepMode = mode;
}

// Request 9: {n, then n x {u64 address, u32 set, block condition}}. An
// address that is no reported instruction word is ignored: nothing is read
// or written there.
void SetBreakpoints(WireReader& in) {
    // The count is the tool's word and is not trusted by itself: a negative one runs no pass, and
    // one larger than the body ends at the first entry that cannot be read whole.
    const int32_t count = in.S32();
    g_link.breakpointsReceived = true;
    for (int32_t i = 0; i < count && in.Ok(); ++i) {
        const uint64_t handle = in.U64();
        const uint32_t set = in.U32();
        // The condition is read even for an entry that clears a breakpoint or is ignored, because
        // the next entry starts behind it. An entry takes 16 bytes plus its condition, so one
        // without a condition takes 16.
        std::vector<uint8_t> condition = in.Block();
        if (!in.Ok()) break;
        uint8_t* address = reinterpret_cast<uint8_t*>(uintptr_t(handle));
        if (!Debug_IsReportedInstruction(address)) continue;
        if (!set) {
            VMBreakpoint* entry = Debug_FindBreakpoint(address);
            if (entry && entry->condition) delete[] entry->condition;
            Debug_ClearBreakpoint(address);
            continue;
        }
        // An address that already has a breakpoint keeps its old condition; a new condition takes
        // effect only after the entry has been cleared.
        if (Debug_FindBreakpoint(address)) continue;
        uint8_t* kept = nullptr;
        if (!condition.empty()) {
            // The vector dies at the end of this pass, while the table entry keeps a raw pointer,
            // so the bytes move to an array of their own. It must come from new[], because each
            // place that frees a condition uses delete[].
            kept = new uint8_t[condition.size()];
            std::memcpy(kept, condition.data(), condition.size());
        }
        Debug_AddBreakpoint(address, int32_t(condition.size()), kept);
        if (!Debug_FindBreakpoint(address)) delete[] kept;  // the table was full
    }
}

// Every entry's condition is the link's; the table lets them go with it.
void ClearBreakpoints() {
    // Conditions are freed and set to null before Debug_FreeAllBreakpoints, so the table holds no
    // pointer to freed bytes when it is emptied.
    for (VMBreakpoint& entry : g_VMBreakpoints) {
        if (entry.address == VM_BREAKPOINT_FREE) continue;
        delete[] entry.condition;
        entry.condition = nullptr;
        entry.conditionLength = 0;
    }
    Debug_FreeAllBreakpoints();
}

// Request 8: u64 handles; each answers its members, or 0 when it names no live struct.
void WriteStructs(WireReader& in, WireWriter& out) {
    const uint32_t n = in.U32();
    // The count's place is held by a zero and patched at the end, since a short request answers
    // fewer entries than it announces. With n = 3 but only two whole handles in the body, the
    // third read fails, the loop breaks before the increment, and the patched count is 2.
    const size_t countAt = out.Size();
    out.U32(0);
    uint32_t written = 0;
    for (uint32_t i = 0; i < n; ++i, ++written) {
        const uint64_t handle = in.U64();
        if (!in.Ok()) break;
        out.U64(handle);
        QVObjectBase* object = Debug_StructOfHandle(handle);
        out.U32(object ? 1 : 0);
        if (object) Debug_WriteStructMembers(out, object);
    }
    out.PatchU32(countAt, written);
}

// Request 12: {u64 handle, s32}; each answers its length and elements, none
// for a handle that names no live array.
void WriteArrays(WireReader& in, WireWriter& out) {
    const uint32_t n = in.U32();
    const size_t countAt = out.Size();
    out.U32(0);
    uint32_t written = 0;
    for (uint32_t i = 0; i < n; ++i, ++written) {
        const uint64_t handle = in.U64();
        // The value is not used, but it must be read: each entry is 12 bytes long, and the next
        // handle starts after it.
        in.S32();
        if (!in.Ok()) break;
        out.U64(handle);
        const RValueArray* array = Debug_ArrayOfHandle(handle);
        // A missing array, one without element storage and one with a length of 0 or less all
        // become length 0, so the loop below never touches a null pointer. An array of two
        // elements writes 2, 0, 2 and then two values.
        const uint32_t length = array && array->m_elements && array->m_length > 0 ? uint32_t(array->m_length) : 0;
        out.U32(length);
        out.U32(0);
        out.U32(length);
        for (uint32_t e = 0; e < length; ++e) Debug_WriteValue(out, array->m_elements[e]);
    }
    out.PatchU32(countAt, written);
}

// Set on the debugger thread, where no script code may run.
thread_local bool t_servingFromThread = false;

// Request 10: {u32 id, expression}; each answers its id and its value, or
// "Unable to evaluate" when the evaluation failed or would run script code
// off the main thread.
void WriteWatches(WireReader& in, WireWriter& out) {
    const uint32_t n = in.U32();
    const size_t countAt = out.Size();
    out.U32(0);
    uint32_t written = 0;
    // An evaluation may leave another current frame behind, so the frame is put back before each
    // expression and once more after the last. Every watch thus sees the frame in which the
    // program stopped.
    VMFrame* const current = g_VMCurrentFrame;
    for (uint32_t i = 0; i < n; ++i, ++written) {
        const uint32_t id = in.U32();
        const CompiledExpression expression = Debug_ReadExpression(in);
        if (!in.Ok()) break;
        g_VMCurrentFrame = current;
        RValue result;
        // The thread test comes first and short-circuits, so off the main thread the expression is
        // read, to keep the reader in step, but not evaluated.
        if (t_servingFromThread || !Debug_EvaluateCode(expression, &result))
            RValue_SetString(&result, "Unable to evaluate");
        out.U32(id);
        Debug_WriteValue(out, result);
    }
    g_VMCurrentFrame = current;
    out.PatchU32(countAt, written);
}

// The body of one inspection command; a command without a body here answers
// with none.
void ReadCommand(uint32_t command, WireReader& in, WireWriter& out) {
    switch (command) {
    case 1: {
        // The pacing is read back from this context after the call, so Debug_WriteFrameInfo has to
        // run before setFramePacing.
        DebugInspectContext context{g_link.paused, g_link.frameRates, 0, g_link.reply.capacity(), true};
        Debug_WriteFrameInfo(in, out, context);
        g_DebugLinkServices.setFramePacing(context.framePacing);
        break;
    }
    case 7: Debug_WriteInstances(in, out); break;
    case 8: WriteStructs(in, out); break;
    case 10: WriteWatches(in, out); break;
    case 11: {
        DebugInspectContext context{g_link.paused, g_link.frameRates, 0, g_link.reply.capacity(), true};
        Debug_WriteStateReport(in, out, context);
        break;
    }
    case 12: WriteArrays(in, out); break;
    case 13: Debug_WriteDataStructures(in, out); break;
    // With nothing picked, -1 goes out as 0xFFFFFFFF.
    case 15: out.U32(uint32_t(g_link.mouseInstance)); break;
    case 16: Debug_WriteBufferPages(in, out); break;
    case 17: Debug_SetDataStructureElement(in, out); break;
    case 18: Debug_WriteTexturePixels(in, out); break;
    default: g_pDebugConsole->Output("Debug_ReadCommand: unknown command %d\n", int(command)); break;
    }
}

// The common reply: header, then one command's body or a batch of them.
void HandleCommand(uint32_t command, WireReader& in) {
    // The writer appends to g_link.reply, which must be empty here for the length word to lie at
    // byte 4. A reply to command 15 is 12 bytes of header and 4 of body, so its length word
    // becomes 16.
    WireWriter out(g_link.reply);
    out.U32(kMagic);
    out.U32(0);
    out.U32(command);
    if (command == 19) {
        // In a batch each body follows its own command number. Batches do not nest: ReadCommand
        // has no case for 19, so an inner one is logged as unknown.
        const int32_t count = in.S32();
        out.U32(uint32_t(count));
        for (int32_t i = 0; i < count && in.Ok(); ++i) {
            const int32_t sub = in.S32();
            if (!in.Ok()) break;
            out.U32(uint32_t(sub));
            ReadCommand(uint32_t(sub), in, out);
        }
    } else {
        ReadCommand(command, in, out);
    }
    out.PatchU32(4, uint32_t(g_link.reply.size()));
    Send(g_link.reply);
}

void OnRequest(qvSocket* client, const uint8_t* bytes, int length) {
    // Requests from a client other than the accepted tool are dropped. The 16 bytes are the four
    // header words, of which the first two are skipped below; the body starts at byte 16.
    if (client != g_link.tool || length < 16) return;
    WireReader in(bytes, size_t(length));
    in.Skip(8);
    const uint32_t total = in.U32();
    const uint32_t command = in.U32();
    // The server cut the frame by its own length word; a shorter one never comes.
    if (total != uint32_t(length)) return;
    g_link.reply.clear();
    switch (command) {
    case 2: Debug_SendDebugInfo(g_link.reply, g_link.reported); Send(g_link.reply); break;
    case 3: Pause(); break;
    case 4: Resume(); break;
    case 6: Step(in.S32()); break;
    case 9: SetBreakpoints(in); break;
    case 14:
        // The breakpoints stay suspended until Debug_OnRoomChange, where the requested restart
        // takes place. A paused program is resumed because it would otherwise never reach that
        // room change.
        g_BreakpointsSuspended = true;
        Debug_DisarmBreakpoints();
        g_DebugLinkServices.requestRestart();
        if (g_link.paused) Resume();
        break;
    case 1: case 7: case 8: case 10: case 11: case 12: case 13: case 15: case 16: case 17: case 18: case 19:
        HandleCommand(command, in);
        break;
    case 20:
        // Only noted here: Debug_NetworkPoll closes the link once the tool has also disconnected,
        // so the server is not deleted while it is still processing this request.
        g_link.quitRequested = true;
        g_pRunnerConsole->Output("Got Debugger quit command\n");
        break;
    case 21: {
        // This reply has no command word: the file's bytes follow the length directly. With no
        // file loaded a zero word takes their place, giving 12 bytes in total.
        const std::vector<uint8_t>& file = g_DebugLinkServices.debugFile();
        WireWriter out(g_link.reply);
        out.U32(kMagic);
        out.U32(0);
        if (file.empty()) out.U32(0);
        else out.Bytes(file.data(), file.size());
        out.PatchU32(4, uint32_t(g_link.reply.size()));
        g_pDebugConsole->Output("Debug_SendQVDebug: packet size %d\n", int(g_link.reply.size()));
        Send(g_link.reply);
        break;
    }
    default: g_pRunnerConsole->Output("ProcessDebugPacket called with unknown command %d\n", int(command)); break;
    }
}

void OnConnected(qvSocket* client) {
    if (g_link.tool) return;  // one tool at a time
    g_link.tool = client;
    g_link.connected = true;
    g_VMDebugLink.attached = true;
    g_VMDebugLink.running = true;
    g_pRunnerConsole->Output("Debugger connected\n");
}

// A tool that goes: no breakpoint stays in the code, a paused program runs on.
void OnDisconnected(qvSocket* client) {
    // A client that was turned away while another tool held the link may leave without ending that
    // tool's session.
    if (client != g_link.tool) return;
    ClearBreakpoints();
    // Clears paused, so a wait in progress ends on its next check; the stepMode of -1 set below
    // makes it end as a resume and not as a step.
    Debug_SetPaused(false);
    g_DebugLinkServices.bringToFront();
    g_link.tool = nullptr;
    g_link.connected = false;
    g_VMDebugLink.attached = false;
    g_VMDebugLink.running = false;
    g_VMDebugLink.stepMode = -1;
    Debug_ForgetHandles();
    g_pRunnerConsole->Output("Debugger disconnected\n");
    g_DebugLinkServices.setFramePacing(true);
    g_Profiler.SetEnabled(false);
}

// The thread that serves the link while a modal dialog blocks the main thread.
// Read by tests on other threads.
std::atomic<RunnerThread*> g_debuggerThread{nullptr};

int64_t DebuggerThreadMain(RunnerThread* thread) {
    // The flag is thread-local, so it marks only this thread, and watches served on the main
    // thread are still evaluated.
    t_servingFromThread = true;
    while (!thread->QuitRequested()) {
        if (g_link.server) g_link.server->Process();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    return 0;
}

std::atomic<int32_t> g_pausedOffset{-1};

void WaitInInterpreter(VMFrame* frame) {
    // Published before the wait and withdrawn after it, so another thread that reads an offset
    // other than -1 knows where the interpreter is held. The wait's result can be dropped because
    // a requested step stays in g_VMDebugLink.stepMode.
    g_pausedOffset = frame ? frame->currentInstruction : -1;
    Debug_WaitWhilePaused();
    g_pausedOffset = -1;
}

}  // namespace

bool Debug_IsReportedInstruction(const uint8_t* address) {
    const CCode* code = ReportedCodeHolding(address);
    if (!code) return false;
    VMBuffer* vm = code->m_pVM;
    const int64_t offset = address - vm->m_code;
    // Instructions start on 4-byte words, and the whole word must fit. In a buffer of 12 bytes the
    // offsets 0, 4 and 8 pass, while 10 is not aligned.
    if (offset % 4 != 0 || offset + 4 > vm->m_size) return false;
    // Prepare comes before the map is read. The map has one entry per word, and a negative entry
    // marks a word that is no instruction, such as an operand.
    vm->Prepare();
    return vm->m_offsetMap && vm->m_offsetMap[offset / 4] >= 0;
}

void Debug_NetworkPoll() {
    if (!g_link.server) return;
    g_link.lastPollTime = Timing_Now();
    g_VMDebugLink.lastPollMicros = g_link.lastPollTime;
    // Requests see the code's own words, never a break word.
    Debug_DisarmBreakpoints();
    g_link.server->Process();
    Debug_ArmBreakpoints();
    // Both tests look at the state after Process, so a pause or resume that has just arrived
    // already counts in this poll.
    if (g_link.paused) Debug_PickInstanceUnderMouse();
    if (!g_link.paused) DebugFrameRate_Sample(g_link.frameRates);
    if (!g_link.connected && g_link.quitRequested) {
        g_pRunnerConsole->Output("Killing debug server\n");
        // Closing comes last because it deletes the server and resets g_link; later polls then
        // return at the first line.
        Debug_CloseLink();
    }
}

bool Debug_IsConnected() {
    return g_link.connected;
}

bool Debug_IsPaused() {
    return g_link.paused;
}

void Debug_SetPaused(bool paused) {
    g_Profiler.SetPaused(paused);
    g_link.paused = paused;
    g_VMDebugLink.stepLine = -1;
    g_VMDebugLink.stepCode = nullptr;
    g_DebugLinkServices.setPaused(paused);
}

// Callers must not leave an old stepMode of 0 or more behind, since the wait would then end on its
// first pass.
bool Debug_WaitWhilePaused() {
    if (!g_link.server) return false;
    g_link.paused = true;
    g_DebugLinkServices.setPaused(true);
    for (;;) {
        // Picking before Process lets a request for the picked instance, served in the same pass,
        // see a press that has just happened.
        Debug_PickInstanceUnderMouse();
        g_link.lastPollTime = Timing_Now();
        g_DebugLinkServices.processMessages();
        g_link.server->Process();
        // Tested before paused, because a step clears paused as well and would otherwise be taken
        // for a resume.
        if (g_VMDebugLink.stepMode >= 0) return true;
        if (!g_link.paused || g_DebugLinkServices.quitting()) return false;
        // The tool answers at its own pace; the loop does not spin a core.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void Debug_HoldAtError(const char* text) {
    g_link.pendingError = text ? text : "";
    // A step still under way when the error occurs would end the wait at once, so it is cancelled
    // first.
    g_VMDebugLink.stepMode = -1;
    Debug_WaitWhilePaused();
    g_link.pendingError.clear();
}

const std::string& Debug_PendingError() {
    return g_link.pendingError;
}

std::string Debug_TakePendingError() {
    std::string text;
    // The swap leaves the stored text empty, so a report carries an error only once.
    // Debug_HoldAtError clears whatever was never taken.
    text.swap(g_link.pendingError);
    return text;
}

void Debug_PickInstanceUnderMouse() {
    const bool held = g_IOMessage.mouseHeld[0] != 0;
    if (held == g_link.mouseHeld) return;
    // Stored before the release returns, so that the next press is seen as a change. For the
    // samples up, down, down, up only the second one picks.
    g_link.mouseHeld = held;
    if (!held) return;
    // A press on an empty spot, or without a current room, therefore forgets the earlier pick.
    g_link.mouseInstance = -1;
    if (!g_pCurrentRoom) return;
    int32_t x = 0, y = 0;
    View_MouseToRoom(g_IOMessage.windowX, g_IOMessage.windowY, x, y);
    constexpr uint32_t kInactive = INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_AWAITING_MANAGED_DESTROY;
    for (CInstance* instance = g_pCurrentRoom->m_pFirstActive; instance; instance = instance->m_pNext) {
        if (instance->m_instanceFlags & kInactive) continue;
        if (Collision_Point(instance, float(x), float(y), true)) {
            g_link.mouseInstance = instance->m_id;
            return;
        }
    }
}

void Debug_StartThread() {
    g_Profiler.SetPaused(true);
    // The profiler is paused even when no thread is started, and Debug_StopThread likewise
    // unpauses it before it looks for one, so the two calls match with or without a tool.
    if (g_debuggerThread || !g_link.server || !g_link.connected) return;
    auto* thread = new RunnerThread();
    if (!RunnerThread::Start(thread, DebuggerThreadMain, nullptr, "Debugger Thread", RunnerThread::PRIORITY_NORMAL)) {
        delete thread;
        return;
    }
    g_debuggerThread = thread;
}

void Debug_StopThread() {
    g_Profiler.SetPaused(false);
    // The exchange takes the pointer out in one step, so a second call finds null and returns, and
    // the thread is stopped and deleted once.
    RunnerThread* thread = g_debuggerThread.exchange(nullptr);
    if (!thread) return;
    thread->Stop();
    delete thread;
}

bool Debug_ThreadRunning() {
    return g_debuggerThread != nullptr;
}

int32_t Debug_PausedOffset() {
    return g_pausedOffset;
}

int32_t Debug_MouseInstance() {
    return g_link.mouseInstance;
}

int Debug_OpenLinkForTests() {
    // Opening twice is harmless: the second call answers the port already in use.
    if (g_link.server) return g_link.server->BoundPort();
    g_NetDebuggerHooks.request = OnRequest;
    g_NetDebuggerHooks.connected = OnConnected;
    g_NetDebuggerHooks.disconnected = OnDisconnected;
    g_VMDebugLink.poll = Debug_NetworkPoll;
    g_VMDebugLink.nowMicros = Timing_Now;
    g_VMDebugLink.waitWhilePaused = WaitInInterpreter;
    g_VMBreakpointDropped = [](const uint8_t* condition) { delete[] condition; };
    // Breakpoint conditions are compiled expressions: a condition that holds,
    // or cannot be evaluated, stops the program.
    g_VMDebugLink.conditionalBreakpoints = true;
    g_VMDebugLink.evaluate = Debug_EvaluateCondition;
    sockaddr_in6 loopback{};
    loopback.sin6_family = AF_INET6;
    // The IPv4 loopback address in its IPv6-mapped form, as the socket address is an IPv6 one.
    inet_pton(AF_INET6, "::ffff:127.0.0.1", &loopback.sin6_addr);
    auto* server = new qvServer(false);
    if (server->Open(eSocketType_tcp, 0, 1, true, &loopback) != 0) {
        delete server;
        return 0;
    }
    // Stored only after a successful Open; on failure g_link.server stays null and the entry
    // points keep treating the link as closed.
    g_link.server = server;
    g_DebugCaptureConsole = true;
    return server->BoundPort();
}

void Debug_CloseLink() {
    // The thread has to stop first, because it calls Process on the server deleted below.
    if (Debug_ThreadRunning()) Debug_StopThread();
    // Kept in a local because OnDisconnected sets g_link.tool to null, while the socket must still
    // be closed and deleted afterwards.
    qvSocket* tool = g_link.tool;
    if (tool) OnDisconnected(tool);
    delete g_link.server;
    if (tool) {
        tool->Close();
        delete tool;
    }
    g_link = LinkState{};
    g_BreakpointsSuspended = false;
    g_DebugFirstUnnamedVariable = 0;
    DebugLog_Reset();
}

void Debug_OnRoomChange() {
    // Only a restart request sets the suspension, so an ordinary room change leaves the
    // breakpoints alone.
    if (!g_link.server || !g_BreakpointsSuspended) return;
    g_BreakpointsSuspended = false;
    Debug_ArmBreakpoints();
}
