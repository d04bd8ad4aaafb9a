// The real program on a small packed game, headless: the composition root
// wires every area, the run cycle starts them, and the tests look at what a
// user would get: the sound a game plays reaching the mixed output, the
// frame a room draws reaching the window.
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "runtime/audio/mixer.h"
#include "runtime/audio/tests/test_wave.h"
#include "runtime/core/value.h"
#include "runtime/gfx/tests/image_test_support.h"
#include "runtime/gfx/texture.h"
#include "runtime/host/splash.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runner.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/world/game_object.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/game_variables.h"
#include "runtime/script/script.h"
#include "runtime/world/run_world.h"
#include "tools/packgame/manifest_sounds.h"
#include "runtime/core/memory_manager.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_json.h"
#include "tools/packgame/manifest_sprites.h"
#include "tools/packgame/png_pixels.h"

namespace fs = std::filesystem;

namespace {

// ---- the game's code --------------------------------------------------------------------------

// Calls a builtin by its name, as compiled code does once its names are bound.
RValue CallBuiltin(const char* name, std::vector<RValue> args, CInstance* self) {
    RValue result;
    int32_t id = FUNCTION_ID_NONE;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    Builtin_Call(id, result, self, self, int(args.size()), args.data());
    return result;
}

int g_steps = 0;
int g_stepLimit = 0;  // a run that never sees what it waits for still ends
double g_voice = -2;
bool (*g_doneWhen)() = nullptr;

// The window's presented frame as a step of the game saw it (by the third
// step the second frame was presented; the first step sees what start-up
// presented last), rgba rows from the top.
constexpr int32_t kWidth = 64, kHeight = 48;
std::vector<uint8_t> g_frame;
int g_readAtStep = 3;
bool g_drawRectangle = false;

void ReadPresentedFrame() {
    if (g_steps != g_readAtStep) return;
    g_frame.assign(size_t(kWidth) * kHeight * 4, 0);
    if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, g_frame.data())) g_frame.clear();
}

// The texture the game data's first texture page became, or -1.
int32_t FirstPageTexture() {
    for (int32_t index = 0; index < GR_Texture_Count(); ++index) {
        GRTexture* texture = GR_Texture_Find(index);
        if (texture && texture->pageNumber == 0) return index;
    }
    return -1;
}
bool g_drawPage = false;

// The draw event: a red square from (8, 8) to (24, 24); or the first texture
// page at (40, 4), as sprites will draw their frames from it.
void DrawSquare(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_drawPage) GR_Texture_Draw(FirstPageTexture(), 0, 0, 40, 4, 1, 1, 0, 0xFFFFFF, 1);
    if (!g_drawRectangle) return;
    CallBuiltin("draw_set_colour", {RValue(0x0000FF)}, self);
    CallBuiltin("draw_rectangle", {RValue(8), RValue(8), RValue(24), RValue(24), RValue(false)}, self);
}

// With a falloff model set, the create event plays on an emitter 800 ahead
// of the listener, reference 100 and maximum 400.
int32_t g_falloffModel = -1;

// The create event plays sound 0, looping.
void PlayOnCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_falloffModel < 0) {
        g_voice = CallBuiltin("audio_play_sound", {RValue(0), RValue(10), RValue(true)}, self).val;
        return;
    }
    CallBuiltin("audio_falloff_set_model", {RValue(g_falloffModel)}, self);
    RValue emitter = CallBuiltin("audio_emitter_create", {}, self);
    CallBuiltin("audio_emitter_falloff", {emitter, RValue(100), RValue(400), RValue(1)}, self);
    CallBuiltin("audio_emitter_position", {emitter, RValue(0), RValue(0), RValue(800)}, self);
    g_voice = CallBuiltin("audio_play_sound_on", {emitter, RValue(0), RValue(true), RValue(10)}, self).val;
}
void (*g_onStep)(CInstance* self) = nullptr;
std::string g_soundName;
void EndWhenDone(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_steps;
    ReadPresentedFrame();
    if (g_onStep) g_onStep(self);
    if ((g_doneWhen && g_doneWhen()) || g_steps >= g_stepLimit) g_NewRoom = ROOM_CHANGE_END_GAME;  // as game_end does
}

// The asynchronous System event: what async_load's map says of audio.
std::string g_audioStatus;
void SystemEvent(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue type, status;
    RValue_SetString(&type, "event_type");
    RValue_SetString(&status, "status");
    RValue map(g_GameVariables.asyncMap);
    if (std::string(CallBuiltin("ds_map_find_value", {map, type}, self).CStrOrEmpty()) == "audio_system_status")
        g_audioStatus = CallBuiltin("ds_map_find_value", {map, status}, self).CStrOrEmpty();
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_player_Create_0", Code_EventAsEntry(PlayOnCreate), nullptr},
    {"kxl_Object_obj_player_Step_0", Code_EventAsEntry(EndWhenDone), nullptr},
    {"kxl_Object_obj_player_Draw_0", Code_EventAsEntry(DrawSquare), nullptr},
    {"kxl_Object_obj_player_Other_75", Code_EventAsEntry(SystemEvent), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 4, kNoRecords, kNoRecords, kEntries, nullptr};

// A mono 16-bit 440 Hz tone at 48 kHz.
std::vector<uint8_t> Tone(uint32_t frames) {
    return TestWave(1, 48000, frames, [](uint32_t i) {
        return int16_t(std::lround(12000 * std::sin(2 * 3.14159265 * 440 * i / 48000.0)));
    });
}

// ---- what the user gets ---------------------------------------------------------------------

// The loudest sample the output was given, written on the device's thread.
std::atomic<float> g_loudest{0.0f};
void MeasureOutput(const float* samples, int32_t channels, int32_t frames) {
    float loudest = g_loudest.load();
    for (int32_t i = 0; i < channels * frames; ++i) loudest = std::max(loudest, std::fabs(samples[i]));
    g_loudest.store(loudest);
}

// The loudest sample of the audible blocks after the first one (whose gain
// still ramps up from silence), and how many such blocks there were.
std::atomic<float> g_steadyLoudest{0.0f};
std::atomic<int> g_steadyBlocks{0};
std::atomic<bool> g_heard{false};
void MeasureSteadyOutput(const float* samples, int32_t channels, int32_t frames) {
    float loudest = 0.0f;
    for (int32_t i = 0; i < channels * frames; ++i) loudest = std::max(loudest, std::fabs(samples[i]));
    if (loudest < 1e-4f) return;
    if (!g_heard.exchange(true)) return;
    g_steadyLoudest.store(std::max(g_steadyLoudest.load(), loudest));
    ++g_steadyBlocks;
}

class ProgramRun : public ProgramRunTest {
protected:
    ProgramRun() : ProgramRunTest("program_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        g_steps = 0;
        g_stepLimit = 600;
        g_voice = -2;
        g_doneWhen = nullptr;
        g_loudest = 0.0f;
        g_frame.clear();
        g_readAtStep = 3;
        g_drawRectangle = false;
        g_drawPage = false;
        g_onStep = nullptr;
        g_audioStatus.clear();
        g_falloffModel = -1;
        g_steadyLoudest = 0.0f;
        g_steadyBlocks = 0;
        g_heard = false;
        g_soundName.clear();
    }
    void TearDown() override {
        Mixer_SetOutputObserver(nullptr);
        ProgramRunTest::TearDown();
    }

    // One room of the given colour holding one obj_player, and one sound,
    // packed from a manifest's sounds folder when soundFromManifest is set.
    std::string PackGame(uint32_t roomColour = 0x000000, bool soundFromManifest = false) {
        GameHeader header = WindowHeader("program_run", kWidth, kHeight);
        RoomRecord room = PlainRoom("rm_play", kWidth, kHeight, roomColour);
        RoomInstanceEntry instance;
        room.instances = {instance};
        ObjectSource object;
        object.present = true;
        object.name = "obj_player";
        object.events.resize(EVENT_DRAW + 1);
        object.events[0] = {Handler(0, 0)};
        object.events[3] = {Handler(0, 1)};
        object.events[EVENT_DRAW] = {Handler(0, 2)};
        object.events[EVENT_OTHER] = {Handler(75, 3)};
        object.visible = true;
        std::vector<RoomRecord> rooms{room};
        std::vector<ObjectSource> objects{object};
        m_tone = Tone(24000);
        ManifestPack pack;
        pack.folder = RunDir().string();
        FormWriter& writer = pack.writer;
        Pack_GEN8(writer, header);
        if (soundFromManifest) {
            // The sound as a game's author writes it: a file of the manifest's
            // sounds folder beside its WAV.
            pack.folder = (RunDir() / "manifest").string();
            fs::create_directories(RunDir() / "manifest" / "sounds");
            std::ofstream(RunDir() / "manifest" / "sounds" / "tone.wav", std::ios::binary)
                .write(reinterpret_cast<const char*>(m_tone.data()), std::streamsize(m_tone.size()));
            std::ofstream(RunDir() / "manifest" / "sounds" / "snd_tone.json")
                << R"({"index": 0, "name": "snd_tone", "file": "tone.wav", "volume": 1})";
            Manifest_PackSounds(nullptr, pack);
        } else {
            SoundRecord sound;
            sound.present = true;
            sound.kind = 101;
            sound.file = "tone.wav";
            sound.fileIndex = 0;
            std::vector<SoundRecord> sounds{sound};
            pack.audioFiles = {ImageBytes{m_tone.data(), uint32_t(m_tone.size())}};
            Pack_SOND(writer, sounds);
        }
        Manifest_PackAudioFiles(nullptr, pack);
        Pack_OBJT(writer, objects, header.version);
        Pack_ROOM(writer, rooms);
        // One texture page: a PNG of 16 x 8 yellow pixels.
        Bytes yellow;
        for (int32_t i = 0; i < 16 * 8; ++i) yellow.insert(yellow.end(), {0xFF, 0xFF, 0x00});
        m_page = TestPng(16, 8, PNG_COLOR_TYPE_RGB, 8, yellow);
        TexturePage page;
        page.width = 16;
        page.height = 8;
        page.data = {m_page.data(), uint32_t(m_page.size())};
        pack.pages.push_back(page);
        if (!m_sprites.empty()) {
            json_object* sprites = json_tokener_parse(m_sprites.c_str());
            Manifest_PackSprites(sprites, pack);
            json_object_put(sprites);
            Pack_TPAG(writer, pack.entries);
        }
        Pack_TXTR(writer, pack.pages);
        return WriteGame(writer.Finish(), "game.win");
    }

    // The program's own start-up: the composition root, then the run.
    static int RunProgram(std::vector<std::string> arguments) {
        Runtime_InstallAll();
        return RunArguments(std::move(arguments));
    }

    std::string m_sprites;  // the manifest's "sprites" list, packed from PNG files of the run folder
    std::vector<uint8_t> m_tone;
    Bytes m_page;
};

TEST_F(ProgramRun, ASoundTheGamePlaysReachesTheMixedOutput) {
    std::string game = PackGame();
    Mixer_SetOutputObserver(MeasureOutput);
    // The game runs until the output has carried the tone and the start-up's
    // status event has come.
    g_doneWhen = [] { return g_loudest.load() > 0.1f && !g_audioStatus.empty(); };
    ASSERT_EQ(RunProgram({"-game", game}), 0);
    EXPECT_GT(g_voice, 400000.0);
    EXPECT_GT(g_loudest.load(), 0.1f) << "after " << g_steps << " frames";
    EXPECT_LT(g_steps, g_stepLimit);
    EXPECT_EQ(g_audioStatus, "available");
}

// The same voice on an emitter beyond the maximum distance, heard with no
// falloff and with the clamped inverse model: the second is a quarter as loud.
TEST_F(ProgramRun, AVoiceOnAnEmitterIsAsLoudAsItsFalloffSays) {
    std::string game = PackGame();
    Mixer_SetOutputObserver(MeasureSteadyOutput);
    g_doneWhen = [] { return g_steadyBlocks.load() >= 4; };
    float loudness[2] = {};
    const int32_t models[2] = {0, 2};
    for (int run = 0; run < 2; ++run) {
        g_falloffModel = models[run];
        g_steps = 0;
        g_steadyLoudest = 0.0f;
        g_steadyBlocks = 0;
        g_heard = false;
        ASSERT_EQ(RunProgram({"-game", game}), 0);
        EXPECT_GT(g_voice, 400000.0) << "model " << models[run];
        ASSERT_GE(g_steadyBlocks.load(), 4) << "model " << models[run] << " after " << g_steps << " frames";
        loudness[run] = g_steadyLoudest.load();
    }
    ASSERT_GT(loudness[0], 0.05f);
    EXPECT_NEAR(loudness[1] / loudness[0], 0.25f, 0.01f);
}

TEST_F(ProgramRun, ASoundOfTheManifestPlaysUnderItsNameAndReachesTheMixedOutput) {
    std::string game = PackGame(0x000000, true);
    Mixer_SetOutputObserver(MeasureOutput);
    g_doneWhen = [] { return g_loudest.load() > 0.1f; };
    g_onStep = [](CInstance* self) {
        if (g_steps == 1) g_soundName = CallBuiltin("audio_get_name", {RValue(0)}, self).CStrOrEmpty();
    };
    ASSERT_EQ(RunProgram({"-game", game}), 0);
    EXPECT_EQ(g_soundName, "snd_tone");
    EXPECT_GT(g_voice, 400000.0);
    EXPECT_GT(g_loudest.load(), 0.1f) << "after " << g_steps << " frames";
    EXPECT_LT(g_steps, g_stepLimit);
}

// The colour a pixel of the presented frame has, as a BGR colour.
uint32_t PixelAt(int32_t x, int32_t y) {
    const uint8_t* p = &g_frame[(size_t(y) * kWidth + size_t(x)) * 4];
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

TEST_F(ProgramRun, TheRoomsBackgroundColourIsWhatThePresentedFrameShows) {
    std::string game = PackGame(0x3366CC);
    g_stepLimit = 3;
    ASSERT_EQ(RunProgram({"-game", game, "-noaudio"}), 0);
    ASSERT_EQ(g_frame.size(), size_t(kWidth) * kHeight * 4) << "the window's frame could not be read";
    for (auto [x, y] : {std::pair{0, 0}, {kWidth - 1, 0}, {kWidth / 2, kHeight / 2}, {0, kHeight - 1}})
        EXPECT_EQ(PixelAt(x, y), 0x3366CCu) << x << "," << y;
}

TEST_F(ProgramRun, WhatADrawEventDrawsReachesThePresentedFrame) {
    std::string game = PackGame(0x3366CC);
    g_stepLimit = 3;
    g_drawRectangle = true;
    ASSERT_EQ(RunProgram({"-game", game, "-noaudio"}), 0);
    ASSERT_EQ(g_frame.size(), size_t(kWidth) * kHeight * 4);
    EXPECT_EQ(PixelAt(16, 16), 0x0000FFu);  // inside the square, row 0 at the top
    EXPECT_EQ(PixelAt(8, 8), 0x0000FFu);
    EXPECT_EQ(PixelAt(24, 24), 0x0000FFu);
    EXPECT_EQ(PixelAt(26, 16), 0x3366CCu);  // beside it, the room
    EXPECT_EQ(PixelAt(16, 40), 0x3366CCu);
}

TEST_F(ProgramRun, ATexturePageOfTheGameDataIsARealTexture) {
    std::string game = PackGame(0x3366CC);
    g_stepLimit = 3;
    g_drawPage = true;
    ASSERT_EQ(RunProgram({"-game", game, "-noaudio"}), 0);
    ASSERT_EQ(g_frame.size(), size_t(kWidth) * kHeight * 4);
    EXPECT_EQ(PixelAt(40, 4), 0x00FFFFu);  // yellow, as blue << 16 | green << 8 | red
    EXPECT_EQ(PixelAt(55, 11), 0x00FFFFu);
    EXPECT_EQ(PixelAt(56, 4), 0x3366CCu);
    EXPECT_EQ(PixelAt(40, 12), 0x3366CCu);
}

// What the first frame of sprite 1 reads back from its real texture while the game runs.
std::vector<uint8_t> g_spriteFrame;
std::string g_spriteName;
void ReadSpriteFrame(CInstance*) {
    if (g_steps != 2) return;
    const CSprite* sprite = Sprite_Get(1);
    if (!sprite) return;
    g_spriteName = Sprite_Get_Name(1);
    const TPE* entry = sprite->GetTPE(0);
    GRTexture* texture = entry ? GR_Texture_Find(uint16_t(entry->texture)) : nullptr;
    if (!texture || !texture->native) return;
    // Read from the GPU's texture (made from the page on first use), not from the decoded copy.
    uint8_t* pixels = Graphics::ReadTexturePixels(texture->native, entry->x, entry->y, entry->w, entry->h);
    if (!pixels) return;
    g_spriteFrame.assign(pixels, pixels + size_t(entry->w) * entry->h * 4);
    MemoryManager::Free(pixels);
}

TEST_F(ProgramRun, ASpriteFramePackedFromAPngReadsBackFromItsRealTexture) {
    PngPixels png;
    png.width = 3;
    png.height = 2;
    png.rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 0, 9, 99, 199, 255, 255, 255, 255, 255};
    std::vector<uint8_t> file = Png_Encode(png);
    std::ofstream(RunDir() / "dot.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    m_sprites = R"([null, {"name": "spr_dot", "frames": ["dot.png"], "origin": [1, 1]}])";
    std::string game = PackGame();
    g_spriteFrame.clear();
    g_spriteName.clear();
    g_stepLimit = 3;
    g_onStep = ReadSpriteFrame;
    ASSERT_EQ(RunProgram({"-game", game, "-noaudio"}), 0);
    EXPECT_EQ(g_spriteName, "spr_dot");
    EXPECT_EQ(g_spriteFrame, png.rgba);
    // The run's end released the table.
    EXPECT_FALSE(Sprite_Exists(1));
}

TEST_F(ProgramRun, TheSplashBesideTheGameIsShownBeforeTheFirstFrame) {
    std::string game = PackGame(0x3366CC);
    Bytes green;
    for (int32_t i = 0; i < kWidth * kHeight; ++i) green.insert(green.end(), {0x20, 0xC0, 0x40});
    Bytes png = TestPng(kWidth, kHeight, PNG_COLOR_TYPE_RGB, 8, green);
    std::ofstream(RunDir() / "splash.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    int32_t savedDelay = g_SplashDelayMs;
    g_SplashDelayMs = 0;
    g_stepLimit = 3;
    g_readAtStep = 1;  // before the first frame is presented
    ASSERT_EQ(RunProgram({"-game", game, "-noaudio"}), 0);
    g_SplashDelayMs = savedDelay;
    ASSERT_EQ(g_frame.size(), size_t(kWidth) * kHeight * 4);
    EXPECT_EQ(PixelAt(kWidth / 2, kHeight / 2), 0x40C020u);
    EXPECT_EQ(PixelAt(0, 0), 0x40C020u);
}

// The game plays its looping sound, restarts, and plays it again: the voice
// of the game that ended is silent.
double g_firstVoice = -1;
bool g_firstPlayingAfterRestart = true, g_secondPlaying = false;
TEST_F(ProgramRun, ARestartTakesTheEndedGamesSoundsWithIt) {
    std::string game = PackGame();
    g_stepLimit = 4;
    g_onStep = [](CInstance* self) {
        if (g_steps == 1) {
            g_firstVoice = g_voice;
            g_NewRoom = ROOM_CHANGE_RESTART;  // as game_restart does
        } else if (g_steps == 3) {
            g_firstPlayingAfterRestart = CallBuiltin("audio_is_playing", {RValue(g_firstVoice)}, self).val != 0;
            g_secondPlaying = CallBuiltin("audio_is_playing", {RValue(g_voice)}, self).val != 0;
        }
    };
    ASSERT_EQ(RunProgram({"-game", game}), 0);
    EXPECT_GT(g_firstVoice, 400000.0);
    EXPECT_GT(g_voice, g_firstVoice);  // voice ids keep rising
    EXPECT_FALSE(g_firstPlayingAfterRestart);
    EXPECT_TRUE(g_secondPlaying);
}

TEST_F(ProgramRun, WithNoAudioTheGameRunsSilently) {
    std::string game = PackGame();
    Mixer_SetOutputObserver(MeasureOutput);
    g_stepLimit = 3;
    ASSERT_EQ(RunProgram({"-game", game, "-noaudio"}), 0);
    EXPECT_EQ(g_voice, -1.0);
    EXPECT_EQ(g_loudest.load(), 0.0f);
    EXPECT_EQ(g_steps, 3);
    EXPECT_EQ(g_audioStatus, "unavailable");
}

}  // namespace
