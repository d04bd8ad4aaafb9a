// Ogg channels and their streaming threads.
//
// What each side may touch: a channel's request fields (flags, requested
// sound, offset, loop points, mask), its active flag, its loop window and its
// position maps are guarded by its thread's recursive mutex; the decoder, the
// decode blocks and the channel's state belong to the thread alone (state is
// atomic because the main thread's loop switch moves it between 3 and 4).
// Decoding runs without the mutex; AL calls take the AL context's own lock.
// The thread holds no lock the mixer needs for longer than one AL call.
#include "runtime/audio/audio_ogg_channels.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "runtime/audio/al.h"
#include "runtime/audio/audio_ogg_internal.h"
#include "runtime/audio/audio_sound_data.h"
#include "runtime/audio/audio_voices.h"

namespace {

// Source i belongs to thread i % 4 and is that thread's channel i / 4, so source 6 is channel 1 of
// thread 2.
constexpr int32_t kThreadCount = 4;
// Holds 4096 stereo or 8192 mono frames of 16-bit samples. A stereo block at 44100 Hz lasts about
// 93 ms, nearly six steps of 16 ms.
constexpr int32_t kBlockBytes = 16384;
constexpr int64_t kStepNanoseconds = 16000000;

// Bits left for the thread's next pass. A play can carry kLoop, kPauseMark and kSeek with it,
// while Step acts on kStop when it stands alone.
enum RequestFlag : uint8_t {
    kPlay = 1,
    kLoop = 2,
    kPauseMark = 4,
    kStop = 8,
    kSeek = 0x10,
};

// A play goes through Opening and Opened to Playing or Looping. Draining means the decoder gave
// nothing more and the source is playing out what is still queued; StopChannel brings the channel
// back to Idle.
enum class ChannelState : uint32_t { Idle = 0, Opening = 1, Opened = 2, Playing = 3, Looping = 4, Draining = 5 };

// Ties a place in a buffer to a place in the stream. A buffer that crosses a loop jump needs more
// than one: a block that starts at sample 44000 and jumps to 22050 after 100 frames has the marks
// {0, 44000} and {100, 22050}.
struct SPositionMark {
    int64_t frame;   // offset inside the buffer
    int64_t sample;  // stream sample at that offset
};

struct SOggChannel {
    // Thread side.
    OggVorbis_File decoder{};
    bool decoderOpen = false;
    // The open decoder keeps a pointer to this, so it lives in the channel and not in OpenDecoder.
    AudioOggMemorySource memory{nullptr, 0};
    uint8_t* decodeMemory = nullptr;
    uint8_t* blocks[2] = {nullptr, nullptr};
    int32_t blockIndex = 0;
    uint32_t buffers[2] = {0, 0};
    uint32_t source = 0;
    SAudioSound* sound = nullptr;
    std::atomic<ChannelState> state{ChannelState::Idle};
    int32_t startOffsetMs = 0;
    int64_t decodedPosition = 0;
    int32_t channels = 0;

    // Guarded by the thread's mutex.
    int32_t rate = 0;
    int64_t totalSamples = 0;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;  // 0: none, meaning the total
    // One list of marks for each filled buffer, oldest first, kept in step with the source's
    // queue.
    std::deque<std::vector<SPositionMark>> maps;
    // True from the moment a play is requested until the thread ends it; OggAudio_Update retires
    // the voice once it is false.
    bool active = false;
    uint8_t requestFlags = 0;
    SAudioSound* requestedSound = nullptr;
    float requestedOffset = 0.0f;
    double requestedLoopStart = 0.0, requestedLoopEnd = 0.0;
    uint32_t listenerMask = 1;
    int32_t buffersPlayed = 0;

    bool Looping() const { return state.load() == ChannelState::Looping; }

    // Loop window from seconds; nothing before the stream's facts are known.
    void SetLoopEnd(double x) {
        if (rate <= 0) return;
        // At 44100 Hz with 88200 samples, 1.0 gives 44100, 5.0 is cut to 88200 and 0 means the
        // whole stream. An end at or before the start moves to one sample after it.
        int64_t b = int64_t(std::floor(double(rate) * x));
        if (b == 0) b = totalSamples;
        loopEnd = std::min(totalSamples, std::max(b, std::min(totalSamples, loopStart + 1)));
    }
    void SetLoopStart(double x) {
        if (rate <= 0) return;
        int64_t b = int64_t(std::floor(double(rate) * x));
        // The start stays below the end: with an end of 44100, a start of 3.0 seconds becomes
        // 44099.
        int64_t e = loopEnd > 0 ? loopEnd : totalSamples;
        loopStart = std::min(std::max<int64_t>(e - 1, 0), std::max<int64_t>(b, 0));
    }
};

// The flags one pass works on, taken out of the channel under the mutex so that the pass can run
// without it.
struct ChannelSnapshot {
    uint8_t flags = 0;
};

struct SOggThread {
    int32_t index = 0;  // also its first source index
    std::string errorText;
    bool hasError = false;
    bool quit = false;
    bool created = false;
    std::vector<std::unique_ptr<SOggChannel>> channels;
    std::vector<ChannelSnapshot> snapshots;
    // Recursive because Step holds it while quitting and calls StopChannel, which locks it again.
    std::recursive_mutex mutex;
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<int64_t> steps{0};  // finished, for tests that wait for one
    int64_t lastPoll = 0;

    // A line is cut to 255 characters and the whole text to 2047, so a thread that fails on each
    // pass cannot grow it without end. OggAudio_Update prints and clears it.
    __attribute__((format(printf, 2, 3))) void AppendError(const char* format, ...) {
        char line[256];
        va_list list;
        va_start(list, format);
        std::vsnprintf(line, sizeof(line), format, list);
        va_end(list);
        std::lock_guard<std::recursive_mutex> guard(mutex);
        if (errorText.size() < 2047) errorText.append(line, std::min(std::strlen(line), 2047 - errorText.size()));
        hasError = true;
    }
};

std::vector<std::unique_ptr<SOggThread>> g_threads;
int32_t g_channelCount = 0;
int32_t g_channelTotal = 0;  // rounded down to a multiple of the thread count
// Set when a thread fails to start and cleared by OggAudio_Shutdown.
std::atomic<bool> g_polling{false};
bool g_forcePolling = false;

SOggThread* ThreadOf(int32_t sourceIndex) {
    if (sourceIndex < 0 || sourceIndex >= g_channelTotal) return nullptr;
    size_t t = size_t(sourceIndex % kThreadCount);
    return t < g_threads.size() ? g_threads[t].get() : nullptr;
}

SOggChannel* ChannelOf(SOggThread* thread, int32_t sourceIndex) {
    size_t c = size_t(sourceIndex / kThreadCount);
    return thread && c < thread->channels.size() ? thread->channels[c].get() : nullptr;
}

// The text must hold one %x for the error code. Reading the code also clears it in the context.
void AppendALError(SOggThread& thread, const char* what) {
    if (int32_t error = alGetError()) thread.AppendError(what, unsigned(error));
}

// ---- one channel, on its thread -----------------------------------------------------------

void PlayFromHere(SOggChannel& ch, uint32_t mask) {
    alNextPlayListenerMask(mask);
    alSourcePlay(ch.source);
    // Another thread may have set the next-play mask in between.
    alSourceListenerMask(ch.source, mask);
}

void CloseDecoder(SOggChannel& ch) {
    if (ch.decoderOpen) ov_clear(&ch.decoder);
    ch.decoderOpen = false;
}

// Stops the source, empties its queue and closes the decoder. It leaves active alone, so code that
// ends the sound clears that as well, while a restart keeps it set.
void StopChannel(SOggThread& t, SOggChannel& ch) {
    if (ch.source) {
        // Stopping marks the queued buffers as processed, and only processed buffers can be
        // unqueued.
        alSourceStop(ch.source);
        int32_t queued = 0;
        alGetSourcei(ch.source, AL_BUFFERS_QUEUED, &queued);
        std::lock_guard<std::recursive_mutex> guard(t.mutex);
        for (int32_t i = 0; i < queued; ++i) {
            uint32_t name = 0;
            alSourceUnqueueBuffers(ch.source, 1, &name);
        }
        ch.maps.clear();
    }
    CloseDecoder(ch);
    ch.state = ChannelState::Idle;
    std::lock_guard<std::recursive_mutex> guard(t.mutex);
    ch.buffersPlayed = 0;
}

void MarkInactive(SOggThread& t, SOggChannel& ch) {
    std::lock_guard<std::recursive_mutex> guard(t.mutex);
    ch.active = false;
}

// Decodes up to one block into the current decode block and uploads it into
// the buffer; the bytes uploaded (0 at the end of the data or on an error).
int32_t FillBuffer(SOggThread& t, SOggChannel& ch, uint32_t buffer, bool looping) {
    const int32_t frameBytes = ch.channels * 2;
    const int32_t framesPerBlock = kBlockBytes / frameBytes;
    int64_t first, last, storedEnd;
    {
        // One copy of the loop window serves the whole block, so a change by the main thread takes
        // effect with the next fill.
        std::lock_guard<std::recursive_mutex> guard(t.mutex);
        first = ch.loopStart;
        storedEnd = ch.loopEnd;
        last = ch.loopEnd ? ch.loopEnd : ch.totalSamples;
    }
    uint8_t* block = ch.blocks[ch.blockIndex];
    std::vector<SPositionMark> map{{0, ch.decodedPosition}};
    int32_t filled = 0;
    int64_t p = ch.decodedPosition;
    int emptyReads = 0;
    // Jumps back to the loop start in the middle of a block and adds a mark there, so that
    // OggAudio_TrackPosition follows the jump.
    auto seekToLoopStart = [&]() {
        int result = ov_pcm_seek(&ch.decoder, first);
        if (result != 0) {
            t.AppendError("ov_pcm_seek returned %d -> %s\n", result, Audio_OggErrorText(result));
            return false;
        }
        p = ov_pcm_tell(&ch.decoder);
        map.push_back({filled / frameBytes, p});
        return true;
    };
    for (;;) {
        // Both tests use the position ahead of the read. A stream that begins past the loop end
        // fails them, so it plays on to its own end without jumping back.
        const bool before = p < last;
        const bool inLoop = first <= p && p < storedEnd;
        int32_t room = kBlockBytes - filled;
        // Inside the loop a read stops exactly at its end. A stereo stream at 44000 with the loop
        // end at 44100 has 100 frames left, so an empty block asks for 400 bytes and not 16384.
        if (inLoop && looping)
            room = int32_t(std::min<int64_t>(framesPerBlock - filled / frameBytes, last - p)) * frameBytes;
        if (room <= 0) break;
        int bitstream = 0;
        long r = ov_read(&ch.decoder, reinterpret_cast<char*>(block + filled), room, &bitstream);
        if (r < 0) {
            t.AppendError("ov_read returned %d -> %s\n", int(r), Audio_OggErrorText(int(r)));
            // The block is dropped, and the 0 returned tells the caller that the stream is over.
            filled = 0;
            break;
        }
        if (r == 0) {
            // A loop that yields nothing twice running has nothing left to give.
            if (!looping || !inLoop || ++emptyReads > 1) break;
            // The data ran out inside the loop, short of its end, so go back to the start and try
            // once more.
            if (!seekToLoopStart()) break;
            continue;
        }
        emptyReads = 0;
        p = ov_pcm_tell(&ch.decoder);
        filled += int32_t(r);
        // A read that began before the loop start is not cut at the loop end and may land past it;
        // the earlier test tells this crossing from a position that was already beyond.
        if (p >= last && before && looping && !seekToLoopStart()) break;
        if (filled >= kBlockBytes) break;
    }
    filled -= filled % frameBytes;
    if (filled > 0) {
        // The marks join the list in the order the buffers are filled, which is also the order
        // they are queued in.
        std::lock_guard<std::recursive_mutex> guard(t.mutex);
        alBufferData(buffer, ch.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, block, filled, ch.rate);
        ch.decodedPosition = ov_pcm_tell(&ch.decoder);
        ch.maps.push_back(std::move(map));
    }
    // The blocks take turns, so the next fill does not write over the one just uploaded.
    ch.blockIndex ^= 1;
    return filled;
}

// Fills both buffers from the decoder's position and plays; false when the
// first fill gave nothing.
bool FillAndPlay(SOggThread& t, SOggChannel& ch, uint32_t mask) {
    // Restarting at 0 pairs blocks[0] with buffers[0] and blocks[1] with buffers[1].
    ch.blockIndex = 0;
    if (FillBuffer(t, ch, ch.buffers[0], ch.Looping()) == 0) return false;
    // A sound that fits in one block queues a single buffer; once that has played, Refill finds
    // nothing to decode and ends the channel.
    int32_t count = FillBuffer(t, ch, ch.buffers[1], ch.Looping()) > 0 ? 2 : 1;
    alSourceQueueBuffers(ch.source, count, ch.buffers);
    PlayFromHere(ch, mask);
    return true;
}

// Seeks to milliseconds, clamped to the stream: at or past the end the
// decoder is left at the end, so nothing more decodes.
void SeekMilliseconds(SOggChannel& ch, int64_t offset) {
    // The integer decoder counts time in whole milliseconds, so 1.5 seconds is 1500 here.
    ogg_int64_t total = ov_time_total(&ch.decoder, -1);
    if (offset > total) offset = total;
    if (offset < total) ov_time_seek(&ch.decoder, offset);
    else ov_raw_seek(&ch.decoder, ov_raw_total(&ch.decoder, -1));
}

void StartChannel(SOggThread& t, SOggChannel& ch, bool looping, bool pauseMark) {
    // Set before the first fill, because FillAndPlay asks Looping() whether to jump back at the
    // loop end.
    ch.state = looping ? ChannelState::Looping : ChannelState::Playing;
    // Clears any older error, so the checks below report only their own calls.
    alGetError();
    // A source that holds a single buffer cannot take a queue, so that buffer is detached first.
    alSourcei(ch.source, AL_BUFFER, 0);
    AppendALError(t, "AL Error %x detaching buffer");
    // FillBuffer does the looping. With AL_LOOPING on, the queued buffers would not count as
    // processed and Refill would get none back.
    alSourcei(ch.source, AL_LOOPING, 0);
    AppendALError(t, "AL Error %x set looping to false");
    if (ch.startOffsetMs > 0) SeekMilliseconds(ch, ch.startOffsetMs);
    ch.decodedPosition = ov_pcm_tell(&ch.decoder);
    uint32_t mask;
    {
        std::lock_guard<std::recursive_mutex> guard(t.mutex);
        ch.buffersPlayed = 0;
        // The total comes before the window, because both setters clamp to it, and the end comes
        // before the start, which is clamped against it. With 88200 samples at 44100 Hz, a
        // requested end of 0 and start of 0.5 give the window 22050 to 88200.
        ch.totalSamples = ov_pcm_total(&ch.decoder, -1);
        ch.loopStart = ch.loopEnd = 0;
        ch.SetLoopEnd(ch.requestedLoopEnd);
        ch.SetLoopStart(ch.requestedLoopStart);
        mask = ch.listenerMask;
    }
    if (!FillAndPlay(t, ch, mask)) {
        StopChannel(t, ch);
        MarkInactive(t, ch);
        return;
    }
    // Started first and then paused, since OggAudio_Resume looks for a source in AL_PAUSED.
    if (pauseMark) alSourcePause(ch.source);
}

// Opens the decoder on the channel's sound; false (after an error line) when
// it does not open or its stream has no buffer format.
bool OpenDecoder(SOggThread& t, SOggChannel& ch) {
    SAudioSound* sound = ch.sound;
    if (!sound) return false;
    int result;
    if (sound->streamed) {
        FILE* file = sound->path ? std::fopen(sound->path, "rb") : nullptr;
        if (!file) {
            t.AppendError("Could not open Ogg file %s\n", sound->path ? sound->path : "");
            return false;
        }
        // On success the decoder owns the file and ov_clear closes it; on failure it must be
        // closed here.
        result = ov_open(file, &ch.decoder, nullptr, 0);
        if (result != 0) {
            std::fclose(file);
            t.AppendError("ov_open returned %d -> %s\n", result, Audio_OggErrorText(result));
            return false;
        }
    } else {
        ch.memory = {sound, 0};
        result = ov_open_callbacks(&ch.memory, &ch.decoder, nullptr, 0, AudioOgg_MemoryCallbacks());
        if (result != 0) {
            t.AppendError("ov_open_callbacks returned %d -> %s\n", result, Audio_OggErrorText(result));
            return false;
        }
    }
    ch.decoderOpen = true;
    const vorbis_info* info = ov_info(&ch.decoder, -1);
    const int channels = info ? info->channels : 0;
    const long rate = info ? info->rate : 0;
    // A header that lies about its channels or rate fails this sound only.
    if ((channels != 1 && channels != 2) || rate <= 0 || rate > 0x7FFFFFFFL) {
        t.AppendError("ov_open returned %d -> %s\n", OV_EBADHEADER, Audio_OggErrorText(OV_EBADHEADER));
        CloseDecoder(ch);
        return false;
    }
    ch.channels = channels;
    // The main thread's loop setters read the rate, so it is written under the lock; the channel
    // count is used by this thread alone.
    std::lock_guard<std::recursive_mutex> guard(t.mutex);
    ch.rate = int32_t(rate);
    return true;
}

// Takes back the buffers the source has played, fills and queues them again, then checks whether
// the source has stopped.
void Refill(SOggThread& t, SOggChannel& ch) {
    int32_t processed = 0;
    alGetSourcei(ch.source, AL_BUFFERS_PROCESSED, &processed);
    for (int32_t i = 0; i < processed; ++i) {
        uint32_t name = 0;
        {
            std::lock_guard<std::recursive_mutex> guard(t.mutex);
            alSourceUnqueueBuffers(ch.source, 1, &name);
            // The front list belongs to the buffer that just left. Dropping both under one lock
            // keeps OggAudio_TrackPosition from pairing a buffer with the wrong marks.
            if (!ch.maps.empty()) ch.maps.pop_front();
            ++ch.buffersPlayed;
        }
        // No name came back, so there is no buffer to fill.
        if (!name) break;
        // A buffer that got nothing stays off the queue, and the source stops by itself once the
        // rest has played.
        if (FillBuffer(t, ch, name, ch.Looping()) == 0) ch.state = ChannelState::Draining;
        else alSourceQueueBuffers(ch.source, 1, &name);
    }
    int32_t sourceState = AL_INITIAL;
    alGetSourcei(ch.source, AL_SOURCE_STATE, &sourceState);
    // A source that is playing or paused needs nothing more in this pass.
    if (sourceState != AL_STOPPED) return;
    if (ch.state.load() != ChannelState::Draining) {
        // The queue ran dry before the thread came round: play on.
        uint32_t mask;
        {
            std::lock_guard<std::recursive_mutex> guard(t.mutex);
            mask = ch.listenerMask;
        }
        PlayFromHere(ch, mask);
        return;
    }
    StopChannel(t, ch);
    MarkInactive(t, ch);
}

void Seek(SOggThread& t, SOggChannel& ch) {
    int32_t sourceState = AL_INITIAL;
    alGetSourcei(ch.source, AL_SOURCE_STATE, &sourceState);
    // Remembered now, because the stop and the new play below lose the paused state.
    const bool paused = sourceState == AL_PAUSED;
    alSourceStop(ch.source);
    uint32_t mask;
    {
        std::lock_guard<std::recursive_mutex> guard(t.mutex);
        int32_t queued = 0;
        alGetSourcei(ch.source, AL_BUFFERS_QUEUED, &queued);
        // The old buffers would otherwise be heard before the new position, and their marks have
        // to go with them.
        for (int32_t i = 0; i < queued; ++i) {
            uint32_t name = 0;
            alSourceUnqueueBuffers(ch.source, 1, &name);
        }
        ch.buffersPlayed = 0;
        ch.maps.clear();
        mask = ch.listenerMask;
    }
    SeekMilliseconds(ch, ch.startOffsetMs);
    ch.decodedPosition = ov_pcm_tell(&ch.decoder);
    // A seek to the end or past it fills nothing, so it ends the sound, looping or not.
    if (!FillAndPlay(t, ch, mask)) {
        StopChannel(t, ch);
        MarkInactive(t, ch);
        return;
    }
    alSourcef(ch.source, AL_SAMPLE_OFFSET, 0.0f);
    if (paused) alSourcePause(ch.source);
}

// One pass over the thread's channels; true when the thread was asked to quit.
bool Step(SOggThread& t) {
    bool quit;
    {
        // Takes the requests of all channels in one go and clears them; one that arrives later in
        // the pass waits for the next.
        std::lock_guard<std::recursive_mutex> guard(t.mutex);
        quit = t.quit;
        for (size_t i = 0; i < t.channels.size(); ++i) {
            SOggChannel& ch = *t.channels[i];
            t.snapshots[i].flags = ch.requestFlags;
            ch.requestFlags = 0;
            if (t.snapshots[i].flags & kPlay) ch.sound = ch.requestedSound;
            if (t.snapshots[i].flags & (kPlay | kSeek)) ch.startOffsetMs = int32_t(ch.requestedOffset * 1000.0f);
        }
    }
    if (quit) {
        std::lock_guard<std::recursive_mutex> guard(t.mutex);
        for (auto& ch : t.channels) {
            if (ch->state.load() != ChannelState::Idle) StopChannel(t, *ch);
            ch->active = false;
        }
        t.running = false;
        return true;
    }
    for (size_t i = 0; i < t.channels.size(); ++i) {
        SOggChannel& ch = *t.channels[i];
        const uint8_t d = t.snapshots[i].flags;
        const ChannelState s = ch.state.load();
        if (s == ChannelState::Opening) continue;
        if (d == 0 && s == ChannelState::Idle) continue;
        // A play on a busy channel stops the old sound but leaves active set, so the new sound's
        // voice is not retired in between.
        if ((d & kPlay) || d == kStop) {
            if (s != ChannelState::Idle) StopChannel(t, ch);
            if (d == kStop) MarkInactive(t, ch);
        }
        if (d & kPlay) {
            ch.state = ChannelState::Opening;
            // The snapshot copied an offset for any play, even a negative one; without kSeek the
            // sound starts at 0.
            if (!(d & kSeek)) ch.startOffsetMs = 0;
            if (!OpenDecoder(t, ch)) {
                ch.state = ChannelState::Idle;
                MarkInactive(t, ch);
                continue;
            }
            ch.state = ChannelState::Opened;
            StartChannel(t, ch, (d & kLoop) != 0, (d & kPauseMark) != 0);
        } else if ((d & kSeek) && s != ChannelState::Idle) {
            Seek(t, ch);
        }
        // The state is read again, because the branches above may have started or ended the sound.
        if (ch.state.load() != ChannelState::Idle) Refill(t, ch);
    }
    return false;
}

void Run(SOggThread* t) {
    for (;;) {
        const auto start = std::chrono::steady_clock::now();
        if (Step(*t)) return;
        ++t->steps;
        // Counted from the start of the pass: after 5 ms of work the thread sleeps for 11, and
        // after more than 16 not at all.
        std::this_thread::sleep_until(start + std::chrono::nanoseconds(kStepNanoseconds));
    }
}

// The thread must have ended before this runs. The buffers are deleted ahead of the memory they
// were filled from.
void FreeChannels(SOggThread& t) {
    for (auto& ch : t.channels) {
        CloseDecoder(*ch);
        alDeleteBuffers(2, ch->buffers);
        AudioAlignedFree(ch->decodeMemory);
    }
    t.channels.clear();
    t.snapshots.clear();
}

// Builds the thread's channels and starts it; false when its sources do not
// exist. A thread that cannot start turns on polling and still counts.
bool CreateThread(SOggThread& t) {
    // The first request for a thread builds it, and later ones return here.
    if (t.created) return true;
    const int32_t count = g_channelTotal / kThreadCount;
    // The thread's highest source must exist: with 128 channels, thread 3 ends at 3 + 4 * 31 =
    // 127.
    if (count <= 0 || t.index + kThreadCount * (count - 1) >= g_channelCount) return false;
    for (int32_t i = 0; i < count; ++i) {
        auto ch = std::make_unique<SOggChannel>();
        ch->source = Audio_SourceName(t.index + kThreadCount * i);
        alGetError();
        alGenBuffers(2, ch->buffers);
        Audio_ReportALError("SOggChannel alGenBuffers");
        ch->decodeMemory = static_cast<uint8_t*>(AudioAlignedAlloc(2 * kBlockBytes, 16));
        if (!ch->decodeMemory) return false;
        ch->blocks[0] = ch->decodeMemory;
        ch->blocks[1] = ch->decodeMemory + kBlockBytes;
        t.channels.push_back(std::move(ch));
    }
    // Step uses one index for channels and snapshots, so both have their size before the thread
    // runs.
    t.snapshots.assign(t.channels.size(), {});
    t.quit = false;
    t.created = true;
    try {
        if (g_forcePolling) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        // Set ahead of the start, because the thread itself clears it when it quits.
        t.running = true;
        t.thread = std::thread(Run, &t);
    } catch (const std::system_error&) {
        t.running = false;
        std::printf("Error: Ogg thread was not created, swapping to main thread polling\n");
        g_polling = true;
    }
    return true;
}

void TeardownThread(SOggThread& t) {
    if (!t.created) return;
    {
        std::lock_guard<std::recursive_mutex> guard(t.mutex);
        t.quit = true;
    }
    // Joined without holding the mutex, since the thread needs it to see quit.
    if (t.thread.joinable()) t.thread.join();
    else Step(t);  // a polled thread stops its channels here
    FreeChannels(t);
    t.created = false;
    t.running = false;
}

// The channel a request addresses, its thread created first; null when that fails.
SOggChannel* RequestChannel(int32_t sourceIndex, SOggThread** thread) {
    SOggThread* t = ThreadOf(sourceIndex);
    if (!t || !CreateThread(*t)) return nullptr;
    *thread = t;
    return ChannelOf(t, sourceIndex);
}

// The channel of a source whose thread already exists; null otherwise.
SOggChannel* ExistingChannel(int32_t sourceIndex, SOggThread** thread) {
    SOggThread* t = ThreadOf(sourceIndex);
    if (!t || !t->created) return nullptr;
    *thread = t;
    return ChannelOf(t, sourceIndex);
}

}  // namespace

void OggAudio_Init(int32_t channelCount) {
    // Ends an earlier set first, so a second call starts afresh. No thread starts here; that waits
    // for RequestChannel.
    OggAudio_Shutdown();
    g_channelCount = channelCount;
    // 130 channels give 128; the last two belong to no thread, and ThreadOf returns null for them.
    g_channelTotal = channelCount / kThreadCount * kThreadCount;
    for (int32_t i = 0; i < kThreadCount; ++i) {
        auto t = std::make_unique<SOggThread>();
        t->index = i;
        g_threads.push_back(std::move(t));
    }
}

void OggAudio_Shutdown() {
    for (auto& t : g_threads) TeardownThread(*t);
    g_threads.clear();
    g_channelCount = g_channelTotal = 0;
    g_polling = false;
}

int32_t OggAudio_PlaySound(SAudioSound* sound, const SAudioVoice* voice) {
    if (sound->streamed && !sound->path) {
        std::printf("COggAudio::PlaySound- could not find audio file for sound %s\n", sound->name);
        return -1;
    }
    SOggThread* t = nullptr;
    SOggChannel* ch = RequestChannel(voice->sourceIndex, &t);
    if (!ch) return -1;
    std::lock_guard<std::recursive_mutex> guard(t->mutex);
    // Replaces the whole byte, so an older request the thread has not seen is dropped.
    ch->requestFlags = kPlay;
    ch->listenerMask = voice->listenerMask;
    // An offset of -1 means none was given: a sound with a startPosition of 2.5 then begins there,
    // by way of kSeek.
    ch->requestedOffset = voice->offset != -1.0f ? voice->offset : sound->startPosition;
    if (ch->requestedOffset > 0.0f) ch->requestFlags |= kSeek;
    if (voice->loop) ch->requestFlags |= kLoop;
    ch->requestedSound = sound;
    ch->requestedLoopStart = voice->loopStart;
    ch->requestedLoopEnd = voice->loopEnd;
    // Set here and not by the thread, or OggAudio_Update could retire the voice before the request
    // was seen.
    ch->active = true;
    ch->buffersPlayed = 0;
    alBufferName(ch->buffers[0], sound->name);
    alBufferName(ch->buffers[1], sound->name);
    return voice->sourceIndex / kThreadCount;
}

void OggAudio_Stop(int32_t sourceIndex) {
    SOggThread* t = nullptr;
    if (SOggChannel* ch = RequestChannel(sourceIndex, &t)) {
        std::lock_guard<std::recursive_mutex> guard(t->mutex);
        // Overwrites a play that is still waiting, so a sound stopped before the thread's next
        // pass does not start.
        ch->requestFlags = kStop;
    }
}

void OggAudio_Pause(int32_t sourceIndex, uint32_t source) {
    int32_t state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return alSourcePause(source);
    SOggThread* t = nullptr;
    if (state == AL_PAUSED) return;
    if (SOggChannel* ch = ExistingChannel(sourceIndex, &t)) {
        std::lock_guard<std::recursive_mutex> guard(t->mutex);
        // The source is neither playing nor paused, so its play may still be waiting; the mark
        // makes StartChannel pause it right after the start.
        if (ch->requestFlags & kPlay) ch->requestFlags |= kPauseMark;
    }
}

void OggAudio_Resume(int32_t sourceIndex, uint32_t source, uint32_t listenerMask) {
    int32_t state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PAUSED) {
        alNextPlayListenerMask(listenerMask);
        alSourcePlay(source);
        return;
    }
    if (state == AL_PLAYING) return;
    SOggThread* t = nullptr;
    if (SOggChannel* ch = ExistingChannel(sourceIndex, &t)) {
        std::lock_guard<std::recursive_mutex> guard(t->mutex);
        // Takes back a pause that was asked for before the sound had started.
        if (ch->requestFlags & kPlay) ch->requestFlags &= uint8_t(~kPauseMark);
    }
}

void OggAudio_Seek(int32_t sourceIndex, float seconds) {
    SOggThread* t = nullptr;
    if (SOggChannel* ch = RequestChannel(sourceIndex, &t)) {
        std::lock_guard<std::recursive_mutex> guard(t->mutex);
        // Added to what is waiting, so a play that has not started yet begins at the new offset.
        ch->requestFlags |= kSeek;
        ch->requestedOffset = seconds;
    }
}

void OggAudio_SetLoopStart(int32_t sourceIndex, double seconds) {
    SOggThread* t = nullptr;
    if (SOggChannel* ch = ExistingChannel(sourceIndex, &t)) {
        std::lock_guard<std::recursive_mutex> guard(t->mutex);
        // The stored request serves a sound that has yet to start, where StartChannel reads it;
        // the call after it moves the window of a stream already open.
        ch->requestedLoopStart = seconds;
        ch->SetLoopStart(seconds);
    }
}

void OggAudio_SetLoopEnd(int32_t sourceIndex, double seconds) {
    SOggThread* t = nullptr;
    if (SOggChannel* ch = ExistingChannel(sourceIndex, &t)) {
        std::lock_guard<std::recursive_mutex> guard(t->mutex);
        ch->requestedLoopEnd = seconds;
        ch->SetLoopEnd(seconds);
    }
}

void OggAudio_SetLooping(int32_t sourceIndex, bool on) {
    SOggThread* t = nullptr;
    if (SOggChannel* ch = ExistingChannel(sourceIndex, &t)) {
        std::lock_guard<std::recursive_mutex> guard(t->mutex);
        if (ch->requestFlags & kPlay) {
            ch->requestFlags = uint8_t(on ? ch->requestFlags | kLoop : ch->requestFlags & ~kLoop);
        }
        ChannelState expected = on ? ChannelState::Playing : ChannelState::Looping;
        // Exchanged only from the expected state, so a channel that the thread has meanwhile set
        // to Draining or Idle is not brought back.
        ch->state.compare_exchange_strong(expected, on ? ChannelState::Looping : ChannelState::Playing);
    }
}

bool OggAudio_ChannelActive(int32_t sourceIndex) {
    SOggThread* t = nullptr;
    SOggChannel* ch = ExistingChannel(sourceIndex, &t);
    if (!ch) return false;
    std::lock_guard<std::recursive_mutex> guard(t->mutex);
    return ch->active;
}

bool OggAudio_PlaysSound(const SAudioSound* sound) {
    for (auto& t : g_threads) {
        if (!t->created) continue;
        std::lock_guard<std::recursive_mutex> guard(t->mutex);
        // A play that the thread has not picked up yet is known only by requestedSound.
        for (auto& ch : t->channels)
            if (ch->active && (ch->sound == sound || ch->requestedSound == sound)) return true;
    }
    return false;
}

double OggAudio_TrackPosition(int32_t sourceIndex, uint32_t source) {
    SOggThread* t = nullptr;
    SOggChannel* ch = ExistingChannel(sourceIndex, &t);
    if (!ch) return 0.0;
    std::deque<std::vector<SPositionMark>> maps;
    int32_t offset = 0, queued = 0, processed = 0, rate = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(t->mutex);
        // Copied together with the source's counters, so the sums below run without the lock.
        maps = ch->maps;
        rate = ch->rate;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    }
    if (maps.empty() || rate <= 0) return 0.0;
    // Processed buffers lie at the front of the queue, so their count is the index of the one
    // playing; when all have played, the last list serves.
    size_t k = std::min(size_t(std::max(processed, 0)), maps.size() - 1);
    const std::vector<SPositionMark>& map = maps[k];
    const SPositionMark* mark = &map.front();
    // Picks the last mark at or before offset. With {0, 44000} and {100, 22050}, an offset of 300
    // gives 22050 + 300 - 100 = 22250, about 0.505 seconds at 44100 Hz.
    for (const SPositionMark& m : map)
        if (m.frame <= offset) mark = &m;
    return double(mark->sample + offset - mark->frame) / rate;
}

void OggAudio_Update() {
    const int64_t now = Audio_ClockNow();
    for (auto& t : g_threads) {
        if (!t->created) continue;
        {
            std::lock_guard<std::recursive_mutex> guard(t->mutex);
            if (t->hasError) {
                std::printf("Error (thread index %d): %s", int(t->index), t->errorText.c_str());
                t->errorText.clear();
                t->hasError = false;
            }
        }
        // A thread that could not start is stepped here on the calling thread, at most once every
        // 16 ms.
        if (!t->thread.joinable() && now - t->lastPoll > kStepNanoseconds - 1) {
            t->lastPoll = now;
            Step(*t);
            ++t->steps;
        }
        for (size_t i = 0; i < t->channels.size(); ++i) {
            const int32_t sourceIndex = t->index + kThreadCount * int32_t(i);
            SAudioVoice* voice = Audio_VoiceAt(sourceIndex);
            if (!voice) break;
            if (!voice->active || !voice->channelPlayed) continue;
            bool active;
            {
                // The lock covers only the read, so Audio_RetireVoice is called without it.
                std::lock_guard<std::recursive_mutex> guard(t->mutex);
                active = t->channels[i]->active;
            }
            if (!active) Audio_RetireVoice(voice);
        }
    }
}

bool OggAudio_Polling() {
    return g_polling;
}

void OggAudio_ForcePolling(bool on) {
    g_forcePolling = on;
}

int64_t OggAudio_StepsRun() {
    // The slowest created thread decides, so each of them has finished at least this many steps;
    // -1 when none exists.
    int64_t fewest = -1;
    for (auto& t : g_threads)
        if (t->created && (fewest < 0 || t->steps.load() < fewest)) fewest = t->steps.load();
    return fewest;
}

int32_t OggAudio_RunningThreads() {
    int32_t running = 0;
    for (auto& t : g_threads) running += t->thread.joinable() ? 1 : 0;
    return running;
}
