// A sprite: frames of one size with an origin, a bounding box and optional
// per-pixel collision masks. This holds what game-data sprites carry; the
// frames of such a sprite are texture page entries inside the loaded game
// data, shared with it, so the image must stay loaded while the sprite lives
// and the sprite never frees or changes them (nor its stored masks).
#pragma once

#include <cstdint>

struct SpriteRecord;
struct TPE;

class CSprite {
public:
    CSprite() = default;
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Clears, then takes the record's fields; frames point at the entries at
    // the record's file offsets in the image.
    void LoadFromChunk(const SpriteRecord& record, const uint8_t* image);
    void Clear();
    void ComputeMaxRadius();

    // The entry of frame mod frame count (-1 is the last frame); null for a
    // sprite without frames or of another kind than bitmap.
    const TPE* GetTPE(int32_t frame) const;
    // The mask bits of a frame (one bit per pixel, rows of (width + 7) / 8
    // bytes, bit 7 leftmost); null when there are none.
    const uint8_t* GetMask(int32_t frame) const;
    bool MaskBitSet(int32_t x, int32_t y, const uint8_t* bits) const;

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
};
