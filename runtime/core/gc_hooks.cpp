// Interim collector hooks: the write-target stack is real; the barrier only
// counts until the generational collector takes it over.
#include "runtime/core/gc_hooks.h"

#include <vector>

namespace {
std::vector<QVObjectBase*>& WriteTargets() {
    static std::vector<QVObjectBase*> stack;
    return stack;
}
}  // namespace

void GC_WriteBarrier(QVObjectBase*, QVObjectBase*) {}

void GCRoots_Push(QVObjectBase* object) { WriteTargets().push_back(object); }

void GCRoots_Pop() {
    if (!WriteTargets().empty()) WriteTargets().pop_back();
}

QVObjectBase* GCRoots_Top() { return WriteTargets().empty() ? nullptr : WriteTargets().back(); }

bool QVObject_IsMethod(const QVObjectBase*) { return false; }
