// WebSocket (RFC 6455) as a server of kind 6 speaks it: the upgrade request
// and its answer, the frames clients send (masked, maybe fragmented, with
// pings between), and the one final unmasked frame per message we send.
// Every length a client declares, of a frame or of a message gathered from
// fragments, is held to Net_Limits().maxPacket before anything is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes one final unmasked frame when it fits capacity; capacity becomes the
// frame's size either way.
bool WriteWebSocketFrame(uint8_t* out, uint64_t* capacity, const uint8_t* payload, uint64_t length, bool isText);

struct WebSocketUpgrade {
    bool ok = false;
    std::string reason;  // why it failed, in the words the log uses
    std::string answer;  // the 101 answer to send
};
// The upgrade request (the bytes up to and including its empty line).
WebSocketUpgrade WebSocket_Upgrade(const std::string& request);
// The accept key of RFC 6455 for a client's key.
std::string WebSocket_AcceptKey(const std::string& key);

enum class WsDecode {
    Message,     // a whole message in `message`
    Incomplete,  // wait for more bytes
    Closed,      // the peer sent a close frame
    Bad,         // an unknown opcode, or a length past the cap: close
};

// The frames a client sent, decoded one message at a time.
struct WebSocketDecoder {
    std::vector<uint8_t> leftover;  // bytes of an incomplete frame
    std::vector<uint8_t> gathered;  // fragments of the current message
    std::vector<uint8_t> message;   // the message handed out last
    bool text = false;
    int32_t closeCode = -1;
    std::string error;
    // Frames the decoder must answer (pongs), to be sent before anything else.
    std::vector<uint8_t> replies;
    // Adds received bytes; then call Next until it stops giving messages.
    void Feed(const uint8_t* bytes, size_t count) { leftover.insert(leftover.end(), bytes, bytes + count); }
    WsDecode Next(int32_t maxMessage);
};
