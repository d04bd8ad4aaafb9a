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

// Makes the block for this process: the initial values in a record of the
// process, owning the window and taking its input directly. A game change
// (another process inheriting the block) is the seam left open here: such a
// process would map the parent's record instead and clear g_OwnsWindow.
void SharedRunnerBlock_Init();
