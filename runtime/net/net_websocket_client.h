// Our own RFC 6455 client over a non-blocking TCP handle, driven by the
// networking step (no threads): the connect, for wss the TLS handshake with
// the server's certificate and name verified, the upgrade request and its
// answer, masked frames out and whole messages in. Everything the server
// sends is held to Net_Limits().maxPacket; a refused upgrade's body is never
// read.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "runtime/net/net_websocket.h"

class TlsClientSession;

struct WebSocketURL {
    bool secure = false;
    std::string host;
    int port = 80;
    std::string path = "/";
};
// False for a text that is not a WebSocket address.
bool ParseWebSocketURL(const std::string& text, bool defaultSecure, WebSocketURL* out);

class WebSocketClient {
public:
    WebSocketClient(int32_t socketId, const WebSocketURL& url, const std::string& protocol);
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    // 0 opening, 1 open, 2 failed (a closed connection counts as failed).
    int ConnectStatus();
    bool Send(const void* bytes, int count, bool isText);
    // One whole message, or false when none is waiting.
    bool Receive(std::vector<uint8_t>* message, bool* isText);
    // True once the server closed the connection or it broke.
    bool Closed() const { return m_state == State::Failed || m_state == State::Closed; }

private:
    // Securing: the TLS handshake of wss; the upgrade request waits for it.
    enum class State { Connecting, Securing, Upgrading, Open, Closed, Failed };
    void Pump();
    bool Flush();
    // Plaintext to the server: through TLS for wss, as it is for ws.
    bool SendPlain(const uint8_t* bytes, size_t count);
    // Plaintext from the server: the upgrade answer, then frames.
    bool Absorb(const uint8_t* bytes, size_t count);
    void Fail(const char* why);

    int32_t m_id;
    WebSocketURL m_url;
    std::string m_protocol;
    std::string m_key;
    int m_handle = -1;
    State m_state = State::Connecting;
    std::vector<uint8_t> m_out;          // bytes for the wire, in order
    std::unique_ptr<TlsClientSession> m_tls;
    std::vector<uint8_t> m_plainWaiting;  // the upgrade request, until TLS is up
    std::string m_answer;
    WebSocketDecoder m_decoder;
    std::deque<std::pair<std::vector<uint8_t>, bool>> m_messages;
};
