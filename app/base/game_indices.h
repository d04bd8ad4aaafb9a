// The rooms of the game data, and the objects more than one layer of the
// app addresses by their fixed indices there.
#pragma once

// Rooms.
constexpr int kRoomIntro = 0;
constexpr int kRoomDialog = 1;
constexpr int kRoomEditor = 2;
constexpr int kRoomMain = 3;
constexpr int kRoomPause = 4;

// Objects.
constexpr int kObjectEditorCtrl = 5;
constexpr int kObjectInputText = 9;
constexpr int kObjectWebsafeCtrl = 67;
