// The built-in mapping lines: this system's own pads. A game adds its own in
// "gamecontrollerdb.txt", whose lines win over these.
#include "runtime/input/gamepad.h"

const char g_GamepadBuiltinMappings[] =
    "# Linux\n"
    "0300a0d24f5200000100000000000000,ORVENA classroom pad,a:b0,b:b1,x:b2,y:b3,back:b6,start:b7,"
    "leftshoulder:b4,rightshoulder:b5,leftstick:b8,rightstick:b9,dpup:h0.1,dpright:h0.2,dpdown:h0.4,"
    "dpleft:h0.8,leftx:a0,lefty:a1,rightx:a3,righty:a4,lefttrigger:a2,righttrigger:a5,platform:Linux,\n"
    "0300a0d24f5200000200000000000000,ORVENA classroom arcade stick,a:b0,b:b1,x:b2,y:b3,start:b7,"
    "back:b6,dpup:-a1,dpdown:+a1,dpleft:-a0,dpright:+a0,platform:Linux,\n";
