// Saving a project with a real pointer and keyboard: the save button is
// held as a hand holds it, still down when the editor comes back, and the
// key typed next goes where the cursor was.
#include <algorithm>

#include "app/program/tests/realwindow/real_window.h"

namespace {

constexpr int kCodeY = 58;

// A press held for `seconds` at an editor (room) point.
void HeldClick(RealWindow& rw, int x, int y, const char* seconds) {
    int w = kRwRoomWidth, h = kRwRoomHeight;
    Rw_ClientSize(rw, w, h);
    Rw_Xdotool(rw, {"mousemove", "--window", std::to_string(rw.window), std::to_string((x * w + w / 2) / kRwRoomWidth),
                    std::to_string((y * h + h / 2) / kRwRoomHeight), "mousedown", "1", "sleep", seconds, "mouseup", "1"});
}

std::string WithoutReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

bool White(uint32_t c) { return c == 0xFFFFFFu; }

TEST_F(RealWindowTest, AfterSavingWithTheButtonHeldTheNextKeyTypesAtTheCursor) {
    // The program comes back from a crash copy, as six lines pasted would.
    const std::string program = "INIZIA\nx = 1\ny = 2\nz = 3\nCICLO CONTINUO\nw = 4";
    RwOptions options;
    options.settingIni = "[Orvena]\r\nprima_volta=\"0\"\r\nCrash=\"1.000000\"\r\n";
    options.saveFiles = {{"backup.txt", program}};
    if (!StartOrvena(options)) return;
    // The recovery notice's "Ok".
    ASSERT_TRUE(Rw_WaitFor([&] { return !White(Rw_Shot(rw).Pixel(600, 400)); }));
    HeldClick(rw, 650, 550, "0.1");
    ASSERT_TRUE(Rw_WaitFor([&] { return White(Rw_Shot(rw).Pixel(600, 400)); })) << std::hex << Rw_Shot(rw, "after-ok.png").Pixel(600, 400);
    // Right of the fifth line's end: the cursor six characters before the
    // end of the text, in front of the last line's line feed.
    HeldClick(rw, 700, kCodeY + 4 * 15, "0.1");
    // The toolbar's "Salva progetto": the save screen covers the code area.
    HeldClick(rw, 70, 23, "0.1");
    ASSERT_TRUE(Rw_WaitFor([&] { return !White(Rw_Shot(rw).Pixel(600, 400)); }));
    // The title typed once its box is there, and seen in it before the press.
    ASSERT_TRUE(Rw_WaitFor([&] { return White(Rw_Shot(rw).Pixel(300, 74)); }));
    Rw_Type(rw, "prova", 30);
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Shot(rw).Count(55, 58, 200, 90, Rw_IsInk) > 20; }));
    HeldClick(rw, 1040, 70, "0.2");
    ASSERT_TRUE(Rw_WaitFor([&] { return White(Rw_Shot(rw).Pixel(600, 400)); })) << "the editor never came back";
    ASSERT_TRUE(Rw_WaitFor([&] {
        return Rw_SaveFile(rw, "Progetti salvati/Progetti salvati.ini").find("titolo=\"prova\"") != std::string::npos;
    }));
    Rw_Type(rw, "Z", 30);
    const std::string expected = "INIZIA\nx = 1\ny = 2\nz = 3\nCICLO CONTINUOZ\nw = 4";
    EXPECT_TRUE(Rw_WaitFor([&] { return WithoutReturns(Rw_Backup(rw)) == expected; })) << Rw_Backup(rw);
    Rw_Shot(rw, "after-save.png");
}

// Work given back after a crash can be taken back by undo like any other:
// all of it selected and erased, Ctrl+Z brings it back whole.
TEST_F(RealWindowTest, WorkGivenBackAfterACrashComesBackWithUndoAfterItIsErased) {
    const std::string program = "INIZIA\nx = 1\ny = 2\nz = 3\nCICLO CONTINUO\nw = 4";
    RwOptions options;
    options.settingIni = "[Orvena]\r\nprima_volta=\"0\"\r\nCrash=\"1.000000\"\r\n";
    options.saveFiles = {{"backup.txt", program}};
    if (!StartOrvena(options)) return;
    ASSERT_TRUE(Rw_WaitFor([&] { return !White(Rw_Shot(rw).Pixel(600, 400)); }));
    HeldClick(rw, 650, 550, "0.1");
    ASSERT_TRUE(Rw_WaitFor([&] { return White(Rw_Shot(rw).Pixel(600, 400)); }));
    HeldClick(rw, 700, kCodeY + 4 * 15, "0.1");
    Rw_Key(rw, "ctrl+a", 50);
    Rw_Key(rw, "BackSpace", 50);
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw).empty(); })) << Rw_Backup(rw);
    Rw_Key(rw, "ctrl+z", 50);
    EXPECT_TRUE(Rw_WaitFor([&] { return WithoutReturns(Rw_Backup(rw)) == program; })) << Rw_Backup(rw);
    Rw_Shot(rw, "undone.png");
}

}  // namespace
