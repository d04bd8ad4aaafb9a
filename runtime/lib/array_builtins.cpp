#include "runtime/lib/math_builtins.h"

const MathBuiltinRow g_MathArrayBuiltins[] = {{"", nullptr}};
const int g_MathArrayBuiltinCount = 0;
