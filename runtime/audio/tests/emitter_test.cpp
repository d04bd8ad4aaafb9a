// Positional audio: the emitter table and its reuse of freed records, the
// falloff models an emitter's voices are attenuated by, and the listener's
// place and orientation deciding which side a voice is heard on. Gains are
// what the mixer computes for the voice's source after the tick sent the
// listener and the emitter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "runtime/audio/tests/builtin_call.h"
#include "runtime/audio/al.h"
#include "runtime/audio/audio_device.h"
#include "runtime/audio/audio_emitters.h"
#include "runtime/audio/audio_front.h"
#include "runtime/audio/audio_sounds.h"
#include "runtime/audio/audio_voices.h"
#include "runtime/audio/tests/test_wave.h"
#include "runtime/audio/mixer.h"
#include "runtime/core/value.h"
#include "runtime/io/async_request.h"
#include "runtime/script/builtin_registry.h"

namespace {

// A mono 16-bit wave of a constant level, a quarter of a second at 48 kHz.
std::vector<uint8_t> Wave() {
    return TestWave(1, 48000, 12000, [](uint32_t) { return int16_t(0x1000); });
}

class Emitters : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        Audio_Init(true);
        m_wave = Wave();
        Audio_RegisterSound({"hum.wav", nullptr, 101, 1.0f, 0, 0});
        Audio_AttachSoundData(0, 0, m_wave.data(), uint32_t(m_wave.size()));
        Audio_LoadGroupSounds(0);
        Code_Function_Free();
        Audio_Install();
        Function_Sound_Init();
    }
    void TearDown() override {
        Code_Function_Free();
        Audio_Shutdown();
        Audio_Init(false);
    }

    static RValue Call(const char* name, std::vector<RValue> args) { return CallBuiltin(name, std::move(args)); }

    // Plays the sound on the emitter, looping; the voice's id.
    static int32_t PlayOn(int32_t emitter) {
        return int32_t(Call("audio_play_sound_on", {RValue(emitter), RValue(0), RValue(true), RValue(10)}).val);
    }

    // The per-channel gains the mixer gives the voice's source now.
    static GainRecord GainsOf(int32_t voiceId) {
        GainRecord record{};
        SAudioVoice* voice = Audio_FindVoice(voiceId);
        EXPECT_NE(voice, nullptr);
        if (!voice) return record;
        ALCcontext* context = alcGetCurrentContext();
        std::lock_guard<std::recursive_mutex> lock(context->lock);
        SourceRecord* source = AL_FindSource(context, Audio_VoiceSource(voice));
        Mixer_CalcSourceGains(source, context, alcGetContextsDevice(context), source->gain, &record);
        return record;
    }

    std::vector<uint8_t> m_wave;
};

TEST_F(Emitters, AFreedEmitterIsGoneAndItsRecordIsTakenByTheNextCreate) {
    EXPECT_EQ(Call("audio_emitter_create", {}).val, 0.0);
    EXPECT_EQ(Call("audio_emitter_create", {}).val, 1.0);
    EXPECT_EQ(Call("audio_emitter_create", {}).val, 2.0);
    Call("audio_emitter_gain", {RValue(1), RValue(0.5)});
    Call("audio_emitter_free", {RValue(1)});
    EXPECT_EQ(Call("audio_emitter_exists", {RValue(1)}).val, 0.0);
    EXPECT_EQ(Audio_EmitterSetGain(1, 0.3f), 1);
    EXPECT_EQ(Audio_EmitterSetGain(7, 0.3f), 1);  // never made
    EXPECT_EQ(Audio_GetEmitter(-1), nullptr);
    // The reused record starts over from the defaults.
    EXPECT_EQ(Call("audio_emitter_create", {}).val, 1.0);
    EXPECT_EQ(Call("audio_emitter_get_gain", {RValue(1)}).val, 1.0);
    EXPECT_EQ(Audio_GetEmitter(1)->falloffReference, 100.0f);
    EXPECT_EQ(Audio_GetEmitter(1)->bus, MixerBusGraph_Master());
}

TEST_F(Emitters, FreeingAnEmitterStopsItsVoicesAndAPlayOnAFreedOneFails) {
    int32_t emitter = int32_t(Call("audio_emitter_create", {}).val);
    int32_t voice = PlayOn(emitter);
    ASSERT_GT(voice, 400000);
    EXPECT_EQ(Audio_EmitterFree(emitter), 0);
    EXPECT_EQ(Audio_FindVoice(voice), nullptr);  // stopping: no longer found
    EXPECT_EQ(PlayOn(emitter), -1);
}

TEST_F(Emitters, EmitterGainAndPitchScaleItsVoicesAndFollowLaterChanges) {
    int32_t emitter = int32_t(Call("audio_emitter_create", {}).val);
    Call("audio_emitter_gain", {RValue(emitter), RValue(0.5)});
    int32_t voice = PlayOn(emitter);
    // What the source was told, not what the mixer applied last.
    SourceRecord* source = AL_FindSource(alcGetCurrentContext(), Audio_VoiceSource(Audio_FindVoice(voice)));
    EXPECT_FLOAT_EQ(source->gain, 0.5f);
    Call("audio_emitter_gain", {RValue(emitter), RValue(-2.0)});  // below 0 is 0
    Call("audio_emitter_pitch", {RValue(emitter), RValue(2.0)});
    EXPECT_EQ(source->gain, 0.0f);
    EXPECT_FLOAT_EQ(source->pitch, 2.0f);
}

TEST_F(Emitters, AVoiceFollowsItsEmitterAndLeavesItWhenItEnds) {
    int32_t emitter = int32_t(Call("audio_emitter_create", {}).val);
    int32_t voice = PlayOn(emitter);
    uint32_t source = Audio_VoiceSource(Audio_FindVoice(voice));
    Call("audio_emitter_position", {RValue(emitter), RValue(30), RValue(-4), RValue(2)});
    Audio_Tick();
    SourceRecord* record = AL_FindSource(alcGetCurrentContext(), source);
    EXPECT_EQ(record->position[0], 30.0f);
    EXPECT_EQ(record->position[1], -4.0f);
    EXPECT_EQ(record->position[2], 2.0f);
    EXPECT_EQ(Call("audio_emitter_get_y", {RValue(emitter)}).val, -4.0);
    ASSERT_EQ(Audio_GetEmitter(emitter)->voices.size(), 1u);
    Audio_StopAll(true);
    Audio_Tick();
    EXPECT_EQ(Audio_GetEmitter(emitter)->voices[0], nullptr);
}

// Reference 100, maximum 400, factor 1; the voice straight ahead of the
// listener at the reference, the maximum and twice the maximum distance. The
// attenuation is the voice's gain against the same voice with no model.
TEST_F(Emitters, FalloffModelsAttenuateByDistanceBetweenReferenceAndMaximum) {
    struct Case {
        uint32_t model;
        float atReference, atMaximum, beyond;
    } cases[] = {
        {0, 1.0f, 1.0f, 1.0f},
        {1, 1.0f, 0.25f, 0.125f},   // inverse
        {2, 1.0f, 0.25f, 0.25f},    // inverse, clamped at the maximum
        {3, 1.0f, 0.0f, 0.0f},      // linear
        {4, 1.0f, 0.0f, 0.0f},      // linear, clamped
        {5, 1.0f, 0.25f, 0.125f},   // exponent
        {6, 1.0f, 0.25f, 0.25f},    // exponent, clamped
    };
    int32_t emitter = int32_t(Call("audio_emitter_create", {}).val);
    Call("audio_emitter_falloff", {RValue(emitter), RValue(100), RValue(400), RValue(1)});
    for (const Case& c : cases) {
        Call("audio_falloff_set_model", {RValue(int32_t(c.model))});
        int32_t voice = PlayOn(emitter);
        const float distances[] = {100, 400, 800};
        const float expected[] = {c.atReference, c.atMaximum, c.beyond};
        for (int i = 0; i < 3; ++i) {
            Call("audio_emitter_position", {RValue(emitter), RValue(0), RValue(0), RValue(distances[i])});
            Audio_Tick();
            GainRecord gains = GainsOf(voice);
            SourceRecord* source = AL_FindSource(alcGetCurrentContext(), Audio_VoiceSource(Audio_FindVoice(voice)));
            int32_t model = source->distanceModel;
            source->distanceModel = AL_NONE;
            GainRecord plain = GainsOf(voice);
            source->distanceModel = model;
            ASSERT_GT(plain.gains[0], 0.0f);
            EXPECT_NEAR(gains.gains[0] / plain.gains[0], expected[i], 1e-4)
                << "model " << c.model << " at " << distances[i];
        }
        Audio_StopAll(true);
    }
}

TEST_F(Emitters, AnUnknownModelIsRefusedByTheDeviceAndMakesPlaysUnattenuated) {
    Call("audio_falloff_set_model", {RValue(2)});
    Call("audio_falloff_set_model", {RValue(9)});
    EXPECT_EQ(alcGetCurrentContext()->distanceModel, AL_INVERSE_DISTANCE_CLAMPED);
    int32_t emitter = int32_t(Call("audio_emitter_create", {}).val);
    int32_t voice = PlayOn(emitter);
    int32_t model = 0;
    alGetSourcei(Audio_VoiceSource(Audio_FindVoice(voice)), AL_DISTANCE_MODEL, &model);
    EXPECT_EQ(model, -1);
}

// Which of the two stereo channels is louder for a voice 50 to the right of
// the origin, as the listener moves past it and turns upside down.
TEST_F(Emitters, TheListenersPlaceAndOrientationDecideTheSideAVoiceIsHeardOn) {
    int32_t emitter = int32_t(Call("audio_emitter_create", {}).val);
    Call("audio_emitter_falloff", {RValue(emitter), RValue(10), RValue(1000), RValue(1)});
    Call("audio_emitter_position", {RValue(emitter), RValue(50), RValue(0), RValue(0)});
    int32_t voice = PlayOn(emitter);
    auto side = [&] {
        Audio_Tick();
        GainRecord gains = GainsOf(voice);
        EXPECT_GT(std::abs(gains.gains[0] - gains.gains[1]), 0.1f);
        return gains.gains[0] > gains.gains[1] ? 'L' : 'R';
    };
    const char atOrigin = side();
    Call("audio_listener_position", {RValue(100), RValue(0), RValue(0)});
    const char pastIt = side();
    EXPECT_NE(pastIt, atOrigin);
    // Turning the up vector over mirrors left and right.
    Call("audio_listener_orientation", {RValue(0), RValue(0), RValue(1), RValue(0), RValue(-1), RValue(0)});
    EXPECT_EQ(side(), atOrigin);
    // Another listener index than 0 changes nothing.
    Call("audio_listener_set_position", {RValue(1), RValue(0), RValue(0), RValue(0)});
    EXPECT_EQ(side(), atOrigin);
    EXPECT_EQ(Call("audio_get_listener_count", {}).val, 1.0);
}

TEST_F(Emitters, ADeletedBusTakesItsEmittersVoicesBackToTheMasterBus) {
    int32_t emitter = int32_t(Call("audio_emitter_create", {}).val);
    MixerBus* bus = MixerBusGraph_FindBus(MixerBusGraph_CreateBus());
    ASSERT_NE(bus, nullptr);
    MixerBusGraph_RouteEmitter(Audio_GetEmitter(emitter), bus);
    int32_t voice = PlayOn(emitter);
    SourceRecord* source = AL_FindSource(alcGetCurrentContext(), Audio_VoiceSource(Audio_FindVoice(voice)));
    EXPECT_EQ(source->bus, bus);
    MixerBusGraph_DeleteBus(bus);
    EXPECT_EQ(Audio_GetEmitter(emitter)->bus, MixerBusGraph_Master());
    EXPECT_EQ(source->bus, MixerBusGraph_Master());
}

// The entries of the last map a builtin made.
std::vector<std::pair<std::string, double>> g_map;
int32_t RecordMap(const AsyncMapEntry* entries, int32_t count) {
    g_map.clear();
    for (int32_t i = 0; i < count; ++i) g_map.emplace_back(entries[i].key, entries[i].number);
    return 7;
}

TEST_F(Emitters, TheListenersDataMapHoldsWhatWasSetAndOnlyListenerZeroAnswers) {
    AsyncMapServices saved = g_AsyncMapServices;
    g_AsyncMapServices.create = RecordMap;
    Call("audio_listener_position", {RValue(1), RValue(2), RValue(3)});
    Call("audio_listener_set_velocity", {RValue(0), RValue(4), RValue(5), RValue(6)});
    EXPECT_EQ(Call("audio_listener_get_data", {RValue(0)}).v32, 7);
    const std::vector<std::pair<std::string, double>> expected = {
        {"x", 1},        {"y", 2},        {"z", 3},        {"vx", 4},   {"vy", 5},   {"vz", 6},
        {"lookat_x", 0}, {"lookat_y", 0}, {"lookat_z", 1}, {"up_x", 0}, {"up_y", 1}, {"up_z", 0},
    };
    EXPECT_EQ(g_map, expected);
    EXPECT_EQ(Call("audio_listener_get_data", {RValue(1)}).val, -1.0);
    EXPECT_EQ(Call("audio_get_listener_info", {RValue(0)}).val, 7.0);
    EXPECT_EQ(g_map.size(), 3u);
    EXPECT_EQ(Call("audio_get_listener_info", {RValue(2)}).val, -1.0);
    g_AsyncMapServices = saved;
}

TEST_F(Emitters, TheMasterGainScalesEveryVoiceAndIsNeverNegative) {
    int32_t emitter = int32_t(Call("audio_emitter_create", {}).val);
    int32_t voice = PlayOn(emitter);
    float full = GainsOf(voice).gains[0];
    Call("audio_master_gain", {RValue(0.5)});
    EXPECT_NEAR(GainsOf(voice).gains[0], full * 0.5f, 1e-6);
    EXPECT_EQ(Call("audio_get_master_gain", {RValue(0)}).val, 0.5);
    Call("audio_set_master_gain", {RValue(0), RValue(-1.0)});
    EXPECT_EQ(Call("audio_get_master_gain", {RValue(0)}).val, 0.0);
    EXPECT_EQ(Call("audio_get_master_gain", {RValue(3)}).val, 0.0);
}

}  // namespace
