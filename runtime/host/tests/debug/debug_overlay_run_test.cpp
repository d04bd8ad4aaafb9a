// A whole run of a packed game that opens the debug overlay and builds a
// panel watching one of its instance's variables: the panel shows in the
// presented frame where the script put it, over the room, and its
// reference reads the variable as the game changes it. A sprite view shows
// the frame its references name, in the sprite's own pixels.
#include <json-c/json.h>

#include <string>
#include <vector>

#include "platform/gpu.h"
#include "platform/virtual_keys.h"
#include "runtime/audio/tests/test_wave.h"
#include "runtime/draw/debug_overlay.h"
#include "runtime/draw/debug_text.h"
#include "runtime/draw/debug_timing.h"
#include "runtime/gfx/builtin_images.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/gfx/texture_loader.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/one_sound_chunks.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/input/io_messages.h"
#include "runtime/script/script.h"
#include "runtime/script/vm_exec.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_sprites.h"

namespace {

constexpr int32_t kWidth = 256, kHeight = 192;

struct Seen {
    int steps = 0;
    int32_t node = -1;
    std::vector<uint8_t> frame;
    double watched = -1;
} g_seen;

void PanelCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "variable_instance_set", {RValue(-1.0), Text("hp"), RValue(42.0)});
    // The control builtins open the overlay themselves, with no FPS window.
    Call(self, "dbg_view", {Text("Stats"), RValue(true), RValue(16.0), RValue(24.0), RValue(160.0), RValue(100.0)});
    Call(self, "dbg_section", {Text("Player")});
    RValue ref = Call(self, "ref_create", {RValue(-1.0), Text("hp")});
    g_seen.node = int32_t(uint32_t(ref.v64));
    Call(self, "dbg_watch", {ref, Text("Health")});
    Call(self, "dbg_text", {Text("Score")});
}

void PanelStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_seen.steps;
    Call(self, "variable_instance_set", {RValue(-1.0), Text("hp"), RValue(double(40 + g_seen.steps))});
    if (g_seen.steps == 3) {
        g_seen.frame.assign(size_t(kWidth) * kHeight * 4, 0);
        if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, g_seen.frame.data())) g_seen.frame.clear();
        RValue value;
        if (DebugRef_Read(g_seen.node, &value)) g_seen.watched = double(value);
        g_NewRoom = ROOM_CHANGE_END_GAME;
    }
}

// A panel whose only control is a text input bound to `name`, in the
// widget column below the "Default" section's header: a click on the input
// and three typed letters change the variable.
std::string g_typedName;

void InputCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "variable_instance_set", {RValue(-1.0), Text("name"), Text("")});
    Call(self, "show_debug_overlay", {RValue(true)});
    Call(self, "dbg_view", {Text("Who"), RValue(true), RValue(16.0), RValue(24.0), RValue(200.0), RValue(100.0)});
    Call(self, "dbg_text_input", {Call(self, "ref_create", {RValue(-1.0), Text("name")}), Text("Name")});
}

void InputStep(CInstance* self, CInstance*, CCode*, RValue*) {
    switch (++g_seen.steps) {
        case 2: IO_OnMouseMove(150, 83); IO_OnMouseDown(1, 150, 83); break;
        case 3: IO_OnMouseUp(1, 150, 83); break;
        case 5: for (char c : std::string("Ada")) IO_OnChar(uint32_t(c)); break;
        case 8:
            g_typedName = Call(self, "variable_instance_get", {RValue(-1.0), Text("name")}).CStrOrEmpty();
            g_NewRoom = ROOM_CHANGE_END_GAME;
            break;
    }
}

// A view holding the sprite preview of `spr` at frame `frm`; the frame is
// read back with frame 1 named, then again after the game names frame 0.
std::vector<uint8_t> g_secondFrame;

void PreviewCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "variable_instance_set", {RValue(-1.0), Text("spr"), RValue(0.0)});
    Call(self, "variable_instance_set", {RValue(-1.0), Text("frm"), RValue(1.0)});
    Call(self, "show_debug_overlay", {RValue(true)});
    Call(self, "dbg_view", {Text("Look"), RValue(true), RValue(16.0), RValue(24.0), RValue(160.0), RValue(120.0)});
    Call(self, "dbg_sprite",
         {Call(self, "ref_create", {RValue(-1.0), Text("spr")}), Call(self, "ref_create", {RValue(-1.0), Text("frm")}),
          Text("Hero")});
}

void PreviewStep(CInstance* self, CInstance*, CCode*, RValue*) {
    auto read = [](std::vector<uint8_t>& into) {
        into.assign(size_t(kWidth) * kHeight * 4, 0);
        if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, into.data())) into.clear();
    };
    switch (++g_seen.steps) {
    case 3:
        read(g_seen.frame);
        Call(self, "variable_instance_set", {RValue(-1.0), Text("frm"), RValue(0.0)});
        break;
    case 5:
        read(g_secondFrame);
        g_NewRoom = ROOM_CHANGE_END_GAME;
        break;
    }
}

// The audio diagnostics: a looping sound and an emitter, the frame before
// the audio window is asked for, with it, and with the sync-group lines.
struct AudioSeen {
    std::vector<uint8_t> before, window, syncLines;
    std::vector<std::string> windowTexts, syncTexts;
} g_audio;

void AudioCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "audio_play_sound", {RValue(0.0), RValue(10.0), RValue(true)});
    Call(self, "audio_emitter_create", {});
}

void AudioStep(CInstance* self, CInstance*, CCode*, RValue*) {
    auto read = [](std::vector<uint8_t>& into) {
        into.assign(size_t(kWidth) * kHeight * 4, 0);
        if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, into.data())) into.clear();
    };
    switch (++g_seen.steps) {
    case 2:
        read(g_audio.before);
        Call(self, "audio_debug", {RValue(true)});
        break;
    case 4:
        read(g_audio.window);
        g_audio.windowTexts = DbgOverlay_AudioTexts();
        Call(self, "audio_sync_group_debug", {RValue(7.0)});
        break;
    case 6:
        read(g_audio.syncLines);
        g_audio.syncTexts = DbgOverlay_AudioTexts();
        Call(self, "audio_debug", {RValue(false)});
        g_NewRoom = ROOM_CHANGE_END_GAME;
        break;
    }
}

// texturegroup_set_mode's debug switch: the texture groups' lines over the room,
// with the overlay itself closed.
void GroupsCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "texturegroup_set_mode", {RValue(false), RValue(true)});
}

// The debug font's primitives from a draw event: "ABC" outlined in red at
// (40.6, 20), and the font image itself at (0, 64) as the reference its
// glyph rectangles index.
constexpr float kTextX = 40.6f, kTextY = 20.0f;
constexpr int32_t kFontTop = 64;
int32_t g_textWidth = -1, g_tabWidth = -1;

void TextDraw(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "draw_clear", {RValue(0.0)});
    int32_t font = GR_Texture_Create_From_Native(BuiltinImage_Decode(kBuiltinImageDebugFont), 256, 128);
    GR_Texture_Draw(font, 0, 0, 0, float(kFontTop), 1, 1, 0, 0xFFFFFF, 1.0);
    Graphics::Flush();
    GR_Texture_Free(font);
    DebugOverlay_Begin2D();
    g_textWidth = Debug_DrawTextOutlined(kTextX, kTextY, 0xFF0000FFu, 0xFFFFFFFFu, "%s", "ABC");
    Debug_DrawRect(200, 10, 8, 4, 0xFF00FF00u);
    g_tabWidth = Debug_DrawText(10.7f, 40.0f, 1.0f, 1.0f, 0xFFFFFFFFu, "Hi\tA", 100);
    DebugOverlay_End2D();
}

void TextStep(CInstance*, CInstance*, CCode*, RValue*) {
    if (++g_seen.steps < 3) return;
    g_seen.frame.assign(size_t(kWidth) * kHeight * 4, 0);
    if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, g_seen.frame.data())) g_seen.frame.clear();
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

// The overlay's own frame: its menu bar, the FPS window show_debug_overlay
// opens and the Log window with a line of show_debug_message. Frame 3 is read
// with the overlay open, frame 6 after show_debug_overlay(false) with the Log
// window still open.
std::vector<uint8_t> g_closedFrame;
std::string g_logText;
bool g_openAfterClose = true;

void MenuCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "show_debug_overlay", {RValue(true)});
    Call(self, "show_debug_log", {RValue(true)});
    Call(self, "show_debug_message", {Text("hello overlay")});
}

void MenuStep(CInstance* self, CInstance*, CCode*, RValue*) {
    auto read = [](std::vector<uint8_t>& into) {
        into.assign(size_t(kWidth) * kHeight * 4, 0);
        if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, into.data())) into.clear();
    };
    switch (++g_seen.steps) {
    case 3:
        read(g_seen.frame);
        g_logText = DebugOverlay_LogText();
        Call(self, "show_debug_overlay", {RValue(false)});
        g_openAfterClose = Call(self, "is_debug_overlay_open", {}).val != 0;
        break;
    case 6:
        read(g_closedFrame);
        g_NewRoom = ROOM_CHANGE_END_GAME;
        break;
    }
}

// Only the step event: the overlay comes from the command line's -debug.
// Frame 2 is read before the FPS window shows (its first five open frames
// draw nothing), frame 8 after.
std::vector<uint8_t> g_earlyFrame;

void PlainStep(CInstance*, CInstance*, CCode*, RValue*) {
    if (++g_seen.steps == 2) {
        g_earlyFrame.assign(size_t(kWidth) * kHeight * 4, 0);
        if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, g_earlyFrame.data())) g_earlyFrame.clear();
    }
    if (g_seen.steps < 8) return;
    g_seen.frame.assign(size_t(kWidth) * kHeight * 4, 0);
    if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, g_seen.frame.data())) g_seen.frame.clear();
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

// A panel with one button below the "Default" section's header, clicked in
// steps 2 and 3: its function runs
// once, queued from the overlay's drawing to the next asynchronous pass,
// with the number 0 for its argument.
std::vector<std::string> g_buttonCalls;

RValue& ButtonPressed(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    std::string argument = "(none)";
    if (argc >= 1) argument = args[0]->Kind() == VALUE_NUMBER ? std::to_string(int(args[0]->val)) : "(not a number)";
    g_buttonCalls.push_back("after step " + std::to_string(g_seen.steps) + ": " + argument);
    return result;
}

void ButtonCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "show_debug_overlay", {RValue(true)});
    Call(self, "dbg_view", {Text("Do"), RValue(true), RValue(16.0), RValue(24.0), RValue(200.0), RValue(100.0)});
    RValue pressed;
    VM_CreateScriptRef(&pressed, ButtonPressed, self);
    Call(self, "dbg_button", {Text("Go"), pressed});
}

void ButtonStep(CInstance*, CInstance*, CCode*, RValue*) {
    switch (++g_seen.steps) {
        case 2: IO_OnMouseMove(60, 86); IO_OnMouseDown(1, 60, 86); break;
        case 3: IO_OnMouseUp(1, 60, 86); break;
        case 8: g_NewRoom = ROOM_CHANGE_END_GAME; break;
    }
}

// The same click, watched from the call: it comes in a later overlay frame
// than the release, and never while the overlay draws.
struct PressSeen {
    int calls = 0;
    double argument = -1;
    // Overlay frames completed at the call, and at step 3 (the release).
    uint32_t framesAtCall = 0, framesAtRelease = 0;
    bool calledWhileDrawing = true;
} g_press;

RValue& Pressed(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    ++g_press.calls;
    g_press.framesAtCall = DbgTiming_FrameCount();
    g_press.calledWhileDrawing = DbgOverlay_IsDrawing();
    if (argc >= 1) g_press.argument = double(*args[0]);
    return result;
}

void PressCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "dbg_view", {Text("Act"), RValue(true), RValue(16.0), RValue(24.0), RValue(200.0), RValue(100.0)});
    RValue function;
    VM_CreateScriptRef(&function, Pressed, self);
    Call(self, "dbg_button", {Text("Go"), function});
}

void PressStep(CInstance*, CInstance*, CCode*, RValue*) {
    switch (++g_seen.steps) {
        case 2: IO_OnMouseMove(60, 86); IO_OnMouseDown(1, 60, 86); break;
        case 3:
            IO_OnMouseUp(1, 60, 86);
            g_press.framesAtRelease = DbgTiming_FrameCount();
            break;
        case 8: g_NewRoom = ROOM_CHANGE_END_GAME; break;
    }
}

// The Log window's command line: a builtin run with a quoted two-word
// argument, then a word that names nothing.
std::string g_consoleLog;

void ConsoleCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "show_debug_log", {RValue(true)});
}

void ConsoleStep(CInstance*, CInstance*, CCode*, RValue*) {
    auto type = [](const std::string& text) {
        for (char c : text) IO_OnChar(uint32_t(static_cast<unsigned char>(c)));
    };
    switch (++g_seen.steps) {
        case 3: type("show_debug_message \"two words\""); break;
        case 4: IO_OnKeyDown(VK_RETURN, false); break;
        case 5: IO_OnKeyUp(VK_RETURN); break;
        // The line takes the keyboard again in the frames after it ran.
        case 9: type("nothing_here"); break;
        case 10: IO_OnKeyDown(VK_RETURN, false); break;
        case 11: IO_OnKeyUp(VK_RETURN); break;
        case 14:
            g_consoleLog = DebugOverlay_LogText();
            g_NewRoom = ROOM_CHANGE_END_GAME;
            break;
    }
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_panel_Create_0", Code_EventAsEntry(PanelCreate), nullptr},
    {"kxl_Object_obj_panel_Step_0", Code_EventAsEntry(PanelStep), nullptr},
    {"kxl_Object_obj_input_Create_0", Code_EventAsEntry(InputCreate), nullptr},
    {"kxl_Object_obj_input_Step_0", Code_EventAsEntry(InputStep), nullptr},
    {"kxl_Object_obj_preview_Create_0", Code_EventAsEntry(PreviewCreate), nullptr},
    {"kxl_Object_obj_preview_Step_0", Code_EventAsEntry(PreviewStep), nullptr},
    {"kxl_Object_obj_audio_Create_0", Code_EventAsEntry(AudioCreate), nullptr},
    {"kxl_Object_obj_audio_Step_0", Code_EventAsEntry(AudioStep), nullptr},
    {"kxl_Object_obj_groups_Create_0", Code_EventAsEntry(GroupsCreate), nullptr},
    {"kxl_Object_obj_text_Step_0", Code_EventAsEntry(TextStep), nullptr},
    {"kxl_Object_obj_text_Draw_0", Code_EventAsEntry(TextDraw), nullptr},
    {"kxl_Object_obj_menu_Create_0", Code_EventAsEntry(MenuCreate), nullptr},
    {"kxl_Object_obj_menu_Step_0", Code_EventAsEntry(MenuStep), nullptr},
    {"kxl_Object_obj_plain_Step_0", Code_EventAsEntry(PlainStep), nullptr},
    {"kxl_Object_obj_button_Create_0", Code_EventAsEntry(ButtonCreate), nullptr},
    {"kxl_Object_obj_button_Step_0", Code_EventAsEntry(ButtonStep), nullptr},
    {"kxl_Object_obj_press_Create_0", Code_EventAsEntry(PressCreate), nullptr},
    {"kxl_Object_obj_press_Step_0", Code_EventAsEntry(PressStep), nullptr},
    {"kxl_Object_obj_console_Create_0", Code_EventAsEntry(ConsoleCreate), nullptr},
    {"kxl_Object_obj_console_Step_0", Code_EventAsEntry(ConsoleStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 20, kNoRecords, kNoRecords, kEntries, nullptr};

constexpr uint32_t kRoomColour = 0x00C000;  // green, as 0xBBGGRR

// Pixels of a frame's rectangle that are not the room's colour.
int NotRoom(const std::vector<uint8_t>& frame, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) count += !NearColour(FramePixel(frame, kWidth, x, y), kRoomColour, 24);
    return count;
}

class DebugOverlayRunTest : public ProgramRunTest {
protected:
    DebugOverlayRunTest() : ProgramRunTest("debug_overlay_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
        g_secondFrame.clear();
        g_audio = AudioSeen{};
        g_buttonCalls.clear();
        DbgOverlay_Reset();
    }
    void TearDown() override {
        TextureLoadManager::g_Debug = false;
        DbgOverlay_Reset();
        ProgramRunTest::TearDown();
    }
    static const uint8_t* At(int x, int y) { return &g_seen.frame[(size_t(y) * kWidth + size_t(x)) * 4]; }
};

TEST_F(DebugOverlayRunTest, APanelOfTheGameShowsOverTheRoomWhereItWasPut) {
    GameSpec game;
    game.name = "panel";
    game.windowWidth = kWidth;
    game.windowHeight = kHeight;
    game.room = "rm_panel";
    game.instances = {InstanceOf(0, 100001)};
    game.objects = {{"obj_panel", {{0, 0, 0}, {3, 0, 1}}}};
    EXPECT_EQ(RunGame(PackOneRoomGame(game)), 0);

    ASSERT_EQ(g_seen.steps, 3);
    ASSERT_FALSE(g_seen.frame.empty());
    EXPECT_EQ(g_seen.watched, 43) << "the reference reads the variable as it is now";
    // The room's colour fills the window outside the panel.
    const uint8_t* room = At(kWidth - 4, kHeight - 4);
    auto differs = [&](int x, int y) {
        const uint8_t* p = At(x, y);
        return std::abs(p[0] - room[0]) + std::abs(p[1] - room[1]) + std::abs(p[2] - room[2]) > 24;
    };
    int inside = 0, outside = 0;
    for (int y = 26; y < 122; ++y)
        for (int x = 18; x < 174; ++x) inside += differs(x, y);
    // Below the menu bar (19 pixels high).
    for (int y = 20; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (x < 14 || x > 178 || y < 22 || y > 126) outside += differs(x, y);
    EXPECT_GT(inside, (156 * 96) / 2) << "the panel covers its rectangle";
    EXPECT_EQ(outside, 0) << "nothing of the overlay outside the panel and the menu bar";
    int bar = 0;
    for (int x = 0; x < kWidth; ++x) bar += differs(x, 2);
    EXPECT_GT(bar, kWidth * 9 / 10) << "the menu bar";
    // The game's end takes its panel and references with it: they pointed at
    // objects the end frees, and a next game starts with no overlay.
    EXPECT_TRUE(DbgOverlay_Views().empty());
    EXPECT_EQ(DebugRef_Count(), 0);
}

TEST_F(DebugOverlayRunTest, AClickedButtonsFunctionRunsOnceInALaterFramesAsynchronousPass) {
    GameSpec game;
    game.name = "button";
    game.windowWidth = kWidth;
    game.windowHeight = kHeight;
    game.room = "rm_button";
    game.instances = {InstanceOf(0, 100001)};
    game.objects = {{"obj_button", {{0, 0, 14}, {3, 0, 15}}}};
    EXPECT_EQ(RunGame(PackOneRoomGame(game)), 0);
    ASSERT_EQ(g_buttonCalls.size(), 1u);
    // Pressed when released in step 3's frame; called after a later step, with 0.
    const std::string& call = g_buttonCalls[0];
    EXPECT_EQ(call.substr(call.find(':')), ": 0");
    EXPECT_GE(std::stoi(call.substr(11)), 4) << call;
}

TEST_F(DebugOverlayRunTest, TypingIntoATextInputChangesItsVariable) {
    GameSpec game;
    game.name = "input";
    game.windowWidth = kWidth;
    game.windowHeight = kHeight;
    game.room = "rm_input";
    game.instances = {InstanceOf(0, 100001)};
    game.objects = {{"obj_input", {{0, 0, 2}, {3, 0, 3}}}};
    EXPECT_EQ(RunGame(PackOneRoomGame(game)), 0);
    EXPECT_EQ(g_typedName, "Ada");
}

// The pixels of a colour in the rectangle [left, right) x [top, bottom) of a frame.
int CountColour(const std::vector<uint8_t>& frame, uint32_t colour, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) count += NearColour(FramePixel(frame, kWidth, x, y), colour, 24);
    return count;
}

TEST_F(DebugOverlayRunTest, ASpriteViewDrawsTheFrameItsReferenceNames) {
    constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00;
    PutPng("red.png", SolidPng(16, 16, kRed));
    PutPng("green.png", SolidPng(16, 16, kGreen));
    GameHeader header = WindowHeader("preview", kWidth, kHeight);
    RoomRecord room = PlainRoom("rm_preview", kWidth, kHeight, 0);
    room.instances = {InstanceOf(0, 100001)};
    std::vector<RoomRecord> rooms{room};
    std::vector<ObjectSource> objects{ObjectFromSpec({"obj_preview", {{0, 0, 4}, {3, 0, 5}}})};
    ManifestPack pack;
    BeginPack(pack, RunDir(), header, objects, rooms);
    json_object* sprites = json_tokener_parse(R"([{"name": "spr_hero", "frames": ["red.png", "green.png"]}])");
    Manifest_PackSprites(sprites, pack);
    json_object_put(sprites);
    Pack_TPAG(pack.writer, pack.entries);
    Pack_TXTR(pack.writer, pack.pages);
    ASSERT_EQ(RunGame(WriteGame(pack.writer.Finish(), "preview.win")), 0);

    ASSERT_EQ(g_seen.steps, 5);
    ASSERT_EQ(g_seen.frame.size(), size_t(kWidth) * kHeight * 4) << "the window's frame could not be read";
    ASSERT_EQ(g_secondFrame.size(), g_seen.frame.size());
    // The view spans (16, 24) to (176, 144); no instance draws the sprite.
    EXPECT_GE(CountColour(g_seen.frame, kGreen, 16, 24, 176, 144), 14 * 14) << "frame 1 shows in the view";
    EXPECT_EQ(CountColour(g_seen.frame, kRed, 0, 0, kWidth, kHeight), 0) << "frame 0 is not shown";
    EXPECT_EQ(CountColour(g_seen.frame, kGreen, 0, 0, kWidth, kHeight),
              CountColour(g_seen.frame, kGreen, 16, 24, 176, 144))
        << "nothing of the sprite outside the view";
    EXPECT_GE(CountColour(g_secondFrame, kRed, 16, 24, 176, 144), 14 * 14) << "the view follows its frame reference";
    EXPECT_EQ(CountColour(g_secondFrame, kGreen, 0, 0, kWidth, kHeight), 0);
}

TEST_F(DebugOverlayRunTest, OutlinedDebugTextShowsEachGlyphOfTheFontWhereThePenPutsIt) {
    GameSpec game;
    game.name = "text";
    game.windowWidth = kWidth;
    game.windowHeight = kHeight;
    game.room = "rm_text";
    game.instances = {InstanceOf(0, 100001)};
    game.objects = {{"obj_text", {{3, 0, 9}, {8, 0, 10}}}};
    game.roomSetup = [](RoomRecord& room) { room.width = kWidth, room.height = kHeight; };
    EXPECT_EQ(RunGame(PackOneRoomGame(game)), 0);
    ASSERT_GE(g_seen.steps, 3);
    ASSERT_FALSE(g_seen.frame.empty());
    const uint32_t white = 0xFFFFFF, red = 0x0000FF;
    // The pen starts at the whole pixel (40, 20) and moves by each glyph's width.
    int32_t pen = 40, width = 0;
    int glyphPixels = 0, outlinePixels = 0;
    for (char c : std::string("ABC")) {
        DebugGlyph g;
        ASSERT_TRUE(BuiltinImage_DebugGlyph(c, &g));
        for (int32_t y = 0; y < g.height; ++y)
            for (int32_t x = 0; x < g.width; ++x) {
                const uint32_t reference = FramePixel(g_seen.frame, kWidth, g.x + x, kFontTop + g.y + y);
                const uint32_t seen = FramePixel(g_seen.frame, kWidth, pen + x, int32_t(kTextY) + y);
                if (reference == white) {
                    ++glyphPixels;
                    EXPECT_EQ(seen, white) << c << " at " << x << ", " << y;
                } else if (NearColour(seen, red, 8)) {
                    ++outlinePixels;
                }
            }
        pen += g.width;
        width += g.width;
    }
    EXPECT_GT(glyphPixels, 60);
    EXPECT_GT(outlinePixels, 20) << "the red outline shows around the glyphs";
    // The width counts from the unrounded x: 40 + width - 40.6, truncated, plus 2.
    EXPECT_EQ(g_textWidth, width - 1 + 2);
    // Nothing of the text left of its pen or past its end, outline aside.
    for (int32_t y = 0; y < 40; ++y) {
        EXPECT_EQ(FramePixel(g_seen.frame, kWidth, 38, y), 0u) << y;
        EXPECT_EQ(FramePixel(g_seen.frame, kWidth, pen + 2, y), 0u) << y;
    }
    // "Hi", a tab and "A" from (10.7, 40): H from x 10, the tab to 64, A there.
    DebugGlyph a;
    ASSERT_TRUE(BuiltinImage_DebugGlyph('A', &a));
    int mismatched = 0, lit = 0;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x) {
            const bool reference = FramePixel(g_seen.frame, kWidth, a.x + x, kFontTop + a.y + y) == white;
            lit += reference;
            mismatched += reference != (FramePixel(g_seen.frame, kWidth, 64 + x, 40 + y) == white);
        }
    EXPECT_GT(lit, 20);
    EXPECT_EQ(mismatched, 0);
    EXPECT_EQ(g_tabWidth, int32_t(64 + a.width - 10.7f));
    EXPECT_EQ(FramePixel(g_seen.frame, kWidth, 9, 46), 0u) << "nothing left of the truncated pen";
    EXPECT_EQ(FramePixel(g_seen.frame, kWidth, 203, 12), 0x00FF00u) << "the rectangle";
    EXPECT_EQ(FramePixel(g_seen.frame, kWidth, 203, 15), 0u);
}

TEST_F(DebugOverlayRunTest, TheMenuBarAndTheWindowsShowAndTheLogKeepsDrawingWhenTheOverlayCloses) {
    GameSpec game;
    game.name = "menu";
    game.windowWidth = kWidth;
    game.windowHeight = kHeight;
    game.room = "rm_menu";
    game.instances = {InstanceOf(0, 100001)};
    game.objects = {{"obj_menu", {{0, 0, 11}, {3, 0, 12}}}};
    game.roomSetup = [](RoomRecord& room) {
        room.width = kWidth, room.height = kHeight;
        room.colour = kRoomColour, room.showColour = true;
    };
    DebugOverlay_ClearLog();
    EXPECT_EQ(RunGame(PackOneRoomGame(game)), 0);
    ASSERT_GE(g_seen.steps, 6);
    ASSERT_FALSE(g_seen.frame.empty());
    ASSERT_FALSE(g_closedFrame.empty());
    // The menu bar spans the top of the window in one colour that is not the room's.
    const uint32_t bar = FramePixel(g_seen.frame, kWidth, kWidth - 2, 2);
    EXPECT_FALSE(NearColour(bar, kRoomColour, 24));
    int barPixels = 0;
    for (int x = 0; x < kWidth; ++x) barPixels += FramePixel(g_seen.frame, kWidth, x, 1) == bar;
    EXPECT_GT(barPixels, kWidth * 9 / 10);
    // Below it the windows (the FPS title bar, the console) cover part of the room.
    EXPECT_GT(NotRoom(g_seen.frame, 0, 24, kWidth, kHeight), 2000);
    EXPECT_NE(g_logText.find("hello overlay\n"), std::string::npos) << g_logText;
    // Closing the overlay leaves the Log window's bit: the bar and the console stay.
    EXPECT_FALSE(g_openAfterClose);
    EXPECT_EQ(FramePixel(g_closedFrame, kWidth, kWidth - 2, 2), bar);
    EXPECT_GT(NotRoom(g_closedFrame, 0, 24, kWidth, kHeight), 2000);
    EXPECT_EQ(g_RunnerFlags.debugOverlayFlags & 0x4u, 0x4u);
}

TEST_F(DebugOverlayRunTest, StartedWithDebugTheOverlayShowsItsMenuBarAndFpsWindow) {
    GameSpec game;
    game.name = "plain";
    game.windowWidth = kWidth;
    game.windowHeight = kHeight;
    game.room = "rm_plain";
    game.instances = {InstanceOf(0, 100001)};
    game.objects = {{"obj_plain", {{3, 0, 13}}}};
    game.roomSetup = [](RoomRecord& room) {
        room.width = kWidth, room.height = kHeight;
        room.colour = kRoomColour, room.showColour = true;
    };
    g_earlyFrame.clear();
    EXPECT_EQ(RunArguments({"-debug", "-game", PackOneRoomGame(game)}), 0);
    ASSERT_FALSE(g_seen.frame.empty());
    ASSERT_FALSE(g_earlyFrame.empty());
    EXPECT_EQ(NotRoom(g_earlyFrame, 0, 24, kWidth, kHeight), 0) << "the menu bar alone at first";
    const uint32_t bar = FramePixel(g_seen.frame, kWidth, kWidth - 2, 2);
    EXPECT_FALSE(NearColour(bar, kRoomColour, 24));
    // The FPS window, collapsed to its title bar, sits below the menu bar; the
    // rest of the room shows.
    const int covered = NotRoom(g_seen.frame, 0, 24, kWidth, kHeight);
    EXPECT_GT(covered, 500);
    EXPECT_LT(covered, kWidth * (kHeight - 24) / 2);
}

TEST_F(DebugOverlayRunTest, AButtonsCallComesInALaterOverlayFrameNeverWhileItDraws) {
    GameSpec game;
    game.name = "press";
    game.windowWidth = kWidth;
    game.windowHeight = kHeight;
    game.room = "rm_press";
    game.instances = {InstanceOf(0, 100001)};
    game.objects = {{"obj_press", {{0, 0, 16}, {3, 0, 17}}}};
    g_press = PressSeen{};
    EXPECT_EQ(RunGame(PackOneRoomGame(game)), 0);
    ASSERT_EQ(g_seen.steps, 8);
    EXPECT_EQ(g_press.calls, 1);
    // The press is seen as a frame draws after the release; the call comes
    // in a later frame, outside the overlay's drawing.
    EXPECT_FALSE(g_press.calledWhileDrawing);
    EXPECT_GT(g_press.framesAtCall, g_press.framesAtRelease);
    EXPECT_LE(g_press.framesAtCall, g_press.framesAtRelease + 2);
    EXPECT_EQ(g_press.argument, 0.0);
}

TEST_F(DebugOverlayRunTest, TheLogWindowsCommandLineRunsABuiltinAndNamesAnUnknownCommand) {
    GameSpec game;
    game.name = "console";
    game.windowWidth = kWidth;
    game.windowHeight = kHeight;
    game.room = "rm_console";
    game.instances = {InstanceOf(0, 100001)};
    game.objects = {{"obj_console", {{0, 0, 18}, {3, 0, 19}}}};
    DebugOverlay_ClearLog();
    g_consoleLog.clear();
    EXPECT_EQ(RunGame(PackOneRoomGame(game)), 0);
    ASSERT_EQ(g_seen.steps, 14);
    const std::string echoed = ">show_debug_message \"two words\"\n";
    const size_t at = g_consoleLog.find(echoed);
    ASSERT_NE(at, std::string::npos) << g_consoleLog;
    // The builtin ran with one argument holding both words, unquoted.
    EXPECT_EQ(g_consoleLog.substr(at + echoed.size(), 20), "two words\nundefined\n") << g_consoleLog;
    EXPECT_NE(g_consoleLog.find(">nothing_here\nERROR : unknown command \"nothing_here\"\n"), std::string::npos)
        << g_consoleLog;
}

TEST_F(DebugOverlayRunTest, TheTextureGroupsDebugSwitchShowsTheirLinesOverTheRoom) {
    GameSpec game;
    game.name = "groups";
    game.windowWidth = kWidth;
    game.windowHeight = kHeight;
    game.room = "rm_groups";
    game.instances = {InstanceOf(0, 100001)};
    game.objects = {{"obj_groups", {{0, 0, 8}, {3, 0, 1}}}};
    EXPECT_EQ(RunGame(PackOneRoomGame(game)), 0);
    ASSERT_GE(g_seen.steps, 3);
    ASSERT_FALSE(g_seen.frame.empty());
    // Light text pixels on the title's and the header's lines from (10, 100),
    // and the room everywhere above them.
    auto light = [&](int x, int y) {
        const uint8_t* p = At(x, y);
        return p[0] > 200 && p[1] > 200 && p[2] > 200;
    };
    int title = 0, header = 0, above = 0;
    for (int x = 0; x < kWidth; ++x) {
        for (int y = 100; y < 114; ++y) title += light(x, y);
        for (int y = 128; y < 142; ++y) header += light(x, y);
        for (int y = 0; y < 96; ++y) above += light(x, y);
    }
    EXPECT_GT(title, 40) << "\"Texture Group Info\"";
    EXPECT_GT(header, 20) << "\"Name:\" and \"Status:\"";
    EXPECT_EQ(above, 0);
}

}  // namespace

namespace {

// The pixels of a frame that differ from the room's colour (its last pixel).
int Drawn(const std::vector<uint8_t>& frame, int left, int top, int right, int bottom) {
    if (frame.empty()) return -1;
    const uint32_t room = FramePixel(frame, kWidth, kWidth - 1, kHeight - 1);
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) count += !NearColour(FramePixel(frame, kWidth, x, y), room, 24);
    return count;
}

TEST_F(DebugOverlayRunTest, TheAudioWindowAndTheSyncGroupLinesShowWhatTheEnginePlays) {
    GameSpec game;
    game.name = "audio_rows";
    game.windowWidth = kWidth;
    game.windowHeight = kHeight;
    game.room = "rm_audio";
    game.instances = {InstanceOf(0, 100001)};
    game.objects = {{"obj_audio", {{0, 0, 6}, {3, 0, 7}}}};
    std::vector<uint8_t> wave = TestWave(1, 48000, 48000, [](uint32_t) { return int16_t(8000); });
    game.extraChunks = [&](FormWriter& writer) { PackOneSound(writer, "snd_loop.wav", wave); };
    EXPECT_EQ(RunGame(PackOneRoomGame(game)), 0);
    ASSERT_EQ(g_seen.steps, 6);

    EXPECT_EQ(Drawn(g_audio.before, 0, 0, kWidth, kHeight), 0) << "nothing is drawn before it is asked for";
    EXPECT_GT(Drawn(g_audio.window, 0, 0, kWidth, kHeight), 2000) << "the audio window";
    ASSERT_FALSE(g_audio.windowTexts.empty());
    EXPECT_EQ(g_audio.windowTexts[0], "Emitters 1 in use, highest 0, 1 slots");
    int playing = 0;
    for (const std::string& row : g_audio.windowTexts)
        playing += row.find("(snd_loop.wav) :") != std::string::npos && row.size() > 9 &&
                   row.compare(row.size() - 9, 9, ": playing") == 0;
    EXPECT_EQ(playing, 1);

    ASSERT_EQ(g_audio.syncTexts, std::vector<std::string>{"Audio Sync Count 0"});
    EXPECT_GT(Drawn(g_audio.syncLines, 14, 14, 200, 32), 40) << "the sync-group line, top left";
    EXPECT_EQ(Drawn(g_audio.syncLines, 0, 40, kWidth, kHeight), 0) << "and nothing else";
}

}  // namespace
