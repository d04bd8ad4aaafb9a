// The graphics module's text and font-query builtins: each reads its
// arguments and calls text layout or the font record. The builtin order
// places their two groups among the graphics module's own rows.
#include "runtime/font/text_builtins.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/js_object.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/draw/draw_builtins.h"
#include "runtime/draw/draw_state.h"
#include "runtime/font/font.h"
#include "runtime/font/font_table.h"
#include "runtime/font/text_draw.h"
#include "runtime/gfx/builtin_values.h"
#include "runtime/gfx/texture.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_results.h"
#include "runtime/script/console_log.h"

namespace {

// Gives scripts their text and font functions: reads the script's arguments, calls text layout,
// drawing or a font record, and puts the answer in the result value. The plain drawing routines
// take colour and alpha from the current draw state, while the colour forms take four corner
// colours and an alpha as arguments. The font queries first turn an argument into a font record
// and stop when there is none. Two tables tie script names to routines, and the two functions at
// the end hand those tables to the graphics module; until they run, scripts cannot reach these
// routines through the tables.
float F(RValue* args, int i) { return QVGetFloat(args, i); }
int32_t I(RValue* args, int i) { return QVGetInt32(args, i); }
const char* S(RValue* args, int i) { return QVGetString(args, i); }

// Separation and width of string_width_ext and string_height_ext: reals
// clamped to the 32-bit range and rounded half away from zero.
int32_t RoundedInt(RValue* args, int i) {
    double v = QVGetReal(args, i);
    // NaN is the one value unequal to itself. It would pass through the clamp unchanged, and
    // turning it into an integer is undefined.
    if (v != v) return 0;
    // The clamp comes before the cast because a real outside the 32-bit range cannot be converted:
    // 1e12 gives 2147483647. Rounding also decides the meaning of small negatives: -0.5 becomes
    // -1, which asks for no wrapping or the default separation, while -0.4 becomes 0, a real width
    // or separation.
    v = std::round(std::clamp(v, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
    return int32_t(v);
}

uint32_t DrawColour() { return GR_Draw_Get_Colour(); }
float DrawAlpha() { return GR_Draw_Get_Alpha(); }

void SetFontRef(RValue& result, int32_t index) {
    // The old value is released before its fields are overwritten, since afterwards nothing would
    // point to what it held.
    result.ReleaseIfHeap();
    // The type goes in the upper 32 bits and the index in the lower. The index passes through
    // uint32_t so that -1, the default font, fills only the lower half; sign extension would
    // overwrite the type with ones.
    result.v64 = int64_t(uint64_t(REFTYPE_FONT) << 32 | uint32_t(index));
    result.flags = 0;
    result.kind = VALUE_REF;
}

// A font argument: an index in range, as a font reference or a number (the
// invalid-reference error otherwise); null when its slot holds no font.
CFontKX* FontArg(RValue* args, int i) {
    int32_t index = QVGetRefIndex(args, i, REFTYPE_FONT, Font_Count(), nullptr, false);
    return Font_Get(index);
}

// ---- text state, drawing and measuring ----

BUILTIN_ROUTINE(F_DrawGetFont) { SetFontRef(result, GR_Text_Get_Font()); }
// An index without a font is not refused by GR_Text_Set_Font: it selects the default font, and
// draw_get_font then gives -1.
BUILTIN_ROUTINE(F_DrawSetFont) { GR_Text_Set_Font(QVGetRef(args, 0, REFTYPE_FONT, true)); }
BUILTIN_ROUTINE(F_DrawGetHalign) { BuiltinResult_Number(&result, GR_Text_Get_Halign()); }
// The setter turns values other than 1 and 2 into 0, so reading the alignment back after setting 7
// gives 0.
BUILTIN_ROUTINE(F_DrawSetHalign) { GR_Text_Set_Halign(I(args, 0)); }
BUILTIN_ROUTINE(F_DrawGetValign) { BuiltinResult_Number(&result, GR_Text_Get_Valign()); }
BUILTIN_ROUTINE(F_DrawSetValign) { GR_Text_Set_Valign(I(args, 0)); }

BUILTIN_ROUTINE(F_StringWidth) {
    std::string text = S(args, 0);
    // A width of -1 turns wrapping off, so only line ends in the text start a new line.
    BuiltinResult_Number(&result, GR_Text_Width(text.c_str(), -1));
}
BUILTIN_ROUTINE(F_StringHeight) {
    std::string text = S(args, 0);
    BuiltinResult_Number(&result, GR_Text_Height(text.c_str(), -1, -1));
}
BUILTIN_ROUTINE(F_StringWidthExt) {
    // The text is copied before the other arguments are read, so it stays whole whatever those
    // reads do with the string's storage.
    std::string text = S(args, 0);
    RoundedInt(args, 1);  // the separation does not change a width, but is still read
    BuiltinResult_Number(&result, GR_Text_Width(text.c_str(), RoundedInt(args, 2)));
}
BUILTIN_ROUTINE(F_StringHeightExt) {
    std::string text = S(args, 0);
    // A negative separation means the font's own line height, and a negative width means no
    // wrapping.
    BuiltinResult_Number(&result, GR_Text_Height(text.c_str(), RoundedInt(args, 1), RoundedInt(args, 2)));
}

BUILTIN_ROUTINE(F_DrawText) { GR_Text_Draw(F(args, 0), F(args, 1), S(args, 2), -1, -1, DrawColour(), DrawAlpha()); }
BUILTIN_ROUTINE(F_DrawTextExt) {
    // Separation and width are read with QVGetInt32 here and not with RoundedInt, so a change to
    // the rounding of the measuring routines does not reach the drawing ones.
    GR_Text_Draw(F(args, 0), F(args, 1), S(args, 2), I(args, 3), I(args, 4), DrawColour(), DrawAlpha());
}
BUILTIN_ROUTINE(F_DrawTextTransformed) {
    // The two -1 values stand for the separation and width that this form does not take; the
    // script's own arguments go on with xscale, yscale and angle.
    GR_Text_Draw_Transformed(F(args, 0), F(args, 1), S(args, 2), -1, -1, F(args, 3), F(args, 4), F(args, 5),
                             DrawColour(), DrawAlpha());
}
BUILTIN_ROUTINE(F_DrawTextExtTransformed) {
    GR_Text_Draw_Transformed(F(args, 0), F(args, 1), S(args, 2), I(args, 3), I(args, 4), F(args, 5), F(args, 6),
                             F(args, 7), DrawColour(), DrawAlpha());
}
BUILTIN_ROUTINE(F_DrawTextColour) {
    // The four colours go clockwise from the top left corner. The current draw colour and alpha
    // play no part in the colour forms.
    GR_Text_Draw_Colour(F(args, 0), F(args, 1), S(args, 2), -1, -1, I(args, 3), I(args, 4), I(args, 5), I(args, 6),
                        F(args, 7));
}
BUILTIN_ROUTINE(F_DrawTextTransformedColour) {
    GR_Text_Draw_Transformed_Colour(F(args, 0), F(args, 1), S(args, 2), -1, -1, F(args, 3), F(args, 4), F(args, 5),
                                    I(args, 6), I(args, 7), I(args, 8), I(args, 9), F(args, 10));
}
BUILTIN_ROUTINE(F_DrawTextExtColour) {
    GR_Text_Draw_Colour(F(args, 0), F(args, 1), S(args, 2), I(args, 3), I(args, 4), I(args, 5), I(args, 6),
                        I(args, 7), I(args, 8), F(args, 9));
}
BUILTIN_ROUTINE(F_DrawTextExtTransformedColour) {
    GR_Text_Draw_Transformed_Colour(F(args, 0), F(args, 1), S(args, 2), I(args, 3), I(args, 4), F(args, 5),
                                    F(args, 6), F(args, 7), I(args, 8), I(args, 9), I(args, 10), I(args, 11),
                                    F(args, 12));
}

// ---- font query and SDF ----

constexpr const char* kNoTextureFont = "trying to get texture from non-existing font";

BUILTIN_ROUTINE(F_FontGetTexture) {
    CFontKX* font = FontArg(args, 0);
    if (!font) return Error_Report("%s", kNoTextureFont);
    // Scripts get the texture index of the font's page, never an address.
    result.ReleaseIfHeap();
    // A font packed on a texture page answers with that page, which other images may share; a font
    // without a page entry answers with its own texture.
    result.v64 = font->m_pTPE ? font->m_pTPE->texture : font->m_texture;
    result.flags = 0;
    result.kind = VALUE_PTR;
}

BUILTIN_ROUTINE(F_FontGetUVs) {
    CFontKX* font = FontArg(args, 0);
    if (!font) return Error_Report("%s", kNoTextureFont);
    // The whole texture is the answer for a font without a page entry, and also when the page's
    // texture cannot be had.
    double uvs[4] = {0, 0, 1, 1};
    if (const TPE* e = font->m_pTPE) {
        if (GRTexture* t = GR_Texture_Get(e->texture, false, false, false, true)) {
            // Page texels become fractions of the texture: with a texelWidth of 1/512, an entry at
            // x 64 that is 128 wide runs from 0.125 to 0.375.
            uvs[0] = e->x * t->texelWidth, uvs[1] = e->y * t->texelHeight;
            uvs[2] = (e->x + e->cropWidth) * t->texelWidth, uvs[3] = (e->y + e->cropHeight) * t->texelHeight;
        }
    }
    GfxResult_Reals(result, uvs, 4);
}

BUILTIN_ROUTINE(F_FontCacheGlyph) {
    CFontKX* font = FontArg(args, 0);
    if (!font) return Error_Report("%s", kNoTextureFont);
    const FontGlyph* g = font->GetGlyph(uint32_t(I(args, 1)));
    // A char without a glyph is not an error; the result stays as it was on entry.
    if (!g) return;
    RValue holder;
    JS_NewObject(&holder);
    // Glyph positions count from the corner of the font's page entry, so the entry's own position
    // is added to give a place on the texture. A font with its own texture adds zero.
    int32_t px = font->m_pTPE ? font->m_pTPE->x : 0, py = font->m_pTPE ? font->m_pTPE->y : 0;
    holder.pObj->SetMemberReal("x", g->x + px, 7);
    holder.pObj->SetMemberReal("y", g->y + py, 7);
    BuiltinResult_Struct(&result, holder.pObj);
}

QVObjectBase* GlyphInfo(const CFontKX& font, const FontGlyph& g) {
    RValue holder;
    JS_NewObject(&holder);
    QVObjectBase* o = holder.pObj;
    // In a sprite font g.w holds the frame number, which is what DrawSpriteLine passes to GetTPE,
    // so it is given as "char" and the position and size members are left out.
    if (font.IsSprite()) {
        o->SetMemberReal("char", g.w, 7);
        return o;
    }
    int32_t px = font.m_pTPE ? font.m_pTPE->x : 0, py = font.m_pTPE ? font.m_pTPE->y : 0;
    o->SetMemberReal("char", g.ch, 7);
    o->SetMemberReal("x", g.x + px, 7);
    o->SetMemberReal("y", g.y + py, 7);
    o->SetMemberReal("w", g.w, 7);
    o->SetMemberReal("h", g.h, 7);
    o->SetMemberReal("shift", g.shift, 7);
    o->SetMemberReal("offset", g.offset, 7);
    if (!g.kerning.empty()) {
        RValue pairs;
        std::vector<double> values;
        // The pairs are flattened into one array of char, amount, char, amount: (65, -1) and (86,
        // -2) give [65, -1, 86, -2]. A glyph without pairs has no "kerning" member at all, so a
        // script must test for it.
        for (const FontKerningPair& k : g.kerning) values.push_back(k.ch), values.push_back(k.amount);
        GfxResult_Reals(pairs, values.data(), int32_t(values.size()));
        o->SetMemberValue("kerning", &pairs, 7);
    }
    return o;
}

BUILTIN_ROUTINE(F_FontGetInfo) {
    CFontKX* font = FontArg(args, 0);
    // Unlike the queries around it, an empty slot reports no error here and leaves the result as
    // it was.
    if (!font) return;
    RValue holder;
    JS_NewObject(&holder);
    QVObjectBase* o = holder.pObj;
    o->SetMemberReal("ascenderOffset", font->m_ascenderOffset, 7);
    o->SetMemberReal("ascender", font->m_ascender, 7);
    o->SetMemberReal("size", font->m_size, 7);
    o->SetMemberReal("spriteIndex", font->m_spriteIndex, 7);
    o->SetMemberReal("texture", font->m_pTPE ? font->m_pTPE->texture : font->m_texture, 7);
    o->SetMemberString("name", font->m_name.c_str(), 7);
    o->SetMemberBool("bold", font->m_bold, 7);
    o->SetMemberBool("italic", font->m_italic, 7);
    o->SetMemberBool("freetype", font->IsFreeType(), 7);
    o->SetMemberReal("sdfSpread", font->m_sdfSpread, 7);
    o->SetMemberBool("sdfEnabled", font->m_sdfEnabled, 7);
    o->SetMemberBool("effectsEnabled", font->m_effects.enabled, 7);
    o->SetMemberObject("effectParams", font->GetEffectParams(), 7);
    RValue glyphsHolder;
    JS_NewObject(&glyphsHolder);
    // The list holds the glyphs the record has at this moment. The key is the char itself in
    // UTF-8, so code 232 is found under "è" and not under its number.
    for (const FontGlyph& g : font->m_glyphs) {
        std::string key;
        Text_AppendUTF8(key, g.ch);
        glyphsHolder.pObj->SetMemberObject(key.c_str(), GlyphInfo(*font, g), 7);
    }
    o->SetMemberObject("glyphs", glyphsHolder.pObj, 7);
    BuiltinResult_Struct(&result, o);
}

BUILTIN_ROUTINE(F_FontEnableSdf) {
    CFontKX* font = FontArg(args, 0);
    if (!font) return Error_Report("font_enable_sdf() - font not found");
    // SetSDF answers false when it cannot switch this font, and that answer is what raises the
    // error.
    if (!font->SetSDF(QVGetBool(args, 1)))
        Error_Report("font_enable_sdf() - SDF rendering mode can only be dynamically enabled\\disabled for freetype "
                     "fonts added using font_add()");
}

BUILTIN_ROUTINE(F_FontGetSdfEnabled) {
    CFontKX* font = FontArg(args, 0);
    if (!font) return Error_Report("font_get_sdf_enabled() - font not found");
    BuiltinResult_Number(&result, font->IsSDF() ? 1 : 0);
}

constexpr int32_t kSpreadMin = 2, kSpreadMax = 32;

BUILTIN_ROUTINE(F_FontSdfSpread) {
    CFontKX* font = FontArg(args, 0);
    if (!font) return Error_Report("font_sdf_spread() - font not found");
    int32_t spread = I(args, 1);
    // Both ends are allowed: 2 and 32 pass, while 1 and 33 are only logged and leave the font's
    // spread unchanged.
    if (spread < kSpreadMin || spread > kSpreadMax) {
        Log_Debug("font_sdf_spread() - specified spread value %d out of range (must be between %d and %d)\n", spread,
                  kSpreadMin, kSpreadMax);
        return;
    }
    if (!font->SetSDFSpread(spread))
        Error_Report("font_sdf_spread() - SDF spread value can only be changed for freetype fonts added using "
                     "font_add()");
}

BUILTIN_ROUTINE(F_FontGetSdfSpread) {
    CFontKX* font = FontArg(args, 0);
    if (!font) return Error_Report("font_get_sdf_spread() - font not found");
    BuiltinResult_Number(&result, font->m_sdfSpread);
}

BUILTIN_ROUTINE(F_FontEnableEffects) {
    // The font is read as a plain number, without the reference and range checks of FontArg, so a
    // slot without a font meets this routine's own message.
    CFontKX* font = Font_Get(I(args, 0));
    if (!font) return Error_Report("font_enable_effects() - font not found");
    font->m_effects.enabled = QVGetBool(args, 1);
    // The struct is optional, so argc is tested before args[2] is touched. Without it only the
    // switch changes and the effect parameters stay as they were.
    if (argc > 2 && (args[2].kind & KIND_MASK) == VALUE_STRUCT) font->SetEffectParams(args[2].pObj);
}

// This area's rows of the graphics module, in two groups that the builtin
// order places among drawing's own.
const GraphicsBuiltinRow kFontQueries[] = {
    {"font_get_uvs", F_FontGetUVs, 2},
    {"font_get_info", F_FontGetInfo, 1},
    {"font_cache_glyph", F_FontCacheGlyph, 2},
    {"font_get_texture", F_FontGetTexture, 1},
    {"font_enable_sdf", F_FontEnableSdf, 2},
    {"font_get_sdf_enabled", F_FontGetSdfEnabled, 1},
    {"font_sdf_spread", F_FontSdfSpread, 2},
    {"font_get_sdf_spread", F_FontGetSdfSpread, 1},
    {"font_enable_effects", F_FontEnableEffects, 2},
};
// The number in a row matches the arguments its routine reads: 13 for the longest form, which
// reads indexes 0 to 12. Both spellings of colour lead to the same routine, so they cannot drift
// apart.
const GraphicsBuiltinRow kText[] = {
    {"draw_get_font", F_DrawGetFont, 0},
    {"draw_set_font", F_DrawSetFont, 1},
    {"draw_get_halign", F_DrawGetHalign, 0},
    {"draw_set_halign", F_DrawSetHalign, 1},
    {"draw_get_valign", F_DrawGetValign, 0},
    {"draw_set_valign", F_DrawSetValign, 1},
    {"string_width", F_StringWidth, 1},
    {"string_height", F_StringHeight, 1},
    {"string_width_ext", F_StringWidthExt, 3},
    {"string_height_ext", F_StringHeightExt, 3},
    {"draw_text", F_DrawText, 3},
    {"draw_text_ext", F_DrawTextExt, 5},
    {"draw_text_transformed", F_DrawTextTransformed, 6},
    {"draw_text_ext_transformed", F_DrawTextExtTransformed, 8},
    {"draw_text_color", F_DrawTextColour, 8},
    {"draw_text_colour", F_DrawTextColour, 8},
    {"draw_text_transformed_color", F_DrawTextTransformedColour, 11},
    {"draw_text_transformed_colour", F_DrawTextTransformedColour, 11},
    {"draw_text_ext_color", F_DrawTextExtColour, 10},
    {"draw_text_ext_colour", F_DrawTextExtColour, 10},
    {"draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13},
    {"draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13},
};

}  // namespace

void TextBuiltins_RegisterFontQueries() {
    // The count comes from the array itself, so a new row needs no other change here.
    DrawBuiltins_RegisterRows(kFontQueries, int32_t(sizeof kFontQueries / sizeof kFontQueries[0]));
}

void TextBuiltins_RegisterText() {
    DrawBuiltins_RegisterRows(kText, int32_t(sizeof kText / sizeof kText[0]));
}
