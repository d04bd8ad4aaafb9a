// A whole run of a packed game that plays a video: its object opens the clip
// when it is created, draws the latest frame every step, and writes the type
// of every video event it hears into a file in the save area; the end of the
// video ends the game.
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/audio/mixer.h"
#include "runtime/core/array.h"
#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runner.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/io/async_request.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "runtime/video/tests/video_test_support.h"
#include "runtime/video/video_builtins.h"
#include "runtime/video/video_player.h"
#include "runtime/world/run_world.h"

namespace fs = std::filesystem;

namespace {

// The loudest sample the mixed output carried, written on the device's thread.
std::atomic<float> g_loudest{0.0f};
void MeasureOutput(const float* samples, int32_t channels, int32_t frames) {
    float loudest = g_loudest.load();
    for (int32_t i = 0; i < channels * frames; ++i) loudest = std::max(loudest, std::fabs(samples[i]));
    g_loudest.store(loudest);
}

int g_frames = 0;
double g_duration = -1;
double g_firstDrawStatus = 1;
std::vector<uint8_t> g_firstTop, g_firstBottom;
// The first surface video_draw answered with, and its size as the surface
// builtins report it (-1 until read).
double g_surface = -1, g_surfaceWidth = -1, g_surfaceHeight = -1;
// Two of its pixels as surface_getpixel reads them: top left and bottom right.
double g_surfaceTop = -1, g_surfaceBottom = -1;


void PlayerCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "video_open", {Text("clip.mkv")});
    g_duration = double(Call(self, "video_get_duration"));
}

// The latest frame, as the game would draw it; the first one drawn is kept
// with the pixels video_draw copied for it.
void PlayerStep(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue drawn = Call(self, "video_draw");
    double status = drawn.kind == VALUE_ARRAY ? double(*Array_ElementAt(drawn.pArray, 0)) : 1;
    if (status == 0 && g_firstTop.empty()) {
        g_firstDrawStatus = status;
        Buffer_Standard* buffer = Buffer_Get(VideoDraw_Buffer());
        if (buffer && buffer->size == 32 * 16 * 4) {
            g_firstTop.assign(buffer->data, buffer->data + 4);
            g_firstBottom.assign(buffer->data + buffer->size - 4, buffer->data + buffer->size);
        }
        g_surface = double(*Array_ElementAt(drawn.pArray, 1));
        g_surfaceWidth = double(Call(self, "surface_get_width", {RValue(g_surface)}));
        g_surfaceHeight = double(Call(self, "surface_get_height", {RValue(g_surface)}));
        g_surfaceTop = double(Call(self, "surface_getpixel", {RValue(g_surface), RValue(0.0), RValue(0.0)}));
        g_surfaceBottom = double(Call(self, "surface_getpixel", {RValue(g_surface), RValue(31.0), RValue(15.0)}));
    }
    // A game that never hears the end still ends.
    if (++g_frames == 1200) g_NewRoom = ROOM_CHANGE_END_GAME;
}

void PlayerVideoEvent(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue load;
    Variable_BuiltIn_Get(self, Variable_BuiltIn_Find("async_load"), INT32_MIN, &load);
    RValue type = Call(self, "ds_map_find_value", {load, Text("type")});
    RValue file = Call(self, "file_text_open_append", {Text("events.txt")});
    Call(self, "file_text_write_string", {file, type});
    Call(self, "file_text_writeln", {file});
    Call(self, "file_text_close", {file});
    if (type.Kind() == VALUE_STRING && std::string(type.CStrOrEmpty()) == "video_end")
        g_NewRoom = ROOM_CHANGE_END_GAME;
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_player_Create_0", Code_EventAsEntry(PlayerCreate), nullptr},
    {"kxl_Object_obj_player_Step_0", Code_EventAsEntry(PlayerStep), nullptr},
    {"kxl_Object_obj_player_Other_70", Code_EventAsEntry(PlayerVideoEvent), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 3, kNoRecords, kNoRecords, kEntries, nullptr};

class VideoRunTest : public ProgramRunTest {
protected:
    VideoRunTest() : ProgramRunTest("video_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        g_frames = 0;
        g_duration = -1;
        g_firstDrawStatus = 1;
        g_firstTop.clear();
        g_surface = g_surfaceWidth = g_surfaceHeight = g_surfaceTop = g_surfaceBottom = -1;
        g_firstBottom.clear();
    }

    std::string PackGame() {
        GameSpec game;
        game.name = "video";
        game.room = "rm_video";
        game.objects = {{"obj_player", {{0, 0, 0}, {3, 0, 1}, {7, VIDEO_EVENT_NUMBER, 2}}}};
        return PackOneRoomGame(game);
    }
};

TEST_F(VideoRunTest, AGamePlaysAVideoDrawsItsFramesAndHearsItStartAndEnd) {
    std::string game = PackGame();
    VideoFiles files("video_run_clip");
    std::string clip = files.Write("clip.mkv", 32, 16, 6, 30, true);
    ASSERT_FALSE(clip.empty());
    fs::copy_file(clip, m_data.Dir() / "run" / "clip.mkv");

    g_loudest = 0.0f;
    Mixer_SetOutputObserver(MeasureOutput);
    EXPECT_EQ(RunGame(game), 0);
    Mixer_SetOutputObserver(nullptr);
    // The clip's tone (a quarter of full scale) reached the mixed output.
    EXPECT_GT(g_loudest.load(), 0.1f);

    EXPECT_LT(g_frames, 1200) << "the end of the video ended the game";
    EXPECT_NEAR(g_duration, 200, 40);
    EXPECT_EQ(g_firstDrawStatus, 0);
    ASSERT_EQ(g_firstTop.size(), 4u) << "video_draw copied a frame of the video's size";
    // Whichever frame came first, its top half is one of the clip's colours
    // at full strength and its bottom half black.
    EXPECT_TRUE(g_firstTop[0] > 240 || g_firstTop[1] > 240 || g_firstTop[2] > 240);
    EXPECT_EQ(g_firstTop[3], 255);
    EXPECT_LT(g_firstBottom[0] + g_firstBottom[1] + g_firstBottom[2], 30);
    // The frame goes into an ordinary surface of the video's size, which the
    // game draws from.
    EXPECT_GE(g_surface, 0);
    EXPECT_EQ(g_surfaceWidth, 32);
    EXPECT_EQ(g_surfaceHeight, 16);
    uint32_t top = uint32_t(g_surfaceTop), bottom = uint32_t(g_surfaceBottom);
    EXPECT_NEAR(double(top & 0xFF), g_firstTop[0], 2);
    EXPECT_NEAR(double((top >> 8) & 0xFF), g_firstTop[1], 2);
    EXPECT_NEAR(double((top >> 16) & 0xFF), g_firstTop[2], 2);
    EXPECT_LT((bottom & 0xFF) + ((bottom >> 8) & 0xFF) + ((bottom >> 16) & 0xFF), 30u);

    std::ifstream in(m_data.Dir() / "video" / "events.txt");
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), "video_start\r\nvideo_end\r\n");
    EXPECT_EQ(AsyncRequests_Count(), 0);
    EXPECT_EQ(Video_State(), VIDEO_RELEASED) << "the run's end joined the decoding thread";
}

}  // namespace
