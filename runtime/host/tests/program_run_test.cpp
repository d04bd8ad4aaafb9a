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

#include "runtime/audio/mixer.h"
#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runner.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/host_test_support.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "runtime/world/run_world.h"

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

// The create event plays sound 0, looping.
void PlayOnCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    g_voice = CallBuiltin("audio_play_sound", {RValue(0), RValue(10), RValue(true)}, self).val;
}
void EndWhenDone(CInstance*, CInstance*, CCode*, RValue*) {
    ++g_steps;
    if ((g_doneWhen && g_doneWhen()) || g_steps >= g_stepLimit) g_NewRoom = ROOM_CHANGE_END_GAME;  // as game_end does
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_player_Create_0", Code_EventAsEntry(PlayOnCreate), nullptr},
    {"kxl_Object_obj_player_Step_0", Code_EventAsEntry(EndWhenDone), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 2, kNoRecords, kNoRecords, kEntries, nullptr};

EventSource Handler(uint32_t codeIndex) {
    EventSource event;
    event.hasCode = true;
    event.codeIndex = codeIndex;
    return event;
}

// A RIFF WAVE image of a mono 16-bit 440 Hz tone at 48 kHz.
std::vector<uint8_t> Tone(uint32_t frames) {
    std::vector<uint8_t> bytes(44 + 2 * frames);
    auto u32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    auto u16 = [&](size_t at, uint32_t v) {
        bytes[at] = uint8_t(v);
        bytes[at + 1] = uint8_t(v >> 8);
    };
    std::memcpy(&bytes[0], "RIFF", 4);
    u32(4, 36 + 2 * frames);
    std::memcpy(&bytes[8], "WAVEfmt ", 8);
    u32(16, 16);
    u16(20, 1);
    u16(22, 1);
    u32(24, 48000);
    u32(28, 96000);
    u16(32, 2);
    u16(34, 16);
    std::memcpy(&bytes[36], "data", 4);
    u32(40, 2 * frames);
    for (uint32_t i = 0; i < frames; ++i)
        u16(44 + 2 * i, uint16_t(int16_t(std::lround(12000 * std::sin(2 * 3.14159265 * 440 * i / 48000.0)))));
    return bytes;
}

// ---- what the user gets ---------------------------------------------------------------------

// The loudest sample the output was given, written on the device's thread.
std::atomic<float> g_loudest{0.0f};
void MeasureOutput(const float* samples, int32_t channels, int32_t frames) {
    float loudest = g_loudest.load();
    for (int32_t i = 0; i < channels * frames; ++i) loudest = std::max(loudest, std::fabs(samples[i]));
    g_loudest.store(loudest);
}

class ProgramRun : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        Code_SetCompiledCode(&kProgram);
        g_steps = 0;
        g_stepLimit = 600;
        g_voice = -2;
        g_doneWhen = nullptr;
        g_loudest = 0.0f;
        m_folder = fs::temp_directory_path() / ("orvena_program_run_" + std::to_string(getpid()));
        fs::create_directories(m_folder);
    }
    void TearDown() override {
        Mixer_SetOutputObserver(nullptr);
        fs::remove_all(m_folder);
        Code_SetCompiledCode(nullptr);
        HostTest::TearDown();
    }

    // One room of the given colour holding one obj_player, and one sound.
    std::string PackGame(uint32_t roomColour = 0x000000) {
        GameHeader header = SmallHeader();
        header.gameName = "program_run";
        header.windowWidth = 64;
        header.windowHeight = 48;
        RoomRecord room;
        room.present = true;
        room.name = "rm_play";
        room.caption = "";
        room.width = 64;
        room.height = 48;
        room.colour = roomColour;
        room.showColour = true;
        RoomInstanceEntry instance;
        room.instances = {instance};
        ObjectSource object;
        object.present = true;
        object.name = "obj_player";
        object.events.resize(8);
        object.events[0] = {Handler(0)};
        object.events[3] = {Handler(1)};
        std::vector<RoomRecord> rooms{room};
        std::vector<ObjectSource> objects{object};
        m_tone = Tone(24000);
        SoundRecord sound;
        sound.present = true;
        sound.kind = 101;
        sound.file = "tone.wav";
        sound.fileIndex = 0;
        std::vector<SoundRecord> sounds{sound};
        std::vector<ImageBytes> files{ImageBytes{m_tone.data(), uint32_t(m_tone.size())}};
        FormWriter writer;
        Pack_GEN8(writer, header);
        Pack_SOND(writer, sounds);
        Pack_AUDO(writer, files);
        Pack_OBJT(writer, objects, header.version);
        Pack_ROOM(writer, rooms);
        std::vector<uint8_t> image = writer.Finish();
        fs::path path = m_folder / "game.win";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        return path.string();
    }

    // The program's own start-up: the composition root, then the run.
    static int RunProgram(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "orvena");
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        Runtime_InstallAll();
        return Runner_Main(int(argv.size()), argv.data());
    }

    fs::path m_folder;
    std::vector<uint8_t> m_tone;
};

TEST_F(ProgramRun, ASoundTheGamePlaysReachesTheMixedOutput) {
    std::string game = PackGame();
    Mixer_SetOutputObserver(MeasureOutput);
    // The game runs until the output has carried the tone.
    g_doneWhen = [] { return g_loudest.load() > 0.1f; };
    ASSERT_EQ(RunProgram({"-game", game}), 0);
    EXPECT_GT(g_voice, 400000.0);
    EXPECT_GT(g_loudest.load(), 0.1f) << "after " << g_steps << " frames";
    EXPECT_LT(g_steps, g_stepLimit);
}

TEST_F(ProgramRun, WithNoAudioTheGameRunsSilently) {
    std::string game = PackGame();
    Mixer_SetOutputObserver(MeasureOutput);
    g_stepLimit = 3;
    ASSERT_EQ(RunProgram({"-game", game, "-noaudio"}), 0);
    EXPECT_EQ(g_voice, -1.0);
    EXPECT_EQ(g_loudest.load(), 0.0f);
    EXPECT_EQ(g_steps, 3);
}

}  // namespace
