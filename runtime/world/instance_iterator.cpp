/*
 * Walks the instances a target selects as a small state machine held in the caller's iterator.
 * Init turns the target into a starting stage and cursor, Next gives the candidate under the
 * cursor without passing it, and Advance steps beyond it, so a loop must call both in turn. A
 * self, other, global, id or whole-room walk stays in one stage, while an object walk goes from
 * the object's list through this step's two pending lists to the inactive list.
 */
#include "runtime/world/instance_iterator.h"

#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/core/value.h"
#include "runtime/world/game_object.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

namespace {

// The negative stages have no successor and end when their pointer is null; 0 to 3 run in rising
// order, and 4 gives nothing more.
enum : int32_t {
    STAGE_SINGLE = -1,
    STAGE_ROOM = -2,
    STAGE_OBJECT = 0,
    STAGE_CHANGED = 1,
    STAGE_ACTIVATED = 2,
    STAGE_INACTIVE = 3,
    STAGE_DONE = 4,
};

bool Matches(const CInstanceIterator* it, const CInstance* candidate) {
    return candidate && Instance_IsA(candidate, it->target);
}

// Meant for stages 1 and 2 alone. The activation list takes both directions: Deactivate queues an
// instance still on the active list, Activate one still on the inactive list, so stage 2 has to
// tell them apart by flag.
const PointerList& ListOfStage(int32_t stage) {
    return stage == STAGE_CHANGED ? g_PendingObjectChange : g_PendingActivation;
}

// An instance activated during this step still waits on the inactive list;
// stage 2 gave it already, so the inactive stage must not give it again.
bool YieldedAsActivated(const CInstanceIterator* it, const CInstance* candidate) {
    if (candidate->m_instanceFlags & INSTANCE_DEACTIVATED) return false;
    return it->activatedThisStep.count(candidate) != 0;
}

// Stage 2 ends here: the deactivated instances follow only on request.
void EnterInactiveStage(CInstanceIterator* it) {
    it->stage = STAGE_INACTIVE;
    it->position = 0;
    it->inactiveCursor = nullptr;
    if (it->includeDeactivated && g_pCurrentRoom) {
        it->inactiveCursor = g_pCurrentRoom->m_pFirstInactive;
        it->activatedThisStep.clear();
        it->activatedThisStep.reserve((size_t)g_PendingActivation.count);
        for (int32_t i = 0; i < g_PendingActivation.count; ++i) {
            it->activatedThisStep.insert(static_cast<const CInstance*>(g_PendingActivation.items[i]));
            ++it->examined;
        }
    } else {
        it->stage = STAGE_DONE;
    }
}

}  // namespace

void CInstanceIterator::Init(CInstanceIterator* it, int32_t target, CInstance* self, CInstance* other,
                             bool includeDeactivated) {
    it->node = nullptr;
    it->activeCursor = nullptr;
    it->inactiveCursor = nullptr;
    it->object = nullptr;
    it->single = nullptr;
    it->target = target;
    it->stage = STAGE_SINGLE;
    it->position = 0;
    it->includeDeactivated = includeDeactivated;
    it->examined = 0;
    it->activatedThisStep.clear();
    switch (target) {
        case TARGET_SELF:
            it->single = self;
            return;
        case TARGET_OTHER:
            it->single = other;
            return;
        case TARGET_GLOBAL:
            // The global struct stands where an instance would.
            it->single = reinterpret_cast<CInstance*>(g_GlobalObject);
            return;
        case TARGET_ALL:
            // Without a room the stage stays single with a null instance, so the first Next ends
            // the walk.
            if (g_pCurrentRoom) {
                it->activeCursor = g_pCurrentRoom->m_pFirstActive;
                it->stage = STAGE_ROOM;
            }
            return;
        default:
            break;
    }
    if (target >= TARGET_INSTANCE_ID_BASE) {
        it->single = Instance_FindById(target);
        return;
    }
    it->stage = STAGE_OBJECT;
    it->object = Object_FindByIndex(target);
    if (!it->object) {
        // Nothing of an object that does not exist (noone included).
        it->stage = STAGE_DONE;
        return;
    }
    it->node = it->object->m_allInstances.m_pFirst;
    // Callers take null from Next as the end, so an object with no listed instances must start at
    // the pending lists, or those would never be read.
    if (!it->node || !it->node->m_pInstance) it->stage = STAGE_CHANGED;
}

CInstance* CInstanceIterator::Next(CInstanceIterator* it) {
    for (;;) {
        switch (it->stage) {
            case STAGE_SINGLE:
                return it->single;
            case STAGE_ROOM:
                return it->activeCursor;
            case STAGE_OBJECT:
                return it->node ? it->node->m_pInstance : nullptr;
            case STAGE_CHANGED:
            // An instance that changed object this step stays in its old object's list until the
            // flush, so a walk for the new object finds it through the pending list.
            case STAGE_ACTIVATED: {
                const PointerList& list = ListOfStage(it->stage);
                for (; it->position < list.count; ++it->position) {
                    CInstance* candidate = static_cast<CInstance*>(list.items[it->position]);
                    ++it->examined;
                    if (!Matches(it, candidate)) continue;
                    // An activated instance counts only while it still waits on the inactive list.
                    if (it->stage == STAGE_ACTIVATED &&
                        !(candidate->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST))
                        continue;
                    return candidate;
                }
                if (it->stage == STAGE_CHANGED) {
                    it->stage = STAGE_ACTIVATED;
                    it->position = 0;
                } else {
                    EnterInactiveStage(it);
                }
                // Trying the next stage within the same call keeps null meaning the end: with both
                // pending lists empty and no deactivated instances asked for, one call goes from 1
                // through 2 and 3 to 4.
                continue;
            }
            case STAGE_INACTIVE:
                while (it->inactiveCursor) {
                    ++it->examined;
                    if (Matches(it, it->inactiveCursor) && !YieldedAsActivated(it, it->inactiveCursor)) break;
                    it->inactiveCursor = it->inactiveCursor->m_pNext;
                }
                return it->inactiveCursor;
            default:
                return nullptr;
        }
    }
}

// The room and inactive walks read the link out of the current instance only now, so the caller
// must not have unlinked or freed it since Next.
void CInstanceIterator::Advance(CInstanceIterator* it) {
    switch (it->stage) {
        case STAGE_SINGLE:
            it->single = nullptr;
            return;
        case STAGE_ROOM:
            if (it->activeCursor) it->activeCursor = it->activeCursor->m_pNext;
            return;
        case STAGE_INACTIVE:
            if (it->inactiveCursor) it->inactiveCursor = it->inactiveCursor->m_pNext;
            return;
        case STAGE_OBJECT:
            if (it->node) it->node = it->node->m_pNext;
            if (!it->node || !it->node->m_pInstance) {
                it->stage = STAGE_CHANGED;
                it->position = 0;
            }
            return;
        case STAGE_CHANGED:
        case STAGE_ACTIVATED:
            // Next leaves the position on an entry, so the other branches run only when the
            // position is already at the list's end, as after the list shrank in between.
            if (it->position < ListOfStage(it->stage).count) {
                ++it->position;
            } else if (it->stage == STAGE_CHANGED) {
                it->stage = STAGE_ACTIVATED;
                it->position = 0;
            } else {
                EnterInactiveStage(it);
            }
            return;
        default:
            return;
    }
}
