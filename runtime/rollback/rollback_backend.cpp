// The two local backends and the session front.
#include "runtime/rollback/rollback_backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/rollback/rollback_session.h"

// Announces the running session once. Without manual start or preferences the first poll does it;
// otherwise polls do nothing until StartGame has been accepted. The listener is called before
// m_running is set, so input pushed from inside that event is still refused.
int32_t LocalBackend::Poll() {
    if (m_running) return ROLLBACK_OK;
    if ((m_manualStart || m_usePrefs) && !m_started) return ROLLBACK_OK;
    SessionEvent event;
    event.kind = SESSION_RUNNING;
    m_listener->OnEvent(event);
    m_running = true;
    return ROLLBACK_OK;
}

// Only records the request; the session starts running at the next Poll. In preferences mode Prefs
// must have succeeded first.
int32_t LocalBackend::StartGame() {
    if (m_usePrefs && !m_prefsSet) return ROLLBACK_NOT_ALLOWED;
    m_started = true;
    return ROLLBACK_OK;
}

// There is no peer, so the message comes straight back to the listener as sent by player 0,
// whether or not the session runs. A null text is sent as an empty one.
int32_t LocalBackend::SendChat(const char* text, int32_t to) {
    SessionEvent event;
    event.kind = SESSION_CHAT;
    event.from = 0;
    event.to = to;
    // At most 128 bytes, always terminated.
    std::snprintf(event.text, sizeof event.text, "%s", text ? text : "");
    m_listener->OnEvent(event);
    return ROLLBACK_OK;
}

int32_t LocalBackend::Prefs(const uint8_t* bytes, int32_t size, int32_t player) {
    // Preferences are taken only in the mode that waits for them and only before the session runs.
    if (!m_usePrefs || m_running) return ROLLBACK_NOT_ALLOWED;
    if (size > kRollbackMaxPrefsBytes || size < 0) return ROLLBACK_PREFS_TOO_LARGE;
    SessionEvent event;
    event.kind = SESSION_PREFERENCES;
    event.player = player;
    event.size = size;
    if (bytes && size > 0) std::memcpy(event.data, bytes, size_t(size));
    m_listener->OnEvent(event);
    // This is what lets StartGame through.
    m_prefsSet = true;
    return ROLLBACK_OK;
}

// ---- Single player ----------------------------------------------------------------------

int32_t SinglePlayerBackend::RegisterPlayer(const PlayerDescription& player, int32_t* handle) {
    // The one player has number 1 and gets handle 0.
    if (player.number != 1) return ROLLBACK_PLAYER_OUT_OF_RANGE;
    *handle = 0;
    return ROLLBACK_OK;
}

int32_t SinglePlayerBackend::PushLocalInput(int32_t, const uint8_t* bytes, int32_t size) {
    if (!m_running) return ROLLBACK_NOT_RUNNING;
    // Bits are merged, so several pushes in one frame add up: 0x01 and then 0x04 give 0x05. Bytes
    // beyond kGameInputBytes are ignored.
    for (int32_t i = 0; i < size && i < kGameInputBytes; ++i) m_input[i] |= bytes[i];
    return ROLLBACK_OK;
}

// Reading does not clear the input, so a second call in the same frame gives the same bytes.
int32_t SinglePlayerBackend::SynchronizeInputs(uint8_t* out, int32_t size, int32_t* flags) {
    for (int32_t i = 0; i < size && i < kGameInputBytes; ++i) out[i] = m_input[i];
    if (flags) *flags = 0;
    return ROLLBACK_OK;
}

int32_t SinglePlayerBackend::FinishFrame() {
    ++m_frame;
    // Without this, merged bits would stay pressed in all later frames.
    std::memset(m_input, 0, sizeof m_input);
    return ROLLBACK_OK;
}

// ---- Sync test --------------------------------------------------------------------------

SyncTestBackend::SyncTestBackend(SessionListener* listener, const char*, int32_t players, int32_t inputSize,
                                 bool manualStart, bool usePrefs)
    : LocalBackend(listener, manualStart, usePrefs), m_players(players < 0 ? 0 : players),
      m_inputSize(inputSize < 0 ? 0 : (inputSize > kGameInputBytes ? kGameInputBytes : inputSize)),
      m_current(new GameInput[size_t(m_players)]), m_last(new GameInput[size_t(m_players)]) {
    SyncConfig config;
    config.listener = listener;
    config.predictionDepth = 8;
    m_sync.Init(config);
    // One slot per player, as in m_current and m_last, because whole sets of inputs are copied
    // between the three.
    m_pending.inputs.reset(new GameInput[size_t(m_players)]);
}

SyncTestBackend::~SyncTestBackend() = default;

// Player numbers run from 1 to m_players, handles from 0 to m_players - 1.
int32_t SyncTestBackend::RegisterPlayer(const PlayerDescription& player, int32_t* handle) {
    if (player.number < 1 || player.number > m_players) return ROLLBACK_PLAYER_OUT_OF_RANGE;
    *handle = player.number - 1;
    return ROLLBACK_OK;
}

int32_t SyncTestBackend::PushLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) {
    if (!m_running) return ROLLBACK_NOT_RUNNING;
    if (handle < 0 || handle >= m_players) return ROLLBACK_PLAYER_OUT_OF_RANGE;
    for (int32_t i = 0; i < size && i < kGameInputBytes; ++i) m_current[handle].bits[i] |= bytes[i];
    return ROLLBACK_OK;
}

// Yields the inputs of the frame about to be simulated. During a verification these are the ones
// stored in m_pending, so the second run sees exactly what the first one saw. The buffer size is
// not looked at: out must hold m_players * m_inputSize bytes.
int32_t SyncTestBackend::SynchronizeInputs(uint8_t* out, int32_t, int32_t* flags) {
    if (m_rollingBack) {
        for (int32_t i = 0; i < m_players; ++i) m_last[i] = m_pending.inputs[i];
    } else {
        // Frame 0 is saved before anything is simulated, so that the first verification has a
        // state to load.
        if (m_sync.FrameCount() == 0) m_sync.SaveFrame();
        // Player 0 keeps the pushed input; for the others random bytes replace it.
        if (m_randomInput)
            for (int32_t p = 1; p < m_players; ++p)
                for (int32_t b = 0; b < m_inputSize; ++b) m_current[p].bits[b] = uint8_t(std::rand());
        // Kept apart because FinishFrame clears m_current before it stores the inputs in
        // m_pending.
        for (int32_t i = 0; i < m_players; ++i) m_last[i] = m_current[i];
    }
    // Players are packed without gaps: with 4 input bytes, player 1 starts at byte 4.
    for (int32_t i = 0; i < m_players; ++i)
        std::memcpy(out + size_t(i) * size_t(m_inputSize), m_last[i].bits, size_t(m_inputSize));
    if (flags) *flags = 0;
    return ROLLBACK_OK;
}

// Ends a frame and then verifies it: the state before it is loaded, the frame is simulated again
// and both checksums are compared. The listener's AdvanceFrame is expected to come back through
// SynchronizeInputs and this method, so the method is entered a second time while the first call
// is still active.
int32_t SyncTestBackend::FinishFrame() {
    const int32_t previous = m_sync.FrameCount();
    m_sync.StepFrame();
    for (int32_t i = 0; i < m_players; ++i) std::memset(m_current[i].bits, 0, sizeof m_current[i].bits);
    // The nested call stops here; going on would overwrite m_pending and start another
    // verification.
    if (m_rollingBack) return ROLLBACK_OK;

    const int32_t n = m_sync.FrameCount();
    const SavedFrame& saved = m_sync.LastSavedFrame();
    m_pending.frame = n;
    for (int32_t i = 0; i < m_players; ++i) m_pending.inputs[i] = m_last[i];
    // The state is copied into a buffer of our own, since the saved one belongs to m_sync and the
    // same frame is about to be saved again.
    m_pending.state.reset();
    m_pending.size = saved.state ? saved.state_size : 0;
    if (m_pending.size > 0) {
        m_pending.state.reset(new uint8_t[size_t(m_pending.size)]);
        std::memcpy(m_pending.state.get(), saved.state, size_t(m_pending.size));
    }
    m_pending.checksum = saved.checksum;

    // The frame of a synchronised room change and the one after it are not
    // verified. Before any (sync frame -1) frame 0 is not such a frame: the
    // first verification loads frame 0 and simulates it again.
    if (m_syncFrame >= 0 && (previous == m_syncFrame || previous == m_syncFrame + 1)) {
        // Moving the mark on keeps later checks from loading a state older than the change. With a
        // sync frame of 40, the steps from 40 and 41 are skipped, and the next check loads 42.
        m_lastVerified = n;
        return ROLLBACK_OK;
    }
    if (n <= m_lastVerified) return ROLLBACK_OK;

    // AdvanceFrame is called once, so the count returns to n only if the loaded frame is n - 1, as
    // it is when every step moves the mark.
    m_sync.LoadFrame(m_lastVerified);
    // Must be set before AdvanceFrame, or the repeated frame would take fresh inputs instead of
    // the stored ones.
    m_rollingBack = true;
    m_listener->AdvanceFrame();
    // A mismatch is reported and the game goes on with the re-simulated
    // state: no debugger trap, the run never ends because of it.
    if (m_pending.frame != m_sync.FrameCount())
        std::fprintf(stderr, "Frame number %d does not match saved frame number %d\n", int(m_sync.FrameCount()),
                     int(m_pending.frame));
    const SavedFrame& again = m_sync.LastSavedFrame();
    const uint32_t checksum = again.checksum;
    // m_pending still holds the first run's state here, so both versions can be logged and
    // compared.
    if (checksum != m_pending.checksum) {
        m_listener->LogState("state-original.log", m_pending.state.get(), m_pending.size);
        m_listener->LogState("state-rollback.log", again.state, again.state ? again.state_size : 0);
        m_listener->CompareStates(m_pending.state.get(), m_pending.size, again.state, again.state ? again.state_size : 0);
        // Checksums are printed as signed numbers: 0xFFFFFFFF shows as -1.
        std::fprintf(stderr, "Checksum for frame %d does not match saved (%d != %d)\n", int(n), int(int32_t(checksum)),
                     int(int32_t(m_pending.checksum)));
    }
    m_lastVerified = n;
    // Back to normal play; left set, the following frames would replay the old inputs and never be
    // verified.
    m_rollingBack = false;
    return ROLLBACK_OK;
}

// In normal play the last finished frame is one below the count: a count of 5 answers 4, and a
// count of 0 is raised from -1 to 0. During a verification the count itself is the answer.
int32_t SyncTestBackend::ConfirmedFrame() {
    const int32_t frame = m_rollingBack ? m_sync.FrameCount() : m_sync.FrameCount() - 1;
    return frame < 0 ? 0 : frame;
}

// ---- The session front ------------------------------------------------------------------

void RollbackSession::Install(std::unique_ptr<Backend> backend) {
    // The new backend is in place before the old one goes.
    std::unique_ptr<Backend> old = std::move(m_backend);
    m_backend = std::move(backend);
    old.reset();
}

void RollbackSession::StartSinglePlayer(SessionListener* listener, bool manualStart, bool usePrefs) {
    // The new backend is built while the old one is still installed. Its input and start flags are
    // its own, so nothing carries over from a previous session.
    Install(std::make_unique<SinglePlayerBackend>(listener, manualStart, usePrefs));
}

void RollbackSession::StartSyncTest(SessionListener* listener, const char* gameName, int32_t players,
                                    int32_t inputSize, bool manualStart, bool usePrefs) {
    Install(std::make_unique<SyncTestBackend>(listener, gameName, players, inputSize, manualStart, usePrefs));
}

int32_t RollbackSession::Poll() {
    if (!m_backend) return ROLLBACK_NO_BACKEND;
    const int32_t code = m_backend->Poll();
    // The statistics are refreshed after each poll, whatever code it returned.
    m_backend->UpdateStats(&m_stats);
    return code;
}

// Each forwarder below hands its arguments on unchanged, or answers ROLLBACK_NO_BACKEND until a
// session has been started.
#define FORWARD(call) return m_backend ? m_backend->call : ROLLBACK_NO_BACKEND
int32_t RollbackSession::RegisterPlayer(const PlayerDescription& player, int32_t* handle) { FORWARD(RegisterPlayer(player, handle)); }
int32_t RollbackSession::PushLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) { FORWARD(PushLocalInput(handle, bytes, size)); }
int32_t RollbackSession::SynchronizeInputs(uint8_t* out, int32_t size, int32_t* flags) { FORWARD(SynchronizeInputs(out, size, flags)); }
int32_t RollbackSession::FinishFrame() { FORWARD(FinishFrame()); }
int32_t RollbackSession::SetInputDelay(int32_t frames) { FORWARD(SetInputDelay(frames)); }
int32_t RollbackSession::SetRandomInput(bool on) { FORWARD(SetRandomInput(on)); }
int32_t RollbackSession::SyncOnFrame(bool on) { FORWARD(SyncOnFrame(on)); }
int32_t RollbackSession::StartGame() { FORWARD(StartGame()); }
int32_t RollbackSession::SetPlayerPrefs(const uint8_t* bytes, int32_t size, int32_t player) { FORWARD(SetPlayerPrefs(bytes, size, player)); }
int32_t RollbackSession::SetLocalPrefs(const uint8_t* bytes, int32_t size) { FORWARD(SetLocalPrefs(bytes, size)); }
int32_t RollbackSession::SetExtraLatency(int32_t latency) { FORWARD(SetExtraLatency(latency)); }
#undef FORWARD
// The result is a frame number, so a missing backend is a plain -1, below the sync test's lowest
// answer of 0.
int32_t RollbackSession::ConfirmedFrame() {
    return m_backend ? m_backend->ConfirmedFrame() : -1;
}
