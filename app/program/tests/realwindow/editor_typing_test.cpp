// Typing into the editor's code box with a real keyboard: what arrives in
// the box is what the crash copy holds (written at every step) and what the
// box shows. xdotool holds each key for half the time between two keys, so
// at 15 ms a key every press is shorter than a frame.
#include "app/program/tests/realwindow/real_window.h"

namespace {

// A point of the code box's first line, right of the line numbers.
constexpr int kCodeX = 400, kCodeY = 58;

class EditorTyping : public RealWindowTest {
protected:
    bool Open() {
        if (!StartOrvena()) return false;
        Rw_Click(rw, kCodeX, kCodeY);
        return true;
    }
    // Empties the box with the keyboard, as a user would.
    void Empty() {
        Rw_Key(rw, "ctrl+a BackSpace", 40);
        ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw).empty(); })) << Rw_Backup(rw);
    }
    // Pastes the lines "riga 1" to "riga `count`" with Ctrl+V and waits
    // until the crash copy holds them.
    void PasteLines(int count, std::string& pasted) {
        for (int k = 1; k <= count; ++k) pasted += "riga " + std::to_string(k) + "\n";
        ASSERT_TRUE(Rw_SetClipboard(rw, pasted)) << "xclip could not offer the text";
        Rw_Key(rw, "ctrl+v", 40);
        ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw) == Rw_Crlf(pasted); })) << Rw_Backup(rw).size() << " bytes";
    }
};

TEST_F(EditorTyping, AShortLineTypedInTheCodeBoxArrivesWhole) {
    if (!Open()) return;
    Rw_Type(rw, "scrivi \"ciao\"", 30);
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw) == "scrivi \"ciao\""; })) << Rw_Backup(rw);
    // The word in ink on the first line, nothing right of the closing quote.
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Shot(rw).Count(48, 50, 96, 66, Rw_IsInk) > 20; }));
    const RwImage shot = Rw_Shot(rw, "typed.png");
    EXPECT_EQ(shot.Count(150, 48, 1270, 68, Rw_IsInk), 0);
}

TEST_F(EditorTyping, AProgramTypedAtFifteenMillisecondsAKeyArrivesWhole) {
    if (!Open()) return;
    const std::string program =
        "INIZIA\n"
        "punti = 0\n"
        "nome = \"Anna\"\n"
        "CICLO CONTINUO\n"
        "disegna cerchio --> (X: 100) (Y: 100) (RAGGIO: 20) (COLORE: 255).\n"
        "punti = punti + 1\n"
        "scrivi \"Ciao < nome >, punti: < punti >!\"\n"
        "se punti > 10 allora punti = 0\n";
    ASSERT_GE(program.size(), 200u);
    Rw_Type(rw, program, 15);
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw) == Rw_Crlf(program); })) << Rw_Backup(rw);
    Rw_Shot(rw, "program.png");
}

// Keys and characters 6 ms apart, most of them within one frame: each acts
// once, in the order typed, whatever the frame rate.
TEST_F(EditorTyping, KeysAndTextWithinOneFrameActOnceEachInOrder) {
    if (!Open()) return;
    struct Case {
        const char* typed;
        const char* keys;  // pressed right after, xdotool names
        const char* want;
    } const cases[] = {
        {"INIZIA", "Return", "INIZIA\n"},
        {"ab\ncd", "", "ab\ncd"},
        {"x", "Return Return", "x\n\n"},
        {"abc", "BackSpace", "ab"},
        {"(a", "parenright Return", "(a)\n"},
        {"uno due", "ctrl+BackSpace", "uno "},
        {"ab", "Left Left Return", " \nab"},
    };
    for (const Case& c : cases) {
        Empty();
        Rw_Type(rw, c.typed, 6);
        if (*c.keys) Rw_Key(rw, c.keys, 6);
        EXPECT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw) == Rw_Crlf(c.want); }, 10))
            << "typed \"" << c.typed << "\" then " << c.keys << ": " << Rw_Backup(rw);
    }
}

// A press that gives the box the keyboard back, with a letter and a Return
// typed behind it in the same slow frame: the box, switched on by the press,
// takes them at once, and its own step of that frame takes neither again.
TEST_F(EditorTyping, KeysInTheFrameOfThePressThatGivesTheBoxTheKeyboardActOnce) {
    if (!Open()) return;
    const auto white = [&](int x, int y) { return Rw_Shot(rw).Pixel(x, y) == 0xFFFFFFu; };
    struct Case {
        const char* what;
        int x, y;  // the press, once the colour page is open (or closed again)
        bool closed;
        const char* want;
    } const cases[] = {
        // The page closed by a press on the toolbar's strip, which took the
        // keyboard from the box: the press into the code gives it back.
        {"a press into the code", kCodeX, kCodeY, true, "abcZ\n"},
        {"a colour's press", 245, 103, false, "abc rosso Z\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rw_Click(rw, kCodeX, kCodeY);
        Empty();
        Rw_Type(rw, "abc", 30);
        ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw) == "abc"; })) << Rw_Backup(rw);
        Rw_HoldClick(rw, 550, 23, "0.1");
        ASSERT_TRUE(Rw_WaitFor([&] { return !white(245, 103); })) << "no colour page";
        // A press closes the page only once it has been drawn ten times.
        // The run button's caption, shown once the pointer is over it, then
        // tells that the press's release has been taken too.
        if (c.closed) {
            ASSERT_TRUE(Rw_WaitFor([&] {
                Rw_HoldClick(rw, 250, 23, "0.05");
                return Rw_WaitFor([&] { return white(245, 103); }, 1);
            })) << "the page stayed";
            Rw_MoveWindowPointer(rw, 25, 23);
            ASSERT_TRUE(Rw_WaitFor([&] {
                return Rw_Shot(rw).Count(180, 8, 260, 22, [](uint32_t p) { return p == 0xFFFFFFu; }) > 20;
            })) << "no caption";
        }
        ASSERT_TRUE(Rw_AtOnce(rw, [&] {
            Rw_HoldClick(rw, c.x, c.y, "0.05");
            Rw_Type(rw, "Z", 10);
            Rw_Key(rw, "Return");
        }));
        EXPECT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw) == Rw_Crlf(c.want); }))
            << ::testing::PrintToString(Rw_Backup(rw));
    }
}

// A paste of 120 lines into the empty box: every line is kept, on four
// slides of 39 lines each and the rest, each with its tab down the right
// edge, and the box shows the last, where the cursor stands.
TEST_F(EditorTyping, APasteLongerThanASlideKeepsEveryLineOnSlidesOfItsOwn) {
    if (!Open()) return;
    std::string pasted;
    PasteLines(120, pasted);
    if (HasFatalFailure()) return;
    // Four tabs, 140 pixels apart; the box's first line is "riga 118".
    const auto tabsAndLastSlide = [](const RwImage& shot) {
        for (int k = 0; k < 4; ++k)
            if (shot.Count(1282, 60 + 140 * k, 1298, 100 + 140 * k, [](uint32_t c) { return c != 0xDCE9DCu && c != 0xFFFFFFu; }) < 50)
                return false;
        return shot.Count(1282, 620, 1298, 680, [](uint32_t c) { return c == 0xFFFFFFu; }) == 0 &&
               shot.Count(100, 50, 110, 66, Rw_IsInk) > 3;
    };
    EXPECT_TRUE(Rw_WaitFor([&] { return tabsAndLastSlide(Rw_Shot(rw)); }));
    Rw_Shot(rw, "pasted.png");
    Rw_Type(rw, "Z", 30);
    EXPECT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw) == Rw_Crlf(pasted + "Z"); })) << "the key goes behind the paste";
}

// Two slides, each edited after its tab is pressed: the box shows the slide
// of the tab, the typing goes into that slide and no other, and the crash
// copy on disk holds both edits where they were typed.
TEST_F(EditorTyping, WhatIsTypedOnEachSlideAfterItsTabReachesTheCrashCopyInItsPlace) {
    if (!Open()) return;
    std::string pasted;
    PasteLines(60, pasted);
    if (HasFatalFailure()) return;
    // The box's first line, "riga 1" or "riga 40": ink in its seventh column
    // only for the second slide's; further right only after the typing.
    const auto seventh = [](const RwImage& shot) { return shot.Count(93, 50, 98, 66, Rw_IsInk); };
    const auto beyond = [](const RwImage& shot) { return shot.Count(100, 50, 160, 66, Rw_IsInk); };
    struct Step {
        int tabY;            // the tab pressed
        bool second;         // its slide is the second
        const char* typed;   // at the end of its first line
        const char* line;    // that line afterwards
    } const steps[] = {
        {100, false, " # uno", "riga 1 # uno"},
        {240, true, " # due", "riga 40 # due"},
    };
    std::string want = pasted;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.line);
        Rw_Click(rw, 1290, step.tabY);
        ASSERT_TRUE(Rw_WaitFor([&] {
            const RwImage shot = Rw_Shot(rw);
            return (seventh(shot) > 0) == step.second && beyond(shot) == 0 && shot.Count(50, 50, 92, 66, Rw_IsInk) > 20;
        })) << "the box shows the tab's slide";
        Rw_Click(rw, kCodeX, kCodeY);
        Rw_Type(rw, step.typed, 30);
        const std::string before = step.second ? "riga 40\n" : "riga 1\n";
        want.replace(want.find(before), before.size(), std::string(step.line) + "\n");
        EXPECT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw) == Rw_Crlf(want); })) << Rw_Backup(rw).substr(0, 300);
    }
    // Back on the first slide, its edit is still there.
    Rw_Click(rw, 1290, 100);
    EXPECT_TRUE(Rw_WaitFor([&] {
        const RwImage shot = Rw_Shot(rw);
        return seventh(shot) == 0 && beyond(shot) > 10;
    })) << "the first slide shows its own edit";
    Rw_Shot(rw, "slides.png");
    EXPECT_EQ(Rw_Backup(rw), Rw_Crlf(want));
}

}  // namespace
