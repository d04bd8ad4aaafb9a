// The entry points compiled scripts call: builtins, extension functions and
// callable values by index or value, `with` iteration, static structs,
// function objects for scripts, and a few text routines. Main thread only,
// inside script execution. Failures are runtime errors through Error_Report;
// nothing here returns an error code.
//
// Calling conventions:
//  - builtin: (result, self, other, argc, contiguous arguments);
//  - compiled script: (self, other, result, argc, pointers to arguments);
//  - compiled event: (self, other, the running CCode, result).
#pragma once

#include <cstdint>

class CInstance;
class QVObjectBase;
struct RValue;

using PFUNC_COMPILED_SCRIPT = RValue& (*)(CInstance* self, CInstance* other, RValue& result, int argc,
                                          RValue** args);

// Calls builtin `index` with a bitwise copy of the arguments (the caller keeps
// ownership). The result is released and made undefined first; the running
// builtin is the entry for the call's duration.
RValue* VM_CallBuiltin(CInstance* self, CInstance* other, RValue* result, int argc, int index, RValue** args);
// Function id 500000 + index; the extension layer decides how it is called.
RValue* VM_CallExtensionFunction(CInstance* self, CInstance* other, RValue* result, int argc, int id,
                                 RValue** args);
// Calls a callable value: a function object, or a function id (a number, or
// a script asset reference) that the builtin `method` wraps first.
RValue* VM_CallMethod(CInstance* self, CInstance* other, RValue* result, int argc, const RValue* method,
                      RValue** args);

// A `with` statement's record, in the compiled function's frame. The array
// (null until a target produced more than one instance) starts with a null
// end marker; the cursor walks it backwards. The destructor frees the array,
// so an error unwinding through the body leaks nothing.
struct WithIterator {
    CInstance* savedSelf = nullptr;
    CInstance* savedOther = nullptr;
    CInstance** array = nullptr;
    CInstance** cursor = nullptr;

    WithIterator() = default;
    ~WithIterator();
    WithIterator(const WithIterator&) = delete;
    WithIterator& operator=(const WithIterator&) = delete;
};

// n > 0 instances to visit (self and other set for the first pass), 0 for
// none, -1 for a target that runs no body. VM_WithEnd always follows.
int VM_WithBegin(WithIterator* iterator, CInstance** self, CInstance** other, RValue* target);
// True and the next self, or false at the end.
bool VM_WithNext(WithIterator* iterator, CInstance** self);
// Frees the array and restores self and other.
void VM_WithEnd(WithIterator* iterator, CInstance** self, CInstance** other);
// Frees the array when the record still holds one.
void VM_WithFree(WithIterator* iterator);

// The static struct of function id (scripts from 100000), or null; answers,
// null included, are cached.
QVObjectBase* VM_GetStaticStruct(int id);
// The next four overwrite the value without releasing it: pass an empty one.
// A new function object for a compiled script, bound to self when given.
void VM_CreateScriptRef(RValue* value, PFUNC_COMPILED_SCRIPT function, CInstance* boundSelf);
// A new empty struct (kind 0, no slots, unset default slot kind).
void VM_NewStruct(RValue* value);
// A new function object with no function yet.
void VM_NewEmptyScriptRef(RValue* value);
void VM_SetStringValue(RValue* value, const char* text);
// A new function object bound to builtin `index` and named after it.
void VM_NewBuiltinScriptRef(RValue* value, int index);

// Memory-manager texts; null for null.
char* VM_StrDup(const char* text);
// A copy of the other text when one is null (null when both are).
char* VM_StrConcat(const char* first, const char* second);

// A new static struct: extensible, class "[[Method]]", the root "Object"
// prototype and the ordinary get handler, alive for the whole run.
QVObjectBase* Code_NewStaticStruct();
// What calls ask of layers above the interpreter; every entry starts at the
// neutral answer beside it until its owner fills it at install.
struct VMCallServices {
    // Calls extension function `index` (no extensions: no call, result untouched).
    void (*callExtension)(int index, CInstance* self, CInstance* other, RValue* result, int argc,
                          RValue* args) = [](int, CInstance*, CInstance*, RValue*, int, RValue*) {};
};
extern VMCallServices g_VMCallServices;

// Drops the static-struct cache (between runs, once the scripts are gone).
void VM_ResetCaches();

// The global code array: code objects of room instance records.
// Appends a new CCode (or null when no code is available or the index is
// -1); its position, or 0 when the array cannot grow.
int Code_Add(int codeIndex, int kindFlag);
// Null when the position is not below the count.
class CCode;
CCode* Code_GetByIndex(int position);
int Code_ArrayCount();
// Deletes every code object of the array and the array itself.
void Code_FreeArray();
