// Drawing state and colour arithmetic. The arithmetic is single precision
// where the colours are computed, so results match to the last bit from one
// run to the next and between the builtins and the compiled fast paths.
#include "runtime/draw/draw_state.h"

#include <cmath>

#include "runtime/core/convert.h"

namespace {

uint32_t g_colourWord = 0xFF000000u;
int32_t g_alpha = 255;

constexpr int32_t kMaxPrecision = 64;
int32_t g_precision = 24;
// Room for the largest precision and its closing entry.
float g_cos[68], g_sin[68];

bool g_cornerIds = false;
// White quads repeat their corners for the same alpha; the cache spares the
// rebuild. It starts filled for alpha 1.
float g_cachedAlpha = 1.0f;
uint32_t g_whitePlain[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
uint32_t g_whiteIds[4] = {0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
uint32_t g_coloured[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

void FillTables(int32_t p) {
    g_precision = p;
    for (int32_t i = 0; i <= p; ++i) {
        float angle = float(2 * i) * 3.1415927f / float(p);
        g_cos[i] = std::cos(angle);
        g_sin[i] = std::sin(angle);
    }
}

struct TableInit {
    TableInit() { FillTables(24); }
} g_tableInit;

// The low byte of the nearest integer; amounts far outside 0..1 give sums
// beyond every integer type, which saturate (NaN gives 0) rather than being
// converted past their range.
int32_t ChannelOf(float c) {
    return int32_t(Real_ToInt64(std::nearbyint(double(c))) & 0xFF);
}

// Clamped to 0..255; NaN counts as 0, so it never reaches an integer conversion.
float Clamp255(float v) {
    return !(v > 0.0f) ? 0.0f : (v > 255.0f ? 255.0f : v);
}

}  // namespace

int32_t Alpha_ToByte(float alpha) {
    if (!(alpha > 0.0f)) return 0;
    if (alpha > 1.0f) alpha = 1.0f;
    return int32_t(alpha * 255.0f);
}

uint32_t GR_Draw_Set_Colour(int32_t colour) {
    g_colourWord = uint32_t(g_alpha) << 24 | (uint32_t(colour) & 0xFFFFFFu);
    return g_colourWord;
}

uint32_t GR_Draw_Set_Alpha(float alpha) {
    g_alpha = Alpha_ToByte(alpha);
    g_colourWord = (g_colourWord & 0xFFFFFFu) | uint32_t(g_alpha) << 24;
    return g_colourWord;
}

uint32_t GR_Draw_Get_Colour() {
    return g_colourWord;
}

float GR_Draw_Get_Alpha() {
    return float(g_alpha) / 255.0f;
}

void DrawState_Reset(bool newGameModel) {
    g_alpha = 255;
    g_colourWord = newGameModel ? 0xFFFFFFFFu : 0xFF000000u;
}

void GR_Draw_Set_Circle_Precision(int32_t n) {
    int32_t p = n < 4 ? 4 : n;
    p = p <= kMaxPrecision ? (p & ~3) : kMaxPrecision;
    FillTables(p);
}

int32_t GR_Draw_Get_Circle_Precision() {
    return g_precision;
}

void GR_Draw_Init_Circle_Precision() {
    FillTables(24);
}

const float* GR_Draw_Cos_Table() {
    return g_cos;
}

const float* GR_Draw_Sin_Table() {
    return g_sin;
}

int32_t GR_Make_Colour_RGB(int32_t red, int32_t green, int32_t blue) {
    return (red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16;
}

int32_t Colour_Merge(int32_t a, int32_t b, float amount) {
    int32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        float ca = float((a >> shift) & 0xFF), cb = float((b >> shift) & 0xFF);
        out |= ChannelOf(ca * (1.0f - amount) + cb * amount) << shift;
    }
    return out;
}

ColourHSV Colour_RGBToHSV(int32_t colour) {
    float r = float(colour & 0xFF) / 255.0f, g = float((colour >> 8) & 0xFF) / 255.0f,
          b = float((colour >> 16) & 0xFF) / 255.0f;
    float max = std::fmax(r, std::fmax(g, b)), min = std::fmin(r, std::fmin(g, b));
    float delta = max - min;
    float s = 0.0f, h = 0.0f;
    if (max != 0.0f) {
        s = delta / max;
        if (s != 0.0f) {
            if (r == max) h = (g - b) * 60.0f / delta;
            else if (g == max) h = (b - r) * 60.0f / delta + 120.0f;
            else h = (r - g) * 60.0f / delta + 240.0f;
            if (h < 0.0f) h += 360.0f;
        }
    }
    return ColourHSV{Clamp255(h * 255.0f / 360.0f), Clamp255(s * 255.0f), Clamp255(max * 255.0f)};
}

ColourHSV Colour_MakeHSV(float hue, float saturation, float value) {
    return ColourHSV{Clamp255(hue), Clamp255(saturation), Clamp255(value)};
}

int32_t Colour_HSVToRGB(const ColourHSV& input) {
    // A record not made by Colour_MakeHSV may hold anything.
    const ColourHSV hsv{Clamp255(input.hue), Clamp255(input.saturation), Clamp255(input.value)};
    float h = hsv.hue * 360.0f / 255.0f;
    if (h == 360.0f) h = 0.0f;
    float s = hsv.saturation / 255.0f, v = hsv.value / 255.0f;
    float rgb[3];
    if (s == 0.0f) {
        rgb[0] = rgb[1] = rgb[2] = v;
    } else {
        h /= 60.0f;
        int32_t i = int32_t(h);
        float f = h - float(i);
        float p = (1.0f - s) * v, q = (1.0f - f * s) * v, t = (1.0f - (1.0f - f) * s) * v;
        const float sectors[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
        const float* pick = (i >= 0 && i < 5) ? sectors[i] : sectors[5];
        rgb[0] = pick[0];
        rgb[1] = pick[1];
        rgb[2] = pick[2];
    }
    int32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        int32_t n = int32_t(rgb[c] * 255.0f + 0.5f);
        if (n > 254) n = 255;
        if (n < 0) n = 0;
        out |= n << (8 * c);
    }
    return out;
}

const uint32_t* GR_Colour_Quad_Corners(int32_t colour, float alpha) {
    float a = std::trunc(alpha * 255.0f);
    uint32_t alphaPart = a > 255.0f ? 0xFF000000u : (a < 0.0f || a != a ? 0u : uint32_t(a) << 24);
    if ((colour & 0xFFFFFF) == 0xFFFFFF) {
        if (std::fabs(double(alpha) - double(g_cachedAlpha)) > double(0.0001f)) {
            g_cachedAlpha = alpha;
            uint32_t w = alphaPart | 0xFFFFFFu, c = w & ~0x10001u;
            for (uint32_t& corner : g_whitePlain) corner = w;
            g_whiteIds[0] = c;
            g_whiteIds[1] = c | 1u;
            g_whiteIds[2] = c | 0x10000u;
            g_whiteIds[3] = w;
        }
        return g_cornerIds ? g_whiteIds : g_whitePlain;
    }
    uint32_t w = alphaPart | (uint32_t(colour) & 0xFFFFFFu);
    if (g_cornerIds) {
        uint32_t c = w & ~0x10001u;
        g_coloured[0] = c;
        g_coloured[1] = c + 1u;
        g_coloured[2] = c + 0x10000u;
        g_coloured[3] = w | 0x10001u;
    } else {
        for (uint32_t& corner : g_coloured) corner = w;
    }
    return g_coloured;
}

void GR_Set_Corner_Ids(bool on) {
    g_cornerIds = on;
}

bool GR_Get_Corner_Ids() {
    return g_cornerIds;
}
