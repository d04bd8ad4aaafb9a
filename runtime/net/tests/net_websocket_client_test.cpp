// Our WebSocket client against a server in another process (the Python peer
// beside these tests): ws, and wss whose server certificate is refused until
// the test trusts it and then only for the name it carries.
#include <gtest/gtest.h>

#include <thread>

#include "runtime/io/buffer_table.h"
#include "runtime/net/net_socket.h"
#include "runtime/net/net_table.h"
#include "runtime/net/net_tls.h"
#include "runtime/net/tests/net_peer_support.h"
#include "runtime/net/tests/net_test_support.h"

namespace {

class WebSocketClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PythonAvailable()) GTEST_SKIP() << "python3 is not installed";
        m_console = g_pDebugConsole;
        g_pDebugConsole = &m_recording;
        InitNetworkFunctions();
        DeliveredEvents().clear();
        m_dir = std::filesystem::temp_directory_path() / ("net_ws_client_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir);
        m_savedCaFile = Net_TlsSettings().caFile;
        // The trust store is the test's alone.
        if (const char* named = std::getenv("ORVENA_TLS_CA_FILE")) m_savedCaEnvironment = named;
        unsetenv("ORVENA_TLS_CA_FILE");
    }
    void TearDown() override {
        if (!m_console) return;
        Network_Shutdown();
        DeliverNetworkEvents();
        g_pDebugConsole = m_console;
        Buffer_FreeAll();
        Net_TlsSettings().caFile = m_savedCaFile;
        if (!m_savedCaEnvironment.empty()) setenv("ORVENA_TLS_CA_FILE", m_savedCaEnvironment.c_str(), 1);
        g_network_async_connect = false;
        std::filesystem::remove_all(m_dir);
    }
    // A raw WebSocket socket of the kind, connecting asynchronously to the text.
    int32_t Connect(int32_t kind, const std::string& url, const std::string& protocol = "") {
        const int32_t id = AllocSocket();
        qvSocket* socket = new qvSocket(kind);
        SocketTable()[id].socket = socket;
        socket->id = id;
        socket->raw = true;
        socket->webSocketProtocol = protocol;
        socket->AllocReceiveBuffer(65536);
        g_network_async_connect = true;
        EXPECT_EQ(socket->ConnectWrap(url.c_str(), 0, false), 0) << url;
        g_network_async_connect = false;
        return id;
    }
    template <typename Check>
    int StepUntil(Check check) {
        for (int i = 0; i < 20000; ++i) {
            Network_Update();
            DeliverNetworkEvents();
            for (size_t e = 0; e < DeliveredEvents().size(); ++e)
                if (check(DeliveredEvents()[e])) return int(e);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1;
    }
    // The connect's one type 4 event: its "succeeded".
    std::string ConnectResult(int32_t id) {
        const int at = StepUntil(
            [id](const NetEvent& e) { return e.at("type") == "4" && e.at("socket") == std::to_string(id); });
        return at < 0 ? "<none>" : DeliveredEvents()[size_t(at)].at("succeeded");
    }
    // Sends one message and waits for the answer of the same socket.
    std::string RoundTrip(int32_t id, const std::string& message, bool text, std::string* kind = nullptr) {
        const size_t before = DeliveredEvents().size();
        qvSocket* socket = SocketTable()[id].socket;
        EXPECT_EQ(socket->SendWebSocket(message.data(), int(message.size()), false, text),
                  int(message.size()));
        const int at = StepUntil(
            [&](const NetEvent& e) { return &e >= &DeliveredEvents()[before] && e.at("type") == "3"; });
        if (at < 0) return "<none>";
        const NetEvent& e = DeliveredEvents()[size_t(at)];
        EXPECT_EQ(e.at("size"), std::to_string(e.at("bytes").size()));
        if (kind) *kind = e.at("message_type");
        return e.at("bytes");
    }
    std::string Path(const char* name) const { return (m_dir / name).string(); }

    std::filesystem::path m_dir;
    tagIConsole* m_console = nullptr;
    RecordingConsole m_recording;
    std::string m_savedCaFile, m_savedCaEnvironment;
};

TEST_F(WebSocketClientTest, MessagesOfEveryKindAndSizeGoBothWaysWithAPythonServer) {
    ChildProcess peer;
    const int port = StartWebSocketPeer(peer, m_dir);
    ASSERT_GT(port, 0);
    const int32_t id = Connect(eSocketType_ws, "ws://127.0.0.1:" + std::to_string(port) + "/echo", "game.v1");
    ASSERT_EQ(ConnectResult(id), "1") << m_recording.All();
    const struct {
        std::string message;
        bool text;
    } cases[] = {
        {"hello", true},
        {std::string("\0binary\xff", 8), false},
        {std::string(200, 't'), true},        // a 16-bit length
        {std::string(70000, '\x7f'), false},  // a 64-bit length, answered in two fragments
    };
    for (const auto& c : cases) {
        std::string kind;
        EXPECT_EQ(RoundTrip(id, c.message, c.text, &kind), "echo " + c.message) << c.message.size();
        EXPECT_EQ(kind, c.text ? "2" : "1") << c.message.size();
    }
    // Every answer came after a ping, each answered with its payload; every frame of ours was masked.
    EXPECT_EQ(RoundTrip(id, "report", true), "pongs=4 unmasked=0 protocol=game.v1");
}

TEST_F(WebSocketClientTest, SecureConnectionsNeedATrustedCertificateForTheHostName) {
    ASSERT_TRUE(MakeSelfSignedCertificate("localhost", Path("local.pem"), Path("local.key")));
    ASSERT_TRUE(MakeSelfSignedCertificate("other.invalid", Path("other.pem"), Path("other.key")));
    ChildProcess localPeer, otherPeer;
    const int local = StartWebSocketPeer(localPeer, m_dir, Path("local.pem"), Path("local.key"));
    const int other = StartWebSocketPeer(otherPeer, m_dir, Path("other.pem"), Path("other.key"));
    ASSERT_GT(local, 0);
    ASSERT_GT(other, 0);
    const std::string bothCertificates = Path("trusted.pem");
    {
        std::ofstream both(bothCertificates);
        both << std::ifstream(Path("local.pem")).rdbuf() << std::ifstream(Path("other.pem")).rdbuf();
    }
    const struct {
        int32_t kind;
        std::string url;
        std::string caFile;
        const char* succeeded;
        const char* logged;  // a line the connect writes
    } cases[] = {
        // The system's store alone does not know the certificate.
        {eSocketType_wss, "wss://localhost:" + std::to_string(local), "", "0",
         "WebSocket connection failed (certificate refused: self-signed certificate)"},
        {eSocketType_wss, "wss://localhost:" + std::to_string(local), bothCertificates, "1", ""},
        // A kind-7 socket given ws:// still speaks TLS.
        {eSocketType_wss, "ws://localhost:" + std::to_string(local), bothCertificates, "1",
         "upgrading to wss://"},
        {eSocketType_ws, "wss://localhost:" + std::to_string(local), bothCertificates, "1", ""},
        // Trusted, but issued to another name, or reached by an address it does not carry.
        {eSocketType_wss, "wss://localhost:" + std::to_string(other), bothCertificates, "0",
         "WebSocket connection failed (certificate refused: hostname mismatch)"},
        {eSocketType_wss, "wss://127.0.0.1:" + std::to_string(local), bothCertificates, "0",
         "WebSocket connection failed (certificate refused: IP address mismatch)"},
        // Plain WebSocket to a TLS server fails instead of hanging.
        {eSocketType_ws, "ws://localhost:" + std::to_string(local), bothCertificates, "0",
         "WebSocket connection failed"},
    };
    for (const auto& c : cases) {
        m_recording.lines.clear();
        Net_TlsSettings().caFile = c.caFile;
        const int32_t id = Connect(c.kind, c.url);
        const std::string result = ConnectResult(id);
        EXPECT_EQ(result, c.succeeded) << c.url << "\n" << m_recording.All();
        if (*c.logged) {
            EXPECT_TRUE(m_recording.Contains(c.logged)) << c.url << "\n" << m_recording.All();
        }
        if (result == "1") {
            EXPECT_FALSE(m_recording.Contains("failed")) << c.url << "\n" << m_recording.All();
            std::string kind;
            EXPECT_EQ(RoundTrip(id, "over tls", true, &kind), "echo over tls") << c.url;
            EXPECT_EQ(RoundTrip(id, std::string(70000, 'b'), false), "echo " + std::string(70000, 'b'))
                << c.url;
        }
        FreeSocket(id);
        DeliveredEvents().clear();
    }
}

}  // namespace
