// The sprite drawing builtins: each resolves its sprite, applies the
// sub-image conventions (-1: the calling instance's image) and the defaults
// (white, the current draw alpha), and hands everything to one drawing form
// of the sprite. A deleted sprite is never drawn: its slot is empty.
#include <cmath>

#include "runtime/core/compare.h"
#include "runtime/core/error_report.h"
#include "runtime/core/array.h"
#include "runtime/core/instance.h"
#include "runtime/core/js_object.h"
#include "runtime/gfx/texture.h"
#include "runtime/script/vm_exec.h"
#include "runtime/core/value.h"
#include "runtime/draw/draw_builtins_internal.h"
#include "runtime/gfx/builtin_values.h"
#include "runtime/draw/draw_fast.h"
#include "runtime/draw/draw_state.h"
#include "runtime/script/arg_getters.h"
#include "runtime/sprite/nine_slice_object.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

namespace {

// All three 8-bit channels at full. The forms whose scripts pass no colour use it together with
// GR_Draw_Get_Alpha(), so they tint nothing but still follow the current draw alpha.
constexpr int32_t kWhite = 0xFFFFFF;

float F(RValue* args, int i) { return QVGetFloat(args, i); }
int32_t I(RValue* args, int i) { return QVGetInt32(args, i); }

// draw_sprite and draw_sprite_ext: the sprite as a plain number.
CSprite* PlainSprite(RValue* args) {
    // The range test has to come before Sprite_Get, since this form takes a bare number that may
    // be anything. The two failures get different messages: an index outside the table is
    // non-existing, while an index inside it with an empty slot names the number. Either way the
    // caller gets null and must not draw.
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
    // The index comes back from the reference check, which is given Sprite_Exists as its test. The
    // slot is still looked up and tested afterwards, so a null result always comes with a message
    // and callers return without reporting again.
    const int32_t index = QVGetRefIndexChecked(args, 0, REFTYPE_SPRITE, Sprite_Exists, false);
    CSprite* sprite = Sprite_Get(index);
    if (!sprite) Error_Report("Trying to draw non-existing sprite.");
    return sprite;
}

// A float sub-image within the epsilon of -1 is the instance's current image.
float SubImage(RValue* args, int i, CInstance* self) {
    const float frame = F(args, i);
    // The sum is done in double and compared with a tolerance, so a computed value that lands just
    // beside -1 still counts. The image index is returned with its fraction: at image 2.7 the draw
    // gets 2.7, whereas SubImageInt below gives 2. Without an instance, -1 is passed on unchanged.
    if (self && std::fabs(double(frame) + 1.0) <= g_MathEpsilon) return self->GetImageIndex();
    return frame;
}

// An integer sub-image of exactly -1 is the floor of the instance's image.
int32_t SubImageInt(RValue* args, int i, CInstance* self) {
    const int32_t frame = I(args, i);
    // Only -1 is replaced; -2 goes through as it is. The floor rounds down rather than towards
    // zero, so 2.7 becomes 2 and -0.5 becomes -1, where a plain cast would give 0.
    if (frame == -1 && self) return int32_t(std::floor(self->GetImageIndex()));
    return frame;
}

// Says whether a drawing form must give up on this sprite, reporting why under the builtin's
// script name. Skeleton sprites (kind 2) are refused by every caller, vector sprites (kind 1) only
// where the caller passes true. The sprite must not be null, so callers test that first, in the
// same condition.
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

// Draws the instance's own sprite with the instance's position, scale, angle, blend and alpha, not
// with the draw state's alpha. A missing instance and an empty sprite slot share one message.
// F_DrawSelf is only a forward to this, so both routes behave alike.
void Fast_DrawSelf(CInstance* self) {
    CSprite* sprite = self ? Sprite_Get(self->m_spriteIndex) : nullptr;
    if (!sprite) return Error_Report("Trying to draw non-existing sprite.");
    sprite->Draw(self->GetImageIndex(), self->m_x, self->m_y, self->m_imageXScale, self->m_imageYScale,
                 self->m_imageAngle, int32_t(self->m_imageBlend), self->m_imageAlpha);
}

namespace {

// The sprite of a fast path, or the builtins' error when there is none.
CSprite* FastSprite(int32_t index) {
    // The range test guards the table lookup, and unlike PlainSprite an index out of range and an
    // empty slot end in the same message, with the number in it.
    CSprite* sprite = index >= 0 && index < Sprite_TableSize() ? Sprite_Get(index) : nullptr;
    if (!sprite) Error_Report("Unable to render sprite %d\n", index);
    return sprite;
}

// The fast paths take any negative frame as the instance's image, not just -1, and cut its
// fraction towards zero: image 2.7 gives 2.0. A frame that is zero or more keeps its fraction, and
// without an instance a negative one is passed on.
float FastFrame(CInstance* self, float frame) {
    return frame < 0 && self ? std::trunc(self->GetImageIndex()) : frame;
}

}  // namespace

// Takes arguments already converted to plain numbers, so no RValue is read here. A sprite that
// cannot be found has been reported by FastSprite and nothing is drawn.
void Fast_DrawSprite(CInstance* self, int32_t index, float frame, float x, float y) {
    if (CSprite* sprite = FastSprite(index)) sprite->DrawSimple(FastFrame(self, frame), x, y);
}

// Only the low 24 bits of the colour reach Draw, so a colour of -1 becomes 0xFFFFFF. Opacity comes
// from the separate alpha parameter.
void Fast_DrawSpriteExt(CInstance* self, int32_t index, float frame, float x, float y, float xscale, float yscale,
                        float angle, int32_t colour, float alpha) {
    if (CSprite* sprite = FastSprite(index))
        sprite->Draw(FastFrame(self, frame), x, y, xscale, yscale, angle, colour & 0xFFFFFF, alpha);
}

BUILTIN_ROUTINE(F_DrawSelf) { Fast_DrawSelf(self); }

// Uses the plain-number lookup and the float sub-image, so an animated instance hands over its
// fractional image. Scale, angle, colour and alpha are left to DrawSimple.
BUILTIN_ROUTINE(F_DrawSprite) {
    if (CSprite* sprite = PlainSprite(args)) sprite->DrawSimple(SubImage(args, 1, self), F(args, 2), F(args, 3));
}

BUILTIN_ROUTINE(F_DrawSpriteExt) {
    if (CSprite* sprite = PlainSprite(args))
        sprite->Draw(SubImage(args, 1, self), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), I(args, 7),
                     F(args, 8));
}

// Arguments 2 to 9 are eight floats handed over in script order, and the alpha is argument 10
// rather than the draw state's. Vector and skeleton sprites are both refused before anything is
// read beyond the sprite.
BUILTIN_ROUTINE(F_DrawSpritePos) {
    CSprite* sprite = CheckedSprite(args);
    if (!sprite || Refuse(sprite, "draw_sprite_pos", true)) return;
    sprite->DrawPos(I(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7), F(args, 8),
                    F(args, 9), int32_t(0xFFFFFFFF), F(args, 10));
}

// Vector sprites are let through here, since Refuse gets false; only skeleton sprites stop. The
// Ext form differs just in taking colour and alpha from arguments 6 and 7 instead of white and the
// draw alpha.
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

// The two literal ones are the scales that F_DrawSpritePartExt reads from arguments 8 and 9. Both
// forms end in the same DrawPart call, so a change to its parameter order must be made in both.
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

// Takes four separate colours, arguments 11 to 14, where the other forms take one, and then a
// single alpha from argument 15.
BUILTIN_ROUTINE(F_DrawSpriteGeneral) {
    CSprite* sprite = CheckedSprite(args);
    if (!sprite || Refuse(sprite, "draw_sprite_general", true)) return;
    sprite->DrawGeneral(SubImageInt(args, 1, self), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                        F(args, 7), F(args, 8), F(args, 9), F(args, 10), I(args, 11), I(args, 12), I(args, 13),
                        I(args, 14), F(args, 15));
}

BUILTIN_ROUTINE(F_DrawSpriteTiled) {
    // The tiled area is the current room, from 0, 0 to its width and height, so without a room
    // there is nothing to cover. This test comes first: with no room, even a bad sprite argument
    // is passed over without a message. The Ext form keeps the same order.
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

// ---- sprite and texture information ----------------------------------------------------------

namespace {

// The UV set of a frame's page entry: where its stored pixels sit on the page
// (0..1), the stored rectangle's offset in the frame, and the share of the
// untrimmed frame it covers. The default set when the page cannot be had.
void UvSet(RValue& result, const TPE* entry) {
    // The default set: the whole page from 0, 0 to 1, 1, no offset, and full coverage. It stands
    // when the entry is null, the page is missing, or a page or bounding size is not positive,
    // which also keeps the divisions below away from zero.
    double uvs[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    GRTexture* page = entry ? GR_Texture_Get(entry->texture, false, true, true, true) : nullptr;
    if (page && page->width > 0 && page->height > 0 && entry->boundingWidth > 0 && entry->boundingHeight > 0) {
        // On a 1024 wide page, an entry at x 256 with cropWidth 128 gives a left edge of 0.25 and
        // a right edge of 0.375. The edges use the crop size but the shares use w and h: w 30 in a
        // boundingWidth of 40 gives 0.75. The two sizes are not interchangeable.
        const float rw = 1.0f / float(page->width), rh = 1.0f / float(page->height);
        uvs[0] = double(rw * float(entry->x));
        uvs[1] = double(rh * float(entry->y));
        uvs[2] = double(rw * float(entry->x + entry->cropWidth));
        uvs[3] = double(rh * float(entry->y + entry->cropHeight));
        uvs[4] = entry->xOffset;
        uvs[5] = entry->yOffset;
        uvs[6] = double(entry->w) / entry->boundingWidth;
        uvs[7] = double(entry->h) / entry->boundingHeight;
    }
    GfxResult_Reals(result, uvs, 8);
}

// A negative sub-image is the floor of the calling instance's image.
int32_t FrameOf(RValue* args, int i, CInstance* self) {
    const int32_t frame = I(args, i);
    // Unlike SubImageInt, every negative number selects the instance's image, not only -1. Without
    // an instance the negative number goes on to GetTPE.
    if (frame < 0 && self) return int32_t(std::floor(self->GetImageIndex()));
    return frame;
}

// The same lookup as CheckedSprite with a message about textures; null means the error has been
// reported and the caller just returns.
CSprite* TextureSprite(RValue* args) {
    CSprite* sprite = Sprite_Get(QVGetRefIndexChecked(args, 0, REFTYPE_SPRITE, Sprite_Exists, false));
    if (!sprite) Error_Report("Trying to get texture from non-existing sprite.");
    return sprite;
}

// The value is taken by value so that callers can pass a temporary, while JS_Put still gets an
// address that is valid during the call.
void Put(QVObjectBase* object, const char* name, RValue value) {
    JS_Put(object, &value, name, false);
}

// The struct has to be created before it is set up as an object, as the second call works on what
// the first put into the RValue. Callers then fill it through pObj.
RValue NewStruct() {
    RValue made;
    VM_NewStruct(&made);
    Struct_InitAsObject(&made);
    return made;
}

}  // namespace

BUILTIN_ROUTINE(F_SpriteGetUVs) {
    CSprite* sprite = TextureSprite(args);
    if (!sprite) return;
    if (sprite->m_kind != 0) return Error_Report("sprite_get_uvs: not supported for vector sprites");
    // A null entry from GetTPE needs no test here: UvSet answers it with the default set.
    UvSet(result, sprite->GetTPE(FrameOf(args, 1, self)));
}

// Only a page entry's handle has a place on a page; a plain texture index (a
// surface's, a whole page's) and anything that names nothing give the default set.
BUILTIN_ROUTINE(F_TextureGetUVs) {
    UvSet(result, GR_TPE_FromHandle(QVGetPtrOrNumber(args, 0)));
}

// The handle of the frame's texture page entry: the primitive and shader
// builtins draw from its page, and texture_get_uvs finds the frame's place on
// it. A registered handle, never an address.
BUILTIN_ROUTINE(F_SpriteGetTexture) {
    CSprite* sprite = TextureSprite(args);
    if (!sprite) return;
    if (sprite->m_kind == 1) return Error_Report("sprite_get_texture: not supported for vector sprites");
    // The old value is released before its payload is overwritten, or a heap value held there
    // would lose its last trace. The result then becomes a pointer of -1, which a skeleton sprite
    // or a frame without an entry leaves in place. A vector sprite returns earlier, with the
    // result untouched.
    result.ReleaseIfHeap();
    result.v64 = -1;
    result.flags = 0;
    result.kind = VALUE_PTR;
    if (sprite->m_kind == 2) return Error_Report("sprite_get_texture: not supported for skeleton based sprites");
    if (const TPE* entry = sprite->GetTPE(FrameOf(args, 1, self))) result.v64 = GR_TPE_Handle(entry);
}

BUILTIN_ROUTINE(F_SpriteGetInfo) {
    CSprite* sprite = Sprite_Get(QVGetRefIndexChecked(args, 0, REFTYPE_SPRITE, Sprite_Exists, false));
    // The struct is built in a local and stored in the result as the last step, so this return
    // leaves the result as it was.
    if (!sprite) return;
    RValue info = NewStruct();
    QVObjectBase* o = info.pObj;
    Put(o, "width", RValue(double(sprite->m_width)));
    Put(o, "height", RValue(double(sprite->m_height)));
    Put(o, "xoffset", RValue(double(sprite->m_xOrigin)));
    Put(o, "yoffset", RValue(double(sprite->m_yOrigin)));
    Put(o, "transparent", RValue(sprite->m_transparent));
    Put(o, "smooth", RValue(sprite->m_smooth));
    Put(o, "preload", RValue(sprite->m_preload));
    Put(o, "type", RValue(double(sprite->m_kind)));
    Put(o, "bbox_left", RValue(double(sprite->m_bboxLeft)));
    Put(o, "bbox_top", RValue(double(sprite->m_bboxTop)));
    Put(o, "bbox_right", RValue(double(sprite->m_bboxRight)));
    Put(o, "bbox_bottom", RValue(double(sprite->m_bboxBottom)));
    RValue name;
    // A sprite without a name reports an empty string, so the key always holds a string.
    RValue_SetString(&name, sprite->m_pName ? sprite->m_pName : "");
    Put(o, "name", name);
    Put(o, "num_subimages", RValue(double(sprite->m_numFrames)));
    // The sprite's own playback speed is not reported: only its sequence's.
    const SpriteSequence* sequence = sprite->Sequence();
    // Without a sequence the speed reads 1 and the type -1, so a script can tell from the type
    // that no sequence supplied them.
    Put(o, "frame_speed", RValue(sequence ? double(sequence->playbackSpeed) : 1.0));
    Put(o, "frame_type", RValue(sequence ? double(sequence->playbackSpeedType) : -1.0));
    // Both flags come from the one collision kind, so at most one of them is true; any kind other
    // than 1 or 2 makes both false.
    Put(o, "use_mask", RValue(sprite->m_collisionKind == 1));
    Put(o, "rotated_bounds", RValue(sprite->m_collisionKind == 2));
    Put(o, "num_masks", RValue(double(sprite->m_masksGenerated ? sprite->GeneratedMaskCount()
                                                                : sprite->m_storedMaskCount)));
    // Only kind 0 gets a frames key. For the other kinds the key is absent, whereas nineslice,
    // messages and frame_info are present and undefined when there is nothing to tell.
    if (sprite->m_kind == 0) {
        RValue frames;
        frames.pArray = Array_New();
        frames.flags = 0;
        frames.kind = VALUE_ARRAY;
        // Filling runs from the last index down, so the first store already reaches the final
        // length. With no frames the loop does not run and the array stays empty.
        for (int32_t i = sprite->m_numFrames - 1; i >= 0; --i) {
            const TPE* e = sprite->GetTPE(i);
            RValue frame = NewStruct();
            // A frame without a page entry still gets a full struct, with zeros and a texture of
            // -1. The order must match names below, because the loop pairs the two arrays by
            // position.
            const int16_t fields[11] = {e ? e->x : int16_t(0), e ? e->y : int16_t(0), e ? e->w : int16_t(0),
                                        e ? e->h : int16_t(0), e ? e->xOffset : int16_t(0),
                                        e ? e->yOffset : int16_t(0), e ? e->cropWidth : int16_t(0),
                                        e ? e->cropHeight : int16_t(0), e ? e->boundingWidth : int16_t(0),
                                        e ? e->boundingHeight : int16_t(0), e ? e->texture : int16_t(-1)};
            const char* names[11] = {"x", "y", "w", "h", "x_offset", "y_offset", "crop_width", "crop_height",
                                     "original_width", "original_height", "texture"};
            for (int k = 0; k < 11; ++k) Put(frame.pObj, names[k], RValue(double(fields[k])));
            RValue_StoreArrayElement(&frames, &frame, nullptr, i);
        }
        Put(o, "frames", frames);
    }
    RValue undefined;
    // The object is asked for only when the sprite has a nine-slice, and is then wrapped by hand
    // as a struct value.
    if (sprite->GetNineSlice()) {
        RValue nineSlice;
        nineSlice.pObj = sprite->NineSliceObject();
        nineSlice.flags = 0;
        nineSlice.kind = VALUE_STRUCT;
        Put(o, "nineslice", nineSlice);
    } else {
        Put(o, "nineslice", undefined);
    }
    if (sequence) {
        RValue messages;
        messages.pArray = Array_New();
        messages.flags = 0;
        messages.kind = VALUE_ARRAY;
        // The size is cast to signed before 1 is taken off, so an empty list starts at -1 and the
        // loop is skipped; in the unsigned type it would wrap to a huge index. The frame loop
        // below relies on the same cast.
        for (int32_t i = int32_t(sequence->messages.size()) - 1; i >= 0; --i) {
            const SpriteSequence::Message& m = sequence->messages[size_t(i)];
            RValue entry = NewStruct();
            Put(entry.pObj, "frame", RValue(double(m.frame)));
            RValue text;
            RValue_SetString(&text, m.text.c_str());
            Put(entry.pObj, "message", text);
            RValue_StoreArrayElement(&messages, &entry, nullptr, i);
        }
        Put(o, "messages", messages);
        RValue frameInfo;
        frameInfo.pArray = Array_New();
        frameInfo.flags = 0;
        frameInfo.kind = VALUE_ARRAY;
        for (int32_t i = int32_t(sequence->frames.size()) - 1; i >= 0; --i) {
            const SpriteSequence::FrameKey& k = sequence->frames[size_t(i)];
            RValue entry = NewStruct();
            Put(entry.pObj, "frame", RValue(double(k.frame)));
            Put(entry.pObj, "duration", RValue(double(k.duration)));
            RValue image;
            // The image index is stored as a 32-bit integer value, while frame and duration beside
            // it are doubles.
            image.v32 = k.imageIndex;
            image.flags = 0;
            image.kind = VALUE_INT32;
            Put(entry.pObj, "image_index", image);
            RValue_StoreArrayElement(&frameInfo, &entry, nullptr, i);
        }
        Put(o, "frame_info", frameInfo);
    } else {
        Put(o, "frame_info", undefined);
        Put(o, "messages", undefined);
    }
    result = info;
}
