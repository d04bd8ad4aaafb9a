// The runtime's compact page format: "fioq" streams and the same stream
// wrapped in bzip2 ("2zoq"). Decoding only.
#pragma once

#include <cstdint>

// Pixels (rgba8, memory-manager memory owned by the caller) or null on any failure.
uint8_t* QOIF_Decode(const uint8_t* data, int32_t size, int32_t* width, int32_t* height);
bool QOIF_GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height);
