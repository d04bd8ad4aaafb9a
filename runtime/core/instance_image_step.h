// The animation step of an instance whose sprite has no frame sequence of
// its own (or that has no sprite): the one rule both CInstance's own step and
// the frame's advance walk follow, inline so the walk over thousands of
// instances pays no call for it.
#pragma once

#include <cstdint>

#include "runtime/core/instance.h"
#include "runtime/core/instance_services.h"

// Whether the inputs' sprite steps by CInstance_StepPlainImage: no sprite, a
// sprite that carries no sequence, or the old game model, which never plays one.
inline bool CInstance_StepsPlainImage(const CInstanceAnimationInputs& inputs) {
    return !inputs.hasSprite || !inputs.info.mayHaveSequence || !inputs.newGameModel;
}

// What one image_speed adds to image_index for the inputs' sprite, and the
// frames it wraps into: the same for every instance of that sprite and
// speed, so a walk works it out once for a row of them.
struct CInstancePlainImageStep {
    // The bits of the image_speed it was worked out for (-0 and every NaN
    // apart), and whether it was worked out at all.
    uint32_t speedBits = 0;
    bool known = false;
    // False when nothing is added at all (a sprite timed in frames a second
    // in a game of speed 0), which is not adding 0: that turns -0 into 0.
    bool adds = false;
    float delta = 0.0f;
    float frames = 0.0f;
};

inline uint32_t CInstance_FloatBits(float value) {
    uint32_t bits;
    __builtin_memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline CInstancePlainImageStep CInstance_PlainImageStep(const CInstanceAnimationInputs& inputs, float imageSpeed) {
    CInstancePlainImageStep step;
    step.speedBits = CInstance_FloatBits(imageSpeed);
    step.known = true;
    const CInstanceSpriteInfo& sprite = inputs.info;
    if (inputs.hasSprite && inputs.newGameModel) {
        if (sprite.playbackSpeedType == SPRITE_SPEED_FRAMES_PER_GAME_FRAME) {
            step.adds = true;
            step.delta = imageSpeed * sprite.playbackSpeed;
        } else if (inputs.fps != 0.0) {
            step.adds = true;
            step.delta = float(inputs.perSecondStep * double(imageSpeed));
        }
    } else {
        step.adds = true;
        step.delta = imageSpeed;
    }
    step.frames = inputs.hasSprite ? float(sprite.frameCount) : 0.0f;
    return step;
}

// image_index advanced by a step's delta when it adds (Adds) and wrapped
// once into its frames when it has any (Wraps: frames > 0). True when it
// wrapped: the animation ran past an end and the instance is to be told. A
// walk over a row of instances of one step picks the form once.
template <bool Adds, bool Wraps>
[[gnu::always_inline]] inline bool CInstance_StepImageIndex(CInstance* instance, float delta, float frames) {
    float index = instance->m_imageIndex;
    if constexpr (Adds) index += delta;
    bool wrapped = false;
    if constexpr (Wraps) {
        if (index >= frames) {
            index -= frames;
            wrapped = true;
        } else if (index < 0.0f) {
            index += frames;
            wrapped = true;
        }
    }
    instance->m_imageIndex = index;
    return wrapped;
}

// image_index advanced by image_speed (times the sprite's speed in the layer
// game model) and wrapped once into the sprite's frames, by a step worked out
// for the instance's image_speed. True when it wrapped: the animation ran
// past an end and the instance is to be told. An instance without frames has
// no animation to end: its index only counts on.
[[gnu::always_inline]] inline bool CInstance_ApplyPlainImageStep(CInstance* instance,
                                                                 const CInstancePlainImageStep& step) {
    const bool wraps = step.frames > 0.0f;
    if (step.adds)
        return wraps ? CInstance_StepImageIndex<true, true>(instance, step.delta, step.frames)
                     : CInstance_StepImageIndex<true, false>(instance, step.delta, step.frames);
    return wraps ? CInstance_StepImageIndex<false, true>(instance, step.delta, step.frames)
                 : CInstance_StepImageIndex<false, false>(instance, step.delta, step.frames);
}

inline bool CInstance_StepPlainImage(CInstance* instance, const CInstanceAnimationInputs& inputs) {
    return CInstance_ApplyPlainImageStep(instance, CInstance_PlainImageStep(inputs, instance->m_imageSpeed));
}
