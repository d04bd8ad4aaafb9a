// Particle systems on a room's layers and across room changes, on rooms
// built here with the layer module.
#include <gtest/gtest.h>

#include "runtime/data/game_image.h"
#include "runtime/particles/particle_effects.h"
#include "runtime/particles/particle_system.h"
#include "runtime/particles/particle_types.h"
#include "runtime/world/layer.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

namespace {

// Puts particle systems on the layers of two bare rooms and checks where they and their layer
// elements end up after layer moves, depth changes and a change of room. The current-room pointer
// is the state shared by the particle and layer code: it starts at the first room, and ChangeRoom
// runs the end step there, switches the pointer, then runs the start step in the second. LayerOf
// looks a system's layer up in whichever room is current.
class ParticleRoomsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedModel = g_NewGameModel;
        g_NewGameModel = true;
        Layer_InitPools();
        ParticleSystem_DestroyAll();
        g_pCurrentRoom = &m_first;
    }
    void TearDown() override {
        // Destroying a system takes its element off a layer, so this comes first, while the room
        // and its layers are still there.
        ParticleSystem_DestroyAll();
        Layer_ClearRoom(&m_first);
        Layer_ClearRoom(&m_second);
        // The rooms are members of the fixture, so the pointer must not outlive them.
        g_pCurrentRoom = nullptr;
        g_NewGameModel = m_savedModel;
    }
    // The layer holding the system's element in the current room.
    static CLayer* LayerOf(int32_t system) { return Layer_Find(g_pCurrentRoom, ParticleSystem_GetLayer(system)); }
    void ChangeRoom() {
        // Has to run while the old room is still current, as the system's layer and element belong
        // to it.
        ParticleSystem_RoomEnd();
        g_pCurrentRoom = &m_second;
        ParticleSystem_RoomStart();
    }

    CRoom m_first, m_second;
    bool m_savedModel = false;
};

TEST_F(ParticleRoomsTest, APersistentSystemComesBackOnALayerOfTheSameName) {
    CLayer* sky = Layer_Create(&m_first, 300, "Sky");
    const int32_t system = ParticleSystem_CreateOnLayer(sky->m_id, true);
    ASSERT_EQ(ParticleSystem_GetLayer(system), sky->m_id);
    // The system takes over the depth of the layer it is put on.
    EXPECT_FLOAT_EQ(ParticleSystem_Get(system)->depth, 300);
    ChangeRoom();
    CLayer* layer = LayerOf(system);
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->Name(), "Sky") << "made in the new room under that name";
    EXPECT_EQ(layer->m_depth, 300);
}

TEST_F(ParticleRoomsTest, APersistentSystemOnADynamicLayerComesBackAtItsDepth) {
    // With -1 in place of a layer id the system gets a dynamic layer, here at depth 0.
    const int32_t system = ParticleSystem_CreateOnLayer(-1, true);
    ASSERT_NE(LayerOf(system), nullptr);
    EXPECT_TRUE(LayerOf(system)->m_dynamic);
    EXPECT_EQ(LayerOf(system)->m_depth, 0);
    ChangeRoom();
    ASSERT_NE(LayerOf(system), nullptr);
    EXPECT_TRUE(LayerOf(system)->m_dynamic);
    EXPECT_EQ(Layer_FindAtDepth(&m_first, 0, true), nullptr) << "the emptied dynamic layer went with it";
}

TEST_F(ParticleRoomsTest, ASystemOfTheRoomGoesButItsElementStaysOnTheRoomsLayer) {
    CLayer* ground = Layer_Create(&m_first, 100, "Ground");
    const int32_t system = ParticleSystem_CreateOnLayer(ground->m_id, false);
    // Noted now because the system, and the way to its element, is gone after the room ends.
    const int32_t element = ParticleSystem_Get(system)->element;
    ParticleSystem_RoomEnd();
    EXPECT_FALSE(ParticleSystem_Exists(system));
    CLayerElement* kept = Layer_FindElement(&m_first, element);
    ASSERT_NE(kept, nullptr);
    // The cast relies on the element having been made for a particle system; -1 says that it no
    // longer shows one.
    EXPECT_EQ(static_cast<CLayerParticleSystemElement*>(kept)->m_systemId, -1);
}

TEST_F(ParticleRoomsTest, DepthChangesWaitForTheFlushAndTheLastOneWins) {
    const int32_t system = ParticleSystem_CreateOnLayer(-1, true);
    ParticleSystem_SetDepth(system, 100);
    ParticleSystem_SetDepth(system, 250.7f);
    EXPECT_EQ(LayerOf(system)->m_depth, 0) << "not before the flush";
    const int32_t before = ParticleSystem_Get(system)->element;
    ParticleSystem_FlushDepths();
    // The fraction of 250.7 is dropped, giving 250.
    EXPECT_EQ(LayerOf(system)->m_depth, 250);
    // Moving to another depth makes a new element, so an id taken before a flush must not be used
    // after it.
    EXPECT_NE(ParticleSystem_Get(system)->element, before);
    EXPECT_EQ(Layer_FindAtDepth(&m_first, 100, true), nullptr) << "re-layered once";
    // Clearing brings it back to depth 0.
    ParticleSystem_Reset(system, true);
    // From 250 straight to 0, with no further flush needed.
    EXPECT_EQ(LayerOf(system)->m_depth, 0);
}

TEST_F(ParticleRoomsTest, SetLayerMovesTheSystemAndAMissingLayerMakesNone) {
    CLayer* named = Layer_Create(&m_first, 40, "Named");
    ASSERT_EQ(ParticleSystem_CreateOnLayer(named->m_id + 1000, false), -1) << "a missing layer";
    const int32_t system = ParticleSystem_CreateOnLayer(-1, false);
    ParticleSystem_SetLayer(system, named->m_id);
    EXPECT_EQ(ParticleSystem_GetLayer(system), named->m_id);
    // Unlike SetDepth, the move takes effect at once, and the depth comes from the layer.
    EXPECT_FLOAT_EQ(ParticleSystem_Get(system)->depth, 40);
    ParticleSystem_Destroy(system);
    EXPECT_EQ(named->m_elementCount, 0) << "its element goes with it";
}

TEST_F(ParticleRoomsTest, ClearingTheEffectsLeavesALayersEffectsAlone) {
    CLayer* ground = Layer_Create(&m_first, 100, "Ground");
    Effect_CreateOnLayer(ground->m_id, int32_t(EffectKind::Star), 10, 10, 1, 0xFFFFFF);
    Effect_CreateAbove(int32_t(EffectKind::Star), 10, 10, 1, 0xFFFFFF);
    Effect_CreateBelow(int32_t(EffectKind::Star), 10, 10, 1, 0xFFFFFF);
    int32_t layerSystem = -1;
    // The effect's system is not returned, so it is found by its layer; the slot is tested first
    // because it may be empty.
    for (int32_t i = 0; i < ParticleSystem_SlotCount(); ++i)
        if (ParticleSystem_Exists(i) && ParticleSystem_GetLayer(i) == ground->m_id) layerSystem = i;
    ASSERT_GE(layerSystem, 0);
    ASSERT_EQ(ParticleSystem_CountParticles(layerSystem), 1);
    Effect_Clear();
    EXPECT_EQ(ParticleSystem_CountParticles(Effect_AboveSystem()), 0);
    EXPECT_EQ(ParticleSystem_CountParticles(Effect_BelowSystem()), 0);
    EXPECT_EQ(ParticleSystem_CountParticles(layerSystem), 1) << "the layer's effect stays";
    // The effects made systems and types of their own, and the fixture's teardown does not destroy
    // types.
    Effect_Reset();
    ParticleType_DestroyAll();
}

}  // namespace
