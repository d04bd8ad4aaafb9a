// Whole runs of packed games with a tileset cut from a PNG by the packer's
// tileset form: a draw event draws tile words with their mirror, flip and
// rotate bits, and the frame the window shows is read back.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <json-c/json.h>

#include "platform/gpu.h"
#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runner.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "runtime/world/game_object.h"
#include "runtime/world/run_world.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_backgrounds.h"
#include "tools/packgame/png_pixels.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kWidth = 96, kHeight = 64;
constexpr uint32_t kMirror = 0x10000000, kFlip = 0x20000000, kRotate = 0x40000000;

struct Rgb {
    uint8_t r, g, b;
};
constexpr Rgb kRed{0xFF, 0, 0}, kGreen{0, 0xFF, 0}, kBlue{0, 0, 0xFF}, kWhite{0xFF, 0xFF, 0xFF}, kBlack{0, 0, 0};

struct Seen {
    int steps = 0;
    std::vector<uint8_t> frame;  // rgba rows from the top, as the window shows them
    std::vector<double> values;  // what the draw event's builtins answered
} g_seen;

// Tile words drawn along the top row, 16 pixels apart: each tile is 8 x 8.
const uint32_t kWords[] = {1, 1 | kMirror, 1 | kFlip, 1 | kRotate, 1 | kMirror | kRotate};

void DrawTiles(CInstance* self, CInstance*, CCode*, RValue*) {
    for (size_t i = 0; i < std::size(kWords); ++i)
        Call(self, "draw_tile", {RValue(1.0), RValue(double(kWords[i])), RValue(0.0), RValue(double(16 * i)),
                                 RValue(0.0)});
    // An index past the tileset's count and a missing tileset draw nothing.
    Call(self, "draw_tile", {RValue(1.0), RValue(5.0), RValue(0.0), RValue(0.0), RValue(16.0)});
    Call(self, "draw_tile", {RValue(7.0), RValue(1.0), RValue(0.0), RValue(16.0), RValue(16.0)});
}

void Step(CInstance*, CInstance*, CCode*, RValue*) {
    if (++g_seen.steps != 3) return;
    g_seen.frame.assign(size_t(kWidth) * kHeight * 4, 0);
    if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, g_seen.frame.data())) g_seen.frame.clear();
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_tiles_Step_0", Code_EventAsEntry(Step), nullptr},
    {"kxl_Object_obj_tiles_Draw_0", Code_EventAsEntry(DrawTiles), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 2, kNoRecords, kNoRecords, kEntries, nullptr};

class TilemapRunTest : public ProgramRunTest {
protected:
    TilemapRunTest() : ProgramRunTest("tilemap_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
    }

    // The source image: a 1-pixel offset and separation round two 8 x 8
    // tiles; tile 0 is transparent, tile 1 has a red, green, blue and white
    // quarter (top-left, top-right, bottom-left, bottom-right).
    void WriteTilesetImage() {
        PngPixels image;
        image.width = 1 + 8 + 1 + 8;
        image.height = 1 + 8;
        image.rgba.assign(size_t(image.width) * image.height * 4, 0x80);  // grey gaps
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x) {
                uint8_t* empty = &image.rgba[((1 + y) * image.width + 1 + x) * 4];
                std::memset(empty, 0, 4);
                Rgb c = y < 4 ? (x < 4 ? kRed : kGreen) : (x < 4 ? kBlue : kWhite);
                uint8_t* p = &image.rgba[((1 + y) * image.width + 10 + x) * 4];
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 0xFF;
            }
        std::vector<uint8_t> png = Png_Encode(image);
        fs::create_directories(RunDir() / "manifest" / "images");
        std::ofstream(RunDir() / "manifest" / "images" / "tiles.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }

    std::string PackGame(std::vector<RoomLayerSource> layers = {}) {
        WriteTilesetImage();
        GameHeader header = WindowHeader("tilemap_run", kWidth, kHeight);
        RoomRecord room = PlainRoom("rm_tiles", kWidth, kHeight, 0x000000);
        room.instances = {InstanceOf(0, 100001)};
        room.layers = std::move(layers);
        ObjectSource object = ObjectFromSpec({"obj_tiles", {{3, 0, 0}, {EVENT_DRAW, 0, 1}}});
        object.visible = true;
        std::vector<RoomRecord> rooms{room};
        std::vector<ObjectSource> objects{object};
        ManifestPack pack;
        pack.folder = (RunDir() / "manifest").string();
        pack.header = header;
        FormWriter& writer = pack.writer;
        Pack_GEN8(writer, header);
        Pack_OBJT(writer, objects, header.version);
        Pack_ROOM(writer, rooms);
        json_object* backgrounds = json_tokener_parse(R"([null, {"name": "ts_quarters", "image": "images/tiles.png",
            "tileset": {"tileWidth": 8, "tileHeight": 8, "offsetX": 1, "offsetY": 1,
                        "separationX": 1, "separationY": 1, "border": 1}}])");
        Manifest_PackBackgrounds(backgrounds, pack);
        json_object_put(backgrounds);
        Pack_TPAG(writer, pack.entries);
        Pack_TXTR(writer, pack.pages);
        return WriteGame(writer.Finish(), "game.win");
    }

    static int RunProgram(const std::string& game) {
        Runtime_InstallAll();
        return RunArguments({"-game", game});
    }

    // The quarters of the tile drawn with its top-left at (x, y), in the
    // order top-left, top-right, bottom-left, bottom-right.
    static void ExpectQuarters(int x, int y, Rgb tl, Rgb tr, Rgb bl, Rgb br, const char* what) {
        ExpectPixel(x + 2, y + 2, tl, what);
        ExpectPixel(x + 5, y + 2, tr, what);
        ExpectPixel(x + 2, y + 5, bl, what);
        ExpectPixel(x + 5, y + 5, br, what);
    }
    static void ExpectPixel(int x, int y, Rgb c, const char* what) {
        const uint8_t* p = &g_seen.frame[(size_t(y) * kWidth + size_t(x)) * 4];
        auto close = [](int seen, int expected) { return std::abs(seen - expected) <= 3; };
        EXPECT_TRUE(close(p[0], c.r) && close(p[1], c.g) && close(p[2], c.b))
            << what << " at (" << x << ", " << y << "): " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    }
};

TEST_F(TilemapRunTest, DrawTileShowsEachWordsMirrorFlipAndRotation) {
    std::string game = PackGame();
    ASSERT_EQ(RunProgram(game), 0);
    ASSERT_EQ(g_seen.steps, 3);
    ASSERT_FALSE(g_seen.frame.empty());
    ExpectQuarters(0, 0, kRed, kGreen, kBlue, kWhite, "plain");
    ExpectQuarters(16, 0, kGreen, kRed, kWhite, kBlue, "mirrored");
    ExpectQuarters(32, 0, kBlue, kWhite, kRed, kGreen, "flipped");
    ExpectQuarters(48, 0, kBlue, kRed, kWhite, kGreen, "turned a quarter clockwise");
    ExpectQuarters(64, 0, kWhite, kGreen, kBlue, kRed, "mirrored, then turned");
    ExpectQuarters(0, 16, kBlack, kBlack, kBlack, kBlack, "an index past the set");
    ExpectQuarters(16, 16, kBlack, kBlack, kBlack, kBlack, "a missing tileset");
}

}  // namespace
