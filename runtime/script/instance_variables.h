// Per-instance builtin variables whose storage is a plain field or flag of
// the instance record, with no instance operation behind them. The others
// arrive with the instance layer.
#pragma once

class CInstance;
struct RValue;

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
bool GV_ImageSpeed(CInstance* self, int arrayIndex, RValue* result);
bool SV_ImageSpeed(CInstance* self, int arrayIndex, RValue* value);
bool GV_Id(CInstance* self, int arrayIndex, RValue* result);
bool GV_ObjectIndex(CInstance* self, int arrayIndex, RValue* result);
bool GV_Alarm(CInstance* self, int arrayIndex, RValue* result);
bool SV_Alarm(CInstance* self, int arrayIndex, RValue* value);
bool GV_Visible(CInstance* self, int arrayIndex, RValue* result);
bool SV_Visible(CInstance* self, int arrayIndex, RValue* value);
bool GV_Persistent(CInstance* self, int arrayIndex, RValue* result);
bool SV_Persistent(CInstance* self, int arrayIndex, RValue* value);
bool GV_Managed(CInstance* self, int arrayIndex, RValue* result);
bool GV_InCollisionTree(CInstance* self, int arrayIndex, RValue* result);
bool GV_InSequence(CInstance* self, int arrayIndex, RValue* result);
bool GV_DrawnBySequence(CInstance* self, int arrayIndex, RValue* result);
bool SV_DrawnBySequence(CInstance* self, int arrayIndex, RValue* value);
bool GV_TimelineRunning(CInstance* self, int arrayIndex, RValue* result);
bool SV_TimelineRunning(CInstance* self, int arrayIndex, RValue* value);
bool GV_TimelineLoop(CInstance* self, int arrayIndex, RValue* result);
bool SV_TimelineLoop(CInstance* self, int arrayIndex, RValue* value);
