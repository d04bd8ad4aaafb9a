#include "runtime/io/http.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/io/async_request.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"
#include "runtime/io/tests/io_fixture.h"
#include "runtime/io/tests/loopback_http_server.h"
#include "runtime/script/game_variables.h"

namespace {

// Maps as the data-structure module keeps them, reduced to entries as text
// in insertion order; the first value of a key stays.
struct FakeMaps {
    using Entries = std::vector<std::pair<std::string, std::string>>;
    static inline std::map<int32_t, Entries> live;

    static int32_t Create(const AsyncMapEntry* entries, int32_t count) {
        int32_t index = 0;
        while (live.count(index)) ++index;
        Entries& map = live[index];
        for (int32_t i = 0; i < count; ++i) {
            char number[64];
            std::snprintf(number, sizeof number, "%g", entries[i].number);
            map.emplace_back(entries[i].key, entries[i].text ? entries[i].text : number);
        }
        return index;
    }
    static void Destroy(int32_t index) { live.erase(index); }
    static bool AddText(int32_t index, const char* key, const char* text) {
        auto map = live.find(index);
        if (map == live.end()) return false;
        for (auto& entry : map->second)
            if (entry.first == key) return true;
        map->second.emplace_back(key, text);
        return true;
    }
    static bool ForEach(int32_t index, HttpMapVisit visit, void* user) {
        auto map = live.find(index);
        if (map == live.end()) return false;
        for (auto& entry : map->second) visit(user, entry.first.c_str(), true, entry.second.c_str());
        return true;
    }
};

// One delivered event: its number, its map, and the header map it names.
struct Event {
    int32_t number;
    std::map<std::string, std::string> map;
    FakeMaps::Entries headers;
    std::string operator[](const char* key) const {
        auto found = map.find(key);
        return found == map.end() ? "<none>" : found->second;
    }
};
std::vector<Event> g_events;

void Record(int32_t number) {
    Event event{number, {}, {}};
    auto map = FakeMaps::live.find(g_GameVariables.asyncMap);
    if (map != FakeMaps::live.end())
        for (auto& [key, value] : map->second) event.map[key] = value;
    auto headers = event.map.find("response_headers");
    if (headers != event.map.end()) event.headers = FakeMaps::live[std::stoi(headers->second)];
    g_events.push_back(event);
}

std::string Repeat(size_t count) {
    std::string text(count, 'a');
    for (size_t i = 0; i < count; ++i) text[i] = char('a' + i % 26);
    return text;
}

class HttpTest : public FileBuiltinsFixture {
public:
    void SetUp() override {
        FileBuiltinsFixture::SetUp();
        AsyncRequests_Reset();
        Buffer_FreeAll();
        FakeMaps::live.clear();
        g_events.clear();
        g_GameVariables.asyncMap = -1;
        g_HttpUsed = false;
        m_maps = g_AsyncMapServices;
        m_httpMaps = g_HttpMapServices;
        g_AsyncMapServices = {FakeMaps::Create, FakeMaps::Destroy};
        g_HttpMapServices = {FakeMaps::AddText, FakeMaps::ForEach};
        m_timeouts = Http_SetTimeouts({5000, 20000, 120000});
        m_maxResponse = Http_SetMaxResponse(HTTP_DEFAULT_MAX_RESPONSE);
    }
    void TearDown() override {
        AsyncRequests_Reset();
        Buffer_FreeAll();
        Http_SetTimeouts(m_timeouts);
        Http_SetMaxResponse(m_maxResponse);
        g_HttpMapServices = m_httpMaps;
        g_AsyncMapServices = m_maps;
        FileBuiltinsFixture::TearDown();
    }

    // The frame's asynchronous pass, as the host runs it.
    static void Pass() {
        Http_PollWorkers();
        Async_DeliverRequests(Record);
    }
    // Runs passes until count final events (not progress) have arrived.
    static std::vector<Event> Finals(size_t count) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            Pass();
            std::vector<Event> finals;
            for (const Event& event : g_events)
                if (event["status"] != "1") finals.push_back(event);
            if (finals.size() >= count || std::chrono::steady_clock::now() > deadline) return finals;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static bool ConsoleHas(const std::string& start) {
        for (const std::string& line : Console())
            if (line.rfind(start, 0) == 0) return true;
        return false;
    }
    static HTTP_REQ_CONTEXT* Context(int32_t id) {
        for (HTTP_REQ_CONTEXT* context = AsyncRequestList; context; context = context->next)
            if (context->id == id) return context;
        return nullptr;
    }
    static int32_t ScriptMap(FakeMaps::Entries entries) {
        int32_t index = FakeMaps::Create(nullptr, 0);
        FakeMaps::live[index] = std::move(entries);
        return index;
    }

private:
    AsyncMapServices m_maps{};
    HttpMapServices m_httpMaps{};
    HttpTimeouts m_timeouts{};
    int64_t m_maxResponse = 0;
};

// The pages of the tests' server, by path.
void Serve(LoopbackHttpServer& server, int socket, const LoopbackHttpServer::Request& request) {
    const std::string& path = request.path;
    if (path == "/hello")
        server.Send(socket, server.Response(200, "hello", "X-One: 1\r\nX-Dup: first\r\nX-Dup: second\r\n"));
    else if (path == "/echo")
        server.Send(socket, server.Response(200, request.method + " " + request.body));
    else if (path == "/missing")
        server.Send(socket, server.Response(404, "no such page"));
    else if (path == "/empty")
        server.Send(socket, "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    else if (path == "/nul")
        server.Send(socket, server.Response(200, std::string("ab\0cd", 5)));
    else if (path == "/old")
        server.Send(socket, "HTTP/1.1 302 Found\r\nLocation: /hello\r\nX-Old: 1\r\nContent-Length: 0\r\n\r\n");
    else if (path == "/tofile")
        server.Send(socket, "HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: 0\r\n\r\n");
    else if (path == "/big")
        server.Send(socket, server.Chunked(200, Repeat(300000), 7000));
    else if (path == "/cut")
        server.Send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789");
    else if (path == "/hold" || path.rfind("/hold/", 0) == 0) {
        server.Hold();
        server.Send(socket, server.Response(200, path));
    } else if (path.rfind("/gate/", 0) == 0) {
        server.Hold(path.substr(6));
        server.Send(socket, server.Response(200, path));
    } else if (path == "/slow") {
        server.Send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n01234");
        server.Hold();
        server.Send(socket, "56789");
    } else if (path == "/silent") {
        server.Hold();
    } else if (path.rfind("/sized/", 0) == 0) {
        server.Send(socket, server.Response(200, Repeat(size_t(std::stoul(path.substr(7))))));
    } else if (path == "/dribble") {
        // A byte every 50 ms of a body that would take a day: the idle timer
        // never runs out. Bounded, and over as soon as the client hangs up.
        server.Send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 2000000\r\n\r\n");
        for (int i = 0; i < 1200; ++i) {
            if (::send(socket, "x", 1, MSG_NOSIGNAL) != 1) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}

TEST_F(HttpTest, GetPostAndRequestCarryStatusHeadersAndBody) {
    LoopbackHttpServer server(Serve);
    double get = Number("http_get", {Text(server.Url("/hello").c_str())});
    double post = Number("http_post_string", {Text(server.Url("/echo").c_str()), Text("a=1&b=2")});
    int32_t headers = ScriptMap({{"X-Test", "yes"}});
    double put = Number("http_request",
                        {Text(server.Url("/echo").c_str()), Text("PUT"), RValue(double(headers)), Text("body!")});
    // Ids follow one another when nothing else made a context between.
    EXPECT_EQ(post, get + 1);
    EXPECT_EQ(put, get + 2);
    std::vector<Event> events = Finals(3);
    ASSERT_EQ(events.size(), 3u);
    std::map<double, Event> byId;
    for (const Event& event : events) byId[std::stod(event["id"])] = event;

    const Event& hello = byId[get];
    EXPECT_EQ(hello.number, 62);
    EXPECT_EQ(hello["result"], "hello");
    EXPECT_EQ(hello["status"], "0");
    EXPECT_EQ(hello["http_status"], "200");
    EXPECT_EQ(hello["url"], server.Url("/hello"));
    FakeMaps::Entries expected = {{"Content-Length", "5"}, {"Connection", "close"}, {"X-One", "1"}, {"X-Dup", "first"}};
    EXPECT_EQ(hello.headers, expected);
    EXPECT_EQ(byId[post]["result"], "POST a=1&b=2");
    EXPECT_EQ(byId[put]["result"], "PUT body!");

    std::vector<LoopbackHttpServer::Request> requests = server.Requests();
    for (const auto& request : requests) {
        if (request.method == "POST") {
            EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
        }
        if (request.method == "PUT") {
            EXPECT_EQ(request.Header("X-Test"), "yes");
        }
    }
    // The header maps go with their requests.
    EXPECT_TRUE(FakeMaps::live.count(headers));
    EXPECT_EQ(FakeMaps::live.size(), 1u);
}

TEST_F(HttpTest, StatusFollowsWhatWasReceived) {
    LoopbackHttpServer server(Serve);
    struct Case {
        const char* path;
        const char* status;
        const char* httpStatus;
        const char* result;
    } cases[] = {
        {"/missing", "0", "404", "no such page"},  // an error page is still a page
        {"/empty", "-1", "204", ""},
        {"/nul", "0", "200", "ab"},  // a NUL byte ends the text
        {"/old", "0", "200", "hello"},  // redirects are followed
    };
    for (const Case& c : cases) {
        g_events.clear();
        Number("http_get", {Text(server.Url(c.path).c_str())});
        std::vector<Event> events = Finals(1);
        ASSERT_EQ(events.size(), 1u) << c.path;
        EXPECT_EQ(events[0]["status"], c.status) << c.path;
        EXPECT_EQ(events[0]["http_status"], c.httpStatus) << c.path;
        EXPECT_EQ(events[0]["result"], c.result) << c.path;
        // Only the final response's headers are kept.
        for (auto& [key, value] : events[0].headers) EXPECT_NE(key, "X-Old") << c.path;
    }
}

// Port 443 is the secure port: a plain address naming it goes over TLS.
TEST(HttpTransferUrl, PlainAddressesOnTheSecurePortGoOverTls) {
    struct Case {
        const char* url;
        const char* sent;
    } cases[] = {
        {"http://example.org:443/a?b", "https://example.org:443/a?b"},
        {"http://user:pw@example.org:0443", "https://user:pw@example.org:0443"},
        {"http://[::1]:443/", "https://[::1]:443/"},
        {"http://example.org/x:443", "http://example.org/x:443"},
        {"http://example.org:4430/", "http://example.org:4430/"},
        {"http://[::443]/", "http://[::443]/"},
        {"http://user:443@example.org/", "http://user:443@example.org/"},
        {"https://example.org:443/", "https://example.org:443/"},
        {"http://example.org:8080/", "http://example.org:8080/"},
    };
    for (const Case& c : cases) EXPECT_EQ(Http_TransferUrl(c.url), c.sent) << c.url;
}

TEST_F(HttpTest, RefusedAddressesMakeNoRequest) {
    LoopbackHttpServer server(Serve);
    std::string url = server.Url("/hello");
    for (std::string refused : {"HTTP" + url.substr(4), "ftp" + url.substr(4), std::string("file:///etc/passwd"),
                                std::string(" ") + url, std::string("")}) {
        EXPECT_EQ(Number("http_get", {Text(refused.c_str())}), -1) << refused;
        EXPECT_EQ(Number("http_get_file", {Text(refused.c_str()), Text("x.txt")}), -1) << refused;
        EXPECT_EQ(Number("http_post_string", {Text(refused.c_str()), Text("a")}), -1) << refused;
        EXPECT_EQ(Number("http_request", {Text(refused.c_str()), Text("GET"), RValue(-1.0), Text("")}), -1)
            << refused;
    }
    EXPECT_TRUE(g_HttpUsed);
    EXPECT_EQ(AsyncRequests_Count(), 0);
    EXPECT_EQ(AsyncRequestNextId, 0);
    EXPECT_FALSE(Exists(Save() + "x.txt"));
    EXPECT_EQ(String("http_get_request_crossorigin", {}), "");
}

TEST_F(HttpTest, GetFileWritesTheSaveAreaWhateverTheStatus) {
    LoopbackHttpServer server(Serve);
    Number("http_get_file", {Text(server.Url("/hello").c_str()), Text("down/deeper/page.txt")});
    Number("http_get_file", {Text(server.Url("/missing").c_str()), Text("error.html")});
    std::vector<Event> events = Finals(2);
    ASSERT_EQ(events.size(), 2u);
    std::map<std::string, Event> byUrl;
    for (const Event& event : events) byUrl[event["url"]] = event;
    EXPECT_EQ(byUrl[server.Url("/hello")]["result"], Save() + "down/deeper/page.txt");
    EXPECT_EQ(byUrl[server.Url("/hello")]["status"], "0");
    EXPECT_EQ(ReadFile(Save() + "down/deeper/page.txt"), "hello");
    EXPECT_EQ(byUrl[server.Url("/missing")]["http_status"], "404");
    EXPECT_EQ(ReadFile(Save() + "error.html"), "no such page");
}

// The file is written when the response is delivered, so the name is checked
// again then: a link put under it during the download is not followed out.
TEST_F(HttpTest, GetFileChecksTheNameAgainWhenItWrites) {
    LoopbackHttpServer server(Serve);
    std::filesystem::create_directories(Root() + "/elsewhere");
    Number("http_get_file", {Text(server.Url("/hello").c_str()), Text("late.txt")});
    std::filesystem::create_symlink(Root() + "/elsewhere/stolen.txt", Save() + "late.txt");
    std::vector<Event> events = Finals(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["status"], "-1");
    EXPECT_FALSE(std::filesystem::exists(Root() + "/elsewhere/stolen.txt"));
}

TEST_F(HttpTest, FailedTransfersReportFailureAndWriteNothing) {
    LoopbackHttpServer server(Serve);
    Http_SetTimeouts({5000, 300});
    std::string refused = "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/x";
    struct Case {
        std::string url;
        const char* step;
        const char* httpStatus;
    } cases[] = {
        {refused, "HttpSendRequest", "200"},                      // nobody listens
        {server.Url("/silent"), "HttpSendRequest", "200"},       // accepted, never answered
        {server.Url("/cut"), "InternetReadFile", "200"},          // closed mid-body
        {server.Url("/tofile"), "HttpSendRequest", "200"},        // redirected away from the web
    };
    for (const Case& c : cases) {
        g_events.clear();
        Console().clear();
        Number("http_get", {Text(c.url.c_str())});
        Number("http_get_file", {Text(c.url.c_str()), Text("failed.bin")});
        std::vector<Event> events = Finals(2);
        ASSERT_EQ(events.size(), 2u) << c.url;
        for (const Event& event : events) {
            EXPECT_EQ(event["status"], "-1") << c.url;
            EXPECT_EQ(event["http_status"], c.httpStatus) << c.url;
        }
        EXPECT_TRUE(ConsoleHas(std::string("HttpError:") + c.step + ": ")) << c.url;
        EXPECT_FALSE(Exists(Save() + "failed.bin")) << c.url;
    }
    server.Release();
}

TEST_F(HttpTest, EightRunAtOnceAndTheNinthWaitsForAFreeWorker) {
    LoopbackHttpServer server(Serve);
    std::vector<double> ids;
    for (int i = 0; i < 10; ++i) ids.push_back(Number("http_get", {Text(server.Url("/hold/" + std::to_string(i)).c_str())}));
    server.WaitHeld(HTTP_MAX_WORKERS);
    Pass();
    EXPECT_EQ(Http_RunningWorkers(), HTTP_MAX_WORKERS);
    EXPECT_EQ(Context(int32_t(ids[8]))->status, HTTP_STATE_WAITING_GET);
    EXPECT_EQ(Context(int32_t(ids[9]))->status, HTTP_STATE_WAITING_GET);
    EXPECT_EQ(server.Requests().size(), size_t(HTTP_MAX_WORKERS));
    server.Release();
    // The waiting ones start as slots free and are held in their turn.
    while (server.HeldSoFar() < 10) {
        Pass();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    server.Release();
    std::vector<Event> events = Finals(10);
    ASSERT_EQ(events.size(), 10u);
    std::set<std::string> results;
    for (const Event& event : events) results.insert(event["result"]);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(results.count("/hold/" + std::to_string(i))) << i;
    EXPECT_EQ(Http_RunningWorkers(), 0);
}

TEST_F(HttpTest, AFreedWorkerGoesToTheOldestWaitingRequest) {
    LoopbackHttpServer server(Serve);
    for (int i = 0; i < HTTP_MAX_WORKERS - 1; ++i) Number("http_get", {Text(server.Url("/hold").c_str())});
    Number("http_get", {Text(server.Url("/gate/first").c_str())});
    int32_t older = int32_t(Number("http_post_string", {Text(server.Url("/hold").c_str()), Text("a")}));
    int32_t newer = int32_t(Number("http_get", {Text(server.Url("/hold").c_str())}));
    server.WaitHeld(HTTP_MAX_WORKERS);
    EXPECT_EQ(Context(older)->status, HTTP_STATE_WAITING_POST);
    EXPECT_EQ(Context(newer)->status, HTTP_STATE_WAITING_GET);
    server.Release("first");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Context(older)->status == HTTP_STATE_WAITING_POST && std::chrono::steady_clock::now() < deadline) {
        Pass();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_NE(Context(older)->status, HTTP_STATE_WAITING_POST);
    EXPECT_EQ(Context(newer)->status, HTTP_STATE_WAITING_GET);
    EXPECT_EQ(Http_RunningWorkers(), HTTP_MAX_WORKERS);
    // The one that waited longest went out as the POST it was made as.
    server.WaitHeld(HTTP_MAX_WORKERS + 1);
    EXPECT_EQ(server.Requests().back().method, "POST");
    server.Release();
    while (server.HeldSoFar() < HTTP_MAX_WORKERS + 2) {
        Pass();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    server.Release();
    EXPECT_EQ(Finals(HTTP_MAX_WORKERS + 2).size(), size_t(HTTP_MAX_WORKERS + 2));
}

TEST_F(HttpTest, ProgressIsReportedWhileTheBodyArrives) {
    LoopbackHttpServer server(Serve);
    double id = Number("http_get", {Text(server.Url("/slow").c_str())});
    server.WaitHeld(1);
    // Half the body is in: every pass reports it until the rest comes.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (g_events.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        HTTP_REQ_CONTEXT* context = Context(int32_t(id));
        if (context && context->dataSize == 5) Pass();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(g_events.size(), 2u);
    for (const Event& event : g_events) {
        EXPECT_EQ(event["status"], "1");
        EXPECT_EQ(event["contentLength"], "10");
        EXPECT_EQ(event["sizeDownloaded"], "5");
    }
    server.Release();
    std::vector<Event> events = Finals(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["result"], "0123456789");
}

TEST_F(HttpTest, ABodyPastTheFirstBlockArrivesWhole) {
    LoopbackHttpServer server(Serve);
    Number("http_get", {Text(server.Url("/big").c_str())});
    std::vector<Event> events = Finals(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["result"], Repeat(300000));
}

TEST_F(HttpTest, AnEmptyBufferReceivesTheResponseAndIsHeldMeanwhile) {
    LoopbackHttpServer server(Serve);
    int buffer = Buffer_Create(1, BUFFER_TYPE_GROW, 1);
    Buffer_Get(buffer)->position = 0;
    double id = Number("http_request", {Text(server.Url("/hold").c_str()), Text("GET"), RValue(-1.0),
                                        RValue(double(buffer))});
    EXPECT_GE(id, 0);
    EXPECT_GT(Buffer_DeleteUnlessInUse(buffer), 0);
    server.WaitHeld(1);
    server.Release();
    std::vector<Event> events = Finals(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["result"], "5");
    EXPECT_EQ(events[0]["sizeDownloaded"], "5");
    EXPECT_EQ(events[0]["contentLength"], "5");
    EXPECT_EQ(events[0]["status"], "0");
    Buffer_Standard* received = Buffer_Get(buffer);
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(received->data), 5), "/hold");
    EXPECT_EQ(received->refCount, 0);
    EXPECT_EQ(Buffer_DeleteUnlessInUse(buffer), 0);
}

TEST_F(HttpTest, AContentLengthEntryBoundsABufferBody) {
    LoopbackHttpServer server(Serve);
    struct Case {
        const char* key;
        const char* value;
        const char* sentHeader;
    } cases[] = {
        {"Content-Length", "10.0", "10"},  // written exactly so: the line carries the length sent
        {"content-length", "10", "10"},
    };
    for (const Case& c : cases) {
        g_events.clear();
        int buffer = Buffer_Create(100, BUFFER_TYPE_FIXED, 1);
        Buffer_Standard* body = Buffer_Get(buffer);
        for (int i = 0; i < 100; ++i) body->data[i] = uint8_t('A' + i % 26);
        body->usedSize = 100;
        int32_t headers = ScriptMap({{c.key, c.value}, {"Cookie", "k=v"}});
        Number("http_request", {Text(server.Url("/echo").c_str()), Text("POST"), RValue(double(headers)),
                                RValue(double(buffer))});
        std::vector<Event> events = Finals(1);
        ASSERT_EQ(events.size(), 1u) << c.key;
        EXPECT_EQ(events[0]["result"], "POST ABCDEFGHIJ") << c.key;
        EXPECT_EQ(server.Requests().back().Header("Content-Length"), c.sentHeader) << c.key;
        EXPECT_EQ(server.Requests().back().Header("Cookie"), "k=v") << c.key;
        Buffer_Delete(buffer);
    }
}

// An https server on 127.0.0.1 whose certificate it signed itself: it
// answers "ok" to whoever completes the handshake with it.
class SelfSignedTlsServer {
public:
    SelfSignedTlsServer() {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* certificate = X509_new();
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                                   -1, -1, 0);
        X509_set_issuer_name(certificate, name);
        X509_sign(certificate, key, EVP_sha256());
        m_context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(m_context, certificate);
        SSL_CTX_use_PrivateKey(m_context, key);
        X509_free(certificate);
        EVP_PKEY_free(key);
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_listener, 4);
        socklen_t length = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            int connection = accept(m_listener, nullptr, nullptr);
            if (connection < 0) return;
            SSL* tls = SSL_new(m_context);
            SSL_set_fd(tls, connection);
            if (SSL_accept(tls) == 1) {
                char request[4096];
                SSL_read(tls, request, sizeof request);
                const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
                SSL_write(tls, answer, int(sizeof answer - 1));
                SSL_shutdown(tls);
            }
            SSL_free(tls);
            close(connection);
        });
    }
    ~SelfSignedTlsServer() {
        shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        close(m_listener);
        SSL_CTX_free(m_context);
    }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/"; }

private:
    SSL_CTX* m_context = nullptr;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

TEST_F(HttpTest, AnHttpsServerMustProveItselfWithATrustedCertificate) {
    SelfSignedTlsServer server;
    Number("http_get", {Text(server.Url().c_str())});
    std::vector<Event> events = Finals(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["status"], "-1");
    EXPECT_EQ(events[0]["result"], "");
    bool named = false;
    for (const std::string& line : Console())
        named = named || (line.rfind("HttpError:HttpSendRequest: ", 0) == 0 && line.find("certificate") != std::string::npos);
    EXPECT_TRUE(named) << "the failure names the certificate";
}

// A body over the cap fails whether its length was announced or only
// counted as it came; one of exactly the cap's size arrives whole.
TEST_F(HttpTest, ABodyOverTheCapFailsWithItsStatus) {
    LoopbackHttpServer server(Serve);
    // Over the first of the chunked body's pieces, so a part of it has come when it fails.
    Http_SetMaxResponse(10000);
    struct Case {
        const char* path;
        const char* status;
    } cases[] = {
        {"/sized/10001", "-1"},  // announced one byte over
        {"/big", "-1"},          // chunked, 300000 bytes, no length announced
        {"/sized/10000", "0"},
    };
    for (const Case& c : cases) {
        g_events.clear();
        Console().clear();
        Number("http_get", {Text(server.Url(c.path).c_str())});
        int buffer = Buffer_Create(1, BUFFER_TYPE_GROW, 1);
        double buffered = Number("http_request", {Text(server.Url(c.path).c_str()), Text("GET"), RValue(-1.0),
                                           RValue(double(buffer))});
        EXPECT_GE(buffered, 0) << c.path;
        std::vector<Event> events = Finals(2);
        ASSERT_EQ(events.size(), 2u) << c.path;
        for (const Event& event : events) {
            EXPECT_EQ(event["status"], c.status) << c.path;
            EXPECT_EQ(event["http_status"], "200") << c.path;
        }
        if (std::string(c.status) == "0") {
            for (const Event& event : events) {
                if (std::stod(event["id"]) != buffered) {
                    EXPECT_EQ(event["result"], Repeat(10000));
                }
            }
        } else {
            EXPECT_TRUE(ConsoleHas("HttpError:InternetReadFile: the response is larger than 10000 bytes")) << c.path;
            // Nothing of what came before the failure: no text, no bytes in the buffer.
            for (const Event& event : events)
                EXPECT_EQ(event["result"], std::stod(event["id"]) == buffered ? "0" : "") << c.path;
        }
        Buffer_Delete(buffer);
    }
}

// A server that sends a byte now and then never lets the idle timer run out;
// the whole-transfer limit ends the request all the same.
TEST_F(HttpTest, ASlowlyDribblingServerHitsTheOverallLimit) {
    LoopbackHttpServer server(Serve);
    Http_SetTimeouts({5000, 20000, 1500});
    auto started = std::chrono::steady_clock::now();
    Number("http_get", {Text(server.Url("/dribble").c_str())});
    std::vector<Event> events = Finals(1);
    ASSERT_EQ(events.size(), 1u) << "the request ended";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(50));
    EXPECT_EQ(events[0]["status"], "-1");
    // Whether the headers came before the limit depends on how busy the
    // machine is; the reason is the limit either way.
    bool named = false;
    for (const std::string& line : Console())
        named = named || (line.rfind("HttpError:", 0) == 0 &&
                          line.find("the transfer took longer than 1500 milliseconds") != std::string::npos);
    EXPECT_TRUE(named);
    EXPECT_EQ(Http_RunningWorkers(), 0);
}

// A CR or LF in the method or in a header's name or value would end a line
// of the request and start one of the script's making: no such request is
// made, and nothing of it reaches the server.
TEST_F(HttpTest, LineBreaksInTheMethodOrHeadersAreRefused) {
    LoopbackHttpServer server(Serve);
    const std::string url = server.Url("/echo");
    struct Case {
        const char* method;
        FakeMaps::Entries headers;
    } cases[] = {
        {"POST\r\nX-Injected: yes", {}},
        {"GET /other HTTP/1.1\nX-Injected: yes\n", {}},
        {"GET\r", {}},
        {"GE T", {}},
        {"", {}},
        {"GET", {{"X-A\r\nX-Injected", "yes"}}},
        {"GET", {{"X-A", "v\r\nX-Injected: yes"}}},
        {"GET", {{"X-A", "v\nX-Injected: yes"}}},
        {"GET", {{"X-A", "v\rX-Injected: yes"}}},
        {"GET", {{"X-Fine", "1"}, {"Content-Length", "0\r\n\r\nGET /smuggled HTTP/1.1"}}},
    };
    for (const Case& c : cases) {
        int32_t headers = ScriptMap(c.headers);
        EXPECT_EQ(Number("http_request", {Text(url.c_str()), Text(c.method), RValue(double(headers)), Text("body")}), -1)
            << c.method;
    }
    EXPECT_EQ(AsyncRequests_Count(), 0);
    // Past the builtin, the transfer itself refuses such a method.
    auto failedOrNot = [](HTTP_REQ_CONTEXT* context, void*, int32_t* mapIndex) {
        bool failed = static_cast<HTTP_REQ_CONTEXT_WIN32*>(context)->errorText != nullptr;
        const AsyncMapEntry entries[] = {{"status", failed ? -1.0 : 0.0, nullptr}, {"result", 0, ""}};
        *mapIndex = g_AsyncMapServices.create(entries, 2);
        return int32_t(62);
    };
    EXPECT_GE(Http_Request(url.c_str(), "GET\r\nX-Injected: yes", "", nullptr, 0, failedOrNot, nullptr, nullptr, false), 0);
    // A request written properly goes out, and is all the server ever saw.
    int32_t fine = ScriptMap({{"X-Fine", "1"}});
    EXPECT_GE(Number("http_request", {Text(url.c_str()), Text("PUT"), RValue(double(fine)), Text("ok")}), 0);
    std::vector<Event> events = Finals(2);
    ASSERT_EQ(events.size(), 2u);
    std::set<std::string> results;
    for (const Event& event : events) results.insert(event["status"] + " " + event["result"]);
    EXPECT_EQ(results, (std::set<std::string>{"-1 ", "0 PUT ok"}));
    EXPECT_TRUE(ConsoleHas("HttpError:HttpSendRequest: the method is not a single word"));
    std::vector<LoopbackHttpServer::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "PUT");
    EXPECT_EQ(requests[0].Header("X-Injected"), "");
}

}  // namespace
