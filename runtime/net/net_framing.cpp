// Packets are a 12-byte header {0xDEADC0DE, 12, n} and n payload bytes;
// debugger frames {0xBE11C0DE, 44, t} carry their own total length t. A
// length is trusted only after it is checked against the cap and against
// what 32 bits can hold: nothing is reserved for a length before that.
#include "runtime/net/net_framing.h"

#include <cstring>

#include "runtime/net/net_socket.h"

namespace {

uint32_t Word(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

void Net_WritePacketHeader(uint8_t* out, uint32_t count) {
    const uint32_t words[3] = {NetWire::kPacketMagic, NetWire::kPacketHeaderSize, count};
    for (int w = 0; w < 3; ++w)
        for (int b = 0; b < 4; ++b) out[w * 4 + b] = uint8_t(words[w] >> (8 * b));
}

UnpackResult Net_Unpack(const uint8_t* data, size_t size, const UnpackMode& mode, const uint8_t** packet,
                        int* length, size_t* consumed) {
    *packet = data;
    *length = 0;
    *consumed = 0;
    if (mode.awaitingLogin) {
        if (size < size_t(NetWire::kLoginSize)) return UnpackResult::Incomplete;
        *length = NetWire::kLoginSize;
        *consumed = NetWire::kLoginSize;
        return UnpackResult::Packet;
    }
    if (mode.whole) {
        if (size == 0) return UnpackResult::Incomplete;
        *length = int(size);
        *consumed = size;
        return UnpackResult::Packet;
    }
    // A datagram that is not a whole packet of ours is a raw datagram.
    auto asDatagram = [&] {
        *packet = data;
        *length = int(size);
        *consumed = size;
        return UnpackResult::Packet;
    };
    if (size < NetWire::kPacketHeaderSize) return mode.stream ? UnpackResult::Incomplete : asDatagram();
    const uint32_t magic = Word(data), headerSize = Word(data + 4), declared = Word(data + 8);
    const uint64_t cap = uint64_t(mode.maxPacket > 0 ? mode.maxPacket : 0);
    if (magic == NetWire::kPacketMagic && headerSize == NetWire::kPacketHeaderSize) {
        const uint64_t total = uint64_t(NetWire::kPacketHeaderSize) + declared;
        if (declared > cap || total > uint64_t(INT32_MAX))
            return mode.stream ? UnpackResult::TooLarge : asDatagram();
        if (size < total) return mode.stream ? UnpackResult::Incomplete : asDatagram();
        *packet = data + NetWire::kPacketHeaderSize;
        *length = int(declared);
        *consumed = size_t(total);
        return UnpackResult::Packet;
    }
    if (magic == NetWire::kDebuggerMagic && headerSize == NetWire::kDebuggerHeaderSize) {
        // A frame shorter than its own header cannot be honoured.
        if (declared < NetWire::kPacketHeaderSize) return mode.stream ? UnpackResult::Malformed : asDatagram();
        if (uint64_t(declared) > cap + NetWire::kDebuggerHeaderSize || declared > uint32_t(INT32_MAX))
            return mode.stream ? UnpackResult::TooLarge : asDatagram();
        if (size < declared) return mode.stream ? UnpackResult::Incomplete : asDatagram();
        *length = int(declared);
        *consumed = declared;
        return UnpackResult::Packet;
    }
    return mode.stream ? UnpackResult::Malformed : asDatagram();
}
