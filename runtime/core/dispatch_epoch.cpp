/*
 * Holds the program's one change counter; walks compare it for equality.
 */
#include "runtime/core/dispatch_epoch.h"

uint64_t g_DispatchEpoch = 0;
