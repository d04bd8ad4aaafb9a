// Small self-contained routines the whole runtime shares: the checksum and
// hash that key its tables, base64 into caller buffers, UTF-8/UTF-16 texts,
// path pieces and powers of two. None keeps state except the CRC table, which
// start-up builds before other threads run. New texts come from the memory
// manager and the caller frees them with MemoryManager::Free.
#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32 of the reflected polynomial 0xEDB88320, starting at 0xFFFFFFFF and
// returned without the final inversion (the complement of the usual CRC-32).
void crc32_init_table();
uint32_t crc32_buffer(const void* bytes, size_t length);
// 0xFFFFFFFF for a null text.
uint32_t crc32_string(const char* text);

// MurmurHash3 x86 32-bit; the string form hashes the bytes before the NUL with
// seed 0 and keys every string-keyed map.
uint32_t murmur3_32(const void* bytes, size_t length, uint32_t seed);
uint32_t murmur3_32_string(const char* text);
bool str_equal(const char* a, const char* b);
// Pointer maps' key hash.
inline uint32_t Hash_Pointer(const void* pointer) { return (uint32_t)(((uintptr_t)pointer >> 8) + 1); }

// Writes the encoded text and a NUL. A buffer too small for both is reported
// as a runtime error and nothing is written. Returns the text length, or -1.
int Base64_EncodeToBuffer(const void* bytes, size_t length, char* out, size_t outSize);
size_t base64_decoded_size(const char* text);
// Decodes until "=", the end, or the first character outside the alphabet;
// writes only bytes that fit (one byte kept for a NUL when `terminate`).
// Returns the number of bytes written (the NUL not counted).
size_t Base64_DecodeToBuffer(const char* text, void* out, size_t outSize, bool terminate);

// UTF-8 <-> UTF-16 (units in char16_t). Malformed input becomes U+FFFD.
// Both return a new NUL-terminated text, or null for a null text.
char16_t* utf8_to_utf16(const char* text);
char* utf16_to_utf8(const char16_t* text);
// Keeps the low byte of each unit: for ASCII text only.
char* wide_to_narrow(const char16_t* text);
// A new copy of the environment variable, or null when it is not set.
char* env_get_utf8(const char* name);

// The directory part of a path (before the last "/" or "\"), with that
// separator when `keepSeparator`; a new empty text when there is none.
char* path_directory_part(const char* path, bool keepSeparator);

// Smallest power of two >= n; 0 for 0. Values above 2^31 have no 32-bit
// answer: they are reported as a runtime error and, when the report returns,
// give 0x80000000 (never 0, which callers would take for an empty size).
uint32_t next_power_of_two(uint32_t n);

bool ReturnFalse();
