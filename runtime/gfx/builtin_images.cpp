#include "runtime/gfx/builtin_images.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/gfx/native_texture.h"

namespace {

constexpr int32_t kFirstImageOffset = 256;
constexpr double kPi = 3.14159265358979323846;

// One image's coverage, 0..1 per pixel; it becomes white pixels with that alpha.
struct Canvas {
    int32_t width, height;
    std::vector<float> alpha;
    Canvas(int32_t w, int32_t h) : width(w), height(h), alpha(size_t(w) * h, 0.0f) {}
    float& at(int32_t x, int32_t y) { return alpha[size_t(y) * width + x]; }
    // Every pixel from its centre's offset to the middle of the image.
    template <typename Shade>
    void Fill(Shade shade) {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                double dx = x + 0.5 - width / 2.0, dy = y + 0.5 - height / 2.0;
                at(x, y) = float(std::clamp(shade(dx, dy), 0.0, 1.0));
            }
    }
};

// Coverage of an edge at distance d from a boundary at r (one pixel of ramp).
double Edge(double d, double r) {
    return std::clamp(r - d + 0.5, 0.0, 1.0);
}

// Smooth deterministic noise: hashed lattice values, bilinear, four octaves.
double Lattice(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}
double Noise(double x, double y, uint32_t seed) {
    double total = 0, amplitude = 0.5, frequency = 1.0 / 16;
    for (int octave = 0; octave < 4; ++octave) {
        double fx = x * frequency, fy = y * frequency;
        int32_t ix = int32_t(std::floor(fx)), iy = int32_t(std::floor(fy));
        double tx = fx - ix, ty = fy - iy;
        tx = tx * tx * (3 - 2 * tx);
        ty = ty * ty * (3 - 2 * ty);
        double a = Lattice(ix, iy, seed + octave), b = Lattice(ix + 1, iy, seed + octave);
        double c = Lattice(ix, iy + 1, seed + octave), d = Lattice(ix + 1, iy + 1, seed + octave);
        total += amplitude * ((a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty);
        amplitude *= 0.5;
        frequency *= 2;
    }
    return total / 0.9375;
}

// Distance from a point to the segment from the origin along an angle.
double ArmDistance(double dx, double dy, double angle, double length) {
    double ux = std::cos(angle), uy = std::sin(angle);
    double t = std::clamp(dx * ux + dy * uy, 0.0, length);
    return std::hypot(dx - t * ux, dy - t * uy);
}

bool InStar(double dx, double dy, int points, double outer, double inner) {
    // Even-odd test against the star's outline, its first point upwards.
    bool inside = false;
    int corners = points * 2;
    for (int i = 0, j = corners - 1; i < corners; j = i++) {
        auto corner = [&](int k, double* x, double* y) {
            double r = (k % 2 == 0) ? outer : inner;
            double a = -kPi / 2 + k * kPi / points;
            *x = r * std::cos(a);
            *y = r * std::sin(a);
        };
        double xi, yi, xj, yj;
        corner(i, &xi, &yi);
        corner(j, &xj, &yj);
        if ((yi > dy) != (yj > dy) && dx < (xj - xi) * (dy - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

Canvas ParticleShape(int32_t shape) {
    Canvas c(64, 64);
    switch (shape) {
        case 0:  // pixel
            c.Fill([](double dx, double dy) { return std::fabs(dx) < 2 && std::fabs(dy) < 2 ? 1.0 : 0.0; });
            break;
        case 1:  // disk
            c.Fill([](double dx, double dy) { return Edge(std::hypot(dx, dy), 30); });
            break;
        case 2:  // square
            c.Fill([](double dx, double dy) { return std::fabs(dx) < 28 && std::fabs(dy) < 28 ? 1.0 : 0.0; });
            break;
        case 3:  // line
            c.Fill([](double dx, double dy) { return Edge(std::fabs(dy), 3) * Edge(std::fabs(dx), 30); });
            break;
        case 4:  // star, sampled 4 x 4 per pixel for smooth edges
            c.Fill([](double dx, double dy) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) hits += InStar(dx - 0.375 + sx * 0.25, dy - 0.375 + sy * 0.25 + 2, 5, 30, 12);
                return hits / 16.0;
            });
            break;
        case 5:  // circle
            c.Fill([](double dx, double dy) { return Edge(std::fabs(std::hypot(dx, dy) - 28), 1.5); });
            break;
        case 6:  // ring
            c.Fill([](double dx, double dy) {
                double t = (std::hypot(dx, dy) - 22) / 5;
                return std::exp(-t * t);
            });
            break;
        case 7:  // sphere: a disk shaded towards its rim
            c.Fill([](double dx, double dy) {
                double d = std::hypot(dx, dy);
                return Edge(d, 30) * std::sqrt(std::max(0.0, 1 - (d / 31) * (d / 31)));
            });
            break;
        case 8:  // flare: a glow with a cross of rays
            c.Fill([](double dx, double dy) {
                double d = std::hypot(dx, dy);
                double glow = std::exp(-d / 7);
                double rays = std::exp(-std::fabs(dx) / 1.2) * std::max(0.0, 1 - std::fabs(dy) / 32) +
                              std::exp(-std::fabs(dy) / 1.2) * std::max(0.0, 1 - std::fabs(dx) / 32);
                return glow + 0.8 * rays;
            });
            break;
        case 9:  // spark: four thin points
            c.Fill([](double dx, double dy) {
                double d = std::hypot(dx, dy);
                double a = std::max(0.0, 1 - std::fabs(dy) / 30) * std::max(0.0, 1 - std::fabs(dx) * 3 / (1 + (30 - std::fabs(dy)) / 6));
                double b = std::max(0.0, 1 - std::fabs(dx) / 30) * std::max(0.0, 1 - std::fabs(dy) * 3 / (1 + (30 - std::fabs(dx)) / 6));
                return std::max({a, b, std::exp(-d / 3)});
            });
            break;
        case 10:  // explosion: ragged hot blob
            c.Fill([](double dx, double dy) {
                double d = std::hypot(dx, dy);
                double n = Noise(dx + 64, dy + 64, 10);
                return Edge(d, 18 + 12 * n) * (0.55 + 0.45 * n);
            });
            break;
        case 11:  // cloud
            c.Fill([](double dx, double dy) {
                double d = std::hypot(dx, dy) / 31;
                return std::max(0.0, 1 - d * d) * (0.35 + 0.65 * Noise(dx + 64, dy + 64, 11));
            });
            break;
        case 12:  // smoke: thinner than a cloud
            c.Fill([](double dx, double dy) {
                double d = std::hypot(dx, dy) / 31;
                return 0.6 * std::max(0.0, 1 - d) * Noise(dx + 96, dy + 32, 12);
            });
            break;
        case 13:  // snow: six arms with a pair of twigs each
            c.Fill([](double dx, double dy) {
                double nearest = 1e9;
                for (int arm = 0; arm < 6; ++arm) {
                    double a = arm * kPi / 3 - kPi / 2;
                    nearest = std::min(nearest, ArmDistance(dx, dy, a, 28));
                    double bx = dx - 16 * std::cos(a), by = dy - 16 * std::sin(a);
                    nearest = std::min({nearest, ArmDistance(bx, by, a + kPi / 4, 8), ArmDistance(bx, by, a - kPi / 4, 8)});
                }
                return Edge(nearest, 1.5);
            });
            break;
        default:
            break;
    }
    return c;
}

// Our own 5 x 7 glyphs for codes 33-126: five columns each, bit 0 the top row.
const uint8_t kGlyphs5x7[94][5] = {
    {0x00, 0x00, 0x5F, 0x00, 0x00}, {0x00, 0x07, 0x00, 0x07, 0x00}, {0x14, 0x7F, 0x14, 0x7F, 0x14},
    {0x24, 0x2A, 0x7F, 0x2A, 0x12}, {0x23, 0x13, 0x08, 0x64, 0x62}, {0x36, 0x49, 0x55, 0x22, 0x50},
    {0x00, 0x05, 0x03, 0x00, 0x00}, {0x00, 0x1C, 0x22, 0x41, 0x00}, {0x00, 0x41, 0x22, 0x1C, 0x00},
    {0x08, 0x2A, 0x1C, 0x2A, 0x08}, {0x08, 0x08, 0x3E, 0x08, 0x08}, {0x00, 0x50, 0x30, 0x00, 0x00},
    {0x08, 0x08, 0x08, 0x08, 0x08}, {0x00, 0x60, 0x60, 0x00, 0x00}, {0x20, 0x10, 0x08, 0x04, 0x02},
    {0x3E, 0x51, 0x49, 0x45, 0x3E}, {0x00, 0x42, 0x7F, 0x40, 0x00}, {0x42, 0x61, 0x51, 0x49, 0x46},
    {0x21, 0x41, 0x45, 0x4B, 0x31}, {0x18, 0x14, 0x12, 0x7F, 0x10}, {0x27, 0x45, 0x45, 0x45, 0x39},
    {0x3C, 0x4A, 0x49, 0x49, 0x30}, {0x01, 0x71, 0x09, 0x05, 0x03}, {0x36, 0x49, 0x49, 0x49, 0x36},
    {0x06, 0x49, 0x49, 0x29, 0x1E}, {0x00, 0x36, 0x36, 0x00, 0x00}, {0x00, 0x56, 0x36, 0x00, 0x00},
    {0x08, 0x14, 0x22, 0x41, 0x00}, {0x14, 0x14, 0x14, 0x14, 0x14}, {0x00, 0x41, 0x22, 0x14, 0x08},
    {0x02, 0x01, 0x51, 0x09, 0x06}, {0x32, 0x49, 0x79, 0x41, 0x3E}, {0x7E, 0x11, 0x11, 0x11, 0x7E},
    {0x7F, 0x49, 0x49, 0x49, 0x36}, {0x3E, 0x41, 0x41, 0x41, 0x22}, {0x7F, 0x41, 0x41, 0x22, 0x1C},
    {0x7F, 0x49, 0x49, 0x49, 0x41}, {0x7F, 0x09, 0x09, 0x01, 0x01}, {0x3E, 0x41, 0x41, 0x51, 0x32},
    {0x7F, 0x08, 0x08, 0x08, 0x7F}, {0x00, 0x41, 0x7F, 0x41, 0x00}, {0x20, 0x40, 0x41, 0x3F, 0x01},
    {0x7F, 0x08, 0x14, 0x22, 0x41}, {0x7F, 0x40, 0x40, 0x40, 0x40}, {0x7F, 0x02, 0x04, 0x02, 0x7F},
    {0x7F, 0x04, 0x08, 0x10, 0x7F}, {0x3E, 0x41, 0x41, 0x41, 0x3E}, {0x7F, 0x09, 0x09, 0x09, 0x06},
    {0x3E, 0x41, 0x51, 0x21, 0x5E}, {0x7F, 0x09, 0x19, 0x29, 0x46}, {0x46, 0x49, 0x49, 0x49, 0x31},
    {0x01, 0x01, 0x7F, 0x01, 0x01}, {0x3F, 0x40, 0x40, 0x40, 0x3F}, {0x1F, 0x20, 0x40, 0x20, 0x1F},
    {0x7F, 0x20, 0x18, 0x20, 0x7F}, {0x63, 0x14, 0x08, 0x14, 0x63}, {0x03, 0x04, 0x78, 0x04, 0x03},
    {0x61, 0x51, 0x49, 0x45, 0x43}, {0x00, 0x7F, 0x41, 0x41, 0x00}, {0x02, 0x04, 0x08, 0x10, 0x20},
    {0x00, 0x41, 0x41, 0x7F, 0x00}, {0x04, 0x02, 0x01, 0x02, 0x04}, {0x40, 0x40, 0x40, 0x40, 0x40},
    {0x00, 0x01, 0x02, 0x04, 0x00}, {0x20, 0x54, 0x54, 0x54, 0x78}, {0x7F, 0x48, 0x44, 0x44, 0x38},
    {0x38, 0x44, 0x44, 0x44, 0x20}, {0x38, 0x44, 0x44, 0x48, 0x7F}, {0x38, 0x54, 0x54, 0x54, 0x18},
    {0x08, 0x7E, 0x09, 0x01, 0x02}, {0x08, 0x14, 0x54, 0x54, 0x3C}, {0x7F, 0x08, 0x04, 0x04, 0x78},
    {0x00, 0x44, 0x7D, 0x40, 0x00}, {0x20, 0x40, 0x44, 0x3D, 0x00}, {0x00, 0x7F, 0x10, 0x28, 0x44},
    {0x00, 0x41, 0x7F, 0x40, 0x00}, {0x7C, 0x04, 0x18, 0x04, 0x78}, {0x7C, 0x08, 0x04, 0x04, 0x78},
    {0x38, 0x44, 0x44, 0x44, 0x38}, {0x7C, 0x14, 0x14, 0x14, 0x08}, {0x08, 0x14, 0x14, 0x18, 0x7C},
    {0x7C, 0x08, 0x04, 0x04, 0x08}, {0x48, 0x54, 0x54, 0x54, 0x20}, {0x04, 0x3F, 0x44, 0x40, 0x20},
    {0x3C, 0x40, 0x40, 0x20, 0x7C}, {0x1C, 0x20, 0x40, 0x20, 0x1C}, {0x3C, 0x40, 0x30, 0x40, 0x3C},
    {0x44, 0x28, 0x10, 0x28, 0x44}, {0x0C, 0x50, 0x50, 0x50, 0x3C}, {0x44, 0x64, 0x54, 0x4C, 0x44},
    {0x00, 0x08, 0x36, 0x41, 0x00}, {0x00, 0x00, 0x7F, 0x00, 0x00}, {0x00, 0x41, 0x36, 0x08, 0x00},
    {0x10, 0x08, 0x08, 0x10, 0x08},
};

// Codes 127-136 have no letters of their own: a filled block, then framed boxes.
bool GlyphBit(int32_t code, int32_t column, int32_t row) {
    if (code >= 33 && code <= 126) return (kGlyphs5x7[code - 33][column] >> row) & 1;
    if (code == 127) return true;
    return column == 0 || column == 4 || row == 0 || row == 6;
}

// The glyph rectangles by text line: top, height, then (code, x, width).
struct GlyphLine {
    int32_t y, height;
    int32_t first, count;
    int32_t xw[16][2];
};
const GlyphLine kGlyphLines[] = {
    {2, 13, 32, 16, {{255, 7}, {7, 7}, {16, 7}, {24, 12}, {37, 10}, {48, 15}, {64, 11}, {76, 9}, {86, 7}, {94, 7},
                     {102, 10}, {113, 10}, {124, 7}, {132, 5}, {138, 6}, {145, 9}}},
    {17, 13, 48, 16, {{0, 11}, {12, 10}, {23, 10}, {34, 9}, {45, 11}, {57, 10}, {68, 10}, {79, 10}, {90, 11},
                      {102, 10}, {113, 6}, {120, 6}, {127, 9}, {137, 10}, {148, 10}, {159, 9}}},
    {32, 13, 64, 16, {{0, 13}, {14, 11}, {26, 11}, {38, 10}, {49, 11}, {61, 10}, {72, 10}, {83, 10}, {94, 11},
                      {106, 5}, {112, 9}, {122, 10}, {133, 10}, {144, 12}, {157, 12}, {170, 11}}},
    {48, 15, 80, 16, {{1, 11}, {13, 11}, {25, 10}, {36, 10}, {47, 10}, {58, 11}, {70, 10}, {81, 15}, {97, 11},
                      {109, 10}, {120, 10}, {131, 6}, {138, 11}, {150, 6}, {157, 9}, {167, 10}}},
    {65, 14, 96, 16, {{1, 9}, {11, 9}, {21, 11}, {33, 9}, {43, 10}, {54, 11}, {66, 8}, {75, 10}, {86, 11}, {98, 5},
                      {104, 7}, {112, 9}, {123, 5}, {129, 15}, {145, 10}, {156, 10}}},
    {81, 15, 112, 16, {{1, 10}, {12, 10}, {23, 8}, {33, 8}, {42, 8}, {52, 8}, {62, 11}, {74, 13}, {88, 10},
                       {99, 10}, {110, 9}, {120, 8}, {129, 4}, {134, 8}, {143, 8}, {152, 14}}},
    {104, 13, 128, 8, {{13, 11}, {26, 13}, {39, 12}, {51, 11}, {66, 18}, {86, 12}, {100, 16}, {118, 14}}},
    {103, 13, 136, 1, {{134, 13}}},
};

Canvas DebugFont() {
    Canvas c(256, 128);
    for (int32_t code = 33; code <= 136; ++code) {
        DebugGlyph g;
        BuiltinImage_DebugGlyph(code, &g);
        // The 5 x 7 cell stretched over the rectangle less a one-texel border,
        // so neighbours never bleed into each other when sampled.
        int32_t w = std::min(g.width, 256 - g.x) - 2, h = std::min(g.height, 128 - g.y) - 2;
        if (w <= 0 || h <= 0) continue;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (GlyphBit(code, x * 5 / w, y * 7 / h)) c.at(g.x + 1 + x, g.y + 1 + y) = 1.0f;
    }
    return c;
}

void PutWord(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(value >> (8 * i));
}

std::vector<uint8_t> WhitePixels(const Canvas& c) {
    std::vector<uint8_t> rgba(c.alpha.size() * 4);
    for (size_t i = 0; i < c.alpha.size(); ++i) {
        rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = 255;
        rgba[4 * i + 3] = uint8_t(std::lround(c.alpha[i] * 255.0f));
    }
    return rgba;
}

std::vector<uint8_t> EncodeRaw(const Canvas& c) {
    std::vector<uint8_t> out(16);
    std::memcpy(out.data(), "RAW ", 4);
    PutWord(out, 4, uint32_t(c.width));
    PutWord(out, 8, uint32_t(c.height));
    PutWord(out, 12, 0);
    std::vector<uint8_t> pixels = WhitePixels(c);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

std::vector<uint8_t> EncodePng(const Canvas& c) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> pixels = WhitePixels(c);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendToVector, nullptr);
    png_set_IHDR(png, info, uint32_t(c.width), uint32_t(c.height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_bytep> rows(size_t(c.height));
    for (int32_t y = 0; y < c.height; ++y) rows[size_t(y)] = pixels.data() + size_t(y) * c.width * 4;
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> BuildTable() {
    std::vector<std::vector<uint8_t>> images;
    Canvas blank(64, 64);
    blank.Fill([](double, double) { return 1.0; });
    images.push_back(EncodeRaw(blank));
    for (int32_t shape = 0; shape < 14; ++shape) images.push_back(EncodeRaw(ParticleShape(shape)));
    images.push_back(EncodeRaw(DebugFont()));
    Canvas glow(64, 64);
    glow.Fill([](double dx, double dy) {
        double t = std::max(0.0, 1 - std::hypot(dx, dy) / 32);
        return t * t;
    });
    images.push_back(EncodePng(glow));

    std::vector<uint8_t> table(kFirstImageOffset, 0);
    PutWord(table, 0, uint32_t(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        PutWord(table, 4 + 8 * i, uint32_t(images[i].size()));
        PutWord(table, 8 + 8 * i, uint32_t(table.size()));
        table.insert(table.end(), images[i].begin(), images[i].end());
    }
    return table;
}

uint32_t ReadWord(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

const uint8_t* g_table = nullptr;
size_t g_end = 0;  // one past the last image's last byte

}  // namespace

const uint8_t* BuiltinImage_Table() {
    static const std::vector<uint8_t> table = BuildTable();
    return table.data();
}

void BuiltinImage_InitTable(const uint8_t* table) {
    g_table = table;
    g_end = 0;
    if (!table) return;
    int32_t count = int32_t(ReadWord(table));
    for (int32_t i = 0; i < count; ++i) {
        size_t size = ReadWord(table + 4 + 8 * i);
        g_end = std::max(g_end, ReadWord(table + 8 + 8 * i) + size);
    }
}

bool BuiltinImage_Data(int32_t index, const uint8_t** data, int32_t* size) {
    if (!g_table) BuiltinImage_InitTable(BuiltinImage_Table());
    if (index < 0 || index >= int32_t(ReadWord(g_table))) return false;
    *size = int32_t(ReadWord(g_table + 4 + 8 * index));
    *data = g_table + ReadWord(g_table + 8 + 8 * index);
    return true;
}

NativeTexture* BuiltinImage_Decode(int32_t index) {
    const uint8_t* data = nullptr;
    int32_t size = 0;
    BuiltinImage_Data(index, &data, &size);
    return Graphics::CreateTextureFromImage(data, size, nullptr, false);
}

bool BuiltinImage_Contains(const void* address) {
    const uint8_t* at = static_cast<const uint8_t*>(address);
    // The whole table up to its last image's end: the images begin after the
    // table's head, so the total of their sizes alone would stop short of it.
    return g_table && at >= g_table && at < g_table + g_end;
}

bool BuiltinImage_DebugGlyph(int32_t code, DebugGlyph* glyph) {
    for (const GlyphLine& line : kGlyphLines)
        if (code >= line.first && code < line.first + line.count) {
            *glyph = {line.xw[code - line.first][0], line.y, line.xw[code - line.first][1], line.height};
            return true;
        }
    return false;
}
