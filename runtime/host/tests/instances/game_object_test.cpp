/*
 * Loads small object tables from packed images and checks what the runtime makes of them: event
 * maps filled from ancestors, collision events spread over subtrees, parent links, instance lists,
 * and the refusal of damaged data. An object's place in the list given to LoadObjects is its
 * index, and parents and collision events refer to each other by that index. The table, the object
 * services and the captured errors are global, so tests that load more than once or replace a hook
 * clear or restore them themselves. The last part goes one step further back: it packs objects
 * from JSON files and reads the resulting chunk again.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "runtime/core/chash.h"
#include "runtime/host/tests/events_test_support.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_code.h"

using namespace events_test;

namespace {

using ObjectsTest = EventsTest;

// Stores the low byte first, so 0x01020304 becomes 04 03 02 01. The caller must make sure that all
// four bytes from at lie inside the image.
void PutU32(std::vector<uint8_t>& image, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) image[at + i] = uint8_t(value >> (8 * i));
}

// The event type fills the upper 32 bits of the key and the number the lower ones, so (3, 0) is 3
// << 32. The hashes are written out as constants, so a change to either the key layout or the hash
// shows up here.
TEST(EventKey, FibonacciHashOfTheSixtyFourBitKey) {
    EXPECT_EQ(Event_Key(3, 0), int64_t(3) << 32);
    EXPECT_EQ(Hash_Fibonacci(Event_Key(3, 0)), 0x7ddf7500u);
    EXPECT_EQ(Hash_Fibonacci(Event_Key(4, 7)), 0x50ae4567u);
    EXPECT_EQ(Hash_Fibonacci(0), 1u);
    EXPECT_EQ(Event_KeyType(Event_Key(14, 99)), 14);
    EXPECT_EQ(Event_KeyNumber(Event_Key(14, 99)), 99);
}

TEST_F(ObjectsTest, MapsInheritNearestFirstAndOwnHandlersWin) {
    // 0 G: step (a).  1 P (child of G): create (b), alarm 3 (c).  2 C (child of P): create (d).
    // 3 O: parent 100000.  4 M: parent 9 (no such object).
    ASSERT_TRUE(LoadObjects({Obj("G", -1, {{3, 0, A}, {2, 3, E}}), Obj("P", 0, {{0, 0, B}, {2, 3, C}}),
                             Obj("C", 1, {{0, 0, D}}), Obj("O", 100000, {}), Obj("M", 9, {})}));
    // The message is built only if the assertion fails, and then the list has a first entry to
    // print.
    ASSERT_TRUE(g_capturedErrors.empty()) << g_capturedErrors[0];
    struct Case {
        int32_t object, type, number, owner;
    } cases[] = {
        {2, 0, 0, 2},  // own create wins over the parent's
        {2, 3, 0, 0},  // step from the grandparent through a parent without one
        {2, 2, 3, 1},  // the nearer ancestor's alarm beats the farther one's
        {1, 3, 0, 0},  {1, 0, 0, 1},
        {0, 0, 0, -1}, {3, 3, 0, -1},  // a parent index of 100000 or more: no parent, nothing inherited
        {4, 3, 0, -1},                 // a parent index that names no object
    };
    // OwnerOf gives the index of the object whose handler the map holds, or -1 for none. For {2,
    // 2, 3}, C has no alarm 3 of its own, P has one and so has G; P is nearer, so the owner is 1.
    for (const Case& c : cases)
        EXPECT_EQ(OwnerOf(c.object, c.type, c.number), c.owner)
            << c.object << " " << c.type << "," << c.number;
    CObject* child = Object_FindByIndex(2);
    // GetOwnEvent leaves out inherited entries, while GetEvent finds them too.
    EXPECT_EQ(child->GetOwnEvent(3, 0), nullptr);
    EXPECT_EQ(child->GetEvent(3, 0), Object_FindByIndex(0)->GetEvent(3, 0))
        << "the parent's CEvent is shared";
    EXPECT_TRUE(child->IsChildOf(0));
    EXPECT_TRUE(child->IsChildOf(1));
    EXPECT_FALSE(child->IsChildOf(2));
    EXPECT_TRUE(Object_FindByIndex(4)->IsChildOf(9)) << "the index is compared before it is looked up";
    EXPECT_FALSE(Object_FindByIndex(4)->IsChildOf(8)) << "the chain ends at a missing index";
    EXPECT_EQ(Object_FindByIndex(3)->m_pParent, nullptr);
    // The list counts direct children: P has just C, although G has both below it.
    EXPECT_EQ(Object_FindByIndex(1)->m_pChildren->m_used, 1);
}

TEST_F(ObjectsTest, CollisionEventsAgainstAParentReachItsDescendants) {
    // 0 A: collision with P (a) and with R (b).  1 P: children Q, R.  2 Q; 3 R (child of P); 4 S (child of
    // R). 5 B (child of A): collision with Q (c).  6 X: collision with 9 (no object) (d).
    ASSERT_TRUE(
        LoadObjects({Obj("A", -1, {{4, 1, A}, {4, 3, B}}), Obj("P", -1, {}), Obj("Q", 1, {}), Obj("R", 1, {}),
                     Obj("S", 3, {}), Obj("B", 0, {{4, 2, C}}), Obj("X", -1, {{4, 9, D}})}));
    struct Case {
        int32_t object, other;
        uint32_t handler;  // code index of the handler, or 99 for none
    } cases[] = {
        {0, 1, A},  {0, 2, A},             // Q through its parent
        {0, 3, B},  {0, 4, B},             // R's own event also holds for its subtree
        {5, 2, C},                         // B's own event against Q
        {5, 1, A},  {5, 3, B}, {5, 4, B},  // the rest from the (complete) parent
        {6, 9, D},                         // kept although the other object does not exist
        {1, 0, 99},
    };
    // Example {5, 4}: B has no event of its own against S. Its parent A has one against R, which
    // was spread to R's child S, so B inherits A's handler b. This works only if A's map is
    // expanded before B copies from it.
    for (const Case& c : cases) {
        CEvent* e = Object_FindByIndex(c.object)->GetEvent(EVENT_COLLISION, c.other);
        if (c.handler == 99) {
            EXPECT_EQ(e, nullptr) << c.object << " vs " << c.other;
            continue;
        }
        ASSERT_NE(e, nullptr) << c.object << " vs " << c.other;
        EXPECT_EQ(uint32_t(e->m_pCode->m_index), c.handler) << c.object << " vs " << c.other;
    }
    // The flag marks an object as processed, so it is also set on those without a collision event,
    // such as Q.
    for (int32_t i = 0; i < 7; ++i) EXPECT_TRUE(Object_FindByIndex(i)->m_flags & OBJECT_COLLISIONS_EXPANDED);
    // The measured time differs from run to run, so any captured line that begins with the text
    // counts; rfind with position 0 tests just the start of the line.
    EXPECT_TRUE(Logged(HostConsole::Runner, "Collision Event time(microsecs)=0\n") ||
                std::any_of(g_capturedLines.begin(), g_capturedLines.end(), [](const CapturedLine& l) {
                    return l.text.rfind("Collision Event time(microsecs)=", 0) == 0;
                }));
}

TEST_F(ObjectsTest, ParentLinksThatWouldCloseACycleAreDropped) {
    // 0 -> 2 -> 1 -> 0: the last link in table order would close the cycle.
    ASSERT_TRUE(LoadObjects({Obj("A", 2, {{3, 0, A}}), Obj("B", 0, {}), Obj("C", 1, {{4, 0, B}})}));
    int cycles = 0;
    for (int32_t i = 0; i < 3; ++i) {
        CObject* o = Object_FindByIndex(i);
        // No object has index 99, so the walk has to follow the whole chain. It returns only if
        // the chain ends; with a cycle left in, the test would hang here.
        EXPECT_FALSE(o->IsChildOf(99));  // ends
        if (o->m_parentIndex < 0) ++cycles;
    }
    EXPECT_EQ(cycles, 1);
    // Object 2's link was the one refused: 2 <- 0 <- 1.
    CObject* root = Object_FindByIndex(2);
    EXPECT_EQ(root->m_parentIndex, -1);
    EXPECT_FALSE(root->SetParent(1)) << "a descendant cannot become the parent";
    EXPECT_FALSE(root->SetParent(2));
    EXPECT_TRUE(Object_FindByIndex(1)->IsChildOf(2));
    // Inheritance still runs along the links that were accepted: object 1 gets its step from its
    // parent 0.
    EXPECT_EQ(OwnerOf(1, 3, 0), 0);
}

TEST_F(ObjectsTest, RecordFieldsByFormatVersion) {
    ObjectSource o = Obj("thing", -1, {{0, 0, A}, {8, 64, B}});
    o.spriteWord = 0x80000005u;  // a marker in bit 31
    o.visible = false;
    o.solid = o.persistent = o.managed = true;
    o.depth = -40;
    o.mask = 7;
    o.usesPhysics = o.sensor = o.kinematic = true;
    o.awake = false;
    o.shape = 2;
    o.density = 2.5f;
    o.group = -3;
    o.friction = 0.75f;
    o.points = {{1, 2}, {3, 4}, {5, 6}};
    ObjectSource negative = Obj("none", -1, {});  // sprite -1 stays -1
    ObjectSource kept = Obj("kept", -1, {});
    kept.spriteWord = 0x90000005u;  // bit 28 set: the word stays as read

    // One version on each side of both limits: 15 carries every field, 8 has the physics fields
    // but not those added at 9, and 5 has no physics at all.
    for (uint8_t version : {15, 8, 5}) {
        SCOPED_TRACE(int(version));
        // The same three records are loaded again at the same indices, so the table of the
        // previous round has to go first.
        Object_Free();
        ASSERT_TRUE(LoadObjects({o, negative, kept}, version));
        ASSERT_TRUE(g_capturedErrors.empty()) << g_capturedErrors[0];
        CObject* t = Object_FindByIndex(0);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->m_pName, "thing");
        EXPECT_EQ(t->m_spriteIndex, 5);
        EXPECT_EQ(Object_FindByIndex(1)->m_spriteIndex, -1);
        EXPECT_EQ(Object_FindByIndex(2)->m_spriteIndex, int32_t(0x90000005u));
        // The whole word is compared, so an extra bit fails too. The visible flag is missing
        // because the record turns it off.
        EXPECT_EQ(t->m_flags, uint32_t(OBJECT_NEW | OBJECT_SOLID | OBJECT_PERSISTENT | OBJECT_MANAGED |
                                       OBJECT_COLLISIONS_EXPANDED));
        EXPECT_TRUE(g_AnyObjectManaged);
        EXPECT_EQ(t->m_depth, -40);
        EXPECT_EQ(t->m_maskIndex, 7);
        EXPECT_TRUE(t->HasEvent(8, 64));
        // Comparing addresses shows that the handler leads to the row of kEntries its code index
        // names, not to an equal copy.
        EXPECT_EQ(t->GetEvent(0, 0)->m_pCode->m_pEntry, &kEntries[A]);
        EXPECT_EQ(t->m_physicsUses, version >= 6);
        EXPECT_EQ(t->m_physicsPointCount, version >= 6 ? 3 : 0);
        // The third point exists only if points were read, so it must not be looked at below
        // version 6, where the count is 0.
        if (version >= 6) {
            EXPECT_EQ(t->m_physicsShape, 2);
            EXPECT_FLOAT_EQ(t->m_physicsDensity, 2.5f);
            EXPECT_EQ(t->m_physicsGroup, -3);
            EXPECT_FLOAT_EQ(t->m_pPhysicsPoints[2].y, 6);
        }
        // Below 9 friction, awake and kinematic keep 0.2, true, false.
        EXPECT_FLOAT_EQ(t->m_physicsFriction, version >= 9 ? 0.75f : 0.2f);
        // The record says false. From version 9 on that value is read; below it the default true
        // stays, so the two cases can be told apart.
        EXPECT_EQ(t->m_physicsAwake, version < 9);
        EXPECT_EQ(t->m_physicsKinematic, version >= 9);
        // The internal object follows the records.
        EXPECT_EQ(g_InternalObjectIndex, 3);
        // Three records plus the internal object that the load appends.
        EXPECT_EQ(g_ObjectCount, 4);
        EXPECT_STREQ(Object_GetName(3), "__QVInternalObject__3");
        EXPECT_EQ(Object_FindByIndex(3)->m_pEvents->m_used, 0);
    }
}

TEST_F(ObjectsTest, TableLookupsAdditionsAndDeletion) {
    // A source is not present by default, so index 1 keeps its place in the table but no object is
    // made for it.
    ObjectSource gap;  // index 1 has no record
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {{3, 0, A}}), gap, Obj("C", 0, {{0, 0, B}})}));
    EXPECT_TRUE(Object_Exists(0));
    EXPECT_FALSE(Object_Exists(1));
    EXPECT_STREQ(Object_GetName(1), "<undefined>");
    EXPECT_STREQ(Object_GetName(-5), "<undefined>");
    EXPECT_EQ(Object_FindByName("C"), 2);
    // Names are compared with their case, and -1 is the answer for no match.
    EXPECT_EQ(Object_FindByName("c"), -1);
    EXPECT_EQ(Object_FindByName("nobody"), -1);

    // Indices 0 to 2 come from the records, the gap included, and 3 is the internal object, so the
    // next free one is 4.
    EXPECT_EQ(Object_Add(), 4);
    EXPECT_STREQ(Object_GetName(4), "__QVInternalObject__4");
    EXPECT_EQ(g_ObjectCount, 5);

    // Run-time reparenting: inherited entries go, the new ancestors' come.
    CObject* c = Object_FindByIndex(2);
    // The order matters: the inherited entries are removed while the old ones are still in the
    // map, then the parent changes, then InheritEvents fills in from the new chain. Object 4 has
    // no events, so the step stays gone until the parent is 0 again.
    c->RemoveInheritedEvents();
    EXPECT_FALSE(c->HasEvent(3, 0));
    EXPECT_TRUE(c->HasEvent(0, 0));
    ASSERT_TRUE(c->SetParent(4));
    c->InheritEvents();
    EXPECT_FALSE(c->HasEvent(3, 0));
    // SetParent also takes the object off its former parent's list of children.
    EXPECT_EQ(Object_FindByIndex(0)->m_pChildren->m_used, 0);
    ASSERT_TRUE(c->SetParent(0));
    c->InheritEvents();
    EXPECT_EQ(OwnerOf(2, 3, 0), 0);

    // Deleting a parent leaves no pointer to it; its CEvents stay for the maps that share them.
    CEvent* step = c->GetEvent(3, 0);
    // The CEvent pointer was fetched before the deletion. Afterwards the child's map must still
    // hold that same object, whose owner field goes on naming index 0 though no object is there
    // any more.
    EXPECT_TRUE(Object_Delete(0));
    EXPECT_FALSE(Object_Exists(0));
    EXPECT_EQ(c->m_pParent, nullptr);
    EXPECT_FALSE(c->IsChildOf(0) && Object_Exists(0));
    EXPECT_EQ(c->GetEvent(3, 0), step);
    EXPECT_EQ(step->m_owner, 0);
}

TEST_F(ObjectsTest, InstanceListsKeepJoiningOrderUpTheTree) {
    ASSERT_TRUE(LoadObjects({Obj("G", -1, {}), Obj("P", 0, {}), Obj("C", 1, {}), Obj("Other", -1, {})}));
    // These instances are made with false as the last argument, and the AddInstance calls below
    // put them on the lists. The lists must show them in the order of those calls.
    CInstance* a = new CInstance(0, 0, 100001, 2, false);
    CInstance* b = new CInstance(0, 0, 100002, 1, false);
    CInstance* c = new CInstance(0, 0, 100003, 2, false);
    CObject* g = Object_FindByIndex(0);
    CObject* p = Object_FindByIndex(1);
    CObject* ch = Object_FindByIndex(2);
    // An instance joins the direct list of its own object and the full list of that object and
    // each ancestor. So a is on C's direct list and on the full lists of C, P and G.
    ch->AddInstance(a);
    p->AddInstance(b);
    ch->AddInstance(c);
    auto ids = [](const CObjectInstanceList& list) {
        std::vector<int32_t> out;
        for (CObjectListNode* n = list.m_pFirst; n; n = n->m_pNext) out.push_back(n->m_pInstance->m_id);
        return out;
    };
    EXPECT_EQ(ids(ch->m_directInstances), (std::vector<int32_t>{100001, 100003}));
    EXPECT_EQ(ids(p->m_directInstances), (std::vector<int32_t>{100002}));
    EXPECT_EQ(ids(p->m_allInstances), (std::vector<int32_t>{100001, 100002, 100003}));
    EXPECT_EQ(g->m_allInstances.m_count, 3);
    EXPECT_EQ(g->m_directInstances.m_count, 0);

    ch->RemoveInstance(a);
    EXPECT_EQ(ids(g->m_allInstances), (std::vector<int32_t>{100002, 100003}));
    // c is now the tail, and the list's last pointer must agree, since new instances are appended
    // behind it.
    EXPECT_EQ(g->m_allInstances.m_pLast->m_pInstance, c);
    EXPECT_EQ(ch->m_directInstances.m_count, 1);

    // Clearing empties the lists but does not destroy the instances; the test made them and
    // deletes them itself.
    Object_ClearInstanceLists();
    EXPECT_EQ(g->m_allInstances.m_count, 0);
    EXPECT_EQ(ch->m_directInstances.m_pFirst, nullptr);
    delete a;
    delete b;
    delete c;
}

TEST_F(ObjectsTest, LoadedGamesTieNewInstancesToTheirObjects) {
    // The object model's instance hooks as the composition root installed them.
    QVObjectServices saved = g_QVObjectServices;
    ObjectSource solid = Obj("S", -1, {});
    solid.solid = true;
    solid.visible = false;
    solid.depth = 7;
    solid.mask = 3;
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {}), solid}));
    // The link is made after the load, and an instance created later must still be counted at the
    // new parent.
    Object_FindByIndex(1)->SetParent(0);
    // With true as the last argument the constructor ties the instance to its object and takes
    // over solid, visible, depth and mask from it.
    CInstance* a = new CInstance(1, 2, 100001, 1, true);
    EXPECT_EQ(a->m_pObject, Object_FindByIndex(1));
    EXPECT_EQ(Object_FindByIndex(0)->m_allInstances.m_count, 1);
    EXPECT_TRUE(a->m_instanceFlags & INSTANCE_SOLID);
    EXPECT_FALSE(a->m_instanceFlags & INSTANCE_VISIBLE);
    EXPECT_EQ(a->m_depth, 7.0f);
    EXPECT_EQ(a->m_maskIndex, 3);
    CInstance* none = new CInstance(0, 0, 100002, -1, true);  // -1 is stored as 0
    EXPECT_EQ(none->m_objectIndex, 0);
    // An index without an object is kept as given, but the instance has no object and joins no
    // list.
    CInstance* lost = new CInstance(0, 0, 100003, 55, true);
    EXPECT_EQ(lost->m_pObject, nullptr);
    EXPECT_EQ(lost->m_objectIndex, 55);
    delete a;  // leaves its lists on the way out
    // P's full list held a, through its child S, and none, which was stored under index 0. With a
    // gone, none is the one left.
    EXPECT_EQ(Object_FindByIndex(0)->m_allInstances.m_count, 1);
    EXPECT_EQ(Object_FindByIndex(1)->m_directInstances.m_count, 0);
    delete none;
    delete lost;
    EXPECT_EQ(Object_FindByIndex(0)->m_allInstances.m_count, 0);

    // An instance layer installed before the load keeps its hooks.
    auto own = [](CInstance*, int32_t, bool) {};
    g_QVObjectServices.instanceSetObjectIndex = own;
    Object_Init();
    // The plus turns the lambda into a plain function pointer, so that both sides of the
    // comparison have the same type.
    EXPECT_EQ(g_QVObjectServices.instanceSetObjectIndex, +own);
    // The services are global. Left in place, the empty hook would keep instances in later tests
    // from joining their objects.
    g_QVObjectServices = saved;
}

TEST_F(ObjectsTest, CollisionSubtreeMarkingStopsAtMarkedObjects) {
    ASSERT_TRUE(LoadObjects({Obj("R", -1, {}), Obj("K1", 0, {}), Obj("K2", 0, {}), Obj("G1", 2, {})}));
    // K2 counts as marked already, so the walk from R turns back there. G1 below it carries no
    // flag of its own and is still not reached.
    Object_FindByIndex(2)->m_flags |= OBJECT_HAS_COLLISION;
    Object_FindByIndex(0)->MarkCollisionSubtree();
    EXPECT_TRUE(Object_FindByIndex(0)->m_flags & OBJECT_COLLIDES_THROUGH_ANCESTOR);
    EXPECT_TRUE(Object_FindByIndex(1)->m_flags & OBJECT_COLLIDES_THROUGH_ANCESTOR);
    EXPECT_FALSE(Object_FindByIndex(2)->m_flags & OBJECT_COLLIDES_THROUGH_ANCESTOR);
    EXPECT_FALSE(Object_FindByIndex(3)->m_flags & OBJECT_COLLIDES_THROUGH_ANCESTOR);
}

TEST_F(ObjectsTest, HandlerCodeOutsideTheProgramFailsPreparation) {
    ASSERT_TRUE(LoadObjects({Obj("lost", -1, {{0, 0, 77}})}));
    // Loading accepts a code index outside the program; it is the preparation step that resolves
    // handlers and reports the failure.
    EXPECT_FALSE(PrepareGame());
    EXPECT_TRUE(Logged(HostConsole::Runner, "Error: Failed to compile the actions in the objects.\n"));
}

TEST_F(ObjectsTest, DamagedTablesAreRefusedWithoutReadingOutsideTheImage) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&, size_t objt)> damage;
        const char* error;
    } cases[] = {
        {"point count beyond the data",
         [](std::vector<uint8_t>& image, size_t objt) {
             size_t record = Image_ReadU32(image.data() + objt + 12);
             // The count is stored low byte first, so its fourth byte is the highest: 0x7f there
             // makes it at least 0x7f000000 points.
             image[record + 68 + 3] = 0x7f;
         },
         "shape points run past the data"},
        {"event type list offset outside",
         [](std::vector<uint8_t>& image, size_t objt) {
             size_t record = Image_ReadU32(image.data() + objt + 12);
             size_t table = record + 84 + 4;
             for (int i = 0; i < 4; ++i) image[table + i] = 0xff;
         },
         "a record"},
        {"records sharing one event table",
         [](std::vector<uint8_t>& image, size_t objt) {
             // Every slot of a long table names the one record, whose event
             // table names one list of many entries.
             uint32_t record = Image_ReadU32(image.data() + objt + 12);
             uint32_t count = Image_ReadU32(image.data() + objt + 8);
             // The test table has 400 slots and its one record has 64 events. With each slot
             // naming that record, a small image would expand to 400 * 64 = 25600 events, which is
             // why sharing is refused.
             for (uint32_t i = 1; i < count; ++i) PutU32(image, objt + 12 + 4 * i, record);
         },
         "object records share their tables"},
        {"record count beyond the chunk",
         [](std::vector<uint8_t>& image, size_t objt) { image[objt + 8 + 2] = 0x10; }, "a table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormWriter writer;
        GameHeader header = SmallHeader();
        Pack_GEN8(writer, header);
        // One object with many events, and many empty slots after it.
        std::vector<ObjectSource> objects{Obj("x", -1, {})};
        for (uint32_t n = 0; n < 64; ++n)
            objects[0].events.resize(4), objects[0].events[3].push_back({true, n, true, A});
        // The other 399 entries are not present. They make the slot table long without adding
        // records, which the sharing case needs.
        objects.resize(400);
        Pack_OBJT(writer, objects, 15);
        std::vector<uint8_t> image = writer.Finish();
        // Chunks start behind the 8 bytes of the outer header, and each has a tag, a length and
        // then its content. The loop has no end test: it relies on the OBJT chunk packed above.
        size_t objt = 8;
        while (Image_ReadU32(image.data() + objt) != ChunkTag("OBJT"))
            objt += 8 + Image_ReadU32(image.data() + objt + 4);
        // The damage is done to the finished image, so the chunk lengths still agree and the
        // refusal has to come from checks on the table's contents.
        c.damage(image, objt);
        // An error left by the previous case could otherwise satisfy the check below.
        g_capturedErrors.clear();
        EXPECT_FALSE(Load(image));
        EXPECT_TRUE(ErrorContains(std::string("Malformed game data: OBJT chunk: ") + c.error))
            << (g_capturedErrors.empty() ? "" : g_capturedErrors[0]);
    }
}

// ---- the manifest's objects -------------------------------------------------------------

const char* const kManifestEntries[] = {"kxl_Script_s", "kxl_Object_thing_Create_0",
                                        "kxl_Object_thing_Step_0"};

class ObjectManifestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An entry's position in this list is the code index that gets packed, so the create
        // handler is 1 and the step handler 2. The list is global, and the previous one is kept
        // for TearDown.
        m_previous = Manifest_SetCompiledEntries({kManifestEntries, 3});
        // The process id and the test's name keep runs that happen at the same time out of each
        // other's folder.
        m_folder = std::filesystem::temp_directory_path() /
                   ("orvena_objects_" + std::to_string(getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder / "objects");
    }
    void TearDown() override {
        Manifest_SetCompiledEntries(m_previous);
        std::filesystem::remove_all(m_folder);
    }
    void Write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // Pack reads the folder.
        std::ofstream(m_folder / "objects" / name) << text;
    }
    bool Pack(std::vector<uint8_t>& image, std::string& error) {
        return Manifest_PackGameJson(R"({"header": {"version": 15, "name": "demo", "roomOrder": [0]}})",
                                     m_folder.string(), image, error);
    }

    ManifestEntryList m_previous{};
    std::filesystem::path m_folder;
};

TEST_F(ObjectManifestTest, ObjectFilesArePackedAtTheirIndices) {
    // The files' names and the order they are written in disagree with their indices on purpose:
    // the index inside the file decides the slot.
    Write("b_thing.json", R"({"index": 2, "name": "thing", "parent": 0, "solid": true, "depth": -5,
        "physics": {"uses": true, "shape": 1, "points": [[0, 0], [4, 0], [4, 4]]},
        "events": [{"type": "create", "code": "kxl_Object_thing_Create_0"},
                   {"type": "step", "number": 0, "code": "kxl_Object_thing_Step_0"},
                   {"type": 4, "number": 0, "code": null}]})");
    Write("a_base.json", R"({"index": 0, "name": "base", "visible": false})");
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(Pack(image, error)) << error;
    std::vector<ObjectSource> objects;
    bool found = false;
    for (uint32_t at = 8; at < image.size(); at += 8 + Image_ReadU32(image.data() + at + 4)) {
        if (Image_ReadU32(image.data() + at) != ChunkTag("OBJT")) continue;
        ChunkIn in(image.data(), uint32_t(image.size()), at + 8, Image_ReadU32(image.data() + at + 4),
                   ChunkTag("OBJT"));
        // The version given here has to match the one in Pack's header, because it decides which
        // fields a record has.
        OBJT_Layout(in, objects, 15);
        ASSERT_TRUE(in.Ok()) << in.Error();
        found = true;
    }
    ASSERT_TRUE(found);
    // The table reaches up to the highest index, 2, and index 1, which no file gives, becomes an
    // empty slot.
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_FALSE(objects[1].present);
    EXPECT_STREQ(objects[0].name, "base");
    EXPECT_FALSE(objects[0].visible);
    const ObjectSource& t = objects[2];
    EXPECT_STREQ(t.name, "thing");
    EXPECT_EQ(t.parent, 0);
    EXPECT_TRUE(t.solid);
    EXPECT_EQ(t.depth, -5);
    EXPECT_EQ(t.spriteWord, 0xffffffffu);
    EXPECT_EQ(t.points.size(), 3u);
    // The list of types runs up to the highest one used, 4, so types 1 and 2 are there but empty.
    ASSERT_EQ(t.events.size(), 5u);
    EXPECT_EQ(t.events[0][0].codeIndex, 1u);
    EXPECT_EQ(t.events[3][0].codeIndex, 2u);
    // A null code still makes an event, one without a handler.
    EXPECT_FALSE(t.events[4][0].hasCode);
}

TEST_F(ObjectManifestTest, MistakesAreNamedWhereTheyStand) {
    // The expected text names the file, then the path inside its JSON, then the mistake. In the
    // duplicate case {"type": 3} has no number and counts as 0, so it meets the step event with
    // number 0, and the second of the two is blamed.
    struct Case {
        const char* file;
        const char* error;
    } cases[] = {
        {R"({"index": 0, "name": "x", "events": [{"type": "stepp"}]})",
         "objects/o.json.events[0].type: names no event type: stepp"},
        {R"({"index": 0, "name": "x", "events": [{"type": "step", "code": "kxl_Script_s"}]})",
         "objects/o.json.events[0].code: must name a kxl_Object_ entry"},
        {R"({"index": 0, "name": "x", "events": [{"type": "step", "code": "kxl_Object_lost"}]})",
         "objects/o.json.events[0].code: names no compiled entry: kxl_Object_lost"},
        {R"({"index": 0, "name": "x", "events": [{"type": 3}, {"type": "step", "number": 0}]})",
         "objects/o.json.events[1]: is given twice"},
        {R"({"name": "x"})", "objects/o.json: needs an index and a name"},
        {R"({"index": 0, "name": "x", "colour": 3})", "objects/o.json: unknown key \"colour\""},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same file, so the folder holds one mistake at a time.
        Write("o.json", c.file);
        std::vector<uint8_t> image;
        std::string error;
        EXPECT_FALSE(Pack(image, error)) << c.file;
        EXPECT_EQ(error, c.error);
    }
    // This replaces the last faulty text with a valid object, so the one mistake left is the index
    // that p.json repeats.
    Write("o.json", R"({"index": 1, "name": "x"})");
    Write("p.json", R"({"index": 1, "name": "y"})");
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_FALSE(Pack(image, error));
    EXPECT_EQ(error, "objects/p.json.index: is given twice");
}

}  // namespace
