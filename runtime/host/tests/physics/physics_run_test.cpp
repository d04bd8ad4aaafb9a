// Physics in whole runs of packed games: a room whose data enables physics
// drops a turned box onto a static floor, where it comes to rest with its
// image angle following its body and the pair's collision events coming
// once a frame from the contacts alone; a free fall shows the world's
// sub-steps and its pause; and every builtin refuses a missing room,
// world, body or fixture with its own message.
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "runtime/core/chash.h"
#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"
#include "runtime/physics/physics_fixture.h"
#include "runtime/physics/physics_joints.h"
#include "runtime/physics/physics_world.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/script.h"
#include "runtime/world/run_state.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_json.h"
#include "tools/packgame/manifest_sprites.h"

namespace {

// The values are positions in the object list that PackGame builds, so ctrl, floor, box and ball
// must be added there in this order. objects[kFloor] and objects[kBox] index by them, and the
// collision events name their partner by them. The category game shares only kCtrl, which is 0 in
// both games.
enum Object : int32_t { kCtrl, kFloor, kBox, kBall };
// Ids continue from the first value, so the floor is 100002, the box 100003 and the ball 100004.
// The category game hands out the same numbers to other instances, which works because one packed
// game holds only one of the two sets.
enum : int32_t { kCtrlId = 100001, kFloorId, kBoxId, kBallId };

// The category game: a plain object, objects a and b that name each other,
// c that names itself, and fillers that each name themselves.
enum CategoryObject : int32_t { kPlain = 1, kA, kB, kC, kFirstFiller };
// With a, b and c the 29 fillers make exactly 32 objects that need a category slot. Changing this
// number moves kX, kChild and kOwnChild, and breaks the tests that count on the table being full
// after the last filler.
constexpr int32_t kFillers = 29;
// kFirstFiller is 5, so kX is 34 and directly follows the last filler at 33. PackCategoryGame
// relies on that: its filler loops run one step past kFillers to make this object too.
constexpr int32_t kX = kFirstFiller + kFillers;  // the 33rd object that needs a slot
// Children of a: one with only a's events, one with an event of its own.
constexpr int32_t kChild = kX + 1, kOwnChild = kX + 2;
// Filler i has the id kFirstFillerId + i, which starts at 100006. The loop in PackCategoryGame
// uses 30 of these ids, the last of them for obj_x.
enum : int32_t { kPlainId = 100002, kAId, kBId, kCId, kFirstFillerId };
// The offsets 40 and 41 lie beyond the 30 ids taken by the fillers and obj_x, so the children
// cannot share an id with them. Raising kFillers to 40 or more would end that.
constexpr int32_t kChildId = kFirstFillerId + 40, kOwnChildId = kFirstFillerId + 41;


// One sample of an instance. The default step handler fills all five values for the box, while the
// 32-slot test stores only x and y and leaves the rest zero.
struct Frame {
    float x = 0, y = 0, angle = 0;
    double rotation = 0, sleeping = 0;
};
// One collision event as the instance that received it saw it. step is the number of frames
// recorded so far, so step - 1 is the index of the latest frame before the event. In tests that
// run a step hook it stays 0 until the hook itself pushes frames.
struct Event {
    int step;
    int32_t self;
    int points;
    double x, y, nx, ny;
};
// The event handlers are plain functions in a table and can capture nothing, so a test passes its
// settings to them, and gets their findings back, through this one global. The settings must be in
// place before RunArguments starts the game, and the findings are read after it returns.
struct Seen {
    int lastStep = 0;
    std::vector<float> updateSpeeds;  // what the ctrl's create sets (none: the room's own)
    // The 1-based step in which the default step handler pauses the world; 0 means that it does
    // not pause.
    int pauseAt = 0;
    std::vector<Frame> frames;  // the box at the start of each step
    std::vector<Event> events;
    std::vector<std::string> failures;
    double positionRead = 0;
    // Compiled code of a test's own, run in the ctrl's step with its number.
    std::function<void(CInstance* self, int step)> stepHook;
    // Counts the hook's calls. It is raised before the call, so the first step is 1, and the draw
    // hook receives the same number as the step hook that ran before it.
    int hookSteps = 0;
    std::function<void(CInstance* self, int step)> drawHook;
} g_seen;

// Reads a builtin variable as a number. INT_MIN stands for no index given. A failed read and an
// undefined value both come back as NAN, which equals nothing, so a check such as Var(...) == 1
// fails by itself when the variable is missing.
double Var(CInstance* self, const char* name, int index = INT_MIN) {
    RValue value;
    if (!Variable_BuiltIn_Get(self, Variable_BuiltIn_Find(name), index, &value)) return NAN;
    return (value.kind & KIND_MASK) == VALUE_UNDEFINED ? NAN : RValue_ToReal(&value);
}
// Writes without looking at the outcome; a caller that expects a refusal goes through SetQuietly,
// which keeps the error's text.
void SetVar(CInstance* self, const char* name, double v) {
    RValue value(v);
    Variable_BuiltIn_Set(self, Variable_BuiltIn_Find(name), INT_MIN, &value);
}

// Runs in the create event, so the world's update speed is set before the first recorded step. The
// list is empty in most tests, and then the room's own speed stays in force.
void CtrlCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    for (float speed : g_seen.updateSpeeds) Call(self, "physics_world_update_speed", {RValue(double(speed))});
}
void CtrlStep(CInstance* self, CInstance*, CCode*, RValue*) {
    // A hook replaces the whole default behaviour: no frames are recorded for it, and lastStep and
    // pauseAt have no effect. A test with a hook must therefore end the game itself by setting
    // g_NewRoom.
    if (g_seen.stepHook) {
        g_seen.stepHook(self, ++g_seen.hookSteps);
        return;
    }
    CInstance* box = Instance_FindById(kBoxId);
    if (!box) return;
    // The sample is taken before anything else in the step, so frame n shows the state before the
    // pause below or any physics of step n. The tests that compare neighbouring frames rest on
    // this.
    g_seen.frames.push_back({box->m_x, box->m_y, box->m_imageAngle, Var(box, "phy_rotation"),
                             Var(box, "phy_sleeping")});
    const int step = int(g_seen.frames.size());
    // The frame of this step is already stored, so with pauseAt 3 the last frame that still moved
    // is frames[2], and frames[3] onwards must repeat its height.
    if (g_seen.pauseAt && step == g_seen.pauseAt) {
        Call(self, "physics_pause_enable", {RValue(true)});
        // Written after the pause on purpose: the value goes to the body and must read back as 30
        // at once, while the instance's own x stays at 100 because a paused world does not copy it
        // over.
        SetVar(box, "phy_position_x", 30);
        g_seen.positionRead = Var(box, "phy_position_x");
    }
    // Without this request the game would run on and RunArguments would not return to the test.
    if (step == g_seen.lastStep) g_NewRoom = ROOM_CHANGE_END_GAME;
}
void CtrlDraw(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_seen.drawHook) g_seen.drawHook(self, g_seen.hookSteps);
}
// Shared by both sides of a pair. The collision point and normal are arrays, read here at index 0
// only, so phy_collision_points may be larger than the number of points stored. A missing partner
// is noted as a failure and the event is still recorded.
void Collided(CInstance* self, CInstance* other) {
    if (!other) g_seen.failures.push_back("no other");
    g_seen.events.push_back({int(g_seen.frames.size()), self->m_id, int(Var(self, "phy_collision_points")),
                             Var(self, "phy_collision_x", 0), Var(self, "phy_collision_y", 0),
                             Var(self, "phy_col_normal_x", 0), Var(self, "phy_col_normal_y", 0)});
}
// The two sides have separate functions so that each collision event has an entry of its own in
// the table. The category game uses the same pair for a and b; which side ran is told by the
// recorded id, not by the function.
void BoxHitsFloor(CInstance* self, CInstance* other, CCode*, RValue*) {
    Collided(self, other);
}
void FloorHitByBox(CInstance* self, CInstance* other, CCode*, RValue*) {
    Collided(self, other);
}

// The order matters: the third number of each event in the ObjectFromSpec calls is an index into
// this table. {4, kFloor, 2} gives the box entry 2 and {8, 0, 6} gives the ctrl the draw entry. A
// new entry belongs before the null one and after the others, or the numbers in both pack methods
// shift.
const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_ctrl_Create_0", Code_EventAsEntry(CtrlCreate), nullptr},
    {"kxl_Object_obj_ctrl_Step_0", Code_EventAsEntry(CtrlStep), nullptr},
    {"kxl_Object_obj_box_Collision_obj_floor", Code_EventAsEntry(BoxHitsFloor), nullptr},
    {"kxl_Object_obj_floor_Collision_obj_box", Code_EventAsEntry(FloorHitByBox), nullptr},
    {"kxl_Object_obj_a_Collision_obj_b", Code_EventAsEntry(BoxHitsFloor), nullptr},
    {"kxl_Object_obj_b_Collision_obj_a", Code_EventAsEntry(FloorHitByBox), nullptr},
    {"kxl_Object_obj_ctrl_Draw_0", Code_EventAsEntry(CtrlDraw), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 7, kNoRecords, kNoRecords, kEntries, nullptr};

constexpr int32_t kRoomSize = 200;
// The floor is 20 pixels high, so it fills the room from 180 down to its bottom edge at 200. An
// upright box of half height 8 rests on it with its centre at 172.
constexpr float kFloorTop = 180;

// Each test sets up g_seen, packs one of the two games into the run directory, installs the
// runtime and runs the game to its end with RunArguments. What happened inside the game is then
// judged from g_seen and the test's own static variables.
class PhysicsRunTest : public ProgramRunTest {
protected:
    PhysicsRunTest() : ProgramRunTest("physics_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        // Clears the settings, hooks and results of the test before, which would otherwise act in
        // this one because g_seen is global. A test that runs several games has to repeat this
        // between them.
        g_seen = Seen{};
    }

    // A physics room at `speed` steps a second (the game's speed too), with
    // the box at (100, boxY) turned by `rotation`, and the floor unless left out.
    std::string PackCategoryGame() {
        // This game has no fixtures of its own: the objects use physics but carry no points, so an
        // instance has no body until a test binds a fixture to it. What the data does fix is which
        // objects name each other in collision events, and that decides the category slots.
        GameHeader header = WindowHeader("physics_categories", kRoomSize, kRoomSize);
        RoomRecord room = PlainRoom("rm_categories", kRoomSize, kRoomSize, 0);
        room.speed = 60;
        room.physics = true;
        // Together with the scale below, 10 m/s2 is 100 pixels per second squared, since one pixel
        // is 0.1 metres. All distances expected by the tests are worked out from these two values.
        room.gravityY = 10;
        room.pixelsToMetres = 0.1f;
        auto at = [](int32_t object, int32_t id, int32_t x, int32_t y, float angle = 0) {
            RoomInstanceEntry e = InstanceOf(object, id);
            e.x = x, e.y = y, e.rotation = angle;
            return e;
        };
        // The plain instance is turned by 90 degrees for the test of offsets. a and c stand 20
        // pixels higher than b, to its left and right, so that a box of half width 90 on b, from x
        // 10 to 190, lies under both.
        room.instances = {at(kCtrl, kCtrlId, 0, 0), at(kPlain, kPlainId, 100, 100, 90), at(kA, kAId, 50, 150),
                          at(kB, kBId, 100, 170), at(kC, kCId, 150, 150)};
        // The bound is inclusive because the last round places obj_x. The row stands 6 pixels
        // apart at y 10, from x 5 to x 179, so circles of radius 1 bound to the instances do not
        // touch each other.
        for (int32_t i = 0; i <= kFillers; ++i)
            room.instances.push_back(at(kFirstFiller + i, kFirstFillerId + i, 5 + 6 * i, 10));
        room.instances.push_back(at(kChild, kChildId, 20, 60));
        room.instances.push_back(at(kOwnChild, kOwnChildId, 60, 60));
        std::vector<ObjectSource> objects = {
            ObjectFromSpec({"obj_ctrl", {{0, 0, 0}, {3, 0, 1}, {8, 0, 6}}}),
            ObjectFromSpec({"obj_plain", {}}),
            ObjectFromSpec({"obj_a", {{4, kB, 4}}}),
            ObjectFromSpec({"obj_b", {{4, kA, 5}}}),
            ObjectFromSpec({"obj_c", {}}),
        };
        // The object specs receive c_str() pointers into these strings. The list is static, and it
        // is complete before the first pointer is taken: a later push_back could move the strings
        // and leave the pointers dangling. They hold until the next call clears the list.
        static std::vector<std::string> names;
        names.clear();
        for (int32_t i = 0; i <= kFillers; ++i) names.push_back(i == kFillers ? "obj_x" : "obj_filler" + std::to_string(i));
        for (int32_t i = 0; i <= kFillers; ++i) objects.push_back(ObjectFromSpec({names[size_t(i)].c_str(), {}}));
        // Events without code still make their pairs.
        for (int32_t object = kC; object <= kX; ++object) {
            EventSource self;
            self.number = uint32_t(object);
            // Event lists are indexed by type and collision is type 4, so the list needs five
            // entries before the event can be added. The number of a collision event is the index
            // of the partner, here the object itself.
            objects[size_t(object)].events.resize(5);
            objects[size_t(object)].events[4].push_back(self);
        }
        // The third value is the parent. This child inherits a's collision with b and adds
        // nothing, while the next one also names itself, which is the difference the slot test
        // looks for.
        objects.push_back(ObjectFromSpec({"obj_child", {}, kA}));
        objects.push_back(ObjectFromSpec({"obj_own_child", {}, kA}));
        EventSource own;
        own.number = uint32_t(kOwnChild);
        objects.back().events.resize(5);
        objects.back().events[4].push_back(own);
        // This runs after the last object has been added; one added below the loop would be left
        // without physics.
        for (ObjectSource& object : objects) object.usesPhysics = true;  // no points: no body of their own
        // One small white sprite for drawing particles with.
        PutPng("dot.png", SolidPng(4, 4, 0xFFFFFF));
        ManifestPack pack;
        std::vector<RoomRecord> rooms{room};
        BeginPack(pack, RunDir(), header, objects, rooms);
        // The origin (2, 2) is the middle of the 4 by 4 image, so a particle at x 40 covers the
        // pixels 38 to 41.
        json_object* sprites = json_tokener_parse(R"([{"name": "spr_dot", "frames": ["dot.png"], "origin": [2, 2]}])");
        Manifest_PackSprites(sprites, pack);
        // Drops the reference that the parser returned; the tree must not be used after this.
        json_object_put(sprites);
        Pack_TPAG(pack.writer, pack.entries);
        Pack_TXTR(pack.writer, pack.pages);
        std::vector<PathRecord> paths(1);
        // Path 0 is a straight line from (10, 20) to (110, 20). The paused-world test walks it at
        // 4 pixels a step, so its six steps stay far from the end.
        paths[0] = {true, "pth_line", 0, false, 4, {{10, 20, 100}, {110, 20, 100}}};
        Pack_PATH(pack.writer, paths);
        return WriteGame(pack.writer.Finish(), "categories.win");
    }

    // The object table is the same in every game this makes; floor and ball only decide whether an
    // instance is placed, so object indices do not depend on them. physics set to false gives a
    // room without a world. The height of the box is cut to whole pixels when it is placed.
    std::string PackGame(int32_t speed, float boxY, float rotation, bool floor, bool physics = true,
                         bool ball = false) {
        PutPng("box.png", SolidPng(16, 16, 0x0000FF));
        PutPng("floor.png", SolidPng(200, 20, 0x00FF00));
        GameHeader header = WindowHeader("physics_run", kRoomSize, kRoomSize);
        // The game and the room get the same speed, so one step is 1/speed seconds of physics
        // time: 1/60 s in the landing test and 1/30 s in the sub-step test.
        header.gameSpeed = speed;
        RoomRecord room = PlainRoom("rm_physics", kRoomSize, kRoomSize, 0);
        room.speed = speed;
        room.physics = physics;
        room.gravityY = 10;
        room.pixelsToMetres = 0.1f;
        auto at = [](int32_t object, int32_t id, int32_t x, int32_t y, float angle = 0) {
            RoomInstanceEntry e = InstanceOf(object, id);
            e.x = x, e.y = y, e.rotation = angle;
            return e;
        };
        room.instances = {at(kCtrl, kCtrlId, 0, 0), at(kBox, kBoxId, 100, int32_t(boxY), rotation)};
        if (floor) room.instances.push_back(at(kFloor, kFloorId, 0, int32_t(kFloorTop)));
        if (ball) room.instances.push_back(at(kBall, kBallId, 40, 100));
        std::vector<ObjectSource> objects = {
            ObjectFromSpec({"obj_ctrl", {{0, 0, 0}, {3, 0, 1}}}),
            ObjectFromSpec({"obj_floor", {{4, kBox, 3}}}),
            ObjectFromSpec({"obj_box", {{4, kFloor, 2}}}),
        };
        ObjectSource& f = objects[kFloor];
        f.spriteWord = 0;
        f.usesPhysics = true;
        f.shape = 1;
        // Density 0 makes the body static, which is why the floor stays in place under the box.
        // The box and the ball have density 0.5 and move.
        f.density = 0;
        // The points are taken from the instance's position. The floor is placed at (0, 180), so
        // its shape covers x 0 to 200 and y 180 to 200; the box has its points evenly around its
        // position instead.
        f.points = {{0, 0}, {200, 0}, {200, 20}, {0, 20}};
        ObjectSource& b = objects[kBox];
        b.spriteWord = 1;
        b.usesPhysics = true;
        b.shape = 1;
        b.density = 0.5f;
        // Damping would slow the fall, and the distances in the sub-step test are worked out from
        // gravity alone.
        b.linearDamping = b.angularDamping = 0;
        b.points = {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}};
        // A ball: a circle of radius 8 around (8, 8) of its image, which
        // names the floor so that they meet.
        ObjectSource ballObject = ObjectFromSpec({"obj_ball", {}});
        ballObject.spriteWord = 1;
        ballObject.usesPhysics = true;
        ballObject.shape = 0;
        ballObject.density = 0.5f;
        ballObject.points = {{8, 8}, {8, 0}};
        EventSource meetsFloor;
        meetsFloor.number = kFloor;
        // This event has no code, but it still makes the ball and the floor a pair that collides.
        // Without it the ball would drop through.
        ballObject.events.resize(5);
        ballObject.events[4].push_back(meetsFloor);
        // Added last so that its index is kBall, after ctrl, floor and box.
        objects.push_back(ballObject);
        ManifestPack pack;
        std::vector<RoomRecord> rooms{room};
        BeginPack(pack, RunDir(), header, objects, rooms);
        json_object* sprites = json_tokener_parse(R"([
            {"name": "spr_floor", "frames": ["floor.png"]},
            {"name": "spr_box", "frames": ["box.png"], "origin": [8, 8]}])");
        Manifest_PackSprites(sprites, pack);
        json_object_put(sprites);
        Pack_TPAG(pack.writer, pack.entries);
        Pack_TXTR(pack.writer, pack.pages);
        return WriteGame(pack.writer.Finish(), "game.win");
    }
};

TEST_F(PhysicsRunTest, ATurnedBoxFallsOntoTheFloorAndRestsWithItsImageAngleFollowingItsBody) {
    // 240 steps at 60 a second are four seconds. The drop of about 109 pixels takes roughly one
    // and a half of them, and the rest is time to tip over, settle and fall asleep.
    g_seen.lastStep = 240;
    std::string game = PackGame(60, 60, 30, true);
    Runtime_InstallAll();
    ASSERT_EQ(RunArguments({"-game", game, "-noaudio"}), 0);
    ASSERT_EQ(g_seen.frames.size(), 240u);
    EXPECT_TRUE(g_seen.failures.empty());

    // Falling freely it keeps its angle and drops ever faster.
    const Frame& first = g_seen.frames[0];
    // Ten steps, a sixth of a second, after the first frame. The box has fallen only about 1.4
    // pixels by then and is far from the floor, so nothing can have turned it.
    const Frame& tenth = g_seen.frames[10];
    EXPECT_NEAR(first.angle, 30.0f, 1e-4);
    EXPECT_NEAR(tenth.angle, 30.0f, 1e-4);
    EXPECT_GT(tenth.y, first.y);
    // Landing on a corner tips it flat: the image angle is the body's
    // angle negated at every frame, and ends a multiple of 90 degrees.
    for (const Frame& frame : g_seen.frames) ASSERT_NEAR(frame.angle, -frame.rotation, 1e-3);
    const Frame& last = g_seen.frames.back();
    // std::remainder gives the signed distance to the nearest multiple of 90, so -0.1 and 89.9
    // both pass as nearly flat, whichever way the box tipped.
    const double quarter = std::remainder(double(last.angle), 90.0);
    EXPECT_NEAR(quarter, 0.0, 0.5) << last.angle;
    // At rest on the floor's top: half its size above it, within the
    // library's contact skin (a fraction of a pixel at this scale).
    EXPECT_NEAR(last.y, kFloorTop - 8, 0.5);
    // Tipping over moves it sideways, but it stays on the floor.
    EXPECT_GT(last.x, 8.0f);
    EXPECT_LT(last.x, 192.0f);
    EXPECT_EQ(last.sleeping, 1.0) << "the body fell asleep at rest";
    // The last two frames must agree exactly, not just closely: a sleeping body is no longer moved
    // at all.
    EXPECT_EQ(g_seen.frames[g_seen.frames.size() - 2].y, last.y);

    // Contacts alone raise the events: one pair a frame, each instance once,
    // with a contact point on the floor's top and a vertical unit normal.
    ASSERT_FALSE(g_seen.events.empty());
    // The limit works out as 159. Turned by 30 degrees the box reaches 8 * (cos 30 + sin 30),
    // about 10.9, below its centre, so its corner touches at a centre height of about 169. The
    // frame was stored before that step's movement, which can put it up to about 2.5 pixels
    // higher.
    EXPECT_GT(g_seen.frames[size_t(g_seen.events.front().step) - 1].y, kFloorTop - 8 - 12 - 1)
        << "no event before the box reached the floor";
    // Events are taken two at a time, one for the box and one for the floor. The check inside the
    // loop stops the test when the last event has no partner, before the second index is used.
    for (size_t i = 0; i < g_seen.events.size(); i += 2) {
        ASSERT_LT(i + 1, g_seen.events.size());
        const Event& a = g_seen.events[i];
        const Event& b = g_seen.events[i + 1];
        // Both events of a pair must come from the same step and from different instances, and the
        // next pair from another step. Together this rules out one side being told twice and a
        // pair being raised once for each contact point.
        EXPECT_EQ(a.step, b.step);
        EXPECT_NE(a.self, b.self);
        if (i + 2 < g_seen.events.size()) {
            EXPECT_NE(g_seen.events[i + 2].step, a.step) << "twice in step " << a.step;
        }
        for (const Event& e : {a, b}) {
            EXPECT_GE(e.points, 1);
            EXPECT_NEAR(e.y, kFloorTop, 1.0) << "step " << e.step;
            // Only the size of the vertical part is compared, so the test does not fix which way
            // the normal points for either side.
            EXPECT_NEAR(std::fabs(e.ny), 1.0, 1e-3);
            EXPECT_NEAR(e.nx, 0.0, 1e-3);
        }
    }
}

// The box falls freely from rest: after one frame it has fallen by what the
// sub-steps give (semi-implicit steps of the world's own length), and the
// pause stops it where it is while a position written to its body reads back
// in room pixels.
TEST_F(PhysicsRunTest, AFrameTakesTheWorldsSubStepsAndAPausedWorldStandsStill) {
    // With semi-implicit steps the speed is raised first and then used for the move. Two steps of
    // h give g*h*h + 2*g*h*h, which is 3 * 10 / 3600 = 0.00833 m at 60. At 45 the second step is
    // half as long: the speed reaches 1.5*g*h and acts for 0.5*h, so the sum is 1.75 * 10 / 2025 =
    // 0.00864 m. One step at 30 gives 0.0111 m.
    struct Case {
        float updateSpeed;
        double fallen;  // metres in the first frame of 1/30 s, at 10 m/s2
    } cases[] = {
        {60, 10.0 * (1 + 2) / (60.0 * 60.0)},          // 1/60 s twice
        {45, 10.0 * (1 + 1.5 * 0.5) / (45.0 * 45.0)},  // 1/45 s, then 0.5/45 s
        {30, 10.0 / (30.0 * 30.0)},                    // one step
    };
    for (const Case& c : cases) {
        // SetUp runs once for the whole test, but every case runs a game of its own. Both the
        // recorder and the run's world state are reset here so that a case does not start from the
        // pause, frames or end request of the one before.
        g_seen = Seen{};
        g_RunWorld = {};
        g_seen.lastStep = 6;
        g_seen.updateSpeeds = {c.updateSpeed};
        g_seen.pauseAt = 3;
        std::string game = PackGame(30, 60, 0, false);
        Runtime_InstallAll();
        ASSERT_EQ(RunArguments({"-game", game, "-noaudio"}), 0);
        ASSERT_EQ(g_seen.frames.size(), 6u);
        // Dividing by 0.1 turns metres into pixels: 0.0833, 0.0864 and 0.111 for the three cases.
        // The first two lie only 0.003 apart, so the tolerance has to stay this small to tell them
        // from each other.
        EXPECT_NEAR(g_seen.frames[1].y - g_seen.frames[0].y, c.fallen / 0.1, 2e-5) << c.updateSpeed;
        EXPECT_GT(g_seen.frames[2].y, g_seen.frames[1].y);
        EXPECT_EQ(g_seen.frames[5].y, g_seen.frames[2].y) << "paused from step 3";
        EXPECT_EQ(g_seen.frames[5].x, 100.0f) << "no write-back while paused";
        EXPECT_EQ(g_seen.positionRead, 30.0);
    }
}

// A builtin called by compiled code while errors are suppressed: its
// result (preset to undefined, as compiled code does) and the error's text.
struct Answer {
    double result = NAN;  // NAN: undefined
    std::string error;
};
// The suppress scope must live until the error text has been read, which is why the answer is put
// together before returning. self is also passed as the other instance. The arguments are taken by
// value because the call needs a pointer to values it may change.
Answer CallQuietly(CInstance* self, const char* name, std::vector<RValue> args) {
    ErrorSuppressScope quiet;
    RValue result;
    // A builtin that stops at a check before it sets a result leaves this value in place. The
    // answer then reads NAN, which tells a refusal without a result from one that returns -1 or 0.
    result.SetUndefined();
    int index = Code_Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    Builtin_Call(index, result, self, self, int(args.size()), args.data());
    Answer answer;
    if ((result.kind & KIND_MASK) != VALUE_UNDEFINED) answer.result = RValue_ToReal(&result);
    if (quiet.Pending()) answer.error = Error_PendingText();
    return answer;
}
// Returns the text of the error raised by the write, or an empty string when the write was
// accepted.
std::string SetQuietly(CInstance* self, const char* name, double v) {
    ErrorSuppressScope quiet;
    SetVar(self, name, v);
    return quiet.Pending() ? Error_PendingText() : "";
}
// Here only the error counts, so the value read is thrown away.
std::string GetQuietly(CInstance* self, const char* name, int index) {
    ErrorSuppressScope quiet;
    Var(self, name, index);
    return quiet.Pending() ? Error_PendingText() : "";
}

// False both for an id that is not in the table and for a definition that has no shape yet, so
// callers cannot tell the two apart. It takes a double because ids come back from the builtins as
// numbers.
bool CPhysicsFixture_HasShape(double id) {
    CPhysicsFixture* f = CPhysicsFixture::Find(int32_t(id));
    return f && f->HasShape();
}

// Used inside the running game in place of the test macros. The failure is only written down, so
// the game carries on to its end and the test then reports all of them together through
// Failures().
void Expect(bool ok, const std::string& what) {
    if (!ok) g_seen.failures.push_back(what);
}
std::string Failures() {
    std::string text;
    for (const std::string& f : g_seen.failures) text += f + "\n";
    return text;
}
// NAN stands for an undefined result, and a plain comparison would call two of them different.
// Other numbers must match exactly.
bool Same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

double Number(const RValue& value) {
    return RValue_ToReal(&value);
}
// A fixture definition of the given shape and density.
double Box(CInstance* self, double halfWidth, double halfHeight, double density) {
    // Sizes are half widths in room pixels, so Box(ctrl, 8, 8, 1) is 16 by 16. Setting a shape is
    // refused in a room without a world, so this and Circle only serve in physics rooms. Density 0
    // yields a static body. The definition is left in the fixture table, and the caller gets its
    // id.
    double f = Number(Call(self, "physics_fixture_create"));
    Call(self, "physics_fixture_set_box_shape", {RValue(f), RValue(halfWidth), RValue(halfHeight)});
    Call(self, "physics_fixture_set_density", {RValue(f), RValue(density)});
    return f;
}
double Circle(CInstance* self, double radius, double density) {
    double f = Number(Call(self, "physics_fixture_create"));
    Call(self, "physics_fixture_set_circle_shape", {RValue(f), RValue(radius)});
    Call(self, "physics_fixture_set_density", {RValue(f), RValue(density)});
    return f;
}
// The target may be an instance id or an object index; an index also reaches the instances of
// child objects. The result is the fixture's index on the body, 0 for the first, and -1 when the
// bind is refused.
double Bind(CInstance* self, double fixture, double target) {
    return Number(Call(self, "physics_fixture_bind", {RValue(fixture), RValue(target)}));
}

const char kNoWorld[] = "The current room does not have a physics world representation";
const char kNoBody[] = "The instance does not have an associated physics representation";
const char kNoFixture[] = "The physics fixture does not exist";
const char kBind[] = "Cannot bind a fixture if no physics world exists for the current room";
const char kBadPoint[] = "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";

// In a room without a world every builtin stops at its first check with
// its own message, leaving its preset result; the phy_ variables answer
// undefined and refuse writes.
TEST_F(PhysicsRunTest, EachBuiltinRefusesAMissingWorldBodyOrFixtureWithItsMessage) {
    g_seen.stepHook = [](CInstance* ctrl, int step) {
        if (step != 1) return;
        // The cast binds the returned temporary to a const reference so that its address can be
        // taken. It lives until the end of this statement, which is long enough because the number
        // is read within it.
        const double fixture = RValue_ToReal(&(const RValue&)Call(ctrl, "physics_fixture_create"));
        const RValue n0(0.0), n1(1.0), none(9999.0), f(fixture), self(-1.0), all(-3.0);
        // One refused call: the builtin, its arguments, the whole error text and the result
        // expected afterwards, with NAN for one left undefined. Texts are compared in full, so the
        // prefix in front of some of them is part of the check, even where it differs from the
        // builtin's name, as in "physics_particle_data()" for physics_particle_get_data.
        struct Row {
            const char* name;
            std::vector<RValue> args;
            std::string error;
            double result;
        } rows[] = {
            {"physics_world_gravity", {n0, n1}, kNoWorld, NAN},
            {"physics_world_update_speed", {n1}, kNoWorld, NAN},
            {"physics_world_update_iterations", {n1}, kNoWorld, NAN},
            {"physics_pause_enable", {n1},
             "physics_pause_enable() The current room does not have a physics world representation", NAN},
            {"physics_apply_force", {n0, n0, n1, n1}, kNoBody, NAN},
            {"physics_apply_impulse", {n0, n0, n1, n1}, kNoBody, NAN},
            {"physics_apply_angular_impulse", {n1}, kNoBody, NAN},
            {"physics_apply_local_force", {n0, n0, n1, n1}, kNoBody, NAN},
            {"physics_apply_local_impulse", {n0, n0, n1, n1}, kNoBody, NAN},
            {"physics_apply_torque", {n1}, kNoBody, NAN},
            {"physics_mass_properties", {n1, n0, n0, n1}, kNoBody, NAN},
            {"physics_test_overlap", {n0, n0, n0, self}, kNoBody, 0},
            {"physics_remove_fixture", {all, n0}, kBind, -1},
            {"physics_get_friction", {n0}, kNoBody, -1},
            {"physics_get_density", {n0}, kNoBody, -1},
            {"physics_get_restitution", {n0}, kNoBody, -1},
            {"physics_set_friction", {n0, n1}, kNoBody, 0},
            {"physics_set_density", {n0, n1}, kNoBody, 0},
            {"physics_set_restitution", {n0, n1}, kNoBody, 0},
            {"physics_fixture_set_density", {none, n1}, kNoFixture, NAN},
            {"physics_fixture_set_kinematic", {none}, kNoFixture, NAN},
            {"physics_fixture_set_polygon_shape", {none}, kNoFixture, NAN},
            {"physics_fixture_bind", {none, self}, kNoFixture, -1},
            {"physics_fixture_bind", {f, self}, kBind, -1},
            {"physics_fixture_bind_ext", {f, self, n0, n0}, kBind, -1},
            {"physics_fixture_set_circle_shape", {f, n1}, kNoWorld, NAN},
            {"physics_fixture_set_box_shape", {f, n1, n1}, kNoWorld, NAN},
            {"physics_fixture_set_edge_shape", {f, n0, n0, n1, n1}, kNoWorld, NAN},
            {"physics_fixture_add_point", {f, n1, n1}, kNoWorld, NAN},
            {"physics_fixture_delete", {none}, "", NAN},
            {"physics_particle_count", {}, "physics_particle_count() " + std::string(kNoWorld), -1},
            {"physics_particle_get_data", {n0, n1}, "physics_particle_data() " + std::string(kNoWorld), -1},
            {"physics_particle_draw", {n0, n0, n0, n0}, "physics_particles_draw() " + std::string(kNoWorld), NAN},
            {"physics_particle_group_count", {n0}, "physics_particle_group_count() " + std::string(kNoWorld), -1},
            {"physics_particle_get_group_flags", {n0},
             "physics_particle_get_group_flags() " + std::string(kNoWorld), -1},
            {"physics_joint_delete", {n1}, kNoWorld, NAN},
        };
        // The rows run in order within one step on the same fixture definition. A failing row is
        // recorded with its name and does not stop the rows after it.
        for (const Row& row : rows) {
            Answer answer = CallQuietly(ctrl, row.name, row.args);
            Expect(answer.error == row.error, std::string(row.name) + " said \"" + answer.error + "\"");
            Expect(Same(answer.result, row.result), std::string(row.name) + " answered " +
                                                        std::to_string(answer.result));
        }
        Expect(!CPhysicsFixture_HasShape(fixture), "the refused circle left the definition without a shape");
        Expect(std::isnan(Var(ctrl, "phy_mass")), "phy_mass without a body is undefined");
        // Two different refusals are expected: phy_bullet names the object that has no physics,
        // while phy_position_x speaks of the room having none.
        Expect(SetQuietly(ctrl, "phy_bullet", 1) ==
                   "Can not set the physics property for object \"obj_ctrl\", as physics have not been enabled "
                   "for this object.",
               "phy_bullet refused");
        Expect(SetQuietly(ctrl, "phy_position_x", 1) ==
                   "Can not set any physics properties as physics has not been in this room.",
               "phy_position_x refused");
        // INT_MIN is how Var passes a missing index, and the message prints that number as it is.
        Expect(GetQuietly(ctrl, "phy_collision_x", INT_MIN) == "Invalid index passed to phy_collision_x -2147483648",
               "phy_collision_x without an index");
        // The 98 names, each with the count it registers (some register one
        // argument more or less than they read).
        int names = 0;
        // Walks the whole function table and counts the names by their first eight characters, so
        // a physics builtin that is added or dropped without changing the 98 below fails the test.
        for (int i = 0; i < Code_Function_Count(); ++i) {
            const char* name = nullptr;
            TRoutine routine = nullptr;
            int32_t argc = 0;
            Code_Function_GetEntry(i, &name, &routine, &argc);
            names += name && std::strncmp(name, "physics_", 8) == 0;
        }
        Expect(names == 98, "98 physics names, saw " + std::to_string(names));
        const std::pair<const char*, int32_t> counts[] = {
            {"physics_particle_get_data_particle", 2}, {"physics_particle_group_circle", 2},
            {"physics_particle_group_box", 3},        {"physics_particle_group_polygon", 1},
            {"physics_particle_group_add_point", 3},  {"physics_joint_prismatic_create", 13},
            {"physics_draw_debug", 0},                {"physics_particle_draw_ext", 9},
        };
        for (auto [name, expected] : counts) {
            const char* found = nullptr;
            TRoutine routine = nullptr;
            // Starts at a value that no row expects, so an entry that was not filled in cannot
            // pass as a registered count of 0.
            int32_t argc = -9;
            Code_Function_GetEntry(Code_Function_FindBuiltin(name), &found, &routine, &argc);
            Expect(argc == expected, std::string(name) + " registers " + std::to_string(argc));
        }
        // One step is enough here; the test checks afterwards that the hook ran exactly once.
        g_NewRoom = ROOM_CHANGE_END_GAME;
    };
    // The last argument switches physics off for the room, which is what every refusal above
    // depends on.
    std::string game = PackGame(60, 60, 0, false, false);
    Runtime_InstallAll();
    ASSERT_EQ(RunArguments({"-game", game, "-noaudio"}), 0);
    EXPECT_EQ(g_seen.hookSteps, 1);
    EXPECT_TRUE(g_seen.failures.empty()) << Failures();
}

// Categories above the library's 16 bits: a falls onto b (they name each
// other) and rests there, c (naming only itself) falls through b; the 33rd
// object to need a slot is refused. On the way, binds at an offset to a
// turned instance, body types and fixture indices.
TEST_F(PhysicsRunTest, ThirtyTwoCategorySlotsDecideContactsAndTheThirtyThirdIsRefused) {
    g_seen.stepHook = [](CInstance* ctrl, int step) {
        CInstance* a = Instance_FindById(kAId);
        CInstance* c = Instance_FindById(kCId);
        if (step == 1) {
            // Sixteen fillers take slots 0 to 15; filler 1's body is kinematic by its flag.
            for (int32_t i = 0; i < 16; ++i) {
                double f = Circle(ctrl, 1, 0);
                // The flag is set on the definition before the bind. It is what makes filler 1
                // kinematic, while filler 0 with the same density of 0 stays static.
                if (i == 1) Call(ctrl, "physics_fixture_set_kinematic", {RValue(f)});
                Expect(Bind(ctrl, f, kFirstFiller + i) == 0, "filler " + std::to_string(i) + " bound");
            }
            // By id: the object would take a's children too.
            Expect(Bind(ctrl, Box(ctrl, 8, 8, 1), kAId) == 0, "a bound");
            // Binding order hands out the slots: b follows a and gets 17, and c gets 18. Its box
            // is 8 pixels high around y 170, so its top is at 166.
            Expect(Bind(ctrl, Box(ctrl, 90, 4, 0), kB) == 0, "b bound");
            Expect(Bind(ctrl, Box(ctrl, 8, 8, 1), kC) == 0, "c bound");
            // These 13 fillers take slots 19 to 31. With the first sixteen and a, b and c that
            // makes 32, so the next object that needs a slot finds none.
            for (int32_t i = 16; i < kFillers; ++i) Bind(ctrl, Circle(ctrl, 1, 0), kFirstFiller + i);
            Answer refused = CallQuietly(ctrl, "physics_fixture_bind", {RValue(Circle(ctrl, 1, 0)), RValue(kX)});
            Expect(refused.error == "Unable to assign a collision category for object obj_x.\nConsider using "
                                    "parenting to reduce collision overheads where possible.",
                   "the 33rd: " + refused.error);

            CPhysicsWorld* world = Physics_CurrentWorld();
            // Bits 16 to 18 do not fit in 16 bits, so the test shows that the wider masks are
            // kept. a and b carry each other's bit, and c has only its own because it names only
            // itself.
            Expect(world && world->Category(16).objectIndex == kA && world->Category(16).category == 1u << 16 &&
                       world->Category(16).mask == 1u << 17 && world->Category(17).mask == 1u << 16 &&
                       world->Category(18).objectIndex == kC && world->Category(18).mask == 1u << 18,
                   "a, b and c hold slots 16 to 18 with their partners' bits");

            CInstance* filler0 = Instance_FindById(kFirstFillerId);
            CInstance* filler1 = Instance_FindById(kFirstFillerId + 1);
            Expect(Var(filler1, "phy_kinematic") == 1, "density 0 with the kinematic flag");
            Expect(Var(filler0, "phy_kinematic") == 0 && Var(filler0, "phy_dynamic") == 0, "density 0: static");
            // The pair of writes shows that the change of type hangs on the value and not on the
            // write: 0 leaves the body static and 5 turns it kinematic.
            SetVar(filler0, "phy_linear_velocity_x", 0);
            Expect(Var(filler0, "phy_kinematic") == 0, "a zero velocity leaves it static");
            SetVar(filler0, "phy_linear_velocity_x", 5);
            Expect(Var(filler0, "phy_kinematic") == 1, "a velocity makes it kinematic");

            // At offset (10, 0) on an instance at (100, 100) turned by 90
            // degrees: the body at the instance, angle -90, the shape moved
            // by the offset turned by the angle inside the turned body.
            CInstance* plain = Instance_FindById(kPlainId);
            // Density 1 makes this body dynamic, which the check after the second bind needs as
            // its starting point.
            double f = Circle(ctrl, 2, 1);
            Expect(Number(Call(ctrl, "physics_fixture_bind_ext", {RValue(f), RValue(kPlainId), RValue(10.0),
                                                                  RValue(0.0)})) == 0,
                   "the first fixture is index 0");
            Expect(std::fabs(Var(plain, "phy_position_x") - 100) < 1e-4 &&
                       std::fabs(Var(plain, "phy_position_y") - 100) < 1e-4,
                   "the body at the instance");
            Expect(std::fabs(Var(plain, "phy_rotation") + 90) < 1e-4, "angle -90");
            // The offset is turned twice. (10, 0) turned by -90 becomes (0, -10) inside the body,
            // and the body's own angle of -90 turns that into (-10, 0). The centre of mass is
            // therefore at x 90, and not at 110 or straight above or below the instance.
            Expect(std::fabs(Var(plain, "phy_com_x") - 90) < 1e-3 && std::fabs(Var(plain, "phy_com_y") - 100) < 1e-3,
                   "the shape's centre at (90, 100): " + std::to_string(Var(plain, "phy_com_x")) + ", " +
                       std::to_string(Var(plain, "phy_com_y")));
            Expect(Bind(ctrl, Box(ctrl, 2, 2, 0), kPlainId) == 1, "the second fixture is index 1");
            Expect(Var(plain, "phy_dynamic") == 1, "a fixture of another type leaves the body's type");
            Expect(Number(Call(ctrl, "physics_remove_fixture", {RValue(kPlainId), RValue(0.0)})) == 1, "removed");
            // The second removal of the same index answers 0, so a repeated removal is harmless
            // and can be noticed by the caller.
            Expect(Number(Call(ctrl, "physics_remove_fixture", {RValue(kPlainId), RValue(0.0)})) == 0, "once");
            Expect(Number(Call(plain, "physics_get_density", {RValue(0.0)})) == 0, "a removed index reads 0");
            Expect(Number(Call(plain, "physics_get_density", {RValue(1.0)})) == 0, "the static box's density");
            // Index 0 has been free since the removal, yet the new fixture gets 2. A script that
            // kept an old index therefore cannot end up changing a newer fixture.
            Expect(Bind(ctrl, Circle(ctrl, 1, 1), kPlainId) == 2, "indices are not reused");
            // A ninth polygon point and a point on a circle are refused.
            double poly = Number(Call(ctrl, "physics_fixture_create"));
            Call(ctrl, "physics_fixture_set_polygon_shape", {RValue(poly)});
            // Eight corners of a circle of radius 10, each 45 degrees on. With y pointing down,
            // growing angles run clockwise on the screen, which is the order the polygon needs.
            for (int i = 0; i < 8; ++i) {
                const double angle = i * 3.14159265358979 / 4;
                Answer added = CallQuietly(ctrl, "physics_fixture_add_point",
                                           {RValue(poly), RValue(10 * std::cos(angle)), RValue(10 * std::sin(angle))});
                Expect(added.error.empty(), "point " + std::to_string(i) + ": " + added.error);
            }
            Expect(CallQuietly(ctrl, "physics_fixture_add_point", {RValue(poly), RValue(1.0), RValue(1.0)}).error ==
                       kBadPoint,
                   "the ninth point");
            Expect(CallQuietly(ctrl, "physics_fixture_add_point", {RValue(Circle(ctrl, 1, 0)), RValue(1.0),
                                                                   RValue(1.0)})
                           .error == kBadPoint,
                   "a point on a circle");
            // Its object names no partner: category 0, it falls through everything.
            Call(plain, "physics_mass_properties", {RValue(1.0), RValue(0.0), RValue(0.0), RValue(1.0)});
        }
        if (step == 60) {
            // Only positions are kept: a goes to index 0 and c to index 1, and the checks after
            // the run read them in that order.
            g_seen.frames.push_back({a->m_x, a->m_y, 0, 0, 0});
            g_seen.frames.push_back({c->m_x, c->m_y, 0, 0, 0});
            g_NewRoom = ROOM_CHANGE_END_GAME;
        }
    };
    std::string game = PackCategoryGame();
    Runtime_InstallAll();
    ASSERT_EQ(RunArguments({"-game", game, "-noaudio"}), 0);
    ASSERT_EQ(g_seen.hookSteps, 60);
    EXPECT_TRUE(g_seen.failures.empty()) << Failures();
    ASSERT_EQ(g_seen.frames.size(), 2u);
    // b's top is 4 above its centre and a's half height is 8, so a rests at 158. It has only 8
    // pixels to fall, about 0.4 of the one second the test runs.
    EXPECT_NEAR(g_seen.frames[0].y, 170 - 4 - 8, 0.5) << "a rests on b";
    // 182 is where c would be just clear below b. From 150, a free fall of one second covers about
    // 50 pixels, so c is well past it by step 60.
    EXPECT_GT(g_seen.frames[1].y, 170 + 4 + 8) << "c fell through b";
    bool aMetB = false;
    // The handler is shared by a and b, so the event is told by the id of the instance that ran
    // it.
    for (const Event& e : g_seen.events) aMetB |= e.self == kAId;
    EXPECT_TRUE(aMetB) << "a's collision event with b ran";
}

// Joints between the category game's instances: ids, lengths and angles
// read back in room units, codes a kind does not take, the library's
// conditions refused as errors, and a destroyed instance's joints leaving the table.
TEST_F(PhysicsRunTest, JointsAnswerTheirCodesInRoomUnitsAndGoWithTheirBodies) {
    // Static because the ids are stored in step 1 and looked up again in step 4, in separate calls
    // of the hook.
    static int32_t cJoints[2];
    g_seen.stepHook = [](CInstance* ctrl, int step) {
        auto N = [](double v) { return RValue(v); };
        auto value = [&](double joint, int code) {
            return Number(Call(ctrl, "physics_joint_get_value", {N(joint), N(code)}));
        };
        if (step == 1) {
            // Each object gets a dynamic box by its index, so a's children receive one too. The
            // ctrl is left out on purpose: the refusals below use it as an instance without a
            // body.
            for (int32_t object : {kA, kB, kC, kPlain}) Bind(ctrl, Box(ctrl, 4, 4, 1), object);
            const double a = kAId, b = kBId, c = kCId, f = 0, t = 1;
            // The anchors (0, 0) and (30, 40) lie 50 pixels apart, since 30, 40 and 50 form a
            // right triangle. That is the length read back below.
            const double distance = Number(Call(ctrl, "physics_joint_distance_create",
                                                {N(a), N(b), N(0), N(0), N(30), N(40), N(f)}));
            const double revolute =
                Number(Call(ctrl, "physics_joint_revolute_create",
                            {N(a), N(c), N(50), N(150), N(-45), N(45), N(t), N(0), N(0), N(f), N(f)}));
            const double weld = Number(Call(ctrl, "physics_joint_weld_create",
                                            {N(b), N(c), N(100), N(160), N(90), N(4), N(0.5), N(f)}));
            const double rope = Number(Call(ctrl, "physics_joint_rope_create",
                                            {N(kPlainId), N(c), N(100), N(100), N(150), N(150), N(80), N(f)}));
            // Four kinds of joint draw their ids from one counter. The checks are relative to the
            // first id, so they do not depend on where the counter starts.
            Expect(distance >= 1 && revolute == distance + 1 && weld == distance + 2 && rope == distance + 3,
                   "ids count up from the first");
            cJoints[0] = int32_t(revolute), cJoints[1] = int32_t(weld);
            Expect(value(distance, 15) == 50, "the distance reads in pixels: " + std::to_string(value(distance, 15)));
            Call(ctrl, "physics_joint_set_value", {N(distance), N(15), N(50)});
            // Reading and writing are not mirror images: 50 is stored as 50 metres, and at 0.1
            // metres to a pixel it reads back as 500. A script that writes back the length it read
            // makes the joint ten times as long at this scale.
            Expect(std::fabs(value(distance, 15) - 500) < 1e-3, "a length written is taken as metres");
            Expect(std::fabs(value(revolute, 19) + 45) < 1e-4 && std::fabs(value(revolute, 20) - 45) < 1e-4,
                   "the revolute limits read in degrees");
            Expect(value(revolute, 21) == 1, "its limit is on");
            // 90 degrees as a single-precision radian value, negated and widened to double. The
            // digits are those of the nearest float to half pi, so the exact comparison holds only
            // while the angle is kept as a float.
            Expect(value(weld, 8) == -1.5707963705062866, "the weld's reference angle, negated radians");
            Expect(std::fabs(value(weld, 18) - 4) < 1e-6 && std::fabs(value(weld, 17) - 0.5) < 1e-6,
                   "frequency and damping ratio kept");
            Expect(std::fabs(value(rope, 22) - 80) < 1e-3 && value(rope, 15) == 0, "a rope answers as a rope");
            // Codes a kind does not take read 0 and write nothing.
            Expect(value(distance, 7) == 0 && value(distance, 19) == 0 && value(distance, 99) == 0, "not taken");
            Expect(CallQuietly(ctrl, "physics_joint_set_value", {N(distance), N(7), N(5)}).error.empty(),
                   "writing a code not taken says nothing");
            Expect(value(distance, 7) == 0, "and changes nothing");

            // Each row is a call that must fail with exactly this text. Where a condition of the
            // library is broken, the text is that condition with a trailing space. In the first
            // row, for example, a lower limit of 60 would lie above the upper limit of 45.
            struct Refusal {
                const char* name;
                std::vector<RValue> args;
                std::string error;
            } refusals[] = {
                {"physics_joint_set_value", {N(revolute), N(19), N(60)}, "lower <= upper "},
                {"physics_joint_revolute_create",
                 {N(a), N(b), N(0), N(0), N(10), N(-10), N(t), N(0), N(0), N(f), N(f)},
                 "lower <= upper "},
                {"physics_joint_distance_create", {N(a), N(a), N(0), N(0), N(1), N(1), N(f)},
                 "def->bodyA != def->bodyB "},
                {"physics_joint_gear_create", {N(a), N(b), N(revolute), N(distance), N(1)},
                 "m_typeB == e_revoluteJoint || m_typeB == e_prismaticJoint "},
                {"physics_joint_gear_create", {N(a), N(b), N(revolute), N(revolute), N(0)}, "def->ratio != 0.0f "},
                {"physics_joint_gear_create", {N(a), N(b), N(revolute), N(9999), N(1)}, "A joint does not exist"},
                // -3 (all) is taken as an object index, and names none.
                {"physics_joint_distance_create", {N(-3), N(b), N(0), N(0), N(1), N(1), N(f)},
                 "Unable to find instance: -3"},
                {"physics_joint_distance_create", {N(a), N(123456), N(0), N(0), N(1), N(1), N(f)},
                 "Unable to find instance: 123456"},
                {"physics_joint_distance_create", {N(a), N(ctrl->m_id), N(0), N(0), N(1), N(1), N(f)},
                 "physics_joint_distance_create: An instance does not have an associated physics representation"},
                {"physics_joint_rope_create", {N(a), N(ctrl->m_id), N(0), N(0), N(1), N(1), N(1), N(f)},
                 "physics_rope_distance_create: An instance does not have an associated physics representation"},
                {"physics_joint_friction_create", {N(a), N(b), N(0), N(0), N(-1), N(0), N(f)},
                 "b2IsValid(force) && force >= 0.0f "},
                {"physics_joint_get_value", {N(9999), N(0)}, "A joint does not exist"},
            };
            for (Refusal& r : refusals) {
                Answer answer = CallQuietly(ctrl, r.name, r.args);
                Expect(answer.error == r.error, std::string(r.name) + ": \"" + answer.error + "\"");
            }
            Expect(std::fabs(value(revolute, 19) + 45) < 1e-4, "the refused limit left the joint as it was");
            // This one raises no error and only answers -1. It and the refused calls above use up
            // no id, which the next check shows: the gear that works gets the id right after the
            // rope.
            Expect(Number(Call(ctrl, "physics_joint_gear_create", {N(a), N(b), N(distance), N(distance), N(1)})) == -1,
                   "a gear over two distance joints");
            const double gear =
                Number(Call(ctrl, "physics_joint_gear_create", {N(a), N(b), N(revolute), N(revolute), N(2)}));
            Expect(gear == rope + 1, "a gear over two revolute joints");
            // Done after the gear has been made over the revolute joint, so the joint deleted here
            // is not one the gear depends on.
            Call(ctrl, "physics_joint_delete", {N(distance)});
            Expect(!CPhysicsJoint::Find(int32_t(distance)), "deleted");
            const double next = Number(Call(ctrl, "physics_joint_distance_create",
                                            {N(a), N(b), N(0), N(0), N(30), N(40), N(f)}));
            Expect(next == gear + 1, "a deleted id is not given again");
        }
        // c is an end of both the revolute joint and the weld, and neither is deleted by name. The
        // table is looked at in step 4, after further steps have run with c gone.
        if (step == 2) Call(Instance_FindById(kCId), "instance_destroy");
        if (step == 4) {
            Expect(!CPhysicsJoint::Find(cJoints[0]) && !CPhysicsJoint::Find(cJoints[1]),
                   "the destroyed instance's joints left the table");
            g_NewRoom = ROOM_CHANGE_END_GAME;
        }
    };
    std::string game = PackCategoryGame();
    Runtime_InstallAll();
    ASSERT_EQ(RunArguments({"-game", game, "-noaudio"}), 0);
    ASSERT_EQ(g_seen.hookSteps, 4);
    EXPECT_TRUE(g_seen.failures.empty()) << Failures();
}

// Debug drawing in the ctrl's draw event: flag 16 alone draws nothing, flag
// 1 fills a static body in the library's static colour (0.5, 0.9, 0.5 as
// 128, 230, 128), an instance's own drawing outlines its body in the draw
// colour, and the draw colour is what it was before.
TEST_F(PhysicsRunTest, DebugDrawingShowsTheWorldAndOneBodyAndKeepsTheDrawColour) {
    // The three images as they are after the draw events of steps 1, 2 and 3. They are static so
    // that the checks after the run can read what the hook stored.
    static std::vector<uint8_t> frames[3];
    g_seen.stepHook = [](CInstance* ctrl, int step) {
        // Both boxes have density 0, so they stay in place and the pixel positions below are
        // fixed: the plain box covers x 90 to 110 around (100, 100), and a's covers x 42 to 58
        // around (50, 150).
        if (step == 1) {
            Bind(ctrl, Box(ctrl, 10, 10, 0), kPlain);
            Bind(ctrl, Box(ctrl, 8, 8, 0), kA);
        }
        if (step >= 2 && step <= 4) {
            // The step event runs before the draw event of its own frame, so in step 2 the window
            // still shows what step 1 drew. That is why index step - 2 belongs to the drawing of
            // step - 1.
            std::vector<uint8_t>& frame = frames[step - 2];
            frame.assign(size_t(kRoomSize) * kRoomSize * 4, 0);
            // A failed read empties the image, and the size check after the run then fails before
            // a pixel is looked at.
            if (!PlatGpu_ReadWindowPixels(0, 0, kRoomSize, kRoomSize, frame.data())) frame.clear();
        }
        if (step == 4) g_NewRoom = ROOM_CHANGE_END_GAME;
    };
    g_seen.drawHook = [](CInstance* ctrl, int step) {
        // An unusual colour set anew in each draw event, so that a debug drawing that leaves its
        // own colour behind shows up in the check below.
        Call(ctrl, "draw_set_colour", {RValue(double(0x123456))});
        if (step == 1) Call(ctrl, "physics_world_draw_debug", {RValue(16.0)});
        if (step >= 2) Call(ctrl, "physics_world_draw_debug", {RValue(double(1 | 8))});
        Expect(Physics_CurrentWorld()->DebugDrawFlags() == 0, "the renderer's flags are cleared");
        Expect(Number(Call(ctrl, "draw_get_colour")) == 0x123456, "the draw colour is kept");
        if (step == 3) {
            // 255 is red, as the lowest byte holds the red part. It differs from the static fill
            // colour, so the outline can be told from the fill in the last image.
            Call(ctrl, "draw_set_colour", {RValue(255.0)});
            Call(Instance_FindById(kAId), "physics_draw_debug");
            Call(ctrl, "physics_draw_debug");  // the ctrl has no body: nothing, and no error
            Expect(Number(Call(ctrl, "draw_get_colour")) == 255, "the body's drawing keeps the colour");
        }
    };
    std::string game = PackCategoryGame();
    Runtime_InstallAll();
    ASSERT_EQ(RunArguments({"-game", game, "-noaudio"}), 0);
    EXPECT_TRUE(g_seen.failures.empty()) << Failures();
    for (const std::vector<uint8_t>& frame : frames) ASSERT_EQ(frame.size(), size_t(kRoomSize) * kRoomSize * 4);
    const uint32_t kStatic = 0x80E680;  // blue << 16 | green << 8 | red
    EXPECT_EQ(FramePixel(frames[0], kRoomSize, 100, 100), 0u) << "flag 16 alone draws nothing";
    EXPECT_EQ(FramePixel(frames[1], kRoomSize, 100, 100), kStatic) << "the plain body, filled";
    EXPECT_EQ(FramePixel(frames[1], kRoomSize, 50, 150), kStatic) << "a's body, filled";
    EXPECT_EQ(FramePixel(frames[1], kRoomSize, 120, 100), 0u) << "outside the bodies";
    // a's outline in red over its fill: its left edge at x 42, its middle filled.
    EXPECT_EQ(FramePixel(frames[2], kRoomSize, 50, 150), kStatic);
    // The edge lies at x 42 exactly, between two pixels, so the line may be drawn on either side
    // of it. One red pixel out of three is enough.
    bool edge = false;
    for (int x = 41; x <= 43; ++x) edge |= FramePixel(frames[2], kRoomSize, x, 150) == 0x0000FFu;
    EXPECT_TRUE(edge) << "a's outline";
    EXPECT_NE(FramePixel(frames[2], kRoomSize, 92, 100), 0x0000FFu) << "only a's body outlined";
}

// Physics particles from compiled code: drawn with a sprite frame where the
// type mask and category choose them, in their own colours; their records
// and a group's copied into a buffer whose position stays; group slots.
TEST_F(PhysicsRunTest, ParticlesAreDrawnWhereChosenAndTheirRecordsGoIntoBuffers) {
    static std::vector<uint8_t> frame;
    g_seen.stepHook = [](CInstance* ctrl, int step) {
        auto N = [](double v) { return RValue(v); };
        if (step == 1) {
            // Without gravity the single particles stay where they were made, so their pixels can
            // be checked at fixed places two steps later.
            Call(ctrl, "physics_world_gravity", {N(0), N(0)});
            Call(ctrl, "physics_particle_set_radius", {N(2)});
            Expect(std::fabs(Number(Call(ctrl, "physics_particle_get_radius")) - 2) < 1e-6, "the radius in pixels");
            // The three particles differ in flags, colour and category so that the draw call can
            // choose between them. The first and third are of category 1, the second is of
            // category 2, and the third has flag 4, a wall.
            Call(ctrl, "physics_particle_create", {N(0), N(40), N(40), N(0), N(0), N(0x0000FF), N(1), N(1)});
            Call(ctrl, "physics_particle_create", {N(0), N(80), N(40), N(0), N(0), N(0x00FF00), N(1), N(2)});
            Call(ctrl, "physics_particle_create", {N(4), N(120), N(40), N(0), N(0), N(0xFF0000), N(1), N(1)});
            Expect(Number(Call(ctrl, "physics_particle_count")) == 3, "three particles");

            // The buffer is created with a size of one byte, so the 8 bytes skipped and the 36
            // bytes of records only fit because it grows.
            const double b = Number(Call(ctrl, "buffer_create", {N(1), N(1), N(1)}));
            Call(ctrl, "buffer_seek", {N(b), N(0), N(8)});
            // Bit 2 selects the position and bit 16 the category. A record is therefore x and y
            // with 4 bytes each and then the category with 4, 12 bytes in all, which is the stride
            // used below.
            Expect(Number(Call(ctrl, "physics_particle_get_data", {N(b), N(2 | 16)})) == -1, "answers -1");
            Buffer_Standard* buffer = Buffer_Get(int32_t(b));
            // The records are written after position 8 without moving it, so a script can read
            // them straight away without seeking back.
            Expect(buffer && buffer->position == 8, "the buffer's position stays");
            if (buffer && buffer->usedSize >= 8 + 3 * 12) {
                float x[3];
                int32_t category[3];
                for (int i = 0; i < 3; ++i) {
                    // Copied out byte by byte because the buffer is plain bytes, and reading them
                    // through a float or int pointer would break the aliasing rules.
                    std::memcpy(&x[i], buffer->data + 8 + 12 * i, 4);
                    std::memcpy(&category[i], buffer->data + 8 + 12 * i + 8, 4);
                }
                Expect(x[0] == 40 && x[1] == 80 && x[2] == 120, "positions in room pixels");
                Expect(category[0] == 1 && category[1] == 2 && category[2] == 1, "categories");
            } else {
                Expect(false, "three records of 12 bytes after position 8");
            }
            Expect(CallQuietly(ctrl, "physics_particle_get_data", {N(999), N(2)}).error == "Illegal Buffer Index",
                   "a buffer that does not exist");

            // A group of liquid in a box of 10 x 10 pixels at (160, 120), category 3.
            Call(ctrl, "physics_particle_group_begin",
                 {N(0), N(0), N(160), N(120), N(0), N(0), N(0), N(0), N(0xFFFFFF), N(1), N(1), N(3)});
            Call(ctrl, "physics_particle_group_box", {N(10), N(10)});
            Expect(Number(Call(ctrl, "physics_particle_group_end")) == 0, "the first group takes slot 0");
            const double count = Number(Call(ctrl, "physics_particle_group_count", {N(0)}));
            Expect(count > 4, "the box filled with particles");
            Expect(Number(Call(ctrl, "physics_particle_group_get_x", {N(0)})) == 160, "the group's position");
            // Back to the start, so the group's records overwrite the first bytes. With bit 16
            // alone a record is only the category, and the first four bytes must hold the group's
            // category, 3.
            Call(ctrl, "buffer_seek", {N(b), N(0), N(0)});
            Call(ctrl, "physics_particle_group_get_data", {N(0), N(b), N(16)});
            int32_t first = 0;
            if (buffer) std::memcpy(&first, buffer->data, 4);
            Expect(first == 3 && buffer && buffer->position == 0, "the group's records");
            // The definition from begin and box is still there after the first end, so calling end
            // again makes a second group of the same shape, in slot 1.
            Expect(Number(Call(ctrl, "physics_particle_group_end")) == 1, "the next group, the same box");
            Call(ctrl, "physics_particle_group_delete", {N(0)});
            Expect(Number(Call(ctrl, "physics_particle_group_count", {N(0)})) == 0, "an emptied slot counts 0");
            // Group slots are reused, unlike joint ids and fixture indices. A script that holds on
            // to the number of a deleted group may therefore reach a different group later.
            Expect(Number(Call(ctrl, "physics_particle_group_end")) == 0, "a deleted slot is taken again");
            Call(ctrl, "physics_particle_group_join", {N(0), N(99)});  // nothing, and no error
        }
        // The window shows the drawing of step 2 at this point, so the particles have been drawn
        // with the hook in place before the pixels are read.
        if (step == 3) {
            frame.assign(size_t(kRoomSize) * kRoomSize * 4, 0);
            if (!PlatGpu_ReadWindowPixels(0, 0, kRoomSize, kRoomSize, frame.data())) frame.clear();
            g_NewRoom = ROOM_CHANGE_END_GAME;
        }
    };
    g_seen.drawHook = [](CInstance* ctrl, int) {
        // Liquid (flags 0) or walls (mask 4), of category 1 only.
        Call(ctrl, "physics_particle_draw", {RValue(4.0), RValue(1.0), RValue(0.0), RValue(0.0)});
    };
    std::string game = PackCategoryGame();
    Runtime_InstallAll();
    ASSERT_EQ(RunArguments({"-game", game, "-noaudio"}), 0);
    EXPECT_TRUE(g_seen.failures.empty()) << Failures();
    ASSERT_EQ(frame.size(), size_t(kRoomSize) * kRoomSize * 4);
    EXPECT_EQ(FramePixel(frame, kRoomSize, 40, 40), 0x0000FFu) << "the red liquid particle of category 1";
    EXPECT_EQ(FramePixel(frame, kRoomSize, 120, 40), 0xFF0000u) << "the blue wall particle of category 1";
    // The particle at x 80 has the right flags, so only its category can keep it from being drawn.
    EXPECT_EQ(FramePixel(frame, kRoomSize, 80, 40), 0u) << "category 2 is not drawn";
    // The sprite reaches to y 41 for a particle at y 40, so y 46 must be empty unless the image is
    // scaled up or drawn off its origin.
    EXPECT_EQ(FramePixel(frame, kRoomSize, 40, 46), 0u) << "one frame of four pixels, no more";
}

// Chains are two-sided: a box dropped on a chain drawn left to right and
// one dropped on a chain drawn right to left both rest on them.
TEST_F(PhysicsRunTest, BoxesRestOnChainsDrawnEitherWay) {
    // The heights of both boxes at step 90, with a at index 0. A value that is not set stays 0 and
    // fails the check.
    static float rest[2];
    g_seen.stepHook = [](CInstance* ctrl, int step) {
        auto N = [](double v) { return RValue(v); };
        // Static so that the id of the instance made in step 1 is still known in step 90.
        static int32_t second = 0;
        if (step == 1) {
            // Both chains on b (at 100, 170): its own pairing with a lets a's boxes meet them.
            for (bool leftToRight : {true, false}) {
                const double f = Number(Call(ctrl, "physics_fixture_create"));
                Call(ctrl, "physics_fixture_set_chain_shape", {N(f), N(0)});
                // Points are relative to b at (100, 170). The first chain runs from room x 0 to
                // 100 and the second from 200 back to 100, so they meet at b and lie in opposite
                // directions. a at x 50 falls on the first, the new box at x 150 on the second.
                const double from = leftToRight ? -100 : 100, to = 0;
                Call(ctrl, "physics_fixture_add_point", {N(f), N(from), N(0)});
                Call(ctrl, "physics_fixture_add_point", {N(f), N(to), N(0)});
                Expect(Bind(ctrl, f, kB) == (leftToRight ? 0 : 1), "a chain bound");
            }
            // Binding by object reaches only the instances that exist now. The second box is made
            // afterwards and needs its own bind, by id, since the object index would give a
            // another fixture as well.
            Bind(ctrl, Box(ctrl, 8, 8, 1), kA);
            RValue made = Call(ctrl, "instance_create_depth", {N(150), N(140), N(0), N(kA)});
            second = int32_t(Number(made));
            if (Instance_FindById(second)) {
                Bind(ctrl, Box(ctrl, 8, 8, 1), second);
            } else {
                Expect(false, "the second box was made");
            }
        }
        if (step == 90) {
            rest[0] = Instance_FindById(kAId)->m_y;
            if (CInstance* other = Instance_FindById(second)) rest[1] = other->m_y;
            g_NewRoom = ROOM_CHANGE_END_GAME;
        }
    };
    std::string game = PackCategoryGame();
    Runtime_InstallAll();
    ASSERT_EQ(RunArguments({"-game", game, "-noaudio"}), 0);
    EXPECT_TRUE(g_seen.failures.empty()) << Failures();
    // A chain is a line without thickness, so the box rests with its centre just its half height
    // above y 170, at 162.
    EXPECT_NEAR(rest[0], 170 - 8, 0.5) << "on the chain drawn left to right";
    EXPECT_NEAR(rest[1], 170 - 8, 0.5) << "on the chain drawn right to left";
}

// A body made from an object's circle sits at the circle's centre and the
// instance keeps its offset from it, turned with the body as it rolls.
TEST_F(PhysicsRunTest, ACircleFromObjectSettingsRollsWithTheInstanceOffItsCentre) {
    // One row for each step, read by position in the checks below, so the order in this comment
    // and the order of the push must stay the same.
    static std::vector<std::vector<double>> seen;  // x, y, body x, body y, image angle, rotation
    seen.clear();
    g_seen.stepHook = [](CInstance*, int step) {
        CInstance* ball = Instance_FindById(kBallId);
        if (!ball) return Expect(false, "the ball exists");
        // The push comes before the first row is stored, but a velocity does not move the body by
        // itself, so seen[0] still shows the place where it was made.
        if (step == 1) SetVar(ball, "phy_linear_velocity_x", 60);
        seen.push_back({ball->m_x, ball->m_y, Var(ball, "phy_position_x"), Var(ball, "phy_position_y"),
                        ball->m_imageAngle, Var(ball, "phy_rotation")});
        if (step == 120) g_NewRoom = ROOM_CHANGE_END_GAME;
    };
    std::string game = PackGame(60, 60, 0, true, true, true);
    Runtime_InstallAll();
    ASSERT_EQ(RunArguments({"-game", game, "-noaudio"}), 0);
    EXPECT_TRUE(g_seen.failures.empty()) << Failures();
    ASSERT_EQ(seen.size(), 120u);
    // The instance is at (40, 100) and the circle's centre at (8, 8) from it, which puts the body
    // at (48, 108).
    EXPECT_NEAR(seen[0][2], 48, 1e-3) << "the body at the circle's centre";
    EXPECT_NEAR(seen[0][3], 108, 1e-3);
    for (const std::vector<double>& s : seen) {
        // The offset (8, 8) is about 11.3 pixels long. It turns with the ball, so only its length
        // can be compared, not its two parts.
        ASSERT_NEAR(std::hypot(s[0] - s[2], s[1] - s[3]), 8 * std::sqrt(2.0), 1e-3) << "the offset keeps its length";
        ASSERT_NEAR(s[4], -s[5], 1e-3);
    }
    // The centre drops 64 pixels, which takes about 1.1 of the two seconds. The rest of the run is
    // spent rolling on the floor.
    EXPECT_NEAR(seen.back()[3], kFloorTop - 8, 0.5) << "resting on the floor";
    EXPECT_GT(std::fabs(seen.back()[5]), 30) << "it rolled";
}

// A paused world stops its steps but not paths: a static body follows its
// instance along a path while a dynamic one hangs where it was.
TEST_F(PhysicsRunTest, APausedWorldStillMovesAStaticBodyAlongItsInstancesPath) {
    static std::vector<std::vector<double>> seen;  // filler x, its body's x, a's y
    seen.clear();
    g_seen.stepHook = [](CInstance* ctrl, int step) {
        CInstance* filler = Instance_FindById(kFirstFillerId);
        CInstance* a = Instance_FindById(kAId);
        if (step == 1) {
            // Density 0 makes the filler's body static, and density 1 makes a's dynamic. The test
            // needs one of each in the same paused world.
            Bind(ctrl, Box(ctrl, 2, 2, 0), kFirstFiller);
            Bind(ctrl, Box(ctrl, 8, 8, 1), kA);
            // Path 0 is the line packed with the game, followed at 4 pixels a step. The last
            // argument makes its points absolute room positions, so the filler leaves its place at
            // (5, 10) for the line at y 20.
            Call(filler, "path_start", {RValue(0.0), RValue(4.0), RValue(0.0), RValue(true)});
            Call(ctrl, "physics_pause_enable", {RValue(true)});
        }
        seen.push_back({filler->m_x, Var(filler, "phy_position_x"), a->m_y});
        if (step == 6) g_NewRoom = ROOM_CHANGE_END_GAME;
    };
    std::string game = PackCategoryGame();
    Runtime_InstallAll();
    ASSERT_EQ(RunArguments({"-game", game, "-noaudio"}), 0);
    EXPECT_TRUE(g_seen.failures.empty()) << Failures();
    ASSERT_EQ(seen.size(), 6u);
    // Starts at 2 because the first rows cover the jump from the filler's own place to the path.
    // From then on every step must take it further right.
    for (size_t i = 2; i < seen.size(); ++i) {
        EXPECT_GT(seen[i][0], seen[i - 1][0]) << "the instance walks its path, step " << i;
        EXPECT_NEAR(seen[i][1], seen[i][0], 1e-3) << "and its static body goes with it";
        // Compared exactly with the first row: under a pause the dynamic body must not move at
        // all, not even by a rounding error.
        EXPECT_EQ(seen[i][2], seen[0][2]) << "the dynamic body does not fall";
    }
}

// Slots in binding order: a takes slot 0, b slot 1 and the masks merge both
// ways, reaching a's fixture bound before; a child with only its parent's
// events shares the parent's slot, one with an event of its own takes one.
TEST_F(PhysicsRunTest, CategorySlotsGoInBindingOrderAndChildrenShareTheirParentsSlot) {
    g_seen.stepHook = [](CInstance* ctrl, int step) {
        // -9 means that the instance has no body, which keeps it apart from -1, a body whose
        // object needs no slot.
        auto slotOf = [](int32_t id) {
            CPhysicsObject* body = Physics_BodyOf(Instance_FindById(id));
            return body ? body->m_categorySlot : -9;
        };
        // Looks at the first fixture in the body's list, which is enough here because every body
        // gets one fixture. (9, 9) stands for no fixture and matches none of the expected pairs.
        auto filterOf = [](int32_t id) {
            CPhysicsObject* body = Physics_BodyOf(Instance_FindById(id));
            const PhysicsFixtureFilter* f =
                body && body->m_pBody ? Physics_FixtureFilter(body->m_pBody->GetFixtureList()) : nullptr;
            return f ? std::pair<uint32_t, uint32_t>(f->category, f->mask) : std::pair<uint32_t, uint32_t>(9, 9);
        };
        if (step != 1) return;
        // Bound by id, since the object index would bind a's children in the same call and spoil
        // the order under test. Slot 0 gives the category bit 1, and the mask is 0 because b has
        // no slot yet, although a names it.
        Bind(ctrl, Box(ctrl, 2, 2, 0), kAId);
        Expect(slotOf(kAId) == 0 && filterOf(kAId) == std::pair<uint32_t, uint32_t>(1, 0), "a: slot 0, no mask yet");
        Bind(ctrl, Box(ctrl, 2, 2, 0), kChildId);
        Expect(slotOf(kChildId) == 0, "the child shares a's slot");
        Bind(ctrl, Box(ctrl, 2, 2, 0), kBId);
        // Slot 1 gives the category bit 2, and b's mask takes a's bit 1 at once because a already
        // has its slot.
        Expect(slotOf(kBId) == 1 && filterOf(kBId) == std::pair<uint32_t, uint32_t>(2, 1), "b: slot 1, a's bit");
        // a's fixture was bound before b had a bit, so its filter has to be changed afterwards. If
        // only new fixtures took the merged mask, a would still hold 0 here and the pair would not
        // agree.
        Expect(filterOf(kAId) == std::pair<uint32_t, uint32_t>(1, 2), "a's fixture now takes b's bit");
        Bind(ctrl, Box(ctrl, 2, 2, 0), kOwnChildId);
        Expect(slotOf(kOwnChildId) == 2, "a child with its own event has its own slot");
        Expect(slotOf(kCId) == -9, "c was never bound");
        // An object that names none and is named by none: category 0, mask 0.
        Bind(ctrl, Box(ctrl, 2, 2, 0), kPlainId);
        Expect(slotOf(kPlainId) == -1 && filterOf(kPlainId) == std::pair<uint32_t, uint32_t>(0, 0), "plain: none");
        g_NewRoom = ROOM_CHANGE_END_GAME;
    };
    std::string game = PackCategoryGame();
    Runtime_InstallAll();
    ASSERT_EQ(RunArguments({"-game", game, "-noaudio"}), 0);
    EXPECT_EQ(g_seen.hookSteps, 1);
    EXPECT_TRUE(g_seen.failures.empty()) << Failures();
}

}  // namespace
