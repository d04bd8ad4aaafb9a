// Text form of the data structures: the upper-case hex spelling of a
// little-endian stream of a version word, a layout per kind and the values.
// Writers always write the current version (ending in 3); readers accept the
// three versions of their kind, a legacy value form, and maps an older colon
// form. The text comes from files a user may have edited, so every count is
// bounded by what the text can hold before anything is sized from it.
#include <cstring>
#include <string>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/memory_manager.h"
#include "runtime/io/stream.h"
#include "runtime/lib/ds_grid.h"
#include "runtime/lib/ds_list.h"
#include "runtime/lib/ds_map.h"
#include "runtime/lib/ds_queue.h"

namespace {

constexpr int kFormLegacy = 0;
// Arrays nested deeper than this read as undefined (their bytes are skipped
// no further): a hostile text must not exhaust the stack.
constexpr int kMaxDepth = 1024;
// A count is believed as it stands up to this, else only as far as the
// remaining bytes can hold values of at least 4 bytes each.
constexpr int64_t kTrustedCount = 1 << 16;

int32_t BoundCount(int64_t count, const CStream& stream) {
    if (count < 0) return 0;
    int64_t room = (int64_t)stream.Remaining() / 4;
    if (count > kTrustedCount && count > room) return (int32_t)room;
    return (int32_t)count;
}

void WriteValue(CStream& stream, const RValue* value) {
    uint32_t kind = value->kind & KIND_MASK;
    stream.WriteInt((int32_t)kind);
    switch (kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL: stream.WriteDouble(value->val); return;
        case VALUE_STRING:
            if (value->pRefString)
                stream.WriteString(value->pRefString->m_text, value->pRefString->Length());
            else
                stream.WriteString("", 0);
            return;
        case VALUE_ARRAY: {
            int32_t n = value->pArray ? value->pArray->m_length : 0;
            stream.WriteInt(n);
            for (int32_t i = 0; i < n; ++i) WriteValue(stream, &value->pArray->m_elements[i]);
            return;
        }
        case VALUE_PTR:
        case VALUE_INT64:
        case VALUE_REF: stream.WriteInt64(value->v64); return;
        case VALUE_UNDEFINED: return;
        case VALUE_INT32: stream.WriteInt(value->v32); return;
        default: Debug_Printf("Attempting to WriteValue for unsupported type %d\n", (int)value->kind); return;
    }
}

void SetText(RValue* value, const std::string& text) { RValue_SetString(value, text.c_str()); }

void ReadValue(CStream& stream, int form, RValue* out, int depth);

// A new array value of n elements, each filled by fill(element).
template <typename Fill>
void MakeArray(RValue* out, int32_t n, Fill&& fill) {
    RValueArray* array = Array_New();
    RValue made;
    made.v64 = 0;
    made.pArray = array;
    made.flags = 0;
    made.kind = VALUE_ARRAY;
    if (n > 0) Array_Grow(array, n);
    {
        GCRootsScope writer(array->m_owner);
        for (int32_t i = 0; i < array->m_length; ++i) fill(&array->m_elements[i]);
    }
    // Stored through the caller's write target, so the barrier sees the holder.
    RValue_Copy(out, &made);
}

void ReadRow(CStream& stream, int form, RValue* out, int depth) {
    int32_t k = BoundCount(stream.ReadInt(), stream);
    MakeArray(out, k, [&](RValue* element) { ReadValue(stream, form, element, depth + 1); });
}

void ReadArray(CStream& stream, int form, RValue* out, int depth) {
    if (depth >= kMaxDepth) {
        out->SetUndefined();
        return;
    }
    if (form == 3) {
        ReadRow(stream, form, out, depth);
        return;
    }
    int32_t n = BoundCount(stream.ReadInt(), stream);
    if (form == 2 && n == 1) {
        ReadRow(stream, form, out, depth);
        return;
    }
    MakeArray(out, n, [&](RValue* row) { ReadRow(stream, form, row, depth + 1); });
}

void ReadValue(CStream& stream, int form, RValue* out, int depth) {
    if (form == kFormLegacy) {
        stream.ReadInt();
        stream.ReadDouble();
        SetText(out, stream.ReadString());
        return;
    }
    int32_t kind = stream.ReadInt();
    switch (kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL: {
            RValue number(stream.ReadDouble());
            number.kind = (uint32_t)kind;
            RValue_Copy(out, &number);
            return;
        }
        case VALUE_STRING: SetText(out, stream.ReadString()); return;
        case VALUE_ARRAY: ReadArray(stream, form, out, depth); return;
        case VALUE_PTR:
        case VALUE_INT64:
        case VALUE_REF: {
            RValue wide(stream.ReadInt64());
            wide.kind = (uint32_t)kind;
            RValue_Copy(out, &wide);
            return;
        }
        case VALUE_UNDEFINED: out->SetUndefined(); return;
        case VALUE_INT32: {
            RValue small;
            small.v64 = 0;
            small.v32 = stream.ReadInt();
            small.flags = 0;
            small.kind = VALUE_INT32;
            RValue_Copy(out, &small);
            return;
        }
        default:
            Debug_Printf("Attempting to ReadValue for unsupported type %d\n", kind);
            out->SetUndefined();
            return;
    }
}

// Reads a value and stores it through the structure's proxy.
template <typename Proxy>
void ReadInto(CStream& stream, int form, RValue* slot, Proxy& proxy, int32_t kind, void* structure) {
    RValue value;
    ReadValue(stream, form, &value, 0);
    DsProxy_MakeFor(proxy, kind, structure, &value);
    Ds_Store(proxy, slot, &value);
}

// Reads n values into slots through the structure's proxy.
template <typename Proxy>
void ReadValuesInto(CStream& stream, int form, RValue* slots, int32_t n, Proxy& proxy, int32_t kind,
                    void* structure) {
    for (int32_t i = 0; i < n; ++i) ReadInto(stream, form, &slots[i], proxy, kind, structure);
}

void WriteValues(CStream& stream, const RValue* values, int32_t n) {
    for (int32_t i = 0; i < n; ++i) WriteValue(stream, &values[i]);
}

char* Finish(const CStream& stream) {
    std::string text = stream.ToHex();
    char* out = static_cast<char*>(MemoryManager::Alloc(text.size() + 1, __FILE__, __LINE__, false));
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// The value form for a version of a kind (base 100, 200, ...), or -1 when the
// version is not one of the kind's three.
int FormOf(int32_t version, int32_t base, bool legacy) {
    if (version < base + 1 || version > base + 3) return -1;
    return legacy ? kFormLegacy : version - base;
}

// Starts reading the text of a structure of the kind whose versions follow
// base: the value form, or -1 when the text is not of the kind.
int OpenText(CStream& stream, const char* text, int32_t base, bool legacy) {
    stream.FromHex(text);
    return FormOf(stream.ReadInt(), base, legacy);
}

// Exactly n records, all the number 0.
RValue* FreshValues(int32_t n) {
    if (n <= 0) return nullptr;
    return static_cast<RValue*>(MemoryManager::Alloc((size_t)n * sizeof(RValue), __FILE__, __LINE__, true));
}

}  // namespace

// ---- lists ----

char* CDS_List::WriteText() {
    CStream stream;
    stream.WriteInt(303);
    stream.WriteInt(m_count);
    WriteValues(stream, m_pItems, m_count);
    return Finish(stream);
}

bool CDS_List::ReadText(const char* text, bool legacy) {
    CStream stream;
    int form = OpenText(stream, text, 300, legacy);
    if (form < 0) return false;
    Clear();
    int32_t n = BoundCount(stream.ReadInt(), stream);
    Ds_ReleaseValues(m_pItems, m_capacity);
    MemoryManager::Free(m_pItems);
    m_pItems = FreshValues(n);
    m_capacity = n;
    m_count = n;
    ReadValuesInto(stream, form, m_pItems, n, m_pProxy, DS_KIND_LIST, this);
    return true;
}

// ---- stacks ----

char* CDS_Stack::WriteText() {
    CStream stream;
    stream.WriteInt(103);
    stream.WriteInt(m_count);
    WriteValues(stream, m_pItems, m_count);
    return Finish(stream);
}

bool CDS_Stack::ReadText(const char* text, bool legacy) {
    CStream stream;
    int form = OpenText(stream, text, 100, legacy);
    if (form < 0) return false;
    Clear();
    int32_t n = BoundCount(stream.ReadInt(), stream);
    m_pItems = FreshValues(n);
    m_capacity = n;
    m_count = n;
    ReadValuesInto(stream, form, m_pItems, n, m_pProxy, DS_KIND_STACK, this);
    return true;
}

// ---- queues ----

char* CDS_Queue::WriteText() {
    CStream stream;
    stream.WriteInt(203);
    stream.WriteInt(m_tail);
    stream.WriteInt(m_head);
    stream.WriteInt(m_capacity);
    WriteValues(stream, m_pItems, m_capacity);
    return Finish(stream);
}

bool CDS_Queue::ReadText(const char* text, bool legacy) {
    CStream stream;
    int form = OpenText(stream, text, 200, legacy);
    if (form < 0) return false;
    Clear();
    int32_t tail = stream.ReadInt();
    int32_t head = stream.ReadInt();
    int32_t n = BoundCount(stream.ReadInt(), stream);
    // Head and tail must name records of the storage, in order.
    if (tail < 0) tail = 0;
    if (tail > n) tail = n;
    if (head < 0) head = 0;
    if (head > tail) head = tail;
    m_pItems = FreshValues(n);
    m_capacity = n;
    m_tail = tail;
    m_head = head;
    ReadValuesInto(stream, form, m_pItems, n, m_pProxy, DS_KIND_QUEUE, this);
    return true;
}

// ---- priority queues ----

char* CDS_Priority::WriteText() {
    CStream stream;
    stream.WriteInt(503);
    stream.WriteInt(m_count);
    WriteValues(stream, m_pPriorities, m_count);
    WriteValues(stream, m_pValues, m_count);
    return Finish(stream);
}

bool CDS_Priority::ReadText(const char* text, bool legacy) {
    CStream stream;
    int form = OpenText(stream, text, 500, legacy);
    if (form < 0) return false;
    Clear();
    int32_t n = BoundCount(stream.ReadInt(), stream);
    m_pValues = FreshValues(n);
    m_pPriorities = FreshValues(n);
    m_valueCapacity = m_priorityCapacity = n;
    m_count = n;
    ReadValuesInto(stream, form, m_pPriorities, n, m_pProxy, DS_KIND_PRIORITY, this);
    ReadValuesInto(stream, form, m_pValues, n, m_pProxy, DS_KIND_PRIORITY, this);
    return true;
}

// ---- grids ----

char* CDS_Grid::WriteText() {
    CStream stream;
    stream.WriteInt(603);
    stream.WriteInt(m_width);
    stream.WriteInt(m_height);
    if (m_pCells)
        for (int32_t x = 0; x < m_width; ++x)
            for (int32_t y = 0; y < m_height; ++y) WriteValue(stream, Cell(x, y));
    return Finish(stream);
}

bool CDS_Grid::ReadText(const char* text, bool legacy) {
    CStream stream;
    int form = OpenText(stream, text, 600, legacy);
    if (form < 0) return false;
    int32_t width = stream.ReadInt();
    int32_t height = stream.ReadInt();
    if (width > 0 && height > 0 && (int64_t)width * height != BoundCount((int64_t)width * height, stream))
        return false;
    SetSize(width, height);
    if (!m_pCells) return true;
    for (int32_t x = 0; x < m_width; ++x)
        for (int32_t y = 0; y < m_height; ++y) ReadInto(stream, form, Cell(x, y), m_pProxy, DS_KIND_GRID, this);
    return true;
}

// ---- maps ----

char* CDS_Map::WriteText() {
    CStream stream;
    stream.WriteInt(403);
    stream.WriteInt(Size());
    ForEach([&](DsMapEntry* entry) {
        WriteValue(stream, &entry->key);
        WriteValue(stream, &entry->value);
    });
    return Finish(stream);
}

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool EndOfField(char c) { return c == ':' || c == ',' || c == 0; }

}  // namespace

// Decodes hex pairs up to ':', ',' or the end; text moves past what was read.
std::string DsText_DecodeHexString(const char*& text) {
    std::string bytes;
    while (!EndOfField(text[0]) && !EndOfField(text[1])) {
        int high = HexValue(text[0]), low = HexValue(text[1]);
        bytes.push_back((char)((high < 0 ? 0 : high) * 16 + (low < 0 ? 0 : low)));
        text += 2;
    }
    while (!EndOfField(*text)) ++text;
    return bytes;
}

namespace {

// A double spelled as up to 16 hex digits, most significant byte first.
double DecodeHexNumber(const char*& text) {
    uint64_t bits = 0;
    int digits = 0;
    for (; !EndOfField(*text); ++text)
        if (digits < 16) {
            int v = HexValue(*text);
            bits = (bits << 4) | (uint64_t)(v < 0 ? 0 : v);
            ++digits;
        }
    if (digits == 0) return 0;
    bits <<= 4 * (16 - digits);
    double number;
    std::memcpy(&number, &bits, 8);
    return number;
}

void DecodeColonField(const char*& text, bool isString, RValue* out) {
    if (isString) {
        SetText(out, DsText_DecodeHexString(text));
    } else {
        RValue number(DecodeHexNumber(text));
        RValue_Copy(out, &number);
    }
}

}  // namespace

bool CDS_Map::ReadText(const char* text) {
    Clear();
    if (!text || !text[0] || !text[1]) return false;
    if (text[1] == ':') {
        const char* p = text;
        while (*p) {
            int flags = *p - '0';
            if (!p[1]) break;
            p += 2;
            RValue key, value;
            DecodeColonField(p, (flags & 1) != 0, &key);
            if (*p == ':') ++p;
            DecodeColonField(p, (flags & 2) != 0, &value);
            AppendEntry(&key, &value);
            while (*p && *p != ',') ++p;
            if (*p == ',') ++p;
        }
        return true;
    }
    CStream stream;
    int form = OpenText(stream, text, 400, false);
    if (form < 0) return false;
    int32_t n = BoundCount(stream.ReadInt(), stream);
    for (int32_t i = 0; i < n; ++i) {
        RValue key, value;
        ReadValue(stream, form, &key, 0);
        ReadValue(stream, form, &value, 0);
        Add(&key, &value);
    }
    return true;
}
