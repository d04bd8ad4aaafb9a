// Whole runs of packed games through the program's own start-up, looking at
// what the window shows: a background packed from a PNG by the packer's
// manifest section, handed to the game's draw event by tileset_get_texture
// and texture_get_uvs, and drawn with a vertex buffer the event builds.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <json-c/json.h>

#include "platform/gpu.h"
#include "runtime/core/value.h"
#include "runtime/gfx/background.h"
#include "runtime/gfx/builtin_values.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runner.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "runtime/world/game_object.h"
#include "runtime/world/run_world.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_backgrounds.h"
#include "tools/packgame/png_pixels.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kWidth = 64, kHeight = 48;

struct Seen {
    int steps = 0;
    std::vector<uint8_t> frame;  // rgba rows from the top, as the window shows them
    double width = -1, height = -1;
    int64_t handleKind = -1;
    double uvs[8] = {};
    double tilesetUvs[8] = {};
    double surfaceUvs[8] = {};
    std::string name;
    int32_t found = -2;
    double legacyScale[2] = {-1, -1};
} g_seen;

RValue Run(CInstance* self, const char* name, std::vector<RValue> args = {}) {
    return Call(self, name, std::move(args));
}

// One vertex of position, colour and texture coordinate.
void Vertex(CInstance* self, const RValue& vb, double x, double y, double u, double v, double colour) {
    Run(self, "vertex_position", {vb, RValue(x), RValue(y)});
    Run(self, "vertex_colour", {vb, RValue(colour), RValue(1.0)});
    Run(self, "vertex_texcoord", {vb, RValue(u), RValue(v)});
}

// A quad of two triangles over (x0, y0)-(x1, y1) showing (u0, v0)-(u1, v1).
void Quad(CInstance* self, const RValue& vb, double x0, double y0, double x1, double y1, const double* uv,
          double colour) {
    Vertex(self, vb, x0, y0, uv[0], uv[1], colour);
    Vertex(self, vb, x1, y0, uv[2], uv[1], colour);
    Vertex(self, vb, x1, y1, uv[2], uv[3], colour);
    Vertex(self, vb, x1, y1, uv[2], uv[3], colour);
    Vertex(self, vb, x0, y1, uv[0], uv[3], colour);
    Vertex(self, vb, x0, y0, uv[0], uv[1], colour);
}

// The draw event: the background's image over (8, 8)-(40, 40) through its
// texture handle, and a plain green quad without one at (44, 8)-(60, 24).
void DrawBackground(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue format;
    Run(self, "vertex_format_begin");
    Run(self, "vertex_format_add_position");
    Run(self, "vertex_format_add_colour");
    Run(self, "vertex_format_add_texcoord");
    format = Run(self, "vertex_format_end");
    RValue texture = Run(self, "tileset_get_texture", {RValue(1.0)});
    g_seen.handleKind = texture.Kind();
    RValue uvs = Run(self, "texture_get_uvs", {texture});
    RValue tilesetUvs = Run(self, "tileset_get_uvs", {RValue(1.0)});
    RValue surface = Run(self, "surface_create", {RValue(8.0), RValue(8.0)});
    RValue surfaceUvs = Run(self, "texture_get_uvs", {Run(self, "surface_get_texture", {surface})});
    Run(self, "surface_free", {surface});
    double uv[4];
    for (int i = 0; i < 8; ++i) {
        g_seen.uvs[i] = GfxArg_ArrayReal(uvs, i);
        g_seen.tilesetUvs[i] = GfxArg_ArrayReal(tilesetUvs, i);
        g_seen.surfaceUvs[i] = GfxArg_ArrayReal(surfaceUvs, i);
    }
    std::memcpy(uv, g_seen.uvs, sizeof uv);
    RValue image = Run(self, "vertex_create_buffer");
    Run(self, "vertex_begin", {image, format});
    Quad(self, image, 8, 8, 40, 40, uv, 0xFFFFFF);
    Run(self, "vertex_end", {image});
    Run(self, "vertex_submit", {image, RValue(4.0), texture});

    RValue plain = Run(self, "vertex_create_buffer");
    Run(self, "vertex_begin", {plain, format});
    const double whole[4] = {0, 0, 1, 1};
    Quad(self, plain, 44, 8, 60, 24, whole, 0x00FF00);
    Run(self, "vertex_end", {plain});
    Run(self, "vertex_freeze", {plain});
    Run(self, "vertex_submit", {plain, RValue(4.0), RValue(-1.0)});
    Run(self, "vertex_delete_buffer", {image});
    Run(self, "vertex_delete_buffer", {plain});
    Run(self, "vertex_format_delete", {format});
}

// Each step reads what the window showed of the frame before; the third ends the game.
void Step(CInstance*, CInstance*, CCode*, RValue*) {
    if (++g_seen.steps != 3) return;
    g_seen.frame.assign(size_t(kWidth) * kHeight * 4, 0);
    if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, g_seen.frame.data())) g_seen.frame.clear();
    g_seen.name = Background_Get_Name(0);
    g_seen.found = Background_Find("bg_checks");
    if (CBackground* b = Background_Get(1)) g_seen.width = b->GetWidth(), g_seen.height = b->GetHeight();
    const char* kScales[2] = {"background_xscale", "background_yscale"};
    for (int i = 0; i < 2; ++i) {
        RValue scale;
        if (Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find(kScales[i]), 0, &scale))
            g_seen.legacyScale[i] = scale.val;
    }
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_painter_Step_0", Code_EventAsEntry(Step), nullptr},
    {"kxl_Object_obj_painter_Draw_0", Code_EventAsEntry(DrawBackground), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 2, kNoRecords, kNoRecords, kEntries, nullptr};

class GraphicsRunTest : public ProgramRunTest {
protected:
    GraphicsRunTest() : ProgramRunTest("graphics_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
    }

    // A 16 x 16 image: red on the left half, blue on the right, written as
    // the manifest's PNG and packed by its backgrounds section.
    std::string PackGame() {
        PngPixels image;
        image.width = image.height = 16;
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x) {
                uint8_t red = x < 8 ? 0xFF : 0, blue = x < 8 ? 0 : 0xFF;
                image.rgba.insert(image.rgba.end(), {red, 0, blue, 0xFF});
            }
        std::vector<uint8_t> png = Png_Encode(image);
        fs::create_directories(RunDir() / "manifest" / "images");
        std::ofstream(RunDir() / "manifest" / "images" / "checks.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));

        GameHeader header = WindowHeader("graphics_run", kWidth, kHeight);
        RoomRecord room = PlainRoom("rm_paint", kWidth, kHeight, 0x000000);
        room.instances = {InstanceOf(0, 100001)};
        // A legacy background stretched over the 64 x 48 room.
        RoomBackgroundSource stretched;
        stretched.index = 1;
        stretched.stretch = true;
        room.backgrounds = {stretched};
        ObjectSource object = ObjectFromSpec({"obj_painter", {{3, 0, 0}, {EVENT_DRAW, 0, 1}}});
        object.visible = true;
        std::vector<RoomRecord> rooms{room};
        std::vector<ObjectSource> objects{object};
        ManifestPack pack;
        pack.folder = (RunDir() / "manifest").string();
        pack.header = header;
        FormWriter& writer = pack.writer;
        Pack_GEN8(writer, header);
        Pack_OBJT(writer, objects, header.version);
        json_object* backgrounds =
            json_tokener_parse(R"([null, {"name": "bg_checks", "image": "images/checks.png"}])");
        Manifest_PackBackgrounds(backgrounds, pack);
        json_object_put(backgrounds);
        // The room after the background its stretched legacy background is sized by.
        Pack_ROOM(writer, rooms);
        Pack_TPAG(writer, pack.entries);
        Pack_TXTR(writer, pack.pages);
        return WriteGame(writer.Finish(), "game.win");
    }

    static int RunProgram(std::vector<std::string> arguments) {
        Runtime_InstallAll();
        return RunArguments(std::move(arguments));
    }

    static const uint8_t* At(int x, int y) { return &g_seen.frame[(size_t(y) * kWidth + size_t(x)) * 4]; }
};

bool Near(const uint8_t* pixel, uint8_t r, uint8_t g, uint8_t b) {
    auto close = [](int seen, int expected) { return std::abs(seen - expected) <= 3; };
    return close(pixel[0], r) && close(pixel[1], g) && close(pixel[2], b);
}

TEST_F(GraphicsRunTest, ABackgroundPackedFromAPngDrawsThroughAScriptsVertexBuffer) {
    std::string game = PackGame();
    ASSERT_EQ(RunProgram({"-game", game}), 0);

    ASSERT_EQ(g_seen.steps, 3);
    ASSERT_FALSE(g_seen.frame.empty());
    EXPECT_EQ(g_seen.name, "<undefined>");  // index 0 was left empty
    EXPECT_EQ(g_seen.found, 1);
    EXPECT_EQ(g_seen.width, 16);
    EXPECT_EQ(g_seen.height, 16);
    EXPECT_EQ(g_seen.handleKind, VALUE_PTR);
    // The stretched legacy background is scaled by the 16 x 16 image to the room.
    EXPECT_EQ(g_seen.legacyScale[0], 4.0);
    EXPECT_EQ(g_seen.legacyScale[1], 3.0);
    // The 16 x 16 image's place on its page, as the tile set gives it too.
    const std::vector<double> uvs(g_seen.uvs, g_seen.uvs + 8);
    EXPECT_EQ(uvs, std::vector<double>(g_seen.tilesetUvs, g_seen.tilesetUvs + 8));
    EXPECT_GT(g_seen.uvs[2], g_seen.uvs[0]);
    EXPECT_NEAR(g_seen.uvs[3] - g_seen.uvs[1], g_seen.uvs[2] - g_seen.uvs[0], 1e-7);
    EXPECT_EQ(std::vector<double>(uvs.begin() + 4, uvs.end()), (std::vector<double>{0, 0, 1, 1}));
    // A surface's texture is a plain texture index: the default set.
    EXPECT_EQ(std::vector<double>(g_seen.surfaceUvs, g_seen.surfaceUvs + 8),
              (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));
    // The image's left half is red, its right half blue, drawn twice its size.
    EXPECT_TRUE(Near(At(12, 20), 0xFF, 0, 0)) << int(At(12, 20)[0]) << "," << int(At(12, 20)[2]);
    EXPECT_TRUE(Near(At(36, 20), 0, 0, 0xFF)) << int(At(36, 20)[0]) << "," << int(At(36, 20)[2]);
    EXPECT_TRUE(Near(At(52, 16), 0, 0xFF, 0)) << "the frozen plain quad";
    EXPECT_TRUE(Near(At(4, 44), 0, 0, 0)) << "outside both quads";
}

}  // namespace
