// Argument getters: how every builtin reads its arguments. Each getter takes the
// argument array and a 0-based position, accepts every kind that makes sense
// for the wanted type and converts it; any other kind is reported through
// Error_Report with the running builtin's name, the position counted from 1
// (the array and method getters count from 0) and the kind found. Error_Report
// does not return unless errors are suppressed; then the getter gives its
// fallback (0, false, null, "" or -1 as listed).
//
// Number getters take a string only when it begins with a decimal digit
// (QVGetFloat also "-" and a digit); such a string and every struct are
// converted to a number and read again. Any other string is a type error.
#pragma once

#include <cstdint>

struct RValue;
struct RValueArray;
class CInstance;
class QVObjectBase;

bool QVGetBool(RValue* args, int position);
float QVGetFloat(RValue* args, int position);
double QVGetReal(RValue* args, int position);
int32_t QVGetInt32(RValue* args, int position);
uint32_t QVGetUint32(RValue* args, int position);
int64_t QVGetInt64(RValue* args, int position);
void* QVGetPtr(RValue* args, int position);
// Fallback -1.
int64_t QVGetPtrOrNumber(RValue* args, int position);
// A string's own text; any other accepted kind's printable form in frame-arena
// memory, valid until the end of the frame.
const char* QVGetString(RValue* args, int position);
// A struct that is not an instance.
QVObjectBase* QVGetStruct(RValue* args, int position);
RValueArray* QVGetArray(RValue* args, int position, bool refuseImmutable);
// A function object as given, or a function id turned into one (by the builtin
// "method", into frame-arena memory) bound to nothing.
RValue* QVGetMethod(RValue* args, int position, CInstance* self, CInstance* other);

// The index of a reference of the given type code. A reference of another type
// is reported (unless quiet) and gives -1; other kinds are read with QVGetInt32,
// but for a number past any 32-bit index, which gives -1.
int32_t QVGetRef(RValue* args, int position, uint32_t typeCode, bool quiet);
// QVGetRef, then (unless quiet) an index outside 0..count-1, or whose table
// entry is null when a table is given, is reported as an invalid reference.
int32_t QVGetRefIndex(RValue* args, int position, uint32_t typeCode, int32_t count, void* const* table, bool quiet);
int32_t QVGetRefIndexChecked(RValue* args, int position, uint32_t typeCode, bool (*valid)(int32_t index), bool quiet);

// False (after reporting) when self is not an instance.
bool Builtin_RequireInstance(CInstance* self);

// The arguments of one call, for builtins: reads by position through the
// getters, and answers the defaults for arguments the caller did not pass, so
// an optional argument is never read past the array.
struct BuiltinArgs {
    int count;
    RValue* values;

    bool Has(int i) const { return i >= 0 && i < count; }
    bool Bool(int i) const { return QVGetBool(values, i); }
    float Float(int i) const { return QVGetFloat(values, i); }
    double Real(int i) const { return QVGetReal(values, i); }
    int32_t Int32(int i) const { return QVGetInt32(values, i); }
    uint32_t Uint32(int i) const { return QVGetUint32(values, i); }
    int64_t Int64(int i) const { return QVGetInt64(values, i); }
    void* Ptr(int i) const { return QVGetPtr(values, i); }
    const char* String(int i) const { return QVGetString(values, i); }
    QVObjectBase* Struct(int i) const { return QVGetStruct(values, i); }
    RValueArray* Array(int i, bool refuseImmutable = false) const { return QVGetArray(values, i, refuseImmutable); }
    int32_t Ref(int i, uint32_t typeCode, bool quiet = false) const { return QVGetRef(values, i, typeCode, quiet); }

    bool BoolOr(int i, bool fallback) const { return Has(i) ? Bool(i) : fallback; }
    double RealOr(int i, double fallback) const { return Has(i) ? Real(i) : fallback; }
    int32_t Int32Or(int i, int32_t fallback) const { return Has(i) ? Int32(i) : fallback; }
    int64_t Int64Or(int i, int64_t fallback) const { return Has(i) ? Int64(i) : fallback; }
    const char* StringOr(int i, const char* fallback) const { return Has(i) ? String(i) : fallback; }
};
