/*
 * Writes values of several kinds to a stream, carries them as hex text into a second one and reads
 * them back in the order written. It then checks reads past the end, lower-case digits and a
 * string whose length claims too much.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/io/stream.h"

namespace {

TEST(Stream, RoundTripThroughHexAndShortReadsGiveZero) {
    CStream out;
    out.WriteInt(-2);
    out.WriteInt64(1LL << 40);
    out.WriteDouble(0.5);
    out.WriteString("hi", 2);
    std::string hex = out.ToHex();
    // Integers are stored low byte first, so -2 (0xFFFFFFFE) begins with FE.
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
