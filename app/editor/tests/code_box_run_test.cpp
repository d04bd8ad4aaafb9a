// The editor's code box as the student sees it: the program typed into the
// real editor, its lines coloured with the functions it and its included
// files define, the bracket pair at the cursor, the markers and outlines
// over the lines, read back from the presented frame and the box's
// variables.
#include <functional>

#include "app/compiled_code.h"
#include "app/editor/tests/editor_run_support.h"
#include "app/widgets/text_box.h"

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

// A line far wider than the box, shown from its middle: the box draws only
// the characters in view, and the page shows byte for byte what the whole
// line drawn would, coloured, marked and outlined, after a key typed there
// and with the font of either kind.
TEST_F(EditorRun, ALongLineShownFromItsMiddleLooksAsTheWholeLineDrawnWould) {
    std::string line;
    for (int k = 0; line.size() < 6000; ++k)
        line += "disegna cerchio --> (X: " + std::to_string(k) + ") (TESTO: \"a < x > b\") se y = 1 debug {ab} ";
    line += "// fine";
    const std::string text = "definisci funzione ab argomenti (x: 1)\n" + line + "\n/* sotto */";
    for (bool dyslexia : {false, true}) {
        SCOPED_TRACE(dyslexia ? "dyslexia-friendly font" : "editor font");
        std::vector<uint8_t> frames[2][2];
        for (int run = 0; run < 2; ++run) {
            std::filesystem::remove_all(SaveArea());
            if (dyslexia) WriteSaveFile("opzioni.ini", kDyslexiaOptions);
            Tb_DrawShownOnly(run == 0);
            Timeline t;
            t.Wait(4).Do([&] { SetText(Box(), text); }, 3).Do([&] {
                SetVar(Box(), g_var_cursor_position, double(text.find("(X: 40)")));
            });
            t.Type("Z").Wait(3).Do([&] { frames[run][0] = EditorFrame(); });
            // A word selected: its outlines over every occurrence in view.
            t.Tap(SDL_SCANCODE_RIGHT, true, true).Wait(3).Do([&] { frames[run][1] = EditorFrame(); });
            RunEditor(t.frame + 1, t);
        }
        Tb_DrawShownOnly(true);
        for (int k = 0; k < 2; ++k) {
            ASSERT_FALSE(frames[0][k].empty());
            EXPECT_TRUE(frames[0][k] == frames[1][k]) << "picture " << k;
            // The long line's row, scrolled: red phrases and orange labels.
            const int row = kTop + kLine + 1;
            EXPECT_GT(Where(frames[0][k], kLeft, row, kLeft + 700, row + 13,
                            [](uint32_t p) { return Red(p) == 255 && Green(p) < 40 && Blue(p) < 40; }),
                      100);
            EXPECT_GT(Where(frames[0][k], kLeft, row, kLeft + 700, row + 13,
                            [](uint32_t p) { return Red(p) > Green(p) + 40 && Green(p) > Blue(p) + 40; }),
                      20);
        }
        EXPECT_FALSE(frames[0][0] == frames[0][1]) << "the selection shows";
    }
}

}  // namespace
}  // namespace editor_test

namespace editor_test {
namespace {

// The menu's buttons in the order they stand, with their final offsets.
struct MenuButton {
    const char* name;
    int object;
    int offset;
};
constexpr MenuButton kMenu[] = {
    {"cut", 11, 0}, {"copy", 10, 50}, {"paste", 12, 100}, {"upper case", 0, 150}, {"lower case", 3, 200}};

CInstance* OnlyInstance(int object) {
    CInstance* found = nullptr;
    int count = 0;
    Ed_ForEach(EditorRun::Editor(), object, [&](CInstance* w) {
        found = w;
        ++count;
    });
    return count == 1 ? found : nullptr;
}
int Instances(int object) {
    int count = 0;
    Ed_ForEach(EditorRun::Editor(), object, [&](CInstance*) { ++count; });
    return count;
}

void RightPress(int x, int y) {
    TextBoxRun::Move(x, y);
    PushedEvents_MouseButton(g_hWnd, SDL_BUTTON_RIGHT, true, x, y);
}
void RightRelease(int x, int y) { PushedEvents_MouseButton(g_hWnd, SDL_BUTTON_RIGHT, false, x, y); }

// Types "Abc DeF", selects "DeF" from its end and opens the menu at (100, 60).
Timeline& OpenMenuOverSelection(Timeline& t) {
    t.Wait(4).Type("Abc DeF");
    for (int k = 0; k < 3; ++k) t.Tap(SDL_SCANCODE_LEFT, false, true);
    return t.Do([] { TextBoxRun::Move(100, 60); }, 2).Do([] { RightPress(100, 60); }).Do([] { RightRelease(100, 60); });
}

TEST_F(EditorRun, TheMenuButtonsCutCopyPasteAndChangeCaseThroughTheClipboardAndCloseOnARelease) {
    struct Case {
        const MenuButton& button;
        const char* text;
        const char* clipboard;
    };
    const Case cases[] = {{kMenu[0], "Abc ", "DeF"},
                          {kMenu[1], "Abc DeF", "DeF"},
                          {kMenu[2], "Abc XYDeF", "XY"},
                          {kMenu[3], "Abc DEF", "XY"},
                          {kMenu[4], "Abc def", "XY"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button.name);
        std::filesystem::remove_all(SaveArea());
        std::string text, clipboard;
        int left = -1;
        Timeline t;
        t.Do([] { Builtin("clipboard_set_text", {Rh_Text("XY")}); });
        OpenMenuOverSelection(t).Wait(9);
        const int x = 120, y = 60 + c.button.offset + 20;
        t.Do([=] { Press(x, y); }).Wait(2).Do([=] { Release(x, y); }).Wait(3).Do([&] {
            text = Shown();
            clipboard = Rh_String(Builtin("clipboard_get_text"));
            left = 0;
            for (const MenuButton& b : kMenu) left += Instances(b.object);
        });
        RunEditor(t.frame + 1, t);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(clipboard, c.clipboard);
        EXPECT_EQ(left, 0) << "the release closes the menu";
    }
}

TEST_F(EditorRun, TheMenuOpensAtThePointerClampedUnfoldsInEightStepsGreysWithoutSelectionAndNotOverTheToolbar) {
    struct Place {
        double x, y, ystart, alpha, blend;
    };
    std::vector<Place> unfolded, clamped, plain;
    std::vector<double> anchor;
    int overToolbar = -1;
    auto look = [](std::vector<Place>& into) {
        into.clear();
        for (const MenuButton& b : kMenu) {
            CInstance* w = OnlyInstance(b.object);
            if (!w) return;
            into.push_back({Rh_Number(Rh_GetBuiltin(w, g_var_x)), Rh_Number(Rh_GetBuiltin(w, g_var_y)),
                            Rh_Number(Rh_GetBuiltin(w, g_var_ystart)), Rh_Number(Rh_GetBuiltin(w, g_var_image_alpha)),
                            Rh_Number(Rh_GetBuiltin(w, g_var_image_blend))});
        }
    };
    Timeline t;
    OpenMenuOverSelection(t).Wait(8).Do([&] { look(unfolded); });
    // The pointer rests on a button, which shows the arrow until the menu
    // closes: a click closes it first.
    t.Do([] { Press(600, 400); }).Do([] { Release(600, 400); }, 2);
    t.Do([] { TextBoxRun::Move(1250, 650); }, 2).Do([] { RightPress(1250, 650); }).Do([] { RightRelease(1250, 650); });
    t.Wait(2).Do([&] {
        look(clamped);
        anchor = {Var(Box(), g_var_xm), Var(Box(), g_var_ym)};
    });
    // Without a selection the buttons that need one grey themselves.
    t.Do([] { Press(600, 400); }).Do([] { Release(600, 400); }, 2);
    t.Tap(SDL_SCANCODE_END).Do([] { TextBoxRun::Move(100, 60); }, 2).Do([] { RightPress(100, 60); });
    t.Do([] { RightRelease(100, 60); }).Wait(9).Do([&] { look(plain); });
    t.Do([] { TextBoxRun::Move(300, 20); }, 2).Do([] { RightPress(300, 20); }).Do([] { RightRelease(300, 20); });
    t.Wait(2).Do([&] {
        overToolbar = 0;
        for (const MenuButton& b : kMenu) overToolbar += Instances(b.object);
    });
    RunEditor(t.frame + 1, t);

    ASSERT_EQ(unfolded.size(), 5u);
    for (size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(kMenu[k].name);
        EXPECT_EQ(unfolded[k].x, 100);
        EXPECT_EQ(unfolded[k].ystart, 60);
        EXPECT_EQ(unfolded[k].y, 60 + kMenu[k].offset);
        EXPECT_EQ(unfolded[k].alpha, 1);
        EXPECT_EQ(unfolded[k].blend, 16777215);
    }
    EXPECT_EQ(anchor, (std::vector<double>{1100, 500}));
    ASSERT_EQ(clamped.size(), 5u);
    EXPECT_EQ(clamped[0].x, 1100);
    EXPECT_EQ(clamped[0].ystart, 500);
    ASSERT_EQ(plain.size(), 5u);
    for (size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(kMenu[k].name);
        const bool paste = kMenu[k].object == 12;
        EXPECT_EQ(plain[k].alpha, paste ? 1 : 0.5);
        EXPECT_EQ(plain[k].blend, paste ? 16777215 : 12632256);
    }
    EXPECT_EQ(overToolbar, 0) << "a right press over the toolbar closes the menu and opens none";
}

}  // namespace
}  // namespace editor_test

namespace editor_test {
namespace {

// A program of 40 lines: the two section words and 38 discs.
std::vector<std::string> FortyLines() {
    std::vector<std::string> lines = {"INIZIA", "CICLO CONTINUO"};
    for (int k = 3; k <= 40; ++k)
        lines.push_back("disegna cerchio --> (X: " + std::to_string(10 * k) + ") (Y: 100) (RAGGIO: 5) (COLORE: rosso)");
    return lines;
}
std::string Lines(const std::vector<std::string>& lines, const char* end) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? end : "") + lines[i];
    return text;
}

struct Tab {
    double x, y, index, yscale;
};
std::vector<Tab> Tabs() {
    std::vector<Tab> tabs;
    Ed_ForEach(EditorRun::Editor(), kObjectScheda, [&](CInstance* w) {
        tabs.push_back({Rh_Number(Rh_GetBuiltin(w, g_var_x)), Rh_Number(Rh_GetBuiltin(w, g_var_y)), Rh_Real(w, g_var_index),
                        Rh_Number(Rh_GetBuiltin(w, g_var_image_yscale))});
    });
    std::sort(tabs.begin(), tabs.end(), [](const Tab& a, const Tab& b) { return a.index < b.index; });
    return tabs;
}

TEST_F(EditorRun, EnterInTheMiddleOfAFullBoxMovesLine40ToANewSlideWithTwoTabsAndF5RunsEveryLine) {
    const std::vector<std::string> lines = FortyLines();
    std::string shown, second, code;
    std::vector<Tab> tabs;
    double slides = 0, index = 0;
    Timeline t;
    t.Wait(4).Do([&] { SetText(Box(), Lines(lines, "\n")); }, 3);
    // From the end of line 40 up to the end of line 20.
    for (int k = 0; k < 20; ++k) t.Tap(SDL_SCANCODE_UP);
    t.Tap(SDL_SCANCODE_END).Tap(SDL_SCANCODE_RETURN).Wait(3).Do([&] {
        shown = Shown();
        second = Rh_String(Rh_Get(Editor(), g_var_slide_text, 2));
        slides = Rh_Real(Editor(), g_var_n_slide);
        index = Rh_Real(Editor(), g_var_slide_index);
        tabs = Tabs();
    });
    t.Do([] { Key(SDL_SCANCODE_F5, true); }).Do([] { Key(SDL_SCANCODE_F5, false); }).Wait(12).Do([&] {
        code = SaveFile("code.txt");
    });
    RunEditor(t.frame + 1, t);

    std::vector<std::string> expected(lines.begin(), lines.begin() + 20);
    expected.push_back("\t\t\t");
    expected.insert(expected.end(), lines.begin() + 20, lines.begin() + 39);
    EXPECT_EQ(shown, Lines(expected, "\n"));
    EXPECT_EQ(second, lines[39] + "\n");
    EXPECT_EQ(slides, 2);
    EXPECT_EQ(index, 1);
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0].x, 1280);
    EXPECT_EQ(tabs[0].y, 50);
    EXPECT_EQ(tabs[1].x, 1280);
    EXPECT_EQ(tabs[1].y, 190);
    expected.push_back(lines[39]);
    EXPECT_EQ(code, Lines(expected, "\r\n") + "\r\n");
}

TEST_F(EditorRun, EnterOnLine40ShowsTheNextSlideAndTab1BringsBackTheFirstWithItsCursorAtTheEndAndNoUndo) {
    const std::vector<std::string> lines = FortyLines();
    std::string onSlide2, onSlide1, afterUndo, again;
    double cursorY = -1, cursorOn2 = -1, cursorOn1 = -1, index2 = 0, index1 = 0, cursorAgain = -1;
    Timeline t;
    t.Wait(4).Do([&] { SetText(Box(), Lines(lines, "\n")); }, 3).Do([&] { cursorY = Rh_Number(Rh_GetGlobal(g_var_cursor_y)); });
    t.Tap(SDL_SCANCODE_RETURN).Wait(3).Do([&] {
        onSlide2 = Shown();
        cursorOn2 = Var(Box(), g_var_cursor_position);
        index2 = Rh_Real(Editor(), g_var_slide_index);
    });
    t.Do([] { Press(1290, 80); }).Do([] { Release(1290, 80); }, 3).Do([&] {
        onSlide1 = Shown();
        cursorOn1 = Var(Box(), g_var_cursor_position);
        index1 = Rh_Real(Editor(), g_var_slide_index);
    });
    t.Tap(SDL_SCANCODE_Z, true).Wait(2).Do([&] { afterUndo = Shown(); });
    // The shown slide's own tab: the text stays, the cursor goes to its end.
    t.Tap(SDL_SCANCODE_HOME, true).Do([] { Press(1290, 80); }).Do([] { Release(1290, 80); }, 3).Do([&] {
        again = Shown();
        cursorAgain = Var(Box(), g_var_cursor_position);
    });
    RunEditor(t.frame + 1, t);

    EXPECT_EQ(cursorY, 585);
    EXPECT_EQ(index2, 2);
    EXPECT_EQ(onSlide2, lines[39] + "\n");
    EXPECT_EQ(cursorOn2, 1);
    EXPECT_EQ(index1, 1);
    const std::string first = Lines(std::vector<std::string>(lines.begin(), lines.begin() + 39), "\n") + "\n\t\t\t";
    EXPECT_EQ(onSlide1, first);
    EXPECT_EQ(cursorOn1, double(first.size()) + 1);
    EXPECT_EQ(afterUndo, first) << "the undo reaches no other slide";
    EXPECT_EQ(again, first);
    EXPECT_EQ(cursorAgain, double(first.size()) + 1);
}

// The slide shown and the editor's copy of the program's text (`message_box`)
// take the box's text in the very step that changes it, before any end step
// or draw of its frame: a page that copied them there would hold them a frame
// late, and not at all in a frame that is not drawn.
TEST_F(EditorRun, TheShownSlideAndTheEditorsCopyHoldTheBoxsTextRightAfterTheStepThatChangedIt) {
    struct Case {
        const char* what;
        std::function<void(CInstance* box)> change;
        const char* shown;  // the box's text after it, also the slide shown's
        const char* first;  // slide 1's text after it
    };
    const Case cases[] = {
        {"characters typed",
         [](CInstance* box) {
             Rh_SetBuiltin(box, g_var_keyboard_string, Rh_Text("scrivi 1"));
             Tb_Step(box, box);
         },
         "scrivi 1", "scrivi 1"},
        {"more characters typed after them",
         [](CInstance* box) {
             Rh_SetBuiltin(box, g_var_keyboard_string, Rh_Text("\ndisegna"));
             Tb_Step(box, box);
         },
         "scrivi 1\ndisegna", "scrivi 1\ndisegna"},
        {"a text handed to the box, as the palette hands it",
         [](CInstance* box) {
             SetText(Box(), "INIZIA\nscrivi 2");
             Tb_Step(box, box);
         },
         "INIZIA\nscrivi 2", "INIZIA\nscrivi 2"},
        {"the press of the second slide's tab",
         [](CInstance*) {
             Rh_Set(Editor(), g_var_n_slide, RValue(2));
             Rh_Set(Editor(), g_var_slide_text, Rh_Text("scrivi 3"), 2);
             Ed_CreateTab(Editor(), 1);
             CInstance* tab = Rh_InstanceOf(Ed_CreateTab(Editor(), 2));
             ASSERT_NE(tab, nullptr);
             kxl_Object_scheda_Mouse_4(tab, tab, nullptr, nullptr);
         },
         "scrivi 3", "INIZIA\nscrivi 2"},
    };
    struct Seen {
        std::string box, copy, slide, first;
    };
    std::vector<Seen> seen;
    Timeline t;
    t.Wait(4).Do([] { Move(600, 300); }, 4).Do([&] {
        CInstance* box = Of(Box());
        ASSERT_NE(box, nullptr);
        for (const Case& c : cases) {
            c.change(box);
            const int shown = int(Rh_Real(Editor(), g_var_slide_index));
            seen.push_back({Shown(), Rh_String(Rh_Get(Editor(), g_var_message_box)),
                            Rh_String(Rh_Get(Editor(), g_var_slide_text, shown)),
                            Rh_String(Rh_Get(Editor(), g_var_slide_text, 1))});
        }
    });
    RunEditor(t.frame + 1, t);
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t k = 0; k < seen.size(); ++k) {
        SCOPED_TRACE(cases[k].what);
        EXPECT_EQ(seen[k].box, cases[k].shown);
        EXPECT_EQ(seen[k].copy, cases[k].shown);
        EXPECT_EQ(seen[k].slide, cases[k].shown);
        EXPECT_EQ(seen[k].first, cases[k].first);
    }
}

// Enter on the 40th line shows the next slide, which the box takes at its
// next step: in every frame meanwhile each slide keeps its own text, and the
// crash copy on disk never holds the first slide twice (the text the box
// still holds is the first slide's, not the one shown from then on).
TEST_F(EditorRun, EnterOnLine40LeavesEachSlideItsOwnTextInEveryFrameAndInTheCrashCopy) {
    const std::vector<std::string> lines = FortyLines();
    const std::string first = Lines(std::vector<std::string>(lines.begin(), lines.begin() + 39), "\n") + "\n\t\t\t";
    struct Seen {
        double slides = 0;
        std::string second, copy;
    };
    std::vector<Seen> seen;
    Timeline t;
    t.Wait(4).Do([&] { SetText(Box(), Lines(lines, "\n")); }, 3);
    t.Do([] { Key(SDL_SCANCODE_RETURN, true); });
    for (int k = 0; k < 6; ++k)
        t.Do([&, k] {
            if (k == 0) Key(SDL_SCANCODE_RETURN, false);
            const double slides = Rh_Real(Editor(), g_var_n_slide);
            seen.push_back({slides, slides >= 2 ? Rh_String(Rh_Get(Editor(), g_var_slide_text, 2)) : "",
                            SaveFile("backup.txt")});
        });
    RunEditor(t.frame + 1, t);
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen.back().slides, 2) << "the Enter made the second slide";
    std::string crlf;
    for (char ch : Ed_JoinTexts({first, lines[39] + "\n"}))
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_EQ(seen.back().copy, crlf);
    for (size_t k = 0; k < seen.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k) + " after the Enter");
        if (seen[k].slides >= 2) {
            EXPECT_EQ(seen[k].second, lines[39] + "\n");
        }
        size_t starts = 0;
        for (size_t at = seen[k].copy.find("INIZIA"); at != std::string::npos; at = seen[k].copy.find("INIZIA", at + 1))
            ++starts;
        EXPECT_LE(starts, 1u) << seen[k].copy.substr(0, 200);
    }
}

// Text past a slide's 40 lines, pasted or set from outside as the palette
// sets it, goes on to the next slides whole: each keeps 39 lines and an
// empty 40th, the rest moves to the top of the next one, slides and tabs are
// made as needed, and the box shows the slide where the cursor stands.
std::string NumberedText(int from, int to, const char* prefix = "riga ") {
    std::string text;
    for (int k = from; k <= to; ++k) text += prefix + std::to_string(k) + "\n";
    return text;
}

struct OverflowCase {
    const char* name;
    std::string before;  // the box's text, the cursor at `cursor`
    double cursor;
    std::string pasted;  // pasted with Ctrl+V; empty: `before` is the text set from outside
    std::vector<std::string> slides;
    double shown, cursorAfter;
};
class OverflowRun : public EditorRun, public ::testing::WithParamInterface<OverflowCase> {};

TEST_P(OverflowRun, TextPastASlideGoesWholeToTheNextSlidesMadeAsNeeded) {
    const OverflowCase& c = GetParam();
    std::vector<std::string> slides;
    std::vector<Tab> tabs;
    std::string shown, copy;
    double index = 0, cursor = 0;
    Timeline t;
    t.Wait(4);
    if (c.pasted.empty()) {
        t.Do([&] { SetText(Box(), c.before); }, 3);
    } else {
        t.Do([&] {
            SetText(Box(), c.before);
            SetVar(Box(), g_var_cursor_special, 1);
            SetVar(Box(), g_var_cursor_position, c.cursor);
        }, 3);
        t.Do([&] { Builtin("clipboard_set_text", {Rh_Text(c.pasted)}); });
        t.Tap(SDL_SCANCODE_V, true);
    }
    t.Wait(3).Do([&] {
        for (int k = 1; k <= int(Rh_Real(Editor(), g_var_n_slide)); ++k)
            slides.push_back(Rh_String(Rh_Get(Editor(), g_var_slide_text, k)));
        index = Rh_Real(Editor(), g_var_slide_index);
        shown = Shown();
        cursor = Var(Box(), g_var_cursor_position);
        tabs = Tabs();
        copy = SaveFile("backup.txt");
    });
    RunEditor(t.frame + 1, t);
    std::string whole = c.before;
    whole.insert(std::min(whole.size(), size_t(std::max(c.cursor, 1.0)) - 1), c.pasted);
    std::string crlf;
    for (char ch : whole) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_EQ(copy, crlf) << "nothing is cut";
    ASSERT_EQ(slides.size(), c.slides.size());
    // The slide shown is what the box holds.
    for (size_t k = 0; k < slides.size(); ++k)
        EXPECT_EQ(k + 1 == size_t(index) ? shown : slides[k], c.slides[k]) << "slide " << k + 1;
    EXPECT_EQ(index, c.shown);
    EXPECT_EQ(cursor, c.cursorAfter);
    ASSERT_EQ(tabs.size(), c.slides.size());
    for (size_t k = 0; k < tabs.size(); ++k) EXPECT_EQ(tabs[k].index, double(k + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverflowRun,
    ::testing::Values(
        OverflowCase{"OneHundredTwentyLinesPastedIntoAnEmptyBox", "", 1, NumberedText(1, 120),
                     {NumberedText(1, 39), NumberedText(40, 78), NumberedText(79, 117), NumberedText(118, 120)}, 4,
                     double(NumberedText(118, 120).size()) + 1},
        OverflowCase{"FiveLinesPastedInTheMiddleOf38", NumberedText(1, 38), double(NumberedText(1, 20).size()) + 1,
                     NumberedText(1, 5, "nuova "),
                     {NumberedText(1, 20) + NumberedText(1, 5, "nuova ") + NumberedText(21, 34), NumberedText(35, 38)}, 1,
                     double((NumberedText(1, 20) + NumberedText(1, 5, "nuova ")).size()) + 1},
        OverflowCase{"ALineWithoutItsEndPastedAtAFullSlidesEnd", NumberedText(1, 39), double(NumberedText(1, 39).size()) + 1,
                     "ultima\nriga", {NumberedText(1, 39), "ultima\nriga"}, 2, 12},
        OverflowCase{"OneHundredLinesSetFromOutside", NumberedText(1, 100), 0, "",
                     {NumberedText(1, 39), NumberedText(40, 78), NumberedText(79, 100)}, 3, double(NumberedText(79, 100).size()) + 1}),
    [](const ::testing::TestParamInfo<OverflowCase>& info) { return std::string(info.param.name); });

// Edits that reach other slides, undone and redone one at a time: a text
// of 45 lines set from outside (two slides), then 60 lines pasted at its
// end (two more). Each undo gives back every slide, their count, the slide
// shown and the tabs as they stood before the edit, and the crash copy with
// them; each redo the state after it.
TEST_F(EditorRun, EachEditAcrossSlidesIsOneUndoStepForEverySlideAndRedoesWhole) {
    struct Program {
        std::vector<std::string> slides;
        double shown = 0;
        size_t tabs = 0;
        std::string copy;
    };
    auto now = [this] {
        Program p;
        for (int k = 1; k <= int(Rh_Real(Editor(), g_var_n_slide)); ++k)
            p.slides.push_back(k == int(Rh_Real(Editor(), g_var_slide_index)) ? Shown()
                                                                           : Rh_String(Rh_Get(Editor(), g_var_slide_text, k)));
        p.shown = Rh_Real(Editor(), g_var_slide_index);
        p.tabs = Tabs().size();
        p.copy = SaveFile("backup.txt");
        return p;
    };
    std::vector<Program> seen;
    auto look = [&] { seen.push_back(now()); };
    Timeline t;
    t.Wait(4).Do(look).Do([&] { SetText(Box(), NumberedText(1, 45)); }, 3).Do(look);
    t.Do([&] { Builtin("clipboard_set_text", {Rh_Text(NumberedText(1, 60, "nuova "))}); });
    t.Tap(SDL_SCANCODE_V, true).Wait(3).Do(look);
    for (bool undo : {true, true, false, false}) t.Tap(undo ? SDL_SCANCODE_Z : SDL_SCANCODE_Y, true).Wait(3).Do(look);
    RunEditor(t.frame + 1, t);
    ASSERT_EQ(seen.size(), 7u);
    const Program &empty = seen[0], &set = seen[1], &pasted = seen[2];
    EXPECT_EQ(set.slides.size(), 2u);
    EXPECT_EQ(pasted.slides.size(), 3u);
    EXPECT_EQ(pasted.copy.size(), set.copy.size() + NumberedText(1, 60, "nuova ").size() + 60);
    const char* after[] = {"the paste undone", "the text set undone", "the text set redone", "the paste redone"};
    const Program* want[] = {&set, &empty, &set, &pasted};
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(after[k]);
        const Program& got = seen[3 + k];
        EXPECT_EQ(got.slides, want[k]->slides);
        EXPECT_EQ(got.shown, want[k]->shown);
        EXPECT_EQ(got.tabs, want[k]->tabs);
        EXPECT_EQ(got.copy, want[k]->copy);
    }
}

TEST_F(EditorRun, FiveSlidesStandTheirTabsInAShrunkColumn) {
    std::string copy;
    for (int k = 1; k <= 160; ++k) copy += (k > 1 ? "\r\n" : "") + ("// riga " + std::to_string(k));
    WriteSaveFile("backup.txt", copy);
    WriteSaveFile("setting.ini", "[Orvena]\r\nprima_volta=\"0\"\r\nCrash=\"1.000000\"\r\n");
    std::vector<Tab> tabs;
    Timeline t;
    t.Wait(6).Do([&] { tabs = Tabs(); });
    RunEditor(t.frame + 1, t);
    ASSERT_EQ(tabs.size(), 5u);
    const double column[] = {50, 169, 288, 407, 526};
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_DOUBLE_EQ(tabs[k].y, column[k]) << "tab " << k + 1;
        EXPECT_FLOAT_EQ(float(tabs[k].yscale), 0.6f) << "tab " << k + 1;  // the runtime keeps scales as floats
    }
}

}  // namespace
}  // namespace editor_test

namespace editor_test {
namespace {

// The scan of the code box on a program text, called as the draw event
// calls it, between two frames of the real editor.
TEST_F(EditorRun, TheCodeScanFindsNamesHintsAndIncludesAsTheTokensFall) {
    struct Case {
        const char* what;
        const char* before;  // scanned first, when not null
        const char* text;
        const char* functions;
        const char* externals;
        const char* hint;     // of the first function
        const char* include;  // the cached name at token 0, when not null
    };
    const Case cases[] = {
        {"a name keeps its blank", nullptr, "definisci funzione a b", "[a ]", "", "", nullptr},
        {"underscores read as blanks", nullptr, "definisci funzione tre_passi x", "[tre passi ]", "", "", nullptr},
        {"a brace right after the name stays", nullptr, "definisci funzione f{", "[f{]", "", "", nullptr},
        {"a semicolon joins tokens", nullptr, "definisci funzione f;g h", "[f;g ]", "", "", nullptr},
        {"a quoted name keeps its blanks", nullptr, "definisci funzione \"due parole\" x", "[due parole]", "", "", nullptr},
        {"no definition keeps the lists", "definisci funzione a b", "niente qui", "[a ]", "", "", nullptr},
        {"an external call text is cut before its arrow", nullptr,
         "importa funzione esterna x (TESTO: \"somma --> (A: 1)\")", "", "[somma ]", "", nullptr},
        {"no TESTO, no external", nullptr, "importa funzione esterna x y", "", "", "", nullptr},
        {"an external keyword as the last token reads the empty text", nullptr, "TESTO\nimporta funzione esterna", "",
         "[]", "", nullptr},
        {"argomenti without parentheses", nullptr, "definisci funzione f argomenti a: 1\n", "[f ]", "",
         "(argomenti a:) ", nullptr},
        {"suggerimento with a quoted text", nullptr, "definisci funzione f suggerimento \"dice ciao\"\n", "[f ]", "",
         "dice ciao", nullptr},
        {"a # ends the hint", nullptr, "definisci funzione f argomenti (a: 1) # (b: 2)\n", "[f ]", "", "(a:) ", nullptr},
        {"an unquoted include name runs across a line feed", nullptr, "includi lib\nx", "", "", "", "lib\nx.txt"},
    };
    std::vector<std::string> seen;
    Timeline t;
    t.Wait(4).Do([&] {
        CInstance* box = Of(Box());
        for (const Case& c : cases) {
            for (const char* text : {c.before, c.text}) {
                if (!text) continue;
                Rh_Set(Editor(), g_var_message_box, Rh_Text(text));
                Tb_CodeScan(box, box, Editor());
            }
            std::string s = Names(Box(), g_var_funzione_ctext, g_var_tot_funz_ctext) + "|" +
                            Names(Box(), g_var_funzione_esterna_ctext, g_var_tot_funz_ext_ctext) + "|" +
                            (Var(Box(), g_var_tot_funz_ctext) > 0 ? Rh_String(Rh_Get(box, g_var_suggerimento, 0)) : "");
            if (c.include) s += "|" + Rh_String(Rh_Get(box, g_var_includi, 0));
            seen.push_back(s);
            // The next case starts from empty lists.
            Rh_Set(box, g_var_tot_funz_ctext, RValue(0));
            Rh_Set(box, g_var_tot_funz_ext_ctext, RValue(0));
        }
    });
    RunEditor(t.frame + 1, t);
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t k = 0; k < seen.size(); ++k) {
        const Case& c = cases[k];
        std::string expected = std::string(c.functions) + "|" + c.externals + "|" + c.hint;
        if (c.include) expected += std::string("|") + c.include;
        EXPECT_EQ(seen[k], expected) << c.what;
    }
}

}  // namespace
}  // namespace editor_test

namespace editor_test {
namespace {

std::vector<std::string> Numbered(int count, const char* stem = "riga ") {
    std::vector<std::string> lines;
    for (int k = 1; k <= count; ++k) lines.push_back(stem + std::to_string(k));
    return lines;
}

// Enter at the end of the box's first line, on the only slide or on the
// first of two whose second already holds `next`.
TEST_F(EditorRun, EnterInAFullBoxPassesItsOverflowOnAndTheNextSlidesCascade) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::string> next;  // a second slide, when not empty
        double slides;
        const char* second;
        const char* third;
    };
    std::vector<std::string> emptyLast = Numbered(39);
    emptyLast.push_back("");
    const Case cases[] = {
        {"a 39-line box only breaks the line", Numbered(39), {}, 1, "", ""},
        {"an empty 40th line arrives as one blank", emptyLast, {}, 2, " \n", ""},
        {"a next slide of 40 lines passes its last on", Numbered(40), Numbered(40, "altra "), 3,
         "riga 40\naltra 1\naltra 2\naltra 3\naltra 4\naltra 5\naltra 6\naltra 7\naltra 8\naltra 9\naltra 10\naltra 11\n"
         "altra 12\naltra 13\naltra 14\naltra 15\naltra 16\naltra 17\naltra 18\naltra 19\naltra 20\naltra 21\naltra 22\n"
         "altra 23\naltra 24\naltra 25\naltra 26\naltra 27\naltra 28\naltra 29\naltra 30\naltra 31\naltra 32\naltra 33\n"
         "altra 34\naltra 35\naltra 36\naltra 37\naltra 38\naltra 39",
         "altra 40 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(SaveArea());
        double slides = 0;
        int tabs = -1;
        std::string second, third, shown;
        Timeline t;
        t.Wait(4).Do([&] {
            SetText(Box(), Lines(c.lines, "\n"));
            if (c.next.empty()) return;
            Rh_Set(Editor(), g_var_n_slide, RValue(2));
            Rh_Set(Editor(), g_var_slide_text, Rh_Text(Lines(c.next, "\n")), 2);
            Ed_CreateTab(Editor(), 1);
            Ed_CreateTab(Editor(), 2);
        }, 3);
        t.Tap(SDL_SCANCODE_HOME, true).Tap(SDL_SCANCODE_END).Tap(SDL_SCANCODE_RETURN).Wait(3).Do([&] {
            slides = Rh_Real(Editor(), g_var_n_slide);
            second = slides >= 2 ? Rh_String(Rh_Get(Editor(), g_var_slide_text, 2)) : "";
            third = slides >= 3 ? Rh_String(Rh_Get(Editor(), g_var_slide_text, 3)) : "";
            tabs = int(Tabs().size());
            shown = Shown();
        });
        RunEditor(t.frame + 1, t);
        EXPECT_EQ(slides, c.slides);
        EXPECT_EQ(tabs, c.slides > 1 ? int(c.slides) : 0);
        EXPECT_EQ(second, c.second);
        EXPECT_EQ(third, c.third);
        // The box keeps lines 1 to 39 with the new line after the first.
        std::vector<std::string> kept(c.lines.begin(), c.lines.begin() + 39);
        kept.insert(kept.begin() + 1, c.slides > 1 ? "\t\t\t" : "");
        EXPECT_EQ(shown, Lines(kept, "\n"));
    }
}

}  // namespace
}  // namespace editor_test

namespace text_box_test {
namespace {

// Outside the editor there is no code box to reach for: the menu opened over
// a program's text box cuts from that box.
TEST_F(TextBoxRun, TheMenuOverAProgramsTextBoxActsOnThatBox) {
    RValue w;
    std::string text, clipboard;
    std::vector<std::string> messages;
    Timeline t;
    t.Do([&] {
         w = SingleLine();
         Enable(w);
         SetText(w, "taglia qui");
     })
        .Wait(2)
        .Tap(SDL_SCANCODE_A, true)
        .Do([] {
            Rh_Call(nullptr, nullptr, g_fn_window_set_cursor, {RValue(-4)});
            Move(150, 110);
        })
        .Do([] { PushedEvents_MouseButton(g_hWnd, SDL_BUTTON_RIGHT, true, 150, 110); })
        .Do([] { PushedEvents_MouseButton(g_hWnd, SDL_BUTTON_RIGHT, false, 150, 110); })
        .Wait(9)
        .Do([] { Press(170, 130); })
        .Do([] { Release(170, 130); }, 3)
        .Do([&] {
            text = TextOf(w);
            clipboard = Rh_String(Rh_Call(nullptr, nullptr, g_fn_clipboard_get_text, {}));
        });
    const ProgramRunResult result = Play(t.frame + 1, t.at);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(text, "");
    EXPECT_EQ(clipboard, "taglia qui");
}

}  // namespace
}  // namespace text_box_test

namespace editor_test {
namespace {

bool MarkerOrange(uint32_t p) { return Blue(p) < 110 && Red(p) > 240 && Green(p) > 130 && Green(p) < 190; }
bool DebugMagenta(uint32_t p) { return Green(p) < 90 && Red(p) > 170 && Blue(p) > 170; }

TEST_F(EditorRun, EveryRedArrowAndEveryDebugBeforeACommentIsMarked) {
    std::vector<uint8_t> frame;
    Timeline t;
    t.Wait(4);
    TypeLines(t, {"disegna cerchio --> (X: 1) --> (Y: 2)", "debug // debug", "// debug", "x /* debug", ""}).Wait(3).Do([&] {
        frame = EditorFrame();
    });
    RunEditor(t.frame + 1, t);
    ASSERT_FALSE(frame.empty());
    // Both arrows of line 1, at columns 16 and 27: the second marker placed
    // like the first although its working text is one character longer.
    for (int column : {16, 27}) {
        const Cells arrow = Span(1, column, column + 3);
        EXPECT_GT(Where(frame, arrow.x1, arrow.y1 + 6, arrow.x2, arrow.y2 + 3, MarkerOrange), 8) << "column " << column;
        EXPECT_EQ(Where(frame, arrow.x1 - 7, arrow.y1 + 6, arrow.x1 - 4, arrow.y2 + 3, MarkerOrange), 0) << "column " << column;
    }
    // Line 2: "debug" before "//" and after it; lines 3 and 4: none.
    for (int column : {0, 9}) {
        const Cells word = Span(2, column, column + 5);
        EXPECT_GT(Where(frame, word.x1, word.y1 + 8, word.x2, word.y2 + 2, DebugMagenta), 20) << "column " << column;
    }
    // (Line 2's markers reach two rows into line 3.)
    EXPECT_EQ(Where(frame, kLeft, kTop + 2 * kLine + 3, 300, kTop + 4 * kLine + 2, DebugMagenta), 0);
}

TEST_F(EditorRun, BlanksOfOneOrTwoAreNotOutlinedThreeAreAndOverlappingOccurrencesCountOnce) {
    // The outline's top edge: the box's green at 0.5 over white, or over
    // the yellow of the selection itself.
    auto rim = [](uint32_t p) { return Red(p) > 100 && Red(p) < 160 && Green(p) > 170 && Green(p) < 215; };
    struct Case {
        const char* what;
        const char* line;
        int selected;  // characters selected back from the line's end
        std::vector<int> outlined;  // columns where outlines begin
    };
    const Case cases[] = {
        {"one blank", "ab  ", 1, {}},
        {"two blanks", "ab  ", 2, {}},
        {"three blanks", "ab   cd   ", 3, {2, 7}},
        {"aa in aaa", "aaa x aa", 2, {0, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(SaveArea());
        std::vector<uint8_t> frame;
        Timeline t;
        t.Wait(4).Type(c.line);
        for (int k = 0; k < c.selected; ++k) t.Tap(SDL_SCANCODE_LEFT, false, true);
        t.Wait(2).Do([&] { frame = EditorFrame(); });
        RunEditor(t.frame + 1, t);
        ASSERT_FALSE(frame.empty());
        // Runs of the rim along the outlines' top row, by their first column.
        std::vector<int> found;
        for (int x = kLeft - 2, run = 0; x < kLeft + 120; ++x) {
            if (rim(Pixel(frame, x, kTop + 1))) {
                if (++run == 10) found.push_back((x - 9 - kLeft + 3) / kPitch);
            } else {
                run = 0;
            }
        }
        EXPECT_EQ(found, c.outlined);
    }
}

TEST_F(EditorRun, TheMenuAnchorIsClampedOnEachAxisAlone) {
    struct Case {
        int x, y;
        double xm, ym;
    };
    const Case cases[] = {{1250, 650, 1100, 500}, {1250, 200, 1100, 200}, {60, 650, 60, 500}};
    std::vector<std::vector<double>> anchors;
    Timeline t;
    t.Wait(4).Type("ab").Tap(SDL_SCANCODE_LEFT, false, true);
    for (const Case& c : cases) {
        t.Do([=] { TextBoxRun::Move(c.x, c.y); }, 2).Do([=] { RightPress(c.x, c.y); }).Do([=] { RightRelease(c.x, c.y); });
        t.Wait(2).Do([&] { anchors.push_back({Var(Box(), g_var_xm), Var(Box(), g_var_ym), double(Instances(11))}); });
        // Off the buttons, which show the arrow, a click closes the menu.
        t.Do([] { Press(600, 300); }).Do([] { Release(600, 300); }, 2).Tap(SDL_SCANCODE_END).Tap(SDL_SCANCODE_LEFT, false, true);
    }
    RunEditor(t.frame + 1, t);
    ASSERT_EQ(anchors.size(), std::size(cases));
    for (size_t k = 0; k < anchors.size(); ++k)
        EXPECT_EQ(anchors[k], (std::vector<double>{cases[k].xm, cases[k].ym, 1})) << cases[k].x << ", " << cases[k].y;
}

}  // namespace
}  // namespace editor_test

namespace editor_test {
namespace {

TEST_F(EditorRun, BracketBoxesStandWhereTheirPositionsCountThem) {
    struct Box {
        int x1, x2, line;
    };
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int rights;  // from the text's start
        Box cursor, partner;
        bool redrawn;  // the partner's glyph drawn again in magenta
        bool dyslexia = false;
    };
    const Case cases[] = {
        // "}" on line 2, its "{" on line 1: the partner box counts the first
        // line's positions from 1, so it and the redrawn "{" stand one
        // column left of the glyph.
        {"a partner on an earlier line", {"a {", "b }", "c"}, 6, {63, 71, 2}, {56, 64, 1}, true},
        // The second of two "{": its box 7 pixels left of the width up to it.
        {"two opening brackets in a row", {"x {{", "}}", "y"}, 3, {70, 78, 1}, {49, 57, 2}, false},
        // The partner steps 9 pixels a position; the cursor's box measures.
        {"the dyslexia-friendly font", {"x {{", "}}", "y"}, 3, {80, 88, 1}, {51, 59, 2}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(SaveArea());
        if (c.dyslexia) WriteSaveFile("opzioni.ini", kDyslexiaOptions);
        std::vector<uint8_t> frame;
        Timeline t;
        t.Wait(4);
        TypeLines(t, c.lines).Tap(SDL_SCANCODE_HOME, true);
        for (int k = 0; k < c.rights; ++k) t.Tap(SDL_SCANCODE_RIGHT);
        t.Wait(2).Do([&] { frame = EditorFrame(); });
        RunEditor(t.frame + 1, t);
        ASSERT_FALSE(frame.empty());
        for (const Box& b : {c.cursor, c.partner}) {
            const int base = kTop + kLine * b.line;
            // Inside the box's columns, clear of the glyphs' rows' edges.
            EXPECT_GT(Where(frame, b.x1 + 1, base - 17, b.x2 - 1, base + 5, Cyan), 40) << "line " << b.line << " x " << b.x1;
            // Its right edge, where a box one pitch off would not reach.
            EXPECT_GT(Where(frame, b.x2 - 2, base - 10, b.x2 - 1, base - 4, Cyan), 8) << "line " << b.line << " x " << b.x1;
            EXPECT_EQ(Where(frame, b.x2 + 2, base - 17, b.x2 + 4, base - 12, Cyan), 0) << "line " << b.line << " x " << b.x1;
        }
        const int magenta = Where(frame, c.partner.x1, kTop, c.partner.x2, kTop + 14,
                                  [](uint32_t p) { return Red(p) > 200 && Blue(p) > 200 && Green(p) < 120; });
        if (c.redrawn)
            EXPECT_GT(magenta, 5);
        else
            EXPECT_EQ(magenta, 0);
    }
}

}  // namespace
}  // namespace editor_test
