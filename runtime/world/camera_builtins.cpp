// The camera_ and view_ builtins. A camera id that names no camera is not an
// error: getters answer -1 and setters do nothing. The view builtins read and
// write the current room's views through the view variables' own accessors,
// so both ways of reaching a view behave alike.
#include <cstdio>

#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/gfx/builtin_values.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_modules.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/world/camera.h"

namespace {

// Returns void so that a builtin can raise and leave in one statement, `return Raise(...)`. The
// text is cut to 159 characters plus the terminator, never written past the buffer; a message
// reads like "camera_create() - doesn't take any arguments".
void Raise(const char* builtin, const char* what) {
    char text[160];
    std::snprintf(text, sizeof text, "%s() - %s", builtin, what);
    Error_ReportText(text);
}

// False (after raising) unless exactly `want` arguments were passed.
bool CountIs(int argc, int want, const char* builtin) {
    // An exact match, so surplus arguments are refused as well as missing ones. Callers test this
    // before they touch args, which keeps their later reads inside what was passed.
    if (argc == want) return true;
    Raise(builtin, "wrong number of arguments");
    return false;
}

// Null when the id names no camera, so each caller tests the pointer. It is looked up afresh on
// every call and not kept, because the camera can be destroyed between two builtins.
CCamera* CameraArg(RValue* args, int position) {
    return g_CameraManager.GetCamera(QVGetInt32(args, position));
}

// Script numbers go out as doubles, ids included. Most camera builtins call this with -1 on entry,
// so that every early return, after an error or for an unknown camera, already carries the answer
// for failure.
void Number(RValue& result, double value) {
    result = value;
}

BUILTIN_ROUTINE(F_CameraCreate) {
    Number(result, -1);
    if (argc != 0) return Raise("camera_create", "doesn't take any arguments");
    Number(result, g_CameraManager.CreateCamera()->GetID());
}

// Takes x, y, width and height, then optionally angle, target, speed x, speed y, border x and
// border y. With (0, 0, 640, 480) the angle is 0, the target -1, both speeds -1 and both borders
// 0.
BUILTIN_ROUTINE(F_CameraCreateView) {
    Number(result, -1);
    if (argc < 4) return Raise("camera_create_view", "must have at least 4 arguments");
    BuiltinArgs a{argc, args};
    float x = a.Float(0), y = a.Float(1), w = a.Float(2), h = a.Float(3);
    float angle = a.Has(4) ? a.Float(4) : 0.0f;
    int32_t target = a.Int32Or(5, -1);
    // An omitted speed becomes -1, not the 0 that the camera record starts with; omitted borders
    // stay at 0.
    float speedX = a.Has(6) ? a.Float(6) : -1.0f, speedY = a.Has(7) ? a.Float(7) : -1.0f;
    float borderX = a.Has(8) ? a.Float(8) : 0.0f, borderY = a.Has(9) ? a.Float(9) : 0.0f;
    // Made only after all arguments have been read, so the too-few-arguments error above leaves no
    // camera behind in the table.
    CCamera* camera = g_CameraManager.CreateCamera();
    camera->SetViewX(x), camera->SetViewY(y), camera->SetViewWidth(w), camera->SetViewHeight(h);
    camera->SetViewAngle(angle);
    camera->m_target = target;
    camera->m_speedX = speedX, camera->m_speedY = speedY;
    camera->m_borderX = borderX, camera->m_borderY = borderY;
    // Must follow the rectangle and the angle, since the matrices are built from them: a view of
    // (0, 0, 640, 480) is built around (320, 240). Building here means the new camera does not
    // wait on the view-dirty flag.
    camera->RebuildView();
    Number(result, camera->GetID());
}

BUILTIN_ROUTINE(F_CameraDestroy) {
    Number(result, -1);
    if (!CountIs(argc, 1, "camera_destroy")) return;
    int32_t id = QVGetInt32(args, 0);
    CCamera* current = g_CameraManager.GetCurrentCamera();
    // The current camera is unset before it is destroyed, so the manager is not left drawing
    // through a pointer to a camera that is gone. Destroying any other camera leaves the current
    // one alone.
    if (current && current->GetID() == id) g_CameraManager.SetCurrentCamera(-1);
    g_CameraManager.DestroyCamera(id);
}

BUILTIN_ROUTINE(F_CameraApply) {
    Number(result, -1);
    if (!CountIs(argc, 1, "camera_apply")) return;
    if (CCamera* camera = CameraArg(args, 0)) camera->Apply();
}

// Argument order is destination, then source. Unlike the getters and setters, this one raises an
// error when either camera is missing. The follow target, the three scripts and the id of the
// destination stay as they were.
BUILTIN_ROUTINE(F_CameraCopyTransforms) {
    Number(result, -1);
    if (!CountIs(argc, 2, "camera_copy_transforms")) return;
    CCamera* to = CameraArg(args, 0);
    if (!to) return Raise("camera_copy_transforms", "camera to copy to doesn't exist");
    CCamera* from = CameraArg(args, 1);
    if (!from) return Raise("camera_copy_transforms", "camera to copy from doesn't exist");
    if (to == from) return Raise("camera_copy_transforms", "source and destination cameras are the same");
    to->SetViewX(from->GetViewX()), to->SetViewY(from->GetViewY());
    to->SetViewWidth(from->GetViewWidth()), to->SetViewHeight(from->GetViewHeight());
    to->m_speedX = from->m_speedX, to->m_speedY = from->m_speedY;
    to->m_borderX = from->m_borderX, to->m_borderY = from->m_borderY;
    to->SetViewAngle(from->GetViewAngle());
    // Each setter also recomputes the inverse, the view-projection and the matrix flag, so the
    // derived matrices need no copying of their own.
    to->SetViewMat(from->ViewMatrix().m);
    to->SetProjMat(from->ProjMatrix().m);
}

BUILTIN_ROUTINE(F_CameraGetActive) {
    // There is no current camera outside the drawing of a view, once the renderer has set it to
    // -1; the answer is then -1.
    CCamera* current = g_CameraManager.GetCurrentCamera();
    Number(result, current ? current->GetID() : -1);
}

BUILTIN_ROUTINE(F_CameraGetDefault) {
    // Looked up through the table instead of returning the stored id, so a default whose slot has
    // since been emptied answers -1.
    CCamera* camera = g_CameraManager.GetCamera(g_DefaultCameraId);
    Number(result, camera ? camera->GetID() : -1);
}

BUILTIN_ROUTINE(F_CameraSetDefault) {
    if (!CountIs(argc, 1, "camera_set_default")) return;
    int32_t id = QVGetInt32(args, 0);
    // An id without a camera is ignored and the previous default stays in force.
    if (g_CameraManager.GetCamera(id)) g_DefaultCameraId = id;
}

// camera_set_view_mat and camera_set_proj_mat: (camera, array of 16).
template <bool View>
void SetMatrix(RValue& result, int argc, RValue* args) {
    // One body serves both builtins; the template flag picks the name used in errors and the
    // matrix that is replaced. The array is checked before the camera is looked up, so a bad array
    // raises even when the camera doesn't exist.
    const char* name = View ? "camera_set_view_mat" : "camera_set_proj_mat";
    Number(result, -1);
    if (!CountIs(argc, 2, name)) return;
    if (!GfxArg_IsArray(args[1])) return Raise(name, "array invalid (has it been created properly?)");
    // The local buffer below holds exactly 16 floats, so the length has to be settled before the
    // array is read into it.
    if (GfxArg_ArrayLength(args[1]) != 16) return Raise(name, "must be 16 entries in array");
    CCamera* camera = CameraArg(args, 0);
    if (!camera) return;
    float m[16];
    GfxArg_Matrix(args[1], m);
    // A pending rebuild must run before the script's matrix is stored. After camera_set_view_pos
    // the view-dirty flag is up; if it stayed up, the next reader would rebuild from the rectangle
    // and overwrite the matrix just set. Rebuilding clears the flag and also brings the other
    // matrix up to date.
    if (camera->IsAutoBuilt()) camera->RebuildView();
    if (View)
        camera->SetViewMat(m);
    else
        camera->SetProjMat(m);
}
BUILTIN_ROUTINE(F_CameraSetViewMat) {
    SetMatrix<true>(result, argc, args);
}
BUILTIN_ROUTINE(F_CameraSetProjMat) {
    SetMatrix<false>(result, argc, args);
}

BUILTIN_ROUTINE(F_CameraGetViewMat) {
    Number(result, -1);
    if (!CountIs(argc, 1, "camera_get_view_mat")) return;
    CCamera* camera = CameraArg(args, 0);
    if (!camera) return;
    // Moving, resizing or turning the view only raises the flag, so the stored matrix may be
    // behind the rectangle until this rebuild.
    if (camera->IsAutoBuilt()) camera->RebuildView();
    GfxResult_Floats(result, camera->ViewMatrix().m, 16);
}

BUILTIN_ROUTINE(F_CameraGetProjMat) {
    Number(result, -1);
    if (!CountIs(argc, 1, "camera_get_proj_mat")) return;
    CCamera* camera = CameraArg(args, 0);
    if (!camera) return;
    if (camera->IsAutoBuilt()) camera->RebuildView();
    // As the renderer receives it: turned over on y.
    Matrix flip, flipped;
    // The flip is an identity with y negated, multiplied into a local result: a y scale of 0.5 in
    // m[5] comes back as -0.5. The camera's own projection keeps its sign.
    Matrix_Identity(flip);
    flip.m[5] = -1.0f;
    Matrix_Multiply(flipped, camera->ProjMatrix(), flip);
    GfxResult_Floats(result, flipped.m, 16);
}

// The values index the name tables in SetScript and GetScript, so the order here and in both
// tables must change together.
enum class Script { Begin, End, Update };

// Shared body of the three script setters. The value's type is checked inside the camera's setter,
// under the builtin's own name, so with an unknown camera id a bad value raises nothing and the
// call just answers -1.
template <Script Which>
void SetScript(RValue& result, int argc, RValue* args) {
    static const char* const kNames[] = {"camera_set_begin_script", "camera_set_end_script",
                                         "camera_set_update_script"};
    Number(result, -1);
    if (!CountIs(argc, 2, kNames[int(Which)])) return;
    CCamera* camera = CameraArg(args, 0);
    if (!camera) return;
    if (Which == Script::Begin)
        camera->SetBeginScript(args[1]);
    else if (Which == Script::End)
        camera->SetEndScript(args[1]);
    else
        camera->SetUpdateScript(args[1]);
}

// Answers the stored script value in whatever form it was set, be it a number, a script reference
// or a method; -1 stands in when the camera doesn't exist.
template <Script Which>
void GetScript(RValue& result, int argc, RValue* args) {
    static const char* const kNames[] = {"camera_get_begin_script", "camera_get_end_script",
                                         "camera_get_update_script"};
    Number(result, -1);
    if (!CountIs(argc, 1, kNames[int(Which)])) return;
    CCamera* camera = CameraArg(args, 0);
    if (!camera) return;
    const RValue& value = Which == Script::Begin ? camera->BeginScript()
                          : Which == Script::End ? camera->EndScript()
                                                 : camera->UpdateScript();
    result = value;
}

BUILTIN_ROUTINE(F_CameraSetBeginScript) {
    SetScript<Script::Begin>(result, argc, args);
}
BUILTIN_ROUTINE(F_CameraSetEndScript) {
    SetScript<Script::End>(result, argc, args);
}
BUILTIN_ROUTINE(F_CameraSetUpdateScript) {
    SetScript<Script::Update>(result, argc, args);
}
BUILTIN_ROUTINE(F_CameraGetBeginScript) {
    GetScript<Script::Begin>(result, argc, args);
}
BUILTIN_ROUTINE(F_CameraGetEndScript) {
    GetScript<Script::End>(result, argc, args);
}
BUILTIN_ROUTINE(F_CameraGetUpdateScript) {
    GetScript<Script::Update>(result, argc, args);
}

// The pair setters: (camera, a, b).
BUILTIN_ROUTINE(F_CameraSetViewPos) {
    Number(result, -1);
    if (!CountIs(argc, 3, "camera_set_view_pos")) return;
    if (CCamera* camera = CameraArg(args, 0)) {
        camera->SetViewX(QVGetFloat(args, 1)), camera->SetViewY(QVGetFloat(args, 2));
        // Only the flag is raised here; the matrices are rebuilt by the next reader. A script that
        // sets position, size and angle in a row therefore pays for one rebuild, but code that
        // reads the matrices directly must test the flag first.
        camera->m_viewDirty = 1;
    }
}
BUILTIN_ROUTINE(F_CameraSetViewSize) {
    Number(result, -1);
    if (!CountIs(argc, 3, "camera_set_view_size")) return;
    if (CCamera* camera = CameraArg(args, 0)) {
        camera->SetViewWidth(QVGetFloat(args, 1)), camera->SetViewHeight(QVGetFloat(args, 2));
        camera->m_viewDirty = 1;
    }
}
// Speed and border only steer the follow step and play no part in the matrices, so these two
// setters leave the view-dirty flag alone.
BUILTIN_ROUTINE(F_CameraSetViewSpeed) {
    Number(result, -1);
    if (!CountIs(argc, 3, "camera_set_view_speed")) return;
    if (CCamera* camera = CameraArg(args, 0))
        camera->m_speedX = QVGetFloat(args, 1), camera->m_speedY = QVGetFloat(args, 2);
}
BUILTIN_ROUTINE(F_CameraSetViewBorder) {
    Number(result, -1);
    if (!CountIs(argc, 3, "camera_set_view_border")) return;
    if (CCamera* camera = CameraArg(args, 0))
        camera->m_borderX = QVGetFloat(args, 1), camera->m_borderY = QVGetFloat(args, 2);
}
BUILTIN_ROUTINE(F_CameraSetViewAngle) {
    Number(result, -1);
    if (!CountIs(argc, 2, "camera_set_view_angle")) return;
    if (CCamera* camera = CameraArg(args, 0)) {
        camera->SetViewAngle(QVGetFloat(args, 1));
        camera->m_viewDirty = 1;
    }
}
BUILTIN_ROUTINE(F_CameraSetViewTarget) {
    Number(result, -1);
    if (!CountIs(argc, 2, "camera_set_view_target")) return;
    // The id is stored without checking that it names a live instance. Moving the view towards it
    // is left to the follow step, so nothing is marked dirty.
    if (CCamera* camera = CameraArg(args, 0)) camera->m_target = QVGetInt32(args, 1);
}

// One getter per field; each takes just the camera.
struct Getter {
    const char* name;
    // A plain function pointer, which the lambdas below convert to because they capture nothing.
    // Fields are floats widened to double, so a view x set to 0.1 reads back as about
    // 0.1000000015.
    double (*read)(const CCamera&);
};
// The position in this table is the template index used at registration. A new entry belongs at
// the end; one put in the middle would shift the later builtins onto the wrong fields.
const Getter kGetters[] = {
    {"camera_get_view_x", [](const CCamera& c) { return double(c.GetViewX()); }},
    {"camera_get_view_y", [](const CCamera& c) { return double(c.GetViewY()); }},
    {"camera_get_view_width", [](const CCamera& c) { return double(c.GetViewWidth()); }},
    {"camera_get_view_height", [](const CCamera& c) { return double(c.GetViewHeight()); }},
    {"camera_get_view_speed_x", [](const CCamera& c) { return double(c.m_speedX); }},
    {"camera_get_view_speed_y", [](const CCamera& c) { return double(c.m_speedY); }},
    {"camera_get_view_border_x", [](const CCamera& c) { return double(c.m_borderX); }},
    {"camera_get_view_border_y", [](const CCamera& c) { return double(c.m_borderY); }},
    {"camera_get_view_angle", [](const CCamera& c) { return double(c.GetViewAngle()); }},
};

// The index is not range-checked; it comes only from the constants in Camera_Init. The table's
// name serves for the error text, so it should equal the registered name.
void FieldGetter(int index, RValue& result, int argc, RValue* args) {
    const Getter& getter = kGetters[index];
    Number(result, -1);
    if (!CountIs(argc, 1, getter.name)) return;
    if (CCamera* camera = CameraArg(args, 0)) Number(result, getter.read(*camera));
}
// The plain field getters, by their place in the getter table.
template <int Index>
BUILTIN_ROUTINE(F_CameraGetField) {
    // A builtin is registered as a bare function with no data of its own, so the index is carried
    // as a template argument and each field gets its own function.
    FieldGetter(Index, result, argc, args);
}

BUILTIN_ROUTINE(F_CameraGetViewTarget) {
    Number(result, -1);
    if (!CountIs(argc, 1, "camera_get_view_target")) return;
    CCamera* camera = CameraArg(args, 0);
    if (!camera) return;
    // A negative target, such as the initial -1, is answered as a plain number; only targets from
    // 0 up become references.
    if (camera->m_target < 0) return Number(result, camera->m_target);
    result.SetUndefined();
    // A reference packs its type in the upper 32 bits and the id in the lower 32: target 100005
    // gives REFTYPE_INSTANCE above and 100005 below. The payload, flags and kind are filled in by
    // hand, after the old value has been cleared.
    result.v64 = int64_t((uint64_t(REFTYPE_INSTANCE) << 32) | uint32_t(camera->m_target));
    result.flags = 0;
    result.kind = VALUE_REF;
}

// ---- Views ----

// The view builtins go through the view variables: index -> accessor.
RValue ReadViewVariable(const char* variable, int32_t view) {
    RValue value;
    int index = Variable_BuiltIn_Find(variable);
    // The view number is passed on as the array index without a range check here, and no instance
    // is given. If the variable name isn't found, the default-constructed value is returned.
    if (index >= 0) Variable_BuiltIn_Get(nullptr, index, view, &value);
    return value;
}
// Every value travels as a double, whatever the variable holds, so making a view visible writes
// 1.0. An unknown variable name makes the write do nothing.
void WriteViewVariable(const char* variable, int32_t view, double number) {
    int index = Variable_BuiltIn_Find(variable);
    RValue value(number);
    if (index >= 0) Variable_BuiltIn_Set(nullptr, index, view, &value);
}

BUILTIN_ROUTINE(F_ViewGetCamera) {
    result = ReadViewVariable("view_camera", QVGetInt32(args, 0));
}
BUILTIN_ROUTINE(F_ViewGetVisible) {
    result = ReadViewVariable("view_visible", QVGetInt32(args, 0));
}
BUILTIN_ROUTINE(F_ViewGetXport) {
    result = ReadViewVariable("view_xport", QVGetInt32(args, 0));
}
BUILTIN_ROUTINE(F_ViewGetYport) {
    result = ReadViewVariable("view_yport", QVGetInt32(args, 0));
}
BUILTIN_ROUTINE(F_ViewGetWport) {
    result = ReadViewVariable("view_wport", QVGetInt32(args, 0));
}
BUILTIN_ROUTINE(F_ViewGetHport) {
    result = ReadViewVariable("view_hport", QVGetInt32(args, 0));
}
BUILTIN_ROUTINE(F_ViewGetSurfaceId) {
    result = ReadViewVariable("view_surface_id", QVGetInt32(args, 0));
}
// The view setters write only the variable and leave result as it came in, unlike the camera
// setters that begin by putting -1 there.
BUILTIN_ROUTINE(F_ViewSetCamera) {
    WriteViewVariable("view_camera", QVGetInt32(args, 0), QVGetReal(args, 1));
}
BUILTIN_ROUTINE(F_ViewSetVisible) {
    WriteViewVariable("view_visible", QVGetInt32(args, 0), QVGetReal(args, 1));
}
BUILTIN_ROUTINE(F_ViewSetXport) {
    WriteViewVariable("view_xport", QVGetInt32(args, 0), QVGetReal(args, 1));
}
BUILTIN_ROUTINE(F_ViewSetYport) {
    WriteViewVariable("view_yport", QVGetInt32(args, 0), QVGetReal(args, 1));
}
BUILTIN_ROUTINE(F_ViewSetWport) {
    WriteViewVariable("view_wport", QVGetInt32(args, 0), QVGetReal(args, 1));
}
BUILTIN_ROUTINE(F_ViewSetHport) {
    WriteViewVariable("view_hport", QVGetInt32(args, 0), QVGetReal(args, 1));
}
BUILTIN_ROUTINE(F_ViewSetSurfaceId) {
    WriteViewVariable("view_surface_id", QVGetInt32(args, 0), QVGetReal(args, 1));
}

}  // namespace

// Makes the builtins above known to scripts by name. Where a handler checks its count, the first
// number agrees with that check; camera_create_view is listed with its minimum of 4, though it
// reads up to 10 arguments.
void Camera_Init() {
    Code_Function_Add("camera_create", F_CameraCreate, 0, 1);
    Code_Function_Add("camera_create_view", F_CameraCreateView, 4, 1);
    Code_Function_Add("camera_destroy", F_CameraDestroy, 1, 1);
    Code_Function_Add("camera_apply", F_CameraApply, 1, 1);
    Code_Function_Add("camera_copy_transforms", F_CameraCopyTransforms, 2, 1);
    Code_Function_Add("camera_get_active", F_CameraGetActive, 0, 1);
    Code_Function_Add("camera_get_default", F_CameraGetDefault, 0, 1);
    Code_Function_Add("camera_set_default", F_CameraSetDefault, 1, 1);
    Code_Function_Add("camera_set_view_mat", F_CameraSetViewMat, 2, 1);
    Code_Function_Add("camera_set_proj_mat", F_CameraSetProjMat, 2, 1);
    Code_Function_Add("camera_get_view_mat", F_CameraGetViewMat, 1, 1);
    Code_Function_Add("camera_get_proj_mat", F_CameraGetProjMat, 1, 1);
    Code_Function_Add("camera_set_update_script", F_CameraSetUpdateScript, 2, 1);
    Code_Function_Add("camera_set_begin_script", F_CameraSetBeginScript, 2, 1);
    Code_Function_Add("camera_set_end_script", F_CameraSetEndScript, 2, 1);
    Code_Function_Add("camera_get_update_script", F_CameraGetUpdateScript, 1, 1);
    Code_Function_Add("camera_get_begin_script", F_CameraGetBeginScript, 1, 1);
    Code_Function_Add("camera_get_end_script", F_CameraGetEndScript, 1, 1);
    Code_Function_Add("camera_set_view_pos", F_CameraSetViewPos, 3, 1);
    Code_Function_Add("camera_set_view_size", F_CameraSetViewSize, 3, 1);
    Code_Function_Add("camera_set_view_speed", F_CameraSetViewSpeed, 3, 1);
    Code_Function_Add("camera_set_view_border", F_CameraSetViewBorder, 3, 1);
    Code_Function_Add("camera_set_view_angle", F_CameraSetViewAngle, 2, 1);
    Code_Function_Add("camera_set_view_target", F_CameraSetViewTarget, 2, 1);
    // The template indices follow the order of kGetters: 0 is view x, 4 is speed x, 8 is the
    // angle. The target is kept out of that table because its getter may answer a reference
    // instead of a number.
    Code_Function_Add("camera_get_view_x", F_CameraGetField<0>, 1, 1);
    Code_Function_Add("camera_get_view_y", F_CameraGetField<1>, 1, 1);
    Code_Function_Add("camera_get_view_width", F_CameraGetField<2>, 1, 1);
    Code_Function_Add("camera_get_view_height", F_CameraGetField<3>, 1, 1);
    Code_Function_Add("camera_get_view_speed_x", F_CameraGetField<4>, 1, 1);
    Code_Function_Add("camera_get_view_speed_y", F_CameraGetField<5>, 1, 1);
    Code_Function_Add("camera_get_view_border_x", F_CameraGetField<6>, 1, 1);
    Code_Function_Add("camera_get_view_border_y", F_CameraGetField<7>, 1, 1);
    Code_Function_Add("camera_get_view_angle", F_CameraGetField<8>, 1, 1);
    Code_Function_Add("camera_get_view_target", F_CameraGetViewTarget, 1, 1);
    Code_Function_Add("view_get_camera", F_ViewGetCamera, 1, 1);
    Code_Function_Add("view_get_visible", F_ViewGetVisible, 1, 1);
    Code_Function_Add("view_get_xport", F_ViewGetXport, 1, 1);
    Code_Function_Add("view_get_yport", F_ViewGetYport, 1, 1);
    Code_Function_Add("view_get_wport", F_ViewGetWport, 1, 1);
    Code_Function_Add("view_get_hport", F_ViewGetHport, 1, 1);
    Code_Function_Add("view_get_surface_id", F_ViewGetSurfaceId, 1, 1);
    Code_Function_Add("view_set_camera", F_ViewSetCamera, 2, 1);
    Code_Function_Add("view_set_visible", F_ViewSetVisible, 2, 1);
    Code_Function_Add("view_set_xport", F_ViewSetXport, 2, 1);
    Code_Function_Add("view_set_yport", F_ViewSetYport, 2, 1);
    Code_Function_Add("view_set_wport", F_ViewSetWport, 2, 1);
    Code_Function_Add("view_set_hport", F_ViewSetHport, 2, 1);
    Code_Function_Add("view_set_surface_id", F_ViewSetSurfaceId, 2, 1);
}
