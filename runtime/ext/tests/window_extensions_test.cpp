// The window-command and window-close extensions the runtime serves itself,
// bound and called as a game's definitions bind and call them: a close is
// taken by a hook of the close command before the capture, each is reported
// once, and with neither the close is left to end the program.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/window_messages.h"
#include "runtime/core/value.h"
#include "runtime/ext/extension.h"
#include "runtime/ext/external_functions.h"
#include "runtime/ext/window_extensions.h"
#include "runtime/window/window_commands.h"

namespace {

class WindowExtensionsTest : public ::testing::Test {
protected:
    void SetUp() override { Extension_Install(); }
    void TearDown() override {
        DLL_Reset();
        Extension_Reset();
        WindowCommand_Reset();
    }

    // A raw window-command function called with a record of a handle and a
    // command (or the command alone for the check).
    double Command(const char* function, int32_t command, bool withHandle = true) {
        const int32_t kinds[2] = {1, 0};
        const int32_t index = DLL_Define(kWindowCommandLibrary, function, 0, 2, kinds, false);
        EXPECT_GE(index, 0) << function;
        unsigned char record[12] = {0xAA, 0xBB, 0xCC, 0xDD, 0, 0, 0, 0};
        std::memcpy(record + (withHandle ? 8 : 0), &command, 4);
        RValue args[2];
        args[0].ptr = record;
        args[0].flags = 0;
        args[0].kind = VALUE_PTR;
        args[1] = double(withHandle ? 12 : 4);
        RValue result;
        DLL_Call(nullptr, nullptr, index, 2, args, &result);
        return double(result);
    }
    double Check() { return Command("window_command_check_raw", int32_t(SC_CLOSE), false); }

    double Close(const char* function, std::vector<RValue> args, std::vector<int32_t> kinds) {
        const int32_t index = DLL_Define(kWindowCloseLibrary, function, 0, int32_t(kinds.size()), kinds.data(), false);
        EXPECT_GE(index, 0) << function;
        RValue result;
        DLL_Call(nullptr, nullptr, index, int32_t(args.size()), args.data(), &result);
        return double(result);
    }
};

TEST_F(WindowExtensionsTest, AHookedCloseIsTakenAndReportedByOneCheckOnly) {
    EXPECT_FALSE(WindowCommand_TakeClose());
    EXPECT_EQ(Command("window_command_hook_raw", int32_t(SC_CLOSE)), 1);
    EXPECT_EQ(Command("window_command_hook_raw", int32_t(SC_CLOSE)), 1);  // hooked again: no harm
    EXPECT_EQ(Check(), 0);
    // Two closes before the check count as one.
    EXPECT_TRUE(WindowCommand_TakeClose());
    EXPECT_TRUE(WindowCommand_TakeClose());
    EXPECT_EQ(Check(), 1);
    EXPECT_EQ(Check(), 0);
    // A close pending when the command is unhooked is dropped with the hook.
    EXPECT_TRUE(WindowCommand_TakeClose());
    EXPECT_EQ(Command("window_command_unhook_raw", int32_t(SC_CLOSE)), 1);
    EXPECT_EQ(Check(), 0);
    EXPECT_FALSE(WindowCommand_TakeClose());
}

TEST_F(WindowExtensionsTest, TheCaptureTakesACloseOnlyWhereNoHookDoes) {
    EXPECT_EQ(Close("ex_patch_window_close_capture_n", {RValue(1.0)}, {0}), 1);
    EXPECT_TRUE(WindowCommand_TakeClose());
    EXPECT_EQ(Close("ex_patch_window_close_event_n", {}, {}), 1);
    EXPECT_EQ(Close("ex_patch_window_close_event_n", {}, {}), 0);
    // With the close command hooked too, the hook's check reports it, not the capture.
    Command("window_command_hook_raw", int32_t(SC_CLOSE));
    EXPECT_TRUE(WindowCommand_TakeClose());
    EXPECT_EQ(Close("ex_patch_window_close_event_n", {}, {}), 0);
    EXPECT_EQ(Check(), 1);
    Command("window_command_unhook_raw", int32_t(SC_CLOSE));
    // Capture off (an undefined flag reads as off): the close ends the program again.
    RValue undefined;
    undefined.SetUndefined();
    Close("ex_patch_window_close_capture_n", {undefined}, {0});
    EXPECT_FALSE(WindowCommand_TakeClose());
}

// A short record is not read past its size; a name the runtime does not
// serve binds to nothing, and the library stays offered after a reset.
TEST_F(WindowExtensionsTest, RecordsAreReadWithinTheirSizeAndUnknownNamesDoNotBind) {
    const int32_t kinds[2] = {1, 0};
    const int32_t hook = DLL_Define(kWindowCommandLibrary, "window_command_hook_raw", 0, 2, kinds, false);
    unsigned char record[12] = {};
    const int32_t close = int32_t(SC_CLOSE);
    std::memcpy(record + 8, &close, 4);
    RValue args[2];
    args[0].ptr = record;
    args[0].flags = 0;
    args[0].kind = VALUE_PTR;
    args[1] = 11.0;
    RValue result;
    DLL_Call(nullptr, nullptr, hook, 2, args, &result);
    EXPECT_EQ(double(result), 0);
    EXPECT_FALSE(WindowCommand_IsHooked(close));
    EXPECT_EQ(DLL_Define(kWindowCommandLibrary, "window_command_nothing_raw", 0, 2, kinds, false), -1);
    DLL_Reset();
    EXPECT_GE(DLL_Define(kWindowCloseLibrary, "ex_patch_window_close_event_n", 0, 0, nullptr, false), 0);
}

}  // namespace
