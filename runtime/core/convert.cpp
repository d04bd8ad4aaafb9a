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

// The text of a string value, or null when it has no record or no text.
const char* StringText(const RValue* value) { return value->pRefString ? value->pRefString->m_text : nullptr; }

// A struct converts through the script conversion to a number, then again.
bool StructToNumber(const RValue* value, RValue* number) { return JS_ToNumber(number, value, false) == 0; }

bool ScanBinary(const char* text, int64_t* out) {
    const char* digits = text + 2;
    return Text_ScanInt64(digits, 2, out) != digits;
}

bool StartsBinary(const char* text) { return text[0] == '0' && text[1] == 'b'; }

// Hexadecimal as strtoull reads it: white space, a sign, an optional "0x".
int64_t HexToInt64(const char* text) {
    while (Char_IsCSpace(*text)) ++text;
    bool negative = *text == '-';
    if (*text == '+' || *text == '-') ++text;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && Text_ScanInt64(text + 2, 16, nullptr) != text + 2)
        text += 2;
    int64_t number = 0;
    Text_ScanInt64(text, 16, &number);
    return negative ? (int64_t)(0 - (uint64_t)number) : number;
}

// ASCII letters only, whatever the locale.
bool EqualsIgnoringCase(const char* text, const char* lower) {
    for (; *lower; ++text, ++lower) {
        char c = (*text >= 'A' && *text <= 'Z') ? (char)(*text - 'A' + 'a') : *text;
        if (c != *lower) return false;
    }
    return *text == 0;
}

}  // namespace

bool Text_ToReal(const char* text, double* out) {
    if (StartsBinary(text)) {
        int64_t bits;
        if (!ScanBinary(text, &bits)) return false;
        *out = (double)bits;
        return true;
    }
    if (Text_ScanReal(text, out) != text) return true;
    if (std::strncmp(text, "ref ", 4) == 0) return Text_ScanReal(text + 4, out) != text + 4;
    return false;
}

bool Text_ToInt64(const char* text, int64_t* out) {
    if (StartsBinary(text)) return ScanBinary(text, out);
    return Text_ScanInt64(text, 10, out) != text;
}

bool Text_ToInt32(const char* text, int32_t* out) {
    int64_t wide;
    if (!Text_ToInt64(text, &wide)) return false;
    // A 32-bit strtol saturates at the 32-bit limits.
    *out = wide > INT32_MAX ? INT32_MAX : wide < INT32_MIN ? INT32_MIN : (int32_t)wide;
    return true;
}

bool Text_ToBool(const char* text, bool* out) {
    double number;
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
        case VALUE_STRING: {
            const char* text = StringText(value);
            if (!text) return 0.0;
            double number;
            if (Text_ToReal(text, &number)) return number;
            Error_Report("unable to convert string \"%s\" to number", text);
            return 0.0;
        }
        case VALUE_STRUCT: {
            RValue number;
            return StructToNumber(value, &number) ? RValue_ToReal(&number) : 0.0;
        }
        case VALUE_UNSET: Error_Report("REAL argument is unset"); return 0.0;
        default: Error_Report("REAL argument incorrect type %s", RValue_KindName(value)); return 0.0;
    }
}

int32_t RValue_ToInt32(const RValue* value) {
    switch (uint32_t kind = value->kind & KIND_MASK) {
        case VALUE_NUMBER:
        case VALUE_BOOL: return Real_ToInt32(value->val);
        case VALUE_INT32:
        case VALUE_REF:
        case VALUE_INT64:
        case VALUE_PTR: return (int32_t)value->v64;
        case VALUE_STRING: {
            const char* text = StringText(value);
            if (!text) return 0;
            int32_t number;
            if (Text_ToInt32(text, &number)) return number;
            Error_Report("unable to convert string \"%s\" to integer", text);
            return 0;
        }
        case VALUE_STRUCT: {
            RValue number;
            return StructToNumber(value, &number) ? RValue_ToInt32(&number) : 0;
        }
        case VALUE_UNDEFINED: Error_Report("I32 argument is undefined"); return 0;
        case VALUE_ARRAY: Error_Report("I32 argument is array"); return 0;
        case VALUE_UNSET: Error_Report("I32 argument is unset"); return 0;
        default: Error_Report("I32 argument incorrect type %d", (int)kind); return 0;
    }
}

int64_t RValue_ToInt64(const RValue* value) {
    switch (uint32_t kind = value->kind & KIND_MASK) {
        case VALUE_NUMBER:
        case VALUE_BOOL: return Real_ToInt64(value->val);
        case VALUE_INT32:
        case VALUE_REF: return value->v32;
        case VALUE_INT64:
        case VALUE_PTR: return value->v64;
        case VALUE_STRING: {
            const char* text = StringText(value);
            if (!text) return 0;
            int64_t number;
            if (Text_ToInt64(text, &number)) return number;
            Error_Report("unable to convert string \"%s\" to int64", text);
            return 0;
        }
        case VALUE_STRUCT: {
            RValue number;
            return StructToNumber(value, &number) ? RValue_ToInt64(&number) : 0;
        }
        case VALUE_UNDEFINED: Error_Report("I64 argument is undefined"); return 0;
        case VALUE_ARRAY: Error_Report("INT64 argument is array"); return 0;
        case VALUE_UNSET: Error_Report("I64 argument is unset"); return 0;
        default: Error_Report("I64 argument incorrect type %d", (int)kind); return 0;
    }
}

bool RValue_ToBool(const RValue* value) {
    switch (uint32_t kind = value->kind & KIND_MASK) {
        case VALUE_NUMBER:
        case VALUE_BOOL: return value->val > 0.5;
        case VALUE_INT32:
        case VALUE_REF: return value->v32 > 0;
        case VALUE_INT64: return value->v64 > 0;
        case VALUE_PTR:
        case VALUE_STRUCT: return value->ptr != nullptr;
        case VALUE_UNDEFINED: return false;
        case VALUE_STRING: {
            const char* text = StringText(value);
            if (!text) return false;
            bool truth;
            if (Text_ToBool(text, &truth)) return truth;
            Error_Report("unable to convert string \"%s\" to bool", text);
            return false;
        }
        case VALUE_ARRAY: Error_Report("bool argument is array"); return false;
        case VALUE_UNSET: Error_Report("bool argument is unset"); return false;
        default: Error_Report("bool argument incorrect type %d", (int)kind); return false;
    }
}

int64_t RValue_ToPtr(const RValue* value) {
    switch (uint32_t kind = value->kind & KIND_MASK) {
        case VALUE_NUMBER:
        case VALUE_BOOL: return Real_ToInt64(value->val);
        case VALUE_INT32:
        case VALUE_REF: return value->v32;
        case VALUE_INT64:
        case VALUE_PTR:
        case VALUE_STRUCT:
        case VALUE_ARRAY: return value->v64;
        case VALUE_STRING: {
            const char* text = StringText(value);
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
        case VALUE_ARRAY: return value->pArray ? (uint32_t)(uintptr_t)value->pArray->m_elements : 0;
        case VALUE_UNDEFINED: return 1;
        case VALUE_UNSET: Error_Report("HASH argument is unset"); return 0;
        default: return (uint32_t)value->v64;
    }
}

const uint8_t* VM_LoadTypedValue(RValue* value, int type, const uint8_t* position) {
    switch (type) {
        case 0: {
            double number;
            std::memcpy(&number, position, 8);
            value->val = number;
            value->kind = VALUE_NUMBER;
            return position + 8;
        }
        case 1: {
            float number;
            std::memcpy(&number, position, 4);
            value->val = number;
            value->kind = VALUE_NUMBER;
            return position + 4;
        }
        case 2:
        case 4: {
            int32_t number;
            std::memcpy(&number, position, 4);
            value->val = number;
            value->kind = type == 2 ? VALUE_NUMBER : VALUE_BOOL;
            return position + 4;
        }
        case 3: {
            int64_t number;
            std::memcpy(&number, position, 8);
            value->val = (double)number;
            value->kind = VALUE_NUMBER;
            return position + 8;
        }
        case 5: std::memcpy(static_cast<void*>(value), position, sizeof(RValue)); return position + sizeof(RValue);
        case 6: {
            RefCountedString* record;
            std::memcpy(&record, position, sizeof record);
            value->pRefString = record;
            value->kind = VALUE_STRING;
            return position + 8;
        }
        case 9:
            value->v64 = 0;
            value->kind = VALUE_UNDEFINED;
            return position;
        default: return position;
    }
}
