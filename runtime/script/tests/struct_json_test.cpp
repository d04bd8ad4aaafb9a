/*
 * Turns script objects into json-c trees and checks which members come through: own ones,
 * inherited ones, computed ones, and a reference back to the object itself. The trees are
 * inspected key by key or compared as plain text.
 */
#include <string>

#include <gtest/gtest.h>
#include <json-c/json.h>

#include "runtime/core/js_object.h"
#include "runtime/core/tests/js_fixture.h"
#include "runtime/script/struct_json.h"

namespace {

// Takes over the caller's reference: the characters belong to the tree, so they are copied before
// the put releases it.
std::string Json(json_object* json) {
    std::string text = json_object_to_json_string_ext(json, JSON_C_TO_STRING_PLAIN);
    json_object_put(json);
    return text;
}

void GetSeven(RValue& result, CInstance*, CInstance*, int, RValue*) { result = 7.0; }
void Noop(RValue&, CInstance*, CInstance*, int, RValue*) {}

TEST(StructJson, MembersAlongTheChainWithAccessorsReadAndCyclesCut) {
    JSObjectScope scope;
    RValue base = NewOrdinary(), object = NewOrdinary();
    object.pObj->SetPrototype(base.pObj);
    object.pObj->SetMemberReal("n", 2, 7);
    // If the prototype were walked last and overwrote, n would read 99 instead of 2.
    base.pObj->SetMemberReal("n", 99, 7);  // the nearer member wins
    base.pObj->SetMemberString("inherited", "yes", 7);
    RValue getter = NewAccessor(GetSeven, nullptr);
    object.pObj->SetMemberValue("computed", &getter, 7);
    object.pObj->SetMemberObject("method", JS_NewNativeFunction(Noop, 0, false), 7);
    object.pObj->SetMemberObject("self", object.pObj, 7);
    RValue gone;
    object.pObj->SetMemberValue("gone", &gone, 7);  // unset

    json_object* json = Struct_ToJsonObject(object.pObj);
    json_object* field = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(json, "n", &field));
    EXPECT_EQ(json_object_get_int(field), 2);
    ASSERT_TRUE(json_object_object_get_ex(json, "computed", &field));
    EXPECT_EQ(json_object_get_int(field), 7);
    ASSERT_TRUE(json_object_object_get_ex(json, "inherited", &field));
    EXPECT_STREQ(json_object_get_string(field), "yes");
    ASSERT_TRUE(json_object_object_get_ex(json, "self", &field));
    // The key is there but its value is a null pointer, json-c's form of JSON null: the cycle is
    // cut and the member stays visible.
    EXPECT_EQ(field, nullptr);
    // With a null output pointer the lookup only tests for the key, so functions and unset members
    // are left out entirely, not written as null.
    EXPECT_FALSE(json_object_object_get_ex(json, "method", nullptr));
    EXPECT_FALSE(json_object_object_get_ex(json, "gone", nullptr));
    EXPECT_FALSE(json_object_object_get_ex(json, "toString", nullptr));
    json_object_put(json);

    RValue inner = NewOrdinary();
    inner.pObj->SetMemberBool("ok", true, 7);
    RValue outer = NewOrdinary();
    outer.pObj->SetMemberValue("inner", &inner, 7);
    EXPECT_EQ(Json(Struct_ToJsonObject(outer.pObj)), "{\"inner\":{\"ok\":true}}");
}

}  // namespace
