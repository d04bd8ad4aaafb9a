// A sequence drawn on an asset layer, read back from the window: a graphic
// track shows its sprite where its position track puts it, under the
// element's place; a hidden track draws nothing; a text track writes its
// key's text inside its frame, aligned as the key says.
#include <json-c/json.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_sprites.h"
#include "tools/packgame/png_pixels.h"

namespace {

// The window and the room are both given this size, and the tests use room coordinates directly as
// pixel coordinates in the frame they read back.
constexpr int32_t kWidth = 96, kHeight = 64;
// Red sits in the low byte, so 0x0000FF is red here, not blue.
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlack = 0x000000;

// Carries results out of the game's event functions, which return nothing to the test. An element
// of -1 means the create event stored no result, and an empty frame means no picture was read.
struct RunState {
    int steps = 0;
    double element = -1;
    std::vector<uint8_t> frame;
} g_run;

// The layer and sequence are found by name, so "Assets" and "seq_show" must match what each test
// packs. The element's place (10, 20) is the origin that every expected position below is counted
// from.
void KeeperCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue element = Call(self, "layer_sequence_create", {Text("Assets"), RValue(10.0), RValue(20.0), Text("seq_show")});
    g_run.element = RValue_ToReal(&element);
}

// Reads the window in the third step, after earlier frames have had their turn to be drawn, then
// ends the game so that the run returns to the test. The equality test makes this happen once.
void KeeperStep(CInstance*, CInstance*, CCode*, RValue*) {
    if (++g_run.steps == 3) {
        g_run.frame.assign(size_t(kWidth) * kHeight * 4, 0);
        // A failed read empties the buffer, so it can't pass for a window that was really black.
        if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, g_run.frame.data())) g_run.frame.clear();
        g_NewRoom = ROOM_CHANGE_END_GAME;
    }
}

// The objects' event specs name these entries by index: {0, 0, 0} is the create event running
// entry 0, and {3, 0, 1} the step event running entry 1. Reordering the table means changing both
// tests' specs.
const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_keeper_Create_0", Code_EventAsEntry(KeeperCreate), nullptr},
    {"kxl_Object_obj_keeper_Step_0", Code_EventAsEntry(KeeperStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
// The 2 counts the entries before the null terminator and has to grow with the table.
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 2, kNoRecords, kNoRecords, kEntries, nullptr};

// A graphic track showing a sprite for the whole sequence, placed by a
// constant position key.
SeqTrackSource Shown(const char* name, int32_t sprite, float x, float y) {
    SeqTrackSource graphic;
    graphic.modelName = "KXGraphicTrack";
    graphic.name = name;
    SeqKeyframeSource k;
    // As long as the sequences packed below, so the sprite's key covers them from the first frame
    // to the last.
    k.length = 60;
    SeqChannelSource e;
    // The index follows the order of the sprite manifest: 0 is spr_red, 1 is spr_green.
    e.a = sprite;
    k.channels = {e};
    graphic.keyframes = {k};
    SeqTrackSource position;
    position.modelName = "KXRealTrack";
    position.name = "position";
    position.subType = 14;
    SeqKeyframeSource p;
    p.length = 60;
    SeqChannelSource px, py;
    // Channel 0 carries x and channel 1 carries y; -1 in c means that no curve drives the value.
    px.channel = 0, px.value = x, px.c = -1;
    py.channel = 1, py.value = y, py.c = -1;
    p.channels = {px, py};
    position.keyframes = {p};
    graphic.tracks = {position};
    return graphic;
}

// A text track of the built-in font, wrapping in a frame of 70 x 20, put by
// a constant position key.
SeqTrackSource Written(const char* name, const char* text, int32_t alignment, float x, float y) {
    SeqTrackSource track;
    track.modelName = "KXTextTrack";
    track.name = name;
    SeqKeyframeSource k;
    k.length = 60;
    SeqChannelSource e;
    e.text = text;
    e.b = 1;
    // 0 aligns the text to the left of its frame and 1 centres it.
    e.c = alignment;
    e.d = -1;
    k.channels = {e};
    track.keyframes = {k};
    // Borrows the two-channel position track that Shown builds and drops the graphic track around
    // it, so the name and sprite passed don't matter. Renamed and given its own subtype, the same
    // x and y channels now hold the frame's width and height.
    SeqTrackSource frame = Shown("unused", 0, 70, 20).tracks[0];
    frame.name = "frameSize";
    frame.subType = 20;
    SeqTrackSource position = Shown("unused", 0, x, y).tracks[0];
    track.tracks = {position, frame};
    return track;
}

// The box around the lit pixels of rows [top, bottom) of a frame.
struct Ink {
    // The edges are inclusive. They start inverted, beyond any pixel of the window, so the first
    // lit pixel sets all four, and right stays at -1 when nothing is lit.
    int32_t left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
    bool Any() const { return right >= 0; }
};
// Pixels are read by position, so the frame must be known to hold all the rows asked for. Anything
// not within 40 of black counts as lit, whatever its colour.
Ink InkIn(const std::vector<uint8_t>& frame, int32_t width, int32_t top, int32_t bottom) {
    Ink ink;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (!NearColour(FramePixel(frame, width, x, y), kBlack, 40)) {
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

class SequenceDrawRunTest : public ProgramRunTest {
protected:
    SequenceDrawRunTest() : ProgramRunTest("sequence_draw_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        // The globals outlive a test. With steps left at 3 from an earlier run, the count would go
        // on to 4, and the step event would neither read the window nor end the game.
        g_run = RunState{};
    }

};

TEST_F(SequenceDrawRunTest, AGraphicTrackDrawsItsSpriteWhereItsPositionTrackPutsIt) {
    PutPng("red.png", SolidPng(16, 16, kRed));
    PutPng("green.png", SolidPng(16, 16, kGreen));
    GameHeader header = WindowHeader("drawn", kWidth, kHeight);
    RoomRecord room = PlainRoom("rm_drawn", kWidth, kHeight, 0);
    room.instances = {InstanceOf(0, 100001)};
    RoomLayerSource assets;
    assets.name = "Assets";
    assets.id = 5;
    assets.kind = int32_t(RoomLayerKind::Assets);
    assets.depth = 100;
    room.layers = {assets};
    std::vector<RoomRecord> rooms{room};
    std::vector<ObjectSource> objects{ObjectFromSpec({"obj_keeper", {{0, 0, 0}, {3, 0, 1}}})};
    ManifestPack pack;
    pack.folder = RunDir().string();
    pack.header = header;
    Pack_GEN8(pack.writer, header);
    Pack_OBJT(pack.writer, objects, header.version);
    Pack_ROOM(pack.writer, rooms);
    json_object* sprites = json_tokener_parse(
        R"([{"name": "spr_red", "frames": ["red.png"]}, {"name": "spr_green", "frames": ["green.png"]}])");
    // This has to run before the TPAG and TXTR chunks are packed, since they are written from the
    // pack's entries and pages.
    Manifest_PackSprites(sprites, pack);
    // Releases the parsed JSON tree, which json-c counts by reference.
    json_object_put(sprites);
    Pack_TPAG(pack.writer, pack.entries);
    Pack_TXTR(pack.writer, pack.pages);
    std::vector<SequenceSource> sequences(1);
    sequences[0].present = true;
    sequences[0].name = "seq_show";
    sequences[0].length = 60;
    sequences[0].playbackSpeed = 1;
    sequences[0].playbackSpeedType = 1;
    // Red at (20, 8) from the element at (10, 20); green, hidden, over it.
    SeqTrackSource hidden = Shown("hidden", 1, 20, 8);
    hidden.tags = {{1, -1}};
    sequences[0].tracks = {Shown("red", 0, 20, 8), hidden};
    Pack_SEQN(pack.writer, sequences);
    std::string game = WriteGame(pack.writer.Finish(), "drawn.win");
    Runtime_InstallAll();
    ASSERT_EQ(RunArguments({"-game", game, "-noaudio"}), 0);

    ASSERT_GE(g_run.element, 0);
    // The element's (10, 20) plus the track's (20, 8) gives (30, 28), so the 16 x 16 sprite covers
    // x 30 to 45 and y 28 to 43. The point (15, 24) would turn red if the track's position were
    // ignored, as the sprite would then cover x 10 to 25 and y 20 to 35.
    CheckPixels(g_run.frame, kWidth, kHeight,
                {
                    {31, 29, kRed, "the sprite's top left at (30, 28)"},
                    {45, 43, kRed, "its bottom right"},
                    {38, 36, kRed, "the hidden green track draws nothing"},
                    {29, 36, kBlack, "left of the sprite"},
                    {38, 45, kBlack, "below the sprite"},
                    {15, 24, kBlack, "the element's own place without the track's position"},
                });
}

TEST_F(SequenceDrawRunTest, ATextTrackWritesItsTextInsideItsFrameAlignedAsItsKeySays) {
    GameHeader header = WindowHeader("written", kWidth, kHeight);
    RoomRecord room = PlainRoom("rm_written", kWidth, kHeight, 0);
    room.instances = {InstanceOf(0, 100001)};
    RoomLayerSource assets;
    assets.name = "Assets";
    assets.id = 5;
    assets.kind = int32_t(RoomLayerKind::Assets);
    assets.depth = 100;
    room.layers = {assets};
    std::vector<RoomRecord> rooms{room};
    std::vector<ObjectSource> objects{ObjectFromSpec({"obj_keeper", {{0, 0, 0}, {3, 0, 1}}})};
    ManifestPack pack;
    pack.folder = RunDir().string();
    pack.header = header;
    Pack_GEN8(pack.writer, header);
    Pack_OBJT(pack.writer, objects, header.version);
    Pack_ROOM(pack.writer, rooms);
    std::vector<SequenceSource> sequences(1);
    sequences[0].present = true;
    sequences[0].name = "seq_show";
    sequences[0].length = 60;
    sequences[0].playbackSpeed = 1;
    sequences[0].playbackSpeedType = 1;
    // From the element at (10, 20): frames at (10, 4) and (10, 36), 70 wide.
    sequences[0].tracks = {Written("left", "HIHI", 0, 0, -16), Written("centre", "HIHI", 1, 0, 16)};
    Pack_SEQN(pack.writer, sequences);
    std::string game = WriteGame(pack.writer.Finish(), "written.win");
    Runtime_InstallAll();
    ASSERT_EQ(RunArguments({"-game", game, "-noaudio"}), 0);

    // Stops the test before InkIn indexes into an empty frame.
    ASSERT_EQ(g_run.frame.size(), size_t(kWidth) * kHeight * 4) << "the window's frame could not be read";
    // The split at row 32 falls between the two text frames, which span rows 4 to 24 and 36 to 56,
    // so each band holds the ink of one text.
    const Ink left = InkIn(g_run.frame, kWidth, 0, 32), centre = InkIn(g_run.frame, kWidth, 32, kHeight);
    ASSERT_TRUE(left.Any()) << "the left-aligned text is drawn";
    ASSERT_TRUE(centre.Any()) << "the centred text is drawn";
    // Left: starting at the frame's left edge, within its 20 rows.
    EXPECT_GE(left.left, 9);
    // The ink may start a few pixels inside the frame's edge at x 10, because a glyph needn't fill
    // its cell.
    EXPECT_LE(left.left, 13);
    EXPECT_LT(left.right, 60);
    EXPECT_GE(left.top, 3);
    EXPECT_LE(left.bottom, 4 + 21);
    // Centre: the same text moved right to sit around the frame's middle (x 45).
    EXPECT_EQ(centre.right - centre.left, left.right - left.left);
    // Alignment may move the text but not change its width, so this shift tells centred text from
    // text left at the edge. The frame runs from x 10 to 80, hence the middle at 45.
    EXPECT_GT(centre.left, left.left + 10);
    EXPECT_NEAR((centre.left + centre.right) / 2.0, 45.0, 3.0);
    EXPECT_GE(centre.top, 35);
    EXPECT_LE(centre.bottom, 36 + 21);
    // Nothing outside the two frames (the bands cover the whole window).
    EXPECT_GE(std::min(left.left, centre.left), 9) << "left of the frames";
    // The frame's right edge, 10 + 70, with one pixel of slack.
    EXPECT_LE(std::max(left.right, centre.right), 81) << "right of the frames";
}

}  // namespace
