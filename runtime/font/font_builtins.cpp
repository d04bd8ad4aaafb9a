// The resource module's font builtins: adding fonts from files and sprites,
// replacing, deleting, and reading a font's properties. A font argument is
// checked against the table before it is used; a deleted font answers as
// missing everywhere.
#include "runtime/font/font_builtins.h"

#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/font/font.h"
#include "runtime/font/font_freetype.h"
#include "runtime/font/font_table.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_results.h"
#include "runtime/sprite/sprite_table.h"

namespace {

// The font of an argument: quiet reads give -1 for anything that is not a
// font, checked reads raise the invalid-reference error past the table.
int32_t FontIndex(RValue* args, int i, bool quiet) {
    // Font_Count() is read on each call, so fonts added while the game runs are in range at once.
    // The bound says nothing about whether the slot still holds a font; callers find that out from
    // Font_Exists or from a null Font_Get.
    return QVGetRefIndex(args, i, REFTYPE_FONT, Font_Count(), nullptr, quiet);
}

// Releases what the result held before overwriting it, since a heap value would otherwise lose its
// last handle here.
void SetFontRef(RValue& result, int32_t index) {
    result.ReleaseIfHeap();
    // The reference type fills the high 32 bits and the index the low 32. The cast to uint32_t
    // keeps a negative index out of the type half: -1 becomes 0xFFFFFFFF in the low half instead
    // of setting all 64 bits.
    result.v64 = int64_t(uint64_t(REFTYPE_FONT) << 32 | uint32_t(index));
    result.flags = 0;
    result.kind = VALUE_REF;
}

// A quiet read, so asking about a value that is not a font answers 0 instead of raising an error.
BUILTIN_ROUTINE(F_FontExists) { BuiltinResult_Number(&result, Font_Exists(FontIndex(args, 0, true)) ? 1 : 0); }

BUILTIN_ROUTINE(F_FontGetName) {
    RValue_SetString(&result, Font_Get_Name(FontIndex(args, 0, true)));
}

// Returns the name stored in the font itself, while font_get_name asks the font table. A slot
// without a font gives an empty string.
BUILTIN_ROUTINE(F_FontGetFontname) {
    CFontKX* font = Font_Get(FontIndex(args, 0, false));
    RValue_SetString(&result, font ? font->m_name.c_str() : "");
}

BUILTIN_ROUTINE(F_FontGetSize) {
    CFontKX* font = Font_Get(FontIndex(args, 0, false));
    BuiltinResult_Number(&result, font ? font->GetSize() : 0);
}

BUILTIN_ROUTINE(F_FontGetBold) {
    CFontKX* font = Font_Get(FontIndex(args, 0, false));
    BuiltinResult_Number(&result, font && font->IsBold() ? 1 : 0);
}

BUILTIN_ROUTINE(F_FontGetItalic) {
    CFontKX* font = Font_Get(FontIndex(args, 0, false));
    BuiltinResult_Number(&result, font && font->IsItalic() ? 1 : 0);
}

// A missing font gives -1, which cannot be mistaken for a font whose range starts at 0; the size,
// bold and italic getters answer 0 instead.
BUILTIN_ROUTINE(F_FontGetFirst) {
    CFontKX* font = Font_Get(FontIndex(args, 0, false));
    BuiltinResult_Number(&result, font ? font->GetFirst() : -1);
}

BUILTIN_ROUTINE(F_FontGetLast) {
    CFontKX* font = Font_Get(FontIndex(args, 0, false));
    BuiltinResult_Number(&result, font ? font->GetLast() : -1);
}

// Changes the setting that the file-based font constructor reads, so fonts that already exist keep
// their antialiasing.
BUILTIN_ROUTINE(F_FontAddEnableAA) { Font_SetAntialias(QVGetBool(args, 0)); }

BUILTIN_ROUTINE(F_FontAddGetEnableAA) { BuiltinResult_Number(&result, Font_GetAntialias() ? 1 : 0); }

// The arguments are the file, size, bold, italic, and the first and last character. The index from
// the table is wrapped as a reference without a further test.
BUILTIN_ROUTINE(F_FontAdd) {
    int32_t index = Font_AddFreeType(QVGetString(args, 0), QVGetFloat(args, 1), QVGetBool(args, 2),
                                     QVGetBool(args, 3), QVGetInt32(args, 4), QVGetInt32(args, 5));
    SetFontRef(result, index);
}

BUILTIN_ROUTINE(F_FontAddSprite) {
    int32_t sprite = QVGetInt32(args, 0);
    // The sprite is tested before the font table is touched, so a bad sprite adds no font. This
    // path leaves result as the caller set it up.
    if (!Sprite_Exists(sprite)) return Error_Report("Trying to create font from non-existing sprite.");
    SetFontRef(result, Font_AddSprite(sprite, QVGetInt32(args, 1), QVGetBool(args, 2), QVGetInt32(args, 3)));
}

// Differs from font_add_sprite in its second argument, which is read as text here and as an
// integer there.
BUILTIN_ROUTINE(F_FontAddSpriteExt) {
    int32_t sprite = QVGetInt32(args, 0);
    if (!Sprite_Exists(sprite)) return Error_Report("Trying to create font from non-existing sprite.");
    SetFontRef(result, Font_AddSpriteExt(sprite, QVGetString(args, 1), QVGetBool(args, 2), QVGetInt32(args, 3)));
}

BUILTIN_ROUTINE(F_FontReplaceSprite) {
    // Set first, so that both error returns below answer 0.
    BuiltinResult_Number(&result, 0);
    int32_t font = FontIndex(args, 0, false);
    // The font is tested before the sprite, so when both are bad the font's message is the one
    // reported, and the existing font stays as it was.
    if (!Font_Exists(font)) return Error_Report("Trying to replace non-existing font.");
    int32_t sprite = QVGetInt32(args, 1);
    if (!Sprite_Exists(sprite)) return Error_Report("Trying to replace font from non-existing sprite.");
    bool done = Font_ReplaceSprite(font, sprite, QVGetInt32(args, 2), QVGetBool(args, 3), QVGetInt32(args, 4));
    BuiltinResult_Number(&result, done ? 1 : 0);
}

// Follows the same steps as font_replace_sprite but reads its third argument as text.
BUILTIN_ROUTINE(F_FontReplaceSpriteExt) {
    BuiltinResult_Number(&result, 0);
    int32_t font = FontIndex(args, 0, false);
    if (!Font_Exists(font)) return Error_Report("Trying to replace non-existing font.");
    int32_t sprite = QVGetInt32(args, 1);
    if (!Sprite_Exists(sprite)) return Error_Report("Trying to replace font from non-existing sprite.");
    bool done =
        Font_ReplaceSpriteExt(font, sprite, QVGetString(args, 2), QVGetBool(args, 3), QVGetInt32(args, 4));
    BuiltinResult_Number(&result, done ? 1 : 0);
}

BUILTIN_ROUTINE(F_FontDelete) {
    BuiltinResult_Number(&result, 0);
    int32_t font = FontIndex(args, 0, false);
    // A second delete of the same font ends here with an error and the result 0.
    if (!Font_Exists(font)) return Error_Report("Trying to delete non-existing font.");
    BuiltinResult_Number(&result, Font_Delete(font) ? 1 : 0);
}

// One row of the registration table; argc is the argument count handed to the registry.
struct FontBuiltin {
    const char* name;
    TRoutine routine;
    int32_t argc;
};

// Registration follows the order of the rows. Each argc must cover the highest argument index its
// routine reads: font_add reads 0 to 5, so its count is 6.
const FontBuiltin kFontBuiltins[] = {
    {"font_exists", F_FontExists, 1},
    {"font_get_name", F_FontGetName, 1},
    {"font_get_fontname", F_FontGetFontname, 1},
    {"font_get_size", F_FontGetSize, 1},
    {"font_get_bold", F_FontGetBold, 1},
    {"font_get_italic", F_FontGetItalic, 1},
    {"font_get_first", F_FontGetFirst, 1},
    {"font_get_last", F_FontGetLast, 1},
    {"font_add_enable_aa", F_FontAddEnableAA, 1},
    {"font_add_get_enable_aa", F_FontAddGetEnableAA, 0},
    {"font_add", F_FontAdd, 6},
    {"font_add_sprite", F_FontAddSprite, 4},
    {"font_add_sprite_ext", F_FontAddSpriteExt, 4},
    {"font_replace_sprite", F_FontReplaceSprite, 5},
    {"font_replace_sprite_ext", F_FontReplaceSpriteExt, 5},
    {"font_delete", F_FontDelete, 1},
};

}  // namespace

void FontBuiltins_Register() {
    for (const FontBuiltin& b : kFontBuiltins) Code_Function_Add(b.name, b.routine, b.argc, 0);
}
