// A run whose statements hold the frame (a loop of a hundred million
// passes) still hears the window: Escape and the close button bring the
// editor back with the program as it was, as they do between two frames of
// a run that holds nothing, and within moments.
#include "app/program/tests/realwindow/real_window.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// A red disc from the fifth frame on; with `held`, the loop holds the sixth.
std::string Program(bool held) {
    std::string text =
        "INIZIA\n"
        "giri = 0\n"
        "x = 0\n"
        "CICLO CONTINUO\n"
        "aumenta giri di 1\n"
        "se giri > 4 allora\n"
        "disegna cerchio --> (X: 650) (Y: 350) (RAGGIO: 100) (COLORE: 255)\n"
        ".\n";
    if (held) text += "se giri > 5 allora\nripeti per 100000000 volte allora\naumenta x di 1\n.\n.\n";
    return text;
}

bool Red(uint32_t c) { return (c >> 16) > 0xC0 && ((c >> 8) & 0xFF) < 0x40 && (c & 0xFF) < 0x40; }

TEST_F(RealWindowTest, EscapeAndTheCloseButtonEndARunEvenDuringALongLoop) {
    if (!StartOrvena()) return;
    Rw_Click(rw, 400, 57);
    struct Case {
        bool held;
        bool close;  // the close button, else Escape
    } const cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        const std::string what = std::string(c.close ? "the close button" : "Escape") +
                                 (c.held ? " during a long loop" : " between frames");
        const std::string program = Program(c.held);
        Rw_Key(rw, "ctrl+a BackSpace", 40);
        Rw_Type(rw, program, 8);
        const bool typed = Rw_WaitFor([&] { return Rw_Backup(rw) == Rw_Crlf(program); });
        Rw_Shot(rw, "typed.png");
        ASSERT_TRUE(typed) << what << ": " << Rw_Backup(rw);
        Rw_Key(rw, "F5");
        ASSERT_TRUE(Rw_WaitFor([&] { return Red(Rw_Shot(rw).Pixel(650, 350)); })) << what << ": no run";
        // The loop holds the next frame: it is surely in it a moment later.
        // (A key that came before would end it between frames.)
        if (c.held) std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double asked = Rw_Now();
        if (c.close)
            Rw_Close(rw);
        else
            Rw_Key(rw, "Escape");
        // The editor's page again: the code box is white where the disc was.
        const bool back = Rw_WaitFor([&] { return Rw_Shot(rw).Pixel(650, 350) == 0xFFFFFFu; });
        const double seconds = Rw_Now() - asked;
        std::printf("realwindow: %s: back in the editor after %.3f s\n", what.c_str(), seconds);
        ASSERT_TRUE(back) << what;
        // Within half a second by hand; a loaded machine is given more, but
        // far less than the ten seconds the loop would hold the frame for.
        EXPECT_LT(seconds, 5.0) << what;
        EXPECT_EQ(Rw_Backup(rw), Rw_Crlf(program)) << what;
        EXPECT_TRUE(Rw_Running(rw)) << what;
        // And the page stays with no key or pointer moving: the room change
        // resizes the window after the editor's first page, which leaves the
        // window black (but for the cursor) unless the editor draws again.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        EXPECT_TRUE(Rw_WaitFor([&] {
            const RwImage shot = Rw_Shot(rw);
            return shot.Pixel(650, 350) == 0xFFFFFFu && !Rw_IsInk(shot.Pixel(400, 57));
        }, 10)) << what << ": the page went black after the return";
        // The editor takes keys again once it has settled.
        Rw_Settle(rw);
        Rw_Click(rw, 400, 57);
    }
}

}  // namespace
