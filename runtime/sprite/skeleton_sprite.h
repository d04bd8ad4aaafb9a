// Skeletal sprites: the glue between sprites and instances and the skeleton
// kit (runtime/skeleton).
//
//  - CSkeletonSprite: one per skeleton sprite (kind 2), owned by its CSprite:
//    the skeleton data, its atlas (whose pages are textures or texture page
//    entries) and the clipper its drawing uses.
//  - CSkeletonInstance: one per instance showing a skeleton sprite (made on
//    first use), or made for one call to draw a sprite without an instance:
//    the posed skeleton, its animation tracks, bounds and custom attachments.
//  - CSkeletonSkin: the collected skin object scripts hold.
//
// Coordinates are the room's: y grows downwards; the kit's y-down switch is
// put on before any posing. A skeleton is never rotated itself: its
// position and scale are the skeleton's, and the drawing and bounds turn
// world points by −angle about that position.
//
// Skeleton files are untrusted; the kit's reader checks every index and
// bounds every count (see runtime/skeleton/skeleton_json.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/object.h"
#include "runtime/skeleton/animation.h"
#include "runtime/skeleton/skeleton.h"
#include "runtime/skeleton/skeleton_data.h"
#include "runtime/skeleton/skeleton_geometry.h"
#include "runtime/skeleton/skeleton_json.h"

class CInstance;
class CSprite;
class CSkeletonInstance;
struct TPE;

// The texture behind an atlas page: a texture page entry of the sprite (the
// game data's pages) or a texture of its own; borrowed textures belong to
// somebody else and are never freed here.
struct SkeletonPageTexture {
    const TPE* entry = nullptr;
    int32_t textureId = -1;
    bool borrowed = false;
};

class CSkeletonSprite {
public:
    CSkeletonSprite();
    ~CSkeletonSprite();
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

    // The ".atlas" and ".json" named after the path's base name, in its
    // folder (save area first, then program folder). A request id of 0 or
    // more (an asynchronous load) is not taken: false.
    bool LoadFromFile(const char* path, int32_t requestId);
    // From the game data: JSON text then atlas text (both scrambled) in the
    // block of blockSize bytes. One page of the given size, bound to the
    // sprite's first frame entry when it has one.
    bool LoadFromMemory(const uint8_t* block, uint32_t blockSize, uint32_t jsonLength, uint32_t atlasLength,
                        uint32_t ignored, int32_t pageWidth, int32_t pageHeight, const CSprite* sprite);
    // Several pages: after the two texts, one 12-byte record per page (u32
    // width, u32 height, u32 unread); page i shows the sprite's entry i.
    bool LoadFromMemoryPages(const uint8_t* block, uint32_t blockSize, uint32_t jsonLength, uint32_t atlasLength,
                             uint32_t pageCount, const CSprite* sprite);

    bool IsValid() const { return m_pJson && m_pData && m_pAtlas; }
    bool IsPremultiplied() const { return m_premultiplied; }
    int32_t GetAtlasPageCount() const;
    int32_t GetAtlasPageTexture(int32_t n) const;
    const std::string& Error() const { return m_error; }
    skel::SkeletonData* Data() const { return m_pData.get(); }
    skel::Atlas* AtlasOf() const { return m_pAtlas.get(); }

    // Lists of the data, appended to the ds_list (nothing for a missing list).
    void ListAnimations(int32_t list) const;
    void ListSkins(int32_t list) const;
    void ListBones(int32_t list) const;
    void ListSlots(int32_t list) const;
    void ListSlotData(int32_t list) const;
    std::vector<std::string> GetSlotAttachmentNames(const char* slot) const;

    // Drawing (colours blue << 16 | green << 8 | red, angles in degrees).
    void Render(skel::Skeleton& skeleton, int32_t colour, float alpha, float angle, float cx, float cy);
    void Draw(float frame, float x, float y, float xscale, float yscale, float angle, int32_t colour, float alpha);
    void DrawSkeleton(const char* animation, const char* skin, float frame, float x, float y, float xscale,
                      float yscale, float angle, int32_t colour, float alpha, CInstance* instance);
    void DrawTime(const char* animation, const char* skin, float seconds, float x, float y, float xscale,
                  float yscale, float angle, int32_t colour, float alpha);
    void DrawInstance(CSkeletonInstance* source, const char* animation, const char* skin, float frame, float x,
                      float y, float xscale, float yscale, float angle, int32_t colour, float alpha);
    void DrawCollision(const char* animation, float frame, float x, float y, float xscale, float yscale, float angle);
    // The names of the slots under (px, py), topmost first, into the list.
    void FindSlotsAtPoint(CInstance* instance, const char* animation, const char* skin, float frame, float x,
                          float y, float xscale, float yscale, float angle, float px, float py, int32_t list);

    CSprite* m_pOwner = nullptr;  // the sprite holding this data (its rate)

private:
    bool LoadTexts(std::string json, std::string atlas, const std::string& folder);

    std::unique_ptr<skel::Atlas> m_pAtlas;
    std::unique_ptr<skel::SkeletonJson> m_pJson;
    std::unique_ptr<skel::SkeletonData> m_pData;
    std::unique_ptr<skel::SkeletonClipping> m_pClipper;
    bool m_premultiplied = false;
    std::string m_error;
};

// The collected skin object (object kind 23) of skeleton_skin_create.
class CSkeletonSkin : public QVObjectBase {
public:
    explicit CSkeletonSkin(std::shared_ptr<skel::Skin> skin);
    ~CSkeletonSkin() override;
    // One more, one fewer instance wearing it; while any wears it the object
    // is a permanent root.
    void AddUse();
    void ReleaseUse();

    std::shared_ptr<skel::Skin> m_skin;
    int32_t m_useCount = 0;

private:
    GCObjectContainer* m_rootedIn = nullptr;
};
CSkeletonSkin* SkeletonSkin_Of(const RValue& value);

class CSkeletonInstance {
public:
    explicit CSkeletonInstance(CSkeletonSprite* sprite);
    ~CSkeletonInstance();
    CSkeletonInstance(const CSkeletonInstance&) = delete;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

    void Init(skel::SkeletonData* data);
    void CopyFrom(CSkeletonInstance& source);

    // ---- animation (frames are positions in frames, kit times seconds) ----
    bool UpdatePose(float frame, float x, float y, float xscale, float yscale, float angle, CInstance* instance,
                    const CSprite* sprite);
    bool SetAnimation(const char* name, bool loop, CInstance* instance);
    bool SetTrackAnimation(const char* name, int32_t track, bool loop, CInstance* instance);
    void ClearTrack(int32_t track);
    void SetMix(const char* from, const char* to, float seconds);
    float GetFrame(int32_t track) const;
    void SetFrame(int32_t track, float frame);
    float GetAnimationFrames(const CSprite* sprite, int32_t track) const;
    bool IsTrackFinished(int32_t track) const;
    bool IsTrackLooping(int32_t track) const;
    std::string GetTrackAnimationName(int32_t track) const;
    float GetAnimationDuration(const char* name) const;
    int32_t GetAnimationFrameCount(const char* name) const;
    std::vector<float> GetEventFrames(const char* animation, const char* event, bool* found) const;

    // ---- skins ----
    void SetSkin(const char* name);
    void SetSkinObject(CSkeletonSkin* skin);
    CSkeletonSkin* CreateSkin(const char* name, const std::vector<std::string>& names);
    std::string GetSkinName() const;

    // ---- attachments ----
    void CreateAttachment(const char* name, const CSprite* sprite, int32_t frame, float x, float y, float xscale,
                          float yscale, float rotation, int32_t colour, float alpha, bool replace);
    void AddRegionAttachment(const char* name, const char* pageName, int32_t textureId, int32_t width,
                             int32_t height, float left, float top, float right, float bottom, float x, float y,
                             float xscale, float yscale, float rotation, const skel::Color& colour, bool replace);
    void SetAttachment(const char* slot, const char* attachment, bool customOnly);
    const char* FindAttachment(const char* slot, const char* name, bool customOnly) const;
    bool DestroyAttachment(const char* name);
    std::string GetSlotAttachmentName(const char* slot) const;
    void ReplaceSlotAttachments(const skel::Attachment* old, skel::Attachment* replacement);

    // ---- bones and slots (maps and lists by ds index) ----
    bool GetBoneData(const char* bone, int32_t map) const;
    bool SetBoneData(const char* bone, int32_t map);
    bool GetBoneState(CInstance* instance, const char* bone, int32_t map);
    bool SetBoneState(CInstance* instance, const char* bone, int32_t map);
    uint32_t GetSlotColour(const char* slot) const;
    float GetSlotAlpha(const char* slot) const;
    void SetSlotColour(const char* slot, int32_t colour);
    void SetSlotAlpha(const char* slot, float alpha);
    void ListSlotStates(int32_t list) const;

    // ---- bounds and collisions (room coordinates) ----
    void UpdateBounds();
    bool GetBoundingBox(float out[4], float frame, float x, float y, float xscale, float yscale, float angle);
    bool GetBoundsMinMax(float out[4]);
    int32_t GetBoundsCount();
    bool GetBoundsPolygon(int32_t index, std::string* name, std::vector<float>* coordinates);
    bool CollisionPoint(float frame, float x, float y, float xscale, float yscale, float angle, float px, float py);
    bool CollisionLine(float frame, float x, float y, float xscale, float yscale, float angle, float x1, float y1,
                       float x2, float y2);
    bool CollisionRectangle(float frame, float x, float y, float xscale, float yscale, float angle, float x1,
                            float y1, float x2, float y2);
    // The ellipse inscribed in the rectangle: a whole pixel inside both.
    bool CollisionEllipse(float frame, float x, float y, float xscale, float yscale, float angle, float x1,
                          float y1, float x2, float y2);
    // Another skeleton: an edge of its polygons crosses these bounds.
    bool CollisionSkeleton(float frame, float x, float y, float xscale, float yscale, float angle,
                           CSkeletonInstance& other, float oframe, float ox, float oy, float oxscale, float oyscale,
                           float oangle);
    // A sprite's mask (its box in the room, frame and placement): a whole
    // pixel of the overlap set in the mask (any, without one) and inside.
    bool CollisionSprite(float frame, float x, float y, float xscale, float yscale, float angle,
                         const CSprite& sprite, const float otherBox[4], int32_t oframe, float ox, float oy,
                         float oxscale, float oyscale, float oangle);

    float m_lastTime = 0;
    int32_t m_lastDirection = 0;
    bool m_drawCollision = false;
    bool m_poseDirty = false;
    float m_lastAngle = 0;
    std::vector<std::shared_ptr<skel::RegionAttachment>> m_customAttachments;
    std::vector<std::unique_ptr<skel::Atlas>> m_customAtlases;
    std::unique_ptr<skel::Skeleton> m_pSkeleton;
    std::unique_ptr<skel::SkeletonBounds> m_pBounds;
    const skel::Animation* m_pCurrentAnimation = nullptr;
    std::unique_ptr<skel::AnimationStateData> m_pMixTable;
    std::unique_ptr<skel::AnimationState> m_pState;
    skel::SkeletonData* m_pData = nullptr;
    CSkeletonSprite* m_pSprite = nullptr;
    CSkeletonSkin* m_pSkinObject = nullptr;
    // The sprite whose rate turns frames into seconds when a pose names
    // neither a sprite nor an instance: the instance's own sprite for an
    // instance's skeleton, so that drawing and collisions step alike.
    const CSprite* m_pRateSprite = nullptr;

private:
    void DropSkinObject();
    // Drops the custom attachments with their atlases and page records.
    void ClearCustomAttachments();
    bool SetOnTrack(const char* name, int32_t track, bool loop, CInstance* instance);
};

// The instance whose skeleton sprite is being drawn or measured (null
// outside such a call).
extern CInstance* g_SkeletonDrawInstance;

// The instance's skeleton instance, made on first use when its sprite is a
// skeleton sprite; null otherwise.
CSkeletonInstance* Skeleton_GetInstance(CInstance* instance);
// The frame position an instance's skeleton is posed at: image_index,
// wrapped into the track-0 animation's length in frames when outside it.
float Skeleton_InstanceFrame(CInstance* instance, const CSkeletonInstance* skeleton);
// Frees an instance's skeleton instances (its sprite changed, or it died).
void Skeleton_ReleaseInstance(CInstance* instance);
// Puts the atlas page hooks and the event listener in place (start-up).
void Skeleton_Install();

// What skeletons ask of the areas above sprites: the speed of the current
// room (30 without one), and a line in the drawing colour (nothing drawn).
struct SkeletonServices {
    int32_t (*roomSpeed)() = [] { return 30; };
    void (*drawLine)(float x1, float y1, float x2, float y2) = [](float, float, float, float) {};
};

// The switch of draw_enable_skeleton_blendmodes: slots draw with their own
// blend modes (off: with whatever blend states are current).
extern bool g_SkeletonBlendModes;
extern SkeletonServices g_SkeletonServices;

// a when b ≤ 0 or 0 ≤ a < b, else a wrapped into 0..b.
float FModPositive(float a, float b);
// The game rate: frames per second of the game model (see the .cpp).
double Skeleton_GameRate(bool exact);
