// The texture table: records, creation from pages, pixels and images, and
// the lookup that substitutes a stand-by image while a texture loads.
#include "runtime/gfx/texture.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "runtime/core/memory_manager.h"
#include "runtime/core/service_census.h"
#include "runtime/gfx/bitmap32.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/script/console_log.h"

TextureServices g_TextureServices;
// The comma expression exists to run the registration during static initialisation; the bool
// itself carries no information.
const bool g_textureServicesListed = (ServiceCensus_Add("TextureServices", g_TextureServices), true);

namespace {

// The position in the vector is the texture index. Records are held by pointer, so a GRTexture*
// stays valid when the table grows.
std::vector<GRTexture*> g_textures;
// Every record below this index is in use: a new index is looked for from
// here, and a record that leaves use lowers it. The lowest free index is
// still the one given, at a cost that does not grow with the table.
size_t g_firstFree = 0;
// Records may live for the whole run: the table frees them at the program's
// end, and is left empty, so a lookup made later finds nothing.
struct RecordOwner {
    // Declared after g_textures and therefore destroyed before it, while the vector still exists.
    // This path deletes records only; natives are released by GR_Texture_Free and
    // GR_Texture_Shutdown.
    ~RecordOwner() { GR_Texture_Free_Table(); }
} g_recordOwner;
bool g_surfaceDepth = true;

void ResetRecord(GRTexture* record) {
    *record = GRTexture{};
    // Group 0 counts as a real group, so "none" has to be -1. A pageNumber of -1 marks a run-time
    // texture, whose slot GR_Texture_Free may give back.
    record->group = -1;
    record->pageNumber = -1;
    record->internalGroup = 0;
}

// Marks a new index in use around a native and its sizes.
int32_t Adopt(NativeTexture* native, int32_t width, int32_t height, int32_t nativeWidth, int32_t nativeHeight) {
    int32_t index = GR_Texture_New_Index();
    GRTexture* record = g_textures[size_t(index)];
    record->inUse = 1;
    record->borrowed = 0;
    record->native = native;
    record->width = int16_t(width);
    record->height = int16_t(height);
    record->nativeWidth = int16_t(nativeWidth);
    record->nativeHeight = int16_t(nativeHeight);
    // Texel sizes come from the native, which can be larger than the image: a 100 pixel wide image
    // on a 128 wide native keeps width 100 and texelWidth 1/128. A zero native size falls back to
    // 1 instead of dividing by zero.
    record->texelWidth = nativeWidth ? 1.0f / float(nativeWidth) : 1.0f;
    record->texelHeight = nativeHeight ? 1.0f / float(nativeHeight) : 1.0f;
    if (native) native->textureIndex = index;
    return index;
}

// Registered page entries: slot i is handle GR_TPE_HANDLE_BASE + i; a
// forgotten entry leaves its slot null for good, so a stale handle never
// names a later entry.
std::vector<const TPE*> g_entryHandles;
std::unordered_map<const TPE*, size_t> g_entrySlots;

bool Resident(const GRTexture* record) { return record && record->native && !record->borrowed; }

// Borrows the native of a stand-by texture when that one is ready.
bool Borrow(GRTexture* record, int32_t standBy, bool report, bool force) {
    if (standBy < 0 || !GR_Texture_Ensure_Loaded(standBy, report, force, false, false)) return false;
    GRTexture* other = GR_Texture_Find(standBy);
    // The stand-by must own its native, so a borrowed one is never lent on. Only the pointer is
    // shared: ownership stays with the stand-by, which is why the freeing code skips borrowed
    // natives.
    if (!Resident(other)) return false;
    record->native = other->native;
    record->borrowed = 1;
    return true;
}

}  // namespace

int32_t g_TextureDebugLevel = 0;

void GR_Texture_NoteResidency(int32_t index, int32_t width, int32_t height, bool resident) {
    if (g_TextureDebugLevel != 0 && index != -1) {
        GRTexture* record = GR_Texture_Find(index);
        if (record && record->group >= 0) {
            const char* group = g_TextureServices.groupName(record->group);
            Log_Runner(resident ? "Texture unpacked - Group: \"%s\", Texture ID: %d, Width: %d, Height %d\n"
                                : "Texture flushed - Group: \"%s\", Texture ID: %d, Width: %d, Height %d\n",
                       group ? group : "", index, width, height);
        } else if (g_TextureDebugLevel > 1) {
            // Also reached for an index that has no record, not just for a texture outside any
            // group.
            Log_Runner(resident ? "Texture unpacked - Group: None, Texture ID: %d, Width: %d, Height %d\n"
                                : "Texture flushed - Group: None, Texture ID: %d, Width: %d, Height %d\n",
                       index, width, height);
        }
    }
    // Runs at every debug level; an index of -1 finds no record and is ignored.
    GR_Texture_UpdateGroupStatus(index);
}

// Starts no load and ignores the flags, which are there to match the ensureLoaded signature.
bool GR_Texture_ReadyWhenResident(int32_t index, bool, bool, bool, bool) {
    return Resident(GR_Texture_Find(index));
}

bool GR_Texture_Ensure_Loaded(int32_t index, bool report, bool force, bool sync, bool allowGroup) {
    return g_TextureServices.ensureLoaded(index, report, force, sync, allowGroup);
}

void GR_Texture_Set_Surface_Depth(bool on) { g_surfaceDepth = on; }
int32_t GR_Texture_Count() { return int32_t(g_textures.size()); }

// Returns a reset record that is not yet marked in use. The caller must set inUse before asking
// again, or the next call returns the same index.
int32_t GR_Texture_New_Index() {
    for (size_t i = g_firstFree; i < g_textures.size(); ++i)
        if (!g_textures[i]->inUse) {
            g_firstFree = i;
            ResetRecord(g_textures[i]);
            return int32_t(i);
        }
    // Set before the push, so it names the new record, which is still free until its caller claims
    // it.
    g_firstFree = g_textures.size();
    auto* record = new GRTexture;
    ResetRecord(record);
    g_textures.push_back(record);
    return int32_t(g_textures.size() - 1);
}

// Never loads anything. Null for a negative index, one past the table, or a slot not in use.
GRTexture* GR_Texture_Find(int32_t index) {
    if (index < 0 || size_t(index) >= g_textures.size() || !g_textures[size_t(index)]->inUse) return nullptr;
    return g_textures[size_t(index)];
}

// May return a record showing another texture's image, so callers that need this texture's own
// pixels must check borrowed. Null means that neither the texture nor a stand-by could be had,
// even though the record may exist.
GRTexture* GR_Texture_Get(int32_t index, bool report, bool force, bool sync, bool allowGroup) {
    GRTexture* record = GR_Texture_Find(index);
    if (!record) return nullptr;
    if (GR_Texture_Ensure_Loaded(index, report, force, sync, allowGroup)) return record;
    // A native of its own is still usable although the loader said no. Returning here also keeps
    // Borrow from overwriting an owned native, which would then never be freed.
    if (Resident(record)) {
        Log_Debug("State error for texture %d\n", index);
        return record;
    }
    if (Borrow(record, g_TextureServices.loadingTexture(), true, true)) return record;
    if (Borrow(record, g_TextureServices.fallbackTexture(), false, true)) return record;
    return nullptr;
}

NativeTexture* GR_Texture_Get_Native(int32_t index) {
    GRTexture* record = GR_Texture_Get(index, false, false, false, true);
    return record && !record->borrowed ? record->native : nullptr;
}

// The share of the native's width that the image covers, not a pixel count: 100 pixels on a 128
// wide native give 0.78125. An index that cannot be resolved gives 1.
float GR_Texture_Get_Width(int32_t index) {
    GRTexture* record = GR_Texture_Find(index) ? GR_Texture_Get(index, true, false, false, true) : nullptr;
    return record ? float(record->width) * record->texelWidth : 1.0f;
}

float GR_Texture_Get_Height(int32_t index) {
    GRTexture* record = GR_Texture_Find(index) ? GR_Texture_Get(index, true, false, false, true) : nullptr;
    return record ? float(record->height) * record->texelHeight : 1.0f;
}

float GR_Texture_Get_Width_TPE(const TPE* tpe) { return tpe ? GR_Texture_Get_Width(tpe->texture) : 1.0f; }
float GR_Texture_Get_Height_TPE(const TPE* tpe) { return tpe ? GR_Texture_Get_Height(tpe->texture) : 1.0f; }

void GR_Texture_Free(int32_t index) {
    GRTexture* record = GR_Texture_Find(index);
    if (!record) return;
    // A borrowed native belongs to the stand-by texture and is only dropped here.
    if (record->native && !record->borrowed) Graphics::FreeTexture(record->native);
    record->native = nullptr;
    record->borrowed = 0;
    if (record->group >= 0) g_TextureServices.groupUnloaded(record->group);
    // A texture with a page number keeps its slot, so its index stays taken and can be loaded
    // again. Others give the slot back, and the search start drops to it: freeing 3 while
    // g_firstFree is 7 makes it 3.
    if (record->pageNumber == -1) {
        record->inUse = 0;
        g_firstFree = std::min(g_firstFree, size_t(index));
    }
}

void GR_Texture_UpdateGroupStatus(int32_t index) {
    GRTexture* record = GR_Texture_Find(index);
    if (record && record->group >= 0) g_TextureServices.groupStatus(record->group);
}

void GR_Texture_Preload(int32_t index) {
    if (GR_Texture_Ensure_Loaded(index, false, false, false, true))
        GR_Texture_Get(index, false, true, false, true);  // the platform's preload hook does nothing here
}

// The priority is ignored; what remains is the lookup, which may trigger a load or borrow a
// stand-by.
void GR_Texture_Set_Priority(int32_t index, int32_t) { GR_Texture_Get(index, false, false, false, true); }

bool GR_Surface_Format_Supported(int32_t format) { return Graphics::IsFormatSupported(format); }

void GR_Texture_Free_Table() {
    for (GRTexture* record : g_textures) delete record;
    g_textures.clear();
    g_textures.shrink_to_fit();
    g_firstFree = 0;
}

void GR_Texture_Shutdown() {
    for (GRTexture* record : g_textures) {
        // Skipping borrowed natives matters here: the stand-by's own record is in this table too,
        // and its native would be freed twice.
        if (record->native && !record->borrowed) Graphics::FreeTexture(record->native);
        record->native = nullptr;
        if (record->group >= 0) g_TextureServices.groupUnloaded(record->group);
        if (record->pageNumber == -1) record->inUse = 0;
    }
    // Must follow the loop, because deleting the records loses the last pointers to their natives.
    GR_Texture_Free_Table();
    g_TextureServices.freeSurfaces();
}

int32_t GR_Texture_Create(int32_t width, int32_t height, bool renderTarget, int32_t format) {
    // A render target gets the extra 0x4 bit only while surface depth is on; the switch affects
    // later creations, not existing targets.
    uint32_t flags = renderTarget ? (g_surfaceDepth ? 0x6u : 0x2u) : 0u;
    NativeTexture* native = Graphics::CreateTexture(width, height, 0, flags, format);
    return Adopt(native, width, height, native->width, native->height);
}

// The size alone decides how data is read: an exact match with the raw pixel size means raw
// pixels, so 64 by 64 at 4 bytes needs 16384. Any other size is decoded as an image file. The
// product is taken in 64 bits so that large sides cannot wrap.
int32_t GR_Texture_Create_From_Data(int32_t width, int32_t height, const uint8_t* data, int32_t size, int32_t format) {
    NativeTexture* native;
    if (int64_t(size) == int64_t(width) * height * Graphics_BytesPerPixel(format))
        native = Graphics::CreateTextureFromRaw(data, size, width, height, nullptr, format);
    else
        native = Graphics::CreateTextureFromImage(data, size, nullptr, true);
    // Checked before Adopt, so a failure uses up no index.
    if (!native) return -1;
    return Adopt(native, width, height, native->width, native->height);
}

int32_t GR_Texture_Create_From_Image(const uint8_t* data, int32_t size) {
    Graphics::TextureInfo info;
    NativeTexture* native = Graphics::CreateTextureFromImage(data, size, &info, false);
    if (!native) return -1;
    return Adopt(native, info.width, info.height, info.width, info.height);
}

int32_t GR_Texture_Create_From_Alpha(int32_t width, int32_t height, const uint8_t* alpha) {
    if (width <= 0 || height <= 0 || !alpha) return -1;
    size_t count = size_t(width) * height;
    auto* pixels = static_cast<uint32_t*>(MemoryManager::Alloc(count * 4, __FILE__, __LINE__, false));
    // White with the given coverage as alpha: 128 becomes 0x80FFFFFF.
    for (size_t i = 0; i < count; ++i) pixels[i] = uint32_t(alpha[i]) << 24 | 0xFFFFFFu;
    NativeTexture* native = Graphics::CreateTexture(width, height, 0, 0, SURFACE_RGBA8UNORM);
    int32_t index = Adopt(native, width, height, native->width, native->height);
    GRTexture* record = GR_Texture_Get(index, false, true, true, true);
    bool ok = record && record->native &&
              Graphics::CopySurface(record->native, width, height, reinterpret_cast<const uint8_t*>(pixels),
                                    int32_t(count * 4), SURFACE_RGBA8UNORM);
    // Freed before the result is tested, so both outcomes release the buffer.
    MemoryManager::Free(pixels);
    if (!ok) {
        // Releases the native and the slot together, since a new record has no page number.
        GR_Texture_Free(index);
        return -1;
    }
    return index;
}

// The table takes the native over: freeing the texture frees it.
int32_t GR_Texture_Create_From_Native(NativeTexture* native, int32_t width, int32_t height) {
    return Adopt(native, width, height, width, height);
}

int32_t GR_Texture_Create_From_Page(const uint8_t* data, int32_t size, bool scalable) {
    if (data && size > 0) {
        Graphics::TextureInfo info;
        NativeTexture* native = Graphics::CreateTextureFromImage(data, size, &info, scalable);
        if (native) return Adopt(native, info.width, info.height, info.width, info.height);
    }
    // A page that cannot be decoded still gets an index, as a 1 by 1 record without a native, so
    // this function never returns -1.
    return Adopt(nullptr, 1, 1, 1, 1);
}

int32_t GR_Texture_Create_From_Bitmap(const CBitmap32* bitmap) {
    if (!bitmap || !bitmap->valid || bitmap->width <= 0 || bitmap->height <= 0 || !bitmap->data.pixels) return -1;
    // Bitmap words hold blue in their lowest byte; textures take red first.
    size_t count = size_t(bitmap->width) * size_t(bitmap->height);
    std::vector<uint8_t> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
        // For example, 0x80FF4020 is written as the bytes FF, 40, 20, 80.
        uint32_t word = bitmap->data.pixels[i];
        rgba[4 * i] = uint8_t(word >> 16);
        rgba[4 * i + 1] = uint8_t(word >> 8);
        rgba[4 * i + 2] = uint8_t(word);
        rgba[4 * i + 3] = uint8_t(word >> 24);
    }
    return GR_Texture_Create_From_Data(bitmap->width, bitmap->height, rgba.data(), int32_t(rgba.size()),
                                       SURFACE_RGBA8UNORM);
}

// The first entry registered gets 2^32, the next 2^32 + 1. Asking again finds the slot in the map
// and adds nothing.
int64_t GR_TPE_Handle(const TPE* tpe) {
    if (!tpe) return -1;
    auto found = g_entrySlots.find(tpe);
    if (found != g_entrySlots.end()) return GR_TPE_HANDLE_BASE + int64_t(found->second);
    g_entryHandles.push_back(tpe);
    g_entrySlots.emplace(tpe, g_entryHandles.size() - 1);
    return GR_TPE_HANDLE_BASE + int64_t(g_entryHandles.size() - 1);
}

const TPE* GR_TPE_FromHandle(int64_t handle) {
    // The lower bound is tested first, so the subtraction cannot overflow for a very negative
    // handle.
    if (handle < GR_TPE_HANDLE_BASE || handle - GR_TPE_HANDLE_BASE >= int64_t(g_entryHandles.size())) return nullptr;
    return g_entryHandles[size_t(handle - GR_TPE_HANDLE_BASE)];
}

void GR_TPE_Forget(const TPE* tpe) {
    auto found = g_entrySlots.find(tpe);
    if (found == g_entrySlots.end()) return;
    g_entryHandles[found->second] = nullptr;
    // Without this, a later entry allocated at the same address would be found in the map and
    // given the stale handle.
    g_entrySlots.erase(found);
}

int32_t GR_Texture_ResolveHandle(int64_t handle, const TPE** entry) {
    // Cleared first, so a caller sees null both on failure and when the handle is a plain texture
    // index.
    if (entry) *entry = nullptr;
    // Plain indices and entry handles cannot collide, as entries start at 2^32. A number between
    // the table's end and that base falls through and resolves to -1.
    if (handle >= 0 && handle < int64_t(g_textures.size()))
        return GR_Texture_Find(int32_t(handle)) ? int32_t(handle) : -1;
    const TPE* tpe = GR_TPE_FromHandle(handle);
    if (!tpe || !GR_Texture_Find(tpe->texture)) return -1;
    if (entry) *entry = tpe;
    return tpe->texture;
}

bool GR_TPE_UVs(const TPE* tpe, double out[8]) {
    static const double kDefault[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    const GRTexture* page = tpe ? GR_Texture_Get(tpe->texture, false, false, false, true) : nullptr;
    if (!page || page->width <= 0 || page->height <= 0) {
        std::copy(kDefault, kDefault + 8, out);
        return false;
    }
    // The page's sides as reciprocals in single precision, as the drawing code scales.
    float rw = 1.0f / float(page->width), rh = 1.0f / float(page->height);
    // On a 256 wide page, an entry at x 64 with cropWidth 32 runs from 0.25 to 0.375.
    out[0] = double(rw * float(tpe->x));
    out[1] = double(rh * float(tpe->y));
    out[2] = double(rw * float(tpe->x + tpe->cropWidth));
    out[3] = double(rh * float(tpe->y + tpe->cropHeight));
    out[4] = tpe->xOffset;
    out[5] = tpe->yOffset;
    // An entry storing 30 of 40 pixels gives 0.75; a zero bounding size counts as fully stored.
    out[6] = tpe->boundingWidth ? double(tpe->w) / tpe->boundingWidth : 1.0;
    out[7] = tpe->boundingHeight ? double(tpe->h) / tpe->boundingHeight : 1.0;
    return true;
}
