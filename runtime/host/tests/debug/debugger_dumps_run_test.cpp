// A whole run of a packed game with the debugger link opened on loopback and
// a peer on a thread of its own that, with the program paused between
// frames, reads what the tool is shown: the frame report with the queued log
// line and the captured console line, the instance records of an instance
// with a physics body and one without (checked field by field), the room
// and time-line sections of the debug information, the state report, a
// list's pages and an element write, buffer pages and a surface's pixels; a
// click while paused picks the instance under the pointer; and while a modal
// dialog blocks the main thread, the debugger thread answers the peer.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/tests/pushed_events.h"
#include "runtime/core/instance.h"
#include "runtime/debug/debug_link.h"
#include "runtime/host/dialogs.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/debug/debug_peer.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/script.h"
#include "runtime/window/game_window.h"

namespace {

enum Object : int32_t { kPlainObject, kBodyObject, kPickedObject };
constexpr int32_t kPlainId = 100011, kBodyId = 100012, kPickedId = 100013;
constexpr float kPlainX = 40, kPlainY = 30, kBodyX = 200, kBodyY = 120, kPickedX = 300, kPickedY = 200;
const char kLogLine[] = "the dump test's log line";

std::atomic<int> g_steps{0};
std::atomic<bool> g_finish{false};
std::atomic<int32_t> g_list{-1}, g_buffer{-1}, g_surface{-1};
constexpr uint32_t kSurfaceColour = 0x336699;
std::atomic<bool> g_askDialog{false}, g_holdDialog{false}, g_inDialog{false};

// Dialogs that stay on screen while the peer holds them.
class HeldDialogs final : public DialogHost {
public:
    HeldDialogs() : m_previous(Dialog_SetHost(this)) {}
    ~HeldDialogs() override { Dialog_SetHost(m_previous); }
    void Begin(const DialogRequest&) override { g_inDialog = true; }
    bool Poll(DialogAnswer* answer) override {
        if (g_holdDialog) return false;
        *answer = {};
        g_inDialog = false;
        return true;
    }
    void Cancel() override { g_inDialog = false; }

private:
    DialogHost* m_previous;
};

void PlainCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "variable_instance_set", {RValue(-1.0), Text("gems"), RValue(12.0)});
    // No sprite: the image stays at frame 0.
    self->m_imageSpeed = 0;
    const double list = RValue_ToReal(&(const RValue&)Call(self, "ds_list_create"));
    for (double v : {1.0, 2.0, 3.0}) Call(self, "ds_list_add", {RValue(list), RValue(v)});
    g_list = int32_t(list);
    const double buffer = RValue_ToReal(&(const RValue&)Call(self, "buffer_create", {RValue(3000.0), RValue(0.0), RValue(1.0)}));
    for (int i = 0; i < 3000; ++i)
        Call(self, "buffer_poke", {RValue(buffer), RValue(double(i)), RValue(1.0), RValue(double(i % 251))});
    g_buffer = int32_t(buffer);
    const RValue surface = Call(self, "surface_create", {RValue(4.0), RValue(2.0)});
    Call(self, "surface_set_target", {surface});
    Call(self, "draw_clear_alpha", {RValue(double(kSurfaceColour)), RValue(1.0)});
    Call(self, "surface_reset_target");
    g_surface = int32_t(RValue_ToReal(&surface));
    Call(self, "timeline_add");
}

void PlainStep(CInstance* self, CInstance*, CCode*, RValue*) {
    // Set after the alarm pass has counted down, so every dump sees 1000.
    self->SetAlarm(3, 1000);
    const int step = ++g_steps;
    if (step == 5) Call(self, "show_debug_message", {Text(kLogLine)});
    if (g_askDialog.exchange(false)) Call(self, "show_message", {Text("held")});
    // The peer ends the run; a bound keeps a broken peer from holding it.
    if (step <= 6000 && !g_finish) return;
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

// A dynamic 16 x 16 box of density 1 in a world without gravity, moving as
// a bullet.
void BodyCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "physics_world_gravity", {RValue(0.0), RValue(0.0)});
    const double fixture = RValue_ToReal(&(const RValue&)Call(self, "physics_fixture_create"));
    Call(self, "physics_fixture_set_box_shape", {RValue(fixture), RValue(8.0), RValue(8.0)});
    Call(self, "physics_fixture_set_density", {RValue(fixture), RValue(1.0)});
    Call(self, "physics_fixture_bind", {RValue(fixture), RValue(-1.0)});
    Call(self, "physics_fixture_delete", {RValue(fixture)});
    Call(self, "variable_instance_set", {RValue(-1.0), Text("phy_bullet"), RValue(1.0)});
}

// A 16 x 16 sprite added from a file, its origin at the top left.
void PickedCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    const RValue sprite = Call(self, "sprite_add", {Text("picked.png"), RValue(1.0), RValue(0.0), RValue(0.0),
                                                    RValue(0.0), RValue(0.0)});
    self->SetSpriteIndex(int32_t(RValue_ToReal(&sprite)));
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_plain_Create_0", Code_EventAsEntry(PlainCreate), nullptr},
    {"kxl_Object_obj_plain_Step_0", Code_EventAsEntry(PlainStep), nullptr},
    {"kxl_Object_obj_body_Create_0", Code_EventAsEntry(BodyCreate), nullptr},
    {"kxl_Object_obj_picked_Create_0", Code_EventAsEntry(PickedCreate), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 4, kNoRecords, kNoRecords, kEntries, nullptr};

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes;
    for (uint32_t w : words) Peer::Put(bytes, w);
    return bytes;
}

struct Seen {
    bool connected = false;
    std::vector<uint8_t> frameInfo, frameInfoAgain, instances, instancesNamed, debugInfo, debugFile, state;
    std::vector<uint8_t> listPage, listWrite, listPageAfter, bufferPages, pixels;
    int pausedAt = -1, resumedAt = -1;
    uint32_t picked = 0, pickedWhileHeld = 0, pickedNothing = 0;
    std::vector<uint8_t> duringDialog;
    bool answeredInDialog = false, threadDuringDialog = false, threadAfterDialog = true;
} g_peer;

void RunPeer(int port) {
    Peer peer;
    Seen& s = g_peer;
    s.connected = peer.Connect(port);
    if (!s.connected) {
        g_finish = true;
        return;
    }
    // Long enough for the body, at rest, to fall asleep.
    for (int i = 0; i < 4000 && g_steps < 60; ++i) peer.RoundTrip();
    peer.Send(Peer::Request(3));
    peer.RoundTrip();
    s.pausedAt = g_steps;

    peer.Send(Peer::Request(1, Words({7, 0})));
    s.frameInfo = peer.Reply();
    peer.Send(Peer::Request(1, Words({8, 0})));
    s.frameInfoAgain = peer.Reply();

    const std::vector<uint8_t> ids = Words({4, uint32_t(kPlainId), uint32_t(kBodyId), uint32_t(-5), 999999});
    peer.Send(Peer::Request(7, ids));
    s.instances = peer.Reply();
    // Once the tool has the variable names, a known variable goes by its id alone.
    peer.Send(Peer::Request(2));
    s.debugInfo = peer.Reply();
    peer.Send(Peer::Request(21));
    s.debugFile = peer.Reply();
    peer.Send(Peer::Request(7, Words({1, uint32_t(kPlainId)})));
    s.instancesNamed = peer.Reply();

    peer.Send(Peer::Request(11, Words({0x01})));
    s.state = peer.Reply();

    const uint32_t list = uint32_t(g_list.load());
    peer.Send(Peer::Request(13, Words({2, 0, list, uint32_t(-1), 0, 99, 0})));
    s.listPage = peer.Reply();
    std::vector<uint8_t> writes = Words({0, list, 1, 0, 0});
    Peer::Put(writes, 9.5);
    peer.Send(Peer::Request(17, writes));
    std::vector<uint8_t> outside = Words({0, list, 3, 0, 0});
    Peer::Put(outside, 4.0);
    peer.Send(Peer::Request(17, outside));
    s.listWrite = peer.Reply();
    const std::vector<uint8_t> second = peer.Reply();
    s.listWrite.insert(s.listWrite.end(), second.begin(), second.end());
    peer.Send(Peer::Request(13, Words({1, 0, list, 0})));
    s.listPageAfter = peer.Reply();

    const uint32_t buffer = uint32_t(g_buffer.load());
    peer.Send(Peer::Request(16, Words({2, buffer, 10, 77, 0})));
    s.bufferPages = peer.Reply();
    peer.Send(Peer::Request(18, Words({2, uint32_t(g_surface.load()), 0, 4321, 0})));
    s.pixels = peer.Reply();

    // A press over the picked instance picks it; holding the button does not
    // pick again, a new press over nothing picks none.
    PushedEvents_MouseMove(g_hWnd, int(kPickedX) + 8, int(kPickedY) + 8);
    PushedEvents_MouseButton(g_hWnd, SDL_BUTTON_LEFT, true, int(kPickedX) + 8, int(kPickedY) + 8);
    for (int i = 0; i < 200 && s.picked != uint32_t(kPickedId); ++i) s.picked = peer.RoundTrip();
    PushedEvents_MouseMove(g_hWnd, 10, 400);
    for (int i = 0; i < 5; ++i) peer.RoundTrip();
    s.pickedWhileHeld = peer.RoundTrip();
    PushedEvents_MouseButton(g_hWnd, SDL_BUTTON_LEFT, false, 10, 400);
    for (int i = 0; i < 5; ++i) peer.RoundTrip();
    PushedEvents_MouseButton(g_hWnd, SDL_BUTTON_LEFT, true, 10, 400);
    for (int i = 0; i < 200 && s.pickedNothing != 0xFFFFFFFFu; ++i) s.pickedNothing = peer.RoundTrip();
    PushedEvents_MouseButton(g_hWnd, SDL_BUTTON_LEFT, false, 10, 400);

    s.resumedAt = g_steps;
    peer.Send(Peer::Request(4));

    // A modal dialog: the main thread waits in it, the debugger thread answers.
    g_holdDialog = true;
    g_askDialog = true;
    for (int i = 0; i < 4000 && !g_inDialog; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int inDialogAt = g_steps;
    s.threadDuringDialog = Debug_ThreadRunning();
    peer.Send(Peer::Request(1, Words({9, 0})));
    s.duringDialog = peer.Reply();
    s.answeredInDialog = g_inDialog && g_steps == inDialogAt && !s.duringDialog.empty();
    g_holdDialog = false;
    for (int i = 0; i < 4000 && g_steps <= inDialogAt + 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    s.threadAfterDialog = Debug_ThreadRunning();
    g_finish = true;
    peer.Close();
}

class DebuggerDumpsRunTest : public ProgramRunTest {
protected:
    DebuggerDumpsRunTest() : ProgramRunTest("debugger_dumps_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_steps = 0;
        g_finish = false;
        g_list = -1;
        g_buffer = -1;
        g_peer = Seen{};
    }
    void TearDown() override {
        Debug_CloseLink();
        ProgramRunTest::TearDown();
    }
};

// The expected bytes of a record, written as the tool reads them.
class Expect {
public:
    Expect& U32(uint32_t v) { return Put(v); }
    Expect& F32(float v) { return Put(v); }
    Expect& F64(double v) { return Put(v); }
    Expect& String(const std::string& text) {
        U32(uint32_t(text.size() + 1));
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        return *this;
    }
    std::vector<uint8_t> bytes;

private:
    template <typename T>
    Expect& Put(T v) {
        Peer::Put(bytes, v);
        return *this;
    }
};

// The record's fields up to the physics group, as the plain instance has them.
Expect PlainFieldsBeforePhysics() {
    Expect e;
    e.U32(uint32_t(kPlainId)).U32(kPlainObject);
    e.F32(kPlainX).F32(kPlainY).F32(0).F32(0).F32(0).F32(270).F32(0).F32(0).F32(0).F32(kPlainX).F32(kPlainY);
    e.U32(0xFFFFFFFFu).F32(1).F32(0).U32(0xFFFFFF).F32(0).U32(0).F32(0).F32(1).F32(1);
    for (int alarm = 0; alarm < 12; ++alarm) e.U32(alarm == 3 ? 1000 : 0xFFFFFFFFu);
    e.U32(0xFFFFFFFFu).F32(0).F32(0).U32(0).F32(1).F32(0).F32(0);  // no path
    e.F32(kPlainX).F32(kPlainY).U32(0).F32(0).U32(1).U32(0xFFFFFFFFu).U32(0);
    // Without a sprite or mask the box is the instance's position.
    e.F32(kPlainY).F32(kPlainY).F32(kPlainX).F32(kPlainX);
    e.F32(0).F32(0).F32(0).F32(0);
    return e;
}

// After the physics group: no time line, layer -1, no sequence instance.
void TimelineLayerSequence(Expect& e) {
    e.U32(0xFFFFFFFFu).U32(0).F32(-1).F32(-1).U32(0).F32(-1).U32(5);
}

// A debug-information file whose INST chunk names one instance creation code.
std::vector<uint8_t> DebugFile(const std::string& name) {
    std::vector<uint8_t> file;
    file.insert(file.end(), {'Q', 'V', 'D', 'B'});
    Peer::Put(file, uint32_t(0));  // the length, patched
    file.insert(file.end(), {'I', 'N', 'S', 'T'});
    Peer::Put(file, uint32_t(12 + name.size() + 1));
    Peer::Put(file, uint32_t(1));   // one record,
    Peer::Put(file, uint32_t(24));  // at 24,
    Peer::Put(file, uint32_t(28));  // whose text is at 28
    file.insert(file.end(), name.begin(), name.end());
    file.push_back(0);
    const uint32_t length = uint32_t(file.size() - 8);
    std::memcpy(&file[4], &length, 4);
    return file;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t at, size_t n) {
    return at + n <= bytes.size() ? std::vector<uint8_t>(bytes.begin() + long(at), bytes.begin() + long(at + n))
                                  : std::vector<uint8_t>{};
}

// Skips the debug-information reply to its room section; false when a tag is not where it should be.
bool ToRoomSection(ReplyReader& r) {
    if (r.U32() != 0x5645525Fu) return false;
    r.U32(), r.U32();
    if (r.U32() != 0x434F4445u) return false;
    for (uint32_t i = 0, n = r.U32(); i < n && r.Ok(); ++i) r.U32(), r.String();
    if (r.U32() != 0x4F424A5Fu) return false;
    for (uint32_t i = 0, n = r.U32(); i < n && r.Ok(); ++i) {
        for (int k = 0; k < 6; ++k) r.U32();
        r.String();
        for (int type = 0; type < 15; ++type)
            for (uint32_t e = 0, m = r.U32(); e < m && r.Ok(); ++e) r.U32(), r.U32(), r.U64(), r.String();
    }
    if (r.U32() != 0x53435254u) return false;
    for (uint32_t i = 0, n = r.U32(); i < n && r.Ok(); ++i) {
        if (r.U32() != 0xFFFFFFFFu) r.U64(), r.U64();
        r.String();
    }
    if (r.U32() != 0x46554E43u) return false;
    for (uint32_t i = 0, n = r.U32(); i < n && r.Ok(); ++i) r.String();
    for (uint32_t i = 0, n = r.U32(); i < n && r.Ok(); ++i) r.U32(), r.String();
    return r.Ok() && r.U32() == 0x43434F44u;
}

TEST_F(DebuggerDumpsRunTest, APausedProgramShowsItsInstancesRoomsLogAndStructuresByteForByte) {
    GameSpec game;
    game.name = "dumps";
    game.room = "rm_dumps";
    RoomInstanceEntry plain = InstanceOf(kPlainObject, kPlainId), body = InstanceOf(kBodyObject, kBodyId);
    plain.x = int32_t(kPlainX), plain.y = int32_t(kPlainY);
    body.x = int32_t(kBodyX), body.y = int32_t(kBodyY);
    // The body's instance has creation code of its own in the room's data.
    body.creationCode = 2;
    RoomInstanceEntry picked = InstanceOf(kPickedObject, kPickedId);
    picked.x = int32_t(kPickedX), picked.y = int32_t(kPickedY);
    game.instances = {plain, body, picked};
    game.objects = {{"obj_plain", {{0, 0, 0}, {3, 0, 1}}}, {"obj_body", {}}, {"obj_picked", {{0, 0, 3}}}};
    PutPng("picked.png", SolidPng(16, 16, 0x00FF00));
    HeldDialogs dialogs;
    game.roomSetup = [](RoomRecord& room) { room.physics = true; };
    const std::string packed = PackOneRoomGame(game);
    const std::vector<uint8_t> debugFile = DebugFile("obj_body creation");
    WriteGame(debugFile, "dumps.qvdebug");
    const int port = Debug_OpenLinkForTests();
    ASSERT_GT(port, 0);
    std::thread peer(RunPeer, port);
    const int exit = RunGame(packed);
    g_finish = true;
    peer.join();
    EXPECT_EQ(exit, 0);
    const Seen& s = g_peer;
    ASSERT_TRUE(s.connected);
    EXPECT_EQ(s.resumedAt, s.pausedAt) << "no frame ran while the peer read";

    // Frame report: paused, the request number, the frame-rate samples, fps,
    // memory, the log queue with the program's line, the console capture.
    {
        ReplyReader r(s.frameInfo, 8);
        EXPECT_EQ(r.U32(), 1u);
        EXPECT_EQ(r.U32(), 1u) << "paused";
        EXPECT_EQ(r.U32(), 7u) << "the request number comes back";
        const uint32_t samples = r.U32();
        EXPECT_GE(samples, 1u);
        EXPECT_LE(samples, 128u);
        for (uint32_t i = 0; i < samples; ++i) EXPECT_GT(r.F32(), 0.0f);
        r.S32(), r.U32(), r.U64();
        bool logged = false, surfaceLogged = false;
        const std::string created = "Create 4x2 surface (id " + std::to_string(g_surface.load()) + ")";
        for (uint16_t i = 0, n = r.U16(); i < n && r.Ok(); ++i) {
            const uint16_t kind = r.U16();
            const std::string text = r.String();
            if (text == kLogLine) logged = kind == 1;
            if (text == created) surfaceLogged = kind == 4;
        }
        EXPECT_TRUE(logged) << "show_debug_message's line is queued with kind 1";
        EXPECT_TRUE(surfaceLogged) << created << " is queued with kind 4";
        EXPECT_NE(r.String().find(std::string(kLogLine) + "\n"), std::string::npos) << "the console line is captured";
        EXPECT_TRUE(r.Ok());
    }
    // The second report has nothing new: no samples while paused, no log, no console text.
    {
        ReplyReader r(s.frameInfoAgain, 8);
        EXPECT_EQ(r.U32(), 1u);
        EXPECT_EQ(r.U32(), 1u);
        EXPECT_EQ(r.U32(), 8u);
        EXPECT_EQ(r.U32(), 0u) << "no sample";
        r.S32(), r.U32(), r.U64();
        EXPECT_EQ(r.U16(), 0u) << "the queue was emptied";
        EXPECT_EQ(r.String(), "");
        EXPECT_EQ(r.S32(), 0) << "the profiler was off: its block is a single 0";
        EXPECT_EQ(r.Position(), s.frameInfoAgain.size());
    }

    // Instances: the plain one field by field with its variable by name;
    // the body's physics group; -5 and an unknown id as missing.
    {
        ASSERT_GE(s.instances.size(), 16u);
        EXPECT_EQ(Peer::Word(s.instances, 8), 7u);
        EXPECT_EQ(Peer::Word(s.instances, 12), 4u);
        EXPECT_EQ(Peer::Word(s.instances, 16), uint32_t(kPlainId));
        EXPECT_EQ(Peer::Word(s.instances, 20), 1u);
        Expect plain = PlainFieldsBeforePhysics();
        for (int i = 0; i < 18; ++i) plain.U32(0);
        TimelineLayerSequence(plain);
        plain.U32(1).U32(0xFFFFFFFFu).String("gems").U32(0).F64(12);
        const std::vector<uint8_t> seen = Slice(s.instances, 24, plain.bytes.size());
        ASSERT_EQ(seen.size(), plain.bytes.size());
        for (size_t i = 0; i < seen.size(); i += 4)
            EXPECT_EQ(Peer::Word(seen, i), Peer::Word(plain.bytes, i)) << "plain record, byte " << i;

        ReplyReader r(s.instances, 24 + plain.bytes.size());
        EXPECT_EQ(r.U32(), uint32_t(kBodyId));
        EXPECT_EQ(r.U32(), 1u);
        EXPECT_EQ(r.U32(), uint32_t(kBodyId));
        EXPECT_EQ(r.U32(), uint32_t(kBodyObject));
        EXPECT_EQ(r.F32(), kBodyX);
        EXPECT_EQ(r.F32(), kBodyY);
        for (int i = 0; i < 9 + 1 + 2 + 1 + 1 + 1 + 3 + 12 + 7 + 2 + 1 + 1 + 1 + 1 + 1 + 4 + 4; ++i) r.U32();
        // A 1.6 m square of density 1: mass 2.56, inertia m (w^2 + h^2) / 12.
        const float mass = 2.56f, inertia = mass * (1.6f * 1.6f * 2) / 12;
        EXPECT_EQ(r.U32(), 1u) << "phy_active";
        EXPECT_EQ(r.U32(), 0u) << "phy_fixed_rotation";
        EXPECT_EQ(r.F32(), 0.0f) << "phy_angular_velocity";
        for (const char* name : {"phy_linear_velocity_x", "phy_linear_velocity_y", "phy_speed_x", "phy_speed_y"})
            EXPECT_EQ(r.F32(), 0.0f) << name;
        EXPECT_NEAR(r.F32(), kBodyX, 1e-3) << "phy_position_x";
        EXPECT_NEAR(r.F32(), kBodyY, 1e-3) << "phy_position_y";
        EXPECT_EQ(r.F32(), 0.0f) << "phy_rotation";
        EXPECT_EQ(r.U32(), 1u) << "phy_bullet";
        EXPECT_NEAR(r.F32(), kBodyX, 1e-3) << "phy_com_x";
        EXPECT_NEAR(r.F32(), kBodyY, 1e-3) << "phy_com_y";
        EXPECT_EQ(r.U32(), 1u) << "phy_dynamic";
        EXPECT_EQ(r.U32(), 0u) << "phy_kinematic";
        EXPECT_NEAR(r.F32(), inertia, 1e-4) << "phy_inertia";
        EXPECT_NEAR(r.F32(), mass, 1e-4) << "phy_mass";
        EXPECT_EQ(r.U32(), 1u) << "phy_sleeping: at rest it fell asleep";
        r.U32(), r.U32(), r.F32(), r.F32(), r.U32(), r.F32();
        EXPECT_EQ(r.U32(), 5u) << "no sequence instance";
        EXPECT_EQ(r.U32(), 0u) << "no variables of its own";
        EXPECT_EQ(r.U32(), 0xFFFFFFFBu);
        EXPECT_EQ(r.U32(), 0u) << "-5 names no instance";
        EXPECT_EQ(r.U32(), 999999u);
        EXPECT_EQ(r.U32(), 0u);
        EXPECT_EQ(r.Position(), s.instances.size());
    }
    // After the name list: "gems" goes by its variable id, without its name.
    {
        Expect head = PlainFieldsBeforePhysics();
        const size_t variablesAt = 24 + head.bytes.size() + 18 * 4 + 7 * 4;
        ReplyReader r(s.instancesNamed, variablesAt);
        EXPECT_EQ(r.U32(), 1u);
        EXPECT_GE(r.S32(), 100000) << "a variable id the name list gave";
        EXPECT_EQ(r.U32(), 0u);
        EXPECT_EQ(r.F64(), 12.0);
        EXPECT_EQ(r.Position(), s.instancesNamed.size());
    }

    // The room section: its name, no creation code, the body's instance code, no time lines.
    {
        ReplyReader r(s.debugInfo, 12);
        ASSERT_TRUE(ToRoomSection(r));
        EXPECT_EQ(r.U32(), 1u) << "one room";
        EXPECT_EQ(r.String(), "rm_dumps");
        EXPECT_EQ(r.U32(), 0xFFFFFFFFu) << "no room creation code";
        EXPECT_EQ(r.U32(), 1u) << "one instance with creation code";
        EXPECT_EQ(r.U32(), 2u) << "its code index";
        EXPECT_EQ(r.U64(), 0u) << "compiled code has no bytecode address";
        EXPECT_EQ(r.String(), "obj_body creation") << "the name the debug-information file gives it";
        EXPECT_EQ(r.U32(), uint32_t(kBodyId));
        EXPECT_EQ(r.U32(), 0x544D4C4Eu);
        EXPECT_EQ(r.U32(), 1u) << "the time line the program added";
        EXPECT_EQ(r.String(), "__newtimeline0");
        EXPECT_EQ(r.U32(), 0u) << "no moments";
        EXPECT_EQ(r.Position(), s.debugInfo.size());
    }

    // The debug-information file exactly as it was loaded.
    {
        std::vector<uint8_t> reply = Words({kMagic, uint32_t(8 + debugFile.size())});
        reply.insert(reply.end(), debugFile.begin(), debugFile.end());
        EXPECT_EQ(s.debugFile, reply);
    }

    // The state report while paused with the instance list asked for.
    {
        ReplyReader r(s.state, 8);
        EXPECT_EQ(r.U32(), 11u);
        EXPECT_EQ(r.U32(), 1u) << "paused";
        r.U32(), r.U64();
        EXPECT_EQ(r.U64(), 0xFFFFFFFFFFFFFFFFull) << "no interpreted code runs between frames";
        EXPECT_EQ(r.U32(), 0u) << "globals not asked";
        EXPECT_EQ(r.String(), "") << "the console capture was sent already";
        for (int i = 0; i < 6; ++i) r.U32();
        EXPECT_EQ(r.U32(), 3u);
        EXPECT_EQ(r.U32(), uint32_t(kPlainId));
        EXPECT_EQ(r.U32(), uint32_t(kPlainObject));
        EXPECT_EQ(r.U32(), uint32_t(kBodyId));
        EXPECT_EQ(r.U32(), uint32_t(kBodyObject));
        EXPECT_EQ(r.U32(), uint32_t(kPickedId));
        EXPECT_EQ(r.U32(), uint32_t(kPickedObject));
        EXPECT_EQ(r.U32(), 0u) << "no render state";
        EXPECT_EQ(r.U32(), 0u);
        EXPECT_EQ(r.U32(), 0u) << "no texture lists";
        EXPECT_EQ(r.String(), "") << "no pending error";
        EXPECT_EQ(r.Position(), s.state.size());
    }

    // A list of 1, 2, 3 from start -1, a structure that does not exist; a
    // write at position 1 and one past the end; then the list from 0.
    const uint32_t list = uint32_t(g_list.load());
    {
        Expect e;
        e.U32(kMagic).U32(uint32_t(s.listPage.size())).U32(13).U32(2);
        e.U32(0).U32(list).U32(0).U32(3).U32(3);
        for (double v : {1.0, 2.0, 3.0}) e.U32(0).F64(v);
        e.U32(0).U32(99).U32(0).U32(0xFFFFFFFFu);
        EXPECT_EQ(s.listPage, e.bytes);
        EXPECT_EQ(s.listWrite, Words({kMagic, 16, 17, 1, kMagic, 16, 17, 0}));
        Expect after;
        after.U32(kMagic).U32(uint32_t(s.listPageAfter.size())).U32(13).U32(1);
        after.U32(0).U32(list).U32(0).U32(3).U32(3);
        for (double v : {1.0, 9.5, 3.0}) after.U32(0).F64(v);
        EXPECT_EQ(s.listPageAfter, after.bytes);
    }
    // Page 10 of a 3000-byte buffer is its last page (offset 2048, 952 bytes);
    // buffer 77 does not exist.
    {
        ReplyReader r(s.bufferPages, 8);
        EXPECT_EQ(r.U32(), 16u);
        EXPECT_EQ(r.U32(), 2u);
        EXPECT_EQ(r.U32(), uint32_t(g_buffer.load()));
        EXPECT_EQ(r.U32(), 3000u);
        EXPECT_EQ(r.U32(), 0u) << "fixed";
        EXPECT_EQ(r.U32(), 1u) << "alignment";
        r.U32();
        EXPECT_EQ(r.U32(), 2048u);
        EXPECT_EQ(r.U32(), 952u);
        const std::vector<uint8_t> bytes = r.Bytes(952);
        ASSERT_EQ(bytes.size(), 952u);
        for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], (2048 + i) % 251) << i;
        EXPECT_EQ(r.U32(), 77u);
        EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
        EXPECT_EQ(r.Position(), s.bufferPages.size());
    }

    // The surface's pixels, red first, and a surface that does not exist.
    {
        Expect e;
        e.U32(kMagic).U32(uint32_t(s.pixels.size())).U32(18).U32(2);
        ReplyReader r(s.pixels, 16);
        const int32_t texture = r.S32();
        EXPECT_GE(texture, 0);
        e.U32(uint32_t(texture)).U32(uint32_t(g_surface.load())).U32(4).U32(2).U32(32);
        for (int i = 0; i < 8; ++i) e.bytes.insert(e.bytes.end(), {0x99, 0x66, 0x33, 0xFF});
        e.U32(0xFFFFFFFFu);
        EXPECT_EQ(s.pixels, e.bytes);
    }

    // The pick: the instance under the pointer, kept while the button is held,
    // none after a press over nothing.
    EXPECT_EQ(s.picked, uint32_t(kPickedId));
    EXPECT_EQ(s.pickedWhileHeld, uint32_t(kPickedId));
    EXPECT_EQ(s.pickedNothing, 0xFFFFFFFFu);
    // During the dialog the thread ran and answered; it is gone after it.
    EXPECT_TRUE(s.threadDuringDialog);
    EXPECT_TRUE(s.answeredInDialog) << "a frame report came while the main thread waited in the dialog";
    EXPECT_FALSE(s.threadAfterDialog);
    ReplyReader r(s.duringDialog, 12);
    r.U32();
    EXPECT_EQ(r.U32(), 9u);
    for (uint32_t i = 0, n = r.U32(); i < n && r.Ok(); ++i) r.F32();
    r.S32(), r.U32(), r.U64();
    bool modal = false;
    for (uint16_t i = 0, n = r.U16(); i < n && r.Ok(); ++i) {
        const uint16_t kind = r.U16();
        if (r.String() == "Show modal dialog") modal = kind == 1;
    }
    EXPECT_TRUE(modal) << "the dialog is in the log queue";
}

}  // namespace
