// Physics particles in whole runs of a packed game, through the builtins a
// script calls: a room whose world is 20 m across (10 pixels a metre, gravity
// 10 m/s2 down), solids made of instances with fixtures bound to them, and
// particles read back with physics_particle_get_data every frame the test
// looks at. Each test names what it sees: water settling flat, a rigid group
// keeping its shape as it turns on a corner, an elastic group springing back,
// a spring chain keeping its links, powder and tensile particles without
// pressure of their own, particles pushing a light box (and not a heavy
// one), a wall particle that never moves, and removed particles leaving the
// others in order.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/run_tick.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/script.h"
#include "runtime/world/run_state.h"
#include "tools/packgame/manifest.h"

namespace {

enum Object : int32_t { kCtrl, kSolid };
enum : int32_t { kCtrlId = 100001 };

struct Record {
    uint32_t flags;
    float x, y, vx, vy;
    uint32_t colour;  // alpha << 24 | red << 16 | green << 8 | blue
    int32_t category;
};
using Records = std::vector<Record>;

struct State {
    std::function<void(CInstance* ctrl, int step)> hook;
    int steps = 0;
    double buffer = -1;  // the run's buffer for the records
    std::vector<std::string> failures;
} g_state;

void CtrlStep(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_state.hook) g_state.hook(self, ++g_state.steps);
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_ctrl_Step_0", Code_EventAsEntry(CtrlStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 1, kNoRecords, kNoRecords, kEntries, nullptr};

constexpr int32_t kRoomSize = 200;

RValue N(double v) {
    return RValue(v);
}
double Number(const RValue& value) {
    return RValue_ToReal(&value);
}
void Expect(bool ok, const std::string& what) {
    if (!ok) g_state.failures.push_back(what);
}

// Every particle's record, all five fields.
Records ReadParticles(CInstance* ctrl) {
    double& buffer = g_state.buffer;
    if (buffer < 0) buffer = Number(Call(ctrl, "buffer_create", {N(64), N(1), N(1)}));
    Call(ctrl, "buffer_seek", {N(buffer), N(0), N(0)});
    Call(ctrl, "physics_particle_get_data", {N(buffer), N(1 | 2 | 4 | 8 | 16)});
    const int32_t count = int32_t(Number(Call(ctrl, "physics_particle_count")));
    Records records(size_t(std::max(count, 0)));
    Buffer_Standard* b = Buffer_Get(int32_t(buffer));
    if (!b || b->usedSize < int32_t(records.size() * sizeof(Record))) {
        Expect(false, "the records of " + std::to_string(count) + " particles");
        return {};
    }
    static_assert(sizeof(Record) == 28, "flags, position, velocity, colour, category");
    std::memcpy(records.data(), b->data, records.size() * sizeof(Record));
    return records;
}

// An instance of the solid object at (x, y) with the fixture bound to it.
double BindAt(CInstance* ctrl, double x, double y, double fixture) {
    const double made = Number(Call(ctrl, "instance_create_depth", {N(x), N(y), N(0), N(kSolid)}));
    Expect(Number(Call(ctrl, "physics_fixture_bind", {N(fixture), N(made)})) >= 0, "a fixture bound");
    return made;
}

// A static (density 0) or dynamic solid: an instance with a box fixture, or
// a polygon when points are given (relative to the instance, in pixels).
double Solid(CInstance* ctrl, double x, double y, double halfWidth, double halfHeight, double density,
             std::vector<std::pair<double, double>> points = {}) {
    const double f = Number(Call(ctrl, "physics_fixture_create"));
    if (points.empty()) {
        Call(ctrl, "physics_fixture_set_box_shape", {N(f), N(halfWidth), N(halfHeight)});
    } else {
        Call(ctrl, "physics_fixture_set_polygon_shape", {N(f)});
        for (auto [px, py] : points) Call(ctrl, "physics_fixture_add_point", {N(f), N(px), N(py)});
    }
    Call(ctrl, "physics_fixture_set_density", {N(f), N(density)});
    Call(ctrl, "physics_fixture_set_friction", {N(f), N(0.5)});
    return BindAt(ctrl, x, y, f);
}

// The box the liquid tests pour into: floor top at 180, inner walls at 40 and 160.
void Tank(CInstance* ctrl) {
    Solid(ctrl, 100, 185, 80, 5, 0);
    Solid(ctrl, 35, 110, 5, 75, 0);
    Solid(ctrl, 165, 110, 5, 75, 0);
}

// physics_particle_group_begin with the arguments most groups share.
int32_t Group(CInstance* ctrl, uint32_t flags, uint32_t groupFlags, double x, double y, double halfWidth,
              double halfHeight, double vx = 0, double vy = 0, int32_t category = 0) {
    Call(ctrl, "physics_particle_group_begin",
         {N(flags), N(groupFlags), N(x), N(y), N(0), N(vx), N(vy), N(0), N(0xFFFFFF), N(1), N(1), N(category)});
    Call(ctrl, "physics_particle_group_box", {N(halfWidth), N(halfHeight)});
    return int32_t(Number(Call(ctrl, "physics_particle_group_end")));
}

struct Extent {
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
};
Extent ExtentOf(const Records& records, size_t first = 0, size_t end = SIZE_MAX) {
    Extent e;
    for (size_t i = first; i < std::min(end, records.size()); ++i) {
        e.left = std::min(e.left, records[i].x), e.right = std::max(e.right, records[i].x);
        e.top = std::min(e.top, records[i].y), e.bottom = std::max(e.bottom, records[i].y);
    }
    return e;
}
float Distance(const Record& a, const Record& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}
float Largest(const Records& a, const Records& b, float (*of)(const Record&, const Record&)) {
    float most = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) most = std::max(most, of(a[i], b[i]));
    return most;
}

class PhysicsParticlesRunTest : public ProgramRunTest {
protected:
    PhysicsParticlesRunTest() : ProgramRunTest("physics_particles_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_state = State{};
        // Frames follow each other at once: what is checked is each step.
        m_pacing = g_FramePacing;
        g_FramePacing = false;
    }
    void TearDown() override {
        g_FramePacing = m_pacing;
        ProgramRunTest::TearDown();
    }
    bool m_pacing = true;

    // Runs the room until the hook ends the game; particles of radius 2 px.
    void Run(std::function<void(CInstance* ctrl, int step)> hook) {
        g_state.steps = 0;
        g_state.buffer = -1;
        g_state.hook = [hook](CInstance* ctrl, int step) {
            if (step == 1) Call(ctrl, "physics_particle_set_radius", {N(2)});
            hook(ctrl, step);
            if (step == 3000) {
                Expect(false, "the test's last step was never reached");
                End();
            }
        };
        GameHeader header = WindowHeader("physics_particles", kRoomSize, kRoomSize);
        RoomRecord room = PlainRoom("rm_particles", kRoomSize, kRoomSize, 0);
        room.speed = 60;
        room.physics = true;
        room.gravityY = 10;
        room.pixelsToMetres = 0.1f;
        room.instances = {InstanceOf(kCtrl, kCtrlId)};
        std::vector<ObjectSource> objects = {
            ObjectFromSpec({"obj_ctrl", {{3, 0, 0}}}),
            ObjectFromSpec({"obj_solid", {}}),
        };
        // Solids meet each other: a collision event naming their own object.
        EventSource self;
        self.number = uint32_t(kSolid);
        objects[kSolid].events.resize(5);
        objects[kSolid].events[4].push_back(self);
        objects[kSolid].usesPhysics = true;
        ManifestPack pack;
        std::vector<RoomRecord> rooms{room};
        BeginPack(pack, RunDir(), header, objects, rooms);
        const std::string game = WriteGame(pack.writer.Finish(), "particles.win");
        Runtime_InstallAll();
        ASSERT_EQ(RunArguments({"-game", game, "-noaudio"}), 0);
        std::string failures;
        for (const std::string& f : g_state.failures) failures += f + "\n";
        EXPECT_TRUE(g_state.failures.empty()) << failures;
    }
    // One run for each of `cases` cases, the hook told which; stops at a failure.
    void RunEach(int cases, std::function<void(CInstance* ctrl, int step, int which)> hook) {
        for (int c = 0; c < cases && !HasFailure(); ++c)
            Run([hook, c](CInstance* ctrl, int step) { hook(ctrl, step, c); });
    }
    static void End() { g_NewRoom = ROOM_CHANGE_END_GAME; }
};

// Water poured into a box comes to rest with a flat top: the highest
// particle of each 10-pixel column of the pool's middle lies within a
// particle's diameter of the others, and nothing has left the box.
TEST_F(PhysicsParticlesRunTest, WaterSettlesToAFlatSurfaceInABox) {
    static Records settled, later;
    Run([](CInstance* ctrl, int step) {
        if (step == 1) {
            Tank(ctrl);
            Expect(Group(ctrl, 0, 0, 75, 120, 30, 25) == 0, "the water group");
        }
        if (step == 2400) settled = ReadParticles(ctrl);
        if (step == 2430) {
            later = ReadParticles(ctrl);
            End();
        }
    });
    ASSERT_FALSE(settled.empty());
    ASSERT_EQ(settled.size(), later.size());
    const Extent pool = ExtentOf(settled);
    EXPECT_GT(pool.left, 40.0f);
    EXPECT_LT(pool.right, 160.0f);
    EXPECT_LT(pool.bottom, 180.0f) << "above the floor";
    EXPECT_GT(pool.right - pool.left, 110.0f) << "spread across the whole box";
    std::vector<float> tops(12, 1e9f);
    for (const Record& r : settled) {
        const int column = int((r.x - 40) / 10);
        if (column >= 0 && column < 12) tops[size_t(column)] = std::min(tops[size_t(column)], r.y);
    }
    const auto [low, high] = std::minmax_element(tops.begin() + 1, tops.end() - 1);
    EXPECT_LT(*high - *low, 2.0f) << "a flat surface: columns' tops from " << *low << " to " << *high;
    EXPECT_LT(Largest(settled, later, [](const Record& a, const Record& b) { return Distance(a, b); }), 0.5f)
        << "at rest: no particle moved half a pixel in half a second";
}

// A rigid box group dropped off-centre onto an upturned corner tips over
// it: the distance between every pair of a sample of its particles stays
// what it was, the group turns, and the angle the group reports is the
// angle the line through two of its particles turned by.
TEST_F(PhysicsParticlesRunTest, ARigidGroupKeepsItsShapeAndTurnsWhenItFallsOnACorner) {
    static Records start, landed;
    static double angle = 0, spin = 0;
    Run([](CInstance* ctrl, int step) {
        if (step == 1) {
            Tank(ctrl);
            Solid(ctrl, 90, 160, 0, 0, 0, {{10, 0}, {0, 10}, {-10, 0}, {0, -10}});
            Expect(Group(ctrl, 0, 2, 100, 100, 16, 6) == 0, "the rigid group");
            start = ReadParticles(ctrl);
        }
        spin = std::max(spin, std::fabs(Number(Call(ctrl, "physics_particle_group_get_ang_vel", {N(0)}))));
        if (step == 90) {
            landed = ReadParticles(ctrl);
            angle = Number(Call(ctrl, "physics_particle_group_get_angle", {N(0)}));
            End();
        }
    });
    ASSERT_GT(start.size(), 40u);
    ASSERT_EQ(start.size(), landed.size());
    float stretch = 0;
    for (size_t i = 0; i < start.size(); i += 7)
        for (size_t j = i + 1; j < start.size(); j += 5)
            stretch = std::max(stretch, std::fabs(Distance(start[i], start[j]) - Distance(landed[i], landed[j])));
    EXPECT_LT(stretch, 0.05f) << "the shape is kept";
    const Record &a0 = start.front(), &b0 = start.back(), &a1 = landed.front(), &b1 = landed.back();
    const double turned = std::remainder(
        (std::atan2(b1.y - a1.y, b1.x - a1.x) - std::atan2(b0.y - a0.y, b0.x - a0.x)) * 180 / M_PI, 360.0);
    EXPECT_GT(std::fabs(turned), 10.0) << "it tipped over the corner";
    EXPECT_NEAR(std::remainder(angle - turned, 360.0), 0.0, 0.5) << "the group's angle follows its particles";
    EXPECT_GT(spin, 20.0) << "it spun (degrees a second) while it tipped";
    EXPECT_LT(ExtentOf(landed).bottom, 180.0f) << "above the floor";
}

// An elastic box group thrown at a wall squashes and then regains its
// shape and size: a second and a half after the hit the distances between
// its particles are those it was made with (whichever way it now turns),
// where a water group thrown the same way has lost its shape.
TEST_F(PhysicsParticlesRunTest, AnElasticGroupSpringsBackAfterAnImpact) {
    static Records made;
    static float worst[2], last[2];
    Run([](CInstance* ctrl, int step) {
        if (step == 1) {
            Call(ctrl, "physics_world_gravity", {N(0), N(0)});
            Solid(ctrl, 165, 100, 5, 90, 0);
            Group(ctrl, 16, 0, 110, 60, 12, 12, 200, 0);
            Group(ctrl, 0, 0, 110, 140, 12, 12, 200, 0);
        }
        const Records r = ReadParticles(ctrl);
        if (step == 1) made = r;
        if (r.size() != made.size()) return Expect(false, "no particle lost");
        const size_t half = r.size() / 2;
        for (size_t g = 0; g < 2; ++g) {
            // How far the distances between sampled pairs are from their first.
            float error = 0;
            int pairs = 0;
            for (size_t i = g * half; i < (g + 1) * half; i += 5)
                for (size_t j = i + 3; j < (g + 1) * half; j += 7, ++pairs)
                    error += std::fabs(Distance(r[i], r[j]) - Distance(made[i], made[j])) / Distance(made[i], made[j]);
            last[g] = error / float(pairs);
            worst[g] = std::max(worst[g], last[g]);
        }
        if (step == 150) End();
    });
    EXPECT_GT(worst[0], 0.05f) << "the elastic group was squashed by the wall";
    EXPECT_LT(last[0], 0.04f) << "and regained its shape and size";
    EXPECT_GT(last[1], 0.2f) << "the water group did not";
}

// Three spring particles made in a row, the first then made a wall
// particle, hang from it as a chain: each link keeps about the three pixels
// it was made at while the chain swings down; without the spring flag the
// free particles fall away.
TEST_F(PhysicsParticlesRunTest, ASpringPairKeepsItsDistance) {
    static float longest[2], shortest[2], below[2];
    Run([](CInstance* ctrl, int step) {
        if (step == 1) {
            for (int g = 0; g < 2; ++g) {
                Group(ctrl, g == 0 ? 8 : 0, 0, 60 + 80 * g, 50, 3.5, 1);
                Call(ctrl, "physics_particle_set_flags", {N(3 * g), N(g == 0 ? 4 | 8 : 4)});
                longest[g] = 0, shortest[g] = 1e9f;
            }
        }
        const Records r = ReadParticles(ctrl);
        if (r.size() != 6) return Expect(false, "two rows of three");
        for (size_t g = 0; g < 2; ++g)
            for (size_t link = 0; link < 2; ++link) {
                const float d = Distance(r[3 * g + link], r[3 * g + link + 1]);
                longest[g] = std::max(longest[g], d), shortest[g] = std::min(shortest[g], d);
                below[g] = r[3 * g + 2].y - r[3 * g].y;
            }
        if (step == 300) End();
    });
    EXPECT_GT(below[0], 4.0f) << "the chain hangs below its anchor";
    EXPECT_GT(shortest[0], 2.0f) << "each link about the three pixels it was made at";
    EXPECT_LT(longest[0], 4.5f) << "stretched a little by the weight, never broken";
    EXPECT_GT(below[1], 100.0f) << "the unbonded particles fell away";
}

// Without gravity, a patch of particles laid out with no pressure acting
// keeps still, and one with pressure spreads. Set out hexagonally at 0.8
// of a diameter, water pushes apart (its pressure begins at about 0.83 of a
// diameter there), powder, which pushes only inside three quarters of a
// diameter, stays exactly where it is, and tensile particles, which have no
// pressure of their own, draw together instead of spreading. Closer than
// three quarters, powder pushes apart; further out (0.9 of a diameter on a
// square) water stays put and tensile particles are drawn together.
TEST_F(PhysicsParticlesRunTest, PowderAndTensileParticlesHaveNoPressureOfTheirOwn) {
    struct Case {
        uint32_t flags;
        bool hexagonal;
        double spacing;  // in diameters
        float grows;     // the patch's size (root mean square radius) after two seconds over before
    } cases[] = {
        {0, true, 0.8, 1.2f},     {64, true, 0.8, 1.0f},  {128, true, 0.8, 0.99f},
        {64, true, 0.65, 1.05f},  {0, false, 0.9, 1.0f},  {128, false, 0.9, 0.9f},
    };
    static float before[6], after[6];
    RunEach(6, [&cases](CInstance* ctrl, int step, int c) {
        const Case& k = cases[c];
        if (step == 1) {
            Call(ctrl, "physics_world_gravity", {N(0), N(0)});
            const double s = 4 * k.spacing;
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i < 8; ++i)
                    Call(ctrl, "physics_particle_create",
                         {N(k.flags), N(80 + s * i + (k.hexagonal && j % 2 ? s / 2 : 0)),
                          N(80 + s * j * (k.hexagonal ? 0.8660254 : 1.0)), N(0), N(0), N(0), N(1), N(0)});
        }
        if (step != 1 && step != 120) return;
        const Records r = ReadParticles(ctrl);
        float cx = 0, cy = 0, r2 = 0;
        for (const Record& p : r) cx += p.x / float(r.size()), cy += p.y / float(r.size());
        for (const Record& p : r) r2 += ((p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy)) / float(r.size());
        (step == 1 ? before : after)[c] = std::sqrt(r2);
        if (step == 120) End();
    });
    if (HasFailure()) return;
    for (size_t c = 0; c < 6; ++c) {
        const float grown = after[c] / before[c];
        const Case& k = cases[c];
        const std::string what = "flags " + std::to_string(k.flags) + (k.hexagonal ? " hexagonal" : " square") +
                                 " at " + std::to_string(k.spacing) + ": grew " + std::to_string(grown);
        if (k.grows == 1.0f) {
            EXPECT_EQ(after[c], before[c]) << what << " (kept still)";
        } else if (k.grows > 1.0f) {
            EXPECT_GT(grown, k.grows) << what << " (spread)";
        } else {
            EXPECT_LT(grown, k.grows) << what << " (drew together)";
        }
    }
}

// A block of particles moving at 200 pixels a second runs into a box on
// the floor: a light box (density 0.05) is pushed along the floor and the
// particles lose speed to it; a heavy one (density 50) stays where it is,
// neither pushed nor lifted.
TEST_F(PhysicsParticlesRunTest, ParticlesPushALightBoxAcrossTheFloorButNotAHeavyOne) {
    struct Case {
        double density;
        float moved = 0, lifted = 0, particleSpeed = 0;
    };
    static Case cases[] = {{0.05}, {50}};
    RunEach(2, [](CInstance* ctrl, int step, int which) {
        static double box;
        static float x0, y0;
        Case& c = cases[which];
        if (step == 1) {
            Solid(ctrl, 100, 185, 100, 5, 0);
            box = Solid(ctrl, 120, 174, 6, 6, c.density);
            Group(ctrl, 0, 0, 90, 174, 10, 6, 200, 0);
        }
        CInstance* b = Instance_FindById(int32_t(box));
        if (!b) return Expect(false, "the box");
        if (step == 2) x0 = b->m_x, y0 = b->m_y;
        if (step == 60) {
            c.moved = b->m_x - x0;
            c.lifted = y0 - b->m_y;
            float vx = 0;
            const Records r = ReadParticles(ctrl);
            for (const Record& p : r) vx += p.vx;
            c.particleSpeed = r.empty() ? 0 : vx / float(r.size());
            End();
        }
    });
    if (HasFailure()) return;
    EXPECT_GT(cases[0].moved, 20.0f) << "the light box was pushed along";
    EXPECT_LT(std::fabs(cases[1].moved), 1.0f) << "the heavy box stayed";
    EXPECT_LT(std::fabs(cases[1].lifted), 1.0f) << "and did not float up";
    EXPECT_LT(cases[1].particleSpeed, 100.0f) << "the particles were stopped by it";
}

// Water poured onto a row of wall particles rests on them, and the wall
// particles neither move nor take up any speed.
TEST_F(PhysicsParticlesRunTest, AWallParticleNeverMoves) {
    static Records before, after;
    Run([](CInstance* ctrl, int step) {
        if (step == 1) {
            for (int i = 0; i < 20; ++i)
                Call(ctrl, "physics_particle_create", {N(4), N(70 + 3 * i), N(120), N(0), N(0), N(0), N(1), N(1)});
            Group(ctrl, 0, 0, 100, 90, 8, 8, 0, 0, 2);
            before = ReadParticles(ctrl);
        }
        if (step == 180) {
            after = ReadParticles(ctrl);
            End();
        }
    });
    ASSERT_EQ(before.size(), after.size());
    ASSERT_GT(after.size(), 30u);
    int resting = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i].category == 1) {
            EXPECT_EQ(after[i].x, before[i].x);
            EXPECT_EQ(after[i].y, before[i].y);
            EXPECT_EQ(after[i].vx, 0.0f);
            EXPECT_EQ(after[i].vy, 0.0f);
        } else if (after[i].y < 120 && after[i].y > 110) {
            ++resting;
        }
    }
    EXPECT_GT(resting, 5) << "water lies on the wall particles";
}

// A particle marked for removal (by physics_particle_delete or by its
// flag) is still counted until the next step, is then gone, and the
// particles after it move down in their order; a group whose particles
// were all removed by a region counts nothing.
TEST_F(PhysicsParticlesRunTest, AZombieParticleIsGoneAfterTheNextStepAndTheOthersKeepTheirOrder) {
    static std::vector<int32_t> sameStep, nextStep;
    static double groupCount = -1, countAfterRegion = -1;
    Run([](CInstance* ctrl, int step) {
        auto categories = [&] {
            std::vector<int32_t> c;
            for (const Record& r : ReadParticles(ctrl)) c.push_back(r.category);
            return c;
        };
        if (step == 1) {
            Call(ctrl, "physics_world_gravity", {N(0), N(0)});
            for (int i = 1; i <= 6; ++i)
                Call(ctrl, "physics_particle_create", {N(0), N(20 * i), N(20), N(0), N(0), N(0), N(1), N(i)});
            Call(ctrl, "physics_particle_delete", {N(1)});
            Call(ctrl, "physics_particle_set_flags", {N(3), N(2)});
            sameStep = categories();
            Group(ctrl, 0, 0, 100, 150, 6, 6, 0, 0, 9);
            Call(ctrl, "physics_particle_delete_region_box", {N(100), N(150), N(20), N(20)});
        }
        if (step == 2) {
            nextStep = categories();
            countAfterRegion = Number(Call(ctrl, "physics_particle_count"));
            groupCount = Number(Call(ctrl, "physics_particle_group_count", {N(0)}));
            End();
        }
    });
    EXPECT_EQ(sameStep, (std::vector<int32_t>{1, 2, 3, 4, 5, 6})) << "still there in the step they were marked";
    EXPECT_EQ(nextStep, (std::vector<int32_t>{1, 3, 5, 6})) << "gone at the next, the rest in order";
    EXPECT_EQ(countAfterRegion, 4.0) << "the region removed the group's particles";
    EXPECT_EQ(groupCount, 0.0) << "the emptied group counts nothing";
}

// Pairs without gravity, one particle moving right at 60 pixels a second
// over one at rest half a diameter below it: viscous particles share
// their motion (the gap between their speeds closes), water particles keep
// it exactly.
TEST_F(PhysicsParticlesRunTest, AViscousPairSharesItsMotion) {
    static float gap[2];
    Run([](CInstance* ctrl, int step) {
        if (step == 1) {
            Call(ctrl, "physics_world_gravity", {N(0), N(0)});
            for (int g = 0; g < 2; ++g) {
                const double flags = g == 0 ? 32 : 0;
                Call(ctrl, "physics_particle_create", {N(flags), N(50 + 100 * g), N(100), N(60), N(0), N(0), N(1), N(0)});
                Call(ctrl, "physics_particle_create", {N(flags), N(50 + 100 * g), N(102), N(0), N(0), N(0), N(1), N(0)});
            }
        }
        if (step == 11) {
            const Records r = ReadParticles(ctrl);
            if (r.size() != 4) return Expect(false, "two pairs");
            for (size_t g = 0; g < 2; ++g) gap[g] = r[2 * g].vx - r[2 * g + 1].vx;
            End();
        }
    });
    EXPECT_LT(gap[0], 40.0f) << "the viscous pair's speeds drew together";
    EXPECT_GT(gap[0], 0.0f);
    EXPECT_NEAR(gap[1], 60.0f, 1e-3) << "the water pair's did not";
}

// Two particles half a diameter apart, red and blue: with the colour mixing
// flag on both, one step moves each a quarter of the way to the other
// (floored a channel at a time); with the flag on one only, nothing mixes.
TEST_F(PhysicsParticlesRunTest, ColourMixingParticlesTradeTheirColours) {
    static Records mixed;
    Run([](CInstance* ctrl, int step) {
        if (step == 1) {
            Call(ctrl, "physics_world_gravity", {N(0), N(0)});
            for (int g = 0; g < 2; ++g) {
                Call(ctrl, "physics_particle_create", {N(256), N(50 + 100 * g), N(100), N(0), N(0), N(0x0000FF), N(1), N(0)});
                Call(ctrl, "physics_particle_create",
                     {N(g == 0 ? 256 : 0), N(52 + 100 * g), N(100), N(0), N(0), N(0xFF0000), N(1), N(0)});
            }
        }
        if (step == 2) {
            mixed = ReadParticles(ctrl);
            End();
        }
    });
    ASSERT_EQ(mixed.size(), 4u);
    EXPECT_EQ(mixed[0].colour, 0xFFBF003Fu) << "red took a quarter of blue";
    EXPECT_EQ(mixed[1].colour, 0xFF4000C0u) << "blue took a quarter of red";
    EXPECT_EQ(mixed[2].colour, 0xFFFF0000u) << "one flag alone mixes nothing";
    EXPECT_EQ(mixed[3].colour, 0xFF0000FFu);
}

// Two small groups 0.9 of a diameter apart, where pressure does nothing:
// repulsive groups push each other away; water groups, and repulsive
// particles that belong to no group, stay where they were.
TEST_F(PhysicsParticlesRunTest, RepulsiveGroupsPushEachOtherAway) {
    static float moved[3];
    Run([](CInstance* ctrl, int step) {
        static Records made;
        if (step == 1) {
            Call(ctrl, "physics_world_gravity", {N(0), N(0)});
            // Groups of three by three particles 3 pixels apart, a gap of 3.6 between.
            for (int g = 0; g < 2; ++g) {
                const uint32_t flags = g == 0 ? 8192 : 0;
                const double y = 50 + 50 * g;
                Group(ctrl, flags, 0, 60, y, 4, 4, 0, 0, g);
                Group(ctrl, flags, 0, 69.6, y, 4, 4, 0, 0, g);
            }
            for (double x : {57.0, 60.0, 63.0, 66.6, 69.6, 72.6})
                Call(ctrl, "physics_particle_create", {N(8192), N(x), N(150), N(0), N(0), N(0), N(1), N(2)});
            made = ReadParticles(ctrl);
        }
        if (step == 31) {
            const Records r = ReadParticles(ctrl);
            if (r.size() != made.size()) return Expect(false, "no particle lost");
            for (size_t i = 0; i < r.size(); ++i) {
                const size_t k = size_t(std::clamp(r[i].category, 0, 2));
                moved[k] = std::max(moved[k], Distance(r[i], made[i]));
            }
            End();
        }
    });
    EXPECT_GT(moved[0], 2.0f) << "the repulsive groups moved apart";
    EXPECT_EQ(moved[1], 0.0f) << "the water groups stayed";
    EXPECT_EQ(moved[2], 0.0f) << "ungrouped repulsive particles stayed";
}

// Two spring particles made 3 pixels apart and moving apart at 40 pixels a
// second: reactive ones bond at their first contact and stay together, and
// lose the reactive flag; without it no bond is made and they drift apart.
TEST_F(PhysicsParticlesRunTest, AReactivePairBondsWhenItTouches) {
    static float apart[2];
    static uint32_t flags = 0;
    Run([](CInstance* ctrl, int step) {
        if (step == 1) {
            Call(ctrl, "physics_world_gravity", {N(0), N(0)});
            for (int g = 0; g < 2; ++g) {
                const double f = g == 0 ? 8 | 4096 : 8;
                Call(ctrl, "physics_particle_create", {N(f), N(50), N(50 + 100 * g), N(-20), N(0), N(0), N(1), N(0)});
                Call(ctrl, "physics_particle_create", {N(f), N(53), N(50 + 100 * g), N(20), N(0), N(0), N(1), N(0)});
            }
        }
        if (step == 121) {
            const Records r = ReadParticles(ctrl);
            if (r.size() != 4) return Expect(false, "two pairs");
            for (size_t g = 0; g < 2; ++g) apart[g] = Distance(r[2 * g], r[2 * g + 1]);
            flags = r[0].flags;
            End();
        }
    });
    EXPECT_LT(apart[0], 8.0f) << "the reactive pair held together";
    EXPECT_EQ(flags, 8u) << "and is no longer reactive";
    EXPECT_GT(apart[1], 50.0f) << "the plain spring pair drifted apart";
}

// Ten particles shot at the speed cap straight at a row of wall particles:
// a row that is also a barrier lets none through, a wall row alone lets
// them pass between its particles.
TEST_F(PhysicsParticlesRunTest, ABarrierRowStopsParticlesAWallRowLetsThrough) {
    static int crossed[2];
    RunEach(2, [](CInstance* ctrl, int step, int g) {
        if (step == 1) {
            Call(ctrl, "physics_world_gravity", {N(0), N(0)});
            Group(ctrl, g == 0 ? 4 | 1024 : 4, 0, 100, 100, 30, 1);
            for (int i = 0; i < 10; ++i)
                Call(ctrl, "physics_particle_create", {N(0), N(80 + 4.35 * i), N(70), N(0), N(240), N(0), N(1), N(1)});
        }
        if (step == 61) {
            int n = 0;
            for (const Record& r : ReadParticles(ctrl))
                if (r.category == 1 && r.y > 100) ++n;
            crossed[g] = n;
            End();
        }
    });
    EXPECT_EQ(crossed[0], 0) << "the barrier held";
    EXPECT_GT(crossed[1], 5) << "the plain wall row let them through";
}

// A column of water 100 pixels tall in a shaft 20 pixels wide: plain water
// is squeezed under its own weight, static-pressure water holds it up.
TEST_F(PhysicsParticlesRunTest, StaticPressureHoldsAColumnUp) {
    static float height[2];
    RunEach(2, [](CInstance* ctrl, int step, int g) {
        if (step == 1) {
            Solid(ctrl, 100, 185, 20, 5, 0);
            Solid(ctrl, 85, 110, 5, 75, 0);
            Solid(ctrl, 115, 110, 5, 75, 0);
            Group(ctrl, g == 0 ? 2048 : 0, 0, 100, 120, 10, 50);
        }
        if (step == 600) {
            height[g] = ExtentOf(ReadParticles(ctrl)).Height();
            End();
        }
    });
    EXPECT_GT(height[0], 90.0f) << "static pressure held the column up";
    EXPECT_LT(height[1], height[0] - 20.0f) << "plain water was squeezed";
}

// Two box groups made overlapping, without gravity: solid groups eject
// each other's particles and fly apart, plain groups only ease apart.
TEST_F(PhysicsParticlesRunTest, SolidGroupsEjectEachOther) {
    static double apart[2];
    RunEach(2, [](CInstance* ctrl, int step, int g) {
        if (step == 1) {
            Call(ctrl, "physics_world_gravity", {N(0), N(0)});
            Group(ctrl, 0, g == 0 ? 1 : 0, 96, 100, 10, 10);
            Group(ctrl, 0, g == 0 ? 1 : 0, 104, 100, 10, 10);
        }
        if (step == 61) {
            apart[g] = Number(Call(ctrl, "physics_particle_group_get_centre_x", {N(1)})) -
                       Number(Call(ctrl, "physics_particle_group_get_centre_x", {N(0)}));
            End();
        }
    });
    EXPECT_GT(apart[0], 50.0) << "the solid groups flew apart";
    EXPECT_LT(apart[1], 35.0) << "the plain groups eased apart";
}

// What the group getters read: the count, a mass of density times (0.75
// of a diameter) squared a particle, the centre and velocity as the means
// of the particles, the inertia of point masses about the centre and the
// angle the group was made at; flags without the solver's own bits; and a
// join that puts the second group's particles after the first's, ORs the
// flags and frees the second slot.
TEST_F(PhysicsParticlesRunTest, TheGroupGettersReadTheParticlesAndAJoinMergesTwoGroups) {
    static Records records;
    static std::vector<double> read, joined;
    Run([](CInstance* ctrl, int step) {
        if (step != 1) return;
        Call(ctrl, "physics_world_gravity", {N(0), N(0)});
        Call(ctrl, "physics_particle_group_begin",
             {N(0), N(0), N(60), N(80), N(30), N(50), N(-20), N(0), N(0xFFFFFF), N(1), N(1), N(1)});
        Call(ctrl, "physics_particle_group_circle", {N(9)});
        Call(ctrl, "physics_particle_group_end");
        Group(ctrl, 0, 1, 140, 80, 6, 6, 0, 0, 2);
        records = ReadParticles(ctrl);
        Call(ctrl, "physics_particle_set_group_flags", {N(0), N(2 | 16)});
        for (const char* name : {"physics_particle_group_count", "physics_particle_group_get_mass",
                                 "physics_particle_group_get_centre_x", "physics_particle_group_get_centre_y",
                                 "physics_particle_group_get_vel_x", "physics_particle_group_get_vel_y",
                                 "physics_particle_group_get_inertia", "physics_particle_group_get_angle",
                                 "physics_particle_group_get_x", "physics_particle_get_group_flags"})
            read.push_back(Number(Call(ctrl, name, {N(0)})));
        const double second = Number(Call(ctrl, "physics_particle_group_count", {N(1)}));
        Call(ctrl, "physics_particle_group_join", {N(0), N(1)});
        joined = {Number(Call(ctrl, "physics_particle_group_count", {N(0)})) - second,
                  Number(Call(ctrl, "physics_particle_group_count", {N(1)})),
                  Number(Call(ctrl, "physics_particle_get_group_flags", {N(0)}))};
        Call(ctrl, "buffer_seek", {N(g_state.buffer), N(0), N(0)});
        Call(ctrl, "physics_particle_group_get_data", {N(0), N(g_state.buffer), N(16)});
        Buffer_Standard* b = Buffer_Get(int32_t(g_state.buffer));
        const size_t n = records.size();
        std::vector<int32_t> categories(n);
        if (b && b->usedSize >= int32_t(4 * n)) std::memcpy(categories.data(), b->data, 4 * n);
        for (int32_t c : categories) joined.push_back(c);
        End();
    });
    ASSERT_EQ(read.size(), 10u);
    size_t first = 0;
    while (first < records.size() && records[first].category == 1) ++first;
    ASSERT_GT(first, 20u);
    const double count = double(first);
    double cx = 0, cy = 0, vx = 0, vy = 0, inertia = 0;
    for (size_t i = 0; i < first; ++i) cx += records[i].x / count, cy += records[i].y / count;
    for (size_t i = 0; i < first; ++i) vx += records[i].vx / count, vy += records[i].vy / count;
    const double m = 0.3 * 0.3;  // density 1, 0.75 of a 0.4 m diameter squared
    for (size_t i = 0; i < first; ++i)
        inertia += m * 0.01 * ((records[i].x - cx) * (records[i].x - cx) + (records[i].y - cy) * (records[i].y - cy));
    EXPECT_EQ(read[0], count);
    EXPECT_NEAR(read[1], count * m, 1e-4) << "mass";
    EXPECT_NEAR(read[2], cx, 1e-3);
    EXPECT_NEAR(read[3], cy, 1e-3);
    EXPECT_NEAR(read[4], vx, 1e-3);
    EXPECT_NEAR(read[5], vy, 1e-3);
    EXPECT_NEAR(read[6], inertia, 1e-3 * inertia) << "inertia";
    EXPECT_NEAR(read[7], -30, 1e-3) << "the angle as made (the room's angle negated)";
    EXPECT_EQ(read[8], 60) << "the position as made";
    EXPECT_EQ(read[9], 2) << "the solver's own bits are not shown";
    ASSERT_GE(joined.size(), 3u);
    EXPECT_EQ(joined[0], count) << "the first group now holds both";
    EXPECT_EQ(joined[1], 0) << "the second slot is free";
    EXPECT_EQ(joined[2], 3) << "rigid from the first, solid from the second";
    std::vector<double> order(joined.begin() + 3, joined.end());
    std::vector<double> expected(records.size(), 2.0);
    std::fill(expected.begin(), expected.begin() + long(first), 1.0);
    EXPECT_EQ(order, expected) << "the first group's particles, then the second's";
}

// Water dropped into a box made of each other kind of fixture stays in
// it: four edges, a loop chain, and (dropped onto it) a circle that no
// particle ends up inside.
TEST_F(PhysicsParticlesRunTest, WaterStaysOutOfEveryKindOfFixture) {
    static Records settled[3];
    RunEach(3, [](CInstance* ctrl, int step, int kind) {
        if (step == 1) {
            const double f = Number(Call(ctrl, "physics_fixture_create"));
            Call(ctrl, "physics_fixture_set_density", {N(f), N(0)});
            if (kind == 0) {
                const double corners[5][2] = {{40, 40}, {160, 40}, {160, 180}, {40, 180}, {40, 40}};
                for (int i = 0; i < 4; ++i) {
                    const double edge = i == 0 ? f : Number(Call(ctrl, "physics_fixture_create"));
                    Call(ctrl, "physics_fixture_set_edge_shape", {N(edge), N(corners[i][0]), N(corners[i][1]),
                                                                  N(corners[i + 1][0]), N(corners[i + 1][1])});
                    BindAt(ctrl, 0, 0, edge);
                }
            } else if (kind == 1) {
                Call(ctrl, "physics_fixture_set_chain_shape", {N(f), N(1)});
                for (auto [x, y] : {std::pair{40, 40}, {160, 40}, {160, 180}, {40, 180}})
                    Call(ctrl, "physics_fixture_add_point", {N(f), N(x), N(y)});
                BindAt(ctrl, 0, 0, f);
            } else {
                Call(ctrl, "physics_fixture_set_circle_shape", {N(f), N(30)});
                BindAt(ctrl, 100, 150, f);
            }
            Group(ctrl, 0, 0, 100, 80, 30, 20, 0, 100);
        }
        if (step == 300) {
            settled[kind] = ReadParticles(ctrl);
            End();
        }
    });
    for (int kind = 0; kind < 2; ++kind) {
        ASSERT_GT(settled[kind].size(), 100u);
        const Extent e = ExtentOf(settled[kind]);
        EXPECT_TRUE(e.left > 40 && e.right < 160 && e.top > 40 && e.bottom < 180)
            << (kind == 0 ? "edges" : "chain") << ": " << e.left << ".." << e.right << ", " << e.top << ".." << e.bottom;
        EXPECT_GT(e.bottom, 170) << "the water reached the bottom";
    }
    ASSERT_GT(settled[2].size(), 100u);
    int inside = 0, fell = 0;
    for (const Record& r : settled[2]) {
        inside += std::hypot(r.x - 100, r.y - 150) < 30;
        fell += r.y > 150;
    }
    EXPECT_EQ(inside, 0) << "nothing inside the circle";
    EXPECT_GT(fell, 50) << "the water ran down its sides";
}

// Boxes of different weights set on a row of wall particles: wall particles
// are infinitely heavy, so each box is held at the same height whatever its
// mass, and the row does not move.
TEST_F(PhysicsParticlesRunTest, BoxesOnWallParticlesRestAtTheSameHeightWhateverTheirMass) {
    static float rest[2];
    static bool wallStill[2];
    RunEach(2, [](CInstance* ctrl, int step, int which) {
        static double box;
        static Records row;
        if (step == 1) {
            for (int i = 0; i < 30; ++i)
                Call(ctrl, "physics_particle_create", {N(4), N(55 + 3 * i), N(150), N(0), N(0), N(0), N(1), N(1)});
            row = ReadParticles(ctrl);
            box = Solid(ctrl, 100, 130, 10, 10, which == 0 ? 0.1 : 10);
        }
        if (step == 180) {
            CInstance* b = Instance_FindById(int32_t(box));
            rest[which] = b ? b->m_y : 0;
            const Records now = ReadParticles(ctrl);
            wallStill[which] = now.size() == row.size() && Largest(now, row, [](const Record& a, const Record& b) {
                                   return Distance(a, b);
                               }) == 0.0f;
            End();
        }
    });
    EXPECT_LT(rest[0], 150.0f - 10) << "the light box rests on the row";
    EXPECT_GT(rest[0], 150.0f - 10 - 4.5f) << "within a particle of it";
    EXPECT_NEAR(rest[1], rest[0], 0.5f) << "a box a hundred times heavier rests as high";
    EXPECT_TRUE(wallStill[0] && wallStill[1]) << "the wall particles did not move";
}

// Boxes dropped into a pool of water: one much lighter than the water
// floats at the surface, one much heavier sinks to the floor, pushing the
// water aside as it goes.
TEST_F(PhysicsParticlesRunTest, ALightBoxFloatsOnWaterAndAHeavyOneSinks) {
    static float boxY[2], surface[2];
    RunEach(2, [](CInstance* ctrl, int step, int which) {
        static double box;
        if (step == 1) {
            Tank(ctrl);
            Group(ctrl, 0, 0, 100, 160, 58, 18);
        }
        if (step == 240) box = Solid(ctrl, 100, 110, 8, 8, which == 0 ? 0.1 : 20);
        if (step == 600) {
            CInstance* b = Instance_FindById(int32_t(box));
            boxY[which] = b ? b->m_y : 0;
            surface[which] = ExtentOf(ReadParticles(ctrl)).top;
            End();
        }
    });
    EXPECT_LT(boxY[0], surface[0]) << "the light box's middle is above the water";
    EXPECT_NEAR(boxY[0] + 8, surface[0], 4.0f) << "its bottom within a particle of the surface";
    EXPECT_GT(boxY[1], 180 - 8 - 3) << "the heavy box sank to the floor";
}

// A kinematic paddle standing in a settled pool moves 60 pixels through it
// and pushes the water ahead: no particle is left in the stretch it swept
// or inside it (beyond the step's travel it made after the particles'), and
// the water's middle moved the way it went.
TEST_F(PhysicsParticlesRunTest, AMovingBodyPushesTheWaterAhead) {
    static Records before, after;
    static float paddleX = 0;
    Run([](CInstance* ctrl, int step) {
        static double paddle;
        if (step == 1) {
            Tank(ctrl);
            const double f = Number(Call(ctrl, "physics_fixture_create"));
            Call(ctrl, "physics_fixture_set_box_shape", {N(f), N(4), N(30)});
            Call(ctrl, "physics_fixture_set_density", {N(f), N(0)});
            Call(ctrl, "physics_fixture_set_kinematic", {N(f)});
            paddle = BindAt(ctrl, 48, 150, f);
            Group(ctrl, 0, 0, 106, 165, 50, 14);
        }
        CInstance* p = Instance_FindById(int32_t(paddle));
        if (!p) return Expect(false, "the paddle");
        if (step == 240) {
            before = ReadParticles(ctrl);
            RValue speed(60.0);
            Variable_BuiltIn_Set(p, Variable_BuiltIn_Find("phy_linear_velocity_x"), INT_MIN, &speed);
        }
        if (step == 300) {
            after = ReadParticles(ctrl);
            paddleX = p->m_x;
            End();
        }
    });
    ASSERT_FALSE(after.empty());
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NEAR(paddleX, 108, 1.5f) << "the paddle moved 60 pixels in a second";
    int behindOrInside = 0;
    float meanBefore = 0, meanAfter = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        // The bodies move after the particles each step, so a particle on the
        // paddle's face is read up to one step's travel (1 pixel) inside it.
        behindOrInside += after[i].x < paddleX + 4 - 1.5f && after[i].y > 120;
        meanBefore += before[i].x / float(before.size()), meanAfter += after[i].x / float(after.size());
    }
    EXPECT_EQ(behindOrInside, 0) << "nothing left in the paddle or behind it";
    EXPECT_GT(meanAfter, meanBefore + 10) << "the water was pushed along";
}

// A rigid group lying on a box falls on to the floor when the box's
// instance is destroyed: the group meets only the bodies that still exist.
TEST_F(PhysicsParticlesRunTest, ARigidGroupFallsWhenTheBoxUnderItIsDestroyed) {
    static double onBox = 0, onFloor = 0;
    Run([](CInstance* ctrl, int step) {
        static double box;
        if (step == 1) {
            Solid(ctrl, 100, 185, 100, 5, 0);
            box = Solid(ctrl, 100, 150, 30, 10, 0);
            Group(ctrl, 0, 2, 100, 130, 12, 6);
        }
        if (step == 120) {
            onBox = Number(Call(ctrl, "physics_particle_group_get_centre_y", {N(0)}));
            Call(ctrl, "instance_destroy", {N(box)});
        }
        if (step == 240) {
            onFloor = Number(Call(ctrl, "physics_particle_group_get_centre_y", {N(0)}));
            End();
        }
    });
    EXPECT_NEAR(onBox, 140 - 6, 2.0) << "resting on the box's top at 140";
    EXPECT_NEAR(onFloor, 180 - 6, 2.0) << "then on the floor's at 180";
}

}  // namespace
