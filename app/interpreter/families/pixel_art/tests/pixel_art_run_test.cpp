// The pixel-art command in runs of the real application: the cells a design
// gives as the frame shows them, the picture kept from frame to frame until
// a part of it changes, and its surfaces freed when they are replaced and
// when the run ends. One test runs orvena-run itself on the worked picture.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/runhost/tests/orvena_run_process.h"
#include "app/runhost/tests/elements_run_support.h"
#include "platform/gpu.h"
#include "runtime/gfx/image_decode.h"
#include "runtime/input/io_messages.h"

namespace {

using namespace elements_run;

constexpr uint32_t kGrey = 0x808080, kBlack = 0, kWhite = 0xFFFFFF, kRed = 0x0000FF, kBlue = 0xFF0000;
constexpr uint32_t kGridGrey = 0xC0C0C0;

// A grey backdrop under every picture, so that white, black and
// transparent cells all show apart.
const std::string kBackdrop =
    "disegna pixel art --> (X: 0) (Y: 45) (SCALA: 600) (LARGHEZZA: 1) (ALTEZZA: 1) (COLORE A: 8421504)\n";

struct Probe {
    int x, y;
    uint32_t colour;
};

class PixelArtRun : public ElementsRun {
protected:
    PixelArtRun() : ElementsRun("pixel_art_run") {}

    // The frame after `frames` frames of a program.
    std::vector<uint8_t> Frame(const std::string& program, int frames, ProgramRunResult* result = nullptr) {
        std::vector<uint8_t> frame;
        ProgramRunResult run = Run(program, frames + 1, [&](int at) {
            if (at != frames) return;
            frame.assign(size_t(kRunWidth) * kRunHeight * 4, 0);
            if (!PlatGpu_ReadWindowPixels(0, 0, kRunWidth, kRunHeight, frame.data())) frame.clear();
        });
        if (result) *result = run;
        return frame;
    }
};

// The surface slot of the first pixel-art statement of the program.
RValue Slot() {
    CInstance* self = Controller();
    if (!self) return RValue();
    const int total = int(Rh_Real(self, g_var_totale_tok));
    for (int j = 0; j < total; ++j)
        if (Rh_String(Rh_Get(self, g_var_tok, j)) == "disegna_pixel_art") return Rh_Get(self, g_var_pixel_surf, j);
    return RValue();
}

bool SurfaceExists(const RValue& surface) {
    CInstance* self = Controller();
    return Rh_True(Rh_Call(self, self, g_fn_surface_exists, {surface}));
}

// Pictures at (100, 100), 25 pixels a cell unless the case says otherwise,
// over the grey backdrop: the colour of each probed cell.
TEST_F(PixelArtRun, DesignsGiveTheirCells) {
    struct Case {
        const char* name;
        std::string start, statement;
        std::vector<Probe> probes;
    } cases[] = {
        {"no labels but the place: a 10 x 10 grid, its first cell white", "", "(X: 100) (Y: 100)",
         {{112, 112, kWhite}, {137, 112, kGrey}, {112, 137, kGrey}, {99, 112, kGrey}, {337, 337, kGrey}}},
        {"a width of 0 is 1", "", "(X: 100) (Y: 100) (LARGHEZZA: 0) (ALTEZZA: 2) (DISEGNO: 2A) (COLORE A: 255)",
         {{112, 112, kRed}, {112, 137, kRed}, {137, 112, kGrey}}},
        {"a width of -3 is 1", "", "(X: 100) (Y: 100) (LARGHEZZA: -3) (ALTEZZA: 2) (DISEGNO: 2A) (COLORE A: 255)",
         {{112, 112, kRed}, {112, 137, kRed}, {137, 112, kGrey}}},
        {"a width of 101 is 100", "",
         "(X: 100) (Y: 100) (SCALA: 2) (LARGHEZZA: 101) (ALTEZZA: 2) (DISEGNO: \"100A 1B\") (COLORE A: 255) "
         "(COLORE B: 16711680)",
         {{298, 100, kRed}, {101, 103, kBlue}, {301, 101, kGrey}}},
        {"a width of 2.5 is 2", "", "(X: 100) (Y: 100) (LARGHEZZA: 2.5) (ALTEZZA: 2) (DISEGNO: 3A) (COLORE A: 255)",
         {{112, 112, kRed}, {137, 112, kRed}, {112, 137, kRed}, {137, 137, kGrey}, {162, 112, kGrey}}},
        {"1A1A1A1A on 2 x 2 reads five characters: two cells", "",
         "(X: 100) (Y: 100) (LARGHEZZA: 2) (ALTEZZA: 2) (DISEGNO: \"1A1A1A1A\") (COLORE A: 255)",
         {{112, 112, kRed}, {137, 112, kRed}, {112, 137, kGrey}, {137, 137, kGrey}}},
        {"1A 1A 1A 1A on 2 x 2 fills all four", "",
         "(X: 100) (Y: 100) (LARGHEZZA: 2) (ALTEZZA: 2) (DISEGNO: \"1A 1A 1A 1A\") (COLORE A: 255)",
         {{112, 112, kRed}, {137, 137, kRed}}},
        {"2x3A is 23 cells of A", "",
         "(X: 100) (Y: 100) (LARGHEZZA: 5) (ALTEZZA: 5) (DISEGNO: \"2x3A\") (COLORE A: 255)",
         {{162, 212, kRed}, {187, 212, kGrey}}},
        {"a letter without its colour is white", "", "(X: 100) (Y: 100) (LARGHEZZA: 2) (ALTEZZA: 1) (DISEGNO: AB) (COLORE A: 255)",
         {{112, 112, kRed}, {137, 112, kWhite}}},
        {"trasparente unquoted and quoted", "",
         "(X: 100) (Y: 100) (LARGHEZZA: 3) (ALTEZZA: 1) (DISEGNO: ABC) (COLORE A: trasparente) "
         "(COLORE B: \"trasparente\") (COLORE C: 255)",
         {{112, 112, kGrey}, {137, 112, kGrey}, {162, 112, kRed}}},
        {"colours from variables are numbers, never transparency", "c = 16711680\nt = \"trasparente\"\n",
         "(X: 100) (Y: 100) (LARGHEZZA: 2) (ALTEZZA: 1) (DISEGNO: AB) (COLORE A: c) (COLORE B: t)",
         {{112, 112, kBlue}, {137, 112, kBlack}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRunResult run;
        const std::vector<uint8_t> frame =
            Frame("INIZIA\n" + c.start + "CICLO CONTINUO\n" + kBackdrop + "disegna pixel art --> " + c.statement + "\n", 8, &run);
        EXPECT_TRUE(run.messages.empty()) << run.messages.at(0);
        ASSERT_EQ(frame.size(), size_t(kRunWidth) * kRunHeight * 4);
        for (const Probe& p : c.probes)
            EXPECT_TRUE(NearColour(FramePixel(frame, kRunWidth, p.x, p.y), p.colour, 2))
                << "(" << p.x << ", " << p.y << ") shows " << std::hex << FramePixel(frame, kRunWidth, p.x, p.y);
    }
}

// A statement in a block that does not run draws nothing, and after a
// picture the draw colour is black: the disc drawn next without a colour.
TEST_F(PixelArtRun, SkippedBlocksDrawNothingAndTheDrawColourEndsBlack) {
    const std::vector<uint8_t> frame =
        Frame("INIZIA\nCICLO CONTINUO\n" + kBackdrop +
                  "se 1 = 2 allora\ndisegna pixel art --> (X: 100) (Y: 100) (DISEGNO: A) (COLORE A: 255)\n}\n",
              8);
    ASSERT_FALSE(frame.empty());
    EXPECT_TRUE(NearColour(FramePixel(frame, kRunWidth, 112, 112), kGrey, 2));
    CInstance* self = nullptr;
    double colour = -1;
    Run("INIZIA\nCICLO CONTINUO\ndisegna pixel art --> (X: 100) (Y: 100) (COLORE A: 255)\n", 6, [&](int at) {
        if (at != 5) return;
        self = Controller();
        colour = Rh_Number(Rh_Call(self, self, g_fn_draw_get_colour));
    });
    EXPECT_EQ(colour, 0);
}

// Moving, turning and fading keep the rendered picture; a changed colour
// renders it again and frees the surface it replaces; the run's end frees
// the last one.
TEST_F(PixelArtRun, ThePictureIsRenderedAgainOnlyForItsOwnParts) {
    struct Case {
        const char* name;
        std::string arguments;
        bool rebuilt;
    } cases[] = {
        {"place, alpha and rotation change", "(X: n) (Y: n) (TRASPARENZA: 1 / n) (ROTAZIONE: n)", false},
        {"the colour changes", "(COLORE A: n)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RValue at4, at12;
        bool firstAt12 = false, lastAfterEnd = true;
        Run("INIZIA\nn = 1\nCICLO CONTINUO\nn = n + 1\ndisegna pixel art --> (DISEGNO: 3A) " + c.arguments + "\n", 20,
            [&](int at) {
                if (at == 4) at4 = Slot();
                if (at == 12) {
                    at12 = Slot();
                    firstAt12 = SurfaceExists(at4);
                }
                if (at == 14) IO_OnKeyDown(27, false);
                if (at == 15) IO_OnKeyUp(27);
                if (at == 19) lastAfterEnd = SurfaceExists(at12);
            });
        EXPECT_GE(double(at4), 0);
        EXPECT_EQ(double(at12) != double(at4), c.rebuilt);
        EXPECT_EQ(firstAt12, !c.rebuilt);
        EXPECT_FALSE(lastAfterEnd);
    }
}

// orvena-run as a user runs it: the worked picture of three by two cells at
// (20, 20), red over a transparent cell and two blue ones, with hard edges.
TEST_F(PixelArtRun, OrvenaRunDrawsTheWorkedPicture) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("pixel_art_run_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "programma.txt")
        << "INIZIA\nCICLO CONTINUO\ndisegna pixel art --> (DISEGNO: \"3A 1B 2C\") (LARGHEZZA: 3) (ALTEZZA: 2) (X: 20) "
           "(Y: 20) (COLORE A: 255) (COLORE B: trasparente) (COLORE C: 16711680)\n";
    const std::string command = std::string(ORVENA_RUN) + " " + (dir / "programma.txt").string() + " --frames 6 --png " +
                                (dir / "ultimo.png").string() + " 2>/dev/null";
    const ProcessRun run = RunCommand(command);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const KeptFrame kept = ReadKeptFrame(dir / "ultimo.png");
    std::filesystem::remove_all(dir);
    ASSERT_FALSE(kept.rgba.empty());
    ASSERT_EQ(kept.width, kRunWidth);
    const std::vector<uint8_t>& frame = kept.rgba;
    const int width = kept.width;
    // A loaded machine's slow frame draws the run's warning over the top of
    // the picture: its sign (yellow at 26, 27, over the red cell) and its text
    // reach no row below 38, so the probes there always count.
    const bool warned = NearColour(FramePixel(frame, width, 26, 27), 0x00C8FF, 24);
    constexpr int kBelowWarning = 38;
    // The red row's inner corner cells and edges, and every pixel of the
    // bottom row.
    for (const Probe& p : std::vector<Probe>{{20, 20, kRed}, {94, 44, kRed}, {60, 30, kRed}, {19, 30, kWhite},
                                             {95, 30, kWhite}, {60, 19, kWhite}, {20, 40, kRed}, {94, 40, kRed},
                                             {19, 40, kWhite}, {95, 40, kWhite}})
        if (!warned || p.y >= kBelowWarning) {
            EXPECT_EQ(FramePixel(frame, width, p.x, p.y), p.colour) << p.x << ", " << p.y;
        }
    // The transparent cell shows the run room's white with its grey grid lines.
    for (int y = 45; y < 70; ++y)
        for (int x = 20; x < 95; ++x) {
            const uint32_t seen = FramePixel(frame, width, x, y);
            if (x < 45)
                ASSERT_TRUE(seen == kWhite || seen == kGridGrey) << x << ", " << y << ": " << seen;
            else
                ASSERT_EQ(seen, kBlue) << x << ", " << y;
        }
    EXPECT_EQ(FramePixel(frame, width, 60, 70), kWhite);
}

}  // namespace
