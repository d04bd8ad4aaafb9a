// The DSP effects on test signals: responses at a few frequencies, echo times,
// quantisation levels, envelope gains, and what parameter changes and bypass
// do to a signal that is already running.
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <vector>

#include "runtime/audio/audio_effect_classes.h"
#include "runtime/audio/tests/audio_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kFltMax = 3.4028235e38f;

// Interleaved frames of a signal: value(channel, frame).
std::vector<float> Signal(int32_t channels, int32_t frames, const std::function<float(int32_t, int32_t)>& value) {
    std::vector<float> out(size_t(channels) * size_t(frames));
    for (int32_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channels; ++c) out[size_t(f) * channels + c] = value(c, f);
    return out;
}

std::vector<float> Sine(double hz, int32_t frames, float level = 1.0f, int32_t channels = 2) {
    return Signal(channels, frames, [=](int32_t, int32_t f) { return level * float(std::sin(2 * kPi * hz * f / 48000)); });
}

// Runs an effect over a signal in blocks of 512 frames, as a bus would.
void RunBlocks(AudioEffect& effect, std::vector<float>& samples, int32_t channels = 2) {
    const int32_t frames = int32_t(samples.size()) / channels;
    for (int32_t at = 0; at < frames; at += 512)
        effect.Run(samples.data() + size_t(at) * channels, channels, std::min(512, frames - at));
}

// The peak of channel 0 from a frame on.
float PeakFrom(const std::vector<float>& samples, int32_t from, int32_t channels = 2) {
    float peak = 0;
    for (size_t i = size_t(from) * channels; i < samples.size(); i += channels) peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

// The largest step between neighbouring frames of channel 0.
float LargestStep(const std::vector<float>& samples, int32_t channels = 2) {
    float step = 0;
    for (size_t i = channels; i < samples.size(); i += channels) step = std::max(step, std::fabs(samples[i] - samples[i - channels]));
    return step;
}

std::shared_ptr<AudioEffect> Make(AudioEffectType type, std::vector<double> parameters) {
    parameters.resize(8, 0.0);
    return AudioEffect_Create(int32_t(type), parameters.data());
}

// The effects read the output device's figures; the fixture's device is 48 kHz stereo.
using EffectTest = AudioFixture;

}  // namespace

TEST_F(EffectTest, FiltersPassAndDampWhereTheirResponseSays) {
    struct Case {
        AudioEffectType type;
        std::vector<double> parameters;
        double hz;
        float low, high;  // bounds of the steady-state gain
    } cases[] = {
        {AudioEffectType::LPF2, {0, 500, 1.5}, 100, 0.95f, 1.1f},
        {AudioEffectType::LPF2, {0, 500, 1.5}, 5000, 0.0f, 0.02f},
        {AudioEffectType::HPF2, {0, 1500, 1.5}, 100, 0.0f, 0.01f},
        {AudioEffectType::HPF2, {0, 1500, 1.5}, 10000, 0.95f, 1.05f},
        // At the centre a peak filter's gain is its gain; far away it is 1.
        {AudioEffectType::PeakEQ, {0, 1000, 1, 0.25}, 1000, 0.24f, 0.26f},
        {AudioEffectType::PeakEQ, {0, 1000, 1, 0.25}, 50, 0.95f, 1.01f},
        {AudioEffectType::PeakEQ, {0, 1000, 1, 1.0}, 3000, 0.999f, 1.001f},  // gain 1 is transparent
        {AudioEffectType::LoShelf, {0, 500, 1, 4.0}, 40, 3.8f, 4.1f},
        {AudioEffectType::LoShelf, {0, 500, 1, 4.0}, 12000, 0.98f, 1.02f},
        {AudioEffectType::HiShelf, {0, 2000, 1, 0.25}, 15000, 0.24f, 0.27f},
        {AudioEffectType::HiShelf, {0, 2000, 1, 0.25}, 60, 0.98f, 1.02f},
    };
    for (const Case& c : cases) {
        auto effect = Make(c.type, c.parameters);
        std::vector<float> samples = Sine(c.hz, 24000);
        RunBlocks(*effect, samples);
        const float gain = PeakFrom(samples, 12000);
        EXPECT_GE(gain, c.low) << int(c.type) << " at " << c.hz;
        EXPECT_LE(gain, c.high) << int(c.type) << " at " << c.hz;
    }
}

TEST_F(EffectTest, FilterFrequenciesFollowTheDeviceRate) {
    struct Case {
        int32_t rate;
        float asked, got;
    } cases[] = {{48000, 5, 10}, {48000, -3, 10}, {44100, 30000, 20000}, {22050, 30000, 11025}, {32000, 30000, 16000}};
    for (const Case& c : cases) {
        device.frequency = c.rate;
        auto effect = std::static_pointer_cast<BiquadEffect>(Make(AudioEffectType::LPF2, {0, c.asked, 1}));
        EXPECT_EQ(effect->Frequency(), c.got) << c.rate << " " << c.asked;
    }
}

// A sweep of cutoff and q while a sine plays keeps the filter's memories: the
// output moves on without a step larger than the signal itself makes.
TEST_F(EffectTest, FilterChangesWhilePlayingDoNotReset) {
    auto effect = Make(AudioEffectType::LPF2, {0, 2000, 1.5});
    std::vector<float> samples = Sine(200, 4800);
    for (int32_t at = 0; at < 4800; at += 480) {
        effect->Run(samples.data() + size_t(at) * 2, 2, 480);
        effect->Set(1, 2000.0f - float(at) / 4);
        effect->Set(2, 1.0f + float(at) / 1000);
    }
    const float natural = float(2 * kPi * 200 / 48000);  // the sine's own largest step
    EXPECT_LT(LargestStep(samples), natural * 1.5f);
}

// Bypass leaves the signal as it came while the state runs on, so switching
// it off mid-signal continues smoothly.
TEST_F(EffectTest, BypassPassesTheInputAndKeepsTheStateRunning) {
    for (AudioEffectType type : {AudioEffectType::LPF2, AudioEffectType::Delay, AudioEffectType::Reverb1,
                                 AudioEffectType::Bitcrusher, AudioEffectType::Tremolo, AudioEffectType::Compressor,
                                 AudioEffectType::Gain}) {
        std::vector<double> parameters = {1, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
        if (type == AudioEffectType::LPF2) parameters = {1, 300, 1};
        auto effect = Make(type, parameters);
        std::vector<float> samples = Sine(440, 4800, 0.5f);
        const std::vector<float> input = samples;
        RunBlocks(*effect, samples);
        EXPECT_EQ(samples, input) << int(type);
    }
    // The filter's memories moved while bypassed: off again, no restart transient.
    auto filter = Make(AudioEffectType::LPF2, {1, 5000, 1});
    std::vector<float> samples = Sine(200, 9600, 0.5f);
    filter->Run(samples.data(), 2, 4800);
    filter->Set(0, 0);
    filter->Run(samples.data() + 9600, 2, 4800);
    EXPECT_LT(LargestStep(samples), float(2 * kPi * 200 / 48000) * 0.5f * 1.5f);
}

TEST_F(EffectTest, DelayEchoesAtItsTime) {
    // Time 0.5 s, no feedback, all wet: the impulse comes back 24001 frames later.
    auto effect = Make(AudioEffectType::Delay, {0, 0.5, 0, 1});
    std::vector<float> samples = Signal(2, 30000, [](int32_t c, int32_t f) { return f == 0 ? (c ? -1.0f : 1.0f) : 0.0f; });
    RunBlocks(*effect, samples);
    int32_t echo = -1;
    for (int32_t f = 0; f < 30000; ++f)
        if (samples[size_t(f) * 2] != 0.0f) {
            echo = f;
            break;
        }
    EXPECT_EQ(echo, 24001);
    EXPECT_FLOAT_EQ(samples[24001 * 2], 1.0f);
    EXPECT_FLOAT_EQ(samples[24001 * 2 + 1], -1.0f);
    // Five seconds and a frame fit the line.
    auto longest = std::static_pointer_cast<DelayEffect>(Make(AudioEffectType::Delay, {0, 9, 0, 1}));
    EXPECT_EQ(longest->Line().frames, 240001);
    EXPECT_EQ(longest->Line().channels, 2);
}

TEST_F(EffectTest, DelayFeedbackRepeatsAndDecays) {
    auto effect = Make(AudioEffectType::Delay, {0, 0.01, 0.5, 1});
    std::vector<float> samples = Signal(2, 2000, [](int32_t, int32_t f) { return f == 0 ? 1.0f : 0.0f; });
    RunBlocks(*effect, samples);
    EXPECT_FLOAT_EQ(samples[481 * 2], 1.0f);
    EXPECT_FLOAT_EQ(samples[962 * 2], 0.5f);
    EXPECT_FLOAT_EQ(samples[1443 * 2], 0.25f);
}

// A new time glides over 720 frames: with a steady low tone through a fully
// wet delay the read position slides, so no output step is a jump in the line.
TEST_F(EffectTest, DelayTimeChangesGlide) {
    auto effect = Make(AudioEffectType::Delay, {0, 0.1, 0, 1});
    std::vector<float> samples = Sine(50, 48000, 0.5f);
    effect->Run(samples.data(), 2, 24000);
    effect->Set(1, 0.11f);
    effect->Run(samples.data() + 48000, 2, 24000);
    // 10 ms more over 15 ms: the tone plays up to 1.7 times slower or faster while it glides.
    EXPECT_LT(LargestStep(samples), float(2 * kPi * 50 / 48000) * 0.5f * 1.8f);
}

TEST_F(EffectTest, ReverbSizeDampAndDryMix) {
    struct Case {
        double size, damp;
        float feedback, damp1;
    } cases[] = {{1, 1, 0.98f, 0.4f}, {0, 0, 0.7f, 0.0f}, {0.5, 0.25, 0.84f, 0.1f}, {7, -2, 0.98f, 0.0f}};
    for (const Case& c : cases) {
        auto reverb = std::static_pointer_cast<Reverb1Effect>(Make(AudioEffectType::Reverb1, {0, c.size, c.damp, 0.3}));
        EXPECT_FLOAT_EQ(reverb->CombFeedback(), c.feedback);
        EXPECT_FLOAT_EQ(reverb->CombDamp1(), c.damp1);
        EXPECT_FLOAT_EQ(reverb->CombDamp2(), 1 - c.damp1);
    }
    // Mix 0 gives the input while the combs fill; raising the mix brings in the tail.
    auto reverb = Make(AudioEffectType::Reverb1, {0, 0.7, 0.1, 0});
    std::vector<float> samples = Sine(300, 4800, 0.5f);
    const std::vector<float> input = samples;
    RunBlocks(*reverb, samples);
    EXPECT_EQ(samples, input);
    reverb->Set(3, 1);
    std::vector<float> silence(4800 * 2, 0.0f);
    RunBlocks(*reverb, silence);
    EXPECT_GT(PeakFrom(silence, 720), 0.001f) << "the tail was already in the network";
}

TEST_F(EffectTest, GainTakesEffectAtTheNextFrame) {
    auto effect = Make(AudioEffectType::Gain, {0, 1});
    std::vector<float> samples(16, 1.0f);
    effect->Run(samples.data(), 2, 4);
    effect->Set(1, 0.5f);
    effect->Run(samples.data() + 8, 2, 4);
    EXPECT_FLOAT_EQ(samples[6], 1.0f);
    EXPECT_FLOAT_EQ(samples[8], 0.5f);
    effect->Set(1, -4);
    EXPECT_EQ(std::static_pointer_cast<GainEffect>(effect)->TargetGain(), 0.0f);
}

TEST_F(EffectTest, BitcrusherQuantisesAndHolds) {
    // Factor 1, 16 bits, all wet: nothing but 16-bit quantisation.
    auto fine = Make(AudioEffectType::Bitcrusher, {0, 1, 1, 16, 1});
    std::vector<float> samples = Sine(440, 2000, 0.9f);
    const std::vector<float> input = samples;
    RunBlocks(*fine, samples);
    for (size_t i = 0; i < samples.size(); ++i) {
        ASSERT_LE(std::fabs(samples[i] - input[i]), 0.5f / 32767 + 1e-7f) << i;
        const float steps = samples[i] * (samples[i] > 0 ? 32767.0f : 32768.0f);
        ASSERT_NEAR(steps, std::round(steps), 1e-2f) << i;
    }
    // Factor 4 holds each sampled value for four frames; 2 bits give -1, -0.5, 0, 1.
    auto coarse = Make(AudioEffectType::Bitcrusher, {0, 1, 4, 2, 1});
    std::vector<float> ramp = Signal(2, 12, [](int32_t, int32_t f) { return -0.9f + 0.2f * float(f); });
    RunBlocks(*coarse, ramp);
    const float expected[12] = {-1, -1, -1, -1, 0, 0, 0, 0, 1, 1, 1, 1};
    for (int32_t f = 0; f < 12; ++f) EXPECT_FLOAT_EQ(ramp[size_t(f) * 2], expected[f]) << f;
    // An input past full scale is held at full scale.
    auto loud = Make(AudioEffectType::Bitcrusher, {0, 1, 1, 8, 1});
    std::vector<float> over(4, 1.5f);
    loud->Run(over.data(), 2, 2);
    EXPECT_FLOAT_EQ(over[0], 1.0f);
}

// The gain of a bitcrusher and the mix of a reverb change while playing: they
// move smoothly, with no step larger than a bound.
TEST_F(EffectTest, SmoothedAndRampedParametersDoNotJump) {
    auto crusher = Make(AudioEffectType::Bitcrusher, {0, 1, 1, 16, 1});
    std::vector<float> steady(9600, 0.5f);
    crusher->Run(steady.data(), 2, 2400);
    crusher->Set(1, 0.2f);
    crusher->Run(steady.data() + 4800, 2, 2400);
    EXPECT_NEAR(steady[4798], 0.5f, 1e-4f);
    EXPECT_NEAR(steady.back(), 0.1f, 1e-3f);
    EXPECT_LT(LargestStep(steady), 0.4f * 0.03f) << "one pole over about 240 frames";

    auto delay = Make(AudioEffectType::Delay, {0, 0.001, 0, 0});
    std::vector<float> level(4800, 0.5f);
    delay->Run(level.data(), 2, 1200);
    delay->Set(3, 1);  // mix 0 to 1 while the input is steady: the dry part ramps out
    delay->Run(level.data() + 2400, 2, 1200);
    EXPECT_LT(LargestStep(level), 0.5f / 720 * 1.5f + 1e-6f);
}

TEST_F(EffectTest, TremoloShapesIntensityAndOffset) {
    // Intensity 0 passes the input.
    auto none = Make(AudioEffectType::Tremolo, {0, 5, 0, 0, 2});
    std::vector<float> samples(4800, 0.5f);
    RunBlocks(*none, samples);
    EXPECT_EQ(PeakFrom(samples, 0), 0.5f);
    EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), 0.5f);
    // Square at 10 Hz, full intensity: silence for half a period, then full level.
    auto square = Make(AudioEffectType::Tremolo, {0, 10, 1, 0.5, 3});
    std::vector<float> level(9600, 1.0f);
    RunBlocks(*square, level);
    EXPECT_EQ(level[100 * 2], 0.0f);
    EXPECT_EQ(level[2300 * 2], 0.0f);
    EXPECT_EQ(level[2500 * 2], 1.0f);
    EXPECT_EQ(level[4700 * 2], 1.0f);
    // Offset 0.5: channel 1 runs half a period from channel 0.
    EXPECT_EQ(level[100 * 2 + 1], 1.0f);
    EXPECT_EQ(level[2500 * 2 + 1], 0.0f);
}

TEST_F(EffectTest, CompressorReducesAboveItsThreshold) {
    // Threshold 1 leaves full-scale peaks alone.
    auto open = Make(AudioEffectType::Compressor, {0, 1, 1, 4, 0.05, 0.25, 1});
    std::vector<float> samples = Sine(440, 9600);
    const std::vector<float> input = samples;
    RunBlocks(*open, samples);
    EXPECT_EQ(samples, input);
    // Threshold 0.125 (-18 dB), ratio 4: a steady full-scale square settles
    // 18 dB x 3/4 down; a sine's envelope sags between its peaks, a little less.
    auto squeeze = Make(AudioEffectType::Compressor, {0, 1, 0.125, 4, 0.05, 0.25, 1});
    std::vector<float> square = Signal(2, 96000, [](int32_t, int32_t f) { return (f / 240) % 2 ? -1.0f : 1.0f; });
    RunBlocks(*squeeze, square);
    EXPECT_NEAR(20.0f * std::log10(PeakFrom(square, 72000)), -13.55f, 0.1f);
    auto sineSqueeze = Make(AudioEffectType::Compressor, {0, 1, 0.125, 4, 0.05, 0.25, 1});
    std::vector<float> loud = Sine(440, 96000);
    RunBlocks(*sineSqueeze, loud);
    const float db = 20.0f * std::log10(PeakFrom(loud, 72000));
    EXPECT_LT(db, -10.0f);
    EXPECT_GT(db, -13.6f);
    // A slower attack from the script is used at the next frame: a fresh burst
    // is reduced less at its start.
    auto fast = Make(AudioEffectType::Compressor, {0, 1, 0.125, 4, 0.001, 0.25, 1});
    auto slow = Make(AudioEffectType::Compressor, {0, 1, 0.125, 4, 0.001, 0.25, 1});
    slow->Set(4, 0.1f);
    std::vector<float> a(960, 1.0f), b(960, 1.0f);
    fast->Run(a.data(), 2, 480);
    slow->Run(b.data(), 2, 480);
    EXPECT_LT(a[400 * 2], 0.3f);
    EXPECT_GT(b[400 * 2], 0.45f);
}

TEST_F(EffectTest, EqRunsItsBandsInSeriesSkipsFreedOnesAndBypasses) {
    auto eq = std::static_pointer_cast<EQEffect>(Make(AudioEffectType::EQ, {0}));
    auto half = Make(AudioEffectType::Gain, {0, 0.5});
    auto third = Make(AudioEffectType::Gain, {0, 1.0 / 3});
    eq->SetBand(0, half);
    eq->SetBand(7, third);
    eq->SetBand(8, half);  // outside: nothing
    std::vector<float> samples(8, 1.2f);
    eq->Run(samples.data(), 2, 4);
    EXPECT_FLOAT_EQ(samples[0], 0.2f);
    third.reset();  // its owner let it go
    std::vector<float> again(8, 1.2f);
    eq->Run(again.data(), 2, 4);
    EXPECT_FLOAT_EQ(again[0], 0.6f);
    eq->Set(0, 1);
    std::vector<float> dry(8, 1.2f);
    eq->Run(dry.data(), 2, 4);
    EXPECT_FLOAT_EQ(dry[0], 1.2f);
}

TEST_F(EffectTest, FactoryMakesTheTwelveTypesOnly) {
    for (int32_t type = 0; type < AUDIO_EFFECT_TYPE_COUNT; ++type) {
        std::vector<double> parameters(8, 1.0);
        EXPECT_NE(AudioEffect_Create(type, parameters.data()), nullptr) << type;
    }
    std::vector<double> parameters(8, 0.0);
    EXPECT_EQ(AudioEffect_Create(12, parameters.data()), nullptr);
    EXPECT_EQ(AudioEffect_Create(-1, parameters.data()), nullptr);
    auto a = AudioEffect_Create(2, parameters.data());
    auto b = AudioEffect_Create(2, parameters.data());
    EXPECT_EQ(b->id, a->id + 1);
}

// An effect in a bus slot processes what the bus's emitters send it.
TEST_F(EffectTest, AnEffectInABusShapesTheMixedOutput) {
    static int16_t pcm[48000];
    for (int32_t i = 0; i < 48000; ++i) pcm[i] = int16_t(16384 * std::sin(2 * kPi * 5000 * i / 48000));
    MixerBus* bus = MixerBusGraph_FindBus(MixerBusGraph_CreateBus());
    std::vector<double> parameters = {0, 500, 1.5};
    const int32_t id = MixerBusGraph_CreateEffect(int32_t(AudioEffectType::LPF2), parameters.data());
    MixerBus_SetSlot(bus, 0, MixerBusGraph_FindEffect(id));
    AudioEmitter emitter;
    MixerBusGraph_RouteEmitter(&emitter, bus);
    uint32_t s = Source(Buffer(AL_FORMAT_MONO16, pcm, sizeof(pcm)));
    alSourcei(s, AL_SOURCE_NONSPATIAL, 1);
    alSourceBus(s, bus);
    alSourcePlay(s);
    Mix(1024);
    EXPECT_LT(PeakFrom(Mix(1024), 0), 0.01f) << "a 5 kHz tone through a 500 Hz low-pass";
    MixerBus_SetBypass(bus, true);
    EXPECT_GT(PeakFrom(Mix(1024), 0), 0.4f);
}

// Test signals played through a bus whose slot holds the effect: what comes
// out of the mixer is what the effect makes of them.
TEST_F(EffectTest, EffectsInABusSlotShapeTestSignals) {
    struct Case {
        const char* what;
        AudioEffectType type;
        std::vector<double> parameters;
        std::function<int16_t(int32_t)> signal;       // mono source, frame by frame
        int32_t frame;                                 // output frame looked at
        float low, high;                               // bounds of its channel-0 sample
    } cases[] = {
        {"delay echo at 10 ms", AudioEffectType::Delay, {0, 0.01, 0, 1},
         [](int32_t f) { return int16_t(f == 0 ? 16384 : 0); }, 481, 0.4999f, 0.5001f},
        {"nothing before it", AudioEffectType::Delay, {0, 0.01, 0, 1},
         [](int32_t f) { return int16_t(f == 0 ? 16384 : 0); }, 480, -1e-6f, 1e-6f},
        {"2-bit crush of 0.6", AudioEffectType::Bitcrusher, {0, 1, 1, 2, 1},
         [](int32_t) { return int16_t(19661); }, 100, 0.9999f, 1.0001f},
        {"2-bit crush of -0.3", AudioEffectType::Bitcrusher, {0, 1, 1, 2, 1},
         [](int32_t) { return int16_t(-9830); }, 100, -0.5001f, -0.4999f},
        {"compressed full-scale square", AudioEffectType::Compressor, {0, 1, 0.125, 4, 0.05, 0.25, 1},
         [](int32_t f) { return int16_t((f / 240) % 2 ? -32767 : 32767); }, 96000, 0.205f, 0.215f},
    };
    // The emitters outlive the loop: a deleted bus hands its emitter to the master.
    AudioEmitter emitters[std::size(cases)];
    std::vector<int16_t> pcm;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        pcm.assign(120000, 0);
        for (int32_t f = 0; f < int32_t(pcm.size()); ++f) pcm[size_t(f)] = c.signal(f);
        MixerBus* bus = MixerBusGraph_FindBus(MixerBusGraph_CreateBus());
        std::vector<double> parameters = c.parameters;
        parameters.resize(8, 0.0);
        MixerBus_SetSlot(bus, 0, MixerBusGraph_FindEffect(MixerBusGraph_CreateEffect(int32_t(c.type), parameters.data())));
        MixerBusGraph_RouteEmitter(&emitters[i], bus);
        uint32_t s = Source(Buffer(AL_FORMAT_MONO16, pcm.data(), int32_t(pcm.size() * 2)));
        alSourcei(s, AL_SOURCE_NONSPATIAL, 1);
        alSourceBus(s, bus);
        alSourcePlay(s);
        std::vector<float> out;
        while (int32_t(out.size()) / 2 <= c.frame) {
            std::vector<float> block = Mix(1024);
            out.insert(out.end(), block.begin(), block.end());
        }
        const float sample = out[size_t(c.frame) * 2];
        EXPECT_GE(sample, c.low) << c.what;
        EXPECT_LE(sample, c.high) << c.what;
        alSourceStop(s);
        MixerBusGraph_DeleteBus(bus);
    }
}
