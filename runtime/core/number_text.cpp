// Number text without the locale: scanning decimal and hexadecimal numbers,
// white space of script texts, and the shortest round-trip form of a double.
#include "runtime/core/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "runtime/core/value.h"

namespace {

struct CodePointRange {
    uint32_t first, last;
};

// Both ends of a range are inclusive. The table must be in ascending order without overlaps,
// because Char_IsWhiteSpace finds its range by binary search.
constexpr CodePointRange kWhiteSpaceRanges[] = {
#include "runtime/core/whitespace_ranges.inc"
};

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // 99 is above every base up to 36, so a plain comparison with the base ends a digit loop at
    // any other character, the closing NUL included.
    return 99;
}

bool IsHexDigit(char c) { return DigitValue(c) < 16; }

// Decimal magnitude of a scanned decimal number (digits before the point after
// leading zeros, or minus the zeros after the point, plus the exponent): tells
// an overflow from an underflow when the scan is out of range.
long DecimalMagnitude(const char* p, const char* end) {
    // Only the sign of the result matters to Text_ScanReal. "123e400" gives 3 + 400 = 403, an
    // overflow; "0.001e-400" gives -2 - 400 = -402, an underflow.
    long magnitude = 0;
    while (p < end && *p == '0') ++p;
    if (p < end && *p >= '1' && *p <= '9') {
        while (p < end && *p >= '0' && *p <= '9') ++magnitude, ++p;
        if (p < end && *p == '.') ++p;
    } else if (p < end && *p == '.') {
        ++p;
        while (p < end && *p == '0') --magnitude, ++p;
    }
    while (p < end && *p >= '0' && *p <= '9') ++p;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+')) ++p;
        long exponent = 0;
        // The cap keeps a very long exponent from overflowing the long while its digits are still
        // consumed.
        for (; p < end && *p >= '0' && *p <= '9'; ++p) exponent = std::min(exponent * 10 + (*p - '0'), 100000000L);
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude;
}

// Decodes one UTF-8 code point without validating it; never reads past a NUL.
// Returns the bytes taken (0 at the end of the text).
int DecodeCodePoint(const char* text, uint32_t* codePoint) {
    auto lead = (unsigned char)text[0];
    if (lead == 0) return 0;
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    // The lead byte alone sets the length. For E2 80 A8 it is 3, and the payload bits build up as
    // 0x2, 0x80, 0x2028.
    int length = (lead & 0xF8) == 0xF0 ? 4 : (lead & 0xF0) == 0xE0 ? 3 : 2;
    uint32_t value = lead & (length == 4 ? 0x07u : length == 3 ? 0x0Fu : 0x1Fu);
    for (int i = 1; i < length; ++i) {
        auto next = (unsigned char)text[i];
        if (next == 0) {
            // Cut short by the end of the text: a code point that is no white space.
            *codePoint = 0xFFFFFFFFu;
            return i;
        }
        value = (value << 6) | (next & 0x3Fu);
    }
    *codePoint = value;
    return length;
}

// Stops on the NUL at the latest, so callers test the character returned to learn whether anything
// but white space is left.
const char* SkipWhiteSpace(const char* text) {
    uint32_t codePoint;
    while (int length = DecodeCodePoint(text, &codePoint)) {
        if (!Char_IsWhiteSpace(codePoint)) break;
        text += length;
    }
    return text;
}

void SetNumber(RValue* out, double value) {
    out->val = value;
    out->kind = VALUE_NUMBER;
}

}  // namespace

const char* Text_ScanReal(const char* text, double* out) {
    const char* p = text;
    while (Char_IsCSpace(*p)) ++p;
    // std::from_chars takes neither leading white space, a plus sign nor a "0x" prefix, so all
    // three are handled here. The sign is applied at the end, which also lets "-0" become negative
    // zero.
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    const char* last = p + std::strlen(p);
    double value = 0.0;
    const char* end = text;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        const char* digits = p + 2;
        // Without this check from_chars would accept a minus sign, "inf" or "nan" right after the
        // prefix.
        bool hasDigits = IsHexDigit(digits[0]) || (digits[0] == '.' && IsHexDigit(digits[1]));
        auto result = hasDigits ? std::from_chars(digits, last, value, std::chars_format::hex)
                                : std::from_chars_result{digits, std::errc::invalid_argument};
        if (result.ec == std::errc()) {
            end = result.ptr;
        } else if (result.ec == std::errc::result_out_of_range) {
            // from_chars leaves value alone when the result is out of range, so the sign of the
            // binary exponent picks the limit: "0x1p-2000" becomes 0 and "0x1p5000" infinity.
            const char* exponent = std::find_if(digits, result.ptr, [](char c) { return c == 'p' || c == 'P'; });
            bool tiny = exponent + 1 < result.ptr && exponent[1] == '-';
            value = tiny ? 0.0 : HUGE_VAL;
            end = result.ptr;
        } else {
            // "0x" without digits: strtod reads the 0 alone.
            value = 0.0;
            end = p + 1;
        }
    } else if (*p != '-' && *p != '+') {
        // A second sign never gets here. from_chars accepts a minus itself, so "+-5" would
        // otherwise scan as a number.
        auto result = std::from_chars(p, last, value, std::chars_format::general);
        if (result.ec == std::errc()) {
            end = result.ptr;
        } else if (result.ec == std::errc::result_out_of_range) {
            // "1e400" has magnitude 401 and becomes infinity; "1e-400" has -399 and becomes 0.
            value = DecimalMagnitude(p, result.ptr) > 0 ? HUGE_VAL : 0.0;
            end = result.ptr;
        }
    }
    // end still equals text only if nothing was scanned, and then out is left untouched.
    if (end == text) return text;
    *out = negative ? -value : value;
    return end;
}

const char* Text_ScanInt64(const char* text, int base, int64_t* out) {
    const char* p = text;
    while (Char_IsCSpace(*p)) ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    // The negative side reaches one further, so the smallest int64 scans exactly instead of
    // counting as an overflow.
    const uint64_t limit = negative ? (uint64_t)1 << 63 : ((uint64_t)1 << 63) - 1;
    uint64_t accumulated = 0;
    bool any = false, overflow = false;
    for (int digit; (digit = DigitValue(*p)) < base; ++p) {
        any = true;
        // Digits after an overflow are still consumed, so the returned pointer lies past the whole
        // number.
        if (overflow) continue;
        // Tests accumulated * base + digit against the limit without computing it, as that could
        // wrap. In base 10 after 922337203685477580, a 7 still fits the positive limit and an 8
        // does not.
        if (accumulated > (limit - (uint64_t)digit) / (uint64_t)base)
            overflow = true;
        else
            accumulated = accumulated * (uint64_t)base + (uint64_t)digit;
    }
    if (!any) return text;
    if (!out) return p;
    if (overflow)
        *out = negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    else
        *out = negative ? (int64_t)(0 - accumulated) : (int64_t)accumulated;
    return p;
}

bool Real_IsNonFinite(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return ((bits >> 52) & 0x7FF) == 0x7FF;
}

bool Char_IsWhiteSpace(uint32_t codePoint) {
    if (codePoint == 0x20 || (codePoint >= 0x09 && codePoint <= 0x0D) || codePoint == 0xA0 || codePoint == 0x2028)
        return true;
    // Everything else up to U+00A0 is refused before the table is searched, so a control character
    // such as U+0085 does not count.
    if (codePoint <= 0xA0 || codePoint >= 0x110000) return false;
    // upper_bound yields the first range starting above the code point, so only the range before
    // it can contain it.
    auto it = std::upper_bound(std::begin(kWhiteSpaceRanges), std::end(kWhiteSpaceRanges), codePoint,
                               [](uint32_t cp, const CodePointRange& range) { return cp < range.first; });
    return it != std::begin(kWhiteSpaceRanges) && codePoint <= std::prev(it)->last;
}

namespace {

// Parses into a plain value; the caller's value may hold the very text parsed.
void ParseNumberText(const char* text, bool int64Preference, RValue* out) {
    // Null, empty and all-blank texts keep this 0; other texts that are no number become NaN.
    SetNumber(out, 0.0);
    if (!text || !*text) return;
    const char* p = SkipWhiteSpace(text);
    if (!*p) return;

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const char* rest = p;
    // Only an unsigned prefix takes this branch. "-0x10" goes through Text_ScanReal instead and
    // becomes the real number -16.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        rest = p + 2;
        if (!IsHexDigit(*rest)) return SetNumber(out, nan);
        uint64_t accumulated = 0;  // wraps on overflow
        for (; IsHexDigit(*rest); ++rest) accumulated = accumulated * 16 + (uint64_t)DigitValue(*rest);
        // Anything after the digits makes the text not a number, even when the
        // digits alone would have needed an int64.
        if (*SkipWhiteSpace(rest)) return SetNumber(out, nan);
        auto value = (int64_t)accumulated;
        // Without the preference, "0x7FFFFFFF" becomes a plain number, while "0x80000000" is one
        // too large and becomes an int64.
        if (!int64Preference && value >= INT32_MIN && value <= INT32_MAX) return SetNumber(out, (double)value);
        out->v64 = value;
        out->kind = VALUE_INT64;
        return;
    }
    double value = nan;
    if (std::strncmp(p, "Infinity", 8) == 0) {
        value = inf;
        rest = p + 8;
    } else if (std::strncmp(p, "+Infinity", 9) == 0) {
        value = inf;
        rest = p + 9;
    } else if (std::strncmp(p, "-Infinity", 9) == 0) {
        value = -inf;
        rest = p + 9;
    } else if ((*p >= '0' && *p <= '9') || *p == '.' || *p == '+' || *p == '-') {
        rest = Text_ScanReal(p, &value);
        if (rest == p) return SetNumber(out, nan);
    } else {
        return SetNumber(out, nan);
    }
    // Trailing white space is allowed but nothing else: "12 " is 12 and "12px" is NaN.
    SetNumber(out, *SkipWhiteSpace(rest) ? nan : value);
}

}  // namespace

void NumberText_Parse(const char* text, bool int64Preference, RValue* out) {
    RValue parsed;
    ParseNumberText(text, int64Preference, &parsed);
    // Releasing out before parsing could free the text being read. Afterwards v64 carries the
    // result for both kinds, which relies on it sharing storage with val.
    out->ReleaseIfHeap();
    out->v64 = parsed.v64;
    out->flags = 0;
    out->kind = parsed.kind;
}

int NumberText_Write(double value, char* buffer) {
    // Shortest round-trip digits d1.d2...dn and exponent e, so value = 0.d1...dn x 10^k with k = e + 1.
    char scientific[64];
    auto result = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
    const char* p = scientific;
    const char* end = result.ptr;
    char digits[32];
    int n = 0;
    bool negative = *p == '-';
    if (negative) ++p;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    int exponent = 0;
    // p stands on the 'e'. from_chars rejects a plus sign, so that is stepped over, while a minus
    // is left for it to read.
    std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
    int k = exponent + 1;

    char* out = buffer;
    if (negative) *out++ = '-';
    // Plain form adds at most 20 zeros after the digits or 5 between the point and the digits. So
    // 1e20 (n 1, k 21) is written out and 1e21 is not; 0.000001 (k -5) stays plain and 1e-7 does
    // not.
    if (k < -5 || k > n + 20) {
        *out++ = digits[0];
        if (n > 1) {
            *out++ = '.';
            std::memcpy(out, digits + 1, (size_t)(n - 1));
            out += n - 1;
        }
        *out++ = 'e';
        *out++ = k - 1 >= 0 ? '+' : '-';
        out = std::to_chars(out, buffer + NUMBER_TEXT_SIZE - 1, std::abs(k - 1)).ptr;
    } else if (k > 0) {
        // The point goes in only if digits remain after position k: 1234.5 has digits 12345 and k
        // 4, while 500 has the digit 5 and k 3 and is padded with two zeros below.
        for (int i = 0; i < n; ++i) {
            if (i == k) *out++ = '.';
            *out++ = digits[i];
        }
        for (int i = n; i < k; ++i) *out++ = '0';
    } else {
        *out++ = '0';
        *out++ = '.';
        // For 0.05 the digit is 5 and k is -1, so one zero follows the point.
        for (int i = 0; i < -k; ++i) *out++ = '0';
        std::memcpy(out, digits, (size_t)n);
        out += n;
    }
    *out = 0;
    return (int)(out - buffer);
}
