// Reference-counted strings. Constant texts are wrapped without copying and
// never freed; run-time texts are copied and freed with their last count.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

#include "runtime/core/code_alloc.h"
#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/core/string_set.h"
#include "runtime/core/value.h"

namespace {

// Handed out by pointer wherever a text is missing, so it must never be written to or passed to
// Code_Free.
char kEmptyText[1] = {0};

// Keeps the text pointer as given, without a copy, and starts at one count, which belongs to the
// caller.
RefCountedString* NewRecord(char* text, uint32_t length) {
    auto* record = static_cast<RefCountedString*>(Code_Alloc(sizeof(RefCountedString)));
    record->m_text = text;
    record->m_count = 1;
    record->m_length = length;
    return record;
}

char* CopyText(const char* text, size_t length) {
    char* copy = static_cast<char*>(Code_Alloc(length + 1));
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

// Null means either a value that is not a string or a string without a text; callers cannot tell
// the two apart.
const char* TextOf(const RValue* value) {
    if ((value->kind & KIND_MASK) != VALUE_STRING || !value->pRefString) return nullptr;
    return value->pRefString->m_text;
}

}  // namespace

const char* Text_Empty() { return kEmptyText; }

// Counts change atomically and only the release that takes the count to
// zero frees the record, so the collector thread releasing the members of
// what it frees and the main thread releasing its own need no lock.
void RefCountedString_Release(RefCountedString* record) {
    // fetch_sub answers the count before the subtraction, so 1 means this call dropped the last
    // one. The acquire and release ordering makes other threads' earlier use of the record
    // complete before it is freed here.
    if (std::atomic_ref<int32_t>(record->m_count).fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (!record->IsConst() && record->m_text) Code_Free(record->m_text);
    record->m_text = nullptr;
    record->m_length = 0;
    Code_Free(record);
}

// Meant for a slot that holds nothing yet: the old content is overwritten without a release. The
// mark for a constant travels in the length field, so code that reads m_length has to allow for
// it. A null text gets length 0 and no mark.
void RValue_InitConstString(RValue* value, const char* text) {
    uint32_t length = text ? ((uint32_t)std::strlen(text) | RefCountedString::CONST_MARK) : 0;
    value->pRefString = NewRecord(const_cast<char*>(text), length);
    value->kind = VALUE_STRING;
}

void RValue_SetString(RValue* value, const char* text) {
    // Copy first: the value may hold the last count of this very text.
    RefCountedString* record;
    if (text) {
        size_t length = std::strlen(text);
        record = NewRecord(CopyText(text, length), (uint32_t)length);
    } else {
        record = NewRecord(nullptr, 0);
    }
    value->ReleaseIfHeap();
    value->kind = VALUE_STRING;
    value->flags = 0;
    value->pRefString = record;
}

void RValue_SetStringOfLength(RValue* value, const char* text, size_t length) {
    // Cuts at the first zero byte: five bytes holding "ab", a zero and "cd" are stored with length
    // 2. With length 0 the given pointer is not read at all, so it may be null.
    if (length == 0) text = kEmptyText;
    else if (const void* zero = std::memchr(text, 0, length)) length = size_t(static_cast<const char*>(zero) - text);
    RefCountedString* record = NewRecord(CopyText(text, length), (uint32_t)length);
    value->ReleaseIfHeap();
    value->kind = VALUE_STRING;
    value->flags = 0;
    value->pRefString = record;
}

bool Text_TooLong(uint64_t bytes) {
    // The limit leaves a byte for the closing zero: 2147483646 bytes pass, 2147483647 are
    // reported.
    if (bytes < uint64_t(INT32_MAX)) return false;
    Error_Report("Memory allocation failed: Attempting to allocate %llu bytes\n", (unsigned long long)bytes);
    return true;
}

size_t RValue_SetStringOfPieces(RValue* value, std::initializer_list<std::string_view> pieces, size_t room) {
    uint64_t length = 0;
    for (std::string_view piece : pieces) length += piece.size();
    if (Text_TooLong(length)) {
        RValue_SetString(value, "");
        return 0;
    }
    // Text, zero and room together stay within INT32_MAX bytes: a length of 2147483000 leaves at
    // most 646 bytes of room. The subtraction cannot go below zero, because Text_TooLong has
    // already refused longer texts.
    room = std::min<uint64_t>(room, uint64_t(INT32_MAX) - 1 - length);
    // Pieces of 3 and 2 bytes with a room of 10 give 5 + 1 + 10 = 16, which is also the answer to
    // the caller.
    const size_t capacity = size_t(length) + 1 + room;
    char* text = static_cast<char*>(Code_Alloc(capacity));
    char* end = text;
    for (std::string_view piece : pieces) {
        if (piece.empty()) continue;
        std::memcpy(end, piece.data(), piece.size());
        end += piece.size();
    }
    *end = 0;
    RefCountedString* record = NewRecord(text, (uint32_t)length);
    // Released only after the pieces are copied, since they may point into the text this value
    // holds.
    value->ReleaseIfHeap();
    value->kind = VALUE_STRING;
    value->flags = 0;
    value->pRefString = record;
    return capacity;
}

void RValue_SetStringRecord(RValue* value, const RefCountedString* source) {
    RefCountedString* record = NewRecord(source->m_text, source->m_length);
    value->ReleaseIfHeap();
    value->kind = VALUE_STRING;
    value->flags = 0;
    value->pRefString = record;
}

const char* RValue::CStrOrEmpty() const {
    const char* text = TextOf(this);
    return text ? text : kEmptyText;
}

const char* RValue::CStrOrNull() const { return TextOf(this); }

void RValue_ConcatStrings(RValue* left, const RValue* right) {
    const char* a = TextOf(left);
    const char* b = TextOf(right);
    // Two missing texts give a string whose text is null, while a single missing one just counts
    // as empty.
    if (!a && !b) {
        RValue_SetString(left, nullptr);
        return;
    }
    size_t la = a ? std::strlen(a) : 0;
    size_t lb = b ? std::strlen(b) : 0;
    // The join is finished in a block of its own before left changes, so left and right may be the
    // same value.
    char* joined = static_cast<char*>(Code_Alloc(la + lb + 1));
    if (la) std::memcpy(joined, a, la);
    if (lb) std::memcpy(joined + la, b, lb);
    joined[la + lb] = 0;
    RValue_SetString(left, joined);
    Code_Free(joined);
}

// The count value is both input and result: it is read first and replaced by the repeated text at
// the end.
void RValue_RepeatString(RValue* count, const RValue* text) {
    int times = RValue_ToInt32(count);
    const char* piece = TextOf(text);
    if (times <= 0 || !piece || !*piece) {
        RValue_SetString(count, "");
        return;
    }
    size_t length = std::strlen(piece);
    size_t position = 0, capacity = 0;
    char* buffer = nullptr;
    for (int i = 0; i < times; ++i) {
        // Capacity 0 needs its own test, because the unsigned 0 - 0 - 1 wraps to a huge number and
        // would look like ample space. Repeating "ab" three times allocates 4, then 6, then 9
        // bytes, and position ends at 6.
        if (capacity - position - 1 < length + 1 || capacity == 0) {
            size_t grown = (capacity ? capacity : length + 1) * 3 / 2;
            if (grown < position + length + 1) grown = (position + length + 1) * 3 / 2;
            char* bigger = static_cast<char*>(Code_Alloc(grown));
            if (buffer) {
                std::memcpy(bigger, buffer, position);
                Code_Free(buffer);
            }
            buffer = bigger;
            capacity = grown;
        }
        // Copies the piece's closing zero as well; the next pass overwrites it, so the buffer is a
        // terminated text after each pass.
        std::memcpy(buffer + position, piece, length + 1);
        position += length;
    }
    RValue_SetString(count, buffer);
    Code_Free(buffer);
}

// Reads at most max bytes, so the text needs no closing zero within that range.
int Text_BoundedLength(const char* text, int max) {
    if (max <= 0) return 0;
    const void* nul = std::memchr(text, 0, (size_t)max);
    return nul ? (int)(static_cast<const char*>(nul) - text) : max;
}

char* Int_ToText(int value, char* buffer, int radix) {
    if (radix < 2 || radix > 36) radix = 10;
    // Base 10 writes a sign; every other base shows the bits as unsigned.
    bool negative = radix == 10 && value < 0;
    // Negating as unsigned also covers the lowest int: 0u - 0x80000000 is 2147483648, which an int
    // cannot hold.
    uint32_t magnitude = negative ? 0u - (uint32_t)value : (uint32_t)value;
    // Base 2 needs the most digits, 32. They arrive lowest first (26 in base 16 gives 'a', then
    // '1') and are written out backwards. The caller's buffer must hold them plus the zero: 33
    // bytes in base 2, 12 in base 10 with a sign.
    char digits[33];
    int n = 0;
    do {
        uint32_t d = magnitude % (uint32_t)radix;
        digits[n++] = (char)(d < 10 ? '0' + d : 'a' + d - 10);
        magnitude /= (uint32_t)radix;
    } while (magnitude);
    char* out = buffer;
    if (negative) *out++ = '-';
    while (n) *out++ = digits[--n];
    *out = 0;
    return buffer;
}
