// Joysticks read through virtual devices (no hardware needed): a game
// controller by its standard layout, any other joystick by its own axes and
// buttons, and a device that goes away no longer read.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/joystick.h"

namespace {

class PlatJoystickTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError(); }
    void TearDown() override {
        for (SDL_Joystick* handle : m_handles) SDL_JoystickClose(handle);
        while (SDL_NumJoysticks() > 0 && SDL_JoystickIsVirtual(SDL_NumJoysticks() - 1))
            SDL_JoystickDetachVirtual(SDL_NumJoysticks() - 1);
        PlatJoystick_CloseAll();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    // A virtual device at the end of the list; its handle sets its state.
    int Attach(SDL_JoystickType type, SDL_Joystick** handle) {
        int index = SDL_JoystickAttachVirtual(type, 6, 16, 0);
        EXPECT_GE(index, 0) << SDL_GetError();
        *handle = SDL_JoystickOpen(index);
        EXPECT_NE(*handle, nullptr) << SDL_GetError();
        m_handles.push_back(*handle);
        return index;
    }
    std::vector<SDL_Joystick*> m_handles;
};

TEST_F(PlatJoystickTest, AStickAndButtonsReadAsPositionAndBits) {
    struct Case {
        SDL_JoystickType type;
        int pressed[2];      // the device's own button numbers
        uint32_t bits;       // what the reader makes of them
    } cases[] = {
        // A controller's left shoulder and start are its buttons 5 and 8,
        // whatever the device numbers them.
        {SDL_JOYSTICK_TYPE_GAMECONTROLLER,
         {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_START},
         0x90},
        {SDL_JOYSTICK_TYPE_UNKNOWN, {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_START}, 0x240},
    };
    for (const Case& c : cases) {
        SDL_Joystick* handle = nullptr;
        int index = Attach(c.type, &handle);
        SDL_JoystickSetVirtualAxis(handle, 0, -32768);
        SDL_JoystickSetVirtualAxis(handle, 1, 32767);
        for (int button : c.pressed) SDL_JoystickSetVirtualButton(handle, button, SDL_PRESSED);

        PlatJoystickState state;
        ASSERT_TRUE(PlatJoystick_Read(index, state)) << c.type;
        EXPECT_EQ(state.x, 0u);
        EXPECT_EQ(state.y, 65535u);
        EXPECT_EQ(state.buttons, c.bits) << c.type;
        SDL_JoystickSetVirtualAxis(handle, 0, 0);
        ASSERT_TRUE(PlatJoystick_Read(index, state));
        EXPECT_EQ(state.x, 32768u);
    }
}

TEST_F(PlatJoystickTest, NoDeviceAtAnIndexReadsAsNone) {
    PlatJoystickState state;
    EXPECT_FALSE(PlatJoystick_Read(SDL_NumJoysticks(), state));
    EXPECT_FALSE(PlatJoystick_Read(-1, state));
    SDL_Joystick* handle = nullptr;
    int index = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, &handle);
    ASSERT_TRUE(PlatJoystick_Read(index, state));
    SDL_JoystickClose(handle);
    m_handles.clear();
    SDL_JoystickDetachVirtual(index);
    EXPECT_FALSE(PlatJoystick_Read(index, state));
}

}  // namespace
