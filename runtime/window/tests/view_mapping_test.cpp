// Window pixels to room points and back through the views of the last frame.
#include <gtest/gtest.h>

#include "runtime/data/game_image.h"
#include "runtime/window/runner_block.h"
#include "runtime/window/view_mapping.h"
#include "runtime/window/window_services.h"

namespace {

class ViewMappingTest : public ::testing::Test {
protected:
    void SetUp() override {
        SharedRunnerBlock_Init();
        ViewSlots_Reset();
        g_ViewMappingInputs = ViewMappingInputs{};
        g_NewGameModel = false;
        g_pRunnerBlock->clientWidth = 640;
        g_pRunnerBlock->clientHeight = 480;
        g_ViewMappingInputs.hasRoom = true;
        g_ViewMappingInputs.roomWidth = 1280;
        g_ViewMappingInputs.roomHeight = 960;
    }
    void TearDown() override { g_NewGameModel = false; }

    // An enabled slot with a screen view of the room.
    void View(int32_t slot, float vx, float vy, float vw, float vh, float px, float py, float pw, float ph,
              float angle = 0) {
        ViewSlot s;
        s.viewX = vx;
        s.viewY = vy;
        s.viewWidth = vw;
        s.viewHeight = vh;
        s.portX = px;
        s.portY = py;
        s.portWidth = pw;
        s.portHeight = ph;
        s.angle = angle;
        s.cameraId = slot;
        ViewSlot_Set(slot, true, s);
        g_ViewMappingInputs.roomViews[slot].visible = true;
        g_ViewMappingInputs.roomViews[slot].surfaceId = -1;
    }
};

TEST_F(ViewMappingTest, WithoutScreenViewsTheWindowIsScaledToTheRoom) {
    g_ViewMappingInputs.scaleX = 2;  // the drawing scale is not applied here
    int32_t rx = 0, ry = 0;
    View_MouseToRoom(100, 50, rx, ry);
    EXPECT_EQ(rx, 200);
    EXPECT_EQ(ry, 100);
    // A view drawing to a surface is no screen view.
    View(0, 0, 0, 100, 100, 0, 0, 640, 480);
    g_ViewMappingInputs.roomViews[0].surfaceId = 3;
    View_MouseToRoom(100, 50, rx, ry);
    EXPECT_EQ(rx, 200);
    EXPECT_EQ(View_FindViewAtPoint(100, 50), -1);
    g_ViewMappingInputs.hasRoom = false;
    View_MouseToRoom(100, 50, rx, ry);
    EXPECT_EQ(rx, 100);
    EXPECT_EQ(ry, 50);
}

TEST_F(ViewMappingTest, TopmostViewUnderThePointWinsAndEdgesAreHalfOpen) {
    View(0, 0, 0, 320, 480, 0, 0, 320, 480);
    View(1, 1000, 0, 320, 480, 320, 0, 320, 480);
    EXPECT_EQ(g_EnabledViewSlots, 2);
    struct Case {
        int32_t wx, wantView, rx;
    } cases[] = {{320, 1, 1000}, {319, 0, 319}, {639, 1, 1319}, {0, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(View_FindViewAtPoint(c.wx, 10), c.wantView) << c.wx;
        int32_t rx = -1, ry = -1;
        View_MouseToRoom(c.wx, 10, rx, ry);
        EXPECT_EQ(rx, c.rx) << c.wx;
    }
    // A point past every view: no hit, and the lowest screen view's mapping stands.
    ViewSlot_Set(1, false, ViewSlot{});
    EXPECT_EQ(g_EnabledViewSlots, 1);
    EXPECT_EQ(View_FindViewAtPoint(320, 10), -1);
    int32_t rx = 0, ry = 0;
    View_MouseToRoom(320, 10, rx, ry);
    EXPECT_EQ(rx, 320);
}

TEST_F(ViewMappingTest, SmallAnglesRotateOnlyPastTheirThreshold) {
    // Half a room pixel per window pixel: an unrotated point lands on a tie.
    struct Case {
        float angle;
        int32_t rx;
    } toRoom[] = {{0, 10}, {0.00005f, 10}, {0.001f, 11}};
    for (const Case& c : toRoom) {
        View(0, 10, 0, 320, 240, 0, 0, 640, 480, c.angle);
        int32_t rx = -1, ry = -1;
        View_WindowToRoom(0, 1, 0, rx, ry);
        EXPECT_EQ(rx, c.rx) << c.angle;
    }
    // Back to the window the threshold is 0.01.
    struct Back {
        float angle;
        int32_t wx;
    } toWindow[] = {{0, 0}, {0.001f, 0}, {0.005f, 0}, {0.02f, 1}};
    for (const Back& c : toWindow) {
        View(0, 10, 0, 320, 240, 0, 0, 640, 480, c.angle);
        int32_t wx = -1, wy = -1;
        View_RoomToWindow(0, 10.25f, 240, wx, wy);
        EXPECT_EQ(wx, c.wx) << c.angle;
    }
}

TEST_F(ViewMappingTest, SlotsThatMapNothingLeaveTheResult) {
    View(0, 0, 0, 320, 240, 0, 0, 0, 480);
    int32_t rx = 7, ry = 8;
    View_WindowToRoom(0, 100, 100, rx, ry);
    View_WindowToRoom(3, 100, 100, rx, ry);
    View_WindowToRoom(32, 100, 100, rx, ry);
    View_WindowToRoom(-1, 100, 100, rx, ry);
    EXPECT_EQ(rx, 7);
    EXPECT_EQ(ry, 8);
    // A slot that was not drawn gives the room point rounded, halves to even.
    int32_t wx = 0, wy = 0;
    View_RoomToWindow(5, 2.5f, 3.5f, wx, wy);
    EXPECT_EQ(wx, 2);
    EXPECT_EQ(wy, 4);
}

const float kInverse[16] = {160, 0, 0, 0, 0, 120, 0, 0, 0, 0, 1, 0, 200, 100, 0, 1};
const float kForward[16] = {1.0f / 160, 0, 0, 0, 0,      1.0f / 120,    0, 0,
                            0,          0, 1, 0, -1.25f, -100.0f / 120, 0, 1};
const float* Inverse(int32_t id) {
    return id == 0 ? kInverse : nullptr;
}
const float* Forward(int32_t id) {
    return id == 0 ? kForward : nullptr;
}

TEST_F(ViewMappingTest, NewModelMapsThroughTheCamera) {
    g_NewGameModel = true;
    g_ViewMappingInputs.cameraInverseViewProjection = Inverse;
    g_ViewMappingInputs.cameraViewProjection = Forward;
    View(0, 0, 0, 320, 240, 0, 0, 640, 480);
    View(1, 0, 0, 320, 240, 0, 0, 320, 240);
    int32_t rx = 0, ry = 0;
    View_WindowToRoom(0, 320, 240, rx, ry);
    EXPECT_EQ(rx, 200);
    EXPECT_EQ(ry, 100);
    View_WindowToRoom(0, 0, 0, rx, ry);
    EXPECT_EQ(rx, 40);   // 40.5 truncated
    EXPECT_EQ(ry, -19);  // -19.5 truncated toward zero
    // Without a camera the point in the port is the answer.
    View_WindowToRoom(1, 100, 50, rx, ry);
    EXPECT_EQ(rx, 100);
    EXPECT_EQ(ry, 50);
    // The hit test is on the port: slot 1's port ends at 320.
    EXPECT_EQ(View_FindViewAtPoint(319, 10), 1);
    EXPECT_EQ(View_FindViewAtPoint(320, 10), 0);

    int32_t wx = 0, wy = 0;
    View_RoomToWindow(0, 200, 100, wx, wy);
    EXPECT_EQ(wx, 320);
    EXPECT_EQ(wy, 240);
}

TEST_F(ViewMappingTest, LetterboxOffsetsAndTheApplicationSurfaceRectangle) {
    g_ViewMappingInputs.appSurfaceWidth = 640;
    g_ViewMappingInputs.appSurfaceHeight = 480;
    struct Case {
        bool keepAspect, inUse;
        int32_t drawW, drawH;
        int32_t ox, oy, x1, y1, x2, y2;
    } cases[] = {
        {true, true, 800, 480, 80, 0, 80, 0, 720, 480}, {true, true, 640, 600, 0, 60, 0, 60, 640, 540},
        {true, true, 640, 480, 0, 0, 0, 0, 640, 480},   {false, true, 800, 480, 0, 0, 0, 0, 800, 480},
        {true, false, 800, 480, 0, 0, 0, 0, 800, 480},
    };
    for (const Case& c : cases) {
        g_ViewMappingInputs.keepAspect = c.keepAspect;
        g_ViewMappingInputs.appSurfaceInUse = c.inUse;
        g_ViewMappingInputs.drawWidth = c.drawW;
        g_ViewMappingInputs.drawHeight = c.drawH;
        int32_t ox = -1, oy = -1, x1 = -1, y1 = -1, x2 = -1, y2 = -1;
        View_LetterboxOffsets(ox, oy);
        Window_GetAppSurfaceRect(x1, y1, x2, y2);
        EXPECT_EQ(ox, c.ox) << c.drawW << "x" << c.drawH;
        EXPECT_EQ(oy, c.oy) << c.drawW << "x" << c.drawH;
        EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2}), (std::vector<int32_t>{c.x1, c.y1, c.x2, c.y2}));
    }
    // The bars are outside the mapping: with bars of 80 a window x of 80 is the surface's 0.
    g_ViewMappingInputs.keepAspect = true;
    g_ViewMappingInputs.appSurfaceInUse = true;
    g_ViewMappingInputs.drawWidth = g_pRunnerBlock->clientWidth = 800;
    View(0, 0, 0, 640, 480, 0, 0, 640, 480);
    int32_t rx = -1, ry = -1;
    View_WindowToRoom(0, 80, 0, rx, ry);
    EXPECT_EQ(rx, 0);
    View_WindowToRoom(0, 400, 0, rx, ry);
    EXPECT_EQ(rx, 320);
}

TEST_F(ViewMappingTest, AZeroSizedWindowMapsToFiniteNumbers) {
    g_pRunnerBlock->clientWidth = 0;
    g_ViewMappingInputs.hasRoom = true;
    int32_t rx = 1, ry = 1;
    View_MouseToRoom(10, 10, rx, ry);
    EXPECT_EQ(rx, INT32_MAX);
    View(0, 0, 0, 320, 240, 0, 0, 640, 480);
    View_WindowToRoom(0, 0, 0, rx, ry);
    EXPECT_EQ(rx, 0);  // 0 x infinity is no number: 0
}

}  // namespace
