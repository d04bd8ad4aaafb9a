// Parameter tracks: a real or colour track that animates one property of its
// parent track. Each channel keeps (frame, value) samples built from the
// keys, a constant key holding its value over its span and a key with a
// curve stretching the curve's samples over it; a value is read from them.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "runtime/script/console.h"
#include "runtime/sequence/sequence_eval.h"
#include "runtime/sequence/sequence_model.h"

namespace {

// Case is ignored, and the final test makes a name that is only the start of the other count as
// different. The cast to uint8_t matters because tolower is undefined for negative char values.
bool SameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(uint8_t(*a)) != std::tolower(uint8_t(*b))) return false;
    return *a == *b;
}

// The byte of a packed colour for channel c (0 alpha, 1 red, 2 green, 3 blue), over 255.
float ColourChannel(uint32_t colour, int32_t c) {
    static const int kShift[] = {24, 0, 8, 16};
    return c >= 0 && c <= 3 ? float((colour >> kShift[c]) & 0xff) / 255.0f : 0.0f;
}

}  // namespace

// Gives 0 for a null or unknown name. Several spellings share an id, so "rotation" and
// "image_angle" both give 8.
int32_t SequenceParameter_FromName(const char* name) {
    static const struct {
        const char* name;
        int32_t id;
    } kNames[] = {
        {"gain", 5},           {"pitch", 6},          {"falloff", 7},
        {"rotation", 8},       {"image_angle", 8},    {"blend_add", 9},
        {"blend_multiply", 10}, {"image_blend", 10},  {"mask", 12},
        {"subject", 13},       {"position", 14},      {"scale", 15},
        {"origin", 16},        {"image_speed", 17},   {"image_index", 18},
        {"frameSize", 20},     {"frame_size", 20},    {"characterSpacing", 21},
        {"character_spacing", 21}, {"lineSpacing", 22}, {"line_spacing", 22},
        {"paragraphSpacing", 23}, {"paragraph_spacing", 23},
    };
    if (!name) return 0;
    for (const auto& n : kNames)
        if (SameName(name, n.name)) return n.id;
    return 0;
}

void CSequenceBaseTrack::UpdateSubTypeFromName() {
    m_subType = SequenceParameter_FromName(m_hasName ? m_name.c_str() : nullptr);
}

// Refills one channel and leaves m_cacheStamp to EvaluateChannel. c must not be negative, since it
// is used as an unsigned index. Growing the outer vector can move the inner ones, so references to
// a channel's samples taken earlier must not be kept across this call.
void CSequenceBaseTrack::RebuildChannelCache(int32_t c, float length) {
    if (size_t(c) >= m_channelSamples.size()) m_channelSamples.resize(size_t(c) + 1);
    std::vector<ParamSample>& samples = m_channelSamples[size_t(c)];
    samples.clear();
    const CKeyFrameStore* store = KeyframeStore();
    if (!store) return;
    const bool colour = m_type == TRACK_COLOUR;
    // A last stretched key reaches one frame past the sequence length: with length 60 its span
    // ends at 61.
    const float end = length + 1;
    const int32_t count = store->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const Keyframe* k = store->m_keyframes[size_t(i)];
        const Keyframe* next = i + 1 < count ? store->m_keyframes[size_t(i) + 1] : nullptr;
        const CTrackKeyBase* key = nullptr;
        auto own = k->m_channels.find(c);
        if (own != k->m_channels.end()) key = own->second;
        if (!key) {
            // A keyframe without a key for this channel can borrow its first one. A colour key
            // packs all four channels, and a key with a curve can supply other channels from that
            // curve; a plain real key has nothing to offer here, so the keyframe adds no samples.
            const CTrackKeyBase* first = k->FirstKey();
            const bool hasCurve = first && (first->m_curve != -1 || first->m_embeddedCurve);
            if (first && (colour || hasCurve)) key = first;
        }
        if (!key) continue;
        if (key->m_curve != -1 || (key->m_curveEmbedded != 0 && key->m_embeddedCurve)) {
            float extent = k->m_length;
            // A stretched key runs up to the next keyframe: at frame 10 with the next at 25 its
            // extent is 15. The last one runs to `end`.
            if (k->m_stretch) {
                if (!next) {
                    if (!(end > 0)) continue;
                    extent = end - k->m_frame;
                } else if (next->m_frame > k->m_frame) {
                    extent = next->m_frame - k->m_frame;
                }
            }
            extent = std::trunc(extent);
            CAnimCurve* curve = key->Curve();
            if (!curve) {
                g_pDebugConsole->Output("Could not find anim curve.\n");
                continue;
            }
            if (curve->m_channels.empty()) continue;
            // A curve with too few channels lends its last one, so a one-channel curve drives all
            // four channels of a colour.
            CAnimCurveChannel* channel =
                size_t(c) < curve->m_channels.size() ? curve->m_channels[size_t(c)] : curve->m_channels.back();
            if (!channel) continue;
            if (channel->NeedsRebuild()) {
                channel->BuildSamples();
                // The new stamp tells other caches that read this curve channel that its samples
                // were rebuilt.
                channel->MarkChanged();
            }
            // Curve values of a colour track are on a 0..255 scale while samples hold 0..1, so 51
            // becomes 0.2.
            const float scale = colour ? 1.0f / 255.0f : 1.0f;
            for (const CAnimCurveChannel::Sample& s : channel->m_samples)
                samples.push_back({k->m_frame + extent * s.x, scale * s.y});
            continue;
        }
        const float value = colour ? ColourChannel(key->m_colour, c) : key->m_value;
        samples.push_back({k->m_frame, value});
        if (!k->m_stretch) {
            // The second sample keeps the value flat under interpolation. With frame 10 and length
            // 5, a real key ends at 15 and a colour key at 14, which leaves the colour one frame
            // to blend into a key at 15.
            if (k->m_length > 1) samples.push_back({k->m_frame + k->m_length - (colour ? 1 : 0), value});
        } else if (next) {
            if (next->m_frame > k->m_frame + 1) samples.push_back({next->m_frame - (colour ? 1 : 0), value});
        } else if (end - k->m_frame > 1) {
            samples.push_back({end, value});
        }
    }
}

bool CSequenceBaseTrack::EvaluateChannel(int32_t c, float head, float length, float* value) {
    if (c < 0) return false;
    CKeyFrameStore* store = KeyframeStore();
    // Rebuilt when first asked, and when a key, a keyframe or a curve a key
    // refers to changed since the cache was built.
    bool rebuild = size_t(c) >= m_channelSamples.size() || m_channelSamples[size_t(c)].empty();
    // The walk over the keys is made at most once per counter value; while nothing anywhere is
    // stamped, later calls skip it.
    if (!rebuild && store && m_refreshStamp < g_SequenceChangeCounter) {
        m_refreshStamp = g_SequenceChangeCounter;
        rebuild = store->HasChangedSince(m_cacheStamp);
    }
    if (rebuild) {
        size_t built = m_channelSamples.size();
        // All channels share one m_cacheStamp, so each channel that already has samples is rebuilt
        // along with c; otherwise old samples would pass as current. Other empty channels wait
        // until they are asked for.
        for (size_t i = 0; i < std::max(built, size_t(c) + 1); ++i)
            if (i >= built || !m_channelSamples[i].empty() || int32_t(i) == c) RebuildChannelCache(int32_t(i), length);
        // Must come after the loop, because rebuilding a curve channel there hands out a stamp of
        // its own, which would otherwise look newer than this cache.
        m_cacheStamp = g_SequenceChangeCounter - 1;  // the newest stamp given out so far
    }
    const std::vector<ParamSample>& samples = m_channelSamples[size_t(c)];
    const size_t n = samples.size();
    if (n == 0) return false;
    if (head < samples.front().x) {
        *value = samples.front().y;
        return true;
    }
    if (head > samples.back().x) {
        *value = samples.back().y;
        return true;
    }
    // Finds the last sample not after head, relying on ascending x. With x at 0, 10, 10, 20 and
    // head 10 it stops at index 2, so the later of two samples on one frame wins.
    size_t lo = 0, hi = n, mid = n / 2;
    while (mid != lo) {
        if (!(samples[mid].x > head))
            lo = mid;
        else
            hi = mid;
        mid = (lo + hi) / 2;
    }
    // Between (10, 2) and (20, 4), head 15 gives 3. Without interpolation the earlier sample's
    // value holds, here 2.
    if (m_interpolation == 1 && mid + 1 < n) {
        const ParamSample& a = samples[mid];
        const ParamSample& b = samples[mid + 1];
        float g = b.x - a.x > 0 ? (head - a.x) / (b.x - a.x) : 0;
        *value = (1 - g) * a.y + g * b.y;
    } else {
        *value = samples[mid].y;
    }
    return true;
}

bool CSequenceBaseTrack::GetValueAt(int32_t channel, float head, float length, float* value) {
    // A linked track reads the values of the end of its chain.
    CSequenceBaseTrack* track = this;
    // The hop limit ends a ring of links that never comes back to this track.
    for (int hops = 0; hops < 64; ++hops) {
        CSequenceBaseTrack* next = track->GetLinkedTrack();
        if (!next || next == this) break;
        track = next;
    }
    // The tag is read from the end of the chain, not from the track that was asked.
    if (track->HasTag(TAG_DISABLE)) return false;
    const CKeyFrameStore* store = track->KeyframeStore();
    if (!store || store->GetCount() == 0) return false;
    return track->EvaluateChannel(channel, head, length, value);
}

bool CSequenceBaseTrack::GetColourAt(float head, float length, uint32_t* colour) {
    float channels[4];
    for (int32_t c = 0; c < 4; ++c)
        if (!GetValueAt(c, head, length, &channels[c])) return false;
    // Truncates instead of rounding, so 0.5 gives 127, and clamps because a curve can leave 0..1.
    // The packing mirrors ColourChannel: alpha on top, red in the lowest byte.
    auto byte = [](float v) { return uint32_t(std::clamp(int32_t(v * 255), 0, 255)); };
    *colour = byte(channels[0]) << 24 | byte(channels[3]) << 16 | byte(channels[2]) << 8 | byte(channels[1]);
    return true;
}

// Never builds samples: the channel must have been evaluated before on the track at the end of the
// chain, or the result is false with *out untouched.
bool CSequenceBaseTrack::Integrate(int32_t c, float a, float b, float* out) {
    CSequenceBaseTrack* track = this;
    for (int hops = 0; hops < 64; ++hops) {
        CSequenceBaseTrack* next = track->GetLinkedTrack();
        if (!next || next == this) break;
        track = next;
    }
    const CKeyFrameStore* store = track->KeyframeStore();
    if (track->HasTag(TAG_DISABLE) || !store || store->GetCount() == 0 || c < 0 ||
        size_t(c) >= track->m_channelSamples.size() || track->m_channelSamples[size_t(c)].empty())
        return false;
    const std::vector<ParamSample>& s = track->m_channelSamples[size_t(c)];
    *out = 0;
    if (!(b - a > 0)) return true;
    if (s.size() == 1) {
        *out = std::max(0.0f, (b - a) * s[0].y);
        return true;
    }
    float sum = 0;
    // Ahead of the first sample its value holds, as in EvaluateChannel: with that sample at 10, a
    // = 4 and b = 12, six frames count here.
    if (const float before = std::min(s[0].x, b) - a; before > 0) sum += before * s[0].y;
    for (size_t k = 1; k < s.size() && b > s[k - 1].x; ++k) {
        if (!(a < s[k].x)) continue;
        // l is the part of the segment inside a..b: for segment 10..20 with a = 12 and b = 18, 8
        // less 2 leaves 6.
        float l = std::min(s[k].x, b) - s[k - 1].x;
        if (a > s[k - 1].x) l -= a - s[k - 1].x;
        if (!(l > 0)) continue;
        if (track->m_interpolation == 0) {
            sum += l * s[k - 1].y;
        } else {
            const float width = s[k].x - s[k - 1].x;
            const float slope = width > 0 ? (s[k].y - s[k - 1].y) / width : 0;
            // y0 is the value where the overlap starts. From (10, 0) to (20, 10) with a = 12 and l
            // = 6, y0 is 2 and the area 12 + 18 = 30.
            const float y0 = s[k - 1].y + slope * (std::max(a, s[k - 1].x) - s[k - 1].x);
            sum += l * y0 + slope * l * l / 2;
        }
    }
    // Past the last sample its value holds, counted from a when a itself lies beyond it.
    if (b > s.back().x) sum += (b - std::max(a, s.back().x)) * s.back().y;
    *out = std::max(0.0f, sum);
    return true;
}
