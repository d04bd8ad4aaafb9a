// TLS for the connecting side of secure WebSocket, over OpenSSL with memory
// BIOs: the session never touches a descriptor. Its owner reads and writes
// the socket itself (non-blocking, MSG_NOSIGNAL, its own bounded queue) and
// moves ciphertext in and out, so the networking step drives the handshake
// like any other pending connect and a TLS peer can never stall a frame.
//
// The peer's certificate is verified against the system's trust store plus
// the file of Net_TlsSettings().caFile (or ORVENA_TLS_CA_FILE), and its name
// against the host the script gave (a DNS name, or an IP address text).
// Anything that fails verification fails the connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// OpenSSL's own types, declared without its headers.
struct ssl_ctx_st;
struct ssl_st;
struct bio_st;

struct NetTlsSettings {
    // A PEM file of certificates trusted beside the system's store. When
    // empty, the environment variable ORVENA_TLS_CA_FILE names it (read at
    // each connect); when both are empty only the system's store is trusted.
    std::string caFile;
};
NetTlsSettings& Net_TlsSettings();

enum class TlsStatus {
    Done,     // the handshake is over; plaintext flows
    Pending,  // waiting for the peer's bytes
    Failed,   // see Error()
};

class TlsClientSession {
public:
    // A session for the host, or null with the reason in *error.
    static std::unique_ptr<TlsClientSession> Create(const std::string& host, std::string* error);
    ~TlsClientSession();
    TlsClientSession(const TlsClientSession&) = delete;
    TlsClientSession& operator=(const TlsClientSession&) = delete;

    // Bytes received from the peer.
    void FeedCiphertext(const uint8_t* bytes, size_t count);
    // Appends what must go to the peer.
    void TakeCiphertext(std::vector<uint8_t>* out);
    // Advances the handshake with what has been fed.
    TlsStatus Handshake();
    // Encrypts plaintext once the handshake is done; false on a failure.
    bool Write(const uint8_t* bytes, size_t count);
    // Appends decrypted bytes; Failed on a broken stream or the peer's close.
    TlsStatus Read(std::vector<uint8_t>* out);
    const std::string& Error() const { return m_error; }

private:
    TlsClientSession() = default;
    TlsStatus Failure(int result, const char* during);

    ssl_ctx_st* m_context = nullptr;
    ssl_st* m_ssl = nullptr;
    bio_st* m_in = nullptr;   // owned by m_ssl
    bio_st* m_out = nullptr;  // owned by m_ssl
    std::string m_error;
};
