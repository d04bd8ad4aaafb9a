// Whole runs of a packed game whose room layers carry the program's own
// filters, packed from its game data as the packer packs them: a tint on one
// layer, set up from the room data and then changed, switched off and on by
// the game's step event; and a pixelating filter layer that works on
// everything drawn below it; a script effect's own struct called around its
// layer; an effect a script makes, with the texture debug messages on. What
// the window presents is read back.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <json-c/json.h>

#include "platform/gpu.h"
#include "runtime/draw/effects.h"
#include "runtime/core/instance.h"
#include "runtime/core/js_object.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/script.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_effects.h"
#include "tools/packgame/manifest_sprites.h"
#include "tools/packgame/png_pixels.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kWidth = 64, kHeight = 48;
constexpr uint32_t kBlue = 0xFF0000, kWhite = 0xFFFFFF, kGreen = 0x00FF00, kMagenta = 0xFF00FF, kRed = 0x0000FF;

struct RunState {
    int steps = 0;
    int lastStep = 4;
    std::vector<std::vector<uint8_t>> frames;  // the frame read at each step from the second on
    std::function<void(CInstance*, int)> onStep;
} g_run;

void OnStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_run.steps;
    if (g_run.steps >= 2) {
        std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 4, 0);
        if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, frame.data())) frame.clear();
        g_run.frames.push_back(std::move(frame));
    }
    if (g_run.onStep) g_run.onStep(self, g_run.steps);
    if (g_run.steps == g_run.lastStep) g_NewRoom = ROOM_CHANGE_END_GAME;
}

// A script effect's constructor: its struct records every call of its
// members with the layer id it was given.
std::vector<std::string> g_effectCalls;
template <int Which>
void Record(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    static const char* const kNames[] = {"layer_begin", "layer_end", "step", "room_start"};
    std::string call = kNames[Which];
    if (argc > 0) call += " " + std::to_string(RValue_ToInt32(&args[0]));
    g_effectCalls.push_back(call);
}
RValue& ConstructWobble(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    auto* made = reinterpret_cast<QVObjectBase*>(self);
    const NativeBuiltinFn kMembers[] = {Record<0>, Record<1>, Record<2>, Record<3>};
    const char* const kNames[] = {"layer_begin", "layer_end", "step", "room_start"};
    for (int i = 0; i < 4; ++i) made->SetMemberObject(kNames[i], JS_NewNativeFunction(kMembers[i], 1, false), 7);
    return result;
}

NameIdRecord g_wobbleRef{"kxl_Script__effect_wobble", 0};
const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_keeper_Step_0", Code_EventAsEntry(OnStep), nullptr},
    {"kxl_Script__effect_wobble", ConstructWobble, &g_wobbleRef},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 2, kNoRecords, kNoRecords, kEntries, nullptr};

constexpr int32_t kKeeper = 100001;

class EffectRunTest : public ProgramRunTest {
protected:
    EffectRunTest() : ProgramRunTest("effect_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_run = RunState{};
    }

    // Sprites 0 white and 1 red (16 x 16); the keeper on the layer "Keeper";
    // the test's layers; the program's own shaders and filter definitions
    // from its game data.
    std::string PackGame(std::vector<RoomLayerSource> layers, std::vector<ExtensionPackageSource> packages = {}) {
        PutPng("white.png", SolidPng(16, 16, kWhite));
        PutPng("red.png", SolidPng(16, 16, kRed));
        GameHeader header = WindowHeader("effects", kWidth, kHeight);
        RoomRecord room = PlainRoom("rm_effects", kWidth, kHeight, 0);
        room.instances = {InstanceOf(0, kKeeper)};
        RoomLayerSource keeper = Layer("Keeper", 1, RoomLayerKind::Instances, 500);
        keeper.instances = {kKeeper};
        layers.push_back(keeper);
        room.layers = std::move(layers);
        std::vector<RoomRecord> rooms{room};
        std::vector<ObjectSource> objects{ObjectFromSpec({"obj_keeper", {{3, 0, 0}}})};
        ManifestPack pack;
        BeginPack(pack, RunDir(), header, objects, rooms);
        // The constructor of the script effect "_effect_wobble" (bit 31: a constructor).
        std::vector<ScriptSource> scripts{{true, "kxl_Script__effect_wobble", 0x80000000u | 1}};
        Pack_SCPT(pack.writer, scripts);
        json_object* sprites = json_tokener_parse(R"([{"name": "spr_white", "frames": ["white.png"]},
            {"name": "spr_red", "frames": ["red.png"]}])");
        Manifest_PackSprites(sprites, pack);
        json_object_put(sprites);
        Pack_TPAG(pack.writer, pack.entries);
        Pack_TXTR(pack.writer, pack.pages);
        // The shaders and effects exactly as the program's game data lists them.
        pack.folder = ORVENA_GAMEDATA_DIR;
        std::ifstream in(fs::path(ORVENA_GAMEDATA_DIR) / "game.json");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        json_object* game = json_tokener_parse(text.c_str());
        json_object *shaders = nullptr, *effects = nullptr;
        json_object_object_get_ex(game, "shaders", &shaders);
        json_object_object_get_ex(game, "effects", &effects);
        Manifest_PackShaders(shaders, pack);
        Manifest_PackEffects(effects, pack);
        json_object_put(game);
        if (!packages.empty()) Pack_EXTN(pack.writer, packages);
        return WriteGame(pack.writer.Finish(), "effects.win");
    }

    int Run(std::vector<RoomLayerSource> layers, std::vector<ExtensionPackageSource> packages = {}) {
        std::string game = PackGame(std::move(layers), std::move(packages));
        g_effectCalls.clear();
        Runtime_InstallAll();
        const int code = RunArguments({"-game", game, "-noaudio"});
        for (const std::string& error : g_capturedErrors) ADD_FAILURE() << error;
        return code;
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
    static RoomLayerSource BlueBackground() {
        RoomLayerSource background = Layer("Background", 10, RoomLayerKind::Background, 400);
        background.background.colour = 0xFF000000u | kBlue;
        return background;
    }

    void Check(size_t frame, const std::vector<PixelExpect>& expectations) {
        ASSERT_LT(frame, g_run.frames.size());
        CheckPixels(g_run.frames[frame], kWidth, kHeight, expectations);
    }
};

TEST_F(EffectRunTest, ATintFromTheRoomDataChangesOnlyItsLayerAndFollowsTheScript) {
    RoomLayerSource front = Layer("Front", 11, RoomLayerKind::Assets, 100);
    front.sprites = {SpriteAt(0, 8, 8)};
    front.effectType = "_filter_tint";
    front.effectEnabled = true;
    // Green: "#AABBGGRR".
    front.properties = {{1, "g_TintCol", "#FF00FF00"}};
    RoomLayerSource plain = Layer("Plain", 12, RoomLayerKind::Assets, 200);
    plain.sprites = {SpriteAt(0, 40, 8)};
    // The frame read at step n was drawn after step n - 1; a change of the
    // enable flag reaches the drawing at the next step's layer-effects pass.
    g_run.lastStep = 7;
    static std::vector<int32_t> s_poolSizes;
    s_poolSizes.clear();
    g_run.onStep = [](CInstance* self, int step) {
        s_poolSizes.push_back(EffectsManager_PoolSize());
        if (step == 2) {
            RValue fx = Call(self, "layer_get_fx", {Text("Front")});
            Call(self, "fx_set_parameter", {fx, Text("g_TintCol"), RValue(1.0), RValue(0.0), RValue(1.0), RValue(1.0)});
        }
        if (step == 3) Call(self, "layer_enable_fx", {Text("Front"), RValue(false)});
        if (step == 5) Call(self, "layer_enable_fx", {Text("Front"), RValue(true)});
    };
    ASSERT_EQ(Run({BlueBackground(), front, plain}), 0);
    ASSERT_EQ(g_run.frames.size(), 6u);
    Check(0, {
                 {12, 12, kGreen, "the tinted layer's sprite"},
                 {12, 36, kBlue, "below it, the background the tinted layer leaves alone"},
                 {30, 12, kBlue, "beside it, the background"},
                 {44, 12, kWhite, "the sprite of the layer without an effect"},
             });
    Check(1, {{12, 12, kMagenta, "the tint the step event set"}, {44, 12, kWhite, "the other layer"}});
    Check(3, {{12, 12, kWhite, "the layer with its effect switched off"}, {12, 36, kBlue, "the background"}});
    Check(5, {{12, 12, kMagenta, "the effect switched on again"}});
    // One temporary surface serves every frame; unused through frames 4 and
    // 5 it is freed at step 6, and frame 6 takes a new one.
    EXPECT_EQ(s_poolSizes, (std::vector<int32_t>{0, 1, 1, 1, 1, 0, 1}));
}

// A game whose extension names a shut-down function it lacks ends before
// the reset after a game, its effect state untouched; the next game in the
// same process still sets up its layers' effects (the tint shows), steps a
// pool of its own, and its end lets go of nothing the first game had.
TEST_F(EffectRunTest, AGameEndedWithoutItsShutDownFunctionLeavesNoEffectStateToTheNext) {
    RoomLayerSource front = Layer("Front", 11, RoomLayerKind::Assets, 100);
    front.sprites = {SpriteAt(0, 8, 8)};
    front.effectType = "_filter_tint";
    front.effectEnabled = true;
    front.properties = {{1, "g_TintCol", "#FF00FF00"}};
    ExtensionPackageSource package;
    package.present = true;
    package.identifier = "ending";
    package.name = "Ending";
    package.version = "1.0.0";
    ExtensionFileSource file;
    file.fileName = "ending.kxl";
    file.finalFunction = "not_there";
    package.files = {file};
    g_run.lastStep = 3;
    Run({BlueBackground(), front}, {package});
    ASSERT_EQ(g_run.frames.size(), 2u);
    Check(1, {{12, 12, kGreen, "the first game's tinted sprite"}});
    bool missed = false;
    for (const CapturedLine& line : g_capturedLines)
        missed |= line.text.find("Could not locate finalization function not_there") != std::string::npos;
    EXPECT_TRUE(missed) << "the game's end found its shut-down function";
    // The first game's temporary surface went with its device.
    EXPECT_EQ(EffectsManager_PoolSize(), 0);

    g_run = RunState{};
    g_run.lastStep = 3;
    static std::vector<int32_t> s_poolSizes;
    s_poolSizes.clear();
    g_run.onStep = [](CInstance*, int) { s_poolSizes.push_back(EffectsManager_PoolSize()); };
    ASSERT_EQ(Run({BlueBackground(), front}), 0);
    ASSERT_EQ(g_run.frames.size(), 2u);
    Check(0, {{12, 12, kGreen, "the second game's tinted sprite"}, {12, 36, kBlue, "the background"}});
    Check(1, {{12, 12, kGreen, "the tint a frame later"}});
    EXPECT_EQ(s_poolSizes, (std::vector<int32_t>{0, 1, 1}));
}

TEST_F(EffectRunTest, AFilterLayerPixelatesEverythingDrawnBelowIt) {
    // The red sprite covers the centre of the first 16 x 16 cell only.
    RoomLayerSource below = Layer("Below", 11, RoomLayerKind::Assets, 300);
    below.sprites = {SpriteAt(1, 4, 4)};
    RoomLayerSource filter = Layer("filter_pixels", 12, RoomLayerKind::Effect, 200);
    filter.effectType = "_filter_pixelate";
    filter.effectEnabled = true;
    filter.properties = {{0, "g_CellSize", "16"}};
    RoomLayerSource above = Layer("Above", 13, RoomLayerKind::Assets, 100);
    above.sprites = {SpriteAt(0, 36, 4)};
    g_run.lastStep = 2;
    ASSERT_EQ(Run({BlueBackground(), below, filter, above}), 0);
    ASSERT_EQ(g_run.frames.size(), 1u);
    Check(0, {
                 {1, 1, kRed, "the cell's corner, taking its centre's colour"},
                 {14, 14, kRed, "the cell's far corner"},
                 {18, 2, kBlue, "the next cell"},
                 {4, 30, kBlue, "the cell below"},
                 {38, 6, kWhite, "the layer above the filter, drawn sharp"},
                 {34, 6, kBlue, "beside the sharp sprite"},
             });
}

TEST_F(EffectRunTest, ScriptsMakeAnEffectAndPutItOnALayerWithTextureMessagesOn) {
    RoomLayerSource front = Layer("Front", 11, RoomLayerKind::Assets, 100);
    front.sprites = {SpriteAt(0, 8, 8)};
    front.effectEnabled = true;
    g_run.lastStep = 3;
    g_run.onStep = [](CInstance* self, int step) {
        if (step != 1) return;
        Call(self, "texture_debug_messages", {RValue(2.0)});
        RValue fx = Call(self, "fx_create", {Text("_filter_tint")});
        ASSERT_EQ(fx.Kind(), uint32_t(VALUE_STRUCT));
        Call(self, "fx_set_parameter", {fx, Text("g_TintCol"), RValue(1.0), RValue(0.0), RValue(0.0), RValue(1.0)});
        Call(self, "fx_set_single_layer", {fx, RValue(true)});
        Call(self, "layer_set_fx", {Text("Front"), fx});
    };
    ASSERT_EQ(Run({BlueBackground(), front}), 0);
    ASSERT_EQ(g_run.frames.size(), 2u);
    Check(0, {{12, 12, kRed, "the layer's sprite, tinted red"}, {12, 36, kBlue, "the background untouched"}});
    // texture_debug_messages(2) reports the textures without a group too, on the runner console.
    bool unpacked = false;
    for (const CapturedLine& line : g_capturedLines)
        unpacked |= line.console == HostConsole::Runner &&
                    line.text.rfind("Texture unpacked - Group: None, Texture ID: ", 0) == 0;
    EXPECT_TRUE(unpacked) << "no texture reported as it was made";
}

TEST_F(EffectRunTest, AScriptEffectLayersStructIsCalledAroundItsLayerAndEachStep) {
    // No effect data: the name makes it a script effect whose constructor is "_" + the name.
    RoomLayerSource wobble = Layer("effect_wobble", 11, RoomLayerKind::Assets, 100);
    wobble.sprites = {SpriteAt(0, 8, 8)};
    wobble.effectEnabled = true;
    g_run.lastStep = 2;
    ASSERT_EQ(Run({BlueBackground(), wobble}), 0);
    const std::vector<std::string> expected = {"room_start", "step", "layer_begin 11", "layer_end 11", "step"};
    // A frame may be drawn twice (the window made to the room's size after
    // an earlier game's shows it again): the layer's calls pair off each time.
    std::vector<std::string> calls;
    for (const std::string& call : g_effectCalls) {
        const size_t n = calls.size();
        if (call == "layer_end 11" && n >= 2 && calls[n - 1] == "layer_begin 11" && calls[n - 2] == "layer_end 11") {
            calls.pop_back();
            continue;
        }
        calls.push_back(call);
    }
    ASSERT_GE(calls.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 5), expected);
    // The layer still draws as it is: a script effect draws nothing of its own.
    Check(0, {{12, 12, kWhite, "the script effect's layer"}});
}

}  // namespace
