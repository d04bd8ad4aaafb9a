// Asynchronous buffer saves and loads. A request copies what it needs at once
// (saves copy their bytes, so later changes to the buffer do not reach the
// file); the file work happens on the main thread in the next asynchronous
// pass, in one go, and the result arrives as event 72. A group collects
// several saves, or several loads, into one request whose name becomes the
// subfolder of the files.
#include "runtime/io/buffer_async.h"

#include <cstring>
#include <string>

#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"
#include "runtime/io/load_save.h"
#include "runtime/script/arg_getters.h"

namespace {

constexpr int EVENT_SAVE_LOAD = 72;

// Non-null exactly while a group is open, and BufferGroup_IsOpen tests nothing else. The copy
// belongs to this variable and is freed by the group's end or by BufferAsync_Reset.
char* g_BufferGroupName = nullptr;
// Entries of the open group, newest first. Each waiting load already holds one count on its
// buffer, so the list must go through ReleaseLoadCounts before it is freed, unless a request takes
// it over.
AsyncFileEntry* g_PendingLoads = nullptr;
AsyncFileEntry* g_PendingSaves = nullptr;

// Stored for the save-data services of other platforms; only "temprloc" has
// an effect here.
struct GroupOptions {
    std::string subtitle, slottitle, ps4TitleId, ps4Fingerprint, ps5TitleId, ps5Fingerprint;
    bool showDialog = false;
    int32_t savePadIndex = 0, saveSlotSize = 0, vitaOutOfSpace = 0, accountIndex = -1, psCreateBackup = 0;
    bool ps5NoSpaceDialog = false, ps5RetryWhenNoSpace = false;
} g_options;

// The copy includes the terminator (length + 1 bytes) and comes from MemoryManager, so it must go
// back through MemoryManager::Free. Null stays null.
char* CopyText(const char* text) {
    if (!text) return nullptr;
    size_t length = std::strlen(text);
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, text, length + 1);
    return copy;
}

// Frees a whole chain; the link is read before its entry is deleted. Load entries carry no bytes,
// hence the test, while NewEntry gives every entry a file name.
void FreeEntries(AsyncFileEntry* entry) {
    while (entry) {
        AsyncFileEntry* next = entry->next;
        MemoryManager::Free(entry->fileName);
        if (entry->bytes) MemoryManager::Free(entry->bytes);
        delete entry;
        entry = next;
    }
}

// Undoes the increment of BufferAsync_QueueLoad for loads that will not reach BufferAsync_Process.
// A buffer that no longer exists is passed over.
void ReleaseLoadCounts(AsyncFileEntry* entry) {
    for (; entry; entry = entry->next)
        if (Buffer_Standard* buffer = Buffer_Get(entry->bufferIndex)) --buffer->refCount;
}

// The context joins the request list, which owns it from here on.
int MakeContext(bool isSave, AsyncFileEntry* entries, const char* folder, AsyncProcessFn builder,
                void* userData) {
    // A null builder selects BufferAsync_Process, which reports event 72 and lowers the load
    // counts.
    auto* context = new ASYNC_SAVE_LOAD_REQ_CONTEXT(builder ? builder : BufferAsync_Process, userData);
    context->files = entries;
    context->folder = CopyText(folder ? folder : "");
    context->isSave = isSave ? 1 : 0;
    // With a null or empty folder, EntryPath leaves the file names as they were given.
    context->noFolder = !folder || !folder[0];
    return context->id;
}

AsyncFileEntry* NewEntry(int bufferIndex, const char* fileName, int offset, int size, void* userData) {
    AsyncFileEntry* entry = new AsyncFileEntry{};
    entry->bufferIndex = bufferIndex;
    entry->fileName = CopyText(fileName ? fileName : "");
    entry->offset = offset;
    entry->size = size;
    entry->userData = userData;
    return entry;
}

// The counts are released before the loads are freed, because ReleaseLoadCounts reads the buffer
// indices from the entries. Saves hold no count, only their own bytes.
void ClearPending() {
    FreeEntries(g_PendingSaves);
    g_PendingSaves = nullptr;
    ReleaseLoadCounts(g_PendingLoads);
    FreeEntries(g_PendingLoads);
    g_PendingLoads = nullptr;
}

// Takes over the entries in every case: they end up in a request, or are freed here with their
// counts given back when -1 is returned. The caller must not touch them afterwards.
int StartRequest(bool isSave, AsyncFileEntry* entries, const char* folder, AsyncProcessFn builder,
                 void* userData) {
    if (!isSave) {
        int count = 0;
        for (AsyncFileEntry* entry = entries; entry; entry = entry->next) ++count;
        int bundleFiles = 0;
        // A single load may come from the bundle; only groups are checked. With two loads, one
        // bundle hit is enough to refuse both. The scan stops at the first hit, so bundleFiles is
        // a flag of 0 or 1 rather than a total.
        if (count >= 2) {
            for (AsyncFileEntry* entry = entries; entry && !bundleFiles; entry = entry->next) {
                Debug_Printf("LOAD: checking file %s\n", entry->fileName);
                if (LoadSave_BundleFileExists(entry->fileName)) bundleFiles = 1;
            }
        }
        Debug_Printf("LOAD: numFiles %d, numBundleFiles %d\n", count, bundleFiles);
        if (bundleFiles) {
            ReleaseLoadCounts(entries);
            FreeEntries(entries);
            Error_Report("Do not mix buffer loads from bundle and savedata in one group.");
            return -1;
        }
    }
    return MakeContext(isSave, entries, folder, builder, userData);
}

// A name used alone: absolute in either convention.
bool IsAbsoluteName(const char* name) {
    size_t length = std::strlen(name);
    if (length <= 2) return false;
    if (name[1] == ':' && (name[2] == '\\' || name[2] == '/')) return true;
    return name[0] == '\\' || name[0] == '/';
}

// Folder "slot1" and name "a.dat" give "slot1/a.dat"; the slash is added only when the folder does
// not already end in one. Absolute names ignore the folder.
std::string EntryPath(const ASYNC_SAVE_LOAD_REQ_CONTEXT* context, const std::string& folder,
                      const char* name) {
    if (IsAbsoluteName(name)) return name;
    if (!folder.empty() && !context->noFolder) {
        std::string path = folder;
        if (path.back() != '/') path += "/";
        return path + name;
    }
    return name;
}

// The whole file from the save area, else the program folder; null when neither.
char* ReadEither(const std::string& path, int64_t* size) {
    if (LoadSave_SaveFileExists(path.c_str())) return LoadSave_ReadSaveFile(path.c_str(), size);
    return LoadSave_ReadBundleFile(path.c_str(), size);
}

// The buffer a request names, or null after the report. A script call may not
// put saves and loads in one group: otherKind is what the group holds of the
// other kind.
Buffer_Standard* RequestedBuffer(int bufferIndex, bool scriptCall, const AsyncFileEntry* otherKind) {
    // Calls from the runtime skip this test because they never join a group: each starts its own
    // request whatever is pending.
    if (scriptCall && otherKind) {
        Error_Report("mixing async save and loads in the same group");
        return nullptr;
    }
    Buffer_Standard* buffer = Buffer_Get(bufferIndex);
    if (!buffer) Error_Report("Illegal Buffer Index %d", bufferIndex);
    return buffer;
}

// A script call's entry joins the open group and waits (-1); otherwise it
// starts at once, as a call from the runtime does, and leaves nothing pending.
int JoinGroupOrStart(bool isSave, AsyncFileEntry** pending, AsyncFileEntry* entry, bool scriptCall,
                     const char* folder, AsyncProcessFn builder, void* userData) {
    if (scriptCall) {
        // Inside a group the folder, builder and userData arguments go unused, since the group's
        // end supplies its own name and the default builder. The entry is put at the head, so
        // files queued as a, b, c are processed as c, b, a.
        if (g_BufferGroupName) {
            entry->next = *pending;
            *pending = entry;
            return -1;
        }
        ClearPending();
    }
    return StartRequest(isSave, entry, folder, builder, userData);
}

using QueueFunction = int (*)(int, const char*, int, int, AsyncProcessFn, void*, bool, const char*);

// The script forms of both requests: arguments (buffer, file, offset, size),
// files in the folder "default" unless a group names one.
void QueueFromScript(RValue& result, RValue* args, QueueFunction queue) {
    result = -1.0;
    int index = QVGetInt32(args, 0);
    const char* name = QVGetString(args, 1);
    int offset = QVGetInt32(args, 2);
    int size = QVGetInt32(args, 3);
    result = (double)queue(index, name, offset, size, nullptr, nullptr, true, "default");
}

}  // namespace

ASYNC_SAVE_LOAD_REQ_CONTEXT::ASYNC_SAVE_LOAD_REQ_CONTEXT(AsyncProcessFn processFn, void* user)
    : HTTP_REQ_CONTEXT(nullptr, 0, processFn, nullptr, user) {
    // Sets the poll of this request to the file work below, in place of a web transfer.
    poll = BufferAsync_Poll;
}

ASYNC_SAVE_LOAD_REQ_CONTEXT::~ASYNC_SAVE_LOAD_REQ_CONTEXT() {
    FreeEntries(files);
    if (folder) MemoryManager::Free(folder);
}

bool BufferGroup_IsOpen() {
    return g_BufferGroupName != nullptr;
}

// Copies the chosen bytes before returning, so the buffer may change or be deleted before the file
// is written. That is why a save, unlike a load, raises no reference count.
int BufferAsync_QueueSave(int bufferIndex, const char* fileName, int offset, int size,
                          AsyncProcessFn builder, void* userData, bool scriptCall,
                          const char* folder) {
    Buffer_Standard* buffer = RequestedBuffer(bufferIndex, scriptCall, g_PendingLoads);
    if (!buffer) return -1;
    int used = buffer->usedSize;
    // Offset and size are clamped to the used part. With 100 bytes used, offset 30 and size 200
    // give 70 bytes from 30, size -1 gives the same 70, and offset 120 gives 0 bytes from 100.
    // Comparing with used - start avoids a sum that could overflow.
    int start = offset < 0 ? 0 : (offset > used ? used : offset);
    int count = size < 0 || size > used - start ? used - start : size;
    AsyncFileEntry* entry = NewEntry(bufferIndex, fileName, start, count, userData);
    // The extra byte keeps the allocation above zero when nothing is to be written.
    entry->bytes = static_cast<uint8_t*>(MemoryManager::Alloc((size_t)count + 1, __FILE__, __LINE__, false));
    if (count > 0) std::memcpy(entry->bytes, buffer->data + start, (size_t)count);
    return JoinGroupOrStart(true, &g_PendingSaves, entry, scriptCall, folder, builder, userData);
}

int BufferAsync_QueueLoad(int bufferIndex, const char* fileName, int offset, int size,
                          AsyncProcessFn builder, void* userData, bool scriptCall,
                          const char* folder) {
    Buffer_Standard* buffer = RequestedBuffer(bufferIndex, scriptCall, g_PendingSaves);
    if (!buffer) return -1;
    // Counts the buffer as in use until the result is reported. Every way out must lower it once:
    // BufferAsync_Process after the load, or ReleaseLoadCounts when the entry is dropped first.
    ++buffer->refCount;
    AsyncFileEntry* entry = NewEntry(bufferIndex, fileName, offset, size, userData);
    return JoinGroupOrStart(false, &g_PendingLoads, entry, scriptCall, folder, builder, userData);
}

void BufferAsync_Poll(HTTP_REQ_CONTEXT* request) {
    auto* context = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
    // A finished request may be polled again before it is removed; without this test its files
    // would be written or loaded twice.
    if (context->status == HTTP_STATE_DONE) return;
    if (context->isSave) {
        // Saves turn the folder into a save-area path first. Loads keep the plain folder name,
        // because ReadEither looks in both the save area and the program folder.
        std::string folder = context->folder && context->folder[0] ? LoadSave_SavePath(context->folder) : "";
        for (AsyncFileEntry* entry = context->files; entry; entry = entry->next) {
            std::string path = EntryPath(context, folder, entry->fileName);
            // One failure sets the status to 0 for the whole request, but the remaining files are
            // still attempted.
            if (!LoadSave_WriteSaveFile(path.c_str(), entry->bytes, entry->size)) context->resultStatus = 0;
        }
    } else {
        std::string folder = context->folder ? context->folder : "";
        for (AsyncFileEntry* entry = context->files; entry; entry = entry->next) {
            if (entry->skip) continue;
            int64_t length = 0;
            char* memory = ReadEither(EntryPath(context, folder, entry->fileName), &length);
            // Second try with the bare name: a load of "a.dat" in group "slot1" looks for
            // "slot1/a.dat", then "a.dat", each in the save area before the program folder.
            if (!memory) memory = ReadEither(entry->fileName, &length);
            if (!memory) {
                context->resultStatus = 0;
                continue;
            }
            // The buffer is looked up again by index because it may have gone since the request
            // was queued; the copy is then left out. Only a grow buffer may be enlarged to take
            // the file.
            Buffer_Standard* buffer = Buffer_Get(entry->bufferIndex);
            if (buffer && length > 0 && length <= INT32_MAX)
                Buffer_CopyMemoryToBuffer(buffer, memory, (int)length, 0, entry->size, entry->offset,
                                          buffer->Grows(), false, false);
            MemoryManager::Free(memory);
        }
    }
    context->status = HTTP_STATE_DONE;
}

int32_t BufferAsync_Process(HTTP_REQ_CONTEXT* request, void*, int32_t* mapIndex) {
    auto* context = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
    // Only loads raised a count when they were queued, so only they lower it here.
    if (!context->isSave) {
        for (AsyncFileEntry* entry = context->files; entry; entry = entry->next) {
            int highest = 0, tableSize = 0;
            // The table size separates an index that was never valid from a slot whose buffer is
            // gone, and each gets its own message. Neither stops the event from being reported.
            Buffer_CountLive(&highest, &tableSize);
            if (entry->bufferIndex < 0 || entry->bufferIndex >= tableSize) {
                Debug_Printf("Attempting to dec buffer ref count on buffer with invalid index %d\n",
                             entry->bufferIndex);
                continue;
            }
            Buffer_Standard* buffer = Buffer_Get(entry->bufferIndex);
            if (!buffer) {
                Debug_Printf("Attempting to dec buffer ref count on buffer that doesn't exist index: %d\n",
                             entry->bufferIndex);
                continue;
            }
            if (--buffer->refCount < 0) Debug_Printf("Decrementing buffer ref count to less than zero\n");
        }
    }
    const AsyncMapEntry entries[] = {
        {"id", double(context->id), nullptr},
        {"status", double(context->resultStatus), nullptr},
        {"error", double(context->resultError), nullptr},
    };
    *mapIndex = g_AsyncMapServices.create(entries, 3);
    return EVENT_SAVE_LOAD;
}

void BufferAsync_Reset() {
    {
        AsyncRequestLock lock;
        // The request list is shared with other kinds of request, so the cast picks out the saves
        // and loads. The next pointer is read first because the unlink deletes the context.
        for (HTTP_REQ_CONTEXT* context = AsyncRequestList; context;) {
            HTTP_REQ_CONTEXT* next = context->next;
            if (dynamic_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(context)) Http_UnlinkAndDelete(context);
            context = next;
        }
    }
    // Entries waiting in a group are not on the request list yet, so the loop above cannot reach
    // them.
    ClearPending();
    if (g_BufferGroupName) MemoryManager::Free(g_BufferGroupName);
    g_BufferGroupName = nullptr;
}

BUILTIN_ROUTINE(F_BUFFER_Save_Async) {
    QueueFromScript(result, args, BufferAsync_QueueSave);
}

BUILTIN_ROUTINE(F_BUFFER_Load_Async) {
    QueueFromScript(result, args, BufferAsync_QueueLoad);
}

BUILTIN_ROUTINE(F_BUFFER_Async_Group_Begin) {
    const char* name = QVGetString(args, 0);
    if (g_BufferGroupName) {
        Error_Report("only one buffer group at a time");
        return;
    }
    // The name becomes a folder in front of each file name, so a separator in it would change the
    // folder depth.
    if (std::strpbrk(name, " \t\r\n\\/")) {
        Error_Report("Group name should not contain whitespace or slash characters.");
        return;
    }
    g_BufferGroupName = CopyText(name);
}

BUILTIN_ROUTINE(F_BUFFER_Async_Group_End) {
    result = -1.0;
    if (!g_BufferGroupName) {
        Error_Report("no matching buffer_group_begin");
        return;
    }
    int id;
    if (g_PendingLoads) {
        AsyncFileEntry* loads = g_PendingLoads;
        // The list is detached before ClearPending, which would otherwise free the very entries
        // the request is about to take over.
        g_PendingLoads = nullptr;
        ClearPending();
        id = StartRequest(false, loads, g_BufferGroupName, nullptr, nullptr);
        if (id < 0) return;
    } else if (g_PendingSaves) {
        AsyncFileEntry* saves = g_PendingSaves;
        g_PendingSaves = nullptr;
        ClearPending();
        // Saves go straight to MakeContext, as the bundle check in StartRequest concerns loads
        // only.
        id = MakeContext(true, saves, g_BufferGroupName, nullptr, nullptr);
    } else {
        Error_Report("no content in group to save");
        return;
    }
    // The account index lasts for one group; the other options keep their values for the groups
    // that follow.
    g_options.accountIndex = -1;
    MemoryManager::Free(g_BufferGroupName);
    g_BufferGroupName = nullptr;
    result = (double)id;
}

// Options are accepted whether or not a group is open. The text options and "showdialog" return 1;
// the others return 0 even when they are stored, as does an unknown name.
BUILTIN_ROUTINE(F_BUFFER_Async_Group_Option) {
    result = 0.0;
    std::string option = QVGetString(args, 0);
    auto text = [&](std::string* slot, bool emptyClears) {
        std::string value = QVGetString(args, 1);
        if (emptyClears && value.empty())
            slot->clear();
        else
            *slot = value;
        result = 1.0;
    };
    if (option == "subtitle")
        text(&g_options.subtitle, false);
    else if (option == "slottitle")
        text(&g_options.slottitle, false);
    else if (option == "ps4_titleid")
        text(&g_options.ps4TitleId, true);
    else if (option == "ps4_fingerprint")
        text(&g_options.ps4Fingerprint, true);
    else if (option == "ps5_titleid")
        text(&g_options.ps5TitleId, true);
    else if (option == "ps5_fingerprint")
        text(&g_options.ps5Fingerprint, true);
    else if (option == "showdialog") {
        g_options.showDialog = QVGetBool(args, 1);
        result = 1.0;
    } else if (option == "temprloc") {
        LoadSave_WhitelistSaveFolder(QVGetString(args, 1));
    } else if (option == "savepadindex")
        g_options.savePadIndex = QVGetInt32(args, 1);
    else if (option == "saveslotsize")
        g_options.saveSlotSize = QVGetInt32(args, 1);
    else if (option == "vita_outofspace_msg")
        g_options.vitaOutOfSpace = QVGetInt32(args, 1);
    else if (option == "accountindex")
        g_options.accountIndex = QVGetInt32(args, 1);
    else if (option == "ps_create_backup")
        g_options.psCreateBackup = QVGetInt32(args, 1);
    else if (option == "ps5_nospace_dialog")
        g_options.ps5NoSpaceDialog = QVGetInt32(args, 1) != 0;
    else if (option == "ps5_retrysavewhennospace")
        g_options.ps5RetryWhenNoSpace = QVGetInt32(args, 1) != 0;
    else
        Debug_Printf("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option.c_str());
}
