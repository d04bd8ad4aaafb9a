// The sound chunks of a test game with one uncompressed sound: sound 0 in
// the default audio group, named by its file, its bytes in the audio chunk.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/packgame/chunk_writers.h"

inline void PackOneSound(FormWriter& writer, const char* file, const std::vector<uint8_t>& wave) {
    SoundRecord sound;
    sound.present = true;
    sound.kind = 101;
    sound.file = file;
    std::vector<SoundRecord> sounds{sound};
    Pack_SOND(writer, sounds);
    std::vector<AudioGroupRecord> groups{{"audiogroup_default"}};
    Pack_AGRP(writer, groups);
    std::vector<ImageBytes> files{{wave.data(), uint32_t(wave.size())}};
    Pack_AUDO(writer, files);
}
