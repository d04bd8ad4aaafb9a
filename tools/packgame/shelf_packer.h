// Placing rectangles on square texture pages in shelves: the tallest go
// first, each shelf is as high as its first rectangle and filled left to
// right; a rectangle that fits no open shelf starts a new shelf, or a new
// page when the page is full. A gap of empty pixels is kept around every
// rectangle so that filtered drawing never picks up a neighbour's pixels.
#pragma once

#include <cstdint>
#include <vector>

struct ShelfSize {
    uint32_t width = 0, height = 0;
};

struct ShelfPlace {
    uint32_t page = 0, x = 0, y = 0;
};

// Places are given in the order of sizes. False when a rectangle (with its
// gap) is larger than a page; nothing is placed then.
bool Shelf_Pack(const std::vector<ShelfSize>& sizes, uint32_t pageSize, uint32_t gap,
                std::vector<ShelfPlace>& places, uint32_t& pageCount);

// The smallest power-of-two page from smallest up to largest that takes every
// rectangle on one page, packed there; else pages of the largest size. 0 when
// a rectangle is larger than the largest page. A page no bigger than its
// frames need is a smaller image to decode and upload when it is first drawn.
uint32_t Shelf_PackSmallest(const std::vector<ShelfSize>& sizes, uint32_t smallest, uint32_t largest, uint32_t gap,
                            std::vector<ShelfPlace>& places, uint32_t& pageCount);

struct ShelfPage {
    uint32_t width = 0, height = 0;
};

// Frames wider or taller than alone each get a page of their own, placed at
// the gap's corner, each side of the page the smallest power of two that
// holds the frame with its gap; the others share square pages packed as by
// Shelf_PackSmallest. Shared pages come first, then the frames' own in the
// order of sizes. A page is decoded and uploaded whole the first time any of
// its frames is drawn, so a large frame alone costs only itself, and the
// small frames a screen shows together share one small page. Powers of two
// keep texel coordinates exact binary fractions, as on the shared pages.
// False when a frame (with its gap) is larger than largest.
bool Shelf_PackApart(const std::vector<ShelfSize>& sizes, uint32_t alone, uint32_t smallest, uint32_t largest,
                     uint32_t gap, std::vector<ShelfPlace>& places, std::vector<ShelfPage>& pages);
