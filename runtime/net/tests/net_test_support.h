// What the networking tests share: the networking events a pass delivers,
// read back from their maps and buffers, and a plain blocking peer socket.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/io/async_request.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"
#include "runtime/lib/ds.h"
#include "runtime/lib/ds_map.h"
#include "runtime/script/console.h"
#include "runtime/script/game_variables.h"

// One delivered event 68: its keys as texts ("buffer" replaced by the bytes it held).
using NetEvent = std::map<std::string, std::string>;

inline std::vector<NetEvent>& DeliveredEvents() {
    static std::vector<NetEvent> events;
    return events;
}

inline void CollectEvent(int32_t eventNumber) {
    NetEvent event;
    event["event"] = std::to_string(eventNumber);
    DsMutexLock lock;
    CDS_Map* map = DsMap_Get(g_GameVariables.asyncMap);
    if (!map) return;
    map->ForEach([&](DsMapEntry* entry) {
        const std::string key = entry->key.CStrOrEmpty();
        if (entry->value.Kind() == VALUE_STRING) event[key] = entry->value.CStrOrEmpty();
        else event[key] = std::to_string(int64_t(entry->value.val));
    });
    if (event.count("buffer")) {
        Buffer_Standard* b = Buffer_Get(std::stoi(event["buffer"]));
        event["bytes"] = b ? std::string(reinterpret_cast<const char*>(b->data), size_t(b->usedSize)) : "<none>";
    }
    DeliveredEvents().push_back(event);
}

// Delivers every posted event into DeliveredEvents.
inline void DeliverNetworkEvents() {
    Async_DeliverRequests(CollectEvent);
}

// Keeps the debug console's lines.
struct RecordingConsole final : tagIConsole {
    bool Active() override { return true; }
    char* OutputV(const char* format, va_list args) override {
        char line[1024];
        std::vsnprintf(line, sizeof line, format, args);
        lines.push_back(line);
        return nullptr;
    }
    // The lines that start with the text.
    int Count(const std::string& start) const {
        int n = 0;
        for (const std::string& line : lines) n += line.rfind(start, 0) == 0;
        return n;
    }
    // Whether any line holds the text.
    bool Contains(const std::string& text) const {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    std::string All() const {
        std::string all;
        for (const std::string& line : lines) all += line;
        return all;
    }
    std::vector<std::string> lines;
};

// A framed packet as it travels.
inline std::string Framed(const std::string& payload) {
    std::string out(12, '\0');
    const uint32_t words[3] = {0xDEADC0DEu, 12u, uint32_t(payload.size())};
    for (int w = 0; w < 3; ++w)
        for (int b = 0; b < 4; ++b) out[size_t(w * 4 + b)] = char(words[w] >> (8 * b));
    return out + payload;
}

// A blocking TCP connection to 127.0.0.1:port, or -1.
inline int ConnectLoopback(int port) {
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(handle, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(handle);
        return -1;
    }
    timeval limit{20, 0};  // a reply that never comes fails the test instead of hanging it
    setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    return handle;
}

inline void SendAll(int handle, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t r = ::send(handle, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (r <= 0) return;
        sent += size_t(r);
    }
}

// Exactly n bytes, or fewer when the peer closed first.
inline std::string ReceiveBytes(int handle, size_t n) {
    std::string out;
    char chunk[4096];
    while (out.size() < n) {
        const ssize_t r = ::recv(handle, chunk, std::min(sizeof chunk, n - out.size()), 0);
        if (r <= 0) break;
        out.append(chunk, size_t(r));
    }
    return out;
}

// How many memberships the kernel counts for FF02::1 on the interface (from
// /proc/net/igmp6), or -1 when that cannot be read.
inline int AllNodesMemberships(const std::string& interfaceName) {
    std::ifstream in("/proc/net/igmp6");
    if (!in) return -1;
    std::string index, name, group;
    int users = 0;
    std::string rest;
    while (in >> index >> name >> group >> users && std::getline(in, rest))
        if (name == interfaceName && group == "ff020000000000000000000000000001") return users;
    return 0;
}

// This process's resident memory in KiB.
inline long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}
