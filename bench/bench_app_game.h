// What the benchmarks that run the application's own run controller share:
// its objects, with the controller's create event the application's and its
// step event the benchmark's own entry, listed just after the application's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/compiled_entry_names.h"
#include "app/interpreter/statements_state.h"
#include "bench/bench_game.h"
#include "runtime/script/compiled_code.h"

// The compiled-code entry of the application named `name` (0 if none).
inline uint32_t Bench_EntryIndex(const char* name) {
    for (int k = 0; k < compiled_entries::kCount; ++k)
        if (std::string(compiled_entries::kNames[k]) == name) return uint32_t(k);
    return 0;
}

// Objects 0 to the run controller, the others present but idle.
inline std::vector<ObjectSource> Bench_ControllerObjects() {
    std::vector<ObjectSource> objects(size_t(kObjectMainCodeCtrl) + 1);
    for (ObjectSource& object : objects) {
        object.present = true;
        object.name = "obj_unused";
    }
    ObjectSource& ctrl = objects[size_t(kObjectMainCodeCtrl)];
    ctrl.name = "main_code_ctrl";
    ctrl.events.resize(8);
    ctrl.events[0].push_back(Bench_Handler(0, Bench_EntryIndex("kxl_Object_main_code_ctrl_Create_0")));
    ctrl.events[3].push_back(Bench_Handler(0, uint32_t(compiled_entries::kCount)));
    return objects;
}

// The application's compiled code with `step` appended as the run
// controller's step event, the entry Bench_ControllerObjects names. The
// table lives as long as the program.
inline const CompiledCodeInfo* Bench_ProgramWithStep(PFUNC_COMPILED_EVENT step) {
    static std::vector<CompiledScriptEntry> entries;
    static CompiledCodeInfo program;
    const CompiledCodeInfo* app = App_CompiledCode();
    entries.assign(app->entries, app->entries + app->entryCount);
    entries.push_back({"kxl_Object_main_code_ctrl_Step_0", Code_EventAsEntry(step), nullptr});
    entries.push_back({nullptr, nullptr, nullptr});
    program = *app;
    program.entries = entries.data();
    program.entryCount = app->entryCount + 1;
    return &program;
}
