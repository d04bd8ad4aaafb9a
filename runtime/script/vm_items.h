// Reading and writing value-stack items. The stack is byte-addressed and
// items are 4, 8 or 16 bytes, so nothing on it is assumed aligned beyond 4.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/core/value.h"
#include "runtime/script/vm_buffer.h"

template <typename T>
inline T VM_Read(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}
template <typename T>
inline void VM_Write(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof(T));
}

inline RValue* VM_ValueAt(uint8_t* p) {
    return reinterpret_cast<RValue*>(p);
}

// A consumed operand item: a variable value or a raw string record gives back what it holds.
inline void VM_ReleaseItem(uint8_t* p, int type) {
    if (type == VM_TYPE_VARIABLE) {
        VM_ValueAt(p)->ReleaseIfHeap();
    } else if (type == VM_TYPE_STRING) {
        RefCountedString* record = VM_Read<RefCountedString*>(p);
        if (record) RefCountedString_Release(record);
    }
}

inline void VM_SetUndefined(RValue* value) {
    value->v64 = 0;
    value->flags = 0;
    value->kind = VALUE_UNDEFINED;
}
inline void VM_SetUnset(RValue* value) {
    value->v64 = 0;
    value->flags = 0;
    value->kind = VALUE_UNSET;
}
inline void VM_SetNumber(RValue* value, double number) {
    value->val = number;
    value->flags = 0;
    value->kind = VALUE_NUMBER;
}

// Pushes a bitwise copy of a value (the stack takes over its count).
inline uint8_t* VM_PushValueRaw(uint8_t* sp, const RValue& value) {
    sp -= 16;
    std::memcpy(sp, &value, 16);
    return sp;
}
inline uint8_t* VM_PushUndefined(uint8_t* sp) {
    sp -= 16;
    VM_SetUndefined(VM_ValueAt(sp));
    return sp;
}
inline uint8_t* VM_PushInt32(uint8_t* sp, int32_t v) {
    sp -= 4;
    VM_Write(sp, v);
    return sp;
}
// A new string record holding a copy of text (null text: a record without text).
RefCountedString* VM_NewStringRecord(const char* text);
