// A game image assembled by hand for the reader tests: words, texts and
// chunks at known offsets, with later patching of forward references.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class ImageBuilder {
public:
    ImageBuilder() { U32(0x4d524f46), U32(0); }  // "FORM" and a size word, so no offset is 0

    uint32_t Here() const { return (uint32_t)bytes.size(); }
    uint32_t U32(uint32_t value) {
        uint32_t at = Here();
        bytes.resize(at + 4);
        std::memcpy(&bytes[at], &value, 4);
        return at;
    }
    uint32_t Text(const std::string& text) {
        uint32_t at = Here();
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        while (bytes.size() % 4) bytes.push_back(0);
        return at;
    }
    void Patch(uint32_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }
    uint32_t Read(uint32_t at) const {
        uint32_t value;
        std::memcpy(&value, &bytes[at], 4);
        return value;
    }
    uint8_t* At(uint32_t at) { return bytes.data() + at; }
    uint32_t Size() const { return (uint32_t)bytes.size(); }

    std::vector<uint8_t> bytes;
};
