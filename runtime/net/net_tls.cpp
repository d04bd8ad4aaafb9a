// TlsClientSession: OpenSSL over two memory BIOs. A context is made per
// session so a change of the trusted file takes effect on the next connect;
// connects are rare and loading the store costs about a millisecond.
#include "runtime/net/net_tls.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdlib>

namespace {

// The reason of the oldest queued OpenSSL error, or the given fallback.
std::string QueuedError(const char* fallback) {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return fallback;
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

bool IsAddressText(const std::string& host) {
    in6_addr v6;
    in_addr v4;
    return inet_pton(AF_INET, host.c_str(), &v4) == 1 || inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}

}  // namespace

NetTlsSettings& Net_TlsSettings() {
    static NetTlsSettings settings;
    return settings;
}

std::unique_ptr<TlsClientSession> TlsClientSession::Create(const std::string& host, std::string* error) {
    ERR_clear_error();
    std::unique_ptr<TlsClientSession> session(new TlsClientSession());
    session->m_context = SSL_CTX_new(TLS_client_method());
    if (!session->m_context) {
        *error = QueuedError("cannot make a TLS context");
        return nullptr;
    }
    SSL_CTX* context = session->m_context;
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_default_verify_paths(context);
    std::string extra = Net_TlsSettings().caFile;
    if (const char* named = std::getenv("ORVENA_TLS_CA_FILE"); extra.empty() && named) extra = named;
    if (!extra.empty() && SSL_CTX_load_verify_locations(context, extra.c_str(), nullptr) != 1) {
        *error = "cannot read the trusted certificates of " + extra;
        ERR_clear_error();
        return nullptr;
    }
    session->m_ssl = SSL_new(context);
    if (!session->m_ssl) {
        *error = QueuedError("cannot make a TLS session");
        return nullptr;
    }
    SSL* ssl = session->m_ssl;
    // The name the certificate must carry is the one the script gave, even
    // where the connect itself goes to an address ("localhost" included).
    X509_VERIFY_PARAM* check = SSL_get0_param(ssl);
    X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    const bool byAddress = IsAddressText(host);
    if ((byAddress ? X509_VERIFY_PARAM_set1_ip_asc(check, host.c_str())
                   : X509_VERIFY_PARAM_set1_host(check, host.c_str(), 0)) != 1) {
        *error = "cannot check the certificate against " + host;
        ERR_clear_error();
        return nullptr;
    }
    if (!byAddress) SSL_set_tlsext_host_name(ssl, host.c_str());
    session->m_in = BIO_new(BIO_s_mem());
    session->m_out = BIO_new(BIO_s_mem());
    if (!session->m_in || !session->m_out) {
        BIO_free(session->m_in);
        BIO_free(session->m_out);
        session->m_in = session->m_out = nullptr;
        *error = "out of memory";
        return nullptr;
    }
    // An empty input BIO means "wait for more", never the end of the stream.
    BIO_set_mem_eof_return(session->m_in, -1);
    SSL_set_bio(ssl, session->m_in, session->m_out);
    SSL_set_connect_state(ssl);
    return session;
}

TlsClientSession::~TlsClientSession() {
    SSL_free(m_ssl);  // frees both BIOs
    SSL_CTX_free(m_context);
}

void TlsClientSession::FeedCiphertext(const uint8_t* bytes, size_t count) {
    if (count > 0) BIO_write(m_in, bytes, int(count));
}

void TlsClientSession::TakeCiphertext(std::vector<uint8_t>* out) {
    const size_t waiting = size_t(BIO_ctrl_pending(m_out));
    if (waiting == 0) return;
    const size_t start = out->size();
    out->resize(start + waiting);
    const int got = BIO_read(m_out, out->data() + start, int(waiting));
    out->resize(start + size_t(got > 0 ? got : 0));
}

TlsStatus TlsClientSession::Failure(int result, const char* during) {
    const int reason = SSL_get_error(m_ssl, result);
    if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) {
        ERR_clear_error();
        return TlsStatus::Pending;
    }
    const long verify = SSL_get_verify_result(m_ssl);
    if (verify != X509_V_OK) {
        m_error = std::string("certificate refused: ") + X509_verify_cert_error_string(verify);
        ERR_clear_error();
    } else if (reason == SSL_ERROR_ZERO_RETURN) {
        m_error = "closed by the server";
    } else {
        m_error = std::string(during) + ": " + QueuedError("TLS failure");
    }
    return TlsStatus::Failed;
}

TlsStatus TlsClientSession::Handshake() {
    ERR_clear_error();
    const int result = SSL_do_handshake(m_ssl);
    return result == 1 ? TlsStatus::Done : Failure(result, "TLS handshake");
}

bool TlsClientSession::Write(const uint8_t* bytes, size_t count) {
    ERR_clear_error();
    // The output BIO grows as needed, so a write is taken whole or fails.
    const int result = count == 0 ? 1 : SSL_write(m_ssl, bytes, int(count));
    if (result > 0) return true;
    Failure(result, "TLS write");
    return false;
}

TlsStatus TlsClientSession::Read(std::vector<uint8_t>* out) {
    uint8_t chunk[16384];
    for (;;) {
        ERR_clear_error();
        const int result = SSL_read(m_ssl, chunk, int(sizeof chunk));
        if (result > 0) {
            out->insert(out->end(), chunk, chunk + result);
            continue;
        }
        return Failure(result, "TLS read") == TlsStatus::Pending ? TlsStatus::Done : TlsStatus::Failed;
    }
}
