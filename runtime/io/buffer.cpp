/*
 * Keeps a byte block with a moving position and converts script values to and from typed
 * little-endian bytes in it. Write and Poke go through Encode, Read and Peek through Decode.
 * Buffer_Standard's Read and Write first round the position up with AlignPosition, while the raw,
 * bulk and offset-based calls use the place as given. Grows() and Wraps() decide what happens at
 * the end of the block. Growth goes through Resize, which replaces the memory, so data must be
 * read again after it. Block copies share CopySource and CopyInPieces.
 */
#include "runtime/io/buffer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/memory_manager.h"
#include "runtime/core/value_print.h"

namespace {

// Gives the smallest power of two that is not below the request, held to 1..1024: 5 becomes 8, 0
// becomes 1 and 3000 becomes 1024. The masks in AlignPosition, the constructor and Resize work
// only for powers of two.
int RoundAlignment(int alignment) {
    int rounded = 1;
    while (rounded < alignment && rounded < 1024) rounded <<= 1;
    return rounded;
}

void SetInt32(RValue* out, int32_t number) {
    // The old value goes first, because out may hold a heap string that the plain field writes
    // below would leak.
    out->ReleaseIfHeap();
    out->v64 = 0;
    out->v32 = number;
    out->flags = 0;
    out->kind = VALUE_INT32;
}

void SetText(RValue* out, const uint8_t* bytes, size_t length) {
    // The bytes need not end in a zero, so a bounded copy is made to hand RValue_SetString a
    // terminated text.
    std::string text(reinterpret_cast<const char*>(bytes), length);
    RValue_SetString(out, text.c_str());
}

// The value's text: a string's own, any other kind's printable form.
std::string ValueText(const RValue* value, bool* isNull) {
    *isNull = !value || (value->Kind() == VALUE_STRING && !value->CStrOrNull());
    return *isNull ? std::string() : RValue_ToText(value);
}

// The bytes of one typed value; false for a type outside 1..13 or no text.
bool Encode(int type, const RValue* value, uint8_t small[8], std::string* text, const uint8_t** bytes,
            int* length) {
    if (type < 1 || type > 13) return false;
    // A string is stored with its terminating zero and a text without it: "ab" takes 3 bytes as a
    // string and 2 as a text. The bytes point into the caller's text object, which must live until
    // they are used.
    if (type == BUFFER_DT_STRING || type == BUFFER_DT_TEXT) {
        bool isNull = false;
        *text = ValueText(value, &isNull);
        if (isNull) return false;
        *bytes = reinterpret_cast<const uint8_t*>(text->c_str());
        *length = (int)text->size() + (type == BUFFER_DT_STRING ? 1 : 0);
        return true;
    }
    RValue zero;
    if (!value) value = &zero;
    int n = Buffer_TypeSize(type);
    uint64_t bits = 0;
    switch (type) {
        case BUFFER_DT_F16:
            bits = Buffer_FloatToHalf(RValue_ToReal(value));
            break;
        case BUFFER_DT_F32: {
            float f = (float)RValue_ToReal(value);
            uint32_t u;
            std::memcpy(&u, &f, 4);
            bits = u;
            break;
        }
        case BUFFER_DT_F64: {
            double d = RValue_ToReal(value);
            std::memcpy(&bits, &d, 8);
            break;
        }
        case BUFFER_DT_BOOL:
            bits = RValue_ToBool(value) ? 1 : 0;
            break;
        default:
            // Integers keep just their low bytes: 300 written to a one-byte type is stored as 44,
            // and -1 as 255.
            bits = (uint64_t)RValue_ToInt64(value);
            break;
    }
    // Taking the low byte first makes the stored order little-endian on any host; Decode joins the
    // bytes in the same order.
    for (int i = 0; i < n; ++i) small[i] = (uint8_t)(bits >> (8 * i));
    *bytes = small;
    *length = n;
    return true;
}

void Decode(int type, const uint8_t* bytes, RValue* out) {
    uint64_t bits = 0;
    int n = Buffer_TypeSize(type);
    for (int i = 0; i < n; ++i) bits |= (uint64_t)bytes[i] << (8 * i);
    switch (type) {
        // A bool comes back as its stored byte, not reduced to 0 or 1: a byte of 7 reads as 7.
        case BUFFER_DT_U8:
        case BUFFER_DT_BOOL:
            SetInt32(out, (int32_t)(uint8_t)bits);
            break;
        case BUFFER_DT_S8:
            SetInt32(out, (int32_t)(int8_t)bits);
            break;
        case BUFFER_DT_U16:
            SetInt32(out, (int32_t)(uint16_t)bits);
            break;
        case BUFFER_DT_S16:
            SetInt32(out, (int32_t)(int16_t)bits);
            break;
        // Given as a 64-bit integer, since values from 2147483648 up would turn negative in the
        // int32 kind.
        case BUFFER_DT_U32:
            *out = (int64_t)(uint32_t)bits;
            break;
        case BUFFER_DT_S32:
            SetInt32(out, (int32_t)(uint32_t)bits);
            break;
        case BUFFER_DT_F16:
            *out = (double)Buffer_HalfToFloat((uint16_t)bits);
            break;
        case BUFFER_DT_F32: {
            uint32_t u = (uint32_t)bits;
            float f;
            std::memcpy(&f, &u, 4);
            *out = (double)f;
            break;
        }
        case BUFFER_DT_F64: {
            double d;
            std::memcpy(&d, &bits, 8);
            *out = d;
            break;
        }
        case BUFFER_DT_U64:
            *out = (int64_t)bits;
            break;
        default:
            *out = 0.0;
            break;
    }
}

// Length of the text from offset up to a zero byte or the end.
int TextLength(const uint8_t* data, int size, int offset) {
    int end = offset;
    while (end < size && data[end]) ++end;
    return end - offset;
}

}  // namespace

// Indexed by the type number. The two text types have no fixed size and give 0, as does a number
// outside the table; Peek's bounds check relies on that 0.
int Buffer_TypeSize(int type) {
    static const int sizes[14] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0};
    return type >= 0 && type <= 13 ? sizes[type] : 0;
}

// Repacks a 32-bit float (8 exponent bits, 23 mantissa bits) as a half (5 and 10). NaN, too large
// and too small inputs are sorted out before the general case, and the sign is kept in each of
// them, so -0.0 stays -0.0.
uint16_t Buffer_FloatToHalf(double number) {
    float f = (float)number;
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    uint16_t sign = (uint16_t)((bits >> 16) & 0x8000);
    uint32_t exponent = (bits >> 23) & 0xff;
    uint32_t mantissa = bits & 0x7fffff;
    if (exponent == 0xff && mantissa) return sign | 0x7E00;
    // The largest finite half is 65504, and 65520 lies half a step above it, so from there on the
    // result is infinity. The check also keeps the rounding below from carrying into the exponent
    // that means infinity.
    if (exponent == 0xff || std::fabs(f) >= 65520.0f) return sign | 0x7C00;
    if (exponent == 0) return sign;
    int e = (int)exponent - 127;
    if (e >= -14) {
        // The exponent bias changes from 127 to 15 and 13 mantissa bits are dropped: 1.0 has e = 0
        // and gives 15 << 10 = 0x3C00.
        uint32_t half = ((uint32_t)(e + 15) << 10) + (mantissa >> 13);
        if ((mantissa & 0x1fff) >= 0x1000) ++half;  // ties away from zero; a carry moves the exponent
        return sign | (uint16_t)half;
    }
    // Below 2^-14 a half has no implied leading one, so the one is put back and everything shifted
    // down, cutting off the rest. For 2^-15, e is -15, the shift is 14 and the result is 512,
    // counted in units of 2^-24. A shift of 24 or more would leave no bit.
    int shift = -1 - e;
    if (shift >= 24) return sign;
    return sign | (uint16_t)((mantissa | 0x800000) >> shift);
}

float Buffer_HalfToFloat(uint16_t half) {
    uint32_t sign = (uint32_t)(half & 0x8000) << 16;
    uint32_t exponent = (half >> 10) & 0x1f;
    uint32_t mantissa = half & 0x3ff;
    uint32_t bits;
    if (exponent == 0x1f) {
        bits = sign | 0x7f800000 | (mantissa << 13);
    } else if (exponent) {
        // 112 is the difference of the two biases, 127 - 15: 0x3C00 has exponent 15, which becomes
        // 127 and so gives 1.0.
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa) {
        // A subnormal half is its mantissa times 2^-24, which a float holds exactly.
        float value = std::ldexp((float)mantissa, -24);
        return sign ? -value : value;
    } else {
        bits = sign;
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

Buffer_Standard::Buffer_Standard(int sizeIn, int typeIn, int alignmentIn) {
    if (sizeIn < 0) sizeIn = 0;
    alignment = RoundAlignment(alignmentIn);
    type = typeIn;
    // The extra alignment bytes leave room to move the start up to a boundary: with alignment 16,
    // a block whose hexadecimal address ends in 8 has its data 8 bytes in. So only rawMemory may
    // be freed, never data.
    allocatedSize = (uint32_t)sizeIn + (uint32_t)alignment;
    rawMemory = static_cast<uint8_t*>(MemoryManager::Alloc(allocatedSize, __FILE__, __LINE__, true));
    uintptr_t start = ((uintptr_t)rawMemory + (uintptr_t)alignment - 1) & ~(uintptr_t)(alignment - 1);
    data = reinterpret_cast<uint8_t*>(start);
    size = sizeIn;
    ownsMemory = 1;
}

// Uses the block where it lies: nothing is copied or moved to a boundary, so the alignment acts on
// positions only. With owns set, the destructor and Resize pass the block to MemoryManager::Free,
// so it must have come from there; otherwise it stays the caller's and must last as long as the
// buffer uses it. Null memory or a size below 1 gives size 0.
Buffer_Standard* Buffer_Standard::FromMemory(void* memory, int sizeIn, int typeIn, int alignmentIn,
                                             bool owns) {
    Buffer_Standard* buffer = new Buffer_Standard();
    buffer->alignment = RoundAlignment(alignmentIn);
    buffer->type = typeIn;
    buffer->rawMemory = static_cast<uint8_t*>(memory);
    buffer->data = static_cast<uint8_t*>(memory);
    buffer->size = memory && sizeIn > 0 ? sizeIn : 0;
    buffer->allocatedSize = (uint32_t)buffer->size;
    buffer->ownsMemory = owns ? 1 : 0;
    return buffer;
}

Buffer_Standard* Buffer_Standard::Empty() {
    return new Buffer_Standard();
}

Buffer_Standard::~Buffer_Standard() {
    if (ownsMemory && rawMemory) MemoryManager::Free(rawMemory);
    rawMemory = nullptr;
    data = nullptr;
    size = 0;
    usedSize = 0;
}

// Rounds the position up as if a wrapping buffer were one endless stream; alignPhase holds how
// far, modulo the alignment, the completed turns have shifted that stream against the offsets.
// With size 10, alignment 4, position 9 and phase 0, p becomes 12, one turn brings it to 2 and the
// phase becomes 10 % 4 = 2, so 2 + 2 is again a multiple of 4. The new position stays even when
// the read or write that asked for it then fails.
int64_t Buffer_Standard::AlignPosition() {
    int64_t a = alignment;
    int64_t p = (((int64_t)position + alignPhase + a - 1) & ~(a - 1)) - alignPhase;
    if (Wraps() && p >= size) {
        // Whole turns at once: a far position must not cost a loop per turn.
        int64_t turns = p / size;
        p -= turns * size;
        alignPhase = (int32_t)((alignPhase + (turns % a) * size) % a);
    }
    position = (int32_t)std::min<int64_t>(p, INT32_MAX);
    return position;
}

// usedSize is a high-water mark: here it can only rise, and it stops at size.
void Buffer_Standard::RaiseUsed(int64_t end) {
    usedSize = (int32_t)std::min<int64_t>(std::max<int64_t>(usedSize, end), size);
}

// Returns 0, or -1 for a value or type that cannot be encoded, or -2 when there is no room. An
// item that does not fit a fixed buffer is refused whole, with none of its bytes written.
int Buffer_Standard::Write(int itemType, const RValue* value) {
    int64_t p = AlignPosition();
    if (p >= size && !Wraps() && !Grows()) return -2;
    uint8_t small[8];
    std::string text;
    const uint8_t* bytes = nullptr;
    int length = 0;
    if (!Encode(itemType, value, small, &text, &bytes, &length)) return -1;
    if (p + length > size) {
        if (Grows()) {
            // Doubles from the current size, or from 4 when empty, until the item fits: 8 bytes at
            // position 4 of a 4-byte buffer need 12, so the size goes through 8 to 16. The copy
            // below uses p rather than position, which Resize can set back to 0.
            int64_t newSize = size == 0 ? 4 : size;
            do {
                if (newSize >= p + length) break;
                newSize *= 2;
            } while (true);
            if (size != 0 && newSize == size) newSize *= 2;
            if (newSize > INT32_MAX) return -2;
            Resize((int)newSize);
        } else if (!Wraps()) {
            return -2;
        }
    }
    if (Wraps()) {
        // Goes byte by byte, since an item may straddle the end and continue at byte 0. Each turn
        // adds the size to the phase, which keeps later items aligned along the stream.
        for (int i = 0; i < length; ++i) {
            data[position] = bytes[i];
            if (++position >= size) {
                position = 0;
                alignPhase = (alignPhase + size) % alignment;
            }
        }
        RaiseUsed(position);
        return 0;
    }
    if (length) std::memcpy(data + p, bytes, (size_t)length);
    position = (int32_t)(p + length);
    RaiseUsed(position);
    return 0;
}

// Tells the failures apart through out: -3.0 when the data has run out, 0.0 for an unknown type,
// both with the result -1.
int Buffer_Standard::Read(int itemType, RValue* out) {
    *out = 0.0;
    int64_t p = AlignPosition();
    if (p >= size && !Wraps()) {
        *out = -3.0;
        return -1;
    }
    if (itemType == BUFFER_DT_STRING || itemType == BUFFER_DT_TEXT) {
        // A text stops at the next zero byte or at the end of the buffer; even in a wrapping
        // buffer it does not continue at byte 0.
        int length = TextLength(data, size, (int)p);
        SetText(out, data + p, (size_t)length);
        position = (int32_t)(p + length + 1);
        return 0;
    }
    if (itemType < 1 || itemType > 13) return -1;
    int n = Buffer_TypeSize(itemType);
    uint8_t bytes[8];
    if (Wraps()) {
        for (int i = 0; i < n; ++i) {
            bytes[i] = data[position];
            if (++position >= size) {
                position = 0;
                alignPhase = (alignPhase + size) % alignment;
            }
        }
    } else {
        if (p + n > size) {
            *out = -3.0;
            return -1;
        }
        std::memcpy(bytes, data + p, (size_t)n);
        position = (int32_t)(p + n);
    }
    Decode(itemType, bytes, out);
    return 0;
}

// Carries the text in scratchValue, which is emptied before and after so that the buffer holds no
// string between calls. A null text is written as an empty one, which still stores its zero byte.
void Buffer_Standard::WriteString(const char* text) {
    scratchValue.ReleaseIfHeap();
    RValue_SetString(&scratchValue, text ? text : "");
    Write(BUFFER_DT_STRING, &scratchValue);
    scratchValue.ReleaseIfHeap();
    scratchValue.kind = VALUE_UNDEFINED;
}

// The result is a new MemoryManager block that the caller must free, or null when the read fails.
// It has to be a copy, because the string in scratchValue is released before the return.
char* Buffer_Standard::ReadString() {
    char* copy = nullptr;
    if (Read(BUFFER_DT_STRING, &scratchValue) == 0 && scratchValue.Kind() == VALUE_STRING) {
        const char* text = scratchValue.CStrOrEmpty();
        size_t length = std::strlen(text);
        copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
        std::memcpy(copy, text, length + 1);
    }
    scratchValue.ReleaseIfHeap();
    scratchValue.kind = VALUE_UNDEFINED;
    return copy;
}

int64_t Buffer_Standard::Remaining() const {
    // Seek can leave the position past the end, which counts as nothing left rather than as a
    // negative number.
    return position < size ? (int64_t)size - position : 0;
}

// Puts the bytes at the position as it stands, without aligning it, and either all of them or
// none: a buffer that lacks the room and cannot grow gives -2.
int Buffer_Standard::WriteBytes(int itemType, const void* bytes, int count) {
    if (itemType != BUFFER_DT_U8) return -4;
    if (count <= 0 || !bytes) return 0;
    int64_t end = (int64_t)position + count;
    if (position < 0) return -2;
    if (end > size) {
        if (!Grows()) return -2;
        // At least doubling keeps a run of small appends from copying the whole buffer each time.
        int64_t newSize = std::max<int64_t>(2 * (int64_t)size, end);
        if (newSize > INT32_MAX) return -2;
        Resize((int)newSize);
    }
    std::memcpy(data + position, bytes, (size_t)count);
    position = (int32_t)end;
    RaiseUsed(position);
    return 0;
}

// Returns the number of bytes written, not of elements, and 0 when nothing was. A growing buffer
// is enlarged to exactly the size needed, not doubled as in Write. A fixed one takes what fits: 5
// bytes at position 6 of 8 store 2.
int Buffer_Standard::WriteRaw(const void* bytes, int elementSize, int count) {
    if (!bytes) return 0;
    int64_t n = (int64_t)elementSize * count;
    if (n <= 0) {
        RaiseUsed(position);
        return 0;
    }
    if (n > INT32_MAX) return 0;
    int64_t p = std::max(position, 0);
    const uint8_t* source = static_cast<const uint8_t*>(bytes);
    if (Grows()) {
        if (p + n > INT32_MAX) return 0;
        if (p + n > size) Resize((int)(p + n));
    } else if (size < 1) {
        return 0;
    } else if (Wraps()) {
        p %= size;
        int64_t done = 0;
        // With the same 5 bytes at position 6 of 8, a wrapping buffer takes 2 at its end and 3
        // from byte 0, leaving the position at 3. The used size is raised before p returns to 0,
        // so reaching the end counts as the full size.
        while (done < n) {
            int64_t piece = std::min<int64_t>(n - done, size - p);
            std::memcpy(data + p, source + done, (size_t)piece);
            done += piece;
            p += piece;
            RaiseUsed(p);
            if (p >= size) p = 0;
        }
        position = (int32_t)p;
        return (int)n;
    } else {
        if (p >= size) return 0;
        n = std::min<int64_t>(n, size - p);
    }
    std::memcpy(data + p, source, (size_t)n);
    position = (int32_t)(p + n);
    RaiseUsed(position);
    return (int)n;
}

// The counterpart of WriteRaw, also counting in bytes. A wrapping buffer delivers all n bytes,
// repeating its content when n is larger than its size; any other stops at its end and returns the
// shorter count.
int Buffer_Standard::ReadRaw(void* destination, int elementSize, int count) {
    int64_t n = (int64_t)elementSize * count;
    if (!destination || n <= 0 || n > INT32_MAX) return 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (Wraps()) {
        // Adding size before the second modulo brings a negative position inside: with size 10, -3
        // becomes 7.
        int64_t p = ((int64_t)position % size + size) % size;
        int64_t done = 0;
        while (done < n) {
            int64_t piece = std::min<int64_t>(n - done, size - p);
            std::memcpy(out + done, data + p, (size_t)piece);
            done += piece;
            p += piece;
            if (p >= size) p = 0;
        }
        position = (int32_t)p;
        return (int)n;
    }
    int64_t p = std::max(position, 0);
    if (p >= size) return 0;
    n = std::min<int64_t>(n, size - p);
    std::memcpy(out, data + p, (size_t)n);
    position = (int32_t)(p + n);
    return (int)n;
}

// Base 0 counts from the start, 1 from the current position and 2 backwards from the end, so
// offset 3 from the end of 10 bytes is 7. Bases 0 and 2 also restart the alignment with phase 0. A
// base outside 0..2 changes nothing, and the position is returned in each case.
int Buffer_Standard::Seek(int base, int offset) {
    switch (base) {
        case 0:
            position = std::max(offset, 0);
            alignPhase = 0;
            break;
        case 1: {
            int64_t p = (int64_t)position + offset;
            if (Wraps()) {
                int64_t a = alignment;
                if (p < 0) {
                    // The number of turns is rounded up so that p ends at 0 or above. From -3 with
                    // size 10 one turn gives 7; with alignment 4 and phase 0 the phase becomes 2,
                    // and 7 + 2 = 9 leaves the same remainder as -3. Adding a before the last
                    // modulo keeps the phase from being negative.
                    int64_t turns = (-p + size - 1) / size;
                    p += turns * size;
                    alignPhase = (int32_t)(((alignPhase - (turns % a) * (size % a)) % a + a) % a);
                }
                if (p >= size) {
                    int64_t turns = p / size;
                    p -= turns * size;
                    alignPhase = (int32_t)((alignPhase + (turns % a) * size) % a);
                }
            } else {
                // The end is no limit here: a read from beyond it fails, while a write in a
                // growing buffer extends the block to reach it.
                p = std::clamp<int64_t>(p, 0, INT32_MAX);
            }
            position = (int32_t)p;
            break;
        }
        case 2:
            position = size - std::min(std::max(offset, 0), size);
            alignPhase = 0;
            break;
        default:
            break;
    }
    return position;
}

// Reads at an offset without moving or aligning the position. Where Read reports -3.0, a refused
// offset here leaves out as it was. The text types have size 0, so an offset equal to size passes
// the check and yields an empty text.
void Buffer_Standard::Peek(int offset, int itemType, RValue* out) {
    if (offset < 0) return;
    if (Wraps()) {
        offset %= size;
    } else if ((int64_t)offset > (int64_t)size - Buffer_TypeSize(itemType)) {
        return;
    }
    if (itemType == BUFFER_DT_STRING || itemType == BUFFER_DT_TEXT) {
        SetText(out, data + offset, (size_t)TextLength(data, size, offset));
        return;
    }
    if (itemType < 1 || itemType > 13) {
        *out = 0.0;
        return;
    }
    uint8_t bytes[8];
    int n = Buffer_TypeSize(itemType);
    for (int i = 0; i < n; ++i) bytes[i] = data[Wraps() ? (offset + i) % size : offset + i];
    Decode(itemType, bytes, out);
}

// Overwrites in place: the position stays and the buffer never grows. Unless the buffer wraps, an
// item that would cross the end is dropped whole.
void Buffer_Standard::Poke(int offset, int itemType, const RValue* value) {
    if (offset < 0 || itemType < 1 || itemType > 13) return;
    uint8_t small[8];
    std::string text;
    const uint8_t* bytes = nullptr;
    int length = 0;
    if (!Encode(itemType, value, small, &text, &bytes, &length)) return;
    if (Wraps()) {
        offset %= size;
    } else if ((int64_t)offset > (int64_t)size - length || offset >= size) {
        // Past the end nothing is written, not even an empty text.
        return;
    }
    RaiseUsed((int64_t)offset + length);
    if (Wraps()) {
        for (int i = 0; i < length; ++i) data[(offset + i) % size] = bytes[i];
    } else if (length) {
        std::memcpy(data + offset, bytes, (size_t)length);
    }
}

// Moves the content into a new aligned block and frees the old one only after the copy, and only
// if it was owned. From then on the buffer owns its memory, even if it began on a borrowed block,
// and pointers taken from data earlier are stale. A negative size changes nothing.
int Buffer_Standard::Resize(int newSize) {
    if (newSize < 0) return usedSize;
    uint32_t allocated = (uint32_t)newSize + (uint32_t)alignment;
    uint8_t* memory = static_cast<uint8_t*>(MemoryManager::Alloc(allocated, __FILE__, __LINE__, true));
    uintptr_t start = ((uintptr_t)memory + (uintptr_t)alignment - 1) & ~(uintptr_t)(alignment - 1);
    uint8_t* newData = reinterpret_cast<uint8_t*>(start);
    if (data && size > 0) std::memcpy(newData, data, (size_t)std::min(size, newSize));
    if (ownsMemory && rawMemory) MemoryManager::Free(rawMemory);
    rawMemory = memory;
    allocatedSize = allocated;
    data = newData;
    ownsMemory = 1;
    size = newSize;
    // A position exactly at the new end goes back to 0 too: shrinking to 8 bytes with the position
    // at 8 restarts at the beginning.
    if (position >= newSize) {
        position = 0;
        alignPhase = 0;
    }
    usedSize = std::min(std::max(usedSize, position), newSize);
    return usedSize;
}

void Buffer_Standard::Copy(int sourceOffset, int count, Buffer_Standard* destination, int destinationOffset) {
    if (!destination) return;
    // Only used bytes count for this test: with 10 used, an offset of 10 leaves 0 available, and a
    // count of 0 or more then copies nothing.
    int64_t available = (int64_t)usedSize - std::min(sourceOffset, usedSize);
    if (std::min<int64_t>(count, available) == 0) return;
    bool mayGrow = destination->Grows() || destination->size == 0;
    if (destination == this) {
        // Into itself the copy reads what it writes: growing frees the bytes
        // being read, and a wrapping copy's later pieces would read what its
        // earlier pieces wrote. It reads a snapshot taken before instead.
        std::vector<uint8_t> before(data, data + size);
        Buffer_CopyMemoryToBuffer(this, before.data(), size, sourceOffset, count, destinationOffset, mayGrow,
                                  Wraps(), Wraps());
        return;
    }
    Buffer_CopyMemoryToBuffer(destination, data, size, sourceOffset, count, destinationOffset, mayGrow,
                              destination->Wraps(), Wraps());
}

// Handles single unsigned bytes only and leaves out alignment, growth and wrapping, so a call
// costs little more than a bounds check and a store. Another type gives -1, a position outside the
// buffer -2.
int Buffer_Fast::Write(int itemType, const RValue* value) {
    if (itemType != BUFFER_DT_U8) return -1;
    if (position < 0 || position >= size) return -2;
    data[position++] = (uint8_t)RValue_ToInt64(value);
    RaiseUsed(position);
    return 0;
}

int Buffer_Fast::Read(int itemType, RValue* out) {
    *out = 0.0;
    if (itemType != BUFFER_DT_U8) return -1;
    if (position < 0 || position >= size) {
        *out = -3.0;
        return -1;
    }
    SetInt32(out, data[position++]);
    return 0;
}

void Buffer_Fast::Peek(int offset, int itemType, RValue* out) {
    if (itemType != BUFFER_DT_U8 || offset < 0 || offset >= size) return;
    SetInt32(out, data[offset]);
}

void Buffer_Fast::Poke(int offset, int itemType, const RValue* value) {
    if (itemType != BUFFER_DT_U8 || offset < 0 || offset >= size) return;
    RaiseUsed((int64_t)offset + 1);
    data[offset] = (uint8_t)RValue_ToInt64(value);
}

namespace {

// Where a copy starts in its source and how much it takes: a wrapping source
// starts anywhere, taken round its length; a plain one is held inside and the
// count cut at its end.
void CopySource(int64_t length, int offset, int count, bool wraps, int64_t* start, int64_t* taken) {
    // A negative count asks for the whole length. With length 10, offset 12 and count 4, a
    // wrapping source starts at 2 and gives 4 bytes, a plain one starts at 9 and gives 1. The
    // length must be at least 1, which both callers check, since the modulo and the clamp need it.
    int64_t s = offset, n = count < 0 ? length : count;
    if (wraps) {
        s = (s % length + length) % length;
    } else {
        s = std::clamp<int64_t>(s, 0, length - 1);
        n = std::min<int64_t>(n, length - s);
    }
    *start = s;
    *taken = n;
}

// Copies n bytes in pieces that never run past the end of a wrapping side,
// which then goes on from its byte 0; reached(d) sees the destination's end
// after each piece. Returns where the destination ends.
template <class Reached>
int64_t CopyInPieces(uint8_t* to, int64_t toLength, bool toWraps, int64_t d, const uint8_t* from,
                     int64_t fromLength, bool fromWraps, int64_t s, int64_t n, Reached&& reached) {
    // Each piece ends at the nearest end of a wrapping side. A wrapping source of 4 bytes, read
    // from 3 for 6 bytes into a plain destination, goes over in pieces of 1, 4 and 1. Plain sides
    // are not checked here, so the caller must have cut n to fit them.
    while (n > 0) {
        int64_t piece = n;
        if (fromWraps) piece = std::min<int64_t>(piece, fromLength - s);
        if (toWraps) piece = std::min<int64_t>(piece, toLength - d);
        std::memmove(to + d, from + s, (size_t)piece);
        n -= piece;
        s += piece;
        d += piece;
        // Runs before d returns to 0, so a piece that touches the end reports the full length.
        reached(d);
        if (fromWraps && s >= fromLength) s = 0;
        if (toWraps && d >= toLength) d = 0;
    }
    return d;
}

}  // namespace

// Returns the destination offset after the last byte, or -1 when the copy is refused. If the
// destination may grow, memory must not be its own block, because Resize frees that before the
// bytes are read; Copy passes a snapshot in that case.
int Buffer_CopyMemoryToBuffer(Buffer_Standard* destination, const void* memory, int memoryLength,
                              int sourceOffset, int count, int destinationOffset, bool mayGrow,
                              bool destinationWraps, bool sourceWraps) {
    if (!destination || !memory || memoryLength < 1) return -1;
    int64_t s, n;
    CopySource(memoryLength, sourceOffset, count, sourceWraps, &s, &n);
    int64_t d = std::max(destinationOffset, 0);
    if (mayGrow && destination->Grows()) {
        if (d + n > INT32_MAX) return -1;
        if (destination->size < d + n) destination->Resize((int)(d + n));
        // Now that the block has been made large enough, the copy runs straight through and must
        // not turn at its end.
        destinationWraps = false;
    } else {
        if (destination->size < 1) return -1;
        if (destinationWraps) {
            d %= destination->size;
        } else {
            if (d >= destination->size) return -1;
            n = std::min<int64_t>(n, destination->size - d);
        }
    }
    auto reached = [destination](int64_t end) {
        destination->usedSize =
            (int32_t)std::min<int64_t>(std::max<int64_t>(destination->usedSize, end), destination->size);
    };
    return (int)CopyInPieces(destination->data, destination->size, destinationWraps, d,
                             static_cast<const uint8_t*>(memory), memoryLength, sourceWraps, s, n, reached);
}

// Follows the same offset and count rules with plain memory on both sides, so nothing grows and no
// used size is kept. A copy that ends exactly at the end of a wrapping destination returns 0, not
// its length.
int Buffer_CopyToMemory(void* destination, int destinationLength, const void* source, int sourceLength,
                        int sourceOffset, int count, int destinationOffset, bool destinationWraps,
                        bool sourceWraps) {
    if (!destination || !source || sourceLength < 1 || destinationLength < 1) return -1;
    int64_t s, n;
    CopySource(sourceLength, sourceOffset, count, sourceWraps, &s, &n);
    int64_t d = std::max(destinationOffset, 0);
    if (destinationWraps) {
        d %= destinationLength;
    } else {
        if (d >= destinationLength) return -1;
        n = std::min<int64_t>(n, destinationLength - d);
    }
    return (int)CopyInPieces(static_cast<uint8_t*>(destination), destinationLength, destinationWraps, d,
                             static_cast<const uint8_t*>(source), sourceLength, sourceWraps, s, n,
                             [](int64_t) {});
}
