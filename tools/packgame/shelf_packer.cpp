/*
 * Places rectangles on pages by first fit on shelves, working on indices so that results keep the
 * caller's order. Shelf_Pack does the placing for one page size; Shelf_PackSmallest repeats it
 * with doubled sizes, and Shelf_PackApart runs that on the small frames before giving each large
 * one its own page.
 */
#include "tools/packgame/shelf_packer.h"

#include <algorithm>
#include <numeric>

bool Shelf_Pack(const std::vector<ShelfSize>& sizes, uint32_t pageSize, uint32_t gap,
                std::vector<ShelfPlace>& places, uint32_t& pageCount) {
    places.assign(sizes.size(), ShelfPlace{});
    pageCount = 0;
    // The width or height is widened before the gap is added, so a huge one cannot wrap round and
    // pass. Later 32-bit sums and the subtractions from pageSize rely on this check.
    for (const ShelfSize& s : sizes)
        if (uint64_t(s.width) + 2 * gap > pageSize || uint64_t(s.height) + 2 * gap > pageSize) return false;

    std::vector<size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Stable, so equal heights keep the manifest's order and the same input packs the same bytes.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return sizes[a].height > sizes[b].height; });

    struct Shelf {
        uint32_t y, height, x;
    };
    std::vector<Shelf> shelves;  // of the current page
    uint32_t nextY = 0;
    // With pageSize 64 and gap 2, frames of 28 x 20 take 32 x 24 each: two fill the shelf at y 0,
    // two more the shelf at y 24, and the fifth finds 16 rows left and opens page 1.
    for (size_t i : order) {
        uint32_t w = sizes[i].width + 2 * gap, h = sizes[i].height + 2 * gap;
        if (pageCount == 0) pageCount = 1;
        Shelf* shelf = nullptr;
        for (Shelf& s : shelves)
            if (s.height >= h && pageSize - s.x >= w) {
                shelf = &s;
                break;
            }
        if (!shelf) {
            if (pageSize - nextY < h) {
                ++pageCount;
                // Earlier pages are closed for good, even if a later, smaller rectangle would fit
                // there.
                shelves.clear();
                nextY = 0;
            }
            shelves.push_back({nextY, h, 0});
            nextY += h;
            shelf = &shelves.back();
        }
        places[i] = {pageCount - 1, shelf->x + gap, shelf->y + gap};
        shelf->x += w;
    }
    return true;
}

uint32_t Shelf_PackSmallest(const std::vector<ShelfSize>& sizes, uint32_t smallest, uint32_t largest, uint32_t gap,
                            std::vector<ShelfPlace>& places, uint32_t& pageCount) {
    // Each attempt resets places and pageCount, so a failed size leaves nothing behind. An empty
    // list succeeds at once with 0 pages.
    for (uint32_t size = smallest; size < largest; size *= 2)
        if (Shelf_Pack(sizes, size, gap, places, pageCount) && pageCount <= 1) return size;
    return Shelf_Pack(sizes, largest, gap, places, pageCount) ? largest : 0;
}

namespace {

uint32_t PowerOfTwoAtLeast(uint64_t side) {
    uint32_t p = 1;
    while (p < side) p *= 2;
    return p;
}

}  // namespace

bool Shelf_PackApart(const std::vector<ShelfSize>& sizes, uint32_t alone, uint32_t smallest, uint32_t largest,
                     uint32_t gap, std::vector<ShelfPlace>& places, std::vector<ShelfPage>& pages) {
    places.assign(sizes.size(), ShelfPlace{});
    pages.clear();
    std::vector<ShelfSize> shared;
    std::vector<size_t> sharedAt, aloneAt;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const ShelfSize& s = sizes[i];
        // Frames that get their own page never pass through Shelf_Pack, so their size is checked
        // here.
        if (uint64_t(s.width) + 2 * gap > largest || uint64_t(s.height) + 2 * gap > largest) return false;
        if (s.width > alone || s.height > alone) {
            aloneAt.push_back(i);
        } else {
            sharedAt.push_back(i);
            shared.push_back(s);
        }
    }
    if (!shared.empty()) {
        std::vector<ShelfPlace> sharedPlaces;
        uint32_t count = 0;
        const uint32_t side = Shelf_PackSmallest(shared, smallest, largest, gap, sharedPlaces, count);
        if (side == 0) return false;
        pages.assign(count, ShelfPage{side, side});
        // Shared results are numbered by k; sharedAt leads back to the position in sizes.
        for (size_t k = 0; k < sharedAt.size(); ++k) places[sharedAt[k]] = sharedPlaces[k];
    }
    for (size_t i : aloneAt) {
        // The page count before push_back is the index of the page about to be added.
        places[i] = {uint32_t(pages.size()), gap, gap};
        pages.push_back({PowerOfTwoAtLeast(uint64_t(sizes[i].width) + 2 * gap),
                         PowerOfTwoAtLeast(uint64_t(sizes[i].height) + 2 * gap)});
    }
    return true;
}
