#include "runtime/draw/layer_draw.h"

#include <algorithm>
#include <vector>

#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/draw/room_renderer.h"
#include "runtime/draw/shapes.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/window/window_services.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/game_object.h"
#include "runtime/world/room.h"

namespace {

constexpr int32_t kDraw = 0;
constexpr uint32_t kHidden = INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | 0x100000u;

// An instance's draw: its draw event, or its sprite when its object has none.
void DrawInstance(CInstance* instance, CObject* object) {
    if (object->HasEvent(EVENT_DRAW, kDraw)) {
        PerformEvent(instance, instance, instance->m_objectIndex, EVENT_DRAW, kDraw);
        return;
    }
    CSprite* sprite = Sprite_Get(instance->m_spriteIndex);
    if (!sprite) return;
    if (instance->m_instanceFlags & INSTANCE_SIMPLE_DRAW) sprite->DrawSimpleInstance(instance);
    else sprite->DrawInstance(instance);
}

// The legacy model: the room's visible instances that take part, deepest
// first (equal depths keep the room's order). Taken again for each pass: an
// event may create, destroy or hide instances.
std::vector<CInstance*> ByDepth(CRoom* room, int32_t number) {
    std::vector<CInstance*> drawers;
    for (CInstance* instance = room->m_pFirstActive; instance; instance = instance->m_pNext) {
        if ((instance->m_instanceFlags & kHidden) || !(instance->m_instanceFlags & INSTANCE_VISIBLE)) continue;
        CObject* object = Object_FindByIndex(instance->m_objectIndex);
        if (!object) continue;
        if (object->HasEvent(EVENT_DRAW, number) || (number == kDraw && Sprite_Exists(instance->m_spriteIndex)))
            drawers.push_back(instance);
    }
    std::stable_sort(drawers.begin(), drawers.end(),
                     [](const CInstance* a, const CInstance* b) { return a->m_depth > b->m_depth; });
    return drawers;
}

bool LegacyPass(CRoom* room, int32_t number, bool clearFirst) {
    bool cleared = false;
    for (CInstance* instance : ByDepth(room, number)) {
        if (instance->m_instanceFlags & kHidden) continue;
        CObject* object = Object_FindByIndex(instance->m_objectIndex);
        if (!object) continue;
        if (number == kDraw) {
            DrawInstance(instance, object);
            continue;
        }
        if (clearFirst && !cleared) {
            GR_Draw_Clear(uint32_t(Window_GetColour()));
            cleared = true;
        }
        PerformEvent(instance, instance, instance->m_objectIndex, EVENT_DRAW, number);
    }
    return cleared;
}

}  // namespace

void Layers_Draw(CRoom* room, const VisibleRect&) {
    if (!room) return;
    LegacyPass(room, kDraw, false);
}

void Layers_DrawEvent(CRoom* room, const VisibleRect&, int32_t number) {
    if (!room) return;
    LegacyPass(room, number, false);
}

bool Layers_DrawEventClear(CRoom* room, const VisibleRect&, int32_t number, bool clearFirst) {
    if (!room) return false;
    return LegacyPass(room, number, clearFirst);
}
