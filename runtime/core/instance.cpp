// The collected base of instances; the instance layer does the rest.
#include "runtime/core/instance.h"

#include "runtime/core/gc_hooks.h"
#include "runtime/core/instance_services.h"

int64_t g_InstanceCreationStamp = 0;
uint64_t g_InstanceMotionWrites = 0;
uint64_t g_InstanceListChanges = 0;
std::atomic<int64_t> g_InstancePathRecords{0};
std::atomic<int64_t> g_InstanceAlarmsSet[kInstanceAlarmCount];

CInstance::CInstance(float x, float y, int32_t id, int32_t objectIndex, bool joinLists)
    : QVObjectBase(g_InstanceVariableCount, VALUE_UNSET), m_creationStamp(g_InstanceCreationStamp) {
    m_kind = OBJECT_KIND_INSTANCE;
    m_pInline = &m_inlineMembers;
    for (int32_t& alarm : m_alarm) alarm = -1;
    Register();
    SetPrototype(g_QVObjectServices.instancePrototype());
    g_QVObjectServices.instanceSetObjectIndex(this, objectIndex, joinLists);
    m_x = m_xstart = m_xprevious = x;
    m_y = m_ystart = m_yprevious = y;
    if (x != x || y != y) Instance_NoteMotion();
    m_id = id;
}

void CInstance_StoreObjectIndex(CInstance* instance, int32_t objectIndex, bool) {
    instance->m_objectIndex = objectIndex;
}

void CInstance::Detach() {
    if (m_detached) return;
    m_detached = true;
    g_QVObjectServices.instanceDetach(this);
}

CInstance::~CInstance() {
    Detach();
    if (m_pSkeletonAnimation || m_pMaskSkeleton) g_InstanceServices.releaseSkeletons(this);
    if (m_tableIndex >= 0) GC_UnregisterObject(this);
    m_pHeldObject = nullptr;
    if (m_pPathTimeline) --g_InstancePathRecords;
    for (int32_t n = 0; n < kInstanceAlarmCount; ++n)
        if (m_alarm[n] >= 0) g_InstanceAlarmsSet[n].fetch_sub(1, std::memory_order_relaxed);
    delete m_pPathTimeline;
    m_pPathTimeline = nullptr;
    // The inline cells go with this part of the record: the members leave
    // while they are still here, not in the base's destructor.
    ReleaseMembers(false, nullptr);
    m_pInline = nullptr;
}

bool CInstance::Mark(uint32_t* bitmap, int bitmapSize) {
    if (!QVObjectBase::Mark(bitmap, bitmapSize)) return false;
    if (m_pHeldObject) PushGrey(m_pHeldObject, false);
    return true;
}

void CInstance::Free(bool keepSmallMap) {
    ReleaseMembers(keepSmallMap, nullptr);
    delete this;
}

namespace {
void ReleaseSkeletonOnMainThread(void* skeleton) {
    g_InstanceServices.releaseSkeleton(static_cast<CSkeletonInstance*>(skeleton));
}
}  // namespace

void CInstance::FreeFromGCThread(bool keepSmallMap, GCDeferredRelease* record) {
    // A skeleton animation roots its skin object and shares its kit's state
    // with the main thread's: the record takes it to the main thread, so the
    // destructor finds none to release here.
    if (record) {
        for (CSkeletonInstance** skeleton : {&m_pSkeletonAnimation, &m_pMaskSkeleton}) {
            if (*skeleton) GCDeferredRelease_AddMainThreadRelease(record, ReleaseSkeletonOnMainThread, *skeleton);
            *skeleton = nullptr;
        }
    }
    ReleaseMembers(keepSmallMap, record);
    delete this;
}

void CInstance::ClearWeakRefs() {
    Detach();
    QVObjectBase::ClearWeakRefs();
}
