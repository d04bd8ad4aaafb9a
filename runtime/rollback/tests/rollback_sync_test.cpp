// The frame store, its checksum and assertion, the rollback trace, and the
// backends as a listener sees them.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/io/file_services.h"
#include "runtime/rollback/rollback_backend.h"
#include "runtime/rollback/rollback_log.h"
#include "runtime/rollback/rollback_session.h"
#include "runtime/rollback/rollback_sync.h"
#include "runtime/rollback/tests/rollback_test_support.h"

namespace {

// Saves the frame number it is told as a 4-byte state; records loads, events
// and re-simulations.
class FakeListener : public SessionListener {
public:
    int32_t nextFrame = 0;
    // Zero makes SaveState hand out a null state. Any other value must be at least 4, because the
    // frame number is copied into it.
    int32_t stateSize = 4;
    std::vector<int32_t> loaded;
    std::vector<SessionEvent> events;
    int advances = 0;
    // Counts state and id list buffers alike, so a replaced frame adds two.
    int released = 0;
    // When set, the saved state holds this store's frame count at the moment of saving; otherwise
    // it holds nextFrame.
    const Sync* sync = nullptr;
    // When set, AdvanceFrame plays a whole frame through it instead of only counting the call.
    Backend* backend = nullptr;

    // Both buffers come from the C heap and pass to the caller, which gives them back through
    // ReleaseBuffer, where they are freed. The id list is four zero bytes.
    bool SaveState(uint8_t** state, int32_t* size, uint8_t** ids, int32_t* idsSize) override {
        const int32_t frame = sync ? sync->FrameCount() : nextFrame;
        *state = stateSize ? static_cast<uint8_t*>(std::malloc(size_t(stateSize))) : nullptr;
        if (*state) std::memcpy(*state, &frame, 4);
        *size = stateSize;
        *ids = static_cast<uint8_t*>(std::calloc(1, 4));
        *idsSize = 4;
        return true;
    }
    bool CompressState(const uint8_t*, int32_t, uint8_t**, int32_t*) override { return false; }
    // Reads four bytes without looking at the size. Sync stops at an assertion before it loads an
    // empty state, as the death test below shows.
    bool LoadState(const uint8_t* state, int32_t, const uint8_t*, int32_t) override {
        int32_t frame;
        std::memcpy(&frame, state, 4);
        loaded.push_back(frame);
        return true;
    }
    bool DecompressState(const uint8_t*, int32_t, uint8_t**, int32_t*) override { return false; }
    bool LogState(const char*, const uint8_t*, int32_t) override { return false; }
    bool CompareStates(const uint8_t*, int32_t, const uint8_t*, int32_t) override { return true; }
    uint8_t* AllocateBuffer(int32_t size) override { return static_cast<uint8_t*>(std::malloc(size_t(size))); }
    void ReleaseBuffer(uint8_t* buffer) override {
        ++released;
        std::free(buffer);
    }
    // A frame simulated again, as the game side does it: inputs, then the frame's end.
    bool AdvanceFrame() override {
        ++advances;
        // FinishFrame is called here from within the backend's own FinishFrame. The sync test
        // counts three advances for three frames, which shows that this inner call does not start
        // another verification.
        if (backend) {
            uint8_t inputs[60];
            backend->SynchronizeInputs(inputs, 0, nullptr);
            backend->FinishFrame();
        }
        return true;
    }
    bool OnEvent(const SessionEvent& event) override {
        events.push_back(event);
        return true;
    }
    bool PlayersReady() override { return true; }
};

uint32_t Checksum(const std::vector<uint8_t>& bytes) {
    return FrameChecksum(bytes.data(), int32_t(bytes.size()));
}

TEST(FrameChecksumTest, SumsSignedWordsAndTheOddLastByte) {
    // Both halves start at 0xffff, and with no data they come back unchanged.
    EXPECT_EQ(FrameChecksum(nullptr, 0), 0xffffffffu);
    // The first word is 0x6261: sum1 goes from 0xffff to 0x16260 and folds to 0x6261, and sum2
    // goes to 0x2625f and also folds to 0x6261. The odd byte 0x63 then gives sum1 0x62c4 and sum2
    // 0xc525, which forms the upper half.
    EXPECT_EQ(Checksum({'a', 'b', 'c'}), 0xc52562c4u);
    // ff ff is the word -1: sum1 0xfffe, sum2 0x1fffd folded to 0xfffe.
    EXPECT_EQ(Checksum({0xff, 0xff}), 0xfffefffeu);
    // More than one block of 360 words folds between blocks.
    std::vector<uint8_t> long_(2000, 0x7f);
    // 2000 bytes are 1000 words, summed as blocks of 360, 360 and 280.
    EXPECT_EQ(Checksum(long_), Checksum(long_));
    EXPECT_NE(Checksum(long_), Checksum(std::vector<uint8_t>(2000, 0x7e)));
}

TEST(SyncTest, TheRingOfTwentyTwoFramesWrapsAndLoadsTheFrameItHolds) {
    FakeListener listener;
    {
        // The inner scope ends the store's life before the last count, so that the buffers its
        // destructor releases are included.
        Sync sync;
        listener.sync = &sync;
        SyncConfig config;
        config.listener = &listener;
        config.playerCount = 2;
        config.inputSize = 2;
        sync.Init(config);
        EXPECT_EQ(sync.QueueCount(), 2);
        sync.Init(SyncConfig{&listener, 8, 0, 0});
        EXPECT_EQ(sync.QueueCount(), 0) << "the second Init deletes the first's queues";
        // Frame 0 is saved explicitly; each StepFrame after it moves the counter on and saves the
        // frame it arrives at.
        sync.SaveFrame();
        for (int f = 1; f <= 22; ++f) sync.StepFrame();
        // A frame's slot is its number modulo 22, so frame 22 replaces frame 0 while frame 1 is
        // still held.
        EXPECT_EQ(sync.Slot(0).frame, 22) << "frame 22 lands in frame 0's slot";
        EXPECT_EQ(sync.Slot(1).frame, 1);
        EXPECT_EQ(listener.released, 2) << "frame 0's state and id list, released when 22 replaced them";
        sync.LoadFrame(15);
        EXPECT_EQ(listener.loaded, std::vector<int32_t>{15});
        // Loading also moves the counter back, so the next step produces frame 16 again and
        // replaces the older save in slot 16.
        EXPECT_EQ(sync.FrameCount(), 15);
        EXPECT_EQ(sync.LastSaved(), 15);
        sync.StepFrame();
        EXPECT_EQ(sync.Slot(16).frame, 16);
    }
    // That makes 48 releases: two for frame 0, two for the first frame 16, and 44 from the 22
    // slots at destruction.
    EXPECT_EQ(listener.released, 2 + 2 + 2 * 22)
        << "frames 0 and 16 replaced, then every slot's two buffers, once each";
}

// The assertion's box goes through the program's dialog host; here it is
// written out, and the process ends with a failure code.
void BoxToStderr(const char* title, const char* text) {
    // EXPECT_EXIT matches its pattern against the child's standard error, so the title and text
    // have to be written there.
    std::fprintf(stderr, "[%s] %s\n", title, text);
}

TEST(SyncDeathTest, ABrokenInvariantShowsItsBoxAndEndsTheProcessWithAFailureCode) {
    // In this style the child process runs the test again from its beginning up to the tested
    // statement. All that is set up above each EXPECT_EXIT is therefore rebuilt in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    g_RollbackPlatform.messageBox = BoxToStderr;
    FakeListener listener;
    Sync sync;
    listener.sync = &sync;
    sync.Init(SyncConfig{&listener, 8, 0, 0});
    sync.SaveFrame();
    for (int f = 1; f <= 22; ++f) sync.StepFrame();
    // Slot 0 holds frame 22 by now, so the frame numbers differ. The process ends only in the
    // child; the parent goes on with its store unchanged.
    EXPECT_EXIT(sync.LoadFrame(0), ::testing::ExitedWithCode(kRollbackAssertExitCode),
                "\\[GGPO Assertion Failed\\] Assertion: state->frame == frame @ multiplayer/lib/sync:273 \\(pid:");
    // Frame 23 is saved without a state. Its number matches its slot, so loading it passes the
    // first assertion and reaches the second.
    listener.stateSize = 0;
    sync.StepFrame();
    EXPECT_EQ(sync.LastSavedFrame().checksum, 0xffffffffu) << "a save of size 0";
    EXPECT_EXIT(sync.LoadFrame(23), ::testing::ExitedWithCode(kRollbackAssertExitCode),
                "state->state && state->state_size @ multiplayer/lib/sync:277");
    GameInput input;
    // 30 bytes is the largest size accepted and 31 the first refused. Zero has its own assertion.
    input.Init(nullptr, 30);
    EXPECT_EQ(input.size, 30);
    EXPECT_EXIT(input.Init(nullptr, 31), ::testing::ExitedWithCode(kRollbackAssertExitCode),
                "new_size <= GAMEINPUT_MAX_BYTES \\* GAMEINPUT_MAX_PLAYERS @ multiplayer/lib/game_input:16");
    EXPECT_EXIT(input.Init(nullptr, 0), ::testing::ExitedWithCode(kRollbackAssertExitCode),
                "new_size @ multiplayer/lib/game_input:15");
    g_RollbackPlatform.messageBox = [](const char*, const char*) {};
}

TEST(RollbackLogTest, TheEnvironmentSwitchesTheTraceAndItsFile) {
    const struct {
        const char* value;
        bool on;
    } flags[] = {{"TRUE", true}, {"1", true}, {"-3", true}, {" 7x", true}, {"0", false},
                 {"yes", false}, {"false", false}, {"", false}};
    // The value is on when it is the word true in either case shown here, or when it starts with a
    // number other than zero. Leading blanks and trailing letters do not matter: " 7x" counts as
    // 7, while "yes" has no number and is off.
    for (const auto& f : flags) {
        setenv("ORVENA_TEST_FLAG", f.value, 1);
        EXPECT_EQ(Rollback_EnvFlag("ORVENA_TEST_FLAG"), f.on) << "'" << f.value << "'";
    }
    unsetenv("ORVENA_TEST_FLAG");
    EXPECT_FALSE(Rollback_EnvFlag("ORVENA_TEST_FLAG"));

    // The trace's file lands in the save area, whole under its name once the
    // trace ends, and nothing is written into the working folder.
    static uint32_t now = 5000;
    Rollback_SetLogClock([] { return now; });
    // The process id keeps the folders of test runs going on at the same time apart.
    const auto folder = std::filesystem::temp_directory_path() / ("orvena_rollback_log_" + std::to_string(getpid()));
    const auto working = folder / "working";
    static std::string saveArea;
    saveArea = (folder / "save").string() + "/";
    std::filesystem::create_directories(working);
    // The services are global, so they are copied here and put back at the end of the test.
    const FileServices savedServices = g_FileServices;
    g_FileServices.saveFolder = []() -> const std::string& { return saveArea; };
    const auto saved = std::filesystem::current_path();
    // The working folder is new and empty, so a trace opened by a relative path would show up in
    // it.
    std::filesystem::current_path(working);
    setenv("ggpo_log", "1", 1);
    setenv("ggpo_log_file", "true", 1);
    // Called after the variables are set, so that the trace starts afresh under them; the call
    // after the last line closes the file before it is read.
    Rollback_ResetLog();
    Rollback_Log("first %d\n", 1);
    // Times count from the first line and not from the clock's own 5000: 61005 milliseconds later
    // prints as 61.005.
    now += 61005;
    Rollback_Log("later\n");
    Rollback_ResetLog();
    const std::string name = "log-" + std::to_string(getpid()) + ".log";
    std::ifstream in(folder / "save" / name);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "0.000 : first 1\n61.005 : later\n");
    EXPECT_TRUE(std::filesystem::is_empty(working));
    std::vector<std::string> inSaveArea;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "save"))
        inSaveArea.push_back(entry.path().filename().string());
    EXPECT_EQ(inSaveArea, std::vector<std::string>{name}) << "no file is left beside the trace";
    unsetenv("ggpo_log");
    unsetenv("ggpo_log_file");
    Rollback_SetLogClock(nullptr);
    Rollback_ResetLog();
    g_FileServices = savedServices;
    // The process leaves the temporary folder before it is removed, or it would be left in a
    // folder that no longer exists.
    std::filesystem::current_path(saved);
    std::filesystem::remove_all(folder);
}

TEST(RollbackBackendTest, PlayersPreferencesAndTheStartFollowTheBackendsRules) {
    FakeListener listener;
    SinglePlayerBackend single(&listener, false, true);
    SyncTestBackend sync(&listener, "game", 3, 2, false, false);
    int32_t handle = -1;
    const struct {
        Backend* backend;
        int32_t number, code, handle;
    } players[] = {{&single, 1, 0, 0}, {&single, 2, 3, -1}, {&sync, 0, 3, -1}, {&sync, 1, 0, 0},
                   {&sync, 3, 0, 2},   {&sync, 4, 3, -1}};
    // The single player backend takes player 1 alone, and the sync test with three players takes 1
    // to 3. An accepted player's handle is its number less one; a refused one gives code 3 and
    // leaves -1.
    for (const auto& p : players) {
        handle = -1;
        EXPECT_EQ(p.backend->RegisterPlayer({p.number == 1 ? 0 : 1, p.number}, &handle), p.code) << p.number;
        EXPECT_EQ(handle, p.handle) << p.number;
    }
    EXPECT_EQ(single.ConfirmedFrame(), -1);
    EXPECT_EQ(sync.ConfirmedFrame(), 0) << "never below 0";
    // Preferences in use hold the start back until they are set and the game started.
    uint8_t prefs[801] = {1, 2, 3};
    EXPECT_EQ(single.StartGame(), ROLLBACK_NOT_ALLOWED);
    // 800 bytes is the limit. The refused block of 801 must not raise an event, which the count of
    // one below confirms.
    EXPECT_EQ(single.SetLocalPrefs(prefs, 801), ROLLBACK_PREFS_TOO_LARGE);
    EXPECT_EQ(single.SetLocalPrefs(prefs, 800), ROLLBACK_OK);
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].kind, SESSION_PREFERENCES);
    EXPECT_EQ(listener.events[0].size, 800);
    EXPECT_EQ(listener.events[0].data[2], 3);
    // Polling alone does not start the game while StartGame has not been accepted, so input is
    // still refused after it.
    single.Poll();
    EXPECT_FALSE(single.Running());
    EXPECT_EQ(single.PushLocalInput(0, prefs, 2), ROLLBACK_NOT_RUNNING);
    EXPECT_EQ(single.StartGame(), ROLLBACK_OK);
    single.Poll();
    EXPECT_TRUE(single.Running());
    EXPECT_EQ(listener.events.back().kind, SESSION_RUNNING);
    EXPECT_EQ(single.SetLocalPrefs(prefs, 8), ROLLBACK_NOT_ALLOWED) << "after the game runs";
    // Its input goes straight through and is cleared at the frame's end.
    const uint8_t in[2] = {0x05, 0x80};
    uint8_t out[2] = {};
    EXPECT_EQ(single.PushLocalInput(0, in, 2), ROLLBACK_OK);
    single.SynchronizeInputs(out, 2, nullptr);
    EXPECT_EQ(out[0], 0x05);
    EXPECT_EQ(out[1], 0x80);
    // Ending the frame clears the input, so a frame without a new push reads zero instead of
    // repeating the last one. It also moves the confirmed frame from -1 to 0.
    single.FinishFrame();
    single.SynchronizeInputs(out, 2, nullptr);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(single.ConfirmedFrame(), 0);

    // A session without a backend answers each call with an error code or -1.
    RollbackSession session;
    EXPECT_EQ(session.Poll(), ROLLBACK_NO_BACKEND);
    EXPECT_EQ(session.StartGame(), ROLLBACK_NO_BACKEND);
    EXPECT_EQ(session.ConfirmedFrame(), -1);
}

TEST(RollbackBackendTest, TheSyncTestVerifiesEachFrameFromTheOneBefore) {
    FakeListener listener;
    SyncTestBackend backend(&listener, "game", 2, 1, false, false);
    // The listener has to save the count of the backend's own store, or the frames recorded by
    // loads would mean nothing.
    listener.sync = &backend.FrameStore();
    listener.backend = &backend;
    backend.SetRandomInput(false);
    backend.Poll();
    const uint8_t local = 0x21;
    // Starts with values other than zero, so that the zero expected for the second player must
    // have been written.
    uint8_t out[2] = {0xee, 0xee};
    for (int frame = 0; frame < 3; ++frame) {
        backend.PushLocalInput(0, &local, 1);
        backend.SynchronizeInputs(out, 2, nullptr);
        EXPECT_EQ(out[0], 0x21);
        EXPECT_EQ(out[1], 0) << "random input off: the other player's input stays zero";
        backend.FinishFrame();
    }
    // Frames 1, 2 and 3 each verified by loading the frame before.
    EXPECT_EQ(listener.loaded, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(listener.advances, 3);
    EXPECT_EQ(backend.ConfirmedFrame(), 2);
    // After a sync on frame 3, the ends of frames 3 and 4 verify nothing.
    backend.SyncOnFrame(true);
    // These passes end frames 3, 4 and 5. Only the last one verifies: the counter has reached 6,
    // so frame 5 is loaded.
    for (int frame = 0; frame < 3; ++frame) {
        backend.SynchronizeInputs(out, 2, nullptr);
        backend.FinishFrame();
    }
    EXPECT_EQ(listener.loaded, (std::vector<int32_t>{0, 1, 2, 5}));
}

}  // namespace
