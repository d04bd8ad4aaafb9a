// The instance module functions over a loaded game and a room: what they
// select, count and find while object changes and activation changes wait
// for the flush, what events run and in which order, and that events which
// create or destroy instances during a walk neither extend nor cut it.
#include "runtime/host/tests/events_test_support.h"
#include "runtime/core/instance_services.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/vm_exec.h"
#include "runtime/world/instance_commands.h"
#include "runtime/world/room_services.h"
#include "runtime/world/run_world.h"

using namespace events_test;

namespace {

// Does nothing and returns the result it was given. The creation test needs a callable to bind a
// method to, and never runs it.
RValue& NoScript(CInstance*, CInstance*, RValue& result, int, RValue**) {
    return result;
}

// Fixture whose helpers pass null for self and other, so Number and Find suit targets that need
// neither: an object index, an instance id or "all". Flush applies by hand the changes that object
// and activation calls leave queued in the global pending lists, which lets a test look at the
// state both before and after it.
class InstanceCommandsTest : public RoomEventsTest {
protected:
    void TearDown() override {
        // The service table is global and some tests put their own lambdas in it. Emptying it here
        // keeps those from reaching the next test, even when an assertion ends a test early.
        g_InstanceCommandServices = {};
        RoomEventsTest::TearDown();
    }
    static int32_t Number(int32_t target) { return Command_InstanceNumber(nullptr, nullptr, target); }
    static CInstance* Find(int32_t target, int32_t n) { return Command_InstanceFind(nullptr, nullptr, target, n); }
    // Ends a step in miniature. Activation goes first, moving instances between the room's active
    // and inactive lists by their flags, and object changes are completed after it. Each pending
    // list is emptied once its entries are dealt with, so a second Flush does not handle them
    // again.
    void Flush() {
        Room_UpdateActivation(&m_room);
        g_PendingActivation.count = 0;
        for (int32_t i = 0; i < g_PendingObjectChange.count; ++i) {
            auto* instance = static_cast<CInstance*>(g_PendingObjectChange.items[i]);
            // Until this runs, a changed instance still sits in its old object's lists. The flag
            // is cleared only afterwards, as it marks an instance whose lists are out of date.
            g_RunWorld.completeObjectChange(instance);
            instance->m_instanceFlags &= ~INSTANCE_OBJECT_CHANGED;
        }
        g_PendingObjectChange.count = 0;
    }
};

// Event 1 (A) is destroy and event 12 (B) is clean-up. The trace holds one "letter:id" entry per
// event run, so it shows both the order and the instance.
TEST_F(InstanceCommandsTest, DestroyRunsItsEventsOnceAndOnlyOnLiveInstances) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {{1, 0, A}, {12, 0, B}})}));
    CInstance* quiet = Make(0);
    CInstance* loud = Make(0);
    CInstance* asleep = Make(0);
    asleep->Deactivate();

    // The fourth argument chooses whether the destroy event runs. With false, A is left out but B
    // still runs.
    Instance_Destroy(nullptr, nullptr, quiet->m_id, false, false);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"b:" + std::to_string(quiet->m_id)})) << "clean-up only";
    g_calls.clear();
    // Target 0 covers all three instances, yet only loud gets events: quiet is already destroyed
    // and asleep is deactivated. The repeated call finds nobody left and adds nothing to the
    // trace.
    Instance_Destroy(nullptr, nullptr, 0, true, false);
    Instance_Destroy(nullptr, nullptr, 0, true, false);
    std::string id = std::to_string(loud->m_id);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"a:" + id, "b:" + id}));
    EXPECT_FALSE(asleep->m_instanceFlags & INSTANCE_DESTROYED) << "a deactivated instance is skipped";
    EXPECT_EQ(Number(0), 0);
    EXPECT_EQ(Number(-3), 0);
    // Here loud is passed as self and -1 names self, so an instance marked destroyed does not
    // exist even when asked about itself.
    EXPECT_EQ(F_InstanceExists_Direct(loud, nullptr, -1), 0);

    g_calls.clear();
    // Goes past target selection, so the once-only rule has to hold inside PerformDestroy as well.
    CInstance::PerformDestroy(loud);
    EXPECT_TRUE(g_calls.empty()) << "destroy events run once";
    // The global object shares the base type but is no instance, so the kind has to be checked
    // before any instance field is used.
    CInstance::PerformDestroy(reinterpret_cast<QVObjectBase*>(g_GlobalObject));
    EXPECT_TRUE(ErrorContains("not an instance"));
}

TEST_F(InstanceCommandsTest, DestroyEventsThatCreateInstancesDoNotExtendTheWalk) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {{1, 0, A}})}));
    for (int i = 0; i < 3; ++i) Make(0);
    int made = 0;
    // Each destroy event makes another P. If the walk picked up new instances, every one destroyed
    // would add one more and the walk would not end.
    g_onCall = [&made](const char*, CInstance*) {
        ++made;
        Instance_CreateDepth(0, 0, 0, 0, nullptr, nullptr);
    };
    Instance_Destroy(nullptr, nullptr, 0, true, false);
    EXPECT_EQ(made, 3) << "each selected instance once, none of those made meanwhile";
    // Three were destroyed and three made in their place, so the count is again 3.
    EXPECT_EQ(Number(0), 3);
}

// C is a child of P, so b, made as C, counts for object 0 as well as 2 until it changes to Q.
TEST_F(InstanceCommandsTest, CountsAndFindsFollowObjectChangesAndActivationWithinTheStep) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {}), Obj("Q", -1, {}), Obj("C", 0, {})}));
    CInstance* a = Make(0);
    CInstance* b = Make(2);
    b->ChangeObject(1);
    EXPECT_EQ(Number(0), 1) << "b no longer counts for its old ancestor";
    EXPECT_EQ(Number(1), 1) << "and counts for its new object before the flush";
    EXPECT_EQ(Find(1, 0), b);
    EXPECT_EQ(Find(0, 0), a);
    // The position is zero-based. With only a left under P, 0 gives a, while 1 is past the end and
    // -1 is below the start, and both give null.
    EXPECT_EQ(Find(0, 1), nullptr);
    EXPECT_EQ(Find(0, -1), nullptr);

    a->Deactivate();
    // The flag alone takes a out of the count. The lists still hold it until Flush.
    EXPECT_EQ(Number(0), 0);
    Flush();
    EXPECT_EQ(Object_FindByIndex(0)->m_allInstances.m_count, 0) << "b left P and C, a left on deactivation";
    EXPECT_EQ(Object_FindByIndex(1)->m_directInstances.m_count, 1);
    a->Activate();
    EXPECT_EQ(Number(0), 1) << "reactivated from the inactive list, counted before the flush";
    EXPECT_EQ(Find(0, 0), a);
    Flush();
    EXPECT_EQ(Object_FindByIndex(0)->m_allInstances.m_count, 1);

    // Deactivated and changed in one step: listed under no object until activated.
    b->Deactivate();
    // The change moves b from Q to P while it is inactive. The flush takes it out of Q but does
    // not list it under P, so P's count stays 1 (a alone) and becomes 2 only after activation is
    // flushed.
    b->ChangeObject(0);
    Flush();
    EXPECT_EQ(Object_FindByIndex(0)->m_allInstances.m_count, 1);
    EXPECT_EQ(Object_FindByIndex(1)->m_allInstances.m_count, 0);
    b->Activate();
    Flush();
    EXPECT_EQ(Object_FindByIndex(0)->m_allInstances.m_count, 2);
}

TEST_F(InstanceCommandsTest, AnInstanceReleasedBeforeItsObjectChangeIsFlushedLeavesTheOldLists) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {}), Obj("Q", -1, {})}));
    CInstance* a = Make(0);
    // No object has index 77, so the object pointer becomes null while P's lists still hold the
    // instance. Removal therefore cannot rely on that pointer to find the lists to leave.
    a->ChangeObject(77);
    EXPECT_EQ(a->m_pObject, nullptr);
    EXPECT_EQ(a->m_objectIndex, 77);
    EXPECT_EQ(Object_FindByIndex(0)->m_allInstances.m_count, 1);
    // Removal has to clear both the object lists and the pending change. Otherwise the delete
    // below would leave a dangling pointer in one of them, and the next flush or walk would read
    // it.
    Room_RemoveInstance(&m_room, a);
    EXPECT_EQ(Object_FindByIndex(0)->m_allInstances.m_count, 0) << "no freed instance stays in a list";
    EXPECT_EQ(g_PendingObjectChange.count, 0);
    delete a;
}

// The objects can go before an instance that none of their lists holds (a
// deactivated one, one whose object change is not flushed yet), so their end
// does not reach it: freed afterwards, it leaves the lists of no freed object
// (the sanitized build reports any read of one).
TEST_F(InstanceCommandsTest, AnInstanceOutsideItsObjectsListsIsFreedAfterThemWithoutReachingThem) {
    // One order of teardown. The two flags choose why P's lists and a's own object disagree, and
    // how much of the object table goes before a does.
    struct Case {
        const char* name;
        bool deactivate;  // deactivated and flushed; otherwise changed to Q, not flushed
        bool allObjects;  // the game's objects all go; otherwise only P is deleted
    };
    const Case cases[] = {
        {"deactivated, the objects freed", true, true},
        {"deactivated, its object deleted", true, false},
        {"changed to Q, the objects freed", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LoadObjects({Obj("P", -1, {}), Obj("Q", -1, {})}));
        CInstance* a = Make(0);
        CInstance* b = Make(1);
        if (c.deactivate) {
            a->Deactivate();
            Flush();
            ASSERT_EQ(Object_FindByIndex(0)->m_allInstances.m_count, 0) << "a left P's lists";
        } else {
            a->ChangeObject(1);
            ASSERT_EQ(Object_FindByIndex(0)->m_allInstances.m_count, 1) << "a stays in P's lists until the flush";
        }
        if (c.allObjects) {
            // The objects go while a and b are still in the room, so both later removals have to
            // cope with a missing object.
            Object_Free();
        } else {
            // Only P goes. Q and its list holding b must be untouched, both now and after a is
            // deleted.
            Object_Delete(0);
            EXPECT_EQ(Object_FindByIndex(1)->m_directInstances.m_count, 1);
        }
        Room_RemoveInstance(&m_room, a);
        delete a;
        // Checked only where Q still exists; after Object_Free there is no object 1 to ask.
        if (!c.allObjects) EXPECT_EQ(Object_FindByIndex(1)->m_directInstances.m_count, 1) << "Q keeps b";
        Room_RemoveInstance(&m_room, b);
        delete b;
        Object_Free();
    }
}

// Both instances lie 10 from the origin, so both searches give east, the one made first: a later
// instance replaces the choice only when it is strictly better.
TEST_F(InstanceCommandsTest, NearestAndFurthestKeepTheEarlierOfEqualDistances) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {})}));
    CInstance* east = Make(0, 10, 0);
    CInstance* west = Make(0, -10, 0);
    EXPECT_EQ(Command_InstanceNearest(0, 0, 0), east);
    EXPECT_EQ(Command_InstanceFurthest(0, 0, 0), east);
    // The point (-9, 0) is 19 from east and 1 from west. Target -3 means all instances. An
    // instance id or -1 as target selects nothing here and gives null.
    EXPECT_EQ(Command_InstanceNearest(-9, 0, -3), west);
    EXPECT_EQ(Command_InstanceNearest(0, 0, west->m_id), nullptr);
    EXPECT_EQ(Command_InstanceNearest(0, 0, -1), nullptr);
    // Setting the flag directly leaves east in the lists, which shows that the search itself skips
    // destroyed instances.
    east->m_instanceFlags |= INSTANCE_DESTROYED;
    EXPECT_EQ(Command_InstanceFurthest(0, 0, 0), west);
}

// Event 14 (C) is pre-create and event 0 (A) is create. The struct carries a number and a method,
// because methods need more than a plain copy: they have to be bound to the new instance.
TEST_F(InstanceCommandsTest, CreationRunsPreCreateThenStructThenCreate) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {{14, 0, C}, {0, 0, A}})}));
    int slot = Code_Variable_FindAllocSlot("hp");
    RValue made;
    VM_NewStruct(&made);
    RValue hp(3.0);
    Variable_SetValueDirect(made.pObj, slot, ARRAY_INDEX_NONE, &hp);
    int act = Code_Variable_FindAllocSlot("act");
    RValue method;
    // The method starts out bound to the struct that holds it, so the checks below can tell
    // whether creation bound it again.
    VM_CreateScriptRef(&method, NoScript, reinterpret_cast<CInstance*>(made.pObj));
    Variable_SetValueDirect(made.pObj, act, ARRAY_INDEX_NONE, &method);
    double seenInCreate = -1;
    // Reads hp only during the create event. The starting value of -1 would remain if the member
    // were not set by then.
    g_onCall = [&](const char* name, CInstance* self) {
        RValue value;
        if (std::string(name) == "kxl_Object_a" &&
            Variable_GetValueDirect(self, slot, ARRAY_INDEX_NONE, &value, false, false))
            seenInCreate = RValue_ToReal(&value);
    };
    CInstance* instance = Instance_CreateDepth(0, 5, 6, -20, nullptr, made.pObj);
    ASSERT_NE(instance, nullptr);
    std::string id = std::to_string(instance->m_id);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"c:" + id, "a:" + id}));
    EXPECT_EQ(seenInCreate, 3.0) << "the struct's members are set before the create event";
    EXPECT_EQ(instance->m_depth, -20.0f);
    // Gives the object a holder's "act" method is bound to, or null if the member is absent or no
    // method. The cast is valid only after IsMethod has confirmed the type.
    auto boundTo = [act](QVObjectBase* holder) -> QVObjectBase* {
        RValue* member = holder->FindMember(act);
        if (!member || (member->kind & KIND_MASK) != VALUE_STRUCT || !QVObjectBase::IsMethod(member->pObj))
            return nullptr;
        return static_cast<CScriptRef*>(member->pObj)->m_boundSelf.pObj;
    };
    EXPECT_EQ(boundTo(instance), instance) << "the instance's copy of the method is bound to it";
    // Creation also changes the struct passed in: its method moves from the struct to the
    // instance, though the two holders keep separate method objects. A struct used for a second
    // creation would thus not arrive as it was first built.
    EXPECT_EQ(boundTo(made.pObj), instance) << "and so is the struct's own";
    EXPECT_NE(instance->FindMember(act)->pObj, made.pObj->FindMember(act)->pObj);
    EXPECT_TRUE(instance->m_instanceFlags & INSTANCE_CREATED);

    EXPECT_EQ(Instance_CreateDepth(99, 0, 0, 0, nullptr, nullptr), nullptr);
    EXPECT_TRUE(ErrorContains("Creating instance for non-existing object: 99"));
}

// With an empty service table no layer can be found. Lookup by id then writes only a debug line,
// while lookup by name raises an error; both return null and create nothing.
TEST_F(InstanceCommandsTest, CreationOnALayerAsksTheLayers) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {})}));
    EXPECT_EQ(Instance_CreateLayer(0, 0, 0, 5, nullptr, nullptr), nullptr);
    EXPECT_TRUE(Logged(HostConsole::Debug, "Specified layer does not exist\n"));
    EXPECT_TRUE(g_capturedErrors.empty()) << "a missing layer id is no error";
    EXPECT_EQ(Instance_CreateLayerByName(0, 0, 0, "Ground", nullptr, nullptr), nullptr);
    EXPECT_TRUE(ErrorContains("instance_create_layer :: specified layer \"Ground\" does not exist"));

    // Only the address matters, as a token to compare. It and the list below are static so that
    // lambdas without captures can use them.
    static int ground = 0;
    static CLayer* const kGround = reinterpret_cast<CLayer*>(&ground);
    g_InstanceCommandServices.layerFind = [](CRoom*, int32_t id) { return id == 5 ? kGround : nullptr; };
    g_InstanceCommandServices.layerFindByName = [](CRoom*, const char* name) {
        return std::string(name) == "Ground" ? kGround : nullptr;
    };
    // TearDown does not reset this table, so it is saved here and put back before the next ASSERT,
    // which could leave the function early.
    RoomServices saved = g_RoomServices;
    static std::vector<CInstance*> placed;
    placed.clear();
    g_RoomServices.addInstanceToLayer = [](CRoom*, CLayer* layer, CInstance* instance) {
        if (layer == kGround) placed.push_back(instance);
    };
    // The stand-in layer is no CLayer: its depth is asked of the service, never read from it.
    g_RoomServices.layerDepth = [](const CLayer* layer) { return layer == kGround ? -50.0f : 0.0f; };
    CInstance* byId = Instance_CreateLayer(0, 0, 0, 5, nullptr, nullptr);
    CInstance* byName = Instance_CreateLayerByName(0, 0, 0, "Ground", nullptr, nullptr);
    g_RoomServices = saved;
    ASSERT_TRUE(byId && byName);
    // Each instance is handed to its layer exactly once, in the order of creation.
    EXPECT_EQ(placed, (std::vector<CInstance*>{byId, byName}));
    EXPECT_EQ(byId->m_depth, -50.0f);
    EXPECT_EQ(byName->m_depth, -50.0f);
    EXPECT_EQ(Number(0), 2);
}

TEST_F(InstanceCommandsTest, AnInstanceDestroyedByItsOwnEventIsLeftAlone) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {{0, 0, A}, {1, 0, B}}), Obj("Q", -1, {{14, 0, C}, {0, 0, D}})}));
    // The create event destroys its own instance. Creation still returns the pointer, which stays
    // readable because destroying only marks the instance, but the created flag is not set.
    g_onCall = [](const char* name, CInstance* self) {
        if (std::string(name) == "kxl_Object_a") Instance_Destroy(self, self, -1, false, false);
    };
    CInstance* created = Instance_CreateDepth(0, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(created, nullptr);
    EXPECT_FALSE(created->m_instanceFlags & INSTANCE_CREATED);

    // Destroyed by its destroy event in the middle of a change: no change, no
    // events of the new object.
    CInstance* changing = Make(0);
    g_calls.clear();
    g_onCall = [](const char* name, CInstance* self) {
        if (std::string(name) == "kxl_Object_b") Instance_Destroy(self, self, -1, false, false);
    };
    // P's destroy event runs first and destroys the instance, so the change has to test for that
    // before going on. The object index stays 0 and neither C nor D of Q runs.
    Command_InstanceChange(changing, 1, true);
    EXPECT_EQ(changing->m_objectIndex, 0);
    for (const std::string& call : Trace()) EXPECT_TRUE(call[0] == 'b') << call;
}

TEST_F(InstanceCommandsTest, ChangeRunsTheOldDestroyAndTheNewCreateUnlessAskedNotTo) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {{1, 0, A}, {12, 0, B}}), Obj("Q", -1, {{14, 0, C}, {0, 0, D}})}));
    CInstance* a = Make(0);
    std::string id = std::to_string(a->m_id);
    Command_InstanceChange(a, 0, true);
    EXPECT_TRUE(g_calls.empty()) << "into its own object: nothing";
    // The old object's destroy and clean-up come first, then the new object's pre-create and
    // create. Passing false, as below, changes the object with no events.
    Command_InstanceChange(a, 1, true);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"a:" + id, "b:" + id, "c:" + id, "d:" + id}));
    g_calls.clear();
    Command_InstanceChange(a, 0, false);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(a->m_objectIndex, 0);
    Command_InstanceChange(a, 42, true);
    EXPECT_TRUE(ErrorContains("Asking to change into non-existing object: 42"));
    Command_InstanceChange(nullptr, 1, true);
    EXPECT_TRUE(ErrorContains("not an instance"));
}

TEST_F(InstanceCommandsTest, RegionsCountTouchingEdgesAsInside) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {})}));
    // Makes an instance with a hand-set box of 10 by 10. The dirty flag has to be cleared, or the
    // box would count as out of date and could be computed afresh.
    auto boxed = [this](float left, float top) {
        CInstance* instance = Make(0, left, top);
        instance->m_bboxLeft = left, instance->m_bboxTop = top;
        instance->m_bboxRight = left + 10, instance->m_bboxBottom = top + 10;
        instance->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
        return instance;
    };
    CInstance* near = boxed(10, 10);
    CInstance* far = boxed(100, 100);
    CInstance* self = boxed(0, 0);
    // The region spans 20 to 25 on both axes. The box of near spans 10 to 20 and meets it only at
    // the corner (20, 20), which counts; far starts at 100.
    Command_DeactivateRegion(self, 20, 20, 5, 5, true, true);
    EXPECT_TRUE(near->m_instanceFlags & INSTANCE_DEACTIVATED) << "its box touches the region";
    EXPECT_FALSE(far->m_instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_FALSE(self->m_instanceFlags & INSTANCE_DEACTIVATED) << "notme";

    // No sprite: activation by position; near sits at (10, 10).
    Command_ActivateRegion(0, 0, 5, 5, true);
    EXPECT_TRUE(near->m_instanceFlags & INSTANCE_DEACTIVATED);
    // The region now starts at (10, 10), exactly where near stands, so a position on the edge is
    // inside. The earlier region ended at 5 and missed it.
    Command_ActivateRegion(10, 10, 5, 5, true);
    EXPECT_FALSE(near->m_instanceFlags & INSTANCE_DEACTIVATED);

    Command_DeactivateAll(self, true);
    EXPECT_EQ(Number(-3), 1);
    EXPECT_EQ(Room_GetDeactivatedInstances(&m_room).size(), 2u) << "still on the active list, pending";
    Flush();
    Command_ActivateAll();
    // "all" counts the active list; the cached list also takes those that
    // still wait on the inactive list.
    EXPECT_EQ(Number(-3), 1);
    EXPECT_EQ(Room_GetActiveInstances(&m_room).size(), 3u) << "two of them still wait on the inactive list";
    // Counting by object also looks at pending activations, so it gives 3 before the flush where
    // "all" gives 1.
    EXPECT_EQ(Number(0), 3);
    Flush();
    EXPECT_EQ(Number(-3), 3);
    EXPECT_EQ(m_room.m_activeCount, 3);
}

TEST_F(InstanceCommandsTest, CopyTakesTheStateButNotTheIdOfItsSource) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {{0, 0, A}})}));
    CInstance* source = Make(0, 7, 8);
    source->SetSpeed(3);
    int slot = Code_Variable_FindAllocSlot("score_seen");
    RValue value(12.0);
    Variable_SetValueDirect(source, slot, ARRAY_INDEX_NONE, &value);
    CInstance* copy = Command_InstanceCopy(source, true);
    ASSERT_NE(copy, nullptr);
    // The copy needs an id of its own: with a shared one, looking up by id could no longer give
    // back both instances.
    EXPECT_GT(copy->m_id, source->m_id);
    EXPECT_EQ(Instance_FindById(copy->m_id), copy);
    EXPECT_EQ(Instance_FindById(source->m_id), source);
    EXPECT_EQ(copy->m_x, 7.0f);
    EXPECT_EQ(copy->m_speed, 3.0f);
    RValue read;
    ASSERT_TRUE(Variable_GetValueDirect(copy, slot, ARRAY_INDEX_NONE, &read, false, false));
    EXPECT_EQ(RValue_ToReal(&read), 12.0);
    // Passing true runs the create event, and it runs for the copy, not again for the source.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"a:" + std::to_string(copy->m_id)}));
    EXPECT_EQ(Number(0), 2);
    EXPECT_EQ(Command_InstanceCopy(nullptr, true), nullptr);
    EXPECT_TRUE(ErrorContains("instance_copy : source is not an instance"));
}

// P has no physics and Q has, so changing an instance from P to Q is what asks for a body. It
// happens within ChangeObject, with no flush.
TEST_F(InstanceCommandsTest, PhysicsBodiesComeFromTheObjectsShape) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {}), Obj("Q", -1, {})}));
    CObject* physical = Object_FindByIndex(1);
    physical->m_physicsUses = true;
    physical->m_physicsShape = 0;  // circle: centre, then a point on the rim
    physical->m_pPhysicsPoints = new CObjectPoint[2]{{4, 6}, {10, 0}};
    physical->m_physicsPointCount = 2;
    // These two tables are not reset by TearDown, so the test keeps copies and puts them back at
    // its end.
    CInstanceServices savedInstance = g_InstanceServices;
    RunWorld savedWorld = g_RunWorld;
    g_InstanceServices.spriteInfo = [](int32_t, CInstanceSpriteInfo* info) {
        info->frameCount = 1;
        return true;
    };
    g_RunWorld.roomHasPhysicsWorld = [](const CRoom*) { return true; };
    static std::vector<std::pair<float, float>> bodies;
    bodies.clear();
    g_InstanceCommandServices.physicsCreateBody = [](CRoom*, CInstance*, float x, float y) {
        bodies.emplace_back(x, y);
    };

    CInstance* stretched = Make(0);
    // Scales of 2 across and 1 down would turn the circle into an ellipse, which one radius cannot
    // describe, so an error is raised and no body is made.
    stretched->SetImageXScale(2);
    stretched->ChangeObject(1);
    EXPECT_TRUE(ErrorContains("Image scale for physics object using circle collision should not vary across axes: Q"));
    EXPECT_TRUE(bodies.empty());

    CInstance* even = Make(0);
    even->SetImageXScale(2);
    even->SetImageYScale(2);
    even->ChangeObject(1);
    ASSERT_EQ(bodies.size(), 1u);
    // The centre (4, 6) times the scale 2 is (8, 12), and it reaches the service negated.
    EXPECT_EQ(bodies[0], (std::pair<float, float>{-8, -12})) << "the centre's offset, scaled by x";

    // A circle needs two points, centre and rim. With one, the shape is refused before the service
    // is called, so the number of bodies stays at 1.
    physical->m_physicsPointCount = 1;
    even->RecreatePhysicsBody(&m_room);
    EXPECT_TRUE(ErrorContains("Corrupt shape data for Q"));
    EXPECT_EQ(bodies.size(), 1u);

    g_InstanceServices = savedInstance;
    g_RunWorld = savedWorld;
}

}  // namespace
