// The engine behind the sound builtins: sound assets and their data, voices
// and their ids, stealing, the silent two-tick stop, the ended records, and
// the builtins' answers with audio on and off. The engine runs on the
// platform's output (the silent dummy driver in tests).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/audio/tests/builtin_call.h"
#include "runtime/audio/al.h"
#include "runtime/audio/audio_front.h"
#include "runtime/audio/audio_sound_data.h"
#include "runtime/audio/audio_sounds.h"
#include "runtime/audio/audio_voices.h"
#include "runtime/audio/tests/test_wave.h"
#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/script/builtin_registry.h"

namespace {

// A wave of the given size whose samples all hold one value.
std::vector<uint8_t> Wave(int channels, int rate, uint32_t dataBytes, int16_t sample = 1000) {
    // dataBytes counts 16-bit samples over all channels, so the frame count is dataBytes / (2 *
    // channels): 9600 bytes in mono are 4800 frames, 176400 bytes in stereo are 44100. A size that
    // is no whole number of frames is rounded down.
    return TestWave(channels, rate, dataBytes / uint32_t(2 * channels), [sample](uint32_t) { return sample; });
}

// Runs a test with the engine on and leaves it off afterwards. Tests get a sound through Sound and
// start it through Play. m_wave is the data of whatever Sound registers next, so a test that wants
// another wave replaces it before that call.
class AudioEngine : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL reads this variable when its audio opens, so it has to be set before Audio_Init. The
        // last argument makes it replace a value already in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        Audio_Init(true);
        // 4800 mono frames at 48000 Hz, a tenth of a second.
        m_wave = Wave(1, 48000, 9600);
    }
    void TearDown() override {
        // The running engine is shut down before audio is switched off, so the next SetUp starts
        // from the off state.
        Audio_Shutdown();
        Audio_Init(false);
    }

    // A sound asset of kind 101 with the test's wave as its data; its id.
    int32_t Sound(const char* file, int32_t kind = 101) {
        // The count before registering is the id the new sound gets: three calls in a fresh engine
        // give 0, 1 and 2. The same number goes into the registration and the attached data, which
        // ties the two together.
        int32_t index = Audio_SoundCount();
        Audio_RegisterSound({file, nullptr, kind, 1.0f, 0, index});
        // The data is attached before its group is loaded, so that the load finds it. It goes in
        // as a bare pointer into m_wave, which is a member and not a local, so the bytes are still
        // there after this call returns.
        Audio_AttachSoundData(0, index, m_wave.data(), uint32_t(m_wave.size()));
        Audio_LoadGroupSounds(0);
        return index;
    }
    // Loops by default, because the fixture's wave lasts a tenth of a second and a voice that
    // plays once could end by itself in the middle of a test. Returns the voice id, or -1 when no
    // voice could be had.
    static int32_t Play(int32_t sound, double priority = 5, bool loop = true) {
        AudioPlayParams params;
        params.sound = sound;
        params.priority = priority;
        params.loop = loop;
        return Audio_Play(params);
    }

    std::vector<uint8_t> m_wave;
};

TEST_F(AudioEngine, SoundsAreNamedWithoutTheirExtensionAndFoundByTheLaterName) {
    int32_t first = Sound("beep.wav");
    int32_t second = Sound("beep.ogg");
    int32_t plain = Sound("plain");
    EXPECT_STREQ(Audio_SoundName(first), "beep");
    EXPECT_STREQ(Audio_SoundName(plain), "plain");
    // Both beep files end up with the same name, and the lookup answers with the one registered
    // last, id 1 rather than 0. Case counts, so the capitalised name below finds nothing.
    EXPECT_EQ(Audio_FindSoundByName("beep"), second);
    EXPECT_EQ(Audio_FindSoundByName("Beep"), -1);
    EXPECT_EQ(Audio_SoundType(first), 0);
    // Ids 0 to 2 exist here, so -1 and 3 are the nearest misses on either side, and the two large
    // ones lie far past the last sound. They have to give -1, not the 0 of the real sound above.
    for (int32_t none : {-1, 3, 100000, 300000})
        EXPECT_EQ(Audio_SoundType(none), -1) << none;
}

TEST_F(AudioEngine, AWaveLoadsIntoABufferAndKnowsItsLength) {
    // Replaced before Sound is called, which attaches whatever m_wave holds at that moment. 176400
    // bytes at 4 bytes a stereo frame are 44100 frames, at 44100 Hz exactly one second.
    m_wave = Wave(2, 44100, 176400);
    int32_t sound = Sound("second.wav");
    // Name 0 is OpenAL's "no buffer", so any other value means that a buffer was made for the
    // wave.
    ASSERT_NE(Audio_GetSound(sound)->alBuffer, 0u);
    EXPECT_FLOAT_EQ(Audio_SoundLength(sound), 1.0f);
    // A compressed sound plays through a decoding channel, never a buffer.
    int32_t compressed = Sound("music.ogg", 102);
    // The attached bytes are the same as for the first sound. With kind 102 the buffer stays 0,
    // yet the play below still gets a voice.
    EXPECT_EQ(Audio_GetSound(compressed)->alBuffer, 0u);
    EXPECT_GT(Play(compressed), AUDIO_VOICE_THRESHOLD);
}

// Fills the channels with looping voices of priority 5, then asks for one more, first at equal and
// then at higher priority. The equal one is refused; the higher one takes the place of the oldest
// play.
TEST_F(AudioEngine, PlaysTakeRisingIdsAndOnlyALowerPriorityIsStolen) {
    int32_t sound = Sound("loop.wav");
    std::vector<int32_t> voices;
    for (int i = 0; i < Audio_ChannelCount(); ++i) voices.push_back(Play(sound));
    // An ASSERT, because the id check further down counts on from voices.back() and means nothing
    // if the ids have gaps.
    for (size_t i = 1; i < voices.size(); ++i) ASSERT_EQ(voices[i], voices[i - 1] + 1);
    // Voice ids start above the threshold, apart from the small sound ids. Audio_IsPlaying is
    // asked with both sorts below.
    EXPECT_GT(voices[0], AUDIO_VOICE_THRESHOLD);
    EXPECT_EQ(Play(sound, 5), -1);  // no voice has a strictly lower priority
    int32_t louder = Play(sound, 6);
    // The refused play used up no id: the next one that succeeds follows directly on the last
    // voice of the loop.
    EXPECT_EQ(louder, voices.back() + 1);
    EXPECT_FALSE(Audio_IsPlaying(voices[0]));  // the first of equals went
    EXPECT_TRUE(Audio_IsPlaying(voices[1]));
    EXPECT_TRUE(Audio_IsPlaying(louder));
    // Asked with a sound id, it answers for the sound's voices together: one of them was stolen,
    // but others still play.
    EXPECT_TRUE(Audio_IsPlaying(sound));
}

// After the stop the voice id is dead to callers at once, while its source plays on at gain 0
// until the second tick. The record of the end is taken after that tick.
TEST_F(AudioEngine, ASoftStopSilencesAtOnceAndFreesTheVoiceOnTheSecondTick) {
    int32_t sound = Sound("loop.wav");
    int32_t voice = Play(sound);
    ASSERT_GE(voice, 0);
    Audio_StopSound(voice);
    EXPECT_FALSE(Audio_IsPlaying(voice));
    EXPECT_FALSE(Audio_IsPlayable(voice));
    SourceRecord* source = nullptr;
    // Looks through the current context's sources for the one still playing. A single voice was
    // started, so there is one to find, and the pointer is kept to watch the same source through
    // both ticks.
    for (SourceRecord* s = alcGetCurrentContext()->sourceHead; s; s = s->next)
        if (s->state == AL_PLAYING) source = s;
    ASSERT_NE(source, nullptr);
    // The silence comes from the gain and not from the state, which is still AL_PLAYING here.
    EXPECT_EQ(source->gain, 0.0f);
    Audio_Tick();
    EXPECT_EQ(source->state, AL_PLAYING);  // still sounding, silently
    Audio_Tick();
    EXPECT_EQ(source->state, AL_STOPPED);
    AudioEndedVoice ended[4];
    // There is room for four records, but one voice ended, so one comes back. wasStopped is set
    // because a call ended the voice; it loops and would not have run out.
    ASSERT_EQ(Audio_TakeEndedVoices(ended, 4), 1);
    EXPECT_EQ(ended[0].voiceId, voice);
    EXPECT_EQ(ended[0].soundId, sound);
    EXPECT_TRUE(ended[0].wasStopped);
    // Taking the records removes them, so the same end is not handed out twice.
    EXPECT_EQ(Audio_TakeEndedVoices(ended, 4), 0);
}

// The sound module's builtins, called by name as scripts call them.
RValue Text(const char* text) {
    RValue value;
    RValue_SetString(&value, text);
    return value;
}

// Adds the script builtins to the running engine, so that a test can reach the engine the way a
// script does and then check the result through the engine's own functions.
class SoundBuiltins : public AudioEngine {
protected:
    void SetUp() override {
        AudioEngine::SetUp();
        // Has to come before the two calls below: run after them, it would drop the builtins that
        // the tests look up by name.
        Code_Function_Free();
        Audio_Install();
        Function_Sound_Init();
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the builtins go before the engine they call into.
        Code_Function_Free();
        AudioEngine::TearDown();
    }
    // Takes the arguments by value, so a test can pass a braced list or a vector it goes on using;
    // the copy is moved along.
    static RValue Call(const char* name, std::vector<RValue> args) { return CallBuiltin(name, std::move(args)); }
};

// Sound, priority and loop are always passed; gain and offset may follow, in that order. An
// undefined in the gain's place leaves the gain at its default without shifting the offset after
// it.
TEST_F(SoundBuiltins, OptionalArgumentsOfAPlayAreReadByTheirCount) {
    int32_t sound = Sound("loop.wav");
    RValue undefined;
    undefined.kind = VALUE_UNDEFINED;
    // extra is what follows the three fixed arguments. A lone 0.5 sets the gain and leaves the
    // offset at -1, the value for "not given". Undefined and 2.0 give gain 1 and offset 2. A gain
    // of -1 is raised to 0.
    struct Case {
        std::vector<RValue> extra;
        float gain, offset;
    } cases[] = {
        {{RValue(0.5)}, 0.5f, -1.0f},
        {{undefined, RValue(2.0)}, 1.0f, 2.0f},
        {{RValue(-1.0)}, 0.0f, -1.0f},
        // More than four extra arguments: none of them is read.
        {{RValue(0.5), RValue(1.0), RValue(1.0), RValue(1.0), RValue(1.0)}, 1.0f, -1.0f},
    };
    // A round does not stop the voice of the round before, so the new voice is looked up by its
    // own id and not by the sound.
    for (const Case& c : cases) {
        std::vector<RValue> args = {RValue(sound), RValue(10), RValue(false)};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        RValue voiceId = Call("audio_play_sound", args);
        SAudioVoice* voice = Audio_FindVoice(int32_t(voiceId.val));
        ASSERT_NE(voice, nullptr) << c.extra.size();
        // Read straight after the play, with no tick in between, so the current gain has to be in
        // place from the start and not faded in.
        EXPECT_EQ(voice->gain.current, c.gain) << c.extra.size();
        EXPECT_EQ(voice->offset, c.offset) << c.extra.size();
    }
    EXPECT_EQ(Call("audio_is_playing", {RValue(sound)}).val, 1.0);
    EXPECT_STREQ(Call("audio_get_name", {RValue(sound)}).CStrOrEmpty(), "loop");
}

// The two follow dB = 20 * log10(x): 10 gives 20 and 20 gives 10 back, and -40 dB is 10 to the
// power of -2, or 0.01. Zero has no finite level and gives minus infinity. This holds with audio
// on, as SetUp leaves it.
TEST_F(SoundBuiltins, LevelsConvertBetweenLinearAndDecibels) {
    struct Case {
        const char* name;
        double x, expected;
    } cases[] = {
        {"lin_to_db", 1.0, 0.0},
        {"lin_to_db", 10.0, 20.0},
        {"lin_to_db", 0.0, -std::numeric_limits<double>::infinity()},
        {"db_to_lin", 0.0, 1.0},
        {"db_to_lin", 20.0, 10.0},
        {"db_to_lin", -40.0, 0.01},
    };
    // EXPECT_DOUBLE_EQ takes two infinities of the same sign as equal, so the row for zero needs
    // no check of its own.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Call(c.name, {RValue(c.x)}).val, c.expected) << c.name << " " << c.x;
}

TEST_F(SoundBuiltins, WithAudioOffEveryAnswerIsItsDefault) {
    // Registered while audio is still on, so the id was a real one and the defaults below come
    // from the switch, not from a bad id.
    int32_t sound = Sound("loop.wav");
    Audio_Init(false);
    EXPECT_EQ(Call("audio_play_sound", {RValue(sound), RValue(1), RValue(false)}).val, -1.0);
    EXPECT_EQ(Call("audio_is_playing", {RValue(sound)}).val, 0.0);
    EXPECT_STREQ(Call("audio_get_name", {RValue(sound)}).CStrOrEmpty(), "<undefined>");
    // An integer answer is read from v32, where a number is read from val and a ref from v64. The
    // builtins differ in the kind they return, so the field has to match the builtin.
    EXPECT_EQ(Call("audio_system", {}).v32, 1);
    EXPECT_EQ(Call("audio_system_is_available", {}).val, 0.0);
    EXPECT_EQ(Call("audio_sound_length", {RValue(sound)}).val, -1.0);
    // Every level is silence, whatever it is asked of.
    for (double x : {0.0, 1.0, 10.0}) {
        // With audio on, 1.0 would give 0 dB and 10.0 would give 20. In the same way db_to_lin of
        // 0 would be 1 and is 0 here.
        EXPECT_EQ(Call("lin_to_db", {RValue(x)}).val, -std::numeric_limits<double>::infinity()) << x;
        EXPECT_EQ(Call("db_to_lin", {RValue(x)}).val, 0.0) << x;
    }
    // Pitch is a factor, so the answer that changes nothing is 1, not the 0 or -1 given elsewhere.
    EXPECT_EQ(Call("audio_sound_get_pitch", {RValue(sound)}).val, 1.0);
    // The cast keeps the low 32 bits of v64, which hold the ref's index, so the comparison with -1
    // does not depend on the upper half.
    EXPECT_EQ(int32_t(Call("audio_create_stream", {Text("music.ogg")}).v64), -1);
    EXPECT_EQ(int32_t(Call("audio_create_buffer_sound", {RValue(0), RValue(4), RValue(8000), RValue(0), RValue(2),
                                                         RValue(0)})
                          .v64),
              -1);
    EXPECT_EQ(Call("audio_create_play_queue", {RValue(4), RValue(8000), RValue(0)}).v32, -1);
    EXPECT_FALSE(Call("audio_group_load", {RValue(1)}).v32);
    EXPECT_EQ(Call("audio_get_recorder_count", {}).v32, 0);
    EXPECT_EQ(Call("audio_create_sync_group", {RValue(0)}).v32, -1);
    EXPECT_EQ(Call("audio_play_sound_at", {RValue(sound), RValue(0), RValue(0), RValue(0), RValue(1), RValue(2),
                                           RValue(1), RValue(false), RValue(1)})
                  .val,
              -1.0);
}

// What a builtin answered, as a line: its kind, then its value ("unknown"
// for a builtin that leaves its result as it found it).
std::string Answer(const RValue& value) {
    char text[64];
    // The kind is part of the line, so a right value in the wrong kind fails too: "int32 -1" does
    // not match "number -1".
    switch (value.Kind()) {
    case VALUE_STRING:
        return std::string("string ") + value.CStrOrEmpty();
    case VALUE_ARRAY:
        // An array value that has no array gives -1, which keeps it apart from an empty one,
        // "array of 0".
        return "array of " + std::to_string(value.pArray ? Array_Length(value.pArray) : -1);
    case VALUE_REF:
        return "ref " + std::to_string(int32_t(value.v64));
    case VALUE_NUMBER:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        // %g writes whole numbers without decimals and minus infinity as -inf, which gives lines
        // such as "number -1" and "number -inf".
        std::snprintf(text, sizeof text, "%s %g", RValue_KindName(&value), RValue_ToReal(&value));
        return text;
    default:
        return RValue_KindName(&value);
    }
}

// Every builtin of the sound module with audio off, given a sound and ones
// for its other arguments: the answer it gives, and nothing started.
TEST_F(SoundBuiltins, WithAudioOffEachBuiltinGivesItsOwnAnswer) {
    const int32_t sound = Sound("loop.wav");
    Audio_Init(false);
    // A row holds a builtin, how many arguments to pass and the line Answer has to build. The loop
    // tests just the rows listed, so a new builtin is not covered until it has a row here and in
    // the table of the next test.
    const struct {
        const char* name;
        int argc;
        const char* answer;
    } kCases[] = {
        {"MCI_command", 1, "string "},
        {"audio_listener_position", 3, "unknown"},
        {"audio_listener_velocity", 3, "unknown"},
        {"audio_listener_orientation", 6, "unknown"},
        {"audio_emitter_create", 0, "number -1"},
        {"audio_emitter_free", 1, "unknown"},
        {"audio_emitter_exists", 1, "bool 0"},
        {"audio_emitter_get_x", 1, "number 0"},
        {"audio_emitter_get_y", 1, "number 0"},
        {"audio_emitter_get_z", 1, "number 0"},
        {"audio_emitter_position", 4, "unknown"},
        {"audio_emitter_get_vx", 1, "number 0"},
        {"audio_emitter_get_vy", 1, "number 0"},
        {"audio_emitter_get_vz", 1, "number 0"},
        {"audio_emitter_velocity", 4, "unknown"},
        {"audio_emitter_falloff", 4, "unknown"},
        {"audio_emitter_get_gain", 1, "number 0"},
        {"audio_emitter_gain", 2, "unknown"},
        {"audio_emitter_get_pitch", 1, "number 1"},
        {"audio_emitter_pitch", 2, "unknown"},
        {"audio_emitter_get_listener_mask", 1, "int32 1"},
        {"audio_emitter_set_listener_mask", 2, "unknown"},
        {"audio_emitter_get_bus", 1, "undefined"},
        {"audio_emitter_bus", 2, "unknown"},
        {"audio_system", 0, "int32 1"},
        {"audio_play_sound", 3, "number -1"},
        {"audio_play_sound_on", 4, "number -1"},
        {"audio_play_sound_at", 9, "number -1"},
        {"audio_play_sound_ext", 1, "number -1"},
        {"audio_falloff_set_model", 1, "unknown"},
        {"audio_stop_sound", 1, "unknown"},
        {"audio_pause_sound", 1, "unknown"},
        {"audio_resume_sound", 1, "unknown"},
        {"audio_pause_all", 0, "unknown"},
        {"audio_resume_all", 0, "unknown"},
        {"audio_is_playing", 1, "number 0"},
        {"audio_is_paused", 1, "number 0"},
        {"audio_exists", 1, "number 0"},
        {"audio_system_is_available", 0, "bool 0"},
        {"audio_system_is_initialised", 0, "bool 1"},
        {"audio_sound_is_playable", 1, "number 0"},
        {"audio_master_gain", 1, "unknown"},
        {"audio_get_type", 1, "number -1"},
        {"audio_channel_num", 1, "unknown"},
        {"audio_play_music", 2, "unknown"},
        {"audio_stop_music", 0, "unknown"},
        {"audio_pause_music", 0, "unknown"},
        {"audio_resume_music", 0, "unknown"},
        {"audio_music_is_playing", 0, "bool 0"},
        {"audio_music_gain", 2, "unknown"},
        {"audio_sound_gain", 3, "unknown"},
        {"audio_sound_pitch", 2, "unknown"},
        {"audio_stop_all", 0, "unknown"},
        {"audio_sound_length", 1, "number -1"},
        {"audio_listener_set_position", 4, "unknown"},
        {"audio_listener_set_velocity", 4, "unknown"},
        {"audio_listener_set_orientation", 7, "unknown"},
        {"audio_listener_get_data", 1, "number -1"},
        {"audio_set_master_gain", 2, "unknown"},
        {"audio_get_master_gain", 1, "number 0"},
        {"audio_sound_get_gain", 1, "number 0"},
        {"audio_sound_get_pitch", 1, "number 1"},
        {"audio_get_name", 1, "string <undefined>"},
        {"audio_sound_set_track_position", 2, "unknown"},
        {"audio_sound_get_track_position", 1, "number 0"},
        {"audio_sound_loop", 2, "unknown"},
        {"audio_sound_get_loop", 1, "bool 0"},
        {"audio_sound_loop_start", 2, "unknown"},
        {"audio_sound_get_loop_start", 1, "number 0"},
        {"audio_sound_loop_end", 2, "unknown"},
        {"audio_sound_get_loop_end", 1, "number 0"},
        {"audio_group_load", 1, "bool 0"},
        {"audio_group_unload", 1, "bool 0"},
        {"audio_group_is_loaded", 1, "bool 0"},
        {"audio_group_load_progress", 1, "number 0"},
        {"audio_group_name", 1, "string <undefined>"},
        {"audio_group_stop_all", 1, "unknown"},
        {"audio_group_set_gain", 3, "unknown"},
        {"audio_group_get_gain", 1, "number 0"},
        {"audio_group_get_assets", 1, "array of 0"},
        {"audio_sound_get_audio_group", 1, "int32 -1"},
        {"audio_create_buffer_sound", 6, "ref -1"},
        {"audio_free_buffer_sound", 1, "bool 0"},
        {"audio_create_play_queue", 3, "int32 -1"},
        {"audio_free_play_queue", 0, "bool 0"},
        {"audio_queue_sound", 4, "int32 -1"},
        {"audio_start_recording", 1, "int32 -1"},
        {"audio_stop_recording", 1, "int32 -1"},
        {"audio_get_recorder_count", 0, "int32 0"},
        {"audio_get_recorder_info", 1, "int32 -1"},
        {"audio_sound_get_listener_mask", 1, "int32 0"},
        {"audio_sound_set_listener_mask", 2, "unknown"},
        {"audio_get_listener_mask", 0, "int32 0"},
        {"audio_set_listener_mask", 1, "unknown"},
        {"audio_get_listener_info", 0, "number -1"},
        {"audio_get_listener_count", 0, "number 0"},
        {"audio_create_sync_group", 1, "int32 -1"},
        {"audio_destroy_sync_group", 1, "unknown"},
        {"audio_play_in_sync_group", 4, "int32 -1"},
        {"audio_start_sync_group", 1, "unknown"},
        {"audio_pause_sync_group", 1, "unknown"},
        {"audio_resume_sync_group", 1, "unknown"},
        {"audio_stop_sync_group", 1, "unknown"},
        {"audio_sync_group_get_track_pos", 1, "number 0"},
        {"audio_sync_group_debug", 1, "number 0"},
        {"audio_sync_group_is_playing", 1, "bool 0"},
        {"audio_sync_group_is_paused", 1, "bool 0"},
        {"audio_create_stream", 1, "ref -1"},
        {"audio_destroy_stream", 1, "int32 -1"},
        {"audio_bus_create", 0, "undefined"},
        {"audio_effect_create", 1, "undefined"},
        {"audio_bus_get_emitters", 1, "array of 0"},
        {"audio_bus_clear_emitters", 1, "undefined"},
        {"audio_debug", 1, "unknown"},
        {"lin_to_db", 1, "number -inf"},
        {"db_to_lin", 1, "number 0"},
    };
    for (const auto& c : kCases) {
        std::vector<RValue> args;
        // The first argument is the sound's id and the others are 1.0, so all are plain numbers,
        // whatever the builtin would like to have.
        for (int i = 0; i < c.argc; ++i) args.push_back(RValue(i == 0 ? double(sound) : 1.0));
        EXPECT_EQ(Answer(Call(c.name, std::move(args))), c.answer) << c.name;
    }
    // Audio goes back on before the question is asked, because audio_is_playing answers 0 with
    // audio off in any case. A play requested while it was off must not start now.
    Audio_Init(true);
    EXPECT_FALSE(Audio_IsPlaying(sound));
}

// With audio off, a builtin that reads its arguments still refuses a text
// where it wants a number (MCI_command and audio_create_stream want a text);
// one that reads none while there is no engine, or takes no argument at all,
// takes anything.
TEST_F(SoundBuiltins, WithAudioOffABuiltinReadsItsArgumentsOrNoneAsItAlwaysDid) {
    Audio_Init(false);
    // refused tells whether a text in the argument places raises an error. It is fixed for each
    // builtin and cannot be derived from its neighbours: audio_listener_position takes the text
    // while audio_listener_orientation refuses it, and audio_exists takes it while
    // audio_is_playing does not.
    const struct {
        const char* name;
        int argc;
        bool refused;
    } kCases[] = {
        {"MCI_command", 1, false},
        {"audio_listener_position", 3, false},
        {"audio_listener_velocity", 3, false},
        {"audio_listener_orientation", 6, true},
        {"audio_emitter_create", 0, false},
        {"audio_emitter_free", 1, true},
        {"audio_emitter_exists", 1, true},
        {"audio_emitter_get_x", 1, true},
        {"audio_emitter_get_y", 1, true},
        {"audio_emitter_get_z", 1, true},
        {"audio_emitter_position", 4, true},
        {"audio_emitter_get_vx", 1, true},
        {"audio_emitter_get_vy", 1, true},
        {"audio_emitter_get_vz", 1, true},
        {"audio_emitter_velocity", 4, true},
        {"audio_emitter_falloff", 4, true},
        {"audio_emitter_get_gain", 1, true},
        {"audio_emitter_gain", 2, true},
        {"audio_emitter_get_pitch", 1, true},
        {"audio_emitter_pitch", 2, true},
        {"audio_emitter_get_listener_mask", 1, true},
        {"audio_emitter_set_listener_mask", 2, true},
        {"audio_emitter_get_bus", 1, true},
        {"audio_emitter_bus", 2, false},
        {"audio_system", 0, false},
        {"audio_play_sound", 3, false},
        {"audio_play_sound_on", 4, false},
        {"audio_play_sound_at", 9, false},
        {"audio_play_sound_ext", 1, false},
        {"audio_falloff_set_model", 1, true},
        {"audio_stop_sound", 1, true},
        {"audio_pause_sound", 1, true},
        {"audio_resume_sound", 1, true},
        {"audio_pause_all", 0, false},
        {"audio_resume_all", 0, false},
        {"audio_is_playing", 1, true},
        {"audio_is_paused", 1, true},
        {"audio_exists", 1, false},
        {"audio_system_is_available", 0, false},
        {"audio_system_is_initialised", 0, false},
        {"audio_sound_is_playable", 1, true},
        {"audio_master_gain", 1, true},
        {"audio_get_type", 1, true},
        {"audio_channel_num", 1, true},
        {"audio_play_music", 2, false},
        {"audio_stop_music", 0, false},
        {"audio_pause_music", 0, false},
        {"audio_resume_music", 0, false},
        {"audio_music_is_playing", 0, false},
        {"audio_music_gain", 2, false},
        {"audio_sound_gain", 3, true},
        {"audio_sound_pitch", 2, true},
        {"audio_stop_all", 0, false},
        {"audio_sound_length", 1, true},
        {"audio_listener_set_position", 4, false},
        {"audio_listener_set_velocity", 4, false},
        {"audio_listener_set_orientation", 7, true},
        {"audio_listener_get_data", 1, true},
        {"audio_set_master_gain", 2, true},
        {"audio_get_master_gain", 1, true},
        {"audio_sound_get_gain", 1, true},
        {"audio_sound_get_pitch", 1, true},
        {"audio_get_name", 1, true},
        {"audio_sound_set_track_position", 2, true},
        {"audio_sound_get_track_position", 1, true},
        {"audio_sound_loop", 2, true},
        {"audio_sound_get_loop", 1, true},
        {"audio_sound_loop_start", 2, true},
        {"audio_sound_get_loop_start", 1, true},
        {"audio_sound_loop_end", 2, true},
        {"audio_sound_get_loop_end", 1, true},
        {"audio_group_load", 1, true},
        {"audio_group_unload", 1, true},
        {"audio_group_is_loaded", 1, true},
        {"audio_group_load_progress", 1, true},
        {"audio_group_name", 1, true},
        {"audio_group_stop_all", 1, true},
        {"audio_group_set_gain", 3, true},
        {"audio_group_get_gain", 1, true},
        {"audio_group_get_assets", 1, true},
        {"audio_sound_get_audio_group", 1, true},
        {"audio_create_buffer_sound", 6, true},
        {"audio_free_buffer_sound", 1, true},
        {"audio_create_play_queue", 3, true},
        {"audio_free_play_queue", 0, false},
        {"audio_queue_sound", 4, true},
        {"audio_start_recording", 1, true},
        {"audio_stop_recording", 1, true},
        {"audio_get_recorder_count", 0, false},
        {"audio_get_recorder_info", 1, true},
        {"audio_sound_get_listener_mask", 1, true},
        {"audio_sound_set_listener_mask", 2, true},
        {"audio_get_listener_mask", 0, false},
        {"audio_set_listener_mask", 1, true},
        {"audio_get_listener_info", 0, false},
        {"audio_get_listener_count", 0, false},
        {"audio_create_sync_group", 1, true},
        {"audio_destroy_sync_group", 1, true},
        {"audio_play_in_sync_group", 4, false},
        {"audio_start_sync_group", 1, true},
        {"audio_pause_sync_group", 1, true},
        {"audio_resume_sync_group", 1, true},
        {"audio_stop_sync_group", 1, true},
        {"audio_sync_group_get_track_pos", 1, true},
        {"audio_sync_group_debug", 1, true},
        {"audio_sync_group_is_playing", 1, true},
        {"audio_sync_group_is_paused", 1, true},
        {"audio_create_stream", 1, false},
        {"audio_destroy_stream", 1, true},
        {"audio_bus_create", 0, false},
        {"audio_effect_create", 1, true},
        {"audio_bus_get_emitters", 1, false},
        {"audio_bus_clear_emitters", 1, false},
        {"audio_debug", 1, true},
        {"lin_to_db", 1, false},
        {"db_to_lin", 1, false},
    };
    for (const auto& c : kCases) {
        std::vector<RValue> args;
        // A row with argc 0 passes nothing, so there is nothing to refuse and its refused is
        // false.
        for (int i = 0; i < c.argc; ++i) args.push_back(Text("x"));
        // Made anew for each row and before the call, so that Pending speaks of this call alone
        // and an error in one row does not count for the next.
        ErrorSuppressScope suppress;
        Call(c.name, std::move(args));
        EXPECT_EQ(suppress.Pending(), c.refused) << c.name;
    }
}

TEST_F(SoundBuiltins, APlayAtAPositionSoundsThereAndPitchAndChannelsKeepTheirBounds) {
    int32_t sound = Sound("loop.wav");
    // The arguments are the sound, x, y, z, the reference distance, the maximum distance, the
    // falloff factor, loop and priority. The checks below find them again on the voice's source.
    RValue voiceId = Call("audio_play_sound_at", {RValue(sound), RValue(10), RValue(20), RValue(30), RValue(100),
                                                  RValue(400), RValue(2), RValue(true), RValue(5)});
    SAudioVoice* voice = Audio_FindVoice(int32_t(voiceId.val));
    ASSERT_NE(voice, nullptr);
    const SourceRecord* source = AL_FindSource(alcGetCurrentContext(), Audio_VoiceSource(voice));
    // Not relative to the listener, so the position counts in the world and is stored as it was
    // given.
    EXPECT_EQ(source->relative, 0);
    EXPECT_EQ(source->position[0], 10.0f);
    EXPECT_EQ(source->position[2], 30.0f);
    EXPECT_EQ(source->referenceDistance, 100.0f);
    EXPECT_EQ(source->maxDistance, 400.0f);
    EXPECT_EQ(source->rolloffFactor, 2.0f);
    // Set on the sound id, not on the voice. Zero is raised to the lower bound of 0.0039, and the
    // 1000 further down is cut to the upper bound of 256.
    Call("audio_sound_pitch", {RValue(sound), RValue(0)});
    EXPECT_FLOAT_EQ(float(Call("audio_sound_get_pitch", {RValue(sound)}).val), 0.0039f);
    Call("audio_sound_pitch", {RValue(sound), RValue(1000)});
    EXPECT_FLOAT_EQ(float(Call("audio_sound_get_pitch", {RValue(sound)}).val), 256.0f);
    // A negative gain becomes 0. With 0 as the third argument the new gain can be read back at
    // once, without a tick.
    Call("audio_sound_gain", {RValue(sound), RValue(-1), RValue(0)});
    EXPECT_EQ(Call("audio_sound_get_gain", {RValue(sound)}).val, 0.0);
    // Both calls are captured together, so the single expected line also shows that a count of 3
    // changes nothing and prints nothing, while 4 is accepted.
    testing::internal::CaptureStdout();
    Call("audio_channel_num", {RValue(3)});
    Call("audio_channel_num", {RValue(4)});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Audio setting channel count to 4\n");
    EXPECT_EQ(Audio_ChannelCount(), 4);
    EXPECT_FALSE(Audio_IsPlaying(int32_t(voiceId.val)));  // the change stopped every voice
    // One tick is enough to have the record here, where the soft stop tested above takes two.
    Audio_Tick();
    AudioEndedVoice ended[4];
    ASSERT_EQ(Audio_TakeEndedVoices(ended, 4), 1);
    EXPECT_TRUE(ended[0].wasStopped);
}

}  // namespace
