// Collisions in a whole run of a packed game: a mover walks into a wall with
// a diamond mask, both get their collision event once the masks (not just
// the boxes) meet, the wall's event destroys it and the presented frame no
// longer shows it; and the controller's step asks the collision, placement
// and position queries of compiled code against rectangle, diamond, precise
// ring and turned-bar masks, with single results, ordered lists and bad lists.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/array.h"
#include "runtime/core/chash.h"
#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/world/run_state.h"
#include "runtime/script/script.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_json.h"
#include "tools/packgame/manifest_sprites.h"
#include "tools/packgame/png_pixels.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kWidth = 160, kHeight = 80;
enum Object : int32_t { kCtrl, kMover, kWall, kRing, kBar };
enum : int32_t { kCtrlId = 100001, kMoverId, kWallId, kRingId, kBarId };
constexpr int kLastStep = 16;

struct Seen {
    int steps = 0;
    std::vector<uint8_t> early, last;  // frames presented before the collision and at the end
    std::vector<std::string> events;    // "self>other@x" of each collision event
    std::vector<std::string> failures;
    bool solidWall = false;  // the wall is solid and stays; no queries are asked
} g_seen;

void Expect(bool ok, const std::string& what) {
    if (!ok) g_seen.failures.push_back(what);
}

std::vector<uint8_t> ReadFrame() {
    std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 4, 0);
    if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, frame.data())) frame.clear();
    return frame;
}

int32_t RefId(const RValue& value) {
    if ((value.kind & KIND_MASK) != VALUE_REF || uint32_t(uint64_t(value.v64) >> 32) != REFTYPE_INSTANCE)
        return int32_t(RValue_ToReal(&value));
    return value.v32;
}
double Number(const RValue& value) {
    return RValue_ToReal(&value);
}
RValue N(double v) {
    return RValue(v);
}
RValue B(bool v) {
    return RValue(v);
}

// The list's values as instance ids, in order.
std::vector<int32_t> ListIds(CInstance* self, double list) {
    std::vector<int32_t> ids;
    int n = int(Number(Call(self, "ds_list_size", {N(list)})));
    for (int i = 0; i < n; ++i) ids.push_back(RefId(Call(self, "ds_list_find_value", {N(list), N(i)})));
    return ids;
}

void AskQueries(CInstance* ctrl) {
    // Points against the precise ring at (100, 10): its border, its hole.
    Expect(RefId(Call(ctrl, "collision_point", {N(101), N(11), N(kRing), B(true), B(false)})) == kRingId,
           "a point on the ring's border");
    Expect(RefId(Call(ctrl, "collision_point", {N(108), N(18), N(kRing), B(true), B(false)})) == -4,
           "a point in the ring's hole, precisely");
    Expect(RefId(Call(ctrl, "collision_point", {N(108), N(18), N(kRing), B(false), B(false)})) == kRingId,
           "the same point by the box");
    Expect(Number(Call(ctrl, "position_meeting", {N(108), N(18), N(kRing)})) == 0, "position tests are precise");
    Expect(Number(Call(ctrl, "position_empty", {N(101), N(11)})) == 0, "the ring's border is occupied");

    // The wall's diamond at (60, 32), 16 x 16.
    Expect(RefId(Call(ctrl, "collision_line", {N(0), N(40), N(159), N(40), N(kWall), B(true), B(false)})) == kWallId,
           "a line across the diamond");
    Expect(RefId(Call(ctrl, "collision_line", {N(0), N(33), N(62), N(33), N(kWall), B(true), B(false)})) == -4,
           "a line through the diamond's box corner only");
    Expect(RefId(Call(ctrl, "collision_circle", {N(68), N(40), N(3), N(kWall), B(true), B(false)})) == kWallId,
           "a circle in the diamond");
    Expect(RefId(Call(ctrl, "collision_ellipse", {N(58), N(30), N(62), N(34), N(kWall), B(true), B(false)})) == -4,
           "an ellipse beside the diamond's corner");

    // The turned bar at (130, 50), 45 degrees: its box corner is empty.
    Expect(Number(Call(ctrl, "position_meeting", {N(130), N(50), N(kBar)})) == 1, "the bar's middle");
    Expect(Number(Call(ctrl, "position_meeting", {N(123), N(43), N(kBar)})) == 0, "the bar's box corner");

    // The mover's own mask at trial places: the diamond stops it only where
    // the pixels meet, not where the boxes do.
    CInstance* mover = Instance_FindById(kMoverId);
    if (!mover) return Expect(false, "the mover exists");
    const float moverX = mover->m_x;
    Expect(Number(Call(mover, "place_meeting", {N(54), N(28), N(kWall)})) == 0, "boxes overlap, masks do not");
    Expect(Number(Call(mover, "place_meeting", {N(58), N(28), N(kWall)})) == 1, "masks meet");
    Expect(RefId(Call(mover, "instance_place", {N(58), N(28), N(kWall)})) == kWallId, "instance_place names the wall");
    Expect(RefId(Call(mover, "instance_place", {N(58), N(28), N(-1)})) == -4, "instance_place(-1) finds nothing");
    Expect(Number(Call(mover, "place_meeting", {N(mover->m_x), N(mover->m_y), N(-1)})) == 0, "never meets itself");
    Expect(Number(Call(mover, "place_free", {N(58), N(28)})) == 1, "the wall is not solid");
    Expect(Number(Call(mover, "place_empty", {N(58), N(28)})) == 0, "but the place is not empty");
    Expect(mover->m_x == moverX, "trial places leave the mover where it was");

    // Every instance with a mask in the room, ordered from the centre (80, 40).
    double list = Number(Call(ctrl, "ds_list_create"));
    double count = Number(Call(ctrl, "collision_rectangle_list",
                                {N(0), N(0), N(159), N(79), N(-3), B(false), B(true), N(list), B(true)}));
    Expect(count == 4, "four instances with masks, saw " + std::to_string(count));
    Expect(ListIds(ctrl, list) == std::vector<int32_t>{kWallId, kRingId, kBarId, kMoverId},
           "the list holds them nearest first");
    // An array target: the ring, then the wall; the list appends.
    RValue both = Call(ctrl, "array_create", {N(2), N(kRing)});
    *RValue_ArrayWriteRef(&both, 1) = N(kWall);
    double hits = Number(Call(ctrl, "instance_position_list", {N(101), N(11), both, N(list), B(false)}));
    Expect(hits == 1 && ListIds(ctrl, list).size() == 5, "an array target adds the ring once");

    // A list that does not exist, and one that was destroyed: no answer,
    // the error raised, nothing else touched.
    double gone = Number(Call(ctrl, "ds_list_create"));
    Call(ctrl, "ds_list_destroy", {N(gone)});
    for (double bad : {gone, 12345.0}) {
        g_SuppressErrors = true;
        g_ErrorPending = false;
        // The caller presets the result to undefined, as compiled code does.
        RValue answer;
        answer.SetUndefined();
        std::vector<RValue> args = {N(101), N(11), N(-3), B(true), B(false), N(bad), B(false)};
        Builtin_Call(Code_Function_FindBuiltin("collision_point_list"), answer, ctrl, ctrl, int(args.size()),
                     args.data());
        Expect(g_ErrorPending, "a bad list is reported");
        Expect((answer.kind & KIND_MASK) == VALUE_UNDEFINED, "and the answer is undefined");
        g_SuppressErrors = false;
        g_ErrorPending = false;
    }
    Expect(ListIds(ctrl, list).size() == 5, "the good list is untouched");
}

void CtrlStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_seen.steps;
    if (g_seen.steps == 2 && !g_seen.solidWall) AskQueries(self);
    if (g_seen.steps == 6) g_seen.early = ReadFrame();
    if (g_seen.steps == kLastStep) {
        g_seen.last = ReadFrame();
        g_NewRoom = ROOM_CHANGE_END_GAME;
    }
}
void MoverCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    self->SetHSpeed(4);
}
void Collided(CInstance* self, CInstance* other) {
    g_seen.events.push_back(std::to_string(self->m_id) + ">" + std::to_string(other->m_id) + "@" +
                            std::to_string(int(Instance_FindById(kMoverId)->m_x)));
}
void MoverHitsWall(CInstance* self, CInstance* other, CCode*, RValue*) {
    Collided(self, other);
}
void WallHitByMover(CInstance* self, CInstance* other, CCode*, RValue*) {
    Collided(self, other);
    if (!g_seen.solidWall) Call(self, "instance_destroy");
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_ctrl_Step_0", Code_EventAsEntry(CtrlStep), nullptr},
    {"kxl_Object_obj_mover_Create_0", Code_EventAsEntry(MoverCreate), nullptr},
    {"kxl_Object_obj_mover_Collision_obj_wall", Code_EventAsEntry(MoverHitsWall), nullptr},
    {"kxl_Object_obj_wall_Collision_obj_mover", Code_EventAsEntry(WallHitByMover), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 4, kNoRecords, kNoRecords, kEntries, nullptr};

PngPixels Filled(uint32_t w, uint32_t h, uint32_t rgb, bool ring = false) {
    PngPixels png;
    png.width = w, png.height = h;
    png.rgba.assign(size_t(w) * h * 4, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            if (ring && x >= 2 && x < w - 2 && y >= 2 && y < h - 2) continue;
            uint8_t* p = &png.rgba[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(rgb >> 16), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb), p[3] = 255;
        }
    return png;
}

class CollisionRunTest : public ProgramRunTest {
protected:
    CollisionRunTest() : ProgramRunTest("collision_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
    }

    std::string PackGame(bool solidWall = false) {
        for (auto [name, png] : {std::pair{"mover.png", Filled(8, 8, 0xFF0000)},
                                 std::pair{"wall.png", Filled(16, 16, 0xFFFFFF)},
                                 std::pair{"ring.png", Filled(16, 16, 0x00FF00, true)},
                                 std::pair{"bar.png", Filled(20, 4, 0x0000FF)}}) {
            std::vector<uint8_t> bytes = Png_Encode(png);
            std::ofstream(RunDir() / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        GameHeader header = WindowHeader("collision_run", kWidth, kHeight);
        RoomRecord room = PlainRoom("rm_collide", kWidth, kHeight, 0);
        auto at = [](int32_t object, int32_t id, int32_t x, int32_t y, float angle = 0) {
            RoomInstanceEntry e = InstanceOf(object, id);
            e.x = x, e.y = y, e.rotation = angle;
            return e;
        };
        room.instances = {at(kCtrl, kCtrlId, 0, 0), at(kMover, kMoverId, 10, 28), at(kWall, kWallId, 60, 32),
                          at(kRing, kRingId, 100, 10), at(kBar, kBarId, 130, 50, 45)};
        std::vector<ObjectSource> objects = {
            ObjectFromSpec({"obj_ctrl", {{3, 0, 0}}}),
            ObjectFromSpec({"obj_mover", {{0, 0, 1}, {4, kWall, 2}}}),
            ObjectFromSpec({"obj_wall", {{4, kMover, 3}}}),
            ObjectFromSpec({"obj_ring", {}}),
            ObjectFromSpec({"obj_bar", {}}),
        };
        for (int32_t i = kMover; i <= kBar; ++i) objects[size_t(i)].spriteWord = uint32_t(i - kMover);
        objects[kWall].solid = solidWall;
        ManifestPack pack;
        pack.folder = RunDir().string();
        pack.header = header;
        Pack_GEN8(pack.writer, header);
        Pack_OBJT(pack.writer, objects, header.version);
        std::vector<RoomRecord> rooms{room};
        Pack_ROOM(pack.writer, rooms);
        json_object* sprites = json_tokener_parse(R"([
            {"name": "spr_mover", "frames": ["mover.png"], "mask": "rectangle"},
            {"name": "spr_wall", "frames": ["wall.png"], "mask": "diamond"},
            {"name": "spr_ring", "frames": ["ring.png"], "mask": "precise"},
            {"name": "spr_bar", "frames": ["bar.png"], "mask": "rotated", "origin": [10, 2]}])");
        Manifest_PackSprites(sprites, pack);
        json_object_put(sprites);
        Pack_TPAG(pack.writer, pack.entries);
        Pack_TXTR(pack.writer, pack.pages);
        return WriteGame(pack.writer.Finish(), "game.win");
    }

    static uint32_t At(const std::vector<uint8_t>& frame, int32_t x, int32_t y) {
        const uint8_t* p = &frame[(size_t(y) * kWidth + size_t(x)) * 4];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]);
    }
};

TEST_F(CollisionRunTest, AMoverMeetsADiamondWallByItsMaskAndCompiledCodeAsksTheQueries) {
    std::string game = PackGame();
    Runtime_InstallAll();
    ASSERT_EQ(RunArguments({"-game", game, "-noaudio"}), 0);
    EXPECT_EQ(g_seen.steps, kLastStep);
    std::string failures;
    for (const std::string& f : g_seen.failures) failures += f + "\n";
    EXPECT_TRUE(g_seen.failures.empty()) << failures;

    // The boxes overlap from x = 54; the diamond's pixels are met at x = 58.
    // Each instance gets its own event, with the other as other, once: the
    // wall destroyed itself in its event.
    std::vector<std::string> expected = {std::to_string(kMoverId) + ">" + std::to_string(kWallId) + "@58",
                                         std::to_string(kWallId) + ">" + std::to_string(kMoverId) + "@58"};
    std::vector<std::string> seen = g_seen.events;
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, expected);

    ASSERT_EQ(g_seen.early.size(), size_t(kWidth) * kHeight * 4) << "the frame could not be read";
    ASSERT_EQ(g_seen.last.size(), g_seen.early.size());
    EXPECT_EQ(At(g_seen.early, 68, 40), 0xFFFFFFu) << "the wall is drawn before the collision";
    EXPECT_EQ(At(g_seen.last, 68, 40), 0u) << "and gone after it";
    EXPECT_EQ(At(g_seen.last, 10 + 4 * (kLastStep - 1) + 4, 32), 0xFF0000u) << "the mover walked on";
    EXPECT_EQ(At(g_seen.last, 101, 11), 0x00FF00u) << "the ring is still there";
}

// A solid wall: the pair is put back before its events and again after the
// mover's next move, so the mover stands where it was when the masks met,
// and the events come every step while they touch.
TEST_F(CollisionRunTest, ASolidWallStopsTheMoverWhereTheMasksWouldMeet) {
    g_seen.solidWall = true;
    std::string game = PackGame(true);
    Runtime_InstallAll();
    ASSERT_EQ(RunArguments({"-game", game, "-noaudio"}), 0);
    ASSERT_EQ(g_seen.steps, kLastStep);
    // Steps 12 to 15 each ran the pair's two events, the mover put back to
    // 54 each time; in step 16 the game's end was already asked for, which
    // silences every later event.
    ASSERT_EQ(g_seen.events.size(), 8u);
    for (const std::string& event : g_seen.events) EXPECT_EQ(event.substr(event.find('@')), "@54") << event;
    ASSERT_EQ(g_seen.last.size(), size_t(kWidth) * kHeight * 4) << "the frame could not be read";
    EXPECT_EQ(At(g_seen.last, 56, 30), 0xFF0000u) << "the mover stands at 54";
    EXPECT_EQ(At(g_seen.last, 66, 30), 0u) << "and never reached 58";
    EXPECT_EQ(At(g_seen.last, 70, 40), 0xFFFFFFu) << "the wall stays";
}

}  // namespace
