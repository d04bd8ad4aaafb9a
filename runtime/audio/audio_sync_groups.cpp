/*
 * Plays several Ogg sounds in step as one, by decoding them into shared blocks and feeding those
 * to a single AL source. Each group has a thread that runs a step about every 16 ms: it takes the
 * pending command, then refills the buffers the source has finished. The main thread adds tracks,
 * sets the command and reads the state under the group's mutex, while the decoders and mix blocks
 * are used by the thread. A group whose tracks cannot be opened ends its own thread, and
 * SyncGroups_Update then prints the errors and destroys it.
 */
#include "runtime/audio/audio_sync_groups.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "runtime/audio/al.h"
#include "runtime/audio/audio_groups.h"
#include "runtime/audio/audio_ogg_internal.h"
#include "runtime/audio/audio_sound_data.h"
#include "runtime/audio/audio_sounds.h"

namespace {

// Holds 8192 16-bit samples: 4096 stereo frames, about 93 ms at 44100 Hz, or 8192 mono frames,
// about 186 ms.
constexpr int32_t kBlockBytes = 16384;

enum class GroupState : int32_t { Stopped = 0, Playing = 1, Paused = 2 };
// There is room for one pending command: a new one replaces one the thread has not taken yet, so a
// quick Pause and Stop leaves just the Stop.
enum class Command : int32_t { None = 0, Stop = 1, Start = 2, Pause = 3, Resume = 4 };

// One sound of a group. It must not move once opened, since the decoder keeps the address of
// memory, so the group holds its tracks by pointer.
struct Track {
    // Thread side.
    OggVorbis_File decoder{};
    bool decoderOpen = false;
    AudioOggMemorySource memory{nullptr, 0};
    // The thread's copy of requestedSound, taken at the start of each step so decoding needs no
    // lock for it.
    SAudioSound* sound = nullptr;
    std::vector<int16_t> block = std::vector<int16_t>(kBlockBytes / 2);
    float previousGain = 1.0f;
    int32_t channels = 0;
    // Guarded by the group's mutex.
    bool active = false;
    SAudioSound* requestedSound = nullptr;
    std::string name;      // the requested sound's, for the overlay
    int64_t position = 0;  // frames
    int64_t total = 0;     // frames
};

struct SSyncGroup {
    int32_t index = 0;
    std::string errorText;
    bool hasError = false;
    // Set by the thread when a track cannot be opened; the group is then of no further use and
    // waits to be destroyed.
    bool failed = false;
    bool quit = false;
    bool threadStarted = false;
    std::vector<std::unique_ptr<Track>> tracks;
    int32_t trackCount = 0;
    int64_t position = 0;
    int32_t restartCount = 0;
    // 0 until the first track sets it; later tracks must match, and the same holds for format.
    int32_t sampleRate = 0;
    int32_t format = 0;
    std::mutex mutex;
    std::thread thread;
    GroupState state = GroupState::Stopped;
    Command command = Command::None;
    bool loop = false;
    // Each AL buffer points at a block of its own, so one block can be filled while the source
    // plays the other.
    std::vector<int16_t> mix[2];
    uint32_t buffers[2] = {0, 0};
    uint32_t source = 0;
    int32_t mixIndex = 0;
    std::atomic<int64_t> steps{0};  // finished, for tests that wait for one

    // Takes the mutex itself, so a caller must not hold it. One message is cut at 255 characters
    // and the collected text at 2047; what comes after that is dropped until the main thread has
    // printed and cleared the text.
    __attribute__((format(printf, 2, 3))) void AppendError(const char* format, ...) {
        char line[256];
        va_list list;
        va_start(list, format);
        std::vsnprintf(line, sizeof(line), format, list);
        va_end(list);
        std::lock_guard<std::mutex> guard(mutex);
        if (errorText.size() < 2047) errorText.append(line, std::min(std::strlen(line), 2047 - errorText.size()));
        hasError = true;
    }
    int32_t Channels() const { return format == AL_FORMAT_MONO16 ? 1 : format == AL_FORMAT_STEREO16 ? 2 : 0; }
};

std::vector<std::unique_ptr<SSyncGroup>> g_groups;
int32_t g_trackLimit = 32;

SSyncGroup* Find(int32_t index) {
    return index >= 0 && size_t(index) < g_groups.size() ? g_groups[size_t(index)].get() : nullptr;
}

void CloseTrack(Track& track) {
    if (track.decoderOpen) ov_clear(&track.decoder);
    track.decoderOpen = false;
}

// Adds the track's samples into the mix block, its gain moving from the
// previous block's to the sound's gain now, so a fade has no steps.
void MixTrack(std::vector<int16_t>& mix, const int16_t* samples, int32_t bytes, float g0, float g1) {
    // Counts samples, not frames. With g0 = 0, g1 = 1 and n = 8192, sample 4096 gets a gain of
    // 0.5; g1 itself is first reached at the start of the next block.
    const int32_t n = bytes / 2;
    for (int32_t i = 0; i < n; ++i) {
        const float gain = g0 + float(i) / float(n) * (g1 - g0);
        const float value = float(mix[size_t(i)]) + gain * float(samples[i]);
        // Several loud tracks can add up past 16 bits; clamping avoids a wrap to the opposite
        // sign, which would be heard as a crack.
        mix[size_t(i)] = int16_t(std::clamp(value, -32767.0f, 32767.0f));
    }
}

// Decodes one block of the track and mixes it in; the bytes decoded.
int32_t DecodeTrack(SSyncGroup& g, Track& track, bool loop) {
    int32_t filled = 0;
    bool rewound = false;
    auto* out = reinterpret_cast<char*>(track.block.data());
    // One ov_read may return less than was asked for, so it is repeated until the block is full or
    // the track ends.
    while (filled < kBlockBytes) {
        int bitstream = 0;
        long r = ov_read(&track.decoder, out + filled, kBlockBytes - filled, &bitstream);
        if (r < 0) {
            g.AppendError("ov_read returned %d -> %s\n", int(r), Audio_OggErrorText(int(r)));
            return 0;
        }
        if (r == 0) {
            // A loop that gives nothing right after rewinding has nothing to give.
            if (!loop || rewound || track.total <= 0) break;
            // At the end the decoder's position equals the total, so the remainder is 0 and the
            // track starts over: 100000 % 100000 = 0.
            int result = ov_pcm_seek(&track.decoder, ov_pcm_tell(&track.decoder) % track.total);
            if (result != 0) {
                g.AppendError("ov_pcm_seek returned %d -> %s\n", result, Audio_OggErrorText(result));
                break;
            }
            rewound = true;
            continue;
        }
        // Data came after the rewind, so a loop shorter than a block may rewind again and fill the
        // block with several rounds.
        rewound = false;
        filled += int32_t(r);
    }
    const int32_t frameBytes = std::max(track.channels, 1) * 2;
    // Drops a partial frame, which would swap left and right from there on. A stereo frame is 4
    // bytes, so 10 bytes become 8.
    filled -= filled % frameBytes;
    if (filled == 0) return 0;
    const float gain = track.sound ? track.sound->gain.current : 1.0f;
    MixTrack(g.mix[g.mixIndex], track.block.data(), filled, track.previousGain, gain);
    track.previousGain = gain;
    std::lock_guard<std::mutex> guard(g.mutex);
    track.position += filled / frameBytes;
    // Keeps a looping position below the total: 99000 + 4096 with a total of 100000 gives 3096.
    if (loop && track.total > 0) track.position %= track.total;
    return filled;
}

void UpdatePosition(SSyncGroup& g) {
    std::lock_guard<std::mutex> guard(g.mutex);
    int64_t longest = 0, furthest = 0;
    for (int32_t i = 0; i < g.trackCount; ++i) {
        longest = std::max(longest, g.tracks[size_t(i)]->total);
        furthest = std::max(furthest, g.tracks[size_t(i)]->position);
    }
    // The group is as far as its furthest track, so it goes on counting after shorter tracks have
    // ended.
    g.position = std::min(longest, furthest);
}

bool OpenTrack(SSyncGroup& g, Track& track) {
    SAudioSound* sound = track.sound;
    if (!sound) return false;
    int result = -1;
    if (sound->streamed) {
        FILE* file = sound->path ? std::fopen(sound->path, "rb") : nullptr;
        if (file) {
            result = ov_open(file, &track.decoder, nullptr, 0);
            // On success the decoder owns the file and ov_clear closes it; on failure it still has
            // to be closed here.
            if (result != 0) std::fclose(file);
        }
    } else if (sound->oggData) {
        track.memory = {sound, 0};
        result = ov_open_callbacks(&track.memory, &track.decoder, nullptr, 0, AudioOgg_MemoryCallbacks());
    }
    if (result != 0) return false;
    track.decoderOpen = true;
    const vorbis_info* info = ov_info(&track.decoder, -1);
    // Tracks of another layout than the group's would be mixed as noise.
    if (!info || (info->channels != 1 && info->channels != 2) || info->rate <= 0 || info->rate > 0x7FFFFFFFL ||
        (g.sampleRate && info->rate != g.sampleRate) || (g.format && info->channels != g.Channels())) {
        CloseTrack(track);
        return false;
    }
    track.channels = info->channels;
    return true;
}

bool OpenTracks(SSyncGroup& g) {
    for (int32_t i = 0; i < g.trackCount; ++i) {
        Track& track = *g.tracks[size_t(i)];
        track.previousGain = track.sound ? track.sound->gain.current : 1.0f;
        if (!OpenTrack(g, track)) {
            g.AppendError("failed to open stream file!");
            return false;
        }
        {
            std::lock_guard<std::mutex> guard(g.mutex);
            track.active = true;
            track.position = 0;
            track.total = ov_pcm_total(&track.decoder, -1);
        }
        // Decodes the first block of each track into the mix, so the caller must have zeroed the
        // blocks and set mixIndex to 0. A track that yields nothing is closed without failing the
        // group.
        if (DecodeTrack(g, track, g.loop) == 0) {
            CloseTrack(track);
            std::lock_guard<std::mutex> guard(g.mutex);
            track.active = false;
        }
    }
    UpdatePosition(g);
    return true;
}

void MixNext(SSyncGroup& g) {
    for (int32_t i = 0; i < g.trackCount; ++i) {
        Track& track = *g.tracks[size_t(i)];
        // Passes over tracks that have ended and tracks added since the last Start, as a decoder
        // is opened only by OpenTracks.
        if (!track.decoderOpen) continue;
        // When a loop ends exactly on a block, the decoder stands at the total while position is
        // already 0; the seek makes them agree again.
        if (ov_pcm_tell(&track.decoder) != track.position && track.total >= track.position)
            ov_pcm_seek(&track.decoder, track.position);
        if (DecodeTrack(g, track, g.loop) == 0) {
            CloseTrack(track);
            std::lock_guard<std::mutex> guard(g.mutex);
            track.active = false;
        }
    }
    UpdatePosition(g);
}

void Upload(SSyncGroup& g, uint32_t buffer, int32_t block) {
    // The whole block is sent even when the tracks filled less of it; the rest is silence, because
    // the block was zeroed before mixing.
    alBufferData(buffer, g.format, g.mix[block].data(), kBlockBytes, g.sampleRate);
}

void UnqueueAll(SSyncGroup& g) {
    int32_t queued = 0;
    // Counts all queued buffers, as the stop that follows marks each of them processed, and AL
    // unqueues no others.
    alGetSourcei(g.source, AL_BUFFERS_QUEUED, &queued);
    alSourceStop(g.source);
    for (int32_t i = 0; i < queued; ++i) {
        uint32_t name = 0;
        alSourceUnqueueBuffers(g.source, 1, &name);
    }
}

void CloseAll(SSyncGroup& g) {
    for (int32_t i = 0; i < g.trackCount; ++i) {
        CloseTrack(*g.tracks[size_t(i)]);
        std::lock_guard<std::mutex> guard(g.mutex);
        g.tracks[size_t(i)]->active = false;
        g.tracks[size_t(i)]->position = 0;
    }
    std::lock_guard<std::mutex> guard(g.mutex);
    g.position = 0;
}

bool AnyDecoding(SSyncGroup& g) {
    for (int32_t i = 0; i < g.trackCount; ++i)
        if (g.tracks[size_t(i)]->decoderOpen) return true;
    return false;
}

// The group's thread. A step copies the command and the requested sounds under the mutex, applies
// the command if the source is in a fitting state, refills the queue and sleeps. A command that
// does not fit is dropped, not kept for later.
void Run(SSyncGroup* group) {
    SSyncGroup& g = *group;
    bool restartedLastStep = false;
    for (;;) {
        const auto start = std::chrono::steady_clock::now();
        bool quit, failed;
        Command command;
        {
            std::lock_guard<std::mutex> guard(g.mutex);
            quit = g.quit;
            failed = g.failed;
            command = g.command;
            g.command = Command::None;
            for (int32_t i = 0; i < g.trackCount; ++i) g.tracks[size_t(i)]->sound = g.tracks[size_t(i)]->requestedSound;
        }
        if (quit || failed) break;
        int32_t sourceState = AL_INITIAL;
        alGetSourcei(g.source, AL_SOURCE_STATE, &sourceState);
        // A Start while the source plays or is paused has no effect; the group must stop or run
        // out first.
        if (command == Command::Start && (sourceState == AL_INITIAL || sourceState == AL_STOPPED)) {
            for (auto& block : g.mix) std::fill(block.begin(), block.end(), int16_t(0));
            g.mixIndex = 0;
            if (!OpenTracks(g)) {
                CloseAll(g);
                std::lock_guard<std::mutex> guard(g.mutex);
                g.failed = true;
                continue;
            }
            // Two blocks are ready before the source starts, so one can play while the thread
            // refills the other.
            Upload(g, g.buffers[0], 0);
            g.mixIndex = 1;
            MixNext(g);
            Upload(g, g.buffers[1], 1);
            alSourceQueueBuffers(g.source, 2, g.buffers);
            alSourcef(g.source, AL_GAIN, 1.0f);
            alSourcePlay(g.source);
            // buffers[0] finishes first and points at mix[0], so that block is the next to fill.
            g.mixIndex = 0;
            std::lock_guard<std::mutex> guard(g.mutex);
            g.state = GroupState::Playing;
        } else if (command == Command::Stop) {
            UnqueueAll(g);
            CloseAll(g);
            std::lock_guard<std::mutex> guard(g.mutex);
            g.state = GroupState::Stopped;
        } else if (command == Command::Pause && sourceState == AL_PLAYING) {
            alSourcePause(g.source);
            std::lock_guard<std::mutex> guard(g.mutex);
            g.state = GroupState::Paused;
        } else if (command == Command::Resume && sourceState == AL_PAUSED) {
            alSourcePlay(g.source);
            std::lock_guard<std::mutex> guard(g.mutex);
            g.state = GroupState::Playing;
        }
        GroupState state;
        {
            std::lock_guard<std::mutex> guard(g.mutex);
            state = g.state;
        }
        if (state == GroupState::Playing) {
            int32_t processed = 0;
            alGetSourcei(g.source, AL_BUFFERS_PROCESSED, &processed);
            if (AnyDecoding(g)) {
                for (int32_t i = 0; i < processed; ++i) {
                    uint32_t name = 0;
                    alSourceUnqueueBuffers(g.source, 1, &name);
                    if (!name) break;
                    // MixTrack only adds, so the old samples must go first. The buffer has just
                    // left the queue, so the source no longer reads this block.
                    std::fill(g.mix[g.mixIndex].begin(), g.mix[g.mixIndex].end(), int16_t(0));
                    MixNext(g);
                    Upload(g, name, g.mixIndex);
                    alSourceQueueBuffers(g.source, 1, &name);
                    // Buffers finish in the order they were queued, so the blocks take turns and
                    // each buffer keeps its own.
                    g.mixIndex ^= 1;
                }
                alGetSourcei(g.source, AL_SOURCE_STATE, &sourceState);
                // A source that ran out of buffers stops and does not go on by itself when new
                // ones are queued. A single restart is not counted; a restart in the following
                // step as well raises restartCount.
                const bool restart = sourceState != AL_PLAYING;
                if (restart) {
                    alSourcePlay(g.source);
                    if (restartedLastStep) ++g.restartCount;
                }
                restartedLastStep = restart;
            } else {
                // No track decodes any more, so finished buffers are not refilled, and the group
                // becomes stopped once the last one has played out.
                for (int32_t i = 0; i < processed; ++i) {
                    uint32_t name = 0;
                    alSourceUnqueueBuffers(g.source, 1, &name);
                }
                int32_t queued = 0;
                alGetSourcei(g.source, AL_BUFFERS_QUEUED, &queued);
                if (queued == 0) {
                    std::lock_guard<std::mutex> guard(g.mutex);
                    g.state = GroupState::Stopped;
                }
            }
        }
        ++g.steps;
        // Measured from the start of the step, so decoding time does not lengthen it. 16 ms is
        // well under the 93 ms a stereo block lasts at 44100 Hz.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(16));
    }
    int32_t sourceState = AL_INITIAL;
    alGetSourcei(g.source, AL_SOURCE_STATE, &sourceState);
    UnqueueAll(g);
    // Must happen before the thread ends, as Teardown clears the tracks without closing their
    // decoders.
    CloseAll(g);
}

// Stops the group's thread and frees what it holds; the slot stays.
void Teardown(SSyncGroup& g) {
    if (g.threadStarted) {
        {
            std::lock_guard<std::mutex> guard(g.mutex);
            g.quit = true;
        }
        // The thread notices quit at its next step, so this can wait for one step to finish. The
        // tracks, source and buffers may be freed only after it.
        if (g.thread.joinable()) g.thread.join();
    }
    {
        std::lock_guard<std::mutex> guard(g.mutex);
        if (g.hasError) std::printf("%s", g.errorText.c_str());
        g.errorText.clear();
        g.hasError = false;
    }
    if (g.source) {
        alSourceStop(g.source);
        // AL refuses to delete a buffer that a source still holds, so the source lets go of its
        // queue first.
        alSourcei(g.source, AL_BUFFER, 0);
        alDeleteSources(1, &g.source);
    }
    if (g.buffers[0]) alDeleteBuffers(2, g.buffers);
    g.source = g.buffers[0] = g.buffers[1] = 0;
    g.tracks.clear();
    g.trackCount = 0;
    g.threadStarted = false;
}

}  // namespace

void SyncGroups_SetTrackLimit(int32_t limit) {
    // Takes effect for groups created later; existing groups keep the tracks they were made with.
    g_trackLimit = limit;
}

int32_t SyncGroup_Create(bool loop) {
    size_t slot = g_groups.size();
    for (size_t i = 0; i < g_groups.size(); ++i)
        if (!g_groups[i]) {
            slot = i;
            break;
        }
    if (slot == g_groups.size()) g_groups.emplace_back();
    g_groups[slot] = std::make_unique<SSyncGroup>();
    SSyncGroup& g = *g_groups[slot];
    g.index = int32_t(slot);
    g.loop = loop;
    // All tracks are made up front, so the vector does not grow while the thread reads it.
    for (int32_t i = 0; i < g_trackLimit; ++i) g.tracks.push_back(std::make_unique<Track>());
    for (auto& block : g.mix) block.assign(kBlockBytes / 2, 0);
    alGenSources(1, &g.source);
    alSourcef(g.source, AL_GAIN, 0.0f);
    alSourcei(g.source, AL_DISTANCE_MODEL, AL_NONE);
    alSourcei(g.source, AL_SOURCE_NONSPATIAL, 1);
    alGenBuffers(2, g.buffers);
    try {
        g.thread = std::thread(Run, &g);
        g.threadStarted = true;
    } catch (const std::system_error&) {
        std::printf("Error: Ogg sync thread was not created\n");
        // The group keeps its slot and its index is still returned, but without a thread
        // SyncGroup_Play gives -1 for it.
        Teardown(g);
    }
    Audio_ReportALError("QVAL_SyncGroupCreate");
    return int32_t(slot);
}

int32_t SyncGroup_Play(int32_t index, int32_t soundId) {
    SSyncGroup* g = Find(index);
    if (!g) return -1;
    SAudioSound* sound = Audio_GetSound(soundId);
    if (!sound) {
        std::printf("Error: no sound exists for soundid %d\n", int(soundId));
        return -1;
    }
    if (!sound->ChannelPlayed()) {
        std::printf("Error: cannot play uncompressed sounds in a sync group\n");
        return -1;
    }
    const char* name = Audio_SoundName(soundId) ? Audio_SoundName(soundId) : sound->name;
    if (!Audio_GroupIsLoaded(sound->group)) {
        std::printf("%s: Audio Group %d is not loaded\n", name, int(sound->group));
        return -1;
    }
    // Done before taking the lock, so the group's thread does not have to wait for the probe.
    if (sound->sampleRate <= 0) Audio_SoundLength(soundId);  // probes the stream
    if (!g->threadStarted) return -1;
    std::lock_guard<std::mutex> guard(g->mutex);
    if (g->sampleRate && g->sampleRate != sound->sampleRate) {
        std::printf("Error: Cannot mix assets of differing sample rates in a sync group.\nNote: Sync group %d uses "
                    "assets with a sample rate of %dHz, but asset %s has a sample rate of %dHz\n",
                    int(index), int(g->sampleRate), name, int(sound->sampleRate));
        return -1;
    }
    if (g->format && g->Channels() != sound->channels) {
        std::printf("Error: Cannot mix assets of differing channel formats in a sync group.\nNote: Sync group %d uses "
                    "assets with %d channel(s), but asset %s has %d channel(s)\n",
                    int(index), int(g->Channels()), name, int(sound->channels));
        return -1;
    }
    const int32_t before = g->trackCount;
    if (before >= int32_t(g->tracks.size())) {
        std::printf("Warning: Audio sync groups cannot contain more than %d tracks.\n", int(g->tracks.size()));
        return before;
    }
    if (sound->sampleRate <= 0 || (sound->channels != 1 && sound->channels != 2)) return -1;
    // The first track decides the rate and format that the checks above hold later tracks to.
    if (!g->sampleRate) g->sampleRate = sound->sampleRate;
    if (!g->format) g->format = sound->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    Track& track = *g->tracks[size_t(before)];
    track.requestedSound = sound;
    track.name = name;
    track.active = true;
    // Raised under the lock after the track is filled in, since the thread goes through the tracks
    // by this count.
    ++g->trackCount;
    return before;
}

namespace {

void SetCommand(int32_t index, Command command) {
    SSyncGroup* g = Find(index);
    if (!g) return;
    std::lock_guard<std::mutex> guard(g->mutex);
    // An empty group has no rate or format to upload a block with, so Start is ignored.
    if (command == Command::Start && g->trackCount == 0) return;
    g->command = command;
}

}  // namespace

void SyncGroup_Start(int32_t group) {
    SetCommand(group, Command::Start);
}

void SyncGroup_Stop(int32_t group) {
    SetCommand(group, Command::Stop);
}

void SyncGroup_Pause(int32_t group) {
    SetCommand(group, Command::Pause);
}

void SyncGroup_Resume(int32_t group) {
    SetCommand(group, Command::Resume);
}

bool SyncGroup_IsPlaying(int32_t index) {
    SSyncGroup* g = Find(index);
    if (!g) return false;
    std::lock_guard<std::mutex> guard(g->mutex);
    // A paused group counts as playing too.
    return g->state != GroupState::Stopped;
}

bool SyncGroup_IsPaused(int32_t index) {
    SSyncGroup* g = Find(index);
    if (!g) return false;
    std::lock_guard<std::mutex> guard(g->mutex);
    return g->state == GroupState::Paused;
}

double SyncGroup_TrackPosition(int32_t index) {
    SSyncGroup* g = Find(index);
    if (!g) return -1.0;
    int32_t rate, channels;
    int64_t position, longest = 0;
    {
        std::lock_guard<std::mutex> guard(g->mutex);
        rate = g->sampleRate;
        channels = g->Channels();
        position = g->position;
        for (int32_t i = 0; i < g->trackCount; ++i) longest = std::max(longest, g->tracks[size_t(i)]->total);
    }
    if (channels == 0 || rate <= 0) return -1.0;
    int32_t offset = 0, queued = 0, processed = 0;
    alGetSourcei(g->source, AL_SAMPLE_OFFSET, &offset);
    alGetSourcei(g->source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(g->source, AL_BUFFERS_PROCESSED, &processed);
    const int32_t waiting = std::max(queued - processed, 0);
    // position counts decoded frames, so the frames of the waiting buffers come off and the offset
    // already played goes back on. For stereo at position 12288 with two buffers waiting, none
    // processed, and offset 1000: 12288 + 1000 - 2 * 8192 / 2 = 5096 frames, about 0.116 s at
    // 44100 Hz.
    int64_t p = position + offset - int64_t(waiting) * 8192 / channels;
    // In a loop the decoded position may have wrapped while the end of the last round is still
    // heard: 2000 + 500 - 8192 = -5692, which with a longest track of 100000 is frame 94308.
    if (g->loop && p < 0) p += longest;
    return double(p) / rate;
}

void SyncGroup_Destroy(int32_t index) {
    SSyncGroup* g = Find(index);
    if (!g) return;
    // Joins the thread, which must be over before the reset frees the group and its mutex.
    Teardown(*g);
    g_groups[size_t(index)].reset();
}

int64_t SyncGroup_StepsRun(int32_t index) {
    SSyncGroup* g = Find(index);
    return g ? g->steps.load() : -1;
}

bool SyncGroup_GetDebug(int32_t index, SyncGroupDebug& out) {
    SSyncGroup* g = Find(index);
    if (!g) return false;
    out = SyncGroupDebug{};
    out.index = index;
    {
        std::lock_guard<std::mutex> guard(g->mutex);
        out.trackCount = g->trackCount;
        out.fails = g->restartCount;
        out.state = int32_t(g->state);
        const int32_t channels = g->Channels();
        for (int32_t i = 0; i < g->trackCount; ++i) {
            const Track& track = *g->tracks[size_t(i)];
            SyncGroupDebug::Channel channel;
            channel.name = track.name;
            // The decoded size: 100000 stereo frames of 2-byte samples are 400000 bytes.
            channel.bytes = track.total * channels * 2;
            channel.channels = channels;
            channel.rate = g->sampleRate;
            channel.syncLength = g->position;
            channel.total = track.total;
            out.channels.push_back(std::move(channel));
        }
    }
    int32_t queued = 0, processed = 0, offset = 0;
    alGetSourcei(g->source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(g->source, AL_BUFFERS_PROCESSED, &processed);
    alGetSourcei(g->source, AL_SAMPLE_OFFSET, &offset);
    out.buffersQueued = std::max(queued - processed, 0);
    const int32_t channels = out.channels.empty() ? 0 : out.channels[0].channels;
    // A block holds kBlockBytes of 16-bit samples: the part of the playing one already heard.
    if (channels > 0 && out.buffersQueued > 0)
        out.fill = std::clamp(float(offset) / float(kBlockBytes / 2 / channels), 0.0f, 1.0f);
    return true;
}

int32_t SyncGroup_Count() {
    int32_t count = 0;
    for (auto& g : g_groups) count += g ? 1 : 0;
    return count;
}

void SyncGroups_Update() {
    for (size_t i = 0; i < g_groups.size(); ++i) {
        SSyncGroup* g = g_groups[i].get();
        if (!g) continue;
        bool failed;
        {
            std::lock_guard<std::mutex> guard(g->mutex);
            if (g->hasError) {
                std::printf("Error (thread index %d): %s", int(i), g->errorText.c_str());
                g->errorText.clear();
                g->hasError = false;
            }
            failed = g->failed;
        }
        // Done after the lock is released, since Teardown takes the same mutex and the group that
        // holds it is then deleted.
        if (failed) SyncGroup_Destroy(int32_t(i));
    }
}

void SyncGroups_Shutdown() {
    // SyncGroup_Destroy passes over empty slots and joins each thread, so none is left running
    // when the list is cleared.
    for (size_t i = 0; i < g_groups.size(); ++i) SyncGroup_Destroy(int32_t(i));
    g_groups.clear();
}
