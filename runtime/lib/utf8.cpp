// UTF-8 text primitives: see utf8.h.
#include "runtime/lib/utf8.h"

#include <cstring>

#include "runtime/core/case_map.h"

int utf8_char_span(const char* text) {
    if (*text == 0) return 0;
    int n = utf8_char_len((unsigned char)*text);
    int i = 1;
    while (i < n && text[i] != 0) ++i;
    return i;
}

uint32_t utf8_get_char(const char** cursor) {
    const unsigned char* p = (const unsigned char*)*cursor;
    int n = utf8_char_span((const char*)p);
    if (n == 0) return 0;
    uint32_t c;
    if (n == 1 && p[0] < 0x80) {
        c = p[0];
    } else {
        int full = utf8_char_len(p[0]);
        static const unsigned char leadMask[5] = {0, 0xFF, 0x1F, 0x0F, 0x07};
        c = p[0] & leadMask[full];
        for (int i = 1; i < full; ++i) c = (c << 6) | (i < n ? (p[i] & 0x3F) : 0);
    }
    *cursor += n;
    return c;
}

uint32_t utf8_peek_char(const char* text) {
    const char* cursor = text;
    return utf8_get_char(&cursor);
}

void utf8_put_char(char** cursor, uint32_t c) {
    unsigned char* p = (unsigned char*)*cursor;
    if (c < 0x80) {
        *p++ = (unsigned char)c;
    } else if (c < 0x800) {
        *p++ = (unsigned char)(0xC0 | ((c >> 6) & 0x1F));
        *p++ = (unsigned char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = (unsigned char)(0xE0 | ((c >> 12) & 0x0F));
        *p++ = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
        *p++ = (unsigned char)(0x80 | (c & 0x3F));
    } else {
        *p++ = (unsigned char)(0xF0 | ((c >> 18) & 0x07));
        *p++ = (unsigned char)(0x80 | ((c >> 12) & 0x3F));
        *p++ = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
        *p++ = (unsigned char)(0x80 | (c & 0x3F));
    }
    *cursor = (char*)p;
}

int utf8_strlen(const char* text) {
    const unsigned char* p = (const unsigned char*)text;
    int count = 0;
    while (((uintptr_t)p & 7) != 0) {
        if (*p == 0) return count;
        if ((*p & 0xC0) != 0x80) ++count;
        ++p;
    }
#if !defined(__SANITIZE_ADDRESS__)
    // Aligned words never cross a page, so reading the bytes after the zero
    // inside the last word is harmless; address-sanitised builds count bytes.
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t highs = 0x8080808080808080ull;
    for (;;) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        if (((word - ones) & ~word & highs) != 0) break;
        // One flag per byte whose top bits are 10: bit 7 set and bit 6 clear.
        uint64_t continuation = (word & ~(word << 1)) & highs;
        count += 8 - (int)(((continuation >> 7) * ones) >> 56);
        p += 8;
    }
#endif
    for (; *p; ++p)
        if ((*p & 0xC0) != 0x80) ++count;
    return count;
}

bool utf8_is_space(const char* text) {
    uint32_t c = utf8_peek_char(text);
    if (c >= 0x09 && c <= 0x0D) return true;
    if (c >= 0x2000 && c <= 0x200D) return true;
    switch (c) {
    case 0x20: case 0x85: case 0xA0: case 0x1680: case 0x180E: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x2060: case 0x3000: case 0xFEFF:
        return true;
    default:
        return false;
    }
}

static uint32_t LowerMapped(uint32_t c) {
    // The 16-bit mapping: code points above U+FFFF compare as they are.
    return c <= 0xFFFF ? Unicode_ToLower(c) : c;
}

int utf8_stricmp(const char* a, const char* b) {
    for (;;) {
        uint32_t ca = utf8_get_char(&a);
        uint32_t cb = utf8_get_char(&b);
        if (ca == 0 || LowerMapped(ca) != LowerMapped(cb)) return (int)ca - (int)cb;
    }
}

int utf8_strncmp(const char* a, const char* b, int n) {
    for (int i = 1;; ++i) {
        uint32_t ca = utf8_get_char(&a);
        uint32_t cb = utf8_get_char(&b);
        if (ca != cb || i >= n || ca == 0) return (int)ca - (int)cb;
    }
}

const char* utf8_strrchr2(const char* text, char c1, char c2) {
    uint32_t w1 = (uint32_t)(int32_t)(signed char)c1;
    uint32_t w2 = (uint32_t)(int32_t)(signed char)c2;
    const char* p = text + std::strlen(text);
    for (;;) {
        uint32_t c = utf8_peek_char(p);
        if (c == w1 || c == w2) return p;
        if (p == text) return nullptr;
        --p;
        while (p > text && ((unsigned char)*p & 0xC0) == 0x80) --p;
    }
}

const char* utf8_skip(const char* text, int count) {
    if (count <= 0) return text;
    // A position near the end of a long text walks all of it. No character
    // is longer than four bytes, so the walk lies within the first 4 x count
    // bytes, or up to the terminating zero: within them, eight bytes at a
    // time that are all below 0x80 are eight characters.
    const char* const end = text + strnlen(text, size_t(count) * 4);
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    while (count > 0 && text < end) {
        if (count >= 8 && end - text >= 8) {
            uint64_t bytes;
            std::memcpy(&bytes, text, sizeof bytes);
            if ((bytes & kHigh) == 0) {
                text += 8;
                count -= 8;
                continue;
            }
        }
        text += (unsigned char)*text < 0x80 ? 1 : utf8_char_span(text);
        --count;
    }
    return text;
}

int64_t utf8_skip_steps(const char* text, size_t length, bool* whole) {
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    const char* const end = text + length;
    int64_t steps = 0;
    *whole = true;
    while (text < end) {
        if (end - text >= 8) {
            uint64_t bytes;
            std::memcpy(&bytes, text, sizeof bytes);
            if ((bytes & kHigh) == 0) {
                text += 8;
                steps += 8;
                continue;
            }
        }
        const int span = utf8_char_len((unsigned char)*text);
        *whole = span <= end - text;
        text += *whole ? span : end - text;
        ++steps;
    }
    return steps;
}
