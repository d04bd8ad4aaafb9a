// Control instructions: branches, calls, with-blocks, returns and the
// extended instructions of opcode byte 0xFF; Method_Call.
#include <climits>
#include <new>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/js_convert.h"
#include "runtime/core/js_object.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/object.h"
#include "runtime/core/script_args.h"
#include "runtime/core/stack_trace.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/code.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/instance_select.h"
#include "runtime/script/js_exception.h"
#include "runtime/script/js_interpreted_call.h"
#include "runtime/script/script.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/vm_exec.h"
#include "runtime/script/vm_handlers.h"
#include "runtime/script/vm_interp.h"
#include "runtime/script/vm_items.h"

bool VM_JumpTo(VMFrame* frame, int64_t target);

namespace {

constexpr char kExecFile[] = "Files/Code/VM_Exec";

QVObjectBase* AsObject(CInstance* instance) {
    return reinterpret_cast<QVObjectBase*>(instance);
}

bool Unwinding() {
    return g_JSException.unwinding;
}

// Every branch instruction counts, taken or not.
void CountBranch() {
    if ((++g_VMBranchCount & 4095) == 0) g_VMServices.processMessages();
}

// Branches jump from their own offset.
bool Branch(uint32_t word, VMFrame* frame) {
    return VM_JumpTo(frame, (int64_t)frame->currentInstruction + 4 * (int64_t)VM_BranchOffset(word));
}

// Puts the result in place of argc arguments at sp (releasing them) and
// gives the new stack pointer.
uint8_t* ReplaceArguments(uint8_t* sp, int argc, RValue* result) {
    for (int i = 0; i < argc; ++i) VM_ValueAt(sp + 16 * i)->ReleaseIfHeap();
    uint8_t* at = sp + 16 * argc - 16;
    std::memcpy(at, static_cast<void*>(result), 16);
    VM_SetUnset(result);
    return at;
}

uint8_t* CallBuiltin(int32_t id, int argc, uint8_t* sp, VMFrame* frame) {
    const RFunction* function = Code_Function_Entry(id);
    if (!function || !function->m_routine) {
        VM_Error(frame, "DoCall :: Execution Engine - builtin %d does not exist", id);
        return sp;
    }
    RValue result;
    result.SetUndefined();
    frame->sp = sp + 16 * argc;
    {
        GCRootsScope roots(frame->locals);
        RunningBuiltinScope running(function);
        StackTraceFrame trace(function->m_name, -1);
        Native_CallBuiltin(function->m_routine, function->m_argc, result, frame->self, frame->other, argc,
                           VM_ValueAt(sp));
    }
    g_VMCurrentFrame = frame;
    if (Unwinding()) {
        result.SetUndefined();
        return sp;
    }
    return ReplaceArguments(sp, argc, &result);
}

uint8_t* CallScriptId(int32_t id, int argc, uint8_t* sp, VMFrame* frame) {
    CScript* script = Script_GetByIndex(id - FUNCTION_ID_SCRIPT_BASE);
    CCode* code = script ? script->GetCode() : nullptr;
    if (script && (!code || !code->m_pVM) && script->m_pEntry) {
        // A script that exists only as compiled code runs natively.
        RValue result;
        result.SetUndefined();
        frame->sp = sp + 16 * argc;
        Script_Perform(id, frame->self, frame->other, argc, &result, VM_ValueAt(sp));
        g_VMCurrentFrame = frame;
        return ReplaceArguments(sp, argc, &result);
    }
    return VM_CallScript(code, argc, sp, frame, nullptr);
}

uint8_t* CallExtension(int32_t id, int argc, uint8_t* sp, VMFrame* frame) {
    RValue result;
    result.SetUndefined();
    std::vector<RValue*> pointers((size_t)argc + 1);
    for (int i = 0; i < argc; ++i) pointers[(size_t)i] = VM_ValueAt(sp + 16 * i);
    frame->sp = sp + 16 * argc;
    VM_CallExtensionFunction(frame->self, frame->other, &result, argc, id, pointers.data());
    g_VMCurrentFrame = frame;
    return ReplaceArguments(sp, argc, &result);
}

uint8_t* CallById(int32_t id, int argc, uint8_t* sp, VMFrame* frame) {
    if (id == 499999 && argc > 0) {
        RValue* top = VM_ValueAt(sp);
        id = RValue_ToInt32(top);
        top->ReleaseIfHeap();
        sp += 16;
        --argc;
    }
    if (id >= 0 && id < FUNCTION_ID_SCRIPT_BASE) return CallBuiltin(id, argc, sp, frame);
    if (id >= FUNCTION_ID_EXTENSION_BASE) return CallExtension(id, argc, sp, frame);
    if (id >= FUNCTION_ID_SCRIPT_BASE) return CallScriptId(id, argc, sp, frame);
    VM_Error(frame, "DoCall :: Execution Engine - function id %d is not callable", id);
    return sp;
}

// The self a call of a function object runs with.
CInstance* ChooseSelf(CScriptRef* function, const RValue& selfValue, VMFrame* frame, bool* failed) {
    *failed = false;
    if (function && function->m_boundSelf.Kind() == VALUE_STRUCT && function->m_boundSelf.pObj)
        return reinterpret_cast<CInstance*>(function->m_boundSelf.pObj);
    uint32_t kind = selfValue.Kind();
    if (kind == VALUE_PTR || kind == VALUE_STRUCT) return reinterpret_cast<CInstance*>(selfValue.pObj);
    if (kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
        kind == VALUE_REF) {
        int32_t id = RValue_ToInt32(&selfValue);
        CInstance* instance = Instance_FirstOfTarget(frame->self, frame->other, id);
        if (!instance) *failed = true;
        return instance;
    }
    return frame->self;
}

uint8_t* CallValue(uint32_t word, uint8_t* sp, VMFrame* frame) {
    int argc = VM_Immediate(word);
    if (argc < 0) argc = 0;
    RValue callee, selfValue;
    std::memcpy(static_cast<void*>(&callee), sp, 16);
    std::memcpy(static_cast<void*>(&selfValue), sp + 16, 16);
    VM_ValueAt(sp)->SetUndefinedNoRelease();
    VM_ValueAt(sp + 16)->SetUndefinedNoRelease();
    uint8_t* args = sp + 32;
    uint32_t kind = callee.Kind();
    RValue result;
    result.SetUndefined();

    if (kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
        kind == VALUE_REF) {
        int32_t index = RValue_ToInt32(&callee);
        bool valid = (index >= 0 && index < Code_Function_Count()) ||
                     (index >= FUNCTION_ID_SCRIPT_BASE && Script_Exists(index));
        if (!valid) {
            Error_Report("attempting to call invalid function with script index %d", index);
            return ReplaceArguments(args, argc, &result);
        }
        std::vector<RValue*> pointers((size_t)argc + 1);
        for (int i = 0; i < argc; ++i) pointers[(size_t)i] = VM_ValueAt(args + 16 * i);
        frame->sp = args + 16 * argc;
        VM_CallMethod(frame->self, frame->other, &result, argc, &callee, pointers.data());
        g_VMCurrentFrame = frame;
        return ReplaceArguments(args, argc, &result);
    }
    if (kind == VALUE_UNSET) {
        JS_ThrowReferenceError("Invalid callv target");
        return sp;
    }
    if (kind != VALUE_STRUCT || !callee.pObj || callee.pObj->m_kind != OBJECT_KIND_SCRIPTREF) {
        if (!g_VMBadRefsIgnore) Error_Report("Invalid callv target #2");
        return ReplaceArguments(args, argc, &result);
    }
    auto* function = static_cast<CScriptRef*>(callee.pObj);
    CCode* code = function->m_pScript ? function->m_pScript->GetCode() : nullptr;
    bool failed;
    CInstance* self = ChooseSelf(function, selfValue, frame, &failed);
    selfValue.ReleaseIfHeap();
    if (failed) {
        Error_Report("Unable to get object for index %d\n", RValue_ToInt32(&selfValue));
        return ReplaceArguments(args, argc, &result);
    }
    if (code && code->m_pVM) {
        // Bound arguments go in front of the given ones; the declared length pads.
        int bound = 0;
        RValue* boundArgs = nullptr;
        if (function->m_boundSelf.Kind() == VALUE_STRUCT) {
            RValue* list = JS_FindMember(function, "[[BoundArgs]]");
            if (list && list->Kind() == VALUE_ARRAY && list->pArray) {
                bound = list->pArray->m_length;
                boundArgs = list->pArray->m_elements;
            }
        }
        int length = JS_FunctionLength(function);
        int total = argc + bound;
        int padded = length > total ? length : total;
        int32_t extra = 16 * (padded - argc);
        while (args - frame->page < VM_STACK_RESERVE + extra + (int32_t)sizeof(VMFrameHeader)) {
            int32_t before = frame->pageSize;
            args = VM_EnsureStack(args - extra, frame) + extra;
            if (frame->pageSize == before) break;
        }
        uint8_t* base = args - 16 * bound;
        for (int i = 0; i < bound; ++i) {
            RValue* slot = new (base + 16 * i) RValue();
            RValue_Copy(slot, &boundArgs[i]);
        }
        uint8_t* start = base;
        if (padded > total) {
            start = base - 16 * (padded - total);
            std::memmove(start, base, (size_t)(16 * total));
            for (int i = total; i < padded; ++i) VM_ValueAt(start + 16 * i)->SetUndefinedNoRelease();
        }
        QVObjectBase* locals = nullptr;
        if (!code->HasFlag(CodeFlag::NoLocals)) {
            int largest = Code_Variable_LocalCount();
            locals = Code_NewLocals(largest > code->m_localCount ? largest : code->m_localCount);
            if (function->m_scope.Kind() == VALUE_STRUCT && function->m_scope.pObj)
                locals->SetPrototype(function->m_scope.pObj);
        }
        uint8_t* at = VM_CallScript(code, padded, start, frame, locals);
        frame->localsSupplied = locals && !code->HasFlag(CodeFlag::LocalsOutlive) ? 0 : 1;
        frame->self = self;
        g_CurrentArrayOwner = self;
        return at;
    }
    if (function->m_builtin || function->m_compiled || code) {
        GCRootsScope roots(frame->locals);
        frame->sp = args + 16 * argc;
        JS_CallFunctionObject(self, frame->other, &result, function, argc, VM_ValueAt(args));
        g_VMCurrentFrame = frame;
        if (Unwinding()) return sp;
        return ReplaceArguments(args, argc, &result);
    }
    Error_Report("Invalid callv target #1");
    return sp;
}

}  // namespace

uint8_t* DoBranch(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame) {
    CountBranch();
    Branch(word, frame);
    return sp;
}

uint8_t* DoBranchTrue(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame) {
    CountBranch();
    int32_t condition = VM_Read<int32_t>(sp);
    if (condition != 0) Branch(word, frame);
    return sp + 4;
}

uint8_t* DoBranchFalse(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame) {
    CountBranch();
    int32_t condition = VM_Read<int32_t>(sp);
    if (condition == 0) Branch(word, frame);
    return sp + 4;
}

uint8_t* DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame) {
    switch (VM_Type1(word)) {
        case VM_TYPE_INT32: {
            int argc = VM_Immediate(word);
            return CallById(VM_Read<int32_t>(operand), argc < 0 ? 0 : argc, sp, frame);
        }
        case VM_TYPE_VARIABLE:
            return CallValue(word, sp, frame);
        default:
            VM_Error(frame, "DoCall :: Execution Engine type error");
            return sp;
    }
}

uint8_t* VM_CallBuiltinShortcut(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame) {
    int argc = VM_Immediate(word);
    return CallBuiltin(VM_Read<int32_t>(operand), argc < 0 ? 0 : argc, sp, frame);
}

uint8_t* VM_CallScriptShortcut(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame) {
    int argc = VM_Immediate(word);
    return CallScriptId(VM_Read<int32_t>(operand), argc < 0 ? 0 : argc, sp, frame);
}

uint8_t* DoRet(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame) {
    int type = VM_Type1(word);
    if (type == VM_TYPE_INT16) {
        sp = VM_PushUndefined(sp);
        type = VM_TYPE_VARIABLE;
    }
    if (frame->callDepth == 0) {
        if (type != VM_TYPE_VARIABLE && g_VMItemSize[type] > 0) {
            // The result leaves as a value whatever its item type.
            RValue value;
            VM_LoadTypedValue(&value, type, sp);
            value.flags = 0;
            uint8_t* at = sp + g_VMItemSize[type] - 16;
            std::memcpy(at, &value, 16);
            value.kind = VALUE_UNDEFINED;
            sp = at;
        }
        frame->pc = frame->codeSize;
        return sp;
    }
    int32_t size = g_VMItemSize[type];
    uint8_t item[16] = {};
    if (size > 0) std::memcpy(item, sp, (size_t)size);
    uint8_t* above = VM_PopFrame(sp, frame);
    uint8_t* at = above - (size > 0 ? size : 16);
    if (size > 0)
        std::memcpy(at, item, (size_t)size);
    else
        VM_ValueAt(at)->SetUndefinedNoRelease();
    return at;
}

uint8_t* DoExit(uint32_t, uint8_t* sp, const uint8_t*, VMFrame* frame) {
    if (frame->callDepth == 0) {
        frame->pc = frame->codeSize;
        return sp;
    }
    return VM_PushUndefined(VM_PopFrame(sp, frame));
}

// ---- With-blocks ----
// The record left on the stack: one pointer to a WithIterator (the saved self
// and other, and the instances still to visit).

namespace {

WithIterator* NewIterator() {
    void* memory = MemoryManager::Alloc(sizeof(WithIterator), kExecFile, __LINE__, true);
    return new (memory) WithIterator();
}

void FreeIterator(WithIterator* iterator) {
    iterator->~WithIterator();
    MemoryManager::Free(iterator);
}

uint8_t* LeaveWith(uint8_t* sp, VMFrame* frame) {
    auto* iterator = VM_Read<WithIterator*>(sp);
    if (iterator) {
        VM_WithEnd(iterator, &frame->self, &frame->other);
        FreeIterator(iterator);
    }
    g_CurrentArrayOwner = frame->self;
    return sp + 8;
}

}  // namespace

uint8_t* DoPushEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame) {
    WithIterator* iterator = NewIterator();
    int begun;
    if (VM_Type2(word) & 8) {
        RValue* value = VM_ValueAt(sp);
        if (value->Kind() != VALUE_STRUCT) {
            FreeIterator(iterator);
            VM_Error(frame, "FOo");
            return sp;
        }
        RValue target;
        std::memcpy(static_cast<void*>(&target), value, 16);
        sp += 16;
        begun = VM_WithBegin(iterator, &frame->self, &frame->other, &target);
        target.kind = VALUE_UNDEFINED;
    } else {
        int32_t code = VM_Read<int32_t>(sp);
        sp += 4;
        if (code == -7 || code == -5) {
            FreeIterator(iterator);
            VM_Error(frame, code == -7 ? "Cannot use local in with statement"
                                       : "Cannot use global in with statement");
            return sp;
        }
        RValue target;
        if (code == -9) {
            std::memcpy(static_cast<void*>(&target), sp, 16);
            VM_ValueAt(sp)->SetUndefinedNoRelease();
            sp += 16;
        } else {
            target.v64 = 0;
            target.v32 = code;
            target.flags = 0;
            target.kind = VALUE_INT32;
        }
        begun = VM_WithBegin(iterator, &frame->self, &frame->other, &target);
        if (code == -9) target.ReleaseIfHeap();
        target.kind = VALUE_UNDEFINED;
    }
    sp -= 8;
    VM_Write(sp, iterator);
    g_CurrentArrayOwner = frame->self;
    if (begun <= 0) VM_JumpTo(frame, (int64_t)frame->currentInstruction + 4 * (int64_t)VM_BranchOffset(word));
    if (begun <= 0) {
        // Nothing to visit: the block's DoPopEnv finds no next instance.
        VM_WithFree(iterator);
        iterator->array = nullptr;
        iterator->cursor = nullptr;
    }
    return sp;
}

uint8_t* DoPopEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame) {
    if (((word >> 16) & 0xff) == 0xF0) return LeaveWith(sp, frame);
    auto* iterator = VM_Read<WithIterator*>(sp);
    if (iterator && VM_WithNext(iterator, &frame->self)) {
        g_CurrentArrayOwner = frame->self;
        VM_JumpTo(frame, (int64_t)frame->currentInstruction + 4 * (int64_t)VM_BranchOffset(word));
        return sp;
    }
    return LeaveWith(sp, frame);
}

// ---- Extended instructions ----

namespace {

void* g_SavedArrayWriteOwner = nullptr;
void* g_CurrentArrayWriteOwner = nullptr;

// The array value an item names: the value itself or the one a pointer value points at.
RValue* ArrayOf(RValue* value) {
    if (value->Kind() == VALUE_PTR && value->ptr) return static_cast<RValue*>(value->ptr);
    return value;
}

// Pauses when a debugger is attached, then runs the instruction saved under
// the break word with all breakpoints disarmed.
uint8_t* Breakpoint(uint8_t* sp, VMFrame* frame) {
    uint8_t* address = frame->codeBytes + frame->currentInstruction;
    bool pauses = true;
    if (g_VMDebugLink.conditionalBreakpoints) {
        const VMBreakpoint* entry = Debug_FindBreakpoint(address);
        if (entry && entry->condition && g_VMDebugLink.evaluate) {
            double value = 0;
            pauses = !g_VMDebugLink.evaluate(entry->condition, entry->conditionLength, &value) || value > 0.5;
        }
    }
    Debug_DisarmBreakpoints();
    if (pauses && g_VMDebugLink.attached && g_VMDebugLink.waitWhilePaused)
        g_VMDebugLink.waitWhilePaused(frame);
    uint32_t word = VM_Read<uint32_t>(address);
    frame->pc = frame->currentInstruction;
    if (word != VM_BREAK_WORD && frame->pc + VM_InstructionLength(word) <= frame->codeSize) {
        frame->pc += VM_InstructionLength(word);
        frame->nextHandler = frame->offsetMap[frame->currentInstruction / 4] + 1;
        sp = g_VMHandlers[VM_Handler(word)](word, sp, address + 4, frame);
    } else {
        frame->pc += 4;
    }
    Debug_ArmBreakpoints();
    return sp;
}

}  // namespace

uint8_t* DoBreak(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame) {
    if ((word >> 24) != 0xFF) return DoPopNull(word, sp, operand, frame);
    int32_t kind = VM_Immediate(word);
    switch (kind) {
        case 0:
            return Breakpoint(sp, frame);
        case -1: {
            int32_t index = VM_Read<int32_t>(sp);
            if (index < 0)
                VM_Error(frame, "Array index must be positive");
            else if (index >= 32000)
                VM_Error(frame, "Array index must be < %d", 32000);
            return sp;
        }
        case -2: {
            int32_t index = VM_Read<int32_t>(sp);
            RValue* holder = VM_ValueAt(sp + 4);
            RValue result;
            ArrayBoundsError.pending = 0;
            bool ok =
                RValue_GetArrayElement(&result, ArrayOf(holder), AsObject(frame->self), index, false, false);
            if (!ok && ArrayBoundsError.pending) {
                VM_Error(frame, "Variable Index [%d] out of range [%d]", ArrayBoundsError.index,
                         ArrayBoundsError.length);
                return sp;
            }
            holder->ReleaseIfHeap();
            uint8_t* at = sp + 4;
            std::memcpy(at, &result, 16);
            result.kind = VALUE_UNDEFINED;
            return at;
        }
        case -3: {
            int32_t index = VM_Read<int32_t>(sp);
            RValue* pointer = VM_ValueAt(sp + 4);
            RValue* value = VM_ValueAt(sp + 20);
            if (pointer->Kind() != VALUE_PTR || !pointer->ptr) {
                Error_Report("Array setup incorrect");
                return sp + 36;
            }
            ArrayBoundsError.pending = 0;
            {
                GCRootsScope roots(static_cast<QVObjectBase*>(g_CurrentArrayWriteOwner));
                RValue_SetArrayElement(static_cast<RValue*>(pointer->ptr), value, AsObject(frame->self),
                                       index);
            }
            value->ReleaseIfHeap();
            if (ArrayBoundsError.pending)
                VM_Error(frame, "Variable Index [%d] out of range [%d]", ArrayBoundsError.index,
                         ArrayBoundsError.length);
            return sp + 36;
        }
        case -4: {
            int32_t index = VM_Read<int32_t>(sp);
            RValue* holder = VM_ValueAt(sp + 4);
            RValue* array = ArrayOf(holder);
            if (array->Kind() != VALUE_ARRAY || !array->pArray) {
                VM_Error(frame, "variable is not an array");
                return sp;
            }
            if (index < 0) {
                VM_Error(frame, "Variable Index [%d] out of range [%d]", index, array->pArray->m_length);
                return sp;
            }
            RValueArray* record = array->pArray;
            if (!record->m_ownerToken) record->m_ownerToken = g_CurrentArrayOwner;
            if (record->m_length < index + 1 && !Array_Grow(record, (int64_t)index + 1)) return sp;
            RValue* element = &record->m_elements[index];
            if (element->Kind() != VALUE_ARRAY) Variable_MakeEmptyArray(element, record->m_owner);
            holder->ReleaseIfHeap();
            holder->ptr = element;
            holder->flags = 0;
            holder->kind = VALUE_PTR;
            g_CurrentArrayWriteOwner = record->m_owner;
            return sp + 4;
        }
        case -5:
            g_CurrentArrayOwner = reinterpret_cast<void*>((intptr_t)VM_Read<int32_t>(sp));
            return sp + 4;
        case -6: {
            QVObjectBase* statics = frame->code ? frame->code->m_pStaticStruct : nullptr;
            RValue* marker = statics ? statics->FindMember(99999) : nullptr;
            return VM_PushInt32(sp, marker && marker->Kind() != VALUE_UNSET ? 1 : 0);
        }
        case -7: {
            if (!frame->code) return sp;
            if (!frame->code->m_pStaticStruct) frame->code->m_pStaticStruct = Code_NewStaticStruct();
            RValue one(1.0);
            RValue_Copy(frame->code->m_pStaticStruct->GetMemberRef(99999), &one);
            return sp;
        }
        case -8:
            g_SavedArrayWriteOwner = g_CurrentArrayWriteOwner;
            return sp;
        case -9:
            g_CurrentArrayWriteOwner = g_SavedArrayWriteOwner;
            g_SavedArrayWriteOwner = nullptr;
            return sp;
        case -10: {
            RValue* value = VM_ValueAt(sp);
            uint32_t k = value->Kind();
            bool none = k == VALUE_UNDEFINED || (k == VALUE_PTR && !value->ptr);
            return VM_PushInt32(sp, none ? 1 : 0);
        }
        case -11: {
            sp -= 16;
            RValue* value = new (sp) RValue();
            value->InitAssetRef(VM_Read<uint32_t>(operand));
            return sp;
        }
        default:
            VM_Error(frame, "Unhandled break instruction %08x", (uint32_t)(uint16_t)kind);
            return sp;
    }
}

void Method_Call(CInstance* self, CInstance* other, RValue* result, const RValue* callee, int argc,
                 RValue* args) {
    if (callee->Kind() == VALUE_STRUCT && callee->pObj && callee->pObj->m_kind == OBJECT_KIND_SCRIPTREF) {
        JS_CallFunctionObject(self, other, result, static_cast<CScriptRef*>(callee->pObj), argc, args);
        return;
    }
    result->ReleaseIfHeap();
    VM_SetNumber(result, 1);
}
