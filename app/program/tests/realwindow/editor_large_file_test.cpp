// Opening a saved project as the student does, from the open screen's row:
// a file of a megabyte comes in whole and the editor goes on answering keys;
// one byte more than the bound the editor states, and a file of 50 MB that
// once held the editor for minutes, are refused at once with an Italian
// message, and the program shown stays as it was.
#include <algorithm>

#include "app/program/tests/realwindow/real_window.h"

// After gtest: Xlib defines None.
#include <X11/Xlib.h>

namespace {

constexpr size_t kBound = size_t(8) << 20;
const char* const kTooLarge = "Impossibile aprire il file: è troppo grande. L'editor apre file fino a 8 MB.";
// Twenty-five thousand lines: well within the bound, a few seconds' work at most.
constexpr size_t kOpened = size_t(1) << 20;

std::string WithoutReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// A program of numbered lines, `bytes` long to the byte, its lines ended as
// the system ends them.
std::string Program(size_t bytes) {
    std::string text;
    text.reserve(bytes);
    for (int k = 0; text.size() + 80 < bytes; ++k) text += "x = " + std::to_string(k) + " + 1 // una riga del programma\r\n";
    text.append(bytes - text.size() - 2, 'y');
    text += "\r\n";
    return text;
}

class LargeFile : public RealWindowTest {
protected:
    // "abc" typed, the project listed in the open screen, its row pressed.
    bool OpenProjectOf(size_t bytes, std::string& program) {
        program = Program(bytes);
        RwOptions options;
        options.saveFiles = {{"Progetti salvati/Progetti salvati.ini", "[1]\r\ntitolo=\"grande\"\r\ndata=\"45000.5\"\r\n"},
                             {"Progetti salvati/grande.txt", program}};
        if (!StartOrvena(options)) return false;
        Rw_Click(rw, 400, 58);
        Rw_Type(rw, "abc", 30);
        EXPECT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw) == "abc"; })) << Rw_Backup(rw);
        // Saved first, so that the open screen comes without a question.
        Rw_Key(rw, "ctrl+a BackSpace", 40);
        EXPECT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw).empty(); }));
        Rw_HoldClick(rw, 110, 23, "0.1");
        if (!Rw_WaitFor([&] { return (Rw_Shot(rw).Pixel(650, 650) & 0xFF) > 0x90; })) {
            ADD_FAILURE() << "no open screen";
            return false;
        }
        Rw_HoldClick(rw, 290, 237, "0.1");
        return true;
    }
};

TEST_F(LargeFile, AFileOfAMegabyteOpensWholeAndTheEditorAnswersAtOnce) {
    std::string program;
    if (!OpenProjectOf(kOpened, program)) return;
    // A generous bound: the whole file read, split and copied back.
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw).size() == program.size(); }, 120))
        << Rw_Backup(rw).size() << " of " << program.size();
    EXPECT_EQ(Rw_Backup(rw), program);
    Rw_Click(rw, 1200, 58);
    Rw_Type(rw, "Q", 30);
    EXPECT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw).starts_with("x = 0 + 1 // una riga del programmaQ\r\n"); }, 60))
        << Rw_Backup(rw).substr(0, 80);
    Rw_Shot(rw, "opened.png");
}

struct TooLarge {
    const char* name;
    size_t bytes;
};
class LargeFileRefused : public LargeFile, public ::testing::WithParamInterface<TooLarge> {};

TEST_P(LargeFileRefused, WithAnItalianMessageAndTheProgramStays) {
    std::string program;
    if (!OpenProjectOf(GetParam().bytes, program)) return;
    std::vector<RwBox> boxes;
    ASSERT_TRUE(Rw_WaitFor([&] { return (boxes = Rw_Boxes(rw)).size() == 1; }, 60)) << Rw_Log(rw);
    const std::string shown = Rw_CommandLine(boxes[0].pid);
    EXPECT_NE(shown.find(kTooLarge), std::string::npos) << shown;
    Rw_Shot(rw, "refused.png");
    XRaiseWindow(static_cast<Display*>(rw.x), boxes[0].id);
    XSetInputFocus(static_cast<Display*>(rw.x), boxes[0].id, RevertToPointerRoot, CurrentTime);
    XSync(static_cast<Display*>(rw.x), False);
    Rw_Xdotool(rw, {"keydown", "Return", "sleep", "0.15", "keyup", "Return"});
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Boxes(rw).empty(); })) << "the box is still up";
    XSetInputFocus(static_cast<Display*>(rw.x), rw.window, RevertToPointerRoot, CurrentTime);
    XSync(static_cast<Display*>(rw.x), False);
    // The editor as it was: its empty program, typed on.
    EXPECT_TRUE(Rw_WaitFor([&] { return Rw_Shot(rw).Pixel(600, 400) == 0xFFFFFFu; }));
    Rw_Click(rw, 400, 58);
    Rw_Type(rw, "Q", 30);
    EXPECT_TRUE(Rw_WaitFor([&] { return WithoutReturns(Rw_Backup(rw)) == "Q"; })) << Rw_Backup(rw).size();
    EXPECT_EQ(Rw_SaveFile(rw, "Progetti salvati/grande.txt"), program) << "the project refused is left alone";
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeFileRefused,
                         ::testing::Values(TooLarge{"OneByteMoreThanTheBound", kBound + 1},
                                           TooLarge{"FiftyMegabytes", size_t(50) << 20}),
                         [](const ::testing::TestParamInfo<TooLarge>& info) { return std::string(info.param.name); });

}  // namespace
