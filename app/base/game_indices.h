// The rooms of the game data, and the objects more than one layer of the
// app addresses by their indices there.
#pragma once

#include "gamedata/asset_indices.h"

// Rooms.
constexpr int kRoomIntro = game_room::Intro;
constexpr int kRoomDialog = game_room::dialog_room;
constexpr int kRoomEditor = game_room::Editor;
constexpr int kRoomMain = game_room::main_room;
constexpr int kRoomPause = game_room::pause_room;

// Objects.
constexpr int kObjectEditorCtrl = game_object::editor_ctrl;
constexpr int kObjectInputText = game_object::obj_input_text;
constexpr int kObjectWebsafeCtrl = game_object::websafe_ctrl;
