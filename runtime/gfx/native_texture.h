// Native textures: the GPU side of a texture. A native remembers its size,
// surface format and flags, keeps a CPU pixel copy or the encoded image it
// came from, and makes its GPU objects lazily (first bind, first use as a
// target, prefetch); a lost device or a flush drops them and the next use
// makes them again. Also: binding to the eight stages, the render-target
// stack, the white and screen textures, and moving pixels to and from natives.
#pragma once

#include <cstdint>

struct PlatGpuTexture;

// Surface format codes.
enum : int32_t {
    SURFACE_RGBA8UNORM = 6,
    SURFACE_R16FLOAT = 9,
    SURFACE_R32FLOAT = 10,
    SURFACE_RGBA4UNORM = 11,
    SURFACE_R8UNORM = 12,
    SURFACE_RG8UNORM = 13,
    SURFACE_RGBA16FLOAT = 14,
    SURFACE_RGBA32FLOAT = 15,
};

enum : uint32_t {
    NATIVE_NO_SCALING = 0x2,
    NATIVE_MIPMAPPED = 0x10,
    NATIVE_RESIDENT = 0x80,
    NATIVE_KEEP_RESIDENT = 0x100,
    NATIVE_DEPTH = 0x200,
};

// GPU objects of a native; flags 0x1 multisampled contents not resolved,
// 0x2 multisampled, 0x4 mip-maps possible, 0x8 has a mip chain.
struct D3DTextureResources {
    int32_t width = 0, height = 0, levels = 1;
    PlatGpuTexture* texture = nullptr;
    PlatGpuTexture* multisampled = nullptr;
    PlatGpuTexture* depth = nullptr;
    bool renderTarget = false;
    int32_t generation = 0;
    uint32_t flags = 0;
};

struct NativeTexture {
    int32_t format = SURFACE_RGBA8UNORM;
    int32_t width = 0, height = 0;
    int32_t mipLevels = 0;
    int32_t textureIndex = -1;
    uint32_t flags = 0;
    D3DTextureResources* resources = nullptr;
    uint8_t* block = nullptr;   // CPU pixel copy: width x height x bytes per pixel
    uint8_t* pixels = nullptr;  // the current pixels (inside block)
    const uint8_t* source = nullptr;  // encoded image
    int32_t sourceLength = 0;
    bool sourceOwned = false;
    bool renderTarget = false;
    // Every native is in one list, in both directions, so leaving it costs
    // the same however many textures there are.
    NativeTexture* next = nullptr;
    NativeTexture* previous = nullptr;
};

// The decoder of encoded images (PNG, JPEG, GIF, the page format); set by the
// image module. Fills width, height and rgba8 pixels the caller frees with
// MemoryManager::Free; false when it cannot decode.
using NativeImageDecoder = bool (*)(const uint8_t* data, int32_t length, bool scalable, int32_t* width,
                                    int32_t* height, uint8_t** pixels);
void Graphics_SetImageDecoder(NativeImageDecoder decoder);

int32_t Graphics_BytesPerPixel(int32_t format);

namespace Graphics {

struct TextureInfo {
    int32_t width = 0, height = 0, bitsPerPixel = 0, format = 0;
};

// Creation flags: 0x2 render target, 0x4 with depth, 0x20 marked for mip-maps, 0x40 keep resident.
NativeTexture* CreateTexture(int32_t width, int32_t height, int32_t mipLevels, uint32_t flags, int32_t format);
NativeTexture* CreateTextureFromRaw(const uint8_t* pixels, int32_t size, int32_t width, int32_t height,
                                    TextureInfo* info, int32_t format);
NativeTexture* CreateTextureFromImage(const uint8_t* data, int32_t size, TextureInfo* info, bool scalable);
void InitTextureRecord(NativeTexture* native, int32_t width, int32_t height, int32_t format);
bool SetupD3DTexture(NativeTexture* native, int32_t mipMode, const uint8_t* pixels, int32_t width, int32_t height);
void PrepareTexture(NativeTexture* native, bool resolve, int32_t mipMode, const uint8_t* pixels = nullptr,
                    int32_t width = 0, int32_t height = 0);
void UploadTexture(NativeTexture* native, const uint8_t* pixels, int32_t width, int32_t height);
void PrefetchTexture(NativeTexture* native);
void ReleaseTextureResources(NativeTexture* native);
void FlushTexture(NativeTexture* native);
void FreeTexture(NativeTexture* native);
bool UpdateTextureRegion(NativeTexture* native, int32_t x, int32_t y, int32_t width, int32_t height);
void BindTexture(int32_t stage, NativeTexture* native, bool force);
void SetTexture(int32_t stage, NativeTexture* native);
void UnbindAllTextures();
bool PushRenderTarget();
bool PopRenderTarget();
bool SetRenderTarget(int32_t slot, NativeTexture* native);
void ApplyRenderTargets();
int32_t RenderTargetLevel();
NativeTexture* GetRenderTarget(int32_t slot);
void FreeDefaultTextures();
void RecreateDefaultTextures();
void RecreateScreenTexture();
NativeTexture* CreateWhiteTexture();
// The screen texture of the window's size; its storage is made when it is
// first drawn to, cleared, read or presented.
NativeTexture* CreateScreenTexture();
// Before a draw: the screen, bound as a target without storage, gets it now.
void PrepareAwaitedScreen();
NativeTexture* WhiteTexture();
NativeTexture* ScreenTexture();
// Every native, newest first.
NativeTexture* FirstNative();
// Drops the GPU objects of every native (all: also keep-resident ones).
void FlushAllTextures(bool all);
int64_t TextureSwaps();
int32_t MaxTextureSize();
void SetMaxTextureSize(int32_t size);

// Pixels between natives and memory.
uint8_t* ReadTexturePixels(NativeTexture* native, int32_t x, int32_t y, int32_t w, int32_t h);
uint8_t* GetTextureData(NativeTexture* native, int32_t x, int32_t y, int32_t w, int32_t h);
uint8_t* ReadScreenPixels(int32_t x, int32_t y, int32_t w, int32_t h, int32_t* format);
void WriteTexturePixels(const uint8_t* pixels, NativeTexture* native, int32_t x, int32_t y, int32_t w, int32_t h);
bool CopySurface(NativeTexture* native, int32_t w, int32_t h, const uint8_t* pixels, int32_t length, int32_t format);
void SurfaceCopy(NativeTexture* destination, float x, float y, NativeTexture* source, float sx, float sy, float w,
                 float h);
bool IsFormatSupported(int32_t format);
// Copies a single-sampled texture over render target 0 of the same size, as
// drawing it there with blending off would; false (nothing done) when the
// sizes differ or either side cannot be copied so.
bool CopyOverRenderTarget(NativeTexture* source);
// Whether CopyOverRenderTarget(source) would copy (and not answer false).
bool CanCopyOverRenderTarget(NativeTexture* source);

// A copy over the whole screen texture is kept pending: the screen texture
// stands for the source's pixels until something reads or draws to the
// screen, or changes the source, and only then is the copy made (a full
// colour clear of the source instead hands its storage to the screen, and
// one of the screen makes the copy unneeded). Presenting shows the source
// straight away, so a frame whose last full-screen pass is that copy reaches
// the window in one pass instead of two.
NativeTexture* PendingScreenSource();
// The screen texture (render target 0) is to hold a copy of `source`.
void DeferScreenCopy(NativeTexture* source);
// Makes the pending copy now, if there is one.
void ResolveScreenCopy();
// Before the native's pixels are read (write false) or changed (write true).
void TouchForScreenCopy(NativeTexture* native, bool write);
// Before a draw into the current render targets, with the textures bound.
void ResolveScreenCopyForDraw();
// Before a full colour clear of the current render targets.
void ScreenCopyBeforeFullClear();

}  // namespace Graphics

// One pixel of the screen texture as a colour word (rgba8) or the raw bits of
// another format; false and 0 when it cannot be read.
bool GR_Read_Screen_Pixel(int32_t x, int32_t y, uint32_t* value);
