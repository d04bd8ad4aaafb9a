// The palette bar's eleven category icons as a student sees them: each a
// picture of its own, where the bar puts it, as sharp as its frame was
// drawn, and still eleven different pictures in a window drawn smaller.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/program/tests/realwindow/real_window.h"

namespace {

struct BarIcon {
    int frame;  // the category, the frame of the icons' sprite
    int x;      // its centre in the room; every icon stands at y 23
    const char* caption;
};
constexpr BarIcon kBar[] = {
    {7, 330, "Kit pronti"},   {0, 370, "Costrutti"}, {1, 410, "Funzioni"},           {2, 550, "Colori"},
    {3, 590, "Note musicali"}, {4, 630, "Suoni"},     {5, 670, "Tipi di carattere"}, {6, 710, "Variabili"},
    {10, 910, "Esporta come immagine"}, {8, 950, "Tastiera simboli"}, {9, 990, "Annulla"},
};
constexpr int kIconY = 23;
constexpr int kFrameSide = 48, kDrawnSide = 36;  // the bar draws its 48-pixel frames at 0.75
// A strip pixel between the icons, where no caption is drawn.
constexpr int kStripX = 470, kStripY = 23;

int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }
int Distance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {16, 8, 0}) most = std::max(most, std::abs(Channel(a, shift) - Channel(b, shift)));
    return most;
}

// A frame of the icons' sprite as the game data holds it, RGBA row by row.
std::vector<uint8_t> ReadFrame(int frame) {
    const std::string path = std::string(ORVENA_GAMEDATA_DIR) + "/sprites/spr_icone_palette_" + std::to_string(frame) + ".png";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> rgba;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return rgba;
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    if (image.width != kFrameSide || image.height != kFrameSide ||
        !png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
        rgba.clear();
    return rgba;
}

// What the screen must show at pixel (i, j) of a drawn icon: the texel
// under that pixel's centre, laid at `alpha` over the strip's colour.
uint32_t Expected(const std::vector<uint8_t>& rgba, int i, int j, double alpha, uint32_t strip) {
    const int ty = (4 * i + 2) / 3, tx = (4 * j + 2) / 3;
    const uint8_t* t = &rgba[(size_t(ty) * kFrameSide + tx) * 4];
    const double a = t[3] / 255.0 * alpha;
    uint32_t out = 0;
    for (int k = 0; k < 3; ++k) {
        const int shift = 16 - 8 * k;
        out |= uint32_t(std::lround(t[k] * a + Channel(strip, shift) * (1 - a))) << shift;
    }
    return out;
}

// Pixels of the drawn icon that are not what its frame shows there; more
// than 2 apart in a channel (the blend's rounding) counts.
int WrongPixels(const RwImage& shot, const BarIcon& icon, const std::vector<uint8_t>& rgba, double alpha) {
    const uint32_t strip = shot.Pixel(kStripX, kStripY);
    const int left = icon.x - kDrawnSide / 2, top = kIconY - kDrawnSide / 2;
    int wrong = 0;
    for (int i = 0; i < kDrawnSide; ++i)
        for (int j = 0; j < kDrawnSide; ++j)
            if (Distance(shot.Pixel(left + j, top + i), Expected(rgba, i, j, alpha, strip)) > 2) ++wrong;
    return wrong;
}

// The picture an icon shows on its plate: the pixels inside the plate's rim
// that differ plainly from the plate's own colour, read in its corner.
struct Picture {
    int side = 0;
    std::vector<bool> ink;
    int top = 1 << 30, bottom = -1, left = 1 << 30, right = -1;  // the ink's extent
};

Picture PictureOf(const RwImage& shot, const BarIcon& icon, double scale) {
    Picture p;
    const int x0 = int(std::lround((icon.x - kDrawnSide / 2) * scale));
    const int y0 = int(std::lround((kIconY - kDrawnSide / 2) * scale));
    const int inset = int(std::lround(4 * scale));
    p.side = int(std::lround(kDrawnSide * scale)) - 2 * inset;
    const uint32_t plate = shot.Pixel(x0 + inset, y0 + inset);
    p.ink.assign(size_t(p.side) * p.side, false);
    for (int i = 0; i < p.side; ++i)
        for (int j = 0; j < p.side; ++j) {
            const uint32_t c = shot.Pixel(x0 + inset + j, y0 + inset + i);
            int sum = 0;
            for (int shift : {16, 8, 0}) sum += std::abs(Channel(c, shift) - Channel(plate, shift));
            if (sum <= 60) continue;
            p.ink[size_t(i) * p.side + j] = true;
            p.top = std::min(p.top, i), p.bottom = std::max(p.bottom, i);
            p.left = std::min(p.left, j), p.right = std::max(p.right, j);
        }
    return p;
}

// Eleven pictures, each filling its plate (the old icons were one plate
// with a row of dots, 4 pixels high, a different count on each) and each
// unlike every other in at least a tenth of its pixels, whatever the
// plates' colours.
void ExpectElevenDifferentPictures(const RwImage& shot, double scale) {
    std::vector<Picture> pictures;
    for (const BarIcon& icon : kBar) {
        pictures.push_back(PictureOf(shot, icon, scale));
        const Picture& p = pictures.back();
        EXPECT_GE(p.bottom - p.top + 1, p.side / 2) << icon.caption << ": the picture's height";
        EXPECT_GE(p.right - p.left + 1, p.side / 2) << icon.caption << ": the picture's width";
    }
    for (size_t a = 0; a < pictures.size(); ++a)
        for (size_t b = a + 1; b < pictures.size(); ++b) {
            int differ = 0;
            for (size_t k = 0; k < pictures[a].ink.size(); ++k) differ += pictures[a].ink[k] != pictures[b].ink[k];
            EXPECT_GE(differ, pictures[a].side * pictures[a].side / 10)
                << kBar[a].caption << " and " << kBar[b].caption << " show nearly the same picture";
        }
}

TEST_F(RealWindowTest, EachCategoryIconShowsItsOwnPictureSharpWhereTheBarPutsIt) {
    if (!StartOrvena()) return;
    Rw_MoveWindowPointer(rw, 650, 400);  // no caption over the bar
    std::vector<std::vector<uint8_t>> frames(11);
    for (const BarIcon& icon : kBar) {
        frames[icon.frame] = ReadFrame(icon.frame);
        ASSERT_FALSE(frames[icon.frame].empty()) << "frame " << icon.frame << " of the icons' sprite";
    }
    // Nothing to undo yet: "Annulla" stands at 0.5, the others at 0.9.
    const auto alpha = [](const BarIcon& icon) { return icon.frame == 9 ? 0.5 : 0.9; };
    Rw_WaitFor([&] {
        const RwImage shot = Rw_Shot(rw);
        for (const BarIcon& icon : kBar)
            if (WrongPixels(shot, icon, frames[icon.frame], alpha(icon)) != 0) return false;
        return true;
    }, 10);
    const RwImage shot = Rw_Shot(rw, "bar.png");
    for (const BarIcon& icon : kBar)
        EXPECT_EQ(WrongPixels(shot, icon, frames[icon.frame], alpha(icon)), 0) << icon.caption;
    ExpectElevenDifferentPictures(shot, 1.0);
}

TEST_F(RealWindowTest, InAWindowThreeQuartersTheRoomsSizeTheCategoryIconsStayElevenDifferentPictures) {
    if (!StartOrvena()) return;
    Rw_Resize(rw, kRwRoomWidth * 3 / 4, kRwRoomHeight * 3 / 4);
    int w = 0, h = 0;
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_ClientSize(rw, w, h) && w == 975 && h == 525; })) << w << "x" << h;
    Rw_Settle(rw);
    Rw_MoveWindowPointer(rw, 490, 300);
    // The picture has followed the window once the page's right edge is drawn at it.
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Shot(rw).Pixel(970, 300) != 0xFFFFFFu; }));
    ExpectElevenDifferentPictures(Rw_Shot(rw, "bar_three_quarters.png"), 0.75);
}

}  // namespace
