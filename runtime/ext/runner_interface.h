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

// Every entry's position, in table order.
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
    RI_VALUE_PTR = 19,
    RI_VALUE_INT64 = 20,
    RI_VALUE_INT32 = 21,
    RI_VALUE_HASH = 22,
    RI_ARRAY_SET_ELEMENT = 23,
    RI_ARRAY_GET_ELEMENT = 24,
    RI_VALUE_COPY = 25,
    RI_VALUE_KIND = 26,
    RI_VALUE_FREE = 27,
    RI_VALUE_SET_STRING = 28,
    RI_ARRAY_FROM_DOUBLES = 29,
    RI_SCRIPT_FIND_ID = 30,
    RI_NULL_ENTRY = 31,  // always null
    RI_FUNCTION_FIND = 32,
    RI_HTTP_GET = 33,
    RI_HTTP_POST = 34,
    RI_HTTP_REQUEST = 35,
    RI_SPRITE_DOWNLOADED = 36,
    RI_SPRITE_DOWNLOAD_END = 37,
    RI_SPRITE_DOWNLOAD_RECORD = 38,
    RI_TIMING_NOW = 39,
    RI_SLEEP = 40,
    RI_LOCK_CREATE = 41,
    RI_LOCK_DESTROY = 42,
    RI_LOCK_ENTER = 43,
    RI_LOCK_LEAVE = 44,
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
    RI_LIST_CREATE = 56,
    RI_MAP_ADD_LIST = 57,
    RI_LIST_ADD_MAP = 58,
    RI_MAP_CLEAR = 59,
    RI_LIST_CLEAR = 60,
    RI_BUNDLE_FILE_EXISTS = 61,
    RI_RESOLVE_READ = 62,
    RI_SAVE_FILE_EXISTS = 63,
    RI_RESOLVE_SAVE = 64,
    RI_BASE64_ENCODE = 65,
    RI_LIST_ADD_INT64 = 66,
    RI_ALLOW_READ_FOLDER = 67,
    RI_ALLOW_READ_FILE = 68,
    RI_ALLOW_WRITE_FOLDER = 69,
    RI_ALLOW_WRITE_FILE = 70,
    RI_VALUE_KIND_NAME = 71,
    RI_MAP_ADD_BOOL = 72,
    RI_MAP_ADD_VALUE = 73,
    RI_MAP_DESTROY = 74,
    RI_STRUCT_CREATE = 75,
    RI_STRUCT_SET_BOOL = 76,
    RI_STRUCT_SET_REAL = 77,
    RI_STRUCT_SET_INT32 = 78,
    RI_STRUCT_SET_VALUE = 79,
    RI_STRUCT_SET_STRING = 80,
    RI_CHOSEN_OPEN_FOLDER = 81,
    RI_CHOSEN_SAVE_FILE = 82,
    RI_ALLOW_READ = 83,
    RI_DIRECTORY_EXISTS = 84,
    RI_BUFFER_GET = 85,
    RI_BUFFER_POSITION = 86,
    RI_BUFFER_DATA = 87,
    RI_SAVE_FOLDER = 88,
    RI_STRUCT_SET_INT32_AGAIN = 89,  // the same operation as entry 78
    RI_STRUCT_SET_INT64 = 90,
    RI_STRUCT_FIND = 91,
    RI_STRUCT_MEMBER_NAMES = 92,
    RI_STRUCT_ARGUMENT = 93,
    RI_OPTION_VALUE = 94,
    RI_OPTION_TEXT = 95,
    RI_OPTION_NUMBER = 96,
    RI_EXTENSION_START_FLAG = 97,
    RI_ARRAY_LENGTH = 98,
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
