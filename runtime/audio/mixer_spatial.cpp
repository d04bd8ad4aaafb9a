// Turns a source's properties and the listener into one gain per output
// channel and a Doppler pitch factor: listener space, distance attenuation by
// the source's own model, the cone, the gain limits, Doppler, then panning.
#include <cmath>

#include "runtime/audio/al.h"
#include "runtime/audio/audio_device.h"
#include "runtime/audio/mixer.h"

namespace {

// Plain value triple; the helpers below pass it by value and never touch the records they read
// from.
struct Vec {
    float x, y, z;
};

Vec V(const float* v) { return {v[0], v[1], v[2]}; }
float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Length(Vec a) { return std::sqrt(Dot(a, a)); }
// A zero vector comes back unchanged instead of dividing by zero, so a source at the listener gets
// a zero sl and one without direction can still be recognised by Length(d).
Vec Normalise(Vec a) {
    float n = Length(a);
    if (n > 0) return {a.x / n, a.y / n, a.z / n};
    return a;
}

// dc is dist held between ref and max; the clamped and scaled models use it. With ref 1, roll 1
// and dist 4, the inverse model gives h = 1 + 3 = 4 and a gain of 0.25.
float DistanceGain(int32_t model, float ref, float max, float roll, float dist) {
    const float dc = std::fmin(max, std::fmax(ref, dist));
    // Unclamped, a distance below ref amplifies: ref 2, roll 1, d 1 gives h = 1 and gain 2. A
    // steep roll can push h to zero or below, which yields 1 rather than a negative or infinite
    // gain.
    auto inverse = [&](float d) {
        float h = ref + roll * (d - ref);
        return ref > 0 && h > 0 ? ref / h : 1.0f;
    };
    switch (model) {
        case AL_INVERSE_DISTANCE: return inverse(dist);
        case AL_INVERSE_DISTANCE_CLAMPED: return ref > max ? 1.0f : inverse(dc);
        case AL_LINEAR_DISTANCE:
            if (max == ref) return 1.0f;
            // With a roll above 1 this can go negative near max; the caller raises the result to
            // minGain.
            return 1.0f - roll * (std::fmin(max, dist) - ref) / (max - ref);
        case AL_LINEAR_DISTANCE_CLAMPED:
            if (ref > max || max == ref) return 1.0f;
            return 1.0f - roll * (dc - ref) / (max - ref);
        case AL_EXPONENT_DISTANCE:
            return dist > 0 && ref > 0 ? std::pow(dist / ref, -roll) : 1.0f;
        case AL_EXPONENT_DISTANCE_CLAMPED:
            if (ref > max) return 1.0f;
            return dc > 0 && ref > 0 ? std::pow(dc / ref, -roll) : 1.0f;
        case AL_INVERSE_DISTANCE_SCALED: {
            if (ref >= max || ref <= 0) return 1.0f;
            float h = ref + roll * (dc - ref);
            if (h <= 0) return 1.0f;
            // The first factor falls from 1 at ref to 0 at max, so the sound is silent at max
            // whatever the rolloff. The guards above keep both divisors positive.
            return std::pow((max - dc) / (max - ref), dc / max) * ref / h;
        }
        case AL_EXPONENT_DISTANCE_SCALED:
            if (ref >= max || ref <= 0) return 1.0f;
            return std::pow((max - dc) / (max - ref), dc / max) * std::pow(dc / ref, -roll);
        default: return 1.0f;
    }
}

// Keeps the Doppler denominator above zero for a positive df. With ss 340 and df 1, a speed of 400
// becomes 339 and ss - df * v is 1.
float ClampSpeed(float v, float vmax) {
    if (v >= vmax) return vmax - 1;
    if (v <= -vmax) return 1 - vmax;
    return v;
}

}  // namespace

void Mixer_CalcSourceGains(const SourceRecord* source, const ALCcontext* context, const ALCdevice_struct* device,
                           float gain, GainRecord* record) {
    const float df = source->dopplerFactor * context->dopplerFactor;

    Vec p, d, vs, vl;
    // A relative source is already given in listener space, so nothing is transformed and the
    // listener counts as still.
    if (source->relative) {
        p = V(source->position);
        d = V(source->direction);
        vs = V(source->velocity);
        vl = {0, 0, 0};
    } else {
        Vec n = Normalise(V(context->listenerAt));
        Vec v = Normalise(V(context->listenerUp));
        Vec u = Normalise(Cross(n, v));
        // Forward maps to negative z. Facing {0, 0, -1} with up {0, 1, 0}, the right axis is {1,
        // 0, 0} and coordinates stay as they are.
        auto toListener = [&](Vec a) { return Vec{Dot(u, a), Dot(v, a), -Dot(n, a)}; };
        p = toListener(Sub(V(source->position), V(context->listenerPosition)));
        d = toListener(V(source->direction));
        vs = toListener(V(source->velocity));
        vl = toListener(V(context->listenerVelocity));
    }
    const Vec sl = Normalise(Vec{-p.x, -p.y, -p.z});
    d = Normalise(d);
    const float dist = Length(p);
    const float ref = source->referenceDistance;

    float g = DistanceGain(source->distanceModel, ref, source->maxDistance, source->rolloffFactor, dist);
    g *= gain;

    float angle = 90.0f;
    if (Length(d) > 0) {
        // Rounding can carry the dot product of two unit vectors just past 1, where acos returns
        // NaN.
        float c = std::fmax(-1.0f, std::fmin(1.0f, Dot(sl, d)));
        angle = static_cast<float>(180.0 / 3.14159265358979323846) * std::acos(c);
    }
    const float inner = source->coneInnerAngle, outer = source->coneOuterAngle, og = source->coneOuterGain;
    float cone = 1.0f;
    if (inner <= angle && angle <= outer) {
        // Linear from 1 to og: inner 60, outer 120, og 0.2 and angle 90 give 0.6. Equal angles
        // skip the division and keep 1.
        if (outer > inner) cone = 1.0f + (og - 1.0f) * (angle - inner) / (outer - inner);
    } else if (angle > outer) {
        cone = og;
    }

    // The minimum is applied last, so it wins over a smaller maximum. Listener gain comes after
    // both limits and may take the result outside them.
    const float limited = std::fmin(source->maxGain, g * cone);
    const float m = std::fmax(source->minGain, limited) * context->listenerGain;

    for (float& x : record->gains) x = 0.0f;
    const int32_t numChan = device->NumChan < 9 ? device->NumChan : 9;
    // Doppler and panning are skipped, but m still carries the distance and cone gains.
    if (source->nonSpatial) {
        record->pitchFactor = 1.0f;
        for (int32_t i = 0; i < numChan; ++i) record->gains[i] = m;
        return;
    }

    record->pitchFactor = 1.0f;
    if (df != 0) {
        const float ss = context->speedOfSound * context->dopplerVelocity;
        const float vmax = ss / df;
        const float vls = ClampSpeed(Dot(sl, vl), vmax);
        const float vss = ClampSpeed(Dot(sl, vs), vmax);
        // sl points from source to listener, so a positive vss is an approach: ss 340, df 1 and
        // vss 34 give 340 / 306, a pitch of about 1.11.
        record->pitchFactor = (ss - df * vls) / (ss - df * vss);
    }

    // Inside the reference distance the vector stays shorter than 1, so dirGain drops and the even
    // ambient share grows. At half of ref, straight to the side, the two weigh 0.5 each.
    const float s = std::fmax(ref, dist);
    float x = p.x, z = p.z;
    if (s > 0) {
        x = p.x / s;
        z = p.z / s;
    }
    const int32_t idx = Mixer_PanIndex(-z, x);
    const float dirGain = std::sqrt(x * x + z * z);
    // Equal power over the channels: two get 0.707 each, whose squares add up to 1.
    const float ambient = 1.0f / std::sqrt(static_cast<float>(device->NumChan > 0 ? device->NumChan : 1));
    for (int32_t i = 0; i < numChan; ++i) {
        const int32_t sp = device->speakerMap[i];
        if (sp == SPEAKER_LOW_FREQUENCY) record->gains[i] = m;
        else record->gains[i] = (dirGain * device->panningTable[idx][sp] + ambient * (1.0f - dirGain)) * m;
    }
}
