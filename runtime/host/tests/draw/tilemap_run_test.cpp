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
#include "runtime/core/instance.h"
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
#include "tools/packgame/manifest_sprites.h"
#include "tools/packgame/png_pixels.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kWidth = 96, kHeight = 64;
constexpr uint32_t kMirror = 0x10000000, kFlip = 0x20000000, kRotate = 0x40000000;

struct Rgb {
    uint8_t r, g, b;
};
constexpr Rgb kRed{0xFF, 0, 0}, kGreen{0, 0xFF, 0}, kBlue{0, 0, 0xFF}, kWhite{0xFF, 0xFF, 0xFF}, kBlack{0, 0, 0};

// What the game's events do: draw single tiles, or work and draw the
// tilemap of the room's tilemap layer.
enum class Mode { Tiles, Tilemap, Collide };

struct Seen {
    Mode mode = Mode::Tiles;
    int steps = 0;
    std::vector<uint8_t> frame;  // rgba rows from the top, as the window shows them
    std::vector<double> values;  // what the builtins answered, in order
    RValue map, created;
} g_seen;

double Number(const RValue& value) {
    return value.Kind() == VALUE_REF ? double(value.v32) : double(value);
}

// Tile words drawn along the top row, 16 pixels apart: each tile is 8 x 8.
const uint32_t kWords[] = {1, 1 | kMirror, 1 | kFlip, 1 | kRotate, 1 | kMirror | kRotate};

// The room's tilemap layer "Tiles" holds the map of kMapRows at layer
// offset (0, 48); the first step reads and changes it through the builtins.
void WorkTheMap(CInstance* self) {
    auto value = [&](const char* name, std::vector<RValue> args) {
        g_seen.values.push_back(Number(Call(self, name, std::move(args))));
    };
    g_seen.map = Call(self, "layer_tilemap_get_id", {Text("tiles")});
    const RValue& map = g_seen.map;
    value("tilemap_get_width", {map});
    value("tilemap_get_height", {map});
    value("tilemap_get_tileset", {map});
    value("tilemap_get_tile_width", {map});
    value("tilemap_get", {map, RValue(1.0), RValue(0.0)});
    value("tilemap_get", {map, RValue(4.0), RValue(0.0)});
    value("tilemap_get_at_pixel", {map, RValue(9.0), RValue(49.0)});
    value("tilemap_get_cell_x_at_pixel", {map, RValue(31.9), RValue(48.0)});
    value("tilemap_get_cell_x_at_pixel", {map, RValue(32.0), RValue(48.0)});
    value("tilemap_set", {map, RValue(2.0), RValue(0.0), RValue(1.0)});  // index 2: past the set
    value("tilemap_set", {map, RValue(double(1 | kFlip)), RValue(0.0), RValue(1.0)});
    value("tilemap_set_at_pixel", {map, RValue(1.0), RValue(25.0), RValue(57.0)});
    value("tilemap_get_global_mask", {});
    g_seen.created = Call(self, "layer_tilemap_create", {Text("Tiles"), RValue(0.0), RValue(0.0), RValue(1.0),
                                                         RValue(2.0), RValue(1.0)});
    value("tilemap_set", {g_seen.created, RValue(double(1 | kRotate)), RValue(1.0), RValue(0.0)});
    Call(self, "tilemap_set_width", {g_seen.created, RValue(3.0)});
    value("tilemap_get", {g_seen.created, RValue(1.0), RValue(0.0)});
    value("tilemap_get_width", {g_seen.created});
    value("layer_tilemap_exists", {Text("Tiles"), g_seen.created});
    Call(self, "layer_tilemap_destroy", {g_seen.created});
    value("layer_tilemap_exists", {Text("Tiles"), g_seen.created});
    value("tilemap_get", {g_seen.created, RValue(0.0), RValue(0.0)});
}

// The map at (0, 0) as stored, and again at (0, 16) with mirroring masked off.
void DrawTheMap(CInstance* self) {
    Call(self, "draw_tilemap", {g_seen.map, RValue(0.0), RValue(0.0)});
    Call(self, "tilemap_set_global_mask", {RValue(double(0x7FFFFFFF & ~kMirror))});
    Call(self, "draw_tilemap", {g_seen.map, RValue(0.0), RValue(16.0)});
    Call(self, "tilemap_set_global_mask", {RValue(double(0x7FFFFFFF))});
}

void DrawTiles(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_seen.mode == Mode::Tilemap) return DrawTheMap(self);
    for (size_t i = 0; i < std::size(kWords); ++i)
        Call(self, "draw_tile", {RValue(1.0), RValue(double(kWords[i])), RValue(0.0), RValue(double(16 * i)),
                                 RValue(0.0)});
    // An index past the tileset's count and a missing tileset draw nothing.
    Call(self, "draw_tile", {RValue(1.0), RValue(5.0), RValue(0.0), RValue(0.0), RValue(16.0)});
    Call(self, "draw_tile", {RValue(7.0), RValue(1.0), RValue(0.0), RValue(16.0), RValue(16.0)});
}

// The collision queries against the room's map, whose shapes come from the
// collision sprite: the red quarter of tile 1, reflected and turned as drawn.
// Row 0 of the map lies at y 48..55: the plain tile's red is at x 0..3, y
// 48..51; the mirrored one's at x 12..15; the flipped one's at x 16..19, y 52..55.
void Collide(CInstance* self) {
    auto value = [&](const char* name, std::vector<RValue> args) {
        g_seen.values.push_back(Number(Call(self, name, std::move(args))));
    };
    g_seen.map = Call(self, "layer_tilemap_get_id", {Text("Tiles")});
    const RValue& map = g_seen.map;
    RValue yes(1.0), no(0.0);
    value("position_meeting", {RValue(1.0), RValue(49.0), map});
    value("position_meeting", {RValue(9.0), RValue(49.0), map});
    value("position_meeting", {RValue(13.0), RValue(49.0), map});
    // Left of the map: the first column's cell, tried at its pixel nearest the point.
    value("position_meeting", {RValue(-1.0), RValue(49.0), map});
    value("collision_rectangle", {RValue(16.0), RValue(50.0), RValue(19.0), RValue(51.9), map, yes, no});
    value("collision_rectangle", {RValue(16.0), RValue(50.0), RValue(19.0), RValue(52.0), map, yes, no});
    value("collision_rectangle", {RValue(20.0), RValue(50.0), RValue(23.0), RValue(60.0), map, yes, no});
    value("collision_line", {RValue(0.0), RValue(40.0), RValue(40.0), RValue(40.0), map, yes, no});
    // The instance's sprite is the collision sprite: its solid block is at
    // x + 8 .. x + 11, y .. y + 3.
    value("place_meeting", {RValue(4.0), RValue(48.0), map});
    value("place_meeting", {RValue(0.0), RValue(48.0), map});
    g_seen.values.push_back(self->m_x);
    g_seen.values.push_back(self->m_y);
}

void Step(CInstance* self, CInstance*, CCode*, RValue*) {
    if (++g_seen.steps == 1 && g_seen.mode == Mode::Tilemap) WorkTheMap(self);
    if (g_seen.steps == 1 && g_seen.mode == Mode::Collide) Collide(self);
    if (g_seen.steps != 3) return;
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
        WritePng(image, "tiles.png");
        // The collision sprite: region 1 (x 8..15) solid in its top-left quarter.
        PngPixels shapes;
        shapes.width = 16;
        shapes.height = 8;
        shapes.rgba.assign(16 * 8 * 4, 0);
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 8; x < 12; ++x) std::memset(&shapes.rgba[(y * 16 + x) * 4], 0xFF, 4);
        WritePng(shapes, "shapes.png");
    }

    void WritePng(const PngPixels& image, const char* name) {
        std::vector<uint8_t> png = Png_Encode(image);
        fs::create_directories(RunDir() / "manifest" / "images");
        std::ofstream(RunDir() / "manifest" / "images" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }

    // The room's layers: its instance, and a hidden 4 x 2 tilemap at (0, 48)
    // whose top row holds tile 1 plain, mirrored, flipped and rotated.
    static std::vector<RoomLayerSource> MapLayers() {
        RoomLayerSource instances;
        instances.name = "Instances";
        instances.id = 1;
        instances.kind = int32_t(RoomLayerKind::Instances);
        instances.instances = {100001};
        RoomLayerSource tiles;
        tiles.name = "Tiles";
        tiles.id = 2;
        tiles.kind = int32_t(RoomLayerKind::Tilemap);
        tiles.depth = 100;
        tiles.y = 48;
        tiles.visible = false;
        tiles.tileset = 1;
        tiles.width = 4;
        tiles.height = 2;
        tiles.tileWords = {1, 1 | kMirror, 1 | kFlip, 1 | kRotate, 0, 1 | kMirror | kRotate, 1, 0};
        return {instances, tiles};
    }

    std::string PackGame(std::vector<RoomLayerSource> layers = {}) {
        WriteTilesetImage();
        GameHeader header = WindowHeader("tilemap_run", kWidth, kHeight);
        RoomRecord room = PlainRoom("rm_tiles", kWidth, kHeight, 0x000000);
        room.instances = {InstanceOf(0, 100001)};
        room.layers = std::move(layers);
        ObjectSource object = ObjectFromSpec({"obj_tiles", {{3, 0, 0}, {EVENT_DRAW, 0, 1}}});
        object.visible = true;
        if (g_seen.mode == Mode::Collide) object.spriteWord = 0;
        std::vector<RoomRecord> rooms{room};
        std::vector<ObjectSource> objects{object};
        ManifestPack pack;
        pack.folder = (RunDir() / "manifest").string();
        pack.header = header;
        FormWriter& writer = pack.writer;
        Pack_GEN8(writer, header);
        Pack_OBJT(writer, objects, header.version);
        Pack_ROOM(writer, rooms);
        json_object* sprites = json_tokener_parse(
            R"([{"name": "spr_shapes", "frames": ["images/shapes.png"], "mask": "precise"}])");
        Manifest_PackSprites(sprites, pack);
        json_object_put(sprites);
        json_object* backgrounds = json_tokener_parse(R"([null, {"name": "ts_quarters", "image": "images/tiles.png",
            "tileset": {"tileWidth": 8, "tileHeight": 8, "offsetX": 1, "offsetY": 1,
                        "separationX": 1, "separationY": 1, "border": 1, "collisionSprite": 0}}])");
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
    EXPECT_TRUE(Logged(HostConsole::Debug, "draw_tile() - tile index outside tile set count\n"));
    EXPECT_TRUE(Logged(HostConsole::Debug, "draw_tile() - couldn't find specified tilemap\n"));
}

TEST_F(TilemapRunTest, TheRoomsTilemapAnswersItsBuiltinsAndDrawsItsCells) {
    g_seen.mode = Mode::Tilemap;
    std::string game = PackGame(MapLayers());
    ASSERT_EQ(RunProgram(game), 0);
    ASSERT_EQ(g_seen.steps, 3);
    EXPECT_EQ(g_seen.map.Kind(), VALUE_REF);
    EXPECT_EQ(uint32_t(g_seen.map.v64 >> 32), REFTYPE_BACKGROUND);
    const double kWordMirror = double(1 | kMirror);
    EXPECT_EQ(g_seen.values, (std::vector<double>{
                                 4, 2, 1, 8,                      // sizes, tileset, tile width
                                 kWordMirror, -1,                 // a cell, and one past the map
                                 kWordMirror,                     // at a pixel, the layer's offset counted
                                 3, -1,                           // the right edge is outside
                                 0, 1, 1,                         // index past the set refused; set; set at a pixel
                                 2147483647,                      // the global mask
                                 1, double(1 | kRotate), 3,       // the created map, widened
                                 1, 0, -1,                        // exists, destroyed, gone
                             }));
    EXPECT_TRUE(Logged(HostConsole::Debug, "tilemap_set() - tile index outside tile set size\n"));
    EXPECT_TRUE(Logged(HostConsole::Debug, "tilemap_get() - couldn't find specified tilemap\n"));

    ASSERT_FALSE(g_seen.frame.empty());
    ExpectQuarters(0, 0, kRed, kGreen, kBlue, kWhite, "plain");
    ExpectQuarters(8, 0, kGreen, kRed, kWhite, kBlue, "mirrored");
    ExpectQuarters(16, 0, kBlue, kWhite, kRed, kGreen, "flipped");
    ExpectQuarters(24, 0, kBlue, kRed, kWhite, kGreen, "turned");
    ExpectQuarters(0, 8, kBlue, kWhite, kRed, kGreen, "set flipped by the first step");
    ExpectQuarters(8, 8, kWhite, kGreen, kBlue, kRed, "mirrored, then turned");
    ExpectQuarters(24, 8, kRed, kGreen, kBlue, kWhite, "set at a pixel by the first step");
    // Under the global mask without mirroring, mirrored cells draw plain.
    ExpectQuarters(8, 16, kRed, kGreen, kBlue, kWhite, "mirroring masked off");
    ExpectQuarters(8, 24, kBlue, kRed, kWhite, kGreen, "mirroring masked off, still turned");
}

TEST_F(TilemapRunTest, CollisionQueriesFindTheTilesShapesAsDrawn) {
    g_seen.mode = Mode::Collide;
    std::string game = PackGame(MapLayers());
    ASSERT_EQ(RunProgram(game), 0);
    ASSERT_EQ(g_seen.steps, 3);
    // The collision_ forms answer the map's reference or noone (-4).
    const double map = Number(g_seen.map);
    EXPECT_EQ(g_seen.values, (std::vector<double>{
                                 1, 0, 1, 1,     // points: plain, mirrored away, mirrored, off the map
                                 -4, map, -4,    // a flipped tile's border, and a plain tile's empty half
                                 -4,             // a line above the map
                                 1, 0,           // the instance's mask at two places
                                 0, 0,           // and where it stays
                             }));
    EXPECT_EQ(g_capturedErrors, std::vector<std::string>{});
}

}  // namespace
