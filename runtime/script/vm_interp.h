// The bytecode interpreter: frames, the dispatch loops, nested calls inside
// one loop, stack-page growth, interpreter errors and the text conversions of
// the instruction handlers.
//
// Stack layout: each entry into the interpreter takes a page; the arguments sit
// at its top (16 bytes below the end), a frame header directly below them, and
// the value stack grows downwards from the header. A nested call writes its
// header directly below its arguments on the same page.
//
// Invariants:
//  - Headers and try records hold positions as distances from the END of the
//    page: growth copies the used part to the top of a larger block, so those
//    distances survive a move while distances from the start would not.
//  - A header starts with VM_FRAME_MAGIC; a walk that meets another word stops.
//  - g_VMCurrentFrame is the innermost running frame, or null outside the interpreter.
#pragma once

#include <cstdint>

#include "runtime/script/builtin_registry.h"
#include "runtime/script/vm_buffer.h"

class CCode;
class CInstance;
class QVObjectBase;
struct RValue;
struct TryRecord;

constexpr int32_t VM_FRAME_MAGIC = (int32_t)0xAABBCCDD;
constexpr int32_t VM_PAGE_SIZE = 32768;
constexpr int32_t VM_PAGE_GROWTH = 16384;
constexpr int32_t VM_STACK_RESERVE = 1024;

struct VMFrameHeader {
    int32_t magic;
    int32_t pc;
    int32_t argCount;
    int32_t stackStart;  // distance from the page end, -1 when none
    int32_t localsSupplied;
    int32_t argsPosition;  // distance from the page end
    CInstance* self;
    CInstance* other;
    CCode* code;
    VMBuffer* buffer;
    VMBuffer* debugInfo;
    const char* debugText;
    const char* name;
    TryRecord* tryRecord;
    QVObjectBase* locals;
    QVObjectBase* selfPrototype;
};

struct VMFrame {
    VMFrame* newer = nullptr;
    VMFrame* older = nullptr;
    uint8_t* page = nullptr;
    int32_t localsSupplied = 1;
    QVObjectBase* locals = nullptr;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    CCode* code = nullptr;
    RValue* args = nullptr;
    int32_t argCount = 0;
    uint8_t* codeBytes = nullptr;
    uint8_t* stackStart = nullptr;
    VMBuffer* buffer = nullptr;
    const char* name = nullptr;
    VMBuffer* debugInfo = nullptr;
    const char* debugText = nullptr;
    int32_t pageSize = VM_PAGE_SIZE;
    int32_t pc = 0;
    int32_t nextHandler = 0;
    int32_t callDepth = 0;
    int32_t codeSize = 0;
    int32_t currentInstruction = 0;
    VMHandler* handlers = nullptr;
    int32_t* offsetMap = nullptr;
    // The stack pointer as the running handler found it (try blocks save it).
    uint8_t* sp = nullptr;
    bool pooledPage = true;

    uint8_t* PageEnd() const { return page + pageSize; }
    int32_t FromEnd(const void* p) const { return (int32_t)(PageEnd() - static_cast<const uint8_t*>(p)); }
    uint8_t* AtFromEnd(int32_t distance) const { return PageEnd() - distance; }
    VMFrameHeader* Header() const { return reinterpret_cast<VMFrameHeader*>(stackStart); }
};

// Interpreter state (main thread).
extern VMFrame* g_VMCurrentFrame;
extern int32_t g_VMArgCount;
extern RValue* g_VMArgs;
extern bool g_VMTrace;
extern bool g_VMEvaluating;
extern bool g_VMEvaluationFailed;
extern uint32_t g_VMBranchCount;
// While set, unresolvable targets read as undefined and writes to them are dropped.
extern bool g_VMBadRefsIgnore;
// String list of debugger code (type 7 constants); null entries push null strings.
extern const char* const* g_VMCodeStrings;
extern int32_t g_VMCodeStringCount;

// A native stack overflow reported through Error_Report, as a headless run
// shows it.
void VM_ReportStackOverflow(const char* codeName);
// Ends the process with std::exit, as a program with no host around it ends.
[[noreturn]] void VM_ExitProcess(int code);

// What the interpreter asks of the program around it. Every entry starts at
// the behaviour beside it until the host fills it at install.
struct VMServices {
    // Called every 4096th branch so long loops keep the window responsive
    // (no window: nothing).
    void (*processMessages)() = [] {};
    // How a native stack overflow is shown before the process ends with exit
    // code 1 (a message box in a window; Error_Report otherwise).
    void (*stackOverflowReport)(const char* codeName) = VM_ReportStackOverflow;
    // How the interpreter ends the process when it cannot go on (a fault in
    // the code, a native stack overflow): the host stops its own threads
    // first. Never returns.
    void (*exitProcess)(int code) = VM_ExitProcess;
    // The game data's string table: the text of entry `index` (a file
    // offset), or null (no game data: none).
    const char* (*gameString)(int32_t index) = [](int32_t) -> const char* { return nullptr; };
    // The line table bytes and source text the debug information gives a code
    // index (no debug information: false).
    bool (*codeDebugInfo)(int32_t codeIndex, const uint8_t** table, int32_t* bytes, const char** text) =
        [](int32_t, const uint8_t**, int32_t*, const char**) { return false; };
};
extern VMServices g_VMServices;

// Runs the bytecode of code. argumentsObject (may be null or undefined) goes
// into the first slot of a Locals struct made here.
void VM_ExecCode(CCode* code, CInstance* self, CInstance* other, RValue* result, QVObjectBase* locals,
                 int argc, RValue* args, RValue* argumentsObject);
void VM_ExecLoop(VMFrame* frame, RValue* result);
// The stepping loop: used while a debugger is attached (and by its evaluations).
void VM_ExecLoopDebug(VMFrame* frame, RValue* result);

// What the stepping loop asks of the debugger link; the link fills it in.
enum : int { VM_STEP_INTO = 0, VM_STEP_OVER = 1, VM_STEP_OUT = 2 };
struct VMDebugLink {
    bool attached = false;  // VM_ExecCode runs the stepping loop
    bool running = false;   // the game runs (the link is polled now and then)
    bool pauseRequested = false;
    int stepMode = -1;  // -1 none, else VM_STEP_*
    int stepLine = -1;
    CCode* stepCode = nullptr;
    int stepDepth = 0;
    int32_t instructionCounter = 0;
    int64_t lastPollMicros = 0;
    int64_t (*nowMicros)() = nullptr;
    void (*poll)() = nullptr;
    // Runs while the game is paused at a hit or a stop (the link's wait loop).
    void (*waitWhilePaused)(VMFrame* frame) = nullptr;
    // Set from the game's new-model flag: breakpoints with a condition then
    // pause only when it holds. evaluate answers false when the evaluation failed.
    bool conditionalBreakpoints = false;
    bool (*evaluate)(const uint8_t* condition, int32_t length, double* value) = nullptr;
};
extern VMDebugLink g_VMDebugLink;
// For each frame of the current chain, one plus the calls nested inside it.
int VM_TotalCallDepth();
// The source line of a code offset from the frame's debug info (pairs of
// code offset and line), -1 when there is none.
int VM_SourceLine(const VMFrame* frame, int32_t offset);
uint8_t* VM_CallScript(CCode* callee, int argc, uint8_t* sp, VMFrame* frame, QVObjectBase* locals);
uint8_t* VM_PopFrame(uint8_t* sp, VMFrame* frame);
uint8_t* VM_EnsureStack(uint8_t* sp, VMFrame* frame);
bool VM_HasActiveTry();
// An interpreter error: reported as a runtime error (a script exception once
// the runtime is up); during a debugger evaluation it ends the evaluation.
void VM_Error(VMFrame* frame, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Text conversions of the handlers; *failed tells whether the text was not a
// number (the answer is then 0 or false).
double VM_StringToReal(const char* text, bool report, bool* failed);
int64_t VM_StringToInt64(const char* text, bool report, bool* failed);
bool VM_StringToBool(const char* text, bool report, bool* failed);

// Calls a callable value: a struct holding a function object runs through the
// object layer; any other value sets result to 1 without a call.
void Method_Call(CInstance* self, CInstance* other, RValue* result, const RValue* callee, int argc,
                 RValue* args);

// The builtin debug_get_callstack([max depth]).
BUILTIN_ROUTINE(F_DebugGetCallstack);
// Start-up ("VM Init"): the frame view for try blocks and unwinding, the
// frame's self and static struct for variable access, a free breakpoint table
// and a zero branch counter. The builtin debug_get_callstack is registered by
// the module that lists it (its index follows from that module's order).
void VM_Init();
// The frame view alone, installed on first entry when start-up did not.
void VM_InstallFrames();
