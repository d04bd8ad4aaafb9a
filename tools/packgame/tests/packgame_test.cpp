/*
 * Checks the packer from both ends: whole manifests go through Manifest_PackGameJson, while single
 * chunks are written with FormWriter and the Pack functions. Results are read back through the
 * layouts in chunk_layouts or compared word by word at fixed offsets, which also catches an error
 * that a reader and a writer would share. ChunkData cuts out the first chunk for the offset tests,
 * and ReadChunk finds a chunk by its tag for the round trips. Some tests then damage a finished
 * file and expect the reader to refuse it with an error.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tools/packgame/chunk_writers.h"
#include "tools/packgame/manifest.h"

namespace {

// The values are picked to expose mistakes. The feature mask is a string because JSON has no
// hexadecimal numbers and its top bit goes beyond a signed 64-bit integer. The constants are out
// of alphabetical order so that sorting would show, and "one" stands twice to test the sharing of
// texts.
const char* kManifest = R"({
  "header": {"version": 15, "name": "demo", "displayName": "Demo", "config": "Default",
             "windowWidth": 320, "windowHeight": 200, "windowFlags": 32,
             "featureMask": "0x8000000000000004", "roomOrder": [2, 0, 1], "gameSpeed": 30},
  "options": {"layout": "old", "showCursor": false, "optionE": 5,
              "constants": {"@@SleepMargin": "3", "z": "last", "a": "first"}},
  "features": ["one", "two", "one"]
})";

// EXPECT is used because ASSERT cannot stand in a function that returns a value. After a failure
// the image may be empty, so callers check its size before they read from it.
std::vector<uint8_t> PackOrFail(const std::string& json) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(Manifest_PackGameJson(json, ".", image, error)) << error;
    return image;
}

TEST(PackgameTest, SameInputGivesTheSameBytes) {
    std::vector<uint8_t> first = PackOrFail(kManifest);
    std::vector<uint8_t> second = PackOrFail(kManifest);
    // Two empty images would compare equal, so a packer that failed twice must be caught first.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

TEST(PackgameTest, ManifestFieldsReadBackThroughTheSharedLayouts) {
    std::vector<uint8_t> image = PackOrFail(kManifest);
    ASSERT_GE(image.size(), 16u);
    // The file's size word leaves out the 8 bytes of the header it stands in.
    EXPECT_EQ(Image_ReadU32(image.data() + 4), image.size() - 8);
    GameHeader header;
    OptionsChunk options;
    std::vector<const char*> features;
    for (uint32_t at = 8; at < image.size(); at += 8 + Image_ReadU32(image.data() + at + 4)) {
        uint32_t tag = Image_ReadU32(image.data() + at);
        ChunkIn in(image.data(), uint32_t(image.size()), at + 8, Image_ReadU32(image.data() + at + 4), tag);
        if (tag == ChunkTag("GEN8")) GEN8_Layout(in, header);
        // The options layout depends on the file version, so the 15 here must match the version in
        // kManifest.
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
    // EXPECT_EQ on two C strings compares their addresses, which is what shows that both entries
    // share one stored text; EXPECT_STREQ would pass for two copies as well.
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

// A reference links a word in one chunk to a place in another, given as offsets inside the chunks.
// Where a chunk lands in the file depends on the sizes before it, so the word is filled in with
// the absolute position by Finish.
TEST(PackgameTest, WriterPatchesReferencesAcrossChunks) {
    FormWriter writer;
    ChunkOut first = writer.AddChunk(ChunkTag("AAAA"));
    // Makes room for the word that the reference will overwrite; without it the chunk would have
    // no data to patch.
    first.U32(0, 0);
    ChunkOut second = writer.AddChunk(ChunkTag("BBBB"));
    // The length of 4 takes in the terminator, which the EXPECT_STREQ at the end relies on.
    uint32_t place = second.Append("xyz", 4);
    writer.AddReference({first.Chunk(), 0}, {second.Chunk(), place});
    std::vector<uint8_t> image = writer.Finish();
    // FORM header 8, AAAA header 8 + 4 bytes, BBBB header 8: its data starts at 28.
    ASSERT_EQ(image.size(), 32u);
    // The word of AAAA is at 16, after two headers of 8 bytes. It must hold 28, the position in
    // the file, and not 0, the place within BBBB.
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
    // The file header takes bytes 0 to 7, the chunk's tag 8 to 11 and its size 12 to 15, so the
    // data starts at 16. Callers write one chunk only.
    uint32_t size = Image_ReadU32(image.data() + 12);
    return std::vector<uint8_t>(image.begin() + 16, image.begin() + 16 + size);
}

uint32_t WordAt(const std::vector<uint8_t>& data, size_t at) {
    // A read past the end gives a value that no test expects, so data that is too short fails the
    // comparison and does not read out of bounds.
    return at + 4 <= data.size() ? Image_ReadU32(data.data() + at) : 0xdeadbeef;
}

// The bytes stand where the format puts them, version by version.
TEST(PackgameTest, HeaderFieldsStandAtTheirOffsets) {
    struct Case {
        uint8_t version;
        size_t roomCountAt;
    } cases[] = {{8, 100}, {9, 100}, {10, 104}, {11, 112}, {12, 120}, {13, 124}, {14, 128}, {15, 128}};
    // The room count moves because later versions put more fields before it: 4 bytes more in
    // version 10, 8 in 11, 8 in 12, and 4 each in 13 and 14. Versions 9 and 15 add nothing there.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.version));
        GameHeader header;
        header.version = c.version;
        // Each field gets a number of its own, so two fields that changed places would not pass.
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
            // The test never sets the mask, so this also pins its default, which has every bit of
            // the high word set.
            EXPECT_EQ(WordAt(data, 116), 0xffffffffu);  // the feature mask's high word
        }
        if (c.version >= 14) {
            float speed;
            // The speed comes after the room list and moves with it: 172 plus 4 bytes for each of
            // the two rooms is 180. It is the last word, which makes the data 184 bytes long.
            uint32_t word = WordAt(data, 172 + 8);
            // Copying the bytes gives the float with the same bits; a cast would convert the
            // word's numeric value instead.
            std::memcpy(&speed, &word, 4);
            EXPECT_EQ(speed, 2.5f);
            EXPECT_EQ(data.size(), 184u);
        }
    }
}

// One set of options is packed in both layouts. The new one gathers the switches as bits of a
// single word, while the old one spends a whole word on each, so the same value stands at
// different offsets: optionE is at 16 in the new layout and at 20 in the old.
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
    // The top bit of the first word marks the new layout.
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
    // The constant count is followed by two words for each constant, its name and its value, so
    // one constant ends the data at 60 + 4 + 8 = 72.
    EXPECT_EQ(WordAt(fresh, 60), 1u);
    EXPECT_EQ(fresh.size(), 72u);

    // Only the layout changes; the other values stay as set above, so any difference comes from
    // the layout alone.
    o.newLayout = false;
    std::vector<uint8_t> old = ChunkData([&](FormWriter& w) { Pack_OPTN(w, o, 15); });
    EXPECT_EQ(WordAt(old, 16), 0u);
    EXPECT_EQ(WordAt(old, 20), 0x55u);
    EXPECT_EQ(WordAt(old, 32), 0x66u);
    EXPECT_EQ(WordAt(old, 56), 0x77u);
    EXPECT_EQ(WordAt(old, 84), 0x88u);
    // Switches that were bits 15 and 23 above are now words at 88 and 136.
    EXPECT_EQ(WordAt(old, 88), 1u);
    EXPECT_EQ(WordAt(old, 136), 1u);
    EXPECT_EQ(WordAt(old, 140), 1u);
    // The count at 140 and the two words of the one constant end the data at 152.
    EXPECT_EQ(old.size(), 152u);
}

}  // namespace

namespace {

// The data of the chunk with the tag in a finished file, as the runtime reads it.
template <class T, class Layout>
bool ReadChunk(const std::vector<uint8_t>& image, uint32_t tag, T& out, Layout layout, std::string* error) {
    for (size_t at = 8; at + 8 <= image.size(); at += 8 + Image_ReadU32(image.data() + at + 4)) {
        if (Image_ReadU32(image.data() + at) != tag) continue;
        // The reader gets the whole image along with the chunk's bounds, because references in the
        // file are positions from its start and may lead into another chunk, as sprite frames do.
        ChunkIn in(image.data(), uint32_t(image.size()), uint32_t(at + 8), Image_ReadU32(image.data() + at + 4), tag);
        layout(in, out);
        // The error is written only on failure, so after a successful read it still holds whatever
        // the caller had in it.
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
    // The second sound is left at its defaults to check that an absent entry keeps its place in
    // the list.
    std::vector<SoundRecord> sounds{beep, SoundRecord{}};
    // Seven bytes, so the stored length cannot be mistaken for one rounded up to whole words. They
    // are no playable sound, which shows that the contents pass through as plain bytes.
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
    // The empty file still takes index 0; if it were dropped, the fileIndex of 1 in beep would
    // point past the list.
    EXPECT_EQ(readFiles[0].data, nullptr);
    ASSERT_EQ(readFiles[1].size, sizeof wave);
    EXPECT_EQ(std::memcmp(readFiles[1].data, wave, sizeof wave), 0);
    // The length leads the bytes, as the engine's entries are laid out.
    EXPECT_EQ(Image_ReadU32(readFiles[1].data - 4), sizeof wave);

    // A length that runs past the end of the file is refused, never read.
    std::vector<uint8_t> damaged = image;
    // The entry's data points into the image itself, so the subtraction gives its position, and
    // the length word is 4 bytes before it. The image must outlive the records read from it.
    size_t lengthAt = size_t(readFiles[1].data - image.data()) - 4;
    // The last byte of a little-endian word is its highest, so the length grows from 7 to
    // 0x7f000007.
    damaged[lengthAt + 3] = 0x7f;
    EXPECT_FALSE(ReadChunk(damaged, ChunkTag("AUDO"), readFiles, AUDO_Layout<ChunkIn>, &error));
}


TEST(PackgameTest, SpritesReadBackWithTheirFramesAndMasks) {
    // 9 pixels wide: mask rows are 2 bytes; two masks of 3 rows each.
    const uint8_t maskBits[12] = {0x80, 0x00, 0xff, 0x80, 0x01, 0x00, 0x7f, 0x00, 0x00, 0x80, 0xaa, 0x00};
    std::vector<TexturePageEntry> entries(3);
    // Marks the third entry, so that a frame which should lead to it can be told from one leading
    // to another entry.
    entries[2].sourceX = 7;
    for (bool newGameModel : {false, true}) {
        SCOPED_TRACE(newGameModel ? "new game model" : "old game model");
        SpriteRecord s;
        s.present = true;
        s.name = "spr_hero";
        s.width = 9;
        s.height = 3;
        s.left = 1, s.right = 7, s.bottom = 2, s.top = 0;
        s.transparent = false;
        s.smooth = true;
        s.preload = false;
        s.bboxMode = 2;
        s.collisionKind = 0;
        s.xOrigin = 4, s.yOrigin = -2;
        // When written, frames are indices into the entries; when read back, they are positions in
        // the file. The order 2, 0 is chosen so that a writer that sorted them or counted up from
        // 0 would fail.
        s.frames = {2, 0};
        s.maskCount = 2;
        s.masks = {maskBits, sizeof maskBits};
        std::vector<SpriteRecord> sprites{SpriteRecord{}, s};
        FormWriter writer;
        Pack_TPAG(writer, entries);
        Pack_SPRT(writer, sprites, newGameModel);
        std::vector<uint8_t> image = writer.Finish();
        ASSERT_EQ(writer.Error(), "");

        std::string error;
        std::vector<SpriteRecord> read;
        // SPRT_Layout also needs the game model, which ReadChunk does not pass, so the lambda
        // carries it.
        auto layout = [newGameModel](ChunkIn& in, std::vector<SpriteRecord>& out) {
            SPRT_Layout(in, out, newGameModel);
        };
        ASSERT_TRUE(ReadChunk(image, ChunkTag("SPRT"), read, layout, &error)) << error;
        ASSERT_EQ(read.size(), 2u);
        EXPECT_FALSE(read[0].present);
        const SpriteRecord& r = read[1];
        ASSERT_TRUE(r.present);
        EXPECT_STREQ(r.name, "spr_hero");
        EXPECT_EQ(r.width, 9);
        EXPECT_EQ(r.height, 3);
        EXPECT_EQ((std::vector<int32_t>{r.left, r.right, r.bottom, r.top}), (std::vector<int32_t>{1, 7, 2, 0}));
        EXPECT_FALSE(r.transparent);
        EXPECT_TRUE(r.smooth);
        EXPECT_FALSE(r.preload);
        EXPECT_EQ(r.bboxMode, 2);
        EXPECT_EQ(r.collisionKind, 0);
        EXPECT_EQ(r.xOrigin, 4);
        EXPECT_EQ(r.yOrigin, -2);
        // Frames point at the entries they named, in TPAG.
        ASSERT_EQ(r.frames.size(), 2u);
        TexturePageEntry first;
        // The frame value is used directly as a position in the image, with the reader limited to
        // one entry.
        ChunkIn entryIn(image.data(), uint32_t(image.size()), r.frames[0], TEXTURE_PAGE_ENTRY_SIZE, ChunkTag("TPAG"));
        TexturePageEntry_Layout(entryIn, first);
        EXPECT_EQ(first.sourceX, 7);
        // Entries stand one after another, so entries 2 and 0 are two entry sizes apart.
        EXPECT_EQ(r.frames[0] - r.frames[1], 2 * TEXTURE_PAGE_ENTRY_SIZE);
        EXPECT_EQ(r.maskCount, 2u);
        ASSERT_EQ(r.masks.size, sizeof maskBits);
        EXPECT_EQ(std::memcmp(r.masks.data, maskBits, sizeof maskBits), 0);
    }
}

// A valid file is packed and read first, so each later refusal can only come from the bytes that
// were changed. The offsets in the cases hold for this sprite alone: with one frame, the frame
// count is at 56, the frame entry at 60 and the mask count at 64. Another frame would move the
// mask count.
TEST(PackgameTest, DamagedSpriteRecordsAreRefused) {
    std::vector<TexturePageEntry> entries(1);
    SpriteRecord s;
    s.present = true;
    s.name = "spr";
    s.width = 8;
    s.height = 2;
    s.frames = {0};
    s.maskCount = 1;
    const uint8_t bits[2] = {1, 2};
    s.masks = {bits, 2};
    std::vector<SpriteRecord> sprites{s};
    FormWriter writer;
    Pack_TPAG(writer, entries);
    Pack_SPRT(writer, sprites, false);
    std::vector<uint8_t> image = writer.Finish();
    std::string error;
    std::vector<SpriteRecord> read;
    auto layout = [](ChunkIn& in, std::vector<SpriteRecord>& out) { SPRT_Layout(in, out, false); };
    ASSERT_TRUE(ReadChunk(image, ChunkTag("SPRT"), read, layout, &error)) << error;
    size_t record = 0;
    for (size_t at = 8; at + 8 <= image.size(); at += 8 + Image_ReadU32(image.data() + at + 4))
        if (Image_ReadU32(image.data() + at) == ChunkTag("SPRT")) record = Image_ReadU32(image.data() + at + 12);
    ASSERT_NE(record, 0u);

    struct Case {
        const char* what;
        uint32_t at;  // from the record's start
        uint32_t value;
        const char* error;
    } cases[] = {
        {"a frame entry past the end", 60, 0xfffffff0u, "texture page entry"},
        {"a frame entry of 0", 60, 0, "texture page entry"},
        {"a huge frame count", 56, 0x40000000u, "more frames"},
        {"a negative frame count", 56, 0xfffffff0u, "negative frame count"},
        {"masks past the data", 64, 0x10000000u, "masks"},
        {"an extended record of another kind", 56, 0xffffffffu, "not read yet"},
        {"a vector sprite with more bitmap entries than the data", 72, 0x40000000u, "more bitmap entries"},
        {"a skeleton sprite with more pages than the data", 68, 0x40000000u, "more pages"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> damaged = image;
        // The extra changes are chosen by the wording of the label, so rewording a label in the
        // table, or the start of the two sprite labels, would drop them without notice.
        if (std::strcmp(c.what, "an extended record of another kind") == 0) {
            // One byte is enough: the word held the mask count 1, so its upper bytes are already
            // zero.
            damaged[record + 64] = 3;  // the kind word of the extended record: none there is
        }
        if (std::strncmp(c.what, "a skeleton sprite", 17) == 0) {
            // An extended skeleton record, whose page count follows the kind.
            for (int b = 0; b < 4; ++b) damaged[record + 56 + b] = 0xff;
            damaged[record + 64] = 2;
        }
        if (std::strncmp(c.what, "a vector sprite", 15) == 0) {
            // An extended vector record of format 8, whose entry count follows.
            for (int b = 0; b < 4; ++b) damaged[record + 56 + b] = 0xff;
            damaged[record + 64] = 1;
            damaged[record + 68] = 8;
        }
        // Writes the case's value lowest byte first, after the changes above: 0x40000000 becomes
        // 00 00 00 40. For the extended record of another kind, this is the step that writes the
        // -1 mark.
        for (int b = 0; b < 4; ++b) damaged[record + c.at + b] = uint8_t(c.value >> (8 * b));
        EXPECT_FALSE(ReadChunk(damaged, ChunkTag("SPRT"), read, layout, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
