// Native textures: lazy GPU objects, stage binding, the render-target stack
// and the built-in white and screen textures.
//
// Invariant: a native's GPU objects belong to the device generation recorded
// in them; anything older is stale and made again before use. The render-
// target stack has levels 0..8, each a copy of the one below when pushed.
#include "runtime/gfx/native_texture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/gpu.h"
#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/state_manager.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/script/console_log.h"

namespace {

// SetupD3DTexture refuses storage wider or higher than this. Plain textures are clamped earlier by
// CreateTexture to g_maxTextureSize, but render targets are not, so for them this is the limit
// that counts.
constexpr int32_t kLargestTexture = 16384;

// One level of the stack. The pointers are borrowed, so every path that frees or flushes a native
// has to clear them here.
struct TargetLevel {
    NativeTexture* colours[4] = {};
    NativeTexture* depth = nullptr;
};

NativeTexture* g_natives = nullptr;
NativeTexture* g_white = nullptr;
NativeTexture* g_screen = nullptr;
// The source of the screen's pending copy (see ResolveScreenCopy), or null.
NativeTexture* g_screenCopySource = nullptr;
void DropScreenCopy() { g_screenCopySource = nullptr; }
// The screen is a bound target that has no storage yet: the driver's targets
// leave it out until the first draw, clear, read or present that needs it.
// A window resized before its first frame (a start room asking for a size)
// thus makes its screen texture once, at the size it ends with.
bool g_screenAwaitsStorage = false;
// What each stage holds, borrowed. Null stands for the white texture on the GPU side, and
// BindTexture skips a bind when the entry already matches, so an entry must be cleared when its
// storage goes.
NativeTexture* g_stages[8] = {};
// Nine entries for levels 0..8. PushRenderTarget refuses at level 8, which keeps the copy to
// g_level + 1 inside the array.
TargetLevel g_levels[9];
int32_t g_level = 0;
int64_t g_swaps = 0;
int32_t g_maxTextureSize = 2048;
// While this is null, encoded images still get storage of the size read from their header, but no
// pixels are uploaded.
NativeImageDecoder g_decoder = nullptr;

PlatGpuFormat GpuFormatOf(int32_t format) {
    switch (format) {
        case SURFACE_RGBA8UNORM: return PlatGpuFormat::RGBA8;
        case SURFACE_R16FLOAT: return PlatGpuFormat::R16F;
        case SURFACE_R32FLOAT: return PlatGpuFormat::R32F;
        case SURFACE_RGBA4UNORM: return PlatGpuFormat::BGRA4;
        case SURFACE_R8UNORM: return PlatGpuFormat::R8;
        case SURFACE_RG8UNORM: return PlatGpuFormat::RG8;
        case SURFACE_RGBA16FLOAT: return PlatGpuFormat::RGBA16F;
        case SURFACE_RGBA32FLOAT: return PlatGpuFormat::RGBA32F;
        default: return PlatGpuFormat::Unknown;
    }
}

// Copies the bytes because image data may start at an unaligned address. The word has the
// machine's byte order, and the constants it is compared with expect little-endian.
uint32_t ReadWord(const uint8_t* data) {
    uint32_t word;
    std::memcpy(&word, data, 4);
    return word;
}

// The JPEG test masks off the top byte because only the first three bytes are fixed; the fourth is
// the code of whichever marker follows.
bool IsEncodedImage(uint32_t word) {
    return word == 0x474E5089u || word == 0x38464947u || (word & 0xFFFFFF) == 0xFFD8FFu || word == 0x716F6966u ||
           word == 0x716F7A32u;
}

// The casts to unsigned come before the shifts so that a first byte of 0x80 or more cannot shift
// into a sign bit. The bytes 00 00 01 40 give 320.
uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Width and height from an image's header alone.
bool ImageSize(const uint8_t* data, int32_t length, int32_t* width, int32_t* height) {
    if (length < 4) return false;
    uint32_t word = ReadWord(data);
    if (word == 0x474E5089u) {  // PNG: the IHDR chunk comes first
        // 24 bytes cover the 8-byte signature, the chunk's length and type (4 each), and the width
        // and height (4 each).
        if (length < 24) return false;
        *width = int32_t(BigEndian32(data + 16));
        *height = int32_t(BigEndian32(data + 20));
        // A stored size with its top bit set turns negative in the cast and is refused here along
        // with zero.
        return *width > 0 && *height > 0;
    }
    if (word == 0x38464947u) {  // GIF: logical screen size
        if (length < 10) return false;
        *width = data[6] | data[7] << 8;
        *height = data[8] | data[9] << 8;
        return true;
    }
    if (word == 0x716F6966u || word == 0x716F7A32u) {  // page format: 16-bit sizes after the magic
        if (length < 8) return false;
        *width = data[4] | data[5] << 8;
        *height = data[6] | data[7] << 8;
        return true;
    }
    if ((word & 0xFFFFFF) == 0xFFD8FFu) {  // JPEG: the first start-of-frame marker
        // Starts after the two-byte start-of-image marker. Each segment is 0xFF, a marker byte,
        // then a big-endian size that counts its own two bytes but not the marker.
        int32_t at = 2;
        // The furthest byte read below is at + 8, so this bound keeps each read inside the data.
        while (at + 9 < length) {
            if (data[at] != 0xFF) return false;
            uint8_t marker = data[at + 1];
            int32_t size = data[at + 2] << 8 | data[at + 3];
            // C0..CF are start-of-frame markers except C4 (Huffman tables), C8 (reserved) and CC
            // (arithmetic coding tables), whose payload holds no image size.
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                *height = data[at + 5] << 8 | data[at + 6];
                *width = data[at + 7] << 8 | data[at + 8];
                return true;
            }
            // A first segment of size 16 moves at from 2 to 20. Even a size of 0 moves it on by 2,
            // so the loop ends on malformed data.
            at += 2 + size;
        }
    }
    return false;
}

// The size and format of a "RAW " image; false when the header names no pixels.
bool RawImageSize(const uint8_t* data, int32_t length, int32_t* width, int32_t* height, int32_t* format) {
    // The header is four 32-bit words: the magic, width, height and kind. The outputs are written
    // before the sizes are checked, so callers must replace them after a false return.
    if (length < 16) return false;
    *width = int32_t(ReadWord(data + 4));
    *height = int32_t(ReadWord(data + 8));
    *format = ReadWord(data + 12) == 1 ? SURFACE_RGBA4UNORM : SURFACE_RGBA8UNORM;
    return *width > 0 && *height > 0;
}

// Pushes at the head of the list, so the newest native comes first in FirstNative and
// FlushAllTextures.
void LinkNative(NativeTexture* native) {
    native->previous = nullptr;
    native->next = g_natives;
    if (g_natives) g_natives->previous = native;
    g_natives = native;
}

// A native with no previous that is also not the head is taken as never linked, which makes a
// second call harmless to the list.
void UnlinkNative(NativeTexture* native) {
    if (native->previous) {
        native->previous->next = native->next;
    } else if (g_natives == native) {
        g_natives = native->next;
    } else {
        return;  // not in the list
    }
    if (native->next) native->next->previous = native->previous;
    native->next = native->previous = nullptr;
}

// The next mip level: each channel averaged over 2 x 2 (or 2 x 1 for a row or column), truncated.
uint8_t* HalveLevel(const uint8_t* pixels, int32_t width, int32_t height, int32_t* outWidth, int32_t* outHeight) {
    // Sizes round down but stay at least 1: 5 x 3 becomes 2 x 1, and the odd last column and row
    // do not contribute. Pixels must be 4 bytes each, and the caller frees the returned block.
    int32_t w = std::max(1, width / 2), h = std::max(1, height / 2);
    auto* out = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(w) * h * 4, __FILE__, __LINE__, false));
    bool line = width == 1 || height == 1;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < 4; ++c) {
                int32_t sum;
                if (line) {
                    // With a single row or column, y * w + x is the position along the line. In a
                    // 1 x 4 column, y = 1 gives i = 2 and averages pixels 2 and 3. The clamp
                    // matters for a 1 x 1 image, where both reads take pixel 0.
                    int32_t i = (y * w + x) * 2;
                    int32_t last = width * height - 1;
                    sum = (pixels[std::min(i, last) * 4 + c] + pixels[std::min(i + 1, last) * 4 + c]) / 2;
                } else {
                    const uint8_t* row0 = pixels + (size_t(2 * y) * width + 2 * x) * 4;
                    const uint8_t* row1 = row0 + size_t(width) * 4;
                    // Integer division truncates: 255, 255, 255 and 0 sum to 765 and give 191.
                    sum = (row0[c] + row0[4 + c] + row1[c] + row1[4 + c]) / 4;
                }
                out[(size_t(y) * w + x) * 4 + c] = uint8_t(sum);
            }
    *outWidth = w;
    *outHeight = h;
    return out;
}

// The owner's resources pointer still names the deleted record afterwards, so callers reset it
// themselves.
void ReleaseResources(D3DTextureResources* r) {
    if (!r) return;
    PlatGpu_DestroyTexture(r->texture);
    PlatGpu_DestroyTexture(r->depth);
    PlatGpu_DestroyTexture(r->multisampled);
    delete r;
}

// Looks at colour slots only. A native that is just a level's depth source does not count as a
// target here, and FreeTexture clears such an entry instead of refusing.
bool IsTargetUpTo(NativeTexture* native, int32_t level) {
    for (int32_t l = 0; l <= level; ++l)
        for (auto* colour : g_levels[l].colours)
            if (colour == native) return true;
    return false;
}

}  // namespace

void Graphics_SetImageDecoder(NativeImageDecoder decoder) { g_decoder = decoder; }

int32_t Graphics_BytesPerPixel(int32_t format) {
    switch (format) {
        case SURFACE_RGBA32FLOAT: return 16;
        case SURFACE_RGBA16FLOAT: return 8;
        case SURFACE_RGBA8UNORM:
        case SURFACE_R32FLOAT: return 4;
        case SURFACE_R16FLOAT:
        case SURFACE_RGBA4UNORM:
        case SURFACE_RG8UNORM: return 2;
        // Covers the one-byte R8UNORM as well as formats not listed, so a size computed from this
        // is never zero for a non-empty surface.
        default: return 1;
    }
}

namespace Graphics {

// Overwrites the whole record, list links included, so it must only be used on a native that is
// not linked yet.
void InitTextureRecord(NativeTexture* native, int32_t width, int32_t height, int32_t format) {
    *native = NativeTexture{};
    native->format = format;
    native->width = width;
    native->height = height;
    LinkNative(native);
}

// Makes the record and, for plain textures, the CPU pixels; the GPU storage waits for
// PrepareTexture. The flag bits are 0x2 render target, 0x4 with depth, 0x20 mipmapped and 0x40
// keep resident. An empty size returns a linked native with no block and none of these flags
// applied.
NativeTexture* CreateTexture(int32_t width, int32_t height, int32_t mipLevels, uint32_t flags, int32_t format) {
    auto* native = new NativeTexture;
    InitTextureRecord(native, width, height, format);
    // A negative size is as empty as a zero one; it must never size the pixel buffer.
    if (width <= 0 || height <= 0) {
        native->width = std::max(width, 0);
        native->height = std::max(height, 0);
        return native;
    }
    // The most levels allowed below the base one. SetupD3DTexture treats 0 as no limit.
    native->mipLevels = mipLevels;
    if (flags & 0x2) {
        native->renderTarget = true;
        native->mipLevels = 0;
        if (flags & 0x4) native->flags |= NATIVE_DEPTH;
    } else {
        // Clamped before the byte count so that the block matches the recorded size. With a
        // maximum of 2048, a 4096 x 16 RGBA8 request gets 2048 x 16 x 4 = 131072 bytes.
        native->width = std::min(width, g_maxTextureSize);
        native->height = std::min(height, g_maxTextureSize);
        size_t bytes = size_t(native->width) * native->height * Graphics_BytesPerPixel(format);
        // block is the allocation FreeTexture releases, while pixels is the pointer that uploads
        // read. A render target has neither.
        native->block = static_cast<uint8_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
        native->pixels = native->block;
    }
    if (flags & 0x20) native->flags |= NATIVE_MIPMAPPED;
    if (flags & 0x40) native->flags |= NATIVE_KEEP_RESIDENT;
    return native;
}

NativeTexture* CreateTextureFromRaw(const uint8_t* pixels, int32_t size, int32_t width, int32_t height,
                                    TextureInfo* info, int32_t format) {
    NativeTexture* native = CreateTexture(width, height, 0, 0, format);
    // An empty size leaves no block, so there is nothing to copy into.
    if (native->block) CopySurface(native, width, height, pixels, size, format);
    if (info) {
        // Reports the native's size, which may be smaller than the requested one after clamping.
        info->width = native->width;
        info->height = native->height;
        info->bitsPerPixel = Graphics_BytesPerPixel(format) * 8;
        info->format = format;
    }
    return native;
}

// Reads only the header; decoding waits until the storage is made. The native keeps the data
// pointer without a copy, so the data must stay valid for as long as its storage may have to be
// made again. Null means the format was not recognised.
NativeTexture* CreateTextureFromImage(const uint8_t* data, int32_t size, TextureInfo* info, bool scalable) {
    if (!data || size < 4) return nullptr;
    uint32_t word = ReadWord(data);
    NativeTexture* native = nullptr;
    if (word == 0x20574152u) {  // "RAW ": width, height, kind, then the pixels
        if (size < 16) return nullptr;
        int32_t width = 1, height = 1, format = 0;
        native = new NativeTexture;
        if (RawImageSize(data, size, &width, &height, &format)) {
            InitTextureRecord(native, width, height, format);
        } else {
            // A recognised magic with an unreadable header still yields a 1 x 1 native, so the
            // caller gets a usable record instead of null.
            Log_Debug("an error occured");
            InitTextureRecord(native, 1, 1, 0);
        }
        native->source = data;
        native->sourceLength = size;
    } else if (IsEncodedImage(word)) {
        native = new NativeTexture;
        int32_t width = 1, height = 1;
        if (ImageSize(data, size, &width, &height)) {
            InitTextureRecord(native, width, height, SURFACE_RGBA8UNORM);
        } else {
            Log_Debug("an error occured");
            InitTextureRecord(native, 1, 1, 0);
        }
        native->source = data;
        native->sourceLength = size;
        // SetupD3DTexture hands the opposite of this flag to the decoder as its permission to
        // scale.
        if (!scalable) native->flags |= NATIVE_NO_SCALING;
    } else {
        return nullptr;
    }
    if (info) {
        info->width = native->width;
        info->height = native->height;
        info->bitsPerPixel = native->format == SURFACE_RGBA8UNORM ? 32 : 16;
        info->format = native->format;
    }
    return native;
}

// Pixels are taken from the first that applies: the caller's, the CPU block, a raw image, then the
// decoder. With none, empty storage is made, as a render target if the native is one. The new
// record overwrites native->resources, so old storage must be released first; on failure the field
// is left untouched.
bool SetupD3DTexture(NativeTexture* native, int32_t mipMode, const uint8_t* pixels, int32_t width, int32_t height) {
    const uint8_t* data = nullptr;
    uint8_t* decoded = nullptr;
    int32_t w = native->width, h = native->height;
    if (pixels) {
        data = pixels, w = width, h = height;
    } else if (!native->source) {
        data = native->pixels;
    } else if (native->sourceLength >= 16 && ReadWord(native->source) == 0x20574152u) {
        // Pixels are read only when the data holds all the header promises.
        int32_t rawFormat = 0;
        // A refused header may have written zero or negative sizes into w and h, so the native's
        // own are restored. For a 64 x 32 RGBA8 image the test below needs 64 * 32 * 4 = 8192
        // bytes after the 16-byte header; 64-bit arithmetic keeps the first product from
        // overflowing.
        if (!RawImageSize(native->source, native->sourceLength, &w, &h, &rawFormat))
            w = native->width, h = native->height;
        else if (int64_t(w) * h * Graphics_BytesPerPixel(rawFormat) <= native->sourceLength - 16)
            data = native->source + 16;
    } else if (g_decoder) {
        int32_t dw = 0, dh = 0;
        if (g_decoder(native->source, native->sourceLength, !(native->flags & NATIVE_NO_SCALING), &dw, &dh,
                      &decoded)) {
            // The decoded size replaces the header's, since a decoder allowed to scale may return
            // another. The buffer is freed on each way out of this function.
            data = decoded, w = dw, h = dh;
        }
    }
    if (w > kLargestTexture || h > kLargestTexture) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "Attempting to create a texture of size %d x %d in SetupD3DTexture, this is bigger than the "
                      "maximum allowable dimension (%d)\n",
                      native->width, native->height, kLargestTexture);
        g_GraphicsServices.showMessage(text);
        if (decoded) MemoryManager::Free(decoded);
        return false;
    }
    PlatGpuFormat format = GpuFormatOf(native->format);
    int32_t bpp = Graphics_BytesPerPixel(native->format);
    auto* r = new D3DTextureResources;
    // 0x4 marks storage filled with RGBA8 pixels. HalveLevel handles only four-byte pixels, so
    // just this storage can get a mip chain.
    if (data && native->format == SURFACE_RGBA8UNORM) r->flags |= 0x4;
    int32_t levels = 1;
    if ((r->flags & 0x4) && (mipMode == 1 || (mipMode == 2 && (native->flags & NATIVE_MIPMAPPED)))) {
        // A 256 x 64 image gives log2(256) + 1 = 9 levels, down to 1 x 1. With mipLevels at 3 the
        // cap makes that 4, the base level and three below it.
        levels = int32_t(std::floor(std::log2(double(std::max(w, h))))) + 1;
        if (native->mipLevels >= 1 && levels > native->mipLevels + 1) levels = native->mipLevels + 1;
    }
    // A GPU texture needs at least one texel each way, so empty natives get 1 x 1 storage.
    w = std::max(w, 1);
    h = std::max(h, 1);
    r->width = w, r->height = h, r->levels = levels;
    PlatGpuTextureDesc desc;
    desc.width = w, desc.height = h, desc.levels = levels, desc.format = format;
    int32_t status = 0;
    bool target = !data;
    if (target && native->renderTarget) {
        r->renderTarget = true;
        int32_t antialias = Display_GetAntialias();
        // When the format cannot reach the requested sample count the target is single-sampled; a
        // lower count is not tried. The same happens if creating the multisampled texture fails.
        if (antialias >= 1 && PlatGpu_MaxSamples(format) >= antialias) {
            PlatGpuTextureDesc ms = desc;
            ms.samples = antialias;
            ms.renderTarget = true;
            r->multisampled = PlatGpu_CreateTexture(ms, &status);
            GR_D3D_CheckHResult(status, "GR_D3D_Device->CreateTexture2D", __FILE__, __LINE__);
            if (r->multisampled) r->flags |= 0x2;
        }
        desc.renderTarget = true;
        // With multisampling, drawing goes to the other texture and this one receives the resolved
        // pixels that stages sample.
        desc.resolveTarget = r->multisampled != nullptr;
    }
    r->texture = PlatGpu_CreateTexture(desc, &status);
    GR_D3D_CheckHResult(status, "GR_D3D_Device->CreateTexture2D", __FILE__, __LINE__);
    if (r->texture && data) {
        PlatGpu_UploadTexture(r->texture, 0, 0, 0, w, h, data, w * bpp);
        if (levels > 1) {
            const uint8_t* previous = data;
            uint8_t* owned = nullptr;
            int32_t pw = w, ph = h;
            for (int32_t level = 1; level < levels && !(pw == 1 && ph == 1); ++level) {
                int32_t nw, nh;
                uint8_t* next = HalveLevel(previous, pw, ph, &nw, &nh);
                PlatGpu_UploadTexture(r->texture, level, 0, 0, nw, nh, next, nw * 4);
                // The level above is freed only after the next has been computed from it. The base
                // pixels never become owned, so they are not freed here.
                if (owned) MemoryManager::Free(owned);
                owned = next, previous = next, pw = nw, ph = nh;
            }
            if (owned) MemoryManager::Free(owned);
            // 0x8 records that the chain exists; PrepareTexture compares it with the mip mode to
            // decide whether the storage still fits.
            r->flags |= 0x8;
        }
    }
    if (r->texture && r->renderTarget && (native->flags & NATIVE_DEPTH)) {
        PlatGpuTextureDesc depth = desc;
        depth.format = PlatGpuFormat::Depth24Stencil8;
        depth.levels = 1;
        // Colour and depth attachments must have equal sample counts, so the count is read back
        // from the texture that was created.
        depth.samples = r->multisampled ? PlatGpu_TextureDesc(r->multisampled).samples : 1;
        r->depth = PlatGpu_CreateTexture(depth, &status);
        GR_D3D_CheckHResult(status, "GR_D3D_Device->CreateDepthStencilView", __FILE__, __LINE__);
    }
    if (decoded) MemoryManager::Free(decoded);
    if (!r->texture) {
        ReleaseResources(r);
        return false;
    }
    r->generation = Display_DeviceGeneration();
    native->resources = r;
    // Residency is reported once. Storage remade by PrepareTexture keeps the flag and is not
    // counted again; ReleaseTextureResources clears it and reports the loss.
    if (!(native->flags & NATIVE_RESIDENT)) {
        native->flags |= NATIVE_RESIDENT;
        GR_Texture_NoteResidency(native->textureIndex, native->width, native->height, true);
    }
    return true;
}

// Makes the storage match the device generation and the mip mode, and with resolve set brings
// multisampled drawing into the sampled texture. It can leave native->resources null when creation
// fails, so callers must check that field. Without a device it does nothing.
void PrepareTexture(NativeTexture* native, bool resolve, int32_t mipMode, const uint8_t* pixels, int32_t width,
                    int32_t height) {
    if (!native || !Display_HasDevice()) return;
    D3DTextureResources* r = native->resources;
    bool stale = !r || r->generation != Display_DeviceGeneration();
    bool fits = true;
    // Mode 1 wants a chain, 0 wants none, 2 follows the native's own flag, and -1 accepts whatever
    // exists. Mode 1 also accepts storage without 0x4, which could not get a chain anyway.
    if (r && mipMode != -1) {
        bool chain = (r->flags & 0x8) != 0;
        if (mipMode == 1) fits = chain || !(r->flags & 0x4);
        else if (mipMode == 0) fits = !chain;
        else if (mipMode == 2) fits = chain == ((native->flags & NATIVE_MIPMAPPED) != 0);
    }
    if (!fits || stale) {
        // The pending copy reads or writes storage that is about to be released, so it has to be
        // settled before that.
        if (native == g_screenCopySource || native == g_screen) {
            // Storage from a lost device holds nothing to copy.
            if (stale) DropScreenCopy();
            else ResolveScreenCopy();
        }
        if (native->resources) {
            ReleaseResources(native->resources);
            native->resources = nullptr;
        }
        SetupD3DTexture(native, mipMode, pixels, width, height);
        // The driver's targets were set without the screen, so they are applied again now that it
        // has storage. That call clears the waiting flag first and finds the storage in place, so
        // it does not come back here.
        if (native == g_screen && g_screenAwaitsStorage && native->resources) ApplyRenderTargets();
    }
    r = native->resources;
    // Needs both 0x2, a multisampled texture exists, and 0x1, set by ApplyRenderTargets when it is
    // bound. Clearing 0x1 spares later binds a resolve with nothing new in it.
    if (resolve && r && (r->flags & 0x3) == 0x3) {
        PlatGpu_Resolve(r->multisampled, r->texture);
        r->flags &= ~0x1u;
    }
}

void UploadTexture(NativeTexture* native, const uint8_t* pixels, int32_t width, int32_t height) {
    if (!native || !pixels) return;
    // Must come before the release: a screen still waiting for a copy of this texture needs its
    // old pixels.
    TouchForScreenCopy(native, true);
    if (native->resources) {
        ReleaseResources(native->resources);
        native->resources = nullptr;
    }
    // The caller's pixels go to the GPU only and are not kept in the native, so storage remade
    // later comes from its own pixels or source. No stage is given, so stage 0 decides about mips.
    PrepareTexture(native, true, int32_t(g_States.GetSamplerState(0, SS_MIPENABLE)), pixels, width, height);
}

void PrefetchTexture(NativeTexture* native) {
    PrepareTexture(native, true, int32_t(g_States.GetSamplerState(0, SS_MIPENABLE)));
}

void ReleaseTextureResources(NativeTexture* native) {
    if (!native || !native->resources) return;
    // The screen keeps its pixels when the source's storage goes; the
    // screen's own going leaves nothing to copy into.
    if (native == g_screenCopySource) ResolveScreenCopy();
    if (native == g_screen) DropScreenCopy();
    // Clearing the flag lets the next SetupD3DTexture report the texture as resident again.
    native->flags &= ~NATIVE_RESIDENT;
    GR_Texture_NoteResidency(native->textureIndex, native->width, native->height, false);
    ReleaseResources(native->resources);
    native->resources = nullptr;
}

// Drops the GPU side and keeps the record, so a later use makes the storage again from the CPU
// pixels or source. What was drawn into a render target is lost.
void FlushTexture(NativeTexture* native) {
    if (!native) return;
    ForgetBatchTexture(native);
    for (auto& level : g_levels) {
        for (auto& colour : level.colours)
            if (colour == native) colour = nullptr;
        if (level.depth == native) level.depth = nullptr;
    }
    // Without this, BindTexture would see the native as already bound and return before making its
    // storage again.
    for (auto& stage : g_stages)
        if (stage == native) stage = nullptr;
    ReleaseTextureResources(native);
}

void FreeTexture(NativeTexture* native) {
    if (!native) return;
    if (native == g_screenCopySource) ResolveScreenCopy();
    if (native == g_screen) DropScreenCopy();
    g_States.ForgetTexture(native);
    ForgetBatchTexture(native);
    // After a refusal the native stays alive and linked, so the caller's pointer is still valid.
    // The screen is exempt and is removed from the levels below.
    if (native != g_screen && IsTargetUpTo(native, g_level)) {
        Error_Report("Cannot free this surface - call surface_reset_target before calling surface_free\n");
        return;
    }
    // Levels above g_level need no clearing here, because a push overwrites them before they are
    // used.
    for (int32_t l = 0; l <= g_level; ++l) {
        for (auto& colour : g_levels[l].colours)
            if (colour == native) colour = nullptr;
        if (g_levels[l].depth == native) g_levels[l].depth = nullptr;
    }
    for (int32_t stage = 0; stage < 8; ++stage)
        if (g_stages[stage] == native) {
            g_States.SetStageTexture(stage, nullptr);
            // The entry still names the native, so this bind is not skipped and puts the white
            // texture on the stage. Without a device it returns early, which is why the entry is
            // cleared again afterwards.
            BindTexture(stage, nullptr, false);
            g_stages[stage] = nullptr;
        }
    ReleaseTextureResources(native);
    // Image data is freed only when the native owns it; CreateTextureFromImage merely borrows the
    // caller's.
    if (native->sourceOwned) MemoryManager::Free(const_cast<uint8_t*>(native->source));
    if (native->block) MemoryManager::Free(native->block);
    UnlinkNative(native);
    if (native == g_white) g_white = nullptr;
    if (native == g_screen) g_screen = nullptr;
    delete native;
}

bool UpdateTextureRegion(NativeTexture* native, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!native || !native->pixels) return false;
    D3DTextureResources* r = native->resources;
    // With no storage there is nothing to update: the next setup uploads the CPU pixels, changes
    // included. False is kept for natives without CPU pixels.
    if (!r || !r->texture) return true;
    // Clips to the texture: x = -4 with width 10 gives left 0 and right 6.
    int32_t left = std::max(x, 0), top = std::max(y, 0);
    int32_t right = std::min(x + width, native->width), bottom = std::min(y + height, native->height);
    if (right <= left || bottom <= top) return true;
    TouchForScreenCopy(native, true);
    int32_t bpp = Graphics_BytesPerPixel(native->format);
    // The row pitch is that of the whole texture, since the region's rows lie inside its
    // full-width pixel block.
    PlatGpu_UploadTexture(r->texture, 0, left, top, right - left, bottom - top,
                          native->pixels + (size_t(top) * native->width + left) * bpp, native->width * bpp);
    return true;
}

// Puts a native on a stage, or the white texture when it is null or has no storage. Force skips
// both the already-bound test and the target checks; ApplyRenderTargets needs that to rebind a
// stage whose storage is becoming a target.
void BindTexture(int32_t stage, NativeTexture* native, bool force) {
    if (stage < 0 || stage > 7) return;
    if (!force) {
        if (g_stages[stage] == native) return;
        if (native && g_level > 0) {
            if (g_levels[g_level].depth == native) {
                Log_Debug("Trying to set texture that is also bound as depth buffer - bailing...\n");
                return;
            }
            for (auto* colour : g_levels[g_level].colours)
                if (colour == native) {
                    Log_Debug("Trying to set texture that is also bound as surface - bailing...\n");
                    return;
                }
        }
    }
    if (!Display_HasDevice()) return;
    if (!native) {
        g_stages[stage] = nullptr;
        // White may itself be stale after a device change, so it is prepared first. It needs no
        // resolve, and any mip chain will do.
        if (g_white) PrepareTexture(g_white, false, -1);
        PlatGpu_BindTexture(stage, g_white && g_white->resources ? g_white->resources->texture : nullptr);
        ++g_swaps;
        return;
    }
    // Bit 4 + stage is the same bit as 0x10 << stage below: stage 2 gives 0x40 in both.
    if (!g_stages[stage]) g_States.MarkDirtyBits(uint64_t(1) << (4 + stage));
    g_stages[stage] = native;
    StateManager::SetDirty(0x10u << stage);
    PrepareTexture(native, true, int32_t(g_States.GetAppliedSamplerState(stage, SS_MIPENABLE)));
    if (native->resources) {
        PlatGpu_BindTexture(stage, native->resources->texture);
    } else {
        if (g_white) PrepareTexture(g_white, false, -1);
        PlatGpu_BindTexture(stage, g_white && g_white->resources ? g_white->resources->texture : nullptr);
        // Left empty so that the next bind of this native tries again instead of being skipped as
        // current.
        g_stages[stage] = nullptr;
    }
    ++g_swaps;
}

// The render state records the native even if BindTexture then declines it for being a current
// target.
void SetTexture(int32_t stage, NativeTexture* native) {
    g_States.SetStageTexture(stage, native);
    BindTexture(stage, native, false);
}

// Puts white on each stage without looking at what is there. The render state's own record of
// stage textures is not changed.
void UnbindAllTextures() {
    for (int32_t stage = 0; stage < 8; ++stage) {
        g_stages[stage] = nullptr;
        if (Display_HasDevice()) {
            if (g_white) PrepareTexture(g_white, false, -1);
            PlatGpu_BindTexture(stage, g_white && g_white->resources ? g_white->resources->texture : nullptr);
        }
        ++g_swaps;
    }
}

// The new level starts with the same targets, so neither a flush nor a change at the driver is
// needed. From level 0 eight pushes succeed and the ninth returns false.
bool PushRenderTarget() {
    if (g_level >= 8) return false;
    g_levels[g_level + 1] = g_levels[g_level];
    ++g_level;
    return true;
}

bool PopRenderTarget() {
    // Batched vertices belong to the targets still bound, so they must be drawn before the level
    // changes.
    Flush();
    if (g_level > 0) --g_level;
    ApplyRenderTargets();
    return true;
}

bool SetRenderTarget(int32_t slot, NativeTexture* native) {
    Flush();
    if (slot < 0 || slot > 3) return false;
    g_levels[g_level].colours[slot] = native;
    // Slot 0 also supplies the depth buffer. If the native was made without one,
    // ApplyRenderTargets binds none.
    if (slot == 0) g_levels[g_level].depth = native;
    ApplyRenderTargets();
    return true;
}

// Sends the current level to the driver. Slots whose native is missing or has no storage stay
// null, and any stage sampling one of the targets is switched to white.
void ApplyRenderTargets() {
    if (!Display_HasDevice()) return;
    PlatGpuTexture* colours[4] = {};
    PlatGpuTexture* depth = nullptr;
    TargetLevel& level = g_levels[g_level];
    g_screenAwaitsStorage = false;
    for (int32_t slot = 0; slot < 4; ++slot) {
        NativeTexture* native = level.colours[slot];
        if (!native) continue;
        if (native == g_screen && !native->resources) {
            g_screenAwaitsStorage = true;
            continue;
        }
        PrepareTexture(native, false, -1);
        D3DTextureResources* r = native->resources;
        if (!r) continue;
        // Marked as drawn into as soon as it is bound, so the next PrepareTexture with resolve
        // copies the samples over.
        if (r->multisampled) r->flags |= 0x1;
        colours[slot] = r->multisampled ? r->multisampled : r->texture;
        // A texture cannot be sampled while it is being drawn into.
        for (int32_t stage = 0; stage < 8; ++stage)
            if (g_stages[stage] == native) BindTexture(stage, nullptr, true);
    }
    if (level.depth == g_screen && g_screen && !g_screen->resources) {
        g_screenAwaitsStorage = true;
    } else if (level.depth) {
        PrepareTexture(level.depth, false, -1);
        if (level.depth->resources) depth = level.depth->resources->depth;
    }
    PlatGpu_SetRenderTargets(colours, depth);
}

int32_t RenderTargetLevel() { return g_level; }

NativeTexture* GetRenderTarget(int32_t slot) {
    return slot >= 0 && slot < 4 ? g_levels[g_level].colours[slot] : nullptr;
}

namespace {

// No render-target level may keep pointing at the freed screen texture.
void FreeScreenTexture() {
    if (!g_screen) return;
    // FreeTexture clears g_screen on its way, so the pointer is kept in a local first.
    NativeTexture* screen = g_screen;
    for (auto& level : g_levels) {
        for (auto& colour : level.colours)
            if (colour == screen) colour = nullptr;
        if (level.depth == screen) level.depth = nullptr;
    }
    FreeTexture(screen);
}

// Must be asked before the screen is freed, because freeing clears the slot this looks at.
bool ScreenIsTarget() { return g_screen && g_levels[0].colours[0] == g_screen; }

// A frame drawing into the screen texture keeps drawing into its successor.
void RetargetNewScreen(bool wasTarget) {
    if (!wasTarget) return;
    g_levels[0].colours[0] = g_levels[0].depth = g_screen;
    // At a higher level the driver keeps its current targets; PopRenderTarget applies level 0 on
    // the way back.
    if (g_level == 0) ApplyRenderTargets();
}

}  // namespace

// ---- The screen's pending copy --------------------------------------------------------
// Invariant: while g_screenCopySource is set, the screen texture's pixels are
// the source's (same size and format, both single-sampled with GPU storage),
// and everything that reads the screen or changes either texture first calls
// one of the functions below.

namespace {

bool BoundAsTarget(const NativeTexture* native) {
    const TargetLevel& level = g_levels[g_level];
    for (const NativeTexture* colour : level.colours)
        if (colour == native) return true;
    return false;
}

// The source is about to be cleared whole: its storage, which holds what
// the screen should show, becomes the screen's, and the screen's old storage
// (whose pixels nobody can see any more) becomes the source's, to be cleared.
bool HandOverScreenStorage() {
    NativeTexture* source = g_screenCopySource;
    D3DTextureResources* from = source->resources;
    D3DTextureResources* to = g_screen ? g_screen->resources : nullptr;
    // Only the texture pointers are exchanged, so all that the two records say about them has to
    // agree: level count, the 0x4 and 0x8 flags and the device generation. False means nothing was
    // changed, and the caller can still make the real copy.
    if (!from || !to || !from->texture || !to->texture || from->multisampled || to->multisampled ||
        from->levels != to->levels || (from->flags & 0xC) != (to->flags & 0xC) ||
        from->generation != to->generation)
        return false;
    std::swap(from->texture, to->texture);
    // Dropped before the rebinds below, which could otherwise run the copy after the pixels have
    // already changed hands.
    DropScreenCopy();
    // Stages and the bound framebuffer still name the old storage.
    for (int32_t stage = 0; stage < 8; ++stage)
        if (g_stages[stage] == source || g_stages[stage] == g_screen) BindTexture(stage, nullptr, true);
    ApplyRenderTargets();
    return true;
}

}  // namespace

NativeTexture* PendingScreenSource() { return g_screenCopySource; }
// Nothing is checked here: the caller must make sure that the source meets the invariant above. A
// copy already pending for another source is replaced.
void DeferScreenCopy(NativeTexture* source) { g_screenCopySource = source; }

void ResolveScreenCopy() {
    NativeTexture* source = g_screenCopySource;
    if (!source) return;
    // Cleared first, so the copy runs at most once and is also forgotten when the storage it needs
    // is gone.
    DropScreenCopy();
    if (!g_screen || !Display_HasDevice()) return;
    const D3DTextureResources* from = source->resources;
    const D3DTextureResources* to = g_screen->resources;
    if (from && to && from->texture && to->texture && from->generation == to->generation)
        PlatGpu_CopyTexture(from->texture, to->texture, 0, 0);
}

void TouchForScreenCopy(NativeTexture* native, bool write) {
    if (!g_screenCopySource || !native) return;
    // Any use of the screen needs its real pixels, but the source matters only when written, since
    // reading it leaves both equal.
    if (native == g_screen || (write && native == g_screenCopySource)) ResolveScreenCopy();
}

// Copies when the draw would change the screen or the source, or sample the screen. Other draws
// leave the copy pending.
void ResolveScreenCopyForDraw() {
    if (!g_screenCopySource) return;
    if (BoundAsTarget(g_screen) || BoundAsTarget(g_screenCopySource)) return ResolveScreenCopy();
    for (const NativeTexture* stage : g_stages)
        if (stage == g_screen) return ResolveScreenCopy();
}

void ScreenCopyBeforeFullClear() {
    if (!g_screenCopySource) return;
    const bool source = BoundAsTarget(g_screenCopySource), screen = BoundAsTarget(g_screen);
    // If only the source is cleared, swapping storage saves the copy. If both are targets, or the
    // swap is refused, the screen's pixels are copied first. If only the screen is cleared, the
    // copy would be overwritten at once and is dropped.
    if (source && !screen && HandOverScreenStorage()) return;
    if (source) return ResolveScreenCopy();
    if (screen) DropScreenCopy();
}

void FreeDefaultTextures() {
    if (g_white) FreeTexture(g_white);
    FreeScreenTexture();
    g_white = g_screen = nullptr;
}

void RecreateDefaultTextures() {
    // Read before the free, which clears the level entry; RetargetNewScreen then puts the new
    // screen in its place.
    bool wasTarget = ScreenIsTarget();
    FreeDefaultTextures();
    g_white = CreateWhiteTexture();
    g_screen = CreateScreenTexture();
    RetargetNewScreen(wasTarget);
}

void RecreateScreenTexture() {
    bool wasTarget = ScreenIsTarget();
    FreeScreenTexture();
    g_screen = CreateScreenTexture();
    RetargetNewScreen(wasTarget);
}

// Stands in on empty stages: each channel samples as 1, so multiplying by it leaves a colour
// unchanged. The buffer is 16 x 16 x 4 = 1024 bytes.
NativeTexture* CreateWhiteTexture() {
    NativeTexture* white = CreateTexture(16, 16, 1, 0, SURFACE_RGBA8UNORM);
    uint8_t bytes[1024];
    std::memset(bytes, 0xFF, sizeof bytes);
    CopySurface(white, 16, 16, bytes, sizeof bytes, SURFACE_RGBA8UNORM);
    return white;
}

NativeTexture* CreateScreenTexture() {
    // A window without a size still gets a 1 x 1 screen. The flags 0x46 below are 0x40, 0x4 and
    // 0x2: a render target with depth that a partial FlushAllTextures leaves alone.
    int32_t w = Display_GetWindowWidth(), h = Display_GetWindowHeight();
    // Its storage is made at its first use (see g_screenAwaitsStorage).
    return CreateTexture(w > 0 ? w : 1, h > 0 ? h : 1, 1, 0x46, SURFACE_RGBA8UNORM);
}

// Has to run before work that needs the screen as a bound target. Making the storage also applies
// the targets again, through PrepareTexture.
void PrepareAwaitedScreen() {
    if (g_screenAwaitsStorage && g_screen) PrepareTexture(g_screen, false, -1);
}

NativeTexture* WhiteTexture() { return g_white; }
NativeTexture* ScreenTexture() { return g_screen; }
NativeTexture* FirstNative() { return g_natives; }

void FlushAllTextures(bool all) {
    // FlushTexture neither unlinks nor deletes, so following next after it is valid.
    for (NativeTexture* native = g_natives; native; native = native->next)
        if (all || !(native->flags & NATIVE_KEEP_RESIDENT)) FlushTexture(native);
}

int64_t TextureSwaps() { return g_swaps; }
int32_t MaxTextureSize() { return g_maxTextureSize; }
// Affects textures created from now on; existing natives keep their size.
void SetMaxTextureSize(int32_t size) { g_maxTextureSize = size; }

}  // namespace Graphics
