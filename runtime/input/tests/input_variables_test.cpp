// The input's builtin variables as the input binds them, over the real input
// state.
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "runtime/core/value.h"
#include "runtime/input/input_variables.h"
#include "runtime/input/tests/input_test_support.h"
#include "runtime/script/builtin_variable.h"

namespace {

class InputVariables : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        Variable_BuiltIn_Init();
        InputVariables_Bind();
    }
    void TearDown() override {
        Variable_BuiltIn_ForgetBindings();
        Variable_BuiltIn_Clear();
        InputTest::TearDown();
    }

    RValue Read(const char* name) {
        RValue result;
        EXPECT_TRUE(Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find(name), INT_MIN, &result)) << name;
        return result;
    }
    void Write(const char* name, RValue value) {
        EXPECT_TRUE(Variable_BuiltIn_Set(nullptr, Variable_BuiltIn_Find(name), INT_MIN, &value)) << name;
    }
    static RValue Text(const char* text) {
        RValue value;
        RValue_SetString(&value, text);
        return value;
    }
};

TEST_F(InputVariables, WritesKeepTheirRanges) {
    struct Row {
        const char* name;
        double value;
        int32_t (*read)();
        int32_t expected;
    } rows[] = {
        {"keyboard_key", 300, IO_GetCurrentKey, 0},
        {"keyboard_key", -1, IO_GetCurrentKey, 0},
        {"keyboard_key", 65, IO_GetCurrentKey, 65},
        {"mouse_button", 6, [] { return IO_GetMouseButton(0); }, 0},
        {"mouse_button", 0, [] { return IO_GetMouseButton(0); }, 0},
        {"mouse_button", 2.4, [] { return IO_GetMouseButton(0); }, 2},
    };
    for (const Row& row : rows) {
        Write(row.name, RValue(row.value));
        EXPECT_EQ(row.read(), row.expected) << row.name << " " << row.value;
        EXPECT_EQ(Read(row.name).val, row.expected) << row.name << " " << row.value;
    }
    Write("keyboard_lastchar", Text("\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(IO_GetLastChar(), -61);
    Write("keyboard_string", Text("abc"));
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "abc");
    Write("keyboard_string", RValue(1.0));
    EXPECT_EQ(std::string(Read("keyboard_string").CStrOrEmpty()), "");
}

TEST_F(InputVariables, TheLastCharacterReadsAsUtf8) {
    IO_OnChar(0xE9);
    Frame();
    EXPECT_EQ(std::string(Read("keyboard_lastchar").CStrOrEmpty()), "\xC3\xA9");
    IO_OnChar('k');
    Frame();
    EXPECT_EQ(std::string(Read("keyboard_lastchar").CStrOrEmpty()), "k");
}

}  // namespace
