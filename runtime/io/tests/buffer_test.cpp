/*
 * Checks the buffer type against exact return codes, byte layouts and positions, from typed reads
 * and writes up to raw copies, compression, files and surfaces. Small helpers wrap a number or
 * text in an RValue for the write, and another lifts raw bytes out for comparison. Many cases fill
 * a buffer's memory directly, which leaves its used size alone, so they set that field by hand
 * where the call under test depends on it. Tests that redirect the debug output or replace the
 * surface services change global state, and put the earlier value back when done.
 */
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/memory_manager.h"
#include "runtime/core/support.h"
#include "runtime/io/buffer.h"
#include "runtime/io/tests/io_fixture.h"

namespace {

// Reads the memory directly, whatever the position and used size are, so a test can also look at
// bytes past them. There is no range check: from + count must stay inside the allocation. The
// explicit count keeps zero bytes in the result.
std::string Bytes(const Buffer_Standard& buffer, int from, int count) {
    return std::string(reinterpret_cast<const char*>(buffer.data) + from, (size_t)count);
}

// Passes on the write's result code: 0 for success, or a negative code such as the -2 that a full
// fixed buffer gives.
int WriteNumber(Buffer_Standard& buffer, int type, double number) {
    RValue value(number);
    return buffer.Write(type, &value);
}

int WriteText(Buffer_Standard& buffer, int type, const char* text) {
    RValue value;
    RValue_SetString(&value, text);
    return buffer.Write(type, &value);
}

// Integers are cut to the width of their type: 257 as U8 is 257 - 256 = 1, and 255 as S8 comes
// back as -1. The kind matters as well as the number: 4294967295 does not fit a signed 32-bit
// value, so U32 reads back as a 64-bit integer, while the narrower types give a 32-bit one. U64
// comes back signed, so -2 survives.
TEST(BufferTest, TypedValuesRoundTrip) {
    struct Case {
        int type;
        double written;
        double read;
        uint32_t kind;
    } cases[] = {
        {BUFFER_DT_U8, 257, 1, VALUE_INT32},
        {BUFFER_DT_S8, 255, -1, VALUE_INT32},
        {BUFFER_DT_U16, 65537, 1, VALUE_INT32},
        {BUFFER_DT_S16, 40000, 40000 - 65536, VALUE_INT32},
        {BUFFER_DT_U32, 4294967295.0, 4294967295.0, VALUE_INT64},
        {BUFFER_DT_S32, -7, -7, VALUE_INT32},
        {BUFFER_DT_F16, -2.5, -2.5, VALUE_NUMBER},
        {BUFFER_DT_F32, 0.5, 0.5, VALUE_NUMBER},
        {BUFFER_DT_F64, 0.1, 0.1, VALUE_NUMBER},
        {BUFFER_DT_BOOL, 3, 1, VALUE_INT32},
        {BUFFER_DT_U64, -2, -2, VALUE_INT64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Starting from zero bytes with alignment 1 means no padding, so the used size must equal
        // the type's size exactly.
        Buffer_Standard buffer(0, BUFFER_TYPE_GROW, 1);
        ASSERT_EQ(WriteNumber(buffer, c.type, c.written), 0);
        EXPECT_EQ(buffer.usedSize, Buffer_TypeSize(c.type));
        // The write left the position behind the value, so the read has to go back to the start
        // first.
        buffer.Seek(0, 0);
        RValue out;
        ASSERT_EQ(buffer.Read(c.type, &out), 0);
        EXPECT_EQ(out.Kind(), c.kind);
        EXPECT_EQ(RValue_ToReal(&out), c.read);
    }
}

TEST(BufferTest, GrowFixedAndWrapEnds) {
    Buffer_Standard grow(0, BUFFER_TYPE_GROW, 1);
    EXPECT_EQ(WriteNumber(grow, BUFFER_DT_U32, 1), 0);
    EXPECT_EQ(grow.size, 4);
    // Ten characters and the terminator use 11 bytes, while the allocation goes to 16. Size and
    // used size are therefore different things in a growing buffer.
    Buffer_Standard growText(0, BUFFER_TYPE_GROW, 1);
    EXPECT_EQ(WriteText(growText, BUFFER_DT_STRING, "0123456789"), 0);
    EXPECT_EQ(growText.size, 16);
    EXPECT_EQ(growText.usedSize, 11);

    // With alignment 4 the U32 skips bytes 1 to 3 and lands at 4, low byte first. That fills the 8
    // bytes, so the next write returns -2 and leaves the position at 8.
    Buffer_Standard fixed(8, BUFFER_TYPE_FIXED, 4);
    EXPECT_EQ(WriteNumber(fixed, BUFFER_DT_U8, 1), 0);
    EXPECT_EQ(WriteNumber(fixed, BUFFER_DT_U32, 0x01020304), 0);
    EXPECT_EQ(Bytes(fixed, 4, 4), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(WriteNumber(fixed, BUFFER_DT_U32, 5), -2);
    EXPECT_EQ(fixed.position, 8);
    RValue out;
    // A read past the end fails with -1, and also stores -3 in the output value, so the output
    // does not keep what it held before.
    EXPECT_EQ(fixed.Read(BUFFER_DT_U8, &out), -1);
    EXPECT_EQ(RValue_ToReal(&out), -3);
    EXPECT_EQ(WriteNumber(fixed, 14, 1), -2);  // no room comes before the type check

    // The first two values take bytes 0 to 7. The third starts at 8, puts 0x11 and 0x22 in the
    // last two bytes, and carries on with 0x33 and 0x44 at bytes 0 and 1.
    Buffer_Standard wrap(10, BUFFER_TYPE_WRAP, 4);
    WriteNumber(wrap, BUFFER_DT_U32, 0x11111111);
    WriteNumber(wrap, BUFFER_DT_U32, 0x22222222);
    EXPECT_EQ(WriteNumber(wrap, BUFFER_DT_U32, 0x44332211), 0);
    EXPECT_EQ(Bytes(wrap, 8, 2), "\x11\x22");
    EXPECT_EQ(Bytes(wrap, 0, 2), "\x33\x44");
    EXPECT_EQ(wrap.position, 2);
    // The stream stays aligned: 12 bytes written, so the next u32 goes to stream offset 12 = byte 2.
    EXPECT_EQ(WriteNumber(wrap, BUFFER_DT_U32, 0x55555555), 0);
    EXPECT_EQ(Bytes(wrap, 2, 4), "\x55\x55\x55\x55");
    // The first read takes the last byte, 'd', and the second has to come round to the start.
    Buffer_Standard bytes(4, BUFFER_TYPE_WRAP, 1);
    std::memcpy(bytes.data, "abcd", 4);
    bytes.Seek(0, 3);
    EXPECT_EQ(bytes.Read(BUFFER_DT_U8, &out), 0);
    EXPECT_EQ(bytes.Read(BUFFER_DT_U8, &out), 0);
    EXPECT_EQ(RValue_ToReal(&out), 'a');  // byte 0 after the end
}

TEST(BufferTest, TextsPeekPokeAndSeek) {
    // The four letters have no terminator, so the string read has to stop at the end of the
    // memory. The position still moves to 5, as if a terminator had been read. The used size was
    // not set, so it is the allocated size that bounds this read.
    Buffer_Standard buffer(4, BUFFER_TYPE_FIXED, 1);
    std::memcpy(buffer.data, "abcd", 4);
    RValue out;
    ASSERT_EQ(buffer.Read(BUFFER_DT_STRING, &out), 0);
    EXPECT_STREQ(out.CStrOrEmpty(), "abcd");
    EXPECT_EQ(buffer.position, 5);

    Buffer_Standard fixed(10, BUFFER_TYPE_FIXED, 1);
    // A U32 at 7 would end at 11 in a 10-byte buffer. Peek then leaves the output value as it was,
    // and Poke writes nothing and does not raise the used size. At 6 the value ends at exactly 10
    // and both go through.
    RValue untouched(42.0);
    fixed.Peek(7, BUFFER_DT_U32, &untouched);
    EXPECT_EQ(RValue_ToReal(&untouched), 42);
    RValue value(0x01010101);
    fixed.Poke(7, BUFFER_DT_U32, &value);
    EXPECT_EQ(fixed.usedSize, 0);
    fixed.Poke(6, BUFFER_DT_U32, &value);
    EXPECT_EQ(fixed.usedSize, 10);
    fixed.Peek(6, BUFFER_DT_U32, &untouched);
    EXPECT_EQ(RValue_ToReal(&untouched), 0x01010101);

    // Base 0 counts from the start, 1 from the current position and 2 back from the end, so offset
    // 3 from the end of 10 gives 7. A result below zero is held at 0 in a fixed buffer, but a wrap
    // buffer turns 2 - 5 = -3 into 7. Going past the end is allowed, as 2 + 50 = 52 shows, and an
    // unknown base such as 9 leaves the position at 2.
    struct Case {
        int type, from, base, offset, expected;
    } seeks[] = {
        {BUFFER_TYPE_FIXED, 2, 1, -5, 0}, {BUFFER_TYPE_WRAP, 2, 1, -5, 7},  {BUFFER_TYPE_FIXED, 2, 2, 3, 7},
        {BUFFER_TYPE_FIXED, 2, 2, 30, 0}, {BUFFER_TYPE_FIXED, 2, 0, -4, 0}, {BUFFER_TYPE_FIXED, 2, 1, 50, 52},
        {BUFFER_TYPE_FIXED, 2, 9, 5, 2},
    };
    for (const Case& c : seeks) {
        Buffer_Standard b(10, c.type, 1);
        b.Seek(0, c.from);
        EXPECT_EQ(b.Seek(c.base, c.offset), c.expected) << c.type << " " << c.base << " " << c.offset;
    }

    // Far seeks on a wrap buffer take whole turns at once and keep the phase.
    Buffer_Standard far(3, BUFFER_TYPE_WRAP, 4);
    // 2000000000 is 666666666 turns of 3 bytes and 2 more. The turns cover 1999999998 bytes, which
    // leaves a phase of 2 modulo the alignment of 4. Going back by 2000000001 from position 2
    // gives -1999999999, which wraps to 2.
    EXPECT_EQ(far.Seek(1, 2000000000), 2000000000 % 3);
    EXPECT_EQ(far.alignPhase, (int)((2000000000LL / 3 * 3) % 4));
    EXPECT_EQ(far.Seek(1, -2000000001), 2);
    // An absolute seek far past the three bytes must still leave a place where a byte can be
    // written.
    far.Seek(0, 2000000000);
    RValue byte(9);
    EXPECT_EQ(far.Write(BUFFER_DT_U8, &byte), 0);
    Buffer_Standard stepped(3, BUFFER_TYPE_WRAP, 4);
    // Five steps of 2 make 10 bytes: three full turns and position 1. The phase is the bytes of
    // the full turns modulo the alignment, 9 % 4 = 1.
    for (int i = 0; i < 5; ++i) stepped.Seek(1, 2);
    EXPECT_EQ(stepped.position, 1);
    EXPECT_EQ(stepped.alignPhase, (3 * 3) % 4);  // three turns of 3 bytes
    // Going from 1 back to -1 crosses the start, so one turn of 3 is taken off the phase: 1 - 3 is
    // -2, which is 2 modulo 4. The added 4 in the expected value keeps the remainder from going
    // negative.
    stepped.Seek(1, -2);
    EXPECT_EQ(stepped.position, 2);
    EXPECT_EQ(stepped.alignPhase, (4 + 1 - 3 % 4) % 4);

    // Position 8 lies outside the new 5 bytes, and it ends up at 0, not at the new end. A negative
    // size is refused: the call returns the used size and the allocation stays at 5.
    Buffer_Standard shrink(10, BUFFER_TYPE_GROW, 1);
    shrink.Seek(0, 8);
    shrink.Resize(5);
    EXPECT_EQ(shrink.position, 0);
    EXPECT_EQ(shrink.Resize(-1), shrink.usedSize);
    EXPECT_EQ(shrink.size, 5);
}

// 65504 is the largest finite half and the next step would be 65536. 65520 lies midway and goes to
// infinity, while 65519 still rounds down. At the small end 2^-24 is the lowest subnormal, so
// 2^-15 is 512 of those steps, or 0x200, and 2^-46 vanishes to zero.
TEST(BufferTest, HalfFloats) {
    struct Case {
        double number;
        uint16_t half;
    } cases[] = {
        {65519, 0x7BFF},
        {65520, 0x7C00},
        {70000, 0x7C00},
        {1.0, 0x3C00},
        {-2.5, 0xC100},
        {std::ldexp(1.0, -46), 0},
        {std::ldexp(1.0, -24), 1},
        {std::ldexp(1.0, -15), 0x200},
        {-INFINITY, 0xFC00},
        {NAN, 0x7E00},
    };
    for (const Case& c : cases) EXPECT_EQ(Buffer_FloatToHalf(c.number), c.half) << c.number;
    EXPECT_EQ(Buffer_HalfToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(Buffer_HalfToFloat(0x7BFF), 65504.0f);
    EXPECT_TRUE(std::isinf(Buffer_HalfToFloat(0xFC00)));
    // NaN compares unequal to itself, so this needs isnan and not an equality check.
    EXPECT_TRUE(std::isnan(Buffer_HalfToFloat(0x7E00)));
}

TEST(BufferTest, RawAccessAndCopies) {
    // From position 3, 'x' takes the last byte and 'y' and 'z' go to bytes 0 and 1. Byte 2 keeps
    // its zero, so the expected string needs an explicit length.
    Buffer_Standard wrap(4, BUFFER_TYPE_WRAP, 1);
    wrap.Seek(0, 3);
    EXPECT_EQ(wrap.WriteRaw("xyz", 1, 3), 3);
    EXPECT_EQ(Bytes(wrap, 0, 4), std::string("yz\0x", 4));
    EXPECT_EQ(wrap.position, 2);

    Buffer_Standard fixed(4, BUFFER_TYPE_FIXED, 1);
    fixed.Seek(0, 2);
    // Three elements of 2 bytes are asked for, but only 2 bytes are left from position 2. The
    // result 2 counts bytes, not elements, and a further write gives 0.
    EXPECT_EQ(fixed.WriteRaw("abcdef", 2, 3), 2);
    EXPECT_EQ(fixed.WriteRaw("a", 1, 1), 0);
    fixed.Seek(0, 0);
    char out[8] = {};
    EXPECT_EQ(fixed.ReadRaw(out, 1, 8), 4);
    EXPECT_EQ(std::string(out, 4), std::string("\0\0ab", 4));

    Buffer_Standard grow(0, BUFFER_TYPE_GROW, 1);
    // The seek goes past an empty allocation, so the write has to make room for the three skipped
    // bytes as well as its own.
    grow.Seek(0, 3);
    EXPECT_EQ(grow.WriteRaw("q", 1, 1), 1);
    EXPECT_EQ(grow.size, 4);  // raw writes grow to the exact size
    EXPECT_EQ(grow.WriteBytes(2, "q", 1), -4);

    // Copy from a wrap source across its end into a wrap destination.
    Buffer_Standard source(4, BUFFER_TYPE_WRAP, 1);
    std::memcpy(source.data, "ABCD", 4);
    // Filling the memory directly does not mark it as used, and Copy takes nothing from a source
    // whose used size is 0, as the empty source below shows.
    source.usedSize = 4;
    Buffer_Standard target(3, BUFFER_TYPE_WRAP, 1);
    source.Copy(2, 4, &target, 1);
    EXPECT_EQ(Bytes(target, 0, 3), "ABD");  // C D A B written from byte 1, wrapping
    Buffer_Standard empty(4, BUFFER_TYPE_FIXED, 1);
    Buffer_Standard into(4, BUFFER_TYPE_FIXED, 1);
    empty.Copy(0, 4, &into, 0);  // nothing used, nothing copied
    EXPECT_EQ(into.usedSize, 0);
    // Offset 9 is outside the 4 bytes of a buffer that does not grow, so there is nowhere to write
    // and the result is -1.
    EXPECT_EQ(Buffer_CopyMemoryToBuffer(&into, "zz", 2, 0, -1, 9, false, false, false), -1);
}

// Runs the same cases through the plain memory copy and the buffer copy, so that their rules for
// cutting and wrapping cannot drift apart. The expected end is the place after the last byte
// written, or -1 when nothing could be. A count of -1 takes the rest of the source.
TEST(BufferTest, CopiesIntoBuffersAndMemoryCutAndWrapAlike) {
    struct Case {
        int sourceOffset, count, destinationOffset;
        bool destinationWraps, sourceWraps;
        int end;
        const char* bytes;
        int used;
    };
    // With both sides wrapping, four bytes from offset 2 are C D A B. Written from 3 into five
    // bytes they land at 3, 4, 0 and 1, which gives "AB.CD" and an end of 2. Offset 7 into a
    // wrapping destination of five becomes 2.
    const Case cases[] = {
        {0, -1, 0, false, false, 4, "ABCD.", 4},
        {2, -1, 3, false, false, 5, "...CD", 5},   // cut at both ends
        {9, -1, 0, false, false, 1, "D....", 1},   // a far start is held at the last byte
        {0, -1, 7, false, false, -1, ".....", 0},  // nowhere to write
        {2, 4, 3, true, true, 2, "AB.CD", 5},
        {-1, 3, 0, false, true, 3, "DAB..", 3},    // a wrapping source starts from its end
        {0, -1, 7, true, false, 1, "D.ABC", 5},    // a wrapping destination takes the offset round
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        char memory[5];
        std::memset(memory, '.', 5);
        EXPECT_EQ(Buffer_CopyToMemory(memory, 5, "ABCD", 4, c.sourceOffset, c.count, c.destinationOffset,
                                      c.destinationWraps, c.sourceWraps),
                  c.end);
        EXPECT_EQ(std::string(memory, 5), c.bytes);

        Buffer_Standard buffer(5, BUFFER_TYPE_FIXED, 1);
        std::memset(buffer.data, '.', 5);
        // The first flag is true here, yet the fixed buffer stays at 5 bytes and the copy is cut.
        // The same flag lets the growing buffer below go from 2 to 3 + 4 = 7 bytes.
        EXPECT_EQ(Buffer_CopyMemoryToBuffer(&buffer, "ABCD", 4, c.sourceOffset, c.count, c.destinationOffset,
                                            true, c.destinationWraps, c.sourceWraps),
                  c.end);
        EXPECT_EQ(Bytes(buffer, 0, 5), c.bytes);
        EXPECT_EQ(buffer.usedSize, c.used);
    }
    Buffer_Standard grow(2, BUFFER_TYPE_GROW, 1);
    EXPECT_EQ(Buffer_CopyMemoryToBuffer(&grow, "ABCD", 4, 0, -1, 3, true, true, false), 7);
    EXPECT_EQ(grow.size, 7);
    EXPECT_EQ(Bytes(grow, 3, 4), "ABCD");
    EXPECT_EQ(grow.usedSize, 7);
}

// A buffer copied into itself reads its bytes as they were before the copy:
// also when it must grow for the copy (which moves its memory) and when a
// wrapping copy overlaps itself across the end.
TEST(BufferTest, CopyIntoItselfReadsTheBytesAsTheyWere) {
    struct Case {
        int type;
        const char* before;
        int sourceOffset, count, destinationOffset;
        const char* after;
    } cases[] = {
        {BUFFER_TYPE_GROW, "abcd", 0, 4, 2, "ababcd"},
        {BUFFER_TYPE_WRAP, "abcdef", 4, 4, 0, "efabef"},
        {BUFFER_TYPE_FIXED, "abcdef", 0, 4, 2, "ababcd"},
        {BUFFER_TYPE_FIXED, "abcdef", 2, 4, 0, "cdefef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        int size = (int)std::strlen(c.before);
        Buffer_Standard buffer(size, c.type, 1);
        std::memcpy(buffer.data, c.before, (size_t)size);
        buffer.usedSize = size;
        // In the wrap case the bytes taken are e f a b. Copied one by one in place, 'a' and 'b'
        // would already have been overwritten by 'e' and 'f', giving "efefef" and not "efabef".
        buffer.Copy(c.sourceOffset, c.count, &buffer, c.destinationOffset);
        ASSERT_EQ(buffer.size, (int)std::strlen(c.after));
        EXPECT_EQ(Bytes(buffer, 0, buffer.size), c.after);
        EXPECT_EQ(buffer.usedSize, buffer.size);
    }
}

// The output grows by doubling, so 50 MB out of some 50 KB of zlib takes a
// handful of growths (it took one per 100 KB, and time quadratic in the
// output). Past the limit the inflation fails with the reason on the console.
TEST(BufferTest, InflationDoublesItsOutputAndStopsAtTheLimit) {
    constexpr int kLarge = 50 << 20;
    std::vector<uint8_t> large = PackedZeros(kLarge);
    int length = 0, growths = 0;
    void* out = Buffer_Inflate(large.data(), (int64_t)large.size(), BUFFER_INFLATE_LIMIT, &length, &growths);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(length, kLarge);
    // Twelve doublings multiply the first allocation by 4096, so any start of 12800 bytes or more
    // reaches 50 MB within this bound.
    EXPECT_LE(growths, 12);
    EXPECT_EQ(static_cast<uint8_t*>(out)[kLarge - 1], 0);
    // The caller owns the inflated block and must release it through MemoryManager.
    MemoryManager::Free(out);

    // The limit is inclusive: output of exactly that many bytes fits, and one byte less fails.
    constexpr int kSmall = 1 << 20;
    std::vector<uint8_t> small = PackedZeros(kSmall);
    struct Case {
        int64_t limit;
        bool fits;
    } cases[] = {{kSmall, true}, {kSmall + 1, true}, {kSmall - 1, false}, {8192, false}, {0, false}};
    // The sink is global, so the old one is kept and set again after the loop. The checks in the
    // loop are EXPECTs, which do not leave the test early, so that restore is reached.
    DebugOutputSink previous =
        Debug_SetOutputSink([](const char* line) { IoSandboxTest::Console().push_back(line); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        IoSandboxTest::Console().clear();
        out = Buffer_Inflate(small.data(), (int64_t)small.size(), c.limit, &length, nullptr);
        EXPECT_EQ(out != nullptr, c.fits);
        // A failure must reset the length to 0, not leave the value of the case before it.
        EXPECT_EQ(length, c.fits ? kSmall : 0);
        if (out) MemoryManager::Free(out);
        EXPECT_EQ(
            IoSandboxTest::Console(),
            c.fits ? std::vector<std::string>{}
                   : std::vector<std::string>{"inflate failed with error:-4 output larger than the limit\n"});
    }
    Debug_SetOutputSink(previous);
}

TEST(BufferTest, FillPlacesValuesAtAlignedPlaces) {
    // Ten bytes hold two whole U32 values. The last two bytes cannot take a third and must keep
    // their 0x77, because a value is not written in part.
    Buffer_Standard one(10, BUFFER_TYPE_FIXED, 1);
    std::memset(one.data, 0x77, 10);
    RValue value(0x01020304);
    one.Fill(0, -1, BUFFER_DT_U32, &value, -1, true);
    EXPECT_EQ(Bytes(one, 0, 8), std::string("\x04\x03\x02\x01\x04\x03\x02\x01", 8));
    EXPECT_EQ(Bytes(one, 8, 2), "\x77\x77");

    // With alignment 4 the 2-byte values go to 0, 4 and 8. The gaps between them are cleared to
    // zero and do not keep the old 0x77.
    Buffer_Standard four(10, BUFFER_TYPE_FIXED, 4);
    std::memset(four.data, 0x77, 10);
    RValue half(0x0505);
    four.Fill(0, -1, BUFFER_DT_U16, &half, -1, true);
    EXPECT_EQ(Bytes(four, 0, 10), std::string("\x05\x05\0\0\x05\x05\0\0\x05\x05", 10));
    EXPECT_EQ(four.usedSize, 10);

    RValue text;
    RValue_SetString(&text, "");
    Buffer_Standard none(4, BUFFER_TYPE_FIXED, 1);
    none.Fill(0, -1, BUFFER_DT_TEXT, &text, -1, true);
    EXPECT_EQ(none.usedSize, 0);
}

TEST(BufferTest, DigestsBase64AndCompression) {
    // The table has to be built before the first CRC32 call.
    crc32_init_table();
    Buffer_Standard abc(3, BUFFER_TYPE_FIXED, 1);
    std::memcpy(abc.data, "abc", 3);
    abc.usedSize = 3;
    RValue out;
    abc.CRC32(&out, 0, -1);
    // This is the bitwise complement of the usual CRC-32 of "abc", 0x352441C2: the final inversion
    // is left out. Code that compares with a standard CRC has to invert the result itself.
    EXPECT_EQ(RValue_ToReal(&out), (double)0xCADBBE3Du);
    abc.SHA1(&out, 0, 3);
    EXPECT_STREQ(out.CStrOrEmpty(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    abc.MD5(&out, 0, -1);
    EXPECT_STREQ(out.CStrOrEmpty(), "900150983cd24fb0d6963f7d28e17f72");
    abc.Base64Encode(&out, 0, -1);
    EXPECT_STREQ(out.CStrOrEmpty(), "YWJj");

    // A wrap buffer's digest runs on from byte 0.
    Buffer_Standard wrap(3, BUFFER_TYPE_WRAP, 1);
    std::memcpy(wrap.data, "cab", 3);
    wrap.MD5(&out, 1, 3);
    EXPECT_STREQ(out.CStrOrEmpty(), "900150983cd24fb0d6963f7d28e17f72");

    // The CRC continues across the end of a wrap buffer: "cab" from 1 over 3 is "abc".
    wrap.CRC32(&out, 1, 3);
    EXPECT_EQ(RValue_ToReal(&out), (double)0xCADBBE3Du);

    Buffer_Standard empty(0, BUFFER_TYPE_GROW, 1);
    // With no bytes to digest the output value is left as it was, so the 5 has to survive.
    RValue kept(5.0);
    empty.MD5(&kept, 0, -1);
    EXPECT_EQ(RValue_ToReal(&kept), 5);
    EXPECT_TRUE(empty.Base64Decode("YWJj", 0, -1));
    EXPECT_EQ(Bytes(empty, 0, 3), "abc");
    EXPECT_FALSE(empty.Base64Decode("=", 0, -1));

    std::string text(5000, 'q');
    Buffer_Standard plain(0, BUFFER_TYPE_GROW, 1);
    plain.WriteRaw(text.data(), 1, (int)text.size());
    int length = 0;
    void* packed = plain.Compress(0, -1, &length);
    ASSERT_NE(packed, nullptr);
    std::unique_ptr<Buffer_Standard> compressed(
        Buffer_Standard::FromMemory(packed, length, BUFFER_TYPE_GROW, 1, true));
    // Decompress takes its input length from the used size, so it has to be set to the packed
    // length here.
    compressed->usedSize = length;
    void* unpacked = compressed->Decompress(&length);
    ASSERT_NE(unpacked, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(unpacked), (size_t)length), text);
    MemoryManager::Free(unpacked);
    EXPECT_EQ(empty.Compress(0, 0, &length), nullptr);

    // A truncated stream is reported and gives nothing.
    compressed->usedSize = 4;
    IoSandboxTest::Console().clear();
    DebugOutputSink previous =
        Debug_SetOutputSink([](const char* line) { IoSandboxTest::Console().push_back(line); });
    EXPECT_EQ(compressed->Decompress(&length), nullptr);
    // The sink is put back before the ASSERT, which would leave the test at once if it failed.
    // Only the start of the message is checked; -5 is zlib's Z_BUF_ERROR, for input that ends too
    // soon.
    Debug_SetOutputSink(previous);
    ASSERT_EQ(IoSandboxTest::Console().size(), 1u);
    EXPECT_EQ(IoSandboxTest::Console()[0].rfind("inflate failed with error:-5 ", 0), 0u);
}

using BufferFileTest = IoSandboxTest;

TEST_F(BufferFileTest, SaveAndLoadThroughTheSandbox) {
    // Eight bytes are allocated but none are used, and a count of -1 follows the used size. The
    // save still succeeds and creates a file with no content.
    Buffer_Standard empty(8, BUFFER_TYPE_FIXED, 1);
    EXPECT_TRUE(empty.Save("empty.bin", 0, -1));
    EXPECT_TRUE(Exists(Save() + "empty.bin"));
    EXPECT_EQ(ReadFile(Save() + "empty.bin"), "");

    WriteFile(Program() + "ten.bin", "0123456789");
    Buffer_Standard fixed(4, BUFFER_TYPE_FIXED, 1);
    EXPECT_EQ(fixed.Load("ten.bin", 0, -1, 2), 1);
    // The literal is split because \0 followed directly by 01 would be read as one octal escape.
    // Loading to offset 2 leaves room for two of the ten characters, and the cut load still
    // returns 1.
    EXPECT_EQ(Bytes(fixed, 0, 4), std::string("\0\0"
                                              "01",
                                              4));
    EXPECT_EQ(fixed.usedSize, 4);
    EXPECT_EQ(fixed.Load("http://example/ten.bin", 0, -1, 0), 0);
    EXPECT_EQ(fixed.Load("missing.bin", 0, -1, 0), 0);

    // The save area shadows the program folder.
    WriteFile(Save() + "ten.bin", "abc");
    Buffer_Standard grow(0, BUFFER_TYPE_GROW, 1);
    EXPECT_EQ(grow.Load("ten.bin", 1, -1, 0), 1);
    EXPECT_EQ(grow.size, 2);
    EXPECT_EQ(Bytes(grow, 0, 2), "bc");

    grow.Seek(0, 0);
    // Five bytes are asked for from offset 1 of two, so only "c" is written. The missing folder is
    // created on the way.
    EXPECT_TRUE(grow.Save("sub/part.bin", 1, 5));
    EXPECT_EQ(ReadFile(Save() + "sub/part.bin"), "c");
}

// A 3 x 2 surface of 4 bytes a pixel whose bytes count up from 1.
struct FakeSurface {
    // Static because the functions are handed over without an object. It is shared between calls,
    // so the test clears it before checking that no write happened.
    static inline std::vector<uint8_t> pixels;
    static bool Exists(int surface) { return surface == 7; }
    static bool Describe(int, int* width, int* height, int* bytesPerPixel) {
        *width = 3;
        *height = 2;
        *bytesPerPixel = SurfaceFormat_BytesPerPixel(6);
        return true;
    }
    static void* Read(int) {
        void* memory = MemoryManager::Alloc(24, __FILE__, __LINE__, false);
        for (int i = 0; i < 24; ++i) static_cast<uint8_t*>(memory)[i] = uint8_t(i + 1);
        return memory;
    }
    static void Write(int, const void* bytes) {
        // Takes a copy of the 24 bytes, so the test can examine them after the call has returned.
        pixels.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + 24);
    }
};

TEST(BufferTest, SurfacesCopyWholeRowsByTheirFormatsPixelSize) {
    // A format number that is not known, such as 99, counts as 1 byte a pixel.
    const std::pair<int, int> sizes[] = {{6, 4}, {10, 4}, {9, 2}, {11, 2}, {13, 2}, {14, 8},
                                         {15, 16}, {12, 1}, {0, 1}, {99, 1}};
    for (auto [format, bytes] : sizes) EXPECT_EQ(SurfaceFormat_BytesPerPixel(format), bytes) << format;

    BufferSurfaceServices saved = g_BufferSurfaceServices;
    g_BufferSurfaceServices = {FakeSurface::Exists, FakeSurface::Describe, FakeSurface::Read, FakeSurface::Write};
    Buffer_Standard grow(1, BUFFER_TYPE_GROW, 1);
    // The position starts beyond the single allocated byte. The 2 x 3 x 4 = 24 surface bytes then
    // fill 2 to 25, so the buffer has to grow and the position ends at 26.
    grow.position = 2;
    grow.GetSurface(7);
    EXPECT_EQ(grow.position, 26);
    EXPECT_EQ(grow.data[2], 1);
    EXPECT_EQ(grow.data[25], 24);
    // A buffer that does not grow takes the rows that fit.
    Buffer_Standard fixed(20, BUFFER_TYPE_FIXED, 1);
    // A row takes 3 x 4 = 12 bytes. Only one whole row fits in 20, so the position stops at 12 and
    // the remaining 8 bytes are not given part of a row.
    fixed.GetSurface(7);
    EXPECT_EQ(fixed.data[11], 12);
    EXPECT_EQ(fixed.position, 12);
    Buffer_Standard missing(4, BUFFER_TYPE_FIXED, 1);
    missing.GetSurface(8);
    EXPECT_EQ(missing.position, 0);

    FakeSurface::pixels.clear();
    fixed.SetSurface(7, 0);  // 20 bytes cannot cover 24
    EXPECT_TRUE(FakeSurface::pixels.empty());
    grow.SetSurface(7, grow.size - 23);  // one byte short at the end
    EXPECT_TRUE(FakeSurface::pixels.empty());
    grow.SetSurface(7, 2);
    ASSERT_EQ(FakeSurface::pixels.size(), 24u);
    EXPECT_EQ(FakeSurface::pixels[0], 1);
    EXPECT_EQ(FakeSurface::pixels[23], 24);
    g_BufferSurfaceServices = saved;
}

}  // namespace
