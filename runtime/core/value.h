// The value record. Every script variable, array element, struct member,
// builtin argument and result is an RValue: a 64-bit payload, a flags word and
// a kind word whose low 24 bits are the kind.
//
// Invariants:
//  - Only strings, arrays and structs hold a reference (REF_KIND_MASK); every
//    other kind copies as 64 raw bits and never touches a count or the collector.
//  - A string value owns one count of its RefCountedString (or holds null).
//  - An array value made by compiled code owns one count of its RValueArray;
//    the count only drives copy-on-write, the collector decides the lifetime.
//  - A zero-filled record is the number 0.
#pragma once

#include <cstddef>
#include <cstdint>

class QVObjectBase;
struct RValueArray;

enum : uint32_t {
    VALUE_NUMBER = 0,
    VALUE_STRING = 1,
    VALUE_ARRAY = 2,
    VALUE_PTR = 3,
    VALUE_VEC3 = 4,
    VALUE_UNDEFINED = 5,
    VALUE_STRUCT = 6,
    VALUE_INT32 = 7,
    VALUE_VEC4 = 8,
    VALUE_VEC44 = 9,
    VALUE_INT64 = 10,
    VALUE_ACCESSOR = 11,
    VALUE_NULL = 12,
    VALUE_BOOL = 13,
    VALUE_ITERATOR = 14,
    VALUE_REF = 15,
    VALUE_UNSET = 0x00ffffff,
};

constexpr uint32_t KIND_MASK = 0x00ffffff;
// Bits 1 (string), 2 (array) and 6 (struct): the kinds that hold a reference.
constexpr uint32_t REF_KIND_MASK = 0x46;
// Flags bit 3 on a pointer value: the value owns the pointed object.
constexpr uint32_t VALUE_FLAG_OWNED_PTR = 0x8;

// Reference type codes: the high word of a kind-15 payload.
enum : uint32_t {
    REFTYPE_ASSET = 0x1000000,
    REFTYPE_OBJECT = 0x1000000,
    REFTYPE_SPRITE = 0x1000001,
    REFTYPE_SOUND = 0x1000002,
    REFTYPE_ROOM = 0x1000003,
    REFTYPE_BACKGROUND = 0x1000004,
    REFTYPE_PATH = 0x1000005,
    REFTYPE_SCRIPT = 0x1000006,
    REFTYPE_FONT = 0x1000007,
    REFTYPE_TIMELINE = 0x1000008,
    REFTYPE_TILES = 0x1000009,
    REFTYPE_SHADER = 0x100000a,
    REFTYPE_SEQUENCE = 0x100000b,
    REFTYPE_ANIMCURVE = 0x100000c,
    REFTYPE_PARTICLESYSTEM = 0x100000d,
    REFTYPE_DS_LIST = 0x2000001,
    REFTYPE_DS_MAP = 0x2000002,
    REFTYPE_DS_GRID = 0x2000004,
    REFTYPE_DS_QUEUE = 0x2000008,
    REFTYPE_DS_STACK = 0x2000010,
    REFTYPE_DS_PRIORITY = 0x2000020,
    REFTYPE_INSTANCE = 0x4000001,
    REFTYPE_DBGREF = 0x4000002,
    REFTYPE_PARTICLE_SYSTEM_INSTANCE = 0x4000004,
    REFTYPE_PARTICLE_EMITTER = 0x4000008,
    REFTYPE_PARTICLE_TYPE = 0x4000010,
};

// Shared text of string values. Bit 31 of the length marks a constant text
// that is never freed; the record itself is freed with its last count.
struct RefCountedString {
    char* m_text;
    int32_t m_count;
    uint32_t m_length;

    static constexpr uint32_t CONST_MARK = 0x80000000u;
    uint32_t Length() const { return m_length & ~CONST_MARK; }
    bool IsConst() const { return (m_length & CONST_MARK) != 0; }
};

// Base of objects that a pointer value (kind 3) may own, flags bit 3 set:
// releasing such a value deletes the object through its virtual destructor.
struct OwnedPointee {
    virtual ~OwnedPointee() = default;
};

// A branch of the compiled code's inline paths that is seldom taken: a value
// read as a number that is none, a temporary stored over a value that holds a
// reference, an instance's own variable not in its cells. Told to the
// compiler as rare enough that the registers the usual path keeps need no
// saving for the call on the other.
inline bool Value_Seldom(bool condition) { return __builtin_expect_with_probability(condition, 0, 0.999); }

inline bool Kind_HoldsRef(uint32_t kindWord) { return ((REF_KIND_MASK >> (kindWord & 31)) & 1) != 0; }

struct RValue;
void RValue_Release(RValue* value) noexcept;
// The release of a value that is going away, given its words rather than its
// address: a temporary's destructor passes its address to no call, so the
// compiler keeps a temporary number in registers and drops its stores.
void RValue_ReleaseDying(void* payload, uint32_t flags, uint32_t kind) noexcept;
void RValue_CopyPayload(RValue* dst, const RValue* src);
void RValue_Copy(RValue* dst, const RValue* src);
const char* RValue_KindName(const RValue* value);
const char* RValue_RefTypeName(int code);
uint32_t RValue_GetKind(const RValue* value);
// Conversions (convert.h); declared here for the compiled code's operators.
double RValue_ToReal(const RValue* value);
int32_t RValue_ToInt32(const RValue* value);
int64_t RValue_ToInt64(const RValue* value);
bool RValue_ToBool(const RValue* value);

struct RValue {
    union {
        double val;
        int32_t v32;
        int64_t v64;
        void* ptr;
        RefCountedString* pRefString;
        RValueArray* pArray;
        QVObjectBase* pObj;
    };
    uint32_t flags;
    uint32_t kind;

    RValue() : v64(0), flags(0), kind(VALUE_UNSET) {}
    RValue(int v) : val(v), flags(0), kind(VALUE_NUMBER) {}
    RValue(double v) : val(v), flags(0), kind(VALUE_NUMBER) {}
    RValue(bool v) : val(v ? 1.0 : 0.0), flags(0), kind(VALUE_BOOL) {}
    RValue(int64_t v) : v64(v), flags(0), kind(VALUE_INT64) {}
    RValue(const RValue& other) : flags(other.flags), kind(other.kind) {
        if (Kind_HoldsRef(other.kind))
            CopyPayloadCounted(this, &other);
        else
            v64 = other.v64;
    }
    ~RValue() {
        if (Kind_HoldsRef(kind)) RValue_ReleaseDying(ptr, flags, kind);
    }

    void ReleaseIfHeap() {
        if (Kind_HoldsRef(kind)) RValue_Release(this);
    }

    // Releases what the value held, then makes it undefined.
    void SetUndefined() {
        ReleaseIfHeap();
        SetUndefinedNoRelease();
    }
    // Makes the record undefined without releasing its old content: only for
    // a record that owns nothing, such as an interpreter stack slot whose
    // value was moved elsewhere or a bitwise view of another value, where a
    // release would drop a count that belongs to someone else.
    void SetUndefinedNoRelease() {
        v64 = 0;
        flags = 0;
        kind = VALUE_UNDEFINED;
    }

    // A source that holds no counted reference copies as plain words after
    // the old content is released: a number stored over a number takes no
    // call, and a temporary number's store compiles to the release check and
    // two stores, with nothing left for the temporary's destructor to do.
    RValue& operator=(const RValue& other) {
        if (Kind_HoldsRef(other.kind)) return AssignCounted(other);
        const int64_t words = other.v64;
        const uint32_t otherFlags = other.flags, otherKind = other.kind;
        ReleaseIfHeap();
        v64 = words;
        flags = otherFlags;
        kind = otherKind;
        return *this;
    }
    // The same store from a temporary (or a moved value, which keeps its
    // value: this copies as the store above does). Over a value that holds
    // nothing counted, the source's words are written back as they were, so
    // the compiler sees the temporary's kind again and drops its destructor's
    // check and release call. Over one that does, the store above is taken:
    // the release may free what holds the source (a value moved out of the
    // array this one was the last holder of), which must not be written to.
    RValue& operator=(RValue&& other) {
        if (Kind_HoldsRef(other.kind)) return AssignCounted(other);
        if (Value_Seldom(Kind_HoldsRef(kind))) return *this = static_cast<const RValue&>(other);
        const int64_t words = other.v64;
        const uint32_t otherFlags = other.flags, otherKind = other.kind;
        v64 = words;
        flags = otherFlags;
        kind = otherKind;
        other.v64 = words;
        other.flags = otherFlags;
        other.kind = otherKind;
        return *this;
    }
    RValue& AssignCounted(const RValue& other);
    RValue& operator=(int v) { return SetNumber(v); }
    RValue& operator=(double v) { return SetNumber(v); }
    RValue& operator=(float v) { return SetNumber(v); }
    RValue& operator=(bool v) {
        ReleaseIfHeap();
        val = v ? 1.0 : 0.0;
        flags = 0;
        kind = VALUE_BOOL;
        return *this;
    }
    RValue& operator=(int64_t v) {
        ReleaseIfHeap();
        v64 = v;
        flags = 0;
        kind = VALUE_INT64;
        return *this;
    }

    // A reference value from a packed asset id (asset kind in the top 8 bits,
    // index in the low 24). Made for fresh temporaries: the old content is not released.
    void InitAssetRef(uint32_t packed) {
        v64 = (int64_t)(((uint64_t)(REFTYPE_ASSET + (packed >> 24)) << 32) | (packed & 0xffffff));
        flags = 0;
        kind = VALUE_REF;
    }

    uint32_t Kind() const { return kind & KIND_MASK; }

    // The compiled code's conversions; a number converts without a call.
    operator double() const { return !Value_Seldom((kind & KIND_MASK) != VALUE_NUMBER) ? val : RValue_ToReal(this); }
    operator int() const { return RValue_ToInt32(this); }
    operator int64_t() const { return RValue_ToInt64(this); }
    operator bool() const { return RValue_ToBool(this); }
    const char* CStrOrEmpty() const;
    const char* CStrOrNull() const;

    // Payload copy of compiled code: raises an array's count and gives an
    // ownerless array the current owner. Runtime copies use RValue_CopyPayload.
    static void CopyPayloadCounted(RValue* dst, const RValue* src);

    // Compiled code's element for writing (see RValue_ArrayWriteRef); then the
    // array's owner is pushed as write target, which the caller pops after storing.
    RValue* ArrayWriteRef(int index);
    // Compiled code's element for reading. An index outside the array or a
    // value that is not an array is reported; the value itself is given back
    // for a non-array, a stand-in unset value for a bad index.
    RValue& operator[](int index);

private:
    RValue& SetNumber(double v) {
        ReleaseIfHeap();
        val = v;
        flags = 0;
        kind = VALUE_NUMBER;
        return *this;
    }
};

static_assert(sizeof(RValue) == 16, "RValue must stay 16 bytes");

// Owner token of the running code, for copy-on-write of arrays.
extern void* g_CurrentArrayOwner;
// The object whose variable the variable-access layer is touching, or null.
extern QVObjectBase* g_CurrentVarOwner;
// The struct that holds the global variables.
extern QVObjectBase* g_GlobalObject;

// Strings.
void RValue_InitConstString(RValue* value, const char* text);
void RValue_SetString(RValue* value, const char* text);
void RValue_SetStringRecord(RValue* value, const RefCountedString* source);
void RValue_RepeatString(RValue* count, const RValue* text);
// Left becomes left's text followed by right's; a side that is not a string reads as "".
void RValue_ConcatStrings(RValue* left, const RValue* right);
const char* Text_Empty();
int Text_BoundedLength(const char* text, int max);
char* Int_ToText(int value, char* buffer, int radix);
void RefCountedString_Release(RefCountedString* record);
