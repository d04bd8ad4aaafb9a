// The hint bar as a user meets it: the template of the call being typed, the
// label under the pointer explained in its balloon and inserted on a click,
// and the search run by the real script over code and cursors of the test's.
#include <string>

#include "app/editor/tests/editor_run_support.h"

namespace editor_test {
namespace {

constexpr const char* kRgb = "nome_variabile = ottieni colore rgb --> (ROSSO:) (VERDE:) (BLU:)";
constexpr const char* kRedDescription =
    "La quantità di rosso da utilizzare per creare il colore. Deve essere un valore compreso tra 0 e 255";

// ">" as an Italian keyboard gives it: Shift and the key beside it.
void TypeArrowHead() {
    text_box_test::TextBoxRun::Key(SDL_SCANCODE_LSHIFT, true);
    text_box_test::TextBoxRun::Key(SDL_SCANCODE_NONUSBACKSLASH, true);
    text_box_test::TextBoxRun::Type(">");
}
void ReleaseArrowHead() {
    text_box_test::TextBoxRun::Key(SDL_SCANCODE_NONUSBACKSLASH, false);
    text_box_test::TextBoxRun::Key(SDL_SCANCODE_LSHIFT, false);
}

std::string Hint() { return Rh_String(Rh_Get(EditorRun::Editor(), g_var_suggerimento)); }

TEST_F(EditorRun, TheCallBeingTypedShowsItsTemplateAndALabelUnderThePointerIsExplainedAndInserted) {
    std::string beforeArrow = "<unread>", hint, sel, description, copyOnBar, inserted;
    double cursor = 0;
    std::vector<uint8_t> withoutBar, withBar, balloon;
    uint32_t background = 0;
    Timeline t;
    t.Wait(4);
    TypeLines(t, {"c = ottieni colore rgb --"}).Wait(3).Do([&] {
        beforeArrow = Hint();
        withoutBar = EditorFrame();
    });
    t.Do(TypeArrowHead).Do(ReleaseArrowHead, 3).Do([&] {
        hint = Hint();
        withBar = EditorFrame();
    });
    // The bar's empty end: no label, and the step's copy goes on.
    t.Do([] { text_box_test::TextBoxRun::Move(1000, 690); }, 2).Do([] { text_box_test::TextBoxRun::Type(" "); }, 3).Do([&] {
        copyOnBar = SaveFile("backup.txt");
        text_box_test::TextBoxRun::Key(SDL_SCANCODE_BACKSPACE, true);
    });
    t.Do([] { text_box_test::TextBoxRun::Key(SDL_SCANCODE_BACKSPACE, false); }, 3);
    // "(ROSSO:)" opens at the 41st character: its R lies at x 322 to 328.
    t.Do([] { text_box_test::TextBoxRun::Move(325, 685); }, 3).Do([&] {
        sel = Rh_String(Rh_Get(Editor(), g_var_sel));
        description = Rh_String(Rh_Get(Editor(), g_var_suggerimento_argomento));
        balloon = EditorFrame();
        background = FrameColour(Rh_Number(Rh_Script(Editor(), Editor(), kxl_Script___background_get_colour, {})));
        cursor = Rh_Number(Builtin("window_get_cursor"));
    });
    t.Do([] { text_box_test::TextBoxRun::Press(325, 685); })
        .Do([] { text_box_test::TextBoxRun::Release(325, 685); }, 3)
        .Do([&] { inserted = Shown(); });
    RunEditor(t.frame + 1, t);

    EXPECT_EQ(beforeArrow, "");
    EXPECT_EQ(hint, kRgb);
    EXPECT_TRUE(NearColour(Pixel(withoutBar, 900, 690), 0xFFFFFF, 8)) << std::hex << Pixel(withoutBar, 900, 690);
    // 0x404040 at 0.85 over the white page.
    EXPECT_TRUE(NearColour(Pixel(withBar, 900, 690), 0x5D5D5D, 4)) << std::hex << Pixel(withBar, 900, 690);
    EXPECT_TRUE(NearColour(Pixel(withBar, 1010, 672), 0x5D5D5D, 4));
    EXPECT_EQ(copyOnBar, "c = ottieni colore rgb --> ");
    EXPECT_EQ(sel, "(ROSSO:)");
    EXPECT_EQ(description, kRedDescription);
    EXPECT_EQ(cursor, -21);
    // The balloon above the label, in the room's colour; the page beside it.
    const int xx = 35 + 40 * 7 + 28;
    EXPECT_TRUE(NearColour(Pixel(balloon, xx - 100, 560), background, 6)) << std::hex << Pixel(balloon, xx - 100, 560);
    EXPECT_TRUE(NearColour(Pixel(balloon, xx + 200, 560), 0xFFFFFF, 8));
    EXPECT_EQ(inserted, "c = ottieni colore rgb -->(ROSSO:) ");
}

struct SearchCase {
    const char* code;
    int cursorBack;     // characters before the end where the cursor stands
    const char* usage;  // the hint found, "" for none
};

// The real script on code of the test's, as a click would start it.
TEST_F(EditorRun, TheSearchFindsTheCallBeforeTheCursorWithinItsReach) {
    const std::string longValue(40, '9');
    const std::string longValueFits(30, '9');
    const std::string circle = "disegna cerchio multicolore --> (X:) (Y:) (RAGGIO:) (COLORE 1:) (COLORE 2:) (TRASPARENZA:) (SOLO CONTORNO:)";
    const std::string rgbCall = std::string("c = ottieni colore rgb --> (ROSSO: 1) (VERDE: ");
    const SearchCase cases[] = {
        {"c = ottieni colore rgb -->", 0, kRgb},
        {"disegna cerchio multicolore --> (X: 10) (Y: 2", 0, nullptr},  // filled below
        {"{", 0, ""},
        {"a = ", 0, ""},
        {"disegna cerchio //", 0, ""},
        {"se disegna cerchio", 0, "disegna cerchio --> (X:) (Y:) (RAGGIO:) (COLORE:) (TRASPARENZA:) (SOLO CONTORNO:)"},
        {"Disegna cerchio -->", 0, ""},
        {"mia funzione -->", 0, "mia funzione --> (A:)"},
        {"ottieni doppio -->", 0, "nome_variabile = ottieni doppio --> (N:)"},
        {"disegna cerchio --> (X: 1", 0, "disegna cerchio --> (X:) (Y:) (RAGGIO:) (COLORE:) (TRASPARENZA:) (SOLO CONTORNO:)"},
        {"disegna cerchio --> ", 20, ""},  // the cursor before the first character
    };
    std::vector<std::string> found;
    const std::vector<std::string> extra = {rgbCall + longValueFits, rgbCall + longValue};
    Timeline t;
    t.Wait(4);
    auto search = [&](const std::string& code, int back) {
        CInstance* editor = Editor();
        CInstance* box = Rh_InstanceOf(Box());
        // The program's own functions, as the code scan lists them.
        Rh_Set(box, g_var_tot_funz_ctext, RValue(2));
        Rh_Set(box, g_var_funzione_ctext, Rh_Text("mia funzione"), 0);
        Rh_Set(box, g_var_suggerimento, Rh_Text("(A:)"), 0);
        Rh_Set(box, g_var_funzione_ctext, Rh_Text("ottieni doppio"), 1);
        Rh_Set(box, g_var_suggerimento, Rh_Text("(N:)"), 1);
        Rh_Set(editor, g_var_message_box, Rh_Text(code));
        Rh_Set(box, g_var_cursor_position, RValue(double(code.size()) + 1 - back));
        Rh_Set(editor, g_var_sugg_time, RValue(101));
        Rh_Script(editor, editor, kxl_Script_suggerimenti, {});
        found.push_back(Hint());
    };
    t.Do([&] {
        for (const SearchCase& c : cases) search(c.code, c.cursorBack);
        for (const std::string& code : extra) search(code, 0);
        // The box holds no such text: its cursor goes back within it.
        Rh_Set(Rh_InstanceOf(Box()), g_var_cursor_position, RValue(1));
        Rh_Set(Rh_InstanceOf(Box()), g_var_tot_funz_ctext, RValue(0));
    });
    RunEditor(t.frame + 1, t);
    ASSERT_EQ(found.size(), std::size(cases) + extra.size());
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].code);
        EXPECT_EQ(found[k], cases[k].usage ? cases[k].usage : circle);
    }
    // 35 characters reach back to the last ")" and a colon beyond; 40 do not.
    EXPECT_EQ(found[std::size(cases)], kRgb);
    EXPECT_EQ(found[std::size(cases) + 1], "");
}

// The older search, which nothing calls: the stretch up to the character
// after the cursor, a known phrase without its arrow sets `ok`.
TEST_F(EditorRun, TheArrowCheckFindsAPhraseStillWaitingForItsArrow) {
    struct ArrowCase {
        const char* code;
        double ok;
    };
    const ArrowCase cases[] = {{"disegna cerchio", 1}, {"disegna cerchio -->", 0}, {"disegna arco", 0}, {"scrivi", 0}};
    std::vector<double> found;
    Timeline t;
    t.Wait(4).Do([&] {
        CInstance* editor = Editor();
        CInstance* box = Rh_InstanceOf(Box());
        for (const ArrowCase& c : cases) {
            Rh_Set(editor, g_var_ok, RValue(0));
            Rh_Set(editor, g_var_message_box, Rh_Text(c.code));
            Rh_Set(box, g_var_cursor_position, RValue(double(std::string(c.code).size()) + 1));
            Rh_Set(editor, g_var_sugg_time, RValue(5));
            Rh_Script(editor, editor, kxl_Script_aggiungi_freccia, {});
            found.push_back(Rh_Real(editor, g_var_ok));
        }
        Rh_Set(box, g_var_cursor_position, RValue(1));
    });
    RunEditor(t.frame + 1, t);
    ASSERT_EQ(found.size(), std::size(cases));
    for (size_t k = 0; k < found.size(); ++k) EXPECT_EQ(found[k], cases[k].ok) << cases[k].code;
}

// A click on a label puts it where the cursor's call or line ends: in front
// of the next "}", "(" or line feed at or after the cursor, with a blank
// before it after a ")".
TEST_F(EditorRun, AClickedLabelGoesInFrontOfTheNextBraceBracketOrLineEnd) {
    struct InsertCase {
        const char* code;
        double cursor;
        const char* result;
    };
    const InsertCase cases[] = {
        {"disegna cerchio -->\n}", 20, "disegna cerchio -->(X:) \n}"},
        {"disegna cerchio --> (X: 1)}", 27, "disegna cerchio --> (X: 1) (X:) }"},
        {"disegna cerchio --> x(Y: 2)", 21, "disegna cerchio --> x(X:) (Y: 2)"},
    };
    std::vector<std::string> results;
    Timeline t;
    t.Wait(4);
    for (const InsertCase& c : cases) {
        t.Do([&] { text_box_test::TextBoxRun::SetText(Box(), c.code); }, 3);
        t.Do([&] { Rh_Set(Rh_InstanceOf(Box()), g_var_cursor_position, RValue(c.cursor)); }, 2);
        // The X of "(X:)", the 22nd character of the hint.
        t.Do([] { text_box_test::TextBoxRun::Press(185, 685); })
            .Do([] { text_box_test::TextBoxRun::Release(185, 685); }, 3)
            .Do([&] { results.push_back(Shown()); });
    }
    RunEditor(t.frame + 1, t);
    ASSERT_EQ(results.size(), std::size(cases));
    for (size_t k = 0; k < results.size(); ++k) EXPECT_EQ(results[k], cases[k].result) << cases[k].code;
}

// A hint longer than 180 characters scrolls left by two pixels a frame while
// the pointer rests on the bar's right end, and jumps back when it leaves.
TEST_F(EditorRun, ALongHintScrollsWhileThePointerRestsOnTheBarsRightEnd) {
    double resting = 1, rested = 1, left = -1;
    std::string hint;
    Timeline t;
    t.Wait(4);
    TypeLines(t, {"disegna pixel art --"}).Wait(2).Do([] { text_box_test::TextBoxRun::Type(">"); }, 3);
    t.Do([] { text_box_test::TextBoxRun::Move(1250, 690); }, 2).Do([&] {
        hint = Hint();
        resting = Rh_Real(Editor(), g_var_sugg_span);
    });
    // Ten frames after the one read above.
    t.Wait(9).Do([&] { rested = Rh_Real(Editor(), g_var_sugg_span); });
    t.Do([] { text_box_test::TextBoxRun::Move(600, 690); }, 2).Do([&] { left = Rh_Real(Editor(), g_var_sugg_span); });
    RunEditor(t.frame + 1, t);
    ASSERT_GT(hint.size(), 180u);
    EXPECT_LT(resting, 0);
    EXPECT_EQ(rested, resting - 20);
    EXPECT_EQ(left, 0);
}

}  // namespace
}  // namespace editor_test
