// A sprite: frames of one size with an origin, a bounding box and optional
// per-pixel collision masks.
//
// Where the frames live decides what the sprite may free and change:
//   - a game-data sprite's frames are texture page entries inside the loaded
//     game data, shared with it (the image must stay loaded while the sprite
//     lives); it never frees or changes them, nor its stored masks;
//   - a sprite made at run time (from a file, a surface, a copy) holds its
//     frames as bitmaps, one own texture and one own entry per frame;
//   - a sprite filled by an asynchronous load holds no bitmaps: one own
//     texture that all its own entries point at.
// Generated masks, when present, are the sprite's own and win over stored ones.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/gfx/texture.h"
#include "runtime/sprite/vector_data.h"

struct SpriteRecord;
struct CBitmap32;
class CInstance;
class CNineSliceData;

// The sequence a game-data sprite carries: its playback speed and speed
// type, loop mode and length, the messages of its broadcast-message keys and
// the keys of its frames track, in the order the data lists them.
struct SpriteSequence {
    struct Message {
        float frame = 0;
        std::string text;
    };
    // The messages of one broadcast keyframe, in key order.
    struct MessageKey {
        float frame = 0;
        std::vector<std::string> texts;
    };
    struct FrameKey {
        float frame = 0, duration = 0;
        int32_t imageIndex = 0;
        bool stretch = false;
    };
    float playbackSpeed = 30;
    int32_t playbackSpeedType = 0;
    int32_t loopMode = 0;  // 0 play once, 1 loop, 2 ping-pong
    float length = 0;
    std::vector<Message> messages;
    std::vector<MessageKey> messageKeys;  // frame order, no two at one frame
    std::vector<FrameKey> frames;         // the first sprite-frames track's keys
};
class CNineSliceObject;
class CSkeletonInstance;
class CSkeletonSprite;
class GCObjectContainer;

// Collision mask shapes of SetCollisionMask.
enum SpriteMaskShape : int32_t {
    SPRITE_MASK_PRECISE = 0,
    SPRITE_MASK_RECTANGLE = 1,
    SPRITE_MASK_ELLIPSE = 2,
    SPRITE_MASK_DIAMOND = 3,
};

class CSprite {
public:
    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Clears, then takes the record's fields; frames point at the entries at
    // the record's file offsets in the image. False (with the reason) for a
    // vector sprite whose data is damaged.
    bool LoadFromChunk(const SpriteRecord& record, const uint8_t* image, std::string* error = nullptr);

    // Vector sprites (kind 1): reads size bytes of vector data and takes the
    // sprite's size, box, masks and frame count from it; false, and nothing
    // changed, for data that cannot be read.
    bool LoadVectorData(const uint8_t* data, size_t size, int32_t xOrigin, int32_t yOrigin,
                        std::string* error = nullptr);
    // The bytes of a vector sprite file: the sprite is cleared (its name and
    // index stay) and becomes a vector sprite; false, and the sprite as it
    // was, for data that cannot be read.
    bool LoadVectorFileBytes(const uint8_t* data, size_t size, int32_t xOrigin, int32_t yOrigin);
    void FreeVectorData();
    const VectorData* Vector() const { return m_pVector.get(); }
    // One frame of a vector sprite, turned about its origin (degrees) and
    // placed at (x, y); colour blue << 16 | green << 8 | red.
    void DrawVectorFrame(int32_t frame, float xOrigin, float yOrigin, float x, float y, float xscale,
                         float yscale, float angle, int32_t colour, float alpha);
    void DrawVectorTiled(int32_t frame, float x, float y, float xscale, float yscale, bool horizontal,
                         bool vertical, float left, float top, float width, float height, int32_t colour,
                         float alpha);
    void Clear();
    void ComputeMaxRadius();

    // Frames from decoded rgba8 pixels: the image is cut into frameCount
    // columns of width / frameCount pixels. False (and no frames) for an image
    // too narrow for its frames.
    bool LoadFromPixels(const uint8_t* rgba, int32_t width, int32_t height, int32_t frameCount,
                        int32_t collisionKind, bool removeBackground, bool smooth, int32_t xOrigin,
                        int32_t yOrigin);
    // One frame of the bitmap (rgba8 pixels); the name and index stay.
    void CreateFromBitmap(const uint8_t* rgba, int32_t width, int32_t height, int32_t collisionKind,
                          bool removeBackground, bool smooth, bool preload, int32_t xOrigin, int32_t yOrigin);
    // A deep copy of a bitmap sprite (nothing for another kind).
    void Assign(const CSprite& source);
    // Appends one frame of rgba8 pixels, resized to the sprite's size (the
    // first frame of a frameless sprite sets it). The caller has checked
    // that the sprite holds its frames as bitmaps.
    void AddFromSurface(const uint8_t* rgba, int32_t width, int32_t height, bool removeBackground, bool smooth);
    // Appends the source's frames, resized to this sprite's size (sprite_merge).
    void AddFromSprite(const CSprite& source);
    // Each frame's alpha becomes at most the grey level of the source frame
    // (frame i mod the source's count).
    void SetAlphaFromSprite(const CSprite& source);

    // GPU side of the bitmaps: one texture and one entry per bitmap (nothing
    // for a sprite whose entries are shared).
    void CreateTextures();
    void BuildFrameEntries();
    void FreeTextures();
    void FreeMasks();
    void ComputeBoundingBox();
    void CreateMasksFromBitmaps();
    void SetCollisionMask(bool separateMasks, int32_t bboxMode, const int32_t rect[4], int32_t shape,
                          uint32_t tolerance);
    void SetBoundingBox(const float rect[4]);
    void SetBoundingBoxMode(int32_t mode);
    // The frame's pixels as a new bitmap (its own, or read back from the
    // texture page); null when it cannot be had.
    std::unique_ptr<CBitmap32> GenerateBitmapDataForFrame(int32_t frame) const;
    bool GenerateAllBitmaps();
    // A copy of a frame's bitmap for saving; null without bitmaps or for a frame out of range.
    std::unique_ptr<CBitmap32> GetFrameBitmap(int32_t frame) const;

    // The entry of frame mod frame count (-1 is the last frame); null for a
    // sprite without frames or of another kind than bitmap.
    const TPE* GetTPE(int32_t frame) const;
    // The mask bits of a frame (one bit per pixel, rows of (width + 7) / 8
    // bytes, bit 7 leftmost); null when there are none.
    const uint8_t* GetMask(int32_t frame) const;
    bool MaskBitSet(int32_t x, int32_t y, const uint8_t* bits) const;
    // The box relative to the origin for a scale: left, top, right, bottom.
    void GetBoundingBox(float out[4], float xscale, float yscale) const;

    // Drawing (angles in degrees, colours blue << 16 | green << 8 | red).
    void Draw(float frame, float x, float y, float xscale, float yscale, float angle, int32_t colour, float alpha);
    void DrawSimple(float frame, float x, float y);
    // An instance's own sprite as the room draws it: at its place with its
    // scale, angle, blend and alpha; or, for an instance that needs no
    // transform, untransformed.
    void DrawInstance(CInstance* instance);
    void DrawSimpleInstance(CInstance* instance);
    void DrawGeneral(int32_t frame, float left, float top, float width, float height, float x, float y,
                     float xscale, float yscale, float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                     float alpha);
    void DrawPart(int32_t frame, float left, float top, float width, float height, float x, float y, float xscale,
                  float yscale, int32_t colour, float alpha);
    void DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 int32_t colour, float alpha);
    void DrawStretched(int32_t frame, float x, float y, float width, float height, int32_t colour, float alpha);
    void DrawTiled(int32_t frame, float x, float y, float xscale, float yscale, bool horizontal, bool vertical,
                   float left, float top, float width, float height, int32_t colour, float alpha);

    // Precise collision tests (bbox: left, top, right, bottom in the room).
    bool CollisionSpriteInclusive(int32_t frame, const float bbox[4], int32_t x, int32_t y, float xscale,
                                  float yscale, float angle, const CSprite* other, int32_t otherFrame,
                                  const float otherBox[4], int32_t ox, int32_t oy, float oxscale, float oyscale,
                                  float oangle) const;
    bool CollisionSpriteExclusive(int32_t frame, const float bbox[4], float x, float y, float xscale,
                                  float yscale, float angle, const CSprite* other, int32_t otherFrame,
                                  const float otherBox[4], float ox, float oy, float oxscale, float oyscale,
                                  float oangle) const;
    bool CollisionPoint(int32_t frame, int32_t x, int32_t y, float xscale, float yscale, float angle, int32_t px,
                        int32_t py) const;
    bool CollisionRectangle(int32_t frame, const float bbox[4], int32_t x, int32_t y, float xscale, float yscale,
                            float angle, float left, float top, float right, float bottom) const;
    bool CollisionEllipse(int32_t frame, const float bbox[4], int32_t x, int32_t y, float xscale, float yscale,
                          float angle, float left, float top, float right, float bottom) const;
    bool CollisionLine(int32_t frame, const float bbox[4], int32_t x, int32_t y, float xscale, float yscale,
                       float angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;

    // The nine-slice settings (null: none), shared with the script object
    // that scripts change them through, when one was handed out.
    CNineSliceData* GetNineSlice() const { return m_pNineSlice.get(); }
    void SetNineSlice(std::shared_ptr<CNineSliceData> nineSlice);
    // The script object of the settings, made on first use; attaching an
    // object (null: none) makes its settings the sprite's. The sprite keeps
    // the object it holds among the permanent roots.
    CNineSliceObject* NineSliceObject();
    void AttachNineSliceObject(CNineSliceObject* object);

    // Skeleton sprites (kind 2): the skeleton data (null for other kinds),
    // handing over a loaded one (the sprite becomes a skeleton sprite), the
    // size from the skeleton's attachments, and the slots under a point.
    CSkeletonSprite* Skeleton() const { return m_pSkeleton.get(); }
    void SetSkeleton(std::unique_ptr<CSkeletonSprite> skeleton);
    bool ComputeSkeletonSize(CSkeletonInstance* instance, int32_t& width, int32_t& height);
    bool FindSlotsAt(CInstance* instance, float x, float y, int32_t list);

    // The sprite's own sequence (null: none).
    const SpriteSequence* Sequence() const { return m_pSequence.get(); }

    int32_t BitmapCount() const { return int32_t(m_bitmaps.size()); }
    int32_t GeneratedMaskCount() const { return int32_t(m_generatedMasks.size()); }
    const CBitmap32* Bitmap(int32_t frame) const;

    const TPE** m_ppTPE = nullptr;  // one per frame
    const uint8_t* m_pStoredMasks = nullptr;
    const char* m_pName = nullptr;  // the sprite table's text
    int32_t m_bboxMode = 0;
    float m_bboxLeft = 0, m_bboxTop = 0, m_bboxRight = 0, m_bboxBottom = 0;
    int32_t m_numFrames = 0;
    int32_t m_width = 1, m_height = 1;
    int32_t m_xOrigin = 0, m_yOrigin = 0;
    int32_t m_maxRadius = 0;
    int32_t m_numTPE = 0;
    int32_t m_index = 0;
    int32_t m_storedMaskCount = 0;
    float m_playbackSpeed = 30;
    int32_t m_playbackSpeedType = 0;
    int32_t m_kind = 0;  // 0 bitmap, 1 vector, 2 skeleton
    bool m_fromGameData = false;
    int32_t m_collisionKind = 1;  // 1: precise, per-pixel masks are used
    bool m_transparent = true;
    bool m_smooth = false;
    bool m_preload = true;
    bool m_perFrameMasks = true;
    bool m_ownsFrameEntries = false;
    bool m_masksGenerated = false;

private:
    void FreeFrameEntries();
    void AfterFramesChanged();
    // Whether a frame can be drawn at all, and which: -1 when nothing is drawn.
    int32_t PickFrame(int32_t frame) const;

    std::vector<std::unique_ptr<CBitmap32>> m_bitmaps;
    std::vector<int32_t> m_textures;    // own textures (-1: none)
    std::vector<TPE> m_ownEntries;      // the entries m_ppTPE points at when owned
    std::vector<std::vector<uint8_t>> m_generatedMasks;
    void ReleaseNineSliceObject();

    std::unique_ptr<VectorData> m_pVector;
    std::unique_ptr<CSkeletonSprite> m_pSkeleton;
    std::shared_ptr<CNineSliceData> m_pNineSlice;
    std::unique_ptr<SpriteSequence> m_pSequence;
    CNineSliceObject* m_pNineSliceObject = nullptr;
    GCObjectContainer* m_nineSliceRootedIn = nullptr;
};

// An instance's box (left, top, right, bottom in the room) when it shows the
// sprite at (x, y) with the scales and angle (degrees): the sprite's box
// about its origin, scaled, turned and moved.
void Sprite_InstanceBoundingBox(const CSprite& sprite, float x, float y, float xscale, float yscale, float angle,
                                float out[4]);

// Anti-aliasing of vector sprites: fringes are drawn round their shapes
// when enabled, the level (0..1) pixels wide.
extern bool g_VectorAAEnabled;
extern float g_VectorAALevel;

// The collision-compatibility option: boxes for a scale keep their inclusive
// right and bottom edges, and instances meet by the inclusive test.
extern bool g_PreciseCollisionCompat;
