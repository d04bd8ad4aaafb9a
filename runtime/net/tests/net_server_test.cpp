// A server and sockets of the socket table driven by the networking step in
// this process, against plain blocking peers on 127.0.0.1. The step never
// waits, so each check runs steps until what it waits for has come (with a
// generous bound) instead of sleeping for a guessed time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <thread>

#include "runtime/core/error_report.h"
#include "runtime/core/timing.h"
#include "runtime/io/buffer_table.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/net/net_server.h"
#include "runtime/net/net_socket.h"
#include "runtime/net/net_table.h"
#include "runtime/net/tests/net_test_support.h"

namespace {

std::string Login(uint32_t proof1 = NetWire::kConnectorProof1) {
    std::string out(16, '\0');
    const uint32_t words[4] = {proof1, NetWire::kConnectorProof2, 16, 0};
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b) out[size_t(w * 4 + b)] = char(words[w] >> (8 * b));
    return out;
}

const std::string kGreeting(NetWire::kGreeting, sizeof NetWire::kGreeting);

class NetServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_limits = Net_Limits();
        m_sink = Debug_SetOutputSink([](const char*) {});
        InitNetworkFunctions();
        DeliveredEvents().clear();
    }
    void TearDown() override {
        Network_Shutdown();
        DeliverNetworkEvents();
        for (int handle : m_peers) ::close(handle);
        Net_Limits() = m_limits;
        Timing_SetClock(nullptr);
        g_network_async_connect = false;
        g_network_connect_timeout = 50000;
        Debug_SetOutputSink(m_sink);
        Buffer_FreeAll();
    }

    // A server on a port of the kernel's choosing on loopback; its slot.
    int32_t StartServer(bool raw, int32_t limit) {
        const int32_t slot = AllocSocket();
        qvServer* server = new qvServer(raw);
        SocketTable()[slot].server = server;
        sockaddr_in6 loopback{};
        inet_pton(AF_INET6, "::ffff:127.0.0.1", &loopback.sin6_addr);
        EXPECT_EQ(server->Open(0, 0, limit, false, &loopback), 0);
        server->SetId(slot);
        m_port = server->BoundPort();
        return slot;
    }

    int Peer() {
        const int handle = ConnectLoopback(m_port);
        m_peers.push_back(handle);
        return handle;
    }

    // Runs steps until an event satisfies the check (or a bound passes): its index or -1.
    template <typename Check>
    int StepUntil(Check check, int bound = 4000) {
        for (int i = 0; i < bound; ++i) {
            Network_Update();
            DeliverNetworkEvents();
            for (size_t e = 0; e < DeliveredEvents().size(); ++e)
                if (check(DeliveredEvents()[e])) return int(e);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            Network_Update();
            DeliverNetworkEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static auto Type(int type) {
        return [type](const NetEvent& e) { return e.at("type") == std::to_string(type); };
    }
    int Count(int type) {
        int n = 0;
        for (const NetEvent& e : DeliveredEvents()) n += e.at("type") == std::to_string(type);
        return n;
    }
    // A peer that has logged in; the connect event has been delivered.
    int LoggedInPeer() {
        const int peer = Peer();
        Steps(3);
        EXPECT_EQ(ReceiveBytes(peer, 18), kGreeting);
        SendAll(peer, Login());
        EXPECT_GE(StepUntil(Type(1)), 0);
        EXPECT_EQ(ReceiveBytes(peer, 12).size(), 12u);
        return peer;
    }
    // True when the peer sees its connection closed (after any bytes still waiting).
    static bool PeerClosed(int peer) {
        char c[4096];
        for (;;) {
            const ssize_t r = ::recv(peer, c, sizeof c, 0);
            if (r == 0) return true;
            if (r < 0) return errno == ECONNRESET;
        }
    }

    int m_port = 0;
    std::vector<int> m_peers;
    NetLimits m_limits;
    DebugOutputSink m_sink;
};

TEST_F(NetServerTest, LoginThenPacketsSplitOrJoinedArriveWholeAndInOrder) {
    const int32_t server = StartServer(false, 4);
    const int peer = LoggedInPeer();
    const NetEvent connected = DeliveredEvents().back();
    EXPECT_EQ(connected.at("id"), std::to_string(server));
    EXPECT_EQ(connected.at("ip"), "127.0.0.1");
    const std::string client = connected.at("socket");

    // One packet in three writes.
    const std::string packet = Framed("split in three");
    SendAll(peer, packet.substr(0, 5));
    Steps(5);
    SendAll(peer, packet.substr(5, 10));
    Steps(5);
    EXPECT_EQ(Count(3), 0);
    SendAll(peer, packet.substr(15));
    ASSERT_GE(StepUntil(Type(3)), 0);
    // Two packets in one write.
    SendAll(peer, Framed("first") + Framed(""));
    ASSERT_GE(StepUntil([&](const NetEvent&) { return Count(3) == 3; }), 0);
    Steps(5);
    std::vector<NetEvent> data;
    for (const NetEvent& e : DeliveredEvents())
        if (e.at("type") == "3") data.push_back(e);
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[0].at("bytes"), "split in three");
    EXPECT_EQ(data[0].at("size"), "14");
    EXPECT_EQ(data[0].at("id"), client);
    EXPECT_EQ(data[1].at("bytes"), "first");
    EXPECT_EQ(data[2].at("bytes"), "");
    EXPECT_EQ(data[2].at("size"), "0");
    // The event's buffer was the event's: gone once it was delivered.
    EXPECT_EQ(Buffer_Get(std::stoi(data[0].at("buffer"))), nullptr);

    ::shutdown(peer, SHUT_WR);
    ASSERT_GE(StepUntil(Type(2)), 0);
    EXPECT_EQ(DeliveredEvents().back().at("socket"), client);
    EXPECT_FALSE(SocketTable()[std::stoi(client)].inUse);
}

// The runtime's clock, moved by hand: a login's time runs out exactly.
int64_t g_serverNow = 0;
const TimingClock kServerClock{[] { return g_serverNow; }, [](int64_t) {}};

// Whether the peer's connection is still open: what came is read, nothing
// more waits, and no end was seen.
bool PeerOpen(int peer) {
    char c[4096];
    for (;;) {
        const ssize_t r = ::recv(peer, c, sizeof c, MSG_DONTWAIT);
        if (r <= 0) return r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

TEST_F(NetServerTest, AWrongProofWordOrASilentClientIsClosedWithoutAnEvent) {
    g_serverNow = 1000000;
    Timing_SetClock(&kServerClock);
    StartServer(false, 4);
    const int wrong = Peer();
    Steps(3);
    EXPECT_EQ(ReceiveBytes(wrong, 18), kGreeting);
    SendAll(wrong, Login(0x12345678));
    const int silent = Peer();
    Steps(20);
    EXPECT_TRUE(PeerClosed(wrong));
    // The silent one has the whole login time, and not a microsecond more.
    g_serverNow += Net_Limits().loginTimeout;
    Steps(3);
    EXPECT_TRUE(PeerOpen(silent));
    g_serverNow += 1;
    Steps(3);
    Timing_SetClock(nullptr);
    EXPECT_TRUE(PeerClosed(silent));
    EXPECT_EQ(DeliveredEvents().size(), 0u);
    for (int i = 0; i < kSocketTableSize; ++i) EXPECT_EQ(SocketTable()[i].inUse, i == 0) << i;
}

TEST_F(NetServerTest, BeyondTheClientLimitAClientGetsTheRefusalAndTheOthersGoOn) {
    const int32_t server = StartServer(true, 1);
    const int first = Peer();
    ASSERT_GE(StepUntil(Type(1)), 0);
    const int second = Peer();
    Steps(5);
    EXPECT_EQ(ReceiveBytes(second, 64), "KX:BYE");
    EXPECT_EQ(SocketTable()[server].server->ClientCount(), 1);
    // A raw server's client: every read is one packet, as it came.
    SendAll(first, "raw bytes");
    ASSERT_GE(StepUntil(Type(3)), 0);
    EXPECT_EQ(DeliveredEvents().back().at("bytes"), "raw bytes");
    EXPECT_EQ(Count(1), 1);
}

TEST_F(NetServerTest, ALengthPastTheCapClosesTheClientWithADisconnectEvent) {
    StartServer(false, 4);
    const int peer = LoggedInPeer();
    std::string header = Framed("");
    header[11] = char(0x80);  // 2 GB declared
    SendAll(peer, header + std::string(100, 'x'));
    ASSERT_GE(StepUntil(Type(2)), 0);
    EXPECT_EQ(Count(3), 0);
    EXPECT_TRUE(PeerClosed(peer));
}

TEST_F(NetServerTest, APeerThatNeverReadsIsClosedWhenItsQueuePassesTheBound) {
    Net_Limits().maxSendQueue = 1 << 20;
    StartServer(false, 4);
    const int peer = LoggedInPeer();
    const int32_t client = std::stoi(DeliveredEvents().back().at("socket"));
    qvSocket* socket = SocketTable()[client].socket;
    const std::string payload(64 * 1024, 'p');
    int refusedAt = -1;
    for (int i = 0; i < 400 && refusedAt < 0; ++i)
        if (socket->SendPacket(payload.data(), int(payload.size())) < 0) refusedAt = i;
    ASSERT_GE(refusedAt, 0);
    EXPECT_LE(socket->QueuedBytes(), size_t(1 << 20));
    ASSERT_GE(StepUntil(Type(2)), 0);
    EXPECT_FALSE(SocketTable()[client].inUse);
    (void)peer;
}

TEST_F(NetServerTest, DescriptorsAbove1023Work) {
    Socket_Startup();
    std::vector<int> filler;
    while (filler.empty() || filler.back() < 1100) {
        const int handle = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (handle < 0) GTEST_SKIP() << "the hard limit of open files is below 1100";
        filler.push_back(handle);
    }
    StartServer(false, 4);
    EXPECT_GT(SocketTable()[0].server->Listener()->handle, 1023);
    const int peer = LoggedInPeer();
    SendAll(peer, Framed("high"));
    ASSERT_GE(StepUntil(Type(3)), 0);
    EXPECT_EQ(DeliveredEvents().back().at("bytes"), "high");
    for (int handle : filler) ::close(handle);
}

double Builtin(const char* name, std::vector<RValue> args) {
    RValue result;
    const int index = Code_Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    Builtin_Call(index, result, nullptr, nullptr, int(args.size()), args.data());
    return result.val;
}

// The send builtins never read past a buffer's memory nor use an id that is
// not a socket's: a size above the buffer's, a negative size, an id of 1024
// or more, a free slot and a server's slot all send nothing and answer -1.
TEST_F(NetServerTest, SendBuiltinsRefuseSizesAndIdsOutsideWhatExists) {
    const int32_t server = StartServer(true, 4);
    const int peer = Peer();
    ASSERT_GE(StepUntil(Type(1)), 0);
    const double client = std::stod(DeliveredEvents().back().at("socket"));
    const int buffer = Buffer_Create(8, 0, 1);
    std::memcpy(Buffer_Get(buffer)->data, "12345678", 8);
    const struct {
        double id, size;
    } refused[] = {{client, 9}, {client, -1}, {1024, 4}, {1000, 4}, {double(server), 4}};
    for (const auto& c : refused) {
        EXPECT_EQ(Builtin("network_send_raw", {RValue(c.id), RValue(double(buffer)), RValue(c.size)}), -1) << c.id;
        EXPECT_EQ(Builtin("network_send_packet", {RValue(c.id), RValue(double(buffer)), RValue(c.size)}), -1) << c.id;
    }
    EXPECT_EQ(Builtin("network_send_raw", {RValue(client), RValue(double(buffer)), RValue(8.0)}), 8);
    EXPECT_EQ(ReceiveBytes(peer, 8), "12345678");
    EXPECT_EQ(Builtin("network_connect", {RValue(1024.0), RValue(), RValue(80.0)}), -1);
}

// Resident memory of this process in KiB.
// A thousand connections at once, each sending random bytes instead of a
// login: each is closed without an event, memory stays bounded, and the
// server then serves a proper client.
TEST_F(NetServerTest, AThousandClientsSendingRandomBytesAreClosedAndTheServerGoesOn) {
    Socket_Startup();
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 2200) GTEST_SKIP() << "the limit of open files is below 2200";
    StartServer(false, 1013);
    const long before = ResidentKiB();
    std::mt19937 random(7);
    std::vector<int> peers;
    for (int i = 0; i < 1000; ++i) {
        peers.push_back(Peer());
        ASSERT_GE(peers.back(), 0) << i;
        if (i % 50 == 0) Steps(1);  // the kernel's queue of waiting clients is not endless
    }
    for (int round = 0; round < 200 && SocketTable()[0].server->ClientCount() + 0 < 1000; ++round) Steps(1);
    long peak = ResidentKiB();
    for (int peer : peers) {
        std::string bytes(64, '\0');
        for (char& c : bytes) c = char(random());
        SendAll(peer, bytes);
    }
    for (int round = 0; round < 2000 && SocketTable()[0].server->ClientCount() > 0; ++round) {
        Steps(1);
        peak = std::max(peak, ResidentKiB());
    }
    EXPECT_EQ(SocketTable()[0].server->ClientCount(), 0);
    EXPECT_EQ(DeliveredEvents().size(), 0u);
    // 1,000 clients with their buffers: well under 64 MiB.
    RecordProperty("resident_growth_kib", std::to_string(peak - before));
    EXPECT_LT(peak - before, 64 * 1024) << "KiB";
    for (int i = 1; i < kSocketTableSize; ++i) EXPECT_FALSE(SocketTable()[i].inUse) << i;
    const int peer = LoggedInPeer();
    SendAll(peer, Framed("still serving"));
    ASSERT_GE(StepUntil(Type(3)), 0);
    EXPECT_EQ(DeliveredEvents().back().at("bytes"), "still serving");
}

// Our own connecting side against our own server in the same step: the
// handshake runs, then one connect event and packets both ways.
TEST_F(NetServerTest, AnAsynchronousConnectGivesOneResultAndTalksToTheServer) {
    const int32_t server = StartServer(false, 4);
    const int32_t id = AllocSocket();
    qvSocket* socket = new qvSocket(0);
    SocketTable()[id].socket = socket;
    socket->id = id;
    socket->AllocReceiveBuffer(65536);
    g_network_async_connect = true;
    ASSERT_EQ(socket->ConnectWrap("127.0.0.1", m_port, true), 0);
    ASSERT_GE(StepUntil(Type(4)), 0);
    Steps(10);
    EXPECT_EQ(Count(4), 1);
    EXPECT_GE(StepUntil(Type(1)), 0);
    for (const NetEvent& e : DeliveredEvents())
        if (e.at("type") == "4") {
            EXPECT_EQ(e.at("succeeded"), "1");
            EXPECT_EQ(e.at("socket"), std::to_string(id));
            EXPECT_EQ(e.at("ip"), "127.0.0.1:" + std::to_string(m_port));
        }
    ASSERT_EQ(socket->SendPacket("to server", 9), 21);
    ASSERT_GE(StepUntil([](const NetEvent& e) { return e.at("type") == "3" && e.at("bytes") == "to server"; }), 0);
    qvSocket* accepted = nullptr;
    for (int i = 0; i < kSocketTableSize; ++i)
        if (SocketTable()[i].isServerClient) accepted = SocketTable()[i].socket;
    ASSERT_NE(accepted, nullptr);
    ASSERT_EQ(accepted->SendPacket("to client", 9), 21);
    ASSERT_GE(StepUntil([&](const NetEvent& e) { return e.at("type") == "3" && e.at("id") == std::to_string(id); }), 0);
    EXPECT_EQ(DeliveredEvents().back().at("bytes"), "to client");
    (void)server;
}

// A listener that never greets: with no time to wait, the handshake gives up
// and the one connect event says it failed.
TEST_F(NetServerTest, AHandshakeThatNeverComesEndsInOneFailedResult) {
    StartServer(true, 4);
    const int32_t id = AllocSocket();
    qvSocket* socket = new qvSocket(0);
    SocketTable()[id].socket = socket;
    socket->id = id;
    socket->AllocReceiveBuffer(65536);
    g_network_async_connect = true;
    g_network_connect_timeout = 0;
    ASSERT_EQ(socket->ConnectWrap("127.0.0.1", m_port, true), 0);
    ASSERT_GE(StepUntil(Type(4)), 0);
    Steps(10);
    EXPECT_EQ(Count(4), 1);
    EXPECT_EQ(DeliveredEvents()[size_t(StepUntil(Type(4)))].at("succeeded"), "0");
    EXPECT_LT(socket->handle, 0);
}

}  // namespace
