// The texture table: one GRTexture record per texture index (indices are
// stable; a freed run-time slot is reused), texture page entries (TPE) that
// place a cropped image inside a page, and the family of functions that turn
// a texture or a TPE into two textured triangles in the vertex batch.
//
// A texture is resident when its native is set and not borrowed; a borrowed
// native is a stand-by image of another texture, shown while this one loads.
// Angles are radians; colours 24-bit (blue << 16 | green << 8 | red); alpha 0..1.
#pragma once

#include <cstdint>

struct NativeTexture;
struct CBitmap32;

struct GRTexture {
    NativeTexture* native = nullptr;
    int16_t width = 0, height = 0;
    float texelWidth = 1.0f, texelHeight = 1.0f;
    int16_t nativeWidth = 0, nativeHeight = 0;
    int32_t mipLevels = 0;
    int32_t pageNumber = -1;
    int32_t indexInGroup = 0;
    int32_t group = -1;
    int32_t loadError = 0;
    uint8_t inUse = 0;
    uint8_t borrowed = 0;
    uint8_t internalGroup = 0;
};

// A texture page entry as the game data stores it: eleven little-endian int16.
struct TPE {
    int16_t x, y, w, h;               // source rectangle inside the page
    int16_t xOffset, yOffset;         // crop offset inside the full image
    int16_t cropWidth, cropHeight;    // drawn size of the stored pixels
    int16_t boundingWidth, boundingHeight;
    int16_t texture;                  // texture index of the page
};
static_assert(sizeof(TPE) == 22, "a TPE is 22 bytes");

int32_t GR_Texture_New_Index();
GRTexture* GR_Texture_Find(int32_t index);
GRTexture* GR_Texture_Get(int32_t index, bool report, bool force, bool sync, bool allowGroup);
NativeTexture* GR_Texture_Get_Native(int32_t index);
float GR_Texture_Get_Width(int32_t index);
float GR_Texture_Get_Height(int32_t index);
float GR_Texture_Get_Width_TPE(const TPE* tpe);
float GR_Texture_Get_Height_TPE(const TPE* tpe);
void GR_Texture_Free(int32_t index);
void GR_Texture_UpdateGroupStatus(int32_t index);
void GR_Texture_Preload(int32_t index);
void GR_Texture_Set_Priority(int32_t index, int32_t priority);
bool GR_Surface_Format_Supported(int32_t format);
void GR_Texture_Free_Table();
void GR_Texture_Shutdown();
int32_t GR_Texture_Count();

int32_t GR_Texture_Create(int32_t width, int32_t height, bool renderTarget, int32_t format);
int32_t GR_Texture_Create_From_Data(int32_t width, int32_t height, const uint8_t* data, int32_t size, int32_t format);
int32_t GR_Texture_Create_From_Image(const uint8_t* data, int32_t size);
int32_t GR_Texture_Create_From_Alpha(int32_t width, int32_t height, const uint8_t* alpha);
int32_t GR_Texture_Create_From_Native(NativeTexture* native, int32_t width, int32_t height);
int32_t GR_Texture_Create_From_Page(const uint8_t* data, int32_t size, bool scalable);
// The bitmap's pixels as an rgba8unorm texture; -1 for a null or empty bitmap.
int32_t GR_Texture_Create_From_Bitmap(const CBitmap32* bitmap);

// Texture handles as scripts hold them. A texture index (below 2^31) names a
// texture; a page entry is named by a registered handle, never by its
// address, so a number a script makes up can name no memory. Handles of
// entries lie at and above GR_TPE_HANDLE_BASE; one entry always gets the
// same handle, and a forgotten entry's handle names nothing from then on.
constexpr int64_t GR_TPE_HANDLE_BASE = int64_t(1) << 32;
int64_t GR_TPE_Handle(const TPE* tpe);
const TPE* GR_TPE_FromHandle(int64_t handle);
// The entry is being freed: its handle goes stale.
void GR_TPE_Forget(const TPE* tpe);
// What a script's texture value names: the texture index it resolves to (a
// texture index in use, or the page of a registered entry, which is stored
// through entry when asked), or -1.
int32_t GR_Texture_ResolveHandle(int64_t handle, const TPE** entry);
// The eight-number UV set of an entry on its page: left, top, right, bottom
// as fractions of the page, the crop offset, and the stored share of the
// full image; 0, 0, 1, 1, 0, 0, 1, 1 when the entry or its page cannot be
// resolved. False in that case.
bool GR_TPE_UVs(const TPE* tpe, double out[8]);
// A native of the texture became resident (true) or was flushed: the group's
// status is recomputed and, with the texture debug messages on, a line is
// written on the runner console.
void GR_Texture_NoteResidency(int32_t index, int32_t width, int32_t height, bool resident);
// texture_debug_messages' level: 0 none; any other value reports textures of
// a group; above 1 also textures without one.
extern int32_t g_TextureDebugLevel;
// Whether surfaces get depth buffers (surface_depth_disable turns it off).
void GR_Texture_Set_Surface_Depth(bool on);

// The fallbacks of the texture services that need the texture table: a
// texture is ready when it is resident; corners all in the colour (-1 white)
// with the alpha truncated to a byte.
bool GR_Texture_ReadyWhenResident(int32_t index, bool report, bool force, bool sync, bool allowGroup);
void GR_Texture_PlainCorners(int32_t colour, double alpha, uint32_t corners[4]);

// What the texture loader and the drawing module supply. Every entry starts
// at the answer of a program without them, beside it, until they fill it at
// install.
struct TextureServices {
    // True when the texture is ready to draw.
    bool (*ensureLoaded)(int32_t index, bool report, bool force, bool sync, bool allowGroup) =
        GR_Texture_ReadyWhenResident;
    // Stand-by textures: the loading sprite's first frame and the fallback image (-1: none).
    int32_t (*loadingTexture)() = [] { return -1; };
    int32_t (*fallbackTexture)() = [] { return -1; };
    // A texture group's status changed, or it was unloaded (no groups: nothing).
    void (*groupStatus)(int32_t group) = [](int32_t) {};
    void (*groupUnloaded)(int32_t group) = [](int32_t) {};
    // Every surface freed (no surfaces: nothing).
    void (*freeSurfaces)() = [] {};
    // The four corner colours of a colour and alpha (-1 is white).
    void (*quadCorners)(int32_t colour, double alpha, uint32_t corners[4]) = GR_Texture_PlainCorners;
    // The current draw alpha, for the simple members (opaque).
    double (*drawAlpha)() = [] { return 1.0; };
    // The name of a texture group, for the texture debug messages (none: "").
    const char* (*groupName)(int32_t group) = [](int32_t) { return ""; };
    // Whether the general TPE member marks corners in the colours' low bits (no).
    bool (*cornerIds)() = [] { return false; };
};
extern TextureServices g_TextureServices;
bool GR_Texture_Ensure_Loaded(int32_t index, bool report, bool force, bool sync, bool allowGroup);

bool GR_Texture_Draw(int32_t index, float xorig, float yorig, float x, float y, float xscale, float yscale,
                     float angle, int32_t colour, double alpha);
bool GR_Texture_Draw_TPE(TPE* tpe, float xorig, float yorig, float x, float y, float xscale, float yscale,
                         float angle, int32_t colour, double alpha);
bool GR_Texture_Draw_Part(int32_t index, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, int32_t colour, double alpha);
bool GR_Texture_Draw_Part_TPE(const TPE* tpe, float left, float top, float width, float height, float x, float y,
                              float xscale, float yscale, float angle, int32_t colour, double alpha);
bool GR_Texture_Draw_General(int32_t index, float left, float top, float width, float height, float x, float y,
                             float xscale, float yscale, float angle, int32_t c1, int32_t c2, int32_t c3,
                             int32_t c4, double alpha);
bool GR_Texture_Draw_General_TPE(const TPE* tpe, float left, float top, float width, float height, float x, float y,
                                 float xscale, float yscale, float angle, int32_t c1, int32_t c2, int32_t c3,
                                 int32_t c4, double alpha);
bool GR_Texture_Draw_Pos_TPE(const TPE* tpe, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                             float y4, int32_t colour, double alpha);
bool GR_Texture_Draw_Simple(int32_t index, float x, float y);
bool GR_Texture_Draw_Simple_TPE(TPE* tpe, float x, float y);
bool GR_Texture_Draw_Tiled(int32_t index, float xorig, float yorig, float x, float y, float xscale, float yscale,
                           bool horizontal, bool vertical, float left, float top, float width, float height,
                           int32_t colour, double alpha);
// A page entry repeated over the current view area along the tiled axes,
// each tile of its bounding size times the scale (one plain draw with the
// origin when neither is tiled). The area arguments are not used: the view
// decides. Views so large against the tile that they would need more than
// GR_TILED_MAX_TILES tiles draw nothing.
constexpr int64_t GR_TILED_MAX_TILES = int64_t(1) << 20;
bool GR_Texture_Draw_Tiled_TPE(TPE* tpe, float xorig, float yorig, float x, float y, float xscale, float yscale,
                               bool horizontal, bool vertical, float left, float top, float width, float height,
                               int32_t colour, double alpha);
void GR_Texture_Write_Quad(NativeTexture* native, float x1, float y1, float x2, float y2, float x3, float y3,
                           float x4, float y4, float u0, float v0, float u1, float v1, uint32_t c1, uint32_t c2,
                           uint32_t c3, uint32_t c4);
