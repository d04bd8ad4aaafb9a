// The sound commands in a run on the null audio device: which voices start,
// of which sound, at which gain and pitch, what stops them, and how the
// run goes on past a file that is not there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/runhost/tests/elements_run_support.h"
#include "gamedata/asset_indices.h"
#include "runtime/audio/audio_voices.h"
#include "runtime/audio/tests/test_ogg.h"

namespace {

using namespace elements_run;

constexpr int kSoundBau = game_sound::suono_bau, kSoundOk = game_sound::suono_ok;

struct Voice {
    int sound;
    float gain, pitch;
};

// The voices playing now, stopping ones left out.
std::vector<Voice> LiveVoices() {
    std::vector<Voice> live;
    for (int i = 0;; ++i) {
        const SAudioVoice* v = Audio_VoiceAt(i);
        if (!v) break;
        if (!v->active || v->stopCountdown != 0 || !Audio_IsPlaying(int32_t(v->voiceId))) continue;
        live.push_back({int(v->soundId), Audio_SoundGetGain(int32_t(v->voiceId)), Audio_SoundGetPitch(int32_t(v->voiceId))});
    }
    return live;
}

int VoicesOf(const std::vector<Voice>& voices, int sound) {
    int n = 0;
    for (const Voice& v : voices) n += v.sound == sound;
    return n;
}

class SoundCommandsRun : public ElementsRun {
protected:
    SoundCommandsRun() : ElementsRun("sound_commands_run") {}

    // An Ogg file of a second of sine in the save area.
    void WriteOgg(const std::string& name) {
        std::filesystem::create_directories(SaveArea());
        const std::vector<uint8_t> ogg = EncodeSine(1, 22050, 22050);
        ASSERT_FALSE(ogg.empty());
        std::ofstream(SaveArea() / name, std::ios::binary).write(reinterpret_cast<const char*>(ogg.data()), std::streamsize(ogg.size()));
    }

    // Runs the program and reads the voices before the last frame. The
    // built-in sounds are short: the tests loop them, so that a slow frame
    // cannot end them before they are counted.
    std::vector<Voice> VoicesAfter(const std::string& program, int frames, ProgramRunResult* result = nullptr) {
        std::vector<Voice> voices;
        const ProgramRunResult r = Run(program, frames, [&](int frame) {
            if (frame == frames - 1) voices = LiveVoices();
        });
        if (result) *result = r;
        return voices;
    }
};

TEST_F(SoundCommandsRun, ABuiltInSoundPlaysOneVoiceAtItsGainAndPitch) {
    struct Case {
        const char* statement;
        float gain, pitch;
    } cases[] = {
        {"suona --> (SUONO: suono ok) (VOLUME: 0.5) (RIPETI_SUONO: 1)", 0.5f, 1.0f},
        // A label given twice keeps its later value.
        {"suona --> (SUONO: suono ok) (VOLUME: 0.5) (INTONAZIONE: 2) (VOLUME: 0.25) (RIPETI_SUONO: 1)", 0.25f, 2.0f},
    };
    for (const Case& c : cases) {
        ProgramRunResult result;
        const std::vector<Voice> voices = VoicesAfter(std::string("INIZIA\n") + c.statement + "\nCICLO CONTINUO\n", 4, &result);
        EXPECT_EQ(result.exitCode, 0) << c.statement;
        ASSERT_EQ(voices.size(), 1u) << c.statement;
        EXPECT_EQ(voices[0].sound, kSoundOk);
        EXPECT_FLOAT_EQ(voices[0].gain, c.gain) << c.statement;
        EXPECT_FLOAT_EQ(voices[0].pitch, c.pitch) << c.statement;
    }
}

// The file plays as a stream under either spelling, and a command that runs
// every frame reuses the one stream its file opened.
TEST_F(SoundCommandsRun, AnOggFileOfTheSaveAreaPlaysAsOneStreamPerRun) {
    WriteOgg("cane.ogg");
    std::string stored;
    int streams = 0;
    const ProgramRunResult result = Run(
        "INIZIA\ns = ottieni suono --> (NOME: \"cane\")\nsuona --> (SUONO: \"cane.ogg\")\nCICLO CONTINUO\n"
        "suona --> (SUONO: \"cane\") (VOLUME: 0.5)\n",
        5, [&](int frame) {
            if (frame != 4) return;
            stored = ProgramValue("s");
            std::vector<int> seen;
            for (const Voice& v : LiveVoices())
                if (v.sound >= 300000 && std::find(seen.begin(), seen.end(), v.sound) == seen.end()) seen.push_back(v.sound);
            streams = int(seen.size());
            if (streams == 1) {
                EXPECT_EQ(stored, std::to_string(seen[0]));
            }
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(streams, 1);
    EXPECT_GE(std::stod(stored.empty() ? "0" : stored), 300000);
    EXPECT_TRUE(result.messages.empty());
}

// A stream id held in a variable plays that stream.
TEST_F(SoundCommandsRun, AStreamHeldInAVariablePlays) {
    WriteOgg("musica.ogg");
    std::vector<Voice> voices = VoicesAfter(
        "INIZIA\nm = ottieni suono --> (PERCORSO: \"musica\")\nsuona --> (SUONO: m) (INTONAZIONE: 1.5) (RIPETI_SUONO: 1)\nCICLO CONTINUO\n", 4);
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_GE(voices[0].sound, 300000);
    EXPECT_FLOAT_EQ(voices[0].pitch, 1.5f);
}

// A missing file shows its message and the run goes on; the variable keeps
// what it held.
TEST_F(SoundCommandsRun, AMissingFileIsReportedAndTheRunGoesOn) {
    std::string stored;
    std::string after;
    const ProgramRunResult result = Run(
        "INIZIA\ns = 7\nsuona --> (SUONO: \"manca\")\ns = ottieni suono --> (NOME: \"manca\")\ndopo = 1\nCICLO CONTINUO\n", 4,
        [&](int frame) {
            if (frame != 3) return;
            stored = ProgramValue("s");
            after = ProgramValue("dopo");
        });
    EXPECT_EQ(after, "1");
    EXPECT_EQ(result.messages,
              (std::vector<std::string>{"Errore: file manca non trovato.", "Errore: file manca non trovato."}));
    EXPECT_EQ(stored, "7");
}

TEST_F(SoundCommandsRun, TheStopCommandsStopWhatTheyName) {
    const std::string play =
        "INIZIA\nsuona --> (SUONO: suono bau) (RIPETI_SUONO: 1)\nsuona --> (SUONO: suono ok) (RIPETI_SUONO: 1)\n";
    std::vector<Voice> voices = VoicesAfter(play + "interrompi suono --> (SUONO: suono_bau)\nCICLO CONTINUO\n", 4);
    EXPECT_EQ(VoicesOf(voices, kSoundBau), 0);
    EXPECT_EQ(VoicesOf(voices, kSoundOk), 1);
    voices = VoicesAfter(play + "interrompi tutti i suoni\nCICLO CONTINUO\n", 4);
    EXPECT_TRUE(voices.empty());
    voices = VoicesAfter(play + "CICLO CONTINUO\n", 4);
    EXPECT_EQ(voices.size(), 2u);
}

}  // namespace

namespace {

constexpr int kSoundNotaPiano = game_sound::suono_nota_piano;
constexpr int kObjectMelodyPlayer = game_object::melodia_ctrl;
constexpr int kObjectNote = game_object::sound_inst;

struct Note {
    int frame;
    float pitch;
};

// A melody on the piano note at 60 bpm: its notes sound 15 steps apart,
// each at its ratio over Do; after each step pass no more than four note
// instances remain. The palette's template is set on the player before it
// reads its melody; written unquoted in a program it reaches the player as
// the tokenizer leaves it, without its blanks; written in quotes it keeps
// its first note. Slots with no pitch take their unit in silence.
TEST_F(SoundCommandsRun, AMelodySoundsItsNotesOneUnitApartCycleAfterCycle) {
    struct Case {
        const char* written;   // NOTE as the program writes it
        const char* template_;  // or null: set on the player directly
        int slots, cycle;
        std::vector<std::string> tail;  // slots 4 to 6
        std::vector<Note> firstCycle;   // steps after its Do, pitch
    } cases[] = {
        // Two rests, then the empty tail, all silent.
        {"x", "Do-Re-Mi- - -", 6, 6 * 15, {" ", " ", ""}, {{0, 1}, {15, 1.122f}, {30, 1.259f}}},
        // Arrives as "Do-Re-Mi---": its last two dashes close two empty
        // notes, which evaluate to 0 and rest.
        {"Do-Re-Mi- - -", nullptr, 6, 6 * 15, {"0", "0", ""}, {{0, 1}, {15, 1.122f}, {30, 1.259f}}},
        {"\"Do-Re-Mi-\"", nullptr, 4, 4 * 15, {"", "", ""}, {{0, 1}, {15, 1.122f}, {30, 1.259f}}},
    };
    for (const Case& c : cases) {
        std::vector<Note> notes;
        std::vector<uint32_t> seen;
        int slots = -1, mostNotes = 0;
        std::string received;
        std::vector<std::string> tail;  // slots 4 to 6 once read
        Run(std::string("INIZIA\nsuona melodia --> (SUONO: suono nota piano) (NOTE: ") + c.written +
                ") (BPM: 60)\nCICLO CONTINUO\n",
            230, [&](int frame) {
                const std::vector<CInstance*> players = InstancesOf(kObjectMelodyPlayer);
                if (players.size() != 1) return;
                if (c.template_ && Rh_Number(Rh_Get(players[0], g_var_tot_note)) == 200)
                    Rh_Set(players[0], g_var_melodia, Rh_Text(c.template_));
                slots = int(Rh_Number(Rh_Get(players[0], g_var_tot_note)));
                received = Rh_String(Rh_Get(players[0], g_var_melodia));
                if (slots != 200 && tail.empty())
                    for (int slot = 4; slot <= 6; ++slot) tail.push_back(Rh_String(Rh_Get(players[0], g_var_nota, slot)));
                mostNotes = std::max(mostNotes, int(InstancesOf(kObjectNote).size()));
                for (int i = 0;; ++i) {
                    const SAudioVoice* v = Audio_VoiceAt(i);
                    if (!v) break;
                    if (!v->active || v->soundId != kSoundNotaPiano) continue;
                    if (std::find(seen.begin(), seen.end(), v->voiceId) != seen.end()) continue;
                    seen.push_back(v->voiceId);
                    notes.push_back({frame, Audio_SoundGetPitch(int32_t(v->voiceId))});
                }
            });
        EXPECT_EQ(slots, c.slots) << c.written << " received " << received;
        EXPECT_EQ(tail, c.tail) << c.written;
        EXPECT_EQ(mostNotes, 4) << c.written;
        ASSERT_GT(notes.size(), c.firstCycle.size()) << c.written;
        for (size_t n = 0; n < c.firstCycle.size(); ++n) {
            EXPECT_EQ(notes[n].frame - notes[0].frame, c.firstCycle[n].frame) << c.written << " note " << n;
            EXPECT_NEAR(notes[n].pitch, c.firstCycle[n].pitch, 0.001) << c.written << " note " << n;
        }
        EXPECT_EQ(notes[c.firstCycle.size()].frame - notes[0].frame, c.cycle) << c.written;
        // The next cycle starts on Do again, a whole cycle after the first.
        const auto again = std::find_if(notes.begin() + 1, notes.end(), [](const Note& n) { return n.pitch == 1.0f; });
        ASSERT_NE(again, notes.end()) << c.written;
        EXPECT_EQ(again->frame - notes[0].frame, c.cycle) << c.written;
    }
}

}  // namespace

namespace {

// The parse of melodies set on the player before it reads them, and the
// unit a tempo gives: 0 bpm never sounds, 1 bpm waits 900 steps a note.
TEST_F(SoundCommandsRun, AMelodyIsReadIntoItsSlotsAndItsTempoGivesTheUnit) {
    struct Case {
        const char* melody;
        const char* bpm;
        int slots;
        std::vector<std::string> notes;  // slots from 1
        double unit;
        bool sounds;
    } cases[] = {
        // No final dash: the tail "-M" is kept as written and Mi never sounds.
        {"Do-Re-Mi", "60", 3, {"1", "1.122137404580153", "-M"}, 15, true},
        {"Do-", "60", 2, {"1", ""}, 15, true},
        // Two dashes in a row close an empty note.
        {"Do--Re-", "60", 4, {"1", "0", "1.122137404580153", ""}, 15, true},
        {"Do-", "0", 2, {"1", ""}, INFINITY, false},
        {"Do-", "1", 2, {"1", ""}, 900, false},
    };
    for (const Case& c : cases) {
        int slots = -1, notes = 0;
        double unit = -1;
        std::vector<std::string> read;
        Run(std::string("INIZIA\nsuona melodia --> (SUONO: suono nota piano) (NOTE: x) (BPM: ") + c.bpm +
                ")\nCICLO CONTINUO\n",
            45, [&](int) {
                const std::vector<CInstance*> players = InstancesOf(kObjectMelodyPlayer);
                if (players.size() != 1) return;
                if (Rh_Number(Rh_Get(players[0], g_var_tot_note)) == 200) {
                    Rh_Set(players[0], g_var_melodia, Rh_Text(c.melody));
                    return;
                }
                slots = int(Rh_Number(Rh_Get(players[0], g_var_tot_note)));
                read.clear();
                for (int slot = 1; slot <= slots; ++slot) read.push_back(Rh_String(Rh_Get(players[0], g_var_nota, slot)));
                unit = Rh_Number(Rh_Get(players[0], g_var_unit));
                notes = int(InstancesOf(kObjectNote).size());
            });
        EXPECT_EQ(slots, c.slots) << c.melody;
        EXPECT_EQ(read, c.notes) << c.melody;
        EXPECT_EQ(unit, c.unit) << c.melody;
        EXPECT_EQ(notes > 0, c.sounds) << c.melody;
    }
}

}  // namespace

namespace {

// The main volume set by the program reads back, and scales what plays.
TEST_F(SoundCommandsRun, TheMainVolumeIsSetAndReadBack) {
    std::string volume;
    float listener = -1;
    const ProgramRunResult result = Run(
        "INIZIA\nimposta volume principale --> (VOLUME: 0.25)\nv = ottieni volume principale\nCICLO CONTINUO\n", 4,
        [&](int frame) {
            if (frame != 3) return;
            volume = ProgramValue("v");
            RValue gain = Rh_Call(nullptr, nullptr, g_fn_audio_get_master_gain, {RValue(0)});
            listener = float(Rh_Number(gain));
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(volume, "0.25");
    EXPECT_FLOAT_EQ(listener, 0.25f);
}

}  // namespace
