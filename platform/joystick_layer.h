// SDL's joystick and game-controller layer as each of its users (the
// joystick reads, the gamepads) holds it: started on first use, a failure
// remembered until the user stops, stopped by that user alone (SDL counts
// its starts). Main thread only.
#pragma once

#include <SDL.h>

struct PlatJoystickLayer {
    bool started = false;
    bool failed = false;

    // True once the layer runs; false, without trying again, after a failure.
    bool Start();
    void Stop();
};

// An opened device: a game controller when SDL knows it as one, else a
// plain joystick.
struct PlatOpenDevice {
    SDL_JoystickID id = -1;
    SDL_GameController* controller = nullptr;
    SDL_Joystick* joystick = nullptr;

    // Closes whichever is open and forgets the device.
    void Close();
};
