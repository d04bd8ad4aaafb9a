// Reliable UDP between two sockets of the table on 127.0.0.1, with a clock
// the test moves and a filter that loses datagrams on the way out.
#include <gtest/gtest.h>

#include <thread>

#include "runtime/core/support.h"
#include "runtime/io/buffer_table.h"
#include "runtime/net/net_reliable.h"
#include "runtime/net/net_socket.h"
#include "runtime/net/net_table.h"
#include "runtime/net/tests/net_test_support.h"
#include "runtime/script/console.h"

namespace {

// Runs the reliable datagram layer between real UDP sockets while the tests control time and loss.
// The fixture points the layer's now hook at g_clock; Steps advances that clock, runs the network
// update and then delivers the posted events. Received picks the receiver's payloads out of the
// shared event list, and a recording console keeps the log lines, so datagrams that raise no event
// can still be counted. The hooks and the console pointer are process-wide, so TearDown puts both
// back.
int64_t g_clock = 0;
int g_outgoing = 0;

class NetReliableTest : public ::testing::Test {
protected:
    void SetUp() override {
        crc32_init_table();
        InitNetworkFunctions();
        Rely_Reset();
        DeliveredEvents().clear();
        m_console = g_pDebugConsole;
        g_pDebugConsole = &m_recording;
        g_clock = 1000000;
        g_outgoing = 0;
        Rely_Hooks().now = [] { return g_clock; };
        m_sender = Udp();
        m_receiver = Udp();
    }
    void TearDown() override {
        Network_Shutdown();
        // Events still posted are delivered now so they cannot turn up in the next test; SetUp
        // clears the list they land in.
        DeliverNetworkEvents();
        Rely_Hooks() = RelyHooks{};
        // m_recording dies with the fixture, so the global pointer must not keep its address.
        g_pDebugConsole = m_console;
        Buffer_FreeAll();
    }

    // A bound UDP socket of the table in reliable mode.
    qvSocket* Udp() {
        const int32_t id = AllocSocket();
        qvSocket* socket = new qvSocket(1);
        SocketTable()[id].socket = socket;
        socket->id = id;
        socket->AllocReceiveBuffer(65536);
        socket->Open();
        sockaddr_in6 any{};
        any.sin6_family = AF_INET6;
        EXPECT_EQ(socket->Bind(any), 0);
        // The port passed to Bind was 0, so the kernel chose one; it is read back here and kept in
        // host order.
        sockaddr_in6 bound{};
        socklen_t length = sizeof bound;
        getsockname(socket->handle, reinterpret_cast<sockaddr*>(&bound), &length);
        socket->reliableUdp = true;
        m_ports[id] = ntohs(bound.sin6_port);
        return socket;
    }
    // Steps with the clock moved on by the given microseconds each time.
    void Steps(int n, int64_t advance) {
        for (int i = 0; i < n; ++i) {
            // The clock moves before the update, so the update already sees the time as passed.
            // The sleep is real time and does not touch g_clock.
            g_clock += advance;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Network_Update();
            DeliverNetworkEvents();
        }
    }
    // Payloads in delivery order with repeats kept, so a datagram delivered twice shows up twice.
    std::vector<std::string> Received() {
        std::vector<std::string> out;
        for (const NetEvent& e : DeliveredEvents())
            if (e.at("id") == std::to_string(m_receiver->id)) out.push_back(e.at("bytes"));
        return out;
    }

    tagIConsole* m_console = nullptr;
    RecordingConsole m_recording;
    qvSocket* m_sender = nullptr;
    qvSocket* m_receiver = nullptr;
    std::map<int32_t, int> m_ports;
};

TEST_F(NetReliableTest, LosingEverySecondDatagramEachArrivesOnceAndDuplicatesAreLogged) {
    // The count is raised first: call 1 passes, call 2 is lost, call 3 passes.
    Rely_Hooks().loseDatagram = [](const uint8_t*, int) { return ++g_outgoing % 2 == 0; };
    const int port = m_ports[m_receiver->id];
    for (int i = 0; i < 6; ++i) {
        const std::string payload = "reliable " + std::to_string(i);
        EXPECT_EQ(Rely_SendData(m_sender, "127.0.0.1", port, reinterpret_cast<const uint8_t*>(payload.data()),
                                int(payload.size())),
                  int(payload.size()));
    }
    // Every few steps the periods pass: acknowledgements and resends go out,
    // every second one of them lost too.
    // (Acknowledgements are acknowledged in turn, so the list never empties.)
    for (int round = 0; round < 2000 && Received().size() < 6; ++round) Steps(1, 250000);
    // Ten more seconds of test time after the sixth arrival, so a late resend delivered again
    // would make a seventh entry.
    Steps(40, 250000);
    std::vector<std::string> received = Received();
    // Resends can arrive out of order; sorting hides that but keeps repeats.
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, (std::vector<std::string>{"reliable 0", "reliable 1", "reliable 2", "reliable 3", "reliable 4",
                                                  "reliable 5"}));
    EXPECT_GT(m_recording.Count("Already received packet "), 0);
}

TEST_F(NetReliableTest, BadChecksumsUnknownTypesAndShortDatagramsAreDropped) {
    const int port = m_ports[m_receiver->id];
    // Checksum in bytes 0 to 3, low byte first, type at 4, packet number at 8, payload from 12.
    // The checksum covers everything after itself.
    std::vector<uint8_t> good(12 + 2);
    good[4] = 1;
    good[8] = 7;
    good[12] = 'o';
    good[13] = 'k';
    const uint32_t crc = crc32_buffer(good.data() + 4, good.size() - 4);
    for (int b = 0; b < 4; ++b) good[size_t(b)] = uint8_t(crc >> (8 * b));
    std::vector<uint8_t> flipped = good;
    flipped[0] ^= 1;
    std::vector<uint8_t> unknown = good;
    unknown[4] = 3;
    // Recomputed so that only the type is wrong, not the checksum.
    const uint32_t crc3 = crc32_buffer(unknown.data() + 4, unknown.size() - 4);
    for (int b = 0; b < 4; ++b) unknown[size_t(b)] = uint8_t(crc3 >> (8 * b));
    std::vector<uint8_t> shortOne = {1, 2, 3, 4, 1, 0, 0};
    // SendTo bypasses Rely_SendData, so these bytes go out as built. The good one goes twice to
    // provoke the duplicate line.
    for (std::vector<uint8_t>* datagram : {&flipped, &unknown, &shortOne, &good, &good})
        m_sender->SendTo("127.0.0.1", port, datagram->data(), int(datagram->size()));
    Steps(20, 1000);
    EXPECT_EQ(Received(), std::vector<std::string>{"ok"});
    EXPECT_EQ(m_recording.Count("RELY: crc on incoming packet from 127.0.0.1:"), 1);
    EXPECT_EQ(m_recording.Count("RELY: malformed packet from 127.0.0.1:"), 1);
    EXPECT_EQ(m_recording.Count("Already received packet 7 from 127.0.0.1:"), 1);
}

TEST_F(NetReliableTest, PeersAndWaitingDatagramsStayWithinTheirBounds) {
    NetLimits saved = Net_Limits();
    Net_Limits().maxRelyResends = 5;
    Net_Limits().maxRelyPeers = 2;
    // Nobody answers on this port: every datagram waits.
    const int silentPort = m_ports[m_receiver->id];
    m_receiver->Close();
    for (int i = 0; i < 50; ++i) Rely_SendData(m_sender, "127.0.0.1", silentPort, reinterpret_cast<const uint8_t*>("x"), 1);
    EXPECT_EQ(Rely_ResendCount(), 5u);
    // Three senders to one reliable socket: the quietest is forgotten.
    qvSocket* listener = Udp();
    qvSocket* senders[3] = {Udp(), Udp(), Udp()};
    for (qvSocket* s : senders) {
        Rely_SendData(s, "127.0.0.1", m_ports[listener->id], reinterpret_cast<const uint8_t*>("y"), 1);
        // Stepping between sends spaces the senders 3000 microseconds apart on the test clock.
        Steps(3, 1000);
    }
    EXPECT_EQ(Rely_PeerCount(), 2u);
    // TearDown does not restore the limits. The checks above are EXPECTs, which carry on after a
    // failure, so this line is still reached.
    Net_Limits() = saved;
}

}  // namespace
