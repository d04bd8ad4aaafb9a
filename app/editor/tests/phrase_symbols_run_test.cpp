// Ctrl+B in the editor: the shown slide rewritten into the symbol form once
// per press of B, text literals and comments as they stand, the truth words
// and "allora" only as whole words.
#include "app/editor/tests/editor_run_support.h"

namespace editor_test {
namespace {

struct RewriteCase {
    const char* text;
    const char* rewritten;
};

const RewriteCase kRewrites[] = {
    {"disegna cerchio --> (X:) (Y:) (RAGGIO:) (COLORE:) (TRASPARENZA:) (SOLO CONTORNO:)",
     "disegna cerchio (X:, Y:, RAGGIO:, COLORE:, TRASPARENZA:, SOLO CONTORNO:)"},
    {"disegna cerchio --> (X: 10) (Y: 20)", "disegna cerchio (X: 10, Y: 20)"},
    {"se x \u00e8 maggiore o uguale a 10 allora", "se x >= 10 {"},
    {"se a \u00e8 uguale a vero allora", "se a = 1 {"},
    {"se a \u00e8 diverso da falso allora", "se a != 0 {"},
    {"se a \u00e8 minore di 3 allora b \u00e8 maggiore di 2 c \u00e8 minore o uguale a 1", "se a < 3 { b > 2 c <= 1"},
    // Two blanks after the arrow: three before the group, reduced to one.
    {"disegna rettangolo -->  (X: 1)", "disegna rettangolo (X: 1)"},
    // A phrase ending in a letter the rows do not cover keeps its blanks, and
    // four blanks are never reduced.
    {"scrivi test -->  (T: 1)", "scrivi test   (T: 1)"},
    {"disegna cerchio -->   (X: 1)", "disegna cerchio    (X: 1)"},
    // Zero to five blanks between groups join; six do not.
    {"f (a)(b)  (c)     (d)", "f (a, b, c, d)"},
    {"f (a)      (b)", "f (a)      (b)"},
    // Whole words only: the deliberate change from a plain replacement.
    {"ovvero falsone allorache vero", "ovvero falsone allorache 1"},
    {"x vero_ok", "x 1_ok"},
    // Case-sensitive.
    {"Vero Falso Allora \u00c8 uguale a", "Vero Falso Allora \u00c8 uguale a"},
    // Block ends: after a blank or a closing parenthesis, not after a letter.
    {"muovi --> (X: 1)   (Y: 2).", "muovi (X: 1, Y: 2)}"},
    {"fine . fine.", "fine } fine."},
    // Literals and comments stay as they stand.
    {"scrivi --> (TESTO: \"vero o falso --> (a) (b).\") // vero allora (x) (y)\nvero",
     "scrivi (TESTO: \"vero o falso --> (a) (b).\") // vero allora (x) (y)\n1"},
    {"a /* falso (a) (b) */ falso \"aperto vero", "a /* falso (a) (b) */ 0 \"aperto vero"},
    // One pass per row: four hyphens and two '>' leave one arrow behind.
    {"a ---->> b", "a --> b"},
    {"nessuna regola qui", "nessuna regola qui"},
};

TEST(PhrasesToSymbols, EachRowInOrderOutsideLiteralsAndComments) {
    for (const RewriteCase& c : kRewrites) EXPECT_EQ(Ed_PhrasesToSymbols(c.text), c.rewritten) << c.text;
}

// Held for eight steps, the keys rewrite once: the arrow that the first pass
// leaves of "---->>" is still there. A second press rewrites again; B
// without Ctrl rewrites nothing.
TEST_F(EditorRun, CtrlBRewritesTheShownSlideOncePerPressOfB) {
    const std::vector<std::string> lines = {"disegna cerchio --> (X:) (Y:) (RAGGIO:) (COLORE:) (TRASPARENZA:) (SOLO CONTORNO:)",
                                            "ovvero \"vero\" ---->> fine"};
    std::string typed, held, again, onlyB;
    Timeline t;
    t.Wait(4);
    TypeLines(t, lines).Wait(3).Do([&] { typed = Shown(); });
    t.Do([] { Key(SDL_SCANCODE_B, true); }).Do([] { Key(SDL_SCANCODE_B, false); }).Wait(3).Do([&] { onlyB = Shown(); });
    t.Do([] { Key(SDL_SCANCODE_LCTRL, true); }).Do([] { Key(SDL_SCANCODE_B, true); }, 8);
    t.Do([] { Key(SDL_SCANCODE_B, false); }).Wait(3).Do([&] { held = Shown(); });
    t.Do([] { Key(SDL_SCANCODE_B, true); }).Do([] { Key(SDL_SCANCODE_B, false); });
    t.Do([] { Key(SDL_SCANCODE_LCTRL, false); }).Wait(3).Do([&] { again = Shown(); });
    const ProgramRunResult result = RunEditor(t.frame + 1, t);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(typed, lines[0] + "\n" + lines[1]);
    EXPECT_EQ(onlyB, typed);
    EXPECT_EQ(held,
              "disegna cerchio (X:, Y:, RAGGIO:, COLORE:, TRASPARENZA:, SOLO CONTORNO:)\n"
              "ovvero \"vero\" --> fine");
    EXPECT_EQ(again,
              "disegna cerchio (X:, Y:, RAGGIO:, COLORE:, TRASPARENZA:, SOLO CONTORNO:)\n"
              "ovvero \"vero\"  fine");
}

}  // namespace
}  // namespace editor_test
