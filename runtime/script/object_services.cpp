#include "runtime/script/object_services.h"

#include "runtime/core/gc.h"
#include "runtime/core/js_convert.h"
#include "runtime/core/js_object.h"
#include "runtime/core/object.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/code.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/js_exception.h"
#include "runtime/script/js_interpreted_call.h"
#include "runtime/script/script.h"
#include "runtime/script/vm_exec.h"

namespace {

// The shared "[[Instance]]" prototype of every instance, made on first use;
// a permanent root until the game ends. It is reused only while the current
// root container holds it: one made with no container, or rooted in a
// container since replaced, is held by nothing but its instances and goes
// with them, so a later instance would take a freed prototype (and the
// collector mark it). Asking the container never reads the cached object.
QVObjectBase* g_instancePrototype = nullptr;
QVObjectBase* InstancePrototype() {
    if (!g_instancePrototype || !g_GCRootContainer || !g_GCRootContainer->Contains(g_instancePrototype)) {
        g_instancePrototype = Code_NewStaticStruct();
        g_instancePrototype->m_className = "[[Instance]]";
    }
    return g_instancePrototype;
}

// The collector gave back an object this layer keeps outside its reach: a
// method prototype or a static struct made while no root container existed
// (or rooted in one since replaced) is held by nothing but its users and goes
// with them. Every holder naming it forgets it, and the static structs'
// lookup, which may name it too, starts again; the next request makes one.
void ForgetHeldObject(const QVObjectBase* object) {
    if (g_instancePrototype == object) g_instancePrototype = nullptr;
    for (CCode* code = g_pFirstCode; code; code = code->m_pNext) {
        if (code->m_pMethodPrototype == object) code->m_pMethodPrototype = nullptr;
        if (code->m_pStaticStruct == object) code->m_pStaticStruct = nullptr;
    }
    for (int i = 0, count = Script_Count(); i < count; ++i)
        if (CScript* script = Script_GetByIndex(i); script && script->m_pStaticStruct == object)
            script->m_pStaticStruct = nullptr;
    VM_ResetCaches();
}

// Game end: the shared prototypes and the exception state go with the roots;
// whatever reset was installed before still runs.
void (*g_previousResetRoots)() = nullptr;
void ResetScriptObjectRoots() {
    g_instancePrototype = nullptr;
    JS_ResetSharedPrototypes();
    JS_ResetExceptionState();
    if (g_previousResetRoots) g_previousResetRoots();
}

// A dispose method runs with the unreachable struct as self and no
// arguments; a method that is not callable is left alone.
void CallDisposer(RValue* method, QVObjectBase* self) {
    RValue result;
    result.SetUndefined();
    JS_CallValue(reinterpret_cast<CInstance*>(self), &result, method, 0, nullptr);
    result.ReleaseIfHeap();
}

// A plain struct reclaimed on the main thread: its "dispose" member, found
// along the prototype chain, is called once when it is callable.
void CallDisposeMember(QVObjectBase* object) {
    RValue method;
    JS_GetProperty(object, &method, "dispose");
    if ((method.kind & KIND_MASK) == VALUE_STRUCT && JS_IsCallable(&method)) {
        RValue result;
        JS_CallValue(reinterpret_cast<CInstance*>(object), &result, &method, 0, nullptr);
        result.ReleaseIfHeap();
    }
    method.ReleaseIfHeap();
}

}  // namespace

void ScriptObjects_InstallServices() {
    QVObjectServices& s = g_QVObjectServices;
    s.findAllocSlot = Code_Variable_FindAllocSlot;
    s.findSlot = Code_Variable_FindSlot;
    s.findSlotForObject = Code_Variable_FindSlotForObject;
    s.builtinVariableFind = Variable_BuiltIn_Find;
    s.slotName = Code_Variable_GetName;
    s.builtinCount = Code_Function_Count;
    s.scriptExists = [](int index) { return Script_GetByIndex(index) != nullptr; };
    s.instancePrototype = InstancePrototype;
    s.callDispose = CallDisposeMember;
    JS_InstallObjectServices();
    JS_InstallInterpretedCall();
    g_GCServices.callValue = CallDisposer;
    g_GCServices.forgetHeld = ForgetHeldObject;
    if (g_GCServices.resetRoots != ResetScriptObjectRoots) {
        g_previousResetRoots = g_GCServices.resetRoots;
        g_GCServices.resetRoots = ResetScriptObjectRoots;
    }
}

QVObjectBase* CCode_GetMethodPrototype(CCode* code) {
    if (code->m_pMethodPrototype) return code->m_pMethodPrototype;
    const QVObjectServices& s = g_QVObjectServices;
    QVObjectBase* root = s.objectPrototype();
    QVObjectBase* method = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    method->SetPrototype(root);
    method->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    method->m_className = "[[Method]]";
    method->m_getOwnProperty = s.getOwnProperty;
    method->m_flags |= OBJECT_FLAG_HELD;
    GCRoots_AddPermanent(method);
    code->m_pMethodPrototype = method;
    return method;
}
