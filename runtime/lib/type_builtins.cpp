// Bindings of the type tests, function objects and weak references of the
// maths module.
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/instance.h"
#include "runtime/core/js_object.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/lib/math_builtins.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "runtime/script/script_world.h"
#include "runtime/script/vm_exec.h"
#include "runtime/script/vm_interp.h"

namespace {

// Makes result refer to object without touching the object itself. A null object is allowed:
// F_method stores one for an unknown id, so VALUE_STRUCT alone does not promise a usable pointer.
// No write barrier is raised here; code that stores into a field of another object, as Bind does,
// has to raise it.
void SetStruct(RValue& result, QVObjectBase* object) {
    // The release needs the old kind and payload, so it must come before they are overwritten.
    result.ReleaseIfHeap();
    result.pObj = object;
    result.flags = 0;
    result.kind = VALUE_STRUCT;
}

// Null both for a value that is no struct and for a struct value with a null pointer, so callers
// need one check only.
QVObjectBase* ObjectOf(const RValue* value) { return value->kind == VALUE_STRUCT ? value->pObj : nullptr; }

CScriptRef* FunctionObjectOf(const RValue* value) {
    QVObjectBase* object = ObjectOf(value);
    return object && object->m_kind == OBJECT_KIND_SCRIPTREF ? static_cast<CScriptRef*>(object) : nullptr;
}

// One routine per kind, instantiated in the table at the end. It compares the stored kind word
// itself, and a call without arguments gives false.
template <uint32_t kindWord>
BUILTIN_ROUTINE(F_IsKindWord) {
    result = argc > 0 && args[0].kind == kindWord;
}

BUILTIN_ROUTINE(F_is_handle) {
    result = argc > 0 && args[0].Kind() == VALUE_REF;
}

// Bools and handles count as numeric here although is_real refuses them; a string does not, even
// "1". Without arguments the kind is taken as unset, which gives false.
BUILTIN_ROUTINE(F_is_numeric) {
    uint32_t kind = argc > 0 ? args[0].Kind() : VALUE_UNSET;
    result = kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL || kind == VALUE_REF;
}

// Function objects and weak references pass as structs too; only game instances are excluded.
BUILTIN_ROUTINE(F_is_struct) {
    QVObjectBase* object = argc > 0 && args[0].kind == VALUE_STRUCT ? args[0].pObj : nullptr;
    result = object != nullptr && object->m_kind != OBJECT_KIND_INSTANCE;
}

BUILTIN_ROUTINE(F_is_method) {
    result = argc > 0 && args[0].kind == VALUE_STRUCT && FunctionObjectOf(&args[0]) != nullptr;
}

BUILTIN_ROUTINE(F_is_callable) {
    result = argc > 0 && RValue_IsFunction(&args[0]);
}

// Reads the value as a number with reports held back; false when it cannot.
bool QuietReal(const RValue* value, double* out) {
    ErrorSuppressScope quiet;
    *out = RValue_ToReal(value);
    // The pending report has to be asked for while the scope is still open. Note that out is
    // written even when the answer is false, so callers must test the answer first.
    return !quiet.Pending();
}

// Answers "is this not a number" more widely than the floating-point test: a string counts when it
// cannot be read as a number ("word" does, "12" does not), and arrays, undefined and structs count
// outright. With no argument the result is left unwritten.
BUILTIN_ROUTINE(F_is_nan) {
    if (argc < 1) return;
    const RValue* x = &args[0];
    switch (x->Kind()) {
    case VALUE_STRING: {
        double ignored;
        result = !Text_ToReal(x->CStrOrEmpty(), &ignored);
        return;
    }
    case VALUE_ARRAY: case VALUE_UNDEFINED: case VALUE_STRUCT: result = true; return;
    default: {
        double v;
        // A value whose conversion reports an error gives false, and v is looked at only after a
        // good conversion.
        result = QuietReal(x, &v) && std::isnan(v);
    }
    }
}

// A text such as "word" gives false with no error raised, since QuietReal holds the report back.
BUILTIN_ROUTINE(F_is_infinity) {
    double v;
    result = argc > 0 && QuietReal(&args[0], &v) && std::isinf(v);
}

BUILTIN_ROUTINE(F_typeof) {
    if (argc < 1 || args[0].Kind() == VALUE_UNSET) return Error_Report("typeof : argument is unset");
    RValue_SetString(&result, RValue_KindName(&args[0]));
}

// Reads argument 0 as a string and drops it; nothing is run and the result is left unwritten.
BUILTIN_ROUTINE(F_qvAsm) { QVGetString(args, 0); }

// The class name of an ordinary struct as instanceof gives it.
const char* StructClassName(QVObjectBase* object) {
    // The name is that of the prototype when there is one, and the object's own name otherwise.
    QVObjectBase* named = object->m_pPrototype ? object->m_pPrototype : object;
    const char* name = named->m_className;
    if (!name) return object == g_GlobalObject ? "global" : "<unknown>";
    // Skips the ten characters of the prefix and the one after them, so "kxl_Script_Foo" gives
    // "Foo". The length test keeps name + 11 inside the text or on its terminating zero; a bare
    // "kxl_Script" is returned whole.
    if (std::strncmp(name, "kxl_Script", 10) == 0 && std::strlen(name) >= 11) return name + 11;
    if (std::strcmp(name, "___struct___") == 0) return "struct";
    return name;
}

// Anything but an object, and any object kind not listed, leaves the result unwritten. Only
// ordinary structs get a name of their own; the other kinds answer with a fixed word, which
// F_is_instanceof must match.
BUILTIN_ROUTINE(F_instanceof) {
    if (argc != 1) return Error_Report("too many arguments to instanceof");
    QVObjectBase* object = ObjectOf(&args[0]);
    if (!object) return;
    switch (object->m_kind) {
    case OBJECT_KIND_INSTANCE: RValue_SetString(&result, "instance"); return;
    case OBJECT_KIND_ACCESSOR: RValue_SetString(&result, "accessor"); return;
    case OBJECT_KIND_SCRIPTREF: RValue_SetString(&result, "function"); return;
    case OBJECT_KIND_WEAKREF: RValue_SetString(&result, "weakref"); return;
    case OBJECT_KIND_STRUCT: RValue_SetString(&result, StructClassName(object)); return;
    default: return;
    }
}

// A function object carries either its script or its compiled function (see NewScriptFunction), so
// both routes are needed. Null means that neither leads to a script, as with a native function.
const char* ScriptNameOf(CScriptRef* function) {
    if (function->m_pScript) return function->m_pScript->m_name;
    if (function->m_compiled)
        if (CScript* script = Script_FindByFunction(function->m_compiled)) return script->m_name;
    return nullptr;
}

// Splits one number space in two: ids below the base are code indices, those from the base up are
// script indices, so the base plus 2 is script 2. May return null.
CScript* ScriptOfId(int id) {
    return id < FUNCTION_ID_SCRIPT_BASE ? Script_FindByCodeIndex(id) : Script_GetByIndex(id - FUNCTION_ID_SCRIPT_BASE);
}

// Turns the second argument into a class name, from a function object or from an id, and then
// looks for that name on the first argument. The result is set to false at once, so that each
// early return is already a valid answer.
BUILTIN_ROUTINE(F_is_instanceof) {
    result = false;
    if (argc < 2) return;
    const char* name = nullptr;
    if (CScriptRef* function = FunctionObjectOf(&args[1])) {
        name = ScriptNameOf(function);
    } else if (args[1].Kind() != VALUE_STRUCT) {
        int id = QVGetInt32(args, 1);
        // These ids name no function, so they must be turned away before the lookups below.
        if (id == -1 || (id & 0x1000000)) return;
        // The builtin table has first claim on small ids; ScriptOfId is asked only about ids
        // outside its range.
        if (id >= 0 && id < Code_Function_Count()) {
            name = Code_Function_Entry(id)->m_name;
        } else if (CScript* script = ScriptOfId(id)) {
            name = script->m_name;
        }
    }
    QVObjectBase* object = ObjectOf(&args[0]);
    if (!name || !object) return;
    switch (object->m_kind) {
    case OBJECT_KIND_STRUCT:
        // The walk starts at the prototype, so the object's own class name is not consulted, and a
        // match on any ancestor counts. Names are compared in full, without the prefix cut that
        // StructClassName makes.
        for (QVObjectBase* p = object->m_pPrototype; p; p = p->m_pPrototype)
            if (p->m_className && std::strcmp(p->m_className, name) == 0) {
                result = true;
                return;
            }
        return;
    case OBJECT_KIND_ACCESSOR: result = std::strcmp(name, "accessor") == 0; return;
    case OBJECT_KIND_SCRIPTREF: result = std::strcmp(name, "function") == 0; return;
    case OBJECT_KIND_WEAKREF: result = std::strcmp(name, "weakref") == 0; return;
    default: return;
    }
}

// ---- Function objects ----

// Unbound function objects made from a function index, kept for the game's
// life (permanent roots, which go at its end).
std::unordered_map<int, QVObjectBase*> g_MethodCache;

// A null target leaves the function unbound, so callers may pass on whatever target they have. The
// barrier tells the collector of the new reference, which SetStruct writes straight into the
// field.
void Bind(CScriptRef* function, QVObjectBase* target) {
    if (!target) return;
    SetStruct(function->m_boundSelf, target);
    GC_WriteBarrier(function, target);
}

// A function object over a script, sharing the script's static struct.
CScriptRef* NewScriptFunction(CScript* script) {
    auto* function = new CScriptRef(0, VALUE_UNSET);
    function->m_className = "method";
    function->m_name = script->m_name;
    // The compiled function is preferred and the script is kept only in its absence. Code that
    // goes from a function object back to its script has to handle both fields.
    if (script->m_pEntry) function->m_compiled = script->m_pEntry->function;
    if (!function->m_compiled) function->m_pScript = script;
    // The top bit of the code index marks a script that serves as a constructor.
    if (script->m_codeIndex & 0x80000000u) function->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
    function->SetPrototype(g_QVObjectServices.methodPrototype());
    // Made on first need and then stored on the script, so every function object over it shares
    // one static struct.
    if (!script->m_pStaticStruct) {
        script->m_pStaticStruct = Code_NewStaticStruct();
        script->m_pStaticStruct->m_className = script->m_name;
    }
    function->m_pStaticStruct = script->m_pStaticStruct;
    if (function->m_pStaticStruct) GC_WriteBarrier(function, function->m_pStaticStruct);
    return function;
}

// The new function as the result: bound to target, or else kept for good as
// the one unbound method of its id.
void MethodResult(RValue& result, CScriptRef* function, QVObjectBase* target, int id) {
    SetStruct(result, function);
    if (target) {
        Bind(function, target);
    } else {
        // Only unbound functions may enter the cache. A bound one stored here would hand its
        // target to every later caller that asks for the same id.
        g_MethodCache[id] = function;
        // The cache holds a bare pointer, which does not keep the object alive; the permanent root
        // does.
        GCRoots_AddPermanent(function);
    }
}

// Builds a function object from a target and a function. The target may be a struct, an instance
// id or undefined, and the function may be a function object or an id. Ids without a target go
// through the cache, so asking twice gives the same object; with a target each call makes a new
// one. Passing a function object over a script makes a new object too, bound or not.
BUILTIN_ROUTINE(F_method) {
    if (argc < 2) return;
    QVObjectBase* target = nullptr;
    if (args[0].Kind() == VALUE_STRUCT) {
        target = args[0].pObj;
    } else if (args[0].Kind() != VALUE_UNDEFINED) {
        int id = QVGetInt32(args, 0);
        target = Instance_FindAlive(id);
        // The id -16 may find no instance without an error; the method is then unbound, as with
        // undefined.
        if (!target && id != -16) return Error_Report("Unable to find instance for id %d", id);
    }
    CScript* script = nullptr;
    if (args[1].Kind() == VALUE_STRUCT) {
        CScriptRef* function = FunctionObjectOf(&args[1]);
        if (!function) return;
        if (function->m_pScript)
            script = function->m_pScript;
        else if (function->m_compiled)
            script = Script_FindByFunction(function->m_compiled);
        // With no script behind it, as for a native function, the object passed in is itself the
        // result and its binding stays as it was.
        if (!script) {
            SetStruct(result, function);
            return;
        }
    } else {
        int id = QVGetInt32(args, 1);
        // A cached object has no binding, so it may serve only calls without a target.
        if (!target) {
            auto hit = g_MethodCache.find(id);
            if (hit != g_MethodCache.end()) return SetStruct(result, hit->second);
        }
        if (id & 0x1000000) return;
        if (id >= 0 && id < Code_Function_Count()) {
            const RFunction* entry = Code_Function_Entry(id);
            CScriptRef* function = JS_NewNativeFunction(entry->m_routine, entry->m_argc, false);
            function->m_name = entry->m_name;
            return MethodResult(result, function, target, id);
        }
        script = ScriptOfId(id);
        // An unknown id gives a struct value with a null pointer and reports no error. ObjectOf
        // turns it into null for the routines that go through it.
        if (!script) return SetStruct(result, nullptr);
        return MethodResult(result, NewScriptFunction(script), target, id);
    }
    CScriptRef* function = NewScriptFunction(script);
    SetStruct(result, function);
    Bind(function, target);
}

}  // namespace

// Finds the id from which F_method would build such a function, or -1. Script functions give the
// base plus the script index, native ones their place in the function table. Both searches run
// from the end, so where several entries share a routine the highest index wins.
int Method_GetFunctionIndex(CScriptRef* function) {
    if (function->m_pScript || function->m_compiled) {
        for (int i = Script_Count() - 1; i >= 0; --i) {
            CScript* script = Script_GetByIndex(i);
            if (!script) continue;
            // Matches whichever of the two fields NewScriptFunction filled in.
            if (script == function->m_pScript ||
                (function->m_compiled && script->m_pEntry && script->m_pEntry->function == function->m_compiled))
                return FUNCTION_ID_SCRIPT_BASE + i;
        }
        return -1;
    }
    for (int i = Code_Function_Count() - 1; i >= 0; --i)
        if (function->m_builtin && Code_Function_Entry(i)->m_routine == function->m_builtin) return i;
    return -1;
}

// Empties the table without freeing the objects. It belongs with the dropping of the permanent
// roots: an entry that outlived its object would be handed out by the next call for that id.
void Method_ForgetUnbound() { g_MethodCache.clear(); }

namespace {

// A value that is no function object leaves the result unwritten, whereas a function found in
// neither table gives -1.
BUILTIN_ROUTINE(F_method_get_index) {
    CScriptRef* function = argc > 0 ? FunctionObjectOf(&args[0]) : nullptr;
    if (function) result = (double)Method_GetFunctionIndex(function);
}

BUILTIN_ROUTINE(F_method_get_self) {
    CScriptRef* function = argc > 0 ? FunctionObjectOf(&args[0]) : nullptr;
    if (!function || function->m_boundSelf.kind != VALUE_STRUCT || !function->m_boundSelf.pObj) return;
    QVObjectBase* bound = function->m_boundSelf.pObj;
    // A bound instance is returned as its numeric id, and any other object as the struct itself.
    if (bound->m_kind == OBJECT_KIND_INSTANCE)
        result = (double)static_cast<CInstance*>(bound)->m_id;
    else
        SetStruct(result, bound);
}

// Calls a function with arguments picked from an array by an optional offset and count. A negative
// offset counts from the end and a negative count reads backwards from the offset. For 1, 2, 3
// with offset 2 and count -2 the function receives 3, 2.
BUILTIN_ROUTINE(F_method_call) {
    if (argc < 2) return;
    if (args[1].Kind() != VALUE_ARRAY) return Error_Report("method_call : argument 1 must be an array");
    RValueArray* array = args[1].pArray;
    int length = array ? array->m_length : 0;
    // Held in 64 bits so that start + n below cannot overflow when the script passes a very large
    // count.
    int64_t start = argc > 2 ? QVGetInt32(args, 2) : 0;
    // Offset -2 in an array of three becomes 1. One that is still negative is clamped to 0, and
    // one past the end to the length, which selects nothing when reading forwards.
    if (start < 0) start += length;
    if (start < 0) start = 0;
    if (start > length) start = length;
    int64_t n = argc > 3 ? QVGetInt32(args, 3) : length;
    // The function gets copies in a separate vector, not a pointer into the array's own elements.
    std::vector<RValue> callArgs;
    if (n >= 0) {
        for (int64_t i = start; i < start + n && i < length; ++i) callArgs.push_back(array->m_elements[i]);
    } else {
        // After clamping, start may equal the length. That place holds no element, so it is
        // skipped, but it still uses up one of the count: offset 3 and count -2 on three elements
        // pass only the last one.
        for (int64_t i = start, k = 0; k < -n && i >= 0; --i, ++k)
            if (i < length) callArgs.push_back(array->m_elements[i]);
    }
    RValue callee = args[0];
    Method_Call(self, other, &result, &callee, (int)callArgs.size(), callArgs.data());
}

// ---- Weak references ----

BUILTIN_ROUTINE(F_weak_ref_create) {
    if (argc != 1) return Error_Report("incorrect number of arguments to weak_ref_create");
    QVObjectBase* target = ObjectOf(&args[0]);
    if (!target) return Error_Report("invalid argument passed to weak_ref_create");
    SetStruct(result, WeakRef_Create(target));
}

CWeakRef* WeakRefOf(const RValue* value) {
    QVObjectBase* object = ObjectOf(value);
    return object && object->m_kind == OBJECT_KIND_WEAKREF ? static_cast<CWeakRef*>(object) : nullptr;
}

// The target pointer is cleared when the target dies, so a null check is the whole test. An
// argument that is no weak reference leaves the result unwritten, which a script can tell from
// false.
BUILTIN_ROUTINE(F_weak_ref_alive) {
    if (argc != 1) return Error_Report("incorrect number of arguments to weak_ref_alive");
    if (CWeakRef* weak = WeakRefOf(&args[0])) result = weak->m_pTarget != nullptr;
}

// Tells whether any weak reference in a stretch of the array still has its target. False means
// that all of them were checked and found dead; an empty stretch, or an element that is no weak
// reference, leaves the result unwritten.
BUILTIN_ROUTINE(F_weak_ref_any_alive) {
    if (argc < 1 || argc > 3) return Error_Report("incorrect number of arguments to weak_ref_any_alive");
    if (args[0].Kind() != VALUE_ARRAY) return Error_Report("first argument to weak_ref_any_alive is not an array");
    RValueArray* array = args[0].pArray;
    if (!array || !array->m_elements) return Error_Report("array passed to weak_ref_any_alive is invalid");
    int length = array->m_length;
    int offset = argc > 1 ? QVGetInt32(args, 1) : 0;
    int count = argc > 2 ? QVGetInt32(args, 2) : length;
    int start = offset > 0 ? offset : 0;
    if (start >= length) return;
    // A negative offset uses up part of the count: offset -1 and count 3 on five elements leave 2,
    // the elements 0 and 1. A stretch that reaches the end is cut there: offset 1 and count 9
    // leave 4. The sums are made in 64 bits so that large arguments do not wrap.
    int64_t n = (int64_t)offset + count < length ? (int64_t)count + (offset < 0 ? offset : 0) : length - start;
    if (n > length - start) n = length - start;
    if (n < 1) return;
    bool alive = false;
    for (int64_t i = start; i < start + n; ++i) {
        CWeakRef* weak = WeakRefOf(&array->m_elements[i]);
        if (!weak) return;
        // The loop goes on after a live target, because a later element that is no weak reference
        // must still cancel the answer.
        if (weak->m_pTarget) alive = true;
    }
    result = alive;
}

}  // namespace

// Pairs each script name with its routine. The simple kind tests share the F_IsKindWord template,
// and the rest have routines of their own because they accept several kinds, look inside the
// object or do more than test.
const MathBuiltinRow g_MathTypeBuiltins[] = {
    {"is_bool", F_IsKindWord<VALUE_BOOL>}, {"is_real", F_IsKindWord<VALUE_NUMBER>},
    {"is_numeric", F_is_numeric}, {"is_string", F_IsKindWord<VALUE_STRING>},
    {"is_array", F_IsKindWord<VALUE_ARRAY>}, {"is_undefined", F_IsKindWord<VALUE_UNDEFINED>},
    {"is_int32", F_IsKindWord<VALUE_INT32>}, {"is_int64", F_IsKindWord<VALUE_INT64>},
    {"is_ptr", F_IsKindWord<VALUE_PTR>}, {"is_struct", F_is_struct}, {"is_callable", F_is_callable},
    {"is_handle", F_is_handle}, {"qvAsm", F_qvAsm}, {"method", F_method}, {"method_get_index", F_method_get_index},
    {"method_get_self", F_method_get_self}, {"method_call", F_method_call}, {"is_method", F_is_method},
    {"is_nan", F_is_nan}, {"is_infinity", F_is_infinity}, {"typeof", F_typeof}, {"instanceof", F_instanceof},
    {"is_instanceof", F_is_instanceof}, {"weak_ref_create", F_weak_ref_create},
    {"weak_ref_alive", F_weak_ref_alive}, {"weak_ref_any_alive", F_weak_ref_any_alive},
};
// Worked out from the array, so a new row needs no change here.
const int g_MathTypeBuiltinCount = (int)(sizeof g_MathTypeBuiltins / sizeof g_MathTypeBuiltins[0]);
