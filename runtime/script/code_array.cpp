// The global code array: the code objects that room instance records name,
// kept by position. A position may hold null (no code for that record).
#include "runtime/core/memory_manager.h"
#include "runtime/script/code.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/vm_exec.h"

namespace {

// Positions are handed out in order of Code_Add calls and stay fixed until Code_FreeArray deletes
// the objects and empties the array.
constexpr int kInitialCapacity = 64;

CCode** g_codes = nullptr;
int g_count = 0;
int g_capacity = 0;

bool Reserve(int wanted) {
    if (wanted <= g_capacity) return true;
    // Grows by half, rounded down: 64 becomes 96, then 144. From 0 the formula gives 0, hence the
    // initial capacity.
    int capacity = (3 * g_capacity + 1) / 2;
    if (capacity == 0) capacity = kInitialCapacity;
    if (capacity < wanted) capacity = wanted;
    auto* grown = static_cast<CCode**>(
        MemoryManager::Realloc(g_codes, sizeof(CCode*) * (size_t)capacity, "Files/Code/Code_Main", __LINE__));
    // The old array and capacity stay in use when growing fails.
    if (!grown) return false;
    g_codes = grown;
    g_capacity = capacity;
    return true;
}

}  // namespace

int Code_Add(int codeIndex, int kindFlag) {
    if (!Reserve(g_count + 1)) return 0;
    bool available = Code_CompiledEntryCount() > 0;
    // A null still takes a position, so later records keep theirs.
    g_codes[g_count] = available && codeIndex != -1 ? new CCode(codeIndex, kindFlag) : nullptr;
    return g_count++;
}

CCode* Code_GetByIndex(int position) {
    if (position < 0 || position >= g_count) return nullptr;
    return g_codes[position];
}

int Code_ArrayCount() {
    return g_count;
}

void Code_FreeArray() {
    // Each destructor also unlinks its object from the global code list.
    for (int i = 0; i < g_count; ++i) delete g_codes[i];
    MemoryManager::Free(g_codes);
    g_codes = nullptr;
    g_count = 0;
    g_capacity = 0;
}
