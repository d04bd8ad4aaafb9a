// Whole runs of a packed game that draws sprites: frames drawn plain,
// scaled, rotated, blended, tiled, in part and stretched; nine-slice sprites
// stretched and tiled; sprites added from the save area, at once and
// asynchronously with their "Image Loaded" event; and the precise masks of
// the game's sprites answering collision tests. What the window presents is
// read back and compared with a tolerance.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/value.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/tests/image_test_support.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/texture.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runtime_install.h"
#include "runtime/draw/draw_fast.h"
#include "runtime/font/text_draw.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/input/io_state.h"
#include "runtime/io/load_save.h"
#include "runtime/io/tests/loopback_http_server.h"
#include "runtime/script/game_variables.h"
#include "runtime/script/script.h"
#include "runtime/sprite/nine_slice.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/world/game_object.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_json.h"
#include "tools/packgame/manifest_sprites.h"
#include "tools/packgame/png_pixels.h"

namespace fs = std::filesystem;

namespace {

// Size of the window, of the room and of the read-back frame alike, so a room coordinate is also a
// frame coordinate. Whatever a test wants to check has to be drawn within x 0..127 and y 0..95.
constexpr int32_t kWidth = 128, kHeight = 96;
// Colours are blue << 16 | green << 8 | red, the order the drawing builtins take and At() returns,
// so one constant serves both as an argument and as an expected pixel. Red is therefore the low
// byte: 0x0000FF.
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kBlack = 0;

// What a test and its running game share. The event handlers are plain function pointers and can't
// capture anything, so a test leaves its lambdas here before RunIt and reads the results from here
// afterwards.
struct RunState {
    int steps = 0;
    // The step whose OnStep reads the frame and asks for the end of the game. The default leaves
    // time for a few Draw events; tests that wait for loads set it high first and pull it in once
    // the loads have reported.
    int readAtStep = 3;
    // Four bytes a pixel, rows of kWidth pixels; left empty when the window could not be read.
    std::vector<uint8_t> frame;
    // Each may stay empty, and its event then does nothing. They often capture a test's locals by
    // reference, so they are valid just for that test.
    std::function<void(CInstance*)> onCreate, onDraw, onStep;
    std::vector<std::string> loadedEvents;  // "filename id status" of each Image Loaded event
    std::vector<std::string> loadedHttp;    // "filename http_status" of each
} g_run;

// Sizes the buffer to 128 * 96 * 4 = 49152 bytes before the read. A failed read empties it again,
// so that the zeroed buffer can't pass for a black frame.
void ReadPresentedFrame() {
    g_run.frame.assign(size_t(kWidth) * kHeight * 4, 0);
    if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, g_run.frame.data())) g_run.frame.clear();
}

void OnCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_run.onCreate) g_run.onCreate(self);
}
// The order matters. The frame is read before the test's own hook runs, so what the hook changes
// on the last step can't reach the checked pixels. The end is tested after the hook, so a hook may
// still move readAtStep: set at step 20 to 23, it makes step 23 read the frame and end the game.
void OnStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_run.steps;
    // The test is for equality, so the frame is read once for a given readAtStep. In Step, the
    // window still shows what earlier Draw events produced.
    if (g_run.steps == g_run.readAtStep) ReadPresentedFrame();
    if (g_run.onStep) g_run.onStep(self);
    if (g_run.steps >= g_run.readAtStep) g_NewRoom = ROOM_CHANGE_END_GAME;
}
void OnDraw(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_run.onDraw) g_run.onDraw(self);
}
// Reads one key of the map that belongs to the asynchronous event now running, as text. Strings
// come back unchanged and other values go through "%g", so an id of 2 gives "2" and a status of -3
// gives "-3", the form the expected lists are written in.
std::string MapText(CInstance* self, const char* key) {
    RValue map(g_GameVariables.asyncMap);
    RValue value = Call(self, "ds_map_find_value", {map, Text(key)});
    if ((value.kind & KIND_MASK) == VALUE_STRING) return value.CStrOrEmpty();
    // "%g" prints at most six significant digits with sign and exponent, such as "-1.23457e+308",
    // which fits well within 32 characters.
    char number[32];
    std::snprintf(number, sizeof number, "%g", value.val);
    return number;
}
// Notes events in the order they arrive. That order depends on when the loads finish, so the tests
// sort the lists before comparing them.
void OnImageLoaded(CInstance* self, CInstance*, CCode*, RValue*) {
    g_run.loadedEvents.push_back(MapText(self, "filename") + " " + MapText(self, "id") + " " +
                                 MapText(self, "status"));
    // The HTTP status has its own list because it means something just for downloads; the tests
    // that load from the save area compare loadedEvents alone.
    g_run.loadedHttp.push_back(MapText(self, "filename") + " " + MapText(self, "http_status"));
}

// The position in this table is the code index that PackGame writes into the events of obj_artist:
// 0 Create, 1 Step, 2 Draw, 3 the asynchronous event. Moving a row means changing the numbers
// there too. The row of null pointers closes the table.
const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_artist_Create_0", Code_EventAsEntry(OnCreate), nullptr},
    {"kxl_Object_obj_artist_Step_0", Code_EventAsEntry(OnStep), nullptr},
    {"kxl_Object_obj_artist_Draw_0", Code_EventAsEntry(OnDraw), nullptr},
    {"kxl_Object_obj_artist_Other_60", Code_EventAsEntry(OnImageLoaded), nullptr},
    {nullptr, nullptr, nullptr},
};
// A list with nothing but its closing null pointer; kProgram uses it for both of its record lists.
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 4, kNoRecords, kNoRecords, kEntries, nullptr};

// An image of solid rectangles: each {left, top, width, height, colour}
// over a transparent background.
struct Block {
    // In pixels of the picture, from its top-left corner. The block covers x up to but not
    // including x + w, and y likewise.
    int32_t x, y, w, h;
    uint32_t colour;  // blue << 16 | green << 8 | red; alpha opaque
};
// Paints the blocks in the order given, a later one over an earlier one, so a background colour
// comes first in the list. Pixels no block covers keep alpha 0, which is what gives the ring
// pictures their hole. Blocks are not clipped and must lie inside the picture.
PngPixels Picture(uint32_t width, uint32_t height, std::vector<Block> blocks) {
    PngPixels png;
    png.width = width;
    png.height = height;
    png.rgba.assign(size_t(width) * height * 4, 0);
    for (const Block& b : blocks)
        for (int32_t y = b.y; y < b.y + b.h; ++y)
            for (int32_t x = b.x; x < b.x + b.w; ++x) {
                // Four bytes a pixel, row after row: in a picture 8 wide, pixel (3, 1) starts at
                // byte (1 * 8 + 3) * 4 = 44.
                uint8_t* p = &png.rgba[(size_t(y) * width + size_t(x)) * 4];
                // Splits the colour from its low byte up: kBlue, 0xFF0000, becomes the bytes 0, 0,
                // 255 and then the opaque alpha 255.
                p[0] = uint8_t(b.colour), p[1] = uint8_t(b.colour >> 8), p[2] = uint8_t(b.colour >> 16), p[3] = 255;
            }
    return png;
}

// Replaces a file that is already there. The temporary stream is closed at the end of its
// statement, so the bytes are on file when the function returns and the packer or the game can
// open it straight away.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    // An output stream doesn't make missing folders, so the parent has to exist first.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The quartered sprite: red, green / blue, white quadrants of 4 x 4 pixels.
PngPixels Quartered() {
    // Four different colours make the picture's orientation visible: a turn, a mirroring or a
    // wrong source rectangle puts another colour at the probed pixels.
    return Picture(8, 8, {{0, 0, 4, 4, kRed}, {4, 0, 4, 4, kGreen}, {0, 4, 4, 4, kBlue}, {4, 4, 4, 4, kWhite}});
}

// The nine-slice picture, 12 x 12 with 4-pixel margins: red corners, green
// edges, and a centre whose left half is blue and right half white.
PngPixels Framed() {
    // The green covers everything first and the corners and the centre are painted over it. In the
    // 4 x 4 centre, columns 4 and 5 are blue and 6 and 7 white, so a stretched centre shows one
    // wide band of each while a repeated one alternates every 2 pixels.
    return Picture(12, 12, {{0, 0, 12, 12, kGreen}, {0, 0, 4, 4, kRed}, {8, 0, 4, 4, kRed}, {0, 8, 4, 4, kRed},
                            {8, 8, 4, 4, kRed}, {4, 4, 2, 4, kBlue}, {6, 4, 2, 4, kWhite}});
}

class SpriteRunTest : public ProgramRunTest {
protected:
    SpriteRunTest() : ProgramRunTest("sprite_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        // g_run outlives the tests. Without this reset the callbacks of the previous test, holding
        // references to locals that are gone, would run in the next game, and its steps and events
        // would be counted again.
        g_run = RunState{};
    }

    // One black room holding one obj_artist; the sprites of the manifest's
    // list, their frames PNG files of the run folder.
    // Instances of obj_shown (object 1, showing sprite 0, without events) join the room.
    // The game's shaders, when given, are packed too.
    std::string PackGame(const std::string& spritesJson, std::vector<RoomInstanceEntry> shown = {},
                         std::vector<ShaderRecordSource> shaders = {}) {
        // Writes a complete game to the run folder and returns its path. Object 0 is obj_artist,
        // whose events call into g_run, and object 1 is obj_shown. Sprites are numbered by their
        // place in the JSON list, so the first is sprite 0 in every builtin call.
        GameHeader header = WindowHeader("sprite_run", kWidth, kHeight);
        RoomRecord room = PlainRoom("rm_art", kWidth, kHeight, 0);
        // The default entry is the obj_artist. It comes first, and the shown instances are added
        // after it.
        room.instances = {RoomInstanceEntry{}};
        for (RoomInstanceEntry& e : shown) {
            // Overwrites whatever object the caller's entry holds; 1 is the place of obj_shown in
            // the objects list below. A test therefore fills in just the position, scale and
            // rotation.
            e.object = 1;
            room.instances.push_back(e);
        }
        // Each triple is event type, subtype and index into kEntries: {0, 0, 0} is Create with
        // OnCreate, {3, 0, 1} Step with OnStep, and {7, 60, 3} the asynchronous image event with
        // OnImageLoaded.
        ObjectSource object = ObjectFromSpec({"obj_artist", {{0, 0, 0}, {3, 0, 1}, {EVENT_DRAW, 0, 2}, {7, 60, 3}}});
        // An invisible instance gets no Draw event, and OnDraw would not run.
        object.visible = true;
        std::vector<RoomRecord> rooms{room};
        ObjectSource shownObject = ObjectFromSpec({"obj_shown", {}});
        shownObject.visible = true;
        // Sprite 0, the first of the manifest's list. With no Draw event of its own, an instance
        // of this object is drawn by the runtime's default drawing.
        shownObject.spriteWord = 0;
        std::vector<ObjectSource> objects{object, shownObject};
        ManifestPack pack;
        BeginPack(pack, RunDir(), header, objects, rooms);
        if (!shaders.empty()) Pack_SHDR(pack.writer, shaders);
        // The parsed tree belongs to this function until json_object_put below releases it. The
        // text has to be valid JSON, as the packer is handed the result directly.
        json_object* sprites = json_tokener_parse(spritesJson.c_str());
        // Comes before the TPAG and TXTR chunks because packing the sprites is what collects the
        // page entries and pages in the pack; written earlier, those chunks would lack them.
        Manifest_PackSprites(sprites, pack);
        json_object_put(sprites);
        Pack_TPAG(pack.writer, pack.entries);
        Pack_TXTR(pack.writer, pack.pages);
        return WriteGame(pack.writer.Finish(), "game.win");
    }

    // Has to run before PackGame for every picture the manifest names, since packing reads the
    // files from the run folder.
    void Put(const std::string& name, const PngPixels& png) { WriteFile(RunDir() / name, Png_Encode(png)); }

    // Plays the packed game to its end and returns the exit code, 0 for a normal run. It blocks
    // until then, so the callbacks must be in g_run beforehand, and a test's references to its own
    // locals stay valid throughout.
    int RunIt(const std::string& game) {
        Runtime_InstallAll();
        return RunArguments({"-game", game, "-noaudio"});
    }

    // The presented pixel as blue << 16 | green << 8 | red.
    static uint32_t At(int32_t x, int32_t y) { return FramePixel(g_run.frame, kWidth, x, y); }
    static bool Near(uint32_t seen, uint32_t expected, int tolerance = 8) {
        return NearColour(seen, expected, tolerance);
    }
    using Expect = PixelExpect;
    // Compares the frame that OnStep kept, so it belongs after a run that succeeded; the tests
    // assert the exit code first for that reason.
    void Check(const std::vector<Expect>& expectations) { CheckPixels(g_run.frame, kWidth, kHeight, expectations); }
};

// Builds a real-number argument for a builtin. Colours and indices pass through double as well,
// which holds all 32-bit integers exactly.
RValue N(double value) { return RValue(value); }

// Each call below draws to a patch of its own with black around it, so a wrong size or place shows
// up at a probe beside the patch and can't be hidden by a neighbouring draw.
TEST_F(SpriteRunTest, AFrameIsDrawnPlainScaledRotatedBlendedInPartAndStretched) {
    Put("quartered.png", Quartered());
    std::string game = PackGame(R"([{"name": "spr_quartered", "frames": ["quartered.png"], "origin": [4, 4]}])");
    g_run.onDraw = [](CInstance* self) {
        Call(self, "draw_sprite", {N(0), N(0), N(10), N(10)});                                    // 6..13
        // The origin (4, 4) is scaled too: the left edge is 40 - 4 * 2 = 32 and the top 12 - 8 =
        // 4, so red covers x 32..39 and y 4..11.
        Call(self, "draw_sprite_ext", {N(0), N(0), N(40), N(12), N(2), N(2), N(0), N(kWhite), N(1)});  // 32..47
        // A turn about the origin at (70, 12), still covering x 66..73 and y 8..15. The offset
        // (dx, dy) goes to (dy, -dx), so the red quadrant, up and left of the origin, ends down
        // and left of it.
        Call(self, "draw_sprite_ext", {N(0), N(0), N(70), N(12), N(1), N(1), N(90), N(kWhite), N(1)});
        // The blend multiplies before the alpha mixes: white times green is green, at half
        // strength over black about 0x007F00, while red times green is black whatever the alpha.
        Call(self, "draw_sprite_ext", {N(0), N(0), N(100), N(12), N(1), N(1), N(0), N(kGreen), N(0.5)});
        // Takes the 4 x 4 pixels at (4, 0), the green quadrant, and puts them at x 10..13, y
        // 40..43. The sprite's origin plays no part here; if it did, the part would start at x 6.
        Call(self, "draw_sprite_part", {N(0), N(0), N(4), N(0), N(4), N(4), N(10), N(40)});
        // Also without the origin: 8 x 8 becomes 32 x 16, four times wider and twice higher, so
        // red covers x 30..45 and y 40..47.
        Call(self, "draw_sprite_stretched", {N(0), N(0), N(30), N(40), N(32), N(16)});
        // The source is the lower half, 8 x 4 from (0, 4), so blue lands on x 80..83 and white on
        // 84..87, both in rows 40..43.
        Call(self, "draw_sprite_general", {N(0), N(0), N(0), N(4), N(8), N(4), N(80), N(40), N(1), N(1), N(0),
                                           N(kWhite), N(kWhite), N(kWhite), N(kWhite), N(1)});
        // The four corners are given clockwise from the top-left. This square of 16 doubles the
        // picture: red covers x 100..107 and white starts at (108, 48).
        Call(self, "draw_sprite_pos", {N(0), N(0), N(100), N(40), N(116), N(40), N(116), N(56), N(100), N(56), N(1)});
        // A copy of the game's sprite reads its frame back from the page.
        RValue copy = Call(self, "sprite_duplicate", {N(0)});
        Call(self, "draw_sprite", {copy, N(0), N(10), N(80)});
        // Deleted in the same event that drew it. This keeps copies from piling up with every
        // frame, and it also means that the pixels already drawn must not depend on the sprite
        // still existing.
        Call(self, "sprite_delete", {copy});
    };
    ASSERT_EQ(RunIt(game), 0);
    // readAtStep is 3 by default, so the count also shows that the requested end takes effect
    // before another step runs.
    EXPECT_EQ(g_run.steps, 3);
    Check({
        {7, 7, kRed, "plain, top-left quadrant"},
        {12, 7, kGreen, "plain, top-right"},
        {7, 12, kBlue, "plain, bottom-left"},
        {12, 12, kWhite, "plain, bottom-right"},
        {14, 10, kBlack, "plain, beside the frame"},
        {33, 5, kRed, "scaled by 2: red reaches 8 pixels"},
        {39, 11, kRed, "scaled, inner edge of red"},
        {41, 5, kGreen, "scaled, green"},
        {46, 18, kWhite, "scaled, white"},
        {48, 12, kBlack, "scaled, past the frame"},
        // Turned 90 degrees counter-clockwise: red comes to the bottom-left.
        {67, 14, kRed, "rotated, red"},
        {67, 9, kGreen, "rotated, green"},
        {72, 14, kBlue, "rotated, blue"},
        {72, 9, kWhite, "rotated, white"},
        {102, 14, 0x007F00, "blended green at half alpha over white"},
        {98, 9, 0x000000, "blended red by green: nothing"},
        {11, 41, kGreen, "part: the top-right quadrant"},
        {15, 41, kBlack, "part: no more than the part"},
        {33, 42, kRed, "stretched: red fills 16 x 8"},
        {45, 42, kRed, "stretched: red to x 45"},
        {50, 42, kGreen, "stretched: green after it"},
        {40, 52, kBlue, "stretched: blue below"},
        {81, 41, kBlue, "general: the bottom half's blue"},
        {86, 41, kWhite, "general: then white"},
        {81, 46, kBlack, "general: 4 rows only"},
        {103, 43, kRed, "pos: red corner"},
        {113, 53, kWhite, "pos: white corner"},
        {7, 77, kRed, "duplicate: red"},
        {12, 82, kWhite, "duplicate: white"},
    });
}

// No onDraw is set, so obj_artist draws nothing and all the pixels checked come from the default
// drawing of the two obj_shown instances.
TEST_F(SpriteRunTest, AnInstanceWithoutADrawEventDrawsItsOwnSprite) {
    Put("quartered.png", Quartered());
    RoomInstanceEntry plain, turned;
    plain.x = 20, plain.y = 20;
    // Scale and turn combine about the origin at (60, 20). The sprite covers x 52..67 and y
    // 12..27, with red in its lower left 8 x 8 and white in its upper right.
    turned.x = 60, turned.y = 20, turned.xscale = 2, turned.yscale = 2, turned.rotation = 90;
    std::string game =
        PackGame(R"([{"name": "spr_quartered", "frames": ["quartered.png"], "origin": [4, 4]}])", {plain, turned});
    ASSERT_EQ(RunIt(game), 0);
    Check({
        {17, 17, kRed, "plain: red quadrant"},
        {22, 22, kWhite, "plain: white quadrant"},
        {25, 20, kBlack, "plain: beside it"},
        // Doubled and turned counter-clockwise: red at the bottom-left.
        {55, 25, kRed, "turned: red"},
        {65, 15, kWhite, "turned: white"},
    });
}

TEST_F(SpriteRunTest, APointerIsOverAnInstanceOnlyWhereItsMaskIsSet) {
    // A ring 16 x 16 with a 2-pixel border, origin (8, 8), shown at (40, 40).
    Put("ring.png", Picture(16, 16, {{0, 0, 16, 2, kWhite}, {0, 14, 16, 2, kWhite}, {0, 0, 2, 16, kWhite},
                                     {14, 0, 2, 16, kWhite}}));
    // With its origin at (40, 40) the ring spans 32..47 both ways. Of the three points tried, x 33
    // is on the rim, x 40 lies in the hole but within the bounding box, and x 30 is outside the
    // box.
    RoomInstanceEntry ring;
    ring.x = 40, ring.y = 40;
    std::string game = PackGame(R"([{"name": "spr_ring", "frames": ["ring.png"], "origin": [8, 8]}])", {ring});
    // Each starts as the opposite of what is expected, so the test fails if the loop below never
    // finds the instance.
    bool onRim = false, inHole = true, outside = true;
    g_run.onStep = [&](CInstance*) {
        // OnStep counts before it calls this, so 1 is the first step.
        if (g_run.steps != 1) return;
        for (CInstance* i = g_pCurrentRoom->m_pFirstActive; i; i = i->m_pNext) {
            // Passes over the obj_artist; the single instance of object 1 is the ring.
            if (i->m_objectIndex != 1) continue;
            onRim = g_InputServices.pointInInstance(i, 33, 40);
            inHole = g_InputServices.pointInInstance(i, 40, 40);
            outside = g_InputServices.pointInInstance(i, 30, 40);
        }
    };
    ASSERT_EQ(RunIt(game), 0);
    EXPECT_TRUE(onRim);
    EXPECT_FALSE(inHole);
    EXPECT_FALSE(outside);
}

// Information is gathered in the first step, while the game runs, and copied to locals that the
// checks read afterwards.
TEST_F(SpriteRunTest, InformationBuiltinsDescribeAFrameAndItsPlaceOnThePage) {
    Put("quartered.png", Quartered());
    std::string game = PackGame(R"([{"name": "spr_quartered", "frames": ["quartered.png", "quartered.png"],
                                     "origin": [3, 2]}])");
    std::vector<double> uvs, handleUvs;
    // Start values that no correct answer gives, so a query that never ran can't pass.
    double width = -1, xoffset = -1, frameCount = -1, frameWidth = -1, texture = -2;
    std::string name;
    g_run.onStep = [&](CInstance* self) {
        if (g_run.steps != 1) return;
        // Asks for the second frame. The eight values are the left, top, right and bottom texture
        // coordinates, then two trim offsets and two ratios of kept size to full size.
        RValue set = Call(self, "sprite_get_uvs", {N(0), N(1)});
        for (int i = 0; i < 8; ++i) uvs.push_back(Call(self, "array_get", {set, N(i)}).val);
        RValue info = Call(self, "sprite_get_info", {N(0)});
        width = Call(self, "variable_struct_get", {info, Text("width")}).val;
        xoffset = Call(self, "variable_struct_get", {info, Text("xoffset")}).val;
        name = Call(self, "variable_struct_get", {info, Text("name")}).CStrOrEmpty();
        RValue frames = Call(self, "variable_struct_get", {info, Text("frames")});
        frameCount = Call(self, "array_length", {frames}).val;
        frameWidth = Call(self, "variable_struct_get", {Call(self, "array_get", {frames, N(1)}), Text("crop_width")}).val;
        // Texture handles are read from the 64-bit integer member, not from the real one used for
        // the sizes above.
        texture = Call(self, "sprite_get_texture", {N(0), N(0)}).v64;
        // The texture handle names the frame's page entry: its UV set is the frame's.
        RValue handleSet = Call(self, "texture_get_uvs", {Call(self, "sprite_get_texture", {N(0), N(1)})});
        for (int i = 0; i < 8; ++i) handleUvs.push_back(Call(self, "array_get", {handleSet, N(i)}).val);
    };
    ASSERT_EQ(RunIt(game), 0);
    // An assertion, since the lines below index the vector and build iterators four elements in.
    ASSERT_EQ(uvs.size(), 8u);
    // An 8 x 8 frame on a 256 page (the smallest a sprite page is), untrimmed.
    EXPECT_NEAR(uvs[2] - uvs[0], 8.0 / 256, 1e-7);
    EXPECT_NEAR(uvs[3] - uvs[1], 8.0 / 256, 1e-7);
    // Offsets of 0 and ratios of 1 mean that nothing was trimmed off the frame.
    EXPECT_EQ((std::vector<double>(uvs.begin() + 4, uvs.end())), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(width, 8);
    EXPECT_EQ(xoffset, 3);
    EXPECT_EQ(name, "spr_quartered");
    EXPECT_EQ(frameCount, 2);
    EXPECT_EQ(frameWidth, 8);
    EXPECT_GE(texture, 0);
    EXPECT_EQ(handleUvs, uvs) << "not the default set of a plain texture index";
}

// A sprite's own sequence: its speed and speed type, every message of its
// broadcast keys and the keys of its frames track reach sprite_get_info,
// and its origin becomes the sprite's; a sprite without one reports none.
TEST_F(SpriteRunTest, InformationReportsTheSpritesOwnSequence) {
    Put("quartered.png", Quartered());
    // Sprite 1 gives two origins, (3, 2) of its own and (4, 5) in its sequence, so the result
    // shows which of them wins. Sprite 0 has no sequence and serves as the contrast.
    std::string game = PackGame(R"([{"name": "spr_plain", "frames": ["quartered.png"]},
        {"name": "spr_walk", "frames": ["quartered.png", "quartered.png"], "origin": [3, 2],
         "sequence": {"name": "spr_walk", "length": 6, "playbackSpeed": 12, "playbackSpeedType": 1,
                      "xorigin": 4, "yorigin": 5,
                      "messages": [{"frame": 2, "events": ["step", "sound"]}],
                      "tracks": [{"kind": "SpriteFramesTrack", "name": "frames",
                                  "keyframes": [{"frame": 0, "length": 2, "value": 1},
                                                {"frame": 2, "length": 3, "value": 0},
                                                {"frame": 5, "length": 1, "value": 1}]}]}}])");
    // The answers for one sprite. "Undefined" is kept apart from an empty list because a sprite
    // without a sequence has to report undefined, not an array of length 0.
    struct Seen {
        double speed = 0, type = 0, xoffset = 0, yoffset = 0;
        bool messagesUndefined = false, framesUndefined = false;
        std::vector<std::pair<double, std::string>> messages;
        std::vector<std::vector<double>> frames;
        bool imageIndexIsInteger = true;
    };
    Seen seen[2];
    g_run.onStep = [&](CInstance* self) {
        if (g_run.steps != 1) return;
        for (int s = 0; s < 2; ++s) {
            RValue info = Call(self, "sprite_get_info", {N(s)});
            auto member = [&](const char* name) { return Call(self, "variable_struct_get", {info, Text(name)}); };
            seen[s].speed = member("frame_speed").val;
            seen[s].type = member("frame_type").val;
            seen[s].xoffset = member("xoffset").val;
            seen[s].yoffset = member("yoffset").val;
            RValue messages = member("messages"), frames = member("frame_info");
            seen[s].messagesUndefined = messages.kind == VALUE_UNDEFINED;
            seen[s].framesUndefined = frames.kind == VALUE_UNDEFINED;
            // Walks the array only when there is one; for sprite 0 the member is undefined and the
            // vector stays empty.
            if (messages.kind == VALUE_ARRAY)
                for (int i = 0; i < int(Call(self, "array_length", {messages}).val); ++i) {
                    RValue m = Call(self, "array_get", {messages, N(i)});
                    // The builtin gives one entry per message, not per key: the key at frame 2
                    // with the events "step" and "sound" becomes two entries, both with frame 2.
                    seen[s].messages.push_back(
                        {Call(self, "variable_struct_get", {m, Text("frame")}).val,
                         Call(self, "variable_struct_get", {m, Text("message")}).CStrOrEmpty()});
                }
            if (frames.kind == VALUE_ARRAY)
                for (int i = 0; i < int(Call(self, "array_length", {frames}).val); ++i) {
                    RValue k = Call(self, "array_get", {frames, N(i)});
                    RValue image = Call(self, "variable_struct_get", {k, Text("image_index")});
                    // Stays true only while every key has an integer image index, so one real
                    // number among them is enough to fail the check.
                    seen[s].imageIndexIsInteger = seen[s].imageIndexIsInteger && image.kind == VALUE_INT32;
                    // An int32 value lives in v32 and a real in val, and reading the wrong one
                    // gives a meaningless number. Each row is frame, duration and image index: the
                    // second key becomes {2, 3, 0}.
                    seen[s].frames.push_back({Call(self, "variable_struct_get", {k, Text("frame")}).val,
                                              Call(self, "variable_struct_get", {k, Text("duration")}).val,
                                              image.kind == VALUE_INT32 ? double(image.v32) : image.val});
                }
        }
    };
    ASSERT_EQ(RunIt(game), 0);
    // The defaults without a sequence: a speed of 1 and a type of -1, which no sequence in this
    // manifest uses.
    EXPECT_EQ(seen[0].speed, 1);
    EXPECT_EQ(seen[0].type, -1);
    EXPECT_TRUE(seen[0].messagesUndefined);
    EXPECT_TRUE(seen[0].framesUndefined);
    EXPECT_EQ(seen[1].speed, 12);
    EXPECT_EQ(seen[1].type, 1);
    EXPECT_EQ(seen[1].xoffset, 4) << "the sequence's origin is the sprite's";
    EXPECT_EQ(seen[1].yoffset, 5);
    EXPECT_EQ(seen[1].messages, (std::vector<std::pair<double, std::string>>{{2, "step"}, {2, "sound"}}));
    EXPECT_EQ(seen[1].frames, (std::vector<std::vector<double>>{{0, 2, 1}, {2, 3, 0}, {5, 1, 1}}));
    EXPECT_TRUE(seen[1].imageIndexIsInteger);
}

// Compiled code draws through the fast paths without the registry: the same
// pixels as the builtins, the colour's alpha byte ignored, and the instance's
// own sprite for draw-self.
TEST_F(SpriteRunTest, CompiledCodeDrawsThroughTheFastPaths) {
    Put("quartered.png", Quartered());
    std::string game = PackGame(R"([{"name": "spr_quartered", "frames": ["quartered.png"], "origin": [4, 4]}])");
    double halign = -1;
    // Gives the obj_artist sprite 0 and a place in the room, the two things Fast_DrawSelf takes
    // from the instance. With the origin (4, 4) it is drawn at x 76..83 and y 6..13.
    g_run.onCreate = [](CInstance* self) {
        self->SetSpriteIndex(0);
        self->m_x = 80;
        self->m_y = 10;
    };
    g_run.onDraw = [&](CInstance* self) {
        Fast_DrawSprite(self, 0, 0, 10, 10);
        // The colour carries 0xFF in its top byte while the alpha is passed separately as 1. The
        // blend uses the lower three bytes, so the white quadrant must come out as plain green.
        Fast_DrawSpriteExt(self, 0, 0, 50, 10, 1, 1, 0, int32_t(0xFF000000u | kGreen), 1);
        Fast_DrawSelf(self);
        // Set through the fast path and read back through the registry's builtin, which shows that
        // both work on the same draw state. It is put back to 0 afterwards so that the next frame
        // starts from the same state.
        Fast_DrawSetHalign(2);
        halign = Call(self, "draw_get_halign").val;
        Fast_DrawSetHalign(0);
    };
    ASSERT_EQ(RunIt(game), 0);
    EXPECT_EQ(halign, 2);
    Check({
        {7, 7, kRed, "plain, top-left"},
        {12, 12, kWhite, "plain, bottom-right"},
        {47, 7, kBlack, "green blend over red"},
        {52, 7, kGreen, "green blend over green"},
        {52, 12, kGreen, "green blend over white: the alpha byte changed nothing"},
        {77, 7, kRed, "the instance's own sprite at its place"},
        {82, 12, kWhite, "the instance's own sprite, bottom-right"},
    });
}

TEST_F(SpriteRunTest, ASpriteTilesTheRoomAndADeletedSpriteIsNotDrawn) {
    Put("quartered.png", Quartered());
    std::string game = PackGame(R"([{"name": "spr_quartered", "frames": ["quartered.png"]}])");
    double deletedWas = -1;
    bool raised = false;
    g_run.onDraw = [&](CInstance* self) {
        // The given place is just one of the copies; the pattern goes on in both directions to the
        // edges. Pixel (0, 0) belongs to the copy at (-6, -5), at offset (6, 5), which is white;
        // (121, 86) is at offset (7, 3) of its copy, which is green.
        Call(self, "draw_sprite_tiled", {N(0), N(0), N(2), N(3)});
        // A duplicate, deleted, can no longer be drawn.
        double copy = Call(self, "sprite_duplicate", {N(0)}).val;
        // Returns 1 for a sprite that existed. The index is used again below on purpose, after the
        // sprite behind it is gone.
        deletedWas = Call(self, "sprite_delete", {N(copy)}).val;
        // Holds the raised error back so that the game goes on to its normal end. Pending() has to
        // be asked inside the scope, and the scope opens this late so that it covers the one draw
        // meant to fail.
        ErrorSuppressScope errors;
        Call(self, "draw_sprite", {N(copy), N(0), N(64), N(64)});
        raised = errors.Pending();
    };
    ASSERT_EQ(RunIt(game), 0);
    // Copies stand every 8 pixels from (2, 3) both ways.
    Check({
        {2, 3, kRed, "the copy at the given place"},
        {0, 0, kWhite, "the copy before it, wrapped"},
        {121, 86, kGreen, "a far copy"},
        {122, 95, kBlue, "the last row"},
    });
    EXPECT_EQ(deletedWas, 1);
    EXPECT_TRUE(raised) << "drawing a deleted sprite raises";
}

TEST_F(SpriteRunTest, ANineSliceSpriteKeepsItsCornersStretchedAndTiled) {
    Put("framed.png", Framed());
    // The same picture under three settings: stretched slices, repeated slices and no left slice.
    // The tile modes are listed for the four edges and then the centre.
    std::string game = PackGame(R"([
        {"name": "spr_stretch", "frames": ["framed.png"], "origin": [6, 6],
         "nineSlice": {"left": 4, "top": 4, "right": 4, "bottom": 4}},
        {"name": "spr_tiled", "frames": ["framed.png"],
         "nineSlice": {"left": 4, "top": 4, "right": 4, "bottom": 4,
                       "tileModes": ["repeat", "repeat", "repeat", "repeat", "repeat"]}},
        {"name": "spr_no_left", "frames": ["framed.png"],
         "nineSlice": {"left": 0, "top": 4, "right": 4, "bottom": 4}}])");
    g_run.onDraw = [](CInstance* self) {
        // The corners keep their 4 pixels and the centre gets the rest: 36 - 8 = 28 pixels for 4
        // columns, 7 times each. Blue runs over x 8..21 and white over 22..35.
        Call(self, "draw_sprite_stretched", {N(0), N(0), N(4), N(4), N(36), N(20)});
        // The same rectangle lower down, with the 28 centre pixels filled by seven copies of the 4
        // columns in place of a stretch.
        Call(self, "draw_sprite_stretched", {N(1), N(0), N(4), N(40), N(36), N(20)});
        // With a left slice of 0, the first 8 columns share 36 - 4 = 32 pixels, 4 times each: the
        // red corner's columns cover x 64..79, blue 80..87 and white 88..95, and the right slice
        // keeps 96..99.
        Call(self, "draw_sprite_stretched", {N(2), N(0), N(64), N(4), N(36), N(20)});
        // Scaled by 3 about its origin (6, 6): drawn 36 x 36 from (64, 40).
        Call(self, "draw_sprite_ext", {N(0), N(0), N(82), N(58), N(3), N(3), N(0), N(kWhite), N(1)});
        // Narrower than both slices: 6 wide keeps the left slice and 2 columns of
        // the right one (no centre); 3 wide keeps 3 columns of the left slice.
        Call(self, "draw_sprite_stretched", {N(0), N(0), N(104), N(4), N(6), N(12)});
        Call(self, "draw_sprite_stretched", {N(0), N(0), N(116), N(4), N(3), N(12)});
    };
    ASSERT_EQ(RunIt(game), 0);
    Check({
        {4, 4, kRed, "stretched: corner keeps 4 pixels"},
        {7, 7, kRed, "stretched: corner's last pixel"},
        {8, 4, kGreen, "stretched: top edge"},
        {36, 22, kRed, "stretched: bottom-right corner"},
        {14, 12, kBlue, "stretched: the centre's left half stretched 7 times"},
        {29, 12, kWhite, "stretched: then its right half"},
        {40, 12, kBlack, "stretched: nothing past the rectangle"},
        {8, 48, kBlue, "tiled: centre repeats its 4 columns"},
        {10, 48, kWhite, "tiled: white at 2 of 4"},
        {12, 48, kBlue, "tiled: blue again"},
        {7, 41, kRed, "tiled: corner"},
        // No left slice: the frame's left columns stretch with the centre (4 times).
        {64, 5, kRed, "zero left slice: the corner's columns are stretched"},
        {79, 5, kRed, "zero left slice: to 16 pixels"},
        {64, 12, kGreen, "zero left slice: the edge column stretched"},
        {82, 12, kBlue, "zero left slice: then the centre"},
        {96, 5, kRed, "zero left slice: the right corner stays"},
        {65, 41, kRed, "ext: top-left corner"},
        {68, 41, kGreen, "ext: top edge right after 4 pixels"},
        {98, 75, kRed, "ext: bottom-right corner"},
        {108, 5, kRed, "6 wide: the right slice's first columns follow the left slice"},
        {109, 9, kGreen, "6 wide: its edge below"},
        {110, 5, kBlack, "6 wide: nothing more"},
        {118, 5, kRed, "3 wide: the left slice cut"},
        {119, 5, kBlack, "3 wide: nothing more"},
    });
}

TEST_F(SpriteRunTest, AScriptsNineSliceObjectChangesHowItsSpriteIsDrawn) {
    Put("framed.png", Framed());
    std::string game = PackGame(R"([{"name": "spr_framed", "frames": ["framed.png"]},
                                    {"name": "spr_sliced", "frames": ["framed.png"],
                                     "nineSlice": {"left": 4, "top": 4, "right": 4, "bottom": 4}}])");
    // Whether reading the setting twice gives back the very object the script attached, compared
    // by pointer and not by content.
    bool sameTwice = false;
    double leftRead = -1, modeRead = -1, modesLength = -1, detachedLeft = -1;
    bool made = false;
    g_run.onDraw = [&](CInstance* self) {
        // The settings are made in the first Draw event and stay with the sprites, while the two
        // draws after this block run in every frame.
        if (!made) {
            made = true;
            RValue slices = Call(self, "sprite_nineslice_create", {});
            for (const char* side : {"left", "top", "right", "bottom"})
                Call(self, "variable_struct_set", {slices, Text(side), N(4)});
            Call(self, "variable_struct_set", {slices, Text("enabled"), N(1)});
            // Five modes, the centre last at index 4; 0 stretches and 1 repeats. Here the edges
            // stretch and the centre alone repeats.
            RValue modes = Call(self, "array_create", {N(5), N(0)});
            Call(self, "array_set", {modes, N(4), N(1)});  // the centre repeats
            Call(self, "variable_struct_set", {slices, Text("tilemode"), modes});
            Call(self, "sprite_set_nineslice", {N(0), slices});
            RValue first = Call(self, "sprite_get_nineslice", {N(0)});
            RValue second = Call(self, "sprite_get_nineslice", {N(0)});
            // A script that keeps the object it attached can go on changing the sprite through it,
            // which a copy would not allow.
            sameTwice = first.pObj == slices.pObj && second.pObj == slices.pObj;
            leftRead = Call(self, "variable_struct_get", {first, Text("left")}).val;
            RValue read = Call(self, "variable_struct_get", {first, Text("tilemode")});
            modesLength = Call(self, "array_length", {read}).val;
            modeRead = Call(self, "array_get", {read, N(4)}).val;
            // The game's sliced sprite gives its settings up.
            Call(self, "sprite_set_nineslice", {N(1), N(-1)});
            // Asked of the sprite itself: with its settings removed it has no nine-slice data at
            // all, not just a disabled one.
            detachedLeft = Sprite_Get(1)->GetNineSlice() ? 1 : 0;
        }
        Call(self, "draw_sprite_stretched", {N(0), N(0), N(4), N(4), N(36), N(20)});
        Call(self, "draw_sprite_stretched", {N(1), N(0), N(4), N(40), N(36), N(20)});
    };
    // After a tiled draw built the layout: enabled leaves it, a margin makes it stale;
    // an invalid mode in an array becomes stretch.
    bool staleAfterEnabled = true, staleAfterLeft = false;
    std::vector<double> modesAfter;
    g_run.onStep = [&](CInstance* self) {
        // OnStep has read the frame by now and the game ends after this step, so the changes below
        // can't disturb the pixels. The earlier draws have also built the layout that these
        // changes are meant to make stale.
        if (g_run.steps != g_run.readAtStep) return;  // the frame was read already
        RValue slices = Call(self, "sprite_get_nineslice", {N(0)});
        CNineSliceData* data = Sprite_Get(0)->GetNineSlice();
        // Must come before the write to "left": the flag would already be set otherwise, and
        // nothing could be said about "enabled".
        Call(self, "variable_struct_set", {slices, Text("enabled"), N(1)});
        staleAfterEnabled = data->m_changed;
        // Writes the value the margin already has. The write itself marks the layout stale; the
        // old and new values are not compared.
        Call(self, "variable_struct_set", {slices, Text("left"), N(4)});
        staleAfterLeft = data->m_changed;
        RValue modes = Call(self, "array_create", {N(5), N(1)});
        Call(self, "array_set", {modes, N(4), N(9)});
        Call(self, "variable_struct_set", {slices, Text("tilemode"), modes});
        for (int i = 0; i < 5; ++i) modesAfter.push_back(data->m_tileModes[i]);
    };
    ASSERT_EQ(RunIt(game), 0);
    EXPECT_FALSE(staleAfterEnabled);
    EXPECT_TRUE(staleAfterLeft);
    // The 9 in the centre's place is no known mode and is stored as 0, while the four valid modes
    // beside it are kept.
    EXPECT_EQ(modesAfter, (std::vector<double>{1, 1, 1, 1, 0}));
    EXPECT_TRUE(sameTwice);
    EXPECT_EQ(leftRead, 4);
    EXPECT_EQ(modesLength, 5);
    EXPECT_EQ(modeRead, 1);
    EXPECT_EQ(detachedLeft, 0);
    // The two sprites share a picture and a size, so the difference comes from the slices: with
    // them the corner ends at x 7, without them 36 / 12 = 3 times as wide, at x 15.
    Check({
        {7, 7, kRed, "the script's slices: a corner"},
        {8, 12, kBlue, "the centre repeats"},
        {10, 12, kWhite, "white at 2 of 4"},
        {12, 12, kBlue, "blue again"},
        // Without its slices the other sprite stretches whole: 3 times across.
        {8, 41, kRed, "stretched whole: the corner is 12 wide"},
        {15, 41, kRed, "stretched whole: still red"},
    });
}

TEST_F(SpriteRunTest, SpritesAreAddedFromTheSaveAreaAtOnceAndAsynchronously) {
    Put("quartered.png", Quartered());
    std::string game = PackGame(R"([{"name": "spr_quartered", "frames": ["quartered.png"]}])");
    // A strip of two frames, green then blue, and a PNG cut short, in the save area.
    std::vector<uint8_t> strip = Png_Encode(Picture(16, 8, {{0, 0, 8, 8, kGreen}, {8, 0, 8, 8, kBlue}}));
    // Half of the valid strip, to make a file that opens like a PNG but can't be decoded to its
    // end.
    std::vector<uint8_t> truncated = strip;
    truncated.resize(truncated.size() / 2);
    double addedHuge = -2;
    double added = -2, addedCut = -2, addedExt = -2, addedExtCut = -2, missing = -2;
    double frames = -1, width = -1;
    g_run.readAtStep = 1200;  // a generous bound; the run ends three steps after the events
    // The files are written inside the running game's Create event, ahead of the calls that load
    // them, so they go to that game's save area.
    g_run.onCreate = [&](CInstance* self) {
        LoadSave_WriteSaveFile("pictures/strip.png", strip.data(), int64_t(strip.size()));
        LoadSave_WriteSaveFile("pictures/cut.png", truncated.data(), int64_t(truncated.size()));
        // A file past the largest image a sprite takes (sparse: no bytes written) is refused unread.
        LoadSave_WriteSaveFile("pictures/huge.png", strip.data(), int64_t(strip.size()));
        // One byte past the limit, the smallest size that must be refused. The file was written
        // first because resize_file needs one that exists.
        fs::resize_file(LoadSave_SavePath("pictures/huge.png"), SPRITE_FILE_BYTES_MAX + 1);
        addedHuge = Call(self, "sprite_add", {Text("pictures/huge.png"), N(2), N(0), N(0), N(0), N(0)}).v32;
        // The new sprite's index is an int32 value, hence v32. The second argument is the number
        // of frames: the 16-pixel strip is cut into two of 8.
        added = Call(self, "sprite_add", {Text("pictures/strip.png"), N(2), N(0), N(0), N(0), N(0)}).v32;
        addedCut = Call(self, "sprite_add", {Text("pictures/cut.png"), N(1), N(0), N(0), N(0), N(0)}).v32;
        // The extended call returns an index before the file is decoded, and the outcome follows
        // in an event. That is why the cut file gets an index here while sprite_add, which knows
        // the outcome at once, answers -1.
        addedExt = Call(self, "sprite_add_ext", {Text("pictures/strip.png"), N(2), N(0), N(0), N(1)}).v32;
        addedExtCut = Call(self, "sprite_add_ext", {Text("pictures/cut.png"), N(1), N(0), N(0), N(1)}).v32;
        missing = Call(self, "sprite_add_ext", {Text("pictures/none.png"), N(1), N(0), N(0), N(1)}).v32;
        frames = Call(self, "sprite_get_number", {N(added)}).val;
        width = Call(self, "sprite_get_width", {N(added)}).val;
    };
    // Three events are due: one for the strip, one for the cut file and one for the missing file.
    // The comparison with 1200 lets the end be set just once; without it each later step would
    // push the end 3 steps on and the run would never finish.
    g_run.onStep = [&](CInstance*) {
        // Ends once both events of the asynchronous loads were seen.
        if (g_run.loadedEvents.size() >= 3 && g_run.readAtStep == 1200) g_run.readAtStep = g_run.steps + 3;
    };
    g_run.onDraw = [&](CInstance* self) {
        Call(self, "draw_sprite", {N(added), N(1), N(10), N(10)});
        // The asynchronous sprite exists before it has frames, so it is drawn only once its two
        // frames are there.
        if (Sprite_Get(int32_t(addedExt)) && Sprite_Get(int32_t(addedExt))->m_numFrames == 2)
            Call(self, "draw_sprite", {N(addedExt), N(0), N(30), N(10)});
    };
    ASSERT_EQ(RunIt(game), 0);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(addedCut, -1) << "a truncated PNG makes no sprite";
    EXPECT_EQ(addedHuge, -1) << "a file too large for a sprite is not read";
    // Indices follow the game's sprite 0. The refused sprite_add calls used none, so the strip is
    // 1, the extended strip 2 and the cut file 3.
    EXPECT_EQ(addedExt, 2);
    EXPECT_EQ(addedExtCut, 3);
    EXPECT_EQ(missing, -1);
    // File name, sprite index and status. The missing file still reports an event, with -1 for its
    // index, and each kind of failure has its own status.
    std::vector<std::string> expected = {"pictures/none.png -1 -3", "pictures/strip.png 2 0", "pictures/cut.png 3 -5"};
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> seen = g_run.loadedEvents;
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, expected);
    Check({
        {12, 12, kBlue, "sprite_add's second frame"},
        {32, 12, kGreen, "sprite_add_ext's first frame, once loaded"},
    });
}

TEST_F(SpriteRunTest, SpritesAreMadeFromSurfacesMergedAndSaved) {
    Put("quartered.png", Quartered());
    std::string game = PackGame(R"([{"name": "spr_quartered", "frames": ["quartered.png"]}])");
    // made doubles as the mark of the first Draw event: below 0 the sprite is still to be built,
    // from then on it is just drawn.
    double made = -1, frames = -1, mergeRaised = 0;
    std::string saved, strip;
    g_run.onDraw = [&](CInstance* self) {
        if (made >= 0) {
            // The frame that is read was drawn here, after the surface had been freed, so the
            // sprite must hold pixels of its own.
            for (int frame = 0; frame < 3; ++frame) Call(self, "draw_sprite", {N(made), N(frame), N(10 + 20 * frame), N(60)});
            return;
        }
        // A surface red on its left half and green on its right.
        RValue surface = Call(self, "surface_create", {N(8), N(8)});
        // Sends the drawing to the surface until the reset below. The sprite is made after the
        // reset, once the target is the window again.
        Call(self, "surface_set_target", {surface});
        Call(self, "draw_clear", {N(kRed)});
        Call(self, "draw_set_colour", {N(kGreen)});
        Call(self, "draw_rectangle", {N(4), N(0), N(8), N(8), N(0)});
        // The draw colour is shared state and would otherwise stay green for whatever is drawn
        // next.
        Call(self, "draw_set_colour", {N(kWhite)});
        Call(self, "surface_reset_target", {});
        made = Call(self, "sprite_create_from_surface", {surface, N(0), N(0), N(8), N(8), N(0), N(0), N(0), N(0)}).val;
        // Takes the right half, 4 x 8, of a surface for a sprite of 8 x 8, so the piece is
        // stretched across the whole frame and becomes green throughout.
        Call(self, "sprite_add_from_surface", {N(made), surface, N(4), N(0), N(4), N(8), N(0), N(0)});
        // Appends the frames of sprite 0 behind those of the new one: one from the surface, one
        // added and one merged make 3.
        Call(self, "sprite_merge", {N(made), N(0)});
        frames = Call(self, "sprite_get_number", {N(made)}).val;
        Call(self, "surface_free", {surface});
        Call(self, "draw_sprite", {N(made), N(0), N(10), N(60)});
        Call(self, "draw_sprite", {N(made), N(1), N(30), N(60)});  // the right half stretched to 8
        Call(self, "draw_sprite", {N(made), N(2), N(50), N(60)});  // the quartered sprite
        Call(self, "sprite_save", {N(made), N(0), Text("made.png")});
        Call(self, "sprite_save_strip", {N(made), Text("strip.png")});
        // The paths are taken while the game runs; the files are decoded after it ends.
        saved = LoadSave_SavePath("made.png");
        strip = LoadSave_SavePath("strip.png");
        // A game-data sprite that was not duplicated keeps its frames.
        ErrorSuppressScope errors;
        Call(self, "sprite_merge", {N(0), N(made)});
        // Merging into sprite 0, which comes from the game's own data, must raise. The scope
        // opened above keeps that from ending the run.
        mergeRaised = errors.Pending();
    };
    ASSERT_EQ(RunIt(game), 0);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(mergeRaised, 1);
    Check({
        {11, 61, kRed, "from the surface: red left"},
        {16, 61, kGreen, "from the surface: green right"},
        {31, 61, kGreen, "the added frame: green throughout"},
        {51, 61, kRed, "the merged frame"},
        {56, 66, kWhite, "the merged frame's white"},
    });
    // Reads an image file back. On failure it returns an empty picture and leaves w and h as they
    // were, so with both starting at 0 the size assertions stop the test before any pixel is
    // indexed.
    auto decode = [](const std::string& path, int32_t& w, int32_t& h) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        PngPixels png;
        std::string error;
        if (!Png_Decode(bytes, png, error)) return PngPixels{};
        w = int32_t(png.width), h = int32_t(png.height);
        return png;
    };
    int32_t w = 0, h = 0;
    PngPixels one = decode(saved, w, h);
    ASSERT_EQ(w, 8);
    ASSERT_EQ(h, 8);
    EXPECT_EQ((std::vector<uint8_t>(one.rgba.begin(), one.rgba.begin() + 4)), (std::vector<uint8_t>{255, 0, 0, 255}));
    // Bytes 28..31 are pixel 7 of the first row, the rightmost one and so in the green half.
    EXPECT_EQ((std::vector<uint8_t>(one.rgba.begin() + 28, one.rgba.begin() + 32)), (std::vector<uint8_t>{0, 255, 0, 255}));
    PngPixels all = decode(strip, w, h);
    // The strip holds the frames side by side: 3 frames of 8 pixels make 24.
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 8);
}

// A local web server answering "/strip.png" with a green and blue strip of
// two 8 x 8 frames, and anything else with 404.
struct StripServer {
    // Declared before the server because members are built in order and destroyed in reverse: the
    // handler reads this picture through its captured pointer, so it has to exist before the
    // server starts and until it has stopped.
    const std::vector<uint8_t> png = Png_Encode(Picture(16, 8, {{0, 0, 8, 8, kGreen}, {8, 0, 8, 8, kBlue}}));
    // The handler holds this object's address, so a StripServer has to stay where it was made; the
    // tests keep one as a local.
    LoopbackHttpServer server{[this](LoopbackHttpServer& self, int socket, const LoopbackHttpServer::Request& request) {
        if (request.path == "/strip.png")
            self.Send(socket, self.Response(200, std::string(png.begin(), png.end()), "Content-Type: image/png\r\n"));
        else
            self.Send(socket, self.Response(404, "not here", ""));
    }};
    std::string Url(const std::string& path) { return server.Url(path); }
};

TEST_F(SpriteRunTest, ASpriteAddedFromTheWebIsFilledWhenItsDownloadEnds) {
    // Lives until the end of the test, so it still answers whenever the running game gets to its
    // requests.
    StripServer server;
    const std::string url = server.Url("/strip.png"), missing = server.Url("/gone.png");
    Put("quartered.png", Quartered());
    std::string game = PackGame(R"([{"name": "spr_quartered", "frames": ["quartered.png"]}])");
    double fetched = -1, gone = -1, framesAtOnce = -1, frames = -1, goneFrames = -1;
    // An upper bound for the wait, as a download takes an unknown number of steps.
    g_run.readAtStep = 1200;
    g_run.onCreate = [&](CInstance* self) {
        // Given a web address, the call returns an index at once. The sprite behind it has no
        // frames yet, which framesAtOnce records before the game goes on.
        fetched = Call(self, "sprite_add", {Text(url), N(2), N(0), N(0), N(0), N(0)}).v32;
        gone = Call(self, "sprite_add", {Text(missing), N(1), N(0), N(0), N(0), N(0)}).v32;
        framesAtOnce = Call(self, "sprite_get_number", {N(fetched)}).val;
    };
    g_run.onStep = [&](CInstance* self) {
        // Waits for one event from each of the two requests and then acts once. The frame counts
        // are taken before the end is set, since the draw hook depends on them.
        if (g_run.loadedEvents.size() < 2 || g_run.readAtStep != 1200) return;
        frames = Call(self, "sprite_get_number", {N(fetched)}).val;
        goneFrames = Call(self, "sprite_get_number", {N(gone)}).val;
        g_run.readAtStep = g_run.steps + 3;
    };
    g_run.onDraw = [&](CInstance* self) {
        // frames stays -1 until both events have come, so nothing is drawn from a sprite that is
        // still empty.
        if (frames == 2) Call(self, "draw_sprite", {N(fetched), N(1), N(10), N(10)});
    };
    ASSERT_EQ(RunIt(game), 0);
    EXPECT_EQ(fetched, 1);
    EXPECT_EQ(gone, 2);
    EXPECT_EQ(framesAtOnce, 0) << "an empty sprite until the download ends";
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(goneFrames, 0) << "a 404 leaves the sprite empty";
    // Sprite index and status. This builtin reports status 0 for the 404 too, so the empty sprite
    // is what tells the failure.
    std::vector<std::string> expected = {url + " 1 0", missing + " 2 0"};
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> seen = g_run.loadedEvents;
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, expected);
    Check({{12, 12, kBlue, "the downloaded strip's second frame"}});
}

TEST_F(SpriteRunTest, ASpriteAddedExtFromTheWebIsFilledByItsImageRequest) {
    StripServer server;
    const std::string url = server.Url("/strip.png"), missing = server.Url("/gone.png");
    Put("quartered.png", Quartered());
    std::string game = PackGame(R"([{"name": "spr_quartered", "frames": ["quartered.png"]}])");
    double fetched = -1, gone = -1, framesAtOnce = -1, frames = -1, goneFrames = -1, width = -1;
    g_run.readAtStep = 1200;
    g_run.onCreate = [&](CInstance* self) {
        // The same two addresses as in the test above, through the extended builtin, whose event
        // separates success from failure.
        fetched = Call(self, "sprite_add_ext", {Text(url), N(2), N(0), N(0), N(0)}).v32;
        gone = Call(self, "sprite_add_ext", {Text(missing), N(1), N(0), N(0), N(0)}).v32;
        framesAtOnce = Call(self, "sprite_get_number", {N(fetched)}).val;
    };
    g_run.onStep = [&](CInstance* self) {
        if (g_run.loadedEvents.size() < 2 || g_run.readAtStep != 1200) return;
        frames = Call(self, "sprite_get_number", {N(fetched)}).val;
        width = Call(self, "sprite_get_width", {N(fetched)}).val;
        goneFrames = Call(self, "sprite_get_number", {N(gone)}).val;
        // Three more steps leave room for Draw events with the filled sprite before the frame is
        // read.
        g_run.readAtStep = g_run.steps + 3;
    };
    g_run.onDraw = [&](CInstance* self) {
        if (frames != 2) return;
        Call(self, "draw_sprite", {N(fetched), N(0), N(10), N(10)});
        Call(self, "draw_sprite", {N(fetched), N(1), N(30), N(10)});
    };
    ASSERT_EQ(RunIt(game), 0);
    EXPECT_EQ(fetched, 1);
    EXPECT_EQ(gone, 2);
    EXPECT_EQ(framesAtOnce, 0) << "an empty sprite until its image arrives";
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(goneFrames, 0) << "a failed download leaves the sprite empty";
    // Here the failed download has the status -4, unlike sprite_add's 0 for the same answer.
    std::vector<std::string> expected = {url + " 1 0", missing + " 2 -4"};
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> seen = g_run.loadedEvents;
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, expected);
    // The server's own answer, passed on through "http_status", so a script can see why a download
    // failed.
    std::vector<std::string> statuses = {url + " 200", missing + " 404"};
    std::sort(statuses.begin(), statuses.end());
    std::vector<std::string> seenStatuses = g_run.loadedHttp;
    std::sort(seenStatuses.begin(), seenStatuses.end());
    EXPECT_EQ(seenStatuses, statuses);
    Check({{12, 12, kGreen, "the downloaded strip's first frame"}, {32, 12, kBlue, "its second frame"}});
}

TEST_F(SpriteRunTest, PreciseMasksOfTheGamesSpritesAnswerCollisionTests) {
    // A ring: a 16 x 16 frame opaque only on its 2-pixel border; and a 2 x 2 dot.
    Put("ring.png", Picture(16, 16, {{0, 0, 16, 2, kWhite}, {0, 14, 16, 2, kWhite}, {0, 0, 2, 16, kWhite},
                                     {14, 0, 2, 16, kWhite}}));
    Put("dot.png", Picture(2, 2, {{0, 0, 2, 2, kWhite}}));
    // Sprites 0 and 2 use the same ring picture but different mask kinds, so where they differ the
    // mask kind is the cause.
    std::string game = PackGame(R"([{"name": "spr_ring", "frames": ["ring.png"], "mask": "precise"},
                                    {"name": "spr_dot", "frames": ["dot.png"], "mask": "precise"},
                                    {"name": "spr_disc", "frames": ["ring.png"], "mask": "ellipse"}])");
    // Hits start as false and misses as true, the reverse of what is expected, so answers that
    // were never filled in fail the test.
    struct Answers {
        bool pointOnRing = false, pointInHole = true, rectOverBorder = false, rectInHole = true;
        bool ellipseOverBorder = false, ellipseInHole = true, lineAcross = false, lineInHole = true;
        bool dotOnRing = false, dotInHole = true, discCentre = false, discCorner = true;
    } a;
    g_run.onStep = [&](CInstance*) {
        if (g_run.steps != 2) return;
        const CSprite* ring = Sprite_Get(0);
        const CSprite* dot = Sprite_Get(1);
        const CSprite* disc = Sprite_Get(2);
        // Leaving early keeps the start values, and the checks after the run then report the
        // failure.
        if (!ring || !dot || !disc) return;
        // The ring at (100, 100), its box 100..115.
        const float box[4] = {100, 100, 115, 115};
        // The arguments are frame, position, scales, angle and the point. With the ring at 100, x
        // 101 is in the 2-pixel border, while the hole runs over 102..113 both ways.
        a.pointOnRing = ring->CollisionPoint(0, 100, 100, 1, 1, 0, 101, 108);
        a.pointInHole = ring->CollisionPoint(0, 100, 100, 1, 1, 0, 107, 108);
        // The rectangle ends at x 100 and so meets just the outermost column of the border; one
        // inside the hole overlaps the bounding box but no set pixel.
        a.rectOverBorder = ring->CollisionRectangle(0, box, 100, 100, 1, 1, 0, 96, 104, 100, 108);
        a.rectInHole = ring->CollisionRectangle(0, box, 100, 100, 1, 1, 0, 104, 104, 110, 110);
        // Centred at (115, 107) and reaching past the right side of the ring, it covers the border
        // columns 114 and 115.
        a.ellipseOverBorder = ring->CollisionEllipse(0, box, 100, 100, 1, 1, 0, 110, 104, 120, 110);
        a.ellipseInHole = ring->CollisionEllipse(0, box, 100, 100, 1, 1, 0, 104, 104, 110, 110);
        // Rises half a pixel in y for each pixel in x: from (90, 95) it meets the ring at its
        // corner (100, 100) and ends in the hole at (108, 104).
        a.lineAcross = ring->CollisionLine(0, box, 100, 100, 1, 1, 0, 90, 95, 108, 104);
        a.lineInHole = ring->CollisionLine(0, box, 100, 100, 1, 1, 0, 104, 105, 110, 108);
        const float dotOnBorder[4] = {114, 106, 115, 107};
        // Tests set pixels of one sprite against set pixels of the other, each with its own box
        // and placement. The dot at (114, 106) lies wholly on the right border.
        a.dotOnRing = ring->CollisionSpriteExclusive(0, box, 100, 100, 1, 1, 0, dot, 0, dotOnBorder, 114, 106, 1, 1,
                                                     0);
        const float dotInside[4] = {106, 106, 107, 107};
        // The boxes overlap here as well, but the dot's four pixels all fall in the hole, so a
        // test of boxes alone would answer wrongly.
        a.dotInHole = ring->CollisionSpriteExclusive(0, box, 100, 100, 1, 1, 0, dot, 0, dotInside, 106, 106, 1, 1, 0);
        // The ellipse mask fills the box's inscribed disc whatever the pixels.
        a.discCentre = disc->CollisionPoint(0, 0, 0, 1, 1, 0, 8, 8);
        // The reverse of what the pixels say: the corner is opaque in the picture but outside the
        // ellipse, and the centre is transparent but inside it.
        a.discCorner = disc->CollisionPoint(0, 0, 0, 1, 1, 0, 0, 0);
    };
    ASSERT_EQ(RunIt(game), 0);
    EXPECT_TRUE(a.pointOnRing);
    EXPECT_FALSE(a.pointInHole);
    EXPECT_TRUE(a.rectOverBorder);
    EXPECT_FALSE(a.rectInHole);
    EXPECT_TRUE(a.ellipseOverBorder);
    EXPECT_FALSE(a.ellipseInHole);
    EXPECT_TRUE(a.lineAcross);
    EXPECT_FALSE(a.lineInHole);
    EXPECT_TRUE(a.dotOnRing);
    EXPECT_FALSE(a.dotInHole);
    EXPECT_TRUE(a.discCentre);
    EXPECT_FALSE(a.discCorner);
}

}  // namespace

// A vector sprite of four coloured squares laid out like the quartered
// bitmap, drawn plain, scaled, turned and stretched.
TEST_F(SpriteRunTest, AVectorSpriteIsDrawnPlainScaledRotatedAndStretched) {
    // No picture files: the size, the single frame and the colours come from the shapes. A colour
    // is red, green, blue and optionally alpha, as the last shape spells out. The geometry matches
    // Quartered(), so the probes can follow the bitmap test.
    std::string game = PackGame(R"([{"name": "spr_vector", "origin": [4, 4], "vector": {"shapes": [
        {"colour": [255, 0, 0], "points": [[0, 0], [4, 0], [4, 4], [0, 4]]},
        {"colour": [0, 255, 0], "points": [[4, 0], [8, 0], [8, 4], [4, 4]]},
        {"colour": [0, 0, 255], "points": [[0, 4], [4, 4], [4, 8], [0, 8]]},
        {"colour": [255, 255, 255, 255], "points": [[4, 4], [8, 4], [8, 8], [4, 8]]}]}}])");
    double width = 0, frames = 0;
    g_run.onDraw = [&](CInstance* self) {
        width = Call(self, "sprite_get_width", {N(0)}).val;
        frames = Call(self, "sprite_get_number", {N(0)}).val;
        Call(self, "draw_sprite", {N(0), N(0), N(10), N(10)});
        Call(self, "draw_sprite_ext", {N(0), N(0), N(40), N(12), N(2), N(2), N(0), N(kWhite), N(1)});
        Call(self, "draw_sprite_ext", {N(0), N(0), N(70), N(12), N(1), N(1), N(90), N(kWhite), N(1)});
        // Full alpha, unlike the bitmap test, so white times green gives the whole green and red
        // times green gives black.
        Call(self, "draw_sprite_ext", {N(0), N(0), N(100), N(12), N(1), N(1), N(0), N(kGreen), N(1)});
        Call(self, "draw_sprite_stretched", {N(0), N(0), N(30), N(40), N(32), N(16)});
    };
    ASSERT_EQ(RunIt(game), 0);
    // The width follows from the shapes, which span 0..8.
    EXPECT_EQ(width, 8);
    EXPECT_EQ(frames, 1);
    Check({
        {7, 7, kRed, "plain, top-left square"},
        {12, 7, kGreen, "plain, top-right"},
        {7, 12, kBlue, "plain, bottom-left"},
        {12, 12, kWhite, "plain, bottom-right"},
        {15, 10, kBlack, "plain, beside the sprite"},
        {33, 5, kRed, "scaled by 2: red reaches 8 pixels"},
        {41, 5, kGreen, "scaled, green"},
        {46, 18, kWhite, "scaled, white"},
        {49, 12, kBlack, "scaled, past the sprite"},
        {67, 14, kRed, "rotated, red to the bottom-left"},
        {67, 9, kGreen, "rotated, green"},
        {72, 14, kBlue, "rotated, blue"},
        {72, 9, kWhite, "rotated, white"},
        {102, 14, kGreen, "blended green: white becomes green"},
        {98, 9, kBlack, "blended green: red becomes black"},
        {33, 42, kRed, "stretched: red fills 16 x 8"},
        {50, 42, kGreen, "stretched: green after it"},
        {40, 52, kBlue, "stretched: blue below"},
        {61, 55, kWhite, "stretched: white to the corner"},
        {63, 50, kBlack, "stretched: no further"},
    });
}

// Gradient fills: a linear one from red at the left edge of its box to blue
// at the right, a radial one from white at its centre to dark green at and
// beyond its edge. Drawing leaves the sampler's addressing as it found it.
TEST_F(SpriteRunTest, AVectorSpriteIsDrawnWithLinearAndRadialGradients) {
    std::string game = PackGame(R"([{"name": "spr_gradients", "vector": {"shapes": [
        {"gradient": {"stops": [[0, 255, 0, 0], [255, 0, 0, 255]]}, "points": [[0, 0], [64, 0], [64, 8], [0, 8]]},
        {"gradient": {"radial": true, "stops": [[0, 255, 255, 255], [255, 0, 128, 0]]},
         "points": [[0, 16], [32, 16], [32, 48], [0, 48]]}]}}])");
    // The two start values differ, so the comparison fails if the draw hook never runs.
    uint32_t addressBefore = 99, addressAfter = 98;
    g_run.onDraw = [&](CInstance* self) {
        addressBefore = g_States.GetSamplerState(0, SS_ADDRESSU);
        // The linear shape lands on x 10..73 and y 10..17, which puts x 42 in the middle of its
        // box. The radial one lands on x 10..41 and y 26..57; its corners are farther from the
        // centre than its edge and so take the last colour.
        Call(self, "draw_sprite", {N(0), N(0), N(10), N(10)});
        addressAfter = g_States.GetSamplerState(0, SS_ADDRESSU);
    };
    ASSERT_EQ(RunIt(game), 0);
    EXPECT_EQ(addressAfter, addressBefore);
    Check({
        {10, 14, kRed, "linear: the first colour at the left end"},
        {73, 14, kBlue, "linear: the last colour at the right end"},
        {42, 14, 0x800080, "linear: half of each in the middle"},
        {74, 14, kBlack, "linear: nothing past the shape"},
        // The radial texture's centre texel is the 32nd of 64, half a texel
        // short of the middle: the pixel up and left of the shape's centre.
        {25, 41, kWhite, "radial: the first colour at the centre"},
        {11, 27, 0x008000, "radial: the last colour at the corner"},
        {41, 57, 0x008000, "radial: the last colour at the opposite corner"},
    });
}

// A clip layer at depth 2 with clip depth 5 (the left half of the sprite)
// masks the shapes at depths 3 to 5 and not the one at 6, and is not seen
// itself. A second sprite ends its frame with a clip still open: its stencil
// marks are taken away, so the first sprite drawn over it afterwards is
// masked by its own clip alone.
TEST_F(SpriteRunTest, AVectorSpritesClipLayerMasksTheShapesUpToItsClipDepth) {
    // In sprite 0 the clip shape covers x 0..20 and the three others run to x 40, so a probe at
    // offset 5 is inside the clip and one at offset 35 outside. In sprite 1 the clip reaches to
    // depth 9, past its last shape, so nothing in that sprite closes it.
    std::string game = PackGame(R"([
        {"name": "spr_clipped", "vector": {"shapes": [
            {"depth": 2, "clip": 5, "colour": [255, 255, 255], "points": [[0, 0], [20, 0], [20, 40], [0, 40]]},
            {"depth": 3, "colour": [255, 0, 0], "points": [[0, 0], [40, 0], [40, 10], [0, 10]]},
            {"depth": 5, "colour": [0, 255, 0], "points": [[0, 10], [40, 10], [40, 20], [0, 20]]},
            {"depth": 6, "colour": [0, 0, 255], "points": [[0, 20], [40, 20], [40, 30], [0, 30]]}]}},
        {"name": "spr_open_clip", "vector": {"shapes": [
            {"depth": 1, "clip": 9, "colour": [255, 255, 255], "points": [[0, 0], [40, 0], [40, 40], [0, 40]]},
            {"depth": 2, "colour": [255, 255, 255], "points": [[0, 0], [40, 0], [40, 40], [0, 40]]}]}}])");
    uint32_t stencilBefore = 99, stencilAfter = 98;
    g_run.onDraw = [&](CInstance* self) {
        // Read before and after all three draws, to show that stencil testing is left as it was
        // for whatever the game draws next.
        stencilBefore = g_States.GetRenderState(RS_STENCILENABLE);
        Call(self, "draw_sprite", {N(0), N(0), N(10), N(10)});
        Call(self, "draw_sprite", {N(1), N(0), N(70), N(10)});
        // Drawn at the very place of the sprite with the open clip, so any stencil marks left
        // there would lie under its own clip.
        Call(self, "draw_sprite", {N(0), N(0), N(70), N(10)});
        stencilAfter = g_States.GetRenderState(RS_STENCILENABLE);
    };
    ASSERT_EQ(RunIt(game), 0);
    EXPECT_EQ(stencilAfter, stencilBefore);
    Check({
        {15, 15, kRed, "depth 3 inside the clip"},
        {45, 15, kBlack, "depth 3 outside the clip"},
        {15, 25, kGreen, "depth 5, the clip depth, inside"},
        {45, 25, kBlack, "depth 5 outside"},
        {15, 35, kBlue, "depth 6 inside: past the clip"},
        {45, 35, kBlue, "depth 6 outside: past the clip"},
        {15, 45, kBlack, "the clip layer itself is not seen"},
        {75, 15, kRed, "over an open clip's sprite: red inside its own clip"},
        {105, 15, kWhite, "over an open clip's sprite: outside its own clip the white stays"},
        {105, 45, kWhite, "the open clip's sprite is seen where it covers"},
    });
}

// Bitmap fills of a 4 x 4 picture carried with the data: clipped, the
// picture's edge pixels go on past it; repeated, the picture tiles the shape.
TEST_F(SpriteRunTest, AVectorSpritesBitmapFillsAreClippedOrRepeated) {
    // The four colours make each copy recognisable from a single pixel.
    Put("tiny.png", Picture(4, 4, {{0, 0, 2, 2, kRed}, {2, 0, 2, 2, kGreen}, {0, 2, 2, 2, kBlue}, {2, 2, 2, 2, kWhite}}));
    // The first shape is 8 wide for a picture of 4, so half of it lies past the picture. The
    // second starts at row 10 and still begins with the picture's first row: the picture is laid
    // from the shape's own corner, not from the sprite's.
    std::string game = PackGame(R"([{"name": "spr_bitmaps", "vector": {"shapes": [
        {"bitmap": {"file": "tiny.png"}, "points": [[0, 0], [8, 0], [8, 8], [0, 8]]},
        {"bitmap": {"file": "tiny.png", "repeat": true}, "points": [[0, 10], [8, 10], [8, 18], [0, 18]]}]}}])");
    g_run.onDraw = [](CInstance* self) { Call(self, "draw_sprite", {N(0), N(0), N(10), N(10)}); };
    ASSERT_EQ(RunIt(game), 0);
    // At x 16, offset 6, the clipped fill shows its last column, green. The repeated one wraps:
    // offset (6, 2) is picture pixel (2, 2), white.
    Check({
        {10, 10, kRed, "clipped: the picture's top-left"},
        {12, 10, kGreen, "clipped: top-right"},
        {10, 12, kBlue, "clipped: bottom-left"},
        {13, 13, kWhite, "clipped: bottom-right"},
        {16, 10, kGreen, "clipped: the right column goes on"},
        {10, 16, kBlue, "clipped: the bottom row goes on"},
        {17, 17, kWhite, "clipped: the corner goes on"},
        {10, 20, kRed, "repeated: the picture's top-left"},
        {14, 20, kRed, "repeated: its second copy across"},
        {16, 22, kWhite, "repeated: the second copy's bottom-right"},
        {14, 24, kRed, "repeated: the copy below and across"},
        {18, 20, kBlack, "nothing past the shape"},
    });
}

// A bitmap fill of a JPEG whose alpha comes from its own block: the left
// half opaque shows the JPEG's colours, the right half clear shows nothing.
TEST_F(SpriteRunTest, AVectorSpritesJpegBitmapIsSeenThroughItsAlpha) {
    // Three bytes a pixel, red first, without alpha: a JPEG has none, which is why the alpha is
    // supplied by a separate picture.
    Bytes rgb(32 * 16 * 3);
    for (size_t i = 0; i < 32 * 16; ++i) {
        // The edge lies at column 16, on the border of JPEG's 8- and 16-pixel blocks, so that
        // compression doesn't smear one colour into the other half.
        const bool left = i % 32 < 16;
        rgb[i * 3] = left ? 255 : 0, rgb[i * 3 + 1] = 0, rgb[i * 3 + 2] = left ? 0 : 255;
    }
    WriteFile(RunDir() / "photo.jpg", TestJpeg(32, 16, 3, rgb));
    // Opaque on the left and transparent on the right. The blue of the photo's right half must
    // therefore not show, and the black room is seen there.
    Put("photo_alpha.png", Picture(32, 16, {{0, 0, 16, 16, kWhite}}));
    std::string game = PackGame(R"([{"name": "spr_photo", "vector": {"shapes": [
        {"bitmap": {"file": "photo.jpg", "alpha": "photo_alpha.png"}, "points": [[0, 0], [32, 0], [32, 16], [0, 16]]}]}}])");
    g_run.onDraw = [](CInstance* self) { Call(self, "draw_sprite", {N(0), N(0), N(10), N(10)}); };
    ASSERT_EQ(RunIt(game), 0);
    EXPECT_TRUE(Near(At(14, 17), kRed)) << std::hex << At(14, 17);
    EXPECT_TRUE(Near(At(21, 20), kRed)) << std::hex << At(21, 20);
    Check({
        {30, 17, kBlack, "the clear half lets the background through"},
        {38, 22, kBlack, "the clear half, far corner"},
    });
}

// Under a shader, solid fills sample the top-left texel of the sprite's first
// frame entry: a white square through a shader that multiplies by its base
// texture comes out in that texel's green. Without the shader it stays white.
TEST_F(SpriteRunTest, AVectorSpriteUnderAShaderSamplesItsFirstEntrysTexel) {
    // The green is painted over one pixel of the blue. Sampling any other texel of the frame would
    // bring blue into the result.
    Put("texel.png", Picture(4, 4, {{0, 0, 4, 4, kBlue}, {0, 0, 1, 1, kGreen}}));
    ShaderRecordSource textured;
    textured.name = "sh_textured";
    // Passes the colour and the texture coordinate through unchanged, so what the pixel shader
    // samples is exactly the coordinate the sprite's vertices carry.
    textured.vertex =
        "#version 330 core\n"
        "in vec3 in_Position; in vec4 in_Colour; in vec2 in_TextureCoord;\n"
        "uniform mat4 kx_Matrices[5];\n"
        "out vec4 v_Colour; out vec2 v_Texel;\n"
        "void main() { gl_Position = kx_Matrices[4] * vec4(in_Position, 1.0); v_Colour = in_Colour;"
        " v_Texel = in_TextureCoord; }\n";
    // White times the sampled texel is the texel itself, so the square shows directly which texel
    // was used.
    textured.pixel =
        "#version 330 core\n"
        "in vec4 v_Colour; in vec2 v_Texel; out vec4 out_Colour; uniform sampler2D kx_BaseTexture;\n"
        "void main() { out_Colour = v_Colour * texture(kx_BaseTexture, v_Texel); }\n";
    // Named as the inputs in the vertex source above, and in the same order.
    textured.attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
    std::string game = PackGame(R"([{"name": "spr_square", "frames": ["texel.png"], "vector": {"shapes": [
        {"colour": [255, 255, 255], "points": [[0, 0], [8, 0], [8, 8], [0, 8]]}]}}])",
                                {}, {textured});
    g_run.onDraw = [](CInstance* self) {
        Call(self, "draw_sprite", {N(0), N(0), N(10), N(10)});
        // Shader 0 is the one packed above. The first square is drawn before it is set and serves
        // as the comparison.
        Call(self, "shader_set", {N(0)});
        Call(self, "draw_sprite", {N(0), N(0), N(30), N(10)});
        // Without the reset the next frame's first square would be drawn under the shader as well.
        Call(self, "shader_reset", {});
    };
    ASSERT_EQ(RunIt(game), 0);
    Check({
        {13, 13, kWhite, "without a shader: the fill's own colour"},
        {33, 13, kGreen, "under the shader: the fill times the entry's top-left texel"},
        {37, 17, kGreen, "under the shader: every vertex takes that one texel"},
        {39, 13, kBlack, "beside it"},
    });
}

// The fringe is the anti-aliasing level wide in pixels of the target, with
// the world matrix counted: a square drawn four times larger by the world
// matrix still fades out over one pixel, not four.
TEST_F(SpriteRunTest, AVectorSpritesFringeIsOnePixelWideUnderAScaledWorld) {
    std::string game = PackGame(R"([{"name": "spr_vector", "vector": {"shapes": [
        {"colour": [255, 0, 0], "points": [[0, 0], [8, 0], [8, 8], [0, 8]]}]}}])");
    g_run.onDraw = [](CInstance* self) {
        Call(self, "draw_enable_swf_aa", {N(1)});
        // Slot 2 is the world matrix. Scaled by 4, the square from 5 to 13 covers 20..51 in the
        // window, so its right edge is at x 52.
        Call(self, "matrix_set", {N(2), Call(self, "matrix_build", {N(0), N(0), N(0), N(0), N(0), N(0), N(4), N(4), N(1)})});
        Call(self, "draw_sprite", {N(0), N(0), N(5), N(5)});
        // The matrix and the anti-aliasing switch both outlast the event, so both are put back for
        // the next frame.
        Call(self, "matrix_set", {N(2), Call(self, "matrix_build_identity", {})});
        Call(self, "draw_enable_swf_aa", {N(0)});
    };
    ASSERT_EQ(RunIt(game), 0);
    Check({
        {51, 40, kRed, "inside, at the edge"},
        {53, 40, kBlack, "one pixel past the edge: past the fringe"},
        {55, 40, kBlack, "further out"},
    });
    // The low byte is the red channel. The pixel beside the edge has to be neither empty nor full,
    // and the bounds leave room for differences between graphics drivers.
    const uint32_t fringe = At(52, 40) & 0xff;
    EXPECT_GT(fringe, 40u) << "the pixel beside the edge is partly red";
    EXPECT_LT(fringe, 220u);
}

// A game whose vector sprite names more items than its data holds is refused
// at start-up, before anything reads past the data.
TEST_F(SpriteRunTest, AGameWithDamagedVectorDataIsRefused) {
    // Packs a valid game first; the damage is done to the finished file, so everything but the
    // item count is as the runtime expects it.
    std::string game = PackGame(R"([{"name": "spr_vector", "vector": {"shapes": [
        {"colour": [255, 0, 0], "points": [[0, 0], [4, 0], [4, 4]]}]}}])");
    std::ifstream in(game, std::ios::binary);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Closed before the same path is written again below.
    in.close();
    // The vector data opens with the no-tables word and format 8; its item count follows.
    const uint8_t opening[8] = {0, 0, 0, 0x80, 8, 0, 0, 0};
    auto at = std::search(image.begin(), image.end(), std::begin(opening), std::end(opening));
    // Without a match the writes below would go past the end of the image.
    ASSERT_NE(at, image.end());
    // The count is little-endian, so these bytes make 0x0fffffff, over 268 million items, far more
    // than the file could hold.
    at[8] = 0xff, at[9] = 0xff, at[10] = 0xff, at[11] = 0x0f;
    WriteFile(game, image);
    EXPECT_NE(RunIt(game), 0);
    // No step ran: the game was refused before its room started.
    EXPECT_EQ(g_run.steps, 0);
}

// With anti-aliasing on, a vector shape's edge fades out over a fringe
// outside it; off, the pixel beside the edge stays empty.
TEST_F(SpriteRunTest, AVectorSpritesEdgesFadeWithAntiAliasing) {
    std::string game = PackGame(R"([{"name": "spr_vector", "vector": {"shapes": [
        {"colour": [255, 0, 0], "points": [[0, 0], [8, 0], [8, 8], [0, 8]]}]}}])");
    g_run.onDraw = [](CInstance* self) {
        // The same square is drawn twice in one frame, at x 10..17 without anti-aliasing and at x
        // 40..47 with it, so the probes at 18 and 48 compare the same edge.
        Call(self, "draw_sprite", {N(0), N(0), N(10), N(10)});
        Call(self, "draw_enable_swf_aa", {N(1)});
        Call(self, "draw_sprite", {N(0), N(0), N(40), N(10)});
        // Turned off again so that the first square of the next frame is drawn without it.
        Call(self, "draw_enable_swf_aa", {N(0)});
    };
    ASSERT_EQ(RunIt(game), 0);
    Check({
        {17, 13, kRed, "without: inside"},
        {18, 13, kBlack, "without: beside the edge"},
        {47, 13, kRed, "with: inside"},
        {49, 13, kBlack, "with: past the fringe"},
    });
    const uint32_t fringe = At(48, 13) & 0xff;
    EXPECT_GT(fringe, 40u) << "the fringe beside the edge is partly red";
    EXPECT_LT(fringe, 220u);
    // Green and blue stay exactly 0: the fringe is the shape's own red fading over black, with no
    // other colour mixed in.
    EXPECT_EQ(At(48, 13) >> 8, 0u);
}

// A ".qvs" file in the save area (any case of the extension) is added as a
// vector sprite; damaged vector data adds nothing.
TEST_F(SpriteRunTest, AVectorFileIsAddedFromTheSaveArea) {
    std::string game = PackGame(R"([{"name": "spr_vector", "vector": {"shapes": [
        {"colour": [0, 255, 0], "points": [[0, 0], [6, 0], [6, 4], [0, 4]]}]}}])");
    // The packed game's vector data, taken to the end of the file (what follows it is not read).
    std::ifstream in(game, std::ios::binary);
    // Reads the whole packed game, as the sprite's data is found by searching for the bytes it
    // opens with.
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const uint8_t opening[8] = {0, 0, 0, 0x80, 8, 0, 0, 0};
    auto at = std::search(image.begin(), image.end(), std::begin(opening), std::end(opening));
    ASSERT_NE(at, image.end());
    // Copied from the first match on. The data states its own counts, so the rest of the game file
    // behind it does no harm.
    std::vector<uint8_t> file(at, image.end());
    std::vector<uint8_t> damaged = file;
    // Sets the lowest and the highest byte of the little-endian count, which makes it at least
    // 0x0f0000ff, about 251 million.
    damaged[8] = 0xff, damaged[11] = 0x0f;  // the item count
    double added = -2, addedDamaged = -2, width = -1;
    g_run.onCreate = [&](CInstance* self) {
        // The upper-case extension is deliberate and checks that the file is recognised whatever
        // its case; the damaged file uses lower case.
        LoadSave_WriteSaveFile("art/square.QVS", file.data(), int64_t(file.size()));
        LoadSave_WriteSaveFile("art/bad.qvs", damaged.data(), int64_t(damaged.size()));
        // The last two arguments are the origin, (3, 2). Drawn at (20, 20), the 6 x 4 shape covers
        // x 17..22 and y 18..21.
        added = Call(self, "sprite_add", {Text("art/square.QVS"), N(1), N(0), N(0), N(3), N(2)}).v32;
        addedDamaged = Call(self, "sprite_add", {Text("art/bad.qvs"), N(1), N(0), N(0), N(0), N(0)}).v32;
        width = Call(self, "sprite_get_width", {N(added)}).val;
    };
    g_run.onDraw = [&](CInstance* self) { Call(self, "draw_sprite", {N(added), N(0), N(20), N(20)}); };
    ASSERT_EQ(RunIt(game), 0);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(addedDamaged, -1);
    EXPECT_EQ(width, 6);
    Check({
        {17, 18, kGreen, "the file's shape, from its origin (3, 2)"},
        {22, 21, kGreen, "its far corner"},
        {23, 21, kBlack, "beside it"},
        {17, 22, kBlack, "below it"},
    });
}

// Whether the page of the sprite's first frame has its GPU copy.
static bool PageOnGpu(int32_t sprite) {
    // Follows sprite, page entry, texture record and native texture in turn, and answers false as
    // soon as one is missing, so it may be asked about a sprite that doesn't exist.
    const CSprite* s = Sprite_Get(sprite);
    const TPE* entry = s ? s->GetTPE(0) : nullptr;
    const GRTexture* record = entry ? GR_Texture_Find(entry->texture) : nullptr;
    return record && record->native && record->native->resources;
}

TEST_F(SpriteRunTest, AFlushedSpriteIsPrefetchedAgainAndStillDraws) {
    Put("quartered.png", Quartered());
    std::string game = PackGame(R"([{"name": "spr_quartered", "frames": ["quartered.png"], "origin": [0, 0]}])");
    // One noted call: what the builtin returned, and whether sprite 0's page was on the GPU right
    // after it.
    struct Seen {
        double result;
        bool onGpu;
    };
    std::vector<Seen> seen;
    double cacheSize = -1, notArray = 0;
    g_run.onDraw = [&](CInstance* self) {
        // Taken once at the start of the event, because seen fills up during it. The calls
        // themselves run in every frame, while the notes come from the first alone.
        const bool first = seen.empty();
        // The argument is evaluated before the body runs, so the page is looked at after the
        // builtin has done its work.
        auto note = [&](RValue result) {
            if (first) seen.push_back({result.val, PageOnGpu(0)});
        };
        // Drawn straight after a flush: the draw makes the page again.
        note(Call(self, "sprite_flush", {N(0)}));
        Call(self, "draw_sprite", {N(0), N(0), N(10), N(10)});
        // The draw above has brought the page back, so this flush has something to drop again, and
        // the prefetch after it starts from an empty state.
        note(Call(self, "sprite_flush", {N(0)}));
        note(Call(self, "sprite_prefetch", {N(0)}));
        Call(self, "draw_sprite", {N(0), N(0), N(40), N(10)});
        // A missing sprite is noted and passed over; the arrays' walks end at 0.
        note(Call(self, "sprite_flush_multi", {Call(self, "array_create", {N(2), N(0)})}));
        // Both elements start as sprite 0. Replacing the first makes the list {9999, 0}, so the
        // page is there afterwards only if the walk goes on past the missing sprite.
        RValue list = Call(self, "array_create", {N(2), N(0)});
        Call(self, "array_set", {list, N(0), N(9999)});
        note(Call(self, "sprite_prefetch_multi", {list}));
        note(Call(self, "sprite_prefetch", {N(9999)}));
        // A vector sprite ends the walk: the sprite after it stays flushed.
        RValue vector = Call(self, "sprite_duplicate", {N(0)});
        // Marks the bitmap copy as a vector sprite for the next few calls. It is set back to 0
        // before the copy is deleted, so that it is freed as the kind it really is.
        Sprite_Get(int32_t(vector.val))->m_kind = 1;
        note(Call(self, "sprite_flush", {N(0)}));
        // The list is now {copy, 0}: the walk stops at its first element and never reaches sprite
        // 0, whose page stays off the GPU.
        Call(self, "array_set", {list, N(0), vector});
        note(Call(self, "sprite_prefetch_multi", {list}));
        note(Call(self, "sprite_prefetch", {vector}));
        Sprite_Get(int32_t(vector.val))->m_kind = 0;
        Call(self, "sprite_delete", {vector});
        note(Call(self, "sprite_prefetch_multi", {N(0)}));
        // Sprite 0 is still flushed here, so this draw too has to make the page again by itself.
        Call(self, "draw_sprite", {N(0), N(0), N(70), N(10)});
        if (first) {
            cacheSize = Call(self, "font_set_cache_size", {N(0), N(1)}).val;
            notArray = Call(self, "sprite_flush_multi", {N(0)}).val;
        }
    };
    ASSERT_EQ(RunIt(game), 0);
    // One row for each note() call above, in the same order; a call added there needs its row
    // here. The flag is the state of sprite 0's page, so a call that does nothing repeats the flag
    // of the row before it.
    const std::vector<std::pair<double, bool>> expected = {
        {0, false},   // flushed
        {0, false},   // flushed after a draw
        {0, true},    // prefetched
        {0, false},   // flushed twice through an array
        {0, true},    // prefetched past a missing sprite
        {0, true},    // a missing sprite: nothing to do
        {0, false},   // flushed again
        {-1, false},  // the walk ended at the vector sprite
        {-1, false},  // a vector sprite alone
        {-1, false},  // not an array
    };
    // Stops the test on a different length, as the loop indexes both lists together.
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].result, expected[i].first) << "call " << i;
        EXPECT_EQ(seen[i].onGpu, expected[i].second) << "call " << i;
    }
    EXPECT_EQ(cacheSize, 0);
    EXPECT_EQ(notArray, -1);
    Check({
        {11, 11, kRed, "drawn after a flush"},
        {16, 16, kWhite, "drawn after a flush, bottom-right"},
        {41, 11, kRed, "drawn after a prefetch"},
        {46, 11, kGreen, "drawn after a prefetch, top-right"},
        {71, 11, kRed, "drawn when the prefetch stopped short"},
        {76, 16, kWhite, "drawn when the prefetch stopped short, bottom-right"},
    });
}
