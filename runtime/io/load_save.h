// The save area: files a game writes live in its save folder. The host
// installs where that folder is; until then names resolve against the
// working directory.
#pragma once

#include <cstddef>

using LoadSaveFolderSource = const char* (*)();
// Returns the previous source; null restores the working directory.
LoadSaveFolderSource LoadSave_SetSaveFolderSource(LoadSaveFolderSource source);
// The full path of a name in the save area, cut to size bytes (terminator
// included). "\" in the name is a folder separator.
void LoadSave_ResolveSavePath(char* out, size_t size, const char* name);
// Writes (mode "wb") a file of the save area, creating its folders; false
// when it cannot.
bool LoadSave_WriteSaveFile(const char* name, const void* bytes, size_t length);
