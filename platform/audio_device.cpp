/*
 * Opens SDL devices for playback and capture, and passes the blocks SDL's audio thread handles to
 * the caller's pull or push function, with byte lengths turned into frame counts. Each successful
 * open holds one reference on SDL's audio subsystem and one heap record, which is both the
 * caller's handle and the callback's userdata. Devices open paused, so the record is complete
 * before the start call lets callbacks run. The matching close shuts the device first, then frees
 * the record and gives the reference back.
 */
#include "platform/audio_device.h"

#include <SDL.h>

struct PlatformAudioOutput {
    SDL_AudioDeviceID id = 0;
    PlatformAudioPull pull = nullptr;
    void* user = nullptr;
    int32_t frameBytes = 0;
};

namespace {

void SDLCALL Callback(void* userdata, Uint8* stream, int len) {
    auto* out = static_cast<PlatformAudioOutput*>(userdata);
    // The size stays 0 until the open has succeeded, and dividing by it would crash. For stereo
    // f32 it is 8, so a block of 8192 bytes is pulled as 1024 frames.
    if (out->frameBytes <= 0) return;
    out->pull(out->user, stream, len / out->frameBytes);
}

}  // namespace

PlatformAudioOutput* PlatformAudio_OpenOutput(const PlatformAudioFormat& wanted, PlatformAudioPull pull, void* user,
                                              PlatformAudioFormat* obtained) {
    // Checked before SDL is touched, so a refused format leaves nothing to undo.
    if (!pull || (wanted.bytesPerSample != 2 && wanted.bytesPerSample != 4) || wanted.channels <= 0) return nullptr;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    auto* out = new PlatformAudioOutput;
    out->pull = pull;
    out->user = user;
    SDL_AudioSpec want{};
    want.freq = wanted.frequency;
    want.format = wanted.bytesPerSample == 4 ? AUDIO_F32SYS : AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(wanted.channels);
    want.samples = 1024;
    want.callback = Callback;
    want.userdata = out;
    SDL_AudioSpec have{};
    // Only the frequency may differ from the request; SDL converts the sample format and channels
    // itself. That is why the frame size below comes from the wanted format and only the rate from
    // the obtained one.
    out->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (out->id == 0) {
        delete out;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    out->frameBytes = wanted.channels * wanted.bytesPerSample;
    if (obtained) *obtained = {have.freq, wanted.channels, wanted.bytesPerSample};
    return out;
}

void PlatformAudio_Start(PlatformAudioOutput* output) {
    if (output) SDL_PauseAudioDevice(output->id, 0);
}

void PlatformAudio_Stop(PlatformAudioOutput* output) {
    if (!output) return;
    SDL_PauseAudioDevice(output->id, 1);
    // Taking the device lock waits for a pull that is running to finish.
    SDL_LockAudioDevice(output->id);
    SDL_UnlockAudioDevice(output->id);
}

void PlatformAudio_Close(PlatformAudioOutput* output) {
    if (!output) return;
    // Closing waits for the device's callback to end, so the record it reads can be deleted
    // afterwards.
    SDL_CloseAudioDevice(output->id);
    delete output;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool PlatformAudio_OutputIsAFile() {
    // SDL gives null while no audio driver is initialised, and the answer is then false.
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver && SDL_strcmp(driver, "disk") == 0;
}

struct PlatformAudioCapture {
    SDL_AudioDeviceID id = 0;
    PlatformAudioPush push = nullptr;
    void* user = nullptr;
    int32_t channels = 1;
};

namespace {

void SDLCALL CaptureCallback(void* userdata, Uint8* stream, int len) {
    auto* capture = static_cast<PlatformAudioCapture*>(userdata);
    // Uses the channels the device really gave: 4096 bytes are 1024 mono frames but 512 stereo
    // ones.
    const int32_t frameBytes = capture->channels * int32_t(sizeof(float));
    capture->push(capture->user, reinterpret_cast<const float*>(stream), len / frameBytes);
}

}  // namespace

std::vector<std::string> PlatformAudio_CaptureDeviceNames() {
    std::vector<std::string> names;
    // Takes its own subsystem reference for the listing, so it works with no device open.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return names;
    // SDL may return -1 when it cannot tell the count; the loop then does not run and the list is
    // empty.
    const int count = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < count; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, 1)) names.emplace_back(name);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return names;
}

PlatformAudioCapture* PlatformAudio_OpenCapture(const char* name, int32_t rate, PlatformAudioPush push, void* user,
                                                PlatformAudioFormat* obtained) {
    // The subsystem start comes last in the test, so bad arguments return without taking a
    // reference.
    if (!push || rate <= 0 || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    auto* capture = new PlatformAudioCapture;
    capture->push = push;
    capture->user = user;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = CaptureCallback;
    want.userdata = capture;
    SDL_AudioSpec have{};
    capture->id = SDL_OpenAudioDevice(name, 1, &want, &have,
                                      SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (capture->id == 0) {
        delete capture;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // Must be set before PlatformAudio_StartCapture, since the callback divides by it.
    capture->channels = have.channels;
    if (obtained) *obtained = {have.freq, have.channels, 4};
    return capture;
}

void PlatformAudio_StartCapture(PlatformAudioCapture* capture) {
    if (capture) SDL_PauseAudioDevice(capture->id, 0);
}

void PlatformAudio_CloseCapture(PlatformAudioCapture* capture) {
    if (!capture) return;
    SDL_PauseAudioDevice(capture->id, 1);
    SDL_CloseAudioDevice(capture->id);
    delete capture;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
