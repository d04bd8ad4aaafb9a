/* Stands in for the window-command extension: each raw function appends one
   line to the file WINDOW_RECORD_LOG names: its name, the byte count it was
   given and that many bytes of the record in hexadecimal. While
   WINDOW_RECORD_ANSWERS is set every function answers 7, so a test sees that
   a wrapper returns the answer unchanged; before, 0, as a window with no
   command pending answers (the editor the start passes through asks whether
   its close button was pressed). */
#include <stdio.h>
#include <stdlib.h>

static double Record(const char* name, const unsigned char* record, double size) {
    const char* path = getenv("WINDOW_RECORD_LOG");
    const double answer = getenv("WINDOW_RECORD_ANSWERS") ? 7 : 0;
    FILE* log = path ? fopen(path, "a") : NULL;
    if (!log) return answer;
    fprintf(log, "%s %d ", name, (int)size);
    for (int i = 0; record && i < (int)size; ++i) fprintf(log, "%02x", record[i]);
    fputc('\n', log);
    fclose(log);
    return answer;
}

#define RAW(name) \
    double name(const unsigned char* record, double size) { return Record(#name, record, size); }

RAW(window_command_hook_raw)
RAW(window_command_unhook_raw)
RAW(window_command_check_raw)
RAW(window_command_run_raw)
RAW(window_command_get_active_raw)
RAW(window_command_set_active_raw)
RAW(window_get_background_redraw_raw)
RAW(window_set_background_redraw_raw)
RAW(window_get_topmost_raw)
RAW(window_set_topmost_raw)
RAW(window_get_taskbar_button_visible_raw)
RAW(window_set_taskbar_button_visible_raw)
RAW(window_set_visible_w_raw)
