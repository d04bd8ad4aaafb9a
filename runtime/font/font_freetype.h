// The FreeType library shared by every FreeType font, and the settings that
// fonts added at run time are made with.
#pragma once

#include <cstdint>

// Initialises the library (once) and reads the distance-field renderer's spread.
void FreeType_Init();
void FreeType_Shutdown();
// The spread the library renders distance fields with now.
int32_t FreeType_LibrarySpread();
// False (the old spread kept) when FreeType refuses the value.
bool FreeType_SetLibrarySpread(int32_t spread);

// Whether fonts added from files are antialiased (font_add_enable_aa).
void Font_SetAntialias(bool on);
bool Font_GetAntialias();
