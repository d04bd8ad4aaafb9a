// The surface table and the surface stack.
#include "runtime/draw/surfaces.h"

#include <cstring>
#include <map>

#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"
#include "runtime/draw/draw_state.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/vertex_batch.h"

// Keeps surfaces in a table keyed by id, plus a stack of saved target states, and hands the real
// work to the texture and graphics layers. An operation looks its id up in the table and then
// works on the texture that the entry names. A successful set of slot 0 pushes the current state,
// and a reset restores the newest saved one, so the two must be paired. Queued drawing is flushed
// before the targets change and before a single surface is freed, resized or read. The application
// surface also has its size mirrored in globals, which the size getters answer from.
int32_t g_ApplicationSurface = kNoApplicationSurface;
int32_t g_ApplicationWidth = 0, g_ApplicationHeight = 0;
int32_t g_ApplicationPendingWidth = -1, g_ApplicationPendingHeight = -1;

namespace {

// Ordered so that walks (freeing all) go in id order.
std::map<int32_t, Surface> g_surfaces;
// GR_Surface_Create moves this past each id it hands out. GR_Surface_Free_All leaves it alone, so
// ids given out before that call do not come back; only Surfaces_Reset returns it to 0.
int32_t g_nextId = 0;

// The state as it was before a set of slot 0. All four slots are kept, not just slot 0, so one
// reset also undoes what was bound to slots 1 to 3 since then.
struct StackEntry {
    int32_t viewport[4];
    ViewArea view;
    bool cullingOff;
    int32_t slots[4];
};
// Invariant: g_stack[0 .. g_depth) are the saved states, oldest first.
StackEntry g_stack[kSurfaceStackDepth];
int32_t g_depth = 0;
// Surface ids bound now, -1 for an empty slot. Set and reset compare against these ids to decide
// whether the device has to be touched.
int32_t g_slots[4] = {-1, -1, -1, -1};

const char* const kStackFull = "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().";

// Null covers both a missing entry and an entry whose texture is -1, so callers need only one
// check.
NativeTexture* NativeOf(const Surface* s) {
    return s && s->texture >= 0 ? GR_Texture_Get_Native(s->texture) : nullptr;
}

// The culling flag is not restored here because GR_Surface_Reset_Target sets it even when no slot
// changed.
void ApplyView(const StackEntry& e) {
    GR_Set_Viewport(e.viewport[0], e.viewport[1], e.viewport[2], e.viewport[3]);
    GR_Set_View(e.view.x, e.view.y, e.view.w, e.view.h, e.view.angle);
}

}  // namespace

// Must accept the same numbers that GR_Surface_Format_Name has names for; 7 and 8 lie inside the
// range but are refused. GR_Surface_Create passes its format on without asking here.
bool GR_Surface_Format_Valid(int32_t format) {
    switch (format) {
    case 6: case 9: case 10: case 11: case 12: case 13: case 14: case 15: return true;
    default: return false;
    }
}

const char* GR_Surface_Format_Name(int32_t format) {
    switch (format) {
    case 6: return "surface_rgba8unorm";
    case 9: return "surface_r16float";
    case 10: return "surface_r32float";
    case 11: return "surface_rgba4unorm";
    case 12: return "surface_r8unorm";
    case 13: return "surface_rg8unorm";
    case 14: return "surface_rgba16float";
    case 15: return "surface_rgba32float";
    default: return "surface_unknown";
    }
}

namespace {

// The largest side a render target can have: the device's limit, or before
// there is a device the largest any device here offers.
int32_t LargestSurfaceSide() {
    return Display_HasDevice() ? Graphics::MaxTextureSize() : 16384;
}

}  // namespace

// A negative id asks for a new surface. Any other id must already be in the table and gets a new
// texture, which is how GR_Surface_Resize keeps the id. On failure the entry is erased in both
// cases, so a resize that fails ends the surface.
int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id, int32_t format) {
    if (id < 0) {
        id = g_nextId;
        while (g_surfaces.count(id)) ++id;
        // Advanced before the texture is made, so a failed create uses up its id: if 3 fails, the
        // next surface gets 4.
        g_nextId = id + 1;
        g_surfaces[id] = Surface{id, -1, 0, 0};
    } else if (!g_surfaces.count(id)) {
        return -1;
    }
    // A target the device cannot make fails here, not at its first use.
    bool fits = width > 0 && height > 0 && width <= LargestSurfaceSide() && height <= LargestSurfaceSide();
    int32_t texture = fits ? GR_Texture_Create(width, height, true, format) : -1;
    if (texture < 0) {
        // The entry goes but g_ApplicationSurface keeps the id, so the size getters answer 1 by 1
        // for it instead of -1.
        if (id == g_ApplicationSurface) g_ApplicationWidth = g_ApplicationHeight = 1;
        g_surfaces.erase(id);
        return -1;
    }
    Surface& s = g_surfaces[id];
    s.texture = texture;
    s.width = width;
    s.height = height;
    if (id == g_ApplicationSurface) {
        g_ApplicationWidth = width;
        g_ApplicationHeight = height;
    }
    return id;
}

void GR_Surface_Visit(void (*visit)(const Surface& surface, void* context), void* context) {
    for (const auto& [id, surface] : g_surfaces) visit(surface, context);
}

// The pointer leads into the map: adding or erasing other surfaces leaves it valid, erasing this
// id does not.
Surface* GR_Surface_Get(int32_t id) {
    auto it = g_surfaces.find(id);
    return it == g_surfaces.end() ? nullptr : &it->second;
}

bool GR_Surface_Exists(int32_t id) {
    return GR_Surface_Get(id) != nullptr;
}

// Frees the texture but keeps the entry with texture -1, so that a resize can fill it again under
// the same id. GR_Surface_Free erases the entry afterwards.
Surface* GR_Surface_Release_Texture(int32_t id) {
    for (int32_t slot : g_slots)
        if (slot == id) {
            // The reset can rewrite g_slots, the array this loop is walking, so the walk ends
            // here.
            GR_Surface_Reset_Target();
            break;
        }
    Surface* s = GR_Surface_Get(id);
    if (!s) return nullptr;
    if (s->texture >= 0) GR_Texture_Free(s->texture);
    s->texture = -1;
    return s;
}

void GR_Surface_Free(int32_t id, bool force) {
    if (id == g_ApplicationSurface && !force) return;
    if (!GR_Surface_Exists(id)) return;
    // Queued vertices may still draw from this texture, so they have to go out while it exists.
    Graphics::Flush();
    GR_Surface_Release_Texture(id);
    g_surfaces.erase(id);
}

void GR_Surface_Free_All() {
    // A lost context takes every target with it: unwind the stack first so
    // nothing stays bound to a texture that is gone.
    while (g_depth > 0 && Display_HasDevice() && GR_Surface_Reset_Target()) {
    }
    // The loop above stops early without a device or when a reset fails, so the leftover levels
    // and slots are cleared by hand.
    g_depth = 0;
    for (int32_t& slot : g_slots) slot = -1;
    for (auto& [id, s] : g_surfaces)
        if (s.texture >= 0) GR_Texture_Free(s.texture);
    g_surfaces.clear();
    // The sentinel is negative as an int32_t and so never equals an id from GR_Surface_Create.
    g_ApplicationSurface = kNoApplicationSurface;
}

bool GR_Surface_Resize(int32_t id, int32_t width, int32_t height) {
    if (GR_Surface_In_Stack(id)) {
        Error_Report("Surface in use via surface_set_target(). It can not be resized until it has been removed from "
                     "the surface stack.");
        return false;
    }
    // A resize to the size and format the surface has changes nothing: the
    // texture and what is drawn on it stay (the run controller asks for the
    // application surface's size every frame).
    if (Surface* same = GR_Surface_Get(id); same && same->width == width && same->height == height) {
        const NativeTexture* native = NativeOf(same);
        // A resize gives the surface format 6 whatever it had before, so a surface of the same
        // size in another format still takes the long way.
        if (native && native->format == SURFACE_RGBA8UNORM) return true;
    }
    // From here the old picture is lost: its texture is freed and nothing is copied into the new
    // one.
    Graphics::Flush();
    Surface* s = GR_Surface_Release_Texture(id);
    if (!s) return false;
    s->width = s->height = 0;
    if (id == g_ApplicationSurface) g_ApplicationWidth = g_ApplicationHeight = 1;
    return GR_Surface_Create(width, height, id, 6) >= 0;
}

int32_t GR_Surface_Get_Width(int32_t id) {
    if (id == g_ApplicationSurface) return g_ApplicationWidth;
    Surface* s = GR_Surface_Get(id);
    return s ? s->width : -1;
}

int32_t GR_Surface_Get_Height(int32_t id) {
    if (id == g_ApplicationSurface) return g_ApplicationHeight;
    Surface* s = GR_Surface_Get(id);
    return s ? s->height : -1;
}

int32_t GR_Surface_Get_Texture(int32_t id) {
    Surface* s = GR_Surface_Get(id);
    return s ? s->texture : -1;
}

// The table does not store the format, so it is read from the native texture; 0 means there is
// none and is not a valid format.
int32_t GR_Surface_Get_Format(int32_t id) {
    NativeTexture* native = NativeOf(GR_Surface_Get(id));
    return native ? native->format : 0;
}

// Saved entries count as well, because a reset binds them again. After setting A and then B on
// slot 0, A is no longer in g_slots but sits in g_stack[1].slots.
bool GR_Surface_In_Stack(int32_t id) {
    for (int32_t slot : g_slots)
        if (slot == id) return true;
    for (int32_t d = 0; d < g_depth; ++d)
        for (int32_t slot : g_stack[d].slots)
            if (slot == id) return true;
    return false;
}

int32_t GR_Surface_Stack_Depth() {
    return g_depth;
}

// Slot 0 pushes a stack entry; slots 1 to 3 only rebind and rely on the reset of the enclosing
// slot 0 set to be undone.
bool GR_Surface_Set_Target(int32_t slot, int32_t id) {
    if (slot < 0 || slot > 3) return false;
    bool change = id != g_slots[slot];
    if (change && !Display_HasDevice()) return false;
    if (change) Graphics::Flush();
    NativeTexture* native = NativeOf(GR_Surface_Get(id));
    if (!native) {
        Error_Report("Trying to set a surface target that does not exist.");
        return false;
    }
    if (g_depth >= kSurfaceStackDepth) {
        Error_Report("%s", kStackFull);
        return false;
    }
    if (slot != 0) {
        if (!change) return true;
        g_slots[slot] = id;
        return Graphics::SetRenderTarget(slot, native);
    }
    // The entry is filled before g_depth grows, so returning early leaves the stack as it was.
    StackEntry& e = g_stack[g_depth];
    GR_D3D_GetViewport(e.viewport[0], e.viewport[1], e.viewport[2], e.viewport[3]);
    e.view = GR_Get_View_Area();
    e.cullingOff = GR_Get_Sprite_Culling_Off();
    std::memcpy(e.slots, g_slots, sizeof g_slots);
    // Binding the surface that is already there still counts an entry, so that its reset has one
    // to pop, but the device is left alone.
    if (!change) {
        ++g_depth;
        return true;
    }
    if (!Graphics::PushRenderTarget()) {
        // Nothing was pushed on the device: keeping our entry would make the
        // matching reset pop a device level that belongs to an outer target.
        Error_Report("surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    ++g_depth;
    if (!Graphics::SetRenderTarget(0, native)) return false;
    Surface* s = GR_Surface_Get(id);
    // A new target starts with a view over its whole area: a 320 by 180 surface gets the viewport
    // 0, 0, 320, 180 and no rotation. The lookup above cannot fail, since the native texture was
    // found through the same entry.
    GR_Set_Viewport(0, 0, s->width, s->height);
    GR_Set_View(0.0f, 0.0f, float(s->width), float(s->height), 0.0f);
    g_slots[0] = id;
    return true;
}

bool GR_Surface_Reset_Target() {
    if (g_depth == 0) {
        Error_Report("Unbalanced surface stack. you are trying to pop a surface that has not been set.");
        return false;
    }
    const StackEntry& e = g_stack[g_depth - 1];
    bool change = false;
    for (int32_t i = 3; i >= 0; --i)
        if (e.slots[i] != g_slots[i]) change = true;
    if (change) {
        if (!Display_HasDevice()) return false;
        Graphics::Flush();
        if (!Graphics::PopRenderTarget()) return false;
    }
    // The depth drops only after the device pop worked. The popped entry is still readable through
    // e, because nothing overwrites it until the next set.
    --g_depth;
    std::memcpy(g_slots, e.slots, sizeof g_slots);
    GR_Set_Sprite_Culling_Off(e.cullingOff);
    if (change) ApplyView(e);
    return true;
}

int32_t GR_Surface_Get_Target() {
    return g_slots[0];
}

int32_t GR_Surface_Get_Target_Ext(int32_t slot) {
    return slot < 0 || slot > 3 ? -1 : g_slots[slot];
}

void GR_Surface_Draw(int32_t id, float x, float y) {
    Surface* s = GR_Surface_Get(id);
    if (s && s->texture >= 0) GR_Texture_Draw_Simple(s->texture, x, y);
}

// The angle comes in degrees and is passed on in radians: 90 * 0.017453292 is about 1.5708.
void GR_Surface_Draw_Ext(int32_t id, float x, float y, float xscale, float yscale, float angle, int32_t colour,
                         float alpha) {
    Surface* s = GR_Surface_Get(id);
    if (s && s->texture >= 0)
        GR_Texture_Draw(s->texture, 0, 0, x, y, xscale, yscale, angle * 0.017453292f, colour, alpha);
}

void GR_Surface_Draw_Stretched(int32_t id, float x, float y, float width, float height, int32_t colour,
                               float alpha) {
    Surface* s = GR_Surface_Get(id);
    // Writing !(width > 0) instead of width <= 0 also turns away NaN, and the size checks keep the
    // divisions below from dividing by zero.
    if (!s || s->texture < 0 || !(width > 0.0f) || !(height > 0.0f) || s->width <= 0 || s->height <= 0) return;
    // The scale is the wanted size over the surface's own: 250 across a surface 100 wide gives
    // 2.5.
    GR_Texture_Draw(s->texture, 0, 0, x, y, width / float(s->width), height / float(s->height), 0, colour, alpha);
}

bool GR_Surface_Draw_Part(int32_t id, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, int32_t colour, float alpha) {
    Surface* s = GR_Surface_Get(id);
    // The other draw functions skip a missing surface silently; this one reports it and returns
    // false.
    if (!s || s->texture < 0) {
        Error_Report("Trying to use non-existing surface.");
        return false;
    }
    return GR_Texture_Draw_Part(s->texture, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
}

void GR_Surface_Draw_General(int32_t id, float left, float top, float width, float height, float x, float y,
                             float xscale, float yscale, float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                             float alpha) {
    Surface* s = GR_Surface_Get(id);
    if (s && s->texture >= 0)
        GR_Texture_Draw_General(s->texture, left, top, width, height, x, y, xscale, yscale, angle * 0.017453292f, c1,
                                c2, c3, c4, alpha);
}

// The area arrives as edges and is passed on as position and size: left 10 and right 110 become a
// width of 100.
void GR_Surface_Draw_Tiled(int32_t id, float x, float y, float xscale, float yscale, bool horizontal, bool vertical,
                           float left, float top, float right, float bottom, int32_t colour, float alpha) {
    Surface* s = GR_Surface_Get(id);
    if (s && s->texture >= 0)
        GR_Texture_Draw_Tiled(s->texture, 0, 0, x, y, xscale, yscale, horizontal, vertical, left, top, right - left,
                              bottom - top, colour, alpha);
}

uint8_t* GR_Surface_Read_Part(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!Display_HasDevice() || w <= 0 || h <= 0) return nullptr;
    // Without this, drawing still waiting in the queue would be missing from the pixels.
    Graphics::Flush();
    NativeTexture* native = NativeOf(GR_Surface_Get(id));
    if (!native) return nullptr;
    return Graphics::ReadTexturePixels(native, x, y, w, h);
}

void Surfaces_Reset() {
    GR_Surface_Free_All();
    // Ids start from 0 again, so an id kept from before this call may name a new surface.
    g_nextId = 0;
    // A size the last game asked for its application surface is not the next game's.
    g_ApplicationWidth = g_ApplicationHeight = 0;
    g_ApplicationPendingWidth = g_ApplicationPendingHeight = -1;
}
