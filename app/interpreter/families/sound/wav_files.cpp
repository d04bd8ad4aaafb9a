// The WAV header's getters, `isWAV`, and the scripts that read a 16-bit
// file's samples into a buffer sound and play it (see the header).
//
// Header, in file order (numbers little-endian, tags four plain bytes):
//   0 "RIFF"  4 size-8  8 "WAVE"  12 "fmt "  16 16  20 format  22 channels
//   24 rate  28 byte rate  32 block align  34 bits  36 "data"  40 data size
//   44 samples
// The scripts search for no chunk: a longer format chunk shifts the real
// fields, and the getters from offset 36 on then read whatever lies there.
// The files a program plays are read by walking their chunks instead
// (Wav_SoundOf), since most tools write more than the canonical two.
#include "app/interpreter/families/sound/wav_files.h"

#include <map>
#include <string>

#include "app/interpreter/run_messages.h"
#include "app/interpreter/statements_state.h"
#include "runtime/core/convert.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr int kHeaderBytes = 44;
constexpr double kBufferFixed = 0, kBufferS16 = 4, kSeekStart = 0, kAudioMono = 0, kAudioStereo = 1;
constexpr double kLowestRate = 8000, kHighestRate = 48000;

RValue Argument(int argc, RValue** args, int index) {
    RValue value;
    if (index < argc && args[index] && args[index]->Kind() != VALUE_UNSET) value = *args[index];
    else value.SetUndefined();
    return value;
}

double Real(const RValue& value) { return RValue_ToReal(&value); }

RValue Field(CInstance* self, const RValue& file, int offset, int width, bool number) {
    Stmt_Builtin(g_fn_file_bin_seek, self, {file, RValue(offset)});
    if (number) return Stmt_Call(kxl_Script_file_bin_read_number, self, self, {file, RValue(width), RValue(true)});
    return Stmt_Call(kxl_Script_file_bin_read_string, self, self, {file, RValue(4), RValue(false)});
}

}  // namespace

#define WAV_GETTER(name, offset, width, number)                                                          \
    RValue& kxl_Script_##name(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {    \
        StackTraceFrame frame("kxl_Script_" #name, 0);                                                   \
        result = Field(self, Argument(argc, args, 0), offset, width, number);                            \
        return result;                                                                                   \
    }
WAV_GETTER(WAV_get_chunk_ID, 0, 4, false)
WAV_GETTER(WAV_get_chunk_size, 4, 4, true)
WAV_GETTER(WAV_get_format, 8, 4, false)
WAV_GETTER(WAV_get_subchunk1_ID, 12, 4, false)
WAV_GETTER(WAV_get_subchunk1_size, 16, 4, true)
WAV_GETTER(WAV_get_audio_format, 20, 2, true)
WAV_GETTER(WAV_get_num_channels, 22, 2, true)
WAV_GETTER(WAV_get_sample_rate, 24, 4, true)
WAV_GETTER(WAV_get_byte_rate, 28, 4, true)
WAV_GETTER(WAV_get_block_align, 32, 2, true)
WAV_GETTER(WAV_get_bits_per_sample, 34, 2, true)
WAV_GETTER(WAV_get_subchunk2_ID, 36, 4, false)
WAV_GETTER(WAV_get_subchunk2_size, 40, 4, true)
#undef WAV_GETTER

// An ordinary division: a fraction for a data size that is no multiple of
// the block align, an infinity for a block align of 0. The data size is
// read last, so the position is left at the first sample.
RValue& kxl_Script_WAV_get_sample_count(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_WAV_get_sample_count", 0);
    const RValue file = Argument(argc, args, 0);
    const double align = Real(Stmt_Call(kxl_Script_WAV_get_block_align, self, other, {file}));
    const double size = Real(Stmt_Call(kxl_Script_WAV_get_subchunk2_size, self, other, {file}));
    result = size / align;
    return result;
}

// Only the two tags that open the file are looked at; the format is not
// read when the first tag is wrong.
RValue& kxl_Script_isWAV(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_isWAV", 0);
    const RValue file = Argument(argc, args, 0);
    RValue tag = Stmt_Call(kxl_Script_WAV_get_chunk_ID, self, other, {file});
    if (Stmt_TextOf(&tag) != "RIFF") {
        result = RValue(false);
        return result;
    }
    tag = Stmt_Call(kxl_Script_WAV_get_format, self, other, {file});
    result = RValue(Stmt_TextOf(&tag) == "WAVE");
    return result;
}

namespace {

// `count` samples of two bytes from `at` in the file, each written to the
// buffer as a signed 16-bit value; a write that finds the fixed buffer full
// stores nothing.
void ReadSamples(CInstance* self, CInstance* other, const RValue& file, const RValue& buffer, double at, double count) {
    Stmt_Builtin(g_fn_buffer_seek, self, {buffer, RValue(kSeekStart), RValue(0)});
    Stmt_Builtin(g_fn_file_bin_seek, self, {file, RValue(at)});
    for (double i = 0; i < count; ++i) {
        const RValue sample = Stmt_Call(kxl_Script_file_bin_read_number, self, other, {file, RValue(2), RValue(true)});
        Stmt_Builtin(g_fn_buffer_write, self, {buffer, RValue(kBufferS16), sample});
    }
}

// The WAV sound list of a buffer holding `size` bytes of samples: the
// buffer sound that plays it, then the buffer.
RValue SoundList(CInstance* self, const RValue& buffer, const RValue& size, const RValue& rate, const RValue& channels) {
    // Other counts go on as they are, for the buffer sound to refuse.
    RValue code = channels;
    if (Real(channels) == 1) code = RValue(kAudioMono);
    else if (Real(channels) == 2) code = RValue(kAudioStereo);
    const RValue sound = Stmt_Builtin(g_fn_audio_create_buffer_sound,
                                      self, {buffer, RValue(kBufferS16), rate, RValue(0), size, code});
    const RValue list = Stmt_Builtin(g_fn_ds_list_create, self, {});
    Stmt_Builtin(g_fn_ds_list_set, self, {list, RValue(0), sound});
    Stmt_Builtin(g_fn_ds_list_set, self, {list, RValue(1), buffer});
    return list;
}

}  // namespace

// Every sample of the header's count is taken as two bytes from offset 44.
RValue& kxl_Script_WAV_get_data(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_WAV_get_data", 0);
    result.SetUndefined();
    const RValue file = Argument(argc, args, 0);
    const double channels = Real(Stmt_Call(kxl_Script_WAV_get_num_channels, self, other, {file}));
    const double count = channels * Real(Stmt_Call(kxl_Script_WAV_get_sample_count, self, other, {file}));
    ReadSamples(self, other, file, Argument(argc, args, 1), kHeaderBytes, count);
    return result;
}

RValue& kxl_Script_WAV_create_audio_buffer(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_WAV_create_audio_buffer", 0);
    const RValue file = Argument(argc, args, 0);
    const RValue size = Stmt_Call(kxl_Script_WAV_get_subchunk2_size, self, other, {file});
    const RValue buffer = Stmt_Builtin(g_fn_buffer_create, self, {size, RValue(kBufferFixed), RValue(2)});
    Stmt_Call(kxl_Script_WAV_get_data, self, other, {file, buffer});
    const RValue rate = Stmt_Call(kxl_Script_WAV_get_sample_rate, self, other, {file});
    const RValue channels = Stmt_Call(kxl_Script_WAV_get_num_channels, self, other, {file});
    result = SoundList(self, buffer, size, rate, channels);
    return result;
}

// Pitch and gain go on the sound itself, before the voice starts: they also
// reach the sound's voices that are already playing.
RValue& kxl_Script_WAV_play(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_WAV_play", 0);
    result.SetUndefined();
    const RValue sound = Stmt_Builtin(g_fn_ds_list_find_value, self, {Argument(argc, args, 0), RValue(0)});
    Stmt_Builtin(g_fn_audio_sound_pitch, self, {sound, Argument(argc, args, 3)});
    Stmt_Builtin(g_fn_audio_sound_gain, self, {sound, Argument(argc, args, 4), RValue(0)});
    Stmt_Builtin(g_fn_audio_play_sound, self, {sound, Argument(argc, args, 1), Argument(argc, args, 2)});
    return result;
}

namespace {

// One record per file name for the run: its list, or -1 for a file refused
// (so its message is shown once).
std::map<std::string, double>& Sounds() {
    static std::map<std::string, double> sounds;
    return sounds;
}

double ReadNumber(CInstance* self, const RValue& file, double at, int width) {
    Stmt_Builtin(g_fn_file_bin_seek, self, {file, RValue(at)});
    return Real(Stmt_Call(kxl_Script_file_bin_read_number, self, self, {file, RValue(width), RValue(true)}));
}
std::string ReadTag(CInstance* self, const RValue& file, double at) {
    Stmt_Builtin(g_fn_file_bin_seek, self, {file, RValue(at)});
    const RValue tag = Stmt_Call(kxl_Script_file_bin_read_string, self, self, {file, RValue(4), RValue(false)});
    return std::string(Stmt_TextOf(&tag));
}

constexpr double kFormatPcm = 1, kFormatExtensible = 0xFFFE;

// What a player needs of a file, found by walking its chunks: a real file
// often holds more than the canonical two ("LIST" with the tool that wrote
// it, "fact", a longer "fmt "), in any order before the samples.
struct WavLayout {
    double format = 0, channels = 0, rate = 0, blockAlign = 0, bits = 0;
    double dataAt = -1, dataSize = 0;
    bool hasFormat = false;
};

// The reason a file cannot play, or the empty text when it can; every text
// names the file and what is wrong with it.
std::string Refusal(CInstance* self, const RValue& file, const std::string& name, WavLayout& wav) {
    const double size = Real(Stmt_Builtin(g_fn_file_bin_size, self, {file}));
    if (size < 12 || ReadTag(self, file, 0) != "RIFF" || ReadTag(self, file, 8) != "WAVE")
        return "Errore: file " + name + " non è un file WAV.";
    // Chunks follow one another from byte 12, each an id, a size and its
    // bytes padded to an even count. A chunk whose size runs past the end
    // ends the walk (a cut file, or a size left unwritten).
    for (double at = 12; at + 8 <= size;) {
        const std::string id = ReadTag(self, file, at);
        const double length = ReadNumber(self, file, at + 4, 4);
        if (id == "fmt " && length >= 16 && at + 8 + length <= size) {
            wav.hasFormat = true;
            wav.format = ReadNumber(self, file, at + 8, 2);
            wav.channels = ReadNumber(self, file, at + 10, 2);
            wav.rate = ReadNumber(self, file, at + 12, 4);
            wav.blockAlign = ReadNumber(self, file, at + 20, 2);
            wav.bits = ReadNumber(self, file, at + 22, 2);
            // The extensible form names its real format in its first two
            // bytes of sub-format.
            if (wav.format == kFormatExtensible && length >= 40) wav.format = ReadNumber(self, file, at + 32, 2);
        } else if (id == "data") {
            wav.dataAt = at + 8;
            wav.dataSize = length;
            break;
        }
        at += 8 + length + (int64_t(length) % 2);
    }
    const std::string prefix = "Errore: file " + name;
    if (!wav.hasFormat) return prefix + " non ha la descrizione del formato audio (\"fmt \").";
    if (wav.format != kFormatPcm)
        return prefix + " è compresso (formato " + Stmt_NumberText(wav.format) + "): si possono suonare solo file PCM.";
    if (wav.bits != 16) return Wav_RefusedMessage(name);
    if (wav.channels != 1 && wav.channels != 2)
        return prefix + " ha " + Stmt_NumberText(wav.channels) + " canali: si possono suonare solo file mono o stereo.";
    if (wav.blockAlign != wav.channels * 2)
        return prefix + " ha un'intestazione danneggiata (blocco di " + Stmt_NumberText(wav.blockAlign) + " byte).";
    if (wav.rate < kLowestRate || wav.rate > kHighestRate)
        return prefix + " ha una frequenza di " + Stmt_NumberText(wav.rate) + " Hz: si possono suonare solo file da " +
               Stmt_NumberText(kLowestRate) + " a " + Stmt_NumberText(kHighestRate) + " Hz.";
    if (wav.dataAt < 0) return prefix + " non contiene dati audio (\"data\").";
    if (wav.dataSize <= 0) return prefix + " non contiene alcun suono.";
    const double frame = wav.channels * 2;
    if (wav.dataAt + wav.dataSize > size || wav.dataSize / frame != double(int64_t(wav.dataSize / frame)))
        return prefix + " è incompleto: i dati audio sono tagliati.";
    return "";
}

}  // namespace

std::string Wav_RefusedMessage(const std::string& name) {
    return "Errore: file " + name + " non è un file WAV a 16 bit.";
}

double Wav_SoundOf(CInstance* self, const std::string& name) {
    const auto found = Sounds().find(name);
    if (found != Sounds().end()) return found->second;
    const RValue exists = Stmt_Builtin(g_fn_file_exists, self, {Stmt_Text(name)});
    if (!RValue_ToBool(&exists)) return -1;
    const RValue file = Stmt_Builtin(g_fn_file_bin_open, self, {Stmt_Text(name), RValue(0)});
    if (Real(file) < 0) return -1;
    double list = -1;
    WavLayout wav;
    const std::string refusal = Refusal(self, file, name, wav);
    if (refusal.empty()) {
        const RValue size(wav.dataSize);
        const RValue buffer = Stmt_Builtin(g_fn_buffer_create, self, {size, RValue(kBufferFixed), RValue(2)});
        ReadSamples(self, self, file, buffer, wav.dataAt, wav.dataSize / 2);
        list = Real(SoundList(self, buffer, size, RValue(wav.rate), RValue(wav.channels)));
    }
    Stmt_Builtin(g_fn_file_bin_close, self, {file});
    if (!refusal.empty()) Stmt_TellOnce(self, refusal);
    Sounds()[name] = list;
    return list;
}

void Wav_ReleaseRun(CInstance* self) {
    for (const auto& [name, list] : Sounds()) {
        if (list < 0) continue;
        const RValue sound = Stmt_Builtin(g_fn_ds_list_find_value, self, {RValue(list), RValue(0)});
        const RValue buffer = Stmt_Builtin(g_fn_ds_list_find_value, self, {RValue(list), RValue(1)});
        Stmt_Builtin(g_fn_audio_stop_sound, self, {sound});
        Stmt_Builtin(g_fn_audio_free_buffer_sound, self, {sound});
        Stmt_Builtin(g_fn_buffer_delete, self, {buffer});
        Stmt_Builtin(g_fn_ds_list_destroy, self, {RValue(list)});
    }
    Sounds().clear();
}
