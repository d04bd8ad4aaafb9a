// Output devices. A device owns the thread that drives the mixer: the
// platform output pulls blocks from it, and when no output can be opened a
// null device mixes into a private buffer at the pace of the clock and throws
// the result away, so sources still play, advance and end on time.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "runtime/audio/al.h"

struct PlatformAudioOutput;

struct ALCdevice_struct {
    virtual ~ALCdevice_struct() = default;
    virtual void ApplyChannelOrder();
    virtual void OpenOutput(const char* /*name*/) {}
    virtual void ReleaseOutput() {}
    virtual void StartOutput() {}
    virtual void StartMixing() {}
    virtual void StopMixing() {}

    int32_t format = AL_FORMAT_STEREO16;
    int32_t frequency = 48000;
    int32_t updateSize = 1600;  // frames per block of the null device
    uint32_t listenerMask = 1;
    int32_t NumChan = 2;
    int32_t speakerMap[9] = {};
    float panningTable[512][9] = {};
};

// Mixes at the pace of the audio clock into a buffer nobody hears.
struct ALCdevice_null : ALCdevice_struct {
    ~ALCdevice_null() override;
    void StartMixing() override;
    void StopMixing() override;

    std::thread thread;
    std::atomic<uint8_t> stop{0};
    void* mixBuffer = nullptr;  // allocated by the thread

private:
    void Run();
};

// The platform's audio output; its callback thread pulls blocks from the mixer.
struct ALCdevice_output : ALCdevice_struct {
    ~ALCdevice_output() override;
    void OpenOutput(const char* name) override;
    void ReleaseOutput() override;
    void StartOutput() override;
    void StartMixing() override;
    void StopMixing() override;

    PlatformAudioOutput* output = nullptr;
    bool mixing = false;
};

// Opens the output device and makes a current context on it; false when audio
// is already up, when one argument is null or 0 and the other is not, or when
// no context can be made.
bool QVAL_Init(void* pointer, int count);
// Closes the context and device QVAL_Init opened (stops the device thread).
void QVAL_Shutdown();
// Before the process ends without a shutdown: the device thread stops
// mixing (no block runs once it returns), the device stays open for the
// process's exit to take away.
void QVAL_StopForExit();
// For tests that pull the mixer themselves: the next QVAL_Init opens this
// device (which it then owns and closes) instead of the platform's output.
void QVAL_UseDeviceForTests(ALCdevice_struct* device);
// Opens the platform output, falling back to the null device.
ALCdevice_struct* QVAL_OpenOutputDevice();
bool alcCloseDevice(ALCdevice_struct* device);
