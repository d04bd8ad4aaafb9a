// A whole run of a packed game whose object makes three requests of a server
// on 127.0.0.1 when it is created: a page as text, the same page into a file,
// and a POST with headers from a map of its own. Each result
// reaches the object's HTTP event (Other 62) in a later frame, and the event
// writes what async_load told it into a file in the save area.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <sstream>
#include <thread>

#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/world/run_world.h"
#include "runtime/host/runner.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/io/async_request.h"
#include "runtime/io/http.h"
#include "runtime/io/tests/loopback_http_server.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"

namespace fs = std::filesystem;

namespace {

std::string g_server;
int32_t g_textId = -1, g_fileId = -1, g_requestId = -1;
int g_finals = 0, g_frames = 0;

RValue Find(CInstance* self, const RValue& map, const char* key) {
    return Call(self, "ds_map_find_value", {map, Text(key)});
}

// Replaces the create event's requests when set; the game ends after this many results.
std::function<void(CInstance*)> g_create;
int g_expectedFinals = 3;

void FetcherCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_create) return g_create(self);
    g_textId = int32_t(double(Call(self, "http_get", {Text(g_server + "/hello")})));
    g_fileId = int32_t(double(Call(self, "http_get_file", {Text(g_server + "/hello"), Text("pages/hello.txt")})));
    // A header map of the script's own: a length that cuts the body, and a header of its own.
    RValue headers = Call(self, "ds_map_create");
    Call(self, "ds_map_add", {headers, Text("Content-Length"), RValue(3.0)});
    Call(self, "ds_map_add", {headers, Text("X-Two"), Text("two")});
    g_requestId = int32_t(double(Call(self, "http_request", {Text(g_server + "/echo"), Text("POST"), headers, Text("abcdef")})));
    Call(self, "ds_map_destroy", {headers});
}

// Appends "id|status|http_status|result|X-One" for each finished request.
void FetcherHttp(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue load;
    Variable_BuiltIn_Get(self, Variable_BuiltIn_Find("async_load"), INT32_MIN, &load);
    if (double(Find(self, load, "status")) == 1) return;  // still arriving
    RValue file = Call(self, "file_text_open_append", {Text("fetched.txt")});
    for (const char* key : {"id", "status", "http_status", "result"}) {
        Call(self, "file_text_write_string", {file, Call(self, "string", {Find(self, load, key)})});
        Call(self, "file_text_write_string", {file, Text("|")});
    }
    RValue headers = Find(self, load, "response_headers");
    Call(self, "file_text_write_string", {file, Call(self, "string", {Find(self, headers, "X-One")})});
    Call(self, "file_text_writeln", {file});
    Call(self, "file_text_close", {file});
    if (++g_finals == g_expectedFinals) g_NewRoom = ROOM_CHANGE_END_GAME;
}

void FetcherStep(CInstance*, CInstance*, CCode*, RValue*) {
    // A game that never hears back still ends, however fast its frames run.
    static std::chrono::steady_clock::time_point deadline;
    if (++g_frames == 1) deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    if (std::chrono::steady_clock::now() > deadline) g_NewRoom = ROOM_CHANGE_END_GAME;
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_fetcher_Create_0", Code_EventAsEntry(FetcherCreate), nullptr},
    {"kxl_Object_obj_fetcher_Other_62", Code_EventAsEntry(FetcherHttp), nullptr},
    {"kxl_Object_obj_fetcher_Step_0", Code_EventAsEntry(FetcherStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 3, kNoRecords, kNoRecords, kEntries, nullptr};

class HttpRunTest : public ProgramRunTest {
protected:
    HttpRunTest() : ProgramRunTest("http_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        g_textId = g_fileId = g_requestId = -1;
        g_finals = g_frames = 0;
        g_create = nullptr;
        g_expectedFinals = 3;
    }

    std::string PackGame() {
        GameSpec game;
        game.name = "fetcher";
        game.room = "rm_fetch";
        game.objects = {{"obj_fetcher", {{0, 0, 0}, {3, 0, 2}, {7, 62, 1}}}};
        return PackOneRoomGame(game);
    }
};

TEST_F(HttpRunTest, FetchedPagesReachTheObjectsHttpEventAndTheSaveArea) {
    LoopbackHttpServer server([](LoopbackHttpServer& self, int socket, const LoopbackHttpServer::Request& request) {
        if (request.path == "/echo")
            self.Send(socket, self.Response(201, request.method + " " + request.body + " " + request.Header("X-Two"),
                                            "X-One: echoed\r\n"));
        else
            self.Send(socket, self.Response(200, "hello from the server", "X-One: first\r\n"));
    });
    g_server = server.Url("");
    std::string game = PackGame();
    EXPECT_EQ(RunGame(game), 0);

    EXPECT_EQ(g_fileId, g_textId + 1);
    std::ifstream in(m_data.Dir() / "fetcher" / "fetched.txt");
    std::stringstream written;
    written << in.rdbuf();
    std::string saved = (m_data.Dir() / "fetcher" / "pages" / "hello.txt").string();
    std::string textLine = std::to_string(g_textId) + "|0|200|hello from the server|first\r\n";
    std::string fileLine = std::to_string(g_fileId) + "|0|200|" + saved + "|first\r\n";
    std::string requestLine = std::to_string(g_requestId) + "|0|201|POST abc two|echoed\r\n";
    // The requests run side by side and finish in any order.
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(written, line)) lines.push_back(line + "\n");
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> expected = {textLine, fileLine, requestLine};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
    std::ifstream page(saved);
    std::stringstream body;
    body << page.rdbuf();
    EXPECT_EQ(body.str(), "hello from the server");
    EXPECT_EQ(server.Requests().size(), 3u);
    EXPECT_EQ(AsyncRequests_Count(), 0);
    EXPECT_EQ(Http_RunningWorkers(), 0);
}

// What a hostile or broken server can do to a game's requests: a body past
// the cap and a server that sends a byte now and then both end as failed
// requests in the object's HTTP event, with the status the server sent; a
// header map with a line break in it makes no request at all.
TEST_F(HttpRunTest, OversizedSlowAndInjectedRequestsEndWithoutHoldingTheGame) {
    LoopbackHttpServer server([](LoopbackHttpServer& self, int socket, const LoopbackHttpServer::Request& request) {
        if (request.path == "/large") {
            self.Send(socket, self.Response(203, std::string(5000, 'z'), "X-One: big\r\n"));
        } else if (request.path == "/dribble") {
            self.Send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 2000000\r\nX-One: slow\r\n\r\n");
            for (int i = 0; i < 1200; ++i) {
                if (::send(socket, "x", 1, MSG_NOSIGNAL) != 1) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        } else {
            self.Send(socket, self.Response(200, "small", "X-One: small\r\n"));
        }
    });
    g_server = server.Url("");
    int64_t cap = Http_SetMaxResponse(4096);
    HttpTimeouts timeouts = Http_SetTimeouts({5000, 20000, 1500});
    double injected = 0;
    g_expectedFinals = 3;
    g_create = [&](CInstance* self) {
        g_textId = int32_t(double(Call(self, "http_get", {Text(g_server + "/large")})));
        g_fileId = int32_t(double(Call(self, "http_get", {Text(g_server + "/dribble")})));
        g_requestId = int32_t(double(Call(self, "http_get", {Text(g_server + "/small")})));
        RValue headers = Call(self, "ds_map_create");
        Call(self, "ds_map_add", {headers, Text("X-Two"), Text("two\r\nX-Injected: yes")});
        injected = double(Call(self, "http_request", {Text(g_server + "/small"), Text("GET"), headers, Text("")}));
        Call(self, "ds_map_destroy", {headers});
    };
    EXPECT_EQ(RunGame(PackGame()), 0);
    Http_SetMaxResponse(cap);
    Http_SetTimeouts(timeouts);

    EXPECT_EQ(injected, -1);
    EXPECT_EQ(g_finals, 3);
    // "id|status|http_status|result|X-One" by request id.
    std::ifstream in(m_data.Dir() / "fetcher" / "fetched.txt");
    std::map<int32_t, std::vector<std::string>> byId;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line.substr(0, line.find('\r')));
        for (std::string field; std::getline(split, field, '|');) fields.push_back(field);
        fields.resize(5);
        byId[std::stoi(fields[0])] = fields;
    }
    ASSERT_EQ(byId.size(), 3u);
    EXPECT_EQ(byId[g_textId], (std::vector<std::string>{std::to_string(g_textId), "-1", "203", "", "big"}));
    EXPECT_EQ(byId[g_requestId], (std::vector<std::string>{std::to_string(g_requestId), "0", "200", "small", "small"}));
    // The slow one ended as failed; how much of it came first (even its
    // headers) depends on how busy the machine is.
    const std::vector<std::string>& slow = byId[g_fileId];
    EXPECT_EQ(slow[1], "-1");
    EXPECT_EQ(slow[3].find_first_not_of('x'), std::string::npos) << "only what dribbled in: " << slow[3];
    for (const LoopbackHttpServer::Request& request : server.Requests())
        EXPECT_EQ(request.Header("X-Two"), "") << "the refused request never reached the server";
    EXPECT_EQ(server.Requests().size(), 3u);
    EXPECT_EQ(Http_RunningWorkers(), 0);
}

}  // namespace
