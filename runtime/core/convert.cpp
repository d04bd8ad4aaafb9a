// Interim conversions for the value core: numbers, integers and texts.
#include "runtime/core/convert.h"

#include <cmath>
#include <cstdlib>

#include "runtime/core/value.h"

double RValue_ToReal(const RValue* value) {
    switch (value->kind & KIND_MASK) {
        case VALUE_NUMBER:
        case VALUE_BOOL: return value->val;
        case VALUE_INT32:
        case VALUE_REF: return value->v32;
        case VALUE_INT64: return (double)value->v64;
        case VALUE_STRING: {
            const char* text = value->CStrOrNull();
            return text ? std::strtod(text, nullptr) : 0.0;
        }
        default: return 0.0;
    }
}

int32_t RValue_ToInt32(const RValue* value) {
    switch (value->kind & KIND_MASK) {
        case VALUE_NUMBER:
        case VALUE_BOOL: {
            double d = std::trunc(value->val);
            if (!(d >= -2147483648.0 && d <= 2147483647.0)) return INT32_MIN;
            return (int32_t)d;
        }
        case VALUE_INT32:
        case VALUE_REF:
        case VALUE_INT64:
        case VALUE_PTR: return (int32_t)value->v64;
        case VALUE_STRING: {
            const char* text = value->CStrOrNull();
            return text ? (int32_t)std::strtol(text, nullptr, 10) : 0;
        }
        default: return 0;
    }
}

int64_t RValue_ToInt64(const RValue* value) {
    switch (value->kind & KIND_MASK) {
        case VALUE_INT64:
        case VALUE_PTR: return value->v64;
        case VALUE_INT32:
        case VALUE_REF: return value->v32;
        default: {
            double d = RValue_ToReal(value);
            if (std::isnan(d)) return 0;
            if (d >= 9.2233720368547758e18) return INT64_MAX;
            if (d <= -9.2233720368547758e18) return INT64_MIN;
            return (int64_t)d;
        }
    }
}

bool RValue_ToBool(const RValue* value) {
    switch (value->kind & KIND_MASK) {
        case VALUE_INT32:
        case VALUE_REF: return value->v32 > 0;
        case VALUE_INT64: return value->v64 > 0;
        default: return RValue_ToReal(value) > 0.5;
    }
}
