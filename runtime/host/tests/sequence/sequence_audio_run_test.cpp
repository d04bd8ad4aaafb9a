// Audio tracks in a whole run: a packed game plays a sequence on a layer
// whose audio track holds a sound, and what counts is the mixed output the
// device thread hands out. The sound is heard while the head is inside its
// key, falls silent while the element is paused and comes back on play, is
// silent once a play-once sequence has ended, and a looping sequence starts
// its sound again when the head wraps.
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/audio/mixer.h"
#include "runtime/audio/tests/test_wave.h"
#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/one_sound_chunks.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"

namespace {

// The loudest sample of the blocks mixed since the last reset, and how many
// blocks that was. A block raises the peak only with its own samples, so a
// reset is never undone by a block mixed before it.
std::atomic<float> g_peak{0.0f};
std::atomic<int> g_blocks{0};
void MeasureOutput(const float* samples, int32_t channels, int32_t frames) {
    float block = 0;
    for (int32_t i = 0; i < channels * frames; ++i) block = std::max(block, std::fabs(samples[i]));
    float seen = g_peak.load();
    while (block > seen && !g_peak.compare_exchange_weak(seen, block)) {
    }
    g_blocks.fetch_add(1);
}
void ResetPeak() {
    g_peak.store(0.0f);
    g_blocks.store(0);
}

// Listening for silence takes a few frames: a reset once the change had time
// to reach the device, another after two blocks (the one in flight at the
// first may be from before), then four whole blocks heard.
struct Listen {
    int stage = 0, wait = 0;
    // True once the answer is in *peak.
    bool Done(float* peak) {
        switch (stage) {
        case 0:
            if (++wait < 3) return false;
            ResetPeak();
            stage = 1;
            return false;
        case 1:
            if (g_blocks.load() < 2) return false;
            ResetPeak();
            stage = 2;
            return false;
        default:
            if (g_blocks.load() < 4) return false;
            *peak = g_peak.load();
            *this = Listen{};
            return true;
        }
    }
};

struct Heard {
    bool loop = false;  // the game under test: a looping sequence of a short sound
    int frames = 0, phase = 0;
    double element = -1;
    Listen listen;
    double headWhenHeard = -1;
    float pausedPeak = -1, endedPeak = -1, beforeWrapPeak = -1;
    bool heardAfterPlay = false, finished = false, heardAfterWrap = false;
    double headAfterWrap = -1;
};
Heard g_heard;

void EndGame() {
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

double Number(const RValue& value) {
    return RValue_ToReal(&value);
}

void PlayerCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "layer_create", {RValue(0.0), Text("Sounds")});
    g_heard.element =
        Number(Call(self, "layer_sequence_create", {Text("Sounds"), RValue(0.0), RValue(0.0), Text("seq_sound")}));
    ResetPeak();
}

void OnceStep(CInstance* self) {
    Heard& h = g_heard;
    RValue element(h.element);
    switch (h.phase) {
    case 0:  // playing, inside the key
        if (g_peak.load() < 0.2f) return;
        h.headWhenHeard = Number(Call(self, "layer_sequence_get_headpos", {element}));
        Call(self, "layer_sequence_pause", {element});
        h.phase = 1;
        return;
    case 1:
        if (!h.listen.Done(&h.pausedPeak)) return;
        Call(self, "layer_sequence_play", {element});
        ResetPeak();
        h.phase = 2;
        return;
    case 2:
        if (g_peak.load() < 0.2f) return;
        h.heardAfterPlay = true;
        // Near the end: the key lasts to the end, where the sequence finishes.
        Call(self, "layer_sequence_headpos", {element, RValue(99997.0)});
        h.phase = 3;
        return;
    case 3:
        if (!h.finished) {
            h.finished = Number(Call(self, "layer_sequence_is_finished", {element})) == 1;
            return;
        }
        if (!h.listen.Done(&h.endedPeak)) return;
        EndGame();
        return;
    }
}

void LoopStep(CInstance* self) {
    Heard& h = g_heard;
    RValue element(h.element);
    switch (h.phase) {
    case 0:
        if (g_peak.load() < 0.2f) return;
        h.phase = 1;
        return;
    case 1:  // the short sound ends while the head is still inside its key
        if (!h.listen.Done(&h.beforeWrapPeak)) return;
        if (h.beforeWrapPeak > 0.01f) return;  // not over yet: listen again
        Call(self, "layer_sequence_headpos", {element, RValue(99996.0)});
        ResetPeak();
        h.phase = 2;
        return;
    case 2:
        if (g_peak.load() < 0.2f) return;
        h.heardAfterWrap = true;
        h.headAfterWrap = Number(Call(self, "layer_sequence_get_headpos", {element}));
        EndGame();
        return;
    }
}

void PlayerStep(CInstance* self, CInstance*, CCode*, RValue*) {
    if (++g_heard.frames == 3000) return EndGame();  // a run that never hears what it waits for still ends
    if (g_heard.loop)
        LoopStep(self);
    else
        OnceStep(self);
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_player_Create_0", Code_EventAsEntry(PlayerCreate), nullptr},
    {"kxl_Object_obj_player_Step_0", Code_EventAsEntry(PlayerStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 2, kNoRecords, kNoRecords, kEntries, nullptr};

class SequenceAudioRunTest : public ProgramRunTest {
protected:
    SequenceAudioRunTest() : ProgramRunTest("sequence_audio_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_heard = Heard{};
        ResetPeak();
        Mixer_SetOutputObserver(MeasureOutput);
    }
    void TearDown() override {
        Mixer_SetOutputObserver(nullptr);
        ProgramRunTest::TearDown();
    }

    // A sequence of 100000 frames at 60 a second whose audio track plays
    // sound 0 over all of it (looping the sound when asked).
    static GameSpec Game(const char* name, int32_t loopMode, bool loopSound, uint32_t soundFrames) {
        GameSpec game;
        game.name = name;
        game.room = "rm_sounds";
        game.objects = {{"obj_player", {{0, 0, 0}, {3, 0, 1}}}};
        game.extraChunks = [=](FormWriter& writer) {
            const std::vector<uint8_t> wave = TestWave(1, 48000, soundFrames, [](uint32_t) { return int16_t(12000); });
            PackOneSound(writer, "snd_tone.wav", wave);
            std::vector<SequenceSource> sequences(1);
            SequenceSource& s = sequences[0];
            s.present = true;
            s.name = "seq_sound";
            s.length = 100000;
            s.loopmode = loopMode;
            s.playbackSpeed = 60;  // frames per second: a frame a step, and a frame is 1/60 s into the sound
            s.playbackSpeedType = 0;
            SeqTrackSource audio;
            audio.modelName = "KXAudioTrack";
            audio.name = "tone";
            SeqKeyframeSource k;
            k.length = 100000;
            SeqChannelSource sound;
            sound.a = 0;                     // the sound
            sound.b = -1;                    // no emitter of its own
            sound.c = loopSound ? 0 : 1;     // 0 loops
            k.channels = {sound};
            audio.keyframes = {k};
            s.tracks = {audio};
            Pack_SEQN(writer, sequences);
        };
        return game;
    }
};

TEST_F(SequenceAudioRunTest, TheSoundPlaysInsideItsKeyPausesWithTheElementAndEndsWithTheSequence) {
    ASSERT_EQ(RunGame(PackOneRoomGame(Game("sound_once", 0, true, 24000))), 0);

    EXPECT_GT(g_heard.headWhenHeard, 0);
    EXPECT_LT(g_heard.headWhenHeard, 99997);
    EXPECT_GE(g_heard.pausedPeak, 0.0f);
    EXPECT_LT(g_heard.pausedPeak, 0.01f);
    EXPECT_TRUE(g_heard.heardAfterPlay);
    EXPECT_TRUE(g_heard.finished);
    EXPECT_GE(g_heard.endedPeak, 0.0f);
    EXPECT_LT(g_heard.endedPeak, 0.01f);
}

TEST_F(SequenceAudioRunTest, ALoopingSequenceStartsItsSoundAgainAtTheWrap) {
    g_heard.loop = true;
    // A tenth of a second, played once.
    ASSERT_EQ(RunGame(PackOneRoomGame(Game("sound_loop", 1, false, 4800))), 0);

    EXPECT_LT(g_heard.beforeWrapPeak, 0.01f);
    EXPECT_TRUE(g_heard.heardAfterWrap);
    // Heard again only once the head came round to the start.
    EXPECT_GE(g_heard.headAfterWrap, 0);
    EXPECT_LT(g_heard.headAfterWrap, 99996);
}

}  // namespace
