// Keys a student presses while a program runs are the program's: whatever
// road leads back to the editor (Escape, the window's close button, the box
// of an error, the stop of a frame that never ends), none of them lands in
// the code, neither those the run's frames took nor those still waiting
// when the editor came back, nor the repeats of a key still held; the key
// typed next in the editor lands where the cursor was, and the project
// saved then holds the program as typed.
#include "app/program/tests/realwindow/real_window.h"

// After gtest: Xlib defines None.
#include <X11/Xlib.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

bool Red(uint32_t c) { return (c >> 16) > 0xC0 && ((c >> 8) & 0xFF) < 0x40 && (c & 0xFF) < 0x40; }
bool Blue(uint32_t c) { return (c >> 16) < 0x40 && ((c >> 8) & 0xFF) < 0x40 && (c & 0xFF) > 0xC0; }

// A red disc that turns blue once Z is pressed; what else Z does is the road's.
std::string Program(const std::string& onZ) {
    return "INIZIA\n"
           "colore = 255\n"
           "x = 0\n"
           "CICLO CONTINUO\n"
           "se tasto Z è stato premuto allora\n"
           "colore = 16711680\n" +
           onZ +
           ".\n"
           "disegna cerchio --> (X: 650) (Y: 350) (RAGGIO: 100) (COLORE: colore)\n";
}

enum class Road { Escape, CloseButton, ErrorBox, FrameStop, CloseButtonWithAKeyHeld };
struct RoadCase {
    const char* name;
    Road road;
};
void PrintTo(const RoadCase& c, std::ostream* os) { *os << c.name; }

class TypingDuringARun : public RealWindowTest, public ::testing::WithParamInterface<RoadCase> {
protected:
    Display* Dpy() { return static_cast<Display*>(rw.x); }

    // The one box the run brings up, answered with a real Return; false
    // when none came or it stayed.
    bool AnswerTheBox() {
        std::vector<RwBox> boxes;
        if (!Rw_WaitFor([&] { return (boxes = Rw_Boxes(rw)).size() == 1; }, 60)) return false;
        const unsigned long box = boxes[0].id;
        XRaiseWindow(Dpy(), box);
        XSetInputFocus(Dpy(), box, RevertToPointerRoot, CurrentTime);
        XSync(Dpy(), False);
        Rw_Xdotool(rw, {"keydown", "Return", "sleep", "0.15", "keyup", "Return"});
        const bool gone = Rw_WaitFor([&] {
            for (const RwBox& up : Rw_Boxes(rw))
                if (up.id == box) return false;
            return true;
        });
        XSetInputFocus(Dpy(), rw.window, RevertToPointerRoot, CurrentTime);
        XSync(Dpy(), False);
        return gone;
    }
};

TEST_P(TypingDuringARun, NothingTypedDuringTheRunReachesTheCode) {
    const Road road = GetParam().road;
    // The error: a condition with nothing in it, met only once Z is
    // pressed; the stop: a loop that would hold the frame far longer than
    // the ten seconds allowed.
    const std::string program = Program(road == Road::ErrorBox    ? "se allora\n.\n"
                                         : road == Road::FrameStop ? "ripeti per 10000000000 volte allora\n"
                                                                     "aumenta x di 1\n"
                                                                     ".\n"
                                                                   : "");
    if (!StartOrvena()) return;
    Rw_Click(rw, 400, 58);
    ASSERT_TRUE(Rw_SetClipboard(rw, program)) << "xclip could not offer the text";
    Rw_Key(rw, "ctrl+v", 40);
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw) == Rw_Crlf(program); })) << Rw_Backup(rw);
    Rw_Key(rw, "F5");
    ASSERT_TRUE(Rw_WaitFor([&] { return Red(Rw_Shot(rw).Pixel(650, 350)); })) << "no run: " << Rw_Log(rw);

    if (road == Road::Escape || road == Road::CloseButton) {
        // A game's keys, a melody's M and a Return, all seen by the run
        // (the disc turns blue at the Z) before it ends.
        Rw_Type(rw, "zq M", 30);
        Rw_Key(rw, "Return BackSpace");
        ASSERT_TRUE(Rw_WaitFor([&] { return Blue(Rw_Shot(rw).Pixel(650, 350)); })) << "the run saw no Z";
        Rw_Type(rw, "a", 30);
        if (road == Road::Escape)
            Rw_Key(rw, "Escape");
        else
            Rw_Close(rw);
    } else if (road == Road::CloseButtonWithAKeyHeld) {
        // Z held down through the close and a second more in the editor,
        // the server repeating it from 660 ms on (no other key comes to
        // stop it): a game's key the student has not let go yet.
        XAutoRepeatOn(Dpy());
        XSync(Dpy(), False);
        Rw_Xdotool(rw, {"keydown", "z"});
        ASSERT_TRUE(Rw_WaitFor([&] { return Blue(Rw_Shot(rw).Pixel(650, 350)); })) << "the run saw no Z";
        Rw_Close(rw);
    } else {
        // Z and, within the same slow frame, a press in the run's window
        // and more keys, which that frame leaves waiting behind the press:
        // the Z's error box (or the frame's stop) comes first, and they are
        // still waiting when the editor comes back.
        ASSERT_TRUE(Rw_AtOnce(rw, [&] {
            Rw_Type(rw, "z", 10);
            Rw_ClickWindow(rw, 300, 200);
            Rw_Type(rw, "abc", 10);
            Rw_Key(rw, "Return");
        }));
        ASSERT_TRUE(AnswerTheBox()) << "no box, or it stayed: " << Rw_Log(rw);
    }
    // The editor's page again: the code box is white where the disc was.
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Shot(rw).Pixel(650, 350) == 0xFFFFFFu; })) << "no editor";
    Rw_Settle(rw);
    if (road == Road::CloseButtonWithAKeyHeld) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        Rw_Xdotool(rw, {"keyup", "z"});
    }
    // The key typed now goes where the cursor was, the program's end; none
    // typed before it came along.
    Rw_Type(rw, "K", 30);
    const std::string typed = program + "K";
    EXPECT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw) == Rw_Crlf(typed); }))
        << ::testing::PrintToString(Rw_Backup(rw));
    Rw_Shot(rw, "back.png");

    // Saved as a project: its file holds that program, byte for byte.
    Rw_HoldClick(rw, 70, 23, "0.1");
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Shot(rw).Pixel(600, 400) != 0xFFFFFFu; })) << "no save screen";
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Shot(rw).Pixel(300, 74) == 0xFFFFFFu; })) << "no title box";
    Rw_Type(rw, "prova", 30);
    // Ctrl+A is answered after every letter before it: the title selected
    // whole shows that it is all in the box before "Salva" is pressed.
    Rw_Key(rw, "ctrl+a", 40);
    ASSERT_TRUE(Rw_WaitFor([&] {
        return Rw_Shot(rw).Count(55, 58, 200, 90, [](uint32_t c) { return (c & 0xFF) > 0xC0 && (c >> 16) < 0x80; }) > 300;
    })) << "the title is not selected";
    Rw_HoldClick(rw, 1040, 70, "0.2");
    EXPECT_TRUE(Rw_WaitFor([&] { return Rw_SaveFile(rw, "Progetti salvati/prova.txt") == Rw_Crlf(typed); }))
        << ::testing::PrintToString(Rw_SaveFile(rw, "Progetti salvati/prova.txt"));
    EXPECT_TRUE(Rw_Running(rw));
}

const RoadCase kRoads[] = {
    {"Escape", Road::Escape},
    {"CloseButton", Road::CloseButton},
    {"ErrorBox", Road::ErrorBox},
    {"FrameStop", Road::FrameStop},
    {"CloseButtonWithAKeyHeld", Road::CloseButtonWithAKeyHeld},
};
INSTANTIATE_TEST_SUITE_P(Roads, TypingDuringARun, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<RoadCase>& info) { return std::string(info.param.name); });

}  // namespace
