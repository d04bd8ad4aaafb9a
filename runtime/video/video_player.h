// Video playback: one video at a time, decoded on a thread of its own into an
// RGBA frame buffer that the main thread copies out. The player made by the
// first Video_Open is kept for the whole run unless that opening fails.
//
// States (the state word is read and written atomically by both threads):
//   new -> preparing (opened, decoding thread starting) -> playing ("video_start")
//   playing <-> paused / stopped; end without looping, an error or a close
//   request -> ended -> (Video_Process) closing -> (thread gone) closed ->
//   (Video_Process) released ("video_end"). Only a released player opens again.
//
// "VIDEOMutex" guards the frame buffer and its size and nothing else; the
// decoding thread never runs script code and posts its events through the
// asynchronous request list. Every Video_ function runs on the main thread.
#pragma once

#include <cstdint>

enum VideoState : int32_t {
    VIDEO_NEW = 0,
    VIDEO_PREPARING = 1,
    VIDEO_PLAYING = 2,
    VIDEO_STOPPED = 4,
    VIDEO_PAUSED = 5,
    VIDEO_ENDED = 6,
    VIDEO_CLOSING = 7,
    VIDEO_CLOSED = 8,
    VIDEO_RELEASED = 9,
};

// The Other event number of both video events; the map's "type" says which.
constexpr int32_t VIDEO_EVENT_NUMBER = 70;
// Session capability bits.
enum : uint32_t { VIDEO_CAP_START = 0x1, VIDEO_CAP_SEEK = 0x2, VIDEO_CAP_PAUSE = 0x4 };

bool Video_Open(const char* path);
// A playing (or paused, stopped or preparing) video ends; the next Video_Process closes it.
void Video_Close();
void Video_Pause();
void Video_Resume();
void Video_SeekTo(double milliseconds);
void Video_EnableLoop(bool on);
bool Video_IsLooping();
double Video_GetDuration();
double Video_GetPosition();
int32_t Video_GetStatus();
double Video_GetVolume();
void Video_SetVolume(double volume);
// 0 while a player exists that is not released, else -1.
int32_t Video_GetDrawStatus();
uint32_t Video_GetWidth();
uint32_t Video_GetHeight();
// Copies min(w x h x 4, frame size) bytes of the latest frame; false without one.
bool Video_CopyFrame(uint8_t* destination, int32_t width, int32_t height);
// Once per frame from the main loop: the volume, closing and releasing.
void Video_Process();
// End of the run: stops the decoding thread and forgets the player.
void Video_Shutdown();

// The player's state word, VIDEO_RELEASED when there is no player (tests, diagnostics).
int32_t Video_State();
// The frame buffer's size in bytes (tests).
int64_t Video_FrameBufferSize();

// Converts rows of YUY2 groups (Y0 U Y1 V) into RGBA pixels, rows top to
// bottom. Stops at once, the frame partly updated, when a group would reach
// past the end of the source.
void Video_ConvertYUY2(const uint8_t* source, int64_t sourceLength, int32_t pitch, uint8_t* rgba, int32_t width,
                       int32_t height);

// What the player asks of the program around it; changed only while no video
// plays. The clock counts 100-nanosecond units and only goes forward; tests
// put in a clock they move by hand. The audio output takes the video's sound:
// until the audio area fills those entries it is a silent output that
// accepts everything, so volumes behave as with a real one.
int64_t Video_SteadyNow();
struct VideoServices {
    int64_t (*now)() = Video_SteadyNow;
    bool (*audioOpen)(int32_t sampleRate, int32_t channels) = [](int32_t, int32_t) { return true; };
    // Interleaved float samples, frames x channels of them.
    void (*audioWrite)(const float* samples, int32_t frames) = [](const float*, int32_t) {};
    void (*audioSetVolume)(double volume) = [](double) {};
    void (*audioClose)() = [] {};
};
extern VideoServices g_VideoServices;
// The decoding thread wakes at least this often to look at the clock and its orders.
constexpr int64_t VIDEO_POLL_MICROSECONDS = 2000;
