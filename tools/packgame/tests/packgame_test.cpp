#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tools/packgame/chunk_writers.h"
#include "tools/packgame/manifest.h"

namespace {

const char* kManifest = R"({
  "header": {"version": 15, "name": "demo", "displayName": "Demo", "config": "Default",
             "windowWidth": 320, "windowHeight": 200, "windowFlags": 32,
             "featureMask": "0x8000000000000004", "roomOrder": [2, 0, 1], "gameSpeed": 30},
  "options": {"layout": "old", "showCursor": false, "optionE": 5,
              "constants": {"@@SleepMargin": "3", "z": "last", "a": "first"}},
  "features": ["one", "two", "one"]
})";

std::vector<uint8_t> PackOrFail(const std::string& json) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(Manifest_PackGameJson(json, ".", image, error)) << error;
    return image;
}

TEST(PackgameTest, SameInputGivesTheSameBytes) {
    std::vector<uint8_t> first = PackOrFail(kManifest);
    std::vector<uint8_t> second = PackOrFail(kManifest);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

TEST(PackgameTest, ManifestFieldsReadBackThroughTheSharedLayouts) {
    std::vector<uint8_t> image = PackOrFail(kManifest);
    ASSERT_GE(image.size(), 16u);
    EXPECT_EQ(Image_ReadU32(image.data() + 4), image.size() - 8);
    GameHeader header;
    OptionsChunk options;
    std::vector<const char*> features;
    for (uint32_t at = 8; at < image.size(); at += 8 + Image_ReadU32(image.data() + at + 4)) {
        uint32_t tag = Image_ReadU32(image.data() + at);
        ChunkIn in(image.data(), uint32_t(image.size()), at + 8, Image_ReadU32(image.data() + at + 4), tag);
        if (tag == ChunkTag("GEN8")) GEN8_Layout(in, header);
        if (tag == ChunkTag("OPTN")) OPTN_Layout(in, options, 15);
        if (tag == ChunkTag("FEAT")) TextTable_Layout(in, features);
        EXPECT_TRUE(in.Ok()) << in.Error();
    }
    EXPECT_STREQ(header.gameName, "demo");
    EXPECT_EQ(header.windowFlags, 32u);
    EXPECT_EQ(header.featureMask, 0x8000000000000004ull);
    EXPECT_EQ(header.roomOrder, (std::vector<uint32_t>{2, 0, 1}));
    EXPECT_FLOAT_EQ(header.gameSpeed, 30);
    EXPECT_FALSE(options.newLayout);
    EXPECT_FALSE(options.showCursor);
    EXPECT_EQ(options.optionE, 5);
    ASSERT_EQ(options.constants.size(), 3u);
    EXPECT_STREQ(options.constants[1].name, "z");  // in the manifest's order
    ASSERT_EQ(features.size(), 3u);
    EXPECT_EQ(features[0], features[2]);  // one text, stored once
}

TEST(PackgameTest, ManifestMistakesAreErrors) {
    struct Case {
        const char* json;
        const char* error;
    } cases[] = {
        {"{", "game.json:"},
        {R"({"options": {}})", "has no header"},
        {R"({"header": {"version": 15, "nmae": "x"}})", "unknown key \"nmae\""},
        {R"({"header": {"version": 15}, "extra": 1})", "unknown key \"extra\""},
        {R"({"header": {"version": "fifteen"}})", "header.version"},
        {R"({"header": {"version": 300}})", "header.version"},
        {R"({"header": {"version": 15, "windowWidth": -1}})", "header.windowWidth"},
        {R"({"header": {"version": 7}})", "must be 8 or above"},
        {R"({"header": {"version": 15}, "options": {"showCursor": 1}})", "options.showCursor"},
        {R"({"header": {"version": 15}, "options": {"layout": "newest"}})", "options.layout"},
        {R"({"header": {"version": 15}, "texturePages": [{"image": "no-such-file.png"}]})", "cannot be read"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image;
        std::string error;
        EXPECT_FALSE(Manifest_PackGameJson(c.json, ".", image, error)) << c.json;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.json << " gave " << error;
    }
}

TEST(PackgameTest, WriterPatchesReferencesAcrossChunks) {
    FormWriter writer;
    ChunkOut first = writer.AddChunk(ChunkTag("AAAA"));
    first.U32(0, 0);
    ChunkOut second = writer.AddChunk(ChunkTag("BBBB"));
    uint32_t place = second.Append("xyz", 4);
    writer.AddReference({first.Chunk(), 0}, {second.Chunk(), place});
    std::vector<uint8_t> image = writer.Finish();
    // FORM header 8, AAAA header 8 + 4 bytes, BBBB header 8: its data starts at 28.
    ASSERT_EQ(image.size(), 32u);
    EXPECT_EQ(Image_ReadU32(image.data() + 16), 28u);
    EXPECT_STREQ(reinterpret_cast<const char*>(image.data() + 28), "xyz");
}

}  // namespace

namespace {

// The data of the first chunk of a file written by the callback.
std::vector<uint8_t> ChunkData(const std::function<void(FormWriter&)>& write) {
    FormWriter writer;
    write(writer);
    std::vector<uint8_t> image = writer.Finish();
    uint32_t size = Image_ReadU32(image.data() + 12);
    return std::vector<uint8_t>(image.begin() + 16, image.begin() + 16 + size);
}

uint32_t WordAt(const std::vector<uint8_t>& data, size_t at) {
    return at + 4 <= data.size() ? Image_ReadU32(data.data() + at) : 0xdeadbeef;
}

// The bytes stand where the format puts them, version by version.
TEST(PackgameTest, HeaderFieldsStandAtTheirOffsets) {
    struct Case {
        uint8_t version;
        size_t roomCountAt;
    } cases[] = {{8, 100}, {9, 100}, {10, 104}, {11, 112}, {12, 120}, {13, 124}, {14, 128}, {15, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.version));
        GameHeader header;
        header.version = c.version;
        header.windowWidth = 111;
        header.windowHeight = 222;
        header.windowFlags = 333;
        header.nextInstanceId = 444;
        header.gameId[4] = 555;
        header.roomOrder = {7, 8};
        header.gameSpeed = 2.5f;
        std::vector<uint8_t> data = ChunkData([&](FormWriter& w) { Pack_GEN8(w, header); });
        EXPECT_EQ(data[1], c.version);
        EXPECT_EQ(WordAt(data, 12), 444u);
        EXPECT_EQ(WordAt(data, 36), 555u);
        EXPECT_EQ(WordAt(data, 44), 2u);
        EXPECT_EQ(WordAt(data, 60), 111u);
        EXPECT_EQ(WordAt(data, 64), 222u);
        EXPECT_EQ(WordAt(data, 68), 333u);
        EXPECT_EQ(WordAt(data, c.roomCountAt), 2u);
        EXPECT_EQ(WordAt(data, c.roomCountAt + 4), 7u);
        EXPECT_EQ(WordAt(data, c.roomCountAt + 8), 8u);
        if (c.version >= 12) {
            EXPECT_EQ(WordAt(data, 116), 0xffffffffu);  // the feature mask's high word
        }
        if (c.version >= 14) {
            float speed;
            uint32_t word = WordAt(data, 172 + 8);
            std::memcpy(&speed, &word, 4);
            EXPECT_EQ(speed, 2.5f);
            EXPECT_EQ(data.size(), 184u);
        }
    }
}

TEST(PackgameTest, OptionsFieldsStandAtTheirOffsets) {
    OptionsChunk o;
    o.showCursor = false;  // D: bit 4, word 16
    o.optionE = 0x55;
    o.windowColour = 0x66;
    o.optionJ = 0x77;
    o.optionQ = 0x88;
    o.freezeWhenInactive = true;  // R: bit 15, word 88
    o.optionAA = true;            // bit 23, word 136
    o.arrayCopyOnWrite = true;    // bit 29, new layout only
    o.constants = {{"n", "v"}};
    std::vector<uint8_t> fresh = ChunkData([&](FormWriter& w) { Pack_OPTN(w, o, 15); });
    EXPECT_EQ(WordAt(fresh, 0) & 0x80000000u, 0x80000000u);
    EXPECT_EQ(WordAt(fresh, 4), 2u);
    uint32_t flags = WordAt(fresh, 8);
    EXPECT_EQ(flags & (1u << 4), 0u);
    EXPECT_NE(flags & (1u << 15), 0u);
    EXPECT_NE(flags & (1u << 23), 0u);
    EXPECT_NE(flags & (1u << 29), 0u);
    EXPECT_EQ(WordAt(fresh, 16), 0x55u);
    EXPECT_EQ(WordAt(fresh, 20), 0x66u);
    EXPECT_EQ(WordAt(fresh, 36), 0x77u);
    EXPECT_EQ(WordAt(fresh, 40), 0x88u);
    EXPECT_EQ(WordAt(fresh, 60), 1u);
    EXPECT_EQ(fresh.size(), 72u);

    o.newLayout = false;
    std::vector<uint8_t> old = ChunkData([&](FormWriter& w) { Pack_OPTN(w, o, 15); });
    EXPECT_EQ(WordAt(old, 16), 0u);
    EXPECT_EQ(WordAt(old, 20), 0x55u);
    EXPECT_EQ(WordAt(old, 32), 0x66u);
    EXPECT_EQ(WordAt(old, 56), 0x77u);
    EXPECT_EQ(WordAt(old, 84), 0x88u);
    EXPECT_EQ(WordAt(old, 88), 1u);
    EXPECT_EQ(WordAt(old, 136), 1u);
    EXPECT_EQ(WordAt(old, 140), 1u);
    EXPECT_EQ(old.size(), 152u);
}

}  // namespace

namespace {

// The data of the chunk with the tag in a finished file, as the runtime reads it.
template <class T, class Layout>
bool ReadChunk(const std::vector<uint8_t>& image, uint32_t tag, T& out, Layout layout, std::string* error) {
    for (size_t at = 8; at + 8 <= image.size(); at += 8 + Image_ReadU32(image.data() + at + 4)) {
        if (Image_ReadU32(image.data() + at) != tag) continue;
        ChunkIn in(image.data(), uint32_t(image.size()), uint32_t(at + 8), Image_ReadU32(image.data() + at + 4), tag);
        layout(in, out);
        if (!in.Ok()) *error = in.Error();
        return in.Ok();
    }
    *error = "no such chunk";
    return false;
}

TEST(PackgameTest, SoundsAndTheirAudioFilesReadBackThroughTheSharedLayouts) {
    SoundRecord beep;
    beep.present = true;
    beep.kind = 101;
    beep.file = "beep.wav";
    beep.volume = 0.5f;
    beep.group = 0;
    beep.fileIndex = 1;
    std::vector<SoundRecord> sounds{beep, SoundRecord{}};
    const uint8_t wave[] = {'R', 'I', 'F', 'F', 9, 8, 7};
    std::vector<ImageBytes> files{ImageBytes{}, ImageBytes{wave, sizeof wave}};
    FormWriter writer;
    Pack_SOND(writer, sounds);
    Pack_AUDO(writer, files);
    std::vector<uint8_t> image = writer.Finish();

    std::string error;
    std::vector<SoundRecord> readSounds;
    ASSERT_TRUE(ReadChunk(image, ChunkTag("SOND"), readSounds, SOND_Layout<ChunkIn>, &error)) << error;
    ASSERT_EQ(readSounds.size(), 2u);
    EXPECT_TRUE(readSounds[0].present);
    EXPECT_FALSE(readSounds[1].present);
    EXPECT_EQ(readSounds[0].kind, 101);
    EXPECT_STREQ(readSounds[0].file, "beep.wav");
    EXPECT_EQ(readSounds[0].volume, 0.5f);
    EXPECT_EQ(readSounds[0].fileIndex, 1);

    std::vector<ImageBytes> readFiles;
    ASSERT_TRUE(ReadChunk(image, ChunkTag("AUDO"), readFiles, AUDO_Layout<ChunkIn>, &error)) << error;
    ASSERT_EQ(readFiles.size(), 2u);
    EXPECT_EQ(readFiles[0].data, nullptr);
    ASSERT_EQ(readFiles[1].size, sizeof wave);
    EXPECT_EQ(std::memcmp(readFiles[1].data, wave, sizeof wave), 0);
    // The length leads the bytes, as the engine's entries are laid out.
    EXPECT_EQ(Image_ReadU32(readFiles[1].data - 4), sizeof wave);

    // A length that runs past the end of the file is refused, never read.
    std::vector<uint8_t> damaged = image;
    size_t lengthAt = size_t(readFiles[1].data - image.data()) - 4;
    damaged[lengthAt + 3] = 0x7f;
    EXPECT_FALSE(ReadChunk(damaged, ChunkTag("AUDO"), readFiles, AUDO_Layout<ChunkIn>, &error));
}

}  // namespace
