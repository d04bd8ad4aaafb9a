// Instances created the application's way, at the depth its table gives
// their object, and found again from a reference; the four pieces of global
// start-up code, and the older render-state calls forwarded unchanged to
// the GPU builtins.
#include "app/compiled_code.h"
#include "app/base/runhost_glue.h"
#include <iterator>

#include "runtime/core/array.h"
#include "runtime/core/chash.h"
#include "runtime/core/compare.h"
#include "runtime/core/stack_trace.h"

namespace {

// Depths are listed by name because an object's index is known only once the game data is loaded;
// start-up turns the names into indices.
struct ObjectDepth {
    const char* name;
    int depth;
};

// In index order; names the game data lacks are skipped at start-up.
constexpr ObjectDepth kObjectDepths[] = {
    {"editor_ctrl", 0},           {"main_code_ctrl", 0},       {"update_ctrl", -999},
    {"obj_input_text", -99},      {"tasto_esegui", -990},      {"tasto_android", -999},
    {"tasto_carica", -999},       {"tasto_salva", -999},       {"tasto_opzioni", -999},
    {"folder_int", -999},         {"tasto_editor", 0},         {"tasto_esegui_intro", 0},
    {"versione", 0},              {"icona_gen", -999},         {"costrutto_int", -999},
    {"funzioni_int", -9999},      {"funzione_int", -999},      {"tastiera_simboli", -999},
    {"costante_suono_int", -999}, {"variabile_int", -999},     {"font_int", -999},
    {"color_icon", -999},         {"piano_key", -999},         {"mouse_sensor", 0},
    {"gioco_mov_int", -999},      {"gioco_mov_int_ctrl", 0},   {"tasto_update", -9999},
    {"tasto_cambiamenti", -9998}, {"opzioni", -999},           {"tasto_ok", -9999},
    {"tasto_annulla", -9999},     {"directory_change", -9999}, {"pallino_opzioni", -9999},
    {"tabella", 0},               {"tasto_virtuale", -99},     {"oggetto", -99},
    {"puntatore", -99},           {"puntatore1", -99},         {"puntatore2", -99},
    {"esemplare", -99},           {"classe_tasto", -99},       {"gioco_movimento_ctrl", -999},
    {"player_mov", -9999},        {"end_mov", 0},              {"monetina", -9999},
    {"win_animation", -999999},   {"WAV_Export", 0},           {"WAV_Import", 0},
    {"melodia_ctrl", -9999},      {"sound_inst", 0},           {"obj_get_text", 0},
    {"obj_get_audio", 0},         {"obj_sample_ex_patch_windowclose", 0}, {"oRecorder", 0},
};
// Fails the build when an entry is added or lost without this count being changed too.
static_assert(std::size(kObjectDepths) == 54);

RValue Argument(int argc, RValue** args, int index) { return Rh_Argument(argc, args, index); }

// Passes on the first argument alone, undefined if it is missing, and drops the builtin's answer.
void Forward(CInstance* self, CInstance* other, const NameIdRecord& builtin, int argc, RValue** args) {
    Rh_Call(self, other, builtin, {Argument(argc, args, 0)});
}

}  // namespace

// Null for undefined and for any negative id, so special negative references such as `self` or
// `noone` are not resolved here. Callers must test the result before using it.
CInstance* Rh_InstanceOf(const RValue& reference) {
    if (reference.Kind() == VALUE_UNDEFINED || reference.Kind() == VALUE_UNSET) return nullptr;
    const int32_t id = RValue_ToInt32(&reference);
    return id < 0 ? nullptr : Instance_FindById(id);
}

// Fills two parallel globals, depths and names, then builds from them the table that
// object_get_depth reads, indexed by object. If `update_ctrl`, entry 2 with depth -999, had object
// index 7, then __objectID2Depth[7] would become -999.
RValue& kxl_Script___global_object_depths(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script___global_object_depths", 0);
    ArrayOwnerScope owner;
    const int count = int(std::size(kObjectDepths));
    for (int i = 0; i < count; ++i) Rh_SetGlobal(g_var___objectDepths, RValue(kObjectDepths[i].depth), i);
    for (int i = 0; i < count; ++i) Rh_SetGlobal(g_var___objectNames, Rh_Text(kObjectDepths[i].name), i);
    // Starts again from an empty array, so no entry of an earlier run survives. The loop below
    // then writes at the object's index, not at the list position.
    Rh_SetGlobal(g_var___objectID2Depth, Rh_Call(self, other, g_fn_array_create, {RValue(0)}));
    for (int i = 0; i < count; ++i) {
        const double n = double(Rh_Call(self, other, g_fn_asset_get_index, {Rh_GetGlobal(g_var___objectNames, i)}));
        if (n >= 0) Rh_SetGlobal(g_var___objectID2Depth, Rh_GetGlobal(g_var___objectDepths, i), int(n));
    }
    return result;
}

// Makes layers draw at depth 0 whatever their own depth, and sets the drawing colour to black.
RValue& kxl_Script___init_global(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    StackTraceFrame frame("kxl_Script___init_global", 0);
    Rh_Call(self, other, g_fn_layer_force_draw_depth, {RValue(true), RValue(0)});
    Rh_Call(self, other, g_fn_draw_set_colour, {RValue(0)});
    return result;
}

// The game's global start-up code.
RValue& kxl_GlobalScript_0(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    return kxl_Script___init_global(self, other, result, 0, nullptr);
}
// Must run before the first instance_create: until the table exists, object_get_depth finds a
// length of 0 and gives every object depth 0.
RValue& kxl_GlobalScript_1(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    return kxl_Script___global_object_depths(self, other, result, 0, nullptr);
}
// No argument buffer of the window-command or serial-port wrappers exists
// until their first call makes it.
namespace {
// Stores an explicit undefined, the state in which App_PrepareArgumentBuffer creates the buffer
// instead of asking for its size.
RValue& NoBufferYet(const NameIdRecord& buffer, RValue& result) {
    RValue none;
    none.SetUndefined();
    Rh_SetGlobal(buffer, none);
    result.SetUndefined();
    return result;
}
}  // namespace
RValue& kxl_GlobalScript_2(CInstance*, CInstance*, RValue& result, int, RValue**) {
    return NoBufferYet(g_var___window_command_hook_buffer, result);
}
RValue& kxl_GlobalScript_3(CInstance*, CInstance*, RValue& result, int, RValue**) {
    return NoBufferYet(g_var___Arduino_buffer, result);
}

// Reads the table only for an index from 0 up to, but not including, its length. With 60 entries,
// object 59 is looked up, while 60 and -1 both give depth 0.
RValue& kxl_Script_object_get_depth(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_object_get_depth", 0);
    RValue object = Argument(argc, args, 0);
    RValue table = Rh_GetGlobal(g_var___objectID2Depth);
    const double length = table.Kind() == VALUE_ARRAY ? Array_Length(table.pArray) : 0;
    // An object reference compares by its index; anything else that cannot
    // compare with a number has no entry.
    RValue zero(0.0), end(length);
    // Set first, so that every object that fails the range test below keeps this default.
    result = 0.0;
    // Both comparisons allow for g_MathEpsilon: an index a hair below 0 still counts as 0, and one
    // a hair below the length counts as the length and is refused.
    if (RValue_Compare(&object, &zero, g_MathEpsilon, false) >= COMPARE_EQUAL &&
        RValue_Compare(&object, &end, g_MathEpsilon, false) == COMPARE_LESS)
        result = Rh_GetGlobal(g_var___objectID2Depth, RValue_ToInt32(&object));
    return result;
}

// Takes x, y and object, and has to find the depth first, since instance_create_depth wants it
// between y and object. An object without a table entry is created at depth 0.
RValue& kxl_Script_instance_create(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_instance_create", 0);
    ArrayOwnerScope owner;
    RValue object = Argument(argc, args, 2), depth;
    RValue* lookup[1] = {&object};
    kxl_Script_object_get_depth(self, other, depth, 1, lookup);
    // The same `object` value serves the lookup and the creation, so the depth always belongs to
    // the object created.
    result = Rh_Call(self, other, g_fn_instance_create_depth, {Argument(argc, args, 0), Argument(argc, args, 1), depth, object});
    return result;
}

// This and the three calls below leave `result` as the caller passed it. The state they set stays
// in force for later drawing until it is changed again.
RValue& kxl_Script_draw_enable_alphablend(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    Forward(self, other, g_fn_gpu_set_blendenable, argc, args);
    return result;
}
RValue& kxl_Script_draw_set_alpha_test(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    Forward(self, other, g_fn_gpu_set_alphatestenable, argc, args);
    return result;
}
RValue& kxl_Script_draw_set_alpha_test_ref_value(CInstance* self, CInstance* other, RValue& result, int argc,
                                                 RValue** args) {
    Forward(self, other, g_fn_gpu_set_alphatestref, argc, args);
    return result;
}
RValue& kxl_Script_draw_set_blend_mode(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    Forward(self, other, g_fn_gpu_set_blendmode, argc, args);
    return result;
}
