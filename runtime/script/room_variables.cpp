// Room, view and background builtin variables over the current room record.
#include "runtime/script/room_variables.h"

#include <cmath>

#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/value.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/world/room.h"

// Serves the room, view and background variables from the current CRoom, which Room() fetches
// again for each access. Array variables pick a slot through Slot and reach a member through
// GetSlotField and SetSlotField, where the Store overloads convert the value by member type.
// Without a room, writes to room fields are dropped and getters answer a fallback such as -1.
// Writes to view geometry also call viewsChanged. Room changes, the clock rate and background
// sizes go through hooks of g_RoomVariableWorld, which starts zeroed, so each is tested before
// use.
RoomVariableWorld g_RoomVariableWorld = {};
int32_t g_TransitionKind = 0;

namespace {

// Slot lets 0 to 7 through, so m_backgrounds and m_views must each hold at least this many
// entries.
constexpr int kSlots = 8;

CRoom* Room() {
    return g_RoomVariableWorld.currentRoom ? g_RoomVariableWorld.currentRoom() : nullptr;
}

// An index out of range is no error but means slot 0: 7 stays 7, while 8 and -1 both give 0.
int Slot(int arrayIndex) {
    return arrayIndex >= 0 && arrayIndex < kSlots ? arrayIndex : 0;
}

// The old value is released before its fields are overwritten, or its reference would be lost. The
// result must therefore hold a valid RValue on entry.
bool Number(RValue* result, double value) {
    result->ReleaseIfHeap();
    result->val = value;
    result->flags = 0;
    result->kind = VALUE_NUMBER;
    return true;
}

bool RoomReference(RValue* result, int32_t index) {
    result->ReleaseIfHeap();
    // The reference type goes in the upper 32 bits and the index in the lower 32. The uint32_t
    // cast keeps an index of -1 from sign-extending over the type: it fills only the lower half
    // with ones.
    result->v64 = (int64_t)(((uint64_t)REFTYPE_ROOM << 32) | (uint32_t)index);
    result->flags = 0;
    result->kind = VALUE_REF;
    return true;
}

// Rounds before comparing, so 0.7 counts as on, 0.3 as off, and negative numbers as off.
bool Switch(RValue* value) {
    return BuiltinVariable_Round(BuiltinVariable_ReadReal(value)) > 0.5;
}

void ViewsChanged() {
    if (g_RoomVariableWorld.viewsChanged) g_RoomVariableWorld.viewsChanged();
}

CBackground* BackgroundSlot(CRoom* room, int arrayIndex) { return &room->m_backgrounds[Slot(arrayIndex)]; }
CView* ViewSlot(CRoom* room, int arrayIndex) { return &room->m_views[Slot(arrayIndex)]; }

// Field access of one slot kind: the getter answers noRoom without a room.
template <typename SlotT, typename Field>
bool GetSlotField(int arrayIndex, RValue* result, SlotT* (*slot)(CRoom*, int), Field SlotT::*field,
                  double noRoom = -1) {
    CRoom* room = Room();
    if (!room) return Number(result, noRoom);
    // slot finds the entry and field names the member in it. Widening to double is exact, so a
    // float member set to 0.1 reads back as about 0.100000001.
    return Number(result, (double)(slot(room, arrayIndex)->*field));
}

// Setters by field type: bytes switch at 0.5 after rounding, integers round,
// floats store the number in single precision.
void Store(bool* field, RValue* value) { *field = Switch(value); }
void Store(int32_t* field, RValue* value) { *field = BuiltinVariable_RoundInt(value); }
void Store(float* field, RValue* value) { *field = (float)BuiltinVariable_ReadReal(value); }

// Store is chosen at compile time from the member's type. Pointers do not convert between these
// types, so a member that is not bool, int32_t or float needs an overload of its own before it
// compiles.
template <typename SlotT, typename Field>
bool SetSlotField(int arrayIndex, RValue* value, SlotT* (*slot)(CRoom*, int), Field SlotT::*field) {
    CRoom* room = Room();
    // Without a room the value is not even read, and the assignment still reports success.
    if (room) Store(&(slot(room, arrayIndex)->*field), value);
    return true;
}

// A view field whose change the graphics layer must hear of, room or not.
template <typename Field>
bool SetViewGeometry(int arrayIndex, RValue* value, Field CView::*field) {
    CRoom* room = Room();
    if (room) Store(&(ViewSlot(room, arrayIndex)->*field), value);
    // Called after the store, so a listener that reads the view finds the new value.
    ViewsChanged();
    return true;
}

bool BackgroundSize(int arrayIndex, RValue* result, bool width) {
    CRoom* room = Room();
    int32_t size[2] = {0, 0};
    // No room, no hook and a failed lookup all answer 0, not the -1 other background getters give
    // without a room.
    if (!room || !g_RoomVariableWorld.backgroundSize ||
        !g_RoomVariableWorld.backgroundSize(room->m_backgrounds[Slot(arrayIndex)].index, &size[0], &size[1]))
        return Number(result, 0);
    return Number(result, width ? size[0] : size[1]);
}

}  // namespace

bool GV_Room(CInstance*, int, RValue* result) {
    // Without the hook the answer is still a room reference, with index -1, rather than a plain
    // number.
    return RoomReference(result, g_RoomVariableWorld.currentRoomIndex ? g_RoomVariableWorld.currentRoomIndex() : -1);
}
bool SV_Room(CInstance*, int, RValue* value) {
    // The room does not change in this setter: the index is handed to roomGoto, and without that
    // hook the assignment does nothing.
    int32_t index = QVGetInt32(value, 0);
    if (g_RoomVariableWorld.roomGoto) g_RoomVariableWorld.roomGoto(index);
    return true;
}
bool GV_RoomFirst(CInstance*, int, RValue* result) {
    return RoomReference(result, g_RoomVariableWorld.roomFirst ? g_RoomVariableWorld.roomFirst() : -1);
}
bool GV_RoomLast(CInstance*, int, RValue* result) {
    return RoomReference(result, g_RoomVariableWorld.roomLast ? g_RoomVariableWorld.roomLast() : -1);
}

bool GV_TransitionKind(CInstance*, int, RValue* result) { return Number(result, g_TransitionKind); }
// The assigned value is ignored: whatever it is, a message is logged, 0 is stored and the
// assignment succeeds.
bool SV_TransitionKind(CInstance*, int, RValue*) {
    Debug_Printf("%s",
                 "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
                 "SV_TransitionKind() .\n");
    g_TransitionKind = 0;
    return true;
}

bool GV_InstanceCount(CInstance*, int, RValue* result) {
    CRoom* room = Room();
    return Number(result, room ? room->m_activeCount : -1);
}
bool GV_InstanceId(CInstance*, int arrayIndex, RValue* result) {
    CRoom* room = Room();
    // Valid positions run from 0 to m_activeCount - 1; outside them, or without a room, the answer
    // is -4. Unlike slot variables, a bad index does not fall back to 0.
    if (!room || arrayIndex < 0 || arrayIndex >= room->m_activeCount) return Number(result, -4);
    CInstance* instance = room->m_pFirstActive;
    // Walks the list from its head, so position n takes n steps and reading each position in turn
    // grows with the square of the count. The null test ends the walk if the list is shorter than
    // the count.
    for (int i = 0; instance && i < arrayIndex; ++i) instance = instance->m_pNext;
    return Number(result, instance ? instance->m_id : -4);
}

bool GV_RoomWidth(CInstance*, int, RValue* result) {
    CRoom* room = Room();
    return Number(result, room ? room->m_width : -1);
}
bool SV_RoomWidth(CInstance*, int, RValue* value) {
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
    // Other kinds are not converted to text: assigning the number 5 leaves the caption empty.
    if ((value->kind & KIND_MASK) == VALUE_STRING)
        room->m_caption = value->CStrOrEmpty();
    else
        room->m_caption.clear();
    return true;
}

bool GV_RoomSpeed(CInstance*, int, RValue* result) {
    // The clock hook, when installed, answers whichever model is in use; the room's speed comes
    // second, and 30 is the answer without either.
    if (g_RoomVariableWorld.clockFps) return Number(result, g_RoomVariableWorld.clockFps());
    CRoom* room = Room();
    return Number(result, room ? room->m_speed : 30);
}
bool SV_RoomSpeed(CInstance*, int, RValue* value) {
    double speed = BuiltinVariable_ReadReal(value);
    // Written as a negated comparison so that a NaN here would be refused along with zero and
    // negative speeds.
    if (!(BuiltinVariable_Round(speed) > 0)) {
        Error_Report("Trying to set the room speed to a value <= 0.");
        return false;
    }
    if (g_RoomVariableWorld.newGameModel && g_RoomVariableWorld.newGameModel()) {
        // The clock gets the speed unrounded, so 59.94 arrives as 59.94, and the room's own
        // m_speed is not touched.
        if (g_RoomVariableWorld.setClockFps) g_RoomVariableWorld.setClockFps(speed);
        return true;
    }
    // Drops the fraction, so 30.9 stores 30. Speeds of 2147483647 and more become INT32_MAX,
    // because casting a double beyond the range of int32_t is undefined.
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

bool GV_BackgroundColor(CInstance*, int, RValue* result) {
    CRoom* room = Room();
    // The cast matters: with an unsigned colour on one side, a bare -1 on the other would be
    // converted to 4294967295.
    return Number(result, room ? (double)room->m_backgroundColour : -1);
}
bool SV_BackgroundColor(CInstance*, int, RValue* value) {
    // Goes through a signed integer, so -1 is stored as 4294967295 and reads back as that number.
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

#define ORVENA_BACKGROUND_FIELD(Name, field)                                      \
    bool GV_##Name(CInstance*, int arrayIndex, RValue* result) {                  \
        return GetSlotField(arrayIndex, result, BackgroundSlot, &CBackground::field); \
    }                                                                             \
    bool SV_##Name(CInstance*, int arrayIndex, RValue* value) {                   \
        return SetSlotField(arrayIndex, value, BackgroundSlot, &CBackground::field); \
    }
// Each line makes a getter and a setter for one member of the slot chosen by the array index; how
// a value is converted on writing follows from the member's declared type.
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
    if (CRoom* room = Room()) room->m_enableViews = Switch(value);
    return true;
}
bool GV_ViewCurrent(CInstance*, int, RValue* result) {
    // Two different fallbacks: -1 without a room, 0 with a room but no viewCurrent hook.
    if (!Room()) return Number(result, -1);
    return Number(result, g_RoomVariableWorld.viewCurrent ? g_RoomVariableWorld.viewCurrent() : 0);
}

// noRoom is what the getter answers without a room: 0 for ViewCamera, -1 for the others below.
// These setters store the member without calling viewsChanged.
#define ORVENA_VIEW_FIELD(Name, field, noRoom)                                                  \
    bool GV_##Name(CInstance*, int arrayIndex, RValue* result) {                                \
        return GetSlotField(arrayIndex, result, ViewSlot, &CView::field, noRoom);        \
    }                                                                                           \
    bool SV_##Name(CInstance*, int arrayIndex, RValue* value) {                                 \
        return SetSlotField(arrayIndex, value, ViewSlot, &CView::field);                 \
    }
// Differs from ORVENA_VIEW_FIELD in its setter, which announces the change through
// SetViewGeometry. A member whose change must reach the graphics layer belongs in this form.
#define ORVENA_VIEW_GEOMETRY(Name, field)                                                 \
    bool GV_##Name(CInstance*, int arrayIndex, RValue* result) {                          \
        return GetSlotField(arrayIndex, result, ViewSlot, &CView::field);          \
    }                                                                                     \
    bool SV_##Name(CInstance*, int arrayIndex, RValue* value) {                           \
        return SetViewGeometry(arrayIndex, value, &CView::field);                         \
    }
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
