// Placeholders of other platforms' services: consoles, app stores, phone
// tiles and the Windows 8 and UWP shells. Scripts written for any platform
// find every name; each answers a fixed value and does nothing else. Their
// argument counts differ from platform to platform, so each takes any.
#include <iterator>

#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/platform/platform_builtins.h"
#include "runtime/script/builtin_registry.h"

namespace {

// Serves the names in kWin8Names. The arguments are not looked at, so a call with none, with too
// many or with values of the wrong type ends the same way: one line of debug output and a result
// of 0. Nothing goes to Error_Report, so the call is noted without being raised as a script error.
// No flag remembers that the line was already printed, so a script calling
// win8_livetile_badge_clear in a loop of 100 turns prints it 100 times.
BUILTIN_ROUTINE(Builtin_Win8Unsupported) {
    // The text is fixed and does not name the builtin that was called. As the whole win8_ table
    // shares this routine, the output shows that one of those names was used but not which; to
    // find the call, search the script for the prefix.
    Debug_Printf("Windows8 functionality not supported\n");
    // Set on each call, so the script reads a definite number and not what result held before. A
    // script that tests win8_device_touchscreen_available takes the 0 as false and goes on without
    // touch. The number has to agree with the 0.0 in this family's row in Placeholder_Families;
    // nothing ties the two together, so change both or neither.
    result = 0.0;
}

// Serves the names in kUwpNames in the same way as the Windows 8 routine, arguments unread and no
// script error raised. The two differ only in the message, which is why each table has a routine
// of its own: the registration loop picks the message by picking the routine.
BUILTIN_ROUTINE(Builtin_UwpUnsupported) {
    // Goes to the debug output before the result is set. Not every name that starts with uwp_
    // prints this: uwp_suspend, uwp_show_help and the other application state names stand in
    // kMinusOneNames and answer -1 without a message.
    Debug_Printf("Windows UWP functionality not supported\n");
    // Must match the 0.0 given for kUwpNames in Placeholder_Families. It differs from the -1 of
    // the uwp_ application state names, so a script cannot test one fixed value for the whole
    // prefix.
    result = 0.0;
}

// Registered to Builtin_ReturnZero, in registration order within each family.
const char* const kZeroNames[] = {
    // push notifications (6)
    "push_local_notification", "push_get_first_local_notification", "push_get_next_local_notification",
    "push_cancel_local_notification", "push_get_application_badge_number", "push_set_application_badge_number",
    // achievements and leaderboards (20)
    "achievement_available", "achievement_post_score", "achievement_post", "achievement_increment",
    "achievement_event", "achievement_login", "achievement_logout", "achievement_reset",
    "achievement_show_achievements", "achievement_show", "achievement_show_leaderboards", "achievement_load_friends",
    "achievement_load_leaderboard", "achievement_get_pic", "achievement_get_info", "achievement_load_progress",
    "achievement_send_challenge", "achievement_get_challenges", "achievement_show_challenge_notifications",
    "achievement_login_status",
    // clickable overlays (7)
    "clickable_add", "clickable_add_ext", "clickable_change", "clickable_change_ext", "clickable_delete",
    "clickable_exists", "clickable_set_style",
    // Ruvo (1)
    "Ruvo_GetPlatform",
    // os (2)
    "os_request_permission", "os_check_permission",
    // Windows Phone tiles (17)
    "winphone_tile_title", "winphone_tile_count", "winphone_tile_back_title", "winphone_tile_back_content",
    "winphone_tile_back_content_wide", "winphone_tile_front_image", "winphone_tile_front_image_small",
    "winphone_tile_front_image_wide", "winphone_tile_back_image", "winphone_tile_back_image_wide",
    "winphone_tile_background_color", "winphone_tile_background_colour", "winphone_tile_icon_image",
    "winphone_tile_small_icon_image", "winphone_tile_wide_content", "winphone_tile_cycle_images",
    "winphone_tile_small_background_image",
    // extension (1)
    "extension_stubfunc_real",};

// Registered to Builtin_ReturnMinusOne.
const char* const kMinusOneNames[] = {
    // PlayStation 4 (5)
    "ps4_share_screenshot_enable", "ps4_share_video_enable", "ps4_touchpad_mouse_enable", "ps4_gamepad_reset_color",
    "ps4_gamepad_reset_colour",
    // Xbox One (74)
    "xboxone_get_user_count", "xboxone_get_user", "xboxone_get_activating_user", "xboxone_user_is_active",
    "xboxone_user_is_guest", "xboxone_user_is_signed_in", "xboxone_user_is_remote",
    "xboxone_gamedisplayname_for_user", "xboxone_appdisplayname_for_user", "xboxone_user_id_for_user",
    "xboxone_agegroup_for_user", "xboxone_gamerscore_for_user", "xboxone_reputation_for_user", "xboxone_user_for_pad",
    "xboxone_pad_count_for_user", "xboxone_pad_for_user", "xboxone_sponsor_for_user", "xboxone_show_account_picker",
    "xboxone_sprite_add_from_gamerpicture", "xboxone_show_profile_card_for_user", "xboxone_verify_string_async",
    "xboxone_find_controller_for_user", "xboxone_generate_player_session_id", "xboxone_set_savedata_user",
    "xboxone_get_savedata_user", "xboxone_get_file_error", "xboxone_set_savedata_uwp_compatibility",
    "xboxone_was_terminated", "xboxone_is_suspending", "xboxone_is_constrained", "xboxone_suspend",
    "xboxone_show_help", "xboxone_fire_event", "xboxone_get_stats_for_user", "xboxone_stats_setup",
    "xboxone_stats_set_stat_real", "xboxone_stats_set_stat_int", "xboxone_stats_set_stat_string",
    "xboxone_stats_delete_stat", "xboxone_stats_get_stat", "xboxone_stats_get_stat_names", "xboxone_stats_add_user",
    "xboxone_stats_remove_user", "xboxone_stats_flush_user", "xboxone_stats_get_leaderboard",
    "xboxone_stats_get_social_leaderboard", "xboxone_achievements_set_progress", "xboxone_get_achievement",
    "xboxone_streaming_is_enabled", "xboxone_streaming_set_show_controls", "xboxone_streaming_get_show_controls",
    "xboxone_streaming_get_info", "xboxone_set_rich_presence", "xboxone_update_recent_players",
    "xboxone_matchmaking_create", "xboxone_matchmaking_find", "xboxone_matchmaking_start", "xboxone_matchmaking_stop",
    "xboxone_matchmaking_session_get_users", "xboxone_matchmaking_session_leave", "xboxone_matchmaking_send_invites",
    "xboxone_matchmaking_set_joinable_session", "xboxone_matchmaking_join_invite", "xboxone_matchmaking_join_session",
    "xboxone_matchmaking_set_find_timeout", "xboxone_chat_add_user_to_channel",
    "xboxone_chat_remove_user_from_channel", "xboxone_chat_set_muted", "xboxone_chat_get_muted",
    "xboxone_chat_add_user", "xboxone_chat_remove_user", "xboxone_chat_set_communication_relationship",
    "xboxone_set_service_configuration_id", "xboxone_read_player_leaderboard",
    // Xbox Series (3)
    "xboxseriesxs_set_high_frame_rate", "xboxseriesxs_get_high_frame_rate", "xboxseriesxs_supports_high_frame_rate",
    // Xbox Live (66)
    "xboxlive_get_user_count", "xboxlive_get_user", "xboxlive_get_activating_user", "xboxlive_user_is_active",
    "xboxlive_user_is_guest", "xboxlive_user_is_signed_in", "xboxlive_user_is_signing_in", "xboxlive_user_is_remote",
    "xboxlive_gamedisplayname_for_user", "xboxlive_appdisplayname_for_user", "xboxlive_gamertag_for_user",
    "xboxlive_user_id_for_user", "xboxlive_agegroup_for_user", "xboxlive_gamerscore_for_user",
    "xboxlive_reputation_for_user", "xboxlive_user_for_pad", "xboxlive_pad_count_for_user", "xboxlive_pad_for_user",
    "xboxlive_sponsor_for_user", "xboxlive_show_account_picker", "xboxlive_sprite_add_from_gamerpicture",
    "xboxlive_show_profile_card_for_user", "xboxlive_verify_string_async", "xboxlive_generate_player_session_id",
    "xboxlive_read_player_leaderboard", "xboxlive_achievement_show_achievements", "xboxlive_achievement_load_friends",
    "xboxlive_achievement_load_leaderboard", "xboxlive_set_savedata_user", "xboxlive_get_savedata_user",
    "xboxlive_get_file_error", "xboxlive_fire_event", "xboxlive_get_stats_for_user", "xboxlive_stats_setup",
    "xboxlive_stats_set_stat_real", "xboxlive_stats_set_stat_int", "xboxlive_stats_set_stat_string",
    "xboxlive_stats_delete_stat", "xboxlive_stats_get_stat", "xboxlive_stats_get_stat_names",
    "xboxlive_stats_add_user", "xboxlive_stats_remove_user", "xboxlive_stats_flush_user",
    "xboxlive_stats_get_leaderboard", "xboxlive_stats_get_social_leaderboard", "xboxlive_achievements_set_progress",
    "xboxlive_set_rich_presence", "xboxlive_matchmaking_create", "xboxlive_matchmaking_find",
    "xboxlive_matchmaking_start", "xboxlive_matchmaking_stop", "xboxlive_matchmaking_session_get_users",
    "xboxlive_matchmaking_session_leave", "xboxlive_matchmaking_send_invites",
    "xboxlive_matchmaking_set_joinable_session", "xboxlive_matchmaking_join_invite",
    "xboxlive_matchmaking_join_session", "xboxlive_matchmaking_set_find_timeout", "xboxlive_chat_add_user_to_channel",
    "xboxlive_chat_remove_user_from_channel", "xboxlive_chat_set_muted", "xboxlive_chat_get_muted",
    "xboxlive_chat_add_user", "xboxlive_chat_remove_user", "xboxlive_chat_set_communication_relationship",
    "xboxlive_set_service_configuration_id",
    // UWP application state (5)
    "uwp_was_terminated", "uwp_is_suspending", "uwp_is_constrained", "uwp_suspend", "uwp_show_help",
    // PlayStation Network (37)
    "psn_save_data_backup", "psn_get_leaderboard_score_range", "psn_default_user_name", "psn_name_for_pad",
    "psn_age_level_for_pad", "psn_account_id_for_pad", "psn_unlock_trophy", "psn_get_trophy_unlock_state",
    "psn_init_np_libs", "psn_exit_np_libs", "psn_get_leaderboard_score", "psn_post_leaderboard_score",
    "psn_post_leaderboard_score_comment", "psn_check_np_availability", "psn_tick_error_dialog",
    "psn_get_friends_scores", "psn_name_for_user", "psn_default_user", "psn_user_for_pad",
    "psn_matchmaking_create_game_session", "psn_set_content_restriction", "psn_load_modules", "psn_get_avatar_url",
    "psn_get_tus_data", "psn_set_tus_data", "psn_get_tus_variable", "psn_set_tus_variable", "psn_delete_tus_data",
    "psn_content_restriction_add", "psn_mask_profanity", "psn_tick", "psn_init_trophy", "psn_init_leaderboard",
    "psn_np_status", "psn_show_error_dialog", "psn_communication_restriction_status", "psn_post_uds_event",
    // matchmaking (21)
    "matchmaking_reset_create_params", "matchmaking_add_create_param", "matchmaking_session_create",
    "matchmaking_session_get_users", "matchmaking_session_get_owner", "matchmaking_session_set_closed",
    "matchmaking_session_set_open", "matchmaking_session_set_hidden", "matchmaking_reset_find_params",
    "matchmaking_add_find_param", "matchmaking_session_find", "matchmaking_session_join", "matchmaking_session_leave",
    "matchmaking_session_update", "matchmaking_start", "matchmaking_stop", "matchmaking_session_invite_start",
    "matchmaking_send_invites_no_ui", "matchmaking_send_invites", "matchmaking_tick_invites",
    "matchmaking_join_invite",
    // web platform movie recording (4)
    "ztc_start_movie_recording", "ztc_stop_movie_recording", "ztc_pause_movie_recording",
    "ztc_resume_movie_recording",
    // PlayStation 5 (11)
    "ps5_share_features_enable", "ps5_share_features_disable", "ps5_gamepad_reset_color", "ps5_gamepad_reset_colour",
    "ps5_gamepad_set_vibration_mode", "ps5_gamepad_set_trigger_effect_off", "ps5_gamepad_set_trigger_effect_feedback",
    "ps5_gamepad_set_trigger_effect_weapon", "ps5_gamepad_set_trigger_effect_vibration",
    "ps5_gamepad_get_trigger_effect_state", "ps5_set_high_frame_rate",
    // Nintendo Switch (156)
    "switch_get_operation_mode", "switch_get_performance_mode", "switch_set_performance_config",
    "switch_set_cpu_boost_mode", "switch_get_performance_config", "switch_language_get_desired_language",
    "switch_set_local_network_mode", "switch_controller_vibration_permitted", "switch_controller_show_strap_guide",
    "switch_controller_support_show", "switch_controller_support_set_defaults", "switch_controller_support_set_all",
    "switch_controller_support_set_identification_color", "switch_controller_support_set_identification_colour",
    "switch_controller_support_set_show_explain_text", "switch_controller_support_set_show_identification_colors",
    "switch_controller_support_set_show_identification_colours", "switch_controller_support_set_left_justify",
    "switch_controller_support_set_permit_joycon_dual", "switch_controller_support_set_singleplayer_only",
    "switch_controller_support_set_maintain_connections", "switch_controller_support_set_player_min",
    "switch_controller_support_set_player_max", "switch_controller_support_set_explain_text",
    "switch_controller_support_get_player_count", "switch_controller_support_get_selected_id",
    "switch_controller_joycon_set_holdtype", "switch_controller_joycon_get_holdtype",
    "switch_controller_joycon_left_connected", "switch_controller_joycon_right_connected",
    "switch_controller_set_supported_styles", "switch_controller_get_supported_styles",
    "switch_controller_set_handheld_activation_mode", "switch_controller_get_handheld_activation_mode",
    "switch_controller_vibrate_hd", "switch_controller_acceleration", "switch_controller_angular_velocity",
    "switch_controller_direction", "switch_controller_angle", "switch_controller_is_at_rest",
    "switch_controller_get_sixaxis_handle_count", "switch_controller_set_gyro_zero_drift_mode",
    "switch_controller_get_gyro_zero_drift_mode", "switch_controller_is_sensor_fusion_enabled",
    "switch_controller_enable_sensor_fusion", "switch_controller_set_sensor_fusion_params",
    "switch_controller_get_sensor_fusion_params", "switch_controller_reset_sensor_fusion_params",
    "switch_screenshot_disable", "switch_screenshot_enable", "switch_screenshot_set_orientation",
    "switch_recording_enable", "switch_recording_disable", "switch_save_data_mount", "switch_save_data_commit",
    "switch_save_data_unmount", "switch_theme_set", "switch_add_ssl_certificate", "switch_set_net_autoconnect",
    "switch_accounts_get_accounts", "switch_accounts_get_nickname", "switch_accounts_get_handle",
    "switch_accounts_open_preselected_user", "switch_accounts_open_user", "switch_accounts_close_user",
    "switch_accounts_login_user", "switch_accounts_is_user_open", "switch_accounts_is_user_online",
    "switch_accounts_select_account", "switch_accounts_network_service_available", "switch_irsensor_get_mode",
    "switch_irsensor_set_mode", "switch_accounts_get_netid", "switch_irsensor_common_config_set_all",
    "switch_irsensor_common_config_set_exposure_time", "switch_irsensor_common_config_set_light_target",
    "switch_irsensor_common_config_set_gain", "switch_irsensor_common_config_is_negative_image_used",
    "switch_irsensor_cluster_config_set_defaults", "switch_irsensor_cluster_config_set_window_of_interest",
    "switch_irsensor_cluster_config_set_object_pixel_count_min",
    "switch_irsensor_cluster_config_set_object_pixel_count_max",
    "switch_irsensor_cluster_config_set_object_intensity_min",
    "switch_irsensor_cluster_config_set_external_light_filtering", "switch_irsensor_cluster_create_state_buffer",
    "switch_irsensor_moment_config_set_defaults", "switch_irsensor_moment_config_set_window_of_interest",
    "switch_irsensor_moment_config_set_preprocess",
    "switch_irsensor_moment_config_set_preprocess_intensity_threshold", "switch_irsensor_moment_create_state_buffer",
    "switch_irsensor_image_config_set_defaults", "switch_irsensor_image_config_set_format",
    "switch_irsensor_image_config_set_orig_format", "switch_irsensor_image_config_set_trimming_format",
    "switch_irsensor_image_config_set_trimming_start", "switch_irsensor_image_config_set_external_light_filtering",
    "switch_irsensor_image_create_state_buffers", "switch_irsensor_hand_config_set_mode",
    "switch_irsensor_hand_create_state_buffers", "switch_bnvib_load", "switch_bnvib_unload", "switch_bnvib_get_value",
    "switch_bnvib_is_looping", "switch_bnvib_get_loop_end_position", "switch_bnvib_get_loop_interval",
    "switch_bnvib_get_loop_start_position", "switch_bnvib_get_length", "switch_bnvib_get_sampling_rate",
    "switch_matchmaking_start", "switch_matchmaking_stop", "switch_matchmaking_session_create",
    "switch_matchmaking_session_leave", "switch_matchmaking_session_find", "switch_matchmaking_session_join",
    "switch_matchmaking_session_autojoin", "switch_matchmaking_session_close_participation",
    "switch_matchmaking_session_open_participation", "switch_matchmaking_session_update_description",
    "switch_gameserver_login_user", "switch_gameserver_logout_user",
    "switch_controller_get_default_joycon_assignment", "switch_controller_set_default_joycon_assignment",
    "switch_controller_start_lr_assignment", "switch_controller_stop_lr_assignment", "switch_leaderboard_get_scores",
    "switch_leaderboard_post_score", "switch_leaderboard_post_common_data", "switch_npln_login_prearranged_user",
    "switch_npln_leaderboard_set_user_data", "switch_npln_leaderboard_get_user_data",
    "switch_npln_leaderboard_set_score", "switch_npln_leaderboard_delete_score",
    "switch_npln_leaderboard_get_scores_range", "switch_npln_leaderboard_get_scores_near",
    "switch_npln_session_create", "switch_npln_session_join", "switch_npln_session_join_alias",
    "switch_npln_session_find", "switch_npln_session_matchmake", "switch_npln_session_destroy",
    "switch_npln_session_update", "switch_npln_session_create_alias", "switch_npln_session_send_data",
    "switch_error_show_os_code", "switch_error_get_os_code_info", "switch_error_begin", "switch_error_end",
    "switch_error_set_application_code", "switch_error_set_dialog_message", "switch_error_set_fullscreen_message",
    "switch_error_set_language_code", "switch_free_communication_start", "switch_free_communication_end",
    "switch_free_communication_available", "switch_check_profanity", "switch_mask_profanity",};

// Registered to Builtin_Win8Unsupported, in this order. Builtin indices follow from the order of
// registration, so a name put in the middle moves the index of each name after it; one added at
// the end leaves those before it in this table alone. The spelling is what a script is matched
// against, so it has to stay exact. The array has no closing null: its readers go by its size, and
// a null added as an end mark would be registered as a name.
const char* const kWin8Names[] = {
    "win8_livetile_tile_notification", "win8_livetile_tile_clear", "win8_livetile_badge_notification",
    "win8_livetile_badge_clear", "win8_livetile_queue_enable", "win8_appbar_enable", "win8_appbar_add_element",
    "win8_appbar_remove_element", "win8_share_image", "win8_share_screenshot", "win8_share_file", "win8_share_url",
    "win8_share_text", "win8_settingscharm_add_entry", "win8_settingscharm_add_html_entry",
    "win8_settingscharm_add_xaml_entry", "win8_settingscharm_set_xaml_property",
    "win8_settingscharm_get_xaml_property", "win8_settingscharm_remove_entry", "win8_search_enable",
    "win8_search_disable", "win8_search_add_suggestions", "win8_device_touchscreen_available",
    "win8_secondarytile_pin", "win8_secondarytile_delete", "win8_secondarytile_badge_notification",
    "win8_livetile_notification_begin", "win8_livetile_notification_secondary_begin",
    "win8_livetile_notification_expiry", "win8_livetile_notification_tag", "win8_livetile_notification_text_add",
    "win8_livetile_notification_image_add", "win8_livetile_notification_end",};

// Registered to Builtin_UwpUnsupported right after the Windows 8 table, so lengthening kWin8Names
// moves the indices of these names too. Many have a twin there with the other prefix, such as
// win8_appbar_enable and uwp_appbar_enable, but the tables are not mirrors:
// uwp_secondarytile_tile_clear has no win8_ counterpart and win8_share_url has no uwp_ one. A name
// added to one table therefore does not call for a partner in the other.
const char* const kUwpNames[] = {
    "uwp_livetile_tile_clear", "uwp_livetile_badge_notification", "uwp_livetile_badge_clear",
    "uwp_livetile_queue_enable", "uwp_secondarytile_pin", "uwp_secondarytile_delete",
    "uwp_secondarytile_badge_notification", "uwp_secondarytile_tile_clear", "uwp_secondarytile_badge_clear",
    "uwp_livetile_notification_begin", "uwp_livetile_notification_secondary_begin",
    "uwp_livetile_notification_expiry", "uwp_livetile_notification_tag", "uwp_livetile_notification_text_add",
    "uwp_livetile_notification_image_add", "uwp_livetile_notification_end", "uwp_livetile_notification_template_add",
    "uwp_appbar_enable", "uwp_appbar_add_element", "uwp_appbar_remove_element",};

}  // namespace

// Gives read access to the name tables, which are otherwise private to this file: the return value
// points to the first family and count receives how many there are. Each family carries its names,
// their number and the value its builtins answer, so a caller can go through the names and compare
// the answers without a list of its own. count is written unconditionally and must not be null.
// Nothing is registered here, so the call may come before or after the registration functions, and
// more than once.
const PlaceholderFamily* Placeholder_Families(int* count) {
    // Static, because the caller gets a pointer into this table after the function has returned; a
    // plain local array would be gone by then. The name arrays it points to also live as long as
    // the program. The sizes come from std::size, so a name added to a table is counted here by
    // itself, but the answer column is written by hand and must be kept equal to what the family's
    // routine returns. A new table needs a row here as well as a registration loop.
    static const PlaceholderFamily kFamilies[] = {
        {kZeroNames, int(std::size(kZeroNames)), 0.0},
        {kMinusOneNames, int(std::size(kMinusOneNames)), -1.0},
        {kWin8Names, int(std::size(kWin8Names)), 0.0},
        {kUwpNames, int(std::size(kUwpNames)), 0.0},
    };
    *count = int(std::size(kFamilies));
    // The table stays owned by this function: the caller must not free it, and gets the same
    // pointer on each call. Its rows stand in the order zero, minus one, Windows 8, UWP, and it
    // has no end mark, so a reader must stop at count.
    return kFamilies;
}

// Adds the silent placeholders, those that answer without a message. Ruvo_Functions_Register calls
// this as its last step, which puts these names behind the platform module's own; a row added to
// that module therefore shifts the index of each placeholder here. The Windows 8 and UWP shells
// are not included and have their own function below.
void Ruvo_PlaceholdersRegister() {
    // The -1 stands where other registrations give an argument count and lets a call pass any
    // number. With a fixed count, a script written for a platform whose version takes one argument
    // more would not fit. The zero family goes first, and swapping the two loops would renumber
    // both.
    for (const char* name : kZeroNames) Code_Function_Add(name, Builtin_ReturnZero, -1, 1);
    // These names answer -1 where the loop above gives 0. The difference shows in scripts: -1
    // counts as false in a truth test just as 0 does, but a comparison such as "== 0" tells them
    // apart. Moving a name between the tables thus changes its answer as well as its index.
    for (const char* name : kMinusOneNames) Code_Function_Add(name, Builtin_ReturnMinusOne, -1, 1);
}

// Adds the two families that print a message when called. It stands apart from
// Ruvo_PlaceholdersRegister, which does not call it, so the start-up code has to call both for a
// script to find every name in this file. The point at which it is called decides where these
// names fall in the builtin order.
void UnsupportedPlatform_Register() {
    // Here too -1 accepts any argument count, which fits a routine that does not read its
    // arguments. The names are string literals, so the pointers passed on stay valid for the whole
    // run.
    for (const char* name : kWin8Names) Code_Function_Add(name, Builtin_Win8Unsupported, -1, 1);
    // Comes second, so the UWP indices follow straight after the Windows 8 ones. Each loop pairs
    // one table with one routine; crossing them would keep the answer at 0 but print the wrong
    // platform in the message.
    for (const char* name : kUwpNames) Code_Function_Add(name, Builtin_UwpUnsupported, -1, 1);
}
