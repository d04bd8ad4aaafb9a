// What moves an instance by itself each step: friction and gravity acting on
// its speed, the path it follows, and its image running through the sprite's
// frames. The frame runs these in its update passes; the arithmetic is single
// precision, angles in degrees with y growing downwards.
#include <cmath>

#include "runtime/core/instance.h"
#include "runtime/core/instance_services.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// The "other" event that tells an instance its animation ran past an end.
constexpr int32_t kEventOther = 7;
constexpr int32_t kOtherAnimationEnd = 7;

bool NewGameModel() {
    return g_InstanceServices.newGameModel();
}

double GameSpeed() {
    return g_InstanceServices.gameSpeed();
}

}  // namespace

void CInstance::ApplyFrictionGravity() {
    if (m_friction != 0.0f) {
        float speed = m_speed;
        float slowed = speed > 0.0f ? speed - m_friction : speed + m_friction;
        if ((speed > 0.0f && slowed < 0.0f) || (speed < 0.0f && slowed > 0.0f)) {
            m_speed = 0.0f;
            UpdateHVSpeed();
        } else if (speed != 0.0f && slowed != speed) {
            m_speed = slowed;
            UpdateHVSpeed();
        }
    }
    if (m_gravity != 0.0f) {
        float radians = m_gravityDirection * kPi / 180.0f;
        m_hspeed += std::cos(radians) * m_gravity;
        m_vspeed -= std::sin(radians) * m_gravity;
        UpdateDirectionSpeed();
    }
}

void CInstance::AdvanceAnimation() {
    CInstanceSpriteInfo sprite{};
    bool hasSprite = g_InstanceServices.spriteInfo(m_spriteIndex, &sprite);
    if (hasSprite && NewGameModel()) {
        if (sprite.playbackSpeedType == SPRITE_SPEED_FRAMES_PER_GAME_FRAME) {
            m_imageIndex += m_imageSpeed * sprite.playbackSpeed;
        } else {
            double fps = GameSpeed();
            if (fps != 0.0) m_imageIndex += float(double(sprite.playbackSpeed) / fps * double(m_imageSpeed));
        }
    } else {
        m_imageIndex += m_imageSpeed;
    }
    // An instance without frames has no animation to end: its index only
    // counts on, and it is never told of an end it cannot have.
    float frames = hasSprite ? float(sprite.frameCount) : 0.0f;
    if (frames <= 0.0f) return;
    if (m_imageIndex >= frames)
        m_imageIndex -= frames;
    else if (m_imageIndex < 0.0f)
        m_imageIndex += frames;
    else
        return;
    g_InstanceServices.performEvent(this, kEventOther, kOtherAnimationEnd);
}

bool CInstance::AdvancePath() {
    return g_InstanceServices.advancePath(this);
}
