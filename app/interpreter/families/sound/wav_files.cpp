// The WAV header's getters, `isWAV`, and the scripts that read a 16-bit
// file's samples into a buffer sound and play it (see the header).
//
// Header, in file order (numbers little-endian, tags four plain bytes):
//   0 "RIFF"  4 size-8  8 "WAVE"  12 "fmt "  16 16  20 format  22 channels
//   24 rate  28 byte rate  32 block align  34 bits  36 "data"  40 data size
//   44 samples
// No chunk is searched for: a longer format chunk shifts the real fields,
// and the getters from offset 36 on then read whatever lies there.
#include "app/interpreter/families/sound/wav_files.h"

#include <map>
#include <string>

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

// Every sample is taken as two bytes written as a signed 16-bit value; a
// write that finds the fixed buffer full stores nothing.
RValue& kxl_Script_WAV_get_data(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_WAV_get_data", 0);
    result.SetUndefined();
    const RValue file = Argument(argc, args, 0);
    const RValue buffer = Argument(argc, args, 1);
    Stmt_Builtin(g_fn_buffer_seek, self, {buffer, RValue(kSeekStart), RValue(0)});
    Stmt_Builtin(g_fn_file_bin_seek, self, {file, RValue(kHeaderBytes)});
    const double channels = Real(Stmt_Call(kxl_Script_WAV_get_num_channels, self, other, {file}));
    const double count = channels * Real(Stmt_Call(kxl_Script_WAV_get_sample_count, self, other, {file}));
    for (double i = 0; i < count; ++i) {
        const RValue sample = Stmt_Call(kxl_Script_file_bin_read_number, self, other, {file, RValue(2), RValue(true)});
        Stmt_Builtin(g_fn_buffer_write, self, {buffer, RValue(kBufferS16), sample});
    }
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
    // Other counts go on as they are, for the buffer sound to refuse.
    RValue code = channels;
    if (Real(channels) == 1) code = RValue(kAudioMono);
    else if (Real(channels) == 2) code = RValue(kAudioStereo);
    const RValue sound = Stmt_Builtin(g_fn_audio_create_buffer_sound,
                                      self, {buffer, RValue(kBufferS16), rate, RValue(0), size, code});
    const RValue list = Stmt_Builtin(g_fn_ds_list_create, self, {});
    Stmt_Builtin(g_fn_ds_list_set, self, {list, RValue(0), sound});
    Stmt_Builtin(g_fn_ds_list_set, self, {list, RValue(1), buffer});
    result = list;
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

double Number(CInstance* self, StmtScript getter, const RValue& file) {
    return Real(Stmt_Call(getter, self, self, {file}));
}

// A header the buffer sounds play without an error: 16-bit PCM, one or two
// channels whose frames are what the block align says, a rate they take,
// and a data size of whole frames that lies inside the file.
bool Playable(CInstance* self, const RValue& file) {
    const double size = Real(Stmt_Builtin(g_fn_file_bin_size, self, {file}));
    if (size < kHeaderBytes) return false;
    const RValue isWav = Stmt_Call(kxl_Script_isWAV, self, self, {file});
    if (!RValue_ToBool(&isWav)) return false;
    const double channels = Number(self, kxl_Script_WAV_get_num_channels, file);
    const double rate = Number(self, kxl_Script_WAV_get_sample_rate, file);
    const double data = Number(self, kxl_Script_WAV_get_subchunk2_size, file);
    return Number(self, kxl_Script_WAV_get_audio_format, file) == 1 &&
           Number(self, kxl_Script_WAV_get_bits_per_sample, file) == 16 && (channels == 1 || channels == 2) &&
           Number(self, kxl_Script_WAV_get_block_align, file) == channels * 2 && rate >= kLowestRate &&
           rate <= kHighestRate && data > 0 && data / (channels * 2) == double(int64_t(data / (channels * 2))) &&
           kHeaderBytes + data <= size;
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
    if (Playable(self, file)) {
        const RValue made = Stmt_Call(kxl_Script_WAV_create_audio_buffer, self, self, {file});
        list = Real(made);
    }
    Stmt_Builtin(g_fn_file_bin_close, self, {file});
    if (list < 0) Stmt_Builtin(g_fn_show_message, self, {Stmt_Text(Wav_RefusedMessage(name))});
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
