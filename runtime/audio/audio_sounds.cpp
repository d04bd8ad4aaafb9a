/*
 * Holds the sound assets in the order they were registered, where an asset's index is its id. An
 * asset is registered first, then gets a view of its bytes in the game data, and loading turns
 * those into an AL buffer or keeps them as Ogg data for a decoding channel. Unloading forgets the
 * bytes, after which they can be attached and loaded again. The group, type and length queries go
 * through Audio_GetSound, which passes ids of script sounds on to their own tables.
 */
#include "runtime/audio/audio_sounds.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/audio/al.h"
#include "runtime/audio/audio_groups.h"
#include "runtime/audio/audio_script_sounds.h"
#include "runtime/audio/audio_sound_data.h"

namespace {

// An asset and the texts its record points into.
struct SoundAsset {
    std::string file;
    std::string name;  // without the extension
    std::string path;
    SAudioSound sound;
};

// Held by pointer, since moving an asset could also move the characters of a short string and
// leave sound.name pointing at the old place.
std::vector<std::unique_ptr<SoundAsset>> g_assets;

std::string WithoutExtension(const char* file) {
    std::string name = file ? file : "";
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

void SetKind(SAudioSound& sound, int32_t kind) {
    // Kinds that match no branch, 0 and 101 among them, set no flag, and Audio_LoadSoundData then
    // reads the data as a WAV.
    if ((kind >= 1 && kind <= 99) || kind == 100) {
        sound.streamed = sound.compressed = true;
    } else if (kind == 102) {
        sound.compressed = true;
    } else if (kind == 103) {
        sound.decompressOnLoad = true;
    }
}

}  // namespace

int32_t Audio_RegisterSound(const AudioSoundDesc& desc) {
    auto asset = std::make_unique<SoundAsset>();
    asset->file = desc.file ? desc.file : "";
    asset->name = WithoutExtension(desc.file);
    if (desc.path) asset->path = desc.path;
    SAudioSound& sound = asset->sound;
    sound.name = asset->file.c_str();
    sound.path = desc.path ? asset->path.c_str() : nullptr;
    sound.gain.Set(desc.volume, 0, Audio_ClockNow());
    sound.group = desc.group;
    sound.dataIndex = desc.dataIndex;
    // Marks the length as unknown, so the first Audio_SoundLength works it out.
    sound.length = -1.0f;
    sound.channels = 1;
    SetKind(sound, desc.kind);
    g_assets.push_back(std::move(asset));
    return int32_t(g_assets.size() - 1);
}

void Audio_AttachSoundData(int32_t group, int32_t dataIndex, const uint8_t* bytes, uint32_t size) {
    for (auto& asset : g_assets) {
        if (asset->sound.group != group || asset->sound.dataIndex != dataIndex) continue;
        asset->sound.data = {bytes, size};
        return;
    }
}

void Audio_LoadSoundData(SAudioSound* sound, int32_t group) {
    if (!sound->data.data) return;
    // Without any groups, a sound with data counts as part of group 0, whatever group it was
    // registered with.
    if (Audio_GroupCount() == 0) sound->group = 0;
    if (sound->group != group || sound->streamed) return;
    // Loaded once: a later load of the same group keeps what is there.
    if ((sound->alBuffer != 0 && sound->alBuffer != ~0u) || sound->oggData) return;
    if (sound->decompressOnLoad) {
        sound->oggData = sound->data.data;
        sound->oggSize = sound->data.size;
        uint32_t buffer = DecompressOgg(sound);
        if (buffer) alBufferAdoptData(buffer);
        sound->alBuffer = buffer;
        return;
    }
    if (sound->compressed) {
        // The bytes are not copied: oggData points into the group's data until
        // Audio_FreeSoundBuffer clears it.
        sound->oggData = sound->data.data;
        sound->oggSize = sound->data.size;
        return;
    }
    // Clears an older error, so the check after the parse sees just what this load caused.
    alGetError();
    uint32_t buffer = Audio_ParseWAV(sound->data.data, sound->data.size);
    if (buffer && alGetError() == AL_NO_ERROR) sound->alBuffer = buffer;
}

void Audio_LoadGroupSounds(int32_t group, void (*loaded)(void* user), void* user) {
    for (auto& asset : g_assets) {
        if (Audio_GroupCount() != 0 && asset->sound.group != group) continue;
        Audio_LoadSoundData(&asset->sound, group);
        // Also called for a streamed asset or one without data, where the load does nothing.
        if (loaded) loaded(user);
    }
}

void Audio_FreeSoundBuffer(SAudioSound* sound) {
    uint32_t buffer = sound->alBuffer;
    if (buffer && buffer != ~0u && alIsBuffer(buffer)) {
        alDeleteBuffers(1, &buffer);
        // Records that an unload deleted the buffer. Audio_LoadSoundData treats this value like 0,
        // as not loaded, so the group can be loaded again.
        sound->alBuffer = ~0u;
    }
    // The bytes lived in the group's file, which goes now.
    sound->data = {};
    sound->oggData = nullptr;
    sound->oggSize = 0;
}

int32_t Audio_SoundGroup(int32_t id) {
    SAudioSound* sound = Audio_GetSound(id);
    return sound ? sound->group : -1;
}

void Audio_FreeSounds() {
    for (auto& asset : g_assets) {
        uint32_t buffer = asset->sound.alBuffer;
        if (buffer && buffer != ~0u && alIsBuffer(buffer)) alDeleteBuffers(1, &buffer);
    }
    g_assets.clear();
}

int32_t Audio_SoundCount() {
    return int32_t(g_assets.size());
}

SAudioSound* Audio_GetSound(int32_t id) {
    if (id < 0) return nullptr;
    // Id 400005 gives table 4 and slot 5, so it names asset 5; tables 1 to 3 go to the script
    // sounds.
    int32_t table = id / 100000, slot = id % 100000;
    if (table >= 1 && table <= 3) return Audio_GetScriptSound(id);
    if (slot >= int32_t(g_assets.size())) return nullptr;
    return &g_assets[size_t(slot)]->sound;
}

const char* Audio_SoundName(int32_t id) {
    if (id < 0 || id >= int32_t(g_assets.size())) return nullptr;
    return g_assets[size_t(id)]->name.c_str();
}

int32_t Audio_FindSoundByName(const char* name) {
    if (!name) return -1;
    for (size_t i = g_assets.size(); i-- > 0;)
        if (g_assets[i]->name == name) return int32_t(i);
    return -1;
}

int32_t Audio_SoundType(int32_t id) {
    SAudioSound* sound = Audio_GetSound(id);
    if (!sound) return -1;
    return sound->streamed ? 1 : 0;
}

float Audio_SoundLength(int32_t id) {
    SAudioSound* sound = Audio_GetSound(id);
    if (!sound) return -1.0f;
    if (sound->length > 0.0f) return sound->length;
    if (sound->ChannelPlayed()) {
        if (sound->streamed && !sound->path) {
            std::printf("Warning: No path found for asset '%s'\n", sound->name);
            return sound->length;
        }
        Audio_ProbeOggInfo(sound);
        return sound->length;
    }
    // Before loading and after unloading there is no buffer to measure, so the stored length is
    // returned and a later call tries again.
    if (!sound->alBuffer || sound->alBuffer == ~0u) return sound->length;
    int32_t size = 0, bits = 0, channels = 0, frequency = 0;
    alGetError();
    alGetBufferi(sound->alBuffer, AL_SIZE, &size);
    alGetBufferi(sound->alBuffer, AL_BITS, &bits);
    alGetBufferi(sound->alBuffer, AL_CHANNELS, &channels);
    alGetBufferi(sound->alBuffer, AL_FREQUENCY, &frequency);
    if (alGetError() != AL_NO_ERROR) return -1.0f;
    if (channels <= 0 || bits < 8 || frequency <= 0) return -1.0f;
    // AL_SIZE counts the bytes of all channels: 88200 bytes of 16-bit mono at 22050 Hz are 44100
    // samples, which last 2 seconds. The result is stored, so the next call returns early.
    sound->length = float(double((size / channels) / (bits / 8)) / frequency);
    return sound->length;
}
