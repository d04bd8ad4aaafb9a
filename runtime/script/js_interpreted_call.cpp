// Interpreted calls of function objects, run through VM_ExecCode.
#include "runtime/script/js_interpreted_call.h"

#include <new>

#include "runtime/core/gc.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/js_object.h"
#include "runtime/core/memory_manager.h"
#include "runtime/script/code.h"
#include "runtime/script/js_seams.h"
#include "runtime/script/script.h"

namespace {

// Runs a function object's bytecode. CallInterpreted builds a Locals struct, fills missing
// arguments with undefined, makes an arguments object when the code is flagged for one, and hands
// it all to VM_ExecCode. JS_InstallInterpretedCall registers it with the object layer, which then
// calls it. The Locals struct stays rooted during the call and is reclaimed afterwards unless the
// code may still reach it.
const char kSourceFile[] = "Files/Code/VM_Exec";

// Padded argument arrays: the given arguments (counted copies) and undefined after them.
struct PaddedArgs {
    RValue* values = nullptr;
    int count = 0;
    ~PaddedArgs() {
        if (!values) return;
        for (int i = 0; i < count; ++i) values[i].~RValue();
        MemoryManager::Free(values);
    }
};

void CallInterpreted(CScriptRef* function, CInstance* self, CInstance* other, RValue* result, int argc,
                     RValue* args, bool accessorCall) {
    CScript* script = function->m_pScript;
    CCode* code = script ? script->GetCode() : nullptr;
    // A function with no script or no code ends here, with result left as the caller set it.
    if (!code) return;
    QVObjectBase* locals = Code_NewLocals(code->m_localCount);
    GCRootsScope keepLocals(locals);
    if ((function->m_scope.kind & KIND_MASK) == VALUE_STRUCT && function->m_scope.pObj)
        locals->SetPrototype(function->m_scope.pObj);

    PaddedArgs padded;
    RValue argumentsObject;
    argumentsObject.kind = VALUE_UNDEFINED;
    if (!accessorCall) {
        int length = JS_FunctionLength(function);
        // With a declared length of 3 and argc 1, slot 0 copies the argument, slots 1 and 2 become
        // undefined, and argc becomes 3. Surplus arguments pass through as given.
        if (length > argc) {
            padded.values = static_cast<RValue*>(
                MemoryManager::Alloc(sizeof(RValue) * (size_t)length, kSourceFile, __LINE__, true));
            padded.count = length;
            for (int i = 0; i < length; ++i) {
                // Constructed in place first, so the assignment below and ~PaddedArgs work on a
                // live RValue.
                new (&padded.values[i]) RValue();
                if (i < argc)
                    padded.values[i] = args[i];
                else
                    padded.values[i].kind = VALUE_UNDEFINED;
            }
            args = padded.values;
            argc = length;
        }
        if (code->HasFlag(CodeFlag::ArgumentsObject))
            JS_NewArgumentsObject(&argumentsObject, function, argc, args, false);
    }
    VM_ExecCode(code, self, other, result, locals, argc, args, &argumentsObject);
    // An accessor call makes no arguments object, so that flag alone does not keep its Locals.
    bool keep =
        code->HasFlag(CodeFlag::LocalsOutlive) || (!accessorCall && code->HasFlag(CodeFlag::ArgumentsObject));
    if (!keep) {
        GC_ForgetObject(locals);
        QVObjectBase::Reclaim(locals, true);
    }
}

}  // namespace

QVObjectBase* Code_NewLocals(int slotCount) {
    QVObjectBase* locals = QVObjectBase::Allocate((uint32_t)(slotCount > 0 ? slotCount : 0), VALUE_UNSET,
                                                  OBJECT_KIND_STRUCT, true);
    locals->m_className = "Locals";
    locals->m_pPrototype = nullptr;
    return locals;
}

void JS_InstallInterpretedCall() {
    JS_SetInterpretedCall(CallInterpreted);
}
