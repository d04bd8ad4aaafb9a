// The real program on packed games that use the audio engine's threads: an
// Ogg stream a script creates plays through its streaming thread and ends; a
// second audio group, packed into its own file beside the game data, loads on
// its loader thread, says so in the Save-Load event, and then its sound plays.
// What counts is what the user gets: the mixed output and the events.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/audio/audio_ogg_channels.h"
#include "runtime/audio/mixer.h"
#include "runtime/audio/tests/test_ogg.h"
#include "runtime/audio/tests/test_wave.h"
#include "runtime/core/value.h"
#include "runtime/host/host_seams.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/one_sound_chunks.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/game_variables.h"
#include "runtime/script/script.h"
#include "runtime/world/run_world.h"
#include "tools/packgame/chunk_writers.h"

namespace {

// The loudest sample the output carried since the last reset, on the device's thread.
std::atomic<float> g_loudest{0.0f};
void MeasureOutput(const float* samples, int32_t channels, int32_t frames) {
    float loudest = g_loudest.load();
    for (int32_t i = 0; i < channels * frames; ++i) loudest = std::max(loudest, std::fabs(samples[i]));
    g_loudest.store(loudest);
}

int g_frames = 0;
double g_voice = -1;
double g_stream = -1;
bool g_heardBeforeEnd = false;
// Read in the events.
std::string g_loadType;
double g_loadedGroup = -1;
double g_endedVoice = -1, g_endedAsset = -1, g_endedStopped = -1;
// What the create event saw.
bool g_loadedAtStart = true;
double g_playBeforeLoad = 0;
bool g_firstLoad = false, g_secondLoad = true;
std::string g_groupName;
double g_progressAfterLoad = 0;

RValue AsyncLoad(CInstance* self) {
    RValue load;
    Variable_BuiltIn_Get(self, Variable_BuiltIn_Find("async_load"), INT32_MIN, &load);
    return load;
}

double MapNumber(CInstance* self, const char* key) {
    return double(Call(self, "ds_map_find_value", {AsyncLoad(self), Text(key)}));
}

void EndGame() {
    g_NewRoom = ROOM_CHANGE_END_GAME;  // as game_end does
}

// ---- the stream game ----

void StreamCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue stream = Call(self, "audio_create_stream", {Text("theme.ogg")});
    g_stream = double(RValue_ToInt32(&stream));
    g_voice = double(Call(self, "audio_play_sound", {stream, RValue(10), RValue(false)}));
}

void StreamStep(CInstance*, CInstance*, CCode*, RValue*) {
    if (g_loudest.load() > 0.2f && g_endedVoice < 0) g_heardBeforeEnd = true;
    if (++g_frames == 900) EndGame();  // a run that never hears its end still ends
}

void StreamEnded(CInstance* self, CInstance*, CCode*, RValue*) {
    g_endedVoice = MapNumber(self, "sound_id");
    g_endedAsset = MapNumber(self, "asset_id");
    g_endedStopped = MapNumber(self, "was_stopped");
    EndGame();
}

// ---- the group game ----

void GroupCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    g_loadedAtStart = bool(Call(self, "audio_group_is_loaded", {RValue(1)}));
    g_playBeforeLoad = double(Call(self, "audio_play_sound", {RValue(1), RValue(10), RValue(true)}));
    g_groupName = Call(self, "audio_group_name", {RValue(1)}).CStrOrEmpty();
    g_firstLoad = bool(Call(self, "audio_group_load", {RValue(1)}));
    g_secondLoad = bool(Call(self, "audio_group_load", {RValue(1)}));
}

void GroupStep(CInstance*, CInstance*, CCode*, RValue*) {
    if (g_voice > 0 && g_loudest.load() > 0.2f) EndGame();
    if (!g_firstLoad && g_frames > 5) EndGame();  // nothing is coming
    if (++g_frames == 900) EndGame();
}

void GroupLoaded(CInstance* self, CInstance*, CCode*, RValue*) {
    g_loadType = Call(self, "ds_map_find_value", {AsyncLoad(self), Text("type")}).CStrOrEmpty();
    g_loadedGroup = MapNumber(self, "group_id");
    g_progressAfterLoad = double(Call(self, "audio_group_load_progress", {RValue(1)}));
    g_loudest = 0.0f;
    g_voice = double(Call(self, "audio_play_sound", {RValue(1), RValue(10), RValue(true)}));
}

// ---- the buffer game: a buffer sound and a play queue made from script buffers ----

double g_soundBuffer = -1, g_queueBuffer = -1, g_bufferSound = -1, g_queue = -1, g_queueVoice = -1;
double g_handedQueue = -1, g_handedBuffer = -1, g_handedShutdown = -1;
int32_t g_soundBufferUses = -1, g_queueBufferUsesWhileQueued = -1, g_queueBufferUsesAfter = -1;

void BuffersCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    g_soundBuffer = double(Call(self, "buffer_create", {RValue(9600), RValue(0), RValue(2)}));
    g_queueBuffer = double(Call(self, "buffer_create", {RValue(9600), RValue(0), RValue(2)}));
    for (double buffer : {g_soundBuffer, g_queueBuffer})
        Call(self, "buffer_fill", {RValue(buffer), RValue(0), RValue(4), RValue(12000), RValue(9600)});
    RValue sound = Call(self, "audio_create_buffer_sound",
                        {RValue(g_soundBuffer), RValue(4), RValue(48000), RValue(0), RValue(9600), RValue(0)});
    g_bufferSound = double(RValue_ToInt32(&sound));
    g_voice = double(Call(self, "audio_play_sound", {sound, RValue(10), RValue(true)}));
    g_queue = double(Call(self, "audio_create_play_queue", {RValue(4), RValue(48000), RValue(0)}));
    g_queueVoice = double(Call(self, "audio_queue_sound", {RValue(g_queue), RValue(g_queueBuffer), RValue(0), RValue(9600)}));
    Call(self, "audio_play_sound", {RValue(g_queue), RValue(10), RValue(false)});
    g_soundBufferUses = Buffer_Get(int32_t(g_soundBuffer))->refCount;
    g_queueBufferUsesWhileQueued = Buffer_Get(int32_t(g_queueBuffer))->refCount;
}

void BuffersStep(CInstance*, CInstance*, CCode*, RValue*) {
    if (g_handedQueue >= 0 && g_loudest.load() > 0.2f) EndGame();
    if (++g_frames == 900) EndGame();
}

void BuffersPlayback(CInstance* self, CInstance*, CCode*, RValue*) {
    g_handedQueue = MapNumber(self, "queue_id");
    g_handedBuffer = MapNumber(self, "buffer_id");
    g_handedShutdown = MapNumber(self, "queue_shutdown");
    g_queueBufferUsesAfter = Buffer_Get(int32_t(g_queueBuffer))->refCount;
}

// ---- the exit game: the process ends from inside the run while the device mixes ----

// The thread sanitizer's runtime starts a thread of its own with the first
// thread the process makes and keeps it to the end: none of the runtime's to
// join. Taken before the run, so the check below passes it by.
std::vector<std::string> g_sanitizerThreads;
void NoteTheSanitizersThread() {
#if defined(__SANITIZE_THREAD__)
    std::thread([] {}).join();
    const std::string self = std::to_string(gettid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        if (entry.path().filename() != self) g_sanitizerThreads.push_back(entry.path().filename().string());
#endif
}

// Runs first among exit's handlers, before any destructor: no thread but
// this one may still run. Names what is left and ends with 99 otherwise.
void CheckNoThreadLeft() {
    std::string left;
    const std::string self = std::to_string(gettid());
    // A joined thread can stay listed for a moment (the kernel wakes the
    // joiner before it takes the thread off the list): look again for a
    // while before naming what is left.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        left.clear();
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
            if (entry.path().filename() == self) continue;
            if (std::find(g_sanitizerThreads.begin(), g_sanitizerThreads.end(), entry.path().filename().string()) !=
                g_sanitizerThreads.end())
                continue;
            std::ifstream comm(entry.path() / "comm");
            std::string name;
            std::getline(comm, name);
            left += " " + name;
        }
        if (left.empty()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < until);
    std::fprintf(stderr, "threads left at exit:%s\n", left.c_str());
    std::fflush(stderr);
    _exit(99);
}

void ExitCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue stream = Call(self, "audio_create_stream", {Text("theme.ogg")});
    Call(self, "audio_play_sound", {stream, RValue(10), RValue(true)});
    Call(self, "audio_play_sound", {RValue(0), RValue(10), RValue(true)});
}

void ExitStep(CInstance*, CInstance*, CCode*, RValue*) {
    // As an error box answered ends the run: once the device's thread has
    // mixed what plays, from inside a frame.
    if (g_loudest.load() > 0.2f) {
        std::atexit(CheckNoThreadLeft);
        Host_Exit(3);
    }
    if (++g_frames == 900) Host_Exit(4);  // nothing was heard
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_stream_Create_0", Code_EventAsEntry(StreamCreate), nullptr},
    {"kxl_Object_obj_stream_Step_0", Code_EventAsEntry(StreamStep), nullptr},
    {"kxl_Object_obj_stream_Other_80", Code_EventAsEntry(StreamEnded), nullptr},
    {"kxl_Object_obj_group_Create_0", Code_EventAsEntry(GroupCreate), nullptr},
    {"kxl_Object_obj_group_Step_0", Code_EventAsEntry(GroupStep), nullptr},
    {"kxl_Object_obj_group_Other_72", Code_EventAsEntry(GroupLoaded), nullptr},
    {"kxl_Object_obj_buffers_Create_0", Code_EventAsEntry(BuffersCreate), nullptr},
    {"kxl_Object_obj_buffers_Step_0", Code_EventAsEntry(BuffersStep), nullptr},
    {"kxl_Object_obj_buffers_Other_74", Code_EventAsEntry(BuffersPlayback), nullptr},
    {"kxl_Object_obj_exit_Create_0", Code_EventAsEntry(ExitCreate), nullptr},
    {"kxl_Object_obj_exit_Step_0", Code_EventAsEntry(ExitStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 11, kNoRecords, kNoRecords, kEntries, nullptr};

class AudioRunTest : public ProgramRunTest {
protected:
    AudioRunTest() : ProgramRunTest("audio_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        g_loudest = 0.0f;
        g_frames = 0;
        g_voice = g_stream = -1;
        g_heardBeforeEnd = false;
        g_loadType.clear();
        g_loadedGroup = g_endedVoice = g_endedAsset = g_endedStopped = -1;
        g_loadedAtStart = true;
        g_playBeforeLoad = 0;
        g_firstLoad = false;
        g_secondLoad = true;
        g_groupName.clear();
        g_progressAfterLoad = 0;
        g_soundBuffer = g_queueBuffer = g_bufferSound = g_queue = g_queueVoice = -1;
        g_handedQueue = g_handedBuffer = g_handedShutdown = -1;
        g_soundBufferUses = g_queueBufferUsesWhileQueued = g_queueBufferUsesAfter = -1;
        Mixer_SetOutputObserver(MeasureOutput);
    }
    void TearDown() override {
        Mixer_SetOutputObserver(nullptr);
        ProgramRunTest::TearDown();
    }

    void WriteRunFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream(RunDir() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

// The process ends from inside the run (Host_Exit, as an error box answered
// ends it) while the device's thread mixes a looping sound and a stream: the
// device, the streaming thread and every other thread of the runtime are
// stopped and joined before exit's handlers and destructors run.
TEST_F(AudioRunTest, AnExitFromInsideTheRunJoinsTheAudioThreadsBeforeExitRuns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    WriteRunFile("theme.ogg", EncodeSine(2, 48000, 48000));
    std::vector<uint8_t> wave = TestWave(1, 48000, 4800, [](uint32_t) { return int16_t(12000); });
    GameSpec spec;
    spec.name = "exit_game";
    spec.room = "rm_exit";
    spec.objects = {{"obj_exit", {{0, 0, 9}, {3, 0, 10}}}};
    spec.extraChunks = [&](FormWriter& writer) { PackOneSound(writer, "snd_loop.wav", wave); };
    std::string game = PackOneRoomGame(spec);
    // The GL driver's own threads (rendering, shader cache) are not the runtime's to join.
    // Without the driver's cache its program binaries differ, so this run
    // keeps its programs apart from the ones the user's other runs load;
    // and the later tests run with the driver as it was.
    const ScopedEnv threads("LP_NUM_THREADS", "0");
    const ScopedEnv noCache("MESA_SHADER_CACHE_DISABLE", "true");
    const ScopedEnv programs("XDG_CACHE_HOME", (RunDir() / "cache").string());
    NoteTheSanitizersThread();
    EXPECT_EXIT(RunGame(game), ::testing::ExitedWithCode(3), "");
}

TEST_F(AudioRunTest, AStreamTheGameCreatesPlaysOnItsThreadAndEnds) {
    WriteRunFile("theme.ogg", EncodeSine(2, 48000, 24000));
    GameSpec spec;
    spec.name = "stream_game";
    spec.room = "rm_stream";
    spec.objects = {{"obj_stream", {{0, 0, 0}, {3, 0, 1}, {7, 80, 2}}}};
    std::string game = PackOneRoomGame(spec);
    ASSERT_EQ(RunGame(game), 0);
    EXPECT_EQ(g_stream, 300000.0);
    EXPECT_GT(g_voice, 400000.0);
    EXPECT_TRUE(g_heardBeforeEnd) << "after " << g_frames << " frames";
    EXPECT_EQ(g_endedVoice, g_voice);
    EXPECT_EQ(g_endedAsset, g_stream);
    EXPECT_EQ(g_endedStopped, 0.0);
    // Shutdown joined the streaming threads.
    EXPECT_EQ(OggAudio_RunningThreads(), 0);
}

TEST_F(AudioRunTest, AnAudioGroupLoadsFromItsOwnFileOnItsThreadAndThenPlays) {
    // Sound 0 is the game's own; sound 1, a looping Ogg of group 1, lives in
    // "audiogroup1.dat" beside the game data.
    std::vector<uint8_t> wave = TestWave(1, 48000, 4800, [](uint32_t) { return int16_t(100); });
    std::vector<uint8_t> ogg = EncodeSine(1, 48000, 48000);
    std::vector<ImageBytes> groupFiles{{ogg.data(), uint32_t(ogg.size())}};
    WriteRunFile("audiogroup1.dat", Pack_AudioGroupFile(groupFiles));
    GameSpec spec;
    spec.name = "group_game";
    spec.room = "rm_group";
    spec.objects = {{"obj_group", {{0, 0, 3}, {3, 0, 4}, {7, 72, 5}}}};
    spec.extraChunks = [&](FormWriter& writer) {
        SoundRecord own, music;
        own.present = music.present = true;
        own.kind = 101;
        own.file = "snd_click.wav";
        music.kind = 102;
        music.file = "snd_music.ogg";
        music.group = 1;
        std::vector<SoundRecord> sounds{own, music};
        Pack_SOND(writer, sounds);
        std::vector<AudioGroupRecord> groups{{"audiogroup_default"}, {"music"}};
        Pack_AGRP(writer, groups);
        std::vector<ImageBytes> files{{wave.data(), uint32_t(wave.size())}};
        Pack_AUDO(writer, files);
    };
    std::string game = PackOneRoomGame(spec);
    ASSERT_EQ(RunGame(game), 0);
    EXPECT_FALSE(g_loadedAtStart);
    EXPECT_EQ(g_playBeforeLoad, -1.0) << "a sound of an unloaded group does not play";
    EXPECT_EQ(g_groupName, "music");
    EXPECT_TRUE(g_firstLoad);
    EXPECT_FALSE(g_secondLoad) << "a group that is loading does not load again";
    EXPECT_EQ(g_loadType, "audiogroup_load");
    EXPECT_EQ(g_loadedGroup, 1.0);
    EXPECT_EQ(g_progressAfterLoad, 100.0);
    EXPECT_GT(g_voice, 400000.0);
    EXPECT_GT(g_loudest.load(), 0.2f) << "after " << g_frames << " frames";
    EXPECT_EQ(OggAudio_RunningThreads(), 0);
}

// Script buffers become a buffer sound and a play queue's sound: both are
// heard, each keeps its buffer in use while it may read it, and the queue
// hands its buffer back in an Audio Playback event once it has played it.
TEST_F(AudioRunTest, ScriptBuffersPlayAsABufferSoundAndThroughAPlayQueue) {
    GameSpec spec;
    spec.name = "buffer_game";
    spec.room = "rm_buffers";
    spec.objects = {{"obj_buffers", {{0, 0, 6}, {3, 0, 7}, {7, 74, 8}}}};
    std::string game = PackOneRoomGame(spec);
    ASSERT_EQ(RunGame(game), 0);
    EXPECT_EQ(g_bufferSound, 100000.0);
    EXPECT_GT(g_voice, 400000.0);
    EXPECT_EQ(g_queue, 200000.0);
    EXPECT_GT(g_queueVoice, 400000.0);
    EXPECT_EQ(g_soundBufferUses, 1);
    EXPECT_EQ(g_queueBufferUsesWhileQueued, 1);
    EXPECT_EQ(g_handedQueue, g_queue) << "after " << g_frames << " frames";
    EXPECT_EQ(g_handedBuffer, g_queueBuffer);
    EXPECT_EQ(g_handedShutdown, 0.0);
    EXPECT_EQ(g_queueBufferUsesAfter, 0);
    EXPECT_GT(g_loudest.load(), 0.3f);
}

// A group file that is not what it says fails that load alone.
TEST_F(AudioRunTest, AGroupFileWithoutItsTagIsRefused) {
    std::vector<uint8_t> ogg = EncodeSine(1, 48000, 4800);
    std::vector<ImageBytes> groupFiles{{ogg.data(), uint32_t(ogg.size())}};
    std::vector<uint8_t> file = Pack_AudioGroupFile(groupFiles);
    file[8] = 'X';
    WriteRunFile("audiogroup1.dat", file);
    GameSpec spec;
    spec.name = "group_game";
    spec.room = "rm_group";
    spec.objects = {{"obj_group", {{0, 0, 3}, {3, 0, 4}, {7, 72, 5}}}};
    // Sound 0 is the game's own, so the create event's plays name sound 1,
    // the group's: a run without a runtime error, whose exit code is 0.
    std::vector<uint8_t> wave = TestWave(1, 48000, 4800, [](uint32_t) { return int16_t(100); });
    spec.extraChunks = [&](FormWriter& writer) {
        SoundRecord own, music;
        own.present = music.present = true;
        own.kind = 101;
        own.file = "snd_click.wav";
        music.kind = 102;
        music.file = "snd_music.ogg";
        music.group = 1;
        std::vector<SoundRecord> sounds{own, music};
        Pack_SOND(writer, sounds);
        std::vector<AudioGroupRecord> groups{{"audiogroup_default"}, {"music"}};
        Pack_AGRP(writer, groups);
        std::vector<ImageBytes> files{{wave.data(), uint32_t(wave.size())}};
        Pack_AUDO(writer, files);
    };
    std::string game = PackOneRoomGame(spec);
    testing::internal::CaptureStdout();
    ASSERT_EQ(RunGame(game), 0);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(g_firstLoad);
    EXPECT_NE(printed.find("Format error loading audiogroup1.dat\n"), std::string::npos) << printed;
    EXPECT_EQ(g_loadedGroup, -1.0);
}

}  // namespace
