// The overlay's windows in whole runs of packed games through the real
// start-up: the FPS window's scrolling plot on a test clock that only the
// steps move, a section's Copy and Paste of its variables as JSON through
// the clipboard, and the Log window's command-line completion.
#include <json-c/json.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/gpu.h"
#include "platform/virtual_keys.h"
#include "runtime/audio/tests/test_wave.h"
#include "runtime/core/timing.h"
#include "runtime/draw/debug_overlay.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/one_sound_chunks.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/input/io_messages.h"
#include "runtime/script/script.h"

namespace {

constexpr int32_t kWidth = 640, kHeight = 480;

int g_steps = 0;

std::vector<uint8_t> ReadFrame() {
    std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 4, 0);
    if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, frame.data())) frame.clear();
    return frame;
}

// ---- The FPS window's plot ---------------------------------------------------------------------

std::atomic<int64_t> g_now{0};
const TimingClock kClock{[] { return g_now.load(); }, [](int64_t us) { g_now += us; }};
std::vector<uint8_t> g_plotEarly, g_plotLate;

void PlotCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    // Open, not minimised, at scale 1 and opaque.
    Call(self, "show_debug_overlay", {RValue(true), RValue(false), RValue(1.0), RValue(1.0)});
}

void PlotStep(CInstance*, CInstance*, CCode*, RValue*) {
    // Every step's work takes 3 ms; the frames are paced a thirtieth of a second apart.
    g_now += 3000;
    switch (++g_steps) {
        case 15: g_plotEarly = ReadFrame(); break;
        case 35:
            g_plotLate = ReadFrame();
            g_NewRoom = ROOM_CHANGE_END_GAME;
            break;
    }
}

// ---- A section's Copy and Paste ---------------------------------------------------------------

// `speed` is drawn as a bar 20 pixels wide per unit. Section "A" holds a
// slider on it, section "B" an integer slider on a second reference to it.
// Copy on A, the game sets 7, Paste on B brings 3 back; then the clipboard
// holds broken JSON and Paste on A changes nothing.
struct CopySeen {
    std::string copied;
    std::vector<uint8_t> before, pasted, badFrame;
    double afterPaste = -1, afterBad = -1;
} g_copy;

constexpr int kCopyX = 316, kPasteX = 378, kHeaderA = 60, kHeaderB = 106;

double Speed(CInstance* self) { return double(Call(self, "variable_instance_get", {RValue(-1.0), Text("speed")})); }

void Click(int x, int y, int step, int at) {
    if (step == at) IO_OnMouseMove(x, y), IO_OnMouseDown(1, x, y);
    if (step == at + 1) IO_OnMouseUp(1, x, y);
}

void CopyCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "variable_instance_set", {RValue(-1.0), Text("speed"), RValue(3.0)});
    Call(self, "dbg_view", {Text("Tune"), RValue(true), RValue(16.0), RValue(24.0), RValue(400.0), RValue(200.0)});
    Call(self, "dbg_section", {Text("A")});
    Call(self, "dbg_slider", {Call(self, "ref_create", {RValue(-1.0), Text("speed")}), RValue(0.0), RValue(10.0)});
    Call(self, "dbg_section", {Text("B")});
    Call(self, "dbg_slider_int", {Call(self, "ref_create", {RValue(-1.0), Text("speed")}), RValue(0.0), RValue(10.0)});
}

void CopyStep(CInstance* self, CInstance*, CCode*, RValue*) {
    const int step = ++g_steps;
    Click(kCopyX, kHeaderA, step, 3);
    Click(kPasteX, kHeaderB, step, 9);
    Click(kPasteX, kHeaderA, step, 15);
    switch (step) {
        case 7:
            g_copy.copied = PlatClipboard_GetText();
            Call(self, "variable_instance_set", {RValue(-1.0), Text("speed"), RValue(7.0)});
            break;
        case 8: g_copy.before = ReadFrame(); break;
        // A release reaches the overlay in the next frame, and what it wrote
        // shows in the frame after that.
        case 14:
            g_copy.afterPaste = Speed(self);
            g_copy.pasted = ReadFrame();
            Call(self, "clipboard_set_text", {Text("{\"speed\": 9, ")});
            break;
        case 20:
            g_copy.afterBad = Speed(self);
            g_copy.badFrame = ReadFrame();
            g_NewRoom = ROOM_CHANGE_END_GAME;
            break;
    }
}

void CopyDraw(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "draw_set_colour", {RValue(double(0x0000FF))});
    Call(self, "draw_rectangle", {RValue(0.0), RValue(300.0), RValue(Speed(self) * 20.0 - 1.0), RValue(319.0), RValue(false)});
}

// ---- The command line's completion --------------------------------------------------------------

// "show_debug_mes" and Tab open the list of names holding it; Enter takes
// the first, the shortest of those beginning with the word; " hi" and Enter
// run the completed line. Then a line naming an object runs with the object,
// and the console's Copy puts the log on the clipboard.
struct CompletionSeen {
    std::vector<uint8_t> listed, closed;
    std::string log, title, copied;
} g_completion;

void Type(const std::string& text) {
    for (char c : text) IO_OnChar(uint32_t(static_cast<unsigned char>(c)));
}

void CompleteCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "show_debug_log", {RValue(true)});
}

void CompleteStep(CInstance*, CInstance*, CCode*, RValue*) {
    switch (++g_steps) {
        case 3: Type("show_debug_mes"); break;
        case 4: IO_OnKeyDown(VK_TAB, false); break;
        case 5: IO_OnKeyUp(VK_TAB); break;
        case 7: g_completion.listed = ReadFrame(); break;
        case 8: IO_OnKeyDown(VK_RETURN, false); break;
        case 9: IO_OnKeyUp(VK_RETURN); break;
        case 12:
            g_completion.closed = ReadFrame();
            Type(" hi");
            break;
        case 13: IO_OnKeyDown(VK_RETURN, false); break;
        case 14: IO_OnKeyUp(VK_RETURN); break;
        // A word naming an asset stands for the asset.
        case 17: Type("object_get_name obj_complete"); break;
        case 18: IO_OnKeyDown(VK_RETURN, false); break;
        case 19: IO_OnKeyUp(VK_RETURN); break;
        case 22:
            g_completion.log = DebugOverlay_LogText();
            g_completion.title = g_DbgOverlayTitle();
            break;
        // The console's Copy button, right of the line: the log on the clipboard.
        case 23: IO_OnMouseMove(533, 442), IO_OnMouseDown(1, 533, 442); break;
        case 24: IO_OnMouseUp(1, 533, 442); break;
        case 27:
            g_completion.copied = PlatClipboard_GetText();
            g_NewRoom = ROOM_CHANGE_END_GAME;
            break;
    }
}

// ---- The audio window ------------------------------------------------------------------------

// A looping square wave with the audio window open: the mixer's last block
// plotted per channel, and the source's row in the table.
// The window opens through audio_debug, or through its bit of the overlay's
// mask (what -audiodebug and the overlay's menu set).
struct AudioSeen {
    bool byBuiltin = true;
    uint32_t mask = 0;
    std::vector<uint8_t> frame;
    std::vector<std::vector<std::string>> table;
} g_audioSeen;

void AudioCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "audio_play_sound", {RValue(0.0), RValue(10.0), RValue(true)});
    if (g_audioSeen.byBuiltin) Call(self, "audio_debug", {RValue(true)});
    else g_RunnerFlags.debugOverlayFlags = 0x40000010u;
}

void AudioStep(CInstance* self, CInstance*, CCode*, RValue*) {
    if (++g_steps < 20) return;
    g_audioSeen.frame = ReadFrame();
    g_audioSeen.table = DbgOverlay_AudioTable();
    g_audioSeen.mask = g_RunnerFlags.debugOverlayFlags;
    Call(self, "audio_debug", {RValue(false)});
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_plot_Create_0", Code_EventAsEntry(PlotCreate), nullptr},
    {"kxl_Object_obj_plot_Step_0", Code_EventAsEntry(PlotStep), nullptr},
    {"kxl_Object_obj_copy_Create_0", Code_EventAsEntry(CopyCreate), nullptr},
    {"kxl_Object_obj_copy_Step_0", Code_EventAsEntry(CopyStep), nullptr},
    {"kxl_Object_obj_copy_Draw_0", Code_EventAsEntry(CopyDraw), nullptr},
    {"kxl_Object_obj_complete_Create_0", Code_EventAsEntry(CompleteCreate), nullptr},
    {"kxl_Object_obj_complete_Step_0", Code_EventAsEntry(CompleteStep), nullptr},
    {"kxl_Object_obj_audio_Create_0", Code_EventAsEntry(AudioCreate), nullptr},
    {"kxl_Object_obj_audio_Step_0", Code_EventAsEntry(AudioStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 9, kNoRecords, kNoRecords, kEntries, nullptr};

class DebugOverlayWindowsRunTest : public ProgramRunTest {
protected:
    DebugOverlayWindowsRunTest() : ProgramRunTest("debug_overlay_windows_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_steps = 0;
        g_copy = CopySeen{};
        g_completion = CompletionSeen{};
        g_audioSeen = AudioSeen{};
        DbgOverlay_Reset();
    }
    void TearDown() override {
        Timing_SetClock(nullptr);
        DbgOverlay_Reset();
        ProgramRunTest::TearDown();
    }
    GameSpec Game(const char* name, const char* object, uint32_t create, uint32_t step, int draw = -1) {
        GameSpec game;
        game.name = name;
        game.windowWidth = kWidth;
        game.windowHeight = kHeight;
        game.room = "rm_overlay";
        game.instances = {InstanceOf(0, 100001)};
        game.objects = {{object, {{0, 0, create}, {3, 0, step}}}};
        if (draw >= 0) game.objects[0].handlers.push_back({8, 0, uint32_t(draw)});
        game.roomSetup = [](RoomRecord& room) { room.width = kWidth, room.height = kHeight; };
        return game;
    }
};

// Where a colour lies in a frame: its bounding box and, per row, its pixels.
struct Found {
    int left = kWidth, top = kHeight, right = -1, bottom = -1;
    std::map<int, std::pair<int, int>> rows;  // y: (leftmost x, rightmost x)
    int count = 0;
};

Found Find(const std::vector<uint8_t>& frame, uint32_t colour, int tolerance, int left = 0, int top = 0,
           int right = kWidth, int bottom = kHeight) {
    Found f;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            if (!NearColour(FramePixel(frame, kWidth, x, y), colour, tolerance)) continue;
            ++f.count;
            f.left = std::min(f.left, x), f.right = std::max(f.right, x);
            f.top = std::min(f.top, y), f.bottom = std::max(f.bottom, y);
            auto [it, fresh] = f.rows.try_emplace(y, x, x);
            if (!fresh) it->second.first = std::min(it->second.first, x), it->second.second = std::max(it->second.second, x);
        }
    return f;
}

TEST_F(DebugOverlayWindowsRunTest, TheFpsWindowsPlotDrawsTheFrameTimeAndScrollsWithTheFrames) {
    g_now = 1000000;
    Timing_SetClock(&kClock);
    ASSERT_EQ(RunGame(PackOneRoomGame(Game("plot", "obj_plot", 0, 1))), 0);
    ASSERT_EQ(g_steps, 35);
    ASSERT_FALSE(g_plotEarly.empty());
    ASSERT_FALSE(g_plotLate.empty());

    constexpr uint32_t kPlotGrey = 0x333333, kLine = 0xB0724C;  // as 0xBBGGRR
    for (const std::vector<uint8_t>* frame : {&g_plotEarly, &g_plotLate}) {
        const Found plot = Find(*frame, kPlotGrey, 2);
        EXPECT_GT(plot.right - plot.left, 400) << "the plot spans the window's width";
        EXPECT_GE(plot.bottom - plot.top, 190) << "and is 200 high";
    }
    const Found plot = Find(g_plotLate, kPlotGrey, 2);
    // The legend's swatch sits in the top corner; the line below it.
    const int below = plot.top + 40;
    const Found early = Find(g_plotEarly, kLine, 10, plot.left, below, plot.right + 1, plot.bottom + 1);
    const Found late = Find(g_plotLate, kLine, 10, plot.left, below, plot.right + 1, plot.bottom + 1);
    ASSERT_EQ(early.rows.size(), 1u) << "a level line: every frame took 3 ms";
    ASSERT_EQ(late.rows.size(), 1u);
    EXPECT_EQ(early.top, late.top) << "the frame time keeps its height";
    // 3 ms on a scale of 10 ms: three tenths of the way up the plot area.
    const int height = plot.bottom - plot.top;
    EXPECT_GT(late.top, plot.top + height / 2);
    EXPECT_LT(late.top, plot.bottom - height / 5);
    // The newest point stays at the right edge while the line's start moves
    // left by the 20 frames' time (a third of a second at 60 frames a second,
    // 1/30 of the 10 s shown).
    EXPECT_EQ(early.right, late.right);
    EXPECT_GT(early.right - early.left, 3);
    EXPECT_GT(early.left - late.left, (plot.right - plot.left) / 60) << early.left << " then " << late.left;
    // Over the title line, the timing bar: the last frame's 3 ms "Update" in
    // red from the bar's start, of the fifteenth of a second it spans, with
    // white marks at 0, 1/60, 1/30, 1/20 and 1/15 second (the window's close
    // box lies further right).
    const Found update = Find(g_plotLate, 0x0000FF, 40, 0, 0, kWidth, plot.top);
    ASSERT_GT(update.count, 0);
    EXPECT_LE(update.bottom - update.top, 14) << "one text line high";
    const int row = update.top + 1;
    auto white = [&](int x) { return FramePixel(g_plotLate, kWidth, x, row) == 0xFFFFFF; };
    int marks = 0, firstMark = -1, lastMark = -1;
    for (int x = update.left - 3; x < plot.right - 25; ++x) {
        if (!white(x)) continue;
        if (firstMark < 0) firstMark = x;
        marks += !white(x + 1);
        lastMark = x;
    }
    EXPECT_EQ(marks, 5);
    ASSERT_GT(lastMark, firstMark);
    const double red = update.rows.at(row).second - firstMark + 1;
    EXPECT_NEAR(red, (lastMark - firstMark) * 3000.0 / 66666.664, 1.5) << "3 ms of the span";
}

// The width of the bar the game draws from (0, 300): its red pixels on row 310.
int BarWidth(const std::vector<uint8_t>& frame) {
    int width = 0;
    for (int x = 0; x < kWidth; ++x) width += NearColour(FramePixel(frame, kWidth, x, 310), 0x0000FF, 8);
    return width;
}

TEST_F(DebugOverlayWindowsRunTest, ASectionsCopyPutsItsValuesOnTheClipboardAndAPasteWritesThemBack) {
    ASSERT_EQ(RunGame(PackOneRoomGame(Game("copy", "obj_copy", 2, 3, 4))), 0);
    ASSERT_EQ(g_steps, 20);
    // Copy gave one key, the reference's name, with the value at the time.
    json_object* copied = json_tokener_parse(g_copy.copied.c_str());
    ASSERT_NE(copied, nullptr) << g_copy.copied;
    ASSERT_TRUE(json_object_is_type(copied, json_type_object)) << g_copy.copied;
    EXPECT_EQ(json_object_object_length(copied), 1) << g_copy.copied;
    json_object* speed = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(copied, "speed", &speed)) << g_copy.copied;
    EXPECT_EQ(json_object_get_double(speed), 3.0);
    json_object_put(copied);
    EXPECT_NE(g_copy.copied.find('\n'), std::string::npos) << "pretty-printed";
    // The bar as the game drew it: 7, back to 3 by Paste on the other section,
    // and still 3 after a Paste of text that is no JSON.
    EXPECT_EQ(BarWidth(g_copy.before), 140);
    EXPECT_EQ(g_copy.afterPaste, 3.0);
    EXPECT_EQ(BarWidth(g_copy.pasted), 60);
    EXPECT_EQ(g_copy.afterBad, 3.0);
    EXPECT_EQ(BarWidth(g_copy.badFrame), 60);
}

TEST_F(DebugOverlayWindowsRunTest, TabCompletesTheCommandLinesWordFromTheNamesThatHoldIt) {
    DebugOverlay_ClearLog();
    ASSERT_EQ(RunGame(PackOneRoomGame(Game("complete", "obj_complete", 5, 6))), 0);
    ASSERT_EQ(g_steps, 27);
    ASSERT_FALSE(g_completion.listed.empty());
    ASSERT_FALSE(g_completion.closed.empty());
    // The list hangs below the console's command line, at the window's foot,
    // while it is open, and is gone once the name is in.
    int changed = 0;
    for (int y = kHeight - 22; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            changed += FramePixel(g_completion.listed, kWidth, x, y) != FramePixel(g_completion.closed, kWidth, x, y);
    EXPECT_GT(changed, 300);
    const std::string echoed = ">show_debug_message hi\n";
    const size_t at = g_completion.log.find(echoed);
    ASSERT_NE(at, std::string::npos) << g_completion.log;
    EXPECT_EQ(g_completion.log.substr(at + echoed.size(), 3), "hi\n") << g_completion.log;
    EXPECT_EQ(g_completion.log.find(">show_debug_mes\n"), std::string::npos) << "the word was never run unfinished";
    EXPECT_NE(g_completion.log.find(">object_get_name obj_complete\nobj_complete\n"), std::string::npos)
        << g_completion.log;
    EXPECT_NE(g_completion.copied.find(">show_debug_message hi\nhi\n"), std::string::npos) << g_completion.copied;
    EXPECT_EQ(g_completion.copied.substr(0, 60), DebugOverlay_LogText().substr(0, 60)) << "the whole log";
    // The menu bar's right: the runtime's version, the game's and its name.
    EXPECT_EQ(g_completion.title, "Tessaron v1.0.0.0 - v0.0.0.0 complete");
}

TEST_F(DebugOverlayWindowsRunTest, TheAudioWindowPlotsTheMixersOutputAndListsThePlayingSource) {
    GameSpec game = Game("audio_window", "obj_audio", 7, 8);
    // A square wave of a quarter of full scale, 60 samples a half period.
    std::vector<uint8_t> wave =
        TestWave(1, 48000, 48000, [](uint32_t i) { return int16_t((i / 60) % 2 ? 8192 : -8192); });
    game.extraChunks = [&](FormWriter& writer) { PackOneSound(writer, "snd_square.wav", wave); };
    for (bool byBuiltin : {true, false}) {
        SCOPED_TRACE(byBuiltin ? "audio_debug" : "the mask's audio bit");
        g_steps = 0;
        g_audioSeen = AudioSeen{};
        g_audioSeen.byBuiltin = byBuiltin;
        DbgOverlay_Reset();
        ASSERT_EQ(RunGame(PackOneRoomGame(game)), 0);
        ASSERT_EQ(g_steps, 20);
        ASSERT_FALSE(g_audioSeen.frame.empty());
        EXPECT_EQ(g_audioSeen.mask, 0x40000010u) << "one mask for the builtin, the menu and the window";

        ASSERT_EQ(g_audioSeen.table.size(), 2u) << "the header and the one source";
        EXPECT_EQ(g_audioSeen.table[0][2], "numProcessed");
        const std::vector<std::string>& row = g_audioSeen.table[1];
        ASSERT_EQ(row.size(), 8u);
        EXPECT_EQ(row[5], "snd_square.wav");
        EXPECT_EQ(row[6].size(), 8u) << "the play position in eight hex digits";
        EXPECT_EQ(row[4], "65535") << "full gain";
        // The channels' lines (the plots' first two colours) inside the window.
        const int first = Find(g_audioSeen.frame, 0xB0724C, 12).count;
        const int second = Find(g_audioSeen.frame, 0x5284DD, 12).count;
        EXPECT_GT(first + second, 100) << first << " and " << second;
    }
}

}  // namespace
