// Interpreter execution: entering code, the dispatch loop, nested calls on
// the same value stack, stack growth, try-block cooperation and interpreter
// errors.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "runtime/core/error_report.h"
#include "runtime/core/gc.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/js_object.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/native_stack.h"
#include "runtime/core/object.h"
#include "runtime/core/service_census.h"
#include "runtime/script/code.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/debug_info.h"
#include "runtime/script/console.h"
#include "runtime/script/vm_lister.h"
#include "runtime/script/object_services.h"
#include "runtime/script/vm_handlers.h"
#include "runtime/script/vm_interp.h"
#include "runtime/script/vm_items.h"
#include "runtime/script/js_exception.h"

// The position in this table is the handler number that VM_Handler extracts from an instruction
// word, so the order is part of the instruction encoding. Moving an entry would make the stepping
// loop, which indexes the table directly, run the wrong operation.
const VMHandler g_VMHandlers[32] = {
    Push,          DoPushLocal, DoPushGlobal, DoPushBuiltin, DoPushImmediate, Pop,    DoDup,     DoConv,
    DoMul,         DoDiv,       DoRem,        DoMod,         DoAdd,           DoSub,  DoAnd,     DoOr,
    DoXor,         DoNeg,       DoNot,        DoShl,         DoShr,           DoSet,  DoBranch,  DoBranchTrue,
    DoBranchFalse, DoCall,      DoPushEnv,    DoPopEnv,      DoRet,           DoExit, DoPopNull, DoBreak,
};

// Newest interpreter entry; the rest hang off it through `older`. VM_ExecCode links its frame here
// and ExecGuard unlinks it.
VMFrame* g_VMCurrentFrame = nullptr;
// The count and pointer mirror the running function's arguments. VM_CallScript, VM_PopFrame and
// ResumeHere must update both together with the frame, and VM_EnsureStack moves the pointer when
// the page moves.
int32_t g_VMArgCount = 0;
RValue* g_VMArgs = nullptr;
bool g_VMTrace = false;
bool g_VMEvaluating = false;
// Set by every VM_Error, evaluating or not; RunLoop looks at it only together with g_VMEvaluating.
bool g_VMEvaluationFailed = false;
uint32_t g_VMBranchCount = 0;
bool g_VMBadRefsIgnore = false;
VMServices g_VMServices;
// The comma expression makes the registration run during static initialization. It has to stay
// below g_VMServices, because variables of one source file are initialized in the order they are
// defined.
const bool g_vmServicesListed = (ServiceCensus_Add("VMServices", g_VMServices), true);
const char* const* g_VMCodeStrings = nullptr;
int32_t g_VMCodeStringCount = 0;

namespace {

constexpr char kExecFile[] = "Files/Code/VM_Exec";

// A new "Locals" struct of slotCount unset slots, no prototype.
QVObjectBase* NewLocals(int slotCount) {
    QVObjectBase* locals = QVObjectBase::Allocate((uint32_t)(slotCount > 0 ? slotCount : 0), VALUE_UNSET,
                                                  OBJECT_KIND_STRUCT, slotCount > 0);
    locals->m_className = "Locals";
    return locals;
}

void ReclaimLocals(QVObjectBase* locals) {
    if (!locals) return;
    GC_ForgetObject(locals);
    QVObjectBase::Reclaim(locals, true);
}

int LargestLocalCount() {
    int count = Code_Variable_LocalCount();
    return count > 0 ? count : 0;
}

// Caches the buffer's fields in the frame for the loop. It leaves pc and nextHandler alone, so
// LoadHandlerIndex must follow once both the buffer and pc are set. A null buffer gives a code
// size of 0, which makes every position invalid.
void SwitchBuffer(VMFrame* frame, VMBuffer* buffer) {
    frame->buffer = buffer;
    if (!buffer) {
        frame->codeBytes = nullptr;
        frame->codeSize = 0;
        frame->handlers = nullptr;
        frame->offsetMap = nullptr;
        return;
    }
    // Must come before the copies below, which take the handler list and offset map as Prepare
    // leaves them.
    buffer->Prepare();
    frame->codeBytes = buffer->m_code;
    frame->codeSize = buffer->m_size;
    frame->handlers = buffer->m_handlers;
    frame->offsetMap = buffer->m_offsetMap;
}

void LoadHandlerIndex(VMFrame* frame) {
    // A position that is not the start of an instruction has no handler; the
    // loop then stops with an interpreter error instead of running a stray one.
    bool valid = frame->pc >= 0 && frame->pc < frame->codeSize && (frame->pc & 3) == 0;
    // The map has one entry per 4-byte word: pc 12 reads entry 3. The validity test runs first, so
    // a null map with code size 0 is never read.
    frame->nextHandler = valid ? frame->offsetMap[frame->pc / 4] : -1;
}

bool IsConstructor(const CCode* code) {
    return code && code->HasFlag(CodeFlag::Constructor);
}

void FreeTryRecords(TryRecord* record);

// Positions the next instruction at a byte offset; the end of the code ends
// the loop. A target inside an instruction or outside the code is malformed
// code and stops with an interpreter error instead of dispatching garbage.
}  // namespace

// Takes a 64-bit target so that range checks happen before narrowing to pc. A target of 6 fails
// the alignment test, since 6 & 3 is 2. False comes back only during an evaluation, as VM_Error
// does not return otherwise.
bool VM_JumpTo(VMFrame* frame, int64_t target) {
    if (target == frame->codeSize) {
        frame->pc = frame->codeSize;
        frame->nextHandler = -1;
        return true;
    }
    if (target < 0 || target >= frame->codeSize || (target & 3) || frame->offsetMap[target / 4] < 0) {
        VM_Error(frame, "Branch :: Execution Error - target %lld outside the code", (long long)target);
        return false;
    }
    frame->pc = (int32_t)target;
    frame->nextHandler = frame->offsetMap[target / 4];
    return true;
}

// During an evaluation with a frame, this formats nothing and returns after making the loop end:
// pc goes to the end of the code, and a depth of 0 keeps RunLoop from treating that as a nested
// return. In every other case control does not come back to the caller.
void VM_Error(VMFrame* frame, const char* format, ...) {
    g_VMEvaluationFailed = true;
    if (g_VMEvaluating && frame) {
        frame->pc = frame->codeSize;
        frame->callDepth = 0;
        return;
    }
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // The finished text goes through "%s" so that percent signs inside it are not read as
    // conversions.
    Error_Report("%s", message);
    g_VMServices.exitProcess(-1);
    std::exit(-1);  // an exit entry must not return; should one, the process still ends
}

// The value stack grows down, so free room is the distance from the page start to sp. Growth adds
// room at the low end and keeps the old contents against the high end, which is why positions
// stored as distances from the end survive a move. Raw pointers into the page do not: callers must
// continue with the returned sp.
uint8_t* VM_EnsureStack(uint8_t* sp, VMFrame* frame) {
    while (sp - frame->page < VM_STACK_RESERVE) {
        int32_t newSize = frame->pageSize + VM_PAGE_GROWTH;
        auto* block =
            static_cast<uint8_t*>(MemoryManager::Alloc((size_t)newSize, kExecFile, __LINE__, false));
        std::memcpy(block + VM_PAGE_GROWTH, frame->page, (size_t)frame->pageSize);
        ptrdiff_t delta = (block + VM_PAGE_GROWTH) - frame->page;
        sp += delta;
        frame->sp = frame->sp ? frame->sp + delta : nullptr;
        frame->stackStart += delta;
        // g_VMArgs may belong to something other than this frame, so it moves only when it
        // matches. The comparison must come before frame->args itself is shifted.
        if (g_VMArgs == frame->args)
            g_VMArgs = reinterpret_cast<RValue*>(reinterpret_cast<uint8_t*>(g_VMArgs) + delta);
        frame->args = reinterpret_cast<RValue*>(reinterpret_cast<uint8_t*>(frame->args) + delta);
        if (frame->pooledPage)
            StackPage_Free(frame->page);
        else
            MemoryManager::Free(frame->page);
        // From here on the page is a memory-manager block, so the flag has to change with it; it
        // decides how the next growth and ExecGuard free the page.
        frame->page = block;
        frame->pageSize = newSize;
        frame->pooledPage = false;
    }
    return sp;
}

// Sets up a nested call but runs nothing: it saves the caller's state in a header below the
// arguments and points the frame at the callee, and the same RunLoop carries on there. Arguments
// start at sp, 16 bytes each, the first one lowest. The returned sp is the callee's empty stack.
// Self and other are not switched here.
uint8_t* VM_CallScript(CCode* callee, int argc, uint8_t* sp, VMFrame* frame, QVObjectBase* locals) {
    if (!callee) {
        VM_Error(frame, "call to non-existent script\n");
        return sp;
    }
    if (!callee->m_pVM) {
        // A callee without code still has to keep the stack balanced: its arguments are replaced
        // by one undefined result. Three arguments leave the result at sp + 32; with none, it is
        // pushed at sp - 16.
        for (int i = 0; i < argc; ++i) VM_ValueAt(sp + 16 * i)->ReleaseIfHeap();
        uint8_t* at = sp + 16 * argc - 16;
        VM_ValueAt(at)->SetUndefinedNoRelease();
        return at;
    }
    if (g_VMTrace) Debug_Printf("script call = %s\n", callee->m_name ? callee->m_name : "");
    int declared = callee->m_argCount;
    int count = argc > declared ? argc : declared;
    // Room for the missing arguments and the header. With 1 passed and 3 declared, that is 2 * 16
    // = 32 bytes plus the header.
    int32_t need = 16 * (count - argc) + (int32_t)sizeof(VMFrameHeader);
    while (sp - frame->page < VM_STACK_RESERVE + need) {
        // Asking on behalf of sp - need makes VM_EnsureStack leave the full reserve below the new
        // header too.
        uint8_t* moved = VM_EnsureStack(sp - need, frame);
        sp = moved + need;
        if (sp - frame->page >= VM_STACK_RESERVE + need) break;
    }
    uint8_t* argsBase = sp;
    if (count > argc) {
        argsBase = sp - 16 * (count - argc);
        // The arguments slide down to open slots above them for the missing ones; the ranges can
        // overlap, hence memmove. With 1 passed and 3 declared, argument 0 moves down 32 bytes and
        // slots 1 and 2 become undefined. Those slots may still hold the old bits of moved values,
        // so they are set without a release.
        std::memmove(argsBase, sp, (size_t)(16 * argc));
        for (int i = argc; i < count; ++i) VM_ValueAt(argsBase + 16 * i)->SetUndefinedNoRelease();
    }
    auto* header = reinterpret_cast<VMFrameHeader*>(argsBase - sizeof(VMFrameHeader));
    VMFrameHeader h{};
    h.magic = VM_FRAME_MAGIC;
    h.pc = frame->pc;
    h.argCount = frame->argCount;
    // Stack positions are saved as distances from the page end, because the callee may grow the
    // stack and move the page before it returns.
    h.stackStart = frame->FromEnd(frame->stackStart);
    h.localsSupplied = frame->localsSupplied;
    h.argsPosition = frame->FromEnd(frame->args);
    h.self = frame->self;
    h.other = frame->other;
    h.code = frame->code;
    h.buffer = frame->buffer;
    h.debugInfo = frame->debugInfo;
    h.debugText = frame->debugText;
    h.name = frame->name;
    // This field belongs to the callee, not the caller: its try blocks hang here and VM_PopFrame
    // frees whatever is left.
    h.tryRecord = nullptr;
    h.locals = frame->locals;
    // Saved before a constructor callee replaces self's prototype below; VM_PopFrame puts it back.
    h.selfPrototype = frame->self ? reinterpret_cast<QVObjectBase*>(frame->self)->m_pPrototype : nullptr;
    std::memcpy(header, &h, sizeof h);

    frame->pc = callee->m_offset;
    frame->code = callee;
    SwitchBuffer(frame, callee->m_pVM);
    frame->debugInfo = callee->m_pVMDebug;
    frame->debugText = callee->m_text;
    frame->name = callee->m_name;
    frame->stackStart = reinterpret_cast<uint8_t*>(header);
    frame->args = VM_ValueAt(argsBase);
    frame->argCount = count;
    if (IsConstructor(callee) && frame->self)
        reinterpret_cast<QVObjectBase*>(frame->self)->SetPrototype(CCode_GetMethodPrototype(callee));
    LoadHandlerIndex(frame);
    g_VMArgCount = count;
    g_VMArgs = frame->args;
    g_CurrentArrayOwner = frame->self;
    // The supplied flag decides ownership. Only locals created here are reclaimed by VM_PopFrame;
    // a caller's struct, or the null of a function without locals, is marked as supplied and left
    // alone.
    if (callee->HasFlag(CodeFlag::NoLocals)) {
        frame->localsSupplied = 1;
        frame->locals = nullptr;
    } else if (locals) {
        frame->localsSupplied = 1;
        frame->locals = locals;
    } else {
        frame->localsSupplied = 0;
        frame->locals = NewLocals(callee->m_localCount);
    }
    // Lets RunLoop tell a nested function reaching its end, which returns to its caller, from the
    // outermost one, which leaves the loop.
    ++frame->callDepth;
    return reinterpret_cast<uint8_t*>(header);
}

// Undoes VM_CallScript and returns the address just above the callee's arguments, so a caller
// pushes the result at 16 bytes below it. The first parameter is ignored; everything comes from
// the header at stackStart.
uint8_t* VM_PopFrame(uint8_t*, VMFrame* frame) {
    VMFrameHeader h;
    std::memcpy(&h, frame->stackStart, sizeof h);
    if (h.magic != VM_FRAME_MAGIC) __builtin_trap();
    // Only the header written by VM_ExecCode has no code. There is no caller to restore then, and
    // cleanup is left to ExecGuard.
    if (!h.code) return frame->stackStart + sizeof(VMFrameHeader);
    --frame->callDepth;
    if (IsConstructor(frame->code) && frame->self)
        reinterpret_cast<QVObjectBase*>(frame->self)->SetPrototype(h.selfPrototype);
    // This and the prototype step above still need the callee's code, self and locals, so they
    // must run before the caller's fields are restored.
    if (!frame->localsSupplied) ReclaimLocals(frame->locals);
    FreeTryRecords(h.tryRecord);
    // Computed while args and argCount still describe the callee; both are overwritten a few lines
    // down.
    uint8_t* above = reinterpret_cast<uint8_t*>(frame->args) + 16 * frame->argCount;
    for (int i = 0; i < frame->argCount; ++i) frame->args[i].SetUndefined();
    frame->pc = h.pc;
    frame->argCount = h.argCount;
    frame->stackStart = frame->AtFromEnd(h.stackStart);
    frame->localsSupplied = h.localsSupplied;
    frame->args = VM_ValueAt(frame->AtFromEnd(h.argsPosition));
    frame->self = h.self;
    frame->other = h.other;
    frame->code = h.code;
    SwitchBuffer(frame, h.buffer);
    frame->debugInfo = h.debugInfo;
    frame->debugText = h.debugText;
    frame->name = h.name;
    frame->locals = h.locals;
    // The header stores only pc, so the handler index is looked up again, after both pc and the
    // buffer are back.
    LoadHandlerIndex(frame);
    g_VMArgs = frame->args;
    g_VMArgCount = frame->argCount;
    g_CurrentArrayOwner = frame->self;
    return above;
}

namespace {

void FreeTryRecords(TryRecord* record) {
    while (record) {
        TryRecord* previous = record->previous;
        MemoryManager::Free(record);
        record = previous;
    }
}

// The header of the function that called the one whose header is given.
VMFrameHeader* CallerHeader(const VMFrame* frame, const VMFrameHeader* header) {
    // VM_ExecCode writes -1 into the outermost header, which ends the walk.
    if (header->stackStart < 0) return nullptr;
    return reinterpret_cast<VMFrameHeader*>(frame->AtFromEnd(header->stackStart));
}

}  // namespace

// Searches from the newest interpreter entry to the oldest and, inside each, from the innermost
// function outwards. A call depth of 2 means three headers are visited.
bool VM_HasActiveTry() {
    for (VMFrame* frame = g_VMCurrentFrame; frame; frame = frame->older) {
        VMFrameHeader* header = frame->Header();
        for (int depth = frame->callDepth; header; --depth) {
            if (header->magic != VM_FRAME_MAGIC) __builtin_trap();
            if (header->tryRecord) {
                const TryRecord* record = header->tryRecord;
                // Only the newest record of the innermost function that has one counts for an
                // entry. If it has neither a catch nor a finally position, the search moves on to
                // the next older entry.
                if (record->catchPosition != -1 || record->finallyPosition != -1) return true;
                break;
            }
            if (depth <= 0) break;
            header = CallerHeader(frame, header);
        }
    }
    return false;
}

namespace {

// Resumes this frame at its try handler with the thrown value on the stack.
uint8_t* ResumeHere(VMFrame* frame) {
    JSExceptionState& state = g_JSException;
    // The saved position is a distance from the page end, so it holds even if the stack grew
    // inside the try block. The thrown value takes the slot just below it.
    uint8_t* sp = frame->AtFromEnd(state.targetStackPosition) - 16;
    RValue copy = state.pending;
    std::memcpy(sp, &copy, 16);
    // The stack slot now owns the bits, so the local copy gives the value up instead of releasing
    // it.
    copy.kind = VALUE_UNDEFINED;
    state.unwinding = false;
    state.targetFrame = nullptr;
    frame->argCount = state.targetArgCount;
    frame->args = VM_ValueAt(frame->AtFromEnd(state.targetArgsPosition));
    g_VMArgCount = frame->argCount;
    g_VMArgs = frame->args;
    return sp;
}

}  // namespace

namespace {

// The sum over all interpreter frames of their nested depth plus one.
int TotalCallDepth() {
    int depth = 0;
    // One entry with two nested calls over another with none gives (2 + 1) + (0 + 1) = 4.
    for (VMFrame* f = g_VMCurrentFrame; f; f = f->older) depth += f->callDepth + 1;
    return depth;
}

// True when the stepping loop stops before this instruction.
bool StepStops(VMFrame* frame) {
    VMDebugLink& link = g_VMDebugLink;
    if (link.running) {
        // The clock is read only once in more than 20000 instructions, and the debugger is polled
        // only if over half a second has passed since the last poll.
        if (++link.instructionCounter > 20000) {
            link.instructionCounter = 0;
            int64_t now = link.nowMicros ? link.nowMicros() : 0;
            if (now - link.lastPollMicros > 500000 && link.poll) {
                link.lastPollMicros = now;
                link.poll();
            }
        }
    }
    bool stop = link.pauseRequested;
    if (!stop && link.stepMode >= 0 && frame->debugText) {
        int line = VM_SourceLine(frame, frame->currentInstruction);
        // Instructions on the line where the step began do not stop it, so a source line made of
        // many instructions is stepped as one.
        if (line != link.stepLine || frame->code != link.stepCode) {
            int depth = TotalCallDepth();
            switch (link.stepMode) {
                case VM_STEP_INTO:
                    stop = true;
                    break;
                case VM_STEP_OVER:
                    // A step begun at depth 2 runs through a called function at depth 3 and stops
                    // on a new line once the depth is 2 or less again.
                    stop = depth <= link.stepDepth;
                    break;
                case VM_STEP_OUT:
                    // The depth may equal the starting depth, so a different code object is
                    // required as well; another line of the same function does not end the step.
                    stop = depth <= link.stepDepth && frame->code != link.stepCode;
                    break;
                default:
                    break;
            }
        }
    }
    if (stop) {
        // A stop uses up both the pause request and the step, so the debugger has to ask again for
        // the next one.
        link.pauseRequested = false;
        link.stepMode = -1;
    }
    return stop;
}

void RunLoop(VMFrame* frame, RValue* result, bool stepping);

}  // namespace

VMDebugLink g_VMDebugLink;

int VM_TotalCallDepth() {
    return TotalCallDepth();
}

// Returns -1 when there is no line table or the offset is negative. The table size is in bytes, so
// it is divided by the entry size to get the count.
int VM_SourceLine(const VMFrame* frame, int32_t offset) {
    const VMBuffer* info = frame->debugInfo;
    if (!info || !info->m_code || offset < 0) return -1;
    // The table's bytes are a memory-manager copy: its entries are aligned.
    const LineTableEntry* entry = DebugInfo_FindLineEntry(reinterpret_cast<const LineTableEntry*>(info->m_code),
                                                          info->m_size / int32_t(sizeof(LineTableEntry)),
                                                          uint32_t(offset));
    return DebugInfo_GetLineNumber(entry, frame->debugText, nullptr);
}

void VM_ExecLoop(VMFrame* frame, RValue* result) {
    RunLoop(frame, result, false);
}
void VM_ExecLoopDebug(VMFrame* frame, RValue* result) {
    RunLoop(frame, result, true);
}

namespace {

// Runs one interpreter entry until its outermost function ends or an exception targets another
// frame. The try block surrounds the inner loop, so a native exception caught by this entry can
// reset sp and start the inner loop again.
void RunLoop(VMFrame* frame, RValue* result, bool stepping) {
    int32_t savedArgCount = g_VMArgCount;
    g_VMCurrentFrame = frame;
    LoadHandlerIndex(frame);
    uint8_t* sp = frame->sp ? frame->sp : frame->stackStart;
    bool leave = false;
    while (!leave) {
        try {
            while (frame->pc < frame->codeSize) {
                // Done before each instruction, so a handler starts with at least the reserve
                // below sp.
                if (sp - frame->page < VM_STACK_RESERVE) sp = VM_EnsureStack(sp, frame);
                // pc moves on before the handler runs, so the start of the instruction is kept
                // separately for the source line lookup.
                frame->currentInstruction = frame->pc;
                if (frame->pc + 4 > frame->codeSize || frame->nextHandler < 0) {
                    VM_Error(frame, "VM :: Execution Error - Instruction malformed");
                    break;
                }
                uint32_t word = VM_Read<uint32_t>(frame->codeBytes + frame->pc);
                int32_t length = VM_InstructionLength(word);
                // The first check covers only the 4-byte word; this one covers its operands, so a
                // truncated last instruction is not read past the end.
                if (frame->pc + length > frame->codeSize) {
                    VM_Error(frame, "VM :: Execution Error - Instruction malformed");
                    break;
                }
                const uint8_t* operand = frame->codeBytes + frame->pc + 4;
                // Advancing first lets a jump simply overwrite pc, and makes the pc saved by
                // VM_CallScript the return position.
                frame->pc += length;
                VMHandler handler = frame->handlers[frame->nextHandler++];
                // A breakpoint patched in after decoding replaces the decoded handler.
                if (word == VM_BREAK_WORD) handler = DoBreak;
                if (stepping) {
                    // No decoded shortcuts while stepping: every word by its handler number.
                    handler = g_VMHandlers[VM_Handler(word)];
                    // StepStops measures the call depth from g_VMCurrentFrame, so it must name
                    // this frame.
                    g_VMCurrentFrame = frame;
                    if (StepStops(frame)) {
                        word = VM_STEP_BREAK_WORD;
                        handler = DoBreak;
                    }
                }
                // Published so that a stack growth during the handler can shift it along with the
                // page.
                frame->sp = sp;
                sp = handler(word, sp, operand, frame);
                if (stepping) g_VMCurrentFrame = frame;
                // An evaluation's errors are suppressed, so a handler that
                // met one returns as if it had not: the evaluation ends
                // here, before anything reads the stack it left.
                if (g_VMEvaluating && g_ErrorPending && frame->pc < frame->codeSize)
                    VM_Error(frame, "the evaluation met an error");
                if (g_JSException.unwinding) {
                    // When the target is another frame, this loop ends with `unwinding` still set,
                    // so the loop that owns the target can resume.
                    if (g_JSException.targetFrame != frame) {
                        leave = true;
                        break;
                    }
                    sp = ResumeHere(frame);
                }
            }
            if (leave) break;
            if (frame->callDepth > 0) {
                // A nested function that runs off its end returns 0. VM_PopFrame gives the address
                // above the arguments, so one slot below it takes the result: two arguments become
                // one value, and a call without arguments gains one.
                sp = VM_PopFrame(sp, frame) - 16;
                VM_SetNumber(VM_ValueAt(sp), 0);
                continue;
            }
            leave = true;
        } catch (QVKXLException& exception) {
            // With no handler in any interpreter entry, the native exception goes on to the
            // callers, and ExecGuard cleans up on the way.
            if (!VM_HasActiveTry()) throw;
            RValue thrown = exception.m_value;
            JS_Throw(&thrown);
            if (!g_JSException.unwinding) continue;
            if (g_JSException.targetFrame != frame) break;
            // With 7 roots now and a target depth of 4, 7 - 4 - 1 = 2 are popped. A zero or
            // negative difference pops nothing.
            int extraRoots = GCRoots_Count() - g_JSException.targetRootDepth - 1;
            if (extraRoots > 0) GCRoots_Pop(extraRoots);
            sp = ResumeHere(frame);
        }
    }
    g_VMArgCount = savedArgCount;
    bool unwinding = false;
    unwinding = g_JSException.unwinding;
    // A failed evaluation's stack holds no result.
    if (result && !unwinding && sp < frame->stackStart && !(g_VMEvaluating && g_VMEvaluationFailed)) {
        result->ReleaseIfHeap();
        std::memcpy(static_cast<void*>(result), sp, 16);
    }
    frame->sp = sp;
    // The stepping loop leaves its locals to VM_ExecCode (or, for an
    // evaluation, to the collector).
    if (!stepping && !frame->localsSupplied && frame->locals) {
        ReclaimLocals(frame->locals);
        // Cleared so that ExecGuard does not reclaim the same struct again.
        frame->locals = nullptr;
    }
}

}  // namespace

namespace {

// Undoes an entry into the interpreter also when an error unwinds through it.
struct ExecGuard {
    VMFrame* frame;
    int32_t savedArgCount;
    RValue* savedArgs;
    void* savedOwner;
    RValue* callerArgs;
    int callerArgc;
    // Stays false when a native exception leaves VM_ExecCode, so the caller's arguments are not
    // overwritten with half-finished values.
    bool normalReturn = false;

    ~ExecGuard() {
        g_VMCurrentFrame = frame->older;
        if (frame->older) frame->older->newer = nullptr;
        bool copyBack = normalReturn;
        if (g_JSException.unwinding) copyBack = false;
        // Nested calls still open when an error left the loop give their arguments back.
        while (frame->callDepth > 0) VM_PopFrame(nullptr, frame);
        // Try blocks of the outermost function go with its frame.
        VMFrameHeader* header = frame->Header();
        FreeTryRecords(header->tryRecord);
        header->tryRecord = nullptr;
        // After a normal return the final parameter values move back into the caller's arguments.
        // With 1 passed and 3 declared, slot 0 goes back and slots 1 and 2 are released.
        for (int i = 0; i < frame->argCount; ++i) {
            if (copyBack && i < callerArgc) {
                callerArgs[i].ReleaseIfHeap();
                std::memcpy(static_cast<void*>(&callerArgs[i]), &frame->args[i], 16);
            } else {
                frame->args[i].ReleaseIfHeap();
            }
        }
        g_VMArgCount = savedArgCount;
        g_VMArgs = savedArgs;
        g_CurrentArrayOwner = savedOwner;
        if (frame->pooledPage)
            StackPage_Free(frame->page);
        else
            MemoryManager::Free(frame->page);
        // Still needed after the stepping loop, and when an exception skipped the reclaim at the
        // end of RunLoop.
        if (!frame->localsSupplied && frame->locals) ReclaimLocals(frame->locals);
    }
};

}  // namespace

namespace {

// Interpreted code that calls builtins that enter the interpreter again
// recurses on the native stack. Rather than let the process die on a fault,
// an entry that finds less than this much native stack left ends the
// process with the stack-overflow report.
constexpr size_t kNativeStackMargin = 256 * 1024;

void CheckNativeStack(const CCode* code) {
    if (NativeStack_Left() > kNativeStackMargin) return;
    const char* name = code->m_name ? code->m_name : "";
    std::printf("Stack Overflow detected!!! exiting...\n");
    std::fflush(stdout);
    Debug_Printf("Stack Overflow detected!!! exiting...\n");
    // The report goes through Error_Report by way of a service and may throw; whatever it throws
    // is dropped so that the process still ends.
    try {
        g_VMServices.stackOverflowReport(name);
    } catch (...) {
    }
    g_VMServices.exitProcess(1);
    std::exit(1);
}

}  // namespace

void VM_ReportStackOverflow(const char* codeName) {
    Error_Report("Stack overflow detected - %s", codeName);
}

void VM_ExitProcess(int code) {
    std::exit(code);
}

// Enters the interpreter with its own stack page and frame, then runs the loop. Null code, or code
// without a buffer, returns at once and leaves the result untouched. Supplied locals stay the
// caller's; otherwise a new struct is made and reclaimed.
void VM_ExecCode(CCode* code, CInstance* self, CInstance* other, RValue* result, QVObjectBase* locals,
                 int argc, RValue* args, RValue* argumentsObject) {
    if (!code || !code->m_pVM) return;
    CheckNativeStack(code);
    VM_InstallFrames();
    if (g_VMTrace) Debug_Printf("script = %s\n", code->m_name ? code->m_name : "");
    if (g_VMListCode) VM_ListCode(code->m_name, code->m_pVM, g_pDebugConsole);
    if (argc < 0) argc = 0;
    int count = argc > code->m_argCount ? argc : code->m_argCount;

    VMFrame frame;
    // One spare slot at the page end, the arguments, the header and twice the reserve. If that
    // exceeds a pooled page, the size is rounded up to a multiple of VM_PAGE_GROWTH.
    int32_t need = 16 + 16 * count + (int32_t)sizeof(VMFrameHeader) + 2 * VM_STACK_RESERVE;
    if (need <= VM_PAGE_SIZE) {
        frame.page = static_cast<uint8_t*>(StackPage_Alloc(false));
        frame.pageSize = VM_PAGE_SIZE;
    } else {
        frame.pageSize = (need + VM_PAGE_GROWTH - 1) / VM_PAGE_GROWTH * VM_PAGE_GROWTH;
        frame.page =
            static_cast<uint8_t*>(MemoryManager::Alloc((size_t)frame.pageSize, kExecFile, __LINE__, false));
        frame.pooledPage = false;
    }
    uint8_t* argsBase = frame.PageEnd() - 16 - 16 * count;
    frame.args = VM_ValueAt(argsBase);
    frame.argCount = count;
    for (int i = 0; i < count; ++i) {
        // The page is raw memory, so each slot is constructed before it is assigned.
        new (&frame.args[i]) RValue();
        if (i < argc)
            RValue_Copy(&frame.args[i], &args[i]);
        else
            frame.args[i].SetUndefined();
    }

    // Placed after the arguments are filled, because its destructor releases them, and before the
    // globals change, because it records their old values.
    ExecGuard guard{&frame, g_VMArgCount, g_VMArgs, g_CurrentArrayOwner, args, argc};
    g_VMArgCount = count;
    g_VMArgs = frame.args;
    g_CurrentArrayOwner = self;

    auto* header = reinterpret_cast<VMFrameHeader*>(argsBase - sizeof(VMFrameHeader));
    VMFrameHeader h{};
    // The code field stays null and stackStart is -1: the first stops VM_PopFrame at this header,
    // the second stops CallerHeader.
    h.magic = VM_FRAME_MAGIC;
    h.argCount = count;
    h.stackStart = -1;
    h.argsPosition = frame.FromEnd(argsBase);
    std::memcpy(header, &h, sizeof h);
    frame.stackStart = reinterpret_cast<uint8_t*>(header);
    frame.sp = frame.stackStart;
    frame.self = self;
    frame.other = other;
    frame.code = code;
    frame.name = code->m_name;
    frame.debugInfo = code->m_pVMDebug;
    frame.debugText = code->m_text;

    frame.older = g_VMCurrentFrame;
    if (frame.older) frame.older->newer = &frame;
    g_VMCurrentFrame = &frame;
    SwitchBuffer(&frame, code->m_pVM);
    frame.pc = code->m_offset;

    if (locals) {
        frame.locals = locals;
        frame.localsSupplied = 1;
    } else {
        // Sized from Code_Variable_LocalCount, unlike nested calls, which use the callee's own
        // m_localCount.
        frame.locals = NewLocals(LargestLocalCount());
        frame.localsSupplied = 0;
    }
    if (argumentsObject && (argumentsObject->Kind() == VALUE_STRUCT) && frame.locals &&
        frame.locals->m_slotCount > 0 && frame.locals->m_pSlots) {
        // Slot 0 of the locals takes the arguments object, which is why at least one slot is
        // required. The write barrier tells the collector about the new reference.
        frame.locals->m_pSlots[0] = *argumentsObject;
        GC_WriteBarrier(frame.locals, argumentsObject->pObj);
    }

    // Chosen once per entry: nested script calls stay in the same loop, so a debugger attached
    // meanwhile takes effect at the next VM_ExecCode.
    if (g_VMDebugLink.attached)
        VM_ExecLoopDebug(&frame, result);
    else
        VM_ExecLoop(&frame, result);
    guard.normalReturn = true;
}
