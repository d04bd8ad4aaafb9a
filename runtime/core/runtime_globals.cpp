// Construction order of the runtime's globals and the exit list.
#include "runtime/core/runtime_globals.h"

#include <cstdlib>

#include "runtime/core/chash.h"
#include "runtime/core/gc.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/random.h"

namespace {

// Handed to the CHash constructor once per construction, as its starting size.
constexpr int kInstanceTableBuckets = 512;

void (*g_deleteInstance)(void*) = nullptr;

void ConstructRandom() { Random_SetSeed(0); }

void ConstructInstanceTable() { g_InstanceHash = new CHash(kInstanceTableBuckets); }

// Tolerates a table that was never built, and nulls the pointer so that a repeated run finds
// nothing to free.
void TeardownInstanceTable() {
    if (!g_InstanceHash) return;
    g_InstanceHash->Clear(g_deleteInstance);
    delete g_InstanceHash;
    g_InstanceHash = nullptr;
}

struct Slot {
    RuntimeGlobalStep construct;
    RuntimeGlobalStep teardown;
};

Slot g_slots[RUNTIME_GLOBAL_COUNT] = {};
bool g_installedDefaults = false;
bool g_constructed = false;
bool g_atExitRegistered = false;

// The exit list: grown by doubling from the memory manager, run backwards.
RuntimeGlobalStep* g_exitList = nullptr;
int g_exitCount = 0;
int g_exitCapacity = 0;

// Both Install and Construct call this before they touch g_slots, so a default never overwrites
// what an owner installed. The flag survives a teardown, so replaced slots keep their steps for
// the next construction.
void InstallDefaults() {
    if (g_installedDefaults) return;
    g_installedDefaults = true;
    g_slots[RUNTIME_GLOBAL_GC_GENERATIONS] = {GC_ConstructGenerations, GC_FreeGenerations};
    g_slots[RUNTIME_GLOBAL_GC_OBJECT_TABLE] = {GC_ConstructObjectTable, GC_FreeObjectTable};
    g_slots[RUNTIME_GLOBAL_RANDOM] = {ConstructRandom, nullptr};
    g_slots[RUNTIME_GLOBAL_INSTANCE_TABLE] = {ConstructInstanceTable, TeardownInstanceTable};
}

}  // namespace

// Takes effect at the next construction: replacing a slot that is already built leaves its old
// teardown on the exit list.
void RuntimeGlobals_Install(RuntimeGlobal slot, RuntimeGlobalStep construct, RuntimeGlobalStep teardown) {
    if (slot < 0 || slot >= RUNTIME_GLOBAL_COUNT) return;
    InstallDefaults();
    g_slots[slot] = {construct, teardown};
}

void RuntimeGlobals_AtExit(RuntimeGlobalStep teardown) {
    if (!teardown) return;
    if (g_exitCount == g_exitCapacity) {
        // Capacity runs 1, 2, 4, 8: the fifth entry finds 4 of 4 used and grows the list to 8.
        int capacity = g_exitCapacity ? g_exitCapacity * 2 : 1;
        MemoryManager::ReallocRef(g_exitList, sizeof(RuntimeGlobalStep) * capacity, __FILE__, __LINE__);
        g_exitCapacity = capacity;
    }
    g_exitList[g_exitCount++] = teardown;
}

void RuntimeGlobals_Construct() {
    if (g_constructed) return;
    InstallDefaults();
    // Set before the loop, so a construction step that calls back into RuntimeGlobals_Construct
    // returns at once instead of running the slots again.
    g_constructed = true;
    for (const Slot& slot : g_slots) {
        if (slot.construct) slot.construct();
        // Pushed only after the construction returns, so entries that the step added itself lie
        // below this one and run later. A null teardown is dropped there.
        RuntimeGlobals_AtExit(slot.teardown);
    }
}

void RuntimeGlobals_Teardown() {
    // A teardown may add to the list; those run too, before the older entries.
    while (g_exitCount > 0) g_exitList[--g_exitCount]();
    MemoryManager::Free(g_exitList);
    g_exitList = nullptr;
    // Must be zeroed together with the pointer, or the next RuntimeGlobals_AtExit would skip the
    // allocation and write through null.
    g_exitCapacity = 0;
    g_constructed = false;
}

bool RuntimeGlobals_Constructed() { return g_constructed; }

void RuntimeGlobals_Start() {
    RuntimeGlobals_Construct();
    // Teardown leaves this flag set, so starting again after a teardown does not register a second
    // exit handler.
    if (g_atExitRegistered) return;
    g_atExitRegistered = true;
    std::atexit(RuntimeGlobals_Teardown);
}

void RuntimeGlobals_SetInstanceDeleter(void (*deleteInstance)(void* instance)) { g_deleteInstance = deleteInstance; }

int RuntimeGlobals_BitCount(uint32_t n) {
    int count = 1;
    for (; n > 1; n >>= 1) ++count;
    return count;
}
