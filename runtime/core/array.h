// Array values share an RValueArray by reference and copy it on write: a write
// by code whose owner token differs from the array's (and whose count is not 1)
// copies the array first, so other holders never see the write.
#pragma once

#include <cstdint>

#include "runtime/core/value.h"

struct RValueArray {
    QVObjectBase* m_owner;   // the GCArrayThing that keeps this record alive
    RValue* m_elements;      // m_length values, or null when empty
    void* m_ownerToken;      // g_CurrentArrayOwner when made or first touched; null = none yet
    int32_t m_count;         // copy-on-write count
    uint32_t m_flags;        // bit 0: immutable
    int32_t m_length;

    static constexpr uint32_t FLAG_IMMUTABLE = 1;
};

extern bool g_ArrayCopyOnWrite;
