// The definition of an event of the application's compiled code, whose
// stack-trace frame is opened under the event's own name around the body
// that follows, so that the name a fault reports can never be another
// event's:
//
//     APP_EVENT(kxl_Object_tasto_salva_Create_0) {
//         ButtonCreate(self);
//     }
//
// The body takes the event's four arguments by their usual names (`self`,
// `other`, `code`, `result`) and may leave any of them unused.
#pragma once

#include "app/compiled_code.h"
#include "runtime/core/stack_trace.h"

#define APP_EVENT(fn)                                                                                \
    static void fn##_Body(CInstance* self, CInstance* other, CCode* code, RValue* result);          \
    void fn(CInstance* self, CInstance* other, CCode* code, RValue* result) {                       \
        StackTraceFrame frame(#fn, 0);                                                               \
        fn##_Body(self, other, code, result);                                                        \
    }                                                                                                \
    static void fn##_Body([[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other,      \
                          [[maybe_unused]] CCode* code, [[maybe_unused]] RValue* result)
