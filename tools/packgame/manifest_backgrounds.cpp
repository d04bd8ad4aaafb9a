/*
 * Decodes the PNG of each listed background, arranges the images on square texture pages and hands
 * the records to Pack_BGND. Manifest_PackBackgrounds reads the whole list first, because the page
 * size depends on all the images together; then it copies pixels and makes one entry per image,
 * and last it encodes the pages. Entries and pages are appended to the shared ManifestPack, so
 * their indices continue from what is already there.
 */
#include "tools/packgame/manifest_backgrounds.h"

#include <cstring>

#include "tools/packgame/chunk_writers.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_json.h"
#include "tools/packgame/manifest_tilesets.h"
#include "tools/packgame/page_codec.h"
#include "tools/packgame/png_pixels.h"
#include "tools/packgame/shelf_packer.h"

namespace {

void ReadBackground(json_object* item, const std::string& where, ManifestPack& pack, BackgroundRecord& b,
                    PngPixels& image) {
    ManifestMembers m(item, where);
    if (json_object* v = m.Take("name")) b.name = Manifest_Text(v, m.Where("name"));
    if (!b.name) Manifest_Fail(where, "has no name");
    json_object* file = m.Take("image");
    const char* name = file ? Manifest_Text(file, m.Where("image")) : nullptr;
    if (!name) Manifest_Fail(where, "has no image");
    std::string error;
    if (!Png_Decode(pack.ReadFile(name), image, error)) Manifest_Fail(name, "is not a PNG image: " + error);
    // Entries store sizes as int16_t, whose greatest value is 32767; a width of 32768 would turn
    // negative.
    if (image.width > 32767 || image.height > 32767) Manifest_Fail(name, "is too large for a background");
    Manifest_TakeFlag(m, "transparent", b.transparent);
    Manifest_TakeFlag(m, "smooth", b.smooth);
    Manifest_TakeFlag(m, "preload", b.preload);
    b.tilesetVersion = 1;
    // Needs the decoded image, so it comes after Png_Decode.
    if (json_object* tileset = m.Take("tileset")) Manifest_ReadTileset(tileset, m.Where("tileset"), pack, b, image);
    m.CheckAllTaken();
}

// The smallest power-of-two page (from 256) that takes every image on one
// page; the largest page when none does.
uint32_t PageSize(const std::vector<ShelfSize>& sizes, std::vector<ShelfPlace>& places, uint32_t& pageCount) {
    uint32_t size = Shelf_PackSmallest(sizes, 256, BACKGROUND_PAGE_SIZE, BACKGROUND_PAGE_GAP, places, pageCount);
    if (size == 0) Manifest_Fail("backgrounds", "has an image larger than a texture page");
    return size;
}

}  // namespace

void Manifest_PackBackgrounds(json_object* value, ManifestPack& pack) {
    if (!value) return;
    Manifest_Array(value, "backgrounds");
    std::vector<BackgroundRecord> backgrounds(json_object_array_length(value));
    std::vector<PngPixels> images(backgrounds.size());
    std::vector<ShelfSize> sizes;
    for (size_t i = 0; i < backgrounds.size(); ++i) {
        json_object* item = json_object_array_get_idx(value, i);
        // A null item adds no size. With [sky, null, hill], sizes has two elements and hill, at
        // index 2, gets places[1]; hence the separate counter placed below.
        if (!item) continue;
        backgrounds[i].present = true;
        ReadBackground(item, "backgrounds[" + std::to_string(i) + "]", pack, backgrounds[i], images[i]);
        sizes.push_back({images[i].width, images[i].height});
    }

    std::vector<ShelfPlace> places;
    uint32_t pageCount = 0;
    uint32_t pageSize = sizes.empty() ? 0 : PageSize(sizes, places, pageCount);
    std::vector<PngPixels> pages(pageCount);
    for (PngPixels& page : pages) {
        page.width = page.height = pageSize;
        // Four bytes a pixel, all zero, so gaps and unused areas are fully transparent.
        page.rgba.assign(size_t(pageSize) * pageSize * 4, 0);
    }
    // Taken before this section adds its pages: with 3 pages already gathered, at.page 1 becomes
    // texture 4.
    uint32_t firstPage = uint32_t(pack.pages.size());
    size_t placed = 0;
    for (size_t i = 0; i < backgrounds.size(); ++i) {
        if (!backgrounds[i].present) continue;
        const PngPixels& p = images[i];
        const ShelfPlace& at = places[placed++];
        PngPixels& page = pages[at.page];
        // Row by row, since the page can be wider than the image. On a 256 pixel page with the
        // image at (10, 5), row 2 starts at byte (7 * 256 + 10) * 4 = 7208.
        for (uint32_t y = 0; y < p.height; ++y)
            std::memcpy(&page.rgba[((size_t(at.y) + y) * page.width + at.x) * 4], &p.rgba[size_t(y) * p.width * 4],
                        size_t(p.width) * 4);
        TexturePageEntry e;
        e.sourceX = int16_t(at.x), e.sourceY = int16_t(at.y);
        e.sourceWidth = e.targetWidth = e.boundingWidth = int16_t(p.width);
        e.sourceHeight = e.targetHeight = e.boundingHeight = int16_t(p.height);
        e.texture = int16_t(firstPage + at.page);
        backgrounds[i].hasEntry = true;
        // The index the entry is about to get, so it must be read before push_back.
        backgrounds[i].entry = uint32_t(pack.entries.size());
        pack.entries.push_back(e);
    }
    for (const PngPixels& page : pages) {
        // The page record only points at the encoded bytes. A deque does not move its elements
        // when it grows at the end, so earlier pages' pointers stay valid.
        pack.files.push_back(Page_Encode(page));
        if (pack.files.back().empty()) Manifest_Fail("backgrounds", "a texture page cannot be encoded");
        TexturePage t;
        t.width = t.height = pageSize;
        t.data = {pack.files.back().data(), uint32_t(pack.files.back().size())};
        pack.pages.push_back(t);
    }
    Pack_BGND(pack.writer, backgrounds, pack.header.gameModel >= 2);
}
