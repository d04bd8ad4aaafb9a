// Test helper for the script-object layer: a variable-name registry with
// names by slot, the layer's handlers installed, fresh shared prototypes and
// a clear exception state; everything restored afterwards.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "runtime/core/js_object.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/object.h"

// Use one scope at a time, declared first in a test. The registry is static, so a second scope
// would clear the names the first handed out, and values declared after the scope are destroyed
// before it, while its services are still in place.
class JSObjectScope {
public:
    // The table is copied before it is blanked, and the layer's handlers go in after the blanking,
    // which would otherwise wipe them.
    JSObjectScope() : m_saved(g_QVObjectServices) {
        Names().clear();
        Slots().clear();
        g_QVObjectServices = {};
        g_QVObjectServices.findAllocSlot = FindAlloc;
        g_QVObjectServices.findSlot = Find;
        g_QVObjectServices.findSlotForObject = [](const void*, const char* name) { return Find(name); };
        // Slot 100002 gives index 2; numbers outside the registry give null. The pointer holds
        // only until another name is added, as the vector may then move its strings.
        g_QVObjectServices.slotName = [](int slot) -> const char* {
            int k = slot - 100000;
            return k >= 0 && k < (int)Slots().size() ? Slots()[k].c_str() : nullptr;
        };
        JS_ResetSharedPrototypes();
        JS_InstallObjectServices();
        ClearException();
    }
    ~JSObjectScope() {
        ClearException();
        JS_ResetSharedPrototypes();
        g_QVObjectServices = m_saved;
    }
    JSObjectScope(const JSObjectScope&) = delete;
    JSObjectScope& operator=(const JSObjectScope&) = delete;

    static int Slot(const char* name) { return FindAlloc(name); }

    static void ClearException() {
        g_JSException.pending = RValue();
        g_JSException.exception = false;
        g_JSException.unwinding = false;
        g_JSException.targetFrame = nullptr;
    }

private:
    static std::map<std::string, int>& Names() {
        static std::map<std::string, int> names;
        return names;
    }
    static std::vector<std::string>& Slots() {
        static std::vector<std::string> slots;
        return slots;
    }
    // The number is worked out before the name is appended, so it matches the index the name will
    // get: the first name gets 100000, the second 100001. A repeated name keeps its first number.
    static int FindAlloc(const char* name) {
        auto [it, added] = Names().emplace(name, 100000 + (int)Slots().size());
        if (added) Slots().push_back(name);
        return it->second;
    }
    // Unlike FindAlloc, this leaves the registry unchanged and answers -1 for an unknown name.
    static int Find(const char* name) {
        auto it = Names().find(name);
        return it == Names().end() ? -1 : it->second;
    }

    QVObjectServices m_saved;
};

inline RValue StructValue(QVObjectBase* object) {
    RValue value;
    value.pObj = object;
    value.kind = VALUE_STRUCT;
    return value;
}

inline RValue NewOrdinary() {
    RValue value;
    JS_NewObject(&value);
    return value;
}

inline RValue Text(const char* text) {
    RValue value;
    RValue_SetString(&value, text);
    return value;
}

inline RValue WithFlags(RValue value, uint32_t flags) {
    value.flags = flags;
    return value;
}

// An accessor property whose getter and setter are native function objects (either may be null).
inline RValue NewAccessor(NativeBuiltinFn getter, NativeBuiltinFn setter) {
    // Slot 0 is the getter and slot 1 the setter. The index doubles as the declared length: a
    // getter takes no argument, a setter one. A null function leaves its slot unset.
    QVObjectBase* accessor = QVObjectBase::Allocate(2, VALUE_UNSET, OBJECT_KIND_ACCESSOR, true);
    NativeBuiltinFn functions[2] = {getter, setter};
    for (int i = 0; i < 2; ++i) {
        accessor->m_pSlots[i].kind = VALUE_UNSET;
        if (!functions[i]) continue;
        accessor->m_pSlots[i].pObj = JS_NewNativeFunction(functions[i], i, false);
        accessor->m_pSlots[i].kind = VALUE_ACCESSOR;
    }
    return StructValue(accessor);
}

// An "Array" object with the given numbers as elements.
inline RValue NewArrayObject(std::initializer_list<double> numbers) {
    RValue value = NewOrdinary();
    QVObjectBase* array = value.pObj;
    array->m_className = "Array";
    // The numbers live in a separate struct, which the array reaches through its slot 1.
    QVObjectBase* elements = QVObjectBase::Allocate((uint32_t)numbers.size(), VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    int i = 0;
    for (double n : numbers) {
        elements->m_pSlots[i].val = n;
        elements->m_pSlots[i].flags = MEMBER_CONFIGURABLE | MEMBER_WRITABLE;
        elements->m_pSlots[i++].kind = VALUE_NUMBER;
    }
    // The memory must come cleared, because the assignment to slot 1 runs on an RValue that was
    // never constructed.
    array->m_pSlots = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * 2, "test", 0, true));
    array->m_slotCount = array->m_slotCapacity = 2;
    array->m_pSlots[0].kind = VALUE_UNSET;
    array->m_pSlots[1] = StructValue(elements);
    return value;
}
