// The frame store of a rollback game: a ring of 22 saved frames, each the
// listener's state bytes with the instance-id list saved beside them and a
// checksum the store computes itself. The slot of frame f is f mod 22, so
// frame f + 22 replaces frame f; loading a frame its slot no longer holds is
// a broken invariant (Rollback_Assert). The store never looks inside a state.
#pragma once

#include <cstdint>

class SessionListener;

// One frame's input bits: at most 30 bytes (for all players of a frame).
constexpr int32_t GAMEINPUT_MAX_BYTES = 6;
constexpr int32_t GAMEINPUT_MAX_PLAYERS = 5;
constexpr int32_t kGameInputBytes = GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS;

struct GameInput {
    int32_t frame = -1;
    int32_t size = 0;
    uint8_t bits[kGameInputBytes] = {};
    // size must be 1 to 30 (asserted); bits, when given, supply size bytes.
    void Init(const uint8_t* bits, int32_t size);
};

// Created per configured player and otherwise unused: the backends keep the
// inputs they use in their own records.
struct PlayerInputQueue {
    int32_t player = 0;
    bool firstFrame = true;
    int32_t markers[7] = {-1, -1, -1, -1, -1, -1, -1};
    int32_t counter = 0;
    GameInput inputs[128];
    GameInput prediction;
    void Init(int32_t player, int32_t inputSize);
};

struct SyncConfig {
    SessionListener* listener = nullptr;
    int32_t predictionDepth = 0;
    int32_t playerCount = 0;
    int32_t inputSize = 0;
};

struct SavedFrame {
    uint8_t* state = nullptr;
    int32_t state_size = 0;
    uint8_t* ids = nullptr;
    int32_t idsSize = 0;
    int32_t frame = 0;
    uint32_t checksum = 0;
};

class Sync {
public:
    static constexpr int32_t kSlots = 22;

    Sync() = default;
    virtual ~Sync();
    Sync(const Sync&) = delete;
    Sync& operator=(const Sync&) = delete;

    void Init(const SyncConfig& config);
    void SaveFrame();
    void StepFrame();
    void LoadFrame(int32_t frame);
    SavedFrame& LastSavedFrame() { return m_slots[SlotOf(m_lastSaved < 0 ? 0 : m_lastSaved)]; }
    int32_t FrameCount() const { return m_frame; }
    int32_t LastSaved() const { return m_lastSaved; }
    int32_t QueueCount() const { return m_queueCount; }
    const SavedFrame& Slot(int32_t index) const { return m_slots[index]; }

private:
    static int32_t SlotOf(int32_t frame) { return frame % kSlots; }
    void Release(SavedFrame& slot);

    SessionListener* m_listener = nullptr;
    SavedFrame m_slots[kSlots];
    int32_t m_lastSaved = -1;
    SyncConfig m_config;
    int32_t m_predictionDepth = 0;
    int32_t m_frame = 0;
    PlayerInputQueue* m_queues = nullptr;
    int32_t m_queueCount = 0;
};

// Fletcher-style checksum over signed 16-bit words, folded every 360 words.
uint32_t FrameChecksum(const uint8_t* data, int32_t size);
