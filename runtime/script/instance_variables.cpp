// Getters and setters of the per-instance builtin variables that are a plain
// field or flag of the instance record. Float fields store the number
// rounded to single precision; flag setters round (halves to even) first.
#include "runtime/script/instance_variables.h"

#include <cmath>
#include <cstring>

#include "runtime/core/instance.h"
#include "runtime/core/instance_services.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_variable.h"

namespace {

constexpr int kAlarmCount = 12;

// Getters that give a number return through here, and the true becomes their own result. A float
// field widens to double without regaining digits, so a field written with 0.1 reads back as
// 0.10000000149011612.
bool Number(RValue* result, double value) {
    result->v64 = 0;
    result->val = value;
    result->flags = 0;
    result->kind = VALUE_NUMBER;
    return true;
}

// Packs the type into the high 32 bits and the index into the low 32. The index is made unsigned
// first, because a sign-extended -1 would overwrite the type with ones; index -1 thus leaves the
// type whole above 0xFFFFFFFF. SpriteIndexOf takes the same layout apart.
bool Reference(RValue* result, uint32_t type, int32_t index) {
    result->v64 = (int64_t)(((uint64_t)type << 32) | (uint32_t)index);
    result->flags = 0;
    result->kind = VALUE_REF;
    return true;
}

// Writes the field directly, with no range check and nothing else updated. 16777217 is stored as
// 16777216, the nearest single-precision value.
bool StoreFloat(float* field, RValue* value) {
    *field = (float)BuiltinVariable_ReadReal(value);
    return true;
}

bool Flag(RValue* result, const CInstance* self, uint32_t flag) {
    return Number(result, (self->m_instanceFlags & flag) ? 1.0 : 0.0);
}

// Touches only the bits of the mask; the other flags share the word and must keep their values.
void SetFlag(CInstance* self, uint32_t flag, bool on) {
    if (on)
        self->m_instanceFlags |= flag;
    else
        self->m_instanceFlags &= ~flag;
}

// The number rounded to single precision, then to an integer.
double RoundedSingle(RValue* value) {
    // The order matters near a half: 0.50000001 narrows to 0.5 and then rounds to 0, where
    // rounding the double directly would give 1.
    return BuiltinVariable_Round((double)(float)BuiltinVariable_ReadReal(value));
}

// For setters that hand the number to an instance method or compare it with a field first;
// StoreFloat does the same narrowing when it writes.
float ReadFloat(RValue* value) {
    return (float)BuiltinVariable_ReadReal(value);
}

// The value as a sprite index, unvalidated: a sprite reference gives its
// index, a reference of another type -1, anything else its 32-bit integer.
int32_t SpriteIndexOf(RValue* value) {
    // An object reference with index 5 must not select sprite 5, so a type other than sprite gives
    // -1. The v32 read is the low half, where Reference puts the index.
    if ((value->kind & KIND_MASK) == VALUE_REF)
        return (uint32_t)(value->v64 >> 32) == REFTYPE_SPRITE ? value->v32 : -1;
    return QVGetInt32(value, 0);
}

// The sprite's size and origin scaled by the instance's scale; 0 when the
// sprite index names no sprite.
bool SpriteMeasure(RValue* result, const CInstance* self, float CInstanceSpriteInfo::*field, bool horizontal) {
    // The service fills this record and answers whether the index names a sprite; the measure is
    // used only on a yes.
    CInstanceSpriteInfo info{};
    if (!g_InstanceServices.spriteInfo(self->m_spriteIndex, &info))
        return Number(result, 0.0);
    // The scale keeps its sign, so a sprite 32 wide at an x scale of -2 measures -64. The product
    // is narrowed to single precision before it widens for the result.
    float scale = horizontal ? self->m_imageXScale : self->m_imageYScale;
    return Number(result, (double)(float)(info.*field * scale));
}

// Takes the address of the edge, not its value, because the recomputation may change the field:
// the dirty check has to run before the edge is read. A value passed in by the caller would be the
// stale one.
bool BoundingBoxEdge(RValue* result, CInstance* self, const float* edge) {
    if (self->m_instanceFlags & INSTANCE_BBOX_DIRTY) self->ComputeBoundingBox();
    return Number(result, *edge);
}

// Path and timeline fields read the stated fallback until the record exists.
template <typename T>
bool PathField(RValue* result, const CInstance* self, T CInstancePathTimeline::*field, double fallback) {
    // The field's type is a template parameter, so fields of different types share this one null
    // check. Only numbers come out here; GV_PathIndex repeats the check itself because it gives a
    // reference.
    return Number(result, self->m_pPathTimeline ? (double)(self->m_pPathTimeline->*field) : fallback);
}

// The same, as a 32-bit integer (the int range's end outside it, NaN too).
int32_t RoundedSingleInt(RValue* value) {
    // Narrowing comes before the range test and can push a value out of range: 2147483647 becomes
    // 2147483648 in single precision, fails the test and gives INT32_MIN. NaN fails both
    // comparisons and ends the same way.
    double rounded = RoundedSingle(value);
    return rounded >= -2147483648.0 && rounded <= 2147483647.0 ? (int32_t)rounded : INT32_MIN;
}

// An index outside 0..11 falls back to alarm 0 instead of failing, for reads and writes alike: -1
// and 12 both reach alarm 0.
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
bool SV_Friction(CInstance* self, int, RValue* value) {
    // Takes no instance, so the note is not tied to self. It is made on every write, even when the
    // new friction equals the old one; SV_Gravity does the same.
    Instance_NoteMotion();
    return StoreFloat(&self->m_friction, value);
}
bool GV_Gravity(CInstance* self, int, RValue* result) { return Number(result, self->m_gravity); }
bool SV_Gravity(CInstance* self, int, RValue* value) {
    Instance_NoteMotion();
    return StoreFloat(&self->m_gravity, value);
}
bool GV_GravityDirection(CInstance* self, int, RValue* result) { return Number(result, self->m_gravityDirection); }
bool SV_GravityDirection(CInstance* self, int, RValue* value) { return StoreFloat(&self->m_gravityDirection, value); }
bool GV_ImageSpeed(CInstance* self, int, RValue* result) { return Number(result, self->m_imageSpeed); }
bool SV_ImageSpeed(CInstance* self, int, RValue* value) { return StoreFloat(&self->m_imageSpeed, value); }

bool GV_Id(CInstance* self, int, RValue* result) {
    // A plain struct standing in for self has no instance id.
    const char* className = self->m_className;
    // Compares the class name's text, so only a name of exactly "Object" gives the plain number
    // -1; a null name goes on to the instance reference.
    if (className && std::strcmp(className, "Object") == 0) return Number(result, -1.0);
    return Reference(result, REFTYPE_INSTANCE, self->m_id);
}

bool GV_ObjectIndex(CInstance* self, int, RValue* result) {
    return Reference(result, REFTYPE_OBJECT, self->m_objectIndex);
}

bool GV_Alarm(CInstance* self, int arrayIndex, RValue* result) {
    return Number(result, self->GetAlarm(AlarmIndex(arrayIndex)));
}

bool SV_Alarm(CInstance* self, int arrayIndex, RValue* value) {
    // Alarms drop the fraction rather than round: 2.9 sets 2 steps, and -0.5 sets 0.
    double truncated = std::trunc(BuiltinVariable_ReadReal(value));
    // Outside the int range (NaN included) the conversion would be undefined.
    int32_t steps = truncated >= -2147483648.0 && truncated <= 2147483647.0 ? (int32_t)truncated : INT32_MIN;
    self->SetAlarm(AlarmIndex(arrayIndex), steps);
    return true;
}

bool GV_Visible(CInstance* self, int, RValue* result) { return Flag(result, self, INSTANCE_VISIBLE); }
bool SV_Visible(CInstance* self, int, RValue* value) {
    // Any rounded value but 0 switches the flag on, so -1 counts as true, while 0.5 rounds to the
    // even 0 and counts as false. SV_Persistent follows the same rule.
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
    // Uses the runtime's own truth test instead of the rounding that the other flag setters apply.
    SetFlag(self, INSTANCE_DRAWN_BY_SEQUENCE, RValue_ToBool(value));
    return true;
}
bool GV_TimelineRunning(CInstance* self, int, RValue* result) {
    return Flag(result, self, INSTANCE_TIMELINE_RUNNING);
}
bool SV_TimelineRunning(CInstance* self, int, RValue* value) {
    // Differs from SV_Visible in two ways: the value must round to more than 0.5, so -1 switches
    // the flag off, and there is no narrowing first, so 0.50000001 rounds to 1 and switches it on.
    // SV_TimelineLoop matches this.
    SetFlag(self, INSTANCE_TIMELINE_RUNNING, BuiltinVariable_Round(BuiltinVariable_ReadReal(value)) > 0.5);
    return true;
}
bool GV_TimelineLoop(CInstance* self, int, RValue* result) { return Flag(result, self, INSTANCE_TIMELINE_LOOP); }
bool SV_TimelineLoop(CInstance* self, int, RValue* value) {
    SetFlag(self, INSTANCE_TIMELINE_LOOP, BuiltinVariable_Round(BuiltinVariable_ReadReal(value)) > 0.5);
    return true;
}

bool GV_X(CInstance* self, int, RValue* result) { return Number(result, self->m_x); }
bool SV_X(CInstance* self, int, RValue* value) {
    // Position changes go through SetPosition, which takes both coordinates, so the current y is
    // passed back unchanged; SV_Y mirrors this with x.
    self->SetPosition(ReadFloat(value), self->m_y);
    return true;
}
bool GV_Y(CInstance* self, int, RValue* result) { return Number(result, self->m_y); }
bool SV_Y(CInstance* self, int, RValue* value) {
    self->SetPosition(self->m_x, ReadFloat(value));
    return true;
}
bool GV_Hspeed(CInstance* self, int, RValue* result) { return Number(result, self->m_hspeed); }
// The horizontal and vertical speeds describe the same motion as speed and direction. The setters
// of all four therefore call instance methods; a bare StoreFloat would leave the other pair as it
// was.
bool SV_Hspeed(CInstance* self, int, RValue* value) {
    self->SetHSpeed(ReadFloat(value));
    return true;
}
bool GV_Vspeed(CInstance* self, int, RValue* result) { return Number(result, self->m_vspeed); }
bool SV_Vspeed(CInstance* self, int, RValue* value) {
    self->SetVSpeed(ReadFloat(value));
    return true;
}
bool GV_Direction(CInstance* self, int, RValue* result) { return Number(result, self->m_direction); }
bool SV_Direction(CInstance* self, int, RValue* value) {
    self->SetDirection(ReadFloat(value));
    return true;
}
bool GV_Speed(CInstance* self, int, RValue* result) { return Number(result, self->m_speed); }
bool SV_Speed(CInstance* self, int, RValue* value) {
    self->SetSpeed(ReadFloat(value));
    return true;
}

bool GV_Solid(CInstance* self, int, RValue* result) { return Flag(result, self, INSTANCE_SOLID); }
bool SV_Solid(CInstance* self, int, RValue* value) {
    if (RoundedSingle(value) != 0.0) {
        self->MakeSolid();
        return true;
    }
    // The flag is cleared before the service is asked, so collisionKeeps judges the instance as it
    // now is, no longer solid. Only when nothing else keeps it does it leave the collision
    // structures.
    self->m_instanceFlags &= ~INSTANCE_SOLID;
    if (!g_InstanceServices.collisionKeeps(self)) self->CollisionRemove();
    return true;
}

bool GV_Depth(CInstance* self, int, RValue* result) { return Number(result, self->m_depth); }
bool SV_Depth(CInstance* self, int, RValue* value) {
    float depth = ReadFloat(value);
    // The comparison is between single-precision values, so writing 0.1 twice counts as unchanged
    // the second time and depthChanged is not called again. A NaN equals nothing and so takes the
    // full path.
    if (depth == self->m_depth) return true;
    // Stored before the service call, which receives only the instance and must find the new depth
    // in it.
    self->m_depth = depth;
    g_InstanceServices.depthChanged(self);
    return true;
}

bool GV_Layer(CInstance* self, int, RValue* result) {
    // The flag is tested first, so layerIsStatic is asked only about the layer of an instance that
    // is on one. An instance on a layer that isn't static reads -1, the same as one on no layer.
    bool onStaticLayer =
        (self->m_instanceFlags & INSTANCE_ON_LAYER) && g_InstanceServices.layerIsStatic(self->m_layer);
    return Number(result, onStaticLayer ? self->m_layer : -1);
}
bool SV_Layer(CInstance* self, int, RValue* value) {
    double truncated = std::trunc(BuiltinVariable_ReadReal(value));
    // Cut toward zero as for alarms: 3.7 asks for layer 3. NaN and numbers outside the int range
    // reach moveToLayer as INT32_MIN.
    int32_t layer = truncated >= -2147483648.0 && truncated <= 2147483647.0 ? (int32_t)truncated : INT32_MIN;
    g_InstanceServices.moveToLayer(self, layer);
    return true;
}

bool GV_BboxLeft(CInstance* self, int, RValue* result) { return BoundingBoxEdge(result, self, &self->m_bboxLeft); }
bool GV_BboxRight(CInstance* self, int, RValue* result) { return BoundingBoxEdge(result, self, &self->m_bboxRight); }
bool GV_BboxTop(CInstance* self, int, RValue* result) { return BoundingBoxEdge(result, self, &self->m_bboxTop); }
bool GV_BboxBottom(CInstance* self, int, RValue* result) {
    return BoundingBoxEdge(result, self, &self->m_bboxBottom);
}

bool GV_SpriteIndex(CInstance* self, int, RValue* result) {
    // The result is a sprite reference even when the index is -1, so the kind a script sees
    // doesn't depend on whether a sprite is set.
    return Reference(result, REFTYPE_SPRITE, self->m_spriteIndex);
}
bool SV_SpriteIndex(CInstance* self, int, RValue* value) {
    self->SetSpriteIndex(SpriteIndexOf(value));
    return true;
}
bool GV_MaskIndex(CInstance* self, int, RValue* result) { return Reference(result, REFTYPE_SPRITE, self->m_maskIndex); }
bool SV_MaskIndex(CInstance* self, int, RValue* value) {
    self->SetMaskIndex(SpriteIndexOf(value));
    return true;
}
bool GV_ImageIndex(CInstance* self, int, RValue* result) { return Number(result, self->GetImageIndex()); }
// The frame is stored as given, fraction included, and isn't wrapped or checked against the number
// of frames here.
bool SV_ImageIndex(CInstance* self, int, RValue* value) { return StoreFloat(&self->m_imageIndex, value); }
bool GV_ImageSingle(CInstance* self, int, RValue* result) {
    // While the animation runs this reads -1; with a speed of exactly 0 it reads the current
    // frame. Writing image_speed therefore changes what this variable returns.
    return Number(result, self->m_imageSpeed != 0.0f ? -1.0 : (double)self->GetImageIndex());
}
bool SV_ImageSingle(CInstance* self, int, RValue* value) {
    double single = BuiltinVariable_ReadReal(value);
    // A negative number restarts the animation at speed 1 and leaves the frame alone; an earlier
    // speed such as 0.25 is not restored. Zero or more freezes on that frame: writing 3 sets index
    // 3 and speed 0, and GV_ImageSingle then reads 3.
    if (single < 0) {
        self->m_imageSpeed = 1.0f;
    } else {
        self->m_imageIndex = (float)single;
        self->m_imageSpeed = 0.0f;
    }
    return true;
}
bool GV_ImageNumber(CInstance* self, int, RValue* result) { return Number(result, self->GetImageNumber()); }
bool GV_SpriteWidth(CInstance* self, int, RValue* result) {
    return SpriteMeasure(result, self, &CInstanceSpriteInfo::width, true);
}
bool GV_SpriteHeight(CInstance* self, int, RValue* result) {
    return SpriteMeasure(result, self, &CInstanceSpriteInfo::height, false);
}
bool GV_SpriteXoffset(CInstance* self, int, RValue* result) {
    return SpriteMeasure(result, self, &CInstanceSpriteInfo::xorigin, true);
}
bool GV_SpriteYoffset(CInstance* self, int, RValue* result) {
    return SpriteMeasure(result, self, &CInstanceSpriteInfo::yorigin, false);
}
bool GV_ImageXscale(CInstance* self, int, RValue* result) { return Number(result, self->m_imageXScale); }
bool SV_ImageXscale(CInstance* self, int, RValue* value) {
    self->SetImageXScale(ReadFloat(value));
    return true;
}
bool GV_ImageYscale(CInstance* self, int, RValue* result) { return Number(result, self->m_imageYScale); }
bool SV_ImageYscale(CInstance* self, int, RValue* value) {
    self->SetImageYScale(ReadFloat(value));
    return true;
}
bool GV_ImageAngle(CInstance* self, int, RValue* result) { return Number(result, self->m_imageAngle); }
bool SV_ImageAngle(CInstance* self, int, RValue* value) {
    self->SetImageAngle(ReadFloat(value));
    return true;
}
bool GV_ImageAlpha(CInstance* self, int, RValue* result) { return Number(result, self->m_imageAlpha); }
bool SV_ImageAlpha(CInstance* self, int, RValue* value) {
    self->m_imageAlpha = ReadFloat(value);
    // Has to follow the store: the method takes no argument and can see the new alpha only in the
    // instance. SV_ImageBlend keeps the same order.
    self->UpdateSimpleDrawFlag();
    return true;
}
bool GV_ImageBlend(CInstance* self, int, RValue* result) { return Number(result, (double)self->m_imageBlend); }
bool SV_ImageBlend(CInstance* self, int, RValue* value) {
    // Read as an unsigned integer and not through ReadFloat, since single precision holds every
    // whole number only up to 16777216 and would lose low bits of larger values. The getter's
    // double holds any 32-bit value exactly.
    self->m_imageBlend = QVGetUint32(value, 0);
    self->UpdateSimpleDrawFlag();
    return true;
}

bool GV_PathIndex(CInstance* self, int, RValue* result) {
    // Without a record the result is still a path reference, with index -1. GV_TimelineIndex
    // differs: it gives a plain number.
    return Reference(result, REFTYPE_PATH, self->m_pPathTimeline ? self->m_pPathTimeline->path_index : -1);
}
bool GV_PathPosition(CInstance* self, int, RValue* result) {
    return PathField(result, self, &CInstancePathTimeline::path_position, 0);
}
bool SV_PathPosition(CInstance* self, int, RValue* value) {
    self->SetPathPosition(ReadFloat(value));
    return true;
}
bool GV_PathPositionprevious(CInstance* self, int, RValue* result) {
    return PathField(result, self, &CInstancePathTimeline::path_positionprevious, 0);
}
bool SV_PathPositionprevious(CInstance* self, int, RValue* value) {
    self->SetPathPositionPrevious(ReadFloat(value));
    return true;
}
bool GV_PathSpeed(CInstance* self, int, RValue* result) {
    return PathField(result, self, &CInstancePathTimeline::path_speed, 0);
}
bool SV_PathSpeed(CInstance* self, int, RValue* value) {
    self->SetPathSpeed(ReadFloat(value));
    return true;
}
bool GV_PathScale(CInstance* self, int, RValue* result) {
    // Reads 1 without a record, the neutral value for a scale; 0, the fallback of the other path
    // numbers, would suggest a path shrunk to nothing.
    return PathField(result, self, &CInstancePathTimeline::path_scale, 1);
}
bool SV_PathScale(CInstance* self, int, RValue* value) {
    self->SetPathScale(ReadFloat(value));
    return true;
}
bool GV_PathOrientation(CInstance* self, int, RValue* result) {
    return PathField(result, self, &CInstancePathTimeline::path_orientation, 0);
}
bool SV_PathOrientation(CInstance* self, int, RValue* value) {
    self->SetPathOrientation(ReadFloat(value));
    return true;
}
bool GV_PathEndaction(CInstance* self, int, RValue* result) {
    return PathField(result, self, &CInstancePathTimeline::path_endaction, 0);
}
bool SV_PathEndaction(CInstance* self, int, RValue* value) {
    // Rounded, not cut: 1.5 gives 2 and 2.5 also gives 2, as halves go to the even number.
    // SV_TimelineIndex converts the same way.
    self->SetPathEndAction(RoundedSingleInt(value));
    return true;
}
bool GV_TimelineIndex(CInstance* self, int, RValue* result) {
    return PathField(result, self, &CInstancePathTimeline::timeline_index, -1);
}
bool SV_TimelineIndex(CInstance* self, int, RValue* value) {
    self->SetTimelineIndex(RoundedSingleInt(value));
    return true;
}
bool GV_TimelinePosition(CInstance* self, int, RValue* result) {
    // Position and speed of a timeline fall back to -1, unlike the path's 0, so a script reads -1
    // for all three timeline numbers until the record exists.
    return PathField(result, self, &CInstancePathTimeline::timeline_position, -1);
}
bool SV_TimelinePosition(CInstance* self, int, RValue* value) {
    self->SetTimelinePosition(ReadFloat(value));
    return true;
}
bool GV_TimelineSpeed(CInstance* self, int, RValue* result) {
    return PathField(result, self, &CInstancePathTimeline::timeline_speed, -1);
}
bool SV_TimelineSpeed(CInstance* self, int, RValue* value) {
    self->SetTimelineSpeed(ReadFloat(value));
    return true;
}

bool GV_SequenceInstance(CInstance* self, int, RValue* result) {
    // The owning sequence field holds the collected sequence-instance object.
    auto* sequence = static_cast<QVObjectBase*>(self->m_pOwningSequence);
    // No sequence reads as undefined, not as a struct with a null pointer, so a struct result from
    // here has an object behind it.
    if (!sequence) {
        result->SetUndefined();
        return true;
    }
    // The result points at the very object the instance holds; nothing is copied, so changes made
    // through it reach that sequence.
    result->pObj = sequence;
    result->flags = 0;
    result->kind = VALUE_STRUCT;
    return true;
}

// Lets a caller that holds a getter read the field itself and skip the call. This is correct only
// while the listed getter does nothing but widen its field: one that gains a check or a
// recomputation must leave the table. The bounding box getters can't join it, because a direct
// read would miss the dirty check.
float CInstance::*InstanceVariables_PlainField(PFUNC_BUILTIN_GET getter) {
    // Each getter here is Number() of its field alone; GetImageIndex is the
    // field as it is.
    static const struct {
        PFUNC_BUILTIN_GET getter;
        float CInstance::*field;
    } kPlain[] = {
        {GV_X, &CInstance::m_x},
        {GV_Y, &CInstance::m_y},
        {GV_Speed, &CInstance::m_speed},
        {GV_Direction, &CInstance::m_direction},
        {GV_ImageXscale, &CInstance::m_imageXScale},
        {GV_ImageYscale, &CInstance::m_imageYScale},
        {GV_ImageAngle, &CInstance::m_imageAngle},
        {GV_ImageAlpha, &CInstance::m_imageAlpha},
        {GV_ImageSpeed, &CInstance::m_imageSpeed},
        {GV_ImageIndex, &CInstance::m_imageIndex},
    };
    // Getters are recognised by function address, so a wrapper around GV_X would not match.
    for (const auto& plain : kPlain)
        if (plain.getter == getter) return plain.field;
    // Null means not listed, not that the getter does more work: GV_Hspeed reads a bare field too
    // and still gives null. The caller must then call the getter.
    return nullptr;
}
