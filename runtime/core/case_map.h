// Upper and lower case of single code points, from the runtime's own table:
// the process locale never changes what a text's case becomes.
#pragma once

#include <cstdint>

// The code point itself when it has no single-character mapping.
uint32_t Unicode_ToUpper(uint32_t c);
uint32_t Unicode_ToLower(uint32_t c);
