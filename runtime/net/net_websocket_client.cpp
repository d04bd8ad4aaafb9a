// The connecting side of WebSocket. Frames we send are masked with a fresh
// key each; frames the server sends are decoded by the same decoder the
// server uses for its clients, with the same cap.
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
        Fail("secure WebSocket connections are not available");
        return;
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
    m_out.assign(request.begin(), request.end());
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

void WebSocketClient::Pump() {
    if (m_handle < 0) return;
    if (!Flush()) return Fail("send failed");
    uint8_t chunk[16384];
    for (int reads = 0; reads < 16; ++reads) {
        const ssize_t r = ::recv(m_handle, chunk, sizeof chunk, 0);
        if (r == 0) return Fail("closed by the server");
        if (r < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) break;
            return Fail("receive failed");
        }
        if (m_state == State::Connecting) m_state = State::Upgrading;
        if (m_state == State::Upgrading) {
            m_answer.append(reinterpret_cast<const char*>(chunk), size_t(r));
            const size_t end = m_answer.find("\r\n\r\n");
            if (end == std::string::npos) {
                if (m_answer.size() > kMaxAnswer) return Fail("upgrade answer too long");
                continue;
            }
            const std::string head = m_answer.substr(0, end + 2);
            const std::string accept = "Sec-WebSocket-Accept: " + WebSocket_AcceptKey(m_key) + "\r\n";
            if (head.compare(0, 12, "HTTP/1.1 101") != 0 || head.find(accept) == std::string::npos)
                return Fail("upgrade refused");
            m_decoder.Feed(reinterpret_cast<const uint8_t*>(m_answer.data()) + end + 4, m_answer.size() - end - 4);
            m_answer.clear();
            m_state = State::Open;
        } else {
            m_decoder.Feed(chunk, size_t(r));
        }
    }
    if (m_state != State::Open) return;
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
        } else if (result == WsDecode::Bad) {
            Fail(m_decoder.error.c_str());
        }
        break;
    }
    if (!m_decoder.replies.empty()) {
        // Our pongs go masked, as every frame of a client must.
        const std::vector<uint8_t> replies = std::move(m_decoder.replies);
        m_decoder.replies.clear();
        size_t at = 0;
        while (at + 2 <= replies.size()) {
            const size_t length = replies[at + 1] & 0x7F;  // pings carry at most 125 bytes
            const auto frame = MaskedFrame(replies[at], replies.data() + at + 2, length);
            m_out.insert(m_out.end(), frame.begin(), frame.end());
            at += 2 + length;
        }
        if (!Flush()) Fail("send failed");
    }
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
    m_out.insert(m_out.end(), frame.begin(), frame.end());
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
