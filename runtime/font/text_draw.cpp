// Text layout and drawing. Every text the runtime draws comes through here,
// so the plain path (one line, no wrapping) writes its quads straight into
// the vertex batch with no buffer of its own.
#include "runtime/font/text_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "runtime/data/game_image.h"
#include "runtime/draw/draw_state.h"
#include "runtime/font/font.h"
#include "runtime/font/font_sdf.h"
#include "runtime/font/font_system.h"
#include "runtime/font/font_table.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/script/console_log.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"

namespace {

// Turns UTF-8 text into lines of code points and the lines into textured quads or sprite frames.
// Drawing and measuring share the font and alignment kept in g_text, and both go through
// GR_Text_SelectFont and Break, so a measured text breaks where the drawn one does. The draw
// functions then place the block by its alignment and run DrawLine for each line that has text, in
// one or two passes under WithPasses. Sequence text goes another way: GR_Text_LayoutFrame works
// out the positions first and GR_Text_Draw_Lines draws them later, so both need the same font and
// char spacing.
struct TextState {
    int32_t font = -1;
    int32_t halign = 0, valign = 0;
    std::unique_ptr<CFontKX> defaultFont;
    bool defaultTried = false;
};
TextState g_text;

constexpr uint32_t CR = 13, LF = 10;
constexpr float kPi = 3.1415927f;

bool IsBreak(uint32_t c) { return c == CR || c == LF; }

// Tells where a wrapped line may end and what is trimmed from its end. The no-break spaces 160,
// 8199 and 8239 are left out, so a line is not broken at them.
bool IsWhitespace(uint32_t c) {
    switch (c) {
        case 0: case 9: case 10: case 11: case 12: case 13: case 32: case 133: case 5760: case 6158:
        case 8232: case 8233: case 8287: case 12288:
            return true;
        default:
            return (c >= 8192 && c <= 8198) || (c >= 8200 && c <= 8205);
    }
}

// The built-in font: a bold monospaced face of the system's free fonts,
// found through fontconfig, under the name and size the game model expects.
std::unique_ptr<CFontKX> MakeDefaultFont() {
    const bool modern = g_NewGameModel;
    std::string path = FontFile_Match(modern ? "DejaVu Sans Mono:bold" : "DejaVu Sans Mono");
    // A missing file, an empty read and a font that fails to load all give null, so a font that is
    // returned can be drawn with.
    if (path.empty()) return nullptr;
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return nullptr;
    // The last two numbers are the char range: the older model's font goes on to 136, the newer
    // one's stops at 127.
    auto font = modern ? std::make_unique<CFontKX>("Roboto Mono", std::move(bytes), 11.0f, true, 32, 127)
                       : std::make_unique<CFontKX>("debug", std::move(bytes), 10.0f, false, 32, 136);
    if (!font->m_valid) return nullptr;
    return font;
}

// Code points of each line, closed by a zero that the drawing and measuring loops stop at. An
// empty line therefore has size 1, which is why callers test for a size above 1.
struct Lines {
    std::vector<std::vector<uint32_t>> lines;
    int32_t Count() const { return int32_t(lines.size()); }
};

// Vertex colour: alpha in the top byte, truncated and clamped.
uint32_t WithAlpha(uint32_t colour, float alpha) {
    // Half alpha gives 127.5 and so 127. A NaN fails both comparisons and ends as 0, so it never
    // reaches the cast.
    float a = std::trunc(alpha * 255.0f);
    uint32_t top = a >= 255.0f ? 255u : (a > 0.0f ? uint32_t(a) : 0u);
    return (colour & 0xFFFFFF) | top << 24;
}

uint32_t MergeBGR(int32_t a, int32_t b, float f) {
    // The top byte is cleared so that WithAlpha can put the alpha there.
    return Colour_Blend(uint32_t(a), uint32_t(b), double(f)) & 0xFFFFFF;
}

// How one line of glyphs is placed: origin, the text direction (c, -s), the
// height direction (s, c), and the glyph scales.
struct Placement {
    float x = 0, y = 0;
    float sx = 1, sy = 1;
    // At 90 degrees c is 0 and s is 1: the pen moves toward smaller y, so text runs up the screen,
    // and the next line lies toward larger x.
    float c = 1, s = 0;
    bool rotated = false;
};

// Corner colours of a line: one colour, or a gradient along the line's advance.
struct LineColours {
    bool gradient = false;
    uint32_t colour = 0xFFFFFF;
    // Clockwise from the top left: c[0] and c[1] colour the top edge, c[3] and c[2] the bottom
    // edge.
    int32_t c[4] = {};
    float alpha = 1;
};

int32_t LineAdvance(CFontKX& font, const uint32_t* text, float sx) {
    int32_t total = 0;
    // The sum is cut to a whole number after every char: a shift of 7 at scale 1.5 gives 10, 20,
    // 30 and not 10.5, 21, 31.5. Kerning and spacing are not counted. The result serves only as
    // the length of a gradient.
    for (const uint32_t* p = text; *p; ++p) total = int32_t(float(total) + float(font.GetShift(*p)) * sx);
    return total;
}

void Corners(const LineColours& lc, float f0, float f1, uint32_t out[4]) {
    if (!lc.gradient) {
        uint32_t c = WithAlpha(lc.colour, lc.alpha);
        out[0] = out[1] = out[2] = out[3] = c;
    } else {
        // f0 and f1 are the glyph's left and right edges as fractions of the line, so neighbouring
        // glyphs meet in the same colour and the gradient runs on through the line.
        out[0] = WithAlpha(MergeBGR(lc.c[0], lc.c[1], f0), lc.alpha);
        out[1] = WithAlpha(MergeBGR(lc.c[0], lc.c[1], f1), lc.alpha);
        out[2] = WithAlpha(MergeBGR(lc.c[3], lc.c[2], f1), lc.alpha);
        out[3] = WithAlpha(MergeBGR(lc.c[3], lc.c[2], f0), lc.alpha);
    }
    // The corner's number is hidden in the lowest bit of two colour bytes: none for 0, bit 0 for
    // 1, bit 16 for 2, both for 3. The old bits are cleared first so the colour cannot change the
    // number; it costs those bytes at most one step. The order must match the corners in DrawLine.
    if (g_TextureServices.cornerIds()) {
        out[0] &= ~0x10001u;
        out[1] = (out[1] & ~0x10001u) | 0x1;
        out[2] = (out[2] & ~0x10001u) | 0x10000;
        out[3] |= 0x10001u;
    }
}

void DrawSpriteLine(CFontKX& font, const uint32_t* text, const Placement& at, const LineColours& lc, float spacing,
                    float gap) {
    CSprite* sprite = Sprite_Get(font.m_spriteIndex);
    if (!sprite) return;
    // The sprite functions take an angle, so it is recovered from the stored sine and cosine.
    const float angle = at.rotated ? std::atan2(at.s, at.c) : 0.0f;
    const int32_t total = lc.gradient ? LineAdvance(font, text, at.sx) : 0;
    float pen = 0;
    for (const uint32_t* p = text; *p; ++p) {
        const FontGlyph* g = font.GetGlyph(*p);
        // A char without a glyph takes no room here, not even the spacing; DrawLine does add the
        // spacing.
        if (!g) continue;
        float before = pen;
        // A space draws no frame, even if the sprite has one for it, but still moves the pen
        // below.
        if (g->ch != 32) {
            float lx = pen + float(g->offset) * at.sx;
            float x = at.x + lx * at.c, y = at.y - lx * at.s;
            const TPE* tpe = sprite->GetTPE(g->w);
            if (tpe && !lc.gradient) {
                GR_Texture_Draw_TPE(const_cast<TPE*>(tpe), float(sprite->m_xOrigin), float(sprite->m_yOrigin), x, y,
                                    at.sx, at.sy, angle, int32_t(lc.colour), lc.alpha);
            } else if (tpe) {
                // Two chars that advance 10 give a total of 20, so the first covers 0 to 0.5 and
                // the second 0.5 to 1. A total of zero is caught before the division.
                float f0 = total ? before / float(total) : 0, f1 = total ? (before + float(g->shift) * at.sx) / float(total) : 0;
                // This call is given no origin, so the sprite's scaled origin is taken off the
                // position by hand; the plain call above passes the origin along.
                GR_Texture_Draw_General_TPE(tpe, 0, 0, float(sprite->m_width), float(sprite->m_height),
                                            x - float(sprite->m_xOrigin) * at.sx, y - float(sprite->m_yOrigin) * at.sy,
                                            at.sx, at.sy, angle, int32_t(MergeBGR(lc.c[0], lc.c[1], f0)),
                                            int32_t(MergeBGR(lc.c[0], lc.c[1], f1)),
                                            int32_t(MergeBGR(lc.c[3], lc.c[2], f1)),
                                            int32_t(MergeBGR(lc.c[3], lc.c[2], f0)), lc.alpha);
            }
        }
        pen += float(g->shift) * at.sx + spacing;
        if (*p == 32) pen += gap;
    }
}

// One line of glyph quads (or sprite frames) starting at the placement's origin.
// Spaced lines (sequence text) also advance by `spacing` after every char and
// by `gap` after every space.
void DrawLine(CFontKX& font, const uint32_t* text, const Placement& at, const LineColours& lc, float spacing = 0,
              float gap = 0) {
    if (font.IsSprite()) return DrawSpriteLine(font, text, at, lc, spacing, gap);
    GRTexture* texture = nullptr;
    int32_t index = font.m_pTPE ? font.m_pTPE->texture : font.m_texture;
    // The texture must be loaded before it is fetched, because the quads need its native handle. A
    // font with no texture index draws nothing.
    if (index < 0 || !GR_Texture_Ensure_Loaded(index, false, false, false, true)) return;
    texture = GR_Texture_Get(index, false, false, false, true);
    if (!texture || !texture->native) return;
    const float pageX = font.m_pTPE ? font.m_pTPE->x : 0, pageY = font.m_pTPE ? font.m_pTPE->y : 0;
    // An SDF glyph's image starts `t` texels above and to the left of where the plain glyph would,
    // to leave room for the distance field, so the quad is moved back by that much.
    const float t = font.IsSDF() ? float(font.m_sdfSpread) : 0, pad = font.m_glyphPadding;
    const float depth = GR_Draw_Get_Depth();
    const int32_t total = lc.gradient ? LineAdvance(font, text, at.sx) : 0;
    float pen = 0;
    const FontGlyph* prev = nullptr;
    for (const uint32_t* p = text; *p; ++p) {
        const FontGlyph* g = font.GetGlyph(*p);
        if (!g) {
            // Kerning does not reach across a missing char, and the pen moves by the spacing
            // alone.
            prev = nullptr;
            pen += spacing + (*p == 32 ? gap : 0);
            continue;
        }
        // The pair is looked up in the current glyph's list under the char before it, and moves
        // the pen before this glyph is placed.
        if (prev && !g->kerning.empty())
            if (const FontKerningPair* k = font.FindKerning(prev->ch, g)) pen += float(k->amount) * at.sx;
        const float advance = float(g->shift) * at.sx;
        // Glyphs with no area, such as a space, make no quad but still advance the pen.
        if (int32_t(g->w) * int32_t(g->h) > 0) {
            // The glyph's texels with a one-texel border, in line space.
            float lx0 = pen + (float(g->offset) - t - 1) * at.sx, lx1 = lx0 + float(g->w + 2) * at.sx;
            // For a glyph 12 texels high at scale 1 without SDF, the quad runs from -1 to 13, so
            // the border on either side is included.
            float ly0 = -(t + 1) * at.sy, ly1 = ly0 + float(g->h + 2) * at.sy;
            float px[4], py[4];
            const float lxs[4] = {lx0, lx1, lx1, lx0}, lys[4] = {ly0, ly0, ly1, ly1};
            for (int i = 0; i < 4; ++i) {
                px[i] = at.x + lxs[i] * at.c + lys[i] * at.s;
                py[i] = at.y - lxs[i] * at.s + lys[i] * at.c;
                // The padding is added after scale and rotation, along the screen's axes: corners
                // 0 and 1 go up, 2 and 3 down, 0 and 3 left, 1 and 2 right. The texture rectangle
                // below grows by the same number of texels, and both must change together or the
                // glyph would stretch.
                float d = i < 2 ? -pad : pad;
                px[i] += (i == 0 || i == 3) ? -pad : pad;
                py[i] += d;
            }
            // With the page entry at 100, the glyph at 20, a width of 8 and no padding, the quad
            // reads texels 119 to 129: the glyph and one texel on either side.
            float u0 = (pageX + g->x - 1 - pad) * texture->texelWidth, v0 = (pageY + g->y - 1 - pad) * texture->texelHeight;
            float u1 = (pageX + g->x - 1 + g->w + 2 + pad) * texture->texelWidth;
            float v1 = (pageY + g->y - 1 + g->h + 2 + pad) * texture->texelHeight;
            uint32_t colours[4];
            float f0 = total ? pen / float(total) : 0, f1 = total ? (pen + advance) / float(total) : 0;
            Corners(lc, f0, f1, colours);
            auto* v = static_cast<Vertex24*>(
                Graphics::AllocVerts(PRIM_TRIANGLELIST, texture->native, VertexKind::Textured, 6));
            // When the batch gives no room, this quad is skipped and the pen still moves on, so
            // later glyphs keep their places.
            if (v) {
                const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
                // Two triangles, 0-1-2 and 2-3-0, share the diagonal between the first and third
                // corners.
                const int order[6] = {0, 1, 2, 2, 3, 0};
                for (int i = 0; i < 6; ++i) {
                    int k = order[i];
                    v[i] = Vertex24{us[k], vs[k], colours[k], px[k], py[k], depth};
                }
            }
        }
        pen += advance + spacing;
        if (*p == 32) pen += gap;
        prev = g;
    }
}

// Cuts the text into lines, first at line ends and then, when width is not negative, where the
// advances reach the width. `s` is the start of the current line, `i` the char it stops at and
// `end` the end of what is kept; the char at `i` itself is dropped.
Lines Break(CFontKX& font, const char* text, int32_t width) {
    Lines out;
    std::vector<uint32_t> buf = Text_DecodeUTF8(text);
    // The decoded text closes with a zero, which is not part of the length.
    const size_t n = buf.size() - 1;
    if (n == 0) return out;
    const bool wrap = width >= 0;
    const int64_t limit = wrap ? width : 10000000;
    size_t s = 0;
    uint32_t previousBreak = 0;
    while (s < n) {
        if ((previousBreak == LF && buf[s] == CR) || (previousBreak == CR && buf[s] == LF)) {
            // The second char of a CR LF or LF CR pair makes no line. Clearing the memory lets the
            // next break count again: in "one\r\n\ntwo" the first LF is skipped and the second
            // still makes an empty line.
            previousBreak = 0;
            ++s;
            continue;
        }
        size_t i = s, end = 0;
        if (!wrap) {
            while (i < n && !IsBreak(buf[i])) ++i;
            end = i;
        } else {
            int64_t sum = 0;
            while (i < n && sum < limit && !IsBreak(buf[i])) sum += font.GetShift(buf[i++]);
            // A char that brings the sum exactly to the limit stays; one that passes it is put
            // back. With advances of 10, the tenth char fills a width of 100 and is kept, while at
            // 105 the eleventh makes 110 and is put back.
            if (sum > limit) --i;
            if (i < n && IsBreak(buf[i])) {
                // A real line end keeps the spaces before it; only lines broken by the width are
                // trimmed.
                end = i;
            } else if (i == s) {
                // Not even one char fits. Stopping here is needed, because `i` has not moved and
                // the line would be empty; the lines already made are still returned.
                Log_Runner("string \"%s\" with width %d - unable to fit\ncallstack - %s\n", text ? text : "", width, "");
                break;
            } else {
                // The line stopped inside a word. The search goes back to the last space; when the
                // word began the line, there is none and `i` runs on to the word's end, so the
                // word stays whole and wider than the limit. In "aaaa bbbbbb cccc" at ten chars,
                // `i` is 10 and goes back to 4.
                if (i != n && !IsWhitespace(buf[i])) {
                    size_t j = i - 1;
                    while (j > s && buf[j] != 32) --j;
                    if (j > s)
                        i = j;
                    else
                        while (i < n && !IsWhitespace(buf[i])) ++i;
                }
                end = i;
                while (end > s && IsWhitespace(buf[end - 1])) --end;
            }
        }
        previousBreak = i < n ? buf[i] : 0;
        out.lines.emplace_back(buf.begin() + ptrdiff_t(s), buf.begin() + ptrdiff_t(end));
        out.lines.back().push_back(0);
        s = i + 1;
    }
    return out;
}

// Only a negative separation means the default: 0 is kept and puts the lines on top of each other.
int32_t Separation(CFontKX& font, int32_t separation) { return separation < 0 ? font.GetLineHeight() : separation; }

// The passes of one draw: a drop-shadow pass first when the font needs one.
template <class DrawPass>
void WithPasses(CFontKX& font, DrawPass draw) {
    // The shadow is drawn first so that the text covers it. Each begin has its end before the next
    // pass starts, so the callback must not draw text through WithPasses itself.
    if (Font_NeedsShadowPass(font)) {
        Font_BeginSDF(font, true);
        draw(true);
        Font_EndSDF();
    }
    if (font.IsSDF()) Font_BeginSDF(font, false);
    draw(false);
    if (font.IsSDF()) Font_EndSDF();
}

void DrawAxisAligned(float x, float y, const char* text, int32_t separation, int32_t width, const LineColours& lc,
                     bool colourForm) {
    CFontKX* font = GR_Text_SelectFont();
    if (!font || !text) return;
    Lines lines = Break(*font, text, width);
    if (lines.lines.empty()) return;
    const int32_t S = Separation(*font, separation), H = font->GetLineHeight(), L = lines.Count();
    // The two forms measure the block differently. With a line height of 20, a separation of 30
    // and two lines, bottom alignment moves the colour form up by 60 and the plain form by 20 + 30
    // = 50.
    if (colourForm) {
        if (g_text.valign == 1) y -= float(S * L / 2);
        if (g_text.valign == 2) y -= float(S * L);
    } else {
        if (g_text.valign == 1) y -= float(H / 2), y -= float(S * (L - 1) / 2);
        if (g_text.valign == 2) y -= float(H), y -= float(S * (L - 1));
    }
    y -= float(font->m_ascenderOffset) * font->m_scaleY;
    WithPasses(*font, [&](bool shadow) {
        float dx = shadow ? font->m_effects.dropShadowOffsetX : 0, dy = shadow ? font->m_effects.dropShadowOffsetY : 0;
        LineColours colours = lc;
        // The shadow has one flat colour, so the gradient is switched off in the copy; the alpha
        // of the text still applies.
        if (shadow) colours.gradient = false, colours.colour = font->m_effects.dropShadowColour;
        float lineY = y + dy;
        for (const auto& line : lines.lines) {
            if (line.size() > 1) {
                int32_t W = font->TextWidth(line.data(), 0);
                float lineX = x + dx;
                // The whole-number division keeps a centred line on the same pixel fraction as x:
                // a width of 31 moves it by 15, not 15.5.
                if (g_text.halign == 1) lineX -= float(W / 2);
                if (g_text.halign == 2) lineX -= float(W);
                Placement at;
                at.x = lineX, at.y = lineY, at.sx = font->m_scaleX, at.sy = font->m_scaleY;
                DrawLine(*font, line.data(), at, colours);
            }
            // Empty lines draw nothing but still take their step.
            lineY += float(S);
        }
    });
}

void DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t width, float xscale,
                     float yscale, float angle, const LineColours& lc) {
    CFontKX* font = GR_Text_SelectFont();
    if (!font || !text) return;
    Lines lines = Break(*font, text, width);
    if (lines.lines.empty()) return;
    const int32_t S = Separation(*font, separation), L = lines.Count();
    const float sx = xscale * font->m_scaleX, sy = yscale * font->m_scaleY;
    // Angles this small use exactly 1 and 0, so upright text is not moved by rounding in the sine
    // and cosine.
    const bool rotated = std::fabs(angle) >= 0.001f;
    const float a = angle * kPi / 180.0f, s = rotated ? std::sin(a) : 0.0f, c = rotated ? std::cos(a) : 1.0f;
    // The step from line to line follows the turned height direction. It grows with yscale but not
    // with the font's own scale, unlike the glyphs.
    const float stepX = s * yscale * float(S), stepY = c * yscale * float(S);
    if (g_text.valign == 1) x -= 0.5f * float(L) * stepX, y -= 0.5f * float(L) * stepY;
    if (g_text.valign == 2) x -= float(L) * stepX, y -= float(L) * stepY;
    // The ascender offset moves the text up along its height direction.
    x -= float(font->m_ascenderOffset) * sy * s;
    y -= float(font->m_ascenderOffset) * sy * c;
    WithPasses(*font, [&](bool shadow) {
        float ox = x, oy = y;
        if (shadow) {
            float dx = font->m_effects.dropShadowOffsetX * sx, dy = font->m_effects.dropShadowOffsetY * sy;
            // The shadow's offset is scaled and turned with the text, so the shadow stays on the
            // same side of the letters.
            ox += dx * c + dy * s, oy += -dx * s + dy * c;
        }
        LineColours colours = lc;
        if (shadow) colours.gradient = false, colours.colour = font->m_effects.dropShadowColour;
        for (const auto& line : lines.lines) {
            if (line.size() > 1) {
                float W = float(font->TextWidth(line.data(), 0));
                float d = g_text.halign == 1 ? -(W * xscale / 2) : g_text.halign == 2 ? -(W * xscale) : 0;
                Placement at;
                at.x = ox + d * c, at.y = oy - d * s;
                at.sx = sx, at.sy = sy, at.c = c, at.s = s, at.rotated = rotated;
                DrawLine(*font, line.data(), at, colours);
            }
            ox += stepX, oy += stepY;
        }
    });
}

}  // namespace

void GR_Text_Set_Font(int32_t font) {
    if (Font_Exists(font)) {
        g_text.font = font;
        return;
    }
    g_text.font = -1;
    // This builds the default font now, if it has not been tried yet, and not at the first draw.
    GR_Text_SelectFont();
}

int32_t GR_Text_Get_Font() { return g_text.font; }
// Unknown alignments become 0, so the drawing code needs to test only for 1 and 2.
void GR_Text_Set_Halign(int32_t align) { g_text.halign = align == 1 || align == 2 ? align : 0; }
void GR_Text_Set_Valign(int32_t align) { g_text.valign = align == 1 || align == 2 ? align : 0; }
int32_t GR_Text_Get_Halign() { return g_text.halign; }
int32_t GR_Text_Get_Valign() { return g_text.valign; }

CFontKX* GR_Text_SelectFont() {
    // The font is looked up at every call, so one that was removed after being set gives way to
    // the default font.
    if (CFontKX* font = Font_Get(g_text.font)) return font;
    if (!g_text.defaultFont && !g_text.defaultTried) {
        // Set before the attempt, so a failed search for the font file is not repeated at every
        // draw. GR_Text_Shutdown clears it and allows another try.
        g_text.defaultTried = true;
        g_text.defaultFont = MakeDefaultFont();
        // The font's texture is a record of the texture table. A program that
        // ends without the runner's shutdown (an exit from a script, a test
        // binary) lets the font go first, while the table and the device
        // still stand: a handler registered now runs before the destructors
        // of every static made before it.
        static const bool releasedAtExit = (std::atexit(GR_Text_Shutdown), true);
        (void)releasedAtExit;
    }
    // Null when no default font could be made, so callers must test the result; the pointer stays
    // owned by g_text.
    return g_text.defaultFont.get();
}

std::vector<std::vector<uint32_t>> GR_Text_BreakLines(CFontKX& font, const char* text, int32_t width) {
    Lines lines = Break(font, text, width);
    // Callers get plain text, without the closing zero that the drawing loops need.
    for (auto& line : lines.lines) line.pop_back();
    return lines.lines;
}

void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t width, uint32_t colour,
                  float alpha) {
    LineColours lc;
    lc.colour = colour;
    lc.alpha = alpha;
    DrawAxisAligned(x, y, text, separation, width, lc, false);
}

void GR_Text_Draw_Colour(float x, float y, const char* text, int32_t separation, int32_t width, int32_t c1,
                         int32_t c2, int32_t c3, int32_t c4, float alpha) {
    LineColours lc;
    lc.gradient = true;
    lc.c[0] = c1, lc.c[1] = c2, lc.c[2] = c3, lc.c[3] = c4;
    lc.alpha = alpha;
    DrawAxisAligned(x, y, text, separation, width, lc, true);
}

void GR_Text_Draw_Transformed(float x, float y, const char* text, int32_t separation, int32_t width, float xscale,
                              float yscale, float angle, uint32_t colour, float alpha) {
    LineColours lc;
    lc.colour = colour;
    lc.alpha = alpha;
    DrawTransformed(x, y, text, separation, width, xscale, yscale, angle, lc);
}

void GR_Text_Draw_Transformed_Colour(float x, float y, const char* text, int32_t separation, int32_t width,
                                     float xscale, float yscale, float angle, int32_t c1, int32_t c2, int32_t c3,
                                     int32_t c4, float alpha) {
    LineColours lc;
    lc.gradient = true;
    lc.c[0] = c1, lc.c[1] = c2, lc.c[2] = c3, lc.c[3] = c4;
    lc.alpha = alpha;
    DrawTransformed(x, y, text, separation, width, xscale, yscale, angle, lc);
}

// Lays text out in a frame without drawing it: splits it into paragraphs, fills lines word by
// word, then moves the finished lines by the alignment. The horizontal part has to wait until the
// end because unwrapped lines align within the widest of them.
TextLines GR_Text_LayoutFrame(CFontKX& font, const char* text, float frameWidth, float frameHeight,
                              int32_t alignment, bool wrap, float charSpacing, float lineSpacing,
                              float paragraphSpacing, float* widest, float* height) {
    TextLines out;
    if (widest) *widest = 0;
    if (height) *height = 0;
    if (!text) return out;
    // A frame without a width has nothing to wrap at.
    wrap = wrap && frameWidth >= 0;
    std::vector<uint32_t> buf = Text_DecodeUTF8(text);
    buf.pop_back();
    // Paragraphs: a CR LF or LF CR pair is one break; no trailing empty paragraph.
    std::vector<std::vector<uint32_t>> paragraphs;
    for (size_t s = 0; s < buf.size();) {
        size_t e = s;
        while (e < buf.size() && !IsBreak(buf[e])) ++e;
        paragraphs.emplace_back(buf.begin() + ptrdiff_t(s), buf.begin() + ptrdiff_t(e));
        // Two different break chars in a row count as one break, while two equal ones leave an
        // empty paragraph between them.
        if (e + 1 < buf.size() && IsBreak(buf[e + 1]) && buf[e + 1] != buf[e]) ++e;
        s = e + 1;
    }
    const float h = float(font.m_lineHeight);
    const float spaceAdvance = float(font.GetShift(32)) * font.m_scaleX + charSpacing;
    const int32_t spacing = int32_t(charSpacing);
    float y = 0, widestLine = 0;
    // Stores a line at the current y and then moves y down, so callers add paragraph spacing after
    // the call.
    auto add = [&](std::vector<uint32_t> chars, float width, int32_t words, bool last) {
        TextLine line;
        line.text = std::move(chars);
        line.y = y;
        line.width = width;
        line.words = words;
        line.lastOfParagraph = last;
        widestLine = std::max(widestLine, width);
        out.lines.push_back(std::move(line));
        y += h + lineSpacing;
    };
    for (auto& paragraph : paragraphs) {
        if (!wrap) {
            // TextWidth needs the closing zero; it is taken off again because stored lines do not
            // carry one.
            paragraph.push_back(0);
            const float width = float(font.TextWidth(paragraph.data(), spacing));
            paragraph.pop_back();
            add(std::move(paragraph), width, 1, true);
            continue;
        }
        std::vector<uint32_t> line;
        float width = 0;
        int32_t words = 0;
        size_t i = 0;
        // A word's width looks one char past it (the spacing before what
        // follows), so the paragraph ends in a zero for its last word.
        const size_t size = paragraph.size();
        paragraph.push_back(0);
        while (i < size) {
            while (i < size && paragraph[i] == 32) ++i;
            if (i == size) break;
            size_t e = i;
            while (e < size && paragraph[e] != 32) ++e;
            const float wordWidth = font.TextWidthSpaced(paragraph.data() + i, int32_t(e - i), spacing);
            // The first word of a line is accepted without a test, so a word wider than the frame
            // gets its own line and the loop always moves on.
            if (words > 0 && width + wordWidth > frameWidth) {
                add(std::move(line), width, words, false);
                // A vector that was moved from may hold anything, so it is cleared before it is
                // filled again.
                line.clear();
                width = 0;
                words = 0;
            }
            if (words > 0) {
                // One space is put back between words however many the text had, which is how runs
                // of spaces collapse.
                line.push_back(32);
                width += spaceAdvance;
            }
            line.insert(line.end(), paragraph.begin() + ptrdiff_t(i), paragraph.begin() + ptrdiff_t(e));
            width += wordWidth;
            ++words;
            i = e;
        }
        if (words == 0) {
            // An empty or all-space paragraph still takes its step.
            y += h + lineSpacing + paragraphSpacing;
            continue;
        }
        // The last line is measured again as a whole. The copy is needed because the line is moved
        // away in the same call that measures it.
        std::vector<uint32_t> measured = line;
        measured.push_back(0);
        add(std::move(line), font.TextWidthSpaced(measured.data(), int32_t(measured.size() - 1), spacing), words, true);
        y += paragraphSpacing;
    }
    // The steps after the last line are taken off again; a strongly negative spacing cannot bring
    // the height below zero.
    const float total = out.lines.empty() ? 0 : std::max(0.0f, y - lineSpacing - (wrap ? paragraphSpacing : 0));
    if (wrap) {
        // The second byte holds the vertical alignment and the lowest byte the horizontal one:
        // 0x102 is middle and right. Text taller than the frame gets a negative move and sticks
        // out at the top.
        const int32_t valign = (alignment >> 8) & 0xff;
        const float down = valign == 1 ? (frameHeight - total) * 0.5f : valign == 2 ? frameHeight - total : 0;
        for (auto& line : out.lines) line.y += down;
    }
    const int32_t halign = alignment & 0xff;
    for (auto& line : out.lines) {
        // This is negative for a word wider than the frame: at 120 in 100, centring puts x at -10,
        // so it sticks out equally on both sides.
        const float free = (wrap ? frameWidth : widestLine) - line.width;
        if (halign == 2) line.x = free;
        if (halign == 1) line.x = free * 0.5f;
        // The free width is shared among the spaces: three words with 30 free give 15 for each of
        // two. A paragraph's last line keeps its natural spaces, and the test for two words also
        // prevents a division by zero.
        if (halign == 3 && !line.lastOfParagraph && line.words > 1) line.gap = free / float(line.words - 1);
    }
    if (widest) *widest = widestLine;
    if (height) *height = total;
    return out;
}

void GR_Text_Draw_Lines(float x, float y, const TextLines& lines, float charSpacing) {
    CFontKX* font = GR_Text_SelectFont();
    if (!font || lines.lines.empty()) return;
    LineColours lc;
    lc.colour = GR_Draw_Get_Colour();
    lc.alpha = GR_Draw_Get_Alpha();
    y += float(font->m_lineHeight - font->m_ascender - font->m_ascenderOffset) * font->m_scaleY;
    WithPasses(*font, [&](bool shadow) {
        float dx = shadow ? font->m_effects.dropShadowOffsetX : 0, dy = shadow ? font->m_effects.dropShadowOffsetY : 0;
        LineColours colours = lc;
        if (shadow) colours.colour = font->m_effects.dropShadowColour;
        for (const TextLine& line : lines.lines) {
            // Empty lines can be skipped outright, because every line carries its own y.
            if (line.text.empty()) continue;
            // DrawLine stops at a zero, which the stored lines do not have, so it is added to a
            // copy.
            std::vector<uint32_t> chars = line.text;
            chars.push_back(0);
            Placement at;
            at.x = x + line.x + dx, at.y = y + line.y + dy, at.sx = font->m_scaleX, at.sy = font->m_scaleY;
            DrawLine(*font, chars.data(), at, colours, charSpacing, line.gap);
        }
    });
}

int32_t GR_Text_Width(const char* text, int32_t width) {
    CFontKX* font = GR_Text_SelectFont();
    if (!font || !text) return 0;
    int32_t widest = 0;
    for (const auto& line : Break(*font, text, width).lines) widest = std::max(widest, font->TextWidth(line.data(), 0));
    return widest;
}

int32_t GR_Text_Height(const char* text, int32_t separation, int32_t width) {
    CFontKX* font = GR_Text_SelectFont();
    if (!font || !text) return 0;
    int32_t L = Break(*font, text, width).Count();
    if (L == 0) return 0;
    // The last line counts with its line height and the others with the separation: three lines at
    // height 20 and separation 30 make 80.
    return font->GetLineHeight() + Separation(*font, separation) * (L - 1);
}

// Puts font and alignment back to their defaults but keeps the default font loaded.
void GR_Text_Reset() {
    g_text.font = -1;
    g_text.halign = g_text.valign = 0;
}

// May run twice, once when called and again at exit; the second time there is no font left to
// release.
void GR_Text_Shutdown() {
    g_text.defaultFont.reset();
    g_text.defaultTried = false;
    GR_Text_Reset();
}

void Fast_DrawSetFont(int32_t font) { GR_Text_Set_Font(font); }
void Fast_DrawSetHalign(int32_t align) { GR_Text_Set_Halign(align); }
void Fast_DrawSetValign(int32_t align) { GR_Text_Set_Valign(align); }
