// The instance operations that work the room's pending lists: object change,
// activation, copy, release and destruction.
//
// What must hold: an instance changes its object, its activation and its
// layer at once as far as scripts can see (flags, object pointer, sprite),
// but the lists the passes walk (the room's two lists, the objects' instance
// lists) change only at the end-of-phase flush, so a walk in progress never
// loses or meets twice the node it stands on. A destroyed instance stays on
// every list until the room removes it at the end of the phase.
#include <cmath>

#include "runtime/sprite/skeleton_sprite.h"
#include "runtime/core/chash.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/instance.h"
#include "runtime/core/instance_services.h"
#include "runtime/core/value.h"
#include "runtime/data/game_image.h"
#include "runtime/script/console_log.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/game_object.h"
#include "runtime/world/instance_commands.h"
#include "runtime/world/run_state.h"
#include "runtime/world/run_world.h"

namespace {

void SetFlag(CInstance* instance, uint32_t flag, bool on) {
    if (on)
        instance->m_instanceFlags |= flag;
    else
        instance->m_instanceFlags &= ~flag;
}

// Solid and collision-tree membership from the object, as an object
// assignment sets them.
void TakeSolidity(CInstance* instance, const CObject* object) {
    if (object->m_flags & OBJECT_SOLID) {
        instance->MakeSolid();
        return;
    }
    instance->m_instanceFlags &= ~INSTANCE_SOLID;
    bool collides = (object->m_flags & (OBJECT_HAS_COLLISION | OBJECT_COLLIDES_THROUGH_ANCESTOR)) != 0;
    if (!collides && !g_InstanceServices.collisionKeeps(instance)) instance->CollisionRemove();
}

// A value copied into another collected object: the payload is counted and
// the collector told that the target now refers to what it holds.
void CopyValueInto(QVObjectBase* target, RValue* destination, const RValue* source) {
    RValue_Copy(destination, source);
    if ((destination->kind & KIND_MASK) == VALUE_STRUCT && destination->pObj)
        GC_WriteBarrier(target, destination->pObj);
}

}  // namespace

void CInstance::SetObjectIndex(int32_t objectIndex, bool join) {
    m_objectIndex = objectIndex;
    if (m_pObject) {
        m_pObject->RemoveInstance(this);
        m_pObject = nullptr;
    }
    if (objectIndex == -1) m_objectIndex = objectIndex = 0;
    CObject* object = Object_FindByIndex(objectIndex);
    if (!object) return;
    m_pObject = object;
    if (join) object->AddInstance(this);
    m_maskIndex = object->m_maskIndex;
    m_depth = float(object->m_depth);
    TakeSolidity(this, object);
    SetFlag(this, INSTANCE_VISIBLE, object->m_flags & OBJECT_VISIBLE);
    SetFlag(this, INSTANCE_PERSISTENT, object->m_flags & OBJECT_PERSISTENT);
    SetSpriteIndex(object->m_spriteIndex);
    SetFlag(this, INSTANCE_MANAGED, object->m_flags & OBJECT_MANAGED);
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    CollisionMarkDirty();
}

void CInstance::ChangeObject(int32_t objectIndex) {
    Instance_NoteListChange();
    PointerList_AddUnique(&g_PendingObjectChange, this);
    m_instanceFlags |= INSTANCE_OBJECT_CHANGED;
    m_objectIndex = objectIndex;
    // The lists hold the instance under the object it had when the step
    // began; the flush moves it from there, however often it changed since.
    if (!m_pPreviousObject) m_pPreviousObject = m_pObject;
    CObject* object = Object_FindByIndex(objectIndex);
    if (!object) {
        m_pObject = nullptr;
        return;
    }
    m_pObject = object;
    m_maskIndex = object->m_maskIndex;
    if (!g_NewGameModel) m_depth = float(object->m_depth);
    TakeSolidity(this, object);
    SetFlag(this, INSTANCE_VISIBLE, object->m_flags & OBJECT_VISIBLE);
    SetFlag(this, INSTANCE_PERSISTENT, object->m_flags & OBJECT_PERSISTENT);
    SetSpriteIndex(object->m_spriteIndex);
    if (!g_NewGameModel) PointerList_AddUnique(&g_PendingLayerMove, this);
    // The body belongs to the old object's physics settings.
    if (m_pPhysicsBody) g_QVObjectServices.instanceRemovePhysics(this);
    if (object->m_physicsUses) CreatePhysicsBody(g_pCurrentRoom);
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    CollisionMarkDirty();
}

void CInstance::FinishObjectChange() {
    CObject* previous = m_pPreviousObject;
    m_pPreviousObject = nullptr;
    if (previous) previous->RemoveInstance(this);
    // A deactivated instance is in no object's lists: it joins its current
    // object's when it is activated again.
    // One reactivated in the same flush has joined them already, so any
    // entry there goes first and the instance is listed once.
    bool listed = !(m_instanceFlags & (INSTANCE_DEACTIVATED | INSTANCE_ON_INACTIVE_LIST));
    if (!m_pObject || !listed) return;
    m_pObject->RemoveInstance(this);
    m_pObject->AddInstance(this);
}

void CInstance::Deactivate() {
    Instance_NoteListChange();
    if (!(m_instanceFlags & INSTANCE_ON_INACTIVE_LIST)) PointerList_AddUnique(&g_PendingActivation, this);
    if (!(m_instanceFlags & INSTANCE_DEACTIVATED)) Instance_MarkListCachesDirty();
    m_instanceFlags |= INSTANCE_DEACTIVATED;
}

void CInstance::Activate() {
    Instance_NoteListChange();
    if (m_instanceFlags & INSTANCE_DEACTIVATED) Instance_NoteMotion();
    if (m_instanceFlags & INSTANCE_ON_INACTIVE_LIST) PointerList_AddUnique(&g_PendingActivation, this);
    if (m_instanceFlags & INSTANCE_DEACTIVATED) {
        CollisionMarkDirty();
        Instance_MarkListCachesDirty();
    }
    m_instanceFlags &= ~INSTANCE_DEACTIVATED;
}

void CInstance::SetDeactivated(bool deactivated) {
    bool was = (m_instanceFlags & INSTANCE_DEACTIVATED) != 0;
    if (was == deactivated) return;
    if (!deactivated) Instance_NoteMotion();
    if (!deactivated) CollisionMarkDirty();
    SetFlag(this, INSTANCE_DEACTIVATED, deactivated);
    Instance_MarkListCachesDirty();
}

void CInstance::CopyFrom(const CInstance* source, bool join) {
    Instance_NoteMotion();
    if (m_pObject) m_pObject->RemoveInstance(this);
    m_cachedFrameCount = -1.0f;
    m_id = source->m_id;

    m_spriteIndex = source->m_spriteIndex;
    m_sequencePlayhead = source->m_sequencePlayhead;
    m_sequencePlayheadPrevious = source->m_sequencePlayheadPrevious;
    m_sequenceHeadDirection = source->m_sequenceHeadDirection;
    m_imageIndex = source->m_imageIndex;
    m_imageSpeed = source->m_imageSpeed;
    m_imageXScale = source->m_imageXScale;
    m_imageYScale = source->m_imageYScale;
    m_imageAngle = source->m_imageAngle;
    m_imageAlpha = source->m_imageAlpha;
    m_imageBlend = source->m_imageBlend;
    m_maskIndex = source->m_maskIndex;
    m_depth = source->m_depth;
    m_x = source->m_x;
    m_y = source->m_y;
    m_xstart = source->m_xstart;
    m_ystart = source->m_ystart;
    m_xprevious = source->m_xprevious;
    m_yprevious = source->m_yprevious;
    m_direction = source->m_direction;
    m_speed = source->m_speed;
    m_friction = source->m_friction;
    m_gravityDirection = source->m_gravityDirection;
    m_gravity = source->m_gravity;
    m_hspeed = source->m_hspeed;
    m_vspeed = source->m_vspeed;
    m_objectIndex = source->m_objectIndex;
    for (int i = 0; i < kInstanceAlarmCount; ++i) SetAlarm(i, source->GetAlarm(i));
    m_pCreationCode = source->m_pCreationCode;
    m_pPreCreateCode = source->m_pPreCreateCode;
    m_layer = source->m_layer;

    if (source->m_instanceFlags & INSTANCE_BBOX_DIRTY) {
        m_instanceFlags |= INSTANCE_BBOX_DIRTY;
        CollisionMarkDirty();
    } else {
        m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    }
    m_bboxLeft = source->m_bboxLeft;
    m_bboxTop = source->m_bboxTop;
    m_bboxRight = source->m_bboxRight;
    m_bboxBottom = source->m_bboxBottom;

    m_pObject = source->m_pObject;
    if (join && m_pObject) m_pObject->AddInstance(this);

    // Script variables: each value under the same slot; strings, arrays and
    // structs are shared, not cloned.
    source->SettleMembersIfDue();
    if (source->m_pSlots && m_pSlots) {
        uint32_t count = source->m_slotCount < m_slotCount ? source->m_slotCount : m_slotCount;
        for (uint32_t i = 0; i < count; ++i) CopyValueInto(this, &m_pSlots[i], &source->m_pSlots[i]);
    }
    if (source->m_pMembers) {
        if (!m_pMembers) CreateMemberMap();
        source->ForEachMember([&](int slot, RValue* value) { CopyValueInto(this, GetOwnVarRef(slot), value); });
    }

    // Pending-list and list-storage flags describe where this record is, not
    // where the source is: they stay this record's own.
    constexpr uint32_t kPlaceFlags = INSTANCE_OBJECT_CHANGED | INSTANCE_ON_INACTIVE_LIST | INSTANCE_IN_COLLISION_TREE;
    RestoreFlags((source->m_instanceFlags & ~kPlaceFlags) | (m_instanceFlags & kPlaceFlags));

    if (const CInstancePathTimeline* from = source->m_pPathTimeline) {
        CInstancePathTimeline* to = PathTimeline();
        to->path_index = from->path_index;
        to->path_position = from->path_position < 0.0f ? 0.0f : from->path_position > 1.0f ? 1.0f : from->path_position;
        to->path_speed = from->path_speed;
        to->path_scale = from->path_scale;
        to->path_orientation = from->path_orientation;
        to->path_endaction = from->path_endaction;
        to->path_xstart = from->path_xstart;
        to->path_ystart = from->path_ystart;
        to->timeline_index = from->timeline_index;
        to->timeline_prevposition = from->timeline_prevposition;
        to->timeline_position = from->timeline_position;
        to->timeline_speed = from->timeline_speed;
    }
    // The skeleton animation is copied (pose, tracks, skin, attachments and
    // mixes); a mask's skeleton is made again on demand. The physics body is
    // not copied and the caller puts the copy on a layer.
    m_pSkeletonAnimation = nullptr;
    m_pMaskSkeleton = nullptr;
    if (CSkeletonInstance* skeleton = source->m_pSkeletonAnimation) {
        auto* copy = new CSkeletonInstance(nullptr);
        copy->m_pSprite = skeleton->m_pSprite;
        copy->CopyFrom(*skeleton);
        m_pSkeletonAnimation = copy;
    }
}

void CInstance::Unlink() {
    Run_RemoveFromPendingLists(this);
    CollisionRemove();
    m_instanceFlags &= ~INSTANCE_IN_COLLISION_TREE;
    // Only an object that still exists is reached into: the objects may have
    // gone before an instance that none of their lists held.
    if (Object_InTable(m_pObject, m_objectIndex)) m_pObject->RemoveInstance(this);
    // An object change not yet flushed leaves the instance in the lists of
    // the object it had before; a freed instance must not stay there.
    if (m_pPreviousObject && m_pPreviousObject != m_pObject && Object_InTable(m_pPreviousObject, -1))
        m_pPreviousObject->RemoveInstance(this);
    m_pPreviousObject = nullptr;
    m_pObject = nullptr;
}

void CInstance::PerformDestroy(QVObjectBase* record) {
    if (!record || record->m_kind != OBJECT_KIND_INSTANCE) {
        Error_ReportText("not an instance");
        return;
    }
    auto* instance = static_cast<CInstance*>(record);
    if (instance->m_instanceFlags & INSTANCE_DESTROY_DONE) return;
    instance->m_instanceFlags |= INSTANCE_DESTROY_DONE;
    PerformEventSafe(instance, instance, EVENT_DESTROY, 0);
    PerformEventSafe(instance, instance, EVENT_CLEANUP, 0);
    instance->m_instanceFlags |= INSTANCE_DESTROYED;
    Instance_NoteDestroyed(instance);
}

void CInstance::CreatePhysicsBody(CRoom* room) {
    if (!m_pObject || !m_pObject->m_physicsUses || !room) return;
    CInstanceSpriteInfo sprite{};
    if (!g_InstanceServices.spriteInfo(m_spriteIndex, &sprite)) return;
    if (!g_RunWorld.roomHasPhysicsWorld(room)) return;
    const CObject* object = m_pObject;
    if (object->m_physicsPointCount < 1 || !object->m_pPhysicsPoints) {
        Log_Debug("Physics data with no vertices found, ignoring\n");
        return;
    }
    constexpr int32_t kShapeCircle = 0;
    float offsetX = 0.0f, offsetY = 0.0f;
    if (object->m_physicsShape == kShapeCircle) {
        if (object->m_physicsPointCount < 2) {
            Error_Report("Corrupt shape data for %s\n", Object_GetName(object->m_index));
            return;
        }
        if (std::fabs(m_imageXScale - m_imageYScale) >= 0.0001f) {
            Error_Report("Image scale for physics object using circle collision should not vary across axes: %s\n",
                         Object_GetName(object->m_index));
            return;
        }
        offsetX = -object->m_pPhysicsPoints[0].x * m_imageXScale;
        offsetY = -object->m_pPhysicsPoints[0].y * m_imageXScale;
    }
    g_InstanceCommandServices.physicsCreateBody(room, this, offsetX, offsetY);
}

void CInstance::RecreatePhysicsBody(CRoom* room) {
    if (m_pPhysicsBody) g_QVObjectServices.instanceRemovePhysics(this);
    if (m_pObject && m_pObject->m_physicsUses) CreatePhysicsBody(room);
}
