#include "tools/packgame/manifest_sounds.h"

#include <cstring>
#include <string>
#include <vector>

#include "tools/packgame/chunk_writers.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_folder.h"
#include "tools/packgame/manifest_json.h"
#include "tools/packgame/sound_synth.h"

namespace {

// The sound kinds a packed sound may have: the others stream from a file of
// their own beside the game data, which the packer does not place.
enum class SoundFile { Wave, Ogg };
struct SoundKind {
    int32_t code;
    SoundFile file;
};
constexpr SoundKind kSoundKinds[] = {
    {0, SoundFile::Wave},
    {101, SoundFile::Wave},
    {102, SoundFile::Ogg},
    {103, SoundFile::Ogg},
};

bool IsWave(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
           std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
}
bool IsOgg(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0;
}

// The text after the last "." of a file name, with the dot; empty when none.
std::string Extension(const std::string& file) {
    size_t dot = file.rfind('.');
    size_t slash = file.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return file.substr(dot);
}

// Reads one sound file of the folder into its record; its data becomes the
// next entry of the group's files.
uint32_t ReadSound(json_object* root, const std::string& where, ManifestPack& pack, SoundRecord& sound,
                   uint32_t groupCount) {
    ManifestMembers m(root, where);
    uint32_t at = Manifest_TakeIndexAndName(m, sound.file);
    sound.present = true;
    const char* file = nullptr;
    if (json_object* v = m.Take("file")) file = Manifest_Text(v, m.Where("file"));
    json_object* synth = m.Take("synth");
    if ((!file || !*file) == !synth) Manifest_Fail(m.Where(), "needs a file or a synth list, one of them");
    // A synthesised sound is made here, as a WAVE file would hold it.
    if (synth) {
        pack.files.push_back(Synth_Wave(Synth_Read(synth, m.Where("synth"))));
        file = ".wav";
    }
    const std::vector<uint8_t>& bytes = synth ? pack.files.back() : pack.ReadFile(std::string("sounds/") + file);
    if (!IsWave(bytes) && !IsOgg(bytes))
        Manifest_Fail(m.Where("file"), "is neither a RIFF WAVE nor an Ogg file");
    sound.kind = IsWave(bytes) ? 101 : 102;
    if (json_object* v = m.Take("kind")) {
        sound.kind = Manifest_Signed32(v, m.Where("kind"));
        const SoundKind* kind = nullptr;
        for (const SoundKind& k : kSoundKinds)
            if (k.code == sound.kind) kind = &k;
        if (!kind) Manifest_Fail(m.Where("kind"), "must be 0, 101, 102 or 103");
        if ((kind->file == SoundFile::Wave) != IsWave(bytes))
            Manifest_Fail(m.Where("kind"),
                          kind->file == SoundFile::Wave ? "needs a RIFF WAVE file" : "needs an Ogg file");
    }
    if (json_object* v = m.Take("volume")) {
        double volume = Manifest_Number(v, m.Where("volume"));
        if (!(volume >= 0 && volume <= 1)) Manifest_Fail(m.Where("volume"), "must be from 0 to 1");
        sound.volume = float(volume);
    }
    Manifest_TakeSigned(m, "group", sound.group);
    if (sound.group < 0 || uint32_t(sound.group) >= groupCount)
        Manifest_Fail(m.Where("group"), "names no audio group");
    m.CheckAllTaken();
    // The runtime names a sound by its record's text up to the last ".", so
    // the record carries the manifest's name with the file's extension.
    pack.texts.push_back(std::string(sound.file) + Extension(file));
    sound.file = pack.texts.back().c_str();
    // Group 0's files are the game data's own; every other group's go to its own file.
    if (pack.groupAudioFiles.size() < groupCount) pack.groupAudioFiles.resize(groupCount);
    std::vector<ImageBytes>& groupFiles = sound.group == 0 ? pack.audioFiles : pack.groupAudioFiles[size_t(sound.group)];
    sound.fileIndex = int32_t(groupFiles.size());
    groupFiles.push_back({bytes.data(), uint32_t(bytes.size())});
    return at;
}

}  // namespace

void Manifest_PackSounds(json_object* audioGroups, ManifestPack& pack) {
    std::vector<AudioGroupRecord> groups;
    if (audioGroups) {
        Manifest_Array(audioGroups, "audioGroups");
        for (size_t i = 0; i < json_object_array_length(audioGroups); ++i)
            groups.push_back({Manifest_Text(json_object_array_get_idx(audioGroups, i), "audioGroups")});
        if (groups.empty()) Manifest_Fail("audioGroups", "must name group 0");
    } else {
        groups.push_back({"audiogroup_default"});
    }
    std::vector<SoundRecord> sounds;
    ManifestFiles files;  // holds the names the records point at until the chunk is written
    files.ReadFolder(pack.folder, "sounds", [&](json_object* root, const std::string& where) {
        SoundRecord sound;
        uint32_t index = ReadSound(root, where, pack, sound, uint32_t(groups.size()));
        if (index >= sounds.size()) sounds.resize(index + 1);
        if (sounds[index].present) Manifest_Fail(where + ".index", "is given twice");
        sounds[index] = sound;
    });
    Pack_SOND(pack.writer, sounds);
    Pack_AGRP(pack.writer, groups);
}

void Manifest_PackAudioFiles(json_object*, ManifestPack& pack) {
    Pack_AUDO(pack.writer, pack.audioFiles);
    for (size_t group = 1; group < pack.groupAudioFiles.size(); ++group) {
        if (pack.groupAudioFiles[group].empty()) continue;
        pack.sideFiles.push_back({"audiogroup" + std::to_string(group) + ".dat",
                                  Pack_AudioGroupFile(pack.groupAudioFiles[group])});
    }
}
