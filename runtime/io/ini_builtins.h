// The INI builtins over the one open IniFile, and the direct entry points
// that compiled code calls without going through the builtin table.
#pragma once

// Registers the eleven ini_ builtins in their fixed order.
void IniFunctions_Register();
// Closes the open file without writing it (a game that ends with an INI file
// open does not write it).
void IniFunctions_Shutdown();

void Fast_IniOpen(const char* name);
// Whether an INI file is open (the next ini_open closes, and so writes, it).
bool Fast_IniIsOpen();
double Fast_IniReadReal(const char* section, const char* key, double fallback);
void Fast_IniWriteReal(const char* section, const char* key, double value);
