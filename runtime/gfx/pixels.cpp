// Pixels between natives and memory, surface copies by drawing, and which
// surface formats the GPU can take.
//
// Rectangles are clipped to the texture first; a read returns the requested
// size with the parts outside the texture left zero.
#include <algorithm>
#include <cstring>

#include "platform/gpu.h"
#include "runtime/core/memory_manager.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/matrix.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/script/console_log.h"

namespace {

// A clipped rectangle: x0 and y0 are its first texel inside the texture, w and h the size that is
// left. The size can come out zero or negative, so callers test it before they use the origin.
struct Clip {
    int32_t x0, y0, w, h;
};

// The part of (x, y, w, h) inside a texture of width x height; empty when w or h <= 0.
Clip ClipTo(int32_t width, int32_t height, int32_t x, int32_t y, int32_t w, int32_t h) {
    Clip c;
    c.x0 = std::max(x, 0);
    // The sum is taken in 64 bits so a large w cannot wrap. With a width of 100, x = 95 and w = 10
    // leave 5, x = -3 and w = 10 leave 7, and x = 120 gives -20, which counts as empty.
    c.w = int64_t(x) + w > width ? width - c.x0 : w + std::min(x, 0);
    c.y0 = std::max(y, 0);
    c.h = int64_t(y) + h > height ? height - c.y0 : h + std::min(y, 0);
    return c;
}

PlatGpuTexture* ReadableTexture(NativeTexture* native) {
    Graphics::PrepareTexture(native, true, -1);
    return native->resources ? native->resources->texture : nullptr;
}

}  // namespace

namespace Graphics {

// Reads the clipped part into a tightly packed buffer, then places its rows in a zeroed one of the
// requested size. The caller owns the result and frees it with MemoryManager::Free; null means an
// empty rectangle, one wholly outside the texture, or a failed read.
uint8_t* ReadTexturePixels(NativeTexture* native, int32_t x, int32_t y, int32_t w, int32_t h) {
    // Vertices still in the batch may draw into this texture, so they go out before its pixels are
    // read.
    Flush();
    if (!native || w <= 0 || h <= 0) return nullptr;
    Clip c = ClipTo(native->width, native->height, x, y, w, h);
    if (c.w <= 0 || c.h <= 0) return nullptr;
    TouchForScreenCopy(native, false);
    PlatGpuTexture* texture = ReadableTexture(native);
    if (!texture) return nullptr;
    int32_t bpp = Graphics_BytesPerPixel(native->format);
    auto* region = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(c.w) * c.h * bpp, __FILE__, __LINE__, false));
    if (!PlatGpu_ReadTexture(texture, c.x0, c.y0, c.w, c.h, region)) {
        MemoryManager::Free(region);
        GR_D3D_CheckHResult(kPlatGpuFail, "GR_D3D_Context->Map", __FILE__, __LINE__);
        return nullptr;
    }
    auto* out = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(w) * h * bpp, __FILE__, __LINE__, true));
    // Offset of the clipped part in the output. For x = -2, y = -1 and w = 5, three columns are
    // read and column is 2, so row 0 of the region lands in output row 1, starting at its third
    // pixel.
    int32_t column = x < 0 ? -x : 0;
    for (int32_t i = 0; i < c.h; ++i) {
        int32_t row = y < 0 ? i - y : i;
        std::memcpy(out + (size_t(row) * w + column) * bpp, region + size_t(i) * c.w * bpp, size_t(c.w) * bpp);
    }
    MemoryManager::Free(region);
    return out;
}

uint8_t* GetTextureData(NativeTexture* native, int32_t x, int32_t y, int32_t w, int32_t h) {
    return ReadTexturePixels(native, x, y, w, h);
}

uint8_t* ReadScreenPixels(int32_t x, int32_t y, int32_t w, int32_t h, int32_t* format) {
    Flush();
    NativeTexture* screen = ScreenTexture();
    if (!screen) return nullptr;
    // Written before the read, so the caller gets the format even when the rectangle yields no
    // pixels.
    if (format) *format = screen->format;
    return ReadTexturePixels(screen, x, y, w, h);
}

void WriteTexturePixels(const uint8_t* pixels, NativeTexture* native, int32_t x, int32_t y, int32_t w, int32_t h) {
    Flush();
    if (!native || !pixels) return;
    Clip c = ClipTo(native->width, native->height, x, y, w, h);
    if (c.w <= 0 || c.h <= 0) return;
    // Has to precede the upload: a pending screen copy of this texture must still take the old
    // pixels.
    TouchForScreenCopy(native, true);
    PrepareTexture(native, true, -1);
    if (!native->resources) return;
    PlatGpuTexture* texture = native->resources->texture;
    int32_t bpp = Graphics_BytesPerPixel(native->format);
    // Nothing was clipped, so the caller's rows can go up in a single upload.
    if (x >= 0 && y >= 0 && c.w == w && c.h == h) {
        PlatGpu_UploadTexture(texture, 0, x, y, w, h, pixels, w * bpp);
        return;
    }
    // Source rows keep the caller's pitch of w pixels.
    int32_t column = x < 0 ? -x : 0;
    // Row r of the texture comes from source row r - y. With x = -2, y = -1 and w = 5, texture row
    // 0 starts (0 + 1) * 5 + 2 = 7 pixels into the source.
    for (int32_t r = c.y0; r < c.y0 + c.h; ++r)
        PlatGpu_UploadTexture(texture, 0, c.x0, r, c.w, 1, pixels + (size_t(r - y) * w + column) * bpp, c.w * bpp);
}

// Copies the source to the top left of the CPU pixel copy, then refreshes the GPU texture from it.
// True also covers having nothing to do (no native, or a zero size); false means a negative size,
// a format mismatch, too little data or no CPU copy.
bool CopySurface(NativeTexture* native, int32_t w, int32_t h, const uint8_t* pixels, int32_t length, int32_t format) {
    if (!native || native->width == 0 || native->height == 0 || w == 0 || h == 0) return true;
    // A negative size would place the edge copies before the buffer.
    if (w < 0 || h < 0) return false;
    if (format != native->format) {
        Log_Debug("Graphics::CopySurface - source buffer does not match format of destination texture\n");
        return false;
    }
    int32_t bpp = Graphics_BytesPerPixel(format);
    int32_t rows = std::min(native->height, h);
    // Only rows that fit the texture must be present: a 64 x 100 rgba8 source for a texture 50
    // high needs 4 * 50 * 64 = 12800 bytes.
    if (int64_t(length) < int64_t(bpp) * rows * w) {
        Log_Debug("Graphics::CopySurface - source buffer does not have enough data for specified width/height\n");
        return false;
    }
    if (!native->pixels) return false;
    TouchForScreenCopy(native, true);
    int32_t columns = std::min(native->width, w);
    size_t destPitch = size_t(native->width) * bpp;
    for (int32_t row = 0; row < rows; ++row)
        std::memcpy(native->pixels + row * destPitch, pixels + size_t(row) * w * bpp, size_t(columns) * bpp);
    // One pixel of edge beyond the source, so filtering at its border samples its own colours.
    if (w < native->width)
        for (int32_t row = 0; row < rows; ++row)
            std::memcpy(native->pixels + row * destPitch + size_t(w) * bpp,
                        native->pixels + row * destPitch + size_t(w - 1) * bpp, size_t(bpp));
    // Row h repeats row h - 1, and the corner texel at (w, h) is filled separately below. The size
    // tests keep these writes inside the CPU copy when the source is as large as the texture.
    if (h < native->height) std::memcpy(native->pixels + h * destPitch, native->pixels + (h - 1) * destPitch, size_t(columns) * bpp);
    if (w < native->width && h < native->height)
        std::memcpy(native->pixels + h * destPitch + size_t(w) * bpp,
                    native->pixels + (h - 1) * destPitch + size_t(w - 1) * bpp, size_t(bpp));
    // Without a GPU texture nothing is uploaded here; the CPU copy already holds the new pixels.
    if (native->resources && native->resources->texture)
        PlatGpu_UploadTexture(native->resources->texture, 0, 0, 0, native->width, native->height, native->pixels,
                              int32_t(destPitch));
    return true;
}

// More than a query: it prepares both textures, so GPU objects may be created by asking.
bool CanCopyOverRenderTarget(NativeTexture* source) {
    NativeTexture* target = GetRenderTarget(0);
    if (!source || !target || source == target || source->width != target->width ||
        source->height != target->height || source->format != target->format)
        return false;
    PrepareTexture(source, true, -1);
    PrepareTexture(target, false, -1);
    const D3DTextureResources* from = source->resources;
    const D3DTextureResources* to = target->resources;
    return from && to && from->texture && to->texture && !from->multisampled && !to->multisampled;
}

// True means the copy is made or deferred. For the screen texture it is only recorded, and the
// pixels move later if something needs them.
bool CopyOverRenderTarget(NativeTexture* source) {
    Flush();
    if (!CanCopyOverRenderTarget(source)) return false;
    NativeTexture* target = GetRenderTarget(0);
    if (target == ScreenTexture()) {
        // Whatever the screen held is covered whole: the copy waits, and
        // may never be needed.
        DeferScreenCopy(source);
        return true;
    }
    TouchForScreenCopy(source, false);
    TouchForScreenCopy(target, true);
    PlatGpu_CopyTexture(source->resources->texture, target->resources->texture, 0, 0);
    return true;
}

// Draws the source rectangle as two triangles into the current render target. The destination only
// supplies the size of the projection, so it has to be bound as the target beforehand.
void SurfaceCopy(NativeTexture* destination, float x, float y, NativeTexture* source, float sx, float sy, float w,
                 float h) {
    if (!destination || !source) return;
    // Earlier vertices must be drawn under the old matrices, before the projection changes.
    Flush();
    Matrix view, projection, world;
    GetMatrix(MATRIX_VIEW, view);
    GetMatrix(MATRIX_PROJECTION, projection);
    GetMatrix(MATRIX_WORLD, world);
    GR_Set_Ortho_View(0.0f, 0.0f, float(destination->width), float(destination->height), 0.0f);
    // Texels become 0 to 1 coordinates: sx = 64 and w = 32 in a source 256 wide give u from 0.25
    // to 0.375.
    float u0 = sx / float(source->width), u1 = (sx + w) / float(source->width);
    float v0 = sy / float(source->height), v1 = (sy + h) / float(source->height);
    auto* v = static_cast<Vertex24*>(AllocVerts(PRIM_TRIANGLELIST, source, VertexKind::Textured, 6));
    float z = GR_Draw_Get_Depth();
    const Vertex24 corners[4] = {{u0, v0, 0xFFFFFFFFu, x, y, z},
                                 {u1, v0, 0xFFFFFFFFu, x + w, y, z},
                                 {u1, v1, 0xFFFFFFFFu, x + w, y + h, z},
                                 {u0, v1, 0xFFFFFFFFu, x, y + h, z}};
    v[0] = corners[0], v[1] = corners[1], v[2] = corners[2];
    v[3] = corners[2], v[4] = corners[3], v[5] = corners[0];
    // The quad has to be drawn before the caller's matrices are put back, or it would be placed by
    // those instead.
    Flush();
    SetMatrix(MATRIX_VIEW, view);
    SetMatrix(MATRIX_PROJECTION, projection);
    SetMatrix(MATRIX_WORLD, world);
    int32_t vx, vy, vw, vh;
    GR_D3D_GetViewport(vx, vy, vw, vh);
    GR_D3D_SetViewport(vx, vy, vw, vh);
}

bool IsFormatSupported(int32_t format) {
    // Without a ready device the GPU cannot be asked, so a fixed list answers; it leaves out
    // SURFACE_RGBA4UNORM.
    if (!Display_DeviceReady()) {
        switch (format) {
            case 6: case 9: case 10: case 12: case 13: case 14: case 15: return true;
            default: return false;
        }
    }
    switch (format) {
        case SURFACE_RGBA8UNORM: return PlatGpu_FormatRenderable(PlatGpuFormat::RGBA8);
        case SURFACE_R16FLOAT: return PlatGpu_FormatRenderable(PlatGpuFormat::R16F);
        case SURFACE_R32FLOAT: return PlatGpu_FormatRenderable(PlatGpuFormat::R32F);
        case SURFACE_RGBA4UNORM: return PlatGpu_FormatRenderable(PlatGpuFormat::BGRA4);
        case SURFACE_R8UNORM: return PlatGpu_FormatRenderable(PlatGpuFormat::R8);
        case SURFACE_RG8UNORM: return PlatGpu_FormatRenderable(PlatGpuFormat::RG8);
        case SURFACE_RGBA16FLOAT: return PlatGpu_FormatRenderable(PlatGpuFormat::RGBA16F);
        case SURFACE_RGBA32FLOAT: return PlatGpu_FormatRenderable(PlatGpuFormat::RGBA32F);
        default: return false;
    }
}

}  // namespace Graphics

bool GR_Read_Screen_Pixel(int32_t x, int32_t y, uint32_t* value) {
    int32_t format = SURFACE_RGBA8UNORM;
    uint8_t* pixel = Graphics::ReadScreenPixels(x, y, 1, 1, &format);
    if (!pixel) {
        *value = 0;
        return false;
    }
    uint32_t word = 0;
    // At most four bytes fit the word. Narrower formats leave the remaining bytes zero, and wider
    // ones give only their first four: for RGBA16F, the red and green halves.
    std::memcpy(&word, pixel, size_t(std::min(Graphics_BytesPerPixel(format), 4)));
    MemoryManager::Free(pixel);
    *value = word;
    return true;
}
