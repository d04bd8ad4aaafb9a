#include "runtime/io/async_request.h"

#include <cstring>

#include "runtime/core/memory_manager.h"
#include "runtime/core/mutex.h"
#include "runtime/core/service_census.h"
#include "runtime/io/buffer_table.h"
#include "runtime/io/http.h"
#include "runtime/script/game_variables.h"

HTTP_REQ_CONTEXT* AsyncRequestList = nullptr;
int32_t AsyncRequestNextId = 0;

namespace {

constexpr int32_t EVENT_HTTP = 62;
constexpr int32_t FIRST_ASYNC_EVENT = 60;

std::atomic<Mutex*> g_httpMutex{nullptr};
uint32_t g_passStamp = 0;

// What a posted event carries to its delivery.
struct AsyncEventData {
    int32_t mapIndex;
    int32_t eventNumber;
    int32_t bufferIndex;  // -1: none
};

char* CopyText(const char* text) {
    if (!text) return nullptr;
    size_t length = std::strlen(text);
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, text, length + 1);
    return copy;
}

// Searched from the head: a handler may have changed the list since the walk
// reached the context.
void Unlink(HTTP_REQ_CONTEXT* context) {
    for (HTTP_REQ_CONTEXT** link = &AsyncRequestList; *link; link = &(*link)->next)
        if (*link == context) {
            *link = context->next;
            context->next = nullptr;
            return;
        }
}

// While an event is delivered async_load names its map; afterwards the map
// is gone and async_load is -1 again, also when a handler's error unwinds.
class AsyncLoadScope {
public:
    explicit AsyncLoadScope(int32_t mapIndex) { g_GameVariables.asyncMap = mapIndex; }
    ~AsyncLoadScope() {
        if (g_GameVariables.asyncMap >= 0) g_AsyncMapServices.destroy(g_GameVariables.asyncMap);
        g_GameVariables.asyncMap = -1;
    }
    AsyncLoadScope(const AsyncLoadScope&) = delete;
    AsyncLoadScope& operator=(const AsyncLoadScope&) = delete;
};

void DeliverProgress(HTTP_REQ_CONTEXT* context, void (*deliver)(int32_t)) {
    const AsyncMapEntry entries[] = {
        {"id", double(context->id), nullptr},
        {"status", 1, nullptr},
        {"url", 0, context->url},
        {"contentLength", double(context->contentLength.load()), nullptr},
        {"sizeDownloaded", double(context->dataSize.load()), nullptr},
    };
    AsyncLoadScope scope(g_AsyncMapServices.create(entries, 5));
    deliver(EVENT_HTTP);
}

// The context is out of the list before anything of it runs; whatever
// happens in its event, it is completed and deleted.
void DeliverFinished(HTTP_REQ_CONTEXT* context, void (*deliver)(int32_t)) {
    Unlink(context);
    struct Finish {
        HTTP_REQ_CONTEXT* context;
        ~Finish() {
            if (context->complete) context->complete(context);
            delete context;
        }
    } finish{context};
    AsyncLoadScope scope(-1);
    if (!context->process) return;
    int32_t eventNumber = context->process(context, context->userData, &g_GameVariables.asyncMap);
    if (eventNumber >= FIRST_ASYNC_EVENT) deliver(eventNumber);
}

}  // namespace

int32_t AsyncMap_CreateNone(const AsyncMapEntry*, int32_t) {
    return -1;
}
void AsyncMap_DestroyNone(int32_t) {}
void AsyncMap_NoLock() {}

AsyncMapServices g_AsyncMapServices;
const bool g_asyncMapServicesListed = (ServiceCensus_Add("AsyncMapServices", g_AsyncMapServices), true);

Mutex* Http_Mutex() {
    return Mutex_CreateOnce(g_httpMutex, "HttpMutex");
}

AsyncRequestLock::AsyncRequestLock() {
    Http_Mutex()->Lock();
    g_AsyncMapServices.lock();
}

AsyncRequestLock::~AsyncRequestLock() {
    g_AsyncMapServices.unlock();
    Http_Mutex()->Unlock();
}

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* requestUrl, int32_t capacity, AsyncProcessFn processFn,
                                   AsyncCompleteFn completeFn, void* user, bool linkAtTail)
    : userData(user), process(processFn), complete(completeFn), dataCapacity(capacity) {
    AsyncRequestLock lock;
    if (capacity > 0) {
        data = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(capacity), __FILE__, __LINE__, false));
        std::memset(data, 0xFF, size_t(capacity));
    }
    url = CopyText(requestUrl);
    id = AsyncRequestNextId++;
    responseHeaders = g_AsyncMapServices.create(nullptr, 0);
    m_linkedAtTail = linkAtTail;
    HTTP_REQ_CONTEXT** link = &AsyncRequestList;
    if (linkAtTail)
        while (*link) link = &(*link)->next;
    next = *link;
    *link = this;
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
    AsyncRequestLock lock;
    if (data) MemoryManager::Free(data);
    if (url) MemoryManager::Free(url);
    if (responseHeaders != -1) g_AsyncMapServices.destroy(responseHeaders);
}

int32_t Async_ProcessPosted(HTTP_REQ_CONTEXT*, void* userData, int32_t* mapIndex) {
    auto* posted = static_cast<AsyncEventData*>(userData);
    *mapIndex = posted->mapIndex;
    return posted->eventNumber;
}

void Async_FreePosted(HTTP_REQ_CONTEXT* context) {
    auto* posted = static_cast<AsyncEventData*>(context->userData);
    if (!posted) return;
    // The pass has destroyed a delivered map already; this one is then no map.
    g_AsyncMapServices.destroy(posted->mapIndex);
    if (posted->bufferIndex >= 0) Buffer_Delete(posted->bufferIndex);
    delete posted;
    context->userData = nullptr;
}

void Async_PostEventWithBuffer(int32_t mapIndex, int32_t bufferIndex, int32_t eventNumber) {
    // Born finished: the status is set before any pass can see the context.
    AsyncRequestLock lock;
    auto* posted = new AsyncEventData{mapIndex, eventNumber, bufferIndex};
    auto* context = new HTTP_REQ_CONTEXT(nullptr, 0, Async_ProcessPosted, Async_FreePosted, posted, true);
    context->status = HTTP_STATE_DONE;
}

void Async_PostEvent(int32_t mapIndex, int32_t eventNumber) {
    Async_PostEventWithBuffer(mapIndex, -1, eventNumber);
}

void Http_UnlinkAndDelete(HTTP_REQ_CONTEXT* context) {
    AsyncRequestLock lock;
    Unlink(context);
    delete context;
}

void Async_DeliverRequests(void (*deliver)(int32_t eventNumber)) {
    AsyncRequestLock lock;
    if (++g_passStamp == 0) g_passStamp = 1;
    uint32_t pass = g_passStamp;
    // The walk starts again from the head after each finished context, where
    // it would meet requests made by the events it raised: those wait for the
    // next pass, or a handler that always starts another request (a save that
    // asks for the next save) would keep one frame from ever ending.
    int32_t firstNewId = AsyncRequestNextId;
    HTTP_REQ_CONTEXT* context = AsyncRequestList;
    while (context) {
        if (!context->active || (context->id >= firstNewId && !context->m_linkedAtTail)) {
            context = context->next;
            continue;
        }
        if (context->poll) context->poll(context);
        HttpState status = context->status.load();
        if (status == HTTP_STATE_DONE) {
            DeliverFinished(context, deliver);
            context = AsyncRequestList;
            continue;
        }
        // Met again after each restart: progress is reported once a pass.
        if (status == HTTP_STATE_RECEIVING && context->process && context->m_progressPass != pass) {
            context->m_progressPass = pass;
            DeliverProgress(context, deliver);
        }
        context = context->next;
    }
}

void AsyncRequests_Reset() {
    // No worker may still be writing into a context that goes now.
    Http_StopWorkers();
    AsyncRequestLock lock;
    while (HTTP_REQ_CONTEXT* context = AsyncRequestList) {
        AsyncRequestList = context->next;
        context->next = nullptr;
        if (context->complete) context->complete(context);
        delete context;
    }
    AsyncRequestNextId = 0;
}

int32_t AsyncRequests_Count() {
    AsyncRequestLock lock;
    int32_t count = 0;
    for (HTTP_REQ_CONTEXT* context = AsyncRequestList; context; context = context->next) ++count;
    return count;
}
