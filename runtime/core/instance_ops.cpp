// Instance state operations: position, the coupling of speed and direction,
// image transform, sprite and mask, alarms and the path-and-timeline record.
// Sprites, the collision tree and the bounding box are reached through
// g_InstanceServices.
#include <cmath>

#include "runtime/core/instance.h"
#include "runtime/core/instance_services.h"
#include "runtime/core/service_census.h"

// Changes an instance's fields and brings what depends on them up to date in the same call.
// Setting speed or direction recomputes hspeed and vspeed, and setting a component recomputes the
// other pair, so both views of the motion agree. Changes that can move or reshape the box set
// INSTANCE_BBOX_DIRTY and then call CollisionMarkDirty; the setters leave the box itself to
// ComputeBoundingBox. Path and timeline setters go through PathTimeline, which makes their record
// on first use.
CInstanceServices g_InstanceServices;
bool g_InstanceCollisionMarks = false;
// The comma expression registers the table while statics are initialised; the bool gives that call
// a place to run. It must stay below g_InstanceServices, because statics of one source file are
// initialised in order of definition.
const bool g_instanceServicesListed = (ServiceCensus_Add("CInstanceServices", g_InstanceServices), true);

namespace {

constexpr float kPi = 3.14159265358979f;

// A value within 0.0001 of an integer becomes that integer.
float Snap(float value) {
    // 2.00005 becomes 2, while 2.001 stays as it is. This removes small rounding residue from the
    // trigonometry and square roots below.
    float nearest = std::nearbyint(value);
    return std::fabs(value - nearest) < 0.0001f ? nearest : value;
}

}  // namespace

void CInstance_ForgetSkeletons(CInstance* instance) {
    instance->m_pSkeletonAnimation = nullptr;
    instance->m_pMaskSkeleton = nullptr;
}

void CInstance_StoreLayer(CInstance* instance, int32_t layerId) {
    instance->m_layer = layerId;
}

void CInstance::MakeSolid() {
    // Set before the mark below: CollisionMarkDirty asks the collision service only while this is
    // true, so the first solid instance would otherwise go unqueued.
    g_InstanceCollisionMarks = true;
    m_instanceFlags |= INSTANCE_SOLID | INSTANCE_BBOX_DIRTY;
    CollisionMarkDirty();
}

// Replaces the whole flag word instead of merging, and queues no collision update itself. A
// restored solid bit still has to open g_InstanceCollisionMarks, or later moves of this instance
// would ask for no mark.
void CInstance::RestoreFlags(uint32_t flags) {
    if (flags & INSTANCE_SOLID) g_InstanceCollisionMarks = true;
    Instance_NoteListChange();
    m_instanceFlags = flags;
}

void CInstance::CollisionRemove() {
    g_InstanceServices.collisionRemove(this);
}

void CInstance::ComputeBoundingBox() {
    g_InstanceServices.computeBoundingBox(this);
}

// Directions run counter-clockwise from the right while vspeed grows downwards, hence the reversed
// angle: h 3, v -4 gives atan2 of about -53.13, so direction 53.13 and speed 5. With both
// components zero the direction becomes 0 and the earlier heading is lost.
void CInstance::UpdateDirectionSpeed() {
    Instance_NoteMotion();
    float h = m_hspeed, v = m_vspeed;
    float direction;
    if (h != 0.0f) {
        float angle = std::atan2(v, h) * 180.0f / kPi;
        direction = angle <= 0.0f ? -angle : 360.0f - angle;
    } else {
        direction = v > 0.0f ? 270.0f : v < 0.0f ? 90.0f : 0.0f;
    }
    // Snapping can round up to a full 360, for instance from 359.99995; fmod then turns that into
    // 0.
    m_direction = std::fmod(Snap(direction), 360.0f);
    m_speed = Snap(std::sqrt(h * h + v * v));
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    CollisionMarkDirty();
}

// Direction 90 with speed 4 gives a cosine product that is tiny but not zero; Snap makes hspeed 0
// and vspeed -4. Speed 0 clears both components but leaves m_direction alone, so a stopped
// instance keeps its heading.
void CInstance::UpdateHVSpeed() {
    Instance_NoteMotion();
    float radians = m_direction * kPi / 180.0f;
    m_hspeed = Snap(std::cos(radians) * m_speed);
    m_vspeed = Snap(-std::sin(radians) * m_speed);
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    CollisionMarkDirty();
}

void CInstance::SetHSpeed(float hspeed) {
    if (hspeed == m_hspeed) return;
    m_hspeed = hspeed;
    UpdateDirectionSpeed();
}

void CInstance::SetVSpeed(float vspeed) {
    if (vspeed == m_vspeed) return;
    m_vspeed = vspeed;
    UpdateDirectionSpeed();
}

void CInstance::SetSpeed(float speed) {
    if (speed == m_speed) return;
    m_speed = speed;
    UpdateHVSpeed();
}

void CInstance::SetDirection(float direction) {
    // fmod keeps the sign of its input: -90 stays -90 and needs the added 360 to become 270, while
    // 450 becomes 90.
    float wrapped = std::fmod(direction, 360.0f);
    if (wrapped < 0.0f) wrapped += 360.0f;
    m_direction = wrapped;
    UpdateHVSpeed();
}

// Adds a vector to the present motion: at hspeed 3, adding 4 towards 90 gives vspeed -4 and a
// speed of 5.
void CInstance::AddMotion(float direction, float amount) {
    float radians = direction * 3.1415927f / 180.0f;
    m_hspeed += std::cos(radians) * amount;
    m_vspeed -= std::sin(radians) * amount;
    UpdateDirectionSpeed();
}

void CInstance::UpdateSimpleDrawFlag() {
    bool simple = m_imageXScale == 1.0f && m_imageYScale == 1.0f && m_imageAngle == 0.0f &&
                  m_imageBlend == 0xFFFFFF && m_imageAlpha == 1.0f;
    if (simple)
        m_instanceFlags |= INSTANCE_SIMPLE_DRAW;
    else
        m_instanceFlags &= ~INSTANCE_SIMPLE_DRAW;
}

namespace {

// The field must belong to the same instance. Its value is stored first because
// UpdateSimpleDrawFlag reads the fields back.
void SetTransform(CInstance* instance, float* field, float value) {
    if (*field == value) return;
    *field = value;
    instance->UpdateSimpleDrawFlag();
    instance->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    instance->CollisionMarkDirty();
}

}  // namespace

void CInstance::SetImageXScale(float scale) { SetTransform(this, &m_imageXScale, scale); }
void CInstance::SetImageYScale(float scale) { SetTransform(this, &m_imageYScale, scale); }
void CInstance::SetImageAngle(float angle) { SetTransform(this, &m_imageAngle, angle); }

void CInstance::SetSpriteIndex(int32_t sprite) {
    if (sprite == m_spriteIndex) return;
    m_cachedFrameCount = -1.0f;
    m_spriteIndex = sprite;
    // The skeleton animation belongs to the old sprite; the skeletal-sprite
    // layer makes a new one when it asks for it.
    if (m_pSkeletonAnimation) {
        CSkeletonInstance* mask = m_pMaskSkeleton;  // belongs to the mask sprite: kept
        // Hidden during the call, because releaseSkeletons frees the skeletons the instance still
        // points to.
        m_pMaskSkeleton = nullptr;
        g_InstanceServices.releaseSkeletons(this);
        m_pMaskSkeleton = mask;
    }
    CInstanceSpriteInfo info{};
    int32_t frames = g_InstanceServices.spriteInfo(sprite, &info) ? info.frameCount : 0;
    // Index 5.7 is kept when the new sprite has 6 frames and returns to 0 when it has 5. A missing
    // sprite counts as 0 frames.
    if (std::trunc(m_imageIndex) >= (float)frames) m_imageIndex = 0.0f;
    // A sprite with its own frame sequence starts at its first frame key.
    CInstanceSpriteSequence sequence;
    if (g_InstanceServices.spriteSequence(sprite, &sequence)) {
        float extent = 0;
        g_InstanceServices.spriteSequenceKey(sprite, 0, &m_sequencePlayhead, &extent);
    }
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    CollisionMarkDirty();
}

void CInstance::SetMaskIndex(int32_t mask) {
    if (mask == m_maskIndex) return;
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    m_maskIndex = mask;
    CollisionMarkDirty();
}

float CInstance::GetImageIndex() {
    // Only a skeleton animation rescales the index; none exists without one.
    return m_imageIndex;
}

int32_t CInstance::GetImageNumber() {
    CInstanceSpriteInfo info{};
    if (!g_InstanceServices.spriteInfo(m_spriteIndex, &info)) return 0;
    return info.frameCount;
}

void CInstance::SetAlarm(int n, int32_t steps) {
    if (n < 0 || n >= kInstanceAlarmCount) return;
    // An alarm counts as set from 0 up. Going from -1 to 30 adds one to the shared count, 30 to 10
    // changes nothing, and 10 to -1 takes one away.
    const int64_t change = int64_t(steps >= 0) - int64_t(m_alarm[n] >= 0);
    if (change) g_InstanceAlarmsSet[n].fetch_add(change, std::memory_order_relaxed);
    m_alarm[n] = steps;
}

// Even a setter that stores a default value creates the record. The index fields need -1 here
// because 0 would otherwise be their starting value.
CInstancePathTimeline* CInstance::PathTimeline() {
    if (!m_pPathTimeline) {
        m_pPathTimeline = new CInstancePathTimeline{};
        ++g_InstancePathRecords;
        m_pPathTimeline->path_index = -1;
        m_pPathTimeline->timeline_index = -1;
        m_pPathTimeline->timeline_speed = 1.0f;
    }
    return m_pPathTimeline;
}

void CInstance::SetPathPosition(float position) {
    PathTimeline()->path_position = position < 0.0f ? 0.0f : position > 1.0f ? 1.0f : position;
}

void CInstance::SetPathPositionPrevious(float position) {
    PathTimeline()->path_positionprevious = position < 0.0f ? 0.0f : position > 1.0f ? 1.0f : position;
}

void CInstance::SetPathIndex(int32_t path) {
    Instance_NoteMotion();
    PathTimeline()->path_index = path;
}
void CInstance::SetPathSpeed(float speed) { PathTimeline()->path_speed = speed; }
void CInstance::SetPathScale(float scale) { PathTimeline()->path_scale = scale; }
void CInstance::SetPathOrientation(float degrees) { PathTimeline()->path_orientation = degrees; }
void CInstance::SetPathEndAction(int32_t action) { PathTimeline()->path_endaction = action; }
void CInstance::SetPathXStart(float x) { PathTimeline()->path_xstart = x; }
void CInstance::SetPathYStart(float y) { PathTimeline()->path_ystart = y; }
void CInstance::SetTimelineIndex(int32_t timeline) { PathTimeline()->timeline_index = timeline; }
void CInstance::SetTimelinePosition(float position) { PathTimeline()->timeline_position = position; }
void CInstance::SetTimelinePrevPosition(float position) { PathTimeline()->timeline_prevposition = position; }
void CInstance::SetTimelineSpeed(float speed) { PathTimeline()->timeline_speed = speed; }
