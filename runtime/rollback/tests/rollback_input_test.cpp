// Input definitions, the packed layout of keys, mouse, wheel and gamepad,
// and reading a player's input back with its edges.
#include <cstring>

#include "runtime/input/gamepad.h"
#include "runtime/input/io_state.h"
#include "runtime/rollback/rollback_input.h"
#include "runtime/rollback/tests/rollback_test_support.h"

namespace {

class InputTest : public RollbackTest {
protected:
    void SetUp() override {
        RollbackTest::SetUp();
        Rollback_ClearInputDefinition();
        std::memset(&g_IOFrame, 0, sizeof g_IOFrame);
        Gamepad_SetSlotCount(0);
    }
    void TearDown() override {
        Rollback_ClearInputDefinition();
        std::memset(&g_IOFrame, 0, sizeof g_IOFrame);
        Gamepad_SetSlotCount(0);
        RollbackTest::TearDown();
    }
    // One frame of a one-player game: the local devices packed, handed over
    // as the frame's input and shifted in.
    static std::vector<uint8_t> Frame() {
        Rollback_SetPlayerCount(1);
        const InputBuffer& local = Rollback_PackLocalInput();
        Rollback_CurrentInputs().bytes = local.bytes;
        Rollback_ShiftInputs();
        return local.bytes;
    }
    static double Get(QVObjectBase* input, const char* name) {
        RValue* value = input->FindMemberByName(name);
        return value && value->kind != VALUE_UNSET ? RValue_ToReal(value) : -99;
    }
    static bool Has(const std::string& line) {
        for (const std::string& seen : g_rollbackLines)
            if (seen == line) return true;
        return false;
    }
};

TEST_F(InputTest, TheDefaultKeysPackIntoTwoBytesSpaceFirstZLast) {
    Rollback_DefineDefaultInput();
    ASSERT_EQ(Rollback_InputDefinition().size(), 12u);
    EXPECT_EQ(Rollback_InputBytes(), 2);
    EXPECT_EQ(Rollback_InputDefinition().front().label, "space");
    EXPECT_EQ(Rollback_InputDefinition().back().label, "z");
    g_IOFrame.keyHeld[32] = 1;
    g_IOFrame.keyHeld[90] = 1;
    g_IOFrame.keyHeld[68] = 1;  // d: bit 7
    EXPECT_EQ(Frame(), (std::vector<uint8_t>{0x81, 0x08}));
    // A key held from the start reads as pressed in the first frame.
    QVObjectBase* input = Rollback_GetInput(0, false);
    EXPECT_EQ(Get(input, "space"), 1);
    EXPECT_EQ(Get(input, "space_pressed"), 1);
    EXPECT_EQ(Get(input, "w"), 0);
    g_IOFrame.keyHeld[32] = 0;
    Frame();
    input = Rollback_GetInput(0, false);
    EXPECT_EQ(Get(input, "space"), 0);
    EXPECT_EQ(Get(input, "space_released"), 1);
    EXPECT_EQ(Get(input, "z_pressed"), 0) << "held in both frames";
}

TEST_F(InputTest, ALabelOfSeveralKeysIsOnWhileAnyIsHeld) {
    Rollback_DefineInput(Struct({{"jump", Array({RValue(32.0), RValue(38.0)})}}).pObj);
    EXPECT_EQ(Rollback_InputBytes(), 1);
    g_IOFrame.keyHeld[38] = 1;
    Frame();
    QVObjectBase* input = Rollback_GetInput(0, false);
    EXPECT_EQ(Get(input, "jump"), 1);
    EXPECT_EQ(Get(input, "jump_pressed"), 1);
    g_IOFrame.keyHeld[32] = 1;
    Frame();
    input = Rollback_GetInput(0, false);
    EXPECT_EQ(Get(input, "jump"), 1);
    EXPECT_EQ(Get(input, "jump_pressed"), 1) << "key 32's bit was clear in the frame before";
}

TEST_F(InputTest, MouseWheelAndGamepadValuesPackInTheirWidths) {
    // Mouse button 1 (bit 0), wheel up (bit 1), a trigger (8 bits) and an axis (9 bits).
    Rollback_DefineInput(Struct({{"click", RValue(1.0)},
                                 {"wheel", RValue(40964.0)},
                                 {"fire", RValue(32775.0)},
                                 {"stick", RValue(32785.0)}})
                             .pObj);
    EXPECT_EQ(Rollback_InputBytes(), 3) << "1 + 8 + 9 + 1 bits";
    // Without a pad the pad's bits stay 0: the axis reads -1 and the trigger 0.
    g_IOFrame.mouseHeld[0][0] = 1;
    Frame();
    QVObjectBase* input = Rollback_GetInput(0, false);
    EXPECT_EQ(Get(input, "click"), 1);
    EXPECT_EQ(Get(input, "fire"), 0);
    EXPECT_EQ(Get(input, "stick"), -1);
    // With one: the trigger at 0.5 packs 125 and the axis at 0 packs 250.
    Gamepad_SetSlotCount(1);
    auto pad = std::make_unique<Gamepad>(16, 4);
    pad->connected = true;
    pad->buttons[10] = 0.5f;
    Gamepad_SetSlot(0, std::move(pad));
    g_IOFrame.wheelUp[0] = 1;
    const std::vector<uint8_t> bytes = Frame();
    // Bits: click 1, fire 01111101 (125) from bit 1, stick 011111010 (250) from
    // bit 9, wheel 1 at bit 18; multi-bit values most significant bit first.
    uint32_t bits = 0;
    for (size_t b = 0; b < bytes.size(); ++b) bits |= uint32_t(bytes[b]) << (8 * b);
    EXPECT_EQ(bits & 1, 1u);
    uint32_t fire = 0, stick = 0;
    for (int b = 0; b < 8; ++b) fire = fire * 2 + ((bits >> (1 + b)) & 1);
    for (int b = 0; b < 9; ++b) stick = stick * 2 + ((bits >> (9 + b)) & 1);
    EXPECT_EQ(fire, 125u);
    EXPECT_EQ(stick, 250u);
    EXPECT_EQ((bits >> 18) & 1, 1u);
    input = Rollback_GetInput(0, false);
    EXPECT_EQ(Get(input, "fire"), 0.5);
    EXPECT_EQ(Get(input, "stick"), 0);
    EXPECT_EQ(Get(input, "wheel"), 1);
}

TEST_F(InputTest, DefinitionsReportWhatTheyCannotUse) {
    const struct {
        const char* what;
        RValue definition;
        std::vector<std::string> errors;
    } cases[] = {
        {"a key twice", Struct({{"a", RValue(65.0)}, {"b", RValue(65.0)}}),
         {"Input definition contains constant 65 twice which is not allowed."}},
        {"a text", Struct({{"a", Text("x")}}), {"Input definition with label a is not a real value or array of reals."}},
        {"an array with a text", Struct({{"a", Array({RValue(65.0), Text("x")})}}),
         {"Input definition with label a is not a real value or array of reals."}},
    };
    for (const auto& c : cases) {
        g_rollbackErrors.clear();
        Rollback_DefineInput(c.definition.pObj);
        EXPECT_EQ(g_rollbackErrors, c.errors) << c.what;
    }
    g_rollbackErrors.clear();
    RValue empty;
    JS_NewObject(&empty);
    Rollback_DefineInput(empty.pObj);
    EXPECT_EQ(g_rollbackErrors, std::vector<std::string>{"Empty input definition."});
    // The sizes on the console follow the member order; the layout the key codes.
    g_rollbackLines.clear();
    Rollback_DefineInput(Struct({{"aim_x", RValue(40960.0)}, {"stick", RValue(32785.0)}}).pObj);
    EXPECT_EQ(Rollback_InputBytes(), 6);
    EXPECT_TRUE(Has("Pushing 'aim_x' with keycode '40960' to input definition, size 32 bits.\n"));
    EXPECT_TRUE(Has("Pushing 'stick' with keycode '32785' to input definition, size 41 bits.\n"));
    EXPECT_EQ(Rollback_InputDefinition().front().label, "stick");
    // A player outside the game.
    Rollback_SetPlayerCount(2);
    g_rollbackErrors.clear();
    Rollback_GetInput(2, false);
    EXPECT_EQ(g_rollbackErrors, std::vector<std::string>{"Input player_id 2 is out of range."});
}

TEST_F(InputTest, AMockedLabelReadsTheLocalKeyWhateverThePlayersBitsHold) {
    Rollback_DefineInput(Struct({{"left", RValue(37.0)}}).pObj);
    Rollback_DefineMockInput(1, Struct({{"left", RValue(65.0)}}).pObj);
    Rollback_SetPlayerCount(2);
    Rollback_CurrentInputs().bytes = {0x00, 0x01};  // player 1 holds left
    Rollback_ShiftInputs();
    EXPECT_EQ(Get(Rollback_GetInput(1, false), "left"), 1);
    EXPECT_EQ(Get(Rollback_GetInput(1, true), "left"), 0) << "key 65 is not held";
    g_IOFrame.keyHeld[65] = 1;
    EXPECT_EQ(Get(Rollback_GetInput(1, true), "left"), 1);
    EXPECT_EQ(Get(Rollback_GetInput(0, true), "left"), 0) << "player 0 has no mock";
}

}  // namespace
