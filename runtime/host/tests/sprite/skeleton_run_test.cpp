// Whole runs of a packed game with skeletal sprites: a hero instance shows a
// skeleton sprite of the game data, wearing a second skin and playing two
// tracks; the room draws it, its animation's events reach it as the
// animation-event, and its bounding polygon answers collision tests. The
// same skeleton added from files is drawn by draw_skeleton. What the window
// presents is read back and compared with where the bones put the parts.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include <json-c/json.h>

#include "runtime/core/array.h"
#include "runtime/core/instance.h"
#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/game_variables.h"
#include "runtime/script/script.h"
#include "runtime/world/game_object.h"
#include "runtime/world/run_state.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_sprites.h"
#include "tools/packgame/png_pixels.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kWidth = 128, kHeight = 96;
// The lowest byte is red and the third is blue, so 0x0000FF is red and 0x00FFFF is yellow. Page
// and the pixel expectations share this order.
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kBlack = 0;

// The atlas page: three 16 x 16 regions, red, green and blue.
const char kAtlas[] =
    "hero.png\n"
    "size: 48,16\n"
    "format: RGBA8888\n"
    "filter: Nearest,Nearest\n"
    "repeat: none\n"
    "body\n"
    "  xy: 0, 0\n"
    "  size: 16, 16\n"
    "head\n"
    "  xy: 16, 0\n"
    "  size: 16, 16\n"
    "head2\n"
    "  xy: 32, 0\n"
    "  size: 16, 16\n";

// A torso with a neck 20 above it; a square bounding box round the torso.
// "pose" moves the torso 10 to the right and fires "step" on its first key
// and "land" on its last; "lift" raises the neck by 10 more. The "blue"
// skin shows the blue head.
const char kSkeleton[] = R"({
  "skeleton": {"width": 16, "height": 40},
  "bones": [{"name": "root"}, {"name": "torso", "parent": "root"}, {"name": "neck", "parent": "torso", "y": 20}],
  "slots": [{"name": "hit", "bone": "torso", "attachment": "hit"},
            {"name": "body", "bone": "torso", "attachment": "body", "dark": "ffff00", "blend": "additive"},
            {"name": "head", "bone": "neck", "attachment": "head", "dark": "0000ff"}],
  "skins": [{"name": "default", "attachments": {
               "hit": {"hit": {"type": "boundingbox", "vertexCount": 4, "vertices": [-8, -8, 8, -8, 8, 8, -8, 8]}},
               "body": {"body": {"width": 16, "height": 16}},
               "head": {"head": {"width": 16, "height": 16}}}},
            {"name": "blue", "attachments": {"head": {"head": {"path": "head2", "width": 16, "height": 16}}}}],
  "events": {"step": {}, "land": {"int": 5, "string": "thud"}},
  "animations": {
    "pose": {"bones": {"torso": {"translate": [{"time": 0, "x": 10}, {"time": 1, "x": 10}]}},
             "events": [{"time": 0, "name": "step"}, {"time": 1, "name": "land"}]},
    "lift": {"bones": {"neck": {"translate": [{"time": 0, "y": 10}]}}}
  }})";

// A shader that paints the tint-black colour of each slot.
const char kVertex[] =
    "#version 330 core\n"
    "in vec3 in_Position; in vec4 in_Colour;\n"
    "uniform mat4 kx_Matrices[5];\n"
    "out vec4 v_Colour;\n"
    "void main() { gl_Position = kx_Matrices[4] * vec4(in_Position, 1.0); v_Colour = in_Colour; }\n";
// Alpha is fixed at 1 so the dark colour covers what lies under it. Adding the vertex colour times
// 0 changes nothing in the picture but keeps that input in use, as a GLSL compiler may drop one
// that nothing reads.
const char kDarkPixel[] =
    "#version 330 core\n"
    "in vec4 v_Colour; out vec4 out_Colour; uniform vec4 kx_SpineTintBlackColour;\n"
    "void main() { out_Colour = vec4(kx_SpineTintBlackColour.rgb, 1.0) + v_Colour * 0.0; }\n";

// What the events and the running test share. A test sets its hooks before RunIt; most of them
// capture the test's locals by reference, so they may be called only while that test runs. SetUp
// puts a fresh state in place for the next one.
struct RunState {
    int steps = 0;
    int readAtStep = 3;
    int lastStep = 40;
    std::vector<uint8_t> frame;
    std::function<void(CInstance*)> onCreate, onStep, onDraw;
    std::vector<std::string> events;  // "name track integer float string" of each animation event
    int updates = 0;                  // animation-update events
} g_run;

// A test sets only the hooks it needs. Calling an empty std::function throws, so each event checks
// its hook first.
void OnCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_run.onCreate) g_run.onCreate(self);
}
void OnStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_run.steps;
    // The picture is taken once, at step 3. What the hooks do at step 5, such as taking the hero's
    // head off, therefore cannot alter the pixels that are checked.
    if (g_run.steps == g_run.readAtStep) {
        g_run.frame.assign(size_t(kWidth) * kHeight * 4, 0);
        // A failed read leaves the frame empty. Left at its zeros, it would look like a black
        // picture and could satisfy the expectations of black.
        if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, g_run.frame.data())) g_run.frame.clear();
    }
    if (g_run.onStep) g_run.onStep(self);
    // Forty steps must reach the last key of "pose" and the start of its next pass, since the
    // first test expects "land" and one more "step" after it.
    if (g_run.steps >= g_run.lastStep) g_NewRoom = ROOM_CHANGE_END_GAME;
}
// This is the artist's event, not the hero's: self in an onDraw hook is obj_artist, and the hero
// is drawn by the room from its own sprite.
void OnDraw(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_run.onDraw) g_run.onDraw(self);
}
// Reads one field of the animation event being handled, from the map the runtime names in
// eventDataMap. Text comes back as it is and a number in its shortest form, so 5.0 gives "5".
std::string EventText(CInstance* self, const char* key) {
    RValue map(double(g_GameVariables.eventDataMap));
    RValue value = Call(self, "ds_map_find_value", {map, Text(key)});
    if ((value.kind & KIND_MASK) == VALUE_STRING) return value.CStrOrEmpty();
    char number[32];
    std::snprintf(number, sizeof number, "%g", value.val);
    return number;
}
// Joins five fields with single spaces. An event without a string still gets the last space:
// "step" gives "step 0 0 0 " and "land" gives "land 0 5 0 thud".
void OnAnimationEvent(CInstance* self, CInstance*, CCode*, RValue*) {
    g_run.events.push_back(EventText(self, "name") + " " + EventText(self, "track") + " " +
                           EventText(self, "integer") + " " + EventText(self, "float") + " " +
                           EventText(self, "string"));
}
void OnAnimationUpdate(CInstance*, CInstance*, CCode*, RValue*) { ++g_run.updates; }

// PackGame refers to these rows by position: the hero's four events use 0 to 3 and the artist's
// draw event uses 4. A row put in between shifts the ones after it.
const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_hero_Create_0", Code_EventAsEntry(OnCreate), nullptr},
    {"kxl_Object_obj_hero_Step_0", Code_EventAsEntry(OnStep), nullptr},
    {"kxl_Object_obj_hero_Other_59", Code_EventAsEntry(OnAnimationEvent), nullptr},
    {"kxl_Object_obj_hero_Other_58", Code_EventAsEntry(OnAnimationUpdate), nullptr},
    {"kxl_Object_obj_artist_Draw_0", Code_EventAsEntry(OnDraw), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
// The 5 is the number of rows in kEntries without the null one, and has to follow when a row is
// added.
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 5, kNoRecords, kNoRecords, kEntries, nullptr};

// Paints the page that kAtlas describes, so the two must change together: a region begins at x 0,
// 16 and 32.
PngPixels Page() {
    PngPixels png;
    png.width = 48;
    png.height = 16;
    png.rgba.assign(size_t(48) * 16 * 4, 0);
    const uint32_t colours[3] = {kRed, kGreen, kBlue};
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 48; ++x) {
            uint8_t* p = &png.rgba[(size_t(y) * 48 + x) * 4];
            // Sixteen columns to a colour: x = 20 gives 20 / 16 = 1, green, which is the region of
            // the first head.
            const uint32_t c = colours[x / 16];
            p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16), p[3] = 255;
        }
    return png;
}

void WriteFile(const fs::path& path, const void* bytes, size_t size) {
    fs::create_directories(path.parent_path());
    // Binary mode keeps the PNG's bytes from being changed as line ends on systems that do so. The
    // stream is a temporary, so the file is closed when the statement ends and can be read at
    // once.
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(bytes), std::streamsize(size));
}

RValue N(double value) { return RValue(value); }

class SkeletonRunTest : public ProgramRunTest {
protected:
    SkeletonRunTest() : ProgramRunTest("skeleton_run", &kProgram) {}

    // Puts the skeleton's three files in the run directory, where they serve twice: PackGame packs
    // them as sprite 0, and scripts load them again through sprite_add.
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_run = RunState{};
        const std::vector<uint8_t> png = Png_Encode(Page());
        WriteFile(RunDir() / "hero.png", png.data(), png.size());
        // The size less one leaves out the zero byte that closes the string literal, so the file
        // holds the text alone.
        WriteFile(RunDir() / "hero.atlas", kAtlas, sizeof kAtlas - 1);
        WriteFile(RunDir() / "hero.json", kSkeleton, sizeof kSkeleton - 1);
        // Every byte is 255, which makes the block white and opaque.
        PngPixels block;
        block.width = block.height = 8;
        block.rgba.assign(8 * 8 * 4, 255);
        const std::vector<uint8_t> blockPng = Png_Encode(block);
        WriteFile(RunDir() / "block.png", blockPng.data(), blockPng.size());
    }

    // A black room with the hero (object 0, showing the skeleton sprite 0)
    // at (40, 60), the artist (object 1, with a draw event) and a white
    // 8 x 8 block (object 2, sprite 1) at (100, 10).
    std::string PackGame() {
        GameHeader header = WindowHeader("skeleton_run", kWidth, kHeight);
        RoomRecord room = PlainRoom("rm_stage", kWidth, kHeight, 0);
        RoomInstanceEntry hero, artist;
        // The sprite plays 30 frames a second in a room of 60 steps: at image
        // speed 2 the hero moves one frame a step.
        hero.x = 40, hero.y = 60, hero.object = 0, hero.id = 100001, hero.imageSpeed = 2;
        artist.object = 1, artist.id = 100002;
        RoomInstanceEntry block;
        block.x = 100, block.y = 10, block.object = 2, block.id = 100003;
        // An instance names its object by place in the objects list below: 0 the hero, 1 the
        // artist, 2 the block. The collision tests use the ids given here and these object
        // numbers.
        room.instances = {hero, artist, block};
        ObjectSource heroObject =
            ObjectFromSpec({"obj_hero", {{0, 0, 0}, {3, 0, 1}, {EVENT_OTHER, 59, 2}, {EVENT_OTHER, 58, 3}}});
        heroObject.visible = true;
        heroObject.spriteWord = 0;
        ObjectSource artistObject = ObjectFromSpec({"obj_artist", {{EVENT_DRAW, 0, 4}}});
        artistObject.visible = true;
        // The artist has no sprite, so what appears for it is only what a test's hook draws.
        artistObject.spriteWord = -1;
        std::vector<RoomRecord> rooms{room};
        ObjectSource blockObject = ObjectFromSpec({"obj_block", {}});
        blockObject.visible = true;
        blockObject.spriteWord = 1;
        std::vector<ObjectSource> objects{heroObject, artistObject, blockObject};
        ManifestPack pack;
        BeginPack(pack, RunDir(), header, objects, rooms);
        ShaderRecordSource dark;
        dark.name = "sh_dark";
        dark.vertex = kVertex;
        dark.pixel = kDarkPixel;
        dark.attributes = {"in_Position", "in_Colour"};
        std::vector<ShaderRecordSource> shaders{dark};
        // The only shader of the game, so it has index 0, which is what the shader test passes to
        // shader_set.
        Pack_SHDR(pack.writer, shaders);
        // The order of this list fixes the sprite numbers: 0 is the skeleton and 1 the block, as
        // the objects' spriteWord and the scripts' calls expect.
        json_object* sprites = json_tokener_parse(
            R"([{"name": "spr_hero", "skeleton": {"json": "hero.json", "atlas": "hero.atlas", "pages": ["hero.png"]}},
                {"name": "spr_block", "frames": ["block.png"], "mask": "precise"}])");
        Manifest_PackSprites(sprites, pack);
        // The parsed tree belongs to this function, so its reference is given back once the packer
        // has read it.
        json_object_put(sprites);
        // The entries and pages are written after the sprites have gone through the same pack, so
        // that what the sprites put there is included.
        Pack_TPAG(pack.writer, pack.entries);
        Pack_TXTR(pack.writer, pack.pages);
        return WriteGame(pack.writer.Finish(), "game.win");
    }

    // Installs the runtime's parts and then plays the packed game to its end, answering the exit
    // code. The hooks must be set before this call.
    int RunIt(const std::string& game) {
        Runtime_InstallAll();
        return RunArguments({"-game", game, "-noaudio"});
    }

    void Check(const std::vector<PixelExpect>& expectations) { CheckPixels(g_run.frame, kWidth, kHeight, expectations); }
};

double Num(const RValue& v) { return RValue_ToReal(&v); }
// A value that is not text gives a marker rather than "", so an expectation of an empty string is
// met only by a real empty string.
std::string Str(const RValue& v) { return (v.kind & KIND_MASK) == VALUE_STRING ? v.CStrOrEmpty() : "<not text>"; }

TEST_F(SkeletonRunTest, AHeroPlaysTwoTracksInASecondSkinAndIsDrawnWhereItsBonesAre) {
    std::string game = PackGame();
    // Set by the create hook and read by the draw hook. While it is negative there is no added
    // sprite and the draw hook does nothing.
    int32_t added = -1;
    // The starting values differ from what is expected later, so missesBlock starts at 1 and
    // meetsBlock at 0. If the step hook never ran, the expectations would fail.
    struct Seen {
        std::string animation, track1, skin, colour;
        double bounds = -1, frames = -1, duration = -1;
        std::vector<double> minmax, eventFrames;
        double pointOn = 0, pointOff = 0, rectangleAcross = 0, rectangleInside = 0;
        double ellipse = 0, ellipseOff = 0, meetsBlock = 0, missesBlock = 1;
    } seen;
    // "pose" goes on track 0 and "lift" on track 1. They move different bones, so both show at
    // once: the torso goes right by 10 and the neck up by 10.
    g_run.onCreate = [&](CInstance* self) {
        EXPECT_EQ(Num(Call(self, "skeleton_animation_set", {Text("pose")})), 1);
        EXPECT_EQ(Num(Call(self, "skeleton_animation_set_ext", {Text("lift"), N(1)})), 1);
        EXPECT_EQ(Num(Call(self, "skeleton_skin_set", {Text("blue")})), 1);
        added = int32_t(Num(Call(self, "sprite_add", {Text("hero.json"), N(0), N(0), N(0), N(0), N(0)})));
    };
    g_run.onStep = [&](CInstance* self) {
        // The questions are asked once, at step 5, when the hero has been created and posed.
        if (g_run.steps != 5) return;
        seen.animation = Str(Call(self, "skeleton_animation_get"));
        seen.track1 = Str(Call(self, "skeleton_animation_get_ext", {N(1)}));
        seen.skin = Str(Call(self, "skeleton_skin_get"));
        seen.bounds = Num(Call(self, "skeleton_get_num_bounds"));
        seen.frames = Num(Call(self, "skeleton_animation_get_frames", {Text("pose")}));
        seen.duration = Num(Call(self, "skeleton_animation_get_duration", {Text("pose")}));
        RValue minmax = Call(self, "skeleton_get_minmax");
        // Left, top, right, bottom of the bounding box: the hero's x of 40 plus the pose's 10 is
        // 50, and 8 to each side gives 42 and 58; y of 60 gives 52 and 68.
        for (int i = 0; i < 4; ++i) seen.minmax.push_back(Num(*RValue_ArrayElementPtr(&minmax, i)));
        RValue frames = Call(self, "skeleton_animation_get_event_frames", {Text("pose"), Text("land")});
        seen.eventFrames.push_back(Num(*RValue_ArrayElementPtr(&frames, 0)));
        // The box round the torso: x 42..58, y 52..68.
        seen.pointOn = Num(Call(self, "collision_point", {N(50), N(60), N(0), N(1), N(0)}));
        // The head is drawn at this point, but only the bounding box round the torso answers
        // collisions, so nothing is met.
        seen.pointOff = Num(Call(self, "collision_point", {N(50), N(30), N(0), N(1), N(0)}));
        // This rectangle runs from x 30 to 45 and so crosses the box's left edge at 42. The next
        // one, 48 to 52, touches no edge.
        seen.rectangleAcross = Num(Call(self, "collision_rectangle", {N(30), N(55), N(45), N(65), N(0), N(1), N(0)}));
        seen.rectangleInside = Num(Call(self, "collision_rectangle", {N(48), N(58), N(52), N(62), N(0), N(1), N(0)}));
        // Centred on (38, 60) and 8 wide to each side, the ellipse reaches x 46, past the box's
        // edge at 42. The second one stops at x 40 and y 50, short of the box both ways.
        seen.ellipse = Num(Call(self, "collision_ellipse", {N(30), N(56), N(46), N(64), N(0), N(1), N(0)}));
        seen.ellipseOff = Num(Call(self, "collision_ellipse", {N(20), N(40), N(40), N(50), N(0), N(1), N(0)}));
        // Placed at (98, 10) the hero's box (100..116, 2..18) meets the block.
        seen.meetsBlock = Num(Call(self, "place_meeting", {N(98), N(10), N(2)}));
        // At x 70 the box would span 72 to 88, which ends before the block at 100.
        seen.missesBlock = Num(Call(self, "place_meeting", {N(70), N(10), N(2)}));
    };
    g_run.onDraw = [&](CInstance* self) {
        if (added < 0) return;
        Call(self, "draw_skeleton", {N(added), Text("pose"), Text("default"), N(0), N(100), N(60), N(1), N(1), N(0),
                                     N(0xFFFFFF), N(1)});
    };
    ASSERT_EQ(RunIt(game), 0);
    ASSERT_GE(added, 1) << "the skeleton added from its files";
    // The added skeleton plays "pose" alone, so its head is centred at 60 - 20 = 40 and covers 32
    // to 48. The point at y 26 would be covered if the hero's "lift" had carried over, as the head
    // would then span 22 to 38.
    Check({
        {50, 60, kRed, "the body, 10 right of the hero by the pose"},
        {50, 30, kBlue, "the blue skin's head, raised 30 by the neck and the lift track"},
        {50, 45, kBlack, "between head and body"},
        {30, 60, kBlack, "left of the body"},
        {110, 60, kRed, "the added skeleton's body"},
        {110, 40, kGreen, "the added skeleton's head in the default skin"},
        {110, 26, kBlack, "above the added skeleton's head"},
    });
    EXPECT_EQ(seen.animation, "pose");
    EXPECT_EQ(seen.track1, "lift");
    EXPECT_EQ(seen.skin, "blue");
    EXPECT_EQ(seen.bounds, 1);
    EXPECT_EQ(seen.frames, 60) << "a second at the room's speed";
    EXPECT_DOUBLE_EQ(seen.duration, 1);
    EXPECT_EQ(seen.minmax, (std::vector<double>{42, 52, 58, 68}));
    EXPECT_EQ(seen.eventFrames, std::vector<double>{60});
    EXPECT_EQ(seen.pointOn, 100001);
    // -4 is what the collision builtins answer when they meet no instance.
    EXPECT_EQ(seen.pointOff, -4);
    EXPECT_EQ(seen.rectangleAcross, 100001);
    EXPECT_EQ(seen.rectangleInside, -4) << "a rectangle wholly inside the polygon crosses none of its edges";
    EXPECT_EQ(seen.ellipse, 100001);
    EXPECT_EQ(seen.ellipseOff, -4);
    EXPECT_EQ(seen.meetsBlock, 1);
    EXPECT_EQ(seen.missesBlock, 0);
    // "step" on the first draw, "land" a second of frames later, then the next pass's "step".
    // "step" when the hero is first posed (its box, at creation) and again
    // when the create event restarts "pose"; "land" a second of frames later,
    // with the next pass's "step" at once.
    const std::vector<std::string> expected{"step 0 0 0 ", "step 0 0 0 ", "land 0 5 0 thud", "step 0 0 0 "};
    EXPECT_EQ(g_run.events, expected);
    // Only a lower bound: the run has 40 steps, and the test does not fix how many updates fall at
    // its start and end.
    EXPECT_GE(g_run.updates, 30);
}

TEST_F(SkeletonRunTest, BuiltinsTurnCopyFindAndReportAsScriptsSeeThem) {
    std::string game = PackGame();
    struct Seen {
        // The expected answers include -1, 0 and "", so those fields start at other values:
        // skinSet at 0, exists at 1 and head at a marker.
        double skinSet = 0, position = -1, setPosition = -1, slotColour = 0, exists = 1, slotCount = 0, boneCount = 0;
        std::string skin, head = "<unset>", topSlot, animations;
        std::vector<double> missingEvent;
        double attached = 0, custom = 0;
        std::string bodyName;
    } seen;
    // No animation is set here, yet the picture shows the hero 10 to the right: it plays "pose",
    // the first in the file, by itself. Without "lift" its head stays 20 above the body.
    g_run.onCreate = [&](CInstance* self) {
        RValue names;
        names.pArray = Array_New();
        names.flags = 0;
        names.kind = VALUE_ARRAY;
        RValue blue = Text("blue");
        RValue_StoreArrayElement(&names, &blue, nullptr, 0);
        RValue skin = Call(self, "skeleton_skin_create", {Text("mine"), names});
        // Inside a hook a failed ASSERT leaves only the lambda. The game runs on, and the
        // expectations after the run then report the values that were not filled in.
        ASSERT_EQ(skin.kind & KIND_MASK, uint32_t(VALUE_STRUCT));
        seen.skinSet = Num(Call(self, "skeleton_skin_set", {skin}));
        // The block's frame (sprite 1) becomes the body: a custom attachment named after it.
        seen.attached = Num(Call(self, "skeleton_attachment_set", {Text("body"), N(1)}));
        seen.custom = Num(Call(self, "skeleton_attachment_exists", {Text("spr_block")}));
        seen.bodyName = Str(Call(self, "skeleton_attachment_get", {Text("body")}));
    };
    g_run.onStep = [&](CInstance* self) {
        if (g_run.steps != 5) return;
        seen.skin = Str(Call(self, "skeleton_skin_get"));
        RValue list = Call(self, "ds_list_create");
        // Two slots lie under this point: the bounding box "hit" and the body, now the 8 x 8 block
        // covering x 46 to 54. The slots are listed as "hit", "body", so the body is drawn later.
        Call(self, "skeleton_find_slot", {N(50), N(60), list});
        seen.slotCount = Num(Call(self, "ds_list_size", {list}));
        seen.topSlot = Str(Call(self, "ds_list_find_value", {list, N(0)}));
        Call(self, "ds_list_clear", {list});
        // Called twice on purpose without a clear between: three bones and three again make the
        // six expected.
        Call(self, "skeleton_bone_list", {N(0), list});
        Call(self, "skeleton_bone_list", {N(0), list});
        seen.boneCount = Num(Call(self, "ds_list_size", {list}));
        Call(self, "ds_list_clear", {list});
        Call(self, "skeleton_animation_list", {N(0), list});
        seen.animations = Str(Call(self, "ds_list_find_value", {list, N(0)})) + "," +
                          Str(Call(self, "ds_list_find_value", {list, N(1)}));
        Call(self, "ds_list_destroy", {list});
        // Positions wrap round the animation: 1.25 leaves 0.25, which is frame 0.25 * 60 = 15.
        Call(self, "skeleton_animation_set_position", {N(0), N(1.25)});
        seen.setPosition = Num(Call(self, "skeleton_animation_get_frame", {N(0)}));
        seen.position = Num(Call(self, "skeleton_animation_get_position", {N(0)}));
        // An event the animation does not have still gives an array, whose first element is -1, so
        // reading element 0 is valid.
        RValue missing = Call(self, "skeleton_animation_get_event_frames", {Text("pose"), Text("missing")});
        seen.missingEvent.push_back(Num(*RValue_ArrayElementPtr(&missing, 0)));
        // The body slot sets no colour of its own, so all four channels are full: 0xFFFFFFFF, or
        // 4294967295.
        seen.slotColour = Num(Call(self, "skeleton_slot_colour_get", {Text("body")}));
        seen.exists = Num(Call(self, "skeleton_attachment_exists", {Text("body")}));
        // -1 takes the attachment off the slot, after which its name reads as empty text.
        Call(self, "skeleton_attachment_set", {Text("head"), N(-1)});
        seen.head = Str(Call(self, "skeleton_attachment_get", {Text("head")}));
    };
    g_run.onDraw = [&](CInstance* self) {
        // Turned 90 degrees about (90, 60): the torso's 10 to the right goes up,
        // the neck's 20 up goes left.
        Call(self, "draw_skeleton", {N(0), Text("pose"), Text("default"), N(0), N(90), N(60), N(1), N(1), N(90),
                                     N(0xFFFFFF), N(1)});
        // The hero copied at (100, 80) in the blue skin; an unknown id draws nothing.
        Call(self, "draw_skeleton_instance", {N(100001), Text("pose"), Text("blue"), N(0), N(100), N(80), N(1), N(1),
                                              N(0), N(0xFFFFFF), N(1)});
        Call(self, "draw_skeleton_instance", {N(12345), Text("pose"), Text("blue"), N(0), N(10), N(10), N(1), N(1),
                                              N(0), N(0xFFFFFF), N(1)});
    };
    ASSERT_EQ(RunIt(game), 0);
    // The white points tell the new attachment from the old one: the block covers x 46 to 54,
    // while the skeleton's own body, 42 to 58, would make (44, 60) red.
    Check({
        {50, 60, kWhite, "the hero's body: the block's white frame, 8 x 8 about the torso"},
        {44, 60, kBlack, "beside the block"},
        {50, 40, kBlue, "the hero's head in the skin made from \"blue\""},
        {90, 50, kRed, "turned: the body above the place"},
        {70, 50, kGreen, "turned: the head to its left"},
        {90, 66, kBlack, "turned: nothing where the body was"},
        {110, 80, kWhite, "the copy's body shows the copied custom attachment"},
        {110, 60, kBlue, "the copy's head in the blue skin"},
        {10, 10, kBlack, "nothing for an unknown instance"},
    });
    EXPECT_EQ(seen.skinSet, -1) << "a skin struct is worn, and the answer stays -1";
    EXPECT_EQ(seen.attached, 1);
    EXPECT_EQ(seen.custom, 1);
    EXPECT_EQ(seen.bodyName, "spr_block");
    EXPECT_EQ(seen.skin, "mine");
    EXPECT_EQ(seen.slotCount, 2);
    EXPECT_EQ(seen.topSlot, "body") << "the slot drawn last comes first";
    EXPECT_EQ(seen.boneCount, 6) << "the list builtins append";
    EXPECT_EQ(seen.animations, "pose,lift");
    EXPECT_EQ(seen.setPosition, 15) << "a quarter of 60 frames";
    EXPECT_DOUBLE_EQ(seen.position, 0.25);
    EXPECT_EQ(seen.missingEvent, std::vector<double>{-1});
    EXPECT_EQ(seen.slotColour, 4294967295.0);
    EXPECT_EQ(seen.exists, 0) << "only custom attachments count";
    EXPECT_EQ(seen.head, "");
}

// Damaged skeleton files added by a script in a running game are refused
// (no sprite, no crash), each beside a good one that still loads.
TEST_F(SkeletonRunTest, DamagedSkeletonFilesAreRefusedWhileTheGameRuns) {
    std::string game = PackGame();
    const std::string good = kSkeleton;
    // Each text carries one kind of damage: a second value after a whole good skeleton, a number
    // beyond the range of float, a curve holding NaN, a hull count far above the mesh's three
    // vertices, a colour of one digit, bytes C0 AF that UTF-8 forbids, and half of a surrogate
    // pair as a name.
    const std::pair<const char*, std::string> damaged[] = {
        {"trailing", good + "\n{}"},
        {"huge", std::string(R"({"bones": [{"name": "root", "x": 1e300}]})")},
        {"curve", std::string(R"({"bones": [{"name": "root"}], "animations": {"a": {"bones": {"root": {"rotate":
                                  [{"time": 0, "curve": [0, NaN, 1, 1]}, {"time": 1}]}}}}})")},
        {"hull", std::string(R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                  "skins": {"default": {"s": {"m": {"type": "mesh", "path": "body", "uvs": [0,0,1,0,0,1],
                  "triangles": [0,1,2], "vertices": [0,0,1,0,0,1], "hull": 1500000000}}}}})")},
        {"colour", std::string(R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "color": "f"}]})")},
        {"overlong", std::string("{\"bones\": [{\"name\": \"r\xC0\xAFt\"}]}")},
        {"surrogate", std::string(R"({"bones": [{"name": "root"}], "events": {"\uDC00": {}}})")},
    };
    for (const auto& [name, text] : damaged) {
        WriteFile(RunDir() / (std::string(name) + ".json"), text.data(), text.size());
        // The atlas beside each damaged file is the good one, so a refusal can come only from the
        // JSON.
        WriteFile(RunDir() / (std::string(name) + ".atlas"), kAtlas, sizeof kAtlas - 1);
    }
    std::vector<double> refused;
    double added = -1;
    g_run.onCreate = [&](CInstance* self) {
        for (const auto& [name, text] : damaged)
            refused.push_back(Num(Call(self, "sprite_add", {Text((std::string(name) + ".json").c_str()), N(0), N(0),
                                                            N(0), N(0), N(0)})));
        // Loaded after all the refusals, which shows that they leave sprite_add working.
        added = Num(Call(self, "sprite_add", {Text("hero.json"), N(0), N(0), N(0), N(0), N(0)}));
    };
    ASSERT_EQ(RunIt(game), 0);
    // Comparing whole lists checks the count as well: a script that stopped at one of the files
    // would leave the list short.
    EXPECT_EQ(refused, std::vector<double>(std::size(damaged), -1.0));
    EXPECT_GE(added, 1) << "the good skeleton beside them";
}

TEST_F(SkeletonRunTest, AShaderReceivesEachSlotsTintBlackColour) {
    std::string game = PackGame();
    g_run.onDraw = [](CInstance* self) {
        Call(self, "shader_set", {N(0)});
        Call(self, "draw_skeleton", {N(0), Text("pose"), Text("default"), N(0), N(90), N(60), N(1), N(1), N(0),
                                     N(0xFFFFFF), N(1)});
        // Takes the shader off again so that it does not reach what is drawn later; the hero is
        // expected in its plain red.
        Call(self, "shader_reset");
    };
    ASSERT_EQ(RunIt(game), 0);
    // The file writes colours as red, green, blue, while the expectations have red lowest:
    // "ffff00" on the body becomes 0x00FFFF, and "0000ff" on the head becomes kBlue.
    Check({
        {100, 60, 0x00FFFF, "the body in its dark colour, yellow"},
        {100, 40, kBlue, "the head in its dark colour, blue"},
        {50, 60, kRed, "the hero, drawn without the shader"},
    });
}

TEST_F(SkeletonRunTest, SlotBlendModesApplyOnlyWhileSwitchedOn) {
    std::string game = PackGame();
    g_run.onDraw = [](CInstance* self) {
        // Green under two skeletons; the body slot adds its red only with the switch on.
        Call(self, "draw_set_colour", {N(kGreen)});
        // Covers the whole 128 x 96 window, so the additive slot has a known colour beneath it.
        Call(self, "draw_rectangle", {N(0), N(0), N(127), N(95), N(0)});
        Call(self, "draw_enable_skeleton_blendmodes", {N(1)});
        Call(self, "draw_skeleton", {N(0), Text("pose"), Text("default"), N(0), N(20), N(60), N(1), N(1), N(0),
                                     N(0xFFFFFF), N(1)});
        // The switch is state that outlasts a call, so it is turned off before the second
        // skeleton, which is otherwise drawn with the same arguments at another x.
        Call(self, "draw_enable_skeleton_blendmodes", {N(0)});
        Call(self, "draw_skeleton", {N(0), Text("pose"), Text("default"), N(0), N(90), N(60), N(1), N(1), N(0),
                                     N(0xFFFFFF), N(1)});
    };
    ASSERT_EQ(RunIt(game), 0);
    // The bodies are centred at 20 + 10 and 90 + 10, clear of the hero's body at 42 to 58. Added,
    // red 0x0000FF and green 0x00FF00 make 0x00FFFF; drawn as usual, the red replaces the green.
    Check({
        {30, 60, 0x00FFFF, "switched on: the additive body's red added to the green"},
        {100, 60, kRed, "switched off: the body drawn over the green as usual"},
        {110, 80, kGreen, "the green beside them"},
    });
}

}  // namespace
