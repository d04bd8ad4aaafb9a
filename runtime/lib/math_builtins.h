// Builtin tables of the maths module's families, joined in registration order
// by Math_RegisterBuiltins.
#pragma once

#include "runtime/script/builtin_registry.h"

struct MathBuiltinRow {
    const char* name;
    TRoutine routine;
};

extern const MathBuiltinRow g_MathNumberBuiltins[];
extern const int g_MathNumberBuiltinCount;
extern const MathBuiltinRow g_MathStringBuiltins[];
extern const int g_MathStringBuiltinCount;
extern const MathBuiltinRow g_MathArrayBuiltins[];
extern const int g_MathArrayBuiltinCount;
extern const MathBuiltinRow g_MathArrayAccessBuiltins[];
extern const int g_MathArrayAccessBuiltinCount;
extern const MathBuiltinRow g_MathTypeBuiltins[];
extern const int g_MathTypeBuiltinCount;

// Registers every name of the module, aliases included, in its fixed order.
void Function_Math_Init();
// Rows of the table without a builtin of their own (they report when called).
int Math_MissingBuiltinCount();
// Forgets the unbound methods `method` made from function ids: at a game's
// end, as its roots go; the next game's ids name its own functions.
void Method_ForgetUnbound();
