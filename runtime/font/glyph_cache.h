// The glyph cache of a FreeType font: one texture page divided into equal
// cells, each holding one rasterised glyph. Cells form a list in filling
// order (head = filled last); when every cell is taken, the one filled
// longest ago is recycled. A glyph on the page has its x and y set to its
// cell's; an evicted glyph gets x = y = -1 again and is rasterised anew when
// it is next drawn.
#pragma once

#include <cstdint>
#include <vector>

class CFontKX;
struct FontGlyph;
typedef struct FT_FaceRec_* FT_Face;

struct GlyphCell {
    GlyphCell* next = nullptr;
    GlyphCell* prev = nullptr;
    FontGlyph* glyph = nullptr;
    int32_t x = 0, y = 0;
    int32_t frame = 0;
};

struct GlyphCache {
    GlyphCell* head = nullptr;
    GlyphCell* tail = nullptr;
    std::vector<uint32_t> page;  // the page's pixels, kept to upload cells from
    FT_Face face = nullptr;
    int32_t texture = -1;
    int32_t cellCount = 0;
    int32_t cellWidth = -1, cellHeight = 0;
    int32_t pageWidth = 0, pageHeight = 0;
    int32_t paddingX = 2, paddingY = 2;
    bool sdf = false;
    int32_t spread = 8;
    // Filled in creation order; freed with the cache.
    std::vector<GlyphCell*> cells;
};

// Rasterises the glyph into a cell and answers the cell (null when the page has none).
GlyphCell* GlyphCache_CacheGlyph(GlyphCache& cache, CFontKX& font, FontGlyph& glyph, bool antialias);
// Evicts every glyph and divides the page anew.
void GlyphCache_Reset(GlyphCache& cache, CFontKX& font);
// Marks the cell used in the current frame.
void GlyphCache_Touch(GlyphCell& cell);
// Frees the cells and the FreeType face (the page texture belongs to the font).
void GlyphCache_Destroy(GlyphCache& cache);
