// Printing values. A top-level print (call depth 0) starts with an empty
// guard; the container depth decides whether strings are quoted.
#include "runtime/core/value_print.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/core/array.h"
#include "runtime/core/code_alloc.h"
#include "runtime/core/error_report.h"
#include "runtime/core/js_convert.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"

namespace {

// State shared by nested prints. The first count entries stay sorted by address, which the binary
// searches rely on, and room is the number of slots allocated.
struct PrintGuardSet {
    const void** entries = nullptr;
    int count = 0;
    int room = 0;
    int callDepth = 0;       // nesting of RValue_AppendText
    int containerDepth = 0;  // arrays and structs being printed
};

PrintGuardSet g_printGuard;

// Depth counters are restored by destructors: an error raised while printing
// (an unset element, a failing toString) must not leave them raised, or every
// later print would see a stale guard and quoted strings.
struct DepthScope {
    int& depth;
    explicit DepthScope(int& d) : depth(d) { ++depth; }
    ~DepthScope() { --depth; }
};

// Holds an address in the guard for one scope. Callers test PrintGuard_Contains first, as Enter
// adds an address without looking for an equal one.
struct GuardEntry {
    const void* address;
    int position;
    explicit GuardEntry(const void* a) : address(a), position(PrintGuard_Enter(a)) {}
    ~GuardEntry() { PrintGuard_Leave(position, address); }
};

// Adds a piece at the write position. The NUL it leaves is not counted, so the next piece
// overwrites it. A null start counts as an empty text and forces an allocation.
void Append(char** position, char** start, int* capacity, const char* piece, size_t length) {
    size_t used = *start ? (size_t)(*position - *start) : 0;
    if (!*start || used + length + 1 > (size_t)*capacity) {
        // With capacity 256 and 250 bytes used, a piece of 10 needs 261 and gets max(512, 262) =
        // 512, while one of 600 gets 852. Code_Realloc may move the text, so the position is
        // rebuilt from the used length.
        size_t grown = std::max((size_t)*capacity * 2, used + length + 2);
        *start = static_cast<char*>(Code_Realloc(*start, grown));
        *capacity = (int)grown;
        *position = *start + used;
    }
    std::memcpy(*position, piece, length);
    *position += length;
    **position = 0;
}

void AppendLiteral(char** position, char** start, int* capacity, const char* text) {
    Append(position, start, capacity, text, std::strlen(text));
}

void AppendNumber(char** position, char** start, int* capacity, double number) {
    char text[PRINTED_NUMBER_SIZE];
    Append(position, start, capacity, text, RValue_NumberText(number, text));
}

template <typename Integer>
void AppendInteger(char** position, char** start, int* capacity, Integer number) {
    // The longest 64-bit number, -9223372036854775808, takes 20 characters.
    char text[24];
    char* end = std::to_chars(text, text + sizeof text, number).ptr;
    Append(position, start, capacity, text, (size_t)(end - text));
}

// The numbers 1 and 2 print as "[ 1,2 ]", and a string element gets quotes because containerDepth
// is raised. A null array prints the same warning as a recursive one.
void AppendArray(char** position, char** start, int* capacity, const RValue* value) {
    DepthScope container(g_printGuard.containerDepth);
    const RValueArray* array = value->pArray;
    if (!array || PrintGuard_Contains(array))
        return AppendLiteral(position, start, capacity, "\"Warning: recursive array found\"");
    GuardEntry entry(array);
    AppendLiteral(position, start, capacity, "[ ");
    // The length is read again on each round, so a change made by a getter or a toString is taken
    // into account.
    for (int32_t i = 0; i < array->m_length; ++i) {
        if (i) AppendLiteral(position, start, capacity, ",");
        // Read as the runtime reads an element, so native property getters answer.
        RValue element;
        RValue_GetArrayElement(&element, const_cast<RValue*>(value), nullptr, i, false, false);
        RValue_AppendText(position, start, capacity, &element);
    }
    AppendLiteral(position, start, capacity, " ]");
}

// Calls the struct's callable "toString" (own or inherited) with the struct
// as self and no arguments.
bool Struct_CallToString(QVObjectBase* object, RValue* result) {
    RValue* method = JS_FindMember(object, "toString");
    return method && JS_IsCallable(method) && JS_CallWithoutArguments(method, object, result);
}

// What a struct prints is its toString result, unquoted even inside a container. Without a
// callable toString, or when the result is not a text, nothing is added.
void AppendStruct(char** position, char** start, int* capacity, QVObjectBase* object) {
    if (!object) return AppendLiteral(position, start, capacity, "null");
    DepthScope container(g_printGuard.containerDepth);
    if (PrintGuard_Contains(object))
        return AppendLiteral(position, start, capacity, "\"Warning: recursive struct found\"");
    // Entered before toString runs, so a member that leads back to this struct is caught, and a
    // PrintContainerScope opened in there finds the struct already present.
    GuardEntry entry(object);
    RValue text;
    if (Struct_CallToString(object, &text) && (text.kind & KIND_MASK) == VALUE_STRING && text.CStrOrNull())
        AppendLiteral(position, start, capacity, text.CStrOrNull());
}

}  // namespace

// Inserts in address order and returns the slot used. Room grows from 0 to 10, 15, 22 and so on.
int PrintGuard_Enter(const void* address) {
    PrintGuardSet& g = g_printGuard;
    if (g.count == g.room) {
        int room = g.room ? g.room + g.room / 2 : 10;
        g.entries = static_cast<const void**>(Code_Realloc(g.entries, sizeof(void*) * (size_t)room));
        g.room = room;
    }
    // Searched after the growth, since Code_Realloc may have moved the entries.
    const void** at = std::lower_bound(g.entries, g.entries + g.count, address);
    int position = (int)(at - g.entries);
    std::memmove(at + 1, at, sizeof(void*) * (size_t)(g.count - position));
    *at = address;
    ++g.count;
    return position;
}

bool PrintGuard_Contains(const void* address) {
    const PrintGuardSet& g = g_printGuard;
    return std::binary_search(g.entries, g.entries + g.count, address);
}

// A position stays right only while entries leave in reverse order: with 0x20 in slot 0, entering
// 0x10 moves it to slot 1, and only when 0x10 has left is it back in slot 0. A mismatch removes
// nothing.
void PrintGuard_Leave(int position, const void* address) {
    PrintGuardSet& g = g_printGuard;
    if (position < 0 || position >= g.count || g.entries[position] != address) {
        Debug_Printf("This should not happen\n");
        return;
    }
    std::memmove(g.entries + position, g.entries + position + 1, sizeof(void*) * (size_t)(g.count - position - 1));
    --g.count;
}

size_t RValue_NumberText(double number, char* text) {
    const auto word = [text](const char* literal) {
        const size_t length = std::strlen(literal);
        std::memcpy(text, literal, length);
        return length;
    };
    if (std::isnan(number)) return word("NaN");
    if (std::isinf(number)) return word(number > 0 ? "inf" : "-inf");
    char* end;
    // Whole numbers in the int64_t range print without decimals, others with two: 3 gives "3", 2.5
    // gives "2.50". The range is tested first because casting a double outside it is undefined,
    // and the upper bound is excluded since 2^63 does not fit.
    if (number >= -9223372036854775808.0 && number < 9223372036854775808.0 &&
        number == (double)(int64_t)number)
        end = std::to_chars(text, text + PRINTED_NUMBER_SIZE, (int64_t)number).ptr;
    else
        end = std::to_chars(text, text + PRINTED_NUMBER_SIZE, number, std::chars_format::fixed, 2).ptr;
    return (size_t)(end - text);
}

void RValue_AppendCText(char** position, char** start, int* capacity, const char* text) {
    if (text) AppendLiteral(position, start, capacity, text);
}

void RValue_AppendText(char** position, char** start, int* capacity, const RValue* value) {
    // Only an outermost print clears the guard. Nested calls, for elements or from a toString,
    // must keep it to see the containers already open.
    if (g_printGuard.callDepth == 0) {
        g_printGuard.count = 0;
        g_printGuard.containerDepth = 0;
    }
    DepthScope call(g_printGuard.callDepth);
    switch (value->kind & KIND_MASK) {
        case VALUE_NUMBER: return AppendNumber(position, start, capacity, value->val);
        case VALUE_STRING: {
            const char* text = value->CStrOrNull();
            if (!text) return;
            if (g_printGuard.containerDepth > 0) {
                AppendLiteral(position, start, capacity, "\"");
                AppendLiteral(position, start, capacity, text);
                return AppendLiteral(position, start, capacity, "\"");
            }
            return AppendLiteral(position, start, capacity, text);
        }
        case VALUE_ARRAY: return AppendArray(position, start, capacity, value);
        case VALUE_PTR: {
            if (!value->ptr) return AppendLiteral(position, start, capacity, "null");
            char text[32];
            std::snprintf(text, sizeof text, "%p", value->ptr);
            return AppendLiteral(position, start, capacity, text);
        }
        case VALUE_UNDEFINED: return AppendLiteral(position, start, capacity, "undefined");
        case VALUE_STRUCT: return AppendStruct(position, start, capacity, value->pObj);
        case VALUE_INT32: return AppendInteger(position, start, capacity, value->v32);
        case VALUE_INT64: return AppendInteger(position, start, capacity, value->v64);
        case VALUE_BOOL: return AppendLiteral(position, start, capacity, value->val != 0.0 ? "1" : "0");
        case VALUE_REF: {
            AppendLiteral(position, start, capacity, "ref ");
            // The upper 32 bits select the type name, and v32 is the number after it.
            AppendLiteral(position, start, capacity, RValue_RefTypeName((int)(value->v64 >> 32)));
            AppendLiteral(position, start, capacity, " ");
            return AppendInteger(position, start, capacity, value->v32);
        }
        case VALUE_UNSET: Error_Report("STRING argument is unset"); return;
        default: return;  // null, vec3, vec4, vec44, accessor, iterator print nothing
    }
}

std::string RValue_ToText(const RValue* value) {
    int capacity = 256;
    char* start = static_cast<char*>(Code_Alloc((size_t)capacity));
    char* position = start;
    *start = 0;
    // Given back also when printing an unset element raises.
    struct Temporary {
        // A reference to start, not a copy, so the buffer freed is the current one after any
        // growth.
        char*& text;
        ~Temporary() { Code_Free(text); }
    } temporary{start};
    RValue_AppendText(&position, &start, &capacity, value);
    return std::string(start, (size_t)(position - start));
}

PrintContainerScope::PrintContainerScope(const void* address) : m_address(address), m_position(-1) {
    if (g_printGuard.callDepth == 0) {
        g_printGuard.count = 0;
        g_printGuard.containerDepth = 0;
    }
    ++g_printGuard.callDepth;
    ++g_printGuard.containerDepth;
    // The position stays -1 when the address was already in the guard; the destructor then leaves
    // the entry to the scope that made it.
    if (!PrintGuard_Contains(address)) m_position = PrintGuard_Enter(address);
}

PrintContainerScope::~PrintContainerScope() {
    if (m_position >= 0) PrintGuard_Leave(m_position, m_address);
    --g_printGuard.containerDepth;
    --g_printGuard.callDepth;
}
