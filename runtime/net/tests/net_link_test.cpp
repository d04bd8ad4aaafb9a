// The link-local interface set, multicast group membership and the IPv4
// broadcast. Nothing here sends beyond loopback: the scan is replaced by a
// list holding lo (where the kernel accepts a join but routes no multicast)
// and the broadcast goes to 127.255.255.255, which needs SO_BROADCAST as
// 255.255.255.255 does.
#include <gtest/gtest.h>

#include <net/if.h>

#include <fstream>
#include <sstream>

#include "runtime/io/buffer_table.h"
#include "runtime/net/net_interfaces.h"
#include "runtime/net/net_socket.h"
#include "runtime/net/net_table.h"
#include "runtime/net/tests/net_test_support.h"

namespace {

int64_t g_clock = 0;
InterfaceSet g_scan;

TEST(LinkInterfaces, TheScanFindsEveryInterfaceWithALinkLocalAddress) {
    // The kernel's own list: address, index, prefix, scope, flags, name.
    std::ifstream in("/proc/net/if_inet6");
    if (!in) GTEST_SKIP() << "no IPv6 on this machine";
    InterfaceSet expected;
    std::string address, index, prefix, scope, flags, name;
    while (in >> address >> index >> prefix >> scope >> flags >> name)
        if (address.compare(0, 3, "fe8") == 0 || address.compare(0, 3, "fe9") == 0 ||
            address.compare(0, 3, "fea") == 0 || address.compare(0, 3, "feb") == 0)
            expected.insert(uint32_t(std::stoul(index, nullptr, 16)));
    InterfaceSet scanned = {12345};
    ASSERT_TRUE(Socket_ScanInterfaces(&scanned));
    EXPECT_EQ(scanned, expected);
}

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_console = g_pDebugConsole;
        g_pDebugConsole = &m_recording;
        InitNetworkFunctions();
        DeliveredEvents().clear();
        Socket_ResetInterfaces();
        g_clock = 1000000;
        g_scan.clear();
        Net_LinkHooks().now = [] { return g_clock; };
        Net_LinkHooks().scan = [](InterfaceSet* out) {
            *out = g_scan;
            return true;
        };
    }
    void TearDown() override {
        Network_Shutdown();
        DeliverNetworkEvents();
        Net_LinkHooks() = NetLinkHooks{};
        g_pDebugConsole = m_console;
        Buffer_FreeAll();
    }
    // A UDP socket of the table bound to the unspecified address (every
    // interface, as scripts' sockets are), and its port.
    qvSocket* Udp(int* port = nullptr) {
        const int32_t id = AllocSocket();
        qvSocket* socket = new qvSocket(eSocketType_udp);
        SocketTable()[id].socket = socket;
        socket->id = id;
        socket->AllocReceiveBuffer(65536);
        EXPECT_EQ(socket->Open(), 0);
        sockaddr_in6 any{};
        any.sin6_family = AF_INET6;
        EXPECT_EQ(socket->Bind(any), 0);
        socklen_t length = sizeof any;
        getsockname(socket->handle, reinterpret_cast<sockaddr*>(&any), &length);
        if (port) *port = ntohs(any.sin6_port);
        return socket;
    }
    tagIConsole* m_console = nullptr;
    RecordingConsole m_recording;
};

TEST_F(LinkTest, ARescanRaisesTheChangeFlagOnlyWhenTheSetChanged) {
    EXPECT_FALSE(Socket_RefreshInterfaces()) << "nothing is watched before networking starts";
    g_scan = {2, 5};
    Socket_WatchInterfaces();
    EXPECT_EQ(Socket_GetInterfaceSet(), (InterfaceSet{2, 5})) << "the set is there before the first step";
    const struct {
        int64_t advance;  // microseconds since the row before
        InterfaceSet scan;
        bool notified;  // Socket_OnInterfaceChange before the step
        bool refreshed;
        InterfaceSet set;
    } steps[] = {
        {0, {2, 5}, false, true, {2, 5}},  // the first step always rebuilds
        {0, {2, 5}, false, false, {2, 5}},
        {1000000, {2}, false, false, {2, 5}},  // changed, but not rescanned yet
        {1000000, {2}, false, true, {2}},
        {kInterfaceRescanPeriod, {2}, false, false, {2}},
        {1, {2, 9}, true, true, {2, 9}},  // a notice rebuilds at once
        {1, {2, 9}, false, false, {2, 9}},
    };
    for (const auto& s : steps) {
        g_clock += s.advance;
        g_scan = s.scan;
        if (s.notified) Socket_OnInterfaceChange();
        EXPECT_EQ(Socket_RefreshInterfaces(), s.refreshed) << g_clock;
        EXPECT_EQ(Socket_GetInterfaceSet(), s.set) << g_clock;
    }
}

TEST_F(LinkTest, AMulticastSocketJoinsAndLeavesTheGroupAsTheSetChanges) {
    const uint32_t lo = if_nametoindex("lo");
    const int before = AllNodesMemberships("lo");
    if (lo == 0 || before < 0) GTEST_SKIP() << "no loopback interface or no /proc/net/igmp6";
    g_scan = {lo, 999999};
    Socket_WatchInterfaces();
    qvSocket* joining = Udp();
    qvSocket* other = Udp();
    joining->SetMulticast(true);
    EXPECT_EQ(joining->joinedInterfaces, InterfaceSet{lo});
    EXPECT_EQ(AllNodesMemberships("lo"), before + 1);
    EXPECT_EQ(m_recording.Count("[Socket " + std::to_string(joining->id) +
                                "] Failed to join multicast group FF02::1%999999"),
              1);
    // The interfaces go and come back: each step after a rescan follows them.
    const struct {
        InterfaceSet scan;
        InterfaceSet joined;
        int memberships;
    } changes[] = {{{}, {}, before}, {{lo}, {lo}, before + 1}, {{lo}, {lo}, before + 1}};
    for (const auto& c : changes) {
        g_scan = c.scan;
        g_clock += kInterfaceRescanPeriod;
        Network_Update();
        EXPECT_EQ(joining->joinedInterfaces, c.joined);
        EXPECT_EQ(AllNodesMemberships("lo"), c.memberships);
    }
    EXPECT_TRUE(other->joinedInterfaces.empty());
    joining->SetMulticast(false);
    EXPECT_TRUE(joining->joinedInterfaces.empty());
    EXPECT_EQ(AllNodesMemberships("lo"), before);
}

TEST_F(LinkTest, TheBroadcastReachesALoopbackReceiverAndMulticastGoesToEachInterface) {
    Net_LinkHooks().broadcastAddress = 0x7FFFFFFFu;  // 127.255.255.255
    const uint32_t lo = if_nametoindex("lo");
    g_scan = {lo};
    Socket_WatchInterfaces();
    int port = 0;
    qvSocket* receiver = Udp(&port);
    qvSocket* sender = Udp();
    const struct {
        bool multicast;
        int result;
        int failedMulticastLines;
    } cases[] = {
        {false, 0, 0},
        // lo carries no multicast route: that send fails and says where it went, the IPv4 one still arrives.
        {true, -2, 1},
    };
    for (const auto& c : cases) {
        m_recording.lines.clear();
        DeliveredEvents().clear();
        sender->SetMulticast(c.multicast);
        const std::string message = c.multicast ? "with multicast" : "broadcast only";
        EXPECT_EQ(sender->Broadcast(port, message.data(), int(message.size())), c.result);
        EXPECT_EQ(m_recording.Count("Failed to send multicast message to [FF02::1%" + std::to_string(lo) +
                                    "]:" + std::to_string(port) + ": "),
                  c.failedMulticastLines)
            << m_recording.All();
        for (int i = 0; i < 2000 && DeliveredEvents().empty(); ++i) {
            Network_Update();
            DeliverNetworkEvents();
            usleep(1000);
        }
        ASSERT_EQ(DeliveredEvents().size(), 1u);
        EXPECT_EQ(DeliveredEvents()[0].at("id"), std::to_string(receiver->id));
        EXPECT_EQ(DeliveredEvents()[0].at("bytes"), message);
        EXPECT_EQ(DeliveredEvents()[0].at("ip"), "127.0.0.1");
    }
}

}  // namespace
