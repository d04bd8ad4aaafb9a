// Whole runs of a packed game whose object makes particles through the
// particle builtins the composition root registered: a system with a type
// and a streaming emitter, systems advanced by hand to show life, speed,
// gravity and colour and alpha over life, systems whose automatic update or
// drawing is off, a ready-made effect, and bad handles. What the window
// presents is read back.
#include <functional>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/host/tests/recorded_dialogs.h"
#include "runtime/core/object.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/texture_group.h"
#include "runtime/particles/particle_effects.h"
#include "runtime/particles/particle_system.h"
#include "runtime/script/console.h"
#include "runtime/script/script.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_sprites.h"

#include <json-c/json.h>

namespace {

// The room and the window share this size, so a room coordinate in a test is also a pixel of the
// frame read back.
constexpr int32_t kWidth = 128, kHeight = 96;
// Colours hold red in the low byte, then green, then blue, so 0xFF0000 elsewhere in these tests is
// blue and 0x00FFFF is yellow.
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlack = 0;

// The step event is a plain function in a static table and can capture nothing, so a test passes
// its script and gets the frame back through this global. Tests set readAt and onStep before the
// run and read steps and frame after it.
struct RunState {
    int steps = 0;
    int readAt = 3;
    std::vector<uint8_t> frame;
    std::function<void(CInstance*)> onStep;
} g_run;

// Runs once a step, before that step's particle pass and drawing. The test's script goes first,
// also in the reading step, so a script that counts at every step records readAt values. With the
// default readAt of 3, what step 1 made has gone through two passes when the window is read.
void OnStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_run.steps;
    if (g_run.onStep) g_run.onStep(self);
    if (g_run.steps == g_run.readAt) {
        // The frame the last step drew, as the window shows it.
        g_run.frame.assign(size_t(kWidth) * kHeight * 4, 0);
        // An empty frame marks a failed read; the zero fill alone would look like a black window.
        if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, g_run.frame.data())) g_run.frame.clear();
        g_NewRoom = ROOM_CHANGE_END_GAME;
    }
}

// The third number of an event in a GameSpec object is an index into this table, so {3, 0, 0}
// binds the step event to row 0. The null row ends the table and is left out of the 1 that
// kProgram gives as its count.
const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_keeper_Step_0", Code_EventAsEntry(OnStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 1, kNoRecords, kNoRecords, kEntries, nullptr};

RValue N(double value) {
    return RValue(value);
}

// A square particle type of the colour, 8 pixels across, living the steps given.
RValue SquareType(CInstance* self, uint32_t colour, double life) {
    // Shapes are 64 pixels across at size 1, so 0.125 gives 8. Minimum and maximum are equal and
    // growth and wiggle are 0, which leaves no chance in size or life. Each call makes a new type,
    // so a test can alter one without touching another's particles.
    RValue type = Call(self, "part_type_create");
    Call(self, "part_type_shape", {type, N(2)});
    Call(self, "part_type_size", {type, N(0.125), N(0.125), N(0), N(0)});
    Call(self, "part_type_life", {type, N(life), N(life)});
    Call(self, "part_type_colour1", {type, N(colour)});
    return type;
}

class ParticleRunTest : public ProgramRunTest {
protected:
    ParticleRunTest() : ProgramRunTest("particle_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        // This also drops the last test's onStep, whose captures refer to locals that no longer
        // exist.
        g_run = RunState{};
    }

    // Packs one room holding the keeper object and plays it to the end; the result is the run's
    // exit code. The optional chunks add resources such as particle designs, and the layers go
    // into the room. Set g_run before calling, since the whole game runs inside this call.
    int Run(std::function<void(FormWriter&)> chunks = {}, std::vector<RoomLayerSource> layers = {}) {
        GameSpec game;
        game.name = "particles";
        game.room = "rm_particles";
        game.windowWidth = kWidth, game.windowHeight = kHeight;
        game.objects = {{"obj_keeper", {{3, 0, 0}}}};
        game.extraChunks = std::move(chunks);
        // The shown black background makes a pixel that no particle covers compare equal to
        // kBlack.
        game.roomSetup = [layers](RoomRecord& room) {
            room.width = kWidth, room.height = kHeight;
            room.colour = 0;
            room.showColour = true;
            room.layers = layers;
        };
        std::string packed = PackOneRoomGame(game);
        Runtime_InstallAll();
        return RunArguments({"-game", packed, "-noaudio"});
    }

    // The same game with a sprite of four 16 x 16 frames: red, green, blue, yellow.
    int RunWithSprite(std::function<void(FormWriter&)> chunks = {}) {
        // Builds the pack step by step, since the sprite's images have to reach the texture
        // chunks. The PNG files are written first because the manifest names them. The sprite is
        // packed before Pack_TPAG and Pack_TXTR, which write out the entries and pages collected
        // in the pack. The caller's chunks come last, when entries 0 to 3 stand for the four
        // frames in order.
        const uint32_t colours[4] = {kRed, kGreen, 0xFF0000, 0x00FFFF};
        for (int i = 0; i < 4; ++i) PutPng("frame" + std::to_string(i) + ".png", SolidPng(16, 16, colours[i]));
        GameHeader header = WindowHeader("particles", kWidth, kHeight);
        RoomRecord room = PlainRoom("rm_particles", kWidth, kHeight, 0);
        room.instances = {InstanceOf(0)};
        std::vector<RoomRecord> rooms{room};
        std::vector<ObjectSource> objects{ObjectFromSpec({"obj_keeper", {{3, 0, 0}}})};
        ManifestPack pack;
        BeginPack(pack, RunDir(), header, objects, rooms);
        json_object* sprites = json_tokener_parse(
            R"([{"name": "spr_four", "frames": ["frame0.png", "frame1.png", "frame2.png", "frame3.png"]}])");
        Manifest_PackSprites(sprites, pack);
        // Gives back the parsed manifest's only reference, so the sprites must be packed before
        // this line.
        json_object_put(sprites);
        Pack_TPAG(pack.writer, pack.entries);
        Pack_TXTR(pack.writer, pack.pages);
        if (chunks) chunks(pack.writer);
        const std::string game = WriteGame(pack.writer.Finish(), "sprites.win");
        Runtime_InstallAll();
        return RunArguments({"-game", game, "-noaudio"});
    }

    // The result is packed like the colour constants, red in the low byte.
    uint32_t At(int32_t x, int32_t y) const { return FramePixel(g_run.frame, kWidth, x, y); }
    void Check(const std::vector<PixelExpect>& expectations) const {
        CheckPixels(g_run.frame, kWidth, kHeight, expectations);
    }
    // Pixels of the frame lit (any channel above 24) inside and outside the rectangle.
    void CountLit(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int* inside, int* outside) const {
        *inside = *outside = 0;
        // Both corners belong to the rectangle. A pixel counts as lit from 25 upwards in at least
        // one channel, so (24, 24, 24) is still dark. Each lit pixel goes to exactly one of the
        // two counters, and their sum is the number lit in the whole window.
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const uint32_t c = At(x, y);
                const bool lit = (c & 0xFF) > 24 || ((c >> 8) & 0xFF) > 24 || ((c >> 16) & 0xFF) > 24;
                if (!lit) continue;
                (x >= x0 && x <= x1 && y >= y0 && y <= y1 ? *inside : *outside) += 1;
            }
    }
};

TEST_F(ParticleRunTest, AScriptMadeSystemStreamsParticlesInsideItsEmittersRegion) {
    // One count per step, taken before that step's particle pass: step 1 sees no pass and step 4
    // sees three, hence 0 to 15 by fives.
    std::vector<double> counts;
    g_run.readAt = 4;
    g_run.onStep = [&](CInstance* self) {
        // The handle has to outlive a single call of this lambda, so it is static. Step 1 assigns
        // it anew before anything uses it, so a handle from an earlier run does no harm.
        static RValue system;
        if (g_run.steps == 1) {
            system = Call(self, "part_system_create");
            RValue type = SquareType(self, kRed, 100);
            RValue emitter = Call(self, "part_emitter_create", {system});
            Call(self, "part_emitter_region", {system, emitter, N(20), N(40), N(30), N(50), N(0), N(0)});
            Call(self, "part_emitter_stream", {system, emitter, type, N(5)});
        }
        counts.push_back(Call(self, "part_particles_count", {system}).val);
    };
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(g_run.steps, 4);
    // Five a step, from the first particle pass on.
    EXPECT_EQ(counts, (std::vector<double>{0, 5, 10, 15}));
    // A particle centred on the region's edge reaches 4 pixels beyond it. The 5 used here leaves
    // one more for rounding, giving 15 to 45 across and 25 to 55 down.
    int inside = 0, outside = 0;
    // The region grown by half a particle on each side.
    CountLit(20 - 5, 30 - 5, 40 + 5, 50 + 5, &inside, &outside);
    EXPECT_GT(inside, 100) << "the particles show in the region";
    EXPECT_EQ(outside, 0) << "nothing is drawn outside the region";
    // CountLit ignores colour, so this second count over the same rectangle ties the lit pixels to
    // the type's red.
    int red = 0;
    for (int32_t y = 25; y <= 55; ++y)
        for (int32_t x = 15; x <= 45; ++x) red += NearColour(At(x, y), kRed) ? 1 : 0;
    EXPECT_GT(red, 100) << "in the type's colour";
}

// Each case gets its own system, advanced by hand the given number of
// updates and then drawn by the layer walk with the others.
struct LifeCase {
    const char* what;
    // Changes the plain red square of life 100 that each case begins with, so a case states only
    // what it is about.
    std::function<void(CInstance*, RValue& type)> setup;
    double x, y;  // where the particle is made
    int updates;
    int32_t px, py;  // where it is looked for
    uint32_t colour;
};

TEST_F(ParticleRunTest, LifeSpeedGravityColourAndAlphaOverLife) {
    // The places are far enough apart that one case's square does not cover another's pixel. Speed
    // 3 for six updates gives 30 + 18 = 48. Gravity raises the speed before the move, so four
    // updates fall 1 + 2 + 3 + 4 = 10, from y 10 to 20; moving first would give only 6.
    const std::vector<LifeCase> cases = {
        {"a particle dies in its fifth update", [](CInstance* s, RValue& t) { Call(s, "part_type_life", {t, N(5), N(5)}); },
         10, 10, 5, 10, 10, kBlack},
        {"a particle of life 6 still lives after five", [](CInstance* s, RValue& t) {
             // The counterpart of the case above: one more step of life leaves a visible particle
             // after the same five updates, so the black pixel there comes from death and not from
             // a particle that was never drawn.
             Call(s, "part_type_life", {t, N(6), N(6)});
         }, 10, 30, 5, 10, 30, kRed},
        {"speed 3 to the right moves 18 pixels in six updates",
         [](CInstance* s, RValue& t) { Call(s, "part_type_speed", {t, N(3), N(3), N(0), N(0)}); }, 30, 10, 6, 48, 10,
         kRed},
        {"the moving particle has left its start", [](CInstance* s, RValue& t) {
             // The same motion as the case before, looked at from the starting point, which the
             // square has left 18 pixels behind.
             Call(s, "part_type_speed", {t, N(3), N(3), N(0), N(0)});
         }, 30, 30, 6, 30, 30, kBlack},
        {"gravity 1 downwards falls 1 + 2 + 3 + 4 pixels in four updates",
         [](CInstance* s, RValue& t) { Call(s, "part_type_gravity", {t, N(1), N(270)}); }, 60, 10, 4, 60, 20, kRed},
        {"red to blue over a life of 10 is halfway at age 5",
         [](CInstance* s, RValue& t) {
             // At age 5 of 10 each channel is halfway: red falls from 255 to about 128 while blue
             // rises to the same, which is 0x800080.
             Call(s, "part_type_colour2", {t, N(kRed), N(0xFF0000)});
             Call(s, "part_type_life", {t, N(10), N(10)});
         },
         90, 10, 5, 90, 10, 0x800080},
        {"alpha 1 to 0 over a life of 10 is a half at age 5",
         [](CInstance* s, RValue& t) {
             // White at alpha 0.5 over the black room leaves about 128 in each channel, which is
             // 0x808080.
             Call(s, "part_type_colour1", {t, N(0xFFFFFF)});
             Call(s, "part_type_alpha2", {t, N(1), N(0)});
             Call(s, "part_type_life", {t, N(10), N(10)});
         },
         110, 10, 5, 110, 10, 0x808080},
        {"colour three ways over a life of 10 is colour 2 at age 5",
         [](CInstance* s, RValue& t) {
             // Three colours split the life into two halves, so at age 5 of 10 the first blend has
             // ended and the second has not begun: pure green.
             Call(s, "part_type_colour3", {t, N(kRed), N(kGreen), N(0xFF0000)});
             Call(s, "part_type_life", {t, N(10), N(10)});
         },
         110, 40, 5, 110, 40, kGreen},
        {"the American spelling is the same builtin",
         [](CInstance* s, RValue& t) { Call(s, "part_type_color1", {t, N(kGreen)}); }, 10, 60, 1, 10, 60, kGreen},
    };
    g_run.onStep = [&](CInstance* self) {
        if (g_run.steps != 1) return;
        for (const LifeCase& c : cases) {
            RValue system = Call(self, "part_system_create");
            // Two automatic passes come before the frame is read. With updates switched off for
            // the system they do not age or move the particle, and its age stays at exactly
            // c.updates. Drawing remains automatic.
            Call(self, "part_system_automatic_update", {system, N(0)});
            RValue type = SquareType(self, kRed, 100);
            // The setup has to come before the particle is made, because a particle takes values
            // such as its life from the type at birth.
            c.setup(self, type);
            Call(self, "part_particles_create", {system, N(c.x), N(c.y), type, N(1)});
            for (int i = 0; i < c.updates; ++i) Call(self, "part_system_update", {system});
        }
    };
    ASSERT_EQ(Run(), 0);
    std::vector<PixelExpect> expectations;
    for (const LifeCase& c : cases) expectations.push_back({c.px, c.py, c.colour, c.what});
    Check(expectations);
}

// A designed system on a room's asset layer: its element draws it twice as
// large and turned a quarter about the system's own position.
TEST_F(ParticleRunTest, ARoomsParticleElementDrawsItsAssetScaledAndTurnedAboutTheSystem) {
    // The names of the emitters particle_get_info lists, of the asset and of
    // the live system made from it.
    std::vector<std::string> ofAsset, ofSystem;
    std::string name;
    // Answers with an empty list when the info is not a struct or has no emitters array, and with
    // "?" for an emitter without a name. A bad answer then fails the comparison of lists and does
    // not end the test in a bad access. The struct's own name is stored only if the caller passes
    // a place for it.
    auto emitterNames = [](CInstance* self, RValue info, std::string* systemName) {
        std::vector<std::string> names;
        if (info.Kind() != VALUE_STRUCT) return names;
        if (RValue* v = info.pObj->FindMemberByName("name"); v && systemName) *systemName = v->CStrOrEmpty();
        RValue* list = info.pObj->FindMemberByName("emitters");
        if (!list || list->Kind() != VALUE_ARRAY) return names;
        const int count = int(Call(self, "array_length", {*list}).val);
        for (int i = 0; i < count; ++i) {
            RValue emitter = Call(self, "array_get", {*list, N(i)});
            RValue* n = emitter.Kind() == VALUE_STRUCT ? emitter.pObj->FindMemberByName("name") : nullptr;
            names.push_back(n ? n->CStrOrEmpty() : "?");
        }
        return names;
    };
    g_run.onStep = [&](CInstance* self) {
        if (g_run.steps != 1) return;
        // The room has already made the live system when the first step runs, but the script holds
        // no handle to it. The search goes through the slots, passing over free ones and systems
        // not made from asset 0.
        for (int32_t i = 0; i < ParticleSystem_SlotCount(); ++i) {
            CParticleSystem* system = ParticleSystem_Get(i);
            if (!system || system->asset != 0) continue;
            // Moving the system off the origin separates a turn about the system from a turn about
            // the room's corner or the element's position.
            system->x = 8, system->y = 4;
            RValue live;
            // A reference built by hand: the kind of resource in the upper 32 bits and the slot in
            // the lower 32. The slot is made unsigned first so that it cannot spill into the upper
            // half.
            live.v64 = int64_t(uint64_t(REFTYPE_PARTICLE_SYSTEM_INSTANCE) << 32 | uint32_t(i));
            live.flags = 0;
            live.kind = VALUE_REF;
            ofSystem = emitterNames(self, Call(self, "particle_get_info", {live}), nullptr);
        }
        RValue asset;
        // The low bits are 0, the index of the one particle system that the chunks below pack.
        asset.InitAssetRef(13u << 24);
        ofAsset = emitterNames(self, Call(self, "particle_get_info", {asset}), &name);
    };
    // The system lists its emitters by their index in the emitter chunk, so {0, 1} means em_spark
    // and then em_quiet.
    auto chunks = [](FormWriter& writer) {
        ParticleEmittersChunk designs;
        ParticleEmitterSource spark;
        spark.name = "em_spark";
        spark.mode = 1;  // one burst of one particle, at once
        spark.number = 1;
        spark.regionX = 10, spark.regionY = 0;
        spark.particleShape = 2;
        // Minimum and maximum are equal, so the square is 8 pixels across by design and 16 once
        // the element doubles it.
        spark.sizeMinX = spark.sizeMaxX = spark.sizeMinY = spark.sizeMaxY = 0.125f;
        // Opaque red, with alpha in the top byte and red in the lowest. The same value at start,
        // middle and end keeps the colour from changing with age.
        spark.startColour = spark.middleColour = spark.endColour = 0xFF0000FFu;
        ParticleEmitterSource quiet;
        quiet.name = "em_quiet";
        // A disabled emitter makes no particles but is still listed by particle_get_info, which
        // lets the test see the order of two emitters with just one particle in the room.
        quiet.enabled = false;
        designs.emitters = {spark, quiet};
        Pack_PSEM(writer, designs);
        ParticleSystemsChunk systems;
        ParticleSystemSource system;
        system.name = "ps_spark";
        system.emitters = {0, 1};
        systems.systems = {system};
        Pack_PSYS(writer, systems);
    };
    RoomLayerSource assets = AssetsLayer(20, 100);
    RoomLayerParticleSource element;
    element.name = "spark";
    element.index = 0;
    element.x = 64, element.y = 48;
    element.xscale = element.yscale = 2;
    // The turn is counter-clockwise on screen: an offset of 20 to the right becomes 20 upwards.
    // The particle's place is therefore (8 + 64, 4 - 20 + 48) = (72, 32). Without the turn it
    // would be (8 + 20 + 64, 52) = (92, 52), and without the scale as well (82, 52).
    element.angle = 90;
    assets.particles = {element};
    ASSERT_EQ(Run(chunks, {assets}), 0);
    EXPECT_EQ(name, "ps_spark");
    EXPECT_EQ(ofAsset, (std::vector<std::string>{"em_spark", "em_quiet"}));
    EXPECT_EQ(ofSystem, (std::vector<std::string>{"em_quiet", "em_spark"})) << "the live system's emitter 0 is the last design";
    // The particle stands 10 pixels right of the system at (8, 4): scaled
    // to 20 and turned to 20 above it, with the element's (64, 48) added.
    Check({
        {72, 32, kRed, "the particle scaled and turned about the system"},
        {70, 26, kRed, "twice its size: 16 pixels across"},
        {92, 52, kBlack, "not where it would stand unturned"},
        {82, 52, kBlack, "not where it would stand untouched"},
    });
}

TEST_F(ParticleRunTest, AutomaticUpdateAndDrawingCanBeSwitchedOff) {
    std::vector<double> frozen, hidden;
    g_run.readAt = 4;
    g_run.onStep = [&](CInstance* self) {
        // Static because later steps count the systems that step 1 makes.
        static RValue still, unseen;
        if (g_run.steps == 1) {
            // A streaming system that is never updated emits nothing.
            still = Call(self, "part_system_create");
            RValue type = SquareType(self, kRed, 100);
            RValue emitter = Call(self, "part_emitter_create", {still});
            Call(self, "part_emitter_region", {still, emitter, N(10), N(20), N(10), N(20), N(0), N(0)});
            Call(self, "part_emitter_stream", {still, emitter, type, N(3)});
            // Switched off in the same step that starts the stream, before any pass could emit; a
            // pass in between would leave three particles for good.
            Call(self, "part_system_automatic_update", {still, N(0)});
            // A system whose particles live on but are not drawn.
            unseen = Call(self, "part_system_create");
            // The type's life of 100 outlasts the three passes, so the steady count of 4 shows
            // that these particles live on unseen.
            Call(self, "part_particles_create", {unseen, N(80), N(60), type, N(4)});
            Call(self, "part_system_automatic_draw", {unseen, N(0)});
        }
        frozen.push_back(Call(self, "part_particles_count", {still}).val);
        hidden.push_back(Call(self, "part_particles_count", {unseen}).val);
    };
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(frozen, (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(hidden, (std::vector<double>{4, 4, 4, 4}));
    int inside = 0, outside = 0;
    // The rectangle is the whole window, with inclusive corners, so inside alone holds the number
    // of lit pixels.
    CountLit(0, 0, kWidth - 1, kHeight - 1, &inside, &outside);
    EXPECT_EQ(inside, 0) << "nothing is drawn";
}

TEST_F(ParticleRunTest, AReadyMadeEffectShowsAboveTheRoom) {
    int32_t made = -1;
    g_run.onStep = [&](CInstance* self) {
        if (g_run.steps != 1) return;
        // A medium star in green, and an explosion elsewhere: 20 particles in
        // its colour and one black.
        Call(self, "effect_create_above", {N(6), N(40), N(48), N(1), N(kGreen)});
        // Both effects go into the same system, so the count before the second is taken off to
        // leave the explosion's own 20 + 1 = 21 particles.
        const int32_t before = ParticleSystem_CountParticles(Effect_AboveSystem());
        Call(self, "effect_create_above", {N(0), N(100), N(48), N(1), N(kRed)});
        made = ParticleSystem_CountParticles(Effect_AboveSystem()) - before;
    };
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(made, 21);
    // The star is judged by channel bounds, green strong and the other two weak, and not by an
    // exact colour. The message prints the pixel in hexadecimal.
    const uint32_t star = At(40, 48);
    EXPECT_GT((star >> 8) & 0xFF, 120u) << std::hex << star;
    EXPECT_LT(star & 0xFF, 40u) << std::hex << star;
    EXPECT_LT((star >> 16) & 0xFF, 40u) << std::hex << star;
}

TEST_F(ParticleRunTest, BadHandlesRaiseTheirMessagesAndNothingBreaks) {
    std::vector<std::string> raised;
    std::vector<double> answers;
    g_run.onStep = [&](CInstance* self) {
        if (g_run.steps != 1) return;
        RValue system = Call(self, "part_system_create");
        RValue emitter = Call(self, "part_emitter_create", {system});
        Call(self, "part_emitter_create", {system});
        // Makes one call that should fail and records its message. The scope keeps the error
        // pending instead of letting it stop the game, so the text must be read before the scope
        // closes. A call that raises nothing still adds an entry, which keeps raised[i] matched to
        // the i-th call.
        auto raises = [&](const char* name, std::vector<RValue> args) {
            ErrorSuppressScope errors;
            Call(self, name, std::move(args));
            raised.push_back(errors.Pending() ? Error_PendingText() : "(nothing raised)");
        };
        raises("part_emitter_enable", {system, N(99), N(1)});
        // The emitter is valid here, so the check reaches the last argument: 3 is the fifth
        // counting from 1, as the message does.
        raises("part_emitter_delay", {system, emitter, N(1), N(2), N(3)});
        raises("part_system_create", {N(99)});
        raises("part_particles_count", {N(77)});
        raises("part_type_size", {N(5), N(1), N(1), N(0), N(0)});
        raises("effect_create_layer", {Text("no such layer"), N(0), N(0), N(0), N(1), N(0)});
        // Asking whether something exists never raises.
        answers.push_back(Call(self, "part_emitter_exists", {system, N(99)}).val);
        answers.push_back(Call(self, "part_system_exists", {N(42)}).val);
        answers.push_back(Call(self, "part_type_exists", {N(-3)}).val);
        // The one handle that exists, so the answers are not 0 for everything.
        answers.push_back(Call(self, "part_emitter_exists", {system, emitter}).val);
    };
    ASSERT_EQ(Run(), 0);
    // Three is the default readAt: the game reached its ordinary end, and the failed calls did not
    // cut it short.
    ASSERT_EQ(g_run.steps, 3) << "the game runs on";
    ASSERT_EQ(raised.size(), 6u);
    // rfind with position 0 compares only the start of the text. The message goes on with the
    // reference itself, which the test leaves open.
    EXPECT_EQ(raised[0].rfind("part_emitter_enable argument 2 invalid reference to (", 0), 0u) << raised[0];
    EXPECT_EQ(raised[1], "part_emitter_delay invalid argument 5 expecting a time source unit");
    EXPECT_EQ(raised[2], "part_system_create particle system resource 99 does not exist");
    EXPECT_EQ(raised[3].rfind("part_particles_count argument 1 invalid reference to (", 0), 0u) << raised[3];
    EXPECT_EQ(raised[4].rfind("part_type_size argument 1 invalid reference to (", 0), 0u) << raised[4];
    EXPECT_EQ(raised[5], "Specified layer does not exist");
    EXPECT_EQ(answers, (std::vector<double>{0, 0, 0, 1}));
}

TEST_F(ParticleRunTest, DrawOrderAndAdditiveBlending) {
    g_run.onStep = [&](CInstance* self) {
        if (g_run.steps != 1) return;
        // No speed is set on these types, so particles made at one point stay exactly on top of
        // each other and only draw order and blending decide the pixel.
        RValue red = SquareType(self, kRed, 100), green = SquareType(self, kGreen, 100);
        RValue glowing = SquareType(self, kRed, 100), halfBlue = SquareType(self, 0xFF0000, 100);
        Call(self, "part_type_blend", {glowing, N(1)});
        Call(self, "part_type_alpha1", {halfBlue, N(0.5)});
        // Oldest first, the default: the newer green lies on top.
        RValue oldest = Call(self, "part_system_create");
        Call(self, "part_particles_create", {oldest, N(20), N(20), red, N(1)});
        Call(self, "part_particles_create", {oldest, N(20), N(20), green, N(1)});
        // Newest first: the older red ends on top.
        RValue newest = Call(self, "part_system_create");
        Call(self, "part_system_draw_order", {newest, N(0)});
        Call(self, "part_particles_create", {newest, N(50), N(20), red, N(1)});
        Call(self, "part_particles_create", {newest, N(50), N(20), green, N(1)});
        // An additive red adds to the green below it; the next, ordinary
        // particles blend as before.
        RValue mixed = Call(self, "part_system_create");
        Call(self, "part_particles_create", {mixed, N(80), N(20), green, N(1)});
        Call(self, "part_particles_create", {mixed, N(80), N(20), glowing, N(1)});
        // This pair detects an additive state left on by the glowing particle before it. Ordinary
        // blending gives half red and half blue, 0x800080; if adding went on, the red would stay
        // full and the pixel would be 0x8000FF.
        Call(self, "part_particles_create", {mixed, N(100), N(20), red, N(1)});
        Call(self, "part_particles_create", {mixed, N(100), N(20), halfBlue, N(1)});
        // Clearing a type keeps its blending: still additive over green.
        RValue cleared = Call(self, "part_type_create");
        // The order matters: blending is set first and then the type is cleared. Shape, size and
        // colour are set again afterwards, and blending is not, so the yellow at (20, 50) can only
        // come from the value that survived.
        Call(self, "part_type_blend", {cleared, N(1)});
        Call(self, "part_type_clear", {cleared});
        Call(self, "part_type_shape", {cleared, N(2)});
        Call(self, "part_type_size", {cleared, N(0.125), N(0.125), N(0), N(0)});
        Call(self, "part_type_colour1", {cleared, N(kRed)});
        Call(self, "part_particles_create", {mixed, N(20), N(50), green, N(1)});
        Call(self, "part_particles_create", {mixed, N(20), N(50), cleared, N(1)});
    };
    ASSERT_EQ(Run(), 0);
    Check({
        {20, 20, kGreen, "oldest first: the newest on top"},
        {50, 20, kRed, "newest first: the oldest on top"},
        {80, 20, 0x00FFFF, "additive red over green"},
        {100, 20, 0x800080, "half blue over red, blended as usual again"},
        {20, 50, 0x00FFFF, "a cleared additive type still adds"},
    });
}

// A sprite's frames over a particle's life: stretched over the whole life,
// or one frame a step.
TEST_F(ParticleRunTest, SpriteParticlesAnimateOverTheirLife) {
    struct Case {
        bool stretch;
        int updates;
        uint32_t colour;
    };
    // The life is 8 and the sprite has 4 frames. Stretched, the frame is 4 * age / 8 cut down: age
    // 1 gives 0 (red), 2 gives 1 (green), 5 gives 2 (blue) and 7 gives 3 (yellow). Unstretched,
    // the age itself counts and wraps around: 1 gives green, and 6 gives 6 - 4 = 2, blue.
    const Case cases[] = {
        {true, 0, kRed}, {true, 1, kRed}, {true, 2, kGreen}, {true, 5, 0xFF0000}, {true, 7, 0x00FFFF},
        {false, 1, kGreen}, {false, 6, 0xFF0000},
    };
    g_run.onStep = [&](CInstance* self) {
        if (g_run.steps != 1) return;
        for (size_t i = 0; i < std::size(cases); ++i) {
            RValue type = Call(self, "part_type_create");
            // The arguments after the sprite are animate, stretch and random. Random is 0, so each
            // particle begins at frame 0 and the table above holds.
            Call(self, "part_type_sprite", {type, N(0), N(1), N(cases[i].stretch), N(0)});
            Call(self, "part_type_life", {type, N(8), N(8)});
            RValue system = Call(self, "part_system_create");
            Call(self, "part_system_automatic_update", {system, N(0)});
            // Four cases to a row, 30 pixels apart. The 16 x 16 frame hangs from this point to the
            // right and down, so the check looks 8 pixels further in both directions: case 5 is
            // made at (30, 30) and looked for at (38, 38).
            Call(self, "part_particles_create", {system, N(double(i % 4) * 30), N(double(i / 4) * 30), type, N(1)});
            for (int k = 0; k < cases[i].updates; ++k) Call(self, "part_system_update", {system});
        }
    };
    ASSERT_EQ(RunWithSprite(), 0);
    std::vector<PixelExpect> expectations;
    for (size_t i = 0; i < std::size(cases); ++i)
        expectations.push_back({int32_t(i % 4) * 30 + 8, int32_t(i / 4) * 30 + 8, cases[i].colour,
                                cases[i].stretch ? "stretched over the life" : "a frame a step"});
    Check(expectations);
}

// Two types that step-spawn each other: the frame's particle pass meets the
// loop at its first update, raises the same-type error and ends; a chain
// that ends runs through in the same pass and shows.
TEST_F(ParticleRunTest, ASpawnLoopEndsTheRunWithTheSameTypeErrorAndAChainThatEndsRunsThrough) {
    // The error that ends the run is shown through a dialog. This object records the request and
    // gives the answer set here, so it must be in place before the run.
    RecordedDialogs dialogs;
    dialogs.Answer(1);
    std::vector<double> chain;
    // Far beyond the expected end, so that the error ends the run and not the reading of the
    // frame. If the loop were not caught, the game would go on and the check for two steps would
    // fail.
    g_run.readAt = 100;
    g_run.onStep = [&](CInstance* self) {
        static RValue ending, looping;
        if (g_run.steps == 1) {
            // Red steps green, green steps blue, blue spawns nothing.
            RValue red = SquareType(self, kRed, 100), green = SquareType(self, kGreen, 100);
            RValue blue = SquareType(self, 0xFF0000, 100);
            // Each update of a red makes one green and each update of a green one blue. A particle
            // spawned in a pass is itself updated in that pass, so a single red has become three
            // particles by step 2.
            Call(self, "part_type_step", {red, N(1), green});
            Call(self, "part_type_step", {green, N(1), blue});
            ending = Call(self, "part_system_create");
            Call(self, "part_particles_create", {ending, N(20), N(20), red, N(1)});
        } else if (g_run.steps == 2) {
            chain.push_back(Call(self, "part_particles_count", {ending}).val);
            // The chain has been counted. Left alone, its red and green would spawn again in the
            // next pass, which should meet only the loop.
            Call(self, "part_particles_clear", {ending});
            RValue a = SquareType(self, kRed, 100), b = SquareType(self, kGreen, 100);
            Call(self, "part_type_step", {a, N(1), b});
            Call(self, "part_type_step", {b, N(1), a});
            looping = Call(self, "part_system_create");
            Call(self, "part_particles_create", {looping, N(40), N(40), a, N(1)});
        } else {
            // Reached only if a step follows the pass with the loop; it would add a second entry
            // to chain, which is expected to hold one.
            chain.push_back(Call(self, "part_particles_count", {looping}).val);
        }
    };
    // The exit code is not compared with 0 as in the other tests, since this run ends by an error.
    // The steps and the dialog tell how it went.
    Run();
    EXPECT_EQ(chain, (std::vector<double>{3})) << "one of each type after the first pass; no step after the loop";
    ASSERT_EQ(g_run.steps, 2) << "the run ended at the pass that met the loop";
    ASSERT_FALSE(dialogs.requests.empty());
    EXPECT_NE(dialogs.requests.back().text.find("Error: a particle cannot spawn another of the same type"),
              std::string::npos)
        << dialogs.requests.back().text;
}

// A global, because the log callback set below captures nothing and needs somewhere to put its
// lines.
std::vector<std::string> g_consoleLines;

// debug_event's resource counts follow the particle tables as a script
// makes and frees systems, emitters and types, and print their three lines.
TEST_F(ParticleRunTest, ResourceCountsFollowTheParticleTables) {
    // The order of these names is the order of the columns in the expected rows.
    const char* const keys[] = {"partSystemCount", "partSystemMaxIndex", "partSystemArrayAllocatedSize",
                                "partEmitterCount", "partTypeCount", "partTypeMaxIndex", "partTypeArrayAllocatedSize"};
    std::vector<std::vector<double>> seen;
    std::vector<std::string> printed;
    int64_t lowWord = -1;
    g_run.onStep = [&](CInstance* self) {
        if (g_run.steps != 1) return;
        auto counts = [&] {
            RValue report = Call(self, "debug_event", {Text("ResourceCounts"), N(1)});
            std::vector<double> row;
            for (const char* key : keys) {
                RValue* member = report.Kind() == VALUE_STRUCT ? report.pObj->FindMemberByName(key) : nullptr;
                // A missing member becomes -99, which no real count can be; even the highest index
                // of an empty table is -1.
                row.push_back(member ? member->val : -99);
            }
            seen.push_back(row);
        };
        counts();
        RValue system = Call(self, "part_system_create");
        lowWord = int64_t(uint32_t(system.v64));
        RValue first = Call(self, "part_emitter_create", {system});
        Call(self, "part_emitter_create", {system});
        RValue typeA = Call(self, "part_type_create"), typeB = Call(self, "part_type_create");
        counts();
        // Destroying type 0 while type 1 lives lowers the count to 1 but leaves the highest index
        // at 1 and the slots at 2. Once everything is gone the highest index falls to -1, yet the
        // slots stay at 1 and 2: the tables keep their room.
        Call(self, "part_type_destroy", {typeA});
        Call(self, "part_emitter_destroy", {system, first});
        counts();
        Call(self, "part_system_destroy", {system});
        Call(self, "part_type_destroy", {typeB});
        counts();
        g_consoleLines.clear();
        // The former callback is put back right after the call, so only the lines of this report
        // are collected. All particle resources are destroyed by now, hence the three zeros.
        ConsoleLogCallback previous =
            Console_SetLogCallback([](const char* line) { g_consoleLines.push_back(line); });
        Call(self, "debug_event", {Text("ResourceCounts")});
        Console_SetLogCallback(previous);
        for (const std::string& line : g_consoleLines)
            if (line.rfind("Particle", 0) == 0) printed.push_back(line);
    };
    ASSERT_EQ(Run(), 0);
    // Systems: count, highest index, slots; live emitters; types: count, highest index, slots.
    const std::vector<std::vector<double>> expected = {
        {0, -1, 0, 0, 0, -1, 0},
        {1, 0, 1, 2, 2, 1, 2},
        {1, 0, 1, 1, 1, 1, 2},
        {0, -1, 1, 0, 0, -1, 2},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(lowWord, 0) << "the reference's low word is the new system's index";
    const std::vector<std::string> lines = {"Particle Systems: 0", "Particle Emitters: 0", "Particle Types: 0"};
    // Must hold before the loop below indexes three lines. The loop compares only the start of
    // each, so whatever follows the number is left open.
    ASSERT_EQ(printed.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(printed[i].substr(0, lines[i].size()), lines[i]) << printed[i];
}

// A shape particle is a 64 x 64 quad times its size about its position cut
// to whole pixels: at (10.7, 20.2) the quad runs from (-22, -12) to (42, 52),
// and the square's texels 4 to 59 land on pixels -18 to 37 and -8 to 47.
TEST_F(ParticleRunTest, AShapeParticleIsA64PixelQuadAboutItsPositionCutToWholePixels) {
    g_run.onStep = [&](CInstance* self) {
        if (g_run.steps != 1) return;
        RValue type = Call(self, "part_type_create");
        Call(self, "part_type_shape", {type, N(2)});
        RValue system = Call(self, "part_system_create");
        Call(self, "part_system_automatic_update", {system, N(0)});
        // The fraction .7 tells cutting from rounding. Cut to 10, the square ends at 10 - 32 + 59
        // = 37 and column 38 is black. Rounded to 11, or left as 10.7, it would light column 38
        // too.
        Call(self, "part_particles_create", {system, N(10.7), N(20.2), type, N(1)});
    };
    ASSERT_EQ(Run(), 0);
    const uint32_t white = 0xFFFFFF;
    Check({
        {0, 30, white, "the left part"},
        {37, 30, white, "the square's last column"},
        {38, 30, kBlack, "past its right edge"},
        {20, 47, white, "the square's last row"},
        {20, 48, kBlack, "below its bottom edge"},
    });
}

// A type destroyed while its particles live: they stay counted but are not
// drawn, until a new type takes the index and they are drawn by its rules.
TEST_F(ParticleRunTest, ADestroyedTypesParticlesHideUntilANewTypeAdoptsThem) {
    std::vector<double> counts;
    g_run.onStep = [&](CInstance* self) {
        static RValue first, second;
        if (g_run.steps == 1) {
            // The order of creation matters: adopted gets the lower index, so the heir made after
            // both are destroyed takes its place, and orphaned's index stays free.
            RValue adopted = SquareType(self, kRed, 100), orphaned = SquareType(self, kRed, 100);
            first = Call(self, "part_system_create");
            Call(self, "part_particles_create", {first, N(30), N(60), adopted, N(1)});
            second = Call(self, "part_system_create");
            Call(self, "part_particles_create", {second, N(80), N(60), orphaned, N(1)});
            Call(self, "part_type_destroy", {adopted});
            Call(self, "part_type_destroy", {orphaned});
            // The lowest free index: the first particle's type. Its size was
            // drawn at birth; the new type's scale doubles it.
            RValue heir = Call(self, "part_type_create");
            Call(self, "part_type_shape", {heir, N(2)});
            // The lit square is 7 pixels wide at size 0.125 and reaches about 3 pixels from its
            // centre. Doubled it reaches about 7, so the pixel at x 36, 6 away from 30, is lit
            // only at the heir's scale. The red is the particle's own from birth, since the heir
            // is given no colour.
            Call(self, "part_type_scale", {heir, N(2), N(2)});
        }
        // Counts the particle whose type index stays free: it remains in its system at all three
        // steps although nothing of it is drawn.
        counts.push_back(Call(self, "part_particles_count", {second}).val);
    };
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(counts, (std::vector<double>{1, 1, 1}));
    Check({
        {30, 60, kRed, "adopted"},
        {36, 60, kRed, "drawn at the new type's scale"},
        {80, 60, kBlack, "a particle without a type is not drawn"},
    });
}

// Drawing restores the blend states it found, whatever its last particle was.
TEST_F(ParticleRunTest, DrawingASystemLeavesTheBlendStatesAsItFoundThem) {
    // The source and destination factors for colour and for alpha, which together decide how a
    // particle blends.
    constexpr int32_t kStates[4] = {RS_SRCBLEND, RS_DESTBLEND, RS_SRCBLENDALPHA, RS_DESTBLENDALPHA};
    std::vector<std::vector<uint32_t>> seen;
    auto states = [&] {
        std::vector<uint32_t> row;
        for (int32_t state : kStates) row.push_back(g_States.GetRenderState(state));
        seen.push_back(row);
    };
    g_run.onStep = [&](CInstance* self) {
        if (g_run.steps != 1) return;
        RValue plain = SquareType(self, kRed, 100), glowing = SquareType(self, kGreen, 100);
        Call(self, "part_type_blend", {glowing, N(1)});
        RValue endsAdditive = Call(self, "part_system_create"), endsPlain = Call(self, "part_system_create");
        // With automatic drawing off, these systems draw only where the script calls
        // part_system_drawit, between two readings of the states.
        for (RValue system : {endsAdditive, endsPlain}) Call(self, "part_system_automatic_draw", {system, N(0)});
        Call(self, "part_particles_create", {endsAdditive, N(10), N(10), plain, N(1)});
        Call(self, "part_particles_create", {endsAdditive, N(10), N(10), glowing, N(1)});
        Call(self, "part_particles_create", {endsPlain, N(10), N(10), glowing, N(1)});
        Call(self, "part_particles_create", {endsPlain, N(10), N(10), plain, N(1)});
        // Three rows: before any drawing, after the system that ends on an additive particle, and
        // after the one that goes from additive back to plain. Without restoring, the first system
        // would leave its additive factors in row 1.
        states();
        Call(self, "part_system_drawit", {endsAdditive});
        states();
        Call(self, "part_system_drawit", {endsPlain});
        states();
    };
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], seen[0]) << "after an additive particle last";
    EXPECT_EQ(seen[2], seen[0]) << "after an additive particle and then a plain one";
}

// The emitter builtins cut the number to a whole one: 2.5 makes exactly 2.
TEST_F(ParticleRunTest, TheBurstBuiltinCutsTheNumberToAWholeOne) {
    double made = -1;
    g_run.onStep = [&](CInstance* self) {
        if (g_run.steps != 1) return;
        RValue type = SquareType(self, kRed, 100);
        RValue system = Call(self, "part_system_create");
        RValue emitter = Call(self, "part_emitter_create", {system});
        Call(self, "part_emitter_region", {system, emitter, N(0), N(10), N(0), N(10), N(0), N(0)});
        // If the half were kept as a chance of a third particle, 200 bursts would make about 500.
        // Cut to 2 they make exactly 400, so the repetition leaves luck no part in the result.
        for (int i = 0; i < 200; ++i) Call(self, "part_emitter_burst", {system, emitter, type, N(2.5)});
        // Counted in the same step, before a pass can age or remove any particle.
        made = Call(self, "part_particles_count", {system}).val;
    };
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(made, 400);
}

// Embedded images whose names hold a shape's name draw in its place; when
// two do, the first in the table wins. The image is drawn with its origin
// at (32, 32), as the 64 x 64 shape would be.
TEST_F(ParticleRunTest, AnEmbeddedImageNamedAfterTheStarDrawsInItsPlace) {
    g_run.onStep = [&](CInstance* self) {
        if (g_run.steps != 1) return;
        RValue star = Call(self, "part_type_create");
        Call(self, "part_type_shape", {star, N(4)});
        RValue disk = Call(self, "part_type_create");
        Call(self, "part_type_shape", {disk, N(1)});
        // The disk is 64 * 0.25 = 16 pixels across, which keeps it clear of the star. None of the
        // packed names contains its shape's name, so it shows that other shapes are left alone.
        Call(self, "part_type_size", {disk, N(0.25), N(0.25), N(0), N(0)});
        RValue system = Call(self, "part_system_create");
        Call(self, "part_particles_create", {system, N(60), N(60), star, N(1)});
        Call(self, "part_particles_create", {system, N(100), N(20), disk, N(1)});
    };
    auto images = [](FormWriter& writer) {
        // The sprite's frames are texture page entries 0 to 3: red, green, blue, yellow.
        ChunkOut out = writer.AddChunk(ChunkTag("EMBI"));
        // The values are texture page entries, named after the frame's colour. The first name only
        // contains the star's name and the second equals it, so green at the star's place shows
        // that table order decides and not the closer match.
        const uint32_t version = 1, count = 3, green = 1, blue = 2, red = 0;
        const char* const names[3] = {"ui_pt_shape_star_green", "pt_shape_star", "pt_shape_stars_red"};
        const uint32_t entries[3] = {green, blue, red};
        out.U32(0, version);
        out.U32(4, count);
        for (uint32_t i = 0; i < count; ++i) {
            // After the two header words each image takes 8 bytes, a name and then its texture
            // entry: image 0 lies at 8 and 12, image 2 at 24 and 28.
            out.Text(8 + 8 * i, names[i]);
            out.EntryOffset(12 + 8 * i, entries[i]);
        }
    };
    ASSERT_EQ(RunWithSprite(images), 0);
    // The image's corner lies at 60 - 32 = 28, so the 16 x 16 frame covers 28 to 43 and (36, 36)
    // is its middle. The point (60, 60) would be the heart of the built-in star, so black there
    // shows that the star was replaced and not drawn underneath.
    Check({
        {60 - 24, 60 - 24, kGreen, "the first image naming the star, from the particle less its origin"},
        {60, 60, kBlack, "not the built-in star"},
        {100, 20, 0xFFFFFF, "the disk keeps its built-in texture"},
    });
    // The table's names lie in the game's image, which the next game's load
    // frees: the images end with their game.
    EXPECT_EQ(EmbeddedImage_Find("pt_shape_star", true), nullptr);
}

}  // namespace
