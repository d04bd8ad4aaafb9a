// The shared, read-mostly side of a bone skeleton: bones, slots, skins with
// their attachments, events and animations, and the texture atlas whose
// regions the attachments show. One SkeletonData serves every posed
// Skeleton made from it.
//
// Coordinates inside the data are y-up (as skeleton files store them); the
// posed skeleton flips y when Bone::SetYDown(true) is on.
//
// Indices held here (a bone's parent, a slot's bone, a weighted vertex's
// bones, a timeline's bone or slot) are checked by the reader: every one
// names an existing element, and a bone's parent always comes before it, so
// walking the bones in order is a walk from the root outwards.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace skel {

// Finds elements of an append-only list of owned elements by name, the first
// of a name winning. It indexes the elements added since it last looked, so
// lists filled with push_back stay findable without telling it; an element
// must keep its name once it is in the list.
template <class T>
class NameIndex {
public:
    T* Find(const std::vector<std::unique_ptr<T>>& list, const std::string& name) const {
        for (; m_indexed < list.size(); ++m_indexed) m_byName.emplace(list[m_indexed]->name, list[m_indexed].get());
        auto it = m_byName.find(name);
        return it == m_byName.end() ? nullptr : it->second;
    }

private:
    mutable std::unordered_map<std::string, T*> m_byName;
    mutable size_t m_indexed = 0;
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    void Set(float red, float green, float blue, float alpha) { r = red, g = green, b = blue, a = alpha; }
    void Clamp();
};

// How a bone takes its parent's transform.
enum class TransformMode : int32_t {
    Normal = 0,
    OnlyTranslation = 1,
    NoRotationOrReflection = 2,
    NoScale = 3,
    NoScaleOrReflection = 4,
};

enum class BlendMode : int32_t { Normal = 0, Additive = 1, Multiply = 2, Screen = 3 };

enum class AttachmentType : int32_t {
    Region = 0,
    BoundingBox = 1,
    Mesh = 2,
    LinkedMesh = 3,
    Path = 4,
    Point = 5,
    Clipping = 6,
};

// ---- atlas -------------------------------------------------------------------------------

struct Atlas;

struct AtlasPage {
    std::string name;
    int32_t width = 0, height = 0;
    void* rendererObject = nullptr;  // what the page hook made for the page's texture
    Atlas* atlas = nullptr;
    AtlasPage* next = nullptr;
};

struct AtlasRegion {
    std::string name;
    AtlasPage* page = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t originalWidth = 0, originalHeight = 0;
    int32_t offsetX = 0, offsetY = 0;
    int32_t index = -1;
    bool rotate = false;
    float u = 0, v = 0, u2 = 1, v2 = 1;
};

// Hooks called for every page as an atlas is made and disposed; the path is
// the page file in the atlas's folder.
struct AtlasPageHooks {
    void (*create)(AtlasPage* page, const char* path) = nullptr;
    void (*dispose)(AtlasPage* page) = nullptr;
};
void Atlas_SetPageHooks(const AtlasPageHooks& hooks);

struct Atlas {
    // Reads the atlas text; null (with the reason) for text that is not an
    // atlas. The renderer context is kept for the page hooks.
    static std::unique_ptr<Atlas> Create(const char* text, size_t length, const std::string& folder,
                                         void* rendererContext, std::string* error = nullptr);
    // An empty atlas, filled by hand (AddPage, AddRegion).
    Atlas() = default;
    ~Atlas();
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    AtlasPage* AddPage(const std::string& name, int32_t width, int32_t height);
    AtlasRegion* AddRegion(const std::string& name, AtlasPage* page);
    AtlasPage* FirstPage() const { return pages.empty() ? nullptr : pages.front().get(); }
    AtlasRegion* FindRegion(const std::string& name) const;

    std::vector<std::unique_ptr<AtlasPage>> pages;
    std::vector<std::unique_ptr<AtlasRegion>> regions;
    void* rendererContext = nullptr;

private:
    NameIndex<AtlasRegion> m_regionIndex;
};

// ---- attachments ---------------------------------------------------------------------------

class Bone;
class Slot;
struct SlotData;

class Attachment {
public:
    Attachment(std::string name, AttachmentType type) : name(std::move(name)), type(type) {}
    virtual ~Attachment() = default;
    std::string name;
    AttachmentType type;
};

class RegionAttachment : public Attachment {
public:
    explicit RegionAttachment(std::string name) : Attachment(std::move(name), AttachmentType::Region) {}
    // The four corners about the bone from x, y, scales, rotation, size and
    // the region's trimmed offsets; call after any of those change.
    void UpdateOffset();
    // The region's texture coordinates at the four corners.
    void SetUVs(float u, float v, float u2, float v2, bool rotate);
    // The corners in world space: bottom-left, top-left, top-right,
    // bottom-right (of the y-up image), stride floats apart.
    void ComputeWorldVertices(const Bone& bone, float* out, int32_t offset, int32_t stride) const;

    std::string path;
    float x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0, width = 0, height = 0;
    Color color;
    float offset[8] = {};
    float uvs[8] = {};
    AtlasRegion* region = nullptr;
};

// An attachment given by vertices: unweighted (x, y pairs in the slot's bone
// space) or weighted (bones holds, per vertex, a count and that many bone
// indices; vertices holds x, y, weight per bone).
class VertexAttachment : public Attachment {
public:
    using Attachment::Attachment;
    // count floats (world x, y pairs) from the start'th float of the world
    // vertices, stride floats apart in out from offset.
    void ComputeWorldVertices(const Slot& slot, int32_t start, int32_t count, float* out, int32_t offset,
                              int32_t stride) const;

    std::vector<int32_t> bones;
    std::vector<float> vertices;
    int32_t worldVerticesLength = 0;
};

class MeshAttachment : public VertexAttachment {
public:
    explicit MeshAttachment(std::string name) : VertexAttachment(std::move(name), AttachmentType::Mesh) {}
    // The region's texture coordinates for every vertex from regionUVs.
    void UpdateUVs();

    std::string path;
    std::vector<float> regionUVs;  // 0..1 across the region
    std::vector<float> uvs;        // on the page
    std::vector<uint16_t> triangles;
    int32_t hullLength = 0;
    float width = 0, height = 0;
    Color color;
    AtlasRegion* region = nullptr;
};

class BoundingBoxAttachment : public VertexAttachment {
public:
    explicit BoundingBoxAttachment(std::string name)
        : VertexAttachment(std::move(name), AttachmentType::BoundingBox) {}
};

class ClippingAttachment : public VertexAttachment {
public:
    explicit ClippingAttachment(std::string name) : VertexAttachment(std::move(name), AttachmentType::Clipping) {}
    const SlotData* endSlot = nullptr;  // clipping ends after this slot (null: at the end)
};

// Makes region and mesh attachments that show the atlas's regions; the
// others need no region. Null (with the reason) for a region not in the atlas.
class AtlasAttachmentLoader {
public:
    explicit AtlasAttachmentLoader(Atlas* atlas) : m_atlas(atlas) {}
    std::shared_ptr<Attachment> CreateAttachment(AttachmentType type, const std::string& name,
                                                 const std::string& path, std::string* error);

private:
    Atlas* m_atlas;
};

// ---- skins ---------------------------------------------------------------------------------

class Skin {
public:
    explicit Skin(std::string name) : name(std::move(name)) {}
    void SetAttachment(int32_t slotIndex, const std::string& name, std::shared_ptr<Attachment> attachment);
    Attachment* GetAttachment(int32_t slotIndex, const std::string& name) const;
    // Every attachment of the other skin, over any of the same slot and name.
    void AddSkin(const Skin& other);

    struct Entry {
        int32_t slotIndex;
        std::string name;
        std::shared_ptr<Attachment> attachment;
    };
    const std::vector<Entry>& Entries() const { return m_entries; }

    std::string name;

private:
    std::vector<Entry> m_entries;
    std::map<std::pair<int32_t, std::string>, size_t> m_index;
};

// ---- bones, slots, events ------------------------------------------------------------------

struct BoneData {
    int32_t index = 0;
    std::string name;
    BoneData* parent = nullptr;
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    TransformMode transformMode = TransformMode::Normal;
};

struct SlotData {
    int32_t index = 0;
    std::string name;
    BoneData* boneData = nullptr;
    Color color;
    bool hasDarkColor = false;
    Color darkColor{0, 0, 0, 1};
    std::string attachmentName;  // "" : none
    BlendMode blendMode = BlendMode::Normal;
};

struct EventData {
    std::string name;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct Event {
    const EventData* data = nullptr;
    float time = 0;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    bool hasString = false;  // the key gave its own text
};

class Animation;

struct SkeletonData {
    std::string name;
    std::vector<std::unique_ptr<BoneData>> bones;
    std::vector<std::unique_ptr<SlotData>> slots;
    std::vector<std::unique_ptr<Skin>> skins;
    Skin* defaultSkin = nullptr;
    std::vector<std::unique_ptr<EventData>> events;
    std::vector<std::unique_ptr<Animation>> animations;
    float width = 0, height = 0;

    BoneData* FindBone(const std::string& name) const;
    SlotData* FindSlot(const std::string& name) const;
    Skin* FindSkin(const std::string& name) const;
    EventData* FindEvent(const std::string& name) const;
    Animation* FindAnimation(const std::string& name) const;

    SkeletonData();
    ~SkeletonData();

private:
    NameIndex<BoneData> m_boneIndex;
    NameIndex<SlotData> m_slotIndex;
    NameIndex<Skin> m_skinIndex;
    NameIndex<EventData> m_eventIndex;
    NameIndex<Animation> m_animationIndex;
};

// Upper bounds of what a skeleton file may hold; a file past any of them is
// refused rather than read.
constexpr size_t kMaxBones = 4096;
constexpr size_t kMaxSlots = 4096;
constexpr size_t kMaxSkins = 1024;
constexpr size_t kMaxAnimations = 4096;
constexpr size_t kMaxVertices = 1 << 16;  // mesh vertices are indexed by 16-bit triangles
constexpr size_t kMaxKeys = 1 << 20;
constexpr size_t kMaxAtlasPages = 256;
constexpr size_t kMaxTextBytes = 64u << 20;

}  // namespace skel
