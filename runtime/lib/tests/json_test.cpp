#include <cmath>
#include <string>

#include "runtime/core/js_object.h"
#include "runtime/lib/ds_json.h"
#include "runtime/lib/ds_map.h"
#include "runtime/lib/tests/ds_fixture.h"
#include "runtime/script/struct_json.h"

namespace {

// The data-structure builtins with the JSON ones and the full value conversion.
class JsonTest : public DsTest {
protected:
    void SetUp() override {
        DsTest::SetUp();
        Json_RegisterBuiltins();
        m_previous = Json_SetValueConverter(Json_FromValueFull);
    }
    void TearDown() override {
        Json_SetValueConverter(m_previous);
        DsTest::TearDown();
    }
    std::string Stringify(const RValue& value) { return Text(Call("json_stringify", {value})); }
    RValue Parse(const char* text) { return Call("json_parse", {Str(text)}); }
    static RValue Member(const RValue& object, const char* name) {
        RValue out;
        JS_GetProperty(object.pObj, &out, name);
        return out;
    }
    static RValue Struct(std::initializer_list<std::pair<const char*, RValue>> members) {
        RValue s;
        JS_NewObject(&s);
        for (const auto& [name, value] : members) s.pObj->SetMemberValue(name, &value, 7);
        return s;
    }
    static RValue Items(std::initializer_list<RValue> items) {
        RValue list;
        list.pArray = Array_New();
        list.flags = 0;
        list.kind = VALUE_ARRAY;
        int i = 0;
        for (const RValue& item : items) RValue_StoreArrayElement(&list, &item, nullptr, i++);
        return list;
    }

private:
    JsonValueConverter m_previous = nullptr;
};

TEST_F(JsonTest, StringifyAndParseRoundTripNestedStructsAndArrays) {
    RValue inner = Struct({{"name", Str("Ada")}, {"tags", Items({Num(1), Str("x"), Items({Num(2.5)})})}});
    RValue outer = Struct({{"inner", inner}, {"list", Items({inner, Num(-3)})}, {"none", Undef()}});
    std::string text = Stringify(outer);
    RValue back = Parse(text.c_str());
    ASSERT_EQ(back.Kind(), (uint32_t)VALUE_STRUCT);
    EXPECT_STREQ(back.pObj->m_className, "___struct___");
    EXPECT_EQ(Stringify(back), text);
    RValue tags = Member(Member(back, "inner"), "tags");
    ASSERT_EQ(tags.Kind(), (uint32_t)VALUE_ARRAY);
    EXPECT_EQ(Text(tags.pArray->m_elements[1]), "x");
    EXPECT_EQ(N(tags.pArray->m_elements[2].pArray->m_elements[0]), 2.5);
    EXPECT_EQ(Member(back, "none").Kind(), (uint32_t)VALUE_PTR);
    // true comes back as the real 1, not as a truth value.
    RValue flag = Parse("true");
    EXPECT_EQ(flag.Kind(), (uint32_t)VALUE_NUMBER);
    EXPECT_EQ(N(flag), 1);
}

TEST_F(JsonTest, NumbersJsonCannotCarryTravelAsMarkers) {
    RValue s = Struct({{"n", Num(std::nan(""))}, {"p", Num(HUGE_VAL)}, {"m", Num(-HUGE_VAL)}});
    std::string text = Stringify(s);
    EXPECT_NE(text.find("\"n\":\"@@nan$$\""), std::string::npos) << text;
    RValue back = Parse(text.c_str());
    EXPECT_TRUE(std::isnan(N(Member(back, "n"))));
    EXPECT_EQ(N(Member(back, "p")), HUGE_VAL);
    EXPECT_EQ(N(Member(back, "m")), -HUGE_VAL);

    int64_t big = (int64_t(1) << 60) + 1;
    EXPECT_EQ(Stringify(RValue(big)), "\"@i64@1000000000000001$i64$\"");
    RValue marker = Parse("\"@i64@1000000000000001$i64$\"");
    ASSERT_EQ(marker.Kind(), (uint32_t)VALUE_INT64);
    EXPECT_EQ(marker.v64, big);
    EXPECT_EQ(Parse("\"@i64@ffffffffffffffff$i64$\"").v64, -1);
    // 2^40 is exact as a double and prints as a number.
    EXPECT_EQ(Parse(Stringify(RValue(int64_t(1) << 40)).c_str()).Kind() == VALUE_STRING, false);
    RValue wide = Parse("3000000000");
    ASSERT_EQ(wide.Kind(), (uint32_t)VALUE_INT64);
    EXPECT_EQ(wide.v64, 3000000000);
    EXPECT_EQ(Parse("-7").Kind(), (uint32_t)VALUE_NUMBER);
}

TEST_F(JsonTest, ParseFailuresRaise) {
    struct Case {
        std::vector<RValue> args;
        const char* message;
    } cases[] = {
        {{Num(1)}, "json_parse : expects a string argument"},
        {{Str("null")}, "JSON parse error"},
        {{Str("{\"a\":")}, "JSON parse error"},
        {{Str("[1 2]")}, "JSON parse error"},
        {{Str("\"\xc3\x28\"")}, "JSON parse error"},  // invalid UTF-8
        {{Str((std::string(100000, '[') + std::string(100000, ']')).c_str())}, "JSON parse error"},
    };
    for (Case& c : cases) EXPECT_EQ(Raises("json_parse", c.args), c.message) << Text(c.args[0]).substr(0, 8);
    EXPECT_EQ(Raises("json_stringify"), "json_stringify expects a parameter");
}

// Only well-formed UTF-8 parses: the shortest form of each code point, no
// surrogates, nothing past U+10FFFF. Escapes stay as the tokener reads them
// (a lone surrogate escape becomes U+FFFD).
TEST_F(JsonTest, OnlyWellFormedUtf8Parses) {
    struct Case {
        const char* bytes;  // inside the quotes of a JSON string
        const char* parsed;  // null: refused
    } cases[] = {
        {"a\xC3\xA8", "a\xC3\xA8"},                 // U+00E8
        {"\xE0\xA0\x80", "\xE0\xA0\x80"},           // U+0800, the first three-byte one
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},           // U+D7FF, just below the surrogates
        {"\xEE\x80\x80", "\xEE\x80\x80"},           // U+E000, just above them
        {"\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},   // U+10000
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},   // U+10FFFF, the last
        {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"},     // a surrogate pair as escapes
        {"\\ud800", "\xEF\xBF\xBD"},               // a lone one as an escape
        {"\xC0\xAF", nullptr},                      // "/" overlong in two bytes
        {"\xC1\xBF", nullptr},                      // overlong U+007F
        {"\xE0\x80\xAF", nullptr},                  // "/" overlong in three bytes
        {"\xE0\x9F\xBF", nullptr},                  // overlong U+07FF
        {"\xF0\x80\x80\xAF", nullptr},              // "/" overlong in four bytes
        {"\xF0\x8F\xBF\xBF", nullptr},              // overlong U+FFFF
        {"\xED\xA0\x80", nullptr},                  // U+D800 encoded
        {"\xED\xBF\xBF", nullptr},                  // U+DFFF encoded
        {"\xED\xA0\xBD\xED\xB8\x80", nullptr},      // a surrogate pair encoded (CESU-8)
        {"\xF4\x90\x80\x80", nullptr},              // U+110000
        {"\xF5\x80\x80\x80", nullptr},              // a lead byte past U+10FFFF
        {"\xF8\x88\x80\x80\x80", nullptr},          // five bytes
        {"\x80", nullptr},                          // a lone continuation byte
        {"\xE2\x82", nullptr},                      // cut short
        {"\xC3\x28", nullptr},                      // a lead byte without its continuation
    };
    for (const Case& c : cases) {
        std::string text = std::string("\"") + c.bytes + "\"";
        if (!c.parsed) {
            EXPECT_EQ(Raises("json_parse", {Str(text.c_str())}), "JSON parse error") << text;
            // Not as a member either, nor through the map reader.
            std::string member = "{\"k\":" + text + "}";
            EXPECT_EQ(Raises("json_parse", {Str(member.c_str())}), "JSON parse error") << text;
            RValue map = Call("json_decode", {Str(member.c_str())});
            EXPECT_EQ(Text(Call("ds_map_find_value", {map, Str("default")})), member) << text;
            continue;
        }
        EXPECT_EQ(Text(Parse(text.c_str())), c.parsed) << text;
    }
}

TEST_F(JsonTest, UntrustedNumbersKeysAndNaNStayValues) {
    EXPECT_EQ(N(Parse("1e999")), HUGE_VAL);
    RValue huge = Parse("123456789012345678901234567890");
    EXPECT_EQ(huge.Kind(), (uint32_t)VALUE_INT64);
    EXPECT_TRUE(std::isnan(N(Parse("NaN"))));
    // A repeated key keeps the last value, in a struct and in a map alike.
    EXPECT_EQ(N(Member(Parse("{\"k\":1,\"k\":2}"), "k")), 2);
    RValue map = Call("json_decode", {Str("{\"k\":1,\"k\":2}")});
    EXPECT_EQ(N(Call("ds_map_find_value", {map, Str("k")})), 2);
}

TEST_F(JsonTest, EncodeAndDecodeRoundTripNestedMapsAndLists) {
    RValue map = Call("ds_map_create");
    RValue child = Call("ds_map_create");
    RValue list = Call("ds_list_create");
    Call("ds_map_add", {child, Str("deep"), Str("yes")});
    Call("ds_list_add", {list, Num(1), Str("two"), Num(3.25)});
    Call("ds_map_add_map", {map, Str("child"), child});
    Call("ds_map_add_list", {map, Str("list"), list});
    Call("ds_map_add", {map, Str("plain"), Num(0)});  // index 0 as a number stays a number
    Call("ds_map_add", {map, Num(7), Str("numeric key")});
    std::string text = Text(Call("json_encode", {map}));
    EXPECT_EQ(text.find(": "), std::string::npos) << text;
    EXPECT_NE(text.find("\"child\":{\"deep\":\"yes\"}"), std::string::npos) << text;
    EXPECT_NE(text.find("\"7\":\"numeric key\""), std::string::npos) << text;

    RValue decoded = Call("json_decode", {Str(text.c_str())});
    ASSERT_EQ((uint64_t)decoded.v64 >> 32, 0x2000002u);
    EXPECT_EQ(Text(Call("json_encode", {decoded})), text);
    std::string pretty = Text(Call("json_encode", {decoded, RValue(true)}));
    EXPECT_NE(pretty.find("\n  \"child\""), std::string::npos) << pretty;
    EXPECT_EQ(Text(Call("json_encode", {Num(-1)})), "");
    EXPECT_EQ(Text(Call("json_encode", {Num(99)})), "");
}

TEST_F(JsonTest, DecodeKeepsWhatIsNoObjectUnderDefault) {
    EXPECT_EQ((int32_t)Call("json_decode", {Num(5)}).v64, -1);
    RValue number = Call("json_decode", {Str("42")});
    EXPECT_EQ(N(Call("ds_map_find_value", {number, Str("default")})), 42);
    RValue prose = Call("json_decode", {Str("not json")});
    EXPECT_EQ(Text(Call("ds_map_find_value", {prose, Str("default")})), "not json");
    RValue deep = Call("json_decode", {Str(std::string(5000, '[').c_str())});
    EXPECT_EQ(Text(Call("ds_map_find_value", {deep, Str("default")})).size(), 5000u);

    RValue m = Call("json_decode", {Str("{\"big\":3000000000,\"n\":null,\"l\":[null,true]}")});
    EXPECT_EQ(N(Call("ds_map_find_value", {m, Str("big")})), 2147483647);
    RValue n = Call("ds_map_find_value", {m, Str("n")});
    EXPECT_EQ(n.Kind(), (uint32_t)VALUE_PTR);
    EXPECT_EQ(n.ptr, nullptr);
    RValue l = Call("ds_map_find_value", {m, Str("l")});
    EXPECT_TRUE(IsUndefined(Call("ds_list_find_value", {l, Num(0)})));
    EXPECT_EQ(N(Call("ds_list_find_value", {l, Num(1)})), 1);
}

TEST_F(JsonTest, CyclesAndDeepValuesEndInNull) {
    RValue a = Items({Num(1)});
    RValue_StoreArrayElement(&a, &a, nullptr, 1);
    EXPECT_EQ(Stringify(a), "[1.0,null]");

    RValue s = Struct({{"v", Num(1)}});
    s.pObj->SetMemberValue("self", &s, 7);
    EXPECT_EQ(Stringify(s), "{\"v\":1.0,\"self\":null}");

    // Nested far deeper than any JSON text may be: cut, never a stack overflow.
    RValue deep = Items({});
    for (int i = 0; i < 2000; ++i) deep = Items({deep});
    std::string text = Stringify(deep);
    EXPECT_NE(text.find("null"), std::string::npos);
    EXPECT_LT(text.size(), 1000u);
}

TEST_F(JsonTest, OtherKindsPrintByTheirRules) {
    RValue ref;
    Ds_SetReference(&ref, DS_KIND_MAP, 12);
    RValue nothing;
    nothing.ptr = nullptr;
    nothing.kind = VALUE_PTR;
    RValue one32;
    one32.v64 = 0;
    one32.v32 = 1;
    one32.kind = VALUE_INT32;
    RValue nanFlag = RValue(true);
    nanFlag.val = std::nan("");
    struct Case {
        RValue value;
        const char* text;
    } cases[] = {
        {ref, "12"}, {nothing, "null"}, {Undef(), "null"}, {nanFlag, "true"}, {RValue(false), "false"},
        {Num(2.5), "2.5"}, {RValue(int64_t(2147483647)), "2147483647.0"}, {Str("a\"b"), "\"a\\\"b\""},
        // A real is a JSON double even when whole; the integer kinds print as integers.
        {Num(1), "1.0"}, {Num(-3), "-3.0"}, {Num(0), "0.0"}, {Num(1e20), "1e+20"},
        {one32, "1"}, {RValue(int64_t(7)), "7"},
    };
    for (Case& c : cases) EXPECT_EQ(Stringify(c.value), c.text);
    EXPECT_EQ(Text(Call("json_stringify", {Items({Num(1)}), RValue(true)})), "[\n  1.0\n]");
}

}  // namespace
