// Bounds-checked reads and writes of the game image where the code references
// patch it: every offset the file gives is tested against the image before use.
#pragma once

#include <cstdint>
#include <cstring>

struct ImageView {
    const uint8_t* data = nullptr;
    uint32_t size = 0;

    bool Has(uint64_t offset, uint64_t length) const { return offset <= size && length <= size - offset; }
    bool U32(uint64_t offset, uint32_t* out) const {
        if (!Has(offset, 4)) return false;
        std::memcpy(out, data + offset, 4);
        return true;
    }
    bool U16(uint64_t offset, uint16_t* out) const {
        if (!Has(offset, 2)) return false;
        std::memcpy(out, data + offset, 2);
        return true;
    }
    // A zero-terminated text inside the image; null for offset 0, for an
    // offset outside the image or for a text that runs off its end.
    const char* Text(uint32_t offset) const {
        if (offset == 0 || offset >= size) return nullptr;
        const void* end = std::memchr(data + offset, 0, size - offset);
        return end ? reinterpret_cast<const char*>(data + offset) : nullptr;
    }
};
