// A whole run of a packed game that records a surface as an animated GIF:
// two frames with their delays written by gif_save into the save area, and
// read back as a user's viewer would, with giflib.
#include <gif_lib.h>

#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/io/load_save.h"
#include "runtime/script/script.h"

namespace {

struct Seen {
    int steps = 0;
    double opened = -2, added[2] = {-2, -2}, saved = -2;
    std::string path;
} g_seen;

RValue Number(CInstance* self, const char* name, std::vector<double> numbers) {
    std::vector<RValue> args(numbers.begin(), numbers.end());
    return Call(self, name, args);
}

// Frame one is a red surface with a blue square; frame two the same surface
// turned green. Both at a fixed palette, 2 and 25 hundredths of a second.
void RecorderStep(CInstance* self, CInstance*, CCode*, RValue*) {
    if (++g_seen.steps != 2) return;
    g_NewRoom = ROOM_CHANGE_END_GAME;
    double surface = double(Number(self, "surface_create", {16, 16}));
    Number(self, "surface_set_target", {surface});
    Number(self, "draw_clear", {0x0000FF});
    Number(self, "draw_set_colour", {0xFF0000});
    Number(self, "draw_rectangle", {4, 4, 7, 7, 0});
    Number(self, "surface_reset_target", {});
    g_seen.opened = double(Number(self, "gif_open", {16, 16}));
    g_seen.added[0] = double(Number(self, "gif_add_surface", {g_seen.opened, surface, 2, 0, 0, 0}));
    Number(self, "surface_set_target", {surface});
    Number(self, "draw_clear", {0x00FF00});
    Number(self, "surface_reset_target", {});
    g_seen.added[1] = double(Number(self, "gif_add_surface", {g_seen.opened, surface, 25, 0, 0, 0}));
    g_seen.saved = double(Call(self, "gif_save", {RValue(g_seen.opened), Text("clip.gif")}));
    g_seen.path = LoadSave_SavePath("clip.gif");
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_recorder_Step_0", Code_EventAsEntry(RecorderStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 1, kNoRecords, kNoRecords, kEntries, nullptr};

class GifRunTest : public ProgramRunTest {
protected:
    GifRunTest() : ProgramRunTest("gif_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
    }
};

TEST_F(GifRunTest, AGameRecordsASurfaceIntoAGifFile) {
    GameSpec game;
    game.name = "recorder";
    game.windowWidth = 32;
    game.windowHeight = 32;
    game.room = "rm_record";
    game.instances = {InstanceOf(0, 100001)};
    game.objects = {{"obj_recorder", {{3, 0, 0}}}};
    EXPECT_EQ(RunGame(PackOneRoomGame(game)), 0);

    ASSERT_EQ(g_seen.steps, 2);
    EXPECT_EQ(g_seen.opened, 0);
    EXPECT_EQ(g_seen.added[0], 0);
    EXPECT_EQ(g_seen.added[1], 0);
    EXPECT_EQ(g_seen.saved, 0);

    int error = 0;
    GifFileType* gif = DGifOpenFileName(g_seen.path.c_str(), &error);
    ASSERT_NE(gif, nullptr) << g_seen.path;
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 16);
    ASSERT_EQ(gif->ImageCount, 2);
    auto colour = [&](int frame, int x, int y) {
        const SavedImage& image = gif->SavedImages[frame];
        const GifColorType& c = image.ImageDesc.ColorMap->Colors[image.RasterBits[y * 16 + x]];
        return uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
    };
    // The fixed palette's nearest levels: 239 for full red and green, 223
    // for full blue, the lowest levels 15 and 31 for none.
    EXPECT_EQ(colour(0, 0, 0), 0xEF0F1Fu);
    EXPECT_EQ(colour(0, 5, 5), 0x0F0FDFu);
    EXPECT_EQ(colour(1, 5, 5), 0x0FEF1Fu);
    GraphicsControlBlock control;
    ASSERT_EQ(DGifSavedExtensionToGCB(gif, 1, &control), GIF_OK);
    EXPECT_EQ(control.DelayTime, 25);
    DGifCloseFile(gif, &error);
}

}  // namespace
