// Code_ExecuteDirect inline, for a walk that runs one compiled handler on
// instance after instance and pays no call for what wraps it.
#pragma once

#include "runtime/core/error_report.h"
#include "runtime/core/profiler.h"
#include "runtime/script/code.h"
#include "runtime/script/compiled_code.h"

// A compiled function called in its code's style: the script style with no
// arguments, or the event style.
[[gnu::always_inline]] inline void Code_CallEntry(const CompiledScriptEntry* entry, CInstance* self, CInstance* other,
                                                  CCode* code, RValue* result) {
    if (code->m_scriptStyle) {
        entry->function(self, other, *result, 0, nullptr);
    } else {
        Code_EntryAsEvent(entry->function)(self, other, code, result);
    }
}

// Code_ExecuteDirect's whole work: no error pending from an earlier run, and
// the profiler sees the code as it sees any other.
[[gnu::always_inline]] inline void Code_RunDirect(const CompiledScriptEntry* entry, CInstance* self, CInstance* other,
                                                  CCode* code, RValue* result) {
    g_ErrorPending = false;
    ProfilerScope measured(ProfilerKind::Code, code->m_index);
    Code_CallEntry(entry, self, other, code, result);
}
