// Where the game-independent side of the rollback core (the frame store and
// the backends) meets the game side: the listener it calls to save, load,
// re-simulate, log and compare states, and the record of one session event.
// Memory a listener hands out belongs to the caller, who gives it back
// through ReleaseBuffer of the same listener. Main thread only.
#pragma once

#include <cstdint>

enum SessionEventKind : int32_t {
    SESSION_CONNECTED = 1000,
    SESSION_SYNCHRONIZING = 1001,
    SESSION_SYNCHRONIZED = 1002,
    SESSION_RUNNING = 1003,
    SESSION_DISCONNECTED = 1004,
    SESSION_FRAMES_AHEAD = 1005,
    SESSION_INTERRUPTED = 1006,
    SESSION_RESUMED = 1007,
    SESSION_GAME_FULL = 1008,
    SESSION_GAME_INFO = 1009,
    SESSION_CLIENT_VERSION = 1010,
    SESSION_PROTOCOL_VERSION = 1011,
    SESSION_GAME_ENDED = 1012,
    SESSION_CHAT = 1013,
    SESSION_PREFERENCES = 1014,
    SESSION_LATENCY = 1015,
    SESSION_PLAYER_JOINED = 1016,
};

struct SessionEvent {
    int32_t kind = 0;
    int32_t player = 0;
    int32_t count = 0;       // 1001: progress; 1009: player count
    int32_t total = 1;       // 1001
    int32_t timeout = 0;     // 1006
    int32_t frames = 0;      // 1005
    int32_t startFrame = -1; // 1009
    int32_t from = 0, to = -1;
    char text[129] = {};     // chat (128 bytes and a terminator), error texts
    int32_t size = 0;        // 1014
    uint8_t data[800] = {};  // 1014
};

class SessionListener {
public:
    virtual ~SessionListener() = default;
    virtual bool SaveState(uint8_t** state, int32_t* size, uint8_t** ids, int32_t* idsSize) = 0;
    virtual bool CompressState(const uint8_t* bytes, int32_t size, uint8_t** out, int32_t* outSize) = 0;
    virtual bool LoadState(const uint8_t* state, int32_t size, const uint8_t* ids, int32_t idsSize) = 0;
    virtual bool DecompressState(const uint8_t* bytes, int32_t size, uint8_t** out, int32_t* outSize) = 0;
    virtual bool LogState(const char* fileName, const uint8_t* state, int32_t size) = 0;
    virtual bool CompareStates(const uint8_t* first, int32_t firstSize, const uint8_t* second, int32_t secondSize) = 0;
    virtual uint8_t* AllocateBuffer(int32_t size) = 0;
    virtual void ReleaseBuffer(uint8_t* buffer) = 0;
    virtual bool AdvanceFrame() = 0;
    virtual bool OnEvent(const SessionEvent& event) = 0;
    virtual bool PlayersReady() = 0;
};
