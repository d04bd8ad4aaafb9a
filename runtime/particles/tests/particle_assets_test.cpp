// Designed systems made live, fired into live systems and described, and
// the ready-made effects' pace.
#include <gtest/gtest.h>

#include "runtime/core/random.h"
#include "runtime/data/game_image.h"
#include "runtime/data/particle_layouts.h"
#include "runtime/particles/particle_assets.h"
#include "runtime/particles/particle_effects.h"
#include "runtime/particles/particle_install.h"
#include "runtime/particles/particle_system.h"
#include "runtime/particles/particle_types.h"

namespace {

// Builds emitter and system assets in memory, loads them, then instantiates or bursts them into
// live systems and counts particles between updates. Load hands over the emitter designs first and
// then one system that refers to them by index, so the tests address that system as asset 0. The
// last two tests use the ready-made effects instead, which make their own particle types. The
// fixture forces the new game model, resets the particle state before and after a test, and fixes
// the random seed so that draws repeat.
ParticleEmitterSource Design(const char* name, int32_t mode, float number) {
    ParticleEmitterSource e;
    e.name = name;
    e.mode = mode;
    e.number = number;
    e.regionWidth = e.regionHeight = 10;
    return e;
}

class ParticleAssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedModel = g_NewGameModel;
        g_NewGameModel = true;
        Particle_EarlyInit();
        Random_SetSeed(3);
    }
    void TearDown() override {
        Particle_EarlyInit();
        // The pace test installs frame-rate callbacks here; clearing them keeps its rates out of
        // later tests.
        g_ParticleServices = {};
        g_NewGameModel = m_savedModel;
    }
    // Designs and one system listing them in the order given.
    static void Load(std::vector<ParticleEmitterSource> designs, std::vector<uint32_t> order) {
        ParticleEmittersChunk emitters;
        emitters.emitters = std::move(designs);
        PSEM_Load(emitters);
        ParticleSystemsChunk systems;
        ParticleSystemSource system;
        system.name = "ps";
        // The entries are positions in the designs, and may name one that was not loaded, as 7
        // does in the delayed burst test.
        system.emitters = std::move(order);
        systems.systems = {system};
        PSYS_Load(systems);
    }
    bool m_savedModel = false;
};

TEST_F(ParticleAssetsTest, AnAssetsEmittersComeInReverseOrderAndItsTypesTakeTheFirstIndices) {
    ParticleEmitterSource first = Design("E1", 0, 5), second = Design("E2", 1, 2);
    first.startColour = first.middleColour = first.endColour = 0x80FF0000u;  // blue, half alpha
    Load({first, second}, {0, 1});
    // One type per design: two emitters fill slots 0 and 1.
    EXPECT_EQ(ParticleType_SlotCount(), 2);
    const CParticleType& type = *ParticleType_Get(0);
    EXPECT_NEAR(type.alpha1, 128 / 255.0, 1e-6);
    EXPECT_EQ(type.colour_mode, int32_t(ParticleColourMode::Three));

    const int32_t system = ParticleSystem_Instantiate(0, -1, true, nullptr);
    ASSERT_GE(system, 0);
    const CParticleSystem& s = *ParticleSystem_Get(system);
    ASSERT_EQ(s.emitters.size(), 2u);
    EXPECT_EQ(s.emitters[0]->name, "E2");
    EXPECT_EQ(s.emitters[1]->name, "E1");
    // E2 is a burst (mode 1) of 2, E1 a stream (mode 0) of 5: 2 at once, then 2 + 5 = 7 and 7 + 5
    // = 12.
    EXPECT_EQ(ParticleSystem_CountParticles(system), 2) << "the burst fires at once, the stream waits";
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_CountParticles(system), 7) << "five a step from the stream";
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_CountParticles(system), 12) << "and the burst never again";

    // The particles' colour is the colour's low three bytes, their alpha the top one.
    const CParticle& p = *s.emitters[1]->particles[0];
    EXPECT_EQ(p.colour & 0xFFFFFF, 0xFF0000);
}

TEST_F(ParticleAssetsTest, ABurstIntoASystemMakesTheEmittersItLacks) {
    Load({Design("a", 1, 1), Design("b", 1, 2), Design("c", 1, 3)}, {0, 1, 2});
    const int32_t system = ParticleSystem_CreateOnLayer(-1, true);
    ParticleEmitter_Create(system);
    // The system has one emitter and the asset three, so two more are made before firing.
    ParticleSystem_BurstAsset(system, 100, 100, 0);
    const CParticleSystem& s = *ParticleSystem_Get(system);
    ASSERT_EQ(s.emitters.size(), 3u);
    // Host k takes the asset's emitter n - 1 - k.
    EXPECT_EQ(s.emitters[0]->particle_count, 3);
    EXPECT_EQ(s.emitters[2]->particle_count, 1);
    for (int32_t i = 0; i < s.emitters[0]->particle_count; ++i) {
        // The region is 10 wide and centred on the burst point 100, hence 95 to 105.
        EXPECT_GE(s.emitters[0]->particles[i]->x, 95);
        EXPECT_LE(s.emitters[0]->particles[i]->x, 105);
    }
    // A missing system or asset does nothing.
    ParticleSystem_BurstAsset(system, 0, 0, 5);
    ParticleSystem_BurstAsset(99, 0, 0, 0);
    // 3 + 2 + 1 from the one good burst; asset 5 and system 99 added nothing.
    EXPECT_EQ(ParticleSystem_CountParticles(system), 6);
}

TEST_F(ParticleAssetsTest, ADelayedBurstFiresAfterItsDelayAndAnUnknownEmitterIsLeftOut) {
    ParticleEmitterSource late = Design("late", 1, 4);
    // Equal bounds leave the random draw one outcome, so the update count below is exact.
    late.delayMin = late.delayMax = 30;
    Load({late}, {0, 7});
    const int32_t system = ParticleSystem_Instantiate(0, -1, true, nullptr);
    EXPECT_EQ(ParticleSystem_Get(system)->emitters.size(), 1u);
    for (int i = 0; i < 29; ++i) ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_CountParticles(system), 0);
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_CountParticles(system), 4) << "after the thirtieth update";
    EXPECT_EQ(ParticleSystem_Instantiate(3, -1, true, nullptr), -1) << "no such asset";
}

struct PaceCase {
    double rate, measured;
    int32_t lifeMin, lifeMax;
    float speed;
};

TEST_F(ParticleAssetsTest, EffectsKeepTheirPaceAboveThirtyStepsASecond) {
    const PaceCase cases[] = {
        {30, 30, 10, 15, 2},
        {60, 60, 20, 30, 1},
        {60, 40, 13, 20, 1.5f},  // measured slower: 30 / 40
    };
    for (const PaceCase& c : cases) {
        static double rate, measured;
        // Assigned apart from the declaration because a static's initialiser would run only for
        // the first case. They are static so that the captureless lambdas can read them.
        rate = c.rate, measured = c.measured;
        g_ParticleServices.gameFps = [] { return rate; };
        g_ParticleServices.measuredFps = [] { return measured; };
        Effect_CreateAbove(0, 0, 0, 0, 0xFFFFFF);
        // The small explosion's first type: the first of the effect types.
        const CParticleType* first = nullptr;
        // Destroyed types leave empty slots, so the pointer is tested before its shape.
        for (int32_t t = 0; t < ParticleType_SlotCount() && !first; ++t)
            if (ParticleType_Get(t) && ParticleType_Get(t)->shape == 10) first = ParticleType_Get(t);
        ASSERT_NE(first, nullptr);
        // The base life of 10 to 15 is divided by 30 / rate and the speed multiplied by it. At 40
        // measured the factor is 0.75: 10 / 0.75 = 13.3 gives 13, 15 / 0.75 = 20, and 2 x 0.75 =
        // 1.5.
        EXPECT_EQ(first->life_min, c.lifeMin) << c.rate << " " << c.measured;
        EXPECT_EQ(first->life_max, c.lifeMax) << c.rate << " " << c.measured;
        EXPECT_FLOAT_EQ(first->speed_min, c.speed) << c.rate << " " << c.measured;
    }
}

TEST_F(ParticleAssetsTest, AnEffectWhoseTypeWasDestroyedMakesNothingOfIt) {
    Effect_CreateAbove(6, 10, 10, 1, 0xFFFFFF);
    const int32_t above = Effect_AboveSystem();
    EXPECT_EQ(ParticleSystem_CountParticles(above), 1);
    // The medium star is type 22 of the effects (made from index 0 on).
    ParticleType_Destroy(22);
    Effect_CreateAbove(6, 10, 10, 1, 0xFFFFFF);
    // The first star is still counted although its type is gone; only the new one fails to appear.
    EXPECT_EQ(ParticleSystem_CountParticles(above), 1);
    Effect_CreateAbove(6, 10, 10, 7, 0xFFFFFF);
    EXPECT_EQ(ParticleSystem_CountParticles(above), 1) << "size 7 is medium";
    Effect_Clear();
    EXPECT_EQ(ParticleSystem_CountParticles(above), 0);
}

}  // namespace
