// The builtin variables in their start-up order. The order fixes every
// variable's slot id within a run; names bind to code by name, so only the
// relative order matters to the code.
//
// Every variable reaches the state of its subsystem through that
// subsystem's services, which apply their fallbacks while it is absent. The
// read-only variables of the platform-information, rollback and wallpaper
// modules still read through the Unbuilt getter (undefined) until those
// modules put theirs into the rows.
#include <cstdint>
#include <limits>

#include "runtime/core/value.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/game_variables.h"
#include "runtime/script/instance_variables.h"
#include "runtime/script/physics_variables.h"
#include "runtime/script/room_variables.h"

namespace {

struct BuiltinVariableRow {
    const char* name;
    PFUNC_BUILTIN_GET getter;
    PFUNC_BUILTIN_SET setter;
};

bool GV_Unbuilt(CInstance*, int, RValue* result) {
    result->kind = VALUE_UNDEFINED;
    result->v64 = 0;
    return true;
}

bool GV_Undefined(CInstance*, int, RValue* result) {
    result->kind = VALUE_UNDEFINED;
    result->v64 = 0;
    return true;
}

bool GV_NaN(CInstance*, int, RValue* result) {
    result->kind = VALUE_NUMBER;
    result->v64 = (int64_t)0x7FF8000000000000ull;
    return true;
}

bool GV_Infinity(CInstance*, int, RValue* result) {
    result->kind = VALUE_NUMBER;
    result->val = std::numeric_limits<double>::infinity();
    return true;
}

bool GV_PointerNull(CInstance*, int, RValue* result) {
    result->kind = VALUE_PTR;
    result->ptr = nullptr;
    return true;
}

bool GV_PointerInvalid(CInstance*, int, RValue* result) {
    result->kind = VALUE_PTR;
    result->v64 = -1;
    return true;
}

bool GV_OsType(CInstance*, int, RValue* result) {
    result->kind = VALUE_NUMBER;
    result->val = 0.0;
    return true;
}

const BuiltinVariableRow kInstanceVariables[] = {
    {"x", GV_X, SV_X},
    {"y", GV_Y, SV_Y},
    {"xprevious", GV_Xprevious, SV_Xprevious},
    {"yprevious", GV_Yprevious, SV_Yprevious},
    {"xstart", GV_Xstart, SV_Xstart},
    {"ystart", GV_Ystart, SV_Ystart},
    {"hspeed", GV_Hspeed, SV_Hspeed},
    {"vspeed", GV_Vspeed, SV_Vspeed},
    {"direction", GV_Direction, SV_Direction},
    {"speed", GV_Speed, SV_Speed},
    {"friction", GV_Friction, SV_Friction},
    {"gravity", GV_Gravity, SV_Gravity},
    {"gravity_direction", GV_GravityDirection, SV_GravityDirection},
    {"in_collision_tree", GV_InCollisionTree, nullptr},
    {"object_index", GV_ObjectIndex, nullptr},
    {"id", GV_Id, nullptr},
    {"alarm", GV_Alarm, SV_Alarm},
    {"solid", GV_Solid, SV_Solid},
    {"visible", GV_Visible, SV_Visible},
    {"managed", GV_Managed, nullptr},
    {"persistent", GV_Persistent, SV_Persistent},
    {"depth", GV_Depth, SV_Depth},
    {"bbox_left", GV_BboxLeft, nullptr},
    {"bbox_right", GV_BboxRight, nullptr},
    {"bbox_top", GV_BboxTop, nullptr},
    {"bbox_bottom", GV_BboxBottom, nullptr},
    {"sprite_index", GV_SpriteIndex, SV_SpriteIndex},
    {"image_index", GV_ImageIndex, SV_ImageIndex},
    {"image_single", GV_ImageSingle, SV_ImageSingle},
    {"image_number", GV_ImageNumber, nullptr},
    {"sprite_width", GV_SpriteWidth, nullptr},
    {"sprite_height", GV_SpriteHeight, nullptr},
    {"sprite_xoffset", GV_SpriteXoffset, nullptr},
    {"sprite_yoffset", GV_SpriteYoffset, nullptr},
    {"image_xscale", GV_ImageXscale, SV_ImageXscale},
    {"image_yscale", GV_ImageYscale, SV_ImageYscale},
    {"image_angle", GV_ImageAngle, SV_ImageAngle},
    {"image_alpha", GV_ImageAlpha, SV_ImageAlpha},
    {"image_blend", GV_ImageBlend, SV_ImageBlend},
    {"image_speed", GV_ImageSpeed, SV_ImageSpeed},
    {"mask_index", GV_MaskIndex, SV_MaskIndex},
    {"path_index", GV_PathIndex, nullptr},
    {"path_position", GV_PathPosition, SV_PathPosition},
    {"path_positionprevious", GV_PathPositionprevious, SV_PathPositionprevious},
    {"path_speed", GV_PathSpeed, SV_PathSpeed},
    {"path_scale", GV_PathScale, SV_PathScale},
    {"path_orientation", GV_PathOrientation, SV_PathOrientation},
    {"path_endaction", GV_PathEndaction, SV_PathEndaction},
    {"timeline_index", GV_TimelineIndex, SV_TimelineIndex},
    {"timeline_position", GV_TimelinePosition, SV_TimelinePosition},
    {"timeline_speed", GV_TimelineSpeed, SV_TimelineSpeed},
    {"timeline_running", GV_TimelineRunning, SV_TimelineRunning},
    {"timeline_loop", GV_TimelineLoop, SV_TimelineLoop},
    {"async_load", GV_AsyncLoad, nullptr},
    {"event_data", GV_EventData, nullptr},
    {"phy_rotation", GV_PhyRotation, SV_PhyRotation},
    {"phy_position_x", GV_PhyPositionX, SV_PhyPositionX},
    {"phy_position_y", GV_PhyPositionY, SV_PhyPositionY},
    {"phy_angular_velocity", GV_PhyAngularVelocity, SV_PhyAngularVelocity},
    {"phy_linear_velocity_x", GV_PhyLinearVelocityX, SV_PhyLinearVelocityX},
    {"phy_linear_velocity_y", GV_PhyLinearVelocityY, SV_PhyLinearVelocityY},
    {"phy_speed_x", GV_PhySpeedX, SV_PhySpeedX},
    {"phy_speed_y", GV_PhySpeedY, SV_PhySpeedY},
    {"phy_angular_damping", GV_PhyAngularDamping, SV_PhyAngularDamping},
    {"phy_linear_damping", GV_PhyLinearDamping, SV_PhyLinearDamping},
    {"phy_bullet", GV_PhyBullet, SV_PhyBullet},
    {"phy_fixed_rotation", GV_PhyFixedRotation, SV_PhyFixedRotation},
    {"phy_active", GV_PhyActive, SV_PhyActive},
    {"phy_mass", GV_PhyMass, nullptr},
    {"phy_inertia", GV_PhyInertia, nullptr},
    {"phy_com_x", GV_PhyComX, nullptr},
    {"phy_com_y", GV_PhyComY, nullptr},
    {"phy_speed", GV_PhySpeed, nullptr},
    {"phy_dynamic", GV_PhyDynamic, nullptr},
    {"phy_kinematic", GV_PhyKinematic, nullptr},
    {"phy_sleeping", GV_PhySleeping, nullptr},
    {"phy_position_xprevious", GV_PhyPositionXprevious, nullptr},
    {"phy_position_yprevious", GV_PhyPositionYprevious, nullptr},
    {"phy_collision_points", GV_PhyCollisionPoints, nullptr},
    {"phy_collision_x", GV_PhyCollisionX, nullptr},
    {"phy_collision_y", GV_PhyCollisionY, nullptr},
    {"phy_col_normal_x", GV_PhyColNormalX, nullptr},
    {"phy_col_normal_y", GV_PhyColNormalY, nullptr},
    {"display_aa", GV_DisplayAa, nullptr},
    {"delta_time", GV_DeltaTime, nullptr},
    {"webgl_enabled", GV_WebglEnabled, nullptr},
    {"layer", GV_Layer, SV_Layer},
    {"in_sequence", GV_InSequence, nullptr},
    {"sequence_instance", GV_SequenceInstance, nullptr},
    {"drawn_by_sequence", GV_DrawnBySequence, SV_DrawnBySequence},};

const BuiltinVariableRow kGlobalVariables[] = {
    {"argument_relative", GV_ArgumentRelative, nullptr},
    {"argument", GV_Argument, SV_Argument},
    {"argument0", g_ArgumentNAccessors[0].get, g_ArgumentNAccessors[0].set},
    {"argument1", g_ArgumentNAccessors[1].get, g_ArgumentNAccessors[1].set},
    {"argument2", g_ArgumentNAccessors[2].get, g_ArgumentNAccessors[2].set},
    {"argument3", g_ArgumentNAccessors[3].get, g_ArgumentNAccessors[3].set},
    {"argument4", g_ArgumentNAccessors[4].get, g_ArgumentNAccessors[4].set},
    {"argument5", g_ArgumentNAccessors[5].get, g_ArgumentNAccessors[5].set},
    {"argument6", g_ArgumentNAccessors[6].get, g_ArgumentNAccessors[6].set},
    {"argument7", g_ArgumentNAccessors[7].get, g_ArgumentNAccessors[7].set},
    {"argument8", g_ArgumentNAccessors[8].get, g_ArgumentNAccessors[8].set},
    {"argument9", g_ArgumentNAccessors[9].get, g_ArgumentNAccessors[9].set},
    {"argument10", g_ArgumentNAccessors[10].get, g_ArgumentNAccessors[10].set},
    {"argument11", g_ArgumentNAccessors[11].get, g_ArgumentNAccessors[11].set},
    {"argument12", g_ArgumentNAccessors[12].get, g_ArgumentNAccessors[12].set},
    {"argument13", g_ArgumentNAccessors[13].get, g_ArgumentNAccessors[13].set},
    {"argument14", g_ArgumentNAccessors[14].get, g_ArgumentNAccessors[14].set},
    {"argument15", g_ArgumentNAccessors[15].get, g_ArgumentNAccessors[15].set},
    {"argument_count", GV_ArgumentCount, nullptr},
    {"debug_mode", GV_DebugMode, nullptr},
    {"pointer_invalid", GV_PointerInvalid, nullptr},
    {"pointer_null", GV_PointerNull, nullptr},
    {"undefined", GV_Undefined, nullptr},
    {"NaN", GV_NaN, nullptr},
    {"infinity", GV_Infinity, nullptr},
    {"room", GV_Room, SV_Room},
    {"room_first", GV_RoomFirst, nullptr},
    {"room_last", GV_RoomLast, nullptr},
    {"transition_kind", GV_TransitionKind, SV_TransitionKind},
    {"transition_steps", GV_TransitionSteps, SV_TransitionSteps},
    {"score", GV_Score, SV_Score},
    {"lives", GV_Lives, SV_Lives},
    {"health", GV_Health, SV_Health},
    {"game_id", GV_GameId, nullptr},
    {"game_display_name", GV_GameDisplayName, nullptr},
    {"game_project_name", GV_GameProjectName, nullptr},
    {"game_save_id", GV_GameSaveId, nullptr},
    {"working_directory", GV_WorkingDirectory, nullptr},
    {"temp_directory", GV_TempDirectory, nullptr},
    {"program_directory", GV_ProgramDirectory, nullptr},
    {"instance_count", GV_InstanceCount, nullptr},
    {"instance_id", GV_InstanceId, nullptr},
    {"room_width", GV_RoomWidth, SV_RoomWidth},
    {"room_height", GV_RoomHeight, SV_RoomHeight},
    {"room_caption", GV_RoomCaption, SV_RoomCaption},
    {"room_speed", GV_RoomSpeed, SV_RoomSpeed},
    {"room_persistent", GV_RoomPersistent, SV_RoomPersistent},
    {"background_color", GV_BackgroundColor, SV_BackgroundColor},
    {"background_showcolor", GV_BackgroundShowcolor, SV_BackgroundShowcolor},
    {"background_colour", GV_BackgroundColor, SV_BackgroundColor},
    {"background_showcolour", GV_BackgroundShowcolor, SV_BackgroundShowcolor},
    {"background_visible", GV_BackgroundVisible, SV_BackgroundVisible},
    {"background_foreground", GV_BackgroundForeground, SV_BackgroundForeground},
    {"background_index", GV_BackgroundIndex, SV_BackgroundIndex},
    {"background_x", GV_BackgroundX, SV_BackgroundX},
    {"background_y", GV_BackgroundY, SV_BackgroundY},
    {"background_width", GV_BackgroundWidth, nullptr},
    {"background_height", GV_BackgroundHeight, nullptr},
    {"background_htiled", GV_BackgroundHtiled, SV_BackgroundHtiled},
    {"background_vtiled", GV_BackgroundVtiled, SV_BackgroundVtiled},
    {"background_xscale", GV_BackgroundXscale, SV_BackgroundXscale},
    {"background_yscale", GV_BackgroundYscale, SV_BackgroundYscale},
    {"background_hspeed", GV_BackgroundHspeed, SV_BackgroundHspeed},
    {"background_vspeed", GV_BackgroundVspeed, SV_BackgroundVspeed},
    {"background_blend", GV_BackgroundBlend, SV_BackgroundBlend},
    {"background_alpha", GV_BackgroundAlpha, SV_BackgroundAlpha},
    {"view_enabled", GV_ViewEnabled, SV_ViewEnabled},
    {"view_current", GV_ViewCurrent, nullptr},
    {"view_visible", GV_ViewVisible, SV_ViewVisible},
    {"view_xview", GV_ViewXview, SV_ViewXview},
    {"view_yview", GV_ViewYview, SV_ViewYview},
    {"view_wview", GV_ViewWview, SV_ViewWview},
    {"view_hview", GV_ViewHview, SV_ViewHview},
    {"view_xport", GV_ViewXport, SV_ViewXport},
    {"view_yport", GV_ViewYport, SV_ViewYport},
    {"view_wport", GV_ViewWport, SV_ViewWport},
    {"view_hport", GV_ViewHport, SV_ViewHport},
    {"view_angle", GV_ViewAngle, SV_ViewAngle},
    {"view_hborder", GV_ViewHborder, SV_ViewHborder},
    {"view_vborder", GV_ViewVborder, SV_ViewVborder},
    {"view_hspeed", GV_ViewHspeed, SV_ViewHspeed},
    {"view_vspeed", GV_ViewVspeed, SV_ViewVspeed},
    {"view_object", GV_ViewObject, SV_ViewObject},
    {"view_surface_id", GV_ViewSurfaceId, SV_ViewSurfaceId},
    {"view_camera", GV_ViewCamera, SV_ViewCamera},
    {"mouse_x", GV_MouseX, nullptr},
    {"mouse_y", GV_MouseY, nullptr},
    {"mouse_button", GV_MouseButton, SV_MouseButton},
    {"mouse_lastbutton", GV_MouseLastbutton, SV_MouseLastbutton},
    {"keyboard_key", GV_KeyboardKey, SV_KeyboardKey},
    {"keyboard_lastkey", GV_KeyboardLastkey, SV_KeyboardLastkey},
    {"keyboard_lastchar", GV_KeyboardLastchar, SV_KeyboardLastchar},
    {"keyboard_string", GV_KeyboardString, SV_KeyboardString},
    {"cursor_sprite", GV_CursorSprite, SV_CursorSprite},
    {"show_score", GV_ShowScore, SV_ShowScore},
    {"show_lives", GV_ShowLives, SV_ShowLives},
    {"show_health", GV_ShowHealth, SV_ShowHealth},
    {"caption_score", GV_CaptionScore, SV_CaptionScore},
    {"caption_lives", GV_CaptionLives, SV_CaptionLives},
    {"caption_health", GV_CaptionHealth, SV_CaptionHealth},
    {"fps", GV_Fps, nullptr},
    {"fps_real", GV_FpsReal, nullptr},
    {"current_time", GV_CurrentTime, nullptr},
    {"current_year", GV_CurrentYear, nullptr},
    {"current_month", GV_CurrentMonth, nullptr},
    {"current_day", GV_CurrentDay, nullptr},
    {"current_weekday", GV_CurrentWeekday, nullptr},
    {"current_hour", GV_CurrentHour, nullptr},
    {"current_minute", GV_CurrentMinute, nullptr},
    {"current_second", GV_CurrentSecond, nullptr},
    {"event_type", GV_EventType, nullptr},
    {"event_number", GV_EventNumber, nullptr},
    {"event_object", GV_EventObject, nullptr},
    {"event_action", GV_EventAction, nullptr},
    {"error_occurred", GV_ErrorOccurred, SV_ErrorOccurred},
    {"error_last", GV_ErrorLast, SV_ErrorLast},
    {"application_surface", GV_ApplicationSurface, nullptr},
    {"font_texture_page_size", GV_FontTexturePageSize, SV_FontTexturePageSize},
    {"audio_bus_main", GV_AudioBusMain, nullptr},};

// Registered after the others by the platform-information, rollback and
// wallpaper modules; all read-only.
const BuiltinVariableRow kModuleVariables[] = {
    {"os_type", GV_OsType, nullptr},
    {"os_device", GV_Unbuilt, nullptr},
    {"os_version", GV_Unbuilt, nullptr},
    {"os_browser", GV_Unbuilt, nullptr},
    {"browser_width", GV_Unbuilt, nullptr},
    {"browser_height", GV_Unbuilt, nullptr},
    {"rollback_current_frame", GV_Unbuilt, nullptr},
    {"rollback_confirmed_frame", GV_Unbuilt, nullptr},
    {"rollback_event_id", GV_Unbuilt, nullptr},
    {"rollback_event_param", GV_Unbuilt, nullptr},
    {"rollback_game_running", GV_Unbuilt, nullptr},
    {"rollback_api_server", GV_Unbuilt, nullptr},
    {"wallpaper_config", GV_Unbuilt, nullptr},
};

template <size_t N>
void RegisterRows(const BuiltinVariableRow (&rows)[N]) {
    for (const BuiltinVariableRow& row : rows) Variable_BuiltIn_Add(row.name, row.getter, row.setter, false);
}

}  // namespace

void Variable_BuiltIn_RegisterInstanceVars() {
    RegisterRows(kInstanceVariables);
}

void Variable_BuiltIn_RegisterGlobalVars() {
    RegisterRows(kGlobalVariables);
    RegisterRows(kModuleVariables);
}
