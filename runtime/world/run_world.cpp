/*
 * Defines the one service table, with its defaults, and registers it.
 */
#include "runtime/world/run_world.h"

#include "runtime/core/service_census.h"

RunWorld g_RunWorld;
const bool g_runWorldListed = (ServiceCensus_Add("RunWorld", g_RunWorld), true);
