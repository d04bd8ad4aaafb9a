// The connecting side of WebSocket. Frames we send are masked with a fresh
// key each; frames the server sends are decoded by the same decoder the
// server uses for its clients, with the same cap. For wss every byte passes
// through the TLS session, which only ever sees memory: the socket calls and
// the bound on what waits to be sent stay here.
#include "runtime/net/net_websocket_client.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "runtime/core/support.h"
#include "runtime/net/net_socket.h"
#include "runtime/net/net_tls.h"
#include "runtime/script/console.h"

namespace {

// An upgrade answer longer than this is refused unread.
constexpr size_t kMaxAnswer = 16384;

std::mt19937& Random() {
    static std::mt19937 random{std::random_device{}()};
    return random;
}

std::vector<uint8_t> MaskedFrame(uint8_t first, const uint8_t* payload, uint64_t length) {
    std::vector<uint8_t> out = {first};
    if (length <= 125) {
        out.push_back(uint8_t(0x80 | length));
    } else if (length <= 65535) {
        out.push_back(0x80 | 126);
        out.push_back(uint8_t(length >> 8));
        out.push_back(uint8_t(length));
    } else {
        out.push_back(0x80 | 127);
        for (int i = 0; i < 8; ++i) out.push_back(uint8_t(length >> (56 - 8 * i)));
    }
    const uint32_t key = Random()();
    const uint8_t mask[4] = {uint8_t(key), uint8_t(key >> 8), uint8_t(key >> 16), uint8_t(key >> 24)};
    out.insert(out.end(), mask, mask + 4);
    const size_t start = out.size();
    out.resize(start + size_t(length));
    for (uint64_t i = 0; i < length; ++i) out[start + size_t(i)] = payload[i] ^ mask[i & 3];
    return out;
}

}  // namespace

bool ParseWebSocketURL(const std::string& text, bool defaultSecure, WebSocketURL* out) {
    WebSocketURL url;
    url.secure = defaultSecure;
    size_t at = 0;
    const size_t scheme = text.size() >= 3 ? text.find("://") : std::string::npos;
    if (scheme != std::string::npos) {
        const std::string name = text.substr(0, scheme);
        if (name == "ws") url.secure = false;
        else if (name == "wss") url.secure = true;
        else return false;
        at = scheme + 1;
        while (at < text.size() && text[at] == '/') ++at;
        if (at >= text.size()) return false;
    }
    const size_t hostEnd = std::min(text.find_first_of(":/", at), text.size());
    url.host = text.substr(at, hostEnd - at);
    if (url.host.empty()) return false;
    at = hostEnd;
    url.port = url.secure ? 443 : 80;
    if (at < text.size() && text[at] == ':') {
        ++at;
        long port = 0;
        const size_t digits = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && port <= 65535) port = port * 10 + (text[at++] - '0');
        if (at == digits || port > 65535) return false;
        url.port = int(port);
    }
    if (at < text.size()) {
        if (text[at] != '/') return false;
        url.path = text.substr(at);
    }
    *out = url;
    return true;
}

WebSocketClient::WebSocketClient(int32_t socketId, const WebSocketURL& url, const std::string& protocol)
    : m_id(socketId), m_url(url), m_protocol(protocol) {
    if (url.secure) {
        std::string error;
        m_tls = TlsClientSession::Create(url.host, &error);
        if (!m_tls) {
            Fail(error.c_str());
            return;
        }
    }
    sockaddr_in6 address{};
    if (!Socket_Resolve(url.host.c_str(), &address)) {
        Fail("cannot resolve the host");
        return;
    }
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(uint16_t(url.port));
    m_handle = ::socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int off = 0, on = 1;
    if (m_handle >= 0) {
        setsockopt(m_handle, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        setsockopt(m_handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    if (m_handle < 0 ||
        (::connect(m_handle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS)) {
        Fail("cannot connect");
        return;
    }
    uint8_t nonce[16];
    for (uint8_t& b : nonce) b = uint8_t(Random()());
    char key[32];
    Base64_EncodeToBuffer(nonce, sizeof nonce, key, sizeof key);
    m_key = key;
    std::string request = "GET " + url.path + " HTTP/1.1\r\nHost: " + url.host + ":" + std::to_string(url.port) +
                          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + m_key +
                          "\r\nSec-WebSocket-Version: 13\r\n";
    if (!m_protocol.empty()) request += "Sec-WebSocket-Protocol: " + m_protocol + "\r\n";
    request += "\r\n";
    if (m_tls) {
        // The client's first handshake message goes out as the connect ends.
        m_state = State::Securing;
        m_plainWaiting.assign(request.begin(), request.end());
        if (m_tls->Handshake() == TlsStatus::Failed) {
            Fail(m_tls->Error().c_str());
            return;
        }
        m_tls->TakeCiphertext(&m_out);
    } else {
        m_out.assign(request.begin(), request.end());
    }
}

WebSocketClient::~WebSocketClient() {
    if (m_handle >= 0) ::close(m_handle);
}

void WebSocketClient::Fail(const char* why) {
    if (m_state != State::Failed && m_state != State::Closed)
        g_pDebugConsole->Output("Socket(%d): WebSocket connection failed (%s)\n", int(m_id), why);
    m_state = State::Failed;
    if (m_handle >= 0) ::close(m_handle);
    m_handle = -1;
}

bool WebSocketClient::Flush() {
    size_t sent = 0;
    while (sent < m_out.size()) {
        const ssize_t r = ::send(m_handle, m_out.data() + sent, m_out.size() - sent, MSG_NOSIGNAL);
        if (r < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN) break;
            return false;
        }
        sent += size_t(r);
    }
    m_out.erase(m_out.begin(), m_out.begin() + long(sent));
    return m_out.size() <= size_t(Net_Limits().maxSendQueue);
}

bool WebSocketClient::SendPlain(const uint8_t* bytes, size_t count) {
    if (!m_tls) {
        m_out.insert(m_out.end(), bytes, bytes + count);
        return true;
    }
    if (!m_tls->Write(bytes, count)) return false;
    m_tls->TakeCiphertext(&m_out);
    return true;
}

bool WebSocketClient::Absorb(const uint8_t* bytes, size_t count) {
    if (m_state == State::Connecting) m_state = State::Upgrading;
    if (m_state != State::Upgrading) {
        m_decoder.Feed(bytes, count);
        return true;
    }
    m_answer.append(reinterpret_cast<const char*>(bytes), count);
    const size_t end = m_answer.find("\r\n\r\n");
    if (end == std::string::npos) {
        if (m_answer.size() <= kMaxAnswer) return true;
        Fail("upgrade answer too long");
        return false;
    }
    const std::string head = m_answer.substr(0, end + 2);
    const std::string accept = "Sec-WebSocket-Accept: " + WebSocket_AcceptKey(m_key) + "\r\n";
    if (head.compare(0, 12, "HTTP/1.1 101") != 0 || head.find(accept) == std::string::npos) {
        Fail("upgrade refused");
        return false;
    }
    m_decoder.Feed(reinterpret_cast<const uint8_t*>(m_answer.data()) + end + 4, m_answer.size() - end - 4);
    m_answer.clear();
    m_state = State::Open;
    return true;
}

void WebSocketClient::Pump() {
    if (m_handle < 0) return;
    if (!Flush()) return Fail("send failed");
    uint8_t chunk[16384];
    bool fed = false, ended = false;
    for (int reads = 0; reads < 16; ++reads) {
        const ssize_t r = ::recv(m_handle, chunk, sizeof chunk, 0);
        if (r == 0) {
            ended = true;
            break;
        }
        if (r < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) break;
            return Fail("receive failed");
        }
        if (!m_tls) {
            if (!Absorb(chunk, size_t(r))) return;
            continue;
        }
        m_tls->FeedCiphertext(chunk, size_t(r));
        fed = true;
    }
    std::string tlsEnd;
    if (fed) {
        if (m_state == State::Securing) {
            const TlsStatus status = m_tls->Handshake();
            m_tls->TakeCiphertext(&m_out);
            if (status == TlsStatus::Failed) return Fail(m_tls->Error().c_str());
            if (status == TlsStatus::Done) {
                m_state = State::Upgrading;
                const std::vector<uint8_t> request = std::move(m_plainWaiting);
                m_plainWaiting.clear();
                if (!SendPlain(request.data(), request.size())) return Fail(m_tls->Error().c_str());
            }
        }
        if (m_state != State::Securing) {
            std::vector<uint8_t> plain;
            if (m_tls->Read(&plain) == TlsStatus::Failed) tlsEnd = m_tls->Error();
            m_tls->TakeCiphertext(&m_out);
            if (!plain.empty() && !Absorb(plain.data(), plain.size())) return;
        }
        if (!Flush()) return Fail("send failed");
    }
    if (m_state == State::Open) {
        for (;;) {
            const WsDecode result = m_decoder.Next(Net_Limits().maxPacket);
            if (result == WsDecode::Message) {
                m_messages.emplace_back(m_decoder.message, m_decoder.text);
                continue;
            }
            if (result == WsDecode::Closed) {
                m_state = State::Closed;
                ::close(m_handle);
                m_handle = -1;
                return;
            }
            if (result == WsDecode::Bad) return Fail(m_decoder.error.c_str());
            break;
        }
    }
    if (ended) return Fail("closed by the server");
    if (!tlsEnd.empty()) return Fail(tlsEnd.c_str());
    if (m_state != State::Open || m_decoder.replies.empty()) return;
    // Our pongs go masked, as every frame of a client must.
    const std::vector<uint8_t> replies = std::move(m_decoder.replies);
    m_decoder.replies.clear();
    size_t at = 0;
    while (at + 2 <= replies.size()) {
        const size_t length = replies[at + 1] & 0x7F;  // pings carry at most 125 bytes
        const auto frame = MaskedFrame(replies[at], replies.data() + at + 2, length);
        if (!SendPlain(frame.data(), frame.size())) return Fail(m_tls->Error().c_str());
        at += 2 + length;
    }
    if (!Flush()) Fail("send failed");
}

int WebSocketClient::ConnectStatus() {
    Pump();
    if (m_state == State::Open) return 1;
    return Closed() ? 2 : 0;
}

bool WebSocketClient::Send(const void* bytes, int count, bool isText) {
    if (m_state != State::Open) {
        if (Closed()) g_pDebugConsole->Output("Attempted to send packet on closed WebSocket\n");
        return false;
    }
    const auto frame = MaskedFrame(isText ? 0x81 : 0x82, static_cast<const uint8_t*>(bytes), uint64_t(count));
    if (!SendPlain(frame.data(), frame.size())) {
        Fail(m_tls->Error().c_str());
        return false;
    }
    if (!Flush()) {
        Fail("send queue past its bound");
        return false;
    }
    return true;
}

bool WebSocketClient::Receive(std::vector<uint8_t>* message, bool* isText) {
    if (m_messages.empty()) Pump();
    if (m_messages.empty()) return false;
    *message = std::move(m_messages.front().first);
    *isText = m_messages.front().second;
    m_messages.pop_front();
    return true;
}
