#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/io/sha1.h"
#include "runtime/io/stream.h"

namespace {

std::string Sha1Hex(const std::string& text) {
    SHA1_CTX context;
    SHA1_Init(&context);
    // In two pieces, so the block carry-over is exercised.
    SHA1_Update(&context, text.data(), text.size() / 2);
    SHA1_Update(&context, text.data() + text.size() / 2, text.size() - text.size() / 2);
    uint8_t digest[20];
    SHA1_Final(digest, &context);
    std::string hex;
    char pair[3];
    for (uint8_t b : digest) std::snprintf(pair, sizeof pair, "%02x", b), hex += pair;
    return hex;
}

TEST(Sha1, KnownDigests) {
    struct Case {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000, 'a'), "291e9a6c66994949b57ba5e650361e98fc36b1ba"},
    };
    for (const Case& c : cases) EXPECT_EQ(Sha1Hex(c.text), c.digest) << c.text.size();
}

TEST(Stream, RoundTripThroughHexAndShortReadsGiveZero) {
    CStream out;
    out.WriteInt(-2);
    out.WriteInt64(1LL << 40);
    out.WriteDouble(0.5);
    out.WriteString("hi", 2);
    std::string hex = out.ToHex();
    EXPECT_EQ(hex.substr(0, 8), "FEFFFFFF");
    CStream in;
    in.FromHex((hex + "zz00").c_str());  // reading stops at the first non-hex pair
    EXPECT_EQ(in.Size(), hex.size() / 2);
    EXPECT_EQ(in.ReadInt(), -2);
    EXPECT_EQ(in.ReadInt64(), 1LL << 40);
    EXPECT_EQ(in.ReadDouble(), 0.5);
    EXPECT_EQ(in.ReadString(), "hi");
    EXPECT_EQ(in.ReadInt(), 0);
    EXPECT_EQ(in.ReadDouble(), 0.0);
    CStream lower;
    lower.FromHex("0a0B");
    EXPECT_EQ(lower.Size(), 2u);
    EXPECT_EQ(lower.Data()[1], 0x0b);
    CStream longString;
    longString.FromHex("10000000414243");  // a length of 16 with 3 bytes left
    EXPECT_EQ(longString.ReadString(), "ABC");
    EXPECT_EQ(longString.Remaining(), 0u);
}

}  // namespace
