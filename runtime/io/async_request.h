// Asynchronous requests: everything that finishes outside a script's own flow
// (dialogs, web requests, buffer saves and loads, zip jobs, image loads, audio
// and gamepad news) ends as one context on the request list. The asynchronous
// pass walks the list once per frame and turns each finished context into an
// Other event (type 7, number 60 or above) while `async_load` names the
// ds_map that describes what happened; the map is destroyed right after.
//
// Lock order: "HttpMutex" before the data-structure lock, always. Both are
// recursive, so a script inside an asynchronous event may start requests or
// post events. Any thread may create a context or post an event; it waits
// while the main thread delivers.
//
// The list owns its contexts. A context owns its data block, its URL and the
// ds_map of its response headers. Every context takes one id and one ds_map
// slot for its whole life, whatever its kind.
#pragma once

#include <atomic>
#include <cstdint>

class Mutex;
class HTTP_REQ_CONTEXT;

// Called once when the context is delivered: writes the event's map index
// through mapIndex and returns the event number (below 60: nothing delivered).
using AsyncProcessFn = int32_t (*)(HTTP_REQ_CONTEXT* context, void* userData, int32_t* mapIndex);
// Called after delivery, before the context is destroyed.
using AsyncCompleteFn = void (*)(HTTP_REQ_CONTEXT* context);
// Called at every pass before the status is looked at.
using AsyncPollFn = void (*)(HTTP_REQ_CONTEXT* context);

// Only HTTP_STATE_RECEIVING and HTTP_STATE_DONE make the pass act; the others wait.
enum HttpState : int32_t {
    HTTP_STATE_STARTED = 1,
    HTTP_STATE_RECEIVING = 3,
    HTTP_STATE_OPENED = 5,
    HTTP_STATE_OPENED_POST = 6,
    HTTP_STATE_DONE = 7,
    HTTP_STATE_WAITING_POST = 8,
    HTTP_STATE_WAITING_GET = 9,
    HTTP_STATE_WAITING_REQUEST = 10,
};

class HTTP_REQ_CONTEXT {
public:
    // Joins the list at its head (its tail when linkAtTail is set), takes the
    // next id and an empty ds_map for response headers. A data capacity above
    // 0 gives a block of that many bytes filled with 0xFF.
    HTTP_REQ_CONTEXT(const char* url, int32_t dataCapacity, AsyncProcessFn process, AsyncCompleteFn complete,
                     void* userData, bool linkAtTail = false);
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    HTTP_REQ_CONTEXT* next = nullptr;
    uint8_t* data = nullptr;
    void* userData = nullptr;
    char* url = nullptr;
    AsyncProcessFn process = nullptr;
    AsyncCompleteFn complete = nullptr;
    AsyncPollFn poll = nullptr;
    uint8_t active = 1;
    // A worker thread moves these on without the lock; the pass may read a
    // value one frame old, which only delays the event.
    std::atomic<HttpState> status{HTTP_STATE_STARTED};
    int32_t id = -1;
    std::atomic<int32_t> httpStatus{200};
    int32_t responseHeaders = -1;
    int32_t dataCapacity = 0;
    std::atomic<int32_t> dataSize{0};
    std::atomic<int32_t> contentLength{-1};

private:
    friend void Async_DeliverRequests(void (*deliver)(int32_t eventNumber));
    // The pass that last raised this context's progress event: one per pass.
    uint32_t m_progressPass = 0;
    // Linked at the tail, as posted events are: a pass that is running reaches it.
    bool m_linkedAtTail = false;
};

// The pending contexts, newest request first, posted events last; and the
// id the next context takes. Both under "HttpMutex".
extern HTTP_REQ_CONTEXT* AsyncRequestList;
extern int32_t AsyncRequestNextId;

// "HttpMutex", made on first use.
Mutex* Http_Mutex();

// Holds "HttpMutex" and then the data-structure lock for a scope.
class AsyncRequestLock {
public:
    AsyncRequestLock();
    ~AsyncRequestLock();
    AsyncRequestLock(const AsyncRequestLock&) = delete;
    AsyncRequestLock& operator=(const AsyncRequestLock&) = delete;
};

// The data-structure module's maps, which live above the files layer. Until
// that module fills the table there are no maps: creating one gives -1 and
// the rest does nothing. Tests put their own table in and the saved one back.
struct AsyncMapEntry {
    const char* key;
    double number;
    const char* text;  // null: the entry is the number
};
int32_t AsyncMap_CreateNone(const AsyncMapEntry* entries, int32_t count);
void AsyncMap_DestroyNone(int32_t index);
void AsyncMap_NoLock();
struct AsyncMapServices {
    // A new ds_map in the lowest free slot holding the entries; its index.
    int32_t (*create)(const AsyncMapEntry* entries, int32_t count) = AsyncMap_CreateNone;
    // Destroys the map in the slot, if there is one.
    void (*destroy)(int32_t index) = AsyncMap_DestroyNone;
    // The data-structure lock (recursive on the same thread).
    void (*lock)() = AsyncMap_NoLock;
    void (*unlock)() = AsyncMap_NoLock;
};
extern AsyncMapServices g_AsyncMapServices;

// Queues a finished event: at the next pass (or later in the current one)
// event eventNumber is delivered with the map as `async_load`; the map is
// destroyed afterwards. Callable from any thread.
void Async_PostEvent(int32_t mapIndex, int32_t eventNumber);
// The same, and the buffer is deleted after delivery (audio recording, networking).
void Async_PostEventWithBuffer(int32_t mapIndex, int32_t bufferIndex, int32_t eventNumber);
// The callbacks of a posted event.
int32_t Async_ProcessPosted(HTTP_REQ_CONTEXT* context, void* userData, int32_t* mapIndex);
void Async_FreePosted(HTTP_REQ_CONTEXT* context);

// Takes a context out of the list and deletes it; no event.
void Http_UnlinkAndDelete(HTTP_REQ_CONTEXT* context);

// The request walk of the asynchronous pass, under both locks: progress
// events (62) for contexts still receiving, and the finished contexts'
// events, each handed to deliver with `async_load` naming its map. Events
// posted during delivery are delivered in the same pass; requests made
// during it wait for the next.
void Async_DeliverRequests(void (*deliver)(int32_t eventNumber));

// Drops every pending context, completing each without an event (shutdown, tests).
void AsyncRequests_Reset();
// Pending contexts (tests and diagnostics).
int32_t AsyncRequests_Count();
