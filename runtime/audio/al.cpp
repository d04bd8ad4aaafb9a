// Contexts, sources, buffers, the listener and the error code of the audio
// library. Records live in intrusive lists so the mixer can walk them under the
// context lock without allocating.
#include "runtime/audio/al.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// alSourcePlay copies this into a source's startTime, so sources started within the same tick
// share one start time.
std::atomic<int64_t> Mixer_TickTime{0};
std::atomic<int64_t> Mixer_LastMixTime{0};

namespace {

// Single words, written and read without a lock; the device thread must see a
// context whole once it sees the pointer, hence release and acquire.
std::atomic<ALCcontext*> s_current{nullptr};
// One code serves the whole process, whichever context raised it. SetError also notes the code in
// the context, but alGetError reads and clears just this one.
std::atomic<int32_t> s_error{AL_NO_ERROR};

// A newer code replaces one not yet read. With no context the code is still recorded in s_error,
// so alGetError can report it.
void SetError(ALCcontext* context, int32_t code) {
    if (context) context->lastError = code;
    s_error = code;
}

using Lock = std::lock_guard<std::recursive_mutex>;

bool InRange(float v, float lo, float hi) { return v >= lo && v <= hi; }  // false for NaN
// Also false for NaN, since any ordered comparison with NaN fails; the setters that use it
// therefore reject NaN without a separate test.
bool AtLeastZero(float v) { return v >= 0.0f; }

// Puts every field but the name back to its default, the list links included. The record must
// therefore be off all lists, and a caller that needs its next link has to read it first.
void ResetSource(SourceRecord* s) {
    uint32_t name = s->name;
    *s = SourceRecord{};
    s->name = name;
}

float SecOffset(const SourceRecord* s) {
    // A source that is not playing or paused reports 0 even if samplePosition is still set. The
    // frequency test guards the division. Frame 22050 at 44100 Hz reads as 0.5 seconds.
    if (s->currentBuffer && (s->state == AL_PLAYING || s->state == AL_PAUSED) && s->currentBuffer->frequency > 0)
        return static_cast<float>(s->samplePosition) / static_cast<float>(s->currentBuffer->frequency);
    return 0.0f;
}

float SampleOffset(const SourceRecord* s) {
    if (s->currentBuffer && (s->state == AL_PLAYING || s->state == AL_PAUSED))
        return static_cast<float>(s->samplePosition);
    return 0.0f;
}

// Reads of a float property through either getter; false when the parameter
// has no float reading of that kind.
bool ReadFloat(const SourceRecord* s, int32_t parameter, bool throughInteger, float* out) {
    // Parameters in this first switch can be read through both getters. Those in the second, pitch
    // and the gains, are refused to alGetSourcei, which then reports AL_INVALID_ENUM.
    switch (parameter) {
        case AL_CONE_INNER_ANGLE: *out = s->coneInnerAngle; return true;
        case AL_CONE_OUTER_ANGLE: *out = s->coneOuterAngle; return true;
        case AL_REFERENCE_DISTANCE: *out = s->referenceDistance; return true;
        case AL_ROLLOFF_FACTOR: *out = s->rolloffFactor; return true;
        case AL_MAX_DISTANCE: *out = s->maxDistance; return true;
        case AL_SEC_OFFSET: *out = SecOffset(s); return true;
        case AL_SAMPLE_OFFSET: *out = SampleOffset(s); return true;
        // Byte offsets are not tracked: the read is accepted and always gives 0, just as alSourcef
        // checks the value and stores nothing.
        case AL_BYTE_OFFSET: *out = 0.0f; return true;
        case AL_DOPPLER_FACTOR: *out = s->dopplerFactor; return true;
        default: break;
    }
    if (throughInteger) return false;
    switch (parameter) {
        case AL_PITCH: *out = s->pitch; return true;
        // Reads appliedGain, while alSourcef writes gain, so a value just set need not be the one
        // read back.
        case AL_GAIN: *out = s->appliedGain; return true;
        case AL_MIN_GAIN: *out = s->minGain; return true;
        case AL_MAX_GAIN: *out = s->maxGain; return true;
        case AL_CONE_OUTER_GAIN: *out = s->coneOuterGain; return true;
        default: return false;
    }
}

// The record lists and every source's buffer queue are doubly linked with a
// head and a tail; only the link members differ.
template <class Record>
void LinkAtTail(Record*& head, Record*& tail, Record* record, Record* Record::*next = &Record::next,
                Record* Record::*previous = &Record::previous) {
    // The record must not already be in a list that uses the same pair of links, because both are
    // overwritten here. Callers hold the context lock.
    record->*previous = tail;
    record->*next = nullptr;
    if (tail) tail->*next = record;
    else head = record;
    tail = record;
}

template <class Record>
void Unlink(Record*& head, Record*& tail, Record* record, Record* Record::*next = &Record::next,
            Record* Record::*previous = &Record::previous) {
    // Joins the neighbours, or moves the head or tail when there is no neighbour on that side. The
    // record's own links are left as they were; DetachBuffer relies on this to read the successor
    // after unlinking.
    if (record->*previous) (record->*previous)->*next = record->*next;
    else head = record->*next;
    if (record->*next) (record->*next)->*previous = record->*previous;
    else tail = record->*previous;
}

// Callers detach a buffer before deleting it; one that forgets must not leave
// the mixer reading freed records, so every source lets go of it here too.
void DetachBuffer(ALCcontext* c, BufferRecord* b) {
    for (SourceRecord* s = c->sourceHead; s; s = s->next) {
        bool queued = false;
        // Membership is checked first, because unlinking a buffer that is not in this source's
        // queue would alter the wrong head, tail and count.
        for (BufferRecord* q = s->queueHead; q; q = q->queueNext)
            if (q == b) queued = true;
        if (queued) {
            Unlink(s->queueHead, s->queueTail, b, &BufferRecord::queueNext, &BufferRecord::queuePrevious);
            --s->buffersQueued;
            // Keeps processed from exceeding queued: with 3 queued and 3 processed, removing one
            // leaves 2 and 2. Otherwise alSourceUnqueueBuffers would accept a count larger than
            // the queue.
            if (s->buffersProcessed > s->buffersQueued) s->buffersProcessed = s->buffersQueued;
        }
        if (s->currentBuffer == b) {
            // A source playing from its queue moves on to the next buffer, from its first frame.
            // One whose buffer was attached directly, or was last in the queue, is left with none
            // and stops if it was playing.
            s->currentBuffer = queued ? b->queueNext : nullptr;
            s->samplePosition = 0;
            s->fraction = 0;
            if (!s->currentBuffer && s->state == AL_PLAYING) s->state = AL_STOPPED;
        }
    }
    // Cleared after the loop, as the successor is read from these links inside it.
    b->queueNext = b->queuePrevious = nullptr;
}

}  // namespace

namespace {
std::atomic<int64_t (*)()> g_clockForTests{nullptr};
}  // namespace

void Audio_SetClockForTests(int64_t (*clock)()) {
    g_clockForTests = clock;
}

int64_t Audio_ClockNow() {
    // Loaded once into a local, so the pointer that was tested is the one called even if another
    // thread replaces it in between.
    if (int64_t (*clock)() = g_clockForTests.load(std::memory_order_relaxed)) return clock();
    // Nanoseconds of a steady clock, which does not jump when the system time is changed. Its
    // starting point is unspecified, so just differences between two readings have a meaning.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Allocates room for the data, the rounding and 8 bytes in front of the result, where the address
// from malloc is kept for AudioAlignedFree. The memory comes back zeroed; a size of 0 gives null.
void* AudioAlignedAlloc(size_t size, size_t alignment) {
    if (size == 0) return nullptr;
    // Written as a subtraction so that the sum in the malloc call below cannot wrap round to a
    // small number.
    if (size > SIZE_MAX - alignment - 8) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + alignment + 8));
    if (!block) return nullptr;
    uintptr_t p = reinterpret_cast<uintptr_t>(block) + 8;
    if (alignment != 0) {
        // Rounds up to the next multiple by division, so the alignment need not be a power of two.
        // A block at 4096 with alignment 16 gives p = 4104 and a result of 4112, with the block's
        // address stored at 4104.
        uintptr_t rounded = (p + alignment - 1) / alignment * alignment;
        // Rounding near the top of the address space could wrap to a lower address; the block is
        // then given back and the call fails.
        if (rounded < p) {
            std::free(block);
            return nullptr;
        }
        p = rounded;
    }
    auto* result = reinterpret_cast<unsigned char*>(p);
    // Copied with memcpy because a small alignment may leave this position unaligned for a
    // pointer.
    std::memcpy(result - 8, &block, sizeof(block));
    std::memset(result, 0, size);
    return result;
}

// Takes just pointers returned by AudioAlignedAlloc, as it reads the real block address from the 8
// bytes in front. Null is ignored.
void AudioAlignedFree(void* pointer) {
    if (!pointer) return;
    void* block;
    std::memcpy(&block, static_cast<unsigned char*>(pointer) - 8, sizeof(block));
    std::free(block);
}

// An unknown format gives 0, so a caller that divides by the frame size must rule such formats out
// first, as alBufferData does.
int32_t alFormatChannels(int32_t format) {
    switch (format) {
        case AL_FORMAT_MONO8: case AL_FORMAT_MONO16: case AL_FORMAT_MONO_FLOAT32: case AL_FORMAT_MONO_DOUBLE_EXT:
            return 1;
        case AL_FORMAT_STEREO8: case AL_FORMAT_STEREO16: case AL_FORMAT_STEREO_FLOAT32: case AL_FORMAT_STEREO_DOUBLE_EXT:
            return 2;
        case AL_FORMAT_QUAD8: case AL_FORMAT_QUAD16: case AL_FORMAT_QUAD32:
        case AL_FORMAT_QUAD8_LOKI: case AL_FORMAT_QUAD16_LOKI:
            return 4;
        case AL_FORMAT_51CHN8: case AL_FORMAT_51CHN16: case AL_FORMAT_51CHN32: return 6;
        case AL_FORMAT_61CHN8: case AL_FORMAT_61CHN16: case AL_FORMAT_61CHN32: return 7;
        case AL_FORMAT_71CHN8: case AL_FORMAT_71CHN16: case AL_FORMAT_71CHN32: return 8;
        default: return 0;
    }
}

// Bytes of a single sample in one channel; multiplied by alFormatChannels it gives the size of a
// frame.
int32_t alFormatSampleBytes(int32_t format) {
    switch (format) {
        case AL_FORMAT_MONO8: case AL_FORMAT_STEREO8: case AL_FORMAT_QUAD8: case AL_FORMAT_51CHN8:
        case AL_FORMAT_61CHN8: case AL_FORMAT_71CHN8: case AL_FORMAT_QUAD8_LOKI:
            return 1;
        case AL_FORMAT_MONO16: case AL_FORMAT_STEREO16: case AL_FORMAT_QUAD16: case AL_FORMAT_51CHN16:
        case AL_FORMAT_61CHN16: case AL_FORMAT_71CHN16: case AL_FORMAT_QUAD16_LOKI:
            return 2;
        case AL_FORMAT_QUAD32: case AL_FORMAT_51CHN32: case AL_FORMAT_61CHN32: case AL_FORMAT_71CHN32:
        case AL_FORMAT_MONO_FLOAT32: case AL_FORMAT_STEREO_FLOAT32:
            return 4;
        case AL_FORMAT_MONO_DOUBLE_EXT: case AL_FORMAT_STEREO_DOUBLE_EXT: return 8;
        default: return 0;
    }
}

ALCcontext* alcCreateContext(ALCdevice_struct* device) {
    auto* context = new (std::nothrow) ALCcontext;
    if (context) context->device = device;
    return context;
}

void alcDestroyContext(ALCcontext* context) {
    if (!context) return;
    // The current pointer is cleared before the context is deleted, so that calls made afterwards
    // find no context and do nothing. If another context is current, it stays so.
    if (s_current == context) s_current = nullptr;
    // Records on the free list belong to the context alone.
    for (SourceRecord* s = context->freeSources; s;) {
        // The link is read before the record that holds it is deleted.
        SourceRecord* next = s->next;
        delete s;
        s = next;
    }
    delete context;
}

// Null is accepted and leaves no context current, which turns the source, buffer and listener
// calls into no-ops.
bool alcMakeContextCurrent(ALCcontext* context) {
    s_current = context;
    return true;
}

ALCcontext* alcGetCurrentContext() { return s_current; }
ALCdevice_struct* alcGetContextsDevice(ALCcontext* context) { return context ? context->device : nullptr; }

int32_t alGetError() {
    // Reads and clears in one atomic step, so a code set by another thread in between is not lost.
    return s_error.exchange(AL_NO_ERROR);
}

// Consumes the pending error in order to print it, so the caller must use the returned code; a
// following alGetError will not see it again.
int32_t Audio_ReportALError(const char* label) {
    int32_t code = alGetError();
    if (code != AL_NO_ERROR) {
        if (label) std::printf("OpenAL error: %d (%s)\n", code, label);
        else std::printf("OpenAL error: %d\n", code);
    }
    return code;
}

void AL_SetError(int32_t code) { SetError(s_current, code); }

// Takes no lock itself. The caller must hold the context lock during the search and for as long as
// it uses the record.
SourceRecord* AL_FindSource(ALCcontext* context, uint32_t name) {
    if (!context) return nullptr;
    for (SourceRecord* s = context->sourceHead; s; s = s->next)
        if (s->name == name) return s;
    return nullptr;
}

BufferRecord* AL_FindBuffer(ALCcontext* context, uint32_t name) {
    // Name 0 means no buffer, so it is answered without a search.
    if (!context || name == 0) return nullptr;
    for (BufferRecord* b = context->bufferHead; b; b = b->next)
        if (b->name == name) return b;
    return nullptr;
}

namespace {

// A call on a source or buffer runs under the current context's lock; with no
// context current, or no record of that name, it does nothing at all.
template <class Record, class Action>
void OnRecord(Record* (*find)(ALCcontext*, uint32_t), uint32_t name, Action&& action) {
    // The current context is read once, so the lock, the search and the action all use the same
    // one even if another thread changes it meanwhile.
    ALCcontext* c = s_current;
    if (!c) return;
    Lock lock(c->lock);
    if (Record* record = find(c, name)) action(c, record);
}

// A read from a source or buffer: no destination, or no record of that name,
// is an error rather than a call that does nothing.
template <class Record, class Out, class Action>
void ReadRecord(Record* (*find)(ALCcontext*, uint32_t), uint32_t name, Out* value, Action&& action) {
    ALCcontext* c = s_current;
    if (!c) return;
    Lock lock(c->lock);
    // The destination is checked before the name, so a call wrong in both ways reports
    // AL_INVALID_VALUE. In either case nothing is written through value.
    if (!value) return SetError(c, AL_INVALID_VALUE);
    Record* record = find(c, name);
    if (!record) return SetError(c, AL_INVALID_NAME);
    action(c, record);
}

// Names are handed out in order; a record that cannot be made ends the call
// with the names given so far.
template <class Record, class Make>
void GenerateNamed(int32_t n, uint32_t* names, Record* ALCcontext::*head, Record* ALCcontext::*tail,
                   Make&& make) {
    ALCcontext* c = s_current;
    if (!c || !names) return;
    Lock lock(c->lock);
    for (int32_t i = 0; i < n; ++i) {
        Record* record = make(c);
        // Entries of names past this point keep whatever they held, and no error code is set;
        // records already made stay in the list.
        if (!record) return;
        LinkAtTail(c->*head, c->*tail, record);
        names[i] = record->name;
    }
}

// Deletion takes a list of names; a name with no record is passed over.
template <class Record, class Action>
void ForEachNamed(Record* (*find)(ALCcontext*, uint32_t), int32_t n, const uint32_t* names, Action&& action) {
    ALCcontext* c = s_current;
    if (!c || !names) return;
    Lock lock(c->lock);
    // Each name is looked up just before its action, so a name listed twice has no record the
    // second time and is skipped.
    for (int32_t i = 0; i < n; ++i)
        if (Record* record = find(c, names[i])) action(c, record);
}

}  // namespace

void alGenSources(int32_t n, uint32_t* names) {
    GenerateNamed(n, names, &ALCcontext::sourceHead, &ALCcontext::sourceTail, [](ALCcontext* c) {
        SourceRecord* s = c->freeSources;
        if (s) {
            // The link has to be taken before ResetSource wipes it. A reused record keeps its old
            // name, so the name of a deleted source can be given out again; a new number is drawn
            // just when the free list is empty.
            c->freeSources = s->next;
            ResetSource(s);
        } else {
            s = new (std::nothrow) SourceRecord;
            if (s) s->name = c->nextSourceName++;
        }
        return s;
    });
}

void alDeleteSources(int32_t n, const uint32_t* names) {
    ForEachNamed(AL_FindSource, n, names, [](ALCcontext* c, SourceRecord* s) {
        Unlink(c->sourceHead, c->sourceTail, s);
        s->previous = nullptr;
        // A deleted source is kept for reuse, not freed. AL_FindSource no longer reaches it,
        // because it has left the list that is searched.
        s->next = c->freeSources;
        c->freeSources = s;
    });
}

void alSourcePlay(uint32_t name) {
    OnRecord(AL_FindSource, name, [](ALCcontext* c, SourceRecord* s) {
        // The play position is left alone, so a paused source resumes where it was.
        s->state = AL_PLAYING;
        // Overwrites the source's mask with the context's. A mask meant for one source must be set
        // with alSourceListenerMask after this call, not before.
        s->listenerMask = c->nextPlayListenerMask;
        s->startTime = Mixer_TickTime;
        s->justStarted = 1;
        s->delayedStartFrames = 0;
    });
}

void alSourcePause(uint32_t name) {
    OnRecord(AL_FindSource, name, [](ALCcontext*, SourceRecord* s) { s->state = AL_PAUSED; });
}

void alSourceStop(uint32_t name) {
    OnRecord(AL_FindSource, name, [](ALCcontext*, SourceRecord* s) {
        // Stopping marks the whole queue as processed, which lets alSourceUnqueueBuffers take
        // every buffer back.
        s->buffersProcessed = s->buffersQueued;
        s->state = AL_STOPPED;
    });
}

void alSourceQueueBuffers(uint32_t name, int32_t n, const uint32_t* buffers) {
    if (!buffers) return;
    OnRecord(AL_FindSource, name, [&](ALCcontext* c, SourceRecord* s) {
        for (int32_t i = 0; i < n; ++i) {
            BufferRecord* b = AL_FindBuffer(c, buffers[i]);
            // An unknown name is skipped without an error, and the remaining names are still
            // queued.
            if (!b) continue;
            LinkAtTail(s->queueHead, s->queueTail, b, &BufferRecord::queueNext, &BufferRecord::queuePrevious);
            ++s->buffersQueued;
        }
        // A source that already has a buffer carries on with it; one that has none starts at the
        // head of the queue.
        if (!s->currentBuffer) s->currentBuffer = s->queueHead;
    });
}

void alSourceUnqueueBuffers(uint32_t name, int32_t n, uint32_t* names) {
    OnRecord(AL_FindSource, name, [&](ALCcontext* c, SourceRecord* s) {
        // All or nothing: with 2 processed, asking for 3 sets the error and removes none. A count
        // of 0 is allowed even when names is null.
        if (n > s->buffersProcessed || n < 0 || (n > 0 && !names)) return SetError(c, AL_INVALID_VALUE);
        for (int32_t i = 0; i < n; ++i) {
            BufferRecord* b = s->queueHead;
            if (!b) break;
            names[i] = b->name;
            s->queueHead = b->queueNext;
            // The new head must lose its backward link, which would otherwise lead to a buffer no
            // longer in this queue.
            if (s->queueHead) s->queueHead->queuePrevious = nullptr;
            else s->queueTail = nullptr;
            b->queueNext = b->queuePrevious = nullptr;
            // The source must not go on pointing at a buffer that has left it. The next
            // alSourceQueueBuffers chooses the queue's head again.
            if (s->currentBuffer == b) s->currentBuffer = nullptr;
            --s->buffersQueued;
            --s->buffersProcessed;
        }
    });
}

void alSourcef(uint32_t name, int32_t parameter, float value) {
    OnRecord(AL_FindSource, name, [&](ALCcontext* c, SourceRecord* s) {
        // Sets the error and passes the verdict on, so a rejected value leaves the old setting in
        // place.
        auto check = [&](bool ok) {
            if (!ok) SetError(c, AL_INVALID_VALUE);
            return ok;
        };
        switch (parameter) {
            case AL_CONE_INNER_ANGLE: if (check(InRange(value, 0, 360))) s->coneInnerAngle = value; break;
            case AL_CONE_OUTER_ANGLE: if (check(InRange(value, 0, 360))) s->coneOuterAngle = value; break;
            // A pitch of 0 is accepted but stored as 0.001, so the stored pitch is never zero.
            case AL_PITCH: if (check(AtLeastZero(value))) s->pitch = value < 0.001f ? 0.001f : value; break;
            case AL_GAIN: if (check(AtLeastZero(value))) s->gain = value; break;
            case AL_MIN_GAIN: if (check(InRange(value, 0, 1))) s->minGain = value; break;
            case AL_MAX_GAIN: if (check(InRange(value, 0, 1))) s->maxGain = value; break;
            case AL_REFERENCE_DISTANCE: if (check(AtLeastZero(value))) s->referenceDistance = value; break;
            case AL_ROLLOFF_FACTOR: if (check(AtLeastZero(value))) s->rolloffFactor = value; break;
            case AL_CONE_OUTER_GAIN: if (check(InRange(value, 0, 1))) s->coneOuterGain = value; break;
            case AL_MAX_DISTANCE: if (check(AtLeastZero(value))) s->maxDistance = value; break;
            case AL_DOPPLER_FACTOR: if (check(InRange(value, 0, 1))) s->dopplerFactor = value; break;
            case AL_BYTE_OFFSET: check(AtLeastZero(value)); break;
            case AL_SEC_OFFSET:
            case AL_SAMPLE_OFFSET: {
                if (!check(AtLeastZero(value))) break;
                BufferRecord* b = s->currentBuffer;
                if (!b) break;
                // Computed in double and limited to the buffer's length before the cast, so a huge
                // offset cannot overflow it. At 44100 Hz, 0.5 seconds is frame 22050; in a buffer
                // of 10000 frames it becomes 10000.
                double frames =
                    parameter == AL_SEC_OFFSET ? static_cast<double>(value) * b->frequency : value;
                double limited = std::trunc(frames);
                if (limited > b->length) limited = b->length;
                s->samplePosition = static_cast<uint32_t>(limited);
                break;
            }
            default: SetError(c, AL_INVALID_ENUM); break;
        }
    });
}

void alSource3f(uint32_t name, int32_t parameter, float x, float y, float z) {
    OnRecord(AL_FindSource, name, [&](ALCcontext* c, SourceRecord* s) {
        float* target = nullptr;
        switch (parameter) {
            case AL_POSITION: target = s->position; break;
            case AL_DIRECTION: target = s->direction; break;
            case AL_VELOCITY: target = s->velocity; break;
            // Returns at once, so target is not null when the three values are written below.
            default: SetError(c, AL_INVALID_ENUM); return;
        }
        target[0] = x;
        target[1] = y;
        target[2] = z;
    });
}

void alSourcei(uint32_t name, int32_t parameter, int32_t value) {
    OnRecord(AL_FindSource, name, [&](ALCcontext* c, SourceRecord* s) {
        switch (parameter) {
            case AL_SOURCE_RELATIVE:
            case AL_LOOPING:
                // Just 0 and 1 are taken here; any other number is an error and is not read as
                // true.
                if (value != 0 && value != 1) return SetError(c, AL_INVALID_VALUE);
                (parameter == AL_LOOPING ? s->looping : s->relative) = static_cast<uint8_t>(value);
                return;
            case AL_BUFFER:
                // A buffer can be changed while the source is stopped or has not yet played. When
                // playing or paused the call fails and the old buffer stays.
                if (s->state != AL_STOPPED && s->state != AL_INITIAL) return SetError(c, AL_INVALID_VALUE);
                if (value != 0) {
                    // A name with no record leaves the source without a buffer, as 0 does, and
                    // sets no error.
                    s->currentBuffer = AL_FindBuffer(c, static_cast<uint32_t>(value));
                    if (!s->currentBuffer) s->buffersProcessed = 0;
                } else {
                    s->currentBuffer = nullptr;
                    s->buffersProcessed = 0;
                }
                // The old position belonged to the previous buffer and may lie beyond the end of
                // the new one.
                s->samplePosition = 0;
                return;
            case AL_DISTANCE_MODEL: s->distanceModel = value; return;
            case AL_SOURCE_NONSPATIAL: s->nonSpatial = value != 0; return;
            default: SetError(c, AL_INVALID_ENUM); return;
        }
    });
}

void alGetSourcef(uint32_t name, int32_t parameter, float* value) {
    ReadRecord(AL_FindSource, name, value, [&](ALCcontext* c, SourceRecord* s) {
        float v;
        if (ReadFloat(s, parameter, false, &v)) *value = v;
        else SetError(c, AL_INVALID_ENUM);
    });
}

void alGetSourcei(uint32_t name, int32_t parameter, int32_t* value) {
    ReadRecord(AL_FindSource, name, value, [&](ALCcontext* c, SourceRecord* s) {
        switch (parameter) {
            case AL_SOURCE_RELATIVE: *value = s->relative; return;
            case AL_LOOPING: *value = s->looping; return;
            // Tells just whether a buffer is attached, as 1 or 0; it does not give the buffer's
            // name.
            case AL_BUFFER: *value = s->currentBuffer ? 1 : 0; return;
            case AL_SOURCE_STATE: *value = s->state; return;
            case AL_BUFFERS_QUEUED: *value = s->buffersQueued; return;
            case AL_BUFFERS_PROCESSED: *value = s->buffersProcessed; return;
            case AL_SOURCE_TYPE: *value = s->sourceType; return;
            case AL_DISTANCE_MODEL: *value = s->distanceModel; return;
            default: break;
        }
        // What the switch did not answer is tried as a float property. A cone angle of 359.9 reads
        // as 359, while AL_GAIN has no integer reading and ends as an error.
        float v;
        if (ReadFloat(s, parameter, true, &v)) {
            // Truncated toward zero; the largest float must not overflow the cast.
            double t = std::trunc(static_cast<double>(v));
            *value = t >= 2147483647.0 ? INT32_MAX : t <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(t);
        } else {
            SetError(c, AL_INVALID_ENUM);
        }
    });
}

void alGenBuffers(int32_t n, uint32_t* names) {
    GenerateNamed(n, names, &ALCcontext::bufferHead, &ALCcontext::bufferTail, [](ALCcontext* c) {
        auto* b = new (std::nothrow) BufferRecord;
        // Buffer names come from a counter and, unlike source names, are not taken from a free
        // list.
        if (b) b->name = c->nextBufferName++;
        return b;
    });
}

void alDeleteBuffers(int32_t n, const uint32_t* names) {
    ForEachNamed(AL_FindBuffer, n, names, [](ALCcontext* c, BufferRecord* b) {
        Unlink(c->bufferHead, c->bufferTail, b);
        // The sources let go before the data and the record are freed; until then their queues and
        // current buffers may still point here. The context lock, held for the whole call, covers
        // these steps.
        DetachBuffer(c, b);
        // The samples are freed just when alBufferAdoptData has set this flag; otherwise they
        // remain the caller's.
        if (b->flags & 1u) AudioAlignedFree(const_cast<void*>(b->data));
        delete[] b->text;
        delete b;
    });
}

void alBufferData(uint32_t name, int32_t format, const void* data, int32_t size, int32_t frequency) {
    ALCcontext* c = s_current;
    if (!c) return;
    Lock lock(c->lock);
    BufferRecord* b = AL_FindBuffer(c, name);
    if (!b || size <= 0) return SetError(c, AL_INVALID_VALUE);
    // Just mono and stereo formats are accepted, although the helpers above also know the sizes of
    // wider ones. This also ensures that the frame size below is not zero.
    switch (format) {
        case AL_FORMAT_MONO8: case AL_FORMAT_MONO16: case AL_FORMAT_STEREO8: case AL_FORMAT_STEREO16:
        case AL_FORMAT_MONO_FLOAT32: case AL_FORMAT_STEREO_FLOAT32:
        case AL_FORMAT_MONO_DOUBLE_EXT: case AL_FORMAT_STEREO_DOUBLE_EXT:
            break;
        default: return SetError(c, AL_INVALID_ENUM);
    }
    int32_t frameSize = alFormatSampleBytes(format) * alFormatChannels(format);
    // Data must hold whole frames. 16-bit stereo has 2 * 2 = 4 bytes a frame, so 4000 bytes pass
    // as 1000 frames, while 10 bytes leave a remainder of 2 and are refused.
    if (size % frameSize != 0) return SetError(c, AL_INVALID_VALUE);
    // Keeps the pointer and copies no samples, so the memory must remain valid while the buffer
    // uses it. The checks above come first, so a refused call leaves the buffer unchanged.
    b->data = data;
    b->size = size;
    b->format = format;
    b->frequency = frequency;
    b->frameSize = frameSize;
    // Length and loop points count frames, not bytes. New data resets the loop to the whole
    // buffer, so loop points have to be set after this call.
    b->length = b->loopEnd = static_cast<uint32_t>(size / frameSize);
    b->loopStart = 0;
}

void alGetBufferi(uint32_t name, int32_t parameter, int32_t* value) {
    ReadRecord(AL_FindBuffer, name, value, [&](ALCcontext* c, BufferRecord* b) {
        switch (parameter) {
            case AL_FREQUENCY: *value = b->frequency; return;
            // For a 16-bit format this is 8 * 2 = 16, the bits of one sample whatever the number
            // of channels.
            case AL_BITS: *value = 8 * alFormatSampleBytes(b->format); return;
            case AL_CHANNELS: *value = alFormatChannels(b->format); return;
            case AL_SIZE: *value = b->size; return;
            default: SetError(c, AL_INVALID_ENUM); return;
        }
    });
}

bool alIsBuffer(uint32_t name) {
    ALCcontext* c = s_current;
    if (!c) return false;
    Lock lock(c->lock);
    return AL_FindBuffer(c, name) != nullptr;
}

void alListener3f(int32_t parameter, float x, float y, float z) {
    ALCcontext* c = s_current;
    if (!c) return;
    Lock lock(c->lock);
    float* target;
    switch (parameter) {
        case AL_POSITION: target = c->listenerPosition; break;
        case AL_VELOCITY: target = c->listenerVelocity; break;
        // Sets the error and leaves before target, which has no value yet on this path, could be
        // used.
        default: return SetError(c, AL_INVALID_ENUM);
    }
    target[0] = x;
    target[1] = y;
    target[2] = z;
}

void alListenerf(int32_t parameter, float value) {
    ALCcontext* c = s_current;
    if (!c) return;
    Lock lock(c->lock);
    if (parameter != AL_GAIN) return SetError(c, AL_INVALID_ENUM);
    if (!AtLeastZero(value)) return SetError(c, AL_INVALID_VALUE);
    c->listenerGain = value;
}

void alListenerfv(int32_t parameter, const float* values) {
    ALCcontext* c = s_current;
    if (!c) return;
    Lock lock(c->lock);
    if (!values) return SetError(c, AL_INVALID_VALUE);
    switch (parameter) {
        case AL_POSITION:
        // These calls take the context lock again while it is held here, which works because the
        // mutex is recursive. Position and velocity read three floats, gain one and orientation
        // six.
        case AL_VELOCITY: alListener3f(parameter, values[0], values[1], values[2]); return;
        case AL_GAIN: alListenerf(AL_GAIN, values[0]); return;
        case AL_ORIENTATION:
            for (int i = 0; i < 3; ++i) {
                c->listenerAt[i] = values[i];
                // The six values are the forward direction followed by the up direction, so up
                // starts at index 3.
                c->listenerUp[i] = values[3 + i];
            }
            return;
        default: SetError(c, AL_INVALID_ENUM); return;
    }
}

void alDistanceModel(int32_t model) {
    ALCcontext* c = s_current;
    if (!c) return;
    Lock lock(c->lock);
    // Accepts AL_NONE or any value between the two named models, both included, so it relies on
    // those constants being numbered without foreign values between them.
    if (model != AL_NONE && (model < AL_INVERSE_DISTANCE || model > AL_EXPONENT_DISTANCE_SCALED))
        return SetError(c, AL_INVALID_VALUE);
    c->distanceModel = model;
}

void alNextPlayListenerMask(uint32_t mask) {
    ALCcontext* c = s_current;
    if (!c) return;
    Lock lock(c->lock);
    // Stays in force for every later alSourcePlay until it is changed; sources already playing
    // keep their mask.
    c->nextPlayListenerMask = mask;
}

void alSourceListenerMask(uint32_t source, uint32_t mask) {
    OnRecord(AL_FindSource, source, [&](ALCcontext*, SourceRecord* s) { s->listenerMask = mask; });
}

void alSourceBus(uint32_t source, MixerBus* bus) {
    OnRecord(AL_FindSource, source, [&](ALCcontext*, SourceRecord* s) { s->bus = bus; });
}

void alSourceLoopPoint(uint32_t source, int32_t parameter, double seconds) {
    OnRecord(AL_FindSource, source, [&](ALCcontext* c, SourceRecord* s) {
        if (parameter != AL_SOURCE_LOOP_START && parameter != AL_SOURCE_LOOP_END)
            return SetError(c, AL_INVALID_ENUM);
        // The loop points are stored in the buffer, not the source, so changing them affects every
        // source that plays this buffer. Without a current buffer the call does nothing.
        BufferRecord* b = s->currentBuffer;
        if (!b) return;
        // A negative, huge or NaN time must not turn into an undefined conversion.
        double t = std::trunc(static_cast<double>(b->frequency) * seconds);
        uint32_t f = !(t > 0) ? 0u : t >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(t);
        if (parameter == AL_SOURCE_LOOP_START) {
            // The start must lie before the end. With loopEnd at 1000, a start of 1 second at
            // 48000 Hz becomes 999. As the limit depends on the present end, a caller that moves
            // both points later should set the end first.
            int64_t limit = static_cast<int64_t>(b->loopEnd != 0 ? b->loopEnd : b->length) - 1;
            // An empty buffer would give -1, which must not become a huge unsigned start.
            if (limit < 0) limit = 0;
            b->loopStart = static_cast<uint32_t>(f < limit ? f : limit);
        } else {
            // An end of 0, which also covers negative and NaN times, means the end of the buffer.
            uint32_t a = f != 0 ? f : b->length;
            // Added in 64 bits so that the largest start cannot wrap to 0. With start 500 and
            // length 1000, an end of 200 is raised to 501 and one of 5000 is lowered to 1000, so
            // the loop keeps at least one frame.
            uint64_t afterStart = static_cast<uint64_t>(b->loopStart) + 1;
            uint32_t lower = static_cast<uint32_t>(afterStart < b->length ? afterStart : b->length);
            uint32_t raised = a > lower ? a : lower;
            b->loopEnd = raised < b->length ? raised : b->length;
        }
    });
}

void alBufferName(uint32_t buffer, const char* text) {
    OnRecord(AL_FindBuffer, buffer, [&](ALCcontext*, BufferRecord* b) {
        delete[] b->text;
        b->text = nullptr;
        if (text) {
            size_t n = std::strlen(text);
            // The buffer owns this copy, terminator included, and alDeleteBuffers frees it; the
            // caller may discard its text after the call. Null just removes the old name.
            b->text = new char[n + 1];
            std::memcpy(b->text, text, n + 1);
        }
    });
}

bool AL_GetSourceRows(std::vector<ALSourceRow>& rows) {
    // Cleared before the context test, so a false return leaves no rows from an earlier call.
    rows.clear();
    ALCcontext* context = s_current;
    if (!context) return false;
    // Held for the whole walk, so the rows describe one moment and no record is deleted while it
    // is being read.
    std::lock_guard<std::recursive_mutex> guard(context->lock);
    for (const SourceRecord* s = context->sourceHead; s; s = s->next) {
        ALSourceRow row;
        row.source = int32_t(s->name);
        const BufferRecord* b = s->currentBuffer;
        row.buffer = b ? int32_t(b->name) : -1;
        row.bufferText = b && b->text ? b->text : "none";
        row.buffersProcessed = s->buffersProcessed;
        row.buffersQueued = s->buffersQueued;
        // Scales the gain to an integer with 65535 for 1.0 and drops the fraction: 0.5 gives
        // 32767.
        row.gain = int32_t(s->appliedGain * 65535.0f);
        row.position = int32_t(s->samplePosition);
        // The share of the buffer already played. The length test avoids dividing by zero for a
        // buffer that has no data yet.
        row.fraction = b && b->length ? float(s->samplePosition) / float(b->length) : 0.0f;
        switch (s->state) {
            case AL_PLAYING: row.state = 1; break;
            case AL_PAUSED: row.state = 2; break;
            case AL_STOPPED: row.state = 3; break;
            default: row.state = 0; break;
        }
        rows.push_back(std::move(row));
    }
    return true;
}

void alBufferAdoptData(uint32_t buffer) {
    // Hands the samples to the buffer: from now on alDeleteBuffers frees them with
    // AudioAlignedFree, so they must have come from AudioAlignedAlloc and the caller must not free
    // them.
    OnRecord(AL_FindBuffer, buffer, [](ALCcontext*, BufferRecord* b) { b->flags |= 1u; });
}
