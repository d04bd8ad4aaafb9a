// Reading vector sprite data: a well-formed sample in the current and the
// oldest format, and damaged copies of it that must be refused without
// reading past the bytes handed over.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <zlib.h>

#include "runtime/gfx/tests/image_test_support.h"
#include "runtime/sprite/vector_data.h"

namespace {

uint32_t F(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The sample's words, with the positions of the fields the damages change.
struct Sample {
    std::vector<uint32_t> words;
    std::map<std::string, size_t> at;
    void Mark(const char* name) { at[name] = words.size(); }
    void Put(std::initializer_list<uint32_t> w) { words.insert(words.end(), w); }
    void Matrix(float a, float c, float tx, float b, float d, float ty) {
        Put({F(a), F(c), F(tx), F(b), F(d), F(ty), 0, 0, F(1)});
    }
};

// A 20 x 10 pixel rectangle in one solid red fill (two triangles), placed
// once with a colour change, with a one-pixel-wide fringe; one 4 x 2 mask.
Sample MakeSample(uint32_t format) {
    Sample s;
    s.Put({0x80000000u | 4, format, 0x01020304u});  // four bytes of JPEG tables
    s.Mark("itemCount");
    s.Put({2});
    s.Put({1, 7, 0, 0, 400, 200});  // shape 7 and its bounds
    s.Mark("subshapeCount");
    s.Put({2});
    s.Mark("fillCount");
    s.Put({1, 1, 1});  // fills, lines, meshes
    s.Put({1, 0xff0000ffu});  // solid red
    s.Put({0xff00ff00u});     // line colour
    s.Put({0});
    s.Mark("fillStyle");
    s.Put({0});
    s.Mark("lineStyle");
    s.Put({uint32_t(-1)});
    s.Mark("k1");
    s.Put({4, 0, 2, 0, 0});
    if (format >= 5) s.Put({4, 4});
    if (format >= 6) s.Put({0, 0});
    for (float v : {0.f, 0.f, 400.f, 0.f, 400.f, 200.f, 0.f, 200.f}) s.Put({F(v)});
    s.Mark("triangle");
    s.Put({0, 1, 2, 0, 2, 3});
    if (format >= 5) {
        s.Mark("edge");
        s.Put({0, 1, 1, 2, 2, 3, 3, 0});
        for (float v : {-1.f, -1.f, 1.f, -1.f, 1.f, 1.f, -1.f, 1.f}) s.Put({F(v)});
    }
    // A second subshape: one radial gradient fill, no lines, no meshes.
    s.Put({1, 0, 0, 2, 1});
    if (format >= 8) s.Put({5});
    s.Matrix(2, 0, -16384, 0, 2, -16384);
    s.Mark("gradientCount");
    s.Put({2});
    s.Mark("gradientRatio");
    s.Put({0, 0xff0000ffu, 255, 0xffff0000u});
    s.Put({99, 3});  // an item of a type that carries nothing
    s.Put({0});      // timeline value
    s.Mark("frameCount");
    s.Put({1, F(0), F(400), F(0), F(200)});
    s.Mark("maskCount");
    s.Put({1, 4, 2});
    s.Mark("objectCount");
    s.Put({1, F(0), F(400), F(0), F(200)});
    s.Put({1});
    s.Mark("itemId");
    s.Put({0, 1, 0});
    s.Put({10, 20, 30, 40, 1, 2, 3, 4});  // multipliers and additions, blue first
    s.Put({F(20), F(40), F(60), F(80)});
    s.Matrix(1, 0, 100, 0, 1, 200);
    s.Mark("maskBytes");
    s.Put({3});
    s.Put({0x81u | 0x00u << 8 | 0x84u << 16});  // 2 set, 1 clear, 5 set
    return s;
}

std::unique_ptr<VectorData> Read(const std::vector<uint32_t>& words, size_t bytes, std::string* error = nullptr) {
    // An exact-size copy, so that reading past the end is seen by the address sanitizer too.
    std::vector<uint8_t> data(bytes);
    if (bytes > 0) std::memcpy(data.data(), words.data(), bytes);  // an empty vector's data may be null
    return VectorData_Read(data.data(), data.size(), error);
}

TEST(VectorDataTest, ReadsTheCurrentFormat) {
    const Sample s = MakeSample(8);
    auto v = Read(s.words, s.words.size() * 4);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->format, 8u);
    ASSERT_EQ(v->items.size(), 2u);
    const VectorItem& shape = *v->items[0];
    EXPECT_EQ(shape.type, uint32_t(VECTOR_ITEM_SHAPE));
    ASSERT_EQ(shape.subshapes.size(), 2u);
    const VectorFillStyle& gradient = shape.subshapes[1].fills.at(0);
    EXPECT_EQ(gradient.kind, 2u);
    EXPECT_EQ(gradient.shape, 1u);
    EXPECT_EQ(gradient.extra, 5);
    EXPECT_FLOAT_EQ(gradient.matrix.tx, -16384.f);
    ASSERT_EQ(gradient.entries.size(), 2u);
    EXPECT_EQ(gradient.entries[1].ratio, 255u);
    EXPECT_EQ(gradient.entries[1].colour, 0xffff0000u);
    const VectorMesh& mesh = shape.subshapes[0].meshes.at(0);
    EXPECT_EQ(shape.subshapes[0].fills.at(0).colour, 0xff0000ffu);
    EXPECT_EQ(mesh.fillVerts.size(), 8u);
    EXPECT_EQ(mesh.fillTris, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(mesh.fillEdges.size(), 8u);
    EXPECT_EQ(mesh.fillOffsets.size(), 8u);
    EXPECT_EQ(mesh.lineStyle, -1);
    EXPECT_EQ(v->items[1]->type, 99u);

    EXPECT_FLOAT_EQ(v->right, 20.f);
    EXPECT_FLOAT_EQ(v->bottom, 10.f);
    ASSERT_EQ(v->frames.size(), 1u);
    const VectorObject& o = v->frames[0].objects.at(0);
    // Stored blue, green, red, alpha; kept red first, fringe additions without red.
    EXPECT_EQ(std::vector<int32_t>(o.mul, o.mul + 4), (std::vector<int32_t>{30, 20, 10, 40}));
    EXPECT_EQ(std::vector<int32_t>(o.add, o.add + 4), (std::vector<int32_t>{3, 2, 1, 4}));
    EXPECT_EQ(std::vector<int32_t>(o.fringeAdd, o.fringeAdd + 4), (std::vector<int32_t>{0, 2, 1, 4}));
    EXPECT_FLOAT_EQ(o.scaled[3], 4.f);
    EXPECT_FLOAT_EQ(o.matrix.tx, 100.f);
    EXPECT_FLOAT_EQ(o.matrix.ty, 200.f);

    // Runs 2 set, 1 clear, 5 set over 4 x 2 pixels: 1101 / 1111.
    ASSERT_EQ(v->masks.size(), 1u);
    EXPECT_EQ(v->masks[0], (std::vector<uint8_t>{0xd0, 0xf0}));
}

TEST(VectorDataTest, OldestFormatHasNoFringesAndNoFormatWord) {
    Sample s = MakeSample(4);
    s.words.erase(s.words.begin() + 1);  // no format word after the JPEG size
    s.words[0] = 4;
    auto v = Read(s.words, s.words.size() * 4);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->format, 4u);
    EXPECT_TRUE(v->items[0]->subshapes[0].meshes[0].fillEdges.empty());
    EXPECT_EQ(v->items[0]->subshapes[1].fills.at(0).extra, -1);  // no extra gradient word
    EXPECT_EQ(v->items[0]->subshapes[1].fills.at(0).entries.size(), 2u);
}

TEST(VectorDataTest, GradientColours) {
    const std::vector<VectorGradientEntry> ramp = {{0, 0xff000000u}, {255, 0xff0000ffu}};
    EXPECT_EQ(VectorGradient_ColourAt(ramp, -5), 0xff000000u);
    EXPECT_EQ(VectorGradient_ColourAt(ramp, 300), 0xff0000ffu);
    // Halfway: weight 128 of 256, each product truncated (so even an opaque
    // alpha loses one).
    EXPECT_EQ(VectorGradient_ColourAt(ramp, 128), 0xfe00007fu);
    // All entries at one ratio: the first colour below it, the last above it.
    const std::vector<VectorGradientEntry> step = {{100, 1}, {100, 2}, {100, 3}};
    EXPECT_EQ(VectorGradient_ColourAt(step, 50), 1u);
    EXPECT_EQ(VectorGradient_ColourAt(step, 200), 3u);
    EXPECT_EQ(VectorGradient_ColourAt({}, 10), 0u);
}

// Format 7 carries its bitmaps: a 2 x 1 bitmap of four bytes a pixel and a
// 3 x 2 palette bitmap whose rows are padded to four bytes.
std::vector<uint32_t> BitmapSample(uint32_t rawHeight = 1, uint32_t paletteHeight = 2) {
    return {0x80000000u, 7, 2,
            2, 1, 6, 2, rawHeight, 8, 0, 0, 0x40302010u, 0x80706050u,
            2, 2, 5, 3, paletteHeight, 8, 0, 8, 0x00050100u, 0x00000001u, 0x04030201u, 0x08070605u,
            0, 0, 0, 0, 0, 0, 0, 0, 0};
}

TEST(VectorDataTest, BitmapsBelowFormat8AreDecodedWhenRead) {
    const std::vector<uint32_t> words = BitmapSample();
    auto v = Read(words, words.size() * 4);
    ASSERT_TRUE(v);
    // Bytes p0..p3 become red p2, green p1, blue p0, alpha p3.
    EXPECT_EQ(v->items.at(0)->pixels, (std::vector<uint8_t>{0x30, 0x20, 0x10, 0x40, 0x70, 0x60, 0x50, 0x80}));
    // Index 5 lies past the two palette entries and stays clear.
    EXPECT_EQ(v->items.at(1)->pixels, (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8, 0, 0, 0, 0,
                                                            7, 6, 5, 8, 3, 2, 1, 4, 3, 2, 1, 4}));
    EXPECT_EQ(v->items.at(1)->bitmapData, nullptr);  // nothing is kept pointing into the data
    // Bitmaps larger than their image blocks are refused.
    for (const auto& damaged : {BitmapSample(2, 2), BitmapSample(1, 3)}) {
        std::string error;
        EXPECT_FALSE(Read(damaged, damaged.size() * 4, &error));
        EXPECT_NE(error.find("larger than its image block"), std::string::npos) << error;
    }
}

// Format 7 data of one kind-2 bitmap: a JPEG with its alpha deflated in the
// block after it. The record's size says 1 x 1; the decoded image's counts.
std::vector<uint8_t> JpegWithAlphaSample(const Bytes& jpeg, const Bytes& alpha) {
    std::vector<uint8_t> bytes;
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    };
    for (uint32_t v : {0x80000000u, 7u, 1u, 2u, 1u, 2u, 1u, 1u, uint32_t(jpeg.size()), uint32_t(alpha.size()), 0u}) put(v);
    bytes.insert(bytes.end(), jpeg.begin(), jpeg.end());
    bytes.insert(bytes.end(), alpha.begin(), alpha.end());
    while (bytes.size() % 4) bytes.push_back(0);
    for (int i = 0; i < 9; ++i) put(0);  // a timeline without frames
    return bytes;
}

Bytes Deflated(const Bytes& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    compress(out.data(), &size, raw.data(), uLong(raw.size()));
    out.resize(size);
    return out;
}

// Kind-2 bitmaps: the JPEG's colours with one alpha byte a pixel from the
// inflated block. A block that does not inflate to exactly one byte a pixel,
// and an image that does not decode, leave the bitmap without pixels.
TEST(VectorDataTest, AJpegBitmapTakesItsAlphaFromItsOwnBlock) {
    const Bytes jpeg = TestJpeg(16, 8, 3, Bytes(16 * 8 * 3, 200));
    Bytes opacity(16 * 8, 0x80);
    opacity[0] = 0;
    {
        const std::vector<uint8_t> bytes = JpegWithAlphaSample(jpeg, Deflated(opacity));
        auto v = VectorData_Read(bytes.data(), bytes.size());
        ASSERT_TRUE(v);
        const VectorItem& bitmap = *v->items.at(0);
        EXPECT_EQ(bitmap.width, 16);
        EXPECT_EQ(bitmap.height, 8);
        ASSERT_EQ(bitmap.pixels.size(), 16u * 8 * 4);
        EXPECT_NEAR(bitmap.pixels[4], 200, 3);
        EXPECT_EQ(bitmap.pixels[3], 0);
        EXPECT_EQ(bitmap.pixels[7], 0x80);
        EXPECT_EQ(bitmap.pixels.back(), 0x80);
    }
    Bytes damagedZlib = Deflated(opacity);
    damagedZlib[damagedZlib.size() / 2] ^= 0xff;
    const struct {
        const char* what;
        Bytes jpeg, alpha;
    } cases[] = {
        {"alpha one byte short", jpeg, Deflated(Bytes(16 * 8 - 1, 0xff))},
        {"alpha one byte over", jpeg, Deflated(Bytes(16 * 8 + 1, 0xff))},
        {"alpha cut short", jpeg, Bytes(damagedZlib.begin(), damagedZlib.begin() + 6)},
        {"alpha damaged", jpeg, damagedZlib},
        {"no alpha", jpeg, {}},
        {"not a JPEG", Bytes(jpeg.size(), 0x55), Deflated(opacity)},
        {"a JPEG cut short", Bytes(jpeg.begin(), jpeg.begin() + 40), Deflated(opacity)},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = JpegWithAlphaSample(c.jpeg, c.alpha);
        auto v = VectorData_Read(bytes.data(), bytes.size());
        ASSERT_TRUE(v) << c.what;
        EXPECT_TRUE(v->items.at(0)->pixels.empty()) << c.what;
        EXPECT_EQ(v->items.at(0)->width, 1) << c.what;
    }
}

TEST(VectorDataTest, DamagedDataIsRefused) {
    struct Damage {
        const char* field;
        int64_t offset;    // from the field
        uint32_t value;
    };
    const Damage damages[] = {
        {"itemCount", 0, 0x40000000u},
        {"subshapeCount", 0, 0x10000000u},
        {"fillCount", 0, 0xffffffffu},
        {"fillCount", 1, 0x20000000u},
        {"fillCount", 2, 0x08000000u},
        {"fillStyle", 0, 1},                 // only one fill style
        {"lineStyle", 0, 1},                 // only one line style
        {"k1", 0, 0xffffffffu},              // more vertices than bytes
        {"k1", 0, 2},                        // fewer vertices than the rest assumes
        {"k1", 2, 0x7fffffffu},
        {"k1", 6, 2},                        // edges reach offset 3
        {"triangle", 2, 4},                  // corner past the vertices
        {"edge", 7, 60000},                  // fringe edge past the vertices
        {"gradientCount", 0, 0x40000000u},   // entries past the data
        {"gradientRatio", 2, 256},           // a ratio above 255
        {"frameCount", 0, 0xffffffffu},
        {"objectCount", 0, 0x7fffffffu},
        {"itemId", 0, 2},                    // an item that is not there
        {"maskCount", 0, 0x1000u},
        {"maskCount", 1, 0xffffffffu},       // a mask far larger than its data
        {"maskBytes", 0, 0xfffffff0u},
    };
    const Sample s = MakeSample(8);
    for (const Damage& d : damages) {
        SCOPED_TRACE(std::string(d.field) + " + " + std::to_string(d.offset));
        std::vector<uint32_t> words = s.words;
        words.at(size_t(int64_t(s.at.at(d.field)) + d.offset)) = d.value;
        std::string error;
        EXPECT_FALSE(Read(words, words.size() * 4, &error));
        EXPECT_FALSE(error.empty());
    }
    // Every cut short of the whole, including cuts inside a word.
    for (size_t bytes = 0; bytes < s.words.size() * 4; ++bytes) {
        SCOPED_TRACE(bytes);
        EXPECT_FALSE(Read(s.words, bytes));
    }
    // JPEG tables longer than the data.
    std::vector<uint32_t> words = s.words;
    words[0] = 0x80000000u | 0x7ffffff0u;
    EXPECT_FALSE(Read(words, words.size() * 4));
    EXPECT_FALSE(VectorData_Read(nullptr, 0));
}

}  // namespace
