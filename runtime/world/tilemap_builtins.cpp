// The tilemap builtins: tile words taken apart and put together, the global
// tile mask, and (with the layers) the tilemap elements' cells, sizes,
// masks and frames. Builtins read their arguments, call the tilemap code
// and write the result; errors and warnings carry the texts scripts see.
#include "runtime/world/tilemap_builtins.h"

#include <cstdint>

#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/world/tilemap.h"

namespace {

// The argument count check of the family: a mismatch raises the name and
// "() - wrong number of arguments".
bool CountIs(int argc, int expected, const char* name) {
    if (argc == expected) return true;
    Error_Report("%s() - wrong number of arguments", name);
    return false;
}

void SetUnsigned(RValue& result, uint32_t word) {
    result = double(word);
}

// ---- Tile words ------------------------------------------------------------------------

BUILTIN_ROUTINE(F_TileSetEmpty) {
    result = -1.0;
    if (!CountIs(argc, 1, "tile_set_empty")) return;
    result = double(Tile_SetIndex(uint32_t(QVGetInt32(args, 0)), 0));
}

BUILTIN_ROUTINE(F_TileSetIndex) {
    result = -1.0;
    if (!CountIs(argc, 2, "tile_set_index")) return;
    result = double(Tile_SetIndex(uint32_t(QVGetInt32(args, 0)), uint32_t(QVGetInt32(args, 1))));
}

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
    SetUnsigned(result, (uint32_t(QVGetInt32(args, 0)) & Mask) >> Shift);
}
BUILTIN_ROUTINE(F_TileGetIndex) { GetBits<TILE_INDEX_MASK, 0>(result, argc, args, "tilemap_tile_get_index"); }
BUILTIN_ROUTINE(F_TileGetMirror) { GetBits<TILE_MIRROR, 28>(result, argc, args, "tilemap_tile_get_mirror"); }
BUILTIN_ROUTINE(F_TileGetFlip) { GetBits<TILE_FLIP, 29>(result, argc, args, "tilemap_tile_get_flip"); }
BUILTIN_ROUTINE(F_TileGetRotate) { GetBits<TILE_ROTATE, 30>(result, argc, args, "tilemap_tile_get_rotate"); }
BUILTIN_ROUTINE(F_TileGetEmpty) {
    result = -1.0;
    if (!CountIs(argc, 1, "tilemap_tile_get_empty")) return;
    result = (uint32_t(QVGetInt32(args, 0)) & TILE_INDEX_MASK) == 0 ? 1.0 : 0.0;
}

// ---- Global mask -----------------------------------------------------------------------

BUILTIN_ROUTINE(F_TilemapSetGlobalMask) {
    result = -1.0;
    if (!CountIs(argc, 1, "tilemap_set_global_mask")) return;
    g_TilemapGlobalMask = QVGetUint32(args, 0);
}

BUILTIN_ROUTINE(F_TilemapGetGlobalMask) {
    SetUnsigned(result, g_TilemapGlobalMask);
}

}  // namespace

void Tilemap_RegisterBuiltins() {
    Code_Function_Add("tilemap_set_global_mask", F_TilemapSetGlobalMask, 1, 1);
    Code_Function_Add("tilemap_get_global_mask", F_TilemapGetGlobalMask, 0, 1);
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
