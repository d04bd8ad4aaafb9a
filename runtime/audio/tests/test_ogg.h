// Ogg Vorbis sounds for tests, made at test time by the encoder tool (its own
// process: the encoder's library and the integer decoder share symbol
// names), and a header rewriter that makes an Ogg lie about its stream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// A 440 Hz sine at half scale on every channel.
inline std::vector<uint8_t> EncodeSine(int channels, long rate, long frames) {
    std::string command = std::string(OGG_SINE_WRITER) + " " + std::to_string(channels) + " " +
                          std::to_string(rate) + " " + std::to_string(frames);
    std::vector<uint8_t> bytes;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return bytes;
    uint8_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    pclose(pipe);
    return bytes;
}

// Recomputes the checksum of the page that starts at `page`.
inline void OggFixPageChecksum(std::vector<uint8_t>& ogg, size_t page) {
    const size_t segments = ogg[page + 26];
    size_t length = 27 + segments;
    for (size_t i = 0; i < segments; ++i) length += ogg[page + 27 + i];
    std::memset(&ogg[page + 22], 0, 4);
    uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= uint32_t(ogg[page + i]) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i) ogg[page + 22 + size_t(i)] = uint8_t(crc >> (8 * i));
}

// The first page holds the identification header: "\x01vorbis", version,
// channels (byte 11) and rate (bytes 12-15). Rewrites both and the page's
// checksum, so the decoder reads the lie instead of refusing a broken page.
inline void OggLieAboutStream(std::vector<uint8_t>& ogg, uint8_t channels, uint32_t rate) {
    if (ogg.size() < 27 || std::memcmp(ogg.data(), "OggS", 4) != 0) return;
    const size_t body = 27 + ogg[26];
    ogg[body + 11] = channels;
    for (int i = 0; i < 4; ++i) ogg[body + 12 + size_t(i)] = uint8_t(rate >> (8 * i));
    OggFixPageChecksum(ogg, 0);
}

// The last page's granule position is the stream's length in frames: makes
// it claim another length.
inline void OggLieAboutLength(std::vector<uint8_t>& ogg, uint64_t frames) {
    size_t last = 0;
    for (size_t at = 0; at + 27 < ogg.size(); ++at)
        if (std::memcmp(&ogg[at], "OggS", 4) == 0) last = at;
    for (int i = 0; i < 8; ++i) ogg[last + 6 + size_t(i)] = uint8_t(frames >> (8 * i));
    OggFixPageChecksum(ogg, last);
}
