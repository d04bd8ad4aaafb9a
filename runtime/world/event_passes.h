// The per-frame event passes that come from time and the room's geometry
// (alarms, the step kinds, outside room and boundary, timelines) and the
// asynchronous event raiser, with the per-event object lists they walk and
// the table of object pairs that have collision events.
//
// A pass walks only the objects whose map (after inheritance) has its event,
// in ascending index order, and within each its direct instances, so every
// instance is visited once through its own object. It skips destroyed,
// deactivated and managed-destruction instances and, by the creation stamp
// it takes first, instances created while it runs.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;
struct RValue;

// The object indices whose map holds (type, number), or null with count 0 for
// an event that has no list (collisions, and numbers beyond each type's range).
const int32_t* ObjectLists_Get(int32_t type, int32_t number, int32_t* count);
// Builds every list from the object table and the collision pair table.
void ObjectLists_Build();
void ObjectLists_Free();
// The collision pair table: one key (larger index << 32 | smaller index) per
// pair of objects where one has a collision event with the other.
bool ObjectLists_HasCollisionPair(int32_t a, int32_t b);
int32_t ObjectLists_CollisionPairCount();
// For each pair holding the object, the other member (pairs whose other
// member is -1 left out; an object paired with itself names itself once).
std::vector<int32_t> ObjectLists_CollisionPartners(int32_t object);

// Alarms 0 to 11 in turn; an alarm no instance has set (g_InstanceAlarmsSet)
// is passed over without a walk.
void Run_AlarmPass();
// kind: 0 step, 1 begin step, 2 end step.
void Run_StepPass(int32_t kind);
// Outside room, intersect boundary, and, when the room has views enabled,
// outside view and boundary view for each visible view.
void Run_OutsidePass();
// The time-source pass: the frame's duration to the game's time sources, then their firing.
void Run_TimeSourcePass();
void Run_TimelinePass();
// The first two joysticks' direction and button events (mouse events 16-19
// and 21-28 for joystick 1, 31-34 and 36-43 for joystick 2). Whether any
// object has such an event is worked out on the first call and kept for the run.
void Run_JoystickPass();
// Tests again which of joysticks 1 and 2 are present (a device was added or removed).
void Joystick_RefreshPresence();
// A new run (Object_Init): the joystick gate is worked out again and presence
// tested on the next pass.
void Joystick_Reset();
// The asynchronous pass: the web-request module collects finished request
// threads and starts waiting ones; then, under the "HttpMutex" lock and the
// data-structure lock, the deferred calls run in queue order and the request
// list's progress and finished events are raised with Async_DispatchEvent.
void Run_AsyncPass();
// Queues a call of the callable with one argument for the next asynchronous
// pass, with the global struct as self and other (the debug overlay's buttons).
// Both values are kept alive until the call.
void Async_QueueDeferredCall(const RValue& callable, const RValue& argument);
// The same with the argument given as JSON text: the value the text describes
// (objects become structs, arrays arrays), undefined when it does not parse,
// and the number 0 without a text. The text stays the caller's.
void DeferredCallback_Queue(const RValue& callback, const char* argumentText);
int32_t Async_DeferredCallCount();
// Asynchronous event n (60-64, 66-75, 80) to the instances of the objects that have it.
void Async_DispatchEvent(int32_t number);

// What the event passes ask of the areas above the world. Every entry starts
// at the neutral answer beside it until its owner fills it at install.
struct EventPassServices {
    // The outside pass: whether an index names a sprite, and the instance's
    // bounding box brought up to date (flag 0x8 cleared). Until the sprites
    // answer, no sprite exists and instances are points.
    bool (*spriteExists)(int32_t sprite) = [](int32_t) { return false; };
    void (*computeBoundingBox)(CInstance* instance) = [](CInstance*) {};
    // The camera game model: the camera's inverse view-projection (16 floats,
    // row-major, row vectors: point x matrix), an auto-built camera updated
    // first; false when no camera has that id (the view's bounds are then 0).
    bool (*cameraInvViewProj)(int32_t cameraId, float out[16]) = [](int32_t, float*) { return false; };
    // Joystick 0 or 1: present; and its position (0 ... 65535 on each axis,
    // centre 32768) and buttons (bit b: button b + 1), false when it cannot
    // be read (no joysticks).
    bool (*joystickPresent)(int32_t joystick) = [](int32_t) { return false; };
    bool (*joystickRead)(int32_t joystick, uint32_t* x, uint32_t* y, uint32_t* buttons) =
        [](int32_t, uint32_t*, uint32_t*, uint32_t*) { return false; };
    // The web-request module's part of the asynchronous pass before its
    // locks: collecting finished threads and starting waiting requests (none).
    void (*webCollect)() = [] {};
    // The sequences playing in the room receive an asynchronous event before
    // the instances do (nothing).
    void (*sequencesAsyncEvent)(int32_t number) = [](int32_t) {};
};
extern EventPassServices g_EventPassServices;
