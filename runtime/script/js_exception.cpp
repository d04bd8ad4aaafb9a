// Script exceptions over the interpreter's frames.
#include "runtime/script/js_exception.h"

#include <cstring>

#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/js_convert.h"
#include "runtime/core/js_object.h"
#include "runtime/core/memory_manager.h"

namespace {

// Moves a thrown value from the throw to the code that handles it. JS_Throw stores the value in
// g_JSException, and JS_UnwindToTry searches from the running frame outwards for a try record,
// reaching the interpreter only through the callbacks in g_frames. A record found becomes the
// target and its frame is told where to resume; with none, the state is cleared and NoHandler
// reports the value or throws it on as a C++ exception. JS_TryHook and JS_TryUnhook push and pop
// the records, and JS_FinishFinally restarts the search after a finally block.
const char kSourceFile[] = "Files/Code/JS_Exception.cpp";

// While this is null the try functions do nothing and a throw goes straight to NoHandler.
const JSInterpreterFrames* g_frames = nullptr;
RValue g_unhandledHandler = [] {
    RValue undefined;
    undefined.kind = VALUE_UNDEFINED;
    return undefined;
}();

void* CurrentFrame() {
    return g_frames && g_frames->current ? g_frames->current() : nullptr;
}

bool IsStructOfClass(const RValue* value, const char* className) {
    return (value->kind & KIND_MASK) == VALUE_STRUCT && value->pObj && value->pObj->m_className &&
           std::strcmp(value->pObj->m_className, className) == 0;
}

// With no handler anywhere: a runtime error travels on as itself, anything
// else is reported with its text.
void NoHandler() {
    // A copy, because a throw during the text conversion below would replace the pending value.
    RValue thrown = g_JSException.pending;
    if (IsStructOfClass(&thrown, "QVKXLException")) throw QVKXLException{thrown};
    RValue text;
    if (JS_ToString(&text, &thrown) != 0 || !text.CStrOrNull()) return;
    if ((thrown.kind & KIND_MASK) == VALUE_STRUCT && thrown.pObj) {
        RValue callstack;
        JS_GetPropertyValue(thrown.pObj, &callstack, "callstack");
        if ((callstack.kind & KIND_MASK) != VALUE_UNDEFINED && (callstack.kind & KIND_MASK) != VALUE_UNSET) {
            RValue callstackText;
            if (JS_ToString(&callstackText, &callstack) == 0 && callstackText.CStrOrNull()) {
                Error_Report("Unable to find a handler for exception %s\n%s\n", text.CStrOrNull(),
                             callstackText.CStrOrNull());
                return;
            }
        }
    }
    Error_Report("Unable to find a handler for exception %s\n", text.CStrOrNull());
}

}  // namespace

const JSInterpreterFrames* JS_SetInterpreterFrames(const JSInterpreterFrames* frames) {
    const JSInterpreterFrames* previous = g_frames;
    g_frames = frames;
    return previous;
}

void JS_Throw(const RValue* value) {
    RValue copy = *value;  // the value may be the pending one itself
    g_JSException.pending = copy;
    g_JSException.exception = true;
    JS_UnwindToTry();
}

void JS_ThrowReferenceError(const char* message) {
    RValue error, argument;
    RValue_SetString(&argument, message);
    JS_NewError("ReferenceError", nullptr, &error, 1, &argument);
    JS_Throw(&error);
}

void JS_UnwindToTry() {
    JSExceptionState& state = g_JSException;
    void* frame = CurrentFrame();
    if (frame) {
        const JSInterpreterFrames& f = *g_frames;
        // The search pops nested calls as it goes, so the interpreter's state is saved first. It
        // is restored only when no handler turns up; on success the popped state is what the
        // handler needs.
        if (f.saveState) f.saveState();
        for (; frame; frame = f.older ? f.older(frame) : nullptr) {
            while (!*f.tryHead(frame) && f.popNested(frame)) state.unwinding = true;
            const TryRecord* record = *f.tryHead(frame);
            if (!record || (record->catchPosition == -1 && record->finallyPosition == -1)) continue;
            // These values were noted when the try block was entered and tell the interpreter how
            // far to cut its stacks back.
            state.targetFrame = frame;
            state.targetStackPosition = record->stackPosition;
            state.targetArgCount = record->argCount;
            state.targetArgsPosition = record->argsPosition;
            state.targetRootDepth = record->rootDepth;
            state.unwinding = true;
            // The catch block has priority: with catch -1 and finally 240, execution resumes at
            // 240. The exception flag stays set, which is how JS_FinishFinally knows to carry on.
            f.resumeAt(frame, record->catchPosition != -1 ? record->catchPosition : record->finallyPosition);
            return;
        }
        if (f.restoreState) f.restoreState();
    }
    // Cleared before NoHandler, since that may leave by a C++ throw and nothing after it would
    // run.
    state.unwinding = false;
    state.targetFrame = nullptr;
    state.exception = false;
    NoHandler();
}

void JS_NewError(const char* errorName, QVObjectBase* prototype, RValue* result, int argc, RValue* args) {
    JS_NewObject(result);
    QVObjectBase* error = result->pObj;
    error->SetPrototype(prototype);
    error->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    error->m_className = "Error";
    RValue message;
    if (argc > 0 && JS_ToString(&message, &args[0]) == 0 && message.CStrOrNull())
        error->SetMemberValue("message", &message, 7);
    else
        error->SetMemberString("message", "", 7);
    error->SetMemberString("name", errorName, 7);
    error->SetMemberString("callstack", "", 7);
    RValue holder;
    JS_NewObject(&holder);
    holder.pObj->SetMemberObject("constructor", error, MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
    // The slot must exist before its address is taken. It then holds a helper object whose
    // "constructor" member points back to the error.
    JS_EnsureSlots(error, 1);
    RValue* slot = &error->m_pSlots[0];
    slot->pObj = holder.pObj;
    slot->flags = 0;
    slot->kind = VALUE_STRUCT;
    GC_WriteBarrier(error, holder.pObj);
}

void JS_TryHook(int32_t catchPosition, int32_t finallyPosition) {
    void* frame = CurrentFrame();
    if (!frame) return;
    const JSInterpreterFrames& f = *g_frames;
    auto* record =
        static_cast<TryRecord*>(MemoryManager::Alloc(sizeof(TryRecord), kSourceFile, __LINE__, true));
    TryRecord** head = f.tryHead(frame);
    record->previous = *head;
    // The self and other of this moment are kept so that JS_TryUnhook can put them back, whatever
    // the try body changed.
    record->self = *f.self(frame);
    record->other = *f.other(frame);
    record->stackPosition = f.stackPosition(frame);
    record->catchPosition = catchPosition;
    record->finallyPosition = finallyPosition;
    record->argCount = f.argCount(frame);
    record->argsPosition = f.argsPosition(frame);
    // With 5 entries on the root stack, 4 is stored.
    record->rootDepth = GCRoots_Count() - 1;
    *head = record;
}

void JS_TryUnhook() {
    void* frame = CurrentFrame();
    if (!frame) return;
    const JSInterpreterFrames& f = *g_frames;
    TryRecord** head = f.tryHead(frame);
    TryRecord* record = *head;
    if (!record) return;
    *head = record->previous;
    *f.self(frame) = record->self;
    *f.other(frame) = record->other;
    // Freed last, after the previous link and the saved self and other have been read from it.
    MemoryManager::Free(record);
}

// Ends the exception once its catch block is done. The pending value stays stored until the next
// throw or a reset.
void JS_FinishCatch() {
    g_JSException.exception = false;
    g_JSException.targetFrame = nullptr;
}

bool JS_FinishFinally(RValue* result) {
    if (!g_JSException.exception) return false;
    // Unwinding comes before result is touched, because without a handler it may leave by a C++
    // throw.
    JS_UnwindToTry();
    // The old value is released by hand, as the fields below are copied without adding a count.
    result->ReleaseIfHeap();
    result->v64 = g_JSException.pending.v64;
    result->flags = g_JSException.pending.flags;
    result->kind = g_JSException.pending.kind;
    return true;
}

const RValue* JS_UnhandledExceptionHandler() {
    return &g_unhandledHandler;
}

// Replaces the handler; the old one is given back (counted) in previous.
void JS_SetUnhandledExceptionHandler(const RValue* handler, RValue* previous) {
    if ((g_unhandledHandler.kind & KIND_MASK) == VALUE_STRUCT)
        GCRoots_RemovePermanent(g_unhandledHandler.pObj);
    if ((handler->kind & KIND_MASK) == VALUE_STRUCT) GCRoots_AddPermanent(handler->pObj);
    // The old handler is copied out before the next line overwrites it.
    RValue_Copy(previous, &g_unhandledHandler);
    g_unhandledHandler = *handler;
}

void JS_ResetExceptionState() {
    g_unhandledHandler = RValue();
    g_unhandledHandler.kind = VALUE_UNDEFINED;
    g_JSException.pending = RValue();
    g_JSException.exception = false;
    g_JSException.unwinding = false;
    g_JSException.targetFrame = nullptr;
}
