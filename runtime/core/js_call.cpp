// Calling function objects: native builtins, compiled script functions and,
// through the interpreter the script runtime installs, interpreted code; and
// the getter and setter calls of accessor properties.
#include <cstring>

#include "runtime/core/gc_hooks.h"
#include "runtime/core/js_object.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/script_args.h"

namespace {

JSInterpretedCallFn g_interpretedCall = nullptr;

const char kSourceFile[] = "Files/Object/JS_Call.cpp";

QVObjectBase* AsObject(CInstance* instance) {
    return reinterpret_cast<QVObjectBase*>(instance);
}

// Compiled script functions take pointers to their arguments; small counts
// stay on the stack.
RValue& CallCompiled(NativeScriptFn function, CInstance* self, CInstance* other, RValue& result, int argc,
                     RValue* args) {
    RValue* local[16];
    RValue** pointers = argc <= 16 ? local
                                   : static_cast<RValue**>(MemoryManager::Alloc(
                                         sizeof(RValue*) * (size_t)argc, kSourceFile, __LINE__, false));
    for (int i = 0; i < argc; ++i) pointers[i] = &args[i];
    struct Release {
        RValue** block;
        RValue** local;
        ~Release() {
            if (block != local) MemoryManager::Free(block);
        }
    } release{pointers, local};
    return function(self, other, result, argc, pointers);
}

// The C++ hook of a function object without code of its own: its member
// "[[Call_Cpp_Builtin]]" holds a pointer to a function of (self, other, value).
using CppAccessorFn = void (*)(CInstance* self, CInstance* other, RValue* value);
CppAccessorFn CppAccessorOf(QVObjectBase* function) {
    int slot = g_QVObjectServices.findSlot("[[Call_Cpp_Builtin]]");
    RValue* member = slot < 0 ? nullptr : function->FindMember(slot);
    if (!member || (member->kind & KIND_MASK) != VALUE_PTR) return nullptr;
    return reinterpret_cast<CppAccessorFn>(member->ptr);
}

// The function object of an accessor slot (a value of kind accessor), or null.
CScriptRef* AccessorFunction(const RValue* accessor, int slot) {
    if (!JS_IsAccessorProperty(accessor)) return nullptr;
    const QVObjectBase* object = accessor->pObj;
    if (!object->m_pSlots || (uint32_t)slot >= object->m_slotCount) return nullptr;
    const RValue& held = object->m_pSlots[slot];
    if ((held.kind & KIND_MASK) != VALUE_ACCESSOR || !QVObjectBase::IsMethod(held.pObj)) return nullptr;
    return static_cast<CScriptRef*>(held.pObj);
}

// Runs an accessor's function with self as self and other; args may be empty.
void CallAccessor(CScriptRef* function, CInstance* self, RValue* result, int argc, RValue* args,
                  const RValue* cppValue) {
    if (function->m_pScript) {
        if (g_interpretedCall) g_interpretedCall(function, self, self, result, argc, args, true);
        return;
    }
    GCRootsScope root(AsObject(self));
    if (function->m_builtin) {
        Native_CallBuiltin(function->m_builtin, -1, *result, self, self, argc, args);
    } else if (function->m_compiled) {
        // Compiled getters and setters are called like native ones rather than
        // being dropped silently.
        CallCompiled(function->m_compiled, self, self, *result, argc, args);
    } else if (CppAccessorFn hook = CppAccessorOf(function)) {
        hook(self, nullptr, const_cast<RValue*>(cppValue));
    }
}

}  // namespace

JSInterpretedCallFn JS_SetInterpretedCall(JSInterpretedCallFn call) {
    JSInterpretedCallFn previous = g_interpretedCall;
    g_interpretedCall = call;
    return previous;
}

int JS_CallFunctionObject(CInstance* self, CInstance* other, RValue* result, CScriptRef* function, int argc,
                          RValue* args) {
    if ((function->m_boundSelf.kind & KIND_MASK) == VALUE_STRUCT)
        self = reinterpret_cast<CInstance*>(function->m_boundSelf.pObj);
    if (function->m_pScript) {
        if (g_interpretedCall) g_interpretedCall(function, self, other, result, argc, args, false);
    } else if (function->m_builtin) {
        GCRootsScope root(AsObject(self));
        Native_CallBuiltin(function->m_builtin, -1, *result, self, other, argc, args);
    } else if (function->m_compiled) {
        GCRootsScope root(AsObject(self));
        CallCompiled(function->m_compiled, self, other, *result, argc, args);
    }
    return JS_ExceptionPending() ? 2 : 0;
}

int JS_CallValue(CInstance* self, RValue* result, const RValue* callable, int argc, RValue* args) {
    if ((callable->kind & KIND_MASK) != VALUE_STRUCT || !QVObjectBase::IsMethod(callable->pObj)) return 1;
    return JS_CallFunctionObject(self, self, result, static_cast<CScriptRef*>(callable->pObj), argc, args);
}

void JS_CallAccessorGetter(CInstance* self, RValue* result, const RValue* accessor) {
    if (!JS_IsAccessorProperty(accessor)) return;
    CScriptRef* getter = AccessorFunction(accessor, 0);
    if (!getter) {
        result->SetUndefined();
        return;
    }
    CallAccessor(getter, self, result, 0, nullptr, result);
}

void JS_CallAccessorSetter(CInstance* self, const RValue* newValue, const RValue* accessor) {
    CScriptRef* setter = AccessorFunction(accessor, 1);
    if (!setter) return;
    RValue scratch;
    scratch.kind = VALUE_UNDEFINED;
    RValue argument = *newValue;
    CallAccessor(setter, self, &scratch, 1, &argument, newValue);
}
