// Speaker layouts, the panning table and the spread of stereo sources over the
// output channels.
#include <cmath>

#include "runtime/audio/audio_device.h"
#include "runtime/audio/mixer.h"

namespace {

// Works out how loud a direction or a stereo channel is on each speaker. Mixer_InitPanning fills a
// 512-entry table with equal-power gains for the device's layout, and Mixer_PanIndex turns a
// direction into an index of that table. Table gains are stored by speaker, while speakerMap says
// which speaker each output channel feeds, so reordering the channels leaves the table untouched.
// Mixer_ChannelWeight depends on that map, so the panning has to be set up first.
constexpr float kHalfSqrt2 = 0.70710677f;
constexpr double kPi = 3.14159265358979323846;

// The first panned entries of speakers and degrees belong together and rise in angle, which the
// search for neighbouring speakers needs. Negative angles are to the left.
struct Layout {
    int32_t numChan;
    int32_t panned;            // speakers in angle order, the low-frequency one after them
    int32_t speakers[9];
    double degrees[9];
};

Layout LayoutFor(int32_t channels) {
    switch (channels) {
        case 1: return {1, 1, {SPEAKER_FRONT_CENTER}, {0}};
        case 4:
            return {4, 4, {SPEAKER_BACK_LEFT, SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT, SPEAKER_BACK_RIGHT},
                    {-135, -45, 45, 135}};
        case 6:
            return {6, 5,
                    {SPEAKER_BACK_LEFT, SPEAKER_FRONT_LEFT, SPEAKER_FRONT_CENTER, SPEAKER_FRONT_RIGHT,
                     SPEAKER_BACK_RIGHT, SPEAKER_LOW_FREQUENCY},
                    {-110, -30, 0, 30, 110}};
        case 7:
            return {7, 6,
                    {SPEAKER_SIDE_LEFT, SPEAKER_FRONT_LEFT, SPEAKER_FRONT_CENTER, SPEAKER_FRONT_RIGHT,
                     SPEAKER_SIDE_RIGHT, SPEAKER_BACK_CENTER, SPEAKER_LOW_FREQUENCY},
                    {-90, -30, 0, 30, 90, 180}};
        case 8:
            return {8, 7,
                    {SPEAKER_BACK_LEFT, SPEAKER_SIDE_LEFT, SPEAKER_FRONT_LEFT, SPEAKER_FRONT_CENTER,
                     SPEAKER_FRONT_RIGHT, SPEAKER_SIDE_RIGHT, SPEAKER_BACK_RIGHT, SPEAKER_LOW_FREQUENCY},
                    {-150, -90, -30, 0, 30, 90, 150}};
        default:  // stereo, and the fallback for formats that are no device format
            return {2, 2, {SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT}, {-90, 90}};
    }
}

// Undoes Mixer_PanIndex: the index runs evenly along a diamond, not a circle, so the angle comes
// from an arctangent in each quarter. Index 64 gives 45 degrees, 128 gives 90 and 320 gives -135.
// The second half counts up from -180, and no divisor reaches zero within its quarter.
double TableAngle(int32_t p) {
    if (p < 128) return std::atan(static_cast<double>(p) / (128 - p));
    if (p < 256) return kPi / 2 + std::atan(static_cast<double>(p - 128) / (256 - p));
    if (p < 384) return std::atan(static_cast<double>(p - 256) / (384 - p)) - kPi;
    return std::atan(static_cast<double>(p - 384) / (512 - p)) - kPi / 2;
}

}  // namespace

// Output channel orders follow the usual interleaved channel order of each
// layout, so a block goes to the output as it is.
void ALCdevice_struct::ApplyChannelOrder() {
    static const int32_t kQuad[] = {SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT, SPEAKER_BACK_LEFT, SPEAKER_BACK_RIGHT};
    static const int32_t k51[] = {SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT, SPEAKER_FRONT_CENTER,
                                  SPEAKER_LOW_FREQUENCY, SPEAKER_BACK_LEFT, SPEAKER_BACK_RIGHT};
    static const int32_t k61[] = {SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT, SPEAKER_FRONT_CENTER,
                                  SPEAKER_LOW_FREQUENCY, SPEAKER_BACK_CENTER, SPEAKER_SIDE_LEFT,
                                  SPEAKER_SIDE_RIGHT};
    static const int32_t k71[] = {SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT, SPEAKER_FRONT_CENTER,
                                  SPEAKER_LOW_FREQUENCY, SPEAKER_BACK_LEFT, SPEAKER_BACK_RIGHT,
                                  SPEAKER_SIDE_LEFT, SPEAKER_SIDE_RIGHT};
    const int32_t* order = nullptr;
    switch (NumChan) {
        case 4: order = kQuad; break;
        case 6: order = k51; break;
        case 7: order = k61; break;
        case 8: order = k71; break;
        default: return;  // mono and stereo are already in output order
    }
    // Replaces the angle order that Mixer_InitPanning wrote first. NumChan must already be set.
    for (int32_t i = 0; i < NumChan; ++i) speakerMap[i] = order[i];
}

void Mixer_InitPanning(ALCdevice_struct* device) {
    Layout layout = LayoutFor(alFormatChannels(device->format));
    device->NumChan = layout.numChan;
    for (int32_t i = 0; i < 9; ++i) device->speakerMap[i] = i < layout.numChan ? layout.speakers[i] : 0;
    double angle[9];
    // The low-frequency speaker gets no angle, so its gain stays 0 in the whole table.
    for (int32_t i = 0; i < layout.panned; ++i) angle[i] = layout.degrees[i] * kPi / 180.0;
    const int32_t count = layout.panned;
    const int32_t last = count - 1;
    for (int32_t p = 0; p < 512; ++p) {
        float* gains = device->panningTable[p];
        for (int32_t i = 0; i < 9; ++i) gains[i] = 0.0f;
        // A single speaker has no neighbour to pan towards and gets full gain in every direction.
        if (count == 1) {
            gains[layout.speakers[0]] = 1.0f;
            continue;
        }
        double theta = TableAngle(p);
        bool placed = false;
        for (int32_t s = 0; s + 1 < count; ++s) {
            // The upper bound is left out, so a direction exactly on a speaker belongs to one pair
            // only and gives that speaker a gain of 1.
            if (angle[s] <= theta && theta < angle[s + 1]) {
                // Maps the way from one speaker to the next onto a quarter turn, so the squares of
                // both gains add up to 1. In stereo, index 64 is 45 degrees, three quarters of the
                // way from -90 to 90: alpha is 67.5 degrees, with 0.38 on the left and 0.92 on the
                // right.
                double alpha = kPi / 2 * (theta - angle[s]) / (angle[s + 1] - angle[s]);
                gains[layout.speakers[s]] = static_cast<float>(std::cos(alpha));
                gains[layout.speakers[s + 1]] = static_cast<float>(std::sin(alpha));
                placed = true;
                break;
            }
        }
        if (!placed) {
            // The direction lies in the gap behind the listener, between the last speaker and the
            // first. A full turn is added so the angles keep rising across the jump at 180. With
            // four speakers, -180 becomes 180, halfway between 135 and 225, and both back speakers
            // get 0.71.
            double wrapped = theta < angle[0] ? theta + 2 * kPi : theta;
            double alpha = kPi / 2 * (wrapped - angle[last]) / (angle[0] + 2 * kPi - angle[last]);
            gains[layout.speakers[last]] = static_cast<float>(std::cos(alpha));
            gains[layout.speakers[0]] = static_cast<float>(std::sin(alpha));
        }
    }
    device->ApplyChannelOrder();
}

float Mixer_ChannelWeight(const ALCdevice_struct* device, int32_t a, int32_t b, int32_t j, int32_t k) {
    // A mono source goes to every output channel at full weight; its placing comes from the source
    // gains that this is multiplied with.
    if (a == 1) return 1.0f;
    if (a != 2) return 0.0f;
    // Both stereo channels meet in the one speaker, each lowered to 0.71.
    if (b == 1) return kHalfSqrt2;
    if (k < 0 || k >= 9) return 0.0f;
    // Output channel k is turned into its speaker first, so the cases below do not depend on the
    // channel order.
    const int32_t sp = device->speakerMap[k];
    const bool left = j == 0;
    const int32_t front = left ? SPEAKER_FRONT_LEFT : SPEAKER_FRONT_RIGHT;
    const int32_t back = left ? SPEAKER_BACK_LEFT : SPEAKER_BACK_RIGHT;
    switch (b) {
        case 2: return sp == front ? 1.0f : 0.0f;
        case 4: return sp == front || sp == back ? 1.0f : 0.0f;
        case 6:
            if (sp == front || sp == back) return 1.0f;
            // The centre takes 0.71 of both the left and the right channel; the low-frequency
            // speaker gets nothing from a stereo source.
            return sp == SPEAKER_FRONT_CENTER ? kHalfSqrt2 : 0.0f;
        case 7:
            if (sp == front || sp == back) return 1.0f;
            return sp == SPEAKER_FRONT_CENTER || sp == SPEAKER_BACK_CENTER ? kHalfSqrt2 : 0.0f;
        case 8:
            if (sp == front || sp == back) return 1.0f;
            if (sp == (left ? SPEAKER_SIDE_LEFT : SPEAKER_SIDE_RIGHT)) return 0.5f;
            return sp == SPEAKER_FRONT_CENTER ? kHalfSqrt2 : 0.0f;
        default: return 0.0f;
    }
}

int32_t Mixer_PanIndex(float re, float im) {
    float denominator = std::fabs(re) + std::fabs(im);
    int32_t p = 0;
    // Position within a quarter, rounded to the nearest index; the signs then mirror it into the
    // right one. Ahead and right in equal parts (1, 1) gives 64, (-1, 1) gives 192, (-1, -1) gives
    // 320 and (1, -1) gives 448. A zero direction stays at 0, straight ahead.
    if (denominator > 0) p = static_cast<int32_t>(128.0f * std::fabs(im) / denominator + 0.5f);
    if (re < 0) p = 256 - p;
    if (im < 0) p = 512 - p;
    // A tiny negative im rounds to p = 0 and is mirrored to 512, one past the table; the remainder
    // brings it back to 0.
    return ((p % 512) + 512) % 512;
}
