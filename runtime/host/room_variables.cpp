// The builtin variables of the rooms: the current room and the room order,
// the current room's size, caption, speed and persistence, its eight
// background slots and eight views, and its active instances. None of them
// is per instance. Without a current room the getters answer -1 (and the
// instance ids -4) and the setters do nothing.
#include "runtime/host/room_variables.h"

#include <cmath>

#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/value.h"
#include "runtime/data/game_image.h"
#include "runtime/gfx/background.h"
#include "runtime/host/game_builtins.h"
#include "runtime/host/room_table.h"
#include "runtime/host/run_tick.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/game_variables.h"
#include "runtime/script/script.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

namespace {

// Bounds both the background and the view indices, so m_backgrounds and m_views of a room must
// each hold at least this many entries.
constexpr int kSlots = 8;

// Read afresh by each accessor and not kept between calls, because the current room can change or
// be null. Callers test the result before using it.
CRoom* Room() {
    return g_pCurrentRoom;
}

// Bends a bad script index to slot 0 instead of failing: 7 stays 7, while 8 and -1 both give 0.
// Reads and writes go through it alike, so an access with index 8 works on slot 0.
int Slot(int arrayIndex) {
    return arrayIndex >= 0 && arrayIndex < kSlots ? arrayIndex : 0;
}

bool Number(RValue* result, double value) {
    // The old value goes first: once the payload and kind are overwritten, nothing would tell that
    // a heap value was held here, and it could no longer be released.
    result->ReleaseIfHeap();
    result->val = value;
    result->flags = 0;
    result->kind = VALUE_NUMBER;
    return true;
}

// Packs a typed reference into one 64-bit payload: REFTYPE_ROOM in the upper half, the room index
// in the lower.
bool RoomReference(RValue* result, int32_t index) {
    result->ReleaseIfHeap();
    // The index passes through uint32_t so that a negative one is not sign-extended over the type:
    // -1 fills only the lower half, as 0xFFFFFFFF, and the upper half still says room.
    result->v64 = (int64_t)(((uint64_t)REFTYPE_ROOM << 32) | (uint32_t)index);
    result->flags = 0;
    result->kind = VALUE_REF;
    return true;
}

bool Switch(RValue* value) {
    // The value is rounded before the comparison: 0.7 becomes 1 and is true, 0.3 becomes 0 and is
    // false, and so is every negative number.
    return BuiltinVariable_Round(BuiltinVariable_ReadReal(value)) > 0.5;
}

// Points into the room's own array, so the room must not be null and the pointer is good only
// while that room lives. Being plain functions, this and ViewSlot can be passed to the field
// templates below.
RoomBackground* BackgroundSlot(CRoom* room, int arrayIndex) { return &room->m_backgrounds[Slot(arrayIndex)]; }
CView* ViewSlot(CRoom* room, int arrayIndex) { return &room->m_views[Slot(arrayIndex)]; }

// Field access of one slot kind: the getter answers noRoom without a room.
template <typename SlotT, typename Field>
bool GetSlotField(int arrayIndex, RValue* result, SlotT* (*slot)(CRoom*, int), Field SlotT::*field,
                  double noRoom = -1) {
    CRoom* room = Room();
    // Must come before the slot call, which dereferences the room.
    if (!room) return Number(result, noRoom);
    // The cast lets one body serve bool, integer and float fields; a bool reads as 0 or 1.
    return Number(result, (double)(slot(room, arrayIndex)->*field));
}

// Setters by field type: bytes switch at 0.5 after rounding, integers round,
// floats store the number in single precision.
void Store(bool* field, RValue* value) { *field = Switch(value); }
void Store(int32_t* field, RValue* value) { *field = BuiltinVariable_RoundInt(value); }
// A script may read back a slightly different number than it wrote: 0.1 comes back as about
// 0.10000000149.
void Store(float* field, RValue* value) { *field = (float)BuiltinVariable_ReadReal(value); }

// The field's type picks the Store overload at compile time, so a field that is not bool, int32_t
// or float does not compile until it gets an overload of its own.
template <typename SlotT, typename Field>
bool SetSlotField(int arrayIndex, RValue* value, SlotT* (*slot)(CRoom*, int), Field SlotT::*field) {
    CRoom* room = Room();
    // Without a room the value is not even converted, and the write still counts as done.
    if (room) Store(&(slot(room, arrayIndex)->*field), value);
    return true;
}

// The size of the background asset the slot names; 0 without one (or without a room).
bool BackgroundSize(int arrayIndex, RValue* result, bool width) {
    CRoom* room = Room();
    const CBackground* b = room ? Background_Get(BackgroundSlot(room, arrayIndex)->index) : nullptr;
    // This is the asset's own size; the slot's xscale and yscale are not applied.
    return Number(result, b ? (width ? b->GetWidth() : b->GetHeight()) : 0);
}

bool GV_Room(CInstance*, int, RValue* result) {
    // Uses the index and not the room pointer, so this getter needs no check for a current room.
    return RoomReference(result, g_CurrentRoomIndex);
}
// The change happens at the end of the step, as room_goto's does.
bool SV_Room(CInstance*, int, RValue* value) {
    // The assigned value is read as if it were argument 0 of a call. The transition is whichever
    // kind is set at the moment of the assignment.
    Command_RoomGoto(QVGetInt32(value, 0), g_TransitionKind);
    return true;
}
bool GV_RoomFirst(CInstance*, int, RValue* result) {
    // An empty room order gives -1, which still goes out as a room reference and not as a plain
    // number.
    return RoomReference(result, int32_t(Room_First()));
}
bool GV_RoomLast(CInstance*, int, RValue* result) {
    return RoomReference(result, int32_t(Room_Last()));
}

bool GV_InstanceCount(CInstance*, int, RValue* result) {
    CRoom* room = Room();
    return Number(result, room ? room->m_activeCount : -1);
}
// Unlike the slot variables, an index outside the list is not bent to 0 but answers -4.
bool GV_InstanceId(CInstance*, int arrayIndex, RValue* result) {
    CRoom* room = Room();
    if (!room || arrayIndex < 0 || arrayIndex >= room->m_activeCount) return Number(result, -4);
    CInstance* instance = room->m_pFirstActive;
    // Walks the linked list from its head, so index 2 takes two steps and reading all ids in a
    // loop costs quadratic time. The null test ends the walk if the list is shorter than
    // m_activeCount.
    for (int i = 0; instance && i < arrayIndex; ++i) instance = instance->m_pNext;
    return Number(result, instance ? instance->m_id : -4);
}

bool GV_RoomWidth(CInstance*, int, RValue* result) {
    CRoom* room = Room();
    return Number(result, room ? room->m_width : -1);
}
bool SV_RoomWidth(CInstance*, int, RValue* value) {
    // Changes the live room being played, not its definition in the room table.
    if (CRoom* room = Room()) room->m_width = BuiltinVariable_RoundInt(value);
    return true;
}
bool GV_RoomHeight(CInstance*, int, RValue* result) {
    CRoom* room = Room();
    return Number(result, room ? room->m_height : -1);
}
bool SV_RoomHeight(CInstance*, int, RValue* value) {
    if (CRoom* room = Room()) room->m_height = BuiltinVariable_RoundInt(value);
    return true;
}

bool GV_RoomCaption(CInstance*, int, RValue* result) {
    CRoom* room = Room();
    RValue_SetString(result, room ? room->m_caption.c_str() : "");
    return true;
}
bool SV_RoomCaption(CInstance*, int, RValue* value) {
    CRoom* room = Room();
    if (!room) return true;
    // The mask strips the extra bits from the kind before the comparison. Any other kind of value
    // empties the caption: assigning the number 5 does not store the text 5.
    if ((value->kind & KIND_MASK) == VALUE_STRING)
        room->m_caption = value->CStrOrEmpty();
    else
        room->m_caption.clear();
    return true;
}

bool GV_RoomSpeed(CInstance*, int, RValue* result) {
    // Comes from the game clock, not from the room, so it answers a real speed even without a
    // current room.
    return Number(result, g_GameClock.GetFPS());
}
// The only setter here that can return false. The speed goes to one of two places, depending on
// g_NewGameModel.
bool SV_RoomSpeed(CInstance*, int, RValue* value) {
    double speed = BuiltinVariable_ReadReal(value);
    // The rounded speed is tested, so 0.4 is refused as 0 although it is positive. Writing the
    // test as a negated comparison makes a NaN fail it too.
    if (!(BuiltinVariable_Round(speed) > 0)) {
        Error_Report("Trying to set the room speed to a value <= 0.");
        return false;
    }
    if (g_NewGameModel) {
        // The clock gets the unrounded speed, so 59.94 keeps its fraction, and no room is needed.
        g_GameClock.SetFPS(speed);
        return true;
    }
    // The room keeps whole numbers only: 29.97 is stored as 29. Larger speeds are capped at
    // INT32_MAX first, because converting a double outside the int32_t range is undefined.
    if (CRoom* room = Room()) room->m_speed = speed < 2147483647.0 ? (int32_t)std::trunc(speed) : INT32_MAX;
    return true;
}

bool GV_RoomPersistent(CInstance*, int, RValue* result) {
    CRoom* room = Room();
    return Number(result, room ? (room->m_persistent ? 1 : 0) : -1);
}
bool SV_RoomPersistent(CInstance*, int, RValue* value) {
    if (CRoom* room = Room()) room->m_persistent = Switch(value);
    return true;
}

// This pair and the showcolor pair are each bound under both spellings, color and colour.
bool GV_BackgroundColor(CInstance*, int, RValue* result) {
    CRoom* room = Room();
    return Number(result, room ? (double)room->m_backgroundColour : -1);
}
bool SV_BackgroundColor(CInstance*, int, RValue* value) {
    // The cast keeps the bits of a negative number: -1 is stored as 0xFFFFFFFF and reads back as
    // 4294967295.
    if (CRoom* room = Room()) room->m_backgroundColour = (uint32_t)BuiltinVariable_RoundInt(value);
    return true;
}
bool GV_BackgroundShowcolor(CInstance*, int, RValue* result) {
    CRoom* room = Room();
    return Number(result, room ? (room->m_showColour ? 1 : 0) : -1);
}
bool SV_BackgroundShowcolor(CInstance*, int, RValue* value) {
    if (CRoom* room = Room()) room->m_showColour = Switch(value);
    return true;
}

// Makes the getter and setter of one background field. A new variable needs a use of this macro
// and also a row in kRoomVariables, which is what ties the pair to a script name.
#define ORVENA_BACKGROUND_FIELD(Name, field)                                      \
    bool GV_##Name(CInstance*, int arrayIndex, RValue* result) {                  \
        return GetSlotField(arrayIndex, result, BackgroundSlot, &RoomBackground::field); \
    }                                                                             \
    bool SV_##Name(CInstance*, int arrayIndex, RValue* value) {                   \
        return SetSlotField(arrayIndex, value, BackgroundSlot, &RoomBackground::field); \
    }
// Defines GV_BackgroundVisible and SV_BackgroundVisible over RoomBackground::visible; the uses
// below follow the same pattern.
ORVENA_BACKGROUND_FIELD(BackgroundVisible, visible)
ORVENA_BACKGROUND_FIELD(BackgroundForeground, foreground)
ORVENA_BACKGROUND_FIELD(BackgroundIndex, index)
ORVENA_BACKGROUND_FIELD(BackgroundX, x)
ORVENA_BACKGROUND_FIELD(BackgroundY, y)
ORVENA_BACKGROUND_FIELD(BackgroundHtiled, htiled)
ORVENA_BACKGROUND_FIELD(BackgroundVtiled, vtiled)
ORVENA_BACKGROUND_FIELD(BackgroundXscale, xscale)
ORVENA_BACKGROUND_FIELD(BackgroundYscale, yscale)
ORVENA_BACKGROUND_FIELD(BackgroundHspeed, hspeed)
ORVENA_BACKGROUND_FIELD(BackgroundVspeed, vspeed)
ORVENA_BACKGROUND_FIELD(BackgroundBlend, blend)
ORVENA_BACKGROUND_FIELD(BackgroundAlpha, alpha)
#undef ORVENA_BACKGROUND_FIELD

bool GV_BackgroundWidth(CInstance*, int arrayIndex, RValue* result) { return BackgroundSize(arrayIndex, result, true); }
bool GV_BackgroundHeight(CInstance*, int arrayIndex, RValue* result) {
    return BackgroundSize(arrayIndex, result, false);
}

bool GV_ViewEnabled(CInstance*, int, RValue* result) {
    CRoom* room = Room();
    return Number(result, room ? (room->m_enableViews ? 1 : 0) : -1);
}
bool SV_ViewEnabled(CInstance*, int, RValue* value) {
    // Works together with view_visible: RecordDrawnViews in the frame code counts a view as shown
    // only when both are set.
    if (CRoom* room = Room()) room->m_enableViews = Switch(value);
    return true;
}
// The room is drawn without views so far, as view 0.
bool GV_ViewCurrent(CInstance*, int, RValue* result) {
    return Number(result, Room() ? 0 : -1);
}

// The last parameter is the getter's answer without a current room; the setter has no use for it.
#define ORVENA_VIEW_FIELD(Name, field, noRoom)                                                  \
    bool GV_##Name(CInstance*, int arrayIndex, RValue* result) {                                \
        return GetSlotField(arrayIndex, result, ViewSlot, &CView::field, noRoom);        \
    }                                                                                           \
    bool SV_##Name(CInstance*, int arrayIndex, RValue* value) {                                 \
        return SetSlotField(arrayIndex, value, ViewSlot, &CView::field);                 \
    }
// The same pair without that parameter, so the getter falls back on GetSlotField's default of -1.
#define ORVENA_VIEW_GEOMETRY(Name, field)                                                 \
    bool GV_##Name(CInstance*, int arrayIndex, RValue* result) {                          \
        return GetSlotField(arrayIndex, result, ViewSlot, &CView::field);          \
    }                                                                                     \
    bool SV_##Name(CInstance*, int arrayIndex, RValue* value) {                           \
        return SetSlotField(arrayIndex, value, ViewSlot, &CView::field);                  \
    }
// Of the view fields listed here, only ViewCamera answers 0 instead of -1 when there is no room.
ORVENA_VIEW_FIELD(ViewVisible, visible, -1)
ORVENA_VIEW_GEOMETRY(ViewXview, xview)
ORVENA_VIEW_GEOMETRY(ViewYview, yview)
ORVENA_VIEW_GEOMETRY(ViewWview, wview)
ORVENA_VIEW_GEOMETRY(ViewHview, hview)
ORVENA_VIEW_GEOMETRY(ViewAngle, angle)
ORVENA_VIEW_GEOMETRY(ViewXport, xport)
ORVENA_VIEW_GEOMETRY(ViewYport, yport)
ORVENA_VIEW_GEOMETRY(ViewWport, wport)
ORVENA_VIEW_GEOMETRY(ViewHport, hport)
ORVENA_VIEW_FIELD(ViewHborder, hborder, -1)
ORVENA_VIEW_FIELD(ViewVborder, vborder, -1)
ORVENA_VIEW_FIELD(ViewHspeed, hspeed, -1)
ORVENA_VIEW_FIELD(ViewVspeed, vspeed, -1)
ORVENA_VIEW_FIELD(ViewObject, object, -1)
ORVENA_VIEW_FIELD(ViewSurfaceId, surfaceId, -1)
ORVENA_VIEW_FIELD(ViewCamera, cameraId, 0)
#undef ORVENA_VIEW_FIELD
#undef ORVENA_VIEW_GEOMETRY

const BuiltinVariableBinding kRoomVariables[] = {
    {"room", GV_Room, SV_Room},
    {"room_first", GV_RoomFirst, nullptr},
    {"room_last", GV_RoomLast, nullptr},
    {"instance_count", GV_InstanceCount, nullptr},
    {"instance_id", GV_InstanceId, nullptr},
    {"room_width", GV_RoomWidth, SV_RoomWidth},
    {"room_height", GV_RoomHeight, SV_RoomHeight},
    {"room_caption", GV_RoomCaption, SV_RoomCaption},
    {"room_speed", GV_RoomSpeed, SV_RoomSpeed},
    {"room_persistent", GV_RoomPersistent, SV_RoomPersistent},
    {"background_color", GV_BackgroundColor, SV_BackgroundColor},
    {"background_showcolor", GV_BackgroundShowcolor, SV_BackgroundShowcolor},
    {"background_colour", GV_BackgroundColor, SV_BackgroundColor},
    {"background_showcolour", GV_BackgroundShowcolor, SV_BackgroundShowcolor},
    {"background_visible", GV_BackgroundVisible, SV_BackgroundVisible},
    {"background_foreground", GV_BackgroundForeground, SV_BackgroundForeground},
    {"background_index", GV_BackgroundIndex, SV_BackgroundIndex},
    {"background_x", GV_BackgroundX, SV_BackgroundX},
    {"background_y", GV_BackgroundY, SV_BackgroundY},
    {"background_htiled", GV_BackgroundHtiled, SV_BackgroundHtiled},
    {"background_vtiled", GV_BackgroundVtiled, SV_BackgroundVtiled},
    {"background_xscale", GV_BackgroundXscale, SV_BackgroundXscale},
    {"background_yscale", GV_BackgroundYscale, SV_BackgroundYscale},
    {"background_hspeed", GV_BackgroundHspeed, SV_BackgroundHspeed},
    {"background_vspeed", GV_BackgroundVspeed, SV_BackgroundVspeed},
    {"background_blend", GV_BackgroundBlend, SV_BackgroundBlend},
    {"background_alpha", GV_BackgroundAlpha, SV_BackgroundAlpha},
    {"background_width", GV_BackgroundWidth, nullptr},
    {"background_height", GV_BackgroundHeight, nullptr},
    {"view_enabled", GV_ViewEnabled, SV_ViewEnabled},
    {"view_current", GV_ViewCurrent, nullptr},
    {"view_visible", GV_ViewVisible, SV_ViewVisible},
    {"view_xview", GV_ViewXview, SV_ViewXview},
    {"view_yview", GV_ViewYview, SV_ViewYview},
    {"view_wview", GV_ViewWview, SV_ViewWview},
    {"view_hview", GV_ViewHview, SV_ViewHview},
    {"view_xport", GV_ViewXport, SV_ViewXport},
    {"view_yport", GV_ViewYport, SV_ViewYport},
    {"view_wport", GV_ViewWport, SV_ViewWport},
    {"view_hport", GV_ViewHport, SV_ViewHport},
    {"view_angle", GV_ViewAngle, SV_ViewAngle},
    {"view_hborder", GV_ViewHborder, SV_ViewHborder},
    {"view_vborder", GV_ViewVborder, SV_ViewVborder},
    {"view_hspeed", GV_ViewHspeed, SV_ViewHspeed},
    {"view_vspeed", GV_ViewVspeed, SV_ViewVspeed},
    {"view_object", GV_ViewObject, SV_ViewObject},
    {"view_surface_id", GV_ViewSurfaceId, SV_ViewSurfaceId},
    {"view_camera", GV_ViewCamera, SV_ViewCamera},
};

}  // namespace

// Hands over the whole table in one call. Rows with a null setter, such as room_first,
// instance_count and background_width, supply only a getter.
void RoomVariables_Bind() {
    Variable_BuiltIn_Bind(kRoomVariables);
}
