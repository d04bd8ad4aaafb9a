// The microphone's level, `obj_mic`: it records from the first recording
// device and folds every delivery's samples into a smoothed magnitude, an
// exponential moving average with a weight of 0.003 per sample that the
// very first sample starts at its own magnitude. A delivery of n bytes
// folds in its first n / 16 samples (taken up to a whole number), about an
// eighth of them.
//
// The run controller destroys the object when the run room ends, and its
// destroy event stops the recording and deletes its buffer: a recording
// left running would refuse the next run's start.
#include <cmath>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr double kBufferBytes = 9600, kBufferFixed = 0, kBufferS16 = 4, kSeekStart = 0;
constexpr double kWeight = 0.003;

}  // namespace

APP_EVENT(kxl_Object_obj_mic_Create_0) {
    ArrayOwnerScope owner;
    Rh_Set(self, g_var_microphone_volume, RValue(0));
    Rh_Set(self, g_var_us_old, RValue(-1));
    // Without a recording device nothing starts and the level stays 0.
    if (Rh_Number(Rh_Call(self, other, g_fn_audio_get_recorder_count)) == 0) return;
    Rh_Set(self, g_var_audio_record, Rh_Call(self, other, g_fn_audio_start_recording, {RValue(0)}));
    Rh_Set(self, g_var_audio_buffer,
           Rh_Call(self, other, g_fn_buffer_create, {RValue(kBufferBytes), RValue(kBufferFixed), RValue(2)}));
}

// Every delivery, whichever recording it comes from.
APP_EVENT(kxl_Object_obj_mic_Other_73) {
    ArrayOwnerScope owner;
    const RValue map = Rh_GetBuiltin(self, g_var_async_load);
    const RValue length = Rh_Call(self, other, g_fn_ds_map_find_value, {map, Rh_Text("data_len")});
    Rh_Set(self, g_var_len, length);
    const RValue buffer = Rh_Get(self, g_var_audio_buffer);
    Rh_Call(self, other, g_fn_buffer_seek, {buffer, RValue(kSeekStart), RValue(0)});
    Rh_Call(self, other, g_fn_buffer_copy,
            {Rh_Call(self, other, g_fn_ds_map_find_value, {map, Rh_Text("buffer_id")}), RValue(0), length, buffer, RValue(0)});
    const double bound = Rh_Number(length) / 16;
    for (double i = 0; i < bound; ++i) {
        const double s = std::fabs(Rh_Number(Rh_Call(self, other, g_fn_buffer_read, {buffer, RValue(kBufferS16)})));
        if (Rh_Number(Rh_Get(self, g_var_us_old)) == -1) Rh_Set(self, g_var_us_old, RValue(s));
        const double level = kWeight * s + (1 - kWeight) * Rh_Number(Rh_Get(self, g_var_us_old));
        Rh_Set(self, g_var_us_old, RValue(level));
        Rh_Set(self, g_var_microphone_volume, RValue(level));
    }
}

APP_EVENT(kxl_Object_obj_mic_Destroy_0) {
    ArrayOwnerScope owner;
    const RValue recording = Rh_Get(self, g_var_audio_record);
    if (recording.Kind() != VALUE_UNDEFINED && Rh_Number(recording) >= 0)
        Rh_Call(self, other, g_fn_audio_stop_recording, {recording});
    const RValue buffer = Rh_Get(self, g_var_audio_buffer);
    if (buffer.Kind() != VALUE_UNDEFINED && Rh_True(Rh_Call(self, other, g_fn_buffer_exists, {buffer})))
        Rh_Call(self, other, g_fn_buffer_delete, {buffer});
    Rh_Set(self, g_var_audio_record, RValue(-1));
}
