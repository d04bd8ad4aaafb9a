// `with` iteration: the instances (or the struct) a target designates, visited
// from the tail of the collected list to its head.
//
// The array holds the visited instances behind a null end marker, all but the
// last collected one, which becomes self at once; the cursor starts at the
// array's end and steps back. Single targets need no array.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "runtime/core/chash.h"
#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/value.h"
#include "runtime/script/script_world.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/vm_exec.h"

namespace {

constexpr char kVMExecFile[] = "Files/Code/VM_Exec";

// The collection list of VM_WithBegin: an instance added again moves to the
// tail, so each is listed once, at its last position. Used only inside one
// VM_WithBegin, so nested statements share it safely.
//
// Collecting stays linear in the instances: candidates are appended as they
// come, and only when a list that can repeat one (this step's change lists)
// added something are the earlier copies dropped, in one pass from the tail.
// Searching the list on every add made a with over a large object quadratic.
std::vector<CInstance*> g_scratch;
bool g_scratchMayRepeat = false;

void AddToTail(CInstance* instance) {
    g_scratch.push_back(instance);
}

void KeepLastOfEach() {
    if (!g_scratchMayRepeat) return;
    g_scratchMayRepeat = false;
    std::unordered_set<CInstance*> seen;
    seen.reserve(g_scratch.size());
    auto kept = g_scratch.end();
    for (auto at = g_scratch.end(); at != g_scratch.begin();) {
        --at;
        if (seen.insert(*at).second) *--kept = *at;
    }
    g_scratch.erase(g_scratch.begin(), kept);
}

bool CollectEligible(CInstance* instance, void*) {
    if (Instance_IsEligible(instance)) AddToTail(instance);
    return true;
}

struct Matching {
    int32_t objectIndex;
};

bool CollectMatching(CInstance* instance, void* context) {
    int32_t objectIndex = static_cast<Matching*>(context)->objectIndex;
    if (Instance_IsEligible(instance) && ScriptWorld_InstanceIsA(instance, objectIndex)) {
        AddToTail(instance);
        g_scratchMayRepeat = true;
    }
    return true;
}

void CollectAll() {
    g_ScriptWorld.forEachRoomActive(CollectEligible, nullptr);
}

void CollectObject(int32_t objectIndex) {
    if (!g_ScriptWorld.objectExists(objectIndex)) return;
    g_ScriptWorld.forEachObjectInstance(objectIndex, CollectEligible, nullptr);
    Matching matching{objectIndex};
    g_ScriptWorld.forEachChangedObject(CollectMatching, &matching);
    g_ScriptWorld.forEachActivationChanged(CollectMatching, &matching);
}

// Fills the iterator from the collected list and empties it; the answer is
// the number of instances.
int TakeCollected(WithIterator* iterator, CInstance** self, CInstance** other) {
    KeepLastOfEach();
    int count = (int)g_scratch.size();
    if (count == 0) return 0;
    if (count > 1) {
        auto* array = static_cast<CInstance**>(
            MemoryManager::Alloc(sizeof(CInstance*) * (size_t)count, kVMExecFile, __LINE__, false));
        array[0] = nullptr;
        std::copy(g_scratch.begin(), g_scratch.end() - 1, array + 1);
        iterator->array = array;
        iterator->cursor = array + count;
    }
    *other = iterator->savedSelf;
    *self = g_scratch.back();
    g_scratch.clear();
    return count;
}

int BeginWithCode(WithIterator* iterator, CInstance** self, CInstance** other, int32_t code) {
    CInstance* oldSelf = iterator->savedSelf;
    CInstance* oldOther = iterator->savedOther;
    switch (code) {
        case TARGET_SELF:
        case -6:
            *other = oldSelf;
            return 1;
        case TARGET_OTHER:
            *self = oldOther;
            *other = oldSelf;
            return 1;
        case TARGET_ALL:
            g_scratch.clear();
            CollectAll();
            return TakeCollected(iterator, self, other);
        case TARGET_NOONE:
        case TARGET_GLOBAL:
        case -7:
            return -1;
        default:
            break;
    }
    if (code < 0) return 0;
    if (code >= TARGET_INSTANCE_BASE) {
        CInstance* instance = Instance_FindById(code);
        if (!instance || !Instance_IsEligible(instance)) return 0;
        *self = instance;
        *other = oldSelf;
        return 1;
    }
    g_scratch.clear();
    CollectObject(code);
    return TakeCollected(iterator, self, other);
}

}  // namespace

WithIterator::~WithIterator() {
    VM_WithFree(this);
}

int VM_WithBegin(WithIterator* iterator, CInstance** self, CInstance** other, RValue* target) {
    iterator->savedSelf = *self;
    iterator->savedOther = *other;
    iterator->array = nullptr;
    iterator->cursor = nullptr;
    switch (target->kind & KIND_MASK) {
        case VALUE_NUMBER:
        case VALUE_STRING:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF:
            // -9 would take the value's payload as an object; a number is no
            // object, so it selects nothing like the other negative codes.
            return BeginWithCode(iterator, self, other, RValue_ToInt32(target));
        case VALUE_UNDEFINED:
            return -1;
        case VALUE_STRUCT:
            if (!target->pObj) return 0;
            *self = reinterpret_cast<CInstance*>(target->pObj);
            *other = iterator->savedSelf;
            return 1;
        default:
            // After a suppressed report no body runs: the payload is no object.
            Error_Report("invalid with reference");
            return 0;
    }
}

bool VM_WithNext(WithIterator* iterator, CInstance** self) {
    // Never steps before the marker, also when asked again after the end.
    if (!iterator->array || iterator->cursor == iterator->array) return false;
    --iterator->cursor;
    if (!*iterator->cursor) return false;
    *self = *iterator->cursor;
    return true;
}

void VM_WithEnd(WithIterator* iterator, CInstance** self, CInstance** other) {
    VM_WithFree(iterator);
    *self = iterator->savedSelf;
    *other = iterator->savedOther;
}

void VM_WithFree(WithIterator* iterator) {
    if (!iterator->array) return;
    MemoryManager::Free(iterator->array);
    iterator->array = nullptr;
    iterator->cursor = nullptr;
}
