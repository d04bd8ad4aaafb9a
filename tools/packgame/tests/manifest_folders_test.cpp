/*
 * Writes manifest folders to a temporary directory, packs them with Manifest_Pack and decodes
 * single chunks of the image with the runtime's layouts. ManifestFolder owns the files on disk and
 * turns a result into an error text, empty on success; ReadChunk finds a chunk by its tag and
 * hands a reader to the test. Further tests pack the program's own game data, and check the
 * generated index header against what the packer puts in the image.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "gamedata/asset_indices.h"
#include "runtime/data/chunk_layouts.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_indices.h"

namespace {

namespace fs = std::filesystem;

// A manifest folder made of the given files (relative name -> text), removed
// when the test ends.
class ManifestFolder {
public:
    // The path depends on the process id alone, so two folders alive in one process share it and
    // the later one replaces the earlier one's files. Finish with one folder before making the
    // next.
    explicit ManifestFolder(const std::map<std::string, std::string>& files)
        : m_path(fs::temp_directory_path() / ("manifest-folder-" + std::to_string(getpid()))) {
        // Files left under this path by an earlier run would otherwise be packed along with the
        // given ones.
        fs::remove_all(m_path);
        for (const auto& [name, text] : files) {
            // Names such as "objects/b.json" need their directory first, since opening a stream
            // for writing does not create it.
            fs::create_directories((m_path / name).parent_path());
            // The temporary stream is closed at the end of the statement, so the text is on disk
            // before Pack reads it. Binary mode keeps line ends as given, which the shader sources
            // are compared by.
            std::ofstream(m_path / name, std::ios::binary) << text;
        }
    }
    ~ManifestFolder() { fs::remove_all(m_path); }

    // The packed image, or the error text.
    std::string Pack(std::vector<uint8_t>& image, ManifestSideFiles* sideFiles = nullptr) const {
        std::string error;
        // A pack that fails without a message still returns text, so comparing the result with ""
        // cannot pass on a silent failure.
        if (!Manifest_Pack(m_path.string(), image, error, sideFiles) && error.empty()) error = "failed";
        return error;
    }
    // The assets' indices as the header takes them, or the error text.
    std::string Indices(std::vector<ManifestAssetIndex>& indices) const {
        std::string error;
        if (!Manifest_AssetIndices(m_path.string(), indices, error) && error.empty()) error = "failed";
        return error;
    }

private:
    fs::path m_path;
};

const char* kGame = R"({"header": {"version": 15, "name": "folders"}})";

// Calls read with the first chunk of that tag and then checks that the reader met no error. When
// the chunk is missing the test fails and read is not called, so the caller's vectors keep what
// they held. The name must be a literal of four letters, which with its closing zero makes the
// array of 5.
template <class Read>
void ReadChunk(const std::vector<uint8_t>& image, const char (&name)[5], Read read) {
    // A chunk's head takes 8 bytes, tag then size, and the loop stops when fewer remain, so both
    // reads stay inside the image.
    for (uint32_t at = 8; at + 8 <= image.size(); at += 8 + Image_ReadU32(image.data() + at + 4)) {
        uint32_t tag = Image_ReadU32(image.data() + at);
        if (tag != ChunkTag(name)) continue;
        ChunkIn in(image.data(), uint32_t(image.size()), at + 8, Image_ReadU32(image.data() + at + 4), tag);
        read(in);
        EXPECT_TRUE(in.Ok()) << in.Error();
        return;
    }
    ADD_FAILURE() << "no chunk " << name;
}

// The file names run against the indices, a.json holding 2 and b.json 0, which shows that the
// place comes from the "index" key and not from the order of reading. Indices nobody gives become
// records that are not present: object 1 and room 0.
TEST(ManifestFolders, ObjectAndRoomFilesLandAtTheirIndices) {
    ManifestFolder folder({
        {"game.json", kGame},
        {"objects/b.json", R"({"index": 0, "name": "obj_b"})"},
        {"objects/a.json", R"({"index": 2, "name": "obj_a", "depth": -5})"},
        {"rooms/r.json", R"({"index": 1, "name": "room_r", "width": 64})"},
    });
    std::vector<uint8_t> image;
    ASSERT_EQ(folder.Pack(image), "");
    std::vector<ObjectSource> objects;
    ReadChunk(image, "OBJT", [&](ChunkIn& in) { OBJT_Layout(in, objects, 15); });
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_STREQ(objects[0].name, "obj_b");
    EXPECT_FALSE(objects[1].present);
    EXPECT_STREQ(objects[2].name, "obj_a");
    EXPECT_EQ(objects[2].depth, -5);
    std::vector<RoomRecord> rooms;
    ReadChunk(image, "ROOM", [&](ChunkIn& in) { ROOM_Layout(in, rooms); });
    ASSERT_EQ(rooms.size(), 2u);
    EXPECT_FALSE(rooms[0].present);
    EXPECT_STREQ(rooms[1].name, "room_r");
    EXPECT_EQ(rooms[1].width, 64);
}

// The whole error text is compared here, not a part of it, so each message must start with the
// path relative to the folder and say nothing more. For a doubled index the file later in name
// order is blamed.
TEST(ManifestFolders, FolderMistakesNameTheFile) {
    struct Case {
        std::map<std::string, std::string> files;
        const char* error;
    } cases[] = {
        {{{"objects/a.json", R"({"index": 1, "name": "x"})"},
          {"objects/b.json", R"({"index": 1, "name": "y"})"}},
         "objects/b.json.index: is given twice"},
        {{{"rooms/a.json", R"({"index": 0, "name": "x"})"}, {"rooms/b.json", R"({"index": 0, "name": "y"})"}},
         "rooms/b.json.index: is given twice"},
        {{{"objects/a.json", "{"}}, "objects/a.json: is not JSON"},
        {{{"rooms/a.json", "[1,"}}, "rooms/a.json: is not JSON"},
        {{{"rooms/a.json", R"({"index": 0})"}}, "rooms/a.json: needs an index and a name"},
    };
    for (Case& c : cases) {
        // Added here so that the cases list only the files at fault; this is why the loop takes
        // them by a reference it can change.
        c.files["game.json"] = kGame;
        std::vector<uint8_t> image;
        // The folder is a temporary and is deleted at the end of this statement, before the next
        // case writes to the same path.
        EXPECT_EQ(ManifestFolder(c.files).Pack(image), c.error);
    }
}

}  // namespace

namespace {

// Shaders stand in a list in game.json, so their index is their place and null keeps place 1
// empty. The vertex and fragment keys are paths relative to the folder, while the image carries
// the text of those files; two shaders may share the same files.
TEST(ManifestFolders, ShadersCarryTheirSourceFilesAndAttributesAtTheirIndices) {
    ManifestFolder folder({
        {"game.json", R"({"header": {"version": 15, "name": "shaders"}, "shaders": [
            {"name": "sh_tint", "type": 1, "vertex": "shaders/tint.vsh", "fragment": "shaders/tint.fsh",
             "attributes": ["in_Position", "in_Colour"]},
            null,
            {"name": "sh_plain", "vertex": "shaders/tint.vsh", "fragment": "shaders/tint.fsh"}]})"},
        {"shaders/tint.vsh", "void main() {}\n"},
        {"shaders/tint.fsh", "out vec4 c; void main() { c = vec4(1.0); }\n"},
    });
    std::vector<uint8_t> image;
    ASSERT_EQ(folder.Pack(image), "");
    ReadChunk(image, "SHDR", [](ChunkIn& in) {
        std::vector<ShaderRecordSource> shaders;
        SHDR_Layout(in, shaders);
        // An ASSERT inside this lambda leaves the lambda only. ReadChunk then still checks the
        // reader, and the test goes on after it.
        ASSERT_EQ(shaders.size(), 3u);
        EXPECT_STREQ(shaders[0].name, "sh_tint");
        EXPECT_EQ(shaders[0].type, 1u);
        EXPECT_STREQ(shaders[0].vertex, "void main() {}\n");
        EXPECT_STREQ(shaders[0].pixel, "out vec4 c; void main() { c = vec4(1.0); }\n");
        ASSERT_EQ(shaders[0].attributes.size(), 2u);
        EXPECT_STREQ(shaders[0].attributes[0], "in_Position");
        EXPECT_FALSE(shaders[1].present);
        EXPECT_STREQ(shaders[2].name, "sh_plain");
        EXPECT_TRUE(shaders[2].attributes.empty());
    });
}

TEST(ManifestFolders, ShaderMistakesAreErrors) {
    struct Case {
        const char* shaders;
        const char* error;
    } cases[] = {
        {R"([{"type": 1}])", "has no name"},
        {R"([{"name": "a", "vertex": "missing.vsh"}])", "cannot be read"},
        {R"([{"name": "a", "colour": 1}])", "unknown key"},
    };
    // The message is searched for the expected part, as the text around it is not pinned. On a
    // mismatch the folder is packed once more to print the full message.
    for (const Case& c : cases) {
        ManifestFolder folder(
            {{"game.json", std::string(R"({"header": {"version": 15}, "shaders": )") + c.shaders + "}"}});
        std::vector<uint8_t> image;
        EXPECT_NE(folder.Pack(image).find(c.error), std::string::npos)
            << c.shaders << ": " << folder.Pack(image);
    }
}

// The packer looks only at a sound file's signature, so a few bytes stand for
// a file here.
const char* kWave = "RIFF----WAVEfmt ";
// Nine bytes against the sixteen of kWave, so a mix-up of the two files shows in their size as
// well as in their text.
const char* kOgg = "OggS-page";

// Follows a sound through two chunks: its SOND record stands at the sound's index, and fileIndex
// in that record leads to the entry in AUDO with its bytes. The two numberings differ on purpose,
// since snd_music is sound 2 but file 0, and the hole at sound 1 takes no AUDO entry.
TEST(ManifestFolders, SoundsLandAtTheirIndicesWithTheirFilesAndGroups) {
    ManifestFolder folder({
        {"game.json",
         R"({"header": {"version": 15, "name": "sounds"}, "audioGroups": ["audiogroup_default"]})"},
        {"sounds/a.json", R"({"index": 2, "name": "snd_music", "file": "music.ogg", "volume": 0.5})"},
        {"sounds/b.json", R"({"index": 0, "name": "snd_jump", "file": "jump.wav", "kind": 0})"},
        {"sounds/jump.wav", kWave},
        {"sounds/music.ogg", kOgg},
    });
    std::vector<uint8_t> image;
    ASSERT_EQ(folder.Pack(image), "");
    std::vector<SoundRecord> sounds;
    ReadChunk(image, "SOND", [&](ChunkIn& in) { SOND_Layout(in, sounds); });
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_FALSE(sounds[1].present);
    // The runtime names a sound by its record's text up to the last ".".
    EXPECT_STREQ(sounds[2].file, "snd_music.ogg");
    // The JSON gives snd_music no kind, so this is the default for an Ogg file. The record's text
    // above joins the sound's name to the extension of its file: "snd_music" and "music.ogg" give
    // "snd_music.ogg".
    EXPECT_EQ(sounds[2].kind, 102);  // an Ogg file is decoded while it plays unless the kind says otherwise
    EXPECT_FLOAT_EQ(sounds[2].volume, 0.5f);
    EXPECT_STREQ(sounds[0].file, "snd_jump.wav");
    EXPECT_EQ(sounds[0].kind, 0);
    // Full volume is the default when the JSON gives none.
    EXPECT_FLOAT_EQ(sounds[0].volume, 1.0f);
    // Files are read in file name order, so a.json's file is entry 0.
    EXPECT_EQ(sounds[2].fileIndex, 0);
    std::vector<ImageBytes> files;
    ReadChunk(image, "AUDO", [&](ChunkIn& in) { AUDO_Layout(in, files); });
    ASSERT_EQ(files.size(), 2u);
    for (const SoundRecord& sound : {sounds[0], sounds[2]}) {
        // The cast turns a negative index into a huge number, so this one comparison refuses both
        // ends before the index is used.
        ASSERT_LT(uint32_t(sound.fileIndex), files.size()) << sound.file;
        const ImageBytes& file = files[size_t(sound.fileIndex)];
        // Only the wave sound was given kind 0, so the kind tells which bytes to expect.
        std::string expected = sound.kind == 0 ? kWave : kOgg;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data), file.size), expected) << sound.file;
    }
    std::vector<AudioGroupRecord> groups;
    ReadChunk(image, "AGRP", [&](ChunkIn& in) { AGRP_Layout(in, groups); });
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_STREQ(groups[0].name, "audiogroup_default");
}

// A sound of another group has its file in that group's own file: a FORM of
// one AUDO chunk whose entries are counted from the start of that file.
TEST(ManifestFolders, AnotherGroupsSoundsGoIntoTheirGroupsOwnFile) {
    // Group 0 stays in the image's AUDO chunk and group 1 goes to a side file. Both snd_jump and
    // snd_theme therefore have fileIndex 0, each in its own file. snd_drums names the same
    // jump.wav as snd_jump but belongs to group 1, so the wave is packed a second time, as entry 1
    // there.
    ManifestFolder folder({
        {"game.json", R"({"header": {"version": 15, "name": "groups"}, "audioGroups": ["default", "music"]})"},
        {"sounds/a.json", R"({"index": 0, "name": "snd_jump", "file": "jump.wav"})"},
        {"sounds/b.json", R"({"index": 1, "name": "snd_theme", "file": "theme.ogg", "group": 1})"},
        {"sounds/c.json", R"({"index": 2, "name": "snd_drums", "file": "jump.wav", "group": 1})"},
        {"sounds/jump.wav", kWave},
        {"sounds/theme.ogg", kOgg},
    });
    std::vector<uint8_t> image;
    ManifestSideFiles sideFiles;
    ASSERT_EQ(folder.Pack(image, &sideFiles), "");
    std::vector<SoundRecord> sounds;
    ReadChunk(image, "SOND", [&](ChunkIn& in) { SOND_Layout(in, sounds); });
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[1].group, 1);
    EXPECT_EQ(sounds[1].fileIndex, 0);
    EXPECT_EQ(sounds[2].fileIndex, 1);
    std::vector<ImageBytes> files;
    ReadChunk(image, "AUDO", [&](ChunkIn& in) { AUDO_Layout(in, files); });
    ASSERT_EQ(files.size(), 1u);
    // Only groups other than 0 get a side file, and the group's number is part of its name.
    ASSERT_EQ(sideFiles.size(), 1u);
    EXPECT_EQ(sideFiles[0].first, "audiogroup1.dat");
    const std::vector<uint8_t>& group = sideFiles[0].second;
    // The FORM head takes 8 bytes and the chunk head the next 8: tag at 8, size at 12, data from
    // 16. More than 20 bytes means that the reads below stay inside the buffer.
    ASSERT_GT(group.size(), 20u);
    EXPECT_EQ(std::string(group.begin() + 8, group.begin() + 12), "AUDO");
    ChunkIn in(group.data(), uint32_t(group.size()), 16, Image_ReadU32(group.data() + 12), ChunkTag("AUDO"));
    std::vector<ImageBytes> groupFiles;
    // The reader is given the side file's own bytes, not the image's, so the offsets stored in the
    // chunk must count from the start of that side file.
    AUDO_Layout(in, groupFiles);
    ASSERT_TRUE(in.Ok()) << in.Error();
    ASSERT_EQ(groupFiles.size(), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(groupFiles[0].data), groupFiles[0].size), kOgg);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(groupFiles[1].data), groupFiles[1].size), kWave);
}

TEST(ManifestFolders, WithoutSoundsTheChunksAreEmptyAndGroupZeroIsNamed) {
    // The map type is written out because a braced pair of two C strings can also match the map's
    // constructor from two iterators.
    ManifestFolder folder(std::map<std::string, std::string>{{"game.json", kGame}});
    std::vector<uint8_t> image;
    ASSERT_EQ(folder.Pack(image), "");
    // The vector starts with one record, so finding it empty afterwards proves that the layout ran
    // and set the size to zero. The files vector below starts with one entry for the same reason.
    // ReadChunk also fails on a missing chunk, so SOND and AUDO must be there even with nothing to
    // hold.
    std::vector<SoundRecord> sounds{SoundRecord{}};
    ReadChunk(image, "SOND", [&](ChunkIn& in) { SOND_Layout(in, sounds); });
    EXPECT_TRUE(sounds.empty());
    std::vector<ImageBytes> files{ImageBytes{}};
    ReadChunk(image, "AUDO", [&](ChunkIn& in) { AUDO_Layout(in, files); });
    EXPECT_TRUE(files.empty());
    std::vector<AudioGroupRecord> groups;
    ReadChunk(image, "AGRP", [&](ChunkIn& in) { AGRP_Layout(in, groups); });
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_STREQ(groups[0].name, "audiogroup_default");
}

// Each case is one sounds/s.json in a folder that is otherwise complete. The signature decides
// what a file is, so text.wav fails in spite of its extension, and kinds 101 and 102 are refused
// when the signature does not fit them. The volume is tried on both sides of its range, and so is
// the group.
TEST(ManifestFolders, SoundMistakesNameTheFile) {
    struct Case {
        const char* sound;
        const char* error;
        // Null packs with kGame, which names no groups and so leaves only group 0. Otherwise this
        // is the JSON text of the audioGroups list.
        const char* groups = nullptr;
    } cases[] = {
        {R"({"index": 0, "name": "s"})", "sounds/s.json: needs a file"},
        {R"({"index": 0, "name": "s", "file": "none.wav"})", "sounds/none.wav: cannot be read"},
        {R"({"index": 0, "name": "s", "file": "text.wav"})",
         "sounds/s.json.file: is neither a RIFF WAVE nor an Ogg file"},
        {R"({"index": 0, "name": "s", "file": "a.wav", "kind": 100})",
         "sounds/s.json.kind: must be 0, 101, 102 or 103"},
        {R"({"index": 0, "name": "s", "file": "a.wav", "kind": 102})",
         "sounds/s.json.kind: needs an Ogg file"},
        {R"({"index": 0, "name": "s", "file": "a.ogg", "kind": 101})",
         "sounds/s.json.kind: needs a RIFF WAVE file"},
        {R"({"index": 0, "name": "s", "file": "a.wav", "volume": 1.5})",
         "sounds/s.json.volume: must be from 0 to 1"},
        {R"({"index": 0, "name": "s", "file": "a.wav", "volume": -0.1})",
         "sounds/s.json.volume: must be from 0 to 1"},
        {R"({"index": 0, "name": "s", "file": "a.wav", "group": 1})",
         "sounds/s.json.group: names no audio group"},
        {R"({"index": 0, "name": "s", "file": "a.wav", "group": -1})",
         "sounds/s.json.group: names no audio group"},
        {R"({"index": 0, "name": "s", "file": "a.wav", "pitch": 2})", "pitch"},
        {R"({"index": 0, "name": "s", "file": "a.wav"})", "audioGroups: must name group 0", "[]"},
    };
    for (const Case& c : cases) {
        std::string game =
            c.groups ? std::string(R"({"header": {"version": 15}, "audioGroups": )") + c.groups + "}"
                     : std::string(kGame);
        // All the sound files are there in each case, so "cannot be read" can only come from
        // none.wav, which is not among them.
        std::map<std::string, std::string> files{{"game.json", game},
                                                 {"sounds/s.json", c.sound},
                                                 {"sounds/a.wav", kWave},
                                                 {"sounds/a.ogg", kOgg},
                                                 {"sounds/text.wav", "not a sound"}};
        ManifestFolder folder(files);
        std::vector<uint8_t> image;
        std::string error = folder.Pack(image);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.sound << ": " << error;
    }
    // Two files giving one index: the second (in name order) is named.
    ManifestFolder twice({{"game.json", kGame},
                          {"sounds/a.json", R"({"index": 0, "name": "x", "file": "a.wav"})"},
                          {"sounds/b.json", R"({"index": 0, "name": "y", "file": "a.wav"})"},
                          {"sounds/a.wav", kWave}});
    std::vector<uint8_t> image;
    EXPECT_EQ(twice.Pack(image), "sounds/b.json.index: is given twice");
}

// Pins the index of each built-in sound, not only its presence: adding, removing or moving one
// means changing this list in step with the game data.
TEST(ManifestFolders, TheProgramsOwnGameDataCarriesItsBuiltInSoundsInTheirOrder) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(Manifest_Pack(ORVENA_GAMEDATA_DIR, image, error)) << error;
    std::vector<SoundRecord> sounds;
    ReadChunk(image, "SOND", [&](ChunkIn& in) { SOND_Layout(in, sounds); });
    const char* const names[] = {"suono_beep1", "suono_beep2",  "suono_beep3", "suono_bau",    "suono_miao",
                                 "suono_squit", "suono_hiho",   "suono_hiii",  "suono_driiin", "suono_quack",
                                 "suono_ok",    "suono_errore", "suono_muu",   "suono_huahah", "suono_nota_piano",
                                 "suono_moneta"};
    ASSERT_EQ(sounds.size(), std::size(names));
    for (size_t i = 0; i < sounds.size(); ++i) {
        EXPECT_EQ(std::string(sounds[i].file), std::string(names[i]) + ".wav");
        EXPECT_EQ(sounds[i].kind, 101);
    }
    std::vector<ImageBytes> files;
    ReadChunk(image, "AUDO", [&](ChunkIn& in) { AUDO_Layout(in, files); });
    // One AUDO entry for each sound, so no two sounds share an entry and none is without its
    // bytes.
    ASSERT_EQ(files.size(), std::size(names));
    for (const ImageBytes& file : files) {
        // 44 bytes is the length of a plain RIFF WAVE head; the piano check below takes its
        // samples from that offset.
        ASSERT_GT(file.size, 44u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data), 4), "RIFF");
    }
    // The piano note: the period with the strongest self-likeness between
    // 50 and 400 Hz (each lag's sum taken as a mean, so short lags gain
    // nothing from overlapping more), over 16-bit samples at 22050 a second.
    ASSERT_LT(size_t(sounds[14].fileIndex), files.size());
    const ImageBytes& piano = files[size_t(sounds[14].fileIndex)];
    std::vector<double> samples;
    // Two bytes make a sample, low byte first, and a single byte left at the end is dropped. The
    // bytes 00 C0 give 0xC000, which is -16384 as a signed number and -0.5 after the division.
    // 8192 samples are about 0.37 seconds, many periods of the note.
    for (uint32_t at = 44; at + 1 < piano.size && samples.size() < 8192; at += 2)
        samples.push_back(int16_t(uint16_t(piano.data[at]) | uint16_t(piano.data[at + 1]) << 8) / 32768.0);
    double best = -1;
    int bestLag = 0;
    // A lag is a period in samples, so the highest pitch gives the shortest lag: 22050 / 400 is 55
    // and 22050 / 50 is 441.
    for (int lag = 22050 / 400; lag <= 22050 / 50; ++lag) {
        double sum = 0;
        for (size_t i = 0; i + size_t(lag) < samples.size(); ++i) sum += samples[i] * samples[i + size_t(lag)];
        // The sum has one product for each pair that overlaps, 8192 - 168 = 8024 at lag 168. The
        // divisor is that count, so the sound must have more samples than the longest lag.
        sum /= double(samples.size() - size_t(lag));
        // A tie keeps the shorter lag. This matters because a periodic sound is about as much like
        // itself after two periods as after one, and the longer lag would read as half the pitch.
        if (sum > best) best = sum, bestLag = lag;
    }
    // bestLag stays 0 if no lag beats the starting value, and the next line divides by it.
    ASSERT_GT(bestLag, 0);
    // A lag of 168 gives 131.25 Hz. The tolerance of 3 accepts lags from 165 to 172.
    EXPECT_NEAR(22050.0 / bestLag, 131, 3);
}

}  // namespace

namespace {

// The program draws text in its own font, and distance-field fonts through
// its own shaders: both stand in its game data.
TEST(ManifestFolders, TheProgramsOwnGameDataCarriesItsFontAndTextShaders) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(Manifest_Pack(ORVENA_GAMEDATA_DIR, image, error)) << error;
    std::vector<FontRecord> fonts;
    ReadChunk(image, "FONT", [&](ChunkIn& in) { FONT_Layout(in, fonts, 15); });
    ASSERT_GE(fonts.size(), 1u);
    // The text font is expected at index 0 exactly; more fonts may follow it.
    ASSERT_TRUE(fonts[0].present);
    EXPECT_STREQ(fonts[0].name, "fnt_text");
    // 95 characters from U+0020 to U+007E and 96 from U+00A0 to U+00FF.
    EXPECT_GE(fonts[0].glyphs.size(), 95u + 96u) << "printable Latin-1 at least";
    std::vector<ShaderRecordSource> shaders;
    ReadChunk(image, "SHDR", [&](ChunkIn& in) { SHDR_Layout(in, shaders); });
    std::vector<std::string> names;
    // A record without a name has a null pointer here, which a std::string must not be built from.
    // The shaders are then looked up by name, so their order is free.
    for (const ShaderRecordSource& s : shaders) names.push_back(s.name ? s.name : "");
    for (const char* name : {"__qv_sdf_shader", "__qv_sdf_effect_shader", "__qv_sdf_blur_shader"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

}  // namespace

namespace {

// A font that names its advance packs only when every glyph has it: the
// editor lays its code out in columns of that width.
TEST(ManifestFolders, AFontsAdvanceHoldsForEveryGlyphOrThePackFails) {
    // An empty error means that the pack must succeed. The third font starts at character 33
    // because its space does advance 4 and would match; the first glyph to differ is then U+0021.
    struct Case {
        const char* font;
        const char* error;
    } cases[] = {
        {R"({"index": 0, "name": "mono", "face": "DejaVu Sans Mono", "size": 9, "last": 255, "advance": 7})", ""},
        {R"({"index": 0, "name": "mono", "face": "DejaVu Sans Mono", "size": 9, "last": 255, "advance": 8})",
         "fonts/a.json.advance: is 8 but U+0020 advances 7"},
        // Proportional: the space is 4 pixels wide at this size, the "m" wider.
        {R"({"index": 0, "name": "sans", "face": "DejaVu Sans", "size": 9, "first": 33, "advance": 4})",
         "fonts/a.json.advance: is 4 but U+0021 advances 5"},
        {R"({"index": 0, "name": "mono", "face": "DejaVu Sans Mono", "size": 9, "advance": -1})",
         "fonts/a.json.advance: must be between 0 and 500"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image;
        ASSERT_EQ(ManifestFolder({{"game.json", kGame}, {"fonts/a.json", c.font}}).Pack(image), c.error) << c.font;
        // A failed pack leaves no font to look at, so only the case without an error goes on to
        // the glyphs.
        if (*c.error) continue;
        std::vector<FontRecord> fonts;
        ReadChunk(image, "FONT", [&](ChunkIn& in) { FONT_Layout(in, fonts, 15); });
        ASSERT_EQ(fonts.size(), 1u);
        // The range up to 255 gives 191 glyphs and not one for each code: U+007F to U+009F are
        // control codes and get none.
        EXPECT_EQ(fonts[0].glyphs.size(), 95u + 96u);
        for (const FontGlyphRecord& g : fonts[0].glyphs) EXPECT_EQ(g.shift, 7) << "U+" << std::hex << g.ch;
    }
}

}  // namespace

namespace {

// The header is read as the packer reads: a file's own index, a list's place,
// holes left out; a name the application cannot take as its own stays in the
// list without a constant; an index given twice fails as the pack does.
TEST(ManifestFolders, TheIndexHeaderNamesEachAssetAtItsIndex) {
    ManifestFolder folder({{"game.json", R"({"header": {"version": 15, "name": "indices"},
                              "sprites": [{"name": "spr_a", "frames": []}, null, {"name": "spr_c", "frames": []}],
                              "shaders": [{"name": "sh_own"}, {"name": "__runtime_shader"}]})"},
                           {"objects/a.json", R"({"index": 4, "name": "obj_four"})"},
                           {"objects/b.json", R"({"index": 1, "name": "obj_one"})"},
                           {"rooms/r.json", R"({"index": 2, "name": "room_two"})"}});
    std::vector<ManifestAssetIndex> indices;
    ASSERT_EQ(folder.Indices(indices), "");
    // Each row is flattened to "kind name index", so one comparison covers content and order.
    // Kinds come in a fixed order and rows within a kind by index: obj_one stands first although
    // its file is read second. The null sprite gives no row, and spr_c keeps index 2.
    std::vector<std::string> rows;
    for (const ManifestAssetIndex& row : indices)
        rows.push_back(std::string(row.kind) + " " + row.name + " " + std::to_string(row.index));
    EXPECT_EQ(rows, (std::vector<std::string>{"object obj_one 1", "object obj_four 4", "room room_two 2",
                                              "sprite spr_a 0", "sprite spr_c 2", "shader sh_own 0",
                                              "shader __runtime_shader 1"}));
    const std::string header = Manifest_AssetIndexHeader(indices);
    // The first two texts are whole namespaces, so a stray constant between their lines would fail
    // too. The third is a row of the list, which keeps the name that gets no constant.
    for (const char* line :
         {"namespace game_object {\ninline constexpr int obj_one = 1;\ninline constexpr int obj_four = 4;\n}",
          "namespace game_sprite {\ninline constexpr int spr_a = 0;\ninline constexpr int spr_c = 2;\n}",
          "    {\"shader\", \"__runtime_shader\", 1},\n"})
        EXPECT_NE(header.find(line), std::string::npos) << line << "\n" << header;
    // C++ reserves names with a double underscore, so this shader must not become a constant. The
    // search includes "int " because the bare name does stand in the list.
    EXPECT_EQ(header.find("int __runtime_shader"), std::string::npos) << header;

    // Replaces the files of the folder above, which is not read again after this point.
    ManifestFolder twice({{"game.json", kGame},
                          {"objects/a.json", R"({"index": 0, "name": "x"})"},
                          {"objects/b.json", R"({"index": 0, "name": "y"})"}});
    EXPECT_EQ(twice.Indices(indices), "objects/b.json.index: is given twice");
}

// The header the application is built with against the game data it runs
// on: every asset packed is listed under its own name at its own index.
TEST(ManifestFolders, TheProgramsOwnGameDataHoldsEveryAssetWhereTheHeaderSays) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(Manifest_Pack(ORVENA_GAMEDATA_DIR, image, error)) << error;
    std::map<std::string, std::vector<std::string>> packed;
    // Stores a name at its index and grows the list as needed, so skipped places hold an empty
    // string. Index 4 in an empty list makes five entries, four of them empty.
    const auto keep = [&](const char* kind, size_t index, const std::string& name) {
        std::vector<std::string>& names = packed[kind];
        if (names.size() <= index) names.resize(index + 1);
        names[index] = name;
    };
    // Works for each record type with a present flag and a name. Sounds have only their file text
    // and are handled on their own below.
    const auto keepNamed = [&](const char* kind, const auto& records) {
        for (size_t i = 0; i < records.size(); ++i)
            if (records[i].present && records[i].name) keep(kind, i, records[i].name);
    };
    std::vector<ObjectSource> objects;
    ReadChunk(image, "OBJT", [&](ChunkIn& in) { OBJT_Layout(in, objects, 15); });
    keepNamed("object", objects);
    std::vector<RoomRecord> rooms;
    ReadChunk(image, "ROOM", [&](ChunkIn& in) { ROOM_Layout(in, rooms); });
    keepNamed("room", rooms);
    std::vector<FontRecord> fonts;
    ReadChunk(image, "FONT", [&](ChunkIn& in) { FONT_Layout(in, fonts, 15); });
    keepNamed("font", fonts);
    std::vector<SpriteRecord> sprites;
    ReadChunk(image, "SPRT", [&](ChunkIn& in) { SPRT_Layout(in, sprites, true); });
    keepNamed("sprite", sprites);
    std::vector<ShaderRecordSource> shaders;
    ReadChunk(image, "SHDR", [&](ChunkIn& in) { SHDR_Layout(in, shaders); });
    keepNamed("shader", shaders);
    // A sound's name is its file's without the extension.
    std::vector<SoundRecord> sounds;
    ReadChunk(image, "SOND", [&](ChunkIn& in) { SOND_Layout(in, sounds); });
    for (size_t i = 0; i < sounds.size(); ++i)
        if (sounds[i].present) {
            // Cuts at the last dot only, so a sound name that has dots of its own keeps them.
            const std::string file = sounds[i].file;
            keep("sound", i, file.substr(0, file.rfind('.')));
        }

    std::map<std::string, size_t> listed;
    // Checks one direction: each row of the built-in list must find its name in the packed data at
    // that index. A kind that was not packed gets an empty list from the map, and a negative index
    // becomes huge in the cast, so both stop at the ASSERT.
    for (const GameAssetIndex& row : kGameAssetIndices) {
        ++listed[row.kind];
        const std::vector<std::string>& names = packed[row.kind];
        ASSERT_LT(size_t(row.index), names.size()) << row.kind << " " << row.name;
        EXPECT_EQ(names[size_t(row.index)], row.name) << row.kind << " " << row.index;
    }
    // The other direction: for each packed kind the number of rows must equal the number of names
    // that are not empty. An asset added to the game data but absent from the header shows here,
    // and a kind with no rows counts as 0.
    for (const auto& [kind, names] : packed)
        EXPECT_EQ(listed[kind], size_t(std::count_if(names.begin(), names.end(),
                                                     [](const std::string& name) { return !name.empty(); })))
            << kind;
    // The constants are the list's rows.
    EXPECT_EQ(packed["object"][game_object::main_code_ctrl], "main_code_ctrl");
    EXPECT_EQ(packed["sprite"][game_sprite::spr_immagine_mancante], "spr_immagine_mancante");
}

}  // namespace
