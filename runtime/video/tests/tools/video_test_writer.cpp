// Writes a short lossless test video: video_test_writer OUT WIDTH HEIGHT FRAMES FPS AUDIO
// Frame i has its top half in colour i of the table below (cycling) and its
// bottom half black; with AUDIO 1 a stereo 440 Hz tone of the same length
// goes beside it. FFV1 in Matroska, PCM sound, so the colours come back exact
// but for the YUV rounding.
#include <cmath>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

// The row order is shared with TopColour in the player tests, which reports an index into the same
// four colours. Frame 5 takes row 5 % 4 = 1, green.
const uint8_t kColours[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

// The 1 becomes the exit code, which VideoFiles::Write turns into an empty path for the test to
// notice.
int Fail(const char* what) {
    std::fprintf(stderr, "video_test_writer: %s\n", what);
    return 1;
}

// Moves the packets the encoder has ready into the file. EAGAIN means it wants another frame and
// EOF that it is fully flushed, so both count as success; main calls this after each send, the
// flushing ones included.
bool Drain(AVCodecContext* codec, AVStream* stream, AVFormatContext* format, AVPacket* packet) {
    for (;;) {
        int r = avcodec_receive_packet(codec, packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        // The encoder stamps packets in its own time base, while the muxer may have picked another
        // for the stream when the header was written. With a millisecond stream at 30 fps, frame 1
        // goes from 1 to 33.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // The muxer takes over the packet's data and leaves the packet blank, so the next round
        // can reuse it without an unref.
        if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) return Fail("usage: OUT WIDTH HEIGHT FRAMES FPS AUDIO");
    const char* out = argv[1];
    int width = std::atoi(argv[2]), height = std::atoi(argv[3]), frames = std::atoi(argv[4]);
    int fps = std::atoi(argv[5]);
    bool withAudio = std::atoi(argv[6]) != 0;

    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "matroska", out) < 0) return Fail("no muxer");
    const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_FFV1);
    if (!videoCodec) return Fail("no FFV1 encoder");
    AVStream* videoStream = avformat_new_stream(format, nullptr);
    AVCodecContext* video = avcodec_alloc_context3(videoCodec);
    video->width = width;
    video->height = height;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick lasts one frame, which lets the frame index serve as the timestamp below.
    video->time_base = AVRational{1, fps};
    video->framerate = AVRational{fps, 1};
    video->gop_size = 1;
    // Such a container keeps the codec's setup data in its header, and the encoder must know that
    // before it is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(video, videoCodec, nullptr) < 0) return Fail("cannot open the video encoder");
    // Copied after the opening, because the encoder fills in its setup data only then.
    avcodec_parameters_from_context(videoStream->codecpar, video);
    videoStream->time_base = video->time_base;

    AVCodecContext* audio = nullptr;
    AVStream* audioStream = nullptr;
    const int rate = 48000;
    if (withAudio) {
        const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        if (!audioCodec) return Fail("no PCM encoder");
        audioStream = avformat_new_stream(format, nullptr);
        audio = avcodec_alloc_context3(audioCodec);
        audio->sample_fmt = AV_SAMPLE_FMT_S16;
        audio->sample_rate = rate;
        av_channel_layout_default(&audio->ch_layout, 2);
        audio->time_base = AVRational{1, rate};
        if (avcodec_open2(audio, audioCodec, nullptr) < 0) return Fail("cannot open the audio encoder");
        avcodec_parameters_from_context(audioStream->codecpar, audio);
        audioStream->time_base = audio->time_base;
    }

    // The file is created only after the encoders have opened, and the header only after both
    // streams are described, since no stream can be added once it is written.
    if (avio_open(&format->pb, out, AVIO_FLAG_WRITE) < 0) return Fail("cannot write the file");
    if (avformat_write_header(format, nullptr) < 0) return Fail("cannot write the header");

    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    frame->format = video->pix_fmt;
    frame->width = width;
    frame->height = height;
    // The buffer is sized from the format, width and height, so those three are set first.
    av_frame_get_buffer(frame, 0);
    SwsContext* toYuv = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV420P,
                                       SWS_POINT, nullptr, nullptr, nullptr);
    uint8_t* rgb = static_cast<uint8_t*>(av_malloc(size_t(width) * height * 3));
    for (int i = 0; i < frames; ++i) {
        const uint8_t* colour = kColours[i % 4];
        // The halving is an integer division: of 48 rows, 0 to 23 are coloured, and of 5 rows only
        // 0 and 1.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) rgb[(size_t(y) * width + x) * 3 + c] = y < height / 2 ? colour[c] : 0;
        // The encoder may still hold a reference to the last frame's pixels. This gives the frame
        // a buffer of its own in that case, so the conversion below cannot overwrite them.
        av_frame_make_writable(frame);
        const uint8_t* planes[1] = {rgb};
        int strides[1] = {width * 3};
        sws_scale(toYuv, planes, strides, 0, height, frame->data, frame->linesize);
        frame->pts = i;
        if (avcodec_send_frame(video, frame) < 0 || !Drain(video, videoStream, format, packet))
            return Fail("cannot encode a frame");
    }
    // A null frame tells the encoder that no more input comes; Drain then collects what it still
    // held, up to EOF.
    avcodec_send_frame(video, nullptr);
    if (!Drain(video, videoStream, format, packet)) return Fail("cannot finish the video");

    if (audio) {
        // The product is taken in 64 bits, as 48000 times 44740 frames already exceeds an int. Six
        // frames at 30 fps give 9600 samples, 200 ms.
        int total = int(int64_t(rate) * frames / fps);
        int chunk = 1024;
        AVFrame* sound = av_frame_alloc();
        for (int start = 0; start < total; start += chunk) {
            // The last chunk is the remainder: 9600 samples are nine chunks of 1024 and one of
            // 384.
            int n = total - start < chunk ? total - start : chunk;
            // The unref at the end of each round resets these fields along with the buffer, so
            // they are set anew every time.
            sound->format = AV_SAMPLE_FMT_S16;
            sound->sample_rate = rate;
            av_channel_layout_default(&sound->ch_layout, 2);
            sound->nb_samples = n;
            av_frame_get_buffer(sound, 0);
            int16_t* samples = reinterpret_cast<int16_t*>(sound->data[0]);
            for (int s = 0; s < n; ++s) {
                // The phase counts from the start of the sound, not of the chunk, so the tone runs
                // on without a click between chunks.
                int16_t v = int16_t(8000 * std::sin(2 * M_PI * 440.0 * (start + s) / rate));
                samples[2 * s] = samples[2 * s + 1] = v;
            }
            sound->pts = start;
            if (avcodec_send_frame(audio, sound) < 0 || !Drain(audio, audioStream, format, packet))
                return Fail("cannot encode the sound");
            av_frame_unref(sound);
        }
        avcodec_send_frame(audio, nullptr);
        Drain(audio, audioStream, format, packet);
        av_frame_free(&sound);
    }

    // Writes out packets still queued for interleaving and completes the file, so it comes before
    // the output is closed.
    av_write_trailer(format);
    avio_closep(&format->pb);
    av_free(rgb);
    sws_freeContext(toYuv);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_free_context(format);
    return 0;
}
