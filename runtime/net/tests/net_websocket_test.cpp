// WebSocket as our kind-6 servers speak it: the frames we write, the frames
// clients send (fragments, pings, lengths past the cap, random bytes), the
// upgrade, and a server in this process against a plain blocking peer.
#include <gtest/gtest.h>

#include <poll.h>

#include <random>
#include <thread>

#include "runtime/core/error_report.h"
#include "runtime/io/buffer_table.h"
#include "runtime/net/net_server.h"
#include "runtime/net/net_socket.h"
#include "runtime/net/net_table.h"
#include "runtime/net/net_websocket.h"
#include "runtime/net/net_websocket_client.h"
#include "runtime/net/tests/net_test_support.h"

namespace {

// Stops at the end of the vector when count is larger, so a short frame gives a short text and a
// failed comparison rather than a read past the end. The four-byte piece holds two digits and the
// terminator.
std::string Hex(const std::vector<uint8_t>& bytes, size_t count) {
    std::string out;
    char piece[4];
    for (size_t i = 0; i < count && i < bytes.size(); ++i) {
        std::snprintf(piece, sizeof piece, "%02x", bytes[i]);
        out += piece;
    }
    return out;
}

// The lengths sit on both sides of each change of header form: up to 125 the second byte is the
// length itself, 126 to 65535 put 7e there and two length bytes after it, and from 65536 on it is
// 7f with eight. So 126 reads 82 7e 00 7e. The first byte is 82 for binary and 81 for text, both
// final.
TEST(WebSocketFrame, HeaderSizesFollowThePayloadLength) {
    const struct {
        uint64_t length;
        bool text;
        std::string header;
    } cases[] = {
        {125, false, "827d"},         {126, false, "827e007e"},         {65535, false, "827effff"},
        {65536, false, "827f0000000000010000"}, {0, true, "8100"},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> payload(size_t(c.length), 'p');
        uint64_t capacity = 0;
        // With no buffer the call returns false but still reports the size needed, which the
        // second call then uses. The header is written here as hex, two digits a byte: for 126
        // bytes of payload that is 8 / 2 + 126 = 130.
        EXPECT_FALSE(WriteWebSocketFrame(nullptr, &capacity, payload.data(), c.length, c.text));
        EXPECT_EQ(capacity, c.header.size() / 2 + c.length);
        std::vector<uint8_t> frame(static_cast<size_t>(capacity));
        ASSERT_TRUE(WriteWebSocketFrame(frame.data(), &capacity, payload.data(), c.length, c.text));
        EXPECT_EQ(Hex(frame, c.header.size() / 2), c.header) << c.length;
        EXPECT_EQ(capacity, frame.size());
    }
}

// A client's frame: masked, with the given first byte.
std::vector<uint8_t> ClientFrame(uint8_t first, const std::string& payload) {
    // Knows the one-byte and the 16-bit length forms only, so a payload must stay below 65536
    // bytes; a larger one would lose its upper length bits. The fixed mask keeps the frames the
    // same on each run.
    std::vector<uint8_t> out = {first};
    const uint8_t mask[4] = {0x11, 0x22, 0x33, 0x44};
    if (payload.size() <= 125) {
        out.push_back(uint8_t(0x80 | payload.size()));
    } else {
        out.push_back(0x80 | 126);
        // Length in network order, high byte first: 400 bytes become 01 90.
        out.push_back(uint8_t(payload.size() >> 8));
        out.push_back(uint8_t(payload.size()));
    }
    out.insert(out.end(), mask, mask + 4);
    // The four mask bytes repeat over the payload, starting again at its first byte in each frame.
    for (size_t i = 0; i < payload.size(); ++i) out.push_back(uint8_t(payload[i]) ^ mask[i & 3]);
    return out;
}

TEST(WebSocketDecoder, FragmentsJoinPingsAreAnsweredAndLengthsAreCapped) {
    WebSocketDecoder decoder;
    std::vector<uint8_t> bytes;
    // One text message in three fragments (01 opens it, 00 continues, 80 ends it) with a whole
    // ping, 89, between the first two, then a complete binary message, 82. The ping must neither
    // end the gathering nor add its payload to the text.
    for (const auto& frame : {ClientFrame(0x01, "one "), ClientFrame(0x89, "are you there"), ClientFrame(0x00, "two "),
                              ClientFrame(0x80, "three"), ClientFrame(0x82, "next")})
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    // Fed a byte at a time, nothing is whole before its last byte.
    std::vector<std::string> messages;
    for (uint8_t b : bytes) {
        decoder.Feed(&b, 1);
        // One byte can complete at most one frame here, but Next is called until it has no further
        // message, as a caller fed larger pieces must do.
        while (decoder.Next(1000) == WsDecode::Message)
            messages.push_back(std::string(decoder.message.begin(), decoder.message.end()) + (decoder.text ? "/t" : "/b"));
    }
    // The continuation frames carry no kind of their own, so the joined message is text because
    // its first fragment was.
    EXPECT_EQ(messages, (std::vector<std::string>{"one two three/t", "next/b"}));
    // The pong: final, opcode 10, unmasked, the ping's payload.
    ASSERT_EQ(decoder.replies.size(), 2u + 13u);
    EXPECT_EQ(decoder.replies[0], 0x8A);
    EXPECT_EQ(std::string(decoder.replies.begin() + 2, decoder.replies.end()), "are you there");

    // FF is the mask bit with 127, the mark of a 64-bit length, and 80 is the top byte of that
    // length. Neither mask nor payload follows, so the refusal has to come from the declared
    // length alone, before anything is gathered or allocated for it.
    const uint8_t huge[] = {0x82, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};  // 2^63 bytes declared
    WebSocketDecoder capped;
    capped.Feed(huge, sizeof huge);
    EXPECT_EQ(capped.Next(1 << 20), WsDecode::Bad);
    // Fragments past the cap together are refused as well.
    WebSocketDecoder gathered;
    // Each fragment of 400 bytes is under the cap of 1000, and so are two together at 800; the
    // third brings 1200. None of them has the final bit, so the sum must be checked while
    // gathering and not when the message ends.
    for (int i = 0; i < 3; ++i) {
        const auto frame = ClientFrame(i == 0 ? 0x02 : 0x00, std::string(400, 'g'));
        gathered.Feed(frame.data(), frame.size());
    }
    EXPECT_EQ(gathered.Next(1000), WsDecode::Bad);
    // A close frame's payload starts with its code, high byte first: 03 e9 is 3 * 256 + 233 =
    // 1001. The length is given to the string explicitly, as for the other binary payloads.
    const auto close = ClientFrame(0x88, std::string("\x03\xe9", 2));
    WebSocketDecoder closing;
    closing.Feed(close.data(), close.size());
    EXPECT_EQ(closing.Next(1000), WsDecode::Closed);
    EXPECT_EQ(closing.closeCode, 1001);
}

TEST(WebSocketDecoder, RandomBytesStayWithinTheCap) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(99);
    for (int round = 0; round < 5000; ++round) {
        WebSocketDecoder decoder;
        std::vector<uint8_t> bytes(random() % 200);
        for (uint8_t& b : bytes) b = uint8_t(random());
        decoder.Feed(bytes.data(), bytes.size());
        // Bounds the calls for one input; the loop normally ends sooner, when Next returns
        // anything but a message.
        for (int i = 0; i < 50; ++i) {
            const WsDecode result = decoder.Next(64);
            if (result != WsDecode::Message) break;
            ASSERT_LE(decoder.message.size(), 64u);
        }
        // What the decoder still holds undecoded can't exceed what it was fed, and the fragments
        // it has gathered obey the same cap of 64 as a finished message.
        ASSERT_LE(decoder.leftover.size(), bytes.size());
        ASSERT_LE(decoder.gathered.size(), 64u);
    }
}

TEST(WebSocketUpgrade, HeaderNamesAreReadExactly) {
    // The sample key and answer of RFC 6455, used again by the requests below and by the server
    // tests.
    EXPECT_EQ(WebSocket_AcceptKey("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    // Connection is a list here, and Upgrade has to be found as one of its entries.
    const WebSocketUpgrade good = WebSocket_Upgrade(
        "GET /chat HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: keep-alive, Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
    EXPECT_TRUE(good.ok);
    EXPECT_EQ(good.answer,
              "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
    // The reasons also fix which fault is named when there are several. In the first request the
    // lower-case names count as absent, and of the missing headers the key is reported. A wrong
    // Upgrade or Connection value is reported ahead of a missing key, as the third and fourth
    // requests show.
    const struct {
        const char* request;
        const char* reason;
    } refused[] = {
        {"GET / HTTP/1.1\r\nupgrade: websocket\r\nconnection: Upgrade\r\nsec-websocket-key: abc\r\n\r\n",
         "'Sec-WebSocket-Key' was not sent"},
        {"POST / HTTP/1.1\r\n\r\n", "first packet isn't a HTTP request"},
        {"GET / HTTP/1.1\r\nUpgrade: h2c\r\n\r\n", "'Upgrade' is not 'websocket'"},
        {"GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: close\r\n\r\n", "'Connection' does not contain 'Upgrade'"},
        {"GET / HTTP/1.1\r\nUpgrade: websocket\r\nSec-WebSocket-Key: abc\r\n\r\n", "'Connection' was not sent"},
    };
    for (const auto& c : refused) {
        const WebSocketUpgrade result = WebSocket_Upgrade(c.request);
        EXPECT_FALSE(result.ok) << c.request;
        EXPECT_EQ(result.reason, c.reason) << c.request;
    }
}

TEST(WebSocketURL, AddressesAreReadAsTheyAreWritten) {
    const struct {
        const char* text;
        bool ok, secure;
        const char* host;
        int port;
        const char* path;
    } cases[] = {
        {"ws://example:8080/chat?x=1", true, false, "example", 8080, "/chat?x=1"},
        {"wss://example", true, true, "example", 443, "/"},
        {"example:9000", true, false, "example", 9000, "/"},
        {"ws:///host/p", true, false, "host", 80, "/p"},
        {"http://example/", false, false, "", 0, ""},
        {"ws://", false, false, "", 0, ""},
        {"ws://host:", false, false, "", 0, ""},
        {"ws://host:70000", false, false, "", 0, ""},
        {"ws://host:80x", false, false, "", 0, ""},
        {"ws://host?x", true, false, "host?x", 80, "/"},
    };
    for (const auto& c : cases) {
        WebSocketURL url;
        ASSERT_EQ(ParseWebSocketURL(c.text, false, &url), c.ok) << c.text;
        // A refused text promises nothing about the contents of url, so they are not compared.
        if (!c.ok) continue;
        EXPECT_EQ(url.secure, c.secure) << c.text;
        EXPECT_EQ(url.host, c.host) << c.text;
        EXPECT_EQ(url.port, c.port) << c.text;
        EXPECT_EQ(url.path, c.path) << c.text;
    }
}

// ---- A kind-6 server in this process ------------------------------------------------------

class WebSocketServerTest : public ::testing::Test {
protected:
    // Debug output is dropped for the length of the test and the earlier sink is kept for
    // TearDown. The delivered events are a list shared by all tests, so each starts by emptying
    // it.
    void SetUp() override {
        m_sink = Debug_SetOutputSink([](const char*) {});
        InitNetworkFunctions();
        DeliveredEvents().clear();
    }
    // Shutdown comes first, and the events it may leave are delivered here so that none reach the
    // next test. The sink goes back only after that, which keeps their output silent too.
    void TearDown() override {
        Network_Shutdown();
        DeliverNetworkEvents();
        for (int handle : m_peers) ::close(handle);
        Debug_SetOutputSink(m_sink);
        Buffer_FreeAll();
    }
    // Returns the table slot, which connect events carry as "id". A raw server delivers messages
    // as they are; otherwise the client must pass the greeting and login first.
    int32_t StartServer(bool raw) {
        const int32_t slot = AllocSocket();
        qvServer* server = new qvServer(raw);
        SocketTable()[slot].server = server;
        sockaddr_in6 loopback{};
        // The IPv4 loopback written as a mapped IPv6 address, so that peers reach the server
        // through 127.0.0.1. The system picks the port, and BoundPort tells which.
        inet_pton(AF_INET6, "::ffff:127.0.0.1", &loopback.sin6_addr);
        EXPECT_EQ(server->Open(eSocketType_ws, 0, 4, false, &loopback), 0);
        server->SetId(slot);
        m_port = server->BoundPort();
        return slot;
    }
    // Needs StartServer first, for the port. TearDown closes the handle, so a test that wants to
    // leave early shuts the connection down instead of closing it.
    int Peer() {
        const int handle = ConnectLoopback(m_port);
        m_peers.push_back(handle);
        return handle;
    }
    // Looks through all events since the last clear on each step, so one delivered before the call
    // matches at once. Returns the index of the first match, or -1 after 4000 steps of at least a
    // millisecond.
    template <typename Check>
    int StepUntil(Check check) {
        for (int i = 0; i < 4000; ++i) {
            Network_Update();
            DeliverNetworkEvents();
            for (size_t e = 0; e < DeliveredEvents().size(); ++e)
                if (check(DeliveredEvents()[e])) return int(e);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1;
    }
    // For moments with no event to wait for, such as accepting a connection or showing that
    // nothing is delivered.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            Network_Update();
            DeliverNetworkEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static void SendFrame(int peer, uint8_t first, const std::string& payload) {
        const auto frame = ClientFrame(first, payload);
        SendAll(peer, std::string(frame.begin(), frame.end()));
    }
    // One unmasked server frame's payload (short frames only).
    static std::string ServerMessage(int peer, uint8_t* first = nullptr) {
        const std::string header = ReceiveBytes(peer, 2);
        if (header.size() < 2) return "<closed>";
        if (first) *first = uint8_t(header[0]);
        // The top bit of this byte is the mask flag, not part of the length. A value of 126 means
        // two more bytes hold it: 7e 00 c8 is a payload of 200.
        size_t length = uint8_t(header[1]) & 0x7F;
        if (length == 126) {
            const std::string more = ReceiveBytes(peer, 2);
            length = size_t(uint8_t(more[0])) << 8 | uint8_t(more[1]);
        }
        return ReceiveBytes(peer, length);
    }
    std::string Upgrade(int peer) {
        SendAll(peer, "GET /game HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        // The server answers from its step.
        for (int i = 0; i < 4000; ++i) {
            // Server and peer share this thread. A blocking read before the server has stepped
            // would wait for an answer nobody is writing, so step until the handle is readable.
            Steps(1);
            pollfd ready{peer, POLLIN, 0};
            if (::poll(&ready, 1, 0) > 0) break;
        }
        std::string answer;
        // Read byte by byte to stop exactly at the blank line: the greeting frame may already be
        // behind it and has to stay in the socket for ServerMessage.
        while (answer.find("\r\n\r\n") == std::string::npos) {
            const std::string byte = ReceiveBytes(peer, 1);
            if (byte.empty()) break;
            answer += byte;
        }
        return answer;
    }
    int m_port = 0;
    std::vector<int> m_peers;
    DebugOutputSink m_sink;
};

// The order of reads matters, since the peer sees one stream: the upgrade answer, the greeting,
// the 12-byte reply to the login, the pong, and last the reply packet.
TEST_F(WebSocketServerTest, UpgradeLoginAndPacketsInBinaryMessages) {
    const int32_t server = StartServer(false);
    const int peer = Peer();
    Steps(3);
    const std::string answer = Upgrade(peer);
    Steps(3);
    EXPECT_NE(answer.find("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"), std::string::npos) << answer;
    uint8_t first = 0;
    EXPECT_EQ(ServerMessage(peer, &first), std::string(NetWire::kGreeting, sizeof NetWire::kGreeting));
    EXPECT_EQ(first, 0x82);
    // Three words, low byte first, and four zero bytes. The third word is the packet's whole
    // length: 16 goes out as 10 00 00 00.
    std::string login(16, '\0');
    const uint32_t words[3] = {NetWire::kConnectorProof1, NetWire::kConnectorProof2, 16};
    for (int w = 0; w < 3; ++w)
        for (int b = 0; b < 4; ++b) login[size_t(w * 4 + b)] = char(words[w] >> (8 * b));
    SendFrame(peer, 0x82, login);
    ASSERT_GE(StepUntil([](const NetEvent& e) { return e.at("type") == "1"; }), 0);
    EXPECT_EQ(ServerMessage(peer).size(), 12u);
    EXPECT_EQ(DeliveredEvents().back().at("id"), std::to_string(server));
    // A ping between two packets; the packets arrive with message_type 1.
    SendFrame(peer, 0x82, Framed("over websocket"));
    SendFrame(peer, 0x89, "ping!");
    SendFrame(peer, 0x82, Framed("after the ping"));
    // Not all events have "bytes", and at() throws on a missing key, hence the count first.
    ASSERT_GE(StepUntil([](const NetEvent& e) { return e.count("bytes") && e.at("bytes") == "after the ping"; }), 0);
    std::vector<std::string> data;
    for (const NetEvent& e : DeliveredEvents())
        if (e.at("type") == "3") {
            data.push_back(e.at("bytes"));
            EXPECT_EQ(e.at("message_type"), "1");
        }
    EXPECT_EQ(data, (std::vector<std::string>{"over websocket", "after the ping"}));
    EXPECT_EQ(ServerMessage(peer, &first), "ping!");
    // 8A is a final pong. The ping itself gave no event, as the list of data above shows.
    EXPECT_EQ(first, 0x8A);
    // Our packet back: one binary frame holding the header and payload.
    const int32_t client = std::stoi(DeliveredEvents()[0].at("socket"));
    // With true as third argument the packet header goes in front of the payload, yet the result
    // counts only the five bytes handed in.
    EXPECT_EQ(SocketTable()[client].socket->SendWebSocket("reply", 5, true, false), 5);
    EXPECT_EQ(ServerMessage(peer, &first), Framed("reply"));
}

TEST_F(WebSocketServerTest, ARawServerDeliversTextAndBinaryMessagesWithTheirKind) {
    StartServer(true);
    const int peer = Peer();
    Steps(3);
    Upgrade(peer);
    // No login is sent here: a raw server reports the connection once the upgrade is done.
    ASSERT_GE(StepUntil([](const NetEvent& e) { return e.at("type") == "1"; }), 0);
    SendFrame(peer, 0x01, "hel");
    SendFrame(peer, 0x80, "lo");
    SendFrame(peer, 0x82, std::string("\x00\x01\x02", 3));
    // The binary message was sent last, so once it is here the text before it has been delivered
    // as well.
    ASSERT_GE(StepUntil([](const NetEvent& e) { return e.at("type") == "3" && e.at("message_type") == "1"; }), 0);
    std::vector<std::string> got;
    for (const NetEvent& e : DeliveredEvents())
        if (e.at("type") == "3") got.push_back(e.at("message_type") + ":" + e.at("bytes"));
    // Kind 2 is text and 1 is binary. The two fragments give a single event. The length 5 covers
    // "1:" and three bytes, the first of them zero.
    EXPECT_EQ(got, (std::vector<std::string>{"2:hello", std::string("1:\x00\x01\x02", 5)}));
    const int32_t client = std::stoi(DeliveredEvents()[0].at("socket"));
    EXPECT_EQ(SocketTable()[client].socket->SendWebSocket("text back", 9, false, true), 9);
    uint8_t first = 0;
    EXPECT_EQ(ServerMessage(peer, &first), "text back");
    EXPECT_EQ(first, 0x81);
}

TEST_F(WebSocketServerTest, LeavingBeforeTheUpgradeGivesADisconnectWithoutAConnect) {
    StartServer(false);
    const int leaving = Peer();
    Steps(3);
    // The request stops in the middle of a header name, so the server is still waiting for the
    // rest when the peer leaves.
    SendAll(leaving, "GET / HTTP/1.1\r\nUpgr");
    Steps(3);
    ::shutdown(leaving, SHUT_RDWR);
    ASSERT_GE(StepUntil([](const NetEvent& e) { return e.at("type") == "2"; }), 0);
    EXPECT_EQ(DeliveredEvents().size(), 1u);
    // A lower-case request is refused without any event.
    const int lower = Peer();
    Steps(3);
    SendAll(lower, "GET / HTTP/1.1\r\nupgrade: websocket\r\nconnection: Upgrade\r\nsec-websocket-key: abc\r\n\r\n");
    Steps(10);
    // An empty read means that the server closed the connection without an HTTP answer. The count
    // below is still the one disconnect of the first peer.
    EXPECT_EQ(ReceiveBytes(lower, 1), "");
    EXPECT_EQ(DeliveredEvents().size(), 1u);
    // A frame declaring 2^63 bytes after a good upgrade closes the client.
    const int huge = Peer();
    Steps(3);
    Upgrade(huge);
    // The same declared length as in the decoder test, now with a mask so that the frame header is
    // complete. It is sent by its size because it contains zero bytes.
    const char frame[] = {char(0x82), char(0xFF), char(0x80), 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
    SendAll(huge, std::string(frame, sizeof frame));
    ASSERT_GE(StepUntil([](const NetEvent& e) { return e.at("type") == "2"; }), 0);
    EXPECT_EQ(ServerMessage(huge).size(), 18u);  // the greeting came before
    EXPECT_EQ(ServerMessage(huge), "<closed>");
}

// Our own client against our own server: the handshake inside WebSocket
// messages, then packets and text both ways.
TEST_F(WebSocketServerTest, OurClientTalksToOurServer) {
    const int32_t server = StartServer(false);
    const int32_t id = AllocSocket();
    qvSocket* socket = new qvSocket(eSocketType_ws);
    SocketTable()[id].socket = socket;
    socket->id = id;
    socket->AllocReceiveBuffer(65536);
    // The connect must return before the handshake is done: the server runs in this thread and
    // answers only when StepUntil steps it. The flag is global, so it is set back right after the
    // call.
    g_network_async_connect = true;
    const std::string url = "ws://127.0.0.1:" + std::to_string(m_port) + "/game";
    ASSERT_EQ(socket->ConnectWrap(url.c_str(), 0, true), 0);
    g_network_async_connect = false;
    ASSERT_GE(StepUntil([](const NetEvent& e) { return e.at("type") == "4"; }), 0);
    // Type 4 is the client's own result, while type 1 comes from the server once the login has
    // passed. Its "socket" is the slot of the accepted end, a different one from the client's.
    const int connected = StepUntil([](const NetEvent& e) { return e.at("type") == "1"; });
    ASSERT_GE(connected, 0);
    for (const NetEvent& e : DeliveredEvents()) {
        if (e.at("type") == "4") {
            EXPECT_EQ(e.at("succeeded"), "1");
        }
    }
    const int32_t accepted = std::stoi(DeliveredEvents()[size_t(connected)].at("socket"));
    ASSERT_NE(accepted, id);
    EXPECT_EQ(socket->SendWebSocket("up", 2, true, false), 2);
    EXPECT_EQ(SocketTable()[accepted].socket->SendWebSocket("down", 4, true, false), 4);
    // In a data event "id" is the slot of the socket that received it, so each direction can be
    // told apart. The type is tested first because the other keys exist only in some events.
    auto arrived = [](int32_t at, const char* bytes) {
        return [at, bytes](const NetEvent& e) {
            return e.at("type") == "3" && e.at("id") == std::to_string(at) && e.at("bytes") == bytes;
        };
    };
    ASSERT_GE(StepUntil(arrived(accepted, "up")), 0);
    ASSERT_GE(StepUntil(arrived(id, "down")), 0);
    for (const NetEvent& e : DeliveredEvents())
        if (e.at("type") == "3") {
            EXPECT_EQ(e.at("message_type"), "1");
        }
    (void)server;
}

}  // namespace
