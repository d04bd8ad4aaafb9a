#include "runtime/core/script_args.h"

#include <new>

#include "runtime/core/code_alloc.h"
#include "runtime/core/value.h"

ScriptArgs::ScriptArgs(int32_t count, const RValue* const* values) : m_count(count > 1 ? count : 1) {
    void* block = Code_Alloc(sizeof(RValue*) * (size_t)m_count + sizeof(RValue) * (size_t)m_count);
    m_values = static_cast<RValue**>(block);
    auto* slots = reinterpret_cast<RValue*>(m_values + m_count);
    for (int32_t i = 0; i < m_count; ++i) {
        // The compiled copy: an array's count goes up as for any compiled copy.
        m_values[i] = i < count ? new (&slots[i]) RValue(*values[i]) : new (&slots[i]) RValue();
        if (i >= count) m_values[i]->kind = VALUE_UNDEFINED;
    }
}

ScriptArgs::~ScriptArgs() {
    for (int32_t i = 0; i < m_count; ++i) {
        m_values[i]->ReleaseIfHeap();
        m_values[i]->v64 = 0;
        m_values[i]->kind = VALUE_UNDEFINED;
    }
    Code_Free(m_values);
}
