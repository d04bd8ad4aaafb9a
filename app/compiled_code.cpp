// The program's compiled-script table, built from the one list of entries,
// and the wiring of the app's layers. The table names the functions of every
// layer, so it lies above all of them; its records lie below all of them
// (app/base/compiled_records.cpp). A lower layer that needs a higher one's
// work gets it here, through a hook the higher layer fills, never by a call
// upward.
#include "app/compiled_code.h"

#include "app/base/runhost_glue.h"
#include "app/editor/code_box_hooks.h"
#include "app/interpreter/program_table.h"
#include "app/widgets/code_box_hooks.h"
#include "runtime/core/stack_trace.h"

namespace {

const CompiledScriptEntry kEntries[] = {
#define KXL_SCRIPT(fn) {#fn, fn, &g_ref_##fn},
#define KXL_EVENT(fn) {#fn, Code_EventAsEntry(fn), &g_ref_##fn},
#include "app/compiled_code.def"
    {nullptr, nullptr, nullptr},
};

// The game's variables first, then the builtin variables.
NameIdRecord* kVariables[] = {
#define KXL_VARIABLE(name) &g_var_##name,
#include "app/compiled_code.def"
#define KXL_BUILTIN_VARIABLE(name) &g_var_##name,
#include "app/compiled_code.def"
    nullptr,
};

NameIdRecord* kFunctions[] = {
#define KXL_FUNCTION(name) &g_fn_##name,
#include "app/compiled_code.def"
    nullptr,
};

constexpr int kGameVariables = 0
#define KXL_VARIABLE(name) +1
#include "app/compiled_code.def"
    ;

const CompiledCodeInfo kProgram{
    nullptr,
    0,
    kGameVariables,
    kGameVariables,
    (int)(sizeof kEntries / sizeof kEntries[0]) - 1,
    kVariables,
    kFunctions,
    kEntries,
    &g_StackTraceTop,
};

}  // namespace

namespace {

void WireLayers() {
    // The interpreter's index of the program's variable table hears of every
    // write the run host's helpers make.
    Rh_SetWriteNote(Stmt_NoteVariableWrite);
    // The editor's code box is a text box with the editor's additions.
    Tb_SetCodeBoxHooks(Ed_CodeBoxHooks());
}

}  // namespace

const CompiledCodeInfo* App_CompiledCode() {
    // Every start hands this table to the runtime before it runs a line of
    // the app, so the layers are wired then, once.
    static const bool wired = (WireLayers(), true);
    (void)wired;
    return &kProgram;
}
