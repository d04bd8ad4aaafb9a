// Messages per second and round-trip latency on 127.0.0.1 for framed TCP,
// reliable UDP and WebSocket, each with 64-byte and 16 KiB payloads. Both
// ends live in this process and are driven by the networking step, as a game
// with a server and a client of its own would be; an echo answers each
// message from the event that delivered it.
//
//   net_bench            (ROUNDS=N round trips per case, default 2000)
//
// Throughput: ROUNDS messages, sent in windows (the send queue's bound for
// streams; 32 for reliable UDP, whose datagrams the kernel drops past its
// receive buffer and resends only every 3 s), timed until the last echo came.
// Latency: one message at a time, send to echo, median and 99th percentile.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/support.h"
#include "runtime/io/buffer_table.h"
#include "runtime/net/net_reliable.h"
#include "runtime/net/net_server.h"
#include "runtime/net/net_socket.h"
#include "runtime/net/net_table.h"
#include "runtime/net/tests/net_test_support.h"
#include "runtime/script/console.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Quiet final : tagIConsole {
    bool Active() override { return true; }
    char* OutputV(const char*, va_list) override { return nullptr; }
};

// One end sends, the other echoes: what each case provides.
struct Pair {
    std::function<void(const std::string&)> send;  // from the client
    std::function<void(const NetEvent&)> echo;     // at the server, for a data event
    int32_t clientId = -1;
};

int g_echoed = 0;

// Steps until `count` echoes have come back to the client.
bool RunUntil(Pair& pair, int count) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (g_echoed < count) {
        Network_Update();
        DeliveredEvents().clear();
        DeliverNetworkEvents();
        for (const NetEvent& e : DeliveredEvents()) {
            if (e.at("type") != "3") continue;
            if (e.at("id") == std::to_string(pair.clientId)) ++g_echoed;
            else pair.echo(e);
        }
        if (Clock::now() > deadline) return false;
    }
    return true;
}

void Measure(const char* name, Pair& pair, size_t size, int rounds, int window) {
    const std::string payload(size, 'm');
    // Latency, one at a time.
    std::vector<double> times;
    g_echoed = 0;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        pair.send(payload);
        if (!RunUntil(pair, i + 1)) {
            std::printf("%-14s %6zu B  stalled\n", name, size);
            return;
        }
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // Throughput, all at once (in batches the send queue's bound allows).
    g_echoed = 0;
    const auto start = Clock::now();
    const int batch = window;
    for (int sent = 0; sent < rounds;) {
        for (int i = 0; i < batch && sent < rounds; ++i, ++sent) pair.send(payload);
        if (!RunUntil(pair, sent)) break;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%-14s %6zu B  %9.0f msg/s  round trip median %7.1f us  p99 %7.1f us\n", name, size,
                g_echoed / seconds, times[times.size() / 2], times[times.size() * 99 / 100]);
}

int32_t Server(int32_t kind) {
    const int32_t slot = AllocSocket();
    qvServer* server = new qvServer(false);
    SocketTable()[slot].server = server;
    sockaddr_in6 loopback{};
    inet_pton(AF_INET6, "::ffff:127.0.0.1", &loopback.sin6_addr);
    server->Open(kind, 0, 4, false, &loopback);
    server->SetId(slot);
    return slot;
}

qvSocket* Socket(int32_t kind) {
    const int32_t id = AllocSocket();
    qvSocket* socket = new qvSocket(kind);
    SocketTable()[id].socket = socket;
    socket->id = id;
    socket->AllocReceiveBuffer(65536);
    return socket;
}

// Connects and runs steps until the connect event came.
bool Connect(qvSocket* socket, const std::string& address, int port) {
    g_network_async_connect = true;
    socket->ConnectWrap(address.c_str(), port, true);
    for (int i = 0; i < 100000; ++i) {
        Network_Update();
        DeliveredEvents().clear();
        DeliverNetworkEvents();
        for (const NetEvent& e : DeliveredEvents())
            if (e.at("type") == "4") return e.at("succeeded") == "1";
    }
    return false;
}

qvSocket* SocketOf(const NetEvent& e) {
    return SocketTable()[std::stoi(e.at("id"))].socket;
}

}  // namespace

int main() {
    const int rounds = std::getenv("ROUNDS") ? std::atoi(std::getenv("ROUNDS")) : 2000;
    Quiet quiet;
    g_pDebugConsole = &quiet;
    crc32_init_table();
    Net_Limits().maxSendQueue = 64 << 20;
    InitNetworkFunctions();
    for (size_t size : {size_t(64), size_t(16384)}) {
        {
            const int32_t server = Server(eSocketType_tcp);
            qvSocket* client = Socket(eSocketType_tcp);
            const int port = SocketTable()[server].server->BoundPort();
            Connect(client, "127.0.0.1", port);
            Pair pair;
            pair.clientId = client->id;
            pair.send = [client](const std::string& p) { client->SendPacket(p.data(), int(p.size())); };
            pair.echo = [](const NetEvent& e) { SocketOf(e)->SendPacket(e.at("bytes").data(), int(e.at("bytes").size())); };
            Measure("framed TCP", pair, size, rounds, std::max(1, int((4u << 20) / (size + 64))));
            Network_Shutdown();
        }
        {
            qvSocket* a = Socket(eSocketType_udp);
            qvSocket* b = Socket(eSocketType_udp);
            int ports[2];
            qvSocket* both[2] = {a, b};
            for (int i = 0; i < 2; ++i) {
                both[i]->Open();
                sockaddr_in6 any{};
                any.sin6_family = AF_INET6;
                both[i]->Bind(any);
                both[i]->reliableUdp = true;
                sockaddr_in6 bound{};
                socklen_t length = sizeof bound;
                getsockname(both[i]->handle, reinterpret_cast<sockaddr*>(&bound), &length);
                ports[i] = ntohs(bound.sin6_port);
            }
            Pair pair;
            pair.clientId = a->id;
            const int portB = ports[1];
            pair.send = [a, portB](const std::string& p) {
                Rely_SendData(a, "127.0.0.1", portB, reinterpret_cast<const uint8_t*>(p.data()), int(p.size()));
            };
            pair.echo = [b](const NetEvent& e) {
                Rely_SendData(b, e.at("ip").c_str(), std::stoi(e.at("port")), reinterpret_cast<const uint8_t*>(e.at("bytes").data()),
                              int(e.at("bytes").size()));
            };
            Measure("reliable UDP", pair, size, rounds, 32);
            Network_Shutdown();
        }
        {
            const int32_t server = Server(eSocketType_ws);
            qvSocket* client = Socket(eSocketType_ws);
            const int port = SocketTable()[server].server->BoundPort();
            Connect(client, "ws://127.0.0.1/", port);
            Pair pair;
            pair.clientId = client->id;
            pair.send = [client](const std::string& p) { client->SendWebSocket(p.data(), int(p.size()), true, false); };
            pair.echo = [](const NetEvent& e) {
                SocketOf(e)->SendWebSocket(e.at("bytes").data(), int(e.at("bytes").size()), true, false);
            };
            Measure("WebSocket", pair, size, rounds, std::max(1, int((4u << 20) / (size + 64))));
            Network_Shutdown();
        }
    }
    Buffer_FreeAll();
    return 0;
}
