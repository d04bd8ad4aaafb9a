// UTF-8 text primitives. Text is zero-terminated UTF-8 and never validated:
// every walk steps from lead byte to lead byte by utf8_char_len, and every
// walk and decoder stops at the terminating zero, also inside a sequence that
// its lead byte announces as longer than what remains.
#pragma once

#include <cstddef>
#include <cstdint>

inline int utf8_char_len(unsigned char b) {
    if (b < 0x80) return 1;
    if ((b & 0xF8) == 0xF0) return 4;
    if (b & 0x20) return 3;
    return 2;
}

// The bytes of the character at text, cut at the terminating zero (0 there).
int utf8_char_span(const char* text);
// Decodes the code point at *cursor and moves the cursor past it.
uint32_t utf8_get_char(const char** cursor);
// Decodes without moving; 0 at the end of the text.
uint32_t utf8_peek_char(const char* text);
// Writes 1-4 bytes and moves the cursor; writes no terminating zero.
void utf8_put_char(char** cursor, uint32_t codePoint);
// Number of code points: bytes minus continuation bytes.
int utf8_strlen(const char* text);
bool utf8_is_space(const char* text);
int utf8_stricmp(const char* a, const char* b);
int utf8_strncmp(const char* a, const char* b, int n);
// The last position whose code point is c1 or c2, or null.
const char* utf8_strrchr2(const char* text, char c1, char c2);
// Skips up to count code points, stopping at the end of the text.
const char* utf8_skip(const char* text, int count);
// The steps utf8_skip takes to pass the whole of a text of `length` bytes
// that holds no zero byte: a skip of that many or more lands on its end.
// *whole is false where the last step is a character cut short by the end:
// with more text after it, that character would take its bytes.
int64_t utf8_skip_steps(const char* text, size_t length, bool* whole);
