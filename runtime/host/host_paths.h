// The game's two folders: the program folder (where the game data file lies)
// and the per-game save folder ($XDG_DATA_HOME, else ~/.local/share, then the
// game name). Both end in "/" and are cached until HostPaths_Reset.
#pragma once

#include <string>

// The folder of the game data file with a trailing "/"; empty while no game
// file is known.
const std::string& Win32_GetProgramDirectory();
// The save folder; while the game name is empty or no data folder can be
// found, the cached value unchanged (empty at first).
const std::string& Win32_GetSaveDirectory();
// Forgets both cached folders (a new run derives them again).
void HostPaths_Reset();

// The folder part of a path: up to and including its last "/" (else "\"); empty without one.
std::string HostPath_Folder(const std::string& path);
// True for a plain file name: not empty, no folder separator, not "." or "..".
bool HostPath_IsPlainName(const std::string& name);
bool HostPath_FileExists(const std::string& path);
