#include <algorithm>

#include "runtime/host/tests/events_test_support.h"
#include "runtime/script/vm_exec.h"
#include "runtime/world/instance_iterator.h"

using namespace events_test;

namespace {

class IteratorTest : public RoomEventsTest {
protected:
    void SetUp() override {
        RoomEventsTest::SetUp();
        // 0 G; 1 P (child of G); 2 C (child of P); 3 X.
        ASSERT_TRUE(LoadObjects({Obj("G", -1, {}), Obj("P", 0, {}), Obj("C", 1, {}), Obj("X", -1, {})}));
    }

    static std::vector<int32_t> Walk(int32_t target, CInstance* self, CInstance* other,
                                     bool deactivated = false) {
        std::vector<int32_t> ids;
        CInstanceIterator it;
        CInstanceIterator::Init(&it, target, self, other, deactivated);
        while (CInstance* i = CInstanceIterator::Next(&it)) {
            ids.push_back(i->m_id);
            CInstanceIterator::Advance(&it);
            if (ids.size() > 50) break;
        }
        return ids;
    }
};

TEST_F(IteratorTest, TargetsSelectTheirInstancesInOrder) {
    CInstance* c1 = Make(2);
    CInstance* p1 = Make(1);
    CInstance* x1 = Make(3);
    CInstance* c2 = Make(2);
    CInstance* off = Make(1);      // deactivated in an earlier step: on the inactive list
    CInstance* back = Make(0);     // activated during this step, still on the inactive list
    CInstance* changed = Make(3);  // changed into C during this step
    off->m_instanceFlags |= INSTANCE_DEACTIVATED;
    back->m_instanceFlags |= INSTANCE_DEACTIVATED;
    Room_UpdateActivation(&m_room);
    back->m_instanceFlags &= ~INSTANCE_DEACTIVATED;
    PointerList_AddUnique(&g_PendingActivation, back);
    changed->m_objectIndex = 2;
    changed->m_pObject = Object_FindByIndex(2);
    changed->m_instanceFlags |= INSTANCE_OBJECT_CHANGED;
    PointerList_AddUnique(&g_PendingObjectChange, changed);
    p1->m_instanceFlags |= INSTANCE_DESTROYED;  // yielded: callers apply their own test

    QVObjectBase* savedGlobal = g_GlobalObject;
    g_GlobalObject = reinterpret_cast<QVObjectBase*>(x1);  // stands for the global struct here

    struct Case {
        const char* what;
        int32_t target;
        bool deactivated;
        std::vector<CInstance*> expected;
    } cases[] = {
        {"self", TARGET_SELF, false, {p1}},
        {"other", TARGET_OTHER, false, {c2}},
        {"noone", TARGET_NOONE, true, {}},
        {"global", TARGET_GLOBAL, false, {x1}},
        {"all active", TARGET_ALL, false, {c1, p1, x1, c2, changed}},
        {"object with descendants, then changed, then activated", 0, false, {c1, p1, c2, changed, back}},
        // ... and the deactivated last; the activated one is not given twice.
        {"... and the deactivated last", 0, true, {c1, p1, c2, changed, back, off}},
        {"a leaf object", 2, true, {c1, c2, changed}},
        // The changed instance stays in its old object's lists until the flush.
        {"the object an instance changed from", 3, false, {x1, changed}},
        {"an index with no object", 77, true, {}},
        {"an instance id", c2->m_id, false, {c2}},
        {"an inactive instance by id", off->m_id, false, {off}},
        {"an id nobody has", 199999, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> expected;
        for (CInstance* i : c.expected) expected.push_back(i->m_id);
        EXPECT_EQ(Walk(c.target, p1, c2, c.deactivated), expected) << c.what;
    }
    g_GlobalObject = savedGlobal;

    g_pCurrentRoom = nullptr;
    EXPECT_TRUE(Walk(TARGET_ALL, p1, c2).empty()) << "no room";
    EXPECT_EQ(Walk(0, p1, c2, true),
              (std::vector<int32_t>{c1->m_id, p1->m_id, c2->m_id, changed->m_id, back->m_id}))
        << "without a room the deactivated ones are not reached";
    g_pCurrentRoom = &m_room;
    // The change was never completed: the instance still sits in its old
    // object's lists, which it must leave when it is deleted.
    changed->m_pObject = Object_FindByIndex(3);
}

TEST_F(IteratorTest, AnObjectWhoseInstancesAllLeftStartsWithThePendingLists) {
    CInstance* a = Make(2);
    CInstance* moved = Make(3);
    Room_RemoveInstance(&m_room, a);
    delete a;
    PointerList_AddUnique(&g_PendingObjectChange, moved);
    moved->m_objectIndex = 1;
    EXPECT_EQ(Walk(0, nullptr, nullptr), (std::vector<int32_t>{moved->m_id}));
    EXPECT_TRUE(Walk(2, nullptr, nullptr).empty());
    // The changed instance is found once even when it also sits in the list
    // of the object it came from: that list is walked for its old object only.
    EXPECT_EQ(Walk(3, nullptr, nullptr), (std::vector<int32_t>{moved->m_id}));
}

// Many instances activated in one step, among many still deactivated: each
// list entry is looked at a bounded number of times, and every instance is
// given once.
TEST_F(IteratorTest, WalkingTheDeactivatedAfterManyActivationsIsLinear) {
    constexpr int kActivated = 3000;
    constexpr int kDeactivated = 1000;
    std::vector<CInstance*> activated, deactivated;
    for (int i = 0; i < kActivated + kDeactivated; ++i) {
        CInstance* instance = Make(i % 2 ? 2 : 1);
        instance->m_instanceFlags |= INSTANCE_DEACTIVATED;
        (i < kActivated ? activated : deactivated).push_back(instance);
    }
    Room_UpdateActivation(&m_room);
    for (CInstance* instance : activated) {
        instance->m_instanceFlags &= ~INSTANCE_DEACTIVATED;
        PointerList_AddUnique(&g_PendingActivation, instance);
    }

    CInstanceIterator it;
    CInstanceIterator::Init(&it, 0, nullptr, nullptr, true);
    std::vector<CInstance*> seen;
    while (CInstance* i = CInstanceIterator::Next(&it)) {
        seen.push_back(i);
        CInstanceIterator::Advance(&it);
    }
    std::vector<CInstance*> expected = activated;
    expected.insert(expected.end(), deactivated.begin(), deactivated.end());
    EXPECT_EQ(seen, expected);
    // The pending list twice (given, then gathered), the inactive list once
    // per instance and once more per instance given from it.
    EXPECT_LE(it.examined, 2 * kActivated + (kActivated + kDeactivated) + kDeactivated);
}

// `with` of compiled code reaches the same instances through the script
// runtime's world services, which the loaded game points at these tables.
TEST_F(IteratorTest, WithStatementsSeeTheObjectsAndTheRoom) {
    CInstance* c = Make(2);
    CInstance* x = Make(3);
    CInstance* p = Make(1);
    auto visit = [](double target) {
        std::vector<int32_t> ids;
        WithIterator with;
        CInstance* self = nullptr;
        CInstance* other = nullptr;
        RValue code(target);
        int n = VM_WithBegin(&with, &self, &other, &code);
        if (n > 0) {
            do ids.push_back(self->m_id);
            while (VM_WithNext(&with, &self));
        }
        VM_WithEnd(&with, &self, &other);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_EQ(visit(0), (std::vector<int32_t>{c->m_id, p->m_id})) << "an object with its descendants";
    EXPECT_EQ(visit(3), (std::vector<int32_t>{x->m_id}));
    EXPECT_EQ(visit(TARGET_ALL), (std::vector<int32_t>{c->m_id, x->m_id, p->m_id}));
    EXPECT_TRUE(visit(77).empty());
}

}  // namespace
