// The direction game in runs of the real application: the board, the
// character walking its queue, the coins and goals it takes as the mixer
// plays them, and the victory, read from the frames and between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/runhost/tests/elements_run_support.h"
#include "gamedata/asset_indices.h"
#include "platform/gpu.h"
#include "runtime/audio/audio_voices.h"

namespace {

using namespace elements_run;

constexpr int kGame = 54, kCharacter = 57;
constexpr int kSoundCoin = game_sound::suono_moneta, kSoundGoal = game_sound::suono_ok;

// The three levels walked along their drawn paths.
const std::string kThreeLevels =
    "muovi in basso --> (CASELLE: 3)\nmuovi in basso --> (CASELLE: 2)\nmuovi a destra --> (CASELLE: 3)\n"
    "muovi a destra --> (CASELLE: 2)\nmuovi in alto --> (CASELLE: 1)\nmuovi a destra --> (CASELLE: 2)\n";

class DirectionGameRun : public ElementsRun {
protected:
    DirectionGameRun() : ElementsRun("direction_game_run") {}
};

// The run room's window.
constexpr int kWidth = 1000, kHeight = 700;

std::vector<uint8_t> ReadFrame() {
    std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 4);
    if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, frame.data())) frame.clear();
    return frame;
}

// Every play of a sound the mixer has started, by its voice's id.
void NotePlays(std::set<uint32_t>& plays, int sound) {
    for (int i = 0; i < Audio_ChannelCount(); ++i)
        if (const SAudioVoice* voice = Audio_VoiceAt(i))
            if (voice->active && int(voice->soundId) == sound) plays.insert(voice->voiceId);
}

CInstance* First(int object) {
    const std::vector<CInstance*> found = InstancesOf(object);
    return found.empty() ? nullptr : found[0];
}

// A green that stands out: the victory text.
bool Green(uint32_t colour) {
    const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return g >= 120 && g > r + 60 && g > b + 60;
}

bool Red(uint32_t colour) {
    const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return r >= 200 && g < 60 && b < 60;
}

// Started twice, the game has one board and one character; the run room's
// grid turns to 50-pixel squares; walking the three levels' paths takes
// every coin (one coin sound each) and every goal (one goal sound each),
// and the third goal shows "Hai vinto!" in green.
TEST_F(DirectionGameRun, ThreeLevelsWalkedAlongTheirPathsWinWithEveryCoin) {
    std::set<uint32_t> coinPlays, goalPlays;
    double games = -1, characters = -1, grid = -1, startX = -1, startY = -1, score = -1, level = -1;
    std::vector<uint8_t> start, end;
    ProgramRunResult run = Run("INIZIA\nusa gioco delle direzioni\nusa gioco delle direzioni\n" + kThreeLevels +
                                   "CICLO CONTINUO\nusa gioco delle direzioni\n",
                               700, [&](int frame) {
                                   NotePlays(coinPlays, kSoundCoin);
                                   NotePlays(goalPlays, kSoundGoal);
                                   if (frame == 3) {
                                       games = double(InstancesOf(kGame).size());
                                       characters = double(InstancesOf(kCharacter).size());
                                       grid = Rh_Real(Controller(), g_var_dimensione_griglia);
                                       if (CInstance* c = First(kCharacter)) {
                                           startX = Rh_Number(Rh_GetBuiltin(c, g_var_x));
                                           startY = Rh_Number(Rh_GetBuiltin(c, g_var_y));
                                       }
                                       start = ReadFrame();
                                   }
                                   if (frame == 698) {
                                       if (CInstance* game = First(kGame)) {
                                           score = Rh_Real(game, g_var_punteggio);
                                           level = Rh_Real(game, g_var_livello);
                                       }
                                       end = ReadFrame();
                                   }
                               });
    EXPECT_TRUE(run.messages.empty()) << run.messages.at(0);
    EXPECT_EQ(games, 1);
    EXPECT_EQ(characters, 1);
    EXPECT_EQ(grid, 50);
    EXPECT_EQ(startX, 475);
    EXPECT_EQ(startY, 275);
    ASSERT_FALSE(start.empty());
    // The board's grid line at room x = 250 and the red body below the
    // character's centre.
    EXPECT_FALSE(NearColour(FramePixel(start, kRunWidth, 250, 320), 0xFFFFFF, 30));
    EXPECT_TRUE(Red(FramePixel(start, kRunWidth, 475, 288))) << std::hex << FramePixel(start, kRunWidth, 475, 288);
    EXPECT_EQ(score, 180);
    EXPECT_EQ(level, 4);
    EXPECT_EQ(coinPlays.size(), 18u);
    EXPECT_EQ(goalPlays.size(), 3u);
    ASSERT_FALSE(end.empty());
    int green = 0;
    for (int y = 330; y <= 370; ++y)
        for (int x = 420; x <= 580; ++x) green += Green(FramePixel(end, kRunWidth, x, y));
    EXPECT_GT(green, 300);
}

// Where the character stands after walking a queue. A move ends on a
// target it reaches or passes, so a count whose 50-fold is no whole number
// and a target behind the character no longer keep it walking off the
// board: the next move starts. A move queued only after the character took
// its first target is skipped.
TEST_F(DirectionGameRun, MovesEndOnTheirTargetsAndTheNextOneStarts) {
    struct Case {
        const char* name;
        std::string start, loop;
        double x, y;
    } cases[] = {
        {"a count of -1 ends at once where the character stands",
         "muovi a destra --> (CASELLE: -1)\nmuovi in basso --> (CASELLE: 1)\n", "", 475, 325},
        {"a count of 0.33 ends on its target", "muovi a destra --> (CASELLE: 0.33)\nmuovi in basso --> (CASELLE: 1)\n",
         "", 491.5, 325},
        {"a count of 0 ends in the frame it starts", "muovi a destra --> (CASELLE: 0)\nmuovi in basso --> (CASELLE: 1)\n",
         "", 475, 325},
        {"a first move queued after the first target was taken is skipped", "n = 0\n",
         "n = n + 1\nse n > 3 allora\nmuovi in basso --> (CASELLE: 1)\nmuovi a destra --> (CASELLE: 1)\n}\n", 525, 275},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double x = -1, y = -1;
        ProgramRunResult run =
            Run("INIZIA\nusa gioco delle direzioni\n" + c.start + "CICLO CONTINUO\n" + c.loop, 110, [&](int frame) {
                if (frame != 108) return;
                if (CInstance* character = First(kCharacter)) {
                    x = Rh_Number(Rh_GetBuiltin(character, g_var_x));
                    y = Rh_Number(Rh_GetBuiltin(character, g_var_y));
                }
            });
        EXPECT_TRUE(run.messages.empty()) << run.messages.at(0);
        EXPECT_DOUBLE_EQ(x, c.x);
        EXPECT_DOUBLE_EQ(y, c.y);
    }
}

// With 100 moves queued the last is walked again each time its target is
// reached, and the move index never passes 99, a level change included.
TEST_F(DirectionGameRun, AFullQueueWalksItsLastMoveAgainAndNeverPassesIndex99) {
    std::string moves;
    for (int k = 0; k < 99; ++k) moves += "muovi a destra --> (CASELLE: 0)\n";
    moves += "muovi in basso --> (CASELLE: 1)\n";
    double highest = -1, queued = -1, level = -1;
    Run("INIZIA\nusa gioco delle direzioni\n" + moves + "CICLO CONTINUO\n", 300, [&](int frame) {
        if (CInstance* character = First(kCharacter)) {
            highest = std::max(highest, Rh_Real(character, g_var_ordine_index));
            queued = Rh_Real(character, g_var_tot_ordini);
        }
        if (frame == 298)
            if (CInstance* game = First(kGame)) level = Rh_Real(game, g_var_livello);
    });
    EXPECT_EQ(queued, 100);
    EXPECT_EQ(highest, 99);
    EXPECT_EQ(level, 2);
}

// A body colour that is no number (a word the tokenizer left as it is)
// draws the body black instead of ending the run.
TEST_F(DirectionGameRun, AColourThatIsNoNumberIsBlack) {
    std::vector<uint8_t> frame;
    ProgramRunResult run = Run(
        "INIZIA\nusa gioco delle direzioni\ncambia colore del corpo del personaggio --> (COLORE: pippo)\nCICLO CONTINUO\n",
        8, [&](int at) {
            if (at == 6) frame = ReadFrame();
        });
    EXPECT_TRUE(run.messages.empty()) << run.messages.at(0);
    ASSERT_FALSE(frame.empty());
    EXPECT_TRUE(NearColour(FramePixel(frame, kRunWidth, 475, 288), 0, 30)) << std::hex << FramePixel(frame, kRunWidth, 475, 288);
}

// A board surface the runtime dropped is built again while a level is
// played, and stays gone once the game is won.
TEST_F(DirectionGameRun, ALostBoardIsRebuiltUntilTheGameIsWon) {
    struct Case {
        double level;
        bool rebuilt;
    } cases[] = {{1, true}, {2, true}, {3, true}, {4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        bool exists = !c.rebuilt;
        Run("INIZIA\nusa gioco delle direzioni\nCICLO CONTINUO\n", 10, [&](int frame) {
            CInstance* game = First(kGame);
            if (!game) return;
            if (frame == 4) {
                Rh_Set(game, g_var_livello, RValue(c.level));
                Rh_Call(game, game, g_fn_surface_free, {Rh_Get(game, g_var_surf)});
            }
            if (frame == 8) exists = Rh_True(Rh_Call(game, game, g_fn_surface_exists, {Rh_Get(game, g_var_surf)}));
        });
        EXPECT_EQ(exists, c.rebuilt);
    }
}

// Two coins touched in one step score 20 with two coin sounds; each goes
// on scoring nothing however long the character stands on it.
TEST_F(DirectionGameRun, TwoCoinsInOneStepScoreTwiceAndNeverAgain) {
    constexpr int kCoin = 56;
    std::set<uint32_t> before, after;
    double scoreBefore = -1, scoreAfter = -1;
    Run("INIZIA\nusa gioco delle direzioni\nCICLO CONTINUO\n", 40, [&](int frame) {
        CInstance* game = First(kGame);
        CInstance* character = First(kCharacter);
        if (!game || !character) return;
        if (frame == 6) {
            NotePlays(before, kSoundCoin);
            scoreBefore = Rh_Real(game, g_var_punteggio);
            const double x = Rh_Number(Rh_GetBuiltin(character, g_var_x)), y = Rh_Number(Rh_GetBuiltin(character, g_var_y));
            // The level's own coins go, so that only the two new ones can score.
            for (CInstance* coin : InstancesOf(kCoin)) Rh_Call(coin, coin, g_fn_instance_destroy);
            for (int k = 0; k < 2; ++k)
                Rh_Call(game, game, g_fn_instance_create_depth, {RValue(x), RValue(y), RValue(0), RValue(kCoin)});
        }
        if (frame > 6) NotePlays(after, kSoundCoin);
        if (frame == 38) scoreAfter = Rh_Real(game, g_var_punteggio);
    });
    for (uint32_t voice : before) after.erase(voice);
    EXPECT_EQ(scoreAfter - scoreBefore, 20);
    EXPECT_EQ(after.size(), 2u);
}

}  // namespace
