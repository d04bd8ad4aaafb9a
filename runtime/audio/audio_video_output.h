// The sound of a playing video, into the mixer: one AL source of its own fed
// with float blocks in the order the video's decoding thread delivers them.
// Writes come from that thread; open, volume and close from the main thread.
// With audio off it is a silent output that accepts everything.
#pragma once

#include <cstdint>

// False for a layout the mixer cannot take (other than 1 or 2 channels).
bool VideoAudio_Open(int32_t sampleRate, int32_t channels);
// Interleaved float samples, frames x channels; a block that finds every
// buffer still queued is dropped rather than waited for.
void VideoAudio_Write(const float* samples, int32_t frames);
void VideoAudio_SetVolume(double volume);
void VideoAudio_Close();
