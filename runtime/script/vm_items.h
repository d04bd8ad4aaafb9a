// Reading and writing value-stack items. The stack is byte-addressed and
// items are 4, 8 or 16 bytes, so nothing on it is assumed aligned beyond 4.
#pragma once

#include <cstddef>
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

// Runs f on a value item copied out to an aligned place, and copies it back:
// for the items that may sit on a 4-byte boundary only (beside raw items).
template <typename F>
inline void VM_WithValueAt(uint8_t* p, F&& f) {
    alignas(RValue) unsigned char held[sizeof(RValue)];
    std::memcpy(held, p, sizeof(RValue));
    f(*reinterpret_cast<RValue*>(held));
    std::memcpy(p, held, sizeof(RValue));
}
// A bitwise copy of a value item in aligned storage, to read only: it takes
// no count and releases nothing.
class VMValueCopy {
public:
    explicit VMValueCopy(const uint8_t* p) { std::memcpy(m_bytes, p, sizeof(RValue)); }
    const RValue* operator->() const { return reinterpret_cast<const RValue*>(m_bytes); }

private:
    alignas(RValue) unsigned char m_bytes[sizeof(RValue)];
};
// The kind of a value item, wherever it sits.
inline uint32_t VM_ValueKindAt(const uint8_t* p) {
    return VM_Read<uint32_t>(p + offsetof(RValue, kind));
}

// A consumed operand item: a variable value or a raw string record gives back what it holds.
inline void VM_ReleaseItem(uint8_t* p, int type) {
    if (type == VM_TYPE_VARIABLE) {
        VM_WithValueAt(p, [](RValue& value) { value.ReleaseIfHeap(); });
    } else if (type == VM_TYPE_STRING) {
        RefCountedString* record = VM_Read<RefCountedString*>(p);
        if (record) RefCountedString_Release(record);
    }
}

// The operand items an instruction consumes, given back however it is left:
// the normal path calls Release before writing its result over them; an
// error that unwinds (or ends the frame) releases them on the way out, or
// the strings they hold would leak. Released items are cleared so nothing
// can give them back twice.
class VMConsumedItems {
public:
    VMConsumedItems(uint8_t* top, int topType, int nextType)
        : m_top(top), m_topType(topType), m_nextType(nextType) {}
    ~VMConsumedItems() { Release(); }
    VMConsumedItems(const VMConsumedItems&) = delete;
    VMConsumedItems& operator=(const VMConsumedItems&) = delete;

    // The items' contents passed on to the result: nothing to give back.
    void Dismiss() { m_released = true; }

    void Release() {
        if (m_released) return;
        m_released = true;
        ReleaseOne(m_top, m_topType);
        if (m_nextType >= 0) ReleaseOne(m_top + g_VMItemSize[m_topType], m_nextType);
    }

private:
    static void ReleaseOne(uint8_t* p, int type) {
        VM_ReleaseItem(p, type);
        if (type == VM_TYPE_VARIABLE)
            VM_WithValueAt(p, [](RValue& value) { value.SetUndefinedNoRelease(); });
        else if (type == VM_TYPE_STRING)
            VM_Write<RefCountedString*>(p, nullptr);
    }

    uint8_t* m_top;
    int m_topType;
    int m_nextType;  // -1: one item only
    bool m_released = false;
};

inline const char* VM_TextOf(const RefCountedString* record) {
    return record && record->m_text ? record->m_text : "";
}

// An operand reduced to one of double, int32, int64, bool or string, type
// being the VM_TYPE_ of that form.
struct VMScalar {
    int type = VM_TYPE_DOUBLE;
    double d = 0;
    int64_t l = 0;
    RefCountedString* s = nullptr;

    // Each answers true, for the readers below.
    bool SetReal(double v) {
        type = VM_TYPE_DOUBLE;
        d = v;
        return true;
    }
    bool SetInteger(int integerType, int64_t v) {
        type = integerType;
        l = v;
        return true;
    }
    bool SetText(RefCountedString* record) {
        type = VM_TYPE_STRING;
        s = record;
        return true;
    }
};

// The forms on which the readers' callers differ.
struct VMScalarRules {
    bool boolWordAsTruth;  // a raw bool item reads as 0 or 1, not as the word pushed
    bool boolValueKept;    // a bool value stays a bool of 0 or 1 (its number in d), not a double
    bool refAsInt32;       // a reference value reads as its index
};

// Reads an item into out, a variable value by its content; a float widens to
// a double. False for a variable value of a kind that is no scalar (the
// caller's to handle) or a type no item has.
template <VMScalarRules kRules>
inline bool VM_ReadScalar(uint8_t* p, int type, VMScalar* out) {
    switch (type) {
        case VM_TYPE_DOUBLE:
            return out->SetReal(VM_Read<double>(p));
        case VM_TYPE_FLOAT:
            return out->SetReal(VM_Read<float>(p));
        case VM_TYPE_INT32:
            return out->SetInteger(VM_TYPE_INT32, VM_Read<int32_t>(p));
        case VM_TYPE_INT64:
            return out->SetInteger(VM_TYPE_INT64, VM_Read<int64_t>(p));
        case VM_TYPE_BOOL: {
            int32_t word = VM_Read<int32_t>(p);
            return out->SetInteger(VM_TYPE_BOOL, kRules.boolWordAsTruth ? word != 0 : word);
        }
        case VM_TYPE_STRING:
            return out->SetText(VM_Read<RefCountedString*>(p));
        case VM_TYPE_VARIABLE:
            break;
        default:
            return false;
    }
    // A value item may sit on a 4-byte boundary only: its kind and payload
    // are copied out, never read through an RValue in place.
    const double real = VM_Read<double>(p + offsetof(RValue, val));
    switch (VM_ValueKindAt(p)) {
        case VALUE_BOOL:
            if (kRules.boolValueKept) {
                out->d = real;
                return out->SetInteger(VM_TYPE_BOOL, real != 0);
            }
            [[fallthrough]];
        case VALUE_NUMBER:
            return out->SetReal(real);
        case VALUE_STRING:
            return out->SetText(VM_Read<RefCountedString*>(p + offsetof(RValue, pRefString)));
        case VALUE_REF:
            return kRules.refAsInt32 && out->SetInteger(VM_TYPE_INT32, VM_Read<int32_t>(p + offsetof(RValue, v32)));
        case VALUE_INT32:
            return out->SetInteger(VM_TYPE_INT32, VM_Read<int32_t>(p + offsetof(RValue, v32)));
        case VALUE_INT64:
            return out->SetInteger(VM_TYPE_INT64, VM_Read<int64_t>(p + offsetof(RValue, v64)));
        default:
            return false;
    }
}

// Pushes a raw item of v's size.
template <typename T>
inline uint8_t* VM_PushItem(uint8_t* sp, T v) {
    sp -= sizeof(T);
    VM_Write(sp, v);
    return sp;
}

// Pushes a scalar as a raw item of the given type: one of its forms, or float.
inline uint8_t* VM_PushScalarItem(uint8_t* sp, int type, const VMScalar& v) {
    switch (type) {
        case VM_TYPE_DOUBLE:
            return VM_PushItem(sp, v.d);
        case VM_TYPE_FLOAT:
            return VM_PushItem(sp, (float)v.d);
        case VM_TYPE_INT32:
        case VM_TYPE_BOOL:
            return VM_PushItem(sp, (int32_t)v.l);
        case VM_TYPE_INT64:
            return VM_PushItem(sp, v.l);
        default:
            return VM_PushItem(sp, v.s);
    }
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
// The same for a local value whose count passes to the stack: it is left
// undefined, so its destructor releases nothing.
inline uint8_t* VM_PushValueMoved(uint8_t* sp, RValue& value) {
    sp = VM_PushValueRaw(sp, value);
    value.kind = VALUE_UNDEFINED;
    return sp;
}
inline uint8_t* VM_PushUndefined(uint8_t* sp) {
    sp -= 16;
    VM_ValueAt(sp)->SetUndefinedNoRelease();
    return sp;
}
inline uint8_t* VM_PushInt32(uint8_t* sp, int32_t v) {
    return VM_PushItem(sp, v);
}
// A new string record holding a copy of text (null text: a record without text).
RefCountedString* VM_NewStringRecord(const char* text);
