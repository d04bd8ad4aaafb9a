/*
 * Checks the exception object built from a message, a long message, a script name, a line and a
 * stack. Create fills an RValue, and the tests then read the members back by name, look at the
 * prototype that marks the object, and print it as text. The second test covers null texts, an
 * empty stack and a plain object that must not pass as an exception.
 */
#include "runtime/script/exception_value.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/core/array.h"
#include "runtime/core/js_convert.h"
#include "runtime/core/tests/js_fixture.h"

namespace {

std::string MemberText(QVObjectBase* object, const char* name) {
    RValue* member = object->FindMemberByName(name);
    if (!member || (member->kind & KIND_MASK) != VALUE_STRING) return "<none>";
    return member->CStrOrEmpty();
}

TEST(ExceptionValue, MembersInOrderWithTheStackInnermostFirst) {
    JSObjectScope scope;
    const char* stack[] = {"kxl_Script_inner (line 4)", "kxl_Object_o_Step_0"};
    RValue value;
    QVKXLException_Create(&value, "msg", "long msg", "kxl_Script_inner", 4, stack, 2);
    ASSERT_TRUE(QVKXLException_Is(&value));
    QVObjectBase* object = value.pObj;
    EXPECT_EQ(MemberText(object, "message"), "msg");
    EXPECT_EQ(MemberText(object, "longMessage"), "long msg");
    EXPECT_EQ(MemberText(object, "script"), "kxl_Script_inner");
    EXPECT_EQ(object->FindMemberByName("line")->val, 4.0);
    RValue* trace = object->FindMemberByName("stacktrace");
    ASSERT_EQ(trace->kind & KIND_MASK, VALUE_ARRAY);
    // The length is asserted, not just expected, because the element reads below need both entries
    // to exist.
    ASSERT_EQ(Array_Length(trace->pArray), 2);
    EXPECT_STREQ(Array_ElementAt(trace->pArray, 0)->CStrOrEmpty(), "kxl_Script_inner (line 4)");
    EXPECT_STREQ(Array_ElementAt(trace->pArray, 1)->CStrOrEmpty(), "kxl_Object_o_Step_0");

    ASSERT_NE(object->m_pPrototype, nullptr);
    EXPECT_STREQ(object->m_pPrototype->m_className, "[[QVKXLException]]");
    // The class name sits on the prototype, and the chain ends there.
    EXPECT_EQ(object->m_pPrototype->m_pPrototype, nullptr);

    // Its text lists every member.
    RValue text;
    ASSERT_EQ(JS_ToString(&text, &value), 0);
    std::string printed = text.CStrOrEmpty();
    size_t at = 0;
    for (const char* name : {"message", "longMessage", "script", "line", "stacktrace"}) {
        // Each search starts where the previous name was found, so members printed out of order
        // fail. The search is case-sensitive, so "message" cannot match inside "longMessage".
        size_t found = printed.find(name, at);
        EXPECT_NE(found, std::string::npos) << name << " in " << printed;
        at = found == std::string::npos ? at : found;
    }
}

TEST(ExceptionValue, NullTextsAndNoStack) {
    JSObjectScope scope;
    RValue value;
    // The value already holds a string, so Create must also work on an RValue in use.
    RValue_SetString(&value, "old");
    // Null texts become empty strings and a null stack of length 0 an empty array; the members
    // exist either way, so readers need no null check for them.
    QVKXLException_Create(&value, nullptr, nullptr, nullptr, 0, nullptr, 0);
    ASSERT_TRUE(QVKXLException_Is(&value));
    RValue* message = value.pObj->FindMemberByName("message");
    EXPECT_EQ(message->kind & KIND_MASK, VALUE_STRING);
    EXPECT_STREQ(message->CStrOrEmpty(), "");
    RValue* trace = value.pObj->FindMemberByName("stacktrace");
    ASSERT_EQ(trace->kind & KIND_MASK, VALUE_ARRAY);
    EXPECT_EQ(Array_Length(trace->pArray), 0);
    RValue plain;
    JS_NewObject(&plain);
    // Being an object is not enough to count as an exception.
    EXPECT_FALSE(QVKXLException_Is(&plain));
}

}  // namespace
