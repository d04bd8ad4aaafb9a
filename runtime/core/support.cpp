/*
 * Provides checksums and hashes, Base64, conversions between text encodings, and small path and
 * number helpers. The one piece of shared state is the CRC table, which crc32_init_table must fill
 * before either CRC function is used. The functions that return a text allocate it through the
 * memory manager and hand the block to the caller, while the Base64 functions write into a buffer
 * the caller supplies. The Unicode converters run the same decoder twice, first to measure and
 * then to write.
 */
#include "runtime/core/support.h"

#include <cstdlib>
#include <cstring>

#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"

namespace {

uint32_t g_crcTable[256];
bool g_crcTableBuilt = false;

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0-63 for an alphabet character, -1 otherwise.
int Base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Valid for r from 1 to 31 only; at 0 the right shift would be by 32, which is undefined.
inline uint32_t Rotl32(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

// Only the closing zero is written; the caller has to fill all length bytes before it.
char* NewText(size_t length) {
    char* text = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    text[length] = 0;
    return text;
}

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text; advances it. Overlong forms, surrogates
// and values past U+10FFFF decode as U+FFFD, consuming one byte.
char32_t DecodeUtf8(const unsigned char*& p) {
    unsigned char c = *p;
    if (c < 0x80) {
        ++p;
        return c;
    }
    int extra;
    // The smallest value that needs this sequence length; anything below it is an overlong form.
    // The bytes C0 AF would give 0x2F, below 0x80, so each of the two becomes a U+FFFD of its own.
    char32_t cp, minimum;
    if ((c & 0xE0) == 0xC0) {
        extra = 1, cp = c & 0x1F, minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2, cp = c & 0x0F, minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3, cp = c & 0x07, minimum = 0x10000;
    } else {
        ++p;
        return kReplacement;
    }
    for (int i = 1; i <= extra; ++i) {
        // The closing zero is not a continuation byte, so a sequence cut off by the end of the
        // text stops here and nothing past the zero is read.
        if ((p[i] & 0xC0) != 0x80) {
            ++p;
            return kReplacement;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++p;
        return kReplacement;
    }
    p += extra + 1;
    return cp;
}

// Decodes one UTF-16 code point; an unpaired surrogate becomes U+FFFD.
char32_t DecodeUtf16(const char16_t*& p) {
    char16_t u = *p++;
    if (u >= 0xD800 && u <= 0xDBFF) {
        // The second unit is consumed only if it is a low surrogate, so a closing zero or an
        // ordinary character stays for the next call. D83D DE00 gives 0x10000 + (0x3D << 10 |
        // 0x200) = 0x1F600.
        if (*p >= 0xDC00 && *p <= 0xDFFF) return 0x10000 + (((char32_t)(u - 0xD800) << 10) | (char32_t)(*p++ - 0xDC00));
        return kReplacement;
    }
    if (u >= 0xDC00 && u <= 0xDFFF) return kReplacement;
    return u;
}

// Writes one to four bytes without a closing zero and answers how many. It does not check the code
// point; DecodeUtf16 has already replaced unpaired surrogates.
size_t EncodeUtf8(char32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = (char)cp;
        return 1;
    }
    if (cp < 0x800) {
        out[0] = (char)(0xC0 | (cp >> 6));
        out[1] = (char)(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = (char)(0xE0 | (cp >> 12));
        out[1] = (char)(0x80 | ((cp >> 6) & 0x3F));
        out[2] = (char)(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = (char)(0xF0 | (cp >> 18));
    out[1] = (char)(0x80 | ((cp >> 12) & 0x3F));
    out[2] = (char)(0x80 | ((cp >> 6) & 0x3F));
    out[3] = (char)(0x80 | (cp & 0x3F));
    return 4;
}

}  // namespace

void crc32_init_table() {
    if (g_crcTableBuilt) return;
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // Eight steps of the bit-reversed CRC-32 polynomial, lowest bit first. Entry 128 is
        // shifted down to 1 in seven steps, and the eighth turns it into 0xEDB88320.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        g_crcTable[i] = c;
    }
    g_crcTableBuilt = true;
}

// Answers the running remainder without the final inversion of the usual CRC-32: "123456789" gives
// 0x340BC6D9, the complement of 0xCBF43926. An empty buffer gives 0xFFFFFFFF.
uint32_t crc32_buffer(const void* bytes, size_t length) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) crc = (crc >> 8) ^ g_crcTable[(crc ^ p[i]) & 0xFF];
    return crc;
}

uint32_t crc32_string(const char* text) {
    // Null gives the same result as an empty text.
    if (!text) return 0xFFFFFFFFu;
    uint32_t crc = 0xFFFFFFFFu;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        crc = (crc >> 8) ^ g_crcTable[(crc ^ *p) & 0xFF];
    return crc;
}

// MurmurHash3 in its 32-bit form: whole four-byte blocks first, then up to three tail bytes, then
// the length and a final mix.
uint32_t murmur3_32(const void* bytes, size_t length, uint32_t seed) {
    const auto* data = static_cast<const unsigned char*>(bytes);
    const uint32_t c1 = 0xcc9e2d51u, c2 = 0x1b873593u;
    uint32_t h = seed;
    size_t blocks = length / 4;
    for (size_t i = 0; i < blocks; ++i) {
        uint32_t k;
        // Copied rather than read through a cast, since the data may be unaligned. The block is
        // taken in the machine's byte order, so the hash depends on it.
        std::memcpy(&k, data + i * 4, 4);
        k *= c1;
        k = Rotl32(k, 15);
        k *= c2;
        h ^= k;
        h = Rotl32(h, 13);
        h = h * 5 + 0xe6546b64u;
    }
    const unsigned char* tail = data + blocks * 4;
    uint32_t k = 0;
    // The cases fall through on purpose: with three bytes left, all three are gathered into k
    // before it is mixed once.
    switch (length & 3) {
        case 3: k ^= (uint32_t)tail[2] << 16; [[fallthrough]];
        case 2: k ^= (uint32_t)tail[1] << 8; [[fallthrough]];
        case 1:
            k ^= tail[0];
            k *= c1;
            k = Rotl32(k, 15);
            k *= c2;
            h ^= k;
    }
    h ^= (uint32_t)length;
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

// Null and the empty text both hash to 0, as the seed and the length are 0.
uint32_t murmur3_32_string(const char* text) { return murmur3_32(text, text ? std::strlen(text) : 0, 0); }

// Neither text may be null, as strcmp reads both.
bool str_equal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

int Base64_EncodeToBuffer(const void* bytes, size_t length, char* out, size_t outSize) {
    // Every started group of three bytes takes four characters: 3 bytes need 4 and 4 bytes need 8.
    // The buffer needs one more for the zero; if it is too small, nothing is written.
    size_t encoded = (length + 2) / 3 * 4;
    if (encoded + 1 > outSize) {
        Error_Report("base64_encode:: error too small a buffer passed in to base64_encode, encoded size %d, "
                     "buffer size %d\n",
                     (int)encoded, (int)outSize);
        return -1;
    }
    const auto* p = static_cast<const unsigned char*>(bytes);
    char* o = out;
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        uint32_t v = ((uint32_t)p[i] << 16) | ((uint32_t)p[i + 1] << 8) | p[i + 2];
        *o++ = kBase64Alphabet[(v >> 18) & 63];
        *o++ = kBase64Alphabet[(v >> 12) & 63];
        *o++ = kBase64Alphabet[(v >> 6) & 63];
        *o++ = kBase64Alphabet[v & 63];
    }
    // One or two bytes are left over. The single byte 0x41 becomes "QQ==", and two bytes give
    // three characters and one '='.
    if (size_t rest = length - i) {
        uint32_t v = (uint32_t)p[i] << 16;
        if (rest == 2) v |= (uint32_t)p[i + 1] << 8;
        *o++ = kBase64Alphabet[(v >> 18) & 63];
        *o++ = kBase64Alphabet[(v >> 12) & 63];
        *o++ = rest == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=';
        *o++ = '=';
    }
    *o = 0;
    return (int)(o - out);
}

size_t base64_decoded_size(const char* text) {
    size_t length = std::strlen(text);
    if (length == 0) return 0;
    size_t rounded = (length + 3) / 4 * 4;
    // Counts all groups but the last as full. For "QUI=" this is 0, and the loop then adds one
    // each for 'U' and 'I', giving 2 bytes.
    size_t size = 3 * (rounded / 4 - 1);
    // The last group: count its alphabet characters from position M - 3 on
    // (the group's first character always carries bits of its first byte).
    for (size_t i = rounded - 3; i < length; ++i) {
        if (text[i] == '=' || Base64Value((unsigned char)text[i]) < 0) break;
        ++size;
    }
    return size;
}

// Stops at the first character outside the alphabet, '=' included. Bytes that do not fit are
// dropped without a report, and the answer counts only those written, not the closing zero.
size_t Base64_DecodeToBuffer(const char* text, void* out, size_t outSize, bool terminate) {
    auto* o = static_cast<unsigned char*>(out);
    size_t room = outSize;
    if (terminate) {
        if (room == 0) return 0;
        // Keeps the last byte for the zero, so o[written] stays inside the buffer even when the
        // output is cut short.
        --room;
    }
    size_t written = 0;
    uint32_t bits = 0;
    int count = 0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        int v = Base64Value(*p);
        if (v < 0) break;
        bits = (bits << 6) | (uint32_t)v;
        if (++count == 4) {
            for (int s = 16; s >= 0; s -= 8)
                if (written < room) o[written++] = (unsigned char)(bits >> s);
            bits = 0;
            count = 0;
        }
    }
    // Two leftover characters carry one byte and three carry two; a single one has only six bits
    // and is dropped. For "QQ" the bits 0x410 move up by 12 to 0x410000, and the top byte is 0x41.
    if (count >= 2) {
        bits <<= 6 * (4 - count);
        if (written < room) o[written++] = (unsigned char)(bits >> 16);
        if (count == 3 && written < room) o[written++] = (unsigned char)(bits >> 8);
    }
    if (terminate) o[written] = 0;
    return written;
}

char16_t* utf8_to_utf16(const char* text) {
    if (!text) return nullptr;
    size_t units = 0;
    // Counts units with the decoder used for writing, so the two passes agree on malformed input
    // too. Code points from 0x10000 up take a surrogate pair.
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p;) units += DecodeUtf8(p) >= 0x10000 ? 2 : 1;
    auto* out = static_cast<char16_t*>(MemoryManager::Alloc((units + 1) * sizeof(char16_t), __FILE__, __LINE__, false));
    char16_t* o = out;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        char32_t cp = DecodeUtf8(p);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *o++ = (char16_t)(0xD800 + (cp >> 10));
            *o++ = (char16_t)(0xDC00 + (cp & 0x3FF));
        } else {
            *o++ = (char16_t)cp;
        }
    }
    *o = 0;
    return out;
}

char* utf16_to_utf8(const char16_t* text) {
    if (!text) return nullptr;
    size_t bytes = 0;
    char scratch[4];
    for (const char16_t* p = text; *p;) bytes += EncodeUtf8(DecodeUtf16(p), scratch);
    char* out = NewText(bytes);
    char* o = out;
    for (const char16_t* p = text; *p;) o += EncodeUtf8(DecodeUtf16(p), o);
    return out;
}

// Keeps the low byte of each unit and converts nothing: 0x20AC becomes 0xAC.
char* wide_to_narrow(const char16_t* text) {
    if (!text) return nullptr;
    size_t length = 0;
    while (text[length]) ++length;
    char* out = NewText(length);
    for (size_t i = 0; i < length; ++i) out[i] = (char)(text[i] & 0xFF);
    return out;
}

// Answers a copy that the caller owns, or null when the name is null or the variable is not set.
char* env_get_utf8(const char* name) {
    // The environment of this system is already UTF-8.
    const char* value = name ? std::getenv(name) : nullptr;
    if (!value) return nullptr;
    size_t length = std::strlen(value);
    char* copy = NewText(length);
    std::memcpy(copy, value, length);
    return copy;
}

// Both slash kinds count as separators. "a/b/c.txt" gives "a/b", or "a/b/" with keepSeparator. A
// null path or one without a separator gives an allocated empty text, never null.
char* path_directory_part(const char* path, bool keepSeparator) {
    const char* last = nullptr;
    if (path)
        for (const char* p = path; *p; ++p)
            if (*p == '/' || *p == '\\') last = p;
    size_t length = last ? (size_t)(last - path) + (keepSeparator ? 1 : 0) : 0;
    char* out = NewText(length);
    if (length) std::memcpy(out, path, length);
    return out;
}

uint32_t next_power_of_two(uint32_t n) {
    if (n > 0x80000000u) {
        Error_Report("next_power_of_two: %u is above the largest 32-bit power of two", n);
        return 0x80000000u;
    }
    // Subtracting first keeps exact powers as they are: 8 becomes 7, fills to 7 and answers 8,
    // while 5 becomes 4, fills to 7 and also answers 8. For 0 the subtraction wraps to all ones
    // and the answer is 0.
    --n;
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return n + 1;
}

bool ReturnFalse() { return false; }
