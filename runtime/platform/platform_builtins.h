// The platform module's builtins (virtual keys, URLs, timer, system
// information, GUI size, mouse devices, base64, digests, application surface,
// input recording) and its read-only builtin variables; the clipboard and
// window handles among the miscellaneous builtins; and the placeholders of
// other platforms' services, so scripts written for any platform find every
// name.
#pragma once

#include <cstdint>
#include <string>

struct RValue;

// Registers the platform module's names in order; the video builtins follow
// them in the same step.
void Ruvo_Functions_Register();
void Ruvo_Functions_RegisterVariables();
void Ruvo_PlaceholdersRegister();
// The "not supported" stubs of other editions.
void UnsupportedPlatform_Register();
// The clipboard builtins, of the miscellaneous module.
void ClipboardFunctions_Register();
void Digest_RegisterBuiltins();

// The placeholder names and the number each answers, for checks that every
// one is in the program.
struct PlaceholderFamily {
    const char* const* names;
    int count;
    double answer;
};
const PlaceholderFamily* Placeholder_Families(int* count);

// The digest builtins' inputs.
std::string Digest_TextUnicodeUnits(const char* text);  // the bytes digested
void Digest_FileText(const char* name, bool sha1, RValue* result);

// The program's wiring of the platform area (composition root).
void Platform_Install();
