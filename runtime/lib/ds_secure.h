// Secure map data: 80 lower-case hex characters of machine signature, then
// the base64 of the map's JSON text and its terminating zero. Such data is
// accepted only on the machine that wrote it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The key material mixed into the signature. It is a setting rather than a
// constant in the code; its defaults are the built-in values, so files
// written with the defaults stay readable.
struct DsSecureKey {
    uint8_t firstMask = 0x3c;
    uint8_t secondMask = 0xa5;
};
extern DsSecureKey g_DsSecureKey;

constexpr size_t DS_SIGNATURE_LENGTH = 80;

// Ten 32-bit words as eight lower-case hex digits each, from two SHA-1
// digests of the machine identifier, each byte mixed with one of the masks.
std::string DsMap_MachineSignature();
// True when the first 80 characters of data equal this machine's signature.
bool DsMap_CheckSignature(const char* data, size_t length);

// The whole secure data of the map in slot index ("{ }" when it cannot be
// converted).
std::string DsMap_SecureData(int32_t index);
// A new map from secure data, or -1 (short data, another machine, bad JSON).
int32_t DsMap_FromSecureData(const char* data, size_t length);

// The buffers of the file layer, as the buffer variants need them. Until
// they are installed every buffer index is illegal.
struct DsBufferAccess {
    int64_t (*size)(int32_t buffer);                               // -1: no such buffer
    size_t (*readRaw)(int32_t buffer, void* out, size_t count);     // from the position, advancing
    int (*writeText)(int32_t buffer, const char* text);            // data type 13 at the position; 0 on success
};
void DsSecure_SetBufferAccess(const DsBufferAccess* access);
