// The network builtins: each reads its arguments, checks them and calls the
// socket, server or table code. An id a script gives is checked before any
// slot is touched: ids of 1024 and above, free slots and (for connects and
// sends) server slots are refused with -1; a size outside the buffer's
// memory sends nothing.
#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"
#include "runtime/net/net_reliable.h"
#include "runtime/net/net_server.h"
#include "runtime/net/net_socket.h"
#include "runtime/net/net_table.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/console.h"

namespace {

constexpr int32_t kMaxClientsLimit = 1014;
bool g_networkStarted = false;

void StartNetworking() {
    if (g_networkStarted) return;
    Socket_Startup();
    g_networkStarted = true;
}

// The slot's socket for a connect or a send, or null.
qvSocket* ScriptSocket(int32_t id) {
    SocketSlot* slot = Socket_Slot(id);
    return slot ? slot->socket : nullptr;
}

// The socket that sends for a slot: its own, or a server's listener.
qvSocket* SendingSocket(int32_t id) {
    if (id < 0 || id >= kSocketTableSize || !SocketTable()[id].inUse) return nullptr;
    SocketSlot& slot = SocketTable()[id];
    if (slot.socket) return slot.socket;
    return slot.server ? slot.server->Listener() : nullptr;
}

// The first size bytes of a buffer's memory, or null when the size does not fit it.
const uint8_t* BufferBytes(int32_t buffer, int32_t size) {
    Buffer_Standard* b = Buffer_Get(buffer);
    if (!b || size < 0 || size > b->size) return nullptr;
    return b->data ? b->data : reinterpret_cast<const uint8_t*>("");
}

int32_t CreateSocket(int32_t kind, bool openAll) {
    if (kind == eSocketType_bluetooth) {
        Error_Report("Error: Bluetooth not yet implemented");
        return -1;
    }
    const int32_t index = AllocSocket();
    if (index < 0) {
        Error_Report("Cannot allocate any more sockets");
        return -1;
    }
    qvSocket* socket = new qvSocket(kind);
    SocketTable()[index].socket = socket;
    socket->id = index;
    socket->AllocReceiveBuffer(65536);
    if (openAll || Socket_IsDatagramKind(kind)) socket->Open();
    return index;
}

BUILTIN_ROUTINE(F_NetworkCreateSocket) {
    result = -1.0;
    SocketMutexLock lock;
    StartNetworking();
    result = double(CreateSocket(QVGetInt32(args, 0), false));
}

BUILTIN_ROUTINE(F_NetworkCreateSocketExt) {
    result = -1.0;
    SocketMutexLock lock;
    StartNetworking();
    const int32_t kind = QVGetInt32(args, 0);
    const int32_t port = QVGetInt32(args, 1);
    const int32_t index = CreateSocket(kind, true);
    if (index < 0) return;
    if (kind != 3) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(uint16_t(port));
        qvSocket* socket = SocketTable()[index].socket;
        if (socket->handle < 0 || socket->Bind(address) != 0) {
            FreeSocket(index);
            return;
        }
    }
    result = double(index);
}

void CreateServer(RValue& result, RValue* args, bool raw) {
    result = -1.0;
    SocketMutexLock lock;
    StartNetworking();
    const int32_t maxClients = QVGetInt32(args, 2);
    if (maxClients >= kMaxClientsLimit) {
        Error_Report("Maximum number of clients for server must be less than %d on this platform", int(kMaxClientsLimit));
        return;
    }
    if (maxClients < 1) {
        Error_Report("Maximum number of clients for server cannot be less than 1");
        return;
    }
    const int32_t kind = QVGetInt32(args, 0);
    if (kind == eSocketType_bluetooth) {
        Error_Report("Error: Bluetooth not yet implemented");
        return;
    }
    if (kind == eSocketType_wss) {
        Error_Report("Error: WSS not yet implemented");
        return;
    }
    const int32_t index = AllocSocket();
    if (index < 0) {
        Error_Report("Cannot allocate anymore sockets");
        return;
    }
    qvServer* server = new qvServer(raw);
    SocketTable()[index].server = server;
    if (server->Open(kind, QVGetInt32(args, 1), maxClients, false) < 0) {
        delete server;
        SocketTable()[index] = SocketSlot{};
        return;
    }
    server->SetId(index);
    result = double(index);
}

BUILTIN_ROUTINE(F_NetworkCreateServer) {
    CreateServer(result, args, false);
}
BUILTIN_ROUTINE(F_NetworkCreateServerRaw) {
    CreateServer(result, args, true);
}

// Restores the connect mode however the call ends.
struct AsyncConnectScope {
    explicit AsyncConnectScope(bool force) : saved(g_network_async_connect) {
        if (force) g_network_async_connect = true;
    }
    ~AsyncConnectScope() { g_network_async_connect = saved; }
    bool saved;
};

void Connect(RValue& result, int argc, RValue* args, bool raw, bool async) {
    result = -1.0;
    if (!raw && argc != 3) {
        Error_Report("Illegal argument count");
        return;
    }
    const int32_t id = QVGetInt32(args, 0);
    if (id < 0) {
        Error_Report("Illegal socket index");
        return;
    }
    const char* host = QVGetString(args, 1);
    const int32_t port = QVGetInt32(args, 2);
    SocketMutexLock lock;
    StartNetworking();
    qvSocket* socket = ScriptSocket(id);
    if (!socket) return;
    AsyncConnectScope mode(async);
    socket->raw = raw;
    int r;
    if (raw && socket->kind != eSocketType_ws && socket->kind != eSocketType_wss) {
        socket->handshakeWanted = socket->handshakeAllowed = false;
        r = socket->Connect(host, port);
    } else {
        r = socket->ConnectWrap(host, port, !raw);
    }
    if (async) result = r >= 0 ? double(id) : -1.0;
    else result = double(r);
}

BUILTIN_ROUTINE(F_NetworkConnect) {
    Connect(result, argc, args, false, false);
}
BUILTIN_ROUTINE(F_NetworkConnectRaw) {
    Connect(result, argc, args, true, false);
}
BUILTIN_ROUTINE(F_NetworkConnectAsync) {
    Connect(result, argc, args, false, true);
}
BUILTIN_ROUTINE(F_NetworkConnectRawAsync) {
    Connect(result, argc, args, true, true);
}

BUILTIN_ROUTINE(F_NetworkSendPacket) {
    result = -1.0;
    SocketMutexLock lock;
    qvSocket* socket = ScriptSocket(QVGetInt32(args, 0));
    if (!socket) return;
    const uint8_t* bytes = BufferBytes(QVGetInt32(args, 1), QVGetInt32(args, 2));
    if (!bytes) return;
    const int32_t size = QVGetInt32(args, 2);
    if (Socket_IsStreamKind(socket->kind) && socket->raw)
        g_pDebugConsole->Output(
            "WARNING: network_send_packet() called on RAW socket - you appear to be mixing raw/non-raw APIs.\n");
    if (socket->kind == eSocketType_ws || socket->kind == eSocketType_wss)
        result = double(socket->SendWebSocket(bytes, size, true, false));
    else
        result = double(socket->SendPacket(bytes, size));
}

BUILTIN_ROUTINE(F_NetworkSendRaw) {
    result = -1.0;
    const int32_t options = argc >= 4 ? QVGetInt32(args, 3) : 0;
    if ((options & 3) == 3) {
        Error_Report("network_send_raw() - Invalid combined use of network_send_binary and network_send_text");
        return;
    }
    if (options & ~3) {
        Error_Report("network_send_raw() - Invalid 'options' parameter");
        return;
    }
    SocketMutexLock lock;
    qvSocket* socket = ScriptSocket(QVGetInt32(args, 0));
    if (!socket) return;
    if (Socket_IsStreamKind(socket->kind) && !socket->raw)
        g_pDebugConsole->Output(
            "WARNING: network_send_raw() called on NON-RAW socket - you appear to be mixing raw/non-raw APIs.\n");
    if (socket->kind != eSocketType_ws && socket->kind != eSocketType_wss) {
        if (options & 1) {
            Error_Report("network_send_raw() - Invalid use of network_send_binary option with non-WebSocket socket");
            return;
        }
        if (options & 2) {
            Error_Report("network_send_raw() - Invalid use of network_send_text option with non-WebSocket socket");
            return;
        }
    }
    const int32_t size = QVGetInt32(args, 2);
    const uint8_t* bytes = BufferBytes(QVGetInt32(args, 1), size);
    if (!bytes) return;
    if (socket->kind == eSocketType_ws || socket->kind == eSocketType_wss)
        result = double(socket->SendWebSocket(bytes, size, false, (options & 2) != 0));
    else
        result = double(socket->Send(bytes, size));
}

BUILTIN_ROUTINE(F_NetworkSendBroadcast) {
    result = -1.0;
    SocketMutexLock lock;
    StartNetworking();
    if (argc < 4) return;
    const int32_t size = QVGetInt32(args, 3);
    if (!Buffer_Get(QVGetInt32(args, 2))) {
        Error_Report("Illegal Buffer ID");
        return;
    }
    const uint8_t* bytes = BufferBytes(QVGetInt32(args, 2), size);
    qvSocket* socket = SendingSocket(QVGetInt32(args, 0));
    if (!socket || !bytes) return;
    const int r = socket->Broadcast(QVGetInt32(args, 1), bytes, size);
    result = double(r < 0 ? r : size);
}

void SendUdp(RValue& result, RValue* args, bool framed) {
    result = -1.0;
    SocketMutexLock lock;
    const int32_t size = QVGetInt32(args, 4);
    const uint8_t* bytes = BufferBytes(QVGetInt32(args, 3), size);
    qvSocket* socket = SendingSocket(QVGetInt32(args, 0));
    if (!socket || !bytes || socket->handle < 0) return;
    if (framed && socket->reliableUdp && SocketTable()[QVGetInt32(args, 0)].socket == socket) {
        result = double(Rely_SendData(socket, QVGetString(args, 1), QVGetInt32(args, 2), bytes, size));
        return;
    }
    result = double(socket->SendPacketTo(QVGetString(args, 1), QVGetInt32(args, 2), bytes, size, framed));
}

BUILTIN_ROUTINE(F_NetworkSendUdp) {
    SendUdp(result, args, true);
}
BUILTIN_ROUTINE(F_NetworkSendUdpRaw) {
    SendUdp(result, args, false);
}

BUILTIN_ROUTINE(F_NetworkResolve) {
    {
        SocketMutexLock lock;
        StartNetworking();
    }
    const std::string text = Socket_ResolveToText(QVGetString(args, 0));
    RValue_SetString(&result, text.c_str());
}

BUILTIN_ROUTINE(F_NetworkDestroy) {
    FreeSocket(QVGetInt32(args, 0));
}

BUILTIN_ROUTINE(F_NetworkSetTimeout) {
    const int32_t id = QVGetInt32(args, 0);
    const int32_t readMs = QVGetInt32(args, 1), writeMs = QVGetInt32(args, 2);
    result = 0.0;
    SocketMutexLock lock;
    qvSocket* socket = SendingSocket(id);
    if (socket) result = double(socket->SetTimeouts(uint32_t(readMs), uint32_t(writeMs)));
}

BUILTIN_ROUTINE(F_NetworkSetConfig) {
    result = 0.0;
    SocketMutexLock lock;
    const int32_t option = QVGetInt32(args, 0);
    switch (option) {
    case 0:
        g_network_connect_timeout = QVGetInt32(args, 1);
        return;
    case 1:
        g_network_async_connect = QVGetBool(args, 1);
        return;
    case 2:
    case 3:
    case 5: {
        const std::string protocol = option == 5 ? QVGetString(args, 2) : "";
        const int32_t id = QVGetInt32(args, 1);
        if (id < 0 || id >= kSocketTableSize || !SocketTable()[id].inUse) return;
        if (SocketTable()[id].server) {
            Error_Report(option == 2   ? "unable to enable reliable UDP on a server it must be a socket"
                         : option == 3 ? "unable to disable reliable UDP on a server it must be a socket"
                                       : "unable to set WS Protocol on a server it must be a socket");
            return;
        }
        if (option == 5) {
            SocketTable()[id].socket->webSocketProtocol = protocol;
            return;
        }
        if (SocketTable()[id].socket) SocketTable()[id].socket->reliableUdp = option == 2;
        return;
    }
    case 4: {
        qvSocket* socket = SendingSocket(QVGetInt32(args, 1));
        if (socket) result = double(socket->SetAbortiveClose());
        return;
    }
    case 6:
    case 7: {
        qvSocket* socket = SendingSocket(QVGetInt32(args, 1));
        if (socket) socket->SetMulticast(option == 6);
        return;
    }
    default:
        result = -1.0;
        Error_Report("network_set_config : unknown parameter");
        return;
    }
}

struct Row {
    const char* name;
    TRoutine routine;
    int32_t argc;
};
const Row kBuiltins[] = {
    {"network_create_socket", F_NetworkCreateSocket, 1},
    {"network_create_socket_ext", F_NetworkCreateSocketExt, 2},
    {"network_create_server", F_NetworkCreateServer, 3},
    {"network_create_server_raw", F_NetworkCreateServerRaw, 3},
    {"network_connect", F_NetworkConnect, 3},
    {"network_connect_raw", F_NetworkConnectRaw, 3},
    {"network_connect_async", F_NetworkConnectAsync, 3},
    {"network_connect_raw_async", F_NetworkConnectRawAsync, 3},
    {"network_send_packet", F_NetworkSendPacket, 3},
    {"network_send_raw", F_NetworkSendRaw, 3},
    {"network_send_broadcast", F_NetworkSendBroadcast, 3},
    {"network_send_udp", F_NetworkSendUdp, 5},
    {"network_send_udp_raw", F_NetworkSendUdpRaw, 5},
    {"network_resolve", F_NetworkResolve, 1},
    {"network_destroy", F_NetworkDestroy, 1},
    {"network_set_timeout", F_NetworkSetTimeout, 3},
    {"network_set_config", F_NetworkSetConfig, -1},
};

}  // namespace

void InitNetworkFunctions() {
    // A new run starts networking afresh (Network_Shutdown ended the last one's).
    g_networkStarted = false;
    {
        SocketMutexLock lock;
        for (int32_t i = 0; i < kSocketTableSize; ++i) SocketTable()[i] = SocketSlot{};
    }
    for (const Row& row : kBuiltins) Code_Function_Add(row.name, row.routine, row.argc, 0);
}
