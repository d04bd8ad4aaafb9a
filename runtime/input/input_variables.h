// The builtin variables of input: mouse_x and mouse_y (the window's mouse
// mapped into the room), mouse_button and mouse_lastbutton of device 0, and
// keyboard_key, keyboard_lastkey, keyboard_lastchar and keyboard_string;
// bound at the input's install.
#pragma once

void InputVariables_Bind();
