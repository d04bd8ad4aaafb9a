// Audio capture: the capture half of the audio library. A capture device
// takes whatever rate and channels the platform delivers, turns every packet
// into signed 16-bit mono at 16000 Hz on the platform's capture thread and
// writes it into a lock-guarded byte ring that the engine drains.
//
// The ring never splits a sample: every write and read moves whole 2-byte
// samples, and one byte always stays free, so a 64000-byte ring holds at
// most 31,999 samples. What does not fit is dropped.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/audio/audio_device.h"

struct PlatformAudioCapture;

enum : int32_t {
    ALC_CAPTURE_DEVICE_SPECIFIER = 0x310,
    ALC_CAPTURE_SAMPLES = 0x312,
    ALC_DEVICE_SPECIFIER = 0x1005,
};

struct CaptureRing {
    explicit CaptureRing(int32_t capacity) : data(size_t(capacity > 1 ? capacity : 2)) {}
    int32_t Available();
    int32_t Read(void* destination, int32_t bytes);
    int32_t Write(const void* source, int32_t bytes);

    std::recursive_mutex mutex;
    std::vector<uint8_t> data;
    int32_t read = 0;
    int32_t write = 0;
};

// One packet of f32 frames (1 or 2 channels at rate) as 16 kHz mono samples;
// the samples made, 0 for another layout or when more than capacity would come.
int32_t Capture_Convert(const float* frames, int32_t count, int32_t channels, int32_t rate, int16_t* out,
                        int32_t capacity);

struct ALCdevice_capture : ALCdevice_struct {
    ALCdevice_capture() : ring(64000) {}
    ~ALCdevice_capture() override;
    // Opens the platform's device of that name; false when it does not open.
    bool OpenInput(const char* name, int32_t rate);
    void CloseInput();
    int32_t InputAvailable() { return ring.Available() / 2; }
    // A packet as the platform delivers it (also called by tests).
    void Push(const float* frames, int32_t count);

    CaptureRing ring;
    PlatformAudioCapture* platform = nullptr;
    int32_t captureRate = 16000;
    int32_t channels = 0;
    std::atomic<bool> capturing{false};
};

// ALC_CAPTURE_DEVICE_SPECIFIER with no device: the names, each ended by a
// NUL, the run ended by an empty name; ALC_DEVICE_SPECIFIER of a device.
const char* alcGetString(ALCdevice_struct* device, int32_t parameter);
void alcGetIntegerv(ALCdevice_struct* device, int32_t parameter, int32_t size, int32_t* out);
// Only the name is used: the device always delivers 16 kHz mono 16-bit.
ALCdevice_struct* alcCaptureOpenDevice(const char* name, int32_t frequency, int32_t format, int32_t bufferSize);
// Stops and frees the device.
bool alcCaptureCloseDevice(ALCdevice_struct* device);
void alcCaptureStart(ALCdevice_struct* device);
void alcCaptureStop(ALCdevice_struct* device);
// Reads samples × 2 bytes (fewer when fewer wait); the bytes read.
int32_t alcCaptureSamples(ALCdevice_struct* device, void* destination, int32_t samples);

// For tests: the capture devices are these names, opened without the
// platform (the test pushes their packets); an empty list restores the platform.
void Capture_UseDevicesForTests(const std::vector<std::string>& names);
// Hands a mono 16 kHz packet to the open test device of that name.
void Capture_PushForTests(const char* name, const float* frames, int32_t count);
