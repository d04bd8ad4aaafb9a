/*
 * Keeps three tables of run-time sounds (PCM buffer sounds, play queues and Ogg streams) and finds
 * a record by subtracting the table's base from the id. A play queue holds no samples itself: each
 * appended piece becomes a buffer sound whose AL buffer is queued on the queue's voice. Once the
 * source has finished a buffer, it is unqueued, its buffer sound is freed and, for queues that
 * post events, a record is added that Audio_TakeQueueRecords hands over. Destroying a stream just
 * marks it; the record goes once no Ogg channel plays it.
 */
#include "runtime/audio/audio_script_sounds.h"

#include <cstdio>
#include <memory>
#include <string>

#include "runtime/audio/al.h"
#include "runtime/audio/audio_ogg_channels.h"
#include "runtime/audio/audio_sound_data.h"
#include "runtime/audio/audio_sounds.h"
#include "runtime/audio/audio_voices.h"

namespace {

// A record and the texts it points into.
struct ScriptSound {
    // The two strings own the text that sound.name and sound.path point to, so they must not
    // change once those pointers are set.
    std::string name;
    std::string path;
    SAudioSound sound;
};

using Table = std::vector<std::unique_ptr<ScriptSound>>;
// Records are held by pointer, so a table can grow without moving a record whose address
// Audio_GetScriptSound has given out.
Table g_bufferSounds;
Table g_queues;
Table g_streams;
std::vector<AudioQueueRecord> g_queueRecords;

// The first empty slot, else a new one at the end.
size_t TakeSlot(Table& table) {
    // Freeing leaves a null in the table instead of erasing the entry, so the other slots and the
    // ids built from them stay valid.
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i]) {
            table[i] = std::make_unique<ScriptSound>();
            return i;
        }
    table.push_back(std::make_unique<ScriptSound>());
    return table.size() - 1;
}

ScriptSound* Find(Table& table, int64_t id, int32_t base) {
    // With base 200000, id 200003 gives slot 3, while id 300000 gives slot 100000 and is refused,
    // as is the negative slot of an id below the base. A freed slot gives null too.
    int64_t slot = id - base;
    if (slot < 0 || slot >= 100000 || size_t(slot) >= table.size()) return nullptr;
    return table[size_t(slot)].get();
}

void DeleteBuffer(SAudioSound& sound) {
    uint32_t buffer = sound.alBuffer;
    // 0 means no buffer and all ones stands for a record without a usable one; neither is passed
    // to AL.
    if (buffer && buffer != ~0u && alIsBuffer(buffer)) alDeleteBuffers(1, &buffer);
    sound.alBuffer = 0;
}

bool IsId(int32_t soundId, const void* user) {
    return soundId == *static_cast<const int32_t*>(user);
}

// The buffer sound whose AL buffer is this one is freed; its script buffer's index, or -1.
int32_t FreeBufferSoundOf(uint32_t buffer) {
    // Walks the whole table, since the AL buffer name taken off a source does not tell which slot
    // it belongs to.
    for (size_t i = 0; i < g_bufferSounds.size(); ++i)
        if (g_bufferSounds[i] && g_bufferSounds[i]->sound.alBuffer == buffer)
            return Audio_FreeBufferSound(AUDIO_BUFFER_SOUND_BASE + int32_t(i));
    return -1;
}

// Unqueues every processed buffer of the voice's source and frees its buffer sound.
void GiveBack(SAudioVoice* voice, int32_t queueId, bool shutdown) {
    uint32_t source = Audio_VoiceSource(voice);
    if (!source) return;
    int32_t processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    ScriptSound* queue = Find(g_queues, queueId, AUDIO_QUEUE_BASE);
    // When the voice plays something other than a queue, or the queue's record is gone, the
    // buffers are still freed but no event is recorded.
    const bool events = Audio_IsQueueId(voice->soundId) && queue && queue->sound.postsQueueEvents;
    for (int32_t i = 0; i < processed; ++i) {
        uint32_t buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        if (!buffer) break;
        int32_t bufferIndex = FreeBufferSoundOf(buffer);
        if (events) g_queueRecords.push_back({queueId, bufferIndex, shutdown});
    }
}

}  // namespace

SAudioSound* Audio_GetScriptSound(int32_t id) {
    ScriptSound* found = nullptr;
    // Integer division picks the table: 100000 to 199999 give 1, 200000 to 299999 give 2, 300000
    // to 399999 give 3.
    switch (id / 100000) {
        case 1: found = Find(g_bufferSounds, id, AUDIO_BUFFER_SOUND_BASE); break;
        case 2: found = Find(g_queues, id, AUDIO_QUEUE_BASE); break;
        case 3: found = Find(g_streams, id, AUDIO_STREAM_BASE); break;
        default: break;
    }
    if (!found || found->sound.destroyed) return nullptr;
    return &found->sound;
}

int32_t Audio_CreateBufferSound(const uint8_t* bytes, int32_t bufferIndex, int32_t sampleBits, int32_t rate,
                                int32_t offset, int32_t length, int32_t channels) {
    size_t slot = TakeSlot(g_bufferSounds);
    SAudioSound& sound = g_bufferSounds[slot]->sound;
    // Empties the slot on failure so the next create can take it; the sound reference must not be
    // used after that.
    auto fail = [&] {
        g_bufferSounds[slot].reset();
        return -1;
    };
    uint32_t buffer = 0;
    alGenBuffers(1, &buffer);
    if (Audio_ReportALError("Audio_CreateBufferSound(1)") != AL_NO_ERROR || !buffer) return fail();
    const bool stereo = channels == 1;
    int32_t format = sampleBits == 8 ? (stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8)
                                     : (stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16);
    alBufferData(buffer, format, bytes + offset, length, rate);
    if (Audio_ReportALError("Audio_CreateBufferSound(2)") != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        std::printf("audio_create_buffer_sound: can't create buffer from this data - please check the parameters");
        return fail();
    }
    const int32_t id = AUDIO_BUFFER_SOUND_BASE + int32_t(slot);
    g_bufferSounds[slot]->name = "buffer sound " + std::to_string(id);
    sound.name = g_bufferSounds[slot]->name.c_str();
    sound.alBuffer = buffer;
    sound.channels = stereo ? 2 : 1;
    sound.sampleRate = rate;
    const int32_t bytesPerSample = sampleBits == 8 ? 1 : 2;
    // The divisor is the size of a frame: 176400 bytes of 16-bit stereo at 44100 Hz are 44100
    // frames, so the length is 1 second.
    sound.length = float(double(length / (bytesPerSample * sound.channels)) / rate);
    sound.bufferIndex = bufferIndex;
    return id;
}

int32_t Audio_FreeBufferSound(int32_t id) {
    ScriptSound* found = id >= AUDIO_BUFFER_SOUND_BASE ? Find(g_bufferSounds, id, AUDIO_BUFFER_SOUND_BASE) : nullptr;
    if (!found) return -1;
    // Its voices stop before its AL buffer goes, so no source reads freed data.
    Audio_StopVoicesOf(IsId, &id, true);
    const int32_t bufferIndex = found->sound.bufferIndex;
    DeleteBuffer(found->sound);
    g_bufferSounds[size_t(id - AUDIO_BUFFER_SOUND_BASE)].reset();
    return bufferIndex;
}

int32_t Audio_CreatePlayQueue(int32_t sampleBits, int32_t rate, int32_t channels, bool events) {
    size_t slot = TakeSlot(g_queues);
    const int32_t id = AUDIO_QUEUE_BASE + int32_t(slot);
    ScriptSound& queue = *g_queues[slot];
    queue.name = "play queue " + std::to_string(id);
    queue.sound.name = queue.name.c_str();
    queue.sound.alBuffer = ~0u;
    queue.sound.channels = 1;
    queue.sound.length = 0.0f;
    queue.sound.sampleRate = rate;
    // Kept as 1 or 2 and turned back into 8 or 16 bits when Audio_QueueBufferSound makes a buffer
    // sound.
    queue.sound.sampleFormat = sampleBits == 8 ? 1 : 2;
    queue.sound.queueChannels = channels;
    queue.sound.isPlayQueue = true;
    queue.sound.postsQueueEvents = events;
    std::printf("create queue %d\n", int(id));
    return id;
}

int32_t Audio_QueueBufferSound(int32_t queueId, const uint8_t* bytes, int32_t bufferIndex, int32_t offset,
                               int32_t length) {
    ScriptSound* queue = Find(g_queues, queueId, AUDIO_QUEUE_BASE);
    if (!queue) {
        std::printf("audio_queue_buffer_sound: Invalid queue id: %d\n", int(queueId));
        return -1;
    }
    SAudioSound& q = queue->sound;
    // The piece takes its format from the queue, not from the caller, so the buffers on one source
    // share the same rate and layout.
    int32_t bufferSound = Audio_CreateBufferSound(bytes, bufferIndex, q.sampleFormat == 1 ? 8 : 16, q.sampleRate,
                                                  offset, length, q.queueChannels);
    SAudioSound* made = Audio_GetSound(bufferSound);
    if (!made) {
        std::printf("audio_queue_buffer_sound: Invalid buffer sound id: %d\n", int(bufferSound));
        return -1;
    }
    // The stored voice may be out of date. It is used again only while it carries this queue's id
    // and has no stop countdown running; otherwise a new voice is set up before the buffer is
    // queued.
    if (!q.queueVoice || q.queueVoice->stopCountdown != 0 || int64_t(q.queueVoice->soundId) != queueId) {
        q.queueVoice = Audio_SetupQueueVoice(queueId);
        if (!q.queueVoice) {
            std::printf("audio_queue_buffer_sound: Failed to find free voice\n");
            // Without a voice no source would ever finish this buffer and give it back, so it is
            // freed here.
            Audio_FreeBufferSound(bufferSound);
            return -1;
        }
    }
    uint32_t source = Audio_VoiceSource(q.queueVoice);
    alSourceQueueBuffers(source, 1, &made->alBuffer);
    Audio_ReportALError("audio_queue_buffer_sound (queueing buffer)");
    // A looping source does not report its buffers as processed, and GiveBack depends on that
    // count.
    alSourcei(source, AL_LOOPING, 0);
    return int32_t(q.queueVoice->voiceId);
}

void Audio_DrainQueueBuffers(SAudioVoice* voice, int32_t queueId, bool shutdown) {
    if (voice) GiveBack(voice, queueId, shutdown);
}

bool Audio_FreePlayQueue(int32_t id) {
    ScriptSound* queue = Find(g_queues, id, AUDIO_QUEUE_BASE);
    if (!queue) return false;
    if (SAudioVoice* voice = queue->sound.queueVoice; voice && int64_t(voice->soundId) == id) {
        // Every queued buffer counts as finished, and each goes back.
        uint32_t source = Audio_VoiceSource(voice);
        // Stopping marks the queued buffers as processed, but does nothing to a source that has
        // never played, so it is started first. GiveBack can then unqueue them all.
        alSourcePlay(source);
        alSourceStop(source);
        GiveBack(voice, id, true);
        Audio_StopVoice(voice, true);
    }
    // Goes last, because GiveBack looks the queue up by its id to learn whether it posts events.
    g_queues[size_t(id - AUDIO_QUEUE_BASE)].reset();
    return true;
}

std::vector<AudioQueueRecord> Audio_TakeQueueRecords() {
    std::vector<AudioQueueRecord> records;
    // The swap hands each record out once and leaves the list empty for the next tick.
    records.swap(g_queueRecords);
    return records;
}

int32_t Audio_CreateStream(const char* path) {
    size_t slot = TakeSlot(g_streams);
    ScriptSound& stream = *g_streams[slot];
    stream.name = path ? path : "";
    stream.path = stream.name;
    stream.sound.name = stream.name.c_str();
    stream.sound.path = stream.path.c_str();
    stream.sound.streamed = true;
    stream.sound.compressed = true;
    stream.sound.channels = 1;
    stream.sound.length = 0.0f;
    return AUDIO_STREAM_BASE + int32_t(slot);
}

int32_t Audio_DestroyStream(int32_t id) {
    if (id < AUDIO_STREAM_BASE || id >= AUDIO_STREAM_BASE + 100000) {
        std::printf("audio_destroy_stream : Invalid stream id: %d\n", int(id));
        return -1;
    }
    ScriptSound* stream = Find(g_streams, id, AUDIO_STREAM_BASE);
    if (!stream || stream->sound.destroyed) return -1;
    Audio_StopVoicesOf(IsId, &id, true);
    stream->sound.destroyed = true;
    return 1;
}

void Audio_ScriptSoundsTick(int64_t now) {
    for (auto& sound : g_bufferSounds)
        if (sound) sound->sound.gain.Update(now);
    for (size_t i = 0; i < g_queues.size(); ++i) {
        if (!g_queues[i]) continue;
        g_queues[i]->sound.gain.Update(now);
        const int32_t id = AUDIO_QUEUE_BASE + int32_t(i);
        for (int32_t v = 0; SAudioVoice* voice = Audio_VoiceAt(v); ++v) {
            // A voice that is already stopping is passed over, and the first other voice with the
            // queue's id is drained.
            if (int32_t(voice->soundId) != id || voice->stopCountdown != 0) continue;
            GiveBack(voice, id, false);
            break;
        }
    }
}

void Audio_FreeDestroyedStreams() {
    for (size_t i = g_streams.size(); i-- > 0;) {
        if (!g_streams[i] || !g_streams[i]->sound.destroyed) continue;
        // A channel may still read the record on its thread until it has stopped.
        if (OggAudio_PlaysSound(&g_streams[i]->sound)) continue;
        g_streams[i].reset();
    }
}

void Audio_FreeScriptSounds() {
    // Clearing the table frees just the records, so the AL buffers are deleted before it.
    for (auto& sound : g_bufferSounds)
        if (sound) DeleteBuffer(sound->sound);
    g_bufferSounds.clear();
    g_queues.clear();
    g_streams.clear();
    g_queueRecords.clear();
}
