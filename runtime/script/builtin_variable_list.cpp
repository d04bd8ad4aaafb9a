// The builtin variables in their start-up order. The order fixes every
// variable's slot id within a run; names bind to code by name, so only the
// relative order matters to the code.
//
// The script runtime's own variables (arguments, constants, the instance's
// fields, the classic game state) carry their accessors here. A row whose
// state another area owns names that area and starts with neutral accessors:
// reads answer undefined and writes are dropped, except that the physics rows
// refuse writes as a program without a physics world does. The owner binds its
// accessors at install (Variable_BuiltIn_Bind).
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/value.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/game_variables.h"
#include "runtime/script/instance_variables.h"
#include "runtime/script/script_world.h"

namespace {

// Reading a name whose owner has not bound yet yields undefined with a true return, so the script
// goes on without an error. The parameters are unnamed because the answer depends on neither the
// instance nor an array index.
bool GV_Unbound(CInstance*, int, RValue* result) {
    result->kind = VALUE_UNDEFINED;
    // The kind alone makes the value undefined; zeroing the payload as well keeps stray bits out
    // of the stored result.
    result->v64 = 0;
    return true;
}

// Drops the value and still reports success. Writable rows need this function rather than a null
// setter: null marks a name read-only, and the owner's later binding with a setter would then be
// refused as a wiring mistake.
bool SV_Unbound(CInstance*, int, RValue*) {
    return true;
}

// Without a physics world no instance has a body: a body's property cannot be
// set, and a world's (its position and velocity) only outside a room.
bool SV_NoPhysicsBody(CInstance* self, int, RValue*) {
    // The message names the object of the instance being written to. With a null self there is no
    // object index to read, so -1 goes to Object_GetName instead of a dereference through null.
    Error_Report(
        "Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
        Object_GetName(self ? self->m_objectIndex : -1));
    // False tells the caller that an error has been reported, as the setter contract demands; the
    // value was not stored anywhere.
    return false;
}

// Used by the rows for position, linear velocity and speed, while rows such as phy_rotation or
// phy_bullet use SV_NoPhysicsBody, which refuses in every case. Both serve until the physics area
// binds its own setters.
bool SV_NoPhysicsWorld(CInstance*, int, RValue*) {
    // Outside a room the write is dropped silently and counts as a success. For example,
    // phy_position_x = 5 returns true here when no room exists, but the same assignment inside a
    // room goes on to the error below and returns false.
    if (!ScriptWorld_HasRoom()) return true;
    Error_Report("Can not set any physics properties as physics has not been in this room.");
    return false;
}

// The real accessor of the script constant undefined. It stores the same value as GV_Unbound, but
// its row has no owner, so undefined is the final answer here and not a placeholder for a later
// binding.
bool GV_Undefined(CInstance*, int, RValue* result) {
    result->kind = VALUE_UNDEFINED;
    result->v64 = 0;
    return true;
}

// Accessor of the read-only constant NaN. The result is an ordinary number by kind, so code that
// tests only the kind will treat it as one; as a NaN it compares unequal to everything, itself
// included.
bool GV_NaN(CInstance*, int, RValue* result) {
    result->kind = VALUE_NUMBER;
    // Writes the bits of a double through the integer member: all exponent bits set, the top
    // fraction bit set and the sign clear, which is a quiet NaN in IEEE 754. Spelling out the
    // pattern gives the same bits on every read.
    result->v64 = (int64_t)0x7FF8000000000000ull;
    return true;
}

// Positive infinity, stored as a number. There is no row for the negative one; a script gets it by
// negating this value.
bool GV_Infinity(CInstance*, int, RValue* result) {
    result->kind = VALUE_NUMBER;
    result->val = std::numeric_limits<double>::infinity();
    return true;
}

// A null pointer keeps the pointer kind, which makes it a different value from undefined, whose
// kind is VALUE_UNDEFINED although its payload is zero too.
bool GV_PointerNull(CInstance*, int, RValue* result) {
    result->kind = VALUE_PTR;
    result->ptr = nullptr;
    return true;
}

// A pointer value distinct from pointer_null, which a script can use as a marker. It is for
// comparing and must not be dereferenced.
bool GV_PointerInvalid(CInstance*, int, RValue* result) {
    result->kind = VALUE_PTR;
    // Set through the 64-bit member, so every bit of the payload is one whatever the width of a
    // pointer.
    result->v64 = -1;
    return true;
}

// Starting getter of os_type, the one row with an owner that does not begin with GV_Unbound. Until
// the platform area binds its own getter, scripts read the number 0 here and not undefined, so
// comparisons against numbers already work.
bool GV_OsType(CInstance*, int, RValue* result) {
    result->kind = VALUE_NUMBER;
    result->val = 0.0;
    return true;
}

// Position in this table, not the nature of the state, puts a name among the per-instance slots:
// delta_time belongs to the host, yet registers here. With an empty table at the start, the 90
// rows take slots 0 to 89, x being 0 and drawn_by_sequence 89. Inserting a row shifts the slot of
// every row after it. A null setter makes a name read-only, and the owner's binding has to agree
// with that.
const BuiltinVariableRow kInstanceVariables[] = {
    {"x", GV_X, SV_X, nullptr},
    {"y", GV_Y, SV_Y, nullptr},
    {"xprevious", GV_Xprevious, SV_Xprevious, nullptr},
    {"yprevious", GV_Yprevious, SV_Yprevious, nullptr},
    {"xstart", GV_Xstart, SV_Xstart, nullptr},
    {"ystart", GV_Ystart, SV_Ystart, nullptr},
    {"hspeed", GV_Hspeed, SV_Hspeed, nullptr},
    {"vspeed", GV_Vspeed, SV_Vspeed, nullptr},
    {"direction", GV_Direction, SV_Direction, nullptr},
    {"speed", GV_Speed, SV_Speed, nullptr},
    {"friction", GV_Friction, SV_Friction, nullptr},
    {"gravity", GV_Gravity, SV_Gravity, nullptr},
    {"gravity_direction", GV_GravityDirection, SV_GravityDirection, nullptr},
    {"in_collision_tree", GV_InCollisionTree, nullptr, nullptr},
    {"object_index", GV_ObjectIndex, nullptr, nullptr},
    {"id", GV_Id, nullptr, nullptr},
    {"alarm", GV_Alarm, SV_Alarm, nullptr},
    {"solid", GV_Solid, SV_Solid, nullptr},
    {"visible", GV_Visible, SV_Visible, nullptr},
    {"managed", GV_Managed, nullptr, nullptr},
    {"persistent", GV_Persistent, SV_Persistent, nullptr},
    {"depth", GV_Depth, SV_Depth, nullptr},
    {"bbox_left", GV_BboxLeft, nullptr, nullptr},
    {"bbox_right", GV_BboxRight, nullptr, nullptr},
    {"bbox_top", GV_BboxTop, nullptr, nullptr},
    {"bbox_bottom", GV_BboxBottom, nullptr, nullptr},
    {"sprite_index", GV_SpriteIndex, SV_SpriteIndex, nullptr},
    {"image_index", GV_ImageIndex, SV_ImageIndex, nullptr},
    {"image_single", GV_ImageSingle, SV_ImageSingle, nullptr},
    {"image_number", GV_ImageNumber, nullptr, nullptr},
    {"sprite_width", GV_SpriteWidth, nullptr, nullptr},
    {"sprite_height", GV_SpriteHeight, nullptr, nullptr},
    {"sprite_xoffset", GV_SpriteXoffset, nullptr, nullptr},
    {"sprite_yoffset", GV_SpriteYoffset, nullptr, nullptr},
    {"image_xscale", GV_ImageXscale, SV_ImageXscale, nullptr},
    {"image_yscale", GV_ImageYscale, SV_ImageYscale, nullptr},
    {"image_angle", GV_ImageAngle, SV_ImageAngle, nullptr},
    {"image_alpha", GV_ImageAlpha, SV_ImageAlpha, nullptr},
    {"image_blend", GV_ImageBlend, SV_ImageBlend, nullptr},
    {"image_speed", GV_ImageSpeed, SV_ImageSpeed, nullptr},
    {"mask_index", GV_MaskIndex, SV_MaskIndex, nullptr},
    {"path_index", GV_PathIndex, nullptr, nullptr},
    {"path_position", GV_PathPosition, SV_PathPosition, nullptr},
    {"path_positionprevious", GV_PathPositionprevious, SV_PathPositionprevious, nullptr},
    {"path_speed", GV_PathSpeed, SV_PathSpeed, nullptr},
    {"path_scale", GV_PathScale, SV_PathScale, nullptr},
    {"path_orientation", GV_PathOrientation, SV_PathOrientation, nullptr},
    {"path_endaction", GV_PathEndaction, SV_PathEndaction, nullptr},
    {"timeline_index", GV_TimelineIndex, SV_TimelineIndex, nullptr},
    {"timeline_position", GV_TimelinePosition, SV_TimelinePosition, nullptr},
    {"timeline_speed", GV_TimelineSpeed, SV_TimelineSpeed, nullptr},
    {"timeline_running", GV_TimelineRunning, SV_TimelineRunning, nullptr},
    {"timeline_loop", GV_TimelineLoop, SV_TimelineLoop, nullptr},
    {"async_load", GV_AsyncLoad, nullptr, nullptr},
    {"event_data", GV_EventData, nullptr, nullptr},
    {"phy_rotation", GV_Unbound, SV_NoPhysicsBody, "physics"},
    {"phy_position_x", GV_Unbound, SV_NoPhysicsWorld, "physics"},
    {"phy_position_y", GV_Unbound, SV_NoPhysicsWorld, "physics"},
    {"phy_angular_velocity", GV_Unbound, SV_NoPhysicsBody, "physics"},
    {"phy_linear_velocity_x", GV_Unbound, SV_NoPhysicsWorld, "physics"},
    {"phy_linear_velocity_y", GV_Unbound, SV_NoPhysicsWorld, "physics"},
    {"phy_speed_x", GV_Unbound, SV_NoPhysicsWorld, "physics"},
    {"phy_speed_y", GV_Unbound, SV_NoPhysicsWorld, "physics"},
    {"phy_angular_damping", GV_Unbound, SV_NoPhysicsBody, "physics"},
    {"phy_linear_damping", GV_Unbound, SV_NoPhysicsBody, "physics"},
    {"phy_bullet", GV_Unbound, SV_NoPhysicsBody, "physics"},
    {"phy_fixed_rotation", GV_Unbound, SV_NoPhysicsBody, "physics"},
    {"phy_active", GV_Unbound, SV_NoPhysicsBody, "physics"},
    {"phy_mass", GV_Unbound, nullptr, "physics"},
    {"phy_inertia", GV_Unbound, nullptr, "physics"},
    {"phy_com_x", GV_Unbound, nullptr, "physics"},
    {"phy_com_y", GV_Unbound, nullptr, "physics"},
    {"phy_speed", GV_Unbound, nullptr, "physics"},
    {"phy_dynamic", GV_Unbound, nullptr, "physics"},
    {"phy_kinematic", GV_Unbound, nullptr, "physics"},
    {"phy_sleeping", GV_Unbound, nullptr, "physics"},
    {"phy_position_xprevious", GV_Unbound, nullptr, "physics"},
    {"phy_position_yprevious", GV_Unbound, nullptr, "physics"},
    {"phy_collision_points", GV_Unbound, nullptr, "physics"},
    {"phy_collision_x", GV_Unbound, nullptr, "physics"},
    {"phy_collision_y", GV_Unbound, nullptr, "physics"},
    {"phy_col_normal_x", GV_Unbound, nullptr, "physics"},
    {"phy_col_normal_y", GV_Unbound, nullptr, "physics"},
    {"display_aa", GV_DisplayAa, nullptr, nullptr},
    {"delta_time", GV_Unbound, nullptr, "host"},
    {"webgl_enabled", GV_WebglEnabled, nullptr, nullptr},
    {"layer", GV_Layer, SV_Layer, nullptr},
    {"in_sequence", GV_InSequence, nullptr, nullptr},
    {"sequence_instance", GV_SequenceInstance, nullptr, nullptr},
    {"drawn_by_sequence", GV_DrawnBySequence, SV_DrawnBySequence, nullptr},};

// Continues the slots after the instance rows, so argument_relative gets 90 and argument0 gets 92.
// A getter is not told which slot was read, so argument0 to argument15 each need an accessor pair
// of their own, taken from g_ArgumentNAccessors. Spelling variants such as background_color and
// background_colour are separate rows with separate slots, and the owner must bind both.
const BuiltinVariableRow kGlobalVariables[] = {
    {"argument_relative", GV_Unbound, nullptr, "world"},
    {"argument", GV_Argument, SV_Argument, nullptr},
    {"argument0", g_ArgumentNAccessors[0].get, g_ArgumentNAccessors[0].set, nullptr},
    {"argument1", g_ArgumentNAccessors[1].get, g_ArgumentNAccessors[1].set, nullptr},
    {"argument2", g_ArgumentNAccessors[2].get, g_ArgumentNAccessors[2].set, nullptr},
    {"argument3", g_ArgumentNAccessors[3].get, g_ArgumentNAccessors[3].set, nullptr},
    {"argument4", g_ArgumentNAccessors[4].get, g_ArgumentNAccessors[4].set, nullptr},
    {"argument5", g_ArgumentNAccessors[5].get, g_ArgumentNAccessors[5].set, nullptr},
    {"argument6", g_ArgumentNAccessors[6].get, g_ArgumentNAccessors[6].set, nullptr},
    {"argument7", g_ArgumentNAccessors[7].get, g_ArgumentNAccessors[7].set, nullptr},
    {"argument8", g_ArgumentNAccessors[8].get, g_ArgumentNAccessors[8].set, nullptr},
    {"argument9", g_ArgumentNAccessors[9].get, g_ArgumentNAccessors[9].set, nullptr},
    {"argument10", g_ArgumentNAccessors[10].get, g_ArgumentNAccessors[10].set, nullptr},
    {"argument11", g_ArgumentNAccessors[11].get, g_ArgumentNAccessors[11].set, nullptr},
    {"argument12", g_ArgumentNAccessors[12].get, g_ArgumentNAccessors[12].set, nullptr},
    {"argument13", g_ArgumentNAccessors[13].get, g_ArgumentNAccessors[13].set, nullptr},
    {"argument14", g_ArgumentNAccessors[14].get, g_ArgumentNAccessors[14].set, nullptr},
    {"argument15", g_ArgumentNAccessors[15].get, g_ArgumentNAccessors[15].set, nullptr},
    {"argument_count", GV_ArgumentCount, nullptr, nullptr},
    {"debug_mode", GV_Unbound, nullptr, "host"},
    {"pointer_invalid", GV_PointerInvalid, nullptr, nullptr},
    {"pointer_null", GV_PointerNull, nullptr, nullptr},
    {"undefined", GV_Undefined, nullptr, nullptr},
    {"NaN", GV_NaN, nullptr, nullptr},
    {"infinity", GV_Infinity, nullptr, nullptr},
    {"room", GV_Unbound, SV_Unbound, "host"},
    {"room_first", GV_Unbound, nullptr, "host"},
    {"room_last", GV_Unbound, nullptr, "host"},
    {"transition_kind", GV_TransitionKind, SV_TransitionKind, nullptr},
    {"transition_steps", GV_TransitionSteps, SV_TransitionSteps, nullptr},
    {"score", GV_Score, SV_Score, nullptr},
    {"lives", GV_Lives, SV_Lives, nullptr},
    {"health", GV_Health, SV_Health, nullptr},
    {"game_id", GV_Unbound, nullptr, "host"},
    {"game_display_name", GV_Unbound, nullptr, "host"},
    {"game_project_name", GV_Unbound, nullptr, "host"},
    {"game_save_id", GV_Unbound, nullptr, "host"},
    {"working_directory", GV_WorkingDirectory, nullptr, nullptr},
    {"temp_directory", GV_Unbound, nullptr, "host"},
    {"program_directory", GV_Unbound, nullptr, "host"},
    {"instance_count", GV_Unbound, nullptr, "host"},
    {"instance_id", GV_Unbound, nullptr, "host"},
    {"room_width", GV_Unbound, SV_Unbound, "host"},
    {"room_height", GV_Unbound, SV_Unbound, "host"},
    {"room_caption", GV_Unbound, SV_Unbound, "host"},
    {"room_speed", GV_Unbound, SV_Unbound, "host"},
    {"room_persistent", GV_Unbound, SV_Unbound, "host"},
    {"background_color", GV_Unbound, SV_Unbound, "host"},
    {"background_showcolor", GV_Unbound, SV_Unbound, "host"},
    {"background_colour", GV_Unbound, SV_Unbound, "host"},
    {"background_showcolour", GV_Unbound, SV_Unbound, "host"},
    {"background_visible", GV_Unbound, SV_Unbound, "host"},
    {"background_foreground", GV_Unbound, SV_Unbound, "host"},
    {"background_index", GV_Unbound, SV_Unbound, "host"},
    {"background_x", GV_Unbound, SV_Unbound, "host"},
    {"background_y", GV_Unbound, SV_Unbound, "host"},
    {"background_width", GV_Unbound, nullptr, "host"},
    {"background_height", GV_Unbound, nullptr, "host"},
    {"background_htiled", GV_Unbound, SV_Unbound, "host"},
    {"background_vtiled", GV_Unbound, SV_Unbound, "host"},
    {"background_xscale", GV_Unbound, SV_Unbound, "host"},
    {"background_yscale", GV_Unbound, SV_Unbound, "host"},
    {"background_hspeed", GV_Unbound, SV_Unbound, "host"},
    {"background_vspeed", GV_Unbound, SV_Unbound, "host"},
    {"background_blend", GV_Unbound, SV_Unbound, "host"},
    {"background_alpha", GV_Unbound, SV_Unbound, "host"},
    {"view_enabled", GV_Unbound, SV_Unbound, "host"},
    {"view_current", GV_Unbound, nullptr, "host"},
    {"view_visible", GV_Unbound, SV_Unbound, "host"},
    {"view_xview", GV_Unbound, SV_Unbound, "host"},
    {"view_yview", GV_Unbound, SV_Unbound, "host"},
    {"view_wview", GV_Unbound, SV_Unbound, "host"},
    {"view_hview", GV_Unbound, SV_Unbound, "host"},
    {"view_xport", GV_Unbound, SV_Unbound, "host"},
    {"view_yport", GV_Unbound, SV_Unbound, "host"},
    {"view_wport", GV_Unbound, SV_Unbound, "host"},
    {"view_hport", GV_Unbound, SV_Unbound, "host"},
    {"view_angle", GV_Unbound, SV_Unbound, "host"},
    {"view_hborder", GV_Unbound, SV_Unbound, "host"},
    {"view_vborder", GV_Unbound, SV_Unbound, "host"},
    {"view_hspeed", GV_Unbound, SV_Unbound, "host"},
    {"view_vspeed", GV_Unbound, SV_Unbound, "host"},
    {"view_object", GV_Unbound, SV_Unbound, "host"},
    {"view_surface_id", GV_Unbound, SV_Unbound, "host"},
    {"view_camera", GV_Unbound, SV_Unbound, "host"},
    {"mouse_x", GV_Unbound, nullptr, "input"},
    {"mouse_y", GV_Unbound, nullptr, "input"},
    {"mouse_button", GV_Unbound, SV_Unbound, "input"},
    {"mouse_lastbutton", GV_Unbound, SV_Unbound, "input"},
    {"keyboard_key", GV_Unbound, SV_Unbound, "input"},
    {"keyboard_lastkey", GV_Unbound, SV_Unbound, "input"},
    {"keyboard_lastchar", GV_Unbound, SV_Unbound, "input"},
    {"keyboard_string", GV_Unbound, SV_Unbound, "input"},
    {"cursor_sprite", GV_CursorSprite, SV_CursorSprite, nullptr},
    {"show_score", GV_ShowScore, SV_ShowScore, nullptr},
    {"show_lives", GV_ShowLives, SV_ShowLives, nullptr},
    {"show_health", GV_ShowHealth, SV_ShowHealth, nullptr},
    {"caption_score", GV_CaptionScore, SV_CaptionScore, nullptr},
    {"caption_lives", GV_CaptionLives, SV_CaptionLives, nullptr},
    {"caption_health", GV_CaptionHealth, SV_CaptionHealth, nullptr},
    {"fps", GV_Unbound, nullptr, "host"},
    {"fps_real", GV_Unbound, nullptr, "host"},
    {"current_time", GV_CurrentTime, nullptr, nullptr},
    {"current_year", GV_Unbound, nullptr, "lib"},
    {"current_month", GV_Unbound, nullptr, "lib"},
    {"current_day", GV_Unbound, nullptr, "lib"},
    {"current_weekday", GV_Unbound, nullptr, "lib"},
    {"current_hour", GV_Unbound, nullptr, "lib"},
    {"current_minute", GV_Unbound, nullptr, "lib"},
    {"current_second", GV_Unbound, nullptr, "lib"},
    {"event_type", GV_Unbound, nullptr, "world"},
    {"event_number", GV_Unbound, nullptr, "world"},
    {"event_object", GV_Unbound, nullptr, "world"},
    {"event_action", GV_EventAction, nullptr, nullptr},
    {"error_occurred", GV_Unbound, SV_Unbound, "host"},
    {"error_last", GV_Unbound, SV_Unbound, "host"},
    {"application_surface", GV_ApplicationSurface, nullptr, nullptr},
    {"font_texture_page_size", GV_FontTexturePageSize, SV_FontTexturePageSize, nullptr},
    {"audio_bus_main", GV_Unbound, nullptr, "audio"},};

// Registered after the others, for the platform-information, rollback and
// wallpaper modules to bind; all read-only.
const BuiltinVariableRow kModuleVariables[] = {
    {"os_type", GV_OsType, nullptr, "platform"},
    {"os_device", GV_Unbound, nullptr, "platform"},
    {"os_version", GV_Unbound, nullptr, "platform"},
    {"os_browser", GV_Unbound, nullptr, "platform"},
    {"browser_width", GV_Unbound, nullptr, "platform"},
    {"browser_height", GV_Unbound, nullptr, "platform"},
    {"rollback_current_frame", GV_Unbound, nullptr, "rollback"},
    {"rollback_confirmed_frame", GV_Unbound, nullptr, "rollback"},
    {"rollback_event_id", GV_Unbound, nullptr, "rollback"},
    {"rollback_event_param", GV_Unbound, nullptr, "rollback"},
    {"rollback_game_running", GV_Unbound, nullptr, "rollback"},
    {"rollback_api_server", GV_Unbound, nullptr, "rollback"},
    {"wallpaper_config", GV_Unbound, nullptr, "wallpaper"},
};

// A view of one row table, with its length kept beside it, so that tables of different sizes can
// be walked in a single loop. It does not own the rows.
struct RowList {
    const BuiltinVariableRow* rows;
    int count;
};
// The order must match the order of registration: instance, global, then module rows. Only then
// does a position in the combined list equal the slot id in a freshly filled table. A table left
// out here could still be registered, but the count and both lookups below would not see its rows.
const RowList kLists[] = {
    {kInstanceVariables, int(std::size(kInstanceVariables))},
    {kGlobalVariables, int(std::size(kGlobalVariables))},
    {kModuleVariables, int(std::size(kModuleVariables))},
};

// Takes the table by reference to an array, so the compiler deduces its length and no separate
// count can go out of step when rows are added.
template <size_t N>
void RegisterRows(const BuiltinVariableRow (&rows)[N]) {
    // Goes through Variable_BuiltIn_RegisterRow and not straight to Variable_BuiltIn_Add, so that
    // a binding made before start-up replaces the accessors written in the row.
    for (const BuiltinVariableRow& row : rows) Variable_BuiltIn_RegisterRow(row);
}

}  // namespace

int Variable_BuiltIn_ListCount() {
    // Summed on each call: 90 instance, 119 global and 13 module rows give 222, which fits within
    // BUILTIN_VARIABLE_CAPACITY. Past that capacity, registrations are dropped.
    int count = 0;
    for (const RowList& list : kLists) count += list.count;
    return count;
}

// Treats the three tables as one list counted from 0. Index 92 is not below 90, so it becomes 2
// and picks the third global row, argument0; index 209 becomes 119, then 0 in the module table,
// which is os_type.
const BuiltinVariableRow& Variable_BuiltIn_ListRowAt(int index) {
    for (const RowList& list : kLists) {
        if (index < list.count) return list.rows[index];
        index -= list.count;
    }
    // An index at or beyond the total lands here. A reference cannot be null, so the first row, x,
    // stands in; callers should bound their loops by Variable_BuiltIn_ListCount, since this answer
    // looks like a valid row.
    return kLists[0].rows[0];
}

// A linear search with an exact, case-sensitive match, so "nan" does not find "NaN". The row
// returned lies in a constant table and stays valid for the whole run; the caller must not free
// it. Names should stay unique across all tables: this search returns the first match, while
// registration maps a repeated name to its later index.
const BuiltinVariableRow* Variable_BuiltIn_ListRow(const char* name) {
    if (!name) return nullptr;
    for (const RowList& list : kLists)
        for (int i = 0; i < list.count; ++i)
            if (std::strcmp(list.rows[i].name, name) == 0) return &list.rows[i];
    return nullptr;
}

// Has to run on an empty table and before the global rows, because a slot id below
// g_BuiltinInstanceVarCount is taken to mean a per-instance variable.
void Variable_BuiltIn_RegisterInstanceVars() {
    RegisterRows(kInstanceVariables);
}

void Variable_BuiltIn_RegisterGlobalVars() {
    RegisterRows(kGlobalVariables);
    // Module rows follow the globals, so adding one at the end of their table leaves every
    // existing slot unchanged. After the other two tables, os_type gets slot 209 and
    // wallpaper_config slot 221.
    RegisterRows(kModuleVariables);
}
