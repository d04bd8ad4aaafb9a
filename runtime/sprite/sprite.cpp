/*
 * Fills a sprite from game data or from pixels, and answers drawing and collision queries about
 * it. Pixel input becomes bitmaps in m_bitmaps, from which textures, frame entries, the collision
 * box and the masks are derived, in that order. A sprite loaded from game data instead points its
 * entries and masks at the loaded data, and m_ownsFrameEntries stays false so that later steps
 * leave those entries alone. m_kind picks the source of the frames: 0 for bitmaps or pages, 1 for
 * vector data, 2 for a skeleton. The queries at the end read only this derived state, so any
 * change of frames has to rebuild it first.
 */
#include "runtime/sprite/sprite.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "runtime/core/instance.h"
#include "runtime/core/memory_manager.h"
#include "runtime/data/chunk_layouts.h"
#include "runtime/gfx/bitmap32.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/sprite/nine_slice.h"
#include "runtime/sprite/nine_slice_object.h"
#include "runtime/sprite/skeleton_sprite.h"
#include "runtime/script/console.h"

// When set, box queries give right and bottom as the last covered pixel instead of the edge after
// it. A box of 0..15 at scale 1 and origin 0 ends at 16 normally and at 15 with this on.
bool g_PreciseCollisionCompat = false;

namespace {

// The % operator keeps the sign of the frame, so a negative remainder is moved up by count: with 4
// frames, -1 gives 3 and 5 gives 1. count must be above zero; GetTPE and GetMask return early on
// empty lists before they call this.
int32_t WrapFrame(int32_t frame, int32_t count) {
    int32_t f = frame % count;
    return f < 0 ? f + count : f;
}

// Frames are kept as pixel words made of rgba8 bytes read little-endian, so
// the words' bytes are what a texture upload and a PNG writer take, and the
// alpha sits in the top byte as the bitmap code expects.
std::unique_ptr<CBitmap32> BitmapOf(const uint8_t* rgba, int32_t width, int32_t height, bool removeBackground,
                                    bool smooth) {
    auto bitmap = std::make_unique<CBitmap32>();
    bitmap->FromPixels(reinterpret_cast<const uint32_t*>(rgba), width, height, removeBackground, smooth,
                       !removeBackground);
    return bitmap;
}


// What the sprite keeps of its sequence: every message of every broadcast
// key, and the keys of its first sprite-frames track, each from the key's
// first channel (a key without a channel gives image 0 and no messages).
std::unique_ptr<SpriteSequence> MakeSpriteSequence(const SequenceSource& source) {
    auto sequence = std::make_unique<SpriteSequence>();
    sequence->playbackSpeed = source.playbackSpeed;
    sequence->playbackSpeedType = source.playbackSpeedType;
    sequence->loopMode = source.loopmode;
    sequence->length = source.length;
    for (const SeqKeyframeSource& key : source.messageEvents) {
        if (key.channels.empty()) continue;
        // The flat list takes every text at the key's own frame, including texts of keys that
        // messageKeys leaves out below. A null text is stored as an empty string, so the number of
        // entries still matches the channel.
        for (const char* text : key.channels[0].texts) sequence->messages.push_back({key.frame, text ? text : ""});
        // Broadcast keys have no length, and one a hair before the end sits at the end.
        float frame = key.frame;
        // With a length of 60 a key at 59.9999 moves to 60. This runs before the search below, so
        // a moved key is also compared with one already sitting at the end.
        if (source.length - 0.0002f < frame && frame < source.length) frame = source.length;
        // Finding the first key at or after this frame and inserting in front of it keeps
        // messageKeys in ascending order whatever the order of the source: with keys at 10 and 30,
        // a key at 20 goes in before 30.
        auto at = std::find_if(sequence->messageKeys.begin(), sequence->messageKeys.end(),
                               [&](const SpriteSequence::MessageKey& k) { return k.frame >= frame; });
        if (at != sequence->messageKeys.end() && at->frame == frame) continue;  // a second key at a frame is left out
        SpriteSequence::MessageKey made{frame, {}};
        for (const char* text : key.channels[0].texts) made.texts.emplace_back(text ? text : "");
        sequence->messageKeys.insert(at, std::move(made));
    }
    for (const SeqTrackSource& track : source.tracks) {
        const SeqTrackKind* kind = SeqTrackKind_Find(track.modelName);
        if (!kind || kind->entry != SeqEntryKind::SpriteFrames) continue;
        for (const SeqKeyframeSource& key : track.keyframes)
            sequence->frames.push_back({key.frame, key.length, key.channels.empty() ? 0 : key.channels[0].a, key.stretch});
        // The first sprite-frames track ends the search even when it has no keyframes, so a later
        // one is not merged in.
        break;
    }
    return sequence;
}

}  // namespace

CSprite::CSprite() = default;

// Clear has to run here because the entry array, the texture ids and the permanent root of the
// nine-slice object are plain values that member destructors would not release.
CSprite::~CSprite() {
    Clear();
}

// The pointer is borrowed and lasts until m_bitmaps changes. The frame is not wrapped: anything
// out of range gives null, and so does every frame of a sprite whose pixels exist only on pages,
// which is how callers know to read them back.
const CBitmap32* CSprite::Bitmap(int32_t frame) const {
    if (frame < 0 || frame >= int32_t(m_bitmaps.size())) return nullptr;
    return m_bitmaps[size_t(frame)].get();
}

// The array can point into m_ownEntries, so both go together. m_numTPE keeps its old value; GetTPE
// relies on the null array instead.
void CSprite::FreeFrameEntries() {
    // Entries of game-data sprites belong to the image; only the array is ours.
    delete[] m_ppTPE;
    m_ppTPE = nullptr;
    m_ownEntries.clear();
    m_ownsFrameEntries = false;
}

// Releases what the sprite holds before its fields go back to defaults. FreeTextures must come
// before m_textures.clear(), since the ids in that list are what it frees by. m_index and m_pName
// are reset too.
void CSprite::Clear() {
    FreeVectorData();
    m_pSkeleton.reset();
    FreeFrameEntries();
    m_bitmaps.clear();
    ReleaseNineSliceObject();
    m_pNineSlice.reset();
    m_pSequence.reset();
    FreeTextures();
    m_textures.clear();
    m_numFrames = 0;
    m_bboxLeft = m_bboxTop = m_bboxRight = m_bboxBottom = 0;
    m_width = m_height = 1;
    m_xOrigin = m_yOrigin = 0;
    m_transparent = m_preload = true;
    m_smooth = false;
    m_bboxMode = 0;
    m_collisionKind = 1;
    FreeMasks();
    m_pName = nullptr;
    m_index = 0;
    m_kind = 0;
}

// Fills the sprite from a parsed record. The entries are pointers into image and the stored masks
// are borrowed from the record's data, so that memory must outlive the sprite. The result is false
// only when vector data fails to load; a skeleton that fails is reported on the console and still
// counts as loaded.
bool CSprite::LoadFromChunk(const SpriteRecord& r, const uint8_t* image, std::string* error) {
    Clear();
    m_width = r.width;
    m_height = r.height;
    m_bboxLeft = float(r.left);
    m_bboxRight = float(r.right);
    m_bboxBottom = float(r.bottom);
    m_bboxTop = float(r.top);
    m_transparent = r.transparent;
    m_smooth = r.smooth;
    m_preload = r.preload;
    m_bboxMode = r.bboxMode;
    m_collisionKind = r.collisionKind;
    m_xOrigin = r.xOrigin;
    m_yOrigin = r.yOrigin;
    m_fromGameData = true;
    m_kind = r.kind;
    if (r.extended) {
        m_playbackSpeed = r.playbackSpeed;
        m_playbackSpeedType = int32_t(r.playbackSpeedType);
    }
    m_numFrames = int32_t(r.frames.size());
    m_numTPE = m_numFrames;
    // At least one slot is allocated, so the array is non-null even without frames. A non-null
    // array that is not owned is how CreateTextures, BuildFrameEntries and the mask code recognise
    // game-data entries.
    m_ppTPE = new const TPE*[r.frames.size() ? r.frames.size() : 1];
    // r.frames holds byte offsets from the start of image, not indices.
    for (size_t i = 0; i < r.frames.size(); ++i) m_ppTPE[i] = reinterpret_cast<const TPE*>(image + r.frames[i]);
    m_ownsFrameEntries = false;
    m_storedMaskCount = int32_t(r.maskCount);
    m_pStoredMasks = r.maskCount ? r.masks.data : nullptr;
    // With 8 frames and 8 masks GetMask picks one by frame; with 8 frames and 1 mask the flag is
    // false and all frames use the first mask.
    m_perFrameMasks = m_storedMaskCount == m_numFrames;
    ComputeMaxRadius();
    if (r.sequence.present) {
        m_pSequence = MakeSpriteSequence(r.sequence);
        // The sequence's origin is the sprite's.
        m_xOrigin = r.sequence.xorigin;
        m_yOrigin = r.sequence.yorigin;
    }
    if (r.nineSlice.present) {
        auto nineSlice = std::make_shared<CNineSliceData>();
        nineSlice->m_left = r.nineSlice.left;
        nineSlice->m_top = r.nineSlice.top;
        nineSlice->m_right = r.nineSlice.right;
        nineSlice->m_bottom = r.nineSlice.bottom;
        nineSlice->m_enabled = r.nineSlice.enabled != 0;
        for (int i = 0; i < 5; ++i) nineSlice->m_tileModes[i] = r.nineSlice.tileModes[i];
        SetNineSlice(std::move(nineSlice));
    }
    if (m_kind == 2) {
        auto skeleton = std::make_unique<CSkeletonSprite>();
        skeleton->m_pOwner = this;
        const bool loaded =
            r.skeletonVersion < 2
                ? skeleton->LoadFromMemory(r.skeletonBlock.data, r.skeletonBlock.size, r.skeletonJsonLength,
                                           r.skeletonAtlasLength, r.skeletonValues[0], int32_t(r.skeletonValues[1]),
                                           int32_t(r.skeletonValues[2]), this)
                : skeleton->LoadFromMemoryPages(r.skeletonBlock.data, r.skeletonBlock.size, r.skeletonJsonLength,
                                                r.skeletonAtlasLength, r.skeletonPageCount, this);
        // m_pSkeleton stays null after a failure while m_kind remains 2, so code that uses the
        // skeleton has to test the pointer and not just the kind.
        if (loaded && skeleton->IsValid()) {
            m_pSkeleton = std::move(skeleton);
        } else {
            const std::string bang(77, '!');
            g_pRunnerConsole->Output("%s\n%s\n", bang.c_str(), bang.c_str());
            g_pRunnerConsole->Output("Spine Error Detected: %s - %s\n", r.name ? r.name : "", skeleton->Error().c_str());
            g_pRunnerConsole->Output("%s\n%s\n", bang.c_str(), bang.c_str());
        }
        // The largest int32 acts as a frame count without end: wrapping by it leaves any smaller
        // non-negative frame number as it is, and GetTPE then wraps by the number of entries.
        m_numFrames = 2147483647;
        return true;
    }
    if (m_kind == 1) {
        // The frame entries are the bitmap fills' pages; the frames are the timeline's.
        m_numFrames = 0;
        if (!LoadVectorData(r.vectorData.data, r.vectorData.size, r.xOrigin, r.yOrigin, error)) return false;
    }
    return true;
}

// Takes ownership and turns the sprite into a skeleton sprite with the same endless frame count
// that LoadFromChunk gives. Null drops the held skeleton and leaves m_kind and m_numFrames as they
// are.
void CSprite::SetSkeleton(std::unique_ptr<CSkeletonSprite> skeleton) {
    m_pSkeleton = std::move(skeleton);
    if (!m_pSkeleton) return;
    m_pSkeleton->m_pOwner = this;
    m_kind = 2;
    m_numFrames = 2147483647;
}

// Measures the extent of the attachments in the current pose, and if nothing is attached tries the
// skins one by one until one yields vertices. That fallback changes the instance: it keeps the
// skin and setup pose of the last one tried. width and height are written only when the result is
// true.
bool CSprite::ComputeSkeletonSize(CSkeletonInstance* instance, int32_t& width, int32_t& height) {
    if (!instance || !instance->m_pSkeleton) return false;
    skel::Skeleton& skeleton = *instance->m_pSkeleton;
    // The y direction is set on the class rather than on this skeleton, and it is not put back
    // afterwards. It has to be set before the world transforms are updated.
    skel::Bone::SetYDown(true);
    auto measure = [&]() {
        skeleton.UpdateWorldTransform();
        bool any = false;
        int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
        // Points are cut to whole numbers before they are compared, so x from -10.7 to 20.9
        // measures as -10 to 20, a width of 30. The first point seeds all four limits; starting
        // from zero would pull the skeleton's own origin into the box.
        auto add = [&](float x, float y) {
            const int32_t ix = int32_t(x), iy = int32_t(y);
            if (!any) minX = maxX = ix, minY = maxY = iy, any = true;
            minX = std::min(minX, ix), maxX = std::max(maxX, ix);
            minY = std::min(minY, iy), maxY = std::max(maxY, iy);
        };
        // The buffer is reused between attachments and resized to exactly the floats of each one,
        // because the loop below takes its point count from world.size(). A region has 4 corners,
        // so 8 floats.
        std::vector<float> world;
        for (const auto& slot : skeleton.slots) {
            const skel::Attachment* a = slot->attachment;
            if (!a) continue;
            if (a->type == skel::AttachmentType::Region) {
                world.resize(8);
                static_cast<const skel::RegionAttachment*>(a)->ComputeWorldVertices(slot->bone, world.data(), 0, 2);
            } else if (a->type == skel::AttachmentType::Mesh) {
                const auto* mesh = static_cast<const skel::MeshAttachment*>(a);
                world.resize(size_t(mesh->worldVerticesLength));
                mesh->ComputeWorldVertices(*slot, 0, mesh->worldVerticesLength, world.data(), 0, 2);
            } else {
                continue;
            }
            for (size_t i = 0; i + 1 < world.size(); i += 2) add(world[i], world[i + 1]);
        }
        if (any) {
            width = int32_t(float(maxX - minX) + 0.5f);
            height = int32_t(float(maxY - minY) + 0.5f);
        }
        return any;
    };
    if (measure()) return true;
    for (const auto& skin : skeleton.data.skins) {
        skeleton.SetSkin(skin.get());
        // measure reads the attachment of each slot, and a new skin shows there only after the
        // slots return to their setup pose.
        skeleton.SetSlotsToSetupPose();
        if (measure()) return true;
    }
    return false;
}

// True means the query was carried out, not that a slot was hit. A negative list, a missing
// instance or a skeleton that did not load gives false.
bool CSprite::FindSlotsAt(CInstance* instance, float x, float y, int32_t list) {
    if (m_kind != 2 || !m_pSkeleton || !instance || list < 0) return false;
    CSkeletonInstance* si = Skeleton_GetInstance(instance);
    float frame = instance->m_imageIndex;
    // Brings the image index into the range of the animation, so an index that has run past the
    // end, or below zero, still names a pose. Without a skeleton instance the raw index is passed
    // on.
    if (si) frame = FModPositive(frame, si->GetAnimationFrames(nullptr, 0));
    m_pSkeleton->FindSlotsAtPoint(instance, nullptr, nullptr, frame, instance->m_x, instance->m_y,
                                  instance->m_imageXScale, instance->m_imageYScale, instance->m_imageAngle, x, y,
                                  list);
    return true;
}

// The script object wraps the old data, so it is let go first; NineSliceObject makes a new one
// over the new data when next asked.
void CSprite::SetNineSlice(std::shared_ptr<CNineSliceData> nineSlice) {
    ReleaseNineSliceObject();
    m_pNineSlice = std::move(nineSlice);
}

void CSprite::ReleaseNineSliceObject() {
    // Roots of an ended game are gone with their objects: nothing to take out.
    if (m_pNineSliceObject && m_nineSliceRootedIn && m_nineSliceRootedIn == g_GCRootContainer)
        GCRoots_RemovePermanent(m_pNineSliceObject);
    // The object is not deleted here: the sprite keeps it alive through the collector's roots and
    // does not own it directly.
    m_pNineSliceObject = nullptr;
    m_nineSliceRootedIn = nullptr;
}

// Makes the script object on first use, with default slice data if the sprite has none. The cached
// object counts only while the root container is the one it was rooted in; after that changes, a
// new object is made over the same m_pNineSlice, so the slice values carry over.
CNineSliceObject* CSprite::NineSliceObject() {
    if (m_pNineSliceObject && m_nineSliceRootedIn == g_GCRootContainer) return m_pNineSliceObject;
    if (!m_pNineSlice) m_pNineSlice = std::make_shared<CNineSliceData>();
    AttachNineSliceObject(new CNineSliceObject(m_pNineSlice));
    return m_pNineSliceObject;
}

// The sprite adopts the object's data, so the object and GetBoundingBox work on the same slice
// values. Null removes the nine-slice altogether. Attaching the object that is already attached
// takes its root out and adds it again, leaving one root.
void CSprite::AttachNineSliceObject(CNineSliceObject* object) {
    ReleaseNineSliceObject();
    if (!object) {
        m_pNineSlice.reset();
        return;
    }
    m_pNineSlice = object->m_data;
    m_pNineSliceObject = object;
    m_nineSliceRootedIn = g_GCRootContainer;
    GCRoots_AddPermanent(object);
}

// Finds the distance from the origin to the farthest corner, rounded up, which bounds the unscaled
// sprite at any angle. A 30 by 40 sprite with its origin at 0,0 gives 50, and with a centred
// origin 25. It depends on size and origin, so it must follow changes of either.
void CSprite::ComputeMaxRadius() {
    const double corners[4][2] = {{0, 0}, {double(m_width), 0}, {0, double(m_height)},
                                  {double(m_width), double(m_height)}};
    int32_t radius = 0;
    for (const auto& c : corners) {
        double d = std::ceil(std::hypot(c[0] - m_xOrigin, c[1] - m_yOrigin));
        if (d > radius) radius = int32_t(d);
    }
    m_maxRadius = radius;
}

// ---- frames from pixels ---------------------------------------------------------------------

bool CSprite::LoadFromPixels(const uint8_t* rgba, int32_t width, int32_t height, int32_t frameCount,
                             int32_t collisionKind, bool removeBackground, bool smooth, int32_t xOrigin,
                             int32_t yOrigin) {
    // Clear wipes the index and name, yet the sprite keeps its identity when its frames are
    // replaced, so both are carried across.
    int32_t index = m_index;
    const char* name = m_pName;
    Clear();
    m_index = index;
    m_pName = name;
    if (frameCount < 1) frameCount = 1;
    // Frames are at least one pixel wide, and a page entry holds 16-bit sizes.
    if (!rgba || width <= 0 || height <= 0 || frameCount > width || width / frameCount > 32767 || height > 32767)
        return false;
    // Background removal is applied to the whole strip before cutting, not to each frame on its
    // own.
    std::unique_ptr<CBitmap32> strip = BitmapOf(rgba, width, height, removeBackground, smooth);
    if (!strip->valid) return false;
    const int32_t frameWidth = width / frameCount;
    for (int32_t i = 0; i < frameCount; ++i) {
        auto frame = std::make_unique<CBitmap32>();
        frame->SubBitmap(*strip, i * frameWidth, 0, frameWidth, height);
        if (!frame->valid) return false;
        m_bitmaps.push_back(std::move(frame));
    }
    m_width = frameWidth;
    m_height = height;
    m_numFrames = frameCount;
    m_transparent = removeBackground;
    m_smooth = smooth;
    m_bboxMode = 0;
    m_preload = true;
    m_collisionKind = collisionKind;
    m_xOrigin = xOrigin;
    m_yOrigin = yOrigin;
    AfterFramesChanged();
    return true;
}

// Makes a single-frame sprite. There is no result to test: refused input leaves the sprite cleared
// with m_numFrames at 0. The box mode stays at the 0 that Clear set, so the box is fitted to the
// pixels when removeBackground is true.
void CSprite::CreateFromBitmap(const uint8_t* rgba, int32_t width, int32_t height, int32_t collisionKind,
                               bool removeBackground, bool smooth, bool preload, int32_t xOrigin,
                               int32_t yOrigin) {
    int32_t index = m_index;
    const char* name = m_pName;
    Clear();
    m_index = index;
    m_pName = name;
    if (!rgba || width <= 0 || height <= 0 || width > 32767 || height > 32767) return;
    m_bitmaps.push_back(BitmapOf(rgba, width, height, removeBackground, smooth));
    m_width = width;
    m_height = height;
    m_numFrames = 1;
    m_transparent = removeBackground;
    m_smooth = smooth;
    m_preload = preload;
    m_collisionKind = collisionKind;
    m_xOrigin = xOrigin;
    m_yOrigin = yOrigin;
    AfterFramesChanged();
}

// Textures come first because BuildFrameEntries writes their ids into the entries, and
// ComputeBoundingBox and the masks then read the bitmaps. Size, m_numFrames, m_transparent,
// m_preload, m_bboxMode and m_collisionKind must be set before the call, as these steps branch on
// them.
void CSprite::AfterFramesChanged() {
    CreateTextures();
    BuildFrameEntries();
    ComputeBoundingBox();
    CreateMasksFromBitmaps();
}

// Turns this sprite into an independent copy that keeps its own index and name. Sources of another
// kind are refused with the sprite unchanged. Copying onto itself must stop here as well, since
// Clear would empty the source before it is read.
void CSprite::Assign(const CSprite& source) {
    if (source.m_kind != 0 || &source == this) return;
    int32_t index = m_index;
    const char* name = m_pName;
    Clear();
    m_index = index;
    m_pName = name;
    m_width = source.m_width;
    m_height = source.m_height;
    m_bboxLeft = source.m_bboxLeft, m_bboxTop = source.m_bboxTop;
    m_bboxRight = source.m_bboxRight, m_bboxBottom = source.m_bboxBottom;
    m_transparent = source.m_transparent;
    m_smooth = source.m_smooth;
    m_preload = source.m_preload;
    m_bboxMode = source.m_bboxMode;
    m_collisionKind = source.m_collisionKind;
    m_xOrigin = source.m_xOrigin, m_yOrigin = source.m_yOrigin;
    m_numFrames = source.m_numFrames;
    m_maxRadius = source.m_maxRadius;
    m_playbackSpeed = source.m_playbackSpeed;
    m_playbackSpeedType = source.m_playbackSpeedType;
    // A copy owns its frames: bitmaps of the source, or read back from its pages.
    for (int32_t i = 0; i < source.m_numFrames; ++i) {
        std::unique_ptr<CBitmap32> frame = source.GenerateBitmapDataForFrame(i);
        // An unreadable frame is replaced by one of the same size, so later frames keep their
        // numbers.
        if (!frame) frame = std::make_unique<CBitmap32>(source.m_width, source.m_height, 0);
        m_bitmaps.push_back(std::move(frame));
    }
    CreateTextures();
    BuildFrameEntries();
    // The source's box stays: its masks are rebuilt from the copied frames.
    if (!source.m_masksGenerated && source.m_pStoredMasks) {
        // Stored masks belong to the game data; the copy keeps its own.
        m_generatedMasks.clear();
        for (int32_t i = 0; i < source.m_storedMaskCount; ++i) {
            const uint8_t* bits = source.GetMask(i);
            // The size of one mask, which assumes m_width and m_height already equal the source's.
            // When the source shares one mask, GetMask returns that mask for each i, so the first
            // entry is the right one to share here too.
            size_t bytes = size_t(Sprite_MaskRowBytes(m_width)) * size_t(m_height);
            m_generatedMasks.emplace_back(bits, bits + bytes);
        }
        m_perFrameMasks = source.m_perFrameMasks;
        m_masksGenerated = !m_generatedMasks.empty();
    } else {
        CreateMasksFromBitmaps();
    }
    // The slice data is duplicated and not shared, so editing one sprite's slices leaves the
    // other's alone.
    if (const CNineSliceData* n = source.GetNineSlice()) SetNineSlice(std::make_shared<CNineSliceData>(*n));
}

// Appends one frame. The first frame of an empty sprite sets its size, and later ones are resized
// to it: a 64 by 48 surface added to a 32 by 32 sprite becomes 32 by 32. Textures, entries, box
// and masks are then rebuilt for all frames, not just the new one.
void CSprite::AddFromSurface(const uint8_t* rgba, int32_t width, int32_t height, bool removeBackground,
                             bool smooth) {
    if (!rgba || width <= 0 || height <= 0 || width > 32767 || height > 32767) return;
    if (m_numFrames == 0) m_width = width, m_height = height;
    std::unique_ptr<CBitmap32> frame = BitmapOf(rgba, width, height, removeBackground, smooth);
    frame->Resize(m_width, m_height);
    m_bitmaps.push_back(std::move(frame));
    m_numFrames = int32_t(m_bitmaps.size());
    AfterFramesChanged();
}

// Appends copies of the source's frames, resized to this sprite. m_numFrames is written after the
// loop, so a sprite added to itself reads the old count and ends: 3 frames become 6.
void CSprite::AddFromSprite(const CSprite& source) {
    if (source.m_numFrames <= 0) return;
    // A sprite filled without bitmaps reads its frames back first.
    if (m_bitmaps.empty() && m_numFrames > 0 && !GenerateAllBitmaps()) return;
    if (m_numFrames == 0) m_width = source.m_width, m_height = source.m_height;
    for (int32_t i = 0; i < source.m_numFrames; ++i) {
        std::unique_ptr<CBitmap32> frame = source.GenerateBitmapDataForFrame(i);
        if (!frame || !frame->valid) frame = std::make_unique<CBitmap32>(m_width, m_height, 0);
        frame->Resize(m_width, m_height);
        m_bitmaps.push_back(std::move(frame));
    }
    m_numFrames = int32_t(m_bitmaps.size());
    AfterFramesChanged();
}

// Source frames repeat when there are fewer of them: 5 frames here and 2 in the source use 0, 1,
// 0, 1, 0. The source needs bitmaps of its own; one that exists only on pages changes nothing. The
// box and masks are not recomputed.
void CSprite::SetAlphaFromSprite(const CSprite& source) {
    if (source.m_numFrames <= 0 || source.m_bitmaps.empty()) return;
    for (size_t i = 0; i < m_bitmaps.size(); ++i) {
        const CBitmap32* from = source.Bitmap(int32_t(i % source.m_bitmaps.size()));
        if (m_bitmaps[i] && from) m_bitmaps[i]->SetAlphaFromBitmap(*from);
    }
    CreateTextures();
    BuildFrameEntries();
}

// ---- textures and entries -------------------------------------------------------------------

void CSprite::FreeTextures() {
    // Quads of this frame already in the batch still sample these textures.
    if (std::any_of(m_textures.begin(), m_textures.end(), [](int32_t t) { return t >= 0; })) Graphics::Flush();
    // Each id becomes -1 once freed, so a second call neither frees it again nor flushes.
    for (int32_t& texture : m_textures) {
        if (texture >= 0) GR_Texture_Free(texture);
        texture = -1;
    }
}

// Adds one slot per bitmap, with -1 where no texture could be made, so that the texture index
// equals the frame index BuildFrameEntries looks up. Sprites with game-data entries draw from
// shared pages and get no textures.
void CSprite::CreateTextures() {
    FreeTextures();
    m_textures.clear();
    if (m_ppTPE && !m_ownsFrameEntries) return;
    for (const auto& bitmap : m_bitmaps) {
        int32_t texture = -1;
        if (bitmap && bitmap->valid)
            texture = GR_Texture_Create_From_Data(bitmap->width, bitmap->height,
                                                  reinterpret_cast<const uint8_t*>(bitmap->data.pixels),
                                                  bitmap->data.length, SURFACE_RGBA8UNORM);
        if (texture >= 0 && m_preload) GR_Texture_Preload(texture);
        m_textures.push_back(texture);
    }
}

void CSprite::BuildFrameEntries() {
    if (m_ppTPE && !m_ownsFrameEntries) return;
    FreeFrameEntries();
    const size_t count = m_bitmaps.size();
    // The full size is set before any address is taken. Growing the vector later would move the
    // entries and leave the pointers in m_ppTPE dangling.
    m_ownEntries.resize(count);
    m_ppTPE = new const TPE*[count ? count : 1];
    for (size_t i = 0; i < count; ++i) {
        TPE& e = m_ownEntries[i];
        const int16_t w = int16_t(m_bitmaps[i] ? m_bitmaps[i]->width : 0);
        const int16_t h = int16_t(m_bitmaps[i] ? m_bitmaps[i]->height : 0);
        // The entry covers its whole texture with no offset, so page, crop and bounding sizes are
        // equal; SetCollisionMask may trim it later. Sizes are 16-bit, which is why the functions
        // taking pixels refuse more than 32767.
        e = TPE{0, 0, w, h, 0, 0, w, h, w, h, int16_t(i < m_textures.size() ? m_textures[i] : -1)};
        m_ppTPE[i] = &e;
    }
    m_ownsFrameEntries = true;
    m_numTPE = int32_t(count);
}

// ---- read-back ------------------------------------------------------------------------------

std::unique_ptr<CBitmap32> CSprite::GenerateBitmapDataForFrame(int32_t frame) const {
    if (m_kind != 0 || frame < 0 || frame >= m_numFrames) return nullptr;
    if (const CBitmap32* own = Bitmap(frame)) {
        auto copy = std::make_unique<CBitmap32>();
        copy->Assign(*own);
        return copy;
    }
    const TPE* e = GetTPE(frame);
    if (!e || e->w <= 0 || e->h <= 0) return nullptr;
    GRTexture* t = GR_Texture_Get(e->texture, false, true, true, true);
    if (!t || !t->native) return nullptr;
    uint8_t* pixels = Graphics::ReadTexturePixels(t->native, e->x, e->y, e->w, e->h);
    if (!pixels) return nullptr;
    // A piece may be stored on the page at another scale than its crop size. With w 50, cropWidth
    // 100, boundingWidth 60 and xOffset 5, sx is 2, so the frame is 120 wide and the piece starts
    // at column 10.
    const int32_t tw = std::max<int32_t>(e->cropWidth, 1), th = std::max<int32_t>(e->cropHeight, 1);
    const double sx = double(tw) / e->w, sy = double(th) / e->h;
    const int32_t W = std::max(tw, int32_t(e->boundingWidth * sx)), H = std::max(th, int32_t(e->boundingHeight * sy));
    // Zero words have zero alpha, so the trimmed border around the piece comes out transparent.
    std::vector<uint32_t> words(size_t(W) * size_t(H), 0);
    int32_t ox = int32_t(e->xOffset * sx), oy = int32_t(e->yOffset * sy);
    // Cutting the scaled values to integers can leave the piece a pixel over the edge; it is moved
    // back so the writes below stay inside words. W is at least tw, so this shift does not take it
    // below 0.
    if (ox + tw > W) ox = W - tw;
    if (oy + th > H) oy = H - th;
    const auto* source = reinterpret_cast<const uint32_t*>(pixels);
    for (int32_t i = 0; i < th; ++i)
        for (int32_t j = 0; j < tw; ++j) {
            // Picks the nearest stored column by dividing the scale out again: at sx 2, column 99
            // reads 49. The limit keeps a rounded quotient from reading past the row.
            int32_t column = std::min<int32_t>(int32_t(j / sx), e->w - 1);
            int32_t row = std::min<int32_t>(int32_t(i / sy), e->h - 1);
            words[size_t(oy + i) * size_t(W) + size_t(ox + j)] = source[size_t(row) * size_t(e->w) + size_t(column)];
        }
    MemoryManager::Free(pixels);
    auto bitmap = std::make_unique<CBitmap32>();
    bitmap->FromPixels(words.data(), W, H, false, false, true);
    return bitmap;
}

// Works all or nothing: the frames are gathered aside and replace m_bitmaps only when each one
// could be read, so a failure leaves the sprite as it was.
bool CSprite::GenerateAllBitmaps() {
    std::vector<std::unique_ptr<CBitmap32>> frames;
    for (int32_t i = 0; i < m_numFrames; ++i) {
        std::unique_ptr<CBitmap32> frame = GenerateBitmapDataForFrame(i);
        if (!frame) return false;
        frames.push_back(std::move(frame));
    }
    m_bitmaps = std::move(frames);
    return true;
}

// Unlike GenerateBitmapDataForFrame this does not read texture pages, so a frame without a bitmap
// of its own gives null.
std::unique_ptr<CBitmap32> CSprite::GetFrameBitmap(int32_t frame) const {
    const CBitmap32* own = m_kind == 0 ? Bitmap(frame) : nullptr;
    if (!own) return nullptr;
    auto copy = std::make_unique<CBitmap32>();
    copy->Assign(*own);
    return copy;
}

// ---- boxes and masks ------------------------------------------------------------------------

void CSprite::ComputeBoundingBox() {
    ComputeMaxRadius();
    if (m_bboxMode == 2) return;
    if (!m_transparent || m_bboxMode == 1) {
        m_bboxLeft = 0, m_bboxTop = 0, m_bboxRight = float(m_width - 1), m_bboxBottom = float(m_height - 1);
        return;
    }
    m_bboxLeft = m_bboxTop = m_bboxRight = m_bboxBottom = 0;
    if (m_numFrames <= 0) return;
    std::vector<std::unique_ptr<CBitmap32>> generated;
    std::vector<const CBitmap32*> frames;
    // Page-only frames are read back just for measuring; generated owns them until the function
    // ends and m_bitmaps stays empty. Reading stops at the first failure and the box covers the
    // frames before it.
    if (m_bitmaps.empty() && m_kind == 0) {
        for (int32_t i = 0; i < m_numFrames; ++i) {
            std::unique_ptr<CBitmap32> frame = GenerateBitmapDataForFrame(i);
            if (!frame) break;
            frames.push_back(frame.get());
            generated.push_back(std::move(frame));
        }
    } else {
        for (const auto& b : m_bitmaps) frames.push_back(b.get());
    }
    if (frames.empty()) return;
    // Starts inside out so that the first frame sets it. Frames spanning 4..10 and 6..20 give
    // 4..20.
    float box[4] = {float(m_width - 1), float(m_height - 1), 0, 0};
    for (const CBitmap32* frame : frames) {
        if (!frame) continue;
        float f[4];
        frame->GetBoundingBox(f);
        box[0] = std::min(box[0], f[0]), box[1] = std::min(box[1], f[1]);
        box[2] = std::max(box[2], f[2]), box[3] = std::max(box[3], f[3]);
    }
    m_bboxLeft = box[0], m_bboxTop = box[1], m_bboxRight = box[2], m_bboxBottom = box[3];
}

// With the flag off GetMask goes back to the stored masks, if there are any.
void CSprite::FreeMasks() {
    m_generatedMasks.clear();
    m_masksGenerated = false;
}

namespace {

// The leftmost pixel is the highest bit of its byte: x 10 is byte 1, bit 0x20. MaskBitSet reads
// the same layout. There is no range check, so x and y must lie inside the mask.
void SetBit(std::vector<uint8_t>& mask, uint32_t row, int32_t x, int32_t y) {
    mask[size_t(y) * row + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
}

}  // namespace

// Builds one mask per frame for sprites that own their bitmaps. When it builds none and there are
// no stored masks either, GetMask returns null and the collision box alone decides.
void CSprite::CreateMasksFromBitmaps() {
    FreeMasks();
    if (m_collisionKind != 1 || !m_transparent || m_numFrames <= 0 || m_kind == 1 || m_bitmaps.empty() ||
        (m_ppTPE && !m_ownsFrameEntries))
        return;
    const uint32_t row = Sprite_MaskRowBytes(m_width);
    for (const auto& bitmap : m_bitmaps) {
        // The mask has the sprite's size, not the bitmap's, because lookups use m_width for the
        // row. Pixels outside a smaller bitmap stay clear.
        std::vector<uint8_t> mask(size_t(row) * size_t(m_height), 0);
        if (bitmap && bitmap->valid)
            for (int32_t y = 0; y < std::min(m_height, bitmap->height); ++y)
                for (int32_t x = 0; x < std::min(m_width, bitmap->width); ++x)
                    if (bitmap->data.pixels[size_t(y) * size_t(bitmap->width) + size_t(x)] >> 24) SetBit(mask, row, x, y);
        m_generatedMasks.push_back(std::move(mask));
    }
    m_perFrameMasks = true;
    m_masksGenerated = true;
}

// Sets the box first, since ellipse and diamond shapes are fitted to it, then builds the masks and
// trims the entries. A sprite with game-data entries only loses its generated masks and falls back
// on stored ones. rect is read in mode 2 alone.
void CSprite::SetCollisionMask(bool separateMasks, int32_t bboxMode, const int32_t rect[4], int32_t shape,
                               uint32_t tolerance) {
    if (m_kind != 0) return;
    FreeMasks();
    // A game-data sprite's shared frames and stored masks are never changed.
    if (m_ppTPE && !m_ownsFrameEntries) return;
    m_bboxMode = bboxMode;
    const int32_t w = m_width, h = m_height;
    if (bboxMode == 1) {
        m_bboxLeft = 0, m_bboxTop = 0, m_bboxRight = float(w - 1), m_bboxBottom = float(h - 1);
    } else if (bboxMode == 2) {
        // The rectangle is kept inside the frame: -5 to 40 on a 32 wide sprite becomes 0 to 31.
        // std::clamp needs its low limit not above the high one, so the size must be at least 1.
        m_bboxLeft = float(std::clamp(rect[0], 0, w - 1));
        m_bboxTop = float(std::clamp(rect[1], 0, h - 1));
        m_bboxRight = float(std::clamp(rect[2], 0, w - 1));
        m_bboxBottom = float(std::clamp(rect[3], 0, h - 1));
    } else {
        float box[4] = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
        // Only the top byte counts: 0x3F000000 gives a limit of 63, so alpha 64 is the first to
        // widen the box.
        const uint32_t limit = tolerance >> 24;
        for (const auto& bitmap : m_bitmaps) {
            if (!bitmap || !bitmap->valid) continue;
            for (int32_t y = 0; y < bitmap->height; ++y)
                for (int32_t x = 0; x < bitmap->width; ++x)
                    if ((bitmap->data.pixels[size_t(y) * size_t(bitmap->width) + size_t(x)] >> 24) > limit) {
                        box[0] = std::min(box[0], float(x)), box[1] = std::min(box[1], float(y));
                        box[2] = std::max(box[2], float(x)), box[3] = std::max(box[3], float(y));
                    }
        }
        // Still inside out means no pixel passed the limit, and the box shrinks to the single
        // pixel 0,0.
        if (box[0] > box[2]) box[0] = box[1] = box[2] = box[3] = 0;
        m_bboxLeft = box[0], m_bboxTop = box[1], m_bboxRight = box[2], m_bboxBottom = box[3];
    }
    ComputeMaxRadius();
    if (shape != SPRITE_MASK_RECTANGLE) {
        const uint32_t row = Sprite_MaskRowBytes(w);
        const float cx = (m_bboxLeft + m_bboxRight) / 2, cy = (m_bboxTop + m_bboxBottom) / 2;
        // The extra half counts the full width of the edge pixels. A box of 0..9 has its centre at
        // 4.5 and radius 5, so pixel 0 lies at -0.9 and is inside along the centre line. It also
        // gives a one-pixel box a radius of 0.5, which avoids a division by zero.
        const float rx = cx - m_bboxLeft + 0.5f, ry = cy - m_bboxTop + 0.5f;
        for (size_t i = 0; i < m_bitmaps.size(); ++i) {
            std::vector<uint8_t> mask(size_t(row) * size_t(h), 0);
            const CBitmap32* bitmap = m_bitmaps[i].get();
            // Any alpha above zero sets a bit here, across the whole frame; tolerance shapes the
            // box only.
            if (shape == SPRITE_MASK_PRECISE) {
                if (bitmap && bitmap->valid)
                    for (int32_t y = 0; y < std::min(h, bitmap->height); ++y)
                        for (int32_t x = 0; x < std::min(w, bitmap->width); ++x)
                            if (bitmap->data.pixels[size_t(y) * size_t(bitmap->width) + size_t(x)] >> 24)
                                SetBit(mask, row, x, y);
            } else {
                for (int32_t y = int32_t(m_bboxTop); y <= int32_t(m_bboxBottom); ++y)
                    for (int32_t x = int32_t(m_bboxLeft); x <= int32_t(m_bboxRight); ++x) {
                        const float dx = (float(x) - cx) / rx, dy = (float(y) - cy) / ry;
                        const bool inside = shape == SPRITE_MASK_ELLIPSE ? dx * dx + dy * dy < 1
                                                                         : std::fabs(dx) + std::fabs(dy) < 1;
                        if (inside) SetBit(mask, row, x, y);
                    }
            }
            // One mask for all frames: each further frame adds its shape to the first.
            if (!separateMasks && i > 0)
                for (size_t b = 0; b < mask.size(); ++b) mask[b] |= m_generatedMasks[0][b];
            m_generatedMasks.push_back(std::move(mask));
        }
        m_perFrameMasks = true;
    }
    // Set for a rectangle too, where no masks were made. GetMask then returns null, which
    // MaskBitSet treats as solid, so the box alone decides.
    m_masksGenerated = true;
    // Trim each own entry to its opaque pixels, so drawing skips the empty border.
    if (bboxMode == 0 && m_ownsFrameEntries) {
        for (size_t i = 0; i < m_bitmaps.size() && i < m_ownEntries.size(); ++i) {
            const CBitmap32* bitmap = m_bitmaps[i].get();
            if (!bitmap || !bitmap->valid) continue;
            float f[4];
            bitmap->GetBoundingBox(f);
            TPE& e = m_ownEntries[i];
            // A left edge beyond the right one marks a frame without opaque pixels. It keeps a 1
            // by 1 entry, as a zero size would make the read-back refuse it.
            bool any = !(f[0] > f[2]);
            if (!any) {
                e.xOffset = e.yOffset = 0;
                e.cropWidth = e.cropHeight = e.w = e.h = 1;
                continue;
            }
            const int16_t left = int16_t(f[0]), top = int16_t(f[1]);
            // Taking off the old offset makes repeated trimming land in the same place: a left
            // edge of 4 moves x from 0 to 4, and the next call gives 4 + 4 - 4 = 4. It must
            // therefore run before xOffset and yOffset are overwritten. The bounding size is left
            // alone, so the sprite keeps its full size.
            e.x = int16_t(e.x + left - e.xOffset), e.y = int16_t(e.y + top - e.yOffset);
            e.xOffset = left, e.yOffset = top;
            // Both edges are inside the box, hence the 1: 4..10 is 7 pixels wide.
            e.w = e.cropWidth = int16_t(f[2] - f[0] + 1);
            e.h = e.cropHeight = int16_t(f[3] - f[1] + 1);
        }
    }
}

// Ignored unless the box mode is 2, because the other modes work the box out themselves. The
// values are taken without clamping or sorting.
void CSprite::SetBoundingBox(const float rect[4]) {
    if (m_bboxMode != 2) return;
    m_bboxLeft = rect[0], m_bboxTop = rect[1], m_bboxRight = rect[2], m_bboxBottom = rect[3];
}

// Switching to mode 2 keeps the current box as the starting point, since ComputeBoundingBox
// returns before touching it. Unknown modes and the present one are ignored.
void CSprite::SetBoundingBoxMode(int32_t mode) {
    if (mode < 0 || mode > 2 || mode == m_bboxMode) return;
    m_bboxMode = mode;
    ComputeBoundingBox();
}

// Gives the scaled, unrotated box relative to the origin. Sizes are worked out with positive
// scales and mirrored at the end: a box of 0..31 with origin 8 and xscale -2 spans -16..48, is
// negated to 16 and -48, and is swapped to -48..16.
void CSprite::GetBoundingBox(float out[4], float xscale, float yscale) const {
    const float e = g_PreciseCollisionCompat ? 1.0f : 0.0f;
    const float sx = std::fabs(xscale), sy = std::fabs(yscale);
    const float R = m_bboxRight + 1, B = m_bboxBottom + 1;
    float left, top, right, bottom;
    const CNineSliceData* n = m_pNineSlice.get();
    if (n && n->m_enabled) {
        if (int32_t(m_bboxLeft) == 0 && int32_t(m_bboxTop) == 0 && int32_t(R) == int32_t(m_width - 1 + e) &&
            int32_t(B) == int32_t(m_height - 1 + e)) {
            left = 0, top = 0, right = R * sx, bottom = B * sy;
        } else {
            // Edges inside the slices keep their pixel distance; those in the centre stretch.
            auto map = [](float m, float size, float scale, float low, float high) {
                const float E = size * scale;
                float G, F;
                // The target is narrower than the near border, so there is no centre left and the
                // border itself is cut to E. The final min keeps far edges within E too.
                if (low > E) {
                    G = 0, F = E;
                } else {
                    G = std::max(0.0f, E - (high + low));
                    F = low;
                }
                float r;
                if (m <= low) r = m;
                else if (m >= size - high) r = m - (size - high) + G + F;
                else r = (m - low) / (size - high - low) * G + F;
                return std::min(r, E);
            };
            left = map(m_bboxLeft, float(m_width), sx, float(n->m_left), float(n->m_right));
            right = map(R, float(m_width), sx, float(n->m_left), float(n->m_right));
            top = map(m_bboxTop, float(m_height), sy, float(n->m_top), float(n->m_bottom));
            bottom = map(B, float(m_height), sy, float(n->m_top), float(n->m_bottom));
        }
        // The origin scales with the whole sprite and does not go through the slice mapping.
        left -= float(m_xOrigin) * sx, right -= float(m_xOrigin) * sx;
        top -= float(m_yOrigin) * sy, bottom -= float(m_yOrigin) * sy;
    } else {
        left = (m_bboxLeft - float(m_xOrigin)) * sx;
        right = (R - float(m_xOrigin)) * sx;
        top = (m_bboxTop - float(m_yOrigin)) * sy;
        bottom = (B - float(m_yOrigin)) * sy;
    }
    if (xscale < 0) left = -left, right = -right;
    if (yscale < 0) top = -top, bottom = -bottom;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    out[0] = left, out[1] = top, out[2] = right - e, out[3] = bottom - e;
}

// ---- queries ---------------------------------------------------------------------------------

const TPE* CSprite::GetTPE(int32_t frame) const {
    if (m_kind == 1 || m_numFrames < 1 || !m_ppTPE || m_numTPE < 1) return nullptr;
    return m_ppTPE[WrapFrame(frame, m_numFrames) % m_numTPE];
}

// Generated masks take precedence over stored ones, even when the list is empty; null then means
// there is no mask and the box decides. The pointer is borrowed and, for a generated mask, lasts
// until the masks are rebuilt.
const uint8_t* CSprite::GetMask(int32_t frame) const {
    if (m_masksGenerated) {
        if (m_generatedMasks.empty()) return nullptr;
        if (!m_perFrameMasks) return m_generatedMasks[0].data();
        return m_generatedMasks[size_t(WrapFrame(frame, int32_t(m_generatedMasks.size())))].data();
    }
    if (!m_pStoredMasks || m_storedMaskCount < 1) return nullptr;
    if (!m_perFrameMasks) return m_pStoredMasks;
    size_t row = Sprite_MaskRowBytes(m_width);
    // Stored masks lie back to back, each m_height rows of row bytes.
    return m_pStoredMasks + size_t(WrapFrame(frame, m_storedMaskCount)) * size_t(m_height) * row;
}

bool CSprite::MaskBitSet(int32_t x, int32_t y, const uint8_t* bits) const {
    // Tested before the range, so a sprite without a mask is solid at any point, even outside its
    // frame. The box has to limit it.
    if (!bits) return true;
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return false;
    return (bits[size_t(y) * Sprite_MaskRowBytes(m_width) + size_t(x) / 8] & (0x80 >> (x % 8))) != 0;
}

// Gives the upright box that encloses the sprite placed at x, y with the given scale and an angle
// in degrees. Only an angle of exactly 0 takes the short path; 360 goes through the rotation. An
// enabled nine-slice counts for kind 0 alone.
void Sprite_InstanceBoundingBox(const CSprite& sprite, float x, float y, float xscale, float yscale, float angle,
                                float out[4]) {
    const bool compat = g_PreciseCollisionCompat;
    const CNineSliceData* n = sprite.GetNineSlice();
    const bool nineSlice = sprite.m_kind == 0 && n && n->m_enabled;
    const float sl = sprite.m_bboxLeft, st = sprite.m_bboxTop, sr = sprite.m_bboxRight, sb = sprite.m_bboxBottom;
    const float ox = float(sprite.m_xOrigin), oy = float(sprite.m_yOrigin);
    float left, top, right, bottom;
    if (angle == 0) {
        if (nineSlice) {
            // GetBoundingBox has already applied the compatibility setting and sorted the edges,
            // so only the position is added.
            sprite.GetBoundingBox(out, xscale, yscale);
            out[0] += x, out[1] += y, out[2] += x, out[3] += y;
            return;
        }
        left = (sl - ox) * xscale + x;
        // With a box of 0..31, origin 16, scale 1 and x 100 this gives 84 to 116, or 84 to 115 in
        // compatibility mode.
        right = left + xscale * (sr - sl + 1);
        top = (st - oy) * yscale + y;
        bottom = top + yscale * (sb - st + 1);
        if (compat) {
            left = std::nearbyint(left), right = std::nearbyint(right);
            top = std::nearbyint(top), bottom = std::nearbyint(bottom);
        }
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
        // Must follow the swap: with a negative scale the edges trade places, and the pixel has to
        // come off the larger one.
        if (compat) right -= 1, bottom -= 1;
    } else {
        float L, T, R, B;
        if (nineSlice) {
            float box[4];
            sprite.GetBoundingBox(box, xscale, yscale);
            // Puts back the pixel GetBoundingBox took off in compatibility mode, so the full
            // extent is rotated. It is taken off again after the rotation.
            L = box[0], T = box[1], R = box[2] + (compat ? 1 : 0), B = box[3] + (compat ? 1 : 0);
        } else {
            // min and max allow for a hand-set box with its edges reversed. A negative scale can
            // still leave L above R, which the min and max below sort out.
            L = (std::min(sl, sr) - ox) * xscale, R = (std::max(sl, sr) - ox + 1) * xscale;
            T = (std::min(st, sb) - oy) * yscale, B = (std::max(st, sb) - oy + 1) * yscale;
        }
        const double t = double(angle) * 3.14159265358979323846 / 180.0;
        const float c = float(std::cos(t)), s = float(std::sin(t));
        // A corner X, Y turns into c*X + s*Y across and c*Y - s*X down, so taking the extreme of
        // each term gives the limits without visiting four corners. At 90 degrees a box of 0..32
        // by 0..8 spans 0..8 across and -32..0 down, which is anticlockwise on screen.
        left = x + std::min(c * L, c * R) + std::min(s * T, s * B);
        right = x + std::max(c * L, c * R) + std::max(s * T, s * B);
        top = y + std::min(c * T, c * B) - std::max(s * L, s * R);
        bottom = y + std::max(c * T, c * B) - std::min(s * L, s * R);
        if (compat) {
            left = std::nearbyint(left), top = std::nearbyint(top);
            right = std::nearbyint(right) - 1, bottom = std::nearbyint(bottom) - 1;
        }
    }
    out[0] = left, out[1] = top, out[2] = right, out[3] = bottom;
}
