// The argument buffers of the window-command and serial-port wrappers: one
// global buffer for each, made by its first call, grown (never shrunk) by a
// call that needs more, and written by every call from offset 0.
#pragma once

#include "runtime/core/value.h"

class CInstance;
struct NameIdRecord;

// The buffer `global` holds, made or grown to `size` bytes and sought to 0.
RValue App_PrepareArgumentBuffer(CInstance* self, CInstance* other, const NameIdRecord& global, const RValue& size);
