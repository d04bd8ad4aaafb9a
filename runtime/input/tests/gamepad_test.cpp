// Pad records, mapping lines and the mapped values of a plain joystick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/error_report.h"
#include "runtime/input/gamepad.h"
#include "runtime/input/gamepad_backend.h"

namespace {

// Collects every debug line of a test. It is a global because the output sink is a plain function,
// which cannot reach the fixture.
std::string g_log;
void Capture(const char* text) {
    g_log += text;
}

// The mapping database, the debug sink and the pad slots outlive a single test, so the fixture
// empties or restores them around each one; otherwise a mapping loaded by one test could be found
// by the next.
class GamepadTest : public ::testing::Test {
protected:
    void SetUp() override {
        GamepadMapping_ClearDatabase();
        g_log.clear();
        m_sink = Debug_SetOutputSink(Capture);
    }
    void TearDown() override {
        Debug_SetOutputSink(m_sink);
        GamepadMapping_ClearDatabase();
        Gamepad_SetSlotCount(0);
    }
    DebugOutputSink m_sink = nullptr;
};

// The same GUID twice: as the sixteen bytes the lookup takes, and below as the text a mapping line
// starts with, two hex digits per byte in the same order (0x5e, 0x04 is "5e04").
const uint8_t kGuid[16] = {0x03, 0, 0, 0, 0x5e, 0x04, 0, 0, 0x8e, 0x02, 0, 0, 0, 0, 0, 0};
const char kGuidText[] = "030000005e0400008e02000000000000";

// The vectors are taken by value so that a case can write its pad state as braces; the raw
// pointers need to last only for this call. A list left out arrives with a count of 0, the case of
// a pad without that kind of input.
float Mapped(const GamepadMapping& m, int32_t input, std::vector<float> axes, std::vector<float> buttons = {},
             std::vector<int32_t> hats = {}) {
    return getMappedPadValueForMappingInput(m, input, axes.data(), int32_t(axes.size()), buttons.data(),
                                            int32_t(buttons.size()), hats.data(), int32_t(hats.size()));
}

// The entry numbers are fixed slots of the mapping: 0 is a, 2 is x, 12 is dpup, 16 is leftx and 25
// is righty. The text form lists them in that order after the platform, not in the order of the
// line, and leaves out the skipped fields and the ~ of righty.
TEST_F(GamepadTest, ParsesAMappingLineWithUnknownAndMalformedFields) {
    auto m = GamepadMapping_Parse("030000005E0400008E02000000000000,Pad One,a:b2,leftx:a0,crc:1f2e,hint:!SDL_X:=1,"
                                  "x:q3,righty:a4~,dpup:h0.1,platform:Windows,");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->guid, "030000005E0400008E02000000000000");
    EXPECT_EQ(m->name, "Pad One");
    EXPECT_EQ(m->platform, GAMEPAD_PLATFORM_WINDOWS);
    EXPECT_EQ(m->entries[0].kind, GAMEPAD_ENTRY_BUTTON);
    EXPECT_EQ(m->entries[0].index, 2);
    EXPECT_EQ(m->entries[16].kind, GAMEPAD_ENTRY_AXIS);
    EXPECT_EQ(m->entries[16].index, 0);
    EXPECT_EQ(m->entries[25].inputFlags, GAMEPAD_FLAG_INVERTED);
    EXPECT_EQ(m->entries[12].kind, GAMEPAD_ENTRY_HAT);
    EXPECT_EQ(m->entries[12].hatMask, 1);
    // Unknown keys are skipped; a value of an unknown source leaves its entry alone.
    EXPECT_EQ(m->entries[2].kind, GAMEPAD_ENTRY_NONE);
    EXPECT_NE(g_log.find("Unable to parse gamepad mapping value - q3"), std::string::npos);
    EXPECT_EQ(GamepadMapping_ToString(*m),
              "030000005E0400008E02000000000000,Pad One,platform:Windows,a:b2,dpup:h0.1,leftx:a0,righty:a4,");
}

// Five lines go in and three count: the comment and the line without a name do not. Old and New
// share GUID and platform, so only their order decides between them. The Windows line comes last
// of all and still loses, which shows that the platform is weighed before the age; the expected
// name holds for a Linux build.
TEST_F(GamepadTest, DatabaseSkipsCommentsLogsBadLinesAndPrefersTheNewestLine) {
    std::string text = std::string("# Linux\n") + kGuidText + ",Old,a:b0,platform:Linux\nno-name-here,\r\n" +
                       kGuidText + ",New,a:b5,platform:Linux\n" + kGuidText + ",Windows one,a:b9,platform:Windows\n";
    EXPECT_EQ(GamepadMapping_LoadDatabase(text.data(), text.size()), 3);
    EXPECT_NE(g_log.find("Unable to parse mapping string - no-name-here,"), std::string::npos);
    const GamepadMapping* found = GamepadMapping_Find(kGuid);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "New") << "the newest line of this platform wins";
    EXPECT_TRUE(found->ownedByDatabase);
}

TEST_F(GamepadTest, MappedValuesFollowHalvesHatsAndButtons) {
    auto m = GamepadMapping_Parse("g,n,leftx:-a3,a:b1,dpup:h0.1,lefty:+a1,righty:a2");
    ASSERT_TRUE(m);
    // The input is the number of a mapping entry: 0 is a, 12 dpup, 16 leftx, 19 lefty and 25
    // righty. For the "+" half of lefty, 0.25 gives 0.25 * 2 - 1 = -0.5.
    struct Case {
        int32_t input;
        std::vector<float> axes;
        std::vector<int32_t> hats;
        float expected;
    } cases[] = {
        {16, {0, 0, 0, -0.5f}, {}, 0.0f},    // the negative half: (v + 1) * 2 - 1
        {16, {0, 0, 0, -1.0f}, {}, -1.0f},
        {16, {0, 0, 0, 0.5f}, {}, 0.0f},     // the other half gives nothing
        {19, {0, 0.25f}, {}, -0.5f},          // a "+" half spread over the whole axis
        {25, {0, 0, 1.0f}, {}, 1.0f},         // a whole axis stays a whole axis
        {12, {}, {1}, 1.0f},
        {12, {}, {3}, 1.0f},                  // up-right counts as up
        {12, {}, {2}, 0.0f},
        {12, {}, {}, 0.0f},                   // no hat at all
        {0, {}, {}, 1.0f},                    // button 1 held (below)
    };
    // Every case gets the same two buttons with button 1 held; only entry 0 (a:b1) looks at them.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Mapped(*m, c.input, c.axes, {0, 1}, c.hats), c.expected) << "input " << c.input;
}

TEST_F(GamepadTest, ValuesHonourThresholdDeadZoneAndCrossCodes) {
    Gamepad pad(4, 2);
    float buttons[4] = {0.5f, 0.49f, 0, 0}, axes[2] = {0.6f, -0.1f};
    pad.PushState(buttons, axes);
    EXPECT_TRUE(pad.ButtonCheck(0)) << "exactly the threshold counts as held";
    EXPECT_FALSE(pad.ButtonCheck(1));
    EXPECT_TRUE(pad.ButtonPressed(0));
    // With a dead zone of 0.2 the rest of the range is stretched back to 0 ... 1: 0.6 gives (0.6 -
    // 0.2) / (1 - 0.2) = 0.5, and -0.1 lies inside the zone and gives 0.
    pad.axisDeadzone = 0.2f;
    EXPECT_FLOAT_EQ(pad.AxisValue(0), 0.5f);
    EXPECT_FLOAT_EQ(pad.AxisValue(1), 0.0f);
    EXPECT_FLOAT_EQ(pad.AxisValue(0 | GAMEPAD_CODE_NEGATE), -0.5f);
    EXPECT_FLOAT_EQ(pad.AxisValue(GAMEPAD_CODE_CROSS | 0), 0.5f) << "a button read as an axis";
    // Read as a button the axis keeps its raw 0.6, without the dead zone. The negative half of a
    // positive value is 0.
    EXPECT_FLOAT_EQ(pad.ButtonValue(GAMEPAD_CODE_CROSS | 0), 0.6f) << "an axis read as a button";
    EXPECT_FLOAT_EQ(pad.ButtonValue(GAMEPAD_CODE_CROSS | GAMEPAD_CODE_NEGATIVE_HALF | 0), 0.0f);
    // Codes below 0 or past the pad's four buttons and two axes read as up or 0.
    for (int32_t code : {-1, 4, 99}) {
        EXPECT_FALSE(pad.ButtonCheck(code)) << code;
        EXPECT_EQ(pad.AxisValue(code), 0.0f) << code;
    }
    // Null keeps the current values but still counts as a new state, so the press edge ends while
    // the button stays held. The zeroes pushed next then make the release edge.
    pad.PushState(nullptr, nullptr);
    EXPECT_FALSE(pad.ButtonPressed(0)) << "held, not newly pressed";
    float none[4] = {};
    pad.PushState(none, nullptr);
    EXPECT_TRUE(pad.ButtonReleased(0));
    // Both motors are clamped to 0 ... 1.
    pad.SetVibration(1.5f, -2);
    EXPECT_EQ(pad.vibrationLeft, 1.0f);
    EXPECT_EQ(pad.vibrationRight, 0.0f);
}

// Connected first, so that the second call is a real loss. The buttons go from held to 0 without a
// release edge, so a game does not take an unplugged pad for a button let go.
TEST_F(GamepadTest, LosingAPadZeroesItsValues) {
    Gamepad pad(2, 1);
    float buttons[2] = {1, 1}, axes[1] = {0.7f};
    pad.PushState(buttons, axes);
    pad.SetConnected(true);
    pad.SetConnected(false);
    EXPECT_EQ(pad.ButtonValue(0), 0.0f);
    EXPECT_EQ(pad.AxisValue(0), 0.0f);
    EXPECT_FALSE(pad.ButtonReleased(0)) << "no release is seen for a pad that is gone";
}

// The same standard code means different raw buttons by slot: 32769 is button 12 on slot 0 and
// button 0 on slot 4. An unknown code such as 40000 becomes 0 on slot 0 but passes through slot 4
// unchanged, and a small plain index such as 7 stays as it is.
TEST_F(GamepadTest, StandardCodesTranslatePerKindOfSlot) {
    struct Case {
        int32_t slot, code, button;
    } buttons[] = {{0, 32769, 12}, {0, 32777, 5}, {0, 32784, 3}, {0, 40000, 0}, {0, 7, 7},
                   {4, 32769, 0},  {4, 32784, 15}, {4, 40000, 40000}};
    for (const Case& c : buttons) EXPECT_EQ(Gamepad_TranslateButton(c.slot, c.code), c.button) << c.code;
    EXPECT_EQ(Gamepad_TranslateAxis(0, 32786), 0x8001);
    EXPECT_EQ(Gamepad_TranslateAxis(4, 32786), 1);
}

}  // namespace
