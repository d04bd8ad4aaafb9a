/*
 * Writes a value as a kind word plus payload and rebuilds it from those bytes, walking nested
 * arrays depth first. Both directions recurse over the elements: the writer carries the list of
 * open arrays to notice a cycle, the reader carries a depth. The two switches must agree on which
 * kinds have a payload and on its width, or the reader would take payload bytes for the next kind
 * word. A false result ends the enclosing loops, so no element is processed after the first
 * failure.
 */
#include "runtime/core/value_buffer.h"

#include <algorithm>

#include "runtime/core/array.h"
#include "runtime/core/code_alloc.h"
#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/ibuffer.h"
#include "runtime/core/value.h"

namespace {

// Nesting beyond this in a buffer is malformed data: reading it would only
// use up the stack.
constexpr int kMaxArrayDepth = 1024;

// Arrays whose elements are being written, innermost last.
struct WritePath {
    const RValueArray* arrays[kMaxArrayDepth];
    int depth = 0;

    bool Contains(const RValueArray* array) const { return std::find(arrays, arrays + depth, array) != arrays + depth; }
};

void WriteInt32(IBuffer* buffer, int32_t number) {
    RValue item(number);
    buffer->Write(BUFFER_S32, &item);
}

bool WriteValue(const RValue* value, IBuffer* buffer, WritePath& path) {
    RValue kindWord((double)value->kind);
    buffer->Write(BUFFER_U32, &kindWord);
    // The whole word is tested, so a kind with extra bits set matches no case and is written
    // without a payload, just as the reader expects.
    switch (value->kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL: {
            RValue item(value->val);
            buffer->Write(BUFFER_F64, &item);
            return true;
        }
        case VALUE_STRING: buffer->WriteString(value->CStrOrNull()); return true;
        case VALUE_ARRAY: {
            // An array without a record is written as an empty one, so the
            // reader finds the length it expects after kind 2.
            const RValueArray* array = value->pArray;
            int32_t length = array ? array->m_length : 0;
            // Only arrays still open are searched, so [a, a] is fine and is written twice, reading
            // back as two separate arrays; an array inside itself is refused.
            if (array && path.Contains(array)) {
                Error_Report("RValue_WriteBuffer: recursive array found");
                return false;
            }
            // Indexes 0 to 1023 of path.arrays are usable, so this test must come before the push.
            // The reader counts from 0 to the same limit, and 1024 nested arrays pass both ways.
            if (path.depth == kMaxArrayDepth) {
                Error_Report("RValue_WriteBuffer: arrays nested too deeply");
                return false;
            }
            WriteInt32(buffer, length);
            path.arrays[path.depth++] = array;
            bool written = true;
            for (int32_t i = 0; i < length && written; ++i) written = WriteValue(&array->m_elements[i], buffer, path);
            --path.depth;
            return written;
        }
        case VALUE_PTR:
        case VALUE_INT64:
        case VALUE_REF: {
            RValue item(value->v64);
            buffer->Write(BUFFER_U64, &item);
            return true;
        }
        case VALUE_INT32: WriteInt32(buffer, value->v32); return true;
        default: return true;
    }
}

// Leaves a value whose payload never arrived undefined.
bool ReportTruncated(RValue* value) {
    // The kind may already say string or array here, so payload and kind are both reset.
    value->v64 = 0;
    value->kind = VALUE_UNDEFINED;
    Error_Report("RValue_ReadBuffer: the data ends inside a value");
    return false;
}

bool ReadItem(IBuffer* buffer, int type, RValue* item) { return buffer->Read(type, item) >= 0; }

bool ReadValue(RValue* value, IBuffer* buffer, int depth) {
    value->ReleaseIfHeap();
    RValue item;
    if (!ReadItem(buffer, BUFFER_S32, &item)) return ReportTruncated(value);
    // Cleared before the new kind is stored, so a string or array kind is never paired with an old
    // payload.
    value->v64 = 0;
    value->kind = (uint32_t)RValue_ToInt32(&item);
    switch (value->kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            if (!ReadItem(buffer, BUFFER_F64, &item)) return ReportTruncated(value);
            value->val = RValue_ToReal(&item);
            return true;
        case VALUE_STRING: {
            char* text = buffer->ReadString();
            if (!text) return ReportTruncated(value);
            RValue_SetString(value, text);
            Code_Free(text);
            return true;
        }
        case VALUE_ARRAY: {
            if (!ReadItem(buffer, BUFFER_S32, &item)) return ReportTruncated(value);
            int32_t length = RValue_ToInt32(&item);
            // Every element takes at least its 4-byte kind word.
            if (length < 0 || length > buffer->Remaining() / 4) {
                value->kind = VALUE_UNDEFINED;
                Error_Report("RValue_ReadBuffer: array length %d beyond the data", (int)length);
                return false;
            }
            if (depth == kMaxArrayDepth) {
                value->kind = VALUE_UNDEFINED;
                Error_Report("RValue_ReadBuffer: arrays nested too deeply");
                return false;
            }
            RValueArray* array = Array_New();
            // From here on a failure leaves the value holding this array instead of undefined.
            value->pArray = array;
            GC_WriteBarrier(GCRoots_Top(), array->m_owner);
            if (length > 0 && !Array_Grow(array, length)) return false;
            // Pushed only after the array's own barrier has used the previous top. Nested arrays
            // then find this owner on top for their barrier, and the destructor below pops it on
            // the early return as well.
            GCRoots_Push(array->m_owner);
            struct PopOnExit {
                ~PopOnExit() { GCRoots_Pop(); }
            } pop;
            for (int32_t i = 0; i < length; ++i)
                if (!ReadValue(&array->m_elements[i], buffer, depth + 1)) return false;
            return true;
        }
        case VALUE_PTR:
        case VALUE_INT64:
        case VALUE_REF:
            if (!ReadItem(buffer, BUFFER_U64, &item)) return ReportTruncated(value);
            value->v64 = RValue_ToInt64(&item);
            // A pointer read from data never owns what it points at.
            if (value->kind == VALUE_PTR) value->flags &= ~VALUE_FLAG_OWNED_PTR;
            return true;
        case VALUE_INT32:
            if (!ReadItem(buffer, BUFFER_S32, &item)) return ReportTruncated(value);
            value->v32 = RValue_ToInt32(&item);
            return true;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            return true;
        default:
            // Every other kind word (a struct, a method, a kind with upper
            // bits ...) brought no payload: kept, it would be a reference to
            // nothing, so it reads back as undefined.
            value->kind = VALUE_UNDEFINED;
            return true;
    }
}

}  // namespace

void RValue_WriteBuffer(const RValue* value, IBuffer* buffer) {
    WritePath path;
    WriteValue(value, buffer, path);
}

bool RValue_ReadBuffer(RValue* value, IBuffer* buffer) { return ReadValue(value, buffer, 0); }

// Reads a bare number with no kind word before it. When the data ends, the result after the report
// is 0, the same as for a stored 0.
int32_t RValue_ReadBufferInt32(IBuffer* buffer) {
    RValue item;
    if (!ReadItem(buffer, BUFFER_S32, &item)) {
        Error_Report("RValue_ReadBuffer: the data ends inside a value");
        return 0;
    }
    return RValue_ToInt32(&item);
}
