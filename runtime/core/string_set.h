// A text value made from a text of known length, as RValue_SetString makes it
// from a zero-terminated one (the text ends at its first zero byte, if it has
// one): one copy, without a terminated copy of its own first.
#pragma once

#include <cstddef>

#include "runtime/core/value.h"

void RValue_SetStringOfLength(RValue* value, const char* text, size_t length);
