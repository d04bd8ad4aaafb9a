// Seeking and zlib inflation of memory streams (compressed alpha channels and
// other packed blocks).
#include <zlib.h>

#include <cstring>

#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"
#include "runtime/io/stream.h"

namespace {

constexpr size_t INFLATE_CHUNK = 16384;

voidpf CStream_zalloc(voidpf, uInt count, uInt size) {
    // The cast makes the product a size_t rather than a uInt, so it does not wrap at 32 bits where
    // size_t is wider.
    return MemoryManager::Alloc((size_t)count * size, __FILE__, __LINE__, true);
}
void CStream_zfree(voidpf, voidpf block) {
    MemoryManager::Free(block);
}

}  // namespace

// Clamps instead of failing: in a 10-byte stream, Seek(-3, 2) gives 7 and Seek(50, 0) gives 10.
int64_t CStream::Seek(int64_t offset, int origin) {
    int64_t position = (int64_t)m_position;
    switch (origin) {
        case 0:
            position = offset;
            break;
        case 1:
            position += offset;
            break;
        case 2:
            position = (int64_t)m_size + offset;
            break;
        default:
            return position;
    }
    // Reads and writes index the block at the position, so it never leaves it.
    if (position < 0) position = 0;
    if (position > (int64_t)m_size) position = (int64_t)m_size;
    m_position = (size_t)position;
    return position;
}

int CStream::Inflate(CStream* out, size_t maxOutput) {
    if (!out) return -3;
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    stream.zalloc = CStream_zalloc;
    stream.zfree = CStream_zfree;
    if (inflateInit(&stream) != Z_OK) return -3;
    uint8_t area[INFLATE_CHUNK];
    int result = Z_OK;
    size_t written = 0;
    while (result != Z_STREAM_END) {
        size_t chunk = Remaining() < INFLATE_CHUNK ? Remaining() : INFLATE_CHUNK;
        if (chunk == 0) break;
        stream.next_in = m_data + m_position;
        stream.avail_in = (uInt)chunk;
        m_position += chunk;
        // Repeats while the area comes back full, since zlib may hold more output for the same
        // input. If the output ended exactly at the boundary, the extra call yields no bytes and
        // Z_BUF_ERROR, which is harmless here: the outer loop goes on with the next chunk.
        do {
            stream.next_out = area;
            stream.avail_out = (uInt)sizeof area;
            result = inflate(&stream, Z_NO_FLUSH);
            // No preset dictionary is ever supplied, so data that asks for one counts as corrupt.
            if (result == Z_NEED_DICT) result = Z_DATA_ERROR;
            if (result == Z_DATA_ERROR || result == Z_MEM_ERROR) {
                inflateEnd(&stream);
                return result;
            }
            size_t produced = sizeof area - stream.avail_out;
            // Written never exceeds maxOutput, so the subtraction cannot wrap. With a limit of
            // 20000 the first full area leaves 3616; a second one of 4000 bytes is refused, and
            // out keeps the first 16384.
            if (produced > maxOutput - written) {
                inflateEnd(&stream);
                return Z_BUF_ERROR;
            }
            written += produced;
            out->WriteBytes(area, produced);
        } while (stream.avail_out == 0 && result != Z_STREAM_END);
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? 0 : Z_DATA_ERROR;
}

CStream* ZDecompressStream(CStream* input, size_t maxOutput) {
    if (!input) return nullptr;
    int32_t length = input->Remaining() > 0 ? input->ReadInt() : 0;
    CStream packed;
    if (length != 0) {
        // Never past the input: a length beyond what remains takes what remains.
        size_t take = length > 0 && (size_t)length < input->Remaining() ? (size_t)length : input->Remaining();
        packed.WriteBytes(input->Data() + input->Position(), take);
        input->Seek((int64_t)take, 1);
    } else {
        // With a length of 0 the copy starts at byte 0, so it takes in the four bytes just read as
        // the length.
        packed.WriteBytes(input->Data(), input->Size());
        input->Seek(0, 2);
    }
    packed.Seek(0, 0);
    Debug_Printf("ZDecompressStream %d\n", length);
    CStream* result = new CStream();
    int status = packed.Inflate(result, maxOutput);
    if (status != 0) {
        // Deleted before the report, so nothing leaks even if the report does not return. Inflate
        // gives Z_BUF_ERROR only for the output limit; the other failures give null without a
        // report.
        delete result;
        if (status == Z_BUF_ERROR)
            Error_Report("Malformed game data: a compressed block inflates past its %zu bytes", maxOutput);
        return nullptr;
    }
    Debug_Printf("Done ZDecompressStream\n");
    result->Seek(0, 0);
    return result;
}
