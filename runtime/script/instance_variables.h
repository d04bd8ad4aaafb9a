// Getters and setters of the per-instance builtin variables: fields and
// flags of the instance record, and the instance operations that keep
// dependent state (speed and direction, bounding box, collision tree, draw
// shortcut, layer) consistent.
#pragma once

// Gives script code one free function for reading each builtin variable of an instance and, for
// those that can be assigned through this header, a second one for writing it. A getter puts its
// answer into result, a setter takes the new value from value, and they share one signature so
// that callers can hold them as plain function pointers. InstanceVariables_PlainField is a
// shortcut beside them: given a getter's address it yields a pointer to a float member, and a null
// answer sends the caller back to the getter itself.
class CInstance;
struct RValue;

using PFUNC_BUILTIN_GET = bool (*)(CInstance* self, int arrayIndex, RValue* result);

// The field of the instance a getter of these returns as a number with
// nothing more done (x, y, speed, direction, the image's scales, angle,
// alpha, speed and index), so that a reader of many may read the field
// itself; null for any other getter.
float CInstance::*InstanceVariables_PlainField(PFUNC_BUILTIN_GET getter);

// Getters and setters have exactly the same type, so PFUNC_BUILTIN_GET accepts either and the
// compiler cannot notice a swapped pair. The GV_ or SV_ prefix is what tells them apart wherever
// their addresses are taken.
bool GV_Xprevious(CInstance* self, int arrayIndex, RValue* result);
bool SV_Xprevious(CInstance* self, int arrayIndex, RValue* value);
bool GV_Yprevious(CInstance* self, int arrayIndex, RValue* result);
bool SV_Yprevious(CInstance* self, int arrayIndex, RValue* value);
bool GV_Xstart(CInstance* self, int arrayIndex, RValue* result);
bool SV_Xstart(CInstance* self, int arrayIndex, RValue* value);
bool GV_Ystart(CInstance* self, int arrayIndex, RValue* result);
bool SV_Ystart(CInstance* self, int arrayIndex, RValue* value);
bool GV_Friction(CInstance* self, int arrayIndex, RValue* result);
bool SV_Friction(CInstance* self, int arrayIndex, RValue* value);
bool GV_Gravity(CInstance* self, int arrayIndex, RValue* result);
bool SV_Gravity(CInstance* self, int arrayIndex, RValue* value);
bool GV_GravityDirection(CInstance* self, int arrayIndex, RValue* result);
bool SV_GravityDirection(CInstance* self, int arrayIndex, RValue* value);
// One of the getters with a plain field. Work added to such a getter, say a rounding step, would
// be skipped by readers that go straight to the field, so its entry in
// InstanceVariables_PlainField would have to go at the same time.
bool GV_ImageSpeed(CInstance* self, int arrayIndex, RValue* result);
bool SV_ImageSpeed(CInstance* self, int arrayIndex, RValue* value);
// No setter is declared for this one or for GV_ObjectIndex, so both are read-only through this
// header.
bool GV_Id(CInstance* self, int arrayIndex, RValue* result);
bool GV_ObjectIndex(CInstance* self, int arrayIndex, RValue* result);
// The arrayIndex parameter is in each signature, which lets a variable read by index share one
// pointer type with variables that hold a single value.
bool GV_Alarm(CInstance* self, int arrayIndex, RValue* result);
bool SV_Alarm(CInstance* self, int arrayIndex, RValue* value);
bool GV_Visible(CInstance* self, int arrayIndex, RValue* result);
bool SV_Visible(CInstance* self, int arrayIndex, RValue* value);
bool GV_Persistent(CInstance* self, int arrayIndex, RValue* result);
bool SV_Persistent(CInstance* self, int arrayIndex, RValue* value);
// This getter and the next two have no setter; of the sequence flags below, only the
// drawn-by-sequence one can be assigned.
bool GV_Managed(CInstance* self, int arrayIndex, RValue* result);
bool GV_InCollisionTree(CInstance* self, int arrayIndex, RValue* result);
bool GV_InSequence(CInstance* self, int arrayIndex, RValue* result);
bool GV_DrawnBySequence(CInstance* self, int arrayIndex, RValue* result);
bool SV_DrawnBySequence(CInstance* self, int arrayIndex, RValue* value);
bool GV_TimelineRunning(CInstance* self, int arrayIndex, RValue* result);
bool SV_TimelineRunning(CInstance* self, int arrayIndex, RValue* value);
bool GV_TimelineLoop(CInstance* self, int arrayIndex, RValue* result);
bool SV_TimelineLoop(CInstance* self, int arrayIndex, RValue* value);
bool GV_X(CInstance* self, int arrayIndex, RValue* result);
// The plain field is a shortcut for reading. A direct write to it would bypass this setter, and
// with it the upkeep of the bounding box and the collision tree.
bool SV_X(CInstance* self, int arrayIndex, RValue* value);
bool GV_Y(CInstance* self, int arrayIndex, RValue* result);
bool SV_Y(CInstance* self, int arrayIndex, RValue* value);
// The horizontal and vertical speeds are not among the plain fields, although speed and direction
// are, so a reader gets null for them and has to call the getter.
bool GV_Hspeed(CInstance* self, int arrayIndex, RValue* result);
bool SV_Hspeed(CInstance* self, int arrayIndex, RValue* value);
bool GV_Vspeed(CInstance* self, int arrayIndex, RValue* result);
bool SV_Vspeed(CInstance* self, int arrayIndex, RValue* value);
bool GV_Direction(CInstance* self, int arrayIndex, RValue* result);
// Direction and speed depend on each other's state, so assign them through their setters even
// though both can be read as plain fields.
bool SV_Direction(CInstance* self, int arrayIndex, RValue* value);
bool GV_Speed(CInstance* self, int arrayIndex, RValue* result);
bool SV_Speed(CInstance* self, int arrayIndex, RValue* value);
bool GV_Solid(CInstance* self, int arrayIndex, RValue* result);
bool SV_Solid(CInstance* self, int arrayIndex, RValue* value);
bool GV_Depth(CInstance* self, int arrayIndex, RValue* result);
bool SV_Depth(CInstance* self, int arrayIndex, RValue* value);
bool GV_Layer(CInstance* self, int arrayIndex, RValue* result);
bool SV_Layer(CInstance* self, int arrayIndex, RValue* value);
bool GV_SpriteIndex(CInstance* self, int arrayIndex, RValue* result);
bool SV_SpriteIndex(CInstance* self, int arrayIndex, RValue* value);
bool GV_MaskIndex(CInstance* self, int arrayIndex, RValue* result);
bool SV_MaskIndex(CInstance* self, int arrayIndex, RValue* value);
bool GV_ImageIndex(CInstance* self, int arrayIndex, RValue* result);
bool SV_ImageIndex(CInstance* self, int arrayIndex, RValue* value);
// Unlike the image index, this one has no plain field and is read through its getter.
bool GV_ImageSingle(CInstance* self, int arrayIndex, RValue* result);
bool SV_ImageSingle(CInstance* self, int arrayIndex, RValue* value);
bool GV_ImageXscale(CInstance* self, int arrayIndex, RValue* result);
bool SV_ImageXscale(CInstance* self, int arrayIndex, RValue* value);
bool GV_ImageYscale(CInstance* self, int arrayIndex, RValue* result);
bool SV_ImageYscale(CInstance* self, int arrayIndex, RValue* value);
bool GV_ImageAngle(CInstance* self, int arrayIndex, RValue* result);
bool SV_ImageAngle(CInstance* self, int arrayIndex, RValue* value);
bool GV_ImageAlpha(CInstance* self, int arrayIndex, RValue* result);
bool SV_ImageAlpha(CInstance* self, int arrayIndex, RValue* value);
// The blend has no plain field either, while the alpha above it does.
bool GV_ImageBlend(CInstance* self, int arrayIndex, RValue* result);
bool SV_ImageBlend(CInstance* self, int arrayIndex, RValue* value);
bool GV_PathPosition(CInstance* self, int arrayIndex, RValue* result);
bool SV_PathPosition(CInstance* self, int arrayIndex, RValue* value);
bool GV_PathPositionprevious(CInstance* self, int arrayIndex, RValue* result);
bool SV_PathPositionprevious(CInstance* self, int arrayIndex, RValue* value);
bool GV_PathSpeed(CInstance* self, int arrayIndex, RValue* result);
bool SV_PathSpeed(CInstance* self, int arrayIndex, RValue* value);
bool GV_PathScale(CInstance* self, int arrayIndex, RValue* result);
bool SV_PathScale(CInstance* self, int arrayIndex, RValue* value);
bool GV_PathOrientation(CInstance* self, int arrayIndex, RValue* result);
bool SV_PathOrientation(CInstance* self, int arrayIndex, RValue* value);
bool GV_PathEndaction(CInstance* self, int arrayIndex, RValue* result);
bool SV_PathEndaction(CInstance* self, int arrayIndex, RValue* value);
bool GV_TimelineIndex(CInstance* self, int arrayIndex, RValue* result);
bool SV_TimelineIndex(CInstance* self, int arrayIndex, RValue* value);
bool GV_TimelinePosition(CInstance* self, int arrayIndex, RValue* result);
bool SV_TimelinePosition(CInstance* self, int arrayIndex, RValue* value);
bool GV_TimelineSpeed(CInstance* self, int arrayIndex, RValue* result);
bool SV_TimelineSpeed(CInstance* self, int arrayIndex, RValue* value);
// The four edges are dependent state and have no setters; they change as a consequence of other
// assignments.
bool GV_BboxLeft(CInstance* self, int arrayIndex, RValue* result);
bool GV_BboxRight(CInstance* self, int arrayIndex, RValue* result);
bool GV_BboxTop(CInstance* self, int arrayIndex, RValue* result);
bool GV_BboxBottom(CInstance* self, int arrayIndex, RValue* result);
// This and the four sprite getters below are read-only here and have no plain field.
bool GV_ImageNumber(CInstance* self, int arrayIndex, RValue* result);
bool GV_SpriteWidth(CInstance* self, int arrayIndex, RValue* result);
bool GV_SpriteHeight(CInstance* self, int arrayIndex, RValue* result);
bool GV_SpriteXoffset(CInstance* self, int arrayIndex, RValue* result);
bool GV_SpriteYoffset(CInstance* self, int arrayIndex, RValue* result);
// The path itself can only be read here, whereas its position, speed, scale, orientation and end
// action have setters.
bool GV_PathIndex(CInstance* self, int arrayIndex, RValue* result);
bool GV_SequenceInstance(CInstance* self, int arrayIndex, RValue* result);
