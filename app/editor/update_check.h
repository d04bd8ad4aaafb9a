// The version check of the update controller, shared by its events and the
// panel's buttons.
#pragma once

#include "gamedata/asset_indices.h"

#include <string>

class CInstance;

// The update panel's objects.
constexpr int kObjectTastoCambiamenti = game_object::tasto_cambiamenti;
constexpr int kObjectTastoUpdate = game_object::tasto_update;

// Starts the check in the controller's create event: the program's version,
// the page left by an earlier start deleted, the download of this start's
// page. False when no address is set: there is nothing to check.
bool Upd_StartCheck(CInstance* self, CInstance* other);

// The maker's address (scheme and host, no final "/"): the setting, or the
// build's default; "" when neither names one.
std::string Upd_Address(CInstance* self);

// A number that is newer than ours, compared as decimal numbers.
bool Upd_IsNewer(const std::string& theirs, const std::string& ours);
