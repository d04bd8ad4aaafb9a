/*
 * Tests texture groups and the loader that brings their pages in from separate files. ImageBuilder
 * writes a group table as raw bytes, and MakeGroups reads it back and creates two textures without
 * data for the pages of group 1. Page files come from a map in memory through ServePage, which
 * also notes each name asked for, so a test can check what was read and in what order. Queued
 * requests are moved along by calling TextureLoadManager::Update by hand, once per pretend frame.
 * Groups point into the bytes they were read from, so those bytes must outlive them.
 */
#include <cstring>
#include <map>
#include <string>

#include "runtime/data/chunk_layouts.h"
#include "runtime/gfx/image_decode.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/tests/gfx_test_support.h"
#include "runtime/gfx/tests/image_test_support.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_group.h"
#include "runtime/gfx/texture_loader.h"

namespace {

// A game-data image holding one TGIN chunk built from group descriptions.
struct GroupSpec {
    std::string name, directory, extension;
    bool hasDirectory;
    int32_t loadType;
    std::vector<int32_t> textures;
};

// Data is only ever appended, and each writer returns the offset it wrote at. Offsets not known in
// advance are written as 0 and filled in later with Patch. Because the first 16 bytes are taken,
// no string or record lands at offset 0, which leaves 0 free to mean none.
class ImageBuilder {
public:
    Bytes bytes = Bytes(16, 0);  // offsets 0..15 stand for other chunks

    // Writes the low byte first, whatever the host's byte order: 0x01020304 is stored as 04 03 02
    // 01.
    uint32_t U32(uint32_t value) {
        uint32_t at = uint32_t(bytes.size());
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
        return at;
    }
    void Patch(uint32_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
    }
    // The closing zero matters because the strings are used in place as C strings.
    uint32_t Text(const std::string& text) {
        uint32_t at = uint32_t(bytes.size());
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        return at;
    }
    // Returns the chunk's offset; size in chunkSize.
    uint32_t Groups(uint32_t version, const std::vector<GroupSpec>& groups, uint32_t* chunkSize) {
        // The chunk itself is only the version, the count and one offset per group, 16 bytes for
        // two groups. Names, lists and records lie after it in the image, outside the reported
        // chunk size.
        uint32_t chunk = U32(version);
        U32(uint32_t(groups.size()));
        uint32_t table = uint32_t(bytes.size());
        for (size_t i = 0; i < groups.size(); ++i) U32(0);
        *chunkSize = uint32_t(bytes.size()) - chunk;
        for (size_t i = 0; i < groups.size(); ++i) {
            const GroupSpec& g = groups[i];
            uint32_t name = Text(g.name);
            // Offset 0 means that the group has no directory, which is not the same as an empty
            // directory string; the loader tests cover both.
            uint32_t directory = g.hasDirectory ? Text(g.directory) : 0;
            uint32_t extension = Text(g.extension);
            // A list is its count followed by that many numbers.
            uint32_t list = U32(uint32_t(g.textures.size()));
            for (int32_t t : g.textures) U32(uint32_t(t));
            // The three lists this builder does not fill share one empty list.
            uint32_t empty = U32(0);
            // The record starts only here, after its strings and lists, so its table entry can be
            // filled in now. It is eight words, 32 bytes.
            Patch(table + 4 * uint32_t(i), uint32_t(bytes.size()));
            for (uint32_t field :
                 {name, directory, extension, uint32_t(g.loadType), list, empty, empty, empty})
                U32(field);
        }
        return chunk;
    }
};

TEST(TextureGroupChunk, VersionsAndDamagedRecords) {
    struct Case {
        const char* name;
        uint32_t version;
        int damage;  // 0 none, 1 a record offset outside the image, 2 a list count past the end
        bool read;
    };
    // The undamaged version 1 case has to stay last, because the checks after the loop look at the
    // groups it leaves behind.
    const Case cases[] = {
        {"version 0", 0, 0, true},       {"version 2 refused", 2, 0, false},
        {"record outside", 1, 1, false}, {"list past the end", 1, 2, false},
        {"version 1", 1, 0, true},
    };
    // The groups point into the image they were read from, as into the
    // loaded game data: the last image stays until the checks below.
    ImageBuilder b;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextureGroup_Clear();
        b = ImageBuilder{};
        uint32_t size = 0;
        uint32_t chunk = b.Groups(
            c.version, {{"wad", "", "", false, 0, {}}, {"files", "d", ".png", true, 1, {3, 4}}}, &size);
        // The version and count take 8 bytes, so offset 12 is the table entry of the second group.
        if (c.damage == 1) b.Patch(chunk + 12, 0xFFFFFF00u);
        // Counts back from the end of the image: 32 bytes of record, 4 of empty list, then 12 for
        // the count and its two entries, which lands on the count. Four times 0x40000000 is 2 to
        // the power 32, so a size worked out in 32 bits would wrap to 0 and seem to fit.
        if (c.damage == 2) b.Patch(uint32_t(b.bytes.size()) - 32 - 4 - 12, 0x40000000u);
        EXPECT_EQ(TextureGroup_ReadChunk(b.bytes.data(), uint32_t(b.bytes.size()), chunk, size), c.read);
        // The first group is intact in both damaged cases, yet a refused chunk must leave no
        // groups at all.
        EXPECT_EQ(TextureGroup_Count(), c.read ? 2 : 0);
    }
    int32_t index = -1;
    ASSERT_NE(TextureGroup_Find("files", &index), nullptr);
    EXPECT_EQ(index, 1);
    EXPECT_STREQ(TextureGroup_Get(1)->extension, ".png");
    EXPECT_EQ(TextureGroup_Get(1)->textureCount, 2);
    EXPECT_EQ(TextureGroup_Get(0)->directory, nullptr);
    TextureGroup_Clear();
}

// The page files the loader asks for, served from memory.
std::map<std::string, Bytes>& PageFiles() {
    static std::map<std::string, Bytes> files;
    return files;
}
std::vector<std::string>& PageReads() {
    static std::vector<std::string> reads;
    return reads;
}

// The name is noted before the lookup, so requests for missing files show up in PageReads too. The
// buffer passes to the caller; nothing here keeps or frees it. On a miss both outputs are left
// untouched.
bool ServePage(const char* name, uint8_t** data, int32_t* length) {
    PageReads().push_back(name);
    auto it = PageFiles().find(name);
    if (it == PageFiles().end()) return false;
    *data = static_cast<uint8_t*>(MemoryManager::Alloc(it->second.size(), __FILE__, __LINE__, false));
    std::memcpy(*data, it->second.data(), it->second.size());
    *length = int32_t(it->second.size());
    return true;
}

class TextureLoaderTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        Image_Init();
        TextureLoadManager::Init();
        TextureLoadManager::SetFileReader(ServePage);
        TextureLoadManager::g_Asynchronous = true;
        // The manager's flags are global and one test turns this one off, so each test sets them
        // anew.
        TextureLoadManager::g_OnDemand = true;
        PageFiles().clear();
        PageReads().clear();
    }
    void TearDown() override {
        // The loader is shut down while the groups and the file reader its requests may refer to
        // are still there.
        TextureLoadManager::Shutdown();
        TextureLoadManager::SetFileReader(nullptr);
        TextureGroup_Clear();
        Graphics_SetImageDecoder(nullptr);
        g_TextureServices = {};
        GfxTest::TearDown();
    }

    // Group 0 in the game data, group 1 "grp" of two page files; pages 0 and 1 without data.
    void MakeGroups(bool hasDirectory, const std::string& directory) {
        ImageBuilder b;
        uint32_t size = 0;
        uint32_t chunk = b.Groups(
            1, {{"wad", "", "", false, 0, {}}, {"grp", directory, ".png", hasDirectory, 1, {0, 1}}}, &size);
        // The bytes are copied to the member before they are read, because the builder dies with
        // this function while the groups go on pointing into the image.
        image = b.bytes;
        ASSERT_TRUE(TextureGroup_ReadChunk(image.data(), uint32_t(image.size()), chunk, size));
        int32_t pages[2];
        for (uint32_t i = 0; i < 2; ++i) {
            TexturePage page;
            page.width = 2;
            page.height = 1;
            page.groupValue = i;
            pages[i] = GR_Texture_Create_For_Page(page, i);
        }
        // The group lists hold the page numbers 0 and 1, and this array says which texture id each
        // page became.
        TextureGroup_Remap_Pages(pages, 2);
        TextureGroup_Assign_Textures();
        first = pages[0];
        second = pages[1];
    }

    // Gives one pixel with red in the low byte and alpha in the high one, or 0 if there is no data
    // to read. The block returned by GetTextureData belongs to the caller and is freed here.
    uint32_t Pixel(int32_t texture, int32_t x) {
        uint8_t* p = Graphics::GetTextureData(GR_Texture_Get_Native(texture), x, 0, 1, 1);
        if (!p) return 0;
        uint32_t word = p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
        MemoryManager::Free(p);
        return word;
    }

    Bytes image;
    int32_t first = -1, second = -1;
};

TEST_F(TextureLoaderTest, APagesMipLevelCountMarksItsTextureAndCapsTheChain) {
    Bytes pixels(8 * 4 * 4, 255);
    Bytes png = TestPng(8, 4, PNG_COLOR_TYPE_RGBA, 8, pixels);
    struct Case {
        uint32_t mipLevels;
        int32_t kept;
        // The chain has one level more than the kept count, but no more than the size allows: 8 x
        // 4, 4 x 2, 2 x 1 and 1 x 1 make four, so a count of 9 still gives 4. The largest unsigned
        // count is cut to the maximum and must not turn into a negative number.
        int32_t levels;  // of the chain made when drawn with mip-maps for marked textures
    } cases[] = {
        {0, 0, 1},            // not marked: no chain
        {1, 1, 2},            // the first level and one more
        {2, 2, 3},
        {9, 9, 4},            // 8 x 4 has four levels in all
        {0xffffffffu, int32_t(PAGE_MIP_LEVELS_MAX), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mipLevels);
        TexturePage page;
        page.mipLevels = c.mipLevels;
        page.data = {png.data(), uint32_t(png.size())};
        int32_t texture = GR_Texture_Create_For_Page(page, 0);
        GRTexture* record = GR_Texture_Find(texture);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->mipLevels, c.kept);
        NativeTexture* native = GR_Texture_Get_Native(texture);
        ASSERT_NE(native, nullptr);
        // Any count above 0 marks the native texture as mip-mapped, and 0 leaves it unmarked.
        EXPECT_EQ((native->flags & NATIVE_MIPMAPPED) != 0, c.kept > 0);
        Graphics::PrepareTexture(native, true, 2);
        ASSERT_NE(native->resources, nullptr);
        EXPECT_EQ(native->resources->levels, c.levels);
        GR_Texture_Free(texture);
    }
    // A page without data keeps the count for when its file is loaded.
    TexturePage page;
    page.mipLevels = 3;
    page.width = 16;
    page.height = 16;
    int32_t texture = GR_Texture_Create_For_Page(page, 0);
    EXPECT_EQ(GR_Texture_Find(texture)->mipLevels, 3);
    GR_Texture_Free(texture);
}

TEST_F(TextureLoaderTest, DrawingQueuesOneGroupRequestThatLoadsThePages) {
    MakeGroups(false, "");
    PageFiles()["grp_0.png"] = TestPng(2, 1, PNG_COLOR_TYPE_RGB, 8, {255, 0, 0, 0, 255, 0});
    PageFiles()["grp_1.png"] = TestPng(2, 1, PNG_COLOR_TYPE_RGB, 8, {0, 0, 255, 9, 9, 9});
    EXPECT_EQ(TextureGroup_Get_Status(1), 0);
    // Group 0 lives in the game data, so it counts as loaded from the start.
    EXPECT_EQ(TextureGroup_Get_Status(0), 2);
    EXPECT_FALSE(GR_Texture_Ensure_Loaded(first, false, false, false, true));
    // The second page belongs to a group that already has a request, so asking for it must not add
    // another.
    EXPECT_FALSE(GR_Texture_Ensure_Loaded(second, false, false, false, true));
    EXPECT_EQ(TextureLoadManager::GroupRequestCount(), 1);
    EXPECT_EQ(TextureGroup_Get_Status(1), 1);
    // A page is read in one update and made into a texture in a later one, so loading takes
    // several frames; eight are ample for two pages.
    for (int frame = 0; frame < 8; ++frame) TextureLoadManager::Update();
    EXPECT_EQ(TextureLoadManager::GroupRequestCount(), 0);
    EXPECT_EQ(TextureLoadManager::TextureRequestCount(), 0);
    EXPECT_GE(TextureGroup_Get_Status(1), 2);
    EXPECT_TRUE(GR_Texture_Ensure_Loaded(first, false, false, false, true));
    EXPECT_EQ(Pixel(first, 0), 0xFF0000FFu);
    // The file has no alpha channel, so alpha comes out as 255 over the 9, 9, 9 of the second
    // pixel.
    EXPECT_EQ(Pixel(second, 1), 0xFF090909u);
    EXPECT_EQ(PageReads(), (std::vector<std::string>{"grp_0.png", "grp_1.png"}));
    EXPECT_TRUE(GfxLogged("Loaded texture - grp_0.png - " + std::to_string(PageFiles()["grp_0.png"].size()) +
                          "(474e5089)\n"));

    EXPECT_FALSE(TextureLoadManager::LoadGroup(1, false, false));  // already loaded: no request
    EXPECT_EQ(TextureLoadManager::GroupRequestCount(), 0);
    EXPECT_TRUE(TextureLoadManager::UnloadGroup(1));
    EXPECT_EQ(TextureGroup_Get_Status(1), 0);
    EXPECT_EQ(GR_Texture_Find(first)->native, nullptr);
    // A synchronous load finishes inside the call: it returns true and the pages are usable
    // without any update. False above meant only that nothing needed loading.
    EXPECT_TRUE(TextureLoadManager::LoadGroup(1, false, false));  // synchronous
    EXPECT_EQ(TextureGroup_Get_Status(1), 2);
    EXPECT_EQ(Pixel(second, 0), 0xFFFF0000u);
    // Freeing one of its pages leaves the group not loaded.
    GR_Texture_Free(second);
    EXPECT_EQ(TextureGroup_Get_Status(1), 0);
}

TEST_F(TextureLoaderTest, UnloadAndLoadMessagesAndFailedPages) {
    MakeGroups(true, "pages");
    // The file name is built as directory, slash, group name, underscore, the page's number in the
    // group, and the extension.
    PageFiles()["pages/grp_0.png"] = TestPng(2, 1, PNG_COLOR_TYPE_GRAY, 8, {1, 2});
    EXPECT_FALSE(TextureLoadManager::UnloadGroup(0));
    EXPECT_FALSE(TextureLoadManager::UnloadGroup(7));
    EXPECT_FALSE(TextureLoadManager::LoadGroup(-1, false, false));
    EXPECT_TRUE(
        GfxLogged("TextureLoadManager::UnloadGroup(): Texture group wad is in WAD and can't be unloaded\n"));
    EXPECT_TRUE(GfxLogged("TextureLoadManager::UnloadGroup(): Texture group with index 7 not found\n"));
    EXPECT_TRUE(GfxLogged("TextureLoadManager::LoadGroup(): Texture group with index -1 not found\n"));
    // The second page file is missing: the load fails and is not retried forever.
    EXPECT_FALSE(TextureLoadManager::LoadGroup(1, false, false));
    EXPECT_EQ(PageReads(), (std::vector<std::string>{"pages/grp_0.png", "pages/grp_1.png"}));
    EXPECT_EQ(GR_Texture_Find(second)->loadError, -1);
    EXPECT_EQ(TextureGroup_Get(1)->status[2], 1);
    // The page that could be read stays loaded, even though the group load as a whole returned
    // false.
    EXPECT_NE(GR_Texture_Find(first)->native, nullptr);
}

TEST_F(TextureLoaderTest, EmptyDirectoryFallsBackAndUnloadCancelsQueuedPages) {
    // An empty directory must not leave a leading slash: the names asked for are plain grp_0.png
    // and grp_1.png.
    MakeGroups(true, "");
    PageFiles()["grp_0.png"] = TestPng(2, 1, PNG_COLOR_TYPE_GRAY, 8, {1, 2});
    PageFiles()["grp_1.png"] = PageFiles()["grp_0.png"];
    // The last argument asks for a queued load. False here means that the pages are waiting, one
    // request each, not that they failed.
    EXPECT_FALSE(TextureLoadManager::LoadGroup(1, false, true));
    EXPECT_EQ(TextureLoadManager::TextureRequestCount(), 2);
    EXPECT_TRUE(TextureLoadManager::UnloadGroup(1));
    // Updates after the unload prove that the cancelled requests are gone; one left behind would
    // read its file here.
    for (int frame = 0; frame < 4; ++frame) TextureLoadManager::Update();
    EXPECT_TRUE(PageReads().empty());
    EXPECT_EQ(TextureLoadManager::TextureRequestCount(), 0);
    EXPECT_EQ(TextureLoadManager::GroupRequestCount(), 0);
    EXPECT_EQ(TextureGroup_Get_Status(1), 0);
    TextureLoadManager::g_OnDemand = false;  // explicit mode: drawing requests nothing
    EXPECT_FALSE(GR_Texture_Ensure_Loaded(first, false, false, false, true));
    EXPECT_EQ(TextureLoadManager::GroupRequestCount(), 0);
    // An explicit load still works with on-demand loading off; the flag stops only the requests
    // made by drawing.
    EXPECT_TRUE(TextureLoadManager::LoadGroup(1, false, false));
    EXPECT_EQ(PageReads(), (std::vector<std::string>{"grp_0.png", "grp_1.png"}));
}

TEST_F(TextureLoaderTest, ReadPagesAreDroppedWhenCancelledOrLoadedMeanwhile) {
    MakeGroups(false, "");
    PageFiles()["grp_0.png"] = TestPng(2, 1, PNG_COLOR_TYPE_GRAY, 8, {1, 2});
    PageFiles()["grp_1.png"] = PageFiles()["grp_0.png"];
    for (bool prefetch : {false, true}) {
        SCOPED_TRACE(prefetch ? "prefetch" : "load");
        EXPECT_FALSE(TextureLoadManager::LoadGroup(1, prefetch, true));
        TextureLoadManager::Update();  // both pages read, waiting to be made
        EXPECT_EQ(PageReads(), (std::vector<std::string>{"grp_0.png", "grp_1.png"}));
        // The first page is cancelled after its file was read but before its texture was made, so
        // the bytes already read must be thrown away.
        TextureLoadManager::CancelTextureRequests(first, false);
        NativeTexture* meanwhile = nullptr;
        if (!prefetch) {
            // Loads the second page at once while its queued copy still waits. The pointer is kept
            // to check that the late copy does not replace a texture already in use.
            EXPECT_TRUE(GR_Texture_Ensure_Loaded(second, false, false, true, false));
            meanwhile = GR_Texture_Find(second)->native;
        }
        for (int frame = 0; frame < 4; ++frame) TextureLoadManager::Update();
        EXPECT_EQ(TextureLoadManager::TextureRequestCount(), 0);
        EXPECT_EQ(GR_Texture_Find(first)->native, nullptr);
        // A cancelled page is not a failed one: with no error recorded it can be loaded again, as
        // the second round of this loop does.
        EXPECT_EQ(GR_Texture_Find(first)->loadError, 0);
        if (!prefetch) {
            EXPECT_EQ(GR_Texture_Find(second)->native, meanwhile);
        }
        TextureLoadManager::UnloadGroup(1);  // the group request still waits for the cancelled page
        TextureLoadManager::Update();
        EXPECT_EQ(TextureLoadManager::GroupRequestCount(), 0);
        // The next round expects exactly two reads, so the log starts empty again.
        PageReads().clear();
    }
}

}  // namespace

namespace {

// The overlay's lines: the title, the header with the status column past the
// longest name, then one line per group the game made, with its status.
TEST_F(TextureLoaderTest, TheGroupOverlayListsTheGamesGroupsWithTheirStatus) {
    MakeGroups(false, "");
    // Static storage lets the lambda use the list without capturing it. A static also outlives the
    // test, hence the clear that follows.
    static std::vector<std::string> s_lines;
    s_lines.clear();
    auto draw = [](float x, float y, const char* text) {
        s_lines.push_back(std::to_string(int(x)) + "," + std::to_string(int(y)) + " " + text);
    };
    // Eight pixels a character: "grp" is 24 wide, so the column stays at 200.
    auto width = [](const char* text, int32_t) { return int32_t(std::strlen(text)) * 8; };
    // With a line height of 14 the header is two lines below the title, at 100 + 28 = 128, and the
    // groups follow at 142 and 156. The status column is the left margin 10 plus 200.
    TextureGroup_Draw_Info(draw, width, 14);
    EXPECT_EQ(s_lines, (std::vector<std::string>{"10,100 Texture Group Info", "10,128 Name:", "210,128 Status:",
                                                 "10,142 wad", "210,142 Loaded", "10,156 grp", "210,156 Unloaded"}));
    // Drawing a page of the file group queues its group request: now loading.
    GR_Texture_Draw(first, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_STREQ(TextureGroup_Status_Text(1), "Loading");
    // An index with no group gives a fixed text instead of reading past the list.
    EXPECT_STREQ(TextureGroup_Status_Text(7), "Unknown");
}

}  // namespace
