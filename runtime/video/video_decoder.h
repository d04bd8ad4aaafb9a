// The demuxer and decoders behind the video player: one file's best video
// stream as YUY2 rows (two pixels in four bytes: Y0 U Y1 V) at the size the
// file declared, and its best audio stream as interleaved float samples.
// Files are untrusted: every size is checked before anything is allocated
// for it, a frame whose own size differs from the declared one is scaled to
// it, and a damaged packet is skipped rather than trusted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The largest frame side and frame the player accepts.
constexpr int32_t VIDEO_MAX_SIDE = 8192;
constexpr int64_t VIDEO_MAX_FRAME_BYTES = int64_t(128) << 20;
// Width x height x 4, or 0 when either side is out of range or the frame is too big.
int64_t Video_FrameBytes(int64_t width, int64_t height);

struct VideoLibraries;

enum class VideoItem { Frame, Audio, End, Error };

class VideoDecoder {
public:
    // Null with a reason in error when the file cannot be played, or when
    // the video libraries, loaded at the first call, are missing.
    static std::unique_ptr<VideoDecoder> Open(const char* path, std::string* error);
    // Loads the video libraries if they are not yet: false with the reason
    // when this machine lacks one.
    static bool LoadLibraries(std::string* error);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // The next decoded item. Frame: Yuy2()/Pitch() hold it and Time() is its
    // presentation time; Audio: Samples() holds Frames() x Channels() floats.
    VideoItem Next();
    // Moves to the time (100-nanosecond units) or the key frame before it.
    bool Seek(int64_t time);

    bool HasVideo() const { return m_videoStream >= 0; }
    bool HasAudio() const { return m_audioStream >= 0; }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    int64_t Duration() const { return m_duration; }  // 100-nanosecond units, 0 when unknown
    bool CanSeek() const { return m_canSeek; }
    int32_t SampleRate() const { return m_sampleRate; }
    int32_t Channels() const { return m_channels; }

    const uint8_t* Yuy2() const { return m_yuy2.data(); }
    int32_t Pitch() const { return m_pitch; }
    int64_t Yuy2Size() const { return int64_t(m_pitch) * m_height; }
    int64_t Time() const { return m_time; }
    const float* Samples() const { return m_samples.data(); }
    int32_t Frames() const { return m_frames; }

private:
    struct Impl;
    explicit VideoDecoder(const VideoLibraries& libraries);
    bool ConvertVideo();
    bool ConvertAudio();

    std::unique_ptr<Impl> m_impl;
    int m_videoStream = -1, m_audioStream = -1;
    int32_t m_width = 0, m_height = 0, m_pitch = 0;
    int64_t m_duration = 0;
    bool m_canSeek = false;
    bool m_eof = false;
    int32_t m_sampleRate = 0, m_channels = 0;
    std::vector<uint8_t> m_yuy2;
    int64_t m_time = 0;
    int64_t m_lastTime = -1;
    std::vector<float> m_samples;
    int32_t m_frames = 0;
};
