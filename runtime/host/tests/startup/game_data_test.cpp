/*
 * Exercises the loading of packed game files on images built in memory. The usual path packs a
 * header and a few chunks into a byte vector, may damage bytes at offsets found by walking the
 * chunks, hands the image to Load, and then looks at what the loader left behind in globals such
 * as g_GameHeader and g_GameImage. Log lines and errors are captured in global lists that grow
 * from load to load, so a test that loads repeatedly and counts messages clears them in between.
 * Further tests cover the collector's roots across a load and the swapping of texture page numbers
 * for texture ids.
 */
#include <cstring>
#include <functional>

#include "runtime/core/gc.h"
#include "runtime/core/object.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/host/tests/host_test_support.h"

namespace {

// Overwrites four bytes in place, lowest byte first, so 0x40000000 is stored as 00 00 00 40. The
// vector neither grows nor is checked, so at + 3 must lie inside it.
void PutU32(std::vector<uint8_t>& image, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) image[at + i] = uint8_t(value >> (8 * i));
}

// A file of a header and whatever the callback adds.
std::vector<uint8_t> Pack(GameHeader header, const std::function<void(FormWriter&)>& more = {}) {
    // The header chunk goes first and the callback's chunks follow in call order. STRG comes last
    // without being asked for: the chunk lists expected below end with it although no test adds
    // it. An empty callback tests false and is skipped.
    FormWriter writer;
    Pack_GEN8(writer, header);
    if (more) more(writer);
    return writer.Finish();
}

// File offset of the first chunk with the tag (its header, not its data).
size_t FindChunk(const std::vector<uint8_t>& image, const char (&tag)[5]) {
    // Offset 8 is the first chunk, past the file's own tag and size. A step is the 8-byte chunk
    // header plus the data size stored in its second half, so a chunk with 20 data bytes at 8 is
    // followed by one at 36. The loop condition makes sure a whole header is there before it is
    // read.
    for (size_t at = 8; at + 8 <= image.size(); at += 8 + Image_ReadU32(image.data() + at + 4))
        if (Image_ReadU32(image.data() + at) == ChunkTag(tag)) return at;
    // Zero cannot be mistaken for a chunk, since the first one starts at 8.
    return 0;
}

// Recovers the order of the walk from the log. The prefix is 15 characters long and the tag is the
// 4 after it, so a change to the wording of that log line breaks the tests that use this. Lines of
// earlier loads count too unless they were cleared.
std::vector<std::string> ProcessedChunks() {
    std::vector<std::string> tags;
    for (const CapturedLine& line : g_capturedLines)
        if (line.text.rfind("Process Chunk: ", 0) == 0) tags.push_back(line.text.substr(15, 4));
    return tags;
}

// Compares addresses only, so it may be asked about an object that has already been freed. The
// whole capacity is scanned because the object's index is not known.
bool InObjectTable(const QVObjectBase* object) {
    for (int32_t index = 0; index < GCObjectTable::Capacity(); ++index)
        if (GCObjectTable::At(index) == object) return true;
    return false;
}

using GameDataTest = HostTest;

TEST_F(GameDataTest, PackedHeaderIsPrescannedAndWalked) {
    GameHeader header = SmallHeader();
    // The extra bit 0x20 shows that the other flags come through, and that fullscreen stays set
    // when no window was asked for.
    header.windowFlags = HEADER_FLAG_FULLSCREEN | 0x20;
    header.gameId[0] = 4242;
    // Deliberately not in ascending order, so that sorting the rooms would be noticed.
    header.roomOrder = {3, 1, 2};
    std::vector<const char*> features = {"alpha", "beta"};
    std::vector<uint8_t> image = Pack(header, [&](FormWriter& w) { Pack_FEAT(w, features); });

    ASSERT_TRUE(Load(image));
    EXPECT_TRUE(g_capturedErrors.empty());
    const GameHeader& h = g_GameHeader;
    EXPECT_EQ(h.version, 15);
    EXPECT_STREQ(h.configName, "Default");
    EXPECT_STREQ(h.gameName, "fixture");
    EXPECT_STREQ(h.displayName, "Fixture");
    EXPECT_EQ(h.gameId[0], 4242u);
    EXPECT_EQ(h.windowWidth, 640u);
    EXPECT_EQ(h.windowFlags, HEADER_FLAG_FULLSCREEN | 0x20);
    EXPECT_EQ(h.roomOrder, (std::vector<uint32_t>{3, 1, 2}));
    EXPECT_FLOAT_EQ(g_HeaderGameSpeed, 60);
    EXPECT_TRUE(g_NewCodeLayout);
    EXPECT_TRUE(g_NewGameModel);
    ASSERT_EQ(g_GameImage.features.size(), 2u);
    EXPECT_STREQ(g_GameImage.features[1], "beta");
    EXPECT_EQ(g_GameImage.stringCount, 5u);  // Default, fixture, Fixture, alpha, beta
    EXPECT_EQ(g_GameName, "fixture");
    EXPECT_EQ(g_DisplayName, "Fixture");

    EXPECT_TRUE(Logged(HostConsole::Verbose, "Get Header Information\n"));
    EXPECT_TRUE(Logged(HostConsole::Verbose, "InitKXLFunctions\n"));
    EXPECT_TRUE(Logged(HostConsole::Verbose, "Fini\n"));
    EXPECT_TRUE(Logged(HostConsole::Verbose, "LoadGameData()\n"));
    EXPECT_EQ(ProcessedChunks(), (std::vector<std::string>{"GEN8", "FEAT", "STRG"}));
    // The first chunk's tag is at byte 8 and its size at byte 12, so the expected line is made
    // from the size in the image itself rather than from a fixed number.
    char expected[80];
    std::snprintf(expected, sizeof expected, "Process Chunk: GEN8   %u  (%4.2fMB)\n",
                  Image_ReadU32(image.data() + 12), Image_ReadU32(image.data() + 12) / 1048576.0);
    EXPECT_TRUE(Logged(HostConsole::Verbose, expected));
}

// The global object and the root container made before the walk are the
// roots of every collection of the oldest generation, whether the collector
// was on or off while the game loaded: a headless run, or a game that turned
// it off before a restart, still collects when a script asks and at the
// game's end, and must not free the roots (nor what hangs from them).
TEST_F(GameDataTest, TheRootsOutliveACollectionOfTheOldestGenerationWithTheCollectorOnOrOffAtLoad) {
    for (bool enabledAtLoad : {true, false}) {
        SCOPED_TRACE(enabledAtLoad ? "collector on at load" : "collector off at load");
        GC_ResetRoots();
        GC_Enable(enabledAtLoad);
        ASSERT_TRUE(Load(GameWith([](FormWriter&) {})));
        QVObjectBase* global = g_GlobalObject;
        QVObjectBase* container = g_GCRootContainer;
        ASSERT_NE(global, nullptr);
        ASSERT_NE(container, nullptr);
        // A permanent root of the test's own, next to the two made by the load, to show that added
        // roots survive as well.
        QVObjectBase* held = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        GCRoots_AddPermanent(held);
        // As gc_collect followed by the game's end: the request runs even with
        // the collector off, and the end collects the oldest generation.
        GC_RequestCollect();
        GC_Collect(4);
        // The table is inspected only after the collector's thread was waited for and the deferred
        // releases were flushed; looking earlier could miss an object that is still to be freed.
        GC_WaitForThread();
        GC_FlushDeferredReleases();
        // Looked for, never read: a freed object has left the table, and the
        // collection may have moved the survivors to other indices.
        EXPECT_TRUE(InObjectTable(global));
        EXPECT_TRUE(InObjectTable(container));
        EXPECT_TRUE(InObjectTable(held));
        // The second pass loads with the collector off, so it is switched on again for whatever
        // runs next.
        GC_Enable(true);
        // If an expectation above failed, a root may already be gone; the reset is then left out
        // and only the pointers are dropped.
        if (InObjectTable(global) && InObjectTable(container)) GC_ResetRoots();
        // Cleared so that the null checks of the next pass prove that its own load made new roots.
        g_GlobalObject = nullptr;
        g_GCRootContainer = nullptr;
        GameData_Reset();
    }
}

TEST_F(GameDataTest, InAWindowClearsTheFullscreenBit) {
    GameHeader header = SmallHeader();
    header.windowFlags = HEADER_FLAG_FULLSCREEN | 0x40;
    g_RunnerFlags.inAWindow = true;
    ASSERT_TRUE(Load(Pack(header)));
    EXPECT_EQ(g_GameHeader.windowFlags, 0x40u);
}

TEST_F(GameDataTest, WindowSidesBeyondTheLargestWindowAreHeldToIt) {
    // 0x80000000 and 0xffffffff are negative when taken as signed numbers, so a signed comparison
    // with the maximum would let them through. The third case sits exactly on the limit and one
    // above it. The last shows that there is no lower limit: a side of 0 stays 0.
    struct Case {
        uint32_t width, height, keptWidth, keptHeight;
    } cases[] = {
        {0x80000000u, 480, HEADER_WINDOW_SIDE_MAX, 480},
        {640, 0xffffffffu, 640, HEADER_WINDOW_SIDE_MAX},
        {HEADER_WINDOW_SIDE_MAX, HEADER_WINDOW_SIDE_MAX + 1, HEADER_WINDOW_SIDE_MAX, HEADER_WINDOW_SIDE_MAX},
        {0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        GameHeader header = SmallHeader();
        header.windowWidth = c.width;
        header.windowHeight = c.height;
        ASSERT_TRUE(Load(Pack(header)));
        EXPECT_EQ(g_GameHeader.windowWidth, c.keptWidth);
        EXPECT_EQ(g_GameHeader.windowHeight, c.keptHeight);
    }
}

TEST_F(GameDataTest, GameSpeedOnlyFromVersion14WithTheNewGameModel) {
    // Both conditions must hold: version 14 with model 1 fails on the model, version 13 with model
    // 2 fails on the version, and both leave the speed at 0.
    struct Case {
        uint8_t version;
        uint32_t model;
        double speed;
    } cases[] = {{15, 2, 60}, {14, 2, 60}, {14, 1, 0}, {13, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.version) * 10 + int(c.model));
        // Without this the 60 read by the first two cases would still be there for the last two,
        // which expect 0.
        g_HeaderGameSpeed = 0;
        GameHeader header = SmallHeader();
        header.version = c.version;
        header.gameModel = c.model;
        ASSERT_TRUE(Load(Pack(header)));
        EXPECT_DOUBLE_EQ(g_HeaderGameSpeed, c.speed);
        // The room list must come out the same whether or not the speed is taken.
        EXPECT_EQ(g_GameHeader.roomOrder, (std::vector<uint32_t>{0}));
    }
}

TEST_F(GameDataTest, FormSizeOffByOneIsRefusedBeforeAnyReader) {
    for (int delta : {-1, 1}) {
        std::vector<uint8_t> image = Pack(SmallHeader());
        // The stored size leaves out the 8 bytes of the file's own tag and size. For an image of
        // 200 bytes 192 would be right, and the two passes store 191 and 193.
        uint32_t formSize = uint32_t(image.size() - 8 + delta);
        PutU32(image, 4, formSize);
        g_capturedErrors.clear();
        g_capturedLines.clear();
        // Starts as true so that the false expected below must have been written by Load.
        bool prescanned = true;
        EXPECT_FALSE(Load(image, &prescanned));
        EXPECT_FALSE(prescanned);
        EXPECT_FALSE(g_GameHeaderRead);
        char expected[120];
        std::snprintf(expected, sizeof expected,
                      "Error attempting to load wad file with unexpected size %d szFORM %d\n",
                      int(image.size()), int(formSize));
        ASSERT_EQ(g_capturedErrors.size(), 1u);
        EXPECT_EQ(g_capturedErrors[0], expected);
        EXPECT_FALSE(Logged(HostConsole::Verbose, "Get Header Information\n"));
    }
}

TEST_F(GameDataTest, SizeZeroChunkIsSkippedAndTheNextIsRead) {
    std::vector<const char*> features = {"after"};
    std::vector<uint8_t> image = Pack(SmallHeader(), [&](FormWriter& w) {
        w.AddChunk(ChunkTag("SPRT"));  // size 0
        w.AddChunk(ChunkTag("ZZZZ"));  // size 0: skipped before the tag is looked at
        Pack_FEAT(w, features);
    });
    ASSERT_TRUE(Load(image));
    ASSERT_EQ(g_GameImage.features.size(), 1u);
    EXPECT_STREQ(g_GameImage.features[0], "after");
    // Empty chunks still appear in the log, and the unknown tag ZZZZ does not fail the load
    // because its size is 0.
    EXPECT_EQ(ProcessedChunks(), (std::vector<std::string>{"GEN8", "SPRT", "ZZZZ", "FEAT", "STRG"}));
}

TEST_F(GameDataTest, UnknownTagIsLoggedTheWalkGoesOnAndTheLoadFails) {
    std::vector<const char*> features = {"still read"};
    std::vector<uint8_t> image = Pack(SmallHeader(), [&](FormWriter& w) {
        uint32_t junk = 7;
        // Four bytes of data keep these two chunks from being skipped as empty, so their tags are
        // really looked at.
        w.AddChunk(ChunkTag("ABCD")).Bytes(0, &junk, 4);
        w.AddChunk(ChunkTag("NINE")).Bytes(0, &junk, 4);
        Pack_FEAT(w, features);
    });
    // Starts as false: the header is read successfully here and the load fails only later, in the
    // walk.
    bool prescanned = false;
    EXPECT_FALSE(Load(image, &prescanned));
    EXPECT_TRUE(prescanned);
    char expected[40];
    std::snprintf(expected, sizeof expected, "unknown Chunk ABCD:%d\n", int(ChunkTag("ABCD")));
    EXPECT_TRUE(Logged(HostConsole::Debug, expected));
    EXPECT_TRUE(Logged(HostConsole::Debug, "Nine-slice resource type not handled yet\n"));
    ASSERT_EQ(g_GameImage.features.size(), 1u);
    // The failure shows in the return value and the debug log alone; no error is raised for an
    // unknown tag.
    EXPECT_TRUE(g_capturedErrors.empty());
}

// The previous test has both an unknown tag and NINE in its file. With NINE alone the load
// succeeds, so the refusal there comes from the unknown tag.
TEST_F(GameDataTest, NineSliceAloneDoesNotFailTheLoad) {
    std::vector<uint8_t> image = Pack(SmallHeader(), [](FormWriter& w) {
        uint32_t junk = 1;
        w.AddChunk(ChunkTag("NINE")).Bytes(0, &junk, 4);
    });
    EXPECT_TRUE(Load(image));
}

// Each corruption must end the load with a clear message, never a crash or a
// read outside the image.
TEST_F(GameDataTest, MalformedFilesEndWithAClearError) {
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> corrupt;
        const char* message;
    };
    // Offsets passed to PutU32 count from the chunk's header: + 4 is its size, + 8 its first data
    // byte, which in FEAT is the count, and + 12 the first table slot in TXTR and TPAG. The room
    // count 0x40000000 is chosen for its product: at four bytes a room it makes 2^32, which is 0
    // in 32 bits, so a size check done in 32 bits would accept it.
    const Case cases[] = {
        {"chunk runs past the end",
         [](std::vector<uint8_t>& image) { PutU32(image, FindChunk(image, "FEAT") + 4, 1000); },
         "chunk FEAT at byte"},
        {"chunk header cut off",
         [](std::vector<uint8_t>& image) {
             image.resize(image.size() + 4);
             // The file size is corrected to match, otherwise the size check would refuse the
             // image before the walk reached the 4 stray bytes, too few for an 8-byte chunk
             // header.
             PutU32(image, 4, uint32_t(image.size() - 8));
         },
         "chunk header is cut off"},
        {"room count larger than the header",
         [](std::vector<uint8_t>& image) { PutU32(image, FindChunk(image, "GEN8") + 8 + 128, 0x40000000); },
         "GEN8 chunk: a table"},
        {"text offset outside the image",
         [](std::vector<uint8_t>& image) { PutU32(image, FindChunk(image, "GEN8") + 8 + 40, 0xfffffff0); },
         "GEN8 chunk: a text"},
        {"text without its terminating zero",
         [](std::vector<uint8_t>& image) {
             // The string chunk ends the file, so without this zero the last text runs up to the
             // very end of the image.
             size_t last = image.size() - 1;  // the last text's zero
             image[last] = 'x';
         },
         "chunk: a text"},
        {"feature count beyond the chunk",
         [](std::vector<uint8_t>& image) { PutU32(image, FindChunk(image, "FEAT") + 8, 0xffffffff); },
         "FEAT chunk: a table"},
        {"texture page record outside the image",
         [](std::vector<uint8_t>& image) { PutU32(image, FindChunk(image, "TXTR") + 12, 0xffffff00); },
         "TXTR chunk: a record"},
        {"texture page record missing",
         [](std::vector<uint8_t>& image) { PutU32(image, FindChunk(image, "TXTR") + 12, 0); },
         "without its record"},
        {"texture data outside the image",
         [](std::vector<uint8_t>& image) {
             // The table slot holds the record's offset from the start of the image, not from the
             // chunk, so it can be used as an index directly.
             size_t record = Image_ReadU32(image.data() + FindChunk(image, "TXTR") + 12);
             PutU32(image, record + 8, 0x7fffffff);
         },
         "TXTR chunk: data"},
        {"texture page entry outside the image",
         [](std::vector<uint8_t>& image) {
             // The record starts inside the image but does not fit in the 10 bytes left, so
             // checking its start alone would not catch it.
             PutU32(image, FindChunk(image, "TPAG") + 12, uint32_t(image.size() - 10));
         },
         "TPAG chunk: a record"},
        {"texture page entry on an odd byte",
         [](std::vector<uint8_t>& image) {
             const size_t slot = FindChunk(image, "TPAG") + 12;
             // Moves the entry by a single byte, which keeps it inside the image and breaks only
             // its alignment.
             PutU32(image, slot, Image_ReadU32(image.data() + slot) + 1);
         },
         "does not start on an even byte"},
        {"header chunk too short for its fields",
         [](std::vector<uint8_t>& image) {
             // GEN8 keeps 4 bytes; the rest of its place becomes a chunk of its own.
             size_t gen8 = FindChunk(image, "GEN8");
             uint32_t size = Image_ReadU32(image.data() + gen8 + 4);
             PutU32(image, gen8 + 4, 4);
             std::memcpy(image.data() + gen8 + 12, "PADD", 4);
             // The 4 bytes kept, the new 8-byte chunk header and this size add up to the old size:
             // 132 would become 4 + 8 + 120. The walk therefore still lands on the chunk after
             // GEN8, and only the short header is wrong.
             PutU32(image, gen8 + 16, size - 12);
         },
         "GEN8 chunk: a field at byte 8 runs past its end"},
        {"no header chunk",
         [](std::vector<uint8_t>& image) { std::memcpy(image.data() + FindChunk(image, "GEN8"), "GENX", 4); },
         "no header chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const char*> features = {"a"};
        std::vector<TexturePageEntry> entries(1);
        uint8_t pixels[4] = {1, 2, 3, 4};
        std::vector<TexturePage> pages(1);
        pages[0].data = {pixels, 4};
        std::vector<uint8_t> image = Pack(SmallHeader(), [&](FormWriter& w) {
            Pack_FEAT(w, features);
            Pack_TPAG(w, entries);
            Pack_TXTR(w, pages);
        });
        // The undamaged image must load first, so that the refusal below can only come from the
        // corruption.
        ASSERT_TRUE(Load(image));
        g_capturedErrors.clear();
        c.corrupt(image);
        EXPECT_FALSE(Load(image));
        // Stops the test here when there is no error, because the messages below read the first
        // one.
        ASSERT_FALSE(g_capturedErrors.empty());
        EXPECT_TRUE(ErrorContains(c.message)) << g_capturedErrors[0];
        EXPECT_TRUE(ErrorContains("Malformed game data")) << g_capturedErrors[0];
    }
}

// Random damage to a file of every chunk kind this walk reads: each load must
// end, loaded or refused, without reading outside the image (run under the
// address sanitizer to see a stray read).
TEST_F(GameDataTest, DamagedFilesNeverReadOutsideTheImage) {
    std::vector<const char*> features = {"a", "bb"};
    std::vector<TexturePageEntry> entries(3);
    const uint8_t pixels[] = {1, 2, 3, 4, 5, 6};
    std::vector<TexturePage> pages(2);
    pages[0].data = {pixels, 6};
    OptionsChunk options;
    options.constants = {{"@@DrawColour", "0xff"}, {"k", "v"}};
    std::vector<uint8_t> original = Pack(SmallHeader(), [&](FormWriter& w) {
        Pack_OPTN(w, options, 15);
        Pack_FEAT(w, features);
        Pack_TPAG(w, entries);
        Pack_TXTR(w, pages);
    });
    ASSERT_TRUE(Load(original));
    // A fixed seed gives the same damage in every run, so a failing round can be repeated.
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after very few steps, the lowest one simply
        // alternating, and the remainders taken below depend on them; the shift drops the worst
        // eight.
        return state >> 8;
    };
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> image = original;
        for (int damage = 1 + int(next() % 3); damage > 0; --damage) {
            // Picks from byte 8 to the last one. The file's tag and size stay intact, as a wrong
            // size would end the load before any chunk is read.
            size_t at = 8 + next() % (image.size() - 8);
            // Small and huge values both: counts, sizes and offsets go wrong either way.
            image[at] = next() % 2 ? uint8_t(next()) : 0xff;
        }
        g_capturedLines.clear();
        g_capturedErrors.clear();
        // Each round is a run of its own: the last one's shutdown freed its builtins.
        Code_Function_Free();
        refused += !Load(image);
    }
    // Single rounds may load, since damage can hit bytes that are not checked, such as pixels.
    // This only makes sure that the damage was not harmless throughout.
    EXPECT_GT(refused, 0);
}

std::vector<TexturePage> g_createdPages;
// Takes the place of the real texture creation: it keeps a copy of the page record for the checks
// and answers with ids from 40 up, which cannot be confused with the page numbers 0 to 2 in the
// entries.
int32_t TextureIdForPage(const TexturePage& page, uint32_t index) {
    g_createdPages.push_back(page);
    return 40 + int32_t(index);
}

TEST_F(GameDataTest, TexturePagesReplaceTheEntriesPageNumbers) {
    std::vector<TexturePageEntry> entries(4);
    // Page 1 becomes id 41 and page 0 becomes id 40; listing them in swapped order shows that the
    // number is looked up rather than the entry's position. The numbers 2 and -1 match no page and
    // must stay as they are.
    entries[0].texture = 1;
    entries[1].texture = 0;
    entries[2].texture = 2;  // no such page
    entries[3].texture = -1;
    entries[0].boundingWidth = 33;
    std::vector<TexturePage> pages(2);
    const uint8_t pixels[] = {0x89, 'P', 'N', 'G', 0};
    pages[0] = {1, 2, 0, 0, 7, {pixels, 5}};
    // This page has a size but no data, and must reach the service with a null data pointer.
    pages[1].width = 256;
    pages[1].height = 128;
    g_createdPages.clear();
    std::vector<uint8_t> image = Pack(SmallHeader(), [&](FormWriter& w) {
        Pack_TPAG(w, entries);
        Pack_TXTR(w, pages);
    });
    GameDataTextureServices previous = g_GameDataTextureServices;
    g_GameDataTextureServices.createPageTexture = TextureIdForPage;
    ASSERT_TRUE(Load(image));
    g_GameDataTextureServices = previous;
    ASSERT_EQ(g_createdPages.size(), 2u);
    EXPECT_EQ(g_createdPages[0].flags, 1u);
    EXPECT_EQ(g_createdPages[0].mipLevels, 2u);
    EXPECT_EQ(g_createdPages[0].groupValue, 7u);
    ASSERT_EQ(g_createdPages[0].data.size, 5u);
    EXPECT_EQ(std::memcmp(g_createdPages[0].data.data, pixels, 5), 0);
    EXPECT_EQ(g_createdPages[1].data.data, nullptr);
    EXPECT_EQ(g_createdPages[1].width, 256u);
    EXPECT_EQ(g_createdPages[1].height, 128u);

    std::vector<TexturePageEntry> read;
    // The entries are read back from the loaded data, where the walk replaced the numbers. The
    // image only serves to find the chunk, whose offset is the same in both.
    ChunkIn tpag(g_pGameData, g_GameDataSize, uint32_t(FindChunk(image, "TPAG") + 8),
                 Image_ReadU32(g_pGameData + FindChunk(image, "TPAG") + 4), ChunkTag("TPAG"));
    TPAG_Layout(tpag, read);
    ASSERT_TRUE(tpag.Ok());
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[0].texture, 41);
    EXPECT_EQ(read[0].boundingWidth, 33);
    EXPECT_EQ(read[1].texture, 40);
    EXPECT_EQ(read[2].texture, 2);
    EXPECT_EQ(read[3].texture, -1);
    int whats = 0;
    for (const CapturedLine& line : g_capturedLines) whats += line.text == "what!!!!\n";
    // One line for each of the two entries whose number names no page.
    EXPECT_EQ(whats, 2);
}

}  // namespace
