/*
 * Checks how a room moves instances between its active and inactive lists, and what removal
 * clears. One test takes three instances through deactivation, reactivation and removal in turn,
 * each stage building on the lists the last one left.
 */
#include "runtime/host/tests/events_test_support.h"

using namespace events_test;

namespace {

using RoomInstancesTest = RoomEventsTest;

std::vector<int32_t> Ids(CInstance* first) {
    std::vector<int32_t> ids;
    for (CInstance* i = first; i; i = i->m_pNext) ids.push_back(i->m_id);
    return ids;
}

TEST_F(RoomInstancesTest, ActivationMovesKeepOrderAndObjectLists) {
    // C has P, index 0, as its parent, so P's m_allInstances counts a, b and c, while C's
    // m_directInstances holds a and b.
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {}), Obj("C", 0, {})}));
    CInstance* a = Make(1);
    CInstance* b = Make(1);
    CInstance* c = Make(0);
    EXPECT_EQ(Instance_FindById(b->m_id), b);
    EXPECT_EQ(m_room.m_activeCount, 3);

    // Setting the flag moves nothing by itself; Room_UpdateActivation does the move.
    b->m_instanceFlags |= INSTANCE_DEACTIVATED;
    Room_UpdateActivation(&m_room);
    EXPECT_EQ(Ids(m_room.m_pFirstActive), (std::vector<int32_t>{a->m_id, c->m_id}));
    EXPECT_EQ(Ids(m_room.m_pFirstInactive), (std::vector<int32_t>{b->m_id}));
    EXPECT_TRUE(b->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST);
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
    // With a gone from the list and b back, b is now its first entry.
    EXPECT_EQ(Object_FindByIndex(1)->m_directInstances.m_pFirst->m_pInstance, b);

    // Removal from either list: out of the id table, the room and the pending lists.
    PointerList_AddUnique(&g_PendingActivation, a);
    // Removal does not free the instance: a is still read afterwards and deleted by the test.
    Room_RemoveInstance(&m_room, a);
    EXPECT_EQ(Instance_FindById(a->m_id), nullptr);
    EXPECT_EQ(m_room.m_pFirstInactive, nullptr);
    EXPECT_EQ(g_PendingActivation.count, 0);
    delete a;
    Room_RemoveInstance(&m_room, c);
    EXPECT_EQ(Ids(m_room.m_pFirstActive), (std::vector<int32_t>{b->m_id}));
    EXPECT_EQ(Object_FindByIndex(0)->m_allInstances.m_count, 1);
    delete c;
}

}  // namespace
