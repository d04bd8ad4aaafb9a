// Reliable UDP over the socket table's datagram sockets. The sequence counter
// is shared by every socket and by data and acknowledgements alike.
#include "runtime/net/net_reliable.h"

#include <cstring>
#include <list>
#include <string>

#include "runtime/core/support.h"
#include "runtime/core/timing.h"
#include "runtime/net/net_socket.h"
#include "runtime/net/net_table.h"
#include "runtime/script/console.h"

namespace {

// One slot stays free, so equal indexes mean that no number is pending and never that the ring is
// full. At most 254 numbers wait at once.
constexpr int kRing = 255;
constexpr int kPrefix = 12;
constexpr int64_t kAckPeriod = 1000000;     // microseconds
constexpr int64_t kResendPeriod = 3000000;  // microseconds

enum RelyType : uint8_t { kPlain = 0, kReliable = 1, kAckList = 2 };

// The ring does two jobs. The slots from ackStart up to writeIndex still wait to be acknowledged,
// while the whole ring is the memory that recognises duplicates. Acknowledging only moves
// ackStart, so a number stays known until later ones overwrite its slot.
struct RelyPeer {
    std::string address;
    int32_t port = 0;
    int32_t socket = -1;
    uint32_t seen[kRing] = {};
    int ackStart = 0;
    int writeIndex = 0;
    int64_t lastAck = 0;
    int64_t lastHeard = 0;
    // Adding kRing keeps the difference from going negative after a wrap: ackStart 250 and
    // writeIndex 3 give (3 - 250 + 255) % 255 = 8, the slots 250 to 254 and 0 to 2.
    int Pending() const { return (writeIndex - ackStart + kRing) % kRing; }
};

struct RelyResend {
    uint32_t sequence = 0;
    std::vector<uint8_t> datagram;
    std::string address;
    int32_t port = 0;
    int32_t socket = -1;
    int64_t sent = 0;
};

std::list<RelyPeer> g_peers;      // order of creation
std::list<RelyResend> g_resends;  // oldest send first
uint32_t g_rely_sequence = 1;
RelyHooks g_hooks;

int64_t Now() {
    return g_hooks.now ? g_hooks.now() : Timing_Now();
}

// The runtime's CRC-32, its table made before the first use.
uint32_t Crc(const uint8_t* bytes, size_t length) {
    static const bool ready = (crc32_init_table(), true);
    (void)ready;
    return crc32_buffer(bytes, length);
}

uint32_t Word(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void PutWord(uint8_t* p, uint32_t value) {
    for (int b = 0; b < 4; ++b) p[b] = uint8_t(value >> (8 * b));
}

// The datagram with its prefix: checksum over everything after its own word.
std::vector<uint8_t> Datagram(uint8_t type, uint32_t sequence, const uint8_t* body, size_t length) {
    std::vector<uint8_t> out(kPrefix + length);
    PutWord(out.data() + 4, type);
    PutWord(out.data() + 8, sequence);
    if (length) std::memcpy(out.data() + kPrefix, body, length);
    // The checksum comes last because it covers the type, the sequence and the body written above.
    PutWord(out.data(), Crc(out.data() + 4, out.size() - 4));
    return out;
}

// The socket that sends for the id: its own, or its server's listener.
qvSocket* Sender(int32_t id) {
    // A slot no longer in use gives null. SendDatagram then answers -1, and Rely_Update forgets
    // the waiting datagram.
    if (id < 0 || id >= kSocketTableSize || !SocketTable()[id].inUse) return nullptr;
    return SocketTable()[id].socket;
}

int SendDatagram(int32_t socketId, const std::string& address, int port, const std::vector<uint8_t>& datagram) {
    qvSocket* socket = Sender(socketId);
    if (!socket || socket->handle < 0) return -1;
    // A datagram lost on purpose reports full success, just as one dropped by the network would,
    // so the resend path is what has to recover it.
    if (g_hooks.loseDatagram && g_hooks.loseDatagram(datagram.data(), int(datagram.size())))
        return int(datagram.size());
    const int r = socket->SendTo(address.c_str(), port, datagram.data(), int(datagram.size()));
    return r < 0 ? r : int(datagram.size());
}

void AddResend(int32_t socketId, const std::string& address, int port, std::vector<uint8_t> datagram, uint32_t sequence) {
    // An unanswering peer cannot make the list grow for ever: the oldest goes.
    while (!g_resends.empty() && g_resends.size() >= size_t(Net_Limits().maxRelyResends)) g_resends.pop_front();
    g_resends.push_back({sequence, std::move(datagram), address, port, socketId, Now()});
}

void SendAcks(RelyPeer& peer) {
    const int pending = peer.Pending();
    if (pending == 0) return;
    std::vector<uint8_t> numbers(size_t(pending) * 4);
    // The numbers go out oldest first, four bytes each: three pending numbers make a 12-byte body
    // and a 24-byte datagram.
    for (int i = 0; i < pending; ++i) PutWord(numbers.data() + i * 4, peer.seen[(peer.ackStart + i) % kRing]);
    const uint32_t sequence = g_rely_sequence++;
    std::vector<uint8_t> datagram = Datagram(kAckList, sequence, numbers.data(), numbers.size());
    SendDatagram(peer.socket, peer.address, peer.port, datagram);
    // An acknowledgement list has a sequence of its own and waits for an answer like data does, so
    // a lost list is sent again. That is why the numbers can leave the pending range at once.
    AddResend(peer.socket, peer.address, peer.port, std::move(datagram), sequence);
    peer.ackStart = peer.writeIndex;
    peer.lastAck = Now();
}

bool RecordReceived(int32_t socketId, const char* address, int port, uint32_t sequence) {
    RelyPeer* peer = nullptr;
    for (RelyPeer& p : g_peers)
        if (p.socket == socketId && p.port == port && p.address == address) peer = &p;
    const int64_t now = Now();
    if (!peer) {
        if (g_peers.size() >= size_t(Net_Limits().maxRelyPeers)) {
            // The table is full, so the peer heard from longest ago makes room. With equal times
            // the strict comparison keeps the one created first. The forgotten peer loses its
            // duplicate memory and its pending acknowledgements.
            auto quietest = g_peers.begin();
            for (auto it = g_peers.begin(); it != g_peers.end(); ++it)
                if (it->lastHeard < quietest->lastHeard) quietest = it;
            g_peers.erase(quietest);
        }
        g_peers.emplace_back();
        peer = &g_peers.back();
        peer->address = address;
        peer->port = port;
        peer->socket = socketId;
        // Counting from now lets a new peer's first numbers gather for a whole period before they
        // are acknowledged.
        peer->lastAck = now;
    } else {
        // A duplicate is turned away before lastHeard moves and is not queued for acknowledgement
        // again, since the list that named it is itself resent until answered.
        for (uint32_t seen : peer->seen)
            if (seen == sequence) {
                g_pDebugConsole->Output("Already received packet %d from %s:%d\n", int(sequence), address, port);
                return false;
            }
    }
    peer->lastHeard = now;
    peer->seen[peer->writeIndex] = sequence;
    peer->writeIndex = (peer->writeIndex + 1) % kRing;
    // The last usable slot has just been filled. Sending now empties the pending range, as one
    // more number would make the indexes equal and the whole batch look empty.
    if (peer->Pending() == kRing - 1) SendAcks(*peer);
    return true;
}

}  // namespace

RelyHooks& Rely_Hooks() {
    return g_hooks;
}
size_t Rely_PeerCount() {
    return g_peers.size();
}
size_t Rely_ResendCount() {
    return g_resends.size();
}

void Rely_Reset() {
    g_peers.clear();
    g_resends.clear();
    g_rely_sequence = 1;
}

// True only when there is a payload to hand on. An acknowledgement list is used up here and
// answers false even when it was good. The length is checked first, then the checksum, and only
// then is any state changed.
bool Rely_Unpack(qvSocket* socket, const uint8_t* datagram, int length, const uint8_t** payload, int* payloadLength) {
    // Shorter than its prefix: its fields are not there to be read.
    if (length < 8) return false;
    const uint8_t type = datagram[4];
    // The type is read ahead of the checksum only to pick the least length: 8 bytes for plain
    // datagrams, 12 for the two kinds that carry a sequence.
    if ((type == kReliable || type == kAckList) && length < kPrefix) return false;
    if (Crc(datagram + 4, size_t(length - 4)) != Word(datagram)) {
        g_pDebugConsole->Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n",
                                socket->addressText, int(socket->port));
        return false;
    }
    switch (type) {
    case kPlain:
        *payload = datagram + 8;
        *payloadLength = length - 8;
        return true;
    case kReliable:
        if (!RecordReceived(socket->id, socket->addressText, socket->port, Word(datagram + 8))) return false;
        *payload = datagram + kPrefix;
        *payloadLength = length - kPrefix;
        return true;
    case kAckList:
        if (!RecordReceived(socket->id, socket->addressText, socket->port, Word(datagram + 8))) return false;
        for (int at = kPrefix; at + 4 <= length; at += 4) {
            const uint32_t acknowledged = Word(datagram + at);
            for (auto it = g_resends.begin(); it != g_resends.end(); ++it)
                if (it->sequence == acknowledged) {
                    g_resends.erase(it);
                    // The erased iterator must not be advanced, and one match is enough because
                    // each waiting entry was given its own number.
                    break;
                }
        }
        return false;
    default:
        g_pDebugConsole->Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", socket->addressText,
                                int(socket->port));
        return false;
    }
}

// The datagram is kept for resending even when this first send fails, so a negative result does
// not mean it is gone. A payload of 100 bytes makes a datagram of 112 and answers 100; an empty
// one makes 12 and answers -4.
int Rely_SendData(qvSocket* socket, const char* address, int port, const uint8_t* payload, int size) {
    const uint32_t sequence = g_rely_sequence++;
    std::vector<uint8_t> datagram = Datagram(kReliable, sequence, payload, size_t(size));
    const int sent = SendDatagram(socket->id, address, port, datagram);
    AddResend(socket->id, address, port, std::move(datagram), sequence);
    if (sent < 0) return sent;
    return sent <= kPrefix ? -4 : sent - kPrefix;
}

void Rely_Update() {
    int64_t now = Now();
    for (RelyPeer& peer : g_peers)
        if (now - peer.lastAck > kAckPeriod) SendAcks(peer);
    // SendAcks may just have appended entries stamped later than the first reading, so the clock
    // is read again.
    now = Now();
    for (auto it = g_resends.begin(); it != g_resends.end();) {
        // The list is ordered by send time, so the first entry that is young enough ends the
        // search.
        if (now - it->sent <= kResendPeriod) break;
        if (SendDatagram(it->socket, it->address, it->port, it->datagram) < 0) {
            // A datagram that cannot be sent is forgotten and the next one is tried; the first
            // that goes out ends the step.
            it = g_resends.erase(it);
            continue;
        }
        it->sent = now;
        // The new send time makes this the youngest entry, and moving it to the end keeps the
        // order that the break above relies on.
        g_resends.splice(g_resends.end(), g_resends, it);
        break;
    }
}
