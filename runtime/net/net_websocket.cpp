// WebSocket framing for our kind-6 servers. Header names of the upgrade are
// compared exactly as written (a request with lower-case names is refused),
// as programs on this runtime have always done.
#include "runtime/net/net_websocket.h"

#include <cstring>

#include "runtime/core/support.h"
#include "runtime/io/digest.h"

// Builds and reads WebSocket traffic: the answer to an upgrade request, outgoing frames and
// incoming ones. Once the upgrade is accepted, received bytes wait in the decoder's leftover, and
// Next takes at most one message from them per call, so it is called again while it returns
// Message. Pongs it prepares gather in replies, built by the same frame writer that serves
// messages. What must last between calls lives in the decoder, so one decoder belongs to one
// connection.
bool WriteWebSocketFrame(uint8_t* out, uint64_t* capacity, const uint8_t* payload, uint64_t length, bool isText) {
    // The shortest length form is chosen: 125 bytes take a 2-byte header, 126 to 65535 take 4, and
    // 65536 takes 10.
    const uint64_t header = length <= 125 ? 2 : length <= 65535 ? 4 : 10;
    const uint64_t need = header + length;
    // Nothing is written when the room is too small; the size needed comes back in capacity. A
    // first call with capacity 0 and null pointers is therefore a way to ask for the size.
    if (need > *capacity) {
        *capacity = need;
        return false;
    }
    // The high bit marks a final frame, so a message always leaves in one piece; the low bits are
    // 1 for text and 2 for binary.
    out[0] = isText ? 0x81 : 0x82;
    if (header == 2) {
        out[1] = uint8_t(length);
    } else if (header == 4) {
        // For 300 bytes this gives 126, 1, 44, since 1 * 256 + 44 = 300. The high byte goes first.
        out[1] = 126;
        out[2] = uint8_t(length >> 8);
        out[3] = uint8_t(length);
    } else {
        out[1] = 127;
        for (int i = 0; i < 8; ++i) out[2 + i] = uint8_t(length >> (56 - 8 * i));
    }
    if (length) std::memcpy(out + header, payload, size_t(length));
    *capacity = need;
    return true;
}

// The joined text is hashed and the 20 raw digest bytes are encoded, not their hexadecimal form.
// They make 28 characters, well within the buffer. A failed encoding gives an empty string.
std::string WebSocket_AcceptKey(const std::string& key) {
    const std::string joined = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    SHA1_State state;
    SHA1_Init(&state);
    SHA1_Update(&state, joined.data(), joined.size());
    SHA1_Final(&state);
    uint8_t digest[20];
    SHA1_Bytes(state, digest);
    char text[64];
    if (Base64_EncodeToBuffer(digest, sizeof digest, text, sizeof text) < 0) return "";
    return text;
}

// Collects the three needed headers in whatever order they come; a wrong value ends the scan at
// once, a missing header is found only after it.
WebSocketUpgrade WebSocket_Upgrade(const std::string& request) {
    WebSocketUpgrade result;
    if (request.size() < 4 || request.compare(0, 3, "GET") != 0) {
        result.reason = "first packet isn't a HTTP request";
        return result;
    }
    bool upgrade = false, connection = false;
    std::string key;
    size_t at = 0;
    while (at < request.size()) {
        size_t end = request.find_first_of("\r\n", at);
        if (end == std::string::npos) end = request.size();
        const std::string line = request.substr(at, end - at);
        at = end;
        // A carriage return and line feed are consumed as one line end, and either alone also
        // counts, so the scan moves on even over an empty line.
        if (at < request.size() && request[at] == '\r') ++at;
        if (at < request.size() && request[at] == '\n') ++at;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = line.substr(0, colon);
        // The value starts after the colon and one more character: in "Upgrade: websocket" the
        // colon is at 7 and the value at 9. A line ending at its colon gives an empty value.
        const std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
        if (name == "Upgrade") {
            if (value.compare(0, 9, "websocket") != 0) {
                result.reason = "'Upgrade' is not 'websocket'";
                return result;
            }
            upgrade = true;
        } else if (name == "Connection") {
            // Searched rather than compared, because the header may hold a list such as
            // "keep-alive, Upgrade".
            if (value.find("Upgrade") == std::string::npos) {
                result.reason = "'Connection' does not contain 'Upgrade'";
                return result;
            }
            connection = true;
        } else if (name == "Sec-WebSocket-Key") {
            key = value;
        }
    }
    // Only the first missing header is named, the key before the others.
    if (key.empty()) result.reason = "'Sec-WebSocket-Key' was not sent";
    else if (!connection) result.reason = "'Connection' was not sent";
    else if (!upgrade) result.reason = "'Upgrade' was not sent";
    if (!result.reason.empty()) return result;
    result.ok = true;
    result.answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
                    WebSocket_AcceptKey(key) + "\r\n\r\n";
    return result;
}

// Works through leftover frame by frame, with at marking the start of the first frame not yet
// consumed. Control frames are handled on the way and do not end a message being gathered.
WsDecode WebSocketDecoder::Next(int32_t maxMessage) {
    size_t at = 0;
    WsDecode outcome = WsDecode::Incomplete;
    while (at < leftover.size()) {
        const uint8_t* p = leftover.data() + at;
        const size_t left = leftover.size() - at;
        const bool fin = p[0] & 0x80;
        const int opcode = p[0] & 0x0F;
        if ((opcode >= 3 && opcode <= 7) || opcode > 10) {
            error = "Unknown WebSocket opcode " + std::to_string(opcode);
            outcome = WsDecode::Bad;
            break;
        }
        // Stopping before at advances keeps the partial frame whole for the next call.
        if (left < 2) break;
        const bool masked = p[1] & 0x80;
        uint64_t length = p[1] & 0x7F;
        size_t header = 2;
        if (length == 126) {
            if (left < 4) break;
            length = uint64_t(p[2]) << 8 | p[3];
            header = 4;
        } else if (length == 127) {
            if (left < 10) break;
            length = 0;
            for (int i = 0; i < 8; ++i) length = length << 8 | p[2 + i];
            header = 10;
        }
        // A length is honoured only within the cap: nothing waits for more.
        if (length > uint64_t(maxMessage) || (opcode == 0 && gathered.size() + length > uint64_t(maxMessage))) {
            // A continuation counts together with what is gathered: with a cap of 100 and 60 bytes
            // held, a piece of 50 ends here. Testing before the sum below also keeps a huge
            // declared length from overflowing it.
            error = "a frame declares more bytes than allowed";
            outcome = WsDecode::Bad;
            break;
        }
        const size_t maskAt = header;
        if (masked) header += 4;
        // Unmasking changes the bytes in place, so it must wait until the whole frame is there;
        // otherwise a later call would unmask the same bytes twice.
        if (left < header + length) break;
        uint8_t* payload = leftover.data() + at + header;
        if (masked)
            for (uint64_t i = 0; i < length; ++i) payload[i] ^= p[maskAt + (i & 3)];
        at += header + size_t(length);
        if (opcode == 8) {
            // The code is sent high byte first: 3 and 232 give 1000. A close without one is
            // reported as -1.
            closeCode = length >= 2 ? (payload[0] << 8 | payload[1]) : -1;
            outcome = WsDecode::Closed;
            break;
        }
        if (opcode == 9) {
            uint64_t size = 0;
            // Asks only for the size, so that replies can grow by exactly that much behind pongs
            // already waiting.
            WriteWebSocketFrame(nullptr, &size, nullptr, length, false);
            const size_t start = replies.size();
            replies.resize(start + size_t(size));
            WriteWebSocketFrame(replies.data() + start, &size, payload, length, false);
            // The writer marks the frame as binary; the first byte is replaced to make it a pong
            // with the ping's final bit.
            replies[start] = uint8_t(0x0A | (fin ? 0x80 : 0));
            continue;
        }
        if (opcode == 10) continue;
        if (opcode == 1) text = true;
        if (opcode == 2) text = false;
        // A new text or binary frame discards an unfinished message; a continuation adds to it and
        // keeps the type set by the first frame.
        if (opcode != 0) gathered.clear();
        gathered.insert(gathered.end(), payload, payload + length);
        if (fin) {
            message.swap(gathered);
            gathered.clear();
            outcome = WsDecode::Message;
            break;
        }
    }
    // Consumed frames are removed in one go, and bytes after a finished message stay for the next
    // call.
    leftover.erase(leftover.begin(), leftover.begin() + long(at));
    return outcome;
}
