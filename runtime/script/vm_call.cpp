// Calls of compiled code (builtins, extension functions, callable values),
// function objects for scripts and builtins, static structs and the text
// routines of the compiled-code glue.
#include <alloca.h>

#include <cstring>

#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/hash_map.h"
#include "runtime/core/instance.h"
#include "runtime/core/js_object.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/object.h"
#include "runtime/core/profiler.h"
#include "runtime/core/script_args.h"
#include "runtime/core/service_census.h"
#include "runtime/core/value.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/code.h"
#include "runtime/script/script.h"
#include "runtime/script/vm_exec.h"

VMCallServices g_VMCallServices;
const bool g_vmCallServicesListed = (ServiceCensus_Add("VMCallServices", g_VMCallServices), true);

namespace {

constexpr char kVMExecFile[] = "Files/Code/VM_Exec";

// Static structs by function id - 100000, misses included.
CHashMapIntPtr* g_staticStructs = nullptr;

void HoldObject(RValue* value, QVObjectBase* object) {
    value->pObj = object;
    value->flags = 0;
    value->kind = VALUE_STRUCT;
}

// The id a callable value names, or false when it names none by id.
bool FunctionIdOf(const RValue* value, int32_t* id) {
    switch (value->kind & KIND_MASK) {
        case VALUE_REF:
            if ((uint32_t)((uint64_t)value->v64 >> 32) != REFTYPE_SCRIPT) return false;
            *id = (int32_t)(uint32_t)value->v64;
            return true;
        case VALUE_NUMBER:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            *id = RValue_ToInt32(value);
            return true;
        default:
            return false;
    }
}

bool IsValidFunctionId(int32_t id) {
    if (id < 0) return false;
    if (id < Code_Function_Count()) return true;
    return id >= FUNCTION_ID_SCRIPT_BASE && Script_GetByIndex(id - FUNCTION_ID_SCRIPT_BASE) != nullptr;
}

// A function object for an id, made by the builtin `method` when it is
// registered, else directly.
void MethodOfId(RValue* out, int32_t id) {
    int method = Code_Function_FindBuiltin("method");
    if (method >= 0) {
        RValue args[2];
        args[0].SetUndefined();
        args[1] = (double)id;
        Builtin_Call(method, *out, nullptr, nullptr, 2, args);
        return;
    }
    if (id < FUNCTION_ID_SCRIPT_BASE) {
        VM_NewBuiltinScriptRef(out, id);
        return;
    }
    CScript* script = Script_GetByIndex(id - FUNCTION_ID_SCRIPT_BASE);
    VM_CreateScriptRef(out, script && script->m_pEntry ? script->m_pEntry->function : nullptr, nullptr);
}

QVObjectBase* StaticStructOfCode(int index) {
    for (CCode* code = g_pFirstCode; code; code = code->m_pNext) {
        if (code->m_index != index) continue;
        if (!code->m_pStaticStruct) code->m_pStaticStruct = Code_NewStaticStruct();
        return code->m_pStaticStruct;
    }
    return nullptr;
}

}  // namespace

RValue* VM_CallBuiltin(CInstance* self, CInstance* other, RValue* result, int argc, int index, RValue** args) {
    // The arguments are lent, not copied: a bitwise copy on the stack, never
    // released here.
    if (argc < 0) argc = 0;
    auto* contiguous = static_cast<RValue*>(alloca(sizeof(RValue) * (size_t)(argc ? argc : 1)));
    for (int i = 0; i < argc; ++i) std::memcpy(static_cast<void*>(&contiguous[i]), args[i], sizeof(RValue));
    result->SetUndefined();
    // Compiled code only names bound indices; an index outside the table
    // calls nothing rather than a stray entry.
    const RFunction* entry = Code_Function_Entry(index);
    if (!entry || !entry->m_routine) return result;
    RunningBuiltinScope running(entry);
    ProfilerScope measured(ProfilerKind::Builtin, index);
    Native_CallBuiltin(entry->m_routine, entry->m_argc, *result, self, other, argc, contiguous);
    return result;
}

RValue* VM_CallExtensionFunction(CInstance* self, CInstance* other, RValue* result, int argc, int id,
                                 RValue** args) {
    if (argc < 0) argc = 0;
    ScriptArgs copies(argc, args);
    g_VMCallServices.callExtension(id - FUNCTION_ID_EXTENSION_BASE, self, other, result, argc,
                                   copies.m_values[0]);
    return result;
}

RValue* VM_CallMethod(CInstance* self, CInstance* other, RValue* result, int argc, const RValue* method,
                      RValue** args) {
    if (argc < 0) argc = 0;
    RValue wrapped;
    const RValue* callable = method;
    int32_t id;
    if (FunctionIdOf(method, &id)) {
        if (IsValidFunctionId(id)) {
            wrapped.SetUndefined();
            MethodOfId(&wrapped, id);
        } else {
            Error_Report("attempting to call invalid function with script index %d", id);
        }
        callable = &wrapped;
    }
    QVObjectBase* object = (callable->kind & KIND_MASK) == VALUE_STRUCT ? callable->pObj : nullptr;
    if (!QVObjectBase::IsMethod(object)) {
        Error_Report("argument is not a method, unable to call");
        return result;
    }
    auto* function = static_cast<CScriptRef*>(object);
    result->SetUndefined();
    if (function->m_compiled) {
        CInstance* callSelf = self;
        if ((function->m_boundSelf.kind & KIND_MASK) == VALUE_STRUCT)
            callSelf = reinterpret_cast<CInstance*>(function->m_boundSelf.pObj);
        function->m_compiled(callSelf, other, *result, argc, args);
        return result;
    }
    ScriptArgs copies(argc, args);
    JS_CallFunctionObject(self, other, result, function, argc, copies.m_values[0]);
    return result;
}

QVObjectBase* VM_GetStaticStruct(int id) {
    if (id < FUNCTION_ID_SCRIPT_BASE) return nullptr;
    int index = id - FUNCTION_ID_SCRIPT_BASE;
    if (!g_staticStructs) g_staticStructs = new CHashMapIntPtr(8);
    if (auto* cached = g_staticStructs->Find(index)) return static_cast<QVObjectBase*>(cached->value);
    QVObjectBase* found = nullptr;
    if (CScript* script = Script_GetByIndex(index)) {
        if (!script->m_pStaticStruct) script->m_pStaticStruct = Code_NewStaticStruct();
        found = script->m_pStaticStruct;
    } else {
        found = StaticStructOfCode(index);
    }
    g_staticStructs->Insert(index, found);
    return found;
}

void VM_ResetCaches() {
    delete g_staticStructs;
    g_staticStructs = nullptr;
}

void VM_CreateScriptRef(RValue* value, PFUNC_COMPILED_SCRIPT function, CInstance* boundSelf) {
    auto* ref = new CScriptRef(0, VALUE_UNSET);
    HoldObject(value, ref);
    if (boundSelf) {
        HoldObject(&ref->m_boundSelf, boundSelf);
        GC_WriteBarrier(ref, boundSelf);
    }
    ref->m_compiled = function;
    CScript* script = function ? Script_FindByFunction(function) : nullptr;
    if (!script) return;
    if (script->m_codeIndex & 0x80000000u) ref->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
    if (!script->m_pStaticStruct) {
        script->m_pStaticStruct = Code_NewStaticStruct();
        script->m_pStaticStruct->m_className = script->m_name;
    }
    ref->m_pStaticStruct = script->m_pStaticStruct;
    GC_WriteBarrier(ref, ref->m_pStaticStruct);
}

void VM_NewStruct(RValue* value) {
    HoldObject(value, QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false));
}

void VM_NewEmptyScriptRef(RValue* value) {
    HoldObject(value, new CScriptRef(0, VALUE_UNSET));
}

void VM_NewBuiltinScriptRef(RValue* value, int index) {
    auto* ref = new CScriptRef(0, VALUE_UNSET);
    HoldObject(value, ref);
    if (const RFunction* entry = Code_Function_Entry(index)) {
        ref->m_builtin = entry->m_routine;
        ref->m_name = entry->m_name;
    }
}

void VM_SetStringValue(RValue* value, const char* text) {
    // The slot's old content is not this value's to release.
    value->SetUndefinedNoRelease();
    RValue_SetString(value, text);
}

char* VM_StrDup(const char* text) {
    if (!text) return nullptr;
    size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(length, kVMExecFile, __LINE__, false));
    std::memcpy(copy, text, length);
    return copy;
}

char* VM_StrConcat(const char* first, const char* second) {
    if (!first) return VM_StrDup(second);
    if (!second) return VM_StrDup(first);
    size_t a = std::strlen(first);
    size_t b = std::strlen(second);
    char* joined = static_cast<char*>(MemoryManager::Alloc(a + b + 1, kVMExecFile, __LINE__, false));
    std::memcpy(joined, first, a);
    std::memcpy(joined + a, second, b + 1);
    return joined;
}

QVObjectBase* Code_NewStaticStruct() {
    const QVObjectServices& s = g_QVObjectServices;
    QVObjectBase* object = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    object->m_className = "[[Method]]";
    object->SetPrototype(s.objectPrototype());
    object->m_getOwnProperty = s.getOwnProperty;
    // Its holder (a script, a code object) is not marked: freed, it is forgotten there.
    object->m_flags |= OBJECT_FLAG_HELD;
    GCRoots_AddPermanent(object);
    return object;
}
