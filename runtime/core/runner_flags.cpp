/*
 * Defines the shared options record, which starts with its declared defaults.
 */
#include "runtime/core/runner_flags.h"

RunnerFlags g_RunnerFlags;
