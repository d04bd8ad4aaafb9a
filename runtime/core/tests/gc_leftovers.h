// Test helper: what earlier tests of the binary left in the collector's
// table is taken, so a test starts with only its own objects there. A test
// that tears the table down takes them first: the teardown lets go of the
// table, not of the objects still listed in it, which would be lost.
#pragma once

#include "runtime/core/gc.h"

// With `dropRoots`, what an earlier test made a root (its root container, a
// global object) goes too. Two full collections: the first may only call
// the leftovers' disposers.
inline void TakeLeftoverObjects(bool dropRoots) {
    const bool enabled = GC_IsEnabled();
    GC_Enable(true);
    if (dropRoots) GC_ResetRoots();
    GC_SetAllocGeneration(0);
    for (int pass = 0; pass < 2; ++pass) {
        GC_Collect(4);
        GC_WaitForThread();
        GC_FlushDeferredReleases();
    }
    GC_Enable(enabled);
}
