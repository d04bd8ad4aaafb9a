// A gain that moves to a target over a time: the gain of a voice, a sound or
// an audio group. Times are the audio clock's nanoseconds.
#pragma once

#include <cstdint>

struct SAudioFade {
    float current = 1.0f;
    float start = 1.0f;
    float target = 1.0f;
    float delta = 0.0f;
    int64_t startTime = 0;
    int64_t endTime = 0;
    float reciprocal = 0.0f;  // of the duration, per nanosecond

    // Moves to the target over milliseconds; at once for 0 or less.
    void Set(float value, int32_t milliseconds, int64_t now) {
        target = value;
        if (milliseconds <= 0) {
            current = start = value;
            delta = 0.0f;
            startTime = endTime = now;
            return;
        }
        start = current;
        delta = target - start;
        startTime = now;
        reciprocal = 1.0f / (float(milliseconds) * 1000000.0f);
        endTime = now + int64_t(milliseconds) * 1000000;
    }
    void Update(int64_t now) {
        if (now >= endTime) {
            current = target;
            return;
        }
        float t = float(now - startTime) * reciprocal;
        current = start + (t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t) * delta;
    }
};
