// Script exceptions: throwing a value, the try records of interpreter frames,
// unwinding to the innermost handler, error objects and the handler of
// uncaught exceptions. The state itself (pending value, exception and
// unwinding flags, the unwinding target) is g_JSException (js_object.h).
//
// Invariants:
//  - The pending thrown value is a counted copy; a throw releases the previous one.
//  - The exception flag is set by a throw and cleared by "@@finish_catch@@"
//    or when unwinding finds no handler.
//  - Try records belong to the function whose frame header links them,
//    innermost first; records of unwound frames go with their frames.
#pragma once

#include <cstdint>

#include "runtime/core/value.h"

class CInstance;
class QVObjectBase;

// The native carrier of a runtime error raised as a script exception: one
// value, a struct of class "QVKXLException". Thrown by value, caught by
// reference; the struct belongs to the collector.
class QVKXLException {
public:
    RValue m_value;
};

struct TryRecord {
    TryRecord* previous;
    CInstance* self;
    CInstance* other;
    int32_t stackPosition;    // relative to the frame's stack page, above the hook's arguments
    int32_t catchPosition;    // code offset, -1 none
    int32_t finallyPosition;  // code offset, -1 none
    int32_t argCount;
    int32_t argsPosition;  // relative to the stack page
    int32_t rootDepth;     // write-target stack depth less one
};

// What the interpreter shows of its frames to try blocks and unwinding. A
// frame is one entry into the interpreter; its running function is the
// innermost nested call, whose header links the try records.
struct JSInterpreterFrames {
    void* (*current)();                   // the running frame, or null outside the interpreter
    void* (*older)(void* frame);          // the frame that entered before it, or null
    TryRecord** (*tryHead)(void* frame);  // the running function's innermost record
    bool (*popNested)(void* frame);       // pops the running nested call; false when none
    CInstance** (*self)(void* frame);
    CInstance** (*other)(void* frame);
    int32_t (*stackPosition)(void* frame);
    int32_t (*argCount)(void* frame);
    int32_t (*argsPosition)(void* frame);
    void (*resumeAt)(void* frame, int32_t codePosition);
    void (*saveState)();
    void (*restoreState)();
};
// Installs the interpreter's frame view (null: no interpreter frames); returns the previous one.
const JSInterpreterFrames* JS_SetInterpreterFrames(const JSInterpreterFrames* frames);

void JS_Throw(const RValue* value);
void JS_ThrowReferenceError(const char* message);
void JS_UnwindToTry();
void JS_NewError(const char* errorName, QVObjectBase* prototype, RValue* result, int argc, RValue* args);

// Try blocks of the running interpreter frame; nothing outside one.
void JS_TryHook(int32_t catchPosition, int32_t finallyPosition);
void JS_TryUnhook();
void JS_FinishCatch();
// Continues unwinding when no catch took the exception; true then, with
// result a bitwise copy of the pending value.
bool JS_FinishFinally(RValue* result);

// The handler installed by exception_unhandled_handler (undefined when none).
const RValue* JS_UnhandledExceptionHandler();
// Replaces the handler (kept by the permanent roots when a struct); previous
// becomes a copy of the old one.
void JS_SetUnhandledExceptionHandler(const RValue* handler, RValue* previous);
// Forgets the handler (game end; the permanent roots go with it).
void JS_ResetExceptionState();
