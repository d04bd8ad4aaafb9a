#include <string>

#include "runtime/world/event_passes.h"
#include "runtime/window/window_input.h"
#include "runtime/host/tests/events_test_support.h"
#include "runtime/input/input_passes.h"
#include "runtime/input/io_messages.h"
#include "runtime/input/io_state.h"

using namespace events_test;

namespace {

class InputPassesTest : public RoomEventsTest {
protected:
    void SetUp() override {
        RoomEventsTest::SetUp();
        g_InputServices = {};
        // An instance covers the 20x20 square from its position.
        g_InputServices.pointInInstance = [](CInstance* i, float x, float y) {
            return x >= i->m_x && x < i->m_x + 20 && y >= i->m_y && y < i->m_y + 20;
        };
        IO_Init();
        IO_InstallWindowInput();
        IO_Update();
    }
    void TearDown() override {
        IO_Shutdown();
        WindowInput_Set(nullptr);
        g_InputServices = {};
        ObjectLists_Free();
        RoomEventsTest::TearDown();
    }
    bool LoadAndBuild(std::vector<ObjectSource> objects) {
        if (!LoadObjects(std::move(objects))) return false;
        ObjectLists_Build();
        return true;
    }
    // One frame of input, then a pass; the events as "handler number:self".
    static std::string Pass(void (*pass)()) {
        IO_Update();
        g_calls.clear();
        pass();
        std::string out;
        for (const Call& c : g_calls)
            out += c.handler.substr(11) + std::to_string(c.eventNumber) + ":" + std::to_string(c.self) + " ";
        return out;
    }
};

}  // namespace

TEST_F(InputPassesTest, KeyboardEventsWithNoKeyAnyKeyAndQuickTaps) {
    // Keyboard 0, 1 and 65 (a, b, c), key press 0 and 65 (d), key release 1 and 65 (e).
    ASSERT_TRUE(LoadAndBuild({Obj(
        "K", -1,
        {{5, 0, A}, {5, 1, B}, {5, 65, C}, {5, 5, C}, {9, 0, D}, {9, 65, D}, {10, 1, E}, {10, 65, E}})}));
    CInstance* i = Make(0);
    std::string id = std::to_string(i->m_id);
    EXPECT_EQ(Pass(IO_KeyboardEvents), "a0:" + id + " d0:" + id + " ") << "no key: number 0 of each type";
    IO_OnKeyDown(65, false);
    IO_OnKeyUp(65);
    EXPECT_EQ(Pass(IO_KeyboardEvents),
              "c65:" + id + " d65:" + id + " e65:" + id + " b1:" + id + " e1:" + id + " ")
        << "a tap raises keyboard, press and release in one frame";
    IO_OnKeyDown(5, false);
    EXPECT_EQ(Pass(IO_KeyboardEvents), "a0:" + id + " d0:" + id + " ") << "codes below 8 raise nothing";
}

TEST_F(InputPassesTest, MouseButtonsAtThePointAndGlobal) {
    // Left pressed (4, a), global left pressed (53, b), global press (12, c), no button (3, d), left button
    // (0, e).
    ASSERT_TRUE(LoadAndBuild({Obj("M", -1, {{6, 4, A}, {6, 53, B}, {6, 12, C}, {6, 3, D}, {6, 0, E}})}));
    CInstance* under = Make(0, 0, 0);
    CInstance* away = Make(0, 100, 100);
    std::string u = std::to_string(under->m_id), w = std::to_string(away->m_id);
    IO_OnMouseMove(5, 5);
    EXPECT_EQ(Pass(IO_MouseEvents), "d3:" + u + " ");
    IO_OnMouseMove(50, 50);
    EXPECT_EQ(Pass(IO_MouseEvents), "") << "over no instance";
    IO_OnMouseMove(5, 5);
    IO_OnMouseDown(1, 5, 5);
    EXPECT_EQ(Pass(IO_MouseEvents),
              "a4:" + u + " c12:" + u + " c12:" + w + " b53:" + u + " b53:" + w + " e0:" + u + " ")
        << "presses, then held buttons for the newer generation";
    g_InputServices.newerGeneration = [] { return false; };
    EXPECT_EQ(Pass(IO_MouseEvents), "e0:" + u + " ");
    g_InputServices.windowVisible = [] { return false; };
    EXPECT_EQ(Pass(IO_MouseEvents), "") << "no mouse events while the window is not visible";
}

TEST_F(InputPassesTest, EnterAndLeaveOncePerCrossing) {
    ASSERT_TRUE(LoadAndBuild({Obj("E", -1, {{6, 10, A}, {6, 11, B}})}));
    CInstance* i = Make(0, 50, 50);
    std::string id = std::to_string(i->m_id);
    struct Step {
        int32_t x, y;
        std::string events;
    } steps[] = {
        {0, 0, ""},  // created away from the mouse: no leave
        {55, 55, "a10:" + id + " "},
        {56, 56, ""},
        {0, 0, "b11:" + id + " "},
        {1, 1, ""},
    };
    for (const Step& s : steps) {
        IO_OnMouseMove(s.x, s.y);
        EXPECT_EQ(Pass(IO_MouseEvents), s.events) << s.x << "," << s.y;
    }
}

// Whether the mouse is over an instance is tested once a pass whichever of
// the two events its object has: one with only the leave event is tested as
// one with both is, and one with only the enter event as well.
TEST_F(InputPassesTest, EnterAloneAndLeaveAloneAreTestedAsBoth) {
    ASSERT_TRUE(LoadAndBuild({Obj("E", -1, {{6, 10, A}, {6, 11, B}}), Obj("N", -1, {{6, 10, A}}),
                              Obj("L", -1, {{6, 11, B}})}));
    const std::string both = std::to_string(Make(0, 50, 50)->m_id), enter = std::to_string(Make(1, 50, 50)->m_id),
                      leave = std::to_string(Make(2, 50, 50)->m_id);
    struct Step {
        int32_t x, y;
        std::string events;
    } steps[] = {
        {0, 0, ""},
        {55, 55, "a10:" + both + " a10:" + enter + " "},
        {56, 56, ""},
        {0, 0, "b11:" + both + " b11:" + leave + " "},
        {55, 55, "a10:" + both + " a10:" + enter + " "},
        {0, 0, "b11:" + both + " b11:" + leave + " "},
    };
    for (const Step& s : steps) {
        IO_OnMouseMove(s.x, s.y);
        EXPECT_EQ(Pass(IO_MouseEvents), s.events) << s.x << "," << s.y;
    }
}

// The walks that raise the two events are left out when the tests found
// nothing to raise, but not the leave walk after an enter event ran: one that
// makes an instance of an object with the leave event again raises it with
// the state the instance's last test left (here, that it had just left).
TEST_F(InputPassesTest, AnEnterEventThatChangesAnObjectLeavesTheLeaveWalkToRun) {
    ASSERT_TRUE(LoadAndBuild({Obj("E", -1, {{6, 10, A}}), Obj("L", -1, {{6, 11, B}}), Obj("N", -1, {})}));
    CInstance* entering = Make(0, 50, 50);
    CInstance* leaving = Make(1, 0, 0);
    const std::string e = std::to_string(entering->m_id), l = std::to_string(leaving->m_id);
    IO_OnMouseMove(5, 5);
    EXPECT_EQ(Pass(IO_MouseEvents), "");
    IO_OnMouseMove(100, 100);
    EXPECT_EQ(Pass(IO_MouseEvents), "b11:" + l + " ");
    leaving->SetObjectIndex(2, true);
    EXPECT_EQ(Pass(IO_MouseEvents), "") << "not tested while of an object with neither event";
    g_onCall = [leaving](const char*, CInstance*) { leaving->SetObjectIndex(1, true); };
    IO_OnMouseMove(55, 55);
    EXPECT_EQ(Pass(IO_MouseEvents), "a10:" + e + " b11:" + l + " ");
}

TEST_F(InputPassesTest, InstanceCreatedInAMouseEventWaitsForTheNextPass) {
    ASSERT_TRUE(LoadAndBuild({Obj("G", -1, {{6, 60, A}})}));
    Make(0);
    g_onCall = [this](const char*, CInstance*) {
        if (g_calls.size() == 1) Make(0);
    };
    IO_OnWheelUp();
    Pass(IO_MouseEvents);
    EXPECT_EQ(g_calls.size(), 1u);
    IO_OnWheelUp();
    Pass(IO_MouseEvents);
    EXPECT_EQ(g_calls.size(), 2u);
}
