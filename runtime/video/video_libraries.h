// FFmpeg's functions for the decoder, loaded at the first video rather than
// by the program's loader: its codecs pull in about a hundred shared
// libraries that every start-up would otherwise map and relocate for a
// feature most programs never use. Included only by this area's own files:
// FFmpeg's headers give the types and the version each library must have.
#pragma once

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// Every function the decoder calls, with the library it comes from.
#define VIDEO_LIBRARY_FUNCTIONS(X)                                                                                    \
    X(kAvUtil, av_log_set_level)                                                                                      \
    X(kAvUtil, av_rescale_q)                                                                                          \
    X(kAvUtil, av_frame_alloc)                                                                                        \
    X(kAvUtil, av_frame_free)                                                                                         \
    X(kAvUtil, av_frame_unref)                                                                                        \
    X(kAvUtil, av_channel_layout_default)                                                                             \
    X(kAvUtil, av_channel_layout_uninit)                                                                              \
    X(kAvCodec, avcodec_find_decoder)                                                                                 \
    X(kAvCodec, avcodec_alloc_context3)                                                                               \
    X(kAvCodec, avcodec_parameters_to_context)                                                                        \
    X(kAvCodec, avcodec_open2)                                                                                        \
    X(kAvCodec, avcodec_free_context)                                                                                 \
    X(kAvCodec, avcodec_send_packet)                                                                                  \
    X(kAvCodec, avcodec_receive_frame)                                                                                \
    X(kAvCodec, avcodec_flush_buffers)                                                                                \
    X(kAvCodec, av_packet_alloc)                                                                                      \
    X(kAvCodec, av_packet_free)                                                                                       \
    X(kAvCodec, av_packet_unref)                                                                                      \
    X(kAvFormat, avformat_open_input)                                                                                 \
    X(kAvFormat, avformat_find_stream_info)                                                                           \
    X(kAvFormat, avformat_close_input)                                                                                \
    X(kAvFormat, av_find_best_stream)                                                                                 \
    X(kAvFormat, av_read_frame)                                                                                       \
    X(kAvFormat, av_seek_frame)                                                                                       \
    X(kAvFormat, av_guess_frame_rate)                                                                                 \
    X(kSwScale, sws_getCachedContext)                                                                                 \
    X(kSwScale, sws_scale)                                                                                            \
    X(kSwScale, sws_freeContext)                                                                                      \
    X(kSwResample, swr_alloc_set_opts2)                                                                               \
    X(kSwResample, swr_init)                                                                                          \
    X(kSwResample, swr_get_out_samples)                                                                               \
    X(kSwResample, swr_convert)                                                                                       \
    X(kSwResample, swr_free)

enum VideoLibrary { kAvUtil, kSwResample, kSwScale, kAvCodec, kAvFormat, kVideoLibraryCount };

struct VideoLibraries {
#define VIDEO_LIBRARY_MEMBER(library, name) decltype(&::name) name = nullptr;
    VIDEO_LIBRARY_FUNCTIONS(VIDEO_LIBRARY_MEMBER)
#undef VIDEO_LIBRARY_MEMBER
};

// The sonames of the major versions the headers describe, in VideoLibrary
// order: a library of another major version has other structure layouts.
extern const char* const kVideoLibrarySonames[kVideoLibraryCount];

// The table, loaded once on the first call by any thread; null with the reason
// (the library or function missing, in the loader's words) when video cannot
// play on this machine. The libraries stay loaded until the process ends.
const VideoLibraries* VideoLibraries_Get(std::string* error);

// Loads the named libraries and fills the table: false with the reason when
// one library or function is missing. VideoLibraries_Get's own step, open to
// tests with other names.
bool VideoLibraries_Load(const char* const sonames[kVideoLibraryCount], VideoLibraries* table, std::string* error);
