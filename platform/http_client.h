// Web transfers over libcurl: one blocking transfer per call, made on a
// runtime worker thread. Only http and https are fetched (redirects too),
// certificates and host names are always verified, and the URL reaches the
// library as data, never through a shell. No cookies are kept and nothing is
// cached; proxies come from the environment, as for every other program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct HttpTransfer {
    const char* url = nullptr;
    // "GET", "POST", "HEAD" or any other verb as written; empty means GET.
    // One that is not a valid token fails the transfer before anything is sent.
    const char* method = "GET";
    // Header lines, each ending in CR LF; null for none. The caller makes sure
    // no name or value holds a CR or LF of its own.
    const char* headers = nullptr;
    const uint8_t* body = nullptr;
    size_t bodyLength = 0;
    // 0: the library's own limit.
    int32_t connectTimeoutMs = 0;
    // The transfer fails when no byte moves for this long; 0: never.
    int32_t idleTimeoutMs = 0;
    // The whole transfer, connection to last byte, fails past this; 0: never.
    // A server that sends a byte now and then keeps the idle timer from ever
    // running out, so only this bounds how long a worker can be held.
    int32_t totalTimeoutMs = 0;
};

// A method fit for the request line: one token of visible characters, no
// space, CR, LF or other control. Anything else could rewrite the request.
bool HttpClient_IsValidMethod(const char* method);

// What a transfer hands back while it runs, on the transferring thread.
class HttpTransferSink {
public:
    virtual ~HttpTransferSink() = default;
    // The final response's status and header block (the lines of that response
    // only, after any redirects), and its Content-Length (-1 when not given).
    virtual void OnResponse(int32_t status, const std::string& rawHeaders, int64_t contentLength) = 0;
    // False stops the transfer as failed.
    virtual bool OnBody(const uint8_t* bytes, size_t length) = 0;
    // Asked now and then; true stops the transfer as failed.
    virtual bool Cancelled() = 0;
};

enum class HttpTransferResult {
    Done,
    // Nothing of a response arrived: the address, the connection or the request failed.
    RequestFailed,
    // The response began and then failed (closed early, timed out, stopped).
    ReadFailed,
};

// Runs the whole transfer; error receives a one-line reason on failure.
HttpTransferResult HttpClient_Perform(const HttpTransfer& transfer, HttpTransferSink& sink, std::string* error);
