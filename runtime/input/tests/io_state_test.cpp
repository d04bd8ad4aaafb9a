#include <iterator>
#include <string>

#include "runtime/input/tests/input_test_support.h"

namespace {

struct KeyEdges {
    bool held, pressed, released;
};
KeyEdges Edges(int32_t key) {
    return {IO_KeyCheck(key), IO_KeyPressedCheck(key), IO_KeyReleasedCheck(key)};
}
void ExpectEdges(int32_t key, KeyEdges want, const char* when) {
    KeyEdges got = Edges(key);
    EXPECT_EQ(got.held, want.held) << when;
    EXPECT_EQ(got.pressed, want.pressed) << when;
    EXPECT_EQ(got.released, want.released) << when;
}

}  // namespace

using IoStateTest = InputTest;

TEST_F(IoStateTest, KeyEdgesLastOneFrameAndSurviveAQuickTap) {
    IO_OnKeyDown(65, false);
    IO_OnKeyUp(65);
    Frame();
    ExpectEdges(65, {false, true, true}, "down and up between two frames");
    Frame();
    ExpectEdges(65, {false, false, false}, "edges live one frame");

    IO_OnKeyDown(66, false);
    Frame();
    ExpectEdges(66, {true, true, false}, "first frame");
    IO_OnKeyDown(66, true);  // auto-repeat
    Frame();
    ExpectEdges(66, {true, false, false}, "repeat keeps held, no new press");
    IO_OnKeyUp(66);
    Frame();
    ExpectEdges(66, {false, false, true}, "released");
}

TEST_F(IoStateTest, CurrentKeyFallsBackToTheKeyStillHeld) {
    struct Step {
        bool down;
        int32_t key;
        int32_t current;
    } steps[] = {
        {true, 65, 65}, {true, 66, 66}, {false, 66, 65}, {false, 65, 0},  // A, B, up B, up A
        {true, 65, 65}, {true, 66, 66}, {false, 65, 66}, {false, 66, 0},  // A, B, up A, up B
    };
    for (const Step& s : steps) {
        if (s.down)
            IO_OnKeyDown(s.key, false);
        else
            IO_OnKeyUp(s.key);
        Frame();
        EXPECT_EQ(IO_GetCurrentKey(), s.current) << (s.down ? "down " : "up ") << s.key;
    }
    EXPECT_EQ(IO_GetLastKey(), 66) << "a key-up leaves the last key";
}

TEST_F(IoStateTest, TypedTextFollowsCharactersAndSetsFromUtf8) {
    for (uint32_t c : {8u, uint32_t('h'), uint32_t('i'), 13u, 9u}) IO_OnChar(c);
    Frame();
    EXPECT_STREQ(IO_GetKeyboardString(), "hi")
        << "backspace on empty does nothing, Enter and Tab do not enter";
    EXPECT_EQ(IO_GetLastChar(), 9);

    IO_SetKeyboardString("caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_STREQ(IO_GetKeyboardString(), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(g_IOTypedLength, 6);
    IO_OnChar('x');
    Frame();
    EXPECT_STREQ(IO_GetKeyboardString(),
                 "caf\xC3\xA9 \xE2\x82\xAC"
                 "x")
        << "typing continues a set text";

    IO_SetKeyboardString(std::string(2000, 'z').c_str());
    EXPECT_EQ(std::string(IO_GetKeyboardString()), std::string(1024, 'z'));
    IO_SetKeyboardString(nullptr);
    EXPECT_STREQ(IO_GetKeyboardString(), "");

    // A surrogate pair arrives as two characters, each encoded on its own.
    IO_OnChar(0xD83D);
    IO_OnChar(0xDE00);
    Frame();
    EXPECT_EQ(std::string(IO_GetKeyboardString()).size(), 6u);
}

TEST_F(IoStateTest, TypedTextRestartsFromItsLastCharacterWhenFull) {
    for (int i = 0; i < 1023; ++i) IO_OnChar('a' + uint32_t(i % 26));
    EXPECT_EQ(g_IOTypedLength, 1023);
    IO_OnChar('Q');
    Frame();
    char last = char('a' + 1022 % 26);
    EXPECT_EQ(std::string(IO_GetKeyboardString()), std::string(1, last) + "Q");
    EXPECT_EQ(g_IOTypedLength, 2);
}

TEST_F(IoStateTest, MouseButtonsAndWheel) {
    IO_OnMouseDown(1, 10, 20);
    IO_OnMouseUp(1, 10, 20);
    IO_OnWheelUp();
    IO_OnWheelUp();
    Frame();
    EXPECT_TRUE(IO_DeviceReleasedCheck(1, 0));
    EXPECT_TRUE(IO_DevicePressedCheck(1, 0)) << "a click within one frame keeps its press, as a key does";
    EXPECT_FALSE(IO_DeviceButtonCheck(1, 0));
    EXPECT_TRUE(IO_WheelUp(0));
    EXPECT_FALSE(IO_WheelDown(0));
    EXPECT_EQ(IO_GetMouseLastButton(0), 1);
    EXPECT_EQ(IO_GetMouseButton(0), 0);
    Frame();
    EXPECT_FALSE(IO_WheelUp(0)) << "the wheel is a flag of one frame";

    IO_OnMouseDown(2, 0, 0);
    Frame();
    EXPECT_TRUE(IO_DeviceButtonCheck(2, 0));
    EXPECT_TRUE(IO_DevicePressedCheck(2, 0));
    IO_SetMouseButton(0, 0);
    EXPECT_EQ(IO_GetMouseButton(0), 2) << "0 cannot be set";
    IO_SetMouseButton(3, 0);
    EXPECT_EQ(IO_GetMouseButton(0), 3);
    Frame();
    EXPECT_EQ(IO_GetMouseButton(0), 2) << "the merge brings back the message value";

    for (int32_t bad : {0, 6, -1}) EXPECT_FALSE(IO_DeviceButtonCheck(bad, 0)) << bad;
    EXPECT_FALSE(IO_DeviceButtonCheck(2, 10));
}

TEST_F(IoStateTest, AFramesPressIsReadWhereTheButtonWentDown) {
    IO_OnMouseMove(100, 50);
    IO_OnMouseDown(1, 100, 50);
    IO_OnMouseUp(1, 100, 50);
    IO_OnMouseMove(300, 200);
    Frame();
    EXPECT_EQ(g_IOFrame.mouseX, 100);
    EXPECT_EQ(g_IOFrame.mouseY, 50);
    Frame();
    EXPECT_EQ(g_IOFrame.mouseX, 300) << "the next frame follows the pointer again";
    EXPECT_EQ(g_IOFrame.mouseY, 200);
}

TEST_F(IoStateTest, TheFramesOrderKeepsKeysCharactersAndPressesAsTheyCame) {
    IO_OnKeyDown(73, false);
    IO_OnChar('I');
    IO_OnKeyUp(73);
    IO_OnKeyDown(13, false);
    IO_OnKeyUp(13);
    IO_OnKeyDown(17, false);
    IO_OnKeyDown(90, false);
    IO_OnKeyUp(90);
    IO_OnKeyUp(17);
    IO_OnMouseDown(1, 5, 6);
    IO_OnKeyDown(13, false);
    IO_OnKeyUp(13);
    Frame();
    struct Want {
        IOInputKind kind;
        int32_t value;
        uint8_t modifiers;
    };
    const Want want[] = {{IOInputKind::Key, 73, 0},
                         {IOInputKind::Character, 'I', 0},
                         {IOInputKind::Key, 13, 0},
                         {IOInputKind::Key, 17, 0},
                         {IOInputKind::Key, 90, IO_ORDER_CONTROL},
                         {IOInputKind::MousePress, 1, 0},
                         {IOInputKind::Key, 13, 0}};
    ASSERT_EQ(g_IOFrameOrder.count, int32_t(std::size(want)));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(g_IOFrameOrder.entries[i].kind, want[i].kind) << i;
        EXPECT_EQ(g_IOFrameOrder.entries[i].value, want[i].value) << i;
        EXPECT_EQ(g_IOFrameOrder.entries[i].modifiers, want[i].modifiers) << i;
    }
    Frame();
    EXPECT_EQ(g_IOFrameOrder.count, 0) << "the order lives one frame";
}

// A long frame of fast typing: a thousand keys, each down, its character and
// up, all between two merges. Every one reaches the frame's order.
TEST_F(IoStateTest, TheFramesOrderKeepsEveryKeyOfALongFrame) {
    constexpr int kKeys = 1000;
    auto keyOf = [](int i) { return i % 7 == 6 ? 13 : 65 + i % 26; };
    for (int i = 0; i < kKeys; ++i) {
        IO_OnKeyDown(keyOf(i), false);
        if (keyOf(i) != 13) IO_OnChar(uint32_t('a' + i % 26));
        IO_OnKeyUp(keyOf(i));
    }
    Frame();
    int at = 0;
    for (int i = 0; i < kKeys; ++i) {
        ASSERT_LT(at, g_IOFrameOrder.count) << "key " << i << " is missing";
        EXPECT_EQ(g_IOFrameOrder.entries[size_t(at)].kind, IOInputKind::Key) << i;
        EXPECT_EQ(g_IOFrameOrder.entries[size_t(at)].value, keyOf(i)) << i;
        ++at;
        if (keyOf(i) == 13) continue;
        ASSERT_LT(at, g_IOFrameOrder.count) << "the character of key " << i << " is missing";
        EXPECT_EQ(g_IOFrameOrder.entries[size_t(at)].kind, IOInputKind::Character) << i;
        EXPECT_EQ(g_IOFrameOrder.entries[size_t(at)].value, 'a' + i % 26) << i;
        ++at;
    }
    EXPECT_EQ(g_IOFrameOrder.count, at);
    Frame();
    EXPECT_EQ(g_IOFrameOrder.count, 0) << "the order lives one frame";
}

TEST_F(IoStateTest, TouchDevicesFollowTheirContactBits) {
    IO_OnPointer(3, 40, 50, true);
    Frame();
    EXPECT_TRUE(IO_DevicePressedCheck(1, 3));
    EXPECT_TRUE(IO_DeviceButtonCheck(1, 3));
    EXPECT_EQ(g_IOFrame.deviceX[3], 40);
    Frame();
    EXPECT_FALSE(IO_DevicePressedCheck(1, 3));
    EXPECT_TRUE(IO_DeviceButtonCheck(1, 3));
    IO_OnPointer(3, 41, 50, false);
    Frame();
    EXPECT_TRUE(IO_DeviceReleasedCheck(1, 3));
    EXPECT_FALSE(IO_DeviceButtonCheck(1, 3));
}

TEST_F(IoStateTest, SettersOfTheBuiltinVariables) {
    IO_OnKeyDown(65, false);
    Frame();
    IO_SetLastKey(70);
    EXPECT_EQ(IO_GetLastKey(), 70);
    EXPECT_EQ(IO_GetCurrentKey(), 65) << "the frame copy keeps the key until the next merge";
    Frame();
    EXPECT_EQ(IO_GetCurrentKey(), 0);
    EXPECT_EQ(IO_GetLastKey(), 70);

    IO_SetCurrentKey(300);
    EXPECT_EQ(IO_GetCurrentKey(), 0);
    IO_SetLastChar(200);
    EXPECT_EQ(IO_GetLastChar(), -56);
}

TEST_F(IoStateTest, KeyMapSendsKeysElsewhere) {
    IO_KeyMapSet(65, 37);
    IO_KeyMapSet(66, 400);
    EXPECT_EQ(IO_KeyMapGet(65), 37);
    EXPECT_EQ(IO_KeyMapGet(300), 300);
    IO_OnKeyDown(65, false);
    IO_OnKeyDown(66, false);
    Frame();
    EXPECT_TRUE(IO_KeyCheck(37));
    EXPECT_FALSE(IO_KeyCheck(65));
    EXPECT_EQ(IO_GetCurrentKey(), 37) << "a key mapped beyond the table is ignored";
    IO_KeyMapReset();
    EXPECT_EQ(IO_KeyMapGet(65), 65);
}

TEST_F(IoStateTest, FocusChangeReleasesKeysButKeepsTheText) {
    IO_OnChar('a');
    IO_OnKeyDown(65, false);
    IO_OnMouseDown(1, 0, 0);
    Frame();
    IO_OnActivateApp();
    Frame();
    EXPECT_FALSE(IO_KeyCheck(65));
    EXPECT_EQ(IO_GetLastKey(), 0);
    EXPECT_FALSE(IO_DeviceButtonCheck(1, 0));
    EXPECT_STREQ(IO_GetKeyboardString(), "a");

    IO_Clear();
    EXPECT_STREQ(IO_GetKeyboardString(), "");
}

TEST_F(IoStateTest, MouseDeltaAndRelativeMode) {
    IO_OnMouseMove(100, 50);
    Frame();
    IO_OnMouseMove(110, 45);
    Frame();
    EXPECT_EQ(g_IOFrame.mouseDeltaX, 10);
    EXPECT_EQ(g_IOFrame.mouseDeltaY, -5);

    static int32_t warpedX, warpedY;
    g_InputServices.relativeMouse = [] { return true; };
    g_InputServices.clientSize = [](int32_t* w, int32_t* h) {
        *w = 201;
        *h = 100;
        return true;
    };
    g_InputServices.setMousePosition = [](int32_t x, int32_t y) {
        warpedX = x;
        warpedY = y;
    };
    g_IOFrame.lockSkipFrames = 2;
    for (int i = 0; i < 2; ++i) {
        Frame();
        EXPECT_EQ(g_IOFrame.mouseDeltaX, 0) << i;
        EXPECT_EQ(g_IOFrame.mouseDeltaY, 0) << i;
    }
    Frame();
    EXPECT_EQ(g_IOFrame.mouseDeltaX, 10) << "from the centre (100, 50)";
    EXPECT_EQ(g_IOFrame.mouseDeltaY, -5);
    EXPECT_EQ(warpedX, 100);
    EXPECT_EQ(warpedY, 50);
}

TEST_F(IoStateTest, ShiftSidesAreReadFromTheKeyboard) {
    static bool leftDown;
    g_InputServices.keyDown = [](int32_t key) { return key == 160 && leftDown; };
    leftDown = true;
    IO_OnKeyDown(16, false);
    Frame();
    EXPECT_TRUE(IO_KeyCheck(160));
    EXPECT_TRUE(IO_KeyPressedCheck(160));
    EXPECT_FALSE(IO_KeyCheck(161));
    Frame();
    EXPECT_FALSE(IO_KeyPressedCheck(160));
    leftDown = false;
    IO_OnKeyUp(16);
    Frame();
    EXPECT_FALSE(IO_KeyCheck(160));
    EXPECT_TRUE(IO_KeyReleasedCheck(160));
}

TEST_F(IoStateTest, WindowInputReachesTheState) {
    IO_InstallWindowInput();
    WindowInput& in = WindowInput_Get();
    in.KeyDown(90, 0, false);
    in.Character('z');
    in.SetDevicePosition(0, 7, 8);
    in.WheelDown(0, 0);
    Frame();
    EXPECT_TRUE(IO_KeyPressedCheck(90));
    EXPECT_STREQ(IO_GetKeyboardString(), "z");
    EXPECT_EQ(in.DeviceX(0), 7);
    EXPECT_EQ(in.DeviceY(0), 8);
    EXPECT_TRUE(IO_WheelDown(0));
    in.ClearKeysAndMouse0();
    Frame();
    EXPECT_FALSE(IO_KeyCheck(90));
}
