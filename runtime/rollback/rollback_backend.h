// Rollback backends: where the inputs come from, when the game starts and
// whether frames are simulated twice. Both are local: a single player, and
// the sync test that simulates every player here and runs each frame a
// second time from the saved state of the frame before, comparing the
// checksums. Operations answer 32-bit codes; callers test for zero only.
//
// The session front owns at most one backend and forwards to it; without
// one every operation answers 1 (the confirmed frame -1).
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/rollback/rollback_sync.h"

// Sets the contract between the session front and the local simulations. Players are registered
// first; a frame then takes local input through PushLocalInput, hands the combined inputs back
// through SynchronizeInputs and closes with FinishFrame. Backend supplies answers for what an
// implementation leaves out, and LocalBackend adds the start and preference flags that both
// implementations share. The sync test also keeps a Sync store and a pending frame to compare
// against, while the single player gets by with one input buffer and a frame counter.
class SessionListener;

enum RollbackCode : int32_t {
    ROLLBACK_OK = 0,
    ROLLBACK_NO_BACKEND = 1,
    ROLLBACK_PLAYER_OUT_OF_RANGE = 3,
    ROLLBACK_UNSUPPORTED = 5,
    ROLLBACK_NOT_RUNNING = 6,
    ROLLBACK_NOT_ALLOWED = 11,
    ROLLBACK_PREFS_TOO_LARGE = 14,
};
constexpr int32_t kRollbackMaxPrefsBytes = 800;

// The number is one higher than the player id scripts use: rollback_create_game registers player 0
// as number 1 and player 1 as number 2.
struct PlayerDescription {
    int32_t kind = 0;    // 0 local, 1 any other
    int32_t number = 1;  // counted from 1
};

struct RollbackStats {
    int32_t words[14] = {};
    int32_t stateBytes = 0;
    int32_t stateInstances = 0;
};

// Registering a player, pushing input and reading inputs are pure, so a backend has to supply
// them. The other operations have defaults, most of which refuse with ROLLBACK_UNSUPPORTED, so a
// backend overrides just what it supports.
class Backend {
public:
    // Virtual because RollbackSession deletes its backend through a Backend pointer; without it
    // the derived members, such as the sync test's saved state, would not be destroyed properly.
    virtual ~Backend() = default;
    // Succeeds by default, as FinishFrame does: having no work to do is not an error, unlike a
    // setting the backend cannot honour.
    virtual int32_t Poll() { return ROLLBACK_OK; }
    virtual int32_t RegisterPlayer(const PlayerDescription& player, int32_t* handle) = 0;
    virtual int32_t PushLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) = 0;
    virtual int32_t SynchronizeInputs(uint8_t* out, int32_t size, int32_t* disconnectFlags) = 0;
    virtual int32_t FinishFrame() { return ROLLBACK_OK; }
    virtual int32_t SetInputDelay(int32_t) { return ROLLBACK_UNSUPPORTED; }
    virtual int32_t SetRandomInput(bool) { return ROLLBACK_UNSUPPORTED; }
    virtual int32_t SyncOnFrame(bool) { return ROLLBACK_UNSUPPORTED; }
    virtual int32_t StartGame() { return ROLLBACK_UNSUPPORTED; }
    virtual int32_t SendChat(const char*, int32_t) { return ROLLBACK_UNSUPPORTED; }
    virtual int32_t SetPlayerPrefs(const uint8_t*, int32_t, int32_t) { return ROLLBACK_UNSUPPORTED; }
    virtual int32_t SetLocalPrefs(const uint8_t*, int32_t) { return ROLLBACK_UNSUPPORTED; }
    virtual int32_t SetExtraLatency(int32_t) { return ROLLBACK_UNSUPPORTED; }
    virtual int32_t ConfirmedFrame() { return -1; }
    virtual void UpdateStats(RollbackStats*) {}
};

// What both local backends share: the start rule, preferences and chat.
class LocalBackend : public Backend {
public:
    // The listener is held as a plain pointer and not owned, so it has to stay valid for as long
    // as the backend may call it.
    LocalBackend(SessionListener* listener, bool manualStart, bool usePrefs)
        : m_listener(listener), m_manualStart(manualStart), m_usePrefs(usePrefs) {}
    int32_t Poll() override;
    int32_t StartGame() override;
    int32_t SendChat(const char* text, int32_t to) override;
    // The local player is player 0 in both local backends, which matches the localPlayer that
    // rollback_create_game sets.
    int32_t SetLocalPrefs(const uint8_t* bytes, int32_t size) override { return Prefs(bytes, size, 0); }
    bool Running() const { return m_running; }

protected:
    int32_t Prefs(const uint8_t* bytes, int32_t size, int32_t player);
    SessionListener* m_listener;
    bool m_running = false;
    bool m_manualStart, m_usePrefs;
    bool m_started = false, m_prefsSet = false;
};

class SinglePlayerBackend final : public LocalBackend {
public:
    SinglePlayerBackend(SessionListener* listener, bool manualStart, bool usePrefs)
        : LocalBackend(listener, manualStart, usePrefs) {}
    int32_t RegisterPlayer(const PlayerDescription& player, int32_t* handle) override;
    int32_t PushLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) override;
    int32_t SynchronizeInputs(uint8_t* out, int32_t size, int32_t* disconnectFlags) override;
    int32_t FinishFrame() override;
    // Accepts the request and records nothing, since no frame is simulated twice here and there is
    // no second run to line up with.
    int32_t SyncOnFrame(bool) override { return ROLLBACK_OK; }
    // The frame counter itself is the answer, as no remote input can still change a frame. It
    // starts at -1, the same value the default uses for no confirmed frame.
    int32_t ConfirmedFrame() override { return m_frame; }

private:
    int32_t m_frame = -1;
    // Fixed in size: unlike the sync test, this backend is not told an input size when it is
    // built.
    uint8_t m_input[kGameInputBytes] = {};
};

class SyncTestBackend final : public LocalBackend {
public:
    SyncTestBackend(SessionListener* listener, const char* gameName, int32_t players, int32_t inputSize,
                    bool manualStart, bool usePrefs);
    ~SyncTestBackend() override;
    int32_t RegisterPlayer(const PlayerDescription& player, int32_t* handle) override;
    int32_t PushLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) override;
    int32_t SynchronizeInputs(uint8_t* out, int32_t size, int32_t* disconnectFlags) override;
    int32_t FinishFrame() override;
    int32_t SetRandomInput(bool on) override {
        m_randomInput = on;
        return ROLLBACK_OK;
    }
    // The argument is ignored. What counts is the moment of the call, kept as the store's frame
    // count at that time; m_syncFrame is -1 until then.
    int32_t SyncOnFrame(bool) override {
        m_syncFrame = m_sync.FrameCount();
        return ROLLBACK_OK;
    }
    int32_t SetPlayerPrefs(const uint8_t* bytes, int32_t size, int32_t player) override {
        return Prefs(bytes, size, player);
    }
    int32_t ConfirmedFrame() override;
    const Sync& FrameStore() const { return m_sync; }

private:
    // Owns its copies of the state and the inputs. An array held by unique_ptr does not know its
    // length, so size has to be updated together with state.
    struct PendingFrame {
        int32_t frame = 0;
        uint32_t checksum = 0;
        std::unique_ptr<uint8_t[]> state;
        int32_t size = 0;
        std::unique_ptr<GameInput[]> inputs;
    };
    Sync m_sync;
    int32_t m_players, m_inputSize;
    int32_t m_lastVerified = 0;
    int32_t m_syncFrame = -1;
    bool m_rollingBack = false;
    bool m_randomInput = true;
    std::unique_ptr<GameInput[]> m_current, m_last;
    PendingFrame m_pending;
};

// The session front.
class RollbackSession {
public:
    void StartSinglePlayer(SessionListener* listener, bool manualStart, bool usePrefs);
    void StartSyncTest(SessionListener* listener, const char* gameName, int32_t players, int32_t inputSize,
                       bool manualStart, bool usePrefs);
    // Lends the backend without giving it up: null before a start, and not to be kept across a
    // later start, which may replace the backend.
    Backend* GetBackend() const { return m_backend.get(); }
    int32_t Poll();
    int32_t RegisterPlayer(const PlayerDescription& player, int32_t* handle);
    int32_t PushLocalInput(int32_t handle, const uint8_t* bytes, int32_t size);
    int32_t SynchronizeInputs(uint8_t* out, int32_t size, int32_t* flags);
    int32_t FinishFrame();
    int32_t SetInputDelay(int32_t frames);
    int32_t SetRandomInput(bool on);
    int32_t SyncOnFrame(bool on);
    int32_t StartGame();
    int32_t SetPlayerPrefs(const uint8_t* bytes, int32_t size, int32_t player);
    int32_t SetLocalPrefs(const uint8_t* bytes, int32_t size);
    int32_t SetExtraLatency(int32_t latency);
    int32_t ConfirmedFrame();
    // Hands out the session's own record by reference, so writes through it change the session and
    // the reference must not outlive it.
    RollbackStats& Stats() { return m_stats; }

private:
    void Install(std::unique_ptr<Backend> backend);
    std::unique_ptr<Backend> m_backend;
    RollbackStats m_stats;
};
