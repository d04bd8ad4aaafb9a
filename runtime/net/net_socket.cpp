// qvSocket over POSIX sockets. Every handle is made non-blocking at birth
// and stays so: a synchronous connect waits with poll, never by switching
// the handle back, so no later send can stall a frame on a slow peer.
// Readiness is asked of poll, whose descriptor numbers have no ceiling.
#include "runtime/net/net_socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/core/runner_flags.h"
#include "runtime/core/timing.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"
#include "runtime/net/net_framing.h"
#include "runtime/net/net_interfaces.h"
#include "runtime/net/net_reliable.h"
#include "runtime/net/net_server.h"
#include "runtime/net/net_table.h"
#include "runtime/net/net_websocket.h"
#include "runtime/net/net_websocket_client.h"
#include "runtime/platform/os_services.h"
#include "runtime/script/console.h"

bool g_network_async_connect = false;
int32_t g_network_connect_timeout = 50000;

namespace {

// Bounds how long one busy peer holds up a step: with the 4096-byte buffer of an accepted client,
// 16 reads take at most 65536 bytes.
constexpr size_t kReadsPerStep = 16;
// The link-local all-nodes group.
const in6_addr kAllNodes = {{{0xFF, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}};
// An upgrade request longer than this is not one.
constexpr size_t kMaxUpgradeRequest = 16384;

bool SetNonBlocking(int handle) {
    // The present flags are read first and kept, so only O_NONBLOCK is added.
    const int flags = fcntl(handle, F_GETFL, 0);
    return flags >= 0 && fcntl(handle, F_SETFL, flags | O_NONBLOCK) == 0;
}

int SetInt(int handle, int level, int option, int value) {
    return setsockopt(handle, level, option, &value, sizeof value);
}

// Whole milliseconds since a start in microseconds.
int64_t MillisecondsSince(int64_t start) {
    // The division drops the fraction: 1999 microseconds count as 1 millisecond.
    return (Timing_Now() - start) / 1000;
}

struct ErrorName {
    int error;
    const char* name;
    const char* text;
};
// errno values under the names and words scripts' logs have always shown.
const ErrorName kErrorNames[] = {
    {EINTR, "WSAEINTR", "interrupted system call"},
    {EBADF, "WSAEBADF", "bad file number"},
    {EACCES, "WSAEACCES", "permission denied"},
    {EFAULT, "WSAEFAULT", "bad address"},
    {EINVAL, "WSAEINVAL", "invalid argument"},
    {EMFILE, "WSAEMFILE", "too many open files"},
    {EWOULDBLOCK, "WSAEWOULDBLOCK", "operation would block"},
    {EINPROGRESS, "WSAEINPROGRESS", "operation now in progress"},
    {EALREADY, "WSAEALREADY", "operation already in progress"},
    {ENOTSOCK, "WSAENOTSOCK", "socket operation on non-socket"},
    {EDESTADDRREQ, "WSAEDESTADDRREQ", "destination address required"},
    {EMSGSIZE, "WSAEMSGSIZE", "message too long"},
    {EPROTOTYPE, "WSAEPROTOTYPE", "protocol wrong type for socket"},
    {ENOPROTOOPT, "WSAENOPROTOOPT", "bad protocol option / protocol not available"},
    {EPROTONOSUPPORT, "WSAEPROTONOSUPPORT", "protocol not suppported"},
    {EOPNOTSUPP, "WSAEOPNOTSUPP", "operation not supported on socket"},
    {ETIMEDOUT, "WSAETIMEDOUT", "Connection timed out."},
    {ECONNREFUSED, "WSAECONNREFUSED", "Connection refused."},
};

}  // namespace

NetLimits& Net_Limits() {
    static NetLimits limits;
    return limits;
}

bool Socket_IsStreamKind(int32_t kind) {
    return kind == 0 || kind == 3 || kind == 6 || kind == 7;
}
bool Socket_IsDatagramKind(int32_t kind) {
    return kind == 1 || kind == 4 || kind == 5;
}

// An error outside the table gives an empty text and never null, so the result can be printed as
// it is.
const char* Socket_ErrorText(int error) {
    for (const ErrorName& row : kErrorNames)
        if (row.error == error) return row.text;
    return "";
}

void Socket_LogLastError() {
    // errno is copied at once, because the console output could change it. A value outside the
    // table is not logged at all.
    const int error = errno;
    for (const ErrorName& row : kErrorNames)
        if (row.error == error) {
            g_pDebugConsole->Output("Error (%s): %s\n", row.name, row.text);
            return;
        }
}

// Writes rows of 16 bytes, each with its offset, the bytes in hex and then the characters. Twenty
// bytes give one row of 16 and one of 4, the second headed 00000010.
void Socket_HexDump(const uint8_t* bytes, int count) {
    for (int offset = 0; offset < count; offset += 16) {
        const int run = count - offset < 16 ? count - offset : 16;
        std::string line;
        char piece[16];
        std::snprintf(piece, sizeof piece, "%08x :: ", offset);
        line += piece;
        for (int i = 0; i < run; ++i) {
            std::snprintf(piece, sizeof piece, " %02x", bytes[offset + i]);
            line += piece;
        }
        line += "\t";
        for (int i = 0; i < run; ++i) {
            const uint8_t c = bytes[offset + i];
            // The plain ranges do not depend on the locale. Anything but an ASCII letter or digit
            // is shown as a dot, so no control character reaches the console.
            const bool shown = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            line += ' ';
            line += shown ? char(c) : '.';
        }
        g_pDebugConsole->Output("%s\n", line.c_str());
    }
}

int Socket_Startup() {
    rlimit files{};
    // Raises the soft descriptor limit to the hard one, which a process may do for itself. A
    // refusal is ignored, and the program goes on with the lower limit.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    Socket_WatchInterfaces();
    return 0;
}

// Gives one address, always in IPv6 form, since the sockets here are dual-stack. An IPv4 result
// wins over an IPv6 one, and within a family the last entry of the list wins. The port is left at
// 0 for the caller to fill in; out is untouched on failure.
bool Socket_Resolve(const char* host, sockaddr_in6* out) {
    if (!host) return false;
    // The name is answered without a lookup and always means the IPv4 loopback.
    if (std::strcmp(host, "localhost") == 0) host = "127.0.0.1";
    addrinfo hints{};
    hints.ai_flags = AI_ALL | AI_ADDRCONFIG;
    hints.ai_family = AF_UNSPEC;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) {
        // Without a configured address of a family, loopback texts still resolve.
        hints.ai_flags = AI_NUMERICHOST;
        if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
    }
    sockaddr_in6 v4{}, v6{};
    bool haveV4 = false, haveV6 = false;
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family == AF_INET6) {
            const sockaddr_in6* s = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
            // A mapped address is IPv4 in IPv6 clothing, so it counts for the preferred family.
            if (IN6_IS_ADDR_V4MAPPED(&s->sin6_addr)) {
                v4 = *s;
                haveV4 = true;
            } else {
                v6 = *s;
                haveV6 = true;
            }
        } else if (a->ai_family == AF_INET) {
            const sockaddr_in* s = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
            v4 = sockaddr_in6{};
            v4.sin6_family = AF_INET6;
            v4.sin6_addr.s6_addr[10] = 0xFF;
            v4.sin6_addr.s6_addr[11] = 0xFF;
            std::memcpy(&v4.sin6_addr.s6_addr[12], &s->sin_addr, 4);
            haveV4 = true;
        }
    }
    freeaddrinfo(found);
    if (!haveV4 && !haveV6) return false;
    *out = haveV4 ? v4 : v6;
    out->sin6_port = 0;
    return true;
}

// The destination must have room for at least one byte. It is emptied first, so an unknown family
// leaves an empty text.
bool Socket_AddressToText(const sockaddr* address, char* destination, size_t size) {
    destination[0] = 0;
    if (address->sa_family == AF_INET) {
        return inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, destination,
                         socklen_t(size)) != nullptr;
    }
    if (address->sa_family != AF_INET6) return false;
    const sockaddr_in6* s = reinterpret_cast<const sockaddr_in6*>(address);
    // A mapped address is shown in dotted form, so an IPv4 peer looks the same whether it was
    // reached through an IPv4 or a dual-stack socket.
    if (IN6_IS_ADDR_V4MAPPED(&s->sin6_addr))
        return inet_ntop(AF_INET, &s->sin6_addr.s6_addr[12], destination, socklen_t(size)) != nullptr;
    if (!inet_ntop(AF_INET6, &s->sin6_addr, destination, socklen_t(size))) return false;
    // A link-local address means nothing without its interface, so the scope is added: fe80::1 on
    // interface 2 reads fe80::1%2. snprintf cuts the suffix if the room left is too small.
    if (IN6_IS_ADDR_LINKLOCAL(&s->sin6_addr)) {
        const size_t used = std::strlen(destination);
        std::snprintf(destination + used, size - used, "%%%u", unsigned(s->sin6_scope_id));
    }
    return true;
}

std::string Socket_ResolveToText(const char* host) {
    sockaddr_in6 address{};
    if (!Socket_Resolve(host, &address)) return "";
    char text[64];
    if (!Socket_AddressToText(reinterpret_cast<const sockaddr*>(&address), text, sizeof text)) return "";
    return text;
}

int Network_GetConnectionStatus() {
    return Net_IsConnected() ? 2 : 0;
}

// ---- The object --------------------------------------------------------------------------

qvSocket::qvSocket(int32_t kind) : kind(kind) {}

// The new object owns the handle from here on, and its destructor closes it. Without a receive
// buffer, ReceiveStream and ReceiveDatagrams both refuse to read.
qvSocket* qvSocket::FromHandle(int handle, int32_t kind, bool receiveBuffer) {
    qvSocket* socket = new qvSocket(kind);
    socket->handle = handle;
    if (receiveBuffer) socket->AllocReceiveBuffer(4096);
    return socket;
}

qvSocket::~qvSocket() {
    Close();
    // The broadcast handle is apart from the main one: Close leaves it open, so it lives as long
    // as the object.
    if (broadcastHandle >= 0) ::close(broadcastHandle);
}

void qvSocket::AllocReceiveBuffer(int32_t size) {
    receive.resize(size_t(size));
}

// An existing handle is kept and only gets its options set again. A failure after the socket was
// made leaves the handle in place for Close or the destructor.
int qvSocket::Open() {
    int type;
    if (kind == 0 || kind == 6 || kind == 7) type = SOCK_STREAM;
    else if (kind == 1) type = SOCK_DGRAM;
    else return -1;
    if (handle < 0) {
        handle = ::socket(AF_INET6, type | SOCK_NONBLOCK | SOCK_CLOEXEC, type == SOCK_DGRAM ? IPPROTO_UDP : 0);
        if (handle < 0) {
            g_pDebugConsole->Output("Error: Can't create socket\n");
            return -1;
        }
    }
    if (type == SOCK_STREAM) {
        if (SetInt(handle, IPPROTO_TCP, TCP_NODELAY, 1) != 0) {
            g_pDebugConsole->Output("Error (0x%8x): Could not set socket option\n", unsigned(errno));
            return -1;
        }
        // Linger switched on with a time of 0 makes close reset the connection and throw away
        // unsent bytes. That is used for debugger sockets; the others get the ordinary close.
        linger off{debugger ? 1 : 0, 0};
        if (setsockopt(handle, SOL_SOCKET, SO_LINGER, &off, sizeof off) != 0) {
            g_pDebugConsole->Output("Error (0x%08x): Could not set socket option\n", unsigned(errno));
            return -1;
        }
    }
    // Switched off so that one IPv6 socket also serves IPv4 peers through mapped addresses, the
    // form Socket_Resolve gives for them.
    if (SetInt(handle, IPPROTO_IPV6, IPV6_V6ONLY, 0) != 0) {
        g_pDebugConsole->Output("Error attempting to set IPV6_V6ONLY\n");
        return -1;
    }
    if (!SetNonBlocking(handle)) g_pDebugConsole->Output("Error: Can't put socket into ASYNC mode\n");
    // Applies the time-outs that were stored while there was no handle.
    return SetTimeouts(receiveTimeout, sendTimeout);
}

int qvSocket::SetTimeouts(uint32_t receiveMs, uint32_t sendMs) {
    receiveTimeout = receiveMs;
    sendTimeout = sendMs;
    // Without a handle the values are only remembered, which counts as success; Open sets them
    // later.
    if (handle < 0) return 0;
    // Whole seconds and the rest in microseconds: 1500 ms becomes 1 second and 500000
    // microseconds.
    timeval r{time_t(receiveMs / 1000), suseconds_t(receiveMs % 1000 * 1000)};
    timeval s{time_t(sendMs / 1000), suseconds_t(sendMs % 1000 * 1000)};
    int result = setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, &r, sizeof r);
    if (result == 0) result = setsockopt(handle, SOL_SOCKET, SO_SNDTIMEO, &s, sizeof s);
    return result;
}

// Has to come before the close it is meant for. The close then resets the connection instead of
// finishing it, and unsent data is lost.
int qvSocket::SetAbortiveClose() {
    linger on{1, 0};
    const int result = handle < 0 ? -1 : setsockopt(handle, SOL_SOCKET, SO_LINGER, &on, sizeof on);
    if (result != 0) g_pDebugConsole->Output("Error (0x%08x): Could not set socket option\n", unsigned(errno));
    return result;
}

// The first try goes without SO_REUSEADDR, so the option is used only when the plain bind fails,
// for example while old connections of the port linger. The result is that of the last try.
int qvSocket::Bind(const sockaddr_in6& address) {
    int result = ::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (result != 0) {
        g_pDebugConsole->Output("Error (0x%8x): Can't bind port\n", unsigned(errno));
        g_pDebugConsole->Output("Setting SO_REUSEADDR and retrying...");
        SetInt(handle, SOL_SOCKET, SO_REUSEADDR, 1);
        result = ::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (result != 0)
            g_pDebugConsole->Output("Error (0x%8x): Can't bind port even with SO_REUSEADDR\n", unsigned(errno));
    }
    return result;
}

int qvSocket::Listen(int backlog) {
    const int result = ::listen(handle, backlog);
    if (result != 0) g_pDebugConsole->Output("Error: Can't listen to socket\n");
    return result;
}

int qvSocket::Accept() {
    // On Linux an accepted handle does not inherit the listener's non-blocking flag, so it is
    // asked for here. A result of -1 leaves errno for the caller, which looks at it.
    return ::accept4(handle, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
}

void qvSocket::FetchPeerName() {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    // When the peer has already gone, the address text and remote port keep their earlier values.
    if (getpeername(handle, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return;
    Socket_AddressToText(reinterpret_cast<const sockaddr*>(&peer), addressText, sizeof addressText);
    if (peer.ss_family == AF_INET6) remotePort = ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port);
    else if (peer.ss_family == AF_INET) remotePort = ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port);
}

void qvSocket::Close() {
    if (handle >= 0) ::close(handle);
    // Setting -1 makes a second Close do nothing and keeps the object from closing a number the
    // system has given to another file.
    handle = -1;
}

int qvSocket::Connect(const char* host, int portNumber) {
    sockaddr_in6 address{};
    if (!Socket_Resolve(host, &address)) return -1;
    address.sin6_port = htons(uint16_t(portNumber));
    char text[64];
    Socket_AddressToText(reinterpret_cast<const sockaddr*>(&address), text, sizeof text);
    // The connect's text carries the port, as "host:port" or "[host]:port".
    const std::string withPort = std::strchr(text, ':') ? "[" + std::string(text) + "]:" + std::to_string(portNumber)
                                                        : std::string(text) + ":" + std::to_string(portNumber);
    std::snprintf(addressText, sizeof addressText, "%s", withPort.c_str());
    port = portNumber;
    // An already open handle is used again, which is why the options below are set once more.
    if (handle < 0 && Open() < 0) return -1;
    SetInt(handle, IPPROTO_TCP, TCP_NODELAY, 1);
    SetInt(handle, IPPROTO_IPV6, IPV6_V6ONLY, 0);
    if (!SetNonBlocking(handle)) g_pDebugConsole->Output("ioctlsocket failed with error: %ld\n", long(errno));
    const int result = ::connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // EINPROGRESS is the normal answer of a non-blocking connect. Only other errors end the
    // attempt at once.
    if (result != 0 && errno != EINPROGRESS && errno != EAGAIN) {
        g_pDebugConsole->Output("Socket(%d): Connection to %s failed (%u)\n", int(id), host, unsigned(errno));
        Close();
        return result;
    }
    connectStart = Timing_Now();
    // In asynchronous mode 0 means started and not connected. PollConnection finishes the attempt
    // and posts its result.
    if (g_network_async_connect) {
        connectPending = true;
        return 0;
    }
    // Waiting, a server of this same program keeps answering.
    for (;;) {
        const int state = PollConnect();
        if (state == 1) return 0;
        if (state < 0) break;
        if (MillisecondsSince(connectStart) > g_network_connect_timeout) {
            g_pDebugConsole->Output("Socket(%d): Connection to %s failed (timeout)\n", int(id), host);
            break;
        }
        Network_PollServers();
        // Sleeps until the handle can be written or 5 ms have passed, so the wait uses little
        // processor time and the servers still get their turn often.
        pollfd wait{handle, POLLOUT, 0};
        ::poll(&wait, 1, 5);
    }
    Close();
    return -1;
}

// Answers 1 when connected, 0 while undecided and -1 when failed, and never waits. On failure the
// handle stays open, and closing it is the caller's part.
int qvSocket::PollConnect() {
    if (handle < 0) return -1;
    pollfd check{handle, POLLOUT, 0};
    if (::poll(&check, 1, 0) <= 0) return 0;
    int error = 0;
    socklen_t length = sizeof error;
    // A failed connect wakes poll as well, so being ready proves nothing by itself. SO_ERROR tells
    // how the attempt ended, and reading it clears it, so the value has to be used here.
    const bool known = getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) == 0;
    if (known && error == 0 && (check.revents & POLLOUT)) return 1;
    if (known) g_pDebugConsole->Output("Socket(%d): Connection failed (%u)\n", int(id), unsigned(error));
    else g_pDebugConsole->Output("Socket(%d): Connection failed (unknown error)\n", int(id));
    return -1;
}

// Connects and, if wanted, logs in. In synchronous mode 0 means all of it is done; in asynchronous
// mode it means the attempt has begun and an event will bring the result.
int qvSocket::ConnectWrap(const char* host, int portNumber, bool handshake) {
    handshakeWanted = handshakeAllowed = handshake;
    connectStart = Timing_Now();
    if (kind == eSocketType_ws || kind == eSocketType_wss) return ConnectWebSocket(host, portNumber, handshake);
    int result = Connect(host, portNumber);
    if (result != 0) {
        g_pDebugConsole->Output("Socket ConnectWrap failed error:%d\n", result);
        return result > 0 ? -1 : result;
    }
    if (g_network_async_connect) {
        g_pDebugConsole->Output("ConnectWrap with g_network_async_connect setting handshake state to %d %d\n",
                                int(handshake), int(id));
        // handshakeWanted was stored above, so PollConnection knows whether a login has to follow
        // the connect.
        return 0;
    }
    if (handshake) {
        // Drives the same state machine that PollConnection steps through in asynchronous mode.
        // Each handshake stage has its own time-out, so this loop needs none.
        handshakeState = 0;
        for (;;) {
            const int step = ProcessKXSHandshake();
            if (step == 2) break;
            if (step == 0) {
                Close();
                return -1;
            }
            Network_PollServers();
            pollfd wait{handle, POLLIN, 0};
            ::poll(&wait, 1, 5);
        }
    }
    g_pDebugConsole->Output("Socket(%d): Synchronous connection completed\n", int(id));
    return 0;
}

// The host text is a WebSocket URL here. Both the connection and the messages run through
// webSocketClient, so the socket's own handle is not used.
int qvSocket::ConnectWebSocket(const char* text, int portNumber, bool handshake) {
    WebSocketURL url;
    if (!ParseWebSocketURL(text ? text : "", kind == eSocketType_wss, &url)) {
        g_pDebugConsole->Output("Unable to parse WebSocket URL '%s'\n", text ? text : "");
        return -1;
    }
    if (kind == eSocketType_wss && !url.secure) {
        g_pDebugConsole->Output("Socket type is eSocketType_wss, but URL (%s) is insecure - upgrading to wss://\n", text);
        url.secure = true;
        // Only port 80 is changed to 443. An address that names another port keeps it, so port
        // 8080 stays 8080 with the secure scheme.
        if (url.port == 80) url.port = 443;
    }
    // A port given by the caller wins over the URL, and also over the change to 443 above.
    if (portNumber != 0) url.port = portNumber;
    std::snprintf(addressText, sizeof addressText, "%s", url.host.c_str());
    port = url.port;
    webSocketClient = std::make_unique<WebSocketClient>(id, url, webSocketProtocol);
    // Left raised on the asynchronous return below. It is what makes PollConnection take up this
    // attempt.
    webSocketConnectPending = true;
    if (g_network_async_connect) return 0;
    g_pDebugConsole->Output("Socket(%d): Waiting for synchronous connection to %s to complete...\n", int(id), url.host.c_str());
    int state = 0;
    // No descriptor is at hand to wait on, so the status is asked every 2 ms while the servers of
    // this program keep running.
    while ((state = webSocketClient->ConnectStatus()) == 0 && MillisecondsSince(connectStart) <= g_network_connect_timeout) {
        Network_PollServers();
        ::poll(nullptr, 0, 2);
    }
    webSocketConnectPending = false;
    // A state of 0 here means the time ran out, and it is treated like a failure.
    if (state != 1) {
        webSocketClient.reset();
        return -1;
    }
    if (handshake) {
        handshakeState = 0;
        for (;;) {
            const int step = ProcessKXSHandshake();
            if (step == 2) break;
            if (step == 0) {
                webSocketClient.reset();
                return -1;
            }
            Network_PollServers();
            ::poll(nullptr, 0, 2);
        }
    }
    g_pDebugConsole->Output("Socket(%d): Synchronous connection completed\n", int(id));
    return 0;
}

// Takes an asynchronous attempt forward by as much as is possible without waiting: first the
// transport, then the handshake if one is wanted. Each finished attempt posts one result event,
// from the stage where it ended.
void qvSocket::PollConnection() {
    if (webSocketConnectPending && webSocketClient) {
        const int state = webSocketClient->ConnectStatus();
        if (state == 0) {
            if (MillisecondsSince(connectStart) <= g_network_connect_timeout) return;
            g_pDebugConsole->Output("Socket(%d): WebSocket connection timed out (start=%lld, now=%lld)\n", int(id),
                                    (long long)connectStart, (long long)Timing_Now());
        }
        // A time-out arrives here with state 0, so it fails through the same branch as a refused
        // connection.
        webSocketConnectPending = false;
        if (state != 1) {
            webSocketClient.reset();
            Network_PostConnectResultEvent(id, false);
            return;
        }
        if (handshakeWanted) {
            handshakeState = 0;
            // Lets the block at the end run in this same call. The result event is held back until
            // the login has been answered.
            handshakePending = true;
        } else {
            Network_PostConnectResultEvent(id, true);
        }
    }
    if (connectPending) {
        const int state = PollConnect();
        if (state == 0) {
            if (MillisecondsSince(connectStart) <= g_network_connect_timeout) return;
            g_pDebugConsole->Output("Socket(%d): Socket connection timed out (start=%lld, now=%lld)\n", int(id),
                                    (long long)connectStart, (long long)Timing_Now());
        }
        // Cleared before anything is posted, so a later step cannot report the same attempt again.
        connectPending = false;
        if (state != 1) {
            Close();
            Network_PostConnectResultEvent(id, false);
            return;
        }
        if (handshakeWanted) {
            handshakeState = 0;
            handshakePending = true;
        } else {
            Network_PostConnectResultEvent(id, true);
        }
    }
    if (handshakePending) {
        const int step = ProcessKXSHandshake();
        if (step == 1) return;
        handshakePending = false;
        if (step == 0) {
            // Both transports are shut, whichever one was in use; the one that was not has nothing
            // to close.
            Close();
            webSocketClient.reset();
        }
        Network_PostConnectResultEvent(id, step == 2);
    }
}

// Answers 2 when exactly n bytes were read, 1 when they have not come yet and 0 when they cannot
// come or do not fit. On a TCP socket nothing is taken while the answer is 1, so the caller can
// simply ask again.
int qvSocket::ReadExact(void* destination, int n) {
    if (kind == eSocketType_ws || kind == eSocketType_wss) {
        if (!webSocketClient) return 0;
        std::vector<uint8_t> message;
        bool text = false;
        if (!webSocketClient->Receive(&message, &text)) return webSocketClient->Closed() ? 0 : 1;
        // A handshake part must fill one whole message. A shorter or longer one has already been
        // taken off the queue, so it is a failure and not a reason to wait.
        if (message.size() != size_t(n)) return 0;
        std::memcpy(destination, message.data(), size_t(n));
        return 2;
    }
    // Waiting until all n bytes are there spares a partial buffer. Reading no more than n leaves
    // whatever follows in the kernel for the normal receive path.
    if (Available() < n) {
        // A peer that closed will never send the rest.
        pollfd check{handle, POLLIN, 0};
        if (handle < 0 || (::poll(&check, 1, 0) > 0 && (check.revents & (POLLHUP | POLLERR)))) return 0;
        return 1;
    }
    return Recv(destination, n) == n ? 2 : 0;
}

// One step of the connector's side of the login: 0 failed, 1 call again, 2 done. The state goes
// from 0 to 1 (waiting for the greeting) to 3 (waiting for the welcome). Callers set it to 0
// before the first call and close the connection on 0.
int qvSocket::ProcessKXSHandshake() {
    const int64_t now = Timing_Now();
    switch (handshakeState) {
    case 0:
        // Starts the clock for the wait for the greeting.
        handshakeStepStart = now;
        if (!handshakeAllowed) {
            g_pDebugConsole->Output("ProcessKXSHandshake shouldn't happen %d\n", int(id));
            return 2;
        }
        g_pDebugConsole->Output("Starting KXS handshake for socket(%d) at t=%lld\n", int(id), (long long)now);
        handshakeState = 1;
        return 1;
    case 1: {
        uint8_t greeting[sizeof NetWire::kGreeting];
        const int got = ReadExact(greeting, int(sizeof greeting));
        if (got == 1) {
            if (MillisecondsSince(handshakeStepStart) <= g_network_connect_timeout) return 1;
            g_pDebugConsole->Output("Socket(%d): Handshake step 1 timed out (start=%lld, now=%lld).\n", int(id),
                                    (long long)handshakeStepStart, (long long)now);
            return 0;
        }
        if (got == 0 || std::memcmp(greeting, NetWire::kGreeting, sizeof greeting) != 0) {
            g_pDebugConsole->Output("Socket(%d): Handshake step 1 failed (format mismatch).\n", int(id));
            return 0;
        }
        // Four little-endian words: the two proofs, the size and a zero. The server compares the
        // first three; the size 16 goes out as the bytes 16, 0, 0, 0.
        uint8_t login[NetWire::kLoginSize] = {};
        const uint32_t words[4] = {NetWire::kConnectorProof1, NetWire::kConnectorProof2, uint32_t(NetWire::kLoginSize), 0};
        for (int w = 0; w < 4; ++w)
            for (int b = 0; b < 4; ++b) login[w * 4 + b] = uint8_t(words[w] >> (8 * b));
        // The login goes out as one binary WebSocket message without a packet header, or as bare
        // bytes on a plain socket. The server takes it unframed in both cases.
        if (webSocketClient) webSocketClient->Send(login, int(sizeof login), false);
        else Send(login, int(sizeof login));
        g_pDebugConsole->Output("Socket(%d): Handshake step 1 completed.\n", int(id));
        // The clock starts afresh, so the wait for the welcome has the full time-out whatever the
        // greeting took.
        handshakeStepStart = Timing_Now();
        handshakeState = 3;
        return 1;
    }
    // The second wait, which the log texts call step 2 although the state is 3.
    case 3: {
        uint8_t welcome[NetWire::kWelcomeSize];
        const int got = ReadExact(welcome, int(sizeof welcome));
        if (got == 1) {
            if (MillisecondsSince(handshakeStepStart) <= g_network_connect_timeout) return 1;
            g_pDebugConsole->Output("Socket(%d): Handshake step 2 timed out (start=%lld, now=%lld).\n", int(id),
                                    (long long)handshakeStepStart, (long long)now);
            return 0;
        }
        if (got == 0) {
            g_pDebugConsole->Output("Socket(%d): Handshake step 2 failed (format mismatch).\n", int(id));
            return 0;
        }
        uint32_t w[3];
        // Puts the words together byte by byte, so the result does not depend on the machine's
        // byte order.
        for (int i = 0; i < 3; ++i)
            w[i] = uint32_t(welcome[i * 4]) | uint32_t(welcome[i * 4 + 1]) << 8 | uint32_t(welcome[i * 4 + 2]) << 16 |
                   uint32_t(welcome[i * 4 + 3]) << 24;
        if (w[0] == NetWire::kAcceptorProof1 && w[1] == NetWire::kAcceptorProof2 && w[2] == uint32_t(NetWire::kWelcomeSize)) {
            g_pDebugConsole->Output("ProcessKXSHandshakeData2 returning true %d\n", int(id));
            g_pDebugConsole->Output("Socket(%d): Handshake completed.\n", int(id));
            return 2;
        }
        g_pDebugConsole->Output("ProcessKXSHandshakeData2 failed SIG1 %d SIG2 %d Size %d\n", int(w[0]), int(w[1]), int(w[2]));
        g_pDebugConsole->Output("Socket(%d): Handshake step 2 failed (format mismatch).\n", int(id));
        return 0;
    }
    default:
        return 1;
    }
}

int qvSocket::Available() const {
    int count = 0;
    // No handle and a failed query both count as 0 bytes, which ReadExact then tells apart from
    // mere waiting by polling.
    if (handle < 0 || ioctl(handle, FIONREAD, &count) != 0) return 0;
    return count;
}

int qvSocket::Recv(void* destination, int size) {
    const ssize_t got = ::recv(handle, destination, size_t(size), 0);
    return int(got);
}

// ---- Sending -----------------------------------------------------------------------------

int qvSocket::Send(const void* bytes, int count) {
    // A broken socket refuses everything further. Part of a packet may be missing from its stream,
    // so later bytes would be cut in the wrong place by the receiver.
    if (handle < 0 || count < 0 || broken) return -1;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    size_t sent = 0;
    // Direct sending is allowed only with an empty queue, or these bytes would overtake the ones
    // still waiting.
    if (QueuedBytes() == 0) {
        const ssize_t r = ::send(handle, p, size_t(count), MSG_NOSIGNAL);
        // A full kernel buffer is not an error; the whole block then goes to the queue.
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        sent = r < 0 ? 0 : size_t(r);
    }
    const size_t rest = size_t(count) - sent;
    // Queued bytes count as sent. If the kernel takes 600 of 1000 bytes, 400 are queued and the
    // answer is still 1000.
    if (rest == 0) return count;
    // The bound keeps a peer that does not read from using up memory. Some of the block may
    // already be on the wire, so the stream cannot be carried on and the socket is marked broken
    // instead of only refusing this call.
    if (QueuedBytes() + rest > size_t(Net_Limits().maxSendQueue)) {
        broken = true;
        return -1;
    }
    // The stream keeps its order: the rest goes out before anything sent later.
    if (m_sendQueueHead > 0 && m_sendQueueHead == m_sendQueue.size()) {
        m_sendQueue.clear();
        m_sendQueueHead = 0;
    }
    m_sendQueue.insert(m_sendQueue.end(), p + sent, p + count);
    return count;
}

// Sends what the kernel will take now and never waits. True with bytes still queued is normal;
// false means that the connection has to be closed.
bool qvSocket::FlushSendQueue() {
    while (QueuedBytes() > 0 && handle >= 0) {
        const ssize_t r = ::send(handle, m_sendQueue.data() + m_sendQueueHead, QueuedBytes(), MSG_NOSIGNAL);
        if (r < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            return false;
        }
        // Only the head moves on, which avoids shifting the remaining bytes after each partial
        // send.
        m_sendQueueHead += size_t(r);
    }
    if (QueuedBytes() == 0) {
        m_sendQueue.clear();
        // Gives the memory back, so a client that was slow once does not keep a large buffer for
        // the rest of its life.
        m_sendQueue.shrink_to_fit();
        m_sendQueueHead = 0;
    }
    return !broken;
}

// Answers 0 when the whole datagram was taken, -1 when the host does not resolve, -2 on a send
// error and -3 on a short send. The byte count is not returned, so callers have to supply it
// themselves.
int qvSocket::SendTo(const char* host, int portNumber, const void* bytes, int count) {
    sockaddr_in6 address{};
    // The host is resolved on every call, so a name instead of a numeric address may cost a lookup
    // for each datagram.
    if (!Socket_Resolve(host, &address)) return -1;
    address.sin6_port = htons(uint16_t(portNumber));
    const ssize_t r = ::sendto(handle, bytes, size_t(count), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                               sizeof address);
    if (r < 0) {
        Socket_LogLastError();
        return -2;
    }
    return r < count ? -3 : 0;
}

int qvSocket::SendPacket(const void* payload, int count) {
    if (g_RunnerFlags.networkDebug) {
        g_pDebugConsole->Output("WRI : ");
        Socket_HexDump(static_cast<const uint8_t*>(payload), count);
    }
    // Header and payload are joined so that they leave in one send. The scratch buffer is kept
    // between calls to save allocations, so its contents last only until the next send.
    sendScratch.resize(size_t(count) + NetWire::kPacketHeaderSize);
    Net_WritePacketHeader(sendScratch.data(), uint32_t(count));
    if (count > 0) std::memcpy(sendScratch.data() + NetWire::kPacketHeaderSize, payload, size_t(count));
    // The result counts the header too: a payload of 100 bytes answers 112.
    return Send(sendScratch.data(), int(sendScratch.size()));
}

int qvSocket::SendPacketTo(const char* host, int portNumber, const void* payload, int count, bool framed) {
    const size_t header = framed ? NetWire::kPacketHeaderSize : 0;
    sendScratch.resize(size_t(count) + header);
    if (framed) Net_WritePacketHeader(sendScratch.data(), uint32_t(count));
    if (count > 0) std::memcpy(sendScratch.data() + header, payload, size_t(count));
    const int result = SendTo(host, portNumber, sendScratch.data(), int(sendScratch.size()));
    // SendTo reports success as 0, so the size is put in here. It includes the header when there
    // is one.
    return result < 0 ? result : int(sendScratch.size());
}

// Sends the bytes by IPv4 broadcast and, when multicast is on, once more on each link-local
// interface. The two ways are independent: a failure is remembered in the result but does not stop
// the remaining sends.
int qvSocket::Broadcast(int portNumber, const void* bytes, int count) {
    int result = 0;
    if (broadcastHandle < 0) {
        // IPv6 has no broadcast, so an IPv4 socket of its own is made at the first use and kept
        // for later calls.
        broadcastHandle = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
        if (broadcastHandle < 0) result = -1;
        else if (SetInt(broadcastHandle, SOL_SOCKET, SO_BROADCAST, 1) != 0) {
            g_pDebugConsole->Output("Error setting SO_BROADCAST option (%u)\n", unsigned(errno));
            result = -1;
        }
    }
    if (broadcastHandle >= 0) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(portNumber));
        // The hook holds the address in host order, and the socket call wants network order.
        to.sin_addr.s_addr = htonl(Net_LinkHooks().broadcastAddress);
        const ssize_t r = ::sendto(broadcastHandle, bytes, size_t(count), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to),
                                   sizeof to);
        if (r < 0) {
            g_pDebugConsole->Output("Error sending broadcast message to 255.255.255.255:%d (%u)\n", portNumber,
                                    unsigned(errno));
            result = -2;
        } else if (r < count) {
            result = -3;
        }
    }
    if (!multicast) return result;
    for (const uint32_t index : Socket_GetInterfaceSet()) {
        sockaddr_in6 to{};
        to.sin6_family = AF_INET6;
        to.sin6_port = htons(uint16_t(portNumber));
        to.sin6_addr = kAllNodes;
        // The group address is the same on every link. The scope picks the interface, so each one
        // needs its own send.
        to.sin6_scope_id = index;
        if (::sendto(handle, bytes, size_t(count), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
            g_pDebugConsole->Output("Failed to send multicast message to [FF02::1%%%u]:%d: (%u)\n", unsigned(index),
                                    portNumber, unsigned(errno));
            result = -2;
        }
    }
    return result;
}

void qvSocket::SetMulticast(bool on) {
    multicast = on;
    // Switching off syncs against an empty set, which leaves every joined group. Sockets of other
    // kinds only remember the setting.
    if (kind == eSocketType_udp) SyncMulticastGroups(on ? Socket_GetInterfaceSet() : std::set<uint32_t>{});
}

// Makes the joined groups match the target and touches only the differences. With interfaces 2 and
// 3 joined and a target of 3 and 4, it leaves 2, keeps 3 and joins 4.
void qvSocket::SyncMulticastGroups(const std::set<uint32_t>& target) {
    for (auto joined = joinedInterfaces.begin(); joined != joinedInterfaces.end();) {
        if (target.count(*joined)) {
            ++joined;
            continue;
        }
        const ipv6_mreq group{kAllNodes, *joined};
        if (setsockopt(handle, IPPROTO_IPV6, IPV6_LEAVE_GROUP, &group, sizeof group) != 0)
            g_pDebugConsole->Output("[Socket %d] Failed to leave multicast group FF02::1%%%u (error code %u)\n", int(id),
                                    unsigned(*joined), unsigned(errno));
        // Forgotten even when leaving failed, as it does when the interface itself is gone.
        // Otherwise every later sync would try again and log the same error.
        joined = joinedInterfaces.erase(joined);
    }
    for (const uint32_t index : target) {
        if (joinedInterfaces.count(index)) continue;
        const ipv6_mreq group{kAllNodes, index};
        // Only a successful join is recorded, so a failed one is tried again at the next sync.
        if (setsockopt(handle, IPPROTO_IPV6, IPV6_JOIN_GROUP, &group, sizeof group) != 0)
            g_pDebugConsole->Output("[Socket %d] Failed to join multicast group FF02::1%%%u (error code %u)\n", int(id),
                                    unsigned(index), unsigned(errno));
        else
            joinedInterfaces.insert(index);
    }
}

// ---- Receiving ---------------------------------------------------------------------------

bool qvSocket::UnpackKXS(const uint8_t** cursor, const uint8_t** end, const uint8_t** packet, int* length) {
    // Translates the socket's state into an unpack mode for each call. The state may change
    // between two packets of the same read, so the mode must not be kept.
    UnpackMode mode;
    mode.stream = !Socket_IsDatagramKind(kind);
    // Only an accepted client waits for a login. On the connector's side the handshake reads its
    // parts through ReadExact before packets are cut here.
    mode.awaitingLogin = server && clientState == ClientState::AwaitingLogin;
    // Before the upgrade, and on raw streams, there is no framing to cut by. Raw datagram sockets
    // are not included, as a datagram without whole framing comes out as a raw packet anyway.
    mode.whole = (server && clientState == ClientState::AwaitingUpgrade) || (mode.stream && raw);
    mode.maxPacket = Net_Limits().maxPacket;
    size_t consumed = 0;
    const UnpackResult result = Net_Unpack(*cursor, size_t(*end - *cursor), mode, packet, length, &consumed);
    switch (result) {
    case UnpackResult::Packet:
        *cursor += consumed;
        return true;
    case UnpackResult::Incomplete:
        // The cursor stays where it was, and ReceiveStream recognises by this that the bytes must
        // be kept for the next read.
        return false;
    case UnpackResult::Malformed:
        // Moving the cursor to the end throws away everything read so far, since there is no
        // telling where the next packet starts. The connection stays open.
        g_pDebugConsole->Output(
            "WARNING: Discarding malformed data on socket %d - are you mixing raw/non-raw network APIs?\n", int(id));
        *cursor = *end;
        return false;
    case UnpackResult::TooLarge:
        g_pDebugConsole->Output("Socket(%d): a packet declares more bytes than allowed, closing.\n", int(id));
        *cursor = *end;
        // The flag ends the receive loops and makes ReceiveStream answer false, by which the
        // caller learns to close. Waiting for the declared bytes would let a peer choose how much
        // is held for it.
        broken = true;
        return false;
    }
    return false;
}

// False means that the connection is over and the caller should end it. An owner is given for a
// client accepted by a server, whose packets go through the server's login check; otherwise they
// go straight to the script.
bool qvSocket::ReceiveStream(qvServer* owner) {
    if (!owner && webSocketClient) {
        std::vector<uint8_t> message;
        bool text = false;
        while (webSocketClient->Receive(&message, &text)) {
            const uint8_t* cursor = message.data();
            const uint8_t* end = message.data() + message.size();
            const uint8_t* packet = nullptr;
            int length = 0;
            // An empty message yields no packet, but on a raw socket it is still an event of
            // length 0. The kind passed on is 2 for text and 1 for binary.
            if (UnpackKXS(&cursor, &end, &packet, &length) || (raw && message.empty()))
                DeliverPacket(length, packet ? packet : message.data(), text ? 2 : 1);
            else
                g_pDebugConsole->Output("Got a WebSocket message, but UnpackKXS() didn't like it, dropping!\n");
        }
        return !webSocketClient->Closed() && !broken;
    }
    // A read of size 0 would return 0 and look like a closed peer, so an empty buffer is turned
    // away first.
    if (handle < 0 || receive.empty()) return false;
    bool closed = false, gotAny = false;
    for (size_t reads = 0; reads < kReadsPerStep; ++reads) {
        const ssize_t r = ::recv(handle, receive.data(), receive.size(), 0);
        if (r > 0) {
            gotAny = true;
            // Everything read waits with the incomplete bytes of earlier reads,
            // which the cap on declared lengths keeps bounded.
            pending.insert(pending.end(), receive.data(), receive.data() + r);
            // A read that does not fill the buffer has most likely emptied the kernel's queue, so
            // another call is saved; anything left comes with the next step.
            if (size_t(r) < receive.size()) break;
            continue;
        }
        // The close is only noted here. Bytes that arrived before it are still delivered below,
        // and false is returned afterwards.
        if (r == 0) closed = true;
        else if (errno == EINTR) continue;
        else if (errno != EAGAIN && errno != EWOULDBLOCK) closed = true;
        break;
    }
    // Without new bytes the pending ones are still incomplete, so there is no point in cutting
    // them again.
    if (!gotAny) return !closed && !broken;
    // The receive call stands on the left so that it runs even when the peer has closed, and the
    // last frames are not lost.
    if (owner && kind == eSocketType_ws) return ReceiveWebSocketClient(owner) && !closed;
    // Packets are handed on from a copy: handing one on may change the
    // client's state, and with it how the next bytes are cut.
    std::vector<uint8_t> data;
    // The swap leaves pending empty, ready to take back whatever remains.
    data.swap(pending);
    const uint8_t* cursor = data.data();
    const uint8_t* end = data.data() + data.size();
    while (cursor < end && !broken) {
        const uint8_t* packet = nullptr;
        int length = 0;
        const uint8_t* before = cursor;
        if (!UnpackKXS(&cursor, &end, &packet, &length)) {
            // An unmoved cursor means incomplete, so the remainder goes back into pending. With a
            // cursor moved to the end, the bytes were discarded on purpose. If 30 bytes hold one
            // packet of 20, the other 10 are kept here.
            if (cursor == before) pending.assign(cursor, end);
            break;
        }
        if (owner) owner->HandleClientData(this, packet, length);
        else DeliverPacket(length, packet);
        // A failed login ends the client, and the rest of its bytes must not be handled.
        if (clientState == ClientState::Disconnected) break;
    }
    return !closed && !broken && clientState != ClientState::Disconnected;
}

// An accepted WebSocket client: its upgrade request first, then frames whose
// messages hold the login and then packets (or raw bytes on a raw server).
bool qvSocket::ReceiveWebSocketClient(qvServer* owner) {
    if (!webSocket) webSocket = std::make_unique<WebSocketDecoder>();
    if (clientState == ClientState::AwaitingUpgrade) {
        static const char kEnd[] = "\r\n\r\n";
        // The whole of pending is searched each time, so an end mark split between two reads is
        // found too.
        auto found = std::search(pending.begin(), pending.end(), kEnd, kEnd + 4);
        if (found == pending.end()) {
            if (pending.size() <= kMaxUpgradeRequest) return true;
            // Too long without an end mark: stepping back four bytes makes the end computed below
            // fall on the end of pending, so all of it is handed on as the request and no bytes
            // remain. Pending holds over 16384 bytes here, so the step back is in range.
            found = pending.end() - 4;
        }
        std::vector<uint8_t> request(pending.begin(), found + 4);
        const size_t used = size_t(found - pending.begin()) + 4;
        // Bytes after the request are already WebSocket frames. They go to the decoder before
        // pending is cleared, or a client that sends early would lose its first message.
        webSocket->Feed(pending.data() + used, pending.size() - used);
        pending.clear();
        owner->HandleClientData(this, request.data(), int(request.size()));
        // Still awaiting the upgrade counts as a failure. Setting Disconnected makes the server
        // drop the client without an event.
        if (clientState == ClientState::Disconnected || clientState == ClientState::AwaitingUpgrade) {
            clientState = ClientState::Disconnected;
            return false;
        }
    } else {
        webSocket->Feed(pending.data(), pending.size());
        pending.clear();
    }
    bool alive = true;
    while (alive) {
        const WsDecode result = webSocket->Next(Net_Limits().maxPacket);
        // The decoder keeps the partial frame itself, so the bytes need not go back into pending.
        if (result == WsDecode::Incomplete) break;
        if (result == WsDecode::Closed) {
            if (webSocket->closeCode >= 0)
                g_pDebugConsole->Output("Socket(%d): Connection closed, error code %d.\n", int(id), int(webSocket->closeCode));
            else
                g_pDebugConsole->Output("Socket(%d): Connection closed, no error.\n", int(id));
            alive = false;
            break;
        }
        if (result == WsDecode::Bad) {
            g_pDebugConsole->Output("Socket(%d): %s\n", int(id), webSocket->error.c_str());
            // After a bad frame there is no telling where the next one starts, so the connection
            // cannot go on.
            broken = true;
            alive = false;
            break;
        }
        const int messageKind = webSocket->text ? 2 : 1;
        // The copy keeps the packet pointers valid while the handlers run, whatever becomes of the
        // decoder's own buffer.
        const std::vector<uint8_t> message = webSocket->message;
        const uint8_t* cursor = message.data();
        const uint8_t* end = message.data() + message.size();
        // One message may hold several packets, and the state is checked before each because the
        // one before may have ended the client. A partial packet at the end of a message is not
        // carried over to the next.
        while (cursor < end && !broken && clientState != ClientState::Disconnected) {
            const uint8_t* packet = nullptr;
            int length = 0;
            if (!UnpackKXS(&cursor, &end, &packet, &length)) break;
            owner->HandleClientData(this, packet, length, messageKind);
        }
        // An empty message never enters the loop above, so on a raw server its event is raised
        // here with length 0.
        if (message.empty() && clientState == ClientState::Connected && raw)
            owner->HandleClientData(this, message.data(), 0, messageKind);
        if (clientState == ClientState::Disconnected || broken) alive = false;
    }
    // The decoder's answers go out after the loop, also when it ended on a close or a bad frame,
    // so the peer can still get them.
    if (!webSocket->replies.empty()) {
        std::vector<uint8_t> replies;
        replies.swap(webSocket->replies);
        if (Send(replies.data(), int(replies.size())) < 0) alive = false;
    }
    return alive;
}

// Answers the payload size, without packet header or frame bytes, or -1. The packet header goes
// inside the WebSocket frame, so the receiver cuts packets out of the message contents.
int qvSocket::SendWebSocket(const void* payload, int count, bool framed, bool text) {
    if ((!server && !webSocketClient) || count < 0) return -1;
    std::vector<uint8_t> body;
    const uint8_t* bytes = static_cast<const uint8_t*>(payload);
    if (framed) {
        body.resize(size_t(count) + NetWire::kPacketHeaderSize);
        Net_WritePacketHeader(body.data(), uint32_t(count));
        if (count) std::memcpy(body.data() + NetWire::kPacketHeaderSize, payload, size_t(count));
        bytes = body.data();
    }
    const uint64_t length = framed ? body.size() : uint64_t(count);
    // On the connector's side webSocketClient does its own framing; only the server's side writes
    // the frame here.
    if (!server) return webSocketClient->Send(bytes, int(length), text) ? count : -1;
    uint64_t capacity = sendScratch.size();
    // Tries with the scratch buffer as it is. When that is too small, capacity comes back holding
    // the size needed, and the second call writes into the grown buffer. After success it holds
    // the frame's length, which is what gets sent.
    if (!WriteWebSocketFrame(sendScratch.data(), &capacity, bytes, length, text)) {
        sendScratch.resize(size_t(capacity));
        WriteWebSocketFrame(sendScratch.data(), &capacity, bytes, length, text);
    }
    return Send(sendScratch.data(), int(capacity)) == int(capacity) ? count : -1;
}

void qvSocket::ReceiveDatagrams() {
    if (handle < 0 || receive.empty()) return;
    // A datagram carries at most 64 KiB; the buffer holds any of them whole.
    if (receive.size() < 65536) receive.resize(65536);
    // Bounds the datagrams taken in one step, so a flood cannot hold the program here; the rest
    // stays in the kernel's buffer.
    for (size_t reads = 0; reads < 256; ++reads) {
        sockaddr_storage from{};
        socklen_t fromLength = sizeof from;
        const ssize_t r = ::recvfrom(handle, receive.data(), receive.size(), 0, reinterpret_cast<sockaddr*>(&from),
                                     &fromLength);
        if (r < 0) {
            if (errno == EINTR) continue;
            // An empty queue and a real error both end the step's reading. A datagram socket has
            // no connection to lose, so nothing is reported.
            return;
        }
        // The sender's address and port are written into this socket before the packet is looked
        // at. Rely_Unpack finds the peer by them, so this order matters.
        Socket_AddressToText(reinterpret_cast<const sockaddr*>(&from), addressText, sizeof addressText);
        if (from.ss_family == AF_INET6) port = ntohs(reinterpret_cast<const sockaddr_in6*>(&from)->sin6_port);
        else if (from.ss_family == AF_INET) port = ntohs(reinterpret_cast<const sockaddr_in*>(&from)->sin_port);
        else port = 0;
        const uint8_t* cursor = receive.data();
        const uint8_t* end = receive.data() + r;
        if (reliableUdp) {
            int payloadLength = 0;
            // On success the cursor points past the reliable prefix and the packet is cut from
            // what follows. Acknowledgement lists, duplicates and damaged datagrams end here
            // without an event.
            if (!Rely_Unpack(this, receive.data(), int(r), &cursor, &payloadLength)) continue;
            end = cursor + payloadLength;
        }
        const uint8_t* packet = nullptr;
        int length = 0;
        if (UnpackKXS(&cursor, &end, &packet, &length)) DeliverPacket(length, packet);
        else g_pDebugConsole->Output("Got a UDP packet, but UnpackKXS() didn't like it, dropping!\n");
    }
}

void qvSocket::DeliverPacket(int length, const uint8_t* bytes, int messageKind) {
    // A zero-length packet can come with a null pointer. Any valid address will do then, as no
    // bytes are read through it.
    if (!bytes) bytes = receive.data();
    if (g_RunnerFlags.networkDebug) {
        g_pDebugConsole->Output("RCV : ");
        Socket_HexDump(bytes, length);
    }
    const int buffer = Buffer_Create(length, 0, 1);
    Buffer_Standard* target = Buffer_Get(buffer);
    if (!target) return;
    if (length > 0) std::memcpy(target->data, bytes, size_t(length));
    // Keeps the used size within what the buffer really holds, should the two sizes differ.
    target->usedSize = length < target->size ? length : target->size;
    // The event carries the buffer's id and not the bytes, so the receive buffer can be used again
    // as soon as this returns.
    Network_PostDataEvent(id, buffer, length, messageKind);
}
