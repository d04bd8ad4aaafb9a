// The cameras' wiring: the builtin module, the cameras made from the game
// data's room views and copied for running rooms, the cameras' part of room
// start and end, and the camera matrices that the event passes and the mouse
// mapping read.
#include "runtime/data/game_image.h"
#include "runtime/gfx/display.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/window/view_mapping.h"
#include "runtime/world/camera.h"
#include "runtime/world/event_passes.h"
#include "runtime/world/room.h"
#include "runtime/world/room_services.h"
#include "runtime/world/run_world.h"

namespace {

// A camera whose view a script changed is brought up to date before its
// matrices are read: the view events run its follow step, the mouse mapping
// only rebuilds its matrices.
CCamera* Followed(int32_t id) {
    CCamera* camera = g_CameraManager.GetCamera(id);
    if (camera && camera->IsAutoBuilt()) camera->Update();
    return camera;
}
CCamera* Rebuilt(int32_t id) {
    CCamera* camera = g_CameraManager.GetCamera(id);
    if (camera && camera->IsAutoBuilt()) camera->RebuildView();
    return camera;
}

void GameDataReset() {
    g_CameraManager.ReleaseAll();
    g_DefaultCameraId = -1;
    if (g_NewGameModel) g_DefaultCameraId = g_CameraManager.CreateCamera()->GetID();
}

void RoomEnd(CRoom* room) {
    if (!g_NewGameModel) return;
    for (const CView& view : room->m_views)
        if (CCamera* camera = g_CameraManager.GetCamera(view.cameraId))
            camera->m_persistentRoom = room->m_persistent;
    g_CameraManager.ClearRoomCameras();
}

}  // namespace

void Camera_Install() {
    g_GraphicsServices.plainView = [] {
        const CCamera* camera = g_NewGameModel ? g_CameraManager.GetCurrentCamera() : nullptr;
        return !camera || camera->GetMatrixFlag();
    };

    RoomServices& rooms = g_RoomServices;
    rooms.cameraFromView = [](const CView& view) { return g_CameraManager.CreateFromView(view)->GetID(); };
    rooms.cloneCamera = [](int32_t id) {
        CCamera* copy = g_CameraManager.CloneCamera(id);
        return copy ? copy->GetID() : -1;
    };

    RunWorld& w = g_RunWorld;
    w.camerasGameDataReset = GameDataReset;
    w.camerasRoomDataLoaded = [] { g_CameraManager.MarkRoomDataBoundary(); };
    w.camerasRelease = [] {
        g_CameraManager.ReleaseAll();
        g_DefaultCameraId = -1;
    };
    w.roomStartCameras = [](CRoom*) {
        if (g_NewGameModel) g_CameraManager.MakeScriptInstance();
    };
    w.roomEndCameras = RoomEnd;
    w.roomKeepViewCameras = [](CRoom* room) {
        for (const CView& view : room->m_views)
            if (CCamera* camera = g_CameraManager.GetCamera(view.cameraId)) camera->m_roomCopy = 0;
    };

    g_EventPassServices.cameraInvViewProj = [](int32_t id, float out[16]) {
        CCamera* camera = Followed(id);
        if (!camera) return false;
        camera->GetInvViewProjMat(out);
        return true;
    };
    g_ViewMappingInputs.cameraInverseViewProjection = [](int32_t id) -> const float* {
        CCamera* camera = Rebuilt(id);
        return camera ? camera->InvViewProjMatrix().m : nullptr;
    };
    g_ViewMappingInputs.cameraViewProjection = [](int32_t id) -> const float* {
        CCamera* camera = Rebuilt(id);
        return camera ? camera->ViewProjMatrix().m : nullptr;
    };
}
