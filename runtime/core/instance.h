// The instance record: a collected object (kind 1) carrying the built-in
// variables of one live copy of an object in the running room, besides its
// own script variables in the member map.
//
// The object model gives the record its collected base: construction with the
// shared "[[Instance]]" prototype, registration, marking of the one further
// collected object it refers to, and detaching before its weak references are
// cleared or it is deleted. The instance layer owns the behaviour of the
// fields and installs its hooks in g_QVObjectServices.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "runtime/core/instance_services.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/object.h"

class CObject;
class CCode;
class CRoom;
class CSkeletonInstance;
struct CInstanceAnimationInputs;

// Path and timeline state, made on the first write of any of its fields.
struct CInstancePathTimeline {
    int32_t path_index;
    float path_position;
    float path_positionprevious;
    float path_speed;
    float path_scale;
    float path_orientation;
    int32_t path_endaction;
    float path_xstart;
    float path_ystart;
    int32_t timeline_index;
    float timeline_prevposition;
    float timeline_position;
    float timeline_speed;
};

// A place on one of the collision module's instance lists (the instances
// whose box must be re-filed, and those whose collisions the next pass looks
// for); an instance is on each list at most once.
struct CInstanceCollisionLink {
    CInstance* next = nullptr;
    CInstance* prev = nullptr;
    bool linked = false;
};

// Instance flags.
enum : uint32_t {
    INSTANCE_DESTROYED = 0x1,
    INSTANCE_DEACTIVATED = 0x2,
    INSTANCE_CREATED = 0x4,
    INSTANCE_BBOX_DIRTY = 0x8,
    INSTANCE_VISIBLE = 0x10,
    INSTANCE_SOLID = 0x20,
    INSTANCE_PERSISTENT = 0x40,
    INSTANCE_DESTROY_DONE = 0x80,
    INSTANCE_CARRIED = 0x100,
    INSTANCE_PRECISE = 0x200,
    INSTANCE_ON_LAYER = 0x400,
    INSTANCE_TIMELINE_RUNNING = 0x800,
    INSTANCE_TIMELINE_LOOP = 0x1000,
    INSTANCE_OUTSIDE_ROOM = 0x2000,
    INSTANCE_SIMPLE_DRAW = 0x4000,
    INSTANCE_IN_COLLISION_TREE = 0x8000,
    INSTANCE_SEQUENCE_MADE = 0x10000,
    INSTANCE_IN_SEQUENCE = 0x20000,
    INSTANCE_OBJECT_CHANGED = 0x40000,
    INSTANCE_ON_INACTIVE_LIST = 0x80000,
    INSTANCE_AWAITING_MANAGED_DESTROY = 0x100000,
    INSTANCE_MANAGED = 0x200000,
    INSTANCE_MANAGED_DESTROY_EVENT = 0x400000,
    INSTANCE_SEQUENCE_MADE_2 = 0x800000,
    INSTANCE_DRAWN_BY_SEQUENCE = 0x1000000,
};

// The creation-stamp counter read by every new instance.
extern int64_t g_InstanceCreationStamp;

// Counts what may give an instance of the running room something to do in
// the motion pass: every write of a speed, the friction or the gravity, a
// path started, a skeleton made, a position that is not a number, a copy, a
// load or a rollback of an instance's state, and every instance joining a
// room's active list or leaving its deactivation. The pass walks the room
// again only when the count has moved since a walk that found nothing to
// move (Run_MotionPass).
extern uint64_t g_InstanceMotionWrites;
inline void Instance_NoteMotion() {
    ++g_InstanceMotionWrites;
}

// Counts every change of which instances a walk over an object's instances
// meets, or of the order it meets them in: an instance joining or leaving an
// object's lists, made, copied or destroyed (or marked for a managed
// destruction), deactivated or activated, changed to another object, the
// step's pending lists cleared and any restore of an instance's flags. One
// who keeps what such a walk found may keep it while the count stands.
extern uint64_t g_InstanceListChanges;
inline void Instance_NoteListChange() {
    ++g_InstanceListChanges;
}

// How many instances hold a path and timeline record: while none does, the
// advance walk reads no instance's. Atomic because the collector thread runs
// the destructors of the instances it frees, which count theirs down.
extern std::atomic<int64_t> g_InstancePathRecords;

// For each alarm number, how many instance records hold that alarm set (0 or
// more): while none does, the alarm pass walks no instance for it. Every
// write of an alarm goes through CInstance::SetAlarm or StepAlarm, which keep
// the count; atomic for the collector thread's destructors, as above.
constexpr int32_t kInstanceAlarmCount = 12;
extern std::atomic<int64_t> g_InstanceAlarmsSet[kInstanceAlarmCount];

class CInstance : public QVObjectBase {
public:
    // Object part: instance-variable count slots, unset default kind, kind 1,
    // registered, prototype "[[Instance]]"; then the instance defaults, the
    // object index (through the instance layer), position and id.
    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool joinLists);
    // Detaches the instance first and gives back its table index.
    ~CInstance() override;
    // Records come from the memory manager's record pool: on a cache line,
    // one after another, in pages the kernel may make huge. The type itself
    // asks for no more than the base's alignment: code that holds a collected
    // object of another kind as an instance pointer (and asks its kind before
    // anything else) must not be reading through a misaligned pointer.
    static void* operator new(size_t size) { return RecordPool_Alloc(size); }
    static void operator delete(void* record) { RecordPool_Free(record); }
    bool Mark(uint32_t* bitmap, int bitmapSize) override;
    void Free(bool keepSmallMap) override;
    void FreeFromGCThread(bool keepSmallMap, GCDeferredRelease* record) override;
    // Detaches the instance from the runtime, then clears its weak references.
    void ClearWeakRefs() override;

    // The base's member lookups, asking the instance's own inline cells
    // directly: they are its inline block for its whole life, so a step's
    // variable access skips loading and testing the pointer to them.
    RValue* GetMemberRef(int slot) {
        if (Value_Seldom(m_inlineMembers.due != 0)) SettleMembers();
        RValue* cell = m_inlineMembers.Find(slot);
        if (!Value_Seldom(cell == nullptr)) return cell;
        return GetMemberRefPastInline(slot);
    }
    RValue* FindMember(int slot) const {
        if (Value_Seldom(m_inlineMembers.due != 0)) SettleMembers();
        if (RValue* cell = const_cast<QVInlineMembers&>(m_inlineMembers).Find(slot)) return cell;
        return FindMapMember(slot);
    }

    // State operations (instance_ops.cpp). Each change of position, scale,
    // angle, sprite, mask or speed sets INSTANCE_BBOX_DIRTY and queues a
    // collision-tree update after storing the new value. Motion arithmetic is
    // single precision; angles in degrees, y growing downwards. The move is
    // inline: a step's handler makes one for each of thousands of instances.
    void SetPosition(float x, float y) {
        // The skeleton last: a move that changes the position never reads it.
        if (x == m_x && y == m_y && !m_pSkeletonAnimation) return;
        // One unordered compare asks whether either coordinate is not a number.
        if (__builtin_isunordered(x, y)) Instance_NoteMotion();
        m_instanceFlags |= INSTANCE_BBOX_DIRTY;
        m_x = x;
        m_y = y;
        CollisionMarkDirty();
    }
    void SetHSpeed(float hspeed);
    void SetVSpeed(float vspeed);
    void SetSpeed(float speed);
    void SetDirection(float direction);
    void AddMotion(float direction, float amount);
    void UpdateDirectionSpeed();
    void UpdateHVSpeed();
    void SetImageXScale(float scale);
    void SetImageYScale(float scale);
    void SetImageAngle(float angle);
    void UpdateSimpleDrawFlag();
    void SetSpriteIndex(int32_t sprite);
    void SetMaskIndex(int32_t mask);
    float GetImageIndex();
    int32_t GetImageNumber();
    // Alarm n for n in 0..11, -1 otherwise; a write outside 0..11 is ignored.
    int32_t GetAlarm(int n) const { return n >= 0 && n < kInstanceAlarmCount ? m_alarm[n] : -1; }
    void SetAlarm(int n, int32_t steps);
    // The alarm pass's step of alarm n (0..11): a set alarm goes one lower,
    // 0 to -1 (no longer set). Returns the value after.
    int32_t StepAlarm(int n) {
        int32_t& value = m_alarm[n];
        if (value < 0) return value;
        if (--value < 0) g_InstanceAlarmsSet[n].fetch_sub(1, std::memory_order_relaxed);
        return value;
    }
    // Asks the collision tree to re-file the instance; inline, as every move
    // asks and most games have nothing in the tree.
    void CollisionMarkDirty() {
        if (g_InstanceCollisionMarks) g_InstanceServices.collisionMarkDirty(this);
    }
    // Solid from now on, its box to be worked out again and re-filed.
    void MakeSolid();
    // Flags given wholesale (a copy, a saved or rolled-back state), which may
    // make the instance solid.
    void RestoreFlags(uint32_t flags);
    void CollisionRemove();
    void ComputeBoundingBox();
    // The path-and-timeline record, made with its defaults on first need.
    CInstancePathTimeline* PathTimeline();
    // The two positions are held to 0..1; the other fields store as given.
    void SetPathPosition(float position);
    void SetPathPositionPrevious(float position);
    void SetPathIndex(int32_t path);
    void SetPathSpeed(float speed);
    void SetPathScale(float scale);
    void SetPathOrientation(float degrees);
    void SetPathEndAction(int32_t action);
    void SetPathXStart(float x);
    void SetPathYStart(float y);
    void SetTimelineIndex(int32_t timeline);
    void SetTimelinePosition(float position);
    void SetTimelinePrevPosition(float position);
    void SetTimelineSpeed(float speed);

    // Object change, activation, copy and release (runtime/world/instance_state.cpp:
    // they work the room's pending lists, so the world library defines them).
    //
    // Makes the instance one of that object (-1 meaning 0): it leaves its old
    // object's lists and, with join, joins the new one's; mask, depth, solid,
    // visible, persistent, managed and the sprite come from the object. An
    // index that names no object leaves the object pointer null and the rest
    // as it was.
    void SetObjectIndex(int32_t objectIndex, bool join);
    // The core of instance_change: the instance takes the new object's mask,
    // depth, flags and sprite at once and joins the pending object-change
    // list; its object lists change at the next flush (FinishObjectChange).
    // An index that names no object leaves the object pointer null.
    void ChangeObject(int32_t objectIndex);
    void FinishObjectChange();
    // The deactivated flag changes at once; the move between the room's lists
    // waits for the next flush, through the pending activation list.
    void Activate();
    void Deactivate();
    // Sets or clears the flag without queueing a move.
    void SetDeactivated(bool deactivated);
    // Copies the state of the source into this fresh instance, its id too
    // (a caller that needs its own id restores it). With join, the instance
    // joins the source object's lists.
    void CopyFrom(const CInstance* source, bool join);
    // Out of the pending lists, the collision tree and its object's lists;
    // the object pointer is cleared. Before the instance is released.
    void Unlink();
    // The destroy and clean-up events, once per instance, then the destroyed
    // flag; the instance stays on the room's lists until the phase ends. A
    // record that is no instance raises "not an instance".
    static void PerformDestroy(QVObjectBase* instance);
    // A body in the room's physics world when the object uses physics, the
    // sprite exists and the room has a world; a circle shape needs two
    // vertices and an unstretched scale (reported otherwise, no body).
    void CreatePhysicsBody(CRoom* room);
    // Any existing body goes first (persistent instances entering a room).
    void RecreatePhysicsBody(CRoom* room);

    // Motion of one step (instance_motion.cpp). Friction slows the speed
    // towards 0 without ever reversing it; gravity adds to hspeed and vspeed.
    void ApplyFrictionGravity();
    // The image advances by image_speed (times the sprite's own speed in the
    // layer game model) and wraps into the sprite's frames once; each wrap
    // performs the animation-end event. Without frames nothing wraps.
    void AdvanceAnimation();
    // The same with the sprite's and the game's part gathered beforehand
    // (CInstance_GatherAnimationInputs), for a walk over many instances of
    // one sprite. True when a handler may have run (an end told to an object
    // that handles it, or the sprite's sequence), so the inputs must be
    // gathered again.
    bool AdvanceAnimation(const CInstanceAnimationInputs& inputs);
    // For a sprite with its own frame sequence: the playhead wrapped by the
    // sequence, image_index from its frames track, the crossed messages
    // queued and the animation-end event after a wrap (neither when quiet).
    void SetSpritePlayhead(float playhead, bool quiet);
    // One step along the path; true when its end was reached in this step.
    bool AdvancePath();

    // What the frame's walks over every instance read lies together right
    // after the base, whose last field is the kind, and a record from the pool
    // starts on a cache line, so the walks read two lines of it: the first holds the
    // kind, the creation stamp and the inline cells' slots with the first two
    // cells (a handler's first variables); the second the last cell and what
    // both walks read of the instance, from the object to the image speed. A
    // step's dispatch and handler read both lines (a move reads the skeleton
    // only when the position changes nothing), the advance walk only the
    // second (the path only when some instance has a path record).
    //
    // The creation stamp first, so the inline cells start on 16 bytes: a
    // value copied as one 16-byte word never spans two lines.
    int64_t m_creationStamp;
    // The first script variables the instance gets.
    QVInlineMembers m_inlineMembers;
    CObject* m_pObject = nullptr;
    uint32_t m_instanceFlags = INSTANCE_DRAWN_BY_SEQUENCE;
    float m_x = 0.0f;
    float m_y = 0.0f;
    int32_t m_objectIndex = -1;
    // Beside the object index: the collision pass reads both of every
    // instance it finds in the tree.
    int32_t m_collisionPassStamp = -1;
    float m_xprevious = 0.0f;
    float m_yprevious = 0.0f;
    int32_t m_spriteIndex = -1;
    float m_imageIndex = 0.0f;
    float m_imageSpeed = 1.0f;
    CSkeletonInstance* m_pSkeletonAnimation = nullptr;
    CInstancePathTimeline* m_pPathTimeline = nullptr;
    // Then the motion pass's fields, and the links (the walks read them only
    // when the list changed).
    int32_t m_id = 0;
    float m_hspeed = 0.0f;
    float m_vspeed = 0.0f;
    float m_speed = 0.0f;
    float m_friction = 0.0f;
    float m_gravity = 0.0f;
    float m_direction = 0.0f;
    float m_gravityDirection = 270.0f;
    CInstance* m_pNext = nullptr;
    CInstance* m_pPrevious = nullptr;
    float m_imageXScale = 1.0f;
    float m_imageYScale = 1.0f;
    float m_imageAngle = 0.0f;
    float m_imageAlpha = 1.0f;
    uint32_t m_imageBlend = 0xFFFFFF;
    float m_xstart = 0.0f;
    float m_ystart = 0.0f;
    float m_bboxLeft = 0.0f;
    float m_bboxTop = 0.0f;
    float m_bboxRight = 0.0f;
    float m_bboxBottom = 0.0f;
    void* m_pPhysicsBody = nullptr;
    CSkeletonInstance* m_pMaskSkeleton = nullptr;
    void* m_pOwningSequence = nullptr;
    float m_sequencePlayhead = 0.0f;
    float m_sequencePlayheadPrevious = 0.0f;
    float m_sequenceHeadDirection = 1.0f;

private:
    // Written only through SetAlarm and StepAlarm (g_InstanceAlarmsSet).
    int32_t m_alarm[kInstanceAlarmCount];

public:
    int64_t m_managedDestroyFrame = -1;
    CCode* m_pCreationCode = nullptr;
    CCode* m_pPreCreateCode = nullptr;
    CObject* m_pPreviousObject = nullptr;
    int32_t m_layer = -1;
    int32_t m_maskIndex = -1;
    float m_depth = 0.0f;
    float m_cachedFrameCount = -1.0f;
    CInstanceCollisionLink m_collisionDirtyLink;
    CInstanceCollisionLink m_collisionCheckLink;
    // The tree leaf that holds the instance's entry, kept by the tree as
    // entries move between nodes: taking an entry out or re-filing it goes
    // straight there instead of searching down from the root.
    void* m_collisionTreeLeaf = nullptr;
    // The one further collected object the instance refers to: marked with it,
    // cleared when the instance is destroyed.
    QVObjectBase* m_pHeldObject = nullptr;
    // The one-byte fields last, beside the private flag below: they share one
    // padded word instead of padding one each.
    // Whether the collision tree holds an entry for the instance. Only the
    // collision module writes it, so an entry is always taken out before the
    // instance goes, whatever other code does to INSTANCE_IN_COLLISION_TREE.
    bool m_collisionTreeEntry = false;
    // Whether the mouse is over the instance: bit 0 over, bit 1 not over, as
    // of the last mouse pass; bits 2 and 3 which of the two changed then.
    uint8_t m_mouseOverState = 2;

private:
    // Set once the instance layer has detached the instance, so the collector
    // thread never detaches again when it deletes the record.
    bool m_detached = false;
    void Detach();
};

// Asks for the cache lines of an instance's record that hold any byte from
// offset From to offset Last, ahead of a walk reading them. A record starts on
// a line (it comes from the record pool), so each line is asked for once.
template <size_t From, size_t Last>
[[gnu::always_inline]] inline void CInstance_FetchLines(const CInstance* record) {
    const char* base = reinterpret_cast<const char*>(record);
    for (size_t line = From & ~size_t(63); line <= Last; line += 64) __builtin_prefetch(base + line);
}

// Where the fields walks fetch ahead lie: the first byte of the first field
// of a stretch (At) and the last byte of its last (Last). GCC lays out a class
// with a virtual table as any other here, and gives offsetof for it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
inline constexpr size_t kInstanceKindAt = offsetof(CInstance, m_kind);
inline constexpr size_t kInstanceObjectAt = offsetof(CInstance, m_pObject);
inline constexpr size_t kInstanceObjectIndexLast = offsetof(CInstance, m_objectIndex) + sizeof(int32_t) - 1;
inline constexpr size_t kInstanceImageSpeedLast = offsetof(CInstance, m_imageSpeed) + sizeof(float) - 1;
inline constexpr size_t kInstanceGravityDirectionLast = offsetof(CInstance, m_gravityDirection) + sizeof(float) - 1;
// The position and the previous position are each two floats side by side:
// the frame's advance copies one into the other as one word.
static_assert(offsetof(CInstance, m_y) == offsetof(CInstance, m_x) + sizeof(float) &&
              offsetof(CInstance, m_yprevious) == offsetof(CInstance, m_xprevious) + sizeof(float));
#pragma GCC diagnostic pop
