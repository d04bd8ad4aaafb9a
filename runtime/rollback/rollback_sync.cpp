// The frame store, the input record, the checksum, the rollback trace and
// the assertion.
#include "runtime/rollback/rollback_sync.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "runtime/core/service_census.h"
#include "runtime/io/load_save.h"
#include "runtime/rollback/rollback_log.h"
#include "runtime/rollback/rollback_session.h"
#include "runtime/script/console.h"

// Saves and restores the frames a rollback game can return to, and traces what it does.
// Sync::StepFrame advances the frame number and has SaveFrame fill that frame's slot through the
// listener; LoadFrame hands a slot's bytes back and makes its frame current. Both write to the
// trace, whose state sits behind g_log and is set up by the first Rollback_Log call. A failed
// Rollback_Assert logs there too, shows a message box and ends the process. Sync::Init must
// precede the first save, since it supplies the listener that fills and frees the buffers.
RollbackPlatformServices g_RollbackPlatform;
const bool g_rollbackPlatformListed = (ServiceCensus_Add("RollbackPlatformServices", g_RollbackPlatform), true);

namespace {

uint32_t SteadyMilliseconds() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The trace's once-per-process answers.
struct LogState {
    std::once_flag once;
    bool enabled = false;
    bool toFile = false;
    uint32_t origin = 0;
    bool fileTried = false;
    FILE* file = nullptr;
    std::string path, beside;  // the trace's name in the save area, and the file written beside it
    uint32_t (*clock)() = SteadyMilliseconds;
};
LogState* g_log = new LogState();

// The trace goes to "log-PID.log" in the save area, never into the working
// folder. Its lines are written, each flushed, to a file beside that name,
// which is renamed onto it when the trace ends (a new trace, an assertion's
// exit, the process's end): the name always holds a whole trace, and a
// process that dies leaves every line it wrote in the file beside.
void OpenLogFile(LogState& log) {
    // Set before anything can fail, so a failed open is not retried for each line; the trace then
    // stays on standard output.
    log.fileTried = true;
    char name[64];
    std::snprintf(name, sizeof name, "log-%d.log", int(getpid()));
    log.path = LoadSave_SavePath(name);
    if (log.path.empty()) return;  // no save area: the trace stays on standard output
    File_CreatePathDirectory(log.path.c_str());
    log.beside = log.path + ".XXXXXX";
    const int fd = mkstemp(log.beside.data());
    if (fd >= 0) {
        fchmod(fd, 0644);
        log.file = fdopen(fd, "w");
        if (!log.file) close(fd);
    }
    if (!log.file) {
        if (fd >= 0) unlink(log.beside.c_str());
        log.path.clear();
        return;
    }
    // This flag outlives every LogState, so the exit handler is registered once however many
    // traces are opened.
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit([] { Rollback_ResetLog(); }); });
}

void CloseLogFile(LogState& log) {
    if (!log.file) return;
    std::fclose(log.file);
    log.file = nullptr;
    if (std::rename(log.beside.c_str(), log.path.c_str()) != 0) unlink(log.beside.c_str());
}

}  // namespace

void Rollback_DebugPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (g_pDebugConsole) g_pDebugConsole->OutputV(format, args);
    va_end(args);
}

bool Rollback_EnvFlag(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return false;
    // Leading blanks and one sign, then digits; no digits read as 0.
    if (std::strtol(value, nullptr, 10) != 0) return true;
    // Only a four-letter text can still be true here: "TRUE" passes, "0" and "yes" do not. The
    // length check also keeps the loop inside the string.
    if (std::strlen(value) != 4) return false;
    for (int i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(value[i])) != "true"[i]) return false;
    return true;
}

void Rollback_SetLogClock(uint32_t (*milliseconds)()) {
    g_log->clock = milliseconds ? milliseconds : SteadyMilliseconds;
}

// Ends the current trace; the next Rollback_Log reads the environment flags again, while a clock
// set by Rollback_SetLogClock carries over.
void Rollback_ResetLog() {
    CloseLogFile(*g_log);
    LogState* old = g_log;
    g_log = new LogState();  // the old one's once-flag cannot be rearmed
    g_log->clock = old->clock;
    delete old;
}

void Rollback_Log(const char* format, ...) {
    LogState& log = *g_log;
    std::call_once(log.once, [&] {
        log.enabled = Rollback_EnvFlag("ggpo_log");
        if (!log.enabled) return;
        log.toFile = Rollback_EnvFlag("ggpo_log_file");
        log.origin = log.clock();
    });
    if (!log.enabled) return;
    if (log.toFile && !log.fileTried) OpenLogFile(log);
    // The unsigned subtraction survives the clock's wrap: origin 0xFFFFFF00 and now 0x100 give
    // 512, printed as 0.512.
    const int32_t elapsed = int32_t(log.clock() - log.origin);
    FILE* out = log.file ? log.file : stdout;
    std::fprintf(out, "%d.%03d : ", elapsed / 1000, elapsed % 1000);
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    if (log.file) std::fflush(log.file);
}

void Rollback_Assert(bool condition, const char* expression, const char* file, int line) {
    if (condition) return;
    char text[1024];
    std::snprintf(text, sizeof text, "Assertion: %s @ %s:%d (pid:%d)", expression, file, line, int(getpid()));
    Rollback_Log("%s\n\n\n\n", text);
    g_RollbackPlatform.messageBox("GGPO Assertion Failed", text);
    // A normal exit runs the handler registered by OpenLogFile, so a trace kept in a file gets its
    // final name with the assertion line in it.
    std::exit(kRollbackAssertExitCode);
}

// ---- Inputs -----------------------------------------------------------------------------

void GameInput::Init(const uint8_t* source, int32_t newSize) {
    // Both asserts stand before the copy because nothing else keeps it within the 30 bytes of
    // bits. A null source leaves all bits zero, which PlayerInputQueue::Init relies on.
    Rollback_Assert(newSize != 0, "new_size", "multiplayer/lib/game_input", 15);
    Rollback_Assert(newSize <= kGameInputBytes, "new_size <= GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS",
                    "multiplayer/lib/game_input", 16);
    frame = -1;
    size = newSize;
    std::memset(bits, 0, sizeof bits);
    if (source && newSize > 0) std::memcpy(bits, source, size_t(newSize));
}

void PlayerInputQueue::Init(int32_t index, int32_t inputSize) {
    player = index;
    firstFrame = true;
    for (int32_t& marker : markers) marker = -1;
    counter = 0;
    prediction.Init(nullptr, inputSize);
    for (GameInput& input : inputs) input.Init(nullptr, inputSize);
}

// ---- The store --------------------------------------------------------------------------

Sync::~Sync() {
    for (SavedFrame& slot : m_slots) Release(slot);
    delete[] m_queues;
}

void Sync::Release(SavedFrame& slot) {
    if (slot.state && m_listener) m_listener->ReleaseBuffer(slot.state);
    if (slot.ids && m_listener) m_listener->ReleaseBuffer(slot.ids);
    slot.state = nullptr;
    slot.ids = nullptr;
}

void Sync::Init(const SyncConfig& config) {
    m_config = config;
    m_listener = config.listener;
    m_frame = 0;
    m_predictionDepth = config.predictionDepth;
    delete[] m_queues;
    m_queues = nullptr;
    m_queueCount = 0;
    if (config.playerCount > 0) {
        m_queues = new PlayerInputQueue[size_t(config.playerCount)];
        m_queueCount = config.playerCount;
        for (int32_t i = 0; i < config.playerCount; ++i) m_queues[i].Init(i, config.inputSize);
    }
}

void Sync::SaveFrame() {
    // Frame 25 lands in slot 3 and replaces frame 3, whose buffers are released first because
    // SaveState is given the same pointers to fill.
    SavedFrame& slot = m_slots[SlotOf(m_frame)];
    Release(slot);
    slot.frame = m_frame;
    if (m_listener) m_listener->SaveState(&slot.state, &slot.state_size, &slot.ids, &slot.idsSize);
    // A save the listener could not complete leaves no state: it counts as empty.
    if (!slot.state) slot.state_size = 0;
    // Covers the state bytes only, not the id list. An empty save yields ffffffff, the two start
    // sums unchanged.
    slot.checksum = FrameChecksum(slot.state, slot.state_size);
    Rollback_Log("=== Saved frame info %d (size: %d  checksum: %08x).\n", slot.frame, slot.state_size, slot.checksum);
    m_lastSaved = m_frame;
}

// The number moves first, so the state is filed under the new frame. Init leaves it at 0, so frame
// 0 needs a direct SaveFrame.
void Sync::StepFrame() {
    ++m_frame;
    SaveFrame();
}

void Sync::LoadFrame(int32_t frame) {
    // A negative frame is mapped to slot 0 to keep the index valid, then fails the assert, as does
    // a replaced frame: with 25 in slot 3, LoadFrame(3) stops there.
    SavedFrame& slot = m_slots[SlotOf(frame < 0 ? 0 : frame)];
    Rollback_Assert(slot.frame == frame, "state->frame == frame", "multiplayer/lib/sync", 273);
    Rollback_Log("=== Loading frame info %d (size: %d  checksum: %08x).\n", slot.frame, slot.state_size, slot.checksum);
    // An unused slot 0 also carries frame number 0, so the check above alone would let an empty
    // frame 0 through.
    Rollback_Assert(slot.state && slot.state_size, "state->state && state->state_size", "multiplayer/lib/sync", 277);
    if (m_listener) m_listener->LoadState(slot.state, slot.state_size, slot.ids, slot.idsSize);
    m_frame = slot.frame;
    m_lastSaved = slot.frame;
}

// Bytes 01 00 give the word 1: sum1 becomes 0x10000 and sum2 0x1FFFF, the block's fold leaves 1
// and 0x10000, and the last fold returns 0x00010001.
uint32_t FrameChecksum(const uint8_t* data, int32_t size) {
    int32_t sum1 = 0xFFFF, sum2 = 0xFFFF;
    if (!data) size = 0;
    int32_t words = size / 2;
    const uint8_t* p = data;
    while (words > 0) {
        const int32_t block = words > 360 ? 360 : words;
        words -= block;
        for (int32_t i = 0; i < block; ++i, p += 2) {
            // Built byte by byte, low byte first, so host byte order and alignment do not matter;
            // FF FF counts as -1, not 65535.
            const int16_t word = int16_t(uint16_t(p[0]) | uint16_t(p[1]) << 8);
            sum1 = int32_t(uint32_t(sum1) + uint32_t(int32_t(word)));
            sum2 = int32_t(uint32_t(sum2) + uint32_t(sum1));
        }
        sum1 = (sum1 & 0xFFFF) + (sum1 >> 16);
        sum2 = (sum2 & 0xFFFF) + (sum2 >> 16);
    }
    if (size & 1) {
        sum1 = int32_t(uint32_t(sum1) + *p);
        sum2 = int32_t(uint32_t(sum2) + uint32_t(sum1));
    }
    return (uint32_t((sum2 & 0xFFFF) + (sum2 >> 16)) << 16) | uint32_t((sum1 & 0xFFFF) + (sum1 >> 16));
}
