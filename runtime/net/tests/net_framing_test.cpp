// Cutting bytes into packets: the table of what a header can say, and random
// bytes that must never yield a packet longer than the bytes given.
#include <gtest/gtest.h>

#include <random>

#include "runtime/net/net_framing.h"
#include "runtime/net/tests/net_test_support.h"

namespace {

std::string Header(uint32_t magic, uint32_t size, uint32_t length) {
    std::string out(12, '\0');
    const uint32_t words[3] = {magic, size, length};
    for (int w = 0; w < 3; ++w)
        for (int b = 0; b < 4; ++b) out[size_t(w * 4 + b)] = char(words[w] >> (8 * b));
    return out;
}

struct Case {
    const char* what;
    std::string bytes;
    bool stream;
    UnpackResult result;
    int length;
    size_t consumed;
};

TEST(NetFraming, HeadersAreHonouredOnlyWithinTheCapAndTheBytesGiven) {
    UnpackMode stream, datagram;
    stream.maxPacket = datagram.maxPacket = 1000;
    datagram.stream = false;
    const std::string two = Framed("ab") + Framed("xyz");
    const Case cases[] = {
        {"whole packet", Framed("hello"), true, UnpackResult::Packet, 5, 17},
        {"empty packet", Framed(""), true, UnpackResult::Packet, 0, 12},
        {"first of two", two, true, UnpackResult::Packet, 2, 14},
        {"header cut", Framed("hello").substr(0, 7), true, UnpackResult::Incomplete, 0, 0},
        {"payload cut", Framed("hello").substr(0, 15), true, UnpackResult::Incomplete, 0, 0},
        {"2 GB declared", Header(0xDEADC0DE, 12, 0x80000000u), true, UnpackResult::TooLarge, 0, 0},
        {"12 + n past 32 bits", Header(0xDEADC0DE, 12, 0xFFFFFFF8u), true, UnpackResult::TooLarge, 0, 0},
        {"just past the cap", Header(0xDEADC0DE, 12, 1001), true, UnpackResult::TooLarge, 0, 0},
        {"at the cap, waiting", Header(0xDEADC0DE, 12, 1000), true, UnpackResult::Incomplete, 0, 0},
        {"wrong header size", Header(0xDEADC0DE, 13, 1), true, UnpackResult::Malformed, 0, 0},
        {"not ours", std::string("GET / HTTP/1.1\r\n"), true, UnpackResult::Malformed, 0, 0},
        {"debugger frame shorter than its header", Header(0xBE11C0DE, 44, 4), true, UnpackResult::Malformed, 0, 0},
        {"debugger frame whole", Header(0xBE11C0DE, 44, 14) + "zz", true, UnpackResult::Packet, 14, 14},
        {"datagram cut is raw", Framed("hello").substr(0, 15), false, UnpackResult::Packet, 15, 15},
        {"datagram 2 GB is raw", Header(0xDEADC0DE, 12, 0x80000000u), false, UnpackResult::Packet, 12, 12},
        {"datagram short is raw", std::string("hi"), false, UnpackResult::Packet, 2, 2},
        {"datagram framed", Framed("hi"), false, UnpackResult::Packet, 2, 14},
    };
    for (const Case& c : cases) {
        const uint8_t* packet = nullptr;
        int length = -1;
        size_t consumed = 99;
        const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
        EXPECT_EQ(Net_Unpack(data, c.bytes.size(), c.stream ? stream : datagram, &packet, &length, &consumed), c.result)
            << c.what;
        if (c.result != UnpackResult::Packet) continue;
        EXPECT_EQ(length, c.length) << c.what;
        EXPECT_EQ(consumed, c.consumed) << c.what;
    }
}

TEST(NetFraming, TheLoginIsTheFirstSixteenBytesUnframed) {
    UnpackMode login;
    login.awaitingLogin = true;
    login.maxPacket = 1000;
    const std::string bytes(20, 'q');
    const uint8_t* packet = nullptr;
    int length = 0;
    size_t consumed = 0;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_EQ(Net_Unpack(data, 15, login, &packet, &length, &consumed), UnpackResult::Incomplete);
    EXPECT_EQ(Net_Unpack(data, 20, login, &packet, &length, &consumed), UnpackResult::Packet);
    EXPECT_EQ(length, 16);
    EXPECT_EQ(consumed, 16u);
}

// Random bytes, and random bytes behind a real header: a packet always lies
// inside the bytes given and uses no more of them than there are.
TEST(NetFraming, RandomBytesNeverYieldAPacketOutsideThem) {
    std::mt19937 random(1234);
    UnpackMode modes[2];
    modes[0].maxPacket = modes[1].maxPacket = 4096;
    modes[1].stream = false;
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(random() % 64, '\0');
        for (char& c : bytes) c = char(random());
        if (round % 3 == 0) bytes = Header(round % 2 ? 0xDEADC0DE : 0xBE11C0DE, round % 2 ? 12 : 44, random()) + bytes;
        for (const UnpackMode& mode : modes) {
            const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
            const uint8_t* packet = nullptr;
            int length = -1;
            size_t consumed = 0;
            if (Net_Unpack(data, bytes.size(), mode, &packet, &length, &consumed) != UnpackResult::Packet) continue;
            ASSERT_LE(consumed, bytes.size());
            ASSERT_GE(packet, data);
            ASSERT_LE(packet + length, data + bytes.size());
        }
    }
}

}  // namespace
