// Opening, running and closing the output device.
#include "runtime/audio/audio_device.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/audio_device.h"
#include "runtime/audio/mixer.h"

namespace {

bool s_initialised = false;
// Holds a device for one QVAL_Init only, which takes it over and clears this pointer.
ALCdevice_struct* s_testDevice = nullptr;
ALCcontext* s_context = nullptr;
ALCdevice_struct* s_device = nullptr;

// Mixing comes first because the advance moves the sources past the frames just mixed; the other
// way round each block would start one block late.
void PullBlock(void* user, void* data, int32_t frames) {
    auto* device = static_cast<ALCdevice_struct*>(user);
    Mixer_MixDevice(device, data, frames);
    Mixer_AdvanceSources(device, frames);
}

int32_t FloatFormatFor(int32_t channels) {
    switch (channels) {
        case 2: return AL_FORMAT_STEREO_FLOAT32;
        case 4: return AL_FORMAT_QUAD32;
        case 6: return AL_FORMAT_51CHN32;
        case 7: return AL_FORMAT_61CHN32;
        case 8: return AL_FORMAT_71CHN32;
        default: return AL_FORMAT_MONO_FLOAT32;
    }
}

}  // namespace

// The thread writes into mixBuffer, so it must be joined before the buffer is freed.
ALCdevice_null::~ALCdevice_null() {
    StopMixing();
    AudioAlignedFree(mixBuffer);
}

void ALCdevice_null::StartMixing() {
    // A joinable thread doubles as the running mark, so a second start does nothing.
    if (thread.joinable()) return;
    thread = std::thread([this] { Run(); });
}

void ALCdevice_null::StopMixing() {
    if (!thread.joinable()) return;
    stop.exchange(1);
    thread.join();
    // Reset only after the join: earlier, the thread could miss the request; left set, a restarted
    // thread would quit at once.
    stop.exchange(0);
}

void ALCdevice_null::Run() {
    const int32_t bytes = alFormatSampleBytes(format) * alFormatChannels(format);
    // A buffer left from an earlier run is reused after a restart.
    if (!mixBuffer && updateSize > 0 && bytes > 0)
        mixBuffer = AudioAlignedAlloc(static_cast<size_t>(bytes) * updateSize, 16);
    if (!mixBuffer || frequency <= 0) return;
    int64_t t0 = Audio_ClockNow();
    const double period = static_cast<double>(updateSize) / frequency;
    // The block length in nanoseconds, cut to whole microseconds: 1600 frames at 48000 Hz give
    // 33,333,000.
    const int64_t p = static_cast<int64_t>(std::trunc(period * 1e6)) * 1000;
    while (!stop.load()) {
        int64_t elapsed = static_cast<int64_t>(std::trunc((Audio_ClockNow() - t0) / 1e9 * frequency));
        if (elapsed >= updateSize) {
            // Catches up after a delay by mixing several blocks in a row: 100 ms late at 48000 Hz
            // is 4800 frames, so three blocks of 1600. Moving t0 by p rather than to the present
            // keeps the remainder for the next round. Testing stop here lets StopMixing wait for
            // one block at most.
            while (elapsed >= updateSize && !stop.load()) {
                Mixer_MixDevice(this, mixBuffer, updateSize);
                Mixer_AdvanceSources(this, updateSize);
                t0 += p;
                elapsed -= updateSize;
            }
        } else {
            // Waits about a millisecond in short sleeps measured on the audio clock; stop is
            // looked at again only afterwards.
            const int64_t until = Audio_ClockNow() + 1000000;
            while (Audio_ClockNow() < until) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
}

ALCdevice_output::~ALCdevice_output() {
    StopMixing();
    ReleaseOutput();
}

void ALCdevice_output::OpenOutput(const char*) {
    PlatformAudioFormat wanted{48000, 2, 4}, obtained{};
    output = PlatformAudio_OpenOutput(wanted, PullBlock, this, &obtained);
    if (!output) {
        // Recorded as the library's error so the opener falls back.
        AL_SetError(AL_INVALID_VALUE);
        return;
    }
    // The mixer must follow what the platform granted, not the wanted format, so these are set
    // before panning is built and mixing starts.
    frequency = obtained.frequency;
    format = FloatFormatFor(obtained.channels);
    NumChan = obtained.channels;
}

void ALCdevice_output::ReleaseOutput() {
    // Makes a repeated release harmless: alcCloseDevice releases and the destructor then does so
    // again.
    if (!output) return;
    PlatformAudio_Stop(output);
    PlatformAudio_Close(output);
    output = nullptr;
}

void ALCdevice_output::StartOutput() {}

void ALCdevice_output::StartMixing() {
    if (!output || mixing) return;
    mixing = true;
    PlatformAudio_Start(output);
}

void ALCdevice_output::StopMixing() {
    if (!output || !mixing) return;
    PlatformAudio_Stop(output);
    mixing = false;
}

ALCdevice_struct* QVAL_OpenOutputDevice() {
    auto* device = new ALCdevice_output;
    device->OpenOutput("null");
    // Opening reports failure only through the library's error, so it is checked here and again
    // once mixing has started. Panning is set up in between, before the callback can pull a block.
    if (alGetError() == AL_NO_ERROR) {
        Mixer_InitPanning(device);
        device->StartOutput();
        device->StartMixing();
        if (alGetError() == AL_NO_ERROR) return device;
    }
    // The destructor stops and releases whatever was opened, so the dummy device never runs beside
    // it.
    delete device;
    std::printf("Could not initialize audio output device.  Falling back to use dummy output.\n");
    auto* fallback = new ALCdevice_null;
    fallback->OpenOutput("null");
    Mixer_InitPanning(fallback);
    fallback->StartOutput();
    fallback->StartMixing();
    return fallback;
}

bool alcCloseDevice(ALCdevice_struct* device) {
    if (!device) return false;
    device->StopMixing();
    device->ReleaseOutput();
    delete device;
    return true;
}

void QVAL_UseDeviceForTests(ALCdevice_struct* device) {
    s_testDevice = device;
}

bool QVAL_Init(void* pointer, int count) {
    if (s_initialised) return false;
    if ((pointer == nullptr) != (count == 0)) return false;
    ALCdevice_struct* device = s_testDevice ? s_testDevice : QVAL_OpenOutputDevice();
    // A test device bypasses QVAL_OpenOutputDevice, so its panning is prepared here; its mixing is
    // not started.
    if (s_testDevice) Mixer_InitPanning(device);
    s_testDevice = nullptr;
    ALCcontext* context = alcCreateContext(device);
    if (!context || !alcMakeContextCurrent(context)) {
        alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    // Recorded only on success, so a failed call leaves the state untouched and QVAL_Init can be
    // tried again.
    s_context = context;
    s_device = device;
    s_initialised = true;
    return true;
}

void QVAL_StopForExit() {
    // The initialised flag stays set, so QVAL_Shutdown can still run afterwards and close
    // everything.
    if (s_initialised) s_device->StopMixing();
}

void QVAL_Shutdown() {
    if (!s_initialised) return;
    // The device thread stops first, so no block runs against a dying context.
    s_device->StopMixing();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s_context);
    alcCloseDevice(s_device);
    s_context = nullptr;
    s_device = nullptr;
    s_initialised = false;
}
