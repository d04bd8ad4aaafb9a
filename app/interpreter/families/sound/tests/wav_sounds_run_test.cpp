// WAV files in a run on the null audio device: "suona_v2" plays a 16-bit
// file of the save area as a buffer sound holding the file's samples, one
// sound per file however often the command runs; a file the buffer sounds
// cannot play is refused with a message; and the WAV export writes its
// header and ends the program.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/runhost/tests/elements_run_support.h"
#include "gamedata/asset_indices.h"
#include "runtime/audio/audio_sound_data.h"
#include "runtime/audio/audio_sounds.h"
#include "runtime/audio/audio_voices.h"

namespace {

using namespace elements_run;

using Bytes = std::vector<uint8_t>;

constexpr int kObjectWavExport = game_object::WAV_Export;

void Number(Bytes& b, uint32_t v, int width) {
    for (int k = 0; k < width; ++k) b.push_back(uint8_t(v >> (8 * k)));
}
void Tag(Bytes& b, const char* t) { b.insert(b.end(), t, t + 4); }

// A PCM file: header fields as given, then `data` bytes of samples.
Bytes Wave(int format, int channels, int rate, int bits, const Bytes& data, uint32_t dataSize) {
    Bytes b;
    Tag(b, "RIFF");
    Number(b, 36 + uint32_t(data.size()), 4);
    Tag(b, "WAVE");
    Tag(b, "fmt ");
    Number(b, 16, 4);
    Number(b, uint32_t(format), 2);
    Number(b, uint32_t(channels), 2);
    Number(b, uint32_t(rate), 4);
    Number(b, uint32_t(rate * channels * bits / 8), 4);
    Number(b, uint32_t(channels * bits / 8), 2);
    Number(b, uint32_t(bits), 2);
    Tag(b, "data");
    Number(b, dataSize, 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Stereo frames whose left and right samples differ: (100 i, -150 i).
Bytes StereoSamples(int frames) {
    Bytes b;
    for (int i = 0; i < frames; ++i) {
        Number(b, uint16_t(int16_t(100 * i)), 2);
        Number(b, uint16_t(int16_t(-150 * i)), 2);
    }
    return b;
}

struct Played {
    int sound;
    float gain, pitch;
};

class WavSoundsRun : public ElementsRun {
protected:
    WavSoundsRun() : ElementsRun("wav_sounds_run") {}

    void Write(const std::string& name, const Bytes& bytes) {
        std::filesystem::create_directories(SaveArea());
        std::ofstream(SaveArea() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    static std::vector<Played> Voices() {
        std::vector<Played> voices;
        for (int i = 0;; ++i) {
            const SAudioVoice* v = Audio_VoiceAt(i);
            if (!v) break;
            if (v->active && v->stopCountdown == 0)
                voices.push_back({int(v->soundId), Audio_SoundGetGain(int32_t(v->voiceId)),
                                  Audio_SoundGetPitch(int32_t(v->voiceId))});
        }
        return voices;
    }
};

// The voice plays a stereo buffer sound at the file's rate whose buffer
// holds the file's samples in their order; every frame's command reuses it.
TEST_F(WavSoundsRun, AStereoFilePlaysItsSamplesThroughOneBufferSound) {
    const int frames = 200;
    const Bytes samples = StereoSamples(frames);
    Write("coro.wav", Wave(1, 2, 22050, 16, samples, uint32_t(samples.size())));
    std::vector<Played> voices;
    std::vector<int> peeked;
    int rate = 0, channels = 0, bufferIndex = -1;
    const ProgramRunResult result = Run(
        "INIZIA\nsuona_v2 --> (SUONO: \"coro.wav\") (VOLUME: 0.5) (INTONAZIONE: 2) (RIPETI_SUONO: 1)\n"
        "CICLO CONTINUO\nsuona_v2 --> (SUONO: \"coro.wav\") (RIPETI_SUONO: 1)\n",
        4, [&](int frame) {
            if (frame != 3) return;
            voices = Voices();
            if (voices.empty()) return;
            if (SAudioSound* sound = Audio_GetSound(voices[0].sound)) {
                rate = sound->sampleRate;
                channels = sound->channels;
                bufferIndex = sound->bufferIndex;
            }
            for (int at : {0, 2, 4, 6, 4 * (frames - 1), 4 * (frames - 1) + 2}) {
                RValue v = Rh_Call(nullptr, nullptr, g_fn_buffer_peek, {RValue(bufferIndex), RValue(at), RValue(4)});
                peeked.push_back(int(Rh_Number(v)));
            }
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.messages.empty());
    ASSERT_GE(voices.size(), 3u);
    std::set<int> sounds;
    for (const Played& v : voices) sounds.insert(v.sound);
    EXPECT_EQ(sounds.size(), 1u);
    // The first command's gain and pitch stayed on its own voice.
    EXPECT_FLOAT_EQ(voices[0].gain, 0.5f);
    EXPECT_FLOAT_EQ(voices[0].pitch, 2.0f);
    EXPECT_FLOAT_EQ(voices[1].gain, 1.0f);
    EXPECT_FLOAT_EQ(voices[1].pitch, 1.0f);
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(channels, 2);
    EXPECT_GE(bufferIndex, 0);
    const int last = frames - 1;
    EXPECT_EQ(peeked, (std::vector<int>{0, 0, 100, -150, 100 * last, -150 * last}));
}

// A RIFF file of the given chunks, each padded to an even size.
Bytes Riff(std::initializer_list<std::pair<const char*, Bytes>> chunks) {
    Bytes body;
    Tag(body, "WAVE");
    for (const auto& [id, bytes] : chunks) {
        Tag(body, id);
        Number(body, uint32_t(bytes.size()), 4);
        body.insert(body.end(), bytes.begin(), bytes.end());
        if (bytes.size() % 2) body.push_back(0);
    }
    Bytes b;
    Tag(b, "RIFF");
    Number(b, uint32_t(body.size()), 4);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}
// A "fmt " chunk of 16-bit PCM, with `extra` bytes after its 16.
Bytes Format(int channels, int rate, size_t extra = 0, int format = 1) {
    Bytes b;
    Number(b, uint32_t(format), 2);
    Number(b, uint32_t(channels), 2);
    Number(b, uint32_t(rate), 4);
    Number(b, uint32_t(rate * channels * 2), 4);
    Number(b, uint32_t(channels * 2), 2);
    Number(b, 16, 2);
    b.insert(b.end(), extra, 0);
    return b;
}

// Files as tools write them, with chunks besides the canonical two, play
// their own samples: the walk finds "fmt " and "data" wherever they stand.
TEST_F(WavSoundsRun, AFileWithMoreChunksPlaysTheSamplesOfItsDataChunk) {
    const int frames = 11025;  // half a second at 22050 Hz
    const Bytes samples = StereoSamples(frames);
    const Bytes list = {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 5, 0, 0, 0, 'L', 'a', 'v', 'f', 0};
    // The tail of the walk's extensible form: size, valid bits, channel
    // mask, then PCM's sub-format.
    Bytes extensible = Format(2, 22050, 0, 0xFFFE);
    for (uint8_t byte : {22, 0, 16, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71})
        extensible.push_back(byte);
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"a LIST chunk before the data", Riff({{"fmt ", Format(2, 22050)}, {"LIST", list}, {"data", samples}})},
        {"a longer format chunk", Riff({{"fmt ", Format(2, 22050, 2)}, {"data", samples}})},
        {"an odd chunk first", Riff({{"junk", {1, 2, 3}}, {"fmt ", Format(2, 22050)}, {"data", samples}})},
        {"the extensible format", Riff({{"fmt ", extensible}, {"fact", {0, 0, 0, 0}}, {"data", samples}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("vero.wav", c.file);
        std::vector<int> peeked;
        double length = 0;
        int rate = 0, channels = 0;
        const ProgramRunResult result =
            Run("INIZIA\nsuona_v2 --> (SUONO: \"vero.wav\")\nCICLO CONTINUO\n", 3, [&](int frame) {
                if (frame != 2) return;
                const std::vector<Played> voices = Voices();
                if (voices.empty()) return;
                const SAudioSound* sound = Audio_GetSound(voices[0].sound);
                if (!sound) return;
                rate = sound->sampleRate;
                channels = sound->channels;
                const double bytes =
                    Rh_Number(Rh_Call(nullptr, nullptr, g_fn_buffer_get_size, {RValue(sound->bufferIndex)}));
                length = bytes / 4 / sound->sampleRate;
                for (int at : {0, 4, 6, 4 * (frames - 1), 4 * (frames - 1) + 2}) {
                    RValue v = Rh_Call(nullptr, nullptr, g_fn_buffer_peek, {RValue(sound->bufferIndex), RValue(at), RValue(4)});
                    peeked.push_back(int(Rh_Number(v)));
                }
            });
        EXPECT_EQ(result.messages, std::vector<std::string>{});
        EXPECT_EQ(rate, 22050);
        EXPECT_EQ(channels, 2);
        EXPECT_DOUBLE_EQ(length, 0.5);
        const int last = frames - 1;
        EXPECT_EQ(peeked, (std::vector<int>{0, 100, -150, int16_t(100 * last), int16_t(-150 * last)}));
    }
}

// What the buffer sounds would refuse with an error that ends the
// application is refused here with a message that says why, once per
// file, and the run goes on; a name that is no file plays nothing and says
// nothing.
TEST_F(WavSoundsRun, AFileThatCannotPlayIsRefusedWithItsReason) {
    const Bytes samples = StereoSamples(100);
    const std::string file = "Errore: file rotto.wav ";
    struct Case {
        Bytes file;
        std::string message;
    } cases[] = {
        {Wave(1, 1, 22050, 8, samples, uint32_t(samples.size())), file + "non è un file WAV a 16 bit."},
        {Wave(3, 2, 22050, 16, samples, uint32_t(samples.size())),
         file + "è compresso (formato 3): si possono suonare solo file PCM."},
        {Wave(1, 2, 96000, 16, samples, uint32_t(samples.size())),
         file + "ha una frequenza di 96000 Hz: si possono suonare solo file da 8000 a 48000 Hz."},
        {Wave(1, 2, 22050, 16, samples, uint32_t(samples.size() - 1)), file + "è incompleto: i dati audio sono tagliati."},
        {Wave(1, 2, 22050, 16, samples, uint32_t(samples.size() + 4)), file + "è incompleto: i dati audio sono tagliati."},
        {Wave(1, 3, 22050, 16, samples, uint32_t(samples.size())),
         file + "ha 3 canali: si possono suonare solo file mono o stereo."},
        {Riff({{"fmt ", Format(2, 22050)}}), file + "non contiene dati audio (\"data\")."},
        {Riff({{"LIST", {1, 2}}, {"data", samples}}), file + "non ha la descrizione del formato audio (\"fmt \")."},
        {Bytes{'R', 'I', 'F', 'F', 0, 0}, file + "non è un file WAV."},
        {Bytes{'O', 'g', 'g', 'S', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0}, file + "non è un file WAV."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Write("rotto.wav", c.file);
        std::vector<Played> voices;
        std::string after;
        const ProgramRunResult result =
            Run("INIZIA\nsuona_v2 --> (SUONO: \"rotto.wav\")\nsuona_v2 --> (SUONO: \"manca.wav\")\ndopo = 1\n"
                "CICLO CONTINUO\nsuona_v2 --> (SUONO: \"rotto.wav\")\n",
                4, [&](int frame) {
                    if (frame != 3) return;
                    voices = Voices();
                    after = ProgramValue("dopo");
                });
        EXPECT_EQ(result.messages, (std::vector<std::string>{c.message}));
        EXPECT_TRUE(voices.empty());
        EXPECT_EQ(after, "1");
    }
}

// A player set to WAV notes plays its file at each note's pitch, the file's
// one sound for every note, after stopping every other sound; a file that
// is not there leaves the notes silent, one that cannot play is refused once.
TEST_F(WavSoundsRun, AMelodyOfWavNotesPlaysItsFileAtEachNotesPitch) {
    const Bytes samples = StereoSamples(200);
    Write("coro.wav", Wave(1, 2, 22050, 16, samples, uint32_t(samples.size())));
    Write("rotto.wav", Wave(1, 1, 22050, 8, samples, uint32_t(samples.size())));
    struct Case {
        const char* file;
        bool sounds;
        std::vector<std::string> messages;
    } cases[] = {
        {"\"coro.wav\"", true, {}},
        {"manca.wav", false, {}},
        {"rotto.wav", false, {"Errore: file rotto.wav non è un file WAV a 16 bit."}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, float>> notes;  // sound, its own pitch, at each new voice
        std::set<uint32_t> seen;
        bool okStopped = false;
        const ProgramRunResult result = Run(
            "INIZIA\nsuona --> (SUONO: suono ok) (RIPETI_SUONO: 1)\n"
            "suona melodia --> (SUONO: suono nota piano) (NOTE: x) (BPM: 60)\nCICLO CONTINUO\n",
            60, [&](int) {
                const std::vector<CInstance*> players = InstancesOf(75);
                if (players.size() != 1) return;
                if (Rh_Number(Rh_Get(players[0], g_var_tot_note)) == 200) {
                    Rh_Set(players[0], g_var_melodia, Rh_Text("Do-Re-"));
                    Rh_Set(players[0], g_var_tipo, RValue(1));
                    Rh_Set(players[0], g_var_suono, Rh_Text(c.file));
                }
                bool ok = false;
                for (int i = 0; const SAudioVoice* v = Audio_VoiceAt(i); ++i) {
                    if (!v->active || v->stopCountdown != 0) continue;
                    if (v->soundId == 10) ok = true;
                    if (v->soundId == 10 || !seen.insert(v->voiceId).second) continue;
                    notes.push_back({int(v->soundId), Audio_SoundGetPitch(int32_t(v->soundId))});
                }
                if (!notes.empty() && !ok) okStopped = true;
            });
        EXPECT_EQ(result.messages, c.messages) << c.file;
        if (!c.sounds) {
            EXPECT_TRUE(notes.empty()) << c.file;
            continue;
        }
        ASSERT_GE(notes.size(), 2u) << c.file;
        EXPECT_EQ(notes[0].first, notes[1].first);
        EXPECT_FLOAT_EQ(notes[0].second, 1.0f);
        EXPECT_NEAR(notes[1].second, 1.122f, 0.001);
        EXPECT_TRUE(okStopped);
    }
}

// The export writes exactly the 44 header bytes, over the start of a file
// already there (whose later bytes stay), and ends the program.
TEST_F(WavSoundsRun, TheWavExportWritesAnEmptyStereoHeaderAndEndsTheProgram) {
    const Bytes header = Wave(1, 2, 44100, 16, {}, 0);
    Bytes longer = header;
    longer.insert(longer.end(), 6, 0xEE);
    struct Case {
        const char* what;
        Bytes before;  // empty: no file
        Bytes after;
    } cases[] = {
        {"a new file", {}, header},
        {"a longer file", Bytes(50, 0xEE), longer},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(SaveArea() / "binfile.dat");
        if (!c.before.empty()) Write("binfile.dat", c.before);
        int lastFrame = -1;
        Run("INIZIA\nCICLO CONTINUO\n", 30, [&](int frame) {
            lastFrame = frame;
            if (frame == 2)
                Rh_Script(nullptr, nullptr, kxl_Script_instance_create,
                          {RValue(0), RValue(0), RValue(double(kObjectWavExport))});
        });
        std::ifstream in(SaveArea() / "binfile.dat", std::ios::binary);
        const Bytes written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(written, c.after) << c.what;
        EXPECT_LT(lastFrame, 10) << c.what;
    }
}

}  // namespace
