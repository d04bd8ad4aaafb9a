// The real program on packed games that use audio builtins around the
// engine's edges: a recorder's data arriving in the Audio Recording event,
// and the play-options struct of audio_play_sound_ext.
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "runtime/audio/al.h"
#include "runtime/audio/audio_capture.h"
#include "runtime/audio/audio_voices.h"
#include "runtime/audio/tests/test_wave.h"
#include "runtime/core/convert.h"
#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "runtime/host/tests/one_sound_chunks.h"
#include "tools/packgame/chunk_writers.h"

namespace {

// The event functions in the script table are plain functions and cannot capture anything, so each
// test puts its own code into these hooks and the events pass control on to them.
std::function<void(CInstance*)> g_onCreate;
std::function<bool(CInstance*)> g_onStep;    // true: done
std::function<bool(CInstance*)> g_onEvent;   // Other 73; true: done
int g_steps = 0;

void EndGame() {
    g_NewRoom = ROOM_CHANGE_END_GAME;  // as game_end does
}

void Create(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_onCreate) g_onCreate(self);
}
void Step(CInstance* self, CInstance*, CCode*, RValue*) {
    // Without a step hook the game ends at its first step, which is enough for tests that do all
    // their work in the create event.
    const bool done = g_onStep ? g_onStep(self) : true;
    // The cap of 2000 steps ends a run whose awaited event never comes; the test then fails on its
    // expectations and does not hang.
    if (done || ++g_steps >= 2000) EndGame();
}
void Recording(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_onEvent && g_onEvent(self)) EndGame();
}

// The order matters: PackAudioGame refers to these entries by position, 0 for create, 1 for step
// and 2 for the recording event.
const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_audio_Create_0", Code_EventAsEntry(Create), nullptr},
    {"kxl_Object_obj_audio_Step_0", Code_EventAsEntry(Step), nullptr},
    {"kxl_Object_obj_audio_Other_73", Code_EventAsEntry(Recording), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 1, 0, 3, kNoRecords, kNoRecords, kEntries, nullptr};

RValue N(double v) {
    return RValue(v);
}

// Reads one number from the map that async_load refers to. It is meant to be called from inside
// the event hook, while that map describes the event being handled.
double MapNumber(CInstance* self, const char* key) {
    RValue load;
    Variable_BuiltIn_Get(self, Variable_BuiltIn_Find("async_load"), INT32_MIN, &load);
    RValue value = Call(self, "ds_map_find_value", {load, Text(key)});
    return RValue_ToReal(&value);
}

class AudioBuiltinsRunTest : public ProgramRunTest {
protected:
    AudioBuiltinsRunTest() : ProgramRunTest("audio_builtins_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        g_steps = 0;
        g_onCreate = nullptr;
        g_onStep = nullptr;
        g_onEvent = nullptr;
    }
    void TearDown() override {
        // The list of test devices is global, so it is emptied here to keep one test's microphone
        // out of the next.
        Capture_UseDevicesForTests({});
        // The hooks capture local variables of the test body by reference. The body has returned
        // by now, so they are dropped before anything could call them again.
        g_onCreate = nullptr;
        g_onStep = nullptr;
        g_onEvent = nullptr;
        ProgramRunTest::TearDown();
    }

    // One object; sound 0 a short quiet wave.
    std::string PackAudioGame(const char* name) {
        // 4800 samples at 48000 per second make a tenth of a second of sound. The bytes are kept
        // in a member because the chunk callback below reads them through this.
        m_wave = TestWave(1, 48000, 4800, [](uint32_t) { return int16_t(100); });
        GameSpec spec;
        spec.name = name;
        spec.room = "rm_audio";
        spec.objects = {{"obj_audio", {{0, 0, 0}, {3, 0, 1}, {7, 73, 2}}}};
        spec.extraChunks = [this](FormWriter& writer) { PackOneSound(writer, "snd_wave.wav", m_wave); };
        return PackOneRoomGame(spec);
    }

    std::vector<uint8_t> m_wave;
};

}  // namespace

// What a microphone hears reaches the script in the Audio Recording event: a
// buffer of 16-bit samples with the recorder's channel and the byte count.
TEST_F(AudioBuiltinsRunTest, RecordedSamplesArriveInTheRecordingEvent) {
    // The device is set before the game starts, so that the create event already finds one
    // recorder, with index 0.
    Capture_UseDevicesForTests({"test mic"});
    double recorders = -1, channel = -1;
    double eventChannel = -1, dataLength = 0;
    std::vector<double> samples;
    bool pushed = false;
    g_onCreate = [&](CInstance* self) {
        RValue count = Call(self, "audio_get_recorder_count");
        RValue started = Call(self, "audio_start_recording", {N(0)});
        recorders = RValue_ToReal(&count);
        channel = RValue_ToReal(&started);
    };
    g_onStep = [&](CInstance*) {
        // The packet is pushed once, in the first step and thus after the create event has started
        // the recorder. It holds 320 samples, which arrive as 640 bytes of 16-bit data.
        if (!pushed) {
            // 20 ms of a rising level, as the capture thread hands it over.
            std::vector<float> packet(320);
            for (size_t i = 0; i < packet.size(); ++i) packet[i] = float(i) / 640.0f;
            Capture_PushForTests("test mic", packet.data(), int32_t(packet.size()));
            pushed = true;
        }
        // The step never ends the game itself; that is left to the recording event, or to the step
        // cap if no event comes.
        return false;
    };
    g_onEvent = [&](CInstance* self) {
        eventChannel = MapNumber(self, "channel_index");
        const double length = MapNumber(self, "data_len");
        const double buffer = MapNumber(self, "buffer_id");
        // The event's buffer is a fast one: bytes only, little-endian samples.
        auto byte = [&](double offset) {
            RValue value = Call(self, "buffer_peek", {N(buffer), N(offset), N(1)});  // buffer_u8
            return int32_t(RValue_ToReal(&value));
        };
        // The low byte comes first: sample 319 has the bytes 204 and 63, and 204 + 63 * 256 is
        // 16332. The cast to int16_t restores the sign of values from 32768 up.
        for (double offset = 0; offset + 2 <= length; offset += 2)
            samples.push_back(double(int16_t(uint16_t(byte(offset) | byte(offset + 1) << 8))));
        // The data may be spread over several events, so the lengths are summed and the game ends
        // once all 640 bytes are in.
        dataLength += length;
        return dataLength >= 640;
    };
    ASSERT_EQ(RunGame(PackAudioGame("recording")), 0);
    EXPECT_EQ(recorders, 1);
    EXPECT_EQ(channel, 0);
    EXPECT_EQ(eventChannel, 0) << "after " << g_steps << " steps";
    EXPECT_EQ(dataLength, 640);
    ASSERT_EQ(samples.size(), 320u);
    // Levels are scaled by 32767 and cut to whole numbers: sample 1 is 51.198 and becomes 51,
    // sample 319 is 16332.3 and becomes 16332.
    EXPECT_EQ(samples[1], std::trunc(1.0f / 640.0f * 32767.0f));
    EXPECT_EQ(samples[319], std::trunc(319.0f / 640.0f * 32767.0f));
}

// audio_play_sound_ext reads its options without adding to them: a play on an
// emitter stays on the emitter even when "position" is a name the game knows.
TEST_F(AudioBuiltinsRunTest, PlayOptionsAreReadWithoutBeingChanged) {
    double membersBefore = -1, membersAfter = -1;
    bool onEmitter = false, positional = false;
    float placedAt = -1, placedY = -1, rolloff = -1;
    g_onCreate = [&](CInstance* self) {
        // The name has to be known to the game for the check to mean something: looking up
        // "position" in options that lack it must not create the member.
        Call(self, "json_parse", {Text(R"({"position": {"x": 5}})")});  // the name is known now
        RValue emitter = Call(self, "audio_emitter_create");
        RValue options = Call(self, "json_parse", {Text(R"({"sound": 0, "loop": true})")});
        // The emitter is a runtime value that the JSON text cannot hold, so it is set afterwards.
        // The options then have three members: sound, loop and emitter.
        Call(self, "variable_struct_set", {options, Text("emitter"), emitter});
        membersBefore = Call(self, "variable_struct_names_count", {options}).val;
        const double voice = Call(self, "audio_play_sound_ext", {options}).val;
        membersAfter = Call(self, "variable_struct_names_count", {options}).val;
        // Voices are examined here, while the engine is still running, and only plain values are
        // kept for the checks after the run.
        SAudioVoice* played = Audio_FindVoice(int32_t(voice));
        onEmitter = played && played->emitter != nullptr;
        // Only x is given, so the checks below also show that a missing y counts as 0.
        RValue at = Call(self, "json_parse", {Text(R"({"sound": 0, "position": {"x": 10}})")});
        SAudioVoice* placed = Audio_FindVoice(int32_t(Call(self, "audio_play_sound_ext", {at}).val));
        positional = placed && placed->emitter == nullptr;
        // At (10, 0, 0) with the falloff factor's default.
        const SourceRecord* source = placed ? AL_FindSource(alcGetCurrentContext(), Audio_VoiceSource(placed)) : nullptr;
        // The fallback of -1 differs from each expected value, so a voice or source that was not
        // found fails the test.
        placedAt = source ? source->position[0] : -1;
        placedY = source ? source->position[1] : -1;
        rolloff = source ? source->rolloffFactor : -1;
    };
    ASSERT_EQ(RunGame(PackAudioGame("play_ext")), 0);
    EXPECT_EQ(membersBefore, 3);
    EXPECT_EQ(membersAfter, 3);
    EXPECT_TRUE(onEmitter);
    EXPECT_TRUE(positional);
    EXPECT_EQ(placedAt, 10.0f);
    EXPECT_EQ(placedY, 0.0f);
    EXPECT_EQ(rolloff, 1.0f);
}

// Handles that were freed, or that belong to another kind of audio object,
// give each builtin its failure answer and change nothing; the game goes on.
TEST_F(AudioBuiltinsRunTest, FreedAndForeignHandlesGiveTheFailureAnswers) {
    // Answers are gathered while the game runs and compared afterwards, each with a text that says
    // which question went wrong.
    struct Answer {
        std::string what;
        double got, want;
    };
    std::vector<Answer> answers;
    bool stillPlays = false;
    g_onCreate = [&](CInstance* self) {
        auto ask = [&](const std::string& what, const char* builtin, std::vector<RValue> args, double want) {
            RValue value = Call(self, builtin, std::move(args));
            // An undefined result is recorded as -99, which no question expects, so it cannot pass
            // for a proper 0 or -1.
            answers.push_back({what, value.Kind() == VALUE_UNDEFINED ? -99 : RValue_ToReal(&value), want});
        };
        RValue buffer = Call(self, "buffer_create", {N(4800), N(0), N(2)});
        Call(self, "buffer_fill", {buffer, N(0), N(4), N(100), N(4800)});
        RValue sound = Call(self, "audio_create_buffer_sound", {buffer, N(4), N(48000), N(0), N(4800), N(0)});
        const double soundId = RValue_ToReal(&sound);
        // From here on the handles are passed as plain numbers, which go on naming the same object
        // after it has been freed.
        ask("free a buffer sound", "audio_free_buffer_sound", {N(soundId)}, 1);
        ask("free it again", "audio_free_buffer_sound", {N(soundId)}, 0);
        // Number 0 is the sound packed with the game: it exists, but it is not a buffer sound, so
        // the call must refuse it.
        ask("free a sound asset as a buffer sound", "audio_free_buffer_sound", {N(0)}, 0);
        RValue queueValue = Call(self, "audio_create_play_queue", {N(4), N(48000), N(0)});
        const double queue = RValue_ToReal(&queueValue);
        ask("free a play queue", "audio_free_play_queue", {N(queue)}, 1);
        ask("free it again", "audio_free_play_queue", {N(queue)}, 0);
        // The buffer itself is still alive, so the -1 is due to the freed queue.
        ask("queue into a freed queue", "audio_queue_sound", {N(queue), buffer, N(0), N(4800)}, -1);
        ask("free a buffer sound as a queue", "audio_free_play_queue", {N(soundId)}, 0);
        ask("destroy a sound asset as a stream", "audio_destroy_stream", {N(0)}, -1);
        ask("destroy a queue as a stream", "audio_destroy_stream", {N(queue)}, -1);
        ask("play a freed buffer sound", "audio_sound_is_playable", {N(soundId)}, 0);
        ask("stop a recorder never started", "audio_stop_recording", {N(3)}, -1);
        RValue groupValue = Call(self, "audio_create_sync_group", {N(1)});
        const double group = RValue_ToReal(&groupValue);
        // The group is destroyed twice on purpose. The calls have no answer to compare; what
        // counts is that the run goes on and that the questions below get their failure answers.
        Call(self, "audio_destroy_sync_group", {N(group)});
        Call(self, "audio_destroy_sync_group", {N(group)});
        ask("a destroyed sync group plays", "audio_sync_group_is_playing", {N(group)}, 0);
        ask("its track position", "audio_sync_group_get_track_pos", {N(group)}, -1);
        ask("play into it", "audio_play_in_sync_group", {N(group), N(0)}, -1);
        // The sound is played looping, so it cannot have run out by itself when the voice is asked
        // about; the 0 must come from the stop.
        RValue voice = Call(self, "audio_play_sound", {N(0), N(1), RValue(true)});
        const double voiceId = RValue_ToReal(&voice);
        Call(self, "audio_stop_sound", {N(voiceId)});
        ask("a stopped voice plays", "audio_is_playing", {N(voiceId)}, 0);
        // An unknown voice gets neutral values and not an error code: gain 0, pitch 1, track
        // position 0.
        ask("a voice id never handed out", "audio_sound_get_gain", {N(499999)}, 0);
        ask("its pitch", "audio_sound_get_pitch", {N(499999)}, 1);
        ask("its track position", "audio_sound_get_track_position", {N(499999)}, 0);
        // Setting the gain and pausing give nothing to compare; they are called to show that an
        // unknown voice does not end the run.
        Call(self, "audio_sound_gain", {N(499999), N(0.5), N(0)});
        Call(self, "audio_pause_sound", {N(499999)});
        ask("an unknown group is loaded", "audio_group_is_loaded", {N(9)}, 0);
        ask("its gain (a group that does not resolve has unity gain)", "audio_group_get_gain", {N(9)}, 1);
        // After all of that the engine still plays.
        RValue again = Call(self, "audio_play_sound", {N(0), N(1), RValue(true)});
        RValue playing = Call(self, "audio_is_playing", {again});
        stillPlays = RValue_ToReal(&playing) == 1;
    };
    // What the run prints is caught and thrown away, as it is no part of the checks.
    testing::internal::CaptureStdout();
    ASSERT_EQ(RunGame(PackAudioGame("stale")), 0);
    testing::internal::GetCapturedStdout();
    // With no answers the loop below would compare nothing and pass, so a create event that never
    // ran is caught here.
    ASSERT_FALSE(answers.empty());
    for (const Answer& a : answers) EXPECT_EQ(a.got, a.want) << a.what;
    EXPECT_TRUE(stillPlays);
}
