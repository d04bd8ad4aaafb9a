// The drawing statements of a program, run by the real start-up on the
// application's own game data: the loop section draws every frame over the
// run room's white grid, and the test reads the presented frame back. The
// points probed keep off the grid lines (every 25 pixels).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/interpreter/tests/token_rewrite.h"
#include "app/interpreter/untaken_statements.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "app/runhost/tests/app_run_support.h"
#include "app/runhost/tests/elements_run_support.h"
#include "platform/gpu.h"
#include "runtime/gfx/tests/image_test_support.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/input/io_messages.h"
#include "runtime/world/run_state.h"

namespace {

constexpr int kWidth = 1000, kHeight = 700;
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0, kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;

// A pixel the frame should show, or (near) a pixel some one of whose
// neighbours within `reach` shows it: thin outlines land on either side of
// the exact edge.
struct Probe {
    int x, y;
    uint32_t colour;
    const char* what;
    int reach = 0;
    int tolerance = 8;
};

class DrawingCommandsRun : public AppRunTest {
protected:
    DrawingCommandsRun() : AppRunTest("drawing_commands_run") {}

    // Runs a program whose loop section is `loop` and keeps the thirteenth frame (the window has its run size by then).
    std::vector<uint8_t> Draw(const std::string& loop, ProgramRunResult* result = nullptr,
                              std::function<void(int)> atFrame = {}, const std::string& start = "") {
        std::vector<uint8_t> frame;
        ProgramRunOptions options;
        options.program = "INIZIA\n" + start + "CICLO CONTINUO\n" + loop + "\n";
        options.frames = 14;
        options.out = stderr;
        options.runnerArguments = {"-game", PackAppGame()};
        options.beforeFrame = [&](int frames) {
            if (atFrame) atFrame(frames);
            if (frames != 13) return;
            frame.assign(size_t(kWidth) * kHeight * 4, 0);
            if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, frame.data())) frame.clear();
        };
        ProgramRunResult run = Program_Run(options);
        if (!result) {
            EXPECT_TRUE(run.messages.empty()) << loop << ": " << (run.messages.empty() ? "" : run.messages[0]);
        }
        if (result) *result = run;
        return frame;
    }

    // The index of the first of the run's tokens that reads `text`, or -1.
    static int TokenIndex(CInstance* controller, const char* text) {
        for (int k = 0; k <= int(Rh_Real(controller, g_var_totale_tok)); ++k)
            if (Rh_String(Rh_Get(controller, g_var_tok, k)) == text) return k;
        return -1;
    }

    static void Check(const std::vector<uint8_t>& frame, const std::vector<Probe>& probes) {
        ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight * 4) << "the window's frame could not be read";
        for (const Probe& p : probes) {
            bool seen = false;
            for (int dy = -p.reach; dy <= p.reach && !seen; ++dy)
                for (int dx = -p.reach; dx <= p.reach && !seen; ++dx) {
                    const int x = p.x + dx, y = p.y + dy;
                    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
                    seen = NearColour(FramePixel(frame, kWidth, x, y), p.colour, p.tolerance);
                }
            EXPECT_TRUE(seen) << p.what << " at " << p.x << "," << p.y << ": " << std::hex
                              << FramePixel(frame, kWidth, p.x, p.y) << " not " << p.colour;
        }
    }
};

struct DrawCase {
    const char* program;
    std::vector<Probe> probes;
    // What the checks before the run tell of the statement (it stands on
    // the program's third line): a name no statement gives a value, or a
    // statement no command has.
    const char* unknownName = nullptr;
    bool unknownStatement = false;
};

// One row a statement (or a few that draw apart) and what the user sees.
const DrawCase kShapeCases[] = {
    {"disegna cerchio --> (X: 512) (Y: 362) (RAGGIO: 100) (COLORE: 255)",
     {{512, 362, kRed, "the filled circle's centre"},
      {562, 362, kRed, "inside the circle"},
      {637, 362, kWhite, "outside the circle"},
      {512, 487, kWhite, "below the circle"}}},
    // Labels in any order, colours by name, a repeated label keeps its last value.
    {"disegna cerchio --> (COLORE: blu) (RAGGIO: 10) (Y: 362) (X: 512) (RAGGIO: 60)",
     {{512, 362, kBlue, "the centre"}, {562, 362, kBlue, "within the last radius"}, {587, 362, kWhite, "past it"}}},
    {"disegna cerchio",
     {{137, 137, kBlack, "the default circle at 150,150"},
      {237, 137, kBlack, "its radius of 100"},
      {262, 137, kWhite, "outside it"}}},
    {"disegna cerchio --> (X: 512) (Y: 362) (RAGGIO: 100) (SOLO_CONTORNO: 1) (COLORE: rosso)",
     {{512, 362, kWhite, "an outline leaves the centre empty"},
      {612, 362, kRed, "the outline on the filled circle's last column"},
      {613, 362, kWhite, "nothing beside it"}}},
    {"disegna cerchio --> (X: 512) (Y: 362) (RAGGIO: 100) (COLORE: 255) (TRASPARENZA: 0.5)",
     {{512, 362, 0x8080FF, "half-transparent red over white", 0, 12}}},
    {"disegna cerchio --> (X: 512) (Y: 362) (RAGGIO: 100) (COLORE: 255) (TRASPARENZA: 0)",
     {{512, 362, kWhite, "an invisible circle"}}},
    // A word where a number goes counts as 0; a negative radius draws as its size.
    {"disegna cerchio --> (X: nessuno) (Y: 362) (RAGGIO: -30) (COLORE: 255)",
     {{12, 362, kRed, "the circle at x 0"}, {37, 362, kWhite, "past its radius"}},
     "nessuno"},
    // Drawing partly outside the window shows what lies inside.
    {"disegna cerchio --> (X: 990) (Y: 690) (RAGGIO: 100) (COLORE: 65280)", {{962, 687, kGreen, "the visible part"}}},
    {"disegna rettangolo --> (X: 100) (Y: 100) (BASE: 200) (ALTEZZA: 100) (COLORE: 255)\n"
     "disegna rettangolo --> (X: 700) (Y: 500) (BASE: -200) (ALTEZZA: -100) (COLORE: 16711680)\n"
     "disegna rettangolo --> (X: 700) (Y: 100) (BASE: 0) (ALTEZZA: 100) (COLORE: 65280)",
     {{112, 112, kRed, "the rectangle"},
      {287, 187, kRed, "its far corner"},
      {312, 187, kWhite, "right of it"},
      {512, 412, kBlue, "a negative size draws to the left and above"},
      {712, 412, kWhite, "not right of its corner"},
      {687, 137, kWhite, "a zero width leaves the left side empty"},
      {712, 137, kWhite, "and the right"}}},
    {"disegna rettangolo --> (X: 100) (Y: 100) (BASE: 200) (ALTEZZA: 100) (SOLO_CONTORNO: 1) (COLORE: 255)",
     {{187, 162, kWhite, "an outlined rectangle is empty"},
      {100, 162, kRed, "its left side, on the filled rectangle's first column"},
      {101, 162, kWhite, "one thin line"},
      {187, 200, kRed, "its bottom, on the filled rectangle's last row"},
      {187, 199, kWhite, "one thin line above"},
      {187, 201, kWhite, "and nothing below"}}},
    {"disegna ellisse --> (X_1: 600) (Y_1: 300) (X_2: 400) (Y_2: 400) (COLORE: 255)",
     {{512, 337, kRed, "the ellipse's middle (corners swapped)"},
      {587, 337, kRed, "along its long radius"},
      {512, 287, kWhite, "above its short radius"}}},
    {"disegna triangolo --> (X_1: 100) (Y_1: 100) (X_2: 400) (Y_2: 100) (X_3: 100) (Y_3: 400) (COLORE: 255)\n"
     "disegna triangolo --> (X_1: 600) (Y_1: 100) (X_2: 900) (Y_2: 100) (X_3: 600) (Y_3: 400) (COLORE: 255)"
     " (SOLO_CONTORNO: 0.3)",
     {{137, 137, kRed, "the filled triangle"},
      {362, 362, kWhite, "beyond its long side"},
      {637, 137, kWhite, "0.3 already outlines a triangle"},
      {601, 237, kRed, "the outlined triangle's side, on the filled one's first column"},
      {602, 237, kWhite, "one thin line"}}},
    {"disegna linea --> (X_1: 100) (Y_1: 312) (X_2: 900) (Y_2: 312) (SPESSORE: 10) (COLORE: 255)\n"
     "disegna linea --> (X_1: 100) (Y_1: 512) (X_2: 100) (Y_2: 512) (SPESSORE: 10) (COLORE: 255)",
     {{512, 308, kRed, "inside the thick line"},
      {512, 320, kWhite, "past half its thickness"},
      {100, 512, kWhite, "a line of no length", 2}}},
    {"disegna punto --> (X: 512) (Y: 362) (COLORE: 255)",
     {{512, 362, kRed, "the point, on the pixel it names"},
      {513, 362, kWhite, "not right of it"},
      {511, 362, kWhite, "nor left"},
      {512, 363, kWhite, "nor below"},
      {512, 361, kWhite, "nor above"}}},
    {"disegna cerchio multicolore --> (X: 512) (Y: 362) (RAGGIO: 100) (COLORE_1: 65280) (COLORE_2: 16711680)",
     {{512, 362, kGreen, "the centre colour", 0, 24}, {508, 362, 0x10EF00, "near the centre", 0, 40},
      {605, 362, 0xF00F00, "near the edge", 0, 40}}},
    {"disegna cerchio multicolore",
     {{150, 150, kBlack, "black at the default centre", 0, 24}, {243, 162, 0x0000F0, "red near the edge", 0, 40}}},
    {"disegna rettangolo multicolore --> (X: 100) (Y: 100) (BASE: 400) (ALTEZZA: 400) (COLORE_1: 255) (COLORE_2: 255)"
     " (COLORE_3: 16711680) (COLORE_4: 16711680)",
     {{112, 103, kRed, "red along the top", 0, 24}, {112, 496, kBlue, "blue along the bottom", 0, 24}}},
    {"disegna triangolo multicolore --> (X_1: 100) (Y_1: 100) (X_2: 700) (Y_2: 100) (X_3: 100) (Y_3: 600)"
     " (COLORE_1: 255) (COLORE_2: 65280) (COLORE_3: 16711680)",
     {{104, 104, kRed, "the first corner's colour", 0, 24}, {687, 103, kGreen, "the second's", 0, 24},
      {103, 587, kBlue, "the third's", 0, 24}}},
    {"disegna ellisse multicolore --> (X_1: 400) (Y_1: 300) (X_2: 600) (Y_2: 400) (COLORE_1: 255) (COLORE_2: 255)",
     {{512, 337, kRed, "the blended ellipse"}}},
    {"disegna linea multicolore --> (X_1: 100) (Y_1: 312) (X_2: 900) (Y_2: 312) (SPESSORE: 10) (COLORE_1: 255)"
     " (COLORE_2: 16711680)",
     {{104, 312, kRed, "the first end's colour", 0, 24}, {896, 312, kBlue, "the second end's", 0, 24}}},
    {"disegna settore circolare --> (X: 500) (Y: 400) (RAGGIO: 200) (ANGOLO: 90) (COLORE: 255)",
     {{562, 337, kRed, "the upper right quarter"}, {437, 337, kWhite, "not the upper left"},
      {562, 462, kWhite, "nor the lower right"}}},
    {"disegna settore circolare --> (X: 500) (Y: 400) (RAGGIO: 200) (ANGOLO: 90) (COLORE: 255) (SOLO_CONTORNO: 0.3)",
     {{562, 337, kWhite, "0.3 outlines a sector"}, {612, 400, kRed, "its first radius", 1},
      {500, 262, kRed, "its second radius", 1}}},
    {"disegna settore circolare multicolore --> (X: 500) (Y: 400) (RAGGIO: 200) (ANGOLO: 90) (COLORE_1: 65280)"
     " (COLORE_2: 16711680)",
     {{506, 394, kGreen, "the centre colour", 0, 40}, {628, 272, kBlue, "the rim colour", 0, 40}}},
    // A sweep far past a full turn draws the disc once and ends the frame.
    {"disegna settore circolare --> (X: 500) (Y: 400) (RAGGIO: 100) (ANGOLO: 100000000) (COLORE: 255)",
     {{462, 437, kRed, "the full disc"}}},
    {"disegna arco --> (X: 500) (Y: 400) (RAGGIO: 100) (ANGOLO: 180) (SPESSORE: 6) (COLORE: 255)",
     {{512, 303, kRed, "inside the thickness", 1}, {512, 337, kWhite, "inside the arc"},
      {512, 497, kWhite, "not the lower half"}}},
    {"disegna arco --> (COLORE: 255)", {{242, 112, kRed, "the default arc", 1}}},
    {"disegna poligono regolare --> (X: 500) (Y: 400) (RAGGIO: 141.43) (NUMERO_LATI: 4) (ROTAZIONE: 45) (COLORE: 255)",
     {{412, 412, kRed, "the upright square"}, {587, 312, kRed, "up to its corner"},
      {612, 412, kWhite, "right of its side"}}},
    {"disegna poligono regolare",
     {{187, 162, kBlack, "the default pentagon"}, {237, 212, kWhite, "outside it"}}},
    {"disegna poligono regolare multicolore --> (X: 500) (Y: 400) (RAGGIO: 141.43) (NUMERO_LATI: 4) (ROTAZIONE: 45)"
     " (SOLO_CONTORNO: 1) (COLORE_1: 65280) (COLORE_2: 16711680)",
     {{412, 412, kWhite, "an outline only"}, {600, 412, kBlue, "in the second colour", 1}}},
    {"disegna poligono regolare --> (NUMERO_LATI: 0)\ndisegna poligono regolare --> (X: 500) (NUMERO_LATI: -3)",
     {{162, 162, kWhite, "no sides, nothing"}, {512, 162, kWhite, "nor with fewer"}}},
    // A statement that names no command of the family draws nothing.
    {"disegna quadrato --> (X: 512)", {{512, 362, kWhite, "nothing"}}, nullptr, true},
};

TEST_F(DrawingCommandsRun, EachShapeStatementDrawsWhatItsArgumentsSay) {
    for (const DrawCase& c : kShapeCases) {
        SCOPED_TRACE(c.program);
        ProgramRunResult run;
        Check(Draw(c.program, &run), c.probes);
        std::vector<std::string> told;
        if (c.unknownName) told.push_back(Stmt_UnknownNamesMessage(3, c.program, {c.unknownName}, ""));
        if (c.unknownStatement) told.push_back(Stmt_UntakenMessage(3, c.program));
        EXPECT_EQ(run.messages, told);
    }
}

// Single-colour shapes and text leave black at alpha 1 behind; multicolour
// shapes keep the colour before them and put the alpha back to 1; text also
// puts the alignment back to left and top.
TEST_F(DrawingCommandsRun, ShapesLeaveTheDrawStateAsTheLanguageSays) {
    struct StateCase {
        const char* program;
        uint32_t colour;
    } const cases[] = {
        {"disegna cerchio --> (COLORE: 255) (TRASPARENZA: 0.5)", kBlack},
        {"disegna cerchio multicolore --> (TRASPARENZA: 0.5)", 0x123456},
        {"disegna linea multicolore --> (TRASPARENZA: 0.5)", 0x123456},
        {"disegna rettangolo --> (COLORE: 255) (TRASPARENZA: 0.2)", kBlack},
        {"disegna testo --> (COLORE: 255) (TRASPARENZA: 0.2) (ALLINEAMENTO_ORIZZONTALE: \"a destra\")"
         " (ALLINEAMENTO_VERTICALE: \"in basso\")",
         kBlack},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.program);
        double colour = -1, alpha = -1, halign = -1, valign = -1;
        Draw(c.program, nullptr, [&](int frames) {
            if (frames != 2) return;
            // The loop section run once more, between frames, on a colour of
            // the test's own.
            CInstance* controller = Rh_InstanceOf(
                Rh_Call(nullptr, nullptr, g_fn_instance_find, {RValue(double(kObjectMainCodeCtrl)), RValue(0)}));
            ASSERT_NE(controller, nullptr);
            Rh_Call(nullptr, nullptr, g_fn_draw_set_colour, {RValue(double(0x123456))});
            Rh_Call(nullptr, nullptr, g_fn_draw_set_alpha, {RValue(0.7)});
            RValue ignored, from = Rh_Get(controller, g_var_DISEGNA), to = Rh_Get(controller, g_var_totale_tok);
            RValue* args[2] = {&from, &to};
            kxl_Script_execute_function_ext(controller, controller, ignored, 2, args);
            colour = Rh_Number(Rh_Call(nullptr, nullptr, g_fn_draw_get_colour));
            alpha = Rh_Number(Rh_Call(nullptr, nullptr, g_fn_draw_get_alpha));
            halign = Rh_Number(Rh_Call(nullptr, nullptr, g_fn_draw_get_halign));
            valign = Rh_Number(Rh_Call(nullptr, nullptr, g_fn_draw_get_valign));
        });
        EXPECT_EQ(colour, double(c.colour));
        EXPECT_EQ(alpha, 1);
        EXPECT_EQ(halign, 0);
        EXPECT_EQ(valign, 0);
    }
}

// Text is looked for as pixels of its colour inside boxes around where it
// should be and where it should not.
TEST_F(DrawingCommandsRun, TextIsWrittenWhereItsArgumentsPlaceIt) {
    struct Box {
        int x1, y1, x2, y2;
        uint32_t colour;
        bool present;
        const char* what;
    };
    struct TextCase {
        const char* start;
        const char* program;
        std::vector<Box> boxes;
    } const cases[] = {
        {"", "disegna testo",
         {{150, 150, 400, 175, kBlack, true, "the default text at 150,150"},
          {100, 150, 147, 175, kBlack, false, "nothing left of it"}}},
        {"", "disegna testo --> (X: 500) (Y: 300) (TESTO: \"MMMM\") (COLORE: 255) (SCALA: 3)",
         {{500, 300, 700, 360, kRed, true, "the scaled red text"}, {400, 300, 496, 360, kRed, false, "left-aligned"},
          {500, 380, 700, 450, kRed, false, "one line"}}},
        {"", "disegna testo --> (X: 500) (Y: 300) (TESTO: \"MMMM\") (COLORE: 255) (SCALA: 3)"
             " (ALLINEAMENTO_ORIZZONTALE: \"al centro\") (ALLINEAMENTO_VERTICALE: \"in basso\")",
         {{400, 240, 496, 297, kRed, true, "centred: left of x"}, {504, 240, 600, 297, kRed, true, "and right of it"},
          {400, 304, 600, 360, kRed, false, "bottom-aligned: nothing below y"}}},
        {"", "disegna testo --> (X: 500) (Y: 300) (TESTO: \"MM/carriage_return/MM\") (COLORE: 255) (SCALA: 3)",
         {{500, 300, 700, 350, kRed, true, "the first line"}, {500, 362, 700, 420, kRed, true, "the second line"}}},
        {"", "disegna testo --> (X: 500) (Y: 300) (TESTO: \"MMMM\") (COLORE: 255) (SCALA: 3) (TRASPARENZA: 0)",
         {{500, 300, 700, 360, kRed, false, "invisible text"}}},
        {"parola = \"MMMM\"\n", "disegna testo --> (X: 500) (Y: 300) (TESTO: parola) (COLORE: 255) (SCALA: 3)",
         {{500, 300, 700, 360, kRed, true, "a variable's value"}}},
        {"", "disegna testo multicolore --> (X: 500) (Y: 300) (TESTO: \"MMMMMMMM\") (SCALA: 4) (COLORE_1: 255)"
             " (COLORE_2: 16711680) (COLORE_3: 16711680) (COLORE_4: 255)",
         {{500, 300, 560, 380, 0x0000E0, true, "red at the left end"},
          {690, 300, 724, 380, 0xE00000, true, "blue towards the right end"},
          {500, 300, 560, 380, 0xE00000, false, "no blue at the left end"},
          {725, 300, 945, 380, 0xE00000, false, "eight cells of 7 pixels, scaled 4 times, end at 724"}}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.program);
        const std::vector<uint8_t> frame = Draw(c.program, nullptr, {}, c.start);
        ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight * 4);
        for (const Box& b : c.boxes) {
            const int count = Count(frame, b.x1, b.y1, b.x2, b.y2, b.colour);
            if (b.present)
                EXPECT_GT(count, 20) << b.what;
            else
                EXPECT_EQ(count, 0) << b.what;
        }
    }
}

// The accented letters of Italian draw in the editor's font, each one where
// its statement puts it; the two tabs that start the line after a line break
// draw nothing and move nothing.
TEST_F(DrawingCommandsRun, AccentedLettersDrawAndTabsAfterALineBreakDrawNothing) {
    const char* const letters[] = {"è", "é", "à", "ì", "ò", "ù"};
    std::string program;
    for (int i = 0; i < 6; ++i)
        program += "disegna testo --> (X: " + std::to_string(110 + 130 * i) + ") (Y: 110) (TESTO: \"" + letters[i] +
                   "\") (COLORE: 255) (SCALA: 4)\n";
    program += "disegna testo --> (X: 110) (Y: 410) (TESTO: \"I/carriage_return/I\") (COLORE: 255) (SCALA: 4)";
    const std::vector<uint8_t> frame = Draw(program);
    ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight * 4);
    for (int i = 0; i < 6; ++i) {
        const int x = 110 + 130 * i;
        EXPECT_GT(Count(frame, x, 110, x + 90, 200, kRed), 40) << letters[i] << " is drawn";
        EXPECT_EQ(Count(frame, x + 95, 110, x + 125, 200, kRed), 0) << letters[i] << " is one letter";
    }
    // Both lines' I in the same columns: the second line's tabs neither drew
    // a box nor moved the letter.
    const int firstLine = Count(frame, 110, 410, 150, 470, kRed);
    EXPECT_GT(firstLine, 40);
    EXPECT_GT(Count(frame, 110, 480, 150, 560, kRed), 40) << "the second line's letter at the left";
    EXPECT_EQ(Count(frame, 151, 400, 400, 600, kRed), 0) << "nothing right of the letters";
}

// Text in the default style draws in the editor's monospaced font: every
// letter takes a cell of 7 pixels, so the bars of "||||||||||" stand exactly
// 7 pixels apart and the line is 70 pixels long.
TEST_F(DrawingCommandsRun, DefaultStyleTextDrawsInSevenPixelCells) {
    const std::vector<uint8_t> frame =
        Draw("disegna testo --> (X: 101) (Y: 101) (TESTO: \"||||||||||\") (COLORE: 255)");
    ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight * 4);
    std::vector<int> starts;
    bool inBar = false;
    for (int x = 90; x <= 260; ++x) {
        const bool red = Count(frame, x, 101, x, 124, kRed) > 0;
        if (red && !inBar) starts.push_back(x);
        inBar = red;
    }
    ASSERT_EQ(starts.size(), 10u);
    for (size_t i = 1; i < starts.size(); ++i) EXPECT_EQ(starts[i] - starts[i - 1], 7) << "bar " << i;
    EXPECT_GE(starts[0], 101);
    EXPECT_LT(starts[0], 108) << "the first bar in the first cell";
}

// Pictures from the program's "Immagini" folder, the game data's stand-ins
// and frames by index. The loop draws every frame; what shows in the kept
// frame is what a picture looks like once it is cached.
TEST_F(DrawingCommandsRun, ImagesDrawFromFilesAndStandIns) {
    WritePicture(SaveArea() / "Immagini" / "verde.png", 40, 40, kGreen);
    WritePicture(m_data.Dir() / "fuori.png", 40, 40, kBlue);
    const DrawCase cases[] = {
        {"disegna immagine --> (IMMAGINE: \"Immagini/verde\") (X: 400) (Y: 300)",
         {{420, 320, kGreen, "the picture, its extension found"}, {462, 320, kWhite, "right of it"}}},
        {"disegna immagine --> (IMMAGINE: \"Immagini\\verde.png\") (X: 400) (Y: 300) (SCALA_ASSE_X: 2)"
         " (TRASPARENZA: 0.5)",
         {{470, 320, 0x80FF80, "twice as wide, half transparent", 0, 16}, {490, 320, kWhite, "no wider"}}},
        {"disegna immagine --> (IMMAGINE: \"Immagini/verde\") (X: 400) (Y: 300) (LARGHEZZA: 200) (ALTEZZA: 100)"
         " (COLORE: 255)",
         {{587, 387, kBlack, "sized to 200 x 100, green blended with red"}, {612, 337, kWhite, "no wider"},
          {462, 412, kWhite, "no higher"}}},
        {"disegna immagine --> (IMMAGINE: 0)", {{170, 170, 0x1E1EDC, "the missing-image picture's cross", 0, 16}}},
        // A missing file and a name leaving the working folder show the
        // stand-in only the first time; the cache then keeps them as nothing.
        {"disegna immagine --> (IMMAGINE: \"Immagini/nessuna\") (X: 400) (Y: 300)\n"
         "disegna immagine --> (IMMAGINE: \"../fuori.png\") (X: 600) (Y: 300)",
         {{402, 302, kWhite, "a missing file"}, {620, 320, kWhite, "a file outside the working folder"}}},
        // A blocked address shows the blocked-address picture and is never fetched.
        {"disegna immagine --> (IMMAGINE: \"internet/example.com/porno.png\") (X: 400) (Y: 300)",
         {{401, 320, 0x5A5A5A, "the blocked-address picture's dark border"},
          {420, 320, 0x1E1EDC, "its cross", 0, 16}}},
        {"disegna fotogramma --> (IMMAGINE: 6) (FOTOGRAMMA: 0) (X: 400) (Y: 300)\n"
         "disegna fotogramma --> (IMMAGINE: 9999) (X: 600) (Y: 300)",
         {{420, 320, 0x1E1EDC, "frame 0 of the missing-image picture", 0, 16},
          {620, 320, kWhite, "no picture, no error"}}},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.program);
        Check(Draw(c.program), c.probes);
    }
}

// "elimina immagine" frees a picture the program loaded: drawn by the
// variable that held it, it shows nothing; loaded again it is there again.
// A sprite of the application's own is never freed.
TEST_F(DrawingCommandsRun, ADeletedImageIsGoneAndLoadsAgain) {
    WritePicture(SaveArea() / "Immagini" / "verde.png", 40, 40, kGreen);
    const std::string start =
        "foto = ottieni immagine --> (NOME: \"Immagini/verde\")\n"
        "elimina immagine --> (NOME: foto)\n"
        "elimina immagine --> (NOME: 6)\n"
        "ancora = ottieni immagine --> (NOME: \"Immagini/verde\")\n";
    ProgramRunResult result;
    const std::vector<uint8_t> frame = Draw(
        "disegna immagine --> (IMMAGINE: foto) (X: 100) (Y: 300)\n"
        "disegna immagine --> (IMMAGINE: ancora) (X: 400) (Y: 300)\n"
        "disegna fotogramma --> (IMMAGINE: 6) (FOTOGRAMMA: 0) (X: 700) (Y: 300)",
        &result, {}, start);
    EXPECT_EQ(result.messages, std::vector<std::string>{});
    Check(frame, {{120, 320, kWhite, "the deleted picture draws nothing"},
                  {420, 320, kGreen, "the picture loaded again"},
                  {720, 320, 0x1E1EDC, "the application's own picture stays", 0, 16}});
}

// A picture is loaded once per run and kept in the cache; the sprites a run
// loaded are deleted when it ends.
TEST_F(DrawingCommandsRun, AnImageIsLoadedOnceAndFreedWhenTheRunEnds) {
    WritePicture(SaveArea() / "Immagini" / "verde.png", 40, 40, kGreen);
    double entries = -1, sprite = -1;
    bool existed = false, exists = true;
    ProgramRunOptions options;
    options.program = "INIZIA\nCICLO CONTINUO\ndisegna immagine --> (IMMAGINE: \"Immagini/verde\")\n"
                      "disegna immagine --> (IMMAGINE: \"Immagini/verde.png\")\n";
    options.frames = 16;
    options.out = stderr;
    options.runnerArguments = {"-game", PackAppGame()};
    options.beforeFrame = [&](int frames) {
        if (frames == 8) {
            CInstance* controller = Rh_InstanceOf(
                Rh_Call(nullptr, nullptr, g_fn_instance_find, {RValue(double(kObjectMainCodeCtrl)), RValue(0)}));
            ASSERT_NE(controller, nullptr);
            entries = Rh_Real(controller, g_var_tot_mem_ris);
            sprite = Rh_Number(Rh_Get(controller, g_var_mem_ris_index, 0));
            existed = Rh_True(Rh_Call(nullptr, nullptr, g_fn_sprite_exists, {RValue(sprite)}));
            IO_OnKeyDown(27, false);
        }
        if (frames == 9) IO_OnKeyUp(27);
        if (frames == 14) exists = Rh_True(Rh_Call(nullptr, nullptr, g_fn_sprite_exists, {RValue(sprite)}));
    };
    const ProgramRunResult result = Program_Run(options);
    EXPECT_EQ(entries, 1) << "both names are one entry";
    EXPECT_TRUE(existed);
    EXPECT_FALSE(exists);
    EXPECT_EQ(result.lastRoom, "Editor");
}

// The pictures a program loaded stay through a pause: after it the cache
// still names the same sprite, which draws as before, and a picture loaded
// after the pause goes into the cache beside it; when the run ends, both
// are gone, and so is the pause's own photograph of the screen.
TEST_F(DrawingCommandsRun, AnImageStaysThroughAPauseAndGoesWhenTheRunEnds) {
    WritePicture(SaveArea() / "Immagini" / "verde.png", 40, 40, kGreen);
    WritePicture(SaveArea() / "Immagini" / "blu.png", 40, 40, kBlue);
    CInstance* controller = nullptr;
    const auto cache = [&](int entry) { return Rh_Number(Rh_Get(controller, g_var_mem_ris_index, entry)); };
    const auto exists = [](double sprite) { return Rh_True(Rh_Call(nullptr, nullptr, g_fn_sprite_exists, {RValue(sprite)})); };
    double before = -1, after = -2, second = -1, photograph = -1;
    int pausedFrames = 0, resumedAt = -1, leftAt = -1;
    bool keptWhilePaused = true, existedAfter = false, secondExisted = false;
    std::vector<uint8_t> resumed;
    std::string outlived;
    ProgramRunOptions options;
    // The blue picture is asked for only once the loop has run 12 times, after the pause.
    options.program = "INIZIA\nn = 0\nCICLO CONTINUO\nn = n + 1\n"
                      "disegna immagine --> (IMMAGINE: \"Immagini/verde\") (X: 400) (Y: 300)\n"
                      "se n > 12 allora\ndisegna immagine --> (IMMAGINE: \"Immagini/blu\") (X: 600) (Y: 300)\n.\n";
    options.frames = 60;
    options.out = stderr;
    options.runnerArguments = {"-game", PackAppGame()};
    options.beforeFrame = [&](int frames) {
        if (frames == 8) {
            controller = Rh_InstanceOf(
                Rh_Call(nullptr, nullptr, g_fn_instance_find, {RValue(double(kObjectMainCodeCtrl)), RValue(0)}));
            ASSERT_NE(controller, nullptr);
            before = cache(0);
            RValue x(0), y(0), object(kObjectPausaCtrl), pause;
            RValue* args[3] = {&x, &y, &object};
            kxl_Script_instance_create(controller, controller, pause, 3, args);
            Rh_SetBuiltin(Rh_InstanceOf(pause), g_var_alarm, RValue(10), 0);
        }
        if (g_CurrentRoomIndex == kRoomPause) {
            ++pausedFrames;
            keptWhilePaused = keptWhilePaused && exists(before);
            if (CInstance* pausa = Rh_InstanceOf(
                    Rh_Call(nullptr, nullptr, g_fn_instance_find, {RValue(double(kObjectPausaCtrl)), RValue(0)})))
                photograph = Rh_Real(pausa, g_var_bck);
        }
        if (pausedFrames > 0 && resumedAt < 0 && g_CurrentRoomIndex == kRoomMain) resumedAt = frames;
        if (resumedAt >= 0 && frames == resumedAt + 20) {
            after = cache(0);
            existedAfter = exists(after);
            second = Rh_Real(controller, g_var_tot_mem_ris) == 2 ? cache(1) : -1;
            secondExisted = exists(second);
            resumed.assign(size_t(kWidth) * kHeight * 4, 0);
            if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, resumed.data())) resumed.clear();
            IO_OnKeyDown(27, false);
        }
        if (resumedAt >= 0 && frames == resumedAt + 21) IO_OnKeyUp(27);
        if (leftAt < 0 && g_CurrentRoomIndex == kRoomEditor) leftAt = frames;
        if (leftAt >= 0 && frames == leftAt + 2)
            for (double sprite : {before, second, photograph}) outlived += exists(sprite) ? " " + std::to_string(sprite) : "";
    };
    const ProgramRunResult result = Program_Run(options);
    EXPECT_TRUE(result.messages.empty()) << (result.messages.empty() ? "" : result.messages[0]);
    ASSERT_GT(pausedFrames, 0) << "the run never paused";
    ASSERT_GE(resumedAt, 0) << "the run never came back";
    EXPECT_GT(before, 55) << "a sprite past the application's own";
    EXPECT_TRUE(keptWhilePaused);
    EXPECT_EQ(after, before) << "the same sprite, not loaded again";
    EXPECT_TRUE(existedAfter);
    EXPECT_GT(second, 55);
    EXPECT_NE(second, before);
    EXPECT_TRUE(secondExisted);
    Check(resumed, {{420, 320, kGreen, "the green picture after the pause"}, {620, 320, kBlue, "the blue one"}});
    EXPECT_EQ(result.lastRoom, "Editor");
    ASSERT_GE(leftAt, 0);
    ASSERT_LT(leftAt + 2, options.frames);
    EXPECT_EQ(outlived, "") << "sprites that outlived the run; loaded " << before << ", " << second << ", photograph " << photograph;
}

// The program's variables, name to value, as the run controller holds them.
std::map<std::string, std::string> ProgramVariables() {
    std::map<std::string, std::string> table;
    CInstance* controller =
        Rh_InstanceOf(Rh_Call(nullptr, nullptr, g_fn_instance_find, {RValue(double(kObjectMainCodeCtrl)), RValue(0)}));
    if (!controller) return table;
    const int size = int(Rh_Real(controller, g_var_vari_size));
    for (int k = 0; k < size; ++k)
        table[Rh_String(Rh_Get(controller, g_var_vari, k))] = Rh_String(Rh_Get(controller, g_var_val, k));
    return table;
}

// Value statements store what they compute into the program's variables.
TEST_F(DrawingCommandsRun, ValueStatementsStoreColoursAndDifferences) {
    double hsv = -2;
    struct ValueCase {
        const char* statement;
        const char* variable;
        double expected;
    } const cases[] = {
        {"a = ottieni colore rgb", "a", 0},
        {"b = ottieni colore rgb --> (VERDE: 1) (ROSSO: 10.9)", "b", 266},
        {"c = ottieni colore rgb --> (ROSSO: 300) (BLU: 1) (BLU: 2)", "c", 300 + 2 * 65536},
        {"d = ottieni colore hsv --> (TINTA: 510)", "d", 255},
        {"e = ottieni colore hsv", "e", -1},  // checked against the runtime's own below
        {"f = ottieni miscela colori da --> (COLORE_1: rosso) (COLORE_2: rosso) (VALORE: 0.5)", "f", 255},
        {"g = ottieni miscela colori da", "g", 0},
        {"h = ottieni differenza colori --> (COLORE_1: 255) (COLORE_2: 16711680)", "h", 70.58},
        {"i = ottieni differenza colori --> (COLORE_1: 16711680) (COLORE_2: 255)", "i", 61.24},
        {"k = ottieni differenza colori --> (COLORE_1: 8421504) (COLORE_2: 8421504)", "k", 0},
    };
    std::string start;
    for (const ValueCase& c : cases) start += std::string(c.statement) + "\n";
    std::map<std::string, std::string> variables;
    Draw("p = ottieni colore di questo pixel --> (X: 12) (Y: 412)", nullptr,
         [&](int frames) {
             if (frames != 5) return;
             variables = ProgramVariables();
             hsv = Rh_Number(Rh_Call(nullptr, nullptr, g_fn_make_colour_hsv, {RValue(200), RValue(255), RValue(255)}));
         },
         start);
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.statement);
        ASSERT_TRUE(variables.count(c.variable));
        const double stored = std::strtod(variables[c.variable].c_str(), nullptr);
        EXPECT_NEAR(stored, c.expected < 0 ? hsv : c.expected, 0.01);
    }
    // The pixel is read from the window's back buffer, as the runtime keeps it.
    EXPECT_TRUE(variables.count("p"));
}

// A text style larger than 100 is brought down once, with a message, and the
// statement then reads 100; without a font file the editor's font is stored.
TEST_F(DrawingCommandsRun, ATextStyleTooLargeIsLimitedOnce) {
    ProgramRunResult result;
    std::map<std::string, std::string> variables;
    Draw("s = ottieni stile testo --> (DIMENSIONE: 150)\n"
         "disegna testo --> (TESTO: \"MMMM\") (STILE: s) (X: 500) (Y: 300) (COLORE: 255)",
         &result, [&](int frames) {
             if (frames == 5) variables = ProgramVariables();
         });
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0],
              "Stile testo troppo grande (150): è stato ridimensionato automaticamente a 100 per evitare "
              "l'interruzione forzata del programma.");
    EXPECT_EQ(std::strtod(variables["s"].c_str(), nullptr), 0) << "the editor's font, the game data's first";
}

// The grid a program sets replaces the run room's own.
TEST_F(DrawingCommandsRun, TheGridTakesTheProgramsColoursAndSize) {
    const std::vector<uint8_t> frame = Draw(
        "", nullptr, {}, "imposta griglia --> (COLORE_SFONDO: nero) (COLORE_LINEE: 255) (DIMENSIONE: 3)\n");
    Check(frame, {{502, 452, kBlack, "the black background"}, {507, 452, kBlack, "another cell"},
                  {505, 452, kRed, "a line every 5"}});
    const std::vector<uint8_t> hidden = Draw("", nullptr, {}, "imposta griglia --> (VISIBILE: 0)\n");
    ASSERT_EQ(hidden.size(), size_t(kWidth) * kHeight * 4);
    EXPECT_EQ(FramePixel(hidden, kWidth, 500, 462), FramePixel(hidden, kWidth, 512, 462)) << "no grid line";
}

// An empty program's frames: the grid's grey lines every 25 pixels over its
// white, all drawn, with the room's background, by the program on the white
// pixel alone (an untextured one would cost the first frame its compile).
TEST_F(DrawingCommandsRun, AnEmptyProgramsGridIsDrawnWithTheTexturedProgramAlone) {
    constexpr uint32_t kGrey = 0xC0C0C0;
    uint32_t programs = 0;
    const std::vector<uint8_t> frame = Draw("", nullptr, [&](int frames) {
        if (frames == 13) programs = Graphics::BuiltInProgramsMade();
    });
    ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight * 4);
    const struct {
        int x, y;
        uint32_t colour;
    } probes[] = {{25, 310, kGrey}, {24, 310, kWhite}, {26, 310, kWhite}, {510, 25, kGrey}, {510, 24, kWhite},
                  {510, 26, kWhite}, {975, 660, kGrey}, {990, 675, kGrey}, {999, 699, kWhite}, {0, 410, kGrey},
                  {410, 0, kGrey}};
    for (const auto& p : probes)
        EXPECT_EQ(FramePixel(frame, kWidth, p.x, p.y), p.colour) << p.x << "," << p.y;
    EXPECT_EQ(programs & (1u | 16u), 0u) << "an untextured program was made";
    EXPECT_NE(programs & (2u | 32u), 0u);
}

// A circle moving over the grid: every frame repeats the one before up to
// the circle, so the room's background and the grid under it come from a
// picture kept of them. Two frames read back show one circle each, ten
// pixels apart, the grid's lines and cells whole, and the place the circle
// left holding the grid again: outside the two circles every pixel is the
// same in both.
TEST_F(DrawingCommandsRun, AMovingCircleOverTheGridLeavesTheGridWhole) {
    std::vector<uint8_t> frames[2];
    int64_t keptBefore = 0, keptAfter = 0;
    Draw("t = t + 10\ndisegna cerchio --> (X: 300 + t) (Y: 362) (RAGGIO: 10) (COLORE: rosso)", nullptr,
         [&](int frame) {
             if (frame == 5) keptBefore = PlatGpu_FramePartsKept();
             if (frame != 12 && frame != 13) return;
             std::vector<uint8_t>& shown = frames[frame - 12];
             shown.assign(size_t(kWidth) * kHeight * 4, 0);
             if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, shown.data())) shown.clear();
             keptAfter = PlatGpu_FramePartsKept();
         },
         "t = 0\n");
    ASSERT_EQ(frames[0].size(), size_t(kWidth) * kHeight * 4);
    ASSERT_EQ(frames[1].size(), frames[0].size());
    // The circle's centre in each frame: the middle of its red run on its row.
    int centres[2] = {};
    for (int f = 0; f < 2; ++f) {
        int first = -1, last = -1;
        for (int x = 0; x < kWidth; ++x)
            if (NearColour(FramePixel(frames[f], kWidth, x, 362), kRed, 40)) last = x, first = first < 0 ? x : first;
        ASSERT_GE(first, 0) << "no circle in frame " << 12 + f;
        EXPECT_NEAR(last - first, 20, 2) << "one circle, 20 pixels across";
        centres[f] = (first + last) / 2;
    }
    EXPECT_EQ(centres[1] - centres[0], 10);
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool inCircle =
                std::abs(y - 362) <= 12 && (std::abs(x - centres[0]) <= 12 || std::abs(x - centres[1]) <= 12);
            if (!inCircle && FramePixel(frames[0], kWidth, x, y) != FramePixel(frames[1], kWidth, x, y)) ++differing;
        }
    EXPECT_EQ(differing, 0);
    constexpr uint32_t kGrey = 0xC0C0C0;
    for (const std::vector<uint8_t>& frame : frames) {
        EXPECT_EQ(FramePixel(frame, kWidth, 25, 310), kGrey);
        EXPECT_EQ(FramePixel(frame, kWidth, 26, 310), kWhite);
        // The grid repeats every 25 pixels: the row above shows what lies there.
        EXPECT_EQ(FramePixel(frame, kWidth, centres[0] - 15, 362), FramePixel(frame, kWidth, centres[0] - 15, 337))
            << "where the circle was";
    }
    EXPECT_GE(keptAfter - keptBefore, 6) << "the frames' first part came from a kept picture";
}

// The grid's background changes mid-run under a moving circle: the picture
// kept of the old grid no longer stands for the frame's first part, and the
// one kept of the new grid does once it repeats. A frame before and two
// after read back: every pixel away from the circle is the old or the new
// grid exactly, the place the circle left holds the new grid (no pixel of
// the old picture under it), and the new picture was kept and put.
TEST_F(DrawingCommandsRun, AGridChangedUnderAMovingCircleIsKeptAnewAndShowsWhole) {
    std::vector<uint8_t> frames[3];
    int64_t keptAt9 = 0, keptAt13 = 0;
    Draw("t = t + 10\nse t = 60 allora\nimposta griglia --> (COLORE_SFONDO: nero) (COLORE_LINEE: 255)\n.\n"
         "disegna cerchio --> (X: 300 + t) (Y: 362) (RAGGIO: 10) (COLORE: blu)",
         nullptr,
         [&](int frame) {
             if (frame == 9) keptAt9 = PlatGpu_FramePartsKept();
             const int slot = frame == 5 ? 0 : frame == 12 ? 1 : frame == 13 ? 2 : -1;
             if (slot < 0) return;
             std::vector<uint8_t>& shown = frames[slot];
             shown.assign(size_t(kWidth) * kHeight * 4, 0);
             if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, shown.data())) shown.clear();
             keptAt13 = PlatGpu_FramePartsKept();
         },
         "t = 0\n");
    for (const std::vector<uint8_t>& frame : frames) ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight * 4);
    int centres[3] = {};
    for (int f = 0; f < 3; ++f) {
        int first = -1, last = -1;
        for (int x = 0; x < kWidth; ++x)
            if (NearColour(FramePixel(frames[f], kWidth, x, 362), kBlue, 40)) last = x, first = first < 0 ? x : first;
        ASSERT_GE(first, 0) << "no circle in frame " << f;
        centres[f] = (first + last) / 2;
    }
    EXPECT_EQ(centres[2] - centres[1], 10);
    const auto nearCircle = [&](int x, int y, int centre) {
        return std::abs(y - 362) <= 12 && std::abs(x - centre) <= 12;
    };
    // Outside the circles the two frames after the change are the same, and
    // the one before differs from them wherever the old white showed.
    int differing = 0, oldWhite = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (nearCircle(x, y, centres[0]) || nearCircle(x, y, centres[1]) || nearCircle(x, y, centres[2])) continue;
            if (FramePixel(frames[1], kWidth, x, y) != FramePixel(frames[2], kWidth, x, y)) ++differing;
            if (FramePixel(frames[2], kWidth, x, y) == kWhite) ++oldWhite;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(oldWhite, 0) << "the old grid's white shows through the new";
    EXPECT_EQ(FramePixel(frames[0], kWidth, 26, 310), kWhite) << "the old grid's cell";
    for (int f = 1; f < 3; ++f) {
        EXPECT_EQ(FramePixel(frames[f], kWidth, 26, 310), kBlack) << "the new grid's cell";
        EXPECT_EQ(FramePixel(frames[f], kWidth, 25, 310), kRed) << "the new grid's line";
    }
    // Where the circle was in frame 12, frame 13 shows the new grid: the
    // row 25 pixels above holds the same (the grid repeats every 25).
    for (int dx = -8; dx <= 8; dx += 4)
        EXPECT_EQ(FramePixel(frames[2], kWidth, centres[1] - 10 + dx, 362),
                  FramePixel(frames[2], kWidth, centres[1] - 10 + dx, 337))
            << "where the circle was, " << dx;
    EXPECT_GE(keptAt13 - keptAt9, 2) << "the new grid's picture stood for the first part";
}

// The states an empty program's first frame draws with: a software renderer
// generates (or loads) code for each. Every batch draws from where its
// buffer begins, the opaque shapes on the white pixel share their state with
// the opaque copy of the application surface, and the states are those of
// the textured program alone: a blended one for the grid's labels on their
// glyph page, one for surfaces drawn over others, one opaque, and the
// window's own pass. The grid's pixels are checked by the test above.
TEST_F(DrawingCommandsRun, AnEmptyProgramsFirstFrameDrawsWithOneStateForEachKindOfPass) {
    std::vector<PlatGpuDrawState> states;
    Draw("", nullptr, [&](int frames) {
        if (frames != 1) return;
        states.resize(64);
        states.resize(size_t(PlatGpu_DrawStates(states.data(), 64)));
    });
    struct Expected {
        bool toWindow, blended;
        uint8_t powerOfTwo;
        const char* what;
    };
    const Expected expected[] = {
        {false, false, 0, "the opaque shapes and surfaces"},
        {false, true, 3, "the labels from their 256 x 256 glyph page"},
        {false, true, 0, "the grid's surface over the room"},
        {true, false, 0, "the window's pass"},
    };
    ASSERT_EQ(states.size(), std::size(expected));
    for (size_t i = 0; i < states.size(); ++i) {
        const PlatGpuDrawState& state = states[i];
        SCOPED_TRACE(expected[i].what);
        EXPECT_EQ(state.toWindow, expected[i].toWindow);
        EXPECT_EQ(state.blend.enable, expected[i].blended);
        EXPECT_EQ(state.powerOfTwo, expected[i].powerOfTwo);
        EXPECT_EQ(state.vertexBase, 0);
        if (!state.toWindow) {
            EXPECT_EQ(state.program, states[0].program);
        }
    }
}

// Captured pictures are sprites held by variables: drawn by their frames,
// or cut to a rectangle; each capture is an entry of the image cache.
TEST_F(DrawingCommandsRun, CapturedImagesAreSpritesInVariables) {
    WritePicture(SaveArea() / "Immagini" / "verde.png", 40, 40, kGreen);
    std::map<std::string, std::string> variables;
    double entries = -1;
    const std::vector<uint8_t> frame = Draw(
        "disegna fotogramma --> (IMMAGINE: g) (FOTOGRAMMA: 0) (X: 400) (Y: 300)\n"
        "disegna fotogramma --> (IMMAGINE: c) (FOTOGRAMMA: 0) (X: 600) (Y: 300)",
        nullptr,
        [&](int frames) {
            if (frames != 10) return;
            variables = ProgramVariables();
            CInstance* controller = Rh_InstanceOf(
                Rh_Call(nullptr, nullptr, g_fn_instance_find, {RValue(double(kObjectMainCodeCtrl)), RValue(0)}));
            if (controller) entries = Rh_Real(controller, g_var_tot_mem_ris);
        },
        "g = ottieni immagine --> (NOME: \"Immagini/verde\")\n"
        "c = ottieni immagine --> (NOME: \"Immagini\\verde.png\") (FOTOGRAMMI: 0) (LARGHEZZA: 20) (ALTEZZA: 10)\n"
        "m = ottieni immagine --> (NOME: \"Immagini/nessuna\")\n"
        "b = ottieni immagine --> (NOME: \"internet/example.com/sex.png\")\n");
    Check(frame, {{420, 320, kGreen, "the loaded picture"},
                  {610, 305, kGreen, "the cut"},
                  {627, 305, kWhite, "20 wide"},
                  {610, 316, kWhite, "10 high"}});
    EXPECT_EQ(std::strtod(variables["m"].c_str(), nullptr), 6) << "a missing file gives the missing-image picture";
    EXPECT_EQ(std::strtod(variables["b"].c_str(), nullptr), 55) << "a blocked address gives its picture";
    EXPECT_EQ(entries, 4);
}

// A capture cut to a rectangle makes its sprite from a scratch copy it
// deletes, so its sprite index runs one ahead of the cache's count; the
// pictures loaded after it still go when the run ends.
TEST_F(DrawingCommandsRun, EveryPictureARunMadeGoesWhenItEnds) {
    WritePicture(SaveArea() / "Immagini" / "verde.png", 40, 40, kGreen);
    WritePicture(SaveArea() / "Immagini" / "blu.png", 40, 40, kBlue);
    const auto exists = [](double sprite) { return Rh_True(Rh_Call(nullptr, nullptr, g_fn_sprite_exists, {RValue(sprite)})); };
    std::vector<double> made;
    std::string outlived;
    bool left = false;
    ProgramRunOptions options;
    options.program = "INIZIA\nc = ottieni immagine --> (NOME: \"Immagini/verde.png\") (FOTOGRAMMI: 0) (LARGHEZZA: 20)\n"
                      "CICLO CONTINUO\ndisegna immagine --> (IMMAGINE: \"Immagini/blu\") (X: 600) (Y: 300)\n";
    options.frames = 14;
    options.out = stderr;
    options.runnerArguments = {"-game", PackAppGame()};
    options.beforeFrame = [&](int frames) {
        if (frames == 8) {
            // Whatever sprites exist past the application's own were made by the run.
            const double own = Rh_Number(Rh_GetGlobal(g_var_tot_img_ide));
            for (double sprite = own + 1; sprite <= own + 20; ++sprite)
                if (exists(sprite)) made.push_back(sprite);
            IO_OnKeyDown(27, false);
        }
        if (frames == 9) IO_OnKeyUp(27);
        if (frames == 12) {
            left = g_CurrentRoomIndex == kRoomEditor;
            for (double sprite : made) outlived += exists(sprite) ? " " + std::to_string(sprite) : "";
        }
    };
    const ProgramRunResult result = Program_Run(options);
    EXPECT_TRUE(result.messages.empty()) << (result.messages.empty() ? "" : result.messages[0]);
    EXPECT_EQ(made.size(), 2u) << "the cut and the blue picture";
    EXPECT_TRUE(left);
    EXPECT_EQ(outlived, "") << "sprites that outlived the run";
}

TEST_F(DrawingCommandsRun, TheRulersAndTheProtractorSwitchOnAndOff) {
    double rulers = -1, protractor = -1;
    Draw("disegna righelli\ndisegna goniometro --> (VISIBILE: 0)", nullptr, [&](int frames) {
        if (frames != 2) return;
        rulers = Rh_Number(Rh_GetGlobal(g_var_righelli));
        protractor = Rh_Number(Rh_GetGlobal(g_var_goniometro));
    });
    EXPECT_EQ(rulers, 1);
    EXPECT_EQ(protractor, 0);
}

// A drawing statement keeps which variable each of its labels feeds and the
// numbers its plain number texts gave; here what they were found from
// changes between two runs of the same statement, the code compiled again
// as an edit tokenized again is, and the frame must show what the statement
// says now.
TEST_F(DrawingCommandsRun, ALabelAndANumberRewrittenBetweenFramesDrawWhatTheStatementNowSays) {
    // Before the sixth frame the first label turns into the radius's (the
    // later radius wins, so X takes its default of 150) and Y's value into 612.
    int label = -1;
    const std::vector<uint8_t> frame =
        Draw("disegna cerchio --> (X: 512) (Y: 362) (RAGGIO: 10) (COLORE: 255)", nullptr, [&](int frames) {
            CInstance* controller = elements_run::Controller();
            if (!controller || frames != 6) return;
            if (label < 0) label = TokenIndex(controller, "(X:");
            if (label < 0 || Rh_String(Rh_Get(controller, g_var_tok, label + 4)) != "362") return;
            Test_RewriteToken(controller, label, Rh_Text("(RAGGIO:"));
            Test_RewriteToken(controller, label + 4, Rh_Text("612"));
        });
    ASSERT_GE(label, 0);
    Check(frame, {{512, 362, kWhite, "nothing where the statement first drew"},
                  {512, 612, kWhite, "nor at the first X"},
                  {155, 612, kRed, "the circle at the default X and the new Y"},
                  {155, 362, kWhite, "not at the first Y"}});
}

// The plan knows a number's text again by the very text the variable holds.
// Each token here is rewritten twice in one go, the code compiled again each
// time, so the first text's place is free again when the second text is
// made: a plan that did not hold its texts would meet the second one where
// the first was and take it for the text it was decided from.
TEST_F(DrawingCommandsRun, TextsRewrittenTwiceBetweenFramesAreNotTakenForTheTextsBeforeThem) {
    struct Case {
        const char* what;
        int offset;  // from the "(X:" token
        const char* between;
        const char* last;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        {"the X label turned into the radius's",
         0,
         "(Y:",
         "(RAGGIO:",
         {{512, 362, kWhite, "nothing where the statement first drew"},
          {155, 362, kRed, "the circle at the default X"}}},
        {"Y's value",
         4,
         "400",
         "612",
         {{512, 362, kWhite, "nothing at the first Y"}, {512, 612, kRed, "the circle at the last Y"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int label = -1;
        const std::vector<uint8_t> frame =
            Draw("disegna cerchio --> (X: 512) (Y: 362) (RAGGIO: 10) (COLORE: 255)", nullptr, [&](int frames) {
                CInstance* controller = elements_run::Controller();
                if (!controller || frames != 6) return;
                if (label < 0) label = TokenIndex(controller, "(X:");
                if (label < 0) return;
                Test_RewriteToken(controller, label + c.offset, Rh_Text(c.between));
                Test_RewriteToken(controller, label + c.offset, Rh_Text(c.last));
            });
        ASSERT_GE(label, 0);
        Check(frame, c.probes);
    }
}

TEST_F(DrawingCommandsRun, APlainNumberReadsTheVariableThatComesToBearItsName) {
    // From the fourth pass on a variable named "512" holds a quoted text,
    // which the argument "512" then reads: a text is no number, so X is 0.
    Check(Draw("t = t + 1\nse t > 3 allora\n512 = \"1\"\n.\n"
               "disegna cerchio --> (X: 512) (Y: 362) (RAGGIO: 10) (COLORE: 255)",
               nullptr, {}, "t = 0\n"),
          {{512, 362, kWhite, "nothing at the number's own place"}, {4, 367, kRed, "the circle at x 0"}});
}

}  // namespace
