/*
 * Keeps the process's own block and the pointer to the one in use; init resets both, discarding
 * earlier changes.
 */
#include "runtime/host/runner_block.h"

const SharedRunnerBlock kInitialRunnerBlock = {
    640, 480, 640, 480, -1, -1, -1, -1, 1, 0, 0, {0, 0, 0, 0, 0}, 0, 0, {0, 0, 0, 0},
};

namespace {
SharedRunnerBlock g_processBlock = kInitialRunnerBlock;
}  // namespace

SharedRunnerBlock* g_pRunnerBlock = &g_processBlock;
bool g_OwnsWindow = true;
bool g_DirectInput = true;
bool g_RunnerBlockValid = false;

void SharedRunnerBlock_Init() {
    g_processBlock = kInitialRunnerBlock;
    // Aims the pointer back here even if it was moved elsewhere.
    g_pRunnerBlock = &g_processBlock;
    g_OwnsWindow = true;
    g_DirectInput = true;
    g_RunnerBlockValid = true;
}
