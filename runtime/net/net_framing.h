// Cutting received bytes into packets: the one place that reads a length a
// peer declares. Pure over a byte range, so it can be fed anything.
#pragma once

#include <cstddef>
#include <cstdint>

enum class UnpackResult {
    Packet,      // one packet; *consumed bytes are used up
    Incomplete,  // keep the bytes and wait for more
    Malformed,   // not a packet of ours: drop the bytes (streams) or take them whole (datagrams)
    TooLarge,    // a declared length past the cap: close the connection
};

struct UnpackMode {
    bool stream = true;
    bool awaitingLogin = false;  // the first 16 bytes are the login, unframed
    bool whole = false;          // raw stream or a client awaiting its upgrade: all bytes are one packet
    int32_t maxPacket = 0;
};

// One packet from data[0, size): its bytes (header removed for packets,
// kept for debugger frames) and how many bytes it used. A datagram whose
// framing is not whole is one raw packet, header and all.
UnpackResult Net_Unpack(const uint8_t* data, size_t size, const UnpackMode& mode, const uint8_t** packet,
                        int* length, size_t* consumed);

// The 12-byte header before a payload of count bytes.
void Net_WritePacketHeader(uint8_t* out, uint32_t count);
