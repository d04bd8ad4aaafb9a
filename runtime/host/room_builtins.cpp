/*
 * Lets scripts read and edit room definitions. The routines turn their arguments into a room, and
 * for views into one view slot of it, then read or write the definition or pass an index on to the
 * room table. RoomArgument and ViewArgument give null when nothing matches, and the setters then
 * store nothing while the getters give a neutral result. A live copy made earlier does not follow
 * these edits, since Run_StartRoom copies the definition only when the room has no live copy.
 */
#include "runtime/host/room_builtins.h"

#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/gfx/builtin_values.h"
#include "runtime/host/room_table.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/world/room.h"

namespace {

// Bounds the index into CRoom::m_views, so that array must hold at least this many entries.
constexpr int kViews = 8;

// A room argument: a reference or an index inside the room table (else the
// reference error, unless quiet); null for an empty slot or a quiet miss.
CRoom* RoomArgument(RValue* args, int position, bool quiet = false) {
    return Room_GetByIndex(QVGetRefIndex(args, position, REFTYPE_ROOM, Room_Count(), nullptr, quiet));
}

// View numbers outside 0..7 name no view.
CView* ViewArgument(CRoom* room, RValue* args, int position) {
    // A missing room passes straight through, so callers can nest RoomArgument in the call and
    // test a single pointer.
    if (!room) return nullptr;
    int32_t view = QVGetInt32(args, position);
    return view >= 0 && view < kViews ? &room->m_views[view] : nullptr;
}

// The old content is released before v64 is overwritten, or a heap value held by the result would
// be lost. The type fills the upper 32 bits and the id the lower; the cast to uint32_t keeps -1 as
// 0xFFFFFFFF in its half instead of sign-extending over the type.
void InstanceReference(RValue& result, int32_t id) {
    result.ReleaseIfHeap();
    result.v64 = int64_t((uint64_t(REFTYPE_INSTANCE) << 32) | uint32_t(id));
    result.flags = 0;
    result.kind = VALUE_REF;
}

BUILTIN_ROUTINE(F_RoomExists) {
    result = RoomArgument(args, 0, true) != nullptr;
}
BUILTIN_ROUTINE(F_RoomGetName) {
    int32_t index = QVGetRefIndex(args, 0, REFTYPE_ROOM, Room_Count(), nullptr, true);
    RValue_SetString(&result, Room_GetName(index));
}
BUILTIN_ROUTINE(F_RoomSetWidth) {
    CRoom* room = RoomArgument(args, 0);
    // The value argument is read even when the room is missing; just the store depends on the
    // room.
    int32_t width = QVGetInt32(args, 1);
    if (room) room->m_width = width;
}
BUILTIN_ROUTINE(F_RoomSetHeight) {
    CRoom* room = RoomArgument(args, 0);
    int32_t height = QVGetInt32(args, 1);
    if (room) room->m_height = height;
}
BUILTIN_ROUTINE(F_RoomSetCaption) {
    CRoom* room = RoomArgument(args, 0);
    const char* caption = QVGetString(args, 1);
    if (room) room->m_caption = caption ? caption : "";
}
BUILTIN_ROUTINE(F_RoomSetPersistent) {
    CRoom* room = RoomArgument(args, 0);
    bool persistent = QVGetBool(args, 1);
    if (room) room->m_persistent = persistent;
}
BUILTIN_ROUTINE(F_RoomSetBackgroundColour) {
    CRoom* room = RoomArgument(args, 0);
    uint32_t colour = uint32_t(QVGetInt32(args, 1));
    bool show = QVGetBool(args, 2);
    if (!room) return;
    room->m_backgroundColour = colour;
    room->m_showColour = show;
}
BUILTIN_ROUTINE(F_RoomSetViewEnabled) {
    CRoom* room = RoomArgument(args, 0);
    bool enabled = QVGetBool(args, 1);
    if (room) room->m_enableViews = enabled;
}
BUILTIN_ROUTINE(F_RoomSetViewport) {
    CView* view = ViewArgument(RoomArgument(args, 0), args, 1);
    // Unlike the other setters, this one leaves its remaining arguments unread when there is no
    // view to fill.
    if (!view) return;
    view->visible = QVGetBool(args, 2);
    view->xport = QVGetInt32(args, 3);
    view->yport = QVGetInt32(args, 4);
    view->wport = QVGetInt32(args, 5);
    view->hport = QVGetInt32(args, 6);
}
// The result is visible as 0 or 1, then x, y, width and height. A visible 640 by 360 port at the
// origin gives 1, 0, 0, 640, 360; a missing view gives five zeros.
BUILTIN_ROUTINE(F_RoomGetViewport) {
    double values[5] = {0, 0, 0, 0, 0};
    if (const CView* view = ViewArgument(RoomArgument(args, 0), args, 1)) {
        values[0] = view->visible ? 1 : 0;
        values[1] = view->xport;
        values[2] = view->yport;
        values[3] = view->wport;
        values[4] = view->hport;
    }
    GfxResult_Reals(result, values, 5);
}
BUILTIN_ROUTINE(F_RoomSetCamera) {
    CView* view = ViewArgument(RoomArgument(args, 0), args, 1);
    int32_t camera = QVGetInt32(args, 2);
    if (view) view->cameraId = camera;
}
BUILTIN_ROUTINE(F_RoomGetCamera) {
    const CView* view = ViewArgument(RoomArgument(args, 0), args, 1);
    result = double(view ? view->cameraId : -1);
}
BUILTIN_ROUTINE(F_RoomAdd) {
    result = double(Room_Add());
}
BUILTIN_ROUTINE(F_RoomDuplicate) {
    int32_t index = QVGetRefIndex(args, 0, REFTYPE_ROOM, Room_Count(), nullptr, false);
    result = double(Room_Duplicate(index));
}
BUILTIN_ROUTINE(F_RoomAssign) {
    int32_t target = QVGetRefIndex(args, 0, REFTYPE_ROOM, Room_Count(), nullptr, false);
    int32_t source = QVGetRefIndex(args, 1, REFTYPE_ROOM, Room_Count(), nullptr, false);
    if (!Room_Assign(target, source)) Error_Report("Error assigning a room.");
}
BUILTIN_ROUTINE(F_RoomInstanceAdd) {
    CRoom* room = RoomArgument(args, 0);
    float x = QVGetFloat(args, 1);
    float y = QVGetFloat(args, 2);
    int32_t object = QVGetRef(args, 3, REFTYPE_OBJECT, false);
    // Without a room the script still receives an instance reference, one that carries the id -1.
    InstanceReference(result, room ? room->AddInstanceRecord(x, y, object) : -1);
}
BUILTIN_ROUTINE(F_RoomInstanceClear) {
    if (CRoom* room = RoomArgument(args, 0)) room->FreeInstanceRecords();
}

// The positions a routine reads must stay below its argc: F_RoomSetViewport reads 0 to 6, so its
// row says 7.
struct RoomBuiltin {
    const char* name;
    TRoutine routine;
    int32_t argc;
};

// In the resource module's order.
const RoomBuiltin kRoomBuiltins[] = {
    {"room_exists", F_RoomExists, 1},
    {"room_get_name", F_RoomGetName, 1},
    {"room_set_width", F_RoomSetWidth, 2},
    {"room_set_height", F_RoomSetHeight, 2},
    {"room_set_caption", F_RoomSetCaption, 2},
    {"room_set_persistent", F_RoomSetPersistent, 2},
    {"room_set_background_color", F_RoomSetBackgroundColour, 3},
    {"room_set_background_colour", F_RoomSetBackgroundColour, 3},
    {"room_set_viewport", F_RoomSetViewport, 7},
    {"room_get_viewport", F_RoomGetViewport, 2},
    {"room_set_view_enabled", F_RoomSetViewEnabled, 2},
    {"room_add", F_RoomAdd, 0},
    {"room_duplicate", F_RoomDuplicate, 1},
    {"room_assign", F_RoomAssign, 2},
    {"room_instance_add", F_RoomInstanceAdd, 4},
    {"room_instance_clear", F_RoomInstanceClear, 1},
    {"room_get_camera", F_RoomGetCamera, 2},
    {"room_set_camera", F_RoomSetCamera, 3},
};

}  // namespace

void RoomBuiltins_Register() {
    for (const RoomBuiltin& b : kRoomBuiltins) Code_Function_Add(b.name, b.routine, b.argc, 0);
}
