// The names of the compiled entries in code-index order, for the packer: a
// name's position here is the code index it writes.
#pragma once

namespace compiled_entries {

inline constexpr const char* kNames[] = {
#define KXL_SCRIPT(fn) #fn,
#define KXL_EVENT(fn) #fn,
#include "app/compiled_code.def"
    nullptr,
};
inline constexpr int kCount = (int)(sizeof kNames / sizeof kNames[0]) - 1;

}  // namespace compiled_entries
