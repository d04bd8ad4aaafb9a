// Variable and stack instructions: pushes of constants and variables,
// assignment, discard and duplication.
#include <climits>
#include <new>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/object.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/code.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/vm_handlers.h"
#include "runtime/script/vm_interp.h"
#include "runtime/script/vm_items.h"
#include "runtime/script/js_exception.h"
#include "runtime/script/vm_variable.h"

namespace {

// The text of entry `index` of the game data's string table, or null for
// none; set by the loader.
const char* GameString(int32_t index) {
    return g_VMServices.gameString(index);
}

// Pushes an 8-byte slot holding a pointer to a new counted record, or a null pointer when there is
// no text. The slot owns the record, so whatever pops it must release it or take it over.
uint8_t* PushStringRecord(uint8_t* sp, const char* text, bool present) {
    sp -= 8;
    VM_Write(sp, present ? VM_NewStringRecord(text) : static_cast<RefCountedString*>(nullptr));
    return sp;
}

}  // namespace


// Pushes the constant or variable an instruction carries. The stack grows downward, so each case
// lowers sp by the item's size and then writes: 8 bytes for doubles, 64-bit integers and string
// records, 4 for the small types, 16 for a variable. An unhandled type leaves sp as it was.
uint8_t* Push(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame) {
    switch (VM_Type1(word)) {
        case VM_TYPE_DOUBLE:
        case VM_TYPE_INT64:
            sp -= 8;
            std::memcpy(sp, operand, 8);
            return sp;
        case VM_TYPE_FLOAT:
        case VM_TYPE_INT32:
        case VM_TYPE_BOOL:
            sp -= 4;
            std::memcpy(sp, operand, 4);
            return sp;
        case VM_TYPE_INT16:
            // The value sits in the instruction word, so the operand is not read; it takes a
            // 4-byte slot as an int32.
            return VM_PushInt32(sp, VM_Immediate(word));
        case VM_TYPE_STRING: {
            int32_t index = VM_Read<int32_t>(operand);
            // Index 0 means no string here and becomes a null record without asking the table; for
            // code strings below, 0 is an ordinary index.
            const char* text = index ? GameString(index) : nullptr;
            return PushStringRecord(sp, text, text != nullptr);
        }
        case VM_TYPE_CODE_STRING: {
            int32_t index = VM_Read<int32_t>(operand);
            const char* text = index >= 0 && index < g_VMCodeStringCount && g_VMCodeStrings
                                   ? g_VMCodeStrings[index]
                                   : nullptr;
            return PushStringRecord(sp, text, text != nullptr);
        }
        case VM_TYPE_VARIABLE:
            return VM_PushVariable(VM_Read<uint32_t>(operand), word, sp, frame);
        default:
            return sp;
    }
}

// Reads a whole local without decoding a scope or an index; only the low 27 bits of the reference
// count. A missing or unset local raises an error and nothing is pushed.
uint8_t* DoPushLocal(uint32_t, uint8_t* sp, const uint8_t* operand, VMFrame* frame) {
    int32_t slot = (int32_t)(VM_Read<uint32_t>(operand) & 0x7ffffff);
    RValue* value = frame->locals ? frame->locals->GetMemberRef(slot) : nullptr;
    if (!value || value->Kind() == VALUE_UNSET) {
        VM_Error(frame, "local variable %s(%d) not set before reading it.", VM_SlotName(slot), slot);
        return sp;
    }
    sp -= 16;
    // The slot may hold leftover bytes, so it must become a constructed value before RValue_Copy
    // writes to it.
    new (sp) RValue();
    RValue_Copy(VM_ValueAt(sp), value);
    return sp;
}

uint8_t* DoPushGlobal(uint32_t, uint8_t* sp, const uint8_t* operand, VMFrame* frame) {
    int32_t slot = (int32_t)(VM_Read<uint32_t>(operand) & 0x7ffffff);
    RValue* value = g_GlobalObject ? g_GlobalObject->FindMember(slot) : nullptr;
    // A slot inside the object's direct slot array takes precedence over what FindMember returned.
    if (g_GlobalObject && g_GlobalObject->m_pSlots && (uint32_t)slot < g_GlobalObject->m_slotCount)
        value = &g_GlobalObject->m_pSlots[slot];
    if (!value || value->Kind() == VALUE_UNSET) {
        VM_Error(frame, "global variable name '%s' index (%d) not set before reading it.", VM_SlotName(slot),
                 slot);
        return sp;
    }
    sp -= 16;
    new (sp) RValue();
    RValue_Copy(VM_ValueAt(sp), value);
    return sp;
}

uint8_t* DoPushBuiltin(uint32_t, uint8_t* sp, const uint8_t* operand, VMFrame* frame) {
    int32_t slot = (int32_t)(VM_Read<uint32_t>(operand) & 0x7ffffff);
    int count = Variable_BuiltIn_Count();
    if (slot >= count) {
        VM_Error(frame, "DoPushBuiltin :: variable index is out of range %d max is %d", slot, count);
        return sp;
    }
    sp -= 16;
    RValue* value = new (sp) RValue();
    // Set before the call because its result is not checked: a getter that writes nothing leaves
    // undefined, not unset. INT_MIN means that no array index was given.
    value->SetUndefined();
    VM_BuiltinGet(slot, nullptr, INT_MIN, value);
    return sp;
}

uint8_t* DoPushImmediate(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame*) {
    return VM_PushInt32(sp, VM_Immediate(word));
}

// Discards the top item. Plain numbers need only a move of sp, while variables and strings first
// give up the heap data their slot owns.
uint8_t* DoPopNull(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame*) {
    switch (VM_Type1(word)) {
        case VM_TYPE_DOUBLE:
        case VM_TYPE_INT64:
            return sp + 8;
        case VM_TYPE_FLOAT:
        case VM_TYPE_INT32:
        case VM_TYPE_BOOL:
            return sp + 4;
        case VM_TYPE_VARIABLE: {
            RValue* value = VM_ValueAt(sp);
            // An unset item is reported as a reference error and is not removed from the stack.
            if (value->kind == VALUE_UNSET) {
                JS_ThrowReferenceError("DoPopNull : Could not find variable");
                return sp;
            }
            value->ReleaseIfHeap();
            return sp + 16;
        }
        case VM_TYPE_STRING: {
            RefCountedString* record = VM_Read<RefCountedString*>(sp);
            if (record) RefCountedString_Release(record);
            return sp + 8;
        }
        default:
            return sp;
    }
}

// Works in two modes chosen by bit 15: set, it moves a block of items down past others; clear, it
// duplicates the top items. Item types above VM_TYPE_STRING do nothing.
uint8_t* DoDup(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame) {
    int type = (int)((word >> 16) & 0xff);
    if (type > VM_TYPE_STRING) return sp;
    if (word & 0x8000) {
        int32_t unit = type == VM_TYPE_INT32 ? 4 : type == VM_TYPE_VARIABLE ? 16 : 0;
        if (!unit) {
            Error_Report("Argument type %d currently unhandled by DoDup swap mode", type);
            return sp;
        }
        // The low 11 bits count the items to move and bits 11 to 14 the items they move past. With
        // int32 items, low bits 0x8801 give size 4 and distance 4, which swaps the top two.
        int32_t size = (int32_t)(word & 0x7ff) * unit;
        int32_t distance = (int32_t)((word >> 11) & 0xf) * unit;
        if (size == 0 || distance == 0) return sp;
        // Sized for the largest count, 0x7ff, of 16-byte items.
        uint8_t saved[0x7ff * 16];
        std::memcpy(saved, sp, (size_t)size);
        // The two ranges overlap whenever distance exceeds size, hence memmove. The items change
        // places bit for bit, so no reference counts change.
        std::memmove(sp, sp + size, (size_t)distance);
        std::memcpy(sp + distance, saved, (size_t)size);
        return sp;
    }
    // The field holds the count less one, so 0 duplicates a single item.
    int32_t n = (int32_t)(word & 0x7fff) + 1;
    int32_t itemSize = g_VMItemSize[type];
    int32_t bytes = n * itemSize;
    while (sp - frame->page < VM_STACK_RESERVE + bytes) {
        int32_t before = frame->pageSize;
        // The call gets the pointer the stack will have after the copy; adding bytes back gives
        // the current top, even if the result lies in another page.
        sp = VM_EnsureStack(sp - bytes, frame) + bytes;
        if (frame->pageSize == before) break;
    }
    uint8_t* from = sp;
    sp -= bytes;
    std::memcpy(sp, from, (size_t)bytes);
    // The byte copy left two slots naming the same heap data. Each duplicate now takes its own
    // hold, so that both can be released separately.
    if (type == VM_TYPE_VARIABLE) {
        for (int32_t i = 0; i < n; ++i) {
            RValue* copy = VM_ValueAt(sp + 16 * i);
            RValue source;
            std::memcpy(static_cast<void*>(&source), copy, 16);
            // The raw bits move to source first and the slot is marked undefined, so RValue_Copy
            // has nothing to release there.
            copy->kind = VALUE_UNDEFINED;
            RValue_Copy(copy, &source);
            // The original item still owns this data; source must not release it when it goes out
            // of scope.
            source.kind = VALUE_UNDEFINED;
        }
    } else if (type == VM_TYPE_STRING) {
        for (int32_t i = 0; i < n; ++i) {
            RefCountedString* record = VM_Read<RefCountedString*>(sp + 8 * i);
            // The duplicate gets its own record built from the same text, not a second pointer to
            // the first one.
            if (record) VM_Write(sp + 8 * i, VM_NewStringRecord(record->m_text));
        }
    }
    return sp;
}

namespace {

// Pops the value of an assignment by its type into out; false for a type
// that is not handled.
bool PopAssigned(int type, uint8_t** sp, RValue* out, bool int64AsNumber) {
    uint8_t* p = *sp;
    switch (type) {
        case VM_TYPE_DOUBLE:
            VM_SetNumber(out, VM_Read<double>(p));
            *sp = p + 8;
            return true;
        case VM_TYPE_INT32:
            VM_SetNumber(out, VM_Read<int32_t>(p));
            *sp = p + 4;
            return true;
        case VM_TYPE_INT64:
            // Pop asks for a double, which rounds beyond 2^53 (9007199254740993 becomes
            // 9007199254740992); VM_PopAssignedValue keeps all 64 bits.
            if (int64AsNumber)
                VM_SetNumber(out, (double)VM_Read<int64_t>(p));
            else
                *out = VM_Read<int64_t>(p);
            *sp = p + 8;
            return true;
        case VM_TYPE_BOOL:
            *out = VM_Read<int32_t>(p) != 0;
            *sp = p + 4;
            return true;
        case VM_TYPE_VARIABLE:
            // Moves the item: out takes the bits and the slot is marked undefined without a
            // release, leaving one owner.
            std::memcpy(static_cast<void*>(out), p, 16);
            VM_ValueAt(p)->SetUndefinedNoRelease();
            *sp = p + 16;
            return true;
        case VM_TYPE_STRING:
            // The record pointer passes to out with its count unchanged, so out now owns it.
            out->kind = VALUE_STRING;
            out->flags = 0;
            out->pRefString = VM_Read<RefCountedString*>(p);
            *sp = p + 8;
            return true;
        default:
            return false;
    }
}

}  // namespace

// Has three forms, chosen by the first type. INT16 shuffles the stack without touching a variable;
// INT32 finds the value on top, above the parts of the reference; VARIABLE finds the reference
// parts on top and the value beneath them.
uint8_t* Pop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame) {
    int first = VM_Type1(word), second = VM_Type2(word);
    if (first == VM_TYPE_INT16) {
        int32_t s = g_VMItemSize[second];
        // Both bytes are signed counts of 4-byte units. With a 16-byte item and a low byte of 4, d
        // is 16 and the top two such items swap; e is then dropped from the top.
        int32_t d = 4 * (int8_t)(word & 0xff);
        int32_t e = 4 * (int8_t)((word >> 8) & 0xff);
        // Keeps the copy within saved and the move length from being negative; the adjustment by e
        // still applies.
        if (s <= 0 || s > 16 || d < 0) return sp + e;
        uint8_t saved[16];
        std::memcpy(saved, sp, (size_t)s);
        std::memmove(sp, sp + s, (size_t)d);
        std::memcpy(sp + d, saved, (size_t)s);
        return sp + e;
    }
    if (first != VM_TYPE_INT32 && first != VM_TYPE_VARIABLE) {
        VM_Error(frame, "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    uint32_t reference = VM_Read<uint32_t>(operand);
    RValue value;
    if (first == VM_TYPE_INT32) {
        // The value must come off before VM_StoreVariable decodes the reference, because it lies
        // above the index and scope.
        if (!PopAssigned(second, &sp, &value, true)) {
            VM_Error(frame, "Pop :: Execution Engine");
            return sp;
        }
        return VM_StoreVariable(reference, word, sp, frame, &value, false);
    }
    // The null value tells VM_StoreVariable to pop the value itself once the reference parts are
    // gone.
    return VM_StoreVariable(reference, word, sp, frame, nullptr, false);
}

// Pops the value of a reference-first assignment (second type), for VM_StoreVariable.
bool VM_PopAssignedValue(int type, uint8_t** sp, RValue* out) {
    // Nothing is popped for this type; the variable is assigned the unset value.
    if (type == VM_TYPE_NONE) {
        VM_SetUnset(out);
        return true;
    }
    return PopAssigned(type, sp, out, false);
}

// Assigns a variable item to a local without the general scope dispatch. It takes the stack apart
// in the same order as the reference decoder: index, scope, then value.
uint8_t* VM_PopLocalShortcut(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame) {
    uint32_t reference = VM_Read<uint32_t>(operand);
    int32_t index = INT_MIN;
    if (!(reference & 0x80000000u)) {
        index = VM_Read<int32_t>(sp);
        sp += 4;
    }
    // A scope on the stack is skipped unread, since the target is taken to be a local.
    if (!(reference & 0x20000000u)) sp += 4;
    RValue value;
    std::memcpy(static_cast<void*>(&value), sp, 16);
    VM_ValueAt(sp)->SetUndefinedNoRelease();
    sp += 16;
    (void)word;
    VM_StoreLocal(frame, (int32_t)(reference & 0x7ffffff), index, &value);
    return sp;
}
