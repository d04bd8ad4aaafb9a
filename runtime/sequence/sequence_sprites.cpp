// Sprites that carry their own frame sequence: the sprite keeps it as plain
// data (its frames track's keys, its broadcast keys, speed, loop mode and
// length), and this module lends it the sequences' own wrap, key search and
// crossed-key search, so instances, sprite elements and graphic tracks
// animate such a sprite at the sequence's rate with no second copy of them.
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/instance_services.h"
#include "runtime/sequence/sequence_model.h"
#include "runtime/sequence/sequence_play.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"

namespace {

// Crossed broadcast keys, kept until the step event is over.
struct PendingSpriteMessage {
    // Each entry holds its own copy of the key's texts, so it stays readable even if the sprite's
    // sequence changes before dispatch.
    std::vector<std::string> texts;
    int32_t owner;
};
// Filled by SpriteSequence_QueueMessages in the order keys are crossed, and emptied by
// Sprites_DispatchMessages.
std::vector<PendingSpriteMessage> g_spriteMessages;

// Null for a missing sprite, a sprite with no sequence or an empty frames track, so a non-null
// result has at least one frame key.
const SpriteSequence* FramesSequence(int32_t sprite) {
    const CSprite* s = Sprite_Exists(sprite) ? Sprite_Get(sprite) : nullptr;
    const SpriteSequence* sequence = s ? s->Sequence() : nullptr;
    return sequence && !sequence->frames.empty() ? sequence : nullptr;
}

// The spans borrow the vector's storage through an untyped pointer, so they hold only while the
// frames track is neither resized nor destroyed.
KeySpans FrameSpans(const SpriteSequence& sequence) {
    KeySpans spans;
    spans.count = int32_t(sequence.frames.size());
    spans.keys = sequence.frames.data();
    spans.frame = [](const void* k, int32_t i) { return static_cast<const SpriteSequence::FrameKey*>(k)[i].frame; };
    spans.length = [](const void* k, int32_t i) { return static_cast<const SpriteSequence::FrameKey*>(k)[i].duration; };
    spans.stretch = [](const void* k, int32_t i) { return static_cast<const SpriteSequence::FrameKey*>(k)[i].stretch; };
    return spans;
}

// Broadcast keys are points in time: zero length and no stretch, so only their frame matters to
// the crossed-key search.
KeySpans MessageSpans(const SpriteSequence& sequence) {
    KeySpans spans;
    spans.count = int32_t(sequence.messageKeys.size());
    spans.keys = sequence.messageKeys.data();
    spans.frame = [](const void* k, int32_t i) { return static_cast<const SpriteSequence::MessageKey*>(k)[i].frame; };
    spans.length = [](const void*, int32_t) { return 0.0f; };
    spans.stretch = [](const void*, int32_t) { return false; };
    return spans;
}

// On false, info is left untouched.
bool Info(int32_t sprite, CInstanceSpriteSequence* info) {
    const SpriteSequence* sequence = FramesSequence(sprite);
    if (!sequence) return false;
    info->playbackSpeed = sequence->playbackSpeed;
    info->playbackSpeedType = sequence->playbackSpeedType;
    info->keyCount = int32_t(sequence->frames.size());
    return true;
}

// Both outputs are zeroed first, so a bad sprite or index yields 0 and 0.
void Key(int32_t sprite, int32_t i, float* frame, float* extent) {
    *frame = *extent = 0;
    const SpriteSequence* sequence = FramesSequence(sprite);
    if (!sequence || i < 0 || i >= int32_t(sequence->frames.size())) return;
    const SpriteSequence::FrameKey& key = sequence->frames[size_t(i)];
    *frame = key.frame;
    *extent = key.duration;
    // A stretched key ignores its duration and runs to the next key, or to the sequence's end if
    // it is last. With keys at 4 and 10 and a length of 12, the extents are 6 and 2.
    if (key.stretch)
        *extent = (size_t(i) + 1 < sequence->frames.size() ? sequence->frames[size_t(i) + 1].frame : sequence->length) -
                  key.frame;
}

// Needs a sequence but not frames, so a head still wraps on an empty frames track. False covers
// both no sequence and no wrap.
bool Wrap(int32_t sprite, float* head, float* direction) {
    const CSprite* s = Sprite_Exists(sprite) ? Sprite_Get(sprite) : nullptr;
    const SpriteSequence* sequence = s ? s->Sequence() : nullptr;
    if (!sequence) return false;
    bool finished = false, wrapped = false;
    Sequence_WrapHead(sequence->loopMode, sequence->length, head, direction, &finished, &wrapped);
    return wrapped;
}

// Expects a head that is already wrapped, unlike SpriteSequence_ImageAt; -1 means no sequence, no
// frames or no key at the head.
float ImageAt(int32_t sprite, float head) {
    const SpriteSequence* sequence = FramesSequence(sprite);
    if (!sequence) return -1;
    const int32_t k = KeySpans_FindAt(FrameSpans(*sequence), head, sequence->length);
    return k < 0 ? -1.0f : float(sequence->frames[size_t(k)].imageIndex);
}

}  // namespace

// The broadcast keys of a sprite's sequence crossed from `from` to `to`, as
// a sequence instance queues its own (wrapped heads come as from > to).
void SpriteSequence_QueueMessages(const SpriteSequence& sequence, int32_t owner, double fps, float speedScale,
                                  float direction, float from, float to) {
    if (sequence.messageKeys.empty()) return;
    float speed = sequence.playbackSpeed;
    // Type 0 is a rate per second, turned into frames per step: 30 at 60 fps gives 0.5. Other
    // types are used as they stand.
    if (sequence.playbackSpeedType == 0) speed = float(speed / fps);
    // A scale of 0 leaves the speed unscaled instead of stopping it.
    if (speedScale != 0) speed *= speedScale;
    // The key search gets a positive speed, with the sign moved into the direction: -0.5 going
    // forward becomes 0.5 going backward.
    if (speed < 0) {
        speed = -speed;
        direction = -direction;
    }
    // The crossing can come back as two key ranges; a negative start marks an unused one.
    int32_t start[2], end[2];
    if (!GetKeyRangeBetween(MessageSpans(sequence), sequence.loopMode, 1 / speed, sequence.length, from, to,
                            direction, start, end, true, false))
        return;
    for (int r = 0; r < 2; ++r) {
        if (start[r] < 0) continue;
        // Ranges include both ends and may run backward: 3 to 1 queues keys 3, 2, 1. Testing for
        // the end before stepping lets a one-key range queue once.
        const int32_t step = start[r] <= end[r] ? 1 : -1;
        for (int32_t i = start[r];; i += step) {
            g_spriteMessages.push_back({sequence.messageKeys[size_t(i)].texts, owner});
            if (i == end[r]) break;
        }
    }
}

// Sprite frames per parent frame: speeds 15 and 60 give 0.25. A per-step speed is first brought to
// seconds, so 0.5 at 60 fps under a parent of 60 gives 0.5. A stopped parent gives 0, avoiding the
// division.
float SpriteSequence_Rate(const SpriteSequence& sequence, const CSequence& parent) {
    if (parent.m_playbackSpeed == 0) return 0;
    float rate = sequence.playbackSpeed / parent.m_playbackSpeed;
    if (sequence.playbackSpeedType != 0) rate *= float(g_SequenceServices.gameFps());
    return rate;
}

// Wraps its own copy of the position, so the caller's is unchanged. An empty frames track gives
// image 0, while a gap between keys gives -1.
float SpriteSequence_ImageAt(const SpriteSequence& sequence, float position, float direction) {
    bool finished = false, wrapped = false;
    Sequence_WrapHead(sequence.loopMode, sequence.length, &position, &direction, &finished, &wrapped);
    if (sequence.frames.empty()) return 0;
    const int32_t k = KeySpans_FindAt(FrameSpans(sequence), position, sequence.length);
    return k < 0 ? -1.0f : float(sequence.frames[size_t(k)].imageIndex);
}

float SpriteSequence_Wrapped(const SpriteSequence& sequence, float position, float direction) {
    bool finished = false, wrapped = false;
    Sequence_WrapHead(sequence.loopMode, sequence.length, &position, &direction, &finished, &wrapped);
    return position;
}

// Walks by index and copies each entry because a broadcast that queues more messages could
// reallocate the vector; such additions are sent in this same pass.
void Sprites_DispatchMessages(CRoom* room) {
    for (size_t i = 0; i < g_spriteMessages.size(); ++i) {
        const PendingSpriteMessage entry = g_spriteMessages[i];
        for (const std::string& text : entry.texts) Sequence_Broadcast(room, text.c_str(), entry.owner, "sprite event");
    }
    g_spriteMessages.clear();
}

// Fills the service table through which instances reach the helpers above, which have no linkage
// outside this module.
void SpriteSequences_Install() {
    CInstanceServices& s = g_InstanceServices;
    s.spriteSequence = Info;
    s.spriteSequenceKey = Key;
    s.spriteSequenceWrap = Wrap;
    s.spriteSequenceImageAt = ImageAt;
    // The frame rate is read at each call, not at install, so a later change to it takes effect. A
    // missing sprite or sequence queues nothing.
    s.spriteSequenceMessages = [](int32_t sprite, int32_t owner, float speedScale, float direction, float from,
                                  float to) {
        const CSprite* found = Sprite_Exists(sprite) ? Sprite_Get(sprite) : nullptr;
        if (const SpriteSequence* sequence = found ? found->Sequence() : nullptr)
            SpriteSequence_QueueMessages(*sequence, owner, g_SequenceServices.gameFps(), speedScale, direction, from,
                                         to);
    };
}
