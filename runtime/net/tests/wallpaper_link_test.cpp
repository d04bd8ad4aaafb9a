// The wallpaper link's own timing and bounds, against a listener of the
// test's: on a test clock, a connection attempt and a ping every 10 s and
// nothing between; a declared length no buffer can hold drops the
// connection; a text too long for the send buffer is refused.
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <string>

#include "runtime/core/timing.h"
#include "runtime/net/tests/net_test_support.h"
#include "runtime/net/wallpaper_link.h"

namespace {

std::atomic<int64_t> g_now{0};
const TimingClock kClock{[] { return g_now.load(); }, [](int64_t us) { g_now += us; }};

const std::string kPing = std::string("\x10\0\0\0", 4) + "{\"type\": \"ping\"}";

class WallpaperLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        Timing_SetClock(&kClock);
        g_now = 0;
        m_savedConsole = g_pDebugConsole;
        g_pDebugConsole = &m_console;
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        socklen_t length = sizeof at;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&at), &length);
        ASSERT_EQ(::listen(m_listener, 4), 0);
        m_manager.port = ntohs(at.sin_port);
    }
    void TearDown() override {
        if (m_peer >= 0) ::close(m_peer);
        ::close(m_listener);
        g_pDebugConsole = m_savedConsole;
        Timing_SetClock(nullptr);
    }

    // The manager's step at a time of the test clock (seconds).
    void ProcessAt(double seconds) {
        g_now = int64_t(seconds * 1e6);
        m_manager.Process();
    }
    // The connection the manager made, accepted once.
    int Peer() {
        if (m_peer < 0) {
            pollfd wait{m_listener, POLLIN, 0};
            if (::poll(&wait, 1, 5000) == 1) m_peer = ::accept(m_listener, nullptr, nullptr);
            timeval limit{5, 0};
            if (m_peer >= 0) setsockopt(m_peer, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        }
        return m_peer;
    }
    // Bytes the peer holds now; what the manager sent is on the loopback at once.
    bool PeerHasBytes() {
        pollfd wait{Peer(), POLLIN, 0};
        return ::poll(&wait, 1, 50) == 1;
    }

    RecordingConsole m_console;
    tagIConsole* m_savedConsole = nullptr;
    NetworkManager m_manager;
    int m_listener = -1;
    int m_peer = -1;
};

TEST_F(WallpaperLinkTest, APingGoesEveryTenSecondsOfTheClockAndNothingBetween) {
    ProcessAt(9.999);
    EXPECT_FALSE(m_manager.Connected()) << "the first attempt waits for the first interval";
    ProcessAt(10);
    ASSERT_TRUE(m_manager.Connected());
    ASSERT_GE(Peer(), 0);
    EXPECT_EQ(ReceiveBytes(Peer(), kPing.size()), kPing);
    EXPECT_TRUE(m_console.Contains("Connecting to localhost:"));
    for (double seconds : {12.0, 15.0, 19.999}) {
        ProcessAt(seconds);
        EXPECT_FALSE(PeerHasBytes()) << "at " << seconds << " s";
    }
    ProcessAt(20);
    EXPECT_EQ(ReceiveBytes(Peer(), kPing.size()), kPing);
    ProcessAt(29.9);
    EXPECT_FALSE(PeerHasBytes());
    ProcessAt(30.5);
    EXPECT_EQ(ReceiveBytes(Peer(), kPing.size()), kPing);
}

TEST_F(WallpaperLinkTest, ALengthNoBufferHoldsDropsTheLinkUntilTheNextInterval) {
    ProcessAt(10);
    ASSERT_GE(Peer(), 0);
    EXPECT_EQ(ReceiveBytes(Peer(), kPing.size()), kPing);
    // 65,533 bytes of text cannot arrive with their length in one receive.
    const uint32_t length = NetworkManager::kMaxReceived + 1;
    SendAll(Peer(), std::string{char(length), char(length >> 8), char(length >> 16), char(length >> 24)} + "{\"a\"");
    for (int i = 0; i < 100 && m_manager.Connected(); ++i) ProcessAt(11);
    EXPECT_FALSE(m_manager.Connected());
    EXPECT_TRUE(m_console.Contains("message of 65533 bytes is too long"));
    EXPECT_EQ(ReceiveBytes(Peer(), 1), "") << "the manager closed its end";
    ::close(m_peer);
    m_peer = -1;
    ProcessAt(20);
    EXPECT_TRUE(m_manager.Connected()) << "the next interval connects again";
    ASSERT_GE(Peer(), 0);
    EXPECT_EQ(ReceiveBytes(Peer(), kPing.size()), kPing);
}

TEST_F(WallpaperLinkTest, ATextLongerThanTheSendBufferIsRefusedAndTheLongestFits) {
    EXPECT_EQ(m_manager.Send("{}", 2), -1) << "no socket yet";
    ProcessAt(10);
    ASSERT_GE(Peer(), 0);
    EXPECT_EQ(ReceiveBytes(Peer(), kPing.size()), kPing);
    const std::string longest(NetworkManager::kMaxSent, 'x');
    EXPECT_EQ(m_manager.Send(longest.data(), int32_t(longest.size())), int(longest.size()) + 4);
    const std::string tooLong(NetworkManager::kMaxSent + 1, 'y');
    EXPECT_EQ(m_manager.Send(tooLong.data(), int32_t(tooLong.size())), -1);
    EXPECT_TRUE(m_console.Contains("Message of 65534 bytes is too long"));
    EXPECT_TRUE(m_manager.Connected()) << "a refused text keeps the link";
    // What went out is the longest text with its length, and nothing of the other.
    for (int i = 0; i < 200 && !PeerHasBytes(); ++i) ProcessAt(11);
    const std::string head = ReceiveBytes(Peer(), 4);
    ASSERT_EQ(head.size(), 4u);
    EXPECT_EQ(uint32_t(uint8_t(head[0])) | uint32_t(uint8_t(head[1])) << 8 | uint32_t(uint8_t(head[2])) << 16,
              uint32_t(longest.size()));
    ProcessAt(11);
    EXPECT_EQ(ReceiveBytes(Peer(), longest.size()), longest);
    EXPECT_FALSE(PeerHasBytes());
}

}  // namespace
