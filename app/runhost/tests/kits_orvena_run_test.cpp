// Every ready-made kit of the palette, run as a user runs it, does what its
// title promises: the values it writes are the right ones (the band where the
// kit writes a text is, pixel for pixel, the band where a program of that
// text alone writes it), its shapes stand where they should in their colours,
// the element it moves follows the pushed mouse, the car the pushed key, and
// the melody sounds its notes in the mixed output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/interpreter/untaken_statements.h"
#include "app/runhost/tests/app_run_support.h"
#include "app/runhost/tests/mouse_run_support.h"
#include "app/runhost/tests/orvena_run_process.h"
#include "platform/gpu.h"
#include "platform/tests/pushed_events.h"
#include "runtime/window/game_window.h"

namespace fs = std::filesystem;

namespace {

std::string KitText(const std::string& file) {
    std::ifstream in(fs::path(ORVENA_GAMEDATA_DIR) / "kit pronti" / file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A text the kit writes with "disegna testo" at (x, y), as it should read.
struct ShownText {
    int x, y;
    std::string text;
};

// A pixel of the kit's picture: its colour (blue << 16 | green << 8 | red,
// as the language writes colours), or, with `absent`, any colour but that.
struct Probe {
    int x, y;
    uint32_t colour;
    const char* what;
    bool absent = false;
};

struct KitCase {
    const char* file;
    int frames;  // the picture looked at is the one of this many frames
    std::vector<ShownText> texts;
    std::vector<Probe> probes;
    // What the user does before a frame (the frames run so far).
    std::function<void(int frames)> input;
};

// Colours of the language's colour words and of the kits' own mixes.
constexpr uint32_t kRed = 255, kOrange = 4235519, kSilver = 14474460, kLightBlue = 16768256, kDarkGreen = 32768,
                   kBrown = 128, kBall = 0xE06F2A;

// The rings of the "ripeti finche" kit: radius r in the colour r * 800, each
// probed 15 pixels inside its edge, right of the centre.
std::vector<Probe> Rings() {
    std::vector<Probe> rings;
    for (int r = 300; r > 0; r -= 30) rings.push_back({500 + r - 15, 350, uint32_t(r * 800), "a ring"});
    return rings;
}

void ClickAt(int frames, int at, int x, int y) {
    if (frames == at) PushMouse(SDL_MOUSEMOTION, x, y), PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
    if (frames == at + 1) PushMouse(SDL_MOUSEBUTTONUP, x, y);
}

const KitCase kKits[] = {
    // Level 1 of the direction game is three squares down: the character
    // walks them (a pixel a frame), takes the four coins and the goal, and
    // stands at the start of level 2.
    {"gioco_direzioni.txt", 175, {}, {{425, 285, kRed, "the character at the start of level 2"},
                                      {475, 425, kRed, "the character at the goal of level 1", true}}, {}},
    {"area_rettangolo.txt", 5, {{100, 100, "base 300 per altezza 150"}, {100, 350, "area = 45000"}},
     {{102, 152, kOrange, "the rectangle's top left"}, {398, 298, kOrange, "its bottom right"},
      {403, 225, kOrange, "right of it", true}, {250, 303, kOrange, "below it", true}}, {}},
    {"frazioni.txt", 5, {{100, 50, "3 / 8 = 0.375"}, {100, 80, "ogni fetta misura 45 gradi"}},
     {{587, 350, kRed, "three eighths taken, at 30 degrees"}, {450, 313, kRed, "at 120 degrees"},
      {413, 450, kSilver, "the rest of the pie, at 210 degrees"}, {587, 450, kSilver, "at 330 degrees"}}, {}},
    {"grafico.txt", 5, {},
     {{300, 200, kRed, "the point of x = -200"}, {500, 600, kRed, "of x = 0"}, {600, 500, kRed, "of x = 100"},
      {700, 200, kRed, "of x = 200"}, {100, 600, 0, "the horizontal axis"}, {500, 100, 0, "the vertical axis"}}, {}},
    // The line turns a degree a frame; the frame looked at writes and draws 44.
    {"goniometro.txt", 46, {{50, 50, "angolo = 44 gradi"}},
     {{644, 311, kRed, "the line at 44 degrees"}, {360, 311, kLightBlue, "the protractor at 136 degrees"},
      {500, 160, kLightBlue, "its top"}, {300, 450, 0, "its base"}}, {}},
    // The circle grows 2 pixels a frame from 50.
    {"effetto_pulsante.txt", 30, {},
     {{500 + 100, 350, kRed, "the circle's edge after 25 frames"},
      {500 + 125, 350, kRed, "beyond the edge after 35 frames", true}}, {}},
    {"operatori_logici.txt", 5,
     {{50, 50, "a = 5, b = 10"},
      {50, 100, "a minore di b e b minore di 20 vale 1"},
      {50, 150, "a maggiore di b o b uguale a 10 vale 1"},
      {50, 200, "non a uguale a b vale 1"}},
     {}, {}},
    {"grafica_con_finche.txt", 5, {}, Rings(), {}},
    {"trova_giorno.txt", 5, {{50, 50, "Il 25/12/2026 è Venerdì"}}, {}, {}},
    // Its melody is heard in the test of the mixed output below.
    {"fra_martino.txt", 5, {{50, 50, "Fra Martino, campanaro..."}}, {}, {}},
    // A click on the target scores; the target then jumps below the score.
    {"gioco_click_tempo.txt", 12, {{50, 50, "punti = 1"}}, {},
     [](int frames) { ClickAt(frames, 5, 500, 350); }},
    // The basket follows the mouse to x 500, where the first leaf falls
    // into it at frame 123; the next leaf starts from the top.
    {"gioco_foglie.txt", 150, {{50, 50, "foglie prese = 1"}},
     {{500, 635, kBrown, "the basket under the mouse"}, {30, 635, kBrown, "the basket where the mouse was not", true}},
     [](int frames) {
         if (frames == 2) PushMouse(SDL_MOUSEMOTION, 500, 400);
     }},
    // The ball, 64 pixels with its corner at the element's position, goes 4
    // pixels a frame on each axis from (100, 100) to the mouse at (400, 300).
    {"gioco_inseguimento.txt", 100, {{50, 50, "Scappa dalla palla blu!"}},
     {{432, 332, kBall, "the ball at the mouse"}, {132, 132, kBall, "the ball where it started", true}},
     [](int frames) {
         if (frames == 2) PushMouse(SDL_MOUSEMOTION, 400, 300);
     }},
    // The right arrow, held, drives the car 5 pixels a frame from x 500.
    {"gioco_automobile.txt", 45,
     {},
     {{700, 340, kRed, "the car's body 200 pixels to the right"}, {500, 340, kRed, "where it started", true}},
     [](int frames) {
         if (frames == 2) PushedEvents_Key(g_hWnd, SDL_SCANCODE_RIGHT, true);
         if (frames == 42) PushedEvents_Key(g_hWnd, SDL_SCANCODE_RIGHT, false);
     }},
    {"colore_rgb.txt", 5, {{50, 50, "rosso 255, verde 128, blu 0"}},
     {{500, 350, 0x0080FF, "orange mixed of red 255, green 128 and blue 0"}}, {}},
    // Hue 170 of 255 is 240 degrees, blue; saturation 200 and value 230 of
    // 255 give red and green 230 * 55 / 255.
    {"colore_hsv.txt", 5, {{50, 50, "tinta 170, saturazione 200, luminosità 230"}},
     {{500, 350, 0xE63232, "the colour of hue 170, saturation 200, value 230"}}, {}},
    {"crittografia.txt", 5,
     {{50, 50, "messaggio = CI VEDIAMO ALLE CINQUE"},
      {50, 100, "cifrato = FL YHGLDPR DOOH FLQTXH"},
      {50, 150, "decifrato = CI VEDIAMO ALLE CINQUE"}},
     {}, {}},
};

// A case is named by its file in a failure.
void PrintTo(const KitCase& kit, std::ostream* out) { *out << kit.file; }

class KitsRun : public AppRunTest, public ::testing::WithParamInterface<KitCase> {
protected:
    KitsRun() : AppRunTest("kits_run") {}

    // Runs the program and keeps the picture of its first `frames` frames.
    std::vector<uint8_t> Picture(const std::string& program, int frames,
                                 const std::function<void(int)>& input = {}) {
        std::vector<uint8_t> picture;
        const ProgramRunResult result = Run(program, frames + 1, [&](int ran) {
            if (ran == frames) picture = WindowFrame();
            if (input) input(ran);
        });
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.lastRoom, "main_room");
        for (const std::string& message : result.messages) ADD_FAILURE() << "a message box: " << message;
        // Every statement it met some command took: nothing to tell.
        EXPECT_EQ(Stmt_Untaken(), std::vector<std::string>{});
        return picture;
    }
};

// The band of a text: its line, from just before its start to well past
// its end (a character of the editor's font is under 12 pixels wide).
struct Band {
    int x1, y1, x2, y2;
};
Band BandOf(const ShownText& t) {
    return {t.x - 2, t.y - 2, std::min(999, t.x + 12 * int(t.text.size()) + 20), t.y + 22};
}

TEST_P(KitsRun, ShowsWhatItsTitlePromises) {
    const KitCase& kit = GetParam();
    const std::vector<uint8_t> picture = Picture(KitText(kit.file), kit.frames, kit.input);
    ASSERT_EQ(picture.size(), size_t(kRunWidth) * kRunHeight * 4);

    if (!kit.texts.empty()) {
        std::string reference = "INIZIA\nCICLO CONTINUO\n";
        for (const ShownText& t : kit.texts)
            reference += "disegna testo --> (X: " + std::to_string(t.x) + ") (Y: " + std::to_string(t.y) +
                         ") (TESTO: \"" + t.text + "\")\n";
        const std::vector<uint8_t> expected = Picture(reference, 3);
        ASSERT_EQ(expected.size(), picture.size());
        for (const ShownText& t : kit.texts) {
            const Band b = BandOf(t);
            int ink = 0, differing = 0;
            for (int y = b.y1; y <= b.y2; ++y)
                for (int x = b.x1; x <= b.x2; ++x) {
                    const uint32_t want = FramePixel(expected, kRunWidth, x, y);
                    ink += NearColour(want, 0, 80);
                    differing += FramePixel(picture, kRunWidth, x, y) != want;
                }
            EXPECT_GT(ink, 0) << "the reference wrote no \"" << t.text << "\"";
            EXPECT_EQ(differing, 0) << "the kit does not write \"" << t.text << "\" at (" << t.x << ", " << t.y << ")";
        }
    }
    for (const Probe& p : kit.probes) {
        const uint32_t seen = FramePixel(picture, kRunWidth, p.x, p.y);
        EXPECT_EQ(NearColour(seen, p.colour, 12), !p.absent)
            << p.what << " at (" << p.x << ", " << p.y << "): seen " << std::hex << seen;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKit, KitsRun, ::testing::ValuesIn(kKits), [](const auto& info) {
    std::string name = info.param.file;
    name = name.substr(0, name.find('.'));
    std::string camel;
    bool upper = true;
    for (char c : name) {
        if (c == '_') {
            upper = true;
            continue;
        }
        camel += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return camel;
});

// The stretches of sound in the mixed output (32-bit float stereo at 48000
// Hz, as orvena-run writes it), apart where a hundredth of a second is
// silent, each as its rate of upward zero crossings in the left channel:
// a note's pitch, in proportion.
std::vector<double> Notes(const fs::path& speakers) {
    std::ifstream file(speakers, std::ios::binary);
    std::vector<float> left;
    float frame[2];
    while (file.read(reinterpret_cast<char*>(frame), sizeof frame)) left.push_back(frame[0]);
    constexpr size_t kQuiet = 480, kShortest = 2400;  // 10 ms, 50 ms
    std::vector<double> notes;
    size_t i = 0;
    while (i < left.size()) {
        if (std::fabs(left[i]) <= 0.01f) {
            ++i;
            continue;
        }
        size_t end = i, quiet = 0, crossings = 0;
        for (; end < left.size() && quiet < kQuiet; ++end) {
            quiet = std::fabs(left[end]) <= 0.01f ? quiet + 1 : 0;
            if (end > i && left[end - 1] < 0 && left[end] >= 0) ++crossings;
        }
        const size_t length = end - quiet - i;
        if (length >= kShortest) notes.push_back(double(crossings) * 48000.0 / double(length));
        i = end;
    }
    return notes;
}

// Fra Martino's first ten notes, as frequency ratios to its first Do: the
// melody of the kit played by the melody player on the note sound.
TEST(KitsOrvenaRun, FraMartinoSoundsItsNotesInOrder) {
    const fs::path dir = fs::temp_directory_path() / ("kits_orvena_run_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path program = fs::path(ORVENA_GAMEDATA_DIR) / "kit pronti" / "fra_martino.txt";
    const fs::path speakers = dir / "speakers.raw";
    const ProcessRun run = RunCommand(std::string(ORVENA_RUN) + " '" + program.string() + "' --frames 150 --sound " +
                                      speakers.string() + " 2>/dev/null");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("MESSAGE"), std::string::npos) << run.output;
    const double kDo = 1, kRe = 147.0 / 131, kMi = 165.0 / 131, kFa = 175.0 / 131;
    const double melody[] = {kDo, kRe, kMi, kDo, kDo, kRe, kMi, kDo, kMi, kFa};
    const std::vector<double> notes = Notes(speakers);
    ASSERT_GE(notes.size(), std::size(melody)) << "notes heard";
    for (size_t n = 0; n < std::size(melody); ++n)
        EXPECT_NEAR(notes[n] / notes[0], melody[n], 0.02 * melody[n]) << "note " << n + 1;
    fs::remove_all(dir);
}

}  // namespace
