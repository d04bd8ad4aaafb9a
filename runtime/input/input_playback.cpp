#include "runtime/input/input_record.h"

void InputPlayback_Step() {}
