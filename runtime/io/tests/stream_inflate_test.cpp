/*
 * Feeds zlib data packed on the spot to ZDecompressStream, in the length-prefixed form and in the
 * form that takes the whole stream, and checks where Seek lands for offsets outside a stream.
 * Packed makes the input, and Contents turns the result into a string for comparison. The cap test
 * swaps in a raise handler that stores the message in a global, and puts the former handler back
 * at its end.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <memory>
#include <string>

#include "runtime/core/error_report.h"
#include "runtime/io/stream.h"

namespace {

// compressBound gives the worst-case size, so compress2 has room whatever the text; it writes the
// real length back into room, and the resize cuts the string to that.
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
    // The read position must end up just behind the block, at 4 + packed.size(), or this would not
    // give 77.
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

    // Four bytes hold the two-byte zlib header and the mere start of the data, so the stream never
    // reaches its end.
    CStream broken;
    broken.WriteInt(4);
    broken.WriteBytes(packed.data(), 4);
    broken.Seek(0, 0);
    EXPECT_EQ(ZDecompressStream(&broken), nullptr);
}

std::string g_reported;

void FillPrefixed(CStream* stream, const std::string& packed) {
    stream->WriteInt((int32_t)packed.size());
    stream->WriteBytes(packed.data(), packed.size());
    stream->Seek(0, 0);
}

// A few kilobytes of zlib that claim far more than the record may hold stop at
// the cap instead of filling memory, and the load hears why.
TEST(StreamInflateTest, OutputStopsAtTheSizeTheRecordAllows) {
    const std::string text(4 << 20, '\0');
    const std::string packed = Packed(text);
    ASSERT_LT(packed.size(), 8192u);
    ErrorRaiseHandler saved = Error_SetRaiseHandler([](const char* message) { g_reported = message; });
    // The cap is inclusive: 4194304 bytes of output pass a cap of 4194304 and fail one of 4194303.
    struct Case {
        size_t cap;
        bool inflates;
    } cases[] = {
        {text.size(), true},
        {text.size() - 1, false},
        {100, false},
        {0, false},
    };
    for (const Case& c : cases) {
        g_reported.clear();
        CStream input;
        FillPrefixed(&input, packed);
        std::unique_ptr<CStream> out(ZDecompressStream(&input, c.cap));
        EXPECT_EQ(out != nullptr, c.inflates) << c.cap;
        if (out) {
            EXPECT_EQ(out->Size(), text.size());
            EXPECT_EQ(g_reported, "");
        } else {
            EXPECT_EQ(g_reported,
                      "Malformed game data: a compressed block inflates past its " + std::to_string(c.cap) + " bytes");
        }
    }
    Error_SetRaiseHandler(saved);
}

TEST(StreamInflateTest, SeeksStayInsideTheStream) {
    CStream stream;
    stream.WriteInt(1);
    // The rows share one 4-byte stream, so each starts where the last one ended: 2, then -9 from
    // there stops at 0, -1 from the end gives 3, and 9 past the end stops at 4.
    struct Case {
        int64_t offset;
        int origin;
        int64_t expected;
    } cases[] = {{2, 0, 2}, {-9, 1, 0}, {-1, 2, 3}, {9, 2, 4}, {1, 5, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(stream.Seek(c.offset, c.origin), c.expected) << c.offset << " " << c.origin;
}

}  // namespace
