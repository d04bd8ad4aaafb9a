// The skeleton builtins: thin wrappers over the skeleton instance of the
// calling instance (made on first use), over a skeleton sprite's data, or
// over a sprite drawn as a skeleton. Three protocols:
//   - instance builtins need an instance as self; without a skeleton
//     instance they leave their default result;
//   - sprite list builtins take a skeleton sprite and a ds_list to append to;
//   - draw builtins take a skeleton sprite (nothing happens for another) and
//     always answer -1.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/chash.h"
#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/service_census.h"
#include "runtime/core/value.h"
#include "runtime/draw/draw_builtins.h"
#include "runtime/draw/draw_state.h"
#include "runtime/draw/shapes.h"
#include "runtime/lib/ds_list.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_results.h"
#include "runtime/script/console.h"
#include "runtime/sprite/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

namespace {

// The tint for attachments made without a colour of their own. All three bytes are equal, so it
// reads the same in BGR or RGB order.
constexpr int32_t kWhite = 0xFFFFFF;

// The calling instance's skeleton instance; null (and the default result
// kept) without one. Raises when self is no instance.
CSkeletonInstance* Self(CInstance* self) {
    // Callers store their default result before calling this or leave the result alone, so
    // returning null is enough for them to stop with the right answer.
    if (!Builtin_RequireInstance(self)) return nullptr;
    return Skeleton_GetInstance(self);
}

// Text getters call this twice: first with an empty string as the default, then with the real text
// once a skeleton instance is known to exist.
void SetText(RValue& result, const std::string& text) { RValue_SetString(&result, text.c_str()); }

// Turns the result into a fresh array by writing its fields directly. Nothing the result held
// before is released, so this has to be the first write to it in a routine.
void NewArray(RValue& result) {
    result.pArray = Array_New();
    result.flags = 0;
    result.kind = VALUE_ARRAY;
}
// Stores at the given index and does not look for the end of the array. Callers pass consecutive
// indexes from 0 so that no gap appears.
void Push(RValue& array, int index, const RValue& value) {
    RValue_StoreArrayElement(&array, &value, nullptr, index);
}

// ---- animation -------------------------------------------------------------------------------

BUILTIN_ROUTINE(F_SkeletonAnimationSet) {
    // Checks self directly instead of through Self, so the result stays unwritten when there is no
    // instance. After that, 0 means no skeleton instance and 1 means there was one.
    if (!Builtin_RequireInstance(self)) return;
    BuiltinResult_Number(&result, 0);
    CSkeletonInstance* si = Skeleton_GetInstance(self);
    if (!si) return;
    const char* name = QVGetString(args, 0);
    // Looping is the default. The second argument is read only when argc says it was passed.
    const bool loop = argc > 1 ? QVGetBool(args, 1) : true;
    BuiltinResult_Number(&result, 1);
    // When SetAnimation returns false, the instance's image index and frame of track 0 are both
    // put back to 0, so that the two agree. The result stays 1 in that case too.
    if (!si->SetAnimation(name, loop, self)) {
        self->m_imageIndex = 0;
        si->SetFrame(0, 0);
    }
}

// The form for a chosen track: -1 without a skeleton instance, otherwise 1, whatever
// SetTrackAnimation returned.
BUILTIN_ROUTINE(F_SkeletonAnimationSetExt) {
    BuiltinResult_Number(&result, -1);
    CSkeletonInstance* si = Self(self);
    if (!si) return;
    const char* name = QVGetString(args, 0);
    const int32_t track = QVGetInt32(args, 1);
    const bool loop = argc > 2 ? QVGetBool(args, 2) : true;
    BuiltinResult_Number(&result, 1);
    // Only track 0 is tied to the instance's image index, so a false return on a higher track
    // rewinds nothing.
    if (!si->SetTrackAnimation(name, track, loop, self) && track == 0) {
        self->m_imageIndex = 0;
        si->SetFrame(0, 0);
    }
}

// Serves both skeleton_animation_get and skeleton_animation_get_ext. With exactly one argument
// that argument is the track; otherwise track 0 is used.
BUILTIN_ROUTINE(F_SkeletonAnimationGet) {
    SetText(result, "");
    CSkeletonInstance* si = Self(self);
    if (!si) return;
    SetText(result, si->GetTrackAnimationName(argc == 1 ? QVGetInt32(args, 0) : 0));
}

BUILTIN_ROUTINE(F_SkeletonAnimationMix) {
    BuiltinResult_Number(&result, -1);
    CSkeletonInstance* si = Self(self);
    if (!si) return;
    si->SetMix(QVGetString(args, 0), QVGetString(args, 1), QVGetFloat(args, 2));
    BuiltinResult_Number(&result, 1);
}

// The result is 0 whether or not a track was cleared, so a script can't tell the two cases apart.
BUILTIN_ROUTINE(F_SkeletonAnimationClear) {
    BuiltinResult_Number(&result, 0);
    if (CSkeletonInstance* si = Self(self)) si->ClearTrack(QVGetInt32(args, 0));
}

BUILTIN_ROUTINE(F_SkeletonAnimationGetDuration) {
    BuiltinResult_Number(&result, 0);
    if (CSkeletonInstance* si = Self(self)) BuiltinResult_Number(&result, si->GetAnimationDuration(QVGetString(args, 0)));
}

BUILTIN_ROUTINE(F_SkeletonAnimationGetFrames) {
    BuiltinResult_Number(&result, 0);
    if (CSkeletonInstance* si = Self(self)) BuiltinResult_Number(&result, si->GetAnimationFrameCount(QVGetString(args, 0)));
}

// A result of -1 means there was no skeleton instance. The frame is passed on as GetFrame gives
// it, without the cut to a whole number that the position getter makes.
BUILTIN_ROUTINE(F_SkeletonAnimationGetFrame) {
    BuiltinResult_Number(&result, -1);
    if (CSkeletonInstance* si = Self(self)) BuiltinResult_Number(&result, si->GetFrame(QVGetInt32(args, 0)));
}

BUILTIN_ROUTINE(F_SkeletonAnimationSetFrame) {
    BuiltinResult_Number(&result, 0);
    if (CSkeletonInstance* si = Self(self)) si->SetFrame(QVGetInt32(args, 0), QVGetFloat(args, 1));
}

BUILTIN_ROUTINE(F_SkeletonAnimationGetPosition) {
    BuiltinResult_Number(&result, -1);
    CSkeletonInstance* si = Self(self);
    if (!si) return;
    const int32_t track = QVGetInt32(args, 0);
    // A null name asks for the frame count by track instead of by animation name. Both this and
    // the current frame are cut to whole numbers before the division.
    const int32_t frames = int32_t(si->GetAnimationFrames(nullptr, track));
    const int32_t frame = int32_t(si->GetFrame(track));
    // The position is the share of the animation already played: frame 7.9 of 30 becomes 7 / 30,
    // about 0.233. The clamp keeps a frame outside the animation within 0 to 1, and a count of 0
    // skips the division and leaves -1.
    if (frames != 0) BuiltinResult_Number(&result, std::clamp(double(frame) / frames, 0.0, 1.0));
}

BUILTIN_ROUTINE(F_SkeletonAnimationSetPosition) {
    BuiltinResult_Number(&result, 0);
    CSkeletonInstance* si = Self(self);
    if (!si) return;
    const int32_t track = QVGetInt32(args, 0);
    double p = QVGetFloat(args, 1);
    // Only the fractional part counts, so positions wrap around: 1.25 becomes 0.25, and -0.25
    // becomes 0.75 after the next step. A position of exactly 1 becomes 0, which is the first
    // frame and not the last.
    p = p - std::trunc(p);
    if (p < 0) p += 1;
    const int32_t frames = int32_t(si->GetAnimationFrames(nullptr, track));
    // Must come before the clamp: with no frames its upper bound would be -1, below its lower
    // bound of 0, which std::clamp does not allow.
    if (frames == 0) return;
    // With 30 frames and p at 0.75, 22.5 is cut to frame 22. The upper bound matters for a tiny
    // negative position: adding 1 can round it to exactly 1, which would give frame 30, one past
    // the last.
    const int32_t frame = std::clamp(int32_t(frames * p), 0, frames - 1);
    si->SetFrame(track, float(frame));
}

BUILTIN_ROUTINE(F_SkeletonAnimationIsFinished) {
    BuiltinResult_Bool(&result, false);
    if (CSkeletonInstance* si = Self(self)) BuiltinResult_Bool(&result, si->IsTrackFinished(QVGetInt32(args, 0)));
}

BUILTIN_ROUTINE(F_SkeletonAnimationIsLooping) {
    BuiltinResult_Bool(&result, false);
    if (CSkeletonInstance* si = Self(self)) BuiltinResult_Bool(&result, si->IsTrackLooping(QVGetInt32(args, 0)));
}

// The answer is always an array. It is made before self is looked at, so a call without a skeleton
// instance also gets one.
BUILTIN_ROUTINE(F_SkeletonAnimationGetEventFrames) {
    NewArray(result);
    CSkeletonInstance* si = Self(self);
    bool found = false;
    std::vector<float> frames;
    if (si) frames = si->GetEventFrames(QVGetString(args, 0), QVGetString(args, 1), &found);
    // A lone -1 stands for "not found", including when there is no skeleton instance. If
    // GetEventFrames reports a match but returns no frames, the array is empty instead.
    if (!found) {
        Push(result, 0, RValue(-1.0));
        return;
    }
    for (size_t i = 0; i < frames.size(); ++i) Push(result, int(i), RValue(double(frames[i])));
}

// ---- sprite lists ----------------------------------------------------------------------------

// The skeleton sprite of argument 0 and the list of argument 1 (raising
// the message or the list error); null after an error.
CSkeletonSprite* SpriteAndList(RValue* args, const char* notSkeleton, int32_t& list) {
    // The sprite is checked before the list, so when both are bad only the sprite's message is
    // reported.
    const int32_t index = QVGetRefIndexChecked(args, 0, REFTYPE_SPRITE, Sprite_Exists, false);
    CSprite* sprite = Sprite_Get(index);
    // The kind alone is not enough: a sprite of kind 2 may still have no skeleton data, and
    // callers use the returned pointer without another test.
    if (!sprite || sprite->m_kind != 2 || !sprite->Skeleton()) {
        Error_Report("%s", notSkeleton);
        return nullptr;
    }
    // The list is written only once the sprite has passed. Callers leave their variable
    // uninitialised and may read it only when the returned pointer is not null.
    list = QVGetInt32(args, 1);
    if (!DsList_Find(list)) {
        Error_Report("Data structure with index does not exist.");
        return nullptr;
    }
    return sprite->Skeleton();
}

// The names go into the ds_list, and the result is -1 on success as well as on failure. The skin,
// bone and slot lists below behave the same way.
BUILTIN_ROUTINE(F_SkeletonAnimationList) {
    BuiltinResult_Number(&result, -1);
    int32_t list;
    if (CSkeletonSprite* s = SpriteAndList(args, "skeleton_animation_list: Sprite is not a Skeleton", list))
        s->ListAnimations(list);
}
BUILTIN_ROUTINE(F_SkeletonSkinList) {
    BuiltinResult_Number(&result, -1);
    int32_t list;
    if (CSkeletonSprite* s = SpriteAndList(args, "skeleton_skin_list: Sprite is not a Skeleton", list)) s->ListSkins(list);
}
BUILTIN_ROUTINE(F_SkeletonBoneList) {
    BuiltinResult_Number(&result, -1);
    int32_t list;
    if (CSkeletonSprite* s = SpriteAndList(args, "skeleton_bone_list: Sprite is not a Skeleton", list)) s->ListBones(list);
}
BUILTIN_ROUTINE(F_SkeletonSlotList) {
    BuiltinResult_Number(&result, -1);
    int32_t list;
    if (CSkeletonSprite* s = SpriteAndList(args, "skeleton_slot_list: Sprite is not a Skeleton", list)) s->ListSlots(list);
}
// Unlike the name lists above, this one answers 1 once the list has been filled, so -1 here does
// mean failure.
BUILTIN_ROUTINE(F_SkeletonSlotData) {
    BuiltinResult_Number(&result, -1);
    int32_t list;
    if (CSkeletonSprite* s = SpriteAndList(args, "skeleton_slot_map: Sprite is not a Skeleton", list)) {
        s->ListSlotData(list);
        BuiltinResult_Number(&result, 1);
    }
}

BUILTIN_ROUTINE(F_SkeletonSlotDataInstance) {
    BuiltinResult_Number(&result, -1);
    // A null self quietly gets -1 here, before Self has the chance to raise an error for it.
    if (!self) return;
    CSkeletonInstance* si = Self(self);
    const int32_t list = QVGetInt32(args, 0);
    if (!si) return;
    if (!DsList_Find(list)) {
        Error_Report("Data structure with index does not exist.");
        return;
    }
    // The states come from the calling instance's own skeleton, whereas skeleton_slot_data reads
    // the data shared by the sprite.
    si->ListSlotStates(list);
    BuiltinResult_Number(&result, 1);
}

// ---- skins -----------------------------------------------------------------------------------

BUILTIN_ROUTINE(F_SkeletonSkinSet) {
    BuiltinResult_Number(&result, -1);
    CSkeletonInstance* si = Self(self);
    if (!si) return;
    // The argument may be a skin object, such as the struct skeleton_skin_create returns, or a
    // name. The object is tried first because the other path reads the argument as a string.
    if (CSkeletonSkin* skin = SkeletonSkin_Of(args[0])) {
        si->SetSkinObject(skin);
        return;
    }
    si->SetSkin(QVGetString(args, 0));
    BuiltinResult_Number(&result, 1);
}

BUILTIN_ROUTINE(F_SkeletonSkinGet) {
    SetText(result, "");
    if (CSkeletonInstance* si = Self(self)) SetText(result, si->GetSkinName());
}

BUILTIN_ROUTINE(F_SkeletonSkinCreate) {
    // No default is stored here: the result is written only when a skin has been created.
    CSkeletonInstance* si = Self(self);
    if (!si) return;
    const char* name = QVGetString(args, 0);
    // The kind is masked before it is compared, so other bits kept in the same field don't matter.
    // The null test protects the loop below from an array value with no array behind it. Messages
    // count arguments from 1, so args[1] is called argument 2.
    if ((args[1].kind & KIND_MASK) != VALUE_ARRAY || !args[1].pArray) {
        Error_Report("skeleton_skin_create argument 2 incorrect type (%s) expecting an Array", RValue_KindName(&args[1]));
        return;
    }
    std::vector<std::string> names;
    RValueArray* array = args[1].pArray;
    for (int i = 0; i < Array_Length(array); ++i) {
        const RValue* element = Array_ElementAt(array, i);
        if ((element->kind & KIND_MASK) != VALUE_STRING) {
            // A wrong element is reported and left out, and the loop goes on to the next. An array
            // of "a", 5, "b" reports element 1 and builds the skin from "a" and "b".
            Error_Report("skeleton_skin_create argument 2 [array element %d] incorrect type (%s) expecting a String", i,
                         RValue_KindName(element));
            continue;
        }
        names.push_back(element->CStrOrEmpty());
    }
    BuiltinResult_Struct(&result, si->CreateSkin(name, names));
}

// ---- attachments -----------------------------------------------------------------------------

BUILTIN_ROUTINE(F_SkeletonAttachmentSet) {
    BuiltinResult_Number(&result, -1);
    CSkeletonInstance* si = Self(self);
    if (!si) return;
    const char* slot = QVGetString(args, 0);
    // Argument 1 chooses between three forms: a string names an attachment, the number -1 empties
    // the slot, and anything else is taken as a sprite.
    const uint32_t kind = args[1].kind & KIND_MASK;
    if (kind == VALUE_STRING) {
        si->SetAttachment(slot, QVGetString(args, 1), false);
    } else if ((kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64) && RValue_ToReal(&args[1]) == -1) {
        si->SetAttachment(slot, nullptr, false);
    } else {
        CSprite* sprite = Sprite_Get(QVGetRefIndexChecked(args, 1, REFTYPE_SPRITE, Sprite_Exists, false));
        if (!sprite || !sprite->m_pName) return;
        // The sprite's name doubles as the attachment's name. The attachment is created on first
        // use, from frame 0 with the sprite's own origin, white and full alpha; later calls find
        // it by that name and only switch the slot to it.
        if (!si->FindAttachment(slot, sprite->m_pName, false))
            si->CreateAttachment(sprite->m_pName, sprite, 0, float(sprite->m_xOrigin), float(sprite->m_yOrigin), 1, 1,
                                 0, kWhite, 1, false);
        si->SetAttachment(slot, sprite->m_pName, false);
    }
    BuiltinResult_Number(&result, 1);
}

BUILTIN_ROUTINE(F_SkeletonAttachmentGet) {
    SetText(result, "");
    if (CSkeletonInstance* si = Self(self)) SetText(result, si->GetSlotAttachmentName(QVGetString(args, 0)));
}

// The create and replace forms, with or without colour and alpha.
void CreateFromSprite(RValue& result, CInstance* self, int argc, RValue* args, bool withColour, bool replace) {
    // The common body of the four builtins below, which differ only in the two flags. The result
    // stays -1 for a missing skeleton instance or sprite, a negative frame, or a sprite that is
    // not a bitmap, and becomes 1 after the attachment call.
    BuiltinResult_Number(&result, -1);
    CSkeletonInstance* si = Self(self);
    if (!si) return;
    const char* name = QVGetString(args, 0);
    const int32_t index = QVGetRefIndexChecked(args, 1, REFTYPE_SPRITE, Sprite_Exists, true);
    CSprite* sprite = Sprite_Get(index);
    const int32_t frame = QVGetInt32(args, 2);
    if (!sprite || frame < 0) return;
    // Only kind 0 is accepted. The refusal is printed to the console and not raised, so the script
    // carries on with -1. The name is guarded because it may be null and %s needs a string.
    if (sprite->m_kind != 0) {
        g_pRunnerConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment (must be a bitmap)\n",
                                 sprite->m_pName ? sprite->m_pName : "");
        return;
    }
    // Colour and alpha are read only in the colour forms and only when passed, so the plain forms
    // ignore extra arguments. The defaults of white and 1 leave the sprite's look unchanged.
    const int32_t colour = withColour && argc > 8 ? QVGetInt32(args, 8) : kWhite;
    const float alpha = withColour && argc > 9 ? QVGetFloat(args, 9) : 1.0f;
    si->CreateAttachment(name, sprite, frame, QVGetFloat(args, 3), QVGetFloat(args, 4), QVGetFloat(args, 5),
                         QVGetFloat(args, 6), QVGetFloat(args, 7), colour, alpha, replace);
    BuiltinResult_Number(&result, 1);
}

// The last two flags are withColour and then replace.
BUILTIN_ROUTINE(F_SkeletonAttachmentCreate) { CreateFromSprite(result, self, argc, args, false, false); }
BUILTIN_ROUTINE(F_SkeletonAttachmentCreateColour) { CreateFromSprite(result, self, argc, args, true, false); }
BUILTIN_ROUTINE(F_SkeletonAttachmentReplace) { CreateFromSprite(result, self, argc, args, false, true); }
BUILTIN_ROUTINE(F_SkeletonAttachmentReplaceColour) { CreateFromSprite(result, self, argc, args, true, true); }

// Stores no result. A name that matches nothing only prints to the debug console, so destroying
// the same attachment twice does not stop the script.
BUILTIN_ROUTINE(F_SkeletonAttachmentDestroy) {
    CSkeletonInstance* si = Self(self);
    if (!si) return;
    const char* name = QVGetString(args, 0);
    if (!si->DestroyAttachment(name))
        g_pDebugConsole->Output("skeleton_attachment_destroy: Attempted to destroy non-existant attachment '%s'\n", name);
}

BUILTIN_ROUTINE(F_SkeletonAttachmentExists) {
    CSkeletonInstance* si = Self(self);
    if (!si) return;
    // The null slot makes this a search by attachment name alone, while skeleton_attachment_set
    // looks within a given slot. Without a skeleton instance the result is not written.
    BuiltinResult_Bool(&result, si->FindAttachment(nullptr, QVGetString(args, 0), true) != nullptr);
}

// Only sets a flag on the skeleton instance; nothing is drawn at this point.
BUILTIN_ROUTINE(F_SkeletonCollisionDrawSet) {
    BuiltinResult_Number(&result, -1);
    CSkeletonInstance* si = Self(self);
    if (!si) return;
    si->m_drawCollision = QVGetBool(args, 0);
    BuiltinResult_Number(&result, 1);
}

// ---- bones and slots -------------------------------------------------------------------------

BUILTIN_ROUTINE(F_SkeletonBoneDataGet) {
    // The four bone builtins share one set of answers: -1 without a skeleton instance, 0 when the
    // call on it returned false, and 1 when it returned true.
    BuiltinResult_Number(&result, -1);
    if (CSkeletonInstance* si = Self(self))
        BuiltinResult_Number(&result, si->GetBoneData(QVGetString(args, 0), QVGetInt32(args, 1)) ? 1 : 0);
}
BUILTIN_ROUTINE(F_SkeletonBoneDataSet) {
    BuiltinResult_Number(&result, -1);
    if (CSkeletonInstance* si = Self(self))
        BuiltinResult_Number(&result, si->SetBoneData(QVGetString(args, 0), QVGetInt32(args, 1)) ? 1 : 0);
}
// The state pair passes the calling instance along with the bone name, which the data pair does
// not need.
BUILTIN_ROUTINE(F_SkeletonBoneStateGet) {
    BuiltinResult_Number(&result, -1);
    if (CSkeletonInstance* si = Self(self))
        BuiltinResult_Number(&result, si->GetBoneState(self, QVGetString(args, 0), QVGetInt32(args, 1)) ? 1 : 0);
}
BUILTIN_ROUTINE(F_SkeletonBoneStateSet) {
    BuiltinResult_Number(&result, -1);
    if (CSkeletonInstance* si = Self(self))
        BuiltinResult_Number(&result, si->SetBoneState(self, QVGetString(args, 0), QVGetInt32(args, 1)) ? 1 : 0);
}

BUILTIN_ROUTINE(F_SkeletonSlotColourGet) {
    BuiltinResult_Number(&result, -1);
    if (CSkeletonInstance* si = Self(self)) BuiltinResult_Number(&result, double(si->GetSlotColour(QVGetString(args, 0))));
}
// Colour and alpha are set by two separate calls on the same slot name. Neither outcome is looked
// at, so 1 means only that there was a skeleton instance.
BUILTIN_ROUTINE(F_SkeletonSlotColourSet) {
    BuiltinResult_Number(&result, -1);
    CSkeletonInstance* si = Self(self);
    if (!si) return;
    const char* slot = QVGetString(args, 0);
    si->SetSlotColour(slot, QVGetInt32(args, 1));
    si->SetSlotAlpha(slot, QVGetFloat(args, 2));
    BuiltinResult_Number(&result, 1);
}
BUILTIN_ROUTINE(F_SkeletonSlotAlphaGet) {
    BuiltinResult_Number(&result, -1);
    if (CSkeletonInstance* si = Self(self)) BuiltinResult_Number(&result, si->GetSlotAlpha(QVGetString(args, 0)));
}

// ---- bounds ----------------------------------------------------------------------------------

BUILTIN_ROUTINE(F_SkeletonGetMinMax) {
    CSkeletonInstance* si = Self(self);
    float box[4] = {0, 0, 0, 0};
    // A false return discards anything already written to the box. Scripts get four numbers in
    // every case, all 0 when there are no bounds or no skeleton instance.
    if (si && !si->GetBoundsMinMax(box)) box[0] = box[1] = box[2] = box[3] = 0;
    NewArray(result);
    for (int i = 0; i < 4; ++i) Push(result, i, RValue(double(box[i])));
}

BUILTIN_ROUTINE(F_SkeletonGetNumBounds) {
    BuiltinResult_Number(&result, 0);
    if (CSkeletonInstance* si = Self(self)) BuiltinResult_Number(&result, si->GetBoundsCount());
}

// The array holds the point count, the name, and then the coordinates as one flat run. A polygon
// of 4 points has 8 coordinates and gives an array of 10 elements, with the coordinates starting
// at index 2.
BUILTIN_ROUTINE(F_SkeletonGetBounds) {
    CSkeletonInstance* si = Self(self);
    const int32_t index = QVGetInt32(args, 0);
    std::string name;
    std::vector<float> points;
    NewArray(result);
    // A missing skeleton instance or polygon gives the same layout with nothing in it: a count of
    // 0 and an empty name. Scripts can therefore read the first two elements without checking.
    if (!si || !si->GetBoundsPolygon(index, &name, &points)) {
        Push(result, 0, RValue(0.0));
        RValue empty;
        RValue_SetString(&empty, "");
        Push(result, 1, empty);
        RValue_Release(&empty);
        return;
    }
    // The vector holds two floats for each point, so half its size is the number of points.
    Push(result, 0, RValue(double(points.size() / 2)));
    RValue text;
    RValue_SetString(&text, name.c_str());
    Push(result, 1, text);
    // The local string value is released once it has been stored. The plain numbers pushed around
    // it need no such step.
    RValue_Release(&text);
    for (size_t i = 0; i < points.size(); ++i) Push(result, int(2 + i), RValue(double(points[i])));
}

BUILTIN_ROUTINE(F_SkeletonFindSlot) {
    // No result is stored; what is found goes to the ds_list in argument 2. That list is checked
    // first, so a bad list is reported even when the instance has no sprite.
    if (!Builtin_RequireInstance(self)) return;
    const float x = QVGetFloat(args, 0), y = QVGetFloat(args, 1);
    const int32_t list = QVGetInt32(args, 2);
    if (!DsList_Find(list)) {
        Error_Report("Data structure with index does not exist.");
        return;
    }
    // The search goes through the instance's current sprite and not through Self, so a missing
    // sprite simply ends the call.
    CSprite* sprite = Sprite_Get(self->m_spriteIndex);
    if (!sprite) return;
    sprite->FindSlotsAt(self, x, y, list);
}

// ---- drawing ---------------------------------------------------------------------------------

CSprite* SkeletonSpriteArg(RValue* args) {
    // Unlike SpriteAndList, this reports nothing of its own for a sprite that is no skeleton. It
    // returns the sprite and not its skeleton data, because draw_skeleton also needs the sprite's
    // index.
    const int32_t index = QVGetRefIndexChecked(args, 0, REFTYPE_SPRITE, Sprite_Exists, true);
    CSprite* sprite = Sprite_Get(index);
    return sprite && sprite->m_kind == 2 && sprite->Skeleton() ? sprite : nullptr;
}

// Returns a copy, so the text stays valid while the remaining arguments are read and through the
// draw call.
std::string ArgText(RValue* args, int i) { return QVGetString(args, i); }

BUILTIN_ROUTINE(F_DrawSkeleton) {
    BuiltinResult_Number(&result, -1);
    CSprite* sprite = SkeletonSpriteArg(args);
    if (!sprite) return;
    const std::string animation = ArgText(args, 1), skin = ArgText(args, 2);
    // The calling instance is passed as owner only when its current sprite is the one being drawn.
    // An instance with sprite 5 that draws sprite 8 passes null.
    CInstance* owner = self && self->m_spriteIndex == sprite->m_index ? self : nullptr;
    sprite->Skeleton()->DrawSkeleton(animation.c_str(), skin.c_str(), QVGetFloat(args, 3), QVGetFloat(args, 4),
                                     QVGetFloat(args, 5), QVGetFloat(args, 6), QVGetFloat(args, 7),
                                     QVGetFloat(args, 8), QVGetInt32(args, 9), QVGetFloat(args, 10), owner);
}

BUILTIN_ROUTINE(F_DrawSkeletonTime) {
    BuiltinResult_Number(&result, -1);
    CSprite* sprite = SkeletonSpriteArg(args);
    if (!sprite) return;
    const std::string animation = ArgText(args, 1), skin = ArgText(args, 2);
    // Takes the same eleven arguments as draw_skeleton but passes no owner, so the calling
    // instance plays no part in the drawing.
    sprite->Skeleton()->DrawTime(animation.c_str(), skin.c_str(), QVGetFloat(args, 3), QVGetFloat(args, 4),
                                 QVGetFloat(args, 5), QVGetFloat(args, 6), QVGetFloat(args, 7), QVGetFloat(args, 8),
                                 QVGetInt32(args, 9), QVGetFloat(args, 10));
}

BUILTIN_ROUTINE(F_DrawSkeletonInstance) {
    BuiltinResult_Number(&result, -1);
    const int32_t id = QVGetInt32(args, 0);
    // Negative ids are turned away without a lookup, so they end in the same console message as an
    // id that matches no instance.
    CInstance* instance = id >= 0 ? Instance_FindById(id) : nullptr;
    if (!instance) {
        g_pDebugConsole->Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    // Both halves are needed: the target's skeleton instance and the skeleton data of its current
    // sprite. They belong to the instance named in argument 0, and self is not used at all.
    CSkeletonInstance* si = Skeleton_GetInstance(instance);
    CSprite* sprite = Sprite_Get(instance->m_spriteIndex);
    if (!si || !sprite || sprite->m_kind != 2 || !sprite->Skeleton()) {
        g_pDebugConsole->Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
        return;
    }
    const std::string animation = ArgText(args, 1), skin = ArgText(args, 2);
    sprite->Skeleton()->DrawInstance(si, animation.c_str(), skin.c_str(), QVGetFloat(args, 3), QVGetFloat(args, 4),
                                     QVGetFloat(args, 5), QVGetFloat(args, 6), QVGetFloat(args, 7),
                                     QVGetFloat(args, 8), QVGetInt32(args, 9), QVGetFloat(args, 10));
}

BUILTIN_ROUTINE(F_DrawSkeletonCollision) {
    BuiltinResult_Number(&result, -1);
    CSprite* sprite = SkeletonSpriteArg(args);
    if (!sprite) return;
    // There is no skin argument, so the numbers start at argument 2, one place earlier than in the
    // other draw builtins.
    const std::string animation = ArgText(args, 1);
    (void)QVGetInt32(args, 8);  // read, and of no effect: lines take the drawing colour
    sprite->Skeleton()->DrawCollision(animation.c_str(), QVGetFloat(args, 2), QVGetFloat(args, 3), QVGetFloat(args, 4),
                                      QVGetFloat(args, 5), QVGetFloat(args, 6), QVGetFloat(args, 7));
}

// Each row gives the script name, its routine and an argument count. Routines with optional
// arguments test argc themselves; the others index args directly, so a count must cover the
// highest index read: draw_skeleton reads up to args[10] and lists 11. Names with both spellings
// of colour share one routine, and a new builtin needs a row here before scripts can reach it.
const GraphicsBuiltinRow kSkeletonRows[] = {
    {"skeleton_animation_set", F_SkeletonAnimationSet, 1},
    {"skeleton_animation_set_ext", F_SkeletonAnimationSetExt, 2},
    {"skeleton_animation_get", F_SkeletonAnimationGet, 0},
    {"skeleton_animation_get_ext", F_SkeletonAnimationGet, 1},
    {"skeleton_animation_mix", F_SkeletonAnimationMix, 3},
    {"skeleton_animation_clear", F_SkeletonAnimationClear, 1},
    {"skeleton_animation_get_duration", F_SkeletonAnimationGetDuration, 1},
    {"skeleton_animation_get_frames", F_SkeletonAnimationGetFrames, 1},
    {"skeleton_animation_get_frame", F_SkeletonAnimationGetFrame, 1},
    {"skeleton_animation_set_frame", F_SkeletonAnimationSetFrame, 2},
    {"skeleton_animation_get_position", F_SkeletonAnimationGetPosition, 1},
    {"skeleton_animation_set_position", F_SkeletonAnimationSetPosition, 2},
    {"skeleton_animation_is_finished", F_SkeletonAnimationIsFinished, 1},
    {"skeleton_animation_is_looping", F_SkeletonAnimationIsLooping, 1},
    {"skeleton_animation_get_event_frames", F_SkeletonAnimationGetEventFrames, 2},
    {"skeleton_animation_list", F_SkeletonAnimationList, 2},
    {"skeleton_skin_list", F_SkeletonSkinList, 2},
    {"skeleton_bone_list", F_SkeletonBoneList, 2},
    {"skeleton_slot_list", F_SkeletonSlotList, 2},
    {"skeleton_slot_data", F_SkeletonSlotData, 2},
    {"skeleton_slot_data_instance", F_SkeletonSlotDataInstance, 1},
    {"skeleton_skin_set", F_SkeletonSkinSet, 2},
    {"skeleton_skin_get", F_SkeletonSkinGet, 2},
    {"skeleton_skin_create", F_SkeletonSkinCreate, 2},
    {"skeleton_attachment_set", F_SkeletonAttachmentSet, 2},
    {"skeleton_attachment_get", F_SkeletonAttachmentGet, 1},
    {"skeleton_attachment_create", F_SkeletonAttachmentCreate, 8},
    {"skeleton_attachment_create_colour", F_SkeletonAttachmentCreateColour, 10},
    {"skeleton_attachment_create_color", F_SkeletonAttachmentCreateColour, 10},
    {"skeleton_attachment_replace", F_SkeletonAttachmentReplace, 8},
    {"skeleton_attachment_replace_colour", F_SkeletonAttachmentReplaceColour, 10},
    {"skeleton_attachment_replace_color", F_SkeletonAttachmentReplaceColour, 10},
    {"skeleton_attachment_destroy", F_SkeletonAttachmentDestroy, 1},
    {"skeleton_attachment_exists", F_SkeletonAttachmentExists, 1},
    {"skeleton_collision_draw_set", F_SkeletonCollisionDrawSet, 1},
    {"skeleton_bone_data_get", F_SkeletonBoneDataGet, 2},
    {"skeleton_bone_data_set", F_SkeletonBoneDataSet, 2},
    {"skeleton_bone_state_get", F_SkeletonBoneStateGet, 2},
    {"skeleton_bone_state_set", F_SkeletonBoneStateSet, 2},
    {"skeleton_slot_colour_get", F_SkeletonSlotColourGet, 1},
    {"skeleton_slot_color_get", F_SkeletonSlotColourGet, 1},
    {"skeleton_slot_colour_set", F_SkeletonSlotColourSet, 3},
    {"skeleton_slot_color_set", F_SkeletonSlotColourSet, 3},
    {"skeleton_slot_alpha_get", F_SkeletonSlotAlphaGet, 1},
    {"skeleton_get_minmax", F_SkeletonGetMinMax, 0},
    {"skeleton_get_num_bounds", F_SkeletonGetNumBounds, 0},
    {"skeleton_get_bounds", F_SkeletonGetBounds, 1},
    {"skeleton_find_slot", F_SkeletonFindSlot, 3},
    {"draw_skeleton", F_DrawSkeleton, 11},
    {"draw_skeleton_time", F_DrawSkeletonTime, 11},
    {"draw_skeleton_instance", F_DrawSkeletonInstance, 11},
    {"draw_skeleton_collision", F_DrawSkeletonCollision, 9},
};

}  // namespace

// The row count is worked out from the table's size, so adding or removing a row needs no change
// here.
void SkeletonBuiltins_Register() {
    DrawBuiltins_RegisterRows(kSkeletonRows, int32_t(sizeof kSkeletonRows / sizeof kSkeletonRows[0]));
}

// Fills in the callbacks that skeleton code uses to reach the room and the line drawing. They have
// to be in place before anything calls through them.
void SkeletonBuiltins_Install() {
    // The room is looked up on each call, so the speed follows room changes. With no current room
    // it falls back to 30, which also avoids reading through a null pointer.
    g_SkeletonServices.roomSpeed = [] { return g_pCurrentRoom ? g_pCurrentRoom->m_speed : 30; };
    g_SkeletonServices.drawLine = GR_Draw_Line;
    // Comes last, after the two callbacks have been filled in.
    ServiceCensus_Add("SkeletonServices", g_SkeletonServices);
}
