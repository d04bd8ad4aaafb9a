// The script-object layer: prototype chains, property get, put, define and
// delete with attribute flags, accessor properties, "Array" and "Arguments"
// objects seen as objects, function objects made for native code, calling a
// function object, and the shared root prototypes.
//
// Invariants:
//  - Get handlers write a bitwise copy of the member (borrowed: the caller never
//    releases it) or leave the out value unset. A member holding undefined is
//    present for lookups; put and define treat undefined and unset as missing.
//  - Calls and conversions answer 0 done, 1 failed without a script exception,
//    2 a script exception is pending; callers pass 1 and 2 on unchanged.
//  - Every store of a collected reference into an object passes the write barrier.
//  - The shared prototypes are made on first use and held by the permanent
//    roots until JS_ResetSharedPrototypes (game end).
#pragma once

#include <cstdint>

#include "runtime/core/object.h"

class CInstance;
class CScriptRef;

// Script exception state (main thread). The exception machinery of the script
// runtime sets it; calls here only read the flag to answer 2.
struct JSExceptionState {
    RValue pending;          // the thrown value, counted
    bool exception = false;  // a thrown value has not been caught
    bool unwinding = false;  // the interpreter returns through frames to a handler
    void* targetFrame = nullptr;
    int32_t targetStackPosition = 0;
    int32_t targetArgCount = 0;
    int32_t targetArgsPosition = 0;
    int32_t targetRootDepth = 0;
};
extern JSExceptionState g_JSException;
inline bool JS_ExceptionPending() {
    return g_JSException.exception;
}

// Interpreted code (a CScript) runs through the interpreter, which the script
// runtime installs here: (function, self, other, result, count, arguments)
// and whether it is an accessor call (the Locals struct then survives only
// when the code's flag bit 1 asks). Without one nothing runs.
using JSInterpretedCallFn = void (*)(CScriptRef* function, CInstance* self, CInstance* other, RValue* result,
                                     int argc, RValue* args, bool accessorCall);
JSInterpretedCallFn JS_SetInterpretedCall(JSInterpretedCallFn call);

// ---- Property access ----
void JS_DefaultGetOwnProperty(QVObjectBase* object, RValue* out, const char* name);
void JS_GetOwnProperty(QVObjectBase* object, RValue* out, const char* name);
void JS_GetProperty(QVObjectBase* object, RValue* out, const char* name);
// As JS_GetProperty, with an accessor read through its getter (called with the
// object as self). out is an owned copy here: the caller releases it.
void JS_GetPropertyValue(QVObjectBase* object, RValue* out, const char* name);
bool JS_HasProperty(QVObjectBase* object, const char* name);
// An element of an "Array" object by index, else a member by name (borrowed).
bool JS_GetElement(const RValue* objectValue, const RValue* key, RValue* out);
bool JS_CanPut(QVObjectBase* object, const char* name);
void JS_Put(QVObjectBase* object, RValue* value, const char* name, bool throwFlag);
// 1 stored, 0 refused, 2 refused with the throw flag. value->flags are the attributes.
int JS_DefineOwnProperty(QVObjectBase* object, const char* name, RValue* value, bool throwFlag);
void JS_DefaultDeleteProperty(QVObjectBase* object, RValue* out, const char* name, bool strict);
// Same kind and equal payload, texts by content.
bool JS_SameValue(const RValue* a, const RValue* b);

// ---- Objects ----
void JS_NewObject(RValue* value);
void Struct_InitAsObject(RValue* structValue);
QVObjectBase* JS_CreateObjectPrototype();
// The "[[Object]]" prototype of plain script structs and the "[[Method]]"
// prototype of native function objects.
QVObjectBase* JS_GetStructPrototype();
QVObjectBase* JS_GetMethodPrototype();
// Game end: the shared prototypes are forgotten (the roots are reset with them).
void JS_ResetSharedPrototypes();
// The collector gives back a prototype: one the caches still name is
// forgotten, so no later object takes (nor the roots take in) freed memory.
// A prototype made with no root container is held only by its users.
void JS_ForgetFreedPrototype(const QVObjectBase* object);
// Installs this layer's entries in g_QVObjectServices.
void JS_InstallObjectServices();

// ---- Function objects and calls ----
CScriptRef* JS_NewNativeFunction(NativeBuiltinFn function, int declaredArgCount, bool constructor);
int JS_CallFunctionObject(CInstance* self, CInstance* other, RValue* result, CScriptRef* function, int argc,
                          RValue* args);
int JS_CallValue(CInstance* self, RValue* result, const RValue* callable, int argc, RValue* args);
void JS_CallAccessorGetter(CInstance* self, RValue* result, const RValue* accessor);
void JS_CallAccessorSetter(CInstance* self, const RValue* newValue, const RValue* accessor);
void JS_NewArgumentsObject(RValue* out, CScriptRef* function, int argc, const RValue* args, bool noCallee);
int JS_OrdinaryHasInstance(CScriptRef* function, const RValue* value);
// The "length" member of a function object as a count (0 when absent).
int JS_FunctionLength(QVObjectBase* function);
// Grows an object's slot array to at least count slots (new slots unset).
void JS_EnsureSlots(QVObjectBase* object, uint32_t count);
// An accessor property: a struct value whose object is an accessor (kind 2).
inline bool JS_IsAccessorProperty(const RValue* value) {
    return (value->kind & KIND_MASK) == VALUE_STRUCT && value->pObj &&
           value->pObj->m_kind == OBJECT_KIND_ACCESSOR;
}

// ---- Texts ----
void Struct_ToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void Method_ToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
