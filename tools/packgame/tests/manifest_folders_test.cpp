#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "runtime/data/chunk_layouts.h"
#include "tools/packgame/manifest.h"

namespace {

namespace fs = std::filesystem;

// A manifest folder made of the given files (relative name -> text), removed
// when the test ends.
class ManifestFolder {
public:
    explicit ManifestFolder(const std::map<std::string, std::string>& files)
        : m_path(fs::temp_directory_path() / ("manifest-folder-" + std::to_string(getpid()))) {
        fs::remove_all(m_path);
        for (const auto& [name, text] : files) {
            fs::create_directories((m_path / name).parent_path());
            std::ofstream(m_path / name, std::ios::binary) << text;
        }
    }
    ~ManifestFolder() { fs::remove_all(m_path); }

    // The packed image, or the error text.
    std::string Pack(std::vector<uint8_t>& image) const {
        std::string error;
        if (!Manifest_Pack(m_path.string(), image, error) && error.empty()) error = "failed";
        return error;
    }

private:
    fs::path m_path;
};

const char* kGame = R"({"header": {"version": 15, "name": "folders"}})";

template <class Read>
void ReadChunk(const std::vector<uint8_t>& image, const char (&name)[5], Read read) {
    for (uint32_t at = 8; at + 8 <= image.size(); at += 8 + Image_ReadU32(image.data() + at + 4)) {
        uint32_t tag = Image_ReadU32(image.data() + at);
        if (tag != ChunkTag(name)) continue;
        ChunkIn in(image.data(), uint32_t(image.size()), at + 8, Image_ReadU32(image.data() + at + 4), tag);
        read(in);
        EXPECT_TRUE(in.Ok()) << in.Error();
        return;
    }
    ADD_FAILURE() << "no chunk " << name;
}

TEST(ManifestFolders, ObjectAndRoomFilesLandAtTheirIndices) {
    ManifestFolder folder({
        {"game.json", kGame},
        {"objects/b.json", R"({"index": 0, "name": "obj_b"})"},
        {"objects/a.json", R"({"index": 2, "name": "obj_a", "depth": -5})"},
        {"rooms/r.json", R"({"index": 1, "name": "room_r", "width": 64})"},
    });
    std::vector<uint8_t> image;
    ASSERT_EQ(folder.Pack(image), "");
    std::vector<ObjectSource> objects;
    ReadChunk(image, "OBJT", [&](ChunkIn& in) { OBJT_Layout(in, objects, 15); });
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_STREQ(objects[0].name, "obj_b");
    EXPECT_FALSE(objects[1].present);
    EXPECT_STREQ(objects[2].name, "obj_a");
    EXPECT_EQ(objects[2].depth, -5);
    std::vector<RoomRecord> rooms;
    ReadChunk(image, "ROOM", [&](ChunkIn& in) { ROOM_Layout(in, rooms); });
    ASSERT_EQ(rooms.size(), 2u);
    EXPECT_FALSE(rooms[0].present);
    EXPECT_STREQ(rooms[1].name, "room_r");
    EXPECT_EQ(rooms[1].width, 64);
}

TEST(ManifestFolders, FolderMistakesNameTheFile) {
    struct Case {
        std::map<std::string, std::string> files;
        const char* error;
    } cases[] = {
        {{{"objects/a.json", R"({"index": 1, "name": "x"})"},
          {"objects/b.json", R"({"index": 1, "name": "y"})"}},
         "objects/b.json.index: is given twice"},
        {{{"rooms/a.json", R"({"index": 0, "name": "x"})"}, {"rooms/b.json", R"({"index": 0, "name": "y"})"}},
         "rooms/b.json.index: is given twice"},
        {{{"objects/a.json", "{"}}, "objects/a.json: is not JSON"},
        {{{"rooms/a.json", "[1,"}}, "rooms/a.json: is not JSON"},
        {{{"rooms/a.json", R"({"index": 0})"}}, "rooms/a.json: needs an index and a name"},
    };
    for (Case& c : cases) {
        c.files["game.json"] = kGame;
        std::vector<uint8_t> image;
        EXPECT_EQ(ManifestFolder(c.files).Pack(image), c.error);
    }
}

}  // namespace

namespace {

TEST(ManifestFolders, ShadersCarryTheirSourceFilesAndAttributesAtTheirIndices) {
    ManifestFolder folder({
        {"game.json", R"({"header": {"version": 15, "name": "shaders"}, "shaders": [
            {"name": "sh_tint", "type": 1, "vertex": "shaders/tint.vsh", "fragment": "shaders/tint.fsh",
             "attributes": ["in_Position", "in_Colour"]},
            null,
            {"name": "sh_plain", "vertex": "shaders/tint.vsh", "fragment": "shaders/tint.fsh"}]})"},
        {"shaders/tint.vsh", "void main() {}\n"},
        {"shaders/tint.fsh", "out vec4 c; void main() { c = vec4(1.0); }\n"},
    });
    std::vector<uint8_t> image;
    ASSERT_EQ(folder.Pack(image), "");
    ReadChunk(image, "SHDR", [](ChunkIn& in) {
        std::vector<ShaderRecordSource> shaders;
        SHDR_Layout(in, shaders);
        ASSERT_EQ(shaders.size(), 3u);
        EXPECT_STREQ(shaders[0].name, "sh_tint");
        EXPECT_EQ(shaders[0].type, 1u);
        EXPECT_STREQ(shaders[0].vertex, "void main() {}\n");
        EXPECT_STREQ(shaders[0].pixel, "out vec4 c; void main() { c = vec4(1.0); }\n");
        ASSERT_EQ(shaders[0].attributes.size(), 2u);
        EXPECT_STREQ(shaders[0].attributes[0], "in_Position");
        EXPECT_FALSE(shaders[1].present);
        EXPECT_STREQ(shaders[2].name, "sh_plain");
        EXPECT_TRUE(shaders[2].attributes.empty());
    });
}

TEST(ManifestFolders, ShaderMistakesAreErrors) {
    struct Case {
        const char* shaders;
        const char* error;
    } cases[] = {
        {R"([{"type": 1}])", "has no name"},
        {R"([{"name": "a", "vertex": "missing.vsh"}])", "cannot be read"},
        {R"([{"name": "a", "colour": 1}])", "unknown key"},
    };
    for (const Case& c : cases) {
        ManifestFolder folder({{"game.json", std::string(R"({"header": {"version": 15}, "shaders": )") + c.shaders + "}"}});
        std::vector<uint8_t> image;
        EXPECT_NE(folder.Pack(image).find(c.error), std::string::npos) << c.shaders << ": " << folder.Pack(image);
    }
}

}  // namespace
