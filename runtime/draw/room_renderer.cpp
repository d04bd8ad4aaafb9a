#include "runtime/draw/room_renderer.h"

#include <algorithm>
#include <vector>

#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/draw/debug_overlay.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/game_object.h"
#include "runtime/world/room.h"

namespace {

// Draw event numbers.
constexpr int32_t kDraw = 0, kGui = 64, kDrawBegin = 72, kDrawEnd = 73, kGuiBegin = 74, kGuiEnd = 75,
                  kPreDraw = 76, kPostDraw = 77;

// The room's visible instances whose object has the draw event, deepest
// first (equal depths keep the room's order); in the draw pass also those
// without it that show a sprite, which draw their sprite themselves. Taken
// again for each pass: an event may create, destroy or hide instances.
std::vector<CInstance*> Drawers(CRoom* room, int32_t number) {
    std::vector<CInstance*> drawers;
    for (CInstance* instance = room->m_pFirstActive; instance; instance = instance->m_pNext) {
        if (instance->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED)) continue;
        if (!(instance->m_instanceFlags & INSTANCE_VISIBLE)) continue;
        CObject* object = Object_FindByIndex(instance->m_objectIndex);
        if (!object) continue;
        if (object->HasEvent(EVENT_DRAW, number) || (number == kDraw && Sprite_Exists(instance->m_spriteIndex)))
            drawers.push_back(instance);
    }
    std::stable_sort(drawers.begin(), drawers.end(),
                     [](const CInstance* a, const CInstance* b) { return a->m_depth > b->m_depth; });
    return drawers;
}

void DrawPass(CRoom* room, int32_t number) {
    for (CInstance* instance : Drawers(room, number)) {
        if (instance->m_instanceFlags & INSTANCE_DESTROYED) continue;
        CObject* object = Object_FindByIndex(instance->m_objectIndex);
        if (!object || object->HasEvent(EVENT_DRAW, number)) {
            PerformEvent(instance, instance, instance->m_objectIndex, EVENT_DRAW, number);
            continue;
        }
        CSprite* sprite = Sprite_Get(instance->m_spriteIndex);
        if (!sprite) continue;
        if (instance->m_instanceFlags & INSTANCE_SIMPLE_DRAW) sprite->DrawSimpleInstance(instance);
        else sprite->DrawInstance(instance);
    }
}

// One view of the whole room: its clear, then draw begin, draw and draw end.
void DrawTheRoom(CRoom* room) {
    uint32_t which = (room->m_clearDisplay ? 2u : 0u) | (room->m_showColour ? 1u : 0u);
    if (which) Graphics::Clear(room->m_backgroundColour | 0xFF000000u, 1.0f, 0, which | 6u);
    DrawPass(room, kDrawBegin);
    DrawPass(room, kDraw);
    DrawPass(room, kDrawEnd);
}

}  // namespace

void DrawRoom(CRoom* room) {
    if (!room) return;
    const int32_t w = Display_GetWindowWidth(), h = Display_GetWindowHeight();
    GR_Set_Viewport(0, 0, w, h);
    GR_Set_View(0.0f, 0.0f, float(w), float(h), 0.0f);
    DrawPass(room, kPreDraw);
    GR_Set_View(0.0f, 0.0f, float(room->m_width), float(room->m_height), 0.0f);
    DrawTheRoom(room);
    Graphics::Flush();
    GR_Set_View(0.0f, 0.0f, float(w), float(h), 0.0f);
    DrawPass(room, kPostDraw);
    // The GUI passes draw over the window in its own pixels.
    DrawPass(room, kGuiBegin);
    DrawPass(room, kGui);
    DrawPass(room, kGuiEnd);
    Graphics::Flush();
    DbgOverlay_Draw();
}
