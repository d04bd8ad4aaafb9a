// Fixed text with ten decimals from a double's bits, mantissa / 2^shift, in
// three ranges:
//
// - below 9 * 10^5 in size, the exact product with 10^10 (128 bits) shifted
//   down and rounded to the nearest whole number, a tie to the even one,
//   which is the decimal rounding of the value's exact digits. The whole
//   number is below 2^53, a double exactly, and divided by 10^10 it is the
//   text's reading;
// - from 9 * 10^5 to 2^53, the mantissa's whole part and its fraction
//   apart: the fraction is k / 2^s with s at most 33, and k * 10^10 / 2^s
//   rounded is two integer steps in 128 bits;
// - from 2^53 on, the value is a whole number, the mantissa shifted left:
//   its digits come from a row of 64-bit words divided by 10^19 in turn, and
//   the decimals are ten zeros.
//
// From 9 * 10^5 on, a double's step is 2^-33 or more, so the text, within
// half of 10^-10 of the value, is nearer the value than half a step away:
// it reads back as the value itself.
#include "app/interpreter/fixed_ten.h"

#include <cmath>

namespace {

constexpr uint64_t kTenTo10 = 10000000000u;

// The eight digits of 0 <= value < 10^8, zeros in front, as one word: four
// digits a lane, then two, then one.
void WriteEightDigits(uint64_t value, char* out) {
    uint64_t word = (value / 10000) | ((value % 10000) << 32);
    const uint64_t hundreds = ((word * 10486) >> 20) & 0x0000007F0000007Fu;
    word = hundreds | ((word - hundreds * 100) << 16);
    const uint64_t tens = ((word * 103) >> 10) & 0x000F000F000F000Fu;
    word = tens | ((word - tens * 10) << 8);
    word += 0x3030303030303030u;
    std::memcpy(out, &word, sizeof word);
}

// The whole number's digits, as std::to_chars writes them: eight at a time.
size_t WriteWhole(uint64_t whole, char* out) {
    constexpr uint64_t kTenTo8 = 100000000, kTenTo16 = kTenTo8 * kTenTo8;
    if (whole == 0) {
        out[0] = '0';
        return 1;
    }
    if (whole < kTenTo8) return FixedTen_WriteDigits(whole, out);
    size_t at = 0;
    if (whole < kTenTo16) {
        at = FixedTen_WriteDigits(whole / kTenTo8, out);
    } else {
        at = FixedTen_WriteDigits(whole / kTenTo16, out);
        WriteEightDigits(whole / kTenTo8 % kTenTo8, out + at);
        at += 8;
    }
    WriteEightDigits(whole % kTenTo8, out + at);
    return at + 8;
}

// The ten decimals of 0 <= decimals < 10^10, zeros in front.
void WriteDecimals(uint64_t decimals, char* out) {
    out[0] = char('0' + decimals / 1000000000);
    out[1] = char('0' + decimals / 100000000 % 10);
    WriteEightDigits(decimals % 100000000, out + 2);
}

// size = mantissa / 2^shift below 9 * 10^5, shift >= 1: the exact product
// with 10^10 rounded to a whole number, a tie to the even one. It is below
// 2^53, a double exactly, and divided by 10^10 it is the text's reading.
uint64_t TenBillionths(uint64_t mantissa, int shift) {
    // At 2^-75 and below, the product is far below one half: it rounds to 0.
    if (shift >= 128) return 0;
    const unsigned __int128 product = (unsigned __int128)mantissa * kTenTo10;
    const unsigned __int128 one = 1;
    uint64_t digits = uint64_t(product >> shift);
    const unsigned __int128 rest = product & ((one << shift) - 1), half = one << (shift - 1);
    if (rest > half || (rest == half && (digits & 1) != 0)) ++digits;
    return digits;
}

size_t WriteBelowLimit(uint64_t mantissa, int shift, char* out, double* read) {
    const uint64_t digits = TenBillionths(mantissa, shift);
    const uint64_t units = digits / kTenTo10;
    size_t at = units == 0 ? (out[0] = '0', 1) : FixedTen_WriteDigits(units, out);
    out[at++] = '.';
    WriteDecimals(digits % kTenTo10, out + at);
    *read = double(digits) / 1e10;
    return at + 10;
}

// The double's mantissa and the power of two below it: size = mantissa *
// 2^shift; a subnormal has no leading one and the lowest exponent's scale.
struct Parts {
    uint64_t mantissa;
    int shift;
};
Parts PartsOf(double size) {
    const uint64_t bits = std::bit_cast<uint64_t>(size);
    const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
    const int biased = int(bits >> 52);
    return {biased != 0 ? fraction | (uint64_t(1) << 52) : fraction, (biased != 0 ? biased : 1) - 1075};
}

// 9 * 10^5 <= size < 2^53: mantissa / 2^shift with 1 <= shift <= 33.
size_t WriteWithFraction(uint64_t mantissa, int shift, char* out) {
    uint64_t whole = mantissa >> shift;
    const uint64_t fraction = mantissa & ((uint64_t(1) << shift) - 1);
    const unsigned __int128 scaled = (unsigned __int128)fraction * kTenTo10;
    uint64_t decimals = uint64_t(scaled >> shift);
    const uint64_t rest = uint64_t(scaled) & ((uint64_t(1) << shift) - 1);
    const uint64_t half = uint64_t(1) << (shift - 1);
    if (rest > half || (rest == half && (decimals & 1) != 0)) ++decimals;
    if (decimals == kTenTo10) {
        decimals = 0;
        ++whole;
    }
    size_t at = WriteWhole(whole, out);
    out[at++] = '.';
    WriteDecimals(decimals, out + at);
    return at + 10;
}

constexpr uint64_t kTenTo19 = 10000000000000000000u;

// (high * 2^64 + low) / 10^19 and its remainder, high below 10^19: the
// quotient fits a word, which one hardware division gives.
inline uint64_t DivideByTenTo19(uint64_t high, uint64_t low, uint64_t* remainder) {
#if defined(__x86_64__)
    uint64_t quotient;
    __asm__("divq %[divisor]" : "=a"(quotient), "=d"(*remainder) : "a"(low), "d"(high), [divisor] "r"(kTenTo19));
    return quotient;
#else
    const unsigned __int128 value = ((unsigned __int128)high << 64) | low;
    *remainder = uint64_t(value % kTenTo19);
    return uint64_t(value / kTenTo19);
#endif
}

// mantissa * 2^shift, shift >= 0: a whole number, ten zero decimals. A top
// word below 10^19 is the first remainder, and a quotient that fits one
// word is written as it is: no division is made that one word can spare.
size_t WriteWholeShifted(uint64_t mantissa, int shift, char* out) {
    // At most 53 + 971 bits: 16 words, and one for the shifted mantissa's spill.
    uint64_t words[17];
    const int first = shift / 64;
    for (int k = 0; k < first; ++k) words[k] = 0;
    const unsigned __int128 placed = (unsigned __int128)mantissa << (shift % 64);
    words[first] = uint64_t(placed);
    words[first + 1] = uint64_t(placed >> 64);
    int count = words[first + 1] != 0 ? first + 2 : first + 1;
    // Nineteen digits a chunk, the least significant first.
    uint64_t chunks[17];
    int made = 0;
    while (count > 1) {
        uint64_t remainder = 0;
        int k = count - 1;
        if (words[k] < kTenTo19) {
            remainder = words[k];
            words[k--] = 0;
        }
        for (; k >= 0; --k) words[k] = DivideByTenTo19(remainder, words[k], &remainder);
        chunks[made++] = remainder;
        while (words[count - 1] == 0) --count;  // the quotient of 2^64 or more is no zero
    }
    size_t at = WriteWhole(words[0], out);
    for (int k = made - 1; k >= 0; --k) {
        const uint64_t chunk = chunks[k];
        const uint64_t top = chunk / 10000000000000000u;
        out[at] = char('0' + top / 100);
        out[at + 1] = char('0' + top / 10 % 10);
        out[at + 2] = char('0' + top % 10);
        WriteEightDigits(chunk / 100000000 % 100000000, out + at + 3);
        WriteEightDigits(chunk % 100000000, out + at + 11);
        at += 19;
    }
    std::memcpy(out + at, ".0000000000", 11);
    return at + 11;
}

}  // namespace

size_t FixedTen_Write(double value, char* out, double* read) {
    const double size = std::fabs(value);
    size_t at = 0;
    if (std::signbit(value)) out[at++] = '-';
    const Parts parts = PartsOf(size);
    if (parts.shift >= 0) {
        at += WriteWholeShifted(parts.mantissa, parts.shift, out + at);
        *read = value;
    } else if (size < 9e5) {
        double number = 0;
        at += WriteBelowLimit(parts.mantissa, -parts.shift, out + at, &number);
        *read = std::signbit(value) ? -number : number;
    } else {
        at += WriteWithFraction(parts.mantissa, -parts.shift, out + at);
        *read = value;
    }
    return at;
}

double FixedTen_Read(double value) {
    const double size = std::fabs(value);
    if (!(size < 9e5)) return value;
    const Parts parts = PartsOf(size);
    const double number = double(TenBillionths(parts.mantissa, -parts.shift)) / 1e10;
    return std::signbit(value) ? -number : number;
}
