// Audio output over SDL. The platform's own thread calls the pull function for
// every block the output needs; the pull must fill it and never block for
// long. Headless runs set SDL_AUDIODRIVER=dummy and get a silent output that
// still pulls at the pace of real time.
#pragma once

#include <cstdint>

struct PlatformAudioOutput;

struct PlatformAudioFormat {
    int32_t frequency;
    int32_t channels;
    int32_t bytesPerSample;  // 4: f32 samples; 2: signed 16-bit
};

using PlatformAudioPull = void (*)(void* user, void* data, int32_t frames);

// Opens the default output asking for the wanted format; the output may
// change the frequency, never the channels or the sample width. Null when no
// output can be opened. The output starts paused.
PlatformAudioOutput* PlatformAudio_OpenOutput(const PlatformAudioFormat& wanted, PlatformAudioPull pull, void* user,
                                              PlatformAudioFormat* obtained);
void PlatformAudio_Start(PlatformAudioOutput* output);
// Pauses the output; returns once no pull is running.
void PlatformAudio_Stop(PlatformAudioOutput* output);
void PlatformAudio_Close(PlatformAudioOutput* output);
