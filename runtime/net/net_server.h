// qvServer: a listening socket and the clients it accepted. One step polls
// them all with one zero-time poll (descriptors of 1024 and above work), so a
// step never waits. A client that breaks the protocol, lets its send queue
// overflow or does not log in within the login time-out is closed; a client
// beyond the client limit, the socket table or the process's descriptors is
// refused at once and the others go on being served.
#pragma once

#include <netinet/in.h>
#include <poll.h>

#include <cstdint>
#include <vector>

class qvSocket;

// What a server opened with the debugger mark hands on, for the debugger
// link to fill in: a client that passed the handshake, each debugger frame
// it sends (header included), and its going away. Such clients take no slot
// of the scripts' socket table and raise no networking event.
struct NetDebuggerHooks {
    void (*connected)(qvSocket* client) = [](qvSocket*) {};
    void (*request)(qvSocket* client, const uint8_t* bytes, int length) = [](qvSocket*, const uint8_t*, int) {};
    void (*disconnected)(qvSocket* client) = [](qvSocket*) {};
};
extern NetDebuggerHooks g_NetDebuggerHooks;

class qvServer {
public:
    explicit qvServer(bool raw);
    ~qvServer();
    qvServer(const qvServer&) = delete;
    qvServer& operator=(const qvServer&) = delete;

    // Binds the unspecified IPv6 address unless given one; 0 or negative.
    int Open(int32_t kind, int port, int32_t clientLimit, bool debugger, const sockaddr_in6* bindAddress = nullptr);
    void Process();
    void HandleClientData(qvSocket* client, const uint8_t* bytes, int length, int messageKind = 0);
    void UpgradeWebSocket(qvSocket* client, const uint8_t* bytes, int length);
    // Takes the client out of the server's list; true when it was there.
    bool RemoveClient(qvSocket* client);
    void SetId(int32_t id);

    qvSocket* Listener() const { return m_listener; }
    int32_t Id() const { return m_id; }
    int32_t Kind() const { return m_kind; }
    int32_t ClientCount() const { return int32_t(m_clients.size()); }
    // The port the listener is bound to (the port the kernel chose for 0).
    int BoundPort() const;

private:
    void ProcessStream();
    void ProcessDatagrams();
    void AcceptClients();
    void Refuse(int handle);
    void ServeClient(qvSocket* client);
    void Disconnect(qvSocket* client);
    void Drop(qvSocket* client);

    bool m_raw;
    int32_t m_kind = 0;
    int32_t m_id = -1;
    int32_t m_clientLimit = 1014;
    qvSocket* m_listener = nullptr;
    std::vector<qvSocket*> m_clients;  // served in this order
    std::vector<pollfd> m_pollSet;     // scratch, rebuilt each step
    int m_reserveHandle = -1;          // given back for a moment to refuse when out of descriptors
};
