// Nine-slice settings of a sprite: four margins cut a frame into corners,
// edges and a centre; drawn larger or smaller, the corners keep their pixel
// size while the edges and the centre are stretched, repeated, mirrored,
// drawn once or hidden, by their tile modes.
//
// The tiled layout's vertices are cached in the object and rebuilt only when
// a margin or mode changed (the changed flag) or the drawn size, frame or
// sprite differ from the cached key; the stretch layout is drawn directly.
#pragma once

#include <cstdint>
#include <vector>

class CSprite;

enum NineSliceTileMode : int32_t {
    NINESLICE_STRETCH = 0,
    NINESLICE_REPEAT = 1,
    NINESLICE_MIRROR = 2,
    NINESLICE_BLANK_REPEAT = 3,  // one unscaled copy
    NINESLICE_HIDE = 4,
};

// Tile mode slots, in the order of the tilemode property.
enum NineSliceSlot : int32_t {
    NINESLICE_LEFT = 0,
    NINESLICE_TOP = 1,
    NINESLICE_RIGHT = 2,
    NINESLICE_BOTTOM = 3,
    NINESLICE_CENTRE = 4,
};

class CNineSliceData {
public:
    CNineSliceData() = default;
    // A copy takes the settings; its cache starts empty.
    CNineSliceData(const CNineSliceData& other);
    CNineSliceData& operator=(const CNineSliceData&) = delete;

    // Draws one frame. A negative drawn size mirrors; with ignoreOrigin (x, y)
    // is the top-left corner, otherwise the origin scaled to the drawn size.
    void Draw(float x, float y, float width, float height, float angle, int32_t colour, float alpha, int32_t frame,
              const CSprite* sprite, bool ignoreOrigin);
    void BuildCache(float width, float height, int32_t frame, const CSprite* sprite);
    void DrawCached(float x, float y, float angle, int32_t colour, float alpha, const CSprite* sprite,
                    bool ignoreOrigin);
    void FreeCache();

    int32_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    bool m_enabled = false;
    int32_t m_tileModes[5] = {};
    // Set whenever a margin or a tile mode is written; the cache build clears it.
    bool m_changed = true;

    // The tiled layout in the cache: positions relative to the drawn
    // rectangle's corner, signs applied, and their texture coordinates.
    float m_cacheWidth = 0, m_cacheHeight = 0;
    int32_t m_cacheSprite = -1, m_cacheFrame = -1;
    float m_originX = 0, m_originY = 0;
    std::vector<float> m_positions, m_uvs;
    int32_t m_cacheBuilds = 0;  // how many times the cache was built
};
