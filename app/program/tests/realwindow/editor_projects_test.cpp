// Saving a project with a real pointer and keyboard: the save button is
// held as a hand holds it, still down when the editor comes back, and the
// key typed next goes where the cursor was; and a title typed and saved
// within one frame is saved whole.
#include <algorithm>

#include "app/program/tests/realwindow/real_window.h"

namespace {

constexpr int kCodeY = 58;

std::string WithoutReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

bool White(uint32_t c) { return c == 0xFFFFFFu; }
bool SelectionBlue(uint32_t c) { return (c & 0xFF) > 0xC0 && ((c >> 16) & 0xFF) < 0x80; }

// The program comes back from a crash copy, as six lines pasted would, and
// the recovery notice is closed with its "Ok".
constexpr const char* kGivenBack = "INIZIA\nx = 1\ny = 2\nz = 3\nCICLO CONTINUO\nw = 4";

class GivenBackTest : public RealWindowTest {
protected:
    // False (and the case stops) when the editor or its notice did not come.
    bool StartWithTheWorkGivenBack() {
        RwOptions options;
        options.settingIni = "[Orvena]\r\nprima_volta=\"0\"\r\nCrash=\"1.000000\"\r\n";
        options.saveFiles = {{"backup.txt", kGivenBack}};
        if (!StartOrvena(options)) return false;
        EXPECT_TRUE(Rw_WaitFor([&] { return !White(Rw_Shot(rw).Pixel(600, 400)); })) << "no recovery notice";
        Rw_HoldClick(rw, 650, 550, "0.1");
        const bool closed = Rw_WaitFor([&] { return White(Rw_Shot(rw).Pixel(600, 400)); });
        EXPECT_TRUE(closed) << std::hex << Rw_Shot(rw, "after-ok.png").Pixel(600, 400);
        return closed;
    }
};

TEST_F(GivenBackTest, AfterSavingWithTheButtonHeldTheNextKeyTypesAtTheCursor) {
    if (!StartWithTheWorkGivenBack()) return;
    // Right of the fifth line's end: the cursor six characters before the
    // end of the text, in front of the last line's line feed.
    Rw_HoldClick(rw, 700, kCodeY + 4 * 15, "0.1");
    std::string seen;
    ASSERT_TRUE(Rw_CursorAt(rw, kGivenBack, std::string(kGivenBack).size() - 6, seen)) << ::testing::PrintToString(seen);
    // The toolbar's "Salva progetto": the save screen covers the code area.
    Rw_HoldClick(rw, 70, 23, "0.1");
    ASSERT_TRUE(Rw_WaitFor([&] { return !White(Rw_Shot(rw).Pixel(600, 400)); }));
    // The title typed once its box is there, and seen whole in it before the
    // press: a press in the frame of its last letters acts before the box
    // reads them. Its first letters show before the last, so the keys end
    // with a Ctrl+A, which the box answers only after every letter typed
    // before it: the title selected whole, a blue band under its letters.
    ASSERT_TRUE(Rw_WaitFor([&] { return White(Rw_Shot(rw).Pixel(300, 74)); }));
    Rw_Type(rw, "prova", 30);
    Rw_Key(rw, "ctrl+a", 40);
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Shot(rw).Count(55, 58, 200, 90, SelectionBlue) > 300; }))
        << Rw_Shot(rw, "title.png").Count(55, 58, 200, 90, SelectionBlue);
    Rw_HoldClick(rw, 1040, 70, "0.2");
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
TEST_F(GivenBackTest, WorkGivenBackAfterACrashComesBackWithUndoAfterItIsErased) {
    if (!StartWithTheWorkGivenBack()) return;
    Rw_HoldClick(rw, 700, kCodeY + 4 * 15, "0.1");
    Rw_Key(rw, "ctrl+a", 50);
    Rw_Key(rw, "BackSpace", 50);
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw).empty(); })) << Rw_Backup(rw);
    Rw_Key(rw, "ctrl+z", 50);
    EXPECT_TRUE(Rw_WaitFor([&] { return WithoutReturns(Rw_Backup(rw)) == kGivenBack; })) << Rw_Backup(rw);
    Rw_Shot(rw, "undone.png");
}

// A title typed and "Salva" pressed in one frame, as a slow machine's frame
// gathers them: the press waits for the frame after the letters, so the
// project is saved with the whole title and the editor comes back.
TEST_F(GivenBackTest, ATitleTypedAndSavedInOneFrameIsSavedWhole) {
    if (!StartWithTheWorkGivenBack()) return;
    Rw_HoldClick(rw, 70, 23, "0.1");
    ASSERT_TRUE(Rw_WaitFor([&] { return !White(Rw_Shot(rw).Pixel(600, 400)); })) << "no save screen";
    ASSERT_TRUE(Rw_WaitFor([&] { return White(Rw_Shot(rw).Pixel(300, 74)); })) << "no title box";
    ASSERT_TRUE(Rw_AtOnce(rw, [&] {
        Rw_Type(rw, "prova", 10);
        Rw_HoldClick(rw, 1040, 70, "0.1");
    }));
    ASSERT_TRUE(Rw_WaitFor([&] { return White(Rw_Shot(rw).Pixel(600, 400)); }))
        << "the editor never came back: " << std::hex << Rw_Shot(rw, "after-salva.png").Pixel(600, 400);
    std::string saved;
    EXPECT_TRUE(Rw_WaitFor([&] {
        saved = Rw_SaveFile(rw, "Progetti salvati/Progetti salvati.ini");
        return saved.find("titolo=\"prova\"") != std::string::npos;
    })) << saved;
}

}  // namespace
