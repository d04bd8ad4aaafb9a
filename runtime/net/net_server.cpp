// The server: accepts, greets, checks logins and serves its clients, all in
// one zero-time poll per step. Clients that misbehave are closed one by one
// while the others go on; the server holds nothing for a client beyond its
// bounded buffers.
#include "runtime/net/net_server.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "runtime/core/timing.h"
#include "runtime/net/net_socket.h"
#include "runtime/net/net_table.h"
#include "runtime/net/net_websocket.h"
#include "runtime/script/console.h"

namespace {

// Bounds the accepting done in one step. Clients past it stay in the kernel's queue until the next
// step.
constexpr int kAcceptsPerStep = 256;

uint32_t Word(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int OpenReserve() {
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

}  // namespace

NetDebuggerHooks g_NetDebuggerHooks;

qvServer::qvServer(bool raw) : m_raw(raw) {
    Socket_Startup();
}

// The clients are not deleted here. They only lose their pointer back to the server, which would
// dangle otherwise.
qvServer::~qvServer() {
    for (qvSocket* client : m_clients) client->server = nullptr;
    delete m_listener;
    if (m_reserveHandle >= 0) ::close(m_reserveHandle);
}

int qvServer::Open(int32_t kind, int port, int32_t clientLimit, bool debugger, const sockaddr_in6* bindAddress) {
    m_clientLimit = clientLimit;
    m_kind = kind;
    // Refused before the old listener is deleted, so a bad kind leaves an open server listening,
    // though m_kind and m_clientLimit already hold the new values.
    if (kind >= 7 || kind == 2) return -1;
    delete m_listener;
    m_listener = new qvSocket(kind);
    m_listener->debugger = debugger;
    m_listener->Open();
    if (m_listener->handle < 0) {
        g_pDebugConsole->Output("Error: Can't open main server socket\n");
        delete m_listener;
        m_listener = nullptr;
        return -1;
    }
    sockaddr_in6 address{};
    if (bindAddress) address = *bindAddress;
    // Family and port are set after the copy, so a given bindAddress contributes its address and
    // scope but not its own port.
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(uint16_t(port));
    int result = m_listener->Bind(address);
    if (result != 0) {
        g_pDebugConsole->Output("cannot bind port ");
        delete m_listener;
        m_listener = nullptr;
        return result;
    }
    if (Socket_IsStreamKind(kind)) {
        // The kernel's own queue holds a burst of clients between two steps.
        result = m_listener->Listen(SOMAXCONN);
        if (result != 0) {
            g_pDebugConsole->Output("cannot listen on selected port");
            delete m_listener;
            m_listener = nullptr;
            return result;
        }
    } else {
        // A datagram server has no clients to receive for it. The listener reads for all peers,
        // and 65536 bytes hold any single datagram whole.
        m_listener->AllocReceiveBuffer(65536);
    }
    // This is the port that was asked for, so it stays 0 when the kernel chose one; BoundPort asks
    // the handle for the real number.
    m_listener->port = port;
    if (m_reserveHandle < 0) m_reserveHandle = OpenReserve();
    return 0;
}

int qvServer::BoundPort() const {
    if (!m_listener || m_listener->handle < 0) return -1;
    sockaddr_in6 address{};
    socklen_t length = sizeof address;
    if (getsockname(m_listener->handle, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
    return ntohs(address.sin6_port);
}

void qvServer::SetId(int32_t id) {
    m_id = id;
    if (m_listener) m_listener->id = id;
}

// Only unlinks the client. Closing and freeing it stay with the caller.
bool qvServer::RemoveClient(qvSocket* client) {
    auto it = std::find(m_clients.begin(), m_clients.end(), client);
    if (it == m_clients.end()) return false;
    m_clients.erase(it);
    client->server = nullptr;
    return true;
}

void qvServer::Process() {
    if (!m_listener) return;
    if (Socket_IsStreamKind(m_kind)) ProcessStream();
    else ProcessDatagrams();
}

void qvServer::ProcessDatagrams() {
    m_listener->ReceiveDatagrams();
}

void qvServer::ProcessStream() {
    SocketMutexLock lock;
    m_pollSet.clear();
    // The listener takes entry 0, so client i is found at entry i + 1. The lookup below depends on
    // that shift.
    m_pollSet.push_back({m_listener->handle, POLLIN, 0});
    for (qvSocket* client : m_clients) {
        // Room to write is asked for only while bytes are queued. An idle socket is almost always
        // writable and would be reported ready in every step.
        const short events = short(POLLIN | (client->QueuedBytes() ? POLLOUT : 0));
        m_pollSet.push_back({client->handle, events, 0});
    }
    // The clients polled are this step's; ones accepted now wait for the next.
    std::vector<qvSocket*> polled = m_clients;
    const int ready = ::poll(m_pollSet.data(), nfds_t(m_pollSet.size()), 0);
    if (ready < 0) Socket_LogLastError();
    const int64_t now = Timing_Now();
    for (size_t i = 0; i < polled.size(); ++i) {
        qvSocket* client = polled[i];
        // With no descriptor ready the events are not looked at, but the loop still runs: queued
        // bytes and the login time-out need attention in every step.
        const short revents = ready > 0 ? m_pollSet[i + 1].revents : 0;
        if (revents & (POLLIN | POLLHUP | POLLERR)) {
            if (!client->ReceiveStream(this)) {
                // Disconnected here means that the upgrade or login was turned down, so the client
                // goes without an event. Any other failure goes through Disconnect, which decides
                // by the client's state whether an event is due.
                if (client->clientState == ClientState::Disconnected) Drop(client);
                else Disconnect(client);
                continue;
            }
        }
        // Also answers false when an earlier Send marked the socket broken, so an overflow caused
        // by script code between steps closes the client here.
        if (!client->FlushSendQueue()) {
            g_pDebugConsole->Output("Client(%d): send queue past its bound, closing\n", int(client->id));
            Disconnect(client);
            continue;
        }
        const bool loggingIn =
            client->clientState == ClientState::AwaitingLogin || client->clientState == ClientState::AwaitingUpgrade;
        // Only clients still in the handshake have a deadline. It runs from the accept, so
        // trickling in bytes does not extend it.
        if (loggingIn && now - client->acceptedAt > Net_Limits().loginTimeout) {
            g_pDebugConsole->Output("Client(%d): login timed out\n", int(client->id));
            Disconnect(client);
        }
    }
    // Accepting comes last, so places and table slots freed by the loop above can be used in the
    // same step.
    if (ready > 0 && (m_pollSet[0].revents & POLLIN)) AcceptClients();
}

void qvServer::Refuse(int handle) {
    qvSocket refused(m_kind);
    refused.handle = handle;
    refused.FetchPeerName();
    g_pDebugConsole->Output("Client Refused: %s\n", refused.addressText);
    if (::send(handle, NetWire::kRefusal, sizeof NetWire::kRefusal, MSG_NOSIGNAL) != ssize_t(sizeof NetWire::kRefusal))
        g_pDebugConsole->Output("send error");
}

void qvServer::AcceptClients() {
    for (int n = 0; n < kAcceptsPerStep; ++n) {
        int handle = m_listener->Accept();
        if (handle < 0 && (errno == EMFILE || errno == ENFILE) && m_reserveHandle >= 0) {
            // Out of descriptors: the spare one lets the waiting client be
            // taken and closed, so it does not stay ready for ever.
            ::close(m_reserveHandle);
            m_reserveHandle = -1;
            handle = m_listener->Accept();
            if (handle >= 0) {
                Refuse(handle);
                ::close(handle);
            }
            m_reserveHandle = OpenReserve();
            continue;
        }
        // An empty queue ends here with EAGAIN, which is the usual way out of the loop.
        if (handle < 0) return;
        if (int32_t(m_clients.size()) >= m_clientLimit) {
            Refuse(handle);
            ::close(handle);
            continue;
        }
        int32_t slot = -1;
        if (!m_listener->debugger) {
            // The slot is claimed before the client object is made, so a full table needs no
            // object undone. A debugger client keeps slot -1.
            slot = AllocSocket();
            if (slot < 0) {
                Refuse(handle);
                ::close(handle);
                continue;
            }
        }
        qvSocket* client = qvSocket::FromHandle(handle, m_kind, true);
        client->server = this;
        client->raw = m_raw;
        client->debugger = m_listener->debugger;
        client->acceptedAt = Timing_Now();
        if (slot >= 0) {
            SocketSlot& s = SocketTable()[slot];
            s.isServerClient = true;
            s.socket = client;
        }
        m_clients.push_back(client);
        client->FetchPeerName();
        g_pDebugConsole->Output("Client(%d) Connected: %s\n", int(slot), client->addressText);
        client->port = m_listener->port;
        client->id = slot;
        if (m_kind == eSocketType_ws) {
            client->clientState = ClientState::AwaitingUpgrade;
        } else if (!m_raw) {
            client->clientState = ClientState::AwaitingLogin;
            // The greeting must be the first thing sent, because a connector waits for it before
            // it sends its login. No event has named this client yet, so a failed send drops it
            // silently, and it must not be touched after Drop.
            if (client->Send(NetWire::kGreeting, int(sizeof NetWire::kGreeting)) != int(sizeof NetWire::kGreeting)) {
                g_pDebugConsole->Output("send error");
                Drop(client);
            }
        } else {
            // A raw server has no handshake, so the client counts as connected at once and the
            // event goes out here instead of after a login.
            client->clientState = ClientState::Connected;
            Network_PostConnectionEvent(m_id, client->id, client->port, client->remotePort, client->addressText, true);
        }
    }
}

// A failed upgrade only changes the state. The client is still inside its own receive call, so the
// step closes it after that call returns.
void qvServer::UpgradeWebSocket(qvSocket* client, const uint8_t* bytes, int length) {
    const WebSocketUpgrade upgrade = WebSocket_Upgrade(std::string(reinterpret_cast<const char*>(bytes), size_t(length)));
    if (!upgrade.ok) {
        g_pDebugConsole->Output("Socket(%d): WS handshake failed (%s).\n", int(client->id), upgrade.reason.c_str());
        client->clientState = ClientState::Disconnected;
        return;
    }
    // The answer is plain HTTP and goes through Send; everything after it has to be wrapped in
    // WebSocket frames.
    client->Send(upgrade.answer.data(), int(upgrade.answer.size()));
    g_pDebugConsole->Output("Socket(%d): WebSocket handshake completed, switching to WS protocol.\n", int(client->id));
    if (m_raw) {
        client->clientState = ClientState::Connected;
        Network_PostConnectionEvent(m_id, client->id, client->port, client->remotePort, client->addressText, true);
    } else {
        client->clientState = ClientState::AwaitingLogin;
        client->SendWebSocket(NetWire::kGreeting, int(sizeof NetWire::kGreeting), false, false);
    }
}

// Moves a client through its states: AwaitingUpgrade leads to AwaitingLogin, or to Connected on a
// raw server, and a good login leads to Connected. The state chosen here also decides how the
// client cuts its next bytes, so it must be set before this returns.
void qvServer::HandleClientData(qvSocket* client, const uint8_t* bytes, int length, int messageKind) {
    if (client->clientState == ClientState::AwaitingUpgrade) {
        UpgradeWebSocket(client, bytes, length);
        return;
    }
    if (client->clientState == ClientState::AwaitingLogin) {
        // The length test stands first and guards the word reads after it. The login must bring
        // both proof words and name its own size.
        if (length >= NetWire::kLoginSize && Word(bytes) == NetWire::kConnectorProof1 &&
            Word(bytes + 4) == NetWire::kConnectorProof2 && Word(bytes + 8) == uint32_t(NetWire::kLoginSize)) {
            uint8_t welcome[NetWire::kWelcomeSize];
            const uint32_t words[3] = {NetWire::kAcceptorProof1, NetWire::kAcceptorProof2, uint32_t(NetWire::kWelcomeSize)};
            for (int w = 0; w < 3; ++w)
                for (int b = 0; b < 4; ++b) welcome[w * 4 + b] = uint8_t(words[w] >> (8 * b));
            if (m_kind == eSocketType_ws) client->SendWebSocket(welcome, int(sizeof welcome), false, false);
            else client->Send(welcome, int(sizeof welcome));
            // The state changes before the hook or event runs, so whoever is told already sees a
            // connected client.
            client->clientState = ClientState::Connected;
            if (client->debugger) g_NetDebuggerHooks.connected(client);
            else Network_PostConnectionEvent(m_id, client->id, client->port, client->remotePort, client->addressText, true);
        } else {
            g_pDebugConsole->Output("ERROR: login failed\n");
            // Ended by the server once the receive returns: no event.
            client->clientState = ClientState::Disconnected;
        }
        return;
    }
    if (client->clientState != ClientState::Connected) return;
    if (client->debugger) {
        // Only whole debugger frames reach the link; anything else is dropped.
        if (length >= 16 && Word(bytes) == NetWire::kDebuggerMagic && Word(bytes + 4) == NetWire::kDebuggerHeaderSize)
            g_NetDebuggerHooks.request(client, bytes, length);
        return;
    }
    client->DeliverPacket(length, bytes, messageKind);
}

// A client that goes away: a disconnect event when it had been counted as
// connected (or was awaiting its upgrade).
void qvServer::Disconnect(qvSocket* client) {
    // State, ports and address are copied first, because the event is posted after FreeSocket,
    // when the client may no longer be read.
    const ClientState before = client->clientState;
    g_pDebugConsole->Output("Client(%d) Disconnected: %s\n", int(client->id), client->addressText);
    const int32_t port = client->port, remotePort = client->remotePort;
    char ip[64];
    std::memcpy(ip, client->addressText, sizeof ip);
    RemoveClient(client);
    client->Close();
    client->clientState = ClientState::Disconnected;
    if (client->debugger) {
        if (before == ClientState::Connected) g_NetDebuggerHooks.disconnected(client);
        delete client;
        return;
    }
    const int32_t id = FreeSocket(client);
    // A client that was still logging in had not been announced, so its going away raises no event
    // either.
    if (before == ClientState::Connected || before == ClientState::AwaitingUpgrade)
        Network_PostConnectionEvent(m_id, id, port, remotePort, ip, false);
}

// A client ended without an event: a failed login or greeting.
void qvServer::Drop(qvSocket* client) {
    // It leaves the list before it is freed, or the next step would poll a dead pointer.
    RemoveClient(client);
    client->Close();
    if (client->debugger) delete client;
    else FreeSocket(client);
}
