/*
 * Lists the capture devices and records from them through ALC, as 16-bit mono at 16000 Hz.
 * Starting a device yields the index of a recorder slot, and the available, read and stop calls
 * take that slot index, not the device index. The device list and the slots are file-wide state
 * without a lock here. Slots are emptied on stop and reused, so an index is good only until its
 * recorder stops.
 */
#include "runtime/audio/audio_recording.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/audio/al.h"
#include "runtime/audio/audio_capture.h"

namespace {

struct SAudioRecorder {
    int32_t sampleRate = 16000;
    int32_t format = AL_FORMAT_MONO16;
    std::string deviceName;
    bool recording = false;
    ALCdevice_struct* device = nullptr;
};

std::vector<std::string> g_devices;
std::string g_firstName;
bool g_listRead = false;
// Position is the index callers hold, so a stopped recorder leaves a null entry instead of moving
// the later ones down.
std::vector<std::unique_ptr<SAudioRecorder>> g_recorders;

// Turns a caller's index into a live recorder; negative, too large and emptied slots all give
// null.
SAudioRecorder* Recording(int32_t index) {
    if (index < 0 || size_t(index) >= g_recorders.size() || !g_recorders[size_t(index)]) return nullptr;
    SAudioRecorder* recorder = g_recorders[size_t(index)].get();
    return recorder->recording ? recorder : nullptr;
}

}  // namespace

int32_t Audio_RecorderCount() {
    const char* run = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    const std::string first = run ? run : "";
    // The cached list is kept as long as the first device name is unchanged; a different first
    // name rebuilds it.
    if (g_listRead && first == g_firstName) return int32_t(g_devices.size());
    g_listRead = true;
    g_firstName = first;
    g_devices.clear();
    // The names lie end to end, each with its own terminator, and an empty name ends the list:
    // "Mic\0Line\0\0" gives two entries, the second found 4 bytes after the first.
    for (const char* name = run; name && *name; name += std::strlen(name) + 1) g_devices.emplace_back(name);
    return int32_t(g_devices.size());
}

bool Audio_RecorderInfo(int32_t device, std::string* name) {
    if (device < 0 || device >= Audio_RecorderCount()) {
        std::printf("audio_get_recorder_info: device %d not available\n", int(device));
        return false;
    }
    if (g_devices[size_t(device)].empty()) {
        std::printf("audio_get_recorder_info: device %d no longer attached\n", int(device));
        return false;
    }
    *name = g_devices[size_t(device)];
    return true;
}

int32_t Audio_StartRecording(int32_t device) {
    if (device < 0 || device >= Audio_RecorderCount()) {
        std::printf("audio_start_recording: device %d out of range\n", int(device));
        return -1;
    }
    const std::string& name = g_devices[size_t(device)];
    if (name.empty()) {
        std::printf("audio_start_recording: device %d not available\n", int(device));
        return -1;
    }
    SAudioRecorder* recorder = nullptr;
    // Matching goes by name because a device's index can change when the list is rebuilt.
    for (auto& r : g_recorders)
        if (r && r->deviceName == name) recorder = r.get();
    if (!recorder) {
        size_t slot = g_recorders.size();
        for (size_t i = 0; i < g_recorders.size(); ++i)
            if (!g_recorders[i]) {
                slot = i;
                break;
            }
        if (slot == g_recorders.size()) g_recorders.emplace_back();
        // The buffer of 32000 samples holds two seconds at 16000 Hz.
        ALCdevice_struct* opened = alcCaptureOpenDevice(name.c_str(), 16000, AL_FORMAT_MONO16, 32000);
        Audio_ReportALError("alcCaptureOpenDevice");
        if (!opened) {
            // Only a slot at the end may be removed; dropping one in the middle would shift the
            // indexes of later recorders.
            if (slot == g_recorders.size() - 1) g_recorders.pop_back();
            std::printf("audio_start_recording : Unable to open recording device '%s'\n", name.c_str());
            return -1;
        }
        // The record is made only after the device opened, so every non-null slot owns an open
        // device.
        g_recorders[slot] = std::make_unique<SAudioRecorder>();
        recorder = g_recorders[slot].get();
        recorder->device = opened;
        recorder->deviceName = name;
    } else if (recorder->recording) {
        std::printf("audio_start_recording: device %d already recording\n", int(device));
        return -1;
    }
    alcCaptureStart(recorder->device);
    Audio_ReportALError("alcCaptureStart");
    recorder->recording = true;
    for (size_t i = 0; i < g_recorders.size(); ++i)
        if (g_recorders[i].get() == recorder) return int32_t(i);
    std::printf("audio_start_recording: error finding recording device\n");
    return -1;
}

int32_t Audio_StopRecording(int32_t index) {
    SAudioRecorder* recorder = Recording(index);
    if (!recorder) {
        std::printf("audio_stop_recording : recorder %d is not currently recording\n", int(index));
        return -1;
    }
    alcCaptureStop(recorder->device);
    alcCaptureCloseDevice(recorder->device);
    g_recorders[size_t(index)].reset();
    return 0;
}

int32_t Audio_RecorderSlots() {
    return int32_t(g_recorders.size());
}

int32_t Audio_RecorderAvailableBytes(int32_t index) {
    SAudioRecorder* recorder = Recording(index);
    if (!recorder) return 0;
    int32_t samples = 0;
    alcGetIntegerv(recorder->device, ALC_CAPTURE_SAMPLES, 1, &samples);
    // One mono 16-bit sample takes 2 bytes, so 800 waiting samples report 1600.
    return samples * 2;
}

int32_t Audio_RecorderRead(int32_t index, void* destination, int32_t bytes) {
    SAudioRecorder* recorder = Recording(index);
    // An odd byte count rounds down: 1601 bytes ask for 800 samples.
    return recorder ? alcCaptureSamples(recorder->device, destination, bytes / 2) : 0;
}

void Audio_RecordersShutdown() {
    // The records have no destructor that closes the device, so this must happen before the slots
    // are cleared.
    for (size_t i = 0; i < g_recorders.size(); ++i)
        if (g_recorders[i]) {
            alcCaptureStop(g_recorders[i]->device);
            alcCaptureCloseDevice(g_recorders[i]->device);
        }
    g_recorders.clear();
    g_devices.clear();
    g_firstName.clear();
    g_listRead = false;
}
