#include "runtime/sprite/sprite.h"

#include <cmath>

#include "runtime/data/chunk_layouts.h"
#include "runtime/gfx/texture.h"

CSprite::~CSprite() {
    Clear();
}

void CSprite::Clear() {
    // Entries of game-data sprites belong to the image; only the array is ours.
    delete[] m_ppTPE;
    m_ppTPE = nullptr;
    m_numFrames = 0;
    m_bboxLeft = m_bboxTop = m_bboxRight = m_bboxBottom = 0;
    m_width = m_height = 1;
    m_xOrigin = m_yOrigin = 0;
    m_transparent = m_preload = true;
    m_smooth = false;
    m_bboxMode = 0;
    m_collisionKind = 1;
    m_pName = nullptr;
    m_index = 0;
    m_kind = 0;
}

void CSprite::LoadFromChunk(const SpriteRecord& r, const uint8_t* image) {
    Clear();
    m_width = r.width;
    m_height = r.height;
    m_bboxLeft = float(r.left);
    m_bboxRight = float(r.right);
    m_bboxBottom = float(r.bottom);
    m_bboxTop = float(r.top);
    m_transparent = r.transparent;
    m_smooth = r.smooth;
    m_preload = r.preload;
    m_bboxMode = r.bboxMode;
    m_collisionKind = r.collisionKind;
    m_xOrigin = r.xOrigin;
    m_yOrigin = r.yOrigin;
    m_fromGameData = true;
    m_kind = r.kind;
    if (r.extended) {
        m_playbackSpeed = r.playbackSpeed;
        m_playbackSpeedType = int32_t(r.playbackSpeedType);
    }
    m_numFrames = int32_t(r.frames.size());
    m_numTPE = m_numFrames;
    m_ppTPE = new const TPE*[r.frames.size() ? r.frames.size() : 1];
    for (size_t i = 0; i < r.frames.size(); ++i) m_ppTPE[i] = reinterpret_cast<const TPE*>(image + r.frames[i]);
    m_ownsFrameEntries = false;
    m_storedMaskCount = int32_t(r.maskCount);
    m_pStoredMasks = r.maskCount ? r.masks.data : nullptr;
    m_perFrameMasks = m_storedMaskCount == m_numFrames;
    ComputeMaxRadius();
}

void CSprite::ComputeMaxRadius() {
    const double corners[4][2] = {{0, 0}, {double(m_width), 0}, {0, double(m_height)},
                                  {double(m_width), double(m_height)}};
    int32_t radius = 0;
    for (const auto& c : corners) {
        double d = std::ceil(std::hypot(c[0] - m_xOrigin, c[1] - m_yOrigin));
        if (d > radius) radius = int32_t(d);
    }
    m_maxRadius = radius;
}

namespace {
int32_t WrapFrame(int32_t frame, int32_t count) {
    int32_t f = frame % count;
    return f < 0 ? f + count : f;
}
}  // namespace

const TPE* CSprite::GetTPE(int32_t frame) const {
    if (m_kind == 1 || m_numFrames < 1 || !m_ppTPE || m_numTPE < 1) return nullptr;
    return m_ppTPE[WrapFrame(frame, m_numFrames) % m_numTPE];
}

const uint8_t* CSprite::GetMask(int32_t frame) const {
    if (!m_pStoredMasks || m_storedMaskCount < 1) return nullptr;
    if (!m_perFrameMasks) return m_pStoredMasks;
    size_t row = Sprite_MaskRowBytes(m_width);
    return m_pStoredMasks + size_t(WrapFrame(frame, m_storedMaskCount)) * size_t(m_height) * row;
}

bool CSprite::MaskBitSet(int32_t x, int32_t y, const uint8_t* bits) const {
    if (!bits) return true;
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return false;
    return (bits[size_t(y) * Sprite_MaskRowBytes(m_width) + size_t(x) / 8] & (0x80 >> (x % 8))) != 0;
}
