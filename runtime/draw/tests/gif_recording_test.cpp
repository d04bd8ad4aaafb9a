// GIF recordings of surfaces, read back with giflib: the table's indices,
// the background index, both palettes, offsets, the refusals and the
// stream's looping and delays.
#include <gif_lib.h>

#include <cstring>
#include <memory>

#include "runtime/data/game_image.h"
#include "runtime/draw/gif_neuquant.h"
#include "runtime/draw/gif_recording.h"
#include "runtime/draw/tests/draw_test_support.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"

namespace {

// A GIF decoded whole from memory.
struct DecodedGif {
    // Owned: the destructor closes it, which also frees the saved images, so a reference from
    // Frame must not outlive this object.
    GifFileType* file = nullptr;
    ~DecodedGif() {
        int error = 0;
        if (file) DGifCloseFile(file, &error);
    }
    int Frames() const { return file ? file->ImageCount : 0; }
    const SavedImage& Frame(int i) const { return file->SavedImages[i]; }
    // The colour of a frame pixel as 0xRRGGBB.
    uint32_t Rgb(int frame, int x, int y) const {
        const SavedImage& image = Frame(frame);
        // A frame's own colour map takes precedence over the stream's global one, as the format
        // requires. Learned palettes are stored per frame, so reading the global map alone would
        // give wrong colours for them.
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : file->SColorMap;
        // The raster holds one palette index per byte, row by row, at the frame's own width.
        const GifColorType& c = map->Colors[image.RasterBits[y * image.ImageDesc.Width + x]];
        return uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
    }
    int Index(int frame, int x, int y) const {
        return Frame(frame).RasterBits[y * Frame(frame).ImageDesc.Width + x];
    }
};

// A read position over bytes owned elsewhere. giflib hands it back to the read callback through
// UserData, so it must live as long as giflib may still read.
struct MemoryReader {
    const uint8_t* data;
    int length, position;
};

// The read callback for DGifOpen. It returns the bytes really copied, cut to what is left, so a
// truncated stream shows up as a short read and an error in giflib instead of a read past the
// buffer.
int ReadMemory(GifFileType* gif, GifByteType* out, int count) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    count = std::min(count, reader->length - reader->position);
    std::memcpy(out, reader->data + reader->position, size_t(count));
    reader->position += count;
    return count;
}

// Compares the three channels separately, each within the tolerance. With a tolerance of 8,
// 0xF80700 matches 0xFF0000, since the channels differ by 7, 7 and 0.
bool NearRgb(uint32_t seen, uint32_t expected, int tolerance) {
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(int(seen >> shift & 0xFF) - int(expected >> shift & 0xFF)) > tolerance) return false;
    return true;
}

// Adds the recording builtins to the drawing fixture, with helpers that paint a source surface and
// decode what was recorded from it.
class GifRecordingTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        if (HasFatalFailure()) return;
        g_NewGameModel = true;
        // Has to follow the base SetUp, which empties the function table before it registers its
        // own builtins.
        GifRecording_RegisterBuiltins();
    }
    void TearDown() override {
        // Some tests leave recordings open, so they are freed here and the next test again starts
        // at entry 0.
        GifRecording_FreeAll();
        Buffer_FreeAll();
        DrawTest::TearDown();
    }

    // For builtins that take and return numbers. Call already fails the test if an error is
    // raised, so only the value is left to check.
    double Number(const char* name, std::initializer_list<double> args) { return double(Call(name, Args(args))); }

    // A surface of w x h filled with colour, with a rectangle of another.
    int32_t Painted(int32_t w, int32_t h, int32_t colour, std::initializer_list<double> rect = {}, int32_t inner = 0) {
        int32_t s = int32_t(Number("surface_create", {double(w), double(h)}));
        Call("surface_set_target", Args({double(s)}));
        Call("draw_clear", Args({double(colour)}));
        // Without a rectangle the surface stays one colour. The corners are inclusive, so {5, 2,
        // 6, 3} paints 2 x 2 pixels, and colours are BGR: 0x0000FF is red.
        if (rect.size() == 4) {
            Call("draw_set_colour", Args({double(inner)}));
            std::vector<RValue> args = Args(rect);
            // The outline flag, 0 for a filled rectangle.
            args.emplace_back(0.0);
            Call("draw_rectangle", args);
        }
        Call("surface_reset_target");
        return s;
    }

    // The recording spewed into a buffer and decoded.
    void Decode(double recording, DecodedGif* out, std::string* header = nullptr) {
        // Saving ends the recording and frees its entry, so a recording can be decoded only once.
        // The result is the id of a new buffer, which is deleted below.
        int32_t buffer = int32_t(Number("gif_save_buffer", {recording}));
        Buffer_Standard* b = Buffer_Get(buffer);
        ASSERT_NE(b, nullptr);
        MemoryReader reader{b->rawMemory, int(b->usedSize), 0};
        // The first six bytes of a GIF are its signature and version.
        if (header) *header = std::string(reinterpret_cast<const char*>(b->rawMemory), 6);
        int error = 0;
        out->file = DGifOpen(&reader, ReadMemory, &error);
        ASSERT_NE(out->file, nullptr) << error;
        ASSERT_EQ(DGifSlurp(out->file), GIF_OK);
        // DGifSlurp has copied every frame into giflib's own memory, so neither the buffer nor the
        // local reader is needed once it returns.
        Buffer_Delete(buffer);
    }
};

TEST_F(GifRecordingTest, RecordingsTakeTheFirstFreeEntry) {
    EXPECT_EQ(Number("gif_open", {100, 100}), 0);
    EXPECT_EQ(Number("gif_open", {100, 100}), 1);
    int32_t buffer = int32_t(Number("gif_save_buffer", {0}));
    EXPECT_NE(Buffer_Get(buffer), nullptr);
    // Entry 0 was freed by the save and is taken again, although entry 1 is still open.
    EXPECT_EQ(Number("gif_open", {100, 100}), 0);
    // Saved or never opened, an entry is bad.
    EXPECT_EQ(Number("gif_save_buffer", {5}), -1);
    EXPECT_EQ(Number("gif_save_buffer", {-1}), -1);
    EXPECT_EQ(CallBuiltin("gif_open", Args({100})), "gif_open: must specify dimensions for gif");
}

TEST_F(GifRecordingTest, TheBackgroundIsTheFixedPaletteIndexOfItsColour) {
    struct Case {
        int32_t colour;
        int32_t index;
    } cases[] = {{0xFFFFFF, 255}, {0, 0}, {0x0000FF, 7 * 32}, {0x00FF00, 7 * 4}, {0xFF0000, 3}};
    // The index packs three bits of red, three of green and two of blue. Red 0x0000FF gives 7 * 32
    // = 224, green 7 * 4 = 28 and blue 3; white is their sum, 255.
    int32_t s = Painted(8, 8, 0);
    for (const Case& c : cases) {
        EXPECT_EQ(Gif_FixedPaletteIndex(c.colour), c.index) << std::hex << c.colour;
        double recording = Number("gif_open", {40, 30, double(c.colour)});
        // After the surface come the delay, the x and y offsets and a last argument that picks the
        // palette: 0 selects the fixed one.
        Number("gif_add_surface", {recording, double(s), 1, 0, 0, 0});
        DecodedGif gif;
        Decode(recording, &gif);
        EXPECT_EQ(gif.file->SBackGroundColor, c.index);
    }
}

TEST_F(GifRecordingTest, FixedPaletteFramesKeepTheBackgroundPastTheSurface) {
    // A red surface of 10 x 10 with a green square at (5, 2), recorded at an
    // offset into a 20 x 12 frame over a white background.
    int32_t s = Painted(10, 10, 0x0000FF, {5, 2, 6, 3}, 0x00FF00);
    double recording = Number("gif_open", {20, 12, 0xFFFFFF});
    // The offsets name the surface pixel shown at the frame's top left, so frame (x, y) shows
    // surface (x + 5, y + 2). Frame (2, 2) is surface (7, 4), which is red. Column 5 would need
    // surface column 10 and row 8 surface row 10, both just past the 10 x 10 surface.
    EXPECT_EQ(Number("gif_add_surface", {recording, double(s), 7, 5, 2, 0}), 0);
    EXPECT_EQ(Number("gif_add_surface", {recording, double(s), 9, 0, 0, 0}), 0);
    DecodedGif gif;
    Decode(recording, &gif);
    ASSERT_EQ(gif.Frames(), 2);
    EXPECT_EQ(gif.Index(0, 0, 0), 7 * 4) << "offsets (5, 2): frame (0, 0) is the surface's green";
    EXPECT_TRUE(NearRgb(gif.Rgb(0, 2, 2), 0xEF0F1F, 0)) << std::hex << gif.Rgb(0, 2, 2);
    EXPECT_EQ(gif.Index(0, 5, 0), 255) << "past the surface's right edge";
    EXPECT_EQ(gif.Index(0, 0, 8), 255) << "past its bottom edge";
    // With no offset, (9, 9) is the surface's last pixel and still red, while (15, 5) lies beyond
    // it and takes the background.
    EXPECT_EQ(gif.Index(1, 9, 9), 7 * 32);
    EXPECT_EQ(gif.Index(1, 15, 5), 255);
}

TEST_F(GifRecordingTest, LearnedPalettesShowTheFramesColoursAndMapTheUncoveredAsBlack) {
    // Four quadrants of clear colours on a 40 x 40 surface, recorded into a
    // 60 x 40 frame whose right third lies past the surface.
    int32_t s = Painted(40, 40, 0x0000FF, {20, 0, 39, 19}, 0x00FF00);
    // Painted has already filled the left half and the bottom red and the top right green. The two
    // rectangles here make the lower left blue and the lower right yellow.
    Call("surface_set_target", Args({double(s)}));
    Call("draw_set_colour", Args({double(0xFF0000)}));
    Call("draw_rectangle", Args({0, 20, 19, 39, 0}));
    Call("draw_set_colour", Args({double(0x00FFFF)}));
    Call("draw_rectangle", Args({20, 20, 39, 39, 0}));
    Call("surface_reset_target");
    double recording = Number("gif_open", {60, 40, 0xFFFFFF});
    // Without the offset and palette arguments the frame gets a palette learned from its own
    // pixels.
    EXPECT_EQ(Number("gif_add_surface", {recording, double(s), 4}), 0);
    DecodedGif gif;
    Decode(recording, &gif);
    ASSERT_EQ(gif.Frames(), 1);
    ASSERT_NE(gif.Frame(0).ImageDesc.ColorMap, nullptr);
    // Drawn colours are BGR and Rgb returns RGB, so the red drawn as 0x0000FF reads 0xFF0000. The
    // tolerance allows for learned entries that come close to a colour without matching it.
    EXPECT_TRUE(NearRgb(gif.Rgb(0, 5, 5), 0xFF0000, 8)) << std::hex << gif.Rgb(0, 5, 5);
    EXPECT_TRUE(NearRgb(gif.Rgb(0, 30, 5), 0x00FF00, 8)) << std::hex << gif.Rgb(0, 30, 5);
    EXPECT_TRUE(NearRgb(gif.Rgb(0, 5, 30), 0x0000FF, 8)) << std::hex << gif.Rgb(0, 5, 30);
    EXPECT_TRUE(NearRgb(gif.Rgb(0, 30, 30), 0xFFFF00, 8)) << std::hex << gif.Rgb(0, 30, 30);
    // The recording was opened with a white background, but that fills uncovered pixels only in
    // fixed palette frames.
    EXPECT_EQ(gif.Rgb(0, 50, 20), 0u) << "pixels past the surface are black";
}

TEST_F(GifRecordingTest, RefusalsAndTheSmallFrameError) {
    int32_t s = Painted(20, 20, 0x808080);
    double small = Number("gif_open", {20, 20});
    // Too few pixels to learn a palette from raises an error, whereas the bad arguments further
    // down just return -1.
    EXPECT_EQ(CallBuiltin("gif_add_surface", Args({small, double(s), 1})), "Gif too small");
    EXPECT_EQ(Number("gif_add_surface", {small, double(s), 1, 0, 0, 0}), 0) << "the fixed palette has no minimum";
    EXPECT_EQ(Number("gif_add_surface", {7, double(s), 1}), -1) << "a bad recording";
    EXPECT_EQ(Number("gif_add_surface", {small, 99, 1}), -1) << "a missing surface";
    int32_t wide = int32_t(Number("surface_create", {20, 20, double(SURFACE_RGBA16FLOAT)}));
    EXPECT_EQ(Number("gif_add_surface", {small, double(wide), 1, 0, 0, 0}), -1) << "not rgba8";
    DecodedGif gif;
    Decode(small, &gif);
    // Of the five attempts only the fixed palette one added a frame; the refused ones left the
    // recording usable.
    EXPECT_EQ(gif.Frames(), 1);
}

TEST_F(GifRecordingTest, TheStreamLoopsForeverAndEachFrameKeepsItsDelay) {
    int32_t s = Painted(32, 32, 0x00FF00);
    double recording = Number("gif_open", {32, 32});
    // Delays are in hundredths of a second, the format's own unit.
    for (double delay : {3.0, 50.0}) Number("gif_add_surface", {recording, double(s), delay});
    DecodedGif gif;
    std::string header;
    Decode(recording, &gif, &header);
    EXPECT_EQ(header, "GIF89a");
    ASSERT_EQ(gif.Frames(), 2);
    const int delays[] = {3, 50};
    for (int f = 0; f < 2; ++f) {
        const SavedImage& image = gif.Frame(f);
        // Each frame carries the looping application block, that block's data and the graphics
        // control block with the delay.
        ASSERT_EQ(image.ExtensionBlockCount, 3);
        EXPECT_EQ(image.ExtensionBlocks[0].Function, APPLICATION_EXT_FUNC_CODE);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(image.ExtensionBlocks[0].Bytes), 11), "NETSCAPE2.0");
        const ExtensionBlock& loop = image.ExtensionBlocks[1];
        ASSERT_EQ(loop.ByteCount, 3);
        EXPECT_EQ(loop.Bytes[0], 1);
        // The loop count is 16 bits, low byte first, and 0 means no limit.
        EXPECT_EQ(loop.Bytes[1] | loop.Bytes[2] << 8, 0) << "loop forever";
        GraphicsControlBlock control;
        ASSERT_EQ(DGifSavedExtensionToGCB(gif.file, f, &control), GIF_OK);
        EXPECT_EQ(control.DelayTime, delays[f]);
        EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
    }
}

// The quantiser on its own: reserved colours map to themselves, and the
// green index finds the closest learned colour.
TEST(NeuQuantTest, ReservedAndLearnedColoursMapBack) {
    // A thousand pixels each of one middling colour, white and black.
    std::vector<uint32_t> pixels(3000);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i % 3 == 0 ? 0x204080u : i % 3 == 1 ? 0xFFFFFFu : 0x000000u;
    NeuQuant quantiser(pixels.data(), int32_t(pixels.size()));
    quantiser.Run();
    // Sends a colour through the palette and back: Map gives the position of the closest entry and
    // Colour its three channels, in the order they were passed in.
    auto mapped = [&](uint32_t word) {
        const int32_t* c = quantiser.Colour(quantiser.Map(int32_t(word >> 16 & 0xFF), int32_t(word >> 8 & 0xFF),
                                                          int32_t(word & 0xFF)));
        return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[2]);
    };
    EXPECT_EQ(mapped(0xFFFFFF), 0xFFFFFFu);
    EXPECT_EQ(mapped(0x000000), 0x000000u);
    EXPECT_EQ(mapped(0x204080), 0x204080u) << "the background neuron";
    // Starting a search from an index by green works only while the entries are in order of green.
    for (int k = 1; k < NeuQuant::kNetSize; ++k)
        EXPECT_LE(quantiser.Colour(k - 1)[1], quantiser.Colour(k)[1]) << "sorted by green";
}

}  // namespace
