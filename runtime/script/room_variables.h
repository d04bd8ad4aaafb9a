// Builtin variables of the current room: its index and order, size, caption,
// speed and persistence, its eight background slots and eight views, and its
// active instances. None of them is per instance.
//
// The room record is the world's (runtime/world/room.h); the current room,
// the room order, the game clock and the drawing state are reached through
// g_RoomVariableWorld, whose entries the host and the drawing layer fill in.
// While an entry is null its stated fallback applies.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;
struct RValue;

struct RoomVariableWorld {
    // The current room, null before the first room starts (fallback: none).
    CRoom* (*currentRoom)();
    int32_t (*currentRoomIndex)();  // fallback: -1
    // The room change request of room_goto (fallback: nothing).
    void (*roomGoto)(int32_t index);
    // First and last room of the room order (fallback: -1).
    int32_t (*roomFirst)();
    int32_t (*roomLast)();
    // The layer-and-camera game model (fallback: false).
    bool (*newGameModel)();
    // The game clock's frames per second (fallback: the room speed, else 30).
    double (*clockFps)();
    void (*setClockFps)(double fps);
    // The view being drawn (fallback: 0).
    int32_t (*viewCurrent)();
    // Tells the graphics layer that the views changed (fallback: nothing).
    void (*viewsChanged)();
    // Width and height of a background asset; false when none has that index
    // (fallback: false).
    bool (*backgroundSize)(int32_t index, int32_t* width, int32_t* height);
};
extern RoomVariableWorld g_RoomVariableWorld;

// The transition kind (0 at start-up; its setter leaves it 0).
extern int32_t g_TransitionKind;

bool GV_Room(CInstance*, int, RValue* result);
bool SV_Room(CInstance*, int, RValue* value);
bool GV_RoomFirst(CInstance*, int, RValue* result);
bool GV_RoomLast(CInstance*, int, RValue* result);
bool GV_TransitionKind(CInstance*, int, RValue* result);
bool SV_TransitionKind(CInstance*, int, RValue* value);
bool GV_InstanceCount(CInstance*, int, RValue* result);
bool GV_InstanceId(CInstance*, int arrayIndex, RValue* result);
bool GV_RoomWidth(CInstance*, int, RValue* result);
bool SV_RoomWidth(CInstance*, int, RValue* value);
bool GV_RoomHeight(CInstance*, int, RValue* result);
bool SV_RoomHeight(CInstance*, int, RValue* value);
bool GV_RoomCaption(CInstance*, int, RValue* result);
bool SV_RoomCaption(CInstance*, int, RValue* value);
bool GV_RoomSpeed(CInstance*, int, RValue* result);
bool SV_RoomSpeed(CInstance*, int, RValue* value);
bool GV_RoomPersistent(CInstance*, int, RValue* result);
bool SV_RoomPersistent(CInstance*, int, RValue* value);
bool GV_BackgroundColor(CInstance*, int, RValue* result);
bool SV_BackgroundColor(CInstance*, int, RValue* value);
bool GV_BackgroundShowcolor(CInstance*, int, RValue* result);
bool SV_BackgroundShowcolor(CInstance*, int, RValue* value);

// Background slots and views: one getter and setter per variable, indexed by
// slot (outside 0..7, no index included: slot 0).
#define ORVENA_ROOM_SLOT_VARIABLES(X)                                                                       \
    X(BackgroundVisible) X(BackgroundForeground) X(BackgroundIndex) X(BackgroundX) X(BackgroundY)           \
    X(BackgroundHtiled) X(BackgroundVtiled) X(BackgroundXscale) X(BackgroundYscale) X(BackgroundHspeed)     \
    X(BackgroundVspeed) X(BackgroundBlend) X(BackgroundAlpha) X(ViewEnabled) X(ViewVisible) X(ViewXview)    \
    X(ViewYview) X(ViewWview) X(ViewHview) X(ViewXport) X(ViewYport) X(ViewWport) X(ViewHport) X(ViewAngle) \
    X(ViewHborder) X(ViewVborder) X(ViewHspeed) X(ViewVspeed) X(ViewObject) X(ViewSurfaceId) X(ViewCamera)
#define ORVENA_DECLARE_ROOM_SLOT(Name)                           \
    bool GV_##Name(CInstance*, int arrayIndex, RValue* result); \
    bool SV_##Name(CInstance*, int arrayIndex, RValue* value);
ORVENA_ROOM_SLOT_VARIABLES(ORVENA_DECLARE_ROOM_SLOT)
#undef ORVENA_DECLARE_ROOM_SLOT
bool GV_BackgroundWidth(CInstance*, int arrayIndex, RValue* result);
bool GV_BackgroundHeight(CInstance*, int arrayIndex, RValue* result);
bool GV_ViewCurrent(CInstance*, int, RValue* result);
