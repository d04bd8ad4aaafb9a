/*
 * Turns the bytes of a vector sprite into a VectorData tree and works out gradient colours.
 * VectorData_Read goes through the input once, front to back: JPEG tables, items, timeline header,
 * frames, then masks. The helpers share one WordReader, which holds the position and the first
 * error, so reads must stay in stored order. A failing helper leaves its message in the reader,
 * and VectorData_Read tests the reader after each item rather than the helper's return value.
 * Items are added in order, so a bitmap fill can refer only to earlier ones. Pixels are decoded or
 * copied during reading, so the result keeps no pointers into the input.
 */
#include "runtime/sprite/vector_data.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "runtime/core/memory_manager.h"
#include "runtime/gfx/image_decode.h"

namespace {

// Distances in the timeline are stored in twentieths of a pixel.
constexpr float kUnit = 0.05f;

// A bounded reader over 32-bit little-endian words. After the first failure
// every read gives 0 and the first message is kept.
class WordReader {
public:
    WordReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    // The message doubles as the failure flag, so a text passed to Fail must not be empty.
    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }
    size_t Left() const { return m_size - m_at; }
    size_t At() const { return m_at; }

    // Moving to the end leaves nothing to read, so loops already running finish on zeros without
    // touching the data.
    void Fail(const char* what) {
        if (m_error.empty()) m_error = what;
        m_at = m_size;
    }
    uint32_t U32(const char* what) {
        if (!Ok()) return 0;
        if (Left() < 4) {
            Fail(what);
            return 0;
        }
        // Putting the word together byte by byte gives the same value on any host byte order and
        // needs no alignment.
        uint32_t v = uint32_t(m_data[m_at]) | uint32_t(m_data[m_at + 1]) << 8 | uint32_t(m_data[m_at + 2]) << 16 |
                     uint32_t(m_data[m_at + 3]) << 24;
        m_at += 4;
        return v;
    }
    int32_t I32(const char* what) { return int32_t(U32(what)); }
    float F32(const char* what) {
        uint32_t bits = U32(what);
        float f;
        // Copying the bits keeps the exact stored float and avoids reading an integer through a
        // float pointer.
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // True when count elements of wordsEach words each fit in what is left.
    bool Fits(uint64_t count, uint64_t wordsEach, const char* what) {
        // Checks only and does not move the position. Callers pass the smallest size an element
        // can have, so a count is bounded before a vector is resized by it.
        if (!Ok()) return false;
        // The sum is done in 64 bits, where a 32-bit count times at most 25 words cannot wrap.
        // With 250 bytes left and 25 words each, 2 elements need 200 bytes and pass, while 3 need
        // 300 and fail.
        if (count * wordsEach * 4 > Left() || count > Left()) {
            Fail(what);
            return false;
        }
        return true;
    }
    // Takes bytes padded to a multiple of 4; null when they do not fit.
    const uint8_t* Bytes(uint64_t count, const char* what) {
        // Rounds up to whole words so that the next U32 starts on a word boundary: 5 bytes take up
        // 8, and 8 stay 8.
        const uint64_t padded = (count + 3) & ~uint64_t(3);
        if (!Ok() || padded > Left()) {
            Fail(what);
            return nullptr;
        }
        const uint8_t* p = m_data + m_at;
        m_at += size_t(padded);
        return p;
    }
    VectorMatrix Matrix(const char* what) {
        // Checks all nine words at once, which also covers the skipped row. On failure the caller
        // gets the identity matrix, since that is the default of VectorMatrix.
        if (!Fits(1, 9, what)) return {};
        VectorMatrix m;
        // The words come row by row, so c is read before b: a, c, tx, then b, d, ty.
        m.a = F32(what);
        m.c = F32(what);
        m.tx = F32(what);
        m.b = F32(what);
        m.d = F32(what);
        m.ty = F32(what);
        m_at += 12;  // the third row is not used
        return m;
    }

private:
    // Borrowed from the caller. Pointers given out by Bytes go into the same buffer and last only
    // as long as it does.
    const uint8_t* m_data;
    size_t m_size;
    // Never passes m_size, which keeps the subtraction in Left from wrapping.
    size_t m_at = 0;
    std::string m_error;
};

template <class T>
bool ReadFloats(WordReader& r, uint32_t pairs, std::vector<T>& out, const char* what) {
    // The check comes before the resize, so a damaged count cannot ask for memory the data could
    // not fill.
    if (!r.Fits(pairs, 2, what)) return false;
    out.resize(size_t(pairs) * 2);
    for (auto& v : out) v = r.F32(what);
    return r.Ok();
}

// Each 16-bit value is the low half of its own word.
bool ReadShorts(WordReader& r, uint32_t groups, uint32_t per, std::vector<uint16_t>& out, const char* what) {
    // The check counts a full word per value although only 2 bytes are kept: 10 groups of 3 need
    // 120 bytes of input and give 60 bytes of output.
    if (!r.Fits(groups, per, what)) return false;
    out.resize(size_t(groups) * per);
    for (auto& v : out) v = uint16_t(r.U32(what));
    return r.Ok();
}

// An empty list passes whatever the limit, so a mesh without triangles or edges is accepted even
// when it has no vertices.
bool AllBelow(const std::vector<uint16_t>& indices, size_t limit) {
    for (uint16_t i : indices)
        if (i >= limit) return false;
    return true;
}

// Reads one fill style, whose length depends on its kind. A kind other than 1, 2 or 3 takes up
// just the kind word and is not an error.
bool ReadFill(WordReader& r, uint32_t format, VectorFillStyle& f, const std::vector<std::unique_ptr<VectorItem>>& before) {
    f.kind = r.U32("a fill style cut short");
    if (f.kind == 1) {
        f.colour = r.U32("a solid fill cut short");
    } else if (f.kind == 2) {
        f.shape = r.U32("a gradient cut short");
        // Older formats do not store this word. Reading it regardless would shift everything after
        // it by 4 bytes.
        if (format >= 8) f.extra = r.I32("a gradient cut short");
        f.matrix = r.Matrix("a gradient matrix cut short");
        const uint32_t count = r.U32("a gradient cut short");
        if (!r.Fits(count, 2, "gradient entries that run past the data")) return false;
        f.entries.resize(count);
        for (auto& e : f.entries) {
            e.ratio = r.U32("a gradient entry cut short");
            e.colour = r.U32("a gradient entry cut short");
            // The loop is not left here, but the remaining reads give 0 and the final Ok reports
            // the failure.
            if (e.ratio > 255) r.Fail("a gradient ratio above 255");
        }
    } else if (f.kind == 3) {
        f.mode = r.U32("a bitmap fill cut short");
        f.bitmapId = r.U32("a bitmap fill cut short");
        f.matrix = r.Matrix("a bitmap fill matrix cut short");
        // Resolves the id to an index once. The first match wins when ids repeat, and with no
        // match bitmapItem stays -1, which is not treated as an error.
        for (size_t i = 0; i < before.size(); ++i)
            if (before[i] && before[i]->type == VECTOR_ITEM_BITMAP && before[i]->id == f.bitmapId) {
                f.bitmapItem = int32_t(i);
                break;
            }
    }
    return r.Ok();
}

// Reads a fixed header of indices and array lengths, then the arrays in the same order as their
// lengths, then checks the indices against those lengths.
bool ReadMesh(WordReader& r, uint32_t format, size_t fillCount, size_t lineCount, VectorMesh& m) {
    const char* cut = "a mesh cut short";
    m.first = r.U32(cut);
    m.fillStyle = r.I32(cut);
    m.lineStyle = r.I32(cut);
    // Lengths that an older format does not store stay 0, so their arrays are read as empty
    // without separate branches below.
    uint32_t k[9] = {};
    for (int i = 0; i < 5; ++i) k[i] = r.U32(cut);
    if (format >= 5) k[5] = r.U32(cut), k[6] = r.U32(cut);
    if (format >= 6) k[7] = r.U32(cut), k[8] = r.U32(cut);
    if (!r.Ok()) return false;
    // Negative indices pass here and for lines, so code using a mesh has to test for them before
    // indexing the styles.
    if (m.fillStyle >= 0 && size_t(m.fillStyle) >= fillCount) return r.Fail("a mesh with a fill style it does not have"), false;
    if (m.lineStyle >= 0 && size_t(m.lineStyle) >= lineCount) return r.Fail("a mesh with a line style it does not have"), false;
    const char* past = "mesh arrays that run past the data";
    if (!ReadFloats(r, k[0], m.fillVerts, past) || !ReadShorts(r, k[1], 2, m.kept, past) ||
        !ReadShorts(r, k[2], 3, m.fillTris, past) || !ReadFloats(r, k[3], m.lineVerts, past) ||
        !ReadShorts(r, k[4], 3, m.lineTris, past) || !ReadShorts(r, k[5], 2, m.fillEdges, past) ||
        !ReadFloats(r, k[6], m.fillOffsets, past) || !ReadShorts(r, k[7], 2, m.lineEdges, past) ||
        !ReadFloats(r, k[8], m.lineOffsets, past))
        return false;
    // Drawing indexes the vertices by the triangles and both the vertices and
    // their fringe offsets by the edges.
    const size_t fillVerts = k[0], lineVerts = k[3];
    if (!AllBelow(m.fillTris, fillVerts) || !AllBelow(m.lineTris, lineVerts))
        return r.Fail("a triangle with a corner outside its vertices"), false;
    // An edge index is used in two arrays, so the shorter one sets the limit: with 10 vertices and
    // 8 offsets, index 8 is refused.
    if (!AllBelow(m.fillEdges, std::min<size_t>(fillVerts, k[6])) ||
        !AllBelow(m.lineEdges, std::min<size_t>(lineVerts, k[8])))
        return r.Fail("a fringe edge outside its vertices or offsets"), false;
    return true;
}

// All three counts of a subshape come before its contents, so fills and lines are known by the
// time each mesh checks its style indices.
bool ReadShape(WordReader& r, uint32_t format, VectorItem& item,
               const std::vector<std::unique_ptr<VectorItem>>& before) {
    for (auto& b : item.bounds) b = r.U32("a shape cut short");
    const uint32_t subshapes = r.U32("a shape cut short");
    if (!r.Fits(subshapes, 3, "subshapes that run past the data")) return false;
    item.subshapes.resize(subshapes);
    for (auto& s : item.subshapes) {
        const uint32_t fills = r.U32("a subshape cut short");
        const uint32_t lines = r.U32("a subshape cut short");
        const uint32_t meshes = r.U32("a subshape cut short");
        if (!r.Fits(fills, 1, "fill styles that run past the data")) return false;
        s.fills.resize(fills);
        for (auto& f : s.fills)
            if (!ReadFill(r, format, f, before)) return false;
        if (!r.Fits(lines, 1, "line styles that run past the data")) return false;
        s.lineColours.resize(lines);
        for (auto& c : s.lineColours) c = r.U32("a line style cut short");
        // The smallest mesh is its header: 3 words plus 5 lengths make 8, format 5 adds 2 and
        // format 6 adds 2 more. Keep these numbers in step with ReadMesh.
        if (!r.Fits(meshes, format >= 6 ? 12 : format >= 5 ? 10 : 8, "meshes that run past the data")) return false;
        s.meshes.resize(meshes);
        for (auto& m : s.meshes)
            if (!ReadMesh(r, format, fills, lines, m)) return false;
    }
    return r.Ok();
}

// Inflates zlib data into exactly size bytes; false when the data is
// damaged, ends early or holds more.
bool InflateExactly(const uint8_t* data, uint32_t length, uint8_t* out, size_t size) {
    // zlib counts the output space in a 32-bit field, so a larger size would be cut short by the
    // cast below.
    if (size > UINT32_MAX) return false;
    // The zeroed fields make zlib use its own default allocators.
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    // The zlib field may be declared without const, but inflate only reads from its input.
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = length;
    z.next_out = out;
    z.avail_out = uInt(size);
    const int status = inflate(&z, Z_FINISH);
    // Z_STREAM_END rules out damaged, short or overlong streams. The test for no space left rules
    // out a stream that ends correctly but gives fewer bytes than expected.
    const bool whole = status == Z_STREAM_END && z.avail_out == 0;
    inflateEnd(&z);
    return whole;
}

// A JPEG image whose alpha comes from a separate block of zlib data, one
// byte per pixel of the decoded image. Both are untrusted: an image that
// does not decode, or alpha data that does not inflate to exactly one byte
// per pixel, leaves the bitmap without pixels (and so without a texture).
void DecodeJpegWithAlpha(const uint8_t* jpeg, uint32_t jpegSize, const uint8_t* alpha, uint32_t alphaSize,
                         VectorItem& item) {
    // The decoder takes a signed 32-bit length, so larger sizes would turn negative.
    if (jpegSize == 0 || jpegSize > uint32_t(INT32_MAX)) return;
    int32_t width = -1, height = -1;
    uint8_t* pixels = ReadJPEG(jpeg, int32_t(jpegSize), &width, &height);
    if (!pixels) return;
    const size_t count = size_t(width) * size_t(height);
    std::vector<uint8_t> opacity(count);
    if (width > 0 && height > 0 && InflateExactly(alpha, alphaSize, opacity.data(), count)) {
        // The size found in the JPEG replaces the one stored with the bitmap, so that width and
        // height match the pixels copied here.
        item.width = width, item.height = height;
        item.pixels.assign(pixels, pixels + count * 4);
        for (size_t i = 0; i < count; ++i) item.pixels[i * 4 + 3] = opacity[i];
    }
    // The decoded buffer was copied, not taken over, so it is released whether or not the alpha
    // was usable.
    MemoryManager::Free(pixels);
}

bool ReadBitmap(WordReader& r, uint32_t format, VectorItem& item, const uint8_t* jpegTables, uint32_t jpegSize) {
    item.bitmapKind = r.U32("a bitmap cut short");
    item.width = r.I32("a bitmap cut short");
    item.height = r.I32("a bitmap cut short");
    if (item.width < 0 || item.height < 0) return r.Fail("a bitmap of negative size"), false;
    // From format 8 on the bitmap holds an index instead of image data, so no blocks follow and
    // pixels and encoded stay empty.
    if (format >= 8) {
        item.entryIndex = r.I32("a bitmap cut short");
        if (item.entryIndex < 0) return r.Fail("a bitmap without its texture page entry"), false;
        return r.Ok();
    }
    uint64_t total = 0;
    // Summed in 64 bits because three 32-bit sizes could wrap and pass the bounds check with too
    // small a total.
    for (auto& s : item.blockSizes) total += (s = r.U32("a bitmap cut short"));
    if (!r.Ok()) return false;
    item.bitmapData = r.Bytes(total, "bitmap data that runs past the data");
    if (!r.Ok()) return false;
    const uint8_t* image = item.bitmapData;
    // The blocks lie back to back in the order image, alpha, palette, with padding only after the
    // last.
    const uint8_t* palette = item.bitmapData + item.blockSizes[0] + item.blockSizes[1];
    // Both sides are at most 2^31 - 1, so even count * 4 stays below 2^64 in the checks below.
    const uint64_t count = uint64_t(item.width) * uint64_t(item.height);
    // A pixel or palette entry p0..p3 is the word p3 << 24 | p0 << 16 | p1 << 8 | p2:
    // red p2, green p1, blue p0, alpha p3.
    auto put = [&](const uint8_t* p, uint8_t* out) {
        out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = p[3];
    };
    switch (item.bitmapKind) {
        case 0:
            item.encoded.assign(jpegTables, jpegTables + jpegSize);
            item.encoded.insert(item.encoded.end(), image, image + item.blockSizes[0]);
            break;
        case 1:
        case 3:
        case 4:
            item.encoded.assign(image, image + item.blockSizes[0]);
            break;
        case 5:
        case 8: {
            // Rows of indices are padded to 4 bytes: a width of 5 gives a stride of 8. The output
            // rows have no padding, so the two offsets below differ.
            const uint64_t stride = (uint64_t(item.width) + 3) & ~uint64_t(3);
            if (stride * uint64_t(item.height) > item.blockSizes[0])
                return r.Fail("a palette bitmap larger than its image block"), false;
            // Rounds down, so a partial last entry is not used. A block of 1024 bytes gives 256
            // entries, enough for every index byte.
            const uint32_t entries = item.blockSizes[2] / 4;
            item.pixels.assign(size_t(count) * 4, 0);
            for (uint64_t y = 0; y < uint64_t(item.height); ++y)
                for (uint64_t x = 0; x < uint64_t(item.width); ++x) {
                    // An index past the palette stays clear rather than reading past it.
                    const uint8_t index = image[y * stride + x];
                    if (index < entries) put(palette + size_t(index) * 4, &item.pixels[size_t(y * uint64_t(item.width) + x) * 4]);
                }
            break;
        }
        case 6:
        case 7:
        case 9:
            // Must come before the resize and the loop, as it bounds both the memory asked for and
            // the reads from image.
            if (count * 4 > item.blockSizes[0]) return r.Fail("a bitmap larger than its image block"), false;
            item.pixels.resize(size_t(count) * 4);
            for (uint64_t i = 0; i < count; ++i) put(image + i * 4, &item.pixels[size_t(i) * 4]);
            break;
        case 2:
            DecodeJpegWithAlpha(image, item.blockSizes[0], item.bitmapData + item.blockSizes[0],
                                item.blockSizes[1], item);
            break;
        default:
            // Unknown kinds stay without pixels.
            break;
    }
    // The blocks belong to the caller's buffer, which may be gone once reading is over. What is
    // needed later is already in pixels or encoded.
    item.bitmapData = nullptr;
    return r.Ok();
}

// Run-length data: each byte is (byte & 0x7f) + 1 pixels of value byte >> 7,
// row after row, runs going on from one row into the next.
std::vector<uint8_t> BuildMask(const uint8_t* runs, uint32_t count, uint32_t width, uint32_t height) {
    // Rounds up to whole bytes: a mask 10 pixels wide takes 2 bytes per row.
    const size_t rowBytes = (size_t(width) + 7) / 8;
    std::vector<uint8_t> bits(rowBytes * height, 0);
    const uint64_t pixels = uint64_t(width) * height;
    uint64_t at = 0;
    // Runs past the last pixel are ignored, and pixels that no run reaches stay 0. With a width of
    // 0 there are no pixels, so the divisions by width below are not reached.
    for (uint32_t i = 0; i < count && at < pixels; ++i) {
        // The byte 0x83 is a run of 4 set pixels, and 0x03 a run of 4 clear ones.
        const uint32_t length = (runs[i] & 0x7fu) + 1;
        const bool set = runs[i] >> 7;
        for (uint32_t n = 0; n < length && at < pixels; ++n, ++at) {
            if (!set) continue;
            const size_t x = size_t(at % width), y = size_t(at / width);
            // At a width of 10, pixel 9 sets 0x40 in byte 1 of row 0, and pixel 10 sets 0x80 in
            // byte 0 of row 1.
            bits[y * rowBytes + x / 8] |= uint8_t(0x80u >> (x % 8));
        }
    }
    return bits;
}

}  // namespace

std::unique_ptr<VectorData> VectorData_Read(const uint8_t* data, size_t size, std::string* error) {
    // Every failure leaves through here. What has been built so far is freed with v, so the caller
    // never gets a partial result.
    auto fail = [error](const std::string& what) -> std::unique_ptr<VectorData> {
        if (error) *error = what;
        return nullptr;
    };
    if (!data) return fail("no vector data");
    WordReader r(data, size);
    auto v = std::make_unique<VectorData>();

    uint32_t jpegSize = r.U32("vector data cut short");
    // The top bit tells whether a format word follows. 0x80000010 means 16 bytes of tables with a
    // format word before them, while 0x00000010 means the same tables and the default format 4.
    if (jpegSize & 0x80000000u) {
        jpegSize &= 0x7fffffffu;
        v->format = r.U32("vector data cut short");
    }
    const uint8_t* jpegTables = r.Bytes(jpegSize, "JPEG tables that run past the data");

    const uint32_t itemCount = r.U32("vector data cut short");
    if (!r.Fits(itemCount, 2, "items that run past the data")) return fail(r.Error());
    v->items.reserve(itemCount);
    for (uint32_t i = 0; i < itemCount; ++i) {
        auto item = std::make_unique<VectorItem>();
        item->type = r.U32("an item cut short");
        item->id = r.U32("an item cut short");
        // An item of another type takes up only its type and id, but is still added so that later
        // indices keep their meaning.
        if (item->type == VECTOR_ITEM_SHAPE) ReadShape(r, v->format, *item, v->items);
        else if (item->type == VECTOR_ITEM_BITMAP) ReadBitmap(r, v->format, *item, jpegTables, jpegSize);
        if (!r.Ok()) return fail(r.Error());
        // Added only after it has been read, so an item cannot find itself when a fill looks for
        // its bitmap.
        v->items.push_back(std::move(item));
    }

    const char* cut = "a timeline cut short";
    v->timelineValue = r.U32(cut);
    const uint32_t frameCount = r.U32(cut);
    v->left = r.F32(cut) * kUnit;
    v->right = r.F32(cut) * kUnit;
    v->top = r.F32(cut) * kUnit;
    v->bottom = r.F32(cut) * kUnit;
    // The mask count and size belong to the timeline header, but the masks themselves come after
    // all the frames.
    const uint32_t maskCount = r.U32(cut);
    v->maskWidth = r.U32(cut);
    v->maskHeight = r.U32(cut);
    // The smallest frame is its object count and four edges, 5 words.
    if (!r.Fits(frameCount, 5, "frames that run past the data")) return fail(r.Error());
    v->frames.resize(frameCount);
    for (auto& f : v->frames) {
        const uint32_t objects = r.U32("a frame cut short");
        f.left = r.F32("a frame cut short") * kUnit;
        f.right = r.F32("a frame cut short") * kUnit;
        f.top = r.F32("a frame cut short") * kUnit;
        f.bottom = r.F32("a frame cut short") * kUnit;
        // An object has a fixed length of 25 words: 4 plain values, 8 for the colour change, 4
        // scaled floats and 9 for the matrix.
        if (!r.Fits(objects, 25, "objects that run past the data")) return fail(r.Error());
        f.objects.resize(objects);
        for (auto& o : f.objects) {
            const char* obj = "an object cut short";
            o.drawable = r.U32(obj);
            o.itemId = r.U32(obj);
            o.depth = r.U32(obj);
            o.clipDepth = r.U32(obj);
            // Stored blue, green, red, alpha; kept red first.
            int32_t mul[4], add[4];
            for (auto& m : mul) m = r.I32(obj);
            for (auto& a : add) a = r.I32(obj);
            // Swaps blue and red: output 0 (red) comes from stored position 2, and output 2 (blue)
            // from position 0.
            const int order[4] = {2, 1, 0, 3};
            for (int c = 0; c < 4; ++c) o.mul[c] = mul[order[c]], o.add[c] = add[order[c]];
            for (int c = 0; c < 4; ++c) o.fringeAdd[c] = c == 0 ? 0 : o.add[c];
            for (auto& s : o.scaled) s = r.F32(obj) * kUnit;
            o.matrix = r.Matrix(obj);
            // Tested before the item index, because after a failed read the index would be a
            // made-up 0.
            if (!r.Ok()) return fail(r.Error());
            // The index is not checked when drawable is 0, so code using the frame must look at
            // drawable before it uses itemId.
            if (o.drawable != 0 && o.itemId >= v->items.size()) return fail("an object placing an item that is not there");
        }
    }

    if (!r.Fits(maskCount, 1, "masks that run past the data")) return fail(r.Error());
    // Run-length bytes give at most 128 pixels each: a mask larger than the
    // whole data could fill is damaged.
    if (maskCount > 0 && uint64_t(v->maskWidth) * v->maskHeight > uint64_t(size) * 128)
        return fail("masks larger than their data");
    for (uint32_t i = 0; i < maskCount; ++i) {
        const uint32_t bytes = r.U32("a mask cut short");
        const uint8_t* runs = r.Bytes(bytes, "a mask that runs past the data");
        if (!r.Ok()) return fail(r.Error());
        v->masks.push_back(BuildMask(runs, bytes, v->maskWidth, v->maskHeight));
    }
    return v;
}

// Finds the two entries around t and mixes them channel by channel. An empty list gives 0, and
// positions outside the entries take the colour of the nearest end.
uint32_t VectorGradient_ColourAt(const std::vector<VectorGradientEntry>& entries, int32_t t) {
    if (entries.empty()) return 0;
    if (t < 0) t = 0;
    if (t > 255) t = 255;
    if (uint32_t(t) < entries.front().ratio) return entries.front().colour;
    size_t k = 0;
    while (k < entries.size() && entries[k].ratio < uint32_t(t)) ++k;
    if (k == entries.size()) return entries.back().colour;
    // Reached only when t equals the first ratio, as smaller values have already returned.
    if (k == 0) return entries[0].colour;
    const int32_t r0 = int32_t(entries[k - 1].ratio), r1 = int32_t(entries[k].ratio);
    // The weight of the later entry, out of 256. The search leaves r0 < t <= r1, so it lies in
    // 1..256. Between ratios 0 and 255, t = 128 gives 32768 / 255 = 128, and t = 255 gives the
    // full 256.
    const int32_t w = r1 == r0 ? 0 : ((t - r0) * 256) / (r1 - r0);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t c0 = int32_t(entries[k - 1].colour >> shift & 0xffu);
        const int32_t c1 = int32_t(entries[k].colour >> shift & 0xffu);
        // The weights add up to 256, so a channel cannot exceed 255 and spill into the next. Each
        // product is rounded down by itself: 0 and 255 at weight 128 give 127.
        out |= uint32_t((c1 * w) / 256 + (c0 * (256 - w)) / 256) << shift;
    }
    return out;
}
