// Texture and group requests and their state machines (the states are
// named in texture_loader.h).
#include "runtime/gfx/texture_loader.h"

#include "runtime/gfx/image_request.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <list>
#include <string>

#include "runtime/core/job_manager.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/mutex.h"
#include "runtime/gfx/image_decode.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_group.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/io/load_save.h"
#include "runtime/script/console_log.h"

namespace TextureLoadManager {

// Brings texture pages from files to the GPU, one at a time or a group at once. EnsureLoaded and
// LoadGroup make a request that either runs to its end inside the call or joins a list that Update
// walks, one step per page request and pass. Jobs carry a request's id, not its pointer, and leave
// their result in the request for a later Update to act on. A group request loads nothing itself:
// it starts page requests, then watches the group's status flags, which ending page requests
// refresh. Init must run first, to hook the loader into the texture services.
bool g_OnDemand = true;
bool g_Asynchronous = true;
bool g_Debug = false;
int32_t g_LoadingSprite = -1;

}  // namespace TextureLoadManager

namespace {

using TextureLoadManager::GroupRequestState;
using TextureLoadManager::TextureRequestState;

// One page's load. Deleting a request does not free data or pixels; FreeData does that.
struct TextureRequest {
    int32_t id = 0;
    int32_t texture = -1;
    // Has two effects: a queued request gets its bytes decoded on a worker, and once the native
    // exists the GPU is asked to prepare it.
    bool prefetch = false;
    std::string fileName;
    // Encoded bytes, owned by the request until MakeNative hands them to the native and nulls this
    // pointer.
    uint8_t* data = nullptr;
    int32_t length = 0;
    uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    // Only the sign is used: below 0, Step skips the worker's decode.
    int32_t decoderKind = -1;
    std::atomic<TextureRequestState> state{TextureRequestState::New};
    // Only a mark, acted on at the next step. A request waiting for a worker therefore ends after
    // its completion has arrived, not at once.
    std::atomic<bool> cancel{false};
};

// Keeps no list of its page requests, since the group's status flags tell how they went. State and
// cancel are plain values because no worker touches them.
struct GroupRequest {
    int32_t id = 0;
    int32_t group = -1;
    bool prefetch = false;
    GroupRequestState state = GroupRequestState::New;
    bool cancel = false;
};

Mutex* g_lock = nullptr;
std::list<TextureRequest*> g_textureRequests;
std::list<GroupRequest*> g_groupRequests;
// Separate counters, so a texture request and a group request may carry the same id.
int32_t g_nextTextureId = 0, g_nextGroupId = 0;

// Ids stay at 0 or above, which leaves -1 free to mean "no request". After 2147483647 is handed
// out the counter restarts at 0 instead of overflowing.
int32_t NextId(int32_t& counter) {
    int32_t id = counter;
    counter = counter == INT32_MAX ? 0 : counter + 1;
    return id;
}

// Made on first use. Read and decode jobs are submitted only from Update, which takes the lock
// first, so their completions find the mutex already there.
Mutex& Lock() {
    if (!g_lock) g_lock = new Mutex("TextureLoadMutex");
    return *g_lock;
}

// A page file in the save area wins over the one beside the game data.
bool ReadBesideGame(const char* name, uint8_t** data, int32_t* length) {
    int64_t size = 0;
    char* memory = LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &size)
                                                 : LoadSave_ReadBundleFile(name, &size);
    if (!memory) return false;
    // Empty files are refused, and so are sizes the int32_t length could not hold. The buffer is
    // freed here because the caller gets no pointer to it on failure.
    if (size <= 0 || size >= INT32_MAX) {
        MemoryManager::Free(memory);
        return false;
    }
    *data = reinterpret_cast<uint8_t*>(memory);
    *length = int32_t(size);
    return true;
}

// RunRead calls this on a worker, while loads that are not queued call it on the calling thread,
// so a replacement must work on both.
TextureLoadManager::FileReader g_reader = ReadBesideGame;

// A borrowed native does not count, so such a page is still loaded and given a native of its own.
bool Resident(const GRTexture* record) {
    return record && record->native && !record->borrowed;
}

// A record that exists but is not in use is treated like a missing one, so a request for a freed
// texture ends as NoTexture.
GRTexture* RecordOf(const TextureRequest* request) {
    GRTexture* record = GR_Texture_Find(request->texture);
    return record && record->inUse ? record : nullptr;
}

TextureRequest* FindTexture(int32_t id) {
    for (auto* r : g_textureRequests)
        if (r->id == id) return r;
    return nullptr;
}

// With directory "tex", group "ui", index 3 and extension ".png" this gives "tex/ui_3.png";
// without a directory, "ui_3.png". The extension must bring its own dot. A page without a group is
// named by its page number, and names over 260 characters are cut.
std::string PageFileName(const GRTexture* record) {
    char name[261];
    const TextureGroup* group = TextureGroup_Get(record->group);
    const char* extension = group && group->extension ? group->extension : "";
    if (group && group->directory && group->directory[0])
        std::snprintf(name, sizeof name, "%s/%s_%d%s", group->directory, group->name, record->indexInGroup,
                      extension);
    else if (group)
        std::snprintf(name, sizeof name, "%s_%d%s", group->name, record->indexInGroup, extension);
    else
        std::snprintf(name, sizeof name, "texture_%d.qvtex", record->pageNumber);
    return name;
}

// Borrows the request's encoded bytes without copying them, so data must stay allocated while the
// request is in Decoding.
struct DecodeJob {
    int32_t id;
    const uint8_t* data;
    int32_t length;
};

// Takes ownership of pixels: they go to the request or, if no request has this id, are freed. Null
// pixels mean the decode failed.
void DecodeDone(int32_t id, uint8_t* pixels, int32_t width, int32_t height) {
    MutexScope scope(&Lock());
    TextureRequest* request = FindTexture(id);
    if (!request) {
        if (pixels) MemoryManager::Free(pixels);
        return;
    }
    request->pixels = pixels;
    request->width = width;
    request->height = height;
    // The state changes last, after the results it announces are stored.
    request->state.exchange(pixels ? TextureRequestState::Decoded : TextureRequestState::DecodeFailed);
}

void RunDecode(void* data) {
    auto* job = static_cast<DecodeJob*>(data);
    int32_t width = -1, height = -1;
    uint8_t* pixels = nullptr;
    if (!Image_Decode(job->data, job->length, true, &width, &height, &pixels)) pixels = nullptr;
    DecodeDone(job->id, pixels, width, height);
    delete job;
}

struct ReadJob {
    int32_t id;
    std::string name;
};

void RunRead(void* data) {
    auto* job = static_cast<ReadJob*>(data);
    uint8_t* bytes = nullptr;
    int32_t length = 0;
    // Read outside the lock, so a slow file does not hold up Update or the other list walks on the
    // main thread.
    bool ok = g_reader(job->name.c_str(), &bytes, &length);
    {
        MutexScope scope(&Lock());
        TextureRequest* request = FindTexture(job->id);
        if (request && ok) {
            request->data = bytes;
            request->length = length;
            // Only prefetch requests go on to a worker's decode; the others go straight to making
            // the native from the encoded bytes.
            request->state.exchange(request->prefetch ? TextureRequestState::Read
                                                      : TextureRequestState::Create);
        } else {
            if (ok) MemoryManager::Free(bytes);
            if (request) request->state.exchange(TextureRequestState::ReadFailed);
        }
    }
    delete job;
}

// Nulls both pointers, so a second call on the same request does nothing. EndedEarly may free the
// buffers and Update calls this again before the delete.
void FreeData(TextureRequest* request) {
    if (request->data) MemoryManager::Free(request->data);
    if (request->pixels) MemoryManager::Free(request->pixels);
    request->data = request->pixels = nullptr;
}

// Gives 1 to 4 for the formats a worker decodes and -1 for anything else, which is then left to
// CreateTextureFromImage.
int32_t DecoderKind(const uint8_t* data, int32_t length) {
    switch (Image_Kind(data, length)) {
        case IMAGE_PNG:
            return 1;
        case IMAGE_QOIF:
            return 2;
        case IMAGE_GIF:
            return 3;
        case IMAGE_JPEG:
            return 4;
        default:
            return -1;
    }
}

// Makes the native from the request's encoded data, which the native then owns.
bool MakeNative(TextureRequest* request, GRTexture* record) {
    // Used only in the log line: the first four bytes as one word, or 0 when there are fewer.
    uint32_t word = 0;
    if (request->length >= 4) std::memcpy(&word, request->data, 4);
    Log_Debug("Loaded texture - %s - %d(%08x)\n", request->fileName.c_str(), request->length, word);
    Graphics::TextureInfo info;
    NativeTexture* native = Graphics::CreateTextureFromImage(request->data, request->length, &info, false);
    if (!native) return false;
    // Ownership moves only after the native exists. On the failed path above, the request keeps
    // its bytes and Fail frees them; without the null below, FreeData would free memory the native
    // still uses.
    native->sourceOwned = true;
    request->data = nullptr;
    native->textureIndex = request->texture;
    record->native = native;
    record->width = int16_t(native->width);
    record->height = int16_t(native->height);
    record->nativeWidth = record->width;
    record->nativeHeight = record->height;
    // Size of one texel in texture coordinates: a width of 256 gives 0.00390625. A width of 0
    // gives 1 to avoid dividing by zero.
    record->texelWidth = native->width ? 1.0f / float(native->width) : 1.0f;
    record->texelHeight = native->height ? 1.0f / float(native->height) : 1.0f;
    record->borrowed = 0;
    return true;
}

// Marks the record too, so the failure outlives the request. Also used when the bytes were read
// but no native could be made from them.
void Fail(TextureRequest* request, GRTexture* record) {
    FreeData(request);
    if (record) record->loadError = -1;
    request->state = TextureRequestState::ReadFailed;
}

// Where a request goes once its texture is resident.
TextureRequestState AfterLoad(const TextureRequest* request) {
    return request->prefetch ? TextureRequestState::Prefetch : TextureRequestState::Loaded;
}

// Before each piece of work a request may have been cancelled, its texture
// freed, or the page loaded by another request; then it ends here, letting go
// of what it read. residentState is where a page loaded meanwhile leads.
bool EndedEarly(TextureRequest* request, GRTexture* record, TextureRequestState residentState) {
    // Tested before the missing record, so a request cancelled by UnloadGroup ends as Cancelled
    // even though its texture has been freed by then.
    if (request->cancel) {
        FreeData(request);
        request->state = TextureRequestState::Cancelled;
        return true;
    }
    if (!record) {
        request->state = TextureRequestState::NoTexture;
        return true;
    }
    // Going on would replace a native that is already in place, so the bytes read are dropped and
    // the existing native is kept.
    if (Resident(record)) {
        FreeData(request);
        request->state = residentState;
        return true;
    }
    return false;
}

// One pass; true when the request ended loaded.
bool Step(TextureRequest* request, bool queue, bool* finished) {
    // Looked up again on each pass, because the texture may have been freed while the request
    // waited.
    GRTexture* record = RecordOf(request);
    *finished = false;
    switch (request->state.load()) {
        case TextureRequestState::New:
            request->state = record ? TextureRequestState::Start : TextureRequestState::NoTexture;
            break;
        case TextureRequestState::Start:
            if (EndedEarly(request, record, AfterLoad(request))) break;
            request->fileName = PageFileName(record);
            // The state is set before the job is handed over, so the worker's completion is what
            // moves the request on. Without a job manager the file is read here, even for a queued
            // request.
            if (queue && g_pJobManager) {
                request->state = TextureRequestState::Reading;
                g_pJobManager->SubmitTask(RunRead, 0, new ReadJob{request->id, request->fileName}, -1,
                                          nullptr, 0, false);
                break;
            }
            if (g_reader(request->fileName.c_str(), &request->data, &request->length))
                request->state =
                    !queue || !request->prefetch ? TextureRequestState::Create : TextureRequestState::Read;
            else
                Fail(request, record);
            break;
        // Sets finished although the load is not over: it means only that this pass has no more to
        // do. Update looks at the state instead and keeps the request.
        case TextureRequestState::Reading:
        case TextureRequestState::Decoding:
            *finished = true;
            return false;  // waiting for a worker
        // Reached only by queued prefetch requests, since the other requests go from the read to
        // Create.
        case TextureRequestState::Read: {
            if (EndedEarly(request, record, AfterLoad(request))) break;
            if (!request->data) {
                Fail(request, record);
                break;
            }
            request->decoderKind = DecoderKind(request->data, request->length);
            if (request->decoderKind < 0 || !g_pJobManager) {
                request->state = TextureRequestState::Create;
                break;
            }
            request->state = TextureRequestState::Decoding;
            auto* job = new DecodeJob{request->id, request->data, request->length};
            // A negative result means the job was not taken, so it is deleted here and the page
            // falls back to Create, without decoded pixels.
            if (g_pJobManager->SubmitTask(RunDecode, 0, job, -1, nullptr, 0, false) < 0) {
                delete job;
                request->state = TextureRequestState::Create;
            }
            break;
        }
        case TextureRequestState::Create:
        case TextureRequestState::Decoded: {
            bool decoded = request->state == TextureRequestState::Decoded;
            // A decoded page that another request has loaded meanwhile goes straight to Loaded,
            // while an undecoded prefetch still passes through Prefetch.
            if (EndedEarly(request, record, decoded ? TextureRequestState::Loaded : AfterLoad(request)))
                break;
            if (!request->data || !MakeNative(request, record)) {
                Fail(request, record);
                break;
            }
            // The native is made from the encoded bytes first, then given the worker's pixels. The
            // upload leaves nothing to prefetch, so this path skips Prefetch.
            if (decoded && request->pixels) {
                Graphics::UploadTexture(record->native, request->pixels, request->width, request->height);
                MemoryManager::Free(request->pixels);
                request->pixels = nullptr;
                request->state = TextureRequestState::Loaded;
            } else {
                request->state = AfterLoad(request);
            }
            break;
        }
        case TextureRequestState::Prefetch:
            if (request->cancel) {
                request->state = TextureRequestState::Cancelled;
                break;
            }
            // Checked again because the texture may have been freed since the native was made in
            // an earlier pass.
            if (Resident(record)) Graphics::PrefetchTexture(record->native);
            request->state = TextureRequestState::Loaded;
            break;
        case TextureRequestState::Loaded:
        case TextureRequestState::Cancelled:
            // Refreshes the flags that a waiting group request reads. Without this the group would
            // not learn that its page has ended.
            if (record) TextureGroup_Update_Status(record->group);
            request->state = TextureRequestState::Finished;
            *finished = true;
            return record != nullptr;
        case TextureRequestState::NoTexture:
        case TextureRequestState::ReadFailed:
        case TextureRequestState::DecodeFailed:
        case TextureRequestState::Failed:
            if (record) TextureGroup_Update_Status(record->group);
            request->state = TextureRequestState::Finished;
            *finished = true;
            return false;
        default:
            *finished = true;
            return false;
    }
    return false;
}

// With queue set, the list takes ownership and no file is touched until the next Update. Otherwise
// the loop steps the request to its end, and the caller still owns it and must delete it.
bool ProcessTextureRequest(TextureRequest* request, bool queue) {
    bool finished = false, result = false;
    // A missing texture does not stop the request from being queued; Update then ends it by way of
    // NoTexture.
    if (request->state == TextureRequestState::New) {
        request->state = RecordOf(request) ? TextureRequestState::Start : TextureRequestState::NoTexture;
        if (queue) {
            MutexScope scope(&Lock());
            g_textureRequests.push_back(request);
            return false;
        }
    }
    do {
        result = Step(request, queue, &finished);
    } while (!queue && !finished);
    return result;
}

// Matches by texture index, so it also finds page requests that were made outside any group
// request.
bool PagesPending(const TextureGroup* group) {
    MutexScope scope(&Lock());
    for (auto* t : g_textureRequests)
        for (int32_t i = 0; i < group->textureCount; ++i)
            if (t->texture == group->textures[i]) return true;
    return false;
}

// Without queue, loops until the group has ended and returns the outcome. With queue, makes one
// transition per call and returns false unless that call ends a loaded or cancelled request.
bool ProcessGroupRequest(GroupRequest* request, bool queue) {
    TextureGroup* group = TextureGroup_Get(request->group);
    for (;;) {
        switch (request->state) {
            case GroupRequestState::New:
                if (!group) {
                    request->state = GroupRequestState::NoGroup;
                } else {
                    for (int32_t i = 0; i < group->textureCount; ++i) {
                        int32_t texture = group->textures[i];
                        // Slots that hold no valid texture index are passed over and get no
                        // request.
                        if (texture < 0 || texture >= GR_Texture_Count()) continue;
                        auto* t = new TextureRequest;
                        t->id = NextId(g_nextTextureId);
                        t->texture = texture;
                        t->prefetch = request->prefetch;
                        ProcessTextureRequest(t, queue);
                        // When queued, the page request belongs to the list and Update deletes it.
                        if (!queue) delete t;
                    }
                    request->state = GroupRequestState::Waiting;
                }
                if (queue) {
                    MutexScope scope(&Lock());
                    g_groupRequests.push_back(request);
                    return false;
                }
                break;
            case GroupRequestState::Waiting:
                // The order decides: cancelling wins over everything, and a failed page
                // (status[2]) wins over a loaded group (status[0]). A prefetch also needs
                // status[1]. When not queued, pages still on the list are driven by calling Update
                // from here until none is left.
                if (request->cancel)
                    request->state = GroupRequestState::Cancelled;
                else if (!group)
                    request->state = GroupRequestState::NoGroup;
                else if (group->status[2])
                    request->state = GroupRequestState::Failed;
                else if (group->status[0] && (!request->prefetch || group->status[1]))
                    request->state = GroupRequestState::Loaded;
                else if (queue)
                    return false;
                else if (PagesPending(group))
                    TextureLoadManager::Update();
                else  // nothing left that could load it: never wait forever
                    request->state = GroupRequestState::Failed;
                break;
            case GroupRequestState::Loaded:
            case GroupRequestState::Cancelled:
                request->state = GroupRequestState::Finished;
                return true;
            case GroupRequestState::NoGroup:
            case GroupRequestState::Failed:
                request->state = GroupRequestState::Finished;
                return false;
            default:
                return false;
        }
        if (queue) return false;
    }
}

}  // namespace

namespace TextureLoadManager {

Mutex& LoadLock() {
    return Lock();
}

// Fills in the callbacks through which the texture code reaches this loader, then installs the
// readers for the game data's chunks.
void Init() {
    Lock();
    TextureServices& textures = g_TextureServices;
    textures.ensureLoaded = TextureLoadManager_EnsureLoaded;
    textures.groupStatus = TextureGroup_Update_Status;
    // A freed page leaves its group not loaded.
    textures.groupUnloaded = [](int32_t group) {
        if (TextureGroup* g = TextureGroup_Get(group)) g->status[0] = g->status[1] = 0;
    };
    textures.groupName = [](int32_t group) {
        TextureGroup* g = TextureGroup_Get(group);
        return g ? g->name : "";
    };
    TextureLoadManager_InstallGameData();
}

void Shutdown() {
    // Held throughout, so no list walk or completion sees a half-emptied list.
    MutexScope scope(&Lock());
    for (auto* r : g_textureRequests) {
        FreeData(r);
        delete r;
    }
    for (auto* r : g_groupRequests) delete r;
    g_textureRequests.clear();
    g_groupRequests.clear();
    ShutdownImageRequests();
}

void SetFileReader(FileReader reader) {
    // Null restores the default reader.
    g_reader = reader ? reader : ReadBesideGame;
}

// A prefetch request also answers a plain query, as it does all a plain one would. A plain request
// does not answer a prefetch query.
int32_t FindGroupRequest(int32_t group, bool prefetch) {
    MutexScope scope(&Lock());
    for (auto* r : g_groupRequests)
        if (r->group == group && (!prefetch || r->prefetch)) return r->id;
    return -1;
}

bool GroupRequestExists(int32_t id) {
    MutexScope scope(&Lock());
    for (auto* r : g_groupRequests)
        if (r->id == id) return true;
    return false;
}

TextureRequestState FindTextureRequestState(int32_t id) {
    MutexScope scope(&Lock());
    TextureRequest* r = FindTexture(id);
    return r ? r->state.load() : TextureRequestState::None;
}

// Only sets marks; Update ends the requests later. With cascade, page requests for the group's
// textures are marked too, whoever made them.
void CancelGroupRequests(int32_t group, bool cascade) {
    MutexScope scope(&Lock());
    for (auto* r : g_groupRequests)
        if (r->group == group) r->cancel = true;
    TextureGroup* g = TextureGroup_Get(group);
    if (!cascade || !g) return;
    for (auto* t : g_textureRequests)
        for (int32_t i = 0; i < g->textureCount; ++i)
            if (t->texture == g->textures[i]) t->cancel = true;
}

// The reverse cascade: from one page up to the requests for the group it belongs to.
void CancelTextureRequests(int32_t texture, bool cascade) {
    MutexScope scope(&Lock());
    for (auto* t : g_textureRequests)
        if (t->texture == texture) t->cancel = true;
    GRTexture* record = GR_Texture_Find(texture);
    if (!cascade || !record) return;
    for (auto* r : g_groupRequests)
        if (r->group == record->group) r->cancel = true;
}

int32_t TextureRequestCount() {
    MutexScope scope(&Lock());
    return int32_t(g_textureRequests.size());
}

int32_t GroupRequestCount() {
    MutexScope scope(&Lock());
    return int32_t(g_groupRequests.size());
}

// Without a job manager a queued plain load takes three calls: Start to Create, Create to Loaded,
// Loaded to Finished. The same load as a prefetch takes five, passing through Read and Prefetch as
// well.
void Update() {
    MutexScope scope(&Lock());
    for (auto it = g_textureRequests.begin(); it != g_textureRequests.end();) {
        TextureRequest* r = *it;
        bool finished = false;
        if (r->state != TextureRequestState::Finished) Step(r, true, &finished);
        if (r->state == TextureRequestState::Finished) {
            it = g_textureRequests.erase(it);
            FreeData(r);
            delete r;
        } else {
            ++it;
        }
    }
    UpdateImageRequests();
    // Walked after the pages, so a group whose last page ended above can finish in the same call.
    for (auto it = g_groupRequests.begin(); it != g_groupRequests.end();) {
        GroupRequest* r = *it;
        if (r->state != GroupRequestState::Finished) ProcessGroupRequest(r, true);
        // The first call only reaches an ending state; this second one turns it into Finished, so
        // the request is removed now rather than a frame later.
        if (r->state == GroupRequestState::Loaded || r->state == GroupRequestState::Cancelled ||
            r->state == GroupRequestState::NoGroup || r->state == GroupRequestState::Failed)
            ProcessGroupRequest(r, true);
        if (r->state == GroupRequestState::Finished) {
            it = g_groupRequests.erase(it);
            delete r;
        } else {
            ++it;
        }
    }
}

// True only when a load that was not queued has ended well. False also covers a group already
// loaded, one already requested and one just queued, so it does not by itself mean failure.
bool LoadGroup(int32_t group, bool prefetch, bool queue) {
    TextureGroup* g = TextureGroup_Get(group);
    if (!g) {
        Log_Debug("TextureLoadManager::LoadGroup(): Texture group with index %d not found\n", group);
        return false;
    }
    // status[0] says the group is loaded, status[1] that it is prefetched too. A loaded group can
    // thus still be requested once more with prefetch.
    if (g->status[0] && (!prefetch || g->status[1])) return false;
    if (FindGroupRequest(group, prefetch) >= 0) return false;
    auto* request = new GroupRequest;
    request->id = NextId(g_nextGroupId);
    request->group = group;
    request->prefetch = prefetch;
    bool loaded = ProcessGroupRequest(request, queue);
    if (queue) return false;
    delete request;
    return loaded;
}

bool UnloadGroup(int32_t group) {
    TextureGroup* g = TextureGroup_Get(group);
    if (!g) {
        Log_Debug("TextureLoadManager::UnloadGroup(): Texture group with index %d not found\n", group);
        return false;
    }
    if (g->loadType == 0) {
        Log_Debug("TextureLoadManager::UnloadGroup(): Texture group %s is in WAD and can't be unloaded\n",
                  g->name);
        return false;
    }
    // Cancelled before the pages are freed, so requests under way do not bring them back.
    CancelGroupRequests(group, true);
    // Batched vertices may still use these textures, so they are drawn before the natives go.
    Graphics::Flush();
    for (int32_t i = 0; i < g->textureCount; ++i) {
        GRTexture* record = GR_Texture_Find(g->textures[i]);
        if (record && record->inUse) GR_Texture_Free(g->textures[i]);
    }
    TextureGroup_Update_Status(group);
    return true;
}

}  // namespace TextureLoadManager

// With report set, the answer is true even if the page is still loading or failed to load; without
// it, true means a group marked loaded or a resident page. A missing or unused record gives false
// either way.
bool TextureLoadManager_EnsureLoaded(int32_t index, bool report, bool force, bool sync, bool allowGroup) {
    GRTexture* record = GR_Texture_Find(index);
    if (!record || !record->inUse) return false;
    // Finds the record anew at each call, so the answer after a load reflects what that load did.
    auto resident = [&] { return Resident(GR_Texture_Find(index)); };
    // With on-demand loading off, only forced calls and pages of internal groups may start a load.
    if (!force && !record->internalGroup && !TextureLoadManager::g_OnDemand) return report || resident();
    bool queue = !sync && TextureLoadManager::g_Asynchronous;
    TextureGroup* group = TextureGroup_Get(record->group);
    // Groups of this load type are brought in whole, so the first page needed fetches its
    // neighbours too.
    if (allowGroup && group && group->loadType == 1) {
        if (group->status[0]) return true;
        if (TextureLoadManager::FindGroupRequest(record->group, true) >= 0) return report || resident();
        auto* request = new GroupRequest;
        request->id = NextId(g_nextGroupId);
        request->group = record->group;
        request->prefetch = true;
        ProcessGroupRequest(request, queue);
        if (!queue) delete request;
        return report || resident();
    }
    if (resident()) return true;
    {
        // The scope ends before ProcessTextureRequest, which takes the lock itself. Drawing the
        // same page again while it loads adds no second request.
        MutexScope scope(&Lock());
        for (auto* t : g_textureRequests)
            if (t->texture == index && t->prefetch) return report || resident();
    }
    auto* request = new TextureRequest;
    request->id = NextId(g_nextTextureId);
    request->texture = index;
    request->prefetch = true;
    ProcessTextureRequest(request, queue);
    // A queued request now belongs to the list and must not be touched here.
    if (!queue) {
        FreeData(request);
        delete request;
    }
    return report || resident();
}

const char* TextureGroup_Status_Text(int32_t group) {
    const TextureGroup* g = TextureGroup_Get(group);
    if (!g) return "Unknown";
    if (g->status[1]) return "Fetched";
    // A request changes the answer only for a group that is not loaded: "Loading" instead of
    // "Unloaded".
    if (TextureLoadManager::FindGroupRequest(group, false) >= 0) return g->status[0] ? "Loaded" : "Loading";
    return g->status[0] ? "Loaded" : "Unloaded";
}

void TextureGroup_Draw_Info(DebugTextDraw draw, DebugTextWidth width, int32_t lineHeight) {
    int32_t column = 200;
    // The status column starts past the widest name: 250 wide gives 270, so statuses are drawn at
    // x 280. Names of internal groups count here although they are not drawn.
    for (int32_t i = 0; i < TextureGroup_Count(); ++i)
        column = std::max(column, width(TextureGroup_Get(i)->name, 0x7FFFFFFF) + 20);
    draw(10, 100, "Texture Group Info");
    // With a line height of 16 the header is at 132 and the first group at 148.
    float y = float(100 + 2 * lineHeight);
    draw(10, y, "Name:");
    draw(float(column + 10), y, "Status:");
    for (int32_t i = 0; i < TextureGroup_Count(); ++i) {
        const TextureGroup* g = TextureGroup_Get(i);
        if (TextureGroup_IsInternal(g)) continue;
        y += float(lineHeight);
        draw(10, y, g->name);
        draw(float(column + 10), y, TextureGroup_Status_Text(i));
    }
}
