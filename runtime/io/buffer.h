// Byte buffers: a block of bytes with a cursor, read and written as typed
// little-endian values, as raw bytes, or as whole ranges.
//
// The five types decide what happens at the end of the memory: fixed and
// vbuffer fail there, grow enlarges itself, wrap continues at byte 0, and
// fast is a fixed buffer whose typed operations take single bytes only.
// Typed reads and writes first move the cursor to the next multiple of the
// alignment; on a wrap buffer the phase keeps that stream aligned across the
// wrap even when the size is no multiple of the alignment.
//
// Invariants: 0 <= usedSize <= size; position may lie past size on buffers
// that do not wrap, and every operation copes with that; a wrap buffer of
// size 0 behaves as a fixed one; memory the buffer does not own is never freed.
#pragma once

#include <cstdint>

#include "runtime/core/ibuffer.h"
#include "runtime/core/value.h"

enum BufferType : int {
    BUFFER_TYPE_FIXED = 0,
    BUFFER_TYPE_GROW = 1,
    BUFFER_TYPE_WRAP = 2,
    BUFFER_TYPE_FAST = 3,
    BUFFER_TYPE_VBUFFER = 4,
};

// Data types of typed access (1..13).
enum BufferDataType : int {
    BUFFER_DT_U8 = 1,
    BUFFER_DT_S8 = 2,
    BUFFER_DT_U16 = 3,
    BUFFER_DT_S16 = 4,
    BUFFER_DT_U32 = 5,
    BUFFER_DT_S32 = 6,
    BUFFER_DT_F16 = 7,
    BUFFER_DT_F32 = 8,
    BUFFER_DT_F64 = 9,
    BUFFER_DT_BOOL = 10,
    BUFFER_DT_STRING = 11,
    BUFFER_DT_U64 = 12,
    BUFFER_DT_TEXT = 13,
};

// Byte size of a data type; 0 for the two text types and unknown values.
int Buffer_TypeSize(int type);
uint16_t Buffer_FloatToHalf(double number);
float Buffer_HalfToFloat(uint16_t half);

class Buffer_Standard : public IBuffer {
public:
    Buffer_Standard(int size, int type, int alignment);
    // Laid over the given memory, which is used where it lies.
    static Buffer_Standard* FromMemory(void* memory, int size, int type, int alignment, bool owns);
    // No memory, size 0, alignment 1, type grow.
    static Buffer_Standard* Empty();
    ~Buffer_Standard() override;
    Buffer_Standard(const Buffer_Standard&) = delete;
    Buffer_Standard& operator=(const Buffer_Standard&) = delete;

    // 0; -1 for a type outside 1..13 or no text; -2 for no room.
    int Write(int type, const RValue* value) override;
    // 0 or -1; past the end of a buffer that does not wrap the value is -3.
    int Read(int type, RValue* value) override;
    void WriteString(const char* text) override;
    char* ReadString() override;
    int64_t Remaining() const override;

    // Raw bytes at the position, type 1 only (-4 otherwise); -2 without room.
    virtual int WriteBytes(int type, const void* bytes, int count);
    virtual int Seek(int base, int offset);
    virtual void Peek(int offset, int type, RValue* out);
    virtual void Poke(int offset, int type, const RValue* value);
    virtual bool Save(const char* name, int offset, int size);
    virtual int Load(const char* name, int sourceOffset, int sourceSize, int destinationOffset);
    virtual void Base64Encode(RValue* out, int offset, int size);
    virtual bool Base64Decode(const char* text, int offset, int count);
    virtual void MD5(RValue* out, int offset, int size);
    virtual void SHA1(RValue* out, int offset, int size);
    virtual void CRC32(RValue* out, int offset, int size);
    // The new used size. A negative size is refused (nothing changes).
    virtual int Resize(int newSize);
    virtual void Copy(int sourceOffset, int size, Buffer_Standard* destination, int destinationOffset);
    virtual void Fill(int offset, int size, int type, const RValue* value, int stride, bool zeroPadding);
    virtual void GetSurface(int surface);
    virtual void SetSurface(int surface, int offset);
    // New memory from the memory manager (the caller frees it), or null.
    virtual void* Compress(int offset, int size, int* outLength);
    virtual void* Decompress(int* outLength);

    // In the manner of fwrite and fread: the number of bytes moved.
    int WriteRaw(const void* bytes, int elementSize, int count);
    int ReadRaw(void* destination, int elementSize, int count);

    bool Wraps() const { return type == BUFFER_TYPE_WRAP && size > 0; }
    bool Grows() const { return type == BUFFER_TYPE_GROW; }

    uint8_t* rawMemory = nullptr;
    uint32_t allocatedSize = 0;
    uint8_t* data = nullptr;
    int32_t size = 0;
    int32_t alignment = 1;
    int32_t type = BUFFER_TYPE_GROW;
    int32_t position = 0;
    int32_t usedSize = 0;
    int32_t alignPhase = 0;
    RValue scratchValue;
    uint8_t ownsMemory = 1;
    int32_t refCount = 0;

protected:
    Buffer_Standard() = default;
    // Moves the position to the next aligned place (wrapping on a wrap buffer).
    int64_t AlignPosition();
    void RaiseUsed(int64_t end);
    // Reduces a range over the used part as saves, base64 and compression do.
    bool UsedRange(int* offset, int* size) const;
};

// A fixed buffer whose typed operations take type 1 only, unaligned.
class Buffer_Fast : public Buffer_Standard {
public:
    Buffer_Fast(int size, int alignment) : Buffer_Standard(size, BUFFER_TYPE_FAST, alignment) {}
    int Write(int type, const RValue* value) override;
    int Read(int type, RValue* value) override;
    void Peek(int offset, int type, RValue* out) override;
    void Poke(int offset, int type, const RValue* value) override;
};

// The copy engine of copies, decodes and loads: count bytes from the memory
// (all when negative) into the buffer. Returns the destination offset after
// the last byte (wrapped on a wrapping destination), or -1.
int Buffer_CopyMemoryToBuffer(Buffer_Standard* destination, const void* memory, int memoryLength,
                              int sourceOffset, int count, int destinationOffset, bool mayGrow,
                              bool destinationWraps, bool sourceWraps);
// The reverse into a plain block; the destination offset after the copy, or -1.
int Buffer_CopyToMemory(void* destination, int destinationLength, const void* source, int sourceLength,
                        int sourceOffset, int count, int destinationOffset, bool destinationWraps,
                        bool sourceWraps);

// The most a decompression may give: 256 MB. A few kilobytes of zlib can
// inflate to gigabytes; past this the inflation stops as a failure instead of
// taking the machine's memory. Far more than any save or asset a program
// packs, and well inside the 2 GB a buffer can address.
constexpr int64_t BUFFER_INFLATE_LIMIT = int64_t(256) << 20;
// Inflates a zlib stream into new memory (MemoryManager) of exactly the
// inflated length. Null, with zlib's reason on the debug console, when the
// stream is broken or would give more than limit bytes. growths, when given,
// counts how often the output block had to grow.
void* Buffer_Inflate(const void* bytes, int64_t length, int64_t limit, int* outLength, int* growths);

// Bytes per pixel of a surface format number, as buffers copy surfaces:
// rgba8unorm (6) and r32float (10) 4; r16float (9), rgba4unorm (11) and
// rg8unorm (13) 2; rgba16float (14) 8; rgba32float (15) 16; any other
// number, r8unorm (12) included, 1.
int SurfaceFormat_BytesPerPixel(int format);

// Surfaces as buffers see them. Until the drawing layer fills the table no
// surface exists, so buffer_get_surface and buffer_set_surface do nothing.
struct BufferSurfaceServices {
    bool (*exists)(int surface) = [](int) { return false; };
    // Width, height and bytes per pixel; false when unknown.
    bool (*describe)(int surface, int* width, int* height, int* bytesPerPixel) = [](int, int*, int*, int*) {
        return false;
    };
    // New memory (MemoryManager) of width * height * bytes per pixel, or null.
    void* (*readPixels)(int surface) = [](int) -> void* { return nullptr; };
    void (*writePixels)(int surface, const void* pixels) = [](int, const void*) {};
};
extern BufferSurfaceServices g_BufferSurfaceServices;
bool Buffer_SurfaceExists(int surface);
