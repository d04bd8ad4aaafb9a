// Audio output over SDL. The platform's own thread calls the pull function for
// every block the output needs; the pull must fill it and never block for
// long. Headless runs set SDL_AUDIODRIVER=dummy and get a silent output that
// still pulls at the pace of real time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
// True when the output writes what it plays into a file (SDL's disk output),
// which is complete only once the output is closed.
bool PlatformAudio_OutputIsAFile();

// Audio capture over SDL: the platform's own thread hands every packet it
// captured, as f32 frames of the obtained channels and rate, to the push
// function; the push must never block for long.
struct PlatformAudioCapture;
using PlatformAudioPush = void (*)(void* user, const float* frames, int32_t count);

// The names of the capture devices, in the platform's order.
std::vector<std::string> PlatformAudio_CaptureDeviceNames();
// Opens the named capture device asking for mono f32 at the rate; it may
// change the rate and the channels. Null when it cannot be opened. Nothing is
// pushed until PlatformAudio_StartCapture: the caller keeps the obtained
// format where the push reads it before the device's thread first calls it.
PlatformAudioCapture* PlatformAudio_OpenCapture(const char* name, int32_t rate, PlatformAudioPush push, void* user,
                                                PlatformAudioFormat* obtained);
void PlatformAudio_StartCapture(PlatformAudioCapture* capture);
// Stops the pushes (returns once none runs) and closes the device.
void PlatformAudio_CloseCapture(PlatformAudioCapture* capture);
