#include "runtime/core/script_args.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "runtime/core/code_alloc.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/value.h"

ScriptArgs::ScriptArgs(int32_t count, const RValue* const* values) : m_count(count > 1 ? count : 1) {
    void* block = Code_Alloc(sizeof(RValue*) * (size_t)m_count + sizeof(RValue) * (size_t)m_count);
    m_values = static_cast<RValue**>(block);
    auto* slots = reinterpret_cast<RValue*>(m_values + m_count);
    for (int32_t i = 0; i < m_count; ++i) {
        // The compiled copy: an array's count goes up as for any compiled copy.
        m_values[i] = i < count ? new (&slots[i]) RValue(*values[i]) : new (&slots[i]) RValue();
        if (i >= count) m_values[i]->SetUndefined();
    }
}

ScriptArgs::~ScriptArgs() {
    for (int32_t i = 0; i < m_count; ++i) m_values[i]->SetUndefined();
    Code_Free(m_values);
}

namespace {

// Lent slots for a short call: never constructed or destroyed as values, so
// nothing is counted or released twice.
class PaddedArgs {
public:
    PaddedArgs(RValue* args, int argc, int slots) : m_args(args), m_argc(argc) {
        // The local slots are all made undefined, so even a call that lends
        // no array at all has readable slots.
        if (slots <= NATIVE_ARGUMENT_FLOOR) {
            m_slots = reinterpret_cast<RValue*>(m_local);
            slots = NATIVE_ARGUMENT_FLOOR;
        } else {
            m_slots = static_cast<RValue*>(
                MemoryManager::Alloc(sizeof(RValue) * (size_t)slots, __FILE__, __LINE__, false));
        }
        if (argc > 0 && args) std::memcpy(static_cast<void*>(m_slots), args, sizeof(RValue) * (size_t)argc);
        for (int i = argc > 0 && args ? argc : 0; i < slots; ++i) {
            m_slots[i].v64 = 0;
            m_slots[i].flags = 0;
            m_slots[i].kind = VALUE_UNDEFINED;
        }
    }
    ~PaddedArgs() {
        if (m_argc > 0 && m_args)
            std::memcpy(static_cast<void*>(m_args), m_slots, sizeof(RValue) * (size_t)m_argc);
        if (m_slots != reinterpret_cast<RValue*>(m_local)) MemoryManager::Free(m_slots);
    }
    PaddedArgs(const PaddedArgs&) = delete;
    PaddedArgs& operator=(const PaddedArgs&) = delete;

    RValue* Slots() const { return m_slots; }

private:
    RValue* m_args;
    int m_argc;
    RValue* m_slots;
    alignas(RValue) unsigned char m_local[sizeof(RValue) * NATIVE_ARGUMENT_FLOOR];
};

}  // namespace

void Native_CallBuiltin(NativeBuiltinRoutine function, int declaredCount, RValue& result, CInstance* self,
                        CInstance* other, int argc, RValue* args) {
    if (argc < 0) argc = 0;
    int slots = declaredCount < 0 ? NATIVE_ARGUMENT_FLOOR : declaredCount;
    if (argc >= slots && args) {
        function(result, self, other, argc, args);
        return;
    }
    PaddedArgs padded(args, argc, std::max(slots, argc));
    function(result, self, other, argc, padded.Slots());
}
