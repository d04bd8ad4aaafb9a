#include <gtest/gtest.h>

#include <zlib.h>

#include <memory>
#include <string>

#include "runtime/io/stream.h"

namespace {

std::string Packed(const std::string& text) {
    uLongf room = compressBound((uLong)text.size());
    std::string out(room, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &room, reinterpret_cast<const Bytef*>(text.data()),
              (uLong)text.size(), Z_DEFAULT_COMPRESSION);
    out.resize(room);
    return out;
}

std::string Contents(CStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.Data()), stream.Size());
}

TEST(StreamInflateTest, LengthPrefixedAndWholeStreams) {
    std::string text(40000, 'x');
    text += "tail";
    std::string packed = Packed(text);

    CStream prefixed;
    prefixed.WriteInt((int32_t)packed.size());
    prefixed.WriteBytes(packed.data(), packed.size());
    prefixed.WriteInt(77);  // what follows the block stays unread
    prefixed.Seek(0, 0);
    std::unique_ptr<CStream> out(ZDecompressStream(&prefixed));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Contents(*out), text);
    EXPECT_EQ(out->Position(), 0u);
    EXPECT_EQ(prefixed.ReadInt(), 77);

    CStream whole;
    whole.WriteBytes(packed.data(), packed.size());
    whole.Seek(0, 0);
    // A leading int32 of 0 is impossible for zlib data (its first byte is 0x78),
    // so the whole-stream form is reached from an input that is already read.
    whole.Seek(0, 2);
    out.reset(ZDecompressStream(&whole));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Contents(*out), text);

    CStream broken;
    broken.WriteInt(4);
    broken.WriteBytes(packed.data(), 4);
    broken.Seek(0, 0);
    EXPECT_EQ(ZDecompressStream(&broken), nullptr);
}

TEST(StreamInflateTest, SeeksStayInsideTheStream) {
    CStream stream;
    stream.WriteInt(1);
    struct Case {
        int64_t offset;
        int origin;
        int64_t expected;
    } cases[] = {{2, 0, 2}, {-9, 1, 0}, {-1, 2, 3}, {9, 2, 4}, {1, 5, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(stream.Seek(c.offset, c.origin), c.expected) << c.offset << " " << c.origin;
}

}  // namespace
