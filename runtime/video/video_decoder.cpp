// FFmpeg's demuxer, decoders, scaler and resampler behind the video player.
// Nothing here trusts the file: the declared frame size is checked before the
// row buffer exists, every decoded frame is scaled to that declared size (a
// frame that claims another size cannot overrun it), and the audio format is
// checked before the resampler is made.
#include "runtime/video/video_decoder.h"

#include "runtime/video/video_libraries.h"

namespace {

// The unit of every time this class hands out: one second is 10,000,000.
constexpr AVRational kHundredNanoseconds{1, 10000000};
// Samples per second and channels an audio stream may declare.
constexpr int kMaxSampleRate = 384000;
constexpr int kMaxChannels = 16;
// Scalers may write a little past a row's end in their wide loops.
constexpr size_t kRowSlack = 64;

}  // namespace

// Bounding both sides first keeps the product far from overflow. 1920 x 1080 gives 8,294,400; 8192
// x 4096 gives exactly the 134,217,728 limit and passes, while 8192 x 8192 comes to twice that and
// yields 0.
int64_t Video_FrameBytes(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0 || width > VIDEO_MAX_SIDE || height > VIDEO_MAX_SIDE) return 0;
    int64_t bytes = width * height * 4;
    return bytes <= VIDEO_MAX_FRAME_BYTES ? bytes : 0;
}

// Holds the FFmpeg objects so that the header needs none of FFmpeg's types. Every pointer starts
// null and is filled step by step in Open, so an Impl may be destroyed at any stage.
struct VideoDecoder::Impl {
    explicit Impl(const VideoLibraries& libraries) : av(libraries) {}
    const VideoLibraries& av;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

    // FFmpeg's free functions accept null here, which lets a half-opened decoder be torn down by
    // the same path as a complete one.
    ~Impl() {
        av.sws_freeContext(scaler);
        av.swr_free(&resampler);
        av.av_frame_free(&frame);
        av.av_packet_free(&packet);
        av.avcodec_free_context(&video);
        av.avcodec_free_context(&audio);
        av.avformat_close_input(&format);
    }
};

namespace {

// Returns an opened context that the caller owns, or null when no codec matches or any step fails.
// The stream's parameters must be copied in before avcodec_open2, because many codecs need the
// size and extra data at opening.
AVCodecContext* OpenDecoder(const VideoLibraries& av, const AVStream* stream) {
    const AVCodec* codec = av.avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* context = av.avcodec_alloc_context3(codec);
    if (!context) return nullptr;
    // Has to be set before the open; it keeps the codec from starting worker threads of its own.
    context->thread_count = 1;
    if (av.avcodec_parameters_to_context(context, stream->codecpar) < 0 ||
        av.avcodec_open2(context, codec, nullptr) < 0) {
        av.avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

}  // namespace

VideoDecoder::VideoDecoder(const VideoLibraries& libraries) : m_impl(std::make_unique<Impl>(libraries)) {}
// Defaulted here rather than in the header because unique_ptr can delete Impl only where Impl is a
// complete type.
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::LoadLibraries(std::string* error) { return VideoLibraries_Get(error) != nullptr; }

std::unique_ptr<VideoDecoder> VideoDecoder::Open(const char* path, std::string* error) {
    const VideoLibraries* libraries = VideoLibraries_Get(error);
    if (!libraries) return nullptr;
    const VideoLibraries& av = *libraries;
    // A damaged file is an answer, not news: the player reports its own line.
    av.av_log_set_level(AV_LOG_QUIET);
    // The constructor is private, so make_unique cannot reach it. From here on each early return
    // destroys the decoder and with it whatever Impl has gathered so far.
    std::unique_ptr<VideoDecoder> decoder(new VideoDecoder(av));
    Impl& impl = *decoder->m_impl;
    if (!path || av.avformat_open_input(&impl.format, path, nullptr, nullptr) < 0) {
        *error = "cannot open the file";
        return nullptr;
    }
    if (av.avformat_find_stream_info(impl.format, nullptr) < 0) {
        *error = "cannot read the streams";
        return nullptr;
    }
    // A negative result means there is no video stream; that is no error yet, since a file with
    // only audio can still be played.
    int video = av.av_find_best_stream(impl.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0) {
        const AVCodecParameters* parameters = impl.format->streams[video]->codecpar;
        if (Video_FrameBytes(parameters->width, parameters->height) == 0) {
            *error = "the frame size is out of range";
            return nullptr;
        }
        impl.video = OpenDecoder(av, impl.format->streams[video]);
        if (!impl.video) {
            *error = "no decoder for the video stream";
            return nullptr;
        }
        decoder->m_videoStream = video;
        decoder->m_width = parameters->width;
        decoder->m_height = parameters->height;
        // Whole YUY2 groups per row, rows aligned for the scaler's wide stores.
        int32_t evenWidth = (parameters->width + 1) & ~1;
        // YUY2 takes two bytes a pixel. A width of 853 becomes 854, then 1708 bytes, rounded up to
        // a pitch of 1728.
        decoder->m_pitch = FFALIGN(evenWidth * 2, 32);
        decoder->m_yuy2.assign(size_t(decoder->m_pitch) * size_t(parameters->height) + kRowSlack, 0);
    }
    // Passing the video stream as the related one prefers audio from the same program when the
    // file holds several.
    int audio = av.av_find_best_stream(impl.format, AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
    if (audio >= 0) {
        const AVCodecParameters* parameters = impl.format->streams[audio]->codecpar;
        int channels = parameters->ch_layout.nb_channels;
        bool sane = parameters->sample_rate > 0 && parameters->sample_rate <= kMaxSampleRate && channels > 0 &&
                    channels <= kMaxChannels;
        // A stream we cannot play leaves the video silent rather than unplayable.
        if (sane) impl.audio = OpenDecoder(av, impl.format->streams[audio]);
        if (impl.audio) {
            decoder->m_audioStream = audio;
            decoder->m_sampleRate = parameters->sample_rate;
            // Anything above two channels is mixed down to stereo by the resampler: 6 becomes 2, 1
            // stays 1.
            decoder->m_channels = channels >= 2 ? 2 : 1;
        }
    }
    if (decoder->m_videoStream < 0 && decoder->m_audioStream < 0) {
        *error = "no stream to play";
        return nullptr;
    }
    impl.packet = av.av_packet_alloc();
    impl.frame = av.av_frame_alloc();
    if (!impl.packet || !impl.frame) {
        *error = "out of memory";
        return nullptr;
    }
    // The container counts in microseconds, so 2,500,000 becomes 25,000,000. An unknown duration
    // leaves the field at 0.
    if (impl.format->duration != AV_NOPTS_VALUE && impl.format->duration > 0)
        decoder->m_duration = av.av_rescale_q(impl.format->duration, AV_TIME_BASE_Q, kHundredNanoseconds);
    decoder->m_canSeek = impl.format->pb && (impl.format->pb->seekable & AVIO_SEEKABLE_NORMAL);
    return decoder;
}

// Scales the decoded frame into m_yuy2 and sets m_time. On false, Next drops the frame and goes on
// to another.
bool VideoDecoder::ConvertVideo() {
    Impl& impl = *m_impl;
    const VideoLibraries& av = impl.av;
    AVFrame* frame = impl.frame;
    if (frame->width <= 0 || frame->height <= 0 || frame->format < 0) return false;
    // Reuses the scaler while the frame's size and format stay the same, otherwise frees it and
    // makes a new one. The result must replace impl.scaler, as the old pointer may be gone.
    impl.scaler = av.sws_getCachedContext(impl.scaler, frame->width, frame->height, AVPixelFormat(frame->format), m_width,
                                       m_height, AV_PIX_FMT_YUYV422, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!impl.scaler) return false;
    uint8_t* planes[4] = {m_yuy2.data(), nullptr, nullptr, nullptr};
    int strides[4] = {m_pitch, 0, 0, 0};
    if (av.sws_scale(impl.scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0) return false;

    const AVStream* stream = impl.format->streams[m_videoStream];
    int64_t stamp = frame->best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE) {
        // No time of its own: one frame after the last.
        AVRational rate = av.av_guess_frame_rate(impl.format, const_cast<AVStream*>(stream), frame);
        // At 25 frames a second the step is 400,000, so a frame after one at 800,000 gets
        // 1,200,000. Without a usable rate the step is 0 and the time repeats.
        int64_t step = rate.num > 0 && rate.den > 0 ? av.av_rescale_q(1, av_inv_q(rate), kHundredNanoseconds) : 0;
        m_time = m_lastTime < 0 ? 0 : m_lastTime + step;
    } else {
        // Times count from the stream's own start: with a 1/90000 time base, stamp 4500 and start
        // 900 leave 3600, which is 400,000 units or 40 ms.
        if (stream->start_time != AV_NOPTS_VALUE) stamp -= stream->start_time;
        m_time = av.av_rescale_q(stamp, stream->time_base, kHundredNanoseconds);
        if (m_time < 0) m_time = 0;
    }
    m_lastTime = m_time;
    return true;
}

// Turns one decoded frame into interleaved floats in m_samples. A frame at another rate than the
// declared one is dropped, because the resampler is set up with that one rate on both sides.
bool VideoDecoder::ConvertAudio() {
    Impl& impl = *m_impl;
    const VideoLibraries& av = impl.av;
    AVFrame* frame = impl.frame;
    if (frame->nb_samples <= 0 || frame->sample_rate != m_sampleRate) return false;
    // Made at the first usable frame, since the sample format and channel layout are taken from
    // the frame itself.
    if (!impl.resampler) {
        AVChannelLayout out;
        av.av_channel_layout_default(&out, m_channels);
        int made = av.swr_alloc_set_opts2(&impl.resampler, &out, AV_SAMPLE_FMT_FLT, m_sampleRate, &frame->ch_layout,
                                       AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        av.av_channel_layout_uninit(&out);
        if (made < 0 || av.swr_init(impl.resampler) < 0) {
            // Also sets the pointer back to null, so the next frame tries again instead of using a
            // resampler that never initialised.
            av.swr_free(&impl.resampler);
            return false;
        }
    }
    // An upper bound per channel: a capacity of 1024 in stereo needs 2048 floats. The buffer can
    // be longer than the output, so only the first m_frames x m_channels values count.
    int capacity = av.swr_get_out_samples(impl.resampler, frame->nb_samples);
    if (capacity <= 0) return false;
    m_samples.resize(size_t(capacity) * size_t(m_channels));
    uint8_t* out = reinterpret_cast<uint8_t*>(m_samples.data());
    int frames = av.swr_convert(impl.resampler, &out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                             frame->nb_samples);
    if (frames <= 0) return false;
    m_frames = frames;
    return true;
}

// Empties both decoders before reading another packet, so a decoder has no waiting output when it
// is sent more. EAGAIN and end of file mean only that this decoder has nothing now; other codes
// end the call with Error.
VideoItem VideoDecoder::Next() {
    Impl& impl = *m_impl;
    const VideoLibraries& av = impl.av;
    for (;;) {
        if (impl.video) {
            int received = av.avcodec_receive_frame(impl.video, impl.frame);
            if (received == 0) {
                bool converted = ConvertVideo();
                av.av_frame_unref(impl.frame);
                if (converted) return VideoItem::Frame;
                continue;
            }
            if (received != AVERROR(EAGAIN) && received != AVERROR_EOF) return VideoItem::Error;
        }
        if (impl.audio) {
            int received = av.avcodec_receive_frame(impl.audio, impl.frame);
            if (received == 0) {
                bool converted = ConvertAudio();
                av.av_frame_unref(impl.frame);
                if (converted) return VideoItem::Audio;
                continue;
            }
            if (received != AVERROR(EAGAIN) && received != AVERROR_EOF) return VideoItem::Error;
        }
        // Reached only when neither decoder had a frame left, so End comes after the last buffered
        // one.
        if (m_eof) return VideoItem::End;
        if (av.av_read_frame(impl.format, impl.packet) < 0) {
            // The end, or a file cut short: what the decoders hold still plays.
            m_eof = true;
            // A null packet tells the decoder to drain: it gives out the frames it still holds,
            // then reports end of file.
            if (impl.video) av.avcodec_send_packet(impl.video, nullptr);
            if (impl.audio) av.avcodec_send_packet(impl.audio, nullptr);
            continue;
        }
        // A damaged packet is dropped; the decoder carries on from the next one.
        if (impl.packet->stream_index == m_videoStream && impl.video)
            av.avcodec_send_packet(impl.video, impl.packet);
        else if (impl.packet->stream_index == m_audioStream && impl.audio)
            av.avcodec_send_packet(impl.audio, impl.packet);
        // Needed for every packet read, including those of streams that are not played; otherwise
        // its data would leak.
        av.av_packet_unref(impl.packet);
    }
}

// Works at file level: stream index -1 makes av_seek_frame take microseconds, so 25,000,000
// becomes 2,500,000 plus the container's start time. A failed seek returns before the decoders or
// m_eof are touched.
bool VideoDecoder::Seek(int64_t time) {
    Impl& impl = *m_impl;
    const VideoLibraries& av = impl.av;
    if (time < 0) time = 0;
    int64_t target = av.av_rescale_q(time, kHundredNanoseconds, AV_TIME_BASE_Q);
    if (impl.format->start_time != AV_NOPTS_VALUE) target += impl.format->start_time;
    if (av.av_seek_frame(impl.format, -1, target, AVSEEK_FLAG_BACKWARD) < 0) return false;
    // Discards frames from the old position. It also takes a drained decoder out of its end state,
    // which looping depends on when it seeks to 0 after End.
    if (impl.video) av.avcodec_flush_buffers(impl.video);
    if (impl.audio) av.avcodec_flush_buffers(impl.audio);
    m_eof = false;
    m_lastTime = -1;
    return true;
}
