// The image requests of the texture loader and their state machine.
#include "runtime/gfx/image_request.h"

#include <cstring>
#include <list>

#include "runtime/core/memory_manager.h"
#include "runtime/core/mutex.h"
#include "runtime/core/service_census.h"
#include "runtime/gfx/image_decode.h"
#include "runtime/gfx/texture_loader.h"
#include "runtime/io/async_request.h"
#include "runtime/io/http.h"
#include "runtime/io/load_save.h"
#include "runtime/script/console_log.h"

// Carries images for sprites from a file name or URL to a built sprite, as requests queued in
// g_requests. AddImageRequest queues one as Waiting, StartImageLoad fetches its bytes,
// SupplyImageData takes them and starts a decoder, and Decoded stores the result.
// UpdateImageRequests then moves each request on, building the sprite, posting the event and
// deleting what is finished. Reads, downloads and decodes carry the request's id instead of a
// pointer, so a late callback finds nothing and frees what it brought. The list changes only under
// LoadLock.
ImageRequestServices g_ImageRequestServices;
// The comma expression registers the services during static initialisation; the bool only gives
// that call a place to run.
const bool g_imageRequestServicesListed =
    (ServiceCensus_Add("ImageRequestServices", g_ImageRequestServices), true);

namespace TextureLoadManager {

namespace {

constexpr int32_t kImageLoadedEvent = 60;

std::list<ImageRequest*> g_requests;
int32_t g_nextId = 0;

// Call with LoadLock held. The pointer is good only while the lock is, since UpdateImageRequests
// deletes finished requests.
ImageRequest* Find(int32_t id) {
    for (ImageRequest* r : g_requests)
        if (r->id == id) return r;
    return nullptr;
}

// rfind limited to position 0 can match only at the start, so this is a prefix test.
bool IsUrl(const std::string& name) {
    return name.rfind("http://", 0) == 0 || name.rfind("https://", 0) == 0;
}

// The Image Loaded event of the request with the status.
void Post(const ImageRequest* r, int32_t status) {
    // status is 0 when the sprite was built and -2 to -6 for the failures in Step. http_status is
    // what SupplyImageData was given, which is 200 for a file as well.
    const AsyncMapEntry entries[] = {
        {"filename", 0, r->fileName.c_str()},
        {"id", double(r->sprite), nullptr},
        {"http_status", double(r->httpStatus.load()), nullptr},
        {"status", double(status), nullptr},
    };
    Async_PostEvent(g_AsyncMapServices.create(entries, 4), kImageLoadedEvent);
}

// Runs on a job worker and owns the pixels it receives. They go to the request, whose destructor
// frees them, or are freed here when the request is gone.
void Decoded(uint8_t* pixels, int32_t width, int32_t height, void* user, int32_t) {
    MutexScope scope(&LoadLock());
    ImageRequest* r = Find(int32_t(reinterpret_cast<intptr_t>(user)));
    if (!r) {
        if (pixels) MemoryManager::Free(pixels);
        return;
    }
    r->decoding = false;
    r->pixels = pixels;
    r->width = width;
    r->height = height;
    r->state = pixels ? ImageRequestState::Decoded : ImageRequestState::DecodeFailed;
}

// Starts the decoder that the first bytes name; false when none can.
bool StartDecode(ImageRequest* r) {
    void* user = reinterpret_cast<void*>(intptr_t(r->id));
    // Goes by content, not by file extension. Token -1 waits for no other tasks, and only PNG is
    // asked to shrink by the global texture scale.
    switch (Image_Kind(r->data, r->length)) {
        case IMAGE_PNG:
            return PNG_DecodeAsync(r->data, r->length, Decoded, user, -1, true);
        case IMAGE_GIF:
            return GIF_DecodeAsync(r->data, r->length, Decoded, user, -1, 0);
        case IMAGE_QOIF:
            return QOIF_DecodeAsync(r->data, r->length, Decoded, user, -1, 0);
        case IMAGE_JPEG:
            return JPEG_DecodeAsync(r->data, r->length, Decoded, user, -1, 0);
        default:
            return false;
    }
}

void FileRead(char* memory, int64_t size, void* user) {
    // A size that does not fit, such as 3000000000, becomes length 0. SupplyImageData then frees
    // the memory and marks the request LoadFailed, as it does for a missing or empty file.
    int32_t length = memory && size > 0 && size < INT32_MAX ? int32_t(size) : 0;
    SupplyImageData(int32_t(reinterpret_cast<intptr_t>(user)), reinterpret_cast<uint8_t*>(memory), length,
                    200);
}

// A download's end, in the asynchronous pass: its bytes go to the request,
// and the HTTP layer posts no event of its own.
int32_t Downloaded(HTTP_REQ_CONTEXT* context, void* user, int32_t*) {
    // The request needs its own memory-manager block, because it frees its data itself. An empty
    // body leaves copy null and fails the load, as does any status but 200.
    int32_t size = context->dataSize.load();
    uint8_t* copy = nullptr;
    if (context->data && size > 0) {
        copy = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(size), __FILE__, __LINE__, false));
        std::memcpy(copy, context->data, size_t(size));
    }
    SupplyImageData(int32_t(reinterpret_cast<intptr_t>(user)), copy, copy ? size : 0, context->httpStatus.load());
    return 0;
}

// Ends the request: the event with the status, then finished or ended.
void End(ImageRequest* r, int32_t status, ImageRequestState next) {
    Post(r, status);
    r->state = next;
}

// Makes at most one transition a call, so a decoded image takes one update to become Loaded and
// another to finish. Returns true only when the step finishes a loaded or a cancelled request;
// failures finish with false. queue matters only for a New request.
bool Step(ImageRequest* r, bool queue) {
    switch (r->state.load()) {
        case ImageRequestState::New:
            r->state = ImageRequestState::Waiting;
            if (queue) g_requests.push_back(r);
            return false;
        case ImageRequestState::ReadFiles:
        case ImageRequestState::Decode:
            // The extra files of a skeleton's atlas: no skeleton is ever attached here.
            if (r->cancel) r->state = ImageRequestState::Cancelled;
            else if (r->spriteDeleted) r->state = ImageRequestState::SpriteDeleted;
            else r->state = ImageRequestState::NothingToRead;
            return false;
        case ImageRequestState::Decoded:
            // The order matters: cancelling wins over a deleted sprite, and complete is called
            // only once the sprite is known to exist.
            if (r->cancel) r->state = ImageRequestState::Cancelled;
            else if (r->spriteDeleted) r->state = ImageRequestState::SpriteDeleted;
            else if (!g_ImageRequestServices.spriteExists(r->sprite)) r->state = ImageRequestState::NothingToRead;
            else r->state = g_ImageRequestServices.complete(r) ? ImageRequestState::Loaded : ImageRequestState::BuildFailed;
            return false;
        case ImageRequestState::Loaded:
            Post(r, 0);
            r->done = true;
            r->state = ImageRequestState::Finished;
            return true;
        case ImageRequestState::SpriteDeleted:
            End(r, -2, ImageRequestState::Finished);
            return false;
        // Ends without posting an event, unlike the failures.
        case ImageRequestState::Cancelled:
            r->state = ImageRequestState::Finished;
            return true;
        // Failures -3 to -6 pass through here, one step after their event; a deleted sprite's
        // request goes straight to Finished.
        case ImageRequestState::Ended:
            r->state = ImageRequestState::Finished;
            return false;
        case ImageRequestState::NothingToRead:
            End(r, -3, ImageRequestState::Ended);
            return false;
        case ImageRequestState::LoadFailed:
            End(r, -4, ImageRequestState::Ended);
            return false;
        case ImageRequestState::DecodeFailed:
            End(r, -5, ImageRequestState::Ended);
            return false;
        case ImageRequestState::BuildFailed:
            End(r, -6, ImageRequestState::Ended);
            return false;
        default:  // waiting for a read, a download or a decode
            // A cancelled request goes at once unless a worker still reads its bytes.
            if (r->state == ImageRequestState::Waiting && r->cancel && !r->decoding)
                r->state = ImageRequestState::Cancelled;
            return false;
    }
}

// Step cannot leave these states without a cancel or a callback, so the loop in
// ProcessImageRequest would spin on them without this test.
bool Waiting(ImageRequestState s) {
    return s == ImageRequestState::Waiting || s == ImageRequestState::ReadingFiles ||
           s == ImageRequestState::Decoding;
}

}  // namespace

ImageRequest::~ImageRequest() {
    if (data) MemoryManager::Free(data);
    if (pixels) MemoryManager::Free(pixels);
}

// Only queues the request; StartImageLoad has to be called with the returned id to fetch anything.
// A null name becomes empty and a frame count below 1 becomes 1.
int32_t AddImageRequest(const char* name, int32_t sprite, int32_t frames, int32_t option1, int32_t option2,
                        int32_t option3) {
    MutexScope scope(&LoadLock());
    auto* r = new ImageRequest;
    r->id = g_nextId;
    // Wraps from 2147483647 to 0, so an id is never negative.
    g_nextId = g_nextId == INT32_MAX ? 0 : g_nextId + 1;
    r->fileName = name ? name : "";
    r->sprite = sprite;
    r->frameCount = frames < 1 ? 1 : frames;
    r->options[0] = option1, r->options[1] = option2, r->options[2] = option3;
    // Takes LoadLock a second time, so the lock has to be one its holder can enter again.
    ProcessImageRequest(r, true);
    return r->id;
}

// True means the bytes were requested or delivered, not that they were good: a read that fails
// here still returns true and leaves the request LoadFailed. On false the request's state is
// unchanged.
bool StartImageLoad(int32_t id) {
    std::string name;
    {
        MutexScope scope(&LoadLock());
        ImageRequest* r = Find(id);
        if (!r || r->state != ImageRequestState::Waiting) return false;
        // Copied so that the lock is free during file and network calls. The request may be
        // deleted meanwhile, so only the name and id are used below.
        name = r->fileName;
    }
    void* user = reinterpret_cast<void*>(intptr_t(id));
    if (IsUrl(name)) {
        g_HttpUsed = true;
        return Http_Get(name.c_str(), Downloaded, nullptr, user) >= 0;
    }
    // A file in the save area hides a bundled one of the same name.
    if (LoadSave_SaveFileExists(name.c_str())) {
        int64_t size = 0;
        char* memory = LoadSave_ReadSaveFile(name.c_str(), &size);
        FileRead(memory, size, user);
        return true;
    }
    if (!LoadSave_BundleFileExists(name.c_str())) return false;
    // If the read cannot be queued, the file is read here and now and passed to the same callback.
    if (LoadSave_ReadFileAsync(name.c_str(), FileRead, user)) return true;
    int64_t size = 0;
    char* memory = LoadSave_ReadBundleFile(name.c_str(), &size);
    FileRead(memory, size, user);
    return true;
}

// Owns data from the moment of the call: each refusal frees it, and acceptance gives it to the
// request.
void SupplyImageData(int32_t id, uint8_t* data, int32_t length, int32_t httpStatus) {
    MutexScope scope(&LoadLock());
    ImageRequest* r = Find(id);
    // The state stays Waiting during a decode, so r->data is what shows that bytes have already
    // arrived. Replacing them would pull memory from under the worker.
    if (!r || r->state != ImageRequestState::Waiting || r->data) {
        if (data) MemoryManager::Free(data);
        return;
    }
    r->httpStatus = httpStatus;
    if (httpStatus != 200 || !data || length <= 0 || !g_ImageRequestServices.spriteExists(r->sprite)) {
        if (data) MemoryManager::Free(data);
        r->state = ImageRequestState::LoadFailed;
        return;
    }
    r->data = data;
    r->length = length;
    // The lock held here makes a quick worker wait in Decoded until this assignment is done.
    // Otherwise its false could be overwritten with true and the request would seem to decode
    // forever.
    r->decoding = g_ImageRequestServices.accept(data, length, r->frameCount) && StartDecode(r);
    if (!r->decoding) {
        Log_Debug("sprite_add_ext() - couldn't decompress %s\n", r->fileName.c_str());
        r->state = ImageRequestState::DecodeFailed;
    }
}

// With queue set it makes a single step. Without it, it runs until the request finishes or waits
// and returns the last step's result: Decoded, Loaded, Finished gives true, while BuildFailed,
// Ended, Finished gives false.
bool ProcessImageRequest(ImageRequest* request, bool queue) {
    MutexScope scope(&LoadLock());
    if (queue) return Step(request, true);
    bool result = false;
    while (request->state != ImageRequestState::Finished && !Waiting(request->state)) result = Step(request, false);
    return result;
}

// Takes no lock itself, so the caller must hold LoadLock while using the pointer.
ImageRequest* FindImageRequest(int32_t id) {
    return Find(id);
}

ImageRequestState FindImageRequestState(int32_t id) {
    MutexScope scope(&LoadLock());
    ImageRequest* r = Find(id);
    // Finished requests are deleted, so an unknown id is reported as finished.
    return r ? r->state.load() : ImageRequestState::Finished;
}

// Only sets a flag, on every request for the sprite. Step acts on it once the request leaves its
// waiting state.
void MarkSpriteDeleted(int32_t sprite) {
    MutexScope scope(&LoadLock());
    for (ImageRequest* r : g_requests)
        if (r->sprite == sprite) r->spriteDeleted = true;
}

// Also just a flag: a later step does the cancelling, and a running decode is left to end first.
void CancelImageRequest(int32_t id) {
    MutexScope scope(&LoadLock());
    if (ImageRequest* r = Find(id)) r->cancel = true;
}

int32_t ImageRequestCount() {
    MutexScope scope(&LoadLock());
    return int32_t(g_requests.size());
}

void UpdateImageRequests() {
    MutexScope scope(&LoadLock());
    for (auto it = g_requests.begin(); it != g_requests.end();) {
        ImageRequest* r = *it;
        // A request cannot reach Finished while decoding is set, so deleting it below never frees
        // bytes a worker is reading.
        if (r->state != ImageRequestState::Finished) Step(r, false);
        if (r->state == ImageRequestState::Finished) {
            it = g_requests.erase(it);
            delete r;
        } else {
            ++it;
        }
    }
}

// A request whose bytes a worker still decodes stays for its callback.
void ShutdownImageRequests() {
    MutexScope scope(&LoadLock());
    for (auto it = g_requests.begin(); it != g_requests.end();) {
        if ((*it)->decoding) {
            (*it)->cancel = true;
            // Decoded still finds this request and stores its result; a later UpdateImageRequests
            // then cancels and deletes it.
            ++it;
            continue;
        }
        // A read or download may still be under way for this one. Its callback will not find the
        // id and will free the bytes; g_nextId is not reset, so new requests do not start again at
        // old ids.
        delete *it;
        it = g_requests.erase(it);
    }
}

}  // namespace TextureLoadManager
