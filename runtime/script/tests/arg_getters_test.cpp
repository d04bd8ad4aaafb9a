/*
 * Checks how the argument getters turn a script argument into a C++ value or report a type error.
 * The fixture registers one builtin named f, keeps it marked as running and installs a raise
 * handler that throws, so that Outcome can turn a reported error into text and compare it like a
 * result. One test drives a table of values through kColumns; the others cover suppressed errors,
 * text lifetime, arrays, structs, references, methods and defaults. The function table, raise
 * handler and object services are process-wide, so tear-down has to undo what set-up changed.
 */
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/frame_arena.h"
#include "runtime/core/instance.h"
#include "runtime/core/js_object.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/object_services.h"

namespace {

// A type of its own, so that the catch clauses here take only errors raised through Throw and
// leave other exceptions to the test framework.
struct Raised : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Leaves the getter by exception, so its fallback value is not seen on this path.
// std::runtime_error keeps its own copy of the message, which therefore outlives the buffer the
// text was built in.
void Throw(const char* message) { throw Raised(message); }

// Needed only to give f a table entry, whose name then appears in the expected messages.
void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

// What a getter gave: its result as text, or "!" and the reported message.
using Getter = std::function<std::string(RValue*, int)>;
// The leading exclamation mark keeps an error apart from a string argument that happens to hold
// the same text.
std::string Outcome(const Getter& getter, RValue* args, int position) {
    try {
        return getter(args, position);
    } catch (const Raised& raised) {
        return std::string("!") + raised.what();
    }
}

// Declared apart from the definition because GCC refuses a trailing attribute on a function
// definition. With the attribute the compiler checks each format against its arguments.
std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Text(const char* format, ...) {
    // Longer results are cut to 127 characters and the terminator by vsnprintf, so only numbers,
    // pointers and short messages belong here.
    char buffer[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

class Getters : public ::testing::Test {
protected:
    void SetUp() override {
        // Emptied first so that f lands at index 0, the entry looked up two lines below.
        Code_Function_Free();
        Code_Function_Add("f", Nothing, -1, 0);
        // The scope can only be built once f is in the table, which is why the member is an
        // optional filled here and not a plain object constructed with the fixture.
        m_running.emplace(Code_Function_Entry(0));
        Error_SetRaiseHandler(Throw);
        // Copied before the install call, so that TearDown can put the earlier services back.
        m_savedServices = g_QVObjectServices;
        ScriptObjects_InstallServices();
    }
    void TearDown() override {
        // Ends the scope while the table entry it was given still exists; freeing the table first
        // would leave it with an entry that is gone.
        m_running.reset();
        Error_SetRaiseHandler(nullptr);
        Code_Function_Free();
        // Texts that QVGetString printed live in this arena, so no pointer obtained in a test body
        // may be used after this.
        FrameArena_Free();
        // The shared prototypes made meanwhile hold members by this test's
        // slots, which mean other names to the next test.
        JS_ResetSharedPrototypes();
        // Put back last: the prototype reset above still runs with the services under which the
        // test's objects were made.
        g_QVObjectServices = m_savedServices;
    }
    std::optional<RunningBuiltinScope> m_running;
    QVObjectServices m_savedServices{};
};

// Stores the raw payload and the tag without conversion, so it can also build values that no
// ordinary assignment gives, such as a VALUE_STRING with no record. A negative 32-bit payload is
// cast to uint32_t by the caller to keep the upper half zero: -7 becomes 0x00000000FFFFFFF9.
RValue Kind(uint32_t kind, int64_t payload = 0) {
    RValue v;
    v.v64 = payload;
    v.kind = kind;
    return v;
}
RValue Number(double d) { return RValue(d); }
// A truth value carries a double, so even NaN can be its payload. The table expects that one to
// read as true, while a NaN number reads as false.
RValue Bool(double payload) {
    RValue v = Kind(VALUE_BOOL);
    v.val = payload;
    return v;
}
// Gets a real string record through RValue_SetString, unlike Kind(VALUE_STRING), whose payload
// stays zero.
RValue String(const char* text) {
    RValue v;
    RValue_SetString(&v, text);
    return v;
}
// The type fills the upper 32 bits and the index the lower 32: type 2 with index 4 would give
// 0x0000000200000004. The cast of the index to uint32_t stops a negative one from spreading its
// sign bits over the type.
RValue Ref(uint32_t type, int32_t index) { return Kind(VALUE_REF, (int64_t)(((uint64_t)type << 32) | (uint32_t)index)); }

// One column per getter: its name as the header, how to print its result,
// and the end of its type-error message.
struct Column {
    // Also the tail of the expected message, so it must match the getter's wording exactly,
    // bracketed suffix included.
    const char* expecting;
    // Takes a position counted from zero, while the type error it provokes counts arguments from
    // one.
    Getter get;
};
// The expectation table and the fallbacks array are matched to these entries by index alone, so a
// getter added or moved here must be added or moved there too. Each lambda prints in the getter's
// own width and sign, which is why -3.9 appears as -3 in one column and as 4294967293 (2^32 - 3)
// in the next.
const Column kColumns[] = {
    {"Boolean (QVGB)", [](RValue* a, int p) { return std::string(QVGetBool(a, p) ? "1" : "0"); }},
    {"Number (QVGF)", [](RValue* a, int p) { return Text("%g", (double)QVGetFloat(a, p)); }},
    {"Number (QVGR)", [](RValue* a, int p) { return Text("%g", QVGetReal(a, p)); }},
    {"Number (QVGI32)", [](RValue* a, int p) { return Text("%d", QVGetInt32(a, p)); }},
    {"Number (QVGU32)", [](RValue* a, int p) { return Text("%u", QVGetUint32(a, p)); }},
    {"Number", [](RValue* a, int p) { return Text("%" PRId64, QVGetInt64(a, p)); }},
    {"Pointer", [](RValue* a, int p) { return Text("%p", QVGetPtr(a, p)); }},
    {"Number or Pointer", [](RValue* a, int p) { return Text("%" PRId64, QVGetPtrOrNumber(a, p)); }},
    {"String (QVGS)", [](RValue* a, int p) { return std::string(QVGetString(a, p)); }},
};
// Sizes the expectation arrays. A row with too many texts does not compile, but one with too few
// does and leaves null pointers at its end.
constexpr int kColumnCount = sizeof kColumns / sizeof kColumns[0];

// Whole-number getters cut toward zero, so 2.5 gives 2 and -3.9 gives -3. The 32-bit ones keep the
// low half of the 64-bit result: 5000000000 - 4294967296 = 705032704. NaN becomes the smallest
// 64-bit integer, whose low half is 0. As a truth value 0.5 is still false, as are the negative
// numbers.
TEST_F(Getters, EachGetterAgainstEachKind) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // "E": a type error with the column's message; "?": not checked here.
    struct Row {
        // Strings convert only where their text is a number, and not equally everywhere: 12 passes
        // all the number getters, -5 only QVGetFloat. QVGetBool refuses strings altogether, even
        // the text true.
        RValue value;
        const char* expect[kColumnCount];
    } rows[] = {
        //                Bool Float    Real     Int32        Uint32        Int64         Ptr     PtrOrNumber   String
        {Number(2.5), {"1", "2.5", "2.5", "2", "2", "2", "E", "2", "2.50"}},
        {Number(-3.9), {"0", "-3.9", "-3.9", "-3", "4294967293", "-3", "E", "-3", "-3.90"}},
        {Number(-1), {"0", "-1", "-1", "-1", "4294967295", "-1", "E", "-1", "-1"}},
        {Number(0.5), {"0", "0.5", "0.5", "0", "0", "0", "E", "0", "0.50"}},
        {Number(nan), {"0", "nan", "nan", "0", "0", "-9223372036854775808", "E", "-9223372036854775808", "NaN"}},
        {Number(5e9), {"1", "5e+09", "5e+09", "705032704", "705032704", "5000000000", "E", "5000000000", "5000000000"}},
        {Bool(nan), {"1", "nan", "nan", "0", "0", "-9223372036854775808", "E", "E", "1"}},
        {Bool(0), {"0", "0", "0", "0", "0", "0", "E", "E", "0"}},
        {Kind(VALUE_INT32, (uint32_t)-7), {"0", "-7", "-7", "-7", "4294967289", "-7", "E", "-7", "-7"}},
        {Kind(VALUE_INT64, 5000000000), {"1", "5e+09", "5e+09", "705032704", "705032704", "5000000000", "E", "5000000000", "5000000000"}},
        {Ref(REFTYPE_SPRITE, 4), {"1", "4", "4", "4", "4", "4", "E", "4", "ref sprite 4"}},
        {Kind(VALUE_PTR, 0x40), {"1", "E", "E", "E", "E", "E", "0x40", "64", "0x40"}},
        {Kind(VALUE_PTR, 0), {"0", "E", "E", "E", "E", "E", "(nil)", "0", "null"}},
        {Kind(VALUE_UNDEFINED), {"0", "E", "E", "E", "E", "E", "E", "E", "undefined"}},
        {Kind(VALUE_UNSET), {"E", "E", "E", "E", "E", "E", "E", "E", "E"}},
        {Kind(VALUE_NULL), {"E", "E", "E", "E", "E", "E", "E", "E", "E"}},
        {Kind(VALUE_VEC3), {"E", "E", "E", "E", "E", "E", "E", "E", "E"}},
        {Kind(VALUE_ITERATOR), {"E", "E", "E", "E", "E", "E", "E", "E", "E"}},
        {String("12"), {"E", "12", "12", "12", "12", "12", "E", "E", "12"}},
        {String("-5"), {"E", "-5", "E", "E", "E", "E", "E", "E", "-5"}},
        {String("-"), {"E", "E", "E", "E", "E", "E", "E", "E", "-"}},
        {String("true"), {"E", "E", "E", "E", "E", "E", "E", "E", "true"}},
        {String(""), {"E", "E", "E", "E", "E", "E", "E", "E", ""}},
        {Kind(VALUE_STRING), {"E", "E", "E", "E", "E", "E", "E", "E", ""}},  // no record
    };
    for (Row& row : rows) {
        // The value sits behind a filler, so a getter that ignores its position reads 0 instead,
        // and the messages must say argument 2.
        RValue args[2] = {Number(0), row.value};
        for (int c = 0; c < kColumnCount; ++c) {
            std::string expect = row.expect[c];
            if (expect == "?") continue;
            if (expect == "E")
                expect = std::string("!f argument 2 incorrect type (") + RValue_KindName(&row.value) + ") expecting a " +
                         kColumns[c].expecting;
            EXPECT_EQ(Outcome(kColumns[c].get, args, 1), expect)
                << "kind " << RValue_KindName(&row.value) << ", getter " << kColumns[c].expecting;
        }
    }
}

// Inside an ErrorSuppressScope a report does not reach Throw; the getter returns its fallback and
// the scope remembers that an error is pending. A result with a leading exclamation mark would
// mean the suppression failed.
TEST_F(Getters, SuppressedErrorsGiveFallbacks) {
    // An unset value is refused by every getter in kColumns, as the table above shows, so one
    // argument serves all columns.
    RValue args[1] = {Kind(VALUE_UNSET)};
    // Zero for the numbers, but -1 for the pointer-or-number getter; (nil) is how glibc prints a
    // null pointer with %p.
    const char* fallbacks[kColumnCount] = {"0", "0", "0", "0", "0", "0", "(nil)", "-1", ""};
    for (int c = 0; c < kColumnCount; ++c) {
        // A new scope for each getter, since an error left pending by the previous one would make
        // the check below pass by itself.
        ErrorSuppressScope suppress;
        EXPECT_EQ(Outcome(kColumns[c].get, args, 0), fallbacks[c]) << kColumns[c].expecting;
        EXPECT_TRUE(suppress.Pending()) << kColumns[c].expecting;
    }
    ErrorSuppressScope suppress;
    EXPECT_EQ(QVGetStruct(args, 0), nullptr);
    EXPECT_EQ(QVGetArray(args, 0, false), nullptr);
    EXPECT_EQ(QVGetMethod(args, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(QVGetRef(args, 0, REFTYPE_SOUND, false), 0);
    EXPECT_TRUE(suppress.Pending());
}

TEST_F(Getters, StringTextsLiveInTheFrameArena) {
    RValue args[2] = {Number(2.5), String("kept")};
    // Held across two later calls: a getter that reused a single buffer would have overwritten it
    // by the last check.
    const char* printed = QVGetString(args, 0);
    const char* own = QVGetString(args, 1);
    EXPECT_EQ(own, args[1].CStrOrNull()) << "a string's own text is not copied";
    // Replacing the argument shows that the printed text does not depend on the value it came
    // from. This number is also the longest a 64-bit integer can print, 20 characters with its
    // sign.
    args[0] = Kind(VALUE_INT64, INT64_MIN);
    EXPECT_STREQ(QVGetString(args, 0), "-9223372036854775808");
    EXPECT_STREQ(printed, "2.50") << "earlier texts stay valid within the frame";
}

TEST_F(Getters, ArraysStructsAndReferences) {
    RValueArray record{};
    RValue array = Kind(VALUE_ARRAY);
    array.pArray = &record;
    // The rows address these by position: an array, a sprite reference, a plain number that serves
    // as an index, and a struct value whose object pointer is null.
    RValue args[4] = {array, Ref(REFTYPE_SPRITE, 2), Number(3), Kind(VALUE_STRUCT)};
    struct Row {
        // Rows run from top to bottom and share record, so their order matters: the second makes
        // it immutable and the third relies on that. Array messages count arguments from zero,
        // type and reference messages from one, so args[2] is argument 2 in the former and
        // argument 3 in the latter.
        std::function<std::string()> call;
        std::string expect;
    } rows[] = {
        {[&] { return Text("%d", QVGetArray(args, 0, true) == &record); }, "1"},
        {[&] {
             // Stays set for the rows after this one. With false as the last argument an immutable
             // array is still accepted.
             record.m_flags = RValueArray::FLAG_IMMUTABLE;
             return Text("%d", QVGetArray(args, 0, false) == &record);
         },
         "1"},
        {[&] { return Text("%p", (void*)QVGetArray(args, 0, true)); }, "!f :: argument 0 cannot be an immutable array"},
        {[&] { return Text("%p", (void*)QVGetArray(args, 2, false)); }, "!f :: argument 2 is not an array"},
        {[&] { return Text("%p", (void*)QVGetStruct(args, 2)); }, "!f argument 3 incorrect type (number) needs to be a struct"},
        {[&] { return Text("%p", (void*)QVGetStruct(args, 3)); }, "!f argument 4 incorrect type (struct) needs to be a struct"},
        {[&] { return Text("%d", QVGetRef(args, 1, REFTYPE_SPRITE, false)); }, "2"},
        {[&] { return Text("%d", QVGetRef(args, 1, REFTYPE_SOUND, false)); }, "!f argument 2 incorrect type (sprite) expecting a sound"},
        {[&] { return Text("%d", QVGetRef(args, 1, REFTYPE_SOUND, true)); }, "-1"},
        {[&] { return Text("%d", QVGetRef(args, 2, REFTYPE_SOUND, false)); }, "3"},
        {[&] { return Text("%d", QVGetRef(args, 0, REFTYPE_SOUND, true)); }, "!f argument 1 incorrect type (array) expecting a Number (QVGI32)"},
        {[&] { return Text("%d", QVGetRefIndex(args, 2, REFTYPE_SOUND, 4, nullptr, false)); }, "3"},
        {[&] { return Text("%d", QVGetRefIndex(args, 2, REFTYPE_SOUND, 3, nullptr, false)); }, "!f argument 3 invalid reference to (sound)"},
        {[&] {
             // Index 3 is within the limit of 4 but its table slot is null, so it is refused all
             // the same. The row above fails on the limit itself, where 3 admits only 0 to 2.
             void* table[4] = {&record, &record, &record, nullptr};
             return Text("%d", QVGetRefIndex(args, 2, REFTYPE_SOUND, 4, table, false));
         },
         "!f argument 3 invalid reference to (sound)"},
        {[&] { return Text("%d", QVGetRefIndex(args, 1, REFTYPE_SOUND, 10, nullptr, true)); }, "-1"},
        {[&] { return Text("%d", QVGetRefIndexChecked(args, 1, REFTYPE_SPRITE, [](int32_t i) { return i == 2; }, false)); }, "2"},
        {[&] { return Text("%d", QVGetRefIndexChecked(args, 2, REFTYPE_SPRITE, [](int32_t i) { return i == 2; }, false)); }, "!f argument 3 invalid reference to (sprite)"},
        {[&] { return Text("%d", Builtin_RequireInstance(nullptr)); }, "!f() must be called in an instance context"},
    };
    for (Row& row : rows) {
        std::string got;
        // Same text form as Outcome, written out here because these calls carry their own
        // arguments.
        try {
            got = row.call();
        } catch (const Raised& raised) {
            got = std::string("!") + raised.what();
        }
        EXPECT_EQ(got, row.expect);
    }
}

// A stand-in for the builtin "method": records what it was given.
double g_methodId;
// Set by FakeMethod and read once QVGetMethod has returned.
bool g_methodUndefinedFirst;
// QVGetMethod finds this by the name method, calls it with undefined and the function id, and
// hands its result back. The name check runs inside the call because the caller is the running
// builtin again afterwards.
void FakeMethod(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ASSERT_EQ(argc, 2);
    EXPECT_STREQ(Builtin_RunningName(), "method");
    g_methodUndefinedFirst = args[0].kind == VALUE_UNDEFINED;
    g_methodId = args[1].val;
    // A value found in none of the arguments, so seeing it in the returned value proves that it
    // came from this call.
    result = 77.0;
}

TEST_F(Getters, MethodFromFunctionIds) {
    // Gets index 1, after the fixture's f at 0, so Number(1) below names this entry and 0 names f.
    Code_Function_Add("method", FakeMethod, 2, 0);
    RValue args[4] = {Number(1), Ref(REFTYPE_SCRIPT, 0), Number(5), String("f")};
    RValue* made = QVGetMethod(args, 0, nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->val, 77.0);
    EXPECT_EQ(g_methodId, 1.0);
    EXPECT_TRUE(g_methodUndefinedFirst);
    EXPECT_STREQ(Builtin_RunningName(), "f") << "the caller is the running builtin again";
    ASSERT_NE(QVGetMethod(args, 1, nullptr, nullptr), nullptr);
    // The reference arrives as its bare index, 0, without its type.
    EXPECT_EQ(g_methodId, 0.0);
    // 5 lies past the two registered entries, and a string is refused even though its text is the
    // name of a registered builtin.
    for (int position : {2, 3})
        EXPECT_EQ(Outcome([](RValue* a, int p) { return Text("%p", (void*)QVGetMethod(a, p, nullptr, nullptr)); }, args, position),
                  Text("!f :: argument %d is neither a method or a function", position));
}

// Tags any object as VALUE_STRUCT, so plain structs, function objects and instances reach the
// getters under one value kind and can be told apart only by the object itself.
RValue Struct(QVObjectBase* object) {
    RValue v = Kind(VALUE_STRUCT);
    v.pObj = object;
    return v;
}

TEST_F(Getters, ObjectsByKind) {
    Code_Function_Add("method", FakeMethod, 2, 0);
    QVObjectBase* plain = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    QVObjectBase* function = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_SCRIPTREF, false);
    CInstance* instance = new CInstance(0, 0, 100001, 0, false);
    RValueArray* record = Array_New();
    RValue array = Kind(VALUE_ARRAY);
    array.pArray = record;
    RValue args[4] = {Struct(plain), Struct(function), Struct(instance), array};
    EXPECT_EQ(QVGetStruct(args, 0), plain);
    EXPECT_EQ(QVGetStruct(args, 1), function);
    EXPECT_EQ(Outcome([](RValue* a, int p) { return Text("%p", (void*)QVGetStruct(a, p)); }, args, 2),
              "!f argument 3 incorrect type (struct) needs to be a struct");
    EXPECT_EQ(QVGetMethod(args, 1, nullptr, nullptr), &args[1]) << "a function object is passed on as it is";
    // A plain struct, an instance and an array: of the values here only the function object passes
    // as a method.
    for (int position : {0, 2, 3})
        EXPECT_EQ(Outcome([](RValue* a, int p) { return Text("%p", (void*)QVGetMethod(a, p, nullptr, nullptr)); }, args, position),
                  Text("!f :: argument %d is neither a method or a function", position));
    EXPECT_TRUE(Builtin_RequireInstance(instance));
    // The cast passes a struct where an instance is expected, and the call must notice this from
    // the object, as a null check alone would let it through.
    EXPECT_EQ(Outcome([&](RValue*, int) { return Text("%d", Builtin_RequireInstance(reinterpret_cast<CInstance*>(plain))); },
                      args, 0),
              "!f() must be called in an instance context");
    EXPECT_STREQ(QVGetString(args, 3), "[  ]");
    EXPECT_TRUE(QVGetBool(args, 0));
    delete instance;
}

// A default is used when the position falls outside the arguments. With two of them, 0 and 1 are
// read, while 2 and 5 past the end and -1 before the start give the default.
TEST_F(Getters, BuiltinArgsDefaultsForMissingArguments) {
    RValue values[2] = {Number(4.5), String("x")};
    BuiltinArgs args{2, values};
    EXPECT_EQ(args.RealOr(0, 1.0), 4.5);
    EXPECT_STREQ(args.StringOr(1, "d"), "x");
    EXPECT_EQ(args.RealOr(2, 1.0), 1.0);
    EXPECT_EQ(args.Int32Or(-1, 9), 9);
    EXPECT_STREQ(args.StringOr(5, "d"), "d");
    EXPECT_TRUE(args.BoolOr(2, true));
}

}  // namespace
