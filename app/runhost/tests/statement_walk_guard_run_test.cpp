// A program's statements hold the frame while they run, in the process the
// editor shares: a walk that keeps one frame for ten seconds of the
// runtime's clock ends the run with its message and the editor, and a quit
// signal (SIGTERM, SIGINT) ends the program without waiting for a loop.
// Time here is a stepping clock, never the machine's; the real program is
// sent real signals with a bound it cannot meet by waiting for its loop.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/compiled_code.h"
#include "app/interpreter/families/elements/element_commands.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "app/runhost/tests/app_run_support.h"
#include "gamedata/asset_indices.h"
#include "platform/quit_signal.h"
#include "platform/gpu.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/timing.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/host/room_change.h"
#include "runtime/script/script.h"

namespace fs = std::filesystem;

namespace {

const char kLimitMessage[] =
    "Esecuzione fermata! Il programma non ha finito un fotogramma dopo 10 secondi: molto probabilmente un ciclo ha "
    "troppi passaggi o non termina mai. Controlla il tuo codice e riprova!";

// Every reading on the main thread moves the clock on by one millisecond,
// so a walk is "slow" by the number of readings it makes, not by the
// machine's speed. When armed, the reading numbered raiseAt sends the
// process a signal, as a user's kill would arrive in the middle of a loop.
std::atomic<int64_t> g_now{0};
std::thread::id g_mainThread;
std::atomic<int> g_armedReadings{-1};
int g_raiseAt = 0, g_signal = 0;
// The microseconds a reading moves the clock on: a test that needs more
// work done within the limit makes it smaller.
std::atomic<int64_t> g_step{1000};
const TimingClock kMillisecondClock{[] {
                                        if (std::this_thread::get_id() != g_mainThread) return g_now.load();
                                        if (g_armedReadings >= 0 && ++g_armedReadings == g_raiseAt) raise(g_signal);
                                        return g_now.fetch_add(g_step) + g_step;
                                    },
                                    [](int64_t microseconds) { g_now += microseconds; }};

class StatementWalkGuardRun : public AppRunTest {
protected:
    StatementWalkGuardRun() : AppRunTest("statement_walk_guard_run") {}
    void SetUp() override {
        AppRunTest::SetUp();
        g_mainThread = std::this_thread::get_id();
        g_armedReadings = -1;
        g_step = 1000;
        Timing_SetClock(&kMillisecondClock);
    }
    void TearDown() override {
        Timing_SetClock(nullptr);
        PlatSignal_ClearQuit();
        ProgramRunTest::TearDown();
    }
};

size_t Times(const std::vector<std::string>& messages, const std::string& text) {
    return size_t(std::count(messages.begin(), messages.end(), text));
}

// A counted loop with a count far beyond ten seconds, in the start section
// and in the loop section, ends with the message once and the editor; the
// statements after it do not run. A loop of a thousand passes, which reads
// the clock a few thousand times (a few "seconds"), runs to its end.
TEST_F(StatementWalkGuardRun, AWalkHoldingAFrameForTenSecondsEndsTheRunInTheEditor) {
    struct Case {
        const char* what;
        std::string program;
        bool stopped;
        // The clock's step a reading: a pass that takes its time gets more.
        int64_t step = 1000;
    } cases[] = {
        {"a huge count at the start",
         "INIZIA\nx = 0\nripeti per 1000000000 volte allora\naumenta x di 1\n.\ndebug \"dopo\"\nCICLO CONTINUO\n", true},
        {"a huge count every frame",
         "INIZIA\nx = 0\nCICLO CONTINUO\nripeti per 1e300 volte allora\naumenta x di 1\n.\ndebug \"dopo\"\n", true},
        {"a ripeti finche that never ends",
         "INIZIA\nx = 0\nripeti finche x > -1 allora\naumenta x di 1\n.\ndebug \"dopo\"\nCICLO CONTINUO\n", true},
        {"a first value that names itself and grows at every pass",
         "INIZIA\nx1t = 2\nn5t = n5t + 1 * x1t ^ 5.5\ndebug \"dopo\"\nCICLO CONTINUO\n", true, 1000000},
        {"a thousand passes", "INIZIA\nx = 0\nripeti per 1000 volte allora\naumenta x di 1\n.\ndebug \"<x>\"\nCICLO CONTINUO\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_step = c.step;
        const ProgramRunResult result = Run(c.program, 6);
        EXPECT_EQ(Times(result.messages, kLimitMessage), c.stopped ? 1u : 0u);
        EXPECT_EQ(result.lastRoom, c.stopped ? "Editor" : "main_room");
        if (c.stopped) {
            EXPECT_EQ(Times(result.messages, "dopo"), 0u);
        } else {
            EXPECT_EQ(Times(result.messages, "1000"), 1u);
        }
    }
}

constexpr int kObjectElement = game_object::esemplare;

// The elements in the room now.
int ElementCount() {
    CInstance* any = Rh_InstanceOf(Rh_Call(nullptr, nullptr, g_fn_instance_find, {RValue(double(kObjectElement)), RValue(0)}));
    if (!any) return 0;
    const RValue count = Rh_Call(any, any, g_fn_instance_number, {RValue(double(kObjectElement))});
    return count.Kind() == VALUE_NUMBER ? int(count.val) : 0;
}

// An element that copies itself doubles the elements every frame, and each
// runs its code as a walk of its own: the ten seconds count over every walk
// of the frame, so the run ends with the message once, in the Editor room,
// within the frames a few thousand elements take and without the memory
// of a runaway. The clock counts readings: a frame of some thousand
// elements' walks is over the limit, as it would be on any machine.
TEST_F(StatementWalkGuardRun, ElementsThatCopyThemselvesAreStoppedWithinTheLimit) {
    const long before = PeakKilobytes();
    int elementsAtMost = 0;
    const ProgramRunResult result = Run(
        "INIZIA\ncrea un esemplare --> (NOME: p)\np esegue al suo interno questo codice {\n"
        "crea un esemplare --> (OGGETTO: p)\n}\nCICLO CONTINUO\n",
        30, [&](int) {
            elementsAtMost = std::max(elementsAtMost, ElementCount());
            // A guard that misses them must fail here, not take the machine.
            if (elementsAtMost > 8000) g_NewRoom = ROOM_CHANGE_END_GAME;
        });
    EXPECT_EQ(Times(result.messages, kLimitMessage), 1u);
    EXPECT_EQ(result.lastRoom, "Editor");
    EXPECT_GT(elementsAtMost, 100);
    EXPECT_LE(elementsAtMost, 8000);
    ASSERT_GT(before, 0);
    EXPECT_LT(PeakKilobytes() - before, 1024 * 1024) << "kilobytes more at the peak";
}

// The elements a program may have are bounded: as many as the bound run on,
// the one past it ends the run with its message, once, and nothing after it
// runs. Made in a loop or by elements copying themselves (seen between
// frames at their last whole doubling), it is the same. The real clock: no
// time limit is near.
TEST_F(StatementWalkGuardRun, AnElementPastTheBoundEndsTheRunWithItsMessage) {
    Timing_SetClock(nullptr);
    const std::string message =
        "Esecuzione fermata! Il programma ha superato il limite di 40 elementi: molto probabilmente un elemento crea "
        "copie di se stesso senza fine o un ciclo crea troppi elementi. Controlla il tuo codice e riprova!";
    const auto loop = [](int count) {
        return "INIZIA\nripeti per " + std::to_string(count) +
               " volte allora\ncrea un esemplare --> (X: 10)\n.\ndebug \"dopo\"\nCICLO CONTINUO\n";
    };
    struct Case {
        const char* what;
        std::string program;
        bool stopped;
        int seenAtMost;
    } cases[] = {
        {"as many as the bound", loop(40), false, 40},
        {"a loop past it", loop(1000), true, -1},
        {"copies", "INIZIA\ncrea un esemplare --> (NOME: p)\np esegue al suo interno questo codice {\n"
                   "crea un esemplare --> (OGGETTO: p)\n}\nCICLO CONTINUO\n", true, 32},
    };
    Elem_SetLimit(40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int elementsAtMost = 0;
        const ProgramRunResult result =
            Run(c.program, 20, [&](int) { elementsAtMost = std::max(elementsAtMost, ElementCount()); });
        EXPECT_EQ(Times(result.messages, message), c.stopped ? 1u : 0u);
        EXPECT_EQ(result.lastRoom, c.stopped ? "Editor" : "main_room");
        if (c.seenAtMost >= 0) {
            EXPECT_EQ(elementsAtMost, c.seenAtMost);
        }
        if (c.program.find("dopo") != std::string::npos) {
            EXPECT_EQ(Times(result.messages, "dopo"), c.stopped ? 0u : 1u);
        }
    }
    Elem_SetLimit(kElementLimit);
}

// A loop of boxes nobody waits for (a run whose boxes are written out and
// answered at once) is as long as showing them takes: the ten seconds count
// the boxes' own time, so the loop stops at the limit as any other, after
// as many boxes as fit in it. Writing a box out here takes a tenth of a
// second of the clock, as on a slow terminal.
TEST_F(StatementWalkGuardRun, BoxesAnsweredAtOnceCountTowardsTheLimit) {
    cookie_io_functions_t slow{};
    slow.write = [](void*, const char*, size_t size) -> ssize_t {
        g_now += 100000;
        return ssize_t(size);
    };
    FILE* out = fopencookie(nullptr, "w", slow);
    ASSERT_NE(out, nullptr);
    ProgramRunOptions options;
    options.program = "INIZIA\nCICLO CONTINUO\nripeti per 99999999999999999999 volte {\ndebug \"ciao\"\n}\n";
    options.frames = 4;
    options.out = out;
    options.runnerArguments = {"-game", PackAppGame()};
    const ProgramRunResult result = Program_Run(options);
    std::fclose(out);
    EXPECT_EQ(Times(result.messages, kLimitMessage), 1u);
    EXPECT_EQ(result.lastRoom, "Editor");
    // A box and a look at the clock: a little over a tenth of a second each.
    EXPECT_GE(Times(result.messages, "ciao"), 90u);
    EXPECT_LE(Times(result.messages, "ciao"), 100u);
}

// The vertex memory the runtime holds: its ring of buffers, and the memory
// manager's blocks at their peak.
int64_t RingBytes() {
    int32_t sizes[4096];
    const int32_t count = std::min(Graphics::RingBufferSizes(sizes, 4096), 4096);
    int64_t bytes = 0;
    for (int32_t k = 0; k < count; ++k) bytes += sizes[k];
    return bytes;
}
int64_t PeakHeapBytes() {
    int64_t used = 0, free = 0, peak = 0;
    MemoryManager_HeapStats(&used, &free, &peak);
    return peak;
}

// A frame that draws without end is stopped at the ten seconds with its
// message, and meanwhile reuses its own vertex buffers rather than adding
// new ones: the ring stays within its bound (some 24 MB) and the heap's peak
// within a few megabytes of what it was, though the frame draws some fifty
// thousand circles, worth about sixty megabytes of vertices. The clock counts
// readings (one a statement: a tenth of a millisecond each), so the frame
// draws as much on any machine.
TEST_F(StatementWalkGuardRun, AFrameThatDrawsWithoutEndHoldsBoundedVertexMemory) {
    g_step = 100;
    int64_t heapBefore = -1, ringAtMost = 0;
    const ProgramRunResult result = Run(
        "INIZIA\nCICLO CONTINUO\nripeti per 99999999999999999999 volte {\n"
        "disegna cerchio --> (X: ripetizione * 150) (Y: 300) (RAGGIO: 40) (COLORE: rosso)\n}\n",
        4, [&](int frames) {
            if (frames == 0) heapBefore = PeakHeapBytes();
            ringAtMost = std::max(ringAtMost, RingBytes());
        });
    ringAtMost = std::max(ringAtMost, RingBytes());
    EXPECT_EQ(result.messages, std::vector<std::string>{kLimitMessage});
    EXPECT_EQ(result.lastRoom, "Editor");
    EXPECT_LE(ringAtMost, 40 * int64_t(Graphics::MinRingBufferSize()));
    ASSERT_GT(heapBefore, 0);
    EXPECT_LT(PeakHeapBytes() - heapBefore, int64_t(8) << 20) << "bytes more at the heap's peak";
}

// The device makes no more vertex buffers while the loop draws: no crash,
// no box of the runtime's at every flush, but one box in the program's
// words, and the editor. Each frame draws more than the buffers the run
// made before it hold, so the frame needs a new one.
TEST_F(StatementWalkGuardRun, AVertexBufferTheDeviceWillNotMakeIsToldOnceInItalian) {
    Timing_SetClock(nullptr);
    static bool failing = false;
    failing = false;
    const Graphics::RingBufferMaker real = Graphics::SetRingBufferMakerForTests(
        [](PlatGpuBufferKind kind, int32_t bytes, int32_t* status) -> PlatGpuBuffer* {
            if (!failing) return PlatGpu_CreateBuffer(kind, bytes, status);
            *status = kPlatGpuOutOfMemory;
            return nullptr;
        });
    const ProgramRunResult result = Run(
        "INIZIA\nn = 0\nCICLO CONTINUO\naumenta n di 1\nripeti per 4000 * n volte {\n"
        "disegna cerchio --> (X: ripetizione) (Y: 300) (RAGGIO: 40) (COLORE: rosso)\n}\n",
        8, [&](int frames) { failing = frames >= 3 && frames < 6; });
    Graphics::SetRingBufferMakerForTests(real);
    failing = false;
    EXPECT_EQ(result.messages,
              std::vector<std::string>{
                  "Esecuzione fermata! La memoria per disegnare è finita: il programma disegna troppo in un "
                  "fotogramma, molto probabilmente in un ciclo che ha troppi passaggi o non termina mai. Controlla il "
                  "tuo codice e riprova!"});
    EXPECT_EQ(result.lastRoom, "Editor");
}

// A signal that arrives while a loop runs stops the walk at once: the
// program ends through its orderly quit (no ten-second message, no frame
// after it), whichever of the two signals it is. The loop starts in the
// fourth frame of the loop section and shows when it has passed 100; the
// signal comes some thousand readings of the clock after the arming, well
// inside the loop and well before the ten-second limit.
TEST_F(StatementWalkGuardRun, AQuitSignalInTheMiddleOfALoopEndsTheProgram) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        g_signal = signal;
        g_raiseAt = 3000;
        int framesAfterSignal = 0;
        const ProgramRunResult result = Run(
            "INIZIA\nx = 0\nn = 0\nCICLO CONTINUO\naumenta n di 1\nse n = 4 allora\n"
            "ripeti per 1000000000 volte allora\naumenta x di 1\nse x = 100 allora\ndebug \"cento\"\n.\n.\n"
            "debug \"dopo\"\n.\n",
            60, [&](int frames) {
                if (frames == 3) g_armedReadings = 0;
                if (PlatSignal_QuitRequested()) ++framesAfterSignal;
            });
        g_armedReadings = -1;
        EXPECT_TRUE(PlatSignal_QuitRequested());
        EXPECT_EQ(Times(result.messages, "cento"), 1u);
        EXPECT_EQ(Times(result.messages, kLimitMessage), 0u);
        EXPECT_EQ(Times(result.messages, "dopo"), 0u);
        EXPECT_EQ(framesAfterSignal, 0);
        // The run never reached its 60 frames: the quit ended it.
        EXPECT_EQ(result.lastRoom, "");
        PlatSignal_ClearQuit();
    }
}

// The real orvena-run, sent a real signal while it runs a loop of a billion
// passes: it ends well before its loop could, without the ten-second
// message (which would mean it waited for the limit), leaves no temporary
// folder behind, and dies of the signal once it has tidied up.
TEST(OrvenaRunQuitSignal, TheProgramEndsDuringALoopAndTakesItsTemporaryFolderAway) {
    const fs::path dir = fs::temp_directory_path() / ("orvena_run_quit_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "tmp");
    std::ofstream(dir / "programma.txt")
        << "INIZIA\nx = 0\ndebug \"pronto\"\nripeti per 1000000000 volte allora\naumenta x di 1\n.\nCICLO CONTINUO\n";
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            setenv("TMPDIR", (dir / "tmp").c_str(), 1);
            execl(ORVENA_RUN, ORVENA_RUN, (dir / "programma.txt").c_str(), "--frames", "1000", nullptr);
            _exit(127);
        }
        close(out[1]);
        // Wait for the line the program shows just before its loop.
        std::string output;
        char buffer[4096];
        while (output.find("MESSAGE: pronto\n") == std::string::npos) {
            pollfd readable{out[0], POLLIN, 0};
            if (poll(&readable, 1, 120000) <= 0) break;
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            output.append(buffer, size_t(n));
        }
        ASSERT_NE(output.find("MESSAGE: pronto\n"), std::string::npos) << output;
        kill(child, signal);
        // Generous for a loaded machine; the loop alone would run for hours.
        const auto sent = std::chrono::steady_clock::now();
        int status = 0;
        bool ended = false;
        while (std::chrono::steady_clock::now() - sent < std::chrono::seconds(60)) {
            if (waitpid(child, &status, WNOHANG) == child) {
                ended = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!ended) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, size_t(n));
        close(out[0]);
        ASSERT_TRUE(ended) << "still running 60 s after the signal";
        // Tidied up first (no folder is left, below), then ended of the
        // signal, as the one who sent it expects a process to end.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        EXPECT_EQ(output.find("Esecuzione fermata!"), std::string::npos) << output;
        // Neither the save area orvena-run made nor the runtime's own folder.
        for (const fs::directory_entry& left : fs::directory_iterator(dir / "tmp")) ADD_FAILURE() << left.path();
    }
    fs::remove_all(dir);
}

}  // namespace
