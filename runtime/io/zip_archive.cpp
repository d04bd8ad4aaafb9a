/*
 * Saves a zip object in the background and ends in one event. ZipArchive_Save copies the entry
 * list into a shared job, pins the object against collection and creates a request; ZipBuildJob
 * packs the sources in memory, on a worker if one can be had. The request's Poll then writes the
 * archive to disk, and Process builds the event's map. The job's done flag is the hand-over: the
 * packing side writes the job before setting it, and Poll reads results after seeing it.
 */
#include "runtime/io/zip_archive.h"

#include <zip.h>

#include <atomic>
#include <cstring>
#include <memory>

#include "runtime/core/error_report.h"
#include "runtime/core/job_manager.h"
#include "runtime/core/memory_manager.h"
#include "runtime/io/async_request.h"
#include "runtime/io/load_save.h"

namespace {

constexpr int32_t kEventSaveLoad = 72;

// What the worker needs of a save, copied from the object so that the worker
// never touches a collected object.
struct ZipSaveJob {
    // names and sources run in parallel: index i in both belongs to the same entry.
    std::vector<std::string> names;
    std::vector<std::string> sources;  // resolved paths, empty when refused
    std::string sourcesText;           // for the log: the first missing source
    std::atomic<bool> done{false};
    int32_t status = 0;
    std::string failedSource;
    std::vector<uint8_t> archive;
};

// Packs every source into an archive in memory; status -1 when a source
// cannot be read or the archive cannot be made.
void ZipBuildJob(void* data) {
    // Takes over the heap-allocated shared_ptr and deletes it on return. The request holds a
    // reference of its own, so the job outlives whichever side finishes first.
    std::unique_ptr<std::shared_ptr<ZipSaveJob>> held(static_cast<std::shared_ptr<ZipSaveJob>*>(data));
    ZipSaveJob& job = **held;
    std::vector<std::pair<char*, int64_t>> files;
    for (size_t i = 0; i < job.sources.size() && job.status == 0; ++i) {
        int64_t size = 0;
        char* memory = job.sources[i].empty() ? nullptr : LoadSave_ReadWholeFile(job.sources[i].c_str(), &size);
        if (!memory) {
            job.status = -1;
            job.failedSource = job.names[i];
            break;
        }
        files.push_back({memory, size});
    }
    if (job.status == 0) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
        zip_t* archive = target ? zip_open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
        if (!archive) {
            if (target) zip_source_free(target);
            job.status = -1;
        } else {
            // zip_close drops the archive's reference to target. This extra one keeps the packed
            // bytes readable afterwards and is matched by the zip_source_free at the end of this
            // branch.
            zip_source_keep(target);
            for (size_t i = 0; i < files.size(); ++i) {
                // The 0 means libzip neither copies nor frees the memory. It is read during
                // zip_close, so the files may be freed only after that.
                zip_source_t* source = zip_source_buffer(archive, files[i].first, zip_uint64_t(files[i].second), 0);
                // A name the archive cannot take (a second entry of that name) is left out.
                if (source && zip_file_add(archive, job.names[i].c_str(), source, ZIP_FL_ENC_UTF_8) < 0)
                    zip_source_free(source);
            }
            // The packing happens here. A failed close leaves the archive open, so it has to be
            // discarded.
            if (zip_close(archive) != 0) {
                zip_discard(archive);
                job.status = -1;
            } else if (zip_source_open(target) == 0) {
                zip_stat_t stat;
                zip_stat_init(&stat);
                if (zip_source_stat(target, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
                    job.archive.resize(stat.size);
                    if (zip_source_read(target, job.archive.data(), stat.size) != zip_int64_t(stat.size))
                        job.status = -1;
                } else {
                    job.status = -1;
                }
                zip_source_close(target);
            } else {
                job.status = -1;
            }
            zip_source_free(target);
        }
        zip_error_fini(&error);
    }
    // Runs on failure too: if the third source is missing, the two already loaded are freed here.
    for (auto& file : files) MemoryManager::Free(file.first);
    // Must stay the last access to the job's results: once Poll sees the flag it reads status and
    // archive without a lock, and release paired with its acquire makes those writes visible.
    job.done.store(true, std::memory_order_release);
}

class ZipSaveContext final : public HTTP_REQ_CONTEXT {
public:
    ZipSaveContext(QVZipFile* zip, std::shared_ptr<ZipSaveJob> job)
        : HTTP_REQ_CONTEXT(nullptr, 0, Process, nullptr, nullptr), m_zip(zip), m_job(std::move(job)) {
        poll = Poll;
    }
    ~ZipSaveContext() override {
        // Dropped without its event (a game's end): the object is no longer saving.
        if (m_zip) Finish();
    }

private:
    static void Poll(HTTP_REQ_CONTEXT* request) {
        auto* self = static_cast<ZipSaveContext*>(request);
        ZipSaveJob& job = *self->m_job;
        // The first test keeps a finished request from writing the file again if it is polled once
        // more before its event.
        if (self->status.load() == HTTP_STATE_DONE || !job.done.load(std::memory_order_acquire)) return;
        self->m_status = job.status;
        if (job.status != 0 && !job.failedSource.empty())
            Debug_Printf("Couldn't load file: %s to add to zip: %s\n", job.failedSource.c_str(),
                         self->m_zip->m_outputPath.c_str());
        // Reached with a status of 0, so nothing is written after a failed packing; a failed write
        // turns the status into -1.
        if (job.status == 0 && !LoadSave_WriteSaveFile(self->m_zip->m_outputPath.c_str(), job.archive.data(),
                                                       int64_t(job.archive.size()))) {
            Debug_Printf("Couldn't write file: %s\n", self->m_zip->m_outputPath.c_str());
            self->m_status = -1;
        }
        job.archive.clear();
        self->status = HTTP_STATE_DONE;
    }

    static int32_t Process(HTTP_REQ_CONTEXT* request, void*, int32_t* mapIndex) {
        auto* self = static_cast<ZipSaveContext*>(request);
        const AsyncMapEntry entries[] = {
            {"id", double(self->id), nullptr},
            {"status", double(self->m_status), nullptr},
        };
        *mapIndex = g_AsyncMapServices.create(entries, 2);
        // Comes before the return, so code that runs on the event can already add files to the
        // object or save it again.
        self->Finish();
        return kEventSaveLoad;
    }

    // Undoes what ZipArchive_Save set up: the saving mark and the permanent root. Clearing m_zip
    // keeps the destructor from doing it a second time after Process.
    void Finish() {
        m_zip->m_saving = false;
        GCRoots_RemovePermanent(m_zip);
        m_zip = nullptr;
    }

    QVZipFile* m_zip;
    std::shared_ptr<ZipSaveJob> m_job;
    int32_t m_status = 0;
};

}  // namespace

QVZipFile::QVZipFile(int32_t level) : QVObjectBase(0, VALUE_UNSET), m_level(level) {
    m_kind = OBJECT_KIND_ZIP_FILE;
    Register();
}

QVZipFile::~QVZipFile() = default;

int32_t ZipArchive_Save(QVZipFile* zip, const std::string& outputPath) {
    // Nothing to pack: no request is made, so no event follows the -1.
    if (zip->m_entries.empty()) return -1;
    auto job = std::make_shared<ZipSaveJob>();
    for (const QVZipEntry& entry : zip->m_entries) {
        job->names.push_back(entry.name);
        // The save area first, then the program's own files.
        std::string saved = LoadSave_SavePath(entry.source.c_str());
        job->sources.push_back(!saved.empty() && LoadSave_FileExists(saved.c_str())
                                   ? saved
                                   : LoadSave_ReadPath(entry.source.c_str()));
    }
    zip->m_outputPath = outputPath;
    // Both the mark and the root are set before the request exists, because Finish, which may run
    // from its destructor, takes both back.
    zip->m_saving = true;
    GCRoots_AddPermanent(zip);
    int32_t id;
    {
        AsyncRequestLock lock;
        id = (new ZipSaveContext(zip, job))->id;
    }
    zip->m_id = id;
    // SubmitTask carries a plain pointer, so a second reference goes on the heap; ZipBuildJob
    // deletes it on either path.
    auto* held = new std::shared_ptr<ZipSaveJob>(job);
    // Packing in place still just sets done; the file and the event come from the request's later
    // passes, so callers see the same order with or without workers.
    if (!g_pJobManager || g_pJobManager->SubmitTask(ZipBuildJob, 0, held, -1, nullptr, 0, false) < 0)
        ZipBuildJob(held);  // no workers: packed here
    return id;
}
