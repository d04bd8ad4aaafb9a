/*
 * Tests the file services the host installs, from resolving a save path to writing a queued buffer
 * to disk. Each test starts with its own data home and an emptied service table, and the earlier
 * table is put back afterwards.
 */
#include "runtime/host/host_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "runtime/host/game_data.h"
#include "runtime/host/host_paths.h"
#include "runtime/host/options.h"
#include "runtime/host/tests/host_test_support.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_async.h"
#include "runtime/io/buffer_table.h"
#include "runtime/io/file_services.h"
#include "runtime/io/load_save.h"
#include "runtime/lib/ds.h"
#include "runtime/lib/ds_map.h"
#include "runtime/script/game_variables.h"
#include "runtime/world/event_passes.h"

namespace fs = std::filesystem;

namespace {

class HostFilesTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        m_data.emplace("host_files_test");
        m_dir = m_data->Dir();
        g_GameName = "files";
        HostPaths_Reset();
        m_files = g_FileServices;
        g_FileServices = {};
        HostFiles_Install();
        DsFunctions_Install();  // the event maps are real ds_maps
    }
    void TearDown() override {
        HostFiles_Shutdown();
        g_FileServices = m_files;
        m_data.reset();
        HostTest::TearDown();
    }
    // Optional so that it is created after the base SetUp and released before the base TearDown.
    std::optional<ScopedDataHome> m_data;
    fs::path m_dir;
    FileServices m_files;
};

TEST_F(HostFilesTest, TheOptionsTurnTheSandboxOff) {
    std::string outside = (m_dir / "elsewhere" / "f").string();
    EXPECT_EQ(LoadSave_SavePath(outside.c_str()), "");
    // True lifts the restriction: the path that resolved to an empty string now comes back
    // unchanged.
    g_Options.fileSandboxFlag = true;
    EXPECT_EQ(LoadSave_SavePath(outside.c_str()), outside);
    g_Options.fileSandboxFlag = false;
}

TEST_F(HostFilesTest, TheAsynchronousPassWritesSavesAndFreesTheEventMap) {
    int index = Buffer_Create(3, BUFFER_TYPE_FIXED, 1);
    Buffer_Get(index)->WriteRaw("abc", 1, 3);
    int id = BufferAsync_QueueSave(index, "s.dat", 0, -1, nullptr, nullptr, true, "default");
    ASSERT_GE(id, 0);
    // Holds one map slot so the event map made during the pass should land at probe + 1; finding
    // nothing there afterwards shows it was freed.
    int32_t probe = DsMap_CreateFromPairs(0);  // the next map takes the slot after it
    Run_AsyncPass();
    // The game name and the group name given when queuing both become folders, giving
    // files/default/s.dat.
    std::ifstream in(m_dir / "files" / "default" / "s.dat", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "abc");
    EXPECT_EQ(g_GameVariables.asyncMap, -1);
    EXPECT_EQ(DsMap_Get(probe + 1), nullptr);
    DsMap_Destroy(probe);
}

}  // namespace
