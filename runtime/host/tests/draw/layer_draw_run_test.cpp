// Whole runs of a packed game whose room stands on layers: a background
// layer, a tilemap layer, an instance layer whose instances draw their
// sprites and an asset layer with a sprite element, drawn deepest first;
// a hidden layer that draws nothing; layers of equal depth; layer scripts
// around a layer's drawing; and a frame that survives a layer destroyed in
// its own begin script and an instance moved to another layer by its draw
// event. What the window presents is read back.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <json-c/json.h>

#include "platform/gpu.h"
#include "runtime/core/instance.h"
#include "runtime/core/js_object.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/script.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_backgrounds.h"
#include "tools/packgame/manifest_sprites.h"
#include "tools/packgame/png_pixels.h"

namespace {

constexpr int32_t kWidth = 128, kHeight = 96;
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kYellow = 0x00FFFF, kWhite = 0xFFFFFF;

struct RunState {
    int steps = 0;
    std::vector<uint8_t> frame;
    std::function<void(CInstance*)> onStep, onDraw;
    std::vector<std::string> calls;  // layer scripts and draw events, in order, of the frame read
} g_run;

void OnStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_run.steps;
    if (g_run.onStep) g_run.onStep(self);
    if (g_run.steps == 2) g_run.calls.clear();
    if (g_run.steps == 3) {
        g_run.frame.assign(size_t(kWidth) * kHeight * 4, 0);
        if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, g_run.frame.data())) g_run.frame.clear();
        g_NewRoom = ROOM_CHANGE_END_GAME;
    }
}
void OnDraw(CInstance* self, CInstance*, CCode*, RValue*) {
    g_run.calls.push_back("draw " + std::to_string(self->m_id));
    if (g_run.onDraw) g_run.onDraw(self);
    Call(self, "draw_self");
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_keeper_Step_0", Code_EventAsEntry(OnStep), nullptr},
    {"kxl_Object_obj_drawn_Draw_0", Code_EventAsEntry(OnDraw), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 2, kNoRecords, kNoRecords, kEntries, nullptr};

// Instance ids of the room.
constexpr int32_t kKeeper = 100001, kFirst = 100002, kSecond = 100003;

class LayerDrawRunTest : public ProgramRunTest {
protected:
    LayerDrawRunTest() : ProgramRunTest("layer_draw_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_run = RunState{};
    }

    // Sprites 0 red, 1 green, 2 blue (16 x 16) and a yellow tileset of
    // 16 x 16 tiles (tile 1 yellow); the keeper (no sprite, on the instance
    // layer), obj_drawn showing sprite 0 with a draw event at (40, 16)
    // and (48, 48); the layers the test gives.
    std::string PackGame(std::vector<RoomLayerSource> layers) {
        PutPng("red.png", SolidPng(16, 16, kRed));
        PutPng("green.png", SolidPng(16, 16, kGreen));
        PutPng("blue.png", SolidPng(16, 16, kBlue));
        PngPixels tiles = SolidPng(32, 16, kYellow);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) tiles.rgba[(size_t(y) * 32 + size_t(x)) * 4 + 3] = 0;
        PutPng("tiles.png", tiles);

        GameHeader header = WindowHeader("layered", kWidth, kHeight);
        RoomRecord room = PlainRoom("rm_layers", kWidth, kHeight, 0);
        RoomInstanceEntry keeper = InstanceOf(0, kKeeper), first = InstanceOf(1, kFirst), second = InstanceOf(1, kSecond);
        first.x = 40, first.y = 16;
        second.x = 48, second.y = 48;
        room.instances = {keeper, first, second};
        room.layers = std::move(layers);
        std::vector<RoomRecord> rooms{room};
        ObjectSource keeperObject = ObjectFromSpec({"obj_keeper", {{3, 0, 0}}});
        ObjectSource drawn = ObjectFromSpec({"obj_drawn", {{8, 0, 1}}});
        drawn.visible = true;
        drawn.spriteWord = 0;
        std::vector<ObjectSource> objects{keeperObject, drawn};
        ManifestPack pack;
        BeginPack(pack, RunDir(), header, objects, rooms);
        json_object* sprites = json_tokener_parse(R"([{"name": "spr_red", "frames": ["red.png"]},
            {"name": "spr_green", "frames": ["green.png"]}, {"name": "spr_blue", "frames": ["blue.png"]}])");
        Manifest_PackSprites(sprites, pack);
        json_object_put(sprites);
        json_object* backgrounds = json_tokener_parse(R"([{"name": "ts_yellow", "image": "tiles.png",
            "tileset": {"tileWidth": 16, "tileHeight": 16, "border": 2}}])");
        Manifest_PackBackgrounds(backgrounds, pack);
        json_object_put(backgrounds);
        Pack_TPAG(pack.writer, pack.entries);
        Pack_TXTR(pack.writer, pack.pages);
        return WriteGame(pack.writer.Finish(), "layered.win");
    }

    int Run(std::vector<RoomLayerSource> layers) {
        std::string game = PackGame(std::move(layers));
        Runtime_InstallAll();
        return RunArguments({"-game", game, "-noaudio"});
    }

    static RoomLayerSource Layer(const char* name, int32_t id, RoomLayerKind kind, int32_t depth) {
        RoomLayerSource layer;
        layer.name = name;
        layer.id = id;
        layer.kind = int32_t(kind);
        layer.depth = depth;
        return layer;
    }
    static RoomLayerSpriteSource SpriteAt(int32_t sprite, int32_t x, int32_t y) {
        RoomLayerSpriteSource s;
        s.name = "sprite";
        s.index = sprite, s.x = x, s.y = y;
        return s;
    }
    // Background (blue, tiled), tiles (yellow at cells (1, 1) and (2, 1)),
    // instances, and an asset layer with a green sprite at (56, 56).
    static std::vector<RoomLayerSource> FourLayers() {
        RoomLayerSource background = Layer("Background", 10, RoomLayerKind::Background, 400);
        background.background.sprite = 2;
        background.background.htiled = background.background.vtiled = true;
        RoomLayerSource tiles = Layer("Tiles", 11, RoomLayerKind::Tilemap, 300);
        tiles.tileset = 0, tiles.width = 8, tiles.height = 6;
        tiles.tileWords.assign(48, 0);
        tiles.tileWords[1 * 8 + 1] = 1;
        tiles.tileWords[1 * 8 + 2] = 1;
        RoomLayerSource instances = Layer("Instances", 12, RoomLayerKind::Instances, 200);
        instances.instances = {kKeeper, kFirst, kSecond};
        RoomLayerSource assets = Layer("Assets", 13, RoomLayerKind::Assets, 100);
        assets.sprites = {SpriteAt(1, 56, 56)};
        return {background, tiles, instances, assets};
    }

    static uint32_t At(int32_t x, int32_t y) { return FramePixel(g_run.frame, kWidth, x, y); }
    using Expect = PixelExpect;
    void Check(const std::vector<Expect>& expectations) { CheckPixels(g_run.frame, kWidth, kHeight, expectations); }
};

TEST_F(LayerDrawRunTest, TheRoomsLayersDrawDeepestFirst) {
    std::vector<RoomLayerSource> layers = FourLayers();
    // A hidden layer in front of everything would cover the whole room.
    RoomLayerSource hidden = Layer("Hidden", 14, RoomLayerKind::Background, 0);
    hidden.visible = false;
    hidden.background.sprite = 0;
    hidden.background.htiled = hidden.background.vtiled = true;
    layers.push_back(hidden);
    ASSERT_EQ(Run(layers), 0);
    ASSERT_EQ(g_run.steps, 3);
    Check({
        {4, 4, kBlue, "the background layer, tiled"},
        {100, 80, kBlue, "the background layer far from its origin"},
        {20, 20, kYellow, "the tilemap over the background"},
        {36, 20, kYellow, "the tilemap's second tile"},
        {44, 20, kRed, "the first instance over the tilemap"},
        {52, 52, kRed, "the second instance"},
        {60, 60, kGreen, "the sprite element over the second instance"},
        {70, 70, kGreen, "the sprite element"},
    });
}

TEST_F(LayerDrawRunTest, OfLayersOfEqualDepthTheFirstOfTheRoomsListIsInFront) {
    // Two asset layers at depth 100, both with a sprite at (56, 56): the red
    // one comes first in the room's data and shows in front.
    std::vector<RoomLayerSource> layers = FourLayers();
    RoomLayerSource front = Layer("Front", 15, RoomLayerKind::Assets, 100);
    front.sprites = {SpriteAt(0, 56, 56)};
    layers.insert(layers.begin(), front);
    ASSERT_EQ(Run(layers), 0);
    Check({{60, 60, kRed, "the first layer of equal depth"}, {20, 20, kYellow, "the tilemap"}});
}

TEST_F(LayerDrawRunTest, LayerScriptsRunAroundTheirLayerAndADestroyedLayerEndsItsOwnWalk) {
    // The instance layer's begin script records itself and, in the frame
    // read, destroys the asset layer while the walk stands before it; a
    // layer the script makes meanwhile draws from the next frame on.
    std::vector<RoomLayerSource> layers = FourLayers();
    g_run.onStep = [](CInstance* self) {
        if (g_run.steps != 1) return;
        CScriptRef* begin = JS_NewNativeFunction(
            [](RValue&, CInstance* s, CInstance*, int, RValue*) {
                g_run.calls.push_back("begin");
                if (g_run.steps == 2) {
                    Call(s, "layer_destroy", {RValue(13.0)});
                    RValue made = Call(s, "layer_create", {RValue(50.0), Text("Made")});
                    Call(s, "layer_sprite_create", {made, RValue(96.0), RValue(0.0), RValue(0.0)});
                }
            },
            0, false);
        RValue script;
        script.pObj = begin;
        script.flags = 0;
        script.kind = VALUE_STRUCT;
        Call(self, "layer_script_begin", {RValue(12.0), script});
    };
    ASSERT_EQ(Run(layers), 0);
    ASSERT_EQ(g_run.steps, 3);
    // The frame read: the begin script runs before the layer's draw events,
    // and each instance draws once however often the script destroyed and
    // made layers under the walk.
    const std::string first = "draw " + std::to_string(kFirst);
    auto drawn = std::find(g_run.calls.begin(), g_run.calls.end(), first);
    ASSERT_NE(drawn, g_run.calls.end());
    EXPECT_NE(std::find(g_run.calls.begin(), drawn, "begin"), drawn) << "begin runs before the layer draws";
    EXPECT_EQ(std::count(g_run.calls.begin(), g_run.calls.end(), first), 1);
    Check({
        {60, 60, kRed, "the destroyed asset layer's sprite is gone"},
        {100, 4, kRed, "the layer made by the script draws"},
        {44, 20, kRed, "the instances still draw"},
    });
}

TEST_F(LayerDrawRunTest, AnInstanceMovedToAnotherLayerByItsDrawEvent) {
    // The first instance moves itself behind the tilemap while it draws; the
    // frame goes on, and from then on the tiles cover it.
    std::vector<RoomLayerSource> layers = FourLayers();
    g_run.onDraw = [](CInstance* self) {
        if (self->m_id != kFirst || g_run.steps != 1) return;
        RValue behind = Call(self, "layer_create", {RValue(350.0), Text("Behind")});
        Call(self, "layer_add_instance", {behind, RValue(double(kFirst))});
    };
    ASSERT_EQ(Run(layers), 0);
    ASSERT_EQ(g_run.steps, 3);
    Check({
        {44, 20, kYellow, "the tile now covers the moved instance"},
        {52, 20, kRed, "where no tile is the instance still shows"},
        {52, 52, kRed, "the other instance draws as before"},
    });
}

}  // namespace
