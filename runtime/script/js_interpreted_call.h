// Calls of function objects whose code is interpreted: the Locals struct of
// the call, arguments padded to the declared length, the arguments object,
// and the Locals struct reclaimed at once unless the code keeps it.
#pragma once

class QVObjectBase;

// A new "Locals" struct of slotCount unset slots, no prototype.
QVObjectBase* Code_NewLocals(int slotCount);

// Installs the interpreted call in the object layer.
void JS_InstallInterpretedCall();
