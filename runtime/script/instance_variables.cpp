// Getters and setters of the per-instance builtin variables that are a plain
// field or flag of the instance record. Float fields store the number
// rounded to single precision; flag setters round (halves to even) first.
#include "runtime/script/instance_variables.h"

#include <cmath>
#include <cstring>

#include "runtime/core/instance.h"
#include "runtime/core/value.h"
#include "runtime/script/builtin_variable.h"

namespace {

constexpr int kAlarmCount = 12;

bool Number(RValue* result, double value) {
    result->v64 = 0;
    result->val = value;
    result->flags = 0;
    result->kind = VALUE_NUMBER;
    return true;
}

bool Reference(RValue* result, uint32_t type, int32_t index) {
    result->v64 = (int64_t)(((uint64_t)type << 32) | (uint32_t)index);
    result->flags = 0;
    result->kind = VALUE_REF;
    return true;
}

bool StoreFloat(float* field, RValue* value) {
    *field = (float)BuiltinVariable_ReadReal(value);
    return true;
}

bool Flag(RValue* result, const CInstance* self, uint32_t flag) {
    return Number(result, (self->m_instanceFlags & flag) ? 1.0 : 0.0);
}

void SetFlag(CInstance* self, uint32_t flag, bool on) {
    if (on)
        self->m_instanceFlags |= flag;
    else
        self->m_instanceFlags &= ~flag;
}

// The number rounded to single precision, then to an integer.
double RoundedSingle(RValue* value) {
    return BuiltinVariable_Round((double)(float)BuiltinVariable_ReadReal(value));
}

int AlarmIndex(int arrayIndex) {
    return arrayIndex >= 0 && arrayIndex < kAlarmCount ? arrayIndex : 0;
}

}  // namespace

bool GV_Xprevious(CInstance* self, int, RValue* result) { return Number(result, self->m_xprevious); }
bool SV_Xprevious(CInstance* self, int, RValue* value) { return StoreFloat(&self->m_xprevious, value); }
bool GV_Yprevious(CInstance* self, int, RValue* result) { return Number(result, self->m_yprevious); }
bool SV_Yprevious(CInstance* self, int, RValue* value) { return StoreFloat(&self->m_yprevious, value); }
bool GV_Xstart(CInstance* self, int, RValue* result) { return Number(result, self->m_xstart); }
bool SV_Xstart(CInstance* self, int, RValue* value) { return StoreFloat(&self->m_xstart, value); }
bool GV_Ystart(CInstance* self, int, RValue* result) { return Number(result, self->m_ystart); }
bool SV_Ystart(CInstance* self, int, RValue* value) { return StoreFloat(&self->m_ystart, value); }
bool GV_Friction(CInstance* self, int, RValue* result) { return Number(result, self->m_friction); }
bool SV_Friction(CInstance* self, int, RValue* value) { return StoreFloat(&self->m_friction, value); }
bool GV_Gravity(CInstance* self, int, RValue* result) { return Number(result, self->m_gravity); }
bool SV_Gravity(CInstance* self, int, RValue* value) { return StoreFloat(&self->m_gravity, value); }
bool GV_GravityDirection(CInstance* self, int, RValue* result) { return Number(result, self->m_gravityDirection); }
bool SV_GravityDirection(CInstance* self, int, RValue* value) { return StoreFloat(&self->m_gravityDirection, value); }
bool GV_ImageSpeed(CInstance* self, int, RValue* result) { return Number(result, self->m_imageSpeed); }
bool SV_ImageSpeed(CInstance* self, int, RValue* value) { return StoreFloat(&self->m_imageSpeed, value); }

bool GV_Id(CInstance* self, int, RValue* result) {
    // A plain struct standing in for self has no instance id.
    const char* className = self->m_className;
    if (className && std::strcmp(className, "Object") == 0) return Number(result, -1.0);
    return Reference(result, REFTYPE_INSTANCE, self->m_id);
}

bool GV_ObjectIndex(CInstance* self, int, RValue* result) {
    return Reference(result, REFTYPE_OBJECT, self->m_objectIndex);
}

bool GV_Alarm(CInstance* self, int arrayIndex, RValue* result) {
    return Number(result, self->m_alarm[AlarmIndex(arrayIndex)]);
}

bool SV_Alarm(CInstance* self, int arrayIndex, RValue* value) {
    double truncated = std::trunc(BuiltinVariable_ReadReal(value));
    // Outside the int range (NaN included) the conversion would be undefined.
    int32_t steps = truncated >= -2147483648.0 && truncated <= 2147483647.0 ? (int32_t)truncated : INT32_MIN;
    self->m_alarm[AlarmIndex(arrayIndex)] = steps;
    return true;
}

bool GV_Visible(CInstance* self, int, RValue* result) { return Flag(result, self, INSTANCE_VISIBLE); }
bool SV_Visible(CInstance* self, int, RValue* value) {
    SetFlag(self, INSTANCE_VISIBLE, RoundedSingle(value) != 0.0);
    return true;
}
bool GV_Persistent(CInstance* self, int, RValue* result) { return Flag(result, self, INSTANCE_PERSISTENT); }
bool SV_Persistent(CInstance* self, int, RValue* value) {
    SetFlag(self, INSTANCE_PERSISTENT, RoundedSingle(value) != 0.0);
    return true;
}
bool GV_Managed(CInstance* self, int, RValue* result) { return Flag(result, self, INSTANCE_MANAGED); }
bool GV_InCollisionTree(CInstance* self, int, RValue* result) {
    return Flag(result, self, INSTANCE_IN_COLLISION_TREE);
}
bool GV_InSequence(CInstance* self, int, RValue* result) { return Flag(result, self, INSTANCE_IN_SEQUENCE); }
bool GV_DrawnBySequence(CInstance* self, int, RValue* result) {
    return Flag(result, self, INSTANCE_DRAWN_BY_SEQUENCE);
}
bool SV_DrawnBySequence(CInstance* self, int, RValue* value) {
    SetFlag(self, INSTANCE_DRAWN_BY_SEQUENCE, RValue_ToBool(value));
    return true;
}
bool GV_TimelineRunning(CInstance* self, int, RValue* result) {
    return Flag(result, self, INSTANCE_TIMELINE_RUNNING);
}
bool SV_TimelineRunning(CInstance* self, int, RValue* value) {
    SetFlag(self, INSTANCE_TIMELINE_RUNNING, BuiltinVariable_Round(BuiltinVariable_ReadReal(value)) > 0.5);
    return true;
}
bool GV_TimelineLoop(CInstance* self, int, RValue* result) { return Flag(result, self, INSTANCE_TIMELINE_LOOP); }
bool SV_TimelineLoop(CInstance* self, int, RValue* value) {
    SetFlag(self, INSTANCE_TIMELINE_LOOP, BuiltinVariable_Round(BuiltinVariable_ReadReal(value)) > 0.5);
    return true;
}
