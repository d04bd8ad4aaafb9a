// Touch gestures over the ten mouse devices (a device touches while its
// button 1 is held): tap, double tap, drag (with flick), pinch and rotate.
// Each frame the gesture step samples the devices into trackers, moves every
// gesture through its states and raises the queued events (type 13) on the
// instances under them and on every instance with the global form (n + 64),
// with the event's ds_map in `event_data` meanwhile. Distances are inches
// (pixels over 96 dots per inch), times microseconds. Main thread only.
#pragma once

#include <cstdint>

struct GestureSettings {
    int64_t dragTime = 160000;
    float dragDistance = 0.1f;
    float flickSpeed = 2.0f;
    int64_t doubleTapTime = 100000;
    float doubleTapDistance = 0.1f;
    float pinchDistance = 0.1f;
    float pinchAngleTowards = 45.0f;
    float pinchAngleAway = 45.0f;
    float rotateAngle = 5.0f;
    int64_t rotateTime = 160000;
    bool tapCount = true;
};
extern GestureSettings g_GestureSettings;

enum GestureKind : int32_t {
    GESTURE_TAP = 0,
    GESTURE_DOUBLE_TAP,
    GESTURE_DRAG_START,
    GESTURE_DRAGGING,
    GESTURE_DRAG_END,
    GESTURE_FLICK,
    GESTURE_PINCH_START,
    GESTURE_PINCH_IN,
    GESTURE_PINCH_OUT,
    GESTURE_PINCH_END,
    GESTURE_ROTATE_START,
    GESTURE_ROTATING,
    GESTURE_ROTATE_END,
};
// The event number of a kind: itself, or kind + 64 for the global form; -1
// for no kind.
int32_t Gesture_EventNumber(int32_t kind, bool global);
float Gesture_DistanceInches(float dx, float dy);

// The frame's step (does nothing while no object has a gesture event).
void Gesture_Process();
// Drops every tracker, gesture and queued event (end of a run, tests).
void Gesture_Shutdown();
// Counts for tests and diagnostics.
int32_t Gesture_TrackerCount();
int32_t Gesture_ActiveCount();

// The gesture builtins.
void Gesture_Register();
