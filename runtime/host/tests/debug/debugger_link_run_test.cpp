// A whole run of a packed game with the debugger link opened on loopback by
// the test, and a peer on a thread of its own that speaks the link's wire:
// the handshake, pausing and resuming between frames, breakpoints that the
// runner refuses (unaligned, an operand, code it never reported) and one it
// takes with the state report it holds, a step by line from it, a batch, a
// request cut into three sends, the frame report's profiling and pacing
// switches, and a disconnection while paused. The game's begin-step event
// runs interpreted code with a line table; its step event counts frames.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/instance.h"
#include "runtime/debug/debug_link.h"
#include "runtime/host/room_change.h"
#include "runtime/host/run_tick.h"
#include "runtime/host/tests/debug/debug_peer.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/code.h"
#include "runtime/script/script.h"
#include "runtime/script/tests/vm_assembler.h"
#include "runtime/script/vm_variable.h"
#include "runtime/world/game_object.h"

namespace {

std::atomic<int> g_steps{0};
std::atomic<bool> g_finish{false};
// The begin-step code's bytes and a code object that no reply names.
std::atomic<uint8_t*> g_code{nullptr};
std::atomic<uint8_t*> g_unreported{nullptr};
int32_t g_codeSize = 0;
CCode* g_hidden = nullptr;

// Line 1: push 1.0 and drop it (offsets 0 and 12); line 2: the same with 2.0
// (16 and 28); line 3: exit (32).
std::vector<uint8_t> BeginStepCode() {
    VMAssembler a;
    a.PushDouble(1).PopNull(VM_TYPE_DOUBLE).PushDouble(2).PopNull(VM_TYPE_DOUBLE).Exit();
    return a.Bytes();
}

std::atomic<int32_t> g_selfId{-1};
// Whether the main loop waited out its frames, as the last step saw it.
std::atomic<bool> g_pacing{true};
std::atomic<bool> g_dropStruct{false};
std::atomic<int> g_droppedAt{-1};

void LinkCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "variable_instance_set", {RValue(-1.0), Text("watched"), Call(self, "json_parse", {Text("{\"hp\": 42}")})});
    CObject* found = nullptr;
    Object_ForEach(
        [](CObject* o, void* context) {
            if (o->m_pName && std::strcmp(o->m_pName, "obj_link") == 0) *static_cast<CObject**>(context) = o;
        },
        &found);
    if (!found) return;
    CEvent* event = found->GetOwnEvent(3, 1);
    if (!event || !event->m_pCode) return;
    CCode* code = event->m_pCode;
    const std::vector<uint8_t> bytes = BeginStepCode();
    code->m_pVM = VMBuffer::CopyOf(bytes.data(), int32_t(bytes.size()), 0, 0);
    const uint32_t lines[] = {0, 0, 16, 2, 32, 4};
    code->m_pVMDebug = VMBuffer::CopyOf(reinterpret_cast<const uint8_t*>(lines), sizeof lines, 0, 0);
    code->m_text = "a\nb\nc";
    g_codeSize = int32_t(bytes.size());
    g_code = code->m_pVM->m_code;
    g_selfId = self->m_id;
    // Interpreted code on the program's code list that no event or script holds.
    g_hidden = new CCode(5000, 0);
    g_hidden->m_pVM = VMBuffer::CopyOf(bytes.data(), int32_t(bytes.size()), 0, 0);
    g_unreported = g_hidden->m_pVM->m_code;
}

void LinkBeginStep(CInstance*, CInstance*, CCode*, RValue*) {}

void LinkStep(CInstance* self, CInstance*, CCode*, RValue*) {
    g_pacing = g_FramePacing;
    if (g_dropStruct && g_droppedAt < 0) {
        Call(self, "variable_instance_set", {RValue(-1.0), Text("watched"), RValue(0.0)});
        Call(self, "gc_collect", {});
        g_droppedAt = g_steps.load();
    }
    // The peer ends the run; a bound keeps a broken peer from holding it.
    if (++g_steps <= 6000 && !g_finish) return;
    g_NewRoom = ROOM_CHANGE_END_GAME;
    delete g_hidden;
    g_hidden = nullptr;
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_link_Create_0", Code_EventAsEntry(LinkCreate), nullptr},
    {"kxl_Object_obj_link_Step_1", Code_EventAsEntry(LinkBeginStep), nullptr},
    {"kxl_Object_obj_link_Step_0", Code_EventAsEntry(LinkStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 3, kNoRecords, kNoRecords, kEntries, nullptr};

// Reads the debug-information reply as far as the objects' events and
// answers the code address of obj_link's begin-step event (0 for none).
uint64_t BeginStepAddress(const std::vector<uint8_t>& reply) {
    size_t at = 12;
    auto u32 = [&] {
        const uint32_t v = Peer::Word(reply, at);
        at += 4;
        return v;
    };
    auto u64 = [&] {
        uint64_t v = 0;
        if (at + 8 <= reply.size()) std::memcpy(&v, reply.data() + at, 8);
        at += 8;
        return v;
    };
    auto text = [&] {
        const uint32_t n = u32();
        std::string s = at + n <= reply.size() && n > 0 ? std::string(reinterpret_cast<const char*>(&reply[at]), n - 1) : "";
        at += n;
        return s;
    };
    if (u32() != 0x5645525Fu || u32() != 17) return 0;
    u32();
    if (u32() != 0x434F4445u) return 0;
    for (uint32_t i = 0, n = u32(); i < n && at < reply.size(); ++i) u32(), text();
    if (u32() != 0x4F424A5Fu) return 0;
    uint64_t found = 0;
    for (uint32_t i = 0, n = u32(); i < n && at < reply.size(); ++i) {
        for (int k = 0; k < 6; ++k) u32();
        const std::string name = text();
        for (uint32_t type = 0; type < 15; ++type)
            for (uint32_t e = 0, m = u32(); e < m && at < reply.size(); ++e) {
                const uint32_t number = u32();
                u32();
                const uint64_t address = u64();
                text();
                if (name == "obj_link" && type == 3 && number == 1) found = address;
            }
    }
    return found;
}

// A compiled-expression block: name, code, one variable group (name, kind 0,
// used at the word after offset 0), no functions, strings or code strings.
std::vector<uint8_t> Expression(const std::vector<uint8_t>& code, const char* variable) {
    std::vector<uint8_t> e;
    auto block = [&](const char* text) {
        Peer::Put(e, uint32_t(std::strlen(text) + 1));
        e.insert(e.end(), text, text + std::strlen(text) + 1);
    };
    block("expr");
    Peer::Put(e, uint32_t(code.size()));
    e.insert(e.end(), code.begin(), code.end());
    Peer::Put(e, uint32_t(variable ? 1 : 0));
    if (variable) {
        block(variable);
        Peer::Put(e, uint32_t(1)), Peer::Put(e, uint32_t(0)), Peer::Put(e, uint32_t(0));
    }
    Peer::Put(e, uint32_t(0)), Peer::Put(e, uint32_t(0)), Peer::Put(e, uint32_t(0));
    return e;
}

// The paused frame's own variable, named by the expression's fix-up.
std::vector<uint8_t> SelfRead() {
    VMAssembler a;
    a.PushVar(VM_SCOPE_SELF, VMRef(0)).Ret();
    return a.Bytes();
}

std::vector<uint8_t> Constant(double v) {
    VMAssembler a;
    a.PushDouble(v).Ret(VM_TYPE_DOUBLE);
    return a.Bytes();
}

std::vector<uint8_t> BreakpointBody(std::initializer_list<std::pair<uint64_t, uint32_t>> points) {
    std::vector<uint8_t> body;
    Peer::Put(body, uint32_t(points.size()));
    for (const auto& [address, set] : points) {
        Peer::Put(body, address);
        Peer::Put(body, set);
        Peer::Put(body, uint32_t(0));  // no condition
    }
    return body;
}

// What the peer saw; the test checks it once the run is over.
struct Seen {
    bool connected = false;
    uint32_t mouseBeforePick = 0;
    uint64_t reportedAddress = 0;
    int pausedBefore = -1, pausedAfter = -1, resumedTo = -1;
    bool refusedLeftCodeAlone = false, refusedLeftProgramRunning = false;
    int32_t breakOffset = -2, stepOffset = -2;
    int stalledBefore = -1, stalledAfter = -1;
    std::vector<uint8_t> batch;
    bool splitAnsweredOnce = false;
    bool resumedAfterDisconnect = false, codeRestored = false;
    std::vector<uint8_t> watches, structs, structsAfterFree, stateAtBreak, profiled;
    bool pacingWhileSwitched = true, pacingAfterDisconnect = false;
    uint64_t structHandle = 0;
    bool falseConditionRan = false;
    int32_t trueConditionOffset = -2;
} g_peer;

std::vector<uint8_t> ConditionalBreakpoint(uint64_t address, const std::vector<uint8_t>& condition) {
    std::vector<uint8_t> body;
    Peer::Put(body, uint32_t(2));
    Peer::Put(body, address), Peer::Put(body, uint32_t(0)), Peer::Put(body, uint32_t(0));  // clear first
    Peer::Put(body, address), Peer::Put(body, uint32_t(1)), Peer::Put(body, uint32_t(condition.size()));
    body.insert(body.end(), condition.begin(), condition.end());
    return body;
}

void WaitFor(const std::function<bool()>& condition, Peer& peer) {
    for (int i = 0; i < 2000 && !condition(); ++i) peer.RoundTrip();
}

void RunPeer(int port) {
    Peer peer;
    Seen& s = g_peer;
    s.connected = peer.Connect(port);
    if (!s.connected) {
        g_finish = true;
        return;
    }
    WaitFor([] { return g_code.load() != nullptr && g_steps > 2; }, peer);
    s.mouseBeforePick = peer.RoundTrip();

    peer.Send(Peer::Request(2));
    s.reportedAddress = BeginStepAddress(peer.Reply());
    uint8_t* code = g_code;
    const std::vector<uint8_t> original(code, code + g_codeSize);

    // Paused between frames: round trips go on, frames do not.
    peer.Send(Peer::Request(3));
    peer.RoundTrip();
    s.pausedBefore = g_steps;
    for (int i = 0; i < 5; ++i) peer.RoundTrip();
    s.pausedAfter = g_steps;
    peer.Send(Peer::Request(4));
    WaitFor([&] { return g_steps > s.pausedAfter + 2; }, peer);
    s.resumedTo = g_steps;

    // Addresses the runner does not own as instruction words: nothing changes.
    const uint64_t base = uint64_t(reinterpret_cast<uintptr_t>(code));
    const uint64_t hidden = uint64_t(reinterpret_cast<uintptr_t>(g_unreported.load()));
    int local = 0;
    peer.Send(Peer::Request(9, BreakpointBody({{base + 2, 1}, {base + 4, 1}, {hidden, 1},
                                               {uint64_t(reinterpret_cast<uintptr_t>(&local)), 1}})));
    const int before = g_steps;
    bool same = true;
    for (int i = 0; i < 5; ++i) {
        peer.RoundTrip();
        same = same && std::memcmp(code, original.data(), original.size()) == 0 && local == 0;
    }
    WaitFor([&] { return g_steps > before + 2; }, peer);
    s.refusedLeftCodeAlone = same;
    s.refusedLeftProgramRunning = g_steps > before + 2;

    // A breakpoint at line 2 of the reported code stops the frame there.
    if (s.reportedAddress == base) {
        peer.Send(Peer::Request(9, BreakpointBody({{base + 16, 1}})));
        WaitFor([] { return Debug_PausedOffset() >= 0; }, peer);
        s.breakOffset = Debug_PausedOffset();
        s.stalledBefore = g_steps;
        // The state report of every part, as the breakpoint holds the frame.
        std::vector<uint8_t> flags;
        Peer::Put(flags, uint32_t(0x7F));
        peer.Send(Peer::Request(11, flags));
        s.stateAtBreak = peer.Reply();
        // Step into: the next line is line 3, at offset 32.
        std::vector<uint8_t> mode;
        Peer::Put(mode, uint32_t(0));
        peer.Send(Peer::Request(6, mode));
        WaitFor([] { return Debug_PausedOffset() == 32; }, peer);
        s.stepOffset = Debug_PausedOffset();
        s.stalledAfter = g_steps;
    }

    // Watches, evaluated as the paused frame: its instance's struct, and a
    // variable the program does not have.
    std::vector<uint8_t> watches;
    Peer::Put(watches, uint32_t(2));
    Peer::Put(watches, uint32_t(7));
    const std::vector<uint8_t> good = Expression(SelfRead(), "watched");
    watches.insert(watches.end(), good.begin(), good.end());
    Peer::Put(watches, uint32_t(8));
    const std::vector<uint8_t> bad = Expression(SelfRead(), "no_such_variable_anywhere");
    watches.insert(watches.end(), bad.begin(), bad.end());
    peer.Send(Peer::Request(10, watches));
    s.watches = peer.Reply();
    if (s.watches.size() >= 32) std::memcpy(&s.structHandle, s.watches.data() + 24, 8);
    // The struct by its handle, and a handle never issued.
    std::vector<uint8_t> structs;
    Peer::Put(structs, uint32_t(2)), Peer::Put(structs, s.structHandle), Peer::Put(structs, s.structHandle + 16);
    peer.Send(Peer::Request(8, structs));
    s.structs = peer.Reply();

    // Running again with no breakpoint; then one whose condition is false lets it run on.
    peer.Send(Peer::Request(9, BreakpointBody({{base + 16, 0}})));
    peer.Send(Peer::Request(4));
    peer.RoundTrip();
    peer.Send(Peer::Request(9, ConditionalBreakpoint(base + 16, Expression(Constant(0), nullptr))));
    const int beforeFalse = g_steps;
    WaitFor([&] { return g_steps > beforeFalse + 3; }, peer);
    s.falseConditionRan = g_steps > beforeFalse + 3 && Debug_PausedOffset() < 0;

    // The frame report's switches: profiling on, frame pacing off. The next
    // report carries the frames profiled since.
    std::vector<uint8_t> switches;
    Peer::Put(switches, uint32_t(1)), Peer::Put(switches, uint32_t(3));
    peer.Send(Peer::Request(1, switches));
    peer.Reply();
    const int switchedAt = g_steps;
    WaitFor([&] { return g_steps > switchedAt + 3; }, peer);
    s.pacingWhileSwitched = g_pacing;
    peer.Send(Peer::Request(1, switches));
    s.profiled = peer.Reply();

    // The struct freed: its handle now reads as missing.
    g_dropStruct = true;
    WaitFor([] { return g_droppedAt >= 0 && g_steps > g_droppedAt + 2; }, peer);
    std::vector<uint8_t> again;
    Peer::Put(again, uint32_t(1)), Peer::Put(again, s.structHandle);
    peer.Send(Peer::Request(8, again));
    s.structsAfterFree = peer.Reply();

    // A true condition stops the frame at the breakpoint.
    peer.Send(Peer::Request(9, ConditionalBreakpoint(base + 16, Expression(Constant(1), nullptr))));
    WaitFor([] { return Debug_PausedOffset() >= 0; }, peer);
    s.trueConditionOffset = Debug_PausedOffset();

    // A batch: the mouse instance, then a command with no body here.
    std::vector<uint8_t> batch;
    Peer::Put(batch, uint32_t(2)), Peer::Put(batch, uint32_t(15)), Peer::Put(batch, uint32_t(3));
    peer.Send(Peer::Request(19, batch));
    s.batch = peer.Reply();

    // One request sent in three pieces, then a batch: two replies, in order.
    const std::vector<uint8_t> request = Peer::Request(15);
    bool apart = true;
    for (size_t from : {size_t(0), size_t(5), size_t(11)}) {
        const size_t to = from == 11 ? request.size() : (from == 0 ? 5 : 11);
        peer.Send(std::vector<uint8_t>(request.begin() + long(from), request.begin() + long(to)));
        // The link takes each piece on its own before the next is sent.
        apart = peer.AllRead() && apart;
    }
    peer.Send(Peer::Request(19, batch));
    const std::vector<uint8_t> first = peer.Reply(), second = peer.Reply();
    s.splitAnsweredOnce = apart && Peer::Word(first, 8) == 15 && Peer::Word(second, 8) == 19;

    // Going away while paused at the breakpoint lets the program run on with
    // its own code back.
    const int atDisconnect = g_steps;
    peer.Close();
    for (int i = 0; i < 4000 && g_steps <= atDisconnect + 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    s.resumedAfterDisconnect = g_steps > atDisconnect + 3;
    s.pacingAfterDisconnect = g_pacing;
    s.codeRestored = std::memcmp(code, original.data(), original.size()) == 0;
    g_finish = true;
}

// Reads past one value record after its kind; false for a kind the link never sends.
bool SkipValueOfKind(ReplyReader& r, uint32_t kind) {
    switch (kind) {
    case 0: case 13: r.F64(); break;
    case 1: r.String(); break;
    case 2: case 3: case 10: case 15: r.U64(); break;
    case 6: r.U64(), r.S32(); break;
    case 7: r.S32(); break;
    default: break;
    }
    return r.Ok();
}
bool SkipValue(ReplyReader& r) { return SkipValueOfKind(r, r.U32() & 0x0FFFFFFFu); }

// A member form of n entries of {s32 id (and a name for 0xFFFFFFFF), value}.
void SkipMembers(ReplyReader& r) {
    for (uint32_t i = 0, n = r.U32(); i < n && r.Ok(); ++i) {
        if (r.S32() == -1) r.String();
        SkipValue(r);
    }
}

// ---- Watches of code the peer makes up ----

// A block of peer code: instruction forms the interpreter has, and words of
// any kind, with small operands and branch offsets so that many blocks get
// past the first rules of the check. Among them: with-block ends over
// pushed numbers (a made-up record address), assignments, calls of builtins,
// duplications, returns of every item type and pushes of builtin variables,
// instance ones included, with operands of every size. Calls name builtins
// that change nothing, or ids the program has not got; assignments go to
// this code's locals, self's variables and globals.
std::vector<int32_t> g_harmless;
std::vector<uint8_t> MadeUpCode(std::mt19937& random) {
    auto any = [&](int n) { return int(random() % uint32_t(n)); };
    auto small = [&] { return any(9) - 4; };
    VMAssembler a;
    for (int i = 0, n = 1 + any(10); i < n; ++i) {
        const int t1 = any(16), t2 = any(16);
        switch (any(18)) {
        case 0: a.PushDouble(small()); break;
        case 1: a.PushImmediate(int16_t(any(2) ? small() : -1 - any(16))); break;
        case 2: a.PushVar(-1 - any(16), uint32_t(random()) | 0x20000000u); break;
        case 3: a.WithOperand(VMWord(VM_OP_PUSH, VM_TYPE_INT64, 0), int64_t(0x41414141) << any(24)); break;
        case 4: a.Word(VMWord(VM_OP_PUSH_ENV, 0, 0) | (uint32_t(small()) & 0x7fffff) | (any(2) ? 0x800000u : 0)); break;
        case 5: a.Word(VMWord(VM_OP_POP_ENV, 0, 0) | (uint32_t(small()) & 0x7fffff)); break;
        case 6: a.Op(VM_OP_MUL + any(14), t1, t2, uint32_t(any(16)) << 8); break;
        case 7: a.Conv(t1, t2, uint32_t(any(4)) << 8); break;
        case 8: a.Ret(t1); break;
        case 9: a.Word(VMWord(VM_OP_DUP, t1, any(2) ? 0 : t2, uint32_t(random()))); break;
        case 10: a.PopNull(t1); break;
        case 11: a.Word(uint32_t(random())); break;
        case 12: a.WithOperand(0xFF000000u | VMWord(0, t1, 0, uint16_t(-any(12))), uint32_t(random())); break;
        case 13: a.Call(any(2) ? g_harmless[size_t(any(int(g_harmless.size())))] : int32_t(random()), any(4)); break;
        case 14: a.Word(VMWord(VM_OP_BRANCH + any(3), 0, 0) | (uint32_t(small()) & 0x7fffff)); break;
        case 15: {
            // A builtin, local or global pushed by slot, its operand of any type.
            const int handler = VM_OP_PUSH_LOCAL + any(3);
            const int type = any(2) ? VM_TYPE_INT32 : t1;
            const uint32_t slot = any(2) ? uint32_t(any(64)) : uint32_t(random());
            a.Word(VMWord(handler, type, 0, uint32_t(random())) | VM_WORD_OPERAND).Word(slot);
            if (g_VMOperandSize[type] > 4) a.Word(0);
            break;
        }
        case 16: a.PushVar(VM_SCOPE_BUILTIN, VMRef(any(64))); break;
        default: {
            const int32_t scopes[] = {VM_SCOPE_SELF, VM_SCOPE_GLOBAL, VM_SCOPE_LOCAL};
            a.PopVar(scopes[any(3)], (uint32_t(random()) & 0xF8000000u) | uint32_t(any(8)), t2);
            break;
        }
        }
    }
    return a.Bytes();
}

// Blocks that run, read an instance's variables or call: what the mutations
// start from.
std::vector<std::vector<uint8_t>> ValidBlocks() {
    std::vector<std::vector<uint8_t>> blocks;
    blocks.push_back(Constant(3));
    {
        VMAssembler a;
        a.PushVar(VM_SCOPE_SELF, VMRef(0)).PushDouble(2).Op(VM_OP_MUL, VM_TYPE_DOUBLE, VM_TYPE_VARIABLE).Ret();
        blocks.push_back(a.Bytes());
    }
    {
        VMAssembler a;
        a.PushVar(VM_SCOPE_BUILTIN, VMRef(0)).Ret();
        blocks.push_back(a.Bytes());
    }
    {
        VMAssembler a;
        a.PushDouble(-4).Conv(VM_TYPE_DOUBLE, VM_TYPE_VARIABLE).Call(g_harmless[0], 1).Ret();
        blocks.push_back(a.Bytes());
    }
    {
        VMAssembler a;
        a.PushImmediate(-1).Word(VMWord(VM_OP_PUSH_ENV, 0, 0) | 1u).Word(VMWord(VM_OP_POP_ENV, 0, 0)).Exit();
        blocks.push_back(a.Bytes());
    }
    return blocks;
}

// A valid block with a few of its bits, words or bytes changed, or cut short.
std::vector<uint8_t> MutatedCode(std::mt19937& random, const std::vector<std::vector<uint8_t>>& valid) {
    std::vector<uint8_t> code = valid[random() % valid.size()];
    for (int k = 0, n = 1 + int(random() % 3); k < n && !code.empty(); ++k) {
        const size_t at = random() % code.size();
        switch (random() % 4) {
        case 0: code[at] ^= uint8_t(1u << (random() % 8)); break;
        case 1: code[at] = uint8_t(random()); break;
        case 2: code.resize(at & ~size_t(3)); break;
        default: {
            const std::vector<uint8_t>& other = valid[random() % valid.size()];
            code.insert(code.begin() + std::ptrdiff_t(at & ~size_t(3)), other.begin(), other.end());
            break;
        }
        }
    }
    return code;
}

// Bytes of no form at all, whole words or not.
std::vector<uint8_t> RandomBytes(std::mt19937& random) {
    std::vector<uint8_t> code(1 + random() % 48);
    for (uint8_t& byte : code) byte = uint8_t(random());
    return code;
}

// The peer's block that crashed the runner: a builtin push, with an
// operand of eight bytes, of the instance variable in slot 0, evaluated when
// no interpreter frame (and so no instance) was current.
const uint8_t kInstanceReadWithoutInstance[] = {0xbe, 0x15, 0x00, 0xe3, 0x00, 0x00, 0x00, 0x00, 0xb9, 0x95, 0x00, 0xb0};

struct FuzzSeen {
    bool connected = false;
    int requests = 0, answered = 0, unable = 0, forgedAnswers = 0, instanceReadAnswers = 0;
    std::vector<double> constants;  // the valid watch of each request
    int stepsAtEnd = 0;
} g_fuzz;

constexpr char kUnableText[] = "Unable to evaluate";

// Reads one watch answer: {id, value}; the value's number, or NaN with
// *unable set for the refusal text.
bool ReadAnswer(ReplyReader& r, uint32_t* id, double* number, bool* unable) {
    *id = r.U32();
    const uint32_t kind = r.U32() & 0x0FFFFFFFu;
    *unable = false;
    *number = 0;
    if (kind == VALUE_STRING) {
        *unable = r.String() == kUnableText;
        return r.Ok();
    }
    if (kind == VALUE_NUMBER || kind == VALUE_BOOL) {
        const uint64_t bits = r.U64();
        std::memcpy(number, &bits, 8);
        return r.Ok();
    }
    return r.Ok() && SkipValueOfKind(r, kind);
}

void RunFuzzPeer(int port) {
    Peer peer;
    FuzzSeen& s = g_fuzz;
    s.connected = peer.Connect(port);
    if (!s.connected) {
        g_finish = true;
        return;
    }
    WaitFor([] { return g_steps > 2; }, peer);
    g_harmless.clear();
    for (const char* name : {"abs", "sqrt", "is_string", "max", "string_length"}) {
        const int32_t id = Code_Function_FindBuiltin(name);
        if (id >= 0) g_harmless.push_back(id);
    }
    if (g_harmless.empty()) g_harmless.push_back(-1);
    const std::vector<std::vector<uint8_t>> valid = ValidBlocks();
    std::mt19937 random(1234);
    // Ten thousand made-up blocks: random forms, mutations of valid blocks
    // and random bytes, a hundred to a request.
    constexpr int kRequests = 100, kMadeUp = 100;
    for (int q = 0; q < kRequests; ++q) {
        std::vector<uint8_t> body;
        Peer::Put(body, uint32_t(kMadeUp + 3));
        // A with-block's end over a number the peer chose: the record it
        // would follow is an address of the peer's making.
        VMAssembler forged;
        forged.PushInt64(int64_t(0x4141414141414141)).Word(VMWord(VM_OP_POP_ENV, 0, 0) | 1u).Exit();
        const std::vector<uint8_t> forgedBlock = Expression(forged.Bytes(), nullptr);
        Peer::Put(body, uint32_t(1000));
        body.insert(body.end(), forgedBlock.begin(), forgedBlock.end());
        const std::vector<uint8_t> instanceRead = Expression(
            {std::begin(kInstanceReadWithoutInstance), std::end(kInstanceReadWithoutInstance)}, nullptr);
        Peer::Put(body, uint32_t(1001));
        body.insert(body.end(), instanceRead.begin(), instanceRead.end());
        for (int w = 0; w < kMadeUp; ++w) {
            const uint32_t kind = random() % 3;
            const std::vector<uint8_t> block = Expression(
                kind == 0 ? MadeUpCode(random) : kind == 1 ? MutatedCode(random, valid) : RandomBytes(random), nullptr);
            Peer::Put(body, uint32_t(w));
            body.insert(body.end(), block.begin(), block.end());
        }
        const std::vector<uint8_t> validBlock = Expression(Constant(q), nullptr);
        Peer::Put(body, uint32_t(2000));
        body.insert(body.end(), validBlock.begin(), validBlock.end());
        peer.Send(Peer::Request(10, body));
        ++s.requests;
        const std::vector<uint8_t> reply = peer.Reply();
        if (reply.size() < 12) break;  // no reply: the runner went away or closed the link
        ReplyReader r(reply, 8);
        if (r.U32() != 10 || r.U32() != uint32_t(kMadeUp + 3)) continue;
        bool whole = true;
        for (int w = 0; w < kMadeUp + 3 && whole; ++w) {
            uint32_t id;
            double number;
            bool unable;
            whole = ReadAnswer(r, &id, &number, &unable);
            if (id == 1000 && unable) ++s.forgedAnswers;
            if (id == 1001 && unable) ++s.instanceReadAnswers;
            if (id == 2000) s.constants.push_back(number);
        }
        if (whole && r.Position() == reply.size()) ++s.answered;
    }
    s.stepsAtEnd = g_steps;
    WaitFor([&] { return g_steps > s.stepsAtEnd + 2; }, peer);
    s.stepsAtEnd = g_steps - s.stepsAtEnd;
    g_finish = true;
}

class DebuggerLinkRunTest : public ProgramRunTest {
protected:
    DebuggerLinkRunTest() : ProgramRunTest("debugger_link_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_steps = 0;
        g_finish = false;
        g_code = nullptr;
        g_peer = Seen{};
        g_dropStruct = false;
        g_droppedAt = -1;
        g_pacing = true;
    }
    void TearDown() override {
        Debug_CloseLink();
        delete g_hidden;
        g_hidden = nullptr;
        g_unreported = nullptr;
        ProgramRunTest::TearDown();
    }
};

TEST_F(DebuggerLinkRunTest, APeerPausesStepsAndBreaksOnlyWhereTheRunnerAllows) {
    GameSpec game;
    game.name = "link";
    game.room = "rm_link";
    game.objects = {{"obj_link", {{0, 0, 0}, {3, 1, 1}, {3, 0, 2}}}};
    const std::string packed = PackOneRoomGame(game);
    const int port = Debug_OpenLinkForTests();
    ASSERT_GT(port, 0);
    std::thread peer(RunPeer, port);
    const int exit = RunGame(packed);
    g_finish = true;
    peer.join();
    EXPECT_EQ(exit, 0);

    const Seen& s = g_peer;
    ASSERT_TRUE(s.connected);
    EXPECT_EQ(s.mouseBeforePick, 0xFFFFFFFFu) << "no instance picked yet";
    EXPECT_EQ(s.reportedAddress, uint64_t(reinterpret_cast<uintptr_t>(g_code.load())));
    EXPECT_EQ(s.pausedBefore, s.pausedAfter) << "no frame while paused";
    EXPECT_GT(s.resumedTo, s.pausedAfter) << "frames again after resuming";
    EXPECT_TRUE(s.refusedLeftCodeAlone);
    EXPECT_TRUE(s.refusedLeftProgramRunning);
    EXPECT_EQ(s.breakOffset, 16);
    EXPECT_EQ(s.stepOffset, 32) << "the step stops at the first instruction of the next line";
    EXPECT_EQ(s.stalledBefore, s.stalledAfter) << "the frame waits at the breakpoint and after the step";
    // {magic, length 28, 19, 2, 15, -1, 3}: the unknown sub-command has no body.
    const std::vector<uint32_t> batch = {kMagic, 28, 19, 2, 15, 0xFFFFFFFFu, 3};
    ASSERT_EQ(s.batch.size(), batch.size() * 4);
    for (size_t i = 0; i < batch.size(); ++i) EXPECT_EQ(Peer::Word(s.batch, 4 * i), batch[i]) << i;
    EXPECT_TRUE(s.splitAnsweredOnce);
    // Watches: {magic, length, 10, 2, 7, struct kind 6, handle, object kind 0,
    // 8, string "Unable to evaluate"}.
    ASSERT_GE(s.watches.size(), 40u);
    EXPECT_EQ(Peer::Word(s.watches, 8), 10u);
    EXPECT_EQ(Peer::Word(s.watches, 12), 2u);
    EXPECT_EQ(Peer::Word(s.watches, 16), 7u);
    EXPECT_EQ(Peer::Word(s.watches, 20), 6u) << "a struct";
    EXPECT_NE(s.structHandle, 0u);
    EXPECT_EQ(Peer::Word(s.watches, 32), 0u) << "object kind: struct";
    EXPECT_EQ(Peer::Word(s.watches, 36), 8u);
    EXPECT_EQ(Peer::Word(s.watches, 40), 1u) << "a string";
    const char kUnable[] = "Unable to evaluate";
    ASSERT_EQ(s.watches.size(), 48u + sizeof kUnable);
    EXPECT_EQ(Peer::Word(s.watches, 44), uint32_t(sizeof kUnable));
    EXPECT_EQ(std::memcmp(s.watches.data() + 48, kUnable, sizeof kUnable), 0);
    // The struct's own member "hp" = 42 first (its prototype's members may
    // follow), then the never-issued handle as missing.
    std::vector<uint8_t> head;
    Peer::Put(head, kMagic), Peer::Put(head, uint32_t(s.structs.size())), Peer::Put(head, uint32_t(8));
    Peer::Put(head, uint32_t(2)), Peer::Put(head, s.structHandle), Peer::Put(head, uint32_t(1));
    const size_t countAt = head.size();
    Peer::Put(head, uint32_t(0));  // the member count, checked apart
    Peer::Put(head, uint32_t(3));
    head.insert(head.end(), {'h', 'p', 0});
    Peer::Put(head, uint32_t(0)), Peer::Put(head, 42.0);
    ASSERT_GT(s.structs.size(), head.size() + 12);
    EXPECT_GE(Peer::Word(s.structs, countAt), 1u);
    std::memcpy(head.data() + countAt, s.structs.data() + countAt, 4);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), s.structs.begin()));
    std::vector<uint8_t> tail;
    Peer::Put(tail, s.structHandle + 16), Peer::Put(tail, uint32_t(0));
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), s.structs.end() - long(tail.size())));
    // After the struct was freed: {magic, 28, 8, 1, handle, 0}.
    ASSERT_EQ(s.structsAfterFree.size(), 28u);
    EXPECT_EQ(Peer::Word(s.structsAfterFree, 24), 0u) << "a freed struct reads as missing";
    EXPECT_TRUE(s.falseConditionRan) << "a condition that does not hold lets the code run on";
    EXPECT_EQ(s.trueConditionOffset, 16);
    // The state report at the breakpoint: the running code and its offset,
    // self and other, its locals, self's record, the call stack (no nested
    // call), then the globals, console, counts, instance list, the 35 render
    // states with the draw colour and alpha, the textures and surfaces and no
    // pending error, to the reply's last byte.
    {
        ReplyReader r(s.stateAtBreak, 8);
        EXPECT_EQ(r.U32(), 11u);
        EXPECT_EQ(r.U32(), 1u) << "paused";
        r.U32(), r.U64();
        EXPECT_EQ(r.U64(), s.reportedAddress) << "the code the breakpoint stopped";
        EXPECT_EQ(r.U32(), 16u);
        const uint32_t self = uint32_t(g_selfId.load());
        EXPECT_EQ(r.U32(), self) << "self by its id";
        EXPECT_EQ(r.U32(), self) << "other by its id";
        SkipMembers(r);
        EXPECT_EQ(r.U32(), 1u) << "self's record follows";
        EXPECT_EQ(r.U32(), self);
        EXPECT_EQ(r.U32(), 0u) << "object index";
        for (int i = 0; i < 78; ++i) r.U32();  // fields 3 to 80, the layer last
        EXPECT_TRUE(SkipValue(r)) << "the sequence instance";
        SkipMembers(r);
        EXPECT_EQ(r.U32(), 0u) << "no arguments";
        EXPECT_EQ(r.U32(), 0u) << "no frame beyond the running one";
        for (uint32_t i = 0, n = r.U32(); i < n && r.Ok(); ++i) r.S32(), SkipValue(r);
        r.String();
        for (int i = 0; i < 6; ++i) r.U32();
        EXPECT_EQ(r.U32(), 1u) << "one instance in the room";
        EXPECT_EQ(r.U32(), self);
        EXPECT_EQ(r.U32(), 0u);
        EXPECT_EQ(r.U32(), 38u) << "35 render states, colour, alpha and 0";
        for (int i = 0; i < 35; ++i) r.U32();
        r.U32();
        EXPECT_EQ(r.U32(), 255u) << "the draw alpha";
        EXPECT_EQ(r.U32(), 0u);
        const uint32_t textures = r.U32(), surfaces = r.U32();
        for (uint32_t i = 0; i < textures; ++i) r.S32();
        for (uint32_t i = 0; i < surfaces; ++i) r.S32(), r.S32();
        EXPECT_EQ(r.String(), "") << "no pending error";
        EXPECT_TRUE(r.Ok());
        EXPECT_EQ(r.Position(), s.stateAtBreak.size());
    }
    // The second report after profiling was switched on: its block counts
    // the frames since the first (a frame count, then three totals).
    {
        ReplyReader r(s.profiled, 12);
        r.U32(), r.U32();
        for (uint32_t i = 0, n = r.U32(); i < n && r.Ok(); ++i) r.F32();
        r.S32(), r.U32(), r.U64();
        for (uint16_t i = 0, n = r.U16(); i < n && r.Ok(); ++i) r.U16(), r.String();
        r.String();
        EXPECT_GE(r.S32(), 3) << "frames profiled";
        EXPECT_GT(r.F32(), 0.0f) << "their time";
        EXPECT_TRUE(r.Ok());
    }
    EXPECT_FALSE(s.pacingWhileSwitched) << "bit 1 lets the loop run without waiting";
    EXPECT_TRUE(s.pacingAfterDisconnect) << "a tool that goes turns frame pacing back on";
    EXPECT_TRUE(s.resumedAfterDisconnect);
    EXPECT_TRUE(s.codeRestored) << "no break word is left in the code";
}

// Watches whose code the peer makes up, ten thousand of them, evaluated
// between frames where no interpreter frame is current: the runner checks
// each block before any of it runs, answers the ones it refuses as unable to
// evaluate, runs the rest as an instance of its own, and goes on running the
// game; a valid watch in the same request still evaluates.
TEST_F(DebuggerLinkRunTest, WatchesOfMadeUpCodeAreCheckedBeforeTheyRun) {
    g_fuzz = FuzzSeen{};
    GameSpec game;
    game.name = "link_fuzz";
    game.room = "rm_link";
    game.objects = {{"obj_link", {{0, 0, 0}, {3, 1, 1}, {3, 0, 2}}}};
    const std::string packed = PackOneRoomGame(game);
    const int port = Debug_OpenLinkForTests();
    ASSERT_GT(port, 0);
    std::thread peer(RunFuzzPeer, port);
    const int exit = RunGame(packed);
    g_finish = true;
    peer.join();
    EXPECT_EQ(exit, 0);
    const FuzzSeen& s = g_fuzz;
    ASSERT_TRUE(s.connected);
    EXPECT_EQ(s.answered, s.requests) << "every request answered whole";
    EXPECT_EQ(s.forgedAnswers, s.requests) << "a with-block's end over a number is refused";
    EXPECT_EQ(s.instanceReadAnswers, s.requests) << "a builtin push of an instance's variable is refused";
    EXPECT_EQ(s.requests, 100);
    std::vector<double> expected;
    for (int q = 0; q < s.requests; ++q) expected.push_back(q);
    EXPECT_EQ(s.constants, expected);
    EXPECT_GT(s.stepsAtEnd, 2) << "the game steps on";
}

}  // namespace
