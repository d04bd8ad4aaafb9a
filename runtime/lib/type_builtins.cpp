#include "runtime/lib/math_builtins.h"

const MathBuiltinRow g_MathTypeBuiltins[] = {{"", nullptr}};
const int g_MathTypeBuiltinCount = 0;
