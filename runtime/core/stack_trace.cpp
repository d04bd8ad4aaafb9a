/*
 * Pushes each frame onto g_StackTraceTop and pops it again, so frames must end in reverse order.
 */
#include "runtime/core/stack_trace.h"

StackTraceFrame* g_StackTraceTop = nullptr;

StackTraceFrame::StackTraceFrame(const char* name, int32_t line)
    : m_previous(g_StackTraceTop), m_name(name), m_line(line) {
    g_StackTraceTop = this;
}

StackTraceFrame::~StackTraceFrame() { g_StackTraceTop = m_previous; }
