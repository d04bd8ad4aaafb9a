// The record of the game window that a chain of runner processes shares: the
// process that made the window keeps it, and a game started by a game change
// reads and writes the same record while the first process forwards the
// window's input to it. 56 bytes, little-endian, laid out field by field as
// below so that processes built apart agree on it.
#pragma once

#include <cstddef>
#include <cstdint>

struct SharedRunnerBlock {
    int32_t clientWidth;          // 0
    int32_t clientHeight;         // 4
    int32_t windowWidth;          // 8, frame included
    int32_t windowHeight;         // 12
    int32_t minClientWidth;       // 16; 0 or less: no limit
    int32_t maxClientWidth;       // 20
    int32_t minClientHeight;      // 24
    int32_t maxClientHeight;      // 28
    uint8_t hasFocus;             // 32
    uint8_t fullscreenRequested;  // 33
    uint8_t fullscreenInEffect;   // 34, kept by the display module
    uint8_t padding0[5];          // 35
    uint64_t window;              // 40, the platform's window handle
    uint32_t inputThreadId;       // 48, the thread that receives forwarded input
    uint8_t padding1[4];          // 52
};
static_assert(sizeof(SharedRunnerBlock) == 56);
static_assert(offsetof(SharedRunnerBlock, minClientWidth) == 16);
static_assert(offsetof(SharedRunnerBlock, hasFocus) == 32);
static_assert(offsetof(SharedRunnerBlock, fullscreenInEffect) == 34);
static_assert(offsetof(SharedRunnerBlock, window) == 40);
static_assert(offsetof(SharedRunnerBlock, inputThreadId) == 48);

// The initial values: 640 x 480, no limits, focused, windowed, no window.
extern const SharedRunnerBlock kInitialRunnerBlock;

// The block in use; never null once SharedRunnerBlock_Init ran (before that,
// a static record of the initial values).
extern SharedRunnerBlock* g_pRunnerBlock;
// This process made the window (cleared in a process that inherited the block).
extern bool g_OwnsWindow;
// Input goes straight to this process's input layer (cleared once the window
// has been handed to a game-change child, whose thread then receives it).
extern bool g_DirectInput;
extern bool g_RunnerBlockValid;

// The environment variable that hands the block to a process started by a
// game change: the number of the block's file descriptor in hexadecimal.
constexpr const char* kRunnerBlockVariable = "TESSARON_RUNNER_BLOCK_HANDLE";

// Puts the block in place for this run. The first call of a process either
// maps the block a parent handed down through kRunnerBlockVariable (this
// process then does not own the window), or makes one in shared memory with
// the initial values and names it in the environment for the processes that
// game changes start. A mapping that cannot be made leaves the block a record
// of this process (game changes then hand nothing over). Later calls (a new
// run of the same process) keep the block; an owner's starts again from the
// initial values. A handed-down block that cannot be mapped ends the process
// with exit code 1.
void SharedRunnerBlock_Init();
// The block's file descriptor, -1 when it is only a record of this process.
int SharedRunnerBlock_Descriptor();
