// Whole runs of packed games whose rooms are seen through views and cameras:
// a room view's camera follows an instance and the window shows the
// instance where the camera puts it; scripts make and steer cameras with the
// camera and view builtins; a followed instance that is destroyed leaves the
// camera where it was; a port larger than the window is scaled into it; and
// window points map back to the room through the camera. What the
// window presents is read back.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/core/js_object.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/window/view_mapping.h"
#include "runtime/script/script.h"

namespace {

constexpr int32_t kWidth = 128, kHeight = 96;
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlack = 0;

struct RunState {
    int steps = 0;
    int readAtStep = 3;
    std::vector<uint8_t> frame;
    std::function<void(CInstance*)> heroCreate, markerStep;
    std::vector<double> activeWhileDrawing;
    std::vector<std::string> scriptCalls;  // "<which> <event_object> <active camera>"
    std::vector<std::string> outsideView;  // "<step> <instance id>" of each outside-view-0 event
} g_run;

void ReadPresentedFrame() {
    g_run.frame.assign(size_t(kWidth) * kHeight * 4, 0);
    if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, g_run.frame.data())) g_run.frame.clear();
}

// An 8 x 8 square centred on the instance.
void DrawSquare(CInstance* self, uint32_t colour) {
    Call(self, "draw_set_colour", {RValue(double(colour))});
    Call(self, "draw_rectangle",
         {RValue(double(self->m_x - 4)), RValue(double(self->m_y - 4)), RValue(double(self->m_x + 3)),
          RValue(double(self->m_y + 3)), RValue(0.0)});
}

void HeroCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_run.heroCreate) g_run.heroCreate(self);
}
void HeroDraw(CInstance* self, CInstance*, CCode*, RValue*) {
    g_run.activeWhileDrawing.push_back(Call(self, "camera_get_active").val);
    DrawSquare(self, kRed);
}
// The first marker keeps the count of frames.
void MarkerStep(CInstance* self, CInstance*, CCode*, RValue*) {
    if (self->m_id != 100002) return;
    ++g_run.steps;
    if (g_run.steps == g_run.readAtStep) ReadPresentedFrame();
    if (g_run.markerStep) g_run.markerStep(self);
    if (g_run.steps >= g_run.readAtStep) g_NewRoom = ROOM_CHANGE_END_GAME;
}
void MarkerOutsideView(CInstance* self, CInstance*, CCode*, RValue*) {
    g_run.outsideView.push_back(std::to_string(g_run.steps) + " " + std::to_string(self->m_id));
}
void MarkerDraw(CInstance* self, CInstance*, CCode*, RValue*) {
    DrawSquare(self, kGreen);
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_hero_Create_0", Code_EventAsEntry(HeroCreate), nullptr},
    {"kxl_Object_obj_hero_Draw_0", Code_EventAsEntry(HeroDraw), nullptr},
    {"kxl_Object_obj_marker_Step_0", Code_EventAsEntry(MarkerStep), nullptr},
    {"kxl_Object_obj_marker_Draw_0", Code_EventAsEntry(MarkerDraw), nullptr},
    {"kxl_Object_obj_marker_Other_40", Code_EventAsEntry(MarkerOutsideView), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 5, kNoRecords, kNoRecords, kEntries, nullptr};

constexpr int32_t kHeroId = 100001;

// Camera scripts as methods: each notes what it saw; the update script puts
// the view at (100, 80) itself.
void NoteScript(const char* which, CInstance* self) {
    g_run.scriptCalls.push_back(std::string(which) + " " + std::to_string(g_EventObject) + " " +
                                std::to_string(int(Call(self, "camera_get_active").val)));
}
void UpdateScript(RValue&, CInstance* self, CInstance*, int, RValue*) {
    NoteScript("update", self);
    Call(self, "camera_set_view_pos", {RValue(double(g_EventObject)), RValue(100.0), RValue(80.0)});
}
void BeginScript(RValue&, CInstance* self, CInstance*, int, RValue*) {
    NoteScript("begin", self);
}
void EndScript(RValue&, CInstance* self, CInstance*, int, RValue*) {
    NoteScript("end", self);
}
RValue Method(NativeBuiltinFn function) {
    RValue value;
    value.pObj = JS_NewNativeFunction(function, 0, false);
    value.kind = VALUE_STRUCT;
    return value;
}

RoomInstanceEntry At(int32_t object, int32_t id, int32_t x, int32_t y) {
    RoomInstanceEntry entry = InstanceOf(object, id);
    entry.x = x, entry.y = y;
    return entry;
}

class CameraRunTest : public ProgramRunTest {
protected:
    CameraRunTest() : ProgramRunTest("camera_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        g_run = RunState{};
    }

    // A 400 x 300 black room seen through view 0 alone; the hero (object 0)
    // and a marker (object 1) stand where the test puts them.
    std::string PackGame(const RoomViewSource& view, std::vector<RoomInstanceEntry> instances) {
        return PackGame(std::vector<RoomViewSource>{view}, std::move(instances));
    }
    std::string PackGame(const std::vector<RoomViewSource>& views, std::vector<RoomInstanceEntry> instances) {
        GameHeader header = WindowHeader("camera", kWidth, kHeight);
        RoomRecord room = PlainRoom("rm_wide", 400, 300, 0);
        room.flags = ROOM_FLAG_VIEWS_ENABLED;
        room.views = views;
        room.instances = std::move(instances);
        std::vector<RoomRecord> rooms{room};
        std::vector<ObjectSource> objects{ObjectFromSpec({"obj_hero", {{0, 0, 0}, {8, 0, 1}}}),
                                          ObjectFromSpec({"obj_marker", {{3, 0, 2}, {8, 0, 3}, {7, 40, 4}}})};
        std::vector<uint32_t> globals;
        FormWriter writer;
        Pack_GEN8(writer, header);
        Pack_GLOB(writer, globals);
        Pack_OBJT(writer, objects, header.version);
        Pack_ROOM(writer, rooms);
        return WriteGame(writer.Finish(), "camera.win");
    }

    // A 64 x 48 view shown in the whole window (twice its size).
    static RoomViewSource DoubledView() {
        RoomViewSource view;
        view.enabled = true;
        view.xview = 0, view.yview = 0, view.wview = 64, view.hview = 48;
        view.xport = 0, view.yport = 0, view.wport = kWidth, view.hport = kHeight;
        view.object = -1;
        return view;
    }

    int RunIt(const std::string& game) {
        Runtime_InstallAll();
        return RunArguments({"-game", game, "-noaudio"});
    }

    static uint32_t Pixel(int32_t x, int32_t y) { return FramePixel(g_run.frame, kWidth, x, y); }
    using Expect = PixelExpect;
    void Check(const std::vector<Expect>& expectations) { CheckPixels(g_run.frame, kWidth, kHeight, expectations); }
};

// The room's view follows the hero with 16-pixel borders: the view ends at
// x 216 - 64 = 152, y 166 - 48 = 118, so the hero at (200, 150) stands at
// (48, 32) in the view, (96, 64) in the doubled window.
TEST_F(CameraRunTest, ARoomViewsCameraFollowsAnInstanceAndTheWindowShowsItThere) {
    RoomViewSource view = DoubledView();
    view.hborder = 16, view.vborder = 16;
    view.object = 0;
    std::string game = PackGame(view, {At(0, kHeroId, 200, 150), At(1, 100002, 20, 20)});
    int32_t roomX = -1, roomY = -1;
    g_run.markerStep = [&](CInstance*) {
        if (g_run.steps == 3) View_WindowToRoom(0, 96, 64, roomX, roomY);
    };
    ASSERT_EQ(RunIt(game), 0);
    ASSERT_EQ(g_run.steps, 3);
    Check({
        {96, 64, kRed, "the hero where the camera puts it"},
        {90, 58, kRed, "the hero's square, top-left part"},
        {104 + 2, 64, kBlack, "right of the hero"},
        {64, 48, kBlack, "the window's centre: the room's floor"},
        {20, 20, kBlack, "the marker is outside the view"},
    });
    EXPECT_EQ(roomX, 200) << "the window point maps back through the camera";
    EXPECT_EQ(roomY, 150);
    ASSERT_FALSE(g_run.activeWhileDrawing.empty());
    EXPECT_GE(g_run.activeWhileDrawing.back(), 0) << "the view's camera is current while it draws";
}

// Scripts make the camera, hand it to view 0 and make it follow the hero
// centred; a step reads where the view went.
TEST_F(CameraRunTest, CompiledScriptsMakeAndSteerACameraThroughTheBuiltins) {
    double camera = -1, viewCamera = -1, xBefore = -1, xAfter = -1, yAfter = -1, activeInStep = 0;
    g_run.heroCreate = [&](CInstance* self) {
        camera = Call(self, "camera_create_view",
                      {RValue(0.0), RValue(0.0), RValue(64.0), RValue(48.0), RValue(0.0),
                       RValue(double(kHeroId)), RValue(-1.0), RValue(-1.0), RValue(1000.0), RValue(1000.0)})
                     .val;
        Call(self, "view_set_camera", {RValue(0.0), RValue(camera)});
        viewCamera = Call(self, "view_get_camera", {RValue(0.0)}).val;
    };
    g_run.markerStep = [&](CInstance* self) {
        if (g_run.steps == 1) xBefore = Call(self, "camera_get_view_x", {RValue(camera)}).val;
        if (g_run.steps == 3) {
            xAfter = Call(self, "camera_get_view_x", {RValue(camera)}).val;
            yAfter = Call(self, "camera_get_view_y", {RValue(camera)}).val;
            activeInStep = Call(self, "camera_get_active").val;
        }
    };
    std::string game = PackGame(DoubledView(), {At(0, kHeroId, 200, 150), At(1, 100002, 210, 150)});
    ASSERT_EQ(RunIt(game), 0);
    EXPECT_GE(camera, 0);
    EXPECT_EQ(viewCamera, camera);
    EXPECT_EQ(xBefore, 0) << "the camera follows when the views are drawn";
    EXPECT_EQ(xAfter, 200 - 32);
    EXPECT_EQ(yAfter, 150 - 24);
    EXPECT_EQ(activeInStep, -1) << "no camera is current outside the view pass";
    Check({
        {64, 48, kRed, "the hero in the window's centre"},
        {84, 48, kGreen, "the marker 10 room pixels to its right"},
        {40, 48, kBlack, "left of the hero"},
    });
}

// The hero is destroyed after the first frame: the camera keeps the view it
// had, and the marker beside it stays where it was drawn.
TEST_F(CameraRunTest, ACameraWhoseTargetIsDestroyedStaysWhereItWas) {
    RoomViewSource view = DoubledView();
    view.hborder = 1000, view.vborder = 1000;
    view.object = 0;
    g_run.readAtStep = 4;
    double xAfter = -1;
    g_run.markerStep = [&](CInstance* self) {
        if (g_run.steps == 2) {
            RValue hero{double(kHeroId)};
            RValue result;
            int index = Code_Function_FindBuiltin("instance_destroy");
            ASSERT_GE(index, 0);
            Builtin_Call(index, result, self, self, 1, &hero);
        }
        if (g_run.steps == 4)
            xAfter = Call(self, "camera_get_view_x", {Call(self, "view_get_camera", {RValue(0.0)})}).val;
    };
    std::string game = PackGame(view, {At(0, kHeroId, 200, 150), At(1, 100002, 210, 150)});
    ASSERT_EQ(RunIt(game), 0);
    ASSERT_EQ(g_run.steps, 4);
    EXPECT_EQ(xAfter, 200 - 32);
    Check({
        {64, 48, kBlack, "the hero is gone"},
        {84, 48, kGreen, "the marker where it was"},
    });
}

// Four views follow the hero at (200, 150) by their own rules; after two
// drawn frames each camera's view x shows the rule.
TEST_F(CameraRunTest, EachViewsCameraFollowsWithItsOwnSpeedAndStaysInTheRoom) {
    struct Row {
        const char* what;
        int32_t width, speed;
        double x;
    } rows[] = {
        {"unlimited speed: at once", 64, -1, 200 + 16 - 64},
        {"speed 0: frozen", 64, 0, 0},
        {"speed 5: five a frame", 64, 5, 10},
        {"wider than the room: ends at its far edge", 500, -1, 400 - 500},
    };
    std::vector<RoomViewSource> views;
    for (int i = 0; i < 4; ++i) {
        RoomViewSource view = DoubledView();
        view.wview = rows[i].width;
        view.hborder = view.vborder = 16;
        view.hspeed = view.vspeed = rows[i].speed;
        view.object = 0;
        view.xport = (i % 2) * 64, view.yport = (i / 2) * 48, view.wport = 64, view.hport = 48;
        views.push_back(view);
    }
    double seen[4] = {};
    g_run.markerStep = [&](CInstance* self) {
        if (g_run.steps != 3) return;
        for (int i = 0; i < 4; ++i)
            seen[i] =
                Call(self, "camera_get_view_x", {Call(self, "view_get_camera", {RValue(double(i))})}).val;
    };
    std::string game = PackGame(views, {At(0, kHeroId, 200, 150), At(1, 100002, 20, 20)});
    ASSERT_EQ(RunIt(game), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(seen[i], rows[i].x) << rows[i].what;
}

// A duplicated room keeps its views' cameras when the room it was made in
// ends, so going to it shows it through a copy of them.
TEST_F(CameraRunTest, ADuplicatedRoomKeepsItsViewCamerasAcrossRoomEnds) {
    RoomViewSource view = DoubledView();
    double kept = -1, keptWidth = -1, runningWidth = -1, running = -1;
    g_run.readAtStep = 3;
    g_run.markerStep = [&](CInstance* self) {
        if (g_run.steps == 1) {
            RValue copy = Call(self, "room_duplicate", {RValue(0.0)});
            kept = Call(self, "room_get_camera", {copy, RValue(0.0)}).val;
            Call(self, "room_goto", {copy});
        }
        if (g_run.steps == 3) {
            keptWidth = Call(self, "camera_get_view_width", {RValue(kept)}).val;
            running = Call(self, "view_get_camera", {RValue(0.0)}).val;
            runningWidth = Call(self, "camera_get_view_width", {RValue(running)}).val;
        }
    };
    std::string game = PackGame(view, {At(0, kHeroId, 20, 12), At(1, 100002, 40, 30)});
    ASSERT_EQ(RunIt(game), 0);
    ASSERT_GE(kept, 0);
    EXPECT_EQ(keptWidth, 64) << "the duplicate's own camera lives on";
    EXPECT_NE(running, kept) << "the running room draws through a copy";
    EXPECT_EQ(runningWidth, 64);
    Check({{40, 24, kRed, "the hero through the copy's camera"}});
}

// The outside-view event asks the view's camera where the view is: before
// the first frame the view is still at the room's corner, afterwards it has
// followed the hero away from one marker and onto the other.
TEST_F(CameraRunTest, OutsideViewEventsFollowTheCamerasView) {
    RoomViewSource view = DoubledView();
    view.hborder = view.vborder = 1000;
    view.object = 0;
    g_run.readAtStep = 4;
    std::string game =
        PackGame(view, {At(0, kHeroId, 200, 150), At(1, 100002, 20, 20), At(1, 100003, 210, 150)});
    ASSERT_EQ(RunIt(game), 0);
    EXPECT_EQ(g_run.outsideView, (std::vector<std::string>{"1 100003", "2 100002", "3 100002"}));
}

// The view's camera runs its scripts as methods: the update script places
// the view instead of the follow, and every script sees the camera as
// event_object. Only the camera holds the methods, across full collections.
TEST_F(CameraRunTest, ACamerasScriptsRunAroundItsViewAndTheUpdateScriptReplacesTheFollow) {
    RoomViewSource view = DoubledView();
    view.hborder = 16, view.vborder = 16;
    view.object = 0;
    double camera = -1, storedIsMethod = 0, alive = 0;
    // The weak reference lives in a variable of the hero, so that it is kept.
    constexpr int32_t kWatchSlot = 100003;
    g_run.heroCreate = [&](CInstance* self) {
        camera = Call(self, "view_get_camera", {RValue(0.0)}).val;
        RValue update = Method(UpdateScript);
        RValue watch = Call(self, "weak_ref_create", {update});
        RValue_Copy(self->GetMemberRef(kWatchSlot), &watch);
        Call(self, "camera_set_update_script", {RValue(camera), update});
        Call(self, "camera_set_begin_script", {RValue(camera), Method(BeginScript)});
        Call(self, "camera_set_end_script", {RValue(camera), Method(EndScript)});
    };
    g_run.markerStep = [&](CInstance* self) {
        Call(self, "gc_collect");
        if (g_run.steps == 3) {
            storedIsMethod =
                Call(self, "is_method", {Call(self, "camera_get_update_script", {RValue(camera)})}).val;
            CInstance* hero = Instance_FindById(kHeroId);
            RValue* watch = hero ? hero->FindMember(kWatchSlot) : nullptr;
            if (watch) alive = Call(self, "weak_ref_alive", {*watch}).val;
        }
    };
    std::string game = PackGame(view, {At(0, kHeroId, 120, 100), At(1, 100002, 300, 250)});
    ASSERT_EQ(RunIt(game), 0);
    ASSERT_GE(camera, 0);
    EXPECT_EQ(storedIsMethod, 1);
    EXPECT_EQ(alive, 1) << "the camera keeps its method alive";
    const std::string id = std::to_string(int(camera));
    ASSERT_GE(g_run.scriptCalls.size(), 3u);
    EXPECT_EQ(
        std::vector<std::string>(g_run.scriptCalls.begin(), g_run.scriptCalls.begin() + 3),
        (std::vector<std::string>{"update " + id + " -1", "begin " + id + " " + id, "end " + id + " " + id}));
    Check({
        {40, 40, kRed, "the hero where the update script put the view"},
        {96, 64, kBlack, "not where the follow would have put it"},
    });
}

// A 64 x 48 view in a port four times its size, twice the window's: the
// ports are scaled down into the drawing area, so the whole view still shows,
// at twice its size.
TEST_F(CameraRunTest, APortLargerThanTheWindowIsScaledIntoIt) {
    RoomViewSource view = DoubledView();
    view.wport = 4 * 64, view.hport = 4 * 48;
    std::string game = PackGame(view, {At(0, kHeroId, 20, 12), At(1, 100002, 60, 40)});
    ASSERT_EQ(RunIt(game), 0);
    Check({
        {40, 24, kRed, "the hero at twice its room place"},
        {33, 17, kRed, "its square reaches 8 pixels up and left"},
        {49, 24, kBlack, "the square ends 8 pixels right"},
        {120, 80, kGreen, "the marker near the view's far corner"},
    });
}

}  // namespace
