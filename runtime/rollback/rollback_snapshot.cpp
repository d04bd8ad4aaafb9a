// The snapshot's instance section and value encoding: writer, readers and
// the reference check. Layouts are in rollback_snapshot.h and follow the
// order of the instance record below field by field.
#include "runtime/rollback/rollback_snapshot.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/instance.h"
#include "runtime/core/js_object.h"
#include "runtime/core/object.h"
#include "runtime/lib/array_ops.h"
#include "runtime/rollback/rollback_log.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/script_world.h"
#include "runtime/sequence/sequence_model.h"
#include "runtime/world/game_object.h"
#include "runtime/world/instance_commands.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

namespace {

// Both marks say where an instance is filed at the moment, not what state it is in. The writer
// clears them from the flags word, and ReadInstance puts back the target's own.
constexpr uint32_t kNotWrittenFlags = INSTANCE_ON_LAYER | INSTANCE_IN_COLLISION_TREE;

// Calls a script built-in by name, with no self or other instance. A name the registry does not
// know (negative index) gives undefined instead of a call.
RValue CallBuiltin(const char* name, std::vector<RValue> args) {
    RValue result;
    result.SetUndefinedNoRelease();
    const int index = Code_Function_FindBuiltin(name);
    if (index >= 0) Builtin_Call(index, result, nullptr, nullptr, int(args.size()), args.data());
    return result;
}

RValue StructValue(QVObjectBase* object) {
    RValue value;
    value.v64 = 0;
    value.pObj = object;
    value.flags = 0;
    value.kind = VALUE_STRUCT;
    return value;
}

// The payload of a slot that holds no object.
void SetNullStruct(RValue* slot) {
    // The old payload has to be released before the fields are overwritten, or its reference would
    // be lost.
    slot->ReleaseIfHeap();
    slot->v64 = 0;
    slot->pObj = nullptr;
    slot->flags = 0;
    slot->kind = VALUE_STRUCT;
}

// Puts an object in a slot and tells the collector about the new link from owner to object. With a
// null owner the barrier is skipped, which suits slots that no heap object holds.
void StoreObject(RValue* slot, QVObjectBase* object, QVObjectBase* owner) {
    RValue value = StructValue(object);
    *slot = value;
    // Empties the temporary after the copy, so nothing is left in it to let go of when it leaves
    // scope.
    value.v64 = 0;
    value.kind = VALUE_UNDEFINED;
    if (owner && object) GC_WriteBarrier(owner, object);
}

// A slot without a name gives an empty string. ReadMembers drops the value of an unnamed member,
// but still reads past it.
const char* SlotName(int32_t slot) {
    const char* name = g_QVObjectServices.slotName(slot);
    return name ? name : "";
}

// A null channel is written as an empty one (no name, zeros, no points) and a null point as six
// zeros. The layout therefore stays the same for the reader, which makes real objects in their
// place.
void WriteChannel(RollbackByteWriter& out, const CAnimCurveChannel* channel) {
    out.Text(channel ? channel->m_name.c_str() : "");
    out.S32(channel ? channel->m_type : 0);
    out.S32(channel ? channel->m_iterations : 0);
    const int32_t points = channel ? int32_t(channel->m_points.size()) : 0;
    out.S32(points);
    for (int32_t i = 0; i < points; ++i) {
        const CCurvePoint* p = channel->m_points[size_t(i)];
        const float fields[6] = {p ? p->m_posx : 0.0f,     p ? p->m_value : 0.0f,    p ? p->m_bezierX0 : 0.0f,
                                 p ? p->m_bezierY0 : 0.0f, p ? p->m_bezierX1 : 0.0f, p ? p->m_bezierY1 : 0.0f};
        for (float f : fields) out.F32(f);
    }
}

// The order matches the field list in WriteChannel and the curve-point case of WriteStruct; all
// three have to change together.
void ReadPoint(RollbackByteReader& in, CCurvePoint* point) {
    point->m_posx = in.F32();
    point->m_value = in.F32();
    point->m_bezierX0 = in.F32();
    point->m_bezierY0 = in.F32();
    point->m_bezierX1 = in.F32();
    point->m_bezierY1 = in.F32();
}

// A count read from the block, bounded by what the block can still hold at
// `least` bytes an item: a malformed count fails the read instead of
// looping or allocating without end.
int32_t ReadCount(RollbackByteReader& in, size_t least) {
    const int32_t n = in.S32();
    // Dividing the bytes left, instead of multiplying the count, cannot overflow. With 100 bytes
    // left and 24 an item, 100 / 24 is 4: a count of 4 passes and 5 fails. The zero returned on
    // failure keeps the caller's loop from running.
    if (n < 0 || size_t(n) > in.Remaining() / least) {
        in.Fail();
        return 0;
    }
    return n;
}

void ReadChannel(RollbackByteReader& in, CAnimCurveChannel* channel) {
    channel->m_name = in.Text();
    channel->m_hasName = !channel->m_name.empty();
    channel->m_type = in.S32();
    channel->m_iterations = in.S32();
    // A point is six 4-byte floats, hence 24.
    const int32_t points = ReadCount(in, 24);
    channel->m_points.clear();
    for (int32_t i = 0; i < points && !in.Failed(); ++i) {
        auto* point = new CCurvePoint();
        ReadPoint(in, point);
        channel->m_points.push_back(point);
        // The points are collected objects held by the channel, so each new link is reported as
        // soon as it is made.
        GC_WriteBarrier(channel, point);
    }
    channel->Invalidate();
}

}  // namespace

// The ids {5, 9} become three s32 values, 2, 5, 9, in 12 bytes.
std::vector<uint8_t> Rollback_InstanceIdList(const std::vector<int32_t>& ids) {
    RollbackByteWriter out;
    out.S32(int32_t(ids.size()));
    for (int32_t id : ids) out.S32(id);
    // The buffer is moved out of the local writer, which saves a copy.
    return std::move(out.Bytes());
}

// A null list, one too short for its count and one with a malformed count all give an empty
// result, the same as a list of zero ids. Rollback_ReadInstances takes an empty list to mean that
// no ids were saved.
std::vector<int32_t> Rollback_InstanceIds(const uint8_t* list, int32_t size) {
    std::vector<int32_t> ids;
    if (!list || size < 4) return ids;
    RollbackByteReader in(list, size_t(size));
    const int32_t n = ReadCount(in, 4);
    for (int32_t i = 0; i < n; ++i) ids.push_back(in.S32());
    return ids;
}

// The result points into the object's own storage. It holds while the object's members are left
// alone; adding a member during a walk could move the cells under it.
std::vector<std::pair<int32_t, const RValue*>> Rollback_SortedMembers(const QVObjectBase* object) {
    std::vector<std::pair<int32_t, const RValue*>> members;
    if (!object) return members;
    // Has to come before the slot array and the member map are looked at, since pointers into both
    // are collected below.
    object->SettleMembersIfDue();
    if (object->m_pSlots)
        for (uint32_t i = 0; i < object->m_slotCount; ++i)
            if (object->m_pSlots[i].kind != VALUE_UNSET) members.emplace_back(int32_t(i), &object->m_pSlots[i]);
    object->ForEachMember([&](int32_t slot, const RValue* value) {
        if (value && value->kind != VALUE_UNSET) members.emplace_back(slot, value);
    });
    // The member map promises no order of its own, so without the sort two writes of the same
    // state could differ in their bytes and fail the checksum comparison.
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return members;
}

std::vector<CInstance*> Rollback_ManagedInstances() {
    std::vector<CInstance*> kept;
    CRoom* room = g_pCurrentRoom;
    // Outside a room the list is empty, which makes a section of zero records.
    if (!room) return kept;
    for (CInstance* instance = room->m_pFirstActive; instance; instance = instance->m_pNext) {
        const uint32_t flags = instance->m_instanceFlags;
        if ((flags & INSTANCE_MANAGED) && !(flags & (INSTANCE_DESTROYED | INSTANCE_AWAITING_MANAGED_DESTROY)))
            kept.push_back(instance);
    }
    return kept;
}

// ---- Writing ----------------------------------------------------------------------------

RollbackSerializer::RollbackSerializer(const std::vector<int32_t>& instanceIds) {
    // Maps an id to its place in the list: for {100003, 100007}, id 100007 maps to 1. With a
    // repeated id, emplace keeps the first position.
    for (size_t i = 0; i < instanceIds.size(); ++i) m_instancePositions.emplace(instanceIds[i], int32_t(i));
}

// Writes the marker that opens an array or object and decides whether a body follows. Identity is
// the object's address, so the objects have to stay alive and in place for as long as the
// serializer is used.
bool RollbackSerializer::WriteObjectRef(RollbackByteWriter& out, CInstance* record, const void* identity) {
    if (record && identity == record) {
        out.U8(uint8_t(ReferenceKind::Record));
        return true;
    }
    auto found = m_written.find(identity);
    if (found != m_written.end()) {
        out.U8(uint8_t(ReferenceKind::Seen));
        out.S32(found->second);
        return true;
    }
    out.U8(uint8_t(ReferenceKind::New));
    out.S32(m_nextRefId);
    // The number is recorded before the caller writes the body. A struct that holds itself is thus
    // written as New 0, and the member inside it as Seen 0, which ends the recursion.
    m_written.emplace(identity, m_nextRefId++);
    return false;
}

bool RollbackSerializer::WriteVariables(RollbackByteWriter& out, CInstance* record, QVObjectBase* object) {
    // Holds the place of the count, which is patched in once the members have been written.
    const size_t countAt = out.Position();
    out.S32(0);
    int32_t written = 0;
    for (const auto& [slot, value] : Rollback_SortedMembers(object)) {
        // Members go out by name, and the reader finds or allocates the slot for that name. The
        // slot id decides just the order.
        out.Text(SlotName(slot));
        if (!WriteValue(out, record, *value)) return false;
        ++written;
    }
    out.PatchS32(countAt, written);
    return true;
}

bool RollbackSerializer::WriteStruct(RollbackByteWriter& out, CInstance* record, QVObjectBase* object) {
    // The first word is 1 for a null object, with nothing after it, and 0 when a kind and the rest
    // follow.
    out.S32(object ? 0 : 1);
    if (!object) return true;
    out.S32(object->m_kind);
    if (object->m_kind == OBJECT_KIND_INSTANCE) {
        auto* instance = static_cast<CInstance*>(object);
        // A struct value that is the record's own instance becomes -1, so on reading it points at
        // whichever instance the record is read into. Other instances are named by id. The object
        // index goes along for the message in ResolvePendingInstances.
        out.S32(instance == record ? -1 : instance->m_id);
        out.S32(instance->m_objectIndex);
        return true;
    }
    // Instances have returned above, so they take no RefID. For the rest, a second occurrence ends
    // here with neither fields nor variables.
    if (WriteObjectRef(out, record, object)) return true;
    switch (object->m_kind) {
    case OBJECT_KIND_SCRIPTREF: {
        auto* method = static_cast<CScriptRef*>(object);
        // The function number and the bound self come before the variables, because the reader
        // needs both to create the method at all.
        out.S32(int32_t(double(CallBuiltin("method_get_index", {StructValue(object)}))));
        const bool bound = method->m_boundSelf.kind != VALUE_UNSET;
        out.S32(bound ? 1 : 0);
        if (bound && !WriteValue(out, record, method->m_boundSelf)) return false;
        break;
    }
    case OBJECT_KIND_ANIMCURVE: {
        auto* curve = static_cast<CAnimCurve*>(object);
        out.Text(curve->m_name.c_str());
        out.S32(int32_t(curve->m_channels.size()));
        out.S32(curve->m_fromGameData ? 1 : 0);
        // The channels are written inline, without a marker or RefID of their own, and ReadObject
        // creates them the same way.
        for (const CAnimCurveChannel* channel : curve->m_channels) WriteChannel(out, channel);
        break;
    }
    case OBJECT_KIND_ANIMCURVE_CHANNEL: WriteChannel(out, static_cast<CAnimCurveChannel*>(object)); break;
    case OBJECT_KIND_CURVE_POINT: {
        auto* point = static_cast<CCurvePoint*>(object);
        for (float f : {point->m_posx, point->m_value, point->m_bezierX0, point->m_bezierY0, point->m_bezierX1,
                        point->m_bezierY1})
            out.F32(f);
        break;
    }
    default: break;
    }
    // Whatever the kind, the object's own variables come last, after its fixed fields. ReadObject
    // ends with ReadMembers to match.
    return WriteVariables(out, record, object);
}

bool RollbackSerializer::WriteValue(RollbackByteWriter& out, CInstance* record, const RValue& value) {
    const uint32_t kind = value.kind & KIND_MASK;
    // With mapping on, a reference is written as a position in the instance list. For ids {100003,
    // 100007} a reference to 100007 is stored as 1. A target outside the list is written as
    // undefined, the case RollbackReferenceCheck warns about. The id is the low 32 bits of the
    // value.
    if (kind == VALUE_REF && !m_instancePositions.empty()) {
        auto found = m_instancePositions.find(int32_t(uint32_t(value.v64)));
        if (found == m_instancePositions.end()) {
            out.U32(VALUE_UNDEFINED);
            return true;
        }
        out.U32(value.kind);
        out.S32(found->second);
        return true;
    }
    const size_t kindAt = out.Position();
    // The whole kind word is stored, including bits outside KIND_MASK; the reader masks it again
    // before it chooses a case.
    out.U32(value.kind);
    switch (kind) {
    case VALUE_NUMBER: out.F64(value.val); return true;
    // Any nonzero payload becomes 1.0, so two values that are both true give equal bytes. The
    // width is that of a number, and the reader handles both kinds in one case.
    case VALUE_BOOL: out.F64(value.val != 0 ? 1.0 : 0.0); return true;
    case VALUE_STRING: out.Text(value.CStrOrEmpty()); return true;
    case VALUE_ARRAY: {
        // A null array still gets a length of 0 after its marker, because the reader goes on to
        // read a length. It comes back as a new, empty array.
        if (!value.pArray) {
            out.U8(uint8_t(ReferenceKind::NoArray));
            out.S32(0);
            return true;
        }
        // The array is identified by its owner object, not by the RValueArray. The reader, too,
        // works with the owner when it creates an array.
        if (WriteObjectRef(out, record, value.pArray->m_owner)) return true;
        const int32_t length = value.pArray->m_length;
        out.S32(length);
        for (int32_t i = 0; i < length; ++i)
            if (!WriteValue(out, record, value.pArray->m_elements[i])) return false;
        return true;
    }
    case VALUE_PTR:
    case VALUE_INT64: out.U64(uint64_t(value.v64)); return true;
    case VALUE_UNDEFINED:
    case VALUE_NULL: return true;
    case VALUE_STRUCT: return WriteStruct(out, record, value.pObj);
    case VALUE_INT32: out.S32(value.v32); return true;
    case VALUE_REF: out.S32(int32_t(uint32_t(value.v64))); return true;
    default: {
        // A kind the encoding cannot hold. When the report returns (errors
        // suppressed), the value is kept as undefined so the snapshot stays
        // readable.
        out.Truncate(kindAt);
        out.U32(VALUE_UNDEFINED);
        Error_Report("Can't serialize RValue with kind=%d (%s).", int(value.kind), RValue_KindName(&value));
        return true;
    }
    }
}

// Writes one record in a fixed order with no field names or tags. ReadInstance takes the fields
// back by position alone, so a field added, moved or resized here has to change there too, along
// with the minimum record size in Rollback_ReadDetachedInstances.
bool RollbackSerializer::WriteInstance(RollbackByteWriter& out, CInstance* instance) {
    // The box is part of the record, so a stale one is computed first. Otherwise the bytes would
    // hold edges that no longer fit the instance's position.
    if (instance->m_instanceFlags & INSTANCE_BBOX_DIRTY) instance->ComputeBoundingBox();
    const CInstance& i = *instance;
    out.U32(i.m_instanceFlags & ~kNotWrittenFlags);
    out.S32(i.m_objectIndex);
    out.S32(i.m_spriteIndex);
    for (float f : {i.m_sequencePlayhead, i.m_sequencePlayheadPrevious, i.m_sequenceHeadDirection, i.m_imageIndex,
                    i.m_imageSpeed, i.m_imageXScale, i.m_imageYScale, i.m_imageAngle, i.m_imageAlpha})
        out.F32(f);
    out.U32(i.m_imageBlend);
    out.S32(i.m_maskIndex);
    for (float f : {i.m_depth, i.m_x, i.m_y, i.m_xstart, i.m_ystart, i.m_xprevious, i.m_yprevious, i.m_direction,
                    i.m_speed, i.m_friction, i.m_gravityDirection, i.m_gravity, i.m_hspeed, i.m_vspeed, i.m_bboxLeft,
                    i.m_bboxRight, i.m_bboxTop, i.m_bboxBottom})
        out.F32(f);
    // The persistent mark is in the flags word as well. The reader applies this later field over
    // it, so this one decides.
    out.S32((i.m_instanceFlags & INSTANCE_PERSISTENT) ? 1 : 0);
    for (int n = 0; n < kInstanceAlarmCount; ++n) out.S32(i.GetAlarm(n));
    const CInstancePathTimeline* path = i.m_pPathTimeline;
    // The path and timeline fields follow a marker of 1; an instance without them costs just the
    // 4-byte zero.
    out.S32(path ? 1 : 0);
    if (path) {
        out.S32(path->path_index);
        for (float f : {path->path_position, path->path_positionprevious, path->path_speed, path->path_scale,
                        path->path_orientation})
            out.F32(f);
        out.S32(path->path_endaction);
        out.F32(path->path_xstart);
        out.F32(path->path_ystart);
        out.S32(path->timeline_index);
        out.F32(path->timeline_prevposition);
        out.F32(path->timeline_position);
        out.F32(path->timeline_speed);
    }
    out.S16(int16_t(i.m_mouseOverState));
    out.F32(i.m_cachedFrameCount);
    // The instance is passed both as the record and as the object, which is how references to
    // itself among its variables are recognized.
    WriteVariables(out, instance, instance);
    return true;
}

bool Rollback_WriteInstances(RollbackByteWriter& out, std::vector<int32_t>* ids) {
    const std::vector<CInstance*> kept = Rollback_ManagedInstances();
    ids->clear();
    // The list has to be complete before the serializer is built, since an early instance may
    // refer to a later one and needs its position.
    for (CInstance* instance : kept) ids->push_back(instance->m_id);
    // One serializer covers all the records. An array shared by two instances is written in full
    // in the first record and as a RefID in the second.
    RollbackSerializer serializer(*ids);
    out.S32(int32_t(kept.size()));
    for (CInstance* instance : kept)
        if (!serializer.WriteInstance(out, instance)) return false;
    return true;
}

// ---- Reading ----------------------------------------------------------------------------

RollbackReader::RollbackReader(const std::vector<int32_t>& instanceIds) : m_mapping(instanceIds) {}

bool RollbackReader::Broken(RollbackByteReader& in) {
    return in.Failed();
}

// Makes an empty object of the kind and places it in the slot before its content is read. Null
// means that nothing was made and the slot holds a null struct.
QVObjectBase* RollbackReader::CreateObject(int32_t kind, RValue* slot, QVObjectBase* owner) {
    QVObjectBase* object = nullptr;
    switch (kind) {
    case OBJECT_KIND_STRUCT: {
        RValue made;
        JS_NewObject(&made);
        object = made.pObj;
        object->m_className = "___struct___";
        StoreObject(slot, object, owner);
        return object;
    }
    case OBJECT_KIND_ARRAY: {
        // The array value is made in the slot itself, so StoreObject is not needed and the link
        // from the owner is reported here.
        Array_NewValue(slot);
        if (owner) GC_WriteBarrier(owner, slot->pArray->m_owner);
        return slot->pArray->m_owner;
    }
    case OBJECT_KIND_ANIMCURVE: object = AnimCurve_Create(); break;
    case OBJECT_KIND_ANIMCURVE_CHANNEL: object = new CAnimCurveChannel(); break;
    case OBJECT_KIND_CURVE_POINT: object = new CCurvePoint(); break;
    default:
        SetNullStruct(slot);
        Error_Report("No idea how to create OBJECT_KIND=%d.", int(kind));
        return nullptr;
    }
    StoreObject(slot, object, owner);
    return object;
}

// Reads the marker WriteObjectRef wrote and fills the slot accordingly. True means that the caller
// goes on with the body: the length and elements of an array, or the fields and variables of an
// object.
bool RollbackReader::ReadReference(RollbackByteReader& in, int32_t kind, RValue* slot, QVObjectBase* owner,
                                   QVObjectBase* root) {
    const uint8_t reference = in.U8();
    if (Broken(in)) return false;
    switch (ReferenceKind(reference)) {
    case ReferenceKind::New: {
        const int32_t id = in.S32();
        if (kind == OBJECT_KIND_SCRIPTREF) {
            const int32_t function = in.S32();
            const int32_t hasSelf = in.S32();
            RValue self;
            if (hasSelf > 0) ReadValue(in, root, owner, &self);
            if (Broken(in)) return false;
            // Bound to the self the writer saw, or the one unbound method of
            // the function: binding happens at creation, so a shared unbound
            // method is never changed afterwards.
            RValue target;
            target.SetUndefinedNoRelease();
            if (hasSelf > 0 && (self.kind & KIND_MASK) == VALUE_STRUCT && self.pObj) target = self;
            RValue method = CallBuiltin("method", {target, RValue(double(function))});
            if ((method.kind & KIND_MASK) != VALUE_STRUCT || !method.pObj) {
                SetNullStruct(slot);
                m_objects[id] = *slot;
                return false;
            }
            *slot = method;
            if (owner) GC_WriteBarrier(owner, method.pObj);
            m_objects[id] = *slot;
            return true;
        }
        QVObjectBase* object = CreateObject(kind, slot, owner);
        // Entered before the body is read, so that a member of this object that refers back to it
        // finds it under its RefID.
        m_objects[id] = *slot;
        return object != nullptr;
    }
    case ReferenceKind::Seen: {
        const int32_t id = in.S32();
        auto found = m_objects.find(id);
        if (found == m_objects.end()) {
            SetNullStruct(slot);
            Error_Report("RefID %d has no object (malformed input?).", int(id));
            return false;
        }
        *slot = found->second;
        // The content was read at the first occurrence, so no body follows here.
        return false;
    }
    case ReferenceKind::Record:
        if (root)
            StoreObject(slot, root, nullptr);
        else
            SetNullStruct(slot);
        return false;
    // True, because the writer put a zero length after this marker and the caller has to read it.
    case ReferenceKind::NoArray: return CreateObject(kind, slot, owner) != nullptr;
    default:
        SetNullStruct(slot);
        Error_Report("Invalid ReferenceKind %d (malformed input?).", int(reference));
        // After an unknown marker there is no telling where the next field starts, so the whole
        // read is failed and the loops around it stop.
        in.Fail();
        return false;
    }
}

void RollbackReader::ReadMembers(RollbackByteReader& in, QVObjectBase* object, QVObjectBase* root) {
    // The smallest member is a 4-byte kind word with nothing after it, plus one byte for the name.
    const int32_t count = ReadCount(in, 5);
    for (int32_t m = 0; m < count && !Broken(in); ++m) {
        const std::string name = in.Text();
        RValue scratch;
        // Straight into the member's cell, which stays put for the read, so
        // a pending instance reference can land there later.
        RValue* cell = &scratch;
        // Without an object that can take the member, or without a name, the value goes to the
        // scratch slot. It still has to be read, or the next member would start in the wrong
        // place.
        if (object && (object->m_flags & OBJECT_FLAG_EXTENSIBLE) && !name.empty())
            cell = object->GetMemberRef(g_QVObjectServices.findAllocSlot(name.c_str()));
        ReadValue(in, root, object, cell);
        // The value may have arrived as a copy of a whole RValue, flags included, so the cell's
        // flags are cleared again after the read.
        if (cell != &scratch) cell->flags = 0;
    }
}

void RollbackReader::ReadObject(RollbackByteReader& in, RValue* slot, QVObjectBase* owner, QVObjectBase* root) {
    if (in.S32() > 0) {
        SetNullStruct(slot);
        return;
    }
    const int32_t kind = in.S32();
    if (Broken(in)) return SetNullStruct(slot);
    if (kind == OBJECT_KIND_INSTANCE) {
        const int32_t id = in.S32();
        const int32_t object = in.S32();
        // The record's own instance. A value read outside a record has no root and gets a null
        // struct.
        if (id == -1) {
            if (root)
                StoreObject(slot, root, nullptr);
            else
                SetNullStruct(slot);
            return;
        }
        CInstance* instance = Instance_FindAlive(id);
        if (instance) {
            StoreObject(slot, instance, nullptr);
            return;
        }
        // The instance may be created by a later record of the same section. Until then the slot
        // holds a null struct, and ResolvePendingInstances fills it in once all records are read.
        SetNullStruct(slot);
        m_pending.push_back({slot, owner, id, object});
        return;
    }
    if (!ReadReference(in, kind, slot, owner, root)) return;
    QVObjectBase* object = (slot->kind & KIND_MASK) == VALUE_STRUCT ? slot->pObj : nullptr;
    if (object && kind == OBJECT_KIND_ANIMCURVE) {
        auto* curve = static_cast<CAnimCurve*>(object);
        curve->m_name = in.Text();
        curve->m_hasName = !curve->m_name.empty();
        // The smallest channel has three 4-byte fields and one byte of name, 13 in all.
        const int32_t channels = ReadCount(in, 13);
        curve->m_fromGameData = in.S32() > 0;
        curve->m_channels.clear();
        for (int32_t c = 0; c < channels && !Broken(in); ++c) {
            auto* channel = new CAnimCurveChannel();
            ReadChannel(in, channel);
            curve->m_channels.push_back(channel);
            GC_WriteBarrier(curve, channel);
        }
    } else if (object && kind == OBJECT_KIND_ANIMCURVE_CHANNEL) {
        ReadChannel(in, static_cast<CAnimCurveChannel*>(object));
    } else if (object && kind == OBJECT_KIND_CURVE_POINT) {
        ReadPoint(in, static_cast<CCurvePoint*>(object));
    }
    ReadMembers(in, object, root);
}

// Reads one value and, through ReadReference and ReadObject, everything below it. The result is
// true in every case: failure shows in the byte reader, which callers have to ask. After a read
// that fails at the kind word the slot holds undefined.
bool RollbackReader::ReadValue(RollbackByteReader& in, QVObjectBase* root, QVObjectBase* owner, RValue* slot) {
    slot->ReleaseIfHeap();
    slot->v64 = 0;
    slot->flags = 0;
    const uint32_t kindWord = in.U32();
    slot->kind = Broken(in) ? VALUE_UNDEFINED : kindWord;
    switch (slot->kind & KIND_MASK) {
    case VALUE_NUMBER:
    case VALUE_BOOL: slot->val = in.F64(); break;
    case VALUE_STRING: {
        // The kind is set back to undefined while the payload is still empty, so the slot does not
        // claim to hold a string before there is one. The array and struct cases do the same.
        slot->kind = VALUE_UNDEFINED;
        const std::string text = in.Text();
        RValue_SetString(slot, text.c_str());
        break;
    }
    case VALUE_ARRAY: {
        slot->kind = VALUE_UNDEFINED;
        if (!ReadReference(in, OBJECT_KIND_ARRAY, slot, owner, root)) break;
        // The smallest element is a bare kind word of 4 bytes, such as undefined.
        const int32_t length = ReadCount(in, 4);
        if ((slot->kind & KIND_MASK) != VALUE_ARRAY || !slot->pArray) break;
        RValueArray* array = slot->pArray;
        // The array gets its full length before any element is read. A pending instance reference
        // may keep a pointer to an element, and growing step by step could move the elements away
        // from it.
        if (length > 0 && !Array_Grow(array, length)) break;
        for (int32_t e = 0; e < length && !Broken(in); ++e)
            ReadValue(in, root, array->m_owner, &array->m_elements[e]);
        break;
    }
    case VALUE_PTR:
    case VALUE_INT64: slot->v64 = int64_t(in.U64()); break;
    case VALUE_UNDEFINED:
    case VALUE_NULL: break;
    case VALUE_STRUCT: slot->kind = VALUE_UNDEFINED; ReadObject(in, slot, owner, root); break;
    case VALUE_INT32: slot->v32 = in.S32(); break;
    case VALUE_REF: {
        int32_t index = in.S32();
        // Turns a stored position back into an id from the list: with {100003, 100007}, a stored 1
        // becomes 100007. Without a list the stored number is taken as the id itself.
        if (!m_mapping.empty()) {
            if (index >= 0 && size_t(index) < m_mapping.size()) {
                index = m_mapping[size_t(index)];
            } else {
                Error_Report(
                    "Instance mapping is enabled but we tried to deserialise an out of range index. %d is not in [0, %d].",
                    int(index), int(m_mapping.size()));
            }
        }
        // The reference type goes in the high half and the id in the low half. The cast to
        // uint32_t keeps a negative id from spreading its sign bits over the type.
        slot->v64 = int64_t((uint64_t(REFTYPE_INSTANCE) << 32) | uint32_t(index));
        break;
    }
    default:
        slot->kind = VALUE_UNDEFINED;
        Error_Report("Invalid RValue in deserialisation.");
        // The size of an unknown kind is unknown as well, so nothing after it can be read.
        in.Fail();
        break;
    }
    return true;
}

bool RollbackReader::ReadInstance(RollbackByteReader& in, CInstance* instance, bool applyObject) {
    CInstance& i = *instance;
    Instance_NoteMotion();
    // The layer, collision-tree and list marks describe where the instance
    // sits now, not the game state: they stay as they are.
    const uint32_t kept = i.m_instanceFlags & (INSTANCE_ON_LAYER | INSTANCE_IN_COLLISION_TREE | INSTANCE_ON_INACTIVE_LIST);
    const uint32_t flags = in.U32();
    const int32_t object = in.S32();
    // Checked before the first change, so a block that ends inside these two words leaves the
    // instance's fields as they were.
    if (Broken(in)) return false;
    // The two list marks in the record are dropped in favour of the instance's own. The layer mark
    // needs no mask here, as the writer leaves it out.
    i.RestoreFlags((flags & ~(INSTANCE_IN_COLLISION_TREE | INSTANCE_ON_INACTIVE_LIST)) | kept);
    // Comes after the flags are restored, because the second argument depends on whether the
    // record says the instance is deactivated.
    if (applyObject) i.SetObjectIndex(object, !(i.m_instanceFlags & INSTANCE_DEACTIVATED));
    // Set directly as well, which covers callers that pass applyObject as false.
    i.m_objectIndex = object;
    i.m_spriteIndex = in.S32();
    for (float* f : {&i.m_sequencePlayhead, &i.m_sequencePlayheadPrevious, &i.m_sequenceHeadDirection, &i.m_imageIndex,
                     &i.m_imageSpeed, &i.m_imageXScale, &i.m_imageYScale, &i.m_imageAngle, &i.m_imageAlpha})
        *f = in.F32();
    i.m_imageBlend = in.U32();
    i.m_maskIndex = in.S32();
    for (float* f : {&i.m_depth, &i.m_x, &i.m_y, &i.m_xstart, &i.m_ystart, &i.m_xprevious, &i.m_yprevious,
                     &i.m_direction, &i.m_speed, &i.m_friction, &i.m_gravityDirection, &i.m_gravity, &i.m_hspeed,
                     &i.m_vspeed, &i.m_bboxLeft, &i.m_bboxRight, &i.m_bboxTop, &i.m_bboxBottom})
        *f = in.F32();
    if (in.S32() > 0)
        i.m_instanceFlags |= INSTANCE_PERSISTENT;
    else
        i.m_instanceFlags &= ~uint32_t(INSTANCE_PERSISTENT);
    for (int n = 0; n < kInstanceAlarmCount; ++n) i.SetAlarm(n, in.S32());
    if (in.S32() > 0) {
        // Reached through the accessor, since the member itself can be null.
        CInstancePathTimeline* path = i.PathTimeline();
        path->path_index = in.S32();
        i.SetPathPosition(in.F32());
        i.SetPathPositionPrevious(in.F32());
        path->path_speed = in.F32();
        path->path_scale = in.F32();
        path->path_orientation = in.F32();
        path->path_endaction = in.S32();
        path->path_xstart = in.F32();
        path->path_ystart = in.F32();
        path->timeline_index = in.S32();
        path->timeline_prevposition = in.F32();
        path->timeline_position = in.F32();
        path->timeline_speed = in.F32();
    }
    i.m_mouseOverState = uint8_t(in.S16());
    i.m_cachedFrameCount = in.F32();
    // Passing the instance as the root is what lets a stored -1 resolve to it.
    ReadMembers(in, instance, instance);
    return !Broken(in);
}

// Meant to run once, after the last record, when the instances of the section exist. The stored
// slots have to be still in place, so nothing may add members or grow arrays in between.
void RollbackReader::ResolvePendingInstances() {
    for (const Pending& pending : m_pending) {
        CInstance* instance = Instance_FindAlive(pending.id);
        if (!instance) {
            Error_Report("Couldn't find instance %d of object %d (%s) referenced in rollback data.", int(pending.id),
                         int(pending.object), Object_GetName(pending.object));
            // The slot keeps the null struct that ReadObject left in it.
            continue;
        }
        StoreObject(pending.slot, instance, pending.holder);
    }
    m_pending.clear();
}

bool Rollback_ReadInstances(RollbackByteReader& in, const std::vector<int32_t>& ids, int64_t currentFrame) {
    CRoom* room = g_pCurrentRoom;
    if (!room) return false;
    std::unordered_set<int32_t> listed(ids.begin(), ids.end());
    std::unordered_map<int32_t, CInstance*> remembered;
    std::vector<CInstance*> doomed;
    for (CInstance* instance = room->m_pFirstActive; instance; instance = instance->m_pNext) {
        const uint32_t flags = instance->m_instanceFlags;
        // Instances that are not managed are no part of the snapshot and stay untouched.
        if (!(flags & INSTANCE_MANAGED)) continue;
        if (listed.count(instance->m_id)) {
            remembered[instance->m_id] = instance;
            continue;
        }
        // With currentFrame 120, an instance whose managed destruction fell on frame 118 is left
        // alone, while one due on frame 125 goes on the list to be destroyed.
        const bool alreadyGone =
            (flags & INSTANCE_AWAITING_MANAGED_DESTROY) && instance->m_managedDestroyFrame <= currentFrame;
        // Collected first and destroyed after the loop, as destruction may change the list being
        // walked.
        if (!alreadyGone && !(flags & INSTANCE_DESTROYED)) doomed.push_back(instance);
    }
    // Made after the frame loaded (or marked destroyed after it): gone with
    // their clean-up event, whatever the managed deferral would say.
    for (CInstance* instance : doomed) {
        // One still awaiting its managed destruction is no longer live: the
        // mark goes first, so the destruction finds it.
        Instance_NoteListChange();
        instance->m_instanceFlags &= ~uint32_t(INSTANCE_AWAITING_MANAGED_DESTROY | INSTANCE_MANAGED_DESTROY_EVENT);
        Instance_Destroy(instance, instance, instance->m_id, false, true);
    }

    // One reader for the whole section, since RefIDs run on from record to record.
    RollbackReader reader(ids);
    const int32_t count = in.S32();
    if (in.Failed()) return false;
    auto readInto = [&](CInstance* instance, bool isNew) { return reader.ReadInstance(in, instance, isNew); };
    // With an id list, the records are matched to the ids by order, one record for each id. The
    // stored count drives the loop just when no list was saved.
    if (!ids.empty() || count == 0) {
        for (int32_t id : ids) {
            auto found = remembered.find(id);
            if (found != remembered.end()) {
                if (!readInto(found->second, false)) return false;
                continue;
            }
            // The position and object given here are placeholders. The record overwrites both, and
            // passing true to readInto makes the instance one of its real object.
            CInstance* made = room->CreateInstance(0, 0, g_InternalObjectIndex);
            if (!readInto(made, true)) return false;
        }
    } else {
        for (int32_t n = 0; n < count; ++n) {
            CInstance* made = room->CreateInstance(0, 0, g_InternalObjectIndex);
            if (!readInto(made, true)) return false;
        }
    }
    reader.ResolvePendingInstances();
    return true;
}

bool Rollback_ReadDetachedInstances(RollbackByteReader& in, std::vector<CInstance*>* out) {
    // With no path and no variables, the fields other than the alarms take 146 bytes. The
    // remaining 48 are twelve alarms of 4 bytes, which makes 194.
    const int32_t count = ReadCount(in, 194);
    if (in.Failed()) return false;
    // There is no mapping here, so an instance reference in a copy keeps the number stored in the
    // block. Pending references are not resolved either, and stay null structs.
    RollbackReader reader({});
    for (int32_t n = 0; n < count; ++n) {
        auto* instance = new CInstance(0, 0, 0, g_InternalObjectIndex, false);
        // Handed over before the read, so the caller can delete this instance even when its record
        // fails.
        out->push_back(instance);
        // A stand-alone copy joins no object's lists.
        const bool ok = reader.ReadInstance(in, instance, false);
        if (!ok) return false;
    }
    return true;
}

void Rollback_DeleteDetached(std::vector<CInstance*>& instances) {
    for (CInstance* instance : instances) delete instance;
    // Leaves the caller no pointers to deleted instances.
    instances.clear();
}

// ---- Reference check --------------------------------------------------------------------

RollbackReferenceCheck::RollbackReferenceCheck(const std::vector<CInstance*>& instances) {
    for (CInstance* instance : instances) m_ids.insert(instance->m_id);
}

void RollbackReferenceCheck::CheckValue(const RValue& value, int32_t slot) {
    switch (value.kind & KIND_MASK) {
    case VALUE_ARRAY: {
        // Marking the array before its elements are walked ends the recursion on an array that
        // contains itself. It also means that a shared array is reported under the first variable
        // that leads to it.
        if (!value.pArray || !m_visited.insert(value.pArray->m_owner).second) return;
        // Elements have no name, so the variable's slot is passed down for the message.
        for (int32_t e = 0; e < value.pArray->m_length; ++e) CheckValue(value.pArray->m_elements[e], slot);
        return;
    }
    case VALUE_STRUCT: {
        QVObjectBase* object = value.pObj;
        // Instances are not entered: the snapshot does not write them in full inside a value
        // either.
        if (!object || object->m_kind == OBJECT_KIND_INSTANCE || !m_visited.insert(object).second) return;
        for (const auto& [memberSlot, member] : Rollback_SortedMembers(object)) CheckValue(*member, memberSlot);
        return;
    }
    case VALUE_REF:
        // The same low 32 bits that WriteValue looks up, so the warning and the replacement agree
        // on the id.
        if (!m_ids.count(int32_t(uint32_t(value.v64))))
            Rollback_DebugPrint(
                "Warning! Object referenced in variable '%s' does not exist in the current room. Likely caused by "
                "creating the object in a different room. This reference will be replaced with 'undefined' in "
                "Rollback state.\n",
                SlotName(slot));
        return;
    default: return;
    }
}

void RollbackReferenceCheck::CheckInstance(CInstance* instance) {
    for (const auto& [slot, value] : Rollback_SortedMembers(instance)) CheckValue(*value, slot);
}

std::vector<uint8_t> Rollback_SerializeValue(const RValue& value) {
    // An empty list turns mapping off, so references are stored by id. Rollback_DeserializeValue
    // has to use an empty list too, or it would take those ids for positions.
    RollbackSerializer serializer({});
    RollbackByteWriter out;
    serializer.WriteValue(out, nullptr, value);
    return std::move(out.Bytes());
}

RValue Rollback_DeserializeValue(const uint8_t* bytes, size_t size) {
    RollbackByteReader in(bytes, size);
    RollbackReader reader({});
    RValue value;
    // There is no root or owner, so a stored -1 becomes a null struct. So does a struct value
    // naming an instance that is not alive, as pending references are not resolved here.
    reader.ReadValue(in, nullptr, nullptr, &value);
    return value;
}
