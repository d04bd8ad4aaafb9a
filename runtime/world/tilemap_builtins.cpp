// The tilemap builtins: tile words taken apart and put together, the global
// tile mask, and (with the layers) the tilemap elements' cells, sizes,
// masks and frames. Builtins read their arguments, call the tilemap code
// and write the result; errors and warnings carry the texts scripts see.
#include "runtime/world/tilemap_builtins.h"

#include <algorithm>
#include <cstdint>

#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/console_log.h"
#include "runtime/world/tilemap.h"
#include "runtime/world/tilemap_elements.h"

namespace {

// The argument count check of the family: a mismatch raises the name and
// "() - wrong number of arguments".
bool CountIs(int argc, int expected, const char* name) {
    // Callers store their failure result before this check, so on a mismatch they can simply
    // return.
    if (argc == expected) return true;
    Error_Report("%s() - wrong number of arguments", name);
    return false;
}

// Goes through double so that bit 31 does not turn into a sign: 0x80000001 reads as 2147483649 in
// scripts.
void SetUnsigned(RValue& result, uint32_t word) {
    result = double(word);
}

// Only writes to the debug log and adds the newline itself; unlike Error_Report it raises no
// error.
void Warn(const char* name, const char* what) {
    Log_Debug("%s() - %s\n", name, what);
}

// Packs the reference type into the upper 32 bits and the id into the lower ones. The id is cast
// to unsigned first, since the sign bits of -1 would otherwise overwrite the type.
void SetTilemapRef(RValue& result, int32_t id) {
    result.SetUndefined();
    result.v64 = int64_t((uint64_t(REFTYPE_BACKGROUND) << 32) | uint32_t(id));
    result.flags = 0;
    result.kind = VALUE_REF;
}

// The tilemap of argument 0; a missing one warns when the builtin says so.
TilemapElementRef Map(RValue* args, const char* warnAs = nullptr) {
    // Does not look at hasLayer; the builtins that need the map's layer test that themselves.
    TilemapElementRef ref = TilemapElement_Find(QVGetInt32(args, 0));
    if (!ref && warnAs) Warn(warnAs, "couldn't find specified tilemap");
    return ref;
}

// ---- Elements --------------------------------------------------------------------------

BUILTIN_ROUTINE(F_LayerTilemapCreate) {
    // Even a failed call returns a reference, one with id -1, and not a plain number.
    SetTilemapRef(result, -1);
    if (!CountIs(argc, 6, "layer_tilemap_create")) return;
    int32_t id = -1;
    // The layer argument is handed over as the raw value, so its reading is left to the element
    // code; the numbers are converted here.
    if (!TilemapElement_Create(args[0], QVGetFloat(args, 1), QVGetFloat(args, 2), QVGetInt32(args, 3),
                               QVGetInt32(args, 4), QVGetInt32(args, 5), id)) {
        Error_Report("layer_tilemap_create() - could not find specified layer in current room\n");
        return;
    }
    SetTilemapRef(result, id);
}

BUILTIN_ROUTINE(F_LayerTilemapDestroy) {
    // The result is -1 whether or not an element was destroyed.
    result = -1.0;
    if (!CountIs(argc, 1, "layer_tilemap_destroy")) return;
    TilemapElement_Destroy(QVGetInt32(args, 0));
}

BUILTIN_ROUTINE(F_LayerTilemapExists) {
    result = 0.0;
    if (!CountIs(argc, 2, "layer_tilemap_exists")) return;
    bool found = false;
    // There are two negative outcomes: a failed lookup warns, while a lookup that works but finds
    // nothing returns 0 silently.
    if (!TilemapElement_Exists(args[0], QVGetInt32(args, 1), found)) {
        Warn("layer_tilemap_exists", "specified tilemap not found");
        return;
    }
    result = found ? 1.0 : 0.0;
}

BUILTIN_ROUTINE(F_LayerTilemapGetId) {
    SetTilemapRef(result, -1);
    if (!CountIs(argc, 1, "layer_tilemap_get_id")) return;
    int32_t id = -1;
    // When a layer holds several tilemaps, only one id can be returned, the one
    // TilemapElement_LastOnLayer picks.
    if (!TilemapElement_LastOnLayer(args[0], id)) {
        Warn("layer_tilemap_get_id", "specified tilemap not found");
        return;
    }
    SetTilemapRef(result, id);
}

// ---- Plain fields ----------------------------------------------------------------------

// A setter of one field: -1, nothing for a missing map.
template <class Apply>
void SetField(RValue& result, int argc, RValue* args, const char* name, Apply apply) {
    // Stays -1 on success too, so the result does not tell a script whether the field was set.
    result = -1.0;
    if (!CountIs(argc, 2, name)) return;
    // apply runs only with a found map and exactly two arguments, so the lambdas can read argument
    // 1 without a check.
    if (TilemapElementRef ref = Map(args)) apply(*ref.map, args);
}
// Stores the index without looking the tileset up and leaves the cells alone, so existing words
// may name tiles past the new tileset's count.
BUILTIN_ROUTINE(F_TilemapTileset) {
    SetField(result, argc, args, "tilemap_tileset", [](CTilemap& m, RValue* a) { m.m_tileset = QVGetInt32(a, 1); });
}
BUILTIN_ROUTINE(F_TilemapX) {
    SetField(result, argc, args, "tilemap_x", [](CTilemap& m, RValue* a) { m.m_x = QVGetFloat(a, 1); });
}
BUILTIN_ROUTINE(F_TilemapY) {
    SetField(result, argc, args, "tilemap_y", [](CTilemap& m, RValue* a) { m.m_y = QVGetFloat(a, 1); });
}
// The current height is passed along, and Tilemap_Resize raises a 0 to 1: setting width 10 on a 0
// by 0 map gives 10 by 1. A size too large to hold leaves the map as it was, and the script still
// gets -1.
BUILTIN_ROUTINE(F_TilemapSetWidth) {
    SetField(result, argc, args, "tilemap_set_width",
             [](CTilemap& m, RValue* a) { Tilemap_Resize(m, QVGetInt32(a, 1), m.m_height); });
}
// The mirror case: starting from 0 by 0, height 5 gives 1 by 5, and a later width of 10 gives 10
// by 5.
BUILTIN_ROUTINE(F_TilemapSetHeight) {
    SetField(result, argc, args, "tilemap_set_height",
             [](CTilemap& m, RValue* a) { Tilemap_Resize(m, m.m_width, QVGetInt32(a, 1)); });
}

// A getter of one field: -1 for a missing map.
template <class Read>
void GetField(RValue& result, int argc, RValue* args, const char* name, Read read) {
    // A field can hold -1 itself, such as a position or the tileset of a default map, so -1 does
    // not prove that the map is missing.
    result = -1.0;
    if (!CountIs(argc, 1, name)) return;
    if (TilemapElementRef ref = Map(args)) result = read(*ref.map);
}
BUILTIN_ROUTINE(F_TilemapGetTileset) {
    GetField(result, argc, args, "tilemap_get_tileset", [](CTilemap& m) { return double(m.m_tileset); });
}
// Reports the stored size even for a map that is too large to have cells.
BUILTIN_ROUTINE(F_TilemapGetWidth) {
    GetField(result, argc, args, "tilemap_get_width", [](CTilemap& m) { return double(m.m_width); });
}
BUILTIN_ROUTINE(F_TilemapGetHeight) {
    GetField(result, argc, args, "tilemap_get_height", [](CTilemap& m) { return double(m.m_height); });
}
// The position relative to the layer origin, not the place in the room.
BUILTIN_ROUTINE(F_TilemapGetX) {
    GetField(result, argc, args, "tilemap_get_x", [](CTilemap& m) { return double(m.m_x); });
}
BUILTIN_ROUTINE(F_TilemapGetY) {
    GetField(result, argc, args, "tilemap_get_y", [](CTilemap& m) { return double(m.m_y); });
}

// Width picks the dimension at compile time, so both builtins share the checks. A missing map
// gives a silent -1, while a missing tileset also raises an error.
template <bool Width>
void TileSize(RValue& result, int argc, RValue* args, const char* name) {
    result = -1.0;
    if (!CountIs(argc, 1, name)) return;
    TilemapElementRef ref = Map(args);
    if (!ref) return;
    // Looked up afresh on each call, so a change made by tilemap_tileset shows at once.
    TilesetInfo tileset = Tileset_Info(ref.map->m_tileset);
    if (!tileset) {
        Error_Report("%s() - could not find tileset for this map", name);
        return;
    }
    result = double(Width ? tileset.tileWidth : tileset.tileHeight);
}
BUILTIN_ROUTINE(F_TilemapGetTileWidth) { TileSize<true>(result, argc, args, "tilemap_get_tile_width"); }
BUILTIN_ROUTINE(F_TilemapGetTileHeight) { TileSize<false>(result, argc, args, "tilemap_get_tile_height"); }

// ---- Cells -----------------------------------------------------------------------------

BUILTIN_ROUTINE(F_TilemapGet) {
    result = -1.0;
    if (!CountIs(argc, 3, "tilemap_get")) return;
    TilemapElementRef ref = Map(args, "tilemap_get");
    if (!ref) return;
    // Must come before Inside, which compares only with the stored sizes; these can be positive on
    // a map that has no cell array.
    if (!ref.map->HasCells()) {
        Error_Report("tilemap_get() - tilemap element corrupted");
        return;
    }
    int32_t cx = QVGetInt32(args, 1), cy = QVGetInt32(args, 2);
    // Returns the stored word without any mask. A cell outside the map keeps the -1, which no word
    // can equal since words are returned unsigned.
    if (ref.map->Inside(cx, cy)) SetUnsigned(result, ref.map->At(cx, cy));
}

BUILTIN_ROUTINE(F_TilemapSet) {
    // Success and failure are booleans here, not the -1 used by most of this family.
    result = false;
    // Has its own count check because this error text ends in a newline, which CountIs does not
    // add.
    if (argc != 4) {
        Error_Report("tilemap_set() - wrong number of arguments\n");
        return;
    }
    TilemapElementRef ref = Map(args, "tilemap_set");
    if (!ref) return;
    // The word is read as a signed number and cast, so the negative values that the tile_set_
    // builtins return for words with bit 31 go in bit for bit.
    switch (Tilemap_SetCell(*ref.map, uint32_t(QVGetInt32(args, 1)), QVGetInt32(args, 2), QVGetInt32(args, 3))) {
        case TileSetResult::Written: result = true; break;
        case TileSetResult::NoCells: Warn("tilemap_set", "tilemap is 0 by 0, not setting anything"); break;
        case TileSetResult::IndexTooLarge: Warn("tilemap_set", "tile index outside tile set size"); break;
        // Writing outside the map is quietly ignored: the result is false, with no warning.
        case TileSetResult::Outside: break;
    }
}

// The cell under the point (x, y) of arguments 1 and 2 (or 2 and 3): the
// shared steps of the at-pixel builtins. False when the builtin ends here;
// suffix is added to the error texts.
bool CellAtPixel(RValue* args, int at, const char* name, const char* suffix, TilemapElementRef& ref, int32_t& cx,
                 int32_t& cy, bool& inside) {
    ref = TilemapElement_Find(QVGetInt32(args, 0));
    // A map without a layer counts as missing here: the point is in room coordinates, while the
    // map's position is relative to its layer.
    if (!ref || !ref.hasLayer) {
        Warn(name, "couldn't find specified tilemap");
        return false;
    }
    if (!ref.map->HasCells()) {
        Error_Report("%s() - tilemap element corrupted%s", name, suffix);
        return false;
    }
    TilesetInfo tileset = Tileset_Info(ref.map->m_tileset);
    if (!tileset) {
        Error_Report("%s() - could not find tileset for this map%s", name, suffix);
        return false;
    }
    // A point outside the map is not a failure: the function still returns true, with inside false
    // and cx and cy unwritten. Callers must test both before using the cell.
    inside = Tilemap_PixelToCell(*ref.map, tileset, ref.Left(), ref.Top(), QVGetFloat(args, at),
                                 QVGetFloat(args, at + 1), cx, cy);
    return true;
}

// Brings a cell that rounding pushed past the edge back in: on a map 10 cells wide, column 10
// becomes 9. Needs a map of at least 1 by 1, or the bounds of std::clamp would cross; callers have
// this from the HasCells check in CellAtPixel.
void ClampCell(const CTilemap& map, int32_t& cx, int32_t& cy) {
    cx = std::clamp(cx, 0, map.m_width - 1);
    cy = std::clamp(cy, 0, map.m_height - 1);
}

BUILTIN_ROUTINE(F_TilemapGetAtPixel) {
    result = -1.0;
    if (!CountIs(argc, 3, "tilemap_get_at_pixel")) return;
    TilemapElementRef ref;
    int32_t cx, cy;
    bool inside = false;
    // A reported failure and a point outside the map both end here with -1; only the first leaves
    // a message.
    if (!CellAtPixel(args, 1, "tilemap_get_at_pixel", "", ref, cx, cy, inside) || !inside) return;
    // Needed before At, which indexes the array without a bounds check.
    ClampCell(*ref.map, cx, cy);
    SetUnsigned(result, ref.map->At(cx, cy));
}

// X picks the column or the row at compile time. The cell is returned as Tilemap_PixelToCell
// computed it, without ClampCell, because no cell is read.
template <bool X>
void CellAtPixelAxis(RValue& result, int argc, RValue* args, const char* name) {
    result = -1.0;
    if (!CountIs(argc, 3, name)) return;
    TilemapElementRef ref;
    int32_t cx, cy;
    bool inside = false;
    if (!CellAtPixel(args, 1, name, "", ref, cx, cy, inside) || !inside) return;
    result = double(X ? cx : cy);
}
BUILTIN_ROUTINE(F_TilemapGetCellXAtPixel) { CellAtPixelAxis<true>(result, argc, args, "tilemap_get_cell_x_at_pixel"); }
BUILTIN_ROUTINE(F_TilemapGetCellYAtPixel) { CellAtPixelAxis<false>(result, argc, args, "tilemap_get_cell_y_at_pixel"); }

BUILTIN_ROUTINE(F_TilemapSetAtPixel) {
    result = false;
    if (!CountIs(argc, 4, "tilemap_set_at_pixel")) return;
    TilemapElementRef ref;
    int32_t cx, cy;
    bool inside = false;
    // The word is argument 1 in this builtin, so the point starts at argument 2; the suffix gives
    // its errors a trailing newline.
    if (!CellAtPixel(args, 2, "tilemap_set_at_pixel", "\n", ref, cx, cy, inside) || !inside) return;
    ClampCell(*ref.map, cx, cy);
    // Only the index check can still refuse: CellAtPixel has ruled out a map without cells, and
    // ClampCell a cell outside.
    if (Tilemap_SetCell(*ref.map, uint32_t(QVGetInt32(args, 1)), cx, cy) == TileSetResult::IndexTooLarge) {
        Warn("tilemap_set_at_pixel", "tile index outside tile set count");
        return;
    }
    result = true;
}

BUILTIN_ROUTINE(F_TilemapClear) {
    result = -1.0;
    if (!CountIs(argc, 2, "tilemap_clear")) return;
    TilemapElementRef ref = Map(args);
    // Both a missing map and one without a layer are skipped without a message.
    if (!ref || !ref.hasLayer) return;
    if (!ref.map->HasCells()) {
        Error_Report("tilemap_clear() - tilemap element corrupted");
        return;
    }
    // The word goes into every cell without the tile count check that tilemap_set makes.
    Tilemap_Clear(*ref.map, uint32_t(QVGetInt32(args, 1)));
}

// ---- Masks and frame -------------------------------------------------------------------

BUILTIN_ROUTINE(F_TilemapSetMask) {
    result = -1.0;
    if (!CountIs(argc, 2, "tilemap_set_mask")) return;
    // Changes only how words are read through Effective; the cells keep their bits, so restoring
    // the mask brings everything back.
    if (TilemapElementRef ref = Map(args, "tilemap_set_mask")) ref.map->m_mask = QVGetUint32(args, 1);
}

BUILTIN_ROUTINE(F_TilemapGetMask) {
    result = -1.0;
    if (!CountIs(argc, 1, "tilemap_get_mask")) return;
    if (TilemapElementRef ref = Map(args, "tilemap_get_mask")) SetUnsigned(result, ref.map->m_mask);
}

BUILTIN_ROUTINE(F_TilemapGetFrame) {
    result = -1.0;
    if (!CountIs(argc, 1, "tilemap_get_frame")) return;
    // The frame has a fraction, since each step adds only part of a tile frame.
    if (TilemapElementRef ref = Map(args, "tilemap_get_frame")) result = double(ref.map->m_frame);
}

// ---- Tile words ------------------------------------------------------------------------

BUILTIN_ROUTINE(F_TileSetEmpty) {
    result = -1.0;
    if (!CountIs(argc, 1, "tile_set_empty")) return;
    // Only the index bits are cleared: 0x10000005 becomes 0x10000000, still mirrored. The result
    // is signed, so a word with bit 31 set reads as negative.
    result = double(Tile_SetIndex(uint32_t(QVGetInt32(args, 0)), 0));
}

BUILTIN_ROUTINE(F_TileSetIndex) {
    result = -1.0;
    if (!CountIs(argc, 2, "tile_set_index")) return;
    // The index is not cut to 19 bits: 0x10000001 would set tile 1 and the mirror bit as well.
    result = double(Tile_SetIndex(uint32_t(QVGetInt32(args, 0)), uint32_t(QVGetInt32(args, 1))));
}

// Bit is the flag to change; the second argument is a real number that counts as on above 0.5.
template <uint32_t Bit>
void SetFlag(RValue& result, int argc, RValue* args, const char* name) {
    result = -1.0;
    if (!CountIs(argc, 2, name)) return;
    result = double(Tile_SetFlag(uint32_t(QVGetInt32(args, 0)), Bit, QVGetReal(args, 1)));
}
BUILTIN_ROUTINE(F_TileSetFlip) { SetFlag<TILE_FLIP>(result, argc, args, "tile_set_flip"); }
BUILTIN_ROUTINE(F_TileSetMirror) { SetFlag<TILE_MIRROR>(result, argc, args, "tile_set_mirror"); }
BUILTIN_ROUTINE(F_TileSetRotate) { SetFlag<TILE_ROTATE>(result, argc, args, "tile_set_rotate"); }

// The getters name themselves with the tilemap_ prefix in their count error.
template <uint32_t Mask, int Shift>
void GetBits(RValue& result, int argc, RValue* args, const char* name) {
    result = -1.0;
    if (!CountIs(argc, 1, name)) return;
    // The shift moves a flag down to bit 0, so flags read as 0 or 1: 0x20000005 gives flip 1,
    // mirror 0 and index 5.
    SetUnsigned(result, (uint32_t(QVGetInt32(args, 0)) & Mask) >> Shift);
}
BUILTIN_ROUTINE(F_TileGetIndex) { GetBits<TILE_INDEX_MASK, 0>(result, argc, args, "tilemap_tile_get_index"); }
BUILTIN_ROUTINE(F_TileGetMirror) { GetBits<TILE_MIRROR, 28>(result, argc, args, "tilemap_tile_get_mirror"); }
BUILTIN_ROUTINE(F_TileGetFlip) { GetBits<TILE_FLIP, 29>(result, argc, args, "tilemap_tile_get_flip"); }
BUILTIN_ROUTINE(F_TileGetRotate) { GetBits<TILE_ROTATE, 30>(result, argc, args, "tilemap_tile_get_rotate"); }
BUILTIN_ROUTINE(F_TileGetEmpty) {
    result = -1.0;
    if (!CountIs(argc, 1, "tilemap_tile_get_empty")) return;
    // Transform bits do not count: 0x20000000, a flipped tile 0, is still empty.
    result = (uint32_t(QVGetInt32(args, 0)) & TILE_INDEX_MASK) == 0 ? 1.0 : 0.0;
}

// ---- Global mask -----------------------------------------------------------------------

BUILTIN_ROUTINE(F_TilemapSetGlobalMask) {
    result = -1.0;
    if (!CountIs(argc, 1, "tilemap_set_global_mask")) return;
    // Takes effect for every map at once, since Effective reads the global each time. A mask of
    // 0x7FFFF, for example, switches off all transforms and keeps the tile indices.
    g_TilemapGlobalMask = QVGetUint32(args, 0);
}

// The only builtin here without a count check; it reads no arguments.
BUILTIN_ROUTINE(F_TilemapGetGlobalMask) {
    SetUnsigned(result, g_TilemapGlobalMask);
}

}  // namespace

// The routines have internal linkage, so scripts reach them only through this table. The first
// number repeats the argument count that the routine itself checks, so the two must be changed
// together.
void Tilemap_RegisterBuiltins() {
    Code_Function_Add("layer_tilemap_get_id", F_LayerTilemapGetId, 1, 1);
    Code_Function_Add("layer_tilemap_exists", F_LayerTilemapExists, 2, 1);
    Code_Function_Add("layer_tilemap_create", F_LayerTilemapCreate, 6, 1);
    Code_Function_Add("layer_tilemap_destroy", F_LayerTilemapDestroy, 1, 1);
    Code_Function_Add("tilemap_tileset", F_TilemapTileset, 2, 1);
    Code_Function_Add("tilemap_x", F_TilemapX, 2, 1);
    Code_Function_Add("tilemap_y", F_TilemapY, 2, 1);
    Code_Function_Add("tilemap_set", F_TilemapSet, 4, 1);
    Code_Function_Add("tilemap_set_at_pixel", F_TilemapSetAtPixel, 4, 1);
    Code_Function_Add("tilemap_get_tileset", F_TilemapGetTileset, 1, 1);
    Code_Function_Add("tilemap_get_tile_width", F_TilemapGetTileWidth, 1, 1);
    Code_Function_Add("tilemap_get_tile_height", F_TilemapGetTileHeight, 1, 1);
    Code_Function_Add("tilemap_get_width", F_TilemapGetWidth, 1, 1);
    Code_Function_Add("tilemap_get_height", F_TilemapGetHeight, 1, 1);
    Code_Function_Add("tilemap_set_width", F_TilemapSetWidth, 2, 1);
    Code_Function_Add("tilemap_set_height", F_TilemapSetHeight, 2, 1);
    Code_Function_Add("tilemap_get_x", F_TilemapGetX, 1, 1);
    Code_Function_Add("tilemap_get_y", F_TilemapGetY, 1, 1);
    Code_Function_Add("tilemap_get", F_TilemapGet, 3, 1);
    Code_Function_Add("tilemap_get_at_pixel", F_TilemapGetAtPixel, 3, 1);
    Code_Function_Add("tilemap_get_cell_x_at_pixel", F_TilemapGetCellXAtPixel, 3, 1);
    Code_Function_Add("tilemap_get_cell_y_at_pixel", F_TilemapGetCellYAtPixel, 3, 1);
    Code_Function_Add("tilemap_clear", F_TilemapClear, 2, 1);
    Code_Function_Add("tilemap_set_global_mask", F_TilemapSetGlobalMask, 1, 1);
    Code_Function_Add("tilemap_get_global_mask", F_TilemapGetGlobalMask, 0, 1);
    Code_Function_Add("tilemap_set_mask", F_TilemapSetMask, 2, 1);
    Code_Function_Add("tilemap_get_mask", F_TilemapGetMask, 1, 1);
    Code_Function_Add("tilemap_get_frame", F_TilemapGetFrame, 1, 1);
    Code_Function_Add("tile_set_empty", F_TileSetEmpty, 1, 1);
    Code_Function_Add("tile_set_index", F_TileSetIndex, 2, 1);
    Code_Function_Add("tile_set_flip", F_TileSetFlip, 2, 1);
    Code_Function_Add("tile_set_mirror", F_TileSetMirror, 2, 1);
    Code_Function_Add("tile_set_rotate", F_TileSetRotate, 2, 1);
    Code_Function_Add("tile_get_empty", F_TileGetEmpty, 1, 1);
    Code_Function_Add("tile_get_index", F_TileGetIndex, 1, 1);
    Code_Function_Add("tile_get_flip", F_TileGetFlip, 1, 1);
    Code_Function_Add("tile_get_mirror", F_TileGetMirror, 1, 1);
    Code_Function_Add("tile_get_rotate", F_TileGetRotate, 1, 1);
}
