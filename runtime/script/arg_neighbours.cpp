// What the argument getters need from neighbours. Printing and object kinds
// are interim: they cover the scalar kinds exactly, and structs and objects
// wait for the object model and the printable form of containers.
#include "runtime/script/arg_neighbours.h"

#include <cmath>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "runtime/core/js_convert.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/value.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/script.h"

// Converts, prints and classifies script values for the argument getters. Number conversion goes
// straight to JS_ToNumber, whose status is returned unchanged. Printing formats a scalar into a
// small local buffer or takes a string's own text, and one append helper grows the caller's buffer
// for both. The function test reduces a value to an integer id and checks it against the builtin
// count or the scripts, so its answer depends on what is registered at that moment.
int ArgNeighbour_ToNumber(RValue* out, const RValue* value, bool prefer64) {
    return JS_ToNumber(out, value, prefer64);
}

namespace {

// The used length is taken before Realloc, since the block may move and position must be rebuilt
// from the new start. With capacity 8, 6 used and a 3-character piece, 10 bytes are needed, so the
// buffer doubles to 16. The terminator is copied too, and position is left on it for the next
// piece to overwrite.
void Append(char** position, char** start, size_t* capacity, const char* piece) {
    size_t used = (size_t)(*position - *start);
    size_t length = std::strlen(piece);
    if (used + length + 1 > *capacity) {
        size_t grown = *capacity * 2;
        if (grown < used + length + 2) grown = used + length + 2;
        *start = static_cast<char*>(MemoryManager::Realloc(*start, grown, __FILE__, __LINE__));
        *capacity = grown;
        *position = *start + used;
    }
    std::memcpy(*position, piece, length + 1);
    *position += length;
}

}  // namespace

void ArgNeighbour_AppendText(char** position, char** start, size_t* capacity, const RValue* value) {
    char piece[64] = "";
    switch (value->kind & KIND_MASK) {
        // The range test precedes the cast because converting a double outside int64 is undefined;
        // the upper bound is exclusive as 2^63 does not fit. So 3.0 prints as 3 and 2.5 as 2.50.
        case VALUE_NUMBER: {
            double d = value->val;
            if (std::isnan(d))
                std::snprintf(piece, sizeof piece, "NaN");
            else if (std::isinf(d))
                std::snprintf(piece, sizeof piece, d < 0 ? "-inf" : "inf");
            else if (d >= -9.2233720368547758e18 && d < 9.2233720368547758e18 && d == (double)(int64_t)d)
                std::snprintf(piece, sizeof piece, "%" PRId64, (int64_t)d);
            else
                std::snprintf(piece, sizeof piece, "%.2f", d);
            break;
        }
        case VALUE_STRING:
            if (const char* text = value->CStrOrNull()) Append(position, start, capacity, text);
            return;
        case VALUE_PTR:
            if (value->ptr)
                std::snprintf(piece, sizeof piece, "%p", value->ptr);
            else
                std::snprintf(piece, sizeof piece, "null");
            break;
        case VALUE_UNDEFINED: std::snprintf(piece, sizeof piece, "undefined"); break;
        case VALUE_INT32: std::snprintf(piece, sizeof piece, "%d", value->v32); break;
        case VALUE_INT64: std::snprintf(piece, sizeof piece, "%" PRId64, value->v64); break;
        case VALUE_BOOL: std::snprintf(piece, sizeof piece, "%d", value->val != 0.0 ? 1 : 0); break;
        case VALUE_REF:
            std::snprintf(piece, sizeof piece, "ref %s %d", RValue_RefTypeName((int)(value->v64 >> 32)), value->v32);
            break;
        default: break;
    }
    Append(position, start, capacity, piece);
}

int ArgNeighbour_ObjectKind(const QVObjectBase* /*object*/) { return 0; }

bool ArgNeighbour_IsInstance(const CInstance* self) { return self != nullptr; }

bool ArgNeighbour_IsFunction(const RValue* value) {
    int64_t id;
    switch (value->kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            // Written as a negation so that NaN is refused too. The cast then drops any fraction:
            // 3.7 names id 3.
            if (!(value->val >= 0 && value->val < 2147483648.0)) return false;
            id = (int64_t)value->val;
            break;
        case VALUE_INT32: id = value->v32; break;
        case VALUE_INT64: id = value->v64; break;
        case VALUE_REF:
            if ((uint32_t)(value->v64 >> 32) != REFTYPE_SCRIPT) return false;
            id = value->v32;
            break;
        default: return false;
    }
    // The INT32_MAX test must come before the cast, or a large int64 could wrap onto an existing
    // script's id.
    if (id >= FUNCTION_ID_SCRIPT_BASE) return id <= INT32_MAX && Script_Exists((int)id);
    return id >= 0 && id < Code_Function_Count();
}
