// The development tool's side of the debugger link for the run tests: a
// blocking loopback connection that passes the handshake, sends requests
// {magic, 44, length, command, body} and reads whole replies, each read
// bounded by a receive timeout.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

constexpr uint32_t kMagic = 0xBE11C0DEu;

class Peer {
public:
    bool Connect(int port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval limit{20, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
        std::vector<uint8_t> greeting = Read(18);
        if (greeting.size() != 18 || std::memcmp(greeting.data(), "KX:Studio-Connect", 18) != 0) return false;
        SendWords({0x4F52564Eu, 0x1B2C3D4Eu, 16, 0});
        std::vector<uint8_t> welcome = Read(12);
        return welcome.size() == 12 && Word(welcome, 0) == 0x414E4556u && Word(welcome, 4) == 0x5E6F7A8Bu;
    }
    void Close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    ~Peer() { Close(); }

    static std::vector<uint8_t> Request(uint32_t command, const std::vector<uint8_t>& body = {}) {
        std::vector<uint8_t> r;
        Put(r, kMagic), Put(r, 44), Put(r, uint32_t(16 + body.size())), Put(r, command);
        r.insert(r.end(), body.begin(), body.end());
        return r;
    }
    void Send(const std::vector<uint8_t>& bytes) { ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    void SendWords(std::initializer_list<uint32_t> words) {
        std::vector<uint8_t> bytes;
        for (uint32_t w : words) Put(bytes, w);
        Send(bytes);
    }
    // One reply: magic, total length, then the rest.
    std::vector<uint8_t> Reply() {
        std::vector<uint8_t> head = Read(8);
        if (head.size() != 8 || Word(head, 0) != kMagic || Word(head, 4) < 8) return {};
        std::vector<uint8_t> rest = Read(Word(head, 4) - 8);
        head.insert(head.end(), rest.begin(), rest.end());
        return head.size() == Word(head, 4) ? head : std::vector<uint8_t>{};
    }
    // Waits, within the receive limit, until the link has read all that was
    // sent: the kernel holds no unread byte on the link's end of this
    // connection (the one whose far port is this end's).
    bool AllRead() const {
        sockaddr_in self{};
        socklen_t length = sizeof self;
        if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&self), &length) != 0) return false;
        char port[8];
        std::snprintf(port, sizeof port, ":%04X", unsigned(ntohs(self.sin_port)));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
                std::ifstream in(table);
                std::string line, slot, local, remote, state, queues;
                std::getline(in, line);  // the heading
                while (std::getline(in, line)) {
                    std::istringstream fields(line);
                    fields >> slot >> local >> remote >> state >> queues;
                    if (!remote.ends_with(port) || queues.find(':') == std::string::npos) continue;
                    if (std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16) == 0) return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // The mouse-instance request as a round trip: one more service has passed.
    uint32_t RoundTrip() {
        Send(Request(15));
        std::vector<uint8_t> reply = Reply();
        return reply.size() == 16 && Word(reply, 8) == 15 ? Word(reply, 12) : 0x12345678u;
    }

    static uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
        uint32_t v = 0;
        if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
        return v;
    }
    template <typename T>
    static void Put(std::vector<uint8_t>& out, T v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        out.insert(out.end(), p, p + sizeof v);
    }

private:
    std::vector<uint8_t> Read(size_t n) {
        std::vector<uint8_t> bytes(n);
        size_t got = 0;
        while (got < n) {
            const ssize_t r = ::recv(m_fd, bytes.data() + got, n - got, 0);
            if (r <= 0) return {};
            got += size_t(r);
        }
        return bytes;
    }
    int m_fd = -1;
};


// Reads a reply from a position on; a read past the end answers 0 (or "")
// and marks the reader failed.
class ReplyReader {
public:
    ReplyReader(const std::vector<uint8_t>& bytes, size_t at) : m_bytes(bytes), m_at(at) {}
    bool Ok() const { return m_ok; }
    size_t Position() const { return m_at; }
    uint16_t U16() { return Read<uint16_t>(); }
    uint32_t U32() { return Read<uint32_t>(); }
    int32_t S32() { return Read<int32_t>(); }
    uint64_t U64() { return Read<uint64_t>(); }
    float F32() { return Read<float>(); }
    double F64() { return Read<double>(); }
    // A string: u32 n (bytes + 1), the bytes and a zero.
    std::string String() {
        const uint32_t n = U32();
        if (!m_ok || n == 0 || n > m_bytes.size() - m_at || m_bytes[m_at + n - 1] != 0) {
            m_ok = false;
            return "";
        }
        std::string text(reinterpret_cast<const char*>(&m_bytes[m_at]), n - 1);
        m_at += n;
        return text;
    }
    std::vector<uint8_t> Bytes(size_t n) {
        if (!m_ok || n > m_bytes.size() - m_at) {
            m_ok = false;
            return {};
        }
        std::vector<uint8_t> out(m_bytes.begin() + long(m_at), m_bytes.begin() + long(m_at + n));
        m_at += n;
        return out;
    }

private:
    template <typename T>
    T Read() {
        T value{};
        if (!m_ok || sizeof value > m_bytes.size() - m_at) {
            m_ok = false;
            return value;
        }
        std::memcpy(&value, &m_bytes[m_at], sizeof value);
        m_at += sizeof value;
        return value;
    }
    const std::vector<uint8_t>& m_bytes;
    size_t m_at;
    bool m_ok = true;
};
