// A sequence drawn on an asset layer, read back from the window: a graphic
// track shows its sprite where its position track puts it, under the
// element's place; a hidden track draws nothing; a text track writes its
// key's text inside its frame, aligned as the key says, and wrapped text
// that overflows its frame is cut at it; a clip mask shows its subject only
// where its mask's pixels are, nested masks only where both are; an instance
// track's instance is drawn in its track's place among the tracks; a sequence
// track draws its sequence under its own transform and colour at the head
// inside it.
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

constexpr int32_t kWidth = 96, kHeight = 64;
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlack = 0x000000;

struct RunState {
    int steps = 0;
    double element = -1;
    std::vector<uint8_t> frame;
} g_run;

void KeeperCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue element = Call(self, "layer_sequence_create", {Text("Assets"), RValue(10.0), RValue(20.0), Text("seq_show")});
    g_run.element = RValue_ToReal(&element);
}

std::vector<uint8_t> ReadWindow(int32_t width, int32_t height) {
    std::vector<uint8_t> frame(size_t(width) * height * 4, 0);
    if (!PlatGpu_ReadWindowPixels(0, 0, width, height, frame.data())) frame.clear();
    return frame;
}

void KeeperStep(CInstance*, CInstance*, CCode*, RValue*) {
    if (++g_run.steps == 3) {
        g_run.frame = ReadWindow(kWidth, kHeight);
        g_NewRoom = ROOM_CHANGE_END_GAME;
    }
}

// A bigger window for the clip and nested tests, and a paused element whose
// head the steps set: the frame read in a step shows the head set two steps
// before it.
constexpr int32_t kBigWidth = 128, kBigHeight = 96;
std::vector<uint8_t> g_laterFrame;

void PlacerCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue element = Call(self, "layer_sequence_create", {Text("Assets"), RValue(10.0), RValue(20.0), Text("seq_show")});
    g_run.element = RValue_ToReal(&element);
    Call(self, "layer_sequence_pause", {element});
}

void PlacerStep(CInstance* self, CInstance*, CCode*, RValue*) {
    const RValue element(g_run.element);
    switch (++g_run.steps) {
    case 1: Call(self, "layer_sequence_headpos", {element, RValue(2.0)}); break;
    case 3:
        g_run.frame = ReadWindow(kBigWidth, kBigHeight);
        Call(self, "layer_sequence_headpos", {element, RValue(6.0)});
        break;
    case 5:
        g_laterFrame = ReadWindow(kBigWidth, kBigHeight);
        g_NewRoom = ROOM_CHANGE_END_GAME;
        break;
    }
}

// A room that places its sequences itself: the watcher only reads what is shown.
std::string g_sequenceLayer;
void WatcherStep(CInstance* self, CInstance*, CCode*, RValue*) {
    if (++g_run.steps != 3) return;
    g_run.frame = ReadWindow(kBigWidth, kBigHeight);
    RValue layer = Call(self, "layer_get_id", {Text("Sequence")});
    RValue elements = Call(self, "layer_get_all_elements", {layer});
    const RValue first = Call(self, "array_get", {elements, RValue(0.0)});
    g_run.element = RValue_ToReal(&first);
    auto number = [&](const char* name, RValue argument) {
        RValue value = Call(self, name, {argument});
        return std::to_string(RValue_ToInt32(&value));
    };
    g_sequenceLayer = number("layer_get_depth", layer) + " " + number("array_length", elements) + " " +
                      number("layer_get_element_type", first);
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_keeper_Create_0", Code_EventAsEntry(KeeperCreate), nullptr},
    {"kxl_Object_obj_keeper_Step_0", Code_EventAsEntry(KeeperStep), nullptr},
    {"kxl_Object_obj_placer_Create_0", Code_EventAsEntry(PlacerCreate), nullptr},
    {"kxl_Object_obj_placer_Step_0", Code_EventAsEntry(PlacerStep), nullptr},
    {"kxl_Object_obj_watcher_Step_0", Code_EventAsEntry(WatcherStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 5, kNoRecords, kNoRecords, kEntries, nullptr};

// A graphic track showing a sprite for the whole sequence, placed by a
// constant position key.
SeqTrackSource Shown(const char* name, int32_t sprite, float x, float y) {
    SeqTrackSource graphic;
    graphic.modelName = "KXGraphicTrack";
    graphic.name = name;
    SeqKeyframeSource k;
    k.length = 60;
    SeqChannelSource e;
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
    px.channel = 0, px.value = x, px.c = -1;
    py.channel = 1, py.value = y, py.c = -1;
    p.channels = {px, py};
    position.keyframes = {p};
    graphic.tracks = {position};
    return graphic;
}

// A text track of the built-in font, wrapping in a frame of 70 x frameHeight,
// put by a constant position key.
SeqTrackSource Written(const char* name, const char* text, int32_t alignment, float x, float y,
                       float frameHeight = 20) {
    SeqTrackSource track;
    track.modelName = "KXTextTrack";
    track.name = name;
    SeqKeyframeSource k;
    k.length = 60;
    SeqChannelSource e;
    e.text = text;
    e.b = 1;
    e.c = alignment;
    e.d = -1;
    k.channels = {e};
    track.keyframes = {k};
    SeqTrackSource frame = Shown("unused", 0, 70, frameHeight).tracks[0];
    frame.name = "frameSize";
    frame.subType = 20;
    SeqTrackSource position = Shown("unused", 0, x, y).tracks[0];
    track.tracks = {position, frame};
    return track;
}

// A track of a kind with no keys holding the given sub-tracks.
SeqTrackSource Holding(const char* kind, std::vector<SeqTrackSource> tracks) {
    SeqTrackSource track;
    track.modelName = kind;
    track.name = kind;
    track.tracks = std::move(tracks);
    return track;
}

SeqTrackSource ClipMask(SeqTrackSource mask, SeqTrackSource subject) {
    return Holding("KXClipMaskTrack",
                   {Holding("KXClipMask_Mask", {std::move(mask)}), Holding("KXClipMask_Subject", {std::move(subject)})});
}

// A 16 x 16 image, opaque white on the half the predicate picks, clear elsewhere.
template <class Half>
PngPixels HalfPng(Half opaque) {
    PngPixels png = SolidPng(16, 16, 0xFFFFFF);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            if (!opaque(x, y)) png.rgba[(size_t(y) * 16 + x) * 4 + 3] = 0;
    return png;
}

// The box around the lit pixels of rows [top, bottom) of a frame.
struct Ink {
    int32_t left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
    bool Any() const { return right >= 0; }
};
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

constexpr uint32_t kHalfRed = 0x000080;
constexpr int32_t kSprRed = 0, kSprGreen = 1, kSprLeft = 2, kSprTop = 3, kSprBig = 4;
constexpr int32_t kObjRed = 2;

class SequenceDrawRunTest : public ProgramRunTest {
protected:
    SequenceDrawRunTest() : ProgramRunTest("sequence_draw_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_run = RunState{};
        g_laterFrame.clear();
    }

    // Runs a game of one room with an asset layer, an instance of the placer
    // (object 1), an object of the red sprite (2), the sprites red, green,
    // left (a white left half), top (a white top half), big (red, 32 x 32),
    // and the sequences given, the first of them "seq_show".
    void RunPlaced(const char* name, std::vector<SequenceSource> sequences, std::vector<int32_t> roomSequences = {}) {
        PutPng("red.png", SolidPng(16, 16, kRed));
        PutPng("green.png", SolidPng(16, 16, kGreen));
        PutPng("left.png", HalfPng([](uint32_t x, uint32_t) { return x < 8; }));
        PutPng("top.png", HalfPng([](uint32_t, uint32_t y) { return y < 8; }));
        PutPng("big.png", SolidPng(32, 32, kRed));
        GameHeader header = WindowHeader(name, kBigWidth, kBigHeight);
        RoomRecord room = PlainRoom("rm_placed", kBigWidth, kBigHeight, 0);
        room.instances = {InstanceOf(roomSequences.empty() ? 1 : 3, 100001)};
        if (!roomSequences.empty()) {
            room.version = 3;
            room.sequences = roomSequences;
        }
        RoomLayerSource assets = AssetsLayer(5, 100);
        room.layers = {assets};
        std::vector<RoomRecord> rooms{room};
        std::vector<ObjectSource> objects{ObjectFromSpec({"obj_keeper", {}}),
                                          ObjectFromSpec({"obj_placer", {{0, 0, 2}, {3, 0, 3}}}),
                                          ObjectFromSpec({"obj_red", {}}),
                                          ObjectFromSpec({"obj_watcher", {{3, 0, 4}}})};
        objects[kObjRed].spriteWord = kSprRed;
        // The rooms come after the sequences, as the packer writes them: a
        // room's list names sequences that exist when the room is read.
        ManifestPack pack;
        pack.folder = RunDir().string();
        pack.header = header;
        Pack_GEN8(pack.writer, header);
        Pack_OBJT(pack.writer, objects, header.version);
        json_object* sprites = json_tokener_parse(R"([{"name": "spr_red", "frames": ["red.png"]},
            {"name": "spr_green", "frames": ["green.png"]}, {"name": "spr_left", "frames": ["left.png"]},
            {"name": "spr_top", "frames": ["top.png"]}, {"name": "spr_big", "frames": ["big.png"]}])");
        Manifest_PackSprites(sprites, pack);
        json_object_put(sprites);
        Pack_TPAG(pack.writer, pack.entries);
        Pack_TXTR(pack.writer, pack.pages);
        sequences[0].name = "seq_show";
        for (SequenceSource& sequence : sequences) {
            sequence.present = true;
            sequence.length = 60;
            sequence.playbackSpeed = 1;
            sequence.playbackSpeedType = 1;
        }
        Pack_SEQN(pack.writer, sequences);
        Pack_ROOM(pack.writer, rooms);
        std::string game = WriteGame(pack.writer.Finish(), std::string(name) + ".win");
        Runtime_InstallAll();
        ASSERT_EQ(RunArguments({"-game", game, "-noaudio"}), 0);
        ASSERT_GE(g_run.element, 0);
    }
};

// The room's data lists seq_show (and indices that name no sequence): the
// room starts with it playing on a layer "Sequence" of depth 0, at (0, 0).
TEST_F(SequenceDrawRunTest, ASequenceTheRoomListsIsShownOnItsSequenceLayer) {
    g_sequenceLayer.clear();
    std::vector<SequenceSource> sequences(1);
    sequences[0].tracks = {Shown("red", kSprRed, 20, 10)};
    RunPlaced("room_listed", sequences, {-1, 0, 5});
    EXPECT_EQ(g_sequenceLayer, "0 1 8") << "depth, elements, element type";
    CheckPixels(g_run.frame, kBigWidth, kBigHeight,
                {{28, 18, kRed, "the graphic track's sprite"}, {10, 5, kBlack, "above it"},
                 {40, 18, kBlack, "beside it"}});
}

TEST_F(SequenceDrawRunTest, AGraphicTrackDrawsItsSpriteWhereItsPositionTrackPutsIt) {
    PutPng("red.png", SolidPng(16, 16, kRed));
    PutPng("green.png", SolidPng(16, 16, kGreen));
    GameHeader header = WindowHeader("drawn", kWidth, kHeight);
    RoomRecord room = PlainRoom("rm_drawn", kWidth, kHeight, 0);
    room.instances = {InstanceOf(0, 100001)};
    RoomLayerSource assets = AssetsLayer(5, 100);
    room.layers = {assets};
    std::vector<RoomRecord> rooms{room};
    std::vector<ObjectSource> objects{ObjectFromSpec({"obj_keeper", {{0, 0, 0}, {3, 0, 1}}})};
    ManifestPack pack;
    BeginPack(pack, RunDir(), header, objects, rooms);
    json_object* sprites = json_tokener_parse(
        R"([{"name": "spr_red", "frames": ["red.png"]}, {"name": "spr_green", "frames": ["green.png"]}])");
    Manifest_PackSprites(sprites, pack);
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
    RoomLayerSource assets = AssetsLayer(5, 100);
    room.layers = {assets};
    std::vector<RoomRecord> rooms{room};
    std::vector<ObjectSource> objects{ObjectFromSpec({"obj_keeper", {{0, 0, 0}, {3, 0, 1}}})};
    ManifestPack pack;
    BeginPack(pack, RunDir(), header, objects, rooms);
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

    ASSERT_EQ(g_run.frame.size(), size_t(kWidth) * kHeight * 4) << "the window's frame could not be read";
    const Ink left = InkIn(g_run.frame, kWidth, 0, 32), centre = InkIn(g_run.frame, kWidth, 32, kHeight);
    ASSERT_TRUE(left.Any()) << "the left-aligned text is drawn";
    ASSERT_TRUE(centre.Any()) << "the centred text is drawn";
    // Left: starting at the frame's left edge, within its 20 rows.
    EXPECT_GE(left.left, 9);
    EXPECT_LE(left.left, 13);
    EXPECT_LT(left.right, 60);
    EXPECT_GE(left.top, 3);
    EXPECT_LE(left.bottom, 4 + 21);
    // Centre: the same text moved right to sit around the frame's middle (x 45).
    EXPECT_EQ(centre.right - centre.left, left.right - left.left);
    EXPECT_GT(centre.left, left.left + 10);
    EXPECT_NEAR((centre.left + centre.right) / 2.0, 45.0, 3.0);
    EXPECT_GE(centre.top, 35);
    EXPECT_LE(centre.bottom, 36 + 21);
    // Nothing outside the two frames (the bands cover the whole window).
    EXPECT_GE(std::min(left.left, centre.left), 9) << "left of the frames";
    EXPECT_LE(std::max(left.right, centre.right), 81) << "right of the frames";
}

TEST_F(SequenceDrawRunTest, AClipMaskShowsItsSubjectOnlyWhereItsMasksPixelsAre) {
    // From the element at (10, 20): a single clip at (30, 28), a clip nested
    // in a clip's subject at (80, 28), then an unclipped green sprite.
    const SeqTrackSource single = ClipMask(Shown("mask", kSprLeft, 20, 8), Shown("subject", kSprBig, 12, 0));
    const SeqTrackSource nested = ClipMask(Shown("outer mask", kSprLeft, 70, 8),
                                           ClipMask(Shown("inner mask", kSprTop, 70, 8), Shown("inner", kSprBig, 62, 0)));
    std::vector<SequenceSource> sequences(1);
    sequences[0].tracks = {single, nested, Shown("after", kSprGreen, 0, 50)};
    RunPlaced("clipped", sequences);

    CheckPixels(g_run.frame, kBigWidth, kBigHeight,
                {
                    {31, 29, kRed, "the subject inside the mask's opaque half"},
                    {37, 43, kRed, "the opaque half's bottom right"},
                    {40, 36, kBlack, "the mask's clear half lets nothing through"},
                    {25, 24, kBlack, "the subject outside the mask"},
                    {50, 48, kBlack, "the subject's far corner, outside the mask"},
                    {83, 31, kRed, "inside both nested masks"},
                    {83, 40, kBlack, "inside the outer mask only"},
                    {92, 31, kBlack, "inside the inner mask only"},
                    {75, 24, kBlack, "the inner subject outside both"},
                    {18, 78, kGreen, "a track after the clips draws unclipped"},
                });
    int white = 0;
    for (int32_t y = 0; y < kBigHeight; ++y)
        for (int32_t x = 0; x < kBigWidth; ++x) white += NearColour(FramePixel(g_run.frame, kBigWidth, x, y), 0xFFFFFF);
    EXPECT_EQ(white, 0) << "masks shape the stencil and show nothing themselves";
    EXPECT_EQ(g_run.frame, g_laterFrame) << "every frame clips alike: the stencil is left as it was found";
}

TEST_F(SequenceDrawRunTest, ASequenceTrackDrawsItsSequenceUnderItsTransformAtTheHeadInsideIt) {
    // seq_inner: red at (5, 5) for its frames 0 to 3, then green.
    SequenceSource inner;
    inner.name = "seq_inner";
    SeqTrackSource early = Shown("early", kSprRed, 5, 5), late = Shown("late", kSprGreen, 5, 5);
    early.keyframes[0].length = 3;
    late.keyframes[0].frame = 3;
    late.keyframes[0].length = 57;
    inner.tracks = {early, late};
    // seq_show plays it from its frame 1, at (40, 10), scaled twice, its
    // red and blue halved.
    SeqTrackSource track;
    track.modelName = "KXSequenceTrack";
    track.name = "nested";
    SeqKeyframeSource key;
    key.frame = 1;
    key.length = 59;
    SeqChannelSource plays;
    plays.a = 1;
    key.channels = {plays};
    track.keyframes = {key};
    SeqTrackSource position = Shown("unused", 0, 40, 10).tracks[0], scale = position;
    scale.name = "scale";
    scale.subType = 15;
    scale.keyframes[0].channels[0].value = 2;
    scale.keyframes[0].channels[1].value = 2;
    SeqTrackSource tint;
    tint.modelName = "KXColourTrack";
    tint.name = "blend_multiply";
    tint.subType = 10;
    SeqKeyframeSource tinted;
    tinted.length = 60;
    SeqChannelSource multiply;
    multiply.a = int32_t(0xFF80FF80u);
    multiply.c = -1;
    tinted.channels = {multiply};
    tint.keyframes = {tinted};
    track.tracks = {position, scale, tint};
    std::vector<SequenceSource> sequences(2);
    sequences[0].tracks = {track};
    sequences[1] = inner;
    RunPlaced("nested", sequences);

    // The element at (10, 20), the track at (40, 10), the inner (5, 5) twice: (60, 40), 32 x 32.
    CheckPixels(g_run.frame, kBigWidth, kBigHeight,
                {
                    {61, 41, kHalfRed, "head 2 is the inner head 1: red (halved), top left"},
                    {90, 70, kHalfRed, "scaled twice: bottom right"},
                    {58, 38, kBlack, "outside, above and left"},
                    {93, 73, kBlack, "outside, below and right"},
                    {25, 30, kBlack, "nothing where the inner sequence's own place would be"},
                });
    CheckPixels(g_laterFrame, kBigWidth, kBigHeight,
                {
                    {61, 41, kGreen, "head 6 is the inner head 5: green"},
                    {90, 70, kGreen, "green, bottom right"},
                });
}

TEST_F(SequenceDrawRunTest, WrappedTextOverflowingItsFrameIsCutAtTheFrame) {
    const char* kLong = "HI HI HI HI HI HI HI HI HI HI HI HI HI HI HI HI HI HI";
    std::vector<SequenceSource> sequences(1);
    // From the element at (10, 20): a frame 20 high at (10, 4), one 60 high at (80, 4).
    sequences[0].tracks = {Written("cut", kLong, 0, 0, -16), Written("whole", kLong, 0, 70, -16, 60)};
    RunPlaced("cut", sequences);

    ASSERT_EQ(g_run.frame.size(), size_t(kBigWidth) * kBigHeight * 4) << "the window's frame could not be read";
    Ink cut, whole;
    for (int32_t y = 0; y < kBigHeight; ++y)
        for (int32_t x = 0; x < kBigWidth; ++x) {
            if (NearColour(FramePixel(g_run.frame, kBigWidth, x, y), kBlack, 40)) continue;
            Ink& ink = x < 80 ? cut : whole;
            ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
        }
    ASSERT_TRUE(cut.Any() && whole.Any());
    EXPECT_GT(whole.bottom, 4 + 21) << "the text runs past 20 rows where its frame lets it";
    EXPECT_GE(cut.top, 3);
    EXPECT_LE(cut.bottom, 4 + 21) << "cut at the bottom of its frame";
    EXPECT_LE(cut.right, 10 + 71) << "and within its width";
}

TEST_F(SequenceDrawRunTest, AnInstanceTracksInstanceIsDrawnInItsTracksPlace) {
    // From the element at (10, 20): the instance of obj_red at (30, 28)
    // between two green tracks, one under its left half and one over its
    // right half (the first track of a sequence is drawn last, on top).
    SeqTrackSource instances = Shown("walker", kObjRed, 20, 8);
    instances.modelName = "KXInstanceTrack";
    std::vector<SequenceSource> sequences(1);
    sequences[0].tracks = {Shown("over", kSprGreen, 28, 8), instances, Shown("under", kSprGreen, 12, 8)};
    RunPlaced("instances", sequences);

    CheckPixels(g_run.frame, kBigWidth, kBigHeight,
                {
                    {25, 36, kGreen, "the track under it, left of it"},
                    {31, 29, kRed, "the instance's sprite over the track under it"},
                    {36, 43, kRed, "its bottom row, left of the track over it"},
                    {42, 36, kGreen, "the track over it"},
                    {52, 36, kGreen, "the track over it, past it"},
                    {33, 46, kBlack, "below them all"},
                });
}

TEST_F(SequenceDrawRunTest, ANestedSequencesInstanceShowsOnlyWhileItsKeyPlays) {
    // seq_inner holds obj_red's instance at (5, 5); seq_show plays it at
    // (40, 10) from its frame 4.
    SequenceSource inner;
    inner.name = "seq_inner";
    SeqTrackSource instances = Shown("walker", kObjRed, 5, 5);
    instances.modelName = "KXInstanceTrack";
    inner.tracks = {instances};
    SeqTrackSource track;
    track.modelName = "KXSequenceTrack";
    track.name = "nested";
    SeqKeyframeSource key;
    key.frame = 4;
    key.length = 56;
    SeqChannelSource plays;
    plays.a = 1;
    key.channels = {plays};
    track.keyframes = {key};
    track.tracks = {Shown("unused", 0, 40, 10).tracks[0]};
    std::vector<SequenceSource> sequences(2);
    sequences[0].tracks = {track};
    sequences[1] = inner;
    RunPlaced("nested_instances", sequences);

    ASSERT_EQ(g_run.frame.size(), size_t(kBigWidth) * kBigHeight * 4) << "the window's frame could not be read";
    int red = 0;
    for (int32_t y = 0; y < kBigHeight; ++y)
        for (int32_t x = 0; x < kBigWidth; ++x) red += NearColour(FramePixel(g_run.frame, kBigWidth, x, y), kRed);
    EXPECT_EQ(red, 0) << "at head 2 the key has not begun: its instance shows nowhere";
    // The element at (10, 20), the track at (40, 10), the instance at (5, 5).
    CheckPixels(g_laterFrame, kBigWidth, kBigHeight,
                {
                    {56, 36, kRed, "at head 6 the instance shows where both sequences put it"},
                    {70, 50, kRed, "its bottom right"},
                    {53, 33, kBlack, "above and left of it"},
                });
}

TEST_F(SequenceDrawRunTest, ASequenceThatPlaysItselfStopsNestingAndStillDraws) {
    SeqTrackSource track;
    track.modelName = "KXSequenceTrack";
    track.name = "itself";
    SeqKeyframeSource key;
    key.length = 60;
    SeqChannelSource plays;
    plays.a = 0;
    key.channels = {plays};
    track.keyframes = {key};
    std::vector<SequenceSource> sequences(1);
    sequences[0].tracks = {track, Shown("red", kSprRed, 20, 8)};
    RunPlaced("itself", sequences);

    CheckPixels(g_laterFrame, kBigWidth, kBigHeight, {{31, 29, kRed, "its own graphic track"}});
}

}  // namespace
