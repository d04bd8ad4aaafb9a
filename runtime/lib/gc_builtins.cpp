// The collector's controls and statistics as scripts see them. The bindings
// only read their arguments and call the collector; what a setting means
// (the per-frame marking budget, the enabled switch) is the collector's.
#include "runtime/lib/gc_builtins.h"

#include "runtime/core/array.h"
#include "runtime/core/gc.h"
#include "runtime/core/js_object.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/data/game_image.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"

namespace {

BUILTIN_ROUTINE(F_GcCollect) {
    // Only passes on the request; result is not assigned.
    GC_RequestCollect();
}

BUILTIN_ROUTINE(F_GcEnable) {
    GC_Enable(QVGetBool(args, 0));
}

BUILTIN_ROUTINE(F_GcIsEnabled) {
    result = GC_IsEnabled() ? 1.0 : 0.0;
}

BUILTIN_ROUTINE(F_GcGetStats) {
    GCStats stats;
    GC_GetStats(&stats);
    RValue holder;
    // The members are filled in through holder, and result receives the object only at the end,
    // when it is complete.
    JS_NewObject(&holder);
    QVObjectBase* object = holder.pObj;
    object->SetMemberReal("objects_touched", stats.objectsTouched, 7);
    object->SetMemberReal("objects_collected", stats.objectsCollected, 7);
    object->SetMemberReal("traversal_time", double(stats.traversalTime), 7);
    object->SetMemberReal("collection_time", stats.collectionTime, 7);
    object->SetMemberReal("gc_frame", stats.gcFrame, 7);
    object->SetMemberReal("generation_collected", stats.generationCollected, 7);
    object->SetMemberReal("num_generations", stats.generationCount, 7);
    RValue counts;
    // This value is put together by hand, so pointer, flags and kind must all be set before it is
    // used as an array.
    counts.pArray = Array_New();
    counts.flags = 0;
    counts.kind = VALUE_ARRAY;
    // Counts down so that the highest generation is stored first and the others land below an
    // index already in the array. Each count keeps its generation number as its index.
    for (int i = GC_GENERATION_COUNT - 1; i >= 0; --i) {
        RValue count(double(stats.objectsInGeneration[i]));
        RValue_StoreArrayElement(&counts, &count, nullptr, i);
    }
    object->SetMemberValue("num_objects_in_generation", &counts, 7);
    result = holder;
}

BUILTIN_ROUTINE(F_GcTargetFrameTime) {
    GC_SetTargetFrameTime(QVGetInt64(args, 0));
}

BUILTIN_ROUTINE(F_GcGetTargetFrameTime) {
    result = GC_GetTargetFrameTime();
}

}  // namespace

// The model flag must have its final value before this runs. When it is off, none of the six names
// is added, so builtins registered afterwards get lower indices than they would in a game of the
// newer model.
void GcBuiltins_Register() {
    // Only games of the layer-and-camera model see the collector's controls.
    if (!g_NewGameModel) return;
    Code_Function_Add("gc_collect", F_GcCollect, 0, 0);
    Code_Function_Add("gc_enable", F_GcEnable, 1, 0);
    Code_Function_Add("gc_is_enabled", F_GcIsEnabled, 0, 0);
    Code_Function_Add("gc_get_stats", F_GcGetStats, 0, 0);
    Code_Function_Add("gc_target_frame_time", F_GcTargetFrameTime, 1, 0);
    Code_Function_Add("gc_get_target_frame_time", F_GcGetTargetFrameTime, 1, 0);
}
