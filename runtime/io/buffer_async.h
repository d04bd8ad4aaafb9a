// Asynchronous buffer saves and loads: the script side (requests and groups).
#pragma once

#include "runtime/script/builtin_registry.h"

BUILTIN_ROUTINE(F_BUFFER_Save_Async);
BUILTIN_ROUTINE(F_BUFFER_Load_Async);
BUILTIN_ROUTINE(F_BUFFER_Async_Group_Begin);
BUILTIN_ROUTINE(F_BUFFER_Async_Group_End);
BUILTIN_ROUTINE(F_BUFFER_Async_Group_Option);

#include <cstdint>

#include "runtime/io/async_request.h"

// One file of a request.
struct AsyncFileEntry {
    AsyncFileEntry* next;
    int32_t bufferIndex;
    char* fileName;
    uint8_t* bytes;  // saves: a copy of the bytes to write
    int32_t size;    // saves: bytes in `bytes`; loads: bytes to copy (negative: all)
    int32_t offset;  // saves: where the bytes came from; loads: where they go
    void* userData;
    uint8_t skip;
};

// A save or load request on the request list. Its poll does the file work at
// the first asynchronous pass after it was made, and its process (the
// builder given to the queue operations, BufferAsync_Process when none)
// answers the event: 72 with a map of "id", "status" and "error" for the
// buffer builtins, or below 60 for none. The list owns it; its destructor
// frees the entries and the folder.
class ASYNC_SAVE_LOAD_REQ_CONTEXT final : public HTTP_REQ_CONTEXT {
public:
    ASYNC_SAVE_LOAD_REQ_CONTEXT(AsyncProcessFn process, void* userData);
    ~ASYNC_SAVE_LOAD_REQ_CONTEXT() override;

    AsyncFileEntry* files = nullptr;
    char* folder = nullptr;  // the group name, "default" for a script's single request, "" for the runtime's
    uint8_t isSave = 0;
    int32_t resultStatus = 1;  // 0 as soon as one file fails
    int32_t resultError = 0;
    uint8_t noFolder = 0;
};

int BufferAsync_QueueSave(int bufferIndex, const char* fileName, int offset, int size, AsyncProcessFn builder,
                          void* userData, bool scriptCall, const char* folder);
int BufferAsync_QueueLoad(int bufferIndex, const char* fileName, int offset, int size, AsyncProcessFn builder,
                          void* userData, bool scriptCall, const char* folder);
bool BufferGroup_IsOpen();
// The request's file work, once; the status is then done.
void BufferAsync_Poll(HTTP_REQ_CONTEXT* context);
// The default event builder: gives the loads' reference counts back, reports
// the result and returns 72.
int32_t BufferAsync_Process(HTTP_REQ_CONTEXT* context, void* userData, int32_t* mapIndex);
// Drops every pending request (without its event) and the open group (game end, tests).
void BufferAsync_Reset();
