// The sound assets: one record per sound of the game data's SOND chunk, in
// SOND order (the index is the asset's id), their data attached from the
// AUDO entries and loaded into AL buffers, and the per-sound queries.
//
// Ids: 0 - 99999 name an asset; 100000 - 399999 the sounds scripts make
// (audio_script_sounds.h); 400000 and above a voice (audio_voices.h).
#pragma once

#include <cstdint>

struct SAudioSound;

constexpr int32_t AUDIO_VOICE_THRESHOLD = 400000;

// A sound as the front end hands it over from a SOND record.
struct AudioSoundDesc {
    const char* file;   // its file name; the sound's name is the text before the last "."
    const char* path;   // the resolved file of a streamed sound, else null
    int32_t kind;
    float volume;
    int32_t group;
    int32_t dataIndex;
};

// Appends an asset; returns its id.
int32_t Audio_RegisterSound(const AudioSoundDesc& desc);
// The first asset of the group whose data index matches takes the bytes.
void Audio_AttachSoundData(int32_t group, int32_t dataIndex, const uint8_t* bytes, uint32_t size);
// Loads the data of every asset of the group (group 0 at start); `loaded`
// is called after each. Runs on the main thread or a group's loader thread.
void Audio_LoadGroupSounds(int32_t group, void (*loaded)(void* user) = nullptr, void* user = nullptr);
// One sound's data: a WAV into an AL buffer, an Ogg decoded whole, or Ogg
// bytes kept for the channels; nothing for a sound of another group.
void Audio_LoadSoundData(SAudioSound* sound, int32_t group);
// Deletes the sound's AL buffer and forgets its data (its group unloads).
void Audio_FreeSoundBuffer(SAudioSound* sound);
// The group of a sound id, -1 when it names none.
int32_t Audio_SoundGroup(int32_t id);
// Deletes every asset with its AL buffer.
void Audio_FreeSounds();
int32_t Audio_SoundCount();

// The record a sound id names, or null; a quotient of 4 or more (id / 100000)
// names the asset of id % 100000.
SAudioSound* Audio_GetSound(int32_t id);
// The asset's name without its extension, or null.
const char* Audio_SoundName(int32_t id);
// The index of the last asset of that name (case-sensitive), -1 when none.
int32_t Audio_FindSoundByName(const char* name);
// 1 streamed, 0 any other sound, -1 none.
int32_t Audio_SoundType(int32_t id);
// Seconds, computed once; -1 when it cannot be found.
float Audio_SoundLength(int32_t id);
