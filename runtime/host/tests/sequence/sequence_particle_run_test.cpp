// A sequence with a particle track, played on a room's asset layer: while the
// track's key is at the head a system made from the key's particle asset
// streams particles of the asset's colour where the track's position puts
// them (read back from the window), their number grows step by step, and the
// system goes when the key ends or the sequence is destroyed, as the particle
// builtins tell; a looping sequence bursts the system again at each wrap.
#include <functional>
#include <utility>
#include <vector>

#include "platform/gpu.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/particles/particle_system.h"
#include "runtime/script/script.h"
#include "tools/packgame/chunk_writers.h"

namespace {

constexpr int32_t kWidth = 96, kHeight = 64;
constexpr uint32_t kGreen = 0x00FF00;

struct Sample {
    bool exists = false;
    double particles = -1;
    std::vector<std::pair<int32_t, int32_t>> systems;  // every live system's index and asset
};

struct RunState {
    int steps = 0;
    int lastStep = 8;
    double element = -1;
    int32_t system = -1;  // the one system the run makes
    std::vector<Sample> samples;
    std::vector<uint8_t> frame;
    std::function<void(CInstance*)> onStep;
} g_run;

RValue SystemRef(int32_t index) {
    RValue ref;
    ref.v64 = int64_t(uint64_t(REFTYPE_PARTICLE_SYSTEM_INSTANCE) << 32 | uint32_t(index));
    ref.flags = 0;
    ref.kind = VALUE_REF;
    return ref;
}

void KeeperCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue element = Call(self, "layer_sequence_create", {Text("Assets"), RValue(10.0), RValue(20.0), Text("seq_glow")});
    g_run.element = RValue_ToReal(&element);
}

void KeeperStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_run.steps;
    if (g_run.system < 0)
        for (int32_t i = 0; i < ParticleSystem_SlotCount(); ++i)
            if (ParticleSystem_Exists(i)) g_run.system = i;
    Sample sample;
    for (int32_t i = 0; i < ParticleSystem_SlotCount(); ++i)
        if (const CParticleSystem* system = ParticleSystem_Get(i)) sample.systems.push_back({i, system->asset});
    if (g_run.system >= 0) {
        const RValue ref = SystemRef(g_run.system);
        sample.exists = Call(self, "part_system_exists", {ref}).val != 0;
        if (sample.exists) sample.particles = Call(self, "part_particles_count", {ref}).val;
    }
    g_run.samples.push_back(sample);
    if (g_run.steps == 3) {
        g_run.frame.assign(size_t(kWidth) * kHeight * 4, 0);
        if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, g_run.frame.data())) g_run.frame.clear();
    }
    if (g_run.onStep) g_run.onStep(self);
    if (g_run.steps == g_run.lastStep) g_NewRoom = ROOM_CHANGE_END_GAME;
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_keeper_Create_0", Code_EventAsEntry(KeeperCreate), nullptr},
    {"kxl_Object_obj_keeper_Step_0", Code_EventAsEntry(KeeperStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 2, kNoRecords, kNoRecords, kEntries, nullptr};

// ps_glow: a stream of three green 8-pixel squares a step into a 6 x 6
// region about the system's place, each living long past the run; ps_ember
// the same in red; ps_spark one burst of two green squares.
void PackGlow(FormWriter& writer) {
    ParticleEmittersChunk designs;
    ParticleEmitterSource glow;
    glow.name = "em_glow";
    glow.mode = 0;
    glow.number = 3;
    glow.regionWidth = glow.regionHeight = 6;
    glow.particleShape = 2;
    glow.sizeMinX = glow.sizeMaxX = glow.sizeMinY = glow.sizeMaxY = 0.125f;
    glow.lifeMin = glow.lifeMax = 200;
    glow.startColour = glow.middleColour = glow.endColour = 0xFF00FF00u;
    ParticleEmitterSource ember = glow;
    ember.name = "em_ember";
    ember.startColour = ember.middleColour = ember.endColour = 0xFF0000FFu;
    ParticleEmitterSource spark = glow;
    spark.name = "em_spark";
    spark.mode = 1;
    spark.number = 2;
    designs.emitters = {glow, ember, spark};
    Pack_PSEM(writer, designs);
    ParticleSystemsChunk systems;
    ParticleSystemSource system;
    system.name = "ps_glow";
    system.emitters = {0};
    ParticleSystemSource embers;
    embers.name = "ps_ember";
    embers.emitters = {1};
    ParticleSystemSource sparks;
    sparks.name = "ps_spark";
    sparks.emitters = {2};
    systems.systems = {system, embers, sparks};
    Pack_PSYS(writer, systems);
}

struct TrackKey {
    float frame, length;
    int32_t asset;
};

// seq_glow: one particle track with the keys (by default ps_glow over
// frames [0, 5)), placed at (40, 12) from the element by a constant position key.
std::vector<TrackKey> g_keys;
float g_length = 60;
int32_t g_loopmode = 0;

void PackSequence(FormWriter& writer) {
    SeqTrackSource track;
    track.modelName = "KXParticleTrack";
    track.name = "glow";
    for (const TrackKey& k : g_keys) {
        SeqKeyframeSource key;
        key.frame = k.frame;
        key.length = k.length;
        SeqChannelSource asset;
        asset.a = k.asset;
        key.channels = {asset};
        track.keyframes.push_back(key);
    }
    SeqTrackSource position;
    position.modelName = "KXRealTrack";
    position.name = "position";
    position.subType = 14;
    SeqKeyframeSource at;
    at.length = 60;
    SeqChannelSource px, py;
    px.channel = 0, px.value = 40, px.c = -1;
    py.channel = 1, py.value = 12, py.c = -1;
    at.channels = {px, py};
    position.keyframes = {at};
    track.tracks = {position};
    std::vector<SequenceSource> sequences(1);
    sequences[0].present = true;
    sequences[0].name = "seq_glow";
    sequences[0].length = g_length;
    sequences[0].loopmode = g_loopmode;
    sequences[0].playbackSpeed = 1;
    sequences[0].playbackSpeedType = 1;
    sequences[0].tracks = {track};
    Pack_SEQN(writer, sequences);
}

class SequenceParticleRunTest : public ProgramRunTest {
protected:
    SequenceParticleRunTest() : ProgramRunTest("sequence_particle_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_run = RunState{};
        g_keys = {{0, 5, 0}};
        g_length = 60;
        g_loopmode = 0;
    }

    int Run() {
        GameSpec game;
        game.name = "glow";
        game.room = "rm_glow";
        game.windowWidth = kWidth, game.windowHeight = kHeight;
        game.instances = {InstanceOf(0, 100001)};
        game.objects = {{"obj_keeper", {{0, 0, 0}, {3, 0, 1}}}};
        game.extraChunks = [](FormWriter& writer) {
            PackGlow(writer);
            PackSequence(writer);
        };
        game.roomSetup = [](RoomRecord& room) {
            room.width = kWidth, room.height = kHeight;
            room.colour = 0;
            room.showColour = true;
            RoomLayerSource assets = AssetsLayer(5, 100);
            room.layers = {assets};
        };
        std::string packed = PackOneRoomGame(game);
        Runtime_InstallAll();
        return RunArguments({"-game", packed, "-noaudio"});
    }

    // The steps' samples while the system lived: its particle counts.
    std::vector<double> LiveCounts() const {
        std::vector<double> counts;
        for (const Sample& s : g_run.samples)
            if (s.exists) counts.push_back(s.particles);
        return counts;
    }
};

TEST_F(SequenceParticleRunTest, AParticleTrackStreamsItsAssetWhereItsPositionPutsItWhileItsKeyPlays) {
    ASSERT_EQ(Run(), 0);
    ASSERT_GE(g_run.element, 0);
    ASSERT_GE(g_run.system, 0) << "a system is made for the track's key";
    ASSERT_EQ(int(g_run.samples.size()), g_run.lastStep);

    // The head moves a frame a step from 0. The first frame's drawing, at
    // head 1, makes the system; the steps at heads 2, 3 and 4 each stream
    // three particles into it; at head 5 the key is over, nothing steps it,
    // and that frame's drawing takes it away.
    EXPECT_EQ(LiveCounts(), (std::vector<double>{3, 6, 9, 9}));
    EXPECT_FALSE(g_run.samples.front().exists) << "nothing before the first drawing";
    EXPECT_FALSE(g_run.samples.back().exists) << "the key's end takes the system away";
    EXPECT_EQ(ParticleSystem_Stats(nullptr, nullptr), 0) << "no system outlives the run";

    // The element at (10, 20) and the track at (40, 12) put the system at
    // (50, 32): particles stand within 3 pixels of it, 8 pixels across.
    ASSERT_EQ(g_run.frame.size(), size_t(kWidth) * kHeight * 4) << "the window's frame could not be read";
    int inside = 0, outside = 0, green = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t c = FramePixel(g_run.frame, kWidth, x, y);
            const bool lit = (c & 0xFF) > 24 || ((c >> 8) & 0xFF) > 24 || ((c >> 16) & 0xFF) > 24;
            if (!lit) continue;
            const bool near = x >= 50 - 8 && x <= 50 + 8 && y >= 32 - 8 && y <= 32 + 8;
            (near ? inside : outside) += 1;
            if (near && NearColour(c, kGreen)) ++green;
        }
    EXPECT_GT(inside, 40) << "the particles show about the track's place";
    EXPECT_EQ(outside, 0) << "nothing is drawn elsewhere";
    EXPECT_GT(green, 40) << "in the asset's colour";
}

TEST_F(SequenceParticleRunTest, DestroyingTheSequenceTakesItsSystemAway) {
    g_run.onStep = [](CInstance* self) {
        if (g_run.steps == 2) Call(self, "layer_sequence_destroy", {RValue(g_run.element)});
    };
    ASSERT_EQ(Run(), 0);
    ASSERT_GE(g_run.system, 0);
    ASSERT_GE(g_run.samples.size(), 3u);
    EXPECT_TRUE(g_run.samples[1].exists) << "the key still plays when the sequence goes";
    for (size_t i = 2; i < g_run.samples.size(); ++i)
        EXPECT_FALSE(g_run.samples[i].exists) << "step " << i + 1;
}

// A script destroys the track's system while its key plays and makes one of
// its own, which takes the freed slot: the sequence leaves that one alone,
// and it outlives the key.
TEST_F(SequenceParticleRunTest, ASystemInTheSlotTheTracksSystemLeftIsNotTheSequences) {
    g_run.onStep = [](CInstance* self) {
        if (g_run.steps != 2) return;
        Call(self, "part_system_destroy", {SystemRef(g_run.system)});
        Call(self, "part_system_create");
    };
    ASSERT_EQ(Run(), 0);
    ASSERT_GE(g_run.system, 0);
    ASSERT_GE(g_run.samples.size(), 6u);
    for (size_t i = 2; i < g_run.samples.size(); ++i) {
        EXPECT_TRUE(g_run.samples[i].exists) << "step " << i + 1 << ": the script's system is still there";
        EXPECT_EQ(g_run.samples[i].particles, 0) << "step " << i + 1 << ": the sequence does not stream into it";
    }
    ParticleSystem_DestroyAll();
}

TEST_F(SequenceParticleRunTest, ANewAssetAtAKeyBoundaryReplacesTheTracksSystem) {
    // ps_glow over [0, 3), ps_ember over [3, 6), then nothing.
    g_keys = {{0, 3, 0}, {3, 3, 1}};
    g_run.lastStep = 9;
    ASSERT_EQ(Run(), 0);
    std::vector<std::vector<std::pair<int32_t, int32_t>>> seen;
    for (const Sample& s : g_run.samples) seen.push_back(s.systems);
    // Made at the first drawing (head 1); the drawing at head 3 puts the
    // ember system in the glow's place, the one at head 6 ends it.
    const std::vector<std::pair<int32_t, int32_t>> none, glow{{0, 0}}, ember{{0, 1}};
    const std::vector<std::vector<std::pair<int32_t, int32_t>>> expected{none,  glow,  glow, ember, ember,
                                                                          ember, none,  none, none};
    EXPECT_EQ(seen, expected);
}

TEST_F(SequenceParticleRunTest, ALoopingSequenceBurstsItsTracksSystemAgainAtEachWrap) {
    // One key over the whole looping sequence of 4 frames: the same system
    // plays on, and each time the head wraps its burst comes again.
    g_keys = {{0, 4, 2}};
    g_length = 4;
    g_loopmode = 1;
    g_run.lastStep = 9;
    ASSERT_EQ(Run(), 0);
    std::vector<double> counts;
    for (const Sample& s : g_run.samples) counts.push_back(s.particles);
    // Made with its burst at the first drawing (head 1); the head wraps to
    // 0 in the fourth and the eighth step. No system before the first drawing.
    EXPECT_EQ(counts, (std::vector<double>{-1, 2, 2, 4, 4, 4, 4, 6, 6}));
}

}  // namespace
