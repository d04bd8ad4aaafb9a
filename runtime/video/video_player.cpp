// The video player: the decoding thread, its presentation clock, the frame
// buffer under "VIDEOMutex", and the per-frame step that closes a finished
// video on the main thread.
//
// The decoding thread owns the decoder for its whole life; the main thread
// touches it only after joining the thread. Orders from the main thread
// (pause, resume, seek, stop) and the presentation clock live under the
// player's control lock; the state word is atomic, and each thread changes it
// only by compare-and-exchange from the states it may leave, so a close that
// the main thread asked for is never undone by the decoding thread.
#include "runtime/video/video_player.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/mutex.h"
#include "runtime/core/service_census.h"
#include "runtime/io/async_request.h"
#include "runtime/script/console_log.h"
#include "runtime/video/video_decoder.h"

VideoServices g_VideoServices;

namespace {

const bool g_videoServicesListed = (ServiceCensus_Add("VideoServices", g_VideoServices), true);

// The failure a seek reports when the decoder cannot move.
constexpr uint32_t kSeekFailed = 0x80004005u;

Mutex* VideoMutex() {
    static Mutex mutex("VIDEOMutex");
    return &mutex;
}

struct VideoPlayer {
    std::atomic<int32_t> state{VIDEO_NEW};
    int64_t duration = 0;
    std::atomic<bool> loop{false};
    double currentVolume = -1.0;
    double requestedVolume = 1.0;
    uint32_t width = 1280, height = 720;
    int32_t pitch = 0;
    uint32_t capabilities = 0;
    bool audioOpen = false;
    // The decoding thread exists and has not been joined.
    bool session = false;
    std::atomic<uint32_t> seekFailure{0};

    // Under "VIDEOMutex".
    std::vector<uint8_t> frame;

    std::unique_ptr<VideoDecoder> decoder;
    std::thread thread;

    // Orders and the presentation clock, under control.
    std::mutex control;
    std::condition_variable wake;
    bool stop = false;
    bool paused = false;
    int64_t seekTo = -1;
    int64_t clockBase = 0;
    int64_t clockAnchor = 0;
    bool clockRunning = false;

    int64_t Position() const { return clockBase + (clockRunning ? g_VideoServices.now() - clockAnchor : 0); }
    void RunClockFrom(int64_t time) {
        clockBase = time;
        clockAnchor = g_VideoServices.now();
        clockRunning = true;
    }
};

VideoPlayer* g_player = nullptr;

bool MoveState(VideoPlayer* player, std::initializer_list<int32_t> from, int32_t to) {
    int32_t current = player->state.load();
    for (;;) {
        if (std::find(from.begin(), from.end(), current) == from.end()) return false;
        if (player->state.compare_exchange_weak(current, to)) return true;
    }
}

void PostVideoEvent(const char* type) {
    AsyncMapEntry entry{"type", 0, type};
    // The map is made under the data-structure lock and posted after it is
    // let go: the request list's lock comes first in the lock order.
    g_AsyncMapServices.lock();
    int32_t map = g_AsyncMapServices.create(&entry, 1);
    g_AsyncMapServices.unlock();
    if (map >= 0) Async_PostEvent(map, VIDEO_EVENT_NUMBER);
}

// The session has started (again): playing, and the game hears of it.
void Started(VideoPlayer* player) {
    if (MoveState(player, {VIDEO_PREPARING, VIDEO_PLAYING, VIDEO_STOPPED, VIDEO_PAUSED}, VIDEO_PLAYING))
        PostVideoEvent("video_start");
}

void DeliverFrame(VideoPlayer* player) {
    MutexScope lock(VideoMutex());
    const VideoDecoder& decoder = *player->decoder;
    int64_t bytes = Video_FrameBytes(player->width, player->height);
    if (bytes == 0) return;
    if (int64_t(player->frame.size()) != bytes) player->frame.assign(size_t(bytes), 0);
    Video_ConvertYUY2(decoder.Yuy2(), decoder.Yuy2Size(), decoder.Pitch(), player->frame.data(),
                      int32_t(player->width), int32_t(player->height));
}

void DecodeLoop(VideoPlayer* player) {
    VideoDecoder& decoder = *player->decoder;
    const auto poll = std::chrono::microseconds(VIDEO_POLL_MICROSECONDS);
    bool pending = false;   // a decoded frame waits for its time
    bool finished = false;  // the end was reached: only a stop is awaited
    int64_t itemsSinceStart = 0;
    {
        std::lock_guard<std::mutex> lock(player->control);
        player->RunClockFrom(0);
    }
    Started(player);
    for (;;) {
        std::unique_lock<std::mutex> lock(player->control);
        if (player->stop) break;
        if (player->seekTo >= 0 && !finished) {
            int64_t target = player->seekTo;
            player->seekTo = -1;
            if (decoder.Seek(target)) {
                pending = false;
                itemsSinceStart = 0;
                player->paused = false;
                player->RunClockFrom(target);
                lock.unlock();
                Started(player);
            } else {
                player->seekFailure = kSeekFailed;
            }
            continue;
        }
        if (finished || player->paused) {
            player->wake.wait_for(lock, poll);
            continue;
        }
        if (pending) {
            int64_t early = decoder.Time() - player->Position();
            if (early > 0) {
                player->wake.wait_for(lock, std::min(poll, std::chrono::microseconds(early / 10 + 1)));
                continue;
            }
            lock.unlock();
            DeliverFrame(player);
            pending = false;
            continue;
        }
        lock.unlock();
        VideoItem item = decoder.Next();
        if (item == VideoItem::Frame || item == VideoItem::Audio) ++itemsSinceStart;
        if (item == VideoItem::Frame) {
            pending = true;
        } else if (item == VideoItem::Audio) {
            if (player->audioOpen) g_VideoServices.audioWrite(decoder.Samples(), decoder.Frames());
        } else if (item == VideoItem::End && player->loop && itemsSinceStart > 0 && decoder.Seek(0)) {
            // Looping restarts at the beginning without an end.
            itemsSinceStart = 0;
            {
                std::lock_guard<std::mutex> relock(player->control);
                player->RunClockFrom(0);
            }
            Started(player);
        } else if (item == VideoItem::End || item == VideoItem::Error) {
            finished = true;
            MoveState(player, {VIDEO_PREPARING, VIDEO_PLAYING, VIDEO_STOPPED, VIDEO_PAUSED}, VIDEO_ENDED);
        }
    }
    player->state.store(VIDEO_CLOSED);
}

void StopThread(VideoPlayer* player) {
    {
        std::lock_guard<std::mutex> lock(player->control);
        player->stop = true;
    }
    player->wake.notify_all();
}

// The session is gone: the thread is joined, the decoder and the audio
// output closed and the frame buffer freed.
void ReleaseSession(VideoPlayer* player) {
    if (player->thread.joinable()) player->thread.join();
    player->decoder.reset();
    if (player->audioOpen) g_VideoServices.audioClose();
    player->audioOpen = false;
    player->session = false;
    MutexScope lock(VideoMutex());
    std::vector<uint8_t>().swap(player->frame);
}

void ApplyVolume(VideoPlayer* player, double volume) {
    player->requestedVolume = volume;
    if (!player->session || !player->audioOpen) return;
    player->currentVolume = volume;
    g_VideoServices.audioSetVolume(volume);
}

}  // namespace

int64_t Video_SteadyNow() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() / 100;
}

void Video_ConvertYUY2(const uint8_t* source, int64_t sourceLength, int32_t pitch, uint8_t* rgba, int32_t width,
                       int32_t height) {
    auto clamp = [](int32_t v) { return uint8_t(std::clamp(v, 0, 255)); };
    for (int32_t r = 0; r < height; ++r) {
        int64_t row = int64_t(r) * pitch;
        for (int32_t k = 0; k < width / 2; ++k) {
            int64_t at = row + 4 * int64_t(k);
            if (at + 4 > sourceLength) return;
            const uint8_t* group = source + at;
            int32_t d = group[1] - 128, e = group[3] - 128;
            uint8_t* out = rgba + (int64_t(r) * width + 2 * int64_t(k)) * 4;
            for (int32_t y : {int32_t(group[0]), int32_t(group[2])}) {
                int32_t c = y - 16;
                out[0] = clamp((298 * c + 409 * e + 128) >> 8);
                out[1] = clamp((298 * c - 100 * d - 208 * e + 128) >> 8);
                out[2] = clamp((298 * c + 516 * d + 128) >> 8);
                out[3] = 255;
                out += 4;
            }
        }
    }
}

bool Video_Open(const char* path) {
    VideoPlayer* player = g_player;
    if (!player) {
        player = g_player = new VideoPlayer();
    } else if (player->state != VIDEO_NEW && player->state != VIDEO_RELEASED) {
        Log_Debug("Please close video player before attempting to play a new one\n");
        return false;
    }
    player->currentVolume = -1.0;
    player->requestedVolume = 1.0;
    std::string error;
    // A machine without the video libraries says so once per attempt; a file
    // that cannot be played is the player's usual quiet refusal.
    if (!VideoDecoder::LoadLibraries(&error)) Log_Debug("Video cannot play: %s\n", error.c_str());
    else player->decoder = VideoDecoder::Open(path, &error);
    if (!player->decoder) {
        Log_Debug("Video player being freed\n");
        delete player;
        g_player = nullptr;
        return false;
    }
    const VideoDecoder& decoder = *player->decoder;
    if (decoder.HasVideo()) {
        player->width = uint32_t(decoder.Width());
        player->height = uint32_t(decoder.Height());
        player->pitch = decoder.Pitch();
    }
    player->duration = decoder.Duration();
    player->capabilities = VIDEO_CAP_START | VIDEO_CAP_PAUSE | (decoder.CanSeek() ? VIDEO_CAP_SEEK : 0u);
    player->audioOpen = decoder.HasAudio() && g_VideoServices.audioOpen(decoder.SampleRate(), decoder.Channels());
    player->stop = player->paused = false;
    player->seekTo = -1;
    player->clockRunning = false;
    player->seekFailure = 0;
    player->state = VIDEO_PREPARING;
    player->session = true;
    player->thread = std::thread(DecodeLoop, player);
    return true;
}

void Video_Close() {
    VideoPlayer* player = g_player;
    // A paused or stopped video closes too: otherwise nothing could ever end it
    // and no other video could be opened.
    if (player && player->session)
        MoveState(player, {VIDEO_PREPARING, VIDEO_PLAYING, VIDEO_STOPPED, VIDEO_PAUSED}, VIDEO_ENDED);
}

void Video_Pause() {
    VideoPlayer* player = g_player;
    if (!player || !player->session) return;
    std::lock_guard<std::mutex> lock(player->control);
    if (!MoveState(player, {VIDEO_PLAYING}, VIDEO_PAUSED)) return;
    player->clockBase = player->Position();
    player->clockRunning = false;
    player->paused = true;
}

void Video_Resume() {
    VideoPlayer* player = g_player;
    if (!player || !player->session) return;
    {
        std::lock_guard<std::mutex> lock(player->control);
        int32_t state = player->state;
        if (state != VIDEO_PLAYING && state != VIDEO_PAUSED && state != VIDEO_STOPPED) return;
        if (player->paused) player->RunClockFrom(player->clockBase);
        player->paused = false;
    }
    player->wake.notify_all();
    Started(player);
}

void Video_SeekTo(double milliseconds) {
    VideoPlayer* player = g_player;
    if (!player || !player->session) return;
    if (!(player->capabilities & VIDEO_CAP_SEEK)) {
        Log_Debug("Error seeking video (No capability)\n");
        return;
    }
    // A time before the start is the start (not a wrapped-around huge one).
    double units = milliseconds * 10000.0;
    int64_t target = units > 0 ? (units < 9.0e18 ? int64_t(units) : INT64_C(9000000000000000000)) : 0;
    {
        std::lock_guard<std::mutex> lock(player->control);
        player->seekTo = target;
    }
    player->wake.notify_all();
}

void Video_EnableLoop(bool on) {
    if (g_player) g_player->loop = on;
}
bool Video_IsLooping() {
    return g_player && g_player->loop;
}

double Video_GetDuration() {
    return g_player ? double(g_player->duration / 10000) : 0.0;
}

double Video_GetPosition() {
    VideoPlayer* player = g_player;
    if (!player || !player->session) return 0.0;
    std::lock_guard<std::mutex> lock(player->control);
    return double(std::max<int64_t>(player->Position(), 0) / 10000);
}

int32_t Video_GetStatus() {
    if (!g_player) return 0;
    switch (g_player->state.load()) {
        case VIDEO_PREPARING: return 1;
        case VIDEO_PLAYING: return 2;
        case VIDEO_PAUSED: return 3;
        default: return 0;
    }
}

double Video_GetVolume() {
    VideoPlayer* player = g_player;
    if (!player || !player->session || !player->audioOpen || player->currentVolume < 0) return 1.0;
    return player->currentVolume;
}

void Video_SetVolume(double volume) {
    VideoPlayer* player = g_player;
    if (!player || volume == player->currentVolume) return;
    ApplyVolume(player, volume);
}

int32_t Video_GetDrawStatus() {
    return g_player && g_player->state != VIDEO_RELEASED ? 0 : -1;
}
uint32_t Video_GetWidth() {
    return g_player ? g_player->width : 0;
}
uint32_t Video_GetHeight() {
    return g_player ? g_player->height : 0;
}

bool Video_CopyFrame(uint8_t* destination, int32_t width, int32_t height) {
    VideoPlayer* player = g_player;
    if (!player || !destination || width <= 0 || height <= 0) return false;
    MutexScope lock(VideoMutex());
    if (player->frame.empty()) return false;
    int64_t bytes = std::min<int64_t>(int64_t(width) * height * 4, int64_t(player->frame.size()));
    std::copy_n(player->frame.data(), size_t(bytes), destination);
    return true;
}

void Video_Process() {
    VideoPlayer* player = g_player;
    if (!player) return;
    if (player->requestedVolume != player->currentVolume) ApplyVolume(player, player->requestedVolume);
    if (uint32_t failure = player->seekFailure.exchange(0)) Log_Debug("Error seeking video 0x%x\n", failure);
    int32_t state = player->state;
    if (state == VIDEO_ENDED && player->session) {
        player->state = VIDEO_CLOSING;
        StopThread(player);
    } else if (state == VIDEO_CLOSED) {
        ReleaseSession(player);
        player->state = VIDEO_RELEASED;
        PostVideoEvent("video_end");
    }
}

void Video_Shutdown() {
    VideoPlayer* player = g_player;
    if (!player) return;
    if (player->session) {
        StopThread(player);
        ReleaseSession(player);
    }
    g_player = nullptr;
    delete player;
}

int32_t Video_State() {
    return g_player ? g_player->state.load() : int32_t(VIDEO_RELEASED);
}

int64_t Video_FrameBufferSize() {
    if (!g_player) return 0;
    MutexScope lock(VideoMutex());
    return int64_t(g_player->frame.size());
}
