// The program's own start-up on a small packed game, headless: the
// composition root wires every area, every builtin module of the program is
// registered and every builtin name resolves, no service entry the program
// needs is left at its default, and the start-up steps run once each in
// their order.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "runtime/core/gc.h"
#include "runtime/core/instance_services.h"
#include "runtime/core/object.h"
#include "runtime/core/service_census.h"
#include "runtime/gfx/image_request.h"
#include "runtime/gfx/texture.h"
#include "runtime/host/interaction.h"
#include "runtime/host/runner.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/host_test_support.h"
#include "runtime/input/input_builtins.h"
#include "runtime/input/io_state.h"
#include "runtime/io/buffer.h"
#include "runtime/script/builtin_modules.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script_world.h"
#include "runtime/script/vm_exec.h"
#include "runtime/video/video_builtins.h"
#include "runtime/video/video_player.h"
#include "runtime/world/event_passes.h"
#include "runtime/world/instance_commands.h"
#include "runtime/world/collision.h"
#include "runtime/world/layer_services.h"
#include "runtime/world/room_services.h"
#include "runtime/world/run_world.h"

namespace fs = std::filesystem;

namespace {

// What the running game saw of the builtin table, taken by its create event
// (shutdown frees the table before the test could look).
struct BuiltinCensus {
    int count = 0;
    std::vector<std::string> unresolved;
    std::set<std::string> names;
    std::vector<std::string> order;  // by index
};
BuiltinCensus g_builtins;
int g_creates = 0;

void CheckBuiltins(CInstance*, CInstance*, CCode*, RValue*) {
    ++g_creates;
    g_builtins = {};
    g_builtins.count = Code_Function_Count();
    for (int i = 0; i < g_builtins.count; ++i) {
        const RFunction* entry = Code_Function_Entry(i);
        g_builtins.names.insert(entry->m_name);
        g_builtins.order.push_back(entry->m_name);
        int32_t id = FUNCTION_ID_NONE;
        // A name registered twice resolves to its first entry.
        if (!Code_Function_Find(entry->m_name, &id) || id < 0 || id >= FUNCTION_ID_SCRIPT_BASE ||
            std::string(Code_Function_Entry(id)->m_name) != entry->m_name)
            g_builtins.unresolved.push_back(entry->m_name);
    }
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_census_Create_0", Code_EventAsEntry(CheckBuiltins), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 1, kNoRecords, kNoRecords, kEntries, nullptr};

class StartUpTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        Code_SetCompiledCode(&kProgram);
        g_builtins = {};
        g_creates = 0;
        m_folder = fs::temp_directory_path() / ("orvena_start_up_" + std::to_string(getpid()));
        fs::create_directories(m_folder);
    }
    void TearDown() override {
        fs::remove_all(m_folder);
        Code_SetCompiledCode(nullptr);
        HostTest::TearDown();
    }

    std::string PackGame() const {
        GameHeader header = SmallHeader();
        header.gameName = "start_up";
        RoomRecord room;
        room.present = true;
        room.name = "rm_census";
        room.caption = "";
        RoomInstanceEntry instance;
        room.instances = {instance};
        ObjectSource object;
        object.present = true;
        object.name = "obj_census";
        object.events.resize(8);
        EventSource create;
        create.hasCode = true;
        create.codeIndex = 0;
        object.events[0] = {create};
        std::vector<RoomRecord> rooms{room};
        std::vector<ObjectSource> objects{object};
        FormWriter writer;
        Pack_GEN8(writer, header);
        Pack_OBJT(writer, objects, header.version);
        Pack_ROOM(writer, rooms);
        std::vector<uint8_t> image = writer.Finish();
        fs::path path = m_folder / "game.win";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        return path.string();
    }

    // The program's own start-up: the composition root, then the run.
    static int RunProgram(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "orvena");
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        Runtime_InstallAll();
        return Runner_Main(int(argv.size()), argv.data());
    }

    fs::path m_folder;
};

TEST_F(StartUpTest, TheRootRunsEachRowOnceInItsOrder) {
    std::vector<std::string> names;
    std::set<std::string> distinct;
    for (const RuntimeInstallRow& row : Runtime_InstallRows()) {
        ASSERT_NE(row.install, nullptr) << row.name;
        names.push_back(row.name);
        EXPECT_TRUE(distinct.insert(row.name).second) << "two rows named " << row.name;
    }
    Runtime_InstallAll();
    EXPECT_EQ(Runtime_InstalledRows(), names);
}

TEST_F(StartUpTest, StepsRunOnceEachInTheirOrder) {
    std::string game = PackGame();
    ASSERT_EQ(RunProgram({"-game", game, "-headless"}), 0);
    const std::vector<std::string> expected = {
        // early initialisation
        "clock", "window records", "temporary folder", "drawing", "builtin variables", "messages",
        // start-up
        "job manager", "texture loader", "game file", "pre-scan", "window", "graphics", "input", "messages",
        "splash", "start frame", "interpreter",
        "game data", "global variables", "prepare game",
        // the game's preparation
        "audio", "game state", "scripts", "timelines", "objects", "rooms", "sequences", "sounds",
        "render states",
        "run start", "audio status"};
    EXPECT_EQ(Runner_StartUpSteps(), expected);
    EXPECT_EQ(g_creates, 1);
}

// The program's builtin order registers a table in which every name the
// program binds resolves.
TEST_F(StartUpTest, EveryBuiltinNameResolves) {
    std::string game = PackGame();
    ASSERT_EQ(RunProgram({"-game", game, "-headless"}), 0);
    ASSERT_EQ(g_creates, 1);
    EXPECT_GT(g_builtins.count, 0);
    EXPECT_EQ(g_builtins.unresolved, std::vector<std::string>{});
}

// The file, buffer, web, INI, JSON, data-structure, text, array, maths,
// miscellaneous and date modules each reach the program's table through
// their own registration function; one name of each family shows it is in
// the order.
TEST_F(StartUpTest, FileDataAndLibraryFamiliesAreRegistered) {
    const char* kNames[] = {
        "file_text_open_read", "file_bin_open", "file_find_first", "filename_change_ext", "load_csv",
        "environment_get_variable", "buffer_create", "buffer_save_async", "buffer_base64_decode", "http_get",
        "http_request", "ini_open", "ini_open_from_string", "json_parse", "json_encode", "ds_list_create",
        "ds_map_secure_save", "ds_grid_create", "ds_priority_create", "ds_stack_create", "ds_queue_create",
        "ds_list_write", "string_repeat", "string_split", "string_format", "array_sort", "array_union",
        "arctan2", "is_struct", "weak_ref_create", "show_debug_message", "event_perform", "alarm_set",
        "game_set_speed", "gc_collect", "debug_event", "date_create_datetime", "date_get_week",
        "get_save_filename", "get_open_filename"};
    std::string game = PackGame();
    ASSERT_EQ(RunProgram({"-game", game, "-headless"}), 0);
    ASSERT_EQ(g_creates, 1);
    for (const char* name : kNames) EXPECT_EQ(g_builtins.names.count(name), 1u) << name;
}

// The builtins in the order they register, each under the start-up step
// that registers it ("[Game..]"), as the list file gives them.
struct ListedStep {
    std::string step;
    std::vector<std::string> names;
    bool operator==(const ListedStep&) const = default;
};
void PrintTo(const ListedStep& step, std::ostream* out) { *out << step.step << " (" << step.names.size() << " names)"; }

std::vector<ListedStep> ReadBuiltinOrder() {
    std::vector<ListedStep> steps;
    std::ifstream in(HOST_TEST_BUILTIN_NAMES);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']')
            steps.push_back({line.substr(1, line.size() - 2), {}});
        else if (!steps.empty())
            steps.back().names.push_back(line);
    }
    return steps;
}

// Where each step line of the registration was written: the step and the
// number of builtins registered before it.
std::vector<std::pair<std::string, int>> g_stepStarts;
void NoteStep(const char* text) {
    const std::string line = text;
    if (line.size() > 2 && line.compare(line.size() - 2, 2, "..") == 0) g_stepStarts.push_back({line, Code_Function_Count()});
}

// Every builtin's index is its position in the list file, and each name sits
// under the step that registers it: a registration moved, lost or added
// moves an index, and compiled code binds builtins by index.
TEST_F(StartUpTest, BuiltinsRegisterInTheListedOrder) {
    const std::vector<ListedStep> listed = ReadBuiltinOrder();
    ASSERT_GT(listed.size(), 10u) << "the list file could not be read";
    std::vector<std::string> flat;
    for (const ListedStep& step : listed) flat.insert(flat.end(), step.names.begin(), step.names.end());
    std::string game = PackGame();
    ASSERT_EQ(RunProgram({"-game", game, "-headless"}), 0);
    ASSERT_EQ(g_creates, 1);
    EXPECT_EQ(g_builtins.order, flat);
    for (size_t k = 0; k < std::min(flat.size(), g_builtins.order.size()); ++k)
        if (flat[k] != g_builtins.order[k]) {
            ADD_FAILURE() << "index " << k << " is " << g_builtins.order[k] << ", listed " << flat[k];
            break;
        }

    // The same registration again, watched step by step.
    Code_Function_Free();
    g_stepStarts.clear();
    BuiltinLogSink saved = Builtin_SetLogSink(NoteStep);
    InitKXLFunctions(Runtime_BuiltinOrder());
    Builtin_SetLogSink(saved);
    std::vector<ListedStep> registered;
    for (size_t s = 0; s < g_stepStarts.size(); ++s) {
        const int end = s + 1 < g_stepStarts.size() ? g_stepStarts[s + 1].second : Code_Function_Count();
        ListedStep step{g_stepStarts[s].first, {}};
        for (int i = g_stepStarts[s].second; i < end; ++i) step.names.push_back(Code_Function_Entry(i)->m_name);
        registered.push_back(step);
    }
    Code_Function_Free();
    EXPECT_EQ(registered, listed);
}

// Call sites call service entries without checking them, so every entry of
// every table starts at a working default. The object model's ordinary
// property handlers are the exception: they are values stored into new
// objects, never called through the table, and null defers to the prototype.
TEST_F(StartUpTest, EveryServiceEntryStartsAtAWorkingDefault) {
    const std::map<std::string, std::set<size_t>> kValues = {
        {"QVObjectServices",
         {ServiceCensus_Position(&QVObjectServices::getOwnProperty),
          ServiceCensus_Position(&QVObjectServices::deleteProperty),
          ServiceCensus_Position(&QVObjectServices::defineOwnProperty)}},
    };
    ASSERT_FALSE(ServiceCensus_Tables().empty());
    for (const ServiceTableView& table : ServiceCensus_Tables()) {
        auto values = kValues.find(table.name);
        const auto* defaults = static_cast<const ServiceEntry*>(table.defaults);
        for (size_t i = 0; i < table.entries; ++i) {
            bool value = values != kValues.end() && values->second.count(i);
            EXPECT_EQ(defaults[i] == nullptr, value) << table.name << " entry " << i;
        }
    }
}

// Every builtin variable whose state another area owns is bound by that
// area's install; only those of areas built later read their neutral
// accessors.
TEST_F(StartUpTest, EveryBuiltinVariableOfALinkedAreaIsBound) {
    Runtime_InstallAll();
    const std::set<std::string> kLaterAreas = {};
    std::set<std::string> waiting;
    for (int i = 0; i < Variable_BuiltIn_WaitingCount(); ++i) {
        BuiltinVariableWaiting row = Variable_BuiltIn_Waiting(i);
        if (!kLaterAreas.count(row.owner)) waiting.insert(row.name);
    }
    EXPECT_EQ(waiting, std::set<std::string>{});
}

// The entries each listed table may keep at their defaults, because what
// fills them belongs to an area not built yet. Any other entry at its
// default is a service the program needs and nothing installed.
TEST_F(StartUpTest, NoServiceEntryIsLeftAtItsDefault) {
    const auto Entry = [](auto member) { return ServiceCensus_Position(member); };
    std::string game = PackGame();
    ASSERT_EQ(RunProgram({"-game", game, "-headless"}), 0);
    const std::map<std::string, std::set<size_t>> kWaiting = {
        // Nothing of the runtime marks an object's members as owed: the
        // application that does installs the write of them.
        {"QVObjectServices", {Entry(&QVObjectServices::settleMembers)}},
        {"GCServices", {}},
        {"GraphicsServices", {}},
        {"InputServices",
         {
             ServiceCensus_Position(&InputServices::beginScreenSpace),
             ServiceCensus_Position(&InputServices::endScreenSpace),
             ServiceCensus_Position(&InputServices::windowVisible),     // wallpaper mode's covered window
             ServiceCensus_Position(&InputServices::newerGeneration),   // always the newer generation
         }},
        {"InputBuiltinServices", {ServiceCensus_Position(&InputBuiltinServices::numLockOn)}},  // toggle keys
        {"AsyncMapServices", {}},
        {"GamepadServices", {}},
        {"GpuStateMapServices", {}},
        {"FileServices", {}},
        {"VMServices", {}},
        {"WindowDisplayServices", {}},
        {"DisplayServices", {}},
        {"TextureServices",
         {
             Entry(&TextureServices::loadingTexture),   // the loading sprite's stand-by image (sprites)
             Entry(&TextureServices::fallbackTexture),  // the embedded fallback image as a stand-by
         }},
        {"ImageRequestServices", {}},
        {"UserShaderServices", {}},
        {"SplashGraphics", {}},
        {"GameDataTextureServices", {}},
        {"InteractionServices", {}},
        {"EventPassServices", {}},
        {"RunWorld",
         {
             Entry(&RunWorld::removePendingActivation),
         }},
        {"ScriptWorldServices", {}},
        {"LayerServices", {}},
        // everything rooms ask of layers, cameras, collisions and rollback
        {"RoomServices", {}},
        {"VMCallServices", {}},
        {"RoomRendererServices", {}},
        {"BufferSurfaceServices", {}},
        {"HttpMapServices", {}},
        {"VideoServices", {}},
        {"VideoSurfaceServices", {}},
        {"UrlLauncherServices", {}},
        {"InstanceCommandServices", {}},
        {"RollbackFrameServices", {}},
        {"RollbackPlatformServices", {}},
        {"SpriteServices", {}},
        {"SkeletonServices", {}},
        {"CollisionServices", {}},
        {"CInstanceServices", {}},
        {"AssetServices", {}},
        {"SequenceServices", {}},
        {"ParticleServices", {}},
        {"ResourceCountServices", {}},
        {"PhysicsServices", {}},
        {"DbgOverlayAudioServices", {}},
        {"DebugLinkServices", {}},
    };
    for (const ServiceTableView& table : ServiceCensus_Tables()) {
        auto waiting = kWaiting.find(table.name);
        ASSERT_NE(waiting, kWaiting.end()) << "a new service table: say what it may leave at its defaults: "
                                           << table.name;
        std::vector<size_t> atDefault = ServiceCensus_EntriesAtDefault(table);
        EXPECT_EQ(std::set<size_t>(atDefault.begin(), atDefault.end()), waiting->second)
            << table.name << ", listed by the row \"" << table.listedBy << "\"";
    }
}

}  // namespace
