// Keys that pile up within one step of the editor room, as a busy machine
// lets a student's fast typing do: every character and every Enter reaches
// the code box, in the order typed.
#include "app/editor/tests/editor_run_support.h"

namespace editor_test {
namespace {

using text_box_test::TextBoxRun;

SDL_Scancode KeyOf(char c) {
    if (c >= 'a' && c <= 'z') return SDL_Scancode(SDL_SCANCODE_A + (c - 'a'));
    if (c >= 'A' && c <= 'Z') return SDL_Scancode(SDL_SCANCODE_A + (c - 'A'));
    if (c >= '1' && c <= '9') return SDL_Scancode(SDL_SCANCODE_1 + (c - '1'));
    if (c == '0') return SDL_SCANCODE_0;
    if (c == ' ') return SDL_SCANCODE_SPACE;
    if (c == '.') return SDL_SCANCODE_PERIOD;
    if (c == '\n') return SDL_SCANCODE_RETURN;
    return SDL_SCANCODE_UNKNOWN;
}

// Each key as the system delivers it: down, its character, up. Enter types
// no character of its own; signs typed with Shift come as their text alone.
void PushKeys(const std::string& keys) {
    for (char c : keys) {
        const SDL_Scancode key = KeyOf(c);
        if (key != SDL_SCANCODE_UNKNOWN) TextBoxRun::Key(key, true);
        if (c != '\n') TextBoxRun::Type(std::string(1, c).c_str());
        if (key != SDL_SCANCODE_UNKNOWN) TextBoxRun::Key(key, false);
    }
}

TEST_F(EditorRun, AProgramWhoseKeysAllArriveWithinOneStepIsTypedInOrderWithEveryEnter) {
    const std::string program =
        "INIZIA\ngiri = 0\nx = 0\nCICLO CONTINUO\naumenta giri di 1\nse giri > 4 allora\n"
        "disegna cerchio --> (X: 650) (Y: 350) (RAGGIO: 100) (COLORE: 255)\n.\n"
        "se giri > 5 allora\nripeti per 100000000 volte allora\naumenta x di 1\n.\n.\n";
    struct Case {
        const char* what;
        size_t keysAStep;
    } const cases[] = {{"the whole program in one step", program.size()},
                       {"a hundred and fifty keys a step", 150},
                       {"the program twice in one step", 2 * program.size()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(SaveArea());
        const std::string typed = c.keysAStep > program.size() ? program + program : program;
        Timeline t;
        t.Wait(4);
        for (size_t at = 0; at < typed.size(); at += c.keysAStep) {
            const std::string keys = typed.substr(at, c.keysAStep);
            t.Do([keys] { PushKeys(keys); });
        }
        std::string shown, backup;
        t.Wait(4).Do([&] {
            shown = Shown();
            backup = SaveFile("backup.txt");
        });
        RunEditor(t.frame + 1, t);
        EXPECT_EQ(shown, typed);
        std::string crlf;
        for (char ch : typed) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        EXPECT_EQ(backup, crlf) << "the crash copy holds what was typed";
    }
}

// A press that gives the code box back the keyboard and the keys typed after
// it within the same step: a slow machine's step holds them all, and each
// character goes where the press put the cursor. A press on the empty
// toolbar takes the keyboard from the box first; what is typed while the box
// has not got it is not the box's.
TEST_F(EditorRun, KeysTypedInTheStepOfThePressThatGivesTheBoxTheKeyboardAreTyped) {
    double enabledBefore = -1;
    std::string shown;
    Timeline t;
    t.Wait(4).Do([] { PushKeys("ab\ncd"); }).Wait(2);
    t.Do([] { Press(1100, 20); }).Do([] { Release(1100, 20); }).Wait(2);
    t.Do([] { PushKeys("zz"); }).Wait(2);
    t.Do([&] {
        enabledBefore = Var(Box(), g_var_enabled);
        // The end of the first line, then two characters, all in one step.
        Press(1200, 58);
        Release(1200, 58);
        PushKeys("XY");
    });
    t.Wait(4).Do([&] { shown = Shown(); });
    RunEditor(t.frame + 1, t);
    EXPECT_EQ(enabledBefore, 0) << "the toolbar's press took the keyboard from the box";
    EXPECT_EQ(shown, "abXY\ncd");
}

}  // namespace
}  // namespace editor_test
