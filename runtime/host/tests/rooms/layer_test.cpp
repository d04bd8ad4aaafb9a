/*
 * Exercises room layers at three levels: direct calls to the Layer_ functions, the layer_ script
 * builtins, and a written and re-read save record. The fixture keeps copies of the global service
 * tables, installs the layer code into them, lets a test build layers, instances and elements in
 * m_room, then empties the room and puts the tables back. The builtin fixture adds a filled
 * function registry and a fixed answer about sprites on top of that. Tests mostly check list
 * order, since layers are kept by depth and a new element usually goes ahead of older ones. Layer
 * ids, the target room and the forced depth are process-wide state, so tests either measure from
 * the current value or rely on TearDown to reset it.
 */
#include <cctype>
#include <cstdio>
#include <cstring>

#include "runtime/core/array.h"
#include "runtime/host/runtime_install.h"
#include "runtime/script/builtin_registry.h"

#include "runtime/core/instance_services.h"
#include "runtime/data/chunk_layouts.h"
#include "runtime/host/layer_save.h"
#include "runtime/host/runner.h"
#include "runtime/host/save_stream.h"
#include "runtime/io/buffer.h"
#include "runtime/host/tests/events_test_support.h"
#include "runtime/world/instance_commands.h"
#include "runtime/world/layer.h"
#include "runtime/world/layer_load.h"
#include "runtime/world/room_services.h"
#include "runtime/world/run_world.h"

using namespace events_test;

namespace {

// A room of the layer game model with the layers wired in as the program
// wires them; object 0 has a destroy event (handler A).
class LayerTest : public RoomEventsTest {
protected:
    // The four tables are copied before Layer_Install runs; copied later, they would carry the
    // layer hooks on into the next test.
    void SetUp() override {
        RoomEventsTest::SetUp();
        m_rooms = g_RoomServices;
        m_world = g_RunWorld;
        m_commands = g_InstanceCommandServices;
        m_instances = g_InstanceServices;
        // A failed load returns here, and gtest still calls TearDown after a fatal failure in
        // SetUp. The copies above must therefore already be taken, or TearDown would write unset
        // tables over the globals.
        ASSERT_TRUE(LoadObjects({Obj("o_thing", -1, {{1, 0, A}})}));
        g_NewGameModel = true;
        Layer_Install();
    }
    // Instances and layers are taken down while the layer hooks are still installed; the saved
    // tables go back only after that, and the base fixture comes last.
    void TearDown() override {
        for (CInstance** list : {&m_room.m_pFirstActive, &m_room.m_pFirstInactive}) {
            // The list head is read afresh on each pass, so the loop ends only because
            // Room_RemoveInstance unlinks that head. The delete has to follow the unlinking, or
            // the list would still lead to freed memory.
            while (CInstance* instance = *list) {
                Room_RemoveInstance(&m_room, instance);
                delete instance;
            }
        }
        Layer_ClearRoom(&m_room);
        // The target room is a process-wide setting that layer_set_target_room changes; -1 is the
        // value layer_reset_target_room leaves.
        g_LayerTargetRoom = -1;
        g_RoomServices = m_rooms;
        g_RunWorld = m_world;
        g_InstanceCommandServices = m_commands;
        g_InstanceServices = m_instances;
        RoomEventsTest::TearDown();
    }

    // Ids are listed from the front of the room's list, which is lowest depth first, so a
    // comparison checks order and membership together.
    static std::vector<int32_t> LayerIds(const CRoom* room) {
        std::vector<int32_t> ids;
        for (CLayer* l = Layer_First(room); l; l = l->m_pNext) ids.push_back(l->m_id);
        return ids;
    }
    // Follows m_pNext from the first element, so the result shows link order and not order of
    // creation; the two often run opposite ways.
    static std::vector<int32_t> ElementIds(const CLayer* layer) {
        std::vector<int32_t> ids;
        for (CLayerElement* e = layer->m_pFirstElement; e; e = e->m_pNext) ids.push_back(e->m_id);
        return ids;
    }
    static std::vector<LayerElementKind> Kinds(const CLayer* layer) {
        std::vector<LayerElementKind> kinds;
        for (CLayerElement* e = layer->m_pFirstElement; e; e = e->m_pNext) kinds.push_back(e->m_type);
        return kinds;
    }
    // Names a depth but no layer, which leaves the layer code to find or make one; tests read the
    // outcome from the instance's m_layer.
    CInstance* AtDepth(float depth) { return m_room.CreateInstanceAtDepth(0, 0, depth, 0); }
    // Returns the new element's id rather than a pointer, so a test can still ask for the element
    // after it has been destroyed.
    int32_t AddSprite(CLayer* layer) { return Layer_AddElement(&m_room, layer, Layer_NewSpriteElement(), true); }

    // Whole tables are held by value, so single entries a test overwrites, such as spriteInfo or
    // gameSpeed, are undone as well.
    RoomServices m_rooms;
    RunWorld m_world;
    InstanceCommandServices m_commands;
    CInstanceServices m_instances;
};

using LK = LayerElementKind;

TEST_F(LayerTest, LayersKeepDepthOrderNewestLastAmongEqualDepthsAndIdsOnlyGrow) {
    // Earlier tests in the process have moved the id counters by unknown amounts. Raising this one
    // to at least the last id handed out makes base + 1 and base + 2 exact predictions.
    g_HighestRoomLayerId = std::max(g_HighestRoomLayerId, g_LastLayerId);
    const int32_t base = g_HighestRoomLayerId;
    CLayer* a = Layer_Create(&m_room, 100, "a");
    CLayer* b = Layer_Create(&m_room, 100, "B");
    CLayer* front = Layer_Create(&m_room, -5, nullptr);
    CLayer* back = Layer_Create(&m_room, 200, "back");
    EXPECT_EQ(a->m_id, base + 1);
    EXPECT_EQ(b->m_id, base + 2);
    // The depths read -5, 100, 100, 200: a comes before b at the shared depth because it was made
    // first.
    EXPECT_EQ(LayerIds(&m_room), (std::vector<int32_t>{front->m_id, a->m_id, b->m_id, back->m_id}));
    EXPECT_EQ(Layer_Last(&m_room), back);

    // Names compare without case, first in list order; no name never matches.
    CLayer* twin = Layer_Create(&m_room, 50, "b");
    // The twin at depth 50 stands ahead of "B" at 100, so it is the one found although it was made
    // later.
    EXPECT_EQ(Layer_FindByName(&m_room, "b"), twin);
    EXPECT_EQ(Layer_FindByName(&m_room, "A"), a);
    EXPECT_EQ(Layer_FindByName(&m_room, ""), nullptr);
    EXPECT_EQ(Layer_Find(&m_room, b->m_id), b);

    // A destroyed layer's id is never handed out again.
    Layer_Destroy(&m_room, b->m_id);
    EXPECT_EQ(Layer_Find(&m_room, base + 2), nullptr);
    // The twin holds the highest id so far, base + 5, so a greater id shows that the freed base +
    // 2 was not reused.
    EXPECT_GT(Layer_Create(&m_room, 0, nullptr)->m_id, twin->m_id);
}

TEST_F(LayerTest, MovingALayerGoesBeforeOrAfterTheLayersOfItsNewDepth) {
    struct Case {
        int32_t from, to;
        // The side depends on the direction of travel. Coming from 200 down to 100 the layer stops
        // in front of the one already there; coming from 0 up to 100 it ends behind it.
        bool afterExisting;
    } cases[] = {{200, 100, false}, {0, 100, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        Layer_ClearRoom(&m_room);
        CLayer* existing = Layer_Create(&m_room, 100, "existing");
        CLayer* moving = Layer_Create(&m_room, c.from, "moving");
        // A layer at 300 stays at the back in both cases, so arriving behind "existing" is not the
        // same as arriving at the end of the list.
        Layer_Create(&m_room, 300, "far");
        Layer_SetDepth(&m_room, moving, c.to, false);
        std::vector<int32_t> ids = LayerIds(&m_room);
        EXPECT_EQ(ids[0], c.afterExisting ? existing->m_id : moving->m_id);
        EXPECT_EQ(ids[1], c.afterExisting ? moving->m_id : existing->m_id);
        EXPECT_EQ(Layer_Find(&m_room, moving->m_id), moving);
    }
}

TEST_F(LayerTest, ElementsGoAfterTheActiveInstancesAndDeactivatedOnesStayLast) {
    CLayer* layer = Layer_Create(&m_room, 0, "l");
    CInstance* active1 = m_room.CreateInstanceOnLayer(0, 0, layer, 0);
    CInstance* active2 = m_room.CreateInstanceOnLayer(0, 0, layer, 0);
    CInstance* sleeper = m_room.CreateInstanceOnLayer(0, 0, layer, 0);
    // The flag is set by hand, and UpdateActivation then makes the room act on it. Both happen
    // before the sprite and tile are added, since their position depends on which instances are
    // active.
    sleeper->m_instanceFlags |= INSTANCE_DEACTIVATED;
    m_room.UpdateActivation();
    int32_t sprite = AddSprite(layer);
    int32_t tile = Layer_AddElement(&m_room, layer, Layer_NewTileElement(), true);
    // New elements go directly behind the last active instance. The sprite lands between active2
    // and the sleeper, then the tile lands behind active2 too and pushes the sprite one place
    // back.
    EXPECT_EQ(Kinds(layer), (std::vector<LK>{LK::Instance, LK::Instance, LK::Tile, LK::Sprite, LK::Instance}));
    // The cast is valid only for an element of kind Instance, so the kinds are compared before it
    // is used.
    auto instanceOf = [](CLayerElement* e) { return static_cast<CLayerInstanceElement*>(e)->m_pInstance; };
    EXPECT_EQ(instanceOf(layer->m_pLastElement), sleeper);
    EXPECT_EQ(active1->m_layer, layer->m_id);
    EXPECT_TRUE(active2->m_instanceFlags & INSTANCE_ON_LAYER);

    // On a layer that starts with a sprite, a new element goes first.
    CLayer* assets = Layer_Create(&m_room, 0, "assets");
    int32_t first = AddSprite(assets);
    int32_t second = Layer_AddElement(&m_room, assets, Layer_NewTileElement(), true);
    EXPECT_EQ(ElementIds(assets), (std::vector<int32_t>{second, first}));

    // Lookup remembers the last hit; a removed element is gone from it.
    CLayer* found = nullptr;
    // This lookup makes the sprite the remembered hit, so the lookup after its destruction would
    // return a dead element if the memory were not cleared.
    EXPECT_EQ(Layer_FindElement(&m_room, sprite, &found)->m_id, sprite);
    EXPECT_EQ(found, layer);
    Layer_DestroyElement(&m_room, sprite, true, false);
    EXPECT_EQ(Layer_FindElement(&m_room, sprite), nullptr);
    EXPECT_EQ(Layer_FindElement(&m_room, tile)->m_type, LK::Tile);
}

TEST_F(LayerTest, InstancesJoinOnlyDynamicLayersByDepthAndEmptyOnesGo) {
    CLayer* named1 = Layer_Create(&m_room, 100, "one");
    CLayer* named2 = Layer_Create(&m_room, 100, "two");
    // Layer depths are whole numbers: 100.7 gives a layer at 100, and that 100 is then written
    // back to the instance. The two named layers at 100 are passed over because they are not
    // dynamic.
    CInstance* instance = AtDepth(100.7f);
    CLayer* dynamic = Layer_Find(&m_room, instance->m_layer);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_TRUE(dynamic->m_dynamic);
    EXPECT_EQ(dynamic->m_depth, 100);
    EXPECT_EQ(instance->m_depth, 100.0f) << "the instance takes its layer's depth";
    EXPECT_EQ(LayerIds(&m_room), (std::vector<int32_t>{named1->m_id, named2->m_id, dynamic->m_id}));

    // A second instance of that depth shares the dynamic layer.
    CInstance* other = AtDepth(100);
    EXPECT_EQ(other->m_layer, dynamic->m_id);

    // Adding an instance already on a layer changes nothing.
    Layer_AddInstance(&m_room, named1, instance);
    EXPECT_EQ(instance->m_layer, dynamic->m_id);
    EXPECT_EQ(named1->m_elementCount, 0);

    // The last instance leaving takes its dynamic layer with it.
    Layer_RemoveInstance(&m_room, instance);
    Layer_RemoveInstance(&m_room, other);
    EXPECT_EQ(Layer_Find(&m_room, dynamic->m_id), nullptr);
    EXPECT_EQ(other->m_layer, -1);
    EXPECT_FALSE(other->m_instanceFlags & INSTANCE_ON_LAYER);
}

TEST_F(LayerTest, ADepthChangeMovesMergesOrReplacesTheInstancesDynamicLayer) {
    // Alone on its layer and within 20: the layer moves with it.
    CInstance* instance = AtDepth(100);
    int32_t layerId = instance->m_layer;
    instance->m_depth = 110;
    // Writing m_depth does not touch the layers; this call brings them into line. The layer is at
    // 100 and the instance at 110, a gap of 10, so the layer keeps its id and takes the new depth.
    Layer_OnInstanceDepthChanged(&m_room, instance);
    EXPECT_EQ(instance->m_layer, layerId);
    EXPECT_EQ(Layer_Find(&m_room, layerId)->m_depth, 110);

    // 20 or more away: it leaves (the empty layer goes) for a layer at its depth.
    instance->m_depth = 130;
    // The layer now stands at 110, so 130 is exactly 20 away, the smallest gap at which the
    // instance leaves instead of taking the layer along.
    Layer_OnInstanceDepthChanged(&m_room, instance);
    EXPECT_EQ(Layer_Find(&m_room, layerId), nullptr);
    CLayer* at130 = Layer_Find(&m_room, instance->m_layer);
    ASSERT_NE(at130, nullptr);
    EXPECT_EQ(at130->m_depth, 130);

    // Onto the depth of another dynamic layer: the two merge.
    CInstance* resident = AtDepth(140);
    CLayer* at140 = Layer_Find(&m_room, resident->m_layer);
    // The gap from 130 to 140 is only 10, which would otherwise move the layer along. A dynamic
    // layer already standing at 140 takes precedence, so the instance joins that one.
    instance->m_depth = 140;
    Layer_OnInstanceDepthChanged(&m_room, instance);
    EXPECT_EQ(instance->m_layer, at140->m_id);
    EXPECT_EQ(Layer_Find(&m_room, at130->m_id), nullptr);
    EXPECT_EQ(at140->m_elementCount, 2);
    EXPECT_EQ(Layer_Count(&m_room), 1);
}

TEST_F(LayerTest, DestroyingALayerDestroysItsInstancesOnceEvenWhenADestroyEventAsksAgain) {
    CLayer* layer = Layer_Create(&m_room, 0, "doomed");
    CInstance* a = m_room.CreateInstanceOnLayer(0, 0, layer, 0);
    CInstance* b = m_room.CreateInstanceOnLayer(0, 0, layer, 0);
    AddSprite(layer);
    // The id is copied because the layer object is gone by the time the last checks ask for it.
    const int32_t id = layer->m_id;
    // The hook runs inside each destroy event, so Layer_Destroy is entered again for a layer that
    // is halfway through being destroyed.
    g_onCall = [&](const char*, CInstance*) { Layer_Destroy(&m_room, id); };
    Layer_Destroy(&m_room, id);
    // Two instances give exactly two events. More would mean the nested call had destroyed an
    // instance again, fewer that it had made the outer call skip one.
    EXPECT_EQ(g_calls.size(), 2u);
    // Destroyed instances are flagged and taken off the layer, but their objects still exist here,
    // so their fields can be read.
    EXPECT_TRUE(a->m_instanceFlags & INSTANCE_DESTROYED);
    EXPECT_TRUE(b->m_instanceFlags & INSTANCE_DESTROYED);
    EXPECT_EQ(a->m_layer, -1);
    EXPECT_EQ(Layer_Find(&m_room, id), nullptr);
    EXPECT_EQ(Layer_Count(&m_room), 0);
}

// The renderer's walk runs scripts between layers that may destroy or make
// layers: it never hands back a layer that is gone and never passes one twice.
TEST_F(LayerTest, AWalkOverLayersSurvivesLayersDestroyedAndMadeUnderIt) {
    CLayer* near = Layer_Create(&m_room, 0, "near");
    CLayer* middle = Layer_Create(&m_room, 10, "middle");
    CLayer* far = Layer_Create(&m_room, 20, "far");
    // Ids are copied up front, since middle points to nothing valid once its layer is destroyed
    // during the walk.
    const int32_t nearId = near->m_id, middleId = middle->m_id, farId = far->m_id;
    LayerWalk walk(&m_room);
    std::vector<int32_t> seen;
    int32_t madeId = -1;
    while (CLayer* layer = walk.Next()) {
        seen.push_back(layer->m_id);
        if (layer->m_id == middleId) {
            // The layer pointer from Next must not be used after this line; the id was pushed to
            // seen beforehand.
            Layer_Destroy(&m_room, middleId);                  // itself, during its own pass
            madeId = Layer_Create(&m_room, 5, "made")->m_id;  // and a new one in front
        }
    }
    // The walk goes from the highest depth to the lowest: 20, 10, then the new layer at 5, then 0.
    // The new layer is visited because it was made at a depth the walk had not yet reached.
    EXPECT_EQ(seen, (std::vector<int32_t>{farId, middleId, madeId, nearId}));
}

TEST_F(LayerTest, ACopiedRoomKeepsIdsAndRelinksElementsOneByOne) {
    CLayer* layer = Layer_Create(&m_room, 3, "assets");
    layer->m_hspeed = 2;
    int32_t sprite = AddSprite(layer);
    int32_t tile = Layer_AddElement(&m_room, layer, Layer_NewTileElement(), true);
    CLayer* instances = Layer_Create(&m_room, 9, "instances");
    CInstance* instance = m_room.CreateInstanceOnLayer(0, 0, instances, 0);
    // An ASSERT, because the reversal checked below means nothing unless the source order is known
    // to be tile, then sprite.
    ASSERT_EQ(ElementIds(layer), (std::vector<int32_t>{tile, sprite}));

    CRoom copy;
    Layer_CopyRoom(&copy, &m_room);
    CLayer* copied = Layer_Find(&copy, layer->m_id);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->m_hspeed, 2);
    // The copy goes through the source list from the front and puts each element ahead of the
    // previous one. The tile is linked first, the sprite goes in front of it, and the order comes
    // out reversed.
    EXPECT_EQ(ElementIds(copied), (std::vector<int32_t>{sprite, tile}));
    EXPECT_FALSE(copied->m_pFirstElement->m_instantiated);
    // The instance element is copied unbound, under the instance's id.
    EXPECT_EQ(Layer_GetInstanceLayerId(&copy, instance->m_id), instances->m_id);
    auto* element = static_cast<CLayerInstanceElement*>(Layer_Find(&copy, instances->m_id)->m_pFirstElement);
    EXPECT_EQ(element->m_pInstance, nullptr);

    // Destroying the copy's layer leaves the live instance its unbound
    // element names alone.
    Layer_Destroy(&copy, instances->m_id);
    EXPECT_FALSE(instance->m_instanceFlags & INSTANCE_DESTROYED);
    EXPECT_EQ(instance->m_layer, instances->m_id);
    // TearDown empties only m_room, so the layers of this local room have to be cleared here.
    Layer_ClearRoom(&copy);
    EXPECT_EQ(Layer_First(&copy), nullptr);
}

TEST_F(LayerTest, RoomDataBuildsLayersAndElementsInReadOrder) {
    RoomLayerSource assets;
    assets.name = "Assets";
    assets.id = 7;
    assets.kind = int32_t(RoomLayerKind::Assets);
    assets.depth = 50;
    assets.tiles.resize(1);
    assets.sprites.resize(2);
    assets.sprites[0].name = "first";
    assets.sprites[1].name = "second";
    assets.sprites[1].colour = 0x80FF0000;
    // The copy brings along the tile and the two sprites. The People layer must still end up with
    // its two instances alone, so a layer's kind decides which of its lists are used.
    RoomLayerSource people = assets;
    people.name = "People";
    people.id = 3;
    people.kind = int32_t(RoomLayerKind::Instances);
    people.instances = {100001, 100002};
    RoomLayerSource effect;
    effect.name = "Fx";
    effect.id = 5;
    effect.kind = int32_t(RoomLayerKind::Effect);
    effect.depth = 50;
    effect.effectType = "blur";
    effect.properties = {{0, "size", "0.5"}, {1, "tint", "#FF00FF80"}, {2, "tex", "noise.png"}};

    Layer_LoadRoomLayers(&m_room, {assets, people, effect});
    // All three are at depth 50, and the ids 7, 3, 5 are neither sorted nor renumbered.
    EXPECT_EQ(LayerIds(&m_room), (std::vector<int32_t>{7, 3, 5})) << "equal depths keep the file's order";
    // The tile is read first, then "first", then "second", each going to the front. The list
    // therefore reads second, first, tile, and m_pFirstElement is "second".
    EXPECT_EQ(Kinds(Layer_Find(&m_room, 7)), (std::vector<LK>{LK::Sprite, LK::Sprite, LK::Tile}));
    auto* second = static_cast<CLayerSpriteElement*>(Layer_Find(&m_room, 7)->m_pFirstElement);
    EXPECT_EQ(second->m_name, "second");
    // The colour 0x80FF0000 is split: the low 24 bits, 0xFF0000, become the blend, and the top
    // byte, 0x80 = 128, becomes an alpha of 128 / 255.
    EXPECT_EQ(second->m_blend, 0xFF0000u);
    EXPECT_FLOAT_EQ(second->m_alpha, 128 / 255.0f);
    std::vector<int32_t> order;
    for (CLayerElement* e = Layer_Find(&m_room, 3)->m_pFirstElement; e; e = e->m_pNext)
        order.push_back(static_cast<CLayerInstanceElement*>(e)->m_instanceId);
    // Instances are put at the front in the same way, so the ids come out in reverse of the source
    // list.
    EXPECT_EQ(order, (std::vector<int32_t>{100002, 100001}));
    // The counter has to reach at least the largest id taken from room data, or a layer made later
    // could be given an id already in use.
    EXPECT_GE(g_HighestRoomLayerId, 7);

    const CLayerEffectInfo* info = Layer_Find(&m_room, 5)->m_pEffectInfo.get();
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->affectsSingleLayer) << "an effect layer's effect";
    ASSERT_EQ(info->params.size(), 2u) << "the texture property is left out";
    EXPECT_EQ(info->params[0].floats, (std::vector<float>{0.5f}));
    // The colour text "#FF00FF80" holds the bytes FF, 00, FF, 80. They are stored last to first
    // and scaled by 255: 128 / 255, 1, 0, 1.
    EXPECT_EQ(info->params[1].floats, (std::vector<float>{128 / 255.0f, 1, 0, 1}));
}

TEST_F(LayerTest, InvalidScriptValuesAreRefusedAndKeepTheOldScript) {
    CLayer* layer = Layer_Create(&m_room, 0, "scripted");
    Layer_SetBeginScript(layer, RValue(3));
    RValue text;
    RValue_SetString(&text, "nope");
    // A string is no script reference, so it is refused with an error and the 3 set above stays in
    // m_beginScript.
    Layer_SetBeginScript(layer, text);
    EXPECT_TRUE(ErrorContains("layer_script_begin :: invalid script reference"));
    EXPECT_EQ(RValue_ToInt32(&layer->m_beginScript), 3);
    EXPECT_TRUE(Layer_HasRunnableBeginScript(layer));
    // No end script was set on this layer, which shows that the two scripts are judged separately.
    EXPECT_FALSE(Layer_HasRunnableEndScript(layer));
}

}  // namespace

// ---- The builtins --------------------------------------------------------------------------

namespace {

// Looks a builtin up by name and calls it as a script would. The arguments are taken by value
// because the call wants a pointer to modifiable values. An unknown name fails the test but does
// not stop it: the call is skipped and an untouched result returned.
RValue CallBuiltin(const char* name, std::vector<RValue> args = {}) {
    RValue result;
    int index = Code_Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    if (index >= 0) Builtin_Call(index, result, nullptr, nullptr, int(args.size()), args.data());
    return result;
}
double Number(const char* name, std::vector<RValue> args = {}) {
    RValue result = CallBuiltin(name, std::move(args));
    return RValue_ToReal(&result);
}
// A result that is not an array gives an empty list, so a plain -1 cannot be taken for an array
// holding -1.
std::vector<double> Numbers(const char* name, std::vector<RValue> args) {
    RValue result = CallBuiltin(name, std::move(args));
    std::vector<double> numbers;
    if (result.Kind() != VALUE_ARRAY) return numbers;
    for (int i = 0; i < Array_Length(result.pArray); ++i) numbers.push_back(RValue_ToReal(Array_ElementAt(result.pArray, i)));
    return numbers;
}
RValue Str(const char* text) {
    RValue value;
    RValue_SetString(&value, text);
    return value;
}

// Sprite 0 has four frames.
bool FourFrames(int32_t sprite, CInstanceSpriteInfo* info) {
    if (sprite != 0) return false;
    *info = CInstanceSpriteInfo{4, 16, 16, 0, 0};
    return true;
}

class LayerBuiltinTest : public LayerTest {
protected:
    // The registry is emptied before it is filled, so functions from an earlier test do not
    // remain. spriteInfo is replaced only after the base SetUp has copied the table, so the base
    // TearDown brings the old entry back.
    void SetUp() override {
        LayerTest::SetUp();
        Code_Function_Free();
        InitKXLFunctions(Runtime_BuiltinOrder());
        g_InstanceServices.spriteInfo = FourFrames;
    }
    void TearDown() override {
        Code_Function_Free();
        // layer_force_draw_depth writes these two globals, and a forced depth left on would reach
        // later tests.
        g_LayerDepthForced = false;
        g_LayerForcedDepth = 0;
        LayerTest::TearDown();
    }
};

// The wording differs between families and is matched exactly, down to the quotation marks around
// layer_tile_x in its message; making the texts uniform would break these cases.
TEST_F(LayerBuiltinTest, WrongArgumentCountsRaiseTheirFamilysTexts) {
    struct Case {
        const char* name;
        int argc;
        const char* text;
    } cases[] = {
        {"layer_get_id_at_depth", 0, "layer_get_id_at_depth() - takes a single argument"},
        {"layer_create", 0, "layer_create() - must have at least 1 argument"},
        {"layer_depth", 1, "layer_depth() - wrong number of parameters"},
        {"layer_get_all", 1, "layer_get_all() - doesn't take any arguments"},
        {"layer_element_move", 1, "layer_element_move() - takes two parameters"},
        {"layer_background_get_alpha", 2, "layer_background_get_alpha() - wrong number of arguments"},
        {"layer_sprite_x", 1, "layer_sprite_x() - wrong number of arguments"},
        {"layer_tile_x", 1, "\"layer_tile_x\"() - wrong number of arguments"},
        {"layer_tile_region", 2, "layer_tile_region() - wrong number of arguments"},
        {"layer_tile_exists", 3, "layer_tile_exists() - takes one or two parameters"},
        {"layer_sequence_get_x", 0, "layer_sequence_get_x() - wrong number of arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the captured errors makes a case pass only on its own message and not on one
        // left by the case before.
        g_capturedErrors.clear();
        // Every argument is the number 1, so the count is the only thing wrong with the call.
        CallBuiltin(c.name, std::vector<RValue>(size_t(c.argc), RValue(1)));
        EXPECT_TRUE(ErrorContains(c.text));
    }
}

TEST_F(LayerBuiltinTest, AnIdThatNamesNoElementGivesEachGettersDefault) {
    const int32_t layer = Layer_Create(&m_room, 0, "l")->m_id;
    const int32_t sprite = AddSprite(Layer_Find(&m_room, layer));
    struct Case {
        const char* name;
        double expected;
    } cases[] = {
        {"layer_background_get_visible", 1}, {"layer_background_get_xscale", 1}, {"layer_background_get_alpha", 0},
        {"layer_background_get_index", -1},  {"layer_background_get_sprite", -1}, {"layer_sprite_get_xscale", 1},
        {"layer_sprite_get_x", 0},           {"layer_sprite_get_sprite", -1},    {"layer_tile_get_blend", 0},
        {"layer_tile_get_yscale", 1},        {"layer_sequence_get_headdir", 1},  {"layer_sequence_get_headpos", -1},
        {"layer_instance_get_instance", -4}, {"layer_get_element_type", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Number(c.name, {RValue(999999)}), c.expected);
        // strncmp and strcmp return nonzero when the names differ, so this skips the layer_sprite
        // getters and layer_get_element_type. For those the sprite's id is a proper match; for the
        // rest it names an element of the wrong kind and must give the same default.
        if (std::strncmp(c.name, "layer_sprite", 12) && std::strcmp(c.name, "layer_get_element_type")) {
            EXPECT_EQ(Number(c.name, {RValue(sprite)}), c.expected) << "an element of another kind";
        }
    }
    EXPECT_EQ(Number("layer_get_name", {RValue(999999)}), -1);
    // No layer at that depth gives an array with the single value -1, not an empty array.
    EXPECT_EQ(Numbers("layer_get_id_at_depth", {RValue(5)}), (std::vector<double>{-1}));
    EXPECT_EQ(Number("layer_sprite_index", {RValue(999999), RValue(2)}), 0) << "answers 0 whatever it does";
    // None of the lookups above may report an error; a missing element is answered with a default
    // alone.
    EXPECT_TRUE(g_capturedErrors.empty());
}

TEST_F(LayerBuiltinTest, LayersAreMadeNamedAndFoundByTheBuiltins) {
    const double a = Number("layer_create", {RValue(100)});
    const double b = Number("layer_create", {RValue(100)});
    char name[32];
    // A layer made without a name is named after its id in lower-case hex: id 26 would be
    // "_layer_1a".
    std::snprintf(name, sizeof name, "_layer_%x", unsigned(b));
    EXPECT_STREQ(CallBuiltin("layer_get_name", {RValue(b)}).CStrOrEmpty(), name);
    AtDepth(100);  // a dynamic layer at 100: never listed
    EXPECT_EQ(Numbers("layer_get_id_at_depth", {RValue(100)}), (std::vector<double>{a, b}));
    // Skipping the first character leaves a name that is only the tail of the real one, and a
    // partial match must not count.
    EXPECT_EQ(Number("layer_get_id", {Str(name + 1)}), -1);
    // The whole name goes to upper case, hex digits included, to show that the builtin ignores
    // case too.
    for (char& c : name) c = char(std::toupper(c));
    EXPECT_EQ(Number("layer_get_id", {Str(name)}), b);
    const double three = Number("layer_create", {RValue(0), Str("3")});
    EXPECT_EQ(Number("layer_get_id", {RValue(3)}), three) << "a number is looked for as its text";
    // The last layer is the dynamic one: it shares depth 100 with a and b but was made after them.
    // Its name is empty, unlike the made-up name of layer_create.
    EXPECT_STREQ(CallBuiltin("layer_get_name", {RValue(Layer_Last(&m_room)->m_id)}).CStrOrEmpty(), "");

    CallBuiltin("layer_force_draw_depth", {RValue(true), RValue(20000)});
    // The forced depth is limited to 16000, so 20000 is cut down to that.
    EXPECT_EQ(Number("layer_get_forced_depth"), 16000);
    EXPECT_EQ(Number("layer_is_draw_depth_forced"), 1);

    // The target room: an index naming no room acts on the current room.
    CallBuiltin("layer_set_target_room", {RValue(42)});
    // The index is kept as given even though it names no room; the fallback to the current room
    // happens when another builtin, here layer_exists, uses it.
    EXPECT_EQ(Number("layer_get_target_room"), 42);
    EXPECT_EQ(Number("layer_exists", {RValue(a)}), 1);
    CallBuiltin("layer_reset_target_room");
    EXPECT_EQ(Number("layer_get_target_room"), -1);
}

TEST_F(LayerBuiltinTest, NewElementsReadTheirDefaultsAndTheirSetters) {
    const double layer = Number("layer_create", {RValue(0), Str("things")});
    const double background = Number("layer_background_create", {RValue(layer), RValue(0)});
    EXPECT_EQ(Number("layer_background_get_visible", {RValue(background)}), 1);
    // 4294967295 is 0xFFFFFFFF read as an unsigned number; a signed conversion would give -1.
    EXPECT_EQ(Number("layer_background_get_blend", {RValue(background)}), 4294967295.0);
    EXPECT_EQ(Number("layer_background_get_speed", {RValue(background)}), 1);
    EXPECT_EQ(Number("layer_background_get_id", {RValue(layer)}), -1) << "made without a name";

    // An index wraps by the sprite's frames; a missing sprite keeps it as given.
    struct Wrap {
        int32_t sprite;
        // With four frames, 7.5 becomes 7.5 - 4 = 3.5 and -1 becomes -1 + 4 = 3, while 2 is in
        // range. Sprite 5 is unknown to FourFrames, so there is no frame count to wrap by.
        double index, stored;
    } wraps[] = {{0, 7.5, 3.5}, {0, -1, 3}, {0, 2, 2}, {5, 7.5, 7.5}};
    for (const Wrap& w : wraps) {
        // The sprite has to be set before the index, because the index is wrapped by the frames of
        // the sprite in place at that moment.
        CallBuiltin("layer_background_sprite", {RValue(background), RValue(w.sprite)});
        CallBuiltin("layer_background_index", {RValue(background), RValue(w.index)});
        EXPECT_EQ(Number("layer_background_get_index", {RValue(background)}), w.stored) << w.index;
    }

    const double sprite = Number("layer_sprite_create", {RValue(layer), RValue(3), RValue(4), RValue(0)});
    EXPECT_EQ(Number("layer_sprite_get_y", {RValue(sprite)}), 4);
    EXPECT_EQ(Number("layer_sprite_get_blend", {RValue(sprite)}), 4294967295.0);
    CallBuiltin("layer_sprite_angle", {RValue(sprite), RValue(45)});
    EXPECT_EQ(Number("layer_sprite_get_angle", {RValue(sprite)}), 45);

    const double tile = Number("layer_tile_create",
                               {RValue(layer), RValue(1), RValue(2), RValue(0), RValue(8), RValue(16), RValue(32), RValue(64)});
    EXPECT_EQ(Number("layer_tile_get_visible", {RValue(tile)}), 1);
    // The region is the last four creation arguments, in the order they were passed.
    EXPECT_EQ(Numbers("layer_tile_get_region", {RValue(tile)}), (std::vector<double>{8, 16, 32, 64}));
    // An element of another kind gives a plain -1 in place of the four-value array.
    EXPECT_EQ(Number("layer_tile_get_region", {RValue(sprite)}), -1);
    CallBuiltin("layer_tile_visible", {RValue(tile), RValue(0)});
    EXPECT_EQ(Number("layer_tile_get_visible", {RValue(tile)}), 0);
    // 0.25 counts as visible, so the value must not be cut to a whole number first, which would
    // make it 0.
    CallBuiltin("layer_tile_visible", {RValue(tile), RValue(0.25)});
    EXPECT_EQ(Number("layer_tile_get_visible", {RValue(tile)}), 1);
    EXPECT_EQ(Number("layer_tile_exists", {RValue(sprite)}), 1) << "one argument: any kind";
    // With two arguments the element must be on the layer and also be a tile, so the sprite on
    // that same layer does not count.
    EXPECT_EQ(Number("layer_tile_exists", {RValue(layer), RValue(sprite)}), 0);
    EXPECT_EQ(Number("layer_tile_exists", {RValue(layer), RValue(tile)}), 1);

    // A missing layer: a warning for tiles, an error for the others.
    EXPECT_EQ(Number("layer_tile_create", std::vector<RValue>(8, RValue(-7))), -1);
    EXPECT_TRUE(g_capturedErrors.empty());
    Number("layer_sprite_create", std::vector<RValue>(4, RValue(-7)));
    EXPECT_TRUE(ErrorContains("layer_sprite_create() - could not find specified layer in current room"));

    // Any kind's destroy removes the element of that id.
    CallBuiltin("layer_background_destroy", {RValue(tile)});
    EXPECT_EQ(Number("layer_tile_exists", {RValue(tile)}), 0);
    // The sprite was added after the background and so stands first; the destroyed tile has left
    // the list.
    EXPECT_EQ(Numbers("layer_get_all_elements", {RValue(layer)}), (std::vector<double>{sprite, background}));
}

TEST_F(LayerBuiltinTest, InstancesOfALayerAreFoundMovedDeactivatedAndDestroyed) {
    const double layer = Number("layer_create", {RValue(10), Str("people")});
    CLayer* own = Layer_Find(&m_room, int32_t(layer));
    CInstance* a = m_room.CreateInstanceOnLayer(0, 0, own, 0);
    CInstance* b = m_room.CreateInstanceOnLayer(0, 0, own, 0);
    const double sprite = AddSprite(own);

    EXPECT_EQ(CallBuiltin("layer_has_instance", {RValue(layer), RValue(a->m_id)}).Kind(), uint32_t(VALUE_BOOL));
    EXPECT_EQ(Number("layer_has_instance", {RValue(layer), RValue(a->m_id)}), 1);
    // Object 0 is the object both instances were made from, so its index matches without naming
    // either one.
    EXPECT_EQ(Number("layer_has_instance", {RValue(layer), RValue(0)}), 1) << "an object index";
    EXPECT_EQ(Number("layer_has_instance", {RValue(layer), RValue(99999)}), 0);
    EXPECT_EQ(Number("layer_has_instance", {RValue(layer), RValue(100000)}), 0) << "an instance id";

    CallBuiltin("layer_depth", {RValue(layer), RValue(40)});
    // Moving a layer takes its instances along: their own depth changes from 10 to 40 with it.
    EXPECT_EQ(a->m_depth, 40);
    EXPECT_EQ(Layer_Find(&m_room, int32_t(layer))->m_depth, 40);

    CallBuiltin("instance_deactivate_layer", {RValue(layer)});
    EXPECT_TRUE(a->m_instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_TRUE(b->m_instanceFlags & INSTANCE_DEACTIVATED);
    // The builtins change the instances' flags, and UpdateActivation lets the room act on them. It
    // runs after each change so that the next builtin starts from a settled room.
    m_room.UpdateActivation();
    CallBuiltin("instance_activate_layer", {RValue(layer)});
    EXPECT_FALSE(a->m_instanceFlags & INSTANCE_DEACTIVATED);
    m_room.UpdateActivation();

    CallBuiltin("layer_destroy_instances", {RValue(layer)});
    // No handler has run before this point in the test, so the count of two belongs to a and b
    // alone.
    EXPECT_EQ(g_calls.size(), 2u) << "each destroy event runs";
    // Only the instances go; the layer and the sprite on it stay.
    EXPECT_EQ(Numbers("layer_get_all_elements", {RValue(layer)}), (std::vector<double>{sprite}));

    g_capturedErrors.clear();
    // Both arguments are unsuitable by now, as a has been destroyed, and the message expected is
    // the one about the layer.
    CallBuiltin("layer_add_instance", {RValue(-7), RValue(a->m_id)});
    EXPECT_TRUE(ErrorContains("layer_add_instance() - could not find specified layer in current room"));
    CallBuiltin("layer_add_instance", {RValue(layer), RValue(12345678)});
    EXPECT_TRUE(ErrorContains("layer_add_instance() - could not find specified instance"));
    CallBuiltin("layer_script_begin", {RValue(layer), Str("script")});
    EXPECT_TRUE(ErrorContains("layer_script_begin :: invalid script reference"));
}

}  // namespace

namespace {

TEST_F(LayerBuiltinTest, EachStepLayersScrollAndTheirBackgroundsAndSpritesAnimate) {
    CLayer* layer = Layer_Create(&m_room, 0, "moving");
    layer->m_hspeed = 2;
    layer->m_vspeed = -1;
    const double perFrame = Number("layer_background_create", {RValue(layer->m_id), RValue(0)});
    const double perSecond = Number("layer_background_create", {RValue(layer->m_id), RValue(0)});
    // Looks the element up again on each use and casts it, so it may be given only the ids of
    // background elements.
    auto settings = [&](double id) {
        return static_cast<CLayerBackgroundElement*>(Layer_FindElement(&m_room, int32_t(id)))->m_pSettings.get();
    };
    // A speedType of 1 means frames per step. The other background keeps its default type, whose
    // speed is divided by the game speed.
    settings(perFrame)->speedType = 1;
    settings(perFrame)->imageSpeed = 3;
    settings(perFrame)->imageIndex = 2;
    // Overrides one entry of the service table; TearDown restores the whole table from its copy.
    g_InstanceServices.gameSpeed = [] { return 30.0; };
    settings(perSecond)->imageSpeed = 15;  // frames per second, at 30 steps a second
    const double sprite = Number("layer_sprite_create", {RValue(layer->m_id), RValue(0), RValue(0), RValue(0)});
    CallBuiltin("layer_sprite_speed", {RValue(sprite), RValue(2)});
    CallBuiltin("layer_sprite_index", {RValue(sprite), RValue(3)});

    Layer_UpdateElements(&m_room);

    // One update adds the speeds once: x goes from 0 to 2 and y from 0 to -1.
    EXPECT_EQ(layer->m_x, 2);
    EXPECT_EQ(layer->m_y, -1);
    EXPECT_EQ(settings(perFrame)->imageIndex, 1) << "2 + 3 wraps once past 4 frames";
    // 15 frames a second at 30 steps a second is 15 / 30 = 0.5 of a frame in one step.
    EXPECT_EQ(settings(perSecond)->imageIndex, 0.5f);
    EXPECT_EQ(Number("layer_sprite_get_index", {RValue(sprite)}), 1) << "3 + 1 frame x 2 wraps";
}

}  // namespace

// ---- Saved layers --------------------------------------------------------------------------

namespace {

// Copies only the bytes up to the write position, since the growing buffer may hold more space
// than was written. The result owns its bytes and outlives the buffer.
std::vector<uint8_t> Written(const CLayer* layer) {
    Buffer_Standard out(64, BUFFER_TYPE_GROW, 1);
    SaveWriter writer(&out);
    Layer_WriteToBuffer(layer, writer);
    return std::vector<uint8_t>(out.data, out.data + out.position);
}

// The buffer is fixed at the record's exact size, so a shortened record runs out of data. The
// reader works on that buffer, which is why the result is stored before the buffer is deleted.
bool ReadBack(CRoom* room, std::vector<uint8_t> bytes) {
    Buffer_Standard* in = Buffer_Standard::FromMemory(bytes.data(), int(bytes.size()), BUFFER_TYPE_FIXED, 1, false);
    SaveReader reader(in);
    bool ok = Layer_ReadSaveRecord(room, reader);
    delete in;
    return ok;
}

// The instance a layer's scripts run on is one of the collector's roots,
// freed as the game ends: nothing names it after, so the next game of the
// process (the next test) does not take a freed instance off the roots as
// its first room ends.
TEST_F(LayerTest, TheLayerScriptsInstanceGoesWithItsGame) {
    CLayer* layer = Layer_Create(&m_room, 30, "scripted");
    Layer_SetEndScript(layer, RValue(2));
    Layer_EnsureScriptInstance(layer);
    ASSERT_NE(g_LayerScriptInstance, nullptr);
    // Shutdown has to null the global as well as let the instance go. The check afterwards looks
    // at the pointer only and not at what it pointed to.
    Runner_Shutdown();
    EXPECT_EQ(g_LayerScriptInstance, nullptr);
}

TEST_F(LayerTest, ASavedLayerComesBackWithItsElementsAndADamagedOneLeavesNothing) {
    CLayer* layer = Layer_Create(&m_room, 30, "kept");
    layer->m_x = 4;
    Layer_SetEndScript(layer, RValue(2));
    CLayerTilemapElement* tilemap = Layer_NewTilemapElement();
    tilemap->m_width = 2;
    tilemap->m_height = 1;
    // There is one cell for each of the 2 x 1 positions. The second value needs more than 16 bits,
    // so a cell cut short in the record would show.
    tilemap->m_cells = {7, 0x10000003};
    Layer_AddElement(&m_room, layer, tilemap, true);
    auto* background = Layer_NewBackgroundElement();
    background->m_pSettings = std::make_unique<LayerBackgroundSettings>();
    background->m_pSettings->sprite = 9;
    Layer_AddElement(&m_room, layer, background, true);
    m_room.CreateInstanceOnLayer(0, 0, layer, 0);  // instances are not part of the record
    std::vector<uint8_t> bytes = Written(layer);

    CRoom restored;
    ASSERT_TRUE(ReadBack(&restored, bytes));
    CLayer* back = Layer_Find(&restored, layer->m_id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Name(), std::string("kept"));
    EXPECT_EQ(back->m_depth, 30);
    EXPECT_EQ(back->m_x, 4);
    EXPECT_EQ(RValue_ToInt32(&back->m_endScript), 2);
    // Linked again one by one, backgrounds first: the tilemap comes out first.
    EXPECT_EQ(Kinds(back), (std::vector<LK>{LK::Tilemap, LK::Background}));
    EXPECT_EQ(static_cast<CLayerBackgroundElement*>(back->m_pLastElement)->m_pSettings->sprite, 9);
    EXPECT_EQ(static_cast<CLayerTilemapElement*>(back->m_pFirstElement)->m_cells,
              (std::vector<uint32_t>{7, 0x10000003}));
    // The id counter may not end up below a restored id, or the next new layer could be given the
    // same one.
    EXPECT_GE(g_LastLayerId, layer->m_id);

    // A record cut short, and a tilemap claiming more cells than the record
    // holds (refused before anything is sized from it): the room gets no layer.
    Buffer_Standard out(64, BUFFER_TYPE_GROW, 1);
    SaveWriter huge(&out);
    // The fields are written by hand in the order the reader takes them, so a change to the
    // record's layout has to be repeated here.
    huge.S32(77);  // id
    huge.Text("huge");
    huge.S32(0);                                     // depth
    for (int i = 0; i < 4; ++i) huge.F32(0);         // x, y, speeds
    for (int32_t field : {1, 0, -1, -1, -1, -1, 0, 1, 0}) huge.S32(field);  // .. no backgrounds, one tilemap
    huge.Text("");
    huge.F32(0);
    huge.F32(0);
    // 0x4000 x 0x4000 is 268,435,456 cells, a full gibibyte at four bytes each, while the record
    // ends just one float and one 32-bit value later.
    huge.S32(0x4000);
    huge.S32(0x4000);
    huge.F32(0);
    huge.U32(1);
    CRoom refused;
    EXPECT_FALSE(ReadBack(&refused, std::vector<uint8_t>(out.data, out.data + out.position)));
    // The first half of a record that loaded above, so its length is the only thing wrong with it.
    // It goes into the same room as the oversized one, and the check below covers both refusals.
    EXPECT_FALSE(ReadBack(&refused, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size() / 2))));
    EXPECT_EQ(Layer_First(&refused), nullptr);
    // Both rooms are local to the test and out of TearDown's reach, so their layers are cleared
    // before the rooms go out of scope.
    Layer_ClearRoom(&restored);
    Layer_ClearRoom(&refused);
}

}  // namespace

