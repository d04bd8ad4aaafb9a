// What moves an instance by itself each step: friction and gravity acting on
// its speed, the path it follows, and its image running through the sprite's
// frames. The frame runs these in its update passes; the arithmetic is single
// precision, angles in degrees with y growing downwards.
#include <algorithm>
#include <cmath>

#include "runtime/core/instance.h"
#include "runtime/core/compare.h"
#include "runtime/core/instance_image_step.h"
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

void CInstance::SetSpritePlayhead(float playhead, bool quiet) {
    const float old = m_sequencePlayhead;
    m_sequencePlayheadPrevious = old;
    float direction = m_imageSpeed * m_sequenceHeadDirection;
    const bool wrapped = g_InstanceServices.spriteSequenceWrap(m_spriteIndex, &playhead, &direction);
    // A bounce turns the head; image_speed keeps its sign.
    if (wrapped && m_imageSpeed != 0.0f) m_sequenceHeadDirection = direction * m_imageSpeed < 0.0f ? -1.0f : 1.0f;
    m_sequencePlayhead = playhead;
    m_imageIndex = g_InstanceServices.spriteSequenceImageAt(m_spriteIndex, playhead);
    CInstanceSpriteSequence sequence;
    if (!quiet && g_InstanceServices.spriteSequence(m_spriteIndex, &sequence) && sequence.playbackSpeed != 0.0f)
        g_InstanceServices.spriteSequenceMessages(m_spriteIndex, m_id, m_imageSpeed * m_sequenceHeadDirection, 1.0f,
                                                  old, playhead);
    if (wrapped && !quiet) g_InstanceServices.performEvent(this, kEventOther, kOtherAnimationEnd);
}

namespace {

// Where a sprite's frame sequence puts its playhead for an image index set
// from outside: the same fraction of the way through its keys as the index
// is through the sprite's images.
float PlayheadForImage(int32_t sprite, float imageIndex, float imageCount, int32_t keyCount) {
    float fraction = imageCount > 0.0f ? imageIndex / imageCount : 0.0f;
    fraction -= std::floor(fraction);
    const float scaled = fraction * float(keyCount);
    float whole = std::floor(scaled), rest = scaled - whole;
    if (1.0f - rest <= float(g_MathEpsilon)) {
        whole += 1.0f;
        rest = 0.0f;
    }
    const int32_t key = std::clamp(int32_t(whole), 0, keyCount - 1);
    float frame = 0, extent = 0;
    g_InstanceServices.spriteSequenceKey(sprite, key, &frame, &extent);
    return frame + rest * extent;
}

}  // namespace

void CInstance_GatherAnimationInputs(int32_t sprite, CInstanceAnimationInputs* inputs) {
    *inputs = CInstanceAnimationInputs{};
    inputs->sprite = sprite;
    inputs->hasSprite = g_InstanceServices.spriteInfo(sprite, &inputs->info);
    inputs->newGameModel = NewGameModel();
    // A sprite timed in frames a second advances by its speed over the
    // game's: the quotient is the same for all its instances.
    if (inputs->hasSprite && inputs->newGameModel &&
        inputs->info.playbackSpeedType != SPRITE_SPEED_FRAMES_PER_GAME_FRAME) {
        inputs->fps = GameSpeed();
        if (inputs->fps != 0.0) inputs->perSecondStep = double(inputs->info.playbackSpeed) / inputs->fps;
    }
}

void CInstance::AdvanceAnimation() {
    CInstanceAnimationInputs inputs;
    CInstance_GatherAnimationInputs(m_spriteIndex, &inputs);
    AdvanceAnimation(inputs);
}

bool CInstance::AdvanceAnimation(const CInstanceAnimationInputs& inputs) {
    const CInstanceSpriteInfo& sprite = inputs.info;
    const bool hasSprite = inputs.hasSprite;
    CInstanceSpriteSequence sequence;
    // Most sprites carry no sequence: their info says so, which spares
    // every instance a second lookup of the sprite each step.
    if (hasSprite && sprite.mayHaveSequence && inputs.newGameModel &&
        g_InstanceServices.spriteSequence(m_spriteIndex, &sequence)) {
        // A script that set image_index moves the playhead to that image's key.
        const float shown = g_InstanceServices.spriteSequenceImageAt(m_spriteIndex, m_sequencePlayhead);
        if (std::fabs(m_imageIndex - shown) > float(g_MathEpsilon))
            SetSpritePlayhead(PlayheadForImage(m_spriteIndex, m_imageIndex, float(sprite.frameCount), sequence.keyCount),
                              true);
        double speed = sequence.playbackSpeed;
        if (sequence.playbackSpeedType == SPRITE_SPEED_FRAMES_PER_SECOND) {
            const double fps = GameSpeed();
            speed = fps != 0.0 ? speed / fps : 0.0;
        }
        SetSpritePlayhead(m_sequencePlayhead + float(double(m_imageSpeed * m_sequenceHeadDirection) * speed), false);
        // The playhead may have told messages and an end: whatever ran may
        // have changed the sprite.
        return true;
    }
    if (!CInstance_StepPlainImage(this, inputs)) return false;
    // An end no handler hears changes nothing the inputs hold.
    return g_InstanceServices.performEvent(this, kEventOther, kOtherAnimationEnd);
}

bool CInstance::AdvancePath() {
    return g_InstanceServices.advancePath(this);
}
