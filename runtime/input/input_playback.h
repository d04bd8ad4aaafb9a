// The script-driven input recorder: a compact recording of the frame input
// (with the random generator's state, so replays draw the same numbers),
// kept in memory, compressed with zlib into a save-area file, and played back
// frame by frame over the live state. Recording and playing exclude each
// other. Every refusal is a line on the runner console, never a script error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t INPUT_PLAYBACK_VERSION = 20817;

struct InputPlayback {
    std::string recordingName;  // empty until a recording is loaded
    int32_t headerWord = 0;
    bool hasRecordBuffer = false;
    bool hasPlayBuffer = false;
    std::vector<uint8_t> record;  // the recording being made
    std::vector<uint8_t> play;    // the decompressed recording being played
    size_t playPosition = 0;
    int32_t frameCount = 0;
    int32_t countPosition = 0;
    int32_t playSize = 0;
    int32_t recordFlags = 0;  // bit 0 device 0, bit 1 all ten devices, bit 2 keyboard
    int32_t frameIndex = 0;
    bool playing = false;
    bool recording = false;
};
extern InputPlayback g_InputPlayback;

void InputPlayback_Reset();
void InputPlayback_StartRecording(int32_t flags);
void InputPlayback_RecordFrame();
void InputPlayback_Save(const char* name);
// Reads a saved recording (read side of the sandbox, else the save side).
void InputPlayback_Load(const char* name);
void InputPlayback_StartPlayback();
void InputPlayback_PlayFrame();
// The end of a playback posts the asynchronous System event (75) whose map
// holds "type" = "ReplayPlaybackStopped".
constexpr int32_t INPUT_PLAYBACK_EVENT_NUMBER = 75;
