/*
 * Writes a room with its layers and instances into a save stream and builds them again from one.
 * The stream has no field names, so each reader must take the same fields in the same order and
 * width as its writer; a field added on one side shifts everything after it. Lists are stored as a
 * count followed by their records. Read errors collect in the SaveReader: loops stop once it is no
 * longer Ok, and Room_ReadFromBuffer reports the outcome at its end.
 */
#include "runtime/host/room_save.h"

#include <string>

#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/instance.h"
#include "runtime/core/value.h"
#include "runtime/core/value_buffer.h"
#include "runtime/host/layer_save.h"
#include "runtime/host/save_stream.h"
#include "runtime/world/layer.h"
#include "runtime/world/room.h"
#include "runtime/world/instance_registry.h"
#include "runtime/world/room_lifecycle.h"
#include "runtime/world/run_world.h"

namespace {

// The smallest an instance record can be: its 46 four-byte fields, with no
// path record and no variables.
constexpr int32_t kInstanceRecordMinBytes = 4 * 46;
// A variable is at least its slot id and a value's kind.
constexpr int32_t kVariableMinBytes = 8;
// A legacy tile is fourteen four-byte fields.
constexpr int32_t kTileRecordBytes = 4 * 14;
// A layer without elements: fifteen numbers and an empty name.
constexpr int32_t kLayerRecordMinBytes = 4 * 15 + 1;

// The instance's own variables in the map's order, each taken from the slot
// array when the instance has one.
void WriteVariables(CInstance* instance, SaveWriter& out) {
    // The count must equal the number of pairs that follow, as ReadVariables relies on it to find
    // the end. With an m_slotCount of 4, slot 3 is taken from the slot array and slot 4 from the
    // map's own value.
    out.S32(instance->MemberCount());
    instance->ForEachMember([&](int32_t slot, RValue* value) {
        const RValue* stored = instance->m_pSlots && slot >= 0 && uint32_t(slot) < instance->m_slotCount
                                   ? &instance->m_pSlots[slot]
                                   : value;
        out.S32(slot);
        RValue_WriteBuffer(stored, out.Buffer());
    });
}

bool ReadVariables(CInstance* instance, SaveReader& in) {
    // Count receives the least size of one entry; at 8 bytes each, 80 bytes can hold no more than
    // 10 variables.
    int32_t count = in.Count(kVariableMinBytes);
    GCRootsScope writer(instance);
    for (int32_t i = 0; i < count && in.Ok(); ++i) {
        int32_t slot = in.S32();
        RValue value;
        // A negative slot or an unreadable value marks the whole stream as failed, because the
        // start of the next entry would no longer be known.
        if (!in.Ok() || slot < 0 || !RValue_ReadBuffer(&value, in.Buffer())) {
            in.Fail();
            break;
        }
        // The value is copied into the instance's own member, since the local one ends with each
        // turn of the loop.
        RValue_Copy(instance->GetMemberRef(slot), &value);
    }
    return in.Ok();
}

// Thirteen fields, mirrored one for one by RoomBackground_ReadFromBuffer.
void RoomBackground_WriteToBuffer(const RoomBackground& b, SaveWriter& out) {
    out.Flag(b.visible);
    out.Flag(b.foreground);
    out.S32(b.index);
    out.F32(b.x);
    out.F32(b.y);
    out.Flag(b.htiled);
    out.Flag(b.vtiled);
    out.F32(b.hspeed);
    out.F32(b.vspeed);
    out.F32(b.xscale);
    out.F32(b.yscale);
    out.S32(b.blend);
    out.F32(b.alpha);
}

void RoomBackground_ReadFromBuffer(RoomBackground& b, SaveReader& in) {
    b.visible = in.Flag();
    b.foreground = in.Flag();
    b.index = in.S32();
    b.x = in.F32();
    b.y = in.F32();
    b.htiled = in.Flag();
    b.vtiled = in.Flag();
    b.hspeed = in.F32();
    b.vspeed = in.F32();
    b.xscale = in.F32();
    b.yscale = in.F32();
    b.blend = in.S32();
    b.alpha = in.F32();
}

// The view rectangle is kept in whole pixels.
void RoomView_WriteToBuffer(const CView& v, SaveWriter& out) {
    out.Flag(v.visible);
    // The cast drops the fraction towards zero: 10.75 is saved as 10 and -10.75 as -10, and they
    // load as 10.0 and -10.0.
    out.S32(int32_t(v.xview));
    out.S32(int32_t(v.yview));
    out.S32(int32_t(v.wview));
    out.S32(int32_t(v.hview));
    for (int32_t value : {v.xport, v.yport, v.wport, v.hport}) out.S32(value);
    out.F32(v.angle);
    for (int32_t value : {v.hborder, v.vborder, v.hspeed, v.vspeed, v.object, v.surfaceId, v.cameraId}) out.S32(value);
}

void RoomView_ReadFromBuffer(CView& v, SaveReader& in) {
    v.visible = in.Flag();
    // The fields are filled through pointers listed in the writer's order; reordering a list here
    // would swap values without any read failing.
    for (float* field : {&v.xview, &v.yview, &v.wview, &v.hview}) *field = float(in.S32());
    for (int32_t* field : {&v.xport, &v.yport, &v.wport, &v.hport}) *field = in.S32();
    v.angle = in.F32();
    for (int32_t* field : {&v.hborder, &v.vborder, &v.hspeed, &v.vspeed, &v.object, &v.surfaceId, &v.cameraId})
        *field = in.S32();
}

// Fourteen fields, the number kTileRecordBytes is built on; a field added here must be counted
// there too.
void RoomTile_WriteToBuffer(const CRoomTile& t, SaveWriter& out) {
    out.F32(t.x);
    out.F32(t.y);
    for (int32_t value : {t.background, t.left, t.top, t.width, t.height}) out.S32(value);
    out.F32(t.depth);
    out.S32(t.id);
    out.F32(t.xscale);
    out.F32(t.yscale);
    // The colour passes through a signed field and is cast back on reading, which keeps all 32
    // bits.
    out.S32(int32_t(t.blend));
    out.F32(t.alpha);
    out.Flag(t.visible);
}

void RoomTile_ReadFromBuffer(CRoomTile& t, SaveReader& in) {
    t.x = in.F32();
    t.y = in.F32();
    for (int32_t* field : {&t.background, &t.left, &t.top, &t.width, &t.height}) *field = in.S32();
    t.depth = in.F32();
    t.id = in.S32();
    t.xscale = in.F32();
    t.yscale = in.F32();
    t.blend = uint32_t(in.S32());
    t.alpha = in.F32();
    t.visible = in.Flag();
}

}  // namespace

void Instance_WriteToBuffer(CInstance* instance, SaveWriter& out) {
    // The record stores the box itself, so a stale one is computed anew before anything is
    // written.
    if (instance->m_instanceFlags & INSTANCE_BBOX_DIRTY) instance->ComputeBoundingBox();
    CInstance& i = *instance;
    out.S32(i.m_id);
    out.U32(i.m_instanceFlags);
    out.S32(i.m_objectIndex);
    out.S32(i.m_spriteIndex);
    for (float value : {i.m_imageIndex, i.m_imageSpeed, i.m_imageXScale, i.m_imageYScale, i.m_imageAngle, i.m_imageAlpha})
        out.F32(value);
    out.U32(i.m_imageBlend);
    out.S32(i.m_maskIndex);
    out.F32(i.m_depth);
    for (float value : {i.m_x, i.m_y, i.m_xstart, i.m_ystart, i.m_xprevious, i.m_yprevious}) out.F32(value);
    for (float value : {i.m_direction, i.m_speed, i.m_friction, i.m_gravityDirection, i.m_gravity, i.m_hspeed, i.m_vspeed})
        out.F32(value);
    for (float value : {i.m_bboxLeft, i.m_bboxRight, i.m_bboxTop, i.m_bboxBottom}) out.F32(value);
    // The same bit is already among the flags above. It is stored again because the reader assigns
    // the object after restoring the flags, and that resets persistence to the object's setting.
    out.Flag(i.m_instanceFlags & INSTANCE_PERSISTENT);
    // A record without path data or variables has 34 other four-byte fields, so
    // kInstanceRecordMinBytes leaves 12 for alarms. A different alarm count changes that minimum.
    for (int n = 0; n < kInstanceAlarmCount; ++n) out.S32(i.GetAlarm(n));
    const CInstancePathTimeline* p = i.m_pPathTimeline;
    // Tells the reader whether the thirteen path and timeline fields follow or the layer comes
    // next.
    out.Flag(p != nullptr);
    if (p) {
        out.S32(p->path_index);
        for (float value : {p->path_position, p->path_positionprevious, p->path_speed, p->path_scale, p->path_orientation})
            out.F32(value);
        out.S32(p->path_endaction);
        out.F32(p->path_xstart);
        out.F32(p->path_ystart);
        out.S32(p->timeline_index);
        for (float value : {p->timeline_prevposition, p->timeline_position, p->timeline_speed}) out.F32(value);
    }
    out.S32(i.m_layer);
    WriteVariables(instance, out);
}

// Rebuilds one instance, or gives null when the stream fails. The result is on no room list yet;
// Room_ReadFromBuffer passes it to Room_AddLoadedInstance.
CInstance* Instance_ReadFromBuffer(SaveReader& in) {
    int32_t id = in.S32();
    uint32_t flags = in.U32();
    int32_t object = in.S32();
    // The constructor needs the id and the object, so the stream is checked before an instance is
    // made from them.
    if (!in.Ok()) return nullptr;
    // The last argument is false where Room_CreateInstance passes true; the object assignment
    // below likewise does not join the object's lists.
    auto* instance = new CInstance(0, 0, id, object, false);
    CInstance& i = *instance;
    Instance_NoteMotion();
    // The on-layer flag says where the instance stands now, not where it stood.
    i.RestoreFlags((flags & ~INSTANCE_ON_LAYER) | (i.m_instanceFlags & INSTANCE_ON_LAYER));
    // The object decides solid, visible, mask and depth again; the record's
    // own values for the last two follow.
    Instance_SetObjectIndex(instance, object, false);
    i.m_cachedFrameCount = -1.0f;
    // Sprite, mask and depth are read after the object assignment, which would otherwise replace
    // them with the object's values.
    i.m_spriteIndex = in.S32();
    for (float* field : {&i.m_imageIndex, &i.m_imageSpeed, &i.m_imageXScale, &i.m_imageYScale, &i.m_imageAngle,
                         &i.m_imageAlpha})
        *field = in.F32();
    i.m_imageBlend = in.U32();
    i.m_maskIndex = in.S32();
    i.m_depth = in.F32();
    for (float* field : {&i.m_x, &i.m_y, &i.m_xstart, &i.m_ystart, &i.m_xprevious, &i.m_yprevious}) *field = in.F32();
    for (float* field : {&i.m_direction, &i.m_speed, &i.m_friction, &i.m_gravityDirection, &i.m_gravity, &i.m_hspeed,
                         &i.m_vspeed})
        *field = in.F32();
    // The four values must be consumed to keep the stream in step, although
    // Instance_SetObjectIndex has already marked the box as dirty.
    for (float* field : {&i.m_bboxLeft, &i.m_bboxRight, &i.m_bboxTop, &i.m_bboxBottom}) *field = in.F32();
    if (in.Flag())
        i.m_instanceFlags |= INSTANCE_PERSISTENT;
    else
        i.m_instanceFlags &= ~INSTANCE_PERSISTENT;
    for (int n = 0; n < kInstanceAlarmCount; ++n) i.SetAlarm(n, in.S32());
    if (in.Flag()) {
        // The block is asked for only when the record has one; its fields then follow in the
        // writer's order, with both path positions going through their setters.
        CInstancePathTimeline* p = i.PathTimeline();
        p->path_index = in.S32();
        i.SetPathPosition(in.F32());
        i.SetPathPositionPrevious(in.F32());
        for (float* field : {&p->path_speed, &p->path_scale, &p->path_orientation}) *field = in.F32();
        p->path_endaction = in.S32();
        p->path_xstart = in.F32();
        p->path_ystart = in.F32();
        p->timeline_index = in.S32();
        for (float* field : {&p->timeline_prevposition, &p->timeline_position, &p->timeline_speed}) *field = in.F32();
    }
    i.m_layer = in.S32();
    // The fields above are read without separate checks. One test here catches a failure in any of
    // them, and the half-filled instance is dropped.
    if (!in.Ok() || !ReadVariables(instance, in)) {
        // Unrooted, it is the collector's to free.
        Instance_Release(instance);
        return nullptr;
    }
    return instance;
}

void Room_WriteToBuffer(CRoom* room, SaveWriter& out) {
    // A physics world is not saved; while errors are suppressed the rest of
    // the room is written anyway.
    if (g_RunWorld.roomHasPhysicsWorld(room)) Error_Report("ERROR: game_save unavailable for rooms using physics");
    out.Text(room->m_caption.c_str());
    out.S32(room->m_width);
    out.S32(room->m_height);
    out.S32(room->m_speed);
    out.Flag(room->m_persistent);
    out.U32(room->m_backgroundColour);
    out.Flag(room->m_showColour);
    // A live room never runs its creation code again, so its text is not kept.
    out.Text("");
    // Backgrounds and views have no count in the stream; the reader loops over the room's own
    // arrays, so their sizes must match between saving and loading.
    for (const RoomBackground& background : room->m_backgrounds) RoomBackground_WriteToBuffer(background, out);
    out.Flag(room->m_enableViews);
    for (const CView& view : room->m_views) RoomView_WriteToBuffer(view, out);
    out.S32(int32_t(room->m_tiles.size()));
    for (const CRoomTile& tile : room->m_tiles) RoomTile_WriteToBuffer(tile, out);
    out.S32(Layer_Count(room));
    for (CLayer* layer = Layer_First(room); layer; layer = layer->m_pNext) Layer_WriteToBuffer(layer, out);
    // The stored count comes from the room, not from the walk, so it must agree with the list's
    // length. Append and Unlink keep the two together.
    out.S32(room->m_activeCount);
    for (CInstance* instance = room->m_pFirstActive; instance; instance = instance->m_pNext)
        Instance_WriteToBuffer(instance, out);
    out.S32(room->m_inactiveCount);
    for (CInstance* instance = room->m_pFirstInactive; instance; instance = instance->m_pNext)
        Instance_WriteToBuffer(instance, out);
}

// Fills a room in the order Room_WriteToBuffer wrote it. On failure it returns false and leaves
// the room partly filled, for the caller to deal with.
bool Room_ReadFromBuffer(CRoom* room, SaveReader& in) {
    room->m_caption = in.Text();
    room->m_width = in.S32();
    room->m_height = in.S32();
    room->m_speed = in.S32();
    room->m_persistent = in.Flag();
    room->m_backgroundColour = in.U32();
    room->m_showColour = in.Flag();
    // Consumes the empty creation-code text; skipping it would misplace all the reads that follow.
    in.Text();
    room->m_creationCode = -1;
    for (RoomBackground& background : room->m_backgrounds) RoomBackground_ReadFromBuffer(background, in);
    room->m_enableViews = in.Flag();
    for (CView& view : room->m_views) RoomView_ReadFromBuffer(view, in);
    int32_t tiles = in.Count(kTileRecordBytes);
    // Loaded tiles replace those the room already had instead of adding to them.
    room->m_tiles.clear();
    for (int32_t n = 0; n < tiles && in.Ok(); ++n) {
        CRoomTile tile;
        RoomTile_ReadFromBuffer(tile, in);
        room->m_tiles.push_back(tile);
    }
    int32_t layers = in.Count(kLayerRecordMinBytes);
    // A layer that cannot be read fails the whole stream, which also keeps the instance loops
    // below from running.
    for (int32_t n = 0; n < layers && in.Ok(); ++n)
        if (!Layer_ReadSaveRecord(room, in)) in.Fail();
    // The active instances come first, then the inactive ones, as they were written; the flag
    // tells Room_AddLoadedInstance which kind it receives.
    for (bool inactive : {false, true}) {
        int32_t count = in.Count(kInstanceRecordMinBytes);
        for (int32_t n = 0; n < count && in.Ok(); ++n) {
            CInstance* instance = Instance_ReadFromBuffer(in);
            // A null instance means the stream has failed, so the loop ends at its next test.
            if (instance) Room_AddLoadedInstance(room, instance, inactive);
        }
    }
    return in.Ok();
}
