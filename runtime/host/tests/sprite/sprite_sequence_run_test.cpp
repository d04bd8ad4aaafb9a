// A sprite that carries its own sequence, in a whole run: its frames track
// (keys of unequal lengths, at 30 frames a second in a 60-step game) sets the
// pace of an instance showing it, of a sprite element and of a sequence's
// graphic track, rather than the sprite's own speed; what is drawn follows
// the keys; the sequence's broadcast key reaches the broadcast event as a
// "sprite event" in the step that crossed it, once for each of the three.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "runtime/core/instance.h"
#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/script.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_json.h"
#include "tools/packgame/manifest_sprites.h"

namespace {

constexpr int32_t kWidth = 96, kHeight = 32;
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

struct Seen {
    int steps = 0;
    double spriteElement = -1;
    std::vector<double> instanceImages, elementImages;
    std::vector<std::vector<uint32_t>> drawn;  // per step: instance, element, graphic track
    std::vector<std::string> messages;         // "<step>:<message>:<event_type>"
    std::set<double> owners;
    double selfId = -1;
    int setIndexAt = -1;  // the step at which a script sets image_index to 2
    const char* shown = "seq_show";  // the sequence the element plays
    std::vector<double> afterSet;
    double elementIndexSet = -1;  // what layer_sprite_index stored
} g_run;

double Number(const RValue& value) {
    return RValue_ToReal(&value);
}

void OnCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    g_run.selfId = self->m_id;
    Call(self, "layer_create", {RValue(0.0), Text("Shown")});
    g_run.spriteElement =
        Number(Call(self, "layer_sprite_create", {Text("Shown"), RValue(40.0), RValue(8.0), RValue(0.0)}));
    Call(self, "layer_sequence_create", {Text("Shown"), RValue(72.0), RValue(8.0), Text(g_run.shown)});
}

void OnStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_run.steps;
    g_run.instanceImages.push_back(self->m_imageIndex);
    g_run.elementImages.push_back(Number(Call(self, "layer_sprite_get_index", {RValue(g_run.spriteElement)})));
    std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 4);
    std::vector<uint32_t> seen;
    if (PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, frame.data()))
        for (int32_t x : {12, 44, 76}) seen.push_back(FramePixel(frame, kWidth, x, 12));
    g_run.drawn.push_back(seen);
    if (g_run.steps == g_run.setIndexAt) {
        self->m_imageIndex = 2;
        // Four keys on: 4.25 counts as 1.25, a quarter into the second key (1 to 4).
        Call(self, "layer_sprite_index", {RValue(g_run.spriteElement), RValue(4.25)});
        g_run.elementIndexSet = Number(Call(self, "layer_sprite_get_index", {RValue(g_run.spriteElement)}));
    }
    if (g_run.setIndexAt > 0 && g_run.steps > g_run.setIndexAt) g_run.afterSet.push_back(self->m_imageIndex);
    if (g_run.steps == 12) g_NewRoom = ROOM_CHANGE_END_GAME;
}

void OnBroadcast(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue data;
    Variable_BuiltIn_Get(self, Variable_BuiltIn_Find("event_data"), INT32_MIN, &data);
    const std::string message = Call(self, "ds_map_find_value", {data, Text("message")}).CStrOrEmpty();
    const std::string type = Call(self, "ds_map_find_value", {data, Text("event_type")}).CStrOrEmpty();
    g_run.owners.insert(Number(Call(self, "ds_map_find_value", {data, Text("element_id")})));
    g_run.messages.push_back(std::to_string(g_run.steps) + ":" + message + ":" + type);
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_walker_Create_0", Code_EventAsEntry(OnCreate), nullptr},
    {"kxl_Object_obj_walker_Step_0", Code_EventAsEntry(OnStep), nullptr},
    {"kxl_Object_obj_walker_Other_76", Code_EventAsEntry(OnBroadcast), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 3, kNoRecords, kNoRecords, kEntries, nullptr};

class SpriteSequenceRunTest : public ProgramRunTest {
protected:
    SpriteSequenceRunTest() : ProgramRunTest("sprite_sequence_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_run = Seen{};
    }

    // spr_walk: red, green and blue frames; its sequence loops over 6 frames
    // at 30 a second, showing image 0 for 1 frame, 1 for 3 and 2 for 2, with
    // a broadcast "step" at frame 2. The sprite's own speed is 1 a step.
    // seq_show plays it on a graphic track at 60 frames a second.
    std::string PackGame() {
        for (auto [name, colour] : {std::pair{"red.png", kRed}, {"green.png", kGreen}, {"blue.png", kBlue}})
            PutPng(name, SolidPng(8, 8, colour));
        GameHeader header = WindowHeader("sprite_sequence_run", kWidth, kHeight);
        RoomRecord room = PlainRoom("rm_walk", kWidth, kHeight, 0);
        RoomInstanceEntry walker;
        walker.x = walker.y = 8;
        room.instances = {walker};
        ObjectSource object = ObjectFromSpec({"obj_walker", {{0, 0, 0}, {3, 0, 1}, {7, 76, 2}}});
        object.visible = true;
        object.spriteWord = 0;
        std::vector<RoomRecord> rooms{room};
        std::vector<ObjectSource> objects{object};
        ManifestPack pack;
        BeginPack(pack, RunDir(), header, objects, rooms);
        json_object* sprites = json_tokener_parse(R"([{"name": "spr_walk",
            "frames": ["red.png", "green.png", "blue.png"],
            "sequence": {"name": "spr_walk", "length": 6, "playbackSpeed": 30, "playbackSpeedType": 0,
                         "loopmode": 1,
                         "messages": [{"frame": 2, "events": ["step"]}],
                         "tracks": [{"kind": "SpriteFramesTrack", "name": "frames",
                                     "keyframes": [{"frame": 0, "length": 1, "value": 0},
                                                   {"frame": 1, "length": 3, "value": 1},
                                                   {"frame": 4, "length": 2, "value": 2}]}]}}])");
        Manifest_PackSprites(sprites, pack);
        json_object_put(sprites);
        // seq_fast: the same with an image_speed track of 2 under the graphic track.
        std::vector<SequenceSource> sequences(2);
        for (int i = 0; i < 2; ++i) {
            SequenceSource& s = sequences[size_t(i)];
            s.present = true;
            s.name = i == 0 ? "seq_show" : "seq_fast";
            s.length = 100;
            s.playbackSpeed = 60;
            SeqTrackSource graphic;
            graphic.modelName = "KXGraphicTrack";
            graphic.name = "walk";
            SeqKeyframeSource k;
            k.length = 100;
            SeqChannelSource sprite;
            sprite.a = 0;
            k.channels = {sprite};
            graphic.keyframes = {k};
            if (i == 1) {
                SeqTrackSource speed;
                speed.modelName = "KXRealTrack";
                speed.name = "image_speed";
                speed.subType = 17;
                SeqKeyframeSource two;
                two.length = 100;
                SeqChannelSource value;
                value.value = 2;
                value.c = -1;  // no curve
                two.channels = {value};
                speed.keyframes = {two};
                graphic.tracks = {speed};
            }
            s.tracks = {graphic};
        }
        Pack_SEQN(pack.writer, sequences);
        Pack_TPAG(pack.writer, pack.entries);
        Pack_TXTR(pack.writer, pack.pages);
        return WriteGame(pack.writer.Finish(), "game.win");
    }

    int RunIt(const std::string& game) {
        Runtime_InstallAll();
        return RunArguments({"-game", game, "-noaudio"});
    }
};

uint32_t Colour(double image) {
    return image == 0 ? kRed : image == 1 ? kGreen : kBlue;
}

// The image spr_walk's frame keys give at a position of its looping sequence.
double KeyImage(double position) {
    const double at = std::fmod(position, 6.0);
    return at < 1 ? 0 : at < 4 ? 1 : 2;
}

TEST_F(SpriteSequenceRunTest, TheSpritesSequenceSetsThePaceTheImagesAndTheMessages) {
    ASSERT_EQ(RunIt(PackGame()), 0);

    // Half a frame a step: heads 0.5, 1, ... 5.5, then 6 wraps to 0.
    const std::vector<double> images{0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 0};
    EXPECT_EQ(g_run.instanceImages, images);
    EXPECT_EQ(g_run.elementImages, images);
    // What a step reads back was drawn at the end of the step before.
    ASSERT_EQ(g_run.drawn.size(), images.size());
    for (size_t step = 1; step < images.size(); ++step) {
        SCOPED_TRACE("step " + std::to_string(step + 1));
        ASSERT_EQ(g_run.drawn[step].size(), 3u);
        for (int shown = 0; shown < 3; ++shown)
            EXPECT_TRUE(NearColour(g_run.drawn[step][size_t(shown)], Colour(images[step - 1])))
                << "shown " << shown << ": " << std::hex << g_run.drawn[step][size_t(shown)];
    }
    // The head moving from 2 to 2.5 crosses the key: step 5, for the
    // instance, the sprite element and the graphic track's sequence.
    EXPECT_EQ(g_run.messages,
              (std::vector<std::string>(3, "5:step:sprite event")));
    EXPECT_EQ(g_run.owners.size(), 3u);
    EXPECT_TRUE(g_run.owners.count(g_run.selfId));
    EXPECT_TRUE(g_run.owners.count(g_run.spriteElement));
}

// image_index set by a script moves the playhead to that image's key (the
// index is two thirds through three images: the third key, at frame 4);
// layer_sprite_index puts a sprite element's head into the key it counts to.
TEST_F(SpriteSequenceRunTest, AnImageIndexSetByAScriptMovesThePlayheadToItsKey) {
    g_run.setIndexAt = 2;
    ASSERT_EQ(RunIt(PackGame()), 0);

    // From 4, half a frame a step: 4.5, 5, 5.5, 6 -> 0, 0.5, 1 ...
    EXPECT_EQ(g_run.afterSet, (std::vector<double>{2, 2, 2, 0, 0, 1, 1, 1, 1, 1}));
    // The element's head went to 1.75: 2.25, 2.75, 3.25, 3.75, then 4.25 in the third key.
    EXPECT_EQ(g_run.elementIndexSet, 1.25);
    const std::vector<double> element(g_run.elementImages.begin() + 2, g_run.elementImages.begin() + 7);
    EXPECT_EQ(element, (std::vector<double>{1, 1, 1, 1, 2}));
}

// An image_speed track of 2 runs the graphic track's sprite twice as fast:
// a whole frame of its sequence a step instead of half of one.
TEST_F(SpriteSequenceRunTest, AnImageSpeedTrackOfTwoDoublesTheGraphicTracksPace) {
    g_run.shown = "seq_fast";
    ASSERT_EQ(RunIt(PackGame()), 0);

    ASSERT_EQ(g_run.drawn.size(), 12u);
    std::vector<uint32_t> drawn, expected;
    for (size_t step = 1; step < g_run.drawn.size(); ++step) {
        ASSERT_EQ(g_run.drawn[step].size(), 3u);
        drawn.push_back(g_run.drawn[step][2]);
        // Drawn at the end of the step before, whose pass moved the head to
        // its number of frames; the sprite's sequence runs as many.
        expected.push_back(Colour(KeyImage(double(step))));
    }
    for (size_t i = 0; i < drawn.size(); ++i)
        EXPECT_TRUE(NearColour(drawn[i], expected[i])) << "step " << i + 2 << ": " << std::hex << drawn[i];
    // The instance and the sprite element keep their own pace.
    EXPECT_EQ(g_run.instanceImages, (std::vector<double>{0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 0}));
}

}  // namespace
