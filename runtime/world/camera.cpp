// Cameras and the camera manager: matrices, the follow step, camera scripts
// and the table's life over game data loads and rooms.
#include "runtime/world/camera.h"

#include <cmath>
#include <cstdio>

#include "runtime/core/chash.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc.h"
#include "runtime/core/instance.h"
#include "runtime/core/js_object.h"
#include "runtime/core/object.h"
#include "runtime/gfx/display.h"
#include "runtime/script/script.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/game_object.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"
#include "runtime/world/value_scope.h"

CCameraManager g_CameraManager;
// An id, not a slot pointer: RefreshViewCameras looks it up again each time. While it is -1
// nothing is found and view slot 0 becomes null.
int32_t g_DefaultCameraId = -1;

// The collector's stand-in for one camera: a permanent root while the camera
// lives, marking the camera's script values so stored methods stay alive.
class Camera_GCProxy : public QVObjectBase {
public:
    // The camera does not delete its proxy. Release clears m_camera and takes the root away, and
    // from then on the object's life is the collector's matter.
    explicit Camera_GCProxy(CCamera* camera) : QVObjectBase(0, VALUE_UNSET), m_camera(camera) {
        m_kind = OBJECT_KIND_CONTAINER;
        m_flags = 0;
        Register();
        GCRoots_AddPermanent(this);
    }
    bool Mark(uint32_t* bitmap, int bitmapSize) override {
        if (!QVObjectBase::Mark(bitmap, bitmapSize)) return false;
        // Null once Release has detached the camera; a mark that still reaches the proxy after
        // that touches no camera memory.
        if (m_camera) m_camera->MarkScripts();
        return true;
    }
    CCamera* m_camera;
};

namespace {

constexpr float kDegToRad = 0.017453292f;
// The farthest slot a camera may ask for; a save that names a larger id is
// not allowed to make the table that large.
constexpr int32_t kMaxCameraSlot = 1 << 20;

// A reference packs two halves into v64: the reference type in the upper 32 bits, the index in the
// lower 32.
bool IsScriptRefValue(const RValue& value) {
    return value.Kind() == VALUE_REF && uint32_t(value.v64 >> 32) == REFTYPE_SCRIPT;
}

bool IsMethodValue(const RValue& value) {
    return value.Kind() == VALUE_STRUCT && QVObjectBase::IsMethod(value.pObj);
}

// Accepted script values: a number, int32, int64 or bool (a script index, -1
// for none), a script reference, or a method.
bool IsScriptValue(const RValue& value) {
    switch (value.Kind()) {
        case VALUE_NUMBER:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            return true;
        default:
            return IsScriptRefValue(value) || IsMethodValue(value);
    }
}

// The script index of a non-method value; -1 for none.
int32_t ScriptIndex(const RValue& value) {
    // The cast to uint32_t drops the type half, so a reference to script 7 gives 7. Other values
    // go through the ordinary number conversion, and -1 stays -1.
    if (IsScriptRefValue(value)) return int32_t(uint32_t(value.v64));
    return RValue_ToInt32(&value);
}

bool Followable(const CInstance* instance) {
    return instance && !(instance->m_instanceFlags &
                         (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_AWAITING_MANAGED_DESTROY));
}

// The instance a target names: an object's first live instance (descendants'
// included, in joining order) or the live instance with that id.
CInstance* FindTarget(int32_t target) {
    if (target < 0) return nullptr;
    // The number's range decides its meaning: 0 to 99999 is an object index, 100000 and up an
    // instance id. An object with no followable instance gives null, and the camera then stays
    // where it is.
    if (target < 100000) {
        CObject* object = Object_FindByIndex(target);
        if (!object) return nullptr;
        for (CObjectListNode* node = object->m_allInstances.m_pFirst; node; node = node->m_pNext)
            if (Followable(node->m_pInstance)) return node->m_pInstance;
        return nullptr;
    }
    CInstance* instance = Instance_FindById(target);
    return Followable(instance) ? instance : nullptr;
}

// One axis of the follow: where the view's start goes so the point keeps
// the border from both edges (centred when the borders cannot both hold).
float FollowAxis(float point, float viewStart, float size, float border) {
    // With size 300 and border 200, 2 x 200 exceeds 300, so point 500 gives a start of 350. With
    // size 640, border 100 and start 0, point 600 passes the right border (700 > 640) and the
    // start becomes 60. Point 300 lies between the borders and leaves the start at 0.
    if (2.0f * border >= size) return point - size * 0.5f;
    if (viewStart > point - border) return point - border;
    if (point + border > viewStart + size) return point + border - size;
    return viewStart;
}

// Inside the room: never before 0, and a view larger than the room ends at
// the room's far edge (so it starts before 0).
float KeepInRoom(float start, float size, bool hasRoom, float roomSize) {
    // The far-edge test runs last and so wins over the clamp to 0: a view of 800 in a room of 640
    // starts at -160. Without a room only the clamp to 0 applies.
    if (start < 0.0f) start = 0.0f;
    if (hasRoom && start + size > roomSize) start = roomSize - size;
    return start;
}

// Moves at most speed towards the target: from 100 to 130 at speed 4 gives 104, and a remaining
// distance within the speed lands exactly on the target. A negative speed means no limit; 0 holds
// the view still on that axis.
float LimitSpeed(float target, float current, float speed) {
    if (speed < 0.0f) return target;
    if (current - target > speed) return current - speed;
    if (target - current > speed) return current + speed;
    return target;
}

}  // namespace

// ---- CCamera ----------------------------------------------------------------------------

CCamera::CCamera() {
    // Identity leaves m_projection.m[11] at 0, so the first RebuildView of a new camera takes the
    // orthographic path.
    for (Matrix* m :
         {&m_projection, &m_view, &m_viewProjection, &m_invProjection, &m_invView, &m_invViewProjection})
        Matrix_Identity(*m);
    m_beginScript = -1.0;
    m_endScript = -1.0;
    m_updateScript = -1.0;
}

CCamera::~CCamera() {
    Release();
}

// Runs from the destructor and also earlier, from DestroyCamera and ReleaseAll, so a second call
// must do no harm: the proxy is null by then. The proxy loses its camera pointer before its root,
// which keeps a later mark away from a deleted camera.
void CCamera::Release() {
    if (m_proxy) {
        m_proxy->m_camera = nullptr;
        GCRoots_RemovePermanent(m_proxy);
        m_proxy = nullptr;
    }
    m_beginScript.SetUndefined();
    m_endScript.SetUndefined();
    m_updateScript.SetUndefined();
}

void CCamera::MarkScripts() {
    RValue_PushGrey(&m_beginScript);
    RValue_PushGrey(&m_endScript);
    RValue_PushGrey(&m_updateScript);
}

// Everything derived from both matrices is made here, so SetViewMat and SetProjMat must each end
// with it. When both are set in turn, the first call combines the new matrix with the old other
// one and the second call puts that right.
void CCamera::Recombine() {
    Matrix_Multiply(m_viewProjection, m_view, m_projection);
    m_invViewProjection = m_viewProjection;
    Matrix_Invert(m_invViewProjection);
    UpdateMatrixFlag();
}

void CCamera::SetViewMat(const float m[16]) {
    for (int i = 0; i < 16; ++i) m_view.m[i] = m[i];
    m_invView = m_view;
    Matrix_Invert(m_invView);
    Recombine();
}

void CCamera::SetProjMat(const float m[16]) {
    for (int i = 0; i < 16; ++i) m_projection.m[i] = m[i];
    m_invProjection = m_projection;
    Matrix_Invert(m_invProjection);
    Recombine();
}

void CCamera::GetViewMat(float out[16]) const {
    for (int i = 0; i < 16; ++i) out[i] = m_view.m[i];
}
void CCamera::GetProjMat(float out[16]) const {
    for (int i = 0; i < 16; ++i) out[i] = m_projection.m[i];
}
void CCamera::GetViewProjMat(float out[16]) const {
    for (int i = 0; i < 16; ++i) out[i] = m_viewProjection.m[i];
}
void CCamera::GetInvViewProjMat(float out[16]) const {
    for (int i = 0; i < 16; ++i) out[i] = m_invViewProjection.m[i];
}

// The comparisons are exact, so the flag is 1 only when each of these terms is precisely zero. A
// perspective projection, which this file recognises by a non-zero m[11], always gives 0.
void CCamera::UpdateMatrixFlag() {
    const float* p = m_projection.m;
    const float* v = m_view.m;
    bool plain = p[1] == 0.0f && p[2] == 0.0f && p[4] == 0.0f && p[6] == 0.0f && p[8] == 0.0f &&
                 p[9] == 0.0f && p[11] == 0.0f && v[2] == 0.0f && v[6] == 0.0f;
    m_matrixFlag = plain ? 1 : 0;
}

namespace {
// Eye and target share x and y, so the camera looks straight along z and the angle turns only the
// up vector: 0 degrees gives (0, 1, 0), 90 degrees gives about (-1, 0, 0).
void LookAt(Matrix& out, float cx, float cy, float eyeZ, float angle) {
    float a = angle * kDegToRad;
    float eye[3] = {cx, cy, eyeZ};
    float target[3] = {cx, cy, 0.0f};
    float up[3] = {std::sin(-a), std::cos(-a), 0.0f};
    Matrix_Build_LookAt(out, eye, target, up);
}
}  // namespace

// From an eye at z -16000, the depth range 0 to 32000 covers z from -16000 to 16000, with the
// plane z = 0 in the middle. Takes the centre of the view, not its corner.
void CCamera::BuildOrthoView(float centreX, float centreY) {
    Matrix view, projection;
    LookAt(view, centreX, centreY, -16000.0f, m_angle);
    Matrix_Build_Projection_Ortho(projection, m_viewWidth, m_viewHeight, 0.0f, 32000.0f);
    SetViewMat(view.m);
    SetProjMat(projection.m);
    m_viewDirty = 0;
}

// The eye stands one view width away from z = 0, and the projection is 1 wide at distance 1, so
// that plane shows the view at its own size. A 640 by 480 view puts the eye at -640 and passes a
// height of -0.75. The width must not be 0, as it divides the height.
void CCamera::BuildPerspectiveView(float centreX, float centreY) {
    Matrix view, projection;
    LookAt(view, centreX, centreY, -m_viewWidth, m_angle);
    Matrix_Build_Projection_Perspective(projection, 1.0f, -m_viewHeight / m_viewWidth, 1.0f, 32000.0f);
    SetViewMat(view.m);
    SetProjMat(projection.m);
    m_viewDirty = 0;
}

void CCamera::RebuildView() {
    float cx = m_viewX + m_viewWidth * 0.5f, cy = m_viewY + m_viewHeight * 0.5f;
    // The present projection decides the kind: m[11] is 0 for an orthographic one, so a rebuild
    // keeps a perspective camera in perspective. The projection itself is made anew from the view
    // size, replacing one set through SetProjMat.
    if (m_projection.m[11] == 0.0f)
        BuildOrthoView(cx, cy);
    else
        BuildPerspectiveView(cx, cy);
}

void CCamera::Apply() {
    // Changed view values reach the matrices only through a rebuild, and both calls below read the
    // matrices.
    if (m_viewDirty) RebuildView();
    GR_Set_View_From_Matrices(m_view, m_projection, &m_invView, &m_invViewProjection);
    // Render targets keep row 0 at the top, so the projection is turned over
    // on y as it goes to the renderer.
    Matrix flip, flipped;
    Matrix_Identity(flip);
    flip.m[5] = -1.0f;
    // The turned matrix is a local copy; m_projection and its inverses stay unturned for the
    // getters and for the next Apply.
    Matrix_Multiply(flipped, m_projection, flip);
    Graphics::SetMatrices(nullptr, &m_view, &flipped);
}

void CCamera::Update() {
    // Taken before the script runs, because DestroyCamera sets m_id to -1 on a camera whose script
    // is still running. The comparison afterwards notices that, and the table lookup confirms that
    // this camera still owns its slot.
    const int32_t id = m_id;
    bool scripted = RunScript(m_updateScript);
    // The update script may have destroyed this camera; it is then kept
    // (released, out of the table) until no script of it runs.
    if (m_id != id || g_CameraManager.At(id) != this) return;
    // A camera with an update script is not moved by the follow step, even when it has a target;
    // the script's changes reach the matrices through the dirty check at the end.
    if (!scripted) {
        if (CInstance* instance = FindTarget(m_target)) {
            if (instance->m_instanceFlags & INSTANCE_BBOX_DIRTY) instance->ComputeBoundingBox();
            // Whole coordinates keep the follow point off fractions: 10.7 becomes 10 and -0.5
            // becomes -1.
            float px = std::floor(instance->m_x), py = std::floor(instance->m_y);
            float w = m_viewWidth, h = m_viewHeight;
            float nx = FollowAxis(px, m_viewX, w, m_borderX);
            float ny = FollowAxis(py, m_viewY, h, m_borderY);
            const CRoom* room = g_pCurrentRoom;
            nx = KeepInRoom(nx, w, room != nullptr, room ? float(room->m_width) : 0.0f);
            ny = KeepInRoom(ny, h, room != nullptr, room ? float(room->m_height) : 0.0f);
            // The speed limit comes after the room limits, so a view that starts outside the room
            // glides back at its speed instead of jumping, and can stay partly outside for several
            // steps.
            nx = LimitSpeed(nx, m_viewX, m_speedX);
            ny = LimitSpeed(ny, m_viewY, m_speedY);
            m_viewX = nx, m_viewY = ny;
            float cx = nx + w * 0.5f, cy = ny + h * 0.5f;
            if (m_projection.m[11] == 0.0f)
                BuildOrthoView(cx, cy);
            else
                BuildPerspectiveView(cx, cy);
        }
    }
    // Does nothing after a follow step, as both builders clear the flag.
    if (m_viewDirty) RebuildView();
}

bool CCamera::RunScript(const RValue& script) {
    bool method = IsMethodValue(script);
    // False tells Update that no script took over, so the follow step may run. Unset or unsuitable
    // values and an index of -1 end here.
    if (!method && (!IsScriptValue(script) || ScriptIndex(script) == -1)) return false;
    // The value may be replaced by the script it runs: call a copy.
    RValue callee = script;
    ValueScope<int32_t> eventObject(g_EventObject, m_id);
    CInstance* self = g_CameraManager.GetScriptInstance();
    // While the depth is above 0, DestroyCamera and ReleaseAll set the camera aside instead of
    // deleting it, which keeps this pointer valid if the script destroys its own camera. The Leave
    // destructor lowers the count on every way out, an exception included.
    ++m_scriptDepth;
    struct Leave {
        CCamera* camera;
        ~Leave() { g_CameraManager.LeaveScript(camera); }
    } leave{this};
    RValue result;
    if (method) {
        JS_CallValue(self, &result, &callee, 0, nullptr);
    } else if (self) {
        // A plain script needs the manager's script instance and is passed over while there is
        // none. The result is true in that case too, so Update does not follow.
        Script_Perform(ScriptIndex(callee), self, self, 0, &result, nullptr);
    }
    return true;
}

bool ValidateScriptReference(const RValue& value, const char* builtin) {
    if (IsScriptValue(value)) return true;
    char text[160];
    std::snprintf(text, sizeof text, "%s :: invalid script reference", builtin);
    Error_ReportText(text);
    return false;
}

// A rejected value leaves the slot as it was. The first method stored creates the proxy, and it
// must exist before the copy because it is what marks the slots. Plain indexes need no proxy; once
// made, it stays until Release.
void CCamera::SetScript(RValue& slot, const RValue& value, const char* builtin) {
    if (!ValidateScriptReference(value, builtin)) return;
    if (IsMethodValue(value) && !m_proxy) m_proxy = new Camera_GCProxy(this);
    if (m_proxy) {
        GCRootsScope writer(m_proxy);
        RValue_Copy(&slot, &value);
    } else {
        RValue_Copy(&slot, &value);
    }
}

// The numbering 0 to 5 is the order RestoreMatrices reads its array in, so both must change
// together.
const Matrix& CCamera::SavedMatrix(int which) const {
    switch (which) {
        case 0:
            return m_projection;
        case 1:
            return m_view;
        case 2:
            return m_viewProjection;
        case 3:
            return m_invProjection;
        case 4:
            return m_invView;
        default:
            return m_invViewProjection;
    }
}

// Takes all six as given, inverses included, without multiplying or inverting again.
void CCamera::RestoreMatrices(const Matrix (&matrices)[kSavedMatrices]) {
    m_projection = matrices[0];
    m_view = matrices[1];
    m_viewProjection = matrices[2];
    m_invProjection = matrices[3];
    m_invView = matrices[4];
    m_invViewProjection = matrices[5];
}

// Identity and behaviour stay this camera's own: the id, target, speeds, borders and scripts are
// not copied.
void CCamera::CopyViewFrom(const CCamera& other) {
    m_projection = other.m_projection;
    m_view = other.m_view;
    m_viewProjection = other.m_viewProjection;
    m_invProjection = other.m_invProjection;
    m_invView = other.m_invView;
    m_invViewProjection = other.m_invViewProjection;
    m_viewX = other.m_viewX, m_viewY = other.m_viewY;
    m_viewWidth = other.m_viewWidth, m_viewHeight = other.m_viewHeight;
    m_angle = other.m_angle;
}

// ---- CCameraManager ---------------------------------------------------------------------

CCamera* CCameraManager::At(int32_t slot) const {
    // Any slot outside the table gives null, so callers may pass -1, as m_lastFound often is,
    // without a test.
    return slot >= 0 && slot < m_capacity ? m_table[slot] : nullptr;
}

void CCameraManager::Grow(int32_t capacity) {
    if (capacity <= m_capacity) return;
    // The trailing parentheses set every new slot to null, which the searches for a free slot rely
    // on. Only pointers move, so camera addresses held elsewhere stay valid.
    CCamera** table = new CCamera*[size_t(capacity)]();
    for (int32_t i = 0; i < m_capacity; ++i) table[i] = m_table[i];
    delete[] m_table;
    m_table = table;
    m_capacity = capacity;
}

void CCameraManager::Place(CCamera* camera, int32_t slot) {
    m_table[slot] = camera;
    camera->m_id = slot;
    m_lastFound = slot;
}

CCamera* CCameraManager::GetCamera(int32_t id) {
    // m_lastFound is a guess checked against the id, so a stale value costs a search but cannot
    // give the wrong camera.
    if (CCamera* last = At(m_lastFound); last && last->m_id == id) return last;
    for (CCamera* camera : m_viewCameras)
        if (camera && camera->m_id == id) return camera;
    if (id == -1) return nullptr;
    for (int32_t i = 0; i < m_capacity; ++i) {
        if (m_table[i] && m_table[i]->m_id == id) {
            m_lastFound = i;
            return m_table[i];
        }
    }
    return nullptr;
}

// Unlike GetCamera it passes over the view slots, since the caller needs a place in the table.
int32_t CCameraManager::FindIndex(int32_t id) {
    if (id == -1) return -1;
    if (CCamera* last = At(m_lastFound); last && last->m_id == id) return m_lastFound;
    for (int32_t i = 0; i < m_capacity; ++i) {
        if (m_table[i] && m_table[i]->m_id == id) {
            m_lastFound = i;
            return i;
        }
    }
    return -1;
}

void CCameraManager::SetCurrentCamera(int32_t id) {
    m_current = GetCamera(id);
}

CCamera* CCameraManager::GetDefaultCamera() {
    // Made on first use. DestroyCamera and ReleaseAll clear the pointer, so the next call makes a
    // new one.
    if (!m_fallback) m_fallback = CreateCamera();
    return m_fallback;
}

CCamera* CCameraManager::CreateCamera() {
    FreeLeftovers();
    CCamera* camera = new CCamera;
    if (m_capacity == 0) Grow(1);
    // Slots below the boundary are not handed out here, even when empty. With boundary 4 and a
    // full table of 4, the loop finds nothing, the table grows to 8 and the camera takes slot 4.
    for (int32_t i = m_roomDataBoundary < 0 ? 0 : m_roomDataBoundary; i < m_capacity; ++i) {
        if (!m_table[i]) {
            Place(camera, i);
            return camera;
        }
    }
    int32_t slot = m_capacity;
    Grow(m_capacity * 2);
    Place(camera, slot);
    return camera;
}

// On true the table owns the camera; on false the caller still does. Index -1 takes the first free
// slot as CreateCamera does, while an explicit index ignores the boundary.
bool CCameraManager::AddCamera(CCamera* camera, int32_t index) {
    if (index == -1) {
        FreeLeftovers();
        if (m_capacity == 0) Grow(1);
        for (int32_t i = m_roomDataBoundary < 0 ? 0 : m_roomDataBoundary; i < m_capacity; ++i) {
            if (!m_table[i]) {
                Place(camera, i);
                return true;
            }
        }
        int32_t slot = m_capacity;
        Grow(m_capacity * 2);
        Place(camera, slot);
        return true;
    }
    if (index < 0 || index > kMaxCameraSlot) return false;
    if (index >= m_capacity) {
        int32_t capacity = m_capacity * 2;
        // Doubling serves near indexes and the margin of 16 far ones: from capacity 8, index 10
        // gives 16 and index 40 gives 56.
        if (capacity <= index) capacity = index + 16;
        Grow(capacity);
    }
    // A camera already in the slot is destroyed first, which also clears pointers to it in the
    // view slots, m_current and m_fallback.
    if (m_table[index]) DestroyCamera(m_table[index]->m_id);
    m_table[index] = camera;
    camera->m_id = index;
    return true;
}

CCamera* CCameraManager::CreateFromView(const CView& view) {
    CCamera* camera = CreateCamera();
    camera->m_viewX = view.xview;
    camera->m_viewY = view.yview;
    camera->m_viewWidth = view.wview;
    camera->m_viewHeight = view.hview;
    camera->m_speedX = float(view.hspeed);
    camera->m_speedY = float(view.vspeed);
    camera->m_borderX = float(view.hborder);
    camera->m_borderY = float(view.vborder);
    camera->m_target = view.object;
    camera->m_angle = 0.0f;
    // Building at once gives the camera valid matrices before its first Update.
    camera->BuildOrthoView(camera->m_viewX + camera->m_viewWidth * 0.5f,
                           camera->m_viewY + camera->m_viewHeight * 0.5f);
    return camera;
}

CCamera* CCameraManager::CloneCamera(int32_t id) {
    CCamera* source = GetCamera(id);
    if (!source) return nullptr;
    // The source pointer survives a growth of the table here, since growing moves pointers and not
    // cameras.
    CCamera* copy = CreateCamera();
    copy->m_viewX = source->m_viewX, copy->m_viewY = source->m_viewY;
    copy->m_viewWidth = source->m_viewWidth, copy->m_viewHeight = source->m_viewHeight;
    copy->m_speedX = source->m_speedX, copy->m_speedY = source->m_speedY;
    copy->m_borderX = source->m_borderX, copy->m_borderY = source->m_borderY;
    copy->m_angle = source->m_angle;
    copy->m_target = source->m_target;
    // The setters, not plain assignment, give the copy its own proxy when a script is a method.
    copy->SetBeginScript(source->m_beginScript);
    copy->SetEndScript(source->m_endScript);
    copy->SetUpdateScript(source->m_updateScript);
    copy->SetViewMat(source->m_view.m);
    copy->SetProjMat(source->m_projection.m);
    // Marks the copy for removal by ClearRoomCameras, unless it belongs to a persistent room.
    copy->m_roomCopy = 1;
    copy->m_persistentRoom = source->m_persistentRoom;
    return copy;
}

void CCameraManager::DestroyCamera(int32_t id) {
    if (id == -1) return;
    int32_t slot = FindIndex(id);
    if (slot < 0) return;
    CCamera* camera = m_table[slot];
    // Every pointer the manager keeps to this camera must be cleared before the delete below.
    if (m_current == camera) m_current = nullptr;
    if (m_fallback == camera) m_fallback = nullptr;
    // Without a room the view slots are not refreshed: forget this one here.
    for (CCamera*& view : m_viewCameras)
        if (view == camera) view = nullptr;
    camera->Release();
    m_table[slot] = nullptr;
    if (m_lastFound == slot) m_lastFound = -1;
    // A camera whose own script is running is freed once the script returns.
    if (camera->m_scriptDepth > 0) {
        camera->m_id = -1;
        m_leftovers.push_back(camera);
    } else {
        delete camera;
    }
    RefreshViewCameras();
}

void CCameraManager::LeaveScript(CCamera* camera) {
    // Frees nothing, because Update still reads the camera after its script returns. The delete
    // waits for a later FreeLeftovers.
    --camera->m_scriptDepth;
}

void CCameraManager::FreeLeftovers() {
    for (size_t i = 0; i < m_leftovers.size();) {
        if (m_leftovers[i]->m_scriptDepth > 0) {
            ++i;
            continue;
        }
        delete m_leftovers[i];
        // The index stays put, as the next entry has moved into this place.
        m_leftovers.erase(m_leftovers.begin() + std::ptrdiff_t(i));
    }
}

void CCameraManager::RefreshViewCameras() {
    const CRoom* room = g_pCurrentRoom;
    if (!room) return;
    int32_t slot = FindIndex(g_DefaultCameraId);
    // Entry 0 is the default camera and entries 1 to 8 are the room's views, so view 2 is entry 3.
    // An id that matches no camera leaves null.
    m_viewCameras[0] = At(slot);
    for (int v = 0; v < 8; ++v) {
        int32_t id = room->m_views[v].cameraId;
        m_viewCameras[1 + v] = nullptr;
        if (id == -1) continue;
        for (int32_t i = 0; i < m_capacity; ++i)
            if (m_table[i] && m_table[i]->m_id == id) m_viewCameras[1 + v] = m_table[i];
    }
}

void CCameraManager::MakeScriptInstance() {
    if (!m_scriptInstance) {
        m_scriptInstance = new CInstance(0.0f, 0.0f, 0, g_InternalObjectIndex, false);
        // The collector's pointer and the manager's must be set and cleared together; the instance
        // is kept until ClearRoomCameras or ReleaseAll.
        g_GCHeldCameraObject = m_scriptInstance;
    }
    RefreshViewCameras();
}

void CCameraManager::ClearRoomCameras() {
    // The collector frees the instance once nothing holds it.
    m_scriptInstance = nullptr;
    g_GCHeldCameraObject = nullptr;
    for (int32_t i = m_roomDataBoundary < 0 ? 0 : m_roomDataBoundary; i < m_capacity; ++i) {
        CCamera* camera = m_table[i];
        if (camera && camera->m_roomCopy && !camera->m_persistentRoom) DestroyCamera(camera->m_id);
    }
    // Must follow the loop, because each DestroyCamera fills the view slots again from the current
    // room.
    for (CCamera*& view : m_viewCameras) view = nullptr;
    FreeLeftovers();
}

void CCameraManager::DestroyAll() {
    for (int32_t i = 0; i < m_capacity; ++i)
        if (m_table[i]) DestroyCamera(m_table[i]->m_id);
}

// Empties the table directly, without the search and view refresh of DestroyCamera, and also drops
// the script instance and the boundary. The table keeps its capacity, and new cameras start again
// from slot 0.
void CCameraManager::ReleaseAll() {
    for (int32_t i = 0; i < m_capacity; ++i) {
        CCamera* camera = m_table[i];
        if (!camera) continue;
        m_table[i] = nullptr;
        camera->Release();
        if (camera->m_scriptDepth > 0) {
            camera->m_id = -1;
            m_leftovers.push_back(camera);
        } else {
            delete camera;
        }
    }
    for (CCamera*& view : m_viewCameras) view = nullptr;
    m_current = nullptr;
    m_scriptInstance = nullptr;
    g_GCHeldCameraObject = nullptr;
    m_fallback = nullptr;
    m_lastFound = -1;
    m_roomDataBoundary = -1;
    FreeLeftovers();
}
