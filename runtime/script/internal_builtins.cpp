// The internal builtins behind the language's object operators: new, typeof,
// instanceof, delete, object, array and accessor literals, throw and try, the
// special values self, other, global and null; and a few diagnostic builtins.
// Their names begin and end with "@@" so that scripts cannot name them.
#include "runtime/script/internal_builtins.h"

#include <cstring>

#include "runtime/core/array.h"
#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/js_convert.h"
#include "runtime/core/js_object.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_results.h"
#include "runtime/script/code.h"
#include "runtime/script/instance_select.h"
#include "runtime/script/js_exception.h"
#include "runtime/script/script.h"
#include "runtime/script/vm_exec.h"

namespace {

// Implements the operators as native routines that leave their answer in result, and enters them
// by name into the builtin table in JS_RegisterInternalBuiltins. Bad operands end a routine early,
// either through a script exception (JS_ThrowReferenceError) or through Error_Report. Construction
// has two paths: F_NewKXLObject makes the object itself and runs a script constructor on it, while
// F_New leaves the whole job to the function object's native m_construct. The try and throw
// routines only pass their arguments on to the exception functions, which hold the state.
QVObjectBase* AsObject(CInstance* instance) {
    return reinterpret_cast<QVObjectBase*>(instance);
}
// A reinterpret_cast adjusts no address, so both casts rely on the object part lying at the very
// start of an instance. The pointer may also name a plain struct: F_NewKXLObject passes a freshly
// made one as self.
CInstance* AsInstance(QVObjectBase* object) {
    return reinterpret_cast<CInstance*>(object);
}

// The kind is tested first so that the bits of a number are not taken for an object pointer.
bool IsFunctionObject(const RValue& value) {
    return (value.kind & KIND_MASK) == VALUE_STRUCT && QVObjectBase::IsMethod(value.pObj);
}

// The kind field can carry bits outside the mask, so kinds are compared only after masking.
uint32_t KindOf(const RValue& value) {
    return value.kind & KIND_MASK;
}

// A function object for a function id through the builtin "method"
// (arguments: a struct value without object, or undefined, and the id).
bool MakeMethod(RValue* made, const RValue& first, int32_t id, CInstance* self, CInstance* other) {
    // The lookup is by name on each call. If "method" is not registered, the index is negative,
    // the function returns false and made stays undefined.
    int index = Code_Function_FindBuiltin("method");
    RValue args[2];
    args[0] = first;
    // The id travels as a double, which holds each 32-bit integer exactly.
    args[1] = (double)id;
    BuiltinResult_Undefined(made);
    return index >= 0 && Builtin_Call(index, *made, self, other, 2, args);
}

// "@@NewKXLObject@@": argument 0 names the constructor, the rest are its arguments.
BUILTIN_ROUTINE(F_NewKXLObject) {
    // The object is put into result before the checks, so an early return below leaves an empty
    // struct there rather than an old value.
    JS_NewObject(&result);
    QVObjectBase* made = result.pObj;
    RValue constructor;
    if (argc > 0) constructor = args[0];
    if (argc == 0 || KindOf(constructor) == VALUE_UNSET) {
        JS_ThrowReferenceError("Trying to find a constructor which does not exist");
        return;
    }
    // A constructor that is not a function object yet may come as a script id. It is turned into a
    // function object kept in a global variable, so that later uses find the same one.
    if (KindOf(constructor) != VALUE_STRUCT) {
        int64_t id = -1;
        {
            // A value that does not convert to a number must not raise its own error here. It
            // becomes id -1, which is outside the script range, and ends at the "isn't a function"
            // report below.
            ErrorSuppressScope quiet;
            id = RValue_ToInt64(&constructor);
            if (quiet.Pending()) id = -1;
        }
        // The range includes its lower end and excludes its upper one; FUNCTION_ID_SCRIPT_BASE + 3
        // gives script index 3.
        if (id >= FUNCTION_ID_SCRIPT_BASE && id < FUNCTION_ID_EXTENSION_BASE) {
            CScript* script = Script_GetByIndex((int)(id - FUNCTION_ID_SCRIPT_BASE));
            const char* scriptName = script ? script->m_name : nullptr;
            // The prefix is 11 characters long, so a longer name is needed to leave something
            // over: "kxl_Script_Foo" gives "Foo".
            if (scriptName && std::strlen(scriptName) > 11) {
                // The global variable is named as the script without "kxl_Script_".
                const char* name = scriptName + 11;
                int slot = g_QVObjectServices.findSlot(name);
                RValue* global = (slot >= 0 && g_GlobalObject) ? g_GlobalObject->FindMember(slot) : nullptr;
                if (!global || KindOf(*global) == VALUE_UNSET) {
                    RValue noObject;
                    noObject.kind = VALUE_STRUCT;
                    noObject.pObj = nullptr;
                    RValue function;
                    if (MakeMethod(&function, noObject, (int32_t)id, self, self) && g_GlobalObject)
                        g_GlobalObject->SetMemberValue(name, &function, 7);
                    // Looked up again because the earlier pointer was null or was taken before the
                    // member was written.
                    if (g_GlobalObject) global = g_GlobalObject->FindMemberByName(name);
                }
                if (global) constructor = *global;
            }
        }
    }
    if (!IsFunctionObject(constructor)) {
        Error_Report("Trying to construct something that isn't a function");
        return;
    }
    auto* function = static_cast<CScriptRef*>(constructor.pObj);
    if (!(function->m_flags & OBJECT_FLAG_CONSTRUCTOR)) {
        Error_Report("target function for 'new' must be a constructor");
        return;
    }
    // Set before the constructor runs, so its body can already reach the static members. The
    // static struct is shared by the objects made from this function.
    made->SetPrototype(function->m_pStaticStruct);
    // Keeps the new object alive while the constructor's code runs.
    GCRootsScope root(made);
    // This writes to the function object itself, not to a copy, so each use of new binds it
    // afresh. The collector needs the write barrier only when the cell's kind marks it as a
    // reference.
    function->m_boundSelf.pObj = made;
    if ((function->m_boundSelf.kind & KIND_MASK) == VALUE_STRUCT) GC_WriteBarrier(function, made);
    if (function->m_pScript && function->m_pScript->m_name) {
        // The name is borrowed, not copied, so the script's name must outlive the object and its
        // prototype.
        made->m_className = function->m_pScript->m_name;
        if (made->m_pPrototype) made->m_pPrototype->m_className = function->m_pScript->m_name;
    }
    // Receives what the constructor returns, which is then dropped; the value of the expression
    // stays the new object.
    RValue scratch;
    scratch.kind = VALUE_UNDEFINED;
    int count = argc - 1;
    // Up to 16 arguments need no heap block. With argc 18, count is 17 and the pointers are
    // allocated.
    RValue* local[16];
    RValue** pointers = count <= 16 ? local : new RValue*[(size_t)count];
    for (int i = 0; i < count; ++i) pointers[i] = &args[i + 1];
    // A destructor frees the block, so it is also released when the call is left by a C++
    // exception such as QVKXLException.
    struct Release {
        RValue** block;
        RValue** local;
        ~Release() {
            if (block != local) delete[] block;
        }
    } release{pointers, local};
    // The new object runs as self, and the instance that executed new becomes other.
    VM_CallMethod(AsInstance(made), self, &scratch, count, &constructor, pointers);
}

BUILTIN_ROUTINE(F_NewKXLArray) {
    // The owner is a global, put back on the routine's last line. A return added in between would
    // leave it null for the code that follows.
    void* savedOwner = g_CurrentArrayOwner;
    g_CurrentArrayOwner = nullptr;
    GCRootsScope root(AsObject(self));
    BuiltinResult_Undefined(&result);
    // Filled from the last element, so the array is sized once.
    for (int i = argc - 1; i >= 0; --i) RValue_SetArrayElement(&result, &args[i], AsObject(self), i);
    // Without elements the loop above did nothing and result is still undefined, so the empty
    // array is made by hand.
    if (argc == 0) {
        result.pArray = Array_New();
        result.flags = 0;
        result.kind = VALUE_ARRAY;
    }
    // A new array already counts its one holder, the result.
    g_CurrentArrayOwner = savedOwner;
}

BUILTIN_ROUTINE(F_This) {
    BuiltinResult_Struct(&result, AsObject(self));
}
BUILTIN_ROUTINE(F_Other) {
    BuiltinResult_Struct(&result, AsObject(other));
}
BUILTIN_ROUTINE(F_Global) {
    BuiltinResult_Struct(&result, g_GlobalObject);
}

BUILTIN_ROUTINE(F_GetInstance) {
    int32_t target = argc > 0 ? RValue_ToInt32(&args[0]) : -4;
    BuiltinResult_Struct(&result, AsObject(Instance_FirstOfTarget(self, other, target)));
}

// The fields are written directly, so a heap value that result still holds has to be released
// first.
BUILTIN_ROUTINE(F_Null) {
    result.ReleaseIfHeap();
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_NULL;
}

// A struct value without an object, which differs from the null kind made by F_Null; code that
// accepts structs still has to test pObj.
BUILTIN_ROUTINE(F_NullObject) {
    BuiltinResult_Struct(&result, nullptr);
}

BUILTIN_ROUTINE(F_NewObject) {
    JS_NewObject(&result);
    // A name without its value (an odd last argument) is left out.
    for (int i = 0; i + 1 < argc; i += 2) {
        RValue name;
        // A name that cannot be turned into text is skipped with its value, and the remaining
        // pairs are still added.
        if (JS_ToString(&name, &args[i]) != 0 || !name.CStrOrNull()) continue;
        result.pObj->SetMemberValue(name.CStrOrNull(), &args[i + 1], 7);
    }
}

BUILTIN_ROUTINE(F_NewProperty) {
    QVObjectBase* accessor = QVObjectBase::Allocate(2, VALUE_UNSET, OBJECT_KIND_ACCESSOR, true);
    // Argument 1 is the getter (slot 0), argument 0 the setter (slot 1).
    for (int slot = 0; slot < 2; ++slot) {
        // Both cells start as unset, so a missing or non-function argument leaves a valid, empty
        // half of the accessor.
        RValue* cell = &accessor->m_pSlots[slot];
        cell->v64 = 0;
        cell->flags = 0;
        cell->kind = VALUE_UNSET;
        int argument = slot == 0 ? 1 : 0;
        if (argument >= argc || !IsFunctionObject(args[argument])) continue;
        cell->pObj = args[argument].pObj;
        cell->kind = VALUE_ACCESSOR;
        GC_WriteBarrier(accessor, cell->pObj);
    }
    BuiltinResult_Struct(&result, accessor);
}

BUILTIN_ROUTINE(F_New) {
    if (argc == 0 || KindOf(args[0]) == VALUE_UNSET) {
        JS_ThrowReferenceError("Trying to find a constructor which does not exist");
        return;
    }
    if (KindOf(args[0]) != VALUE_STRUCT) {
        Error_Report("Trying to construct something which isn't an object");
        return;
    }
    if (!IsFunctionObject(args[0])) {
        Error_Report("Trying to construct something that isn't a function");
        return;
    }
    auto* function = static_cast<CScriptRef*>(args[0].pObj);
    if (!function->m_construct) {
        Error_Report("Trying to construct something that does not have a constructor");
        return;
    }
    GCRootsScope root(function);
    // The function object itself is passed as self, and the arguments are shifted by one to drop
    // the constructor. The native routine fills result.
    function->m_construct(result, AsInstance(function), other, argc - 1, args + 1);
}

BUILTIN_ROUTINE(F_Delete) {
    if (argc > 0) BuiltinResult_Undefined(&args[0]);
    BuiltinResult_Undefined(&result);
}

// Null answers "object", as in JavaScript, and a missing value answers the same as undefined.
// Kinds without a case, arrays among them, fall to the default.
const char* TypeName(const RValue& value) {
    switch (KindOf(value)) {
        case VALUE_NUMBER:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_REF:
            return "number";
        case VALUE_STRING:
            return "string";
        case VALUE_UNDEFINED:
        case VALUE_UNSET:
            return "undefined";
        case VALUE_STRUCT:
            return QVObjectBase::IsMethod(value.pObj) ? "function" : "object";
        case VALUE_NULL:
            return "object";
        case VALUE_BOOL:
            return "boolean";
        default:
            return "[[unknown]]";
    }
}

BUILTIN_ROUTINE(F_Typeof) {
    RValue unset;
    RValue_SetString(&result, TypeName(argc > 0 ? args[0] : unset));
}

BUILTIN_ROUTINE(F_Instanceof) {
    RValue unset;
    // The operands come in reverse: argument 0 is the right-hand function, argument 1 the
    // left-hand value.
    const RValue& function = argc > 0 ? args[0] : unset;
    const RValue& value = argc > 1 ? args[1] : unset;
    if (KindOf(value) == VALUE_UNSET) return JS_ThrowReferenceError("lhs of instanceof does not exist");
    if (KindOf(function) == VALUE_UNSET) return JS_ThrowReferenceError("rhs of instanceof does not exist");
    // Set ahead of the remaining checks, so a struct without an object answers false with no
    // error.
    BuiltinResult_Bool(&result, false);
    if (KindOf(function) != VALUE_STRUCT) {
        Error_Report("Trying to look for instances of something which isn't an object");
        return;
    }
    if (!function.pObj) return;
    if (!QVObjectBase::IsMethod(function.pObj)) {
        Error_Report("Trying to find instances of something which isn't a function (2)");
        return;
    }
    auto* method = static_cast<CScriptRef*>(function.pObj);
    if (!method->m_hasInstance) {
        Error_Report("Trying to find instances of something which isn't a function (1)");
        return;
    }
    // The answer has three outcomes: 1 is yes, 2 means the left side is not an object, and other
    // values are no.
    int answer = method->m_hasInstance(method, &value);
    if (answer == 2) {
        Error_Report("Left-hand side of instanceof is not an object");
        return;
    }
    BuiltinResult_Bool(&result, answer == 1);
}

BUILTIN_ROUTINE(F_Throw) {
    RValue undefined;
    undefined.kind = VALUE_UNDEFINED;
    JS_Throw(argc > 0 ? &args[0] : &undefined);
}

BUILTIN_ROUTINE(F_TryHook) {
    // A missing position becomes -1, the mark for a block that the try statement does not have.
    int32_t catchPosition = argc > 0 ? RValue_ToInt32(&args[0]) : -1;
    int32_t finallyPosition = argc > 1 ? RValue_ToInt32(&args[1]) : -1;
    JS_TryHook(catchPosition, finallyPosition);
}

BUILTIN_ROUTINE(F_TryUnhook) {
    JS_TryUnhook();
}
BUILTIN_ROUTINE(F_FinishCatch) {
    JS_FinishCatch();
}
BUILTIN_ROUTINE(F_FinishFinally) {
    // Result is written only if an exception is still travelling; otherwise it keeps what it had.
    JS_FinishFinally(&result);
}

BUILTIN_ROUTINE(F_CopyStatic) {
    if (argc < 1 || !self) return;
    int32_t id = RValue_ToInt32(&args[0]);
    // Both forms of id are accepted: FUNCTION_ID_SCRIPT_BASE + 7 and plain 7 lead to script index
    // 7.
    int index = id >= FUNCTION_ID_SCRIPT_BASE ? id - FUNCTION_ID_SCRIPT_BASE : id;
    CScript* script = Script_GetByIndex(index);
    if (!script) return;  // an id that names no script changes nothing
    QVObjectBase* staticStruct = script->GetCode() ? script->GetCode()->m_pStaticStruct : nullptr;
    if (!staticStruct) staticStruct = script->m_pStaticStruct;
    QVObjectBase* prototype = AsObject(self)->m_pPrototype;
    // The link goes on the object's prototype, not on the object, so the parent's statics are
    // found one step further along the chain by the other objects sharing that prototype.
    if (staticStruct && prototype) prototype->SetPrototype(staticStruct);
}

BUILTIN_ROUTINE(F_ExceptionUnhandledHandler) {
    RValue handler;
    handler.kind = VALUE_UNDEFINED;
    if (argc > 0) handler = args[0];
    switch (KindOf(handler)) {
        case VALUE_NUMBER:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL: {
            // A number is taken as a function id and wrapped into a function object, so what is
            // installed is a function object or undefined.
            int64_t id = RValue_ToInt64(&handler);
            bool builtin = id >= 0 && id < Code_Function_Count();
            // The upper bound is tested before the cast to int, which could otherwise cut a large
            // id down to one that exists.
            bool script =
                id > 99999 && id <= INT32_MAX && Script_GetByIndex((int)(id - FUNCTION_ID_SCRIPT_BASE));
            if (!builtin && !script) {
                Error_Report("attempting to call invalid function with script index %d", (int)id);
                return;
            }
            RValue undefined;
            undefined.kind = VALUE_UNDEFINED;
            RValue made;
            if (!MakeMethod(&made, undefined, (int32_t)id, self, other)) return;
            handler = made;
            break;
        }
        case VALUE_UNDEFINED:
            break;
        default:
            if (!JS_IsCallable(&handler)) {
                Error_Report("argument needs to be callable");
                return;
            }
    }
    // Passing undefined removes the handler; result receives the one installed until now.
    JS_SetUnhandledExceptionHandler(&handler, &result);
}

BUILTIN_ROUTINE(F_Print) {
    if (argc < 1) return;
    // Script text is passed as an argument and not as the format, so a percent sign in it prints
    // as it is.
    Debug_Printf("%s", QVGetString(args, 0));
}

BUILTIN_ROUTINE(F_Fail) {
    Error_Report("%s", argc > 0 ? QVGetString(args, 0) : "");
}

}  // namespace

// Keep the sequence when adding entries: one inserted in the middle would shift those after it.
void JS_RegisterInternalBuiltins() {
    Code_Function_Add("@@NewKXLObject@@", F_NewKXLObject, 0, 0);
    Code_Function_Add("@@NewKXLArray@@", F_NewKXLArray, 0, 0);
    Code_Function_Add("@@This@@", F_This, 0, 0);
    Code_Function_Add("@@Other@@", F_Other, 0, 0);
    Code_Function_Add("@@Global@@", F_Global, 0, 0);
    Code_Function_Add("@@GlobalScope@@", F_Global, 0, 0);
    Code_Function_Add("@@GetInstance@@", F_GetInstance, 1, 0);
    Code_Function_Add("@@Null@@", F_Null, 0, 0);
    Code_Function_Add("@@NullObject@@", F_NullObject, 0, 0);
    Code_Function_Add("@@NewObject@@", F_NewObject, 0, 0);
    Code_Function_Add("@@NewProperty@@", F_NewProperty, 0, 0);
    Code_Function_Add("@@new@@", F_New, 1, 0);
    Code_Function_Add("@@delete@@", F_Delete, 1, 0);
    Code_Function_Add("@@typeof@@", F_Typeof, 1, 0);
    Code_Function_Add("@@instanceof@@", F_Instanceof, 2, 0);
    Code_Function_Add("@@throw@@", F_Throw, 1, 0);
    Code_Function_Add("@@try_hook@@", F_TryHook, 2, 0);
    Code_Function_Add("@@try_unhook@@", F_TryUnhook, 0, 0);
    Code_Function_Add("@@finish_catch@@", F_FinishCatch, 0, 0);
    Code_Function_Add("@@finish_finally@@", F_FinishFinally, 0, 0);
    Code_Function_Add("@@CopyStatic@@", F_CopyStatic, 1, 0);
    // From here on the names lack the "@@" marks, so scripts can name these builtins themselves.
    Code_Function_Add("exception_unhandled_handler", F_ExceptionUnhandledHandler, 1, 0);
    Code_Function_Add("$PRINT", F_Print, 1, 0);
    Code_Function_Add("$FAIL", F_Fail, 1, 0);
    Code_Function_Add("$ERROR", F_Fail, 1, 0);
    Code_Function_Add("ERROR", F_Fail, 1, 0);
    Code_Function_Add("testFailed", F_Fail, 1, 0);
}
