/*
 * Runs one blocking HTTP or HTTPS transfer through libcurl, which is mapped on first use, and
 * hands the response to the caller's sink as it arrives. HttpClient_Perform sets up a handle and a
 * Transfer on its own stack, and libcurl's callbacks reach that Transfer while the call blocks.
 * Header lines gather in its block until a final response is recognised; the sink then gets the
 * response once, followed by the body pieces. Progress reports check cancellation and the two time
 * limits. The flags these callbacks leave behind decide the result and the error text once the
 * transfer ends.
 */
#include "platform/http_client.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <strings.h>

#include <chrono>
#include <cstdlib>
#include <mutex>

namespace {

// libcurl, and the two dozen libraries it needs (TLS, name lookup, the
// compression and authentication ones), are mapped at the first transfer:
// a program that fetches nothing does not pay for them at every start.
// Never closed: transfers may run until the process ends.
struct CurlLibrary {
    CURLcode (*global_init)(long flags);
    CURL* (*easy_init)();
    // The variadic part is unchecked, so each value must have exactly the type the option expects:
    // 1L rather than 1 for a long option, curl_off_t for a _LARGE one.
    CURLcode (*easy_setopt)(CURL* curl, CURLoption option, ...);
    CURLcode (*easy_getinfo)(CURL* curl, CURLINFO info, ...);
    CURLcode (*easy_perform)(CURL* curl);
    void (*easy_cleanup)(CURL* curl);
    const char* (*easy_strerror)(CURLcode code);
    curl_slist* (*slist_append)(curl_slist* list, const char* text);
    void (*slist_free_all)(curl_slist* list);
};

// The name the build links against: libcurl4's.
const char* const kCurlSoname = "libcurl.so.4";

// Filled inside the call_once and only read afterwards, so concurrent transfers share it without a
// lock.
CurlLibrary g_curlLibrary;
const CurlLibrary* g_curl = nullptr;  // set once loaded, before any transfer
// Kept because loading is tried once: later calls find g_curl still null and report this same
// text.
std::string g_curlFailure;
std::once_flag g_curlInit;

bool LoadCurl(std::string* failure) {
    // RTLD_NOW resolves every symbol here, so an incomplete installation fails at load and not in
    // the middle of a transfer. RTLD_LOCAL keeps the library's symbols out of later lookups by
    // others.
    void* handle = dlopen(kCurlSoname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror clears its message as it returns it, so it is read once and kept; it may be
        // null.
        const char* reason = dlerror();
        *failure = std::string("the HTTP library ") + kCurlSoname + " cannot be loaded" +
                   (reason ? std::string(": ") + reason : std::string());
        return false;
    }
    CurlLibrary& c = g_curlLibrary;
    // Pairs each pointer in the struct with its exported name. A function added to CurlLibrary
    // needs a row here too, or its pointer stays null.
    const struct {
        void** slot;
        const char* name;
    } functions[] = {
        {reinterpret_cast<void**>(&c.global_init), "curl_global_init"},
        {reinterpret_cast<void**>(&c.easy_init), "curl_easy_init"},
        {reinterpret_cast<void**>(&c.easy_setopt), "curl_easy_setopt"},
        {reinterpret_cast<void**>(&c.easy_getinfo), "curl_easy_getinfo"},
        {reinterpret_cast<void**>(&c.easy_perform), "curl_easy_perform"},
        {reinterpret_cast<void**>(&c.easy_cleanup), "curl_easy_cleanup"},
        {reinterpret_cast<void**>(&c.easy_strerror), "curl_easy_strerror"},
        {reinterpret_cast<void**>(&c.slist_append), "curl_slist_append"},
        {reinterpret_cast<void**>(&c.slist_free_all), "curl_slist_free_all"},
    };
    for (const auto& f : functions) {
        *f.slot = dlsym(handle, f.name);
        if (!*f.slot) {
            *failure = std::string("the HTTP library ") + kCurlSoname + " has no " + f.name;
            return false;
        }
    }
    // Must come before the first easy handle. Running inside the call_once also keeps two threads
    // from initialising the library together.
    c.global_init(CURL_GLOBAL_DEFAULT);
    return true;
}

using Clock = std::chrono::steady_clock;

// One transfer's state, shared by the callbacks.
struct Transfer {
    // Borrowed from the caller of HttpClient_Perform, like the sink; both must outlive the
    // transfer.
    const HttpTransfer* request = nullptr;
    HttpTransferSink* sink = nullptr;
    CURL* curl = nullptr;
    std::string block;  // header lines of the response being read
    // Set as the sink is told of the response. It keeps OnResponse to one call and later separates
    // ReadFailed from RequestFailed.
    bool responded = false;
    // Also set when the sink throws or reports itself cancelled.
    bool stoppedBySink = false;
    // The idle limit ended the transfer; overTime stands for the total limit.
    bool timedOut = false;
    bool overTime = false;
    // -1 matches no real byte count, so the first progress report counts as movement and restarts
    // the idle clock.
    curl_off_t lastMoved = -1;
    Clock::time_point lastMoveTime = Clock::now();
    Clock::time_point started = Clock::now();
};

bool StartsWithNoCase(const std::string& line, const char* prefix) {
    size_t n = std::char_traits<char>::length(prefix);
    return line.size() >= n && strncasecmp(line.c_str(), prefix, n) == 0;
}

// The value of the first header of that name in a block, or "" when absent.
std::string HeaderValue(const std::string& block, const char* name) {
    size_t start = 0;
    // The colon is part of the match, so asking for "Location" does not find "Location-Hint: x".
    std::string prefix = std::string(name) + ":";
    while (start < block.size()) {
        size_t end = block.find('\n', start);
        if (end == std::string::npos) end = block.size();
        std::string line = block.substr(start, end - start);
        if (StartsWithNoCase(line, prefix.c_str())) {
            std::string value = line.substr(prefix.size());
            size_t first = value.find_first_not_of(" \t");
            // Lines are cut at LF alone, so the CR is trimmed here: "Content-Length: 42\r" gives
            // "42".
            size_t last = value.find_last_not_of(" \t\r");
            return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
        }
        start = end + 1;
    }
    return std::string();
}

// Reached from the end of the headers, from the first body piece and from the end of a successful
// transfer; whichever comes first reports.
void Respond(Transfer* transfer) {
    if (transfer->responded) return;
    transfer->responded = true;
    long status = 0;
    g_curl->easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &status);
    int64_t length = -1;
    std::string text = HeaderValue(transfer->block, "Content-Length");
    if (!text.empty()) {
        // The whole text must be a number that is not negative. "42" gives 42, while "42, 42"
        // stops at the comma and leaves the length at -1, unknown.
        char* end = nullptr;
        long long value = std::strtoll(text.c_str(), &end, 10);
        if (end && *end == 0 && value >= 0) length = value;
    }
    transfer->sink->OnResponse(int32_t(status), transfer->block, length);
}

// Nothing may unwind through the library: a sink that throws stops the transfer.
template <typename Result, typename Body>
Result Guarded(Transfer* transfer, Result stop, Body body) {
    // `stop` is what the callback returns after a throw, chosen so that libcurl ends the transfer:
    // 0 bytes taken for data, true for the cancel check.
    try {
        return body();
    } catch (...) {
        transfer->stoppedBySink = true;
        return stop;
    }
}

// libcurl passes one complete header line a call, line ending included. Returning anything but the
// given length makes it fail the transfer.
size_t ReadHeader(Transfer* transfer, const char* bytes, size_t length) {
    std::string line(bytes, length);
    // A status line starts a new response: an informational 1xx or a redirect that
    // is followed leaves nothing of its headers behind.
    if (line.compare(0, 5, "HTTP/") == 0) transfer->block.clear();
    transfer->block += line;
    // The blank line closes the headers, and only then are status and block complete enough to
    // judge.
    if (line != "\r\n" && line != "\n") return length;
    long status = 0;
    g_curl->easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &status);
    bool informational = status >= 100 && status < 200;
    // A 302 with a Location waits for the response it leads to; a 304 without one is final and is
    // reported.
    bool followed = status >= 300 && status < 400 && !HeaderValue(transfer->block, "Location").empty();
    if (!informational && !followed) Respond(transfer);
    return length;
}

size_t OnHeader(char* bytes, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    return Guarded<size_t>(transfer, 0, [&] { return ReadHeader(transfer, bytes, size * count); });
}

size_t OnBody(char* bytes, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    size_t length = size * count;
    return Guarded<size_t>(transfer, 0, [&]() -> size_t {
        // Makes sure the sink has seen the response before any of its body.
        Respond(transfer);
        if (!transfer->sink->OnBody(reinterpret_cast<const uint8_t*>(bytes), length)) {
            transfer->stoppedBySink = true;
            return 0;
        }
        return length;
    });
}

// Any value but 0 aborts the transfer. libcurl calls this regularly even while no data moves,
// which is what lets the idle limit and a cancellation take effect on a stalled connection. The
// total limit is tested before the idle one, so it gives the reason when both have passed.
int OnProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto* transfer = static_cast<Transfer*>(user);
    if (Guarded<bool>(transfer, true, [&] { return transfer->sink->Cancelled(); })) {
        transfer->stoppedBySink = true;
        return 1;
    }
    Clock::time_point now = Clock::now();
    int32_t total = transfer->request->totalTimeoutMs;
    if (total > 0 && now - transfer->started >= std::chrono::milliseconds(total)) {
        transfer->overTime = true;
        return 1;
    }
    curl_off_t moved = downloaded + uploaded;
    // Any change counts, in either direction, so an upload in progress keeps the transfer alive as
    // well. With an idle limit of 5000, a last change at 2 s ends the transfer at the first report
    // from 7 s on.
    if (moved != transfer->lastMoved) {
        transfer->lastMoved = moved;
        transfer->lastMoveTime = now;
        return 0;
    }
    int32_t idle = transfer->request->idleTimeoutMs;
    if (idle > 0 && now - transfer->lastMoveTime >= std::chrono::milliseconds(idle)) {
        transfer->timedOut = true;
        return 1;
    }
    return 0;
}

// Splits CR LF lines into a list; an empty line ends nothing, it is skipped.
curl_slist* HeaderList(const char* text, bool* hasExpect) {
    // The list belongs to the caller, who frees it after the transfer. It stays null when there
    // are no headers.
    curl_slist* list = nullptr;
    *hasExpect = false;
    if (!text) return list;
    std::string all(text);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find_first_of("\r\n", start);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(start, end - start);
        if (!line.empty()) {
            if (StartsWithNoCase(line, "Expect:")) *hasExpect = true;
            // The library copies the text. On failure it returns null and leaves the old list
            // intact, so assigning the result straight to `list` would lose it.
            curl_slist* grown = g_curl->slist_append(list, line.c_str());
            if (grown) list = grown;
        }
        // Steps over one character only: after "A: 1\r\n" the next round starts at the LF and
        // finds an empty line.
        start = end + 1;
    }
    return list;
}

}  // namespace

bool HttpClient_IsValidMethod(const char* method) {
    // An empty method would go out as the transfer's default, a GET nobody asked for.
    if (!method || !method[0]) return false;
    for (const char* c = method; *c; ++c) {
        // Unsigned, so that bytes from 0x80 up do not turn negative where char is signed and fall
        // under the 0x20 test.
        unsigned char b = static_cast<unsigned char>(*c);
        // Blanks and control characters would break up the request line: "PATCH" passes, "GET /x"
        // does not.
        if (b <= 0x20 || b == 0x7F) return false;
    }
    return true;
}

// Blocks until the transfer ends, with the sink called from inside. `error` may be null and is
// written only on failure.
HttpTransferResult HttpClient_Perform(const HttpTransfer& request, HttpTransferSink& sink, std::string* error) {
    // A null method is allowed and means GET; an empty string is refused.
    if (request.method && !HttpClient_IsValidMethod(request.method)) {
        if (error) *error = "the method is not a single word";
        return HttpTransferResult::RequestFailed;
    }
    // Threads arriving during the first load wait here until it has finished.
    std::call_once(g_curlInit, [] {
        if (LoadCurl(&g_curlFailure)) g_curl = &g_curlLibrary;
    });
    if (!g_curl) {
        if (error) *error = g_curlFailure;
        return HttpTransferResult::RequestFailed;
    }
    CURL* curl = g_curl->easy_init();
    if (!curl) {
        if (error) *error = "the transfer could not be set up";
        return HttpTransferResult::RequestFailed;
    }
    // Its construction starts the clock for the total limit.
    Transfer transfer;
    transfer.request = &request;
    transfer.sink = &sink;
    transfer.curl = curl;
    // libcurl writes here during the transfer, so the buffer must live as long as the handle uses
    // it. It starts empty to show later whether a message was written.
    char reason[CURL_ERROR_SIZE] = {0};

    g_curl->easy_setopt(curl, CURLOPT_URL, request.url ? request.url : "");
    g_curl->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects have their own list, so a server cannot lead the transfer to another scheme such
    // as file.
    g_curl->easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    g_curl->easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate to carry the host's name; the line above checks who issued it.
    g_curl->easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    g_curl->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    g_curl->easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // Worker threads must not meet the library's alarm signals.
    g_curl->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    g_curl->easy_setopt(curl, CURLOPT_USERAGENT, "Tessaron HTTP");
    g_curl->easy_setopt(curl, CURLOPT_ERRORBUFFER, reason);
    if (request.connectTimeoutMs > 0) g_curl->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeoutMs));
    // The library's own overall limit also covers the steps before any
    // progress report (name lookup); the progress check names the reason.
    if (request.totalTimeoutMs > 0) g_curl->easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(request.totalTimeoutMs));
    g_curl->easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    g_curl->easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    g_curl->easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    g_curl->easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // Progress reports are off by default; without this OnProgress would not run, and neither
    // cancelling nor the idle limit would work.
    g_curl->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    g_curl->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    g_curl->easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    std::string method = request.method ? request.method : "";
    bool withBody = request.body && request.bodyLength > 0;
    if (method.empty() || method == "GET") {
        g_curl->easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        // Tells libcurl to expect no body, whatever Content-Length the answer states.
        g_curl->easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else {
        // A PUT with a body is set up as a POST and then renamed below; a DELETE without one only
        // has its method word replaced.
        if (method == "POST" || withBody) {
            g_curl->easy_setopt(curl, CURLOPT_POST, 1L);
            // The explicit size lets a body contain zero bytes, and makes an empty POST send a
            // length of 0.
            g_curl->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(withBody ? request.bodyLength : 0));
            // libcurl keeps this pointer without copying, so request.body must stay valid until
            // the transfer ends. The "" matters too: with null it would ask a read callback for
            // the data.
            g_curl->easy_setopt(curl, CURLOPT_POSTFIELDS, withBody ? reinterpret_cast<const char*>(request.body) : "");
        }
        if (method != "POST") g_curl->easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    bool hasExpect = false;
    curl_slist* headers = HeaderList(request.headers, &hasExpect);
    // A body is sent at once rather than after a wait for "100 Continue".
    if (!hasExpect) {
        // A name with nothing after the colon removes the header libcurl would add by itself.
        curl_slist* grown = g_curl->slist_append(headers, "Expect:");
        if (grown) headers = grown;
    }
    g_curl->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    CURLcode code = g_curl->easy_perform(curl);
    // A response with no body (an empty 204) is complete once the transfer is.
    if (code == CURLE_OK) Respond(&transfer);
    HttpTransferResult result = HttpTransferResult::Done;
    if (code != CURLE_OK) {
        // Once the sink has had the response, a failure means its body was cut short; before that,
        // the request as a whole failed.
        result = transfer.responded ? HttpTransferResult::ReadFailed : HttpTransferResult::RequestFailed;
        if (error) {
            // The library starts its clock a little after ours and may end the
            // transfer a few milliseconds before our own measure reaches the limit.
            bool pastTotal = request.totalTimeoutMs > 0 && code == CURLE_OPERATION_TIMEDOUT &&
                             Clock::now() - transfer.started + std::chrono::milliseconds(100) >=
                                 std::chrono::milliseconds(request.totalTimeoutMs);
            // Our own reasons come before the library's text, which would only mention an aborted
            // callback or a write error. With a limit of 5000, a timeout at 4930 ms counts as the
            // total limit (4930 + 100 >= 5000); a connect timeout at 2000 ms does not and keeps
            // the library's message.
            if (transfer.overTime || pastTotal)
                *error = "the transfer took longer than " + std::to_string(request.totalTimeoutMs) + " milliseconds";
            else if (transfer.timedOut)
                *error = "no data arrived for " + std::to_string(request.idleTimeoutMs) + " milliseconds";
            else if (transfer.stoppedBySink)
                *error = "the transfer was stopped";
            else
                *error = reason[0] ? reason : g_curl->easy_strerror(code);
        }
    }
    // The handle refers to this list without copying it, so it can be freed only now that the
    // transfer is over.
    g_curl->slist_free_all(headers);
    g_curl->easy_cleanup(curl);
    return result;
}
