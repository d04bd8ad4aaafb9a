// Web requests: one worker thread per request, at most eight at once, each
// running one transfer into its context's data block. The contexts live on
// the asynchronous request list; the frame's asynchronous pass first collects
// the ended workers (Http_PollWorkers), marking their requests done, and
// starts the requests that waited for a slot, oldest first.
//
// While a worker runs it alone writes its context's data block and counters;
// the main thread reads the counters each frame and touches the block only
// once the worker has ended and been joined. The worker table and the
// waiting states belong to the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/io/async_request.h"

// A GET or POST request.
class HTTP_REQ_CONTEXT_WIN32 : public HTTP_REQ_CONTEXT {
public:
    using HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT;
    ~HTTP_REQ_CONTEXT_WIN32() override;

    // Body bytes to send from the start of data.
    int32_t bodyLength = 0;
    // Why the request failed, "<step>: <reason>\n"; null while it has not.
    char* errorText = nullptr;
    // The final response's headers in arrival order, written by the worker
    // and put into the header map when the worker is collected.
    std::vector<std::pair<std::string, std::string>> headerLines;
};

// A request of any method with the script's header lines.
class HTTP_REQ_CONTEXT_FULL : public HTTP_REQ_CONTEXT_WIN32 {
public:
    using HTTP_REQ_CONTEXT_WIN32::HTTP_REQ_CONTEXT_WIN32;
    ~HTTP_REQ_CONTEXT_FULL() override;

    char* method = nullptr;
    char* headers = nullptr;  // lines ending in CR LF
    uint8_t noCookies = 0;
};

constexpr int32_t HTTP_MAX_WORKERS = 8;
constexpr int32_t HTTP_INITIAL_CAPACITY = 131072;

// Set by every web builtin; failed requests are reported on the debug
// console only once a script has used the web.
extern bool g_HttpUsed;

// Each makes a request at the head of the request list and starts its
// worker, or leaves it waiting when eight are running. The request's id, or
// -1 when no request exists.
int32_t Http_Get(const char* url, AsyncProcessFn process, AsyncCompleteFn complete, void* userData);
int32_t Http_Post(const char* url, const char* body, AsyncProcessFn process, AsyncCompleteFn complete,
                  void* userData);
// bodyLength < 0: the body's text length.
int32_t Http_Request(const char* url, const char* method, const char* headers, const void* body,
                     int32_t bodyLength, AsyncProcessFn process, AsyncCompleteFn complete, void* userData,
                     bool noCookies);

// The address a transfer goes to: an http address whose port is 443, the
// port of secure connections, is sent over TLS (with its certificate checked)
// rather than in the clear; every other address as it is.
std::string Http_TransferUrl(const char* url);

// Once per frame before the request list is walked: ended workers are
// joined and their requests marked done; a freed slot starts the oldest
// waiting request.
void Http_PollWorkers();
// Stops every running transfer and joins its worker; the requests stay on
// the list as they are. Before the list is dropped, and at exit.
void Http_StopWorkers();
int32_t Http_RunningWorkers();

// How long a connection may take, how long a transfer may go without a
// byte moving, and how long a whole transfer may take, in milliseconds (0: no
// limit of ours). The whole-transfer limit is what frees a worker from a
// server that sends a byte now and then; it is generous, as an installer
// over a slow line takes minutes.
struct HttpTimeouts {
    int32_t connectMs = 30000;
    int32_t idleMs = 120000;
    int32_t totalMs = 900000;
};
HttpTimeouts Http_SetTimeouts(HttpTimeouts timeouts);

// The largest response body kept, in bytes. A longer one (announced or
// received) fails the request: its event reports failure with the HTTP
// status that came. The block grows as bytes arrive, so a body near the cap
// still costs a few times its size while it lands.
constexpr int64_t HTTP_DEFAULT_MAX_RESPONSE = int64_t(256) * 1024 * 1024;
// Sets the cap (at least 1 byte, at most what the counters hold); the
// previous one.
int64_t Http_SetMaxResponse(int64_t bytes);

// Script maps as the web module needs them; the data-structure module, which
// lives above this one, lends them at install. Until then there are none.
// Tests put their own table in and the saved one back.
using HttpMapVisit = void (*)(void* user, const char* key, bool keyIsText, const char* value);
bool HttpMap_AddNone(int32_t map, const char* key, const char* text);
bool HttpMap_ForEachNone(int32_t map, HttpMapVisit visit, void* user);
struct HttpMapServices {
    // Adds key = text unless the key is there already; false when no such map.
    bool (*addText)(int32_t map, const char* key, const char* text) = HttpMap_AddNone;
    // Calls visit with each entry as text, in the map's own order (the
    // data-structure lock held); false when no such map.
    bool (*forEach)(int32_t map, HttpMapVisit visit, void* user) = HttpMap_ForEachNone;
};
extern HttpMapServices g_HttpMapServices;

// The six http_ builtins, in their fixed order (after the INI builtins).
void HttpFunctions_Register();
