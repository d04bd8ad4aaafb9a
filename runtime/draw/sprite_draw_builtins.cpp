// The sprite drawing builtins: each resolves its sprite, applies the
// sub-image conventions (-1: the calling instance's image) and the defaults
// (white, the current draw alpha), and hands everything to one drawing form
// of the sprite. A deleted sprite is never drawn: its slot is empty.
#include <cmath>

#include "runtime/core/compare.h"
#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/value.h"
#include "runtime/draw/draw_builtins_internal.h"
#include "runtime/draw/draw_state.h"
#include "runtime/script/arg_getters.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

namespace {

constexpr int32_t kWhite = 0xFFFFFF;

float F(RValue* args, int i) { return QVGetFloat(args, i); }
int32_t I(RValue* args, int i) { return QVGetInt32(args, i); }

// draw_sprite and draw_sprite_ext: the sprite as a plain number.
CSprite* PlainSprite(RValue* args) {
    const int32_t index = I(args, 0);
    if (index < 0 || index >= Sprite_TableSize()) {
        Error_Report("Trying to draw non-existing sprite.");
        return nullptr;
    }
    CSprite* sprite = Sprite_Get(index);
    if (!sprite) Error_Report("Unable to render sprite %d\n", index);
    return sprite;
}

// The other forms: a sprite reference checked against the table, empty slots refused.
CSprite* CheckedSprite(RValue* args) {
    const int32_t index = QVGetRefIndexChecked(args, 0, REFTYPE_SPRITE, Sprite_Exists, false);
    CSprite* sprite = Sprite_Get(index);
    if (!sprite) Error_Report("Trying to draw non-existing sprite.");
    return sprite;
}

// A float sub-image within the epsilon of -1 is the instance's current image.
float SubImage(RValue* args, int i, CInstance* self) {
    const float frame = F(args, i);
    if (self && std::fabs(double(frame) + 1.0) <= g_MathEpsilon) return self->GetImageIndex();
    return frame;
}

// An integer sub-image of exactly -1 is the floor of the instance's image.
int32_t SubImageInt(RValue* args, int i, CInstance* self) {
    const int32_t frame = I(args, i);
    if (frame == -1 && self) return int32_t(std::floor(self->GetImageIndex()));
    return frame;
}

bool Refuse(const CSprite* sprite, const char* name, bool vector) {
    if (vector && sprite->m_kind == 1) {
        Error_Report("%s: not supported for vector sprites", name);
        return true;
    }
    if (sprite->m_kind == 2) {
        Error_Report("%s: not supported for skeleton based sprites", name);
        return true;
    }
    return false;
}

}  // namespace

BUILTIN_ROUTINE(F_DrawSelf) {
    CSprite* sprite = self ? Sprite_Get(self->m_spriteIndex) : nullptr;
    if (!sprite) return Error_Report("Trying to draw non-existing sprite.");
    sprite->Draw(self->GetImageIndex(), self->m_x, self->m_y, self->m_imageXScale, self->m_imageYScale,
                 self->m_imageAngle, int32_t(self->m_imageBlend), self->m_imageAlpha);
}

BUILTIN_ROUTINE(F_DrawSprite) {
    if (CSprite* sprite = PlainSprite(args)) sprite->DrawSimple(SubImage(args, 1, self), F(args, 2), F(args, 3));
}

BUILTIN_ROUTINE(F_DrawSpriteExt) {
    if (CSprite* sprite = PlainSprite(args))
        sprite->Draw(SubImage(args, 1, self), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), I(args, 7),
                     F(args, 8));
}

BUILTIN_ROUTINE(F_DrawSpritePos) {
    CSprite* sprite = CheckedSprite(args);
    if (!sprite || Refuse(sprite, "draw_sprite_pos", true)) return;
    sprite->DrawPos(I(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7), F(args, 8),
                    F(args, 9), int32_t(0xFFFFFFFF), F(args, 10));
}

BUILTIN_ROUTINE(F_DrawSpriteStretched) {
    CSprite* sprite = CheckedSprite(args);
    if (!sprite || Refuse(sprite, "draw_sprite_stretched", false)) return;
    sprite->DrawStretched(SubImageInt(args, 1, self), F(args, 2), F(args, 3), F(args, 4), F(args, 5), kWhite,
                          GR_Draw_Get_Alpha());
}

BUILTIN_ROUTINE(F_DrawSpriteStretchedExt) {
    CSprite* sprite = CheckedSprite(args);
    if (!sprite || Refuse(sprite, "draw_sprite_stretched_ext", false)) return;
    sprite->DrawStretched(SubImageInt(args, 1, self), F(args, 2), F(args, 3), F(args, 4), F(args, 5), I(args, 6),
                          F(args, 7));
}

BUILTIN_ROUTINE(F_DrawSpritePart) {
    CSprite* sprite = CheckedSprite(args);
    if (!sprite || Refuse(sprite, "draw_sprite_part", true)) return;
    sprite->DrawPart(SubImageInt(args, 1, self), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                     F(args, 7), 1, 1, kWhite, GR_Draw_Get_Alpha());
}

BUILTIN_ROUTINE(F_DrawSpritePartExt) {
    CSprite* sprite = CheckedSprite(args);
    if (!sprite || Refuse(sprite, "draw_sprite_part_ext", true)) return;
    sprite->DrawPart(SubImageInt(args, 1, self), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                     F(args, 7), F(args, 8), F(args, 9), I(args, 10), F(args, 11));
}

BUILTIN_ROUTINE(F_DrawSpriteGeneral) {
    CSprite* sprite = CheckedSprite(args);
    if (!sprite || Refuse(sprite, "draw_sprite_general", true)) return;
    sprite->DrawGeneral(SubImageInt(args, 1, self), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                        F(args, 7), F(args, 8), F(args, 9), F(args, 10), I(args, 11), I(args, 12), I(args, 13),
                        I(args, 14), F(args, 15));
}

BUILTIN_ROUTINE(F_DrawSpriteTiled) {
    if (!g_pCurrentRoom) return;
    CSprite* sprite = CheckedSprite(args);
    if (!sprite || Refuse(sprite, "draw_sprite_tiled", false)) return;
    sprite->DrawTiled(SubImageInt(args, 1, self), F(args, 2), F(args, 3), 1, 1, true, true, 0, 0,
                      float(g_pCurrentRoom->m_width), float(g_pCurrentRoom->m_height), kWhite, GR_Draw_Get_Alpha());
}

BUILTIN_ROUTINE(F_DrawSpriteTiledExt) {
    if (!g_pCurrentRoom) return;
    CSprite* sprite = CheckedSprite(args);
    if (!sprite || Refuse(sprite, "draw_sprite_tiled_ext", false)) return;
    sprite->DrawTiled(SubImageInt(args, 1, self), F(args, 2), F(args, 3), F(args, 4), F(args, 5), true, true, 0, 0,
                      float(g_pCurrentRoom->m_width), float(g_pCurrentRoom->m_height), I(args, 6), F(args, 7));
}
