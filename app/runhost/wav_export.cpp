// The WAV export tool, `WAV_Export`: in its creation it writes the 44-byte
// header of an empty 16-bit stereo PCM file at 44100 Hz into "binfile.dat",
// field by field through the byte-file scripts, and ends the program. No
// code of the application creates it.
#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

APP_EVENT(kxl_Object_WAV_Export_Create_0) {
    ArrayOwnerScope owner;
    Rh_Set(self, g_var_chunkSize, RValue(36));
    Rh_Set(self, g_var_Subchunk1Size, RValue(16));
    Rh_Set(self, g_var_AudioFormat, RValue(1));
    Rh_Set(self, g_var_NumChannels, RValue(2));
    Rh_Set(self, g_var_SampleRate, RValue(44100));
    Rh_Set(self, g_var_ByteRate, RValue(44100 * 4));
    Rh_Set(self, g_var_BlockAlign, RValue(2 * 16 / 8));
    Rh_Set(self, g_var_BitsPerSample, RValue(16));
    Rh_Set(self, g_var_SubChunk2Size, RValue(0));
    // Read and write: an existing file keeps its bytes past the header.
    const RValue file = Rh_Call(self, other, g_fn_file_bin_open, {Rh_Text("binfile.dat"), RValue(2)});
    const auto tag = [&](const char* text) {
        Rh_Script(self, other, kxl_Script_file_bin_write_string, {file, Rh_Text(text), RValue(false)});
    };
    const auto number = [&](const NameIdRecord& field, int width) {
        Rh_Script(self, other, kxl_Script_file_bin_write_number, {file, Rh_Get(self, field), RValue(width), RValue(true)});
    };
    tag("RIFF");
    number(g_var_chunkSize, 4);
    tag("WAVE");
    tag("fmt ");
    number(g_var_Subchunk1Size, 4);
    number(g_var_AudioFormat, 2);
    number(g_var_NumChannels, 2);
    number(g_var_SampleRate, 4);
    number(g_var_ByteRate, 4);
    number(g_var_BlockAlign, 2);
    number(g_var_BitsPerSample, 2);
    tag("data");
    number(g_var_SubChunk2Size, 4);
    Rh_Call(self, other, g_fn_file_bin_close, {file});
    Rh_Call(self, other, g_fn_game_end);
}
