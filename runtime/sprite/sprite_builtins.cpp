// The sprite builtins of the resource module: properties, masks, creation,
// copying, deletion and saving. Sprite arguments are references checked
// against the table (an index outside it, or a deleted sprite's empty slot,
// raises the invalid-reference error) except where a builtin reads its
// argument quietly. Each builtin converts its arguments and calls the
// sprite or the table; nothing here knows how frames are stored.
#include "runtime/sprite/sprite_builtins.h"

#include <cstring>
#include <memory>
#include <vector>

#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/service_census.h"
#include "runtime/core/array.h"
#include "runtime/core/value.h"
#include "runtime/gfx/bitmap32.h"
#include "runtime/gfx/image_decode.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_results.h"
#include "runtime/script/console.h"
#include "runtime/sprite/nine_slice.h"
#include "runtime/sprite/nine_slice_object.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"

namespace {

// The sprite of a checked argument; null (after the error) when it names none.
CSprite* SpriteArg(RValue* args, int position) {
    // The checked getter tests the index with Sprite_Exists and raises the error itself, so
    // callers only test for null and return. They must do that before touching the sprite, as the
    // code after the error still runs.
    return Sprite_Get(QVGetRefIndexChecked(args, position, REFTYPE_SPRITE, Sprite_Exists, false));
}

// The reference packs the asset type in the upper 32 bits and the index in the lower 32: index 5
// gives (REFTYPE_SPRITE << 32) | 5. The cast to uint32_t keeps a negative index from
// sign-extending over the type, so -1 becomes 0xFFFFFFFF in the lower half and the type survives.
void SpriteReference(RValue& result, int32_t index) {
    // Whatever the result held must be released before its payload and kind are overwritten, or
    // the heap value would be lost.
    result.ReleaseIfHeap();
    result.v64 = int64_t((uint64_t(REFTYPE_SPRITE) << 32) | uint32_t(index));
    result.flags = 0;
    result.kind = VALUE_REF;
}

// Script truth as these builtins take it: 1 and above are true, 0 and negative numbers are false,
// so -1 does not switch an option on.
bool Flag(RValue* args, int position) {
    return QVGetInt32(args, position) > 0;
}

// The index is not read through SpriteArg, because a missing sprite is an ordinary answer here: it
// gives 0 instead of raising the invalid-reference error.
BUILTIN_ROUTINE(F_SpriteExists) {
    BuiltinResult_Number(&result, Sprite_Exists(QVGetRef(args, 0, REFTYPE_SPRITE, true)) ? 1 : 0);
}

BUILTIN_ROUTINE(F_SpriteGetName) {
    RValue_SetString(&result, Sprite_Get_Name(QVGetRef(args, 0, REFTYPE_SPRITE, true)));
}

// The integer and box getters answer -1 when the sprite is missing.
template <class Read>
void Property(RValue& result, RValue* args, Read read) {
    // The -1 is stored before the lookup, so it is what remains when SpriteArg raises its error
    // and returns null. The lambda runs only on a sprite that was found.
    BuiltinResult_Number(&result, -1);
    if (const CSprite* sprite = SpriteArg(args, 0)) BuiltinResult_Number(&result, read(*sprite));
}

BUILTIN_ROUTINE(F_SpriteGetNumber) { Property(result, args, [](const CSprite& s) { return double(s.m_numFrames); }); }
BUILTIN_ROUTINE(F_SpriteGetWidth) { Property(result, args, [](const CSprite& s) { return double(s.m_width); }); }
BUILTIN_ROUTINE(F_SpriteGetHeight) { Property(result, args, [](const CSprite& s) { return double(s.m_height); }); }
BUILTIN_ROUTINE(F_SpriteGetXOffset) { Property(result, args, [](const CSprite& s) { return double(s.m_xOrigin); }); }
BUILTIN_ROUTINE(F_SpriteGetYOffset) { Property(result, args, [](const CSprite& s) { return double(s.m_yOrigin); }); }
BUILTIN_ROUTINE(F_SpriteGetBboxMode) { Property(result, args, [](const CSprite& s) { return double(s.m_bboxMode); }); }
// The box edges are floats in the sprite, unlike the integer size and origin, so scripts can get
// fractional values from these four getters.
BUILTIN_ROUTINE(F_SpriteGetBboxLeft) { Property(result, args, [](const CSprite& s) { return double(s.m_bboxLeft); }); }
BUILTIN_ROUTINE(F_SpriteGetBboxRight) { Property(result, args, [](const CSprite& s) { return double(s.m_bboxRight); }); }
BUILTIN_ROUTINE(F_SpriteGetBboxTop) { Property(result, args, [](const CSprite& s) { return double(s.m_bboxTop); }); }
BUILTIN_ROUTINE(F_SpriteGetBboxBottom) {
    Property(result, args, [](const CSprite& s) { return double(s.m_bboxBottom); });
}

// Arguments in order: sprite, separate masks, box mode, four rectangle values, shape, tolerance. A
// sprite without frames is left alone without an error, since it has nothing to build a mask from.
BUILTIN_ROUTINE(F_SpriteCollisionMask) {
    CSprite* sprite = SpriteArg(args, 0);
    if (!sprite || sprite->m_numFrames <= 0) return;
    if (sprite->m_kind == 1) return Error_Report("sprite_collision_mask: not supported for vector sprites");
    // The casts drop the fraction towards zero, so 3.7 becomes 3 and -0.5 becomes 0.
    // sprite_set_bbox keeps its values as floats instead.
    const int32_t rect[4] = {int32_t(QVGetFloat(args, 3)), int32_t(QVGetFloat(args, 4)), int32_t(QVGetFloat(args, 5)),
                             int32_t(QVGetFloat(args, 6))};
    const int32_t shape = QVGetInt32(args, 7);
    // A rectangle needs no per-pixel test, so its kind is 0 and the box alone decides. The
    // precise, ellipse and diamond shapes all give 1, which makes collisions consult the masks.
    // Any other shape number also gives 1.
    sprite->m_collisionKind = shape == SPRITE_MASK_RECTANGLE ? 0 : 1;
    // The tolerance is moved into the top byte, where a pixel holds its alpha, so 10 becomes
    // 0x0A000000. Only the low eight bits of the argument survive the shift; the useful range is 0
    // to 255.
    const uint32_t tolerance = uint32_t(QVGetInt32(args, 8)) << 24;
    sprite->SetCollisionMask(Flag(args, 1), QVGetInt32(args, 2), rect, shape, tolerance);
    // Instances keep boxes derived from the sprite's box, so they are refreshed only after the new
    // mask and box are in place.
    Sprite_RefreshInstanceBBoxes(sprite->m_index);
}

// Stands in for four names in the table below. The arguments are not read at all, so even an
// invalid sprite or font index raises no error.
BUILTIN_ROUTINE(F_SpriteReturnZero) {
    BuiltinResult_Number(&result, 0);
}

BUILTIN_ROUTINE(F_SpriteSetOffset) {
    CSprite* sprite = SpriteArg(args, 0);
    if (!sprite) return;
    sprite->m_xOrigin = QVGetInt32(args, 1);
    sprite->m_yOrigin = QVGetInt32(args, 2);
    // Both origin fields must be written before this call, so that the radius is not computed from
    // one new and one old coordinate. The instance boxes follow last, as they are laid out about
    // the origin.
    sprite->ComputeMaxRadius();
    Sprite_RefreshInstanceBBoxes(sprite->m_index);
}

BUILTIN_ROUTINE(F_SpriteSetBboxMode) {
    CSprite* sprite = SpriteArg(args, 0);
    if (!sprite) return;
    const int32_t mode = QVGetInt32(args, 1);
    // Modes outside 0 to 2 are ignored without an error. Setting the mode the sprite already has
    // is also a no-op, which spares rebuilding the masks and refreshing the instances.
    if (mode < 0 || mode > 2 || mode == sprite->m_bboxMode) return;
    // The order matters: the mode settles the box first, the masks are then rebuilt to go with it,
    // and the instance boxes are derived from the result.
    sprite->SetBoundingBoxMode(mode);
    sprite->CreateMasksFromBitmaps();
    Sprite_RefreshInstanceBBoxes(sprite->m_index);
}

BUILTIN_ROUTINE(F_SpriteSetBbox) {
    CSprite* sprite = SpriteArg(args, 0);
    if (!sprite) return;
    const float rect[4] = {QVGetFloat(args, 1), QVGetFloat(args, 2), QVGetFloat(args, 3), QVGetFloat(args, 4)};
    sprite->SetBoundingBox(rect);
    Sprite_RefreshInstanceBBoxes(sprite->m_index);
}

BUILTIN_ROUTINE(F_SpriteAdd) {
    const char* name = QVGetString(args, 0);
    // The index comes back as a typed sprite reference, not as the plain number that
    // sprite_duplicate and sprite_create_from_surface return.
    SpriteReference(result, Sprite_Add(name, QVGetInt32(args, 1), 0, Flag(args, 2), Flag(args, 3),
                                       QVGetInt32(args, 4), QVGetInt32(args, 5)));
}

BUILTIN_ROUTINE(F_SpriteAddExt) {
    const char* name = QVGetString(args, 0);
    SpriteReference(result, Sprite_AddExt(name, QVGetInt32(args, 1), QVGetInt32(args, 2), QVGetInt32(args, 3),
                                          QVGetBool(args, 4)));
}

BUILTIN_ROUTINE(F_SpriteReplace) {
    // Three answers are possible: -1 when the sprite does not exist, 0 when the replacement could
    // not be loaded, and 1 when it was.
    BuiltinResult_Number(&result, -1);
    CSprite* sprite = SpriteArg(args, 0);
    if (!sprite) return;
    const bool loaded = Sprite_Replace(sprite->m_index, QVGetString(args, 1), QVGetInt32(args, 2), 1,
                                       Flag(args, 3), Flag(args, 4), QVGetInt32(args, 5), QVGetInt32(args, 6));
    // Instance boxes are refreshed only when new frames came in, as their size, origin and box may
    // then differ from the old ones.
    if (loaded) Sprite_RefreshInstanceBBoxes(sprite->m_index);
    BuiltinResult_Number(&result, loaded ? 1 : 0);
}

// Answers like sprite_replace: -1 for a missing sprite, otherwise 1 or 0 for whether the table
// deleted it.
BUILTIN_ROUTINE(F_SpriteDelete) {
    BuiltinResult_Number(&result, -1);
    CSprite* sprite = SpriteArg(args, 0);
    if (!sprite) return;
    BuiltinResult_Number(&result, Sprite_Delete(sprite->m_index) ? 1 : 0);
}

// True means the error has already been reported, and the caller should return at once. Only
// bitmap sprites (kind 0) get past it, as deep copies exist for them alone.
bool RefuseKinds(const CSprite& sprite, const char* name) {
    if (sprite.m_kind == 1) {
        Error_Report("%s: not supported for vector sprites", name);
        return true;
    }
    if (sprite.m_kind == 2) {
        Error_Report("%s: not supported for skeleton based sprites", name);
        return true;
    }
    return false;
}

BUILTIN_ROUTINE(F_SpriteDuplicate) {
    BuiltinResult_Number(&result, -1);
    CSprite* sprite = SpriteArg(args, 0);
    // The null test has to come first, because RefuseKinds takes the sprite by reference. A
    // refused sprite leaves the result at -1.
    if (!sprite || RefuseKinds(*sprite, "sprite_duplicate")) return;
    BuiltinResult_Number(&result, Sprite_Duplicate(sprite->m_index));
}

BUILTIN_ROUTINE(F_SpriteAssign) {
    // Both indices are read without SpriteArg, so a missing sprite on either side gives the one
    // message below and not the invalid-reference error.
    const int32_t to = QVGetRef(args, 0, REFTYPE_SPRITE, false), from = QVGetRef(args, 1, REFTYPE_SPRITE, false);
    const CSprite* destination = Sprite_Get(to);
    const CSprite* source = Sprite_Get(from);
    if (!destination || !source) return Error_Report("Cannot assign to or from non-existing sprite");
    // The entries stand in the order of the four tests below: vector before skeleton, and
    // destination before source within each. With two vector sprites, for instance, only the
    // destination's message is reported.
    const char* refusals[4] = {
        "sprite_assign: not supported for vector sprites - destination sprite is a vector sprite",
        "sprite_assign: not supported for vector sprites - source sprite is a vector sprite",
        "sprite_assign: not supported for skeleton based sprites - destination sprite is a skeleton sprite",
        "sprite_assign: not supported for skeleton based sprites - source sprite is a skeleton sprite"};
    if (destination->m_kind == 1) return Error_Report("%s", refusals[0]);
    if (source->m_kind == 1) return Error_Report("%s", refusals[1]);
    if (destination->m_kind == 2) return Error_Report("%s", refusals[2]);
    if (source->m_kind == 2) return Error_Report("%s", refusals[3]);
    if (!Sprite_Assign(to, from)) Error_Report("Error assigning a sprite.");
}

BUILTIN_ROUTINE(F_SpriteSave) {
    CSprite* sprite = SpriteArg(args, 0);
    if (!sprite) return;
    if (sprite->m_kind == 1) return Error_Report("sprite_save: not supported for vector sprites");
    const int32_t frame = QVGetInt32(args, 1);
    const char* name = QVGetString(args, 2);
    // The bitmap is a fresh one owned here, copied from the sprite's own frame or read back from
    // its texture page. This is why a game-data sprite can be saved without being duplicated
    // first.
    std::unique_ptr<CBitmap32> bitmap = sprite->GenerateBitmapDataForFrame(frame);
    if (!bitmap || !bitmap->valid) {
        // A frame whose pixels cannot be had is only noted on the console; the script goes on and
        // no file is written.
        g_pDebugConsole->Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    write_png_file(name, reinterpret_cast<const uint8_t*>(bitmap->data.pixels), bitmap->width, bitmap->height);
}

BUILTIN_ROUTINE(F_SpriteSaveStrip) {
    const CSprite* sprite = Sprite_Get(QVGetRef(args, 0, REFTYPE_SPRITE, false));
    const char* name = QVGetString(args, 1);
    // A missing sprite, an empty file name or a sprite without frames ends the call silently.
    if (!sprite || !name || !name[0] || sprite->m_numFrames <= 0) return;
    if (sprite->m_kind == 1) return Error_Report("sprite_save_strip: not supported for vector sprites");
    const int32_t w = sprite->m_width, h = sprite->m_height, n = sprite->m_numFrames;
    // The products are formed in 64 bits, so a wide strip cannot wrap round to a small size. The
    // first test bounds w * n before h is multiplied in, which keeps the second product in range
    // too. A strip over either limit is dropped without a message.
    if (int64_t(w) * n > SPRITE_IMAGE_SIDE_MAX * 4 || int64_t(w) * n * h > SPRITE_IMAGE_PIXELS_MAX) return;
    // The strip starts as opaque black. A frame smaller than the sprite covers only part of its
    // column, and the remainder keeps this fill.
    std::vector<uint32_t> strip(size_t(w) * size_t(n) * size_t(h), 0xFF000000u);
    for (int32_t i = 0; i < n; ++i) {
        std::unique_ptr<CBitmap32> frame = sprite->GenerateBitmapDataForFrame(i);
        // One unavailable frame abandons the whole strip; since the file is written only after the
        // loop, no partial image is left behind.
        if (!frame || !frame->valid) {
            g_pDebugConsole->Output("sprite_save_strip() failed - Missing bitmap data\n");
            return;
        }
        // Frames lie side by side, so a strip row is w * n pixels long and frame i starts at
        // column i * w. With w = 16 and n = 3, pixel (2, 1) of frame 1 goes to 1 * 48 + 16 + 2 =
        // 66. Source rows step by the frame's own width, which may differ from w, and the minimums
        // keep both sides in bounds.
        for (int32_t y = 0; y < std::min(h, frame->height); ++y)
            for (int32_t x = 0; x < std::min(w, frame->width); ++x)
                strip[size_t(y) * size_t(w) * size_t(n) + size_t(i) * size_t(w) + size_t(x)] =
                    frame->data.pixels[size_t(y) * size_t(frame->width) + size_t(x)];
    }
    write_png_file(name, reinterpret_cast<const uint8_t*>(strip.data()), w * n, h);
}

// The surface rectangle's pixels; null (after the error) for a missing
// surface, or when the rectangle is too large for a sprite.
uint8_t* SurfacePixels(int32_t surface, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!g_SpriteServices.surfaceExists(surface)) {
        Error_Report("Trying to use non-existing surface.");
        return nullptr;
    }
    // An empty rectangle, or one with a side over the limit, gives null without an error report.
    // The check comes before the read, so no oversized buffer is requested.
    if (w <= 0 || h <= 0 || w > SPRITE_IMAGE_SIDE_MAX || h > SPRITE_IMAGE_SIDE_MAX) return nullptr;
    // The returned buffer belongs to the caller, which must release it with MemoryManager::Free.
    // It can also be null, so callers test it whichever way this function ended.
    return g_SpriteServices.readSurface(surface, x, y, w, h);
}

BUILTIN_ROUTINE(F_SpriteCreateFromSurface) {
    const int32_t surface = QVGetInt32(args, 0);
    const int32_t x = QVGetInt32(args, 1), y = QVGetInt32(args, 2), w = QVGetInt32(args, 3), h = QVGetInt32(args, 4);
    // The slot is taken and its index returned before the surface is read. When no pixels come
    // back, the script therefore still receives the index, and the sprite there stays empty.
    const int32_t index = Sprite_AddEmpty();
    BuiltinResult_Number(&result, index);
    uint8_t* pixels = SurfacePixels(surface, x, y, w, h);
    if (!pixels) return;
    // The fixed arguments are collision kind 1, so per-pixel masks are used, and false for
    // preload.
    Sprite_Get(index)->CreateFromBitmap(pixels, w, h, 1, Flag(args, 5), Flag(args, 6), false, QVGetInt32(args, 7),
                                        QVGetInt32(args, 8));
    // The buffer goes away here, so the sprite must hold its own copy of the pixels once
    // CreateFromBitmap returns.
    MemoryManager::Free(pixels);
}

BUILTIN_ROUTINE(F_SpriteAddFromSurface) {
    CSprite* sprite = SpriteArg(args, 0);
    if (!sprite) return;
    if (sprite->m_kind == 1) return Error_Report("sprite_add_from_surface: not supported with vector sprites");
    // Frames without bitmaps are texture entries, either shared with the game data or on one
    // asynchronously loaded texture, and cannot take an appended bitmap. A sprite with no frames
    // at all is let through: its first added frame sets its size.
    if (sprite->BitmapCount() == 0 && sprite->m_numFrames > 0)
        return Error_Report("sprite_add_from_surface() requires the destination sprite to have been duplicated");
    const int32_t w = QVGetInt32(args, 4), h = QVGetInt32(args, 5);
    uint8_t* pixels = SurfacePixels(QVGetInt32(args, 1), QVGetInt32(args, 2), QVGetInt32(args, 3), w, h);
    if (!pixels) return;
    sprite->AddFromSurface(pixels, w, h, Flag(args, 6), Flag(args, 7));
    MemoryManager::Free(pixels);
}

BUILTIN_ROUTINE(F_SpriteMerge) {
    CSprite* destination = Sprite_Get(QVGetRef(args, 0, REFTYPE_SPRITE, false));
    const CSprite* source = Sprite_Get(QVGetRef(args, 1, REFTYPE_SPRITE, false));
    if (!destination || !source) return Error_Report("Cannot merge to or from non-existing sprite");
    if (destination->m_kind == 1)
        return Error_Report("sprite_merge: not supported for vector sprites - destination sprite is a vector sprite");
    if (source->m_kind == 1)
        return Error_Report("sprite_merge: not supported for vector sprites - source sprite is a vector sprite");
    if (destination->m_kind == 2)
        return Error_Report(
            "sprite_merge: not supported for skeleton based sprites - destination sprite is a skeleton sprite");
    if (source->m_kind == 2)
        return Error_Report("sprite_merge: not supported for skeleton based sprites - source sprite is a skeleton sprite");
    // Such a sprite's frame entries lie in the loaded game data, which must not be changed or
    // freed. A game-data sprite that owns its entries passes, and so does one made at run time.
    if (destination->m_fromGameData && !destination->m_ownsFrameEntries)
        return Error_Report(
            "sprite_merge() requires the destination sprite to have been either duplicated or loaded dynamically");
    destination->AddFromSprite(*source);
}

BUILTIN_ROUTINE(F_SpriteSetAlphaFromSprite) {
    CSprite* destination = Sprite_Get(QVGetRef(args, 0, REFTYPE_SPRITE, false));
    const CSprite* source = Sprite_Get(QVGetRef(args, 1, REFTYPE_SPRITE, false));
    if (!destination || !source) return;
    if (destination->m_kind == 1)
        return Error_Report(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite");
    if (source->m_kind == 1)
        return Error_Report("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive "
                            "transparency from is a vector sprite");
    // The source frame is picked as i modulo the source's frame count, so a count of zero has to
    // be turned away before the call.
    if (source->m_numFrames <= 0) return;
    // Alpha is changed in the bitmaps' pixels, not on the texture, so both sprites must hold their
    // frames as bitmaps.
    if (destination->BitmapCount() == 0)
        return Error_Report("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
    if (source->BitmapCount() == 0)
        return Error_Report("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
    destination->SetAlphaFromSprite(*source);
}

void NineSliceResult(RValue& result, CNineSliceObject* object) {
    BuiltinResult_Struct(&result, object);
}

BUILTIN_ROUTINE(F_SpriteGetNineSlice) {
    // A wrong argument count is reported before the result is touched; -1 is stored only after
    // this test.
    if (argc != 1) return Error_Report("Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
    BuiltinResult_Number(&result, -1);
    const int32_t index = QVGetRef(args, 0, REFTYPE_SPRITE, true);
    CSprite* sprite = Sprite_Get(index);
    if (!sprite) {
        g_pDebugConsole->Output("Sprite id %d not found\n", index);
        return;
    }
    // The sprite makes this object once and keeps it, so changes a script makes through it reach
    // the sprite's settings.
    NineSliceResult(result, sprite->NineSliceObject());
}

BUILTIN_ROUTINE(F_SpriteSetNineSlice) {
    if (argc != 2)
        return Error_Report("Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
    BuiltinResult_Number(&result, -1);
    const int32_t index = QVGetRef(args, 0, REFTYPE_SPRITE, true);
    CSprite* sprite = Sprite_Get(index);
    if (!sprite) {
        g_pDebugConsole->Output("Sprite id %d not found\n", index);
        return;
    }
    // There are three outcomes: a nine-slice object becomes the sprite's, -1 detaches the current
    // one, and anything else only gives a console notice. The struct test comes before the number
    // is read, so that a struct of another type is not converted to an integer.
    if (CNineSliceObject* object = NineSliceObject_Of(args[1])) {
        sprite->AttachNineSliceObject(object);
    } else if ((args[1].kind & KIND_MASK) != VALUE_STRUCT && QVGetInt32(args, 1) == -1) {
        sprite->AttachNineSliceObject(nullptr);
    } else {
        g_pDebugConsole->Output(
            "Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
    }
    // This also runs after a rejected argument, when nothing has changed. The script result
    // remains -1 in all three cases.
    Sprite_RefreshInstanceBBoxes(index);
}

BUILTIN_ROUTINE(F_SpriteNineSliceCreate) {
    // The new settings belong to no sprite yet. They are held by a shared pointer, so
    // sprite_set_nineslice can later make a sprite share them with this object.
    NineSliceResult(result, new CNineSliceObject(std::make_shared<CNineSliceData>()));
}

BUILTIN_ROUTINE(F_SpriteSetSpeed) {
    CSprite* sprite = Sprite_Get(QVGetRef(args, 0, REFTYPE_SPRITE, true));
    if (!sprite) {
        g_pDebugConsole->Output("Sprite id %d not found\n", QVGetRef(args, 0, REFTYPE_SPRITE, true));
        return;
    }
    // Speed and type are stored as given, with no range check; the speed's meaning depends on the
    // type, so the two are set together.
    sprite->m_playbackSpeed = QVGetFloat(args, 1);
    sprite->m_playbackSpeedType = QVGetInt32(args, 2);
}

// The counterpart of Property for the playback getters: a missing sprite also answers -1, but with
// a console notice in place of the script error.
template <class Read>
void Speed(RValue& result, RValue* args, Read read) {
    BuiltinResult_Number(&result, -1);
    const int32_t index = QVGetRef(args, 0, REFTYPE_SPRITE, true);
    const CSprite* sprite = Sprite_Get(index);
    if (!sprite) {
        g_pDebugConsole->Output("Sprite id %d not found\n", index);
        return;
    }
    BuiltinResult_Number(&result, read(*sprite));
}

BUILTIN_ROUTINE(F_SpriteGetSpeedType) {
    Speed(result, args, [](const CSprite& s) { return double(s.m_playbackSpeedType); });
}
BUILTIN_ROUTINE(F_SpriteGetSpeed) {
    Speed(result, args, [](const CSprite& s) { return double(s.m_playbackSpeed); });
}

// Prefetching makes a sprite's texture pages resident now (loading them
// through the loader when needed); flushing frees their GPU copies, which the
// next draw makes again. Vector sprites have no pages; skeleton sprites keep
// their pages in skeleton data, which this runtime never holds.
enum class PageWork { Prefetch, Flush };

// A page that is still not loaded, has no native texture or is borrowed is passed over quietly.
void PrefetchPage(int32_t index) {
    const GRTexture* record = GR_Texture_Get(index, false, true, true, true);
    if (record && !record->borrowed && record->native) Graphics::PrefetchTexture(record->native);
}

void FlushPage(int32_t index) {
    // Find is used here and not Get, since loading a page just to free its GPU copy would be
    // wasted work.
    const GRTexture* record = GR_Texture_Find(index);
    if (record && !record->borrowed && record->native) Graphics::FlushTexture(record->native);
}

// The pages of every frame of a bitmap sprite; a prefetch recomputes the
// status of the group of the last page handled.
void HandleBitmapPages(const CSprite& sprite, PageWork work) {
    // Frames often share a page, and each frame repeats the call for its page. With frames on
    // pages 4, 4 and 7 there are three calls, and 7 is the page whose group is updated. If no
    // frame has an entry, this stays -1 and no group is touched.
    int32_t last = -1;
    for (int32_t frame = 0; frame < sprite.m_numFrames; ++frame) {
        const TPE* entry = sprite.GetTPE(frame);
        if (!entry) continue;
        if (work == PageWork::Prefetch)
            PrefetchPage(entry->texture);
        else
            FlushPage(entry->texture);
        last = entry->texture;
    }
    if (work == PageWork::Prefetch && last >= 0) GR_Texture_UpdateGroupStatus(last);
}

// Missing and Refused are kept apart because the callers treat them differently: a missing sprite
// still counts as success, while a refused kind makes the script result -1.
enum class PageOutcome { Handled, Missing, Refused };

// One sprite argument: name is the builtin's, for its notices.
PageOutcome HandleSpritePages(RValue* value, PageWork work, const char* name) {
    // The value is read as position 0 of an argument list of one, so a builtin's first argument
    // and an array element both work here.
    const int32_t index = QVGetRef(value, 0, REFTYPE_SPRITE, true);
    const CSprite* sprite = Sprite_Get(index);
    if (!sprite) {
        g_pDebugConsole->Output("%s: Sprite id %d not found\n", name, index);
        return PageOutcome::Missing;
    }
    if (sprite->m_kind == 1) {
        g_pDebugConsole->Output("%s: not supported for vector sprites (sprite id %d)\n", name, index);
        return PageOutcome::Refused;
    }
    if (sprite->m_kind == 2) {
        g_pDebugConsole->Output("%s: spine sprite does not have skeleton (sprite id %d)\n", name, index);
        return PageOutcome::Refused;
    }
    HandleBitmapPages(*sprite, work);
    return PageOutcome::Handled;
}

void SpritePages(RValue& result, RValue* args, PageWork work, const char* name) {
    BuiltinResult_Number(&result, -1);
    // Pending drawing is submitted before any GPU copy is freed, as it may still use these
    // textures. A prefetch frees nothing and needs no such step.
    if (work == PageWork::Flush) Graphics::Flush();
    if (HandleSpritePages(args, work, name) != PageOutcome::Refused) BuiltinResult_Number(&result, 0);
}

void SpritePagesMulti(RValue& result, RValue* args, PageWork work, const char* name) {
    // The result is 0 only when the walk reaches the end, which an empty array does at once. For a
    // bitmap sprite, a deleted one, a vector one and another bitmap sprite, the first is handled,
    // the second noted, the third ends the walk with -1, and the fourth is not reached.
    BuiltinResult_Number(&result, -1);
    if ((args[0].kind & KIND_MASK) != VALUE_ARRAY) {
        g_pDebugConsole->Output("%s: parameter should be array of sprite indices\n", name);
        return;
    }
    const RValueArray* array = args[0].pArray;
    if (!array) {
        g_pDebugConsole->Output("%s: array parameter invalid\n", name);
        return;
    }
    // One submission before the walk serves the whole array, since nothing is drawn between its
    // elements.
    if (work == PageWork::Flush) Graphics::Flush();
    // The walk reads each element afresh: the array's length is its own.
    for (int32_t i = 0; i < array->m_length && array->m_elements; ++i)
        if (HandleSpritePages(&array->m_elements[i], work, name) == PageOutcome::Refused) return;
    BuiltinResult_Number(&result, 0);
}

BUILTIN_ROUTINE(F_SpritePrefetch) { SpritePages(result, args, PageWork::Prefetch, "sprite_prefetch"); }
BUILTIN_ROUTINE(F_SpritePrefetchMulti) {
    SpritePagesMulti(result, args, PageWork::Prefetch, "sprite_prefetch_multi");
}
BUILTIN_ROUTINE(F_SpriteFlush) { SpritePages(result, args, PageWork::Flush, "sprite_flush"); }
BUILTIN_ROUTINE(F_SpriteFlushMulti) { SpritePagesMulti(result, args, PageWork::Flush, "sprite_flush_multi"); }

// One row of the registration table. The argument count is handed to the registry with the
// routine, so it must match the positions that the routine reads.
struct SpriteBuiltin {
    const char* name;
    TRoutine routine;
    int32_t argc;
};

// The sprite section of the resource module, in its order; names the runtime
// does not have leave their places out.
const SpriteBuiltin kSpriteBuiltins[] = {
    {"sprite_exists", F_SpriteExists, 1},
    {"sprite_get_name", F_SpriteGetName, 1},
    {"sprite_get_number", F_SpriteGetNumber, 1},
    {"sprite_get_width", F_SpriteGetWidth, 1},
    {"sprite_get_height", F_SpriteGetHeight, 1},
    {"sprite_get_xoffset", F_SpriteGetXOffset, 1},
    {"sprite_get_yoffset", F_SpriteGetYOffset, 1},
    {"sprite_get_bbox_mode", F_SpriteGetBboxMode, 1},
    {"sprite_get_bbox_left", F_SpriteGetBboxLeft, 1},
    {"sprite_get_bbox_right", F_SpriteGetBboxRight, 1},
    {"sprite_get_bbox_top", F_SpriteGetBboxTop, 1},
    {"sprite_get_bbox_bottom", F_SpriteGetBboxBottom, 1},
    {"sprite_collision_mask", F_SpriteCollisionMask, 9},
    {"sprite_set_cache_size", F_SpriteReturnZero, 2},
    {"sprite_set_cache_size_ext", F_SpriteReturnZero, 3},
    {"font_set_cache_size", F_SpriteReturnZero, 2},
    {"sprite_get_tpe", F_SpriteReturnZero, 2},
    {"sprite_set_offset", F_SpriteSetOffset, 3},
    {"sprite_set_bbox_mode", F_SpriteSetBboxMode, 2},
    {"sprite_set_bbox", F_SpriteSetBbox, 5},
    {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2},
    {"sprite_add", F_SpriteAdd, 6},
    {"sprite_add_ext", F_SpriteAddExt, 5},
    {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9},
    {"sprite_add_from_surface", F_SpriteAddFromSurface, 8},
    {"sprite_replace", F_SpriteReplace, 7},
    {"sprite_save_strip", F_SpriteSaveStrip, 2},
    {"sprite_delete", F_SpriteDelete, 1},
    {"sprite_duplicate", F_SpriteDuplicate, 1},
    {"sprite_assign", F_SpriteAssign, 2},
    {"sprite_merge", F_SpriteMerge, 2},
    {"sprite_save", F_SpriteSave, 3},
    {"sprite_prefetch", F_SpritePrefetch, 1},
    {"sprite_prefetch_multi", F_SpritePrefetchMulti, 1},
    {"sprite_flush", F_SpriteFlush, 1},
    {"sprite_flush_multi", F_SpriteFlushMulti, 1},
    {"sprite_set_speed", F_SpriteSetSpeed, 3},
    {"sprite_get_speed_type", F_SpriteGetSpeedType, 1},
    {"sprite_get_speed", F_SpriteGetSpeed, 1},
    {"sprite_get_nineslice", F_SpriteGetNineSlice, 1},
    {"sprite_set_nineslice", F_SpriteSetNineSlice, 2},
    {"sprite_nineslice_create", F_SpriteNineSliceCreate, 0},
};

}  // namespace

void SpriteBuiltins_Register() {
    // A new builtin needs only a row in the table. The names are string literals, so their
    // pointers stay valid for the whole run.
    for (const SpriteBuiltin& b : kSpriteBuiltins) Code_Function_Add(b.name, b.routine, b.argc, 0);
}

// Surface reads and instance-box refreshes go through this table of functions, which keeps this
// module apart from the surface and room code. Its members are called without a test, so they must
// be callable before scripts use these builtins.
SpriteServices g_SpriteServices;
// The comma expression runs the registration during static initialisation, and the bool exists
// only to carry it. It must stay below g_SpriteServices, as objects in one source file are
// initialised in the order of their definitions.
const bool g_spriteServicesListed = (ServiceCensus_Add("SpriteServices", g_SpriteServices), true);

// To be called after a change to a sprite's box, origin, mask or nine-slice settings is complete,
// because instances take their boxes from the sprite's state at that moment.
void Sprite_RefreshInstanceBBoxes(int32_t index) {
    g_SpriteServices.refreshInstanceBoxes(index);
}
