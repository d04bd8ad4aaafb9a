#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/core/gc.h"
#include "runtime/core/gc_internal.h"
#include "runtime/core/instance.h"
#include "runtime/core/instance_services.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/object.h"
#include "runtime/core/runner_thread.h"
#include "runtime/core/tests/gc_leftovers.h"

namespace {

constexpr int kLinkSlot = 100001;
constexpr int kDisposeSlot = 100500;

// Slices time themselves with this clock: every read is one microsecond later,
// so with a target of 0 a slice stops after its first 32 grey entries.
std::atomic<int64_t> g_fakeNow{0};
int64_t FakeClock() { return ++g_fakeNow; }

int g_disposeCalls = 0;
QVObjectBase* g_disposedSelf = nullptr;
void CountDispose(RValue*, QVObjectBase* self) {
    ++g_disposeCalls;
    g_disposedSelf = self;
}

struct Mode {
    bool useThread;
    bool startThread;
};

class GC : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        g_QVObjectServices.findSlot = [](const char* name) { return std::strcmp(name, "@@Dispose@@") ? -1 : kDisposeSlot; };
        g_QVObjectServices.gameRunning = [] { return true; };
        g_GCServices.callValue = CountDispose;
        GC_Enable(true);
        GC_SetClock(nullptr);
        GC_SetTargetFrameTime(100);
        const Mode mode = ModeOf();
        GC_RequestUseThread(mode.useThread);
        // Leftovers of earlier tests are unreachable: a full collection takes them all.
        TakeLeftoverObjects(false);
        GC_ResetGenerations();
        g_disposeCalls = 0;
        g_disposedSelf = nullptr;
        if (mode.startThread) GC_StartThread();
    }
    void TearDown() override {
        GC_StopThread();
        GC_SetClock(nullptr);
        GC_SetAllocGeneration(0);
    }
    virtual Mode ModeOf() const { return GetParam(); }

    static QVObjectBase* Make(int generation = 0) {
        GC_SetAllocGeneration(generation);
        QVObjectBase* object = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        GC_SetAllocGeneration(0);
        return object;
    }
    // What a member setter does: store, then the barrier.
    static void Link(QVObjectBase* from, QVObjectBase* to, int slot = kLinkSlot, bool barrier = true) {
        RValue* member = from->GetMemberRef(slot);
        member->pObj = to;
        member->kind = VALUE_STRUCT;
        member->flags = 0;
        if (barrier) GC_WriteBarrier(from, to);
    }
    static bool Alive(const QVObjectBase* object) {
        for (int32_t i = 0; i < GCObjectTable::Capacity(); ++i)
            if (GCObjectTable::At(i) == object) return object->m_tableIndex == i;
        return false;
    }
    // Slices until the collection in progress (or the next one) completes.
    static int RunToCompletion() {
        int slices = 0;
        do {
            GC_Collect(-1);
            ++slices;
        } while (GC_InProgress() && slices < 100000);
        GC_WaitForThread();
        GC_FlushDeferredReleases();
        return slices;
    }
    static void StartSlowCollection() {
        GC_SetTargetFrameTime(0);
        GC_SetClock(FakeClock);
        GC_Collect(-1);
        ASSERT_TRUE(GC_InProgress());
    }
    // `count` new objects of a generation held as members of `holder`, from
    // the member slot `first` on.
    static std::vector<QVObjectBase*> Members(QVObjectBase* holder, int count, int generation = 0,
                                              int first = kLinkSlot) {
        std::vector<QVObjectBase*> members;
        for (int i = 0; i < count; ++i) {
            members.push_back(Make(generation));
            Link(holder, members.back(), first + i);
        }
        return members;
    }
    // An old root holding a chain of young objects, long enough that marking
    // it takes many slices with a target of 0.
    static std::vector<QVObjectBase*> RootedChain(QVObjectBase* root, int length) {
        std::vector<QVObjectBase*> chain;
        QVObjectBase* previous = root;
        for (int i = 0; i < length; ++i) {
            QVObjectBase* next = Make();
            Link(previous, next);
            chain.push_back(next);
            previous = next;
        }
        return chain;
    }
};

// A collected object that, once armed, takes a block the size of an array's
// record as the sweep lets go of it: the block an array record freed just
// before would be handed out as next. The block is marked with a count of 7.
RValueArray* g_takenBlock = nullptr;
class BlockTaker : public QVObjectBase {
public:
    BlockTaker() : QVObjectBase(0, VALUE_UNSET) {
        m_kind = OBJECT_KIND_CONTAINER;
        Register();
    }
    bool armed = false;
    void ClearWeakRefs() override {
        if (armed && !g_takenBlock) {
            g_takenBlock = static_cast<RValueArray*>(MemoryManager::Alloc(sizeof(RValueArray), __FILE__, __LINE__, true));
            g_takenBlock->m_count = 7;
        }
        QVObjectBase::ClearWeakRefs();
    }
};

// Garbage that the sweep meets in table order: an array, a block taker, and
// an object holding the array. The holder's release lowers the count of the
// array's record; it must find that record still the array's, never the
// block the taker was handed after the array went. Candidates not picked
// stay reachable, so nothing else is freed between the three.
struct DeadArrayAndHolder {
    GCArrayThing* array = nullptr;
    QVObjectBase* holder = nullptr;
    bool savedCow = g_ArrayCopyOnWrite;

    explicit DeadArrayAndHolder(QVObjectBase* root) {
        g_ArrayCopyOnWrite = true;
        g_takenBlock = nullptr;
        // Made in a pattern that holds the order whether indices rise or fall.
        std::vector<QVObjectBase*> made;
        for (int round = 0; round < 3; ++round) {
            for (int k = 0; k < 2; ++k) made.push_back(new BlockTaker());
            made.push_back(new GCArrayThing());
            for (int k = 0; k < 2; ++k) made.push_back(QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false));
        }
        std::sort(made.begin(), made.end(), [](auto* a, auto* b) { return a->m_tableIndex < b->m_tableIndex; });
        QVObjectBase* taker = nullptr;
        for (QVObjectBase* object : made) {
            if (!array) {
                if (object->m_kind == OBJECT_KIND_ARRAY) array = static_cast<GCArrayThing*>(object);
            } else if (!taker) {
                if (object->m_kind == OBJECT_KIND_CONTAINER) taker = object;
            } else if (!holder && object->m_kind == OBJECT_KIND_STRUCT) {
                holder = object;
            }
        }
        if (!array || !taker || !holder) return;
        static_cast<BlockTaker*>(taker)->armed = true;
        array->m_pArray->m_count = 1;
        RValue* held = holder->GetMemberRef(kLinkSlot);
        held->pArray = array->m_pArray;
        held->kind = VALUE_ARRAY;
        held->flags = 0;
        int slot = kLinkSlot;
        for (QVObjectBase* object : made) {
            if (object == array || object == taker || object == holder) continue;
            RValue* member = root->GetMemberRef(++slot);
            member->pObj = object;
            member->kind = VALUE_STRUCT;
            member->flags = 0;
            GC_WriteBarrier(root, object);
        }
    }
    ~DeadArrayAndHolder() {
        MemoryManager::Free(g_takenBlock);
        g_takenBlock = nullptr;
        g_ArrayCopyOnWrite = savedCow;
    }
};

const Mode kModes[] = {{true, true}, {true, false}, {false, false}};
INSTANTIATE_TEST_SUITE_P(Freeing, GC, ::testing::ValuesIn(kModes), [](const auto& info) {
    return std::string(info.param.useThread ? (info.param.startThread ? "OnThread" : "ThreadNotStarted") : "OnMainThread");
});

TEST_P(GC, UnreachableObjectsAreFreedAndReachableOnesKept) {
    QVObjectBase* root = Make(4);
    std::vector<QVObjectBase*> chain = RootedChain(root, 50);
    std::vector<QVObjectBase*> garbage;
    for (int i = 0; i < 50; ++i) garbage.push_back(Make());
    Link(garbage[0], garbage[1]);  // garbage referring to garbage is still garbage
    Link(garbage[2], chain[10]);   // and does not keep anything alive by itself
    GC_Collect(0);
    GC_WaitForThread();
    GC_FlushDeferredReleases();
    EXPECT_TRUE(Alive(root));
    for (QVObjectBase* object : chain) EXPECT_TRUE(Alive(object));
    for (QVObjectBase* object : garbage) EXPECT_FALSE(Alive(object));
    GCStats stats;
    GC_GetStats(&stats);
    EXPECT_EQ(stats.objectsCollected, 50);
    EXPECT_EQ(stats.generationCollected, 0);
}

// At a game's end both roots are let go: remembered in the oldest
// generation's set while young themselves, they must leave it, or the last
// collection keeps them and all that hangs from them past the end.
TEST_P(GC, RootsLetGoAtTheGamesEndAreFreedByTheNextFullCollection) {
    g_GCRootContainer = nullptr;
    g_GlobalObject = Make();
    GCObjectContainer* container = GCRoots_CreateContainer();
    QVObjectBase* global = g_GlobalObject;
    QVObjectBase* held = Make();
    GCRoots_AddPermanent(held);
    GCGeneration::Remember(4, global);
    GCGeneration::Remember(4, container);
    auto fullCollection = [] {
        GC_Collect(4);
        GC_WaitForThread();
        GC_FlushDeferredReleases();
    };
    fullCollection();
    ASSERT_TRUE(Alive(global) && Alive(container) && Alive(held));
    GC_ResetRoots();
    fullCollection();
    EXPECT_FALSE(Alive(global));
    EXPECT_FALSE(Alive(container));
    EXPECT_FALSE(Alive(held));
}

TEST_P(GC, ObjectMadeDuringCollectionSurvivesIt) {
    QVObjectBase* root = Make(4);
    RootedChain(root, 2000);
    QVObjectBase* before = Make();
    StartSlowCollection();
    QVObjectBase* during = Make();
    EXPECT_GT(RunToCompletion(), 1);
    EXPECT_FALSE(Alive(before));
    EXPECT_TRUE(Alive(during));
    RunToCompletion();  // the next collection finds it unreachable
    EXPECT_FALSE(Alive(during));
}

TEST_P(GC, StoreIntoMarkedObjectKeepsStoredObjectAlive) {
    for (bool barrier : {true, false}) {
        SCOPED_TRACE(barrier ? "with barrier" : "without barrier");
        QVObjectBase* root = Make(4);
        QVObjectBase* head = Make();
        Link(root, head);
        RootedChain(head, 2000);
        QVObjectBase* stored = Make();
        StartSlowCollection();
        while (GC_InProgress() && head->m_markStamp != g_GCMark.cycle) GC_Collect(-1);
        ASSERT_TRUE(GC_InProgress());
        Link(head, stored, kLinkSlot + 1, barrier);
        RunToCompletion();
        EXPECT_EQ(Alive(stored), barrier);
        Link(head, nullptr, kLinkSlot + 1, false);  // never leave a pointer to a freed object
        Link(root, nullptr, kLinkSlot, false);
        GC_SetClock(nullptr);
        GC_SetTargetFrameTime(100);
    }
}

TEST_P(GC, ObjectFreedAtOnceWhileGreyIsNeverMarked) {
    // A parent with more children than a slice marks: some wait grey.
    constexpr int kChildren = 3000;
    QVObjectBase* root = Make(4);
    QVObjectBase* parent = Make();
    Link(root, parent);
    std::vector<QVObjectBase*> children;
    for (int i = 0; i < kChildren; ++i) {
        children.push_back(Make());
        Link(parent, children.back(), kLinkSlot + i);
    }
    StartSlowCollection();
    QVObjectBase* local = nullptr;
    int slot = 0;
    while (GC_InProgress() && !local) {
        GC_Collect(-1);
        for (int i = 0; i < kChildren && !local; ++i)
            if (children[i]->m_flags & OBJECT_FLAG_GREY) local = children[i], slot = kLinkSlot + i;
    }
    ASSERT_TRUE(local);
    ASSERT_TRUE(GC_InProgress());
    // What the interpreter does with a finished call's locals.
    Link(parent, nullptr, slot, false);
    GC_ForgetObject(local);
    QVObjectBase::Reclaim(local, false);
    EXPECT_FALSE(local->m_flags & OBJECT_FLAG_GREY);
    const uint32_t cycle = g_GCMark.cycle;
    RunToCompletion();
    EXPECT_NE(local->m_markStamp, cycle);
    EXPECT_TRUE(Alive(parent));
}

TEST_P(GC, YoungObjectStoredIntoOldOneIsRemembered) {
    QVObjectBase* old = Make(3);
    QVObjectBase* young = Make(0);
    Link(old, young);
    EXPECT_TRUE(GCGeneration::IsRemembered(0, young));
    EXPECT_TRUE(GCGeneration::IsRemembered(1, old));
    EXPECT_TRUE(GCGeneration::IsRemembered(2, old));
    EXPECT_FALSE(GCGeneration::IsRemembered(3, old));
    for (int generation : {0, 1, 2}) {
        GC_Collect(generation);
        GC_WaitForThread();
        GC_FlushDeferredReleases();
        EXPECT_TRUE(Alive(young)) << generation;
    }
}

TEST_P(GC, DisposerRunsOnceAndObjectIsFreedNextCycle) {
    QVObjectBase* method = Make();
    QVObjectBase* disposable = Make();
    Link(disposable, method, kDisposeSlot);
    QVObjectBase* plain = Make();
    GC_Collect(0);
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_EQ(g_disposedSelf, disposable);
    // The collection that called it frees nothing.
    EXPECT_TRUE(Alive(disposable));
    EXPECT_TRUE(Alive(plain));
    EXPECT_TRUE(disposable->m_flags & OBJECT_FLAG_DISPOSED);
    GC_Collect(0);
    GC_WaitForThread();
    GC_FlushDeferredReleases();
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_FALSE(Alive(disposable));
    EXPECT_FALSE(Alive(plain));
}

TEST_P(GC, DisposedObjectMadeReachableAgainLosesItsFlag) {
    QVObjectBase* root = Make(4);
    QVObjectBase* method = Make();
    QVObjectBase* disposable = Make();
    Link(disposable, method, kDisposeSlot);
    GC_Collect(0);
    ASSERT_EQ(g_disposeCalls, 1);
    Link(root, disposable);  // resurrected by its disposer, say
    GC_Collect(0);
    EXPECT_TRUE(Alive(disposable));
    EXPECT_FALSE(disposable->m_flags & OBJECT_FLAG_DISPOSED);
    EXPECT_EQ(g_disposeCalls, 1);
}

TEST_P(GC, WeakReferenceLosesItsTarget) {
    QVObjectBase* root = Make(4);
    QVObjectBase* target = Make();
    CWeakRef* weak = WeakRef_Create(target);
    Link(root, weak);
    QVObjectBase* kept = Make();
    CWeakRef* weakToKept = WeakRef_Create(kept);
    Link(root, weakToKept, kLinkSlot + 1);
    Link(root, kept, kLinkSlot + 2);
    RunToCompletion();
    EXPECT_TRUE(Alive(weak));
    EXPECT_EQ(weak->m_pTarget, nullptr);
    EXPECT_FALSE(Alive(target));
    EXPECT_EQ(weakToKept->m_pTarget, kept);
}

TEST_P(GC, RequestedCollectionIsFullAndOfGenerationThree) {
    QVObjectBase* root = Make(4);
    RootedChain(root, 3000);
    QVObjectBase* garbage = Make(2);
    GC_SetTargetFrameTime(0);
    GC_SetClock(FakeClock);
    GC_RequestCollect();
    GC_Collect(-1);
    EXPECT_FALSE(GC_InProgress());
    GCStats stats;
    GC_GetStats(&stats);
    EXPECT_EQ(stats.generationCollected, 3);
    GC_WaitForThread();
    GC_FlushDeferredReleases();
    EXPECT_FALSE(Alive(garbage));
}

TEST_P(GC, DisabledCollectorOnlyCollectsOnRequest) {
    GC_Enable(false);
    QVObjectBase* garbage = Make();
    for (int frame = 0; frame < 5; ++frame) GC_Collect(-1);
    GC_WaitForThread();
    GC_FlushDeferredReleases();
    EXPECT_TRUE(Alive(garbage));
    GC_RequestCollect();
    GC_Collect(-1);
    GC_WaitForThread();
    GC_FlushDeferredReleases();
    EXPECT_FALSE(Alive(garbage));
}

TEST_P(GC, PromotionOnlyFromGenerationTwoCollections) {
    QVObjectBase* root = Make(4);
    QVObjectBase* young = Make(0);
    QVObjectBase* middle = Make(1);
    Link(root, young);
    Link(root, middle, kLinkSlot + 1);
    const struct {
        int collect;
        int youngAfter, middleAfter;
    } rows[] = {{0, 0, 1}, {1, 0, 1}, {2, 1, 1}, {3, 2, 2}};
    for (const auto& row : rows) {
        GC_Collect(row.collect);
        GC_WaitForThread();
        GC_FlushDeferredReleases();
        EXPECT_EQ(young->m_generation, row.youngAfter) << row.collect;
        EXPECT_EQ(middle->m_generation, row.middleAfter) << row.collect;
        EXPECT_TRUE(Alive(young));
        EXPECT_TRUE(Alive(middle));
    }
}

TEST_P(GC, SchedulerNeverChoosesGenerationFourAndGarbageDoesNotPileUp) {
    QVObjectBase* root = Make(4);
    RootedChain(root, 300);
    GC_SetFramesPerSecond(1000);  // the frames below are short: the thread paces to them
    int32_t completed = 0;
    for (int frame = 0; frame < 600; ++frame) {
        for (int i = 0; i < 200; ++i) Link(Make(), Make());
        GC_Collect(-1);
        if (GC_CollectedThisFrame()) {
            ++completed;
            ASSERT_LT(GC_GenerationCollected(), 4);
        }
    }
    GC_SetFramesPerSecond(30);
    EXPECT_GT(completed, 5);
    // Whatever the frames left for later, one full collection takes it all.
    GC_Collect(3);
    GC_WaitForThread();
    GC_FlushDeferredReleases();
    EXPECT_EQ(GCObjectTable::LiveCount(), 301);
    EXPECT_TRUE(Alive(root));
}

TEST_P(GC, StringMembersAreReleasedOnTheMainThread) {
    RValue text;
    RValue_SetString(&text, "kept by a member");
    RefCountedString* record = text.pRefString;
    QVObjectBase* holder = Make();
    *holder->GetMemberRef(kLinkSlot) = text;
    ASSERT_EQ(record->m_count, 2);
    GC_Collect(0);
    GC_WaitForThread();
    if (ModeOf().useThread) {
        EXPECT_EQ(record->m_count, 2);  // deferred to the flush
    }
    GC_FlushDeferredReleases();
    EXPECT_EQ(record->m_count, 1);
}

// An instance's skeleton animations root their skin and share their kit's
// state with the main thread: however the collector frees the instance, they
// are let go of on the main thread, and with a collector thread only once its
// batch has been flushed.
struct SkeletonRelease {
    const void* skeleton;
    std::thread::id thread;
};
std::vector<SkeletonRelease> g_skeletonReleases;

TEST_P(GC, SkeletonsOfAFreedInstanceAreReleasedOnTheMainThread) {
    const CInstanceServices saved = g_InstanceServices;
    g_skeletonReleases.clear();
    g_InstanceServices.releaseSkeleton = [](CSkeletonInstance* skeleton) {
        g_skeletonReleases.push_back({skeleton, std::this_thread::get_id()});
    };
    g_InstanceServices.releaseSkeletons = [](CInstance* instance) {
        for (CSkeletonInstance* skeleton : {instance->m_pSkeletonAnimation, instance->m_pMaskSkeleton})
            if (skeleton) g_skeletonReleases.push_back({skeleton, std::this_thread::get_id()});
        CInstance_ForgetSkeletons(instance);
    };
    // Stand-ins: the services above only note the addresses.
    int animation = 0, mask = 0;
    auto* instance = new CInstance(0, 0, 100009, 0, false);
    instance->m_pSkeletonAnimation = reinterpret_cast<CSkeletonInstance*>(&animation);
    instance->m_pMaskSkeleton = reinterpret_cast<CSkeletonInstance*>(&mask);
    const int32_t index = instance->m_tableIndex;
    GC_Collect(0);
    GC_WaitForThread();
    EXPECT_NE(GCObjectTable::At(index), instance);
    if (ModeOf().useThread) {
        EXPECT_TRUE(g_skeletonReleases.empty()) << "released before the flush";
    }
    GC_FlushDeferredReleases();
    g_InstanceServices = saved;
    ASSERT_EQ(g_skeletonReleases.size(), 2u);
    EXPECT_EQ(g_skeletonReleases[0].skeleton, &animation);
    EXPECT_EQ(g_skeletonReleases[1].skeleton, &mask);
    for (const SkeletonRelease& release : g_skeletonReleases)
        EXPECT_EQ(release.thread, std::this_thread::get_id());
}

TEST_P(GC, ArrayOwnersAreCollectedWithTheirElements) {
    QVObjectBase* root = Make(4);
    GCArrayThing* kept = new GCArrayThing();
    GCArrayThing* dropped = new GCArrayThing();
    RValue* member = root->GetMemberRef(kLinkSlot);
    member->pArray = kept->m_pArray;
    member->kind = VALUE_ARRAY;
    GC_WriteBarrier(root, kept);
    GC_Collect(0);
    GC_WaitForThread();
    GC_FlushDeferredReleases();
    EXPECT_TRUE(Alive(kept));
    EXPECT_FALSE(Alive(dropped));
}

// Budgeted slices of one collection of a generation, until its phase is
// `phase` at a slice boundary (or the collection is over).
static bool SliceUntil(int generation, GCPhase phase) {
    while (GC_InProgress() || GC_CurrentPhase() == GCPhase::Idle) {
        GC_MarkAndSweep(generation, 0, false);
        if (!GC_InProgress()) return false;
        if (GC_CurrentPhase() == phase) return true;
    }
    return false;
}

TEST_P(GC, ADeadArrayOutlivesTheReleaseOfEveryDeadObjectHoldingIt) {
    QVObjectBase* root = Make(4);
    DeadArrayAndHolder garbage(root);
    ASSERT_TRUE(garbage.holder) << "no array, taker and holder in table order";
    GC_Collect(0);
    GC_WaitForThread();
    GC_FlushDeferredReleases();
    EXPECT_FALSE(Alive(garbage.array));
    EXPECT_FALSE(Alive(garbage.holder));
    ASSERT_NE(g_takenBlock, nullptr);
    EXPECT_EQ(g_takenBlock->m_count, 7) << "the holder's release reached the array's record after it was freed";
}

TEST_P(GC, PhasesAfterMarkingResumeAcrossSlices) {
    QVObjectBase* root = Make(4);
    std::vector<QVObjectBase*> chain = RootedChain(root, 1500);
    std::vector<QVObjectBase*> garbage;
    for (int i = 0; i < 1500; ++i) garbage.push_back(Make());
    GC_SetTargetFrameTime(0);
    GC_SetClock(FakeClock);
    bool seen[7] = {};
    int slices = 0;
    do {
        GC_MarkAndSweep(2, 0, false);
        seen[(int)GC_CurrentPhase()] = true;
        ++slices;
    } while (GC_InProgress() && slices < 100000);
    GC_WaitForThread();
    GC_FlushDeferredReleases();
    EXPECT_TRUE(seen[(int)GCPhase::Sweep]);
    EXPECT_TRUE(seen[(int)GCPhase::Compact]);
    for (QVObjectBase* object : garbage) EXPECT_FALSE(Alive(object));
    for (QVObjectBase* object : chain) {
        ASSERT_TRUE(Alive(object));
        EXPECT_EQ(object->m_generation, 1);
    }
    EXPECT_EQ(GCObjectTable::LiveCount(), 1501);
}

TEST_P(GC, UnreachableObjectsAreCondemnedUntilTheirSweep) {
    QVObjectBase* root = Make(4);
    QVObjectBase* kept = Make();
    Link(root, kept);
    std::vector<QVObjectBase*> garbage;
    for (int i = 0; i < 1500; ++i) garbage.push_back(Make());
    GC_SetTargetFrameTime(0);
    GC_SetClock(FakeClock);
    ASSERT_TRUE(SliceUntil(0, GCPhase::Sweep));
    QVObjectBase* fresh = Make();
    EXPECT_TRUE(GC_IsCondemned(garbage.back()));
    EXPECT_FALSE(GC_IsCondemned(kept));
    EXPECT_FALSE(GC_IsCondemned(fresh));
    EXPECT_FALSE(GC_IsCondemned(root));
    RunToCompletion();
    EXPECT_FALSE(GC_IsCondemned(fresh));
    EXPECT_TRUE(Alive(fresh));
}

TEST_P(GC, ObjectsMadeWhileGenerationsAreRaisedStayReachable) {
    // A young object the compaction has not reached yet is promoted later;
    // references between it and objects made meanwhile must stay remembered.
    for (GCPhase phase : {GCPhase::Age, GCPhase::Compact}) {
        for (bool newIsStored : {true, false}) {
            SCOPED_TRACE(::testing::Message() << (int)phase << (newIsStored ? " new stored" : " new stores"));
            QVObjectBase* root = Make(4);
            std::vector<QVObjectBase*> chain = RootedChain(root, 1500);
            GC_SetTargetFrameTime(0);
            GC_SetClock(FakeClock);
            if (!SliceUntil(2, phase)) continue;  // the set to pour may be empty: no slice ends ageing
            QVObjectBase* young = chain.back();
            ASSERT_EQ(young->m_generation, 0);
            QVObjectBase* fresh = Make();
            QVObjectBase* freshChild = Make();
            if (newIsStored) {
                Link(young, fresh, kLinkSlot + 1);
            } else {
                Link(root, fresh, kLinkSlot + 1);
                Link(fresh, young, kLinkSlot + 1);
            }
            Link(fresh, freshChild, kLinkSlot + 2);
            RunToCompletion();
            EXPECT_EQ(young->m_generation, 1);
            GC_SetClock(nullptr);
            GC_SetTargetFrameTime(100);
            for (int generation : {0, 1, 0}) {
                GC_Collect(generation);
                GC_WaitForThread();
                GC_FlushDeferredReleases();
                EXPECT_TRUE(Alive(fresh)) << generation;
                EXPECT_TRUE(Alive(freshChild)) << generation;
                EXPECT_TRUE(Alive(young)) << generation;
            }
            Link(root, nullptr, kLinkSlot, false);
            Link(root, nullptr, kLinkSlot + 1, false);
        }
    }
}

TEST_P(GC, RequestDuringTheSweepFinishesItFirst) {
    QVObjectBase* root = Make(4);
    RootedChain(root, 500);
    std::vector<QVObjectBase*> garbage;
    for (int i = 0; i < 1500; ++i) garbage.push_back(Make());
    GC_SetTargetFrameTime(0);
    GC_SetClock(FakeClock);
    ASSERT_TRUE(SliceUntil(0, GCPhase::Sweep));
    GC_RequestCollect();
    GC_Collect(-1);
    EXPECT_FALSE(GC_InProgress());
    EXPECT_EQ(GC_GenerationCollected(), 3);
    GC_WaitForThread();
    GC_FlushDeferredReleases();
    for (QVObjectBase* object : garbage) EXPECT_FALSE(Alive(object));
    EXPECT_EQ(GCObjectTable::LiveCount(), 501);
}

class GCThreadSwitch : public GC {
    Mode ModeOf() const override { return {true, true}; }
};

TEST_F(GCThreadSwitch, MultithreadOffTakesEffectAtTheEndOfMarking) {
    QVObjectBase* root = Make(4);
    RootedChain(root, 2000);
    StartSlowCollection();
    GC_RequestUseThread(false);
    EXPECT_TRUE(GC_UsesThread());
    GC_Collect(-1);
    EXPECT_TRUE(GC_InProgress());
    EXPECT_TRUE(GC_UsesThread());
    RunToCompletion();
    EXPECT_FALSE(GC_UsesThread());
    GC_RequestUseThread(true);
    RunToCompletion();
    EXPECT_TRUE(GC_UsesThread());
}

TEST_F(GCThreadSwitch, RecycledStructsReturnToTheFreeListAfterTheFlush) {
    QVObjectBase* garbage = Make();
    GC_Collect(0);
    GC_WaitForThread();
    EXPECT_NE(QVObjectBase::FreeListHead(OBJECT_KIND_STRUCT), garbage);
    GC_FlushDeferredReleases();
    EXPECT_EQ(QVObjectBase::FreeListHead(OBJECT_KIND_STRUCT), garbage);
}

// The thread makes no pass while nothing is handed to it, wakes for a batch,
// and wakes to quit when it is stopped. A loaded machine can only make the
// thread slower, never make it pass without work.
TEST_F(GCThreadSwitch, TheThreadRestsUntilABatchIsHandedOver) {
    ASSERT_TRUE(GCHandOver_ThreadRunning());
    // A thread's first pass is made without work, whenever the thread is
    // first scheduled: on a loaded machine that can be long after its start.
    // So the thread is started again here and the rest measured from that pass.
    GC_StopThread();
    const uint32_t beforeStart = g_GCHandOver.threadPasses.load();
    GC_StartThread();
    const auto start = std::chrono::steady_clock::now();
    while (g_GCHandOver.threadPasses.load() == beforeStart &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_NE(g_GCHandOver.threadPasses.load(), beforeStart);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const uint32_t resting = g_GCHandOver.threadPasses.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(g_GCHandOver.threadPasses.load(), resting);

    std::vector<QVObjectBase*> garbage;
    for (int i = 0; i < 10; ++i) garbage.push_back(Make());
    RunToCompletion();  // waits for the thread to complete the batch
    for (QVObjectBase* object : garbage) EXPECT_FALSE(Alive(object));
    EXPECT_GT(g_GCHandOver.threadPasses.load(), resting);

    RunnerThread* thread = g_GCHandOver.thread;
    thread->Stop();  // returns only once the resting thread woke and was joined
    EXPECT_FALSE(thread->m_running.load());
    EXPECT_FALSE(thread->m_thread.joinable());
}

// A collector thread that never finishes its batch: a collection must not
// wait for it, and frees its own garbage on the main thread meanwhile.
class GCBusyThread : public GC {
protected:
    Mode ModeOf() const override { return {true, false}; }
    void SetUp() override {
        GC::SetUp();
        g_GCHandOver.thread = new RunnerThread;
        g_GCHandOver.thread->m_running = true;
        g_GCHandOver.submitted.fetch_add(1);
    }
    void TearDown() override {
        g_GCHandOver.completed.store(g_GCHandOver.submitted.load());
        g_GCHandOver.thread->m_running = false;
        delete g_GCHandOver.thread;
        g_GCHandOver.thread = nullptr;
        GC::TearDown();
    }
};

TEST_F(GCBusyThread, CollectionFreesOnTheMainThreadInsteadOfWaiting) {
    QVObjectBase* root = Make(4);
    std::vector<QVObjectBase*> chain = RootedChain(root, 20);
    std::vector<QVObjectBase*> garbage;
    for (int i = 0; i < 20; ++i) garbage.push_back(Make());
    CWeakRef* weak = WeakRef_Create(garbage[0]);
    Link(root, weak, kLinkSlot + 1);
    RValue text;
    RValue_SetString(&text, "held by garbage");
    RefCountedString* record = text.pRefString;
    *garbage[1]->GetMemberRef(kLinkSlot) = text;
    ASSERT_EQ(record->m_count, 2);

    const int32_t liveBefore = GCObjectTable::LiveCount();
    int slices = 0;
    do {
        GC_Collect(-1);
    } while (GC_InProgress() && ++slices < 1000);
    ASSERT_FALSE(GC_InProgress());
    EXPECT_TRUE(GC_UsesThread());
    for (QVObjectBase* object : chain) EXPECT_TRUE(Alive(object));
    for (QVObjectBase* object : garbage) EXPECT_FALSE(Alive(object));
    EXPECT_TRUE(Alive(weak));
    EXPECT_EQ(weak->m_pTarget, nullptr);
    // Released at once, and the busy thread's queue was left alone.
    EXPECT_EQ(record->m_count, 1);
    EXPECT_EQ(g_GCHandOver.count, 0);
    EXPECT_EQ(QVObjectBase::FreeListHead(OBJECT_KIND_STRUCT), garbage.back());
    GCStats stats;
    GC_GetStats(&stats);
    EXPECT_EQ(stats.objectsCollected, liveBefore - GCObjectTable::LiveCount());
    RValue_Release(&text);
}

// The same order of garbage freed on the main thread beside the busy thread.
TEST_F(GCBusyThread, ADeadArrayOutlivesTheReleaseOfEveryDeadObjectHoldingIt) {
    QVObjectBase* root = Make(4);
    DeadArrayAndHolder garbage(root);
    ASSERT_TRUE(garbage.holder) << "no array, taker and holder in table order";
    int slices = 0;
    do {
        GC_Collect(-1);
    } while (GC_InProgress() && ++slices < 1000);
    ASSERT_FALSE(GC_InProgress());
    EXPECT_EQ(g_GCHandOver.count, 0) << "the garbage went to the busy thread";
    EXPECT_FALSE(Alive(garbage.array));
    EXPECT_FALSE(Alive(garbage.holder));
    ASSERT_NE(g_takenBlock, nullptr);
    EXPECT_EQ(g_takenBlock->m_count, 7) << "the holder's release reached the array's record after it was freed";
}

TEST_P(GC, NewIndicesAvoidTheCollectedRange) {
    // Registration during a collection takes indices outside the range, even
    // when a free index lies inside it.
    QVObjectBase* root = Make(4);
    std::vector<QVObjectBase*> chain = RootedChain(root, 2000);
    QVObjectBase* freed = Make();
    RootedChain(root, 0);
    GCObjectTable::Remove(freed);
    int32_t low = INT32_MAX, high = -1;
    for (QVObjectBase* object : chain) {
        low = std::min(low, object->m_tableIndex);
        high = std::max(high, object->m_tableIndex);
    }
    StartSlowCollection();
    for (int i = 0; i < 10; ++i) {
        QVObjectBase* fresh = Make();
        EXPECT_TRUE(fresh->m_tableIndex < low || fresh->m_tableIndex > high + 1) << fresh->m_tableIndex;
    }
    EXPECT_TRUE(GC_InProgress());
    RunToCompletion();
    delete freed;
}

TEST_P(GC, LargeObjectIsMarkedInPartsWhileItsMembersChange) {
    // An old object with many members has them pushed grey a part at a time.
    // Members removed or added between two parts move the others around its
    // table: none of the objects it still refers to may be missed.
    enum Change { kRemoveMany, kGrow, kShiftBack };
    for (Change change : {kRemoveMany, kGrow, kShiftBack}) {
        SCOPED_TRACE(change);
        constexpr int kMembers = 2000;
        // Scattered member slots, so that some crowd into the same run of
        // the table (sequential ones spread out evenly).
        std::vector<int> keys;
        std::set<int> used;
        for (uint32_t seed = 12345; (int)keys.size() < 2 * kMembers;) {
            seed = seed * 1664525u + 1013904223u;
            const int key = kLinkSlot + (int)(seed >> 12);
            if (used.insert(key).second) keys.push_back(key);
        }
        QVObjectBase* root = Make(4);
        std::vector<QVObjectBase*> children;
        for (int i = 0; i < kMembers; ++i) {
            children.push_back(Make());
            Link(root, children.back(), keys[i]);
        }
        std::vector<bool> kept(kMembers, true);
        auto reached = [&](int i) {
            return children[i]->m_markStamp == g_GCMark.cycle || (children[i]->m_flags & OBJECT_FLAG_GREY);
        };
        auto reachedCount = [&] {
            int count = 0;
            for (int i = 0; i < kMembers; ++i) count += reached(i);
            return count;
        };
        // What variable_struct_remove does.
        auto remove = [&](int i) {
            RValue* cell = root->FindMember(keys[i]);
            cell->kind = VALUE_UNDEFINED;
            ValuePool_Free(cell, nullptr);
            root->m_pMembers->Remove(keys[i]);
            kept[i] = false;
        };
        GC_SetTargetFrameTime(0);
        GC_SetClock(FakeClock);
        // A collection of generation 1 scans the old object (it is remembered
        // there); it stops a quarter of the way through its members.
        do {
            GC_MarkAndSweep(1, 0, false);
        } while (GC_CurrentPhase() == GCPhase::Mark && reachedCount() < kMembers / 4);
        ASSERT_EQ(GC_CurrentPhase(), GCPhase::Mark);
        ASSERT_LT(reachedCount(), kMembers / 2);
        if (change == kRemoveMany) {
            for (int i = 0; i < kMembers; i += 2) remove(i);
        } else if (change == kGrow) {
            for (int i = kMembers; i < 2 * kMembers; ++i) Link(root, Make(), keys[i]);
        } else {
            // The first member not reached yet, displaced from its home slot
            // right after a reached one: removing that one shifts it back
            // into the part of the table already scanned.
            const QVMemberMap* map = root->m_pMembers;
            bool shifted = false;
            for (int attempt = 0; attempt < 200 && !shifted && GC_CurrentPhase() == GCPhase::Mark; ++attempt) {
                int first = map->m_capacity;
                for (int i = 0; i < kMembers; ++i)
                    if (!reached(i)) first = std::min(first, map->FindIndex(keys[i]));
                if (first > 0 && first < map->m_capacity && map->m_entries[first - 1].hash != 0 &&
                    map->ProbeDistance(first) > 0) {
                    const int key = map->m_entries[first - 1].key;
                    remove((int)(std::find(keys.begin(), keys.end(), key) - keys.begin()));
                    shifted = true;
                } else {
                    GC_MarkAndSweep(1, 0, false);
                }
            }
            ASSERT_TRUE(shifted);
        }
        do {
            GC_MarkAndSweep(1, 0, false);
        } while (GC_InProgress());
        GC_WaitForThread();
        GC_FlushDeferredReleases();
        for (int i = 0; i < kMembers; ++i) {
            if (kept[i]) {
                ASSERT_TRUE(Alive(children[i])) << i;
            }
        }
        GC_SetClock(nullptr);
        GC_SetTargetFrameTime(100);
    }
}

TEST_P(GC, RememberedObjectFreedAtOnceWhileMarkingIsNeverMarked) {
    // A collection starts from its remembered set; an entry still waiting to
    // be marked when its object is freed at once must not be marked.
    constexpr int kYoung = 500;
    QVObjectBase* root = Make(4);
    std::vector<QVObjectBase*> young = Members(root, kYoung);
    StartSlowCollection();
    const uint32_t cycle = g_GCMark.cycle;
    int waiting = -1;
    for (int i = kYoung - 1; i >= 0 && waiting < 0; --i)
        if (young[i]->m_markStamp != cycle) waiting = i;
    ASSERT_GE(waiting, 0);
    QVObjectBase* local = young[waiting];
    Link(root, nullptr, kLinkSlot + waiting, false);
    GC_ForgetObject(local);
    QVObjectBase::Reclaim(local, false);
    RunToCompletion();
    EXPECT_NE(local->m_markStamp, cycle);
    for (int i = 0; i < kYoung; ++i) {
        if (i != waiting) {
            EXPECT_TRUE(Alive(young[i])) << i;
        }
    }
}

// A C++ delete gives the table slot back without the collector's help (an
// instance deleted at once, a test's own objects): the remembered sets must
// let go of it too, or the next collection starts by marking freed memory.
TEST_P(GC, ObjectGivenBackOutsideASweepLeavesTheRememberedSets) {
    QVObjectBase* old = Make(3);
    QVObjectBase* young = Make(0);
    QVObjectBase* kept = Make(0);
    Link(old, young);
    Link(old, kept, kLinkSlot + 1);
    ASSERT_TRUE(GCGeneration::IsRemembered(0, young));
    ASSERT_TRUE(GCGeneration::IsRemembered(2, old));
    Link(old, nullptr, kLinkSlot, false);
    QVObjectBase::Reclaim(young, false);
    EXPECT_FALSE(GCGeneration::IsRemembered(0, young));
    EXPECT_FALSE(young->m_flags & OBJECT_FLAG_REMEMBERED);
    EXPECT_TRUE(GCGeneration::IsRemembered(0, kept));
    for (int generation : {0, 2}) {
        GC_Collect(generation);
        RunToCompletion();
        EXPECT_TRUE(Alive(kept)) << generation;
    }
}

TEST_P(GC, AgeingKeepsEveryRememberedObjectWhenTheSetsAreLarge) {
    // A collection of generation 2 pours generation 0's remembered set into
    // generation 1's; with both large, the union goes into a new set.
    constexpr int kEach = 700;
    QVObjectBase* root = Make(4);
    std::vector<QVObjectBase*> stored = Members(root, kEach, 0);
    for (QVObjectBase* object : Members(root, kEach, 1, kLinkSlot + kEach)) stored.push_back(object);
    GC_SetTargetFrameTime(0);
    GC_SetClock(FakeClock);
    ASSERT_TRUE(SliceUntil(2, GCPhase::Age));
    // Stores made while the sets are poured are remembered too.
    QVObjectBase* late = Make(0);
    Link(root, late, kLinkSlot + 2 * kEach);
    do {
        GC_MarkAndSweep(2, 0, false);
    } while (GC_InProgress());
    GC_WaitForThread();
    GC_FlushDeferredReleases();
    GC_SetClock(nullptr);
    GC_SetTargetFrameTime(100);
    stored.push_back(late);
    for (QVObjectBase* object : stored) {
        ASSERT_TRUE(Alive(object));
        EXPECT_TRUE(GCGeneration::IsRemembered(object->m_generation, object)) << object->m_generation;
    }
    // And a young collection still finds them all from there.
    GC_Collect(1);
    GC_WaitForThread();
    GC_FlushDeferredReleases();
    for (QVObjectBase* object : stored) EXPECT_TRUE(Alive(object));
}

TEST_P(GC, GarbageBeyondTheBudgetDoesNotRunAway) {
    // Far more garbage a frame than a slice of the budget can clear: slices
    // stretch, and once the heap runs away, work keeps pace with allocation.
    QVObjectBase* root = Make(4);
    RootedChain(root, 200);
    GC_SetTargetFrameTime(1);
    GC_SetClock(FakeClock);
    GC_SetFramesPerSecond(1000);
    int32_t peak = 0;
    for (int frame = 0; frame < 1000; ++frame) {
        for (int i = 0; i < 400; ++i) Link(Make(), Make());
        GC_Collect(-1);
        peak = std::max(peak, GCObjectTable::LiveCount());
    }
    GC_SetFramesPerSecond(30);
    GC_SetClock(nullptr);
    GC_SetTargetFrameTime(100);
    // 800,000 objects were made; the live count stays within a few times
    // what a collection leaves (the pacing's floor of 4,096 objects).
    EXPECT_LT(peak, 40000);
}

}  // namespace

namespace {

TEST(GCGlobals, TeardownStopsTheThreadAndTablesCanBeBuiltAgain) {
    TakeLeftoverObjects(true);
    GC_ConstructGenerations();
    GC_ConstructObjectTable();
    GC_StartThread();
    QVObjectBase* garbage = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    GC_Collect(0);
    GC_FreeObjectTable();
    GC_FreeGenerations();
    EXPECT_EQ(GCObjectTable::Capacity(), 0);
    EXPECT_EQ(GCObjectTable::LiveCount(), 0);
    (void)garbage;
    QVObjectBase* fresh = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    EXPECT_GE(fresh->m_tableIndex, 0);
    EXPECT_EQ(GCObjectTable::At(fresh->m_tableIndex), fresh);
    GC_Collect(0);
    GC_WaitForThread();
    GC_FlushDeferredReleases();
    EXPECT_EQ(GCObjectTable::LiveCount(), 0);
}

}  // namespace
