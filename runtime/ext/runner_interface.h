// The table of runtime entry points handed to each native extension file.
//
// Its layout is a binary interface that compiled extensions depend on: 99
// pointer-sized entries in a fixed order, passed with its size in bytes. The
// table is filled afresh for each file and not kept; an extension copies what
// it needs. Entries this runtime does not offer yet are null: an extension
// must check an entry before it calls it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/io/async_request.h"

constexpr size_t RUNNER_INTERFACE_ENTRIES = 99;

struct QVRunnerInterface {
    void* entries[RUNNER_INTERFACE_ENTRIES];
};
static_assert(sizeof(QVRunnerInterface) == 792, "the table's size is part of the interface");

// Entry positions an extension (and the tests) rely on.
enum RunnerInterfaceEntry : size_t {
    RI_DEBUG_CONSOLE_OUTPUT = 0,
    RI_RUNNER_CONSOLE_OUTPUT = 1,
    RI_SHOW_MESSAGE = 2,
    RI_ERROR = 3,
    RI_ALLOC = 4,
    RI_REALLOC = 5,
    RI_FREE = 6,
    RI_DUPLICATE_STRING = 7,
    RI_ARG_BOOL = 8,
    RI_ARG_FLOAT = 9,
    RI_ARG_REAL = 10,
    RI_ARG_INT32 = 11,
    RI_ARG_UINT32 = 12,
    RI_ARG_INT64 = 13,
    RI_ARG_PTR = 14,
    RI_ARG_PTR_OR_NUMBER = 15,
    RI_ARG_STRING = 16,
    RI_VALUE_BOOL = 17,
    RI_VALUE_REAL = 18,
    RI_VALUE_INT64 = 20,
    RI_VALUE_INT32 = 21,
    RI_VALUE_KIND = 26,
    RI_VALUE_FREE = 27,
    RI_VALUE_SET_STRING = 28,
    RI_TIMING_NOW = 39,
    RI_POST_ASYNC_EVENT = 45,
    RI_POST_ASYNC_EVENT_WITH_BUFFER = 46,
    RI_MAP_CREATE = 47,
    RI_MAP_ADD_REAL = 48,
    RI_MAP_ADD_STRING = 49,
    RI_MAP_ADD_INT64 = 50,
    RI_BUFFER_READ = 51,
    RI_BUFFER_WRITE = 52,
    RI_BUFFER_CREATE = 53,
    RI_ZERO_WORD = 54,
    RI_NEXT_ASYNC_ID = 55,
    RI_STRUCT_CREATE = 75,
    RI_BUFFER_GET = 85,
    RI_HTTP_GET = 33,
    RI_HTTP_POST = 34,
    RI_HTTP_REQUEST = 35,
    RI_SPRITE_DOWNLOADED = 36,
    RI_SPRITE_DOWNLOAD_END = 37,
    RI_SPRITE_DOWNLOAD_RECORD = 38,
    RI_OPTION_VALUE = 94,
    RI_OPTION_TEXT = 95,
    RI_OPTION_NUMBER = 96,
    RI_EXTENSION_START_FLAG = 97,
};

// Where entry 2's message box goes; the host installs its dialog, and until
// then (or given null) the text goes to the debug console.
using RunnerShowMessageFn = void (*)(const char* text);
void RunnerInterface_SetShowMessage(RunnerShowMessageFn show);

// Downloads into sprites (entries 36-38) belong to the sprite module, which
// lives above this one and lends them at install. Until then entry 38 makes
// no record (its sprite index -1) and entries 36 and 37 do nothing.
struct RunnerSpriteDownloads {
    void* (*newRecord)(int32_t* index, int32_t xOrigin, int32_t yOrigin, int32_t frames, int32_t flags) = nullptr;
    AsyncProcessFn loaded = nullptr;
    AsyncCompleteFn release = nullptr;
};
void RunnerInterface_SetSpriteDownloads(const RunnerSpriteDownloads& downloads);

// Fills every entry this runtime offers; the rest are null.
void RunnerInterface_Fill(QVRunnerInterface* table);
