// The socket table, the networking step and the networking event (68).
// Lock order: "SocketMutex" first, then "DsMutex" while an event's map is
// built. The step holds the socket lock for its whole run.
#include "runtime/net/net_table.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "runtime/core/mutex.h"
#include "runtime/io/async_request.h"
#include "runtime/lib/ds.h"
#include "runtime/lib/ds_map.h"
#include "runtime/net/net_interfaces.h"
#include "runtime/net/net_reliable.h"
#include "runtime/net/net_server.h"
#include "runtime/net/net_socket.h"
#include "runtime/net/net_websocket_client.h"
#include "runtime/net/wallpaper_link.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/console.h"
#include "runtime/world/run_world.h"

namespace {

// Keeps the sockets, servers and accepted clients that scripts name by number, drives them once
// per step and turns what happens to them into networking events. AllocSocket reserves an empty
// slot, and the step then works from whatever pointer the slot holds: a server is run through
// Process and its accepted clients are passed over, while a plain socket first settles its pending
// connect and is only then read. Both ways of freeing end in one helper that cuts the links
// between servers and clients before anything is deleted.
constexpr int32_t kNetworkingEvent = 68;

// The array never moves, so a slot's address stays valid for the whole run; what it holds may
// change whenever the lock is not held.
SocketSlot g_slots[kSocketTableSize];
std::atomic<Mutex*> g_socketMutex{nullptr};
// One past the highest slot ever handed out: the frame's update looks no
// further, so a game without sockets does not walk the whole table.
int32_t g_slotsReach = 0;

// Releases the slot's contents; the caller holds the lock and has checked inUse.
void ReleaseSlot(SocketSlot& slot) {
    // Both flags drop before the loops below, so neither loop can match the slot that is being
    // released.
    slot.inUse = false;
    slot.isServerClient = false;
    if (qvServer* server = slot.server) {
        for (SocketSlot& other : g_slots) {
            // RemoveClient's result picks out the clients of this server; those of other servers
            // keep their slots. The clients are deleted while their server still exists.
            if (!other.isServerClient || !other.socket || !server->RemoveClient(other.socket)) continue;
            other.isServerClient = false;
            delete other.socket;
            other.socket = nullptr;
            other.inUse = false;
        }
        delete server;
    }
    if (qvSocket* socket = slot.socket) {
        // Servers are asked to drop the socket before it is deleted, so none is left holding a
        // pointer to it through its client list. The slot's own client flag is already cleared and
        // cannot be consulted here.
        for (SocketSlot& other : g_slots)
            if (other.inUse && other.server) other.server->RemoveClient(socket);
        socket->Close();
        socket->clientState = ClientState::Disconnected;
        delete socket;
    }
    slot.socket = nullptr;
    slot.server = nullptr;
}

// The "ip" and "port" of an event: the slot's socket, or a server's listener.
const qvSocket* EventSocket(int32_t id) {
    // The range test must come before the table is indexed. A null result is a normal case: the
    // events then carry an empty "ip" and port 0. The caller holds the socket lock.
    if (id < 0 || id >= kSocketTableSize || !g_slots[id].inUse) return nullptr;
    if (g_slots[id].socket) return g_slots[id].socket;
    return g_slots[id].server ? g_slots[id].server->Listener() : nullptr;
}

}  // namespace

// Takes no lock; the caller holds a SocketMutexLock for as long as it reads or changes slots.
SocketSlot* SocketTable() {
    return g_slots;
}

Mutex* Socket_Mutex() {
    return Mutex_CreateOnce(g_socketMutex, "SocketMutex");
}

SocketMutexLock::SocketMutexLock() {
    Socket_Mutex()->Lock();
}
SocketMutexLock::~SocketMutexLock() {
    Socket_Mutex()->Unlock();
}

// Hands out the lowest free index, or -1 when all 1024 are taken. The slot is marked in use before
// the lock is released, so two callers cannot get the same id. Until a pointer is stored in it,
// Socket_Slot returns null for it and the step passes it by.
int32_t AllocSocket() {
    SocketMutexLock lock;
    for (int32_t i = 0; i < kSocketTableSize; ++i) {
        if (g_slots[i].inUse) continue;
        // Resetting to defaults keeps pointers and flags of an earlier holder from reaching the
        // new one.
        g_slots[i] = SocketSlot{};
        g_slots[i].inUse = true;
        // Handing out index 4 makes the reach 5, so the step visits 0 to 4. Freeing a slot does
        // not lower it.
        g_slotsReach = std::max(g_slotsReach, i + 1);
        return i;
    }
    return -1;
}

// An index out of range is reported on the console, while a slot already free is passed over
// silently, so freeing an id twice does nothing the second time.
void FreeSocket(int32_t index) {
    if (index < 0 || index >= kSocketTableSize) {
        g_pDebugConsole->Output("FreeSocket: Specified socket %d invalid\n", int(index));
        return;
    }
    SocketMutexLock lock;
    if (g_slots[index].inUse) ReleaseSlot(g_slots[index]);
}

// Finds the slot by its pointer for callers that do not know the id, and returns the id it freed,
// or -1 when no slot holds the socket.
int32_t FreeSocket(qvSocket* socket) {
    SocketMutexLock lock;
    for (int32_t i = 0; i < kSocketTableSize; ++i) {
        if (!g_slots[i].inUse || g_slots[i].socket != socket) continue;
        ReleaseSlot(g_slots[i]);
        return i;
    }
    return -1;
}

// A server's id gives null here, even when its slot is in use. No lock is taken, so the result can
// be relied on only while the caller holds it.
SocketSlot* Socket_Slot(int32_t index) {
    if (index < 0 || index >= kSocketTableSize || !g_slots[index].inUse || !g_slots[index].socket) return nullptr;
    return &g_slots[index];
}

void Network_PollServers() {
    SocketMutexLock lock;
    for (SocketSlot& slot : g_slots)
        if (slot.inUse && slot.server) slot.server->Process();
}

void Network_Update() {
    // Asked once, before the lock is taken, and the one answer serves all multicast sockets of
    // this step.
    const bool interfacesChanged = Socket_RefreshInterfaces();
    SocketMutexLock lock;
    for (int32_t i = 0; i < g_slotsReach; ++i) {
        SocketSlot& slot = g_slots[i];
        if (!slot.inUse) continue;
        if (slot.server) {
            qvSocket* listener = slot.server->Listener();
            if (interfacesChanged && listener && listener->multicast && listener->kind == eSocketType_udp)
                listener->SyncMulticastGroups(Socket_GetInterfaceSet());
            // Accepted clients are left to their server, which is why their own slots are skipped
            // further down.
            slot.server->Process();
            continue;
        }
        qvSocket* socket = slot.socket;
        if (!socket || slot.isServerClient) continue;
        // Only datagram sockets join groups (as switching multicast on does).
        if (interfacesChanged && socket->multicast && socket->kind == eSocketType_udp)
            socket->SyncMulticastGroups(Socket_GetInterfaceSet());
        socket->PollConnection();
        // The slot is looked up afresh because ending a connect may have released or refilled it.
        // The old pointer is only compared here, and is used again only if the slot still holds
        // it.
        if (!g_slots[i].inUse || g_slots[i].socket != socket) continue;
        // An empty receive buffer means there is nowhere to read into, and a connect or handshake
        // still under way owns the arriving bytes.
        if (socket->receive.empty() || socket->connectPending || socket->handshakePending ||
            socket->webSocketConnectPending)
            continue;
        if (Socket_IsStreamKind(socket->kind)) {
            if (socket->handle < 0 && !socket->webSocketClient) continue;
            // With no server given, whole packets are delivered as events. The queue is flushed
            // only if receiving succeeded.
            const bool alive = socket->ReceiveStream(nullptr) && socket->FlushSendQueue();
            // A connection whose peer has gone, or that broke a bound, is closed;
            // its id stays the script's until it destroys it.
            if (!alive) {
                // Dropping the WebSocket client as well makes the handle test above skip this
                // socket in later steps. Clearing pending keeps half a packet from being joined to
                // the bytes of a later connection.
                socket->Close();
                socket->webSocketClient.reset();
                socket->pending.clear();
            }
        } else if (Socket_IsDatagramKind(socket->kind)) {
            socket->ReceiveDatagrams();
        }
    }
    // Runs once per step, after the datagrams have been read and still under the socket lock.
    Rely_Update();
}

// The lock is taken anew for each slot. Releasing a server also empties its clients' slots, which
// the inUse test then passes over.
void Network_Shutdown() {
    for (SocketSlot& slot : g_slots) {
        SocketMutexLock lock;
        if (slot.inUse) ReleaseSlot(slot);
    }
    SocketMutexLock lock;
    Rely_Reset();
    Socket_ResetInterfaces();
}

// Takes only the map lock, since the caller supplies the address and the table is not read.
void Network_PostConnectionEvent(int32_t serverId, int32_t socketId, int32_t port, int32_t otherPort, const char* ip,
                                 bool connected) {
    DsMutexLock ds;
    const int32_t map = DsMap_CreateFromPairs(0);
    DsMap_AddRealLocked(map, "type", connected ? 1 : 2);
    DsMap_AddRealLocked(map, "id", serverId);
    DsMap_AddRealLocked(map, "socket", socketId);
    DsMap_AddRealLocked(map, "port", port);
    DsMap_AddRealLocked(map, "other_port", otherPort);
    DsMap_AddStringLocked(map, "ip", ip ? ip : "");
    Async_PostEvent(map, kNetworkingEvent);
}

// The socket lock covers reading the address from the slot and is taken before the map lock.
// "message_type" is present only when it is not 0.
void Network_PostDataEvent(int32_t socketId, int32_t buffer, int32_t size, int32_t messageType) {
    SocketMutexLock lock;
    DsMutexLock ds;
    const qvSocket* socket = EventSocket(socketId);
    const int32_t map = DsMap_CreateFromPairs(0);
    DsMap_AddRealLocked(map, "type", 3);
    DsMap_AddRealLocked(map, "id", socketId);
    DsMap_AddRealLocked(map, "buffer", buffer);
    DsMap_AddRealLocked(map, "size", size);
    DsMap_AddStringLocked(map, "ip", socket ? socket->addressText : "");
    DsMap_AddRealLocked(map, "port", socket ? socket->port : 0);
    if (messageType != 0) DsMap_AddRealLocked(map, "message_type", messageType);
    Async_PostEventWithBuffer(map, buffer, kNetworkingEvent);
}

// "id" and "socket" both carry the connecting socket's id.
void Network_PostConnectResultEvent(int32_t socketId, bool succeeded) {
    SocketMutexLock lock;
    DsMutexLock ds;
    const qvSocket* socket = EventSocket(socketId);
    const int32_t map = DsMap_CreateFromPairs(0);
    DsMap_AddRealLocked(map, "type", 4);
    DsMap_AddRealLocked(map, "socket", socketId);
    DsMap_AddRealLocked(map, "id", socketId);
    DsMap_AddRealLocked(map, "succeeded", succeeded ? 1 : 0);
    DsMap_AddStringLocked(map, "ip", socket ? socket->addressText : "");
    DsMap_AddRealLocked(map, "port", socket ? socket->port : 0);
    Async_PostEvent(map, kNetworkingEvent);
}

// Hooks the step and the shutdown into the run loop.
void Net_Install() {
    g_RunWorld.pass[RUN_PASS_ASYNC_NETWORK] = Network_Update;
    // The wallpaper link's socket goes with the table's at the end of a run.
    g_RunWorld.networkShutdown = [] {
        Network_Shutdown();
        Wallpaper_Shutdown();
    };
}
