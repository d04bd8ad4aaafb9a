// The asynchronous pass and the asynchronous event raiser.
#include <deque>

#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/core/array.h"
#include "runtime/io/async_request.h"
#include "runtime/lib/ds_json.h"
#include "runtime/script/vm_exec.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/event_pass_walk.h"
#include "runtime/world/event_passes.h"
#include "runtime/world/run_state.h"

namespace {

struct DeferredCall {
    RValue callable;
    RValue argument;
    bool rootedCallable;
    bool rootedArgument;
};
std::deque<DeferredCall> g_deferredCalls;

// The collected object that keeps a value alive: a struct itself, an array
// its owner; null for values that hold nothing collected.
QVObjectBase* Holder(const RValue& value) {
    switch (value.kind & KIND_MASK) {
    case VALUE_STRUCT: return value.pObj;
    case VALUE_ARRAY: return value.pArray ? value.pArray->m_owner : nullptr;
    default: return nullptr;
    }
}

// A collected value held by the queue lives in the root container until it is
// called (a JSON argument is often a fresh struct or array that nothing else
// holds); one that was a root already (an instance, the global struct) stays
// one, so only what the queue added is taken out again.
bool Root(const RValue& value) {
    QVObjectBase* holder = Holder(value);
    if (!holder || !g_GCRootContainer || g_GCRootContainer->Contains(holder)) return false;
    GCRoots_AddPermanent(holder);
    return true;
}
void Unroot(const RValue& value, bool rooted) {
    if (rooted) GCRoots_RemovePermanent(Holder(value));
}

}  // namespace

void Async_QueueDeferredCall(const RValue& callable, const RValue& argument) {
    DeferredCall& call = g_deferredCalls.emplace_back(DeferredCall{callable, argument, false, false});
    call.rootedCallable = Root(call.callable);
    call.rootedArgument = Root(call.argument);
}

void DeferredCallback_Queue(const RValue& callback, const char* argumentText) {
    RValue argument(0.0);
    // A text that does not parse leaves the argument undefined.
    if (argumentText) Json_ParseToValue(&argument, argumentText);
    Async_QueueDeferredCall(callback, argument);
}

int32_t Async_DeferredCallCount() {
    return int32_t(g_deferredCalls.size());
}

void Run_AsyncPass() {
    g_EventPassServices.webCollect();
    AsyncRequestLock locks;
    while (!g_deferredCalls.empty()) {
        DeferredCall call = std::move(g_deferredCalls.front());
        g_deferredCalls.pop_front();
        // The call is held by this frame now; its roots go once it has run or failed.
        struct Release {
            DeferredCall& call;
            ~Release() {
                Unroot(call.callable, call.rootedCallable);
                Unroot(call.argument, call.rootedArgument);
            }
        } release{call};
        auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
        RValue result;
        RValue* arguments[] = {&call.argument};
        VM_CallMethod(global, global, &result, 1, &call.callable, arguments);
    }
    Async_DeliverRequests(Async_DispatchEvent);
}

void Async_DispatchEvent(int32_t number) {
    bool handled = (number >= 60 && number <= 64) || (number >= 66 && number <= 75) || number == 80;
    if (!handled) return;
    g_EventPassServices.sequencesAsyncEvent(number);
    int64_t stamp = Run_TakeCreationStamp();
    EventPass_ForEachInstanceWithEvent(EVENT_OTHER, number, stamp, [&](CInstance* instance) {
        PerformEventDirect(instance, instance, instance->m_objectIndex, EVENT_OTHER, number);
    });
}
