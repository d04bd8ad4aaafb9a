// Whole-range operations of byte buffers: fill, files, base64, digests,
// compression and surfaces. They report through their results only.
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/service_census.h"
#include "runtime/core/support.h"
#include "runtime/io/buffer.h"
#include "runtime/io/digest.h"
#include "runtime/io/load_save.h"

// The way from this code to surfaces: the existence test, the size query and the pixel copies go
// through its members, which are called without a test first.
BufferSurfaceServices g_BufferSurfaceServices;
// The comma expression runs the registration while globals are initialised. It must stay below the
// services object, because globals of one file are initialised in the order of their definition.
const bool g_bufferSurfaceServicesListed =
    (ServiceCensus_Add("BufferSurfaceServices", g_BufferSurfaceServices), true);

namespace {

// Walks a digest's range in pieces: over the whole size, running on from
// byte 0 on a wrap buffer for as many bytes as asked (never gathered into one
// block, so a large count costs time, not memory). False when the buffer is empty.
template <typename Feed>
bool DigestRange(const Buffer_Standard* buffer, int offset, int count, Feed feed) {
    int size = buffer->size;
    if (size <= 0 || !buffer->data) return false;
    int64_t n = count < 0 ? size : count;
    if (buffer->Wraps()) {
        // C++ keeps the sign in a remainder, so size is added and the remainder taken again. With
        // size 10, an offset of -3 gives 7.
        int64_t start = ((int64_t)offset % size + size) % size;
        while (n > 0) {
            // Each piece ends at the buffer's end, and the next starts at byte 0. With size 10,
            // start 7 and 15 bytes asked, the pieces are 3, 10 and 2 bytes long.
            int64_t piece = std::min<int64_t>(n, size - start);
            feed(buffer->data + start, (size_t)piece);
            n -= piece;
            start = 0;
        }
        return true;
    }
    // Other buffers clamp the offset and stop at the end: offset 50 with size 10 and a positive
    // count covers just the last byte.
    int64_t start = std::clamp(offset, 0, size - 1);
    n = std::min<int64_t>(n, size - start);
    // A count of 0 feeds nothing but still returns true, so the caller stores the digest of no
    // bytes.
    if (n > 0) feed(buffer->data + start, (size_t)n);
    return true;
}

// An empty buffer has no digest: the result is left as it was.
template <typename State, typename Update, typename Final, typename Text>
void HexDigest(const Buffer_Standard* buffer, int offset, int count, RValue* out, void (*init)(State*),
               Update update, Final final, Text text) {
    State state;
    init(&state);
    // A wrap buffer can call the feed several times; the shared state carries the hash on from
    // piece to piece.
    bool any = DigestRange(buffer, offset, count, [&](const uint8_t* bytes, size_t length) {
        // MD5's update counts in 32 bits; pieces keep every length in range.
        while (length > 0) {
            size_t piece = std::min<size_t>(length, 0x40000000u);
            update(&state, bytes, piece);
            bytes += piece;
            length -= piece;
        }
    });
    if (!any) return;
    final(&state);
    RValue_SetString(out, text(state).c_str());
}

// The name must not be null, which Load tests first.
bool IsWebName(const char* name) {
    return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0;
}

}  // namespace

// A format not listed counts as one byte per pixel and raises no error, so a wider format needs
// its own case here.
int SurfaceFormat_BytesPerPixel(int format) {
    switch (format) {
    case 6:
    case 10:
        return 4;
    case 9:
    case 11:
    case 13:
        return 2;
    case 14:
        return 8;
    case 15:
        return 16;
    default:
        return 1;
    }
}

bool Buffer_SurfaceExists(int surface) {
    return g_BufferSurfaceServices.exists(surface);
}

// Cuts a range in place to the used bytes; a negative count means the rest. With usedSize 10,
// offset 8 and count 5 become 8 and 2, while offset 20 and count -1 become 9 and 1. With nothing
// used, the count is 0 and the result false.
bool Buffer_Standard::UsedRange(int* offset, int* count) const {
    int used = usedSize;
    int start = *offset < 0 ? 0 : std::min(*offset, std::max(used - 1, 0));
    int64_t n = *count < 0 ? used - start : std::min<int64_t>(*count, used - start);
    *offset = start;
    *count = (int)std::max<int64_t>(n, 0);
    return *count > 0;
}

void Buffer_Standard::Fill(int offset, int count, int itemType, const RValue* value, int stride,
                           bool zeroPadding) {
    if (size <= 0 || itemType < 1 || itemType > 13) return;
    std::string text;
    const uint8_t* encoded = nullptr;
    int n = 0;
    {
        // Encoding goes through a one-off typed write into a scratch buffer so
        // that fills and writes can never disagree about a value's bytes.
        Buffer_Standard scratch(0, BUFFER_TYPE_GROW, 1);
        // A value that cannot be written as this type leaves the buffer unchanged.
        if (scratch.Write(itemType, value) != 0) return;
        // The bytes are copied out because scratch is destroyed at the end of this block. The
        // length is given, so zero bytes inside the value are kept.
        text.assign(reinterpret_cast<const char*>(scratch.data), (size_t)scratch.usedSize);
        encoded = reinterpret_cast<const uint8_t*>(text.data());
        n = (int)text.size();
    }
    if (n <= 0) return;
    int64_t range = count < 0 ? size : count;
    int64_t start = offset;
    bool wraps = Wraps();
    if (wraps) {
        start = (start % size + size) % size;
    } else {
        // An offset outside the buffer fills nothing here, where the digests would clamp it.
        if (start < 0 || start >= size) return;
        range = std::min<int64_t>(range, size - start);
    }
    // An item longer than the stride is cut so that it does not run into the next: a 4-byte value
    // at stride 2 puts down its first 2 bytes each time.
    if (stride > 0) n = std::min(n, stride);
    // The masks below round a position in the buffer, not in the range, up to a multiple of this,
    // and rely on it being a power of two. With alignment 4 and start 5, the first item goes to
    // byte 8, which is place 3.
    int64_t a = alignment;
    auto at = [&](int64_t i) -> uint8_t& { return data[wraps ? (start + i) % size : start + i]; };
    // i counts bytes from the range's start; places are where values go.
    int64_t place = stride > 0 ? 0 : ((start + a - 1) & ~(a - 1)) - start;
    // Items are written whole or not at all. A range of 10 from byte 0, with 4-byte items at
    // alignment 4, fills 8 bytes and leaves the last two alone.
    while (place < range && range - place >= n) {
        for (int b = 0; b < n; ++b) at(place + b) = encoded[b];
        // Without a stride, the next place is the first aligned position after the item: 6 bytes
        // written at 0 with alignment 4 lead to 8.
        int64_t next = stride > 0 ? place + stride : ((start + place + n + a - 1) & ~(a - 1)) - start;
        int64_t gapEnd = std::min(next, range);
        if (zeroPadding)
            for (int64_t i = place + n; i < gapEnd; ++i) at(i) = 0;
        // The gap after an item counts as used along with it, up to the end of the range.
        RaiseUsed(start + gapEnd);
        place = next;
    }
}

bool Buffer_Standard::Save(const char* name, int offset, int count) {
    // The answer is not tested, so an empty buffer still asks for a file of 0 bytes.
    UsedRange(&offset, &count);
    return LoadSave_WriteSaveFile(name, data ? data + offset : nullptr, count);
}

int Buffer_Standard::Load(const char* name, int sourceOffset, int sourceSize, int destinationOffset) {
    if (!name || IsWebName(name)) return 0;
    int64_t length = 0;
    char* memory = nullptr;
    // The save area is asked before the bundle, so a saved file hides a bundled one of the same
    // name.
    if (LoadSave_SaveFileExists(name))
        memory = LoadSave_ReadSaveFile(name, &length);
    else if (LoadSave_BundleFileExists(name))
        memory = LoadSave_ReadBundleFile(name, &length);
    if (!memory) return 0;
    if (length > INT32_MAX) {
        MemoryManager::Free(memory);
        return 0;
    }
    // An empty file copies nothing but still counts as loaded.
    if (length > 0)
        Buffer_CopyMemoryToBuffer(this, memory, (int)length, sourceOffset, sourceSize, destinationOffset,
                                  Grows(), Wraps(), false);
    MemoryManager::Free(memory);
    return 1;
}

void Buffer_Standard::Base64Encode(RValue* out, int offset, int count) {
    UsedRange(&offset, &count);
    // Base64 turns 3 bytes into 4 characters; the extra covers the padded last group and the
    // terminator. For 10 bytes this gives 18, and the text needs 16 characters plus the zero.
    size_t room = (size_t)count * 4 / 3 + 4 + 1;
    std::vector<char> text(room);
    // An empty range and a failed encoding both give an empty string, so the result is set on
    // every path.
    if (count <= 0 || Base64_EncodeToBuffer(data + offset, (size_t)count, text.data(), room) < 0) text[0] = 0;
    RValue_SetString(out, text.data());
}

bool Buffer_Standard::Base64Decode(const char* text, int offset, int count) {
    if (!text) return false;
    size_t length = base64_decoded_size(text);
    if (length == 0 || length > INT32_MAX) return false;
    std::vector<uint8_t> bytes(length + 1);
    size_t got = Base64_DecodeToBuffer(text, bytes.data(), bytes.size(), false);
    if (got == 0) return false;
    // The count the decoder returned is used, not the size computed beforehand, which served to
    // allocate the block.
    Buffer_CopyMemoryToBuffer(this, bytes.data(), (int)got, 0, count, offset, Grows(), Wraps(), false);
    return true;
}

void Buffer_Standard::MD5(RValue* out, int offset, int count) {
    // The cast to 32 bits loses nothing, because HexDigest hands over pieces of at most 0x40000000
    // bytes.
    HexDigest(this, offset, count, out, MD5_Init,
              [](MD5_State* state, const uint8_t* bytes, size_t length) { MD5_Update(state, bytes, uint32_t(length)); },
              MD5_Final, MD5_Text);
}

void Buffer_Standard::SHA1(RValue* out, int offset, int count) {
    HexDigest(this, offset, count, out, SHA1_Init,
              [](SHA1_State* state, const uint8_t* bytes, size_t length) { SHA1_Update(state, bytes, length); },
              SHA1_Final, SHA1_Text);
}

void Buffer_Standard::CRC32(RValue* out, int offset, int count) {
    // zlib's CRC continues across pieces and inverts at the end; the runtime's
    // CRC is the same without that inversion.
    uLong crc = crc32(0L, Z_NULL, 0);
    // The answer is not tested. An empty buffer leaves crc at 0 and the result becomes 4294967295,
    // where MD5 and SHA1 would store nothing.
    DigestRange(this, offset, count,
                [&](const uint8_t* bytes, size_t length) { crc = crc32_z(crc, bytes, length); });
    *out = (double)(uint32_t)(crc ^ 0xFFFFFFFFu);
}

void* Buffer_Standard::Compress(int offset, int count, int* outLength) {
    if (outLength) *outLength = 0;
    if (!UsedRange(&offset, &count)) return nullptr;
    // compress2 is sure of enough room only from compressBound upwards, so the larger of the two
    // sizes is taken.
    uLongf room = std::max<uLongf>((uLongf)count + (uLongf)count / 100 + 12, compressBound((uLong)count));
    Bytef* memory = static_cast<Bytef*>(MemoryManager::Alloc(room, __FILE__, __LINE__, false));
    // room goes in as the capacity and comes back as the compressed length, which the shrinking
    // below and outLength rely on.
    if (compress2(memory, &room, data + offset, (uLong)count, Z_DEFAULT_COMPRESSION) != Z_OK) {
        MemoryManager::Free(memory);
        return nullptr;
    }
    memory = static_cast<Bytef*>(MemoryManager::Realloc(memory, room, __FILE__, __LINE__));
    if (outLength) *outLength = (int)room;
    return memory;
}

// Inflates a zlib stream into one growing block, which the caller must free through MemoryManager.
// Any failure, or output longer than limit, gives null with outLength at 0.
void* Buffer_Inflate(const void* bytes, int64_t length, int64_t limit, int* outLength, int* growths) {
    if (outLength) *outLength = 0;
    if (growths) *growths = 0;
    // zlib counts its input in an unsigned int, so a longer input is refused before the cast below
    // could cut it.
    if (!bytes || length <= 0 || length > UINT_MAX) return nullptr;
    // Stopping one short of INT32_MAX leaves room for the extra byte of the ceiling.
    limit = std::clamp<int64_t>(limit, 0, INT32_MAX - 1);
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    int result = inflateInit(&stream);
    if (result != Z_OK) {
        Debug_Printf("inflateInit failed with error:%d\n", result);
        return nullptr;
    }
    // One byte past the limit tells a stream of exactly the limit from a longer one.
    size_t ceiling = (size_t)limit + 1;
    // The first guess is twice the input, at least 8192 and at most the ceiling: 1000 bytes start
    // with 8192, 10000 with 20000.
    size_t capacity = std::min(std::max<size_t>(2 * (size_t)length, 8192), ceiling);
    uint8_t* memory = static_cast<uint8_t*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, false));
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(bytes));
    stream.avail_in = (uInt)length;
    bool tooLarge = false;
    for (;;) {
        // A full block means growing; a full block at the ceiling already holds limit + 1 bytes,
        // which is too many even if the stream ended there.
        if (stream.total_out >= capacity) {
            if (capacity >= ceiling) {
                tooLarge = true;
                break;
            }
            // Doubling keeps the copies of growth linear in the output; growing
            // by a fixed step made large outputs quadratic.
            capacity = std::min(2 * capacity, ceiling);
            memory = static_cast<uint8_t*>(MemoryManager::Realloc(memory, capacity, __FILE__, __LINE__));
            if (growths) ++*growths;
        }
        // Set again in each round, because Realloc may have moved the block.
        stream.next_out = memory + stream.total_out;
        stream.avail_out = (uInt)(capacity - stream.total_out);
        result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            tooLarge = stream.total_out > (uLong)limit;
            break;
        }
        // A stream cut short ends here too: with its input used up, inflate makes no progress and
        // answers Z_BUF_ERROR, so the loop cannot run for ever.
        if (result != Z_OK) {
            Debug_Printf("inflate failed with error:%d %s\n", result, stream.msg ? stream.msg : "");
            inflateEnd(&stream);
            MemoryManager::Free(memory);
            return nullptr;
        }
    }
    size_t total = stream.total_out;
    inflateEnd(&stream);
    if (tooLarge) {
        Debug_Printf("inflate failed with error:%d %s\n", Z_MEM_ERROR, "output larger than the limit");
        MemoryManager::Free(memory);
        return nullptr;
    }
    // The block is handed on as a buffer's memory: no need to keep the slack of the last doubling.
    if (total > 0 && total < capacity)
        memory = static_cast<uint8_t*>(MemoryManager::Realloc(memory, total, __FILE__, __LINE__));
    // A valid stream of no output returns a block with length 0, which the caller still has to
    // free, as AdoptCompressed does.
    if (outLength) *outLength = (int)total;
    return memory;
}

void* Buffer_Standard::Decompress(int* outLength) {
    if (outLength) *outLength = 0;
    if (!data || usedSize <= 0) return nullptr;
    return Buffer_Inflate(data, usedSize, BUFFER_INFLATE_LIMIT, outLength, nullptr);
}

void Buffer_Standard::GetSurface(int surface) {
    int width = 0, height = 0, bytesPerPixel = 0;
    const BufferSurfaceServices& surfaces = g_BufferSurfaceServices;
    if (!surfaces.exists(surface) || !surfaces.describe(surface, &width, &height, &bytesPerPixel)) return;
    uint8_t* pixels = static_cast<uint8_t*>(surfaces.readPixels(surface));
    if (!pixels) return;
    int row = width * bytesPerPixel;
    // Rows are written one after another with no gap, each moving the buffer's position on. A
    // surface of 100 by 50 with 4 bytes per pixel makes 50 writes of 400 bytes.
    for (int y = 0; y < height; ++y) WriteBytes(BUFFER_DT_U8, pixels + (size_t)y * row, row);
    MemoryManager::Free(pixels);
}

void Buffer_Standard::SetSurface(int surface, int offset) {
    int width = 0, height = 0, bytesPerPixel = 0;
    const BufferSurfaceServices& surfaces = g_BufferSurfaceServices;
    if (!surfaces.exists(surface) || !surfaces.describe(surface, &width, &height, &bytesPerPixel)) return;
    // The sum is made in 64 bits so that a large surface cannot overflow it. At offset 100, a
    // surface of 64 by 64 with 4 bytes per pixel needs a size of at least 16484; usedSize plays no
    // part.
    if (offset < 0 || (int64_t)size < (int64_t)offset + (int64_t)width * height * bytesPerPixel) return;
    surfaces.writePixels(surface, data + offset);
}
