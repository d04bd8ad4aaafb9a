// Reliable UDP: a 12-byte prefix {CRC-32, type, sequence} on every datagram
// of a socket in reliable mode; data waits for resending until its
// acknowledgement comes, received sequence numbers are remembered per peer
// (so a resent copy is delivered once) and acknowledged in batches.
//
// Both lists are bounded (Net_Limits().maxRelyPeers, maxRelyResends): past
// the bound the least recently heard peer, or the oldest waiting datagram, is
// forgotten, so a flood of senders or an unanswering peer costs bounded memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class qvSocket;

// Checks a received datagram: the payload, or false when it is dropped.
bool Rely_Unpack(qvSocket* socket, const uint8_t* datagram, int length, const uint8_t** payload, int* payloadLength);
// Sends payload as reliable data and keeps it for resending. The send's
// negative result, -4 when no more than the prefix went out, else the
// payload bytes sent.
int Rely_SendData(qvSocket* socket, const char* address, int port, const uint8_t* payload, int size);
// The step's acknowledgements (older than 1 s) and at most one resend (older than 3 s).
void Rely_Update();
// Forgets every peer and waiting datagram, and starts the sequence at 1 again.
void Rely_Reset();

// What tests look at and replace: the clock the periods are measured by,
// and a filter every outgoing reliable datagram passes (true: lose it).
struct RelyHooks {
    int64_t (*now)() = nullptr;                               // null: Timing_Now
    bool (*loseDatagram)(const uint8_t* bytes, int length) = nullptr;
};
RelyHooks& Rely_Hooks();
size_t Rely_PeerCount();
size_t Rely_ResendCount();
