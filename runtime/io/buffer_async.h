// Asynchronous buffer saves and loads: the script side (requests and groups).
#pragma once

#include "runtime/script/builtin_registry.h"

BUILTIN_ROUTINE(F_BUFFER_Save_Async);
BUILTIN_ROUTINE(F_BUFFER_Load_Async);
BUILTIN_ROUTINE(F_BUFFER_Async_Group_Begin);
BUILTIN_ROUTINE(F_BUFFER_Async_Group_End);
BUILTIN_ROUTINE(F_BUFFER_Async_Group_Option);

#include <cstdint>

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

// A save or load request waiting for the next asynchronous pass. Until the
// shared request list exists, the buffer module keeps its own list and hands
// each finished request to the delivery hook below.
struct ASYNC_SAVE_LOAD_REQ_CONTEXT;
// Builds the event of a finished request: its number (72 for the buffer
// builtins), or below 60 for nothing. The default reports id, status and error.
using BufferAsyncEventBuilder = int (*)(ASYNC_SAVE_LOAD_REQ_CONTEXT* context, void* userData);
struct ASYNC_SAVE_LOAD_REQ_CONTEXT {
    ASYNC_SAVE_LOAD_REQ_CONTEXT* next;
    int32_t id;
    int32_t status;  // 1 created, 7 done
    BufferAsyncEventBuilder process;
    void* userData;
    AsyncFileEntry* files;
    char* folder;
    uint8_t isSave;
    int32_t resultStatus;
    int32_t resultError;
    uint8_t noFolder;
};

int BufferAsync_QueueSave(int bufferIndex, const char* fileName, int offset, int size,
                          BufferAsyncEventBuilder builder, void* userData, bool scriptCall,
                          const char* folder);
int BufferAsync_QueueLoad(int bufferIndex, const char* fileName, int offset, int size,
                          BufferAsyncEventBuilder builder, void* userData, bool scriptCall,
                          const char* folder);
bool BufferGroup_IsOpen();
void BufferAsync_Poll(ASYNC_SAVE_LOAD_REQ_CONTEXT* context);
// The default event builder: gives the loads' reference counts back, reports
// the result and returns 72.
int BufferAsync_Process(ASYNC_SAVE_LOAD_REQ_CONTEXT* context, void* userData);

// Where finished requests' results go: (event number, id, status, error).
// The asynchronous event pass installs the real delivery (a ds_map with "id",
// "status" and "error" as async_load); until then results are dropped.
using BufferAsyncDelivery = void (*)(int eventNumber, int id, int status, int error);
BufferAsyncDelivery BufferAsync_SetDelivery(BufferAsyncDelivery delivery);
// Does the work of every pending request and delivers its event, in the
// order the requests were made. The frame loop calls it once per frame.
void BufferAsync_RunPass();
// Drops every pending request and the open group (game end, tests).
void BufferAsync_Reset();
// The next request id (shared by every asynchronous request of the runtime).
int32_t BufferAsync_NextId();
