#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/io/file_services.h"
#include "runtime/io/load_save.h"
#include "runtime/lib/ds_json.h"
#include "runtime/lib/ds_map.h"
#include "runtime/lib/ds_secure.h"
#include "runtime/lib/tests/ds_fixture.h"

namespace {

// One in-memory buffer, index 3.
struct FakeBuffer {
    std::string bytes;
    size_t position = 0;
};
FakeBuffer g_buffer;
const DsBufferAccess kBuffers = {
    [](int32_t b) -> int64_t { return b == 3 ? (int64_t)g_buffer.bytes.size() : -1; },
    [](int32_t, void* out, size_t n) -> size_t {
        size_t take = std::min(n, g_buffer.bytes.size() - g_buffer.position);
        std::memcpy(out, g_buffer.bytes.data() + g_buffer.position, take);
        g_buffer.position += take;
        return take;
    },
    [](int32_t, const char* text) {
        g_buffer.bytes.replace(g_buffer.position, std::strlen(text), text);
        g_buffer.position += std::strlen(text);
        return 0;
    },
};

class DsSecure : public DsTest {
protected:
    void SetUp() override {
        DsTest::SetUp();
        m_folder = std::filesystem::temp_directory_path() / ("ds_secure_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        g_folderText = m_folder.string();
        m_previousFiles = g_FileServices;
        g_FileServices.saveFolder = []() -> const std::string& { return g_folderText; };
        DsSecure_SetBufferAccess(&kBuffers);
        g_buffer = {};
    }
    void TearDown() override {
        DsSecure_SetBufferAccess(nullptr);
        g_FileServices = m_previousFiles;
        std::filesystem::remove_all(m_folder);
        DsTest::TearDown();
    }
    std::string FileText(const char* name) {
        std::ifstream file(m_folder / name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    RValue SampleMap() {
        RValue m = Call("ds_map_create");
        Call("ds_map_add", {m, Str("name"), Str("Ada")});
        Call("ds_map_add", {m, Str("score"), Num(12.5)});
        RValue l = Call("ds_list_create");
        Call("ds_list_add", {l, Num(1), Num(2)});
        Call("ds_map_add_list", {m, Str("items"), l});
        return m;
    }
    std::filesystem::path m_folder;
    FileServices m_previousFiles;
    static std::string g_folderText;
};
std::string DsSecure::g_folderText;

TEST_F(DsSecure, SignatureIsStableLowerCaseHex) {
    std::string signature = DsMap_MachineSignature();
    ASSERT_EQ(signature.size(), 80u);
    EXPECT_EQ(signature.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(signature, DsMap_MachineSignature());
    DsSecureKey saved = g_DsSecureKey;
    g_DsSecureKey.firstMask ^= 1;
    EXPECT_NE(signature, DsMap_MachineSignature());
    g_DsSecureKey = saved;
}

TEST_F(DsSecure, SaveAndLoadOnThisMachine) {
    RValue m = SampleMap();
    EXPECT_EQ(N(Call("ds_map_secure_save", {m, Str("save/data.sav")})), 0);
    std::string file = FileText("save/data.sav");
    char* json = DsMap_ToJsonText((int32_t)m.v64);
    size_t j = std::strlen(json);
    MemoryManager::Free(json);
    EXPECT_EQ(file.size(), 80 + 4 * ((j + 1 + 2) / 3));
    EXPECT_EQ(file.substr(0, 80), DsMap_MachineSignature());

    RValue loaded = Call("ds_map_secure_load", {Str("save/data.sav")});
    ASSERT_EQ(loaded.kind, (uint32_t)VALUE_REF);
    EXPECT_EQ((uint64_t)loaded.v64 >> 32, 0x2000002u);
    EXPECT_EQ(Text(Call("ds_map_find_value", {loaded, Str("name")})), "Ada");
    EXPECT_EQ(N(Call("ds_map_find_value", {loaded, Str("score")})), 12.5);
    EXPECT_TRUE(RValue_ToBool(&(const RValue&)Call("ds_map_is_list", {loaded, Str("items")})));
    RValue items = Call("ds_map_find_value", {loaded, Str("items")});
    EXPECT_EQ(N(Call("ds_list_size", {items})), 2);
}

TEST_F(DsSecure, AnyChangedSignatureCharacterOrMissingFileRefuses) {
    Call("ds_map_secure_save", {SampleMap(), Str("data.sav")});
    std::string file = FileText("data.sav");
    for (size_t at : {0u, 41u, 79u}) {
        std::string changed = file;
        changed[at] = changed[at] == '0' ? '1' : '0';
        std::ofstream(m_folder / "bad.sav", std::ios::binary) << changed;
        EXPECT_EQ(N(Call("ds_map_secure_load", {Str("bad.sav")})), -1) << at;
    }
    std::ofstream(m_folder / "short.sav", std::ios::binary) << file.substr(0, 60);
    EXPECT_EQ(N(Call("ds_map_secure_load", {Str("short.sav")})), -1);
    EXPECT_EQ(N(Call("ds_map_secure_load", {Str("absent.sav")})), -1);
    std::ofstream(m_folder / "json.sav", std::ios::binary) << file.substr(0, 80) << "bm90IGpzb24A";  // "not json"
    EXPECT_EQ(N(Call("ds_map_secure_load", {Str("json.sav")})), -1);
}

TEST_F(DsSecure, BufferRoundTrip) {
    RValue m = SampleMap();
    EXPECT_EQ(N(Call("ds_map_secure_save_buffer", {m, Num(3)})), 0);
    g_buffer.position = 0;
    RValue loaded = Call("ds_map_secure_load_buffer", {Num(3)});
    ASSERT_EQ(loaded.kind, (uint32_t)VALUE_REF);
    EXPECT_EQ(Text(Call("ds_map_find_value", {loaded, Str("name")})), "Ada");
    EXPECT_EQ(N(Call("ds_map_secure_load_buffer", {Num(4)})), -1);
    EXPECT_EQ(Raises("ds_map_secure_save_buffer", {m, Num(4)}), "Illegal Buffer Index 4");
}

}  // namespace

namespace {

TEST_F(DsTest, JsonOfMapsFollowsMarksAndEndsOnCycles) {
    RValue m = Call("ds_map_create");
    RValue l = Call("ds_list_create");
    Call("ds_map_add_list", {m, Str("l"), l});
    Call("ds_list_add", {l, Num(0), Str("x")});
    Call("ds_list_mark_as_map", {l, Num(0)});  // the list owns the map that owns it
    char* text = DsMap_ToJsonText(0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "{\"l\":[null,\"x\"]}");
    MemoryManager::Free(text);
    EXPECT_EQ(DsMap_ToJsonText(5), nullptr);
    EXPECT_EQ(DsMap_FromJsonText("[1]"), -1);
    EXPECT_EQ(DsMap_FromJsonText("{"), -1);
}

TEST_F(DsTest, JsonTextBecomesNestedMapsAndLists) {
    int32_t map = DsMap_FromJsonText(R"({"a": [2.5, "s", {"b": true}, [null]]})");
    ASSERT_GE(map, 0);
    char* text = DsMap_ToJsonText(map);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, R"({"a":[2.5,"s",{"b":1.0},[null]]})");  // true is stored as the real 1
    MemoryManager::Free(text);
}

}  // namespace
