// Recording for scripts: the list of capture devices, recorders started and
// stopped on them, and the hand-over of captured samples (16-bit mono at
// 16000 Hz) that the front end posts as "Audio Recording" events. A stopped
// recorder's slot is reused by the next start. Main thread only.
#pragma once

#include <cstdint>
#include <string>

// Refreshes the device list (only when its first name changed) and counts it.
int32_t Audio_RecorderCount();
// The name of device i; false (after a line) when there is none.
bool Audio_RecorderInfo(int32_t device, std::string* name);
// The recorder index, or -1.
int32_t Audio_StartRecording(int32_t device);
// 0, or -1 when the recorder is not recording.
int32_t Audio_StopRecording(int32_t recorder);
// The recorder slots there are (some may be empty).
int32_t Audio_RecorderSlots();
int32_t Audio_RecorderAvailableBytes(int32_t recorder);
int32_t Audio_RecorderRead(int32_t recorder, void* destination, int32_t bytes);
// Stops every recorder and empties the table.
void Audio_RecordersShutdown();
