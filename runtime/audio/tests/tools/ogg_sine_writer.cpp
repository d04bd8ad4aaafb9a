// Writes an Ogg Vorbis sine to standard output for the decoder's tests:
// ogg_sine_writer <channels> <rate> <frames>. It runs as its own process
// because the encoder's library and the integer decoder export the same
// symbol names and must never share one.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <vorbis/vorbisenc.h>

namespace {

// libogg keeps a page's header and body in separate buffers; they must go out back to back to form
// one page.
void WritePage(const ogg_page& page) {
    std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), stdout);
    std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 means wrong usage, 1 that the encoder refused the settings. In both cases
    // nothing has been written.
    if (argc != 4) return 2;
    const int channels = std::atoi(argv[1]);
    const long rate = std::atol(argv[2]);
    const long frames = std::atol(argv[3]);

    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0) return 1;
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    // Vorbis requires the three headers in this order, ahead of any audio.
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Flushing, unlike ogg_stream_pageout, emits pages that are not full, so the audio starts on a
    // fresh page.
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) WritePage(page);

    long done = 0;
    bool end = false;
    // Runs until the page marked as end of stream is written, not until the samples run out. For
    // 11025 frames, ten turns submit 1024 and one submits 785; the next submits 0.
    while (!end) {
        const long n = frames - done < 1024 ? frames - done : 1024;
        if (n > 0) {
            float** in = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            // The phase comes from done + i, so the sine runs on smoothly across blocks.
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    in[c][i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * (done + i) / rate));
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        } else {
            // Zero samples tell the encoder that the input is over; without this no end page would
            // come and the loop would not finish.
            vorbis_analysis_wrote(&dsp, 0);
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            // No packet is passed here because the bitrate manager hands the packets out below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    WritePage(page);
                    if (ogg_page_eos(&page)) end = true;
                }
            }
        }
    }
    // The info goes last, since the encoder state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return 0;
}
