// SDL's joystick and game-controller layer as each of its users (the
// joystick reads, the gamepads) holds it: started on first use, a failure
// remembered until the user stops, stopped by that user alone (SDL counts
// its starts). Main thread only.
#pragma once

struct PlatJoystickLayer {
    bool started = false;
    bool failed = false;

    // True once the layer runs; false, without trying again, after a failure.
    bool Start();
    void Stop();
};
