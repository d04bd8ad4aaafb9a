// A number's fixed text with ten decimals, as the reductions write every
// intermediate value, made from the double's own bits: the same bytes as the
// general conversion (std::to_chars, fixed, ten decimals: the exact binary
// value rounded to ten decimals, a tie to the even digit) for every finite
// double, at a fraction of its cost, with the number the text reads back as.
// Private to app/interpreter.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The longest text: a sign, 309 whole digits, the point and ten decimals.
inline constexpr size_t kFixedTenMost = 330;

// Writes the finite `value` into out (at least kFixedTenMost bytes) and
// returns its length; *read is the number the text reads back as, correctly
// rounded, as the general reading gives it.
size_t FixedTen_Write(double value, char* out, double* read);
// The same reading alone, with no text made: what an intermediate value of a
// reduction needs.
double FixedTen_Read(double value);

// The digits of 1 <= value < 10^8, most significant first: made as one word,
// four digits a lane, then two, then one, and written as eight bytes at out,
// of which the count returned are the digits. Costs a fraction of the general
// conversion on every value written.
inline size_t FixedTen_WriteDigits(uint64_t value, char* out) {
    uint64_t word = (value / 10000) | ((value % 10000) << 32);
    const uint64_t hundreds = ((word * 10486) >> 20) & 0x0000007F0000007Fu;
    word = hundreds | ((word - hundreds * 100) << 16);
    const uint64_t tens = ((word * 103) >> 10) & 0x000F000F000F000Fu;
    word = tens | ((word - tens * 10) << 8);
    // The leading zero digits are the lowest zero bytes; value is no zero.
    const int leading = std::countr_zero(word) / 8;
    word = (word >> (8 * leading)) + 0x3030303030303030u;
    std::memcpy(out, &word, sizeof word);
    return size_t(8 - leading);
}
