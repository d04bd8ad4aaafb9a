// Collisions over a loaded game and a room, without the frame loop: the mask
// tests at their edges (both edge rules, scaled, mirrored and turned masks,
// rotated rectangles, precise masks), the collision pass's pairs, events and
// solid rule, and the queries checked against testing every instance.
#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "runtime/core/instance_services.h"
#include "runtime/host/tests/events_test_support.h"
#include "runtime/rollback/rollback_snapshot.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/variable_access.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/world/collision.h"
#include "runtime/world/collision_queries.h"
#include "runtime/world/event_passes.h"
#include "runtime/world/instance_commands.h"
#include "runtime/world/room_services.h"
#include "runtime/world/run_world.h"

using namespace events_test;

namespace {

enum MaskKind : int32_t { kRect = 0, kPrecise = 1, kRotated = 2 };

class CollisionTest : public RoomEventsTest {
protected:
    void SetUp() override {
        RoomEventsTest::SetUp();
        Collision_Install();
        Collision_ResetTree();
    }
    void TearDown() override {
        RoomEventsTest::TearDown();
        Collision_ResetTree();
        g_AllObjectsCollide = false;
        g_PreciseCollisionCompat = false;
        g_InstanceServices = {};
        g_EventPassServices = {};
        g_RoomServices = {};
        g_RunWorld = {};
        Sprite_Free_All();
    }

    // A sprite of one frame (or more) whose box is its whole w x h frame.
    static int32_t MakeSprite(int32_t w, int32_t h, int32_t kind, int32_t ox = 0, int32_t oy = 0,
                              const uint8_t* mask = nullptr, int32_t frames = 1) {
        int32_t index = Sprite_AddEmpty();
        CSprite* s = Sprite_Get(index);
        s->m_numFrames = frames;
        s->m_width = w, s->m_height = h;
        s->m_xOrigin = ox, s->m_yOrigin = oy;
        s->m_bboxLeft = 0, s->m_bboxTop = 0, s->m_bboxRight = float(w - 1), s->m_bboxBottom = float(h - 1);
        s->m_collisionKind = kind;
        if (mask) {
            s->m_pStoredMasks = mask;
            s->m_storedMaskCount = 1;
            s->m_perFrameMasks = false;
        }
        return index;
    }
    CInstance* Put(int32_t object, float x, float y, int32_t sprite) {
        CInstance* i = Make(object, x, y);
        i->SetSpriteIndex(sprite);
        return i;
    }
    static void Box(CInstance* i, float out[4]) {
        Collision_RefreshBoundingBox(i);
        out[0] = i->m_bboxLeft, out[1] = i->m_bboxTop, out[2] = i->m_bboxRight, out[3] = i->m_bboxBottom;
    }
    // A step's collision pass after the frame's motion left previous positions.
    static void Step(const std::vector<CInstance*>& moved = {}) {
        for (CInstance* i : moved) i->m_xprevious = i->m_x, i->m_yprevious = i->m_y;
        Collision_Process();
    }
    static std::vector<std::string> Events() {
        std::vector<std::string> out;
        for (const Call& c : g_calls)
            out.push_back(c.handler.substr(11) + ":" + std::to_string(c.self) + "/" + std::to_string(c.other));
        return out;
    }
    static std::string Pair(const char* h, CInstance* self, CInstance* other) {
        return std::string(h) + ":" + std::to_string(self->m_id) + "/" + std::to_string(other->m_id);
    }
};

// A 16 x 16 ring: set on its 2-pixel border only.
std::vector<uint8_t> RingMask() {
    std::vector<uint8_t> bits(2 * 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (x < 2 || x >= 14 || y < 2 || y >= 14) bits[size_t(y) * 2 + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
    return bits;
}

TEST_F(CollisionTest, PointsMeetBoxesByTheEdgeRuleOfTheCompatibilityOption) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {})}));
    int32_t square = MakeSprite(32, 32, kRect);
    CInstance* i = Put(0, 0, 0, square);
    float box[4];
    Box(i, box);
    EXPECT_EQ(std::vector<float>(box, box + 4), (std::vector<float>{0, 0, 32, 32}));
    EXPECT_FALSE(Collision_Point(i, 32, 10, true)) << "the right edge is outside";
    EXPECT_TRUE(Collision_Point(i, 31.9f, 10, true));
    EXPECT_TRUE(Collision_Point(i, 0, 0, true)) << "the top-left corner is inside";

    g_PreciseCollisionCompat = true;
    i->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    Box(i, box);
    EXPECT_EQ(std::vector<float>(box, box + 4), (std::vector<float>{0, 0, 31, 31}));
    EXPECT_TRUE(Collision_Point(i, 31.5f, 10, true)) << "whole-number boxes include their right edge";
    EXPECT_FALSE(Collision_Point(i, 32, 10, true));
}

TEST_F(CollisionTest, InstancesSideBySideMeetOnlyWhenTheyShareAPixel) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {})}));
    int32_t square = MakeSprite(32, 32, kRect);
    CInstance* a = Put(0, 0, 0, square);
    CInstance* b = Put(0, 32, 0, square);
    CInstance* c = Put(0, 31, 0, square);
    struct Case {
        bool compat;
        CInstance* other;
        bool meet;
    } cases[] = {{false, b, false}, {false, c, true}, {true, b, false}, {true, c, true}};
    for (const Case& k : cases) {
        g_PreciseCollisionCompat = k.compat;
        for (CInstance* i : {a, b, c}) i->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
        EXPECT_EQ(Collision_Instance(a, k.other, true), k.meet) << "compat " << k.compat << " x " << k.other->m_x;
        EXPECT_EQ(Collision_Instance(k.other, a, true), k.meet) << "either way round";
    }
    EXPECT_FALSE(Collision_Instance(a, a, true)) << "never with itself";
}

TEST_F(CollisionTest, ShapeQueriesAtTheEdgesOfABox) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {})}));
    CInstance* i = Put(0, 0, 0, MakeSprite(32, 32, kRect));
    // Overlapping by 0.3 pixel covers no pixel centre.
    EXPECT_FALSE(Collision_Rectangle(i, 31.8f, 0, 40, 10, false));
    EXPECT_TRUE(Collision_Rectangle(i, 31.4f, 0, 40, 10, false));
    EXPECT_TRUE(Collision_Rectangle(i, 40, 10, 20, 5, false)) << "corners in any order";
    // An ellipse whose x bounds round alike is the rectangle test.
    EXPECT_EQ(Collision_Ellipse(i, 10.2f, 0, 10.4f, 10, false), Collision_Rectangle(i, 10.2f, 0, 10.4f, 10, false));
    // An ellipse beside the box's corner must reach into it.
    EXPECT_FALSE(Collision_Ellipse(i, 30, 30, 50, 50, false)) << "its rounded side misses the corner";
    EXPECT_TRUE(Collision_Ellipse(i, 20, 20, 50, 50, false));
    EXPECT_TRUE(Collision_Line(i, -10, -10, 50, 50, false)) << "a diagonal through the box";
    EXPECT_FALSE(Collision_Line(i, -10, 40, 40, 33, false)) << "a line that passes below";
    EXPECT_TRUE(Collision_Line(i, 50, 5, 10, 5, false)) << "ends given right to left";
}

TEST_F(CollisionTest, ScaledMirroredAndTurnedMasksGetTheirBoxes) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {})}));
    int32_t bar = MakeSprite(20, 10, kRect, 10, 5);
    CInstance* i = Put(0, 100, 100, bar);
    i->SetImageXScale(-1);
    float box[4];
    Box(i, box);
    EXPECT_LT(box[0], box[2]) << "a mirrored mask keeps left < right";
    EXPECT_EQ(std::vector<float>(box, box + 4), (std::vector<float>{90, 95, 110, 105}));
    i->SetImageXScale(2);
    i->SetImageYScale(3);
    Box(i, box);
    EXPECT_EQ(std::vector<float>(box, box + 4), (std::vector<float>{80, 85, 120, 115}));
    i->SetImageXScale(1);
    i->SetImageYScale(1);
    i->SetImageAngle(90);
    Box(i, box);
    EXPECT_NEAR(box[0], 95, 1e-3);
    EXPECT_NEAR(box[1], 90, 1e-3);
    EXPECT_NEAR(box[2], 105, 1e-3);
    EXPECT_NEAR(box[3], 110, 1e-3);

    CInstance* none = Make(0, 7, 9);
    Box(none, box);
    EXPECT_EQ(std::vector<float>(box, box + 4), (std::vector<float>{7, 9, 7, 9})) << "no sprite: a point";
    EXPECT_FALSE(Collision_Point(none, 7, 9, false));
    EXPECT_FALSE(Collision_Rectangle(none, 0, 0, 20, 20, false));
    EXPECT_FALSE(Collision_Instance(none, i, true));
}

// With no mask to test (no sprite, or a sprite of no frames) an instance is
// never hit, even at a point its box holds.
TEST_F(CollisionTest, AnInstanceWithNoMaskToTestIsNeverHitInsideItsBox) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {})}));
    g_PreciseCollisionCompat = true;  // a box of one point then holds that point
    CInstance* none = Make(0, 7, 9);
    CInstance* framed = Put(0, 40, 40, MakeSprite(16, 16, kRect));
    CInstance* empty = Put(0, 40, 40, MakeSprite(16, 16, kRect, 0, 0, nullptr, 0));
    float box[4];
    Box(none, box);
    EXPECT_EQ(std::vector<float>(box, box + 4), (std::vector<float>{7, 9, 7, 9}));
    Box(empty, box);
    EXPECT_EQ(std::vector<float>(box, box + 4), (std::vector<float>{40, 40, 55, 55}));
    EXPECT_FALSE(Collision_Point(none, 7, 9, false));
    EXPECT_TRUE(Collision_Point(framed, 45, 45, false)) << "the same box with a frame is hit";
    EXPECT_FALSE(Collision_Point(empty, 45, 45, false));
}

TEST_F(CollisionTest, RotatedRectanglesAreTestedByTheirTurnedShapeNotTheirBox) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {})}));
    // A 20 x 20 square about its centre, turned 45 degrees: a diamond whose
    // box reaches about 14 pixels out from the centre.
    CInstance* turned = Put(0, 100, 100, MakeSprite(20, 20, kRotated, 10, 10));
    turned->SetImageAngle(45);
    CInstance* boxed = Put(0, 100, 100, MakeSprite(20, 20, kRect, 10, 10));
    boxed->SetImageAngle(45);
    EXPECT_FALSE(Collision_Point(turned, 88, 88, false)) << "inside the box, outside the turned square";
    EXPECT_TRUE(Collision_Point(boxed, 88, 88, false)) << "a plain rectangle mask is its box";
    EXPECT_TRUE(Collision_Point(turned, 100, 100, false));
    EXPECT_TRUE(Collision_Point(turned, 99.5f, 87, false)) << "near the top tip";
    EXPECT_FALSE(Collision_Rectangle(turned, 85, 85, 89, 89, false));
    EXPECT_TRUE(Collision_Rectangle(turned, 95, 85, 105, 89, false));
    EXPECT_FALSE(Collision_Line(turned, 80, 90, 90, 80, false)) << "across the box's corner only";
    EXPECT_TRUE(Collision_Line(turned, 80, 100, 120, 100, false));
    EXPECT_FALSE(Collision_Ellipse(turned, 84, 84, 90, 90, false));

    // The diamond's corner point lies on its border, and borders are outside.
    OrientedRect rect;
    ASSERT_TRUE(Collision_OrientedMaskRect(turned, rect));
    EXPECT_FALSE(rect.ContainsPoint(rect.x[0], rect.y[0]));

    // A square placed in the box's corner does not meet the diamond; one
    // at its tip does. Scaling the diamond up makes the corner meet.
    int32_t small = MakeSprite(4, 4, kRect);
    CInstance* corner = Put(0, 87, 87, small);
    CInstance* tip = Put(0, 98, 86, small);
    EXPECT_FALSE(Collision_Instance(turned, corner, true));
    EXPECT_TRUE(Collision_Instance(turned, tip, true));
    turned->SetImageXScale(2);
    turned->SetImageYScale(2);
    EXPECT_TRUE(Collision_Instance(turned, corner, true));
}

TEST_F(CollisionTest, PreciseMasksMeetOnlyWhereTheirPixelsAreSet) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {})}));
    std::vector<uint8_t> ring = RingMask();
    CInstance* r = Put(0, 100, 100, MakeSprite(16, 16, kPrecise, 0, 0, ring.data()));
    int32_t dot = MakeSprite(2, 2, kPrecise);
    CInstance* inHole = Put(0, 106, 106, dot);
    CInstance* onBorder = Put(0, 114, 106, dot);
    EXPECT_FALSE(Collision_Instance(r, inHole, true)) << "inside the box, in the ring's hole";
    EXPECT_TRUE(Collision_Instance(r, onBorder, true));
    EXPECT_TRUE(Collision_Point(r, 101, 108, true));
    EXPECT_FALSE(Collision_Point(r, 107, 108, true));
    EXPECT_TRUE(Collision_Point(r, 107, 108, false)) << "without precision the box answers";
    EXPECT_FALSE(Collision_Rectangle(r, 104, 104, 110, 110, true));
    EXPECT_FALSE(Collision_Line(r, 104, 105, 110, 108, true));
    EXPECT_TRUE(Collision_Line(r, 90, 95, 108, 104, true));
    // Turned, the test still follows the pixels: the dot in the hole stays apart.
    r->SetImageAngle(90);
    r->SetPosition(100, 116);
    EXPECT_FALSE(Collision_Instance(r, inHole, true));
}

TEST_F(CollisionTest, DestroyedAndDeactivatedInstancesAreNeverHit) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {}), Obj("Q", -1, {})}));
    int32_t square = MakeSprite(10, 10, kRect);
    CInstance* self = Put(0, 0, 0, square);
    CInstance* gone = Put(1, 5, 5, square);
    CInstance* asleep = Put(1, 5, 5, square);
    gone->m_instanceFlags |= INSTANCE_DESTROYED;
    asleep->Deactivate();
    EXPECT_EQ(Command_InstancePlace(self, 0, 0, 1, nullptr), nullptr);
    EXPECT_EQ(Command_CollisionRectangle(self, 0, 0, 20, 20, 1, false, false, nullptr), nullptr);
    EXPECT_EQ(Command_CollisionPoint(self, 6, 6, gone->m_id, false, false, nullptr), nullptr);
    EXPECT_EQ(Command_InstancePosition(6, 6, asleep->m_id, nullptr), nullptr);
    // A destroyed caller meets nothing with its mask.
    CInstance* awake = Put(1, 5, 5, square);
    EXPECT_EQ(Command_InstancePlace(self, 0, 0, 1, nullptr), awake);
    self->m_instanceFlags |= INSTANCE_DESTROYED;
    EXPECT_EQ(Command_InstancePlace(self, 0, 0, 1, nullptr), nullptr);
    EXPECT_FALSE(Command_PlaceMeeting(self, 0, 0, -3));
}

TEST_F(CollisionTest, SelfIsNeverItsOwnHit) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {})}));
    int32_t square = MakeSprite(10, 10, kRect);
    CInstance* a = Put(0, 0, 0, square);
    EXPECT_FALSE(Command_PlaceMeeting(a, 0, 0, a->m_id));
    EXPECT_FALSE(Command_PlaceMeeting(a, 0, 0, 0));
    EXPECT_EQ(Command_CollisionRectangle(a, 0, 0, 5, 5, 0, false, true, nullptr), nullptr);
    EXPECT_EQ(Command_CollisionRectangle(a, 0, 0, 5, 5, 0, false, false, nullptr), a);
    EXPECT_EQ(Command_CollisionPoint(a, 1, 1, a->m_id, false, true, nullptr), nullptr);
    a->MakeSolid();
    EXPECT_TRUE(Command_PlaceFree(a, 0, 0)) << "its own solidity never blocks it";
    CInstance* wall = Put(0, 20, 0, square);
    EXPECT_TRUE(Command_PlaceFree(a, 15, 0)) << "a non-solid instance does not block";
    EXPECT_FALSE(Command_PlaceEmpty(a, 15, 0, -3)) << "but is not empty space";
    wall->MakeSolid();
    EXPECT_FALSE(Command_PlaceFree(a, 15, 0));
    EXPECT_EQ(a->m_x, 0) << "the trial position is undone";
    float box[4];
    Box(a, box);
    EXPECT_EQ(box[0], 0);
}

TEST_F(CollisionTest, DistancesAndThePositionCommands) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {{1, 0, A}}), Obj("Q", -1, {{0, 0, B}})}));
    int32_t square = MakeSprite(10, 10, kRect);
    CInstance* a = Put(0, 0, 0, square);
    EXPECT_EQ(Command_DistanceToObject(a, 1), 1000000.0) << "no other instance";
    EXPECT_EQ(Command_DistanceToObject(a, 0), 1000000.0) << "itself does not count";
    CInstance* b = Put(1, 13, 14, square);
    EXPECT_DOUBLE_EQ(Command_DistanceToObject(a, 1), 5.0) << "the gap between the boxes (3, 4)";
    CInstance* c = Put(1, 5, 5, square);
    EXPECT_EQ(Command_DistanceToObject(a, 1), 0.0) << "overlapping boxes";
    EXPECT_DOUBLE_EQ(Command_DistanceToPoint(a, 13, 14), 5.0);
    EXPECT_EQ(Command_DistanceToPoint(a, 5, 5), 0.0);

    // (6, 6) lies on a and c: c changes, a already is of that object, b is elsewhere.
    Command_PositionChange(6, 6, 0, true);
    EXPECT_EQ(c->m_objectIndex, 0);
    EXPECT_EQ(b->m_objectIndex, 1);
    Command_PositionChange(6, 6, 7, true);
    EXPECT_TRUE(ErrorContains("Asking to change into non-existing object: 7"));
    g_calls.clear();
    Command_PositionDestroy(2, 2);
    EXPECT_TRUE(a->m_instanceFlags & INSTANCE_DESTROYED);
    EXPECT_FALSE(b->m_instanceFlags & INSTANCE_DESTROYED);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"a:" + std::to_string(a->m_id)})) << "with its destroy event";
    EXPECT_TRUE(Command_PositionEmpty(2, 2)) << "a destroyed instance occupies nothing";
}

// A game that starts with nothing able to be in the collision tree, so moves
// ask for no marks, and one instance that comes to be admitted one way or
// another; moved afterwards (by an assignment to x, as a script moves it),
// the queries must find it where it went, not where it was filed.
// Objects: 0 "Plain", 1 "Probe" (the asking instance), 2 "Wall" (solid),
// and in the games with collision events 3 "Hitter", with one against 1.
class CollisionAdmissionTest;
struct Admission {
    const char* name;
    bool collisionEvents;
    bool solid;  // found by place_free; otherwise by instance_place on all
    // Makes the instance and admits it; the probe may ask queries.
    CInstance* (*admit)(CollisionAdmissionTest& test, CInstance* probe);
};

class CollisionAdmissionTest : public CollisionTest, public ::testing::WithParamInterface<Admission> {
public:
    CInstance* PutSquare(int32_t object, float x, float y) { return Put(object, x, y, m_square); }
    int32_t Square() const { return m_square; }
    static void Write(CInstance* instance, const char* name, double value) {
        RValue v(value);
        EXPECT_TRUE(Variable_SetValueDirect(instance, Variable_BuiltIn_Find(name), INT_MIN, &v)) << name;
    }

protected:
    void SetUp() override {
        CollisionTest::SetUp();
        std::vector<ObjectSource> objects{Obj("Plain", -1, {}), Obj("Probe", -1, {}), Obj("Wall", -1, {})};
        objects[2].solid = true;
        if (GetParam().collisionEvents) objects.push_back(Obj("Hitter", -1, {{4, 1, A}}));
        ASSERT_TRUE(LoadObjects(objects));
        m_marks = g_InstanceCollisionMarks;
        g_InstanceCollisionMarks = false;  // as a fresh process starts
        ObjectLists_Build();
        Variable_BuiltIn_Init();
        m_square = MakeSprite(10, 10, kRect);
    }
    void TearDown() override {
        Variable_BuiltIn_Clear();
        g_InstanceCollisionMarks = m_marks;
        CollisionTest::TearDown();
    }
    bool m_marks = false;
    int32_t m_square = -1;
};

const Admission kAdmissions[] = {
    {"ObjectWithACollisionEvent", true, false,
     [](CollisionAdmissionTest& t, CInstance*) { return t.PutSquare(3, 0, 0); }},
    {"ObjectFirstAskedForByInstancePlace", false, false,
     [](CollisionAdmissionTest& t, CInstance* probe) {
         CInstance* it = t.PutSquare(0, 0, 0);
         EXPECT_EQ(Command_InstancePlace(probe, 0, 0, 0, nullptr), it);
         return it;
     }},
    {"EveryObjectAskedForByPlaceMeetingOnAll", false, false,
     [](CollisionAdmissionTest& t, CInstance* probe) {
         CInstance* it = t.PutSquare(0, 0, 0);
         EXPECT_TRUE(Command_PlaceMeeting(probe, 0, 0, -3));
         return it;
     }},
    {"SolidAssignedByScript", false, true,
     [](CollisionAdmissionTest& t, CInstance*) {
         CInstance* it = t.PutSquare(0, 0, 0);
         CollisionAdmissionTest::Write(it, "solid", 1);
         return it;
     }},
    {"InstanceOfASolidObject", false, true, [](CollisionAdmissionTest& t, CInstance*) { return t.PutSquare(2, 0, 0); }},
    {"SolidStateRolledBackIntoIt", false, true,
     [](CollisionAdmissionTest& t, CInstance*) {
         CInstance* it = t.PutSquare(0, 0, 0);
         // A state in which it was solid, as another peer sends it.
         auto* state = new CInstance(0, 0, 100999, 0, false);
         state->m_spriteIndex = t.Square();
         state->m_instanceFlags = it->m_instanceFlags | INSTANCE_SOLID;
         RollbackSerializer serializer({});
         RollbackByteWriter out;
         EXPECT_TRUE(serializer.WriteInstance(out, state));
         delete state;
         const std::vector<uint8_t> bytes = out.Bytes();
         RollbackByteReader in(bytes.data(), bytes.size());
         RollbackReader reader({});
         EXPECT_TRUE(reader.ReadInstance(in, it, false));
         return it;
     }},
};

TEST_P(CollisionAdmissionTest, AnAdmittedInstanceIsFoundWhereItMovedTo) {
    CInstance* probe = PutSquare(1, 500, 500);
    if (!GetParam().collisionEvents) {
        EXPECT_FALSE(g_InstanceCollisionMarks) << "nothing can be in the tree yet";
    }
    CInstance* it = GetParam().admit(*this, probe);
    ASSERT_NE(it, nullptr);
    Write(it, "x", 100);
    ASSERT_EQ(it->m_x, 100.0f);
    if (GetParam().solid) {
        EXPECT_FALSE(Command_PlaceFree(probe, 100, 0)) << "blocked where it went";
        EXPECT_TRUE(Command_PlaceFree(probe, 0, 0)) << "free where it was";
    } else {
        EXPECT_EQ(Command_InstancePlace(probe, 100, 0, -3, nullptr), it) << "met where it went";
        EXPECT_EQ(Command_InstancePlace(probe, 0, 0, -3, nullptr), nullptr) << "not where it was";
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, CollisionAdmissionTest, ::testing::ValuesIn(kAdmissions),
                         [](const ::testing::TestParamInfo<Admission>& info) { return info.param.name; });

// Objects: 0 "A" with a collision event against 1 (handler a), 1 "B" with one
// against 0 (handler b), 2 "C" with none.
class CollisionPassTest : public CollisionTest {
protected:
    void SetUp() override {
        CollisionTest::SetUp();
        ASSERT_TRUE(LoadObjects({Obj("A", -1, {{4, 1, A}}), Obj("B", -1, {{4, 0, B}}), Obj("C", -1, {})}));
        ObjectLists_Build();
        m_square = MakeSprite(10, 10, kRect);
    }
    int32_t m_square = -1;
};

TEST_F(CollisionPassTest, TouchingInstancesGetOnePairPerStepAndEachItsOwnEvent) {
    CInstance* a = Put(0, 0, 0, m_square);
    CInstance* b = Put(1, 5, 5, m_square);
    Put(2, 5, 5, m_square);             // no events between C and the others
    CInstance* far = Put(1, 100, 0, m_square);
    Step();
    std::vector<std::string> first = Events();
    ASSERT_EQ(first.size(), 2u);
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::string>{Pair("a", a, b), Pair("b", b, a)}));
    // Standing still in contact: the events come again, once per step.
    for (int step = 0; step < 3; ++step) {
        g_calls.clear();
        Step();
        EXPECT_EQ(Events().size(), 2u) << "step " << step;
    }
    // Apart: nothing more.
    b->SetPosition(50, 50);
    g_calls.clear();
    Step();
    Step();
    EXPECT_TRUE(g_calls.empty());
    (void)far;
}

TEST_F(CollisionPassTest, AnInstanceDestroyedByAnEarlierEventTakesPartInNoLaterPair) {
    CInstance* a = Put(0, 0, 0, m_square);
    CInstance* b1 = Put(1, 5, 0, m_square);
    CInstance* b2 = Put(1, 0, 5, m_square);
    g_onCall = [&](const char* name, CInstance* self) {
        if (std::string(name) == "kxl_Object_a") self->m_instanceFlags |= INSTANCE_DESTROYED;
    };
    Step();
    // a ran once and was gone before its second pair; both b's may only see a once.
    int aEvents = 0, bEvents = 0;
    for (const Call& c : g_calls) (c.handler == "kxl_Object_a" ? aEvents : bEvents)++;
    EXPECT_EQ(aEvents, 1);
    EXPECT_EQ(bEvents, 1);
    (void)b1, (void)b2, (void)a;
}

// Other code clears the in-tree flag of instances arriving from another room;
// the tree must still take out their entries before they go, or a search
// would meet freed memory.
TEST_F(CollisionPassTest, AnInstanceWhoseTreeFlagWasClearedElsewhereLeavesNoEntryBehind) {
    CInstance* a = Put(0, 0, 0, m_square);
    CInstance* b = Put(1, 50, 0, m_square);
    Collision_FlushDirty();
    ASSERT_EQ(Collision_Tree()->Count(), 2);
    a->m_instanceFlags &= ~uint32_t(INSTANCE_IN_COLLISION_TREE);
    a->SetPosition(5, 5);
    Collision_FlushDirty();
    EXPECT_EQ(Collision_Tree()->Count(), 2) << "re-filed, not filed twice";
    a->m_instanceFlags &= ~uint32_t(INSTANCE_IN_COLLISION_TREE);
    Room_RemoveInstance(&m_room, a);
    delete a;
    EXPECT_EQ(Collision_Tree()->Count(), 1);
    Collision_ResetTree();
    EXPECT_FALSE(b->m_collisionTreeEntry) << "a new tree holds nothing";
    b->SetPosition(60, 0);
    Collision_FlushDirty();
    EXPECT_EQ(Collision_Tree()->Count(), 1);
}

TEST_F(CollisionPassTest, ADeactivatedInstanceIsSkipped) {
    Put(0, 0, 0, m_square);
    CInstance* b = Put(1, 5, 5, m_square);
    b->Deactivate();
    Step();
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(CollisionPassTest, SolidPairsArePutBackAndMoveOnOnlyWhenFree) {
    CInstance* a = Put(0, 0, 0, m_square);
    CInstance* b = Put(1, 30, 0, m_square);
    b->m_instanceFlags |= INSTANCE_SOLID;
    // a walks right 8 pixels a step into the wall at 30.
    a->SetHSpeed(8);
    for (int step = 0; step < 4; ++step) {
        a->m_xprevious = a->m_x, a->m_yprevious = a->m_y;
        b->m_xprevious = b->m_x, b->m_yprevious = b->m_y;
        a->SetPosition(a->m_x + a->m_hspeed, a->m_y);
        Step();
    }
    // At 16 a step to 24 touches the wall (24..34 against 30..40): put back.
    EXPECT_EQ(a->m_x, 16);
    EXPECT_FALSE(g_calls.empty());
    EXPECT_EQ(b->m_x, 30) << "a standing wall stays where it is";
}

TEST_F(CollisionPassTest, AnAnimatedPreciseMaskIsLookedAtEveryStep) {
    int32_t blinking = MakeSprite(10, 10, kPrecise, 0, 0, nullptr, 2);
    CInstance* a = Put(0, 0, 0, blinking);
    Step();
    EXPECT_EQ(Collision_CheckListCount(), 1) << "kept for the next step though it did not move";
    CInstance* still = Put(0, 100, 0, m_square);
    Step();
    EXPECT_EQ(Collision_CheckListCount(), 1) << "a plain mask that did not move is not";
    (void)a, (void)still;
}

// The pass against testing every pair: random rooms of instances that move,
// turn, scale, change masks (rectangles, turned rectangles, precise rings)
// and go in and out of activation; after each step the events are exactly
// one per touching pair and object event, whatever stood still.
TEST_F(CollisionTest, ThePassesEventsAgreeWithTestingEveryPairOnRandomScenes) {
    // A meets B and other As; B meets A; N has no collision events.
    ASSERT_TRUE(LoadObjects({Obj("A", -1, {{4, 1, A}, {4, 0, C}}), Obj("B", -1, {{4, 0, B}}), Obj("N", -1, {})}));
    ObjectLists_Build();
    std::vector<uint8_t> ring = RingMask();
    const int32_t sprites[] = {MakeSprite(16, 16, kRect, 8, 8), MakeSprite(24, 8, kRotated, 12, 4),
                               MakeSprite(16, 16, kPrecise, 8, 8, ring.data()), MakeSprite(6, 30, kRect, 3, 15)};
    const char* const handlerOf[3][3] = {{"c", "a", nullptr}, {"b", nullptr, nullptr}, {nullptr, nullptr, nullptr}};
    for (uint32_t seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> pos(0, 300), step(-6, 6), scale(0.5f, 2.5f), angle(0, 360);
        std::uniform_int_distribution<int> choose(0, 99);
        std::vector<CInstance*> all;
        for (int n = 0; n < 150; ++n) {
            CInstance* i = Put(choose(rng) % 3, pos(rng), pos(rng), sprites[choose(rng) % 4]);
            if (choose(rng) < 40) i->SetImageAngle(angle(rng));
            if (choose(rng) < 40) i->SetImageXScale(scale(rng));
            if (choose(rng) < 20) i->SetImageYScale(-scale(rng));
            all.push_back(i);
        }
        size_t touching = 0, uneven = 0;
        for (int round = 0; round < 25; ++round) {
            for (CInstance* i : all) {
                const int what = choose(rng);
                if (what < 30) i->SetPosition(i->m_x + step(rng), i->m_y + step(rng));
                else if (what < 34) i->SetImageAngle(angle(rng));
                else if (what < 37) i->SetImageXScale(scale(rng));
                else if (what < 39) i->SetSpriteIndex(sprites[choose(rng) % 4]);
                else if (what < 41) i->SetDeactivated(!(i->m_instanceFlags & INSTANCE_DEACTIVATED));
            }
            g_calls.clear();
            Step();
            std::vector<std::string> expected, either;
            for (size_t p = 0; p < all.size(); ++p)
                for (size_t q = p + 1; q < all.size(); ++q) {
                    CInstance *i = all[p], *j = all[q];
                    if (!Instance_IsLive(i) || !Instance_IsLive(j)) continue;
                    const bool ij = Collision_Instance(i, j, true), ji = Collision_Instance(j, i, true);
                    if (!ij && !ji) continue;
                    // The pass tests a pair in the order it finds it; where the
                    // mask test answers differently for the two orders (a
                    // fault of the precise test of turned masks, not of the
                    // pass) either answer is the pass's to give.
                    for (auto [self, other] : {std::pair{i, j}, std::pair{j, i}})
                        if (const char* h = handlerOf[self->m_objectIndex][other->m_objectIndex])
                            (ij == ji ? expected : either).push_back(Pair(h, self, other));
                }
            std::vector<std::string> got = Events();
            std::erase_if(got, [&](const std::string& e) {
                return std::find(either.begin(), either.end(), e) != either.end();
            });
            uneven += either.size();
            std::sort(expected.begin(), expected.end());
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got, expected) << "seed " << seed << ", round " << round;
            touching += expected.size();
        }
        // Crowded enough that most steps have pairs of every kind to compare.
        EXPECT_GT(touching, 500u) << "seed " << seed;
        EXPECT_LT(uneven * 20, touching) << "seed " << seed << ": the pairs left out are few";
        for (CInstance* i : all) {
            Room_RemoveInstance(&m_room, i);
            delete i;
        }
        Collision_ResetTree();
    }
}

// The order of a step's events is part of what a game sees: a crowded room
// of moving, turning and rescaled instances gives, step by step, the events
// in the order this digest was taken from (the instances named by the order
// they were made, not by their ids).
TEST_F(CollisionTest, ThePassesEventsComeInTheSameOrderStepByStep) {
    ASSERT_TRUE(LoadObjects({Obj("A", -1, {{4, 1, A}, {4, 0, C}}), Obj("B", -1, {{4, 0, B}}), Obj("N", -1, {})}));
    ObjectLists_Build();
    const int32_t sprites[] = {MakeSprite(16, 16, kRect, 8, 8), MakeSprite(24, 8, kRotated, 12, 4),
                               MakeSprite(6, 30, kRect, 3, 15)};
    // The same room with either lane width of the tree (see RTree::UseWideLanes).
    const bool was = RTree::UseWideLanes(false);
    for (bool wide : {false, true}) {
        RTree::UseWideLanes(wide);
        Collision_ResetTree();
        std::mt19937 rng(66);
        std::uniform_real_distribution<float> pos(0, 400), step(-5, 5), scale(0.5f, 2.0f), angle(0, 360);
        std::uniform_int_distribution<int> choose(0, 99);
        std::vector<CInstance*> all;
        std::map<int32_t, size_t> made;
        for (int n = 0; n < 400; ++n) {
            CInstance* i = Put(choose(rng) % 3, pos(rng), pos(rng), sprites[choose(rng) % 3]);
            made[i->m_id] = all.size();
            all.push_back(i);
        }
        uint64_t digest = 1469598103934665603ull;
        size_t events = 0;
        for (int round = 0; round < 30; ++round) {
            for (CInstance* i : all) {
                const int what = choose(rng);
                if (what < 70) i->SetPosition(i->m_x + step(rng), i->m_y + step(rng));
                else if (what < 75) i->SetImageAngle(angle(rng));
                else if (what < 80) i->SetImageXScale(scale(rng));
            }
            g_calls.clear();
            Step(all);
            for (const Call& c : g_calls) {
                const std::string e = c.handler.substr(11) + ":" + std::to_string(made.at(c.self)) + "/" +
                                      std::to_string(made.at(c.other));
                for (unsigned char ch : e + ";") digest = (digest ^ ch) * 1099511628211ull;
                ++events;
            }
        }
        EXPECT_GT(events, 2000u) << "crowded enough that most steps have many pairs";
        EXPECT_EQ(digest, 9271658394016459732ull) << events << " events, wide " << wide;
        for (CInstance* i : all) {
            Room_RemoveInstance(&m_room, i);
            delete i;
        }
    }
    RTree::UseWideLanes(was);
}

// A random room of three objects with every mask kind, and queries asked of
// the real paths (tree or walk) and of every instance one by one.
TEST_F(CollisionTest, QueriesAgreeWithTestingEveryInstanceOnRandomScenes) {
    ASSERT_TRUE(LoadObjects({Obj("P", -1, {}), Obj("Q", -1, {}), Obj("R", 1, {})}));
    std::vector<uint8_t> ring = RingMask();
    const int32_t sprites[] = {MakeSprite(16, 16, kRect, 8, 8), MakeSprite(24, 8, kRotated, 12, 4),
                               MakeSprite(16, 16, kPrecise, 0, 0, ring.data()), MakeSprite(6, 30, kRect)};
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> pos(0, 400), scale(0.5f, 2.5f), angle(0, 360);
    std::uniform_int_distribution<int> choose(0, 99);
    std::vector<CInstance*> all;
    for (int n = 0; n < 300; ++n) {
        CInstance* i = Put(choose(rng) % 3, pos(rng), pos(rng), sprites[choose(rng) % 4]);
        if (choose(rng) < 30) i->SetImageAngle(angle(rng));
        if (choose(rng) < 30) i->SetImageXScale(scale(rng));
        if (choose(rng) < 20) i->m_instanceFlags |= INSTANCE_SOLID;
        all.push_back(i);
    }
    CInstance* self = all[0];
    auto brute = [&](int32_t target, auto test) {
        std::set<CInstance*> out;
        for (CInstance* i = m_room.m_pFirstActive; i; i = i->m_pNext) {
            if (!Instance_IsLive(i) || i == self) continue;
            bool match = target == -3 || (target >= 100000 ? i->m_id == target
                                                           : i->m_objectIndex == target ||
                                                                 (i->m_pObject && i->m_pObject->IsChildOf(target)));
            if (match && test(i)) out.insert(i);
        }
        return out;
    };
    auto asSet = [](const CollisionHits& hits) {
        std::set<CInstance*> out;
        for (const CollisionHit& h : hits) out.insert(h.instance);
        return out;
    };
    size_t rectangleHits = 0, placeHits = 0;
    for (int round = 0; round < 40; ++round) {
        // Moves, destructions and deactivations between the queries.
        for (int k = 0; k < 20; ++k) {
            CInstance* i = all[size_t(choose(rng)) % all.size()];
            if (i == self) continue;
            int what = choose(rng);
            if (what < 80) i->SetPosition(pos(rng), pos(rng));
            else if (what < 85) i->m_instanceFlags |= INSTANCE_DESTROYED;
            else if (what < 90) i->SetImageAngle(angle(rng));
            else i->SetDeactivated(!(i->m_instanceFlags & INSTANCE_DEACTIVATED));
        }
        const int32_t targets[] = {-3, 0, 1, 2, all[size_t(round) % all.size()]->m_id};
        int32_t target = targets[round % 5];
        float x1 = pos(rng), y1 = pos(rng), x2 = x1 + pos(rng) / 4, y2 = y1 + pos(rng) / 4;
        bool precise = round % 2 == 0;
        CollisionHits hits;
        Command_CollisionRectangle(self, x1, y1, x2, y2, target, precise, true, &hits);
        rectangleHits += hits.size();
        EXPECT_EQ(asSet(hits), brute(target, [&](CInstance* i) { return Collision_Rectangle(i, x1, y1, x2, y2, precise); }))
            << "rectangle, round " << round;
        hits.clear();
        Command_CollisionLine(self, x1, y2, x2, y1, target, precise, true, &hits);
        EXPECT_EQ(asSet(hits), brute(target, [&](CInstance* i) { return Collision_Line(i, x1, y2, x2, y1, precise); }))
            << "line, round " << round;
        hits.clear();
        Command_CollisionEllipse(self, x1, y1, x2, y2, target, precise, true, &hits);
        EXPECT_EQ(asSet(hits), brute(target, [&](CInstance* i) { return Collision_Ellipse(i, x1, y1, x2, y2, precise); }))
            << "ellipse, round " << round;
        hits.clear();
        Command_CollisionPoint(self, x1, y1, target, precise, true, &hits);
        EXPECT_EQ(asSet(hits), brute(target, [&](CInstance* i) { return Collision_Point(i, x1, y1, precise); }))
            << "point, round " << round;
        // Self's mask at another place, against every instance at that place.
        hits.clear();
        Command_InstancePlace(self, x1, y1, target, &hits);
        float sx = self->m_x, sy = self->m_y;
        self->SetPosition(x1, y1);
        std::set<CInstance*> expected = brute(target, [&](CInstance* i) { return Collision_Instance(self, i, true); });
        bool blocked = !brute(-3, [&](CInstance* i) {
                            return (i->m_instanceFlags & INSTANCE_SOLID) && Collision_Instance(self, i, true);
                        }).empty();
        self->SetPosition(sx, sy);
        EXPECT_EQ(asSet(hits), expected) << "instance place, round " << round;
        placeHits += hits.size();
        EXPECT_EQ(Command_PlaceMeeting(self, x1, y1, target), !expected.empty());
        EXPECT_EQ(Command_PlaceFree(self, x1, y1), !blocked) << "place free, round " << round;
        EXPECT_EQ(self->m_x, sx);
    }
    // The scenes are crowded enough that the comparisons are not all empty.
    EXPECT_GT(rectangleHits, 40u);
    EXPECT_GT(placeHits, 10u);
}

}  // namespace
