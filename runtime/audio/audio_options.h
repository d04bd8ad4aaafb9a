// Options structs that scripts hand to the audio builtins (play options,
// effect parameters): members are read by name along the struct's prototype
// chain, and reading never adds a member to the script's struct.
#pragma once

class QVObjectBase;
struct RValue;

// The member of that name, or null when it is absent or undefined. A native
// property (an effect struct given as options) is read through its getter
// into `scratch`, which then holds the answer.
const RValue* Audio_OptionMember(QVObjectBase* options, const char* name, RValue& scratch);
// A member as a number: numbers as they are, other kinds through the real
// conversion. False (and `into` untouched) when it is absent.
bool Audio_OptionNumber(QVObjectBase* options, const char* name, double& into);
