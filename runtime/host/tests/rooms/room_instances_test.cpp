/*
 * Checks that a room's active and inactive lists, the id table and the objects' instance lists
 * stay in step as instances are deactivated, removed, put to sleep or carried between rooms.
 * Changing INSTANCE_DEACTIVATED moves nothing by itself; Room_UpdateActivation makes the move, so
 * the tests call it after changing flags. Make adds an instance of the given object index to the
 * fixture's m_room. Taking an instance out of a room does not free it, so the tests delete those
 * they remove.
 */
#include "runtime/host/tests/events_test_support.h"

using namespace events_test;

namespace {

using RoomInstancesTest = RoomEventsTest;

// The ids come in list order, so comparing them checks the order as well as the members; an empty
// list gives an empty vector.
std::vector<int32_t> Ids(CInstance* first) {
    std::vector<int32_t> ids;
    for (CInstance* i = first; i; i = i->m_pNext) ids.push_back(i->m_id);
    return ids;
}

TEST_F(RoomInstancesTest, ActivationMovesKeepOrderAndObjectLists) {
    // C, index 1, is a child of P, index 0. An instance of C therefore counts in P's
    // m_allInstances but only in C's own m_directInstances.
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {}), Obj("C", 0, {})}));
    CInstance* a = Make(1);
    CInstance* b = Make(1);
    CInstance* c = Make(0);
    EXPECT_EQ(Instance_FindById(b->m_id), b);
    EXPECT_EQ(m_room.m_activeCount, 3);

    b->m_instanceFlags |= INSTANCE_DEACTIVATED;
    Room_UpdateActivation(&m_room);
    EXPECT_EQ(Ids(m_room.m_pFirstActive), (std::vector<int32_t>{a->m_id, c->m_id}));
    EXPECT_EQ(Ids(m_room.m_pFirstInactive), (std::vector<int32_t>{b->m_id}));
    EXPECT_TRUE(b->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST);
    // Of a and b, made from C, and c, made from P, only b has left: a and c remain under P, and a
    // alone is direct in C.
    EXPECT_EQ(Object_FindByIndex(0)->m_allInstances.m_count, 2) << "a deactivated instance leaves its lists";
    EXPECT_EQ(Object_FindByIndex(1)->m_directInstances.m_count, 1);

    // Reactivated instances come after every instance that stayed active.
    b->m_instanceFlags &= ~INSTANCE_DEACTIVATED;
    a->m_instanceFlags |= INSTANCE_DEACTIVATED;
    Room_UpdateActivation(&m_room);
    EXPECT_EQ(Ids(m_room.m_pFirstActive), (std::vector<int32_t>{c->m_id, b->m_id}));
    EXPECT_EQ(Ids(m_room.m_pFirstInactive), (std::vector<int32_t>{a->m_id}));
    EXPECT_EQ(m_room.m_activeCount, 2);
    EXPECT_EQ(m_room.m_inactiveCount, 1);
    EXPECT_FALSE(b->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST);
    EXPECT_EQ(Object_FindByIndex(1)->m_directInstances.m_pFirst->m_pInstance, b);

    // Removal from either list: out of the id table, the room and the pending lists.
    PointerList_AddUnique(&g_PendingActivation, a);
    Room_RemoveInstance(&m_room, a);
    EXPECT_EQ(Instance_FindById(a->m_id), nullptr);
    EXPECT_EQ(m_room.m_pFirstInactive, nullptr);
    EXPECT_EQ(g_PendingActivation.count, 0);
    delete a;
    Room_RemoveInstance(&m_room, c);
    EXPECT_EQ(Ids(m_room.m_pFirstActive), (std::vector<int32_t>{b->m_id}));
    // The one left is b, counted here through its parent object.
    EXPECT_EQ(Object_FindByIndex(0)->m_allInstances.m_count, 1);
    delete c;
}

TEST_F(RoomInstancesTest, RoomDataKeepsItsIdsUnlessOneIsTaken) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {})}));
    int32_t next = g_NextInstanceId;
    // A requested id above the counter does not move the counter. From 1000, own gets 1050, clash
    // falls back to 1001, and none, whose id 0 asks for a fresh one, gets 1002.
    CInstance* own = Room_CreateInstance(&m_room, 0, 0, 0, next + 50);
    CInstance* clash = Room_CreateInstance(&m_room, 0, 0, 0, next + 50);
    CInstance* none = Room_CreateInstance(&m_room, 0, 0, 0, 0);
    EXPECT_EQ(own->m_id, next + 50);
    EXPECT_EQ(clash->m_id, next + 1) << "a second instance under one id would hide the first";
    EXPECT_EQ(none->m_id, next + 2);
    EXPECT_EQ(Instance_FindById(next + 50), own);
}

TEST_F(RoomInstancesTest, AKeptRoomsInstancesSleepUntilItsNextVisit) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {})}));
    CInstance* sleeper = Make(0);
    CInstance* traveller = Make(0);
    traveller->m_instanceFlags |= INSTANCE_PERSISTENT;
    CInstance* off = Make(0);
    off->m_instanceFlags |= INSTANCE_DEACTIVATED;
    Room_UpdateActivation(&m_room);
    CObject* object = Object_FindByIndex(0);
    ASSERT_EQ(object->m_directInstances.m_count, 2);

    Room_KeepForNextVisit(&m_room);
    EXPECT_EQ(Instance_FindById(sleeper->m_id), nullptr) << "no query or target reaches a sleeping instance";
    EXPECT_EQ(object->m_directInstances.m_count, 1) << "no pass reaches it through its object";
    EXPECT_EQ(Instance_FindById(traveller->m_id), traveller) << "a persistent one is on its way, not asleep";
    // The sleeper stays linked in the room although the id table and its object have let go of it;
    // that link is how Room_Reenter can find it again.
    EXPECT_EQ(Ids(m_room.m_pFirstActive), (std::vector<int32_t>{sleeper->m_id, traveller->m_id}));

    Room_Reenter(&m_room);
    EXPECT_EQ(Instance_FindById(sleeper->m_id), sleeper);
    // Two, not three: the traveller, which never left its object's list, is not added twice, and
    // the inactive instance stays out.
    EXPECT_EQ(object->m_directInstances.m_count, 2);
    EXPECT_EQ(object->m_allInstances.m_count, 2);
    EXPECT_EQ(Instance_FindById(off->m_id), off) << "an inactive instance keeps its id throughout";
}

TEST_F(RoomInstancesTest, ATravellerArrivesFirstAndTheRoomsOwnCopyMakesWay) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {}), Obj("C", 0, {})}));
    CInstance* traveller = Make(1);
    traveller->m_layer = 4;
    int32_t id = traveller->m_id;
    Room_DetachInstance(&m_room, traveller);
    EXPECT_EQ(m_room.m_activeCount, 0);
    EXPECT_EQ(Instance_FindById(id), nullptr);
    EXPECT_EQ(Object_FindByIndex(0)->m_allInstances.m_count, 0);
    EXPECT_EQ(traveller->m_pObject, Object_FindByIndex(1)) << "it keeps its object on the way";

    CInstance* stay = Make(0);
    // Detaching the traveller freed its id, so the room's own entry can take it. The assertion
    // after this makes sure the clash is really there before the traveller arrives.
    CInstance* copy = Room_CreateInstance(&m_room, 0, 0, 1, id);
    ASSERT_EQ(copy->m_id, id);
    Room_TakeCarried(&m_room, traveller, nullptr);
    // The list was stay, copy. The copy is unlinked and the traveller goes in at the head, ahead
    // of an instance that was there before it.
    EXPECT_EQ(Ids(m_room.m_pFirstActive), (std::vector<int32_t>{id, stay->m_id}));
    EXPECT_EQ(Instance_FindById(id), traveller);
    EXPECT_TRUE(traveller->m_instanceFlags & INSTANCE_CARRIED);
    EXPECT_EQ(traveller->m_layer, -1) << "the layer it sat on was the other room's";
    EXPECT_EQ(Object_FindByIndex(1)->m_directInstances.m_count, 1);
    EXPECT_EQ(Object_FindByIndex(0)->m_allInstances.m_count, 2);
    delete copy;
}

}  // namespace
