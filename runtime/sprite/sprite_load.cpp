// Sprites added from image files at run time. The files are untrusted: an
// image's size is read from its header and checked (sides, pixel count,
// frames no wider than a pixel) before anything is decoded or made.
//
// sprite_add_ext decodes on a job worker. A local file's request is a
// context on the asynchronous request list: the worker only stores its
// outcome in the request's shared record under the record's lock; the
// asynchronous pass, on the main thread, fills the sprite and raises "Image
// Loaded" (other 60). A web address becomes an image request of the texture
// loader instead, which downloads, decodes and, once a frame on the main
// thread, asks this code to fill the sprite before it raises the same event.
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

#include "runtime/core/memory_manager.h"
#include "runtime/gfx/image_decode.h"
#include "runtime/gfx/image_request.h"
#include "runtime/io/async_request.h"
#include "runtime/io/http.h"
#include "runtime/script/console.h"
#include "runtime/io/load_save.h"
#include "runtime/sprite/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_builtins.h"
#include "runtime/sprite/sprite_table.h"

namespace {

constexpr int32_t kImageLoadedEvent = 60;

enum class Where { Nowhere, SaveArea, ProgramFolder };

Where Resolve(const char* name) {
    if (LoadSave_SaveFileExists(name)) return Where::SaveArea;
    if (LoadSave_BundleFileExists(name)) return Where::ProgramFolder;
    return Where::Nowhere;
}

// The whole file (memory-manager memory the caller frees), from where it was found.
uint8_t* ReadLocal(const char* name, Where where, int32_t& size) {
    size = 0;
    // An image file larger than any image a sprite takes is not read at all.
    std::error_code error;
    const std::string path = where == Where::SaveArea ? LoadSave_SavePath(name) : LoadSave_ReadPath(name);
    const uintmax_t fileSize = std::filesystem::file_size(path, error);
    if (error || fileSize > SPRITE_FILE_BYTES_MAX) return nullptr;
    int64_t length = 0;
    char* bytes = where == Where::SaveArea ? LoadSave_ReadSaveFile(name, &length)
                                           : LoadSave_ReadBundleFile(name, &length);
    if (bytes && (length <= 0 || length > INT32_MAX)) {
        MemoryManager::Free(bytes);
        bytes = nullptr;
    }
    size = bytes ? int32_t(length) : 0;
    return reinterpret_cast<uint8_t*>(bytes);
}

// The image's size from its header, checked against what a sprite may be made of.
bool ImageSizeAcceptable(const uint8_t* data, int32_t size, int32_t frames) {
    int32_t width = -1, height = -1;
    bool known = false;
    switch (Image_Kind(data, size)) {
        case IMAGE_PNG: known = PNG_GetSize(data, size, &width, &height); break;
        case IMAGE_GIF: known = GIF_GetSize(data, size, &width, &height); break;
        case IMAGE_JPEG: known = JPEG_GetSize(data, size, &width, &height); break;
        default: return false;
    }
    if (!known || width <= 0 || height <= 0) return false;
    if (width > SPRITE_IMAGE_SIDE_MAX || height > SPRITE_IMAGE_SIDE_MAX) return false;
    if (int64_t(width) * height > SPRITE_IMAGE_PIXELS_MAX) return false;
    return frames <= width;
}

// The image requests this code started for web addresses, so that a game
// reset can end them without their events.
std::vector<int32_t> g_webRequests;

bool IsUrl(const char* name) {
    return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0;
}

// Decodes encoded image bytes into the sprite's frames; false when the
// image is not one we read, too large, or does not decode.
bool LoadBytes(CSprite& sprite, const uint8_t* bytes, int32_t size, int32_t frames, int32_t collisionKind,
               bool removeBackground, bool smooth, int32_t xOrigin, int32_t yOrigin) {
    if (frames < 1) frames = 1;
    int32_t width = 0, height = 0;
    uint8_t* pixels = nullptr;
    if (!ImageSizeAcceptable(bytes, size, frames) || !Image_Decode(bytes, size, false, &width, &height, &pixels) ||
        !pixels)
        return false;
    const bool loaded = frames <= width && sprite.LoadFromPixels(pixels, width, height, frames, collisionKind,
                                                                 removeBackground, smooth, xOrigin, yOrigin);
    MemoryManager::Free(pixels);
    return loaded;
}

// What a download of sprite_add or sprite_replace fills when it completes.
struct DownloadRecord {
    int32_t sprite, frames, xOrigin, yOrigin;
    int32_t collisionKind;
    bool removeBackground, smooth;
};

// Main thread, when the download ended: the sprite is filled from the body
// when the answer was 200 with bytes and the sprite is still there, and the
// "Image Loaded" event reports the outcome either way.
int32_t SpriteURLLoaded(HTTP_REQ_CONTEXT* context, void* user, int32_t* mapIndex) {
    const auto* record = static_cast<const DownloadRecord*>(user);
    const int32_t size = context->dataSize;
    const AsyncMapEntry entries[] = {
        {"filename", 0, context->url ? context->url : ""},
        {"id", double(record->sprite), nullptr},
        {"http_status", double(context->httpStatus), nullptr},
        {"status", size > 0 ? 0.0 : -1.0, nullptr},
    };
    *mapIndex = g_AsyncMapServices.create(entries, 4);
    CSprite* sprite = Sprite_Get(record->sprite);
    if (context->httpStatus == 200 && size > 0 && context->data && sprite) {
        if (!LoadBytes(*sprite, context->data, size, record->frames, record->collisionKind, record->removeBackground,
                       record->smooth, record->xOrigin, record->yOrigin))
            g_pDebugConsole->Output("Failed to decode data in Sprite_Add %s\n", context->url ? context->url : "");
        // Loading clears the sprite; it keeps its place and name.
        sprite->m_index = record->sprite;
        sprite->m_pName = Sprite_Get_Name(record->sprite);
        Sprite_RefreshInstanceBBoxes(record->sprite);
    }
    return kImageLoadedEvent;
}

void FreeDownloadRecord(HTTP_REQ_CONTEXT* context) {
    delete static_cast<DownloadRecord*>(context->userData);
    context->userData = nullptr;
}

// A download a native extension starts itself: a new empty sprite and the
// record its answer fills. Flags: bit 0 precise collisions, bit 1 remove the
// background, bit 2 smooth.
void* NewExtensionDownload(int32_t* index, int32_t xOrigin, int32_t yOrigin, int32_t frames, int32_t flags) {
    const int32_t sprite = Sprite_AddEmpty();
    if (index) *index = sprite;
    if (sprite < 0) return nullptr;
    return new DownloadRecord{sprite,        frames,        xOrigin, yOrigin, flags & 1,
                              (flags & 2) != 0, (flags & 4) != 0};
}

void StartDownload(const char* url, int32_t index, int32_t frames, int32_t collisionKind, bool removeBackground,
                   bool smooth, int32_t xOrigin, int32_t yOrigin) {
    g_HttpUsed = true;
    auto* record = new DownloadRecord{index, frames, xOrigin, yOrigin, collisionKind, removeBackground, smooth};
    if (Http_Get(url, SpriteURLLoaded, FreeDownloadRecord, record) < 0) delete record;
}

// A vector sprite file: the extension after the last "." is ".qvs", in any case.
bool IsVectorFile(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot && strcasecmp(dot, ".qvs") == 0;
}

bool IsSkeletonFile(const char* name) {
    const size_t length = std::strlen(name);
    return length > 4 && strcasecmp(name + length - 5, ".json") == 0;
}

// A skeleton's JSON with its atlas beside it: the sprite becomes a skeleton
// sprite sized from its attachments.
bool LoadSkeleton(CSprite& sprite, const char* name, int32_t xOrigin, int32_t yOrigin) {
    auto skeleton = std::make_unique<CSkeletonSprite>();
    if (!skeleton->LoadFromFile(name, -1) || !skeleton->IsValid()) return false;
    const int32_t index = sprite.m_index;
    const char* spriteName = sprite.m_pName;
    sprite.Clear();
    sprite.m_index = index;
    sprite.m_pName = spriteName;
    sprite.m_xOrigin = xOrigin;
    sprite.m_yOrigin = yOrigin;
    sprite.SetSkeleton(std::move(skeleton));
    CSkeletonInstance measure(sprite.Skeleton());
    int32_t width = 0, height = 0;
    if (sprite.ComputeSkeletonSize(&measure, width, height)) sprite.m_width = width, sprite.m_height = height;
    return true;
}

bool LoadFile(CSprite& sprite, const char* name, Where where, int32_t frames, int32_t collisionKind,
              bool removeBackground, bool smooth, int32_t xOrigin, int32_t yOrigin) {
    if (IsSkeletonFile(name) && LoadSkeleton(sprite, name, xOrigin, yOrigin)) return true;
    int32_t size = 0;
    uint8_t* bytes = ReadLocal(name, where, size);
    if (!bytes) return false;
    const bool loaded =
        IsVectorFile(name)
            ? sprite.LoadVectorFileBytes(bytes, size_t(size), xOrigin, yOrigin)
            : LoadBytes(sprite, bytes, size, frames, collisionKind, removeBackground, smooth, xOrigin, yOrigin);
    MemoryManager::Free(bytes);
    return loaded;
}

void PostImageLoaded(const char* name, int32_t id, int32_t httpStatus, int32_t status) {
    const AsyncMapEntry entries[] = {
        {"filename", 0, name},
        {"id", double(id), nullptr},
        {"http_status", double(httpStatus), nullptr},
        {"status", double(status), nullptr},
    };
    Async_PostEvent(g_AsyncMapServices.create(entries, 4), kImageLoadedEvent);
}

// What a decode worker hands back, shared by the request and the worker so
// that either may go first.
struct DecodeOutcome {
    std::mutex lock;
    bool done = false;
    uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    uint8_t* bytes = nullptr;  // the encoded image, kept until the worker is done
    ~DecodeOutcome() {
        if (pixels) MemoryManager::Free(pixels);
        if (bytes) MemoryManager::Free(bytes);
    }
};

void Decoded(uint8_t* pixels, int32_t width, int32_t height, void* user, int32_t) {
    auto* holder = static_cast<std::shared_ptr<DecodeOutcome>*>(user);
    {
        std::lock_guard<std::mutex> guard((*holder)->lock);
        (*holder)->pixels = pixels;
        (*holder)->width = width;
        (*holder)->height = height;
        (*holder)->done = true;
    }
    delete holder;
}

class SpriteLoadRequest final : public HTTP_REQ_CONTEXT {
public:
    SpriteLoadRequest(const char* name, int32_t sprite, int32_t frames, int32_t xOrigin, int32_t yOrigin)
        : HTTP_REQ_CONTEXT(name, 0, Process, nullptr, nullptr, true),
          m_name(name), m_sprite(sprite), m_frames(frames < 1 ? 1 : frames), m_xOrigin(xOrigin),
          m_yOrigin(yOrigin), m_outcome(std::make_shared<DecodeOutcome>()) {
        poll = Poll;
        httpStatus = 0;
    }

    bool Start(uint8_t* bytes, int32_t size) {
        m_outcome->bytes = bytes;
        if (!ImageSizeAcceptable(bytes, size, m_frames)) return false;
        auto* holder = new std::shared_ptr<DecodeOutcome>(m_outcome);
        bool started = false;
        switch (Image_Kind(bytes, size)) {
            case IMAGE_PNG: started = PNG_DecodeAsync(bytes, size, Decoded, holder, -1, false); break;
            case IMAGE_GIF: started = GIF_DecodeAsync(bytes, size, Decoded, holder, -1, 0); break;
            case IMAGE_JPEG: started = JPEG_DecodeAsync(bytes, size, Decoded, holder, -1, 0); break;
            default: break;
        }
        if (!started) delete holder;
        return started;
    }

    void Cancel() { m_cancelled = true; }
    int32_t Sprite() const { return m_sprite; }
    // A skeleton read at once: the request only raises its event, with the
    // outcome of the load.
    void Loaded(bool skeletonLoaded) {
        std::lock_guard<std::mutex> guard(m_outcome->lock);
        m_skeleton = true;
        m_skeletonLoaded = skeletonLoaded;
        m_outcome->done = true;
    }

private:
    // Main thread: once the worker is done, the sprite is filled (when it is
    // still there and wanted) and the request is ready to raise its event.
    static void Poll(HTTP_REQ_CONTEXT* context) {
        auto* self = static_cast<SpriteLoadRequest*>(context);
        if (self->status == HTTP_STATE_DONE) return;
        std::lock_guard<std::mutex> guard(self->m_outcome->lock);
        if (!self->m_outcome->done && !self->m_failed) return;
        CSprite* sprite = Sprite_Get(self->m_sprite);
        if (self->m_cancelled) self->m_status = -2;
        else if (!sprite) self->m_status = -3;
        else if (self->m_skeleton) self->m_status = self->m_skeletonLoaded ? 0 : -5;
        else if (self->m_failed || !self->m_outcome->pixels) self->m_status = -5;
        else if (self->m_outcome->width < self->m_frames ||
                 !sprite->LoadFromPixels(self->m_outcome->pixels, self->m_outcome->width, self->m_outcome->height,
                                         self->m_frames, 0, false, false, self->m_xOrigin, self->m_yOrigin))
            self->m_status = -6;
        else self->m_status = 0;
        self->status = HTTP_STATE_DONE;
    }

    static int32_t Process(HTTP_REQ_CONTEXT* context, void*, int32_t* mapIndex) {
        auto* self = static_cast<SpriteLoadRequest*>(context);
        const AsyncMapEntry entries[] = {
            {"filename", 0, self->m_name.c_str()},
            {"id", double(self->m_sprite), nullptr},
            {"http_status", double(self->httpStatus), nullptr},
            {"status", double(self->m_status), nullptr},
        };
        *mapIndex = g_AsyncMapServices.create(entries, 4);
        return kImageLoadedEvent;
    }

public:
    bool m_failed = false;

private:
    std::string m_name;
    int32_t m_sprite, m_frames, m_xOrigin, m_yOrigin;
    std::shared_ptr<DecodeOutcome> m_outcome;
    bool m_cancelled = false;
    bool m_skeleton = false, m_skeletonLoaded = false;
    int32_t m_status = 0;
};

}  // namespace

int32_t Sprite_Add(const char* name, int32_t frames, int32_t collisionKind, bool removeBackground, bool smooth,
                   int32_t xOrigin, int32_t yOrigin) {
    if (!name) return -1;
    if (IsUrl(name)) {
        // The sprite exists, empty, from now on; its frames arrive with the download.
        const int32_t index = Sprite_NewSlot();
        StartDownload(name, index, frames, collisionKind, removeBackground, smooth, xOrigin, yOrigin);
        Sprite_EnterName(index);
        return index;
    }
    const Where where = Resolve(name);
    if (where == Where::Nowhere) return -1;
    const int32_t index = Sprite_NewSlot();
    if (!LoadFile(*Sprite_Get(index), name, where, frames, collisionKind, removeBackground, smooth, xOrigin,
                  yOrigin)) {
        Sprite_GiveUpSlot(index);
        return -1;
    }
    Sprite_EnterName(index);
    return index;
}

bool Sprite_Replace(int32_t index, const char* name, int32_t frames, int32_t collisionKind, bool removeBackground,
                    bool smooth, int32_t xOrigin, int32_t yOrigin) {
    if (!name || index < 0 || index >= Sprite_TableSize()) return false;
    if (IsUrl(name)) {
        // The download runs; the answer is false all the same.
        if (CSprite* sprite = Sprite_EnsureSlot(index)) {
            sprite->Clear();
            sprite->m_index = index;
            sprite->m_pName = Sprite_Get_Name(index);
            StartDownload(name, index, frames, collisionKind, removeBackground, smooth, xOrigin, yOrigin);
        }
        return false;
    }
    const Where where = Resolve(name);
    if (where == Where::Nowhere) return false;
    CSprite* sprite = Sprite_EnsureSlot(index);
    if (!sprite) return false;
    Sprite_CancelLoadsOf(index);
    return LoadFile(*sprite, name, where, frames, collisionKind, removeBackground, smooth, xOrigin, yOrigin);
}

namespace {

// Options of a web request: the sprite's origin; the third stays 0, as only
// a skeleton's extra files would need the loader's own decode stage.
int32_t StartWebLoad(const char* url, int32_t index, int32_t frames, int32_t xOrigin, int32_t yOrigin) {
    std::erase_if(g_webRequests, [](int32_t id) {
        return TextureLoadManager::FindImageRequestState(id) == TextureLoadManager::ImageRequestState::Finished;
    });
    const int32_t id = TextureLoadManager::AddImageRequest(url, index, frames, xOrigin, yOrigin, 0);
    g_webRequests.push_back(id);
    // A download that cannot start ends the request as a failed load (status -4).
    if (!TextureLoadManager::StartImageLoad(id)) TextureLoadManager::SupplyImageData(id, nullptr, 0, 0);
    return id;
}

bool SpriteExists(int32_t index) {
    return Sprite_Get(index) != nullptr;
}

bool AcceptImage(const uint8_t* data, int32_t length, int32_t frames) {
    return ImageSizeAcceptable(data, length, frames);
}

// Main thread, under the loader's lock: the decoded image becomes the sprite's frames.
bool CompleteImageRequest(TextureLoadManager::ImageRequest* request) {
    CSprite* sprite = Sprite_Get(request->sprite);
    if (!sprite || !request->pixels) return false;
    if (request->width > SPRITE_IMAGE_SIDE_MAX || request->height > SPRITE_IMAGE_SIDE_MAX ||
        int64_t(request->width) * request->height > SPRITE_IMAGE_PIXELS_MAX)
        return false;
    if (!sprite->LoadFromPixels(request->pixels, request->width, request->height, request->frameCount, 0, false,
                                false, request->options[0], request->options[1]))
        return false;
    Sprite_RefreshInstanceBBoxes(request->sprite);
    return true;
}

}  // namespace

void Sprite_InstallImageRequests() {
    g_ImageRequestServices.spriteExists = SpriteExists;
    g_ImageRequestServices.accept = AcceptImage;
    g_ImageRequestServices.complete = CompleteImageRequest;
}

int32_t Sprite_AddExt(const char* name, int32_t frames, int32_t xOrigin, int32_t yOrigin, bool) {
    if (!name) return -1;
    if (IsUrl(name)) {
        // The sprite exists, empty, from now on; the loader fills it when the image has arrived.
        const int32_t index = Sprite_NewSlot();
        StartWebLoad(name, index, frames, xOrigin, yOrigin);
        Sprite_EnterName(index);
        return index;
    }
    const Where where = Resolve(name);
    if (where == Where::Nowhere) {
        PostImageLoaded(name, -1, 0, -3);
        return -1;
    }
    if (IsSkeletonFile(name)) {
        // A skeleton's texts and pages are read at once; its "Image Loaded"
        // event comes as an image's does, with the outcome.
        const int32_t index = Sprite_NewSlot();
        const bool loaded = LoadSkeleton(*Sprite_Get(index), name, xOrigin, yOrigin);
        {
            AsyncRequestLock lock;
            auto* request = new SpriteLoadRequest(name, index, frames, xOrigin, yOrigin);
            request->Loaded(loaded);
        }
        Sprite_EnterName(index);
        return index;
    }
    int32_t size = 0;
    uint8_t* bytes = ReadLocal(name, where, size);
    if (!bytes) {
        PostImageLoaded(name, -1, 0, -4);
        return -1;
    }
    const int32_t index = Sprite_NewSlot();
    {
        AsyncRequestLock lock;
        auto* request = new SpriteLoadRequest(name, index, frames, xOrigin, yOrigin);
        // Undecodable bytes end the request with status -5 at the next pass.
        if (!request->Start(bytes, size)) request->m_failed = true;
    }
    Sprite_EnterName(index);
    return index;
}

SpriteDownloadHooks Sprite_DownloadHooks() { return {NewExtensionDownload, SpriteURLLoaded, FreeDownloadRecord}; }

void Sprite_CancelLoadsOf(int32_t index) {
    TextureLoadManager::MarkSpriteDeleted(index);
    AsyncRequestLock lock;
    for (HTTP_REQ_CONTEXT* context = AsyncRequestList; context; context = context->next)
        if (auto* request = dynamic_cast<SpriteLoadRequest*>(context); request && request->Sprite() == index)
            request->Cancel();
}

void Sprite_ResetLoads() {
    for (int32_t id : g_webRequests) TextureLoadManager::CancelImageRequest(id);
    g_webRequests.clear();
    AsyncRequestLock lock;
    for (HTTP_REQ_CONTEXT* context = AsyncRequestList; context;) {
        HTTP_REQ_CONTEXT* next = context->next;
        if (dynamic_cast<SpriteLoadRequest*>(context)) Http_UnlinkAndDelete(context);
        context = next;
    }
}
