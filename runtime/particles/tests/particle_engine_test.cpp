// The particle engine driven from C++: the type table, systems and emitters
// without a room, emission into regions and the per-step update.
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/core/error_report.h"
#include "runtime/core/random.h"
#include "runtime/particles/particle_system.h"
#include "runtime/particles/particle_types.h"

namespace {

// Drives the engine through its free functions and checks the live particle fields they leave
// behind. A typical test makes a system and a type, sets the type up, creates particles directly
// or through an emitter, then calls ParticleSystem_Update once per step and looks at counts, ages
// and positions. Types and systems live in global tables, so the fixture empties both around each
// test, which also makes indices start again from 0. The fixed seed keeps the tests that count
// random outcomes repeatable.
class ParticleEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ParticleSystem_DestroyAll();
        ParticleType_DestroyAll();
        Random_SetSeed(7);
    }
    void TearDown() override {
        ParticleSystem_DestroyAll();
        ParticleType_DestroyAll();
    }
    // A system on no layer, as a script's is between rooms.
    static int32_t NewSystem() { return ParticleSystem_Create(-1, true, nullptr); }
    // Needs a live system whose emitter 0 holds a particle, since nothing is checked here.
    // Particles made by ParticleSystem_CreateParticlesAt land in that emitter, so no emitter has
    // to be created first.
    static CParticle& First(int32_t system) {
        return *ParticleSystem_Get(system)->emitters[0]->particles[0];
    }
};

TEST_F(ParticleEngineTest, TypesReuseTheLowestFreeIndexAndClearingKeepsTheBlend) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ParticleType_Create(), i);
    ParticleType_Destroy(2);
    EXPECT_FALSE(ParticleType_Exists(2));
    // Index 2 is the only gap among 0 to 4, so it is filled before the table grows, and the slot
    // count stays 5.
    EXPECT_EQ(ParticleType_Create(), 2);
    EXPECT_EQ(ParticleType_SlotCount(), 5);

    ParticleType_Blend(1, true);
    ParticleType_Life(1, 3, 4);
    ParticleType_Clear(1);
    // Clear puts the life back to 100 from the 3 to 4 set above, but leaves the additive flag as
    // it was.
    EXPECT_TRUE(ParticleType_Get(1)->additive);
    EXPECT_EQ(ParticleType_Get(1)->life_min, 100);

    // Two alphas are stored as three, the middle one being their mean: (1 + 0) / 2 = 0.5.
    ParticleType_Alpha2(0, 1, 0);
    const CParticleType& t = *ParticleType_Get(0);
    EXPECT_FLOAT_EQ(t.alpha1, 1);
    EXPECT_FLOAT_EQ(t.alpha2, 0.5f);
    EXPECT_FLOAT_EQ(t.alpha3, 0);

    ParticleType_Sprite(0, 3, true, false, false);
    ParticleType_Shape(0, 4);
    // Sprite and shape exclude each other and the later call counts: setting the shape resets the
    // sprite to -1.
    EXPECT_EQ(ParticleType_Get(0)->sprite, -1) << "the shape wins again";
    // Setters on a missing type do nothing.
    ParticleType_Life(99, 1, 1);
    // Below zero as well as past the five slots, the index has to be rejected before it reaches
    // the table.
    ParticleType_Life(-1, 1, 1);
}

TEST_F(ParticleEngineTest, SystemsReuseIndicesAndEmittersWaitForTheirParticlesToDie) {
    const int32_t a = NewSystem(), b = NewSystem(), c = NewSystem();
    EXPECT_EQ(c, 2);
    ParticleSystem_Destroy(b);
    // The systems were 0, 1 and 2; with 1 destroyed, the next one takes its place instead of 3.
    EXPECT_EQ(NewSystem(), 1);
    (void)a;

    const int32_t type = ParticleType_Create();
    ParticleType_Life(type, 3, 3);
    const int32_t em = ParticleEmitter_Create(a);
    ParticleEmitter_Region(a, em, 0, 10, 0, 10, 0, 0);
    ParticleEmitter_Burst(a, em, type, 50);
    EXPECT_EQ(ParticleSystem_CountParticles(a), 50);
    // The emitter stops existing for callers at once, yet its slot stays occupied while the 50
    // particles still need it. That is why the next emitter gets index 1, not 0.
    ParticleEmitter_Destroy(a, em);
    EXPECT_FALSE(ParticleEmitter_Exists(a, em));
    EXPECT_EQ(ParticleSystem_CountParticles(a), 50) << "its particles live on";
    EXPECT_EQ(ParticleEmitter_Create(a), 1) << "the dying slot is not taken";
    // Life is exactly 3, so the third update removes the last particles and releases slot 0.
    for (int i = 0; i < 3; ++i) ParticleSystem_Update(a);
    EXPECT_EQ(ParticleSystem_CountParticles(a), 0);
    EXPECT_EQ(ParticleEmitter_Create(a), 0) << "free again once its particles are gone";

    ParticleEmitter_SetDelay(a, 0, 5, 5, 1);
    // With both bounds at 5 the counter can only start at 5.
    EXPECT_EQ(ParticleSystem_Get(a)->emitters[0]->delay_counter, 5);
}

TEST_F(ParticleEngineTest, AParticleOfLifeTenDiesInItsTenthUpdate) {
    const int32_t system = NewSystem(), type = ParticleType_Create();
    ParticleType_Life(type, 10, 10);
    ASSERT_TRUE(ParticleSystem_CreateParticlesAt(system, 5, 5, type, 1, false, 0));
    ParticleSystem_Update(system);
    EXPECT_EQ(First(system).age, 1);
    // Nine updates in total leave the age at 9, one short of the life of 10; the tenth brings it
    // there and removes the particle.
    for (int i = 2; i <= 9; ++i) ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_CountParticles(system), 1);
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_CountParticles(system), 0);
}

TEST_F(ParticleEngineTest, MotionSpeedIncrementAndGravity) {
    const int32_t system = NewSystem(), slowing = ParticleType_Create(), falling = ParticleType_Create();
    // Starts at exactly 2 and changes by -1 per update: 2, 1, 0, and then it is held at 0 rather
    // than turning to -1.
    ParticleType_Speed(slowing, 2, 2, -1, 0);
    ParticleSystem_CreateParticlesAt(system, 0, 0, slowing, 1, false, 0);
    ParticleSystem_Update(system);
    EXPECT_FLOAT_EQ(First(system).speed, 1);
    ParticleSystem_Update(system);
    EXPECT_FLOAT_EQ(First(system).speed, 0);
    ParticleSystem_Update(system);
    EXPECT_FLOAT_EQ(First(system).speed, 0) << "never negative";

    // A second system, so that First finds the falling particle and not the slowing one.
    const int32_t other = NewSystem();
    ParticleType_Gravity(falling, 0.5f, 270);
    ParticleSystem_CreateParticlesAt(other, 0, 0, falling, 1, false, 0);
    ParticleSystem_Update(other);
    EXPECT_NEAR(First(other).speed, 0.5, 1e-5);
    EXPECT_NEAR(First(other).direction, 270, 1e-3);
    ParticleSystem_Update(other);
    EXPECT_NEAR(First(other).speed, 1.0, 1e-5);
    // Gravity is added before the particle moves: the speeds are 0.5 and 1.0, so y is 0.5 after
    // one update and 0.5 + 1.0 = 1.5 after two.
    EXPECT_NEAR(First(other).y, 1.5, 1e-4) << "screen y grows downwards";
}

TEST_F(ParticleEngineTest, ColourModesOverLife) {
    const int32_t system = NewSystem(), type = ParticleType_Create();
    const int32_t colours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    ParticleType_Colour(type, ParticleColourMode::Three, colours, 3);
    ParticleType_Life(type, 10, 10);
    ParticleSystem_CreateParticlesAt(system, 0, 0, type, 1, false, 0);
    EXPECT_EQ(First(system).colour, 0x0000FF);
    // Age 5 of life 10 is the halfway point, where the blend has reached the middle colour exactly
    // and has not yet begun to turn towards the third.
    for (int i = 0; i < 5; ++i) ParticleSystem_Update(system);
    EXPECT_EQ(First(system).colour, 0x00FF00) << "colour 2 at age 5";

    // A colour given at creation stays for modes that do not move.
    const int32_t fixed = ParticleType_Create();
    ParticleSystem_CreateParticlesAt(system, 0, 0, fixed, 1, true, 0x123456);
    ParticleSystem_Update(system);
    // Index 1, because the first particle, aged 5 of 10 when this one was made, is still alive in
    // the same emitter.
    EXPECT_EQ(ParticleSystem_Get(system)->emitters[0]->particles[1]->colour, 0x123456);
}

TEST_F(ParticleEngineTest, AParticleCannotSpawnItsOwnType) {
    const int32_t system = NewSystem(), type = ParticleType_Create();
    ParticleType_Step(type, 1, type);
    ParticleSystem_CreateParticlesAt(system, 0, 0, type, 1, false, 0);
    // Must be open before the update so that the report is held here, where Pending and the text
    // can be checked.
    ErrorSuppressScope errors;
    ParticleSystem_Update(system);
    EXPECT_TRUE(errors.Pending());
    EXPECT_STREQ(Error_PendingText(), "Error: a particle cannot spawn another of the same type");
}

// Spawn chains met within one update pass, which visits the particles it
// spawns: a chain that comes back to a type spawning the same way again
// would never end, so it is refused with the same-type error; a chain that
// ends runs through in the same pass.
struct SpawnChainCase {
    // Printed with a failed check to tell which row it came from.
    const char* what;
    // Per type A, B, C: life, step number and type, death number and type
    // (-1: none).
    struct Type {
        // The life serves as both minimum and maximum. A life of 1 ends in the first update, so
        // the death spawn happens there; a life of 100 keeps the particle well beyond it.
        int32_t life, stepNumber, stepType, deathNumber, deathType;
    } types[3];
    // True when the update must report the same-type error; afterFirstUpdate is then not looked
    // at.
    bool refused;
    int32_t afterFirstUpdate;  // live particles after the first update (when it is not refused)
};

TEST_F(ParticleEngineTest, SpawnChainsThatComeBackAreRefusedAndOthersRunThrough) {
    // These are the indices the three types get in the loop below, which creates them in row order
    // after emptying the table.
    constexpr int32_t A = 0, B = 1, C = 2, none = -1;
    const SpawnChainCase cases[] = {
        {"A steps B, B steps A", {{100, 1, B, 0, none}, {100, 1, A, 0, none}, {100, 0, none, 0, none}}, true, 0},
        {"A steps B, B steps C, C steps A",
         {{100, 1, B, 0, none}, {100, 1, C, 0, none}, {100, 1, A, 0, none}}, true, 0},
        {"A dies into B, B dies into A, both at once",
         {{1, 0, none, 1, B}, {1, 0, none, 1, A}, {100, 0, none, 0, none}}, true, 0},
        {"A dies into A at once", {{1, 0, none, 1, A}, {100, 0, none, 0, none}, {100, 0, none, 0, none}}, true, 0},
        {"A steps B, B dies at once into A",
         {{100, 1, B, 0, none}, {1, 0, none, 1, A}, {100, 0, none, 0, none}}, true, 0},
        // The chains below end within the pass.
        {"A steps B, B spawns nothing", {{100, 1, B, 0, none}, {100, 0, none, 0, none}, {100, 0, none, 0, none}},
         false, 2},
        {"A steps B, B steps C, C spawns nothing",
         {{100, 1, B, 0, none}, {100, 1, C, 0, none}, {100, 0, none, 0, none}}, false, 3},
        {"A dies into B that lives on", {{1, 0, none, 1, B}, {100, 0, none, 0, none}, {100, 0, none, 0, none}}, false,
         1},
        {"A dies into B, B dies into C that lives on",
         {{1, 0, none, 1, B}, {1, 0, none, 1, C}, {100, 0, none, 0, none}}, false, 1},
        {"A steps a type that does not exist", {{100, 1, 7, 0, none}, {100, 0, none, 0, none}, {100, 0, none, 0, none}},
         false, 1},
        {"A dies into a type that does not exist",
         {{1, 0, none, 2, -5}, {100, 0, none, 0, none}, {100, 0, none, 0, none}}, false, 0},
        {"A dies into itself but lives ten steps",
         {{10, 0, none, 1, A}, {100, 0, none, 0, none}, {100, 0, none, 0, none}}, false, 1},
    };
    for (const SpawnChainCase& c : cases) {
        // Without this the types of the previous row would still hold 0 to 2, and A, B and C would
        // name the wrong ones.
        ParticleSystem_DestroyAll();
        ParticleType_DestroyAll();
        for (const SpawnChainCase::Type& t : c.types) {
            const int32_t type = ParticleType_Create();
            ParticleType_Life(type, t.life, t.life);
            ParticleType_Step(type, t.stepNumber, t.stepType);
            ParticleType_Death(type, t.deathNumber, t.deathType);
        }
        const int32_t system = NewSystem();
        // Only A is placed by hand; B and C can appear only through spawning.
        ParticleSystem_CreateParticlesAt(system, 0, 0, A, 1, false, 0);
        ErrorSuppressScope errors;
        // In the row A steps B, B steps C, the pass visits A and adds B, visits B and adds C, then
        // visits C: 3 live. When A dies into B and B into C, the first two are gone by the end of
        // the pass and 1 remains.
        ParticleSystem_Update(system);
        EXPECT_EQ(errors.Pending(), c.refused) << c.what;
        if (c.refused) {
            EXPECT_STREQ(Error_PendingText(), "Error: a particle cannot spawn another of the same type") << c.what;
            // A small bound suffices: a chain that kept running would pass it quickly, while a
            // refused one stops after a few spawns.
            EXPECT_LT(ParticleSystem_CountParticles(system), 10) << c.what << ": the pass stopped";
            continue;
        }
        EXPECT_EQ(ParticleSystem_CountParticles(system), c.afterFirstUpdate) << c.what;
        // The spawned particles were visited in the pass that made them.
        const CParticleEmitter& e = *ParticleSystem_Get(system)->emitters[0];
        // An age of 1 on a spawned particle shows that it was updated once already; one left for
        // the next pass would still be at 0.
        for (int32_t i = 0; i < e.particle_count; ++i) EXPECT_EQ(e.particles[size_t(i)]->age, 1) << c.what << " " << i;
    }
}

TEST_F(ParticleEngineTest, StepAndDeathSpawning) {
    const int32_t system = NewSystem(), parent = ParticleType_Create(), child = ParticleType_Create();
    ParticleType_Life(parent, 2, 2);
    ParticleType_Step(parent, 2, child);
    ParticleType_Death(parent, 3, child);
    ParticleSystem_CreateParticlesAt(system, 0, 0, parent, 1, false, 0);
    ParticleSystem_Update(system);  // two children
    // The parent has made its 2 step children: 1 + 2 = 3.
    EXPECT_EQ(ParticleSystem_CountParticles(system), 3);
    ParticleSystem_Update(system);  // the parent dies: three more
    // In its last update the parent leaves its 3 death children but no step children: 3 - 1 + 3 =
    // 5. The children keep the default life of 100, so none of them has gone.
    EXPECT_EQ(ParticleSystem_CountParticles(system), 5);
}

struct RegionCase {
    const char* what;
    // As the checks below read it, 1 is the ellipse, 2 the diamond and 3 the line; 0 is the
    // rectangle, which has only the box to keep to.
    int32_t shape;
    int32_t distribution;
};

TEST_F(ParticleEngineTest, RegionShapesHoldTheirParticles) {
    const RegionCase cases[] = {
        {"ellipse, linear", 1, 0},   {"ellipse, gaussian", 1, 1}, {"ellipse, inverse gaussian", 1, 2},
        {"diamond, linear", 2, 0},   {"diamond, inverse gaussian", 2, 2}, {"line", 3, 0},
        {"rectangle, gaussian", 0, 1},
    };
    for (const RegionCase& c : cases) {
        // A fresh system per row, so that emitter 0 holds this row's particles alone.
        const int32_t system = NewSystem(), type = ParticleType_Create();
        const int32_t em = ParticleEmitter_Create(system);
        // The bounds go left, right, top, bottom: x from 100 to 200 and y from 50 to 150. Both
        // sides are 100 long, which lets the loop divide by 100 to map the box to the unit square.
        ParticleEmitter_Region(system, em, 100, 200, 50, 150, c.shape, c.distribution);
        ParticleEmitter_Burst(system, em, type, 400);
        const CParticleEmitter& e = *ParticleSystem_Get(system)->emitters[0];
        ASSERT_EQ(e.particle_count, 400) << c.what;
        for (int32_t i = 0; i < e.particle_count; ++i) {
            const float u = (e.particles[i]->x - 100) / 100, v = (e.particles[i]->y - 50) / 100;
            // Common to all shapes. The gaussian rows matter here, as an unbounded normal draw
            // could fall outside the box.
            ASSERT_TRUE(u >= 0 && u <= 1 && v >= 0 && v <= 1) << c.what;
            if (c.shape == 1) {
                // The ellipse fills the unit square as a circle of radius 0.5 about its centre, so
                // the squared distance is at most 0.25; the extra 0.0001 allows for rounding.
                ASSERT_LE((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f), 0.2501f) << c.what;
            } else if (c.shape == 2) {
                // The corners of the diamond are the midpoints of the box sides, so the two
                // distances from the centre add up to at most 0.5.
                ASSERT_LE(std::fabs(u - 0.5f) + std::fabs(v - 0.5f), 0.5001f) << c.what;
            } else if (c.shape == 3) {
                // The line runs from the left top corner to the right bottom one, where both
                // fractions are equal.
                ASSERT_NEAR(u, v, 1e-4) << c.what;
            }
        }
    }
}

TEST_F(ParticleEngineTest, EmissionNumbers) {
    const int32_t system = NewSystem(), type = ParticleType_Create();
    const int32_t em = ParticleEmitter_Create(system);
    ParticleEmitter_Region(system, em, 0, 100, 0, 100, 0, 0);
    // From here the number is taken per area of the region instead of as a plain count.
    ParticleEmitter_Relative(system, em, true);
    ParticleEmitter_Burst(system, em, type, 10);
    EXPECT_EQ(ParticleSystem_CountParticles(system), 3) << "a density: 100 x 100 x 10 x 0.00003";

    ParticleEmitter_Relative(system, em, false);
    // Takes the particles away but leaves the emitter and its region for the next part.
    ParticleSystem_ClearParticles(system);
    int fired = 0;
    for (int i = 0; i < 4000; ++i) {
        // A negative number -n means one particle with a chance of 1 in n. No update runs in this
        // loop, so nothing dies and the count adds up over the calls.
        ParticleEmitter_Burst(system, em, type, -4);
        fired = ParticleSystem_CountParticles(system);
    }
    // 4000 / 4 = 1000 expected with a standard deviation of about 27, so the margin of 120 is more
    // than four deviations.
    EXPECT_NEAR(fired, 1000, 120) << "one in four";

    ParticleSystem_ClearParticles(system);
    ParticleEmitter_Burst(system, em, type, -0.5f);
    EXPECT_EQ(ParticleSystem_CountParticles(system), 0) << "a count between -1 and 0 emits nothing";
}

TEST_F(ParticleEngineTest, AStreamEmitsEveryUpdateAndADelayedBurstFiresOnce) {
    const int32_t system = NewSystem(), type = ParticleType_Create();
    const int32_t stream = ParticleEmitter_Create(system);
    ParticleEmitter_SetStream(system, stream, type, 5);
    ParticleSystem_Update(system);
    ParticleSystem_Update(system);
    // Two updates of 5, with nothing fired when the stream was set.
    EXPECT_EQ(ParticleSystem_CountParticles(system), 10);

    const int32_t other = NewSystem();
    const int32_t burst = ParticleEmitter_Create(other);
    // The fields are written directly because ParticleEmitter_Burst fires at once and would leave
    // no burst waiting for the delay.
    CParticleEmitter& e = *ParticleSystem_Get(other)->emitters[size_t(burst)];
    e.mode = 1;
    e.type = type;
    e.number = 2;
    // The delay is counted in updates: 3 lets two of them pass without particles and fires in the
    // third.
    ParticleEmitter_SetDelay(other, burst, 3, 3, 1);
    for (int i = 0; i < 2; ++i) ParticleSystem_Update(other);
    EXPECT_EQ(ParticleSystem_CountParticles(other), 0);
    ParticleSystem_Update(other);
    EXPECT_EQ(ParticleSystem_CountParticles(other), 2) << "after the third update";
    for (int i = 0; i < 5; ++i) ParticleSystem_Update(other);
    EXPECT_EQ(ParticleSystem_CountParticles(other), 2) << "and never again";
}

TEST_F(ParticleEngineTest, ADestroyedTypesParticlesAgeButNeitherMoveNorGrow) {
    const int32_t system = NewSystem(), type = ParticleType_Create();
    ParticleType_Speed(type, 2, 2, 0, 0);
    ParticleSystem_CreateParticlesAt(system, 0, 0, type, 1, false, 0);
    // The particle is kept without its type. With the type in place the update would have moved x
    // from 0 to 2.
    ParticleType_Destroy(type);
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_CountParticles(system), 1);
    EXPECT_EQ(First(system).age, 1);
    EXPECT_FLOAT_EQ(First(system).x, 0);
    // Particles of a missing type are not made at all.
    EXPECT_FALSE(ParticleSystem_CreateParticlesAt(system, 0, 0, type, 1, false, 0));
}

TEST_F(ParticleEngineTest, ANewTypeInADestroyedTypesSlotAdoptsItsParticles) {
    const int32_t system = NewSystem(), type = ParticleType_Create();
    ParticleType_Speed(type, 2, 2, 0, 0);
    ParticleType_Life(type, 5, 5);
    ParticleSystem_CreateParticlesAt(system, 0, 0, type, 1, false, 0);
    ParticleType_Destroy(type);
    // With no type in the slot the particle only ages to 1; x stays at 0.
    ParticleSystem_Update(system);
    ASSERT_FLOAT_EQ(First(system).x, 0);
    // The rest depends on the slot being taken again, hence an assertion that ends the test.
    ASSERT_EQ(ParticleType_Create(), type) << "the freed index again";
    ParticleType_Speed(type, 9, 9, 1, 0);
    ParticleType_Life(type, 100, 100);
    ParticleSystem_Update(system);
    // One more update applies the new increment to the speed the particle already carries, 2 + 1 =
    // 3, and moves it by that. The new type's own speed of 9 is for particles made later.
    EXPECT_FLOAT_EQ(First(system).x, 3) << "its speed of 2 from birth, plus the new type's increment";
    EXPECT_EQ(First(system).age, 2);
    EXPECT_EQ(First(system).life, 5) << "what was drawn at its birth stays";
}

// An emission number with a fraction adds one more particle with the
// fraction's probability: 2.5 gives 2 or 3, 3 half the time.
TEST_F(ParticleEngineTest, AFractionalNumberEmitsOneMoreWithItsProbability) {
    const int32_t system = NewSystem(), type = ParticleType_Create();
    const int32_t em = ParticleEmitter_Create(system);
    CParticleSystem* s = ParticleSystem_Get(system);
    CParticleEmitter* e = s->emitters[0];
    ParticleEmitter_Region(system, em, 0, 10, 0, 10, 0, 0);
    int threes = 0;
    constexpr int kBursts = 4000;
    for (int i = 0; i < kBursts; ++i) {
        // The loop runs no updates, so the difference from this count is exactly what one call
        // emitted.
        const int32_t before = e->particle_count;
        ParticleEmitter_EmitRegion(s, e, 0, 0, 10, 10, 0, 0, type, 2.5f);
        const int32_t made = e->particle_count - before;
        ASSERT_TRUE(made == 2 || made == 3) << made;
        threes += made == 3;
    }
    // 2000 expected with a standard deviation of about 32; a margin of 200 is some six deviations
    // wide.
    EXPECT_NEAR(threes, kBursts / 2, 200);
}

TEST_F(ParticleEngineTest, AGlobalSpaceSystemEmitsThroughItsMatrix) {
    const int32_t system = NewSystem(), type = ParticleType_Create();
    CParticleSystem& s = *ParticleSystem_Get(system);
    s.global_space = true;
    s.x = 5;
    // A quarter turn, then (100, 50): a point (x, y) lands on (100 + y, 50 - x).
    const float matrix[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 100, 50, 0, 1};
    ParticleSystem_SetMatrix(system, matrix);
    const int32_t em = ParticleEmitter_Create(system);
    // Left equals right and top equals bottom, so the region is the single point (10, 0) and the
    // result is exact.
    ParticleEmitter_Region(system, em, 10, 10, 0, 0, 0, 0);
    ParticleEmitter_Burst(system, em, type, 1);
    const CParticle& p = First(system);
    EXPECT_FLOAT_EQ(p.x, 100);
    // The system's x of 5 is added before the matrix is applied: (15, 0) lands on (100 + 0, 50 -
    // 15) = (100, 35).
    EXPECT_FLOAT_EQ(p.y, 35) << "the region and the system's position turned and moved";
    // The matrix takes the x axis (1, 0) to (0, -1), which is up on the screen and so direction
    // 90.
    EXPECT_NEAR(p.direction, 90, 1e-4) << "its direction turned with them";
}

}  // namespace
