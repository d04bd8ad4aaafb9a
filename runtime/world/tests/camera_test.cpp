// Cameras without a running game: the matrices a view builds, the camera
// table's ids, and the camera builtins' answers and errors.
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/js_object.h"
#include "runtime/core/tests/js_fixture.h"
#include "runtime/gfx/builtin_values.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/world/camera.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/tests/world_test_support.h"

namespace {

// Checks cameras along two routes that meet in one global camera table: direct calls on CCamera
// and g_CameraManager, and builtins looked up by name and run through Call, whose results and
// captured error texts are compared. Builtins know a camera by its id, so tests turn the id into a
// pointer with GetCamera when they need its matrices or flags. SetUp empties the table and resets
// the default id before each test, which is why ids can be expected to start at 0.
class CameraTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        g_CameraManager.ReleaseAll();
        // The default id is a global beside the table, and the test of the default camera expects
        // -1 before one is set.
        g_DefaultCameraId = -1;
        // Registered builtins outlast a single test, so they are registered only while
        // camera_create cannot be found.
        if (Code_Function_FindBuiltin("camera_create") < 0) Camera_Init();
    }
    void TearDown() override {
        g_CameraManager.ReleaseAll();
        WorldTest::TearDown();
    }

    // Runs a builtin as a script call would, but with both instance pointers null. The arguments
    // are taken by value because the builtin receives a mutable pointer to them; leaving them out
    // makes a call with an argument count of 0.
    static RValue Call(const char* name, std::vector<RValue> args = {}) {
        RValue result;
        int index = Code_Function_FindBuiltin(name);
        EXPECT_GE(index, 0) << name;
        Builtin_Call(index, result, nullptr, nullptr, int(args.size()), args.data());
        return result;
    }
    // Copies a script array into a vector so that tests can compare whole matrices with ==.
    static std::vector<double> Numbers(const RValue& array) {
        std::vector<double> out;
        for (int32_t i = 0; i < GfxArg_ArrayLength(array); ++i) out.push_back(GfxArg_ArrayReal(array, i));
        return out;
    }
};

RValue Text(const char* text) {
    RValue value;
    RValue_SetString(&value, text);
    return value;
}

// The expected list must hold 16 values, since it is indexed without a check. The tolerance is
// absolute.
void ExpectMatrix(const float* seen, const std::vector<double>& expected, const char* what) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(seen[i], expected[size_t(i)], 1e-5) << what << " element " << i;
}

// A 200 x 100 view at (100, 50): centre (200, 100), eye at z -16000.
TEST_F(CameraTest, AViewsMatricesAreTheLookAtAndOrthographicOnesWorkedOutByHand) {
    CCamera* camera = g_CameraManager.CreateCamera();
    camera->SetViewX(100), camera->SetViewY(50), camera->SetViewWidth(200), camera->SetViewHeight(100);
    camera->RebuildView();
    // Elements 12 to 14 hold the translation, which is minus the eye: (-200, -100, 16000).
    ExpectMatrix(camera->ViewMatrix().m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -200, -100, 16000, 1}, "view");
    // The scales are 2 / 200 = 0.01 and 2 / 100 = 0.02. Depth is divided by 32000, so a point at
    // room depth 0, 16000 from the eye, lands at 0.5.
    ExpectMatrix(camera->ProjMatrix().m, {0.01, 0, 0, 0, 0, 0.02, 0, 0, 0, 0, 1.0 / 32000, 0, 0, 0, 0, 1},
                 "projection");
    EXPECT_TRUE(camera->GetMatrixFlag());
    // The view's corners land on the clip square's corners, and back.
    float corner[4] = {300, 150, 0, 1}, clip[4];
    // For the corner (300, 150) the view gives (100, 50), and the scales turn that into (1, 1).
    Matrix_TransformVec4(camera->ViewProjMatrix(), corner, clip);
    EXPECT_NEAR(clip[0], 1, 1e-5);
    EXPECT_NEAR(clip[1], 1, 1e-5);
    float back[4];
    Matrix_TransformVec4(camera->InvViewProjMatrix(), clip, back);
    // The tolerance is wider here because the result is back in room units, in the hundreds, where
    // a float is coarser.
    EXPECT_NEAR(back[0], 300, 1e-3);
    EXPECT_NEAR(back[1], 150, 1e-3);

    // Turned by 90 degrees the up vector is (-1, 0): room x runs down the view.
    camera->SetViewAngle(90);
    camera->RebuildView();
    // With this matrix a point goes to (y - 100, 200 - x): the centre (200, 100) still lands on
    // (0, 0), and (300, 100) lands on (0, -100).
    ExpectMatrix(camera->ViewMatrix().m, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, -100, 200, 16000, 1},
                 "turned view");
    EXPECT_TRUE(camera->GetMatrixFlag()) << "a turn in the plane stays two-dimensional";
}

TEST_F(CameraTest, APerspectiveProjectionIsKeptByRebuildsAndClearsTheMatrixFlag) {
    double id = Call("camera_create_view", {RValue(0.0), RValue(0.0), RValue(64.0), RValue(32.0)}).val;
    CCamera* camera = g_CameraManager.GetCamera(int32_t(id));
    ASSERT_NE(camera, nullptr);
    // The arguments are the view's centre: half of 64 and half of 32.
    camera->BuildPerspectiveView(32, 16);
    EXPECT_FALSE(camera->GetMatrixFlag());
    // Perspective (1, -h/w, 1, 32000): 2n/w = 2, 2n/h = -4.
    EXPECT_NEAR(camera->ProjMatrix().m[0], 2, 1e-5);
    EXPECT_NEAR(camera->ProjMatrix().m[5], -4, 1e-5);
    EXPECT_NEAR(camera->ViewMatrix().m[14], 64, 1e-3) << "the eye stands a view width in front";
    // The move only marks the view as out of date. Reading the matrix through the builtin below is
    // the use that rebuilds it, so the flag is checked before and after that call.
    Call("camera_set_view_pos", {RValue(id), RValue(10.0), RValue(0.0)});
    EXPECT_TRUE(camera->IsAutoBuilt()) << "a moved view waits for its next use";
    Call("camera_get_view_mat", {RValue(id)});
    EXPECT_FALSE(camera->IsAutoBuilt());
    // Element 11 copies depth into w for the perspective divide; an orthographic matrix has 0
    // there, so a rebuild that fell back to orthographic would show.
    EXPECT_EQ(camera->ProjMatrix().m[11], 1.0f) << "still perspective";
    // The centre is now 10 + 64 / 2 = 42, and the translation is its negative.
    EXPECT_NEAR(camera->ViewMatrix().m[12], -42, 1e-3);
}

TEST_F(CameraTest, IdsAreSlotsAndAFreedSlotIsTakenAgain) {
    CCamera* a = g_CameraManager.CreateCamera();
    CCamera* b = g_CameraManager.CreateCamera();
    CCamera* c = g_CameraManager.CreateCamera();
    EXPECT_EQ(a->GetID(), 0);
    EXPECT_EQ(b->GetID(), 1);
    EXPECT_EQ(c->GetID(), 2);
    // Camera 1 is made current so that destroying it also tests that the current id is cleared.
    g_CameraManager.SetCurrentCamera(1);
    Call("camera_destroy", {RValue(1.0)});
    EXPECT_EQ(g_CameraManager.GetCamera(1), nullptr);
    EXPECT_EQ(Call("camera_get_active").val, -1) << "destroying the current camera leaves none";
    EXPECT_EQ(g_CameraManager.CreateCamera()->GetID(), 1);
    // Neither freeing nor refilling slot 1 moves its neighbour: id 2 still leads to the same
    // object.
    EXPECT_EQ(g_CameraManager.GetCamera(2), c);
    EXPECT_EQ(g_CameraManager.GetCamera(-1), nullptr);
}

// The table is empty here, so id 7 names nothing. An unknown id is not an error: getters answer
// -1, and setters and destroy return without a message, unlike a wrong argument count.
TEST_F(CameraTest, UnknownCamerasAnswerMinusOneAndChangeNothing) {
    for (const char* getter : {"camera_get_view_x", "camera_get_view_width", "camera_get_view_angle",
                               "camera_get_view_target", "camera_get_view_mat", "camera_get_update_script"})
        EXPECT_EQ(Call(getter, {RValue(7.0)}).val, -1) << getter;
    Call("camera_set_view_pos", {RValue(7.0), RValue(1.0), RValue(2.0)});
    Call("camera_destroy", {RValue(7.0)});
    EXPECT_TRUE(g_capturedErrors.empty());
}

TEST_F(CameraTest, ACreatedViewHasItsDefaultsAndGettersReadBack) {
    // Only position and size are passed, so the remaining rows below show the defaults.
    double id = Call("camera_create_view", {RValue(10.0), RValue(20.0), RValue(64.0), RValue(48.0)}).val;
    struct Row {
        const char* getter;
        double expected;
    } rows[] = {{"camera_get_view_x", 10},       {"camera_get_view_y", 20},
                {"camera_get_view_width", 64},   {"camera_get_view_height", 48},
                {"camera_get_view_angle", 0},    {"camera_get_view_target", -1},
                {"camera_get_view_speed_x", -1}, {"camera_get_view_speed_y", -1},
                {"camera_get_view_border_x", 0}, {"camera_get_view_border_y", 0}};
    for (const Row& row : rows) EXPECT_EQ(Call(row.getter, {RValue(id)}).val, row.expected) << row.getter;

    // The target goes in as a plain number and comes back as a reference, with the type in the
    // upper 32 bits of v64 and the instance id in the lower 32.
    Call("camera_set_view_target", {RValue(id), RValue(100005.0)});
    RValue target = Call("camera_get_view_target", {RValue(id)});
    EXPECT_EQ(target.Kind(), VALUE_REF);
    EXPECT_EQ(uint32_t(target.v64 >> 32), uint32_t(REFTYPE_INSTANCE));
    EXPECT_EQ(int32_t(target.v64), 100005);

    // The projection handed out is turned over on y, as the renderer gets it.
    std::vector<double> projection = Numbers(Call("camera_get_proj_mat", {RValue(id)}));
    // A hard stop, because the next line indexes element 5.
    ASSERT_EQ(projection.size(), 16u);
    // The orthographic y scale for a height of 48 is 2 / 48; the builtin hands it out negated.
    EXPECT_NEAR(projection[5], -2.0 / 48, 1e-6);
}

TEST_F(CameraTest, MatricesSetByScriptsAreStoredWithTheirInverses) {
    double id = Call("camera_create").val;
    RValue scaled;
    // A scale by 2 with a translation of (4, 6). Its inverse scales by 0.5 and translates by (-4 *
    // 0.5, -6 * 0.5) = (-2, -3).
    const double m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 4, 6, 0, 1};
    GfxResult_Reals(scaled, m, 16);
    Call("camera_set_view_mat", {RValue(id), scaled});
    CCamera* camera = g_CameraManager.GetCamera(int32_t(id));
    float inverse[16];
    // The result can equal the inverse of the view alone only while the projection is the
    // identity, so this relies on camera_create leaving it so.
    camera->GetInvViewProjMat(inverse);
    ExpectMatrix(inverse, {0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.5, 0, -2, -3, 0, 1},
                 "inverse view-projection");
    // Exact comparison works because these small whole numbers survive the trip through float
    // unchanged. The view matrix comes back without the turn on y that the projection gets.
    EXPECT_EQ(Numbers(Call("camera_get_view_mat", {RValue(id)})), std::vector<double>(m, m + 16));
}

TEST_F(CameraTest, WrongArgumentsRaiseTheirMessages) {
    double a = Call("camera_create").val, b = Call("camera_create").val;
    RValue shortArray;
    const double three[3] = {1, 2, 3};
    GfxResult_Reals(shortArray, three, 3);
    // The calls below run in the order of the expected list, and each adds one message; a new case
    // needs its text at the same place.
    Call("camera_create", {RValue(1.0)});
    Call("camera_create_view", {RValue(1.0), RValue(2.0), RValue(3.0)});
    Call("camera_get_view_x", {});
    Call("camera_set_view_pos", {RValue(a), RValue(1.0)});
    // The destination is the first argument, so the missing id 9 is reported as the camera to copy
    // to here and as the one to copy from in the next call.
    Call("camera_copy_transforms", {RValue(9.0), RValue(a)});
    Call("camera_copy_transforms", {RValue(a), RValue(9.0)});
    Call("camera_copy_transforms", {RValue(a), RValue(a)});
    Call("camera_set_view_mat", {RValue(a), RValue(5.0)});
    Call("camera_set_proj_mat", {RValue(a), shortArray});
    Call("camera_set_proj_mat", {RValue(a)});
    Call("camera_set_update_script", {RValue(b), Text("scr")});
    EXPECT_EQ(g_capturedErrors, (std::vector<std::string>{
                                    "camera_create() - doesn't take any arguments",
                                    "camera_create_view() - must have at least 4 arguments",
                                    "camera_get_view_x() - wrong number of arguments",
                                    "camera_set_view_pos() - wrong number of arguments",
                                    "camera_copy_transforms() - camera to copy to doesn't exist",
                                    "camera_copy_transforms() - camera to copy from doesn't exist",
                                    "camera_copy_transforms() - source and destination cameras are the same",
                                    "camera_set_view_mat() - array invalid (has it been created properly?)",
                                    "camera_set_proj_mat() - must be 16 entries in array",
                                    "camera_set_proj_mat() - wrong number of arguments",
                                    "camera_set_update_script :: invalid script reference",
                                }));
    // This camera never had a script, so the old one is none, read as -1.
    EXPECT_EQ(Call("camera_get_update_script", {RValue(b)}).val, -1) << "a refused script leaves the old one";
}

TEST_F(CameraTest, CopyingTransformsTakesTheViewButNotTheTarget) {
    // The source is given a target, 100001, so the -1 read from the copy below shows that the
    // target was left behind.
    double from =
        Call("camera_create_view", {RValue(5.0), RValue(6.0), RValue(70.0), RValue(80.0), RValue(30.0),
                                    RValue(100001.0), RValue(3.0), RValue(4.0), RValue(8.0), RValue(9.0)})
            .val;
    double to = Call("camera_create").val;
    Call("camera_copy_transforms", {RValue(to), RValue(from)});
    for (const char* getter : {"camera_get_view_x", "camera_get_view_height", "camera_get_view_angle",
                               "camera_get_view_speed_y", "camera_get_view_border_x"})
        EXPECT_EQ(Call(getter, {RValue(to)}).val, Call(getter, {RValue(from)}).val) << getter;
    EXPECT_EQ(Call("camera_get_view_target", {RValue(to)}).val, -1);
    EXPECT_EQ(Numbers(Call("camera_get_view_mat", {RValue(to)})),
              Numbers(Call("camera_get_view_mat", {RValue(from)})));
}

TEST_F(CameraTest, TheDefaultCameraIsSetOnlyToACameraThatExists) {
    double id = Call("camera_create").val;
    EXPECT_EQ(Call("camera_get_default").val, -1);
    // No camera has id 42, so the call must leave the default at -1.
    Call("camera_set_default", {RValue(42.0)});
    EXPECT_EQ(Call("camera_get_default").val, -1);
    Call("camera_set_default", {RValue(id)});
    EXPECT_EQ(Call("camera_get_default").val, id);
}

TEST_F(CameraTest, ASaveMayNotGrowTheTableWithoutBound) {
    CCamera* far = new CCamera;
    EXPECT_FALSE(g_CameraManager.AddCamera(far, 2000000000));
    // A refused camera still belongs to the caller, which must delete it. One that is accepted
    // belongs to the table, so the test does not delete the second.
    delete far;
    CCamera* placed = new CCamera;
    ASSERT_TRUE(g_CameraManager.AddCamera(placed, 40));
    EXPECT_EQ(g_CameraManager.GetCamera(40), placed);
    // Id 40 is a slot index, so the table needs at least 41 slots.
    EXPECT_GE(g_CameraManager.Capacity(), 41);
}

// An update script that destroys its own camera: the step stops there, the
// slot is free for the next camera, and nothing runs on a freed camera.
void DestroyOwnCamera(RValue&, CInstance*, CInstance*, int, RValue*) {
    // The script gets no arguments; it learns which camera is being updated from g_EventObject.
    RValue id{double(g_EventObject)};
    RValue result;
    Builtin_Call(Code_Function_FindBuiltin("camera_destroy"), result, nullptr, nullptr, 1, &id);
}

TEST_F(CameraTest, ACameraDestroyedByItsOwnUpdateScriptStopsItsStep) {
    // Declared before the function object is made, so this scope is the last of the test's locals
    // to be destroyed.
    JSObjectScope objects;
    double id = Call("camera_create_view", {RValue(0.0), RValue(0.0), RValue(64.0), RValue(48.0)}).val;
    CCamera* camera = g_CameraManager.GetCamera(int32_t(id));
    RValue script;
    script.pObj = JS_NewNativeFunction(DestroyOwnCamera, 0, false);
    script.kind = VALUE_STRUCT;
    camera->SetUpdateScript(script);
    // The test drops its own reference; the script must still run below, so the camera has to hold
    // the function itself.
    script.SetUndefined();
    camera->SetViewX(10);
    // Leaves view work pending, so a step that carried on after the script would have something to
    // do on the destroyed camera.
    camera->m_viewDirty = 1;
    camera->Update();
    // The camera pointer dangles from here on, so the checks go through the table by id.
    EXPECT_EQ(g_CameraManager.GetCamera(int32_t(id)), nullptr);
    EXPECT_EQ(g_CameraManager.CreateCamera()->GetID(), int32_t(id)) << "the slot is free again";
    EXPECT_TRUE(g_capturedErrors.empty());
}

}  // namespace
