// Calls of function objects whose code is interpreted: the Locals struct of
// the call, arguments padded to the declared length, the arguments object,
// and the Locals struct reclaimed at once unless the code keeps it.
#pragma once

class QVObjectBase;

// A new "Locals" struct of slotCount unset slots, no prototype.
QVObjectBase* Code_NewLocals(int slotCount);

// Code flags of interpreted functions.
enum : int { CODE_FLAG_ARGUMENTS_OBJECT = 0x1, CODE_FLAG_LOCALS_OUTLIVE = 0x2 };

// Installs the interpreted call in the object layer.
void JS_InstallInterpretedCall();
