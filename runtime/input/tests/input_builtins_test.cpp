/*
 * Runs the keyboard and mouse builtins against the real input state. A test feeds the message
 * handlers, lets Frame carry the messages into the frame copy and then calls the builtins as a
 * script would, with RValue arguments and results. Where a builtin needs the window or the system
 * keyboard, the test puts a fake into g_InputBuiltinServices.
 */
#include "runtime/core/value.h"
#include "runtime/input/tests/input_test_support.h"

namespace {

// Calls a builtin with one argument and no instances, and reads its result as a number. Calls made
// only for their effect ignore the return value.
double Call(TRoutine routine, double argument) {
    RValue result;
    RValue arg(argument);
    routine(result, nullptr, nullptr, 1, &arg);
    return RValue_ToReal(&result);
}

}  // namespace

using InputBuiltinsTest = InputTest;

// Key 0 asks for no key and key 1 for any key, so the two answer opposite ways. Keys outside the
// table, 300 and -5, answer 0 even when idle.
TEST_F(InputBuiltinsTest, KeyboardChecksWithNoKeyAndAnyKey) {
    struct Case {
        TRoutine routine;
        double key;
        double idle, afterPress, held;
    } cases[] = {
        {F_KeyboardCheck, 0, 1, 0, 0},         {F_KeyboardCheck, 1, 0, 1, 1},
        {F_KeyboardCheck, 65, 0, 1, 1},        {F_KeyboardCheck, 300, 0, 0, 0},
        {F_KeyboardCheck, -5, 0, 0, 0},        {F_KeyboardCheckPressed, 65, 0, 1, 0},
        {F_KeyboardCheckPressed, 0, 1, 0, 1},  {F_KeyboardCheckPressed, 300, 0, 0, 0},
        {F_KeyboardCheckReleased, 1, 0, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Call(c.routine, c.key), c.idle) << "idle " << c.key;
    IO_OnKeyDown(65, false);
    Frame();
    for (const Case& c : cases) EXPECT_EQ(Call(c.routine, c.key), c.afterPress) << "pressed " << c.key;
    // No message arrives before this frame, so key 65 stays held but its press edge is gone:
    // pressed turns to 0 for key 65 and back to 1 for key 0.
    Frame();
    for (const Case& c : cases) EXPECT_EQ(Call(c.routine, c.key), c.held) << "held " << c.key;
    EXPECT_TRUE(Fast_KeyboardCheck(65));
    EXPECT_FALSE(Fast_KeyboardCheck(0));
    // As an unsigned number -5 becomes 4294967291, far past the table.
    EXPECT_FALSE(Fast_KeyboardCheck(uint32_t(-5)));
}

// Button -1 asks for any button and 0 for none. With button 3 held, 1 still answers 0, and 6 lies
// past the five buttons.
TEST_F(InputBuiltinsTest, MouseChecksWithAnyAndNone) {
    struct Case {
        double button;
        double idle, held;
    } cases[] = {{-1, 0, 1}, {0, 1, 0}, {1, 0, 0}, {3, 0, 1}, {6, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(Call(F_MouseCheckButton, c.button), c.idle) << c.button;
    IO_OnMouseDown(3, 0, 0);
    Frame();
    for (const Case& c : cases) EXPECT_EQ(Call(F_MouseCheckButton, c.button), c.held) << c.button;
    EXPECT_EQ(Call(F_MouseCheckButtonPressed, 3), 1);
    RValue r;
    // Devices run from 0 to 9, so 10 is the first one outside.
    Mouse_CheckButton(r, 3, 10);
    EXPECT_EQ(RValue_ToReal(&r), 0) << "device beyond the table";
}

TEST_F(InputBuiltinsTest, ClearsAndMapsThroughTheBuiltins) {
    // Static, because the service entries are plain function pointers and a lambda put there
    // cannot capture a local.
    static int pumps = 0;
    g_InputBuiltinServices.pumpMessages = [] { ++pumps; };
    // Key 65 is mapped to 37 before it goes down, so the press is stored under 37 alone and 65
    // itself reads as up.
    RValue map[2] = {RValue(65.0), RValue(37.0)};
    RValue result;
    F_KeyboardSetMap(result, nullptr, nullptr, 2, map);
    EXPECT_EQ(Call(F_KeyboardGetMap, 65), 37);
    IO_OnKeyDown(65, false);
    Frame();
    EXPECT_EQ(Call(F_KeyboardCheck, 37), 1);
    EXPECT_EQ(Call(F_KeyboardCheck, 65), 0);
    F_KeyboardUnsetMap(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(Call(F_KeyboardGetMap, 65), 65);

    // io_clear mid-frame: the key reads as up for the rest of the frame, and
    // auto-repeat does not bring it back.
    F_IoClear(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(Call(F_KeyboardCheck, 37), 0);
    IO_OnKeyDown(65, true);
    Frame();
    EXPECT_EQ(Call(F_KeyboardCheckPressed, 37), 0);

    IO_OnMouseDown(1, 0, 0);
    IO_OnMouseDown(2, 0, 0);
    Frame();
    // Button -1 clears every button of the device at once, here both 1 and 2.
    Call(F_MouseClear, -1);
    EXPECT_EQ(Call(F_MouseCheckButton, -1), 0);
    EXPECT_EQ(pumps, 2);

    static bool down[256];
    g_InputBuiltinServices.keyDownNow = [](int32_t k) { return k >= 0 && k < 256 && down[k]; };
    // Asked for by number, key 5 still answers 1; only the any-key question passes over it. Key 8
    // is the first that counts there.
    down[5] = down[255] = true;
    EXPECT_EQ(Call(F_KeyboardCheckDirect, 1), 0) << "keys 0-7 and 255 are not any key";
    down[8] = true;
    EXPECT_EQ(Call(F_KeyboardCheckDirect, 1), 1);
    EXPECT_EQ(Call(F_KeyboardCheckDirect, 5), 1);
}

TEST_F(InputBuiltinsTest, NumLockIsToggledOnlyWhenItDiffers) {
    static bool on = false;
    static int presses = 0;
    g_InputBuiltinServices.numLockOn = [] { return on; };
    g_InputBuiltinServices.synthesizeKey = [](int32_t key, bool up) {
        // The fake toggles on the release of key 0x90, so one press and release counts once.
        // Asking for the state it already has must send no key, since a key sent would flip it the
        // wrong way.
        if (key == 0x90 && up) {
            ++presses;
            on = !on;
        }
    };
    Call(F_KeyboardSetNumlock, 0);
    EXPECT_EQ(presses, 0);
    Call(F_KeyboardSetNumlock, 1);
    EXPECT_EQ(presses, 1);
    RValue result;
    F_KeyboardGetNumlock(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(RValue_ToReal(&result), 1);
}
