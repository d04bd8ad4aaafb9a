// Conversions of values and the text parsers behind them.
#include "runtime/core/convert.h"

#include <cstdlib>
#include <cstring>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/js_convert.h"
#include "runtime/core/number_text.h"
#include "runtime/core/support.h"
#include "runtime/core/value.h"

namespace {


// A struct converts through the script conversion to a number, then again.
bool StructToNumber(const RValue* value, RValue* number) { return JS_ToNumber(number, value, false) == 0; }

// The scanner returns where it stopped, so stopping at the first digit's place means nothing was
// read: "0b101" gives 5, "0b2" fails. The caller must have checked the two-character prefix.
bool ScanBinary(const char* text, int64_t* out) {
    const char* digits = text + 2;
    return Text_ScanInt64(digits, 2, out) != digits;
}

// Matches only at the very first character and only a small b. The && keeps an empty text from
// being read past its NUL.
bool StartsBinary(const char* text) { return text[0] == '0' && text[1] == 'b'; }

// Hexadecimal as strtoull reads it: white space, a sign, an optional "0x".
int64_t HexToInt64(const char* text) {
    while (Char_IsCSpace(*text)) ++text;
    // The sign is taken off by hand because it stands before the optional "0x", which has to be
    // skipped before the digits are scanned.
    bool negative = *text == '-';
    if (*text == '+' || *text == '-') ++text;
    // The prefix is skipped only if a hexadecimal digit follows it. In "0xg" the leading 0 is
    // itself the number and the scan stops at the x.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && Text_ScanInt64(text + 2, 16, nullptr) != text + 2)
        text += 2;
    int64_t number = 0;
    Text_ScanInt64(text, 16, &number);
    // Negated as unsigned, where the lowest int64 wraps onto itself instead of overflowing.
    // "-0x10" arrives here as 16 and gives -16.
    return negative ? (int64_t)(0 - (uint64_t)number) : number;
}

// The string case the conversions share: a string without text gives 0 (or
// false) without a report; a text that does not parse is reported by the
// name of the target.
template <typename Number, bool (*Parse)(const char*, Number*)>
Number ConvertString(const RValue* value, const char* target) {
    const char* text = value->CStrOrNull();
    if (!text) return Number();
    // Left unset until Parse succeeds, so it may be read only on the true branch; the failing path
    // returns a fresh zero instead.
    Number number;
    if (Parse(text, &number)) return number;
    Error_Report("unable to convert string \"%s\" to %s", text, target);
    return Number();
}

// How a report names the target of an integer conversion: in the string
// case, in most reports, and when the value is an array.
struct IntegerNames {
    const char* target;
    const char* argument;
    const char* arrayArgument;
};

// The two integer conversions differ only in their width, the rounding of a
// real, the parser and the names their reports give. Inlined into each
// public conversion: they are on the interpreter's hot path.
template <typename Int, Int (*FromReal)(double), bool (*Parse)(const char*, Int*), Int (*Convert)(const RValue*)>
[[gnu::always_inline]] inline Int ToInteger(const RValue* value, const IntegerNames& names) {
    switch (uint32_t kind = value->kind & KIND_MASK) {
        case VALUE_NUMBER:
        case VALUE_BOOL: return FromReal(value->val);
        case VALUE_INT32:
        case VALUE_REF: return value->v32;
        // The cast keeps the low bits, so at 32 bits an int64 of 4294967297 gives 1. The same
        // value held as a real gives INT32_MIN, and as text it gives INT32_MAX.
        case VALUE_INT64:
        case VALUE_PTR: return (Int)value->v64;
        case VALUE_STRING: return ConvertString<Int, Parse>(value, names.target);
        case VALUE_STRUCT: {
            // Convert is the public conversion that called this function, so the resulting number
            // passes through the whole switch again. When the struct does not convert, the answer
            // is 0 with no report made here.
            RValue number;
            return StructToNumber(value, &number) ? Convert(&number) : 0;
        }
        case VALUE_UNDEFINED: Error_Report("%s argument is undefined", names.argument); return 0;
        case VALUE_ARRAY: Error_Report("%s argument is array", names.arrayArgument); return 0;
        case VALUE_UNSET: Error_Report("%s argument is unset", names.argument); return 0;
        default: Error_Report("%s argument incorrect type %d", names.argument, (int)kind); return 0;
    }
}

// A constant of interpreter code stored as Stored, read as a real of the
// given kind; answers the position after it.
template <typename Stored>
const uint8_t* LoadNumber(RValue* value, const uint8_t* position, uint32_t kind) {
    Stored number;
    // Copied bytewise because a constant in the code stream need not be aligned for its type. An
    // int64 beyond 2^53 is then rounded by the cast to double.
    std::memcpy(&number, position, sizeof number);
    value->val = (double)number;
    value->kind = kind;
    return position + sizeof number;
}

// ASCII letters only, whatever the locale.
bool EqualsIgnoringCase(const char* text, const char* lower) {
    // The second text must already be lower case. If the first one ends early, its NUL differs
    // from the expected letter and the loop stops there.
    for (; *lower; ++text, ++lower) {
        char c = (*text >= 'A' && *text <= 'Z') ? (char)(*text - 'A' + 'a') : *text;
        if (c != *lower) return false;
    }
    // The whole text has to match, so "true1" is not "true".
    return *text == 0;
}

}  // namespace

bool Text_ToReal(const char* text, double* out) {
    // The prefix commits the text to base 2: "0b2" fails here and does not fall back to reading
    // the leading 0 as a decimal.
    if (StartsBinary(text)) {
        int64_t bits;
        if (!ScanBinary(text, &bits)) return false;
        *out = (double)bits;
        return true;
    }
    if (Text_ScanReal(text, out) != text) return true;
    // Tried only when no number starts the text: "ref 12" gives 12, while "ref " with no number
    // after it fails.
    if (std::strncmp(text, "ref ", 4) == 0) return Text_ScanReal(text + 4, out) != text + 4;
    return false;
}

bool Text_ToInt64(const char* text, int64_t* out) {
    if (StartsBinary(text)) return ScanBinary(text, out);
    // The base is fixed at 10, so "0x10" stops at the x and gives 0, and "12.7" gives 12.
    return Text_ScanInt64(text, 10, out) != text;
}

bool Text_ToInt32(const char* text, int32_t* out) {
    // Parsed at 64 bits so that the clamp sees the real size: "3000000000" becomes 2147483647,
    // where a plain cast would wrap to -1294967296.
    int64_t wide;
    if (!Text_ToInt64(text, &wide)) return false;
    // A 32-bit strtol saturates at the 32-bit limits.
    *out = wide > INT32_MAX ? INT32_MAX : wide < INT32_MIN ? INT32_MIN : (int32_t)wide;
    return true;
}

bool Text_ToBool(const char* text, bool* out) {
    double number;
    // Numbers come before the words, and a numeric prefix is enough: "1abc" is true, "0.5" and
    // "-1" are false.
    if (Text_ToReal(text, &number)) {
        *out = number > 0.5;
        return true;
    }
    if (EqualsIgnoringCase(text, "true")) {
        *out = true;
        return true;
    }
    if (EqualsIgnoringCase(text, "false")) {
        *out = false;
        return true;
    }
    return false;
}

double RValue_ToReal(const RValue* value) {
    switch (value->kind & KIND_MASK) {
        case VALUE_NUMBER:
        case VALUE_BOOL: return value->val;
        case VALUE_INT32:
        case VALUE_REF: return value->v32;
        case VALUE_INT64: return (double)value->v64;
        case VALUE_STRING: return ConvertString<double, Text_ToReal>(value, "number");
        case VALUE_STRUCT: {
            RValue number;
            return StructToNumber(value, &number) ? RValue_ToReal(&number) : 0.0;
        }
        case VALUE_UNSET: Error_Report("REAL argument is unset"); return 0.0;
        // Undefined, arrays and pointers end here as well; the integer conversions accept a
        // pointer, this one does not.
        default: Error_Report("REAL argument incorrect type %s", RValue_KindName(value)); return 0.0;
    }
}

int32_t RValue_ToInt32(const RValue* value) {
    return ToInteger<int32_t, Real_ToInt32, Text_ToInt32, RValue_ToInt32>(value, {"integer", "I32", "I32"});
}

int64_t RValue_ToInt64(const RValue* value) {
    return ToInteger<int64_t, Real_ToInt64, Text_ToInt64, RValue_ToInt64>(value, {"int64", "I64", "INT64"});
}

bool RValue_ToBool(const RValue* value) {
    switch (uint32_t kind = value->kind & KIND_MASK) {
        case VALUE_NUMBER:
        // Not a test against zero: 0.5, negative numbers and NaN are all false. The integer kinds
        // below likewise count only positive values as true.
        case VALUE_BOOL: return value->val > 0.5;
        case VALUE_INT32:
        case VALUE_REF: return value->v32 > 0;
        case VALUE_INT64: return value->v64 > 0;
        case VALUE_PTR:
        // A struct is judged by its pointer alone and is not converted to a number, unlike in the
        // real and integer conversions.
        case VALUE_STRUCT: return value->ptr != nullptr;
        case VALUE_UNDEFINED: return false;
        case VALUE_STRING: return ConvertString<bool, Text_ToBool>(value, "bool");
        case VALUE_ARRAY: Error_Report("bool argument is array"); return false;
        case VALUE_UNSET: Error_Report("bool argument is unset"); return false;
        default: Error_Report("bool argument incorrect type %d", (int)kind); return false;
    }
}

int64_t RValue_ToPtr(const RValue* value) {
    switch (uint32_t kind = value->kind & KIND_MASK) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
        case VALUE_INT32:
        case VALUE_REF:
        case VALUE_INT64:
        case VALUE_PTR: return RValue_ToInt64(value);  // numbers read as an int64 does
        case VALUE_STRUCT:
        // The payload itself is the answer, so an array is accepted here although RValue_ToInt64
        // reports it.
        case VALUE_ARRAY: return value->v64;
        case VALUE_STRING: {
            const char* text = value->CStrOrNull();
            // Text is read as hexadecimal even without a prefix, so "10" gives 16. Text without
            // digits gives 0 and no report.
            return text ? HexToInt64(text) : 0;
        }
        case VALUE_UNDEFINED: Error_Report("PTR argument is undefined"); return 0;
        case VALUE_UNSET: Error_Report("PTR argument is unset"); return 0;
        default: Error_Report("PTR argument incorrect type %d", (int)kind); return 0;
    }
}

uint32_t RValue_ToHash(const RValue* value) {
    switch (value->kind & KIND_MASK) {
        case VALUE_NUMBER: return (uint32_t)RValue_ToInt32(value);
        case VALUE_STRING: return value->pRefString ? crc32_string(value->pRefString->m_text) : 0;
        // The key comes from the address of the element storage, not the contents, so it changes
        // if the array's m_elements pointer does.
        case VALUE_ARRAY: return value->pArray ? (uint32_t)(uintptr_t)value->pArray->m_elements : 0;
        case VALUE_UNDEFINED: return 1;
        case VALUE_UNSET: Error_Report("HASH argument is unset"); return 0;
        default: return (uint32_t)value->v64;
    }
}

// No case releases what value held before, so the caller must have dropped any reference it owned.
const uint8_t* VM_LoadTypedValue(RValue* value, int type, const uint8_t* position) {
    switch (type) {
        case 0: return LoadNumber<double>(value, position, VALUE_NUMBER);
        case 1: return LoadNumber<float>(value, position, VALUE_NUMBER);
        case 2: return LoadNumber<int32_t>(value, position, VALUE_NUMBER);
        case 3: return LoadNumber<int64_t>(value, position, VALUE_NUMBER);
        case 4: return LoadNumber<int32_t>(value, position, VALUE_BOOL);
        // The copy covers the whole value, flags included, and raises no reference count for what
        // it points to.
        case 5: std::memcpy(static_cast<void*>(value), position, sizeof(RValue)); return position + sizeof(RValue);
        case 6: {
            RefCountedString* record;
            std::memcpy(&record, position, sizeof record);
            value->pRefString = record;
            value->kind = VALUE_STRING;
            // The record's pointer takes a fixed eight bytes in the code, so the step does not
            // depend on the pointer's size.
            return position + 8;
        }
        case 9:
            value->v64 = 0;
            value->kind = VALUE_UNDEFINED;
            // Undefined has no bytes in the code after its type, so the position stays put.
            return position;
        default: return position;
    }
}
