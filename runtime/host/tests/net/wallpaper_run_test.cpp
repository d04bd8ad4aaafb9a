// A packed game started with -wallpaper by the real start-up, against a
// Python companion listening on localhost:38183. The game declares its
// settings; the companion checks the declaration and the configuration the
// game sends, sends an update split over two receives, then an update and a
// "connected" in one receive, a reset, and finally the update that ends the game. The
// game's wallpaper event records wallpaper_config each time. The run goes on
// a test clock that only the frames' pacing moves, so the pings' 10 s pass
// in a fraction of a second.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>

#include "runtime/core/object.h"
#include "runtime/core/runner_flags.h"
#include "runtime/core/timing.h"
#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/net/tests/net_peer_support.h"
#include "runtime/net/wallpaper_link.h"
#include "runtime/script/js_exception.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/script.h"
#include "runtime/script/vm_exec.h"

namespace {

std::atomic<int64_t> g_now{0};
const TimingClock kClock{[] { return g_now.load(); }, [](int64_t us) { g_now += us; }};

std::vector<std::string> g_configs;  // wallpaper_config as JSON, at each wallpaper event

void WallCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue declaration = Call(self, "json_parse",
                              {Text(R"([{"name": "speed", "value": 2},
                                        {"type": "section", "name": "audio", "children": [
                                            {"name": "volume", "value": 0.5}, {"name": "muted", "value": false}]},
                                        {"name": "title", "value": "hi"},
                                        {"value": 7}])")});
    Call(self, "wallpaper_set_config", {declaration});
}

void WallEvent79(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue config;
    ASSERT_TRUE(Variable_BuiltIn_Get(self, Variable_BuiltIn_Find("wallpaper_config"), INT32_MIN, &config));
    const std::string text = Call(self, "json_stringify", {config}).CStrOrEmpty();
    g_configs.push_back(text);
    if (text.find("\"done\"") != std::string::npos) g_NewRoom = ROOM_CHANGE_END_GAME;
}

void WallStep(CInstance*, CInstance*, CCode*, RValue*) {
    static std::chrono::steady_clock::time_point deadline;
    static int frames = 0;
    if (++frames == 1) deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    if (std::chrono::steady_clock::now() > deadline) g_NewRoom = ROOM_CHANGE_END_GAME;
    // Half a second of the test clock a step: a ping every twenty steps.
    g_now += 500000;
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_wall_Create_0", Code_EventAsEntry(WallCreate), nullptr},
    {"kxl_Object_obj_wall_Other_79", Code_EventAsEntry(WallEvent79), nullptr},
    {"kxl_Object_obj_wall_Step_0", Code_EventAsEntry(WallStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 3, kNoRecords, kNoRecords, kEntries, nullptr};

// The companion: what it received goes to the results file, one
// "name=value" a line.
const char* kCompanion = R"PY(
import json, select, socket, struct, sys, time
results = sys.argv[1]
listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 38183)); listener.listen(1); listener.settimeout(60)
open(results + ".ready", "w").close()
game, _ = listener.accept(); game.settimeout(60)
out = {"pings": 0, "bad_ping": ""}
def exact(n):
    data = b""
    while len(data) < n:
        part = game.recv(n - len(data))
        if not part: raise EOFError
        data += part
    return data
def message():
    head = exact(4)
    text = exact(struct.unpack("<I", head)[0])
    if text == b'{"type": "ping"}':
        out["pings"] += 1
        return None
    return text.decode()
def next_text():
    while True:
        text = message()
        if text is not None: return text
def drain():
    while select.select([game], [], [], 0)[0]:
        if message() is not None: out["unexpected"] = "1"
def next_ping():
    while message() is not None: out["unexpected"] = "1"
def frame(value):
    text = json.dumps(value).encode()
    return struct.pack("<I", len(text)) + text
out["definition"] = next_text()
out["config"] = next_text()
drain()
split = frame({"type": "config_update", "value": {"speed": 5, "audio": {"volume": 0.25}}})
game.sendall(split[:3])
next_ping()  # sent after the first part had arrived: the game has read it alone
game.sendall(split[3:])
game.sendall(frame({"type": "config_update", "value": {"title": "two"}}) + frame({"type": "connected"}))
out["definition_again"] = next_text()
out["config_again"] = next_text()
game.sendall(frame({"type": "config_reset", "value": 0}))
out["config_reset"] = next_text()
pings = out["pings"]
while out["pings"] < pings + 2: next_ping()
game.sendall(frame({"type": "config_update", "value": {"done": 1}}))
with open(results + ".part", "w") as f:
    for k, v in out.items(): f.write(k + "=" + str(v) + "\n")
import os; os.rename(results + ".part", results)
try:
    while game.recv(1000): pass
except OSError: pass
)PY";

bool PortFree(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    const bool free = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return free;
}

class WallpaperRunTest : public ProgramRunTest {
protected:
    WallpaperRunTest() : ProgramRunTest("wallpaper_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_configs.clear();
        g_now = 1000000;
        Timing_SetClock(&kClock);
    }
    void TearDown() override {
        Timing_SetClock(nullptr);
        g_RunnerFlags.wallpaperMode = false;
        ProgramRunTest::TearDown();
    }
};

TEST_F(WallpaperRunTest, TheCompanionGetsTheDeclarationAndItsUpdatesReachWallpaperConfig) {
    if (!PythonAvailable()) GTEST_SKIP() << "python3 is not installed";
    if (!PortFree(38183)) GTEST_SKIP() << "port 38183 is taken";
    const std::string script = (m_data.Dir() / "companion.py").string();
    const std::string results = (m_data.Dir() / "companion.txt").string();
    std::ofstream(script) << kCompanion;
    ChildProcess companion;
    ASSERT_TRUE(companion.Start({"python3", script, results}));
    ASSERT_TRUE(WaitForFile(results + ".ready", std::chrono::seconds(30)).empty());
    ASSERT_TRUE(std::filesystem::exists(results + ".ready"));

    GameSpec game;
    game.name = "wallpaper";
    game.room = "rm_wall";
    game.objects = {{"obj_wall", {{0, 0, 0}, {7, 79, 1}, {3, 0, 2}}}};
    EXPECT_EQ(RunArguments({"-game", PackOneRoomGame(game), "-wallpaper"}), 0);
    EXPECT_EQ(companion.Wait(std::chrono::seconds(30)), 0);

    std::map<std::string, std::string> seen;
    std::ifstream in(results);
    for (std::string line; std::getline(in, line);) seen[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    // The runtime's JSON writer lists a struct's members in its own order;
    // json_parse reads false as the number 0.
    const std::string definition =
        R"({"value":[{"value":2.0,"name":"speed"},{"name":"audio","type":"section","children":[)"
        R"({"value":0.5,"name":"volume"},{"value":0.0,"name":"muted"}]},{"value":"hi","name":"title"},)"
        R"({"value":7.0}],"type":"config_definition"})";
    EXPECT_EQ(seen["definition"], definition);
    EXPECT_EQ(seen["config"], R"({"value":{"speed":2.0,"audio":{"volume":0.5,"muted":0.0},"title":"hi"},"type":"config"})");
    // "connected": the declaration and the configuration as it stands then.
    EXPECT_EQ(seen["definition_again"], definition);
    EXPECT_EQ(seen["config_again"],
              R"({"value":{"speed":5.0,"audio":{"volume":0.25,"muted":0.0},"title":"two"},"type":"config"})");
    // A reset merges the first values back and sends the result.
    EXPECT_EQ(seen["config_reset"],
              R"({"value":{"speed":2.0,"audio":{"volume":0.5,"muted":0.0},"title":"hi"},"type":"config"})");
    EXPECT_GE(std::stoi(seen["pings"]), 3);
    EXPECT_EQ(seen.count("unexpected"), 0u);
    // The declaration's own event, the split update, the update of the pair,
    // the reset and the last one; "connected" without a value raises none.
    EXPECT_EQ(g_configs, (std::vector<std::string>{
                             R"({"speed":2.0,"audio":{"volume":0.5,"muted":0.0},"title":"hi"})",
                             R"({"speed":5.0,"audio":{"volume":0.25,"muted":0.0},"title":"hi"})",
                             R"({"speed":5.0,"audio":{"volume":0.25,"muted":0.0},"title":"two"})",
                             R"({"speed":2.0,"audio":{"volume":0.5,"muted":0.0},"title":"hi"})",
                             R"({"speed":2.0,"audio":{"volume":0.5,"muted":0.0},"title":"hi","done":1.0})",
                         }));
}

// ---- Without wallpaper mode: the configuration alone -------------------------------------

std::vector<std::string> g_raised;

// The message of the runtime error a call raises; empty when it raises none.
std::string Raised(const std::function<void()>& call) {
    try {
        call();
    } catch (const QVKXLException& exception) {
        QVObjectBase* error = exception.m_value.Kind() == VALUE_STRUCT ? exception.m_value.pObj : nullptr;
        RValue* message = error ? error->FindMemberByName("message") : nullptr;
        return message ? message->CStrOrEmpty() : "(no message)";
    }
    return "";
}

// In the first step, where a runtime error is raised as a script exception.
void AloneStep(CInstance* self, CInstance*, CCode*, RValue*) {
    const auto declare = [self](const char* json) {
        return Raised([&] { Call(self, "wallpaper_set_config", {Call(self, "json_parse", {Text(json)})}); });
    };
    g_raised.push_back(declare("7"));
    g_raised.push_back(declare("[5]"));
    g_raised.push_back(declare(R"([{"name": "list", "value": [1]}])"));
    g_raised.push_back(declare(R"([{"type": "section", "name": "s", "children": 3}])"));
    g_raised.push_back(Raised([&] {
        RValue entry;
        VM_NewStruct(&entry);
        entry.pObj->SetMemberString("name", "nothing", MEMBER_ENUMERABLE | MEMBER_WRITABLE | MEMBER_CONFIGURABLE);
        RValue undefined;
        undefined.SetUndefined();
        entry.pObj->SetMemberValue("value", &undefined, MEMBER_ENUMERABLE | MEMBER_WRITABLE | MEMBER_CONFIGURABLE);
        RValue declaration = Call(self, "array_create", {RValue(1.0), entry});
        Call(self, "wallpaper_set_config", {declaration});
    }));
    EXPECT_TRUE(g_configs.empty()) << "no failed declaration raised the event";
    g_raised.push_back(declare(R"([{"type": "section", "name": "audio", "children": [{"name": "volume", "value": 0.5}]},
                                   {"name": "n", "value": 1}])"));
    // A struct under a name whose setting is a number ends the merge quietly.
    g_raised.push_back(Raised([] { LiveWallpaper_ApplyConfigJson(R"({"n": {"deep": 2}})"); }));
    g_raised.push_back(Raised([] { LiveWallpaper_ApplyConfigJson(R"({"audio": {"volume": 0.75}, "extra": 3})"); }));
    g_raised.push_back(Raised([] { LiveWallpaper_ApplyConfigJson("[1]"); }));
    g_raised.push_back(Raised([] { LiveWallpaper_ApplyConfigJson("{bad"); }));
    // A reset merges the first values back; what the companion added stays.
    g_raised.push_back(Raised([] { LiveWallpaper_ResetConfig(); }));
    EXPECT_EQ(Wallpaper_GetNetworkManager(), nullptr) << "no link outside wallpaper mode";
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

const CompiledScriptEntry kAloneEntries[] = {
    {"kxl_Object_obj_wall_Other_79", Code_EventAsEntry(WallEvent79), nullptr},
    {"kxl_Object_obj_wall_Step_0", Code_EventAsEntry(AloneStep), nullptr},
    {nullptr, nullptr, nullptr},
};
// One global variable: the script runtime counts as ready, so errors raise.
const CompiledCodeInfo kAloneProgram{nullptr, 0, 1, 0, 2, kNoRecords, kNoRecords, kAloneEntries, nullptr};

class WallpaperAloneRunTest : public ProgramRunTest {
protected:
    WallpaperAloneRunTest() : ProgramRunTest("wallpaper_alone_run", &kAloneProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_configs.clear();
        g_raised.clear();
    }
};

TEST_F(WallpaperAloneRunTest, WithoutTheSwitchTheConfigurationIsBuiltMergedAndResetAndFaultsAreReported) {
    GameSpec game;
    game.name = "wallpaper_alone";
    game.room = "rm_wall";
    game.objects = {{"obj_wall", {{7, 79, 0}, {3, 0, 1}}}};
    EXPECT_EQ(RunGame(PackOneRoomGame(game)), 0);
    EXPECT_EQ(g_raised, (std::vector<std::string>{
                            "Error in LiveWallpaper config definition. Expected array.",
                            "Error in LiveWallpaper config definition. Array members should be objects.",
                            "Error in LiveWallpaper config definition. Unsupported value of property 'list' of kind '2'.",
                            "Error in LiveWallpaper config definition. Expected array in children property in section.",
                            "Error in LiveWallpaper config definition. Unsupported value of property 'nothing' of kind '5'.",
                            "",
                            "",
                            "",
                            "Error in LiveWallpaper config update. Expected object as argument.",
                            "JSON parse error of LiveWallpaper config update.",
                            "",
                        }));
    EXPECT_EQ(g_configs, (std::vector<std::string>{
                             R"({"audio":{"volume":0.5},"n":1.0})",
                             R"({"audio":{"volume":0.5},"n":1.0})",
                             R"({"extra":3.0,"audio":{"volume":0.75},"n":1.0})",
                             R"({"extra":3.0,"audio":{"volume":0.5},"n":1.0})",
                         }));
}

}  // namespace
