// Atlases, attachments, skins and the lookups of skeleton data.
#include "runtime/skeleton/skeleton_data.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "runtime/skeleton/animation.h"
#include "runtime/skeleton/skeleton.h"

namespace skel {

namespace {

// Parses atlas text into pages and regions, builds the attachments that show those regions, and
// answers lookups by name for skins and skeleton data. Atlas::Create reads the text, lets the page
// hook bind textures, then derives the texture coordinates of the regions; AtlasAttachmentLoader
// finds a region by path and gives it to a new attachment. The attachments turn their stored
// corners or vertices into world positions with the current bone matrices. Regions belong to the
// atlas and attachments hold plain pointers to them, so the atlas must live as long as the
// attachments use it.
constexpr float kDegRad = 3.14159265358979323846f / 180.0f;

// Looked up when an atlas is created or destroyed, not stored per atlas, so hooks replaced in
// between also apply to pages of older atlases.
AtlasPageHooks g_pageHooks;

// A NaN comes back unchanged, since both comparisons are false for it.
float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    // Text of blanks alone must leave here: substr throws when its start is npos.
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// "a, b, c" into integers; false unless exactly count of them.
bool ReadInts(const std::string& text, int32_t* out, int count) {
    const char* p = text.c_str();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        long v = std::strtol(p, &end, 10);
        // The limit of 2^24 keeps values exact when they become floats, and sums such as x + width
        // stay far inside int32_t. A number too big for long is clamped by strtol and so fails
        // here as well.
        if (end == p || v < -(1L << 24) || v > (1L << 24)) return false;
        out[i] = int32_t(v);
        p = end;
        while (*p == ' ' || *p == '\t') ++p;
        if (i + 1 < count) {
            if (*p != ',') return false;
            ++p;
        }
    }
    return true;
}

}  // namespace

void Color::Clamp() {
    r = Clamp01(r), g = Clamp01(g), b = Clamp01(b), a = Clamp01(a);
}

// ---- atlas -------------------------------------------------------------------------------

void Atlas_SetPageHooks(const AtlasPageHooks& hooks) { g_pageHooks = hooks; }

// Dispose runs in the destructor body, while the pages and their atlas pointer are still alive. A
// failed Create also ends here before its create hooks have run, so dispose can be given a page
// whose rendererObject is still null.
Atlas::~Atlas() {
    if (g_pageHooks.dispose)
        for (auto& page : pages) g_pageHooks.dispose(page.get());
}

AtlasPage* Atlas::AddPage(const std::string& name, int32_t width, int32_t height) {
    auto page = std::make_unique<AtlasPage>();
    page->name = name;
    page->width = width;
    page->height = height;
    page->atlas = this;
    // The link is set before push_back, while back() is still the previous page. The raw pointers
    // stay valid when the vector grows, because the pages themselves are held by unique_ptr.
    if (!pages.empty()) pages.back()->next = page.get();
    pages.push_back(std::move(page));
    return pages.back().get();
}

AtlasRegion* Atlas::AddRegion(const std::string& name, AtlasPage* page) {
    auto region = std::make_unique<AtlasRegion>();
    region->name = name;
    region->page = page;
    regions.push_back(std::move(region));
    return regions.back().get();
}

AtlasRegion* Atlas::FindRegion(const std::string& name) const {
    return m_regionIndex.Find(regions, name);
}

std::unique_ptr<Atlas> Atlas::Create(const char* text, size_t length, const std::string& folder,
                                     void* rendererContext, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::unique_ptr<Atlas>();
    };
    if (!text || length > kMaxTextBytes) return fail("atlas text missing or too large");
    auto atlas = std::make_unique<Atlas>();
    atlas->rendererContext = rendererContext;
    std::vector<std::string> lines;
    size_t start = 0;
    // The extra step at i == length closes a last line that has no newline, and the test order
    // keeps text[length] from being read. Text ending in a newline yields one more empty line,
    // which only resets the state below.
    for (size_t i = 0; i <= length; ++i)
        if (i == length || text[i] == '\n') {
            lines.emplace_back(text + start, i - start);
            start = i + 1;
        }
    AtlasPage* page = nullptr;
    AtlasRegion* region = nullptr;
    // A name without a colon is a page when this is set and a region otherwise. For the lines
    // "a.png", "size: 512, 256", "head", "xy: 2, 2", the first opens a page, the size goes to that
    // page, "head" opens a region and the xy goes to the region.
    bool expectPage = true;
    for (const std::string& raw : lines) {
        std::string line = Trim(raw);
        if (line.empty()) {
            expectPage = true;
            region = nullptr;
            continue;
        }
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            if (expectPage) {
                if (atlas->pages.size() >= kMaxAtlasPages) return fail("too many atlas pages");
                page = atlas->AddPage(line, 0, 0);
                region = nullptr;
                expectPage = false;
            } else {
                if (atlas->regions.size() >= kMaxSlots * 16) return fail("too many atlas regions");
                region = atlas->AddRegion(line, page);
            }
            continue;
        }
        if (!page) return fail("atlas attribute before any page: " + line);
        // An attribute directly after a blank line goes to the page already open, and the next
        // bare name then starts a region, not a page.
        expectPage = false;
        std::string key = Trim(line.substr(0, colon));
        std::string value = Trim(line.substr(colon + 1));
        int32_t v[4] = {};
        if (!region) {
            if (key == "size" && !ReadInts(value, v, 2)) return fail("bad page size: " + value);
            if (key == "size") page->width = v[0], page->height = v[1];
            continue;  // format, filter, repeat, pma: not needed to draw
        }
        if (key == "rotate") {
            region->rotate = value == "true" || value == "90";
        } else if (key == "xy" || key == "size" || key == "orig" || key == "offset") {
            if (!ReadInts(value, v, 2)) return fail("bad region " + key + ": " + value);
            if (key == "xy") region->x = v[0], region->y = v[1];
            if (key == "size") region->width = v[0], region->height = v[1];
            if (key == "orig") region->originalWidth = v[0], region->originalHeight = v[1];
            if (key == "offset") region->offsetX = v[0], region->offsetY = v[1];
        } else if (key == "bounds" || key == "offsets") {
            if (!ReadInts(value, v, 4)) return fail("bad region " + key + ": " + value);
            if (key == "bounds") region->x = v[0], region->y = v[1], region->width = v[2], region->height = v[3];
            else region->offsetX = v[0], region->offsetY = v[1], region->originalWidth = v[2], region->originalHeight = v[3];
        } else if (key == "index") {
            region->index = std::atoi(value.c_str());
        }
    }
    // The defaults wait until all lines are read because attributes may come in any order. A
    // region without an original size counts as untrimmed, and its packed size is used.
    for (auto& r : atlas->regions) {
        if (r->width < 0 || r->height < 0) return fail("region of negative size: " + r->name);
        if (r->originalWidth == 0) r->originalWidth = r->width;
        if (r->originalHeight == 0) r->originalHeight = r->height;
    }
    // Pages are bound to textures (which may give their real size) before
    // the regions' texture coordinates are taken from the page size.
    if (g_pageHooks.create)
        for (auto& p : atlas->pages) g_pageHooks.create(p.get(), (folder + p->name).c_str());
    for (auto& r : atlas->regions) {
        // A page whose size is still unknown divides by 1, which avoids a division by zero and
        // leaves the coordinates in pixels.
        float pw = r->page->width > 0 ? float(r->page->width) : 1.0f;
        float ph = r->page->height > 0 ? float(r->page->height) : 1.0f;
        // A rotated region covers a page area with its sides swapped. One of width 40 and height
        // 100 at x 10 on a page 200 wide spans 100 pixels across, so u is 0.05 and u2 is 0.55.
        int32_t w = r->rotate ? r->height : r->width, h = r->rotate ? r->width : r->height;
        r->u = r->x / pw, r->v = r->y / ph;
        r->u2 = (r->x + w) / pw, r->v2 = (r->y + h) / ph;
    }
    return atlas;
}

// ---- attachments ---------------------------------------------------------------------------

void RegionAttachment::UpdateOffset() {
    // The attachment's size describes the untrimmed image, so the scale is taken against the
    // original size and the trimmed rectangle is placed inside it. With original width 100, region
    // width 60, offsetX 10, attachment width 50 and scaleX 1, sx is 0.5, left is -20 and right is
    // 10.
    float ow = region && region->originalWidth > 0 ? float(region->originalWidth) : width;
    float oh = region && region->originalHeight > 0 ? float(region->originalHeight) : height;
    float rw = region ? float(region->width) : width, rh = region ? float(region->height) : height;
    float sx = ow != 0 ? width / ow * scaleX : scaleX, sy = oh != 0 ? height / oh * scaleY : scaleY;
    float ox = region ? float(region->offsetX) : 0, oy = region ? float(region->offsetY) : 0;
    float left = (-ow / 2 + ox) * sx, bottom = (-oh / 2 + oy) * sy;
    float right = left + rw * sx, top = bottom + rh * sy;
    float cosR = std::cos(rotation * kDegRad), sinR = std::sin(rotation * kDegRad);
    const float corners[8] = {left, bottom, left, top, right, top, right, bottom};
    for (int i = 0; i < 4; ++i) {
        float px = corners[2 * i], py = corners[2 * i + 1];
        // Rotation and then x, y come after scaling, so the scales act along the image's own axes.
        offset[2 * i] = px * cosR - py * sinR + x;
        offset[2 * i + 1] = px * sinR + py * cosR + y;
    }
}

// The pairs follow the corner order of UpdateOffset, so uvs[2 * i] belongs to offset[2 * i]; a
// change of order has to be made in both.
void RegionAttachment::SetUVs(float u, float v, float u2, float v2, bool rotate) {
    // Corners: bottom-left, top-left, top-right, bottom-right of the image;
    // on the page v grows downwards, so the image's top is at v.
    if (rotate) {
        // Stored turned a quarter clockwise on the page.
        const float r[8] = {u, v, u2, v, u2, v2, u, v2};
        std::memcpy(uvs, r, sizeof uvs);
    } else {
        const float r[8] = {u, v2, u, v, u2, v, u2, v2};
        std::memcpy(uvs, r, sizeof uvs);
    }
}

// Uses the corners cached by UpdateOffset, so a moving bone needs only this call. Other values of
// a vertex between the strides of out are left untouched.
void RegionAttachment::ComputeWorldVertices(const Bone& bone, float* out, int32_t at, int32_t stride) const {
    for (int i = 0; i < 4; ++i) {
        float px = offset[2 * i], py = offset[2 * i + 1];
        out[at] = px * bone.a + py * bone.b + bone.worldX;
        out[at + 1] = px * bone.c + py * bone.d + bone.worldY;
        at += stride;
    }
}

void VertexAttachment::ComputeWorldVertices(const Slot& slot, int32_t start, int32_t count, float* out,
                                            int32_t at, int32_t stride) const {
    // From here count is the end position in out. With at 4, count 6 and stride 2, w takes 4, 6
    // and 8.
    count += at;
    const Skeleton& skeleton = slot.bone.skeleton;
    if (bones.empty()) {
        const Bone& bone = slot.bone;
        for (int32_t v = start, w = at; w < count && v + 1 < int32_t(vertices.size()); v += 2, w += stride) {
            float vx = vertices[v], vy = vertices[v + 1];
            out[w] = vx * bone.a + vy * bone.b + bone.worldX;
            out[w + 1] = vx * bone.c + vy * bone.d + bone.worldY;
        }
        return;
    }
    // Skip the weighted entries of the vertices before start.
    size_t v = 0, b = 0;
    // Weighted vertices differ in length, so the way to start has to be walked. With bones {2, 5,
    // 7, 1, 3} and start 2, the first vertex moves v to 3 and b to 6, where the second vertex's
    // count and its x, y, weight begin.
    for (int32_t i = 0; i < start; i += 2) {
        int32_t n = bones[v];
        v += size_t(n) + 1;
        b += size_t(n) * 3;
    }
    for (int32_t w = at; w < count; w += stride) {
        float wx = 0, wy = 0;
        int32_t n = bones[v++];
        for (int32_t k = 0; k < n; ++k, ++v, b += 3) {
            const Bone& bone = *skeleton.bones[size_t(bones[v])];
            float vx = vertices[b], vy = vertices[b + 1], weight = vertices[b + 2];
            // Each bone's full world position is weighted, translation included, and the weights
            // are used as stored. World x of 10 at weight 0.25 and 20 at 0.75 gives 17.5.
            wx += (vx * bone.a + vy * bone.b + bone.worldX) * weight;
            wy += (vx * bone.c + vy * bone.d + bone.worldY) * weight;
        }
        out[w] = wx;
        out[w + 1] = wy;
    }
}

// Needs regionUVs filled and the region's page coordinates computed, and must run again when
// either changes. Without a region the coordinates pass through as they are. Unrotated, u 0.2 and
// u2 0.6 map a regionUV of 0.25 to 0.3.
void MeshAttachment::UpdateUVs() {
    uvs.resize(regionUVs.size());
    float u = region ? region->u : 0, v = region ? region->v : 0;
    float w = region ? region->u2 - u : 1, h = region ? region->v2 - v : 1;
    bool rotate = region && region->rotate;
    for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
        if (rotate) {
            uvs[i] = u + regionUVs[i + 1] * w;
            uvs[i + 1] = v + h - regionUVs[i] * h;
        } else {
            uvs[i] = u + regionUVs[i] * w;
            uvs[i + 1] = v + regionUVs[i + 1] * h;
        }
    }
}

std::shared_ptr<Attachment> AtlasAttachmentLoader::CreateAttachment(AttachmentType type, const std::string& name,
                                                                    const std::string& path, std::string* error) {
    auto findRegion = [&](const char* kind) -> AtlasRegion* {
        // The lookup goes by path; the attachment's name serves only the message. A loader without
        // an atlas finds no region.
        AtlasRegion* region = m_atlas ? m_atlas->FindRegion(path) : nullptr;
        if (!region && error) *error = "Region not found in atlas: " + path + " (" + kind + " attachment: " + name + ")";
        return region;
    };
    switch (type) {
    case AttachmentType::Region: {
        AtlasRegion* region = findRegion("region");
        if (!region) return nullptr;
        auto a = std::make_shared<RegionAttachment>(name);
        a->path = path;
        a->region = region;
        // The corner positions are not set here: UpdateOffset has to follow once size and
        // transform are filled in.
        a->SetUVs(region->u, region->v, region->u2, region->v2, region->rotate);
        return a;
    }
    case AttachmentType::Mesh: {
        AtlasRegion* region = findRegion("mesh");
        if (!region) return nullptr;
        auto a = std::make_shared<MeshAttachment>(name);
        a->path = path;
        // regionUVs is still empty at this point, so UpdateUVs is left to whoever fills the mesh.
        a->region = region;
        return a;
    }
    case AttachmentType::BoundingBox: return std::make_shared<BoundingBoxAttachment>(name);
    case AttachmentType::Clipping: return std::make_shared<ClippingAttachment>(name);
    // Linked mesh, path and point attachments end here.
    default:
        if (error) *error = "Unsupported attachment type for " + name;
        return nullptr;
    }
}

// ---- skins and data ------------------------------------------------------------------------

void Skin::SetAttachment(int32_t slotIndex, const std::string& attachmentName, std::shared_ptr<Attachment> attachment) {
    auto key = std::make_pair(slotIndex, attachmentName);
    auto it = m_index.find(key);
    if (it != m_index.end()) {
        // Replacing in place keeps the entry's position, so the order of Entries() and the
        // positions in m_index stay valid.
        m_entries[it->second].attachment = std::move(attachment);
        return;
    }
    m_index.emplace(key, m_entries.size());
    m_entries.push_back({slotIndex, attachmentName, std::move(attachment)});
}

// The pointer remains owned by the skin's shared_ptr. A stored null attachment looks the same as a
// missing one.
Attachment* Skin::GetAttachment(int32_t slotIndex, const std::string& attachmentName) const {
    auto it = m_index.find(std::make_pair(slotIndex, attachmentName));
    return it == m_index.end() ? nullptr : m_entries[it->second].attachment.get();
}

// The attachments are shared, not copied, so a later change to one shows in both skins.
void Skin::AddSkin(const Skin& other) {
    for (const Entry& e : other.m_entries) SetAttachment(e.slotIndex, e.name, e.attachment);
}

// Both are defined here because the header only declares Animation, and destroying the animations
// vector needs the complete type.
SkeletonData::SkeletonData() = default;
SkeletonData::~SkeletonData() = default;

// These lookups are const but may extend the mutable name index, so calls from several threads
// need a common lock.
BoneData* SkeletonData::FindBone(const std::string& n) const { return m_boneIndex.Find(bones, n); }
SlotData* SkeletonData::FindSlot(const std::string& n) const { return m_slotIndex.Find(slots, n); }
Skin* SkeletonData::FindSkin(const std::string& n) const { return m_skinIndex.Find(skins, n); }
EventData* SkeletonData::FindEvent(const std::string& n) const { return m_eventIndex.Find(events, n); }
Animation* SkeletonData::FindAnimation(const std::string& n) const { return m_animationIndex.Find(animations, n); }

}  // namespace skel
