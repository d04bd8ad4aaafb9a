// Number text: which texts are numbers and how a double is written as the
// shortest decimal text that reads back to it. Nothing here looks at the
// process locale: "2.5" is "2.5" under every locale.
#pragma once

#include <cstdint>

struct RValue;

// The C library's white space ("C" locale): blank, \t, \n, \v, \f, \r.
inline bool Char_IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Scans the longest prefix that the C library's strtod accepts (leading white
// space, sign, decimal or "0x" hexadecimal digits, exponent, inf, nan), with
// '.' as the decimal point whatever the locale. Returns the end of what was
// read, or text itself when nothing was.
const char* Text_ScanReal(const char* text, double* out);
// Scans like strtoll in the given base (2 to 36, no prefix): leading white
// space, sign, digits; saturates at the int64 limits. Returns the end of what
// was read, or text itself when no digit was. out may be null to only scan.
const char* Text_ScanInt64(const char* text, int base, int64_t* out);

// True for an infinity or a NaN (all exponent bits set).
bool Real_IsNonFinite(double value);

// White space of number text: U+0020, U+0009-U+000D, U+00A0, U+2028, and above
// U+00A0 the general categories Mc, Zs, Zl, Zp, Cc, Cf, Cs and Co.
bool Char_IsWhiteSpace(uint32_t codePoint);

// Text to number of the script conversions: out becomes a number, or an int64
// for a hexadecimal text that does not fit a signed 32-bit integer (any
// hexadecimal text when int64Preference is set). The old content of out is
// released. A null text reads as empty (0).
void NumberText_Parse(const char* text, bool int64Preference, RValue* out);

// Writes a finite, non-zero double as its shortest round-trip decimal text,
// in plain or exponent form, into buffer (at least NUMBER_TEXT_SIZE bytes).
// Returns the text's length.
constexpr int NUMBER_TEXT_SIZE = 256;
int NumberText_Write(double value, char* buffer);
