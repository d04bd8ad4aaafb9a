// Positioned sounds and the listener in a run on the null audio device:
// where each positioned sound's emitter stands, what the commands that name
// them change, pause, resume and stop, and what the value commands answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/runhost/tests/elements_run_support.h"
#include "gamedata/asset_indices.h"
#include "runtime/audio/audio_emitters.h"
#include "runtime/audio/audio_voices.h"

namespace {

using namespace elements_run;

constexpr int kSoundBau = game_sound::suono_bau;
constexpr int kSoundOk = game_sound::suono_ok;
constexpr int kObjectPlaced = game_object::audio_dinamico;

struct Placed {
    int sound;
    float x, y, z, gain;
    bool paused;
};

// The voices on emitters, stopping ones left out, in the order they started.
std::vector<Placed> PlacedVoices() {
    std::vector<Placed> placed;
    std::vector<std::pair<uint32_t, Placed>> found;
    for (int i = 0;; ++i) {
        const SAudioVoice* v = Audio_VoiceAt(i);
        if (!v) break;
        if (!v->active || v->stopCountdown != 0 || !v->emitter) continue;
        const SAudioEmitter* e = v->emitter;
        RValue paused = Rh_Call(nullptr, nullptr, g_fn_audio_is_paused, {RValue(double(v->voiceId))});
        found.push_back({v->voiceId, {int(v->soundId), e->x, e->y, e->z, e->gain, Rh_True(paused)}});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& f : found) placed.push_back(f.second);
    return placed;
}

class PositionedSoundsRun : public ElementsRun {
protected:
    PositionedSoundsRun() : ElementsRun("positioned_sounds_run") {}
};

constexpr const char* kThree =
    "INIZIA\n"
    "suona audio dinamico --> (SUONO: suono ok) (NOME: a) (X: 100) (Y: 50) (RIPETI_SUONO: 1) (VOLUME: 0.5)\n"
    "suona audio dinamico --> (SUONO: suono bau) (NOME: a) (X: 7) (Z: 3) (RIPETI_SUONO: 1)\n"
    "suona audio dinamico --> (SUONO: suono ok) (NOME: b) (X: 1) (RIPETI_SUONO: 1)\n";

// Each emitter stands where its command put it; a change of Y reaches every
// positioned sound of the name and nothing else of theirs; the listener moves.
TEST_F(PositionedSoundsRun, ASoundIsPlacedWhereItsCommandPutsItAndChangesByName) {
    std::vector<Placed> placed;
    float listener[12] = {};
    std::string playing, asset, nobody, length;
    const ProgramRunResult result = Run(std::string(kThree) +
                                            "modifica posizione ascoltatore --> (X: 10) (Y: 20) (Z: 30)\n"
                                            "CICLO CONTINUO\nmodifica audio dinamico --> (NOME: a) (Y: 70)\n"
                                            "p = ottieni risultato controllo se sta suonando --> (NOME: b)\n"
                                            "q = ottieni risultato controllo se sta suonando --> (SUONO: suono_ok)\n"
                                            "n = ottieni lunghezza traccia_del_suono --> (NOME: nessuno)\n"
                                            "l = ottieni lunghezza traccia_del_suono --> (NOME: a)\n",
                                        5, [&](int frame) {
                                            if (frame != 4) return;
                                            placed = PlacedVoices();
                                            Audio_ListenerGetData(0, listener);
                                            playing = ProgramValue("p");
                                            asset = ProgramValue("q");
                                            nobody = ProgramValue("n");
                                            length = ProgramValue("l");
                                        });
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[0].sound, kSoundOk);
    EXPECT_FLOAT_EQ(placed[0].x, 100);
    EXPECT_FLOAT_EQ(placed[0].y, 70);
    EXPECT_FLOAT_EQ(placed[0].gain, 0.5f);
    EXPECT_EQ(placed[1].sound, kSoundBau);
    EXPECT_FLOAT_EQ(placed[1].x, 7);
    EXPECT_FLOAT_EQ(placed[1].y, 70);
    EXPECT_FLOAT_EQ(placed[1].z, 3);
    EXPECT_FLOAT_EQ(placed[1].gain, 1);
    EXPECT_EQ(placed[2].sound, kSoundOk);
    EXPECT_FLOAT_EQ(placed[2].x, 1);
    EXPECT_FLOAT_EQ(placed[2].y, 0);
    EXPECT_FLOAT_EQ(listener[0], 10);
    EXPECT_FLOAT_EQ(listener[1], 20);
    EXPECT_FLOAT_EQ(listener[2], 30);
    EXPECT_EQ(std::stod(playing), 1);
    EXPECT_EQ(std::stod(asset), 1);
    EXPECT_EQ(nobody, "0");
    EXPECT_GT(std::stod(length), 0);
}

// Pause and resume act on both sounds of the name, which the paused test
// sees; a stop ends that name's sound and its instance, and frees its emitter.
TEST_F(PositionedSoundsRun, PauseResumeAndStopActOnEverySoundOfTheName) {
    struct Seen {
        int frame;
        std::vector<Placed> placed;
        std::string paused;
        int instances, emitters;
    };
    std::vector<Seen> seen;
    Run(std::string(kThree) +
            "t = 0\nCICLO CONTINUO\naumenta t di 1\n"
            "se t = 3 allora\nmetti in pausa questo suono --> (NOME: a)\n.\n"
            "se t = 6 allora\nriprendi a suonare questo suono --> (NOME: a)\n.\n"
            "se t = 9 allora\nferma questo suono --> (NOME: b)\nferma questo suono\n.\n"
            "p = ottieni risultato controllo se questo suono è in pausa --> (NOME: a)\n",
        12, [&](int frame) {
            if (frame != 5 && frame != 8 && frame != 11) return;
            int emitters = 0;
            for (int e = 0; e < Audio_EmitterSlotCount(); ++e) emitters += Audio_EmitterExists(e);
            seen.push_back({frame, PlacedVoices(), ProgramValue("p"), int(InstancesOf(kObjectPlaced).size()), emitters});
        });
    ASSERT_EQ(seen.size(), 3u);
    // Paused: both of "a", not "b".
    ASSERT_EQ(seen[0].placed.size(), 3u);
    EXPECT_TRUE(seen[0].placed[0].paused);
    EXPECT_TRUE(seen[0].placed[1].paused);
    EXPECT_FALSE(seen[0].placed[2].paused);
    EXPECT_EQ(seen[0].paused, "1");
    // Resumed.
    ASSERT_EQ(seen[1].placed.size(), 3u);
    EXPECT_FALSE(seen[1].placed[0].paused);
    EXPECT_FALSE(seen[1].placed[1].paused);
    EXPECT_EQ(seen[1].paused, "0");
    EXPECT_EQ(seen[1].instances, 3);
    EXPECT_EQ(seen[1].emitters, 3);
    // "b" stopped; a stop without NOME names only "*", which is nobody.
    ASSERT_EQ(seen[2].placed.size(), 2u);
    EXPECT_EQ(seen[2].instances, 2);
    EXPECT_EQ(seen[2].emitters, 2);
}

// A sound that ends by itself ends its positioned sound, which frees its
// emitter; a later command naming it finds nothing.
TEST_F(PositionedSoundsRun, ASoundThatEndsTakesItsPositionedSoundAndEmitterWithIt) {
    int instances = -1, emitters = -1, startedWith = -1;
    std::string paused;
    Run("INIZIA\nsuona audio dinamico --> (SUONO: suono beep1) (NOME: corto)\nCICLO CONTINUO\n"
        "p = ottieni risultato controllo se sta suonando --> (NOME: corto)\n",
        90, [&](int frame) {
            if (frame == 3) startedWith = int(PlacedVoices().size());
            if (frame != 89) return;
            instances = int(InstancesOf(kObjectPlaced).size());
            emitters = 0;
            for (int e = 0; e < Audio_EmitterSlotCount(); ++e) emitters += Audio_EmitterExists(e);
            paused = ProgramValue("p");
        });
    EXPECT_EQ(startedWith, 1);
    EXPECT_EQ(instances, 0);
    EXPECT_EQ(emitters, 0);
    EXPECT_EQ(std::stod(paused), 0);
}

// A run that an error message ends in the frame a positioned sound was made
// takes the sound with it quietly: it had no emitter yet to free.
TEST_F(PositionedSoundsRun, ARunEndedBeforeTheSoundStartsEndsWithoutAnError) {
    const ProgramRunResult result =
        Run("INIZIA\ndisegna effetto speciale su un elemento quando viene distrutto --> (EFFETTO: \"nessuno\")\n"
            "suona audio dinamico --> (SUONO: suono beep1)\nCICLO CONTINUO\n",
            4, [](int) {});
    ASSERT_FALSE(result.messages.empty());
    EXPECT_EQ(result.messages[0].rfind("Errore: tipo d'effetto speciale non riconosciuto", 0), 0u) << result.messages[0];
    for (const std::string& message : result.messages)
        EXPECT_EQ(message.find("audio_emitter_exists"), std::string::npos) << message;
}

}  // namespace
