// Whole runs of a packed game whose room stands on layers: a background
// layer, a tilemap layer, an instance layer whose instances draw their
// sprites and an asset layer with a sprite element, drawn deepest first;
// a hidden layer that draws nothing; layers of equal depth; layer scripts
// around a layer's drawing; and a frame that survives a layer destroyed in
// its own begin script and an instance moved to another layer by its draw
// event; the draw end pass over instances some of whose objects have the
// event, with handlers that change what the rest of the walk meets; the
// dispatch each draw event of the layer's walk sees (its object, event and
// depth) whatever the handlers before it changed. What the window presents
// is read back.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <json-c/json.h>

#include "platform/gpu.h"
#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/core/js_object.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/script.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/game_object.h"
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
    std::function<void(CInstance*)> onStep, onDraw, onDrawEnd;
    std::vector<std::string> calls;  // layer scripts and draw events, in order, of the frame read
    // What each handler of the frame read saw of its dispatch, in order.
    std::vector<std::string> dispatches;
} g_run;

// The call with the event variables and the dispatch depth as they stand.
void NoteDispatch(const std::string& call) {
    g_run.dispatches.push_back(call + " object " + std::to_string(g_EventObject) + " type " +
                               std::to_string(g_EventType) + " number " + std::to_string(g_EventNumber) +
                               " depth " + std::to_string(Event_Depth()));
}

void OnStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_run.steps;
    if (g_run.onStep) g_run.onStep(self);
    if (g_run.steps == 2) g_run.calls.clear(), g_run.dispatches.clear();
    if (g_run.steps == 3) {
        g_run.frame.assign(size_t(kWidth) * kHeight * 4, 0);
        if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, g_run.frame.data())) g_run.frame.clear();
        g_NewRoom = ROOM_CHANGE_END_GAME;
    }
}
void OnDraw(CInstance* self, CInstance*, CCode*, RValue*) {
    g_run.calls.push_back("draw " + std::to_string(self->m_id));
    NoteDispatch("draw " + std::to_string(self->m_id));
    if (g_run.onDraw) g_run.onDraw(self);
    Call(self, "draw_self");
}

void OnDrawEnd(CInstance* self, CInstance*, CCode*, RValue*) {
    g_run.calls.push_back("end " + std::to_string(self->m_id));
    NoteDispatch("end " + std::to_string(self->m_id));
    if (g_run.onDrawEnd) g_run.onDrawEnd(self);
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_keeper_Step_0", Code_EventAsEntry(OnStep), nullptr},
    {"kxl_Object_obj_drawn_Draw_0", Code_EventAsEntry(OnDraw), nullptr},
    {"kxl_Object_obj_drawn_Draw_73", Code_EventAsEntry(OnDrawEnd), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 3, kNoRecords, kNoRecords, kEntries, nullptr};

// Instance ids of the room; the last two only where a test adds them.
constexpr int32_t kKeeper = 100001, kFirst = 100002, kSecond = 100003, kThird = 100004, kPlain = 100005;
constexpr int32_t kDrawEnd = 73;

class LayerDrawRunTest : public ProgramRunTest {
protected:
    LayerDrawRunTest() : ProgramRunTest("layer_draw_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_run = RunState{};
    }

    // Sprites 0 red, 1 green, 2 blue (16 x 16) and a yellow tileset of
    // 16 x 16 tiles (tile 1 yellow); the keeper (no sprite, on the instance
    // layer), obj_drawn showing sprite 0 with a draw and a draw end event at
    // (40, 16) and (48, 48), and where `more` asks, a third at (8, 72) and
    // an obj_plain showing sprite 1 with no event at (80, 8); the layers the
    // test gives.
    std::string PackGame(std::vector<RoomLayerSource> layers, bool more) {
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
        if (more) {
            RoomInstanceEntry third = InstanceOf(1, kThird), plain = InstanceOf(2, kPlain);
            third.x = 8, third.y = 72;
            plain.x = 80, plain.y = 8;
            room.instances.push_back(third);
            room.instances.push_back(plain);
        }
        room.layers = std::move(layers);
        std::vector<RoomRecord> rooms{room};
        ObjectSource keeperObject = ObjectFromSpec({"obj_keeper", {{3, 0, 0}}});
        ObjectSource drawn = ObjectFromSpec({"obj_drawn", {{8, 0, 1}, {8, kDrawEnd, 2}}});
        drawn.visible = true;
        drawn.spriteWord = 0;
        ObjectSource plainObject = ObjectFromSpec({"obj_plain", {}});
        plainObject.visible = true;
        plainObject.spriteWord = 1;
        std::vector<ObjectSource> objects{keeperObject, drawn, plainObject};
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

    int Run(std::vector<RoomLayerSource> layers, bool more = false) {
        std::string game = PackGame(std::move(layers), more);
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

TEST_F(LayerDrawRunTest, TheDrawEndPassMeetsWhatItsHandlersChangedOfTheInstancesAfterThem) {
    // The instance layer holds the keeper, three obj_drawn (draw and draw
    // end events) and an obj_plain (no event) in that order; in the frame
    // read, the first instance's handler changes the instances after it.
    const auto drawnEvents = [] { return Object_FindByIndex(1)->m_pEvents; };
    struct Case {
        const char* what;
        std::function<void(CInstance*)> change;
        std::vector<std::string> ends;
    };
    const auto id = [](int32_t n) { return std::to_string(n); };
    const std::vector<Case> cases = {
        {"nothing changed: those with the event, in the layer's order", nullptr,
         {"end " + id(kFirst), "end " + id(kSecond), "end " + id(kThird)}},
        {"the second destroyed", [](CInstance* self) { Call(self, "instance_destroy", {RValue(double(kSecond))}); },
         {"end " + id(kFirst), "end " + id(kThird)}},
        {"the second made hidden",
         [](CInstance*) { Instance_FindById(kSecond)->m_instanceFlags &= ~uint32_t(INSTANCE_VISIBLE); },
         {"end " + id(kFirst), "end " + id(kThird)}},
        {"the second changed into obj_plain",
         [](CInstance*) { Call(Instance_FindById(kSecond), "instance_change", {RValue(2.0), RValue(0.0)}); },
         {"end " + id(kFirst), "end " + id(kThird)}},
        {"obj_drawn's draw end taken away",
         [&](CInstance*) { drawnEvents()->Remove(Event_Key(EVENT_DRAW, kDrawEnd)); }, {"end " + id(kFirst)}},
        {"obj_plain given obj_drawn's draw end",
         [&](CInstance*) {
             Object_FindByIndex(2)->m_pEvents->Insert(Event_Key(EVENT_DRAW, kDrawEnd),
                                                      drawnEvents()->Find(Event_Key(EVENT_DRAW, kDrawEnd))->value);
         },
         {"end " + id(kFirst), "end " + id(kSecond), "end " + id(kThird), "end " + id(kPlain)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_run = RunState{};
        std::vector<RoomLayerSource> layers = FourLayers();
        layers[2].instances = {kKeeper, kFirst, kSecond, kThird, kPlain};
        g_run.onDrawEnd = [&](CInstance* self) {
            if (self->m_id == kFirst && g_run.steps == 2 && c.change) c.change(self);
        };
        ASSERT_EQ(Run(layers, true), 0);
        ASSERT_EQ(g_run.steps, 3);
        std::vector<std::string> ends;
        for (const std::string& call : g_run.calls)
            if (call.rfind("end ", 0) == 0) ends.push_back(call);
        // The frame read holds the ends of the frame drawn before it too.
        ASSERT_GE(ends.size(), c.ends.size());
        EXPECT_EQ(std::vector<std::string>(ends.begin(), ends.begin() + std::ptrdiff_t(c.ends.size())), c.ends);
    }
}

TEST_F(LayerDrawRunTest, TheDrawEndPassMeetsWhatChangedOfTheLayersSinceTheFrameBefore) {
    // What the pass found of a layer the frame before stands only while
    // nothing it rests on changed: a change made in the step of the frame
    // read (an instance made, which joins the layer at its front, one
    // deactivated, moved to another layer or changed to another object), by
    // the layer's begin script of the pass (all activated again, one of them
    // deactivated in the first frame), or by the first instance's draw end in
    // the frame read to an instance between it and the next with the event.
    const auto id = [](int32_t n) { return "end " + std::to_string(n); };
    static int32_t made = -1;
    struct Case {
        const char* what;
        std::vector<int32_t> order;
        bool inStep;  // else in the first instance's draw end
        std::function<void(CInstance*)> change;
        std::vector<std::string> ends;
        std::function<void(CInstance*)> inFirstStep = nullptr;
    };
    const std::vector<int32_t> usual = {kKeeper, kFirst, kSecond, kThird, kPlain};
    const std::vector<Case> cases = {
        {"nothing changed", usual, true, nullptr, {id(kFirst), id(kSecond), id(kThird)}},
        {"an obj_drawn made on the layer", usual, true,
         [](CInstance* self) {
             const RValue instance = Call(self, "instance_create_layer", {RValue(8.0), RValue(8.0), RValue(12.0), RValue(1.0)});
             made = RValue_ToInt32(&instance);
         },
         {"end made", id(kFirst), id(kSecond), id(kThird)}},
        {"the second deactivated", usual, true,
         [](CInstance* self) { Call(self, "instance_deactivate_object", {RValue(double(kSecond))}); },
         {id(kFirst), id(kThird)}},
        {"the second moved to the asset layer", usual, true,
         [](CInstance* self) { Call(self, "layer_add_instance", {RValue(13.0), RValue(double(kSecond))}); },
         {id(kFirst), id(kThird), id(kSecond)}},
        {"obj_plain changed into obj_drawn", usual, true,
         [](CInstance*) { Call(Instance_FindById(kPlain), "instance_change", {RValue(1.0), RValue(0.0)}); },
         {id(kFirst), id(kSecond), id(kThird), id(kPlain)}},
        {"obj_plain, next after the first, changed into obj_drawn by its draw end",
         {kKeeper, kFirst, kPlain, kSecond, kThird}, false,
         [](CInstance*) { Call(Instance_FindById(kPlain), "instance_change", {RValue(1.0), RValue(0.0)}); },
         {id(kFirst), id(kPlain), id(kSecond), id(kThird)}},
        {"the third, deactivated since the first frame, activated by the begin script", usual, true, nullptr,
         {id(kFirst), id(kSecond), id(kThird)},
         [](CInstance* self) {
             Call(self, "instance_deactivate_object", {RValue(double(kThird))});
             CScriptRef* activate = JS_NewNativeFunction(
                 [](RValue&, CInstance*, CInstance*, int, RValue*) {
                     if (g_run.steps == 2 && g_EventNumber == kDrawEnd) Call(nullptr, "instance_activate_all");
                 },
                 0, false);
             RValue script;
             script.pObj = activate;
             script.flags = 0;
             script.kind = VALUE_STRUCT;
             Call(self, "layer_script_begin", {RValue(12.0), script});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_run = RunState{};
        made = -1;
        std::vector<RoomLayerSource> layers = FourLayers();
        layers[2].instances = c.order;
        if (c.inStep)
            g_run.onStep = [&](CInstance* self) {
                if (g_run.steps == 1 && c.inFirstStep) c.inFirstStep(self);
                if (g_run.steps == 2 && c.change) c.change(self);
            };
        else
            g_run.onDrawEnd = [&](CInstance* self) {
                if (self->m_id == kFirst && g_run.steps == 2 && c.change) c.change(self);
            };
        ASSERT_EQ(Run(layers, true), 0);
        ASSERT_EQ(g_run.steps, 3);
        std::vector<std::string> ends;
        for (const std::string& call : g_run.calls)
            if (call.rfind("end ", 0) == 0) ends.push_back(call == "end " + std::to_string(made) ? "end made" : call);
        EXPECT_EQ(ends, c.ends);
    }
}

TEST_F(LayerDrawRunTest, AnObjectWhoseDrawEventGoesMidWalkHasItsLaterInstancesDrawTheirSprites) {
    // The first instance's draw takes obj_drawn's draw event away in the
    // frame read: the second, drawn after it, shows its sprite without the
    // event, and the third is not asked of the event either.
    std::vector<RoomLayerSource> layers = FourLayers();
    layers[2].instances = {kKeeper, kFirst, kSecond, kThird, kPlain};
    g_run.onDraw = [](CInstance* self) {
        if (self->m_id == kFirst && g_run.steps == 2)
            Object_FindByIndex(1)->m_pEvents->Remove(Event_Key(EVENT_DRAW, 0));
    };
    ASSERT_EQ(Run(layers, true), 0);
    ASSERT_EQ(g_run.steps, 3);
    EXPECT_EQ(std::count(g_run.calls.begin(), g_run.calls.end(), "draw " + std::to_string(kSecond)), 0);
    Check({
        {44, 20, kRed, "the first, drawn by its event"},
        {52, 52, kRed, "the second's sprite, drawn without its event"},
        {12, 76, kRed, "the third's sprite"},
        {84, 12, kGreen, "obj_plain's sprite"},
    });
}

TEST_F(LayerDrawRunTest, EachDrawEventOfTheLayersWalkSeesItsOwnDispatchWhateverTheOnesBeforeItChanged) {
    // The instance layer holds the keeper, three obj_drawn and an obj_plain;
    // in the frame read the first's draw changes what the walk meets after
    // it. Each handler sees its own object, event and depth, one nested in
    // it sees its own, and the layer's end script after the draws sees the
    // depth its begin script saw before them.
    const auto drawn = [] { return Object_FindByIndex(1)->m_pEvents; };
    const auto draw = [](int32_t n) { return "draw " + std::to_string(n) + " object 1 type 8 number 0 depth 1"; };
    struct Case {
        const char* what;
        std::function<void(CInstance*)> change;
        std::vector<std::string> dispatches;
    };
    const std::vector<Case> cases = {
        {"nothing changed", nullptr, {draw(kFirst), draw(kSecond), draw(kThird)}},
        {"the second destroyed", [](CInstance* self) { Call(self, "instance_destroy", {RValue(double(kSecond))}); },
         {draw(kFirst), draw(kThird)}},
        {"the second changed into obj_plain",
         [](CInstance*) { Call(Instance_FindById(kSecond), "instance_change", {RValue(2.0), RValue(0.0)}); },
         {draw(kFirst), draw(kThird)}},
        {"a draw end run from inside the draw",
         [](CInstance* self) { Call(self, "event_perform", {RValue(double(EVENT_DRAW)), RValue(double(kDrawEnd))}); },
         {draw(kFirst), "end " + std::to_string(kFirst) + " object 1 type 8 number 73 depth 2", draw(kSecond),
          draw(kThird)}},
        {"obj_plain given obj_drawn's draw end as its draw",
         [&](CInstance*) {
             Object_FindByIndex(2)->m_pEvents->Insert(Event_Key(EVENT_DRAW, 0),
                                                      drawn()->Find(Event_Key(EVENT_DRAW, kDrawEnd))->value);
         },
         {draw(kFirst), draw(kSecond), draw(kThird), "end " + std::to_string(kPlain) + " object 1 type 8 number 0 depth 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_run = RunState{};
        std::vector<RoomLayerSource> layers = FourLayers();
        layers[2].instances = {kKeeper, kFirst, kSecond, kThird, kPlain};
        g_run.onDraw = [&](CInstance* self) {
            if (self->m_id == kFirst && g_run.steps == 2 && c.change) c.change(self);
        };
        g_run.onStep = [](CInstance* self) {
            if (g_run.steps != 1) return;
            for (const char* which : {"layer_script_begin", "layer_script_end"}) {
                CScriptRef* note = JS_NewNativeFunction(
                    [](RValue&, CInstance*, CInstance*, int, RValue*) {
                        if (g_run.steps == 2) NoteDispatch("script");
                    },
                    0, false);
                RValue script;
                script.pObj = note;
                script.flags = 0;
                script.kind = VALUE_STRUCT;
                Call(self, which, {RValue(12.0), script});
            }
        };
        ASSERT_EQ(Run(layers, true), 0);
        ASSERT_EQ(g_run.steps, 3);
        // The draws of the frame read, between its layer's two scripts of
        // the draw (which each pass over the layer runs, with its number).
        const std::string script = "script object 12 type 8 number 0 depth 0";
        const auto begin = std::find(g_run.dispatches.begin(), g_run.dispatches.end(), script);
        ASSERT_NE(begin, g_run.dispatches.end());
        std::vector<std::string> seen(begin + 1, g_run.dispatches.end());
        ASSERT_GT(seen.size(), c.dispatches.size());
        EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + std::ptrdiff_t(c.dispatches.size())),
                  c.dispatches);
        EXPECT_EQ(seen[c.dispatches.size()], script) << "the end script sees what the begin script saw";
    }
}

}  // namespace
