// The software mixer: one block per call from the device thread, then the
// advance of every playing source by the same frames.
#include "runtime/audio/mixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "runtime/audio/al.h"
#include "runtime/audio/audio_device.h"
#include "runtime/audio/mixer_bus.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// Turns the playing sources of the current context into one block of device output.
// Mixer_MixDevice lists the sources the device may hear, reads each one resampled into the graph's
// scratch buffer and adds it, gain-ramped, into the buffer of its bus. The bus graph then folds
// the buses into that same scratch buffer, which is converted to the device's sample format.
// Reading leaves a source's position alone: Mixer_AdvanceSources moves it afterwards, walks loops
// and queued buffers and reports the sources that ended. Without the advance, the next block would
// read the same frames again.
MixedBlockLog g_MixedBlockLog = {nullptr, 0, 0, 0};

namespace {

MixerEndedSourcesHandler s_endedHandler = nullptr;
std::atomic<MixerOutputObserver> s_outputObserver{nullptr};

// One whole frame is 1 << 14 = 16384 in positions and steps, and a stored fraction stays below
// that.
constexpr uint32_t kFracBits = 14;
constexpr uint32_t kFracMask = (1u << kFracBits) - 1;

void LogBlock(void* output, int32_t frames, int32_t channels, int32_t bytes) {
    MixedBlockLog& log = g_MixedBlockLog;
    if (log.count == log.capacity) {
        // Capacity grows by half, but starts at 2 because 0 * 3 / 2 would stay 0: it runs 0, 2, 3,
        // 4, 6, 9. When realloc fails, the old records stay in place and only this block goes
        // unlogged.
        int32_t grown = std::max(2, log.capacity * 3 / 2);
        auto* records = static_cast<MixedBlock*>(std::realloc(log.records, sizeof(MixedBlock) * grown));
        if (!records) return;
        log.records = records;
        log.capacity = grown;
    }
    log.records[log.count++] = {output, frames, channels, bytes};
    log.highest = std::max(log.highest, log.count);
}

// A position while reading: the buffer and the frame within it.
struct Cursor {
    const BufferRecord* buffer;
    uint32_t frame;
};

// Unsigned 8-bit samples have their silence at 128, so 0 becomes -1.0, 128 becomes 0.0 and 255
// becomes 0.992.
float Sample8(const unsigned char* p) { return (static_cast<int>(*p) - 128) * (1.0f / 128.0f); }
float Sample16(const unsigned char* p) {
    int16_t s;
    // Copied rather than read through a cast pointer, so the sample data needs no particular
    // alignment.
    std::memcpy(&s, p, 2);
    return s * (1.0f / 32768.0f);
}
float SampleFloat(const unsigned char* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// Finds a sample by the buffer's own frame stride: with a frameSize of 4 and 2-byte samples,
// channel 1 of frame 10 is read at byte 42.
template <float (*Read)(const unsigned char*)>
float SampleAt(Cursor c, int32_t channel, int32_t bytes) {
    auto* base = static_cast<const unsigned char*>(c.buffer->data);
    return Read(base + static_cast<size_t>(c.frame) * c.buffer->frameSize + static_cast<size_t>(channel) * bytes);
}

// An empty loop region counts as no loop. StepPosition and Mixer_AdvanceSources rely on this, as
// both take a remainder by the region's length.
bool Loops(const SourceRecord* s, const BufferRecord* b) { return s->looping && b->loopEnd > b->loopStart; }

// The frame after cur, with the loop wrap and the move into the next queued
// buffer; cur itself when the data ends.
Cursor NextFrame(const SourceRecord* s, Cursor cur) {
    const BufferRecord* b = cur.buffer;
    uint32_t next = cur.frame + 1;
    // Only a position still before loopEnd wraps; one already past it plays on to the end of the
    // buffer. With a loop from 100 to 200, the frame after 199 is 100.
    if (Loops(s, b) && cur.frame < b->loopEnd && next >= b->loopEnd) return {b, next - (b->loopEnd - b->loopStart)};
    if (next < b->length) return {b, next};
    const BufferRecord* q = b->queueNext;
    uint32_t over = next - b->length;
    if (q && q->data && over < q->length) return {q, over};
    // At the very end the last frame is interpolated with itself, so it is held rather than faded
    // or read past.
    return cur;
}

// Moves cur by the step; false when the data has ended.
bool StepPosition(const SourceRecord* s, Cursor& cur, Cursor& next, uint32_t& f, uint32_t step) {
    // Whole frames move out of the fraction into the position. With f at 16000 and a step of 15052
    // the sum is 31052: one frame forward, 14668 left over.
    f += step;
    const uint32_t advance = f >> kFracBits;
    f &= kFracMask;
    const BufferRecord* b = cur.buffer;
    const uint64_t old = cur.frame;
    uint64_t pos = old + advance;
    if (Loops(s, b) && old < b->loopEnd && pos >= b->loopEnd) {
        // The remainder covers steps longer than the loop itself. In a loop from 100 to 200, frame
        // 198 plus 5 gives 203, which lands on 103.
        pos = (pos - b->loopEnd) % (b->loopEnd - b->loopStart) + b->loopStart;
    } else {
        // A large step may pass over several short queued buffers, so each length is taken off in
        // turn.
        while (pos >= b->length) {
            const BufferRecord* q = b->queueNext;
            if (!q || !q->data) return false;
            pos -= b->length;
            b = q;
        }
    }
    cur = {b, static_cast<uint32_t>(pos)};
    next = NextFrame(s, cur);
    return true;
}

// Reads up to n frames of the source's channel count into dst; returns how
// many it wrote. Works on copies: the source only moves in the advance.
template <float (*Read)(const unsigned char*), int32_t Channels, int32_t Bytes>
int32_t ReadFrames(float* dst, int32_t n, const BufferRecord* buffer, const SourceRecord* source, uint32_t step) {
    Cursor cur{buffer, source->samplePosition};
    // A position set at or past the end (an offset lowered to the length)
    // continues in the next queued buffer or has nothing to read.
    while (cur.frame >= cur.buffer->length) {
        const BufferRecord* q = cur.buffer->queueNext;
        if (!q || !q->data) return 0;
        cur = {q, cur.frame - cur.buffer->length};
    }
    Cursor next = NextFrame(source, cur);
    uint32_t f = source->fraction;
    for (int32_t i = 0; i < n; ++i) {
        // The fraction is the weight of the next frame: f = 4096 gives t = 0.25, so three quarters
        // of cur and one quarter of next.
        const float t = static_cast<float>(f) / 16384.0f;
        for (int32_t c = 0; c < Channels; ++c)
            dst[i * Channels + c] =
                (1.0f - t) * SampleAt<Read>(cur, c, Bytes) + t * SampleAt<Read>(next, c, Bytes);
        // Frame i was written before the step ran out of data, hence i + 1.
        if (!StepPosition(source, cur, next, f, step)) return i + 1;
    }
    return n;
}

using Reader = int32_t (*)(float*, int32_t, const BufferRecord*, const SourceRecord*, uint32_t);

Reader ReaderFor(int32_t channels, int32_t bytes) {
    if (channels == 1 && bytes == 1) return ReadFrames<Sample8, 1, 1>;            // Mixer_ReadMono8
    if (channels == 1 && bytes == 2) return ReadFrames<Sample16, 1, 2>;           // Mixer_ReadMono16
    if (channels == 1 && bytes == 4) return ReadFrames<SampleFloat, 1, 4>;        // Mixer_ReadMonoFloat
    if (channels == 2 && bytes == 1) return ReadFrames<Sample8, 2, 1>;            // Mixer_ReadStereo8
    if (channels == 2 && bytes == 2) return ReadFrames<Sample16, 2, 2>;           // Mixer_ReadStereo16
    if (channels == 2 && bytes == 4) return ReadFrames<SampleFloat, 2, 4>;        // Mixer_ReadStereoFloat
    return nullptr;
}

}  // namespace

// The swap does not wait for a block in progress, so the previous observer may still be running on
// the device thread when this returns.
MixerOutputObserver Mixer_SetOutputObserver(MixerOutputObserver observer) {
    return s_outputObserver.exchange(observer, std::memory_order_acq_rel);
}

MixerEndedSourcesHandler Mixer_SetEndedSourcesHandler(MixerEndedSourcesHandler handler) {
    return std::exchange(s_endedHandler, handler);
}

int32_t Mixer_SourceStep(const SourceRecord* source, const BufferRecord* buffer, const ALCdevice_struct* device) {
    // A source that was never mixed (its mask shuts it out) has no pitch
    // factor yet; it advances as if it had no Doppler shift.
    const double factor = source->appliedPitchFactor > 0 ? source->appliedPitchFactor : 1.0;
    if (!buffer || device->frequency <= 0) return 0;
    // A 44100 Hz buffer on a 48000 Hz device at pitch 1 gives 0.91875 * 16384 = 15052.8, cut to
    // 15052.
    const double step = std::trunc(factor * source->pitch * buffer->frequency / device->frequency * 16384.0);
    // Written as a negated test so that NaN ends here too, along with zero and negative steps. A
    // step of 0 holds the source on its current frame.
    if (!(step > 0)) return 0;
    return step >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(step);
}

// Adds e frames of src into dst from frame offset on, one pair of source and output channel at a
// time. The gain moves in a line from previous to target over c frames; c = 0 means no ramp, and
// previous is used throughout. It only ever adds, so sources sharing a bus sum up.
void Mixer_MixChannels(const ALCdevice_struct* device, int32_t a, const float* src, int32_t b, float* dst,
                       const float* previous, const float* target, int32_t c, int32_t offset, int32_t e) {
    for (int32_t j = 0; j < a; ++j) {
        for (int32_t k = 0; k < b && k < 9; ++k) {
            const float w = Mixer_ChannelWeight(device, a, b, j, k);
            const float g0 = w * previous[k];
            const float g1 = w * target[k];
            const float s = c > 0 ? (g1 - g0) / static_cast<float>(c) : 0.0f;
            int32_t from = 0;
            float constant = g0;
            if (std::fabs(s) > 1.1920929e-7f) {
                // e falls short of c when the source ran out of data, and the ramp is then cut off
                // partway. From 0 to 1 over 512 frames, frame i gets i / 512; the target itself is
                // first reached by the next block.
                const int32_t r = std::min(c, e);
                for (int32_t i = 0; i < r; ++i)
                    dst[(offset + i) * b + k] += (g0 + static_cast<float>(i) * s) * src[i * a + j];
                constant = r == c ? g1 : g0 + static_cast<float>(r) * s;
                from = r;
            }
            // A steady gain this small is left out, which spares the loop for output channels a
            // source barely reaches.
            if (std::fabs(constant) <= 0.001f) continue;
            for (int32_t i = from; i < e; ++i) dst[(offset + i) * b + k] += constant * src[i * a + j];
        }
    }
}

namespace {

// Effect tails (reverb combs, filter memories, delay feedback) decay towards
// zero through the subnormal range, where every operation costs many times a
// normal one: a bus going quiet would load the device thread most. Within a
// block subnormals count as zero; the thread's own mode is put back after.
class FlushSubnormals {
public:
#if defined(__SSE__)
    FlushSubnormals() : m_saved(_mm_getcsr()) { _mm_setcsr(m_saved | 0x8040); }  // flush to zero, denormals are zero
    ~FlushSubnormals() { _mm_setcsr(m_saved); }

private:
    unsigned int m_saved;
#endif
};

}  // namespace

void Mixer_MixDevice(ALCdevice_struct* device, void* output, int32_t frames) {
    // Declared first so that it is destroyed last: the thread's mode comes back on the early
    // returns as well.
    FlushSubnormals flush;
    ALCcontext* context = alcGetCurrentContext();
    MixerBusGraph* graph = g_MixerBusGraph;
    if (!context || !graph || !graph->master || !output || frames <= 0) return;

    // Both locks are held until the function returns, so the effects and the output observer run
    // under them. An observer must not wait for a thread that needs either one.
    std::lock_guard<std::recursive_mutex> graphLock(graph->lock);
    std::lock_guard<std::recursive_mutex> contextLock(context->lock);

    const int32_t outChannels = alFormatChannels(device->format);
    const int32_t outBytes = alFormatSampleBytes(device->format);

    // Collected in active-list order; the list is small and lives per block.
    thread_local std::vector<SourceRecord*> playing;
    playing.clear();
    int32_t widest = 0;
    for (SourceRecord* s = context->sourceHead; s; s = s->next) {
        if (s->state != AL_PLAYING || !s->currentBuffer || !(s->listenerMask & device->listenerMask)) continue;
        playing.push_back(s);
        // The scratch buffer is sized once for the widest source, so that any reader's output fits
        // without resizing between sources.
        widest = std::max(widest, alFormatChannels(s->currentBuffer->format));
    }
    MixerBusGraph_Prepare(widest, outChannels, frames);

    for (SourceRecord* s : playing) {
        BufferRecord* buffer = s->currentBuffer;
        // A null bus means the master; MixerBusGraph_DeleteBus leaves sources in that state.
        if (!s->bus) s->bus = graph->master.get();
        MixerBus* bus = s->bus;

        int32_t start = 0, n = frames;
        s->delayedStartFrames = 0;
        if (s->samplePosition == 0 && Mixer_LastMixTime > 0) {
            const double d = std::trunc(static_cast<double>(s->startTime - Mixer_LastMixTime) / 1e9 *
                                        buffer->frequency);
            if (d > 0 && d < frames) {
                start = static_cast<int32_t>(d);
                n = frames - start;
                // Tells the advance how many frames were really read. A source starting at frame
                // 750 of a 1024-frame block reads 274, and must then move by 274 frames' worth of
                // steps, not 1024.
                s->delayedStartFrames = n;
            }
        }

        bool ramp = true;
        // A new source has no previous block to ramp from. Its applied gains are set to the
        // current ones, so that it starts at full level instead of sliding over from stale values.
        if (s->justStarted) {
            s->appliedGain = s->gain;
            GainRecord applied;
            Mixer_CalcSourceGains(s, context, device, s->gain, &applied);
            std::memcpy(s->appliedGains, applied.gains, sizeof(applied.gains));
            s->appliedPitchFactor = applied.pitchFactor;
            s->justStarted = 0;
            ramp = false;
        }
        GainRecord target;
        Mixer_CalcSourceGains(s, context, device, s->gain, &target);

        const int32_t channels = alFormatChannels(buffer->format);
        const int32_t bytes = alFormatSampleBytes(buffer->format);
        Reader reader = buffer->data ? ReaderFor(channels, bytes) : nullptr;
        if (!reader) {
            if (buffer->data) std::printf("no mixing function for %d source channels %d source bytes\n", channels, bytes);
            continue;
        }
        // Must be stored before the step is computed, since Mixer_SourceStep reads it; the advance
        // later reads the same stored factor.
        s->appliedPitchFactor = target.pitchFactor;
        const auto step = static_cast<uint32_t>(Mixer_SourceStep(s, buffer, device));
        // Each reader overwrites scratch from the start, and frames beyond produced may still hold
        // the previous source. That is why the mix below stops at min(n, produced).
        const int32_t produced = reader(graph->scratch.data, n, buffer, s, step);
        if (bus->buffer.data)
            Mixer_MixChannels(device, channels, graph->scratch.data, outChannels, bus->buffer.data, s->appliedGains,
                              target.gains, ramp ? n : 0, start, std::min(n, produced));
        std::memcpy(s->appliedGains, target.gains, sizeof(target.gains));
        s->appliedGain = s->gain;
    }

    // The sources are done with scratch, so it now becomes the output block. It has to be cleared
    // because the bus graph adds into it, and its data pointer is read only afterwards because
    // resizing may move it.
    graph->scratch.ResizeAndClear(outChannels, frames);
    MixerBusGraph_Process(graph->scratch.data, outChannels, frames);

    const float* mixed = graph->scratch.data;
    const int32_t total = outChannels * frames;
    // Loaded once into a local, so a swap between the test and the call cannot turn it null.
    if (MixerOutputObserver observer = s_outputObserver.load(std::memory_order_acquire); observer && mixed)
        observer(mixed, outChannels, frames);
    if (mixed && outBytes == 2) {
        auto* out = static_cast<int16_t*>(output);
        for (int32_t i = 0; i < total; ++i) {
            // Full scale does not fit on the positive side: 1.0 would give 32768 and is held at
            // 32767, while -1.0 gives exactly -32768. The float path copies values as they are,
            // even beyond 1.0.
            const float v = std::clamp(mixed[i] * 32768.0f, -32768.0f, 32767.0f);
            out[i] = static_cast<int16_t>(std::trunc(v));
        }
    } else if (mixed && outBytes == 4) {
        std::memcpy(output, mixed, sizeof(float) * static_cast<size_t>(total));
    }
    LogBlock(output, frames, outChannels, outBytes);
    // The next block measures delayed starts from this time.
    Mixer_LastMixTime = Audio_ClockNow();
}

void Mixer_AdvanceSources(ALCdevice_struct* device, int32_t frames) {
    ALCcontext* context = alcGetCurrentContext();
    thread_local std::vector<uint32_t> ended;
    ended.clear();
    if (context) {
        std::lock_guard<std::recursive_mutex> lock(context->lock);
        for (SourceRecord* s = context->sourceHead; s; s = s->next) {
            if (s->state != AL_PLAYING || !s->currentBuffer) continue;
            const uint32_t m = s->delayedStartFrames > 0 ? static_cast<uint32_t>(s->delayedStartFrames)
                                                         : static_cast<uint32_t>(frames);
            const uint32_t step = static_cast<uint32_t>(Mixer_SourceStep(s, s->currentBuffer, device));
            // Moves in one go as far as the reader's single steps do. With 512 frames, a step of
            // 15052 and a fraction of 100 the sum is 7706724: 470 frames, and 6244 as the new
            // fraction.
            const uint32_t d = m * step + s->fraction;
            const uint32_t a = d >> kFracBits;
            uint64_t position = static_cast<uint64_t>(s->samplePosition) + a;
            s->fraction = d & kFracMask;
            for (;;) {
                BufferRecord* b = s->currentBuffer;
                // Where the move began, relative to the buffer now looked at. It is signed because
                // it goes negative once a queued buffer was passed: at length 1000, position 1003
                // after a move of 10 becomes 3 in the next buffer, with before at -7.
                const int64_t before = static_cast<int64_t>(position) - a;
                if (Loops(s, b) && position >= b->loopEnd && before < static_cast<int64_t>(b->loopEnd)) {
                    position = (position - b->loopEnd) % (b->loopEnd - b->loopStart) + b->loopStart;
                    continue;
                }
                if (position < b->length) break;
                if (s->queueHead) {
                    position -= b->length;
                    // After the last queued buffer this becomes null, and the source falls through
                    // to its end. That last buffer still counts as processed.
                    s->currentBuffer = b->queueNext;
                    ++s->buffersProcessed;
                    if (s->currentBuffer) continue;
                }
                s->state = AL_STOPPED;
                position = 0;
                ended.push_back(s->name);
                break;
            }
            s->samplePosition = static_cast<uint32_t>(position);
        }
    }
    g_MixedBlockLog.count = 0;
    // Called after the context lock is released. The names live in a per-thread list that the next
    // advance clears, so the handler must copy what it wants to keep.
    if (!ended.empty() && s_endedHandler) s_endedHandler(ended.data(), static_cast<int32_t>(ended.size()));
}
