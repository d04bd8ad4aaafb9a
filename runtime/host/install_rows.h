// The composition root's rows that join an area to the host's own state
// (rooms, the frame, the game clock, dialogs): each installs its area and
// fills what the area asks of the host. Rows that need nothing of the host
// are the areas' own install functions.
#pragma once

// frame_rows.cpp
void Row_Graphics();
void Row_Drawing();
void Row_Video();
// world_rows.cpp
void Row_World();
void Row_Sprites();
void Row_Layers();
void Row_Sequences();
void Row_Particles();
void Row_Physics();
void Row_Assets();
// game_rows.cpp
void Row_Audio();
// What a game that ends leaves behind for the next one, the first link of
// the game's end.
void Game_ResetAfterGame();
void Row_Extensions();
void Row_Rollback();
