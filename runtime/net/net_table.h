// The socket table: 1024 slots whose index is the socket id scripts hold and
// events carry. A slot holds a socket, a server, or a client a server
// accepted (the server owns it). "SocketMutex" guards the table; it is taken
// before "DsMutex" wherever both are held.
#pragma once

#include <cstdint>

class Mutex;
class qvSocket;
class qvServer;

constexpr int32_t kSocketTableSize = 1024;

struct SocketSlot {
    bool inUse = false;
    bool isServerClient = false;
    qvSocket* socket = nullptr;
    qvServer* server = nullptr;
};

SocketSlot* SocketTable();
Mutex* Socket_Mutex();
class SocketMutexLock {
public:
    SocketMutexLock();
    ~SocketMutexLock();
    SocketMutexLock(const SocketMutexLock&) = delete;
    SocketMutexLock& operator=(const SocketMutexLock&) = delete;
};

int32_t AllocSocket();
void FreeSocket(int32_t index);
int32_t FreeSocket(qvSocket* socket);
// The slot in use holding a socket (not a server), or null.
SocketSlot* Socket_Slot(int32_t index);

// The networking step, the servers' polling while a connect waits, and the end of the run.
void Network_Update();
void Network_PollServers();
void Network_Shutdown();
// Events of type 1 (connected) or 2 (gone), 3 (data) and 4 (connect result).
void Network_PostConnectionEvent(int32_t serverId, int32_t socketId, int32_t port, int32_t otherPort,
                                 const char* ip, bool connected);
void Network_PostDataEvent(int32_t socketId, int32_t buffer, int32_t size, int32_t messageType = 0);
void Network_PostConnectResultEvent(int32_t socketId, bool succeeded);

// The networking module's builtins.
void InitNetworkFunctions();
void Net_Install();
