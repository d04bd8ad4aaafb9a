/*
 * Tests writing values into a byte buffer and reading them back, over an in-memory IBuffer. Bytes
 * come from RValue_WriteBuffer or are put in item by item to build broken data, and
 * RValue_ReadBuffer then reads them. One position serves writing and reading, so it has to be set
 * back to 0 between the two. Expected failures run inside ReportedBy, whose text is compared with
 * the message.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/core/code_alloc.h"
#include "runtime/core/compare.h"
#include "runtime/core/convert.h"
#include "runtime/core/ibuffer.h"
#include "runtime/core/value_buffer.h"
#include "runtime/core/value_print.h"
#include "raise_capture.h"
#include "value_fixtures.h"

namespace {

// A growing byte buffer that does not wrap: reads fail past the end.
class MemoryBuffer : public IBuffer {
public:
    std::vector<uint8_t> bytes;
    // The methods keep this at or below bytes.size(): Put grows the bytes first, and reads move
    // only over bytes that exist. Remaining needs that, as its subtraction is unsigned.
    size_t position = 0;

    int Write(int type, const RValue* value) override {
        switch (type) {
            case BUFFER_U32: return Put((uint32_t)RValue_ToInt64(value));
            case BUFFER_S32: return Put((int32_t)RValue_ToInt64(value));
            case BUFFER_F64: return Put(RValue_ToReal(value));
            case BUFFER_U64: return Put((uint64_t)RValue_ToInt64(value));
            default: return -1;
        }
    }
    int Read(int type, RValue* value) override {
        switch (type) {
            case BUFFER_U32: return Take<uint32_t>(value);
            case BUFFER_S32: return Take<int32_t>(value);
            case BUFFER_F64: return Take<double>(value);
            case BUFFER_U64: {
                // Stored as an integer instead of through Take, whose cast to double is exact only
                // up to 2^53.
                int64_t item;
                if (!Get(&item)) return -1;
                *value = item;
                return 0;
            }
            default: return -1;
        }
    }
    void WriteString(const char* text) override {
        const char* t = text ? text : "";
        // Inserts at the position, where Put overwrites; at the end of the bytes both append. The
        // extra byte is the NUL that ReadString looks for, so null text is stored as a single 0.
        bytes.insert(bytes.begin() + (long)position, t, t + std::strlen(t) + 1);
        position += std::strlen(t) + 1;
    }
    char* ReadString() override {
        // The search covers only the bytes left. Without a NUL among them the result is null and
        // the position stays where it was.
        const void* nul = position < bytes.size() ? std::memchr(&bytes[position], 0, bytes.size() - position) : nullptr;
        if (!nul) return nullptr;
        size_t length = (size_t)(static_cast<const uint8_t*>(nul) - &bytes[position]);
        // The copy includes the NUL and belongs to the caller.
        char* copy = static_cast<char*>(Code_Alloc(length + 1));
        std::memcpy(copy, &bytes[position], length + 1);
        position += length + 1;
        return copy;
    }
    int64_t Remaining() const override { return (int64_t)(bytes.size() - position); }

private:
    template <typename T>
    int Put(T item) {
        // Grows only by what is missing and keeps the bytes behind an overwritten item: 4 bytes at
        // position 6 of 8 make the size 10, at position 0 it stays 8.
        bytes.resize(std::max(bytes.size(), position + sizeof item));
        // Copied bytewise because the position need not be aligned for the item's type, for
        // example after a string.
        std::memcpy(&bytes[position], &item, sizeof item);
        position += sizeof item;
        return 0;
    }
    template <typename T>
    bool Get(T* item) {
        // Checked before anything is copied, so a failed read changes neither the item nor the
        // position.
        if (position + sizeof(T) > bytes.size()) return false;
        std::memcpy(item, &bytes[position], sizeof(T));
        position += sizeof(T);
        return true;
    }
    // Hands the item over as a real number, which holds each 32-bit integer exactly.
    template <typename T>
    int Take(RValue* value) {
        T item;
        if (!Get(&item)) return -1;
        *value = (double)item;
        return 0;
    }
};

std::string Printed(const RValue& value) {
    char* start = nullptr;
    char* position = nullptr;
    int capacity = 0;
    RValue_AppendText(&position, &start, &capacity, &value);
    std::string text = start ? start : "";
    Code_Free(start);
    return text;
}

// Returned with the position at 0, ready to be read.
MemoryBuffer Written(const RValue& value) {
    MemoryBuffer buffer;
    RValue_WriteBuffer(&value, &buffer);
    buffer.position = 0;
    return buffer;
}

class ValueBuffer : public ::testing::Test {
protected:
    RaiseCaptureScope capture;
};

TEST_F(ValueBuffer, RoundTripOfEveryKind) {
    // 1 << 50 does not fit in 32 bits, so it shows that the whole 64-bit payload is kept. The
    // nested arrays end once in a number and once in an empty array.
    RValue values[] = {
        RValue(2.5),
        MakeBool(1),
        MakeString("testo"),
        MakeString(nullptr),
        MakeInt32(-7),
        RValue((int64_t)1 << 50),
        MakeRef(0x1000003, 5),
        MakeValue(VALUE_PTR, 0x1234),
        MakeValue(VALUE_UNDEFINED),
        MakeArray({RValue(1), MakeString("a"), MakeArray({MakeInt32(3), MakeArray({})})}),
    };
    for (const RValue& value : values) {
        MemoryBuffer buffer = Written(value);
        RValue back = MakeString("old content is released");
        ASSERT_TRUE(RValue_ReadBuffer(&back, &buffer)) << Printed(value);
        EXPECT_EQ(back.kind, value.kind) << Printed(value);
        EXPECT_EQ(Printed(back), Printed(value));
        EXPECT_EQ(buffer.Remaining(), 0);
        // Strings and arrays carry a pointer as payload, and the value read back has its own, so
        // for them only the text is compared. The other payloads must match bit for bit.
        if (value.Kind() != VALUE_ARRAY && value.Kind() != VALUE_STRING) {
            EXPECT_EQ(back.v64, value.v64);
        }
    }
}

// Kinds whose payload the writer leaves out would come back as references
// to nothing; they read back undefined, as does any other kind word.
TEST_F(ValueBuffer, KindsWithoutAPayloadReadBackUndefined) {
    const uint32_t kinds[] = {VALUE_STRUCT, VALUE_VEC3, VALUE_ACCESSOR, VALUE_ITERATOR, 0x1000000 | VALUE_STRUCT, 0x7777};
    for (uint32_t kind : kinds) {
        MemoryBuffer buffer;
        RValue word{double(kind)};
        // The kind word is all the buffer holds, so success also shows that nothing more is read
        // for these kinds.
        buffer.Write(BUFFER_U32, &word);
        buffer.position = 0;
        RValue back;
        ASSERT_TRUE(RValue_ReadBuffer(&back, &buffer)) << kind;
        EXPECT_EQ(back.kind, uint32_t(VALUE_UNDEFINED)) << kind;
    }
    // VALUE_NULL is the contrast: it comes back as its own kind, not as undefined.
    MemoryBuffer null = Written(MakeValue(VALUE_NULL));
    RValue back;
    ASSERT_TRUE(RValue_ReadBuffer(&back, &null));
    EXPECT_EQ(back.kind, uint32_t(VALUE_NULL));
}

TEST_F(ValueBuffer, LayoutOfItems) {
    MemoryBuffer buffer = Written(MakeArray({MakeInt32(9)}));
    // kind 2, length 1, kind 7, value 9: four 32-bit items
    ASSERT_EQ(buffer.bytes.size(), 16u);
    int32_t items[4];
    std::memcpy(items, buffer.bytes.data(), 16);
    EXPECT_EQ(items[0], 2);
    EXPECT_EQ(items[1], 1);
    EXPECT_EQ(items[2], 7);
    EXPECT_EQ(items[3], 9);
    // A recordless array is written with length 0 and reads back empty.
    MemoryBuffer empty = Written(MakeValue(VALUE_ARRAY));
    EXPECT_EQ(empty.bytes.size(), 8u);
    RValue back;
    ASSERT_TRUE(RValue_ReadBuffer(&back, &empty));
    // The value read back has an array record although the written one had none.
    ASSERT_NE(back.pArray, nullptr);
    EXPECT_EQ(back.pArray->m_length, 0);
    // Upper kind bits: the kind word alone.
    EXPECT_EQ(Written(MakeValue(0x1000000 | VALUE_NUMBER)).bytes.size(), 4u);
    RValue thirtyTwo = MakeInt32(32);
    MemoryBuffer one = Written(thirtyTwo);
    // Skips the 4-byte kind word, so that only the payload is read.
    one.position = 4;
    EXPECT_EQ(RValue_ReadBufferInt32(&one), 32);
}

TEST_F(ValueBuffer, TruncatedDataIsReportedAtEveryCut) {
    MemoryBuffer whole = Written(MakeArray({RValue(1.5), MakeString("abc"), MakeArray({RValue((int64_t)7)})}));
    // The last cut still lacks one byte, so no part is complete and each read must report an
    // error, whichever item the cut falls in.
    for (size_t cut = 0; cut < whole.bytes.size(); ++cut) {
        MemoryBuffer part;
        part.bytes.assign(whole.bytes.begin(), whole.bytes.begin() + (long)cut);
        RValue back;
        std::string error = ReportedBy([&] { RValue_ReadBuffer(&back, &part); });
        EXPECT_FALSE(error.empty()) << "cut at " << cut;
        EXPECT_LE(part.position, cut);
    }
}

TEST_F(ValueBuffer, LengthsAreCheckedAgainstTheData) {
    // Two int32 elements of 8 bytes each follow the length, 16 bytes in all. An element needs at
    // least its 4-byte kind word: 5 x 4 = 20 is too much and refused at once, 3 x 4 = 12 passes
    // and fails only when the third element is read.
    struct Row {
        int32_t length;
        const char* error;
    } rows[] = {
        {0x7fffffff, "RValue_ReadBuffer: array length 2147483647 beyond the data"},
        {-1, "RValue_ReadBuffer: array length -1 beyond the data"},
        {5, "RValue_ReadBuffer: array length 5 beyond the data"},  // 16 bytes cannot hold 5 kind words
        {3, "RValue_ReadBuffer: the data ends inside a value"},    // they can, but two elements follow
        {2, ""},
    };
    for (const Row& row : rows) {
        MemoryBuffer buffer;
        // The raw words stand for an array (2) and an int32 (7), as in LayoutOfItems.
        RValue kind(2), length(row.length), elementKind(7), element(1);
        buffer.Write(BUFFER_S32, &kind);
        buffer.Write(BUFFER_S32, &length);
        for (int i = 0; i < 2; ++i) {
            buffer.Write(BUFFER_S32, &elementKind);
            buffer.Write(BUFFER_S32, &element);
        }
        buffer.position = 0;
        RValue back;
        EXPECT_EQ(ReportedBy([&] { RValue_ReadBuffer(&back, &buffer); }), row.error) << row.length;
    }
    // Here the error is suppressed to look at the outcome: a refused length gives false and leaves
    // the target undefined, not a partly built array.
    ErrorSuppressScope quiet;
    MemoryBuffer buffer;
    RValue kind(2), length(-5);
    buffer.Write(BUFFER_S32, &kind);
    buffer.Write(BUFFER_S32, &length);
    buffer.position = 0;
    RValue back;
    EXPECT_FALSE(RValue_ReadBuffer(&back, &buffer));
    EXPECT_EQ(back.Kind(), VALUE_UNDEFINED);
}

TEST_F(ValueBuffer, NestingAndRecursionAreBounded) {
    MemoryBuffer deep;
    RValue kind(2), one(1);
    // Each round opens an array of one element, which is the next array. The innermost element
    // follows as kind word 0 and an 8-byte real, so the data is complete and only its depth can be
    // refused.
    for (int i = 0; i < 5000; ++i) {
        deep.Write(BUFFER_S32, &kind);
        deep.Write(BUFFER_S32, &one);
    }
    RValue zero(0);
    deep.Write(BUFFER_S32, &zero);
    deep.Write(BUFFER_F64, &zero);
    deep.position = 0;
    RValue back;
    EXPECT_EQ(ReportedBy([&] { RValue_ReadBuffer(&back, &deep); }), "RValue_ReadBuffer: arrays nested too deeply");

    RValue loop = MakeArray({RValue(1), RValue(0)});
    // The copied element refers to the same array record, so following the elements would never
    // come to an end.
    RValue_Copy(&loop.pArray->m_elements[1], &loop);
    MemoryBuffer buffer;
    EXPECT_EQ(ReportedBy([&] { RValue_WriteBuffer(&loop, &buffer); }), "RValue_WriteBuffer: recursive array found");
}

}  // namespace
