// A text value made from a text of known length, as RValue_SetString makes it
// from a zero-terminated one (the text ends at its first zero byte, if it has
// one): one copy, without a terminated copy of its own first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "runtime/core/value.h"

void RValue_SetStringOfLength(RValue* value, const char* text, size_t length);
// A text value of pieces joined in the one copy that makes it, where no piece
// holds a zero byte (pieces of other texts): a text put together from a long
// one is not copied once to be joined and again to be kept. Its buffer keeps
// up to `room` bytes more after the zero, for a caller that grows it in
// place; answers the buffer's bytes. A text longer than a record can hold is
// reported (Text_TooLong) and the value left empty: 0.
size_t RValue_SetStringOfPieces(RValue* value, std::initializer_list<std::string_view> pieces, size_t room = 0);
// A record's length is a 32-bit count: a text of `bytes` bytes or more than
// it holds fails as an allocation that cannot be made, reported before it is
// built. True when it was.
bool Text_TooLong(uint64_t bytes);
