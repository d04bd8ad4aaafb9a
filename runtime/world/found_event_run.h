// One handler run on many instances of one object, as a pass's walk does.
#pragma once

#include <cstdint>

#include "runtime/core/instance.h"
#include "runtime/core/value.h"
#include "runtime/script/code_direct.h"
#include "runtime/script/script.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/game_object.h"
#include "runtime/world/run_state.h"

// Self and other are each instance: Perform(instance) has the effect of
// PerformFoundEventSafe(instance, event, type, number), but the dispatch
// depth and the event variables are set once for the run instead of around
// every handler (nothing between two handlers of a walk reads them), and
// given back while an unhandled error is handed on and when the run ends.
// A run opened at the depth limit dispatches each instance the plain way,
// so the limit's report keeps its context.
class FoundEventRun {
public:
    FoundEventRun(CEvent* event, int32_t type, int32_t number);
    ~FoundEventRun();
    FoundEventRun(const FoundEventRun&) = delete;
    FoundEventRun& operator=(const FoundEventRun&) = delete;

    // Inline for the usual case, a compiled handler run on an instance in a
    // room with no room change pending: a walk over thousands of instances
    // then calls the handler with nothing but its own checks around it.
    [[gnu::always_inline]] void Perform(CInstance* instance) {
        if (m_quick && m_open && instance && instance->m_kind == OBJECT_KIND_INSTANCE && g_pCurrentRoom &&
            g_NewRoom == -1) {
            try {
                g_ArgumentRelative = false;
                RValue result;
                Code_RunDirect(m_direct, instance, instance, m_event->m_pCode, &result);
            } catch (...) {
                HandOn();
            }
            return;
        }
        PerformChecked(instance);
    }

    // A run streams while Perform takes its inline path for every instance
    // of an instance's kind and the profiler is idle. Only a handler can end
    // that (by a room change, leaving the room or switching the profiler on),
    // so a walk asks once, and again after each handler, where Perform asks
    // before every instance.
    [[gnu::always_inline]] bool Streams() const { return m_quick && m_open && StillStreams(); }
    // Streams() after a handler that returned, while the run streamed before
    // it: the run's own state changes only when an error is handed on.
    [[gnu::always_inline]] static bool StillStreams() {
        return g_pCurrentRoom && g_NewRoom == -1 && !g_ProfilerOn;
    }
    // The handler's function and code while the run streams, for a walk that
    // holds them itself.
    const CompiledScriptEntry* direct() const { return m_direct; }
    CCode* code() const { return m_event->m_pCode; }

    // Perform on an instance of an instance's kind while the run streams:
    // the same effect, as the idle profiler opens no marker. The handler is
    // `entry` run in `code`'s style (ScriptStyle: code->m_scriptStyle).
    // False when the handler's error was handed on, which closes and reopens
    // the run.
    //
    // `result` is the walk's one value for every handler's result, unset
    // before each: a handler that leaves something in it has that let go
    // when it returns, as its own value would be, and one that leaves it
    // unset (an event's usual way) costs no store at all.
    template <bool ScriptStyle>
    [[gnu::always_inline]] bool PerformStreamed(CInstance* instance, PFUNC_COMPILED_SCRIPT entry, CCode* code,
                                                RValue& result) {
        try {
            g_ArgumentRelative = false;
            g_ErrorPending = false;
            if constexpr (ScriptStyle) {
                entry(instance, instance, result, 0, nullptr);
            } else {
                Code_EntryAsEvent(entry)(instance, instance, code, &result);
            }
        } catch (...) {
            result = RValue();
            HandOn();
            return false;
        }
        if (result.kind != VALUE_UNSET) result = RValue();
        return true;
    }

private:
    void PerformChecked(CInstance* instance);
    // The error escaping a handler, handed to the unhandled-error handler
    // (rethrown when there is none).
    void HandOn();
    void Open();
    void Close();

    CEvent* m_event;
    // The handler's compiled function when running it is one call of it,
    // found once for the whole run.
    const CompiledScriptEntry* m_direct = nullptr;
    int32_t m_type, m_number;
    // A compiled handler of an event that is no clean-up (which a room
    // change never holds back): the inline path may take it.
    bool m_quick = false;
    bool m_open = false;
    int32_t m_savedObject = 0, m_savedType = 0, m_savedNumber = 0;
    int32_t m_savedContextObject = 0, m_savedContextType = 0, m_savedContextNumber = 0;
    bool m_savedRelative = false;
};
