// qvSocket: the runtime's one socket object over POSIX sockets. Every handle
// is an IPv6 dual-stack handle (IPv4 peers appear as IPv4-mapped addresses)
// and every handle is non-blocking: a step of the game never waits on a peer.
//
// Bytes from the network are untrusted. A length a peer declares is honoured
// only up to Net_Limits().maxPacket; past it the connection is marked broken
// and closed by its owner, and nothing is allocated for it. Bytes the kernel
// does not take at once wait in a bounded per-socket queue that the
// networking step sends; a peer that lets the queue pass its bound is closed.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class qvServer;
struct WebSocketDecoder;
class WebSocketClient;

enum eSocketType : int32_t {
    eSocketType_tcp = 0,
    eSocketType_udp = 1,
    eSocketType_bluetooth = 2,
    eSocketType_ws = 6,
    eSocketType_wss = 7,
};

bool Socket_IsStreamKind(int32_t kind);
bool Socket_IsDatagramKind(int32_t kind);

// The state of a client a server accepted.
enum class ClientState : int32_t {
    None = 0,
    AwaitingLogin = 1,
    Connected = 2,
    Disconnected = 3,
    AwaitingUpgrade = 4,
};

// The wire format shared by every program on this runtime. The proof words
// are fixed once: two prove the connecting side, two the accepting side.
namespace NetWire {
constexpr uint32_t kPacketMagic = 0xDEADC0DEu;
constexpr uint32_t kDebuggerMagic = 0xBE11C0DEu;
constexpr uint32_t kPacketHeaderSize = 12;
constexpr uint32_t kDebuggerHeaderSize = 44;
constexpr uint32_t kConnectorProof1 = 0x4F52564Eu;  // "NVRO"
constexpr uint32_t kConnectorProof2 = 0x1B2C3D4Eu;
constexpr uint32_t kAcceptorProof1 = 0x414E4556u;   // "VENA"
constexpr uint32_t kAcceptorProof2 = 0x5E6F7A8Bu;
constexpr char kGreeting[18] = "KX:Studio-Connect";  // 17 characters and the zero
constexpr char kRefusal[6] = {'K', 'X', ':', 'B', 'Y', 'E'};
constexpr int kLoginSize = 16;
constexpr int kWelcomeSize = 12;
}  // namespace NetWire

// Settings that bound what a peer can make us hold or wait for.
struct NetLimits {
    // Largest packet payload a peer may declare, in bytes.
    int32_t maxPacket = 16 * 1024 * 1024;
    // Bytes a connection may have waiting to be sent before it is closed.
    int32_t maxSendQueue = 8 * 1024 * 1024;
    // Microseconds an accepted client may take to finish its login.
    int64_t loginTimeout = 10 * 1000000LL;
    // Reliable UDP: peers remembered and datagrams kept for resending.
    int32_t maxRelyPeers = 256;
    int32_t maxRelyResends = 4096;
};
NetLimits& Net_Limits();

// Set by the connect builtins and network_set_config.
extern bool g_network_async_connect;
extern int32_t g_network_connect_timeout;  // milliseconds

class qvSocket {
public:
    explicit qvSocket(int32_t kind);
    // An accepted client: the handle is already non-blocking.
    static qvSocket* FromHandle(int handle, int32_t kind, bool receiveBuffer);
    ~qvSocket();
    qvSocket(const qvSocket&) = delete;
    qvSocket& operator=(const qvSocket&) = delete;

    void AllocReceiveBuffer(int32_t size);
    int Open();
    int Bind(const sockaddr_in6& address);
    int Listen(int backlog);
    // A new non-blocking handle, or -1 (errno tells why).
    int Accept();
    int Connect(const char* host, int port);
    int ConnectWrap(const char* host, int port, bool handshake);
    // One networking-step check of a pending connect or handshake; posts
    // the connect event when it ends.
    void PollConnection();
    // 1 connected, 0 still pending, -1 failed.
    int PollConnect();
    int Available() const;
    int Recv(void* destination, int size);
    // Queues what the kernel does not take; count on success, negative on
    // an error or when the queue would pass its bound (the socket is broken).
    int Send(const void* bytes, int count);
    // Sends what waits in the queue; false when the connection failed.
    bool FlushSendQueue();
    size_t QueuedBytes() const { return m_sendQueue.size() - m_sendQueueHead; }
    int SendTo(const char* host, int port, const void* bytes, int count);
    int SendPacket(const void* payload, int count);
    int SendPacketTo(const char* host, int port, const void* payload, int count, bool framed);
    // One WebSocket message, with the packet header before it when framed:
    // the payload length, or -1.
    int SendWebSocket(const void* payload, int count, bool framed, bool text);

    // Cuts one packet from the bytes between cursor and end (see the banner
    // of net_socket.cpp); false when none is whole.
    bool UnpackKXS(const uint8_t** cursor, const uint8_t** end, const uint8_t** packet, int* length);
    // Reads what has arrived and hands every whole packet to the server or
    // delivers it; false when the peer has gone or broke the protocol.
    bool ReceiveStream(qvServer* server);
    void ReceiveDatagrams();
    void DeliverPacket(int length, const uint8_t* bytes, int messageKind = 0);
    // 0 failed, 1 not finished, 2 done.
    int ProcessKXSHandshake();
    // 2 read, 1 not there yet, 0 short read.
    int ReadExact(void* destination, int n);
    void FetchPeerName();
    int SetTimeouts(uint32_t receiveMs, uint32_t sendMs);
    int SetAbortiveClose();
    // The IPv4 broadcast and, with multicast on, FF02::1 on every interface
    // of the link-local set: 0, or -1 / -2 / -3 as the send went.
    int Broadcast(int port, const void* bytes, int count);
    // Multicast on a datagram socket joins FF02::1 on the interface set; off leaves it.
    void SetMulticast(bool on);
    // Leaves the joined interfaces not in target, joins those of target not joined.
    void SyncMulticastGroups(const std::set<uint32_t>& target);
    void Close();

    int handle = -1;
    int broadcastHandle = -1;
    int32_t kind;
    ClientState clientState = ClientState::None;
    bool debugger = false;
    bool connectPending = false;
    bool handshakeWanted = false;
    bool handshakeAllowed = false;
    bool handshakePending = false;
    bool reliableUdp = false;
    bool raw = false;
    bool multicast = false;
    std::set<uint32_t> joinedInterfaces;  // where this socket joined FF02::1
    bool broken = false;  // the peer broke the protocol or a bound: close it
    int32_t handshakeState = 0;
    int64_t handshakeStepStart = 0;
    int64_t connectStart = 0;
    int64_t acceptedAt = 0;
    std::vector<uint8_t> receive;
    std::vector<uint8_t> sendScratch;
    std::vector<uint8_t> pending;  // bytes of an incomplete packet
    int32_t id = 0;
    char addressText[64] = {};
    int32_t port = 0;
    int32_t remotePort = 0;
    uint32_t receiveTimeout = 120;
    uint32_t sendTimeout = 120;
    qvServer* server = nullptr;
    // A kind-6 server's client: its frames, decoded.
    std::unique_ptr<WebSocketDecoder> webSocket;
    // The connecting side of a kind-6 socket, and its sub-protocol.
    std::unique_ptr<WebSocketClient> webSocketClient;
    bool webSocketConnectPending = false;
    std::string webSocketProtocol;

private:
    bool ReceiveWebSocketClient(qvServer* owner);
    int ConnectWebSocket(const char* url, int port, bool handshake);

    std::vector<uint8_t> m_sendQueue;
    size_t m_sendQueueHead = 0;
};

// Networking start: raises the soft limit of open files to the hard limit,
// so a server can hold a thousand clients beside the program's own files,
// and starts watching the link-local interfaces.
int Socket_Startup();
// An IPv6 address (IPv4 peers mapped), or false. "localhost" is 127.0.0.1.
bool Socket_Resolve(const char* host, sockaddr_in6* out);
std::string Socket_ResolveToText(const char* host);
// Numeric text; an IPv4-mapped address as dotted IPv4; link-local with "%scope".
bool Socket_AddressToText(const sockaddr* address, char* destination, size_t size);
// The error text of errno, in the runtime's words; empty for an unnamed one.
const char* Socket_ErrorText(int error);
void Socket_LogLastError();
void Socket_HexDump(const uint8_t* bytes, int count);
// 2 when the machine has a network connection, else 0.
int Network_GetConnectionStatus();
