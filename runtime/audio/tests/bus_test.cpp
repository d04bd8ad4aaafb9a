/*
 * Checks the bus graph by ear, so to speak: a constant signal is played through a bus and the
 * first mixed sample shows which effects and gains were applied. AL sources carry the sound, while
 * emitters routed to a bus decide whether its processing runs. The graph, its master bus and the
 * effect factory are shared state; the fixture rebuilds the graph for each test. The plain buffer
 * test at the end needs none of this.
 */
#include "runtime/audio/tests/audio_fixture.h"

namespace {

// Halves the signal so that its use shows in the output, and counts calls so that a skipped run
// shows too.
class HalfEffect : public AudioEffect {
public:
    int calls = 0;

protected:
    void Process(float* data, int32_t channels, int32_t frames) override {
        for (int32_t i = 0; i < channels * frames; ++i) data[i] *= 0.5f;
        ++calls;
    }
    void Update(int32_t, float) override {}
};

}  // namespace

using BusTest = AudioFixture;

TEST_F(BusTest, IdsAreNeverReused) {
    EXPECT_EQ(MixerBusGraph_Master()->id, 0);
    EXPECT_EQ(MixerBusGraph_CreateBus(), 1);
    EXPECT_EQ(MixerBusGraph_CreateBus(), 2);
    // Unlike source names, a freed bus id stays retired: the next bus is 3, not 1.
    MixerBusGraph_DeleteBus(MixerBusGraph_FindBus(1));
    EXPECT_EQ(MixerBusGraph_FindBus(1), nullptr);
    EXPECT_EQ(MixerBusGraph_CreateBus(), 3);
    EXPECT_EQ(MixerBusGraph_FindBus(0), MixerBusGraph_Master());
}

TEST_F(BusTest, DeletingABusMovesItsEmittersAndSourcesToTheMaster) {
    static int16_t pcm[1000];
    // 16384 / 32768 is 0.5, and a non-spatial source sends that level to each channel unpanned.
    for (auto& v : pcm) v = 16384;
    MixerBus* bus = MixerBusGraph_FindBus(MixerBusGraph_CreateBus());
    AudioEmitter emitter;
    MixerBusGraph_RouteEmitter(&emitter, bus);
    EXPECT_EQ(bus->emitters.size(), 1u);
    uint32_t s = Source(Buffer(AL_FORMAT_MONO16, pcm, sizeof(pcm)));
    alSourcei(s, AL_SOURCE_NONSPATIAL, 1);
    alSourceBus(s, bus);
    alSourcePlay(s);
    MixerBusGraph_DeleteBus(bus);
    EXPECT_EQ(emitter.bus, MixerBusGraph_Master());
    EXPECT_EQ(MixerBusGraph_Master()->emitters.size(), 1u);
    auto out = Mix(10);  // still heard, through the master
    EXPECT_FLOAT_EQ(out[0], 0.5f);
}

TEST_F(BusTest, SlotsBypassAndGain) {
    static int16_t pcm[1000];
    for (auto& v : pcm) v = 16384;
    MixerBus* bus = MixerBusGraph_FindBus(MixerBusGraph_CreateBus());
    auto effect = std::make_shared<HalfEffect>();
    MixerBus_SetSlot(bus, 0, effect);
    // Slot 8 is out of range: the call has no effect and the slot reads back as null.
    MixerBus_SetSlot(bus, 8, std::make_shared<HalfEffect>());
    EXPECT_EQ(MixerBus_GetSlot(bus, 0), effect);
    EXPECT_EQ(MixerBus_GetSlot(bus, 8), nullptr);
    MixerBus_SetGain(bus, 0.5f);
    AudioEmitter emitter;
    MixerBusGraph_RouteEmitter(&emitter, bus);

    uint32_t s = Source(Buffer(AL_FORMAT_MONO16, pcm, sizeof(pcm)));
    alSourcei(s, AL_SOURCE_NONSPATIAL, 1);
    alSourceBus(s, bus);
    alSourcePlay(s);
    // 0.5 signal * 0.5 effect * 0.5 bus gain = 0.125.
    EXPECT_FLOAT_EQ(Mix(10)[0], 0.125f);
    MixerBus_SetBypass(bus, true);
    EXPECT_FLOAT_EQ(Mix(10)[0], 0.5f);  // dry, at full level
    MixerBus_SetBypass(bus, false);
    // Bypass is off again, so only the missing emitter can explain the full level below; the bus
    // gain is skipped along with the effect.
    MixerBusGraph_RouteEmitterToMaster(&emitter);
    const int callsBefore = effect->calls;
    EXPECT_FLOAT_EQ(Mix(10)[0], 0.5f);  // no emitters: no effects run
    EXPECT_EQ(effect->calls, callsBefore);

    MixerBus_SetGain(bus, -3.0f);
    EXPECT_EQ(MixerBus_GetGain(bus), 0.0f);
    MixerBus_SetGain(MixerBusGraph_Master(), 0.25f);
    // 0.5 * 0.25 from the master. The bus gain of 0 does not silence the source, since the bus
    // still has no emitters.
    EXPECT_FLOAT_EQ(Mix(10)[0], 0.125f);
}

TEST_F(BusTest, EffectMapKeepsEffectsAliveWhileSlotted) {
    MixerBusGraph_SetEffectFactory([](int32_t, const double*) -> std::shared_ptr<AudioEffect> {
        return std::make_shared<HalfEffect>();
    });
    int32_t id = MixerBusGraph_CreateEffect(2, nullptr);
    std::shared_ptr<AudioEffect> effect = MixerBusGraph_FindEffect(id);
    ASSERT_NE(effect, nullptr);
    MixerBus_SetSlot(MixerBusGraph_Master(), 3, effect);
    // Drops only the map's reference; the slot shares ownership, so the effect lives on there.
    MixerBusGraph_DeleteEffect(id);
    EXPECT_EQ(MixerBusGraph_FindEffect(id), nullptr);
    EXPECT_EQ(MixerBus_GetSlot(MixerBusGraph_Master(), 3), effect);
    // Back to the real effects: a type outside them makes nothing.
    MixerBusGraph_SetEffectFactory(nullptr);
    EXPECT_EQ(MixerBusGraph_CreateEffect(12, nullptr), -1);
}

TEST(AudioBufferTest, ResizeKeepsALargeEnoughAllocation) {
    AudioBuffer b;
    b.ResizeAndClear(2, 512);
    float* data = b.data;
    for (int i = 0; i < 1024; ++i) data[i] = 1.0f;
    b.ResizeAndClear(2, 256);
    EXPECT_EQ(b.data, data);
    EXPECT_EQ(b.frames, 256);
    EXPECT_EQ(b.frameCapacity, 512);
    EXPECT_EQ(data[511], 0.0f);
    // The smaller size clears 2 * 256 = 512 samples and leaves the rest of the allocation
    // untouched.
    EXPECT_EQ(data[512], 1.0f);
    // Four channels exceed the capacity of two, so the buffer is allocated anew and the frame
    // capacity falls to 100, although 400 samples would have fitted in the old 1024.
    b.ResizeAndClear(4, 100);
    EXPECT_EQ(b.channelCapacity, 4);
    EXPECT_EQ(b.frameCapacity, 100);
}
