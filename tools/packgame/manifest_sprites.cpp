#include "tools/packgame/manifest_sprites.h"

#include <algorithm>
#include <cstring>

#include "tools/packgame/chunk_writers.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_json.h"
#include "tools/packgame/png_pixels.h"
#include "tools/packgame/shelf_packer.h"

namespace {

struct SpriteFrames {
    std::vector<PngPixels> frames;
};

// The automatic box holds the pixels with non-zero alpha of every frame; all
// 0 when no pixel is opaque, so an invisible sprite never gets an inverted box.
void SetBox(SpriteRecord& s, const SpriteFrames& f) {
    if (s.bboxMode == 2) return;
    if (!s.transparent || s.bboxMode == 1) {
        s.left = 0, s.top = 0, s.right = s.width - 1, s.bottom = s.height - 1;
        return;
    }
    int32_t left = s.width, top = s.height, right = -1, bottom = -1;
    for (const PngPixels& p : f.frames)
        for (int32_t y = 0; y < s.height; ++y)
            for (int32_t x = 0; x < s.width; ++x)
                if (p.rgba[(size_t(y) * p.width + size_t(x)) * 4 + 3]) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
    if (right < 0) left = top = right = bottom = 0;
    s.left = left, s.top = top, s.right = right, s.bottom = bottom;
}

// One mask per frame, a bit set where alpha is non-zero (rows of
// (width + 7) / 8 bytes, bit 7 the leftmost pixel).
void MakeMasks(SpriteRecord& s, const SpriteFrames& f, std::vector<uint8_t>& bits) {
    if (s.collisionKind != 1 || !s.transparent) return;
    uint32_t row = Sprite_MaskRowBytes(s.width);
    bits.assign(size_t(row) * uint32_t(s.height) * f.frames.size(), 0);
    for (size_t i = 0; i < f.frames.size(); ++i) {
        uint8_t* mask = bits.data() + i * row * uint32_t(s.height);
        for (uint32_t y = 0; y < uint32_t(s.height); ++y)
            for (uint32_t x = 0; x < uint32_t(s.width); ++x)
                if (f.frames[i].rgba[(size_t(y) * f.frames[i].width + x) * 4 + 3])
                    mask[y * row + x / 8] |= uint8_t(0x80 >> (x % 8));
    }
    s.maskCount = uint32_t(f.frames.size());
    s.masks = {bits.data(), uint32_t(bits.size())};
}

void ReadSprite(json_object* item, const std::string& where, ManifestPack& pack, SpriteRecord& s,
                SpriteFrames& f) {
    ManifestMembers m(item, where);
    if (json_object* v = m.Take("name")) s.name = Manifest_Text(v, m.Where("name"));
    if (!s.name) Manifest_Fail(where, "has no name");
    json_object* frames = m.Take("frames");
    if (!frames) Manifest_Fail(where, "has no frames");
    Manifest_Array(frames, m.Where("frames"));
    if (json_object_array_length(frames) == 0) Manifest_Fail(m.Where("frames"), "must name at least one PNG file");
    for (size_t i = 0; i < json_object_array_length(frames); ++i) {
        const char* file = Manifest_Text(json_object_array_get_idx(frames, i), m.Where("frames"));
        if (!file) Manifest_Fail(m.Where("frames"), "must name PNG files");
        PngPixels pixels;
        std::string error;
        if (!Png_Decode(pack.ReadFile(file), pixels, error)) Manifest_Fail(file, "is not a PNG image: " + error);
        if (i > 0 && (pixels.width != f.frames[0].width || pixels.height != f.frames[0].height))
            Manifest_Fail(file, "is not the size of the sprite's first frame");
        if (pixels.width > 32767 || pixels.height > 32767) Manifest_Fail(file, "is too large for a sprite frame");
        f.frames.push_back(std::move(pixels));
    }
    s.width = int32_t(f.frames[0].width);
    s.height = int32_t(f.frames[0].height);
    if (json_object* v = m.Take("origin")) {
        Manifest_Array(v, m.Where("origin"));
        if (json_object_array_length(v) != 2) Manifest_Fail(m.Where("origin"), "must hold x and y");
        s.xOrigin = Manifest_Signed32(json_object_array_get_idx(v, 0), m.Where("origin"));
        s.yOrigin = Manifest_Signed32(json_object_array_get_idx(v, 1), m.Where("origin"));
    }
    Manifest_TakeFlag(m, "transparent", s.transparent);
    Manifest_TakeFlag(m, "smooth", s.smooth);
    Manifest_TakeFlag(m, "preload", s.preload);
    if (json_object* v = m.Take("mask")) {
        const char* kind = Manifest_Text(v, m.Where("mask"));
        if (!kind || (std::strcmp(kind, "precise") && std::strcmp(kind, "rectangle")))
            Manifest_Fail(m.Where("mask"), "must be \"precise\" or \"rectangle\"");
        s.collisionKind = std::strcmp(kind, "precise") == 0 ? 1 : 0;
    }
    if (json_object* v = m.Take("boundingBox")) {
        if (json_object_is_type(v, json_type_array)) {
            if (json_object_array_length(v) != 4)
                Manifest_Fail(m.Where("boundingBox"), "must hold left, top, right and bottom");
            int32_t box[4];
            for (size_t i = 0; i < 4; ++i)
                box[i] = Manifest_Signed32(json_object_array_get_idx(v, i), m.Where("boundingBox"));
            // Inclusive edges inside the frame, as the runtime's boxes are.
            if (box[0] < 0 || box[1] < 0 || box[0] > box[2] || box[1] > box[3] || box[2] >= s.width ||
                box[3] >= s.height)
                Manifest_Fail(m.Where("boundingBox"), "must lie inside the frame with left <= right, top <= bottom");
            s.bboxMode = 2;
            s.left = box[0], s.top = box[1], s.right = box[2], s.bottom = box[3];
        } else {
            const char* mode = Manifest_Text(v, m.Where("boundingBox"));
            if (!mode || (std::strcmp(mode, "automatic") && std::strcmp(mode, "full")))
                Manifest_Fail(m.Where("boundingBox"), "must be \"automatic\", \"full\" or [left, top, right, bottom]");
            s.bboxMode = std::strcmp(mode, "full") == 0 ? 1 : 0;
        }
    }
    m.CheckAllTaken();
}

}  // namespace

void Manifest_PackSprites(json_object* value, ManifestPack& pack) {
    if (!value) return;
    Manifest_Array(value, "sprites");
    std::vector<SpriteRecord> sprites(json_object_array_length(value));
    std::vector<SpriteFrames> frames(sprites.size());
    std::vector<ShelfSize> sizes;
    for (size_t i = 0; i < sprites.size(); ++i) {
        json_object* item = json_object_array_get_idx(value, i);
        if (!item) continue;
        sprites[i].present = true;
        ReadSprite(item, "sprites[" + std::to_string(i) + "]", pack, sprites[i], frames[i]);
        SetBox(sprites[i], frames[i]);
        pack.maskBits.emplace_back();
        MakeMasks(sprites[i], frames[i], pack.maskBits.back());
        for (const PngPixels& p : frames[i].frames) sizes.push_back({p.width, p.height});
    }

    std::vector<ShelfPlace> places;
    uint32_t pageCount = 0;
    if (!Shelf_Pack(sizes, SPRITE_PAGE_SIZE, SPRITE_PAGE_GAP, places, pageCount))
        Manifest_Fail("sprites", "has a frame larger than a texture page");
    std::vector<PngPixels> pages(pageCount);
    for (PngPixels& page : pages) {
        page.width = page.height = SPRITE_PAGE_SIZE;
        page.rgba.assign(size_t(SPRITE_PAGE_SIZE) * SPRITE_PAGE_SIZE * 4, 0);
    }
    // Frames are placed in the order they were listed; entries follow that order.
    uint32_t firstPage = uint32_t(pack.pages.size());
    size_t placed = 0;
    for (size_t i = 0; i < sprites.size(); ++i) {
        for (const PngPixels& p : frames[i].frames) {
            const ShelfPlace& at = places[placed++];
            PngPixels& page = pages[at.page];
            for (uint32_t y = 0; y < p.height; ++y)
                std::memcpy(&page.rgba[((size_t(at.y) + y) * page.width + at.x) * 4], &p.rgba[size_t(y) * p.width * 4],
                            size_t(p.width) * 4);
            TexturePageEntry e;
            e.sourceX = int16_t(at.x), e.sourceY = int16_t(at.y);
            e.sourceWidth = e.targetWidth = e.boundingWidth = int16_t(p.width);
            e.sourceHeight = e.targetHeight = e.boundingHeight = int16_t(p.height);
            e.texture = int16_t(firstPage + at.page);
            sprites[i].frames.push_back(uint32_t(pack.entries.size()));
            pack.entries.push_back(e);
        }
    }
    for (const PngPixels& page : pages) {
        pack.files.push_back(Png_Encode(page));
        if (pack.files.back().empty()) Manifest_Fail("sprites", "a texture page cannot be made into a PNG");
        TexturePage t;
        t.width = t.height = SPRITE_PAGE_SIZE;
        t.data = {pack.files.back().data(), uint32_t(pack.files.back().size())};
        pack.pages.push_back(t);
    }
    Pack_SPRT(pack.writer, sprites, pack.header.gameModel >= 2);
}
