// Cameras: what a view of the room shows. A camera holds a view rectangle in
// room coordinates with an angle, the view and projection matrices built from
// it (or set by scripts), the rules by which it follows an instance, and
// three optional scripts (before drawing, after drawing, instead of the
// automatic follow). Cameras live in one table owned by the camera manager
// and scripts know them by their slot in it.
//
// How a renderer draws one view through a camera:
//     g_CameraManager.SetCurrentCamera(id);
//     if (CCamera* camera = g_CameraManager.GetCamera(id)) {
//         camera->RunBeginScript();
//         camera->Apply();   // view and projection become the drawing transform
//     }
//     ... draw ...
//     g_CameraManager.SetCurrentCamera(id);
//     if (CCamera* camera = g_CameraManager.GetCamera(id)) camera->RunEndScript();
//     g_CameraManager.SetCurrentCamera(-1);
// Before the views are drawn, each visible view's camera runs its follow
// step (CCamera::Update) once per frame.
//
// Invariants:
//  - A camera's id is its slot in the table; an empty slot is null.
//  - The six matrices always agree: view-projection = view x projection and
//    each inverse is the inverse of its matrix, except while the view-dirty
//    flag is set (a script moved, resized or turned the view); then every
//    reader rebuilds them first.
//  - Script values stored in a camera are kept alive through its collector
//    proxy, made the first time a method is stored.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/gfx/matrix.h"

class CInstance;
class CRoom;
class Camera_GCProxy;
struct CView;

class CCamera {
public:
    CCamera();
    ~CCamera();
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    // Store the matrix and its inverse, then the view-projection, its
    // inverse and the matrix flag.
    void SetViewMat(const float m[16]);
    void SetProjMat(const float m[16]);
    void GetViewMat(float out[16]) const;
    void GetProjMat(float out[16]) const;
    void GetViewProjMat(float out[16]) const;
    void GetInvViewProjMat(float out[16]) const;
    const Matrix& ViewMatrix() const { return m_view; }
    const Matrix& ProjMatrix() const { return m_projection; }
    const Matrix& InvViewProjMatrix() const { return m_invViewProjection; }
    const Matrix& ViewProjMatrix() const { return m_viewProjection; }

    float GetViewX() const { return m_viewX; }
    float GetViewY() const { return m_viewY; }
    float GetViewWidth() const { return m_viewWidth; }
    float GetViewHeight() const { return m_viewHeight; }
    float GetViewAngle() const { return m_angle; }
    int32_t GetID() const { return m_id; }
    bool GetMatrixFlag() const { return m_matrixFlag != 0; }
    // The view-dirty flag: the matrices wait for a rebuild.
    bool IsAutoBuilt() const { return m_viewDirty != 0; }
    void SetViewX(float v) { m_viewX = v; }
    void SetViewY(float v) { m_viewY = v; }
    void SetViewWidth(float v) { m_viewWidth = v; }
    void SetViewHeight(float v) { m_viewHeight = v; }
    void SetViewAngle(float v) { m_angle = v; }

    void UpdateMatrixFlag();
    // Look-at from in front of the centre with an orthographic or a
    // perspective projection of the view's size; both clear view-dirty.
    void BuildOrthoView(float centreX, float centreY);
    void BuildPerspectiveView(float centreX, float centreY);
    // Around the view rectangle's centre, keeping the kind of projection.
    void RebuildView();
    // The renderer draws through this camera from now on.
    void Apply();
    // The follow step, once per frame for a visible view's camera.
    void Update();

    // False for no script; otherwise runs it with the hidden script instance
    // as self and other and event_object set to the camera's id.
    bool RunScript(const RValue& script);
    bool RunBeginScript() { return RunScript(m_beginScript); }
    bool RunEndScript() { return RunScript(m_endScript); }
    // Raise "<builtin> :: invalid script reference" for anything but a
    // number, int32, int64, bool, script reference or method.
    void SetBeginScript(const RValue& value) { SetScript(m_beginScript, value, "camera_set_begin_script"); }
    void SetEndScript(const RValue& value) { SetScript(m_endScript, value, "camera_set_end_script"); }
    void SetUpdateScript(const RValue& value) {
        SetScript(m_updateScript, value, "camera_set_update_script");
    }
    const RValue& BeginScript() const { return m_beginScript; }
    const RValue& EndScript() const { return m_endScript; }
    const RValue& UpdateScript() const { return m_updateScript; }

    // The six matrices in the game save's order: projection, view,
    // view-projection and their three inverses; restored as they were saved.
    static constexpr int kSavedMatrices = 6;
    const Matrix& SavedMatrix(int which) const;
    void RestoreMatrices(const Matrix (&matrices)[kSavedMatrices]);

    // The matrices, view rectangle and angle of another camera (a view cache).
    void CopyViewFrom(const CCamera& other);
    // Gives up the proxy and the scripts (the camera is about to go).
    void Release();
    // The proxy marks these while it is reachable.
    void MarkScripts();

    // The follow settings; public like the rest of the record's plain fields.
    float m_speedX = 0, m_speedY = 0;
    float m_borderX = 0, m_borderY = 0;
    int32_t m_target = -1;
    int32_t m_id = -1;
    uint8_t m_roomCopy = 0;
    uint8_t m_persistentRoom = 0;
    uint8_t m_viewDirty = 0;
    uint8_t m_matrixFlag = 1;
    // Scripts of this camera running now (a camera destroyed meanwhile is
    // freed only when they have returned).
    int32_t m_scriptDepth = 0;

private:
    friend class CCameraManager;
    void SetScript(RValue& slot, const RValue& value, const char* builtin);
    void Recombine();

    Camera_GCProxy* m_proxy = nullptr;
    Matrix m_projection, m_view, m_viewProjection, m_invProjection, m_invView, m_invViewProjection;
    float m_viewX = 0, m_viewY = 0, m_viewWidth = 0, m_viewHeight = 0;
    float m_angle = 0;
    RValue m_beginScript, m_endScript, m_updateScript;
};

// The one camera table, with the cameras of the current room's views at hand.
class CCameraManager {
public:
    static constexpr int kViewCameraSlots = 9;

    CCamera* GetCamera(int32_t id);
    int32_t FindIndex(int32_t id);
    void SetCurrentCamera(int32_t id);
    CCamera* GetCurrentCamera() const { return m_current; }
    // The fallback camera for drawing a room without views; made on first use.
    CCamera* GetDefaultCamera();
    CCamera* CreateCamera();
    // False when the index is outside what a table may hold (the caller
    // keeps the camera).
    bool AddCamera(CCamera* camera, int32_t index);
    // A camera from a room-data view (its rectangle, speeds, borders, target).
    CCamera* CreateFromView(const CView& view);
    // A copy of the camera for a running room; null when no camera has the id.
    CCamera* CloneCamera(int32_t id);
    void DestroyCamera(int32_t id);
    void RefreshViewCameras();
    void MakeScriptInstance();
    CInstance* GetScriptInstance() const { return m_scriptInstance; }
    void ClearRoomCameras();
    void ReleaseAll();
    // Every camera of the table destroyed (a saved game's table replaces it).
    void DestroyAll();
    // The room data's cameras are made: new cameras are placed after them.
    void MarkRoomDataBoundary() { m_roomDataBoundary = m_lastFound; }

    int32_t Capacity() const { return m_capacity; }
    // The camera in a slot (null when empty or outside the table).
    CCamera* At(int32_t slot) const;
    // A camera script has returned.
    void LeaveScript(CCamera* camera);

private:
    void Grow(int32_t capacity);
    void Place(CCamera* camera, int32_t slot);
    void FreeLeftovers();

    CCamera* m_current = nullptr;
    CInstance* m_scriptInstance = nullptr;
    CCamera** m_table = nullptr;
    CCamera* m_viewCameras[kViewCameraSlots] = {};
    int32_t m_capacity = 0;
    int32_t m_roomDataBoundary = -1;
    int32_t m_lastFound = -1;
    CCamera* m_fallback = nullptr;
    // Destroyed while one of their scripts ran; out of the table.
    std::vector<CCamera*> m_leftovers;
};

extern CCameraManager g_CameraManager;
// Set when the game data is loaded; camera_set_default changes it.
extern int32_t g_DefaultCameraId;

// The acceptance test of the script setters, with the same error (false
// after raising it); other modules storing script values (layer scripts) use it.
bool ValidateScriptReference(const RValue& value, const char* builtin);

// The camera and view builtins.
void Camera_Init();
// The rooms' camera seams, the event passes' and the mouse mapping's camera
// matrices.
void Camera_Install();
