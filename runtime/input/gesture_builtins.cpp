// The gesture builtins: the recogniser's thresholds, set and read by scripts.
// No setter checks its range.
#include "runtime/core/value.h"
#include "runtime/input/gesture.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"

namespace {

// Hands out the global settings by reference, so a setter below writes the very fields that the
// recogniser owns; there is no second copy to bring up to date.
GestureSettings& S() {
    return g_GestureSettings;
}
int64_t Micro(RValue* args) {
    return int64_t(QVGetReal(args, 0) * 1000000.0);
}
// The way back for the time getters: 160000 is divided in floating point and reads as 0.16. An
// integer division here would turn times under one second into 0.
double Seconds(int64_t micro) {
    return double(micro) / 1000000.0;
}

// The setters leave `result` as the caller prepared it. Times go through Micro because the
// settings hold them as integers, while distances, speed and angles are stored as the script gives
// them.
BUILTIN_ROUTINE(F_GestureDragTime) { S().dragTime = Micro(args); }
// Stored as a float in inches: at 96 dots per inch, 0.1 stands for 9.6 pixels.
BUILTIN_ROUTINE(F_GestureDragDistance) { S().dragDistance = QVGetFloat(args, 0); }
BUILTIN_ROUTINE(F_GestureFlickSpeed) { S().flickSpeed = QVGetFloat(args, 0); }
BUILTIN_ROUTINE(F_GestureDoubleTapTime) { S().doubleTapTime = Micro(args); }
BUILTIN_ROUTINE(F_GestureDoubleTapDistance) { S().doubleTapDistance = QVGetFloat(args, 0); }
BUILTIN_ROUTINE(F_GesturePinchDistance) { S().pinchDistance = QVGetFloat(args, 0); }
BUILTIN_ROUTINE(F_GesturePinchAngleTowards) { S().pinchAngleTowards = QVGetFloat(args, 0); }
BUILTIN_ROUTINE(F_GesturePinchAngleAway) { S().pinchAngleAway = QVGetFloat(args, 0); }
BUILTIN_ROUTINE(F_GestureRotateTime) { S().rotateTime = Micro(args); }
BUILTIN_ROUTINE(F_GestureRotateAngle) { S().rotateAngle = QVGetFloat(args, 0); }
BUILTIN_ROUTINE(F_GestureTapCount) { S().tapCount = QVGetBool(args, 0); }
BUILTIN_ROUTINE(F_GestureGetDragTime) { result = Seconds(S().dragTime); }
// Widening the float to a double doesn't bring back the digits lost when it was set: 0.1 reads
// back as about 0.100000001, so a script that compares it exactly with 0.1 finds them different.
BUILTIN_ROUTINE(F_GestureGetDragDistance) { result = double(S().dragDistance); }
BUILTIN_ROUTINE(F_GestureGetFlickSpeed) { result = double(S().flickSpeed); }
BUILTIN_ROUTINE(F_GestureGetDoubleTapTime) { result = Seconds(S().doubleTapTime); }
BUILTIN_ROUTINE(F_GestureGetDoubleTapDistance) { result = double(S().doubleTapDistance); }
BUILTIN_ROUTINE(F_GestureGetPinchDistance) { result = double(S().pinchDistance); }
BUILTIN_ROUTINE(F_GestureGetPinchAngleTowards) { result = double(S().pinchAngleTowards); }
BUILTIN_ROUTINE(F_GestureGetPinchAngleAway) { result = double(S().pinchAngleAway); }
BUILTIN_ROUTINE(F_GestureGetRotateTime) { result = Seconds(S().rotateTime); }
BUILTIN_ROUTINE(F_GestureGetRotateAngle) { result = double(S().rotateAngle); }
// The flag goes back to scripts as a number, 1 or 0.
BUILTIN_ROUTINE(F_GestureGetTapCount) { result = S().tapCount ? 1.0 : 0.0; }

}  // namespace

// The names are what scripts call, so renaming one breaks the scripts that use it. The first
// number agrees with what the routine reads: 1 for the setters, which take argument 0, and 0 for
// the getters.
void Gesture_Register() {
    Code_Function_Add("gesture_drag_time", F_GestureDragTime, 1, 1);
    Code_Function_Add("gesture_drag_distance", F_GestureDragDistance, 1, 1);
    Code_Function_Add("gesture_flick_speed", F_GestureFlickSpeed, 1, 1);
    Code_Function_Add("gesture_double_tap_time", F_GestureDoubleTapTime, 1, 1);
    Code_Function_Add("gesture_double_tap_distance", F_GestureDoubleTapDistance, 1, 1);
    Code_Function_Add("gesture_pinch_distance", F_GesturePinchDistance, 1, 1);
    Code_Function_Add("gesture_pinch_angle_towards", F_GesturePinchAngleTowards, 1, 1);
    Code_Function_Add("gesture_pinch_angle_away", F_GesturePinchAngleAway, 1, 1);
    Code_Function_Add("gesture_rotate_time", F_GestureRotateTime, 1, 1);
    Code_Function_Add("gesture_rotate_angle", F_GestureRotateAngle, 1, 1);
    Code_Function_Add("gesture_tap_count", F_GestureTapCount, 1, 1);
    Code_Function_Add("gesture_get_drag_time", F_GestureGetDragTime, 0, 1);
    Code_Function_Add("gesture_get_drag_distance", F_GestureGetDragDistance, 0, 1);
    Code_Function_Add("gesture_get_flick_speed", F_GestureGetFlickSpeed, 0, 1);
    Code_Function_Add("gesture_get_double_tap_time", F_GestureGetDoubleTapTime, 0, 1);
    Code_Function_Add("gesture_get_double_tap_distance", F_GestureGetDoubleTapDistance, 0, 1);
    Code_Function_Add("gesture_get_pinch_distance", F_GestureGetPinchDistance, 0, 1);
    Code_Function_Add("gesture_get_pinch_angle_towards", F_GestureGetPinchAngleTowards, 0, 1);
    Code_Function_Add("gesture_get_pinch_angle_away", F_GestureGetPinchAngleAway, 0, 1);
    Code_Function_Add("gesture_get_rotate_time", F_GestureGetRotateTime, 0, 1);
    Code_Function_Add("gesture_get_rotate_angle", F_GestureGetRotateAngle, 0, 1);
    Code_Function_Add("gesture_get_tap_count", F_GestureGetTapCount, 0, 1);
}
