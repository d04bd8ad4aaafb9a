/*
 * Cuts a tileset image into tiles, lays them out again with a border around each, and builds the
 * table of animation frames that goes with them; a second entry point turns rows of map cells into
 * 32-bit tile words. The caller's image is replaced by the new layout, so its size changes too.
 * The record ends up pointing at the frame table held in pack.files, which must therefore outlive
 * the record's use. Tile numbers count row by row from the top left and stay the same in source,
 * layout and table.
 */
#include "tools/packgame/manifest_tilesets.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/data/chunk_layouts.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_json.h"
#include "tools/packgame/png_pixels.h"

namespace {

// A tileset image larger than this on either edge would not fit a page.
constexpr int64_t kMaxEdge = 2048;

// The lower limit applies to the fallback as well, so a fallback of 0 with a limit of 1 makes the
// member required.
int32_t TakeSize(ManifestMembers& m, const char* key, int32_t fallback, int32_t low) {
    int32_t value = fallback;
    Manifest_TakeSigned(m, key, value);
    if (value < low) Manifest_Fail(m.Where(key), "must be at least " + std::to_string(low));
    return value;
}

// Tile -> its frames by tile number; every frame must name a tile of the set.
std::vector<std::vector<uint32_t>> ReadAnimations(json_object* value, const std::string& where, int32_t count) {
    // A tile without an entry keeps an empty list, which the caller reads as a tile that shows
    // itself. Tile 0 always stays so, since keys start at 1.
    std::vector<std::vector<uint32_t>> animations(static_cast<size_t>(count));
    if (!value) return animations;
    if (!json_object_is_type(value, json_type_object)) Manifest_Fail(where, "must be an object of tile numbers");
    json_object_object_foreach(value, key, frames) {
        std::string at = where + "." + key;
        char* end = nullptr;
        long tile = std::strtol(key, &end, 10);
        // Trailing characters fail through *end, and a number too big for long is clamped by
        // strtol and then fails the count test.
        if (!*key || *end || tile < 1 || tile >= count) Manifest_Fail(at, "must name a tile of the set from 1");
        Manifest_Array(frames, at);
        size_t n = json_object_array_length(frames);
        // An empty list would be taken for a tile without animation.
        if (n == 0) Manifest_Fail(at, "needs at least one frame");
        for (size_t i = 0; i < n; ++i) {
            uint64_t frame = Manifest_Unsigned(json_object_array_get_idx(frames, i), at, uint64_t(count - 1));
            animations[size_t(tile)].push_back(uint32_t(frame));
        }
    }
    return animations;
}

}  // namespace

void Manifest_ReadTileset(json_object* value, const std::string& where, ManifestPack& pack, BackgroundRecord& r,
                          PngPixels& image) {
    if (pack.header.gameModel < 2) Manifest_Fail(where, "needs the layer game model (gameModel 2)");
    ManifestMembers m(value, where);
    const int32_t tw = TakeSize(m, "tileWidth", 0, 1), th = TakeSize(m, "tileHeight", 0, 1);
    const int32_t ox = TakeSize(m, "offsetX", 0, 0), oy = TakeSize(m, "offsetY", 0, 0);
    const int32_t sx = TakeSize(m, "separationX", 0, 0), sy = TakeSize(m, "separationY", 0, 0);
    const int32_t border = TakeSize(m, "border", 2, 0);
    int32_t collisionSprite = -1;
    Manifest_TakeSigned(m, "collisionSprite", collisionSprite);
    double frameLengthMs = 0;
    if (json_object* v = m.Take("frameLengthMs")) frameLengthMs = Manifest_Number(v, m.Where("frameLengthMs"));
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(frameLengthMs >= 0 && frameLengthMs < 1e9)) Manifest_Fail(m.Where("frameLengthMs"), "is out of range");

    // Tiles of the source, row by row.
    int64_t sourceColumns = int64_t(image.width) - ox >= tw ? (int64_t(image.width) - ox + sx) / (tw + sx) : 0;
    // The last tile needs no separation after it, so one is added before dividing: a height of 67
    // with tiles of 16 and separation 1 gives 68 / 17 = 4 rows, where 67 / 17 would lose one.
    int64_t sourceRows = int64_t(image.height) - oy >= th ? (int64_t(image.height) - oy + sy) / (th + sy) : 0;
    if (sourceColumns < 1 || sourceRows < 1) Manifest_Fail(where, "holds no whole tile");
    const int32_t count = int32_t(sourceColumns * sourceRows);
    const int32_t columns = TakeSize(m, "columns", int32_t(sourceColumns), 1);
    // Can only be read once count is known, since it bounds both the keys and the frames.
    std::vector<std::vector<uint32_t>> animations = ReadAnimations(m.Take("animations"), m.Where("animations"), count);
    m.CheckAllTaken();

    const int64_t cellW = tw + 2 * int64_t(border), cellH = th + 2 * int64_t(border);
    // Rounds up, so 10 tiles in 4 columns take 3 rows.
    const int64_t rows = (count + columns - 1) / columns;
    if (cellW * columns > kMaxEdge || cellH * rows > kMaxEdge) Manifest_Fail(where, "lays out larger than a page");

    PngPixels out;
    out.width = uint32_t(cellW * columns);
    out.height = uint32_t(cellH * rows);
    // Cells left over in the last row stay fully transparent.
    out.rgba.assign(size_t(out.width) * out.height * 4, 0);
    for (int32_t k = 0; k < count; ++k) {
        // Source and layout may differ in columns: with 4 in the source and 3 in the layout, tile
        // 5 moves from column 1 to column 2 of row 1. The destination is the tile's first pixel
        // inside its border, which is why the loops below start at -border.
        int64_t srcX = ox + (k % sourceColumns) * (tw + sx), srcY = oy + (k / sourceColumns) * (th + sy);
        int64_t dstX = (k % columns) * cellW + border, dstY = (k / columns) * cellH + border;
        // Each pixel of the cell, border included, takes the nearest pixel of the tile.
        for (int64_t y = -border; y < th + border; ++y)
            for (int64_t x = -border; x < tw + border; ++x) {
                // Clamping repeats the tile's edge into the border: for a width of 16, x = -2
                // reads column 0 and x = 17 reads column 15.
                int64_t fromX = srcX + std::clamp<int64_t>(x, 0, tw - 1);
                int64_t fromY = srcY + std::clamp<int64_t>(y, 0, th - 1);
                std::memcpy(&out.rgba[(size_t(dstY + y) * out.width + size_t(dstX + x)) * 4],
                            &image.rgba[(size_t(fromY) * image.width + size_t(fromX)) * 4], 4);
            }
    }
    // The source pixels are needed until here, so the layout is built in a buffer of its own.
    image = std::move(out);

    size_t framesPerTile = 1;
    for (const auto& frames : animations) framesPerTile = std::max(framesPerTile, frames.size());
    // One row of 4-byte entries per tile, all rows as long as the longest animation and at least
    // one entry.
    std::vector<uint8_t>& table = pack.files.emplace_back(size_t(count) * framesPerTile * 4);
    for (int32_t t = 0; t < count; ++t)
        for (size_t f = 0; f < framesPerTile; ++f) {
            const auto& frames = animations[size_t(t)];
            // Shorter animations repeat to fill the row: frames 5 and 6 in a row of four become 5,
            // 6, 5, 6. A tile without animation repeats its own number.
            uint32_t cell = frames.empty() ? uint32_t(t) : frames[f % frames.size()];
            std::memcpy(&table[(size_t(t) * framesPerTile + f) * 4], &cell, 4);
        }

    r.tilesetVersion = 2;
    // Copied as one block, so the order of these values is the record's layout.
    const int32_t values[8] = {tw, th, border, border, columns, int32_t(framesPerTile), count, collisionSprite};
    std::memcpy(r.tileset, values, sizeof values);
    // Milliseconds become whole thousandths, the rest cut off: 16.5 gives 16500.
    r.frameLength = int64_t(frameLengthMs * 1000.0);
    r.frames = {table.data(), uint32_t(table.size())};
}

// Appends the cells row by row and sets the size only after every check. An empty list gives a
// size of 0 by 0.
void Manifest_ReadTileRows(json_object* value, const std::string& where, int32_t& width, int32_t& height,
                           std::vector<uint32_t>& words) {
    Manifest_Array(value, where);
    words.clear();
    size_t rows = json_object_array_length(value);
    size_t columns = 0;
    for (size_t y = 0; y < rows; ++y) {
        std::string row = where + "[" + std::to_string(y) + "]";
        json_object* cells = json_object_array_get_idx(value, y);
        Manifest_Array(cells, row);
        size_t n = json_object_array_length(cells);
        if (y == 0) columns = n;
        if (n != columns || n == 0) Manifest_Fail(row, "must hold as many cells as the first row, at least one");
        for (size_t x = 0; x < n; ++x) {
            std::string at = row + "[" + std::to_string(x) + "]";
            json_object* cell = json_object_array_get_idx(cells, x);
            // A cell that is not a string is taken as the finished word, flag bits included.
            if (!json_object_is_type(cell, json_type_string)) {
                words.push_back(uint32_t(Manifest_Unsigned(cell, at, 0xFFFFFFFFu)));
                continue;
            }
            const char* text = json_object_get_string(cell);
            char* end = nullptr;
            unsigned long index = std::strtoul(text, &end, 10);
            // The limit keeps the index in the low 19 bits, clear of the flag bits; text without
            // leading digits leaves end at its start.
            if (end == text || index > 0x7FFFF) Manifest_Fail(at, "must start with a tile index of 0 to 524287");
            uint32_t word = uint32_t(index);
            // Flags may come in any order and repeating one changes nothing: "5mf" gives
            // 0x30000005.
            for (; *end; ++end) {
                switch (*end) {
                    case 'm': word |= 0x10000000; break;
                    case 'f': word |= 0x20000000; break;
                    case 'r': word |= 0x40000000; break;
                    default: Manifest_Fail(at, "has a flag other than m, f and r");
                }
            }
            words.push_back(word);
        }
    }
    // Multiplied in 64 bits; the limit of 67108864 cells also makes both sizes fit int32_t.
    if (uint64_t(rows) * columns > (uint64_t(1) << 26)) Manifest_Fail(where, "holds too many cells");
    width = int32_t(columns);
    height = int32_t(rows);
}
