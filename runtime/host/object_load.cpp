// Loading the objects: the OBJT records, then linking parents and completing
// every event map once, so that dispatch never walks the parent tree.
#include <vector>

#include "runtime/core/chash.h"
#include "runtime/core/timing.h"
#include "runtime/host/game_data.h"
#include "runtime/script/code.h"
#include "runtime/script/console_log.h"
#include "runtime/world/game_object.h"

namespace {

// A sprite-index word with none of bits 28-30 set carries a marker in bit 31.
int32_t SpriteIndexOf(uint32_t word) {
    if ((word & 0x70000000u) == 0) word &= 0x7fffffffu;
    return int32_t(word);
}

CObject* MakeObject(int32_t index, const ObjectSource& source) {
    auto* object = new CObject(index);
    object->m_spriteIndex = SpriteIndexOf(source.spriteWord);
    object->m_flags = OBJECT_NEW;
    if (source.solid) object->m_flags |= OBJECT_SOLID;
    if (source.visible) object->m_flags |= OBJECT_VISIBLE;
    if (source.persistent) object->m_flags |= OBJECT_PERSISTENT;
    if (source.managed) {
        object->m_flags |= OBJECT_MANAGED;
        g_AnyObjectManaged = true;
    }
    object->m_depth = source.depth;
    object->m_parentIndex = source.parent;
    object->m_maskIndex = source.mask;
    object->m_physicsUses = source.usesPhysics;
    object->m_physicsSensor = source.sensor;
    object->m_physicsShape = source.shape;
    object->m_physicsDensity = source.density;
    object->m_physicsRestitution = source.restitution;
    object->m_physicsGroup = source.group;
    object->m_physicsLinearDamping = source.linearDamping;
    object->m_physicsAngularDamping = source.angularDamping;
    object->m_physicsFriction = source.friction;
    object->m_physicsAwake = source.awake;
    object->m_physicsKinematic = source.kinematic;
    object->m_physicsPointCount = int32_t(source.points.size());
    if (!source.points.empty()) {
        object->m_pPhysicsPoints = new CObjectPoint[source.points.size()];
        for (size_t i = 0; i < source.points.size(); ++i)
            object->m_pPhysicsPoints[i] = {source.points[i].x, source.points[i].y};
    }
    for (uint32_t type = 0; type < source.events.size(); ++type) {
        for (const EventSource& entry : source.events[type]) {
            if (!entry.present) continue;
            CCode* code = entry.hasCode ? new CCode(int(entry.codeIndex), 0) : nullptr;
            object->m_pEvents->Insert(Event_Key(int32_t(type), int32_t(entry.number)),
                                      Object_NewEvent(index, code));
        }
    }
    object->SetName(source.name);
    return object;
}

// Collision events against an object with children are copied for each
// descendant this object has no event of its own for; a descendant with its
// own event keeps it for its whole subtree. Then the parent's collision events
// (already complete) are copied in where absent.
void ExpandCollisionsOf(CObject* object) {
    struct Pair {
        CEvent* event;
        CObject* other;
    };
    static std::vector<Pair> scratch;
    scratch.clear();
    scratch.reserve(256);
    object->m_pEvents->ForEach([&](CEventMap::Entry& e) {
        if (Event_KeyType(e.key) != EVENT_COLLISION) return;
        CObject* other = Object_FindByIndex(Event_KeyNumber(e.key));
        if (other && other->m_pChildren->m_used > 0) scratch.push_back({e.value, other});
    });
    std::vector<CObject*> pending;
    for (const Pair& pair : scratch) {
        pending.clear();
        pair.other->m_pChildren->ForEach([&](CObjectChildMap::Entry& c) { pending.push_back(c.value); });
        while (!pending.empty()) {
            CObject* child = pending.back();
            pending.pop_back();
            int64_t key = Event_Key(EVENT_COLLISION, child->m_index);
            if (object->m_pEvents->Find(key)) continue;
            object->m_pEvents->Insert(key, pair.event);
            child->m_pChildren->ForEach([&](CObjectChildMap::Entry& c) { pending.push_back(c.value); });
        }
    }
    if (CObject* parent = object->m_pParent) {
        parent->m_pEvents->ForEach([&](CEventMap::Entry& e) {
            if (Event_KeyType(e.key) != EVENT_COLLISION) return;
            if (!Object_Exists(Event_KeyNumber(e.key)) || object->m_pEvents->Find(e.key)) return;
            object->m_pEvents->Insert(e.key, e.value);
        });
    }
    object->m_flags |= OBJECT_COLLISIONS_EXPANDED;
}

// Parents first: the chain of ancestors not yet expanded, from the top down.
void ExpandCollisions(CObject* object, void*) {
    std::vector<CObject*> chain;
    for (CObject* o = object; o && !(o->m_flags & OBJECT_COLLISIONS_EXPANDED); o = o->m_pParent)
        chain.push_back(o);
    for (auto o = chain.rbegin(); o != chain.rend(); ++o) ExpandCollisionsOf(*o);
}

}  // namespace

void Object_LinkAll() {
    Object_ForEach(
        [](CObject* object, void*) {
            int32_t parent = object->m_parentIndex;
            if (parent < 0 || parent >= 100000 || !Object_Exists(parent)) return;
            // A parent link that would close a cycle is dropped: walks up the tree must end.
            if (!object->SetParent(parent)) object->m_parentIndex = -1;
        },
        nullptr);
    int64_t start = Timing_Now();
    Object_ForEach(
        [](CObject* object, void*) {
            if (object->m_parentIndex >= 0) object->InheritEvents();
        },
        nullptr);
    Object_ForEach(ExpandCollisions, nullptr);
    Log_Runner("Collision Event time(microsecs)=%ld\n", long(Timing_Now() - start));
}

bool OBJT_Load(const GameChunk& chunk) {
    std::vector<ObjectSource> records;
    auto layout = [](ChunkIn& in, std::vector<ObjectSource>& objects) {
        OBJT_Layout(in, objects, g_GameHeader.version);
    };
    if (!GameChunk_Read(chunk, records, layout)) return false;
    if (!g_ObjectHash) Object_Init();
    g_ObjectCount = int32_t(records.size());
    for (uint32_t i = 0; i < records.size(); ++i)
        if (records[i].present) g_ObjectHash->Insert(int32_t(i), MakeObject(int32_t(i), records[i]));
    Object_LinkAll();
    g_InternalObjectIndex = Object_Add();
    return true;
}
