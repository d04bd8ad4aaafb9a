/*
 * Turns packets of float frames from a capture device into 16 kHz mono samples and queues them for
 * the engine. Push runs wherever packets are delivered: it converts them piece by piece with
 * Capture_Convert and writes the result to the device's CaptureRing, which alcCaptureSamples
 * drains from the caller's side. The ring's mutex and the atomic capturing flag are what the two
 * sides share. Opening checks the name against DeviceNames, which is either the platform's list or
 * the test list, and closing must end the pushes before the ring is destroyed.
 */
#include "runtime/audio/audio_capture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/audio_device.h"

namespace {

constexpr int32_t kScratchSamples = 2048;

// The list alcGetString hands out: names each ended by a NUL, then an empty name.
std::string g_deviceList;
std::vector<std::string> g_testDevices;
bool g_useTestDevices = false;
// Devices open on the test list, by name, for the tests' packets.
std::vector<std::pair<std::string, ALCdevice_capture*>> g_openTestDevices;

std::vector<std::string> DeviceNames() {
    return g_useTestDevices ? g_testDevices : PlatformAudio_CaptureDeviceNames();
}

// The user pointer is the `this` that OpenInput passes as an ALCdevice_capture, so the cast back
// must name exactly that type.
void PushPacket(void* user, const float* frames, int32_t count) {
    static_cast<ALCdevice_capture*>(user)->Push(frames, count);
}

// Yields null for a null device and for an output device, so the alc functions below turn into
// no-ops or zero results on them.
ALCdevice_capture* AsCapture(ALCdevice_struct* device) {
    return dynamic_cast<ALCdevice_capture*>(device);
}

}  // namespace

// Adding the capacity keeps the sum from going negative once write has wrapped behind read: with
// 64000 bytes, read at 63998 and write at 4, (64000 + 4 - 63998) % 64000 gives 6 bytes. Equal
// positions mean empty, never full.
int32_t CaptureRing::Available() {
    std::lock_guard<std::recursive_mutex> guard(mutex);
    const int32_t capacity = int32_t(data.size());
    return (capacity + write - read) % capacity;
}

int32_t CaptureRing::Read(void* destination, int32_t bytes) {
    // The mutex has to be recursive because Available locks it again on the same thread.
    std::lock_guard<std::recursive_mutex> guard(mutex);
    const int32_t capacity = int32_t(data.size());
    int32_t k = std::min(Available(), std::max(bytes, 0));
    // An odd request is rounded down, so 5 bytes yield 4; a negative one was already raised to 0.
    k -= k % 2;
    auto* out = static_cast<uint8_t*>(destination);
    for (int32_t i = 0; i < k; ++i) out[i] = data[size_t((read + i) % capacity)];
    read = (read + k) % capacity;
    return k;
}

int32_t CaptureRing::Write(const void* source, int32_t bytes) {
    std::lock_guard<std::recursive_mutex> guard(mutex);
    const int32_t capacity = int32_t(data.size());
    // The byte subtracted here keeps a full ring distinct from an empty one. An empty 64000-byte
    // ring reports 63999 free, which the rounding below cuts to 63998. When the ring is full the
    // new samples are dropped and the unread ones stay.
    const int32_t free = (capacity + read - write - 1) % capacity;
    int32_t k = std::min(free, std::max(bytes, 0));
    k -= k % 2;
    const auto* in = static_cast<const uint8_t*>(source);
    for (int32_t i = 0; i < k; ++i) data[size_t((write + i) % capacity)] = in[i];
    write = (write + k) % capacity;
    return k;
}

int32_t Capture_Convert(const float* frames, int32_t count, int32_t channels, int32_t rate, int16_t* out,
                        int32_t capacity) {
    if (count <= 0 || rate <= 0 || (channels != 1 && channels != 2)) return 0;
    // The step is the number of input frames per output sample, in fixed point with 14 fraction
    // bits. 48000 Hz gives 49152, exactly 3 frames; 44100 Hz gives 45158, about 2.756 frames.
    const uint32_t step = uint32_t(std::trunc(double(rate) / 16000.0 * 16384.0));
    if (step == 0) return 0;
    int32_t made = 0;
    int64_t p = 0;
    uint32_t f = 0;
    for (int32_t i = 0;; ++i) {
        if (i >= capacity) return 0;  // more than the scratch holds: the packet is dropped
        float value = channels == 1 ? frames[p] * 32767.0f
                                    : (frames[2 * p] * 32767.0f + frames[2 * p + 1] * 32767.0f) * 0.5f;
        // Out-of-range input saturates instead of wrapping: 1.0 becomes 32767 and 1.5 does too.
        // The fraction is cut toward zero, so stereo 1.0 and 0.0 average to 16383.5 and give
        // 16383.
        out[i] = int16_t(std::clamp(std::trunc(value), -32768.0f, 32767.0f));
        made = i + 1;
        f += step;
        // The whole frames move p and the low 14 bits carry over. At 44100 Hz the first step moves
        // 2 frames and leaves 12390; the second reaches 57548, moving 3 and leaving 8396. Frames
        // are picked, not interpolated. The carry starts at zero on every call.
        p += f >> 14;
        f &= 0x3FFF;
        if (p >= count) break;
    }
    return made;
}

ALCdevice_capture::~ALCdevice_capture() {
    CloseInput();
    // Takes the device off the test list, so a later Capture_PushForTests cannot reach a deleted
    // device.
    std::erase_if(g_openTestDevices, [this](const auto& open) { return open.second == this; });
}

bool ALCdevice_capture::OpenInput(const char* name, int32_t rate) {
    captureRate = rate;
    channels = 1;
    if (g_useTestDevices) {
        g_openTestDevices.push_back({name, this});
        return true;
    }
    PlatformAudioFormat obtained{};
    platform = PlatformAudio_OpenCapture(name, rate, PushPacket, this, &obtained);
    if (!platform) return false;
    // The platform may grant another rate or layout than requested; Push converts from these
    // obtained values.
    captureRate = obtained.frequency;
    channels = obtained.channels;
    // The device's thread reads the format with every packet: it starts once the format is kept.
    PlatformAudio_StartCapture(platform);
    return true;
}

void ALCdevice_capture::CloseInput() {
    PlatformAudio_CloseCapture(platform);
    platform = nullptr;
}

void ALCdevice_capture::Push(const float* frames, int32_t count) {
    if (channels != 1 && channels != 2) {
        std::printf("Unhandled input format : %d channels, %d bits per sample\n", int(channels), 32);
        return;
    }
    // Packets are taken in pieces the scratch holds, so a large one is not lost.
    int16_t samples[kScratchSamples];
    // Sized so that one piece converts to at most kScratchSamples. At 48000 Hz it is 6141 frames,
    // which make 2047 samples. At 44100 Hz it is 5642 frames, and the truncated step makes 2048 of
    // them, so the one sample held back is needed.
    const int32_t piece = std::max(1, int32_t(int64_t(kScratchSamples - 1) * captureRate / 16000));
    for (int32_t at = 0; at < count; at += piece) {
        const int32_t n = std::min(piece, count - at);
        int32_t made;
        // The flag is read for each piece, so a start or stop during a large packet takes effect
        // at the next piece.
        if (!capturing.load()) {
            // Before a start the ring fills with silence, as an open device does.
            std::vector<float> silence(size_t(n) * size_t(std::max(channels, 1)), 0.0f);
            made = Capture_Convert(silence.data(), n, channels, captureRate, samples, kScratchSamples);
        } else {
            made = Capture_Convert(frames + size_t(at) * size_t(channels), n, channels, captureRate, samples,
                                   kScratchSamples);
        }
        ring.Write(samples, made * 2);
    }
}

const char* alcGetString(ALCdevice_struct* device, int32_t parameter) {
    if (parameter == ALC_CAPTURE_DEVICE_SPECIFIER) {
        if (device) {
            std::printf("VEDeruRe alcGetString currently does not support getting the name of a device\n");
            return nullptr;
        }
        g_deviceList.clear();
        // An empty name would read as the end of the list, so the loop stops there. The 2 counts
        // this name's NUL and the closing one. A name that does not fit ends the list, even if a
        // shorter one follows.
        for (const std::string& name : DeviceNames()) {
            // The list keeps to 1024 bytes with its final NUL.
            if (name.empty() || g_deviceList.size() + name.size() + 2 > 1024) break;
            g_deviceList += name;
            g_deviceList.push_back('\0');
        }
        g_deviceList.push_back('\0');
        // The pointer refers to the shared string, so the next call for this list overwrites or
        // invalidates it.
        return g_deviceList.data();
    }
    if (parameter == ALC_DEVICE_SPECIFIER) return device ? "VEDeruRE Device" : nullptr;
    std::printf("VEDeruRe alcGetIntegerv currently does not support parameter %d\n", int(parameter));
    return nullptr;
}

void alcGetIntegerv(ALCdevice_struct* device, int32_t parameter, int32_t size, int32_t* out) {
    if (parameter != ALC_CAPTURE_SAMPLES) {
        std::printf("VEDeruRe alcGetIntegerv currently does not support parameter %d\n", int(parameter));
        return;
    }
    ALCdevice_capture* capture = AsCapture(device);
    // Reports whole samples, not bytes; a device that is not a capture device reports 0.
    if (out && size >= 1) *out = capture ? capture->InputAvailable() : 0;
}

ALCdevice_struct* alcCaptureOpenDevice(const char* name, int32_t, int32_t, int32_t) {
    std::vector<std::string> names = DeviceNames();
    // The name must match a listed device exactly; null is refused too, so there is no default
    // device here.
    if (!name || std::find(names.begin(), names.end(), std::string(name)) == names.end()) {
        std::printf("could not find device %s\n", name ? name : "");
        return nullptr;
    }
    auto* device = new ALCdevice_capture;
    if (!device->OpenInput(name, 16000)) {
        delete device;
        return nullptr;
    }
    return device;
}

bool alcCaptureCloseDevice(ALCdevice_struct* device) {
    ALCdevice_capture* capture = AsCapture(device);
    if (!capture) return false;
    // Cleared before the delete, so a packet arriving meanwhile is treated as silence until the
    // destructor closes the input.
    capture->capturing = false;
    delete capture;  // the platform's pushes end before the ring goes
    return true;
}

void alcCaptureStart(ALCdevice_struct* device) {
    if (ALCdevice_capture* capture = AsCapture(device)) capture->capturing = true;
}

void alcCaptureStop(ALCdevice_struct* device) {
    if (ALCdevice_capture* capture = AsCapture(device)) capture->capturing = false;
}

int32_t alcCaptureSamples(ALCdevice_struct* device, void* destination, int32_t samples) {
    ALCdevice_capture* capture = AsCapture(device);
    return capture && destination ? capture->ring.Read(destination, samples * 2) : 0;
}

void Capture_UseDevicesForTests(const std::vector<std::string>& names) {
    g_testDevices = names;
    // Only later opens and listings are affected; devices already open on the test list stay there
    // until they are closed.
    g_useTestDevices = !names.empty();
}

void Capture_PushForTests(const char* name, const float* frames, int32_t count) {
    for (auto& [open, device] : g_openTestDevices)
        if (open == name) device->Push(frames, count);
}
