#include "runtime/io/http.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/http_client.h"
#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/service_census.h"

bool g_HttpUsed = false;
HttpMapServices g_HttpMapServices;
const bool g_httpMapServicesListed = (ServiceCensus_Add("HttpMapServices", g_HttpMapServices), true);

namespace {

enum class HttpWorkerKind { Get, Post, Request };

// One running request. The worker sets ended as the last thing it does; only
// then may the main thread join it and look at the context's block.
struct HttpWorker {
    std::thread thread;
    HTTP_REQ_CONTEXT_WIN32* context = nullptr;
    std::atomic<bool> ended{false};
};

std::vector<std::unique_ptr<HttpWorker>> g_HttpWorkers;
std::atomic<bool> g_stopAll{false};
std::atomic<int32_t> g_connectMs{HttpTimeouts{}.connectMs};
std::atomic<int32_t> g_idleMs{HttpTimeouts{}.idleMs};
std::atomic<int32_t> g_totalMs{HttpTimeouts{}.totalMs};

// A response is never let past what the int32 counters can hold, nor past
// the cap; a large announced length is not reserved up front but read as it
// comes.
constexpr int64_t MAX_RESPONSE = INT32_MAX - 1;
constexpr int64_t MAX_RESERVE = 64 * 1024 * 1024;
std::atomic<int64_t> g_maxResponse{HTTP_DEFAULT_MAX_RESPONSE};

char* CopyText(const char* text) {
    if (!text) return nullptr;
    size_t length = std::strlen(text);
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, text, length + 1);
    return copy;
}

void RecordError(HTTP_REQ_CONTEXT_WIN32* context, const char* step, const std::string& reason) {
    std::string text = std::string(step) + ": " + reason + "\n";
    if (text.size() > 511) text = text.substr(0, 510) + "\n";
    if (context->errorText) MemoryManager::Free(context->errorText);
    context->errorText = CopyText(text.c_str());
}

// Grows the block to at least capacity bytes, keeping what was received.
void GrowData(HTTP_REQ_CONTEXT* context, int64_t capacity) {
    context->data = static_cast<uint8_t*>(MemoryManager::Realloc(context->data, size_t(capacity), __FILE__, __LINE__));
    context->dataCapacity = int32_t(capacity);
}

// The worker's side of a transfer: everything lands in the context.
class ContextSink : public HttpTransferSink {
public:
    ContextSink(HTTP_REQ_CONTEXT_WIN32* context, int64_t cap) : m_context(context), m_cap(cap) {}

    void OnResponse(int32_t status, const std::string& raw, int64_t contentLength) override {
        m_context->httpStatus = status;
        // Split at every CR and LF; a piece without ": " (the status line) is no header.
        size_t start = 0;
        while (start < raw.size()) {
            size_t end = raw.find_first_of("\r\n", start);
            if (end == std::string::npos) end = raw.size();
            std::string piece = raw.substr(start, end - start);
            size_t colon = piece.find(": ");
            if (colon != std::string::npos)
                m_context->headerLines.emplace_back(piece.substr(0, colon), piece.substr(colon + 2));
            start = end + 1;
        }
        m_context->status = HTTP_STATE_RECEIVING;
        if (contentLength < 0) return;
        m_context->contentLength = int32_t(std::min<int64_t>(contentLength, INT32_MAX));
        // An announced body over the cap fails at its first byte, unread.
        if (contentLength > m_cap) m_announcedOver = true;
        if (m_context->dataCapacity < contentLength && contentLength + 1 <= std::min(MAX_RESERVE, m_cap + 1))
            GrowData(m_context, contentLength + 1);
    }

    bool OnBody(const uint8_t* bytes, size_t length) override {
        int64_t size = m_context->dataSize.load();
        if (m_announcedOver || size + int64_t(length) > m_cap) {
            m_reason = "the response is larger than " + std::to_string(m_cap) + " bytes";
            return false;
        }
        if (!m_context->data || int64_t(m_context->dataCapacity) - size < int64_t(length)) {
            int64_t capacity = std::max<int64_t>(m_context->dataCapacity, 2);
            while (capacity - size < int64_t(length)) capacity = capacity * 3 / 2;
            GrowData(m_context, std::min<int64_t>(capacity, m_cap + 1));
        }
        std::memcpy(m_context->data + size, bytes, length);
        m_context->dataSize = int32_t(size + int64_t(length));
        return true;
    }

    bool Cancelled() override { return g_stopAll.load(); }

    const std::string& Reason() const { return m_reason; }

private:
    HTTP_REQ_CONTEXT_WIN32* m_context;
    int64_t m_cap;
    bool m_announcedOver = false;
    std::string m_reason;
};

void RunWorker(HttpWorker* worker, HttpWorkerKind kind) {
    HTTP_REQ_CONTEXT_WIN32* context = worker->context;
    // The body is sent from a copy: the response is written over the block
    // from its start while a slow send may still be reading it.
    std::vector<uint8_t> body;
    if (context->bodyLength > 0 && context->data)
        body.assign(context->data, context->data + std::min(context->bodyLength, context->dataCapacity));
    HttpTransfer transfer;
    std::string address = Http_TransferUrl(context->url);
    transfer.url = address.c_str();
    transfer.body = body.data();
    transfer.bodyLength = body.size();
    transfer.connectTimeoutMs = g_connectMs.load();
    transfer.idleTimeoutMs = g_idleMs.load();
    transfer.totalTimeoutMs = g_totalMs.load();
    switch (kind) {
    case HttpWorkerKind::Get:
        transfer.method = "GET";
        transfer.body = nullptr;
        transfer.bodyLength = 0;
        context->status = HTTP_STATE_OPENED;
        break;
    case HttpWorkerKind::Post:
        transfer.method = "POST";
        transfer.headers = "Content-Type: application/x-www-form-urlencoded\r\n";
        context->status = HTTP_STATE_OPENED;
        break;
    case HttpWorkerKind::Request: {
        auto* full = static_cast<HTTP_REQ_CONTEXT_FULL*>(context);
        transfer.method = full->method ? full->method : "GET";
        transfer.headers = full->headers;
        if (std::strcmp(transfer.method, "POST") == 0)
            context->status = HTTP_STATE_OPENED_POST;
        else if (std::strcmp(transfer.method, "GET") == 0)
            context->status = HTTP_STATE_OPENED;
        break;
    }
    }
    ContextSink sink(context, g_maxResponse.load());
    std::string reason;
    HttpTransferResult result = HttpClient_Perform(transfer, sink, &reason);
    if (!sink.Reason().empty()) reason = sink.Reason();
    if (result == HttpTransferResult::RequestFailed) RecordError(context, "HttpSendRequest", reason);
    if (result == HttpTransferResult::ReadFailed) RecordError(context, "InternetReadFile", reason);
    worker->ended.store(true, std::memory_order_release);
}

}  // namespace

std::string Http_TransferUrl(const char* url) {
    std::string text = url ? url : "";
    const char kPlain[] = "http://";
    if (text.compare(0, sizeof kPlain - 1, kPlain) != 0) return text;
    size_t start = sizeof kPlain - 1;
    size_t end = text.find_first_of("/?#", start);
    std::string authority = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t at = authority.rfind('@');
    std::string host = at == std::string::npos ? authority : authority.substr(at + 1);
    // The port follows the last ':' that is not inside an IPv6 literal's brackets.
    size_t colon = host.rfind(':');
    if (colon == std::string::npos || host.find(']', colon) != std::string::npos) return text;
    std::string port = host.substr(colon + 1);
    while (port.size() > 1 && port[0] == '0') port.erase(0, 1);
    if (port != "443") return text;
    return "https://" + text.substr(start);
}

namespace {

enum class WorkerStart { Started, SlotsFull, Failed };

// A request whose thread cannot be made is taken off the list without an event.
WorkerStart Http_StartWorker(HTTP_REQ_CONTEXT_WIN32* context, HttpWorkerKind kind) {
    if (int32_t(g_HttpWorkers.size()) >= HTTP_MAX_WORKERS) return WorkerStart::SlotsFull;
    auto worker = std::make_unique<HttpWorker>();
    worker->context = context;
    try {
        worker->thread = std::thread(RunWorker, worker.get(), kind);
    } catch (const std::system_error& failure) {
        Debug_Printf("Create Http Thread: %s\n", failure.what());
        Http_UnlinkAndDelete(context);
        return WorkerStart::Failed;
    }
    g_HttpWorkers.push_back(std::move(worker));
    return WorkerStart::Started;
}

HttpWorkerKind KindOfWaiting(HttpState status) {
    if (status == HTTP_STATE_WAITING_POST) return HttpWorkerKind::Post;
    if (status == HTTP_STATE_WAITING_REQUEST) return HttpWorkerKind::Request;
    return HttpWorkerKind::Get;
}

bool IsWaiting(HttpState status) {
    return status == HTTP_STATE_WAITING_POST || status == HTTP_STATE_WAITING_GET ||
           status == HTTP_STATE_WAITING_REQUEST;
}

// Requests join the list at its head, so the oldest waiting one is the last
// met. Every waiting context is a web request: only they take these states.
void StartWaiting() {
    while (int32_t(g_HttpWorkers.size()) < HTTP_MAX_WORKERS) {
        HTTP_REQ_CONTEXT* oldest = nullptr;
        {
            AsyncRequestLock lock;
            for (HTTP_REQ_CONTEXT* context = AsyncRequestList; context; context = context->next)
                if (context->active && IsWaiting(context->status.load())) oldest = context;
        }
        if (!oldest) return;
        HttpWorkerKind kind = KindOfWaiting(oldest->status.load());
        oldest->status = HTTP_STATE_STARTED;
        Http_StartWorker(static_cast<HTTP_REQ_CONTEXT_WIN32*>(oldest), kind);
    }
}

void Http_ParseResponseHeaders(HTTP_REQ_CONTEXT_WIN32* context) {
    for (const auto& [key, value] : context->headerLines)
        g_HttpMapServices.addText(context->responseHeaders, key.c_str(), value.c_str());
    context->headerLines.clear();
}

template <typename Context>
Context* NewRequest(const char* url, const void* body, int32_t bodyLength, AsyncProcessFn process,
                    AsyncCompleteFn complete, void* userData) {
    auto* context = new Context(url, HTTP_INITIAL_CAPACITY, process, complete, userData);
    if (body && bodyLength > 0) {
        if (bodyLength > context->dataCapacity) {
            MemoryManager::Free(context->data);
            context->data = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(bodyLength), __FILE__, __LINE__, false));
            context->dataCapacity = bodyLength;
        }
        std::memcpy(context->data, body, size_t(bodyLength));
        context->bodyLength = bodyLength;
    }
    return context;
}

int32_t Launch(HTTP_REQ_CONTEXT_WIN32* context, HttpWorkerKind kind, HttpState waiting) {
    int32_t id = context->id;
    WorkerStart start = Http_StartWorker(context, kind);
    if (start == WorkerStart::SlotsFull) context->status = waiting;
    return start == WorkerStart::Failed ? -1 : id;
}

}  // namespace

bool HttpMap_AddNone(int32_t, const char*, const char*) {
    return false;
}
bool HttpMap_ForEachNone(int32_t, HttpMapVisit, void*) {
    return false;
}

HttpTimeouts Http_SetTimeouts(HttpTimeouts timeouts) {
    HttpTimeouts previous{g_connectMs.load(), g_idleMs.load(), g_totalMs.load()};
    g_connectMs = std::max(timeouts.connectMs, 0);
    g_idleMs = std::max(timeouts.idleMs, 0);
    g_totalMs = std::max(timeouts.totalMs, 0);
    return previous;
}

int64_t Http_SetMaxResponse(int64_t bytes) {
    return g_maxResponse.exchange(std::clamp<int64_t>(bytes, 1, MAX_RESPONSE));
}

HTTP_REQ_CONTEXT_WIN32::~HTTP_REQ_CONTEXT_WIN32() {
    if (errorText) MemoryManager::Free(errorText);
}

HTTP_REQ_CONTEXT_FULL::~HTTP_REQ_CONTEXT_FULL() {
    if (method) MemoryManager::Free(method);
    if (headers) MemoryManager::Free(headers);
}

int32_t Http_Get(const char* url, AsyncProcessFn process, AsyncCompleteFn complete, void* userData) {
    auto* context = NewRequest<HTTP_REQ_CONTEXT_WIN32>(url, nullptr, 0, process, complete, userData);
    return Launch(context, HttpWorkerKind::Get, HTTP_STATE_WAITING_GET);
}

int32_t Http_Post(const char* url, const char* body, AsyncProcessFn process, AsyncCompleteFn complete,
                            void* userData) {
    int32_t length = body ? int32_t(std::min<size_t>(std::strlen(body), INT32_MAX)) : 0;
    auto* context = NewRequest<HTTP_REQ_CONTEXT_WIN32>(url, body, length, process, complete, userData);
    return Launch(context, HttpWorkerKind::Post, HTTP_STATE_WAITING_POST);
}

int32_t Http_Request(const char* url, const char* method, const char* headers, const void* body,
                               int32_t bodyLength, AsyncProcessFn process, AsyncCompleteFn complete,
                               void* userData, bool noCookies) {
    if (body && bodyLength < 0)
        bodyLength = int32_t(std::min<size_t>(std::strlen(static_cast<const char*>(body)), INT32_MAX));
    auto* context = NewRequest<HTTP_REQ_CONTEXT_FULL>(url, body, bodyLength, process, complete, userData);
    context->method = CopyText(method);
    context->headers = CopyText(headers);
    context->noCookies = noCookies ? 1 : 0;
    return Launch(context, HttpWorkerKind::Request, HTTP_STATE_WAITING_REQUEST);
}

void Http_PollWorkers() {
    bool freed = false;
    for (size_t i = 0; i < g_HttpWorkers.size(); ++i) {
        HttpWorker* worker = g_HttpWorkers[i].get();
        if (!worker->ended.load(std::memory_order_acquire)) continue;
        worker->thread.join();
        HTTP_REQ_CONTEXT_WIN32* context = worker->context;
        if (context->errorText && g_HttpUsed) Debug_Printf("HttpError:%s\n", context->errorText);
        Http_ParseResponseHeaders(context);
        context->status = HTTP_STATE_DONE;
        // The last entry moves into this slot and is looked at next frame.
        g_HttpWorkers[i] = std::move(g_HttpWorkers.back());
        g_HttpWorkers.pop_back();
        freed = true;
    }
    // Waiting requests exist only while every slot was taken; each freed slot
    // goes to the oldest of them.
    if (freed) StartWaiting();
}

void Http_StopWorkers() {
    g_stopAll = true;
    for (auto& worker : g_HttpWorkers)
        if (worker->thread.joinable()) worker->thread.join();
    g_HttpWorkers.clear();
    g_stopAll = false;
}

int32_t Http_RunningWorkers() {
    return int32_t(g_HttpWorkers.size());
}
