// The two records every compiled script and event keeps for its whole body.
// Both are undone by their destructors, so g_StackTraceTop and
// g_CurrentArrayOwner are the same after any call as before it, also when an
// error unwinds through the call.
#pragma once

#include <cstdint>

#include "runtime/core/value.h"

struct StackTraceFrame {
    StackTraceFrame* m_previous;
    const char* m_name;  // e.g. "kxl_Script_tokenization"
    int32_t m_line;      // updated by the compiled code as it runs

    StackTraceFrame(const char* name, int32_t line);
    ~StackTraceFrame();
    StackTraceFrame(const StackTraceFrame&) = delete;
    StackTraceFrame& operator=(const StackTraceFrame&) = delete;
};

// The innermost running frame; the error reporter and the call-stack builtin
// walk the chain through m_previous.
extern StackTraceFrame* g_StackTraceTop;

class ArrayOwnerScope {
public:
    ArrayOwnerScope() : m_saved(g_CurrentArrayOwner) {}
    ~ArrayOwnerScope() { g_CurrentArrayOwner = m_saved; }
    ArrayOwnerScope(const ArrayOwnerScope&) = delete;
    ArrayOwnerScope& operator=(const ArrayOwnerScope&) = delete;

private:
    void* m_saved;
};
