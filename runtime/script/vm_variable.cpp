// Reading and writing variables by reference and scope for the interpreter.
// Every read produces a value item that starts unset; every write consumes
// the value built from the popped item.
#include "runtime/script/vm_variable.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "runtime/core/array.h"
#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/instance.h"
#include "runtime/core/js_convert.h"
#include "runtime/core/js_object.h"
#include "runtime/core/object.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/code.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/instance_select.h"
#include "runtime/script/js_exception.h"
#include "runtime/script/script_world.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_global.h"
#include "runtime/script/vm_exec.h"
#include "runtime/script/vm_interp.h"
#include "runtime/script/vm_items.h"

namespace {

// Finds the storage that a variable reference names and reads or writes it. Decode first takes the
// index, scope and target off the stack; VM_PushVariable and VM_StoreVariable then branch on the
// scope to globals, locals, statics, arguments, instances or containers. Both clear
// g_VariableInstanceNotFound and ArrayBoundsError before the access and look at the bounds error
// afterwards to choose a message, so nothing may reset it in between. Values taken off the stack
// are moved, not copied, and their old slots marked undefined. VM_StoreLocal is a shorter path for
// locals alone.
QVObjectBase* AsObject(CInstance* instance) {
    return reinterpret_cast<QVObjectBase*>(instance);
}

// The builtin-variable index of argument_relative (the argument family follows it).
int ArgumentRelativeIndex() {
    int index = Variable_BuiltIn_Find("argument_relative");
    // Callers add up to 2 to this index, so the fallback is the largest value that cannot
    // overflow; with it no ordinary slot counts as an argument.
    return index >= 0 ? index : INT_MAX - 2;
}

// Slots from 100000 up belong to script variables and lower ones to builtins, so a builtin slot is
// never looked up as a declared global.
bool IsDeclaredGlobal(int32_t slot) {
    return slot >= 100000 && Variable_Global_IsDeclared(slot) != 0;
}

// A decoded reference with what was popped for it.
struct Reference {
    int32_t slot = 0;
    // INT_MIN stands for "no index": the whole variable is meant, not an element.
    int32_t index = INT_MIN;
    int32_t scope = 0;
    bool writeMode = false;
    // Set only for reads that have both bit 31 and bit 28; passed on to the element getters.
    bool grow = false;
    RValue target;  // -9: the target; -10: the container
    RValue key;     // -10: the key
};

// Pops what the reference needs; forRead: bits 31 and 28 together pop an index too.
uint8_t* Decode(uint32_t reference, uint32_t word, uint8_t* sp, bool forRead, Reference* r) {
    // The low 27 bits are the slot; bit 28 is write mode, 29 puts the scope in the instruction
    // word, 30 shifts the scope, and 31 means no ordinary index. For example, 0xA0000005 is slot 5
    // with its scope in the word, and no index or scope is popped.
    r->slot = (int32_t)(reference & 0x7ffffff);
    r->writeMode = (reference & 0x10000000u) != 0;
    if (!(reference & 0x80000000u)) {
        r->index = VM_Read<int32_t>(sp);
        // The index lies above the scope, so it must be taken first.
        sp += 4;
    } else if (forRead && r->writeMode) {
        r->index = VM_Read<int32_t>(sp);
        sp += 4;
        r->grow = true;
    }
    if (reference & 0x20000000u) {
        // With bit 29 set, the scope is the signed low half of the instruction word and takes no
        // stack space.
        r->scope = VM_Immediate(word);
    } else {
        r->scope = VM_Read<int32_t>(sp);
        sp += 4;
    }
    // The shift comes before the scope is compared: 3 becomes 100003 and is handled as an id by
    // the default branches.
    if (reference & 0x40000000u) r->scope += 100000;
    if (r->scope == VM_SCOPE_STACK_TARGET) {
        std::memcpy(static_cast<void*>(&r->target), sp, 16);
        // r->target now owns the data; without this mark the old slot would still name it.
        VM_ValueAt(sp)->SetUndefinedNoRelease();
        sp += 16;
    } else if (r->scope == VM_SCOPE_STACK_CONTAINER) {
        std::memcpy(static_cast<void*>(&r->target), sp, 16);
        VM_ValueAt(sp)->SetUndefinedNoRelease();
        // The container is on top and its key 16 bytes below, so 32 bytes are popped in all.
        std::memcpy(static_cast<void*>(&r->key), sp + 16, 16);
        VM_ValueAt(sp + 16)->SetUndefinedNoRelease();
        sp += 32;
    }
    return sp;
}

// Only chooses the wording of the report when an id finds no instance.
bool IsIdKind(uint32_t kind) {
    return kind == VALUE_NUMBER || kind == VALUE_STRING || kind == VALUE_INT32 || kind == VALUE_INT64 ||
           kind == VALUE_BOOL || kind == VALUE_REF;
}

// The object a stack target names; null with *ignored set when a bad
// reference was dropped, null otherwise after a report.
QVObjectBase* StackTargetObject(const RValue& target, const Reference& r, VMFrame* frame, bool* ignored,
                                bool container) {
    *ignored = false;
    uint32_t kind = target.Kind();
    // The pointer may be null here; this is the one null result that leaves *ignored false, so
    // callers test the object as well.
    if (kind == VALUE_PTR || kind == VALUE_STRUCT) return target.pObj;
    if (kind == VALUE_UNDEFINED || kind == VALUE_UNSET) {
        // With the setting on, the bad reference is dropped without a report. Otherwise it is
        // reported below, and *ignored is still set so the caller adds no second message.
        if (g_VMBadRefsIgnore) {
            *ignored = true;
            return nullptr;
        }
        const char* format = container ? "Variable %s[%s](%d, %d) cannot be resolved."
                                       : "Variable %s.%s(%d, %d) cannot be resolved.";
        char message[512];
        std::snprintf(message, sizeof message, format, kind == VALUE_UNSET ? "<unset>" : "undefined",
                      VM_SlotName(r.slot), r.slot, r.index);
        // An unset target raises a script reference error, an undefined one a runtime error; both
        // carry the same text.
        if (kind == VALUE_UNSET)
            JS_ThrowReferenceError(message);
        else
            Error_Report("%s", message);
        *ignored = true;
        return nullptr;
    }
    // Other kinds are read as an instance or object id, and only the first instance found is used.
    int32_t id = RValue_ToInt32(&target);
    CInstance* instance = Instance_FirstOfTarget(frame->self, frame->other, id);
    if (!instance) {
        if (IsIdKind(kind))
            Error_Report("Unable to find instance for object index %d", id);
        else
            Error_Report("Unable to get object for index %d\n", id);
        *ignored = true;
        return nullptr;
    }
    return AsObject(instance);
}

// The statics are created at the first access and kept on the code object, so later runs of the
// same code find the same values. Returns null when the frame has no code.
QVObjectBase* StaticStruct(VMFrame* frame) {
    CCode* code = frame->code;
    if (!code) return nullptr;
    if (!code->m_pStaticStruct) code->m_pStaticStruct = Code_NewStaticStruct();
    return code->m_pStaticStruct;
}

// Reads a member's value or element into result.
bool ReadSlotValue(RValue* holder, QVObjectBase* owner, VMFrame* frame, const Reference& r, RValue* result) {
    // Without an index the whole value is copied, arrays included.
    if (r.index == INT_MIN) {
        RValue_Copy(result, holder);
        return true;
    }
    (void)owner;
    return RValue_GetArrayElement(result, holder, AsObject(frame->self), r.index, r.writeMode, r.grow);
}

// The argument variables (scope -15): true with *value naming the argument
// (null: outside the arguments), false for a slot that is not one.
bool ArgumentOf(const Reference& r, RValue** value, int32_t* element) {
    // Slot numbers are read relative to the argument_relative index. If that is 50, slot 51 with
    // index 2 names argument 2 as a whole, and slot 54 with index 7 names element 7 of argument 2.
    // Slot 50 itself is not accepted.
    int rel = ArgumentRelativeIndex();
    int32_t number;
    *element = INT_MIN;
    if (r.slot == rel + 1) {
        number = r.index;
    } else if (r.slot > rel + 1) {
        number = r.slot - (rel + 2);
        *element = r.index;
    } else {
        return false;
    }
    *value = number >= 0 && number < g_VMArgCount ? &g_VMArgs[number] : nullptr;
    return true;
}

// The value an enclosing-function argument reference names (-13), or null.
RValue* EnclosingArgument(VMFrame* frame, int32_t slot) {
    // The low byte is the argument's position and the next byte the number of functions outward:
    // slot 0x0102 is argument 2, one level out. Level 0 is the running call and uses g_VMArgs
    // directly.
    int position = slot & 0xff;
    int levels = (slot >> 8) & 0xff;
    if (levels == 0) return position < g_VMArgCount ? &g_VMArgs[position] : nullptr;
    QVObjectBase* locals = frame->locals;
    // Each level is one step along the prototype chain of the locals; a chain that ends early
    // gives null.
    for (int i = 0; i < levels && locals; ++i) locals = locals->m_pPrototype;
    if (!locals || !locals->m_pSlots || locals->m_slotCount == 0) return nullptr;
    // The outer arguments are found by position: slot 0 of those locals must be a struct, and slot
    // 1 of that struct the array. Each step is checked, so a different layout gives null.
    RValue* argumentsObject = &locals->m_pSlots[0];
    if (argumentsObject->Kind() != VALUE_STRUCT || !argumentsObject->pObj) return nullptr;
    QVObjectBase* object = argumentsObject->pObj;
    if (!object->m_pSlots || object->m_slotCount < 2) return nullptr;
    RValue* array = &object->m_pSlots[1];
    return RValue_ArrayElementPtr(array, position);
}

const char* TargetName(VMFrame* frame, int32_t scope, int32_t slot) {
    const char* name = Variable_GetTargetName(frame->self, frame->other, scope, slot);
    return name ? name : "<unknown>";
}

}  // namespace

// Names a slot for messages. The split at 100000 picks the table, and a missing name gives
// "<unknown>", so the result can go straight to a format string.
const char* VM_SlotName(int32_t slot) {
    const char* name = slot >= 100000 ? Code_Variable_GetName(slot) : Variable_BuiltIn_GetName(slot);
    return name ? name : "<unknown>";
}

bool VM_BuiltinGet(int index, CInstance* self, int arrayIndex, RValue* out) {
    return Variable_BuiltIn_Get(self, index, arrayIndex, out);
}

// Replaces the reference parts on the stack with one 16-byte value. Each return path, errors
// included, leaves that item in place, so the stack depth does not depend on success.
uint8_t* VM_PushVariable(uint32_t reference, uint32_t word, uint8_t* sp, VMFrame* frame) {
    Reference r;
    sp = Decode(reference, word, sp, true, &r);
    // The result may land on the slots the target and key came from. That loses nothing, since
    // Decode has already moved them into r.
    sp -= 16;
    RValue* result = new (sp) RValue();
    GCRootsScope roots(frame->locals);
    g_VariableInstanceNotFound = false;
    // Tested after the switch, so a bounds error from an earlier access must not remain.
    ArrayBoundsError.pending = 0;
    bool ok = false;
    bool checkUnset = true;
    switch (r.scope) {
        case VM_SCOPE_SELF:
        case VM_SCOPE_OTHER: {
            CInstance* target = r.scope == VM_SCOPE_SELF ? frame->self : frame->other;
            ok = target &&
                 Variable_GetValueDirect(AsObject(target), r.slot, r.index, result, r.writeMode, r.grow);
            break;
        }
        case VM_SCOPE_GLOBAL:
            ok = Variable_Global_GetVar(r.slot, r.index, result, r.writeMode, r.grow);
            break;
        case VM_SCOPE_BUILTIN:
            // A declared global comes first. Slots from argument_relative up to the builtin
            // maximum use the builtin getter, and the remaining slots are read as members of self.
            if (IsDeclaredGlobal(r.slot))
                ok = Variable_Global_GetVar(r.slot, r.index, result, r.writeMode, r.grow);
            else if (r.slot < ArgumentRelativeIndex() || r.slot > BUILTIN_VARIABLE_INDEX_MAX)
                ok = frame->self && Variable_GetValueDirect(AsObject(frame->self), r.slot, r.index, result,
                                                            r.writeMode, r.grow);
            else
                ok = Variable_BuiltIn_Get(frame->self, r.slot, r.index, result);
            break;
        case VM_SCOPE_LOCAL:
            if (frame->locals)
                ok = ReadSlotValue(frame->locals->GetMemberRef(r.slot), frame->locals, frame, r, result);
            break;
        case VM_SCOPE_IMPLICIT:
            // A local that exists and is set hides a member of self with the same slot. An unset
            // local falls through to self.
            if (r.slot >= 100000 && frame->locals) {
                RValue* local = Variable_FindOwnMember(frame->locals, r.slot);
                if (local && local->Kind() != VALUE_UNSET) {
                    ok = ReadSlotValue(local, frame->locals, frame, r, result);
                    break;
                }
            }
            ok = frame->self &&
                 Variable_GetValueDirect(AsObject(frame->self), r.slot, r.index, result, r.writeMode, r.grow);
            break;
        case VM_SCOPE_STACK_TARGET: {
            bool ignored;
            QVObjectBase* object = StackTargetObject(r.target, r, frame, &ignored, false);
            if (ignored) {
                // The bad reference has been dealt with, so the read gives undefined and skips the
                // checks after the switch.
                result->SetUndefinedNoRelease();
                return sp;
            }
            ok = object && Variable_GetValueDirect(object, r.slot, r.index, result, r.writeMode, r.grow);
            break;
        }
        case VM_SCOPE_STACK_CONTAINER: {
            uint32_t kind = r.target.Kind();
            if (kind == VALUE_ARRAY) {
                // The key serves as the index; the slot of the reference plays no part for arrays
                // and objects.
                ok = RValue_GetArrayElement(result, &r.target, AsObject(frame->self),
                                            Real_ToInt32(RValue_ToReal(&r.key)), r.writeMode, r.grow);
            } else if (kind == VALUE_PTR || kind == VALUE_STRUCT) {
                QVObjectBase* object = r.target.pObj;
                RValue found;
                // An object of class "Array" is read by element, any other object by the key's
                // text as a property name.
                if (object && object->m_className && std::strcmp(object->m_className, "Array") == 0) {
                    if (JS_GetElement(&r.target, &r.key, &found)) RValue_Copy(result, &found);
                    // Keeps the destructor of found from releasing data that this code treats as
                    // borrowed.
                    found.kind = VALUE_UNSET;
                } else if (object) {
                    RValue name;
                    if (JS_ToString(&name, &r.key) == 0)
                        JS_GetPropertyValue(object, result, name.CStrOrEmpty());
                }
                // Success even if the property is absent or the key has no text form; the unset
                // result becomes undefined below.
                ok = true;
            } else {
                bool ignored;
                QVObjectBase* object = StackTargetObject(r.target, r, frame, &ignored, true);
                if (ignored) {
                    result->SetUndefinedNoRelease();
                    return sp;
                }
                ok = object && Variable_GetValueDirect(object, r.slot, r.index, result, r.writeMode, r.grow);
            }
            // Reading a missing element or property of a container gives undefined, not the "not
            // set" error that a plain variable would raise.
            if (ok && result->kind == VALUE_UNSET) result->SetUndefinedNoRelease();
            break;
        }
        case VM_SCOPE_ENCLOSING_ARGUMENT: {
            RValue* value = EnclosingArgument(frame, r.slot);
            // An enclosing argument that cannot be found reads as undefined; writing to one is an
            // error.
            if (value)
                RValue_Copy(result, value);
            else
                result->SetUndefinedNoRelease();
            ok = true;
            break;
        }
        case VM_SCOPE_UNSET:
            ok = true;
            // This scope yields the unset value itself, so the check after the switch must be
            // skipped.
            checkUnset = false;
            break;
        case VM_SCOPE_ARGUMENTS: {
            RValue* value;
            int32_t element;
            // A slot outside the argument family leaves ok false and ends in the general "Variable
            // Get" error.
            if (!ArgumentOf(r, &value, &element)) break;
            ok = true;
            // An argument that was not passed reads as undefined: with g_VMArgCount 2, argument 2
            // gives no error.
            if (!value)
                result->SetUndefinedNoRelease();
            else if (element == INT_MIN)
                RValue_Copy(result, value);
            else
                ok = RValue_GetArrayElement(result, value, AsObject(frame->self), element, r.writeMode,
                                            r.grow);
            break;
        }
        case VM_SCOPE_STATIC: {
            QVObjectBase* statics = StaticStruct(frame);
            if (statics) ok = ReadSlotValue(statics->GetMemberRef(r.slot), statics, frame, r, result);
            break;
        }
        case VM_SCOPE_NOONE:
            // No lookup is made; the flag selects the "unable to find any instance" message below.
            g_VariableInstanceNotFound = true;
            break;
        default:
            // Scopes not named above are passed on as an id for the lookup.
            ok = Variable_TryGetValueById(r.scope, r.slot, r.index, result, r.writeMode, r.grow);
            break;
    }
    if (ok) {
        // The lookup worked but the variable has no value yet. The error is raised and the unset
        // item stays on the stack.
        if (checkUnset && result->kind == VALUE_UNSET)
            VM_Error(frame, "Variable %s.%s(%d, %d) not set before reading it.",
                     TargetName(frame, r.scope, r.slot), VM_SlotName(r.slot), r.slot, r.index);
        return sp;
    }
    // The bounds error is tested first because it is the more specific; the message for a missing
    // instance comes next and the general one last.
    if (ArrayBoundsError.pending) {
        VM_Error(frame, "Push :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                 ArrayBoundsError.index, ArrayBoundsError.length, r.scope, VM_SlotName(r.slot), r.slot,
                 r.index);
    } else if (g_VariableInstanceNotFound) {
        const char* name = g_ScriptWorld.objectName(r.scope);
        VM_Error(frame, "Unable to find any instance for object index '%d' name '%s'", r.scope,
                 name ? name : "<undefined>");
    } else {
        int32_t scope = r.scope;
        // Only the message changes: for a real instance it shows the instance's id in place of the
        // scope code.
        if (scope == VM_SCOPE_SELF && frame->self && AsObject(frame->self)->m_kind == OBJECT_KIND_INSTANCE)
            scope = frame->self->m_id;
        VM_Error(frame, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", scope, VM_SlotName(r.slot),
                 r.slot, r.index);
    }
    return sp;
}

void VM_StoreLocal(VMFrame* frame, int32_t slot, int32_t index, RValue* value) {
    if (!frame->locals) {
        value->ReleaseIfHeap();
        return;
    }
    GCRootsScope roots(frame->locals);
    RValue* holder = frame->locals->GetMemberRef(slot);
    if (index == INT_MIN) {
        RValue_Copy(holder, value);
        // These kinds point to collected objects, so the collector is told that the locals now
        // refer to one.
        if (value->Kind() == VALUE_STRUCT || value->Kind() == VALUE_ARRAY)
            GC_WriteBarrier(frame->locals, value->pObj);
    } else {
        RValue_SetArrayElement(holder, value, AsObject(frame->self), index);
    }
    // The value counts as consumed; the caller's variable is left undefined after its content has
    // been stored.
    value->SetUndefined();
}

namespace {

// Stores a whole value or one element into a slot of owner. A whole store succeeds in every case;
// an element store fails only on a pending bounds error, which is why the caller clears that flag
// first.
bool StoreMember(QVObjectBase* owner, RValue* holder, VMFrame* frame, int32_t index, RValue* value) {
    GCRootsScope roots(owner);
    if (index == INT_MIN) {
        RValue_Copy(holder, value);
        if (value->Kind() == VALUE_STRUCT) GC_WriteBarrier(owner, value->pObj);
        return true;
    }
    RValue_SetArrayElement(holder, value, AsObject(frame->self), index);
    return !ArrayBoundsError.pending;
}

}  // namespace

// Stores given, or pops the value itself when given is null. In that case the value lies beneath
// the reference parts, so Decode must run before the pop. A delete is also encoded as a store, by
// the second type, and pushes a result where an assignment pushes nothing.
uint8_t* VM_StoreVariable(uint32_t reference, uint32_t word, uint8_t* sp, VMFrame* frame, RValue* given,
                          bool) {
    Reference r;
    sp = Decode(reference, word, sp, false, &r);
    RValue popped;
    RValue* value = given;
    if (!value) {
        int second = VM_Type2(word);
        if (second == VM_TYPE_DELETE) {
            // Delete: push what the deletion answers.
            bool answer = false;
            if (r.scope == VM_SCOPE_LOCAL) {
                RValue* local = frame->locals ? Variable_FindOwnMember(frame->locals, r.slot) : nullptr;
                // Worked out before the local is cleared: true if there was no such local or it
                // held no value, false if a value was there.
                answer = frame->locals &&
                         (!local || local->Kind() == VALUE_UNDEFINED || local->Kind() == VALUE_UNSET);
                if (local) {
                    local->SetUndefined();
                }
            } else if ((r.scope == VM_SCOPE_STACK_TARGET || r.scope == VM_SCOPE_STACK_CONTAINER) &&
                       r.target.kind == VALUE_UNSET) {
                JS_ThrowReferenceError("Cannot find variable to delete");
                return sp;
            } else if (r.scope == VM_SCOPE_STACK_CONTAINER && r.target.Kind() == VALUE_STRUCT &&
                       r.target.pObj && r.target.pObj->m_deleteProperty) {
                RValue name, out;
                if (JS_ToString(&name, &r.key) == 0)
                    r.target.pObj->m_deleteProperty(r.target.pObj, &out, name.CStrOrEmpty(), false);
                sp -= 16;
                std::memcpy(sp, &out, 16);
                // The bits of out now belong to the stack item, so its destructor must not release
                // them.
                out.kind = VALUE_UNDEFINED;
                return sp;
            }
            // Scopes without a branch above change nothing and answer false.
            sp -= 16;
            new (sp) RValue(answer);
            return sp;
        }
        if (!VM_PopAssignedValue(second, &sp, &popped)) {
            VM_Error(frame, "Pop :: Execution Engine");
            return sp;
        }
        value = &popped;
    }
    // For writes, bit 28 does nothing but clear this flag on the value before it is stored.
    if (reference & 0x10000000u) value->flags &= ~2u;
    bool ok = false;
    g_VariableInstanceNotFound = false;
    ArrayBoundsError.pending = 0;
    switch (r.scope) {
        case VM_SCOPE_SELF:
        case VM_SCOPE_OTHER: {
            CInstance* target = r.scope == VM_SCOPE_SELF ? frame->self : frame->other;
            ok = target && Variable_SetValueDirect(AsObject(target), r.slot, r.index, value);
            break;
        }
        case VM_SCOPE_GLOBAL:
            ok = Variable_Global_SetVar(r.slot, r.index, value);
            break;
        case VM_SCOPE_IMPLICIT:
            // Writes try a declared global and then self; unlike the read of this scope, they do
            // not look at the locals.
            if (IsDeclaredGlobal(r.slot))
                ok = Variable_Global_SetVar(r.slot, r.index, value);
            else
                ok = frame->self && Variable_SetValueDirect(AsObject(frame->self), r.slot, r.index, value);
            break;
        case VM_SCOPE_BUILTIN:
            if (IsDeclaredGlobal(r.slot)) {
                ok = Variable_Global_SetVar(r.slot, r.index, value);
            } else if (r.slot < ArgumentRelativeIndex() || r.slot > BUILTIN_VARIABLE_INDEX_MAX) {
                ok = frame->self && Variable_SetValueDirect(AsObject(frame->self), r.slot, r.index, value);
            } else {
                ok = Variable_BuiltIn_Set(frame->self, r.slot, r.index, value);
                if (!ok) {
                    Error_Report("unable to set built in variable %s\n", Variable_BuiltIn_GetName(r.slot));
                    // The failure has just been reported by name, so this prevents the general
                    // message at the end.
                    ok = true;
                }
            }
            break;
        case VM_SCOPE_LOCAL:
            if (frame->locals)
                ok = StoreMember(frame->locals, frame->locals->GetMemberRef(r.slot), frame, r.index, value);
            break;
        case VM_SCOPE_STATIC: {
            QVObjectBase* statics = StaticStruct(frame);
            if (statics) ok = StoreMember(statics, statics->GetMemberRef(r.slot), frame, r.index, value);
            break;
        }
        case VM_SCOPE_ARGUMENTS: {
            RValue* argument;
            int32_t element;
            // Writing to an argument that was not passed leaves ok false and is an error, where
            // reading it gives undefined.
            if (ArgumentOf(r, &argument, &element) && argument) {
                if (element == INT_MIN) {
                    RValue_Copy(argument, value);
                    ok = true;
                } else {
                    RValue_SetArrayElement(argument, value, AsObject(frame->self), element);
                    ok = !ArrayBoundsError.pending;
                }
            }
            break;
        }
        case VM_SCOPE_ENCLOSING_ARGUMENT: {
            RValue* argument = EnclosingArgument(frame, r.slot);
            if (!argument) {
                // The message splits the slot as the lookup does: position first, then the levels
                // outward.
                VM_Error(frame, "Unable to find any instance for argument scope '%d / %d'", r.slot & 0xff,
                         (r.slot >> 8) & 0xff);
                return sp;
            }
            RValue_Copy(argument, value);
            ok = true;
            break;
        }
        case VM_SCOPE_STACK_TARGET: {
            bool ignored;
            QVObjectBase* object = StackTargetObject(r.target, r, frame, &ignored, false);
            if (ignored) {
                // The write is dropped; the value is still cleared after the switch and no further
                // error is raised.
                ok = true;
                break;
            }
            ok = object && Variable_SetValueDirect(object, r.slot, r.index, value);
            break;
        }
        case VM_SCOPE_STACK_CONTAINER: {
            uint32_t kind = r.target.Kind();
            if (kind == VALUE_ARRAY) {
                RValue_SetArrayElement(&r.target, value, AsObject(frame->self),
                                       Real_ToInt32(RValue_ToReal(&r.key)));
                ok = !ArrayBoundsError.pending;
            } else if (kind == VALUE_STRUCT && r.target.pObj) {
                RValue name;
                if (JS_ToString(&name, &r.key) != 0) {
                    Error_Report("could not convert array-style access key to a string");
                    break;
                }
                QVObjectBase* object = r.target.pObj;
                RValue found;
                JS_GetProperty(object, &found, name.CStrOrEmpty());
                // A property that holds an accessor has its setter called with the value; JS_Put
                // is used only for the others.
                bool accessor = JS_IsAccessorProperty(&found);
                if (accessor) JS_CallAccessorSetter(frame->self, value, &found);
                // As in the read path, found is marked unset so that its destructor releases
                // nothing.
                found.kind = VALUE_UNSET;
                if (!accessor) JS_Put(object, value, name.CStrOrEmpty(), false);
                ok = true;
            } else if (!g_VMBadRefsIgnore) {
                Error_Report("Variable %s[%s](%d, %d) cannot be resolved.", RValue_KindName(&r.target),
                             VM_SlotName(r.slot), r.slot, r.index);
                ok = true;
            } else {
                ok = true;
            }
            break;
        }
        // These scopes name nothing that can be written, although VM_SCOPE_UNSET is valid for
        // reads.
        case VM_SCOPE_NOONE:
        case VM_SCOPE_UNSET:
        case -11:
        case -12:
            VM_Error(frame, "Pop :: Execution Error - Variable references invalid object (%d).%s", r.scope,
                     VM_SlotName(r.slot));
            return sp;
        default:
            // Ids from 0 up and the "all" scope go to the checked setter; the remaining negative
            // scopes name no object.
            if (r.scope >= 0 || r.scope == VM_SCOPE_ALL) {
                ok = Variable_SetValueByIdChecked(r.scope, r.slot, r.index, value);
            } else {
                VM_Error(frame, "Pop :: Execution Error - Variable references invalid object (%d).%s",
                         r.scope, VM_SlotName(r.slot));
                return sp;
            }
            break;
    }
    // Reached by failed stores as well, so the value is cleared either way; a value passed in by
    // the caller comes back undefined.
    value->SetUndefined();
    if (ok) return sp;
    // A bad index gets its own message with index and length; other failures share the general
    // one.
    if (ArrayBoundsError.pending)
        VM_Error(frame, "Pop :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                 ArrayBoundsError.index, ArrayBoundsError.length, r.scope, VM_SlotName(r.slot), r.slot,
                 r.index);
    else
        VM_Error(frame, "Pop :: Execution Error - Variable set failed %s - read only variable?",
                 VM_SlotName(r.slot));
    return sp;
}
