// The editor's code box as the student sees it: the program typed into the
// real editor, its lines coloured with the functions it and its included
// files define, the bracket pair at the cursor, the markers and outlines
// over the lines, read back from the presented frame and the box's
// variables.
#include "app/editor/tests/editor_run_support.h"

namespace editor_test {
namespace {

using text_box_test::TextBoxRun;

constexpr int kLeft = 50, kTop = 50, kPitch = 7, kLine = 15;

int Red(uint32_t p) { return int(p & 0xFF); }
int Green(uint32_t p) { return int((p >> 8) & 0xFF); }
int Blue(uint32_t p) { return int((p >> 16) & 0xFF); }

// Pixels of a box of the frame for which `test` holds.
template <class Test>
int Where(const std::vector<uint8_t>& frame, int x1, int y1, int x2, int y2, Test test) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) n += test(EditorRun::Pixel(frame, x, y)) ? 1 : 0;
    return n;
}

// Character columns [from, to) of the code box's line `line` (from 1).
struct Cells {
    int x1, y1, x2, y2;
};
Cells Span(int line, int from, int to, int pitch = kPitch) {
    return {kLeft + from * pitch, kTop + kLine * (line - 1) + 1, kLeft + to * pitch - 1, kTop + kLine * line - 1};
}

std::string Names(const RValue& box, const NameIdRecord& list, const NameIdRecord& total) {
    std::string names;
    for (int k = 0; k < int(EditorRun::Var(box, total)); ++k) names += "[" + Rh_String(Rh_Get(EditorRun::Of(box), list, k)) + "]";
    return names;
}

constexpr const char* kDyslexiaOptions = "[accessiblità_editor]\r\nfont_dislessia=\"1.000000\"\r\n";

TEST_F(EditorRun, ALineIsColouredItsRedArrowMarkedAndAnOpenBlockCommentShowsInTheBoxColour) {
    for (bool dyslexia : {false, true}) {
        SCOPED_TRACE(dyslexia ? "dyslexia-friendly font" : "editor font");
        if (dyslexia) {
            // A fresh save area: the first run's work would come back.
            std::filesystem::remove_all(SaveArea());
            WriteSaveFile("opzioni.ini", kDyslexiaOptions);
        }
        std::vector<uint8_t> frame;
        Timeline t;
        t.Wait(4);
        TypeLines(t, {"disegna cerchio --> (X: 100)", "/*", "abc", ""}).Wait(3).Do([&] { frame = EditorFrame(); });
        const ProgramRunResult result = RunEditor(t.frame + 1, t);
        EXPECT_TRUE(result.messages.empty());
        ASSERT_FALSE(frame.empty());
        const int pitch = dyslexia ? 9 : 7;
        // "disegna cerchio": red glyphs over white, nothing of another hue.
        const Cells phrase = Span(1, 0, 15, pitch);
        EXPECT_EQ(Where(frame, phrase.x1, phrase.y1, phrase.x2, phrase.y2, [](uint32_t p) { return Red(p) < 250; }), 0);
        EXPECT_GT(Where(frame, phrase.x1, phrase.y1, phrase.x2, phrase.y2,
                        [](uint32_t p) { return Red(p) == 255 && Green(p) < 40 && Blue(p) < 40; }),
                  30);
        // The label's letter in orange (31192: red 216, green 121), which
        // keeps its hue over white where red and black do not.
        auto orange = [](uint32_t p) { return Red(p) > Green(p) + 40 && Green(p) > Blue(p) + 40; };
        const Cells label = Span(1, 21, 22, pitch);
        EXPECT_GT(Where(frame, label.x1, label.y1, label.x2, label.y2, orange), 5);
        EXPECT_EQ(Where(frame, phrase.x1, phrase.y1, phrase.x2, phrase.y2, orange), 0);
        // The marker over "-->": orange on the editor font's frame, blue on
        // the other, drawn at 0.75 over white.
        auto marker = [&](uint32_t p) {
            return dyslexia ? Red(p) < 110 && Blue(p) > 240 && Green(p) > 130 && Green(p) < 190
                            : Blue(p) < 110 && Red(p) > 240 && Green(p) > 130 && Green(p) < 190;
        };
        const Cells arrow = Span(1, 16, 19, pitch);
        EXPECT_GT(Where(frame, arrow.x1 - 3, arrow.y1, arrow.x2 + 8, arrow.y2 + 3, marker), 8);
        EXPECT_EQ(Where(frame, kLeft, arrow.y1, arrow.x1 - 4, arrow.y2 + 3, marker), 0) << "only over the arrow";
        // Line 3, inside the open comment: the box's green at 0.75, no black.
        const Cells inside = Span(3, 0, 3, pitch);
        EXPECT_GT(Where(frame, inside.x1, inside.y1, inside.x2, inside.y2,
                        [](uint32_t p) { return NearColour(p, 0x40A040, 16); }),
                  5);
        EXPECT_EQ(Where(frame, inside.x1, inside.y1, inside.x2, inside.y2,
                        [](uint32_t p) { return Red(p) < 40 && Green(p) < 40; }),
                  0);
    }
}

TEST_F(EditorRun, FunctionsOfTheProgramAndOfAnIncludedFileAreListedHintedAndShownRed) {
    WriteSaveFile("lib.txt", "definisci funzione cuoci argomenti (tempo: 5)\r\nINIZIA\r\n");
    std::vector<uint8_t> frame;
    std::string functions, hint;
    double newCode = -1;
    Timeline t;
    t.Wait(4);
    TypeLines(t, {"includi \"lib.txt\"", "definisci funzione saluta argomenti (nome: \"Ada\") (volte: 1)",
                  "saluta (nome: \"Bo\")", "cuoci (tempo: 3)"})
        .Wait(3)
        .Do([&] {
            frame = EditorFrame();
            functions = Names(Box(), g_var_funzione_ctext, g_var_tot_funz_ctext);
            for (int k = 0; k < int(Var(Box(), g_var_tot_funz_ctext)); ++k)
                if (Rh_String(Rh_Get(Of(Box()), g_var_funzione_ctext, k)) == "saluta ")
                    hint = Rh_String(Rh_Get(Of(Box()), g_var_suggerimento, k));
            newCode = Var(Box(), g_var__new_code);
        });
    RunEditor(t.frame + 1, t);
    EXPECT_EQ(functions, "[cuoci ][saluta ]");
    EXPECT_EQ(hint, "(nome:) (volte:) ");
    EXPECT_EQ(newCode, 0);
    ASSERT_FALSE(frame.empty());
    for (int line : {3, 4}) {
        const Cells call = Span(line, 0, line == 3 ? 6 : 5);
        EXPECT_GT(Where(frame, call.x1, call.y1, call.x2, call.y2,
                        [](uint32_t p) { return Red(p) == 255 && Green(p) < 40 && Blue(p) < 40; }),
                  20)
            << "line " << line;
    }
}

TEST_F(EditorRun, AMissingIncludedFileAddsNothingAndAsksForExactlyOneMoreScan) {
    std::vector<double> requests;
    std::string cached, content, functions;
    Timeline t;
    t.Wait(4);
    // Typed text alone presses no key: the scan runs on the Enter.
    t.Type("includi \"manca.txt\"").Do([] { TextBoxRun::Key(SDL_SCANCODE_RETURN, true); });
    for (int k = 0; k < 5; ++k)
        t.Do([&requests, k] {
            if (k == 0) TextBoxRun::Key(SDL_SCANCODE_RETURN, false);
            requests.push_back(Var(Box(), g_var__new_code));
        });
    t.Type("definisci funzione a").Tap(SDL_SCANCODE_END).Wait(2).Do([&] {
        cached = Rh_String(Rh_Get(Of(Box()), g_var_includi, 0));
        content = Rh_String(Rh_Get(Of(Box()), g_var_includi_cont, 0));
        functions = Names(Box(), g_var_funzione_ctext, g_var_tot_funz_ctext);
    });
    RunEditor(t.frame + 1, t);
    EXPECT_EQ(cached, "manca.txt");
    EXPECT_EQ(content, "");
    EXPECT_EQ(functions, "[a]");
    // The scan that met the name asked for one more; that one asked for none.
    EXPECT_EQ(requests, (std::vector<double>{0, 1, 0, 0, 0}));
}

// The boxes are drawn in the box's alpha, 0.75, over the white page: cyan
// (16776960) shows as red 64, green and blue 255.
bool Cyan(uint32_t p) { return Red(p) < 90 && Green(p) > 215 && Blue(p) > 215; }
// The missing-partner box, red at its top shading to orange (red 255,
// green 160, blue 64) at its bottom.
bool Warm(uint32_t p) { return Red(p) > 240 && Blue(p) < 130 && Green(p) < 200; }

TEST_F(EditorRun, TheBracketAtTheCursorAndItsPartnerThreeLinesLowerAreBoxedAndAnUnmatchedOneMarksTheLastLine) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool partner;
    };
    for (const Case& c : {Case{"paired", {"a {", "b", "c", "d }"}, true}, Case{"unmatched", {"a {", "b", "c", "ddd"}, false}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(SaveArea());
        std::vector<uint8_t> before, frame;
        Timeline t;
        t.Wait(4);
        TypeLines(t, c.lines).Wait(2).Do([&] { before = EditorFrame(); });
        // Onto the "{": up three lines, to the line's start, two to the right.
        for (int k = 0; k < 3; ++k) t.Tap(SDL_SCANCODE_UP);
        t.Tap(SDL_SCANCODE_HOME).Tap(SDL_SCANCODE_RIGHT).Tap(SDL_SCANCODE_RIGHT).Wait(2).Do([&] { frame = EditorFrame(); });
        RunEditor(t.frame + 1, t);
        ASSERT_FALSE(frame.empty());
        // The cursor's box: the first line's first character counts twice,
        // so it stands one character right of the "{" (x 70 to 78).
        EXPECT_GT(Where(frame, 68, 48, 80, 70, Cyan), 60);
        EXPECT_EQ(Where(before, 45, 45, 200, 120, Cyan), 0) << "nothing while the cursor is at the end";
        // Line 4: the partner box behind "}" (x 63 to 71), or the red one
        // at the width of the last line (21 pixels from the box's left).
        if (c.partner) {
            EXPECT_GT(Where(frame, 62, 93, 72, 115, Cyan), 60);
            EXPECT_EQ(Where(frame, 45, 45, 200, 120, Warm), 0);
        } else {
            EXPECT_EQ(Where(frame, 45, 80, 200, 120, Cyan), 0);
            EXPECT_GT(Where(frame, 62, 93, 72, 115, Warm), 60);
        }
    }
}

TEST_F(EditorRun, TheSelectedTextIsOutlinedWhereverItStandsInTheBox) {
    std::vector<uint8_t> frame, unselected;
    Timeline t;
    t.Wait(4);
    TypeLines(t, {"ab cd", "xab ab"}).Wait(2).Do([&] { unselected = EditorFrame(); });
    t.Tap(SDL_SCANCODE_LEFT, false, true).Tap(SDL_SCANCODE_LEFT, false, true).Wait(2).Do([&] { frame = EditorFrame(); });
    RunEditor(t.frame + 1, t);
    ASSERT_FALSE(frame.empty());
    // The outline: the box's green at 0.5, one pixel wide, from 7 pixels
    // left of the occurrence's second character to 14 further, rows 1 to 14.
    auto rim = [](uint32_t p) { return NearColour(p, 0x80C080, 24); };
    struct Occurrence {
        int line, column;
    };
    for (const Occurrence o : {Occurrence{1, 0}, Occurrence{2, 1}}) {
        const int x1 = kLeft + o.column * kPitch, y = kTop + kLine * (o.line - 1);
        EXPECT_GE(Where(frame, x1, y + 1, x1 + 14, y + 1, rim), 12) << "top of line " << o.line;
        EXPECT_GE(Where(frame, x1, y + 2, x1, y + 13, rim), 10) << "left side of line " << o.line;
        EXPECT_EQ(Where(unselected, x1, y + 1, x1 + 14, y + 1, rim), 0);
    }
    EXPECT_EQ(Where(frame, kLeft + 3 * kPitch, kTop + 1, kLeft + 3 * kPitch, kTop + 13, rim), 0) << "not around \"cd\"";
}

}  // namespace
}  // namespace editor_test
