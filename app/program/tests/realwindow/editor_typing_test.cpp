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

}  // namespace
