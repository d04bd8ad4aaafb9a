// The sync test's state comparison.
#include "runtime/rollback/rollback_diff.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/rollback/rollback_log.h"
#include "runtime/rollback/rollback_snapshot.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/script_world.h"
#include "runtime/sequence/sequence_model.h"

namespace {

// Reports where two serialized snapshots disagree. Diff finds the first differing byte, compares
// the leading frame numbers, rebuilds the instances of both sides and pairs them by position.
// CompareInstances checks the built-in fields and sends script variables through CompareVarMaps to
// CompareValues, which recurses by way of CompareArrays and CompareStructs. Every level carries a
// growing path string, so a printed line names the nested value it came from. The m_visited set is
// shared by the whole walk and stops it on values that refer back to themselves.
bool FloatsDiffer(float a, float b) {
    // A NaN on either side counts as a difference, even NaN against NaN, so a NaN field is printed
    // when both snapshots hold one. 0.0 and -0.0 compare equal and print nothing.
    return a != b || std::isnan(a) || std::isnan(b);
}

// The test is exact but %f prints six decimals, so a reported pair can look identical: 0.1f and
// the next float above it both print as 0.100000.
void Floats(int32_t index, const char* object, const char* field, float a, float b) {
    if (FloatsDiffer(a, b))
        Rollback_DebugPrint("Instance %d (%s) diff in %s: %f %f\n", int(index), object, field, double(a), double(b));
}
// Also serves for booleans, enum-like fields and container sizes, which callers first narrow to
// int32_t.
void Ints(int32_t index, const char* object, const char* field, int32_t a, int32_t b) {
    if (a != b) Rollback_DebugPrint("Instance %d (%s) diff in %s: %d %d\n", int(index), object, field, int(a), int(b));
}
void Words(int32_t index, const char* object, const char* field, uint32_t a, uint32_t b) {
    if (a != b) Rollback_DebugPrint("Instance %d (%s) diff in %s: %u %u\n", int(index), object, field, a, b);
}
void Wide(int32_t index, const char* object, const char* field, uint64_t a, uint64_t b) {
    if (a != b)
        Rollback_DebugPrint("Instance %d (%s) diff in %s: %lu %lu\n", int(index), object, field, (unsigned long)a,
                            (unsigned long)b);
}
// Compares content, not pointers. Both arguments must be non-null because strcmp reads them
// directly.
void Strings(int32_t index, const char* object, const char* field, const char* a, const char* b) {
    if (std::strcmp(a, b) != 0) Rollback_DebugPrint("Instance %d (%s) diff in %s: %s %s\n", int(index), object, field, a, b);
}

// The used entries of an object's variables in storage order (slot array,
// then member map), unset ones included.
std::vector<std::pair<int32_t, RValue*>> Entries(QVObjectBase* object) {
    std::vector<std::pair<int32_t, RValue*>> entries;
    // Must come before the walk below, so that slots and members are read in their settled state.
    object->SettleMembersIfDue();
    // The slot array is optional. Unset slots are skipped, so with slots 0 and 2 in use the list
    // holds two entries with ids 0 and 2, not three.
    if (object->m_pSlots)
        for (uint32_t i = 0; i < object->m_slotCount; ++i)
            if (object->m_pSlots[i].kind != VALUE_UNSET) entries.emplace_back(int32_t(i), &object->m_pSlots[i]);
    // Members follow the slots and are taken as they come, with no test of their kind. The
    // collected pointers point into the object's own storage, so the object must stay unchanged
    // while the list is in use.
    object->ForEachMember([&](int32_t slot, RValue* value) { entries.emplace_back(slot, value); });
    return entries;
}

// A null object counts as having no variables. Storage that is allocated but empty still counts as
// having some.
bool HasVariables(QVObjectBase* object) {
    return object && (object->m_pMembers || object->m_pSlots);
}

// Setting the lowest bit keeps a present pointer from printing as 0 once it is cut to 32 bits:
// 0x100000000 would become 0, but with the bit set it becomes 1. In these messages 0 therefore
// means absent, and the other numbers are markers rather than exact addresses.
uintptr_t Identity(const void* p) {
    return uintptr_t(p) | 1;
}

}  // namespace

// Entries are paired by position in storage order, not looked up by id. With ids 3, 5, 8 on the
// left and 3, 8 on the right, position 0 is compared by value, position 1 reports 5 against 8, and
// the left entry 8 is reported as left over.
void RollbackStateDiff::CompareVarMaps(int32_t index, const char* object, const std::string& path, QVObjectBase* a,
                                       QVObjectBase* b) {
    const auto left = Entries(a), right = Entries(b);
    size_t i = 0;
    for (; i < left.size() && i < right.size(); ++i) {
        // The name comes from the left id, also when the right id turns out to differ. An id
        // without a name adds an empty part to the path.
        const char* name = g_QVObjectServices.slotName(left[i].first);
        const std::string extended = path + "." + (name ? name : "");
        if (left[i].first != right[i].first) {
            Rollback_DebugPrint("Instance %d (%s) diff in variable ids %s: %d %d\n", int(index), object,
                                extended.c_str(), int(left[i].first), int(right[i].first));
            // The two values belong to different variables here, so comparing them would only add
            // misleading lines.
            continue;
        }
        CompareValues(index, object, extended, left[i].second, right[i].second);
    }
    // At most one line is printed however many entries remain. It shows the first unmatched
    // value's marker, and 0 for the side that ran out.
    if (i < left.size())
        Rollback_DebugPrint("Diff in number of hashmap elements [%d]: orig iter state: %u rollback iter state: %u\n",
                            int(index), unsigned(Identity(left[i].second)), 0u);
    else if (i > 0 && i < right.size())
        Rollback_DebugPrint("Diff in number of hashmap elements [%d]: orig iter state: %u rollback iter state: %u\n",
                            int(index), 0u, unsigned(Identity(right[i].second)));
}

void RollbackStateDiff::CompareValues(int32_t index, const char* object, const std::string& path, const RValue* a,
                                      const RValue* b) {
    // The whole kind word is compared, including bits outside KIND_MASK. Past this point both
    // sides have the same kind, which is why the switch below can look at a alone and read the
    // same union member from b.
    if (a->kind != b->kind) {
        Rollback_DebugPrint("Instance %d (%s) diff in kind of rvalues of %s: %d %d\n", int(index), object, path.c_str(),
                            int(a->kind), int(b->kind));
        return;
    }
    // Insert reports whether the address was new, so one call both tests and marks. Both sides are
    // marked before either result is used, which keeps the set in step for the two graphs.
    const bool seenA = !m_visited.insert(a).second, seenB = !m_visited.insert(b).second;
    // Both values were reached before, so their comparison is done or still in progress further up
    // the stack. A struct with a member that refers to the struct itself ends here on the second
    // pass instead of recursing forever.
    if (seenA && seenB) return;
    // One side came back to a value it had already shown while the other reached a new one, so the
    // two graphs share their values differently even if the contents match.
    if (seenA != seenB) {
        Rollback_DebugPrint(
            "Instance %d (%s) diff in graph structure: orig instance seen: %u rollback instance seens: %u\n", int(index),
            object, seenA ? 1u : 0u, seenB ? 1u : 0u);
        return;
    }
    const char* p = path.c_str();
    switch (a->kind & KIND_MASK) {
    // Both numbers are narrowed to float first, so doubles that differ only beyond float
    // precision, such as 1.0 and 1.0000000001, count as equal.
    case VALUE_NUMBER: Floats(index, object, p, float(a->val), float(b->val)); return;
    case VALUE_BOOL: Ints(index, object, p, int32_t(a->val), int32_t(b->val)); return;
    case VALUE_INT32: Ints(index, object, p, a->v32, b->v32); return;
    // These three kinds are compared and printed as raw 64-bit values; nothing they may refer to
    // is followed.
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF: Wide(index, object, p, uint64_t(a->v64), uint64_t(b->v64)); return;
    case VALUE_STRING: Strings(index, object, p, a->CStrOrEmpty(), b->CStrOrEmpty()); return;
    case VALUE_ARRAY: CompareArrays(index, object, path, a, b); return;
    case VALUE_STRUCT: CompareStructs(index, object, path, a, b); return;
    // Equal kinds are already established and these two carry nothing further to compare.
    case VALUE_UNDEFINED:
    case VALUE_NULL: return;
    default: Error_Report("Type unknown\n"); return;
    }
}

void RollbackStateDiff::CompareArrays(int32_t index, const char* object, const std::string& path, const RValue* a,
                                      const RValue* b) {
    // Two missing arrays are equal; a missing array against an existing one is a difference even
    // if the existing one is empty.
    if (!a->pArray && !b->pArray) return;
    if (!a->pArray || !b->pArray) {
        Rollback_DebugPrint("Instance %d (%s) diff in %s arrays: %d %d\n", int(index), object, path.c_str(),
                            a->pArray ? int(Identity(a->pArray)) : 0, b->pArray ? int(Identity(b->pArray)) : 0);
        return;
    }
    // The element loop runs to the left length and indexes both sides, so unequal lengths have to
    // stop here.
    if (a->pArray->m_length != b->pArray->m_length) {
        Rollback_DebugPrint("Instance %d (%s) diff in %s array lengths: %d %d\n", int(index), object, path.c_str(),
                            int(a->pArray->m_length), int(b->pArray->m_length));
        return;
    }
    // Each element goes back through CompareValues with its index added to the path, so element 2
    // of varMap.items is reported as varMap.items[2].
    for (int32_t e = 0; e < a->pArray->m_length; ++e)
        CompareValues(index, object, path + "[" + std::to_string(e) + "]", &a->pArray->m_elements[e],
                      &b->pArray->m_elements[e]);
}

// Checks presence, then the object kind, then the data special to that kind, and last the script
// variables that an object of any kind can hold.
void RollbackStateDiff::CompareStructs(int32_t index, const char* object, const std::string& path, const RValue* a,
                                       const RValue* b) {
    QVObjectBase* left = a->pObj;
    QVObjectBase* right = b->pObj;
    if (!left && !right) return;
    if (!left || !right) {
        Rollback_DebugPrint("Instance %d (%s) diff in %s ojbs: %d %d\n", int(index), object, path.c_str(),
                            left ? int(Identity(left)) : 0, right ? int(Identity(right)) : 0);
        return;
    }
    // The static_casts below rely on both objects being of the same class, so a kind mismatch ends
    // the comparison.
    if (left->m_kind != right->m_kind) {
        Rollback_DebugPrint("Instance %d (%s) diff in %s kind: %u %u\n", int(index), object, path.c_str(),
                            unsigned(left->m_kind), unsigned(right->m_kind));
        return;
    }
    const char* p = path.c_str();
    switch (left->m_kind) {
    // The bound self is an ordinary value and goes back through CompareValues under the same path,
    // with the visited check applied.
    case OBJECT_KIND_SCRIPTREF:
        CompareValues(index, object, path, &static_cast<CScriptRef*>(left)->m_boundSelf,
                      &static_cast<CScriptRef*>(right)->m_boundSelf);
        break;
    case OBJECT_KIND_ANIMCURVE: {
        auto* x = static_cast<CAnimCurve*>(left);
        auto* y = static_cast<CAnimCurve*>(right);
        Strings(index, object, p, x->m_name.c_str(), y->m_name.c_str());
        // Name, channel count and origin flag are all printed under the curve's own path, so only
        // the order and type of the printed values tell them apart.
        Ints(index, object, p, int32_t(x->m_channels.size()), int32_t(y->m_channels.size()));
        Ints(index, object, p, x->m_fromGameData, y->m_fromGameData);
        // Channels are paired by index, which needs equal counts. With unequal counts only the
        // line above is printed.
        if (x->m_channels.size() == y->m_channels.size())
            for (size_t c = 0; c < x->m_channels.size(); ++c) {
                const CAnimCurveChannel* cx = x->m_channels[c];
                const CAnimCurveChannel* cy = y->m_channels[c];
                // A pair with a null channel on either side is passed over without a line.
                if (!cx || !cy) continue;
                const std::string channelPath = path + ".channels[" + std::to_string(c) + "]";
                Strings(index, object, channelPath.c_str(), cx->m_name.c_str(), cy->m_name.c_str());
                Ints(index, object, channelPath.c_str(), cx->m_type, cy->m_type);
                Ints(index, object, channelPath.c_str(), cx->m_iterations, cy->m_iterations);
                Ints(index, object, channelPath.c_str(), int32_t(cx->m_points.size()), int32_t(cy->m_points.size()));
                // The point loop indexes both vectors by the left size, so differing sizes move on
                // to the next channel.
                if (cx->m_points.size() != cy->m_points.size()) continue;
                for (size_t q = 0; q < cx->m_points.size(); ++q) {
                    const CCurvePoint* px = cx->m_points[q];
                    const CCurvePoint* py = cy->m_points[q];
                    if (!px || !py) continue;
                    const std::string pointPath = channelPath + ".points[" + std::to_string(q) + "]";
                    // The six floats of a point sit in the same order in both arrays. They share
                    // one path, so a printed line names the point but not which of the six
                    // differs.
                    const float fx[6] = {px->m_posx, px->m_value, px->m_bezierX0, px->m_bezierY0, px->m_bezierX1, px->m_bezierY1};
                    const float fy[6] = {py->m_posx, py->m_value, py->m_bezierX0, py->m_bezierY0, py->m_bezierX1, py->m_bezierY1};
                    for (int f = 0; f < 6; ++f) Floats(index, object, pointPath.c_str(), fx[f], fy[f]);
                }
            }
        break;
    }
    default: break;
    }
    // Runs for every object kind, after the kind-specific part, because curves and script
    // references can carry variables too.
    const bool hasA = HasVariables(left), hasB = HasVariables(right);
    if (hasA && hasB)
        CompareVarMaps(index, object, path + ".varMap", left, right);
    else if (hasA != hasB)
        Rollback_DebugPrint("Instance %d (%s) diff in %s obj varmaps: 0x%x 0x%x\n", int(index), object, p,
                            hasA ? unsigned(Identity(left)) : 0u, hasB ? unsigned(Identity(right)) : 0u);
}

// Compares one pair of rebuilt instances. Each difference prints its own line and the walk goes
// on, so a single call can print many lines.
void RollbackStateDiff::CompareInstances(int32_t index, CInstance* a, CInstance* b) {
    // The name is taken from the base instance and labels every line, also when the object indices
    // differ.
    const char* object = Object_GetName(a->m_objectIndex);
    Words(index, object, "m_Instflags", a->m_instanceFlags, b->m_instanceFlags);
    Ints(index, object, "i_objectindex", a->m_objectIndex, b->m_objectIndex);
    Ints(index, object, "i_spriteindex", a->m_spriteIndex, b->m_spriteIndex);
    // Pairs a printed label with a pointer to member, so that one loop can read the same field
    // from both instances. A new float field needs only a new table row.
    struct FloatField {
        const char* name;
        float CInstance::*field;
    };
    const FloatField image[] = {{"i_sequencePos", &CInstance::m_sequencePlayhead},
                                {"i_lastSequencePos", &CInstance::m_sequencePlayheadPrevious},
                                {"i_sequenceDir", &CInstance::m_sequenceHeadDirection},
                                {"i_imageindex", &CInstance::m_imageIndex},
                                {"i_imagespeed", &CInstance::m_imageSpeed},
                                {"i_imagescalex", &CInstance::m_imageXScale},
                                {"i_imagescaley", &CInstance::m_imageYScale},
                                {"i_imageangle", &CInstance::m_imageAngle},
                                {"i_imagealpha", &CInstance::m_imageAlpha}};
    for (const FloatField& f : image) Floats(index, object, f.name, a->*f.field, b->*f.field);
    Words(index, object, "i_imageblend", a->m_imageBlend, b->m_imageBlend);
    Ints(index, object, "i_maskindex", a->m_maskIndex, b->m_maskIndex);
    const FloatField motion[] = {{"i_depth", &CInstance::m_depth},
                                 {"i_x", &CInstance::m_x},
                                 {"i_y", &CInstance::m_y},
                                 {"i_xstart", &CInstance::m_xstart},
                                 {"i_ystart", &CInstance::m_ystart},
                                 {"i_xprevious", &CInstance::m_xprevious},
                                 {"i_yprevious", &CInstance::m_yprevious},
                                 {"i_direction", &CInstance::m_direction},
                                 {"i_speed", &CInstance::m_speed},
                                 {"i_friction", &CInstance::m_friction},
                                 {"i_gravitydir", &CInstance::m_gravityDirection},
                                 {"i_gravity", &CInstance::m_gravity},
                                 {"i_hspeed", &CInstance::m_hspeed},
                                 {"i_vspeed", &CInstance::m_vspeed},
                                 {"i_bbox.left", &CInstance::m_bboxLeft},
                                 {"i_bbox.right", &CInstance::m_bboxRight},
                                 {"i_bbox.top", &CInstance::m_bboxTop},
                                 {"i_bbox.bottom", &CInstance::m_bboxBottom}};
    for (const FloatField& f : motion) Floats(index, object, f.name, a->*f.field, b->*f.field);
    // The same bit is part of m_Instflags above, so a difference in persistence prints two lines.
    Ints(index, object, "persistent", (a->m_instanceFlags & INSTANCE_PERSISTENT) ? 1 : 0,
         (b->m_instanceFlags & INSTANCE_PERSISTENT) ? 1 : 0);
    // All alarms share one label without an index, so a line shows the two values but not which
    // alarm they belong to.
    for (int n = 0; n < kInstanceAlarmCount; ++n) Ints(index, object, "timer[]", a->GetAlarm(n), b->GetAlarm(n));
    const CInstancePathTimeline* pa = a->m_pPathTimeline;
    const CInstancePathTimeline* pb = b->m_pPathTimeline;
    // The path and timeline block is optional. Its fields are compared only when both instances
    // have one; a block on one side alone is reported as a single line.
    if (pa && pb) {
        Ints(index, object, "pPath->i_pathindex", pa->path_index, pb->path_index);
        Floats(index, object, "pPath->i_pathposition", pa->path_position, pb->path_position);
        Floats(index, object, "pPath->i_pathpositionprevious", pa->path_positionprevious, pb->path_positionprevious);
        Floats(index, object, "pPath->i_pathspeed", pa->path_speed, pb->path_speed);
        Floats(index, object, "pPath->i_pathscale", pa->path_scale, pb->path_scale);
        Floats(index, object, "pPath->i_pathorientation", pa->path_orientation, pb->path_orientation);
        Ints(index, object, "pPath->i_pathend", pa->path_endaction, pb->path_endaction);
        Floats(index, object, "pPath->i_pathxstart", pa->path_xstart, pb->path_xstart);
        Floats(index, object, "pPath->i_pathystart", pa->path_ystart, pb->path_ystart);
        Ints(index, object, "pPath->i_timelineindex", pa->timeline_index, pb->timeline_index);
        Floats(index, object, "pPath->i_timelineprevposition", pa->timeline_prevposition, pb->timeline_prevposition);
        Floats(index, object, "pPath->i_timelineposition", pa->timeline_position, pb->timeline_position);
        Floats(index, object, "pPath->i_timelinespeed", pa->timeline_speed, pb->timeline_speed);
    } else if (pa || pb) {
        Rollback_DebugPrint("Diff in paths %d: orig path exists: %d rollback path exists: %d\n", int(index),
                            pa ? 1 : 0, pb ? 1 : 0);
    }
    // Both states are narrowed to 16 bits, so higher bits play no part in the comparison.
    Ints(index, object, "m_nMouseOver", int16_t(a->m_mouseOverState), int16_t(b->m_mouseOverState));
    Floats(index, object, "i_lastImageNumber", a->m_cachedFrameCount, b->m_cachedFrameCount);
    const bool hasA = HasVariables(a), hasB = HasVariables(b);
    if (hasA && hasB)
        CompareVarMaps(index, object, "varMap", a, b);
    else if (hasA != hasB)
        Rollback_DebugPrint("Diff in varMaps [%d]: orig varMap exists: %u rollback varMap exists: %u\n", int(index),
                            hasA ? 1u : 0u, hasB ? 1u : 0u);
}

// Takes both buffers as borrowed memory and only reads them.
void RollbackStateDiff::Diff(const uint8_t* base, int32_t baseSize, const uint8_t* rolled, int32_t rolledSize) {
    Rollback_DebugPrint("============= Diff =============\n");
    // A missing buffer is treated as empty, which keeps the scan and the readers from touching a
    // null pointer.
    if (!base) baseSize = 0;
    if (!rolled) rolledSize = 0;
    const int32_t shorter = baseSize < rolledSize ? baseSize : rolledSize;
    // Counts the common prefix. If one buffer is a prefix of the other, the position equals the
    // shorter length: 10 bytes against 12 with the same first 10 gives 10.
    int32_t at = 0;
    while (at < shorter && base[at] == rolled[at]) ++at;
    Rollback_DebugPrint("Diff at byte position %d\n", int(at));
    RollbackByteReader left(base, size_t(baseSize)), right(rolled, size_t(rolledSize));
    const uint64_t frameA = left.U64(), frameB = right.U64();
    // Steps over a 32-bit field that is not compared here. Both readers must pass it to stand at
    // the start of the instance data.
    left.S32(), right.S32();
    if (frameA != frameB)
        Rollback_DebugPrint("Diff in current frame: base: %llu rollback: %llu\n", (unsigned long long)frameA,
                            (unsigned long long)frameB);
    if (baseSize != rolledSize)
        Rollback_DebugPrint("Diff in state len: base: %d rollback: %d\n", int(baseSize), int(rolledSize));
    std::vector<CInstance*> a, b;
    // A failed read is reported and the comparison goes on with whatever instances were delivered.
    if (!Rollback_ReadDetachedInstances(left, &a)) Rollback_DebugPrint("Couldn't deserialize orig instances\n");
    if (!Rollback_ReadDetachedInstances(right, &b)) Rollback_DebugPrint("Couldn't deserialize rollback instances\n");
    // Instances are paired by position alone, so different counts would pair unrelated ones. In
    // that case only the counts are printed.
    if (a.size() == b.size()) {
        for (size_t i = 0; i < a.size(); ++i) CompareInstances(int32_t(i), a[i], b[i]);
    } else {
        Rollback_DebugPrint("Diff in number of instances: %d != %d\n", int(a.size()), int(b.size()));
    }
    // The rebuilt instances belong to this call and are released whichever branch was taken, once
    // nothing above refers to them any more.
    Rollback_DeleteDetached(a);
    Rollback_DeleteDetached(b);
    Rollback_DebugPrint("=========== End Diff ===========\n");
}
