#include "runtime/io/zip_unzip.h"

#include <sys/stat.h>
#include <zip.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/core/error_report.h"
#include "runtime/core/job_manager.h"
#include "runtime/core/memory_manager.h"
#include "runtime/io/async_request.h"
#include "runtime/io/buffer_async.h"
#include "runtime/io/load_save.h"

namespace {

constexpr int32_t kEventSaveLoad = 72;
// Buffers hold at most this many bytes; an entry claiming more is damaged
// or hostile, and is refused before anything is allocated for it.
constexpr uint64_t kMaxEntrySize = 0x7FFFFFFF;
// What one asynchronous extraction may hold in memory before its files are
// written: an archive of many huge entries fails instead of exhausting memory.
constexpr uint64_t kMaxAsyncBytes = uint64_t(2) << 30;

// An entry read out of the archive; refused ones carry no bytes.
struct ZipEntryData {
    std::string name;
    std::vector<uint8_t> bytes;
    // Why it is not written; empty for an entry to write. Logged on the main
    // thread, where the extraction's lines belong.
    const char* refused = nullptr;
};

bool IsLinkEntry(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
    return system == ZIP_OPSYS_UNIX && S_ISLNK(mode_t(attributes >> 16));
}

// The entry's bytes, read to the size the archive states; false (logged)
// when the data is short, long, fails its check or cannot be read.
bool ReadEntry(zip_t* archive, zip_uint64_t index, uint64_t size, std::vector<uint8_t>& bytes) {
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) return false;
    bytes.resize(size);
    uint64_t done = 0;
    bool ok = true;
    while (done < size) {
        zip_int64_t got = zip_fread(file, bytes.data() + done, size - done);
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0) break;
        if (uint64_t(got) < size - done) std::printf("read underflow detected\n");
        done += uint64_t(got);
    }
    // One byte past the stated size must not be there either.
    uint8_t extra;
    if (ok && done == size && zip_fread(file, &extra, 1) != 0) ok = false;
    zip_fclose(file);
    if (!ok || done != size) {
        bytes.clear();
        return false;
    }
    return true;
}

// Visits every entry of the archive in its order. Empty entries (folders,
// empty files) are counted and skipped; refused ones are handed over with
// refused set. Answers the entry count, -1 when the archive does not open.
template <class Visit>
int32_t Zip_ForEachEntry(const uint8_t* data, uint64_t size, Visit visit) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return -1;
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        return -1;
    }
    zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) continue;
        ZipEntryData entry;
        entry.name = stat.name;
        uint64_t entrySize = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        if (entrySize == 0 && !IsLinkEntry(archive, zip_uint64_t(i))) continue;
        if (!Zip_EntryNameIsSafe(stat.name))
            entry.refused = "its name leads outside the folder";
        else if (IsLinkEntry(archive, zip_uint64_t(i)))
            entry.refused = "it is a link";
        else if (entrySize > kMaxEntrySize || !ReadEntry(archive, zip_uint64_t(i), entrySize, entry.bytes))
            entry.refused = "its data does not match the archive";
        if (!visit(entry)) break;
    }
    zip_discard(archive);
    return int32_t(count);
}

// True when nothing on the way from the folder to the path (the path
// included) is a link: a link left in the folder must not carry a write out.
bool NoLinkBelow(const std::string& folder, const std::string& path) {
    struct stat folderInfo;
    if (lstat(folder.c_str(), &folderInfo) == 0 && S_ISLNK(folderInfo.st_mode)) return false;
    for (size_t at = folder.size(); at != std::string::npos && at <= path.size();) {
        at = path.find('/', at + 1);
        std::string part = path.substr(0, at);
        struct stat info;
        if (lstat(part.c_str(), &info) != 0) return true;  // missing from here on: made as folders and a file
        if (S_ISLNK(info.st_mode)) return false;
    }
    return true;
}

// Writes one extracted file below the destination; false (logged) when it
// is refused or the write fails.
bool WriteEntry(const std::string& destination, const ZipEntryData& entry, std::string* outputPath = nullptr) {
    std::string name = entry.name;
    for (char& c : name)
        if (c == '\\') c = '/';
    std::string output = destination + "/" + name;
    if (output.size() > 1023) output.resize(1023);
    if (outputPath) *outputPath = output;
    if (entry.refused) {
        Debug_Printf("UNZIP: refusing entry %s: %s\n", entry.name.c_str(), entry.refused);
        return false;
    }
    std::string resolved = LoadSave_SavePath(output.c_str());
    std::string folder = LoadSave_SavePath(destination.c_str());
    bool inside = !resolved.empty() && !folder.empty() && resolved.size() > folder.size() &&
                  resolved.compare(0, folder.size(), folder) == 0 && resolved[folder.size()] == '/';
    if (!inside || !NoLinkBelow(folder, resolved)) {
        Debug_Printf("UNZIP: refusing entry %s: it would be written outside %s\n", entry.name.c_str(),
                     destination.c_str());
        return false;
    }
    if (!LoadSave_WriteSaveFile(resolved.c_str(), entry.bytes.data(), int64_t(entry.bytes.size()))) {
        Debug_Printf("UNZIP: Failed to write compressed file entry :o\n");
        return false;
    }
    return true;
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

// One asynchronous extraction. The worker fills it and then sets `extracted`;
// only then does the main thread read it. Shared between the request on the
// list and the worker's task, so either may go first.
struct ZipUnzipJob {
    std::string zipPath;
    std::string destination;
    std::atomic<bool> extracted{false};
    bool opened = false;
    bool tooLarge = false;
    std::vector<ZipEntryData> entries;
};

void ZipUnzipAsync_Extract(void* data) {
    std::unique_ptr<std::shared_ptr<ZipUnzipJob>> held(static_cast<std::shared_ptr<ZipUnzipJob>*>(data));
    ZipUnzipJob& job = **held;
    int64_t size = 0;
    char* memory = LoadSave_ReadWholeFile(job.zipPath.c_str(), &size);
    if (memory) {
        uint64_t total = 0;
        int32_t count = Zip_ForEachEntry(reinterpret_cast<const uint8_t*>(memory), uint64_t(size),
                                         [&](ZipEntryData& entry) {
                                             total += entry.bytes.size();
                                             if (total > kMaxAsyncBytes) {
                                                 job.tooLarge = true;
                                                 return false;
                                             }
                                             job.entries.push_back(std::move(entry));
                                             return true;
                                         });
        job.opened = count >= 0;
        MemoryManager::Free(memory);
    }
    job.extracted.store(true, std::memory_order_release);
}

class ZipUnzipContext final : public HTTP_REQ_CONTEXT {
public:
    explicit ZipUnzipContext(std::shared_ptr<ZipUnzipJob> job)
        : HTTP_REQ_CONTEXT(nullptr, 0, Process, nullptr, nullptr), m_job(std::move(job)) {
        poll = Poll;
    }

private:
    // Main thread, at each asynchronous pass: once the worker is done, the
    // files are written and the request finishes with its status.
    static void Poll(HTTP_REQ_CONTEXT* request) {
        auto* self = static_cast<ZipUnzipContext*>(request);
        ZipUnzipJob& job = *self->m_job;
        if (self->status.load() == HTTP_STATE_DONE || !job.extracted.load(std::memory_order_acquire)) return;
        if (!job.opened) {
            Debug_Printf("Couldn't load zip file: %s\n", job.zipPath.c_str());
            self->m_status = -1;
        } else if (job.tooLarge) {
            Debug_Printf("Couldn't load zip file: %s, it holds more than can be extracted at once\n",
                         job.zipPath.c_str());
            self->m_status = -1;
        } else {
            for (const ZipEntryData& entry : job.entries)
                if (!WriteEntry(job.destination, entry)) self->m_status = -1;
        }
        job.entries.clear();
        self->status = HTTP_STATE_DONE;
    }

    static int32_t Process(HTTP_REQ_CONTEXT* request, void*, int32_t* mapIndex) {
        auto* self = static_cast<ZipUnzipContext*>(request);
        const AsyncMapEntry entries[] = {
            {"id", double(self->id), nullptr},
            {"status", double(self->m_status), nullptr},
        };
        *mapIndex = g_AsyncMapServices.create(entries, 2);
        return kEventSaveLoad;
    }

    std::shared_ptr<ZipUnzipJob> m_job;
    int32_t m_status = 0;
};

}  // namespace

bool Zip_EntryNameIsSafe(const char* name) {
    if (!name || !name[0] || name[0] == '/' || name[0] == '\\') return false;
    // A drive ("C:...") is absolute where such paths mean anything.
    if (((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) && name[1] == ':') return false;
    const char* part = name;
    for (const char* at = name;; ++at) {
        if (*at == '/' || *at == '\\' || *at == 0) {
            if (at - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (*at == 0) break;
            part = at + 1;
        }
    }
    return true;
}

int32_t Zip_Unzip(const std::string& zipPath, const std::string& destination, int32_t nameCount,
                  int32_t nameStride, char* names) {
    int64_t size = 0;
    char* memory = zipPath.empty() ? nullptr : LoadSave_ReadWholeFile(zipPath.c_str(), &size);
    int32_t count = -1;
    if (memory) {
        std::string folder = WithoutTrailingSlash(destination);
        int32_t index = 0;
        count = Zip_ForEachEntry(reinterpret_cast<const uint8_t*>(memory), uint64_t(size),
                                 [&](ZipEntryData& entry) {
                                     std::string output;
                                     WriteEntry(folder, entry, &output);
                                     if (names && nameStride > 0 && index < nameCount) {
                                         std::snprintf(names + size_t(index) * size_t(nameStride),
                                                       size_t(nameStride), "%s", output.c_str());
                                     }
                                     ++index;
                                     return true;
                                 });
        MemoryManager::Free(memory);
    }
    if (count < 0) {
        Debug_Printf("Unable to open %s for decompression\n", zipPath.c_str());
        return 0;
    }
    return count;
}

int32_t Zip_UnzipAsync(const std::string& zipPath, const std::string& destination) {
    if (BufferGroup_IsOpen()) {
        Error_Report("zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() "
                     "block");
        return -1;
    }
    auto job = std::make_shared<ZipUnzipJob>();
    job->zipPath = zipPath;
    job->destination = WithoutTrailingSlash(destination);
    int32_t id;
    {
        AsyncRequestLock lock;
        id = (new ZipUnzipContext(job))->id;
    }
    auto* held = new std::shared_ptr<ZipUnzipJob>(job);
    if (!g_pJobManager || g_pJobManager->SubmitTask(ZipUnzipAsync_Extract, 0, held, -1, nullptr, 0, false) < 0)
        ZipUnzipAsync_Extract(held);  // no workers: the extraction runs here
    return id;
}
