// The guided tour as a first-time user meets it: the welcome at the first
// start, the tour's example loaded by "Sì", its two messages, the glowing run
// button, "[ ESC ]" in the run room and the four presses on the direction
// game's down arrow, all through pushed events and the frames read back.
#include <algorithm>
#include <filesystem>

#include "app/editor/tests/editor_run_support.h"
#include "app/editor/unsaved_work.h"
#include "gamedata/asset_indices.h"

namespace editor_test {
namespace {

constexpr int kDialogX = 650, kDialogRowY = 550;
constexpr int kObjectTutorialCtrl = game_object::tutorial_ctrl;
constexpr int kRunRoomWidth = 1000;

int Instances(int object) { return int(Rh_Number(EditorRun::Builtin("instance_number", {RValue(double(object))}))); }

CInstance* Tour() {
    return Rh_InstanceOf(EditorRun::Builtin("instance_find", {RValue(double(kObjectTutorialCtrl)), RValue(0)}));
}
double TourStep() { return Tour() ? Rh_Real(Tour(), g_var_step) : -1; }

// The open dialog's second text, or "" with none.
std::string DialogText() {
    CInstance* pop = Rh_InstanceOf(EditorRun::Builtin("instance_find", {RValue(double(kObjectPopUp)), RValue(0)}));
    return pop ? Rh_String(Rh_Get(pop, g_var_text2)) : std::string();
}

// The sum of the colour bytes in a box of a frame `width` wide.
int64_t Brightness(const std::vector<uint8_t>& frame, int width, int x1, int y1, int x2, int y2) {
    int64_t sum = 0;
    if (frame.empty()) return -1;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            const uint32_t p = FramePixel(frame, width, x, y);
            sum += (p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF);
        }
    return sum;
}

// The box of the run room's frame under "[ ESC ]", with the pulse it was
// drawn with.
struct HintBox {
    double alpha = 0;
    std::vector<uint32_t> pixels;
};
constexpr int kHintX1 = 400, kHintY1 = 595, kHintX2 = 560, kHintY2 = 650;

HintBox ReadHintBox(const std::vector<uint8_t>& frame, double alpha) {
    HintBox box{alpha, {}};
    if (frame.empty()) return box;
    for (int y = kHintY1; y <= kHintY2; ++y)
        for (int x = kHintX1; x <= kHintX2; ++x) box.pixels.push_back(FramePixel(frame, kRunRoomWidth, x, y));
    return box;
}

// Pixels of the box that the pulse at its strongest tints blue against the
// pulse at its weakest (where nothing is drawn): their red falls by a third
// or more while their blue does not fall. The run's own drawing there stays.
int BlueTinted(const std::vector<HintBox>& boxes) {
    if (boxes.empty()) return -1;
    auto strongest = std::max_element(boxes.begin(), boxes.end(), [](auto& a, auto& b) { return a.alpha < b.alpha; });
    auto weakest = std::min_element(boxes.begin(), boxes.end(), [](auto& a, auto& b) { return a.alpha < b.alpha; });
    if (strongest->pixels.size() != weakest->pixels.size()) return -1;
    int count = 0;
    for (size_t k = 0; k < strongest->pixels.size(); ++k) {
        const uint32_t lit = strongest->pixels[k], plain = weakest->pixels[k];
        const int redLit = int(lit & 0xFF), redPlain = int(plain & 0xFF);
        if (redPlain > 60 && redLit * 3 < redPlain * 2 && (lit >> 16 & 0xFF) >= (plain >> 16 & 0xFF)) ++count;
    }
    return count;
}

size_t Occurrences(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

class TourRun : public EditorRun {
protected:
    void SetUp() override {
        EditorRun::SetUp();
        firstStart = true;
        std::filesystem::create_directories(RunDir() / "kit pronti");
        std::filesystem::copy_file(std::filesystem::path(ORVENA_GAMEDATA_DIR) / "kit pronti" / "gioco_direzioni.txt",
                                   RunDir() / "kit pronti" / "gioco_direzioni.txt",
                                   std::filesystem::copy_options::overwrite_existing);
    }
};

TEST_F(TourRun, AFirstStartWalksTheTourFromTheWelcomeToItsClosingMessage) {
    std::string welcomeTitle, welcomeText, startMessage;
    int tourSeenAt = -1, startMessageAt = -1, welcomesAfterRuns = 0, closingMessages = 0;
    std::vector<std::pair<double, int64_t>> runButton;  // the pulse and the button's brightness, frame by frame
    double stepAfterFirstRun = -1, stepInRun = -1, stepBack = -1, stepAfterPresses = -1, stepAtEnd = -1;
    std::vector<HintBox> hintAtStep2, hintAtStep8;
    std::string shownBefore, shownAfter, roomAtStep2;
    bool unsavedBefore = true;
    Timeline t;
    t.Wait(4).Do([&] {
        if (CInstance* pop = Rh_InstanceOf(Builtin("instance_find", {RValue(double(kObjectPopUp)), RValue(0)}))) {
            welcomeTitle = Rh_String(Rh_Get(pop, g_var_text));
            welcomeText = Rh_String(Rh_Get(pop, g_var_text2));
        }
    });
    // "Sì": the tour starts on its example; its message comes 40 steps later.
    t.Do([] { Press(kDialogX + 150, kDialogRowY); }).Do([] { Release(kDialogX + 150, kDialogRowY); });
    for (int k = 0; k < 50; ++k)
        t.Do([&, k] {
            if (tourSeenAt < 0 && Tour()) tourSeenAt = k;
            if (startMessageAt < 0 && DialogText() == "Clicca i tasti evidenziati!") {
                startMessageAt = k;
                startMessage = DialogText();
            }
        });
    t.Do([] { Press(kDialogX, kDialogRowY); }).Do([] { Release(kDialogX, kDialogRowY); }).Wait(2);
    // The run button pulses: 90 frames of it.
    for (int k = 0; k < 90; ++k)
        t.Do([&] {
            runButton.push_back({Rh_Real(Tour(), g_var_alpha), Brightness(EditorFrame(), kEditorWidth, 0, 0, 70, 50)});
        });
    t.Do([&] {
        shownBefore = Shown();
        unsavedBefore = Ed_UnsavedWork(Editor(), Editor());
    });
    t.Do([] { Key(SDL_SCANCODE_F5, true); }).Do([] { Key(SDL_SCANCODE_F5, false); }).Do([&] { stepAfterFirstRun = TourStep(); });
    for (int k = 0; k < 40; ++k)
        t.Do([&] {
            if (Room() != "main_room") return;
            roomAtStep2 = Room();
            stepInRun = TourStep();
            hintAtStep2.push_back(ReadHintBox(Frame(), Rh_Real(Tour(), g_var_alpha)));
        });
    t.Do([] { Key(SDL_SCANCODE_ESCAPE, true); }).Do([] { Key(SDL_SCANCODE_ESCAPE, false); }).Wait(14).Do([&] {
        stepBack = TourStep();
        welcomesAfterRuns += DialogText() == "È la prima volta che usi Orvena?";
    });
    // Four presses on the down arrow, the window back at the editor's size.
    for (int k = 0; k < 4; ++k) t.Do([] { Press(1050, 600); }).Do([] { Release(1050, 600); }).Wait(2);
    t.Do([&] {
        stepAfterPresses = TourStep();
        shownAfter = Shown();
    });
    t.Do([] { Key(SDL_SCANCODE_F5, true); }).Do([] { Key(SDL_SCANCODE_F5, false); });
    for (int k = 0; k < 40; ++k)
        t.Do([&] {
            if (Room() == "main_room") hintAtStep8.push_back(ReadHintBox(Frame(), Rh_Real(Tour(), g_var_alpha)));
        });
    t.Do([] { Key(SDL_SCANCODE_ESCAPE, true); }).Do([] { Key(SDL_SCANCODE_ESCAPE, false); });
    for (int k = 0; k < 20; ++k)
        t.Do([&] {
            closingMessages = std::max(closingMessages, DialogText() == "Bravo! Ora continua da solo!" ? Instances(kObjectPopUp) : 0);
            welcomesAfterRuns += DialogText() == "È la prima volta che usi Orvena?";
            stepAtEnd = TourStep();
        });
    RunEditor(t.frame + 1, t);

    EXPECT_EQ(welcomeTitle, "Benvenuto su Orvena!");
    EXPECT_EQ(welcomeText, "È la prima volta che usi Orvena?");
    ASSERT_GE(tourSeenAt, 0);
    EXPECT_EQ(startMessageAt - tourSeenAt, 40);
    EXPECT_EQ(startMessage, "Clicca i tasti evidenziati!");

    // The pulse: between -0.02 and 0.42, turning there, every 44 frames; the
    // button brightest at the pulse's top, as it was before the tour at its
    // bottom.
    ASSERT_EQ(runButton.size(), 90u);
    double low = 1, high = -1;
    for (size_t k = 0; k < runButton.size(); ++k) {
        low = std::min(low, runButton[k].first);
        high = std::max(high, runButton[k].first);
        if (k + 44 < runButton.size()) {
            EXPECT_NEAR(runButton[k + 44].first, runButton[k].first, 1e-9) << k;
        }
    }
    EXPECT_NEAR(low, -0.02, 1e-9);
    EXPECT_NEAR(high, 0.42, 1e-9);
    const auto brightest = std::max_element(runButton.begin(), runButton.end(),
                                            [](auto a, auto b) { return a.second < b.second; });
    const auto darkest = std::min_element(runButton.begin(), runButton.end(),
                                          [](auto a, auto b) { return a.second < b.second; });
    EXPECT_GT(brightest->first, 0.35) << "the brightest frame has the pulse near its top";
    EXPECT_LT(darkest->first, 0.05) << "the darkest frame has the pulse near its bottom";
    EXPECT_GT(brightest->second - darkest->second, 20000) << "the glow adds light over the button";

    EXPECT_EQ(stepAfterFirstRun, 2);
    EXPECT_EQ(roomAtStep2, "main_room");
    EXPECT_EQ(stepInRun, 2);
    EXPECT_EQ(stepBack, 3);
    EXPECT_GT(BlueTinted(hintAtStep2), 60) << "the blue \"[ ESC ]\" over the run";
    EXPECT_EQ(BlueTinted(hintAtStep8), 0) << "nothing is drawn at step 8";

    // The example as it was loaded, its palette open: no changed work.
    EXPECT_FALSE(unsavedBefore);
    EXPECT_EQ(stepAfterPresses, 7);
    // Every command the presses inserted stands on a line of its own.
    const std::string inserted = "muovi in basso --> (CASELLE: 1)";
    for (size_t at = shownAfter.find(inserted); at != std::string::npos; at = shownAfter.find(inserted, at + 1))
        EXPECT_TRUE(at == 0 || shownAfter[at - 1] == '\n') << shownAfter.substr(at > 20 ? at - 20 : 0, 60);
    EXPECT_EQ(Occurrences(shownAfter, "muovi in basso --> (CASELLE: 1)\n"), Occurrences(shownBefore, "muovi in basso --> (CASELLE: 1)\n") + 4);

    EXPECT_EQ(closingMessages, 1);
    EXPECT_EQ(stepAtEnd, 10);
    EXPECT_EQ(welcomesAfterRuns, 0) << "the welcome comes once a start";
    EXPECT_NE(SaveFile("setting.ini").find("prima_volta=\"0\""), std::string::npos) << SaveFile("setting.ini");
}

// "No" only closes the welcome: the flag stays, so the next start asks again.
TEST_F(TourRun, NoClosesTheWelcomeAndTheNextStartAsksAgain) {
    std::string askedAgain;
    int tours = -1, dialogs = -1;
    Timeline first;
    first.Wait(4).Do([] { Press(kDialogX - 150, kDialogRowY); }).Do([] { Release(kDialogX - 150, kDialogRowY); }).Wait(3).Do([&] {
        tours = Instances(kObjectTutorialCtrl);
        dialogs = Instances(kObjectPopUp);
    });
    RunEditor(first.frame + 1, first);
    EXPECT_EQ(tours, 0);
    EXPECT_EQ(dialogs, 0);
    EXPECT_NE(SaveFile("setting.ini").find("prima_volta=\"1\""), std::string::npos) << SaveFile("setting.ini");

    Timeline second;
    second.Wait(4).Do([&] { askedAgain = DialogText(); });
    RunEditor(second.frame + 1, second);
    EXPECT_EQ(askedAgain, "È la prima volta che usi Orvena?");
}

// The tour ends with the phrase of the direction game and starts again, at
// step 1 and with its message 40 steps later, when the phrase comes back.
TEST_F(EditorRun, ATourEndsWithItsPhraseAndTheTypedPhraseStartsANewOne) {
    std::vector<int> tours;
    double stepAgain = -1;
    int seenAgainAt = -1, messageAgainAt = -1;
    Timeline t;
    t.Wait(4).Do([] { SetText(Box(), "usa gioco delle direzioni"); }, 3).Do([&] { tours.push_back(Instances(kObjectTutorialCtrl)); });
    t.Do([] { SetText(Box(), "usa gioco"); }, 3).Do([&] { tours.push_back(Instances(kObjectTutorialCtrl)); });
    t.Do([] { SetText(Box(), "INIZIA\nusa gioco delle direzioni\n"); });
    for (int k = 0; k < 50; ++k)
        t.Do([&, k] {
            if (seenAgainAt < 0 && Tour()) {
                seenAgainAt = k;
                stepAgain = TourStep();
            }
            if (messageAgainAt < 0 && DialogText() == "Clicca i tasti evidenziati!") messageAgainAt = k;
        });
    RunEditor(t.frame + 1, t);
    EXPECT_EQ(tours, (std::vector<int>{1, 0}));
    ASSERT_GE(seenAgainAt, 0);
    EXPECT_EQ(stepAgain, 1);
    EXPECT_EQ(messageAgainAt - seenAgainAt, 40);
}

}  // namespace
}  // namespace editor_test
